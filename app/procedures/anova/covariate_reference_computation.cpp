/*
 * Computes reference centiles of a measurement that vary with a covariate, from reading the pairs
 * to the graph data. ComputeCovariateReferenceInterval runs the steps in order: read and sort,
 * check, transform, make the tabulation values, fit the mean and SD models, bootstrap limits,
 * z-scores, graphs. The steps pass data through numbered work vectors and the parameter record,
 * with the cases kept in ascending order of the raw measurement. That order and the vector numbers
 * are shared assumptions, so moving a step can break a later one. A false result stops the
 * calculation, while a failed bootstrap or graph allocation merely drops that part.
 */
#include "app/procedures/anova/covariate_reference_computation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/framework/report_links.h"
#include "app/framework/short_reports.h"
#include "app/graphs/axis_scale.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/common/normality_tests.h"
#include "app/statsupport/bootstrap.h"
#include "app/statsupport/box_cox.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/order_statistics.h"
#include "app/statsupport/work_vectors.h"
#include "lang/anova_ids.h"
#include "lang/framework_ids.h"

namespace {

constexpr double kLargest = 1.7976931348623157e308;
// sqrt(pi/2): the mean absolute deviation of a normal variable times this
// is its SD.
constexpr double kAbsoluteToSd = 1.2533141373155;
// The covariates are read into vector 1, which the regression engine later fills with its first
// term column, so they have to be copied to vector 20 before a model is fitted.
constexpr int32_t kCovariateRead = 1;
constexpr int32_t kCovariateVector = 20;
constexpr int32_t kRawVector = 21;
constexpr int32_t kZInCaseOrder = 22;
constexpr int32_t kResampleVector = 24;
constexpr int32_t kZVector = 25;
// Vectors 26 and 28 belong to the regression engine, so data that must outlive a fit are kept in
// other numbers.
constexpr int32_t kScaledResidualsVector = 27;
constexpr int32_t kMeasurementVector = 29;
constexpr int32_t kGridSteps = 300;
constexpr int32_t kCoarseSteps = 10;
constexpr int32_t kFineSteps = 100;
// A z beyond these counts above or below the central 90%.
constexpr double kZLimit = 1.645;

// Invalid-row page kinds.
constexpr int32_t kInvalidValue = 1;
constexpr int32_t kNegativeValue = 20;

bool Cancelled() { return LongOperation.CancelRequested; }

void WriteInvalid(int32_t kind, const WCHAR* name, int32_t row)
{
    WriteInvalidRowReportFor(kind, kCovariateReferenceReportId, IDS_TITLE_COVARIATE_REFERENCE, WideView(name),
                             WideView(), row);
}

// Counts the low eight bits, so a selection of 0x05 gives 2. The limit arrays are sized from this
// number, so it has to agree with the bits ForEachStatistic visits.
int32_t SelectedCentiles(int32_t selection) { return std::popcount(static_cast<uint32_t>(selection) & 0xFFu); }

// The covariate range, the extremes and the rows of the smallest and
// largest measurement; false (after the page) for a negative covariate.
bool CheckCovariates(CovariateReferenceIntervalParams& p)
{
    // Needs the cases sorted by measurement, since the extremes are read from the two ends of the
    // vector, and the axis fields preset to plus and minus kLargest.
    const double* x = GetWorkVector(kCovariateVector);
    for (int32_t i = 1; i <= p.n; ++i) {
        if (x[i] < 0.0) {
            WriteInvalid(kNegativeValue, p.covariate, WorkRowNumbers[i]);
            return false;
        }
        if (x[i] < p.xAxisMinimum) p.xAxisMinimum = x[i];
        if (x[i] > p.xAxisMaximum) p.xAxisMaximum = x[i];
    }
    // The axis fields go through FixAxisRange later, so the range of the data is kept in fields of
    // its own.
    p.smallestCovariate = p.xAxisMinimum;
    p.largestCovariate = p.xAxisMaximum;
    const double* y = GetWorkVector(kMeasurementVector);
    p.smallestMeasurement = y[1];
    p.largestMeasurement = y[p.n];
    return true;
}

// A covariate of exactly 0 where a term of either model cannot be taken
// there (a negative power or the logarithm): the page, false. A made-up
// term value would put a wrong case into every fit.
bool CheckZeroCovariates(const CovariateReferenceIntervalParams& p)
{
    // The two term sets are combined, so one affected term in either model is enough. Bit 3 (the
    // logarithm) triggers the scan; bit 4 (the square root) alone does not.
    if (((p.meanModel.terms | p.sdModel.terms) & kTermsUndefinedAtZero) == 0) return true;
    const double* x = GetWorkVector(kCovariateVector);
    for (int32_t i = 1; i <= p.n; ++i) {
        if (x[i] == 0.0) {
            WriteInvalid(kInvalidValue, p.covariate, WorkRowNumbers[i]);
            return false;
        }
    }
    return true;
}

double* NewGrid(double minimum, double maximum)
{
    double* grid = NewCountedReals(kGridSteps);
    if (grid == nullptr) return nullptr;
    // Both ends are included, giving 301 values, so NewCountedReals(n) must provide room for index
    // n. A range of 0 to 30 gives steps of 0.1.
    for (int32_t i = 0; i <= kGridSteps; ++i) grid[i] = minimum + i * (maximum - minimum) / kGridSteps;
    return grid;
}

// The order statistics and quartiles of the transformed measurements,
// which are in the order of the raw ones: ascending, or descending under
// a decreasing power (where the quartiles change places).
void TakeTransformedExtremes(CovariateReferenceIntervalParams& p)
{
    // Uses p.sign, which has to be set first, and reads y[2] and y[n - 1], which exist because the
    // caller has turned away fewer than two cases.
    const double* y = GetWorkVector(kMeasurementVector);
    p.transformedSmallest = y[1];
    p.transformedLargest = y[p.n];
    p.transformedSecondSmallest = y[2];
    p.transformedSecondLargest = y[p.n - 1];
    const bool descending = p.sign < 0.0;
    WorkVectorPercentile(kMeasurementVector, p.n, descending ? 75.0 : 25.0, p.percentile25);
    WorkVectorPercentile(kMeasurementVector, p.n, descending ? 25.0 : 75.0, p.percentile75);
}

// Both models fitted: the mean to the transformed measurements, the SD to
// their scaled absolute residuals.
bool FitModels(CovariateReferenceIntervalParams& p)
{
    const double* x = GetWorkVector(kCovariateVector);
    const double* y = GetWorkVector(kMeasurementVector);
    // The mean model comes first because the SD model is fitted to its residuals.
    if (!FitWeightedModel(p.meanModel, x, y, p.sdModel, p.n, true)) return false;
    double* scaled = GetWorkVector(kScaledResidualsVector);
    for (int32_t i = 1; i <= p.n; ++i) {
        if (Cancelled()) return false;
        // A residual of -4 becomes 4 * 1.2533 = 5.01, so the model fitted to these values predicts
        // an SD directly, not a mean absolute deviation. Vector 27 is used because the engine
        // writes its own absolute residuals to vector 28.
        scaled[i] = std::fabs(y[i] - EvaluateModel(p.meanModel, x[i])) * kAbsoluteToSd;
    }
    return FitWeightedModel(p.sdModel, x, scaled, p.sdModel, p.n, true);
}

// The z-scores of the cases whose fitted SD is positive: the counts beyond
// +-1.645, vector 22 in case order (kMissingReal for a case without one),
// vector 25 and the rows of the link-values file compacted.
bool ComputeZScores(CovariateReferenceIntervalParams& p)
{
    const double* x = GetWorkVector(kCovariateVector);
    const double* y = GetWorkVector(kMeasurementVector);
    double* z = GetWorkVector(kZVector);
    double* inOrder = GetWorkVector(kZInCaseOrder);
    std::unique_ptr<int32_t[]> rows(new (std::nothrow) int32_t[static_cast<size_t>(p.n) + 1]);
    if (!rows) {
        ShowOutOfMemoryError(nullptr);
        return false;
    }
    p.countAbove = p.countBelow = 0;
    int32_t m = 0;
    for (int32_t i = 1; i <= p.n; ++i) {
        if (PollThrottleStep()) return false;
        const double sd = EvaluateModel(p.sdModel, x[i]);
        // Written as a negated comparison so that a NaN is turned away together with zero and
        // negative values.
        if (!(sd > 0.0)) {
            inOrder[i] = kMissingReal;
            continue;
        }
        // With a transformed value of 14, a fitted mean of 10 and a fitted SD of 2, z is 2 and the
        // case counts as above the limit.
        const double zi = (y[i] - EvaluateModel(p.meanModel, x[i])) / sd;
        if (zi > kZLimit) ++p.countAbove;
        else if (zi < -kZLimit) ++p.countBelow;
        inOrder[i] = zi;
        // Here m runs behind i when cases are skipped, so z and rows stay paired with each other
        // but not with the case number; inOrder keeps the case number.
        z[++m] = zi;
        rows[m] = WorkRowNumbers[i];
    }
    rows[0] = m > 0 ? rows[1] : 0;
    p.zCount = m;
    // The link values are saved before the sort below, because afterwards the z-scores would no
    // longer stand beside their row numbers.
    SaveLinkValuesArrays(WideSpan(p.linkValuesPath), kLinkCodeZScores, WideView(u"REFINT"), m, rows.get(), nullptr,
                         z, false, false, 0.0);
    if (!SortWorkVectorValuesOnly(kZVector, m)) return false;
    std::memset(&p.zStatistics, 0, sizeof p.zStatistics);
    // A failed summary skips the normality test, but counts as a failure of the whole step only
    // when the user has cancelled.
    if (m > 0 && !ComputeSummaryStatistics(false, false, kZVector, m, p.zStatistics)) return !Cancelled();
    p.normalityText[0] = p.normalityText2[0] = 0;
    if (m > 0)
        TestNormality(kZVector, static_cast<NormalityTestKind>(p.normalityTest), p.zStatistics,
                      WideSpan(p.normalityText), WideSpan(p.normalityText2));
    return !Cancelled();
}

// The centile graph's rows and points (covariate, raw measurement); the
// graph is dropped, after the message, when the points cannot be had.
bool MakeCentileGraphData(CovariateReferenceIntervalParams& p)
{
    p.graphKind = 1;
    p.caseRows = NewCountedRows(p.n);
    p.points = p.caseRows ? NewCountedPoints(p.n) : nullptr;
    if (p.points == nullptr) {
        // Lack of memory drops the graph and still answers true, so the numerical results survive;
        // false is kept for a cancelled operation.
        ShowOutOfMemoryError(nullptr);
        p.centileGraphWanted = 0;
        return true;
    }
    std::memcpy(p.caseRows, WorkRowNumbers, (static_cast<size_t>(p.n) + 1) * sizeof(int32_t));
    FixAxisRange(p.xAxisMinimum, p.xAxisMaximum);
    FixAxisRange(p.yAxisMinimum, p.yAxisMaximum);
    const double* x = GetWorkVector(kCovariateVector);
    const double* y = GetWorkVector(kRawVector);
    // Slot 0 repeats the first case; the cases themselves start at 1.
    p.points[0] = {x[1], y[1]};
    for (int32_t i = 1; i <= p.n; ++i) {
        if (PollThrottleStep()) return false;
        p.points[i] = {x[i], y[i]};
    }
    return true;
}

// The z-score graph's record: a copy without tabulation, grid or limits,
// its rows and points (covariate, z) in covariate order, the cases without
// a z-score left out. The points are ordered in their own arrays: the raw
// measurements and their rows stay in the work vectors in their order for
// the report.
bool MakeZScoreGraphData(CovariateReferenceIntervalParams& p, CovariateReferenceIntervalParams& z)
{
    std::memcpy(&z, &p, sizeof z);
    // The byte copy also duplicated the array pointers. Clearing them leaves the arrays with p, so
    // the two records do not both claim them.
    z.coarseTicks = z.fineTicks = z.grid = z.lowerLimits = z.upperLimits = nullptr;
    z.caseRows = nullptr;
    z.points = nullptr;
    z.graphKind = 2;
    z.caseRows = NewCountedRows(p.zCount);
    z.points = z.caseRows ? NewCountedPoints(p.zCount) : nullptr;
    std::unique_ptr<int32_t[]> order(z.points ? new (std::nothrow) int32_t[static_cast<size_t>(p.n) + 1] : nullptr);
    if (!order) {
        ShowOutOfMemoryError(nullptr);
        z.zScoreGraphWanted = 0;
        return true;
    }
    // Starting from 0 rather than from the extremes keeps 0 within the axis range, even when the
    // z-scores all have one sign.
    z.yAxisMinimum = z.yAxisMaximum = 0.0;
    const double* x = GetWorkVector(kCovariateVector);
    const double* zi = GetWorkVector(kZInCaseOrder);
    int32_t m = 0;
    for (int32_t i = 1; i <= p.n; ++i) {
        if (PollThrottleStep()) return false;
        // An exact comparison works here because ComputeZScores stored this very constant for the
        // cases without a z-score.
        if (zi[i] == kMissingReal) continue;
        order[m++] = i;
        if (zi[i] < z.yAxisMinimum) z.yAxisMinimum = zi[i];
        if (zi[i] > z.yAxisMaximum) z.yAxisMaximum = zi[i];
    }
    // Sorting indices leaves the work vectors untouched, and the stable sort keeps cases of equal
    // covariate in measurement order.
    std::stable_sort(order.get(), order.get() + m, [&](int32_t a, int32_t b) { return x[a] < x[b]; });
    for (int32_t k = 0; k < m; ++k) {
        z.points[k + 1] = {x[order[k]], zi[order[k]]};
        z.caseRows[k + 1] = WorkRowNumbers[order[k]];
    }
    z.points[0] = m > 0 ? z.points[1] : CovariatePoint{0.0, 0.0};
    z.caseRows[0] = m > 0 ? z.caseRows[1] : 0;
    FixAxisRange(z.xAxisMinimum, z.xAxisMaximum);
    FixAxisRange(z.yAxisMinimum, z.yAxisMaximum);
    return true;
}

} // namespace

