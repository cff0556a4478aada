/*
 * Builds symmetric matrices of order cols from the columns of a matrix value. Covariance and
 * correlation share one driver, which computes the moments of a column pair and hands them to a
 * small element function; that function sets the value, leaves the missing marker in place or
 * fails the whole matrix. The cross product runs on its own path: it refuses invalid elements
 * instead of skipping them, and it also takes complex values. Each result is built in a local and
 * handed over when complete.
 */
#include "app/matrix/matrix_covariance.h"

#include <cmath>

#include "app/formula/checked_math.h"

namespace {

// Two columns over the rows where both hold a value.
struct PairMoments
{
    uint64_t count = 0;
    double crossProducts = 0.0; // sum of the products of the deviations
    double squaresJ = 0.0;      // sums of squared deviations of each column
    double squaresK = 0.0;
};

// Two passes under the same presence test, so the means belong to exactly the rows whose
// deviations are summed. Columns (1, 2, 3) and (2, 4, missing) share two rows: means 1.5 and 3,
// cross products 1, squares 0.5 and 2, hence covariance 1 / 1 = 1 and correlation 1.
PairMoments MomentsOfPair(const MatrixValue* a, uint64_t j, uint64_t k)
{
    const uint64_t rows = static_cast<uint64_t>(a->rows), cols = static_cast<uint64_t>(a->cols);
    const double* x = RealElements(a);
    const auto present = [&](uint64_t i) {
        return !IsInvalidReal(x[i * cols + j]) && !IsInvalidReal(x[i * cols + k]);
    };
    PairMoments p;
    double sumJ = 0.0, sumK = 0.0;
    for (uint64_t i = 0; i < rows; ++i) {
        if (!present(i)) continue;
        ++p.count;
        sumJ += x[i * cols + j];
        sumK += x[i * cols + k];
    }
    // Without a shared row the means would be 0 / 0; the zero count tells the element functions to
    // leave the marker.
    if (p.count == 0) return p;
    const double meanJ = sumJ / static_cast<double>(p.count);
    const double meanK = sumK / static_cast<double>(p.count);
    for (uint64_t i = 0; i < rows; ++i) {
        if (!present(i)) continue;
        const double dj = x[i * cols + j] - meanJ, dk = x[i * cols + k] - meanK;
        p.crossProducts += dj * dk;
        p.squaresJ += dj * dj;
        p.squaresK += dk * dk;
    }
    return p;
}

// Fills the symmetric result pair by pair, j <= k; the element function
// answers false to fail the whole matrix.
template <typename Element>
bool PairwiseMatrix(const MatrixValue* a, MatrixValue** result, Element element)
{
    FreeMatrixValue(result);
    if (a == nullptr || a->kind != kRealMatrixKind) return false;
    MatrixValue* c = NewZeroMatrix(a->cols, a->cols);
    if (c == nullptr) return false;
    const uint64_t n = static_cast<uint64_t>(a->cols);
    double* e = RealElements(c);
    for (uint64_t j = 0; j < n; ++j)
        for (uint64_t k = j; k < n; ++k) {
            // Preset to the missing marker, so an element function that answers true without
            // writing leaves the pair missing.
            double value = kErrorValue;
            if (!element(MomentsOfPair(a, j, k), j == k, &value)) {
                FreeMatrixValue(&c);
                return false;
            }
            e[j * n + k] = value;
            e[k * n + j] = value;
        }
    *result = c;
    return true;
}

} // namespace

bool CrossProductMatrix(const MatrixValue* a, MatrixValue** result)
{
    FreeMatrixValue(result);
    if (a == nullptr || MatrixHasInvalidElement(a)) return false;
    const bool complex = a->kind == kComplexMatrixKind;
    MatrixValue* c = complex ? NewZeroComplexMatrix(a->cols, a->cols) : NewZeroMatrix(a->cols, a->cols);
    if (c == nullptr) return false;
    const uint64_t rows = static_cast<uint64_t>(a->rows), n = static_cast<uint64_t>(a->cols);
    for (uint64_t j = 0; j < n; ++j)
        for (uint64_t k = 0; k < n; ++k)
            for (uint64_t i = 0; i < rows; ++i) {
                if (complex) {
                    ComplexNumber product;
                    // Plain product without conjugation: a single element i gives -1, not 1.
                    MultiplyComplex(&ComplexElements(a)[i * n + j], &ComplexElements(a)[i * n + k],
                                    &product);
                    AddComplex(&ComplexElements(c)[j * n + k], &product,
                               &ComplexElements(c)[j * n + k]);
                } else {
                    // Element (j, k) gathers column j times column k over the rows: ((1, 2), (3,
                    // 4)) gives ((10, 14), (14, 20)).
                    RealElements(c)[j * n + k] +=
                        RealElements(a)[i * n + j] * RealElements(a)[i * n + k];
                }
            }
    *result = c;
    return true;
}

bool CovarianceMatrix(const MatrixValue* a, MatrixValue** result)
{
    return PairwiseMatrix(a, result, [](const PairMoments& p, bool, double* value) {
        if (p.count >= 2) *value = p.crossProducts / static_cast<double>(p.count - 1);
        return true;
    });
}

bool CorrelationMatrix(const MatrixValue* a, MatrixValue** result)
{
    return PairwiseMatrix(a, result, [](const PairMoments& p, bool diagonal, double* value) {
        // Tested before the diagonal, so a column with fewer than two values is marked missing
        // rather than failing the matrix.
        if (p.count < 2) return true;
        // A column of equal values has no correlation with anything.
        if (diagonal) {
            if (p.squaresJ == 0.0) return false;
            *value = 1.0;
            return true;
        }
        // A column that varies as a whole can still be constant over the rows shared with another;
        // then this pair alone stays missing. The roots are taken separately because the product
        // of two sums such as 1e200 would overflow.
        if (p.squaresJ > 0.0 && p.squaresK > 0.0)
            *value = p.crossProducts / (std::sqrt(p.squaresJ) * std::sqrt(p.squaresK));
        return true;
    });
}
