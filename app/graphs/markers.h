// Marker symbols: the data points of graphs, drawn as one of 25 shapes
// (squares, circles, crosses, triangles, diamonds, stars and combinations)
// in an outline colour and, for the filled ones, a fill colour. A caller
// names a marker by a symbol code and a colour code; the codes of a data
// series' marker sets (500 + k, 1300 + k, 1800 + k) are looked up in the
// context's style table, which holds the symbol of each series, and the
// colour codes are folded into the block of that set. The shapes are built
// from the line and shape primitives, so they follow the output kind like
// every other element and answer hit tests.
//
// The marker size is the style table's entry 30 (1..40, 0 meaning 14)
// times a size factor, scaled with the drawing: half size r =
// trunc(GetDrawScale x entry 30 x factor / 4), at least 1; 3 in sample
// mode.
#pragma once

#include <cstdint>

#include "app/graphs/draw_context.h"

enum MarkerSymbol : int32_t {
    kMarkerHollowSquare = 0,
    kMarkerFilledCircle = 1,
    kMarkerDiagonalCross = 2,
    kMarkerPlus = 3,
    kMarkerHollowCircle = 4,
    kMarkerHollowTriangleUp = 5,
    kMarkerFilledSquare = 6,
    kMarkerFilledTriangleUp = 7,
    kMarkerFilledDiamond = 8,
    kMarkerHollowDiamond = 9,
    kMarkerHollowTriangleDown = 10,
    kMarkerAsterisk = 11,
    kMarkerFilledTriangleDown = 12,
    kMarkerHollowSixStar = 13,
    kMarkerCircleWithPlus = 14,
    kMarkerFilledSixStar = 15,
    kMarkerHollowFiveStar = 16,
    kMarkerCircleWithCross = 17,
    kMarkerFilledFiveStar = 18,
    kMarkerDoubleCircle = 19,
    kMarkerDiamondWithCross = 20,
    kMarkerTarget = 21,
    kMarkerDiamondWithPlus = 22,
    kMarkerFilledDiamondWithPlus = 23,
    kMarkerNone = 24,
};
constexpr int32_t kMarkerSymbolCount = 25;
// The style table entry of the marker size.
constexpr int32_t kMarkerSizeEntry = 30;
// A fill code standing for the outline colour code.
constexpr int32_t kFillAsOutline = 2147483647;

// What a symbol code and a colour code name: the symbol number (25 and
// above draw the hollow circle), the folded outline code and the fill
// code, which is derived from the caller's colour code before folding.
struct MarkerChoice {
    int32_t symbol;
    int32_t outlineCode;
    int32_t fillCode;
};
MarkerChoice ResolveMarker(const DrawContext* context, int32_t symbolCode, int32_t colourCode);

// Size factor 1.0, hollow symbols filled with element 21.
void DrawMarker(DrawContext* context, int32_t x, int32_t y, int32_t symbolCode, int32_t colourCode);
void DrawMarkers(DrawContext* context, const POINT* points, int32_t count, int32_t symbolCode, int32_t colourCode);
// With transparent set the hollow squares and circles are not filled; the
// hollow triangles, diamonds and stars are filled with element 21 either
// way.
void DrawMarkersScaled(DrawContext* context, const POINT* points, int32_t count, int32_t symbolCode,
                       int32_t colourCode, double sizeFactor, bool transparent);
// Draws (or hit-tests) count markers. Nothing for no points, a count below
// 1, or a size factor that is not a positive number. The long-operation
// state is polled between markers; a stop skips the rest. The context's
// pen is solid at its remembered width afterwards. In hit-test mode a
// point within r + 1 of the hit point in both directions records the
// outline code; the last one wins.
void PaintMarkerSymbols(DrawContext* context, const POINT* points, int32_t count, int32_t symbolCode,
                        int32_t colourCode, int32_t fillCode, double sizeFactor, bool transparent);

// The space one marker takes, for legends and spacing: 2 x m x 1.6 with m
// = max(1, trunc(GetDrawScale x entry 30 / 4)) after clamping the entry.
double GetMarkerExtent(DrawContext* context);
// 0 becomes 14, above 40 becomes 40.
void ClampMarkerSize(uint8_t& entry);
