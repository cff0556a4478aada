// The "msctls_trackbar32" class: a thumb that slides along a channel over a
// range, with tick marks. The mouse drags the thumb or pages towards a
// click; the keys step by a line or a page. Every move is told to the
// parent as WM_HSCROLL (WM_VSCROLL for the vertical kind) with its TB_*
// code and the trackbar's handle, and the move ends with TB_ENDTRACK. With
// TBS_TOOLTIPS a tooltip shows the position while the thumb is dragged;
// with TBS_TRANSPARENTBKGND what lies under the trackbar shows through.
#include "platform/comctl/control_common.h"
#include "platform/user/control_state.h"
#include "platform/user/window_store.h"

#include <algorithm>
#include <vector>

namespace {

// The record kept for one trackbar window. position stays between low and high: SetPositionQuietly
// clamps what it stores, and ClampPosition puts it back inside after the range has changed.
struct TrackState
{
    int low = 0;
    int high = 100;
    int position = 0;
    int line = 1;
    int page = 20;
    // Holds just the ticks set with TBM_SETTIC, sorted and without duplicates. PaintTicks works
    // out the two end ticks and the automatic ones afresh at each painting.
    std::vector<int> ticks;
    int tickFrequency = 1;
    bool dragging = false;
    // The distance from the thumb's centre to the pointer when the drag began, so that the thumb
    // does not jump under the pointer. With the centre at 50 and a press at 53 it is 3, and a move
    // to 60 then asks ValueAt for pixel 57.
    int dragOffset = 0;
    int paging = 0; // -1 or +1 while a page repeat runs
    bool focused = false;
    // Null without TBS_TOOLTIPS or when its creation failed. The trackbar destroys it itself in
    // Forget.
    HWND tooltip = nullptr;
};

qvplatform::ControlState<TrackState> g_tracks;

TrackState& StateOf(HWND track)
{
    return g_tracks.Of(track);
}

// Odd, so that the thumb has a middle pixel: centred on 50 it covers 45 to 55.
constexpr int kThumbWidth = 11; // along the channel
constexpr int kChannelThickness = 4;
constexpr int kTickLength = 3;
constexpr UINT_PTR kPageTimer = 1;
constexpr UINT kFirstPageRepeatMs = 400;
constexpr UINT kPageRepeatMs = 100;

LONG StyleOf(HWND track)
{
    return GetWindowLongW(track, GWL_STYLE);
}
bool Vertical(HWND track)
{
    return (StyleOf(track) & TBS_VERT) != 0;
}

// Here "along" is the direction in which the thumb travels and "across" the other one. The three
// int members are measured across and hold for both orientations; channel alone has already been
// turned into real client coordinates.
struct Geometry
{
    RECT channel;    // in client coordinates
    int thumbLength; // across the channel
    int thumbStart;  // across: where the thumb begins
    int tickAt;      // across: where the ticks begin
};

// Lays out a horizontal trackbar (a vertical one is the same turned):
// thumb, then ticks below it.
Geometry Layout(HWND track)
{
    RECT client;
    GetClientRect(track, &client);
    const bool vertical = Vertical(track);
    const int along = vertical ? client.bottom : client.right;
    const int across = vertical ? client.right : client.bottom;
    const bool ticks = !(StyleOf(track) & TBS_NOTICKS);
    Geometry g{};
    // The thumb gives up room for the ticks but stays between 6 and 20 pixels. With 30 pixels
    // across and ticks, 30 - 7 = 23 is cut to 20, the thumb starts at (30 - 20 - 4) / 2 = 3 and
    // the ticks at 24.
    g.thumbLength = std::clamp(across - (ticks ? kTickLength + 4 : 4), 6, 20);
    g.thumbStart = std::max(0, (across - g.thumbLength - (ticks ? kTickLength + 1 : 0)) / 2);
    g.tickAt = g.thumbStart + g.thumbLength + 1;
    const int middle = g.thumbStart + g.thumbLength / 2;
    // Half a thumb and two pixels more, 7 in all, so that the thumb stays within the window at
    // both ends of the channel.
    const int margin = kThumbWidth / 2 + 2;
    // The max keeps the rectangle from turning inside out in a very short trackbar. The channel
    // then has length zero, which PixelOf and ValueAt both allow for.
    const RECT line{margin, middle - kChannelThickness / 2, std::max(margin, along - margin),
                    middle - kChannelThickness / 2 + kChannelThickness};
    g.channel = vertical ? RECT{line.top, line.left, line.bottom, line.right} : line;
    return g;
}

int ChannelStart(HWND track, const Geometry& g)
{
    return Vertical(track) ? g.channel.top : g.channel.left;
}
int ChannelEnd(HWND track, const Geometry& g)
{
    return Vertical(track) ? g.channel.bottom : g.channel.right;
}

// Maps a value to the pixel of the thumb's centre in proportion to its place in the range. With a
// channel from 7 to 193 and a range of 0 to 100, the value 50 gives 7 + 50 * 186 / 100 = 100. An
// empty range gives the channel's start instead of a division by zero, and the product is taken in
// 64 bits because a wide range would overflow an int.
int PixelOf(HWND track, const Geometry& g, int value)
{
    const TrackState& s = StateOf(track);
    const int span = s.high - s.low;
    const int start = ChannelStart(track, g), end = ChannelEnd(track, g);
    if (span <= 0) return start;
    return start + static_cast<int>(static_cast<long long>(value - s.low) * (end - start) / span);
}

// The reverse of PixelOf, rounded to the nearest value: numerator and divisor are doubled so that
// half a step can be added in whole numbers. In a channel from 7 to 193 with the range 0 to 100,
// pixel 101 gives (94 * 200 + 186) / 372 = 51. The clamp lets a pointer dragged past an end hold
// the thumb at that end.
int ValueAt(HWND track, const Geometry& g, int pixel)
{
    const TrackState& s = StateOf(track);
    const int start = ChannelStart(track, g), end = ChannelEnd(track, g);
    if (end <= start) return s.low;
    const long long span = s.high - s.low;
    const long long v =
        s.low +
        ((static_cast<long long>(pixel - start) * span * 2 + (end - start)) / (2 * (end - start)));
    return static_cast<int>(std::clamp<long long>(v, s.low, s.high));
}

// Painting, the press test, the tooltip and TBM_GETTHUMBRECT all take the thumb from here, so what
// is drawn is also what can be grabbed.
RECT ThumbRect(HWND track, const Geometry& g)
{
    const int at = PixelOf(track, g, StateOf(track).position);
    const RECT r{at - kThumbWidth / 2, g.thumbStart, at - kThumbWidth / 2 + kThumbWidth,
                 g.thumbStart + g.thumbLength};
    return Vertical(track) ? RECT{r.top, r.left, r.bottom, r.right} : r;
}

// The position goes along with the two thumb codes alone, and cut to 16 bits, so a parent with a
// wider range has to ask with TBM_GETPOS. The send is synchronous and the parent may destroy the
// trackbar during it; callers with work left to do check IsWindow afterwards.
void Tell(HWND track, int code)
{
    const TrackState& s = StateOf(track);
    const WORD position =
        (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? static_cast<WORD>(s.position) : 0;
    SendMessageW(GetParent(track), Vertical(track) ? WM_VSCROLL : WM_HSCROLL,
                 MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(track));
}

// Moves the thumb without telling the parent, which is left to the caller. The value comes in 64
// bits so that position plus a step cannot wrap before it is clamped. The result says whether the
// thumb moved, and MouseMove uses it to send no TB_THUMBTRACK for a pointer move that stays on the
// same value.
bool SetPositionQuietly(HWND track, long long value)
{
    TrackState& s = StateOf(track);
    const int clamped = static_cast<int>(std::clamp<long long>(value, s.low, s.high));
    if (clamped == s.position) return false;
    s.position = clamped;
    InvalidateRect(track, nullptr, TRUE);
    return true;
}

// Has to run after every change of low or high, since std::clamp needs low <= high. A minimum of
// 150 set on the range 0 to 100 makes the range 150 to 150 and the position 150.
void ClampPosition(HWND track)
{
    TrackState& s = StateOf(track);
    if (s.high < s.low) s.high = s.low;
    SetPositionQuietly(track, s.position);
}

// Even with redraw zero the trackbar is repainted when the new range has pushed the position to
// another value.
LRESULT SetRange(HWND track, int low, int high, WPARAM redraw)
{
    TrackState& s = StateOf(track);
    s.low = low;
    s.high = high;
    ClampPosition(track);
    if (redraw) InvalidateRect(track, nullptr, TRUE);
    return 0;
}

// A value outside the range is refused. One already present still counts as success but is stored
// once.
LRESULT SetTick(HWND track, LPARAM value)
{
    TrackState& s = StateOf(track);
    const int v = static_cast<int>(value);
    if (v < s.low || v > s.high) return FALSE;
    if (std::find(s.ticks.begin(), s.ticks.end(), v) == s.ticks.end()) s.ticks.push_back(v);
    std::sort(s.ticks.begin(), s.ticks.end());
    InvalidateRect(track, nullptr, TRUE);
    return TRUE;
}

// The index counts the set ticks in rising order, without the two ends. As it is unsigned, a
// negative one turns into a huge one and also ends in -1.
LRESULT GetTick(HWND track, WPARAM index)
{
    const TrackState& s = StateOf(track);
    return index < s.ticks.size() ? s.ticks[index] : -1;
}

LRESULT SetSize(int& slot, LPARAM value)
{
    const int old = slot;
    slot = static_cast<int>(value);
    return old;
}

LRESULT GetRect(HWND track, LPARAM lParam, bool thumb)
{
    auto* out = reinterpret_cast<RECT*>(lParam);
    if (!out) return 0;
    const Geometry g = Layout(track);
    *out = thumb ? ThumbRect(track, g) : g.channel;
    return 0;
}

// The tooltip of the position, while the thumb is dragged.
void ShowPositionTip(HWND track, bool show)
{
    // Covers both a trackbar made without a tooltip and a tooltip window that has been destroyed
    // meanwhile.
    HWND tip = StateOf(track).tooltip;
    if (!IsWindow(tip)) return;
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    // Window and id together name the tool and must be the pair given in MakeTooltip, or the
    // tooltip control does not find it.
    ti.hwnd = track;
    ti.uId = reinterpret_cast<UINT_PTR>(track);
    if (!show) {
        SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
        return;
    }
    // Takes the digits from the last to the first: -25 gives "5", then "25", then the sign. The
    // magnitude is 64 bits wide because the smallest int has no positive counterpart, and the loop
    // runs at least once so that 0 yields a digit.
    const std::u16string text = [&] {
        int v = StateOf(track).position;
        std::u16string digits;
        const bool negative = v < 0;
        long long m = negative ? -static_cast<long long>(v) : v;
        do {
            digits.insert(digits.begin(), static_cast<char16_t>(u'0' + m % 10));
            m /= 10;
        } while (m);
        return negative ? u"-" + digits : digits;
    }();
    ti.lpszText = const_cast<LPWSTR>(text.c_str());
    SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    // The text is already set here, as the position told has to follow the thumb. The tip goes 24
    // pixels above the thumb's top left corner and is switched on last, in its right place.
    RECT thumb = ThumbRect(track, Layout(track));
    POINT at{thumb.left, thumb.top};
    ClientToScreen(track, &at);
    SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y - 24));
    SendMessageW(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
}

// Runs at WM_CREATE, so TBS_TOOLTIPS set on a finished trackbar makes no tooltip. The tip is a
// popup owned by the top-level window, not a child of the trackbar, which is why Forget has to
// destroy it.
void MakeTooltip(HWND track)
{
    if (!(StyleOf(track) & TBS_TOOLTIPS)) return;
    HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, u"",
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0,
                               GetAncestor(track, GA_ROOT), nullptr, nullptr, nullptr);
    if (!tip) return;
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    // With TTF_TRACK the tip does not come up by hovering but when ShowPositionTip activates it,
    // and TTF_ABSOLUTE puts it exactly where it is told.
    ti.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
    ti.hwnd = track;
    ti.uId = reinterpret_cast<UINT_PTR>(track);
    ti.lpszText = const_cast<LPWSTR>(u"");
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    StateOf(track).tooltip = tip;
}

