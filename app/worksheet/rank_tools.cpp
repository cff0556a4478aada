/*
 * Computes ranks, percentile ranks and z-scores of a variable into a target column, and can mark
 * the extreme values of a variable as excluded. The three column tools share one dialog procedure,
 * which learns from OpenKind which tool it serves, and hand their choices to the run through
 * ToolOptions. Each run reads the variable into a work vector, computes, records undo, prepares
 * the column and writes back by the work row numbers. Ranking and exclusion depend on those row
 * numbers following their values through the sort. The vectors are counted from 1.
 */
#include "app/worksheet/rank_tools.h"

#include <cmath>

#include "app/base/dialog_values.h"
#include "app/base/input_alerts.h"
#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/ui_strings.h"
#include "app/formula/checked_math.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/data_tool_services.h"
#include "app/worksheet/data_tools.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/worksheet_ids.h"
#include "platform/dialog.h"
#include "support/dialog_helpers.h"

namespace {

constexpr int32_t kRankHelpId = 609;
constexpr int32_t kPercentileRankHelpId = 610;
constexpr int32_t kZScoreHelpId = 611;
constexpr int32_t kRankDecimals = 3;
constexpr int32_t kAutomaticDecimals = -1;
// The alert message of a reference standard deviation that is not above 0.
constexpr int32_t kDeviationNotPositiveAlert = 226;

// The tool whose dialog is open: its help id, which also says whether the
// dialog has the reference values, and its caption.
struct RankDialogKind {
    int32_t helpId;
    uint32_t captionId;
};
// RunRankDialog sets this before the dialog opens, since the dialog procedure is given no other
// sign of which tool it serves. It keeps the last tool after the dialog has closed.
RankDialogKind OpenKind{kRankHelpId, IDS_RANK_CASES_CAPTION};

bool IsZScoreDialog() { return OpenKind.helpId == kZScoreHelpId; }

void EnableReferenceBoxes(HWND dialog, bool enable)
{
    EnableDialogItem(dialog, kToolFirstRealEdit, enable ? 1 : 0);
    EnableDialogItem(dialog, kToolSecondRealEdit, enable ? 1 : 0);
}

void InitRankDialog(HWND dialog)
{
    // The record was loaded from the procedure options by now, so the
    // caption of this tool goes in last.
    LoadUiString(OpenKind.captionId, WideSpan(ToolOptions.Caption));
    InitDataToolDialog(dialog, true);
    const bool emptyOnly = *DataToolSwitches().EmptyColumnsOnly != 0;
    CheckDlgButton(dialog, kToolEmptyOnlyCheck, emptyOnly ? BST_CHECKED : BST_UNCHECKED);
    SetDataToolTargetRange(dialog, kToolTargetCombo, -1);
    FillTargetColumnCombos(dialog, kToolTargetCombo, -1, emptyOnly);
    CheckDlgButton(dialog, kToolClearFirstCheck,
                   *DataToolSwitches().ClearColumnFirst ? BST_CHECKED : BST_UNCHECKED);
    ShowTargetColumnHeader(dialog, kToolTargetCombo, kToolHeaderEdit);
    InitToolVariableCombo(dialog, 1, kToolVariableCombo, WideView(ToolOptions.Variable));
    InitToolVariableCombo(dialog, 2, kToolFilterCombo, WideView(ToolOptions.Filter));
    // The two rank dialogs end here; what follows concerns the reference values of the z-score
    // dialog.
    if (!IsZScoreDialog()) return;
    const bool reference = ToolOptions.UseReferenceValues != 0;
    CheckRadioButton(dialog, kToolFirstChoice, kToolSecondChoice,
                     reference ? kToolSecondChoice : kToolFirstChoice);
    SetDialogItemReal(dialog, kToolFirstRealEdit, ToolOptions.Parameters[2], kAutomaticDecimals);
    SetDialogItemReal(dialog, kToolSecondRealEdit, ToolOptions.Parameters[3], kAutomaticDecimals);
    EnableReferenceBoxes(dialog, reference);
}

bool ValidateRankDialog(HWND dialog)
{
    if (!CheckDataToolDialog(dialog, kCheckTarget | kCheckVariable | kCheckFilter | kCheckClearFirst))
        return false;
    if (!IsZScoreDialog()) return true;
    // The reference values are checked before any of them is kept, so a
    // refused dialog leaves the record as it was.
    const bool reference = IsDlgButtonChecked(dialog, kToolSecondChoice) == BST_CHECKED;
    // Starting from the stored pair means that without the reference choice the same numbers are
    // written back and the disabled boxes are not read, so leftover text in them cannot block OK.
    double mean = ToolOptions.Parameters[2];
    double deviation = ToolOptions.Parameters[3];
    if (reference) {
        if (!ReadToolReal(dialog, kToolFirstRealEdit, mean)) return false;
        if (!ReadToolReal(dialog, kToolSecondRealEdit, deviation)) return false;
        // The z-score divides by this number, and a negative one would turn the order of the
        // scores round.
        if (deviation <= 0.0) {
            AlertDialogItem(dialog, kToolSecondRealEdit, kDeviationNotPositiveAlert, kToolSecondRealEdit);
            return false;
        }
    }
    ToolOptions.UseReferenceValues = reference ? 1 : 0;
    ToolOptions.Parameters[2] = mean;
    ToolOptions.Parameters[3] = deviation;
    return true;
}

INT_PTR CALLBACK RankDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    if (RouteDataToolMessage(dialog, message, wParam, lParam, result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        InitRankDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            if (ValidateRankDialog(dialog)) EndDialog(dialog, 1);
            return TRUE;
        case kToolFirstChoice:
        case kToolSecondChoice:
            // The choice ids are answered for every tool, but only the z-score dialog has boxes to
            // enable.
            if (IsZScoreDialog()) EnableReferenceBoxes(dialog, LOWORD(wParam) == kToolSecondChoice);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

bool RunRankDialog(int32_t templateId, int32_t helpId, uint32_t captionId)
{
    // Comes before OpenKind is changed and the dialog opens. The runs call the statistics
    // functions after this check without testing them again.
    if (!DataToolStatisticsReady(kNeedRead | kNeedSort, captionId)) return false;
    OpenKind = RankDialogKind{helpId, captionId};
    return RunDataToolDialog(templateId, helpId, RankDialogProc);
}

// Ranks or percentile ranks: the values are sorted before anything is
// recorded, so a sort the user stopped leaves the sheet as it was.
bool WriteSortedRanks(bool percentile)
{
    const DataToolStatistics& statistics = DataToolStatisticsRecord();
    DataToolRun run(true);
    int32_t n = 0;
    if (!run.ReadVariable(kToolValueVector, 2, n)) return false;
    if (!statistics.SortWorkVector(kToolValueVector, n)) return false;
    const double* values = statistics.GetWorkVector(kToolValueVector);
    // The ranks go to a second vector because the sorted values are still compared for ties while
    // ranks are being written.
    double* ranks = statistics.GetWorkVector(kToolSecondVector);
    if (percentile)
        PercentileRanksOfSorted(values, n, ranks);
    else
        AverageRanksOfSorted(values, n, ranks);
    const int32_t column = ToolOptions.TargetColumn;
    if (!run.RecordUndo(column, column, LastUsedRow)) return false;
    run.PrepareColumn(column, WideView(ToolOptions.TargetHeader), *DataToolSwitches().ClearColumnFirst != 0);
    // Position i is now a place in the sorted order, so rows[i] is what leads each rank back to
    // the cell beside its own value.
    const int32_t* rows = statistics.GetWorkRowNumbers();
    for (int32_t i = 1; i <= n; ++i) {
        SetCellNumber(column, rows[i], ranks[i], kRankDecimals);
        PollThrottleStep();
    }
    return run.Finish();
}

} // namespace

bool RankCases()
{
    DataToolCommandAccepted = false;
    if (!RunRankDialog(IDD_RANK_CASES, kRankHelpId, IDS_RANK_CASES_CAPTION)) return false;
    return WriteSortedRanks(false);
}

bool CreatePercentileRanks()
{
    DataToolCommandAccepted = false;
    if (!RunRankDialog(IDD_RANK_CASES, kPercentileRankHelpId, IDS_PERCENTILE_RANKS_CAPTION))
        return false;
    return WriteSortedRanks(true);
}

bool CreateZScores()
{
    DataToolCommandAccepted = false;
    if (!RunRankDialog(IDD_Z_SCORES, kZScoreHelpId, IDS_Z_SCORES_CAPTION)) return false;
    const DataToolStatistics& statistics = DataToolStatisticsRecord();
    DataToolRun run(false);
    const bool reference = ToolOptions.UseReferenceValues != 0;
    int32_t n = 0;
    // A sample deviation divides by n - 1 and so needs two values; against reference values a
    // single one can be scored.
    if (!run.ReadVariable(kToolValueVector, reference ? 1 : 2, n)) return false;
    const double* values = statistics.GetWorkVector(kToolValueVector);
    double mean = ToolOptions.Parameters[2];
    double deviation = ToolOptions.Parameters[3];
    // From the sample, the values 2, 4 and 6 have mean 4 and deviation 2, which gives the scores
    // -1, 0 and 1.
    if (!reference) {
        SampleMeanAndDeviation(values, n, mean, deviation);
        // Equal or nearly equal values leave nothing sensible to divide by. The refusal comes
        // before undo and PrepareColumn, so the target column keeps its contents.
        if (IsAlmostZero(deviation)) {
            ShowErrorMessage(WorksheetMainWindow, IDS_ZERO_STANDARD_DEVIATION);
            return false;
        }
    }
    const int32_t column = ToolOptions.TargetColumn;
    if (!run.RecordUndo(column, column, LastUsedRow)) return false;
    run.PrepareColumn(column, WideView(ToolOptions.TargetHeader), *DataToolSwitches().ClearColumnFirst != 0);
    const int32_t* rows = statistics.GetWorkRowNumbers();
    for (int32_t i = 1; i <= n; ++i) {
        SetCellNumber(column, rows[i], (values[i] - mean) / deviation, kAutomaticDecimals);
        PollThrottleStep();
    }
    return run.Finish();
}

// Returns how many cells were marked at both ends together, or 0 when a service, the variable or
// enough values are lacking. Each of these refusals comes before the first cell is marked. The
// column tools' dialog, target column and run object play no part here.
int32_t ExcludeExtremeValues(WideView variable, double percentage)
{
    const DataToolStatistics& statistics = DataToolStatisticsRecord();
    if (!statistics.ReadVariableByGroups || !statistics.GetWorkVector || !statistics.GetWorkRowNumbers ||
        !statistics.SortWorkVector)
        return 0;
    int32_t n = 0;
    if (!statistics.ReadVariableByGroups(variable, WideView(), kToolValueVector, n)) return 0;
    if (!statistics.SortWorkVector(kToolValueVector, n)) return 0;
    int32_t column = -1;
    if (!FindColumnByName(variable, column)) return 0;
    const int32_t k = ExtremeValuesPerEnd(n, percentage);
    if (k == 0) return 0;
    const int32_t* rows = statistics.GetWorkRowNumbers();
    // Walks inwards from both ends of the sorted order: with n = 20 and k = 2 it takes positions 1
    // and 20, then 2 and 19. ExtremeValuesPerEnd keeps k below half of n, so the ends do not meet.
    for (int32_t i = 1; i <= k; ++i) {
        SetCellExcluded(column, rows[i], true);
        SetCellExcluded(column, rows[n + 1 - i], true);
    }
    // The cells were marked directly, without a run object whose Finish would close the change, so
    // the counter, the modified mark and the repaint are seen to here.
    BumpChangeCounter();
    if (DocumentHooks().SetDocumentModified) DocumentHooks().SetDocumentModified(true);
    RefreshDataWindow();
    return 2 * k;
}

// The input must be sorted so that equal values stand side by side. For 3, 5, 5, 9 the ranks are
// 1, 2.5, 2.5 and 4: the tie fills places 2 and 3 and each gets (2 + 3) / 2. With n = 0 nothing is
// written.
void AverageRanksOfSorted(const double* sorted, int32_t n, double* ranks)
{
    int32_t i = 1;
    while (i <= n) {
        // A block of equal values occupies ranks i..last; each gets their mean.
        int32_t last = i;
        while (last < n && sorted[last + 1] == sorted[i]) ++last;
        const double rank = (static_cast<double>(i) + static_cast<double>(last)) / 2.0;
        for (int32_t j = i; j <= last; ++j) ranks[j] = rank;
        PollThrottleStep();
        // Jumping past the whole block visits each group of ties once, so long runs of equal
        // values cost no repeated scans.
        i = last + 1;
    }
}

// Also needs sorted input, but a tie takes its last place instead of the mean place. For 3, 5, 5,
// 9 the results are 12.5, 62.5, 62.5 and 87.5; the tie is (3 - 0.5) * 100 / 4. Taking off the half
// keeps every result above 0 and below 100.
void PercentileRanksOfSorted(const double* sorted, int32_t n, double* ranks)
{
    int32_t i = 1;
    while (i <= n) {
        int32_t last = i;
        while (last < n && sorted[last + 1] == sorted[i]) ++last;
        const double rank = (static_cast<double>(last) - 0.5) * 100.0 / static_cast<double>(n);
        for (int32_t j = i; j <= last; ++j) ranks[j] = rank;
        PollThrottleStep();
        i = last + 1;
    }
}

// With fewer than 2 values it returns false and leaves mean and deviation as the caller set them.
bool SampleMeanAndDeviation(const double* values, int32_t n, double& mean, double& deviation)
{
    if (n < 2) return false;
    double sum = 0.0;
    for (int32_t i = 1; i <= n; ++i) sum += values[i];
    mean = sum / n;
    // The second pass about the mean keeps the squares small, so a large
    // common offset costs no digits.
    double squares = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
        const double d = values[i] - mean;
        squares += d * d;
    }
    // For 2, 4 and 6 the squares about the mean add up to 8, and 8 / 2 = 4 has the root 2.
    deviation = CheckedSqrt(squares / (n - 1));
    return true;
}

// At 5 percent, 60 values give 1.5 per end, which the constant just under one half lifts to
// 1.999999999 and so to 1; 61 values give 1.525 and so 2.
int32_t ExtremeValuesPerEnd(int32_t n, double percentage)
{
    // Half the percentage at each end, to the nearest whole count with a
    // half rounded down.
    const double k = std::trunc(static_cast<double>(n) * percentage / 200.0 + 0.499999999);
    // The negated test catches NaN as well as zero and negative percentages, and the upper limit
    // keeps the conversion to 32 bits in range.
    if (!(k > 0.0) || k > static_cast<double>(n)) return 0;
    const int32_t perEnd = static_cast<int32_t>(k);
    // At least one value must be left between the ends: 5 values with 2 per end keep the middle
    // one, while 4 values with 2 per end would keep none and give 0.
    if (n - perEnd < perEnd + 1) return 0;
    return perEnd;
}
