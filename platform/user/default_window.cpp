// The default window procedure: what a window does with the messages its
// own procedure leaves alone.
#include <cstring>

#include "platform/core/last_error.h"
#include "platform/gdi/window_dc.h"
#include "platform/host/host_driver.h"
#include "platform/user/hook.h"
#include "platform/user/input.h"
#include "platform/user/menu_tracking.h"
#include "platform/user/position.h"
#include "platform/user/scrollbar.h"
#include "platform/user/size_move.h"

using qvplatform::Window;

namespace {

bool IsChildWindow(const Window* w) { return (w->style & WS_CHILD) != 0; }

// Gives the parent that an unhandled message may climb to. Null ends the climb: the window is no
// child, has no parent, or sits directly on the desktop.
Window* ParentForPassing(const Window* w)
{
    if (!IsChildWindow(w) || !w->parent || w->parent == qvplatform::Desktop()) return nullptr;
    return w->parent;
}

LRESULT SetText(Window* w, LPCWSTR text)
{
    // A null text clears the title instead of failing.
    w->text = text ? qvplatform::WString(qvplatform::WideView(text)) : qvplatform::WString();
    // Only top-level windows that are not message-only have a title the host shows, so a child's
    // text changes silently.
    if (qvplatform::IsTopLevel(w) && !w->messageOnly) {
        qvplatform::HostWindowChanged(w->handle, QV_HOST_WINDOW_TEXT);
    }
    return TRUE;
}

LRESULT GetText(const Window* w, WPARAM size, LPWSTR buffer)
{
    // With no room even for the terminator nothing is written; this also keeps size - 1 from
    // wrapping round below.
    if (!buffer || size == 0) return 0;
    // The size counts the terminator. For the text Hello and a size of 4, three characters are
    // copied, the fourth cell gets the zero, and 3 is returned.
    const size_t n = std::min(w->text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, w->text.data(), n * sizeof(WCHAR));
    buffer[n] = 0;
    return static_cast<LRESULT>(n);
}

LRESULT OnNcCreate(Window* w, LPARAM lParam)
{
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    // A name that is really a resource number is not a string pointer and must not be read as
    // text.
    if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) SetText(w, cs->lpszName);
    return TRUE;
}

LRESULT OnNcCalcSize(Window* w, WPARAM wParam, LPARAM lParam)
{
    if (!lParam) return 0;
    // With wParam set, lParam points to a larger structure whose first rectangle is the one to
    // change; otherwise it points to the bare rectangle. Either way the proposed window rectangle
    // is replaced in place by the client rectangle.
    RECT* rect = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                        : reinterpret_cast<RECT*>(lParam);
    *rect = qvplatform::DefaultClientRect(w, *rect);
    return 0;
}

// Turns one position change into WM_SIZE and WM_MOVE, each left out when its flag says that the
// client area kept its size or place. A window procedure that handles WM_WINDOWPOSCHANGED without
// passing it on therefore gets neither from here.
LRESULT OnWindowPosChanged(Window* w, LPARAM lParam)
{
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
    if (!pos) return 0;
    const RECT c = qvplatform::ClientScreenRect(w);
    if (!(pos->flags & qvplatform::kSwpNoClientSize)) {
        qvplatform::SendToWindow(w, WM_SIZE, qvplatform::SizeKind(w),
                                 MAKELPARAM(c.right - c.left, c.bottom - c.top));
        // The WM_SIZE handler may have destroyed the window, and a dead window must get no
        // WM_MOVE.
        if (w->dead) return 0;
    }
    if (!(pos->flags & qvplatform::kSwpNoClientMove)) {
        POINT origin{c.left, c.top};
        // A child's position is reported in its parent's client coordinates, a top-level window's
        // in screen coordinates.
        if (w->parent && w->parent != qvplatform::Desktop()) {
            origin = qvplatform::ScreenToClientPoint(w->parent, origin);
        }
        qvplatform::SendToWindow(w, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    }
    return 0;
}

LRESULT OnActivate(Window* w, WPARAM wParam)
{
    if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) {
        Window* focus = qvplatform::FocusRecord();
        // Focus already on this window or on something inside it stays there; otherwise activation
        // would pull it away from the control the user was in.
        if (!focus || (focus != w && !qvplatform::IsDescendant(w, focus))) SetFocus(w->handle);
    }
    return 0;
}

