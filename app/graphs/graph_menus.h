// The graph window's context menus and the formatting of one element: a
// right click opens a small menu for the element under the pointer (a
// graph object, the info box, a reference line, or any element the hit
// test names: an axis, a series, the background) with a Format item that
// names it and, for some, a second action (delete, hide, show or hide the
// grid lines); where nothing known lies, the window's general menu opens.
// Format fills an element request with the element's codes and values,
// opens the element properties dialog on it, and writes the result back
// into the GraphRecord, with one undo snapshot; a cancelled dialog or an
// empty menu choice leaves the record and the undo stack as they were.
// The same lookup serves the double click (format at once) and the
// keyboard's background command.
//
// The frame's Format menu and the general menu agree on which commands a
// graph allows (GetGraphMenuStates).
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/graphs/element_dialog.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_window.h"

// The request the element dialog edits.
using ElementRequest = ElementPropertiesRequest;

// Element codes of the window's own elements, besides the style table's.
constexpr int32_t kInfoBoxElement = 16000;
constexpr int32_t kGraphObjectElement = 17000;
constexpr int32_t kReferenceLineElement = 37;
constexpr int32_t kGridLinesElement = 32;

// Commands of the element menu.
enum ElementMenuCommand : uint32_t {
    kElementSecondAction = 2001,
    kElementFormat = 2002,
    kElementCopyObjects = 769,
    kElementToFront = 2008,
    kElementToBack = 2009,
};

// Which of the insertion commands the graph allows: none with the record's
// no-insertion byte; vertical reference lines with an X scale, horizontal
// ones with a Y scale.
struct GraphMenuStates {
    bool insertion;
    bool verticalLines;
    bool horizontalLines;
};
GraphMenuStates GetGraphMenuStates(const GraphRecord& graph);

// WM_CONTEXTMENU: the element menu of what lies at the screen point, else
// the general menu there; from the keyboard (x = -1) the general menu a
// third of the way into the window.
void ShowGraphContextMenu(HWND window, int32_t screenX, int32_t screenY, GraphWindowState* state);

// Finds the element (the given code when above 0, else what lies at the
// client point), then in direct mode, or for a given code, formats it at
// once; otherwise offers its menu at the screen point and carries out the
// choice. False when no known element was found (nothing was shown).
bool ShowElementMenu(HWND window, bool direct, int32_t elementCode, int32_t clientX, int32_t clientY,
                     int32_t screenX, int32_t screenY, GraphWindowState* state);

// The general menu of the window (the frame's kept menu, its fixed items
// followed by those of the graph type); none when the frame keeps none.
HMENU BuildGraphContextMenu(HWND window);
// A new popup menu for an element: the second action (when its text is not
// empty) and a separator, for an object Copy, Bring to front and Send to
// back, and last "Format <name>...". The caller destroys it.
HMENU BuildElementMenu(uint8_t elementKind, WideView elementName, WideView secondAction, bool isObject);

// The element table: fills the request's caption, element kind, help id,
// element codes and values for the code, from the window's record and its
// last rendering. False for a code that has no row. The second action's
// text, when the element has one, goes to secondAction.
bool DescribeGraphElement(int32_t code, const GraphWindowState& state, ElementRequest& request,
                          WideSpan secondAction);
// Writes a confirmed request back into the record: its style table, and
// the element's own rules (texts, axis blocks, the reference line's value,
// the series options).
void ApplyElementRequest(int32_t code, const ElementRequest& request, GraphWindowState& state);
// A request for the window's graph: graph type, no value, no codes, a copy
// of the record's style table.
void InitElementRequest(ElementRequest& request, const GraphWindowState& state);
