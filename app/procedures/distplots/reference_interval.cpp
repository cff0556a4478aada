/*
 * Computes a reference interval for one variable, writes its report and, when asked, opens its
 * graph. ComputeReferenceInterval reads the values into a numbered work vector, sorts them, keeps
 * a measured copy, transforms them in place, and then takes moments, percentiles, a normality test
 * and, on request, the robust limits with bootstrap intervals. The steps share the record and the
 * work vectors, so their order matters: the normality test needs the moments and the robust method
 * needs the median. RunReferenceInterval starts from the menu or a script, RerunReferenceInterval
 * from a saved item; both compute first, then show the report, then the graph. A false result ends
 * the run before the report is written.
 */
#include "app/procedures/distplots/reference_interval.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/formula/random_numbers.h"
#include "app/framework/analysis_types.h"
#include "app/framework/one_variable_dialog.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/report_links.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_arguments.h"
#include "app/framework/short_reports.h"
#include "app/probability/probability.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/common/normality_tests.h"
#include "app/procedures/common/summary_statistics.h"
#include "app/procedures/distplots/reference_interval_graph.h"
#include "app/procedures/distplots/reference_interval_report.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/order_statistics.h"
#include "app/statsupport/percentiles.h"
#include "app/statsupport/work_vectors.h"
#include "lang/framework_ids.h"
#include "lang/worksheet_ids.h"

// The position here is the position in the record's percentiles array, so reordering moves the
// stored results. ReferencePercentileSlot looks a value up by exact equality: each entry of
// kPercentileOrder has to occur here written as the same number, or its slot would be -1.
const double kReferencePercentiles[20] = {75,  25,   10,   90,    0.5,  99.5,  2.5,    1,     97.5, 5,
                                          95,  99,   0.05, 0.1,   0.005, 0.01, 99.95, 99.9, 99.995, 99.99};

