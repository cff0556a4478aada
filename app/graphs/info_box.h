// The info box: the rectangle over a graph that says what it shows, either
// a list of up to 24 entries (a small sample of each series' symbol and its
// label, under an optional title) or a free text of several lines. All it
// needs lives in the LegendSpec block of the graph record, so the box is
// stored, recalled and undone with its graph.
//
// The frame layout asks the box for the room it takes before it places the
// plot area (LayoutGraphInfoBox, in plot_layout); every paint callback
// draws the box last (DrawGraphInfoBox). Entries the user edited survive
// repaints until the procedure hands over a different set of labels: the
// layout notices a new set by the hash of its texts.
//
// User-interface thread only: the box goes through the drawing context.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/graph_record.h"
#include "platform/gdi.h"

struct GraphViewState;

// The labels a procedure hands to the layout: index 0 the title, 1..n the
// entries, each a text of up to 263 characters in its own array. For the
// forest plots the same array holds the row labels of the plot.
constexpr uint32_t kInfoBoxLabelCapacity = 264;
using InfoBoxLabel = WCHAR[kInfoBoxLabelCapacity];

// Placements and anchors of the box.
enum InfoBoxPlacement : uint8_t {
    kInfoBoxRight = 0,
    kInfoBoxLeft = 1,
    kInfoBoxTop = 2,
    kInfoBoxBottom = 3,
    kInfoBoxFree = 4,
};
enum InfoBoxAnchor : uint8_t {
    kAnchorTopLeft = 1,
    kAnchorTopRight = 2,
    kAnchorBottomLeft = 3,
    kAnchorBottomRight = 4,
};

// The symbol kinds of the entries' samples.
enum InfoBoxSymbolKind : uint8_t {
    kInfoBoxNoSymbol = 0,
    kInfoBoxLine = 1,
    kInfoBoxBar = 2,
    kInfoBoxMarker = 3,
    kInfoBoxLineWithMarkers = 4,
    kInfoBoxCategoryMarker = 5,
    kInfoBoxLineWithCategoryMarkers = 6,
    kInfoBoxSeriesLine = 7,
    kInfoBoxSeriesLineWithMarker = 8,
};

// The graph type whose line samples take the styles of its own block.
constexpr int32_t kInfoBoxOwnLineStylesGraphType = 1400;

// The info-box block, decoded. ReadLegendSpec and WriteLegendSpec move it
// field by field between the record and this copy; texts are terminated
// within their fields.
struct LegendSpec {
    uint32_t hash;
    int32_t count;
    double xFraction; // kGraphMissingValue: centred
    double yFraction;
    int32_t widthEntry;
    uint8_t placement;
    uint8_t anchor;
    WCHAR entries[kLegendEntrySlots][kLegendEntryCapacity];
    WCHAR freeText[kLegendFreeTextCapacity];
    LOGFONTW font;
    uint32_t fontSize;
    uint8_t present;
    uint8_t hidden;
    uint8_t textMode;
    uint8_t reversed;
    uint8_t initialised;
    uint8_t selected;
    uint8_t symbolKind;
};
void ReadLegendSpec(const GraphRecord& graph, LegendSpec& spec);
void WriteLegendSpec(GraphRecord& graph, const LegendSpec& spec);

// The lines of the free text as the box shows them: separated by a
// carriage return, a line feed right after one dropped, each cut at 263
// characters; an empty last line (after a closing carriage return) is no
// line. The line at index (from 0), or false past the last one.
constexpr uint32_t kInfoBoxTextLineLength = 263;
bool GetInfoBoxTextLine(const LegendSpec& spec, int32_t index, WideSpan line);

// Makes the box font (the graph's text font where the box has none of its
// own), or the graph's text font, the context's current font, upright.
void SelectInfoBoxFont(DrawContext* context, const GraphRecord& graph);
void SelectGraphTextFont(DrawContext* context, const GraphRecord& graph);

// The hash of a label set: RSHash over U+00DF followed by each label 1..n
// (up to 263 characters each) and U+00DF, the whole text cut at 1,024
// characters. No labels hash as an empty set.
void HashLegendLabels(int32_t count, const InfoBoxLabel* labels, uint32_t& hash);

// The box's top-left corner for the size the layout stored in the context,
// in the plot area the frame painter left there: by its fractions from its
// anchor corner (centred for the missing value), or docked beside, above or
// below the frame. Never negative.
void PlaceGraphInfoBox(DrawContext* context, const GraphRecord& graph, int32_t& x, int32_t& y);

// Draws the box when it is present and not hidden by the user; on the
// screen its rectangle becomes the view's info-box hit rectangle. The
// graph's text font is current again afterwards.
void DrawGraphInfoBox(DrawContext* context, GraphRecord& graph, GraphViewState* view);

// The marks of a selected box, through GDI+ only: a dashed grey outline
// when the box has no border, and a black 5 x 5 square at each corner of
// the view's info-box rectangle.
void DrawInfoBoxSelection(DrawContext* context, const GraphViewState* view, const GraphRecord& graph);
