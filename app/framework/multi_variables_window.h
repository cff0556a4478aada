// The window of the multi-variable procedure dialog: its set-up by kind
// from the procedure options record, the commands that keep dependent
// controls consistent, the read-back at OK and the checks by kind. The
// rows of the variable list are app/framework/variable_rows.
//
// A template holds only the controls of its kind; a control the template
// lacks is not touched.
#pragma once

#include <cstdint>

#include "platform/dialog.h"

// The dialog's position slot.
constexpr int32_t kMultiVariablesDialogSlot = 26;

INT_PTR CALLBACK MultiVariablesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Reads the kind's controls into the record (the filter and the shown rows
// first) and runs the kind's checks; true when all pass.
bool ReadMultiVariablesDialog(HWND dialog);

// The dependent controls, from the dialog's controls and the record.
void UpdateLogisticOptions(HWND dialog);
void UpdateIntraclassOptions(HWND dialog);
void UpdateMethodComparisonLabels(HWND dialog);
// Kind 32's line-graph options: at opening from the record (with opening
// set), afterwards their enabling only.
void UpdateLineGraphOptions(HWND dialog, bool opening);
