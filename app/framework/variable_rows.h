// The variable rows of the multi-variable procedure dialog: a column of up
// to 24 editable variable combos (7501 to 7524) over the 24 list slots of
// the procedure options record, as many shown as fit above the marker
// control 8566, with a scroll bar (7432) that moves the shown window over
// the slots. The record's list is the truth whenever the shown rows were
// saved; while the user types, the shown rows may hold newer text, which is
// why every scroll saves them first.
//
// The same module holds the list checks of the dialog's validation and the
// categorical-variables dialog, in which the user marks which listed
// variables are categorical (the select flag of the variables list).
//
// The state is the one dialog's that is open; the dialog is modal and the
// rows are its own.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/dialog.h"

constexpr int32_t kVariableRowCount = 24;
constexpr int32_t kFirstVariableRow = 7501;
constexpr int32_t kVariableRowsScrollBar = 7432;
constexpr int32_t kVariableRowsMarker = 8566;

// The rows' state: how many are shown (1..24), which slot the first shows
// (0..24 - shown) and the height of the shown column in pixels.
struct VariableRowsState {
    int32_t shown = 1;
    int32_t first = 0;
    int32_t listHeight = 0;
};
const VariableRowsState& VariableRows();
// The kind-37 dialog shows one row that it sets up itself.
void SetSingleVariableRow();

// Places as many rows as fit above the marker (a row whose bottom lies more
// than 3 pixels below the marker's bottom is hidden), sets each shown row
// up as a variable combo with its slot's name and puts the focus on 7501.
void LayoutVariableRows(HWND dialog);
// First slot 0; range 0..23 with the shown count as page, position 0, and
// the bar as tall as the shown column.
void SetUpVariableScrollBar(HWND dialog);
// The scroll position and the shown rows from the first slot.
void ShowVariableRows(HWND dialog);
void ScrollVariableRowsToTop(HWND dialog);
// The shown rows' texts (up to 263 units) into the slots they show.
void SaveVisibleRows(HWND dialog);
// One scroll-bar request (SB_ codes); the rows are saved before they move.
void ScrollVariableRows(HWND dialog, int32_t code, int32_t thumb);
// The mouse wheel over the rows (a wheel delta, positive away from the
// user): the system's wheel lines per notch of 120, a page when it asks for
// pages, up for a positive delta; the rows are saved before they move.
void WheelVariableRows(HWND dialog, int32_t delta);
// The row control that shows the slot, scrolling it into view (as the first
// row when it lies above, as the last when below); the rows are not saved
// first. -1 for a slot outside 0..23.
int32_t EnsureVariableRowVisible(HWND dialog, int32_t slot);

// The list checks: each shows its balloon on the offending row and answers
// false on failure. CheckVariableCount's kinds 33, 35, 36 and 41 need two
// names (20217); otherwise none fails with the given message.
bool CheckVariableCount(HWND dialog, uint32_t messageId);
bool CheckNameNotInList(HWND dialog, WideView name, uint32_t messageId);
bool CheckListDuplicates(HWND dialog, uint32_t messageId);
// Every slot empty or a valid variable expression, then the filter (7091)
// empty or a valid filter expression.
bool ValidateVariableExpressions(HWND dialog);

// The categorical-variables dialog over the listed names (template 3176,
// help 712); true when the user confirmed it.
bool RunCategoricalVariablesDialog(HWND owner);
INT_PTR CALLBACK CategoricalVariablesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
