/*
 * Runs one fit of the general linear model, from reading the design to the follow-up tests, and
 * leaves the results in the shared record. ComputeGeneralLinearModel drives the sequence: design,
 * spread of the dependent variable and covariates, checks that can end the run early, estimation,
 * predictions, link file, then Levene's test and the slopes test. The passes draw on two sources
 * in the same case order: the column store, rewound before a pass and read in sequence, and the
 * work vectors, indexed 1..n. A false answer means no report; true can also mean a run that
 * stopped at its descriptive fields.
 */
#include "app/procedures/regression/glm_fit.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/framework/report_links.h"
#include "app/framework/short_reports.h"
#include "app/procedures/regression/fit_reduced_model.h"
#include "app/procedures/regression/glm_design.h"
#include "app/procedures/regression/glm_estimation.h"
#include "app/procedures/regression/glm_marginal_means.h"
#include "app/statsupport/column_store.h"
#include "app/statsupport/real_arrays.h"
#include "app/statsupport/work_vectors.h"
#include "lang/framework_ids.h"
#include "lang/regression_ids.h"

namespace {

using P = GeneralLinearModelParameters;

constexpr double kLargest = std::numeric_limits<double>::max();
// Compared with a sum of squared deviations, before any division by n - 1, not with a variance or
// a standard deviation.
constexpr double kNoSpread = 1e-30;

// CorrelateCovariates copies this flag and clears it at once, so one request fails one allocation.
bool g_failCorrelationAllocation = false;

// The bound keeps the cast and n + 2 within int32_t. The clearing covers n + 2 elements, so it
// counts on NewRealArray reserving two more than it is asked for.
double* NewZeroedArray(int64_t n)
{
    if (n < 0 || n > std::numeric_limits<int32_t>::max() - 2) return nullptr;
    double* a = NewRealArray(static_cast<int32_t>(n));
    if (a != nullptr) std::memset(a, 0, sizeof(double) * static_cast<size_t>(n + 2));
    return a;
}

bool HasName(const WCHAR* name) { return name[0] != 0; }

void WriteNoDataPage(const P& p)
{
    const ShortReportRow dependent{WideView(p.dependentName), IDS_GLM_DEPENDENT_LABEL};
    const ShortReportRow factor1{WideView(p.factorNames[0]), IDS_GLM_FACTOR_LABEL};
    const ShortReportRow factor2{WideView(p.factorNames[1]), IDS_GLM_FACTOR_LABEL};
    const ShortReportRow filter{WideView(p.filterText), IDS_LABEL_FILTER};
    // Covariates are numbered from 1, so their names are passed from element 1 on.
    WriteNoDataModelReport(p.reportCode, static_cast<uint32_t>(p.titleStringId), p.caseCount, false, dependent,
                           p.covariateNames + 1, kGlmMaxCovariates - 1, IDS_GLM_COVARIATES_LABEL, factor1, factor2,
                           filter, ShortReportRow{});
}

// The standard deviations of the covariates from one pass over the store,
// their means already taken; false on a stop. A covariate without spread
// clears sound.
bool TakeCovariateSds(P& p, bool& sound)
{
    const int32_t c = p.covariateCount;
    const int32_t n = p.caseCount;
    std::vector<double> sums(static_cast<size_t>(c + 1), 0.0);
    RewindColumnStore();
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        for (int32_t m = 1; m <= c; ++m) {
            const double d = ColumnStoreReadNext(m) - p.covariateMeans[m];
            sums[m] += d * d;
        }
        // The store hands out values in sequence, so the factor columns must be read too; skipping
        // them would give the next case values from this row.
        for (int32_t k = c + 1; k <= p.columnCount; ++k) ColumnStoreReadNext(k);
    }
    for (int32_t m = 1; m <= c; ++m) {
        // Here sound is only ever cleared, so a fault already found in the dependent variable
        // survives, and the loop goes on to give the remaining covariates their deviations.
        if (sums[m] < kNoSpread) {
            p.covariateSds[m] = 0.0;
            sound = false;
        } else {
            // The caller has already turned away n < 2, so the divisor is at least 1.
            p.covariateSds[m] = std::sqrt(sums[m] / (n - 1));
        }
    }
    return true;
}

