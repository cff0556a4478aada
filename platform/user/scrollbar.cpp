// Scroll bars: the bars of a window's non-client area, the "ScrollBar"
// control (vertical, horizontal, size box), the scroll calls, the mouse
// tracking that turns presses into WM_VSCROLL / WM_HSCROLL codes, and their
// painting.
//
// A bar does not move by itself: it tells its owner what the user asked for
// (a line, a page, a thumb position) and the owner sets the new position.
// Only the thumb's drag position (SIF_TRACKPOS) is the bar's own.
#include "platform/user/scrollbar.h"

#include <algorithm>
#include <unordered_map>

#include "platform/controls.h"
#include "platform/core/last_error.h"
#include "platform/user/position.h"
#include "platform/user/size_move.h"
#include "platform/user/control_state.h"
#include "platform/user/window_store.h"

namespace {

using qvplatform::FailWith;

// The parts in the order they lie along a bar, from its start (top or left) to its end. PartAt
// finds the one under the pointer, and CodeOf turns it into the scroll code for the owner.
enum class Part { None, ArrowBack, PageBack, Thumb, PageForward, ArrowForward };

// What is known of one bar. After ApplyInfo, min <= max, page is at most the number of positions
// in the range, and pos lies between min and MaxPos. trackPos has meaning only while tracking is
// set.
struct BarInfo {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    UINT disabled = ESB_ENABLE_BOTH; // ESB_DISABLE_... bits of the arrows
    bool tracking = false;           // the thumb is being dragged
    Part pressed = Part::None;
};

struct Bars {
    BarInfo horizontal;
    BarInfo vertical;
    BarInfo control;
};

// Records are keyed by window handle and made on the first InfoOf. A control drops its own at
// WM_NCDESTROY, while the record of a window's own bars waits for the sweep below.
qvplatform::ControlState<Bars> g_bars;

// Handles are never reused, so the records of windows that are gone are
// only dropped now and then, when the table has grown.
void DropRecordsOfDeadWindows()
{
    // The limit doubles with the survivors, so sweeps stay rare as the table grows: with 100 live
    // records left, the next sweep waits until there are 200.
    static size_t limit = 64;
    if (g_bars.Count() < limit) return;
    g_bars.ForgetIf([](HWND window) { return !IsWindow(window); });
    limit = std::max<size_t>(64, g_bars.Count() * 2);
}

// Looks without creating, so null means that nothing has been set for the window yet, or that the
// bar is not a single one (SB_BOTH).
BarInfo* FindInfo(HWND window, int bar)
{
    Bars* bars = g_bars.Find(window);
    if (!bars) return nullptr;
    switch (bar) {
    case SB_HORZ: return &bars->horizontal;
    case SB_VERT: return &bars->vertical;
    case SB_CTL: return &bars->control;
    default: return nullptr;
    }
}

// Finds the record or makes one with the defaults. The sweep runs before the new record is made,
// so it cannot disturb the reference that is returned. A bar that is neither SB_HORZ nor SB_VERT
// gets the control's record, so callers check the number first.
BarInfo& InfoOf(HWND window, int bar)
{
    if (BarInfo* found = FindInfo(window, bar)) return *found;
    DropRecordsOfDeadWindows();
    Bars& bars = g_bars.Of(window);
    return bar == SB_HORZ ? bars.horizontal : bar == SB_VERT ? bars.vertical : bars.control;
}

LONG StyleOf(HWND window) { return GetWindowLongW(window, GWL_STYLE); }

LRESULT CALLBACK ScrollBarProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam);

// Goes by the class's procedure, not its name, so a class registered with a procedure of its own
// does not count, whatever it is called.
bool IsScrollBarControl(HWND window)
{
    const qvplatform::Window* w = qvplatform::PeekWindowRecord(window);
    return w && w->windowClass && w->windowClass->procedure == ScrollBarProc;
}

bool IsVerticalControl(HWND control) { return (StyleOf(control) & SBS_VERT) != 0; }
bool IsSizeBox(HWND control) { return (StyleOf(control) & (SBS_SIZEBOX | SBS_SIZEGRIP)) != 0; }

// Works in 64 bits, because max - min can overflow an int when min is far below zero. The result
// is one less than the number of positions: 0..100 gives 100, yet holds 101 positions.
long long Range(const BarInfo& b) { return static_cast<long long>(b.max) - b.min; }

// A bar scrolls when the range holds more than a page.
bool Scrollable(const BarInfo& b)
{
    // With 0..100, a page of 100 still scrolls (positions 0 and 1), and a page of 101 shows
    // everything. A page of 0 means that none was set, so a range of more than one position is
    // enough.
    if (b.max <= b.min) return false;
    return b.page == 0 || static_cast<long long>(b.page) <= Range(b);
}

// The last position that still shows a full page: 0..100 with a page of 10 ends at 91, since
// 91..100 are the last ten. Without a page it is max itself. The result is not below min, which
// ClampPosition needs because std::clamp requires ordered bounds.
int MaxPos(const BarInfo& b)
{
    const long long top = static_cast<long long>(b.max) - (b.page ? static_cast<long long>(b.page) - 1 : 0);
    return static_cast<int>(std::max<long long>(b.min, top));
}

void ClampPosition(BarInfo& b)
{
    b.pos = std::clamp(b.pos, b.min, MaxPos(b));
}

