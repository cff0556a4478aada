// The layout of resizable dialogs. A dialog never gets smaller than it
// opened, and its controls follow its growth by differences: each call
// moves and stretches them by the change since the previous layout, first
// by rules keyed by control id that hold for every dialog (the buttons stay
// in the bottom-right corner, lists and text fields stretch), then by the
// rules of its template. The state of a dialog's layout is its entry on the
// open-dialog stack (app/base/dialog_runner.h); a dialog without one is not
// laid out.
#pragma once

#include <cstdint>

#include "platform/user.h"

// WM_SIZE: lays the controls out for the window's current rectangle, the
// first call recording it as the opening (minimum) size. False when the
// dialog has no entry or nothing changed.
bool HandleDialogResize(HWND dialog);
// WM_SIZING: keeps the proposed rectangle (screen coordinates, written
// back) at least at the opening size and, in the dialogs that split their
// growth into halves, at even steps; then lays the controls out for it.
// The edge is that of WM_SIZING. False when the dialog has no entry or
// nothing is to be moved.
bool LayoutDialogControls(HWND dialog, int32_t edge, RECT& proposed);

// Item operations in the dialog's own (mirrored, for a right-to-left
// dialog) client coordinates; an id the dialog lacks is skipped.
// Changes the item's size, keeping its place.
void GrowDialogItem(HWND dialog, int32_t width, int32_t height, int32_t item);
// Moves the item, keeping its size: flag 2 horizontally by x, flag 4
// vertically by y.
constexpr int32_t kMoveAcross = 2;
constexpr int32_t kMoveDown = 4;
void MoveDialogItemBy(HWND dialog, int32_t x, int32_t y, int32_t item, int32_t flags);
// Closes up a band of the dialog whose controls were taken away: every
// control below the band (client coordinates from top, height high) and
// the size grip move up by its height, the dialog gets as much shorter, and
// its new size is the opening size the layout keeps to. Nothing for a
// height of 0 or less.
void CloseDialogBand(HWND dialog, int32_t top, int32_t height);

// Sent to the current tab page after its dialog laid it out, so that it
// lays out its own contents.
constexpr UINT kLayOutTabPageMessage = WM_APP + 59;