// With two factors, the interaction dropped when a cell has no case.
bool DropInteractionForEmptyCells(P& p)
{
    if (p.levels[0] == nullptr || p.levels[1] == nullptr || p.levels[2] == nullptr) return false;
    bool empty = false;
    for (int32_t e = 0; e < p.levelCount[2]; ++e)
        if (p.levels[2][e].count == 0) empty = true;
    if (!empty) return false;
    if (p.hasInteraction && p.termOf[2] != 0) {
        // termOf[2] is the index of the interaction's entry in termDf, so the degrees of freedom
        // are subtracted first and the index is cleared last. With one covariate and factors of 2
        // and 3 levels, 1 + 1 + 2 + 2 = 6 columns become 4.
        p.columnCount -= p.termDf[p.termOf[2]];
        p.termDf[p.termOf[2]] = 0;
        p.termCount -= 1;
        p.termOf[2] = 0;
    }
    p.hasInteraction = 0;
    p.emptyCells = 1;
    return true;
}

// The predicted values and residuals of cases 1..n from the dummy-coded
// coefficients; false on a stop.
bool StorePredictions(P& p)
{
    double* y = GetWorkVector(kGlmDependentVector);
    double* predicted = GetWorkVector(kGlmPredictedVector);
    double* residual = GetWorkVector(kGlmResidualVector);
    const int32_t m = p.columnCount;
    RewindColumnStore();
    for (int32_t i = 1; i <= p.caseCount; ++i) {
        if (PollThrottleStep()) return false;
        ReadDesignRow(m, p.rowValues, p.levels, p.termOf, p.levelCount, p.hasInteraction != 0);
        // Coefficient 0 is the constant, which has no stored column, so it starts the sum and the
        // loop runs from 1.
        double fitted = p.coefficients[0];
        for (int32_t k = 1; k <= m; ++k) fitted += p.coefficients[k] * p.rowValues[k];
        predicted[i] = fitted;
        residual[i] = y[i] - fitted;
    }
    return true;
}

// The solution arrays of the slopes test, released together.
struct SlopeTestArrays {
    std::vector<double> matrix;
    std::vector<double> solution;
};

void FreeSlopeTestArrays(SlopeTestArrays& a)
{
    // Swapping with an empty temporary gives the memory back at once, whereas clear() would keep
    // the capacity.
    std::vector<double>().swap(a.matrix);
    std::vector<double>().swap(a.solution);
}

} // namespace

void FailNextCovariateCorrelationAllocation() { g_failCorrelationAllocation = true; }

