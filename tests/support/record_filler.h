#pragma once

#include <cstdint>

class Record;
class UnionRecord;

// Fills any generated record with deterministic, varied values that pack
// cleanly: strings within their bounds (zero and high bytes included),
// counts within their bounds and matched by their arrays, union selectors
// that pick a case the cut-off reaches. Counts stay small (2 near the top,
// 1 deeper down) so that a filled record packs well under 6,144 bytes.
class RecordFiller {
  public:
    explicit RecordFiller(uint32_t seed) : state_(seed * 2654435761u + 1) {}

    void Fill(Record& record, uint32_t cutVer);
    // Fills the slot of one case of a union.
    void FillCase(UnionRecord& u, int64_t selector, uint32_t cutVer);

    uint32_t Next();

  private:
    friend class FillingVisitor;
    uint32_t state_;
};
