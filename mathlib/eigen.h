// Eigenvalues and eigenvectors of a general real matrix.
#pragma once

#include "mathlib/qvmath_api.h"

// a: n x n in row order. w: n complex eigenvalues (real part first), by
// decreasing modulus, a conjugate pair with its positive-imaginary member
// first. v: n x n in row order, column k the eigenvector of w[k]; for a pair
// at k, k + 1 the columns hold the real and imaginary parts of one vector.
// 0 when the iteration does not converge or memory runs out; w and v are then
// unwritten.
QVMATH_API int Eigen(int n, const double* a, double* w, double* v);
