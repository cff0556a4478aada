// TrackMouseEvent: one tracked window per thread, as the program uses it
// (hover buttons ask for a leave while hot and for a hover once left; the
// tooltips watch their tools). Hover runs on the layer's clock, so tests
// move it with the test clock.
#include "platform/user/mouse_tracking.h"

#include "platform/core/clock.h"
#include "platform/core/last_error.h"
#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/position.h"

#include <cstdlib>

using qvplatform::FailWith;
using qvplatform::Window;

namespace {

// The one request in force; a null window means there is none. The TME_HOVER and TME_LEAVE bits
// stand for messages still owed: each is cleared when its message is posted, and DropIfDone resets
// the whole once neither is left.
struct Tracking
{
    HWND window = nullptr;
    DWORD flags = 0; // TME_HOVER, TME_LEAVE, TME_NONCLIENT
    DWORD hoverTime = 0;
    POINT hoverStart{0, 0};
    uint64_t hoverDue = UINT64_MAX; // UINT64_MAX: waiting for the pointer to come back
};

Tracking g_tracking;
// While this is set, PointerOver and PointerWindow disregard the cursor position, which may still
// lie inside a window's rectangle.
bool g_pointerOutside = false;

DWORD DefaultHoverTime()
{
    UINT ms = 400;
    SystemParametersInfoW(SPI_GETMOUSEHOVERTIME, 0, &ms, 0);
    return ms;
}

// Whether the pointer lies over the part of the window that is tracked:
// its client area, or its whole window for the non-client kind.
bool PointerOver(const Tracking& t)
{
    if (g_pointerOutside) return false;
    Window* tracked = qvplatform::PeekWindowRecord(t.window);
    if (!tracked) return false;
    const POINT at = qvplatform::CursorPosition();
    Window* under = qvplatform::WindowAtPoint(at);
    // The match is exact: a pointer over a child window does not count as being over the parent.
    if (under != tracked) return false;
    if (t.flags & TME_NONCLIENT) return true;
    const POINT client = qvplatform::ScreenToClientPoint(tracked, at);
    RECT r;
    GetClientRect(t.window, &r);
    return client.x >= r.left && client.x < r.right && client.y >= r.top && client.y < r.bottom;
}

// Half the width counts to each side: with the starting value of 4, a pointer that began at x 100
// is still inside from 98 to 102.
bool InHoverRectangle(POINT start, POINT now)
{
    UINT width = 4, height = 4;
    SystemParametersInfoW(SPI_GETMOUSEHOVERWIDTH, 0, &width, 0);
    SystemParametersInfoW(SPI_GETMOUSEHOVERHEIGHT, 0, &height, 0);
    return std::abs(now.x - start.x) <= static_cast<int>(width / 2) &&
           std::abs(now.y - start.y) <= static_cast<int>(height / 2);
}

void RestartHover()
{
    g_tracking.hoverStart = qvplatform::CursorPosition();
    g_tracking.hoverDue = qvplatform::ClockMilliseconds() + g_tracking.hoverTime;
}

void PostLeave(HWND window, DWORD flags)
{
    qvplatform::PostToQueue(window, (flags & TME_NONCLIENT) ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0,
                            0);
}

// TME_NONCLIENT alone does not keep a request alive, since it says which area is tracked and not
// what is owed.
void DropIfDone()
{
    if (!(g_tracking.flags & (TME_HOVER | TME_LEAVE))) g_tracking = Tracking{};
}

} // namespace

