// The wire rules every generated record follows, shown on real records.

#include <gtest/gtest.h>

#include "records/core/frames.h"
#include "records/sent/cmd11.h"
#include "records/sent/cmd12.h"
#include "records/sent/cmd2.h"
#include "records/sent/cmd29.h"
#include "records/sent/cmd45.h"
#include "tests/protocol/user_info_request.h"
#include "tests/support/record_bytes.h"
#include "tests/support/record_filler.h"
#include "wire/record_codec.h"

using namespace testing_records;

namespace {

// One pack check: the record, the cut-off it is packed at (0 packs at the newest version), and the
// code expected.
struct PackCase {
    const char* what;
    std::unique_ptr<Record> record;
    uint32_t cut;
    int32_t code;
    const char* hex;  // the bytes written, also after a failure
};

// Wraps Make<T> so that records of different types fit one table.
template <class T>
std::unique_ptr<Record> R(const std::string& json) {
    return Make<T>(json);
}

}  // namespace

TEST(RecordRules, PackedBytesAndCodes) {
    const std::string s11(11, 'x');
    const std::string s36(36, 'x');
    // In these cases, -3 marks a required value that is empty or unset and -5 a pack below the
    // record's base version. -6 marks a text over its bound, -7 a record array due elements with
    // none held, -8 a count over its bound, and -9 fewer elements than counted. "abc" packs with
    // length 4, its terminator counted. A failing string still leaves a zero length, since the
    // length's room is written first.
    PackCase cases[] = {
        {"string: length counts the terminator", R<FrameIdentity>(R"({"1":1,"2":"abc"})"), 0, 0,
         "00000001"
         "0000000461626300"},
        {"string: empty where one is required", R<FrameIdentity>(R"({"1":1,"2":""})"), 0, -3,
         "00000001"
         "00000000"},
        {"string: longer than its bound", R<FrameIdentity>(R"({"1":1,"2":")" + s11 + R"("})"), 0,
         -6,
         "00000001"
         "00000000"},
        {"string: bytes of any value", R<FrameIdentity>(R"({"1":1,"2":"\u0000\u00ff"})"), 0, 0,
         "00000001"
         "0000000300ff00"},
        {"the user-info request", R<Cmd2>(R"({"1":1,"2":{"1":1}})"), 361, 0,
         kUserInfoRequestBody.c_str()},
        {"cut-off above the newest acts as the newest", R<Cmd2>(R"({"1":1,"2":{"1":1}})"), 5000, 0,
         kUserInfoRequestBody.c_str()},
        {"fields above the cut-off stay off the wire", R<Cmd2>(R"({"1":1,"2":{"1":1}})"), 140, 0,
         "0101"},
        {"a 36-byte text in a 35-byte field",
         R<Cmd2>(R"({"1":1,"2":{"1":1,"2":")" + s36 + R"("}})"), 0, -6,
         "0101"
         "00000000"},
        {"selector without a case writes only the selector", R<Cmd29>(R"({"1":5})"), 0, 0, "05"},
        {"a record case that was never set", R<Cmd29>(R"({"1":3})"), 0, -3, "03"},
        {"an integer case held by the union", R<Cmd11>(R"({"1":0,"2":7})"), 0, 0, "0000000007"},
        {"friend list request", R<Cmd12>(R"({"1":0,"2":1})"), 0, 0, "0001"},
        {"visit: the QQ number is the union's own value", R<Cmd12>(R"({"1":4,"2":10001})"), 0, 0,
         "0400002711"},
        {"one-byte command at any cut-off", R<Cmd45>(R"({"1":9})"), 0, 0, "09"},
        {"versioned record carries the cut-off", R<Cmd2Op2Part20>("{}"), 0, 0, "002e00000000"},
        {"versioned record below its base version", R<Cmd2Op2Part20>("{}"), 45, -5, ""},
        // What a failed versioned record leaves behind states its version too.
        {"counted array above its bound", R<Cmd2Op2Part20>(R"({"4":51})"), 0, -8, "002e00000033"},
        {"count above the elements held", R<Cmd2Op2Part20>(R"({"4":2,"5":["7"]})"), 0, -9,
         "002e00000002"
         "0000000000000007"},
        {"record array with a count and no elements", R<Cmd12Op1>(R"({"1":3})"), 0, -7, "0003"},
        {"integer array with a count and no elements", R<Cmd12Op1>(R"({"3":3})"), 0, -9,
         "00000003"},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.what);
        // PackHex returns the code with the bytes written so far, so a failure shows where the
        // pack stopped.
        const PackResult got = PackHex(*c.record, c.cut);
        EXPECT_EQ(got.code, c.code);
        EXPECT_EQ(got.hex, c.hex);
    }
}

