/*
 * Turns a stored colour number into its colour through a fixed table.
 */
#include "app/shell/standard_colours.h"

namespace {

// The position is the stored number, so reordering entries would change colours already chosen.
constexpr COLORREF kStandardColours[kStandardColourCount] = {
    RGB(0, 0, 0),       RGB(0, 0, 128),   RGB(0, 128, 0),   RGB(0, 128, 128),
    RGB(128, 0, 0),     RGB(128, 0, 128), RGB(128, 128, 0), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(0, 0, 255),   RGB(0, 255, 0),   RGB(0, 255, 255),
    RGB(255, 0, 0),     RGB(255, 0, 255), RGB(255, 255, 0), RGB(255, 255, 255),
};

} // namespace

COLORREF GetStandardColor(int32_t index)
{
    return index >= 0 && index < kStandardColourCount ? kStandardColours[index] : RGB(0, 0, 0);
}