namespace {

using R = ReferenceIntervalRecord;

// Work vectors are used from index 1 to n. This one holds the sorted values, and TransformValues
// overwrites it with the transformed ones.
constexpr int32_t kAnalysedVector = 1;
// Refilled for each bootstrap replication, while the analysed values it draws from stay unchanged.
constexpr int32_t kResampleVector = 2;
constexpr int32_t kUpperLimitsVector = 3;
constexpr int32_t kLowerLimitsVector = 4;
// The analysed values in ascending order for the normality tests when the
// transformation reverses their order.
constexpr int32_t kAscendingVector = 5;
// The sorted values as they were before the transformation; the graph takes them unless the
// logarithm is used.
constexpr int32_t kMeasuredVector = 9;
// Scratch space that every call of ComputeBiweightReferenceLimits overwrites, for the sample and
// for each resample alike.
constexpr int32_t kDeviationsVector = 29;
// Rows of the three tables below. A level is a row index, and row 1 with its two-sided tail of
// 0.025 is the 95% interval.
constexpr int32_t kLevels = 5;

// The order in which the percentiles are taken (the median, p = 50, is
// the record's own field).
constexpr double kPercentileOrder[] = {25, 75, 0.5, 99.5, 2.5, 97.5, 5, 95, 1, 99, 10, 90,
                                       0.05, 0.1, 0.005, 0.01, 99.95, 99.9, 99.995, 99.99};

// One-tail proportion: two-sided, one limit.
constexpr double kTail[kLevels][2] = {
    {0.05, 0.1}, {0.025, 0.05}, {0.005, 0.01}, {0.0005, 0.001}, {0.00005, 0.0001}};
// Standard normal deviates with the tail of the same cell in kTail above them: 1.959964 leaves
// 0.025, 1.644854 leaves 0.05. A change in one table needs the same change in the other.
constexpr double kZ[kLevels][2] = {{1.644854, 1.281552},
                                   {1.959964, 1.644854},
                                   {2.575829, 2.326348},
                                   {3.290526731, 3.090232306},
                                   {3.890591886, 3.719016485}};
// Percentiles: two-sided lower, two-sided upper, lower only, upper only.
constexpr double kLimitPercentile[kLevels][4] = {{5, 95, 10, 90},
                                                 {2.5, 97.5, 5, 95},
                                                 {0.5, 99.5, 1, 99},
                                                 {0.05, 99.95, 0.1, 99.9},
                                                 {0.005, 99.995, 0.01, 99.99}};

// Guards the table lookups, since a level outside 0 to 4 would read beyond the rows.
bool ValidLevel(int32_t level) { return level >= 0 && level < kLevels; }
// Sides 1 is a lower limit only and 2 an upper limit only; any other value counts as two-sided.
int32_t SideColumn(int32_t sides) { return sides == 1 || sides == 2 ? 1 : 0; }

bool Stopped() { return PollThrottleStep(); }

// --- the counted arrays ---

template <typename T>
T* NewCountedArray(int32_t n)
{
    // One element more than n because the arrays are used from index 1. For n = 100 the stored
    // count is 101, and the zeroed block has room for 102 elements after its 8-byte head.
    const size_t count = static_cast<size_t>(n) + 1;
    auto* block = static_cast<uint64_t*>(std::calloc(1, sizeof(uint64_t) + (count + 1) * sizeof(T)));
    if (!block) return nullptr;
    // The count sits just before the first element, so the pointer handed out is not the one
    // calloc returned; only FreeCountedArray may release it.
    block[0] = count;
    return reinterpret_cast<T*>(block + 1);
}

template <typename T>
void FreeCountedArray(T*& array)
{
    // Steps back over the 8-byte count to the address calloc returned. Setting the pointer to null
    // afterwards makes a second call do nothing.
    if (array) std::free(reinterpret_cast<uint64_t*>(array) - 1);
    array = nullptr;
}

// Runs both before new arrays are made and as the release step of the procedure specification, so
// it has to cope with arrays that were never allocated.
void ReleaseGraphArrays(R& r)
{
    FreeCountedArray(r.graphValues);
    FreeCountedArray(r.graphRows);
}

// --- reading and transforming ---

void WriteNoData(const R& r)
{
    ShortReportRow rows[8] = {};
    rows[0] = {WideView(r.variable), IDS_LABEL_VARIABLE};
    WriteNoDataReport(kReferenceIntervalReportId, IDS_ADVANCED_TITLE_REFERENCE_INTERVAL, r.n, false, 0, rows,
                      ShortReportRow{WideView(r.filter), IDS_LABEL_FILTER}, ShortReportRow{});
}

// The analysed values in place; false on a stop or, after the invalid-row
// page, for the first value the transformation cannot take.
bool TransformValues(R& r)
{
    // With both flags set the logarithm wins and lambda and the shift are ignored; the other
    // functions here test the flags in the same order.
    if (!r.logTransform && !r.powerTransform) return true;
    double* x = GetWorkVector(kAnalysedVector);
    for (int32_t i = 1; i <= r.n; ++i) {
        if (Stopped()) return false;
        // Cleared for each value, so that an error left by earlier arithmetic is not charged to
        // this row.
        ClearMathError();
        const double value = x[i];
        bool ok = true;
        if (r.logTransform) {
            x[i] = CheckedLog10(value);
            ok = value > 0;
        } else if (r.lambda == 0) {
            // Lambda 0 stands for the logarithm of the shifted value, as a power of 0 would turn
            // every value into 1.
            x[i] = CheckedLog10(value + r.shift);
            ok = value + r.shift > 0;
        } else {
            // The plain power, without the subtraction and division of the usual Box-Cox formula:
            // with lambda 0.5 and shift 1 a value of 8 becomes 3. BackTransformReferenceValue
            // inverts exactly this form.
            x[i] = CheckedPower(value + r.shift, r.lambda);
        }
        ok = ok && IsMathOk() && std::isfinite(x[i]);
        ClearMathError();
        if (!ok) {
            // The row number is looked up with the index in the sorted vector, so it names the
            // worksheet row only while WorkRowNumbers is in the same order as the values.
            WriteInvalidRowReportFor(1, kReferenceIntervalReportId, IDS_ADVANCED_TITLE_REFERENCE_INTERVAL,
                                     WideView(r.variable), WideView(), WorkRowNumbers ? WorkRowNumbers[i] : 0);
            return false;
        }
    }
    return true;
}

// Mean, spread and the moment tests; false on a stop.
bool ComputeMoments(R& r)
{
    const double* x = GetWorkVector(kAnalysedVector);
    const int32_t n = r.n;
    long double sum = 0;
    for (int32_t i = 1; i <= n; ++i) sum += x[i];
    r.mean = static_cast<double>(sum / n);
    // With equal values the spread and the shape figures keep the zeros, and the P values the
    // missing mark, that ComputeReferenceInterval set beforehand.
    if (r.maximum == r.minimum || n < 2) return true;
    long double s2 = 0, s3 = 0, s4 = 0;
    for (int32_t i = 1; i <= n; ++i) {
        if (Stopped()) return false;
        // Deviations are taken from the final mean in a second pass. For 1, 2, 6 the mean is 3,
        // the deviations are -2, -1, 3, and the sums are s2 = 14, s3 = 18, s4 = 98; the variance
        // is 14 / 2 = 7.
        const long double e = x[i] - r.mean;
        const long double e2 = e * e;
        s2 += e2;
        s3 += e2 * e;
        s4 += e2 * e2;
    }
    r.variance = static_cast<double>(s2 / (n - 1));
    r.sd = std::sqrt(r.variance);
    r.se = r.sd / std::sqrt(static_cast<double>(n));
    // Different measured values can still become equal after the transformation; the negated test
    // also stops on a spread that is not a number.
    if (!(r.sd > 0)) return true;
    // The skewness and kurtosis tests of the summary statistics, on the
    // same sums.
    SummaryStatisticsRecord moments{};
    // The fields go in holding the raw sums of powers, not finished statistics, and are read back
    // only after both tests have run.
    moments.n = n;
    moments.workSum = static_cast<double>(s2);
    moments.skewness = static_cast<double>(s3);
    moments.kurtosis = static_cast<double>(s4);
    moments.skewnessZ = moments.kurtosisZ = kMissingReal;
    ComputeSkewnessTest(moments);
    ComputeKurtosisTest(moments);
    // Skewness is kept from 3 values on and kurtosis from 4; below that the record's zero stays.
    // The z and P values are copied only when their own test was done.
    if (n > 2) r.skewness = moments.skewness;
    if (moments.skewnessTestDone) {
        r.skewnessZ = moments.skewnessZ;
        r.skewnessP = moments.skewnessP;
    }
    if (n > 3) r.kurtosis = moments.kurtosis;
    if (moments.kurtosisTestDone) {
        r.kurtosisZ = moments.kurtosisZ;
        r.kurtosisP = moments.kurtosisP;
    }
    return true;
}

void ComputePercentiles(R& r)
{
    // The sign carries the choice of percentile method: with the clsi flag 2.5 is passed as -2.5.
    // The median is asked for with plain 50 either way.
    const double sign = r.clsi ? -1.0 : 1.0;
    for (double p : kPercentileOrder) {
        // Reset for each percentile, so that a call that sets nothing leaves a missing value
        // rather than the previous percentile.
        double value = kMissingReal;
        WorkVectorPercentile(kAnalysedVector, r.n, sign * p, value);
        r.percentiles[ReferencePercentileSlot(p)] = value;
    }
    double median = kMissingReal;
    WorkVectorPercentile(kAnalysedVector, r.n, 50.0, median);
    r.median = median;
}

// Works on the moments already in the record, so it must follow ComputeMoments. A test number
// outside 1 to 5 means no test and leaves the P value missing and both texts empty.
void RunNormalityTest(R& r)
{
    r.normalityP = kMissingReal;
    r.normalityText1[0] = r.normalityText2[0] = 0;
    if (r.normalityTest < 1 || r.normalityTest > 5) return;
    // A decreasing transformation leaves the analysed values descending;
    // the tests read them ascending.
    int32_t v = kAnalysedVector;
    // A negative power turns ascending values into descending ones: 1, 2, 4 with lambda -1 become
    // 1, 0.5, 0.25. The copy is read from the far end, so its first element is 0.25.
    if (r.powerTransform && !r.logTransform && r.lambda < 0) {
        const double* x = GetWorkVector(kAnalysedVector);
        double* ascending = GetWorkVector(kAscendingVector);
        for (int32_t i = 1; i <= r.n; ++i) ascending[i] = x[r.n + 1 - i];
        v = kAscendingVector;
    }
    const double* x = GetWorkVector(v);
    double p = kMissingReal;
    switch (r.normalityTest) {
    case kNormalityChiSquared:
        // The first and last element serve as minimum and maximum, which holds because v is
        // ascending in both cases.
        TestNormalityChiSquared(v, r.n, r.mean, r.sd, x[1], x[r.n], p, r.normalityText1, r.normalityText2);
        break;
    case kNormalityKolmogorovSmirnov:
        TestNormalityKolmogorovSmirnov(v, true, r.n, r.mean, r.sd, p, r.normalityText1, r.normalityText2);
        break;
    case kNormalityDAgostinoPearson:
        // Takes no vector: it rests on the z values of ComputeMoments, which are still 0 if those
        // tests were not done.
        TestNormalityDAgostinoPearson(r.n, r.sd, r.skewnessZ, r.kurtosisZ, p, r.normalityText1, r.normalityText2);
        break;
    case kNormalityShapiroWilk:
        TestNormalityShapiroWilk(v, true, r.n, r.sd, p, r.normalityText1, r.normalityText2);
        break;
    default: TestNormalityShapiroFrancia(v, true, r.n, r.sd, p, r.normalityText1, r.normalityText2); break;
    }
    r.normalityP = p;
}

// The graph's values and rows; false on a stop.
bool MakeGraphArrays(R& r)
{
    // Released first, so that computing twice on one record does not lose the earlier arrays.
    ReleaseGraphArrays(r);
    if (!(r.graphFlags & ReferenceGraph::Create)) return true;
    r.graphValues = NewCountedArray<double>(r.n);
    // Running out of memory here is no reason to drop the analysis: the result is still true and
    // only the graph arrays are absent.
    if (!r.graphValues) return true;
    // After a logarithm the graph gets the transformed values; after a power transformation it
    // gets the measured ones.
    const double* source = GetWorkVector(r.logTransform ? kAnalysedVector : kMeasuredVector);
    for (int32_t i = 1; i <= r.n; ++i) {
        if (Stopped()) return false;
        r.graphValues[i] = source[i];
    }
    r.graphRows = NewCountedArray<int32_t>(r.n);
    // The copy includes the unused element 0, so that row i belongs to value i in both arrays.
    if (r.graphRows && WorkRowNumbers)
        std::memcpy(r.graphRows, WorkRowNumbers, (static_cast<size_t>(r.n) + 1) * sizeof(int32_t));
    return true;
}

// One biweight scale about the centre with the tuning scale K; false when
// it is not a number.
bool BiweightScale(const double* x, int32_t n, double centre, double k, double& scale)
{
    // For -1, 0, 1 about 0 with k = 2, u is -0.5, 0, 0.5 and w is 0.75, 1, 0.75. This gives a =
    // 0.1582 and b = 0.625, q = 3 * 0.1582 / 0.625 = 0.7594 and a scale of 2 * 0.8714 = 1.743.
    long double a = 0, b = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const double u = (x[i] - centre) / k;
        // Values k or further from the centre have no influence at all, yet they still count in n
        // below.
        if (!(u > -1 && u < 1)) continue;
        const double u2 = u * u;
        const double w = 1 - u2;
        a += w * w * w * w * u2;
        b += (1 - 5 * u2) * w;
    }
    const double bb = static_cast<double>(b);
    // The lower bound of 1 keeps the second factor positive when b is small. A negative b makes q
    // negative and b = 0 leaves no finite quotient; the last line turns both down.
    const double q = n * static_cast<double>(a) / (bb * std::max(bb - 1, 1.0));
    scale = k * std::sqrt(q);
    return std::isfinite(scale) && q >= 0;
}

} // namespace

