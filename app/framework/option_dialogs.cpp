/*
 * Runs the modal option dialogs for control charts, their rules, the Passing-Bablok bootstrap, ROC
 * analysis and the shared advanced settings. A Run function opens a dialog; its procedure fills
 * the controls on WM_INITDIALOG, and OK reads them back, alerts on the first bad field and stays
 * open, or ends with 1. Chart and rule values travel in the dialog record behind GetDialogInt and
 * its relatives, while bootstrap values and the F7 memory live in ProcedureOptions. The ROC dialog
 * works directly on AdvancedRocOptions. Both global records are zero until SetOptionDialogDefaults
 * runs, so that call belongs before the first dialog.
 */
#include "app/framework/option_dialogs.h"

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/dialog_values.h"
#include "app/base/enhanced_edit.h"
#include "app/base/input_alerts.h"
#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/document/expression_check.h"
#include "app/document/procedure_options.h"
#include "app/document/variable_dialog_services.h"
#include "app/framework/dialog_controls.h"
#include "app/framework/procedure_dialog_services.h"
#include "lang/base_ids.h"
#include "lang/worksheet_ids.h"
#include "lang/framework_ids.h"
#include "platform/common_controls.h"
#include "platform/controls.h"
#include "platform/user.h"

#include <cstring>

// Changes only through SetOptionDialogDefaults and an accepted control-chart dialog. OK in the
// rules dialog alone does not reach it.
ControlChartRuleRecord ControlChartRuleSettings{};
// The ROC dialog edits this record in place, without a working copy, so part of what the user does
// there outlasts Cancel.
AdvancedRocRecord AdvancedRocOptions{};

