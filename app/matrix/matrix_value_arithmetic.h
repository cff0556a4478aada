// Arithmetic of matrix values: element-wise sum, difference, product and
// quotient with spreading of a single row or column, a real number added
// to or multiplying every element, the matrix product and the Kronecker
// product.
//
// The error value (the largest double) is carried through: elements that
// hold it are left alone by the number operations and give it again in the
// element-wise ones; a zero divisor there gives it too, recording nothing.
// A routine with a result reference frees what it held first, so the result
// reference must not hold one of the operands; a failure leaves it nil.
#pragma once

#include <cstdint>

#include "app/matrix/matrix_value.h"

// Element operation codes.
constexpr uint8_t kMatrixSum = 0;
constexpr uint8_t kMatrixDifference = 1;
constexpr uint8_t kMatrixProduct = 2;
constexpr uint8_t kMatrixQuotient = 3;

// When either operand is complex both are first made complex in place (the
// caller's values change kind); false when that fails.
bool AddMatrixValues(MatrixValue* a, MatrixValue* b, MatrixValue** result);
bool SubtractMatrixValues(MatrixValue* a, MatrixValue* b, MatrixValue** result);
bool MultiplyMatrixElements(MatrixValue* a, MatrixValue* b, MatrixValue** result);
bool DivideMatrixElements(MatrixValue* a, MatrixValue* b, MatrixValue** result);
// Two values of one kind, r1 x c1 and r2 x c2; the first rule that applies:
//   equal shapes: element by element;
//   equal columns: a single row of a (or else of b) is spread over the rows
//   of the other; other row counts are refused;
//   equal rows: a single column of a (or else of b) is spread over the
//   columns of the other;
//   anything else is refused.
// So a 1 x 1 operand is spread over a single row or column only.
bool CombineRealMatrices(const MatrixValue* a, const MatrixValue* b, MatrixValue** result,
                         uint8_t operation);
bool CombineComplexMatrices(const MatrixValue* a, const MatrixValue* b, MatrixValue** result,
                            uint8_t operation);
// The element operations: the real one tests the positive largest double
// only; the complex one every invalid part (either sign, infinities, NaN).
double CombineRealElements(double x, double y, uint8_t operation);
ComplexNumber CombineComplexElements(const ComplexNumber& x, const ComplexNumber& y,
                                     uint8_t operation);
// In place; complex values change in their real part (add) or both parts
// (scale). False for nil.
bool AddRealToMatrixValue(MatrixValue** value, double x);
bool ScaleMatrixValue(MatrixValue** value, double x);
// a * b, complex when either is (both made complex in place); false for nil
// operands, a.cols != b.rows or memory running out.
bool MultiplyMatrixValues(MatrixValue* a, MatrixValue* b, MatrixValue** result);
// Element (i p + k, j q + l) = a(i, j) b(k, l) for b of p x q; the operands
// keep their kinds. False for nil operands or a result beyond the size rule.
bool KroneckerMatrixValues(const MatrixValue* a, const MatrixValue* b, MatrixValue** result);
