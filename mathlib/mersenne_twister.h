// The Mersenne twister MT19937 (M. Matsumoto and T. Nishimura, 1998): the
// main program's generator behind MTRandomize, and a second one, seeded
// from the tick count when the library loads, for the binomial variate.
#pragma once

#include <cstdint>
#include <vector>

#include "mathlib/qvmath_api.h"

QVMATH_API int MTRandomize(uint32_t seed);
QVMATH_API double MTRndReal();
QVMATH_API uint32_t MTRndCard(uint32_t n);

// Seeds the load-time twister again, as the reference generator's seed
// function does.
void SeedLoadTimeTwister(uint32_t seed);
// The next output of the load-time twister.
uint32_t LoadTimeTwisterNext();
// Two outputs y1, y2 as (y1 + 2^32 y2) / 2^64, which can round up to 1.
double CanonicalUniform53();

// Test seams.
// Seeds the load-time twister again from the tick count, as at load, drops
// any scripted outputs, and returns the MTRandomize generator to unseeded.
void ResetTwistersForTesting();
// The next outputs of the load-time twister, before its own sequence goes on.
void ScriptLoadTimeTwisterForTesting(const std::vector<uint32_t>& outputs);