// One pass gathers the products of deviations from the means, then each is divided by the root of
// the two sums of squares. The means must therefore be in covariateMeans already. Row and column 0
// of both matrices stay unused, so covariate numbers serve directly as indices.
bool CorrelateCovariates(P& p)
{
    const int32_t c = p.covariateCount;
    p.collinearCovariates = 0;
    if (c == 0) return true;
    const int32_t w = c + 1;
    const bool fail = g_failCorrelationAllocation;
    g_failCorrelationAllocation = false;
    if (p.covariateCorrelations != nullptr) FreeRealArray(&p.covariateCorrelations);
    // A null pointer is the sign of failure from here on, whether the request was refused, the
    // test switch was set or the scratch matrix below could not be had.
    if (!fail) p.covariateCorrelations = NewZeroedArray(int64_t{w} * w);
    std::vector<double> s;
    if (p.covariateCorrelations != nullptr) {
        try {
            s.assign(static_cast<size_t>(w) * w, 0.0);
        } catch (const std::bad_alloc&) {
            FreeRealArray(&p.covariateCorrelations);
        }
    }
    if (p.covariateCorrelations == nullptr) {
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    std::vector<double> x(static_cast<size_t>(w), 0.0);
    RewindColumnStore();
    for (int32_t i = 1; i <= p.caseCount; ++i) {
        if (PollThrottleStep()) return false;
        for (int32_t m = 1; m <= c; ++m) x[m] = ColumnStoreReadNext(m) - p.covariateMeans[m];
        for (int32_t k = c + 1; k <= p.columnCount; ++k) ColumnStoreReadNext(k);
        for (int32_t m = 1; m <= c; ++m)
            for (int32_t l = m; l <= c; ++l) s[MatrixIndex(m, l, w)] += x[m] * x[l];
    }
    for (int32_t m = 1; m <= c; ++m)
        for (int32_t l = 1; l <= c; ++l) {
            const double sml = s[MatrixIndex(std::min(m, l), std::max(m, l), w)];
            const double d = s[MatrixIndex(m, m, w)] * s[MatrixIndex(l, l, w)];
            double r = kLargest;
            if (d > 0.0) {
                r = sml / std::sqrt(d);
                // The diagonal is 1 by definition and must not count as collinearity. For two
                // covariates with sums of squares 4 and 9 and a product sum of 6, r = 6 / sqrt(36)
                // = 1 and the flag is set.
                if (m != l && std::fabs(1.0 - r) < 1e-15) {
                    r = 1.0;
                    p.collinearCovariates = 1;
                }
            }
            p.covariateCorrelations[MatrixIndex(m, l, w)] = r;
        }
    return true;
}

// A one-way analysis of variance on the absolute residuals, with userValue of each group holding
// first the sum and then the mean. StorePredictions must have filled the residual vector. For
// groups {1, 3} and {5, 7} the total is 20 and the within part 4, so F = (16 / 1) / (4 / 2) = 8.
void ComputeLeveneTest(P& p)
{
    p.leveneF = kLargest;
    const int32_t n = p.caseCount;
    const bool cells = p.levels[0] != nullptr && p.levels[1] != nullptr && p.levels[2] != nullptr;
    const int32_t single = p.levels[0] != nullptr ? 0 : 1;
    if (!cells && p.levels[single] == nullptr) return;
    const int32_t g = cells ? p.levelCount[2] : p.levelCount[single];
    // Leaves before any division by n - g and before the degrees of freedom are set.
    if (n <= g || g < 1) return;
    FactorLevel* groups = cells ? p.levels[2] : p.levels[single];
    for (int32_t j = 0; j < g; ++j) groups[j].userValue = 0.0;
    const double* residual = GetWorkVector(kGlmResidualVector);
    // The stored (effect-coded) rows tell each case's levels.
    RewindColumnStore();
    double sum = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
        for (int32_t k = 1; k <= p.columnCount; ++k) p.rowValues[k] = ColumnStoreReadNext(k);
        int32_t group = 0;
        if (cells) {
            const int32_t a = StoredRowLevel(p.rowValues, p.levels[0], p.levelCount[0]);
            const int32_t b = StoredRowLevel(p.rowValues, p.levels[1], p.levelCount[1]);
            // The cells lie row by row over factor 2: with three levels there, levels a = 1 and b
            // = 2 give cell 5.
            group = p.levelCount[1] * a + b;
        } else {
            group = StoredRowLevel(p.rowValues, p.levels[single], p.levelCount[single]);
        }
        // Kept for the second pass, which then needs no further reading of the store. This
        // replaces whatever row numbers the array held.
        WorkRowNumbers[i] = group;
        const double e = std::fabs(residual[i]);
        sum += e;
        groups[group].userValue += e;
    }
    for (int32_t j = 0; j < g; ++j)
        if (groups[j].count > 0) groups[j].userValue /= groups[j].count;
    const double mean = sum / n;
    double total = 0.0, within = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
        const double e = std::fabs(residual[i]);
        total += (e - mean) * (e - mean);
        const double d = e - groups[WorkRowNumbers[i]].userValue;
        within += d * d;
    }
    const double w = within / (n - g);
    p.leveneDf1 = g - 1;
    p.leveneDf2 = n - g;
    // The between-group part is taken as the total less the within part. With no variation inside
    // the groups F stays at the largest double.
    if (w != 0.0 && g > 1) p.leveneF = ((total - within) / (g - 1)) / w;
}

