// Complex elementary functions: principal values with the usual branch cuts.
// The modulus, logarithm and square root scale by a power of 2 so that no
// intermediate result overflows or underflows before the final one does;
// division is Smith's method (1962); the inverse functions come from the C
// library's overflow-safe forms.
#include "mathlib/complex.h"

#include <cmath>
#include <complex>
#include <limits>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();
// ln 2 in two parts: the first has few bits, so exponent * part is exact.
const double kLn2High = 0.693145751953125;
const double kLn2Low = 1.4286068203094173e-6;
const double kLog10E = 0.4342944819032518;

struct Pair {
    double re, im;
};

Pair Read(const double* z) { return {z[0], z[1]}; }

int Write(const Pair& p, double* w)
{
    w[0] = p.re;
    w[1] = p.im;
    return 1;
}

Pair Multiply(const Pair& a, const Pair& b)
{
    return {a.re * b.re - a.im * b.im, a.im * b.re + a.re * b.im};
}

// The modulus as m * 2^exponent with m of order 1; false when the modulus is
// 0, infinite or NaN (then `special` holds it).
bool ScaledModulus(const Pair& z, double* m, int* exponent, double* special)
{
    const double a = std::fabs(z.re), b = std::fabs(z.im);
    if (std::isinf(a) || std::isinf(b)) {
        *special = kInfinity;
        return false;
    }
    if (std::isnan(a) || std::isnan(b)) {
        *special = kNaN;
        return false;
    }
    const double larger = a > b ? a : b, smaller = a > b ? b : a;
    if (larger == 0) {
        *special = 0;
        return false;
    }
    *exponent = std::ilogb(larger);
    const double l = std::scalbn(larger, -*exponent), s = std::scalbn(smaller, -*exponent);
    *m = std::sqrt(l * l + s * s);
    return true;
}

double Modulus(const Pair& z)
{
    double m, special;
    int e;
    if (!ScaledModulus(z, &m, &e, &special)) return special;
    return std::scalbn(m, e);
}

Pair Log(const Pair& z)
{
    const double angle = std::atan2(z.im, z.re);
    if (std::isnan(angle)) return {angle, angle};
    double m, special;
    int e;
    if (!ScaledModulus(z, &m, &e, &special)) {
        return {special == 0 ? -kInfinity : special, angle};
    }
    return {std::log(m) + e * kLn2Low + e * kLn2High, angle};
}

// x * f(y) where f(y) = sinh y or cosh y may overflow although the product
// does not.
double TimesHyperbolic(double x, double y, bool cosine)
{
    if (x == 0) return x;
    const double ay = std::fabs(y);
    if (ay < 700) return x * (cosine ? std::cosh(y) : std::sinh(y));
    // Above 700, sinh and cosh are e^|y| / 2 to double precision.
    const double half = std::exp(ay / 2);
    double value = x * half / 2 * half;
    if (!cosine && y < 0) value = -value;
    return value;
}

Pair Exp(const Pair& z)
{
    if (z.im == 0) return {std::exp(z.re), z.im};
    const double c = std::cos(z.im), s = std::sin(z.im);
    if (z.re < 700) {
        const double e = std::exp(z.re);
        return {e * c, e * s};
    }
    // Split e^x so that a small cosine or sine can still bring the product
    // back into range.
    const double half = std::exp(z.re / 2);
    return {c * half * half, s * half * half};
}

Pair Sqrt(const Pair& z)
{
    double m, special;
    int e;
    if (!ScaledModulus(z, &m, &e, &special)) {
        if (special == 0) return {0, 0};
        return {special, special};
    }
    // Scale by an even power of 2 so the root scales by a whole one.
    const int half = e / 2;
    const double re = std::scalbn(z.re, -2 * half);
    const double mm = std::scalbn(m, e - 2 * half);
    const double sScaled = std::sqrt(2 * (std::fabs(re) + mm)) / 2;
    const double s = std::scalbn(sScaled, half);
    if (z.re >= 0) return {s, z.im / (2 * s)};
    const double signedS = std::copysign(s, z.im);
    return {z.im / (2 * signedS), signedS};
}

Pair Tanh(const Pair& z)
{
    const double t = std::tan(z.im);
    const double s = std::sinh(z.re);
    const double c = (1 + t * t) * s;
    const double d = 1 + c * s;
    if (std::isinf(d)) return {std::copysign(1.0, s), t * 0.0};
    return {std::sqrt(1 + s * s) * c / d, t / d};
}

// The C library's inverse functions (std::complex hands them to casinh,
// cacosh, catanh and cacos).
Pair FromStd(const std::complex<double>& c) { return {c.real(), c.imag()}; }
std::complex<double> ToStd(const Pair& p) { return {p.re, p.im}; }

Pair Asinh(const Pair& z) { return FromStd(std::asinh(ToStd(z))); }
Pair Atanh(const Pair& z) { return FromStd(std::atanh(ToStd(z))); }

// -i f(i z) for the circular functions built on hyperbolic ones.
Pair TimesI(const Pair& z) { return {-z.im, z.re}; }
Pair TimesMinusI(const Pair& z) { return {z.im, -z.re}; }

