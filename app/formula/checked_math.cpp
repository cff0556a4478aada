/*
 * Wraps roots, logarithms, powers, rounding and remainders for the formula language, so that
 * refused arguments give a substitute value and a code in the shared maths error state. The
 * routines differ in how they treat that state: some clear it on entry or success, while
 * IntegerPower and LogGamma only ever set it. A caller that chains calls must therefore test after
 * each clearing one, as a later success wipes an earlier failure. CheckedPower and RoundToDecimals
 * are built on the simpler routines here and take over their codes or replace them.
 */
#include "app/formula/checked_math.h"

#include <cmath>
#include <cstring>

#include "app/formula/math_error.h"
#include "app/formula/random_numbers.h"
#include "mathlib/qvmath.h"

namespace {

// One unit in the last place below the double nearest ln 10; stored results
// depend on this divisor, so LOG(1000) stays 3.000000000000001.
constexpr double kLn10 = 2.302585092994045;
// Its square, about 1.66e308, is still below the largest double.
constexpr double kSquareBound = 1.29e154;

double SqrtBody(double x)
{
    if (x == 0.0) return 0.0;
    if (x < 0.0) {
        SetMathError(kMathSqrtXNegative);
        return 0.0;
    }
    return std::sqrt(x);
}

// Halves even exponents and peels one factor off odd ones: 10 goes to 5, 4, 2, 1, which takes four
// multiplications instead of nine.
double PowerBySquaring(double x, uint64_t m)
{
    if (m == 0) return 1.0;
    if (m == 1) return x;
    if (m % 2 == 1) return PowerBySquaring(x, m - 1) * x;
    const double half = PowerBySquaring(x, m / 2);
    return half * half;
}

}  // namespace

double CheckedSqrt(double x)
{
    ClearMathError();
    try {
        return SqrtBody(x);
    } catch (...) {
        SetMathError(kMathSqrtFailed);
        return 0.0;
    }
}

double CheckedLn(double x)
{
    try {
        // The negated test lets NaN through to std::log, which returns NaN without a code being
        // set.
        if (!(x <= 0.0)) {
            ClearMathError();
            return std::log(x);
        }
        SetMathError(kMathLnXNotPositive);
        return 0.0;
    } catch (...) {
        SetMathError(kMathLnFailed);
        return 0.0;
    }
}

double CheckedLog10(double x)
{
    try {
        if (!(x <= 0.0)) {
            ClearMathError();
            return std::log(x) / kLn10;
        }
        SetMathError(kMathLogXNotPositive);
        return 0.0;
    } catch (...) {
        SetMathError(kMathLogFailed);
        return 0.0;
    }
}

double CheckedExp(double x)
{
    try {
        // 700 rather than the overflow point, as the formula language has
        // always answered.
        if (!(x <= 700.0)) {
            SetMathError(kMathOverflow);
            return 0.0;
        }
        ClearMathError();
        return std::exp(x);
    } catch (...) {
        SetMathError(kMathExpFailed);
        return 0.0;
    }
}

double CheckedPower(double x, double y)
{
    ClearMathError();
    try {
        // The order of these cases decides the results at zero: 0 to the power 1 is a plain 0, 0
        // to the power 0 gives 1 with a code, and 0 to a negative power gives 0 with a code.
        if (y == 1.0) return x;
        if (y == 0.0) {
            if (x == 0.0) SetMathError(kMathPowerZeroToNonPositivePower);
            return 1.0;
        }
        if (x == 0.0) {
            if (y < 0.0) SetMathError(kMathPowerZeroToNonPositivePower);
            return 0.0;
        }
        // Goes through the root, so a negative x reports the square root's code and not the
        // power's.
        if (y == 0.5) return CheckedSqrt(x);
        if (y == -0.5) return 1.0 / CheckedSqrt(x);
        int ok = 0;
        const double r = Pow(x, y, &ok);
        // An overflow that the library lets through as infinity becomes a failure here.
        if (ok == 0 || IsNonFinite(r)) {
            SetMathError(kMathPowerFailed);
            return 0.0;
        }
        return r;
    } catch (...) {
        SetMathError(kMathPowerFailed);
        return 0.0;
    }
}