// Cmd2Op2Part20 packs 002e (46), its version, then two u16 counts, each followed by its u64
// values. At cut-off 45 it writes nothing. A count of 51 is written as 0033 before it is refused.
TEST(RecordRules, NegativeCountsAndFixedArrays) {
    const wire::ElementRules rules{0};
    PackageBuffer buf;
    std::vector<uint32_t> none;
    // AsCount takes the u32 as a signed count: 0x80000000 and 0xFFFFFFFF are negative and give -10
    // on pack and on unpack.
    EXPECT_EQ(wire::PackCounted(buf, none, wire::AsCount(uint32_t{0x80000000}), 50, false, rules),
              -10);
    EXPECT_EQ(wire::UnpackCounted(buf, none, wire::AsCount(uint32_t{0xFFFFFFFF}), 50, rules), -10);

    std::vector<std::unique_ptr<Cmd45>> records;
    // With none held, a fixed array of five records gives -7 and writes nothing. With two held it
    // writes both, one byte each, then gives -9 for the third slot.
    EXPECT_EQ(wire::PackFixed(buf, records, 5, true, rules), -7);
    records.push_back(std::make_unique<Cmd45>());
    records.push_back(std::make_unique<Cmd45>());
    EXPECT_EQ(wire::PackFixed(buf, records, 5, true, rules), -9);
    EXPECT_EQ(buf.Position(), 2u);  // both held elements were written first
}

TEST(RecordRules, UnpackCodesAndConsumption) {
    struct Case {
        const char* what;
        std::unique_ptr<Record> record;
        const char* hex;
        uint32_t cut;
        int32_t code;
        uint32_t consumed;
    };
    // -1 means the bytes ran out and -2 a version the record does not read; consumed is where the
    // read stopped. An empty string arrives as length 1 plus its terminator. Length 0, or a length
    // past the data, fails after the 8 bytes of id and length. An 11-byte text, one over the bound
    // that packing enforces, is still read whole, ending at byte 20.
    Case cases[] = {
        {"empty string consumes five bytes", R<FrameIdentity>("{}"),
         "00000001"
         "0000000100",
         0, 0, 9},
        {"string length 0", R<FrameIdentity>("{}"),
         "00000001"
         "00000000",
         0, -1, 8},
        {"string length one above the bytes left", R<FrameIdentity>("{}"),
         "00000001"
         "00000003"
         "6100",
         0, -1, 8},
        {"a text longer than the bound is accepted", R<FrameIdentity>("{}"),
         "00000001"
         "0000000c"
         "6161616161616161616161"
         "00",
         0, 0, 20},
        {"union case newer than the cut-off reads nothing", R<Cmd2>("{}"), "03", 59, 0, 1},
        {"selector without a case reads nothing", R<Cmd2>("{}"), "05ffff", 0, 0, 1},
        {"integer case without its bytes", R<Cmd11>("{}"), "00000000", 0, -1, 1},
        {"counted array above its bound", R<Cmd2Op2Part20>("{}"), "002e07d1", 0, -8, 4},
        {"versioned record declaring 45", R<Cmd2Op2Part20>("{}"), "002d00000000", 0, -2, 0},
        {"versioned record declaring 47", R<Cmd2Op2Part20>("{}"), "002f00000000", 0, -2, 0},
        {"versioned record without its indicator", R<Cmd2Op2Part20>("{}"), "00", 0, -1, 0},
        {"versioned record reads at its own version", R<Cmd2Op2Part20>("{}"), "002e00000000", 9, 0,
         6},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only 002e (46) is taken as the versioned record's version: 45 and 47 give -2 with the
        // position left at 0. A cut-off of 9 still reads it at its own version.
        const UnpackResult got = UnpackHex(*c.record, c.hex, c.cut);
        EXPECT_EQ(got.code, c.code);
        EXPECT_EQ(got.consumed, c.consumed);
    }
}

