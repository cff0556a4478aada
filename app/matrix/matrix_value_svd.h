// The singular value decomposition A = U * S * V of a real or complex
// matrix value of rank r: U of rows x r with orthonormal columns, S of r x r
// with the positive singular values on its diagonal (in the order the
// factorisation leaves them, not sorted; zeros elsewhere) and V of r x cols
// with orthonormal rows, all of A's kind. Under the calling contract of the
// matrix built-ins (matrix_reductions.h), with three results.
//
// The factorisation's work matrices are sized by min(rows, cols), the most
// its rank can be.
#pragma once

#include <cstdint>

#include "app/matrix/matrix_value.h"

// Frees the three references, then factors A by its kind. False with no
// result for nil, an invalid element, rank 0 (factors without elements), a
// factorisation that did not converge, and memory running out.
bool MatrixValueSVD(const MatrixValue* a, MatrixValue** u, MatrixValue** s, MatrixValue** v);
// The same for an operand of the routine's own kind; false for the other.
bool RealMatrixValueSVD(const MatrixValue* a, MatrixValue** u, MatrixValue** s, MatrixValue** v);
bool ComplexMatrixValueSVD(const MatrixValue* a, MatrixValue** u, MatrixValue** s,
                           MatrixValue** v);
// The rank the real factorisation finds, whether its passes would converge
// or not, without running them; false for nil, a complex value or when
// work storage runs out.
bool RealMatrixValueSvdRank(const MatrixValue* a, uint32_t* rank);
