// Element codes to colours and pens. A graph never names a colour or a
// line style: each element has a code 0..3000, and the context's copy of
// the element style table holds one byte for it (a palette index, a pen
// style, a width in half units). Codes of 0 and below name palette index
// |code| directly; codes above 3000 are black. In black-and-white output
// every element that stands out from the background is black, the rest
// white. Every entry is read through the table's bounds: a code outside
// 0..3000 never reaches past it.
#pragma once

#include <cstdint>

#include "app/graphs/draw_context.h"

// Style entries and colour codes the graph frames share.
constexpr int32_t kGraphBackground = 7;
constexpr int32_t kTitleColour = 8;
constexpr int32_t kPlotBackground = 21;
constexpr int32_t kFrameWidthEntry = 22;
constexpr int32_t kReferenceColour = -37;
constexpr int32_t kReferenceStyleEntry = 38;
constexpr int32_t kReferenceWidthEntry = 39;
constexpr int32_t kXTitleColour = 245;
constexpr int32_t kYTitleColour = 246;

COLORREF GetElementColour(const DrawContext* context, int32_t code);
// -1 (no colour) for code -1, else GetElementColour.
COLORREF GetElementColourOrNone(const DrawContext* context, int32_t code);
// Entry |code| differs from the background entry (7 when bit 1 of entry 1
// is set, else 21).
bool ElementDiffersFromBackground(const DrawContext* context, int32_t code);
// Folds a series code of series 100 and above into the block base..base+99:
// when code >= limit (unsigned), code := base + ((code - base) + (code -
// base) / 100) mod 100 and true.
bool WrapSeriesCode(int32_t& code, int32_t base, int32_t limit);

// style rem 5 (keeping its sign); WMF and EMF draw broken styles one unit
// wide.
void SetPen(DrawContext* context, int32_t style, double width);
void SetPenStyleWidth(DrawContext* context, int32_t style, double width);
// Style and width (in half units) from the table entries of the codes; a
// width code 0..9 is the width itself.
void SetElementPen(DrawContext* context, int32_t styleCode, int32_t widthCode);
// The pen of a data series of the kind (1, 2, 3; else solid); keeps the hit
// series while nothing is hit.
void SetSeriesPen(DrawContext* context, int32_t seriesKind, int32_t styleCode, int32_t widthCode);
// Style from the eight-entry cycle at 900.
void SetCycledStylePen(DrawContext* context, int32_t styleCode, double width);
// The context's own GDI pen and brush (brush style 0 solid, 1 hollow); WMF
// and EMF only.
void SelectMetafilePen(DrawContext* context, int32_t style, double width, COLORREF colour);
void SelectMetafileBrush(DrawContext* context, int32_t brushStyle, COLORREF colour);
