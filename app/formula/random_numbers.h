// The main program's random numbers, all drawn from the numeric library's
// Mersenne twister, and the formula language's angle conversions.
#pragma once

#include <cstdint>

#include "platform/types.h"

// The seed made from the given clock, thread and process values, in 32-bit
// arithmetic with wrap-around.
uint32_t MakeRandomSeedFrom(const SYSTEMTIME& local, uint32_t tickCount, uint32_t threadId,
                            uint32_t processId);
// The seed of the current local time, tick count, thread and process.
uint32_t MakeRandomSeed();
// Seeds the generator; seed 0 asks for a fresh seed from the clock.
void SeedRandom(uint32_t seed);
// A real in [0, 1), never 1.
double RandomUniform();
// An integer in 0..n-1; n = 0 stands for 4294967295.
uint32_t RandomInt(uint32_t n);
// An integer in 1..n.
uint32_t RandomOneToN(uint32_t n);
// An integer in lo..hi when lo <= hi.
int32_t RandomIntBetween(int32_t lo, int32_t hi);
double DegreesToRadians(double x);
double RadiansToDegrees(double x);

// Test seam: a source that replaces the generator behind RandomUniform (and
// so behind RandomInt, RandomIntBetween and the random built-ins); null puts
// the generator back.
using UniformSourceForTesting = double (*)();
void SetUniformSourceForTesting(UniformSourceForTesting source);
