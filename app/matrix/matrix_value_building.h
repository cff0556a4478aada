// Matrix values of a given pattern and changes of shape: deleting a row or
// column, joining pieces side by side or stacked, random, filled, identity
// and diagonal values.
//
// A routine with a result reference frees what it held first; a failure
// leaves it nil. Values made here are new and owned by the caller.
#pragma once

#include <cstdint>

#include "app/matrix/matrix_value.h"

// The source without column k (1-based), of the source's kind. A source of
// a single column is consumed when k = 1: it is freed (its reference becomes
// nil), the result stays nil and the answer is true, the empty matrix.
// False for a nil source, k outside 1 .. cols, or memory running out.
bool DeleteMatrixColumn(MatrixValue** source, int32_t k, MatrixValue** result);
// The same for row k.
bool DeleteMatrixRow(MatrixValue** source, int32_t k, MatrixValue** result);
// a = the columns of a, then those of b; a nil a becomes a copy of b. The
// joined value is complex when either piece is (a real piece enters as
// x + 0i). False when b is nil, the rows differ or memory runs out: a is
// then unchanged.
bool AppendMatrixColumns(MatrixValue** a, const MatrixValue* b);
// a = the rows of a, then those of b; the same rules with columns.
bool AppendMatrixRows(MatrixValue** a, const MatrixValue* b);
// Uniform random numbers drawn rows outer, columns inner; nil as
// NewRealMatrixValue.
MatrixValue* NewRandomMatrix(int32_t rows, int32_t cols);
// Every element = x, the value real afterwards (a complex value's numbers
// are dropped). False for nil or when the real block cannot be had.
bool FillMatrixValue(MatrixValue** value, double x);
bool ClearMatrixValue(MatrixValue** value);
// The real identity; false for nil, a non-square value (left unchanged) or
// when the real block cannot be had.
bool SetIdentityMatrixValue(MatrixValue** value);
// Of a's kind: a square a gives its diagonal as a column; a single row or
// column gives the square matrix with it on the diagonal. False for nil and
// every other shape.
bool DiagonalMatrixValue(const MatrixValue* a, MatrixValue** result);
