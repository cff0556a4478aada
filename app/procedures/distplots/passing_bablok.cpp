/*
 * Computes a Passing-Bablok regression, a line built from the medians of pairwise slopes and
 * intercepts, with its limits, cusum linearity test, residuals and graph points.
 * ComputePassingBablokRegression reads the data, takes the line from EstimatePassingBablokLine,
 * fills the graph records and may then run Spearman's correlation and the bootstrap, which calls
 * the same estimator on resamples. The steps share numbered work vectors, the value buffer of
 * slopes, and the row numbers and group bytes. Later steps overwrite what earlier ones left, so
 * their order matters. A stop travels up as a false return, except in the Spearman step, which
 * clears it.
 */
#include "app/procedures/distplots/passing_bablok.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/document/variables_list.h"
#include "app/formula/random_numbers.h"
#include "app/framework/report_links.h"
#include "app/framework/short_reports.h"
#include "app/graphs/axis_scale.h"
#include "app/procedures/common/correlation.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/statsupport/category_table.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/order_statistics.h"
#include "app/statsupport/value_buffer.h"
#include "app/statsupport/work_vectors.h"
#include "app/studentizedrange/studentized_range.h"
#include "lang/descriptive_ids.h"
#include "lang/distplots_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using R = PassingBablokRecord;

// Vectors 1 and 2 stay in the order the cases were read: what needs sorting is copied first, so
// index i means the same case in both for the whole run.
constexpr int32_t kXVector = 1;
constexpr int32_t kYVector = 2;
// Sorted copies, then y - b x, the cusum scores and the residuals.
constexpr int32_t kWorkVector = 3;
// Vectors 4 and 5 are scratch for the intercepts at the slope limits. The cusum test then reuses
// them, and the positions it leaves in 5 are needed until the residual plot's record is built.
constexpr int32_t kLowSlopeVector = 4;
constexpr int32_t kHighSlopeVector = 5;
// Shares vector 4 with the cusum sort, so the predicted values can be written only after that
// test.
constexpr int32_t kPredictedVector = 4;
constexpr int32_t kResidualVector = 9;
// Takes over vector 5, so Spearman's correlation may run only once the residuals have been ranked
// by the positions stored there.
constexpr int32_t kSpearmanXVector = 5;
constexpr int32_t kSpearmanYVector = 6;
constexpr int32_t kResampleXVector = 10;
constexpr int32_t kResampleYVector = 11;
constexpr int32_t kBootInterceptVector = 12;
constexpr int32_t kBootSlopeVector = 13;
constexpr int32_t kBootPredictionVector = 14; // to 17
constexpr uint32_t kValuesCode = 280;
// The two-sided 95% quantile of the standard normal distribution, used for the ranks of the slope
// limits.
constexpr double kZ = 1.96;

PassingBablokCancelHook g_cancelHook = nullptr;

// Non-finite values count as missing too, because arithmetic on the plus or minus largest double
// that stands for a vertical slope can overflow to infinity.
bool IsMissing(double v) { return v == kMissingReal || v == -kMissingReal || !std::isfinite(v); }

// The hook's answer acts as an Esc pressed there.
bool HookCancels(int32_t stage, int32_t index)
{
    if (!g_cancelHook || !g_cancelHook(stage, index)) return false;
    LongOperation.CancelRequested = true;
    return true;
}

// The memory comes zeroed from calloc, is null on failure and must be released with std::free, not
// delete[]. Callers ask for one element more than they have cases because indexes run from 1.
template <typename T>
T* NewArray(int64_t count)
{
    return static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
}

// The slope of a pair; equal abscissae give +- the largest double.
double PairSlope(double yi, double yj, double xi, double xj)
{
    // The sign of a vertical slope follows the order of the two cases: y values 5 then 3 at the
    // same x give the positive value, 3 then 5 the negative one. A pair equal in both variables
    // must be left out by the caller.
    if (xi == xj) return yi > yj ? DBL_MAX : -DBL_MAX;
    return (yi - yj) / (xi - xj);
}

// The median of elements 1..n of a vector, sorted here (values only).
bool SortedMedian(int32_t vector, int32_t n, double& median)
{
    if (!SortWorkVectorValuesOnly(vector, n)) return false;
    WorkVectorPercentile(vector, n, 50.0, median);
    return true;
}

