// The filled and outlined shapes of a graph: circles, rectangles, bars in a
// colour or a hatch pattern, rectangles and ellipses with a pen style and
// pattern, filled polygons and the background of the drawing. Each takes
// element codes, routes by the output kind, and in hit-test mode tests the
// hit point instead of drawing. Corners may come in either order.
//
// Fill patterns are the monochrome hatch bitmaps 6600 + p of the shared
// resource library, used as GDI pattern brushes: a set bit is the device
// context's background colour, a clear bit its text colour, and the
// context's text colour is set to the fill colour for the fill. A pattern
// fill is drawn with GDI also on GDI+ targets, on the device context the
// graphics lend; GDI+ draws the outline over it.
#pragma once

#include <cstdint>

#include "app/graphs/draw_context.h"
#include "lang/graphs_ids.h"

// The hatch bitmaps: pattern p is resource IDB_HATCH_FIRST + p; pattern
// numbers past the last wrap round.
constexpr int32_t kPatternCount = IDB_HATCH_COUNT;
// A pattern entry or fill code that means none.
constexpr int32_t kNoPattern = 2147483647;
// The hit code of the bar of category k is kBarHitBase + (k mod 100).
constexpr int32_t kBarHitBase = 800;

// A circle of radius r; fill code -1 means no fill; the outline is always
// drawn. Nothing for a negative radius.
void DrawCircle(DrawContext* context, int32_t cx, int32_t cy, int32_t r, int32_t outlineCode, int32_t fillCode);
// Either code -1 means none; both -1 draws nothing.
void DrawRectangle(DrawContext* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t fillCode,
                   int32_t outlineCode);
// A bar of category k in the fill colour 800 + k and the pattern of entry
// 1000 + k (k mod 100), outlined in element 11.
void DrawPatternRectangle(DrawContext* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t category);
// A rectangle, or the ellipse inside it, with the pen of the style and
// width codes, the pattern held in the pattern entry and the fill and
// outline codes (-1 none; both -1 draws nothing).
void DrawStyledShape(DrawContext* context, bool ellipse, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     int32_t styleCode, int32_t outlineCode, int32_t patternEntry, int32_t fillCode,
                     int32_t widthCode);
// Fills the polygon without outline; pattern entry 0 or kNoPattern means a
// solid fill; fill code kNoPattern draws nothing; never hit.
void FillPolygon(DrawContext* context, int32_t count, const POINT* points, int32_t patternEntry, int32_t fillCode);
// The background of the drawing in the colour of the code; never hit.
void FillBackground(DrawContext* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t code);
// Makes the pattern brush of pattern number p (taken mod kPatternCount),
// anchored at the logical point (x, y) of the window, selects it, and
// returns the brush it replaced and the new one. False, with nothing
// selected, when the bitmap cannot be loaded.
bool SelectPatternBrush(HWND window, HDC dc, int32_t x, int32_t y, int32_t pattern, HGDIOBJ& replacedBrush,
                        HBRUSH& brush);
// Whether (x, y) lies on the outline of the rectangle; on a hit the handle
// is the corner 1 top left, 2 top right, 3 bottom left, 4 bottom right, or
// 0; on a miss it is not written. The context may be null.
bool HitTestRectangle(const DrawContext* context, int32_t x, int32_t y, int32_t left, int32_t top, int32_t right,
                      int32_t bottom, int32_t& handle);
