// The Euclidean length of a vector value and the spectral norm of a real
// matrix value, under the calling contract of the matrix built-ins
// (matrix_reductions.h).
#pragma once

#include "app/matrix/matrix_value.h"

// A single row or column: the root of the sum of squares. Otherwise the root
// of the largest eigenvalue of A^T * A. Those eigenvalues are real and not
// negative but for rounding, so one whose imaginary part and negative real
// part stay within 1e-12 of the largest modulus counts as max(re, 0); one
// beyond that, or an eigenvalue iteration that fails, gives false. False,
// with 0, also for nil, a complex value, an invalid element and memory
// running out.
bool MatrixNorm(const MatrixValue* a, double* norm);
