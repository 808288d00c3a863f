#pragma once

#include <cstdint>
#include <functional>

class RecordFiller;
struct ResTables;

// Fills the static tables array by array: array k (1 to 86) gets the count
// countOf(k, bound) and as many filled rows as the bound allows, so that a
// count above the bound leaves its array without rows.
void FillTables(ResTables& tables, RecordFiller& filler,
                const std::function<uint32_t(uint32_t array, uint32_t bound)>& countOf);

// Every array at its bound: the largest reply the tables admit.
void FillTablesToBounds(ResTables& tables, RecordFiller& filler);
