/*
 * Solves A * X = B by clearing the old result, turning away operands the solver cannot take, and
 * filling a new zero matrix either with the identity or through SolveMatrixEquation; the result is
 * assigned only on success.
 */
#include "app/matrix/matrix_solve.h"

#include "app/formula/math_error.h"
#include "app/matrix/lu_decomposition.h"
#include "app/matrix/matrix_value_building.h"

bool SolveMatrixValues(const MatrixValue* a, const MatrixValue* b, MatrixValue** result)
{
    // The old result is released before the operands are read, so it must not be a or b.
    FreeMatrixValue(result);
    if (a == nullptr || b == nullptr || a->rows != a->cols || b->rows != a->rows) return false;
    if (a->kind != kRealMatrixKind || b->kind != kRealMatrixKind) {
        SetMathError(kMathDomainError);
        return false;
    }
    if (MatrixHasInvalidElement(a) || MatrixHasInvalidElement(b)) return false;
    MatrixValue* x = NewZeroMatrix(b->rows, b->cols);
    if (x == nullptr) return false;
    bool ok;
    // Tested before the solver runs, since the solver would refuse a singular A even when B equals
    // it.
    if (MatrixValuesEqual(a, b))
        ok = SetIdentityMatrixValue(&x);
    else
        ok = SolveMatrixEquation(RealElements(a), HighRow(a), HighColumn(a), RealElements(b),
                                 HighRow(b), HighColumn(b), RealElements(x), HighRow(x),
                                 HighColumn(x), static_cast<uint32_t>(a->rows),
                                 static_cast<uint32_t>(b->cols));
    if (!ok) {
        FreeMatrixValue(&x);
        return false;
    }
    *result = x;
    return true;
}
