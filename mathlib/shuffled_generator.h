// The minimal-standard generator of S. K. Park and K. W. Miller (1988) with a
// Bays-Durham shuffle, as Numerical Recipes' ran1.
#pragma once

#include <cstdint>

#include "mathlib/qvmath_api.h"

QVMATH_API double Random();
QVMATH_API int Randomize(int seed);

// One step s = 16807 s mod (2^31 - 1) by Schrage's method, for s in
// [1, 2^31 - 2].
int32_t MinimalStandardStep(int32_t s);

// Test seam: the state the process starts with (seed 1956, no table).
void ResetShuffledGeneratorForTesting();
