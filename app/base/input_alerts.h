// Input-validation alerts: a balloon next to the dialog control whose entry
// is wrong, with a short message from the interface strings chosen by a
// message number, and the focus handed back to the control to correct. The
// dialogs' context help uses the same path to show a control's description,
// wrapped, at the mouse cursor.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

// An alert's text holds at most 1,023 units.
constexpr uint32_t kAlertTextCapacity = 1024;

// The interface-string id of a message number: numbers 0 to 302 go through
// the program's table, every other number (and every number the table
// leaves out) is the id itself. 0 for the numbers that show nothing.
uint32_t AlertMessageStringId(int32_t messageNumber);
// Every message number the table maps.
void ForEachAlertMessageNumber(void (*visit)(int32_t number, void* context), void* context);

// Loads the string of the id into text (kAlertTextCapacity units); the
// row-limit messages get the worksheet's row limit for their "%i". With
// wrap, the text is broken into lines of the interface language's width by
// carriage returns, each of which replaces the white space before it.
void LoadAlertText(uint32_t id, WideSpan text, bool wrap);

// The balloon for the message number at the anchor control (-1: at the
// mouse cursor, without title), the focus control getting the focus when it
// closes; flags as AlertWindowEx takes them. Null when the message is empty.
HWND ShowDialogAlert(HWND dialog, int32_t focusId, int32_t messageNumber, int32_t anchorId, uint32_t flags,
                     bool wrap);

// The message at the anchor control (0: the focus control; negative: at
// the mouse cursor, leaving the focus where it is), unwrapped; a plain box
// when the anchor is not the focus control.
HWND AlertDialogItem(HWND dialog, int32_t focusId, int32_t messageNumber, int32_t anchorId);
// Always a plain box; anchor 0 is the focus control, and anchor -1 shows the
// message wrapped, without title, at the mouse cursor (context help).
HWND AlertDialogItemEx(HWND dialog, int32_t focusId, int32_t messageNumber, int32_t anchorId);
// As AlertDialogItem with a given text (cut at 1,023 units).
HWND AlertDialogItemWithText(HWND dialog, int32_t focusId, WideView text, int32_t unused, int32_t anchorId);

// The language module above this layer owns the interface language number
// (InterfaceLanguageCode) and hands its address over once at start-up.
// Until then (or with null) the alerts wrap as in English.
void SetInterfaceLanguageSource(const int32_t* code);
