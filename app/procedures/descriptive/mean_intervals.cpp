/*
 * Computes a trimmed mean, its winsorized standard error and its interval in one pass over values
 * the caller has already sorted.
 */
#include "app/procedures/descriptive/mean_intervals.h"

#include <cmath>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/procedures/descriptive/probability.h"

bool ComputeTrimmedMean(const double* values, int32_t n, double trim, double level,
                        TrimmedMeanResult& result)
{
    result.mean = result.standardError = result.low = result.high = kMissingReal;
    // With n = 20 a trim of 0.2 gives floor(20 * 0.2 / 2) = 2 values cut from each end and 16
    // kept; a trim of 3 cuts 3 from each end.
    double cut = trim >= 1.0 ? std::floor(trim) : std::floor(static_cast<double>(n) * trim / 2.0);
    // Written as a negation so that a NaN also becomes 0; both bounds are set before the
    // conversion to an integer.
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
    // The winsorized mean: the g values cut at each end count as the nearest value kept, so the
    // divisor is the full n.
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

bool ComputeArrayMeanAndSd(const double*, int32_t, double&, double&, double&, double&, double&, double&)
{
    return false;
}

bool ComputeMeanWithInterval(int32_t, const double*, int32_t, double&, double&, double&) { return false; }
