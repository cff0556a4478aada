// The eigenvalues and eigenvectors of a square real matrix value through the
// numeric library's Eigen, under the calling contract of the matrix built-ins
// (matrix_reductions.h), with two results.
#pragma once

#include "app/matrix/matrix_value.h"

// values: the eigenvalues in the library's order (decreasing modulus, a
// conjugate pair with its positive-imaginary member first), as an n x 1
// column when withoutVectors is set and otherwise on the diagonal of an
// n x n matrix; real when no imaginary part exceeds 1e-15 in magnitude,
// complex otherwise. vectors: the real n x n matrix whose column k is the
// eigenvector of eigenvalue k; for a pair at k, k + 1 the two columns hold
// the real and imaginary parts of the first one's vector. It is made in
// either case; the caller frees what it does not keep.
//
// Both references are freed first. False, with neither result, for nil, a
// value that is not square, an invalid element, an iteration that does not
// converge and memory running out, recording nothing; for a complex value
// with maths error 4 ("Function domain error") recorded.
bool MatrixValueEigen(const MatrixValue* a, MatrixValue** values, MatrixValue** vectors,
                      bool withoutVectors);