// The parent hears of the page step even when the thumb already stood at the end and did not move.
void Page(HWND track, int direction)
{
    TrackState& s = StateOf(track);
    SetPositionQuietly(track, static_cast<long long>(s.position) + direction * s.page);
    Tell(track, direction < 0 ? TB_PAGEUP : TB_PAGEDOWN);
}

LRESULT MouseDown(HWND track, LPARAM lParam)
{
    // Changing the focus sends messages that may end in the trackbar's destruction, hence the test
    // that follows.
    if (GetFocus() != track) SetFocus(track);
    if (!IsWindow(track)) return 0;
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const Geometry g = Layout(track);
    const RECT thumb = ThumbRect(track, g);
    TrackState& s = StateOf(track);
    // Captured before the parent is told anything, so that the release of the button arrives here
    // even outside the window and EndMove can finish the move.
    SetCapture(track);
    const int pointer = Vertical(track) ? at.y : at.x;
    if (at.x >= thumb.left && at.x < thumb.right && at.y >= thumb.top && at.y < thumb.bottom) {
        s.dragging = true;
        s.dragOffset = pointer - PixelOf(track, g, s.position);
        InvalidateRect(track, nullptr, TRUE);
        ShowPositionTip(track, true);
        return 0;
    }
    // A click off the thumb pages at once and then repeats while the button is held, first after
    // 400 ms and then each 100 ms.
    s.paging = pointer < PixelOf(track, g, s.position) ? -1 : 1;
    Page(track, s.paging);
    if (IsWindow(track)) SetTimer(track, kPageTimer, kFirstPageRepeatMs, nullptr);
    return 0;
}

