// The sixteen standard colours that colour options are stored as numbers
// of: 0 black, 1 navy, 2 green, 3 teal, 4 maroon, 5 purple, 6 olive,
// 7 silver, 8 grey, 9 blue, 10 lime, 11 aqua, 12 red, 13 fuchsia,
// 14 yellow, 15 white.
#pragma once

#include "platform/types.h"

#include <cstdint>

constexpr int32_t kStandardColourCount = 16;

// The colour of the number; any other number gives black.
COLORREF GetStandardColor(int32_t index);