namespace {

namespace F = ProcedureField;

// The help ids and position slots of the dialogs.
constexpr int32_t kControlChartHelpId = 203;
constexpr int32_t kRulesHelpId = 204;
constexpr int32_t kBootstrapHelpId = 200;
constexpr int32_t kAdvancedRocHelpId = 780;
constexpr int32_t kChartSlot = 26;
constexpr int32_t kRulesSlot = 29;
constexpr int32_t kOptionSlot = 25;
// The status state whose idle text a procedure dialog shows.
constexpr int32_t kProcedureDialogStatus = 1;
// The arrows of the run length stop here; a typed value may go further.
constexpr int32_t kRunArrowsLow = 4;
constexpr int32_t kRunArrowsHigh = 32;

// The service pointer may be unset; the chart dialog then opens with a null owner.
HWND MainWindowNow()
{
    const DialogShellServices& shell = GetDialogShellServices();
    return shell.MainWindow ? shell.MainWindow() : nullptr;
}
// Yields 0 when no service is set. No row of kAdvancedOpeners has 0 as its caller, so
// RunAdvancedOptionsDialog then opens nothing.
int32_t HelpIdNow()
{
    const VariableDialogServices& help = GetVariableDialogServices();
    return help.CurrentHelpId ? help.CurrentHelpId() : 0;
}
void ShowHelpNow()
{
    const VariableDialogServices& help = GetVariableDialogServices();
    if (help.ShowHelpTopic) help.ShowHelpTopic(HelpIdNow());
}

bool Checked(HWND dialog, int32_t id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void Check(HWND dialog, int32_t id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
// The dialogs built on different templates need not have every control: an id that the dialog
// lacks is passed over.
void Enable(HWND dialog, int32_t id, bool on)
{
    if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, on ? TRUE : FALSE);
}

// Rule i + 1's flag in the record.
uint16_t RuleFlagTag(int32_t i) { return static_cast<uint16_t>(ProcedureField::RuleFlags + 10 * i); }

// The limits as the record holds them.
void ReadLimits(double (&limits)[kControlLimitCount])
{
    // Reads from the dialog record and not from the controls, so text typed in the limit fields
    // counts only after ReadLimitFields has stored it.
    for (int32_t i = 0; i < kControlLimitCount; ++i)
        limits[i] = GetDialogReal(ProcedureField::LimitValues, static_cast<uint32_t>(i));
}

// The standard commands of every option dialog: Help and Cancel. True when
// the command was one of them.
bool HandleStandardCommand(HWND dialog, int32_t command)
{
    if (command == IDC_DIALOG_HELP) {
        ShowHelpNow();
        return true;
    }
    if (command == IDCANCEL) {
        // The Run functions accept only the answer 1, so 0 makes them report false.
        EndDialog(dialog, 0);
        return true;
    }
    return false;
}

// --- the control-chart dialog ---

// Set while the dialog fills its own fields, so that the typing rule does
// not run for each of them before all are shown.
bool g_fillingChart = false;

// Sets all three buttons on every call, so exactly one is checked for types 1 to 3 and none for
// another value.
void ShowChartType(HWND dialog, int32_t type)
{
    Check(dialog, IDC_PROC_OPTION_1, type == 1);
    Check(dialog, IDC_PROC_OPTION_2, type == 2);
    Check(dialog, IDC_PROC_OPTION_3, type == 3);
}

// The fields of the record's chart type; typing in them (and filling them)
// selects their type.
void ShowChartFields(HWND dialog)
{
    // Only the fields of the current type are written; those of the other types keep what they
    // show. Writing to an edit control sends the same change notifications as typing, hence the
    // flag around the block.
    const int32_t type = GetDialogInt(F::Choice);
    g_fillingChart = true;
    if (type == 1) {
        const int32_t size = GetDialogInt(F::Option1);
        // A size of 0 stands for a field that held no usable number, and like 1 it is not written
        // out.
        if (size > 1) SetDialogItemInt(dialog, IDC_PROC_SUBGROUP_SIZE, size);
    } else if (type == 2) {
        SetDialogItemReal(dialog, IDC_PROC_NUMBER_1, GetDialogReal(ProcedureField::Value(1)), kAutomaticDecimals);
        SetDialogItemReal(dialog, IDC_PROC_NUMBER_2, GetDialogReal(ProcedureField::Value(2)), kAutomaticDecimals);
    } else if (type == 3) {
        for (int32_t i = 0; i < kControlLimitCount; ++i)
            SetDialogItemReal(dialog, IDC_PROC_LIMIT_FIRST + i,
                              GetDialogReal(ProcedureField::LimitValues, static_cast<uint32_t>(i)),
                              kAutomaticDecimals);
    }
    // The flag must drop again before the function returns; while it is set, HandleChartCommand
    // ignores typing and the chart type no longer follows the user.
    g_fillingChart = false;
    ShowChartType(dialog, type);
}

// Fills the controls from the dialog record, which RunControlChartDialog has prepared with a chart
// type from 1 to 3. One text buffer serves the three combos in turn, so each name must be used
// before the next is fetched.
void InitControlChartDialog(HWND dialog)
{
    WCHAR text[kNameCapacity] = {};
    ShowChartType(dialog, GetDialogInt(F::Choice));
    Check(dialog, IDC_CHART_FLAG, GetDialogFlag(ProcedureField::ChartFlag) != 0);
    ShowChartFields(dialog);
    GetDialogText(ProcedureField::Name1, WideSpan(text));
    InitVariableCombo(dialog, kVariableListKind, IDC_PROC_CHART_VARIABLE, WideView(text));
    GetDialogText(ProcedureField::Name(2), WideSpan(text));
    InitVariableCombo(dialog, kVariableListKind, IDC_PROC_SECOND_VARIABLE, WideView(text));
    GetDialogText(ProcedureField::Name9, WideSpan(text));
    InitVariableCombo(dialog, kCriterionListKind, IDC_PROC_CHART_CRITERION, WideView(text));
    EnhanceExpressionCombo(dialog, IDC_PROC_CHART_VARIABLE, kVariableExpressionKind, true);
    EnhanceExpressionCombo(dialog, IDC_PROC_SECOND_VARIABLE, kVariableExpressionKind, true);
    EnhanceExpressionCombo(dialog, IDC_PROC_CHART_CRITERION, kFilterExpressionKind, true);
    EnhanceDialogEdit(dialog, IDC_PROC_SUBGROUP_SIZE);
    EnhanceDialogEdit(dialog, IDC_PROC_NUMBER_1);
    EnhanceDialogEdit(dialog, IDC_PROC_NUMBER_2);
    for (int32_t id = IDC_PROC_LIMIT_FIRST; id <= IDC_PROC_LIMIT_LAST; ++id) EnhanceDialogEdit(dialog, id);
}

// F7: the last accepted control-chart dialog, when there was one.
void RecallControlChartEntries(HWND dialog)
{
    // Each remembered value goes into the dialog record, and the names and the flag also straight
    // into their controls. The numbers reach the screen through ShowChartFields at the end, which
    // reads the record, so that call has to come last.
    uint8_t* record = ProcedureOptions;
    if (GetOptionByte(record, ChartMemoryField::Remembered) == 0) return;
    WCHAR text[kNameCapacity] = {};
    GetOptionText(record, ChartMemoryField::Name1, WideSpan(text));
    SetDialogText(ProcedureField::Name1, WideView(text));
    SetDlgItemTextW(dialog, IDC_PROC_CHART_VARIABLE, text);
    GetOptionText(record, ChartMemoryField::Name2, WideSpan(text));
    SetDialogText(ProcedureField::Name(2), WideView(text));
    SetDlgItemTextW(dialog, IDC_PROC_SECOND_VARIABLE, text);
    GetOptionText(record, ChartMemoryField::Name9, WideSpan(text));
    SetDialogText(ProcedureField::Name9, WideView(text));
    SetDlgItemTextW(dialog, IDC_PROC_CHART_CRITERION, text);
    SetDialogInt(F::Choice, GetOptionWord(record, ChartMemoryField::ChartType));
    SetDialogInt(F::Option1, GetOptionWord(record, ChartMemoryField::Subgroup));
    SetDialogReal(ProcedureField::Value(1), GetOptionReal(record, ChartMemoryField::Value1));
    SetDialogReal(ProcedureField::Value(2), GetOptionReal(record, ChartMemoryField::Value2));
    uint32_t width = 0;
    if (const uint8_t* limits = OptionBlock(record, ChartMemoryField::Limits, width)) {
        // The stored width bounds the loop as well as the limit count. With a block of 36 bytes, i
        // = 3 passes because 32 fits, and i = 4 stops because it needs 40.
        for (int32_t i = 0; i < kControlLimitCount && (i + 1) * 8 <= static_cast<int32_t>(width); ++i) {
            double value = 0;
            // The block is a plain byte buffer, so the double is copied out instead of being read
            // through a cast pointer that might be misaligned.
            std::memcpy(&value, limits + 8 * i, sizeof value);
            SetDialogReal(ProcedureField::LimitValues, value, static_cast<uint32_t>(i));
        }
    }
    const uint8_t flag = GetOptionByte(record, ChartMemoryField::ChartFlag);
    SetDialogFlag(ProcedureField::ChartFlag, flag);
    Check(dialog, IDC_CHART_FLAG, flag != 0);
    ShowChartFields(dialog);
}

// A limit field that does not hold a number is a missing limit.
void ReadLimitFields(HWND dialog)
{
    for (int32_t i = 0; i < kControlLimitCount; ++i) {
        double value = kMissingReal;
        // Sets the marker again after a failed read, so the result does not depend on what the
        // read left in value. CheckControlLimits later decides whether the gap is allowed.
        if (!GetDialogItemReal(dialog, IDC_PROC_LIMIT_FIRST + i, value)) value = kMissingReal;
        SetDialogReal(ProcedureField::LimitValues, value, static_cast<uint32_t>(i));
    }
}

bool AcceptControlChart(HWND dialog)
{
    // The checks below work on these local buffers, which have to outlive them because the trimmed
    // texts are stored afterwards.
    WCHAR variable[kNameCapacity] = {}, subgroups[kNameCapacity] = {}, criterion[kNameCapacity] = {};
    GetDlgItemTextW(dialog, IDC_PROC_CHART_VARIABLE, variable, kNameCapacity);
    GetDlgItemTextW(dialog, IDC_PROC_SECOND_VARIABLE, subgroups, kNameCapacity);
    GetDlgItemTextW(dialog, IDC_PROC_CHART_CRITERION, criterion, kNameCapacity);
    SetDialogText(ProcedureField::Name1, WideView(variable));
    SetDialogText(ProcedureField::Name(2), WideView(subgroups));
    SetDialogText(ProcedureField::Name9, WideView(criterion));
    SetDialogFlag(ProcedureField::ChartFlag, Checked(dialog, IDC_CHART_FLAG) ? 1 : 0);
    // The first failing check ends the whole attempt, so the order here decides which field is
    // reported when several are wrong: subgroups, then variable, then criterion.
    if (!ValidateExpressionField(dialog, kExpressionVariable, IDC_PROC_SECOND_VARIABLE, false, IDS_CHART_NO_SUBGROUPS,
                                 -1, WideSpan(subgroups)))
        return false;
    if (!ValidateExpressionField(dialog, kExpressionVariable, IDC_PROC_CHART_VARIABLE, true, 0, -1,
                                 WideSpan(variable)))
        return false;
    if (!ValidateExpressionField(dialog, kExpressionFilter, IDC_PROC_CHART_CRITERION, true, 0, -1,
                                 WideSpan(criterion)))
        return false;
    // The checks trim the texts; the record keeps what they checked.
    SetDialogText(ProcedureField::Name1, WideView(variable));
    SetDialogText(ProcedureField::Name(2), WideView(subgroups));
    SetDialogText(ProcedureField::Name9, WideView(criterion));
    // The checked button, not the stored Choice, decides the type on OK. Only the fields of that
    // type are parsed, so leftovers in the others cannot block acceptance.
    if (Checked(dialog, IDC_PROC_OPTION_2)) {
        SetDialogInt(F::Choice, 2);
        for (int32_t n = 1; n <= 2; ++n) {
            const int32_t field = n == 1 ? IDC_PROC_NUMBER_1 : IDC_PROC_NUMBER_2;
            double value = 0;
            // The first number is stored before the second is parsed. A bad second field therefore
            // returns with the first already in the dialog record, which does not matter to the
            // caller's entries because they are copied only after OK succeeds.
            if (!GetDialogItemReal(dialog, field, value)) {
                AlertProcedureField(dialog, field, IDS_PROC_NOT_A_NUMBER);
                return false;
            }
            SetDialogReal(ProcedureField::Value(n), value);
        }
    } else if (Checked(dialog, IDC_PROC_OPTION_3)) {
        SetDialogInt(F::Choice, 3);
        // Has to precede CheckControlLimits, which takes its limits from the record and would
        // otherwise judge the previous ones.
        ReadLimitFields(dialog);
        int32_t index = 0;
        const int32_t result = CheckControlLimits(index);
        if (result != 0) {
            // The index counts limit fields from 0, so the field ids must be consecutive and in
            // the order of the limits. An index of 3 puts the alert on the fourth field.
            AlertProcedureField(dialog, IDC_PROC_LIMIT_FIRST + index,
                                result == 1 ? IDS_PROC_NOT_A_NUMBER : IDS_PROC_LIMITS_NOT_DECREASING);
            return false;
        }
    } else {
        // Type 1 is also the fallback when no button is checked.
        SetDialogInt(F::Choice, 1);
        // The memory keeps the size in 16 bits: a size it cannot hold would
        // come back from F7 as another number.
        int32_t size = 0;
        if (!GetDialogItemInt(dialog, IDC_PROC_SUBGROUP_SIZE, size)) size = 0;
        // An empty or unreadable field has become 0 and passes. As an example of what the upper
        // bound prevents, 65,537 cut to 16 bits would be remembered as 1.
        if (size < 0 || size > kLargestSubgroup) {
            AlertProcedureField(dialog, IDC_PROC_SUBGROUP_SIZE, IDS_PROC_NOT_A_NUMBER);
            return false;
        }
        SetDialogInt(F::Option1, size);
    }
    return true;
}

// Buttons are dealt with in the switch; edit notifications fall through to the typing rule at the
// end, which makes the chart type follow the field being edited.
void HandleChartCommand(HWND dialog, int32_t command, int32_t notification)
{
    if (HandleStandardCommand(dialog, command)) return;
    switch (command) {
    case IDOK:
        // On a failed check the dialog stays open with the alert on the offending field.
        if (AcceptControlChart(dialog)) EndDialog(dialog, 1);
        return;
    case IDC_CHART_RULES: {
        // Choice is borrowed to tell the rules dialog about the type and is put back afterwards.
        // That dialog only compares it with 3, so 0 covers both other types. Leaving out the last
        // step would lose the type the user had selected.
        const int32_t type = GetDialogInt(F::Choice);
        // The rules dialog disables rule 4 for limits the user gives.
        SetDialogInt(F::Choice, Checked(dialog, IDC_PROC_OPTION_3) ? 3 : 0);
        RunControlChartRulesDialog(dialog);
        SetDialogInt(F::Choice, type);
        return;
    }
    case IDC_PROC_OPTION_1:
    case IDC_PROC_OPTION_2:
    case IDC_PROC_OPTION_3:
        // Relies on the three button ids being consecutive: the second button gives 1 + 1 = 2.
        if (notification == BN_CLICKED) SetDialogInt(F::Choice, command - IDC_PROC_OPTION_1 + 1);
        return;
    default: break;
    }
    if (notification != EN_UPDATE && notification != EN_CHANGE) return;
    if (g_fillingChart) return;
    if (command == IDC_PROC_NUMBER_1 || command == IDC_PROC_NUMBER_2) {
        SetDialogInt(F::Choice, 2);
        ShowChartType(dialog, 2);
    } else if (command >= IDC_PROC_LIMIT_FIRST && command <= IDC_PROC_LIMIT_LAST) {
        SetDialogInt(F::Choice, 3);
        ShowChartType(dialog, 3);
    }
}

// --- the rules dialog ---

INT_PTR CALLBACK ControlChartRulesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    // The shared routing sees each message first; what it handles must not be processed again
    // here, and its result is returned unchanged.
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kRulesSlot, result)) return result;
    if (message == WM_INITDIALOG) {
        for (int32_t i = 0; i < 5; ++i)
            Check(dialog, IDC_CHART_RULE_FIRST + i, GetDialogFlag(RuleFlagTag(i)) != 0);
        SetDialogItemInt(dialog, IDC_CHART_RUN_LENGTH, GetDialogInt(ProcedureField::RuleRunLength));
        EnhanceDialogEdit(dialog, IDC_CHART_RUN_LENGTH);
        // The range goes in as low in wParam and high in lParam. It binds only the arrows; the
        // check on OK has its own, wider limits.
        SendDlgItemMessageW(dialog, IDC_CHART_RUN_ARROWS, UDM_SETRANGE32, kRunArrowsLow, kRunArrowsHigh);
        // Choice holds 3 here when the chart dialog has user-given limits selected. Disabling the
        // box leaves its check mark alone, so OK still stores the flag as it was.
        Enable(dialog, IDC_CHART_RULE_4, GetDialogInt(F::Choice) != 3);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    const int32_t command = LOWORD(wParam);
    if (HandleStandardCommand(dialog, command)) return TRUE;
    if (command != IDOK) return FALSE;
    for (int32_t i = 0; i < 5; ++i)
        SetDialogFlag(RuleFlagTag(i),
                      Checked(dialog, IDC_CHART_RULE_FIRST + i) ? 1 : 0);
    // The run length goes on into a 16-bit setting: a value outside
    // 1..32,767 is no run length, and counts as a field that holds none.
    int32_t length = 0;
    const bool whole =
        GetDialogItemInt(dialog, IDC_CHART_RUN_LENGTH, length) && length >= 1 && length <= kLongestRun;
    // The length matters only to rule 5. With 40,000 typed and rule 5 off, the dialog closes and
    // the record keeps its earlier length; with rule 5 on, the alert appears and the dialog stays
    // open.
    if (whole) {
        SetDialogInt(ProcedureField::RuleRunLength, length);
    } else if (Checked(dialog, IDC_CHART_RULE_5)) {
        AlertProcedureField(dialog, IDC_CHART_RUN_LENGTH, IDS_CHART_RUN_NOT_WHOLE);
        return TRUE;
    }
    EndDialog(dialog, 1);
    return TRUE;
}

