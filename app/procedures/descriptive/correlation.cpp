/*
 * Computes Pearson's r for paired elements of two work vectors, with a two-sided P and a 95%
 * interval. One pass finds the means, a second the sums of squares and products, and r is passed
 * on to the interval function. The outputs are reset before the first early return, so a failed
 * call leaves no stale numbers.
 */
#include "app/procedures/descriptive/correlation.h"

#include <cmath>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/base/small_utilities.h"
#include "app/formula/checked_math.h"
#include "app/procedures/descriptive/probability.h"
#include "app/statsupport/work_vectors.h"

namespace {

// The two-sided 95% normal point as every interval of the program has
// always been drawn with; reports computed earlier must not move.
constexpr double kFisherZNormalPoint = 1.96;

} // namespace

bool ComputePearsonCorrelation(int32_t xVector, int32_t yVector, int32_t n, double& r, double& p,
                               double& low, double& high)
{
    r = 0.0;
    p = kMissingReal;
    low = kMissingReal;
    high = kMissingReal;
    if (n < 2) return false;
    const double* x = GetWorkVector(xVector);
    const double* y = GetWorkVector(yVector);
    if (!x || !y) return false;

    // Both loops run from 1 to n because element 0 of a work vector is not part of the data.
    long double sumX = 0.0L;
    long double sumY = 0.0L;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        sumX += x[i];
        sumY += y[i];
    }
    const long double meanX = sumX / n;
    const long double meanY = sumY / n;
    long double sxy = 0.0L;
    long double sxx = 0.0L;
    long double syy = 0.0L;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        const long double dx = x[i] - meanX;
        const long double dy = y[i] - meanY;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    // A non-finite sum (an infinite or NaN value in the data) has no
    // correlation either.
    if (!(sxx > 0.0L) || !(syy > 0.0L) || !std::isfinite(sxx) || !std::isfinite(syy) ||
        !std::isfinite(sxy))
        return false;

    // Rounding can push the quotient just past 1, which would make 1 - r * r negative below.
    double value = static_cast<double>(sxy / sqrtl(sxx * syy));
    ClampReal(value, -1.0, 1.0);
    r = value;
    if (std::fabs(value) == 1.0) {
        if (n > 3) p = 0.0;
    } else {
        const double t = std::sqrt(static_cast<double>(n - 2)) * value / std::sqrt(1.0 - value * value);
        double twoSided = kMissingReal;
        TTwoSidedProbability(n - 2, t, twoSided);
        p = twoSided;
    }
    CorrelationConfidenceInterval(value, n, low, high);
    return true;
}

// With r = 0.5 and n = 28, z is 0.5493 and h is 1.96 / 5 = 0.392, so the limits are tanh(0.1573) =
// 0.156 and tanh(0.9413) = 0.736. For n of 3 or less the caller's values stay as they were.
void CorrelationConfidenceInterval(double r, double n, double& low, double& high)
{
    if (!(n > 3.0)) return;
    if (std::fabs(r) == 1.0) {
        low = r;
        high = r;
        return;
    }
    const double z = 0.5 * CheckedLn((1.0 + r) / (1.0 - r));
    const double h = kFisherZNormalPoint / std::sqrt(n - 3.0);
    const double ea = CheckedExp(2.0 * (z - h));
    const double eb = CheckedExp(2.0 * (z + h));
    low = (ea - 1.0) / (ea + 1.0);
    high = (eb - 1.0) / (eb + 1.0);
}
