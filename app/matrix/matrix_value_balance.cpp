/*
 * Brings a square matrix value to balanced or upper Hessenberg form on a copy, so the operand
 * keeps its elements. CopyForTransform frees the old result, refuses unsuitable operands and makes
 * the copy; the dense routine for the copy's kind then overwrites it in place.
 */
#include "app/matrix/matrix_value_balance.h"

#include "app/matrix/hessenberg.h"

namespace {

// A checked copy of a for a transformation in place.
bool CopyForTransform(const MatrixValue* a, MatrixValue** result)
{
    FreeMatrixValue(result);
    // The nil test must come first, since the others read the record; order 0 is refused too, so n
    // is at least 1 later.
    if (a == nullptr || a->rows != a->cols || a->rows < 1 || MatrixHasInvalidElement(a))
        return false;
    return CopyMatrixValue(result, a);
}

} // namespace

bool BalanceMatrixValue(const MatrixValue* a, MatrixValue** result)
{
    if (!CopyForTransform(a, result)) return false;
    MatrixValue* m = *result;
    const uint32_t n = static_cast<uint32_t>(m->rows);
    if (m->kind == kComplexMatrixKind)
        BalanceComplexMatrix(ComplexElements(m), HighRow(m), HighColumn(m), n);
    else
        BalanceRealMatrix(RealElements(m), HighRow(m), HighColumn(m), n);
    return true;
}

bool HessenbergMatrixValue(const MatrixValue* a, MatrixValue** result)
{
    if (!CopyForTransform(a, result)) return false;
    MatrixValue* m = *result;
    const uint32_t n = static_cast<uint32_t>(m->rows);
    const bool ok =
        m->kind == kComplexMatrixKind
            ? ReduceComplexToHessenberg(ComplexElements(m), HighRow(m), HighColumn(m), n)
            : ReduceRealToHessenberg(RealElements(m), HighRow(m), HighColumn(m), n);
    // The copy may be partly transformed by now, so a failed reduction must not hand it out.
    if (!ok) FreeMatrixValue(result);
    return ok;
}
