// Helpers for the program's dialogs: placing windows on the screen, moving,
// enabling and repainting dialog items, the colour and font of heading
// labels, a size grip, and tab pages laid over a tab control.
//
// Every routine answers 0 (or null) for a null or destroyed window, or an
// item the dialog does not have, and then changes nothing.
#pragma once

#include "platform/dialog.h"
#include "support/exports.h"

QV_EXTERN_C_BEGIN

// Without a parent (or with the desktop as parent): centres the window on
// the primary screen. Otherwise centres it over the parent's window
// rectangle and keeps it inside the virtual screen (all monitors): a window
// that would pass the right or bottom edge is moved back to end there, then
// one that would pass the left or top edge is moved to start there. The
// size stays. 1 when placed.
QVSUPPORT_API INT CenterDialog(HWND window);
// The same keeping inside the virtual screen applied to *x and *y for a
// window of the given size. 0 for a null pointer.
QVSUPPORT_API INT FitWindowOnScreen(INT* x, INT* y, INT width, INT height);
// Moves a dialog item by (dx, dy) in the dialog's client coordinates and
// changes its size by (dwidth, dheight); it is not moved when dx and dy are
// 0, not sized when dwidth and dheight are 0.
QVSUPPORT_API INT MoveDialogItem(HWND dialog, INT itemId, INT dx, INT dy, INT dwidth, INT dheight);
// Enables or disables a dialog item; disabling the item that has the focus
// first moves the focus on to the next control.
QVSUPPORT_API INT EnableDialogItem(HWND dialog, INT itemId, BYTE enable);
// Invalidates all of the window, erasing its background.
QVSUPPORT_API INT ForceRedraw(HWND window);
// Invalidates the item's rectangle in the dialog, with erasing, and paints
// the dialog at once.
QVSUPPORT_API INT ForceDlgItemRedraw(HWND dialog, INT itemId);
// For WM_CTLCOLORSTATIC: the heading labels firstId..lastId are drawn in
// navy on a transparent background, in the bold message font of the
// system, which the module keeps (one heading font at a time, replaced at
// each call). Answers the hollow brush for them, null for any other control
// or when high contrast is on, so that the dialog draws it as usual.
QVSUPPORT_API HBRUSH RecolorDialogHeaders(HWND dialog, HDC dc, HWND control, INT firstId, INT lastId);
// A visible size box in the bottom-right corner of the dialog's client
// area, with the given id; it shows the diagonal sizing cursor and swallows
// context-menu requests. Null when it cannot be made.
QVSUPPORT_API HWND CreateDialogResizer(HINSTANCE instance, HWND dialog, INT controlId);

// A modeless page made from a dialog template of the instance, with the tab
// control tabControlId as its creation parent and creation parameter; it
// then gets the control-parent style and the dialog as its parent. Null
// when the dialog lacks that tab control or the page cannot be made.
QVSUPPORT_API HWND CreateTabbedDialog(HWND dialog, HINSTANCE instance, LPCWSTR templateName, INT tabControlId,
                                      DLGPROC procedure);
// The same from a template in memory, made in the module's instance.
QVSUPPORT_API HWND CreateTabbedDialogIndirect(HWND dialog, LPCDLGTEMPLATEW dialogTemplate, INT tabControlId,
                                              DLGPROC procedure);
// Places the page over the tab control's display area, in the client
// coordinates of the page's parent; with rightToLeft, the horizontal offset
// is measured from that parent's right edge, as in a mirrored dialog. When
// the tab control is enabled, visual styles are on and themed is set, the
// page gets the themed tab background. 1 when placed.
QVSUPPORT_API INT InitDialogTab(BYTE rightToLeft, HWND page, HWND tabControl, BYTE themed);

QV_EXTERN_C_END
