/*
 * Ignores the graph window's mouse events and records context-menu requests without opening a
 * menu. Each request overwrites the one before and raises a count, both kept file-wide and read
 * back through the two getters.
 */
#include "app/graphs/pending.h"

#include "app/graphs/graph_window.h"
#include "platform/user.h"

void GraphMouseDown(HWND, GraphWindowState*, int32_t, int32_t) {}
void GraphMouseMove(HWND, GraphWindowState*, int32_t, int32_t) {}
void GraphMouseUp(HWND, GraphWindowState*, int32_t, int32_t) {}
void GraphDoubleClick(HWND, GraphWindowState*, int32_t, int32_t) {}
void GraphMouseLeave(HWND, GraphWindowState*) {}

namespace {
GraphContextMenuRequest g_lastContextMenu{};
uint32_t g_contextMenuCount = 0;
} // namespace

void ShowGraphContextMenu(HWND window, int32_t screenX, int32_t screenY, GraphWindowState*, int32_t element)
{
    g_lastContextMenu = GraphContextMenuRequest{window, screenX, screenY, element};
    ++g_contextMenuCount;
    const GraphWindowServices& services = GetGraphWindowServices();
    // The callback is optional; the request has been recorded by now even when none is set.
    if (services.ShowCommandNotAvailable) services.ShowCommandNotAvailable(WM_CONTEXTMENU);
}

GraphContextMenuRequest LastGraphContextMenuRequest() { return g_lastContextMenu; }
uint32_t GraphContextMenuRequestCount() { return g_contextMenuCount; }
