// Average ranks of a sample in a work vector, and a small dense linear
// system solved by Gaussian elimination without row exchanges.
#pragma once

#include <cstddef>
#include <cstdint>

// The work vector the ranking uses as scratch; its elements 1..n are
// overwritten.
constexpr int32_t kAverageRankScratchVector = 27;

// Element i of `target` receives the rank of element i of `source` among
// elements 1..n, exactly equal values sharing the average of their ranks.
// Leaves `source` sorted ascending, overwrites WorkRowNumbers 1..n and the
// scratch vector. False when the user stopped (target then incomplete) or
// for a vector number outside 1..29.
bool AssignAverageRanks(int32_t source, int32_t target, int32_t n);

// Solves the (m + 1) x (m + 1) system held row-major in `matrix` (m + 1
// rows of `columns` doubles, columns >= m + 2, `size` bytes in all): column
// 0 is the right-hand side, column r + 1 the coefficients of unknown r.
// x receives m + 1 doubles. The matrix is not changed. False when the
// work copy cannot be had, the size does not hold the rows, or a pivot is
// zero (also where row exchanges would have found a solution); x is then
// partly written.
bool SolveLinearSystem(const double* matrix, size_t size, int32_t columns, int32_t m, double* x);
