// Drawing and editing the graph objects: each object is drawn through a
// drawing context (or only laid out, to learn its device rectangles), the
// object under the pointer is found, objects are created from a drag,
// moved and resized, outlined while they are dragged, turned by 90
// degrees, and the font, size and alignment of the selected ones changed.
//
// Before an object is drawn its values go into style entries 151 (text
// colour), 152 (outline or line colour), 153 (fill colour), 154 (line
// width), 155 (fill pattern) and 156 (line style) of the context it is
// drawn through, and the primitives draw with those codes.
//
// On the screen the object's device rectangle, bounds and text box are
// written at each drawing (the hit tests and the invalidation use them);
// other outputs leave them alone and place the objects in the context's
// clip rectangle.
//
// Handles: 0 the body, 1 top left, 2 top right, 3 bottom left, 4 bottom
// right of the device rectangle (of a line, 1 its first point and 4 its
// second).
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/graph_objects.h"
#include "app/graphs/graph_window.h"

// Style entries an object's values are written into before it is drawn.
constexpr int32_t kObjectTextCode = 151;
constexpr int32_t kObjectOutlineCode = 152;
constexpr int32_t kObjectFillCode = 153;
constexpr int32_t kObjectWidthCode = 154;
constexpr int32_t kObjectPatternCode = 155;
constexpr int32_t kObjectStyleCode = 156;

// Draws, in list order, every live object of the context's window whose
// behind-graph flag is the one asked. The frame painters draw the layer
// behind the graph before the frame, the renderer the layer in front after
// the paint.
void DrawGraphObjectLayer(DrawContext* context, HDC dc, const GraphRecord& graph, const GraphViewState& view,
                          bool behind);
// Draws one object (or, with layoutOnly, computes its rectangles only). On
// the screen a second context on dc does the drawing unless the context
// already draws on dc; other outputs draw through the context itself and
// leave its font, rotation and arrow styles as they found them.
void DrawGraphObject(DrawContext* context, HDC dc, const GraphRecord& graph, const GraphViewState& view,
                     GraphObject& object, bool layoutOnly);
// Recomputes the device rectangle, bounds and text box without drawing, on
// a context of the window's client size with the current scheme's style
// table; at a point (a new text box) the ink of the text at (x, y) grown
// by the margin is the device rectangle and the bounds.
void LayoutGraphObject(HWND window, const GraphRecord& graph, const GraphViewState& view, int32_t clientWidth,
                       int32_t clientHeight, int32_t x, int32_t y, GraphObject& object, bool atPoint);
// The bounds of a line or range bar between the device points: the ink of
// drawing it off-screen with the object's width, style and arrows; the
// centre of the points when nothing is painted. Written into the object's
// bounds too.
RECT LineInkBounds(HWND window, const DrawContext* source, int32_t clientWidth, int32_t clientHeight, int32_t x1,
                   int32_t y1, int32_t x2, int32_t y2, GraphObject& object);
RECT RangeBarInkBounds(HWND window, const DrawContext* source, int32_t clientWidth, int32_t clientHeight, int32_t x1,
                       int32_t y1, int32_t x2, int32_t y2, GraphObject& object);

// What a press found.
struct GraphObjectHit {
    GUID id;
    RECT rectangle;
    uint8_t kind;
    int32_t handle;
    int32_t rotation;
};
// Finds the topmost object of the window under the point and changes the
// selection: with toggle its flag is inverted; otherwise an object not yet
// selected becomes the only selected one. Its handles are invalidated and
// the window updated. Without a hit every object of the window is
// deselected and the result is false.
bool SelectGraphObjectAt(HWND window, const GraphRecord& graph, const GraphViewState& view, int32_t x, int32_t y,
                         bool toggle, GraphObjectHit& hit);
// Creates, selects and draws a new object between the device points (a
// text box at the first point, fitted to the default text) and pushes its
// creation snapshot. Nothing for a line whose points coincide or when no
// memory is left (the result is then none).
GraphObject* CreateGraphObject(HWND window, GraphUndoStack* undo, const GraphRecord& graph,
                               const GraphViewState& view, uint8_t kind, int32_t x1, int32_t y1, int32_t x2,
                               int32_t y2);
// Moves the object with the id (in any window) by the device distance, or
// one corner of it for handles 1..4, after an object snapshot. Nothing for
// (0, 0) or an id no object has.
void MoveGraphObject(HWND window, GraphUndoStack* undo, const GraphRecord& graph, const GraphViewState& view,
                     const GUID& id, int32_t handle, int32_t dx, int32_t dy);
// MoveGraphObject for every selected object of the window; then the window
// is updated.
void MoveSelectedGraphObjects(HWND window, GraphUndoStack* undo, const GraphRecord& graph,
                              const GraphViewState& view, int32_t handle, int32_t dx, int32_t dy);
// The outlines of the selected objects shifted by a drag of (-dx, -dy),
// in the device context's current pen and mix mode (the caller draws and
// erases with an inverting mode); the shifted rectangles are kept, so
// successive calls continue from them.
void DrawGraphObjectDragOutlines(HWND window, HDC dc, int32_t handle, int32_t dx, int32_t dy);
// Invalidates the handle squares of the object (9 x 9 pixels at each
// corner; a line has two).
void InvalidateObjectHandles(HWND window, const GraphObject& object);
// Exchanges the width and height of the object's box around its centre;
// nothing for lines or when turn is false.
void TurnGraphObjectBox(HWND window, const GraphRecord& graph, const GraphViewState& view, bool turn,
                        GraphObject& object);
void BracketPoints(int32_t rotation, const RECT& rectangle, POINT (&points)[4]);
void RangeBarPoints(int32_t rotation, const RECT& rectangle, POINT (&points)[6]);
// For every selected object of the window but lines: an object snapshot,
// then its size code one point up or down (a size code of 0 first becomes
// the graph's). True when any size changed.
bool StepGraphObjectTextSize(HWND window, GraphUndoStack* undo, int32_t step);
// Font and size code of the last selected object of the window; false
// when none is selected.
bool GetSelectedObjectFont(HWND window, LOGFONTW& font, int32_t& sizeCode);
// For every selected object: an object snapshot, then the font and size
// code. True when one was selected.
bool SetSelectedObjectFont(HWND window, GraphUndoStack* undo, const LOGFONTW& font, int32_t sizeCode);
// Alignment in the format toolbar's coding: 1 left, 2 right, 3 centre.
struct SelectedObjectFormat {
    WCHAR face[LF_FACESIZE];
    int32_t sizeCode;
    int32_t alignment;
    bool bold;
    bool italic;
    bool underline;
};
// The values of the last selected object; false when none is selected.
bool GetSelectedObjectFormat(HWND window, SelectedObjectFormat& format);
// A format toolbar command on every selected object of the window (each
// gets an object snapshot first, its bounds invalidated); then the window
// is updated. 1950 bold, 1951 italic, 1952 underline (value 1 on), 1955,
// 1956, 1957 alignment left, centre, right, 1960 face (value points at the
// text), 1961 size (value in points); 1953, 1954, 1958 and 1959 change
// nothing. False when no object is selected.
bool ApplyFormatCommand(HWND window, GraphUndoStack* undo, uint32_t command, intptr_t value);
// The union of two rectangles, each put in order first.
RECT UniteObjectRects(const RECT& a, const RECT& b);
