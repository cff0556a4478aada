// The random-variate built-ins. Their draws come from the numeric library's
// own variate generator, not from the main program's generator behind RND,
// so seeding the latter does not make them repeatable.
#pragma once

double BuiltinRndNormal(double mean, double sd);
double BuiltinRndLogNormal(double mu, double sigma);
double BuiltinRndStudentT(double df);
double BuiltinRndChi2(double df);
double BuiltinRndF(double df1, double df2);
double BuiltinRndPoisson(double lambda);
double BuiltinRndUniform(double a, double b);
// lambda is the mean of the draws, not their rate.
double BuiltinRndExponential(double lambda);
double BuiltinRndWeibull(double alpha, double beta);
double BuiltinRndBinomial(double trials, double probability);
double BuiltinRndBeta(double a, double b);
double BuiltinRndGamma(double a, double b);
