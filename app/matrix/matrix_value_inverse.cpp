/*
 * Transposes, inverts and sums the diagonal of real or complex matrix values. The inverses check
 * the operand, take a new value for the answer and pass the raw element blocks to a dense solver;
 * the result reference is set only when the solver succeeds. A complex inverse takes a detour
 * through a real matrix of twice the order.
 */
#include "app/matrix/matrix_value_inverse.h"

#include "app/matrix/lu_decomposition.h"
#include "app/matrix/pseudo_inverse.h"

namespace {

MatrixValue* NewValueOfKind(uint8_t kind, int32_t rows, int32_t cols)
{
    return kind == kComplexMatrixKind ? NewZeroComplexMatrix(rows, cols)
                                      : NewZeroMatrix(rows, cols);
}

// Expects a square value of order at least 1 and a result that is already nil, both settled by
// InvertMatrixValue. The real work values hold four times as many elements as a has.
bool InvertComplexValue(const MatrixValue* a, MatrixValue** result)
{
    const int64_t n = a->rows;
    // Every block of the call is checked before the first is taken.
    if (!IsMatrixValueSizeAllowed(2 * n, 2 * n, kRealMatrixKind) ||
        !IsMatrixValueSizeAllowed(n, n, kComplexMatrixKind))
        return false;
    const int32_t order = static_cast<int32_t>(2 * n);
    MatrixValue* m = NewZeroMatrix(order, order);
    MatrixValue* r = NewZeroMatrix(order, order);
    bool ok = m != nullptr && r != nullptr;
    if (ok) {
        const uint64_t size = static_cast<uint64_t>(n), stride = 2 * size;
        const ComplexNumber* z = ComplexElements(a);
        double* e = RealElements(m);
        for (uint64_t i = 0; i < size; ++i)
            for (uint64_t j = 0; j < size; ++j) {
                // Each complex element fills four places, one in each n x n quarter. For n = 1 and
                // x = 3 + 4i the real matrix is [[3, 4], [-4, 3]], with the inverse [[0.12,
                // -0.16], [0.16, 0.12]].
                const ComplexNumber& x = z[i * size + j];
                e[i * stride + j] = x.re;
                e[i * stride + j + size] = x.im;
                e[(i + size) * stride + j] = -x.im;
                e[(i + size) * stride + j + size] = x.re;
            }
        ok = InvertRealMatrix(e, HighRow(m), HighColumn(m), RealElements(r), HighRow(r),
                              HighColumn(r), static_cast<uint32_t>(order));
        if (ok) *result = NewZeroComplexMatrix(a->rows, a->rows);
        ok = ok && *result != nullptr;
        if (ok) {
            const double* p = RealElements(r);
            ComplexNumber* w = ComplexElements(*result);
            // The upper half of the inverse is enough: its left quarter holds the real parts and
            // its right quarter the imaginary ones. The example above reads 0.12 - 0.16i, which is
            // 1 / (3 + 4i).
            for (uint64_t i = 0; i < size; ++i)
                for (uint64_t j = 0; j < size; ++j)
                    w[i * size + j] = ComplexNumber{p[i * stride + j], p[i * stride + j + size]};
        }
    }
    FreeMatrixValue(&m);
    FreeMatrixValue(&r);
    return ok;
}

} // namespace

bool TransposeMatrixValue(const MatrixValue* a, MatrixValue** result)
{
    FreeMatrixValue(result);
    if (a == nullptr) return false;
    MatrixValue* t = NewValueOfKind(a->kind, a->cols, a->rows);
    if (t == nullptr) return false;
    const uint64_t rows = static_cast<uint64_t>(a->rows), cols = static_cast<uint64_t>(a->cols);
    // Element (i, j) moves from i * cols + j to j * rows + i, since a row of the result is as long
    // as a column of a. In a 2 x 3 value, element (0, 2) goes from index 2 to index 4.
    for (uint64_t i = 0; i < rows; ++i)
        for (uint64_t j = 0; j < cols; ++j) {
            if (a->kind == kComplexMatrixKind)
                ComplexElements(t)[j * rows + i] = ComplexElements(a)[i * cols + j];
            else
                RealElements(t)[j * rows + i] = RealElements(a)[i * cols + j];
        }
    *result = t;
    return true;
}

bool InvertMatrixValue(const MatrixValue* a, MatrixValue** result)
{
    if (a == nullptr || a->rows != a->cols) return false;
    // Freed only after the shape test, so a refused operand leaves the reference untouched; from
    // here on a failure leaves it nil.
    FreeMatrixValue(result);
    // A complex value of order 0 has nothing to invert.
    if (a->rows < 1) return false;
    if (a->kind == kComplexMatrixKind) return InvertComplexValue(a, result);
    MatrixValue* r = NewZeroMatrix(a->rows, a->rows);
    if (r == nullptr) return false;
    if (!InvertRealMatrix(RealElements(a), HighRow(a), HighColumn(a), RealElements(r), HighRow(r),
                          HighColumn(r), static_cast<uint32_t>(a->rows))) {
        // r is still local here, so it must be freed before leaving; the caller's reference is
        // already nil.
        FreeMatrixValue(&r);
        return false;
    }
    *result = r;
    return true;
}

bool PseudoInvertMatrixValue(const MatrixValue* a, MatrixValue** result)
{
    if (a == nullptr) return false;
    FreeMatrixValue(result);
    if (a->rows < 1 || a->cols < 1) return false;
    // The answer has the transposed shape: a 5 x 2 operand gives a 2 x 5 value. Below, n and m are
    // the rows and columns of a, not of x.
    MatrixValue* x = NewValueOfKind(a->kind, a->cols, a->rows);
    if (x == nullptr) return false;
    const uint32_t n = static_cast<uint32_t>(a->rows), m = static_cast<uint32_t>(a->cols);
    bool ok = false;
    if (a->kind == kComplexMatrixKind)
        PseudoInverseComplex(ComplexElements(a), HighRow(a), HighColumn(a), n, m,
                             ComplexElements(x), HighRow(x), HighColumn(x), &ok);
    else
        PseudoInverseReal(RealElements(a), HighRow(a), HighColumn(a), n, m, RealElements(x),
                          HighRow(x), HighColumn(x), &ok);
    // What a failed factorisation left in x is no answer.
    if (!ok) {
        FreeMatrixValue(&x);
        return false;
    }
    *result = x;
    return true;
}

bool RealMatrixTrace(const MatrixValue* a, double* t)
{
    *t = 0.0;
    if (a == nullptr || a->rows != a->cols || a->kind != kRealMatrixKind) return false;
    // Matrix algebra never computes with the missing marker as a number.
    if (MatrixHasInvalidElement(a)) return false;
    const uint64_t n = static_cast<uint64_t>(a->rows);
    // The diagonal elements lie n + 1 apart: 0, 4 and 8 for order 3.
    for (uint64_t i = 0; i < n; ++i) *t = *t + RealElements(a)[i * n + i];
    return true;
}

bool ComplexMatrixTrace(const MatrixValue* a, ComplexNumber* z)
{
    // Set before the tests, so a refused operand leaves 0 in z, and the sum starts from it.
    MakeComplex(0.0, 0.0, z);
    if (a == nullptr || a->rows != a->cols || a->kind != kComplexMatrixKind) return false;
    if (MatrixHasInvalidElement(a)) return false;
    const uint64_t n = static_cast<uint64_t>(a->rows);
    // z is both an operand and the destination, so the sum builds up in place.
    for (uint64_t i = 0; i < n; ++i) AddComplex(z, &ComplexElements(a)[i * n + i], z);
    return true;
}
