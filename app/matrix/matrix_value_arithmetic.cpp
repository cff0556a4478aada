/*
 * Combines matrix values element by element, with a single row or column spread over the other
 * operand, and also forms the matrix product and the Kronecker product. The elementwise entry
 * points go through CombineValues, which brings both operands to one kind and passes them to the
 * Combine template for that kind. CombineValues and MultiplyMatrixValues convert a real operand in
 * place when the other is complex, so the caller's matrix stays complex afterwards. Results are
 * built in a new value and assigned at the end, while the old result is released before the
 * operands are read, so it must not be one of them.
 */
#include "app/matrix/matrix_value_arithmetic.h"

#include "app/formula/checked_math.h"
#include "app/matrix/dense_arithmetic.h"

namespace {

// Only declared: the two specialisations below supply the bodies, so just double and ComplexNumber
// can be used as T.
template <typename T>
T* ElementsOf(const MatrixValue* m);
template <>
double* ElementsOf<double>(const MatrixValue* m)
{
    return RealElements(m);
}
template <>
ComplexNumber* ElementsOf<ComplexNumber>(const MatrixValue* m)
{
    return ComplexElements(m);
}

// Two overloads under one name let the Combine template pick the real or complex rule from the
// element type.
double CombineElements(double x, double y, uint8_t operation)
{
    return CombineRealElements(x, y, operation);
}
ComplexNumber CombineElements(const ComplexNumber& x, const ComplexNumber& y, uint8_t operation)
{
    return CombineComplexElements(x, y, operation);
}

// The pointer is never read; its type alone selects the overload, and so the kind of the result.
MatrixValue* NewResult(double*, int32_t rows, int32_t cols)
{
    return NewZeroMatrix(rows, cols);
}
MatrixValue* NewResult(ComplexNumber*, int32_t rows, int32_t cols)
{
    return NewZeroComplexMatrix(rows, cols);
}

// Lengths n1 and n2 of the operands in the direction where they differ: the
// one of length 1 is spread (its step becomes 0) over the other's length.
bool Spread(int32_t n1, int32_t n2, int32_t* n, uint64_t* aStep, uint64_t* bStep)
{
    // Only the step of the spread operand is written, so the caller must set both steps to 1
    // beforehand.
    if (n1 == 1) {
        *n = n2;
        *aStep = 0;
        return true;
    }
    if (n2 == 1) {
        *n = n1;
        *bStep = 0;
        return true;
    }
    // Lengths such as 2 and 3 cannot be matched, because neither is 1.
    return false;
}

template <typename T>
bool Combine(const MatrixValue* a, const MatrixValue* b, MatrixValue** result, uint8_t operation)
{
    // The old result is cleared even when the shapes turn out not to fit.
    FreeMatrixValue(result);
    if (a == nullptr || b == nullptr) return false;
    const int32_t r1 = a->rows, c1 = a->cols, r2 = b->rows, c2 = b->cols;
    // Strides of a and b in the result's index space: a stride of 0 in a
    // direction spreads the operand's single row or column along it.
    int32_t rows = r1, cols = c1;
    uint64_t aRow = 1, aCol = 1, bRow = 1, bCol = 1;
    if (r1 == r2 && c1 == c2) {
        // element by element
    } else if (c1 == c2) {
        // For a 1 x 3 with b 2 x 3, rows becomes 2 and aRow 0, so the one row of a is used twice.
        if (!Spread(r1, r2, &rows, &aRow, &bRow)) return false;
    } else if (r1 == r2) {
        if (!Spread(c1, c2, &cols, &aCol, &bCol)) return false;
    } else {
        // Spreading works in one direction at a time: 1 x 3 with 2 x 1 is refused, although each
        // has a length of 1.
        return false;
    }
    // T must match the kind of both operands, since the elements are cast without a check.
    const T* x = ElementsOf<T>(a);
    const T* y = ElementsOf<T>(b);
    MatrixValue* r = NewResult(static_cast<T*>(nullptr), rows, cols);
    if (r == nullptr) return false;
    T* z = ElementsOf<T>(r);
    const uint64_t ac = static_cast<uint64_t>(c1), bc = static_cast<uint64_t>(c2);
    // In the 1 x 3 with 2 x 3 case, element (1, 2) combines x[1 * 0 * 3 + 2] = x[2] with y[1 * 1 *
    // 3 + 2] = y[5].
    for (uint64_t i = 0; i < static_cast<uint64_t>(rows); ++i)
        for (uint64_t j = 0; j < static_cast<uint64_t>(cols); ++j)
            z[i * static_cast<uint64_t>(cols) + j] = CombineElements(
                x[i * aRow * ac + j * aCol], y[i * bRow * bc + j * bCol], operation);
    *result = r;
    return true;
}

bool CombineValues(MatrixValue* a, MatrixValue* b, MatrixValue** result, uint8_t operation)
{
    if (a == nullptr || b == nullptr) {
        FreeMatrixValue(result);
        return false;
    }
    if (a->kind == kRealMatrixKind && b->kind == kRealMatrixKind)
        return CombineRealMatrices(a, b, result, operation);
    // &a and &b are the addresses of the local parameters, but the values behind them are the
    // caller's. If converting b fails, a has already become complex and stays so.
    if (!MakeMatrixComplex(&a) || !MakeMatrixComplex(&b)) {
        FreeMatrixValue(result);
        return false;
    }
    return CombineComplexMatrices(a, b, result, operation);
}

// Applies the operation to every element whose real part is not the error
// value.
template <typename RealOp, typename ComplexOp>
bool ChangeValidElements(MatrixValue** value, RealOp realOp, ComplexOp complexOp)
{
    // Works on the value itself: no block is allocated, and null is the only cause of failure.
    MatrixValue* m = *value;
    if (m == nullptr) return false;
    const uint64_t n = ElementCount(m);
    if (m->kind == kComplexMatrixKind) {
        ComplexNumber* e = ComplexElements(m);
        for (uint64_t k = 0; k < n; ++k)
            if (e[k].re != kErrorValue) e[k] = complexOp(e[k]);
    } else {
        double* e = RealElements(m);
        for (uint64_t k = 0; k < n; ++k)
            if (e[k] != kErrorValue) e[k] = realOp(e[k]);
    }
    return true;
}

} // namespace

