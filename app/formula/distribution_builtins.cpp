#include "app/formula/distribution_builtins.h"

#include <cmath>
#include <utility>

#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/formula/special_builtins.h"
#include "app/procedures/descriptive/incomplete_gamma.h"
#include "app/procedures/descriptive/probability.h"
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

double BetaDensity(Steps& step, double a, double b, double t)
{
    double beta = 0.0;
    Beta(a, b, &beta);
    const double left = step(CheckedPower(t, a - 1.0));
    const double right = step(CheckedPower(1.0 - t, b - 1.0));
    return left * right / beta;
}

double GammaDensity(Steps& step, double k, double y)
{
    const double power = step(CheckedPower(y, k - 1.0));
    const double lnGamma = step(LogGamma(k));
    return power * step(CheckedExp(-y - lnGamma));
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
    const double root2 = step(CheckedSqrt(2.0));
    const double erf = step(BuiltinErf((x - mean) / root2 / sd));
    return step.Finish(0.5 * erf + 0.5);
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
    const double root2 = step(CheckedSqrt(2.0));
    const double erf = step(BuiltinErf((ln - mu) / root2 / sigma));
    return step.Finish(0.5 * erf + 0.5);
}

double BuiltinPdfStudentT(double x, double df)
{
    if (df < 1.0) return Failed(kMathPdfStudentTDfBelowOne);
    ClearMathError();
    Steps step;
    double beta = 0.0;
    Beta(df / 2.0, 0.5, &beta);
    const double root = step(CheckedSqrt(df));
    const double power = step(CheckedPower(df / (x * x + df), (1.0 + df) / 2.0));
    return step.Finish(power / (root * beta));
}

double BuiltinCdfStudentT(double x, double df)
{
    if (df < 1.0) return Failed(kMathCdfStudentTDfBelowOne);
    ClearMathError();
    double p = 0.0;
    TDist(df, x, &p);
    return 1.0 - p;
}

double BuiltinPdfChi2(double x, double df)
{
    ClearMathError();
    if (df < 1.0) return Failed(kMathPdfChiSquaredDfBelowOne);
    if (x < 0.0) return Failed(kMathPdfChiSquaredXNegative);
    Steps step;
    return step.Finish(GammaDensity(step, df / 2.0, x / 2.0) / 2.0);
}

double BuiltinCdfChi2(double x, double df)
{
    if (df < 1.0) return Failed(kMathCdfChiSquaredDfBelowOne);
    if (x < 0.0) return Failed(kMathCdfChiSquaredXNegative);
    double p = 0.0;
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
    Steps step;
    const double m = df1 * x;
    const double s = df2 + m;
    // The branch keeps the beta argument at or below one half.
    double r;
    if (m > df2)
        r = df1 * df2 / (s * s) * BetaDensity(step, df2 / 2.0, df1 / 2.0, df2 / s);
    else
        r = (s * df1 - x * df1 * df1) / (s * s) * BetaDensity(step, df1 / 2.0, df2 / 2.0, m / s);
    return step.Finish(r);
}

double BuiltinCdfF(double x, double df1, double df2)
{
    if (x < 0.0) return Failed(kMathCdfFXNegative);
    if (df1 < 1.0) return Failed(kMathCdfFDf1BelowOne);
    if (df2 < 1.0) return Failed(kMathCdfFDf2BelowOne);
    ClearMathError();
    if (x == 0.0) return 0.0;
    double p = 0.0;
    FProbabilityRealDf(false, df1, df2, x, p);
    return 1.0 - p;
}

double BuiltinPdfPoisson(double x, double lambda)
{
    if (x < 0.0) return Failed(kMathPdfPoissonXNegative);
    if (lambda < 0.0) return Failed(kMathPdfPoissonLambdaNegative);
    ClearMathError();
    Steps step;
    const double power = step(CheckedPower(lambda, x));
    const double lnGamma = step(LogGamma(x + 1.0));
    return step.Finish(power * step(CheckedExp(-lambda - lnGamma)));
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
    if (a > b) std::swap(a, b);
    if (x < a || x > b) return 0.0;
    return 1.0 / (b - a);
}

double BuiltinCdfUniform(double x, double a, double b)
{
    if (a == b) return Failed(kMathCdfUniformAEqualsB);
    ClearMathError();
    if (a > b) std::swap(a, b);
    if (x < a) return 0.0;
    if (!(x < b)) return 1.0;
    return (x - a) / (b - a);
}

double BuiltinPdfBinomial(double x, double n, double p)
{
    if (p < 0.0 || p > 1.0) return Failed(kMathPdfBinomialProbabilityOutOfRange);
    if (!(n > 0.0)) return Failed(kMathPdfBinomialTrialsNotPositive);
    if (x < 0.0) return Failed(kMathPdfBinomialXNegative);
    if (x > n) return Failed(kMathPdfBinomialXAboveTrials);
    ClearMathError();
    Steps step;
    double c = 1.0;
    if (x != 0.0 && x != n) {
        const double lnN = step(LogGamma(n));
        const double lnX = step(LogGamma(x));
        const double lnNX = step(LogGamma(n - x));
        c = step(CheckedExp(lnN - lnX - lnNX)) * n / (x * (n - x));
    }
    const double failures = step(CheckedPower(1.0 - p, n - x));
    const double successes = step(CheckedPower(p, x));
    return step.Finish(failures * (successes * c));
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
    const double r = RegularizedIncompleteBeta(n - x, x + 1.0, 1.0 - p, ok);
    if (!ok) return Failed(kMathCdfBinomialFailed);
    return r > 1.0 ? 1.0 : r;
}

double BuiltinPdfExponential(double x, double lambda)
{
    if (!(lambda > 0.0)) return Failed(kMathPdfExponentialLambdaNotPositive);
    ClearMathError();
    if (x < 0.0) return 0.0;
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
    Steps step;
    double t = step(CheckedPower(beta, -alpha)) * alpha;
    t = step(CheckedPower(x, alpha - 1.0)) * t;
    const double scaled = step(CheckedPower(x / beta, alpha));
    return step.Finish(step(CheckedExp(-scaled)) * t);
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
    Steps step;
    const double left = step(CheckedPower(x, a - 1.0));
    const double right = step(CheckedPower(1.0 - x, b - 1.0));
    return step.Finish(left * right / beta);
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
    Steps step;
    const double lnGamma = step(LogGamma(a));
    const double e = step(CheckedExp(-(x / b) - lnGamma));
    const double power = step(CheckedPower(x, a - 1.0));
    const double scale = step(CheckedPower(b, a));
    return step.Finish(e * power / scale);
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
