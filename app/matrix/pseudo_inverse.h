// Inverses of triangular matrices, the right inverse of a matrix of full row
// rank, and the Moore-Penrose pseudo-inverse with the rank found on the way:
// A = Q * R by Gram-Schmidt, then A+ = R+ * Q^T (complex: R+ * Q^H) with R+
// the right inverse of R. Real and complex twins; matrices are views
// (element address, highest row index, highest column index), n >= 1 and
// m >= 1.
#pragma once

#include "app/matrix/complex_number.h"

#include <cstdint>

// X = U^-1 from the upper triangle of U (diagonal included), n x n. Every
// diagonal element must be non-zero; it is not checked.
void InvertRealUpperTriangular(const double* u, uint64_t uhr, uint64_t uhc, uint32_t n, double* x,
                               uint64_t xhr, uint64_t xhc);
void InvertComplexUpperTriangular(const ComplexNumber* u, uint64_t uhr, uint64_t uhc, uint32_t n,
                                  ComplexNumber* x, uint64_t xhr, uint64_t xhc);
// X = L^-1 from the lower triangle of L (diagonal included).
void InvertRealLowerTriangular(const double* l, uint64_t lhr, uint64_t lhc, uint32_t n, double* x,
                               uint64_t xhr, uint64_t xhc);
void InvertComplexLowerTriangular(const ComplexNumber* l, uint64_t lhr, uint64_t lhc, uint32_t n,
                                  ComplexNumber* x, uint64_t xhr, uint64_t xhc);
// X (m x n) with R * X = I for R (n x m) of full row rank, upper triangular
// when square. False, X not written, when the rank found is below n or work
// storage could not be had.
bool RightInverseReal(const double* r, uint64_t rhr, uint64_t rhc, uint32_t n, uint32_t m,
                      double* x, uint64_t xhr, uint64_t xhc);
bool RightInverseComplex(const ComplexNumber* r, uint64_t rhr, uint64_t rhc, uint32_t n, uint32_t m,
                         ComplexNumber* x, uint64_t xhr, uint64_t xhc);
// X (m x n) = A+; the result is the rank. ok is false when the right inverse
// found a rank below that of the QR factorisation or work storage could not
// be had; X is then undefined. A zero matrix gives X = 0, rank 0, ok true.
uint32_t PseudoInverseReal(const double* a, uint64_t ahr, uint64_t ahc, uint32_t n, uint32_t m,
                           double* x, uint64_t xhr, uint64_t xhc, bool* ok);
uint32_t PseudoInverseComplex(const ComplexNumber* a, uint64_t ahr, uint64_t ahc, uint32_t n,
                              uint32_t m, ComplexNumber* x, uint64_t xhr, uint64_t xhc, bool* ok);