// The bar's rectangle on the screen.
bool BarScreenRect(HWND window, int bar, RECT& r)
{
    // A control is a bar over its whole window. The bars of a window lie just outside its client
    // area instead, and exist only while the style bit is set.
    if (bar == SB_CTL) return GetWindowRect(window, &r) != FALSE;
    qvplatform::Window* w = qvplatform::PeekWindowRecord(window);
    if (!w) return false;
    const DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    if (!(w->style & bit)) return false;
    const RECT c = qvplatform::ClientScreenRect(w);
    if (bar == SB_VERT) {
        const int width = GetSystemMetrics(SM_CXVSCROLL);
        // The inequality works as an exclusive or: WS_EX_LEFTSCROLLBAR puts the bar at the left,
        // and mirroring swaps the side, so a mirrored window with the style has it at the right
        // again.
        const bool left = ((w->exStyle & WS_EX_LEFTSCROLLBAR) != 0) != qvplatform::IsMirrored(w);
        r = left ? RECT{c.left - width, c.top, c.left, c.bottom} : RECT{c.right, c.top, c.right + width, c.bottom};
    } else {
        r = RECT{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    }
    return true;
}

// Where the parts of a bar lie, as offsets along it from its start.
struct Layout {
    int length = 0;
    int arrow = 0;
    int thumbStart = 0;
    int thumbLength = 0; // 0: no thumb
    int travel = 0;      // how far the thumb's start can move
};

// Turns a bar's state into pixels, for drawing and hit testing alike, so that both agree. Example:
// length 200, arrows 17, range 0..100, page 10, position 50. The track is 166, the thumb 166 * 10
// / 101 = 16, the travel 150, and the thumb starts at 17 + 150 * 50 / 91 = 99.
Layout LayoutOf(const RECT& r, bool vertical, const BarInfo& b)
{
    Layout l;
    l.length = vertical ? r.bottom - r.top : r.right - r.left;
    // On a bar too short for two full arrows, each gets half of the length, so they do not overlap
    // and the track becomes empty.
    l.arrow = std::min(GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL), l.length / 2);
    const int track = l.length - 2 * l.arrow;
    // This return leaves thumbLength at 0, which makes PartAt report nothing between the arrows
    // and DrawBar leave the track bare.
    if (!Scrollable(b) || b.disabled == ESB_DISABLE_BOTH || track <= 0) return l;
    int thumb = GetSystemMetrics(vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
    if (b.page) {
        constexpr int kSmallestThumb = 8;
        // The thumb takes the share of the track that the page has of the range, but at least 8
        // pixels so that it can still be grabbed. The product is taken in 64 bits since the page
        // can be very large.
        thumb = static_cast<int>(std::max<long long>(kSmallestThumb, track * static_cast<long long>(b.page) / (Range(b) + 1)));
    }
    if (thumb > track) return l;
    l.thumbLength = thumb;
    l.travel = track - thumb;
    // During a drag the thumb follows the pointer even if the owner has not set the new position
    // yet.
    const int shown = b.tracking ? b.trackPos : b.pos;
    const long long span = static_cast<long long>(MaxPos(b)) - b.min;
    // A span of 0 means a single position. The thumb then stays at the start of the track, and the
    // division by zero is avoided.
    l.thumbStart = l.arrow + (span > 0 ? static_cast<int>(l.travel * (static_cast<long long>(shown) - b.min) / span) : 0);
    return l;
}

int OffsetAlong(const RECT& r, bool vertical, POINT p) { return vertical ? p.y - r.top : p.x - r.left; }

// The order of the tests matters: the arrows are checked first, so they work on a bar without a
// thumb, and each later test relies on the earlier ones having failed.
Part PartAt(const Layout& l, int offset)
{
    if (offset < 0 || offset >= l.length) return Part::None;
    if (offset < l.arrow) return Part::ArrowBack;
    if (offset >= l.length - l.arrow) return Part::ArrowForward;
    if (!l.thumbLength) return Part::None;
    if (offset < l.thumbStart) return Part::PageBack;
    if (offset < l.thumbStart + l.thumbLength) return Part::Thumb;
    return Part::PageForward;
}

// The position that puts the thumb's start at `start`.
int PositionOfThumb(const Layout& l, const BarInfo& b, int start)
{
    if (l.travel <= 0) return b.min;
    const long long span = static_cast<long long>(MaxPos(b)) - b.min;
    const long long moved = std::clamp(start - l.arrow, 0, l.travel);
    // The inverse of the thumbStart formula in LayoutOf. Half the travel is added so that the
    // division rounds to the nearest position. With span 91 and travel 150, a thumb 82 pixels
    // along gives (82 * 91 + 75) / 150 = 50, the position it was drawn for; without the rounding
    // it would give 49.
    return static_cast<int>(b.min + (moved * span + l.travel / 2) / l.travel);
}

// The line and page codes have the same values for both directions, so the vertical names serve
// horizontal bars too. A thumb has no repeating code and falls to the default.
WORD CodeOf(Part part)
{
    switch (part) {
    case Part::ArrowBack: return SB_LINEUP;
    case Part::ArrowForward: return SB_LINEDOWN;
    case Part::PageBack: return SB_PAGEUP;
    case Part::PageForward: return SB_PAGEDOWN;
    default: return SB_ENDSCROLL;
    }
}

// An arrow is off by its own bit; the thumb and the page areas are off only when both arrows are.
bool PartDisabled(const BarInfo& b, Part part)
{
    if (part == Part::ArrowBack) return (b.disabled & ESB_DISABLE_LTUP) != 0;
    if (part == Part::ArrowForward) return (b.disabled & ESB_DISABLE_RTDN) != 0;
    return b.disabled == ESB_DISABLE_BOTH;
}

bool IsVerticalBar(HWND window, int bar) { return bar == SB_CTL ? IsVerticalControl(window) : bar == SB_VERT; }

// Tells the owner: a window hears of its own bars, a control's parent of
// the control.
void Notify(HWND window, int bar, WORD code, int position)
{
    const UINT message = IsVerticalBar(window, bar) ? WM_VSCROLL : WM_HSCROLL;
    // The message has room for just 16 bits of the position. An owner with a larger range reads
    // SIF_TRACKPOS instead, as ScrollTarget does.
    const WPARAM wParam = MAKEWPARAM(code, static_cast<WORD>(position));
    // The message is sent, not posted, so the owner's handler runs before this returns. It may
    // change the bar or destroy the window, so callers look up their records again or touch them
    // no more.
    if (bar == SB_CTL) SendMessageW(GetParent(window), message, wParam, reinterpret_cast<LPARAM>(window));
    else SendMessageW(window, message, wParam, 0);
}

void Redraw(HWND window, int bar)
{
    if (bar == SB_CTL) InvalidateRect(window, nullptr, FALSE);
}

// ---- Drawing

void DrawBar(HDC dc, const RECT& r, bool vertical, const BarInfo& b, bool enabled, HBRUSH track)
{
    const Layout l = LayoutOf(r, vertical, b);
    // Cuts a slice across the bar between two offsets, so the rest of the drawing need not care
    // about the direction.
    auto piece = [&](int from, int to) {
        return vertical ? RECT{r.left, r.top + from, r.right, r.top + to} : RECT{r.left + from, r.top, r.left + to, r.bottom};
    };
    const UINT off = enabled ? 0u : static_cast<UINT>(DFCS_INACTIVE);
    RECT back = piece(0, l.arrow);
    RECT forward = piece(l.length - l.arrow, l.length);
    DrawFrameControl(dc, &back, DFC_SCROLL,
                     (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | off |
                         ((b.disabled & ESB_DISABLE_LTUP) ? DFCS_INACTIVE : 0u) |
                         (b.pressed == Part::ArrowBack ? DFCS_PUSHED : 0u));
    DrawFrameControl(dc, &forward, DFC_SCROLL,
                     (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | off |
                         ((b.disabled & ESB_DISABLE_RTDN) ? DFCS_INACTIVE : 0u) |
                         (b.pressed == Part::ArrowForward ? DFCS_PUSHED : 0u));
    RECT middle = piece(l.arrow, l.length - l.arrow);
    FillRect(dc, &middle, track);
    // The arrows and the track are already painted here; a disabled bar shows no thumb.
    if (!l.thumbLength || !enabled) return;
    HBRUSH pressedBrush = GetSysColorBrush(COLOR_3DDKSHADOW);
    if (b.pressed == Part::PageBack) {
        RECT page = piece(l.arrow, l.thumbStart);
        FillRect(dc, &page, pressedBrush);
    } else if (b.pressed == Part::PageForward) {
        RECT page = piece(l.thumbStart + l.thumbLength, l.length - l.arrow);
        FillRect(dc, &page, pressedBrush);
    }
    RECT thumb = piece(l.thumbStart, l.thumbStart + l.thumbLength);
    FillRect(dc, &thumb, GetSysColorBrush(COLOR_3DFACE));
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
}

// Bars are worked out in screen coordinates, while a window's device context counts from the
// window's top-left corner.
RECT ToWindowCoordinates(const RECT& screen, const RECT& windowRect)
{
    return RECT{screen.left - windowRect.left, screen.top - windowRect.top, screen.right - windowRect.left,
                screen.bottom - windowRect.top};
}

// ---- Mouse tracking
//
// While a bar follows the mouse, the capture belongs to a hidden window of
// the layer, so that the window whose bar it is never sees the mouse
// messages of the drag (as with the system's own tracking loop).

constexpr UINT_PTR kRepeatTimer = 1;
// The longer first wait lets a short click give a single step; after it, holding the button gives
// about 20 steps a second (one every 50 ms).
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 50;
constexpr const char16_t* kTrackerClass = u"QvScrollTracker";

// The state of the one drag that can be under way. All fields go back to their defaults when it
// ends, and active tells whether the others mean anything.
struct Tracking {
    bool active = false;
    HWND target = nullptr;
    int bar = SB_CTL;
    Part part = Part::None;
    int grab = 0; // where the thumb was taken, from its start
    HWND tracker = nullptr;
    HWND previousCapture = nullptr;
};
Tracking g_track;

// Null when no drag is under way or its window is gone. The tracking code asks afresh for each
// message, since an owner may have destroyed the window in between.
BarInfo* TrackedInfo()
{
    if (!g_track.active || !IsWindow(g_track.target)) return nullptr;
    return FindInfo(g_track.target, g_track.bar);
}

// The geometry is worked out anew for each message, because the owner may resize the window or
// change the range during the drag. The outputs are complete only when this returns true.
bool TrackedGeometry(RECT& r, Layout& l, bool& vertical)
{
    BarInfo* b = TrackedInfo();
    if (!b || !BarScreenRect(g_track.target, g_track.bar, r)) return false;
    vertical = IsVerticalBar(g_track.target, g_track.bar);
    l = LayoutOf(r, vertical, *b);
    return true;
}

POINT Cursor()
{
    POINT p{};
    GetCursorPos(&p);
    return p;
}

// Where the pointer was when the message being handled was sent.
POINT MessagePoint()
{
    const DWORD at = GetMessagePos();
    // The two halves are signed 16-bit numbers. Without the SHORT casts, a point on a monitor left
    // of or above the primary one (-10, say) would come out as 65526.
    return POINT{static_cast<SHORT>(LOWORD(at)), static_cast<SHORT>(HIWORD(at))};
}

// Does nothing when the part is already shown that way, so moving the mouse within a part causes
// no repainting.
void SetPressed(Part part)
{
    if (BarInfo* b = TrackedInfo(); b && b->pressed != part) {
        b->pressed = part;
        Redraw(g_track.target, g_track.bar);
    }
}

// Ends the drag: released tells a true button release from a drag that was broken off, and only
// the former reports the thumb's final position. SB_ENDSCROLL follows in both cases while the
// window lives.
void EndTracking(bool released)
{
    if (!g_track.active) return;
    // A copy is kept because g_track is cleared before the timer, the capture and the tracker
    // window are dealt with.
    const Tracking t = g_track;
    if (BarInfo* b = TrackedInfo()) {
        // This goes out while tracking is still set, so an owner that reads SIF_TRACKPOS in its
        // handler gets the drag position and not the old one.
        if (released && t.part == Part::Thumb) Notify(t.target, t.bar, SB_THUMBPOSITION, b->trackPos);
        // Checked again, because the handler of the notification above may have destroyed the
        // window.
        if (IsWindow(t.target)) Notify(t.target, t.bar, SB_ENDSCROLL, 0);
    }
    // Looked up again rather than reusing the earlier pointer, since the owner has run in the
    // meantime.
    if (BarInfo* b = FindInfo(t.target, t.bar)) {
        b->tracking = false;
        b->pressed = Part::None;
        if (IsWindow(t.target)) Redraw(t.target, t.bar);
    }
    // Must come before the capture changes hands: that sends WM_CAPTURECHANGED to the tracker,
    // whose handler would otherwise end the drag a second time.
    g_track = Tracking{};
    KillTimer(t.tracker, kRepeatTimer);
    if (t.previousCapture && IsWindow(t.previousCapture)) SetCapture(t.previousCapture);
    else ReleaseCapture();
    DestroyWindow(t.tracker);
}

void TrackMove(POINT at)
{
    RECT r;
    Layout l;
    bool vertical;
    if (!TrackedGeometry(r, l, vertical)) return EndTracking(false);
    BarInfo& b = *TrackedInfo();
    const int offset = OffsetAlong(r, vertical, at);
    if (g_track.part != Part::Thumb) {
        // Leaving the pressed part shows it released, and coming back presses it again; the drag
        // itself stays bound to the part it began on.
        SetPressed(PartAt(l, offset) == g_track.part ? g_track.part : Part::None);
        return;
    }
    // Taking off grab keeps the thumb under the pointer at the spot where it was taken, so it does
    // not jump on the first move.
    const int position = PositionOfThumb(l, b, offset - g_track.grab);
    // Several pixels can stand for the same position; the owner hears only of a real change.
    if (position == b.trackPos) return;
    // Stored before the owner is told, as its handler may read it back through GetScrollInfo.
    b.trackPos = position;
    Redraw(g_track.target, g_track.bar);
    Notify(g_track.target, g_track.bar, SB_THUMBTRACK, position);
}

// The arrows and page areas repeat while the button stays down over them;
// a page area stops once the thumb has reached the pointer.
void TrackRepeat()
{
    RECT r;
    Layout l;
    bool vertical;
    if (!TrackedGeometry(r, l, vertical)) return EndTracking(false);
    if (g_track.part == Part::Thumb) return;
    // Setting the same timer again replaces its interval, which turns the long first wait into the
    // short repeat.
    SetTimer(g_track.tracker, kRepeatTimer, kRepeatMs, nullptr);
    // The layout is fresh and the pointer is read as it is now, so once the thumb has moved under
    // the pointer this is no longer the page area, and the steps stop.
    const bool over = PartAt(l, OffsetAlong(r, vertical, Cursor())) == g_track.part;
    SetPressed(over ? g_track.part : Part::None);
    if (over) Notify(g_track.target, g_track.bar, CodeOf(g_track.part), 0);
}

// The window procedure of the hidden window that holds the capture. It works with screen points,
// since its own client coordinates have nothing to do with the bar.
LRESULT CALLBACK TrackerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE: TrackMove(MessagePoint()); return 0;
    case WM_LBUTTONUP: EndTracking(true); return 0;
    case WM_TIMER:
        if (wParam == kRepeatTimer) TrackRepeat();
        return 0;
    case WM_CAPTURECHANGED:
        // Another window has taken the capture, so the drag is broken off and no final thumb
        // position is sent. When EndTracking itself gives up the capture, active is already false
        // and nothing happens here.
        if (g_track.active && g_track.tracker == window && reinterpret_cast<HWND>(lParam) != window) EndTracking(false);
        return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

bool IsButtonUp(UINT message)
{
    return message == WM_LBUTTONUP || message == WM_NCLBUTTONUP;
}

bool IsMove(UINT message)
{
    return message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE;
}

// The mouse input that was already waiting when the drag began (it went
// to whichever window was under the pointer then) belongs to the drag.
void TakeWaitingMouseInput()
{
    MSG msg;
    // Looks without removing, so that the first message that is neither a move nor a release stays
    // in the queue and ends the loop. The range also covers keyboard and timer messages, which
    // stop it in the same way. A move may end the drag, hence the test of active on each round.
    while (g_track.active && PeekMessageW(&msg, nullptr, WM_NCMOUSEMOVE, WM_MOUSELAST, PM_NOREMOVE)) {
        if (!IsButtonUp(msg.message) && !IsMove(msg.message)) return;
        PeekMessageW(&msg, nullptr, msg.message, msg.message, PM_REMOVE);
        if (IsMove(msg.message)) TrackMove(msg.pt);
        else EndTracking(true);
    }
}

// Begins a drag if the press falls on a live part. True means the press was taken up, though the
// drag may already be over by then if the release was waiting in the queue.
bool StartTracking(HWND target, int bar, POINT screen)
{
    if (g_track.active) return false;
    RECT r;
    if (!BarScreenRect(target, bar, r)) return false;
    BarInfo& b = InfoOf(target, bar);
    const bool vertical = IsVerticalBar(target, bar);
    const Layout l = LayoutOf(r, vertical, b);
    const int offset = OffsetAlong(r, vertical, screen);
    const Part part = PartAt(l, offset);
    // All refusals come before g_track or the bar is changed, so a false return leaves nothing to
    // undo.
    if (part == Part::None || PartDisabled(b, part) || !IsWindowEnabled(target)) return false;
    HWND tracker = CreateWindowExW(0, kTrackerClass, u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (!tracker) return false;
    g_track.active = true;
    g_track.target = target;
    g_track.bar = bar;
    g_track.part = part;
    g_track.tracker = tracker;
    // Read before SetCapture replaces it, so that EndTracking can give the capture back.
    g_track.previousCapture = GetCapture();
    SetCapture(tracker);
    b.pressed = part;
    if (part == Part::Thumb) {
        b.tracking = true;
        b.trackPos = b.pos;
        // Example: a press at offset 105 on a thumb that starts at 99 gives 6. Moving the pointer
        // to 135 then puts the thumb's start at 129.
        g_track.grab = offset - l.thumbStart;
        Redraw(target, bar);
    } else {
        Redraw(target, bar);
        SetTimer(tracker, kRepeatTimer, kFirstRepeatMs, nullptr);
        // The first step comes at once with the press, and the timer gives the later ones. The
        // bar's record is not used after this, as the owner has run.
        Notify(target, bar, CodeOf(part), 0);
    }
    TakeWaitingMouseInput();
    return true;
}

// ---- Setting and reading

bool ValidInfoSize(UINT size)
{
    // The record without its last field (nTrackPos) is accepted as well.
    return size == sizeof(SCROLLINFO) || size == sizeof(SCROLLINFO) - sizeof(int);
}

// Shows or hides bars through the window's style bits. SB_BOTH handles the two together, with one
// recalculation of the frame.
void ShowWindowBar(HWND window, int bar, bool show)
{
    const LONG style = StyleOf(window);
    LONG bits = 0;
    if (bar == SB_VERT || bar == SB_BOTH) bits |= WS_VSCROLL;
    if (bar == SB_HORZ || bar == SB_BOTH) bits |= WS_HSCROLL;
    const LONG wanted = show ? (style | bits) : (style & ~bits);
    // Setting the same state again ends here, so an owner that repeats its range does not cause a
    // new frame layout each time.
    if (wanted == style) return;
    SetWindowLongW(window, GWL_STYLE, wanted);
    // Changing the style alone does not move the client area; SWP_FRAMECHANGED makes the window
    // work out its frame again, so that the bar gains or gives up its room.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returns whether the state changed, which EnableScrollBar passes on to its caller. Bits other
// than the two arrow bits are dropped.
bool SetArrows(HWND window, int bar, UINT arrows)
{
    BarInfo& b = InfoOf(window, bar);
    arrows &= ESB_DISABLE_BOTH;
    if (b.disabled == arrows) return false;
    b.disabled = arrows;
    Redraw(window, bar);
    return true;
}

// The one way in for range, page and position, used by the calls and the control's messages. The
// order counts: the page is limited by the new range, and the position by both. Returns the
// position after that limiting.
int ApplyInfo(HWND window, int bar, const SCROLLINFO& info, bool redraw)
{
    BarInfo& b = InfoOf(window, bar);
    const bool wasScrollable = Scrollable(b);
    if (info.fMask & SIF_RANGE) {
        b.min = info.nMin;
        // A maximum below the minimum shrinks the range to the single position nMin.
        b.max = std::max(info.nMin, info.nMax);
    }
    if (info.fMask & SIF_PAGE) b.page = info.nPage;
    const long long fullPage = Range(b) + 1;
    // With 0..100, a page of 500 becomes 101; MaxPos is then 0 and the position is clamped to 0.
    if (static_cast<long long>(b.page) > fullPage) b.page = static_cast<UINT>(fullPage);
    if (info.fMask & SIF_POS) b.pos = info.nPos;
    ClampPosition(b);
    // Kept aside, since showing or hiding a bar below sends messages to the window, whose handlers
    // may set the bar again.
    const int position = b.pos;
    if (info.fMask & (SIF_RANGE | SIF_PAGE)) {
        // A bar with nothing to scroll goes away, or stays disabled when the
        // caller asks for that.
        const bool scrollable = Scrollable(b);
        if (info.fMask & SIF_DISABLENOSCROLL) {
            // When the bar could scroll before and still can, the arrows are left alone, so that
            // one the caller has disabled itself stays disabled.
            if (scrollable != wasScrollable || !scrollable) SetArrows(window, bar, scrollable ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
            if (bar != SB_CTL) ShowWindowBar(window, bar, true);
        } else if (bar != SB_CTL) {
            // Without SIF_DISABLENOSCROLL a window's bar comes and goes with the need for it. A
            // control is not hidden here.
            ShowWindowBar(window, bar, scrollable);
        }
    }
    if (redraw) Redraw(window, bar);
    return position;
}

// Fills only the fields asked for in fMask. A bar whose style bit is set but which has no record
// yet reads as the defaults (0..100, position 0).
BOOL ReadInfo(HWND window, int bar, SCROLLINFO& info)
{
    const BarInfo* found = FindInfo(window, bar);
    if (!found && bar != SB_CTL) {
        const DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
        if (!(StyleOf(window) & bit)) return FailWith(ERROR_NO_SCROLLBARS, FALSE);
    }
    const BarInfo b = found ? *found : BarInfo{};
    if (!(info.fMask & SIF_ALL)) return FALSE;
    if (info.fMask & SIF_RANGE) info.nMin = b.min, info.nMax = b.max;
    if (info.fMask & SIF_PAGE) info.nPage = b.page;
    if (info.fMask & SIF_POS) info.nPos = b.pos;
    // A caller's record of the shorter size has no room for nTrackPos, and writing it would go
    // past its end. Outside a drag the normal position is given.
    if ((info.fMask & SIF_TRACKPOS) && info.cbSize == sizeof(SCROLLINFO)) info.nTrackPos = b.tracking ? b.trackPos : b.pos;
    return TRUE;
}

// ---- The size box

// Pressed, it sizes its top-level window by the bottom-right corner through
// the sizing loop, which then takes the pointer until the release.
LRESULT SizeBoxDown(HWND box)
{
    HWND top = GetAncestor(box, GA_ROOT);
    // A box that is itself the top-level window has nothing to size.
    if (!top || top == box) return 0;
    qvplatform::BeginSizeDrag(top, WMSZ_BOTTOMRIGHT, MessagePoint());
    return 0;
}

// ---- The control

// Alignment styles give the bar its standard thickness at one edge of the
// rectangle it was made with.
void Align(HWND control)
{
    const LONG style = StyleOf(control);
    // The top and left alignment styles share one value, as do bottom and right, so this test
    // covers bars of both directions and the size box.
    if (!(style & (SBS_TOPALIGN | SBS_BOTTOMALIGN))) return;
    RECT r;
    GetWindowRect(control, &r);
    HWND parent = GetParent(control);
    // SetWindowPos wants a child's place in its parent's client coordinates. Mapping both corners
    // at once treats them as a rectangle, so left and right stay in order in a mirrored parent.
    if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    const bool first = (style & SBS_TOPALIGN) != 0; // top, left, or top-left for a size box
    const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    if (style & (SBS_SIZEBOX | SBS_SIZEGRIP)) {
        r = first ? RECT{r.left, r.top, r.left + cx, r.top + cy} : RECT{r.right - cx, r.bottom - cy, r.right, r.bottom};
    } else if (style & SBS_VERT) {
        r = first ? RECT{r.left, r.top, r.left + cx, r.bottom} : RECT{r.right - cx, r.top, r.right, r.bottom};
    } else {
        // A horizontal bar made 100 high with a standard height of 17 keeps its top 17 rows, or
        // its bottom 17 with SBS_BOTTOMALIGN.
        r = first ? RECT{r.left, r.top, r.right, r.top + cy} : RECT{r.left, r.bottom - cy, r.right, r.bottom};
    }
    SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT ControlPaint(HWND control)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(control, &ps);
    if (!dc) return 0;
    RECT client;
    GetClientRect(control, &client);
    if (IsSizeBox(control)) {
        FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
        DrawFrameControl(dc, &client, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    } else {
        // The parent may choose the colour of the track; if it gives no brush, the system's scroll
        // bar colour is used.
        HBRUSH track = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(control), WM_CTLCOLORSCROLLBAR,
                                                             reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
        if (!track) track = GetSysColorBrush(COLOR_SCROLLBAR);
        DrawBar(dc, client, IsVerticalControl(control), InfoOf(control, SB_CTL), IsWindowEnabled(control) != FALSE, track);
        if (GetFocus() == control) {
            const Layout l = LayoutOf(client, IsVerticalControl(control), InfoOf(control, SB_CTL));
            if (l.thumbLength) {
                // The offsets serve directly as client coordinates because the client area starts
                // at 0. The focus frame lies 2 pixels inside the thumb, clear of its raised edge.
                RECT thumb = IsVerticalControl(control) ? RECT{client.left + 2, l.thumbStart + 2, client.right - 2, l.thumbStart + l.thumbLength - 2}
                                                        : RECT{l.thumbStart + 2, client.top + 2, l.thumbStart + l.thumbLength - 2, client.bottom - 2};
                DrawFocusRect(dc, &thumb);
            }
        }
    }
    EndPaint(control, &ps);
    return 0;
}

// A key that does not scroll gives 0xFFFF; 0 would not do, since that is SB_LINEUP.
WORD KeyCode(WPARAM key)
{
    switch (key) {
    case VK_UP:
    case VK_LEFT: return SB_LINEUP;
    case VK_DOWN:
    case VK_RIGHT: return SB_LINEDOWN;
    case VK_PRIOR: return SB_PAGEUP;
    case VK_NEXT: return SB_PAGEDOWN;
    case VK_HOME: return SB_TOP;
    case VK_END: return SB_BOTTOM;
    default: return 0xFFFF;
    }
}

// Each key press, repeats included, sends its scroll code, and the release sends SB_ENDSCROLL. The
// bar's direction picks the message, so the left arrow on a vertical bar still scrolls it up a
// line.
LRESULT ControlKey(HWND control, WPARAM key, bool down)
{
    const WORD code = KeyCode(key);
    if (code == 0xFFFF || IsSizeBox(control)) return 0;
    Notify(control, SB_CTL, down ? code : static_cast<WORD>(SB_ENDSCROLL), 0);
    return 0;
}

// Also receives the second press of a double click, which the class style CS_DBLCLKS delivers as a
// different message; otherwise every other fast click on an arrow would be lost.
LRESULT ControlPress(HWND control)
{
    if (IsSizeBox(control)) return SizeBoxDown(control);
    if (StyleOf(control) & WS_TABSTOP) SetFocus(control);
    StartTracking(control, SB_CTL, MessagePoint());
    return 0;
}

LRESULT ControlSetRange(HWND control, WPARAM minimum, LPARAM maximum, bool redraw)
{
    BarInfo& b = InfoOf(control, SB_CTL);
    const int old = b.pos;
    SCROLLINFO info{sizeof info, SIF_RANGE, static_cast<int>(minimum), static_cast<int>(maximum), 0, 0, 0};
    ApplyInfo(control, SB_CTL, info, redraw);
    // Gives the old position only if the new range forced it to move: at 50, a range of 0..30
    // clamps it to 30 and returns 50. Otherwise the result is 0.
    return b.pos != old ? old : 0;
}

LRESULT ControlSetPos(HWND control, WPARAM position, LPARAM redraw)
{
    const int old = InfoOf(control, SB_CTL).pos;
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, static_cast<int>(position), 0};
    ApplyInfo(control, SB_CTL, info, redraw != 0);
    return old;
}

// Either pointer may be null, and that half is then left out.
LRESULT ControlGetRange(HWND control, WPARAM minimum, LPARAM maximum)
{
    const BarInfo& b = InfoOf(control, SB_CTL);
    if (auto* p = reinterpret_cast<int*>(minimum)) *p = b.min;
    if (auto* p = reinterpret_cast<int*>(maximum)) *p = b.max;
    return 0;
}

LRESULT ControlSetInfo(HWND control, WPARAM redraw, LPARAM lParam)
{
    const auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
    if (!info || !ValidInfoSize(info->cbSize)) return 0;
    return ApplyInfo(control, SB_CTL, *info, redraw != 0);
}

LRESULT ControlGetInfo(HWND control, LPARAM lParam)
{
    auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
    if (!info || !ValidInfoSize(info->cbSize)) return FALSE;
    InfoOf(control, SB_CTL);
    return ReadInfo(control, SB_CTL, *info);
}

LRESULT ControlEnableArrows(HWND control, WPARAM arrows)
{
    const bool changed = SetArrows(control, SB_CTL, static_cast<UINT>(arrows));
    return changed ? TRUE : FALSE;
}

LRESULT ControlCreate(HWND control)
{
    // The record starts afresh before Align resizes the control, so layout and painting find the
    // defaults.
    InfoOf(control, SB_CTL) = BarInfo{};
    Align(control);
    return 0;
}

LRESULT ControlForget(HWND control, WPARAM wParam, LPARAM lParam)
{
    // The drag ends first, because EndTracking still needs the record that is dropped next.
    if (g_track.active && g_track.target == control) EndTracking(false);
    g_bars.Forget(control);
    return DefWindowProcW(control, WM_NCDESTROY, wParam, lParam);
}

// The control's messages end in the same helpers as the window bars, with SB_CTL as the bar. The
// address of this procedure is also what IsScrollBarControl goes by.
LRESULT CALLBACK ScrollBarProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: return ControlCreate(control);
    case SBM_SETPOS: return ControlSetPos(control, wParam, lParam);
    case SBM_GETPOS: return InfoOf(control, SB_CTL).pos;
    case SBM_SETRANGE: return ControlSetRange(control, wParam, lParam, false);
    case SBM_SETRANGEREDRAW: return ControlSetRange(control, wParam, lParam, true);
    case SBM_GETRANGE: return ControlGetRange(control, wParam, lParam);
    case SBM_ENABLE_ARROWS: return ControlEnableArrows(control, wParam);
    case SBM_SETSCROLLINFO: return ControlSetInfo(control, wParam, lParam);
    case SBM_GETSCROLLINFO: return ControlGetInfo(control, lParam);
    // Keeps a dialog from using the arrow keys to move the focus, so that they reach ControlKey.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return ControlPress(control);
    case WM_KEYDOWN: return ControlKey(control, wParam, true);
    case WM_KEYUP: return ControlKey(control, wParam, false);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE: InvalidateRect(control, nullptr, FALSE); return 0;
    // Claims the background as erased: painting fills the client area itself, and erasing first
    // would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return ControlPaint(control);
    case WM_NCDESTROY: return ControlForget(control, wParam, lParam);
    default: return DefWindowProcW(control, message, wParam, lParam);
    }
}

void RegisterScrollBarClasses()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // The redraw styles repaint the whole control on a change of size, since the arrows and the
    // thumb all depend on its length.
    wc.style = CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ScrollBarProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_SCROLLBARW;
    qvplatform::RegisterSystemClass(wc, 0);
    WNDCLASSEXW tracker{};
    tracker.cbSize = sizeof tracker;
    tracker.lpfnWndProc = TrackerProc;
    tracker.lpszClassName = kTrackerClass;
    qvplatform::RegisterSystemClass(tracker, 0);
}

// The initialiser is what counts: it registers the provider during static initialisation, and the
// value itself is not read.
[[maybe_unused]] const bool g_registered = qvplatform::AddSystemClassProvider(&RegisterScrollBarClasses);

// The calls name a window's bar, or (SB_CTL) the control itself, which is
// reached through its messages so that a subclass sees them.
bool ValidWindowBar(int bar) { return bar == SB_HORZ || bar == SB_VERT; }

} // namespace

namespace qvplatform {

void DrawWindowScrollBars(HWND window, HDC dc)
{
    const LONG style = StyleOf(window);
    if (!(style & (WS_VSCROLL | WS_HSCROLL))) return;
    RECT windowRect;
    if (!GetWindowRect(window, &windowRect)) return;
    // The rectangles are already in physical left-to-right positions, with mirroring settled by
    // BarScreenRect. A mirrored device context would flip them again, so its layout is set aside
    // and put back at the end.
    const DWORD layout = SetLayout(dc, 0);
    const bool enabled = IsWindowEnabled(window) != FALSE;
    RECT v{}, h{};
    const bool hasV = BarScreenRect(window, SB_VERT, v);
    const bool hasH = BarScreenRect(window, SB_HORZ, h);
    HBRUSH track = GetSysColorBrush(COLOR_SCROLLBAR);
    if (hasV) DrawBar(dc, ToWindowCoordinates(v, windowRect), true, InfoOf(window, SB_VERT), enabled, track);
    if (hasH) DrawBar(dc, ToWindowCoordinates(h, windowRect), false, InfoOf(window, SB_HORZ), enabled, track);
    if (hasV && hasH) {
        // The square where the two bars would meet belongs to neither: it has the width of the
        // vertical bar and the height of the horizontal one.
        RECT corner = ToWindowCoordinates(RECT{v.left, h.top, v.right, h.bottom}, windowRect);
        FillRect(dc, &corner, GetSysColorBrush(COLOR_3DFACE));
    }
    SetLayout(dc, layout);
}

// A false result tells the caller that the press was not used: the hit was no scroll bar, or
// StartTracking refused it.
bool TrackWindowScrollBar(HWND window, WPARAM hit, POINT screen)
{
    const int bar = hit == HTVSCROLL ? SB_VERT : hit == HTHSCROLL ? SB_HORZ : -1;
    if (bar < 0) return false;
    return StartTracking(window, bar, screen);
}

// Works out where an owner should scroll for a code. The result is not limited to the range: at 3,
// a page up of 10 gives -7, which ApplyInfo clamps once it is set. SB_ENDSCROLL and unknown codes
// keep the current position.
int ScrollTarget(HWND window, int bar, WPARAM code, int now, int line, int page, int end)
{
    switch (LOWORD(code)) {
    case SB_LINEUP: return now - line;
    case SB_LINEDOWN: return now + line;
    case SB_PAGEUP: return now - page;
    case SB_PAGEDOWN: return now + page;
    case SB_TOP: return 0;
    case SB_BOTTOM: return end;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // Asks the bar for the full position, since the message carries only its low 16 bits.
        SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(window, bar, &info);
        return info.nTrackPos;
    }
    default: return now;
    }
}

} // namespace qvplatform

// Returns the position after clamping. A failure returns 0, which may also be a valid position, so
// the last error tells the two apart.
QV_EXTERN_C int WINAPI SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw)
{
    if (!info || !ValidInfoSize(info->cbSize)) return FailWith(ERROR_INVALID_PARAMETER, 0);
    if (!IsWindow(window)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, 0);
    if (bar == SB_CTL) {
        return static_cast<int>(SendMessageW(window, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
    }
    if (!ValidWindowBar(bar)) return FailWith(ERROR_INVALID_PARAMETER, 0);
    return ApplyInfo(window, bar, *info, redraw != FALSE);
}

QV_EXTERN_C BOOL WINAPI GetScrollInfo(HWND window, int bar, LPSCROLLINFO info)
{
    if (!info || !ValidInfoSize(info->cbSize)) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    if (!IsWindow(window)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    if (bar == SB_CTL) return static_cast<BOOL>(SendMessageW(window, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
    if (!ValidWindowBar(bar)) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    return ReadInfo(window, bar, *info);
}

// Returns the position from before the call, unlike SetScrollInfo, which returns the new one.
QV_EXTERN_C int WINAPI SetScrollPos(HWND window, int bar, int position, BOOL redraw)
{
    if (!IsWindow(window)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, 0);
    if (bar == SB_CTL) return static_cast<int>(SendMessageW(window, SBM_SETPOS, static_cast<WPARAM>(position), redraw));
    if (!ValidWindowBar(bar)) return FailWith(ERROR_INVALID_PARAMETER, 0);
    const int old = InfoOf(window, bar).pos;
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, position, 0};
    ApplyInfo(window, bar, info, redraw != FALSE);
    return old;
}

QV_EXTERN_C int WINAPI GetScrollPos(HWND window, int bar)
{
    if (!IsWindow(window)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, 0);
    if (bar == SB_CTL) return static_cast<int>(SendMessageW(window, SBM_GETPOS, 0, 0));
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 0, 0};
    // A bar number that names no single bar fails in GetScrollInfo and comes back as 0, with the
    // last error set there.
    return GetScrollInfo(window, bar, &info) ? info.nPos : 0;
}

QV_EXTERN_C BOOL WINAPI SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw)
{
    if (!IsWindow(window)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    // The subtraction is done in 64 bits so that it cannot overflow. A range of -1..0x7FFFFFFF is
    // one too wide and is refused.
    if (static_cast<long long>(maximum) - minimum > 0x7FFFFFFFLL) return FailWith(ERROR_INVALID_SCROLLBAR_RANGE, FALSE);
    if (bar == SB_CTL) {
        SendMessageW(window, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(minimum), maximum);
        return TRUE;
    }
    if (!ValidWindowBar(bar)) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    SCROLLINFO info{sizeof info, SIF_RANGE, minimum, maximum, 0, 0, 0};
    ApplyInfo(window, bar, info, redraw != FALSE);
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI GetScrollRange(HWND window, int bar, int* minimum, int* maximum)
{
    if (!minimum || !maximum) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    *minimum = *maximum = 0;
    if (!IsWindow(window)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    if (bar == SB_CTL) {
        // For a control, its procedure writes straight through the caller's pointers.
        SendMessageW(window, SBM_GETRANGE, reinterpret_cast<WPARAM>(minimum), reinterpret_cast<LPARAM>(maximum));
        return TRUE;
    }
    SCROLLINFO info{sizeof info, SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(window, bar, &info)) return FALSE;
    *minimum = info.nMin;
    *maximum = info.nMax;
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI ShowScrollBar(HWND window, int bar, BOOL show)
{
    if (!IsWindow(window)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    if (bar == SB_CTL) {
        // A control is a window of its own, so it is shown or hidden as one and no style bits of a
        // parent change.
        ShowWindow(window, show ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    if (!ValidWindowBar(bar) && bar != SB_BOTH) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    ShowWindowBar(window, bar, show != FALSE);
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI EnableScrollBar(HWND window, UINT bar, UINT arrows)
{
    if (!IsWindow(window)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    if (bar == SB_CTL) {
        const BOOL changed = static_cast<BOOL>(SendMessageW(window, SBM_ENABLE_ARROWS, arrows, 0));
        // A control with both arrows off takes no input at all.
        if (IsScrollBarControl(window)) EnableWindow(window, (arrows & ESB_DISABLE_BOTH) != ESB_DISABLE_BOTH);
        return changed;
    }
    if (!ValidWindowBar(static_cast<int>(bar)) && bar != SB_BOTH) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    bool changed = false;
    // SetArrows stands before the || so that it runs for each bar; the other way round, a change
    // to the vertical bar would skip the horizontal one.
    if (bar == SB_VERT || bar == SB_BOTH) changed = SetArrows(window, SB_VERT, arrows) || changed;
    if (bar == SB_HORZ || bar == SB_BOTH) changed = SetArrows(window, SB_HORZ, arrows) || changed;
    return changed ? TRUE : FALSE;
}
