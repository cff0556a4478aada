// Regularised incomplete beta function as in Numerical Recipes (betai, betacf,
// gammln): a continued fraction evaluated by the modified Lentz method.
#include "mathlib/regularized_beta.h"

#include <cmath>

namespace mathlib {

double LogGammaLanczos(double x)
{
    static const double cof[6] = {76.18009172947146,     -86.50532032941677,    24.01409824083091,
                                  -1.231739572450155,    0.1208650973866179e-2, -0.5395239384953e-5};
    double y = x;
    double tmp = x + 5.5;
    tmp -= (x + 0.5) * std::log(tmp);
    double ser = 1.000000000190015;
    for (double c : cof) ser += c / ++y;
    return -tmp + std::log(2.5066282746310007 * ser / x);
}

double BetaContinuedFraction(double a, double b, double x, int* ok)
{
    constexpr int kMaxIterations = 200;
    constexpr double kEps = 3e-9;
    constexpr double kTiny = 1e-30;  // keeps a denominator away from 0
    const double qab = a + b;
    const double qap = a + 1;
    const double qam = a - 1;
    double c = 1;
    double d = 1 - qab * x / qap;
    if (std::fabs(d) < kTiny) d = kTiny;
    d = 1 / d;
    double h = d;
    for (int m = 1; m <= kMaxIterations; ++m) {
        const int m2 = 2 * m;
        double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1 + aa * d;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = 1 + aa / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1 / d;
        h *= d * c;
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1 + aa * d;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = 1 + aa / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1 / d;
        const double del = d * c;
        h *= del;
        if (std::fabs(del - 1) < kEps) {
            *ok = 1;
            return h;
        }
    }
    *ok = 0;
    return 0;
}

double RegularizedBeta(double a, double b, double x, int* ok)
{
    // x = 0 is refused as well: the callers never ask for it and a 0 there
    // would hide a caller's fault.
    if (!(x > 0 && x <= 1)) {
        *ok = 0;
        return 0;
    }
    *ok = 1;
    const double front =
        x == 1 ? 0
               : std::exp(LogGammaLanczos(a + b) - LogGammaLanczos(a) - LogGammaLanczos(b) + a * std::log(x) +
                          b * std::log(1 - x));
    int cfOk = 1;
    double result;
    if (x < (a + 1) / (a + b + 2)) {
        result = front * BetaContinuedFraction(a, b, x, &cfOk) / a;
    } else {
        result = 1 - front * BetaContinuedFraction(b, a, 1 - x, &cfOk) / b;
    }
    if (!cfOk) *ok = 0;
    return result;
}

}  // namespace mathlib
