// The rank of a matrix value as a number, under the calling contract of the
// matrix built-ins (matrix_reductions.h): a real value takes the rank its
// singular value decomposition finds, a complex one the rank its
// pseudo-inverse finds.
#pragma once

#include "app/matrix/matrix_value.h"

// A whole number; a zero matrix has rank 0 and succeeds. False, with 0, for
// nil, an invalid element and memory running out.
bool MatrixRank(const MatrixValue* a, double* rank);
// The same for a complex value; false for a real one.
bool ComplexMatrixRank(const MatrixValue* a, double* rank);
