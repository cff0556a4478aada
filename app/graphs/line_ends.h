// Line-end decorations: an arrow head, a dot, a diamond or a bar across the
// end of a line. They are not arguments of the line primitives but state of
// the drawing context, a start style for the first point and an end style
// for the last point of every line and polyline drawn while they are set.
// Graph objects and the line-style samples set them around their drawing;
// everything else leaves them 0.
//
// The line primitives shorten the line at a decorated end (bars excepted),
// draw it, then draw the decorations at the unshortened ends. Solid
// decorations are filled with the line's code, hollow ones with element 21.
// Sizes are fixed in sample mode and scale with the drawing otherwise.
#pragma once

#include <cstdint>

#include "app/graphs/draw_context.h"

enum ArrowHeadStyle : int32_t {
    kArrowNone = 0,
    kArrowSolidTriangle = 1,
    kArrowHollowTriangle = 2,
    kArrowSolidDot = 3,
    kArrowHollowDot = 4,
    kArrowSolidDiamond = 5,
    kArrowHollowDiamond = 6,
    kArrowBar = 7,
};
// Styles above this draw nothing and do not shorten the line.
constexpr int32_t kLastArrowHeadStyle = 7;

void SetArrowStyles(DrawContext* context, int32_t startStyle, int32_t endStyle);
// Shortens the segment at its decorated ends (styles 1 to 6).
void ShortenForArrowHeads(const DrawContext* context, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2,
                          bool atStart, bool atEnd);
// Moves a towards b by size / 2.2, rounded.
void ShortenSegmentEnd(double size, int32_t& ax, int32_t& ay, int32_t bx, int32_t by);
// The start decoration at (x1, y1) pointing away from (x2, y2), and the end
// decoration at (x2, y2) pointing away from (x1, y1), in the line's code.
void DrawArrowHeads(DrawContext* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t code, bool atStart,
                    bool atEnd);
