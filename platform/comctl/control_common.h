// What the common controls share: notifications to the parent, the font a
// control draws with, and bounded copies of item texts.
#pragma once

#include "platform/common_controls.h"

#include <string>

namespace qvplatform::comctl {

// Sends WM_NOTIFY with the header filled in (the control, its id, the
// code) to the control's parent, or to `to` when given.
LRESULT Notify(HWND control, UINT code, NMHDR* header, HWND to = nullptr);
// The font set with WM_SETFONT, or the GUI font.
HGDIOBJ FontOrDefault(HFONT font);
// A text given by pointer (null: empty).
std::u16string TextFrom(LPCWSTR text);
// Copies text into a caller's buffer of `capacity` units, cut to fit with
// its terminator; nothing for a null buffer or a capacity below 1. Answers
// the units copied.
int CopyTextOut(const std::u16string& text, LPWSTR buffer, int capacity);
// The width and height of a text in the font.
SIZE TextSize(HDC dc, const std::u16string& text);

} // namespace qvplatform::comctl
