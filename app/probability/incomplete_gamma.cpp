#include "app/probability/incomplete_gamma.h"

#include <cmath>

#include "app/probability/probability.h"
#include "mathlib/qvmath.h"

namespace {

constexpr double kLargestSummedMean = 1e7;

double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The mean of the Poisson limit searches: v in (0, 1) maps onto (0, inf),
// v = 0.5 onto x + 1.
double MeanOf(double x, double v) { return (x + 1.0) * v / (1.0 - v); }

// The mean m with P(shape, m) = tail (lower) or Q(shape, m) = tail, by
// Newton's steps from a close start; the slope of P in m is the gamma
// density m^(shape - 1) e^-m / Gamma(shape). A step that fails or grows
// leaves the last good value.
double PolishedLimit(double shape, double m, double tail, bool lower)
{
    for (int step = 0; step < 4; ++step) {
        bool ok = false;
        const double value = lower ? RegularizedGammaP(shape, m, ok) : RegularizedGammaQ(shape, m, ok);
        const double slope =
            std::exp((shape - 1.0) * std::log(m) - m - std::lgamma(shape)) * (lower ? 1.0 : -1.0);
        if (!ok || !(slope != 0.0) || !std::isfinite(slope)) return m;
        const double next = m - (value - tail) / slope;
        if (!(next > 0.0) || std::fabs(next - m) > 1e-6 * m) return m;
        if (std::fabs(next - m) <= 1e-16 * m) return next;
        m = next;
    }
    return m;
}

}  // namespace

// Both tails come from the numeric library's incomplete gamma ratio
// (Didonato and Morris: series, continued fraction, asymptotic series or
// Temme's expansion, chosen by region, about 14 significant digits for every
// shape and argument), each tail computed for itself so that neither loses
// its digits to 1 minus the other. The library offers the lower tail as the
// gamma distribution of rate 1 and the upper one as the chi-squared tail of
// 2a degrees of freedom at 2x; doubling is exact, so both reach the ratio
// with a and x themselves.
double RegularizedGammaP(double a, double x, bool& ok)
{
    ok = false;
    if (x < 0.0 || a <= 0.0 || std::isnan(x) || std::isnan(a)) return 0.0;
    double p = 0.0;
    if (cdfGamma(a, 1.0, x, &p) == 0) return 0.0;
    ok = true;
    return p;
}

double RegularizedGammaQ(double a, double x, bool& ok)
{
    ok = false;
    if (x < 0.0 || a <= 0.0 || std::isnan(x) || std::isnan(a)) return 0.0;
    // Beyond half the largest double the degrees of freedom have no value.
    if (!std::isfinite(2.0 * a)) return 0.0;
    double q = 0.0;
    if (Chi2(2.0 * a, 2.0 * x, &q) == 0) return 0.0;
    ok = true;
    return q;
}

double PoissonCumulativeProbability(double mu, double lo, double hi)
{
    // A mean that is no finite number would never end the sum.
    if (!std::isfinite(mu)) return 0.0;
    // Beyond this mean the sum would take too long; the normal approximation
    // with continuity correction is exact to far more digits there than the
    // searches that call this need.
    if (mu > kLargestSummedMean) {
        const double sd = std::sqrt(mu);
        return NormalCumulativeProbability((std::floor(hi) + 0.5 - mu) / sd)
               - NormalCumulativeProbability((std::ceil(lo) - 0.5 - mu) / sd);
    }
    // Past mu + 40 sd the terms are below the last digit of the total.
    const double lastK = std::fmax(mu, 0.0) + 40.0 * std::sqrt(std::fmax(mu, 0.0)) + 1000.0;
    double term = 1.0, total = 0.0, selected = 0.0;
    double k = 0.0;
    while ((k < mu || term > 1e-10 * total) && k <= lastK) {
        total += term;
        if (lo <= k && k <= hi) selected += term;
        if (total > 1e30) {
            total /= 1e30;
            selected /= 1e30;
            term /= 1e30;
        }
        k += 1.0;
        term = term * mu / k;
    }
    return selected / total;
}

