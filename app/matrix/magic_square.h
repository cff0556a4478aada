// Magic squares: the numbers 1 .. n^2 in an n x n real matrix value so that
// every row, every column and both diagonals sum to n (n^2 + 1) / 2. The
// Siamese walk for odd n, complementation of the diagonal classes for n
// divisible by 4, and four shifted copies of the square of half the order
// (with column exchanges) for the other even n. Orders 1 and 2 are fixed:
// ((1)) and ((1, 3), (4, 2)), which is not magic since no square of order 2
// is.
#pragma once

#include <cstdint>

#include "app/matrix/matrix_value.h"

// What the result reference held is freed. False when n < 1 (the reference
// is not touched), when the square breaks the size rule or when memory runs
// out (the reference is then nil and nothing is left behind).
bool NewMagicSquare(int32_t n, MatrixValue** result);
// Fill elements (i, j), 0 <= i, j < n, of a matrix view (element address
// and the two high bounds). The even orders take work storage and answer
// false, the view partly written, when they cannot have it.
void FillOddMagicSquare(double* a, uint64_t hr, uint64_t hc, int32_t n);
bool FillDoublyEvenMagicSquare(double* a, uint64_t hr, uint64_t hc, int32_t n);
// n = 2p with p odd and at least 3.
bool FillSinglyEvenMagicSquare(double* a, uint64_t hr, uint64_t hc, int32_t n);
