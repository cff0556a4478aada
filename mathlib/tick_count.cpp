// The tick count from the monotonic clock, so that changing the wall clock
// never moves it backwards.
#include "mathlib/tick_count.h"

#include <ctime>

namespace {

uint32_t (*testSource)() = nullptr;

}  // namespace

uint32_t TickCount()
{
    if (testSource) return testSource();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u +
                        static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

void SetTickCountSourceForTesting(uint32_t (*source)()) { testSource = source; }
