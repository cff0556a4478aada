// The maximum-likelihood power of the Box-Cox transformation of one series
// (Box and Cox, 1964): y = ((x + shift)^lambda - 1) / lambda, ln(x + shift)
// at lambda = 0, with lambda maximising the profile log-likelihood
//   L(lambda) = (lambda - 1) sum ln(x + shift) - n/2 ln(S / n),
// S the sum of squares of y about its mean. The maximum is bracketed on a
// grid of step 1 from -3 within -15..15 and the bracket narrowed by halving
// steps to a width below 0.005, so for a likelihood unimodal inside the
// bracket lambda lies within 0.0025 of the maximiser.
#pragma once

#include <cstdint>

// values[1..n] (element 0 not read). The shift is 0 when minimum > 1e-6,
// else |minimum| + 0.001, and is written before anything can fail. False,
// lambda not written, for n < 2, a value that is not finite, a failed
// work-array allocation, a likelihood that cannot be evaluated (zero
// variance, any power, logarithm or sum out of range), or no maximum
// inside -15..15 within 50 refinements.
bool EstimateBoxCoxLambda(const double* values, int32_t n, double minimum, double& lambda,
                          double& shift);
// The profile log-likelihood at lambda of the series being estimated;
// ok false when no estimate is running or the evaluation failed.
double BoxCoxLogLikelihood(double lambda, bool& ok);
