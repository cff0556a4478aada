// The split view of the data window: a right grid pane beside the left one,
// showing other columns of the same rows, and the 5-pixel splitter box that
// splits, moves and closes it. Unsplit, the box sits at the right end of the
// horizontal scroll bar; split, it is the bar between the panes.
//
// The split position (x of the split in the data window's client area) and
// the split-on flag belong to the document and travel with its file. A
// position is accepted only within the band [W0 + charWidth, client width -
// scroll bar width - 4 - charWidth], W0 the row-number column's width; any
// other position (a drag out of the band, a file's value, a window grown
// narrower) closes the split, so a pane is never made narrower than a
// character. The right pane's first column is kept within the sheet.
//
// A drag is shown as a 4-pixel track drawn by inversion, so drawing it
// again at the same place takes it away.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Makes the right pane when the document's split position lies in the band
// (its first column the first one whose left edge in the left pane lies at
// or right of the split, so the current cell stays the same); otherwise
// closes the split. Without a data window only the flag is set.
void CreateSecondPane();
// A new or cleared document: position 100, not split. The window applies
// it when it hears of the document.
void ResetDocumentSplit();
// Destroys the right pane when there is one (a document without a split
// arrived); the document's split is left as it is.
void DestroySecondPane();
// Accepts x as the split position when it lies in the band (making the
// right pane when there is none), otherwise closes the split and puts the
// position at the right edge. The left pane is active afterwards.
void SetSplitPosition(int32_t x);
// Split after the first two columns shown in the left pane, or close the
// split; the window is laid out again.
void ToggleSplitView();
// The band of accepted positions for the data window as it is now; false
// when there is no window.
bool GetSplitBand(int32_t& low, int32_t& high);

// The drag: its start, the pointer's distance from the box kept within the
// data window, and the reversible track.
void StartSplitterDrag();
int32_t ClampSplitterDelta(int32_t distance);
void DrawSplitterTrack();
// The drag in progress: its base (the split position when it began) and
// the distance; for tests.
bool IsSplitterDragging();
int32_t SplitterDragBase();
int32_t SplitterDragDelta();

LRESULT CALLBACK SplitterBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam);
