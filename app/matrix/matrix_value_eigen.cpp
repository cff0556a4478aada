/*
 * Finds the eigenvalues and eigenvectors of a square real matrix value with the library's Eigen.
 * Eigenvalues arrive in a complex work vector and are copied into a new value, while vectors are
 * written straight into the value handed back. Both references stay nil until all steps have
 * succeeded.
 */
#include "app/matrix/matrix_value_eigen.h"

#include "app/formula/math_error.h"
#include "app/matrix/matrix_storage.h"
#include "mathlib/eigen.h"

bool MatrixValueEigen(const MatrixValue* a, MatrixValue** values, MatrixValue** vectors,
                      bool withoutVectors)
{
    FreeMatrixValue(values);
    FreeMatrixValue(vectors);
    if (a == nullptr || a->rows != a->cols || a->rows < 1) return false;
    if (a->kind != kRealMatrixKind) {
        SetMathError(kMathDomainError);
        return false;
    }
    if (MatrixHasInvalidElement(a)) return false;
    const int32_t n = a->rows;
    ComplexNumber* w = NewComplexVector(static_cast<uint32_t>(n));
    MatrixValue* v = w == nullptr ? nullptr : NewZeroMatrix(n, n);
    MatrixValue* lambda = nullptr;
    // The cast lets the library fill w as consecutive pairs of real and imaginary parts.
    bool ok = v != nullptr &&
              Eigen(n, RealElements(a), reinterpret_cast<double*>(w), RealElements(v)) != 0;
    if (ok) {
        lambda = withoutVectors ? NewZeroComplexMatrix(n, 1) : NewZeroComplexMatrix(n, n);
        ok = lambda != nullptr;
    }
    if (ok) {
        // A step of 1 fills a column, n + 1 follows the diagonal: elements 0, 4 and 8 for n = 3.
        const uint64_t stride = withoutVectors ? 1 : static_cast<uint64_t>(n) + 1;
        for (uint64_t i = 0; i < static_cast<uint64_t>(n); ++i)
            ComplexElements(lambda)[i * stride] = w[i];
        TryMakeMatrixReal(&lambda);
        *values = lambda;
        *vectors = v;
    } else {
        FreeMatrixValue(&v);
    }
    FreeComplexVector(&w);
    return ok;
}
