// Element-wise and product operations on matrix views and real vectors: the
// building blocks of the solvers and factorisations.
//
// A matrix is a view (element address, highest row index, highest column
// index); results go into views the caller owns. Element-wise routines read
// both operands of an element before writing it, so the result may be an
// operand; the products and transposes need a distinct destination.
// Products sum from 0 in the order of the inner index.
#pragma once

#include <cstdint>

#include "app/matrix/complex_number.h"

void TransposeRealMatrix(const double* a, uint64_t ahr, uint64_t ahc, uint32_t rows,
                         uint32_t cols, double* c, uint64_t chr, uint64_t chc);
void ConjugateTransposeMatrix(const ComplexNumber* a, uint64_t ahr, uint64_t ahc, uint32_t rows,
                              uint32_t cols, ComplexNumber* c, uint64_t chr, uint64_t chc);
void AddRealMatrices(const double* a, uint64_t ahr, uint64_t ahc, const double* b, uint64_t bhr,
                     uint64_t bhc, uint32_t rows, uint32_t cols, double* c, uint64_t chr,
                     uint64_t chc);
void AddComplexMatrices(const ComplexNumber* a, uint64_t ahr, uint64_t ahc,
                        const ComplexNumber* b, uint64_t bhr, uint64_t bhc, uint32_t rows,
                        uint32_t cols, ComplexNumber* c, uint64_t chr, uint64_t chc);
void SubtractRealMatrices(const double* a, uint64_t ahr, uint64_t ahc, const double* b,
                          uint64_t bhr, uint64_t bhc, uint32_t rows, uint32_t cols, double* c,
                          uint64_t chr, uint64_t chc);
void SubtractComplexMatrices(const ComplexNumber* a, uint64_t ahr, uint64_t ahc,
                             const ComplexNumber* b, uint64_t bhr, uint64_t bhc, uint32_t rows,
                             uint32_t cols, ComplexNumber* c, uint64_t chr, uint64_t chc);
// C (n x m) = A (n x k) * B (k x m).
void MultiplyRealMatrices(const double* a, uint64_t ahr, uint64_t ahc, const double* b,
                          uint64_t bhr, uint64_t bhc, uint32_t n, uint32_t k, uint32_t m,
                          double* c, uint64_t chr, uint64_t chc);
void MultiplyComplexMatrices(const ComplexNumber* a, uint64_t ahr, uint64_t ahc,
                             const ComplexNumber* b, uint64_t bhr, uint64_t bhc, uint32_t n,
                             uint32_t k, uint32_t m, ComplexNumber* c, uint64_t chr,
                             uint64_t chc);
void ScaleRealMatrix(double x, const double* a, uint64_t ahr, uint64_t ahc, uint32_t rows,
                     uint32_t cols, double* c, uint64_t chr, uint64_t chc);

// Vectors: element address and highest index; elements 0 .. n - 1 are used.
void CopyRealVector(const double* source, uint64_t sourceHigh, uint32_t n, double* destination,
                    uint64_t destinationHigh);
void AddRealVectors(const double* a, uint64_t aHigh, const double* b, uint64_t bHigh, uint32_t n,
                    double* destination, uint64_t destinationHigh);
void SubtractRealVectors(const double* a, uint64_t aHigh, const double* b, uint64_t bHigh,
                         uint32_t n, double* destination, uint64_t destinationHigh);
void ScaleRealVector(double x, const double* v, uint64_t vHigh, uint32_t n, double* destination,
                     uint64_t destinationHigh);
// destination[i] = sum over j < cols of A(i, j) * v[j], for i < rows.
void MultiplyMatrixVector(const double* a, uint64_t ahr, uint64_t ahc, const double* v,
                          uint64_t vHigh, uint32_t rows, uint32_t cols, double* destination,
                          uint64_t destinationHigh);
