// The wire rules as generated records apply them, family by family: golden
// bytes and result codes of pack and unpack, and wire sizes at the version
// steps of records whose fields start late.

#include <gtest/gtest.h>

#include "tests/records/record_types.h"
#include "tests/support/record_filler.h"

using namespace records_test;

namespace {

// One golden pack: the record type, the cut-off (0 packs at the newest version), the JSON that
// fills the record, and the result expected.
struct PackCase {
    std::string what;
    std::string type;
    uint32_t cut;
    std::string json;
    int32_t result;
    // The bytes written, also when the pack fails part way.
    std::string hex;

    // Lets gtest name a failing case by type and description instead of dumping its fields.
    friend void PrintTo(const PackCase& c, std::ostream* os) { *os << c.type << ": " << c.what; }
};

std::string Text(size_t n, char c = 'a') { return std::string(n, c); }
std::string HexText(size_t n, char c = 'a') { return Hex(Text(n, c)); }
// n zero bytes as hex, two digits each.
std::string Zeros(size_t n) { return std::string(2 * n, '0'); }

// All fields of a RoomCmd22Op4 before its two string arrays, zero.
const std::string kRoomCmd22Op4Head = R"("1":[0,0,0,0,0,0],"2":[)" + Repeat("{}", 6) +
                                      R"(],"3":[)" + Repeat("{}", 6) +
                                      R"(],"4":[0,0,0,0,0,0],"5":[0,0,0,0,0,0],"6":0)";
// A Cmd18Op0 with texts "a" and "b".
const std::string kCmd18Op0 = R"({"1":"a","2":"b","3":0,"4":0,"5":0})";
// Its bytes at the newest version: each text as length and terminated bytes, then a u32, a byte,
// and the u16 that starts at version 14.
const std::string kCmd18Op0Hex = "00000002 6100 00000002 6200 00000000 00 0000";

// In these cases, -3 marks a required value that is empty or missing and -6 a text over its bound.
// -7 marks an empty list where elements are due, -8 a count over its bound, -9 too few elements,
// and -10 a u32 count of 2^31. Cmd17's bound is 31 text bytes: 31 pack with length 0x20, while 32
// fail after a zero length. RoomLoginCmd1Op2's bound of 24 leaves only 07 once exceeded. Cmd26Op31
// has four three-byte slots, so five held write four.
const PackCase kPackCases[] = {
    // Strings: the bound counts text bytes; the length's room is taken first,
    // except in room records, which test a text before writing anything for it.
    {"text", "Cmd17", 0, R"({"1":1,"2":{"1":"abc"}})", 0, "01 00000004 61626300"},
    {"text at its bound", "Cmd17", 0, R"({"1":1,"2":{"1":")" + Text(31) + R"("}})", 0,
     "01 00000020" + HexText(31) + "00"},
    {"text over its bound", "Cmd17", 0, R"({"1":1,"2":{"1":")" + Text(32) + R"("}})", -6,
     "01 00000000"},
    {"empty text", "Cmd17", 0, R"({"1":1,"2":{"1":""}})", -3, "01 00000000"},
    {"two texts and a late u32", "Cmd51Op1", 246, R"({"1":"abc","2":"de","3":5})", 0,
     "00000004 61626300 00000003 646500 00000005"},
    {"late text left out", "Event56Case94Part1Item", 79, R"({"7":"ab","8":"c"})", 0,
     Zeros(18) + "00000003 616200"},
    {"late text written", "Event56Case94Part1Item", 80, R"({"7":"ab","8":"c"})", 0,
     Zeros(18) + "00000003 616200 00000002 6300"},
    {"fresh record with a text", "Cmd57Op30", 0, "{}", -3, Zeros(10 + 4)},
    {"text of 99 bytes", "Cmd18Op0", 2, R"({"1":")" + Text(99) + R"(","2":"b"})", 0,
     "00000064" + HexText(99) + "00 00000002 6200 00000000 00"},
    {"text of 100 bytes", "Cmd18Op0", 2, R"({"1":")" + Text(100) + R"("})", -6, "00000000"},
    {"room text at its bound", "RoomLoginCmd1Op2", 0, R"({"1":7,"2":")" + Text(24, 'b') + R"("})",
     0, "07 00000019" + HexText(24, 'b') + "00"},
    {"room text over its bound", "RoomLoginCmd1Op2", 0, R"({"1":7,"2":")" + Text(25, 'b') + R"("})",
     -6, "07"},
    {"empty room text", "RoomLoginCmd1Op2", 0, R"({"1":7,"2":""})", -3, "07"},
    {"room text element over its bound", "RoomCmd5Op15", 0,
     R"({"1":1,"2":[5],"3":[")" + Text(60) + R"("]})", -6, "01 00000005"},
    {"room texts that may be empty", "RoomCmd2Op3", 1, R"({"1":1,"2":"","3":""})", 0,
     "00000001 0000000100 0000000100"},

    // Field gates.
    {"field before its version", "Cmd18Op0", 13, R"({"1":"a","2":"b","3":1,"4":2,"5":3})", 0,
     "00000002 6100 00000002 6200 00000001 02"},
    {"field from its version", "Cmd18Op0", 14, R"({"1":"a","2":"b","3":1,"4":2,"5":3})", 0,
     "00000002 6100 00000002 6200 00000001 02 0003"},

    // Counted record arrays, every family: -7 for an empty list, -9 for a short one.
    {"no element due", "Cmd18Op9", 0, R"({"1":0})", 0, "00"},
    {"elements due, none held", "Cmd18Op9", 0, R"({"1":2})", -7, "02"},
    {"fewer held than due", "Cmd18Op9", 0, R"({"1":3,"2":[)" + Repeat(kCmd18Op0, 2) + "]}", -9,
     "03" + kCmd18Op0Hex + kCmd18Op0Hex},
    {"count over the bound", "Cmd18Op9", 0, R"({"1":51})", -8, "33"},
    {"held beyond the count", "Cmd18Op9", 0, R"({"1":1,"2":[)" + Repeat(kCmd18Op0, 2) + "]}", 0,
     "01" + kCmd18Op0Hex},

    // Counted scalar arrays: no -7 test, the first missing value gives -9.
    {"scalars due, none held", "Cmd15Op3", 0, R"({"1":0,"2":3})", -9, "0000 03"},
    {"scalars at the bound", "Cmd15Op3", 0, R"({"1":0,"2":3,"3":[1,2,3]})", 0,
     "0000 03 00000001 00000002 00000003"},
    {"scalars over the bound", "Cmd15Op3", 0, R"({"1":0,"2":4,"3":[1,2,3,4]})", -8, "0000 04"},
    {"u32 count of 2^31", "Cmd59Op10Item", 0, R"({"1":0,"2":2147483648})", -10, "00 80000000"},

    // Fixed arrays: records give -7 when none is held; scalars only -9.
    {"fixed records, none held", "Cmd26Op31", 0, "{}", -7, ""},
    {"fixed records, one short", "Cmd26Op31", 0,
     R"({"1":[)" + Repeat(R"({"1":1,"2":2,"3":3})", 3) + "]}", -9, "010203 010203 010203"},
    {"fixed records, one over", "Cmd26Op31", 0,
     R"({"1":[)" + Repeat(R"({"1":1,"2":2,"3":3})", 5) + "]}", 0, "010203 010203 010203 010203"},
    {"fixed scalars, none held", "Event56Case26", 0, "{}", -9, ""},
    {"fixed scalars, one short", "Event47Case34", 0, R"({"1":1,"2":2,"3":[1,2,3,4]})", -9,
     "01 00000002 00000001 00000002 00000003 00000004"},

    // The room family also refuses empty lists of u64 values and texts, fixed
    // or counted; a counted scalar array beside them still gives -9.
    {"room fixed u64 values, none held", "RoomLoginCmd2Op1Part2", 0, "{}", -7, ""},
    {"room fixed texts, none held", "RoomCmd22Op4", 0, "{" + kRoomCmd22Op4Head + "}", -7,
     Zeros(76)},
    {"room fixed texts, one short", "RoomCmd22Op4", 0,
     "{" + kRoomCmd22Op4Head + R"(,"7":[)" + Repeat(R"("")", 5) + "]}", -9,
     Zeros(76) + "0000000100 0000000100 0000000100 0000000100 0000000100"},
    {"room counted texts, none held", "RoomCmd5Op15", 0, R"({"1":1,"2":[5]})", -7, "01 00000005"},
    {"room counted scalars, none held", "RoomCmd5Op15", 0, R"({"1":1,"3":[""]})", -9, "01"},
    {"room u32 count of 2^31", "RoomCmd2Op2Part1Part19", 0, R"({"1":2147483648})", -10, "80000000"},

    // Unions: a selector without a case writes nothing after the selector;
    // a record case must be held unless its version gates it out.
    {"selector without case", "Cmd47", 0, R"({"1":131})", 0, "83"},
    {"whole record before its version", "Cmd47", 96, R"({"1":2})", 0, ""},
    {"record case missing", "Cmd47", 0, R"({"1":2})", -3, "02"},
    {"missing case before its version", "Cmd47", 174, R"({"1":38})", 0, "26"},
    {"missing case from its version", "Cmd47", 175, R"({"1":38})", -3, "26"},
    {"case before its version", "Cmd18", 13, R"({"1":6})", 0, "06"},

    // Wire order is not version order: the byte of version 80 follows the
    // fields of version 85 once they are on the wire.
    {"late byte after its version's neighbours", "RoomCmd3Op5", 84,
     R"({"1":1,"3":3,"4":4,"5":5,"6":6,"7":7,"8":8,"9":9,"10":10,"11":11})", 0,
     "0001" + Zeros(34) + "00000003 00000004 05 06 0a"},
    {"newer fields before an older byte", "RoomCmd3Op5", 85,
     R"({"1":1,"3":3,"4":4,"5":5,"6":6,"7":7,"8":8,"9":9,"10":10,"11":11})", 0,
     "0001" + Zeros(34) + "00000003 00000004 05 06 07 00000008 0009 0a"},
    {"signed scalar case", "Cmd18", 0, R"({"1":1,"2":-1})", 0, "01 ff"},
    {"scalar case before its version", "Cmd56", 355, R"({"1":210,"2":5})", 0, "d2"},
    {"scalar case from its version", "Cmd56", 356, R"({"1":210,"2":5})", 0, "d2 05"},
};

class PackGolden : public testing::TestWithParam<PackCase> {};

// RecordFrom builds the record from the JSON. PackAt returns the result with the bytes written up
// to it.
TEST_P(PackGolden, WritesTheBytesAndResult) {
    const PackCase& c = GetParam();
    auto record = RecordFrom(c.type, c.json);
    ASSERT_TRUE(record);
    const Packed packed = PackAt(*record, c.cut);
    EXPECT_EQ(packed.result, c.result);
    // Bytes turns the spaced golden hex into bytes and Hex turns them back, so spacing in the
    // table does not matter.
    EXPECT_EQ(Hex(packed.bytes), Hex(Bytes(c.hex)));
}

INSTANTIATE_TEST_SUITE_P(Records, PackGolden, testing::ValuesIn(kPackCases),
                         [](const testing::TestParamInfo<PackCase>& info) {
                             // The index keeps names unique, since types repeat. The description,
                             // with its spaces, is left out of the name.
                             std::string name = std::to_string(info.index) + "_" + info.param.type;
                             return name;
                         });

// One golden unpack. consumed is the buffer position after the read, also after a failure.
struct UnpackCase {
    std::string what;
    std::string type;
    uint32_t cut;
    std::string hex;
    int32_t result;
    uint32_t consumed;
    // The record read, as JSON; empty when only the result matters.
    std::string json;

