/*
 * Lets the user pick a variable, a target column, a power and a shift, then writes each
 * transformed value into the target column at the row its source value came from. Dialog and run
 * share lambda and shift through ToolOptions.Parameters[2] and [3], and the form through the
 * PowerBoxCoxForm switch, so the run does not touch the controls. A proposal from the lent
 * estimator fills the same two boxes, and OK reads them again, so a proposal the user has edited
 * counts as edited. The value vectors are counted from 1.
 */
#include "app/worksheet/power_transform.h"

#include <cmath>

#include "app/base/dialog_values.h"
#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/data_tool_services.h"
#include "app/worksheet/data_tools.h"
#include "app/worksheet/worksheet_store.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "lang/base_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using BoxCoxEstimate = bool (*)(const double* values, int32_t n, double minimum, double& lambda,
                                double& shift);

// Works on locals and copies them out only after the estimate succeeds, so a refused proposal
// leaves the caller's lambda and shift alone. The count is tested first: 2 values give the too-few
// message even when no estimator is lent.
uint32_t ProposeWith(BoxCoxEstimate estimate, const double* values, int32_t n, double& lambda,
                     double& shift)
{
    if (n < 3) return IDS_FEWER_THAN_3_VALUES;
    if (estimate == nullptr) return IDS_NOT_AVAILABLE_YET;
    double minimum = kMissingReal;
    for (int32_t i = 1; i <= n; ++i)
        if (values[i] < minimum) minimum = values[i];
    double l = 0.0;
    double s = 0.0;
    if (!estimate(values, n, minimum, l, s)) return IDS_MESSAGE_20234;
    // Only lambda is rounded; the shift is passed on exactly as estimated.
    lambda = RoundProposedLambda(l);
    shift = s;
    return 0;
}

} // namespace

// At lambda 0 the Box-Cox flag plays no part: x = 99 with shift 1 gives log10(100) = 2 either way.
// Otherwise a base of 3 with lambda 2 gives 9, or (9 - 1) / 2 = 4 in the Box-Cox form. Use y only
// after a true result.
bool TransformPowerValue(double x, double lambda, double shift, bool boxCoxForm, double& y)
{
    const double base = x + shift;
    if (lambda == 0.0) {
        // Written as a negated test so that a NaN base is refused too.
        if (!(base > 0.0)) return false;
        y = CheckedLog10(base);
        return IsMathOk();
    }
    const double p = CheckedPower(base, lambda);
    if (!IsMathOk()) return false;
    y = boxCoxForm ? (p - 1.0) / lambda : p;
    return true;
}

double RoundProposedLambda(double lambda)
{
    // The size is judged before rounding: 0.98765 becomes 0.988 and 1.23456 becomes 1.23, while
    // 0.9996 still gets 3 decimals and ends as 1.
    return RoundToDecimals(lambda, std::fabs(lambda) < 1.0 ? 3.0 : 2.0);
}

// --- The dialog and the run -------------------------------------------------

