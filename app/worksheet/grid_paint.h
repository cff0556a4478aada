// Painting one grid pane of the data window: the band of column letters,
// the row-number column, the header row (row 0, the variable names), the
// data cells and the grid lines, and the repaint of chosen areas of both
// panes after a change.
//
// Geometry (pixels of the pane's client area, the metrics of GridMetrics
// measured again at every paint): T is the entry bar's height, bands of
// rowH pixels start at T; band 0 holds the letters, band 1 row 0, band
// k >= 2 data row firstRow + k - 2. The row-number column spans x in
// [0, W0] (W0 = GetRowHeaderWidth, 0 in the right pane); the pane's first
// column starts at W0 and each column is GetColumnPixelWidth wide.
//
// The current-cell frame and the selection are marks drawn by inversion
// over what is painted here (grid_marks.h); PaintGrid draws them at its
// end so that a paint of part of a pane leaves them right.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

// Areas of RefreshGridPanes.
constexpr int32_t kRefreshAll = 1;
// Without the row-number column and the letter band: cells and row 0.
constexpr int32_t kRefreshData = 2;
constexpr int32_t kRefreshWithoutRowNumbers = 3;
constexpr int32_t kRefreshWithoutLetters = 4;

// Parts of PaintHeaders.
constexpr int32_t kHeaderLetters = 1;
constexpr int32_t kHeaderRowNumbers = 2;

// The spreadsheet colours of the options, resolved to colours by the
// program's wiring (LoadSpreadsheetColours). gridUsesSystemColour stands
// for grid colour -1: solid lines in the button-face colour; otherwise the
// lines are dotted in gridColour.
struct GridColours
{
    COLORREF number;
    COLORREF text;
    COLORREF excluded;
    COLORREF formula;
    COLORREF date;
    COLORREF grid;
    bool gridUsesSystemColour;
};
// Until set, the normal display's defaults: numbers black, texts and dates
// blue, excluded red, formulas green, the system's grid colour.
void SetGridColours(const GridColours& colours);
const GridColours& GetGridColours();

// Paints the pane inside paintRect (the caller has clipped dc to it);
// draws the frame and the selection at the end.
void PaintGrid(HWND pane, HDC dc, const RECT& paintRect);
// parts: kHeaderLetters, kHeaderRowNumbers or both; the font selected in
// dc is used for the texts.
void PaintHeaders(HWND pane, HDC dc, int32_t parts);
void PaintGridLines(HWND pane, HDC dc);
// Evaluates only the cells that meet paintRect.
void PaintCells(HWND pane, HDC dc, const RECT& paintRect);
// The text PaintCells writes in the cell of the pane: the display text, a
// number that does not fit its column written with fewer decimals, then in
// exponent form, then as a row of "#".
void GetPaintedCellText(HWND pane, int32_t column, int32_t row, WideSpan text);
// Invalidates with erasing and repaints at once an area of both panes,
// then updates the scroll bars; any other value than the kRefresh* codes
// repaints the whole pane.
void RefreshGridPanes(int32_t part);

// Geometry shared with the marks, scrolling, keys and mouse.
// Top of the band of data row `row` (row 0: band 1, whatever firstRow).
int32_t GridBandTop(int32_t row);
// Left edge of `column` in the pane: W0 plus the widths of the pane's first
// column up to column - 1 (the sum stops at the last column). A column
// left of the pane gives W0.
int32_t GridColumnLeft(HWND pane, int32_t column);
