// The hyperlink label, a subclass of the layer's static control.

#include "support/url_control.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "platform/user/control_state.h"

namespace {

// A COLORREF is laid out as 0x00BBGGRR, so the highest colour byte in these values is blue:
// 0xFF0000 is pure blue, not red.
constexpr COLORREF kLinkColour = 0xFF0000;     // blue
constexpr COLORREF kVisitedColour = 0x800080;  // purple
constexpr COLORREF kDisabledColour = 0xB18484; // a greyed blue

// State of one subclassed control, filled by urlctrl_set and used by the window procedure. It owns
// the font, which TakeFont replaces and WM_NCDESTROY deletes; the cursor is the shared system one
// and is not destroyed.
struct UrlControl {
    std::u16string url; // at most URLCTRL_MAX_URL units
    WNDPROC previous = nullptr;
    HCURSOR cursor = nullptr;
    HFONT font = nullptr; // the underlined copy of the control's font
    COLORREF link = kLinkColour;
    COLORREF visited = kVisitedColour;
    bool pressed = false;
    DWORD flags = 0;
    int id = 0;
};

qvplatform::ControlState<UrlControl> g_links;

bool Focusable(const UrlControl& u) { return (u.flags & URLCTRL_FOCUSABLE) != 0; }

// Cuts a caption beyond 259 units. Fit and Paint both read the text here, so the measured text and
// the drawn text are the same.
std::u16string TextOf(HWND control)
{
    WCHAR text[URLCTRL_MAX_URL + 1] = {};
    GetWindowTextW(control, text, URLCTRL_MAX_URL + 1);
    return text;
}

// An underlined copy of the font (the system font for none).
void TakeFont(UrlControl& u, HFONT font)
{
    LOGFONTW description{};
    if (!GetObjectW(font ? font : GetStockObject(SYSTEM_FONT), sizeof description, &description)) return;
    description.lfUnderline = TRUE;
    HFONT underlined = CreateFontIndirectW(&description);
    // The old font goes only once its replacement exists, so a failure here leaves the control
    // with the font it had.
    if (!underlined) return;
    if (u.font) DeleteObject(u.font);
    u.font = underlined;
}

// The text is drawn transparently: each repaint paints the parent's area
// under the control again first, so that no pixel of an earlier colour,
// focus rectangle or text stays behind.
void RepaintInParent(HWND control)
{
    if (HWND parent = GetParent(control)) {
        RECT r{};
        GetWindowRect(control, &r);
        // The window rectangle is in screen coordinates; mapped as two points from the null
        // window, it becomes the parent's client coordinates, which InvalidateRect expects.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        InvalidateRect(parent, &r, TRUE);
    }
    InvalidateRect(control, nullptr, TRUE);
}

// Resizes without moving. u may be null for a control that is not a link: its own font then
// measures the text and no focus margin is added. With a focusable link, text of 80 by 16 gives a
// control of 82 by 18.
void Fit(HWND control, UrlControl* u)
{
    const std::u16string text = TextOf(control);
    HDC dc = GetDC(control);
    HFONT font = u && u->font ? u->font : reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT only grows r to the text and draws nothing. The other flags must stay those of
    // Paint, or an ampersand would be measured one way and drawn another.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    if (old) SelectObject(dc, old);
    ReleaseDC(control, dc);
    const int grow = u && Focusable(*u) ? 2 : 0;
    SetWindowPos(control, nullptr, 0, 0, r.right - r.left + grow, r.bottom - r.top + grow,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RepaintInParent(control);
}

void Open(HWND control, UrlControl& u)
{
    if (u.url.empty()) return;
    const INT_PTR result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(GetParent(control), u"open", u.url.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success by a value above 32. After a failure the link keeps its colour
    // and is not marked visited.
    if (result <= 32) return;
    u.flags |= URLCTRL_VISITED;
    RepaintInParent(control);
}

void Paint(HWND control, UrlControl& u)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(control, &paint);
    if (!dc) return;
    const std::u16string text = TextOf(control);
    RECT r{};
    GetClientRect(control, &r);
    // The background comes first, as a static paints it: the parent's
    // brush for static controls, the dialog face without one. A parent
    // that answers the hollow brush shows through.
    HBRUSH background = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(control), WM_CTLCOLORSTATIC,
                                                              reinterpret_cast<WPARAM>(dc),
                                                              reinterpret_cast<LPARAM>(control)));
    if (!background) background = GetSysColorBrush(COLOR_BTNFACE);
    if (background != static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH))) FillRect(dc, &r, background);
    if (Focusable(u) && GetFocus() == control) {
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        DrawFocusRect(dc, &r);
        // One pixel off each side keeps the text clear of the focus rectangle; these are the two
        // pixels that Fit adds each way.
        r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = u.font ? SelectObject(dc, u.font) : nullptr;
    // Disabled wins over visited, and visited over the plain link colour.
    SetTextColor(dc, !IsWindowEnabled(control) ? kDisabledColour : (u.flags & URLCTRL_VISITED) ? u.visited : u.link);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_NOPREFIX);
    // The font must be out of the device context before TakeFont or WM_NCDESTROY can delete it.
    if (old) SelectObject(dc, old);
    EndPaint(control, &paint);
}

