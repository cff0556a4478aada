// Geometry of windows: where a window and its client area lie on the screen
// (with right-to-left mirroring), the default non-client layout, z-order and
// the one road by which position, size, order and visibility change.
#pragma once

#include "platform/user/window_store.h"

namespace qvplatform {

// Flags of WM_WINDOWPOSCHANGED that say the client area kept its place or
// size, so that the default procedure knows whether to send WM_MOVE and
// WM_SIZE.
constexpr UINT kSwpNoClientSize = 0x0800;
constexpr UINT kSwpNoClientMove = 0x1000;

bool IsMirrored(const Window* window);
RECT WindowScreenRect(const Window* window);
RECT ClientScreenRect(const Window* window);
POINT ClientToScreenPoint(const Window* window, POINT point);
POINT ScreenToClientPoint(const Window* window, POINT point);

// The client rectangle that the default non-client layout leaves inside a
// window rectangle.
RECT DefaultClientRect(const Window* window, const RECT& windowRect);
// Asks the window (WM_NCCALCSIZE) for its client area and keeps the insets.
void UpdateInsets(Window* window, bool sizeChanging, WINDOWPOS* pos, const RECT& oldRect);
LRESULT DefaultHitTest(const Window* window, POINT screen);

// The default caption band in window coordinates (empty: no caption). It
// lies between the two side frames, so it reads the same in either
// direction.
RECT CaptionRectOf(const Window* window);
RECT CaptionRectOf(HWND window);

// A button of the default caption: the part it answers to WM_NCHITTEST and
// its rectangle in window coordinates, in the window's own reading
// direction (a mirrored window has its buttons at the left). A box the
// style lacks is shown greyed beside the one it has, and does nothing.
struct CaptionButton {
    LRESULT hit = HTNOWHERE; // HTCLOSE, HTMAXBUTTON or HTMINBUTTON
    RECT rect{};
    bool enabled = true;
};
// The caption's buttons from its reading end inwards: close, maximise (or
// restore), minimise; how many there are. Only a window with the window
// menu has them; a tool window has the close button only.
int CaptionButtonsOf(const Window* window, CaptionButton (&buttons)[3]);
int CaptionButtonsOf(HWND window, CaptionButton (&buttons)[3]);
// The system command that a release over a part of the frame gives: 0 where
// the window shows no enabled button for that part.
UINT CaptionButtonCommand(HWND window, LRESULT hit);

// Places a window in its parent's list of children: in front (top of the
// z-order, within the topmost band the window belongs to) or at the back.
void LinkChild(Window* parent, Window* window, bool front);
void UnlinkChild(Window* window);

// SetWindowPos on a record. stateChanged forces WM_SIZE (a window that was
// minimised, maximised or restored reports its new state even when its
// size stays the same).
BOOL SetWindowPosRecord(Window* window, HWND insertAfter, int x, int y, int cx, int cy,
                        UINT flags, bool stateChanged = false);
BOOL ShowWindowRecord(Window* window, int command);

// WM_SIZE's wParam for the window's state.
WPARAM SizeKind(const Window* window);
// Sends WM_SIZE and WM_MOVE with the window's client size and place.
void SendSizeAndMove(Window* window);

// The deepest visible, enabled window under a screen point (null: none).
Window* WindowAtPoint(POINT screen);

} // namespace qvplatform
