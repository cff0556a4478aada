#include "app/formula/distribution_builtins.h"

#include <cmath>
#include <utility>

#include "app/formula/checked_math.h"
#include "app/formula/density_terms.h"
#include "app/formula/math_error.h"
#include "app/formula/special_builtins.h"
#include "app/probability/incomplete_gamma.h"
#include "app/probability/probability.h"
#include "mathlib/qvmath.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

double Failed(int code)
{
    SetMathError(code);
    return 0.0;
}

// The checked routines clear the state before they compute, so a formula
// built of several of them would lose an earlier step's failure to a later
// step. Each step's value passes through here; the first code seen is
// recorded again when the formula is done.
class Steps {
public:
    double operator()(double value)
    {
        if (code_ == 0 && !IsMathOk()) code_ = GetMathErrorCode();
        return value;
    }
    double Finish(double result)
    {
        (*this)(result);
        if (code_ != 0) {
            ClearMathError();
            SetMathError(code_);
        }
        return result;
    }

private:
    int32_t code_ = 0;
};

// The largest x whose exponential is a finite double.
constexpr double kLnLargest = 709.782712893383996843;

// e^logValue: the densities are formed in logarithms and exponentiated
// once, so they fail only where the value itself is no finite double, with
// the overflow code, or where an argument was NaN, with the domain code.
double Exponentiated(double logValue)
{
    if (std::isnan(logValue)) return Failed(kMathDomainError);
    if (!(logValue <= kLnLargest)) return Failed(kMathOverflow);
    return std::exp(logValue);
}

// The normal distribution function at z: the lower tail straight from the
// numeric library below 0, so that it keeps its relative accuracy far out
// (ERF near -1 would cancel to 0); ERF above.
double NormalLowerTail(Steps& step, double z)
{
    if (z < 0.0) {
        double p = 0.0;
        NormDist(z, &p);
        return p;
    }
    const double erf = step(BuiltinErf(z / step(CheckedSqrt(2.0))));
    return 0.5 * erf + 0.5;
}

}  // namespace

double BuiltinPdfNormal(double x, double mean, double sd)
{
    if (!(sd > 0.0)) return Failed(kMathPdfNormalSdNotPositive);
    ClearMathError();
    Steps step;
    const double root = step(CheckedSqrt(kTwoPi));
    const double d = x - mean;
    const double e = step(CheckedExp(-(d * d) / (2.0 * sd * sd)));
    return step.Finish(e / root / sd);
}

double BuiltinCdfNormal(double x, double mean, double sd)
{
    if (!(sd > 0.0)) return Failed(kMathCdfNormalSdNotPositive);
    ClearMathError();
    Steps step;
    return step.Finish(NormalLowerTail(step, (x - mean) / sd));
}

double BuiltinPdfLogNormal(double x, double mu, double sigma)
{
    if (!(x > 0.0)) return Failed(kMathPdfLogNormalXNotPositive);
    if (!(sigma > 0.0)) return Failed(kMathPdfLogNormalSigmaNotPositive);
    ClearMathError();
    Steps step;
    const double root = step(CheckedSqrt(kTwoPi));
    const double d = step(CheckedLn(x)) - mu;
    const double e = step(CheckedExp(-(d * d) / (2.0 * sigma * sigma)));
    return step.Finish(e / root / sigma / x);
}

double BuiltinCdfLogNormal(double x, double mu, double sigma)
{
    if (!(x > 0.0)) return Failed(kMathCdfLogNormalXNotPositive);
    if (!(sigma > 0.0)) return Failed(kMathCdfLogNormalSigmaNotPositive);
    Steps step;
    const double ln = step(CheckedLn(x));
    return step.Finish(NormalLowerTail(step, (ln - mu) / sigma));
}

