/*
 * Fills a record with the summary of one work vector: extremes, percentiles, mean, spread,
 * confidence limits and tests of skewness and kurtosis. ComputeSummaryStatistics writes missing
 * values first and then works from the ordered vector to the mean, and from there to the power
 * sums the two tests need, so an early return leaves the later results missing or zero. The
 * record's workSum, skewness and kurtosis do double duty, holding raw sums before they hold
 * results. The two separate test functions start from those raw sums.
 */
#include "app/procedures/common/summary_statistics.h"

#include <cmath>

#include "app/base/long_operation.h"
#include "app/formula/checked_math.h"
#include "app/probability/probability.h"
#include "app/statsupport/order_statistics.h"
#include "app/statsupport/work_vectors.h"

namespace {

// A long double result as the record stores it: a value beyond the range
// of a double (the variance of values near 1e300) is missing, never an
// infinity posing as a value.
double Stored(long double x)
{
    const double d = static_cast<double>(x);
    return std::isfinite(d) ? d : kMissingReal;
}

// The geometric and harmonic means are only set to missing here; nothing below computes them.
void WriteStartValues(int32_t n, SummaryStatisticsRecord& r)
{
    r.n = n;
    r.minimum = r.maximum = r.variance = r.sd = r.cv = r.se = r.mean = kMissingReal;
    r.meanLow = r.meanHigh = kMissingReal;
    r.geometricMean = r.geometricLow = r.geometricHigh = kMissingReal;
    r.harmonicMean = r.harmonicLow = r.harmonicHigh = kMissingReal;
    r.median = r.medianLow = r.medianHigh = kMissingReal;
    r.p2_5 = r.p97_5 = r.p5 = r.p95 = r.p25 = r.p75 = r.p10 = r.p90 = kMissingReal;
    r.skewnessZ = r.kurtosisZ = r.skewnessP = r.kurtosisP = kMissingReal;
    r.workSum = r.skewness = r.kurtosis = 0.0;
    r.minimumRow = r.maximumRow = 0;
    r.dispersionDone = r.skewnessTestDone = r.kurtosisTestDone = false;
}

// G1 from the cube sum s3 and the sum of squares ss; D'Agostino's test of
// skewness from n = 8 on.
void SkewnessFromSums(SummaryStatisticsRecord& r, long double ss, long double s3)
{
    r.skewnessP = kMissingReal;
    const int32_t count = r.n;
    if (count < 3) return;
    const long double n = count;
    const long double variance = ss / (n - 1);
    // For 1, 2, 6 the mean is 3, ss = 14 and s3 = 18, so the variance is 7 and G1 = 27 / (7 sqrt
    // 7) = 1.46.
    const long double g1Capital = s3 * n / ((n - 1) * (n - 2)) / (variance * std::sqrt(variance));
    r.skewness = Stored(g1Capital);
    if (count < 8 || r.skewness == kMissingReal) return;
    const double N = count;
    // Takes the small-sample correction out again, because the test is defined on the plain moment
    // ratio m3 / m2^1.5.
    const double g1 = r.skewness * (N - 2.0) / std::sqrt(N * (N - 1.0));
    const double y = g1 * CheckedSqrt((N + 1.0) * (N + 3.0) / (6.0 * (N - 2.0)));
    const double beta2 = 3.0 * (N * N + 27.0 * N - 70.0) * (N + 1.0) * (N + 3.0) /
                         ((N - 2.0) * (N + 5.0) * (N + 7.0) * (N + 9.0));
    // From here the null distribution of g1 is matched by a Johnson SU curve, whose inverse
    // hyperbolic sine turns y into a near-normal z.
    const double w2 = CheckedSqrt(2.0 * (beta2 - 1.0)) - 1.0;
    const double delta = 1.0 / CheckedSqrt(CheckedLn(CheckedSqrt(w2)));
    const double alpha = CheckedSqrt(2.0 / (w2 - 1.0));
    const double u = y / alpha;
    // asinh written out keeps the sign of u for large negative u.
    const double z = delta * std::asinh(u);
    // The skewness itself stays in the record even when no test can be given.
    if (!std::isfinite(z)) return;
    r.skewnessZ = z;
    r.skewnessP = 2.0 * NormalTailProbability(z);
    r.skewnessTestDone = true;
}

// G2 from the fourth-power sum s4 and ss; the Anscombe-Glynn test.
void KurtosisFromSums(SummaryStatisticsRecord& r, long double ss, long double s4)
{
    r.kurtosisP = kMissingReal;
    const int32_t count = r.n;
    if (count < 4) return;
    const long double n = count;
    const long double variance = ss / (n - 1);
    // For 1, 2, 3, 4 ss = 5 and s4 = 10.25, so the bracket is 68.33 - 75 = -6.67; divided by 2 and
    // by the squared variance 2.78 it gives -1.2.
    const long double g2Capital =
        (s4 * n * (n + 1) / (n - 1) - 3 * ss * ss) / ((n - 2) * (n - 3)) / (variance * variance);
    r.kurtosis = Stored(g2Capital);
    if (r.kurtosis == kMissingReal) return;
    const double N = count;
    // This is b2 minus its expected value, over its standard deviation. Expressed through G2 the
    // expected value cancels, so no separate term for it appears.
    const double x = r.kurtosis * (N - 2.0) * (N - 3.0) /
                     ((N + 1.0) * (N - 1.0) *
                      std::sqrt(24.0 * N * (N - 2.0) * (N - 3.0) /
                                ((N + 1.0) * (N + 1.0) * (N + 3.0) * (N + 5.0))));
    const double sb = 6.0 * (N * N - 5.0 * N + 2.0) / ((N + 7.0) * (N + 9.0)) *
                      std::sqrt(6.0 * (N + 3.0) * (N + 5.0) / (N * (N - 2.0) * (N - 3.0)));
    const double a = 6.0 + (8.0 / sb) * (2.0 / sb + std::sqrt(1.0 + 4.0 / (sb * sb)));
    // The cube root of a negative base has no real normal deviate here: a
    // z from a clamped root would report a strong departure for a sample
    // that merely has few, flat values, so such a sample gets no test.
    if (!(a > 4.0)) return;
    const double base = (1.0 - 2.0 / a) / (1.0 + x * std::sqrt(2.0 / (a - 4.0)));
    if (!(base > 0.0) || !std::isfinite(base)) return;
    const double c = 2.0 / (9.0 * a);
    const double q = std::cbrt(base);
    // A heavy-tailed sample has a large x, hence a small base and root, and so a positive z.
    const double z = ((1.0 - c) - q) / std::sqrt(c);
    if (!std::isfinite(z)) return;
    r.kurtosisZ = z;
    r.kurtosisP = 2.0 * NormalTailProbability(z);
    r.kurtosisTestDone = true;
}

void Percentile(int32_t vector, int32_t n, double p, double& out)
{
    // Starting from missing means a percentile that is not delivered cannot leave an older number
    // in out.
    double value = kMissingReal;
    WorkVectorPercentile(vector, n, p, value);
    out = value;
}

} // namespace