// Replaces vector 29 in place, after the raw values have been copied to vector 21. The y axis
// range is taken from each value before its transformation, as the centile graph shows raw
// measurements.
bool TransformMeasurements(CovariateReferenceIntervalParams& p)
{
    double* y = GetWorkVector(kMeasurementVector);
    for (int32_t i = 1; i <= p.n; ++i) {
        if (PollThrottleStep()) return false;
        double value = y[i];
        if (value < p.yAxisMinimum) p.yAxisMinimum = value;
        if (value > p.yAxisMaximum) p.yAxisMaximum = value;
        if (p.logTransformation) {
            value = CheckedLog10(value);
        } else if (p.powerTransformation) {
            // The power is taken plainly, without subtracting 1 or dividing by lambda. For a value
            // of 96 and a shift of 4, lambda 0.5 gives 10 and lambda 0 gives log10(100) = 2.
            value = p.lambda == 0.0 ? CheckedLog10(value + p.shift) : CheckedPower(value + p.shift, p.lambda);
        } else {
            continue;
        }
        if (!IsMathOk()) {
            WriteInvalid(kInvalidValue, p.measurement, WorkRowNumbers[i]);
            return false;
        }
        y[i] = value;
    }
    return true;
}

// Chooses a step of 1, 2 or 5 times a power of ten, the smallest that covers the range in the
// wanted number of steps. For 20 to 70 and 10 wanted, the step is 5 and the ticks are 20, 25, ...,
// 70. The range must be above zero; the caller leaves early when the covariates are all equal.
void MakeCovariateTicks(int32_t wanted, double minimum, double maximum, double*& ticks, int32_t& decimals)
{
    constexpr int32_t kCandidates = 1024;
    double s0 = 0.1;
    const double range = std::fabs(maximum - minimum);
    while (range < s0) s0 /= 10.0;
    double t[kCandidates];
    t[0] = s0;
    t[1] = 2.0 * s0;
    t[2] = 5.0 * s0;
    for (int32_t i = 3; i < kCandidates; ++i) t[i] = 10.0 * t[i - 3];
    // Three candidates make one decade, so i / 3 is the decade and d0 the decade that starts at 1.
    // Starting from 0.1, step 0.5 has index 2 and gets one decimal, while step 5 has index 5 and
    // gets none.
    int32_t d0 = 1;
    for (int32_t i = 3; i < kCandidates; ++i)
        if (t[i] == 1.0) d0 = i / 3;
    int32_t i = 0;
    while (i < kCandidates - 1 && !(t[i] * wanted >= range)) ++i;
    const double step = t[i];
    decimals = i / 3 < d0 ? d0 - i / 3 : 0;
    // The tiny factor guards against rounding in the division: 0.3 / 0.1 comes out just below 3
    // and would be cut to 2.
    double start = std::trunc(minimum * 1.000000000000001 / step) * step;
    // Truncation moves a negative quotient towards zero, so the start is taken one step lower and
    // then raised to the first multiple not below the minimum. With minimum -7 and step 5 it goes
    // from -5 to -10 and back to -5.
    if (start < 0.0) start -= step;
    if (minimum < 0.0 && start == 0.0) start = -step;
    while (start < minimum) start += step;
    // Here c counts the ticks below the maximum; the fill loop stores one more, at or beyond it,
    // in slot c.
    int64_t c = 0;
    for (double v = start; v < maximum; v += step) ++c;
    ticks = NewCountedReals(c);
    // The pointer stays null on failure, and the code that counts and visits the statistics skips
    // a null table.
    if (ticks == nullptr) return;
    double v = start;
    for (int64_t k = 0; k <= c; ++k, v += step) ticks[k] = v;
}