// Mean, SD and SEM: the mean first, then the squared deviations about it,
// which keeps the SD of values far from zero (a sum of squares less the
// squared sum cancels there). False on a stop.
bool MeanAndSd(const double* v, int32_t n, double& mean, double& sd, double& sem)
{
    double sum = 0;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        sum += v[i];
    }
    mean = sum / n;
    double squares = 0;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        const double d = v[i] - mean;
        squares += d * d;
    }
    // A single value gets an SD of 0 instead of a division by zero; n itself must be at least 1.
    sd = n > 1 ? std::sqrt(squares / (n - 1)) : 0.0;
    sem = sd / std::sqrt(static_cast<double>(n));
    return true;
}

// The pair loop: N, N2, C2 and the kept slopes. A refusal of the store, or
// the highest count reached, sets overflow: the pairs of the later rows
// are not looked at.
bool CountSlopes(const double* x, const double* y, int32_t n, PassingBablokLine& line)
{
    uint64_t N = 0, N2 = 0, C2 = 0, stored = 0;
    bool overflow = line.overflow;
    for (int32_t i = 1; i < n && !overflow; ++i) {
        const double xi = x[i], yi = y[i];
        for (int32_t j = i + 1; j <= n; ++j) {
            if (PollThrottleStep()) return false;
            const double xj = x[j], yj = y[j];
            // Identical points define no slope and are left out of both counts.
            if (xi == xj && yi == yj) continue;
            const double s = PairSlope(yi, yj, xi, xj);
            // A slope of exactly -1 is not counted at all. Slopes below -1 are counted in N but
            // not stored, and the median's position relies on that difference.
            if (s != -1.0) {
                ++N;
                if (s > -1.0) {
                    if (stored >= kPassingBablokMostSlopes ||
                        !PutBufferedValue(static_cast<uint32_t>(stored + 1), s)) {
                        overflow = true;
                        break;
                    }
                    ++stored;
                }
            }
            // The same slope with X and Y exchanged. Only its counts are kept, to check later that
            // the exchanged regression would have a median among its slopes above -1 as well.
            const double r = PairSlope(xi, xj, yi, yj);
            if (r != -1.0 && N2 < kPassingBablokMostSlopes) {
                ++N2;
                if (r > -1.0) ++C2;
            }
        }
    }
    line.slopeCount = N;
    line.reverseCount = N2;
    line.reverseAbove = C2;
    line.storedCount = stored;
    line.overflow = overflow;
    return true;
}

// Positions start at 1 in the sorted buffer. A position outside the stored slopes gives the
// missing value, which is how a confidence limit that falls beyond them becomes missing.
double StoredSlope(uint64_t position, uint64_t stored)
{
    if (position < 1 || position > stored) return kMissingReal;
    return GetBufferedValue(static_cast<uint32_t>(position));
}

// The median of y - slope x into a work vector; false on a stop.
bool InterceptAt(const double* x, const double* y, int32_t n, double slope, int32_t vector, double& a)
{
    double* v = GetWorkVector(vector);
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        v[i] = y[i] - slope * x[i];
    }
    // The sort destroys the case order of the vector, so nothing may match its elements with cases
    // afterwards.
    return SortedMedian(vector, n, a);
}

