#include "app/script/script_window_shared.h"

#include "app/base/fonts.h"
#include "app/script/script_frame_services.h"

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
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
    RECT client{};
    GetClientRect(parent, &client);
    const RECT strip{area.left, area.top - kPaneCaptionHeight, client.right, area.top};
    InvalidateRect(parent, &strip, TRUE);
}

void FollowListPaneFocus(HWND pane, UINT message)
{
    switch (message) {
    case WM_SETFOCUS:
        LastFocusedScriptControl = pane;
        RedrawInParent(pane);
        break;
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
