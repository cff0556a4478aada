// Bessel functions of integer order.
//  - I0, I1, K0, K1: the polynomial approximations of Abramowitz and Stegun
//    9.8.1 to 9.8.8 (relative error below about 2e-7).
//  - I_n for n >= 2: Miller's downward recurrence normalised by I0.
//  - K_n for n >= 2: the upward recurrence, which is stable for K.
//  - J_n and Y_n: the C library's j0, j1, jn, y0, y1, yn.
#include "mathlib/bessel.h"

#include <cmath>
#include <cstdint>

namespace {

const double kBig = 1.0e10;
const double kBigInverse = 1.0e-10;

// ln of the bound (|x|/2)^n / n! e^(x^2/4) on |I_n(x)|.
double LogBesselIBound(double x, int n)
{
    return n * std::log(std::fabs(x) / 2) - std::lgamma(n + 1.0) + x * x / 4;
}

}  // namespace

double BesselI0(double x)
{
    const double ax = std::fabs(x);
    if (ax < 3.75) {
        double y = x / 3.75;
        y *= y;
        return 1.0 + y * (3.5156229 + y * (3.0899424 + y * (1.2067492 + y * (0.2659732 +
                     y * (0.360768e-1 + y * 0.45813e-2)))));
    }
    const double y = 3.75 / ax;
    return (std::exp(ax) / std::sqrt(ax)) *
           (0.39894228 + y * (0.1328592e-1 + y * (0.225319e-2 + y * (-0.157565e-2 +
            y * (0.916281e-2 + y * (-0.2057706e-1 + y * (0.2635537e-1 +
            y * (-0.1647633e-1 + y * 0.392377e-2))))))));
}

double BesselI1(double x)
{
    const double ax = std::fabs(x);
    double answer;
    if (ax < 3.75) {
        double y = x / 3.75;
        y *= y;
        answer = ax * (0.5 + y * (0.87890594 + y * (0.51498869 + y * (0.15084934 +
                 y * (0.2658733e-1 + y * (0.301532e-2 + y * 0.32411e-3))))));
    } else {
        const double y = 3.75 / ax;
        answer = 0.2282967e-1 + y * (-0.2895312e-1 + y * (0.1787654e-1 - y * 0.420059e-2));
        answer = 0.39894228 + y * (-0.3988024e-1 + y * (-0.362018e-2 + y * (0.163801e-2 +
                 y * (-0.1031555e-1 + y * answer))));
        answer *= std::exp(ax) / std::sqrt(ax);
    }
    return x < 0 ? -answer : answer;
}

double BesselK0(double x)
{
    if (x <= 2) {
        const double y = x * x / 4;
        return (-std::log(x / 2) * BesselI0(x)) +
               (-0.57721566 + y * (0.42278420 + y * (0.23069756 + y * (0.3488590e-1 +
                y * (0.262698e-2 + y * (0.10750e-3 + y * 0.74e-5))))));
    }
    const double y = 2 / x;
    return (std::exp(-x) / std::sqrt(x)) *
           (1.25331414 + y * (-0.7832358e-1 + y * (0.2189568e-1 + y * (-0.1062446e-1 +
            y * (0.587872e-2 + y * (-0.251540e-2 + y * 0.53208e-3))))));
}

double BesselK1(double x)
{
    if (x <= 2) {
        const double y = x * x / 4;
        return (std::log(x / 2) * BesselI1(x)) +
               (1 / x) * (1.0 + y * (0.15443144 + y * (-0.67278579 + y * (-0.18156897 +
                          y * (-0.1919402e-1 + y * (-0.110404e-2 + y * (-0.4686e-4)))))));
    }
    const double y = 2 / x;
    return (std::exp(-x) / std::sqrt(x)) *
           (1.25331414 + y * (0.23498619 + y * (-0.3655620e-1 + y * (0.1504268e-1 +
            y * (-0.780353e-2 + y * (0.325614e-2 + y * (-0.68245e-3)))))));
}

double BesselI(double x, int n, int* ok)
{
    *ok = 1;
    if (n < 0 || x == 0) {
        *ok = 0;
        return 0;
    }
    if (n == 0) return BesselI0(x);
    if (n == 1) return BesselI1(x);
    const bool odd = (n & 1) != 0;
    if (std::isnan(x)) return x;
    const double i0 = BesselI0(x);
    if (!std::isfinite(i0)) return odd && x < 0 ? -i0 : i0;
    // Where the value lies below the smallest double the recurrence (whose
    // length grows with n) cannot give anything but 0.
    if (LogBesselIBound(x, n) < -746) return odd && x < 0 ? -0.0 : 0.0;

    const double t = 2 / x;
    double bip = 0, bi = 1, kept = 0;
    // In 64 bits: the start index overflows an int for the largest orders.
    const int64_t start =
        2 * (static_cast<int64_t>(n) + static_cast<int64_t>(std::sqrt(40.0 * n)));
    for (int64_t j = start; j > 0; --j) {
        const double bim = bip + static_cast<double>(j) * t * bi;
        bip = bi;
        bi = bim;
        if (std::fabs(bi) > kBig) {
            kept *= kBigInverse;
            bi *= kBigInverse;
            bip *= kBigInverse;
        }
        if (j == n) kept = bip;
    }
    return i0 * kept / bi;
}

double BesselK(double x, int n, int* ok)
{
    *ok = 1;
    if (n < 0 || x == 0) {
        *ok = 0;
        return 0;
    }
    if (n == 0) return BesselK0(x);
    if (n == 1) return BesselK1(x);
    const double tox = 2 / x;
    double bkm = BesselK0(x), bk = BesselK1(x);
    for (int j = 1; j < n; ++j) {
        const double bkp = bkm + j * tox * bk;
        bkm = bk;
        bk = bkp;
        // Once infinite (or NaN), or both terms 0, the value stays so: no need
        // to run on to the largest orders.
        if (!std::isfinite(bk) || (bk == 0 && bkm == 0)) break;
    }
    return bk;
}

double BesselJ(double x, int n, int* ok)
{
    *ok = 1;
    if (n < 0) {
        *ok = 0;
        return 0;
    }
    if (n == 0) return j0(x);
    if (n == 1) return j1(x);
    // |J_n(x)| <= (|x|/2)^n / n!: where that lies below the smallest double
    // the answer is 0, without the C library's recurrence, whose length
    // grows with n.
    if (std::isfinite(x) && n * std::log(std::fabs(x) / 2) - std::lgamma(n + 1.0) < -746) {
        return (n & 1) && x < 0 ? -0.0 : 0.0;
    }
    return jn(n, x);
}

double BesselY(double x, int n, int* ok)
{
    *ok = 1;
    if (n < 0 || x == 0) {
        *ok = 0;
        return 0;
    }
    if (n == 0) return y0(x);
    if (n == 1) return y1(x);
    return yn(n, x);
}