// The cusum test: the scores of the cases above and below the line in the
// order of their positions along it; P stays missing when every case lies
// on one side of the line or on it. The positions are left in vector 5.
bool CusumLinearity(const double* x, const double* y, int32_t n, PassingBablokLine& line)
{
    const double a = line.a, b = line.b;
    int64_t above = 0, below = 0;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        const double fit = a + b * x[i];
        if (y[i] > fit) ++above;
        else if (y[i] < fit) ++below;
    }
    double* score = GetWorkVector(kWorkVector);
    double* t = GetWorkVector(kHighSlopeVector);
    double* t4 = GetWorkVector(kLowSlopeVector);
    // The two scores are weighted so that they sum to zero over all cases. With 4 cases above and
    // 9 below, each one above scores 1.5 and each one below -0.667, giving 6 - 6 = 0.
    const double up = above > 0 && below > 0 ? std::sqrt(static_cast<double>(below) / above) : 0.0;
    const double down = above > 0 && below > 0 ? -std::sqrt(static_cast<double>(above) / below) : 0.0;
    const double root = b == 0 ? 1.0 : std::sqrt(1.0 + 1.0 / (b * b));
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        const double fit = a + b * x[i];
        score[i] = y[i] > fit ? up : y[i] < fit ? down : 0.0;
        // The position is that of the case's perpendicular projection on the line, measured from
        // the intercept. With a = 0 and b = 1 the point (3, 5) stands at 8 / 1.414 = 5.66. A
        // horizontal line would divide by zero, so there x itself gives the order.
        t[i] = b == 0 ? x[i] : (y[i] + x[i] / b - a) / root;
        // The copy in vector 4 is sorted together with the scores, while vector 5 keeps the
        // positions in case order for ranking the residuals later.
        t4[i] = t[i];
    }
    if (above == 0 || below == 0) return true;
    if (!SortWorkVectorPairValuesOnly(kLowSlopeVector, kWorkVector, n)) return false;
    double sum = 0, largest = 0;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        sum += score[i];
        // Absolute values are compared because a run of cases on either side of the line is
        // evidence against linearity.
        largest = std::fmax(largest, std::fabs(sum));
    }
    // Cases exactly on the line score 0 and do not count towards the sample size of the test.
    const int64_t off = above + below;
    KolmogorovSmirnovProbability(largest / static_cast<double>(off), static_cast<int32_t>(off), line.linearityP);
    return true;
}

// Leaves the predicted values in vector 4 and the residuals in vectors 3 and 9, all in case order.
// Vector 3 is later sorted by rank or reused by the bootstrap; vector 9 is not touched again here.
bool Residuals(const double* x, const double* y, int32_t n, bool perpendicular, PassingBablokLine& line)
{
    double* predicted = GetWorkVector(kPredictedVector);
    double* residual = GetWorkVector(kWorkVector);
    double* kept = GetWorkVector(kResidualVector);
    // Dividing by this factor turns a vertical distance into the perpendicular one: with b = 1 a
    // vertical residual of 2 becomes 2 / 1.414 = 1.41.
    const double scale = perpendicular ? std::sqrt(1.0 + line.b * line.b) : 1.0;
    double squares = 0;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        predicted[i] = line.a + line.b * x[i];
        residual[i] = (y[i] - predicted[i]) / scale;
        kept[i] = residual[i];
        squares += residual[i] * residual[i];
    }
    // A fitted line needs more than two counted slopes and so at least three cases, which keeps
    // the divisor above zero.
    line.residualSd = std::sqrt(squares / (n - 2));
    return true;
}

// The sorted copy of a variable: its median, minimum and maximum.
bool OrderStatistics(int32_t source, int32_t n, double& median, double& low, double& high)
{
    CopyWorkVector(source, kWorkVector, n);
    if (!SortedMedian(kWorkVector, n, median)) return false;
    low = GetWorkValue(kWorkVector, 1);
    high = GetWorkValue(kWorkVector, n);
    return true;
}

} // namespace

