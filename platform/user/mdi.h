// The MDI client and its children, as the window code meets them.
#pragma once

#include <vector>

#include "platform/user/window_store.h"

namespace qvplatform {

struct MdiClientData {
    HWND active = nullptr;
    HMENU windowMenu = nullptr;
    HMENU frameMenu = nullptr;
    UINT firstChildId = 0;
    std::vector<HWND> children; // in creation order; ids follow this order
    int cascadeNext = 0;
    bool listed = false; // the window menu lists the children
    bool scrolling = false; // the scroll bars are being set or the children moved
    // The maximised child shown in the frame: its buttons on the frame's
    // menu bar (barMenu, null when the frame has none) and its title in the
    // frame's caption, after the frame's own title.
    HWND barChild = nullptr;
    HMENU barMenu = nullptr;
    bool titled = false; // the frame's caption names barChild
    WString frameTitle;  // the frame's own title while it does
};

bool IsMdiClient(const Window* window);
// CreateWindowExW of a window with WS_EX_MDICHILD in an MDI client.
HWND CreateMdiChild(Window* client, DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style,
                    int x, int y, int cx, int cy, HINSTANCE instance, LPARAM param);
// DestroyWindow of an MDI child, before its messages: the next child
// becomes active.
void MdiChildDestroying(Window* client, Window* child);
// A child of the client was moved, sized, shown or hidden: the client's
// scroll bars follow the area the children take.
void MdiChildPlaced(Window* client);
// The window was given another menu bar (SetMenu): a maximised child of an
// MDI client in it puts its buttons on the new bar.
void MdiFrameMenuChanged(Window* frame);

} // namespace qvplatform