// Undoes TransformMeasurements: with lambda 0.5 and shift 4, a value of 10 returns to 10 squared
// less 4 = 96. A result that sets the maths error state, such as a root that does not exist,
// becomes kMissingReal.
double BackTransformValue(const CovariateReferenceIntervalParams& p, double value)
{
    double result = value;
    if (p.logTransformation) {
        result = CheckedPower(10.0, value);
    } else if (p.powerTransformation) {
        result = p.lambda == 0.0 ? CheckedPower(10.0, value) - p.shift
                                 : CheckedPower(value, 1.0 / p.lambda) - p.shift;
    } else {
        return value;
    }
    return IsMathOk() ? result : kMissingReal;
}

// A negative power reverses the order, so p.sign flips the z value to keep an upper centile above
// the mean on the raw scale. With lambda -1, mean 0.1, SD 0.02 and z 1.645, the value is 0.0671,
// which returns to 14.9 rather than falling below 10.
double CovariateCentileAt(const CovariateReferenceIntervalParams& p, int32_t index, double x)
{
    const double sd = EvaluateModel(p.sdModel, x);
    if (!(sd > 0.0)) return kMissingReal;
    return BackTransformValue(p, EvaluateModel(p.meanModel, x) + p.sign * kCovariateCentileZ[index] * sd);
}