LRESULT MouseMove(HWND track, LPARAM lParam)
{
    TrackState& s = StateOf(track);
    if (!s.dragging) return 0;
    const Geometry g = Layout(track);
    const int pointer = Vertical(track) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
    if (SetPositionQuietly(track, ValueAt(track, g, pointer - s.dragOffset))) {
        Tell(track, TB_THUMBTRACK);
        if (IsWindow(track)) ShowPositionTip(track, true);
    }
    return 0;
}

// Ends a drag or a page repeat, whether by button release, lost capture or lost focus. A drag
// reports TB_THUMBPOSITION and then TB_ENDTRACK, a page repeat just the latter.
void EndMove(HWND track)
{
    TrackState& s = StateOf(track);
    const bool dragged = s.dragging;
    if (!dragged && !s.paging) return;
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED and so comes back into EndMove.
    // The inner call then finds nothing to end, and the parent gets one TB_ENDTRACK.
    s.dragging = false;
    s.paging = 0;
    KillTimer(track, kPageTimer);
    if (GetCapture() == track) ReleaseCapture();
    InvalidateRect(track, nullptr, TRUE);
    if (dragged) {
        ShowPositionTip(track, false);
        Tell(track, TB_THUMBPOSITION);
        if (!IsWindow(track)) return;
    }
    Tell(track, TB_ENDTRACK);
}