// Expects the sum of squared deviations in workSum and the sum of their cubes in skewness, with n
// set. The result replaces the cube sum, so that sum must be put back before another call.
void ComputeSkewnessTest(SummaryStatisticsRecord& record)
{
    SkewnessFromSums(record, record.workSum, record.skewness);
}

// As for skewness, but kurtosis must hold the sum of fourth powers on entry and holds G2
// afterwards.
void ComputeKurtosisTest(SummaryStatisticsRecord& record)
{
    KurtosisFromSums(record, record.workSum, record.kurtosis);
}

bool ComputeSummaryStatistics(bool sortFirst, bool logTransform, int32_t vector, int32_t n,
                              SummaryStatisticsRecord& record)
{
    WriteStartValues(n, record);
    if (n < 1 || vector < 1 || vector > kWorkVectorCount || n > kWorkCompanionHighestIndex) return false;
    if (sortFirst && !SortWorkVector(vector, n)) return false;
    double* x = GetWorkVector(vector);
    // Both extremes are read from the ends, so a caller that passes sortFirst false must supply
    // values already ascending. They are taken before the logarithms and stay in the original
    // units, while the percentiles, mean and spread follow the log scale.
    record.minimum = x[1];
    record.maximum = x[n];
    record.minimumRow = WorkRowNumbers ? WorkRowNumbers[1] : 0;
    record.maximumRow = WorkRowNumbers ? WorkRowNumbers[n] : 0;
    if (logTransform) {
        // The smallest value being positive proves that all are. The logarithms then overwrite the
        // work vector itself, and being increasing they keep it sorted.
        if (!(record.minimum > 0.0)) return false;
        for (int32_t i = 1; i <= n; ++i) {
            if (PollThrottleStep()) return false;
            x[i] = CheckedLog10(x[i]);
        }
    }
    record.logTransformed = logTransform;

    Percentile(vector, n, 50.0, record.median);
    double low = kMissingReal, high = kMissingReal;
    ComputePercentileCI(vector, 95, 50.0, n, true, low, high);
    record.medianLow = low;
    record.medianHigh = high;
    Percentile(vector, n, 2.5, record.p2_5);
    Percentile(vector, n, 5.0, record.p5);
    Percentile(vector, n, 10.0, record.p10);
    Percentile(vector, n, 25.0, record.p25);
    Percentile(vector, n, 75.0, record.p75);
    Percentile(vector, n, 90.0, record.p90);
    Percentile(vector, n, 95.0, record.p95);
    Percentile(vector, n, 97.5, record.p97_5);

    long double sum = 0;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        sum += x[i];
    }
    const long double count = n;
    long double mean = sum / count;
    // The residuals of the first mean correct it (as long as a value is
    // finite), so that a large common offset costs no digits.
    long double residual = 0;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        residual += x[i] - mean;
    }
    if (std::isfinite(static_cast<double>(residual))) mean += residual / count;
    record.workSum = Stored(sum);
    record.mean = Stored(mean);
    // A single value has a mean and percentiles but no spread; those fields stay missing and the
    // call still succeeds.
    if (n < 2) return true;

    // Equal values get exact zeros rather than rounding dust, and the tests, which divide by the
    // variance, are not reached. dispersionDone stays false and workSum keeps the plain sum.
    if (record.maximum == record.minimum) {
        record.variance = record.sd = record.se = record.cv = 0.0;
        record.meanLow = record.meanHigh = record.mean;
        return true;
    }

    long double ss = 0, s3 = 0, s4 = 0;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        const long double d = x[i] - mean;
        const long double d2 = d * d;
        ss += d2;
        s3 += d2 * d;
        s4 += d2 * d2;
    }
    record.dispersionDone = true;
    // workSum changes here from the sum of the values to the sum of squared deviations.
    record.workSum = Stored(ss);
    record.skewness = Stored(s3);
    record.kurtosis = Stored(s4);
    const long double variance = ss / (count - 1);
    const long double sd = std::sqrt(variance);
    const long double se = sd / std::sqrt(count);
    record.variance = Stored(variance);
    record.sd = Stored(sd);
    record.se = Stored(se);
    // A fraction, not a percentage, and signed like the mean: sd 2 with mean 8 gives 0.25. A mean
    // near zero leaves it missing.
    if (record.mean != kMissingReal && !IsAlmostZero(record.mean)) record.cv = Stored(sd / mean);
    // Values that differ only minutely can still square to nothing, and the tests below would then
    // divide by zero.
    if (record.sd == 0.0 || sd == 0) return true;

    const long double t = TCriticalValue95(n - 1);
    if (record.mean != kMissingReal) {
        const double lowMean = Stored(mean - t * se), highMean = Stored(mean + t * se);
        // The limits are stored as a pair or not at all, so one that overflows does not leave the
        // other standing alone.
        if (lowMean != kMissingReal && highMean != kMissingReal) {
            record.meanLow = lowMean;
            record.meanHigh = highMean;
        }
    }
    // The long double sums are passed directly, not their rounded copies in the record, so it does
    // not matter that each test overwrites its own copy.
    KurtosisFromSums(record, ss, s4);
    SkewnessFromSums(record, ss, s3);
    return true;
}
