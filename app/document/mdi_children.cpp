/*
 * Passes window messages on to every direct child of a parent or to the active MDI child, using
 * the client handle that SetDocumentMdiClient stores.
 */
#include "app/document/mdi_children.h"

#include "app/worksheet/document_hooks.h"
#include "platform/user.h"

namespace {

HWND g_mdiClient = nullptr;

} // namespace

void SetDocumentMdiClient(HWND client)
{
    g_mdiClient = client;
    WorksheetMdiClient = client;
}

void EnumMdiChildren(HWND parent, UINT message, WPARAM wParam)
{
    if (!parent) return;
    for (HWND child = GetWindow(parent, GW_CHILD); child;) {
        // The next one first: a child may go away while it handles the message.
        HWND next = GetWindow(child, GW_HWNDNEXT);
        SendMessageW(child, message, wParam, 0);
        child = next;
    }
}

LRESULT SendToActiveChild(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!g_mdiClient) return 0;
    HWND child = reinterpret_cast<HWND>(SendMessageW(g_mdiClient, WM_MDIGETACTIVE, 0, 0));
    // The 0 given back here looks the same as a child's own answer of 0.
    if (!child) return 0;
    return SendMessageW(child, message, wParam, lParam);
}
