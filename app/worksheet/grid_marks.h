// The marks over the painted grid: the frame around the current cell, the
// highlighted selection block and the highlighted row numbers and column
// letters of the selected (or current) rows and columns; also the preview
// of text typed in the entry bar and the repaint of one cell.
//
// The frame and the selection are drawn by reversible pixel operations
// (R2_NOT inversion, or a swap of the window and selection colours), so
// drawing one twice takes it away without repainting a cell. Code that
// moves the current cell or changes the selection takes the marks away,
// changes the state, scrolls or repaints, and draws them again.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

// Inverts the frame of the current cell in one pane (a null dc: one is
// taken and released here) and shows the cell's name, and with
// updateEntry its text, in the entry bar. Nothing while the frame is not
// shown (DataWin.frameShown).
void ToggleCurrentCellFrame(HWND pane, HDC dc, bool updateEntry);
// Both panes, the active pane last, each updating the entry bar.
void ToggleCurrentCellFrames();

// The highlighted row numbers (left pane) and column letters (each pane)
// of the selection, or of the current cell when there is none.
void UpdateHeaderHighlights();
void UpdateRowHeaderHighlight(HWND pane);
void UpdateColumnHeaderHighlight(HWND pane);
// Forgets what was last highlighted (a new window).
void ResetHeaderHighlightCaches();

// Inverts a cell block (corners in any order) in both panes; in
// colour-swap mode the frame is taken off around it.
void InvertSelection(int32_t column1, int32_t row1, int32_t column2, int32_t row2);
// The visible part of a block in one pane; a null dc: one is taken here.
void InvertSelectionInPane(HWND pane, HDC dc, int32_t column1, int32_t row1, int32_t column2,
                           int32_t row2);
// Inverts in both panes only the cells that belong to exactly one of the
// two blocks (a dragged selection).
void InvertSelectionChange(int32_t oldColumn1, int32_t oldRow1, int32_t oldColumn2,
                           int32_t oldRow2, int32_t newColumn1, int32_t newRow1,
                           int32_t newColumn2, int32_t newRow2);
// The highlight primitive: in colour-swap mode the window colour and the
// selection colour change places inside rect; otherwise, or when the swap
// fails, rect is inverted.
void InvertCellArea(HDC dc, const RECT& rect);

// Draws the text being typed in the entry bar inside the pane's current
// cell, leaving the frame.
void ShowEntryTextInCell(HWND pane, WideView text);
// Erases and repaints one cell at once (offsets from the pane's first
// column and from firstRow) and records it as the pane's current-cell
// rectangle.
void RepaintCell(HWND pane, int32_t firstColumn, int32_t columnOffset, int32_t rowOffset);
// The right pane's divider line at x = 0.
void DrawPaneDivider(HWND pane, HDC dc);

// The rectangle last framed or repainted in a pane (empty when none).
RECT GetCurrentCellRect(HWND pane);
// Where the frame was last drawn: its pane, right and bottom (the context
// menu from the keyboard opens there). False when no frame was drawn yet.
bool GetLastFramePosition(HWND& pane, int32_t& right, int32_t& bottom);
