/*
 * Fills a table record by visiting its fields. Each count field takes its value from countOf,
 * every other integer takes the filler's next value, and each row list is sized from the count
 * seen for it, with its rows filled in turn.
 */
#include "tests/records/tables_filling.h"

#include <algorithm>
#include <map>

#include "records/tables/tables.h"
#include "tests/support/record_filler.h"
#include "wire/record.h"

namespace {

// Field 2k counts array k, whose rows are field 2k + 1.
class TablesFiller final : public FieldVisitor {
  public:
    TablesFiller(RecordFiller& filler, const std::function<uint32_t(uint32_t, uint32_t)>& countOf)
        : filler_(filler), countOf_(countOf) {}

    void integer(const FieldInfo& f, IntRef v) override {
        if (!f.countsUpTo) {
            v.set(filler_.Next());
            return;
        }
        const uint32_t count = countOf_(f.position / 2, f.countsUpTo);
        v.set(count);
        // A count over its bound gets no rows: with bound 4, a count of 5 is written but the list
        // stays empty.
        rowsDue_[f.position] = count <= f.countsUpTo ? count : 0;
    }
    void records(const FieldInfo& f, RecordList& list) override {
        // The count field must be visited before its rows; a count not yet seen reads as 0 from
        // the map, which leaves the list empty.
        list.resize(rowsDue_[f.countField]);
        for (size_t i = 0; i < list.size(); ++i) filler_.Fill(*list.at(i), 0);
    }

  private:
    RecordFiller& filler_;
    const std::function<uint32_t(uint32_t, uint32_t)>& countOf_;
    std::map<uint32_t, uint32_t> rowsDue_;
};

}  // namespace

void FillTables(ResTables& tables, RecordFiller& filler,
                const std::function<uint32_t(uint32_t array, uint32_t bound)>& countOf) {
    TablesFiller visitor(filler, countOf);
    tables.visitFields(visitor);
}

void FillTablesToBounds(ResTables& tables, RecordFiller& filler) {
    FillTables(tables, filler, [](uint32_t, uint32_t bound) { return bound; });
}
