/*
 * Creates, subclasses and fills the frame's status bar. UpdateStatusBarWindow makes or destroys
 * the bar as the option says, and StatusBarProc then handles its painting, resizing and
 * destruction. Texts share one path: SetStatusText and its relatives write StatusText,
 * SendMessagePane adds the leading space, and SendPane passes it to the control if there is one.
 * The bar's handle, the control's own window procedure and the toggles last shown are kept in
 * file-level variables, so the code serves a single bar.
 */
#include "app/shell/status_bar.h"

#include "app/base/bounded_strings.h"
#include "app/base/enhanced_edit.h"
#include "app/base/long_operation.h"
#include "app/base/small_utilities.h"
#include "app/base/sorting.h"
#include "app/base/string_compare.h"
#include "app/base/ui_strings.h"
#include "app/document/document_windows.h"
#include "app/script/script_stop.h"
#include "app/shell/application_record.h"
#include "app/shell/colours.h"
#include "app/shell/frame_window.h"
#include "app/shell/mdi_client.h"
#include "app/shell/options_area.h"
#include "app/worksheet/data_window.h"
#include "platform/common_controls.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "lang/shell_ids.h"

WCHAR StatusText[kStatusTextCapacity] = {};
int32_t StatusBusyKind = -1;
int32_t StatusTextState = 0;

namespace {

constexpr uint32_t kEmptyText = 0xFFFFFFFFu; // SetStatusText(-1): the empty pane
// The window list's commands share one hint.
constexpr uint32_t kFirstSharedHintCommand = kFirstMdiChildId;
constexpr uint32_t kLastSharedHintCommand = kFirstMdiChildId + 255;
constexpr uint32_t kFirstCommandId = 1700;
constexpr int32_t kPaneCount = 5;
constexpr int32_t kMessagePane = 0;

HWND g_bar = nullptr;
WNDPROC g_previousProc = nullptr;
// The window height less one pixel, measured once when the bar is made; GetStatusBarHeight
// measures the window afresh instead.
int32_t g_height = 0;
bool g_numShown = false;
bool g_capsShown = false;

// The last unit stays the terminator, so the text always ends.
WideSpan StatusSpan() { return WideSpan(StatusText, kStatusTextCapacity - 1); }

// A mode outside 0..1 counts as the normal window and is put back there.
bool OptionOn()
{
    if (FullScreenMode < 0 || FullScreenMode > 1) FullScreenMode = 0;
    return Options.ShowStatusBar[FullScreenMode] != 0;
}

// Means that the window exists, not that it is visible; IsWindow also rules out a handle whose
// window has gone.
bool BarShown() { return g_bar != nullptr && IsWindow(g_bar); }

void SendPane(int32_t pane, WideView text)
{
    if (!BarShown()) return;
    SendMessageW(g_bar, SB_SETTEXTW, static_cast<WPARAM>(pane), reinterpret_cast<LPARAM>(text.data()));
}

// The message pane shows the text after one space.
void SendMessagePane(WideView text)
{
    if (!BarShown()) return;
    WCHAR shown[kStatusTextCapacity + 1] = {};
    ConcatStrings(WideSpan(shown), u" ", text);
    SendPane(kMessagePane, WideView(shown));
}

int32_t TextWidth(HDC dc, const char16_t* text)
{
    SIZE size{};
    GetTextExtentPoint32W(dc, text, static_cast<int>(WideView(text).length()), &size);
    return size.cx;
}

// Higher resolutions get wider indicator panes, by whole space widths.
int32_t PaddingSpaces(int32_t scalePercent)
{
    if (scalePercent >= 200) return 7;
    if (scalePercent >= 175) return 5;
    if (scalePercent >= 150) return 3;
    return 1;
}

// Measures the indicator texts, then sends the right edge of each pane. With client.right 1000, a
// scroll bar of 17 and widths NUM 50, CAPS 55 and OVR 45, right is 983 and the edges are 833, 878,
// 933, 983 and -1. OVR thus gets 833 to 878, and -1 runs the last pane to the border.
void LayoutPanes(HWND bar)
{
    HDC dc = GetDC(bar);
    const int32_t space = TextWidth(dc, u" ");
    const int32_t padding = space * PaddingSpaces(ScreenScalePercent);
    const int32_t num = TextWidth(dc, u" NUM ") + padding;
    const int32_t caps = TextWidth(dc, u" CAPS") + padding;
    const int32_t ovr = TextWidth(dc, u" OVR ") + padding;
    ReleaseDC(bar, dc);
    RECT client{};
    GetClientRect(bar, &client);
    const int32_t right = client.right - GetSystemMetrics(SM_CXVSCROLL);
    int edges[kPaneCount] = {right - num - caps - ovr, right - num - caps, right - num, right, -1};
    SendMessageW(bar, SB_SETPARTS, kPaneCount, reinterpret_cast<LPARAM>(edges));
    SendMessageW(bar, SB_SIMPLE, FALSE, 0);
}

// The frame's face colour (the system's until the colours are first
// refreshed): the bar stays one flat face with no outline of another colour.
LRESULT EraseBackground(HWND bar, HDC dc)
{
    RECT client{};
    GetClientRect(bar, &client);
    const bool kept = FaceSolidBrush != nullptr;
    HPEN pen = CreatePen(PS_SOLID, 1, kept ? FaceColour : GetSysColor(COLOR_BTNFACE));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, kept ? FaceSolidBrush : GetSysColorBrush(COLOR_BTNFACE));
    Rectangle(dc, client.left, client.top, client.right, client.bottom);
    // The old objects go back first, because a pen must not be deleted while it is selected. Only
    // the pen was created here; neither brush is deleted, as one is shared and the other belongs
    // to the system.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    return 1;
}

