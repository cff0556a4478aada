// The determinant of a real matrix value and an integer power of a matrix
// value by repeated squaring, under the calling contract of the matrix
// built-ins (matrix_reductions.h).
#pragma once

#include <cstdint>

#include "app/matrix/matrix_value.h"

// Decomposes a's own elements in place (the caller passes a value of its
// own) and multiplies the diagonal of U, the sign from the row exchanges. A
// singular matrix gives 0 and true, recording nothing. False, with 0, for
// nil, a non-square or complex value, a value holding an invalid element and
// when work storage runs short.
bool MatrixDeterminant(MatrixValue* a, double* det);
// a^n of a's kind (a^0 the real identity of a's order); false, the result
// nil, for nil, n < 0, a value that is not square (n = 0 or n >= 2) and
// memory running out. a is only read.
bool MatrixValuePower(MatrixValue* a, int32_t n, MatrixValue** result);
