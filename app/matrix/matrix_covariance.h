// The matrix of sums of squares and cross products, the covariance matrix
// and the correlation matrix of a matrix value's columns (variables) over
// its rows (cases), under the calling contract of the matrix built-ins
// (matrix_reductions.h).
//
// The covariance and correlation take each pair of columns over the rows
// where both hold a value (pairwise complete observations): an element is
// missing when it is plus or minus the largest double or not finite. So the
// result of a pair depends on that pair alone, not on the order of the
// columns, and data without missing elements give the usual matrices.
#pragma once

#include "app/matrix/matrix_value.h"

// cols x cols A^T * A of A's kind, the transpose not conjugated. False, no
// result, for nil, an invalid element and memory running out.
bool CrossProductMatrix(const MatrixValue* a, MatrixValue** result);
// Real cols x cols; C(j, k) = the sum over the rows where both columns hold
// a value of the products of their deviations from their means over those
// rows, divided by the number of those rows - 1; the largest double where
// there are fewer than two. False, no result, for nil, a complex value and
// memory running out.
bool CovarianceMatrix(const MatrixValue* a, MatrixValue** result);
// Real cols x cols; each correlation over the rows of its covariance, 1 on
// the diagonal, the largest double where the covariance has none or one of
// the variances over those rows is 0. False, no result, for nil, a complex
// value, a column whose values are all equal, and memory running out.
bool CorrelationMatrix(const MatrixValue* a, MatrixValue** result);
