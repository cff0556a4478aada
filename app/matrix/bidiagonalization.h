// Reduction to upper bidiagonal form with orthogonal (unitary) factors on
// both sides, real and complex twins: the square reduction alternates the
// column and row Householder reflections; the general one first takes the
// complete orthogonal decomposition A = Q * L * X and reduces the square,
// full-rank L. Matrices are views (element address, highest row index,
// highest column index), n >= 1 and m >= 1. False (ok false) when work
// storage could not be had: the outputs are then undefined.
#pragma once

#include "app/matrix/complex_number.h"

#include <cstdint>

// A (n x n) is overwritten by B, with the input A = U * B * V.
bool BidiagonalizeRealSquare(double* a, uint64_t ahr, uint64_t ahc, uint32_t n, double* u,
                             uint64_t uhr, uint64_t uhc, double* v, uint64_t vhr, uint64_t vhc);
bool BidiagonalizeComplexSquare(ComplexNumber* a, uint64_t ahr, uint64_t ahc, uint32_t n,
                                ComplexNumber* u, uint64_t uhr, uint64_t uhc, ComplexNumber* v,
                                uint64_t vhr, uint64_t vhc);
// A (n x m) of rank r = Q * B * X: Q room n x min(n, m), B room
// min(n, m) square (upper bidiagonal in its leading r x r block), X room
// min(n, m) x m. The result is r, at least 1; a zero matrix gives B = 0.
uint32_t BidiagonalizeReal(const double* a, uint64_t ahr, uint64_t ahc, uint32_t n, uint32_t m,
                           double* q, uint64_t qhr, uint64_t qhc, double* b, uint64_t bhr,
                           uint64_t bhc, double* x, uint64_t xhr, uint64_t xhc, bool* ok);
uint32_t BidiagonalizeComplex(const ComplexNumber* a, uint64_t ahr, uint64_t ahc, uint32_t n,
                              uint32_t m, ComplexNumber* q, uint64_t qhr, uint64_t qhc,
                              ComplexNumber* b, uint64_t bhr, uint64_t bhc, ComplexNumber* x,
                              uint64_t xhr, uint64_t xhc, bool* ok);
