// Primality, the next prime and a random prime in a range, on a table of
// the odd primes up to 3,162,557.
#pragma once

#include <cstdint>

#include "mathlib/qvmath_api.h"

QVMATH_API int IsPrime(uint64_t n);
QVMATH_API int IsPrimeR(double x, unsigned char* ok);
QVMATH_API double NextPrime(double x, unsigned char* ok);
QVMATH_API int RandomPrime(double lo, double hi, double* p);

constexpr int kPrimeBlocks = 459;
constexpr int kPrimesPerBlock = 496;
// The first prime of block b (0 to 458) and the i-th prime of block b.
uint32_t PrimeBlockStart(int b);
uint32_t PrimeTableEntry(int b, int i);

// Test seam: the random-prime state the process starts with (generator
// state 1, walking upward).
void ResetRandomPrimeForTesting();