// Ends the subclassing on WM_DESTROY. The old procedure is copied before the variable is cleared,
// since this message must still be passed on to it. Putting it back in the window sends the
// messages that follow, such as WM_NCDESTROY, straight to the control; through StatusBarProc they
// would meet a null g_previousProc.
LRESULT Forget(HWND bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC previous = g_previousProc;
    SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    g_previousProc = nullptr;
    if (g_bar == bar) g_bar = nullptr;
    return CallWindowProcW(previous, bar, message, wParam, lParam);
}

LRESULT CALLBACK StatusBarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return EraseBackground(bar, reinterpret_cast<HDC>(wParam));
    case WM_SIZE:
        LayoutPanes(bar);
        return CallWindowProcW(g_previousProc, bar, message, wParam, lParam);
    case WM_DESTROY:
        return Forget(bar, message, wParam, lParam);
    default:
        return CallWindowProcW(g_previousProc, bar, message, wParam, lParam);
    }
}

int32_t CreateStatusBar(HWND frame)
{
    HWND bar = CreateWindowExW(0, STATUSCLASSNAMEW, u"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                               frame, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusBarControlId)),
                               nullptr, nullptr);
    if (!bar) return 0;
    g_bar = bar;
    g_previousProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StatusBarProc)));
    LayoutPanes(bar);
    RECT rc{};
    GetWindowRect(bar, &rc);
    g_height = rc.bottom - rc.top - 1;
    SetStatusText(0, 0);
    ShowWindow(bar, SW_SHOWNORMAL);
    return g_height;
}

// States 1 to 3 decide the text alone; for other states the active child window is asked with
// kEditModeMessage.
uint32_t IdleTextId(int32_t state)
{
    switch (state) {
    case 1: return IDS_STATUS_IDLE_DIALOG;
    case 2: return IDS_STATUS_IDLE_MESSAGE_BOX;
    case 3: return IDS_STATUS_IDLE_STATE_3;
    default: break;
    }
    // The active document window's edit mode names its idle text: 1 the
    // data window's, 2 the rich-text window's, anything else the plain one.
    switch (SendToActiveChild(kEditModeMessage, 0, 0)) {
    case 1: return IDS_STATUS_IDLE_DATA_WINDOW;
    case 2: return IDS_STATUS_IDLE_RICH_TEXT;
    default: return kIdleStatusString;
    }
}

struct Indicator
{
    int vk;
    int32_t pane;
    const char16_t* text;
};

} // namespace

void InitStatusBarModule()
{
    g_bar = nullptr;
    g_previousProc = nullptr;
    g_height = 0;
    g_numShown = false;
    g_capsShown = false;
    StatusTextState = 0;
}

HWND StatusBarWindow() { return BarShown() ? g_bar : nullptr; }

int32_t UpdateStatusBarWindow(HWND frame)
{
    if (!OptionOn()) {
        // DestroyWindow sends WM_DESTROY before it returns, so Forget has run by the next line;
        // the assignment there also drops a handle whose window was already gone.
        if (BarShown()) DestroyWindow(g_bar);
        g_bar = nullptr;
        return 0;
    }
    if (BarShown()) {
        ShowWindow(g_bar, SW_SHOW);
        return g_height;
    }
    return CreateStatusBar(frame);
}

int32_t GetStatusBarHeight()
{
    if (!OptionOn() || !BarShown()) return 0;
    RECT rc{};
    GetWindowRect(g_bar, &rc);
    return rc.bottom - rc.top;
}

int32_t SetStatusText(uint32_t id, int32_t state)
{
    if (!OptionOn()) return 0;
    uint32_t shown = id;
    // The idle text is picked by the new state passed in, not by the StatusTextState still in
    // force.
    if (id == 0) shown = IdleTextId(state);
    else if (id >= kFirstSharedHintCommand && id <= kLastSharedHintCommand) shown = IDS_SHARED_COMMAND_HINT;
    if (shown == kEmptyText) StatusText[0] = 0;
    else LoadUiString(shown, StatusSpan());
    SendMessagePane(WideView(StatusText));
    const int32_t previous = StatusTextState;
    StatusTextState = state;
    return previous;
}

