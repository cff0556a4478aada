// Cholesky factorisation A = U^T * U (complex: U^H * U) of a symmetric or
// Hermitian positive definite matrix, row by row, U upper triangular with a
// positive real diagonal. Only the upper triangle of A is read (of a complex
// diagonal only the real part); the lower one is taken to mirror it. No work
// storage.
#pragma once

#include "app/matrix/complex_number.h"

#include <cstdint>

// True when A is positive definite. False as soon as a pivot is not
// positive (zero and NaN pivots included); U then holds the rows finished
// before the failing one and the zeros left of its diagonal. n >= 1.
bool FactorRealCholesky(const double* a, uint64_t ahr, uint64_t ahc, uint32_t n, double* u,
                        uint64_t uhr, uint64_t uhc);
bool FactorComplexCholesky(const ComplexNumber* a, uint64_t ahr, uint64_t ahc, uint32_t n,
                           ComplexNumber* u, uint64_t uhr, uint64_t uhc);