// Returns false only for a stop or a failed sort. A line that cannot be fitted returns true with
// fitOk off: overflow says the slopes did not fit, notComputable that the median is undefined, and
// neither flag that there were fewer than three slopes. Bootstrap mode computes only the means,
// the slope and the intercept, so the other fields keep their starting values.
bool EstimatePassingBablokLine(bool bootstrapMode, int32_t xVector, int32_t yVector, int32_t n, bool perpendicular,
                               PassingBablokLine& line)
{
    line = PassingBablokLine{};
    line.fitOk = true;
    line.linearityP = kMissingReal;
    line.aLow = line.aHigh = line.bLow = line.bHigh = kMissingReal;
    if (!bootstrapMode) {
        if (!OrderStatistics(xVector, n, line.medianX, line.xMin, line.xMax)) return false;
        if (!OrderStatistics(yVector, n, line.medianY, line.yMin, line.yMax)) return false;
    }
    const double* x = GetWorkVector(xVector);
    const double* y = GetWorkVector(yVector);
    if (!MeanAndSd(x, n, line.meanX, line.sdX, line.semX)) return false;
    if (!MeanAndSd(y, n, line.meanY, line.sdY, line.semY)) return false;
    // A store that cannot hold the slopes is never used for a median of a
    // cut set: the run says so instead.
    line.overflow = !OpenValueBuffer(n, true);
    // From the opening of the buffer onwards, each way out must close it, also when it was refused
    // or the user stopped.
    if (!CountSlopes(x, y, n, line)) {
        CloseValueBuffer();
        return false;
    }
    line.fitOk = !line.overflow && line.slopeCount > 2;
    if (!line.fitOk) {
        CloseValueBuffer();
        return true;
    }
    const uint64_t N = line.slopeCount, stored = line.storedCount;
    // The median needs position N / 2 + 1 among the stored slopes. With N = 10 and only 5 stored,
    // position 6 does not exist, because half of the slopes lie below -1, and no line is given.
    // The second condition applies a similar check to the exchanged slopes.
    if (N / 2 >= stored || line.reverseCount / 2 > line.reverseAbove) {
        line.notComputable = true;
        line.fitOk = false;
        CloseValueBuffer();
        return true;
    }
    if (!SortBufferedValues(static_cast<uint32_t>(stored))) {
        CloseValueBuffer();
        return false;
    }
    // The stored slopes begin after the K slopes below -1, so an ordinary median position in them
    // is the median of all slopes shifted by K. With N = 10 and 8 stored, K is 2, and stored
    // positions 5 and 6 are positions 7 and 8 of the full order.
    line.b = N % 2 == 1 ? StoredSlope((N + 1) / 2, stored)
                        : (StoredSlope(N / 2, stored) + StoredSlope(N / 2 + 1, stored)) / 2.0;
    // Catches the mean of two vertical slopes, whose sum overflows to infinity.
    if (IsMissing(line.b)) {
        line.notComputable = true;
        line.fitOk = false;
        CloseValueBuffer();
        return true;
    }
    if (!bootstrapMode) {
        const double nn = n;
        // The normal approximation for the ranks of the slope limits. For 10 cases with 45 slopes
        // C is 1.96 times the root of 125, or 21.9; m1 is then 12 and m2 is 34.
        const double C = kZ * std::sqrt(nn * (nn - 1) * (2 * nn + 5) / 18.0);
        const double m1 = std::trunc((static_cast<double>(N) - C) / 2.0 + 0.5);
        const double m2 = static_cast<double>(N) - m1 + 1;
        // In a small sample the ranks can fall outside the slopes: 4 cases with 6 slopes give m1 =
        // 0 and m2 = 7, and both limits stay missing.
        line.bLow = m1 >= 1 ? StoredSlope(static_cast<uint64_t>(m1), stored) : kMissingReal;
        line.bHigh = m2 >= 1 ? StoredSlope(static_cast<uint64_t>(m2), stored) : kMissingReal;
    }
    CloseValueBuffer();
    if (!InterceptAt(x, y, n, line.b, kWorkVector, line.a)) return false;
    if (IsMissing(line.a)) {
        line.notComputable = true;
        line.fitOk = false;
        return true;
    }
    // Stopping here also keeps a resample from overwriting vectors 4, 5 and 9.
    if (bootstrapMode) return true;
    // The limits cross over: for positive x a smaller slope leaves larger values of y - b x, so
    // the low slope gives the high intercept and the high slope the low one. A missing slope limit
    // leaves its intercept limit missing.
    if (line.bLow != kMissingReal && !InterceptAt(x, y, n, line.bLow, kLowSlopeVector, line.aHigh)) return false;
    if (line.bHigh != kMissingReal && !InterceptAt(x, y, n, line.bHigh, kHighSlopeVector, line.aLow)) return false;
    // Must come before the residuals, since it sorts scratch data in vectors 3 and 4, where the
    // residuals and predicted values are then left for the caller.
    if (!CusumLinearity(x, y, n, line)) return false;
    return Residuals(x, y, n, perpendicular, line);
}