// Compares for equality, so it finds only the listed percentiles: 2.5 gives 6, while an unlisted
// value gives -1, which must not be used as an index.
int32_t ReferencePercentileSlot(double p)
{
    for (int32_t i = 0; i < 20; ++i)
        if (kReferencePercentiles[i] == p) return i;
    return -1;
}

// At level 1 this is 0.025 for a two-sided interval and 0.05 for a single limit, as one limit puts
// the whole 5% in one tail. An invalid level gives 0.
double ReferenceTailProportion(int32_t level, int32_t sides)
{
    return ValidLevel(level) ? kTail[level][SideColumn(sides)] : 0;
}

double ReferenceZ(int32_t level, int32_t sides) { return ValidLevel(level) ? kZ[level][SideColumn(sides)] : 0; }

// For a single limit the upper argument has no effect. At level 1 the two-sided limits are 2.5 and
// 97.5, a lower limit alone is 5 and an upper limit alone 95; an invalid level gives -1.
double ReferenceLimitPercentile(int32_t level, int32_t sides, bool upper)
{
    if (!ValidLevel(level)) return -1;
    if (sides == 1) return kLimitPercentile[level][2];
    if (sides == 2) return kLimitPercentile[level][3];
    return kLimitPercentile[level][upper ? 1 : 0];
}

