#include "app/procedures/anova/test_value_intervals_dialog.h"

#include "app/base/bounded_strings.h"
#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/dialog_values.h"
#include "app/base/icon_buttons.h"
#include "app/base/input_alerts.h"
#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/formula/checked_math.h"
#include "app/procedures/anova/interval_likelihood_ratios.h"
#include "lang/anova_ids.h"
#include "lang/worksheet_ids.h"
#include "platform/controls.h"
#include "platform/user.h"

namespace {

// The record while the dialog is open.
IntervalLikelihoodRatiosParams* g_params = nullptr;

constexpr int32_t kHelpIcon = 25;
// The decimals of a value given in a balloon.
constexpr int32_t kAlertDecimals = 9;

int32_t LowerBox(int32_t row) { return IDC_INTERVAL_LOWER_FIRST + 2 * row; }
int32_t UpperBox(int32_t row) { return IDC_INTERVAL_UPPER_FIRST + 2 * row; }
int32_t CountLabel(int32_t row) { return IDC_INTERVAL_COUNT_FIRST + row; }
bool IsRowBox(int32_t control) { return control >= LowerBox(0) && control <= UpperBox(kIntervalRows - 1); }
bool Given(double bound) { return bound != kMissingReal; }

// The lower edge of a default interval: its upper bound less the width,
// on the logarithmic scale divided by ten to the width.
double DefaultLower(const IntervalLikelihoodRatiosParams& p, double upper)
{
    return p.logarithmic ? upper / CheckedPower(10.0, p.width) : upper - p.width;
}

void FillTable(HWND dialog)
{
    const IntervalLikelihoodRatiosParams& p = *g_params;
    for (int32_t i = 0; i < kIntervalRows; ++i) {
        SendDlgItemMessageW(dialog, LowerBox(i), EM_LIMITTEXT, kIntervalBoxCharacters, 0);
        SendDlgItemMessageW(dialog, UpperBox(i), EM_LIMITTEXT, kIntervalBoxCharacters, 0);
        if (i >= p.intervalCount) continue;
        const TestValueInterval& e = p.intervals[i];
        if (Given(e.upper)) SetDialogItemReal(dialog, UpperBox(i), e.upper, p.decimals);
        if (p.singleValue || !Given(e.upper)) continue;
        SetDialogItemReal(dialog, LowerBox(i), Given(e.lower) ? e.lower : DefaultLower(p, e.upper), p.decimals);
    }
}

void InitIntervalsDialog(HWND dialog)
{
    FillTable(dialog);
    g_params->dialogReady = 1;
    InitHoverButton(dialog, kHelpIcon, IDC_DIALOG_HELP, kPushButtonKind);
    ShowIntervalCounts(dialog);
}

// A box that holds a number raises the decimals to those typed.
double ReadBox(HWND dialog, int32_t control)
{
    double value = kMissingReal;
    if (!GetDialogItemReal(dialog, control, value)) return kMissingReal;
    if (DecimalsTyped > g_params->decimals) g_params->decimals = DecimalsTyped;
    return value;
}

bool Refuse(HWND dialog, int32_t control, uint32_t stringId)
{
    WCHAR text[kAlertTextCapacity] = {};
    LoadUiString(stringId, WideSpan(text));
    AlertDialogItemWithText(dialog, control, WideView(text), 0, control);
    return false;
}

bool RefuseWithNumber(HWND dialog, int32_t control, uint32_t stringId, double number)
{
    AlertDialogItemWithNumber(dialog, control, stringId, number);
    return false;
}

// The checks of the rows in order, p the largest bound of the row before;
// the first that fails shows its balloon.
bool CheckRows(HWND dialog, const double (&lower)[kIntervalRows], const double (&upper)[kIntervalRows])
{
    IntervalLikelihoodRatiosParams& p = *g_params;
    const int32_t last = p.intervalCount - 1;
    double previous = kMissingReal;
    for (int32_t i = 0; i <= last; ++i) {
        const bool hasLower = Given(lower[i]), hasUpper = Given(upper[i]);
        if (!hasLower && !hasUpper) return Refuse(dialog, LowerBox(i), IDS_ILR_EMPTY_ROW);
        const int32_t firstBox = hasLower ? LowerBox(i) : UpperBox(i);
        const double first = hasLower ? lower[i] : upper[i];
        const int32_t lastBox = hasUpper ? UpperBox(i) : LowerBox(i);
        const double end = hasUpper ? upper[i] : lower[i];
        if (i == 0 && first > p.minimum) return RefuseWithNumber(dialog, firstBox, IDS_ILR_FIRST_ABOVE_MINIMUM, p.minimum);
        if (i == last && end < p.maximum) return RefuseWithNumber(dialog, lastBox, IDS_ILR_LAST_BELOW_MAXIMUM, p.maximum);
        if (i > 0 && first < previous) return RefuseWithNumber(dialog, firstBox, IDS_ILR_OVERLAP, previous);
        if (hasLower && hasUpper && upper[i] < lower[i]) return Refuse(dialog, UpperBox(i), IDS_ILR_UPPER_BELOW_LOWER);
        previous = hasLower && hasUpper ? (upper[i] > lower[i] ? upper[i] : lower[i]) : end;
    }
    return true;
}

// Reads and checks the table; false, after its balloon, when it cannot be
// used. A row with one bound becomes that single value.
bool ReadTable(HWND dialog)
{
    IntervalLikelihoodRatiosParams& p = *g_params;
    double lower[kIntervalRows], upper[kIntervalRows];
    int32_t count = 0;
    for (int32_t i = 0; i < kIntervalRows; ++i) {
        lower[i] = ReadBox(dialog, LowerBox(i));
        upper[i] = ReadBox(dialog, UpperBox(i));
        if (Given(lower[i]) || Given(upper[i])) count = i + 1;
    }
    p.intervalCount = count;
    if (count == 0) return Refuse(dialog, IDC_INTERVALS_CAPTION, IDS_ILR_EMPTY_ROW);
    if (!CheckRows(dialog, lower, upper)) return false;
    bool single = true;
    for (int32_t i = 0; i < count; ++i) {
        TestValueInterval& e = p.intervals[i];
        e.lower = Given(lower[i]) ? lower[i] : upper[i];
        e.upper = Given(upper[i]) ? upper[i] : lower[i];
        single = single && !(Given(lower[i]) && Given(upper[i]));
    }
    p.singleValue = single ? 1 : 0;
    return true;
}

void ClearCounts(HWND dialog)
{
    g_params->countsValid = 0;
    ShowIntervalCounts(dialog);
}

// A count in the open dialog is a long operation of its own, ended before
// the user is back at the table, so the status shows the dialog's text.
bool CountInDialog(HWND dialog)
{
    const bool counted = CountIntervalCases(*g_params, dialog, true);
    EndLongOperation();
    return counted;
}

void Recount(HWND dialog)
{
    ClearCounts(dialog);
    if (!ReadTable(dialog)) return;
    CountInDialog(dialog);
    ShowIntervalCounts(dialog);
}

void Accept(HWND dialog)
{
    if (ReadTable(dialog) && CountInDialog(dialog)) {
        EndDialog(dialog, 1);
        return;
    }
    ShowIntervalCounts(dialog);
}

void HandleCommand(HWND dialog, int32_t control, int32_t notification)
{
    switch (control) {
    case IDOK: Accept(dialog); return;
    case IDCANCEL: EndDialog(dialog, 0); return;
    case IDC_INTERVALS_RECOUNT: Recount(dialog); return;
    case IDC_DIALOG_HELP: {
        const DialogShellServices& shell = GetDialogShellServices();
        if (shell.ShowHelpTopic) shell.ShowHelpTopic(shell.CurrentHelpId ? shell.CurrentHelpId() : kTestValueIntervalsHelpId);
        return;
    }
    default:
        if (notification == EN_CHANGE && IsRowBox(control) && g_params->dialogReady) ClearCounts(dialog);
        return;
    }
}

} // namespace