LRESULT PageRepeat(HWND track, WPARAM id)
{
    TrackState& s = StateOf(track);
    if (id != kPageTimer || !s.paging) return 0;
    // Setting the timer again under the same id replaces the first, longer delay with the short
    // one.
    SetTimer(track, kPageTimer, kPageRepeatMs, nullptr);
    // Paging stops once the thumb has reached the pointer.
    POINT at;
    GetCursorPos(&at);
    ScreenToClient(track, &at);
    const Geometry g = Layout(track);
    const int pointer = Vertical(track) ? at.y : at.x;
    const int thumb = PixelOf(track, g, s.position);
    // The direction stays that of the press. With the thumb's centre at 100 and paging upwards, a
    // pointer at 106 pages on and one at 105 does not. The timer runs on, so moving the pointer
    // further away resumes the paging.
    if ((s.paging < 0 && pointer < thumb - kThumbWidth / 2) ||
        (s.paging > 0 && pointer > thumb + kThumbWidth / 2))
        Page(track, s.paging);
    return 0;
}

// Each case picks the code and the target; the target may lie outside the range, since
// SetPositionQuietly clamps it. Left and up lower the value in both orientations, and the parent
// is told even if nothing moved.
LRESULT KeyDown(HWND track, WPARAM key, LPARAM lParam)
{
    TrackState& s = StateOf(track);
    int code = -1;
    long long to = s.position;
    switch (key) {
    case VK_LEFT:
    case VK_UP: code = TB_LINEUP, to -= s.line; break;
    case VK_RIGHT:
    case VK_DOWN: code = TB_LINEDOWN, to += s.line; break;
    case VK_PRIOR: code = TB_PAGEUP, to -= s.page; break;
    case VK_NEXT: code = TB_PAGEDOWN, to += s.page; break;
    case VK_HOME: code = TB_TOP, to = s.low; break;
    case VK_END: code = TB_BOTTOM, to = s.high; break;
    default: return DefWindowProcW(track, WM_KEYDOWN, key, lParam);
    }
    SetPositionQuietly(track, to);
    Tell(track, code);
    return 0;
}