// --- the replications of the bootstrap dialogs ---

// 100 to 1,048,576 replications; false with the alert on the field.
bool ReadReplications(HWND dialog, int32_t field, int32_t& replications)
{
    int32_t value = 0;
    // An unreadable field gets the same alert as a number that is too small. The caller's variable
    // is written only on success, so callers can store it without a second check.
    if (!GetDialogItemInt(dialog, field, value) || value < kFewestReplications) {
        AlertProcedureField(dialog, field, IDS_TOO_FEW_REPLICATIONS);
        return false;
    }
    if (value > kMostReplications) {
        AlertProcedureField(dialog, field, IDS_TOO_MANY_REPLICATIONS);
        return false;
    }
    replications = value;
    return true;
}
// Never alerts: a field without a whole number gives seed 0, so a seed cannot keep a dialog from
// being accepted.
int32_t ReadSeed(HWND dialog, int32_t field)
{
    int32_t seed = 0;
    if (!GetDialogItemInt(dialog, field, seed)) seed = 0;
    return seed;
}

// --- Passing-Bablok bootstrap ---

constexpr int32_t kBootstrapValueFields[4] = {IDC_PROC_NUMBER_1, IDC_PROC_NUMBER_2, IDC_PROC_LIMIT_FIRST,
                                              IDC_PROC_LIMIT_FIRST + 1};

