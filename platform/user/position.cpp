// Window geometry: screen rectangles with right-to-left mirroring, the
// default non-client layout, z-order, SetWindowPos and ShowWindow, and the
// coordinate conversions.
#include "platform/user/position.h"

#include <algorithm>

#include "platform/core/last_error.h"
#include "platform/host/host_driver.h"
#include "platform/user/hook.h"
#include "platform/user/input.h"
#include "platform/user/mdi.h"
#include "platform/user/system_values.h"

using qvplatform::FailWith;
using qvplatform::FindWindowRecord;
using qvplatform::Window;
using qvplatform::WindowLock;

namespace qvplatform {

namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Both must be set; a test for any of
// them would take a plain border for a caption.
bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

// Border widths of the default frame.
int FrameWidth(DWORD style, DWORD exStyle, bool vertical)
{
    int frame = 0;
    // The first matching kind decides the base width: sizing frame, then dialog frame or caption,
    // then thin border. The two edge styles below are added on top of whichever was chosen.
    if (style & WS_THICKFRAME) {
        frame = GetSystemMetrics(vertical ? SM_CYFRAME : SM_CXFRAME);
    } else if ((style & WS_CAPTION) == WS_DLGFRAME || (exStyle & WS_EX_DLGMODALFRAME) ||
               HasCaption(style)) {
        frame = GetSystemMetrics(vertical ? SM_CYDLGFRAME : SM_CXDLGFRAME);
    } else if (style & WS_BORDER) {
        frame = GetSystemMetrics(vertical ? SM_CYBORDER : SM_CXBORDER);
    }
    if (exStyle & WS_EX_CLIENTEDGE) frame += GetSystemMetrics(vertical ? SM_CYEDGE : SM_CXEDGE);
    if (exStyle & WS_EX_STATICEDGE) frame += GetSystemMetrics(vertical ? SM_CYBORDER : SM_CXBORDER);
    return frame;
}

// Works from styles alone, without a window record, so callers can also measure a frame with a
// made-up rectangle. Left and right are in the window's own reading direction. A minimised window
// gets an empty client area at its top left corner.
RECT ClientFromWindowRect(DWORD style, DWORD exStyle, bool hasMenu, const RECT& window)
{
    RECT r = window;
    if (style & WS_MINIMIZE) return RECT{r.left, r.top, r.left, r.top};
    const int fx = FrameWidth(style, exStyle, false);
    const int fy = FrameWidth(style, exStyle, true);
    r.left += fx;
    r.right -= fx;
    r.top += fy;
    r.bottom -= fy;
    if (HasCaption(style)) {
        r.top += GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    }
    if (hasMenu) r.top += GetSystemMetrics(SM_CYMENU);
    if (style & WS_VSCROLL) {
        if (exStyle & WS_EX_LEFTSCROLLBAR) {
            r.left += GetSystemMetrics(SM_CXVSCROLL);
        } else {
            r.right -= GetSystemMetrics(SM_CXVSCROLL);
        }
    }
    if (style & WS_HSCROLL) r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    // In a window smaller than its frame the client area shrinks to nothing instead of turning
    // inside out.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

bool IsTopmost(const Window* w) { return (w->exStyle & WS_EX_TOPMOST) != 0; }

// The parent's child list is the z-order, front to back. Topmost and not-topmost requests change
// the style bit and then act as a move to the front; for a child window HWND_TOPMOST is just
// HWND_TOP.
void MoveInZOrder(Window* w, HWND insertAfter)
{
    Window* parent = w->parent;
    if (!parent) return;
    if (insertAfter == HWND_TOPMOST) {
        if (IsTopLevel(w)) w->exStyle |= WS_EX_TOPMOST;
        insertAfter = HWND_TOP;
    } else if (insertAfter == HWND_NOTOPMOST) {
        // The bit has to change before the window is linked again, because LinkChild reads it to
        // choose between the topmost group and the rest.
        w->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
        insertAfter = HWND_TOP;
    }
    if (insertAfter == HWND_TOP || insertAfter == HWND_BOTTOM) {
        UnlinkChild(w);
        LinkChild(parent, w, insertAfter == HWND_TOP);
        return;
    }
    Window* after = PeekWindowRecord(insertAfter);
    // A handle that is unknown, is the window itself or has another parent leaves the order
    // untouched.
    if (!after || after == w || after->parent != parent) return;
    UnlinkChild(w);
    auto& list = parent->children;
    // Looked up after the unlink, since erasing from the list shifts the entries and makes earlier
    // iterators invalid.
    auto at = std::find(list.begin(), list.end(), after);
    list.insert(at == list.end() ? at : at + 1, w);
}

} // namespace

bool IsMirrored(const Window* window)
{
    return window && window != Desktop() && (window->exStyle & WS_EX_LAYOUTRTL);
}

// Window rectangles are kept relative to the parent's client area, so this function and
// ClientScreenRect call each other up the parent chain until the desktop ends it. Under a mirrored
// parent x counts leftwards from the client's right edge: with that edge at 500, a child from 10
// to 60 lies on screen from 440 to 490.
RECT WindowScreenRect(const Window* w)
{
    if (w == Desktop()) return ScreenRect();
    if (!w->parent || w->parent == Desktop()) return w->rect;
    const RECT pc = ClientScreenRect(w->parent);
    RECT r;
    if (IsMirrored(w->parent)) {
        r.left = pc.right - w->rect.right;
        r.right = pc.right - w->rect.left;
    } else {
        r.left = pc.left + w->rect.left;
        r.right = pc.left + w->rect.right;
    }
    r.top = pc.top + w->rect.top;
    r.bottom = pc.top + w->rect.bottom;
    return r;
}

RECT ClientScreenRect(const Window* w)
{
    if (w == Desktop()) return ScreenRect();
    const RECT wr = WindowScreenRect(w);
    // Insets are in the window's own reading direction: a mirrored window
    // has its vertical scroll bar, and any wider left edge, on the right.
    const LONG left = IsMirrored(w) ? w->insets.right : w->insets.left;
    const LONG right = IsMirrored(w) ? w->insets.left : w->insets.right;
    RECT r{wr.left + left, wr.top + w->insets.top, wr.right - right, wr.bottom - w->insets.bottom};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// In a mirrored window x grows to the left from the client's right edge: with that edge at 500,
// client x 10 is screen x 490. ScreenToClientPoint applies the same subtraction, so the two undo
// each other.
POINT ClientToScreenPoint(const Window* w, POINT p)
{
    const RECT c = ClientScreenRect(w);
    if (IsMirrored(w)) return POINT{c.right - p.x, c.top + p.y};
    return POINT{c.left + p.x, c.top + p.y};
}

POINT ScreenToClientPoint(const Window* w, POINT p)
{
    const RECT c = ClientScreenRect(w);
    if (IsMirrored(w)) return POINT{c.right - p.x, p.y - c.top};
    return POINT{p.x - c.left, p.y - c.top};
}

RECT DefaultClientRect(const Window* w, const RECT& windowRect)
{
    // In a window without WS_CHILD a nonzero id stands for a menu; in a child the same field says
    // nothing about one.
    const bool menu = !(w->style & WS_CHILD) && w->id != 0;
    return ClientFromWindowRect(w->style, w->exStyle, menu, windowRect);
}

// Asks the window procedure through WM_NCCALCSIZE which part of w->rect is client area and stores
// the answer as distances from the four edges. The window's rectangle must already be the new one
// and in order, left to right and top to bottom, or the clamps below have no valid range.
void UpdateInsets(Window* w, bool sizeChanging, WINDOWPOS* pos, const RECT& oldRect)
{
    RECT client;
    if (sizeChanging) {
        NCCALCSIZE_PARAMS params{};
        params.rgrc[0] = w->rect;
        params.rgrc[1] = oldRect;
        // The old client rectangle is built from w->insets, which still hold the values from
        // before this change.
        params.rgrc[2] = RECT{oldRect.left + w->insets.left, oldRect.top + w->insets.top,
                              oldRect.right - w->insets.right, oldRect.bottom - w->insets.bottom};
        params.lppos = pos;
        SendToWindow(w, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
        client = params.rgrc[0];
    } else {
        client = w->rect;
        SendToWindow(w, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
    }
    // The window procedure may have destroyed the window while answering, and its insets are then
    // left as they were.
    if (w->dead) return;
    // Right is held against the left just clamped, and bottom against top, so no inset comes out
    // negative. For a window from 0 to 100, an answer of left 120 and right 90 becomes 100 and
    // 100: an empty client area with insets 100 and 0.
    client.left = std::clamp(client.left, w->rect.left, w->rect.right);
    client.right = std::clamp(client.right, client.left, w->rect.right);
    client.top = std::clamp(client.top, w->rect.top, w->rect.bottom);
    client.bottom = std::clamp(client.bottom, client.top, w->rect.bottom);
    w->insets = RECT{client.left - w->rect.left, client.top - w->rect.top,
                     w->rect.right - client.right, w->rect.bottom - client.bottom};
}

// Takes a screen point and tests the parts in a fixed order: outside, minimised, client area,
// sizing border, caption with its buttons, scroll bars, menu. Earlier answers win, so moving a
// test changes the result wherever two parts overlap.
LRESULT DefaultHitTest(const Window* w, POINT p)
{
    const RECT wr = WindowScreenRect(w);
    if (p.x < wr.left || p.x >= wr.right || p.y < wr.top || p.y >= wr.bottom) return HTNOWHERE;
    // A minimised window has no parts to tell apart, so any point on it answers as caption.
    if (w->style & WS_MINIMIZE) return HTCAPTION;
    const RECT client = ClientScreenRect(w);
    if (p.x >= client.left && p.x < client.right && p.y >= client.top && p.y < client.bottom) {
        return HTCLIENT;
    }
    // Mirroring turns the rightmost pixel into 0. For a window from 100 to 300, screen x 299
    // becomes 0 and 100 becomes 199; without the minus one, x could equal the width and fall
    // outside.
    const bool mirrored = IsMirrored(w);
    // Work in the window's own reading direction.
    const int x = mirrored ? wr.right - 1 - p.x : p.x - wr.left;
    const int y = p.y - wr.top;
    const int width = Width(wr);
    const int height = Height(wr);
    if (w->style & WS_THICKFRAME) {
        const int fx = GetSystemMetrics(SM_CXFRAME);
        const int fy = GetSystemMetrics(SM_CYFRAME);
        const bool left = x < fx, right = x >= width - fx;
        const bool top = y < fy, bottom = y >= height - fy;
        // Corners come first, because a corner point also satisfies the test for each of the two
        // sides that meet there.
        if (top && left) return HTTOPLEFT;
        if (top && right) return HTTOPRIGHT;
        if (bottom && left) return HTBOTTOMLEFT;
        if (bottom && right) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
    }
    const int fx = FrameWidth(w->style, w->exStyle, false);
    const int fy = FrameWidth(w->style, w->exStyle, true);
    if (HasCaption(w->style)) {
        const int caption =
            GetSystemMetrics((w->exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
        if (y >= fy && y < fy + caption) {
            // Exactly where the buttons are drawn; the gaps between them
            // and around them are caption.
            CaptionButton buttons[3];
            const int count = CaptionButtonsOf(w, buttons);
            for (int i = 0; i < count; ++i) {
                const RECT& r = buttons[i].rect;
                if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return buttons[i].hit;
            }
            // The window menu sits where the icon would be; a tool window
            // has neither.
            const int button = GetSystemMetrics(SM_CXSIZE);
            if ((w->style & WS_SYSMENU) && !(w->exStyle & WS_EX_TOOLWINDOW) && x >= fx && x < fx + button)
                return HTSYSMENU;
            return HTCAPTION;
        }
    }
    // The client area and the scroll bars beside it, in the window's own
    // reading direction (the insets are kept that way).
    const int clientLeft = w->insets.left;
    const int clientRight = width - w->insets.right;
    const int clientTop = w->insets.top;
    const int clientBottom = height - w->insets.bottom;
    const int vscroll = GetSystemMetrics(SM_CXVSCROLL);
    const int hscroll = GetSystemMetrics(SM_CYHSCROLL);
    // The bar's column lies just outside the client area, on the side ClientFromWindowRect took
    // its width from.
    const bool leftBar = (w->exStyle & WS_EX_LEFTSCROLLBAR) != 0;
    const bool inBarColumn = leftBar ? (x >= clientLeft - vscroll && x < clientLeft)
                                     : (x >= clientRight && x < clientRight + vscroll);
    if ((w->style & WS_VSCROLL) && inBarColumn && y >= clientTop && y < clientBottom) {
        return HTVSCROLL;
    }
    if ((w->style & WS_HSCROLL) && y >= clientBottom && y < clientBottom + hscroll) {
        if (x >= clientLeft && x < clientRight) return HTHSCROLL;
        // Below the vertical bar and beside the horizontal one is the square where the two bars
        // meet.
        if ((w->style & WS_VSCROLL) && inBarColumn) return HTSIZE;
    }
    if (!(w->style & WS_CHILD) && w->id != 0 && y >= fy) return HTMENU;
    return HTBORDER;
}

// The result is in window coordinates, with the origin at the window's own corner in its reading
// direction, not on the screen. It is empty for an unknown or minimised window, one without a
// caption, and one too narrow for anything between its side frames.
RECT CaptionRectOf(const Window* w)
{
    if (!w || !HasCaption(w->style) || (w->style & WS_MINIMIZE)) return RECT{0, 0, 0, 0};
    const int fx = FrameWidth(w->style, w->exStyle, false);
    const int fy = FrameWidth(w->style, w->exStyle, true);
    const int caption = GetSystemMetrics((w->exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    const int width = Width(w->rect);
    if (width - 2 * fx <= 0) return RECT{0, 0, 0, 0};
    return RECT{fx, fy, width - fx, fy + caption};
}

RECT CaptionRectOf(HWND window) { return CaptionRectOf(PeekWindowRecord(window)); }

// Fills the array from the caption's end towards its start, so the close button, when there is
// one, is entry 0. Only the entries below the returned count are written. The rectangles share
// CaptionRectOf's coordinates, and DefaultHitTest compares its own x and y with them directly.
int CaptionButtonsOf(const Window* w, CaptionButton (&buttons)[3])
{
    const RECT caption = CaptionRectOf(w);
    if (caption.right <= caption.left || !(w->style & WS_SYSMENU)) return 0;
    const bool tool = (w->exStyle & WS_EX_TOOLWINDOW) != 0;
    // Each box is a little smaller than its metric, centred in the caption's
    // height and kept off its end; the close button stands apart from the
    // pair, whose two boxes touch.
    const int boxWidth = GetSystemMetrics(tool ? SM_CXSMSIZE : SM_CXSIZE) - 2;
    const int boxHeight = GetSystemMetrics(tool ? SM_CYSMSIZE : SM_CYSIZE) - 4;
    const int top = caption.top + (Height(caption) - boxHeight) / 2;
    constexpr int kGap = 2;
    int count = 0;
    // With a caption ending at 200 and boxes 16 wide, close spans 182 to 198, maximise 164 to 180
    // and minimise 148 to 164, touching its neighbour.
    int right = caption.right - kGap;
    auto add = [&](LRESULT hit, bool enabled, int gapAfter) {
        if (right - boxWidth < caption.left) return false; // no room left in a narrow window
        buttons[count++] = CaptionButton{hit, RECT{right - boxWidth, top, right, top + boxHeight}, enabled};
        right -= boxWidth + gapAfter;
        return true;
    };
    // A tool window has the close button at most, and without room for that one the others are not
    // tried.
    if (!add(HTCLOSE, true, kGap) || tool) return count;
    const bool maximise = (w->style & WS_MAXIMIZEBOX) != 0, minimise = (w->style & WS_MINIMIZEBOX) != 0;
    if (!maximise && !minimise) return count;
    // When either style is present both boxes are placed, the missing one disabled. Minimise is
    // tried only if maximise found room, so a narrow window loses its buttons from the start of
    // the caption.
    if (add(HTMAXBUTTON, maximise, 0)) add(HTMINBUTTON, minimise, 0);
    return count;
}

int CaptionButtonsOf(HWND window, CaptionButton (&buttons)[3])
{
    const Window* w = PeekWindowRecord(window);
    return w ? CaptionButtonsOf(w, buttons) : 0;
}

// Turns a hit-test code into the matching system command. A disabled button, a button that found
// no room and a code that is no button give 0.
UINT CaptionButtonCommand(HWND window, LRESULT hit)
{
    const Window* w = PeekWindowRecord(window);
    if (!w) return 0;
    CaptionButton buttons[3];
    const int count = CaptionButtonsOf(w, buttons);
    for (int i = 0; i < count; ++i) {
        if (buttons[i].hit != hit || !buttons[i].enabled) continue;
        if (hit == HTCLOSE) return SC_CLOSE;
        if (hit == HTMINBUTTON) return SC_MINIMIZE;
        // The same box restores a window that is already maximised.
        return (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE;
    }
    return 0;
}

// The list runs front to back with topmost windows ahead of the others, and this keeps it so. In a
// list T1, T2, A, B with T1 and T2 topmost, a plain window put in front and a topmost one sent to
// the back both land between T2 and A. A window already in a list must be unlinked first, or it
// would stand there twice.
void LinkChild(Window* parent, Window* w, bool front)
{
    w->parent = parent;
    auto& list = parent->children;
    if (front) {
        // Topmost windows stay in front of the others.
        auto at = list.begin();
        if (!IsTopmost(w)) {
            while (at != list.end() && IsTopmost(*at)) ++at;
        }
        list.insert(at, w);
    } else {
        auto at = list.end();
        if (IsTopmost(w)) {
            at = list.begin();
            while (at != list.end() && IsTopmost(*at)) ++at;
        }
        list.insert(at, w);
    }
}

// Leaves w->parent set. MoveInZOrder relies on that when it puts the window straight back into the
// same list at another place.
void UnlinkChild(Window* w)
{
    if (!w->parent) return;
    auto& list = w->parent->children;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

WPARAM SizeKind(const Window* w)
{
    if (w->style & WS_MINIMIZE) return SIZE_MINIMIZED;
    if (w->style & WS_MAXIMIZE) return SIZE_MAXIMIZED;
    return SIZE_RESTORED;
}

void SendSizeAndMove(Window* w)
{
    const RECT c = ClientScreenRect(w);
    SendToWindow(w, WM_SIZE, SizeKind(w), MAKELPARAM(Width(c), Height(c)));
    // The WM_SIZE handler may have destroyed the window, and then no WM_MOVE follows.
    if (w->dead) return;
    // WM_MOVE gives the client area's origin in the parent's client area.
    POINT origin{w->rect.left + w->insets.left, w->rect.top + w->insets.top};
    // Under a mirrored parent the origin is measured from the right, so the inset on the screen's
    // right side counts. For an unmirrored child with left 10 and a right inset of 17 that gives
    // 27.
    if (IsMirrored(w->parent)) {
        origin.x = w->rect.left + (IsMirrored(w) ? w->insets.left : w->insets.right);
    }
    SendToWindow(w, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
}

// The path that moves, sizes, shows, hides and state changes share. WM_WINDOWPOSCHANGING may alter
// the request; then rectangle, z-order, insets, visibility and activation follow, and
// WM_WINDOWPOSCHANGED reports the outcome. Window code run on the way may destroy the window, so
// w->dead is tested after such calls. Pass stateChanged when minimising, maximising or restoring,
// so that the client area counts as resized even if its numbers stay the same.
BOOL SetWindowPosRecord(Window* w, HWND insertAfter, int x, int y, int cx, int cy, UINT flags,
                        bool stateChanged)
{
    if (w == Desktop()) return FailWith(ERROR_ACCESS_DENIED, FALSE);
    WindowLock lock(w);
    // Showing a visible window or hiding a hidden one is no change. Dropping the flag here keeps
    // the steps below from reporting one to the window or the host.
    if ((flags & SWP_SHOWWINDOW) && (w->style & WS_VISIBLE)) flags &= ~SWP_SHOWWINDOW;
    if ((flags & SWP_HIDEWINDOW) && !(w->style & WS_VISIBLE)) flags &= ~SWP_HIDEWINDOW;
    WINDOWPOS pos{w->handle, insertAfter, x, y, cx, cy, flags};
    // Arguments that the flags say to ignore are replaced by the present values, so the
    // WM_WINDOWPOSCHANGING handler sees real numbers.
    if (flags & SWP_NOMOVE) {
        pos.x = w->rect.left;
        pos.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        pos.cx = Width(w->rect);
        pos.cy = Height(w->rect);
    }
    if (!(flags & SWP_NOSENDCHANGING)) {
        SendToWindow(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        if (w->dead) return FALSE;
    }
    pos.cx = std::max(0, pos.cx);
    pos.cy = std::max(0, pos.cy);
    // The handler may have changed the flags as well, so from here on its version decides.
    flags = pos.flags;

    const RECT oldRect = w->rect;
    const RECT oldInsets = w->insets;
    // Writing the whole rectangle is right even when only one of the flags is clear, since pos was
    // filled with the present values for the other half.
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
        w->rect = RECT{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
    }
    // Compared by value, so a move to the same place or a resize to the same size counts as
    // nothing.
    const bool moved = w->rect.left != oldRect.left || w->rect.top != oldRect.top;
    const bool sized = Width(w->rect) != Width(oldRect) || Height(w->rect) != Height(oldRect);
    if (!(flags & SWP_NOZORDER)) MoveInZOrder(w, pos.hwndInsertAfter);
    if (sized || (flags & SWP_FRAMECHANGED) || stateChanged) {
        UpdateInsets(w, true, &pos, oldRect);
        if (w->dead) return FALSE;
    }
    if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    // A visible top-level window is activated when it is being shown or its z-order may change. A
    // plain move with SWP_NOZORDER leaves activation alone, as do SWP_NOACTIVATE and
    // WS_EX_NOACTIVATE.
    if (IsTopLevel(w) && !(flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE) &&
        !(w->exStyle & WS_EX_NOACTIVATE) && !w->messageOnly &&
        (!(flags & SWP_NOZORDER) || (flags & SWP_SHOWWINDOW))) {
        ActivateWindow(w, WA_ACTIVE, false);
        if (w->dead) return FALSE;
    }

    // The client area is compared apart from the window, because a frame change can resize it
    // while the outside stays put. At width 200 and a left inset of 4, a right inset growing from
    // 4 to 21 shrinks the client from 192 to 175.
    const int clientWidth = Width(w->rect) - w->insets.left - w->insets.right;
    const int clientHeight = Height(w->rect) - w->insets.top - w->insets.bottom;
    const int oldClientWidth = Width(oldRect) - oldInsets.left - oldInsets.right;
    const int oldClientHeight = Height(oldRect) - oldInsets.top - oldInsets.bottom;
    const bool clientSized =
        clientWidth != oldClientWidth || clientHeight != oldClientHeight || stateChanged;
    const bool clientMoved =
        moved || oldInsets.left != w->insets.left || oldInsets.top != w->insets.top;
    // Built from the window's final rectangle and not from the request. The no-change flags are
    // added when nothing moved or resized, even if the caller asked for it.
    WINDOWPOS done{w->handle, pos.hwndInsertAfter, w->rect.left, w->rect.top, Width(w->rect),
                   Height(w->rect), flags};
    if (!moved) done.flags |= SWP_NOMOVE;
    if (!sized) done.flags |= SWP_NOSIZE;
    if (!clientSized) done.flags |= kSwpNoClientSize;
    if (!clientMoved) done.flags |= kSwpNoClientMove;
    SendToWindow(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
    // From here the change is complete, so a window that dies later still answers TRUE, whereas
    // one that died earlier answered FALSE.
    if (w->dead) return TRUE;
    if ((moved || sized || stateChanged || (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))) &&
        (w->exStyle & WS_EX_MDICHILD) && IsMdiClient(w->parent)) {
        MdiChildPlaced(w->parent);
        if (w->dead) return TRUE;
    }
    // A hidden window gives up focus, capture and activation after it has
    // gone from the screen.
    if (flags & SWP_HIDEWINDOW) {
        LeaveWindow(w, false);
        if (w->dead) return TRUE;
    }
    // The display host hears about top-level windows alone, and after the window itself has
    // handled the change.
    if (IsTopLevel(w) && !w->messageOnly) {
        if (flags & SWP_SHOWWINDOW) HostWindowChanged(w->handle, QV_HOST_WINDOW_SHOWN);
        if (flags & SWP_HIDEWINDOW) HostWindowChanged(w->handle, QV_HOST_WINDOW_HIDDEN);
        if (moved || sized) HostWindowChanged(w->handle, QV_HOST_WINDOW_MOVED);
    }
    return TRUE;
}

namespace {

// The rectangle a maximised window fills: the work area for a top-level
// window, the parent's client area for a child, with the frame outside it.
RECT MaximisedRect(Window* w)
{
    RECT area;
    if (IsTopLevel(w)) {
        area = WorkArea();
    } else {
        const RECT c = ClientScreenRect(w->parent);
        area = RECT{0, 0, Width(c), Height(c)};
    }
    // Measures the frame on a 1000 by 1000 window: what is missing on each side of the client area
    // is the frame's width there. If the client is {4, 23, 996, 996}, a child in a 600 by 400
    // parent area gets {-4, -23, 604, 404}, and its client covers that area exactly.
    const RECT probe{0, 0, 1000, 1000};
    // With the minimise bit set the measured client area would be empty.
    const DWORD style = w->style & ~static_cast<DWORD>(WS_MINIMIZE);
    const bool menu = !(w->style & WS_CHILD) && w->id != 0;
    const RECT client = ClientFromWindowRect(style, w->exStyle, menu, probe);
    RECT r{area.left - client.left, area.top - client.top, area.right + (1000 - client.right),
           area.bottom + (1000 - client.bottom)};
    MINMAXINFO mmi{};
    mmi.ptMaxSize = POINT{Width(r), Height(r)};
    mmi.ptMaxPosition = POINT{r.left, r.top};
    mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    // The rectangle so far is a proposal; size and position are read back from what the window
    // leaves in the structure. This can run any window code, so the caller must test w->dead
    // afterwards.
    SendToWindow(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    return RECT{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
}

RECT MinimisedRect(Window* w)
{
    const int cx = GetSystemMetrics(SM_CXMINIMIZED);
    const int cy = GetSystemMetrics(SM_CYMINIMIZED);
    if (IsTopLevel(w)) {
        const RECT work = WorkArea();
        return RECT{work.left, work.bottom - cy, work.left + cx, work.bottom};
    }
    const RECT c = ClientScreenRect(w->parent);
    // Minimised children line up from the left along the bottom of the parent's client area. With
    // two siblings minimised already and cx 160, this one spans 320 to 480.
    int slot = 0;
    for (Window* sibling : w->parent->children) {
        if (sibling != w && (sibling->style & WS_MINIMIZE)) ++slot;
    }
    return RECT{slot * cx, Height(c) - cy, slot * cx + cx, Height(c)};
}

} // namespace

// Turns the command into a wanted state and activation, then makes the change in one
// SetWindowPosRecord call. The answer is whether the window was visible before, not whether the
// call worked.
BOOL ShowWindowRecord(Window* w, int command)
{
    WindowLock lock(w);
    const BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
    const bool child = !IsTopLevel(w);
    UINT flags = SWP_NOSIZE | SWP_NOMOVE;
    bool show = true;
    int state = 0; // 0 keep, 1 restore, 2 maximise, 3 minimise
    bool activate = true;
    switch (command) {
    case SW_HIDE:
        show = false;
        activate = false;
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT: state = 1; break;
    case SW_SHOWNOACTIVATE:
        state = 1;
        activate = false;
        break;
    case SW_SHOW: break;
    case SW_SHOWNA: activate = false; break;
    case SW_SHOWMAXIMIZED: state = 2; break;
    case SW_SHOWMINIMIZED: state = 3; break;
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        state = 3;
        activate = false;
        break;
    default: return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    }
    if (!show) {
        // Hiding a hidden window sends no messages at all.
        if (!wasVisible) return FALSE;
        SendToWindow(w, WM_SHOWWINDOW, FALSE, 0);
        if (w->dead) return wasVisible;
        SetWindowPosRecord(w, nullptr, 0, 0, 0, 0,
                           flags | SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOACTIVATE);
        return wasVisible;
    }
    const bool minimised = (w->style & WS_MINIMIZE) != 0;
    const bool maximised = (w->style & WS_MAXIMIZE) != 0;
    // Asking for the state the window already has is not a change: no hook is called and the
    // rectangle stays.
    const bool changesState = (state == 1 && (minimised || maximised)) || (state == 2 && !maximised) ||
                              (state == 3 && !minimised);
    // A nonzero answer from the hook forbids the change. It is asked before the style, the
    // rectangle or the visibility is touched, so nothing needs undoing.
    if (changesState && HasHooks(WH_CBT) &&
        CallHooks(WH_CBT, HCBT_MINMAX, reinterpret_cast<WPARAM>(w->handle), command) != 0) {
        return wasVisible;
    }
    if (w->dead) return wasVisible;
    if (!wasVisible) {
        SendToWindow(w, WM_SHOWWINDOW, TRUE, 0);
        if (w->dead) return wasVisible;
        flags |= SWP_SHOWWINDOW;
    }
    RECT target = w->rect;
    if (changesState) {
        // The normal rectangle is saved only when leaving the normal state. Going from maximised
        // to minimised must not replace it with the maximised size, or a later restore would bring
        // that back.
        if (!minimised && !maximised) {
            w->normalRect = w->rect;
            w->hasNormalRect = true;
        }
        // The style changes before SetWindowPosRecord runs, so that the WM_NCCALCSIZE and size
        // messages it causes already see the new state.
        w->style &= ~static_cast<DWORD>(WS_MINIMIZE | WS_MAXIMIZE);
        if (state == 2) {
            w->style |= WS_MAXIMIZE;
            target = MaximisedRect(w);
        } else if (state == 3) {
            w->style |= WS_MINIMIZE;
            target = MinimisedRect(w);
        } else if (w->hasNormalRect) {
            target = w->normalRect;
        }
        // MaximisedRect sends WM_GETMINMAXINFO, whose handler may have destroyed the window.
        if (w->dead) return wasVisible;
        // The target rectangle now counts, and SWP_FRAMECHANGED has the insets worked out again
        // even if the size happens to match.
        flags &= ~static_cast<UINT>(SWP_NOSIZE | SWP_NOMOVE);
        flags |= SWP_FRAMECHANGED;
    }
    // A child is not activated here. Simply showing one also keeps its place among its siblings,
    // while a change of state brings it to the front.
    if (child || !activate) flags |= SWP_NOACTIVATE;
    if (child && !changesState) flags |= SWP_NOZORDER;
    SetWindowPosRecord(w, HWND_TOP, target.left, target.top, Width(target), Height(target), flags,
                       changesState);
    if (w->dead) return wasVisible;
    // Minimising the active window hands activation on.
    if (state == 3 && !activate && ActiveRecord() == w) LeaveWindow(w, false);
    return wasVisible;
}

// A child that answers HTTRANSPARENT (a group box) lets the point through
// to the siblings under it. Only children with a sibling that could take
// the point are asked, so that lone windows hear no extra messages.
bool PassesPointThrough(Window* child, POINT p)
{
    if (!child->parent || child->parent->children.size() < 2) return false;
    return SendToWindow(child, WM_NCHITTEST, 0, MAKELPARAM(static_cast<SHORT>(p.x), static_cast<SHORT>(p.y))) ==
           HTTRANSPARENT;
}

// Finds the frontmost visible top-level window at the screen point, then goes down through the
// children as long as the point is in the client area; a point on a frame ends the search there.
// It sends WM_NCHITTEST on the way, so window code may run. The disabled test applies to children
// only: a disabled top-level window can be the answer.
Window* WindowAtPoint(POINT p)
{
    auto contains = [&](const Window* w) {
        const RECT r = WindowScreenRect(w);
        return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
    };
    Window* found = nullptr;
    for (Window* top : Desktop()->children) {
        if (!top->dead && !top->messageOnly && (top->style & WS_VISIBLE) && contains(top)) {
            found = top;
            break;
        }
    }
    if (!found) return nullptr;
    for (;;) {
        const RECT client = ClientScreenRect(found);
        if (p.x < client.left || p.x >= client.right || p.y < client.top || p.y >= client.bottom) {
            return found;
        }
        Window* next = nullptr;
        for (Window* child : found->children) {
            if (!child->dead && (child->style & WS_VISIBLE) && contains(child) &&
                !PassesPointThrough(child, p)) {
                // Whether the child is disabled is not asked until the loop has ended, so a
                // disabled child still covers the siblings behind it.
                next = child;
                break;
            }
        }
        // A disabled child takes no input: the point belongs to its parent.
        if (!next || (next->style & WS_DISABLED)) return found;
        found = next;
    }
}

} // namespace qvplatform

QV_EXTERN_C BOOL WINAPI ShowWindow(HWND handle, int command)
{
    Window* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    return qvplatform::ShowWindowRecord(w, command);
}

QV_EXTERN_C BOOL WINAPI MoveWindow(HWND handle, int x, int y, int width, int height, BOOL)
{
    Window* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    return qvplatform::SetWindowPosRecord(w, nullptr, x, y, width, height,
                                          SWP_NOZORDER | SWP_NOACTIVATE);
}

QV_EXTERN_C BOOL WINAPI SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int width,
                                     int height, UINT flags)
{
    Window* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    return qvplatform::SetWindowPosRecord(w, insertAfter, x, y, width, height, flags);
}

QV_EXTERN_C BOOL WINAPI BringWindowToTop(HWND handle)
{
    // Without SWP_NOACTIVATE this also activates a visible top-level window, by the rule in
    // SetWindowPosRecord.
    return SetWindowPos(handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

QV_EXTERN_C BOOL WINAPI AnimateWindow(HWND handle, DWORD, DWORD flags)
{
    Window* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    constexpr DWORD kDirections = AW_HOR_POSITIVE | AW_HOR_NEGATIVE | AW_VER_POSITIVE | AW_VER_NEGATIVE;
    if (w->style & WS_CHILD) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // At least one effect has to be named: a blend, a direction or the centre. Which one makes no
    // difference, since the window is shown or hidden in a single step.
    if (!(flags & AW_BLEND) && !(flags & (kDirections | AW_CENTER)))
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const bool hide = (flags & AW_HIDE) != 0;
    const bool visible = (w->style & WS_VISIBLE) != 0;
    // Hiding needs a visible window and showing needs a hidden one; otherwise nothing happens and
    // the answer is FALSE.
    if (hide != visible) return FALSE;
    qvplatform::ShowWindowRecord(w, hide ? SW_HIDE : (flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA);
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI GetWindowRect(HWND handle, LPRECT rect)
{
    Window* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    if (!rect) return FailWith(ERROR_NOACCESS, FALSE);
    *rect = qvplatform::WindowScreenRect(w);
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI GetClientRect(HWND handle, LPRECT rect)
{
    Window* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    if (!rect) return FailWith(ERROR_NOACCESS, FALSE);
    const RECT c = qvplatform::ClientScreenRect(w);
    *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI GetWindowPlacement(HWND handle, WINDOWPLACEMENT* placement)
{
    Window* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    if (!placement) return FailWith(ERROR_NOACCESS, FALSE);
    placement->length = sizeof(WINDOWPLACEMENT);
    placement->flags = 0;
    // State is tested before visibility, so a hidden window that is maximised reports
    // SW_SHOWMAXIMIZED and not SW_HIDE.
    placement->showCmd = (w->style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                         : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                         : (w->style & WS_VISIBLE)  ? SW_SHOWNORMAL
                                                    : SW_HIDE;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    // For a minimised or maximised window the present rectangle is not the normal one, so the
    // remembered one is given if there is any.
    placement->rcNormalPosition =
        ((w->style & (WS_MINIMIZE | WS_MAXIMIZE)) && w->hasNormalRect) ? w->normalRect : w->rect;
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI SetWindowPlacement(HWND handle, const WINDOWPLACEMENT* placement)
{
    Window* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    if (!placement || placement->length != sizeof(WINDOWPLACEMENT)) {
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    }
    WindowLock lock(w);
    const RECT& r = placement->rcNormalPosition;
    // A minimised or maximised window stays where it is and only remembers the new rectangle,
    // which ShowWindowRecord uses if the command below restores it. Otherwise the window is placed
    // at once.
    if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
        w->normalRect = r;
        w->hasNormalRect = true;
    } else {
        qvplatform::SetWindowPosRecord(w, nullptr, r.left, r.top, r.right - r.left,
                                       r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (w->dead) return TRUE;
    qvplatform::ShowWindowRecord(w, static_cast<int>(placement->showCmd));
    return TRUE;
}

// Goes from a wanted client rectangle to the window around it by measuring the frame on a 1000 by
// 1000 probe. If the probe's client is {4, 23, 996, 996}, then {0, 0, 200, 100} grows to {-4, -23,
// 204, 104}. The scroll bar bits are masked out, so the caller has to add room for bars.
QV_EXTERN_C BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect) return FailWith(ERROR_NOACCESS, FALSE);
    const RECT probe{0, 0, 1000, 1000};
    const RECT client = qvplatform::ClientFromWindowRect(style & ~static_cast<DWORD>(WS_VSCROLL |
                                                                                     WS_HSCROLL |
                                                                                     WS_MINIMIZE),
                                                         exStyle, menu != FALSE, probe);
    rect->left -= client.left;
    rect->top -= client.top;
    rect->right += 1000 - client.right;
    rect->bottom += 1000 - client.bottom;
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI ClientToScreen(HWND handle, LPPOINT point)
{
    Window* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    if (!point) return FailWith(ERROR_NOACCESS, FALSE);
    *point = qvplatform::ClientToScreenPoint(w, *point);
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI ScreenToClient(HWND handle, LPPOINT point)
{
    Window* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    if (!point) return FailWith(ERROR_NOACCESS, FALSE);
    *point = qvplatform::ScreenToClientPoint(w, *point);
    return TRUE;
}

QV_EXTERN_C int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    // A null handle stands for the desktop, whose client coordinates are screen coordinates.
    Window* a = from ? FindWindowRecord(from) : qvplatform::Desktop();
    Window* b = to ? FindWindowRecord(to) : qvplatform::Desktop();
    if (!a || !b) return 0;
    // Zero is also a valid result, for two windows with the same origin. Clearing the last error
    // lets the caller tell that from a failure.
    SetLastError(ERROR_SUCCESS);
    if (!points && count) return FailWith(ERROR_NOACCESS, 0);
    for (UINT i = 0; i < count; ++i) {
        points[i] = qvplatform::ScreenToClientPoint(b, qvplatform::ClientToScreenPoint(a, points[i]));
    }
    // Two points are a rectangle: when one side is mirrored, its left and
    // right edges trade places so that the rectangle stays ordered.
    if (count == 2 && qvplatform::IsMirrored(a) != qvplatform::IsMirrored(b)) {
        // With a mirrored target whose client ends at screen x 500, screen points 10 and 40 map to
        // 490 and 460; the swap puts them back in order as 460 and 490.
        std::swap(points[0].x, points[1].x);
    }
    // The return value packs the mapped origin, x in the low word and y in the high one, each cut
    // to 16 bits.
    const POINT origin = qvplatform::ScreenToClientPoint(b, qvplatform::ClientToScreenPoint(a, POINT{0, 0}));
    return MAKELONG(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y));
}

QV_EXTERN_C HWND WINAPI WindowFromPoint(POINT point)
{
    Window* w = qvplatform::WindowAtPoint(point);
    return w ? w->handle : nullptr;
}

// Looks at direct children only, front to back, and goes by their rectangles without sending a
// hit-test message. The point is in the parent's client coordinates. Outside the parent's window
// the answer is null; inside it with no matching child, the parent itself.
QV_EXTERN_C HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT point, UINT flags)
{
    Window* p = FindWindowRecord(parent);
    if (!p) return nullptr;
    const POINT screen = qvplatform::ClientToScreenPoint(p, point);
    const RECT wr = qvplatform::WindowScreenRect(p);
    if (screen.x < wr.left || screen.x >= wr.right || screen.y < wr.top || screen.y >= wr.bottom) {
        return nullptr;
    }
    for (Window* child : p->children) {
        if (child->dead) continue;
        if ((flags & CWP_SKIPINVISIBLE) && !(child->style & WS_VISIBLE)) continue;
        if ((flags & CWP_SKIPDISABLED) && (child->style & WS_DISABLED)) continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (child->exStyle & WS_EX_TRANSPARENT)) continue;
        const RECT r = qvplatform::WindowScreenRect(child);
        if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom) {
            return child->handle;
        }
    }
    return parent;
}

QV_EXTERN_C HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point)
{
    // CWP_ALL sets none of the skip flags, so hidden, disabled and transparent children are found
    // too.
    return ChildWindowFromPointEx(parent, point, CWP_ALL);
}