// Repeats of a held key arrive as WM_KEYDOWN, so the move ends once, at the release. The keys have
// to be the same as those in KeyDown.
LRESULT KeyUp(HWND track, WPARAM key, LPARAM lParam)
{
    switch (key) {
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END: Tell(track, TB_ENDTRACK); return 0;
    default: return DefWindowProcW(track, WM_KEYUP, key, lParam);
    }
}

void PaintBackground(HWND track, HDC dc, const RECT& client)
{
    if (StyleOf(track) & TBS_TRANSPARENTBKGND) {
        // What the parent has drawn under the trackbar shows through.
        HWND parent = GetParent(track);
        RECT r;
        GetWindowRect(track, &r);
        // Two points turn the whole rectangle from screen to parent coordinates, which is where
        // the copy reads from.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        HDC under = GetDC(parent);
        BitBlt(dc, 0, 0, client.right, client.bottom, under, r.left, r.top, SRCCOPY);
        ReleaseDC(parent, under);
        return;
    }
    // The brush belongs to the parent and is therefore not deleted here; null falls back to the
    // dialog face colour.
    HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(track), WM_CTLCOLORSTATIC,
                                                         reinterpret_cast<WPARAM>(dc),
                                                         reinterpret_cast<LPARAM>(track)));
    FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_3DFACE));
}

void PaintTicks(HWND track, HDC dc, const Geometry& g)
{
    const TrackState& s = StateOf(track);
    if (StyleOf(track) & TBS_NOTICKS) return;
    // The ends come first, then the set ticks, then the automatic ones: 0 to 100 with frequency 20
    // adds 20, 40, 60 and 80. The frequency must be positive or the loop would not advance, and
    // its 64-bit counter cannot wrap near the largest int.
    std::vector<int> at{s.low, s.high};
    at.insert(at.end(), s.ticks.begin(), s.ticks.end());
    if ((StyleOf(track) & TBS_AUTOTICKS) && s.tickFrequency > 0)
        for (long long v = static_cast<long long>(s.low) + s.tickFrequency; v < s.high;
             v += s.tickFrequency)
            at.push_back(static_cast<int>(v));
    HBRUSH brush = GetSysColorBrush(COLOR_BTNTEXT);
    for (int v : at) {
        const int p = PixelOf(track, g, v);
        const int length = (v == s.low || v == s.high) ? kTickLength + 1 : kTickLength;
        RECT r = Vertical(track) ? RECT{g.tickAt, p, g.tickAt + length, p + 1}
                                 : RECT{p, g.tickAt, p + 1, g.tickAt + length};
        FillRect(dc, &r, brush);
    }
}

LRESULT Paint(HWND track)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(track, &ps);
    if (!dc) return 0;
    const TrackState& s = StateOf(track);
    RECT client;
    GetClientRect(track, &client);
    PaintBackground(track, dc, client);
    const Geometry g = Layout(track);
    RECT channel = g.channel;
    DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
    PaintTicks(track, dc, g);
    if (!(StyleOf(track) & TBS_NOTHUMB)) {
        RECT thumb = ThumbRect(track, g);
        FillRect(dc, &thumb, GetSysColorBrush(s.dragging ? COLOR_3DHILIGHT : COLOR_3DFACE));
        DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
    }
    if (s.focused) {
        RECT focus = client;
        DrawFocusRect(dc, &focus);
    }
    EndPaint(track, &ps);
    return 0;
}

// The end of a move is told to the parent, which may destroy the trackbar, so the window is tested
// before the repaint.
LRESULT FocusChanged(HWND track, bool focused)
{
    StateOf(track).focused = focused;
    if (!focused) EndMove(track);
    if (IsWindow(track)) InvalidateRect(track, nullptr, TRUE);
    return 0;
}