namespace qvplatform {

namespace {

// What a change of the pointer's place does to the request.
void PointerChanged()
{
    if (!g_tracking.window) return;
    // A request for a destroyed window is dropped without a leave message, as there is nobody left
    // to receive it.
    if (!PeekWindowRecord(g_tracking.window)) {
        g_tracking = Tracking{};
        return;
    }
    if (!PointerOver(g_tracking)) {
        if (g_tracking.flags & TME_LEAVE) {
            PostLeave(g_tracking.window, g_tracking.flags);
            // Clearing the bit makes one request yield one leave message; the window has to ask
            // again for the next.
            g_tracking.flags &= ~static_cast<DWORD>(TME_LEAVE);
        }
        // A hover waits until the pointer comes back.
        g_tracking.hoverDue = UINT64_MAX;
        DropIfDone();
        return;
    }
    // Restarts the countdown when the pointer has come back or has strayed out of the rectangle.
    // Smaller moves leave the due time as it is, so a slightly trembling hand still produces a
    // hover.
    if ((g_tracking.flags & TME_HOVER) &&
        (g_tracking.hoverDue == UINT64_MAX ||
         !InHoverRectangle(g_tracking.hoverStart, CursorPosition()))) {
        RestartHover();
    }
}

} // namespace

void MouseTrackingMoved(POINT)
{
    g_pointerOutside = false;
    PointerChanged();
}

void MouseTrackingLeftHost()
{
    g_pointerOutside = true;
    PointerChanged();
}

HWND PointerWindow()
{
    if (g_pointerOutside) return nullptr;
    Window* w = WindowAtPoint(CursorPosition());
    return w ? w->handle : nullptr;
}

void PostDueMouseHover()
{
    if (!(g_tracking.flags & TME_HOVER) || g_tracking.hoverDue == UINT64_MAX) return;
    if (ClockMilliseconds() < g_tracking.hoverDue) return;
    Window* tracked = PeekWindowRecord(g_tracking.window);
    if (!tracked) {
        g_tracking = Tracking{};
        return;
    }
    // A window can move, hide or be covered under a resting pointer, and no pointer move reports
    // that, so the place is checked again. The request stays and waits for the next move over the
    // window.
    if (!PointerOver(g_tracking)) {
        g_tracking.hoverDue = UINT64_MAX;
        return;
    }
    const bool nonClient = (g_tracking.flags & TME_NONCLIENT) != 0;
    const POINT at = CursorPosition();
    const POINT client = ScreenToClientPoint(tracked, at);
    if (nonClient) {
        PostToQueue(g_tracking.window, WM_NCMOUSEHOVER, HTCLIENT,
                    MAKELPARAM(static_cast<SHORT>(at.x), static_cast<SHORT>(at.y)));
    } else {
        PostToQueue(g_tracking.window, WM_MOUSEHOVER, MouseKeyFlags(),
                    MAKELPARAM(static_cast<SHORT>(client.x), static_cast<SHORT>(client.y)));
    }
    g_tracking.flags &= ~static_cast<DWORD>(TME_HOVER);
    g_tracking.hoverDue = UINT64_MAX;
    DropIfDone();
}

// UINT64_MAX covers both having no hover request and having one that waits for the pointer, since
// neither gives a moment to wake up for.
uint64_t NextMouseHoverDue()
{
    return (g_tracking.flags & TME_HOVER) ? g_tracking.hoverDue : UINT64_MAX;
}

} // namespace qvplatform

QV_EXTERN_C BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT track)
{
    if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT))
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    if (track->dwFlags & TME_QUERY) {
        const bool live = g_tracking.window && qvplatform::PeekWindowRecord(g_tracking.window);
        track->dwFlags = live ? g_tracking.flags : 0;
        track->hwndTrack = live ? g_tracking.window : nullptr;
        track->dwHoverTime = live ? g_tracking.hoverTime : 0;
        return TRUE;
    }
    if (qvplatform::IsForeignHandle(track->hwndTrack))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    Window* w = qvplatform::FindWindowRecord(track->hwndTrack);
    if (!w) return FALSE;
    if (w->thread != GetCurrentThreadId()) return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    const DWORD kinds = track->dwFlags & (TME_HOVER | TME_LEAVE);
    const DWORD nonClient = track->dwFlags & TME_NONCLIENT;
    if (track->dwFlags & TME_CANCEL) {
        // A cancel for another window or for the other area, client against non-client, leaves the
        // request alone but still answers TRUE.
        if (g_tracking.window == w->handle && (g_tracking.flags & TME_NONCLIENT) == nonClient) {
            g_tracking.flags &= ~kinds;
            DropIfDone();
        }
        return TRUE;
    }
    // A request for a different window or area replaces the old one, and the former window gets no
    // leave message for it.
    if (g_tracking.window != w->handle || (g_tracking.flags & TME_NONCLIENT) != nonClient) {
        g_tracking = Tracking{};
        g_tracking.window = w->handle;
    }
    // Must come before PointerOver, which reads this bit to choose between the client area and the
    // whole window.
    g_tracking.flags |= nonClient;
    const bool over = PointerOver(g_tracking);
    if (kinds & TME_LEAVE) {
        // A window the pointer is not over has been left already.
        if (over)
            g_tracking.flags |= TME_LEAVE;
        else
            PostLeave(w->handle, nonClient);
    }
    if (kinds & TME_HOVER) {
        g_tracking.flags |= TME_HOVER;
        // Asking again while a hover is pending starts the countdown afresh from the present
        // pointer position.
        g_tracking.hoverTime =
            track->dwHoverTime == HOVER_DEFAULT ? DefaultHoverTime() : track->dwHoverTime;
        if (over)
            RestartHover();
        else
            g_tracking.hoverDue = UINT64_MAX;
    }
    // Clears the record when nothing is owed, as after a leave that was posted at once with no
    // hover asked for.
    DropIfDone();
    return TRUE;
}
