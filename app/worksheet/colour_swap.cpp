/*
 * Keeps one routine pointer, set from outside, and forwards swaps to it, answering false while it
 * is null.
 */
#include "app/worksheet/colour_swap.h"

namespace {

SwapColorsInRectRoutine gSwap = nullptr;

} // namespace

void SetSwapColorsInRect(SwapColorsInRectRoutine routine)
{
    gSwap = routine;
}

bool SwapColoursThroughSeam(HDC dc, const RECT& rect, COLORREF first, COLORREF second)
{
    return gSwap != nullptr && gSwap(dc, rect, first, second);
}
