#include "app/procedures/common/outlier_tests.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/formula/checked_math.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/probability.h"

namespace {

// The running sum of squares of the ESD steps is formed afresh once it
// has fallen below this share of its value when last formed: the
// subtractions have then cost about three digits.
constexpr double kRecentreShare = 1.0 / 1024.0;

bool g_failEsdAllocation = false;

bool Stopped() { return PollThrottleStep() || LongOperation.CancelRequested; }

// The critical t of a two-sided tail probability p; false without one.
bool CriticalT(double p, int32_t df, double& t)
{
    if (df < 1) return false;
    bool ok = false;
    t = TTwoSidedCriticalValue(p, df, ok);
    return ok && std::isfinite(t);
}

// Mean and SD (divisor m - 1) of x[l..h] in two passes.
void RangeMeanAndSd(const double* x, int32_t l, int32_t h, double& mean, double& sd)
{
    const int32_t m = h - l + 1;
    double sum = 0.0;
    for (int32_t i = l; i <= h; ++i) sum += x[i];
    mean = sum / m;
    double ss = 0.0;
    for (int32_t i = l; i <= h; ++i) ss += (x[i] - mean) * (x[i] - mean);
    sd = m > 1 ? std::sqrt(ss / (m - 1)) : 0.0;
}

} // namespace

double OutlierSignificanceLevel(int32_t index)
{
    static const double kLevels[8] = {0.1, 0.05, 0.025, 0.01, 0.005, 0.001, 0.0005, 0.0001};
    return index >= 0 && index < 8 ? kLevels[index] : 0.05;
}

void FailNextEsdAllocation() { g_failEsdAllocation = true; }

bool ComputeGrubbsOutlier(const double* x, int32_t n, double mean, double sd, int32_t methods, double alpha,
                          GrubbsResult& result)
{
    result = GrubbsResult{0, kMissingReal, kMissingReal};
    if (n < 3 || !(sd > 0.0)) return false;
    const bool twoSided = !(methods & OutlierMethod::GrubbsSmallest) && !(methods & OutlierMethod::GrubbsLargest);
    const double p = twoSided ? alpha / n : 2.0 * alpha / n;
    double t = 0.0;
    if (!CriticalT(p, n - 2, t)) return false;
    result.critical = (n - 1) / std::sqrt(static_cast<double>(n)) * std::sqrt(t * t / (n - 2 + t * t));
    const double low = std::fabs(x[1] - mean) / sd;
    const double high = std::fabs(x[n] - mean) / sd;
    int32_t end = n;
    if (methods & OutlierMethod::GrubbsSmallest) end = 1;
    else if (methods & OutlierMethod::GrubbsLargest) end = n;
    else end = low > high ? 1 : n;
    result.statistic = end == 1 ? low : high;
    if (result.statistic > result.critical) result.position = end;
    return true;
}

bool ComputeGeneralizedEsd(const double* x, int32_t n, double alpha, int32_t maxOutliers, EsdResult& result)
{
    result = EsdResult{};
    // The loop stops when two values remain: more steps than n - 2 are
    // never taken, whatever the count asked for.
    const int32_t steps = std::min(maxOutliers, n - 2);
    if (steps <= 0) return true;
    if (g_failEsdAllocation) {
        g_failEsdAllocation = false;
        return false;
    }
    try {
        result.steps.reserve(static_cast<size_t>(steps) + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    int32_t l = 1, h = n;
    // Sums of the deviations from a shift c over x[l..h], formed afresh
    // (c the range's mean) when the sum of squares has lost its digits.
    double c = 0.0, s = 0.0, q = 0.0, qFormed = 0.0;
    auto form = [&] {
        double sd = 0.0;
        RangeMeanAndSd(x, l, h, c, sd);
        s = 0.0;
        q = 0.0;
        for (int32_t i = l; i <= h; ++i) {
            const double d = x[i] - c;
            s += d;
            q += d * d;
        }
        qFormed = q;
    };
    form();
    for (int32_t i = 1; i <= steps && h - l + 1 >= 3; ++i) {
        if (Stopped()) return false;
        const int32_t m = h - l + 1;
        if (q < qFormed * kRecentreShare) form();
        const double mean = c + s / m;
        const double sd = CheckedSqrt((q - s * s / m) / (m - 1));
        if (!(sd > 0.0)) break;
        int32_t position = h;
        if (std::fabs(mean - x[l]) > std::fabs(mean - x[h])) position = l;
        const double value = x[position];
        const double r = std::fabs(mean - value) / sd;
        double t = 0.0;
        double lambda = kMissingReal;
        if (CriticalT(alpha / (n - i + 1), n - i - 1, t))
            lambda = t * (n - i) / std::sqrt((n - i - 1 + t * t) * (n - i + 1.0));
        result.steps.push_back({position, r, lambda});
        if (lambda != kMissingReal && r > lambda) result.count = i;
        if (position == l) ++l;
        else --h;
        const double d = value - c;
        s -= d;
        q -= d * d;
        if (q < 0.0) q = 0.0;
    }
    return true;
}

void WriteOutlierValueOfRow(double value, int32_t row, bool linked)
{
    WriteMinMaxLink(1, value, -1, linked, row);
    WriteHtml(" ");
}
