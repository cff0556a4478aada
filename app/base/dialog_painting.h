// The program's own look of its dialogs: group boxes with a rounded double
// frame and a dark-blue caption, heading labels in dark blue with the bold
// label font, icon buttons chosen by control id, and thin separator lines
// in place of two placeholder items; and, in a right-to-left interface,
// every dialog mirrored. The high-contrast display profile keeps the
// system's look.
//
// Called when a dialog is set up and from the message contract of every
// dialog procedure (WM_DRAWITEM, WM_CTLCOLORSTATIC).
#pragma once

#include <cstdint>

#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/user.h"

// Text colour of group-box captions and heading labels (red 0, green 0,
// blue 128).
constexpr COLORREF kHeadingColour = 0x800000;
// The heading labels of the templates, and the two separator placeholders:
// a vertical line along the left edge (the right edge when right to left)
// and a horizontal line along the top edge.
constexpr int32_t kFirstHeadingItem = 8532;
constexpr int32_t kLastHeadingItem = 8548;
constexpr int32_t kVerticalSeparatorItem = 8531;
constexpr int32_t kHorizontalSeparatorItem = 8565;
// The graph window answers this with the colour its icon buttons sit on.
constexpr UINT kGraphButtonBackgroundMessage = WM_APP + 79;
constexpr char16_t kGraphWindowClass[] = u"{F9F90313-C985-4A93-9001-B868119956C5}";

// Gives every group box of the dialog GroupBoxProc, in the normal display
// profile on a system of version 6.0 or later.
void HookGroupBoxes(HWND dialog);
LRESULT CALLBACK GroupBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam);
// The size grip's procedure: the diagonal sizing cursor, no context help.
LRESULT CALLBACK SizeGripProc(HWND grip, UINT message, WPARAM wParam, LPARAM lParam);
// Subclasses a control with one of the procedures above, keeping the
// previous procedure in the control's user data; the control puts it back
// when it is destroyed.
void SubclassWithPreviousInUserData(HWND control, WNDPROC procedure);
// WM_CTLCOLORSTATIC: the heading labels' colours and font; null (the dialog
// manager's default) for every other control and in high contrast.
HBRUSH HandleDialogCtlColor(HWND dialog, HDC dc, HWND control);
// WM_DRAWITEM of dialogs and of the graph window: the separators and the
// icon buttons of the icon table; other items are not drawn.
void DrawOwnerDrawnButton(HWND window, const DRAWITEMSTRUCT* item);
// The icon a button of the control id shows, or -1 for an id the table
// does not hold.
int32_t IconIndexOfButton(int32_t controlId);
// A one-pixel line in the button-shadow colour along an edge of the item,
// drawn on the item: its top edge, or its left edge (the right edge in a
// right-to-left interface).
void DrawItemSeparator(HWND dialog, int32_t item, bool horizontal);
// Right-to-left interface only: mirrors the dialog and every child.
void MirrorDialog(HWND dialog);
void MirrorDialogChild(HWND child, HWND dialog);
// Adds the right-to-left layout to a window; a null window is ignored.
void MirrorWindowLayout(HWND window);
