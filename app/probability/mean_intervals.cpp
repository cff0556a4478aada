/*
 * Computes means with their spread and confidence limits from 1-based arrays: a trimmed mean over
 * sorted values, a plain mean with deviation and extremes, and a mean taken on a log or reciprocal
 * scale. The routines first set their statistics to the missing value and fill them in as they
 * become known, so an early return leaves the rest missing. A true return therefore says only that
 * the user did not stop the work; callers must test the outputs themselves.
 */
#include "app/probability/mean_intervals.h"

#include <cmath>
#include <memory>
#include <new>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/formula/checked_math.h"
#include "app/probability/probability.h"

bool ComputeTrimmedMean(const double* values, int32_t n, double trim, double level,
                        TrimmedMeanResult& result)
{
    result.mean = result.standardError = result.low = result.high = kMissingReal;
    // A count is cut from each end, a fraction is shared by both ends: n = 20 with trim 0.2 gives
    // floor(20 * 0.2 / 2) = 2 at each end and leaves 16.
    double cut = trim >= 1.0 ? std::floor(trim) : std::floor(static_cast<double>(n) * trim / 2.0);
    // The negated test also turns NaN into 0; with the cap at n, the cast to int32_t stays in
    // range.
    if (!(cut >= 0.0)) cut = 0.0;
    if (cut > static_cast<double>(n)) cut = static_cast<double>(n);
    const int32_t g = static_cast<int32_t>(cut);
    result.count = n - 2 * g;
    if (g <= 0 || n - g < g + 1) return true;
    const int32_t first = g + 1, last = n - g;
    double sum = 0.0;
    for (int32_t i = first; i <= last; ++i) {
        if (LongOperation.CancelRequested) return false;
        sum += values[i];
    }
    const double h = static_cast<double>(result.count);
    result.mean = sum / h;
    // With one value left the winsorized spread has no degrees of freedom.
    if (result.count < 2) return true;
    // The winsorized mean counts the g values cut at each end as the nearest kept value. For 1, 2,
    // 3, 4, 10 with g = 1 the kept sum is 9, w = (9 + 2 + 4) / 5 = 3, ss = 4 and the standard
    // error is 2 / sqrt(3 * 2) = 0.816.
    const double w = (sum + g * values[first] + g * values[last]) / static_cast<double>(n);
    double ss = g * (values[first] - w) * (values[first] - w) + g * (values[last] - w) * (values[last] - w);
    for (int32_t i = first; i <= last; ++i) ss += (values[i] - w) * (values[i] - w);
    result.standardError = std::sqrt(ss) / std::sqrt(h * (h - 1.0));
    bool ok = false;
    const double t = TTwoSidedCriticalValue(1.0 - level / 100.0, result.count - 1, ok);
    if (!ok) return true;
    result.low = result.mean - t * result.standardError;
    result.high = result.mean + t * result.standardError;
    return true;
}

namespace {

// A long double result as a double, missing beyond the range of a double.
double Stored(long double x)
{
    const double d = static_cast<double>(x);
    return std::isfinite(d) ? d : kMissingReal;
}

} // namespace

bool ComputeArrayMeanAndSd(const double* values, int32_t n, double& mean, double& variance,
                           double& sd, double& se, double& minimum, double& maximum)
{
    mean = variance = sd = se = minimum = maximum = kMissingReal;
    if (n < 1 || values == nullptr) return true;
    long double sum = 0;
    double low = kMissingReal, high = -kMissingReal;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        const double x = values[i];
        sum += x;
        if (x < low) low = x;
        if (x > high) high = x;
    }
    minimum = low;
    maximum = high;
    // Equal values get an exact mean and zero spread, free of rounding. A single finite value also
    // leaves here, before the division by count - 1.
    if (low == high) {
        mean = low;
        variance = sd = se = 0.0;
        return true;
    }
    const long double count = n;
    long double m = sum / count;
    long double residual = 0;
    for (int32_t i = 1; i <= n; ++i) residual += values[i] - m;
    // The residuals correct the first mean, so that a large common offset
    // costs no digits.
    m += residual / count;
    long double ss = 0;
    for (int32_t i = 1; i <= n; ++i) {
        // A stop here leaves minimum and maximum already set while the other outputs are still
        // missing.
        if (PollThrottleStep()) return false;
        const long double d = values[i] - m;
        ss += d * d;
    }
    mean = Stored(m);
    const long double v = ss / (count - 1);
    variance = Stored(v);
    sd = Stored(std::sqrt(v));
    se = Stored(std::sqrt(v) / std::sqrt(count));
    return true;
}

bool ComputeMeanWithInterval(int32_t kind, const double* values, int32_t n, double& mean,
                             double& low, double& high)
{
    mean = low = high = kMissingReal;
    if (n < 1 || values == nullptr) return true;
    // Without memory for the transformed values nothing can be computed;
    // that is a missing result, not a failure of the operation.
    std::unique_ptr<double[]> t(new (std::nothrow) double[static_cast<size_t>(n) + 1]);
    if (!t) return true;
    long double sum = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const double x = values[i];
        if ((kind == kGeometricMean || kind == kHarmonicMean) && !(x > 0.0)) return true;
        t[i] = kind == kGeometricMean ? CheckedLog10(x) : kind == kHarmonicMean ? 1.0 / x : x;
        sum += t[i];
    }
    if (PollThrottleStep()) return false;
    const long double count = n;
    long double m = sum / count;
    long double residual = 0;
    for (int32_t i = 1; i <= n; ++i) residual += t[i] - m;
    m += residual / count;
    const double md = Stored(m);
    if (md == kMissingReal) return true;
    // Back to the scale of the data: 1 and 100 have logs 0 and 2 with mean 1, giving 10; 1 and 3
    // have reciprocals with mean 2/3, giving 1.5.
    if (kind == kGeometricMean) {
        mean = Stored(std::pow(10.0L, m));
    } else if (kind == kHarmonicMean) {
        mean = md == 0.0 ? kMissingReal : Stored(1.0L / m);
    } else {
        mean = md;
    }
    if (n < 2) return true;
    long double ss = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const long double d = t[i] - m;
        ss += d * d;
    }
    if (PollThrottleStep()) return false;
    const long double h = TCriticalValue95(n - 1) * std::sqrt(ss / (count - 1)) / std::sqrt(count);
    long double lowT = m - h, highT = m + h;
    if (kind == kGeometricMean) {
        lowT = std::pow(10.0L, lowT);
        highT = std::pow(10.0L, highT);
    } else if (kind == kHarmonicMean) {
        // For 1 and 3 the half-width is 12.706 * 0.333 = 4.23 around 0.667, so the interval
        // reaches below 0 and has no usable reciprocal; the mean already stored stands.
        if (!(lowT > 0)) return true;
        // Taking reciprocals reverses the order, so the upper transformed limit becomes the lower
        // one.
        const long double reciprocalLow = 1.0L / highT, reciprocalHigh = 1.0L / lowT;
        lowT = reciprocalLow;
        highT = reciprocalHigh;
    }
    const double a = Stored(lowT), b = Stored(highT);
    if (a == kMissingReal || b == kMissingReal) return true;
    low = a;
    high = b;
    return true;
}
