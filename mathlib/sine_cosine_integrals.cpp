// The sine and cosine integrals, after Numerical Recipes' cisi: power series
// up to 2, above that the continued fraction of E1(i t) evaluated by the
// modified Lentz method. Accurate to a few units in the last place.
#include "mathlib/sine_cosine_integrals.h"

#include <cmath>
#include <complex>

namespace {

const double kEps = 2.220446049250313e-16;       // 2^-52
const double kEulerGamma = 0.577215664901533;
const double kHalfPi = 1.570796326794897;
const double kNearInfinity = 3.991680619069439e292;  // stands for infinity in Lentz's method
const double kSeriesLimit = 2.0;
const int kMaxTerms = 100;
// 2^-510: below it t^3 and every later term vanish beside t.
const double kTinyArgument = 2.9833362924800834e-154;

}  // namespace

bool SineCosineIntegrals(double x, double* si, double* ci)
{
    const double t = std::fabs(x);
    if (t == 0) {
        *si = 0;
        *ci = -kNearInfinity;
        return true;
    }
    double s, c;
    if (t > kSeriesLimit) {
        std::complex<double> b(1, t);
        std::complex<double> cc(kNearInfinity, 0);
        std::complex<double> d = 1.0 / b;
        std::complex<double> h = d;
        int k = 1;
        for (; k < kMaxTerms; ++k) {
            const double a = -static_cast<double>(k) * k;
            b += 2.0;
            d = 1.0 / (a * d + b);
            cc = b + a / cc;
            const std::complex<double> del = cc * d;
            h *= del;
            if (std::fabs(del.real() - 1) + std::fabs(del.imag()) <= kEps) break;
        }
        if (k >= kMaxTerms) return false;
        h = std::complex<double>(std::cos(t), -std::sin(t)) * h;
        c = -h.real();
        s = kHalfPi + h.imag();
    } else if (t < kTinyArgument) {
        s = t;
        c = std::log(t) + kEulerGamma;
    } else {
        // Sum the two series together: odd terms feed Si, even ones Ci.
        double sum = 0, sums = 0, sumc = 0, sign = 1, fact = 1;
        bool odd = true;
        int k = 1;
        for (; k <= kMaxTerms; ++k) {
            fact *= t / k;
            const double term = fact / k;
            sum += sign * term;
            const double err = term / std::fabs(sum);
            if (odd) {
                sign = -sign;
                sums = sum;
                sum = sumc;
            } else {
                sumc = sum;
                sum = sums;
            }
            if (err < kEps) break;
            odd = !odd;
        }
        if (k > kMaxTerms) return false;
        s = sums;
        c = sumc + std::log(t) + kEulerGamma;
    }
    *si = x < 0 ? -s : s;
    *ci = c;
    return true;
}

int SinIntegral(double x, double* si)
{
    double ci;
    if (!SineCosineIntegrals(x, si, &ci)) {
        *si = 0;
        return 0;
    }
    return 1;
}

int CosIntegral(double x, double* ci)
{
    double si;
    if (!SineCosineIntegrals(x, &si, ci)) {
        *ci = 0;
        return 0;
    }
    return 1;
}