// Must give the number of visits ForEachStatistic makes, as the result arrays are sized by it.
// With 10 coarse, 100 fine and 300 grid values and two centiles it is 820.
int32_t CountBootstrapStatistics(const CovariateReferenceIntervalParams& p)
{
    const int64_t points = (p.coarseTicks ? CountedLength(p.coarseTicks) : 0) +
                           (p.fineTicks ? CountedLength(p.fineTicks) : 0) + (p.grid ? kGridSteps : 0);
    return static_cast<int32_t>(points * SelectedCentiles(p.centileSelection));
}

namespace {

// The statistics' covariate values in their order: the coarse then the
// fine tabulation values point by point with the selected centiles within
// a point, then the grid centile by centile.
template <typename Visit>
void ForEachStatistic(const CovariateReferenceIntervalParams& p, Visit visit)
{
    // This running index is the only link between a statistic and its centile and covariate value,
    // so the code that fills the limits and the code that reads them must keep to the same order.
    int32_t s = 0;
    for (const double* table : {p.coarseTicks, p.fineTicks}) {
        if (table == nullptr) continue;
        const int64_t count = CountedLength(table);
        for (int64_t j = 0; j < count; ++j)
            for (int32_t k = 0; k < kCovariateCentileCount; ++k)
                if ((p.centileSelection >> k) & 1) visit(s++, k, table[j]);
    }
    if (p.grid == nullptr) return;
    for (int32_t k = 0; k < kCovariateCentileCount; ++k)
        if ((p.centileSelection >> k) & 1)
            for (int32_t j = 0; j < kGridSteps; ++j) visit(s++, k, p.grid[j]);
}

// How a resample's centile goes back to the measurement's scale.
struct ResampleScale {
    bool estimated; // the power re-estimated on the resample
    double lambda;
    double shift;
    double sign;
};

// The branches have to mirror those that fill vector 24. When the power could not be estimated on
// a resample, that resample was fitted untransformed and its centile is returned as it is.
double BackTransformBootstrapCentile(const CovariateReferenceIntervalParams& p, const ResampleScale& scale,
                                     double c)
{
    if (scale.estimated)
        return scale.lambda == 0.0 ? std::pow(10.0, c) - scale.shift : std::pow(c, 1.0 / scale.lambda) - scale.shift;
    if (p.logTransformation) return std::pow(10.0, c);
    return c;
}

} // namespace

