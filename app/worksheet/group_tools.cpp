/*
 * Writes a group number for each usable case into a target column, either cut at quantiles or
 * dealt at random. Both tools take the same path: check that the needed statistics services are
 * ready, run the shared dialog, gather the cases, compute, then record undo, prepare the column
 * and write. The dialog hands its answers over in ToolOptions and the shared switches. Values and
 * row numbers at the same index belong to the same case, and the writing loops rely on that.
 */
#include "app/worksheet/group_tools.h"

#include <algorithm>

#include "app/base/dialog_values.h"
#include "app/base/input_alerts.h"
#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/formula/random_numbers.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/data_tool_services.h"
#include "app/worksheet/data_tools.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/worksheet_ids.h"
#include "platform/dialog.h"

namespace {

constexpr int32_t kQuantileGroupsHelpId = 603;
constexpr int32_t kRandomGroupsHelpId = 604;
// The cut-point array in CreateGroupsFromQuantiles has this many elements, so the dialog's upper
// limit also keeps the indices 1 .. k - 1 inside it: with 100 groups the last one used is
// cuts[99].
constexpr int32_t kMaximumGroups = 100;

// The random tool's sort keys.
constexpr int32_t kFirstKeyVector = 2;
// Each key vector drives one shuffle, so 2 .. 4 gives three. The range must not take in
// kToolValueVector, which holds the group numbers being shuffled.
constexpr int32_t kLastKeyVector = 4;

// Serves the dialogs of both tools, so both templates need the same control ids.
void InitGroupsDialog(HWND dialog)
{
    InitDataToolDialog(dialog, false);
    // Read before the target combo is filled, because the flag goes to the filling as well as to
    // the check box.
    const bool emptyOnly = *DataToolSwitches().EmptyColumnsOnly != 0;
    CheckDlgButton(dialog, kToolEmptyOnlyCheck, emptyOnly ? BST_CHECKED : BST_UNCHECKED);
    SetDataToolTargetRange(dialog, kToolTargetCombo, -1);
    FillTargetColumnCombos(dialog, kToolTargetCombo, -1, emptyOnly);
    CheckDlgButton(dialog, kToolClearFirstCheck,
                   *DataToolSwitches().ClearColumnFirst ? BST_CHECKED : BST_UNCHECKED);
    ShowTargetColumnHeader(dialog, kToolTargetCombo, kToolHeaderEdit);
    // The code 1 goes with a variable expression and 2 with a filter.
    InitToolVariableCombo(dialog, 1, kToolVariableCombo, WideView(ToolOptions.Variable));
    InitToolVariableCombo(dialog, 2, kToolFilterCombo, WideView(ToolOptions.Filter));
    SetDialogItemInt(dialog, kToolWholeNumberEdit, ToolOptions.GroupCount);
}

// The first check that fails shows its alert and keeps the dialog open. Counts 1 to 100 pass, 0
// and 101 are refused. One group is allowed: it needs no cut points and puts each case in group 1.
bool ValidateGroupsDialog(HWND dialog)
{
    if (!CheckDataToolDialog(dialog, kCheckTarget | kCheckVariable | kCheckFilter)) return false;
    int32_t groups = 0;
    if (!GetDialogItemInt(dialog, kToolWholeNumberEdit, groups)) {
        AlertDialogItem(dialog, kToolWholeNumberEdit, IDS_GROUPS_NOT_WHOLE, kToolWholeNumberEdit);
        return false;
    }
    if (groups < 1) {
        AlertDialogItem(dialog, kToolWholeNumberEdit, IDS_GROUPS_BELOW_ONE, kToolWholeNumberEdit);
        return false;
    }
    if (groups > kMaximumGroups) {
        AlertDialogItem(dialog, kToolWholeNumberEdit, IDS_GROUPS_ABOVE_LIMIT, kToolWholeNumberEdit);
        return false;
    }
    // Stored only after the tests above, so a refused count leaves the earlier one in place.
    ToolOptions.GroupCount = groups;
    *DataToolSwitches().ClearColumnFirst =
        IsDlgButtonChecked(dialog, kToolClearFirstCheck) == BST_CHECKED ? 1 : 0;
    return true;
}

INT_PTR CALLBACK GroupsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    if (RouteDataToolMessage(dialog, message, wParam, lParam, result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        InitGroupsDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            if (ValidateGroupsDialog(dialog)) EndDialog(dialog, 1);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// Both tools call this after RecordUndo, so that the undo record is taken while the column still
// has its old contents.
void PrepareTargetColumn(DataToolRun& run)
{
    run.PrepareColumn(ToolOptions.TargetColumn, WideView(ToolOptions.TargetHeader),
                      *DataToolSwitches().ClearColumnFirst != 0);
}

// The rows that take part in the random groups: every row that passes the
// filter and whose variable gives a number or a non-empty text, in row
// order, into the work row numbers. False when an expression does not
// compile (the dialog checked both, so only a changed sheet can do that).
bool CollectRandomGroupRows(int32_t* rows, int32_t& count)
{
    count = 0;
    uint8_t variable[kFormulaCodeCapacity];
    uint8_t filter[kFormulaCodeCapacity];
    uint16_t variableLength = 0;
    uint16_t filterLength = 0;
    if (!CompileFormula(0, -1, -1, WideView(ToolOptions.Variable), variable, kFormulaCodeCapacity,
                        variableLength))
        return false;
    // An empty filter is not compiled and leaves filterLength at 0, which the loops below take as
    // "no filter".
    if (WideView(ToolOptions.Filter).length() != 0 &&
        !CompileFormula(0, -1, -1, WideView(ToolOptions.Filter), filter, kFormulaCodeCapacity, filterLength))
        return false;
    WCHAR text[kNameCapacity];
    // A block of rows at a time; the last used row is read again at every
    // row, as a script that a formula runs may change the sheet.
    RowBlockReader filterRows, variableRows;
    filterRows.Start(filterLength, filter, kFormulaCodeCapacity);
    variableRows.Start(variableLength, variable, kFormulaCodeCapacity);
    for (int32_t first = 1; first <= LastUsedRow; first += static_cast<int32_t>(kRowBlockSize)) {
        // The last block is cut to the rows that remain. The sum is done in 64 bits, so the
        // subtraction and the + 1 cannot overflow.
        const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
        if (filterLength != 0) filterRows.Read(first, n);
        variableRows.Read(first, n);
        // The second condition ends the block early if evaluating a formula has lowered
        // LastUsedRow since n was computed.
        for (uint32_t i = 0; i < n && first + static_cast<int32_t>(i) <= LastUsedRow; ++i) {
            const int32_t row = first + static_cast<int32_t>(i);
            PollThrottleStep();
            if (filterLength != 0 && !filterRows.Condition(i)) continue;
            double number = 0.0;
            // Cleared for each row: text left from an earlier row would otherwise let a row
            // without a value pass the test below.
            text[0] = 0;
            if (!variableRows.Number(i, number, WideSpan(text, kNameCapacity)) && text[0] == 0) continue;
            // The count is raised first, so the first case lands in rows[1] and rows[0] stays
            // unused.
            rows[++count] = row;
        }
    }
    return true;
}

} // namespace

int32_t QuantileGroupOf(double x, const double* cuts, int32_t groupCount)
{
    // The cut points ascend, so the first one x does not exceed names the
    // group; a value on a cut point stays in the lower group.
    for (int32_t j = 1; j < groupCount; ++j)
        if (x <= cuts[j]) return j;
    // Reached when x lies above the last cut point, or when there is one group and so no cut
    // point. With cuts 10 and 20 for three groups, 10 gives 1, 10.5 gives 2 and 25 gives 3.
    return groupCount;
}

// Seven cases in three groups get 1, 2, 3, 1, 2, 3, 1, so group 1 has three cases and the others
// two. With more groups than cases the highest numbers are not dealt.
void DealGroupNumbers(double* groups, int32_t count, int32_t groupCount)
{
    int32_t g = 1;
    for (int32_t i = 1; i <= count; ++i) {
        groups[i] = g;
        g = g == groupCount ? 1 : g + 1;
    }
}

bool CreateGroupsFromQuantiles()
{
    // Reset first, so that an early return does not leave the flag of a previous command standing.
    DataToolCommandAccepted = false;
    if (!DataToolStatisticsReady(kNeedRead | kNeedSort | kNeedPercentile, IDS_QUANTILE_GROUPS_TITLE))
        return false;
    if (!RunDataToolDialog(IDD_GROUPS_FROM_QUANTILES, kQuantileGroupsHelpId, GroupsDialogProc))
        return false;
    const DataToolStatistics& statistics = DataToolStatisticsRecord();
    DataToolRun run(true);
    int32_t n = 0;
    if (!run.ReadVariable(kToolValueVector, 2, n)) return false;
    // Sorted and cut before anything is recorded: a sort the user stopped
    // leaves the sheet as it was.
    if (!statistics.SortWorkVector(kToolValueVector, n)) return false;
    const int32_t k = ToolOptions.GroupCount;
    double cuts[kMaximumGroups] = {};
    for (int32_t j = 1; j < k; ++j) {
        // Four groups give 25, 50 and 75. The factor 100.0 makes the division a floating-point
        // one, so three groups give 33.33 and 66.67 rather than whole percents.
        const double p = 100.0 * j / k;
        statistics.WorkVectorPercentile(kToolValueVector, n, p, cuts[j]);
        PollThrottleStep();
    }
    const int32_t column = ToolOptions.TargetColumn;
    if (!run.RecordUndo(column, column, LastUsedRow)) return false;
    PrepareTargetColumn(run);
    const double* values = statistics.GetWorkVector(kToolValueVector);
    // Fetched after the sort and read in step with the values, so the sort has to carry the row
    // numbers along with them.
    const int32_t* rows = statistics.GetWorkRowNumbers();
    for (int32_t i = 1; i <= n; ++i) {
        SetCellNumber(column, rows[i], QuantileGroupOf(values[i], cuts, k), 0);
        PollThrottleStep();
    }
    return run.Finish();
}

bool CreateRandomGroups()
{
    DataToolCommandAccepted = false;
    if (!DataToolStatisticsReady(kNeedRead | kNeedPairSort, IDS_RANDOM_GROUPS_TITLE)) return false;
    if (!RunDataToolDialog(IDD_RANDOM_GROUPS, kRandomGroupsHelpId, GroupsDialogProc)) return false;
    const DataToolStatistics& statistics = DataToolStatisticsRecord();
    DataToolRun run(true);
    int32_t* rows = statistics.GetWorkRowNumbers();
    int32_t c = 0;
    if (!CollectRandomGroupRows(rows, c)) return false;
    // A single case leaves nothing to assign at random, so the tool stops with a message before
    // undo is recorded.
    if (c < 2) {
        ShowErrorMessage(WorksheetMainWindow, kNoUsableDataMessage);
        return false;
    }
    double* groups = statistics.GetWorkVector(kToolValueVector);
    DealGroupNumbers(groups, c, ToolOptions.GroupCount);
    for (int32_t v = kFirstKeyVector; v <= kLastKeyVector; ++v) {
        double* keys = statistics.GetWorkVector(v);
        // All keys are drawn before the first sort, and each sort has a key vector of its own.
        for (int32_t i = 1; i <= c; ++i) keys[i] = RandomUniform();
    }
    // Three shuffles by sorting along fresh keys; the rows stay in place,
    // so the group numbers move over them. A stopped sort changes nothing.
    for (int32_t v = kFirstKeyVector; v <= kLastKeyVector; ++v)
        if (!statistics.SortWorkVectorPairValuesOnly(v, kToolValueVector, c)) return false;
    const int32_t column = ToolOptions.TargetColumn;
    if (!run.RecordUndo(column, column, LastUsedRow)) return false;
    PrepareTargetColumn(run);
    // The rows are still in sheet order here; only the numbers in groups have changed places.
    for (int32_t i = 1; i <= c; ++i) {
        SetCellNumber(column, rows[i], groups[i], 0);
        PollThrottleStep();
    }
    return run.Finish();
}
