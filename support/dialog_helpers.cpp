// Window placement, dialog items, heading labels, the size grip and tab
// pages.

#include "support/dialog_helpers.h"

#include <algorithm>
#include <memory>

#include "platform/common_controls.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "platform/user/control_state.h"
#include "support/startup.h"
#include "support/themes.h"

namespace {

constexpr COLORREF kHeadingColour = 0x800000; // navy
constexpr DWORD kThemedTabBackground = 6;     // the texture of a tab page

// The module's heading font: one at a time, replaced at each colour request
// and released when the process ends.
struct HeadingFont {
    HFONT font = nullptr;
    ~HeadingFont()
    {
        if (font) DeleteObject(font);
    }
};
HeadingFont g_heading;

// The virtual screen: the rectangle covered by all monitors.
RECT VirtualScreen()
{
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// A window passing the right or bottom edge ends there; then one passing the
// left or top edge starts there, so a window larger than the virtual screen
// shows its top-left part. The edges are those of the virtual screen, whose
// left and top are negative when a monitor stands left of or above the
// primary one.
void KeepOnScreen(int& x, int& y, int width, int height)
{
    const RECT screen = VirtualScreen();
    if (x + width > screen.right) x = screen.right - width;
    if (y + height > screen.bottom) y = screen.bottom - height;
    x = std::max<int>(x, screen.left);
    y = std::max<int>(y, screen.top);
}

HWND ItemOf(HWND dialog, int itemId) { return IsWindow(dialog) ? GetDlgItem(dialog, itemId) : nullptr; }

// The item's window rectangle in the dialog's client coordinates.
RECT ItemRect(HWND dialog, HWND item)
{
    RECT r{};
    GetWindowRect(item, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The system's message font in bold, for the screen.
HFONT MakeHeadingFont()
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    LOGFONTW font{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        font = metrics.lfMessageFont;
    } else {
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    }
    if (font.lfHeight > 0) {
        // A positive height is a size in points.
        HDC screen = GetDC(nullptr);
        font.lfHeight = -MulDiv(font.lfHeight, GetDeviceCaps(screen, LOGPIXELSY), 72);
        ReleaseDC(nullptr, screen);
    }
    font.lfWeight = FW_BOLD;
    return CreateFontIndirectW(&font);
}

bool HighContrastOn()
{
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof contrast;
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

// The size grip's subclass.
struct GripState {
    WNDPROC previous = nullptr;
};
qvplatform::ControlState<GripState> g_grips;

LRESULT CALLBACK GripProc(HWND grip, UINT message, WPARAM wParam, LPARAM lParam)
{
    GripState* state = g_grips.Find(grip);
    if (!state) return DefWindowProcW(grip, message, wParam, lParam);
    const WNDPROC previous = state->previous;
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
        SetCursor(LoadCursorW(nullptr, IDC_SIZENWSE));
        break;
    case WM_CONTEXTMENU: return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(grip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        g_grips.Forget(grip);
        break;
    default: break;
    }
    return CallWindowProcW(previous, grip, message, wParam, lParam);
}

// A page made by the dialog manager under the tab control joins the
// dialog: it takes part in its tab order and becomes its child.
HWND JoinDialog(HWND dialog, HWND page)
{
    if (!page) return nullptr;
    SetWindowLongPtrW(page, GWL_EXSTYLE, GetWindowLongPtrW(page, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    SetParent(page, dialog);
    return page;
}

} // namespace

QV_EXTERN_C INT CenterDialog(HWND window)
{
    if (!IsWindow(window)) return 0;
    RECT r{};
    GetWindowRect(window, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    HWND parent = GetParent(window);
    int x = 0, y = 0;
    if (!parent || parent == GetDesktopWindow()) {
        x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    } else {
        RECT over{};
        GetWindowRect(parent, &over);
        x = over.left + (over.right - over.left - width) / 2;
        y = over.top + (over.bottom - over.top - height) / 2;
        KeepOnScreen(x, y, width, height);
    }
    return SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) ? 1 : 0;
}

QV_EXTERN_C INT FitWindowOnScreen(INT* x, INT* y, INT width, INT height)
{
    if (!x || !y) return 0;
    KeepOnScreen(*x, *y, width, height);
    return 1;
}

QV_EXTERN_C INT MoveDialogItem(HWND dialog, INT itemId, INT dx, INT dy, INT dwidth, INT dheight)
{
    HWND item = ItemOf(dialog, itemId);
    if (!item) return 0;
    const RECT r = ItemRect(dialog, item);
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (dx == 0 && dy == 0) flags |= SWP_NOMOVE;
    if (dwidth == 0 && dheight == 0) flags |= SWP_NOSIZE;
    return SetWindowPos(item, nullptr, r.left + dx, r.top + dy, r.right - r.left + dwidth, r.bottom - r.top + dheight,
                        flags)
               ? 1
               : 0;
}

QV_EXTERN_C INT EnableDialogItem(HWND dialog, INT itemId, BYTE enable)
{
    HWND item = ItemOf(dialog, itemId);
    if (!item) return 0;
    if (!enable && GetFocus() == item) {
        // A disabled control cannot keep the focus: it goes on as Tab would
        // take it, before the control is disabled.
        SendMessageW(dialog, WM_NEXTDLGCTL, 0, FALSE);
        if (GetFocus() == item) {
            HWND next = GetNextDlgTabItem(dialog, item, FALSE);
            if (next && next != item) SetFocus(next);
        }
    }
    EnableWindow(item, enable ? TRUE : FALSE);
    return 1;
}

QV_EXTERN_C INT ForceRedraw(HWND window)
{
    if (!IsWindow(window)) return 0;
    InvalidateRect(window, nullptr, TRUE);
    return 1;
}

QV_EXTERN_C INT ForceDlgItemRedraw(HWND dialog, INT itemId)
{
    HWND item = ItemOf(dialog, itemId);
    if (!item) return 0;
    const RECT r = ItemRect(dialog, item);
    InvalidateRect(dialog, &r, TRUE);
    UpdateWindow(dialog);
    return 1;
}

QV_EXTERN_C HBRUSH RecolorDialogHeaders(HWND dialog, HDC dc, HWND control, INT firstId, INT lastId)
{
    if (!IsWindow(dialog) || !IsWindow(control) || !dc || HighContrastOn()) return nullptr;
    const int id = GetDlgCtrlID(control);
    if (id < firstId || id > lastId) return nullptr;
    SetTextColor(dc, kHeadingColour);
    SetBkMode(dc, TRANSPARENT);
    HFONT font = MakeHeadingFont();
    if (font) {
        SelectObject(dc, font);
        // The previous heading was drawn and its context released: the
        // font it used can go.
        if (g_heading.font) DeleteObject(g_heading.font);
        g_heading.font = font;
    }
    return static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
}

QV_EXTERN_C HWND CreateDialogResizer(HINSTANCE instance, HWND dialog, INT controlId)
{
    if (!IsWindow(dialog)) return nullptr;
    RECT client{};
    GetClientRect(dialog, &client);
    HWND grip = CreateWindowExW(0, u"SCROLLBAR", nullptr,
                                WS_CHILD | WS_VISIBLE | SBS_SIZEBOX | SBS_SIZEBOXBOTTOMRIGHTALIGN, 0, 0, client.right,
                                client.bottom, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)),
                                instance, nullptr);
    if (!grip) return nullptr;
    g_grips.Of(grip).previous =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(grip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GripProc)));
    return grip;
}

QV_EXTERN_C HWND CreateTabbedDialog(HWND dialog, HINSTANCE instance, LPCWSTR templateName, INT tabControlId,
                                    DLGPROC procedure)
{
    HWND tabs = ItemOf(dialog, tabControlId);
    if (!tabs) return nullptr;
    return JoinDialog(dialog,
                      CreateDialogParamW(instance, templateName, tabs, procedure, reinterpret_cast<LPARAM>(tabs)));
}

QV_EXTERN_C HWND CreateTabbedDialogIndirect(HWND dialog, LPCDLGTEMPLATEW dialogTemplate, INT tabControlId,
                                            DLGPROC procedure)
{
    HWND tabs = ItemOf(dialog, tabControlId);
    if (!tabs || !dialogTemplate) return nullptr;
    return JoinDialog(dialog, CreateDialogIndirectParamW(qvsupport::ModuleInstance(), dialogTemplate, tabs, procedure,
                                                         reinterpret_cast<LPARAM>(tabs)));
}

QV_EXTERN_C INT InitDialogTab(BYTE rightToLeft, HWND page, HWND tabControl, BYTE themed)
{
    if (!IsWindow(page) || !IsWindow(tabControl)) return 0;
    HWND dialog = GetParent(page);
    if (!dialog) return 0;
    RECT display{};
    GetClientRect(tabControl, &display);
    SendMessageW(tabControl, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    // On the screen, then against the dialog's client area: from its left
    // edge, or from its right edge where the dialog reads right to left.
    MapWindowPoints(tabControl, nullptr, reinterpret_cast<POINT*>(&display), 2);
    RECT client{};
    GetClientRect(dialog, &client);
    MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&client), 2);
    const int width = display.right - display.left, height = display.bottom - display.top;
    const int x = rightToLeft ? client.right - display.right : display.left - client.left;
    SetWindowPos(page, nullptr, x, display.top - client.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (IsWindowEnabled(tabControl) && AppIsThemed() && themed) MyEnableThemeDialogTexture(page, kThemedTabBackground);
    return 1;
}