void AlertDialogItemWithNumber(HWND dialog, int32_t control, uint32_t stringId, double number)
{
    WCHAR text[kAlertTextCapacity] = {};
    LoadUiString(stringId, WideSpan(text));
    WCHAR value[kNameCapacity] = {};
    FormatReal(2, number, kAlertDecimals, WideSpan(value));
    TrimTrailingZeros(WideSpan(value));
    ReplacePlaceholder(WideSpan(text), WideView(u"%s"), WideView(value));
    AlertDialogItemWithText(dialog, control, WideView(text), 0, control);
}

void ShowIntervalCounts(HWND dialog)
{
    const IntervalLikelihoodRatiosParams& p = *g_params;
    if (!p.dialogReady) return;
    for (int32_t i = 0; i < kIntervalRows; ++i) SetDlgItemTextW(dialog, CountLabel(i), u"");
    if (!p.countsValid) return;
    for (int32_t i = 0; i < p.intervalCount && i < kIntervalRows; ++i)
        SetDialogItemInt(dialog, CountLabel(i), p.intervals[i].positives + p.intervals[i].negatives);
}

INT_PTR CALLBACK IntervalsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kTestValueIntervalsDialogSlot, result)) return result;
    switch (message) {
    case WM_INITDIALOG: InitIntervalsDialog(dialog); return TRUE;
    case WM_COMMAND:
        HandleCommand(dialog, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    default: return FALSE;
    }
}

bool AskTestValueIntervals(IntervalLikelihoodRatiosParams& params)
{
    const DialogShellServices& shell = GetDialogShellServices();
    const int32_t earlierHelp = shell.CurrentHelpId ? shell.CurrentHelpId() : 0;
    if (shell.SetCurrentHelpId) shell.SetCurrentHelpId(kTestValueIntervalsHelpId);
    IntervalLikelihoodRatiosParams* earlier = g_params;
    g_params = &params;
    params.dialogReady = 0;
    const int32_t answer = RunDialog(shell.MainWindow ? shell.MainWindow() : nullptr, IntervalsDialogProc,
                                     IDD_TEST_VALUE_INTERVALS, 1, 0);
    params.dialogReady = 0;
    g_params = earlier;
    if (shell.SetCurrentHelpId) shell.SetCurrentHelpId(earlierHelp);
    return answer == 1;
}
