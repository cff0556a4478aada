// Hover buttons drawn from a strip of square images, with tooltips from
// the program's string table.
//
// A hover button is a button subclassed to follow the pointer: it turns hot
// when the pointer comes over it and plain when it leaves, and is repainted
// (without erasing) each time; its owner draws it with DrawButtonBitmap,
// reading the hot flag from the record in the button's user data.
#pragma once

#include "platform/controls.h"
#include "support/exports.h"

// The record in a hover button's user data (GWLP_USERDATA) while it is
// subclassed.
typedef struct HoverButtonRecord {
    WNDPROC previous; // the button's procedure before
    BYTE hot;         // the pointer is over the button
    INT bitmapId;     // the strip it is drawn from
    BYTE checked;     // toggle state of a toggle button, 0 or 1
} HoverButtonRecord;

QV_EXTERN_C_BEGIN

// Keeps the instance whose string table the tooltips read and the window
// that owns the shared tooltip window. 1.
QVSUPPORT_API INT InitCustomButtonModule(HINSTANCE instance, HWND owner);
// Registers the control as a tool of the shared tooltip window (made on
// first use: always shown, no prefix processing, topmost, active), watched
// by the tooltip itself, with the text of string stringId of the kept
// instance. 1 when added.
QVSUPPORT_API INT AddToolTipButton(HWND control, INT stringId);
QVSUPPORT_API INT AddToolTipButtonEx(HWND dialog, INT itemId, INT stringId);
// Makes the button a hover button drawn from the strip bitmapId (once;
// again only changes the strip) and, when tooltipStringId is not negative,
// gives it that tooltip. 1 when done.
QVSUPPORT_API INT InitCustomButton(HWND button, INT bitmapId, INT tooltipStringId);
QVSUPPORT_API INT InitCustomButtonEx(HWND dialog, INT itemId, INT bitmapId, INT tooltipStringId);

// Draws an owner-drawn button: a frame inset by 1 pixel from the item's
// rectangle, and image imageIndex of the strip bitmapId (a 32-bit bitmap
// resource of the module's instance with alpha, each image as wide as the
// strip is high) centred in it, blended onto the face by its alpha; a
// disabled button shows the image in grey. Checked buttons have the
// active-caption frame on the button-highlight face, raised by 6 in each
// channel when pressed or hot; pressed or hot ones that frame and face;
// others the system colour faceColourIndex for both. Each strip is read
// once per instance and id and kept for the process. 1 when drawn with its
// image; 0 for a null record, a strip that cannot be read or an image the
// strip does not hold (the frame is drawn then).
QVSUPPORT_API INT DrawButtonBitmap(const DRAWITEMSTRUCT* item, INT bitmapId, INT imageIndex, BYTE hot, BYTE checked,
                                   INT faceColourIndex);

QV_EXTERN_C_END
