// The "msctls_progress32" class: a bar that fills from the low end of its
// range to its position, in blocks or smoothly. Positions are kept inside
// the range.
#include "platform/comctl/control_common.h"
#include "platform/user/control_state.h"
#include "platform/user/window_store.h"

#include <algorithm>

namespace {

// Implements a progress bar window whose state is held per window handle in g_bars. ProgressProc
// receives each message and hands it to a small handler that changes the state, invalidates the
// window where its look may change, and returns the previous value. Drawing happens later in
// Paint, which reads only the stored state and the window's styles. SetRange and SetPosition both
// clamp, so the other code can rely on the position lying between the two ends.
struct ProgressState
{
    int low = 0;
    int high = 100;
    int position = 0;
    int step = 10;
    COLORREF bar = CLR_DEFAULT;
    COLORREF background = CLR_DEFAULT;
};

qvplatform::ControlState<ProgressState> g_bars;

ProgressState& StateOf(HWND bar)
{
    return g_bars.Of(bar);
}

LRESULT Range16(const ProgressState& s)
{
    return MAKELONG(static_cast<WORD>(s.low), static_cast<WORD>(s.high));
}

LRESULT SetRange(HWND bar, int low, int high)
{
    ProgressState& s = StateOf(bar);
    const LRESULT old = Range16(s);
    s.low = low;
    s.high = high;
    // std::clamp needs its lower bound first, so the ends are sorted in case the caller gave them
    // reversed. Shrinking 0..100 to 0..50 moves a position of 80 to 50.
    s.position = std::clamp(s.position, std::min(low, high), std::max(low, high));
    InvalidateRect(bar, nullptr, TRUE);
    return old;
}

LRESULT SetPosition(HWND bar, long long position)
{
    ProgressState& s = StateOf(bar);
    const int old = s.position;
    // Clamping in 64 bits before narrowing lets PBM_DELTAPOS and StepIt pass sums that would
    // overflow an int.
    s.position = static_cast<int>(
        std::clamp<long long>(position, std::min(s.low, s.high), std::max(s.low, s.high)));
    if (s.position != old) InvalidateRect(bar, nullptr, TRUE);
    return old;
}

// A step past the high end starts again from the low end.
LRESULT StepIt(HWND bar)
{
    ProgressState& s = StateOf(bar);
    const int old = s.position;
    long long next = static_cast<long long>(s.position) + s.step;
    // With range 0..100 and step 10, 95 becomes 105 and wraps to 5, while 90 stops at exactly 100.
    // The max keeps the divisor from being zero when both ends are equal.
    if (next > s.high) next = s.low + (next - s.high) % std::max(1, s.high - s.low);
    if (next < s.low) next = s.high;
    SetPosition(bar, next);
    return old;
}

LRESULT GetRange(HWND bar, WPARAM wantLow, LPARAM lParam)
{
    const ProgressState& s = StateOf(bar);
    if (auto* out = reinterpret_cast<PBRANGE*>(lParam)) *out = PBRANGE{s.low, s.high};
    return wantLow ? s.low : s.high;
}

LRESULT SetColour(HWND bar, COLORREF& slot, LPARAM colour)
{
    const COLORREF old = slot;
    slot = static_cast<COLORREF>(colour);
    InvalidateRect(bar, nullptr, TRUE);
    return static_cast<LRESULT>(old);
}

void FillWith(HDC dc, const RECT& r, COLORREF colour, int fallback)
{
    // System brushes belong to the system and must not be deleted, unlike the brush created below.
    if (colour == CLR_DEFAULT) {
        FillRect(dc, &r, GetSysColorBrush(fallback));
        return;
    }
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

LRESULT Paint(HWND bar)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(bar, &ps);
    if (!dc) return 0;
    const ProgressState& s = StateOf(bar);
    const LONG style = GetWindowLongW(bar, GWL_STYLE);
    RECT client;
    GetClientRect(bar, &client);
    FillWith(dc, client, s.background, COLOR_3DFACE);
    RECT edge = client;
    DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    RECT inside{client.left + 2, client.top + 2, client.right - 2, client.bottom - 2};
    const bool vertical = (style & PBS_VERTICAL) != 0;
    const int length = vertical ? inside.bottom - inside.top : inside.right - inside.left;
    const int span = s.high - s.low;
    // The product is widened before dividing: range 0..200, position 50 and length 96 give 24
    // pixels. An empty or reversed range fills nothing.
    const int filled =
        span > 0 && length > 0
            ? static_cast<int>(static_cast<long long>(s.position - s.low) * length / span)
            : 0;
    const int thickness = vertical ? inside.right - inside.left : inside.bottom - inside.top;
    // A thickness of 12 gives blocks of 8 with gaps of 2, so 24 filled pixels become 0-8, 10-18
    // and a cut-off 20-24. Smooth style makes one block of the full length.
    const int block = (style & PBS_SMOOTH) ? length : std::max(2, thickness * 2 / 3);
    const int gap = (style & PBS_SMOOTH) ? 0 : 2;
    for (int at = 0; at < filled; at += block + gap) {
        const int end = std::min(filled, at + block);
        // Offsets count from the low end, which is the bottom of a vertical bar.
        RECT r = vertical ? RECT{inside.left, inside.bottom - end, inside.right, inside.bottom - at}
                          : RECT{inside.left + at, inside.top, inside.left + end, inside.bottom};
        FillWith(dc, r, s.bar, COLOR_HIGHLIGHT);
    }
    EndPaint(bar, &ps);
    return 0;
}

LRESULT Forget(HWND bar, WPARAM wParam, LPARAM lParam)
{
    g_bars.Forget(bar);
    return DefWindowProcW(bar, WM_NCDESTROY, wParam, lParam);
}

LRESULT CALLBACK ProgressProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The short form takes two unsigned 16-bit ends.
    case PBM_SETRANGE: return SetRange(bar, LOWORD(lParam), HIWORD(lParam));
    case PBM_SETRANGE32: return SetRange(bar, static_cast<int>(wParam), static_cast<int>(lParam));
    case PBM_GETRANGE: return GetRange(bar, wParam, lParam);
    case PBM_SETPOS: return SetPosition(bar, static_cast<int>(wParam));
    case PBM_DELTAPOS:
        return SetPosition(bar, static_cast<long long>(StateOf(bar).position) +
                                    static_cast<int>(wParam));
    case PBM_GETPOS: return StateOf(bar).position;
    case PBM_SETSTEP: {
        const int old = StateOf(bar).step;
        StateOf(bar).step = static_cast<int>(wParam);
        return old;
    }
    case PBM_STEPIT: return StepIt(bar);
    case PBM_SETBARCOLOR: return SetColour(bar, StateOf(bar).bar, lParam);
    case PBM_SETBKCOLOR: return SetColour(bar, StateOf(bar).background, lParam);
    // Paint fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return Paint(bar);
    case WM_NCDESTROY: return Forget(bar, wParam, lParam);
    default: return DefWindowProcW(bar, message, wParam, lParam);
    }
}

void RegisterProgressClass()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ProgressProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = PROGRESS_CLASSW;
    qvplatform::RegisterSystemClass(wc, 0);
}

// The constant exists for its initialiser, which hands over the registration function during
// static initialisation.
[[maybe_unused]] const bool g_registered =
    qvplatform::AddSystemClassProvider(&RegisterProgressClass);

} // namespace