// Goes by the check boxes and not by the record, since the record takes the boxes only on OK. The
// four value fields need the second box, while replications and seed are shared by both.
void EnableBootstrapFields(HWND dialog)
{
    const bool values = Checked(dialog, IDC_PROC_CHOICE_2);
    const bool any = values || Checked(dialog, IDC_PROC_CHOICE_1);
    Enable(dialog, IDC_PROC_REPLICATIONS, any);
    Enable(dialog, IDC_PROC_SEED, any);
    for (int32_t field : kBootstrapValueFields) Enable(dialog, field, values);
}

// Serves both the first display and F7. The enabling step comes last because it reads the boxes
// set at the top.
void ShowBootstrapFields(HWND dialog)
{
    uint8_t* record = ProcedureOptions;
    Check(dialog, IDC_PROC_CHOICE_1, GetOptionByte(record, BootstrapField::Flag1) != 0);
    Check(dialog, IDC_PROC_CHOICE_2, GetOptionByte(record, BootstrapField::Flag2) != 0);
    SetDialogItemInt(dialog, IDC_PROC_REPLICATIONS, GetOptionInt(record, BootstrapField::Replications));
    SetDialogItemInt(dialog, IDC_PROC_SEED, GetOptionInt(record, BootstrapField::RandomSeed));
    for (int32_t n = 1; n <= 4; ++n)
        SetDialogItemReal(dialog, kBootstrapValueFields[n - 1], GetOptionReal(record, BootstrapField::Value(n)),
                          kAutomaticDecimals);
    EnableBootstrapFields(dialog);
}

