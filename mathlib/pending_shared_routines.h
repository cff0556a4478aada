// Routines of the distribution family that the special functions and the
// binomial variate share with it. Their full forms live with the
// distribution engine; until that family is in this library, the fallbacks
// in pending_shared_routines.cpp stand in for them.
#pragma once

// ln B(a, b) for a, b > 0.
double LogBeta(double a, double b);
// ln Gamma(x) for x > 0 by the Lanczos approximation (six terms).
double LogGammaLanczos(double x);
