/*
 * Computes circular and hyperbolic functions on plain doubles and reports trouble through the
 * shared maths error state rather than the return value. The direct circular functions reduce the
 * angle to one turn and call the standard library; the rest go to the maths library, whose int
 * flag, where a function takes one, is 0 on failure. Reciprocal forms divide 1 by the direct
 * result, while their inverses hand 1/x to the matching inverse built-in. A call may clear or
 * replace the error state, so a caller has to read it before making the next call.
 */
#include "app/formula/trig_builtins.h"

#include <cmath>

#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "mathlib/qvmath.h"

namespace {

// One unit in the last place below the double nearest 2 pi; stored results
// depend on this reduction.
constexpr double kFullTurn = 6.283185307179585;

// Reduces x into [0, full turn); CheckedMod clears the state on the way.
double Reduced(double x) { return CheckedMod(x, kFullTurn); }

// Pairs the code with the 0.0 that a refused argument yields, so that a failing branch is one
// return statement.
double Failed(int code)
{
    SetMathError(code);
    return 0.0;
}

using LibraryFunction = double (*)(double, int*);

// A hyperbolic function of the library whose failed flag or non-finite
// result records code; clears once the checks have passed.
double Hyperbolic(LibraryFunction f, double x, int code)
{
    int ok = 0;
    const double r = f(x, &ok);
    if (ok == 0 || IsNonFinite(r)) return Failed(code);
    ClearMathError();
    return r;
}

// The reciprocal of a hyperbolic function of the library: an overflowing
// inner value has the reciprocal 0, without a code.
double ReciprocalHyperbolic(LibraryFunction f, double x)
{
    ClearMathError();
    int ok = 0;
    const double r = f(x, &ok);
    // Tested before the flag, so an overflow that the library also marks as failed still gives 0:
    // the sech of 1000 is 0, not an error.
    if (IsNonFinite(r)) return 0.0;
    if (ok == 0 || r == 0.0) return Failed(kMathDomainError);
    return 1.0 / r;
}

}  // namespace

double BuiltinSin(double x)
{
    const double r = std::sin(Reduced(x));
    ClearMathError();
    return r;
}

double BuiltinCos(double x)
{
    const double r = std::cos(Reduced(x));
    ClearMathError();
    return r;
}

double BuiltinTan(double x)
{
    const double r = std::tan(Reduced(x));
    // Success needs no clearing here, because the reduction has already done it.
    if (IsNonFinite(r)) return Failed(kMathTanOverflow);
    return r;
}

double BuiltinATan(double x)
{
    ClearMathError();
    int ok = 0;
    const double r = ATan(x, &ok);
    // The library's value is returned even when the flag reports failure; only the error code
    // tells the two apart.
    if (ok == 0) SetMathError(kMathError);
    return r;
}

double BuiltinASin(double x)
{
    ClearMathError();
    // Each side of the range has its own code, and the library is not called for either.
    if (x < -1.0) return Failed(kMathAsinXBelowMinusOne);
    if (x > 1.0) return Failed(kMathAsinXAboveOne);
    int ok = 0;
    const double r = ASin(x, &ok);
    if (ok == 0) SetMathError(kMathError);
    return r;
}

double BuiltinACos(double x)
{
    ClearMathError();
    if (x < -1.0) return Failed(kMathAcosXBelowMinusOne);
    if (x > 1.0) return Failed(kMathAcosXAboveOne);
    int ok = 0;
    const double r = ACos(x, &ok);
    if (ok == 0) SetMathError(kMathError);
    return r;
}

double BuiltinATan2(double a, double b)
{
    ClearMathError();
    // -0.0 compares equal to zero, so two zeros fail here whatever their signs.
    if (a == 0.0 && b == 0.0) return Failed(kMathAtan2BothZero);
    return Atan2(a, b);
}

double BuiltinHypot(double a, double b)
{
    ClearMathError();
    return Hypot(a, b);
}

double BuiltinSinh(double x) { return Hyperbolic(Sinh, x, kMathSinhOverflow); }
double BuiltinCosh(double x) { return Hyperbolic(Cosh, x, kMathCoshOverflow); }
double BuiltinTanh(double x) { return Hyperbolic(Tanh, x, kMathTanhOverflow); }
double BuiltinASinh(double x) { return Hyperbolic(ASinh, x, kMathAsinhOverflow); }

double BuiltinACosh(double x)
{
    if (x < 1.0) return Failed(kMathAcoshXBelowOne);
    return Hyperbolic(ACosh, x, kMathAcoshOverflow);
}

double BuiltinATanh(double x) { return Hyperbolic(ATanh, x, kMathAtanhOverflow); }

double BuiltinSec(double x)
{
    const double c = std::cos(Reduced(x));
    ClearMathError();
    if (c == 0.0) return Failed(kMathDomainError);
    return 1.0 / c;
}

double BuiltinCsc(double x)
{
    const double s = std::sin(Reduced(x));
    ClearMathError();
    if (s == 0.0) return Failed(kMathDomainError);
    return 1.0 / s;
}

double BuiltinCot(double x)
{
    const double t = std::tan(Reduced(x));
    ClearMathError();
    // An infinite tangent means a cotangent of 0, which is a valid result and carries no code.
    if (IsNonFinite(t)) return 0.0;
    if (t == 0.0) return Failed(kMathDomainError);
    return 1.0 / t;
}

double BuiltinSech(double x) { return ReciprocalHyperbolic(Cosh, x); }
double BuiltinCsch(double x) { return ReciprocalHyperbolic(Sinh, x); }
double BuiltinCoth(double x) { return ReciprocalHyperbolic(Tanh, x); }

double BuiltinASec(double x)
{
    if (x > -1.0 && x < 1.0) return Failed(kMathDomainError);
    // After the test above 1/x lies in [-1, 1], so the range checks of BuiltinACos pass: 2 gives
    // acos(0.5), about 1.0472.
    const double r = BuiltinACos(1.0 / x);
    // A code recorded by the inner call is dropped, while its value stands.
    ClearMathError();
    return r;
}

double BuiltinACsc(double x)
{
    if (x > -1.0 && x < 1.0) return Failed(kMathDomainError);
    const double r = BuiltinASin(1.0 / x);
    ClearMathError();
    return r;
}

double BuiltinACot(double x)
{
    if (x == 0.0) return Failed(kMathDomainError);
    // The result takes the sign of x: -1 gives atan(-1), about -0.7854, and not 2.3562.
    const double r = BuiltinATan(1.0 / x);
    ClearMathError();
    return r;
}

double BuiltinASech(double x)
{
    // The negated test refuses NaN too. For 0 < x <= 1 the reciprocal is at least 1, as
    // BuiltinACosh needs: 0.5 gives acosh(2), about 1.317.
    if (!(x > 0.0) || x > 1.0) return Failed(kMathDomainError);
    const double r = BuiltinACosh(1.0 / x);
    ClearMathError();
    return r;
}

double BuiltinACsch(double x)
{
    if (x == 0.0) return Failed(kMathDomainError);
    const double r = BuiltinASinh(1.0 / x);
    ClearMathError();
    return r;
}

double BuiltinACoth(double x)
{
    // 1 and -1 are refused because atanh is infinite there, and the negation catches NaN. 2 gives
    // atanh(0.5), about 0.5493.
    if (!(std::fabs(x) > 1.0)) return Failed(kMathDomainError);
    const double r = BuiltinATanh(1.0 / x);
    ClearMathError();
    return r;
}