// The inverse of TransformValues, testing the flags in the same order. With lambda 0.5 and shift
// 1, y = 3 is squared to 9 and returns 8. Results without a measured counterpart come back as
// missing, so callers have to test for that.
double BackTransformReferenceValue(const ReferenceIntervalRecord& r, double y)
{
    if (y == kMissingReal || y == -kMissingReal || !std::isfinite(y)) return kMissingReal;
    if (r.logTransform) return std::pow(10.0, y);
    if (!r.powerTransform) return y;
    if (r.lambda == 0) return std::pow(10.0, y) - r.shift;
    // A value outside the image of the power has no measured value: it is
    // not made into one.
    if ((r.lambda > 0 && y < 0) || (r.lambda < 0 && y <= 0)) return kMissingReal;
    ClearMathError();
    const double x = CheckedPower(y, 1.0 / r.lambda);
    const bool ok = IsMathOk() && std::isfinite(x);
    ClearMathError();
    return ok ? x - r.shift : kMissingReal;
}

// False means only that the user stopped the calculation. When no limits can be found the result
// is true with both limits missing, so a caller has to check the limits as well. The values are
// read from index 1, may be in any order and are not changed.
bool ComputeBiweightReferenceLimits(double* x, int32_t n, double median, double t, double& upper, double& lower)
{
    upper = lower = kMissingReal;
    double* deviations = GetWorkVector(kDeviationsVector);
    for (int32_t i = 1; i <= n; ++i) deviations[i] = std::fabs(x[i] - median);
    const double mad = MedianOfArray(deviations, n);
    // With more than half the values equal there is no scale: no limits.
    if (!(mad > 0) || mad == kMissingReal) return true;
    // Dividing by 0.6745 puts the median absolute deviation on the scale of a standard deviation
    // for normal data; a deviation of 0.6745 gives s = 3.7.
    const double s = 3.7 * mad / 0.6745;
    double location = median;
    for (int32_t step = 1;; ++step) {
        // Without convergence within the step limit the limits stay missing; the last location is
        // not used.
        if (step > kBiweightStepLimit) return true;
        if (Stopped()) return false;
        long double weighted = 0, weights = 0;
        for (int32_t i = 1; i <= n; ++i) {
            const double u = (x[i] - location) / s;
            if (!(u > -1 && u < 1)) continue;
            // The weight is 1 at the location and falls to 0 at distance s: halfway, at u = 0.5,
            // it is 0.75 squared, or 0.5625.
            const double w = (1 - u * u) * (1 - u * u);
            weighted += w * x[i];
            weights += w;
        }
        if (!(weights > 0)) return true;
        const double next = static_cast<double>(weighted / weights);
        // Relative to the size of the new location whatever its sign; at a
        // location of exactly 0 relative to the scale.
        const double change = std::fabs(next - location);
        const bool converged = next != 0 ? change / std::fabs(next) < 0.00001 : change < 0.00001 * s;
        if (converged) break;
        location = next;
    }
    if (Stopped()) return false;
    double s1 = 0, s2 = 0, s3 = 0;
    // Both scales are taken about the median, the first with a far wider reach so that it gives
    // weight to distant values. The second only sets the reach of the third, which is taken about
    // the converged location.
    if (!BiweightScale(x, n, median, 205.6 * mad / 0.6745, s1) || !BiweightScale(x, n, median, s, s2)) return true;
    if (Stopped()) return false;
    if (!BiweightScale(x, n, location, 3.7 * s2, s3)) return true;
    // The two scales add as squares: s1 = 3 and s3 = 4 give 5, and with location 10 and t = 2 the
    // limits are 20 and 0.
    const double sd = std::sqrt(s1 * s1 + s3 * s3);
    upper = location + t * sd;
    lower = location - t * sd;
    return true;
}

