// The mouse over the data window's grid panes: the cursor that tells what a
// press would do, column sizing by dragging a column's right edge, and
// selection by dragging over cells or from the column letters and row
// numbers, with auto-scroll while the pointer is outside the cells and the
// dragged block's size in the status bar.
//
// Geometry in pane client pixels: T the entry bar's height, W0 the row
// numbers' width (0 in the right pane), charW and rowH of the grid font; the
// column letters lie from T to T + rowH, row 0 (the names) below them, data
// rows from T + 2 rowH.
//
// Every cell a drag reaches is clamped to the sheet (columns 0..16,383 and,
// for whole rows, the one-past-the-end 16,384; rows 0..1,048,575), so no
// pointer position, far off the grid or not, puts the selection outside
// it. A sized column gets 1..80 characters.
#pragma once

#include "platform/types.h"

#include <cstdint>

// Kinds of drag, which are also the selection kinds.
constexpr int32_t kDragCells = 0;
constexpr int32_t kDragColumns = 1;
constexpr int32_t kDragRows = 2;
// The pane's auto-scroll timer and its first delay.
constexpr UINT_PTR kAutoScrollTimerId = 1;
constexpr UINT kAutoScrollFirstDelay = 100;
// Column widths a drag can give, in characters.
constexpr int32_t kSizedWidthMin = 1;
constexpr int32_t kSizedWidthMax = 80;

// The mouse state of the data window, one for its panes.
struct DragSelectionState
{
    bool overBorder;      // in a column-sizing zone
    bool hoverZoneColumn; // over a column letter
    bool hoverZoneRow;    // over a row number
    int32_t hoverIndex;   // that column or row; -1 none
    int32_t headerColumn; // the column under the pointer in the letter band
    int32_t sizedColumn;
    int32_t sizedBorderX;
    int32_t sizedLeftX;
    bool sizing;
    int32_t lastLineX; // the moving sizing line
    int32_t dragKind;  // kDragCells, kDragColumns, kDragRows
    bool dragInProgress;
    bool blockShown; // the dragged block is highlighted
    int32_t anchorColumn;
    int32_t anchorRow;
    int32_t currentColumn;
    int32_t currentRow;
    int32_t lastHintColumns; // -1 none shown
    int32_t lastHintRows;
    UINT_PTR autoScrollTimer; // non-zero while timer 1 runs
};

// The pane's mouse messages: WM_LBUTTONDOWN and WM_LBUTTONDBLCLK below the
// entry bar (the data window has done a click's common work), and
// WM_LBUTTONUP, WM_MOUSEMOVE and WM_TIMER.
void HandleGridMouse(HWND pane, UINT message, WPARAM wParam, LPARAM lParam);
// Dragging, sizing, the hover flags and index cleared, the timer forgotten
// (activation of the data window and the frame's cancel message).
void ResetDragSelectionState();

void UpdateGridCursor(HWND pane, int32_t x, int32_t y);

// Column sizing: a fixed line at the column's left edge and a moving one,
// both drawn by XOR so a second drawing takes them away.
void DrawColumnSizingLine(HWND pane, int32_t x);
void BeginColumnSizing(HWND pane, int32_t x);
void TrackColumnSizing(HWND pane, int32_t x);
// Sets the width (one undo step, code 12) when it changed, or every
// selected whole column when several are selected and hold the sized one.
void EndColumnSizing(HWND pane, int32_t x);
// The width in characters a release at x gives a column whose left edge is
// leftX: (min(x, clientWidth - charW/2) - leftX - charW/4) / charW within
// kSizedWidthMin..kSizedWidthMax.
int32_t SizedColumnWidth(int32_t x, int32_t leftX, int32_t charWidth, int32_t clientWidth);

// Selection by drag.
void SelectColumnFromHeader(HWND pane);
void SelectRowFromHeader(HWND pane);
void BeginCellDrag(HWND pane, int32_t x, int32_t y);
void ExtendDragSelection(bool fromTimer, HWND pane, int32_t x, int32_t y);
void EndDragSelection(HWND pane);
// The auto-scroll timer's next delay for overshoots ox and oy pixels past
// the grid: 40000 / d^2.5 ms within 1..350, d their mean in characters;
// 0 when neither overshoots.
UINT AutoScrollDelay(int32_t ox, int32_t oy, int32_t charWidth);

// Selects cells from A0 to the last used cell (also select all and a click
// in the corner box).
void SelectUsedArea(HWND pane);
// "n column(s)", "n row(s)" or "dx=n, dy=m" in the status bar when the
// dragged block's size changed.
void ShowDragSizeHint();