// Percentile bootstrap: refits the line on resamples and takes the 2.5 and 97.5 percentiles of the
// results as 95% limits. The same seed and data repeat the same resamples. It overwrites vector 3,
// so the residuals must have been used by then. When it is stopped among the replicates, the
// limits passed in remain as they were.
bool BootstrapPassingBablokLine(bool coefficients, bool predictions, int32_t replications, int32_t seed,
                                int32_t xVector, int32_t yVector, int32_t n, double& aLow, double& aHigh,
                                double& bLow, double& bHigh, PassingBablokPrediction* triplets)
{
    SeedRandom(static_cast<uint32_t>(seed));
    const double* x = GetWorkVector(xVector);
    const double* y = GetWorkVector(yVector);
    double* rx = GetWorkVector(kResampleXVector);
    double* ry = GetWorkVector(kResampleYVector);
    double* as = GetWorkVector(kBootInterceptVector);
    double* bs = GetWorkVector(kBootSlopeVector);
    int32_t counted = 0;
    for (int32_t r = 1; r <= replications; ++r) {
        // Esc ends the whole run: a bootstrap of many replicates of a large
        // sample must be stoppable.
        if (HookCancels(1, r) || LongOperation.CancelRequested) return false;
        for (int32_t i = 1; i <= n; ++i) {
            // One index draws x and y together, so a case stays a pair and may occur several times
            // in a resample.
            const uint32_t k = RandomOneToN(static_cast<uint32_t>(n));
            rx[i] = x[k];
            ry[i] = y[k];
        }
        PassingBablokLine line;
        // The perpendicular option is passed as false because bootstrap mode returns before
        // residuals are computed. A failure without a stop costs only this replicate.
        if (!EstimatePassingBablokLine(true, kResampleXVector, kResampleYVector, n, false, line)) {
            if (LongOperation.CancelRequested) return false;
            continue;
        }
        // Resamples without a line are skipped, and the results are packed from 1 to counted so
        // that the percentiles see no gaps.
        if (!line.fitOk) continue;
        ++counted;
        as[counted] = line.a;
        bs[counted] = line.b;
        for (int32_t t = 0; t < kPassingBablokPredictions; ++t)
            if (triplets && triplets[t].x != kMissingReal)
                SetWorkValue(kBootPredictionVector + t, counted, line.a + line.b * triplets[t].x);
    }
    auto limits = [counted](int32_t vector, double& low, double& high) {
        low = high = kMissingReal;
        // Without a single usable replicate the limits are missing; they do not fall back to the
        // ones computed earlier.
        if (counted < 1 || !SortWorkVectorValuesOnly(vector, counted)) return;
        WorkVectorPercentile(vector, counted, 2.5, low);
        WorkVectorPercentile(vector, counted, 97.5, high);
    };
    if (coefficients) {
        limits(kBootInterceptVector, aLow, aHigh);
        limits(kBootSlopeVector, bLow, bHigh);
    }
    if (predictions && triplets)
        for (int32_t t = 0; t < kPassingBablokPredictions; ++t)
            if (triplets[t].x != kMissingReal) limits(kBootPredictionVector + t, triplets[t].lower, triplets[t].upper);
    // An Esc during the sorting of the results has only left limits missing, so the flag is looked
    // at once more here.
    return !LongOperation.CancelRequested;
}

