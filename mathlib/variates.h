// Random variates on G. Marsaglia's multiply-with-carry generator (created
// and seeded from the tick count on first use), and the binomial variate on
// the load-time twister.
#pragma once

#include <cstdint>
#include <vector>

#include "mathlib/qvmath_api.h"

QVMATH_API double RndUniform();
QVMATH_API double RndNormal(double mean, double sd);
QVMATH_API double RndLogNormal(double mu, double sigma);
QVMATH_API double RndGamma(double shape, double scale);
QVMATH_API double RndBeta(double a, double b);
QVMATH_API double RndChiSquare(double df);
QVMATH_API double RndStudentT(double df);
QVMATH_API double RndExponential(double mean);
QVMATH_API double RndF(double df1, double df2);
QVMATH_API double RndWeibull(double shape, double scale);
QVMATH_API double RndPoisson(double lambda);
QVMATH_API double RndBinomial(double n, double p);
// Seeds the multiply-with-carry generator as its first use would with a tick
// count equal to seed, and the load-time twister with seed, so that every
// variate above repeats its sequence after the same seed. Answers 1.
QVMATH_API int RndRandomize(uint32_t seed);

// ln(n!), 0 for negative n.
double LogFactorial(double n);

// Test seams.
// Drops the generator's state, so that the next variate creates and seeds
// it again from the tick count, and drops any scripted outputs.
void DropMwcStateForTesting();
// The next raw 32-bit outputs x of the generator (U = x / 2^32), before its
// own sequence goes on.
void ScriptMwcForTesting(const std::vector<uint32_t>& outputs);
