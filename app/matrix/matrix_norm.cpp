#include "app/matrix/matrix_norm.h"

#include <algorithm>
#include <cmath>

#include "app/formula/checked_math.h"
#include "app/matrix/eigenvalues.h"
#include "app/matrix/matrix_storage.h"

namespace {

// The share of the largest eigenvalue modulus that rounding may leave as an
// imaginary part or a negative real part.
constexpr double kRoundingShare = 1e-12;

bool SpectralNorm(const MatrixValue* a, double* norm)
{
    const uint64_t rows = static_cast<uint64_t>(a->rows), k = static_cast<uint64_t>(a->cols);
    MatrixValue* m = NewZeroMatrix(a->cols, a->cols);
    ComplexNumber* w = m == nullptr ? nullptr : NewComplexVector(static_cast<uint32_t>(k));
    bool ok = w != nullptr;
    if (ok) {
        // M = A^T * A, summed over the rows in order.
        const double* x = RealElements(a);
        double* p = RealElements(m);
        for (uint64_t i = 0; i < rows; ++i)
            for (uint64_t j = 0; j < k; ++j)
                for (uint64_t l = 0; l < k; ++l) p[j * k + l] += x[i * k + j] * x[i * k + l];
        ok = RealMatrixEigenvalues(p, HighRow(m), HighColumn(m), w, VectorHighIndex(w),
                                   static_cast<uint32_t>(k));
    }
    if (ok) {
        double largest = 0.0;
        for (uint64_t i = 0; i < k; ++i) largest = std::max(largest, std::hypot(w[i].re, w[i].im));
        const double slack = kRoundingShare * largest;
        double top = 0.0;
        for (uint64_t i = 0; i < k && ok; ++i) {
            ok = std::fabs(w[i].im) <= slack && w[i].re >= -slack;
            top = std::max(top, w[i].re);
        }
        ok = ok && std::isfinite(top);
        if (ok) *norm = CheckedSqrt(top);
    }
    FreeComplexVector(&w);
    FreeMatrixValue(&m);
    return ok;
}

} // namespace

bool MatrixNorm(const MatrixValue* a, double* norm)
{
    *norm = 0.0;
    if (a == nullptr || a->kind != kRealMatrixKind || MatrixHasInvalidElement(a)) return false;
    if (a->rows > 1 && a->cols > 1) return SpectralNorm(a, norm);
    // A vector: its elements in order, left to right or top to bottom.
    const double* x = RealElements(a);
    double sum = 0.0;
    for (uint64_t k = 0; k < ElementCount(a); ++k) sum += x[k] * x[k];
    *norm = CheckedSqrt(sum);
    return true;
}
