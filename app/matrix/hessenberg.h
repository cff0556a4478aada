// Two similarity transformations that prepare a general square matrix for
// its eigenvalues, real and complex twins: balancing by powers of 2, and
// reduction to upper Hessenberg form by stabilised elementary similarity
// transformations. Both work in place on a view (element address, highest
// row index, highest column index) of order n and keep no record of the
// transformation.
#pragma once

#include "app/matrix/complex_number.h"

#include <cstdint>

// Rescales each row and its column by a power of 2 until their norms are
// comparable; a row or column whose off-diagonal part is zero, or whose norm
// is not finite, is left as it is.
void BalanceRealMatrix(double* a, uint64_t hr, uint64_t hc, uint32_t n);
void BalanceComplexMatrix(ComplexNumber* a, uint64_t hr, uint64_t hc, uint32_t n);
// Zero below the first subdiagonal; nothing is done for n <= 2. False, with
// the matrix untouched, when the multiplier vector cannot be allocated.
bool ReduceRealToHessenberg(double* a, uint64_t hr, uint64_t hc, uint32_t n);
bool ReduceComplexToHessenberg(ComplexNumber* a, uint64_t hr, uint64_t hc, uint32_t n);