// Finds the limits for the sample itself and then their 90% bootstrap intervals. Needs the
// record's median and the transformed values in place. False covers both a stop and a sample
// without limits; the caller tells them apart by the cancel flag.
bool ComputeRobustReferenceInterval(ReferenceIntervalRecord& r)
{
    r.robustUpperLow = r.robustUpperHigh = r.robustLowerLow = r.robustLowerHigh = kMissingReal;
    r.robustUpper = r.robustLower = kMissingReal;
    if (!ValidLevel(r.level) || r.n < 2) return false;
    const double alpha = ReferenceTailProportion(r.level, r.sides);
    bool ok = false;
    // The function takes the two tails together, hence twice alpha: a 95% two-sided interval has
    // alpha 0.025 and asks for 0.05 with n - 1 degrees of freedom.
    const double t = TTwoSidedCriticalValue(2 * alpha, r.n - 1, ok);
    if (!ok) return false;
    double* x = GetWorkVector(kAnalysedVector);
    if (!ComputeBiweightReferenceLimits(x, r.n, r.median, t, r.robustUpper, r.robustLower)) return false;
    if (r.robustUpper == kMissingReal || r.robustLower == kMissingReal) return false;
    double* resample = GetWorkVector(kResampleVector);
    double* uppers = GetWorkVector(kUpperLimitsVector);
    double* lowers = GetWorkVector(kLowerLimitsVector);
    const int32_t replications = std::clamp(r.replications, 1, kReferenceMostReplications);
    int32_t made = 0;
    for (int32_t k = 1; k <= replications; ++k) {
        // Draws with replacement, so a value can occur several times in a resample; the added 1
        // moves the draw to the vector's first index, 1.
        for (int32_t i = 1; i <= r.n; ++i) resample[i] = x[RandomInt(static_cast<uint32_t>(r.n)) + 1];
        const double median = MedianOfArray(resample, r.n);
        double upper = kMissingReal, lower = kMissingReal;
        if (!ComputeBiweightReferenceLimits(resample, r.n, median, t, upper, lower)) return false;
        // A resample without limits ends the resampling: the intervals
        // then stay missing rather than rest on a biased subset.
        if (upper == kMissingReal || lower == kMissingReal) break;
        // The index is advanced here and used again on the next line, so both limits of a
        // replication go to the same position.
        uppers[++made] = upper;
        lowers[made] = lower;
    }
    // Each vector is sorted on its own, which parts the pairs; that does no harm, as the 5th and
    // 95th percentiles are taken of each limit separately.
    if (made == replications && SortWorkVectorValuesOnly(kUpperLimitsVector, made) &&
        SortWorkVectorValuesOnly(kLowerLimitsVector, made)) {
        WorkVectorPercentile(kUpperLimitsVector, made, 5.0, r.robustUpperLow);
        WorkVectorPercentile(kUpperLimitsVector, made, 95.0, r.robustUpperHigh);
        WorkVectorPercentile(kLowerLimitsVector, made, 5.0, r.robustLowerLow);
        WorkVectorPercentile(kLowerLimitsVector, made, 95.0, r.robustLowerHigh);
    }
    // With a negative power the larger analysed value is the smaller measured one. With lambda -1,
    // analysed limits 0.1 and 0.5 are 10 and 2 as measured, so 0.1 has to become the upper limit.
    // Low and high within each interval keep their order on the analysed scale.
    if (r.powerTransform && !r.logTransform && r.lambda < 0) {
        std::swap(r.robustUpper, r.robustLower);
        std::swap(r.robustUpperLow, r.robustLowerLow);
        std::swap(r.robustUpperHigh, r.robustLowerHigh);
    }
    return true;
}

