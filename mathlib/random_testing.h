// Test seams of the random generators, for tests that link the library's
// internals. None of them is exported.
#pragma once

#include "mathlib/mersenne_twister.h"
#include "mathlib/primes.h"
#include "mathlib/shuffled_generator.h"
#include "mathlib/tick_count.h"
#include "mathlib/variates.h"

// Every generator as the process starts it: the load-time twister seeded
// again from the tick count, the MTRandomize generator unseeded, no
// multiply-with-carry state, the shuffled generator and the random-prime
// state at their first values, and no scripted outputs.
inline void ResetRandomStatesForTesting()
{
    ResetTwistersForTesting();
    DropMwcStateForTesting();
    ResetShuffledGeneratorForTesting();
    ResetRandomPrimeForTesting();
}