namespace {

void WriteNoData(const R& r)
{
    ShortReportRow rows[8] = {};
    rows[0] = {WideView(r.variableX), IDS_PB_METHOD_X};
    rows[1] = {WideView(r.variableY), IDS_PB_METHOD_Y};
    WriteNoDataReport(kPassingBablokReportId, IDS_VARS_TITLE_PASSING_BABLOK, r.n, false, 0, rows,
                      ShortReportRow{WideView(r.filter), IDS_LABEL_FILTER}, ShortReportRow{});
}

// Both subgroup arrays of a record, or none and no subgroups.
bool NewSubgroupArrays(R& r)
{
    // Element 0 of the names holds the subgroup variable's own label, and the subgroups start at
    // 1, hence the extra element.
    r.subgroupNames = new (std::nothrow) NameString[static_cast<size_t>(r.subgroupCount) + 1];
    r.caseSubgroups = NewArray<uint8_t>(static_cast<int64_t>(r.n) + 1);
    if (r.subgroupNames && r.caseSubgroups) return true;
    // Both arrays are needed together, so if either is refused the other is released as well and
    // the record is marked as having no subgroups.
    delete[] r.subgroupNames;
    std::free(r.caseSubgroups);
    r.subgroupNames = nullptr;
    r.caseSubgroups = nullptr;
    r.hasSubgroups = 0;
    r.subgroupCount = 0;
    return false;
}

// The subgroups' names and each case's subgroup; without either array the
// graphs are drawn without subgroups.
void TakeSubgroups(R& r)
{
    if (!r.hasSubgroups || !NewSubgroupArrays(r)) return;
    // Names and group bytes come from what the last grouped read left behind, so this must run
    // before another read replaces it.
    CopyCategoryNames(r.subgroupNames, r.subgroupCount + 1);
    if (!GetVariableOrFilterLabel(kVariablesList, true, WideView(r.subgroupVariable), r.subgroupNames[0]))
        CopyString(r.subgroupNames[0], WideView(r.subgroupVariable));
    CopyGroupBytesMapped(r.n, r.caseSubgroups, r.n + 1);
}

// Copies the line whether or not it was fitted, so the flags tell which fields mean something. The
// axis limits start equal to the data limits; only the axis copies are widened afterwards.
void TakeLine(R& r, const PassingBablokLine& line)
{
    r.xAxisMin = r.xDataMin = line.xMin;
    r.yAxisMin = r.yDataMin = line.yMin;
    r.xAxisMax = r.xDataMax = line.xMax;
    r.yAxisMax = r.yDataMax = line.yMax;
    r.meanX = line.meanX;
    r.meanY = line.meanY;
    r.medianX = line.medianX;
    r.medianY = line.medianY;
    r.sdX = line.sdX;
    r.sdY = line.sdY;
    r.semX = line.semX;
    r.semY = line.semY;
    r.intercept = line.a;
    r.slope = line.b;
    r.interceptLow = line.aLow;
    r.interceptHigh = line.aHigh;
    r.slopeLow = line.bLow;
    r.slopeHigh = line.bHigh;
    r.residualSd = line.residualSd;
    r.linearityP = line.linearityP;
    r.fitOk = line.fitOk ? 1 : 0;
    r.overflow = line.overflow ? 1 : 0;
    r.notComputable = line.notComputable ? 1 : 0;
}

// The scatter diagram's points; false on a stop. Without memory the
// diagram is dropped after the message.
bool ScatterPoints(R& r)
{
    r.graphKind = kPassingBablokScatterKind;
    FixAxisRange(r.xAxisMin, r.xAxisMax);
    FixAxisRange(r.yAxisMin, r.yAxisMax);
    r.points = NewArray<PassingBablokPoint>(static_cast<int64_t>(r.n) + 1);
    if (!r.points) {
        ShowOutOfMemoryError(nullptr);
        r.scatterWanted = 0;
        return true;
    }
    const double* x = GetWorkVector(kXVector);
    const double* y = GetWorkVector(kYVector);
    for (int32_t i = 1; i <= r.n; ++i) {
        if (PollThrottleStep()) return false;
        r.points[i] = PassingBablokPoint{x[i], y[i]};
    }
    return true;
}

// Copies elements 0 to n; the result belongs to the caller and is null without memory.
int32_t* CopyRows(const int32_t* rows, int32_t n)
{
    int32_t* copy = NewArray<int32_t>(static_cast<int64_t>(n) + 1);
    if (copy && rows) std::memcpy(copy, rows, (static_cast<size_t>(n) + 1) * sizeof(int32_t));
    return copy;
}

// The residual plot's record: a copy of the first with its own arrays, the
// residuals (vector 3) by X or by their rank along the line (the positions
// of the cusum, vector 5, which the residuals are sorted by). False on a
// stop.
bool ResidualRecord(R& r, R& q)
{
    // The copied pointers still belong to the first record and must be cleared at once, or
    // releasing both records would free the same arrays twice.
    std::memcpy(&q, &r, sizeof(R));
    q.points = nullptr;
    q.caseRows = nullptr;
    q.subgroupNames = nullptr;
    q.caseSubgroups = nullptr;
    q.popup = nullptr;
    q.graphKind = kPassingBablokResidualKind;
    const int32_t n = r.n;
    // Positions along the line exist even when the cusum test had no
    // cases on both sides (CusumLinearity writes them before it decides).
    const bool byRank = q.residualsByRank != 0;
    if (byRank) {
        // The subgroup bytes move with the rows: mapped again below.
        if (!SortWorkVectorPair(kHighSlopeVector, kWorkVector, n, true)) return false;
        q.caseRows = CopyRows(WorkRowNumbers, n);
    } else {
        q.caseRows = CopyRows(r.caseRows, n);
    }
    if (r.hasSubgroups && r.subgroupNames) {
        // If memory is refused only the residual plot loses its subgroups; the first record keeps
        // its own.
        if (NewSubgroupArrays(q)) {
            for (int32_t g = 0; g <= r.subgroupCount; ++g) q.subgroupNames[g] = r.subgroupNames[g];
            if (byRank)
                CopyGroupBytesMapped(n, q.caseSubgroups, n + 1);
            else
                std::memcpy(q.caseSubgroups, r.caseSubgroups, static_cast<size_t>(n) + 1);
        }
    }
    q.points = NewArray<PassingBablokPoint>(static_cast<int64_t>(n) + 1);
    if (!q.points) {
        ShowOutOfMemoryError(nullptr);
        return true;
    }
    const double* x = GetWorkVector(kXVector);
    const double* e = GetWorkVector(kWorkVector);
    // The range starts at 0 and only grows, so the zero line of the residuals is always inside the
    // plot.
    q.yAxisMin = 0;
    q.yAxisMax = 0;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        // By rank the residuals have been reordered while X has not, so x[i] would belong to
        // another case and the rank itself is plotted.
        q.points[i] = PassingBablokPoint{byRank ? static_cast<double>(i) : x[i], e[i]};
        q.yAxisMin = std::fmin(q.yAxisMin, e[i]);
        q.yAxisMax = std::fmax(q.yAxisMax, e[i]);
    }
    if (byRank) {
        q.xAxisMin = 1;
        q.xAxisMax = n;
    } else {
        q.xAxisMin = r.xDataMin;
        q.xAxisMax = r.xDataMax;
    }
    FixAxisRange(q.xAxisMin, q.xAxisMax);
    FixAxisRange(q.yAxisMin, q.yAxisMax);
    return true;
}

