// Some interface strings of the test bundle.
#pragma once

#include <cstdint>

constexpr uint32_t kUiStringProgram = 1;       // "Quorvel"
constexpr uint32_t kUiStringPlaceholders = 2;  // "%s of %i"
constexpr uint32_t kUiStringLong = 3;          // 300 times "x"