// Fits the model enlarged by the product columns and compares its residual sum of squares with
// residualSS, so the estimation must have succeeded first. The larger fit is solved here on its
// own matrices and leaves the record's coefficients alone.
bool TestSlopeHomogeneity(P& p)
{
    p.slopesF = kLargest;
    const int32_t m = p.columnCount;
    const int32_t c = p.covariateCount;
    const int32_t n = p.caseCount;
    // Each covariate is multiplied by each of the m - c factor and interaction columns. One
    // covariate and a factor of three levels give m = 3 and q = 3 + 2 * 1 = 5, so df1 is 2, and
    // with 20 cases df2 is 14.
    const int32_t q = m + (m - c) * c;
    // Equal q and m mean there are no products to test, and df1 would be 0.
    if (n - q - 1 < 1 || q == m) return true;
    SlopeTestArrays arrays;
    // Sums of products about the first case's values (provisional means):
    // columns 1..q and y at index 0, the upper triangle of the whole.
    const int32_t w = q + 1;
    try {
        arrays.matrix.assign(static_cast<size_t>(w) * w, 0.0);
        arrays.solution.assign(static_cast<size_t>(w), 0.0);
    } catch (const std::bad_alloc&) {
        FreeSlopeTestArrays(arrays);
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    std::vector<double> x(static_cast<size_t>(w), 0.0), origin(static_cast<size_t>(w), 0.0),
        sums(static_cast<size_t>(w), 0.0);
    const double* y = GetWorkVector(kGlmDependentVector);
    double* s = arrays.matrix.data();
    RewindColumnStore();
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) {
            FreeSlopeTestArrays(arrays);
            return false;
        }
        x[0] = y[i];
        for (int32_t k = 1; k <= m; ++k) x[k] = ColumnStoreReadNext(k);
        int32_t at = m;
        for (int32_t cv = 1; cv <= c; ++cv)
            for (int32_t f = c + 1; f <= m; ++f) x[++at] = x[cv] * x[f];
        // Subtracting the first case keeps the sums small when values are large but close
        // together, which limits the loss of digits in the later centring. It must follow the
        // product columns, which are formed from the raw values.
        if (i == 1) origin = x;
        for (int32_t a = 0; a <= q; ++a) x[a] -= origin[a];
        for (int32_t a = 0; a <= q; ++a) {
            const double xa = x[a];
            sums[a] += xa;
            // A zero deviation adds nothing to its row; the whole first case is skipped this way.
            if (xa == 0.0) continue;
            double* row = s + static_cast<size_t>(a) * w;
            for (int32_t b = a; b <= q; ++b) row[b] += xa * x[b];
        }
    }
    // Centred about the means: the normal equations of the slopes in rows
    // 0..q-1 (column 0 the products with y), in the solver's layout.
    std::vector<double> normal;
    try {
        normal.assign(static_cast<size_t>(q) * (q + 1), 0.0);
    } catch (const std::bad_alloc&) {
        FreeSlopeTestArrays(arrays);
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    auto centred = [&](int32_t a, int32_t b) {
        const int32_t lo = std::min(a, b), hi = std::max(a, b);
        // Moves the sums from the first case to the means. Values 101 and 103 give deviations 0
        // and 2, so 4 - 2 * 2 / 2 = 2, the sum of squares about 102. Centring also removes the
        // constant, which is why the system has q unknowns and not q + 1.
        return s[static_cast<size_t>(lo) * w + hi] - sums[lo] * sums[hi] / n;
    };
    for (int32_t r = 1; r <= q; ++r) {
        double* row = normal.data() + static_cast<size_t>(r - 1) * (q + 1);
        row[0] = centred(r, 0);
        for (int32_t k = 1; k <= q; ++k) row[k] = centred(r, k);
    }
    const bool solved = SolveNormalEquations(normal.data(), q + 1, q - 1, arrays.solution.data());
    // A singular system is not an error: slopesF keeps the largest double and the report goes on.
    if (!solved) {
        FreeSlopeTestArrays(arrays);
        return true;
    }
    double explained = 0.0;
    // The explained sum of squares is the sum of each slope times its centred product with y.
    for (int32_t r = 0; r < q; ++r) explained += normal[static_cast<size_t>(r) * (q + 1)] * arrays.solution[r];
    // Rounding can push a nearly perfect fit just below zero, hence the floor.
    const double rss = std::max(0.0, centred(0, 0) - explained);
    p.slopesSS = p.residualSS - rss;
    p.slopesResidualSS = rss;
    const int32_t df1 = q - m;
    const int32_t df2 = n - q - 1;
    if (p.slopesSS / df1 > 0.0 && rss > 0.0) {
        p.slopesF = (p.slopesSS / df1) / (rss / df2);
        p.slopesDf1 = df1;
        p.slopesDf2 = df2;
    }
    FreeSlopeTestArrays(arrays);
    return true;
}