double BuiltinPdfStudentT(double x, double df)
{
    if (df < 1.0) return Failed(kMathPdfStudentTDfBelowOne);
    ClearMathError();
    constexpr double kLnSqrt2Pi = 0.918938533204672741780329736406;
    if (std::isinf(df)) return Exponentiated(-0.5 * x * x - kLnSqrt2Pi);
    // ln of Gamma(m + 1/2) / (Gamma(m) sqrt(2 pi m)), m = df / 2, through
    // the Stirling parts, and ln(1 + x^2 / df) without forming x^2.
    const double m = df / 2.0;
    const double t = std::fabs(x) / std::sqrt(df);
    const double ln1px2 = t > 1e8 ? 2.0 * std::log(t) : std::log1p(t * t);
    const double lnRatio = (m * std::log1p(0.5 / m) - 0.5) +
                           density_terms::StirlingError(m + 0.5) -
                           density_terms::StirlingError(m) - kLnSqrt2Pi;
    return Exponentiated(lnRatio - (m + 0.5) * ln1px2);
}

double BuiltinCdfStudentT(double x, double df)
{
    if (df < 1.0) return Failed(kMathCdfStudentTDfBelowOne);
    ClearMathError();
    // Below 0 the left tail is the upper tail at -x, kept to its last digit.
    double p = 0.0;
    if (x < 0.0) {
        TDist(df, -x, &p);
        return p;
    }
    TDist(df, x, &p);
    return 1.0 - p;
}

double BuiltinPdfChi2(double x, double df)
{
    ClearMathError();
    if (df < 1.0) return Failed(kMathPdfChiSquaredDfBelowOne);
    if (x < 0.0) return Failed(kMathPdfChiSquaredXNegative);
    // The gamma density of shape df / 2 at x / 2, halved.
    const double k = df / 2.0, y = x / 2.0;
    if (y == 0.0) return k > 1.0 ? 0.0 : Failed(kMathPowerZeroToNonPositivePower);
    if (std::isinf(y)) return 0.0;
    return Exponentiated(density_terms::LogGammaDensity(k, y) - std::log(2.0));
}

double BuiltinCdfChi2(double x, double df)
{
    if (df < 1.0) return Failed(kMathCdfChiSquaredDfBelowOne);
    if (x < 0.0) return Failed(kMathCdfChiSquaredXNegative);
    // The lower tail itself, the gamma distribution of shape df / 2 and
    // rate 1 / 2, keeps its digits where 1 minus the upper tail would not.
    double p = 0.0;
    if (cdfGamma(df / 2.0, 0.5, x, &p) != 0) return p;
    Chi2(df, x, &p);
    return 1.0 - p;
}

double BuiltinPdfF(double x, double df1, double df2)
{
    if (x < 0.0) return Failed(kMathPdfFXNegative);
    if (df1 < 1.0) return Failed(kMathPdfFDf1BelowOne);
    if (df2 < 1.0) return Failed(kMathPdfFDf2BelowOne);
    ClearMathError();
    if (x == 0.0) return 0.0;
    const double m = df1 * x;
    if (std::isinf(m) && !std::isnan(df2)) return 0.0;
    const double s = df2 + m;
    // df1 df2 / s^2 times the beta density at m / s; the branch keeps the
    // beta argument at or below one half, its complement given exactly.
    const double lnScale = std::log(df1 / s) + std::log(df2 / s);
    if (m > df2)
        return Exponentiated(lnScale +
                             density_terms::LogBetaDensity(df2 / 2.0, df1 / 2.0, df2 / s, m / s));
    return Exponentiated(lnScale +
                         density_terms::LogBetaDensity(df1 / 2.0, df2 / 2.0, m / s, df2 / s));
}

double BuiltinCdfF(double x, double df1, double df2)
{
    if (x < 0.0) return Failed(kMathCdfFXNegative);
    if (df1 < 1.0) return Failed(kMathCdfFDf1BelowOne);
    if (df2 < 1.0) return Failed(kMathCdfFDf2BelowOne);
    ClearMathError();
    if (x == 0.0) return 0.0;
    // 1 minus the upper tail, unless that leaves a small lower tail to a
    // cancellation: that is then taken itself, I at df1 x / (df2 + df1 x).
    double p = 0.0;
    FProbabilityRealDf(false, df1, df2, x, p);
    if (p > 0.99) {
        const double m = df1 * x;
        bool ok = false;
        const double lower = RegularizedIncompleteBeta(df1 / 2.0, df2 / 2.0, m / (df2 + m), ok);
        if (ok) return lower;
    }
    return 1.0 - p;
}

