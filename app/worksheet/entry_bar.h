// The cell-entry bar: an optional strip along the top of the data window
// with the current cell's name at its left and an edit field that shows the
// cell's text and takes a new value for it. The value is stored, as one undo
// step, when the user presses Enter, Tab, Up or Down in the field, clicks a
// grid pane, or a command ends editing; a text equal to the cell's stores
// nothing and records no step.
//
// The bar lies below the grid panes, which leave its strip unpainted. The
// edit field is made in the bar and then given the data window as parent,
// so that it lies above the panes and gets its own mouse input and the
// focus; its notices therefore reach the data window, which passes those of
// the field on to the bar (HandleEntryFieldCommand).
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

constexpr int32_t kEntryLabelId = 1995;
constexpr int32_t kEntryEditId = 12;
// The field takes at most this many typed characters; longer texts shown in
// it are kept whole.
constexpr uint32_t kEntryTypedMax = 254;

// The bar's height when the option shows it (whether or not it exists),
// else 0. 1 until the bar has been made once.
int32_t GetEntryBarHeight();
bool RegisterEntryBarClass();
// Makes the bar when the option is on, and places it.
void CreateEntryBar(HWND dataWindow);
void PlaceEntryBar();
// Writes the field without the write counting as typing.
void SetEntryBarText(WideView text);
// Stores the field's text in the current cell when it differs from the
// cell's text, then ends typing and gives the data window the focus.
void CommitEntryBar();
// The option changed: makes or destroys the bar (committing first); true
// when the bar came or went.
bool ApplyEntryBarOption();
// A WM_COMMAND the data window heard from the field: true when it was the
// field's (its text change is shown in the current cell as a preview).
bool HandleEntryFieldCommand(WPARAM wParam, LPARAM lParam);

LRESULT CALLBACK EntryBarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EntryEditProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam);