// Writes into ProcedureOptions step by step while it checks. A false return keeps the dialog open,
// and the fields stored before the failing one stay stored.
bool AcceptBootstrap(HWND dialog)
{
    uint8_t* record = ProcedureOptions;
    const bool first = Checked(dialog, IDC_PROC_CHOICE_1);
    const bool values = Checked(dialog, IDC_PROC_CHOICE_2);
    SetOptionByte(record, BootstrapField::Flag1, first ? 1 : 0);
    SetOptionByte(record, BootstrapField::Flag2, values ? 1 : 0);
    if (values) {
        bool anyGiven = false;
        for (int32_t n = 1; n <= 4; ++n) {
            const int32_t field = kBootstrapValueFields[n - 1];
            // The four values are optional one by one, so an empty field is not an error and
            // writes nothing. Only when all four are empty does the check after the loop refuse.
            if (IsDialogItemEmpty(dialog, field)) continue;
            anyGiven = true;
            double value = 0;
            if (!GetDialogItemReal(dialog, field, value)) {
                AlertProcedureField(dialog, field, IDS_PROC_NOT_A_NUMBER);
                return false;
            }
            SetOptionReal(record, BootstrapField::Value(n), value);
        }
        if (!anyGiven) {
            AlertProcedureField(dialog, kBootstrapValueFields[0], IDS_PROC_NOT_A_NUMBER);
            return false;
        }
    }
    // With both boxes off, replications and seed are disabled and are not read, so their stored
    // numbers stay and cannot cause an alert.
    if (first || values) {
        SetOptionInt(record, BootstrapField::RandomSeed, ReadSeed(dialog, IDC_PROC_SEED));
        int32_t replications = 0;
        if (!ReadReplications(dialog, IDC_PROC_REPLICATIONS, replications)) return false;
        SetOptionInt(record, BootstrapField::Replications, replications);
    }
    // Reached only when every check has passed, so F7 brings back the values of the last accepted
    // dialog and not those of a failed attempt.
    for (int32_t n = 1; n <= 4; ++n)
        SetOptionReal(record, BootstrapField::RememberedValue(n), GetOptionReal(record, BootstrapField::Value(n)));
    SetOptionByte(record, BootstrapField::Remembered, 1);
    return true;
}

INT_PTR CALLBACK PassingBablokBootstrapDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kOptionSlot, result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        ShowBootstrapFields(dialog);
        EnhanceDialogEdit(dialog, IDC_PROC_REPLICATIONS);
        EnhanceDialogEdit(dialog, IDC_PROC_SEED);
        for (int32_t field : kBootstrapValueFields) EnhanceDialogEdit(dialog, field);
        return TRUE;
    case kDialogF7Message: {
        uint8_t* record = ProcedureOptions;
        // Without an accepted dialog there is nothing to bring back, and the controls stay as the
        // user left them.
        if (GetOptionByte(record, BootstrapField::Remembered) == 0) return TRUE;
        for (int32_t n = 1; n <= 4; ++n)
            SetOptionReal(record, BootstrapField::Value(n), GetOptionReal(record, BootstrapField::RememberedValue(n)));
        // Only the four values come from the memory. The redraw also resets boxes, replications
        // and seed to what ProcedureOptions holds, so edits not yet accepted are replaced.
        ShowBootstrapFields(dialog);
        return TRUE;
    }
    case WM_COMMAND: {
        const int32_t command = LOWORD(wParam);
        if (HandleStandardCommand(dialog, command)) return TRUE;
        // By the time the click arrives the box already has its new state, so the fields can be
        // enabled from it directly.
        if (command == IDC_PROC_CHOICE_1 || command == IDC_PROC_CHOICE_2) EnableBootstrapFields(dialog);
        if (command == IDOK && AcceptBootstrap(dialog)) EndDialog(dialog, 1);
        return TRUE;
    }
    default: return FALSE;
    }
}

// --- advanced ROC options ---

void EnableRocFields(HWND dialog)
{
    // Replications and seed serve both options, so either box is enough to open them.
    const bool any = Checked(dialog, IDC_PROC_OPTION_1) || Checked(dialog, IDC_PROC_OPTION_2);
    Enable(dialog, IDC_PROC_SUBGROUP_SIZE, any);
    Enable(dialog, IDC_PROC_SEED, any);
}

} // namespace

INT_PTR CALLBACK AdvancedRocDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kOptionSlot, result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        Check(dialog, IDC_PROC_OPTION_1, AdvancedRocOptions.Flags[0] != 0);
        Check(dialog, IDC_PROC_OPTION_2, AdvancedRocOptions.Flags[1] != 0);
        // The replications of this dialog sit in the control with the subgroup size id.
        // EnableRocFields and the check on OK have to use the same id.
        SetDialogItemInt(dialog, IDC_PROC_SUBGROUP_SIZE, AdvancedRocOptions.Replications);
        SetDialogItemInt(dialog, IDC_PROC_SEED, AdvancedRocOptions.Seed);
        EnhanceDialogEdit(dialog, IDC_PROC_SUBGROUP_SIZE);
        EnhanceDialogEdit(dialog, IDC_PROC_SEED);
        EnableRocFields(dialog);
        return TRUE;
    case WM_COMMAND: {
        const int32_t command = LOWORD(wParam);
        if (HandleStandardCommand(dialog, command)) return TRUE;
        // A click is kept at once, whatever becomes of the dialog.
        if (command == IDC_PROC_OPTION_1 || command == IDC_PROC_OPTION_2) {
            // The distance between the ids is the array index, so the two option ids must be
            // consecutive.
            AdvancedRocOptions.Flags[command - IDC_PROC_OPTION_1] = Checked(dialog, command) ? 1 : 0;
            EnableRocFields(dialog);
            return TRUE;
        }
        if (command != IDOK) return TRUE;
        AdvancedRocOptions.Flags[0] = Checked(dialog, IDC_PROC_OPTION_1) ? 1 : 0;
        // The numbers are checked only when an option is on; with both off, OK closes the dialog
        // and keeps the stored seed and replications.
        if (AdvancedRocOptions.Flags[0] != 0 || AdvancedRocOptions.Flags[1] != 0) {
            AdvancedRocOptions.Seed = ReadSeed(dialog, IDC_PROC_SEED);
            int32_t replications = 0;
            // Returning without EndDialog keeps the dialog open on the alerted field.
            if (!ReadReplications(dialog, IDC_PROC_SUBGROUP_SIZE, replications)) return TRUE;
            AdvancedRocOptions.Replications = replications;
        }
        EndDialog(dialog, 1);
        return TRUE;
    }
    default: return FALSE;
    }
}