// Called by RunBootstrap for a resample of the raw pairs; repeats the transformation and both fits
// and writes one value per statistic. It works on copies of the two models, because the fitted
// ones in p are still needed afterwards.
void ComputeBootstrapCentiles(uint8_t, void* context, const double* x, const double* y, uint32_t n1, uint32_t,
                              bool& ok, double* statistics)
{
    const CovariateReferenceIntervalParams& p = *static_cast<const CovariateReferenceIntervalParams*>(context);
    const int32_t n = static_cast<int32_t>(n1);
    // Stays false on the early returns, so a resample counts as done only when its statistics have
    // been filled.
    ok = false;
    auto mean = std::make_unique<CentileModelFit>(p.meanModel);
    auto sd = std::make_unique<CentileModelFit>(p.sdModel);
    double* transformed = GetWorkVector(kResampleVector);
    ResampleScale scale{false, 1.0, 0.0, 1.0};
    // Estimating the power again on the resample lets the limits reflect the uncertainty of the
    // transformation as well as that of the fits.
    if (p.powerTransformation) {
        double lambda = 1.0, shift = 0.0;
        if (EstimateBoxCoxLambda(y, n, p.smallestMeasurement, lambda, shift)) {
            scale = {true, lambda, shift, lambda < 0.0 ? -1.0 : 1.0};
        }
    }
    for (int32_t i = 1; i <= n; ++i) {
        if (scale.estimated)
            transformed[i] = scale.lambda == 0.0 ? std::log10(y[i] + scale.shift)
                                                 : std::pow(y[i] + scale.shift, scale.lambda);
        else if (p.logTransformation)
            transformed[i] = std::log10(y[i]);
        else
            transformed[i] = y[i];
    }
    // The copies carry over the flags of the main fits, so they are set again before the refit.
    mean->coefficientsValid = sd->coefficientsValid = 1;
    if (!FitWeightedModel(*mean, x, transformed, *sd, n, false)) return;
    // Overwrites the scaled residuals of the main fit, which are no longer needed once the main SD
    // model has been fitted.
    double* scaled = GetWorkVector(kScaledResidualsVector);
    for (int32_t i = 1; i <= n; ++i) {
        if (Cancelled()) return;
        scaled[i] = std::fabs(transformed[i] - EvaluateModel(*mean, x[i])) * kAbsoluteToSd;
    }
    const CentileModelFit sdTemplate = *sd;
    if (!FitWeightedModel(*sd, x, scaled, sdTemplate, n, false)) return;
    ForEachStatistic(p, [&](int32_t s, int32_t k, double at) {
        const double c = EvaluateModel(*mean, at) + kCovariateCentileZ[k] * scale.sign * EvaluateModel(*sd, at);
        statistics[s] = BackTransformBootstrapCentile(p, scale, c);
    });
    ok = true;
}

