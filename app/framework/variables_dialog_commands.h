// The single-variable dialog's messages and commands: the enabling that
// ties a kind's controls together, the buttons that open its sub-dialogs
// (subgroup, status codes, the advanced and bootstrap settings, the
// advanced ROC options, the expression editor of the function plot), and
// OK, which reads every control of the kind back into the procedure
// options record and then checks the kind's entries in a fixed order.
//
// OK writes the record before it checks, so a refused entry leaves the
// record holding what the dialog showed; the dialog stays open with a
// balloon on the refused field (or the problem dialog for an expression
// that does not compile), and the next OK reads everything again. Cancel
// reads nothing. A control the open template lacks reads as an empty text
// or an unchecked box.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/dialog.h"

// The messages the dialog procedure hands on after the common part and its
// own set-up: WM_COMMAND, WM_TIMER and WM_DESTROY. True when handled.
bool HandleVariablesDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Kind 13 keeps its check box 7040 in step with the text typed into 7099
// through a timer of this id and period (the combo sends no change
// notification the dialog could follow); DialogTimer holds the timer while
// it runs. Other kinds start nothing.
constexpr UINT_PTR kVariablesDialogTimerId = 3;
constexpr UINT kVariablesDialogTimerMs = 100;
void StartVariablesDialogTimer(HWND dialog);

void HandleVariablesDialogCommand(HWND dialog, int32_t command, int32_t notification);

// OK's two steps. ReadVariablesDialogControls writes the kind's controls
// into the record's dialog fields (names up to 263 units, untrimmed);
// CheckVariablesDialog runs the kind's checks in order, trims the name
// fields in place (record and control) and stops at the first refusal.
void ReadVariablesDialogControls(HWND dialog);
bool CheckVariablesDialog(HWND dialog);
// Both: true when every check passed.
bool ReadVariablesDialog(HWND dialog);

// The typed-equations history of the function plot: after an accepted
// function plot its functions go to the front of the history, the last
// function first so that the first ends in front. Lent by the frame that
// keeps the history lists; unset, nothing is remembered.
struct TypedEquationServices {
    void (*AddTypedEquation)(WideView text);
};
void SetTypedEquationServices(const TypedEquationServices& services);
bool IsTypedEquationServicesFilled();
