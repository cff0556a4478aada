// Which system the program runs on, as the platform reports its version.
#pragma once

#include <cstdint>

// True when the running system's version is major.minor or later: with the
// same major number the minor numbers decide, otherwise the majors do. A
// version that cannot be read counts as 0.0.
bool IsWindowsVersionAtLeast(int32_t major, int32_t minor);
