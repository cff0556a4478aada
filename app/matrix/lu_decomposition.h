// Real square linear systems A * X = B for any number of right-hand sides,
// the inverse of a real square matrix, and the LU decomposition behind the
// determinant.
//
// LUDecompose is Crout's method with implicit row scaling and partial
// pivoting; SolveMatrixEquation refines its first solution once with the
// residual against A itself. A singular matrix is found by exact tests on
// the diagonal of U, never by a tolerance. Matrices are views (element
// address, highest row index, highest column index), n the order of A and m
// the number of right-hand sides.
//
// Work storage is taken per call and given back before every return. A
// routine that cannot get it gives back what it took and returns false
// before it has written any of its operands.
#pragma once

#include <cstdint>

// Decomposes A in place: L below the diagonal (its unit diagonal not
// stored), U on and above it, for the rows in their exchanged order. Entry j
// of the permutation (which may be nil) is the row exchanged with row j at
// step j; parity is true after an odd number of exchanges. A zero row or
// column is no error. False only when the row scales cannot be allocated.
bool LUDecompose(double* a, uint64_t ahr, uint64_t ahc, uint32_t n, uint32_t* permutation,
                 bool* parity);
// X holds B on entry and the solution on return. A zero diagonal element of
// U records maths error 300 and gives false, X then partly transformed.
bool LUSolve(const double* lu, uint64_t luhr, uint64_t luhc, double* x, uint64_t xhr, uint64_t xhc,
             uint32_t n, uint32_t m, const uint32_t* permutation);
// X = A^-1 * B with one step of iterative refinement; false when A is
// singular (X is then undefined) or work storage is short.
bool SolveMatrixEquation(const double* a, uint64_t ahr, uint64_t ahc, const double* b, uint64_t bhr,
                         uint64_t bhc, double* x, uint64_t xhr, uint64_t xhc, uint32_t n,
                         uint32_t m);
// A^-1 from the LU factors directly, without refinement: the permuted
// identity is carried through L and U by row operations. False when A is
// singular (maths error 300 recorded, the inverse undefined) or work
// storage is short (the inverse untouched).
bool InvertRealMatrix(const double* a, uint64_t ahr, uint64_t ahc, double* inverse, uint64_t ihr,
                      uint64_t ihc, uint32_t n);
// Gaussian elimination with partial pivoting and normalised pivot rows;
// false, recording nothing, when a pivot is below 1e-15 in magnitude.
bool GaussSolve(const double* a, uint64_t ahr, uint64_t ahc, const double* b, uint64_t bhr,
                uint64_t bhc, double* x, uint64_t xhr, uint64_t xhc, uint32_t n, uint32_t m);