double BuiltinPdfPoisson(double x, double lambda)
{
    if (x < 0.0) return Failed(kMathPdfPoissonXNegative);
    if (lambda < 0.0) return Failed(kMathPdfPoissonLambdaNegative);
    ClearMathError();
    if (lambda == 0.0) return x == 0.0 ? Failed(kMathPowerZeroToNonPositivePower) : 0.0;
    if (std::isinf(lambda) || std::isinf(x)) return 0.0;
    return Exponentiated(density_terms::LogPoisson(x, lambda));
}

double BuiltinCdfPoisson(double x, double lambda)
{
    if (x < 0.0) return Failed(kMathCdfPoissonXNegative);
    if (lambda < 0.0) return Failed(kMathCdfPoissonLambdaNegative);
    ClearMathError();
    bool ok = false;
    return RegularizedGammaQ(x, lambda, ok);
}

double BuiltinPdfUniform(double x, double a, double b)
{
    if (a == b) return Failed(kMathPdfUniformAEqualsB);
    ClearMathError();
    // A NaN bound or x would compare false everywhere and pass for a value.
    if (std::isnan(x) || std::isnan(a) || std::isnan(b)) return Failed(kMathDomainError);
    if (a > b) std::swap(a, b);
    if (x < a || x > b) return 0.0;
    return 1.0 / (b - a);
}

double BuiltinCdfUniform(double x, double a, double b)
{
    if (a == b) return Failed(kMathCdfUniformAEqualsB);
    ClearMathError();
    if (std::isnan(x) || std::isnan(a) || std::isnan(b)) return Failed(kMathDomainError);
    if (a > b) std::swap(a, b);
    if (x < a) return 0.0;
    if (!(x < b)) return 1.0;
    // Between infinite bounds there is no share of the interval to give.
    const double share = (x - a) / (b - a);
    return std::isnan(share) ? Failed(kMathDomainError) : share;
}

double BuiltinPdfBinomial(double x, double n, double p)
{
    if (p < 0.0 || p > 1.0) return Failed(kMathPdfBinomialProbabilityOutOfRange);
    if (!(n > 0.0)) return Failed(kMathPdfBinomialTrialsNotPositive);
    if (x < 0.0) return Failed(kMathPdfBinomialXNegative);
    if (x > n) return Failed(kMathPdfBinomialXAboveTrials);
    ClearMathError();
    // 0^0 in the powers of the sure outcomes, as it has always failed.
    if (p == 0.0) return x == 0.0 ? Failed(kMathPowerZeroToNonPositivePower) : 0.0;
    if (p == 1.0) return x == n ? Failed(kMathPowerZeroToNonPositivePower) : 0.0;
    return Exponentiated(density_terms::LogBinomial(x, n, p, 1.0 - p));
}

double BuiltinCdfBinomial(double x, double n, double p)
{
    if (p < 0.0 || p > 1.0) return Failed(kMathCdfBinomialProbabilityOutOfRange);
    if (!(n > 0.0)) return Failed(kMathCdfBinomialTrialsNotPositive);
    if (x < 0.0) return Failed(kMathCdfBinomialXNegative);
    if (x > n) return Failed(kMathCdfBinomialXAboveTrials);
    ClearMathError();
    // Every outcome is at most n; the incomplete beta has no first shape 0.
    if (x == n) return 1.0;
    bool ok = false;
    const double r = BinomialLowerTail(x, n, p, ok);
    if (!ok) return Failed(kMathCdfBinomialFailed);
    return r > 1.0 ? 1.0 : r;
}

double BuiltinPdfExponential(double x, double lambda)
{
    if (!(lambda > 0.0)) return Failed(kMathPdfExponentialLambdaNotPositive);
    ClearMathError();
    if (x < 0.0) return 0.0;
    // An infinite rate puts all of the mass at 0, where the density is no
    // finite number; elsewhere it is 0, not infinity times 0.
    if (std::isinf(lambda)) return x > 0.0 ? 0.0 : Failed(kMathOverflow);
    return lambda * CheckedExp(-lambda * x);
}

