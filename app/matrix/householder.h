// Single Householder reflections that clear one column below a pivot (or,
// from the right, one row right of it) and hand back the reflection matrix,
// and the Householder QR factorisation built from them; real and complex
// twins. The pivot always becomes the column's length: there is no choice of
// sign. Matrices are views (element address, highest row index, highest
// column index); A is n x m, and the pivot pair (p, q), row and column, is
// advanced by each reflection. All return false, with nothing changed, when
// their work storage cannot be had.
#pragma once

#include "app/matrix/complex_number.h"

#include <cstdint>

// A becomes H * A with H (n x n) the reflection. A column already clear
// below the pivot advances q only; a reflection too small to apply clears
// the column, leaves H = I and advances both.
bool ReflectRealColumn(double* a, uint64_t ahr, uint64_t ahc, uint32_t n, uint32_t m, uint32_t* p,
                       uint32_t* q, double* h, uint64_t hhr, uint64_t hhc);
bool ReflectComplexColumn(ComplexNumber* a, uint64_t ahr, uint64_t ahc, uint32_t n, uint32_t m,
                          uint32_t* p, uint32_t* q, ComplexNumber* h, uint64_t hhr, uint64_t hhc);
// Through the transpose: row p is cleared right of column q, and A becomes
// A * H (complex: A * H^H) with H m x m. A row already clear advances p only.
bool ReflectRealRow(double* a, uint64_t ahr, uint64_t ahc, uint32_t n, uint32_t m, uint32_t* p,
                    uint32_t* q, double* h, uint64_t hhr, uint64_t hhc);
bool ReflectComplexRow(ComplexNumber* a, uint64_t ahr, uint64_t ahc, uint32_t n, uint32_t m,
                       uint32_t* p, uint32_t* q, ComplexNumber* h, uint64_t hhr, uint64_t hhc);
// A = P * B with P (n x n) orthogonal (unitary) and B (n x m) in row echelon
// form with non-negative pivots; the result is the rank. ok is false when
// work storage could not be had.
uint32_t FactorRealHouseholderQR(const double* a, uint64_t ahr, uint64_t ahc, uint32_t n,
                                 uint32_t m, double* p, uint64_t phr, uint64_t phc, double* b,
                                 uint64_t bhr, uint64_t bhc, bool* ok);
uint32_t FactorComplexHouseholderQR(const ComplexNumber* a, uint64_t ahr, uint64_t ahc, uint32_t n,
                                    uint32_t m, ComplexNumber* p, uint64_t phr, uint64_t phc,
                                    ComplexNumber* b, uint64_t bhr, uint64_t bhc, bool* ok);
