/*
 * Guards the numeric library's random-variate generators on behalf of formulas. Each routine tests
 * its parameters before it draws: a refused one goes through Failed, which records a code naming
 * that parameter and returns 0 without drawing. Accepted parameters clear the math error first, so
 * an error left by an earlier call is not taken for this one's. Since 0 can also be a genuine
 * draw, a Poisson count for instance, the recorded error and not the result tells failure apart.
 */
#include "app/formula/variate_builtins.h"

#include "app/formula/math_error.h"
#include "mathlib/qvmath.h"

namespace {

double Failed(int code)
{
    SetMathError(code);
    return 0.0;
}

}  // namespace

double BuiltinRndNormal(double mean, double sd)
{
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused along with zero and negative values.
    if (!(sd > 0.0)) return Failed(kMathRndNormalSdNotPositive);
    ClearMathError();
    return RndNormal(mean, sd);
}

double BuiltinRndLogNormal(double mu, double sigma)
{
    if (!(sigma > 0.0)) return Failed(kMathRndLogNormalSigmaNotPositive);
    ClearMathError();
    return RndLogNormal(mu, sigma);
}

double BuiltinRndStudentT(double df)
{
    if (df < 1.0) return Failed(kMathRndStudentTDfBelowOne);
    ClearMathError();
    return RndStudentT(df);
}

double BuiltinRndChi2(double df)
{
    if (df < 1.0) return Failed(kMathRndChiSquaredDfBelowOne);
    ClearMathError();
    return RndChiSquare(df);
}

double BuiltinRndF(double df1, double df2)
{
    if (df1 < 1.0) return Failed(kMathRndFDf1BelowOne);
    if (df2 < 1.0) return Failed(kMathRndFDf2BelowOne);
    ClearMathError();
    return RndF(df1, df2);
}

double BuiltinRndPoisson(double lambda)
{
    if (!(lambda > 0.0)) return Failed(kMathRndPoissonLambdaNotPositive);
    ClearMathError();
    return RndPoisson(lambda);
}

double BuiltinRndUniform(double a, double b)
{
    if (a == b) return Failed(kMathRndUniformAEqualsB);
    ClearMathError();
    const double u = RndUniform();
    // The bounds may come in either order. With a = 5, b = 2 and u = 0.25 the swap gives 2 + 3 *
    // 0.25 = 2.75.
    if (a > b) {
        const double t = a;
        a = b;
        b = t;
    }
    return a + (b - a) * u;
}

double BuiltinRndExponential(double lambda)
{
    if (!(lambda > 0.0)) return Failed(kMathRndExponentialLambdaNotPositive);
    ClearMathError();
    return RndExponential(lambda);
}

double BuiltinRndWeibull(double alpha, double beta)
{
    if (!(alpha > 0.0)) return Failed(kMathRndWeibullAlphaNotPositive);
    if (!(beta > 0.0)) return Failed(kMathRndWeibullBetaNotPositive);
    ClearMathError();
    return RndWeibull(alpha, beta);
}

double BuiltinRndBinomial(double trials, double probability)
{
    // Both ends are allowed. This test comes first, so when both arguments are bad the
    // probability's code is the one reported.
    if (probability < 0.0 || probability > 1.0) {
        return Failed(kMathRndBinomialProbabilityOutOfRange);
    }
    if (!(trials > 0.0)) return Failed(kMathRndBinomialTrialsNotPositive);
    ClearMathError();
    return RndBinomial(trials, probability);
}

double BuiltinRndBeta(double a, double b)
{
    if (!(a > 0.0)) return Failed(kMathRndBetaANotPositive);
    if (!(b > 0.0)) return Failed(kMathRndBetaBNotPositive);
    ClearMathError();
    return RndBeta(a, b);
}

double BuiltinRndGamma(double a, double b)
{
    if (!(a > 0.0)) return Failed(kMathRndGammaANotPositive);
    if (!(b > 0.0)) return Failed(kMathRndGammaBNotPositive);
    ClearMathError();
    return RndGamma(a, b);
}
