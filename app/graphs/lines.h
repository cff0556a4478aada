// Every line of a graph: axes, ticks, grid and reference lines, fitted
// curves, data series drawn as polylines, error bars and the outlines of
// arrow heads and marker symbols. A line is given in device coordinates and
// an element code; the primitive turns the code into a colour, keeps the
// context's pen current, shortens the line for the context's line-end
// decorations and draws them (line_ends.h), and sends the line to the SVG
// writer, to GDI or to GDI+ by the output kind. In hit-test mode it tests
// the hit point instead of drawing.
//
// Series codes of series 100 and above are folded into the series block
// of their kind (700..799, 1600..1699, 2100..2199); a negative code is
// used as |code| and never folded.
//
// Coordinates are whatever the caller computed: points far off the
// drawing, or made of NaN through DeviceUnits, are drawn as far as they
// are drawable and never wrap. The clipping works in 64-bit and double
// arithmetic for the same reason.
#pragma once

#include <cstdint>

#include "app/graphs/draw_context.h"

// The hit element a polyline of a folded series code reports.
constexpr int32_t kFoldedSeriesHit = 2147483647;
// Long GDI+ polylines are drawn in pieces of this many points, sharing
// their end points; a rest of up to 1,010 points is drawn whole.
constexpr int32_t kPolylinePiece = 1000;
constexpr int32_t kPolylinePieceSlack = 1010;

// DrawLineEx without the third colour block.
void DrawLine(DrawContext* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t code);
// One segment; with thirdBlock a code of 2100 and above folds into
// 2100..2199, every other non-negative code into 700..799.
void DrawLineEx(DrawContext* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t code, bool thirdBlock);
// A polyline of |count| points; a negative count leaves the code unfolded.
// The points are the caller's and are changed in place (thinning, line-end
// shortening). Nothing for fewer than 2 points.
void DrawPolyline(DrawContext* context, POINT* points, int32_t count, int32_t code);
// Nothing when the segment lies wholly outside the clip rectangle, else the
// clipped segment through DrawLine.
void DrawClippedLine(DrawContext* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t code);
// TrimPolylineToClip, then DrawPolyline of the rest with the sign of count.
void DrawClippedPolyline(DrawContext* context, POINT* points, int32_t count, int32_t code);

// Whether the segment lies wholly on one outer side of the clip rectangle.
bool IsSegmentRejected(const DrawContext* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Moves the ends of a segment that is not rejected onto the clip
// rectangle: vertical and horizontal segments are clamped; others are cut
// at the left, right, bottom and top lines in that order, each end in
// turn.
void ClipSegment(const DrawContext* context, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2);
// Drops the rejected segments at both ends of the polyline and clips its
// first and last segments; segments in between are left as they are.
void TrimPolylineToClip(const DrawContext* context, POINT* points, int32_t& count);

// Whether (x, y) lies on the segment, within 2 units without a context and
// max(2, round(scale x line width)) with one. On a hit the handle is 1 near
// the first end, 4 near the second, else 0; on a miss it is not written.
// The context may be null.
bool HitTestLine(const DrawContext* context, int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 int32_t& handle);
bool HitTestLine(const DrawContext* context, int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Removes the points that lie exactly halfway between their neighbours,
// pass after pass (at most 11 passes that remove points, and 10 seconds)
// until a pass removes nothing. Each pass is one sweep with a write
// cursor: the result is that of removing the points one at a time from
// the front.
void ThinPolyline(POINT* points, int32_t& count);

// Screen-only lines drawn by inverting the pixels, so that drawing the same
// line twice restores the screen; nothing unless the output kind is the
// screen. The series line takes its width in graph units and the colour of
// its (folded) code; the other two take a pen exactly as given.
void DrawInvertedSeriesLine(DrawContext* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double width,
                            int32_t code);
void DrawInvertedLine(DrawContext* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penStyle,
                      int32_t width, COLORREF colour);
// The outline (x1, y1) - (x2, y1) - (x2, y2) - (x1, y2) - (x1, y1).
void DrawInvertedFrame(DrawContext* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penStyle,
                       int32_t width, COLORREF colour);
