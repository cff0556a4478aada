// The pieces of C. Loader's saddle-point densities ("Fast and accurate
// computation of binomial probabilities", 2000): the error of Stirling's
// formula and the deviance term, from which the binomial, Poisson, gamma,
// beta, t and F densities are formed in logarithms and exponentiated once.
// Nothing large is formed on the way, so a density overflows only where its
// own value does, and each keeps about 1e-14 relative accuracy for counts,
// shapes and degrees of freedom up to 1e7 and beyond; only a far tail, whose
// logarithm is itself large, loses that logarithm's rounding (5e-14 at
// e^-500).
#pragma once

namespace density_terms {

// ln Gamma(n + 1) - (n + 1/2) ln n + n - ln sqrt(2 pi), for n >= 0 (n = 0
// gives ln Gamma(1) = 0 minus the limit of the rest, infinity).
double StirlingError(double n);
// x ln(x / np) + np - x, without cancellation where x is close to np.
double Deviance(double x, double np);
// ln Beta(a, b) for a, b > 0, without cancellation for large a or b.
double LogBeta(double a, double b);

// The logarithm of the Poisson density of mean lambda at x >= 0 (x need not
// be whole: the factorial is Gamma(x + 1)); lambda > 0 and finite.
double LogPoisson(double x, double lambda);
// The logarithm of the binomial density of n trials at 0 <= x <= n with
// success probability p and its complement q = 1 - p, both given so that
// neither is formed by a subtraction; 0 < p < 1.
double LogBinomial(double x, double n, double p, double q);
// The logarithm of the beta density with shapes a, b > 0 at t in (0, 1),
// its complement u = 1 - t given.
double LogBetaDensity(double a, double b, double t, double u);
// The logarithm of the gamma density of shape k > 0 and scale 1 at y > 0.
double LogGammaDensity(double k, double y);

}  // namespace density_terms