bool BootstrapCentileLimits(CovariateReferenceIntervalParams& p)
{
    const double level = p.bootstrapLevel == 1 ? 90.0 : p.bootstrapLevel == 2 ? 95.0 : 0.0;
    const int32_t m = SelectedCentiles(p.centileSelection);
    // Limits are made for level codes 1 and 2 and for one or two selected centiles; otherwise the
    // function answers false before anything is allocated.
    if (level == 0.0 || m == 0 || m > 2) return false;
    const int32_t count = CountBootstrapStatistics(p);
    if (count <= 0) return false;
    std::unique_ptr<double[]> estimates(new (std::nothrow) double[static_cast<size_t>(count) + 1]);
    std::unique_ptr<double[]> centres(new (std::nothrow) double[static_cast<size_t>(count) + 1]);
    p.lowerLimits = NewCountedReals(count);
    p.upperLimits = NewCountedReals(count);
    bool done = estimates && centres && p.lowerLimits && p.upperLimits;
    // The raw measurements are passed, not the transformed ones, because the callback transforms
    // each resample itself.
    if (done)
        done = RunBootstrap(level, static_cast<uint32_t>(p.bootstrapReplications), static_cast<uint32_t>(p.bootstrapSeed), ComputeBootstrapCentiles, &p,
                            GetWorkVector(kCovariateVector), GetWorkVector(kRawVector), true,
                            static_cast<uint32_t>(p.n), static_cast<uint32_t>(p.n), static_cast<uint32_t>(count),
                            estimates.get(), centres.get(), p.lowerLimits, p.upperLimits);
    // Both arrays are released together, so the record ends up with the two limits or with
    // neither.
    if (!done) {
        FreeCounted(p.lowerLimits);
        FreeCounted(p.upperLimits);
        p.lowerLimits = p.upperLimits = nullptr;
        return false;
    }
    // Where the fitted SD is not positive the centile itself is missing,
    // and so are its limits.
    ForEachStatistic(p, [&](int32_t s, int32_t, double at) {
        if (!(EvaluateModel(p.sdModel, at) > 0.0)) p.lowerLimits[s] = p.upperLimits[s] = kMissingReal;
    });
    return true;
}