// Raises to |n| and inverts for a negative n: 2 to the power -3 is 1 / 8. The state is not cleared
// on success, so a caller that tests it must clear it first, as RoundToDecimals does.
double IntegerPower(double x, int32_t n)
{
    try {
        // In 64 bits, so that |n| of the most negative 32-bit integer exists.
        const uint64_t m = n < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(n))
                                 : static_cast<uint64_t>(n);
        if (m == 0) return 1.0;
        if (m == 1) {
            if (n == 1) return x;
            if (x == 0.0) {
                SetMathError(kMathPowerZeroToNonPositivePower);
                return 0.0;
            }
            return 1.0 / x;
        }
        if (x == 0.0) {
            if (n < 0) SetMathError(kMathPowerZeroToNonPositivePower);
            return 0.0;
        }
        const double p = PowerBySquaring(x, m);
        return n < 0 ? 1.0 / p : p;
    } catch (...) {
        SetMathError(kMathPowerFailed);
        return 0.0;
    }
}

double CheckedSquare(double x)
{
    // Catches NaN as well. The marker value is the only sign of failure, as no code is set.
    if (!(std::fabs(x) <= kSquareBound)) return kErrorValue;
    return x * x;
}

// Scales, rounds and scales back; a negative n rounds left of the point, so 1234 with n = -2 gives
// 1200. Halves go up, not away from zero: with n = 1, 2.25 gives 2.3 but -2.25 gives -2.2.
double RoundToDecimals(double x, double n)
{
    ClearMathError();
    // Equal only for a whole n; otherwise x comes back unrounded with a code.
    if (std::fabs(std::floor(n)) != std::fabs(n)) {
        SetMathError(kMathRoundNNotInteger);
        return x;
    }
    const double m = std::fabs(n);
    double p;
    if (m < 8.0) {
        p = IntegerPower(10.0, static_cast<int32_t>(m));
        if (n < 0.0) p = 1.0 / p;
    } else {
        p = CheckedPower(10.0, n);
    }
    if (!IsMathOk()) {
        SetMathError(kMathRoundOverflow);
        return 0.0;
    }
    // A scale that has underflowed to 0 would make the division below meaningless.
    if (p == 0.0) return x;
    return std::floor(x * p + 0.5) / p;
}

double CheckedGammaLn(double x)
{
    ClearMathError();
    return LogGamma(x);
}

// Keeps a code set earlier, which CheckedGammaLn would clear.
double LogGamma(double x)
{
    int ok = 0;
    const double r = GammaLn(x, &ok);
    if (ok == 0) {
        SetMathError(kMathError);
        return kErrorValue;
    }
    return r;
}

double CheckedMod(double x, double y)
{
    if (y == 0.0) {
        SetMathError(kMathModDivisionByZero);
        return 0.0;
    }
    ClearMathError();
    // The floor makes the result follow the sign of y: -7 mod 3 is 2, and 7 mod -3 is -2. The next
    // line forces that sign, so a rounding error cannot flip it.
    const double r = x - std::floor(x / y) * y;
    return y > 0.0 ? std::fabs(r) : -std::fabs(r);
}

double FloorReal(double x) { return Floor(x); }
double FloorToWhole(double x) { return Floor(x); }
double CeilReal(double x) { return Ceil(x); }
// Rounds towards zero: -2.5 gives -2.
double TruncReal(double x) { return x < 0.0 ? CeilReal(x) : FloorToWhole(x); }

int32_t CeilToInt(double x)
{
    if (std::isnan(x)) return 0;
    const double t = TruncReal(x);
    const double r = x == t ? x : t + 1.0;
    // Limited before the cast, because converting a double outside the 32-bit range is undefined.
    if (r >= 2147483647.0) return 2147483647;
    if (r <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(r);
}

// Zero counts as positive here, unlike in BuiltinSign.
int32_t SignOfInt(int32_t n) { return n < 0 ? -1 : 1; }

bool IsAlmostEqual(double a, double b) { return AlmostEqual(a, b) != 0; }
bool IsAlmostZero(double x) { return IsAlmostEqual(x, 0.0); }

bool IsNonFinite(double x)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    // An exponent field of all ones marks the infinities and NaN; the mask leaves out the sign
    // bit.
    return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
}

// The marker counts with either sign, so a negated one is still recognised.
bool IsInvalidReal(double x) { return x == kErrorValue || x == -kErrorValue || IsNonFinite(x); }

void ResetMathError() { ClearMathError(); }

void InitRandomGenerator()
{
    SeedRandom(0);
    ResetMathError();
}
