// The static tables of the command-1 reply: 86 counted arrays of rows, each
// behind its own count, read straight from the reply after the frame.

#include <gtest/gtest.h>

#include <vector>

#include "protocol/package_codec.h"
#include "records/tables/tables.h"
#include "tests/records/record_types.h"
#include "tests/records/tables_filling.h"
#include "tests/support/record_filler.h"

using namespace records_test;

namespace {

// The read below must find exactly this many counted arrays, one per count field the visitor
// reports.
constexpr uint32_t kArrays = 86;
// Room for every array at its bound.
constexpr uint32_t kTablesCapacity = 1u << 25;

// What one array holds after a read: the count taken from its count field and the rows actually
// stored. The two match after a full read, and differ when a read stops at a count above its bound
// or when the count is on the wire but the rows are not.
struct ArrayState {
    int64_t count;
    size_t rows;
    bool operator==(const ArrayState&) const = default;
};

// The count and the rows held of every array, array k at index k - 1.
std::vector<ArrayState> Arrays(ResTables& tables) {
    // Relies on visit order: each integer field with countsUpTo set opens a new entry, and the
    // next record list visited fills that entry's rows.
    class Reader final : public FieldVisitor {
      public:
        std::vector<ArrayState> arrays;
        void integer(const FieldInfo& f, IntRef v) override {
            if (f.countsUpTo) arrays.push_back({v.get(), 0});
        }
        void records(const FieldInfo&, RecordList& list) override {
            arrays.back().rows = list.size();
        }
    } reader;
    tables.visitFields(reader);
    return reader.arrays;
}

// Loads the bytes into a fresh buffer and unpacks at the given cut-off. It reports how far the
// read got even when it fails, so tests can see where it stopped.
int32_t Unpack(ResTables& tables, const std::string& bytes, uint32_t cut,
               uint32_t* consumed = nullptr) {
    PackageBuffer buf;
    buf.Load(bytes);
    const int32_t result = tables.unpack(buf, cut);
    if (consumed) *consumed = buf.Position();
    return result;
}

TEST(ResTables, EveryArrayAtItsBound) {
    ResTables sent;
    RecordFiller filler(1);
    FillTablesToBounds(sent, filler);
    // Every array at its bound needs far more room than one package, hence kTablesCapacity.
    const Packed packed = PackAt(sent, 0, kTablesCapacity);
    ASSERT_EQ(packed.result, 0);

    ResTables received;
    uint32_t consumed = 0;
    ASSERT_EQ(Unpack(received, packed.bytes, 0, &consumed), 0);
    EXPECT_EQ(consumed, packed.bytes.size());
    const std::vector<ArrayState> arrays = Arrays(received);
    ASSERT_EQ(arrays.size(), kArrays);
    size_t rows = 0;
    for (const ArrayState& a : arrays) {
        EXPECT_EQ(a.rows, static_cast<size_t>(a.count));
        rows += a.rows;
    }
    EXPECT_EQ(rows, 22710u);
    // Packing what was read must give back the sent bytes exactly.
    EXPECT_EQ(Hex(PackAt(received, 0, kTablesCapacity).bytes), Hex(packed.bytes));
}

TEST(ResTables, CountAboveItsBoundStopsTheRead) {
    for (uint32_t failing : {1u, 12u, 43u, 86u}) {
        SCOPED_TRACE("array " + std::to_string(failing));
        ResTables sent;
        RecordFiller filler(failing);
        uint32_t failingBound = 0;
        // Arrays before the failing one get one row each, the failing one its bound plus one, and
        // later ones none. For failing 12 with bound b, arrays 1 to 11 hold one row and array 12
        // asks for b + 1.
        FillTables(sent, filler, [&](uint32_t array, uint32_t bound) -> uint32_t {
            if (array == failing) failingBound = bound;
            return array < failing ? 1 : array == failing ? bound + 1 : 0;
        });
        // Pack stops at the same count, right after writing it.
        const Packed packed = PackAt(sent, 0, kTablesCapacity);
        ASSERT_EQ(packed.result, -8);

        ResTables received;
        uint32_t consumed = 0;
        // The 64 trailing zero bytes leave data the read could reach, so consumed equal to the
        // packed size shows it stopped right after the bad count.
        EXPECT_EQ(Unpack(received, packed.bytes + std::string(64, '\0'), 0, &consumed), -8);
        EXPECT_EQ(consumed, packed.bytes.size());
        const std::vector<ArrayState> arrays = Arrays(received);
        for (uint32_t k = 1; k <= kArrays; ++k) {
            // Earlier arrays keep their single row, the failing one keeps the over-bound count but
            // no rows, and later arrays stay untouched.
            const ArrayState expected = k < failing    ? ArrayState{1, 1}
                                        : k == failing ? ArrayState{failingBound + 1, 0}
                                                       : ArrayState{0, 0};
            EXPECT_EQ(arrays[k - 1], expected) << "array " << k;
        }
    }
}

TEST(ResTables, AllArraysEmpty) {
    // The reply is a 4-byte f1, then 86 two-byte zero counts, then the one-byte f174: 4 + 172 + 1
    // = 177 bytes.
    const std::string reply = Bytes("01020304") + std::string(2 * kArrays, '\0') + Bytes("05");
    ASSERT_EQ(reply.size(), 177u);
    ResTables tables;
    uint32_t consumed = 0;
    ASSERT_EQ(Unpack(tables, reply, 0, &consumed), 0);
    EXPECT_EQ(consumed, 177u);
    EXPECT_EQ(tables.f1, 0x01020304u);
    EXPECT_EQ(tables.f174, 5);
    for (const ArrayState& a : Arrays(tables)) EXPECT_EQ(a, (ArrayState{0, 0}));
    EXPECT_EQ(Hex(PackAt(tables, 0).bytes), Hex(reply));
}

TEST(ResTables, ReadFromTheReplyAfterItsFrame) {
    PackageCodecB codec;
    codec.SetIdentity(10001, "abc");
    auto request =
        RecordFrom("GameMessage", R"({"1":{"3":1},"2":{"1":1,"2":{"1":0,"2":0,"3":0}}})");
    const std::string frame = codec.Pack(static_cast<GameMessage&>(*request));
    ASSERT_FALSE(frame.empty());
    // The same 177-byte layout with f1 = 0 and f174 = 7. Cutting it to 176 bytes drops only the
    // f174 byte, which makes the read fail with -1.
    const std::string emptyTables = std::string(4 + 2 * kArrays, '\0') + Bytes("07");

    const struct {
        const char* what;
        std::string afterFrame;
        int32_t result;
    } cases[] = {
        {"only the frame", "", -1},
        {"frame and tables", emptyTables, 0},
        {"tables cut short before field 174", emptyTables.substr(0, 176), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PackageBuffer buf;
        buf.Load(frame + c.afterFrame);
        ASSERT_TRUE(codec.Unpack(buf));
        ResTables tables;
        EXPECT_EQ(tables.unpack(buf, 0), c.result);
        // The position reaches the end of the loaded bytes in every case, failed reads included.
        EXPECT_EQ(buf.Position(), frame.size() + c.afterFrame.size());
        for (const ArrayState& a : Arrays(tables)) EXPECT_EQ(a, (ArrayState{0, 0}));
    }
}

// Array 12 is counted from version 7 and has rows from 53.
TEST(ResTables, CountWithoutRowsBeforeTheRowsVersion) {
    const struct {
        uint32_t cut;
        int64_t count;
        size_t rows;
    } cases[] = {{6, 0, 0}, {52, 3, 0}, {53, 3, 3}, {0, 3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE("cut-off " + std::to_string(c.cut));
        ResTables sent;
        RecordFiller filler(c.cut + 1);
        FillTables(sent, filler,
                   [](uint32_t array, uint32_t) -> uint32_t { return array == 12 ? 3 : 0; });
        const Packed packed = PackAt(sent, c.cut, kTablesCapacity);
        ASSERT_EQ(packed.result, 0);

        ResTables received;
        uint32_t consumed = 0;
        ASSERT_EQ(Unpack(received, packed.bytes, c.cut, &consumed), 0);
        EXPECT_EQ(consumed, packed.bytes.size());
        EXPECT_EQ(Arrays(received)[11], (ArrayState{c.count, c.rows}));
    }
}

}  // namespace