// Fills the record from the worksheet and is the only calculation step of both roads. False means
// that nothing is to be reported: the reading failed, the user stopped, or a page about the data
// took the report's place.
bool ComputeReferenceInterval(ReferenceIntervalRecord& r)
{
    BeginLongOperation(-1, true);
    int32_t firstNonPositive = -1;
    if (!ReadVariableByGroups(WideView(r.variable), WideView(r.filter), WideView(), kNoGroupLimit, kAnalysedVector,
                              r.n, firstNonPositive, r.selected, true))
        return false;
    // Cleared before any calculation because later steps return early, for instance with equal
    // values, and leave these as the result.
    r.median = r.minimum = r.maximum = 0;
    std::fill(std::begin(r.percentiles), std::end(r.percentiles), 0.0);
    r.variance = r.mean = r.sd = r.se = 0;
    r.skewness = r.kurtosis = r.skewnessZ = r.kurtosisZ = 0;
    r.skewnessP = r.kurtosisP = kMissingReal;
    r.normalityP = kMissingReal;
    r.robustResult = 0;
    // Two values are the least the code below can take, as it reads x[2] and x[n - 1]; with n = 2
    // the second value is also the last.
    if (r.n < 2) {
        WriteNoData(r);
        return false;
    }
    // The low 32 bits of the tick count; ReferenceStampIsCurrent widens them.
    r.stamp = static_cast<uint32_t>(TakeDataStamp());
    if (!SortWorkVector(kAnalysedVector, r.n)) return false;
    // Has to come after the sort and before TransformValues, which overwrites the analysed vector.
    CopyWorkVector(kAnalysedVector, kMeasuredVector, r.n);
    const double* x = GetWorkVector(kAnalysedVector);
    r.minimum = x[1];
    r.maximum = x[r.n];
    // Rows of the measured extremes, looked up after the sort, when they are at positions 1 and n.
    r.minimumRow = WorkRowNumbers ? WorkRowNumbers[1] : 0;
    r.maximumRow = WorkRowNumbers ? WorkRowNumbers[r.n] : 0;
    if (!TransformValues(r)) return false;
    r.graphLow = kMissingReal;
    r.graphHigh = -kMissingReal;
    if (r.graphFlags & ReferenceGraph::DataPoints) {
        // Both ends are compared because a negative power leaves the largest analysed value first.
        r.graphLow = std::min(x[1], x[r.n]);
        r.graphHigh = std::max(x[1], x[r.n]);
    }
    // These four are on the analysed scale but in the order of the measured values, so after a
    // negative power first is larger than last.
    r.first = x[1];
    r.last = x[r.n];
    r.second = x[2];
    r.secondToLast = x[r.n - 1];
    if (!ComputeMoments(r)) return false;
    ComputePercentiles(r);
    RunNormalityTest(r);
    // The normality test returns nothing, so a stop during it shows only in this flag.
    if (LongOperation.CancelRequested) return false;
    if (r.robust) {
        // Seeding with the stored seed makes a repeated analysis draw the same resamples. The seed
        // is set to 0 right after the call, whether or not it succeeded.
        SeedRandom(static_cast<uint32_t>(r.seed));
        const bool robust = ComputeRobustReferenceInterval(r);
        SeedRandom(0);
        // Checked before the result is stored, since a stop must end the analysis while missing
        // robust limits only leave robustResult at 0.
        if (LongOperation.CancelRequested) return false;
        r.robustResult = robust ? 1 : 0;
    }
    return MakeGraphArrays(r);
}

// --- the run, the saved items and the re-run ---

namespace {

namespace B = ReferenceBlock;
using S = ScriptSetting;

R& Of(void* record) { return *static_cast<R*>(record); }

// A power of 1 and a shift of 0 leave values unchanged, so switching on the power transformation
// without setting them has no effect.
void StartRecord(R& r, ProcedureRoad, int32_t)
{
    r.lambda = 1.0;
    r.shift = 0.0;
    r.graphOptions = 1;
}

// Any number other than 1 or 2, a 0 included, is treated as the current layout.
int32_t BlockVersion(const SavedAnalysis& item)
{
    const int32_t version = ReadBlobInt32(item.blob, item.blobSize, B::Version);
    return version == 1 || version == 2 ? version : kReferenceBlockVersion;
}

// Older blocks keep no bootstrap settings (below 3) and no graph settings
// (below 2).
void ReadOlderBlock(R& r, SavedAnalysis& item)
{
    // A version 1 block gets the default bootstrap settings, no graph and no graph button; a
    // version 2 block gets the bootstrap defaults but keeps its graph flags.
    const int32_t version = BlockVersion(item);
    if (version < 3) {
        r.replications = kReferenceDefaultReplications;
        r.seed = kReferenceDefaultSeed;
    }
    if (version < 2) r.graphFlags = 0;
    r.graphOptions = version > 1 ? 1 : 0;
}

void ComposeName(const R& r, WideSpan name)
{
    ComposeVariableTitle(name, WideView(r.variable), r.logTransform != 0, WideView(r.filter));
}

bool ComputeStep(R& r) { return ComputeReferenceInterval(r); }

// Each row ties a record field to the places it travels to and from: dialog slot, saved block,
// script line or remembered setting. A field without a stored offset, such as graphOptions, is not
// in the block and must be derived after loading. The offsets belong to blocks already saved, so a
// changed layout needs a new version number.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&R::variable>().Dialog(DialogSlot::Name1).Stored(B::Variable).Script(ScriptField::Variable1),
    Option<&R::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(ScriptField::Filter1),
    Option<&R::clsi>().Dialog(DialogSlot::Flag1).Stored(B::Clsi).Remembered(S::FollowClsi),
    Option<&R::logTransform>().Dialog(DialogSlot::Flag2).Stored(B::LogTransform).Script(ScriptField::LogX),
    Option<&R::robust>().Dialog(DialogSlot::Flag3).Stored(B::Robust).Remembered(S::RobustMethod),
    Option<&R::powerTransform>()
        .Dialog(DialogSlot::Flag4)
        .Stored(B::PowerTransform)
        .Remembered(S::BoxCoxTransform),
    // The graph settings button is offered unless a block keeps none.
    Option<&R::graphOptions>().DialogIn(DialogSlot::Flag5),
    // lambda and c come from a script line only with the power transformation.
    Option<&R::lambda>().Dialog(DialogSlot::Value1).Stored(B::Lambda),
    Option<&R::shift>().Dialog(DialogSlot::Value2).Stored(B::Shift),
    Option<&R::normalityTest>().Dialog(DialogSlot::Choice).Stored(B::NormalityTest).Remembered(S::NormalityTest),
    Option<&R::level>().Dialog(DialogSlot::Option1).Stored(B::Level).Remembered(S::ReferenceIntervalLevel),
    Option<&R::sides>().Dialog(DialogSlot::Option2).Stored(B::Sides).Remembered(S::ReferenceIntervalSides),
    Option<&R::graphFlags>().Dialog(DialogSlot::Option3).Stored(B::GraphFlags).Remembered(S::ReferenceGraphFlags),
    Option<&R::outlierMethod>()
        .Dialog(DialogSlot::Option4)
        .Stored(B::OutlierMethod)
        .Remembered(S::ReferenceOutlierTest),
    DialogConstant(DialogSlot::Option5, 0),
    DialogConstant(DialogSlot::Option6, 0),
    Option<&R::replications>()
        .Dialog(DialogSlot::BootstrapReplications)
        .Stored(B::Replications)
        .Remembered(S::ReferenceBootstrapLoops),
    Option<&R::seed>().Dialog(DialogSlot::BootstrapSeed).Stored(B::Seed).Remembered(S::ReferenceBootstrapSeed),
    StoredConstant(BlockField::Int32, B::Version, kReferenceBlockVersion),
};

