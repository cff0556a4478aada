// The density (PDF) and cumulative distribution (CDF) built-ins of twelve
// distributions: x first, then the distribution's parameters. The densities
// are formed in logarithms (Loader's saddle-point terms) and exponentiated
// once, so they fail only where the density itself is no finite double; a
// zero base with a zero or negative exponent (PDFPOISSON(0, 0),
// PDFBINOMIAL(0, n, 0), PDFGAMMA(0, 1, b), ...) fails with 79 as it always
// has. The distribution functions give each tail with its own relative
// accuracy.
#pragma once

double BuiltinPdfNormal(double x, double mean, double sd);
double BuiltinCdfNormal(double x, double mean, double sd);
double BuiltinPdfLogNormal(double x, double mu, double sigma);
double BuiltinCdfLogNormal(double x, double mu, double sigma);
double BuiltinPdfStudentT(double x, double df);
double BuiltinCdfStudentT(double x, double df);
double BuiltinPdfChi2(double x, double df);
double BuiltinCdfChi2(double x, double df);
double BuiltinPdfF(double x, double df1, double df2);
double BuiltinCdfF(double x, double df1, double df2);
double BuiltinPdfPoisson(double x, double lambda);
// Q(x, lambda), the regularized upper incomplete gamma at the count itself:
// for whole x the probability of fewer than x events, 0 at x = 0. The
// formula function CDFPOISSON( is not this routine but PoissonAtMost
// (density_functions.h), the probability of at most x events, Q(x + 1,
// lambda), as the machine and stored formulas have always meant it.
double BuiltinCdfPoisson(double x, double lambda);
double BuiltinPdfUniform(double x, double a, double b);
double BuiltinCdfUniform(double x, double a, double b);
double BuiltinPdfBinomial(double x, double trials, double probability);
double BuiltinCdfBinomial(double x, double trials, double probability);
// lambda is the rate (mean 1 / lambda).
double BuiltinPdfExponential(double x, double lambda);
double BuiltinCdfExponential(double x, double lambda);
double BuiltinPdfWeibull(double x, double alpha, double beta);
double BuiltinCdfWeibull(double x, double alpha, double beta);
double BuiltinPdfBeta(double x, double a, double b);
double BuiltinCdfBeta(double x, double a, double b);
// a is the shape, b the scale.
double BuiltinPdfGamma(double x, double a, double b);
double BuiltinCdfGamma(double x, double a, double b);
