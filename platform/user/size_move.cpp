/*
 * Resizes or moves a window in step with the mouse, letting the window adjust each rectangle
 * before it is applied. A drag is begun by one of the two Begin functions, which record the press
 * and take the capture; each mouse move then turns the pointer's travel into a rectangle, and a
 * button event ends the drag. The single shared g_drag allows one drag at a time. A resize that
 * arrives as a finished rectangle goes through the same message step once, without touching g_drag
 * or the capture.
 */
#include "platform/user/size_move.h"

#include <algorithm>

#include "platform/user.h"

namespace qvplatform {
namespace {

// Both start values stay fixed in screen coordinates, so each move is worked out from the press
// and a window's corrections don't add up from step to step.
struct SizeDrag {
    HWND window = nullptr;
    UINT edge = 0;
    POINT start{};
    RECT startRect{};
    bool move = false;
};
// A null window means no drag is running.
SizeDrag g_drag;

bool MovesLeft(UINT edge) { return edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT; }
bool MovesRight(UINT edge) { return edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT; }
bool MovesTop(UINT edge) { return edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT; }
bool MovesBottom(UINT edge) { return edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT; }

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Sends WM_SIZING and applies what the window wrote back; false when the
// window went away meanwhile.
bool SizeStep(HWND window, UINT edge, RECT proposed, bool move = false)
{
    // The window may edit the rectangle in place through lParam, and its handler may also destroy
    // the window, hence the check that follows.
    SendMessageW(window, move ? WM_MOVING : WM_SIZING, edge, reinterpret_cast<LPARAM>(&proposed));
    if (!IsWindow(window)) return false;
    // A rectangle turned inside out is kept at no size rather than flipped.
    proposed.right = std::max(proposed.right, proposed.left);
    proposed.bottom = std::max(proposed.bottom, proposed.top);
    RECT now{};
    GetWindowRect(window, &now);
    if (SameRect(now, proposed)) return true;
    POINT corner{proposed.left, proposed.top};
    // SetWindowPos places a child in its parent's client coordinates. With the client origin at
    // (100, 50), a screen corner of (130, 90) becomes (30, 40); the size needs no conversion.
    if ((GetWindowLongW(window, GWL_STYLE) & WS_CHILD) && GetParent(window)) {
        ScreenToClient(GetParent(window), &corner);
    }
    SetWindowPos(window, nullptr, corner.x, corner.y, proposed.right - proposed.left,
                 proposed.bottom - proposed.top, SWP_NOZORDER | SWP_NOACTIVATE);
    return IsWindow(window) != FALSE;
}

// The state is cleared before the capture is released and the message sent, because both can run
// window code, which must find no drag in progress.
void EndDrag()
{
    const HWND window = g_drag.window;
    g_drag = SizeDrag{};
    if (GetCapture() == window) ReleaseCapture();
    if (IsWindow(window)) SendMessageW(window, WM_EXITSIZEMOVE, 0, 0);
}

} // namespace

bool BeginSizeDrag(HWND window, UINT edge, POINT start)
{
    if (g_drag.window || edge < WMSZ_LEFT || edge > WMSZ_BOTTOMRIGHT || !IsWindow(window)) return false;
    RECT rect{};
    if (!GetWindowRect(window, &rect)) return false;
    SendMessageW(window, WM_ENTERSIZEMOVE, 0, 0);
    if (!IsWindow(window)) return false;
    g_drag = SizeDrag{window, edge, start, rect};
    // The window keeps the pointer for the drag, so that no other window
    // hears the moves.
    SetCapture(window);
    return true;
}

bool BeginMoveDrag(HWND window, POINT start)
{
    if (g_drag.window || !IsWindow(window)) return false;
    RECT rect{};
    if (!GetWindowRect(window, &rect)) return false;
    SendMessageW(window, WM_ENTERSIZEMOVE, 0, 0);
    if (!IsWindow(window)) return false;
    // Edge 0 is no WMSZ code; the move flag selects the branch that shifts all four sides.
    g_drag = SizeDrag{window, 0, start, rect, true};
    SetCapture(window);
    return true;
}

bool SizeDragActive() { return g_drag.window != nullptr; }

bool SizeDragMouseMove(POINT screen)
{
    if (!g_drag.window) return false;
    const HWND window = g_drag.window;
    // The capture taken away (a menu, a message box) ends the drag.
    if (!IsWindow(window) || GetCapture() != window) {
        EndDrag();
        return false;
    }
    const int dx = screen.x - g_drag.start.x;
    const int dy = screen.y - g_drag.start.y;
    RECT proposed = g_drag.startRect;
    if (g_drag.move) {
        proposed.left += dx;
        proposed.right += dx;
        proposed.top += dy;
        proposed.bottom += dy;
        // The window is gone, so the drag is dropped without WM_EXITSIZEMOVE.
        if (!SizeStep(window, 0, proposed, true)) {
            g_drag = SizeDrag{};
            if (GetCapture() == window) ReleaseCapture();
        }
        return true;
    }
    // A dragged side stops at the opposite one: with sides at 100 and 300 and dx 250, left becomes
    // 300, not 350, and the width is 0.
    if (MovesLeft(g_drag.edge)) proposed.left = std::min(proposed.left + dx, proposed.right);
    if (MovesRight(g_drag.edge)) proposed.right = std::max(proposed.right + dx, proposed.left);
    if (MovesTop(g_drag.edge)) proposed.top = std::min(proposed.top + dy, proposed.bottom);
    if (MovesBottom(g_drag.edge)) proposed.bottom = std::max(proposed.bottom + dy, proposed.top);
    if (!SizeStep(window, g_drag.edge, proposed)) {
        g_drag = SizeDrag{};
        if (GetCapture() == window) ReleaseCapture();
    }
    return true;
}

bool SizeDragMouseButton(int button, bool down)
{
    if (!g_drag.window) return false;
    // The left button's release ends the drag; any other press ends it too
    // and is then heard as usual.
    EndDrag();
    return button == 0 && !down;
}

RECT SizeFromDisplay(HWND window, RECT proposed)
{
    RECT now{};
    if (!GetWindowRect(window, &now)) return proposed;
    // The edge is the one that moved; a resize from a corner moves two.
    const bool left = proposed.left != now.left;
    const bool top = proposed.top != now.top;
    const bool right = proposed.right != now.right;
    const bool bottom = proposed.bottom != now.bottom;
    // This default stands when right and bottom both moved, or nothing did. Left is tested first:
    // from (100, 100, 400, 300) to (80, 100, 400, 320), left and bottom differ, giving
    // WMSZ_BOTTOMLEFT.
    UINT edge = WMSZ_BOTTOMRIGHT;
    if (left) edge = top ? WMSZ_TOPLEFT : (bottom ? WMSZ_BOTTOMLEFT : WMSZ_LEFT);
    else if (top) edge = right ? WMSZ_TOPRIGHT : WMSZ_TOP;
    else if (!right && bottom) edge = WMSZ_BOTTOM;
    else if (right && !bottom) edge = WMSZ_RIGHT;
    SendMessageW(window, WM_ENTERSIZEMOVE, 0, 0);
    if (!IsWindow(window)) return proposed;
    if (!SizeStep(window, edge, proposed)) return proposed;
    SendMessageW(window, WM_EXITSIZEMOVE, 0, 0);
    // SizeStep worked on its own copy, so the size the window settled on has to be read back;
    // proposed is the answer if the window is gone.
    RECT after = proposed;
    if (IsWindow(window)) GetWindowRect(window, &after);
    return after;
}

} // namespace qvplatform