double CombineRealElements(double x, double y, uint8_t operation)
{
    // The error value is an ordinary double to the arithmetic below, so it has to be caught first
    // or it would enter the result as a number.
    if (x == kErrorValue || y == kErrorValue) return kErrorValue;
    switch (operation) {
    case kMatrixSum:
        return x + y;
    case kMatrixDifference:
        return x - y;
    case kMatrixProduct:
        return x * y;
    default:
        // Every code other than the three above divides. A divisor of zero, also -0.0, gives the
        // error value instead of an infinity.
        return y == 0.0 ? kErrorValue : x / y;
    }
}

ComplexNumber CombineComplexElements(const ComplexNumber& x, const ComplexNumber& y,
                                     uint8_t operation)
{
    // Holds the error value in both parts from the start, ready to be returned for an invalid
    // operand.
    ComplexNumber z{kErrorValue, kErrorValue};
    if (IsInvalidComplex(&x) || IsInvalidComplex(&y)) return z;
    switch (operation) {
    case kMatrixSum:
        return *AddComplex(&x, &y, &z);
    case kMatrixDifference:
        return *SubtractComplex(&x, &y, &z);
    case kMatrixProduct:
        return *MultiplyComplex(&x, &y, &z);
    default:
        // Unlike the real case there is no test for zero here; the outcome for a zero divisor is
        // left to DivideComplex.
        return *DivideComplex(&x, &y, &z);
    }
}

// Both operands must already be real, which CombineValues ensures before it calls this.
bool CombineRealMatrices(const MatrixValue* a, const MatrixValue* b, MatrixValue** result,
                         uint8_t operation)
{
    return Combine<double>(a, b, result, operation);
}

// Both operands must already be complex; nothing is converted here.
bool CombineComplexMatrices(const MatrixValue* a, const MatrixValue* b, MatrixValue** result,
                            uint8_t operation)
{
    return Combine<ComplexNumber>(a, b, result, operation);
}

bool AddMatrixValues(MatrixValue* a, MatrixValue* b, MatrixValue** result)
{
    return CombineValues(a, b, result, kMatrixSum);
}

bool SubtractMatrixValues(MatrixValue* a, MatrixValue* b, MatrixValue** result)
{
    return CombineValues(a, b, result, kMatrixDifference);
}

bool MultiplyMatrixElements(MatrixValue* a, MatrixValue* b, MatrixValue** result)
{
    return CombineValues(a, b, result, kMatrixProduct);
}

bool DivideMatrixElements(MatrixValue* a, MatrixValue* b, MatrixValue** result)
{
    return CombineValues(a, b, result, kMatrixQuotient);
}

bool AddRealToMatrixValue(MatrixValue** value, double x)
{
    // A real summand moves only the real part of a complex element, so (1, 2) plus 3 becomes (4,
    // 2).
    return ChangeValidElements(
        value, [x](double e) { return e + x; },
        [x](const ComplexNumber& z) { return ComplexNumber{z.re + x, z.im}; });
}

bool ScaleMatrixValue(MatrixValue** value, double x)
{
    return ChangeValidElements(
        value, [x](double e) { return e * x; },
        [x](const ComplexNumber& z) { return ComplexNumber{z.re * x, z.im * x}; });
}