namespace {

constexpr int32_t kPowerHelpId = 717;

uint8_t Checked(HWND dialog, int32_t id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0; }

void InitPowerDialog(HWND dialog)
{
    InitDataToolDialog(dialog, false);
    const DataToolSwitchSources& switches = DataToolSwitches();
    CheckDlgButton(dialog, IDC_POWER_EMPTY_ONLY, *switches.EmptyColumnsOnly ? BST_CHECKED : BST_UNCHECKED);
    SetDataToolTargetRange(dialog, IDC_POWER_TARGET, -1);
    FillTargetColumnCombos(dialog, IDC_POWER_TARGET, -1, *switches.EmptyColumnsOnly != 0);
    CheckDlgButton(dialog, IDC_POWER_CLEAR_FIRST, *switches.ClearColumnFirst ? BST_CHECKED : BST_UNCHECKED);
    ShowTargetColumnHeader(dialog, IDC_POWER_TARGET, IDC_POWER_HEADER);
    InitToolVariableCombo(dialog, 1, IDC_POWER_VARIABLE, WideView(ToolOptions.Variable));
    InitToolVariableCombo(dialog, 2, IDC_POWER_FILTER, WideView(ToolOptions.Filter));
    // The boxes start from the identity, not from the shared parameters,
    // which the z-score tool may have left as its reference values.
    SetDialogItemReal(dialog, IDC_POWER_LAMBDA, 1.0, kAutomaticDecimals);
    SetDialogItemReal(dialog, IDC_POWER_SHIFT, 0.0, kAutomaticDecimals);
    CheckDlgButton(dialog, IDC_POWER_BOX_COX, *switches.PowerBoxCoxForm ? BST_CHECKED : BST_UNCHECKED);
}

// Checks only the variable and the filter, so a proposal can be asked for before a target column
// is settled.
void SuggestPowerLambda(HWND dialog)
{
    if (!CheckDataToolDialog(dialog, kCheckVariable | kCheckFilter)) return;
    const DataToolStatistics& statistics = DataToolStatisticsRecord();
    if (statistics.ReadVariableByGroups == nullptr || statistics.GetWorkVector == nullptr) {
        ShowErrorMessage(dialog, IDS_NOT_AVAILABLE_YET);
        return;
    }
    int32_t n = 0;
    // A stopped read proposes nothing.
    if (!statistics.ReadVariableByGroups(WideView(ToolOptions.Variable), WideView(ToolOptions.Filter),
                                         kToolValueVector, n))
        return;
    double lambda = 0.0;
    double shift = 0.0;
    const uint32_t message = ProposePowerLambda(statistics.GetWorkVector(kToolValueVector), n, lambda, shift);
    if (message != 0) {
        ShowErrorMessage(dialog, message);
        return;
    }
    ToolOptions.Parameters[2] = lambda;
    ToolOptions.Parameters[3] = shift;
    SetDialogItemReal(dialog, IDC_POWER_LAMBDA, lambda, kAutomaticDecimals);
    SetDialogItemReal(dialog, IDC_POWER_SHIFT, shift, kAutomaticDecimals);
}

bool ValidatePowerDialog(HWND dialog)
{
    if (!CheckDataToolDialog(dialog, kCheckTarget | kCheckVariable | kCheckFilter | kCheckClearFirst))
        return false;
    // Both boxes are read into locals before either is stored, so an unreadable shift leaves the
    // earlier lambda in the record.
    double lambda = 0.0;
    double shift = 0.0;
    if (!ReadToolReal(dialog, IDC_POWER_LAMBDA, lambda)) return false;
    if (!ReadToolReal(dialog, IDC_POWER_SHIFT, shift)) return false;
    ToolOptions.Parameters[2] = lambda;
    ToolOptions.Parameters[3] = shift;
    *DataToolSwitches().PowerBoxCoxForm = Checked(dialog, IDC_POWER_BOX_COX);
    return true;
}

INT_PTR CALLBACK PowerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    if (RouteDataToolMessage(dialog, message, wParam, lParam, result)) return result;
    switch (message) {
    case WM_INITDIALOG: InitPowerDialog(dialog); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_POWER_PROPOSE: SuggestPowerLambda(dialog); return TRUE;
        case IDOK:
            if (ValidatePowerDialog(dialog)) EndDialog(dialog, 1);
            return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

} // namespace

uint32_t ProposePowerLambda(const double* values, int32_t n, double& lambda, double& shift)
{
    return ProposeWith(DataToolStatisticsRecord().EstimateBoxCoxLambda, values, n, lambda, shift);
}

bool CreatePowerTransformation()
{
    // Reset before any early return, or the flag could still carry the answer of an earlier
    // command.
    DataToolCommandAccepted = false;
    if (!DataToolStatisticsReady(kNeedRead | kNeedBoxCox, IDS_TITLE_TOOLS_POWER_TRANSFORMATION)) return false;
    if (!RunDataToolDialog(IDD_POWER_TRANSFORM, kPowerHelpId, PowerDialogProc)) return false;

    DataToolRun run(false);
    int32_t n = 0;
    // The values are in the work vector before the sheet is touched: a failed read changes
    // nothing, and clearing the target cannot lose the input even if both are the same column.
    if (!run.ReadVariable(kToolValueVector, 0, n)) return false;
    const DataToolStatistics& statistics = DataToolStatisticsRecord();
    const double* values = statistics.GetWorkVector(kToolValueVector);
    const int32_t* rows = statistics.GetWorkRowNumbers();
    const int32_t column = ToolOptions.TargetColumn;
    // Has to precede PrepareColumn, which may clear the column; when no undo can be recorded the
    // run stops with the cells unchanged.
    if (!run.RecordUndo(column, column, LastUsedRow)) return false;
    run.PrepareColumn(column, WideView(ToolOptions.TargetHeader), *DataToolSwitches().ClearColumnFirst != 0);
    const double lambda = ToolOptions.Parameters[2];
    const double shift = ToolOptions.Parameters[3];
    const bool boxCox = *DataToolSwitches().PowerBoxCoxForm != 0;
    for (int32_t i = 1; i <= n; ++i) {
        PollThrottleStep(); // keeps the windows painted; the run does not stop
        double y = 0.0;
        if (TransformPowerValue(values[i], lambda, shift, boxCox, y)) {
            SetCellNumber(column, rows[i], y, kAutomaticDecimals);
        } else {
            // Needed when the column was not cleared first: an old number left here would look
            // like a result.
            ClearCell(column, rows[i]);
        }
    }
    return run.Finish();
}
