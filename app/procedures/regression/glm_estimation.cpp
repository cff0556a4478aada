/*
 * Fits the general linear model by least squares over the cases in the column store.
 * EstimateGeneralLinearModel calls FitReducedModel once without each term in effect coding, then
 * once with every column in dummy coding, and takes a term's sum of squares as the difference of
 * the two residuals. FitReducedModel gathers the sums in one pass and hands them to
 * SolveNormalEquations. The full fit must come last, because the standard errors read its
 * coefficients and g_lastFit. A residual of kLargest marks a system without a solution, while a
 * false return stops the procedure. AllocateGeneralLinearModelArrays has to run before the
 * estimation.
 */
#include "app/procedures/regression/glm_estimation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/formula/checked_math.h"
#include "app/probability/probability.h"
#include "app/procedures/regression/glm_design.h"
#include "app/procedures/regression/glm_marginal_means.h"
#include "app/statsupport/column_store.h"
#include "app/statsupport/real_arrays.h"
#include "app/statsupport/work_vectors.h"

namespace {

using P = GeneralLinearModelParameters;

// Doubles as the marker for "no solution" in a residual sum of squares. Callers test it with ==,
// so it has to be assigned exactly and never computed.
constexpr double kLargest = std::numeric_limits<double>::max();
// A pivot this small against its row's diagonal element is rounding noise
// of a singular system.
constexpr double kRelativePivot = 1e-12;

// The sums about the means of the last fit that kept the constant: the
// coefficient loop takes the tolerances from them, not from raw sums.
struct CentredFit {
    int32_t slopes = 0;           // q: the kept columns but the constant
    // Slots r and s, counted from 1, are at (r - 1) * q + (s - 1). In the full model a slot number
    // equals its column number, which EstimateCoefficientErrors relies on.
    std::vector<double> products; // q x q, row by row
    double syy = 0.0;
};
// Overwritten by each fit that has the constant, also when its system then proves singular; a fit
// without the constant leaves it alone. Two estimations must not interleave, since they would
// share it.
CentredFit g_lastFit;

// Takes a 64-bit count so that a product such as w * w is checked before it is narrowed. The
// memset clears n + 2 elements, so it relies on NewRealArray(n) providing two more than n; the
// coefficient arrays, indexed 0..p but requested with p, need that room too.
double* NewZeroedArray(int64_t n)
{
    if (n > std::numeric_limits<int32_t>::max() - 2) return nullptr;
    double* a = NewRealArray(static_cast<int32_t>(n));
    if (a != nullptr) std::memset(a, 0, sizeof(double) * static_cast<size_t>(n + 2));
    return a;
}

} // namespace

// Gaussian elimination without row exchanges on m + 1 equations. Column 0 of the matrix is the
// right-hand side and unknown c has its factors in column c + 1, so the diagonal of row r is at r
// + 1. It works on a copy, because the callers multiply the untouched right-hand side by the
// solution afterwards. After false, x may be partly written.
bool SolveNormalEquations(const double* matrix, int32_t width, int32_t m, double* x)
{
    const int32_t rows = m + 1;
    const int32_t cols = m + 2;
    std::vector<double> a(static_cast<size_t>(rows) * cols);
    std::vector<double> diagonal(static_cast<size_t>(rows));
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < cols; ++c) a[static_cast<size_t>(r) * cols + c] = matrix[MatrixIndex(r, c, width)];
        diagonal[r] = std::fabs(matrix[MatrixIndex(r, r + 1, width)]);
    }
    auto at = [&](int32_t r, int32_t c) -> double& { return a[static_cast<size_t>(r) * cols + c]; };
    for (int32_t k = 0; k < rows; ++k) {
        const double pivot = at(k, k + 1);
        // The pivot is compared with the diagonal before elimination, so the test does not depend
        // on the scale of the column. Written as a negated "greater than", it also refuses NaN and
        // a diagonal of zero.
        if (!(std::fabs(pivot) > kRelativePivot * diagonal[k])) return false;
        for (int32_t r = k + 1; r < rows; ++r) {
            const double f = at(r, k + 1) / pivot;
            if (f == 0.0) continue;
            at(r, 0) -= f * at(k, 0);
            for (int32_t c = k + 1; c < cols; ++c) at(r, c) -= f * at(k, c);
        }
    }
    // Back substitution from the last unknown: by the time row k is reached, x[k + 1] and later
    // are known and are moved to the right-hand side.
    for (int32_t k = rows - 1; k >= 0; --k) {
        double s = at(k, 0);
        for (int32_t c = k + 1; c < rows; ++c) s -= at(k, c + 1) * x[c];
        x[k] = s / at(k, k + 1);
        if (!std::isfinite(x[k])) return false;
    }
    return true;
}