// The order of the steps matters, as later ones read what earlier ones leave in the record. An
// early return of true leaves the descriptive fields for the report; false suppresses it.
bool ComputeGeneralLinearModel(P& p)
{
    BeginLongOperation(-1, true);
    p.caseCount = 0;
    p.slopesF = kLargest;
    p.leveneF = kLargest;
    p.hasInteraction = 1;
    p.emptyCells = 0;
    p.collinearCovariates = 0;
    p.linkFilePath[0] = 0;
    p.factorCount = (HasName(p.factorNames[0]) ? 1 : 0) + (HasName(p.factorNames[1]) ? 1 : 0);
    ClearColumnSet(p.termColumns[0]);
    AddToColumnSet(p.termColumns[0], 0);
    ClearColumnSet(p.noColumns);
    if (!BuildGeneralLinearModelDesign(p)) return false;
    const int32_t n = p.caseCount;
    if (n < 2) {
        WriteNoDataPage(p);
        return false;
    }
    // The spread of the dependent variable.
    p.meanY = p.sumY / n;
    const double* y = GetWorkVector(kGlmDependentVector);
    double s = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        const double d = y[i] - p.meanY;
        s += d * d;
    }
    bool sound = true;
    if (s < kNoSpread) {
        p.sdY = 0.0;
        sound = false;
    } else {
        p.sdY = std::sqrt(s / (n - 1));
    }
    // The covariates' means (and those of the levels and cells), then their
    // spread.
    if (p.covariateCount > 0) {
        // Turns the sums into means, which the deviations in the next call and in
        // CorrelateCovariates are taken from.
        TakeCovariateMeans(p);
        if (!TakeCovariateSds(p, sound)) return false;
    }
    // Tested only after the dependent variable and the covariates have both been described, so the
    // report has the figures of both.
    if (!sound) return true;
    // These are the residual degrees of freedom: 6 cases and 5 columns leave 6 - 5 - 1 = 0,
    // nothing to estimate the error from.
    if (n - p.columnCount - 1 <= 0) return true;
    if (!AllocateGeneralLinearModelArrays(p)) return false;
    if (DropInteractionForEmptyCells(p)) return true;
    if (!CorrelateCovariates(p)) return false;
    if (p.collinearCovariates) return true;
    // A failed estimation suppresses the report only when the user cancelled; otherwise the
    // descriptive part is still reported.
    if (!EstimateGeneralLinearModel(p)) return !LongOperation.CancelRequested;
    // A singular system leaves totalSS 0: nothing of the solve goes on.
    if (!(p.totalSS > 0.0)) return true;
    if (!StorePredictions(p)) return false;
    // Must come before Levene's test, which overwrites WorkRowNumbers with group numbers.
    SaveLinkValuesFile(WideSpan(p.linkFilePath, kPathCapacity + 1), static_cast<uint32_t>(p.titleStringId),
                       WideView(p.twoWay ? u"ANOVA" : u"ANCOVA"), n, WorkRowNumbers, kGlmResidualVector,
                       kGlmPredictedVector, true, false, p.residualSd);
    if (p.factorCount > 0) {
        ComputeLeveneTest(p);
        if (p.covariateCount > 0 && !TestSlopeHomogeneity(p)) return false;
    }
    return !LongOperation.CancelRequested;
}
