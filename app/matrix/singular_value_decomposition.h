// The singular value decomposition A = U * S * V of a real or complex n x m
// matrix.
//
// The rank r is settled first, as the rank function settles it: the complete
// orthogonal decomposition of A and the bidiagonalisation of its middle
// factor, both with the absolute zero test 1e-15. The factors themselves come
// from the one-sided Jacobi method of M. R. Hestenes ("Inversion of matrices
// by biorthogonalization and related results", J. SIAM 6, 1958) in the form
// of J. Demmel and K. Veselic ("Jacobi's method is more accurate than QR",
// SIAM J. Matrix Anal. Appl. 13, 1992): plane rotations (complex: unitary
// ones) are applied to the columns of A (of A^H when A is wide) until every
// pair is orthogonal to sqrt(length) * 2^-52 relative to the two lengths,
// as LAPACK's xGESVJ tests it. The method converges for every finite matrix,
// quadratically near the end; the sweep limit of 100 is far beyond the ten
// or so a matrix of order 200 takes. The singular values are the lengths of
// the rotated columns, good to a few units of 2^-52 relative to the largest;
// U and V are orthonormal to the same order whatever A's condition.
//
// Of the min(n, m) singular values the r largest are kept, in the order
// the rotations leave them, unsorted. S is r x r with those values on its
// diagonal, positive (real in the complex case), and exact zeros off it. A
// matrix whose columns are already orthogonal takes no pass: a diagonal
// matrix gives U = I, S = A and V = I. Matrices are views (element address,
// highest row index, highest column index), n >= 1 and m >= 1.
#pragma once

#include "app/matrix/complex_number.h"

#include <cstdint>

// The largest magnitude off the diagonal of the n x n block; 0 when there is
// none. Only a strictly larger one replaces the maximum, so NaN never does.
double MaxOffDiagonalReal(const double* s, uint64_t shr, uint64_t shc, uint32_t n);
double MaxOffDiagonalComplex(const ComplexNumber* s, uint64_t shr, uint64_t shc, uint32_t n);

struct SvdOutcome
{
    // False when work storage could not be had: U, S and V are undefined.
    bool done = false;
    // False when A holds a number that is not finite, when the sweep limit
    // came first, or when fewer than r singular values are above 0 (U, S and
    // V are then those of the complete orthogonal decomposition, whose
    // product is A all the same).
    bool converged = false;
    // Sweeps that rotated at least one pair of columns.
    uint32_t passes = 0;
};

// U: room n x min(n, m), orthonormal columns; S: room min(n, m) square;
// V: room min(n, m) x m, orthonormal rows. The result is the rank r; for
// r = 0, U's column 0 and V's row 0 are the first unit vectors and S is not
// written.
uint32_t FactorRealSVD(const double* a, uint64_t ahr, uint64_t ahc, uint32_t n, uint32_t m,
                       double* u, uint64_t uhr, uint64_t uhc, double* s, uint64_t shr, uint64_t shc,
                       double* v, uint64_t vhr, uint64_t vhc, SvdOutcome* outcome);
uint32_t FactorComplexSVD(const ComplexNumber* a, uint64_t ahr, uint64_t ahc, uint32_t n,
                          uint32_t m, ComplexNumber* u, uint64_t uhr, uint64_t uhc,
                          ComplexNumber* s, uint64_t shr, uint64_t shc, ComplexNumber* v,
                          uint64_t vhr, uint64_t vhc, SvdOutcome* outcome);
