/*
 * Fills one column with a requested number of random draws, normal or uniform. The kind lives in
 * the shared RandomValuesKind switch, which the dialog's choice buttons change at once, while the
 * two parameters and the count reach the run through ToolOptions. The kind decides what the two
 * parameter boxes mean, so a click on a choice relabels and empties them. After an accepted OK the
 * run records undo, prepares the column and calls one of the two fill functions, which rely on the
 * ranges the dialog check enforces.
 */
#include "app/worksheet/random_column.h"

#include <algorithm>
#include <cmath>

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_values.h"
#include "app/base/input_alerts.h"
#include "app/base/long_operation.h"
#include "app/base/ui_strings.h"
#include "app/formula/arithmetic_builtins.h"
#include "app/formula/random_numbers.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/data_tools.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/base_ids.h"
#include "lang/worksheet_ids.h"
#include "platform/controls.h"
#include "platform/user.h"

namespace {

constexpr int32_t kNormalHelpId = 601;
constexpr int32_t kUniformHelpId = 602;

void SetHelpId(int32_t helpId)
{
    // The service is optional; without it the help id simply stays as it is.
    const DialogShellServices& shell = GetDialogShellServices();
    if (shell.SetCurrentHelpId) shell.SetCurrentHelpId(helpId);
}

// Returns a reference, so assigning to Kind() changes the shared switch that the dialog, the check
// and the run all read.
int32_t& Kind() { return *DataToolSwitches().RandomValuesKind; }

bool IsWhole(double x) { return std::trunc(x) == x; }

void InitRandomDialog(HWND dialog)
{
    InitDataToolDialog(dialog, false);
    const bool emptyOnly = *DataToolSwitches().EmptyColumnsOnly != 0;
    CheckDlgButton(dialog, kToolEmptyOnlyCheck, emptyOnly ? BST_CHECKED : BST_UNCHECKED);
    FillTargetColumnCombos(dialog, kToolTargetCombo, -1, emptyOnly);
    // Any stored number other than 1 counts as normal, as it does in the check and in the run.
    const int32_t kind = Kind() == 1 ? 1 : 0;
    CheckDlgButton(dialog, kToolFirstChoice, kind == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kToolSecondChoice, kind == 1 ? BST_CHECKED : BST_UNCHECKED);
    SetHelpId(kind == 1 ? kUniformHelpId : kNormalHelpId);
    // Has to come before the two real boxes are filled, because setting the labels empties them.
    SetRandomKindLabels(dialog, kind);
    ShowTargetColumnHeader(dialog, kToolTargetCombo, kToolHeaderEdit);
    SetDialogItemInt(dialog, kToolWholeNumberEdit, ToolOptions.ValueCount);
    SetDialogItemReal(dialog, kToolFirstRealEdit, ToolOptions.Parameters[0], -1);
    SetDialogItemReal(dialog, kToolSecondRealEdit, ToolOptions.Parameters[1], -1);
}

// The stored kind is kept when neither button reads as checked. A click on the choice already
// selected empties the boxes as well.
void KindClicked(HWND dialog)
{
    int32_t kind = Kind();
    if (IsDlgButtonChecked(dialog, kToolFirstChoice) == BST_CHECKED) kind = 0;
    if (IsDlgButtonChecked(dialog, kToolSecondChoice) == BST_CHECKED) kind = 1;
    Kind() = kind;
    SetHelpId(kind == 1 ? kUniformHelpId : kNormalHelpId);
    SetRandomKindLabels(dialog, kind);
}

INT_PTR CALLBACK RandomColumnDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The choices and OK are handled ahead of the shared routing, which might otherwise take them.
    // Only a real click counts, so other notifications from a choice button do not empty the
    // boxes.
    if (message == WM_COMMAND) {
        const int32_t id = LOWORD(wParam);
        if ((id == kToolFirstChoice || id == kToolSecondChoice) && HIWORD(wParam) == BN_CLICKED) {
            KindClicked(dialog);
            return TRUE;
        }
        if (id == IDOK) {
            if (ValidateRandomColumnDialog(dialog)) EndDialog(dialog, 1);
            return TRUE;
        }
    }
    INT_PTR result = FALSE;
    if (RouteDataToolMessage(dialog, message, wParam, lParam, result)) return result;
    if (message == WM_INITDIALOG) {
        InitRandomDialog(dialog);
        return TRUE;
    }
    return FALSE;
}

bool Alert(HWND dialog, int32_t controlId, int32_t messageNumber)
{
    AlertDialogItem(dialog, controlId, messageNumber, controlId);
    return false;
}

} // namespace

void SetRandomKindLabels(HWND dialog, int32_t kind)
{
    const uint32_t first = kind == 1 ? IDS_RANDOM_MINIMUM_LABEL : IDS_RANDOM_MEAN_LABEL;
    const uint32_t second = kind == 1 ? IDS_RANDOM_MAXIMUM_LABEL : IDS_RANDOM_SD_LABEL;
    NameString text;
    LoadUiString(first, text);
    SetDlgItemTextW(dialog, IDC_RANDOM_FIRST_LABEL, text.data());
    LoadUiString(second, text);
    SetDlgItemTextW(dialog, IDC_RANDOM_SECOND_LABEL, text.data());
    SetDlgItemTextW(dialog, kToolFirstRealEdit, u"");
    SetDlgItemTextW(dialog, kToolSecondRealEdit, u"");
}

