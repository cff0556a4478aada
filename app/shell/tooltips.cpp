/*
 * Owns the tooltip control and turns each request to add or remove a tool into one message to it.
 * Both directions go through SendToolInfo, so the record that removes a tool names it by the same
 * frame window and control handle as the one that added it.
 */
#include "app/shell/tooltips.h"

#include "app/shell/language.h"
#include "app/shell/frame_window.h"
#include "platform/common_controls.h"
#include "platform/user.h"

namespace {

HWND g_tooltip = nullptr;

// One tool record: the control's own window is the tool, the frame window
// answers for its text, and the id rides along as the parameter the frame
// looks the text up by.
void SendToolInfo(UINT message, HWND control, int32_t id)
{
    if (!g_tooltip || !control) return;
    TOOLINFOW tool{};
    // This size leaves out the structure's last, reserved field, so older versions of the common
    // controls accept it too.
    tool.cbSize = TTTOOLINFOW_V3_SIZE;
    // TTF_SUBCLASS lets the tooltip control watch the tool's mouse messages itself, so nobody has
    // to relay them.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    if (RightToLeftUi) tool.uFlags |= TTF_RTLREADING;
    tool.hwnd = MainWindow;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.hinst = GetModuleHandleW(nullptr);
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    tool.lParam = id;
    SendMessageW(g_tooltip, message, 0, reinterpret_cast<LPARAM>(&tool));
}

} // namespace

HWND TooltipWindow() { return g_tooltip; }

void CreateTooltipWindow(HWND owner)
{
    // A handle whose window has since been destroyed does not count, and a new control is made.
    if (g_tooltip && IsWindow(g_tooltip)) return;
    g_tooltip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!g_tooltip) return;
    SetWindowPos(g_tooltip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageW(g_tooltip, TTM_ACTIVATE, TRUE, 0);
}

void AddControlTooltip(HWND dialog, int32_t controlId)
{
    if (dialog) SendToolInfo(TTM_ADDTOOLW, GetDlgItem(dialog, controlId), controlId);
}

void RemoveControlTooltip(HWND dialog, int32_t controlId)
{
    if (dialog) SendToolInfo(TTM_DELTOOLW, GetDlgItem(dialog, controlId), controlId);
}

void AddWindowTooltip(HWND control, int32_t id) { SendToolInfo(TTM_ADDTOOLW, control, id); }
void RemoveWindowTooltip(HWND control, int32_t id) { SendToolInfo(TTM_DELTOOLW, control, id); }

void InitTooltipModule() { g_tooltip = nullptr; }
