// Keyboard navigation and cell pointing in the data window: the key table
// of the window procedure, the moves of the current cell (arrows, Home,
// End, Page keys, Enter and Tab within a selection, Shift to build a
// block), the hit test from a pane point to a cell, the click that makes
// a cell current or extends the selection, and GoToCell, which makes any
// cell current and visible.
//
// Invariant kept here: after any move the current cell lies within
// 0 .. kLastColumn x 0 .. kLastRow, whatever the view did, and
// the selection is clamped to the sheet.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Kinds of move.
constexpr int32_t kMoveVertical = 1;
constexpr int32_t kMoveHorizontal = 2;
constexpr int32_t kMoveHome = 3;
constexpr int32_t kMoveEnd = 4;
constexpr int32_t kMovePageDown = 5;
constexpr int32_t kMovePageUp = 6;

// A WM_KEYDOWN or WM_CHAR of the data window: true when the grid took it
// (the window's default handling then does not run).
bool HandleGridKey(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Moves the current cell of pane; withinSelection lets Enter and Tab walk
// the selected block. Shift and Control are read from the keyboard state.
void MoveCurrentCell(HWND pane, bool withinSelection, int32_t kind, bool backward);
// The cell under a pane point as offsets from the pane's origin: the
// letter band gives row offset -2, the heading row -1; left of the first
// column -1 (0 when the pane starts at column 0). Defined for every point.
void HitTestCell(HWND pane, int32_t x, int32_t y, int32_t& columnOffset, int32_t& rowOffset);
// A left click: true when a drag selection may start from it.
bool ClickCell(HWND pane, bool shift, int32_t x, int32_t y);
// Ends cell editing, then makes (column, row) current and visible; with
// selectRow the whole row is selected first. Out-of-sheet cells are
// clamped to the sheet.
void GoToCell(HWND pane, int32_t column, int32_t row, bool selectRow);
