// The balloon that tells a user what is wrong with a dialog entry, next to
// the control; the caption strip drawn above a child window; the control
// points of a smooth Bezier spline.
#pragma once

#include "support/exports.h"

// AlertWindowEx flags.
#define ALERT_PLAIN_BOX 0x10000000u  // a plain box without the pointer
#define ALERT_CENTRED 0x20000000u    // centred over the dialog
#define ALERT_NO_FLIP 0x40000000u    // never moved to the other side of the control

// The colour that the balloon's window shows as transparent.
#define ALERT_COLOUR_KEY 0x010101u
// The longest message a balloon shows, in units; longer ones are cut.
#define ALERT_MAX_TEXT 1023

QV_EXTERN_C_BEGIN

// Shows a balloon with a bold title (none when empty or null) and a message
// whose lines are separated by carriage returns, pointing at the dialog item
// anchorId (at the mouse cursor when anchorId is 0 or negative, or names no
// control). It closes at the next click or key press; the dialog item
// focusId (none when 0) then gets the focus, and a typed character. Answers
// the balloon window, or null with an empty message or short memory.
QVSUPPORT_API HWND AlertWindowEx(HWND dialog, INT anchorId, INT focusId, LPCWSTR text, LPCWSTR title,
                                 DWORD flags);
// A balloon titled "Check input" at the control, with the message of the
// string resource stringId of the program.
QVSUPPORT_API HWND AlertWindow(HWND dialog, INT controlId, UINT stringId);

// Draws the caption strip of the given height above the child window, in
// the parent's client area (on dc, or on the parent's own context when dc
// is null), with the child's window text; active marks it with a line in
// the active caption colour. Answers the status of the last drawing call.
QVSUPPORT_API INT cmdDrawWindowTitle(HWND parent, HWND child, HDC dc, INT height, BYTE active);
// The height of that strip for the window: the default GUI font's height
// and external leading, plus 5.
QVSUPPORT_API INT cmdGetTitleBarHeight(HWND window);

// The two control points of each of the n - 1 cubic Bezier segments of the
// smooth curve through points[0..n-1] (continuous first and second
// derivatives, free ends), into first[0..n-2] and second[0..n-2], cut to
// integers. 1 when computed; 0 for n < 2, a null array or short memory.
QVSUPPORT_API INT CalcBezierSpline(INT n, const POINT* points, POINT* first, POINT* second);

QV_EXTERN_C_END
