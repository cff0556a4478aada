/*
 * Computes the formula language's random draws, signs and logic, factorial, primes, logit and
 * Fisher transforms on plain doubles. A failure sets a code in the shared maths error state and
 * returns a substitute, 0 or kErrorValue. Several functions clear that state on entry, while
 * others leave it to the checked routines they call. Those routines clear it on success, so a code
 * must be set after the last such call or it is lost.
 */
#include "app/formula/arithmetic_builtins.h"

#include <cmath>
#include <cstdint>

#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/formula/random_numbers.h"
#include "mathlib/qvmath.h"

namespace {

constexpr double kSmallestSubnormal = 4.9406564584124654e-324;
constexpr double kFullTurn = 6.283185307179585;
// A uniform of exactly 0 has no logarithm; it is drawn again, a bounded
// number of times so that a stuck source still ends (with code 85).
constexpr int kRedrawLimit = 64;

}  // namespace

// An n of 1 or less, or NaN, gives the raw uniform. Otherwise the uniform is stretched to 1 to n:
// with n = 6, a draw of 0.5 gives 4. The limits hold the result in that range even for a draw of
// 1.
double BuiltinRnd(double n)
{
    ClearMathError();
    const double u = RandomUniform();
    if (!(n > 1.0)) return u;
    double r = TruncReal(u * n + 1.0);
    if (r < 1.0) r = 1.0;
    if (r > n) r = n;
    return r;
}

// The Box-Muller transform, using the sine half only: u1 near 0.6065 (e to the -0.5) with u2 =
// 0.25 gives mean + sd. An sd of 0 draws nothing, so the generator does not advance; the order of
// the draws fixes the sequence of results.
double RandomNormal(double mean, double sd)
{
    if (sd == 0.0) return mean;
    double u1 = RandomUniform();
    for (int i = 0; u1 == 0.0 && i < kRedrawLimit; ++i) u1 = RandomUniform();
    const double u2 = RandomUniform();
    const double r = mean + sd * CheckedSqrt(-2.0 * CheckedLn(u1)) * std::sin(kFullTurn * u2);
    // The root of -2 ln 0 = 0 clears the state again: record the failure last.
    if (u1 == 0.0) SetMathError(kMathLnXNotPositive);
    return r;
}

double BuiltinAbs(double x)
{
    ClearMathError();
    return std::fabs(x);
}

double BuiltinSign(double x)
{
    ClearMathError();
    if (x > 0.0) return 1.0;
    if (x < 0.0) return -1.0;
    return 0.0;
}

double BuiltinNot(double x)
{
    ClearMathError();
    return x == 0.0 ? 1.0 : 0.0;
}

double BuiltinOdd(double x)
{
    // NaN, the infinities and every double of 2^63 or more in magnitude have
    // no 64-bit whole part; all such doubles are even.
    if (!(std::fabs(x) < 9223372036854775808.0)) return 0.0;
    // The fraction is dropped, so 3.7 is judged as 3. A negative odd number leaves a remainder of
    // -1, hence the test against 0 instead of 1.
    const int64_t whole = static_cast<int64_t>(x);
    return (whole % 2 != 0) ? 1.0 : 0.0;
}

double BuiltinFact(double x)
{
    ClearMathError();
    if (x < 0.0) {
        SetMathError(kMathFactXNegative);
        return 0.0;
    }
    // 170! is the largest factorial that fits a double.
    if (x > 170.0) {
        SetMathError(kMathOverflow);
        return 0.0;
    }
    try {
        // A fraction is dropped: 4.9 gives 24, and anything from 0 up to 2 gives 1.
        const double last = std::floor(x);
        double r = 1.0;
        for (double i = 1.0; i <= last; i += 1.0) r *= i;
        return r;
    } catch (...) {
        SetMathError(kMathFactFailed);
        return 0.0;
    }
}

double BuiltinIsPrime(double x)
{
    ClearMathError();
    unsigned char ok = 0;
    const int prime = IsPrimeR(x, &ok);
    // The library reports through ok and not through the maths error state. Without this step a
    // failed test would read as "not prime".
    if (ok == 0) {
        SetMathError(kMathError);
        return 0.0;
    }
    return prime != 0 ? 1.0 : 0.0;
}

double BuiltinNextPrime(double x)
{
    ClearMathError();
    unsigned char ok = 0;
    const double p = NextPrime(x, &ok);
    if (ok == 0) {
        SetMathError(kMathError);
        return 0.0;
    }
    return p;
}

double BuiltinPrnd(double a, double b)
{
    ClearMathError();
    double p = 0.0;
    if (RandomPrime(a, b, &p) == 0) {
        SetMathError(kMathError);
        return 0.0;
    }
    return p;
}

double BuiltinEps(double x)
{
    // Among doubles only zero is smaller than this, so zero gets a step of its own without asking
    // Eps.
    if (std::fabs(x) < kSmallestSubnormal) return kSmallestSubnormal;
    return Eps(x);
}

double BuiltinLogit(double p)
{
    // Written as negated comparisons so that NaN is refused too. The odds are then above 0: p =
    // 0.8 gives ln 4, about 1.386.
    if (!(p > 0.0) || !(p < 1.0)) {
        SetMathError(kMathLogitPOutOfRange);
        return 0.0;
    }
    try {
        return CheckedLn(p / (1.0 - p));
    } catch (...) {
        SetMathError(kMathLogitFailed);
        return 0.0;
    }
}

double BuiltinALogit(double x)
{
    // The same limit as in CheckedExp, tested first so that the failure carries this function's
    // own code.
    if (x > 700.0) {
        SetMathError(kMathAlogitOverflow);
        return 0.0;
    }
    try {
        const double e = CheckedExp(x);
        return e / (1.0 + e);
    } catch (...) {
        SetMathError(kMathAlogitFailed);
        return 0.0;
    }
}

double BuiltinFisherR2Z(double r)
{
    ClearMathError();
    if (!(r > -1.0) || !(r < 1.0)) {
        SetMathError(kMathFisherR2ZXOutOfRange);
        return 0.0;
    }
    // The inverse hyperbolic tangent: r = 0.6 gives half of ln 4, about 0.693.
    return 0.5 * CheckedLn((1.0 + r) / (1.0 - r));
}

double BuiltinFisherZ2R(double z)
{
    ClearMathError();
    // tanh written with exponentials: above z = 350 the exponential counts as
    // an overflow, as stored formulas have always seen it.
    const double numerator = CheckedExp(2.0 * z) - 1.0;
    // A refused exponential answers 0. Untested, z = 400 would give -1 / 1, a plausible
    // correlation of -1.
    if (!IsMathOk()) return kErrorValue;
    const double denominator = CheckedExp(2.0 * z) + 1.0;
    if (!IsMathOk() || denominator == 0.0) return kErrorValue;
    return numerator / denominator;
}

double BuiltinRe(double x) { return x; }
double BuiltinIm(double) { return 0.0; }
double BuiltinPhase(double) { return 0.0; }
double BuiltinConj(double x) { return x; }
