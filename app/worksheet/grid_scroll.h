// Scrolling of the grid panes: the view origin moved by the scroll bars,
// the mouse wheel and the drag auto-scroll, the bars sized to the used
// extent, and the pixels already on screen moved instead of repainted.
//
// The row bar is scaled: its positions, page and range are row numbers
// divided by GetRowScrollStep (1, 8, 16 or 32 by the used rows), so that a
// sheet of 1,048,576 rows stays within the bar's 16-bit thumb positions; a
// position read back from the bar is multiplied again. The column bar is
// never scaled.
//
// Invariant kept here: firstRow stays within 1 .. kLastOriginRow and every
// pane's first column within 0 .. kLastGridColumn; a scroll keeps the
// current cell the same cell (its offsets move by the opposite amount), so
// the current cell may lie off screen afterwards.
#pragma once

#include <cstdint>

#include "app/base/sheet_dimensions.h"
#include "platform/types.h"

// Scroll axes.
constexpr int32_t kScrollRows = 1;
constexpr int32_t kScrollColumns = 2;

// The last first data row a view may start at (row 1,048,575 is then its
// second row).
constexpr int32_t kLastOriginRow = kLastRow - 1;

// One scroll action on an axis with a scroll-bar code (SB_LINEUP ..
// SB_ENDSCROLL) and, for the thumb codes, the thumb's position in the
// bar's own units. Ends any cell editing first. dc may be null. Rows move
// both panes; columns move the given pane.
void ScrollGrid(HWND pane, HDC dc, int32_t axis, int32_t code, int32_t thumb);
// Moves the pixels of the view by delta rows (both panes) or delta
// columns (this pane), delta = old origin - new origin, the origin already
// stored; invalidates, without erasing, only the strip the move uncovered.
void ScrollGridContents(HWND pane, HDC dc, int32_t axis, int32_t delta);
// Clamps position, stores it as the axis's origin and sets the bar's
// range, page and position (row bar scaled).
void SetGridScrollBar(HWND pane, int32_t axis, int32_t page, int32_t position);
// The bar's range for a page: min 0; max in the bar's units.
void GetScrollRangeForAxis(HWND pane, int32_t axis, int32_t page, int32_t& minimum,
                           int32_t& maximum);
// Rows to 1 .. kLastOriginRow, columns to 0 .. kLastGridColumn.
void ClampOrigin(int32_t axis, int32_t& value);
// The row bar, the left column bar and the right pane's bar from the view.
void UpdateGridScrollBars();
