// Transpose, inverse, pseudo-inverse and trace of matrix values, real or
// complex, through the dense routines on the values' element blocks.
//
// A complex matrix X + iY is inverted through the real system
// [[X, Y], [-Y, X]] of order 2n: its inverse has the same block form
// [[P, Q], [-Q, P]], and P + iQ is the inverse of X + iY.
#pragma once

#include "app/matrix/complex_number.h"
#include "app/matrix/matrix_value.h"

// a.cols x a.rows of a's kind; complex elements are not conjugated. False
// (result nil) for nil or when memory runs out.
bool TransposeMatrixValue(const MatrixValue* a, MatrixValue** result);
// False for nil or a non-square a, the result reference untouched. False
// with the result nil for a singular matrix (maths error 300 recorded by
// the solver, unless an earlier error is there) and when the result or the
// work values break the size rule or cannot be had.
bool InvertMatrixValue(const MatrixValue* a, MatrixValue** result);
// The Moore-Penrose pseudo-inverse, a.cols x a.rows of a's kind. False for
// nil (the reference untouched); false with the result nil when memory runs
// out or the factorisation fails.
bool PseudoInvertMatrixValue(const MatrixValue* a, MatrixValue** result);
// The diagonal sum in index order; false, with 0, for nil, a non-square
// value or one of the other kind.
bool RealMatrixTrace(const MatrixValue* a, double* t);
bool ComplexMatrixTrace(const MatrixValue* a, ComplexNumber* z);