    friend void PrintTo(const UnpackCase& c, std::ostream* os) { *os << c.type << ": " << c.what; }
};

// RoomLoginCmd1Op1 reads a u16 count, two u32 values, the counted array and a late u32. A count of
// 0x65 (101) is refused only on reaching the array, at position 10. At cut-off 5 the late u32 is
// not read, so the read ends at 10 instead of 14. Cmd17 fails at 5 when its text length is 0 or
// runs past the data, but at 1 when the length itself is short of four bytes.
const UnpackCase kUnpackCases[] = {
    {"integer short by one", "Cmd9", 0, "0001 0002", -1, 4, ""},
    {"text length 0", "Cmd17", 0, "01 00000000", -1, 5, ""},
    {"text length past the data", "Cmd17", 0, "01 00000004 616263", -1, 5, ""},
    {"text length short of 4 bytes", "Cmd17", 0, "01 000000", -1, 1, ""},
    {"text length covering the rest", "Cmd17", 0, "01 00000004 61626300", 0, 9,
     R"({"1":1,"2":{"1":"abc"}})"},
    {"empty text", "Cmd17", 0, "01 00000001 00", 0, 6, R"({"1":1,"2":{"1":""}})"},
    {"count over the bound, nothing read after", "RoomLoginCmd1Op1", 0,
     "0065 00000000 00000000 ffff", -8, 10, ""},
    {"scalars over the bound", "RoomLoginCmd1Op4", 0, "03e9", -8, 2, ""},
    {"u32 count of 2^31", "Cmd59Op10Item", 0, "00 80000000", -10, 5, ""},
    {"room u32 count of 2^31", "RoomCmd2Op2Part1Part19", 0, "80000000", -10, 4, ""},
    {"no parties, late field", "RoomLoginCmd1Op1", 0, "0000 00000001 00000002 00000003", 0, 14,
     R"({"1":0,"2":1,"3":2,"4":[],"5":3})"},
    {"no parties before the late field", "RoomLoginCmd1Op1", 5, "0000 00000001 00000002 00000003",
     0, 10, R"({"1":0,"2":1,"3":2,"4":[],"5":0})"},
    {"selector without case leaves the rest", "Cmd47", 0, "83 ff", 0, 1, R"({"1":131,"2":null})"},
    {"signed scalar case", "Cmd18", 0, "01 ff", 0, 2, R"({"1":1,"2":-1})"},
    {"signed bytes", "Event47Case42", 0, "ff 07 80", 0, 3, R"({"1":-1,"2":7,"3":-128})"},
    {"one byte signed, one not", "Cmd44Op17", 0, "ff ff", 0, 2, R"({"1":-1,"2":255})"},
    {"signed u32-wide field", "Cmd26Op2", 0, "00000001 fffffffe 00", 0, 9,
     R"({"1":1,"2":-2,"3":0})"},
    {"u32 case short by one", "Cmd47", 0, "31 000000", -1, 1, ""},
    {"u16 case", "Cmd56", 0, "85 0102 ff", 0, 3, R"({"1":133,"2":258})"},
    {"u32 case short by one", "Cmd56", 0, "3d 000000", -1, 1, ""},
    {"fixed scalars short", "Event56Case177", 0, "0001" + Zeros(28) + "000000", -1, 30, ""},
};

class UnpackGolden : public testing::TestWithParam<UnpackCase> {};

TEST_P(UnpackGolden, ReadsTheRecordAndResult) {
    const UnpackCase& c = GetParam();
    // A fresh record per case, so the JSON shows only what this read filled.
    auto record = MakeRecord(c.type);
    ASSERT_TRUE(record);
    PackageBuffer buf;
    buf.Load(Bytes(c.hex));
    EXPECT_EQ(record->unpack(buf, c.cut), c.result);
    EXPECT_EQ(buf.Position(), c.consumed);
    if (!c.json.empty()) {
        EXPECT_EQ(RecordToJson(*record), c.json);
    }
}

INSTANTIATE_TEST_SUITE_P(Records, UnpackGolden, testing::ValuesIn(kUnpackCases),
                         [](const testing::TestParamInfo<UnpackCase>& info) {
                             return std::to_string(info.index) + "_" + info.param.type;
                         });

TEST(RecordRules, UnpackKeepsATextLongerThanItsBoundWhichPackThenRefuses) {
    auto record = MakeRecord("Cmd17");
    PackageBuffer buf;
    // Length 0x29 brings 40 text bytes, past Cmd17's bound of 31. The read takes them, and packing
    // the same record then gives -6.
    buf.Load(Bytes("01 00000029" + HexText(40) + "00"));
    ASSERT_EQ(record->unpack(buf, 0), 0);
    EXPECT_EQ(PackAt(*record, 0).result, -6);
}

// Records of fixed-size fields only, so that any filling gives one size.
struct SizeCase {
    const char* type;
    uint32_t cut;
    size_t size;
};

// Cmd33Op17 grows by 320 at version 334, matching four items of the 80 bytes Cmd33Op17Item gains
// there (208 to 288). Cut-off 0 gives the same 1208 as 334. Event56Case13 steps from 0 to 1, 2, 4
// and 6 as its fields start.
const SizeCase kSizeCases[] = {
    {"Cmd33Op17", 292, 0},       {"Cmd33Op17", 293, 832},    {"Cmd33Op17", 318, 832},
    {"Cmd33Op17", 319, 860},     {"Cmd33Op17", 320, 876},    {"Cmd33Op17", 321, 884},
    {"Cmd33Op17", 325, 884},     {"Cmd33Op17", 326, 888},    {"Cmd33Op17", 333, 888},
    {"Cmd33Op17", 334, 1208},    {"Cmd33Op17", 0, 1208},     {"Cmd33Op17Item", 333, 208},
    {"Cmd33Op17Item", 334, 288}, {"Event56Case13", 265, 0},  {"Event56Case13", 266, 1},
    {"Event56Case13", 267, 1},   {"Event56Case13", 268, 2},  {"Event56Case13", 285, 2},
    {"Event56Case13", 286, 4},   {"Event56Case13", 319, 4},  {"Event56Case13", 320, 6},
    {"Event47Case130", 211, 0},  {"Event47Case130", 212, 5}, {"Event47Case130", 215, 5},
    {"Event47Case130", 216, 6},  {"Event47Case130", 0, 6},   {"Event56Case62", 279, 22},
    {"Event56Case62", 284, 22},  {"Event56Case62", 285, 23}, {"Cmd57Op4Part1", 289, 0},
    {"Cmd57Op4Part1", 290, 8},   {"Cmd57Op4Part1", 293, 8},  {"Cmd57Op4Part1", 294, 12},
    {"Cmd38Op0", 60, 2},         {"Cmd38Op0", 61, 3},        {"Cmd38Op0", 82, 3},
    {"Cmd38Op0", 83, 4},         {"Event47Case2", 96, 0},    {"Event47Case2", 97, 7},
    {"Cmd44Op1Part1", 0, 120},   {"Cmd44Op1", 0, 121},       {"Cmd44Op3", 0, 82},
    {"Event56Case144", 0, 30},   {"Event56Case175", 0, 32},  {"Event56Case177", 0, 34},
    {"Event56Case204", 0, 33},   {"Event56Case2", 257, 5},   {"RoomCmd3Op6", 12, 5},
    {"RoomCmd3Op6", 48, 27},     {"RoomCmd1", 0, 8},         {"RoomCmd5Op5Part1", 0, 11},
    {"RoomCmd3Op2", 0, 2},       {"RoomCmd20Op14", 1, 2},    {"RoomCmd20Op14", 0, 2},
    {"RoomCmd3Op7", 48, 8},      {"RoomCmd3Op7", 138, 9},    {"RoomCmd3Op8", 48, 9},
    {"RoomCmd3Op8", 138, 10},    {"RoomCmd3Op18", 0, 27},
};

TEST(RecordRules, WireSizeFollowsTheVersionSteps) {
    for (const SizeCase& c : kSizeCases) {
        SCOPED_TRACE(std::string(c.type) + " at " + std::to_string(c.cut));
        auto record = MakeRecord(c.type);
        ASSERT_TRUE(record);
        RecordFiller(c.cut + 1).Fill(*record, 0);
        // The pack at c.cut must succeed. Since the record has only fixed-size fields, the byte
        // count depends on the cut-off alone.
        const Packed packed = PackAt(*record, c.cut);
        ASSERT_EQ(packed.result, 0);
        EXPECT_EQ(packed.bytes.size(), c.size);

        auto copy = MakeRecord(c.type);
        PackageBuffer in;
        // "tail" after the packed bytes checks that unpack stops at exactly the packed size and
        // leaves the rest.
        in.Load(packed.bytes + "tail");
        EXPECT_EQ(copy->unpack(in, c.cut), 0);
        EXPECT_EQ(in.Position(), c.size);
    }
}

// Ten texts with no count in front, each taking its length's room before it
// is checked.
class TextArrayLengthFirst : public testing::Test {
  protected:
    // Fields 1 to 4, two lists of 32 five-byte records, the given texts, and the byte 8.
    static std::string Event56Case21With(const std::string& texts) {
        const std::string elements = "[" + Repeat(R"({"1":[1,2,3,4,5]})", 32) + "]";
        return R"({"1":1,"2":2,"3":3,"4":4,"5":)" + elements + R"(,"6":)" + elements + R"(,"7":)" +
               texts + R"(,"8":8})";
    }
    // 10 bytes for fields 1 to 4, plus 2 × 32 × 5 = 320 for the record lists: 330 bytes before the
    // first text.
    static constexpr size_t kBeforeTexts = 10 + 2 * 32 * 5;
};

TEST_F(TextArrayLengthFirst, PacksTenTextsAndReadsThemBack) {
    auto record = RecordFrom("Event56Case21", Event56Case21With("[" + Repeat(R"("")", 10) + "]"));
    const Packed packed = PackAt(*record, 0);
    ASSERT_EQ(packed.result, 0);
    // Ten empty texts take 5 bytes each (length 1 and terminator), so 330 + 50 + 1 = 381, ending
    // in 08.
    ASSERT_EQ(packed.bytes.size(), 381u);
    std::string texts;
    for (int i = 0; i < 10; ++i) texts += "0000000100";
    EXPECT_EQ(Hex(packed.bytes.substr(kBeforeTexts)), texts + "08");

    auto copy = MakeRecord("Event56Case21");
    PackageBuffer in;
    in.Load(packed.bytes);
    ASSERT_EQ(copy->unpack(in, 0), 0);
    // Reading the bytes back gives the same record.
    EXPECT_EQ(RecordToJson(*copy), RecordToJson(*record));
}

TEST_F(TextArrayLengthFirst, FailsWithThePositionPastTheFailingLength) {
    const struct {
        std::string texts;
        int32_t result;
        size_t written;
    } cases[] = {
        {"[]", -7, kBeforeTexts},
        {"[" + Repeat(R"("a")", 9) + "]", -9, kBeforeTexts + 9 * 6 + 4},
        {R"(["a","b",")" + Text(32) + R"("])", -6, kBeforeTexts + 2 * 6 + 4},
        {"[" + Repeat(R"(")" + Text(31) + R"(")", 11) + "]", 0, kBeforeTexts + 10 * 36 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texts.substr(0, 40));
        auto record = RecordFrom("Event56Case21", Event56Case21With(c.texts));
        const Packed packed = PackAt(*record, 0);
        EXPECT_EQ(packed.result, c.result);
        EXPECT_EQ(packed.bytes.size(), c.written);
    }
}

}  // namespace
