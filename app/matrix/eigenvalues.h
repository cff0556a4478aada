// All eigenvalues of a general real square matrix: a copy is balanced and
// reduced to upper Hessenberg form, and the Hessenberg matrix is solved by
// the shifted double-step QR algorithm, deflating one real eigenvalue or one
// pair at a time. Complex eigenvalues come in conjugate pairs, the one with
// the positive imaginary part at the lower index. Eigenvectors are not
// computed.
#pragma once

#include "app/matrix/complex_number.h"

#include <cstdint>

// Writes result[0 .. n - 1] (result is a vector: element address and highest
// index); n = 0 does nothing. False when the work copy cannot be allocated
// or the iteration does not converge.
bool RealMatrixEigenvalues(const double* a, uint64_t hr, uint64_t hc, ComplexNumber* result,
                           uint64_t resultHigh, uint32_t n);
// Works on the Hessenberg matrix in place and destroys it; n >= 1. An
// eigenvalue (or pair) that is not deflated within 30 passes, as happens
// when the matrix holds NaN, ends the routine with false.
bool HessenbergEigenvalues(double* a, uint64_t hr, uint64_t hc, ComplexNumber* result,
                           uint64_t resultHigh, uint32_t n);
