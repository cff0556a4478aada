// The balanced form and the upper Hessenberg form of a square real or
// complex matrix value, each made on a copy that keeps the operand's kind;
// the transformation itself is not returned. Under the calling contract of
// the matrix built-ins (matrix_reductions.h).
#pragma once

#include "app/matrix/matrix_value.h"

// False, no result, for nil, a value that is not square, an invalid element
// and memory running out.
bool BalanceMatrixValue(const MatrixValue* a, MatrixValue** result);
// Nothing changes for an order up to 2.
bool HessenbergMatrixValue(const MatrixValue* a, MatrixValue** result);