bool MultiplyMatrixValues(MatrixValue* a, MatrixValue* b, MatrixValue** result)
{
    FreeMatrixValue(result);
    // The inner dimensions must agree: a 2 x 3 and b 3 x 4 give a 2 x 4 result.
    if (a == nullptr || b == nullptr || a->cols != b->rows) return false;
    const uint32_t n = static_cast<uint32_t>(a->rows);
    const uint32_t k = static_cast<uint32_t>(a->cols);
    const uint32_t m = static_cast<uint32_t>(b->cols);
    // The dense product reads only the highest column indices, and with no
    // rows or columns (complex values may have none) its loops do not run.
    if (a->kind == kRealMatrixKind && b->kind == kRealMatrixKind) {
        MatrixValue* r = NewZeroMatrix(a->rows, b->cols);
        if (r == nullptr) return false;
        MultiplyRealMatrices(RealElements(a), HighRow(a), HighColumn(a), RealElements(b),
                             HighRow(b), HighColumn(b), n, k, m, RealElements(r), HighRow(r),
                             HighColumn(r));
        *result = r;
        return true;
    }
    // The old result is already gone, so a failed conversion needs no clean-up, though a may have
    // become complex by then.
    if (!MakeMatrixComplex(&a) || !MakeMatrixComplex(&b)) return false;
    MatrixValue* r = NewZeroComplexMatrix(a->rows, b->cols);
    if (r == nullptr) return false;
    MultiplyComplexMatrices(ComplexElements(a), HighRow(a), HighColumn(a), ComplexElements(b),
                            HighRow(b), HighColumn(b), n, k, m, ComplexElements(r), HighRow(r),
                            HighColumn(r));
    *result = r;
    return true;
}

bool KroneckerMatrixValues(const MatrixValue* a, const MatrixValue* b, MatrixValue** result)
{
    FreeMatrixValue(result);
    if (a == nullptr || b == nullptr) return false;
    const int64_t p = b->rows, q = b->cols;
    // Multiplied in 64 bits, where two 32-bit dimensions cannot overflow; the size test below then
    // guarantees that the casts to int32_t keep their values.
    const int64_t rows = int64_t{a->rows} * p, cols = int64_t{a->cols} * q;
    const bool real = a->kind == kRealMatrixKind && b->kind == kRealMatrixKind;
    if (!IsMatrixValueSizeAllowed(rows, cols, real ? kRealMatrixKind : kComplexMatrixKind))
        return false;
    // Matrix algebra never computes with the missing marker as a number.
    if (MatrixHasInvalidElement(a) || MatrixHasInvalidElement(b)) return false;
    MatrixValue* r = real ? NewZeroMatrix(static_cast<int32_t>(rows), static_cast<int32_t>(cols))
                          : NewZeroComplexMatrix(static_cast<int32_t>(rows),
                                                 static_cast<int32_t>(cols));
    if (r == nullptr) return false;
    const uint64_t ar = static_cast<uint64_t>(a->rows), ac = static_cast<uint64_t>(a->cols);
    const uint64_t br = static_cast<uint64_t>(p), bc = static_cast<uint64_t>(q);
    const uint64_t rc = static_cast<uint64_t>(cols);
    for (uint64_t i = 0; i < ar; ++i)
        for (uint64_t j = 0; j < ac; ++j)
            for (uint64_t k = 0; k < br; ++k)
                for (uint64_t l = 0; l < bc; ++l) {
                    // Each element of a becomes a block the size of b. With a 2 x 2 and b 2 x 3, i
                    // = 1, j = 0, k = 1, l = 2 gives (1 * 2 + 1) * 6 + 0 * 3 + 2 = 20, which is
                    // row 3, column 2 of the 4 x 6 result.
                    const uint64_t to = (i * br + k) * rc + j * bc + l;
                    const uint64_t x = i * ac + j, y = k * bc + l;
                    if (real) {
                        RealElements(r)[to] = RealElements(a)[x] * RealElements(b)[y];
                    } else if (b->kind == kRealMatrixKind) {
                        // Mixed kinds are handled by scaling the complex element with the real
                        // one, so neither operand is converted and both can be const.
                        ScaleComplex(RealElements(b)[y], &ComplexElements(a)[x],
                                     &ComplexElements(r)[to]);
                    } else if (a->kind == kRealMatrixKind) {
                        ScaleComplex(RealElements(a)[x], &ComplexElements(b)[y],
                                     &ComplexElements(r)[to]);
                    } else {
                        MultiplyComplex(&ComplexElements(a)[x], &ComplexElements(b)[y],
                                        &ComplexElements(r)[to]);
                    }
                }
    *result = r;
    return true;
}