// Answers true without setting p.computed when the measurements or covariates do not vary. The
// caller therefore has to look at p.computed as well as at the result.
bool ComputeCovariateReferenceInterval(CovariateReferenceIntervalParams& p, CovariateReferenceIntervalParams* zRecord,
                                       bool centileGraphWanted, bool zScoreGraphWanted)
{
    BeginLongOperation(-1, true);
    p.n = 0;
    p.meanModel.terms = static_cast<ModelTermSet>(p.meanTerms);
    p.sdModel.terms = static_cast<ModelTermSet>(p.sdTerms);
    p.meanModel.coefficientsValid = p.sdModel.coefficientsValid = 1;
    p.xAxisMinimum = p.yAxisMinimum = kLargest;
    p.xAxisMaximum = p.yAxisMaximum = -kLargest;
    if (!ReadVariablePairByGroups(WideView(p.covariate), WideView(p.measurement), WideView(), WideView(p.filter),
                                  WideView(), WideView(), kNoGroupLimit, kCovariateRead, kMeasurementVector, 0, p.n,
                                  p.passCount))
        return false;
    p.computationStamp = TakeDataStamp();
    if (p.n < 2) {
        ShortReportRow rows[8] = {};
        rows[0] = {WideView(p.measurement), IDS_LABEL_MEASUREMENT};
        rows[1] = {WideView(p.covariate), IDS_LABEL_COVARIATE};
        WriteNoDataReport(kCovariateReferenceReportId, IDS_TITLE_COVARIATE_REFERENCE, p.n, false, 0, rows,
                          ShortReportRow{WideView(p.filter), IDS_LABEL_FILTER}, ShortReportRow{});
        return false;
    }
    // The covariates and row numbers move with the measurements. Reading extremes from the ends of
    // the vectors and naming the rows of the smallest and largest value both depend on this.
    if (!SortWorkVectorPair(kMeasurementVector, kCovariateRead, p.n, false)) return false;
    CopyWorkVector(kCovariateRead, kCovariateVector, p.n);
    CopyWorkVector(kMeasurementVector, kRawVector, p.n);
    if (!CheckCovariates(p)) return false;
    if (p.smallestMeasurement == p.largestMeasurement || p.smallestCovariate == p.largestCovariate) return true;
    p.smallestRow = WorkRowNumbers[1];
    p.largestRow = WorkRowNumbers[p.n];
    if (!CheckZeroCovariates(p)) return false;
    if (!TransformMeasurements(p)) return false;
    // Has to precede TakeTransformedExtremes. The logarithm used for lambda 0 is increasing, so it
    // keeps the sign at 1.
    p.sign = p.powerTransformation && p.lambda < 0.0 ? -1.0 : 1.0;
    // The ticks and the grid are made before the bootstrap because they determine how many
    // statistics it computes.
    MakeCovariateTicks(kCoarseSteps, p.xAxisMinimum, p.xAxisMaximum, p.coarseTicks, p.coarseDecimals);
    MakeCovariateTicks(kFineSteps, p.xAxisMinimum, p.xAxisMaximum, p.fineTicks, p.fineDecimals);
    if (centileGraphWanted) p.grid = NewGrid(p.xAxisMinimum, p.xAxisMaximum);
    TakeTransformedExtremes(p);
    if (!FitModels(p)) return false;
    // A failed bootstrap leaves bootstrapDone at 0 and the calculation goes on; the test that
    // follows separates this from a cancelled one.
    p.bootstrapDone = p.bootstrapLevel > 0 && BootstrapCentileLimits(p) ? 1 : 0;
    if (Cancelled()) return false;
    p.computed = 1;
    if (!ComputeZScores(p)) return false;
    if (centileGraphWanted && !MakeCentileGraphData(p)) return false;
    // Comes last because it copies the whole record and relies on zCount and on vector 22, both
    // filled by ComputeZScores.
    if (zScoreGraphWanted && zRecord != nullptr && !MakeZScoreGraphData(p, *zRecord)) return false;
    return true;
}
