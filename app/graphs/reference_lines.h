// Reference lines: up to 16 vertical lines at X values and 16 horizontal
// lines at Y values of an XY graph, kept in the GraphRecord's two value
// arrays (an empty slot holds kGraphMissingValue) and drawn by the frame
// painters. This module is how the user adds one from the context menu,
// picks one up with the mouse (or starts a new one from the plot margin),
// drags it to a new value, drags it out of the plot to remove it, deletes
// it from its menu or types its value.
//
// Values are axis units, never the logarithms of a logarithmic axis. A
// pixel becomes a value through the view's scale (pixels per axis unit) of
// the last screen rendering; a scale that is zero or not finite (a window
// collapsed to no plot) gives no value, so nothing is added or moved then.
// A value becomes a pixel through the drawing context's saturating
// conversion, so far-off values never wrap onto the plot.
//
// Every change pushes a snapshot of the whole GraphRecord first, and only a
// change does: a line released where it was picked up, or a drag of a new
// line that never entered the plot, leaves the record and the undo stack as
// they were. Only the strip of the window the line occupies is repainted.
//
// Positions are client pixels in the convention of the view's rectangles
// (the window procedure has mirrored x for a right-to-left interface).
//
// Module state: the current line (axis and slot), set by the hit test and
// by AddReferenceLine, acted on by the other routines. User-interface
// thread only.
#pragma once

#include <cstdint>

#include "app/graphs/graph_record.h"
#include "platform/types.h"

struct GraphUndoStack;
struct GraphViewState;

enum class ReferenceAxis : uint8_t { X, Y };

// The line the routines act on; slot -1 when there is none.
struct CurrentReferenceLine {
    ReferenceAxis axis;
    int32_t slot;
};
CurrentReferenceLine GetCurrentReferenceLine();
// Forgets the current line (a new graph window, a test).
void ClearCurrentReferenceLine();

// Whether vertical (X) and horizontal (Y) lines are possible on the graph:
// an X scale kind other than none (or a histogram), a Y scale kind other
// than none.
bool VerticalReferenceLinesPossible(int32_t graphType, const GraphRecord& graph);
bool HorizontalReferenceLinesPossible(const GraphRecord& graph);

// The axis value at the pixel on the axis of the current convention: X from
// the plot's left edge, Y from its bottom edge; rounded to the axis label
// decimals + 2 (+ 4 and 10 to the power on a logarithmic axis). False when
// the view's scale gives no value (zero, negative or not finite) or the
// value is not finite.
bool ReferencePixelToValue(const GraphRecord& graph, const GraphViewState& view, ReferenceAxis axis, int32_t pixel,
                           double& value);

// Commands 2005 (horizontal, flag true) and 2006 (vertical): a new line in
// the first empty slot at the point, or one fifth into the plot when the
// point is missing (2147483647) or outside it. False, with nothing pushed,
// when every slot is taken or no value can be made.
bool AddReferenceLine(HWND window, GraphUndoStack* undo, GraphRecord& graph, const GraphViewState& view,
                      bool horizontal, int32_t x, int32_t y);

// True when the point lies on a line (within a third of the line width,
// at least 3 pixels), or in the margin beside (vertical) or above and below
// (horizontal) the plot where a new line may be drawn into a free slot.
// On a hit x or y is moved onto the line, the line's rectangle (of no width
// or no height) and value are given, isNew tells a line from the margin
// (whose value is then the missing value). Nothing when the graph forbids
// insertion.
bool HitTestReferenceLine(int32_t graphType, const GraphRecord& graph, const RECT& plot, double xScale,
                          double yScale, int32_t lineWidth, int32_t& x, int32_t& y, RECT& outRect, double& value,
                          bool& isNew);

// At every pointer move of a line drag, after the drag rectangle followed
// the pointer: true while the drag goes on (the rectangle is held to the
// plot across the line); false when the line was dragged out of the plot,
// which ends the drag. removed says whether a stored line was removed (a
// new line from the margin had nothing stored yet).
bool DragReferenceLine(HWND window, GraphUndoStack* undo, GraphRecord& graph, const GraphViewState& view,
                       int32_t startX, int32_t startY, RECT& dragRectangle, bool& removed);

// The drag released: a line released outside the plot is removed, else it
// takes the value at the release point. True when the record changed.
bool DropReferenceLine(HWND window, GraphUndoStack* undo, GraphRecord& graph, const GraphViewState& view,
                       int32_t startX, int32_t endX, int32_t startY, int32_t endY);

// The element menu's Delete: empties the current line's slot (the undo
// stack may be none) and repaints the line's rectangle widened by the line
// width. False when there is no current line or its slot is empty.
bool DeleteReferenceLine(HWND window, GraphUndoStack* undo, GraphRecord& graph, const GraphViewState& view,
                         const RECT& lineRectangle);

// A typed value for the current line (the undo stack may be none): a value
// outside the axis range (start to end in either order, as axis values),
// or one that is not a number, removes the line. False when there is no
// current line.
bool SetReferenceLineValue(GraphUndoStack* undo, GraphRecord& graph, double value);

// The stored value of the current line (kGraphMissingValue when none).
double CurrentReferenceLineValue(const GraphRecord& graph);
