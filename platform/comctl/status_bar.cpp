// The "msctls_statusbar32" class: a bar docked along the bottom of its
// parent, split into parts that each show one text, or one text across the
// whole bar in simple mode, with an optional size grip at the right end.
// Its background is erased through its own procedure (WM_ERASEBKGND), so a
// subclass that paints the background itself sees its colour kept; other
// windows may live on it as its children.
#include "platform/comctl/control_common.h"
#include "platform/user/control_state.h"
#include "platform/user/window_store.h"

#include <algorithm>
#include <vector>

namespace {

// Implements a status bar that stores its parts, font and colour per window and docks itself
// against its parent. StatusBarProc routes each message to a handler that updates the state and
// usually invalidates the window. PartRect is the single source of part geometry, shared by
// drawing, partial repaints and SB_GETRECT. Painting takes two steps: Erase lays down the
// background, then Paint draws the parts and the grip over it without filling anything behind
// them. Dock runs on creation, on a font change and on WM_SIZE, because the height depends on the
// font and the width on the parent.
struct Part
{
    std::u16string text;
    UINT flags = 0; // SBT_*
};

struct StatusState
{
    std::vector<int> edges{-1}; // the right edge of each part; -1: the bar's right edge
    // Here the braces hold a count, giving one empty part, whereas those of edges hold a value.
    // SetParts keeps both vectors at the same length and never empty, so parts[0] can be used
    // unchecked.
    std::vector<Part> parts{1};
    bool simple = false;
    // Kept apart from parts, so switching simple mode on and off loses neither text.
    Part simplePart;
    int minHeight = 0;
    HFONT font = nullptr;
    COLORREF background = CLR_DEFAULT;
};

qvplatform::ControlState<StatusState> g_bars;

StatusState& StateOf(HWND bar)
{
    return g_bars.Of(bar);
}

constexpr int kBorder = 2;  // the bar's own border, above and below the parts
constexpr int kSpacing = 2; // between two parts

// A text height of 16 with no minimum gives 16 + 4 + 3 = 23 pixels. The minimum applies to the
// text height, not to the whole bar, so a minHeight of 30 gives 37.
int BarHeight(HWND bar)
{
    const StatusState& s = StateOf(bar);
    HDC dc = GetDC(bar);
    HGDIOBJ old = SelectObject(dc, qvplatform::comctl::FontOrDefault(s.font));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(bar, dc);
    const int text = std::max<int>(static_cast<int>(metrics.tmHeight), s.minHeight);
    return text + 2 * kBorder + 3;
}

bool HasGrip(HWND bar)
{
    if (!(GetWindowLongW(bar, GWL_STYLE) & SBARS_SIZEGRIP)) return false;
    HWND parent = GetParent(bar);
    // A maximised window can't be resized by dragging, so the grip is dropped. The root is asked
    // because the direct parent may itself be a child window.
    return !parent || !IsZoomed(GetAncestor(parent, GA_ROOT));
}

// The bar takes the width of its parent's client area and sits along its
// bottom, unless its styles ask it to stay where it is put.
void Dock(HWND bar)
{
    const LONG style = GetWindowLongW(bar, GWL_STYLE);
    HWND parent = GetParent(bar);
    if (!parent || (style & CCS_NORESIZE)) return;
    RECT client;
    GetClientRect(parent, &client);
    const int height = BarHeight(bar);
    // CCS_BOTTOM includes the CCS_TOP bit, so both bits are masked and compared; testing CCS_TOP
    // alone would also match bars docked at the bottom.
    const bool top = (style & CCS_BOTTOM) == CCS_TOP;
    const int y = top ? 0 : client.bottom - height;
    RECT now;
    GetWindowRect(bar, &now);
    // GetWindowRect answers in screen coordinates, while the target position is relative to the
    // parent.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&now), 2);
    // SetWindowPos below can send WM_SIZE, which calls Dock again through Resized. Returning when
    // the bar is already in place ends that recursion.
    if (now.left == 0 && now.top == y && now.right == client.right && now.bottom == y + height)
        return;
    SetWindowPos(bar, nullptr, 0, y, client.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The rectangle of part `index` in client coordinates.
bool PartRect(HWND bar, int index, RECT& r)
{
    const StatusState& s = StateOf(bar);
    RECT client;
    GetClientRect(bar, &client);
    if (s.simple) {
        // Simple mode has one rectangle, reachable as part 0 or as SB_SIMPLEID; other indexes
        // fail.
        if (index != 0 && index != SB_SIMPLEID) return false;
        r = RECT{0, kBorder, client.right, client.bottom};
        return true;
    }
    if (index < 0 || index >= static_cast<int>(s.edges.size())) return false;
    // With edges 100, 200, -1 and a client width of 300, the parts span 0-100, 102-200 and
    // 202-300.
    const int left =
        index == 0 ? 0 : std::max(0, s.edges[static_cast<size_t>(index) - 1]) + kSpacing;
    const int edge = s.edges[static_cast<size_t>(index)];
    const int right = edge < 0 ? client.right : edge;
    // An edge that lies left of the part's start yields an empty rectangle instead of an inverted
    // one.
    r = RECT{left, kBorder, std::max(left, right), client.bottom};
    return true;
}

LRESULT SetParts(HWND bar, WPARAM count, LPARAM lParam)
{
    const auto* edges = reinterpret_cast<const int*>(lParam);
    if (count == 0 || count > QV_STATUS_BAR_MAX_PARTS || !edges) return FALSE;
    StatusState& s = StateOf(bar);
    s.edges.assign(edges, edges + count);
    // Parts that remain keep their text and flags, those past the new count are dropped, and added
    // ones start empty.
    s.parts.resize(count);
    InvalidateRect(bar, nullptr, TRUE);
    return TRUE;
}

LRESULT GetParts(HWND bar, WPARAM count, LPARAM lParam)
{
    const StatusState& s = StateOf(bar);
    // A null array asks for the count alone. The return value is the number of parts, not the
    // number of edges copied.
    if (auto* out = reinterpret_cast<int*>(lParam)) {
        const size_t n = std::min<size_t>(count, s.edges.size());
        std::copy_n(s.edges.begin(), n, out);
    }
    return static_cast<LRESULT>(s.simple ? 1 : s.edges.size());
}

// The low byte of wParam is the index and the next byte holds the SBT_ flags, so 0x0201 means part
// 1 with SBT_POPOUT. The returned pointer leads into the state and may dangle once SetParts
// resizes the vector.
Part* PartOf(HWND bar, WPARAM wParam)
{
    StatusState& s = StateOf(bar);
    const int index = static_cast<int>(wParam & 0xFF);
    if (index == SB_SIMPLEID) return &s.simplePart;
    if (index >= static_cast<int>(s.parts.size())) return nullptr;
    return &s.parts[static_cast<size_t>(index)];
}

LRESULT SetText(HWND bar, WPARAM wParam, LPARAM lParam)
{
    Part* part = PartOf(bar, wParam);
    if (!part) return FALSE;
    // For an owner-drawn part lParam is the application's own value, so it must not be read as a
    // string.
    part->text = (wParam & SBT_OWNERDRAW)
                     ? std::u16string()
                     : qvplatform::comctl::TextFrom(reinterpret_cast<LPCWSTR>(lParam));
    part->flags = static_cast<UINT>(wParam & 0xFF00);
    RECT r;
    // PartRect fails when the changed part isn't in the current layout, such as the simple text
    // while the bar is divided; the whole bar is then repainted.
    if (PartRect(bar, static_cast<int>(wParam & 0xFF), r))
        InvalidateRect(bar, &r, TRUE);
    else
        InvalidateRect(bar, nullptr, TRUE);
    return TRUE;
}

LRESULT GetText(HWND bar, WPARAM wParam, LPARAM lParam, bool copy)
{
    Part* part = PartOf(bar, wParam);
    if (!part) return 0;
    // The buffer must have room for the text plus a terminator; SB_GETTEXTLENGTHW gives the length
    // first. The result packs the length low and the flags high, so "Ready" with SBT_POPOUT
    // returns 0x02000005.
    if (copy) {
        if (auto* out = reinterpret_cast<LPWSTR>(lParam)) {
            std::copy(part->text.begin(), part->text.end(), out);
            out[part->text.size()] = u'\0';
        }
    }
    return MAKELONG(static_cast<WORD>(part->text.size()), static_cast<WORD>(part->flags));
}

LRESULT GetRect(HWND bar, WPARAM index, LPARAM lParam)
{
    auto* out = reinterpret_cast<RECT*>(lParam);
    // A local rectangle is used so that the caller's is left untouched on failure.
    RECT r;
    if (!out || !PartRect(bar, static_cast<int>(index), r)) return FALSE;
    *out = r;
    return TRUE;
}

LRESULT GetBorders(LPARAM lParam)
{
    auto* out = reinterpret_cast<int*>(lParam);
    if (!out) return FALSE;
    // The caller supplies room for three ints: horizontal border, vertical border and spacing. The
    // first is 0 because PartRect starts part 0 at the left edge.
    out[0] = 0;
    out[1] = kBorder;
    out[2] = kSpacing;
    return TRUE;
}

LRESULT SetSimple(HWND bar, WPARAM simple)
{
    StateOf(bar).simple = simple != 0;
    InvalidateRect(bar, nullptr, TRUE);
    return 0;
}

LRESULT SetBackground(HWND bar, LPARAM colour)
{
    StatusState& s = StateOf(bar);
    const COLORREF old = s.background;
    s.background = static_cast<COLORREF>(colour);
    // The erase flag matters here, since the colour is painted only in response to WM_ERASEBKGND.
    InvalidateRect(bar, nullptr, TRUE);
    return static_cast<LRESULT>(old);
}

LRESULT Erase(HWND bar, WPARAM wParam)
{
    const StatusState& s = StateOf(bar);
    HDC dc = reinterpret_cast<HDC>(wParam);
    RECT client;
    GetClientRect(bar, &client);
    if (s.background == CLR_DEFAULT) {
        FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
    } else {
        HBRUSH brush = CreateSolidBrush(s.background);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
    }
    return 1;
}

// A part's text: up to two tabs split it into a left, a centred and a
// right-aligned piece.
void DrawPartText(HDC dc, const Part& part, RECT r)
{
    r.left += 3;
    r.right -= 3;
    // DT_NOPREFIX shows an ampersand as itself, and DT_VCENTER works only together with
    // DT_SINGLELINE.
    const UINT base = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS |
                      ((part.flags & SBT_RTLREADING) ? DT_RTLREADING : 0u);
    if (part.flags & SBT_NOTABPARSING) {
        DrawTextW(dc, part.text.c_str(), static_cast<int>(part.text.size()), &r, base | DT_LEFT);
        return;
    }
    static const UINT kAlign[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
    size_t start = 0;
    // "Ready\t\t12:30" gives "Ready" on the left, an empty centre and "12:30" on the right. The
    // third piece takes all the remaining text, further tabs included. A start equal to the size
    // is still valid for substr and gives an empty piece; one beyond it would throw, so the loop
    // stops there.
    for (int piece = 0; piece < 3 && start <= part.text.size(); ++piece) {
        size_t tab = part.text.find(u'\t', start);
        if (piece == 2 || tab == std::u16string::npos) tab = part.text.size();
        const std::u16string text = part.text.substr(start, tab - start);
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, base | kAlign[piece]);
        start = tab + 1;
    }
}

void DrawPart(HWND bar, HDC dc, int index, const Part& part)
{
    RECT r;
    if (!PartRect(bar, index, r)) return;
    if (part.flags & SBT_OWNERDRAW) {
        DRAWITEMSTRUCT d{};
        d.CtlID = static_cast<UINT>(GetDlgCtrlID(bar));
        d.itemID = static_cast<UINT>(index);
        d.hwndItem = bar;
        d.hDC = dc;
        d.rcItem = r;
        // The message must be sent, not posted: the structure is on the stack and the DC is valid
        // only until EndPaint. The parent draws everything in the part, border included.
        SendMessageW(GetParent(bar), WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
        return;
    }
    if (!(part.flags & SBT_NOBORDERS)) {
        RECT edge = r;
        DrawEdge(dc, &edge, (part.flags & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
    }
    DrawPartText(dc, part, r);
}

LRESULT Paint(HWND bar)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(bar, &ps);
    if (!dc) return 0;
    const StatusState& s = StateOf(bar);
    HGDIOBJ oldFont = SelectObject(dc, qvplatform::comctl::FontOrDefault(s.font));
    // Text is drawn without its own backdrop so that the colour laid down by Erase shows through.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    if (s.simple) {
        DrawPart(bar, dc, SB_SIMPLEID, s.simplePart);
    } else {
        for (size_t i = 0; i < s.parts.size(); ++i)
            DrawPart(bar, dc, static_cast<int>(i), s.parts[i]);
    }
    // The grip comes last so that it lies over the rightmost part. It is a square no taller than
    // the bar.
    if (HasGrip(bar)) {
        RECT client;
        GetClientRect(bar, &client);
        const int size = std::min<int>(client.bottom, GetSystemMetrics(SM_CXVSCROLL));
        RECT grip{client.right - size, client.bottom - size, client.right, client.bottom};
        DrawFrameControl(dc, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    }
    SelectObject(dc, oldFont);
    EndPaint(bar, &ps);
    return 0;
}

LRESULT SetFont(HWND bar, WPARAM font, LPARAM redraw)
{
    StateOf(bar).font = reinterpret_cast<HFONT>(font);
    // The new font must be stored first, because Dock measures it to find the height. The handle
    // is not deleted here, so it stays the caller's to free.
    Dock(bar);
    if (redraw) InvalidateRect(bar, nullptr, TRUE);
    return 0;
}

LRESULT Resized(HWND bar, WPARAM wParam, LPARAM lParam)
{
    // The size carried by the message isn't used for docking; Dock measures the parent afresh, so
    // a parent can simply forward its own WM_SIZE.
    Dock(bar);
    InvalidateRect(bar, nullptr, TRUE);
    return DefWindowProcW(bar, WM_SIZE, wParam, lParam);
}

LRESULT Created(HWND bar, LPARAM lParam)
{
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    // The caption given at creation becomes the text of the first part.
    if (cs && cs->lpszName && *cs->lpszName) StateOf(bar).parts[0].text = cs->lpszName;
    Dock(bar);
    return 0;
}

LRESULT SetWindowText(HWND bar, WPARAM wParam, LPARAM lParam)
{
    // The default procedure stores the window's own text, and the first part then gets the same
    // string. Index 0 carries no flags, so any earlier style of that part is cleared.
    DefWindowProcW(bar, WM_SETTEXT, wParam, lParam);
    return SetText(bar, 0, lParam);
}

LRESULT Forget(HWND bar, WPARAM wParam, LPARAM lParam)
{
    g_bars.Forget(bar);
    return DefWindowProcW(bar, WM_NCDESTROY, wParam, lParam);
}

LRESULT CALLBACK StatusBarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case SB_SETPARTS: return SetParts(bar, wParam, lParam);
    case SB_GETPARTS: return GetParts(bar, wParam, lParam);
    case SB_SETTEXTW: return SetText(bar, wParam, lParam);
    case SB_GETTEXTW: return GetText(bar, wParam, lParam, true);
    case SB_GETTEXTLENGTHW: return GetText(bar, wParam, lParam, false);
    case SB_GETRECT: return GetRect(bar, wParam, lParam);
    case SB_GETBORDERS: return GetBorders(lParam);
    // The value is only stored; the bar changes height the next time Dock runs.
    case SB_SETMINHEIGHT: StateOf(bar).minHeight = static_cast<int>(wParam); return 0;
    case SB_SIMPLE: return SetSimple(bar, wParam);
    case SB_ISSIMPLE: return StateOf(bar).simple ? TRUE : FALSE;
    case SB_SETBKCOLOR: return SetBackground(bar, lParam);
    case WM_CREATE: return Created(bar, lParam);
    case WM_SETTEXT: return SetWindowText(bar, wParam, lParam);
    case WM_SETFONT: return SetFont(bar, wParam, lParam);
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(qvplatform::comctl::FontOrDefault(StateOf(bar).font));
    case WM_SIZE: return Resized(bar, wParam, lParam);
    case WM_ERASEBKGND: return Erase(bar, wParam);
    case WM_PAINT: return Paint(bar);
    // WM_NCDESTROY is the last message a window gets, so the handlers of earlier messages can
    // still use the state.
    case WM_NCDESTROY: return Forget(bar, wParam, lParam);
    default: return DefWindowProcW(bar, message, wParam, lParam);
    }
}

void RegisterStatusBarClass()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Without CS_DBLCLKS the window would receive no double-click messages.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = StatusBarProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = STATUSCLASSNAMEW;
    qvplatform::RegisterSystemClass(wc, 0);
}

[[maybe_unused]] const bool g_registered =
    qvplatform::AddSystemClassProvider(&RegisterStatusBarClass);

} // namespace
