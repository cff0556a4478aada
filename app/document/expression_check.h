// The check a dialog makes before it accepts a typed variable, filter,
// model or plotted expression: the text must compile. When it does not,
// the problem dialog shows the expression with the error marked and lets
// the user correct it there or in the variable or filter editor.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/dialog.h"

// Kinds of expression checked.
constexpr int32_t kExpressionVariable = 1;
constexpr int32_t kExpressionFilter = 2;
constexpr int32_t kExpressionModel = 5;
constexpr int32_t kExpressionPlot = 6;

// The problem dialog's help ids (filters, every other kind) and its
// remembered position.
constexpr int32_t kFilterProblemHelpId = 63;
constexpr int32_t kVariableProblemHelpId = 64;
constexpr int32_t kExpressionProblemSlot = 42;
// The help topics its "About" button opens.
constexpr int32_t kVariablesHelpTopic = 231;
constexpr int32_t kFiltersHelpTopic = 232;

// Whether the text compiles as the kind's expression. An empty filter is
// valid (no filter); an empty text of any other kind is not.
bool IsValidExpression(int32_t kind, WideView text);

// Trims the field's text in place and checks it. Empty: true with
// allowEmpty, else a balloon with the alert string at the control and
// false. Valid: true. Otherwise the problem dialog runs; when the user
// confirms it, text takes the corrected expression (whole, up to 263
// characters) and the control shows it. The answer is then false all the
// same: the caller's dialog stays open and the user confirms again, which
// checks again. row 0 or more names the row of a multi-variable dialog's
// scrolled list instead of controlId.
bool ValidateExpressionField(HWND dialog, int32_t kind, int32_t controlId, bool allowEmpty,
                             int32_t alertStringId, int32_t row, WideSpan text);

// What the multi-variable dialog above the document lends the check; the
// help id and help topics come from VariableDialogServices like every
// dialog here. Unset: a row's field is taken to be the given control.
struct ExpressionCheckServices {
    // Scrolls the multi-variable dialog's list to show the row and answers
    // the control id of its field.
    int32_t (*ShowVariableRow)(HWND dialog, int32_t row);
};
void SetExpressionCheckServices(const ExpressionCheckServices& services);
bool IsExpressionCheckServicesFilled();

INT_PTR CALLBACK ExpressionProblemDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
