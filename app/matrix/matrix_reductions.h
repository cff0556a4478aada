// Reductions of a matrix value to a number, to one row or to one column: the
// sum, the sum of squares, the largest and the smallest element.
//
// These routines and the other matrix built-ins share one calling contract
// with the formula machine: operands are read and never changed; a matrix
// result goes through the address of the caller's reference, which is freed
// first and then receives a new value; a number result goes through a
// pointer; the answer is true when the result is valid, false for a nil
// operand among others; nothing is recorded in the maths error state by the
// routine itself.
//
// A missing element is skipped: a real one equal to the largest double (that
// value alone: its negative, infinities and NaN count as numbers), a complex
// one with a part that is plus or minus the largest double or not finite.
// The elements are visited column by column, which fixes the rounding of the
// sums and which of equal complex candidates an extreme keeps (the first).
// A complex sum of squares adds z * z, not the squared modulus; a complex
// extreme is the element of largest or smallest squared modulus.
#pragma once

#include "app/matrix/complex_number.h"
#include "app/matrix/matrix_value.h"

// Whole matrix. The result starts at 0, at minus the largest double
// (maximum) or at the largest double (minimum), a complex one at 0 + 0i;
// false for the other kind and when no element was added or replaced the
// start value.
bool MatrixSum(const MatrixValue* a, double* result);
bool MatrixSumOfSquares(const MatrixValue* a, double* result);
bool MatrixMaximum(const MatrixValue* a, double* result);
bool MatrixMinimum(const MatrixValue* a, double* result);
bool ComplexMatrixSum(const MatrixValue* a, ComplexNumber* result);
bool ComplexMatrixSumOfSquares(const MatrixValue* a, ComplexNumber* result);
bool ComplexMatrixMaximum(const MatrixValue* a, ComplexNumber* result);
bool ComplexMatrixMinimum(const MatrixValue* a, ComplexNumber* result);

// Columns give 1 x cols, rows give rows x 1, of the operand's kind. A column
// or row without a usable element gets the missing marker (both parts when
// complex), except in the row sums, which keep 0 there. True when at least
// one column or row had an element; on false the result is stored all the
// same (the caller frees it), unless it could not be made.
bool ColumnSums(const MatrixValue* a, MatrixValue** result);
bool ColumnSumsOfSquares(const MatrixValue* a, MatrixValue** result);
bool ColumnMaxima(const MatrixValue* a, MatrixValue** result);
bool ColumnMinima(const MatrixValue* a, MatrixValue** result);
bool RowSums(const MatrixValue* a, MatrixValue** result);
bool RowSumsOfSquares(const MatrixValue* a, MatrixValue** result);
bool RowMaxima(const MatrixValue* a, MatrixValue** result);
bool RowMinima(const MatrixValue* a, MatrixValue** result);
