// The layer's one clock: monotonic milliseconds and the wall clock, both
// replaceable by tests (platform/testing.h). Timers and waits of the other
// modules read it through these calls.
#pragma once

#include <cstdint>

namespace qvplatform {

uint64_t ClockMilliseconds();
// 100-ns units since 1 January 1601, UTC.
uint64_t WallClockFileTime();
bool TestClockActive();

} // namespace qvplatform
