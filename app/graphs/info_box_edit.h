// Editing the info box in the graph window: the hit test of a press, the
// selected flag with the repainting of its marks, and the move at the end
// of a drag, which docks the box at a side of the plot when it was dragged
// well beyond that edge and leaves it free (anchored at its nearest corner,
// by fractions of the plot) otherwise. The font commands of a selected box
// are graph_fonts'.
//
// Positions are client pixels of the last screen paint, whose info-box
// rectangle, plot rectangle and text metrics the view holds. The selected
// flag lives in the GraphRecord; its marks are part of the cached picture,
// so every change of the flag discards the cache of the window.
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "app/graphs/graph_record.h"
#include "platform/types.h"

struct GraphUndoStack;
struct GraphViewState;

// False when the box is not present or hidden, or was not painted. Else
// the painted rectangle goes to outRect (reflected about the vertical line
// through x in a right-to-left interface), and the result is true for a
// point inside it or within 3 pixels outside an edge (not a corner).
bool HitTestInfoBox(const GraphRecord& graph, const GraphViewState& layout, int32_t x, int32_t y, RECT& outRect);

bool IsInfoBoxSelected(const GraphRecord& graph);
// Stores the flag and repaints its marks; false, with nothing repainted,
// when the flag already had the value.
bool SetInfoBoxSelected(HWND window, GraphRecord& graph, const GraphViewState& layout, bool selected);
// Invalidates the area of the marks: the whole box (widened by 20 pixels)
// when it has no border, else its four corners, which are then repainted
// at once.
void InvalidateInfoBoxSelection(HWND window, const GraphViewState& layout, const GraphRecord& graph);

// The box was dragged from (x0, y0) to (x1, y1): one whole-record undo
// snapshot, then the new placement, anchor and fractions, and a repaint.
// A drag that did not move the box changes nothing, pushes nothing and
// answers false.
bool MoveGraphInfoBox(HWND window, GraphUndoStack* undo, GraphRecord& graph, const GraphViewState& layout,
                      int32_t x0, int32_t x1, int32_t y0, int32_t y1);