// The graph window of the latest run or re-run. Both clear it at their start, so it is null when
// that run opened no graph.
HWND g_lastGraph = nullptr;

// The report page over the item (which the page takes); the results
// window, or none.
HWND ShowReport(R& r, SavedAnalysis*& item)
{
    // Without a page there is no window either, and the callers then open no graph.
    if (!BeginReport(kReferenceIntervalReportId, kReferenceIntervalHelpId, IDS_ADVANCED_TITLE_REFERENCE_INTERVAL, item))
        return nullptr;
    ReportFiles files{};
    r.linksRegistered = RegisterReportLinkContext(files.Path[1], WideView(r.variable), WideView(), nullptr,
                                                  WideView(r.filter), WideView(), WideView(), 0, -1, -1, -1,
                                                  r.logTransform != 0, false)
                            ? 1
                            : 0;
    WriteReferenceIntervalReport(r);
    return EndReport(kReferenceIntervalWidth, files);
}

} // namespace

// Binds the table and the functions above to the general procedure code. The release step is what
// frees the graph arrays with the record, also after a stop halfway through MakeGraphArrays.
constexpr ProcedureSpec kReferenceIntervalSpec =
    ProcedureSpecOf<ReferenceIntervalRecord>()
        .Type(kReferenceIntervalType)
        .Dialog(ProcedureDialog::OneVariable, kReferenceIntervalKind)
        .Report(kReferenceIntervalReportId, IDS_ADVANCED_TITLE_REFERENCE_INTERVAL, kReferenceIntervalHelpId)
        .Block(kGraphBlobSize)
        .Width(kReferenceIntervalWidth)
        .Options(kOptions)
        .Prepares<StartRecord>()
        .AfterLoad<ReadOlderBlock>()
        .Computes<ComputeStep>()
        .Writes<WriteReferenceIntervalReport>()
        .Names<ComposeName>()
        .Releases<ReleaseGraphArrays>();

bool AskReferenceIntervalVariables(ReferenceIntervalRecord& r, bool graphOptions)
{
    r.graphOptions = graphOptions ? 1 : 0;
    return AskProcedureSettings(kReferenceIntervalSpec, &r, false);
}

void FillReferenceIntervalBlock(WideSpan name, uint8_t* block, uint32_t blockSize, const ReferenceIntervalRecord& r)
{
    // Settings go only into the parameter area, however long the block is.
    StoreProcedureSettings(kReferenceIntervalSpec, name, block, std::min(blockSize, kParameterAreaSize), &r);
}

// The graph item is made last, as a copy, so that it carries the same settings and name. If the
// report item cannot be made, both come back null.
void CreateReferenceIntervalItems(const ReferenceIntervalRecord& r, SavedAnalysis*& reportItem,
                                  SavedAnalysis*& graphItem)
{
    graphItem = nullptr;
    reportItem = NewProcedureAnalysis(kReferenceIntervalType, kGraphBlobSize);
    if (!reportItem) return;
    reportItem->kind = 0;
    WCHAR name[kSavedAnalysisNameCapacity] = {};
    FillReferenceIntervalBlock(name, reportItem->blob, reportItem->blobSize, r);
    SetProcedureAnalysisName(*reportItem, WideView(name));
    graphItem = CopyAsGraphItem(*reportItem, kReferenceIntervalType, kGraphBlobSize);
}

void FreeReferenceIntervalRecords(void* record)
{
    // Null is accepted, so a caller can release without checking first.
    if (!record) return;
    FreeProcedureRecord(kReferenceIntervalSpec, record);
}

