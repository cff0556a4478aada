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
    if (!(sd > 0.0)) return Failed(50);
    ClearMathError();
    return RndNormal(mean, sd);
}

double BuiltinRndLogNormal(double mu, double sigma)
{
    if (!(sigma > 0.0)) return Failed(49);
    ClearMathError();
    return RndLogNormal(mu, sigma);
}

double BuiltinRndStudentT(double df)
{
    if (df < 1.0) return Failed(52);
    ClearMathError();
    return RndStudentT(df);
}

double BuiltinRndChi2(double df)
{
    if (df < 1.0) return Failed(54);
    ClearMathError();
    return RndChiSquare(df);
}

double BuiltinRndF(double df1, double df2)
{
    if (df1 < 1.0) return Failed(56);
    if (df2 < 1.0) return Failed(57);
    ClearMathError();
    return RndF(df1, df2);
}

double BuiltinRndPoisson(double lambda)
{
    if (!(lambda > 0.0)) return Failed(51);
    ClearMathError();
    return RndPoisson(lambda);
}

double BuiltinRndUniform(double a, double b)
{
    if (a == b) return Failed(53);
    ClearMathError();
    const double u = RndUniform();
    if (a > b) {
        const double t = a;
        a = b;
        b = t;
    }
    return a + (b - a) * u;
}

double BuiltinRndExponential(double lambda)
{
    if (!(lambda > 0.0)) return Failed(55);
    ClearMathError();
    return RndExponential(lambda);
}

double BuiltinRndWeibull(double alpha, double beta)
{
    if (!(alpha > 0.0)) return Failed(58);
    if (!(beta > 0.0)) return Failed(59);
    ClearMathError();
    return RndWeibull(alpha, beta);
}

double BuiltinRndBinomial(double trials, double probability)
{
    if (probability < 0.0 || probability > 1.0) return Failed(60);
    if (!(trials > 0.0)) return Failed(61);
    ClearMathError();
    return RndBinomial(trials, probability);
}

double BuiltinRndBeta(double a, double b)
{
    if (!(a > 0.0)) return Failed(119);
    if (!(b > 0.0)) return Failed(120);
    ClearMathError();
    return RndBeta(a, b);
}

double BuiltinRndGamma(double a, double b)
{
    if (!(a > 0.0)) return Failed(128);
    if (!(b > 0.0)) return Failed(129);
    ClearMathError();
    return RndGamma(a, b);
}