namespace {

// --- advanced settings ---

struct AdvancedOpener {
    // The help id current when the dialog is requested; it is the key by which
    // RunAdvancedOptionsDialog finds the row, so it must be unique in the table.
    int32_t callerHelpId;
    // For this and labelId, 0 means that the text in the dialog template stays.
    uint32_t titleId;
    uint32_t labelId;
    int32_t templateId;
    // Besides naming the help topic, this tells the dialog code which variant is running; see the
    // comparisons with kMatchingHelpId and kCovariateHelpId.
    int32_t helpId;
};
// The first three rows share a template and a help id and differ only in title and label. A new
// caller of that plain kind needs just another row.
constexpr AdvancedOpener kAdvancedOpeners[] = {
    {159, IDS_ADVANCED_TITLE_REFERENCE_INTERVAL, IDS_ADVANCED_LABEL_REFERENCE_INTERVAL, IDD_ADVANCED_BOOTSTRAP, 818},
    {236, IDS_ADVANCED_TITLE_RANK_CORRELATION, IDS_ADVANCED_LABEL_RANK_CORRELATION, IDD_ADVANCED_BOOTSTRAP, 818},
    {751, IDS_ADVANCED_TITLE_RESPONSIVENESS, IDS_ADVANCED_LABEL_RESPONSIVENESS, IDD_ADVANCED_BOOTSTRAP, 818},
    {830, 0, 0, IDD_ADVANCED_MATCHING, 831},
    {813, 0, 0, IDD_ADVANCED_COVARIATE_BOOTSTRAP, 900},
};
// This and kCovariateHelpId must equal the helpId of their rows above. If one side changes alone,
// that variant silently gets the plain bootstrap treatment.
constexpr int32_t kMatchingHelpId = 831;
constexpr int32_t kCovariateHelpId = 900;

// Points to the row of the open dialog and is null outside RunAdvancedOptionsDialog. The functions
// below use it without a check, so they may run only while that dialog is up.
const AdvancedOpener* g_advanced = nullptr;

void EnableAdvancedFields(HWND dialog)
{
    if (g_advanced->helpId != kCovariateHelpId) return;
    // Position 0 is the entry for no bootstrap, so only 1 and 2 enable the fields; a negative
    // position, meaning no selection, leaves them disabled.
    const bool on = GetComboSelection(dialog, IDC_PROC_FIVE_CHOICE) > 0;
    Enable(dialog, IDC_PROC_REPLICATIONS, on);
    Enable(dialog, IDC_PROC_SEED, on);
}

void InitAdvancedDialog(HWND dialog)
{
    uint8_t* record = ProcedureOptions;
    WCHAR text[kNameCapacity] = {};
    if (g_advanced->titleId != 0) {
        LoadUiString(g_advanced->titleId, WideSpan(text));
        SetWindowTextW(dialog, text);
    }
    if (g_advanced->labelId != 0) {
        LoadUiString(g_advanced->labelId, WideSpan(text));
        SetDlgItemTextW(dialog, IDC_PROC_ADVANCED_LABEL, text);
    }
    SetDialogItemInt(dialog, IDC_PROC_REPLICATIONS, GetOptionInt(record, BootstrapField::Replications));
    SetDialogItemInt(dialog, IDC_PROC_SEED, GetOptionInt(record, BootstrapField::RandomSeed));
    EnhanceDialogEdit(dialog, IDC_PROC_REPLICATIONS);
    EnhanceDialogEdit(dialog, IDC_PROC_SEED);
    if (g_advanced->helpId == kCovariateHelpId) {
        // The list has to be filled before the selection is set. The order of the entries is also
        // what the stored Choice means: 0 for no bootstrap, 1 for 90% and 2 for 95%.
        SendDlgItemMessageW(dialog, IDC_PROC_FIVE_CHOICE, CB_RESETCONTENT, 0, 0);
        AddUiStringToCombo(dialog, IDC_PROC_FIVE_CHOICE, IDS_COVARIATE_NO_BOOTSTRAP);
        SendDlgItemMessageW(dialog, IDC_PROC_FIVE_CHOICE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"90%"));
        SendDlgItemMessageW(dialog, IDC_PROC_FIVE_CHOICE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"95%"));
        SendDlgItemMessageW(dialog, IDC_PROC_FIVE_CHOICE, CB_SETCURSEL,
                            static_cast<WPARAM>(GetOptionInt(record, BootstrapField::Choice)), 0);
        // Setting the selection by message sends no CBN_SELCHANGE, so the fields must be enabled
        // or disabled here explicitly.
        EnableAdvancedFields(dialog);
    }
}

bool AcceptAdvanced(HWND dialog)
{
    uint8_t* record = ProcedureOptions;
    SetOptionInt(record, BootstrapField::RandomSeed, ReadSeed(dialog, IDC_PROC_SEED));
    if (g_advanced->helpId == kMatchingHelpId) {
        int32_t value = 0;
        // The matching variant corrects the number instead of alerting: an empty field, 0 or -5
        // all become 1. The bounds of ReadReplications do not apply to it.
        if (!GetDialogItemInt(dialog, IDC_PROC_REPLICATIONS, value) || value < 1) value = 1;
        SetOptionInt(record, BootstrapField::Replications, value);
    } else {
        int32_t replications = 0;
        if (!ReadReplications(dialog, IDC_PROC_REPLICATIONS, replications)) return false;
        SetOptionInt(record, BootstrapField::Replications, replications);
    }
    if (g_advanced->helpId == kCovariateHelpId) {
        const int32_t position = GetComboSelection(dialog, IDC_PROC_FIVE_CHOICE);
        // No selection is stored as 0, the entry for no bootstrap, so a negative position never
        // gets into the record.
        SetOptionInt(record, BootstrapField::Choice, position < 0 ? 0 : position);
    }
    return true;
}

