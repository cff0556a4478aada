// The solution X of A * X = B for real matrix values, under the calling
// contract of the matrix built-ins (matrix_reductions.h).
#pragma once

#include "app/matrix/matrix_value.h"

// X is real n x m for A of n x n and B of n x m, by LU decomposition with
// one step of iterative refinement; A equal to B (elements almost equal)
// gives the identity, also for a singular A. False with no result:
//   nil, A not square, B without n rows, an invalid element: nothing recorded;
//   a complex A or B: maths error 4 ("Function domain error") recorded;
//   a singular A: maths error 300 recorded by the solver.
// An earlier code in the maths error state stays the one recorded.
bool SolveMatrixValues(const MatrixValue* a, const MatrixValue* b, MatrixValue** result);
