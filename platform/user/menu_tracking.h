// The menu bar in a window's frame and the tracking of open menus (the menu
// bar's popups, the window menu and TrackPopupMenuEx), as the rest of the
// layer meets them.
#pragma once

#include <vector>

#include "platform/menu.h"

namespace qvplatform {

// Draws the window's menu bar into a context of the whole window.
void PaintMenuBar(HWND window, HDC windowDc);
// The menu windows open for this top-level window, back to front.
std::vector<HWND> OpenMenuWindows(HWND owner);

// What the default window procedure does for SC_KEYMENU (key 0: Alt or F10
// alone; ' ': the window menu; else a mnemonic of the bar) and SC_MOUSEMENU
// (a press on the bar or the window-menu button, at a screen point).
void TrackMenuBarByKey(HWND window, WCHAR key);
void TrackMenuBarByMouse(HWND window, POINT screen);

// The window whose window menu (GetSystemMenu) this is, or null.
HWND WindowOfSystemMenu(HMENU menu);

// Tracks a popup menu with the mouse and keys: the command chosen, 0 when
// it was dismissed.
UINT TrackPopup(HMENU menu, UINT flags, int x, int y, HWND owner);

} // namespace qvplatform