INT_PTR CALLBACK AdvancedOptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kOptionSlot, result)) return result;
    switch (message) {
    case WM_INITDIALOG: InitAdvancedDialog(dialog); return TRUE;
    case WM_COMMAND: {
        const int32_t command = LOWORD(wParam);
        if (HandleStandardCommand(dialog, command)) return TRUE;
        if (command == IDC_PROC_FIVE_CHOICE && HIWORD(wParam) == CBN_SELCHANGE &&
            g_advanced->helpId == kCovariateHelpId) {
            const int32_t position = GetComboSelection(dialog, IDC_PROC_FIVE_CHOICE);
            // The choice is stored as soon as it changes, so it stays in ProcedureOptions even if
            // the dialog is then cancelled.
            SetOptionInt(ProcedureOptions, BootstrapField::Choice, position < 0 ? 0 : position);
            EnableAdvancedFields(dialog);
        }
        if (command == IDOK && AcceptAdvanced(dialog)) EndDialog(dialog, 1);
        return TRUE;
    }
    default: return FALSE;
    }
}

} // namespace

void SetOptionDialogDefaults()
{
    // Rules 4 and 5 start switched on, with a run length of 10.
    ControlChartRuleSettings = ControlChartRuleRecord{{0, 0, 0, 1, 1}, 10};
    AdvancedRocOptions = AdvancedRocRecord{{0, 0}, 1000, 978};
}

// Shared by the accept functions for every refused field. It only shows the alert; the caller must
// still return without ending the dialog.
void AlertProcedureField(HWND dialog, int32_t control, uint32_t stringId)
{
    // A number that the alerts' own table maps is a message number there;
    // the procedure dialogs' strings that share such a number are shown by
    // their text.
    if (AlertMessageStringId(static_cast<int32_t>(stringId)) == stringId) {
        AlertDialogItem(dialog, control, static_cast<int32_t>(stringId), control);
        return;
    }
    WCHAR text[kNameCapacity] = {};
    LoadUiString(stringId, WideSpan(text));
    AlertDialogItemWithText(dialog, control, WideView(text), 0, control);
}

// Takes entries as the starting values and writes to it only after OK, so a cancelled dialog
// leaves the caller's data as it was. On success the values also go to ControlChartRuleSettings
// and to the F7 memory.
bool RunControlChartDialog(ControlChartEntries& entries)
{
    // When a recent command is being recalled, the dialog record already holds the values to show,
    // and copying entries over it would wipe them out.
    if (!RecallingRecentCommand()) {
        SetDialogText(ProcedureField::Name(2), WideView(entries.Subgroups));
        SetDialogText(ProcedureField::Name1, WideView(entries.Variable));
        SetDialogText(ProcedureField::Name9, WideView(entries.Criterion));
        SetDialogInt(F::Choice, entries.ChartType);
        SetDialogInt(F::Option1, entries.SubgroupSize);
        SetDialogReal(ProcedureField::Value(1), entries.Values[0]);
        SetDialogReal(ProcedureField::Value(2), entries.Values[1]);
        SetDialogFlag(ProcedureField::ChartFlag, entries.ChartFlag);
        for (int32_t i = 0; i < 5; ++i)
            SetDialogFlag(RuleFlagTag(i), entries.RuleFlags[i]);
        SetDialogInt(ProcedureField::RuleRunLength, entries.RunLength);
        for (int32_t i = 0; i < kControlLimitCount; ++i)
            SetDialogReal(ProcedureField::LimitValues, entries.Limits[i], static_cast<uint32_t>(i));
    }
    const int32_t type = GetDialogInt(F::Choice);
    // Guarantees that one of the three type buttons is checked when the dialog opens, whatever the
    // caller or a recalled record supplied.
    if (type < 1 || type > 3) SetDialogInt(F::Choice, 1);
    const VariableDialogServices& help = GetVariableDialogServices();
    if (help.SetCurrentHelpId) help.SetCurrentHelpId(kControlChartHelpId);
    const int32_t answer = RunDialog(MainWindowNow(), ControlChartDialogProc, IDD_CONTROL_CHART,
                                     kProcedureDialogStatus, 0);
    // Done before the answer is looked at, so that a cancelled recall ends as well and the next
    // dialog starts from its caller's entries again.
    ClearRecallingRecentCommand();
    if (answer != 1) return false;
    SetProcedureDialogAccepted();
    GetDialogText(ProcedureField::Name1, WideSpan(entries.Variable));
    GetDialogText(ProcedureField::Name(2), WideSpan(entries.Subgroups));
    GetDialogText(ProcedureField::Name9, WideSpan(entries.Criterion));
    entries.ChartType = GetDialogInt(F::Choice);
    entries.SubgroupSize = GetDialogInt(F::Option1);
    entries.Values[0] = GetDialogReal(ProcedureField::Value(1));
    entries.Values[1] = GetDialogReal(ProcedureField::Value(2));
    entries.ChartFlag = GetDialogFlag(ProcedureField::ChartFlag);
    // The rules dialog leaves its flags in the dialog record, and they are carried on from here.
    // Accepting the rules and then cancelling the chart therefore leaves ControlChartRuleSettings
    // unchanged.
    for (int32_t i = 0; i < 5; ++i) {
        entries.RuleFlags[i] = GetDialogFlag(RuleFlagTag(i));
        ControlChartRuleSettings.RuleFlags[i] = entries.RuleFlags[i];
    }
    entries.RunLength = GetDialogInt(ProcedureField::RuleRunLength);
    // Only a checked run length reaches the record, so it fits.
    if (entries.RunLength >= 1 && entries.RunLength <= kLongestRun)
        ControlChartRuleSettings.RunLength = static_cast<int16_t>(entries.RunLength);
    ReadLimits(entries.Limits);
    uint8_t* record = ProcedureOptions;
    // From here on the accepted entries are saved for RecallControlChartEntries, which must read
    // the same fields with the same types and widths.
    SetOptionByte(record, ChartMemoryField::Remembered, 1);
    SetOptionText(record, ChartMemoryField::Name1, WideView(entries.Variable));
    SetOptionText(record, ChartMemoryField::Name2, WideView(entries.Subgroups));
    SetOptionText(record, ChartMemoryField::Name9, WideView(entries.Criterion));
    SetOptionReal(record, ChartMemoryField::Value1, entries.Values[0]);
    SetOptionReal(record, ChartMemoryField::Value2, entries.Values[1]);
    SetOptionWord(record, ChartMemoryField::ChartType, static_cast<uint16_t>(entries.ChartType));
    SetOptionWord(record, ChartMemoryField::Subgroup, static_cast<uint16_t>(entries.SubgroupSize));
    uint32_t width = 0;
    if (uint8_t* limits = OptionBlock(record, ChartMemoryField::Limits, width)) {
        // The same bound as in the recall: only whole doubles that fit in the block are written,
        // so nothing past its width is touched.
        for (int32_t i = 0; i < kControlLimitCount && (i + 1) * 8 <= static_cast<int32_t>(width); ++i)
            std::memcpy(limits + 8 * i, &entries.Limits[i], sizeof(double));
    }
    SetOptionByte(record, ChartMemoryField::ChartFlag, entries.ChartFlag);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return true;
}