bool PointerInside(HWND control, LPARAM at)
{
    RECT r{};
    GetClientRect(control, &r);
    // The coordinates are signed, since under capture the pointer may be left of or above the
    // control: 0xFFFB is -5 and counts as outside. The right and bottom edges are outside too, so
    // a width of 80 takes x from 0 to 79.
    const POINT p{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

LRESULT CALLBACK UrlControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Held across the calls below: the owner may destroy the control while
    // it hears of a click.
    const std::shared_ptr<UrlControl> held = g_links.Hold(control);
    if (!held) return DefWindowProcW(control, message, wParam, lParam);
    UrlControl& u = *held;
    const WNDPROC previous = u.previous;
    switch (message) {
    case WM_PAINT: Paint(control, u); return 0;
    case WM_SETCURSOR: SetCursor(u.cursor); return TRUE;
    // A static without the notify style answers HTTRANSPARENT, which would send its mouse messages
    // to the window beneath.
    case WM_NCHITTEST: return HTCLIENT;
    case WM_SETFONT: {
        const LRESULT result = CallWindowProcW(previous, control, message, wParam, lParam);
        TakeFont(u, reinterpret_cast<HFONT>(wParam));
        if (g_links.Alive(control) && (u.flags & URLCTRL_FIT)) Fit(control, &u);
        return result;
    }
    case WM_SETTEXT: {
        // The static stores the new text first, because Fit and Paint read it back from the
        // window.
        const LRESULT result = CallWindowProcW(previous, control, message, wParam, lParam);
        if (!g_links.Alive(control)) return result;
        if (u.flags & URLCTRL_FIT) Fit(control, &u);
        RepaintInParent(control);
        return result;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (Focusable(u)) RepaintInParent(control);
        break;
    case WM_GETDLGCODE:
        // Makes the dialog manager pass typed characters to the control instead of searching for a
        // mnemonic.
        if (Focusable(u)) return DLGC_WANTCHARS;
        break;
    case WM_LBUTTONDOWN:
        if (Focusable(u)) SetFocus(control);
        // With the capture, a release outside the control still arrives here and clears the
        // pressed state.
        SetCapture(control);
        u.pressed = true;
        break;
    case WM_LBUTTONUP: {
        if (GetCapture() == control) ReleaseCapture();
        // Only a press and a release that both fall inside the control open the link.
        const bool open = u.pressed && PointerInside(control, lParam);
        u.pressed = false;
        if (open) Open(control, u);
        // Opening can run other code that destroys the control; the old procedure is then not
        // called for a dead window.
        if (!g_links.Alive(control)) return 0;
        break;
    }
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && Focusable(u)) {
            Open(control, u);
            return 0;
        }
        break;
    case WM_KEYUP:
        if (wParam == VK_SPACE && Focusable(u)) return 0;
        break;
    case WM_NCDESTROY:
        // The old procedure goes back in before the entry is forgotten. This message still reaches
        // it below, through the local copy.
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        if (u.font) DeleteObject(u.font);
        u.font = nullptr;
        g_links.Forget(control);
        break;
    default: break;
    }
    return CallWindowProcW(previous, control, message, wParam, lParam);
}

} // namespace

QV_EXTERN_C INT urlctrl_set(HWND control, INT id, LPCWSTR url, const COLORREF* linkColour,
                            const COLORREF* visitedColour, DWORD flags)
{
    if (!IsWindow(control)) return 0;
    // Asked before Of, which makes the entry when there is none.
    const bool known = g_links.Find(control) != nullptr;
    UrlControl& u = g_links.Of(control);
    // Once per control: a second pass would store UrlControlProc as its own previous procedure,
    // and it would then call itself without end.
    if (!known) {
        u.cursor = LoadCursorW(nullptr, IDC_HAND);
        TakeFont(u, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
        u.previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&UrlControlProc)));
    }
    u.url.clear();
    // A null address leaves the string empty, and Open then does nothing.
    for (int i = 0; url && url[i] && i < URLCTRL_MAX_URL; ++i) u.url.push_back(url[i]);
    u.link = linkColour ? *linkColour : kLinkColour;
    u.visited = visitedColour ? *visitedColour : kVisitedColour;
    // Replaces the whole set, so a link already opened loses its visited mark unless the caller
    // passes it again.
    u.flags = flags;
    u.id = id;
    LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    style &= ~static_cast<LONG_PTR>(WS_BORDER | WS_TABSTOP);
    style |= SS_NOTIFY;
    if (flags & URLCTRL_FOCUSABLE) style |= WS_TABSTOP;
    SetWindowLongPtrW(control, GWL_STYLE, style);
    if (flags & URLCTRL_FIT) Fit(control, &u);
    RepaintInParent(control);
    return 1;
}

QV_EXTERN_C INT urlctrl_fit(HWND control)
{
    if (!IsWindow(control)) return 0;
    Fit(control, g_links.Find(control));
    return 1;
}

QV_EXTERN_C INT StaticToURLControl(HWND dialog, INT itemId, LPCWSTR url)
{
    if (!IsWindow(dialog)) return 0;
    // A missing item gives a null window, which urlctrl_set answers with 0.
    return urlctrl_set(GetDlgItem(dialog, itemId), itemId, url, nullptr, nullptr, URLCTRL_FOCUSABLE | URLCTRL_FIT);
}