// Fits the columns that are not in excludedColumns, in one pass over the cases. coefficients is
// filled by slot, not by column: with column 2 of 0..3 excluded, coefficients[2] belongs to column
// 3. False means the user stopped; a singular or empty model returns true with residualSS at
// kLargest.
bool FitReducedModel(int32_t caseCount, int32_t columnCount, int32_t matrixWidth, double* crossProducts,
                     double* rowValues, double* coefficients, FactorLevel* const levelArrays[3],
                     const int32_t termOf[3], const int32_t levelCount[3], bool hasInteraction, double sumY2,
                     const GlmColumnSet& excludedColumns, bool dummyCoding, double& residualSS)
{
    residualSS = 0.0;
    // Each fit reads the cases from the first one again, so the store has to be rewound before the
    // loop.
    RewindColumnStore();
    const int32_t n = caseCount;
    const int32_t p = columnCount;
    const int32_t w = matrixWidth;
    std::vector<int32_t> kept;
    for (int32_t c = 0; c <= p; ++c)
        if (!ColumnSetHas(excludedColumns, c)) kept.push_back(c);
    const int32_t slots = static_cast<int32_t>(kept.size());
    for (int32_t r = 0; r < std::min(slots + 1, w); ++r)
        for (int32_t c = 0; c < w; ++c) crossProducts[MatrixIndex(r, c, w)] = 0.0;
    if (slots == 0 || n < 1) {
        residualSS = kLargest;
        return true;
    }
    const bool constant = kept[0] == 0;
    const double* y = GetWorkVector(kGlmDependentVector);

    // Slot s holds kept column kept[s]; with the constant, slot 0 is it.
    std::vector<double> v(static_cast<size_t>(slots));
    std::vector<double> centre(static_cast<size_t>(slots), 0.0);
    std::vector<double> sums(static_cast<size_t>(slots), 0.0);
    std::vector<double> sxy(static_cast<size_t>(slots), 0.0);
    std::vector<double> sxx(static_cast<size_t>(slots) * slots, 0.0);
    std::vector<int32_t> nonzero(static_cast<size_t>(slots));
    // Deviations are taken from the first case, which keeps large values from swamping the sums.
    // For y of 1000001 and 1000003 they are 0 and 2, so sumDy is 2, sumDy2 is 4, the mean
    // deviation is 1 and the sum of squares about the mean is 4 - 2 * 1 = 2. Without the constant
    // the origin stays 0 and the sums are raw.
    double centreY = constant ? y[1] : 0.0;
    double sumDy = 0.0;
    double sumDy2 = 0.0;
    const int32_t from = constant ? 1 : 0;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        if (dummyCoding) {
            ReadDesignRow(p, rowValues, levelArrays, termOf, levelCount, hasInteraction);
            for (int32_t s = 0; s < slots; ++s) v[s] = rowValues[kept[s]];
        } else {
            for (int32_t s = 0; s < slots; ++s) v[s] = kept[s] == 0 ? 1.0 : ColumnStoreReadNext(kept[s]);
        }
        if (i == 1 && constant)
            // Codes of -1, 0 and 1 lose nothing about 0, and stay sparse.
            for (int32_t s = 1; s < slots; ++s) centre[s] = std::fabs(v[s]) <= 1.0 ? 0.0 : v[s];
        const double dy = y[i] - centreY;
        sumDy += dy;
        sumDy2 += dy * dy;
        int32_t count = 0;
        for (int32_t s = from; s < slots; ++s) {
            const double d = v[s] - centre[s];
            v[s] = d;
            if (d != 0.0) nonzero[count++] = s;
        }
        // nonzero lists the slots in ascending order, so b <= a touches only the lower triangle;
        // the loop after the cases mirrors it. Skipping zeros makes coded columns cheap.
        for (int32_t a = 0; a < count; ++a) {
            const int32_t r = nonzero[a];
            const double d = v[r];
            sums[r] += d;
            sxy[r] += d * dy;
            double* row = sxx.data() + static_cast<size_t>(r) * slots;
            for (int32_t b = 0; b <= a; ++b) row[nonzero[b]] += d * v[nonzero[b]];
        }
    }
    for (int32_t r = 0; r < slots; ++r)
        for (int32_t s = 0; s < r; ++s) sxx[static_cast<size_t>(s) * slots + r] = sxx[static_cast<size_t>(r) * slots + s];

    // Without the constant nothing may be centred: the raw sums are solved directly, and the
    // residual is taken from the raw sumY2 instead of syy.
    if (!constant) {
        for (int32_t r = 0; r < slots; ++r) {
            crossProducts[MatrixIndex(r, 0, w)] = sxy[r];
            for (int32_t s = 0; s < slots; ++s)
                crossProducts[MatrixIndex(r, s + 1, w)] = sxx[static_cast<size_t>(r) * slots + s];
        }
        if (!SolveNormalEquations(crossProducts, w, slots - 1, coefficients)) {
            residualSS = kLargest;
            return true;
        }
        double explained = 0.0;
        for (int32_t r = 0; r < slots; ++r) explained += crossProducts[MatrixIndex(r, 0, w)] * coefficients[r];
        residualSS = std::max(0.0, sumY2 - explained);
        return true;
    }

    // About the means: C = S - s s' / n over the slopes' slots 1..q.
    const double nd = n;
    const double meanDy = sumDy / nd;
    const int32_t q = slots - 1;
    std::vector<double> means(static_cast<size_t>(slots), 1.0);
    for (int32_t r = 1; r < slots; ++r) means[r] = centre[r] + sums[r] / nd;
    std::vector<double> system(static_cast<size_t>(std::max(q, 1)) * (q + 1), 0.0);
    CentredFit& fit = g_lastFit;
    fit.slopes = q;
    fit.products.assign(static_cast<size_t>(q) * q, 0.0);
    fit.syy = sumDy2 - sumDy * meanDy;
    for (int32_t r = 1; r < slots; ++r) {
        system[static_cast<size_t>(r - 1) * (q + 1)] = sxy[r] - sums[r] * meanDy;
        for (int32_t s = 1; s < slots; ++s) {
            // The choice of origin cancels out here: the products about the means are the same
            // whatever centre was subtracted from the column.
            const double c = sxx[static_cast<size_t>(r) * slots + s] - sums[r] * sums[s] / nd;
            system[static_cast<size_t>(r - 1) * (q + 1) + s] = c;
            fit.products[static_cast<size_t>(r - 1) * q + (s - 1)] = c;
        }
    }
    const double meanY = centreY + meanDy;
    // The raw [X'y, X'X] the callers read, from the centred sums.
    for (int32_t r = 0; r < slots; ++r) {
        const double cy = r == 0 ? 0.0 : system[static_cast<size_t>(r - 1) * (q + 1)];
        // Adding n times the product of the means undoes the centring. means[0] is 1, so row 0
        // becomes the sum of y, then n, then the column sums.
        crossProducts[MatrixIndex(r, 0, w)] = cy + nd * means[r] * meanY;
        for (int32_t s = 0; s < slots; ++s) {
            const double c = r == 0 || s == 0 ? 0.0 : system[static_cast<size_t>(r - 1) * (q + 1) + s];
            crossProducts[MatrixIndex(r, s + 1, w)] = c + nd * means[r] * means[s];
        }
    }
    double explained = 0.0;
    double b0 = meanY;
    if (q > 0) {
        // Only the slopes are solved for, which is why the solution starts at coefficients + 1.
        // The constant follows as the mean of y less each slope times its column mean; with no
        // slopes it is the mean itself and the residual is syy.
        if (!SolveNormalEquations(system.data(), q + 1, q - 1, coefficients + 1)) {
            residualSS = kLargest;
            return true;
        }
        for (int32_t r = 1; r < slots; ++r) {
            explained += system[static_cast<size_t>(r - 1) * (q + 1)] * coefficients[r];
            b0 -= coefficients[r] * means[r];
        }
    }
    coefficients[0] = b0;
    residualSS = std::max(0.0, fit.syy - explained);
    return true;
}

