// The insert-symbol dialog: the characters of a symbol font in a grid of
// buttons that fills the resizable dialog. A click on a character closes
// the dialog at once and hands back the character and the font's face.
//
// The fonts offered are the ordinary text font, "Symbol", "Wingdings", and
// "Segoe UI Symbol" when a family of that name is installed. "Symbol" and
// "Wingdings" keep their characters 0x20..0xFF at U+F020..U+F0FF; their
// characters come back as 0x20..0xFF. Cells past the font's last code, and
// the cells of the surrogate range U+D800..U+DFFF (half a character, which
// no text can hold alone), are blank and disabled. One dialog at a time.
#pragma once

#include <cstdint>

#include "platform/user.h"

constexpr int32_t kSymbolFaceCapacity = 32;

// Runs the dialog over the owner. On OK: true, with the chosen code (0 when
// no cell was clicked) and the face, zero-filled to 32 units. On Cancel:
// false, code and face untouched.
bool OpenInsertSymbolDialog(HWND owner, int32_t& code, WCHAR (&face)[kSymbolFaceCapacity]);
INT_PTR CALLBACK InsertSymbolDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
