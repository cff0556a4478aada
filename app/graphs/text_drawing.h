// One line of graph text: titles, axis and tick labels, legend texts and
// the runs of rich-text labels are drawn by DrawTextAt at a point, with an
// alignment, in the context's current font and rotation and in the colour
// of an element code; MeasureText gives the extent of such a line for
// layout.
//
// The output kind picks the path: GDI for WMF and EMF (and for rotated
// text in EMF+, which GDI+ records badly), GDI+ for the screen, printers,
// bitmaps and unrotated EMF+ text, the SVG writer for SVG. Each path moves
// the point by its own rules so that the alignment and the rotation come
// out the same on every target.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/graphs/draw_context.h"

// Text rotations, in tenths of a degree: slanted and up the page.
constexpr int32_t kRotationSlant = 450;
constexpr int32_t kRotationUp = 900;

// Alignment codes: where the point lies on the line of text. The point's
// y is the bottom of the line. A negative code is taken as its magnitude;
// any other code centres the text.
constexpr int32_t kTextAlignLeft = 1;
constexpr int32_t kTextAlignCentre = 2;
constexpr int32_t kTextAlignRight = 3;

// The text ends at its terminator or at the view's capacity. Nothing for
// an empty text or an element in the background colour. In hit-test mode
// the hit point is tested against the text's box (edges included) and the
// code recorded on a hit; nothing is drawn.
void DrawTextAt(DrawContext* context, int32_t alignment, int32_t x, int32_t y, WideView text, int32_t code);

// The extent of the text in the context's current font, in device units:
// width and height written, the result the width plus, on the GDI+ path,
// an allowance of (average character width x 2k) / 3 for k trailing
// blanks, which width and height do not include. An empty text answers 0
// and writes nothing.
int32_t MeasureText(DrawContext* context, WideView text, int32_t& width, int32_t& height);
