// Sorting a range of data rows on one key column, moving whole rows (the
// cells of every column and the row attribute words) and keeping the
// permutation so that the sort can be undone. Formulas keep their code and
// move with their rows.
#pragma once

#include <cstdint>

constexpr int32_t kSortDescending = 2;

// order 2 sorts descending, any other value ascending. Stop or Esc while
// it runs leaves every row where it was and records nothing.
void SortRows(int32_t column, int32_t firstRow, int32_t lastRow, int32_t order);
// Entry i (1..n) of the permutation names the position before the sort of
// the row now at position i; entries 0 and n + 1 are not used.
void RestoreRowOrder(const uint32_t* permutation, int32_t firstRow, int32_t lastRow);
// The permutation of the running sort and its size in bytes, 4 * (n + 2);
// nil and 0 outside a sort.
void GetSortPermutation(const uint32_t*& permutation, uint32_t& byteSize);

// For tests: the key table of the next sorts cannot be had, so the
// in-place sort runs.
void FailSortKeyTable(bool fail);
