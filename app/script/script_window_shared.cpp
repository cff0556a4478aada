/*
 * Holds the script font and the last focused pane, and gives list panes their columns, focus
 * handling and caption repaint. FollowListPaneFocus records the pane in LastFocusedScriptControl
 * and calls RedrawInParent, which marks the caption strip in the parent's client area for
 * repainting.
 */
#include "app/script/script_window_shared.h"

#include "app/base/bounded_strings.h"
#include "app/base/fonts.h"
#include "app/base/ui_strings.h"
#include "app/script/script_frame_services.h"
#include "platform/common_controls.h"

HFONT ScriptFont = nullptr;
HWND LastFocusedScriptControl = nullptr;

void RecreateScriptFont()
{
    if (ScriptFont != nullptr) DeleteObject(ScriptFont);
    LOGFONTW description{};
    StoredFontToLogFont(ScriptFontSetting(), description);
    ScriptFont = CreateFontIndirectW(&description);
}

void RedrawInParent(HWND pane)
{
    HWND parent = pane != nullptr ? GetParent(pane) : nullptr;
    if (parent == nullptr) return;
    RECT area{};
    GetWindowRect(pane, &area);
    // GetWindowRect gives screen coordinates; the rectangle is converted as two points, its
    // corners, into the parent's client coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
    RECT client{};
    GetClientRect(parent, &client);
    // A pane whose top is at 120 gives a strip from 100 to 120.
    const RECT strip{area.left, area.top - kPaneCaptionHeight, client.right, area.top};
    InvalidateRect(parent, &strip, TRUE);
}

void AddListPaneColumn(HWND list, int32_t column, uint32_t headingId, int32_t width)
{
    NameString heading;
    LoadUiString(headingId, heading);
    LVCOLUMNW c{};
    c.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    c.fmt = LVCFMT_LEFT;
    c.cx = width;
    c.pszText = heading.data();
    c.iSubItem = column;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c));
}

void FollowListPaneFocus(HWND pane, UINT message)
{
    switch (message) {
    case WM_SETFOCUS:
        LastFocusedScriptControl = pane;
        RedrawInParent(pane);
        break;
    // LastFocusedScriptControl is left alone here, so it still names this pane after the focus has
    // gone.
    case WM_KILLFOCUS:
        RedrawInParent(pane);
        break;
    case WM_LBUTTONDOWN:
        SetFocus(pane);
        break;
    default:
        break;
    }
}
