// A compact regularised incomplete beta function (the continued fraction of
// Numerical Recipes' betai and betacf, with the Lanczos log-gamma of gammln),
// used by the two-sided t table functions. It keeps no state.
#pragma once

namespace mathlib {

// I_x(a, b). x must lie in (0, 1]; otherwise, or when the continued fraction
// does not converge, ok = 0.
double RegularizedBeta(double a, double b, double x, int* ok);

// The continued fraction of I_x(a, b) by the modified Lentz method: at most
// 200 iterations to a relative change below 3e-9; ok = 0 and 0 otherwise.
double BetaContinuedFraction(double a, double b, double x, int* ok);

// ln Gamma(x) for x > 0 by Lanczos' approximation (gamma = 5, six terms),
// good to about 2e-10.
double LogGammaLanczos(double x);

}  // namespace mathlib