Pair PowRC(double x, const Pair& w)
{
    if (w.im != 0) {
        if (x > 0) return Exp({w.re * std::log(x), w.im * std::log(x)});
        return Exp(Multiply(w, Log({x, 0.0})));
    }
    if (x >= 0) return {std::pow(x, w.re), 0.0};
    const Pair l = Log({x, 0.0});
    return Exp({w.re * l.re, w.re * l.im});
}

}  // namespace

double cArg(const double* z) { return std::atan2(z[1], z[0]); }

double cNorm(const double* z) { return z[0] * z[0] + z[1] * z[1]; }

int cAbs(const double* z, double* r)
{
    *r = Modulus(Read(z));
    return 1;
}

int cConj(const double* z, double* w)
{
    const Pair p = Read(z);
    return Write({p.re, -p.im}, w);
}

int cPolar(double r, double theta, double* w)
{
    return Write({r * std::cos(theta), r * std::sin(theta)}, w);
}

int cAdd(const double* a, const double* b, double* w)
{
    const Pair x = Read(a), y = Read(b);
    return Write({x.re + y.re, x.im + y.im}, w);
}

int cSub(const double* a, const double* b, double* w)
{
    const Pair x = Read(a), y = Read(b);
    return Write({x.re - y.re, x.im - y.im}, w);
}

int cMul(const double* a, const double* b, double* w)
{
    return Write(Multiply(Read(a), Read(b)), w);
}

int cDiv(const double* a, const double* b, double* w)
{
    const Pair x = Read(a), y = Read(b);
    if (y.re == 0 && y.im == 0) {
        Write({0, 0}, w);
        return 0;
    }
    if (std::isnan(y.re) || std::isnan(y.im)) return Write({kNaN, kNaN}, w);
    Pair q;
    double d;
    if (std::fabs(y.re) > std::fabs(y.im)) {
        const double r = y.im / y.re;
        d = y.re + r * y.im;
        q = {(x.re + x.im * r) / d, (x.im - x.re * r) / d};
    } else {
        const double r = y.re / y.im;
        d = y.im + r * y.re;
        q = {(x.re * r + x.im) / d, (x.im * r - x.re) / d};
    }
    if (std::isnan(d) || d == 0) q = {kNaN, kNaN};
    return Write(q, w);
}

int cExp(const double* z, double* w) { return Write(Exp(Read(z)), w); }

int cLog(const double* z, double* w) { return Write(Log(Read(z)), w); }

int cLog10(const double* z, double* w)
{
    const Pair l = Log(Read(z));
    return Write({l.re * kLog10E, l.im * kLog10E}, w);
}

int cSqrt(const double* z, double* w) { return Write(Sqrt(Read(z)), w); }

int cSin(const double* z, double* w)
{
    const Pair p = Read(z);
    return Write({TimesHyperbolic(std::sin(p.re), p.im, true),
                  TimesHyperbolic(std::cos(p.re), p.im, false)},
                 w);
}

int cCos(const double* z, double* w)
{
    const Pair p = Read(z);
    return Write({TimesHyperbolic(std::cos(p.re), p.im, true),
                  -TimesHyperbolic(std::sin(p.re), p.im, false)},
                 w);
}

int cSinh(const double* z, double* w)
{
    const Pair p = Read(z);
    return Write({TimesHyperbolic(std::cos(p.im), p.re, false),
                  TimesHyperbolic(std::sin(p.im), p.re, true)},
                 w);
}

int cCosh(const double* z, double* w)
{
    const Pair p = Read(z);
    return Write({TimesHyperbolic(std::cos(p.im), p.re, true),
                  TimesHyperbolic(std::sin(p.im), p.re, false)},
                 w);
}

int cTanh(const double* z, double* w) { return Write(Tanh(Read(z)), w); }

int cTan(const double* z, double* w)
{
    return Write(TimesMinusI(Tanh(TimesI(Read(z)))), w);
}

int cAsinh(const double* z, double* w) { return Write(Asinh(Read(z)), w); }

int cAcosh(const double* z, double* w) { return Write(FromStd(std::acosh(ToStd(Read(z)))), w); }

int cAtanh(const double* z, double* w) { return Write(Atanh(Read(z)), w); }

int cAsin(const double* z, double* w)
{
    return Write(TimesMinusI(Asinh(TimesI(Read(z)))), w);
}

int cAcos(const double* z, double* w) { return Write(FromStd(std::acos(ToStd(Read(z)))), w); }

int cAtan(const double* z, double* w)
{
    return Write(TimesMinusI(Atanh(TimesI(Read(z)))), w);
}

int cPow2C(const double* z, const double* w, double* r)
{
    const Pair base = Read(z), exponent = Read(w);
    if (base.im != 0 || std::isnan(base.im)) {
        return Write(Exp(Multiply(exponent, Log(base))), r);
    }
    return Write(PowRC(base.re, exponent), r);
}

int cPowRC(double x, const double* w, double* r) { return Write(PowRC(x, Read(w)), r); }

int cPowCR(const double* z, double x, double* r)
{
    const Pair base = Read(z);
    if (base.im != 0 || std::isnan(base.im)) {
        const Pair l = Log(base);
        return Write(Exp({x * l.re, x * l.im}), r);
    }
    if (base.re >= 0) return Write({std::pow(base.re, x), 0.0}, r);
    const Pair l = Log({base.re, 0.0});
    return Write(Exp({x * l.re, x * l.im}), r);
}