// Spearman's rho on copies of X and Y; an Esc there leaves rho missing
// and the run goes on.
void Spearman(R& r)
{
    r.spearmanRho = r.spearmanP = r.spearmanLow = r.spearmanHigh = kMissingReal;
    CopyWorkVector(kXVector, kSpearmanXVector, r.n);
    CopyWorkVector(kYVector, kSpearmanYVector, r.n);
    // The ranking carries the rows and group bytes: they are the graphs'
    // and are kept aside.
    SaveRowNumbers(r.n);
    double rho = 0, p = kMissingReal, low = kMissingReal, high = kMissingReal;
    const bool stopped = HookCancels(2, 0) ||
                         (!ComputeSpearmanCorrelation(kSpearmanXVector, kSpearmanYVector, r.n, rho, p, low, high) &&
                          LongOperation.CancelRequested);
    RestoreRowNumbers(r.n);
    if (stopped) {
        // The flag has to be cleared, otherwise the bootstrap that may follow would stop at its
        // first replicate.
        LongOperation.CancelRequested = false;
        return;
    }
    r.spearmanRho = rho;
    r.spearmanP = p;
    r.spearmanLow = low;
    r.spearmanHigh = high;
}

} // namespace

// Returns false when the user stopped, the data could not be read or a message page was written
// instead. Arrays taken up to then stay in the records, to be released with
// ReleasePassingBablokArrays.
bool ComputePassingBablokRegression(PassingBablokRecord& r, PassingBablokRecord* residual, bool scatterWanted,
                                    bool residualWanted)
{
    BeginLongOperation(-1, true);
    int32_t selected = 0;
    r.n = 0;
    if (!ReadVariablePairByGroups(WideView(r.variableX), WideView(r.variableY), WideView(), WideView(r.filter),
                                  WideView(), WideView(r.subgroupVariable), kNoGroupLimit, kXVector, kYVector, 0, r.n,
                                  selected))
        return false;
    // With fewer than three cases there can be no more than one slope, and the residual SD would
    // have no degrees of freedom.
    if (r.n < 3) {
        WriteNoData(r);
        return false;
    }
    r.hasSubgroups = r.subgroupVariable[0] != 0 ? 1 : 0;
    r.subgroupCount = r.hasSubgroups ? CountCategories() : 0;
    if (r.subgroupCount > kPassingBablokMaximumSubgroups) {
        WriteMessageReport(kPassingBablokReportId, IDS_VARS_TITLE_PASSING_BABLOK, IDS_PB_SUBGROUPS_LIMIT,
                           WideView(r.subgroupVariable), kPassingBablokMaximumSubgroups);
        r.subgroupCount = 0;
        return false;
    }
    r.dataStamp = TakeDataStamp();
    r.fitOk = r.notComputable = r.overflow = 0;
    r.computed = 1;
    if (r.subgroupCount == 0) r.hasSubgroups = 0;
    // Taken while the row numbers are still in reading order, which matches points built from
    // vectors 1 and 2.
    r.caseRows = CopyRows(WorkRowNumbers, r.n);
    TakeSubgroups(r);
    PassingBablokLine line;
    if (!EstimatePassingBablokLine(false, kXVector, kYVector, r.n, r.perpendicular != 0, line)) return false;
    TakeLine(r, line);
    r.valuesFile[0] = 0;
    // Has to happen before the residual plot and the bootstrap: at this point vectors 3 and 4
    // still hold residuals and predicted values in the order of the row numbers.
    if (r.fitOk)
        SaveLinkValuesFile(WideSpan(r.valuesFile, kPathCapacity), kValuesCode, WideView(u"PASSING_BABLOK"), r.n,
                           WorkRowNumbers, kWorkVector, kPredictedVector, true, true, r.residualSd);
    if (scatterWanted && !ScatterPoints(r)) return false;
    if (residualWanted && residual && r.fitOk) {
        // The rank sort moves the rows and group bytes: the scatter
        // diagram keeps its own copies taken above.
        SaveRowNumbers(r.n);
        const bool done = ResidualRecord(r, *residual);
        // Restored before a stop is acted on, so the shared row numbers are back in reading order
        // on both paths.
        RestoreRowNumbers(r.n);
        if (!done) return false;
    }
    // Runs after the residual record because it overwrites the positions in vector 5. It is also
    // run unasked when the slopes allowed no line.
    if (r.spearmanWanted || r.notComputable) Spearman(r);
    if (r.fitOk && (r.bootstrapCoefficients || r.bootstrapPredictions)) {
        // Goes last since it reuses vector 3, and it replaces the limits from the normal
        // approximation in the record.
        if (!BootstrapPassingBablokLine(r.bootstrapCoefficients != 0, r.bootstrapPredictions != 0, r.replications,
                                        r.seed, kXVector, kYVector, r.n, r.interceptLow, r.interceptHigh,
                                        r.slopeLow, r.slopeHigh, r.predictions))
            return false;
        // The residual record was copied before the bootstrap ran, so the new limits are carried
        // over. Its graph kind shows that it was really filled.
        if (residual && residual->graphKind == kPassingBablokResidualKind) {
            residual->interceptLow = r.interceptLow;
            residual->interceptHigh = r.interceptHigh;
            residual->slopeLow = r.slopeLow;
            residual->slopeHigh = r.slopeHigh;
            std::memcpy(residual->predictions, r.predictions, sizeof r.predictions);
        }
    }
    // Until here the residual record still needed these arrays as its source; without a scatter
    // diagram nothing else in the record uses them.
    if (!scatterWanted) {
        std::free(r.caseRows);
        delete[] r.subgroupNames;
        std::free(r.caseSubgroups);
        r.caseRows = nullptr;
        r.subgroupNames = nullptr;
        r.caseSubgroups = nullptr;
    }
    return true;
}

// Frees only the arrays, not the record itself. The pointers are cleared, so a second call does
// nothing more.
void ReleasePassingBablokArrays(PassingBablokRecord& r)
{
    std::free(r.points);
    std::free(r.caseRows);
    delete[] r.subgroupNames;
    std::free(r.caseSubgroups);
    r.points = nullptr;
    r.caseRows = nullptr;
    r.subgroupNames = nullptr;
    r.caseSubgroups = nullptr;
    // The window closes its pop-up itself.
    r.popup = nullptr;
}

// Passing null removes the hook. It is asked before each bootstrap replicate, as stage 1 with the
// replicate's number, and before Spearman's correlation, as stage 2.
void SetPassingBablokCancelHook(PassingBablokCancelHook hook) { g_cancelHook = hook; }