bool AllocateGeneralLinearModelArrays(P& p)
{
    const int32_t n = p.columnCount;
    const int64_t w = int64_t{n} + 2;
    p.matrixWidth = static_cast<int32_t>(w);
    double** arrays[] = {&p.coefficients, &p.coefficientSe, &p.coefficientT, &p.coefficientP};
    for (double** a : arrays) {
        // An array that already exists is kept without being resized or cleared, so it must have
        // been made for the same columnCount. After a failure the arrays made so far stay in the
        // record.
        if (*a == nullptr) *a = NewZeroedArray(n);
        if (*a == nullptr) {
            ShowOutOfMemoryError(LongOperationWindow);
            return false;
        }
    }
    if (p.crossProducts == nullptr) p.crossProducts = NewZeroedArray(w * w);
    if (p.crossProducts == nullptr) {
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    return true;
}

namespace {

bool FitModelWithout(P& p, const GlmColumnSet& columns, bool dummyCoding, double& result)
{
    return FitReducedModel(p.caseCount, p.columnCount, p.matrixWidth, p.crossProducts, p.rowValues, p.coefficients,
                           p.levels, p.termOf, p.levelCount, p.hasInteraction != 0, p.sumY2, columns, dummyCoding,
                           result);
}

void FreeToleranceArrays(std::vector<double>& work, std::vector<double>& a)
{
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<double>().swap(work);
    std::vector<double>().swap(a);
}

// Standard errors, t and P of the coefficients 1..p from the centred sums
// of the full model; false when a tolerance regression was singular.
bool EstimateCoefficientErrors(P& p)
{
    const int32_t m = p.columnCount;
    const int32_t df = p.caseCount - m - 1;
    const CentredFit& fit = g_lastFit;
    // Cleared up front, so that when a tolerance regression fails, that coefficient and the later
    // ones show zeros.
    for (int32_t k = 0; k <= m; ++k) p.coefficientSe[k] = p.coefficientT[k] = p.coefficientP[k] = 0.0;
    std::vector<double> work;
    std::vector<double> a;
    for (int32_t k = 1; k <= m; ++k) {
        const double d = fit.products[static_cast<size_t>(k - 1) * m + (k - 1)];
        double se = 0.0;
        if (d > 0.0) {
            double tolerance = 1.0;
            if (m > 1) {
                // Column k on the other columns: the other rows and
                // columns of the centred sums, column 0 their products with
                // column k.
                const int32_t q = m - 1;
                work.assign(static_cast<size_t>(q) * (q + 1), 0.0);
                a.assign(static_cast<size_t>(q), 0.0);
                int32_t row = 0;
                for (int32_t r = 1; r <= m; ++r) {
                    if (r == k) continue;
                    const double* source = fit.products.data() + static_cast<size_t>(r - 1) * m;
                    double* target = work.data() + static_cast<size_t>(row) * (q + 1);
                    target[0] = source[k - 1];
                    int32_t column = 1;
                    for (int32_t s = 1; s <= m; ++s)
                        if (s != k) target[column++] = source[s - 1];
                    ++row;
                }
                if (!SolveNormalEquations(work.data(), q + 1, q - 1, a.data())) {
                    FreeToleranceArrays(work, a);
                    return false;
                }
                double fitted = 0.0;
                for (int32_t r = 0; r < q; ++r) fitted += work[static_cast<size_t>(r) * (q + 1)] * a[r];
                // The tolerance is the share of column k's variation that the other columns do not
                // explain. With a residual mean square of 2, d of 8 and a tolerance of 0.25, the
                // standard error is sqrt(2 / 8 / 0.25) = 1.
                tolerance = std::max(0.0, (d - fitted) / d);
                FreeToleranceArrays(work, a);
            }
            if (tolerance > 0.0) se = std::sqrt(p.residualMeanSquare / d / tolerance);
        }
        p.coefficientSe[k] = se;
        // A zero error also arises when the residual mean square is 0, as it is without residual
        // degrees of freedom; TTwoSidedProbability is therefore not called with df below 1.
        if (se == 0.0 || !std::isfinite(se)) {
            p.coefficientSe[k] = 0.0;
            p.coefficientT[k] = kLargest;
            p.coefficientP[k] = p.coefficients[k] == 0.0 ? 1.0 : 0.0;
        } else {
            const double t = p.coefficients[k] / se;
            p.coefficientT[k] = t;
            double probability = 0.0;
            TTwoSidedProbability(df, t, probability);
            p.coefficientP[k] = probability;
        }
    }
    return true;
}

} // namespace

bool EstimateGeneralLinearModel(P& p)
{
    const int32_t n = p.caseCount;
    const int32_t m = p.columnCount;
    const int32_t w = p.matrixWidth;
    for (int64_t e = 0; e < int64_t{w} * w; ++e) p.crossProducts[e] = 0.0;
    // Term 0 is the constant, tested like the other terms by a fit that leaves out column 0.
    ClearColumnSet(p.termColumns[0]);
    AddToColumnSet(p.termColumns[0], 0);
    double ss = 0.0;
    if (!FitModelWithout(p, p.termColumns[0], false, ss)) return false;
    if (ss == kLargest) return true;
    p.termSS[0] = ss;
    p.termDf[0] = 1;
    for (int32_t t = 1; t <= p.termCount; ++t) {
        if (!FitModelWithout(p, p.termColumns[t], false, ss)) return false;
        if (ss == kLargest) return true;
        p.termSS[t] = ss;
    }
    ClearColumnSet(p.noColumns);
    if (!FitModelWithout(p, p.noColumns, true, ss)) return false;
    if (ss == kLargest) return true;
    p.residualSS = ss;
    // Until here termSS holds the residual of the model without the term. A reduced residual of 50
    // against a full one of 30 leaves 20 for the term; rounding below zero is cut off.
    for (int32_t t = 0; t <= p.termCount; ++t) p.termSS[t] = std::max(0.0, p.termSS[t] - p.residualSS);
    p.residualDf = n - m - 1;
    p.residualMeanSquare = p.residualDf > 0 ? std::max(0.0, p.residualSS / p.residualDf) : 0.0;
    // From the deviations of the full fit, not sumY2 - sumY^2 / n.
    p.totalSS = g_lastFit.syy;
    // Guards the divisions by totalSS below. It also covers n - 1, because a single case has no
    // deviation from itself and ends here.
    if (!(p.totalSS > 0.0)) {
        p.totalSS = 0.0;
        return true;
    }
    p.modelSS = p.totalSS - p.residualSS;
    p.rSquared = 1.0 - p.residualSS / p.totalSS;
    p.multipleR = CheckedSqrt(std::max(0.0, p.rSquared));
    // With residualSS 30, totalSS 100, 11 cases and 2 columns, R squared is 0.7 and the adjusted
    // value is 1 - (30 / 8) / (100 / 10) = 0.625.
    p.adjustedRSquared = p.residualDf > 0 ? 1.0 - (p.residualSS / p.residualDf) / (p.totalSS / (n - 1)) : 0.0;
    p.residualSd = p.residualDf > 0 ? CheckedSqrt(p.residualSS / p.residualDf) : 0.0;
    if (PollThrottleStep()) return false;
    // A singular tolerance regression ends the estimation normally, but the marginal means are
    // then not computed.
    if (!EstimateCoefficientErrors(p)) return true;
    p.coefficientSe[0] = 0.0;
    if (p.factorCount > 0 || p.termOf[0] != 0 || p.termOf[1] != 0) return ComputeGeneralLinearModelMeans(p);
    return true;
}
