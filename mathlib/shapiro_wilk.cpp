// The Shapiro-Wilk W test of normality by J. P. Royston's algorithm AS R94
// (Applied Statistics 44, 1995), without censoring: approximate coefficients
// from normal scores, and the P value from Royston's normalising
// transformations (n = 3 exactly, 4..11 and 12..5000 by fitted polynomials).
#include <cmath>
#include <new>
#include <vector>

#include "mathlib/normal_dist.h"
#include "mathlib/qvmath.h"

namespace {

constexpr double kSmall = 1e-19;

// c[0] + c[1] x + ... + c[n-1] x^(n-1), evaluated as AS R94 does.
double Poly(const double* c, int n, double x)
{
    double result = c[0];
    if (n > 1) {
        double p = x * c[n - 1];
        for (int j = n - 2; j > 0; --j) p = (p + c[j]) * x;
        result += p;
    }
    return result;
}

double Sign(int v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

}  // namespace

extern "C" QVMATH_API int ShapiroWilk(const double* x, int32_t n, double* w, double* pw)
{
    static const double c1[6] = {0, .221157, -.147981, -2.07119, 4.434685, -2.706056};
    static const double c2[6] = {0, .042981, -.293762, -1.752461, 5.682633, -3.582633};
    static const double c3[4] = {.544, -.39978, .025054, -6.714e-4};
    static const double c4[4] = {1.3822, -.77857, .062767, -.0020322};
    static const double c5[4] = {-1.5861, -.31082, -.083751, .0038915};
    static const double c6[3] = {-.4803, -.082676, .0030302};
    static const double g[2] = {-2.273, .459};

    if (n < 3) return 1;
    const int nn2 = n / 2;
    std::vector<double> a;
    try {
        a.resize(static_cast<size_t>(nn2) + 1);
    } catch (...) {
        return 3;  // insufficient storage; nothing written
    }
    *pw = 1;
    const double an = n;

    // Coefficients a[1..nn2] of the ordered sample.
    if (n == 3) {
        a[1] = 0.70710678;
    } else {
        const double an25 = an + .25;
        double summ2 = 0;
        for (int i = 1; i <= nn2; ++i) {
            const double pi = (i - .375) / an25;
            a[i] = mathlib::InverseNormal(pi, 1 - pi);
            summ2 += a[i] * a[i];
        }
        summ2 *= 2;
        const double ssumm2 = std::sqrt(summ2);
        const double rsn = 1 / std::sqrt(an);
        const double a1 = Poly(c1, 6, rsn) - a[1] / ssumm2;
        int i1;
        double fac;
        if (n > 5) {
            i1 = 3;
            const double a2 = -a[2] / ssumm2 + Poly(c2, 6, rsn);
            fac = std::sqrt((summ2 - 2 * (a[1] * a[1]) - 2 * (a[2] * a[2])) /
                            (1 - 2 * (a1 * a1) - 2 * (a2 * a2)));
            a[2] = a2;
        } else {
            i1 = 2;
            fac = std::sqrt((summ2 - 2 * (a[1] * a[1])) / (1 - 2 * (a1 * a1)));
        }
        a[1] = a1;
        for (int i = i1; i <= nn2; ++i) a[i] /= -fac;
    }

    const double range = x[n - 1] - x[0];
    if (range < kSmall) return 6;

    // Scale by the range, check the order and form the centred sums.
    int code = 0;
    double xx = x[0] / range;
    double sx = xx;
    double sa = -a[1];
    for (int i = 1, j = n - 1; i < n; --j) {
        const double xi = x[i] / range;
        if (xx - xi > kSmall) code = 7;
        sx += xi;
        ++i;
        if (i != j) sa += Sign(i - j) * a[i < j ? i : j];
        xx = xi;
    }
    sa /= n;
    sx /= n;
    double ssa = 0, ssx = 0, sax = 0;
    for (int i = 0, j = n - 1; i < n; ++i, --j) {
        const double asa = i != j ? Sign(i - j) * a[1 + (i < j ? i : j)] - sa : -sa;
        const double xsx = x[i] / range - sx;
        ssa += asa * asa;
        ssx += xsx * xsx;
        sax += asa * xsx;
    }
    // W = 1 - w1, with w1 formed so that it keeps its digits when W is near 1.
    const double ssassx = std::sqrt(ssa * ssx);
    const double w1 = (ssassx - sax) * (ssassx + sax) / (ssa * ssx);
    *w = 1 - w1;

    if (n == 3) {
        constexpr double pi6 = 1.90985931710274;  // 6 / pi
        constexpr double stqr = 1.0471975511966;  // pi / 3
        *pw = pi6 * (std::asin(std::sqrt(*w)) - stqr);
        if (*pw < 0) *pw = 0;
        return code;
    }
    double y = std::log(w1);
    double m, s;
    if (n <= 11) {
        const double gamma = Poly(g, 2, an);
        if (y >= gamma) {
            *pw = 1e-99;
            return n > 5000 ? 2 : code;
        }
        y = -std::log(gamma - y);
        m = Poly(c3, 4, an);
        s = std::exp(Poly(c4, 4, an));
    } else {
        const double xx2 = std::log(an);
        m = Poly(c5, 4, xx2);
        s = std::exp(Poly(c6, 3, xx2));
    }
    double cum, ccum;
    mathlib::CumNormal((y - m) / s, &cum, &ccum);
    *pw = ccum;
    return n > 5000 ? 2 : code;
}
