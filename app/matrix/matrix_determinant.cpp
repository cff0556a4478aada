/*
 * Multiplies out an LU decomposition made in the operand's own storage, and raises a value to a
 * power by recursion, each level owning one intermediate value that it frees before returning.
 */
#include "app/matrix/matrix_determinant.h"

#include "app/matrix/lu_decomposition.h"
#include "app/matrix/matrix_value_arithmetic.h"
#include "app/matrix/matrix_value_building.h"

bool MatrixDeterminant(MatrixValue* a, double* det)
{
    *det = 0.0;
    if (a == nullptr || a->rows != a->cols || a->kind != kRealMatrixKind) return false;
    if (MatrixHasInvalidElement(a)) return false;
    const uint32_t n = static_cast<uint32_t>(a->rows);
    bool parity = false;
    if (!LUDecompose(RealElements(a), HighRow(a), HighColumn(a), n, nullptr, &parity))
        return false;
    // Starts from the sign: one row exchange with a U diagonal of 1, 1 gives -1.
    double d = parity ? -1.0 : 1.0;
    const double* lu = RealElements(a);
    for (uint64_t i = 0; i < n; ++i) d *= lu[i * n + i];
    *det = d;
    return true;
}

bool MatrixValuePower(MatrixValue* a, int32_t n, MatrixValue** result)
{
    FreeMatrixValue(result);
    if (a == nullptr || n < 0) return false;
    if (n == 0) {
        *result = NewZeroMatrix(a->rows, a->cols);
        if (*result != nullptr && SetIdentityMatrixValue(result)) return true;
        FreeMatrixValue(result);
        return false;
    }
    // Ends the recursion; an exponent above 1 never reaches 0. For 13 the exponents run 13, 12, 6,
    // 3, 2, 1, which takes five multiplications instead of twelve.
    if (n == 1) return CopyMatrixValue(result, a);
    // a^n = a * a^(n-1) for odd n, (a^(n/2))^2 for even n.
    MatrixValue* part = nullptr;
    if (!MatrixValuePower(a, n % 2 == 1 ? n - 1 : n / 2, &part)) return false;
    MatrixValue* product = nullptr;
    const bool ok = n % 2 == 1 ? MultiplyMatrixValues(a, part, &product)
                               : MultiplyMatrixValues(part, part, &product);
    FreeMatrixValue(&part);
    if (!ok) {
        FreeMatrixValue(&product);
        return false;
    }
    *result = product;
    return true;
}