TEST(RecordRules, AFailingElementStaysAndARereadLeavesNoStaleElements) {
    // One Cmd2Op2Part7 element: bytes 01 and 02, u16 3, u32 4, byte 5, nine bytes in all.
    const std::string wine =
        "0102000300000004"
        "05";
    struct Case {
        const char* what;
        std::unique_ptr<Record> record;
        std::string cutShort;  // two elements announced, the second cut short
        std::string failedJson;
        std::string oneElement;
        std::string rereadJson;
    };
    Case cases[] = {
        {"record elements", R<Cmd2Op2Part7>("{}"), "02" + wine + "0102",
         R"({"1":2,"2":[{"1":1,"2":2,"3":3,"4":4,"5":5},{"1":1,"2":2,"3":0,"4":0,"5":0}]})",
         "01" + wine, R"({"1":1,"2":[{"1":1,"2":2,"3":3,"4":4,"5":5}]})"},
        {"u64 elements", R<Cmd2Op2Part20>("{}"),
         "002e0002"
         "0000000000000007"
         "00000001",
         R"({"1":46,"2":2,"3":["7","0"],"4":0,"5":[]})",
         "002e0001"
         "0000000000000009"
         "0000",
         R"({"1":46,"2":1,"3":["9"],"4":0,"5":[]})"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second element stops after 01 02 and stays in the list with what it read, zeros
        // after.
        EXPECT_EQ(UnpackHex(*c.record, c.cutShort, 0).code, -1);
        EXPECT_EQ(RecordToJson(*c.record), c.failedJson);
        // Reading one element into the same record replaces the list, so nothing of the earlier
        // second element remains.
        EXPECT_EQ(UnpackHex(*c.record, c.oneElement, 0).code, 0);
        EXPECT_EQ(RecordToJson(*c.record), c.rereadJson);
    }
}

// Steps between neighbouring cut-offs show where fields start. Cmd2Op2Part7Item gains a byte at
// 25, Cmd2Op2Part19Item four bytes at 262, and Cmd2Op2Part23 moves from 0 to 6, 7, 15 and 16. Size
// 0 means the whole record lies beyond the cut-off.
TEST(RecordRules, SizesAtVersionBoundaries) {
    struct Case {
        const char* type;
        std::unique_ptr<Record> record;
        uint32_t cut;
        size_t size;
    };
    Case cases[] = {
        {"Cmd2Op2Part6Part1", std::make_unique<Cmd2Op2Part6Part1>(), 0, 34},
        {"Cmd2Op2Part7Item", std::make_unique<Cmd2Op2Part7Item>(), 24, 8},
        {"Cmd2Op2Part7Item", std::make_unique<Cmd2Op2Part7Item>(), 25, 9},
        {"Cmd2Op2Part9", std::make_unique<Cmd2Op2Part9>(), 12, 0},
        {"Cmd2Op2Part12", std::make_unique<Cmd2Op2Part12>(), 36, 0},
        {"Cmd2Op2Part12Item", std::make_unique<Cmd2Op2Part12Item>(), 7, 0},
        {"Cmd2Op2Part19Item", std::make_unique<Cmd2Op2Part19Item>(), 261, 6},
        {"Cmd2Op2Part19Item", std::make_unique<Cmd2Op2Part19Item>(), 262, 10},
        {"Cmd2Op2Part21", std::make_unique<Cmd2Op2Part21>(), 0, 32},
        {"Cmd2Op2Part23", std::make_unique<Cmd2Op2Part23>(), 59, 0},
        {"Cmd2Op2Part23", std::make_unique<Cmd2Op2Part23>(), 60, 6},
        {"Cmd2Op2Part23", std::make_unique<Cmd2Op2Part23>(), 61, 7},
        {"Cmd2Op2Part23", std::make_unique<Cmd2Op2Part23>(), 82, 15},
        {"Cmd2Op2Part23", std::make_unique<Cmd2Op2Part23>(), 83, 16},
        {"Cmd2Op2Part29", std::make_unique<Cmd2Op2Part29>(), 0, 6},
        {"Cmd2Op2Part39", std::make_unique<Cmd2Op2Part39>(), 0, 32},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " at " + std::to_string(c.cut));
        RecordFiller(3).Fill(*c.record, c.cut);
        PackageBuffer buf;
        ASSERT_EQ(c.record->pack(buf, c.cut), 0);
        // After a successful pack, Position is the number of bytes written.
        EXPECT_EQ(buf.Position(), c.size);
    }
}
