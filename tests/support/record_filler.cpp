/*
 * Fills a record by walking its fields with a visitor that draws every value from the filler's
 * xorshift state, so one seed always gives the same record. Each nested record gets a fresh
 * visitor with its own map of counts, a cut-off clamped to that record's newest version, and a
 * depth one greater. Union cases keep their union's depth. Arrays are sized from the count fields
 * already visited in the same record.
 */
#include "tests/support/record_filler.h"

#include <algorithm>
#include <map>

#include "wire/record.h"
#include "wire/record_codec.h"

uint32_t RecordFiller::Next() {
    // xorshift32: cheap, deterministic, good enough to vary test values
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
}

class FillingVisitor final : public FieldVisitor {
  public:
    FillingVisitor(RecordFiller& r, uint32_t cut, int depth) : r_(r), cut_(cut), depth_(depth) {}

    void integer(const FieldInfo& f, IntRef v) override {
        // A count field gets 2 at depths 0 and 1 and gets 1 below that, never more than its bound:
        // countsUpTo 5 at depth 0 gives 2, and countsUpTo 1 gives 1. The value is kept by position
        // for due().
        if (f.countsUpTo) {
            v.set(std::min<int64_t>(f.countsUpTo, depth_ < 2 ? 2 : 1));
            counts_[f.position] = v.get();
            return;
        }
        v.set(static_cast<int64_t>(r_.Next()));
    }
    void u64(const FieldInfo&, std::unique_ptr<UInt64Value>& v) override {
        if (!v) v = std::make_unique<UInt64Value>();
        v->Set(r_.Next(), r_.Next());
    }
    void text(const FieldInfo& f, std::string& v) override { v = makeText(f.maxText, f.emptyOk); }
    void record(const FieldInfo&, RecordSlot& slot) override {
        Record* rec = slot.get();
        fillRecord(rec ? *rec : slot.create());
    }
    void unionField(const FieldInfo&, UnionSlot& slot, IntRef selector) override {
        UnionRecord* u = slot.get();
        if (!u) u = &slot.create();
        // Only cases reached by the clamped cut-off can be chosen; when there are none, selector 0
        // is set and no case is filled.
        const uint32_t cut = wire::ClampCut(cut_, u->newestVersion());
        std::vector<int64_t> reachable;
        for (const UnionCase& c : u->cases())
            if (c.since <= cut) reachable.push_back(c.selector);
        if (reachable.empty()) {
            selector.set(0);
            return;
        }
        const int64_t chosen = reachable[r_.Next() % reachable.size()];
        selector.set(chosen);
        fillCase(*u, chosen);
    }
    void integers(const FieldInfo& f, IntList& list) override {
        list.resize(due(f));
        for (size_t i = 0; i < list.size(); ++i) list.at(i).set(static_cast<int64_t>(r_.Next()));
    }
    void u64s(const FieldInfo& f, std::vector<UInt64Value>& list) override {
        list.resize(due(f));
        for (auto& v : list) v.Set(r_.Next(), r_.Next());
    }
    void texts(const FieldInfo& f, std::vector<std::string>& list) override {
        list.resize(due(f));
        for (auto& v : list) v = makeText(f.maxText, true);
    }
    void records(const FieldInfo& f, RecordList& list) override {
        list.resize(due(f));
        for (size_t i = 0; i < list.size(); ++i) fillRecord(*list.at(i));
    }

    void fillRecord(Record& rec) {
        FillingVisitor nested(r_, wire::ClampCut(cut_, rec.newestVersion()), depth_ + 1);
        rec.visitFields(nested);
    }

    void fillCase(UnionRecord& u, int64_t selector) {
        // A case is not a level of nesting, so the depth stays the same.
        FillingVisitor inCase(r_, wire::ClampCut(cut_, u.newestVersion()), depth_);
        u.visitCase(selector, inCase);
    }

  private:
    size_t due(const FieldInfo& f) {
        // A fixed size wins. Otherwise the array follows its count field as set earlier in this
        // record, and a count not yet visited gives an empty array.
        if (f.fixedSize) return f.fixedSize;
        const auto it = counts_.find(f.countField);
        return it == counts_.end() ? 0 : static_cast<size_t>(it->second);
    }

    std::string makeText(uint32_t maxText, bool emptyOk) {
        // Lengths run from 0 to min(maxText, 4), so maxText 10 draws Next() % 5. A text that may
        // not be empty gets length 1 unless its bound is 0.
        const uint32_t longest = std::min<uint32_t>(maxText, 4);
        uint32_t length = longest ? r_.Next() % (longest + 1) : 0;
        if (length == 0 && !emptyOk) length = std::min<uint32_t>(1, longest);
        static const char kBytes[] = {'a', 'b', 'z', '\0', '\xff', '\x80', '"', '\\'};
        std::string text;
        for (uint32_t i = 0; i < length; ++i) text.push_back(kBytes[r_.Next() % sizeof kBytes]);
        return text;
    }

    RecordFiller& r_;
    uint32_t cut_;
    int depth_;
    std::map<uint32_t, int64_t> counts_;
};

void RecordFiller::Fill(Record& record, uint32_t cutVer) {
    // Starts at depth -1 because fillRecord adds one, so the top record's own counts are at depth
    // 0.
    FillingVisitor(*this, cutVer, -1).fillRecord(record);
}

void RecordFiller::FillCase(UnionRecord& u, int64_t selector, uint32_t cutVer) {
    FillingVisitor(*this, cutVer, 0).fillCase(u, selector);
}
