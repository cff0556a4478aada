#include "app/graphs/pending.h"

#include "app/graphs/graph_window.h"
#include "platform/user.h"

void RegisterGraphObjectsClipboardFormat() {}
void InitGraphObjectDialogs() {}
void InitGraphPropertySheet() {}
void InitElementFormatSheet() {}

void DrawGraphObjectLayer(HWND, HDC, uint8_t) {}
bool GraphWindowHasObjects(HWND) { return false; }
bool GraphWindowHasSelectedObjects(HWND) { return false; }
void FreeWindowGraphObjects(HWND) {}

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
    if (services.ShowCommandNotAvailable) services.ShowCommandNotAvailable(WM_CONTEXTMENU);
}

GraphContextMenuRequest LastGraphContextMenuRequest() { return g_lastContextMenu; }
uint32_t GraphContextMenuRequestCount() { return g_contextMenuCount; }

namespace {
GraphObjectsRestoreRequest g_lastRestore{};
uint32_t g_restoreCount = 0;
} // namespace

bool RestoreWindowGraphObjects(HWND window, uint32_t itemId, uint16_t kind)
{
    g_lastRestore = GraphObjectsRestoreRequest{window, itemId, kind};
    ++g_restoreCount;
    return false;
}

GraphObjectsRestoreRequest LastGraphObjectsRestoreRequest() { return g_lastRestore; }
uint32_t GraphObjectsRestoreRequestCount() { return g_restoreCount; }

// --- the frame painters' layer of graph objects ---
void DrawGraphObjectsBehind(DrawContext*, GraphRecord&, GraphViewState*) {}
// --- end of the frame painters' layer of graph objects ---

// --- the pop-up text window ---
HWND CreatePopupTextWindow(HWND, int32_t, int32_t, WideView) { return nullptr; }
// --- end of the pop-up text window ---
