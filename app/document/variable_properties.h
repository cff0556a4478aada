// The properties dialogs of one variable or filter: its name (the
// expression, which the variable or filter editor can compose), its label
// and, for a variable, its value labels in a grid of three columns (row
// number, value, label) whose cells are edited in place. The grid always
// ends with an empty row where a new value label is typed; it can be
// filled from the values the variable takes in the data, sorted by the
// value or the label column and its rows moved up and down.
//
// Nothing reaches the lists before OK; OK stores the name's label (a new
// entry when no entry has the name), renames the worksheet column that the
// old name headed, and replaces the variable's value labels by the grid's
// rows that hold a value (a number, or else a text code). An empty name
// stores nothing.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/controls.h"
#include "platform/dialog.h"

// The dialogs' help ids and their remembered position.
constexpr int32_t kVariablePropertiesHelpId = 756;
constexpr int32_t kFilterPropertiesHelpId = 757;
constexpr int32_t kPropertiesDialogSlot = 48;

// The grid's private request to open the cell editor on a cell (wParam
// the row, lParam the column) with its whole text selected.
constexpr UINT kOpenCellEditorMessage = WM_APP + 80;
// Most rows filling from the data gives, before the empty row.
constexpr int32_t kMostFilledValues = 255;

// Runs the dialog of the kind (1 variable, 2 filter) on the entry of that
// name (empty for a new one) over the owner; true when it ended with OK.
bool EditVariableOrFilterProperties(int32_t kind, HWND owner, WideView name);

INT_PTR CALLBACK PropertiesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
