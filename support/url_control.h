// The hyperlink label: a static control subclassed to show its text
// underlined in a link colour, with the hand cursor, that opens its address
// through the shell when clicked (or, when focusable, on Space). Mouse
// messages also reach the static's own procedure, so a static with the
// notify style still tells its dialog of the click (WM_COMMAND,
// STN_CLICKED), also when it has no address to open.
#pragma once

#include "support/exports.h"

// Flags of urlctrl_set.
#define URLCTRL_VISITED 0x10   // drawn in the visited colour; set once the link was opened
#define URLCTRL_FOCUSABLE 0x20 // tab stop, focus rectangle, Space opens the link
#define URLCTRL_FIT 0x40       // sized to its text whenever text or font change

// The longest address kept, in units; a longer one is cut.
#define URLCTRL_MAX_URL 259

QV_EXTERN_C_BEGIN

// Makes the static control a hyperlink (subclassing it once) with the
// address, the link colour (null: blue 0xFF0000), the visited colour (null:
// purple 0x800080) and the flags; takes away the border and tab-stop
// styles, adds the notify style, and the tab stop again when focusable;
// fits it when URLCTRL_FIT is set; repaints it. 1; 0 when control is not a
// window.
QVSUPPORT_API INT urlctrl_set(HWND control, INT id, LPCWSTR url, const COLORREF* linkColour,
                              const COLORREF* visitedColour, DWORD flags);
// Sizes the control to its text in its font (2 pixels more each way when
// focusable, for the focus rectangle) and repaints it. 1; 0 when control is
// not a window.
QVSUPPORT_API INT urlctrl_fit(HWND control);
// urlctrl_set of a dialog item with the default colours, focusable and
// fitted.
QVSUPPORT_API INT StaticToURLControl(HWND dialog, INT itemId, LPCWSTR url);

QV_EXTERN_C_END
