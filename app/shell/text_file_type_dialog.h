// The text file type dialog: before a text file is read, the importer's
// guess of its layout is shown for the user to confirm or correct: fields
// separated by a character (which one), or columns at fixed positions.
// The importer reaches it through its services record.
#pragma once

#include <cstdint>

#include "platform/dialog.h"

constexpr int32_t kTextFileTypeHelpId = 61;
constexpr int32_t kTextFileTypeDialogSlot = 33;

// kind: 1 separated, 2 fixed positions (any other value checks neither
// button); separator: the character (comma, semicolon, tab and space have
// their own buttons; 0 for none). True, with both set to the user's
// choice, when the dialog ended with OK; false with both unchanged
// otherwise.
bool RunTextFileTypeDialog(int32_t& kind, WCHAR& separator);
INT_PTR CALLBACK TextFileTypeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
