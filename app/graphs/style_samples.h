// The items of the formatting dialogs' owner-drawn combo boxes: a colour,
// a fill pattern, a line style (with its line ends) or a marker symbol is
// offered as a picture of the choice, not as a word. Each painter draws one
// item (a list item or the box's own selection field) of one combo box from
// the dialog's WM_DRAWITEM, into the device context and the rectangle the
// combo box hands over; the element properties dialog, the info box sheet
// and the graph-object sheet share them.
//
// The sample stands in the item rectangle shrunk by an inset that depends on
// the control: the colour lists by 0 in the selection field and 1 in the
// list; the pattern lists by 1 for control kFillPatternCombo and 4 for any
// other; the line lists by 0 for kLineStyleCombo and the two line-end lists,
// 4 for any other; the marker lists by 0 for kMarkerSymbolCombo, 4 for any
// other. An item index of -1 (the empty combo box) draws nothing.
//
// Every pen, brush and bitmap a painter makes is deleted before it returns,
// and what it replaced is selected back. User-interface thread only.
#pragma once

#include <cstdint>

#include "platform/controls.h"

// The control ids whose samples sit without the wide inset.
constexpr int32_t kFillPatternCombo = 7611;
constexpr int32_t kLineStyleCombo = 7612;
constexpr int32_t kMarkerSymbolCombo = 7613;
constexpr int32_t kLineStartCombo = 7622;
constexpr int32_t kLineEndCombo = 7623;

// The number of items each kind of list offers.
constexpr int32_t kSampleColours = 43;
constexpr int32_t kSamplePatterns = 36;
constexpr int32_t kSampleLineStyles = 5;
constexpr int32_t kSampleLineEnds = 8;
constexpr int32_t kSampleMarkers = 25;

// A selected or focused item: a dotted black frame around the item
// rectangle (shrunk by 1 in the list, by 0 in the selection field), and in
// the selection field a solid white frame inside it.
void DrawSampleFocusFrame(const DRAWITEMSTRUCT& item);
// Item n is palette colour n; with the none item, item 0 is a white box
// with the text of the UI string noneTextId (when positive) and item n is
// colour n - 1. A disabled item is a plain box of the 3D face colour.
void DrawColourSampleItem(HWND dialog, const DRAWITEMSTRUCT& item, bool withNone, int32_t noneTextId);
// Pattern 0 is a solid box in the palette colour of colourIndex; pattern
// n > 0 the hatch bitmap n in that colour over the background colour
// (element 21 of the table). A colour equal to the background leaves the
// device context's text colour as it is.
void DrawPatternSampleItem(HWND dialog, const DRAWITEMSTRUCT& item, const uint8_t* styleTable, int32_t pattern,
                           int32_t colourIndex);
// One horizontal line through the middle of the item in the line style and
// the palette colour of colourIndex, with the two line ends, over the
// background colour of the table; nothing when no drawing context can be
// made.
void DrawLineSampleItem(HWND dialog, const DRAWITEMSTRUCT& item, const uint8_t* styleTable, int32_t lineStyle,
                        int32_t startArrow, int32_t endArrow, int32_t colourIndex);
// One marker at the middle of the item, with the symbol, colour and fill
// codes as the marker painter takes them, over the background colour of
// the table; nothing when no drawing context can be made.
void DrawMarkerSampleItem(HWND dialog, const DRAWITEMSTRUCT& item, const uint8_t* styleTable, int32_t symbolCode,
                          int32_t colourCode, int32_t fillCode);