void SetStatusTextString(WideView text)
{
    if (!OptionOn()) return;
    CopyString(StatusSpan(), text);
    SendMessagePane(WideView(StatusText));
    StatusTextState = 0;
}

void ShowStatusMessage(WideView text)
{
    if (!OptionOn()) return;
    WCHAR shown[kStatusTextCapacity] = {};
    if (text.length() == 0) {
        // An empty text is replaced by the idle text, and nothing is sent when that equals
        // StatusText, ignoring case.
        LoadUiString(kIdleStatusString, WideSpan(shown, kStatusTextCapacity - 1));
        if (StringsEqualNoCase(WideView(shown), WideView(StatusText))) return;
    } else {
        CopyString(WideSpan(shown, kStatusTextCapacity - 1), text);
    }
    // Kept as the pane's text, so that the idle text after a literal one is
    // told apart from an idle text already standing there.
    CopyString(StatusSpan(), WideView(shown));
    SendMessagePane(WideView(StatusText));
}

void ShowMenuItemHint(WPARAM wParam, LPARAM lParam, int32_t state)
{
    if (!OptionOn()) return;
    const UINT flags = HIWORD(wParam);
    const uint32_t item = LOWORD(wParam);
    HMENU menu = reinterpret_cast<HMENU>(lParam);
    // Windows sends WM_MENUSELECT with a null menu handle when the menu closes, so the idle text
    // comes back.
    if (!menu) {
        SetStatusText(0, state);
        return;
    }
    if (flags & MF_SEPARATOR) {
        SetStatusText(kEmptyText, state);
        return;
    }
    // For a command the low word is its id, for a popup its position in the menu. Ids from 1700 up
    // double as string ids; system commands such as SC_CLOSE (0xF060) pass here too, so the
    // MF_SYSMENU test below sees only lower values.
    if (item >= kFirstCommandId) {
        SetStatusText(item, state);
        return;
    }
    if (flags & MF_SYSMENU) {
        SetStatusText(IDS_SYSTEM_MENU_HINT, state);
        return;
    }
    if ((flags & MF_POPUP) && MainWindow && menu == GetMenu(MainWindow)) {
        // A maximised child puts its system menu first on the menu bar.
        const bool maximized = IsActiveChildMaximized();
        // Position 3 gives IDS_POPUP_HINT_FIRST + 3, or + 2 with a maximised child, whose system
        // menu has moved the others one place on.
        if (maximized && item == 0) SetStatusText(IDS_SYSTEM_MENU_HINT, state);
        else SetStatusText(IDS_POPUP_HINT_FIRST + item - (maximized ? 1 : 0), state);
        return;
    }
    SetStatusText(kEmptyText, state);
}

void ShowBusyStatus(int32_t kind)
{
    SetCursorKind(2);
    // Noted before the option is tested, so the kind is right even with no bar. Kind 5 shows
    // kBusyStatusString + 5; 0 or 28 falls back to kBusyStatusString itself.
    StatusBusyKind = kind;
    if (!OptionOn()) return;
    const uint32_t id = kind >= 1 && kind <= 27 ? kBusyStatusString + static_cast<uint32_t>(kind)
                                                : kBusyStatusString;
    SetStatusText(id, 0);
}

void ShowIdleStatus()
{
    StatusBusyKind = -1;
    SetStatusText(kIdleStatusString, 0);
}

void AppendStatusHint(const WCHAR* text)
{
    // Adds to the text already standing there, so two calls leave two hints; the next text set
    // starts afresh.
    AppendString(StatusSpan(), u" ");
    AppendString(StatusSpan(), WideView(text, kStatusTextCapacity));
    if (OptionOn()) SendMessagePane(WideView(StatusText));
}

void UpdateKeyIndicators(bool force)
{
    static const Indicator kIndicators[] = {
        {VK_NUMLOCK, 3, u" NUM "},
        {VK_CAPITAL, 2, u" CAPS "},
        {VK_INSERT, 1, u" OVR "},
    };
    // Runs parallel to kIndicators: entry i of both must belong to the same key. The Insert state
    // is kept in OverwriteMode, which is not private to this file.
    bool* remembered[] = {&g_numShown, &g_capsShown, &OverwriteMode};
    for (size_t i = 0; i < 3; ++i) {
        const Indicator& indicator = kIndicators[i];
        const bool on = (GetKeyState(indicator.vk) & 1) != 0;
        if (!force && on == *remembered[i]) continue;
        *remembered[i] = on;
        // The new state is remembered even when nothing can be shown, so a bar made later needs a
        // forced call to show toggles that are already on.
        if (OptionOn()) SendPane(indicator.pane, WideView(on ? indicator.text : u""));
    }
}

void ConnectLongOperationDisplay()
{
    SetLongOperationDisplay({ShowBusyStatus, ShowIdleStatus, AppendStatusHint, RequestScriptStop});
}
