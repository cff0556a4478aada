// The regularized incomplete gamma functions, Poisson range probabilities,
// the exact Poisson and Clopper-Pearson binomial confidence limits, and the
// cumulative binomial probability. Levels are in percent (95 for 95%).
#pragma once

#include <cstdint>

// P(a, x) and Q(a, x), the regularized lower and upper incomplete gamma
// functions, each to about 14 significant digits in its own tail; x < 0,
// a <= 0, NaN or a shape beyond the numeric library's range gives ok false
// and 0. For whole k, Q(k + 1, mu) is the probability of at most k events
// of a Poisson count of mean mu, and Q(k, mu) that of fewer than k.
double RegularizedGammaP(double a, double x, bool& ok);
double RegularizedGammaQ(double a, double x, bool& ok);
// P(lo <= X <= hi) for X ~ Poisson(mu).
double PoissonCumulativeProbability(double mu, double lo, double hi);
void PoissonExactConfidenceInterval(double level, int32_t count, double& lower, double& upper);
// p with P(X <= x; n, p) = target, by bisection.
bool BinomialLimitSearch(double n, double x, double target, double& p);
void BinomialExactLowerLimit(double level, double n, double proportion, double& lower);
void BinomialExactUpperLimit(double level, double n, double proportion, double& upper);
void BinomialExactConfidenceInterval(double level, double n, double proportion, double& lower,
                                     double& upper);
// P(X <= k) for X ~ Binomial(n, p), doubled when twoSided, never above 1.
void BinomialCumulativeProbability(double k, double n, double p, bool twoSided, double& result);
