// Small services several graph procedures share: the legend text of a
// fitted regression equation, the emptiest corner for an info box, the
// info box's set-up for a new graph, distinct per-series styles, and the
// grey selection frame with corner handles.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"

struct GraphRecord;

// Model kinds the equation text tells apart: 1 quadratic, 3 and 5
// logarithmic X, 4 and 5 logarithmic Y; any other kind is a straight line.
// "y = a + b x" in the words of UI strings 270..275, each number with 3
// significant digits; kind 1 adds the quadratic term c x². Cut at the
// destination's capacity, always terminated.
void FormatRegressionEquation(int32_t kind, double slope, double intercept, double quadratic, WideSpan text);

struct LegendPoint {
    double x;
    double y;
};
// The corner of the plot area with the fewest of the n points: 1 upper
// left, 2 upper right, 3 lower left, 4 lower right (upper = larger Y); ties
// go to 2, then 3, 1 and 4. A point with a NaN coordinate counts nowhere.
int32_t PickLegendCorner(int32_t n, double xMinimum, double xMaximum, double yMinimum, double yMaximum,
                         const LegendPoint* points);

// Sets up the info box of a new record: the free text (cut to 399 units,
// the rest of the field cleared), present, text mode when the text is not
// empty, initialised, both fractions 0, the placement and the anchor.
void InitLegendSpec(GraphRecord& record, WideView text, uint8_t placement, uint8_t anchor);

// Series styles come in rounds of 24 values.
constexpr int32_t kSeriesStyleRound = 24;
// The lowest value 0..23 whose bit in the mask is clear; when all 24 are
// set the mask is cleared first and 0 is returned. The value's bit is not
// set here.
int32_t NextUnusedSeriesStyle(uint32_t& used);
// Makes the marker symbols of series 0..99 (entries 500..599) distinct in
// rounds of 24: an entry repeating a value used earlier in the round takes
// the next unused value. Entries holding 24 or more are outside the rounds
// and left as they are; so are the marker outline colours 600..699.
void MakeSeriesStylesDistinct(GraphRecord& record);

// A dotted grey frame with solid grey 4-unit squares at its corners, on the
// window's device context, or through the GDI+ graphics when given.
void DrawSelectionFrame(HWND window, Gdiplus::GpGraphics* graphics, RECT rectangle);
// Invalidates the strips under a frame drawn on the rectangle (2 units of
// margin each side) and updates the window at once.
void EraseSelectionFrame(HWND window, RECT rectangle);