LRESULT Forget(HWND track, WPARAM wParam, LPARAM lParam)
{
    // The tooltip is found through the record, so it has to go before the record is dropped.
    KillTimer(track, kPageTimer);
    if (IsWindow(StateOf(track).tooltip)) DestroyWindow(StateOf(track).tooltip);
    g_tracks.Forget(track);
    return DefWindowProcW(track, WM_NCDESTROY, wParam, lParam);
}

LRESULT CALLBACK TrackbarProc(HWND track, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case TBM_GETPOS: return StateOf(track).position;
    case TBM_SETPOS: SetPositionQuietly(track, static_cast<int>(lParam)); return 0;
    case TBM_GETRANGEMIN: return StateOf(track).low;
    case TBM_GETRANGEMAX: return StateOf(track).high;
    case TBM_SETRANGE:
        // The two limits are packed as signed 16-bit halves: 0xFFF6 must become -10, not 65526.
        // The separate minimum and maximum messages carry a full int.
        return SetRange(track, static_cast<SHORT>(LOWORD(lParam)),
                        static_cast<SHORT>(HIWORD(lParam)), wParam);
    case TBM_SETRANGEMIN:
        return SetRange(track, static_cast<int>(lParam), StateOf(track).high, wParam);
    case TBM_SETRANGEMAX:
        return SetRange(track, StateOf(track).low, static_cast<int>(lParam), wParam);
    case TBM_SETTIC: return SetTick(track, lParam);
    case TBM_GETTIC: return GetTick(track, wParam);
    case TBM_CLEARTICS:
        StateOf(track).ticks.clear();
        if (wParam) InvalidateRect(track, nullptr, TRUE);
        return 0;
    case TBM_GETNUMTICS:
        // The 2 stands for the ticks at both ends, which are drawn but not stored.
        return (StyleOf(track) & TBS_NOTICKS)
                   ? 0
                   : static_cast<LRESULT>(StateOf(track).ticks.size() + 2);
    case TBM_SETTICFREQ:
        StateOf(track).tickFrequency = static_cast<int>(wParam);
        InvalidateRect(track, nullptr, TRUE);
        return 0;
    case TBM_SETPAGESIZE: return SetSize(StateOf(track).page, lParam);
    case TBM_GETPAGESIZE: return StateOf(track).page;
    case TBM_SETLINESIZE: return SetSize(StateOf(track).line, lParam);
    case TBM_GETLINESIZE: return StateOf(track).line;
    case TBM_GETTHUMBRECT: return GetRect(track, lParam, true);
    case TBM_GETCHANNELRECT: return GetRect(track, lParam, false);
    case TBM_GETTOOLTIPS: return reinterpret_cast<LRESULT>(StateOf(track).tooltip);
    case WM_CREATE: MakeTooltip(track); return 0;
    case WM_LBUTTONDOWN:
    // With CS_DBLCLKS the second of two quick presses arrives as a double click; treated
    // otherwise, fast paging clicks would be lost.
    case WM_LBUTTONDBLCLK: return MouseDown(track, lParam);
    case WM_MOUSEMOVE: return MouseMove(track, lParam);
    case WM_LBUTTONUP: EndMove(track); return 0;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != track) EndMove(track);
        return 0;
    case WM_TIMER: return PageRepeat(track, wParam);
    case WM_KEYDOWN: return KeyDown(track, wParam, lParam);
    case WM_KEYUP: return KeyUp(track, wParam, lParam);
    // Without it a dialog would take the arrow keys to move between its controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS: return FocusChanged(track, true);
    case WM_KILLFOCUS: return FocusChanged(track, false);
    case WM_ENABLE: InvalidateRect(track, nullptr, TRUE); return 0;
    // Claims the erasing as done, because Paint covers the whole client area and a separate erase
    // would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return Paint(track);
    case WM_NCDESTROY: return Forget(track, wParam, lParam);
    default: return DefWindowProcW(track, message, wParam, lParam);
    }
}

void RegisterTrackbarClass()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // The whole layout depends on the window's size, so any change of size repaints everything.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = TrackbarProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = TRACKBAR_CLASSW;
    qvplatform::RegisterSystemClass(wc, 0);
}

// Its initialiser hands the registration function over during static initialisation; the value
// itself is not read.
[[maybe_unused]] const bool g_registered =
    qvplatform::AddSystemClassProvider(&RegisterTrackbarClass);

} // namespace
