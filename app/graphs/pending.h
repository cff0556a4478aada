// Stand-ins for the graph framework's modules that are not built yet; each
// goes when its module lands.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Mouse editing in the graph window (selecting, dragging, drawing new
// shapes, double-click formatting) is not built yet: presses, moves and
// releases change nothing.
struct GraphWindowState;
void GraphMouseDown(HWND window, GraphWindowState* state, int32_t x, int32_t y);
void GraphMouseMove(HWND window, GraphWindowState* state, int32_t x, int32_t y);
void GraphMouseUp(HWND window, GraphWindowState* state, int32_t x, int32_t y);
void GraphDoubleClick(HWND window, GraphWindowState* state, int32_t x, int32_t y);
void GraphMouseLeave(HWND window, GraphWindowState* state);

// The graph's context menus (the element menus and the window's general
// menu) are not built yet. A right click names the element under the
// pointer (0 for none, the window's client point already mirrored for a
// right-to-left interface); the user is told the menu is not available and
// nothing changes.
struct GraphContextMenuRequest {
    HWND window;
    int32_t screenX;
    int32_t screenY;
    int32_t element;
};
void ShowGraphContextMenu(HWND window, int32_t screenX, int32_t screenY, GraphWindowState* state, int32_t element);
// What the last request named and how many arrived, for tests.
GraphContextMenuRequest LastGraphContextMenuRequest();
uint32_t GraphContextMenuRequestCount();
