// The singular value decomposition A = U * S * V of a real or complex n x m
// matrix without Golub-Kahan shifts: the complete orthogonal decomposition,
// bidiagonalisation of its middle factor, then the decomposition repeated
// on the middle factor until it is diagonal within 1e-15, for at most 500
// passes (real) or 100 (complex). The singular values are S's diagonal in
// the order the passes leave them, unsorted; S's off-diagonal elements are
// left as the passes leave them. Matrices are views (element address,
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
    // False when the pass limit came first, when U, S or V holds a number
    // that is not finite, or when a pass found a rank below r (U, S and V are then those
    // from before that pass). U * S * V = A holds all the same.
    bool converged = false;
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