// Asks the parent first. Its own default handling asks the next one up, so the outermost window
// that gives a non-zero answer decides; zero counts as no opinion.
LRESULT OnMouseActivate(Window* w, WPARAM wParam, LPARAM lParam)
{
    if (Window* parent = ParentForPassing(w)) {
        const LRESULT answer = qvplatform::SendToWindow(parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (answer) return answer;
    }
    return MA_ACTIVATE;
}

LRESULT OnSetCursor(Window* w, WPARAM wParam, LPARAM lParam)
{
    if (Window* parent = ParentForPassing(w)) {
        if (qvplatform::SendToWindow(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
    }
    const WORD hit = LOWORD(lParam);
    if (hit == HTCLIENT && w->windowClass && w->windowClass->cursor) {
        SetCursor(w->windowClass->cursor);
        return TRUE;
    }
    // Any hit outside the client area gets the arrow. A client hit with no class cursor leaves the
    // current cursor as it is.
    if (hit != HTCLIENT) SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return FALSE;
}

LRESULT OnContextMenu(Window* w, WPARAM wParam, LPARAM lParam)
{
    // A parent with default handling passes the message on in turn, so it climbs until a window
    // deals with it or the chain of children ends.
    if (Window* parent = ParentForPassing(w)) {
        qvplatform::SendToWindow(parent, WM_CONTEXTMENU, wParam, lParam);
    }
    return 0;
}

// Sends WM_HELP to the window that had the key. Its default handling forwards the message parent
// by parent, while the structure still names the window where it began. The structure lives on
// this stack frame, so receivers may use it only during the call.
LRESULT OnHelpKey(Window* w)
{
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    // The id is reported for child windows only; any other window gives 0.
    info.iCtrlId = IsChildWindow(w) ? static_cast<int>(w->id) : 0;
    info.hItemHandle = w->handle;
    info.dwContextId = 0;
    info.MousePos = qvplatform::CursorPosition();
    qvplatform::SendToWindow(w, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    return 0;
}

LRESULT OnSysCommand(Window* w, WPARAM wParam, LPARAM lParam)
{
    // A CBT hook that returns non-zero vetoes the command before anything has been done.
    if (qvplatform::HasHooks(WH_CBT) &&
        qvplatform::CallHooks(WH_CBT, HCBT_SYSCOMMAND, wParam, lParam) != 0) {
        return 0;
    }
    // The low four bits carry extra detail and must be masked off before comparing. SC_SIZE + 8,
    // or 0xF008, becomes 0xF000 and selects the SC_SIZE case, which then reads the 8 as the edge.
    switch (wParam & 0xFFF0) {
    case SC_KEYMENU: qvplatform::TrackMenuBarByKey(w->handle, static_cast<WCHAR>(LOWORD(lParam))); break;
    case SC_MOUSEMENU:
        qvplatform::TrackMenuBarByMouse(w->handle, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        break;
    case SC_SIZE:
        // The frame's edges give their edge in the low bits; the keyboard's
        // sizing (no edge) is not offered.
        qvplatform::BeginSizeDrag(w->handle, static_cast<UINT>(wParam & 0xF),
                                  POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        break;
    case SC_MOVE:
        // From the caption (the low bits name it); the keyboard's moving is
        // not offered.
        if ((wParam & 0xF) == HTCAPTION)
            qvplatform::BeginMoveDrag(w->handle, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        break;
    case SC_CLOSE: qvplatform::SendToWindow(w, WM_CLOSE, 0, 0); break;
    case SC_MINIMIZE: ShowWindow(w->handle, SW_MINIMIZE); break;
    case SC_MAXIMIZE: ShowWindow(w->handle, SW_MAXIMIZE); break;
    case SC_RESTORE: ShowWindow(w->handle, SW_RESTORE); break;
    case SC_CONTEXTHELP: break;
    default: break;
    }
    return 0;
}

// Alt or F10 pressed and released with no other key between them opens the
// menu bar of the top-level window.
UINT g_menuKeyDown = 0;

// Climbs from a child to the first window that is no child or that sits on the desktop. Menu keys
// and Alt+F4 work on that window, whichever control has the keyboard.
Window* RootOf(Window* w)
{
    while (IsChildWindow(w) && w->parent && w->parent != qvplatform::Desktop()) w = w->parent;
    return w;
}

LRESULT OnSysKeyUp(Window* w, WPARAM key)
{
    const bool alone = g_menuKeyDown != 0 && (key == g_menuKeyDown || (key == VK_MENU && g_menuKeyDown == VK_MENU));
    // Cleared before the command is sent, so messages handled while the menu is open start with no
    // remembered key.
    g_menuKeyDown = 0;
    // A zero lParam means that no mnemonic was typed; OnSysChar sends the character there instead.
    if (alone) qvplatform::SendToWindow(RootOf(w), WM_SYSCOMMAND, SC_KEYMENU, 0);
    return 0;
}

// Alt with a character: the mnemonic of a menu-bar item, or Alt+Space for
// the window menu.
LRESULT OnSysChar(Window* w, WPARAM character, LPARAM lParam)
{
    // The character used up this press of Alt, so letting go of Alt afterwards must not open the
    // menu bar again.
    g_menuKeyDown = 0;
    // Bit 29 says that Alt was down. Characters below the space are control codes such as Tab or
    // Escape and cannot be mnemonics; the space itself, 0x20, passes.
    if (!(lParam & (LPARAM{1} << 29)) || character < 0x20) return 0;
    qvplatform::SendToWindow(RootOf(w), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(character));
    return 0;
}

// Shift+F10 and the menu key ask for the context menu from the keyboard:
// the position is -1, -1.
constexpr LPARAM kKeyboardPosition = static_cast<LPARAM>(static_cast<DWORD>(0xFFFFFFFF));

} // namespace

// Message parameters mean different things per message, so each case decodes its own and leaves
// the work to a helper. Many helpers send further messages to this window or its parents, which
// can lead back into this function. A handle with no window record gets 0.
QV_EXTERN_C LRESULT WINAPI DefWindowProcW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = qvplatform::FindWindowRecord(handle);
    if (!w) return 0;
    // The default handling sends messages of its own, which may destroy
    // the window; its record stays readable until the call returns.
    qvplatform::WindowLock lock(w);
    switch (message) {
    case WM_NCCREATE: return OnNcCreate(w, lParam);
    case WM_NCCALCSIZE: return OnNcCalcSize(w, wParam, lParam);
    case WM_NCHITTEST:
        return qvplatform::DefaultHitTest(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    // TRUE lets the change of activation go ahead; FALSE would refuse a deactivation.
    case WM_NCACTIVATE: return TRUE;
    case WM_SETTEXT: return SetText(w, reinterpret_cast<LPCWSTR>(lParam));
    case WM_GETTEXT: return GetText(w, wParam, reinterpret_cast<LPWSTR>(lParam));
    // Counts characters without the terminator, so a WM_GETTEXT buffer needs one more than this.
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE: DestroyWindow(handle); return 0;
    case WM_WINDOWPOSCHANGED: return OnWindowPosChanged(w, lParam);
    case WM_ACTIVATE: return OnActivate(w, wParam);
    case WM_MOUSEACTIVATE: return OnMouseActivate(w, wParam, lParam);
    case WM_SETCURSOR: return OnSetCursor(w, wParam, lParam);
    case WM_CONTEXTMENU: return OnContextMenu(w, wParam, lParam);
    // The click arrives in client coordinates but WM_CONTEXTMENU carries screen ones. They are
    // packed as signed 16-bit halves: an x of -5 becomes 0xFFFB and GET_X_LPARAM reads it back as
    // -5.
    case WM_RBUTTONUP: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        p = qvplatform::ClientToScreenPoint(w, p);
        qvplatform::SendToWindow(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(handle),
                                 MAKELPARAM(static_cast<SHORT>(p.x), static_cast<SHORT>(p.y)));
        return 0;
    }
    // Non-client mouse messages already carry screen coordinates, so lParam goes on unchanged.
    case WM_NCRBUTTONUP:
        qvplatform::SendToWindow(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(handle), lParam);
        return 0;
    case WM_KEYUP:
        if (wParam == VK_APPS) {
            qvplatform::SendToWindow(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(handle),
                                     kKeyboardPosition);
        }
        return 0;
    case WM_SYSKEYUP: return OnSysKeyUp(w, wParam);
    case WM_SYSCHAR: return OnSysChar(w, wParam, lParam);
    // The order of the tests matters, since whatever matches none of them goes to the scroll bars.
    // Edge hits are turned into sizing codes by offset, as both run in the same order:
    // HTBOTTOMRIGHT is 17, and 17 - 10 + 1 gives 8, which is WMSZ_BOTTOMRIGHT. A maximized window
    // is not sized this way.
    case WM_NCLBUTTONDOWN:
        // The window-menu button opens the menu of the window it is on (an
        // MDI child's own); the bar belongs to the top-level window.
        if (wParam == HTSYSMENU) qvplatform::SendToWindow(w, WM_SYSCOMMAND, SC_MOUSEMENU, lParam);
        else if (wParam == HTMENU) qvplatform::SendToWindow(RootOf(w), WM_SYSCOMMAND, SC_MOUSEMENU, lParam);
        else if (wParam >= HTLEFT && wParam <= HTBOTTOMRIGHT && !(w->style & WS_MAXIMIZE))
            qvplatform::SendToWindow(w, WM_SYSCOMMAND, SC_SIZE + (wParam - HTLEFT + WMSZ_LEFT), lParam);
        // The caption drags the window (a document window inside its frame;
        // the display's own windows are dragged by the desktop).
        else if (wParam == HTCAPTION && (w->style & WS_CHILD) && !(w->style & (WS_MAXIMIZE | WS_MINIMIZE)))
            qvplatform::SendToWindow(w, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lParam);
        else qvplatform::TrackWindowScrollBar(handle, wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    // The second of two quick clicks arrives as a double click; handling it like a press keeps
    // rapid clicks on a scroll arrow from being lost.
    case WM_NCLBUTTONDBLCLK:
        qvplatform::TrackWindowScrollBar(handle, wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_SYSKEYDOWN:
        // Held keys repeat; only a fresh press counts.
        if (!(lParam & (LPARAM{1} << 30))) {
            // Any other fresh key stores 0 here. In Alt, then F, the F wipes the remembered Alt,
            // and releasing Alt then opens nothing. Shift+F10 is left out because it asks for the
            // context menu.
            g_menuKeyDown = (wParam == VK_MENU || wParam == VK_F10) && !(GetKeyState(VK_SHIFT) & 0x8000)
                                ? static_cast<UINT>(wParam)
                                : 0;
        }
        if (wParam == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000)) {
            qvplatform::SendToWindow(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(handle),
                                     kKeyboardPosition);
        } else if (wParam == VK_F4 && (lParam & (LPARAM{1} << 29))) {
            // Alt+F4 closes the top-level window, also while a child of it
            // has the keyboard.
            qvplatform::SendToWindow(RootOf(w), WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_KEYDOWN:
        // An ordinary key press also breaks the press-and-release pair that would open the menu
        // bar.
        g_menuKeyDown = 0;
        if (wParam == VK_F1) return OnHelpKey(w);
        return 0;
    case WM_KEYF1: return OnHelpKey(w);
    case WM_HELP:
        // Help climbs the parents until one answers. A window with no parent to pass to ends it
        // with 0.
        if (Window* parent = ParentForPassing(w)) {
            return qvplatform::SendToWindow(parent, WM_HELP, wParam, lParam);
        }
        return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        // An unused wheel turn goes to the parent, so a page can scroll while the pointer is over
        // a control that does not.
        if (Window* parent = ParentForPassing(w)) {
            return qvplatform::SendToWindow(parent, message, wParam, lParam);
        }
        return 0;
    case WM_SYSCOMMAND: return OnSysCommand(w, wParam, lParam);
    case WM_CANCELMODE:
        // The capture is given up only if this window holds it; another window's drag goes on.
        if (GetCapture() == handle) ReleaseCapture();
        return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN: return TRUE;
    case WM_GETICON: return reinterpret_cast<LRESULT>(wParam ? w->bigIcon : w->smallIcon);
    // The old icon is handed back, not destroyed, so its lifetime stays the caller's concern.
    case WM_SETICON: {
        HICON& slot = wParam ? w->bigIcon : w->smallIcon;
        HICON old = slot;
        slot = reinterpret_cast<HICON>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_NOTIFYFORMAT: return 2; // NFR_UNICODE
    // A list box asking its owner about a key is told to do what it does.
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM: return -1;
    // Painting validates; erasing fills with the class background.
    case WM_PAINT:
    case WM_ERASEBKGND: return qvplatform::gdi::DefaultPaintMessage(handle, message, wParam);
    // Nothing is drawn for the frame on this message.
    case WM_NCPAINT: return 0;
    default: return 0;
    }
}