// F7 arrives as a message of its own and not as a command.
INT_PTR CALLBACK ControlChartDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kChartSlot, result)) return result;
    switch (message) {
    case WM_INITDIALOG: InitControlChartDialog(dialog); return TRUE;
    case kDialogF7Message: RecallControlChartEntries(dialog); return TRUE;
    case WM_COMMAND: HandleChartCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    default: return FALSE;
    }
}

// Returns 0 for usable limits, 1 for a missing one and 2 for a wrong order, with index naming the
// field to alert. The limits must fall strictly from first to last, and the outer and inner ones
// must come in pairs. For example 10, missing, 5, missing, 0 passes, while 10, 8, 5, 6, 0 gives 2
// with index 3, because 5 is not above 6.
int32_t CheckControlLimits(int32_t& index)
{
    double v[kControlLimitCount];
    ReadLimits(v);
    auto missing = [&](int32_t i) { return v[i] == kMissingReal; };
    auto given = [&](int32_t i) { return !missing(i); };
    // Counts from 0 in the order of the limit fields, so these positions agree with the index
    // column of the rules.
    enum { U2, U1, C, L1, L2 };
    struct Rule {
        bool applies;
        int32_t result;
        int32_t index;
    };
    // The order matters, since the first rule that applies decides. All conditions are computed up
    // front, including comparisons with a missing centre value, but those are never reported
    // because the rule for the missing centre stands before them. For an incomplete pair, the
    // index points to the empty field and not to its partner.
    const Rule rules[] = {
        {missing(U2) && given(L2), 1, 0},
        {missing(U1) && given(L1), 1, 1},
        {missing(C), 1, 2},
        {given(U1) && missing(L1), 1, 3},
        {given(U2) && missing(L2), 1, 4},
        {missing(U2) && missing(U1) && missing(L1) && missing(L2), 1, 0},
        {given(U2) && given(U1) && v[U2] <= v[U1], 2, 0},
        {given(U2) && v[U2] <= v[C], 2, 0},
        {given(U1) && v[U1] <= v[C], 2, 1},
        {given(L1) && v[C] <= v[L1], 2, 3},
        {given(L2) && v[C] <= v[L2], 2, 4},
        {given(L1) && given(L2) && v[L1] <= v[L2], 2, 3},
    };
    for (const Rule& rule : rules) {
        if (rule.applies) {
            index = rule.index;
            return rule.result;
        }
    }
    index = 0;
    return 0;
}

bool RunControlChartRulesDialog(HWND owner)
{
    // The help id has to be in place before RunDialog, because the Help button asks for the
    // current id when it is pressed.
    const ScopedDialogHelpId help(kRulesHelpId);
    return RunDialog(owner, ControlChartRulesDialogProc, IDD_CONTROL_CHART_RULES, 0, 0) == 1;
}

bool RunPassingBablokBootstrapDialog(HWND owner)
{
    const ScopedDialogHelpId help(kBootstrapHelpId);
    return RunDialog(owner, PassingBablokBootstrapDialogProc, IDD_PASSING_BABLOK_BOOTSTRAP, 0, 0) == 1;
}

bool RunAdvancedRocDialog(HWND owner)
{
    const ScopedDialogHelpId help(kAdvancedRocHelpId);
    return RunDialog(owner, AdvancedRocDialogProc, IDD_ADVANCED_ROC, 0, 0) == 1;
}

bool RunAdvancedOptionsDialog(HWND owner)
{
    // Must be read before the scoped help id below replaces it, since the caller's id is what
    // selects the row.
    const int32_t caller = HelpIdNow();
    const AdvancedOpener* opener = nullptr;
    for (const AdvancedOpener& row : kAdvancedOpeners)
        if (row.callerHelpId == caller) opener = &row;
    // A caller without a row gets no dialog, and the result looks the same as a cancelled one.
    if (opener == nullptr) return false;
    // The previous row is kept and put back afterwards, so a nested call does not leave an outer
    // dialog working with the wrong row.
    const AdvancedOpener* outer = g_advanced;
    g_advanced = opener;
    const ScopedDialogHelpId help(opener->helpId);
    const bool accepted = RunDialog(owner, AdvancedOptionsDialogProc, opener->templateId, 0, 0) == 1;
    g_advanced = outer;
    return accepted;
}