// The limits solve P(X >= count; lower) = tail and P(X <= count; upper) =
// tail. Through the gamma function these are the quantiles lower =
// qgamma(tail, count) and upper = qgamma(1 - tail, count + 1), that is
// half the chi-squared quantiles of 2 count and 2 count + 2 degrees of
// freedom. The library's quantile search stops near 1e-10; a few Newton
// steps on the incomplete gamma itself, whose slope in the mean is the
// Poisson probability of the count, take the limit to the last digits.
// Where the library finds no quantile, the limit is searched by halving
// over the summed probabilities.
void PoissonExactConfidenceInterval(double level, int32_t count, double& lower, double& upper)
{
    const double x = count;
    const double tail = (100.0 - level) / 2.0 / 100.0;
    lower = 0.0;
    double quantile = 0.0;
    if (count != 0) {
        if (Chi2Inv(2.0 * x, 1.0 - tail, &quantile) != 0) {
            lower = PolishedLimit(x, quantile / 2.0, tail, true);
        } else {
            double v = 0.5, step = 0.5;
            while (step > 1e-7) {
                step /= 2.0;
                if (PoissonCumulativeProbability(MeanOf(x, v), x, 1e10) > tail)
                    v -= step;
                else
                    v += step;
            }
            lower = MeanOf(x, v);
        }
    }
    quantile = 0.0;
    if (Chi2Inv(2.0 * x + 2.0, tail, &quantile) != 0) {
        upper = PolishedLimit(x + 1.0, quantile / 2.0, tail, false);
        return;
    }
    double v = 0.5, step = 0.5;
    while (step > 1e-7) {
        step /= 2.0;
        if (PoissonCumulativeProbability(MeanOf(x, v), 0.0, x) < tail)
            v -= step;
        else
            v += step;
    }
    upper = MeanOf(x, v);
}

bool BinomialLimitSearch(double n, double x, double target, double& p)
{
    double lo = 0.0, hi = 1.0;
    p = 0.5;
    for (int round = 0; round < 100; ++round) {
        p = (lo + hi) / 2.0;
        bool ok = false;
        const double v = RegularizedIncompleteBeta(n - x, x + 1.0, 1.0 - p, ok);
        if (!ok) return false;
        if (std::fabs(v - target) < 1e-7) return true;
        if (v < target)
            hi = p;
        else
            lo = p;
    }
    return false;
}

void BinomialExactLowerLimit(double level, double n, double proportion, double& lower)
{
    const double x = proportion * n;
    const double a = (1.0 - level / 100.0) / 2.0;
    if (proportion == 0.0) {
        lower = 0.0;
        return;
    }
    double f = 0.0;
    if (FCriticalValue(2.0 * (n - x + 1.0), 2.0 * x, a, f)) {
        lower = x / (x + (n - x + 1.0) * f);
        return;
    }
    if (!BinomialLimitSearch(n, x - 1.0, 1.0 - a, lower)) lower = 0.0;
}

void BinomialExactUpperLimit(double level, double n, double proportion, double& upper)
{
    const double x = proportion * n;
    const double a = (1.0 - level / 100.0) / 2.0;
    if (proportion == 1.0) {
        upper = 1.0;
        return;
    }
    double f = 0.0;
    if (FCriticalValue(2.0 * (x + 1.0), 2.0 * (n - x), a, f)) {
        upper = (x + 1.0) / ((x + 1.0) + (n - x) / f);
        return;
    }
    if (!BinomialLimitSearch(n, x, a, upper)) upper = 1.0;
}

void BinomialExactConfidenceInterval(double level, double n, double proportion, double& lower,
                                     double& upper)
{
    BinomialExactLowerLimit(level, n, proportion, lower);
    BinomialExactUpperLimit(level, n, proportion, upper);
}

void BinomialCumulativeProbability(double k, double n, double p, bool twoSided, double& result)
{
    p = Clamp(p, 0.0, 1.0);
    k = Clamp(k, 0.0, n);
    bool ok = false;
    // At k = n there is no upper tail to take the complement of.
    result = k < n ? BinomialLowerTail(k, n, p, ok)
                   : RegularizedIncompleteBeta(n - k, k + 1.0, 1.0 - p, ok);
    if (!ok) {
        result = 0.0;
        return;
    }
    if (twoSided) result *= 2.0;
    if (result > 1.0) result = 1.0;
}