void RunReferenceInterval(bool fromScript)
{
    BeginProcedureOutcome(kReferenceIntervalSpec);
    g_lastGraph = nullptr;
    void* record =
        NewProcedureRecord(kReferenceIntervalSpec, fromScript ? ProcedureRoad::Script : ProcedureRoad::Menu, 0);
    if (!record) return;
    R& r = Of(record);
    if (fromScript) {
        if (const ScriptArguments* arguments = CurrentScriptArguments()) {
            CopyProcedureScriptArguments(kReferenceIntervalSpec, *arguments, record);
            // A line that sets no LAMBDA leaves 0 in the record of script
            // arguments: only a power transformation takes it.
            if (r.powerTransform) {
                r.lambda = arguments->Lambda;
                r.shift = arguments->Shift;
            }
        }
    }
    // The dialog opens on both roads, from a script filled with its values.
    if (!AskReferenceIntervalVariables(r, true)) {
        FreeReferenceIntervalRecords(record);
        SetCursorKind(0);
        return;
    }
    if (!fromScript) SetProcedureDialogConfirmed();
    if (!ComputeReferenceInterval(r)) {
        FreeReferenceIntervalRecords(record);
        SetCursorKind(0);
        return;
    }
    SavedAnalysis* reportItem = nullptr;
    SavedAnalysis* graphItem = nullptr;
    CreateReferenceIntervalItems(r, reportItem, graphItem);
    // ShowReport receives reportItem by reference and hands it to the page, so its address is kept
    // here for the graph window.
    SavedAnalysis* page = reportItem;
    const HWND window = ShowReport(r, reportItem);
    SetProcedureOutcomeWindow(window);
    if (window && (r.graphFlags & ReferenceGraph::Create) && graphItem) {
        GraphRecord* graph = NewGraphRecord();
        if (graph) g_lastGraph = CreateReferenceIntervalWindow(record, graph, graphItem, page);
    }
    FreeSavedAnalysis(graphItem);
    FreeReferenceIntervalRecords(record);
    SetCursorKind(0);
}

void RunReferenceIntervalEntry(bool fromScript, int32_t) { RunReferenceInterval(fromScript); }

// Returns the graph window if one was opened, otherwise the report window. Until the report is
// shown the item remains the caller's, also when the dialog is cancelled or the calculation fails;
// from then on the caller's pointer is null.
HWND RerunReferenceInterval(SavedAnalysis*& item, bool edit)
{
    BeginProcedureOutcome(kReferenceIntervalSpec);
    g_lastGraph = nullptr;
    if (!item || !item->blob) return nullptr;
    void* record = NewProcedureRecord(kReferenceIntervalSpec, ProcedureRoad::Rerun, 0);
    if (!record) return nullptr;
    R& r = Of(record);
    LoadProcedureSettings(kReferenceIntervalSpec, *item, record);
    // Read before the block is rewritten further down, because that stores the current version
    // number and the older layout could no longer be recognised.
    const int32_t version = BlockVersion(*item);
    const bool storedGraph = version >= 2 && item->blobSize >= kGraphBlobSize;
    if (edit) {
        if (!AskReferenceIntervalVariables(r, version > 1)) {
            FreeReferenceIntervalRecords(record);
            SetCursorKind(0);
            return nullptr;
        }
        SetProcedureDialogConfirmed();
    }
    if (!ComputeReferenceInterval(r)) {
        FreeReferenceIntervalRecords(record);
        SetCursorKind(0);
        return nullptr;
    }
    // A plain re-run of a block with graph settings leaves the block as it was; an edited or older
    // one is brought up to the present settings.
    if (edit || !storedGraph) {
        WCHAR name[kSavedAnalysisNameCapacity] = {};
        FillReferenceIntervalBlock(name, item->blob, item->blobSize, r);
        SetProcedureAnalysisName(*item, WideView(name));
    }
    // After an edit the saved axes may no longer suit the data or the options, so the graph starts
    // afresh.
    const bool keepScales = storedGraph && !edit;
    SavedAnalysis* page = item;
    SavedAnalysis* handed = item;
    item = nullptr; // the page owns it from here, or it was freed
    const HWND window = ShowReport(r, handed);
    SetProcedureOutcomeWindow(window);
    HWND result = window;
    if (window && (r.graphFlags & ReferenceGraph::Create)) {
        GraphRecord* graph = NewGraphRecord();
        if (!graph) {
            FreeReferenceIntervalRecords(record);
            ShowOutOfMemoryError(nullptr);
            SetCursorKind(0);
            return window;
        }
        // The graph record is read at its offset only from an unpacked block. If that does not
        // succeed, the next line resets the record, so no partly read settings reach the graph.
        const bool kept = keepScales && !page->packed && ReadGraphRecordBytes(page->blob + B::GraphRecord, kGraphRecordSize, *graph);
        if (!kept) *graph = GraphRecord{};
        SavedAnalysis* graphItem = CopyAsGraphItem(*page, kReferenceIntervalType, kGraphBlobSize);
        if (!graphItem) {
            // No window has taken the graph record yet, so it is released here; the report is
            // already open and is still returned.
            delete graph;
            FreeReferenceIntervalRecords(record);
            SetCursorKind(0);
            return window;
        }
        g_lastGraph = OpenReferenceIntervalWindow(record, graph, graphItem, kept);
        if (g_lastGraph) result = g_lastGraph;
    }
    FreeReferenceIntervalRecords(record);
    SetCursorKind(0);
    return result;
}

void RegisterReferenceInterval() { RegisterRecallProc(kReferenceIntervalType, RerunReferenceInterval); }

HWND LastReferenceIntervalWindow() { return LastProcedureWindow(kReferenceIntervalSpec); }

HWND LastReferenceIntervalGraph() { return g_lastGraph; }
