// The define-status dialog: which values of a two-state classification
// variable mean its positive state and which its negative state. Five
// boxes per state offer the values the variable takes in the data (the
// first 255 met in row order) and show the variable's codes; OK stores
// what the boxes hold as the variable's codes, numbers as numeric codes,
// every other text as a text code.
//
// The record holds at most six numeric and six text codes while the boxes
// could give ten of one type: a seventh code of one type is refused with a
// balloon on its box, and the dialog stays open. A state without any code
// is refused in the same way on the state's first box.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/variables_list.h"
#include "platform/dialog.h"

constexpr int32_t kDefineStatusHelpId = 820;
constexpr int32_t kDefineStatusDialogSlot = 48;
// Boxes per state, and the most values offered in each box's list.
constexpr int32_t kStatusBoxesPerState = 5;
constexpr int32_t kMostStatusValues = 255;

// Runs the dialog for the variable of that name over the owner. The codes
// shown first are the caller's record when it holds any, else the
// variable's own (the defaults 1 positive and 0 negative for a listed
// variable without codes). On OK the codes are stored in the variable's
// entry, the variable is added to the list first when it is not listed,
// and the caller's record gets them too; true. Cancel: false, nothing
// changed. kind is the calling dialog's kind, kept for it.
bool RunDefineStatusDialog(int32_t kind, HWND owner, WideView name, VariableProperties& callerRecord);

INT_PTR CALLBACK DefineStatusDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
