/*
 * Sends a value to the decomposition that suits its kind and hands back the whole-number rank as a
 * double, set to 0 before any check can fail.
 */
#include "app/matrix/matrix_rank.h"

#include "app/matrix/matrix_storage.h"
#include "app/matrix/matrix_value_svd.h"
#include "app/matrix/pseudo_inverse.h"

bool MatrixRank(const MatrixValue* a, double* rank)
{
    *rank = 0.0;
    if (a == nullptr || MatrixHasInvalidElement(a)) return false;
    if (a->kind == kComplexMatrixKind) return ComplexMatrixRank(a, rank);
    uint32_t r = 0;
    if (!RealMatrixValueSvdRank(a, &r)) return false;
    *rank = static_cast<double>(r);
    return true;
}

bool ComplexMatrixRank(const MatrixValue* a, double* rank)
{
    *rank = 0.0;
    // The kind and elements are tested again because this function can also be called directly.
    if (a == nullptr || a->kind != kComplexMatrixKind || a->rows < 1 || a->cols < 1 ||
        MatrixHasInvalidElement(a))
        return false;
    const uint32_t rows = static_cast<uint32_t>(a->rows), cols = static_cast<uint32_t>(a->cols);
    // Shaped cols x rows like the pseudo-inverse, which is written here and thrown away; the
    // returned count is all that is used.
    ComplexNumber* work = NewComplexMatrix(cols, rows);
    if (work == nullptr) return false;
    // The rank stands whether or not the right inverse kept it.
    bool ok = false;
    const uint32_t r = PseudoInverseComplex(ComplexElements(a), HighRow(a), HighColumn(a), rows,
                                            cols, work, MatrixHighRow(work),
                                            MatrixHighColumn(work), &ok);
    FreeComplexMatrix(&work, cols, rows);
    *rank = static_cast<double>(r);
    return true;
}
