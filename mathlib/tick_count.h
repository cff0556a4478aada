// The 32-bit millisecond tick count that seeds the random generators: time
// since an arbitrary start, wrapping to 0 after 2^32 ms (about 49.7 days).
#pragma once

#include <cstdint>

uint32_t TickCount();

// Test seam: while set, TickCount returns what the source gives.
void SetTickCountSourceForTesting(uint32_t (*source)());
