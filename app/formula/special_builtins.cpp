#include "app/formula/special_builtins.h"

#include <cmath>
#include <cstdint>

#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/probability/probability.h"
#include "mathlib/qvmath.h"

namespace {

double Failed(int code, double result)
{
    SetMathError(code);
    return result;
}

// The Bessel order: the argument truncated toward zero. An order that is no
// number or lies beyond 32 bits has no such integer; the caller then fails
// as the library would.
bool OrderOf(double n, int& order)
{
    if (!(std::fabs(n) < 2147483648.0)) return false;
    order = static_cast<int>(n);
    return true;
}

}  // namespace

double BuiltinGamma(double x)
{
    ClearMathError();
    if (x == 0.0) return Failed(kMathError, kErrorValue);
    if (!(x < 0.0)) {
        int ok = 0;
        const double r = Gamma(x, &ok);
        if (ok == 0) return Failed(kMathError, kErrorValue);
        return r;
    }
    const double r = Gamma2(x);
    if (IsNonFinite(r)) return Failed(kMathOverflow, kErrorValue);
    return r;
}

double BuiltinBeta(double a, double b)
{
    if (!(a > 0.0)) return Failed(kMathBetaANotPositive, 0.0);
    if (!(b > 0.0)) return Failed(kMathBetaBNotPositive, 0.0);
    double r = 0.0;
    const int ok = Beta(a, b, &r);
    if (ok == 0) return Failed(kMathBetaFailed, 0.0);
    ClearMathError();
    return r;
}

double BuiltinErf(double x)
{
    if (x == 0.0) return 0.0;
    ClearMathError();
    try {
        const double r = 1.0 - ComplementaryErrorFunction(x);
        // A NaN argument gives a NaN, which is no value either.
        if (!IsMathOk() || std::isnan(r)) return Failed(kMathErfOverflow, 0.0);
        return r;
    } catch (...) {
        return Failed(kMathErfOverflow, 0.0);
    }
}

double BuiltinErfc(double x)
{
    if (x == 0.0) return 1.0;
    ClearMathError();
    try {
        const double r = ComplementaryErrorFunction(x);
        if (!IsMathOk() || std::isnan(r)) return Failed(kMathErfcOverflow, 0.0);
        return r;
    } catch (...) {
        return Failed(kMathErfcOverflow, 0.0);
    }
}

double BuiltinErfInv(double x)
{
    try {
        bool ok = false;
        const double r = InverseComplementaryErrorFunction(1.0 - x, ok);
        if (!ok) return Failed(kMathErfInvOverflow, 0.0);
        ClearMathError();
        return r;
    } catch (...) {
        return Failed(kMathErfInvOverflow, 0.0);
    }
}

double BuiltinErfcInv(double x)
{
    try {
        bool ok = false;
        const double r = InverseComplementaryErrorFunction(x, ok);
        if (!ok) return Failed(kMathErfcInvOverflow, 0.0);
        ClearMathError();
        return r;
    } catch (...) {
        return Failed(kMathErfcInvOverflow, 0.0);
    }
}

double BuiltinBesselI(double x, double n)
{
    try {
        int order = 0;
        if (!OrderOf(n, order)) return Failed(kMathBesselIOverflow, kErrorValue);
        if (x == 0.0) {
            ClearMathError();
            return order == 0 ? 1.0 : 0.0;
        }
        int ok = 0;
        double r = BesselI(x, order, &ok);
        ClearMathError();
        if (IsNonFinite(r)) return Failed(kMathBesselIOverflow, kErrorValue);
        if (order == 1 && x < 0.0) r = -std::fabs(r);
        return r;
    } catch (...) {
        return Failed(kMathBesselIFailed, 0.0);
    }
}

double BuiltinBesselJ(double x, double n)
{
    try {
        int order = 0;
        if (!OrderOf(n, order)) return Failed(kMathBesselJOverflow, kErrorValue);
        int ok = 0;
        const double r = BesselJ(x, order, &ok);
        if (ok == 0) return Failed(kMathBesselJOverflow, kErrorValue);
        ClearMathError();
        return r;
    } catch (...) {
        return Failed(kMathBesselJFailed, 0.0);
    }
}

double BuiltinBesselK(double x, double n)
{
    try {
        if (!(x > 0.0)) return Failed(kMathBesselKXNotPositive, 0.0);
        int order = 0;
        if (!OrderOf(n, order)) return Failed(kMathBesselKOverflow, kErrorValue);
        int ok = 0;
        const double r = BesselK(x, order, &ok);
        if (ok == 0) return Failed(kMathBesselKOverflow, kErrorValue);
        ClearMathError();
        return r;
    } catch (...) {
        return Failed(kMathBesselKFailed, 0.0);
    }
}

double BuiltinBesselY(double x, double n)
{
    try {
        if (!(x > 0.0)) return Failed(kMathBesselYXNotPositive, 0.0);
        int order = 0;
        if (!OrderOf(n, order)) return Failed(kMathBesselYOverflow, kErrorValue);
        int ok = 0;
        const double r = BesselY(x, order, &ok);
        if (ok == 0) return Failed(kMathBesselYOverflow, kErrorValue);
        ClearMathError();
        return r;
    } catch (...) {
        return Failed(kMathBesselYFailed, 0.0);
    }
}

double BuiltinSinIntegral(double x)
{
    if (IsNonFinite(x)) return Failed(kMathSinIntegralOverflow, 0.0);
    double si = 0.0;
    if (SinIntegral(x, &si) == 0) return Failed(kMathSinIntegralOverflow, 0.0);
    ClearMathError();
    return si;
}

double BuiltinCosIntegral(double x)
{
    if (!(x > 0.0)) return Failed(kMathCosIntegralXNotPositive, 0.0);
    if (IsNonFinite(x)) return Failed(kMathCosIntegralOverflow, 0.0);
    double ci = 0.0;
    if (CosIntegral(x, &ci) == 0) return Failed(kMathCosIntegralOverflow, 0.0);
    ClearMathError();
    return ci;
}