double BuiltinCdfExponential(double x, double lambda)
{
    if (!(lambda > 0.0)) return Failed(kMathCdfExponentialLambdaNotPositive);
    ClearMathError();
    if (x < 0.0) return 0.0;
    return 1.0 - CheckedExp(-lambda * x);
}

double BuiltinPdfWeibull(double x, double alpha, double beta)
{
    if (!(alpha > 0.0)) return Failed(kMathPdfWeibullAlphaNotPositive);
    if (!(beta > 0.0)) return Failed(kMathPdfWeibullBetaNotPositive);
    if (x < 0.0) return Failed(kMathPdfWeibullXNegative);
    ClearMathError();
    const double z = x / beta;
    if (z == 0.0) return alpha > 1.0 ? 0.0 : Failed(kMathPowerZeroToNonPositivePower);
    if (std::isinf(z)) return 0.0;
    // alpha / beta (x / beta)^(alpha - 1) e^(-(x / beta)^alpha) in logarithms.
    const double lnZ = std::log(z);
    return Exponentiated(std::log(alpha) - std::log(beta) + (alpha - 1.0) * lnZ -
                         std::exp(alpha * lnZ));
}

double BuiltinCdfWeibull(double x, double alpha, double beta)
{
    if (!(alpha > 0.0)) return Failed(kMathCdfWeibullAlphaNotPositive);
    if (!(beta > 0.0)) return Failed(kMathCdfWeibullBetaNotPositive);
    if (x < 0.0) return Failed(kMathCdfWeibullXNegative);
    ClearMathError();
    Steps step;
    const double scaled = step(CheckedPower(x / beta, alpha));
    return step.Finish(1.0 - step(CheckedExp(-scaled)));
}

double BuiltinPdfBeta(double x, double a, double b)
{
    if (!(x > 0.0) || !(x < 1.0)) return Failed(kMathPdfBetaXOutOfRange);
    if (!(a > 0.0)) return Failed(kMathPdfBetaANotPositive);
    if (!(b > 0.0)) return Failed(kMathPdfBetaBNotPositive);
    double beta = 0.0;
    if (Beta(a, b, &beta) == 0) return Failed(kMathPdfBetaFailed);
    ClearMathError();
    return Exponentiated(density_terms::LogBetaDensity(a, b, x, 1.0 - x));
}

double BuiltinCdfBeta(double x, double a, double b)
{
    if (!(x > 0.0) || !(x < 1.0)) return Failed(kMathCdfBetaXOutOfRange);
    if (!(a > 0.0)) return Failed(kMathCdfBetaANotPositive);
    if (!(b > 0.0)) return Failed(kMathCdfBetaBNotPositive);
    ClearMathError();
    double p = 0.0;
    if (cdfBeta(a, b, x, &p) == 0) return Failed(kMathCdfBetaFailed);
    return p;
}

double BuiltinPdfGamma(double x, double a, double b)
{
    if (x < 0.0) return Failed(kMathPdfGammaXNegative);
    if (!(a > 0.0)) return Failed(kMathPdfGammaANotPositive);
    if (!(b > 0.0)) return Failed(kMathPdfGammaBNotPositive);
    if (x == 0.0) return a > 1.0 ? 0.0 : Failed(kMathPowerZeroToNonPositivePower);
    const double y = x / b;
    if (std::isinf(y)) return 0.0;
    // Below the smallest double x / b is 0 and only the powers' limits are
    // left.
    if (y == 0.0) return a > 1.0 ? 0.0 : a == 1.0 ? 1.0 / b : Failed(kMathOverflow);
    return Exponentiated(density_terms::LogGammaDensity(a, y) - std::log(b));
}

double BuiltinCdfGamma(double x, double a, double b)
{
    if (x < 0.0) return Failed(kMathCdfGammaXNegative);
    if (!(a > 0.0)) return Failed(kMathCdfGammaANotPositive);
    if (!(b > 0.0)) return Failed(kMathCdfGammaBNotPositive);
    ClearMathError();
    bool ok = false;
    const double p = RegularizedGammaP(a, x / b, ok);
    if (!ok) return Failed(kMathCdfGammaFailed);
    return p;
}
