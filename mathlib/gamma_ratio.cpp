// ACM TOMS Algorithm 654 (A. R. Didonato and A. H. Morris, "Computation of
// the incomplete gamma function ratios and their inverse", 1986): Taylor
// series, finite sums for half-integer a, continued fraction, asymptotic
// series and Temme's expansion, with the coefficients the algorithm gives.
#include "mathlib/gamma_ratio.h"

#include <algorithm>
#include <cmath>

#include "mathlib/ratio_kernels.h"

namespace mathlib {

namespace {

constexpr double kOneOverSqrt2Pi = 0.398942280401432677939946059934;
constexpr double kSqrtPi = 1.772453850905516;
constexpr double kLn10 = 2.30258509299405;

// Constant terms of the polynomials in z that TemmeSum multiplies by u, u^2 and so on up to u^8.
// The one for u^0 is -kThird.
constexpr double d10 = -.185185185185185e-02, d20 = .413359788359788e-02;
constexpr double d30 = .649434156378601e-03, d40 = -.861888290916712e-03;
constexpr double d50 = -.336798553366358e-03, d60 = .531307936463992e-03;
constexpr double d70 = .344367606892378e-03, d80 = -.652623918595309e-03;
constexpr double kThird = .333333333333333;

// These four tables are indexed by the accuracy option. They hold the tolerance, the half-width
// around x / a = 1 (before division by sqrt(a)) for the near-one form, the a from which Temme's
// expansion is considered, and the x from which the asymptotic series is used. A change to one
// column shifts the regions of several methods at once.
constexpr double kAcc0[3] = {5e-15, 5e-7, 5e-4};
constexpr double kE0[3] = {.25e-3, .25e-1, .14};
constexpr double kBig[3] = {25, 14, 10};
constexpr double kX0[3] = {31, 17, 9.7};

// Rational approximations in z: the a arrays are numerators and the b arrays denominators, both
// with the highest power first. The denominators end in a constant 1 that is not stored.
constexpr double a0c[4] = {-.231272501940775e-02, -.335378520024220e-01, -.159840143443990, -.333333333333333};
constexpr double b0c[6] = {.633763414209504e-06, -.939001940478355e-05, .239521354917408e-02,
                           .376245718289389e-01, .238549219145773,      .729520430331981};
constexpr double a1c[4] = {-.398783924370770e-05, -.587926036018402e-03, -.491687131726920e-02,
                           -.185185185184291e-02};
constexpr double b1c[4] = {.386325038602125e-02, .506042559238939e-01, .283344278023803, .780110511677243};
constexpr double a2c[2] = {.669564126155663e-03, .413359788442192e-02};
constexpr double b2c[5] = {-.421924263980656e-03, .650837693041777e-02, .682034997401259e-01,
                           .339173452092224,      .810647620703045};
constexpr double a3c[2] = {.810586158563431e-03, .649434157619770e-03};
constexpr double b3c[5] = {-.632276587352120e-03, .905375887385478e-02, .906610359762969e-01,
                           .406288930253881,      .894800593794972};
constexpr double a4c[2] = {-.105014537920131e-03, -.861888301199388e-03};
constexpr double b4c[4] = {.322609381345173e-01, .178295773562970, .591353097931237, .103151890792185e+01};
constexpr double a5c[2] = {-.435211415445014e-03, -.336806989710598e-03};
constexpr double b5c[3] = {.178716720452422, .600380376956324, .108515217314415e+01};
constexpr double a6c[2] = {-.182503596367782e-03, .531279816209452e-03};
constexpr double b6c[2] = {.345608222411837, .770341682526774};
constexpr double a7c[2] = {.443219646726422e-03, .344430064306926e-03};
constexpr double b7c[2] = {.821824741357866, .115029088777769e+01};
constexpr double a8c[2] = {.878371203603888e-03, -.686013280418038e-03};
// Taylor coefficients in z, lowest power first, starting at z^1. The constant terms are held apart
// in d10 to d60 and kThird.
constexpr double d0c[6] = {.833333333333333e-01, -.148148148148148e-01, .115740740740741e-02,
                           .352733686067019e-03, -.178755144032922e-03, .391926317852244e-04};
constexpr double d1c[4] = {-.347222222222222e-02, .264550264550265e-02, -.990226337448560e-03,
                           .205761316872428e-03};
constexpr double d2c[2] = {-.268132716049383e-02, .771604938271605e-03};
constexpr double d3c[2] = {.229472093621399e-03, -.469189494395256e-03};
constexpr double d4c[1] = {.784039221720067e-03};
constexpr double d5c[1] = {-.697281375836586e-04};
constexpr double d6c[1] = {-.592166437353694e-03};

// exp(-x) x^a / Gamma(a)
double Rcomp(double a, double x)
{
    // For moderate a the definition is used directly. Below 1, 1 / Gamma(a) is formed as a (1 +
    // Gam1(a)), which stays accurate as a nears 0 and Gamma(a) grows without bound.
    if (a < 20) {
        const double t = a * std::log(x) - x;
        if (a < 1) return a * std::exp(t) * (1 + Gam1(a));
        return std::exp(t) / GammaKernel(a);
    }
    const double u = x / a;
    // x / a can underflow to 0, whose logarithm has no finite value. The result 0 tells the caller
    // to settle for a limiting answer.
    if (u == 0) return 0;
    const double t = (1 / a) * (1 / a);
    // Stirling's series for Gamma(a) with its sign reversed, over a common denominator: -105 /
    // 1260 is the leading -1 / 12 and 3.5 / 1260 is 1 / 360.
    double t1 = (((0.75 * t - 1) * t + 3.5) * t - 105) / (a * 1260);
    // The exponent is grouped as -a (u - 1 - ln u), so that the large and nearly equal terms a ln
    // x and x are never subtracted from each other.
    t1 -= a * Rlog(u);
    return kOneOverSqrt2Pi * std::sqrt(a) * std::exp(t1);
}

// Gives the limiting pair for arguments so far apart that one ratio vanishes: all the mass lies
// above x when x <= a, and below it otherwise.
void SetZeroOne(double a, double x, double* p, double* q)
{
    if (x <= a) {
        *p = 0;
        *q = 1;
    } else {
        *p = 1;
        *q = 0;
    }
}

// Temme's expansion: the coefficient sum t for the given option.
double TemmeSum(int iop, double z, double u, bool nearOne)
{
    // Close to x = a, z is small and short Taylor polynomials are enough. Each option returns c0 +
    // c1 u + c2 u^2 + ... by Horner's rule: option 0 goes up to u^8, option 1 up to u^2, and the
    // last keeps c0 only.
    if (nearOne) {
        switch (iop) {
        case 0: {
            const double c0 = ((d0c[2] * z + d0c[1]) * z + d0c[0]) * z - kThird;
            const double c1 = ((d1c[2] * z + d1c[1]) * z + d1c[0]) * z + d10;
            const double c2 = (d2c[1] * z + d2c[0]) * z + d20;
            const double c3 = (d3c[1] * z + d3c[0]) * z + d30;
            const double c4 = d4c[0] * z + d40;
            const double c5 = d5c[0] * z + d50;
            const double c6 = d6c[0] * z + d60;
            return (((((((d80 * u + d70) * u + c6) * u + c5) * u + c4) * u + c3) * u + c2) * u + c1) * u + c0;
        }
        case 1: {
            const double c0 = (d0c[1] * z + d0c[0]) * z - kThird;
            const double c1 = d1c[0] * z + d10;
            return (d20 * u + c1) * u + c0;
        }
        default:
            return d0c[0] * z - kThird;
        }
    }
    // Farther from x = a the leading coefficients need rational functions or longer polynomials to
    // hold the same accuracy.
    switch (iop) {
    case 0: {
        const double c0 =
            (((a0c[0] * z + a0c[1]) * z + a0c[2]) * z + a0c[3]) /
            ((((((b0c[0] * z + b0c[1]) * z + b0c[2]) * z + b0c[3]) * z + b0c[4]) * z + b0c[5]) * z + 1);
        const double c1 = (((a1c[0] * z + a1c[1]) * z + a1c[2]) * z + a1c[3]) /
                          ((((b1c[0] * z + b1c[1]) * z + b1c[2]) * z + b1c[3]) * z + 1);
        const double c2 = (a2c[0] * z + a2c[1]) /
                          (((((b2c[0] * z + b2c[1]) * z + b2c[2]) * z + b2c[3]) * z + b2c[4]) * z + 1);
        const double c3 = (a3c[0] * z + a3c[1]) /
                          (((((b3c[0] * z + b3c[1]) * z + b3c[2]) * z + b3c[3]) * z + b3c[4]) * z + 1);
        const double c4 =
            (a4c[0] * z + a4c[1]) / ((((b4c[0] * z + b4c[1]) * z + b4c[2]) * z + b4c[3]) * z + 1);
        const double c5 = (a5c[0] * z + a5c[1]) / (((b5c[0] * z + b5c[1]) * z + b5c[2]) * z + 1);
        const double c6 = (a6c[0] * z + a6c[1]) / ((b6c[0] * z + b6c[1]) * z + 1);
        const double c7 = (a7c[0] * z + a7c[1]) / ((b7c[0] * z + b7c[1]) * z + 1);
        const double c8 = a8c[0] * z + a8c[1];
        return (((((((c8 * u + c7) * u + c6) * u + c5) * u + c4) * u + c3) * u + c2) * u + c1) * u + c0;
    }
    case 1: {
        const double c0 =
            (((((d0c[5] * z + d0c[4]) * z + d0c[3]) * z + d0c[2]) * z + d0c[1]) * z + d0c[0]) * z - kThird;
        const double c1 = (((d1c[3] * z + d1c[2]) * z + d1c[1]) * z + d1c[0]) * z + d10;
        const double c2 = d2c[0] * z + d20;
        return (c2 * u + c1) * u + c0;
    }
    default:
        return ((d0c[2] * z + d0c[1]) * z + d0c[0]) * z - kThird;
    }
}

}  // namespace

// Settles the limiting cases, then picks a method by the sizes of a and x. One ratio is computed
// directly and the other as its complement, 0.5 + (0.5 - p), so a small ratio keeps its digits
// only when it is the direct one. When *p is set to 2, *q is not written, so callers must test *p
// before reading *q.
void GammaRatio(double a, double x, double* p, double* q, int accuracy)
{
    // Written as negated comparisons so that a NaN in a or x also ends here.
    if (!(a >= 0) || !(x >= 0) || (a == 0 && x == 0)) {
        *p = 2;
        return;
    }
    // One argument is 0, or the product underflows. With a = 0 and x = 3 the result is P = 1, Q =
    // 0; with a = 3 and x = 0 it is the reverse.
    if (a * x == 0) {
        SetZeroOne(a, x, p, q);
        return;
    }
    const int iop = (accuracy == 0 || accuracy == 1) ? accuracy : 2;
    const double e = kMachineEpsilon;
    const double acc = std::max(kAcc0[iop], e);
    double r = 0;
    double l = 0, s = 0, z = 0, y = 0, rta = 0;

    // The stages below are tested in this same order, and each either returns or hands on to a
    // later one. Rcomp may pass control to ContinuedFraction, so its block has to stay ahead of
    // that one.
    enum class Next { Rcomp, ContinuedFraction, Temme, TemmeNearOne };
    Next next = Next::Rcomp;

    if (a < 1) {
        if (a == 0.5) {
            const double rx = std::sqrt(x);
            // P(1/2, x) = erf(sqrt(x)). At x = 0.25 this is about 0.52, so the switch keeps the
            // smaller ratio, or one close to a half, as the direct one.
            if (x < 0.25) {
                *p = ErfKernel(rx);
                *q = 0.5 + (0.5 - *p);
            } else {
                *q = Erfc1(0, rx);
                *p = 0.5 + (0.5 - *q);
            }
            return;
        }
        if (x < 1.1) {
            // Taylor series for P(a, x) / x^a
            double an = 3;
            double c = x;
            // sum holds the third and later terms of the alternating series, scaled by 6. The
            // first two, 1 / (a + 1) and 0.5 / (a + 2), are added in j, after the small terms have
            // been gathered.
            double sum = x / (a + 3);
            const double tol = 3 * acc / (a + 1);
            double t;
            do {
                an += 1;
                c = -(c * (x / an));
                t = c / (a + an);
                sum += t;
            } while (std::fabs(t) > tol);
            const double j = a * x * ((sum / 6 - 0.5 / (a + 2)) * x + 1 / (a + 1));
            const double zz = a * std::log(x);
            const double h = Gam1(a);
            const double g = 1 + h;
            // Chooses Q where P would come out close to 1. For x = 0.1 and a = 0.01, zz is -0.023
            // and Q is computed; for x = 1 and a = 0.6, a exceeds 1 / 2.59 = 0.386 and P is.
            const bool viaQ = x < 0.25 ? zz > -.13394 : a < x / 2.59;
            if (viaQ) {
                // With ll = x^a - 1 and h = 1 / Gamma(a + 1) - 1, the expression below equals 1 -
                // P but never forms P, so a small Q is not lost by subtracting from 1.
                const double ll = Rexp(zz);
                const double w = 0.5 + (0.5 + ll);
                *q = (w * j - ll) * g - h;
                // Rounding can push a tiny Q just below 0, and it is then clamped.
                if (*q < 0) {
                    *p = 1;
                    *q = 0;
                    return;
                }
                *p = 0.5 + (0.5 - *q);
            } else {
                const double w = std::exp(zz);
                *p = w * g * (0.5 + (0.5 - j));
                *q = 0.5 + (0.5 - *p);
            }
            return;
        }
        r = Rcomp(a, x);
        // r underflows for large x. Q is a multiple of r, so it vanishes too.
        if (r == 0) {
            *p = 1;
            *q = 0;
            return;
        }
        next = Next::ContinuedFraction;
    } else if (a < kBig[iop]) {
        if (a <= x && x < kX0[iop]) {
            const double twoa = a + a;
            // The cast cannot overflow, since a is below kBig here, at most 25.
            const long m = static_cast<long>(twoa);
            if (twoa == static_cast<double>(m)) {
                // Finite sums for Q when 2a is an integer.
                const long i = m / 2;
                double sum, t, c;
                long n;
                if (a == static_cast<double>(i)) {
                    sum = std::exp(-x);
                    t = sum;
                    n = 1;
                    c = 0;
                } else {
                    const double rtx = std::sqrt(x);
                    sum = Erfc1(0, rtx);
                    t = std::exp(-x) / (kSqrtPi * rtx);
                    n = 0;
                    c = -0.5;
                }
                // Each pass adds one term of the sum. For a = 3 it starts at exp(-x) and adds x
                // and x^2 / 2 times that. For a = 2.5, i is 2 and two terms are added to
                // erfc(sqrt(x)), with c taking the values 0.5 and 1.5.
                while (n != i) {
                    n += 1;
                    c += 1;
                    t *= x / c;
                    sum += t;
                }
                *q = sum;
                *p = 0.5 + (0.5 - *q);
                return;
            }
        }
    } else {
        l = x / a;
        if (l == 0) {
            *p = 0;
            *q = 1;
            return;
        }
        s = 0.5 + (0.5 - l);
        z = Rlog(l);
        // The result carries the factor exp(-a z), and exp(-700) is already about 1e-304, so the
        // pair is taken as 0 and 1. If x and a also agree to within rounding, the side cannot be
        // decided and the error value is returned.
        if (z >= 700 / a) {
            if (std::fabs(s) <= 2 * e) {
                *p = 2;
                return;
            }
            SetZeroOne(a, x, p, q);
            return;
        }
        y = a * z;
        rta = std::sqrt(a);
        // The near-one band narrows with sqrt(a): for a = 100 at accuracy 0 it is |1 - x / a| <=
        // 0.000025. Temme's expansion then covers x from 0.6 a to 1.4 a, and anything farther out
        // stays with the Rcomp stage.
        if (std::fabs(s) <= kE0[iop] / rta) next = Next::TemmeNearOne;
        else if (std::fabs(s) <= 0.4) next = Next::Temme;
    }

    if (next == Next::Rcomp) {
        r = Rcomp(a, x);
        if (r == 0) {
            SetZeroOne(a, x, p, q);
            return;
        }
        if (x <= std::max(a, kLn10)) {
            // Taylor series for P / r
            double wk[20];
            // The series is 1 + x / (a + 1) + x^2 / ((a + 1)(a + 2)) + ... Terms above 1e-3 are
            // parked in wk while the small tail is summed first; they are then added from the
            // smallest up, which limits rounding error.
            double apn = a + 1;
            double t = x / apn;
            wk[0] = t;
            int n = 1;
            for (; n < 20; ++n) {
                apn += 1;
                t *= x / apn;
                if (t <= 1e-3) break;
                wk[n] = t;
            }
            double sum = t;
            const double tol = 0.5 * acc;
            do {
                apn += 1;
                t *= x / apn;
                sum += t;
            } while (t > tol);
            while (n > 0) sum += wk[--n];
            *p = r / a * (sum + 1);
            *q = 0.5 + (0.5 - *p);
            return;
        }
        if (x >= kX0[iop]) {
            // Asymptotic series for Q
            double wk[20];
            // The terms are (a - 1) / x, (a - 1)(a - 2) / x^2 and so on, with the same summing
            // order as in the Taylor series. For a whole a the factor amn reaches 0 and the series
            // ends by itself.
            double amn = a - 1;
            double t = amn / x;
            wk[0] = t;
            int n = 1;
            for (; n < 20; ++n) {
                amn -= 1;
                t *= amn / x;
                if (std::fabs(t) <= 1e-3) break;
                wk[n] = t;
            }
            double sum = t;
            while (std::fabs(t) > acc) {
                amn -= 1;
                t *= amn / x;
                sum += t;
            }
            while (n > 0) sum += wk[--n];
            *q = r / x * (1 + sum);
            *p = 0.5 + (0.5 - *q);
            return;
        }
        next = Next::ContinuedFraction;
    }

    if (next == Next::ContinuedFraction) {
        // The fraction is rescaled at each step so that it cannot overflow.
        const double tol = std::max(5 * e, acc);
        // Numerators and denominators of successive convergents to Q / r. Each pass makes two of
        // them, am0 and an0, and stops when they agree to the relative tolerance. Dividing by b2n
        // leaves the quotients unchanged, which is why b2n can be reset to 1.
        double a2nm1 = 1, a2n = 1;
        double b2nm1 = x;
        double b2n = x + (1 - a);
        double c = 1;
        double am0, an0;
        do {
            a2nm1 = x * a2n + c * a2nm1;
            b2nm1 = x * b2n + c * b2nm1;
            am0 = a2nm1 / b2nm1;
            c += 1;
            const double cma = c - a;
            a2n = a2nm1 + cma * a2n;
            b2n = b2nm1 + cma * b2n;
            an0 = a2n / b2n;
            a2nm1 /= b2n;
            b2nm1 /= b2n;
            a2n = an0;
            b2n = 1;
        } while (std::fabs(an0 - am0) >= tol * an0);
        *q = r * an0;
        *p = 0.5 + (0.5 - *q);
        return;
    }

    double c, w;
    if (next == Next::Temme) {
        // For huge a the rounding error in x / a is as large as the distance being measured, so no
        // digit of the result would hold.
        if (std::fabs(s) <= 2 * e && a * e * e > 3.28e-3) {
            *p = 2;
            return;
        }
        // w is scaled by exp(y), so c * w equals erfc(sqrt(y)) / 2, the leading part of the
        // answer.
        c = std::exp(-y);
        w = 0.5 * Erfc1(1, std::sqrt(y));
        // c and w above keep their full formulas; only the coefficient sum changes over to the
        // Taylor polynomials.
        if (iop == 0 && std::fabs(s) <= 1e-3) next = Next::TemmeNearOne;
    } else {
        if (a * e * e > 3.28e-3) {
            *p = 2;
            return;
        }
        // y is tiny here, at most about 3e-8 for accuracy 0, so exp(-y) is replaced by 1 - y and
        // erfc by the first two terms of its series.
        c = 0.5 + (0.5 - y);
        w = (0.5 - std::sqrt(y) * (0.5 + (0.5 - y / 3)) / kSqrtPi) / c;
    }
    const double u = 1 / a;
    // z changes meaning here: from x / a - 1 - ln(x / a) to the signed root of twice that,
    // negative when x < a. For a = 100 and x = 90 it goes from 0.00536 to -0.1035, and u is 0.01.
    // The coefficients in TemmeSum expect this signed value.
    z = std::sqrt(z + z);
    if (l < 1) z = -z;
    const double t = TemmeSum(iop, z, u, next == Next::TemmeNearOne);
    if (l < 1) {
        *p = c * (w - kOneOverSqrt2Pi * t / rta);
        *q = 0.5 + (0.5 - *p);
    } else {
        *q = c * (w + kOneOverSqrt2Pi * t / rta);
        *p = 0.5 + (0.5 - *q);
    }
}

}  // namespace mathlib
