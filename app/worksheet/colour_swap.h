// The colour swap that the selection highlight uses in colour-swap mode:
// inside a rectangle of a device context, pixels of one colour take the
// other and all other pixels stay. The routine lives with the graph
// framework, above the worksheet, which fills this seam at start-up.
#pragma once

#include "platform/types.h"

// False when the swap was not done (no memory bitmap, a device neither 24-
// nor 32-bit); the caller then inverts.
using SwapColorsInRectRoutine = bool (*)(HDC dc, const RECT& rect, COLORREF first,
                                         COLORREF second);
// Null puts the seam back to unset.
void SetSwapColorsInRect(SwapColorsInRectRoutine routine);
// The swap of the routine filled in (the graph framework's SwapColorsInRect,
// whose name this forwarder leaves free); unset: nothing is swapped and
// false is answered.
bool SwapColoursThroughSeam(HDC dc, const RECT& rect, COLORREF first, COLORREF second);