// The parameters are stored as they are read, so a refusal may leave them changed; the count is
// stored last, once every check has passed.
bool ValidateRandomColumnDialog(HWND dialog)
{
    if (!CheckDataToolDialog(dialog, kCheckTarget)) return false;
    double first = 0.0;
    double second = 0.0;
    if (!ReadToolReal(dialog, kToolFirstRealEdit, first)) return false;
    ToolOptions.Parameters[0] = first;
    if (!ReadToolReal(dialog, kToolSecondRealEdit, second)) return false;
    ToolOptions.Parameters[1] = second;
    if (Kind() == 1) {
        // Equal bounds are refused as well, so the width of the range is above 0 in the fill.
        if (second <= first) return Alert(dialog, kToolSecondRealEdit, IDS_RANDOM_MAXIMUM_NOT_ABOVE);
        // Whole bounds are drawn as whole numbers of 32 bits; beyond them a
        // draw would wrap around.
        if (IsWhole(first) && IsWhole(second)) {
            if (first < kLowestWholeBound) return Alert(dialog, kToolFirstRealEdit, IDS_RANDOM_BOUNDS_TOO_WIDE);
            if (second > kHighestWholeBound) return Alert(dialog, kToolSecondRealEdit, IDS_RANDOM_BOUNDS_TOO_WIDE);
        }
    } else if (second <= 0.0) {
        return Alert(dialog, kToolSecondRealEdit, IDS_ERROR_226);
    }
    int32_t count = 0;
    if (!GetDialogItemInt(dialog, kToolWholeNumberEdit, count))
        return Alert(dialog, kToolWholeNumberEdit, IDS_TOOL_COUNT_NOT_WHOLE);
    if (count < 1) return Alert(dialog, kToolWholeNumberEdit, IDS_TOOL_COUNT_BELOW_ONE);
    // Row 0 holds the header, so the sheet has one row fewer for values.
    if (count > kMostRandomValues) return Alert(dialog, kToolWholeNumberEdit, IDS_TOO_MANY_ROWS);
    ToolOptions.ValueCount = count;
    return true;
}

void FillNormalRandomValues(int32_t column, int32_t count, double mean, double sd)
{
    for (int32_t row = 1; row <= count; ++row) {
        SetCellNumber(column, row, RandomNormal(mean, sd), -1);
        PollThrottleStep();
    }
}

void FillUniformRandomValues(int32_t column, int32_t count, double minimum, double maximum)
{
    // Both bounds must be whole for whole draws; 0 and 1.5 take the real branch, where u = 0.5
    // gives 0.75.
    if (IsWhole(minimum) && IsWhole(maximum)) {
        const int64_t lo = static_cast<int64_t>(minimum);
        const int64_t hi = static_cast<int64_t>(maximum);
        // The added 1 makes the maximum reachable. For a die the span is 6: u = 0.5 gives step 3
        // and the value 4, and u = 0.9 gives step 5 and the value 6. The widest bounds span
        // 4294967296, more than 32 bits hold.
        const double span = static_cast<double>(hi - lo + 1);
        for (int32_t row = 1; row <= count; ++row) {
            const int64_t step = static_cast<int64_t>(std::floor(RandomUniform() * span));
            // The cap keeps the value at the maximum even if the product should reach the full
            // span.
            SetCellNumber(column, row, static_cast<double>(std::min(lo + step, hi)), 0);
            PollThrottleStep();
        }
        return;
    }
    const double width = maximum - minimum;
    for (int32_t row = 1; row <= count; ++row) {
        SetCellNumber(column, row, RandomUniform() * width + minimum, -1);
        PollThrottleStep();
    }
}

bool CreateRandomColumn()
{
    DataToolCommandAccepted = false;
    // The help id given here is that of the normal kind; InitRandomDialog sets it again for the
    // kind that is stored.
    if (!RunDataToolDialog(IDD_RANDOM_COLUMN, kNormalHelpId, RandomColumnDialogProc)) return false;
    DataToolRun run(false);
    const int32_t column = ToolOptions.TargetColumn;
    const int32_t count = ToolOptions.ValueCount;
    // Preparing empties the old cells too, so the longer extent counts: 10 values on a sheet used
    // down to row 500 need undo for 500 rows.
    run.RecordUndo(column, column, std::max(count, LastUsedRow));
    run.PrepareColumn(column, ToolOptions.TargetHeader, true);
    if (Kind() == 1) {
        FillUniformRandomValues(column, count, ToolOptions.Parameters[0], ToolOptions.Parameters[1]);
    } else {
        FillNormalRandomValues(column, count, ToolOptions.Parameters[0], ToolOptions.Parameters[1]);
    }
    return run.Finish();
}
