// Every generated type survives pack -> unpack into a fresh record -> pack,
// byte for byte, at cut-off 0 and at both sides of each since-version of its
// fields.

#include <gtest/gtest.h>

#include <set>

#include "records/record_registry.h"
#include "tests/support/record_filler.h"
#include "tools/rectool/record_json.h"
#include "wire/package_buffer.h"

namespace {

// The cut-offs worth trying for a record: 0 (newest), and each field's
// since-version and the version just below it.
class SinceCollector final : public FieldVisitor {
  public:
    std::set<uint32_t> cuts{0};
    void add(const FieldInfo& f) {
        cuts.insert(f.since);
        if (f.since > 1) cuts.insert(f.since - 1);
    }
    void integer(const FieldInfo& f, IntRef) override { add(f); }
    void u64(const FieldInfo& f, std::unique_ptr<UInt64Value>&) override { add(f); }
    void text(const FieldInfo& f, std::string&) override { add(f); }
    void record(const FieldInfo& f, RecordSlot&) override { add(f); }
    void unionField(const FieldInfo& f, UnionSlot&, IntRef) override { add(f); }
    void integers(const FieldInfo& f, IntList&) override { add(f); }
    void u64s(const FieldInfo& f, std::vector<UInt64Value>&) override { add(f); }
    void texts(const FieldInfo& f, std::vector<std::string>&) override { add(f); }
    void records(const FieldInfo& f, RecordList&) override { add(f); }
};

struct Packed {
    int32_t result;
    std::string bytes;
    bool overflowed;
};

Packed PackRecord(const Record& r, uint32_t cut) {
    // The static tables only ever arrive; they are far larger than a request.
    PackageBuffer buf(std::string_view(r.typeName()) == "ResTables" ? 1u << 20
                                                                    : PackageBuffer::kCapacity);
    const int32_t result = r.pack(buf, cut);
    return {result, buf.Packed(), buf.Overflowed()};
}

// Versioned records refuse a cut-off below their lowest field version: the
// indicator would not be on the wire.
bool RefusesCut(Record& r, uint32_t cut) {
    auto probe = PackRecord(r, cut);
    return probe.result == -5;
}

}  // namespace

TEST(RoundTrip, EveryRecordAtEveryVersionBoundary) {
    int checked = 0;
    for (const RecordTypeInfo& type : AllRecordTypes()) {
        if (type.isUnion) continue;
        auto original = CreateRecord(type);
        RecordFiller(static_cast<uint32_t>(checked) + 7).Fill(*original, 0);
        SinceCollector since;
        original->visitFields(since);
        for (uint32_t cut : since.cuts) {
            SCOPED_TRACE(std::string(type.name) + " at cut-off " + std::to_string(cut));
            const Packed first = PackRecord(*original, cut);
            if (first.result == -5 && RefusesCut(*original, cut)) continue;
            ASSERT_EQ(first.result, 0);
            ASSERT_FALSE(first.overflowed);

            auto copy = CreateRecord(type);
            PackageBuffer in;
            in.Load(first.bytes);
            ASSERT_EQ(copy->unpack(in, cut), 0);
            EXPECT_EQ(in.Position(), first.bytes.size());

            const Packed second = PackRecord(*copy, cut);
            ASSERT_EQ(second.result, 0);
            ASSERT_EQ(second.bytes, first.bytes);
            if (cut == 0) {
                // Every field was on the wire, so a second decode sees what the first did.
                auto again = CreateRecord(type);
                PackageBuffer in2;
                in2.Load(second.bytes);
                ASSERT_EQ(again->unpack(in2, cut), 0);
                EXPECT_EQ(RecordToJson(*again), RecordToJson(*copy));
            }
        }
        ++checked;
    }
    EXPECT_GT(checked, 1000);
}

TEST(RoundTrip, EveryUnionCase) {
    uint32_t seed = 1;
    for (const RecordTypeInfo& type : AllRecordTypes()) {
        if (!type.isUnion) continue;
        auto probe = CreateUnion(type);
        for (const UnionCase& c : probe->cases()) {
            SCOPED_TRACE(std::string(type.name) + " case " + std::to_string(c.selector));
            auto original = CreateUnion(type);
            RecordFiller(seed++).FillCase(*original, c.selector, 0);
            PackageBuffer out;
            ASSERT_EQ(original->pack(c.selector, out, 0), 0);
            ASSERT_FALSE(out.Overflowed());
            const std::string bytes = out.Packed();

            auto copy = CreateUnion(type);
            PackageBuffer in;
            in.Load(bytes);
            ASSERT_EQ(copy->unpack(c.selector, in, 0), 0);
            EXPECT_EQ(in.Position(), bytes.size());
            PackageBuffer again;
            ASSERT_EQ(copy->pack(c.selector, again, 0), 0);
            EXPECT_EQ(again.Packed(), bytes);
        }
    }
}
