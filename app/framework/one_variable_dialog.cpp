/*
 * Runs the modal dialogs that ask for a variable, usually with a criterion and some options. The
 * dialog record, read and written through GetDialogInt, SetDialogText and their kin, is the shared
 * state: the runner puts the caller's entries there, the dialog procedure shows them, and OK
 * checks the controls and writes them back before the runner hands them to the caller.
 * F::DialogKind in that record decides which controls are shown and read, so a nested dialog must
 * put it back. After an accepted procedure dialog the entries also go to a longer-lived memory,
 * from which kDialogF7Message or a dialog opened empty takes them again.
 */
#include "app/framework/one_variable_dialog.h"

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_layout.h"
#include "app/base/dialog_runner.h"
#include "app/base/dialog_values.h"
#include "app/base/enhanced_edit.h"
#include "app/base/fonts.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/text_fields.h"
#include "app/base/ui_strings.h"
#include "app/document/expression_check.h"
#include "app/document/procedure_options.h"
#include "app/document/variable_dialog_services.h"
#include "app/document/variable_editor.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/framework/dialog_controls.h"
#include "app/framework/option_dialogs.h"
#include "app/framework/percentile_dialogs.h"
#include "app/framework/procedure_dialog_services.h"
#include "app/statsupport/box_cox.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/work_vectors.h"
#include "lang/worksheet_ids.h"
#include "lang/framework_ids.h"
#include "platform/controls.h"
#include "platform/user.h"

#include <algorithm>
#include <cmath>

namespace {

namespace F = ProcedureField;
namespace M = OneVariableMemoryField;

constexpr int32_t kDialogSlot = 26;
// Passed to RunDialog for the procedure dialogs only; the subgroup, case identification and export
// dialogs pass 0.
constexpr int32_t kProcedureDialogStatus = 1;
constexpr int32_t kSubgroupHelpId = 81;
constexpr int32_t kCaseIdentificationHelpId = 80;
constexpr int32_t kExportFilterHelpId = 0;
// The work vector the Box-Cox estimate reads into.
constexpr int32_t kEstimateVector = 1;

// Ties a procedure kind to its dialog template and to the help id set before the dialog opens.
struct KindRow {
    int32_t kind;
    int32_t templateId;
    int32_t helpId;
};
// RunOneVariableDialog refuses a kind without a row here. The subgroup, case identification and
// export filter kinds have none, because their own functions start them with fixed templates.
constexpr KindRow kKinds[] = {
    {kSummaryStatisticsKind, IDD_SUMMARY_STATISTICS, 158},
    {kHistogramKind, IDD_HISTOGRAM, 31},
    {kCumulativeDistributionKind, IDD_CUMULATIVE_DISTRIBUTION, 32},
    {kBoxAndWhiskerKind, IDD_BOX_AND_WHISKER, 34},
    {kNormalPlotKind, IDD_NORMAL_PLOT, 53},
    {kReferenceIntervalKind, IDD_REFERENCE_INTERVAL, 159},
    {kOneSampleTTestKind, IDD_ONE_SAMPLE_T_TEST, 586},
    {kSignedRankKind, IDD_SIGNED_RANK_TEST, 587},
    {kOutlierDetectionKind, IDD_OUTLIER_DETECTION, 749},
    {kCovariateReferenceKind, IDD_COVARIATE_REFERENCE_INTERVALS, 813},
};

// The texts of the outlier tests' significance combo, in list order.
constexpr const WCHAR* kOutlierLevels[] = {u"0.10",  u"0.05",   u"0.025",  u"0.01",
                                           u"0.005", u"0.001", u"0.0005", u"0.0001"};
// The list position, not the text, is what Option(4) stores and the memory keeps, so a new order
// would change what remembered entries select.
constexpr const WCHAR* kReferenceMethods[] = {u"none", u"Reed", u"Tukey"};
// List order is again the stored value, here in Option(1) of the reference interval: position 2
// selects IDS_REFERENCE_METHOD_THIRD.
constexpr uint32_t kReferenceOption1Strings[] = {IDS_REFERENCE_METHOD_FIRST, IDS_REFERENCE_METHOD_FIRST + 1,
                                                 IDS_REFERENCE_METHOD_THIRD, IDS_REFERENCE_METHOD_FOURTH,
                                                 IDS_REFERENCE_METHOD_FIFTH};

// The kind is read from the record whenever it is needed rather than kept per window. While the
// subgroup dialog is open this answers kSubgroupKind, and the dialog beneath gets its own kind
// back only because RunSubgroupDialog restores it.
int32_t Kind() { return GetDialogInt(F::DialogKind); }

// Without a wired shell service the answer is null, and the dialog is then run without an owner
// window.
HWND MainWindowNow()
{
    const DialogShellServices& shell = GetDialogShellServices();
    return shell.MainWindow ? shell.MainWindow() : nullptr;
}
// Gives 0 when no help service is wired. RunSubgroupDialog uses it to save the id it has to put
// back.
int32_t HelpIdNow()
{
    const VariableDialogServices& help = GetVariableDialogServices();
    return help.CurrentHelpId ? help.CurrentHelpId() : 0;
}

bool Checked(HWND dialog, int32_t id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void Check(HWND dialog, int32_t id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
// The templates share control ids but differ in which controls they hold. Looking the control up
// first lets a helper used by several kinds name one that is absent, and the call then does
// nothing.
void Enable(HWND dialog, int32_t id, bool on)
{
    if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, on ? TRUE : FALSE);
}
// The text is emptied first, so a control that cannot be read gives an empty text instead of what
// the buffer held before. The terminator in the last unit bounds a text that fills the whole
// buffer.
void ReadText(HWND dialog, int32_t id, WideSpan text)
{
    text.terminate(0);
    GetDlgItemTextW(dialog, id, text.data(), static_cast<int32_t>(text.capacity()));
    text.terminate(text.capacity() - 1);
}

// True when the text holds more than blanks.
bool HasName(WideView text)
{
    // The collapse works on a copy, so the caller's text keeps its blanks. A text of three blanks
    // collapses to length 0 and counts as no name.
    NameString collapsed;
    CopyString(collapsed, text);
    CollapseSpaces(collapsed);
    return collapsed.length() > 0;
}

// The bits of a run of check boxes, box first + i giving bit i + shift.
int32_t ReadBoxBits(HWND dialog, int32_t first, int32_t last, int32_t shift = 0)
{
    // With the outlier tests' first = IDC_PROC_GROUP_A_FIRST + 1 and shift 1, the third box of the
    // run gives 1 << (2 + 1) = 8. The ids of a run must be consecutive, and id - first + shift
    // must stay below 32.
    int32_t bits = 0;
    for (int32_t id = first; id <= last; ++id)
        if (Checked(dialog, id)) bits |= 1 << (id - first + shift);
    return bits;
}
void ShowBoxBits(HWND dialog, int32_t first, int32_t last, int32_t bits, int32_t shift = 0)
{
    // The inverse of ReadBoxBits. It must get the same first id and shift as the read, or the
    // stored bits land on other boxes.
    for (int32_t id = first; id <= last; ++id) Check(dialog, id, (bits >> (id - first + shift)) & 1);
}
int32_t CountBits(int32_t bits)
{
    // Each pass clears the lowest set bit, so the loop runs once per set bit: 10110 becomes 10100,
    // then 10000, then 0, which counts 3.
    int32_t n = 0;
    for (; bits != 0; bits &= bits - 1) ++n;
    return n;
}

// Fills a choice combo and selects the record's position limited to the
// list, writing the limit back.
void FillPositionCombo(HWND dialog, int32_t combo, uint16_t field, int32_t count)
{
    // In a list of three a stored 7 becomes 2 and a stored -1 becomes 0. The count must be at
    // least 1, since clamp needs an upper bound not below the lower one.
    const int32_t position = std::clamp(GetDialogInt(field), 0, count - 1);
    SetDialogInt(field, position);
    // Only the selection is made here. The texts must already be in the list, so FillTextCombo or
    // FillStringCombo has to run first.
    SendDlgItemMessageW(dialog, combo, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
}
void FillTextCombo(HWND dialog, int32_t combo, const WCHAR* const* texts, int32_t count)
{
    // Emptying the list first makes the fill repeatable: ShowOneVariableOptions runs when the
    // dialog opens and again after a recall, which would otherwise add the entries twice.
    SendDlgItemMessageW(dialog, combo, CB_RESETCONTENT, 0, 0);
    for (int32_t i = 0; i < count; ++i)
        SendDlgItemMessageW(dialog, combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i]));
}
void FillStringCombo(HWND dialog, int32_t combo, const uint32_t* ids, int32_t count)
{
    SendDlgItemMessageW(dialog, combo, CB_RESETCONTENT, 0, 0);
    for (int32_t i = 0; i < count; ++i) AddUiStringToCombo(dialog, combo, ids[i]);
}
// A combo without a selection counts as its first entry, so no negative position reaches the
// record.
int32_t SelectedPosition(HWND dialog, int32_t combo) { return std::max(GetComboSelection(dialog, combo), 0); }

// The decimals a test value was typed with, as a field can show them.
int32_t ShownDecimals(int32_t decimals) { return decimals < 0 || decimals > 15 ? kAutomaticDecimals : decimals; }

// --- showing the kinds' controls ---

void EnableTransformControls(HWND dialog)
{
    // Decided by the record, not by the check box, so Flag(4) must be up to date before the call.
    // HandleTransformBox stores the click first for this reason.
    const bool on = GetDialogFlag(F::Flag(4)) != 0;
    Enable(dialog, IDC_PROC_NUMBER_1, on);
    Enable(dialog, IDC_PROC_NUMBER_2, on);
    Enable(dialog, IDC_PROC_ESTIMATE, on);
}
// Both boxes are set from the record, so a flag that was cleared because the other box was clicked
// also disappears on the screen.
void ShowTransformBoxes(HWND dialog)
{
    Check(dialog, IDC_PROC_OPTION_2, GetDialogFlag(F::Flag(2)) != 0);
    Check(dialog, IDC_PROC_TRANSFORM, GetDialogFlag(F::Flag(4)) != 0);
    EnableTransformControls(dialog);
}

// The level combo serves the boxes at offsets 1, 2, 3 and 5 of group A, the whole number only the
// one at offset 5. With just offset 4 checked both fields are disabled. The state comes from the
// boxes themselves, so they must be set before this is called.
void EnableOutlierFields(HWND dialog)
{
    const bool level = Checked(dialog, IDC_PROC_GROUP_A_FIRST + 1) || Checked(dialog, IDC_PROC_GROUP_A_FIRST + 2) ||
                       Checked(dialog, IDC_PROC_GROUP_A_FIRST + 3) || Checked(dialog, IDC_PROC_GROUP_A_FIRST + 5);
    Enable(dialog, IDC_PROC_LEVEL, level);
    Enable(dialog, IDC_PROC_WHOLE_NUMBER, Checked(dialog, IDC_PROC_GROUP_A_FIRST + 5));
}

// The button needs one or two checked boxes in group A; with none, or with three or more, it is
// disabled.
void EnableCovariateAdvanced(HWND dialog)
{
    const int32_t n = CountBits(ReadBoxBits(dialog, IDC_PROC_GROUP_A_FIRST, IDC_PROC_GROUP_A_LAST));
    Enable(dialog, IDC_PROC_ADVANCED, n == 1 || n == 2);
}

// The controls common to both reference kinds come first, then those of the given kind. Option(1)
// has two meanings here: a list position for the reference interval and a bit set of group A for
// the covariate-dependent kind, which is why the memory keeps separate copies for them.
void ShowReferenceControls(HWND dialog, int32_t kind)
{
    FillFiveChoiceCombo(dialog, IDC_PROC_FIVE_CHOICE, GetDialogInt(F::Choice), kind == kCovariateReferenceKind);
    ShowTransformBoxes(dialog);
    FillTextCombo(dialog, IDC_PROC_METHOD, kReferenceMethods, 3);
    FillPositionCombo(dialog, IDC_PROC_METHOD, F::Option(4), 3);
    SetDialogItemReal(dialog, IDC_PROC_NUMBER_1, GetDialogReal(F::Value(1)), kAutomaticDecimals);
    SetDialogItemReal(dialog, IDC_PROC_NUMBER_2, GetDialogReal(F::Value(2)), kAutomaticDecimals);
    // ReadReferenceControls does not write Flag(5), so for these kinds the value given by the
    // caller, not a box of this dialog, decides whether the button can be used.
    Enable(dialog, IDC_PROC_GRAPH, GetDialogFlag(F::Flag(5)) != 0);
    if (kind == kReferenceIntervalKind) {
        FillStringCombo(dialog, IDC_PROC_OPTION_4, kReferenceOption1Strings, 5);
        FillPositionCombo(dialog, IDC_PROC_OPTION_4, F::Option(1), 5);
        const uint32_t levels[] = {IDS_REFERENCE_LEVEL_FIRST, IDS_REFERENCE_LEVEL_FIRST + 1, IDS_REFERENCE_LEVEL_LAST};
        FillStringCombo(dialog, IDC_PROC_OPTION_5, levels, 3);
        FillPositionCombo(dialog, IDC_PROC_OPTION_5, F::Option(2), 3);
        Check(dialog, IDC_PROC_OPTION_1, GetDialogFlag(F::Flag(1)) != 0);
        Check(dialog, IDC_PROC_OPTION_3, GetDialogFlag(F::Flag(3)) != 0);
        return;
    }
    ShowBoxBits(dialog, IDC_PROC_GROUP_A_FIRST, IDC_PROC_GROUP_A_LAST, GetDialogInt(F::Option(1)));
    ShowBoxBits(dialog, IDC_PROC_GROUP_B_FIRST, IDC_PROC_GROUP_B_LAST, GetDialogInt(F::Option(5)));
    ShowBoxBits(dialog, IDC_PROC_GROUP_C_FIRST, IDC_PROC_GROUP_C_LAST, GetDialogInt(F::Option(6)));
    Check(dialog, IDC_PROC_OPTION_6, GetDialogFlag(F::Flag(6)) != 0);
    // Has to follow the group A boxes above, because it counts the boxes that are checked on the
    // screen.
    EnableCovariateAdvanced(dialog);
}

void ShowSubgroupOption(HWND dialog)
{
    if (GetDialogInt(F::SubgroupOption) == kNoSubgroupOption) {
        // Without the option its row goes, and the buttons close up under
        // the variable's row.
        RECT variable{}, option{};
        HWND combo = GetDlgItem(dialog, IDC_SUBGROUP_OPTION);
        // Both rows are measured before anything is destroyed, as the option combo has no
        // rectangle afterwards. If one of them cannot be measured, the row still goes but the
        // dialog is not closed up.
        const bool measured = combo &&
                              GetWindowRect(GetDlgItem(dialog, IDC_PROC_VARIABLE), &variable) &&
                              GetWindowRect(combo, &option);
        if (HWND label = GetDlgItem(dialog, IDC_SUBGROUP_OPTION_LABEL)) DestroyWindow(label);
        if (combo) DestroyWindow(combo);
        if (measured) {
            // GetWindowRect gives screen coordinates while the band is given in the dialog's own,
            // so the top edge is converted. The height is a difference and needs no conversion: a
            // variable row at 300 and an option row at 330 give a band of 30.
            POINT top{0, variable.top};
            ScreenToClient(dialog, &top);
            CloseDialogBand(dialog, top.y, option.top - variable.top);
        }
        return;
    }
    const uint32_t ids[] = {IDS_SUBGROUP_OPTION_FIRST, IDS_SUBGROUP_OPTION_FIRST + 1, IDS_SUBGROUP_OPTION_LAST};
    FillStringCombo(dialog, IDC_SUBGROUP_OPTION, ids, 3);
    WCHAR name[kNameCapacity] = {};
    GetDialogText(F::Name1, WideSpan(name));
    const bool named = HasName(WideView(name));
    // A subgroup option means nothing without a variable, so an empty or blank name resets the
    // position to 0 and the combo is shown disabled.
    if (!named) SetDialogInt(F::SubgroupOption, 0);
    FillPositionCombo(dialog, IDC_SUBGROUP_OPTION, F::SubgroupOption, 3);
    Enable(dialog, IDC_SUBGROUP_OPTION, named);
}

void EnableSubgroupOption(HWND dialog, int32_t notification)
{
    // The combo is missing when ShowSubgroupOption removed its row; there is then nothing to
    // enable.
    if (!GetDlgItem(dialog, IDC_SUBGROUP_OPTION)) return;
    WCHAR text[kNameCapacity] = {};
    const int32_t selected = GetComboSelection(dialog, IDC_PROC_VARIABLE);
    // When CBN_SELCHANGE arrives, the edit part of a combo still shows the old text, so the new
    // name is taken from the list entry. For other notifications, such as typing, the edit part is
    // current and is read directly.
    if (notification == CBN_SELCHANGE && selected >= 0)
        SendDlgItemMessageW(dialog, IDC_PROC_VARIABLE, CB_GETLBTEXT, static_cast<WPARAM>(selected),
                            reinterpret_cast<LPARAM>(text));
    else
        ReadText(dialog, IDC_PROC_VARIABLE, WideSpan(text));
    Enable(dialog, IDC_SUBGROUP_OPTION, HasName(WideView(text)));
}

// --- reading the kinds' controls back ---

bool ReadNumberField(HWND dialog, int32_t field, uint32_t alert, double& value)
{
    // On failure the alert is raised for the field and the caller returns false as well, which
    // leaves the dialog open for a correction.
    if (GetDialogItemReal(dialog, field, value)) return true;
    AlertProcedureField(dialog, field, alert);
    return false;
}

// Values go to the record as they are read, so a refusal halfway leaves the earlier ones stored.
// That does no harm: the dialog stays open and the next OK reads them again, while Cancel never
// copies the record to the caller's entries.
bool ReadReferenceControls(HWND dialog, int32_t kind)
{
    SetDialogInt(F::Choice, GetFiveChoiceCombo(dialog, IDC_PROC_FIVE_CHOICE));
    SetDialogFlag(F::Flag(2), Checked(dialog, IDC_PROC_OPTION_2) ? 1 : 0);
    SetDialogFlag(F::Flag(4), Checked(dialog, IDC_PROC_TRANSFORM) ? 1 : 0);
    SetDialogInt(F::Option(4), SelectedPosition(dialog, IDC_PROC_METHOD));
    if (kind == kReferenceIntervalKind) {
        SetDialogInt(F::Option(1), SelectedPosition(dialog, IDC_PROC_OPTION_4));
        SetDialogInt(F::Option(2), SelectedPosition(dialog, IDC_PROC_OPTION_5));
        SetDialogFlag(F::Flag(1), Checked(dialog, IDC_PROC_OPTION_1) ? 1 : 0);
        SetDialogFlag(F::Flag(3), Checked(dialog, IDC_PROC_OPTION_3) ? 1 : 0);
    } else {
        WCHAR covariate[kNameCapacity] = {};
        ReadText(dialog, IDC_PROC_SECOND_VARIABLE, WideSpan(covariate));
        // Stored once as typed, so the record has the text even when the check refuses it, and
        // once more below in the form in which the check leaves it.
        SetDialogText(F::Name(2), WideView(covariate));
        if (!ValidateExpressionField(dialog, kExpressionVariable, IDC_PROC_SECOND_VARIABLE, false,
                                     IDS_PROC_NO_VARIABLE, -1, WideSpan(covariate)))
            return false;
        SetDialogText(F::Name(2), WideView(covariate));
        struct Group {
            uint16_t field;
            int32_t first, last;
        };
        const Group groups[] = {{F::Option(1), IDC_PROC_GROUP_A_FIRST, IDC_PROC_GROUP_A_LAST},
                                {F::Option(5), IDC_PROC_GROUP_B_FIRST, IDC_PROC_GROUP_B_LAST},
                                {F::Option(6), IDC_PROC_GROUP_C_FIRST, IDC_PROC_GROUP_C_LAST}};
        // All three groups are stored before any is tested, so a refusal because of one group does
        // not lose the boxes of the others.
        for (const Group& group : groups) SetDialogInt(group.field, ReadBoxBits(dialog, group.first, group.last));
        // At least one box must be checked in each group. The first empty group in the order A, B,
        // C gets the alert, placed at its first box.
        for (const Group& group : groups) {
            if (GetDialogInt(group.field) != 0) continue;
            AlertProcedureField(dialog, group.first, IDS_PROC_NONE_OF_GROUP);
            return false;
        }
        SetDialogFlag(F::Flag(6), Checked(dialog, IDC_PROC_OPTION_6) ? 1 : 0);
    }
    // The two numbers are read only with the transformation on. With it off their fields are
    // disabled, a bad text in them does not block OK, and the record keeps its earlier values.
    if (GetDialogFlag(F::Flag(4)) != 0) {
        double value = 0;
        if (!ReadNumberField(dialog, IDC_PROC_NUMBER_1, IDS_ERROR_240, value)) return false;
        SetDialogReal(F::Value(1), value);
        if (!ReadNumberField(dialog, IDC_PROC_NUMBER_2, IDS_ERROR_240, value)) return false;
        SetDialogReal(F::Value(2), value);
    }
    return true;
}

// Runs on OK after CheckNameFields. False means that an alert was shown and the dialog must stay
// open; a kind without controls of its own answers true.
bool ReadKindControls(HWND dialog, int32_t kind)
{
    switch (kind) {
    case kSummaryStatisticsKind:
        // Only the controls of this dialog are read. Flags 4 to 6 and Option(3), which the memory
        // also keeps for this kind, stay as the record has them.
        SetDialogInt(F::Choice, GetFiveChoiceCombo(dialog, IDC_PROC_FIVE_CHOICE));
        SetDialogFlag(F::Flag(2), Checked(dialog, IDC_PROC_OPTION_2) ? 1 : 0);
        return true;
    case kHistogramKind:
        SetDialogFlag(F::Flag(1), Checked(dialog, IDC_PROC_OPTION_1) ? 1 : 0);
        SetDialogFlag(F::Flag(5), Checked(dialog, IDC_PROC_OPTION_5) ? 1 : 0);
        return true;
    case kCumulativeDistributionKind:
        // Counts on IDC_PROC_OPTION_1 to IDC_PROC_OPTION_3 being consecutive ids, with box n
        // belonging to Flag(n).
        for (int32_t n = 1; n <= 3; ++n)
            SetDialogFlag(F::Flag(n), Checked(dialog, IDC_PROC_OPTION_1 + n - 1) ? 1 : 0);
        // At least one of the three boxes must be checked; with none, OK is refused.
        if (GetDialogFlag(F::Flag(1)) == 0 && GetDialogFlag(F::Flag(2)) == 0 && GetDialogFlag(F::Flag(3)) == 0) {
            AlertProcedureField(dialog, IDC_PROC_OPTION_2, IDS_PROC_NO_OPTION_CHECKED);
            return false;
        }
        return true;
    case kBoxAndWhiskerKind:
        SetDialogFlag(F::Flag(2), Checked(dialog, IDC_PROC_OPTION_2) ? 1 : 0);
        SetDialogFlag(F::Flag(3), Checked(dialog, IDC_PROC_OPTION_3) ? 1 : 0);
        // One flag stands for the pair of choices: 1 is the first, and ShowOneVariableOptions
        // shows the second for any other value.
        SetDialogFlag(F::Flag(1), Checked(dialog, IDC_PROC_CHOICE_1) ? 1 : 0);
        return true;
    case kNormalPlotKind:
        // This kind uses the fields differently from the others: Choice holds the check box and
        // Option(1) the five-choice combo. Its memory copies are therefore separate too.
        SetDialogInt(F::Choice, Checked(dialog, IDC_PROC_OPTION_1) ? 1 : 0);
        SetDialogInt(F::Option(1), GetFiveChoiceCombo(dialog, IDC_PROC_SECOND_FIVE_CHOICE));
        return true;
    case kReferenceIntervalKind:
    case kCovariateReferenceKind: return ReadReferenceControls(dialog, kind);
    case kOneSampleTTestKind:
    case kSignedRankKind: {
        if (kind == kOneSampleTTestKind) SetDialogFlag(F::Flag(2), Checked(dialog, IDC_PROC_OPTION_2) ? 1 : 0);
        double value = 0;
        // IDC_PROC_OPTION_1 is a number field in the templates of these two tests, whereas the
        // histogram and others use the same id for a check box.
        if (!ReadNumberField(dialog, IDC_PROC_OPTION_1, IDS_PROC_NO_TEST_VALUE, value)) return false;
        SetDialogReal(F::Value(1), value);
        // The number of decimals is kept with the value, so that ShowOneVariableOptions can show a
        // test value such as 2.50 with two decimals again instead of 2.5.
        SetDialogInt(F::Option(1), DecimalsTyped);
        // With Flag(2) set the t test needs a test value above zero, so 0 is refused as well.
        // Written as a negated comparison, the condition also catches a value that is not a
        // number.
        if (kind == kOneSampleTTestKind && GetDialogFlag(F::Flag(2)) != 0 && !(value > 0)) {
            AlertProcedureField(dialog, IDC_PROC_OPTION_1, IDS_PROC_TEST_VALUE_NOT_POSITIVE);
            return false;
        }
        return true;
    }
    case kSubgroupKind:
        // Without the option its combo was destroyed, and reading it would replace the
        // kNoSubgroupOption mark by position 0.
        if (GetDialogInt(F::SubgroupOption) != kNoSubgroupOption)
            SetDialogInt(F::SubgroupOption, SelectedPosition(dialog, IDC_SUBGROUP_OPTION));
        return true;
    case kOutlierDetectionKind: {
        SetDialogInt(F::Choice, GetFiveChoiceCombo(dialog, IDC_PROC_FIVE_CHOICE));
        SetDialogFlag(F::Flag(2), Checked(dialog, IDC_PROC_OPTION_2) ? 1 : 0);
        // The box at offset n of group A gives bit n, for n from 1 to 5, so bit 0 stays clear.
        // ShowOneVariableOptions uses the same range and shift to show them.
        SetDialogInt(F::Option(4), ReadBoxBits(dialog, IDC_PROC_GROUP_A_FIRST + 1, IDC_PROC_GROUP_A_FIRST + 5, 1));
        SetDialogInt(F::Option(1), SelectedPosition(dialog, IDC_PROC_LEVEL));
        int32_t count = 0;
        GetDialogItemInt(dialog, IDC_PROC_WHOLE_NUMBER, count);
        SetDialogInt(F::Option(2), count);
        return true;
    }
    default: return true;
    }
}

// Acceptance step 2: the variable (or the export's criterion) and the
// criterion must be sound; the record keeps the checked texts.
bool CheckNameFields(HWND dialog, int32_t kind)
{
    WCHAR name[kNameCapacity] = {};
    ReadText(dialog, IDC_PROC_VARIABLE, WideSpan(name));
    SetDialogText(F::Name1, WideView(name));
    // These two kinds take the text as it stands, so an empty one is accepted too, and they have
    // no criterion to read.
    if (kind == kCaseIdentificationKind || kind == kSubgroupKind) return true;
    if (kind == kExportFilterKind) {
        // An empty criterion is refused with a message of its own: the
        // export's row selection cannot be nothing.
        if (!ValidateExpressionField(dialog, kExpressionFilter, IDC_PROC_VARIABLE, false, IDS_EXPORT_FILTER_EMPTY,
                                     -1, WideSpan(name)))
            return false;
        SetDialogText(F::Name1, WideView(name));
        return true;
    }
    WCHAR criterion[kNameCapacity] = {};
    ReadText(dialog, IDC_PROC_CRITERION, WideSpan(criterion));
    SetDialogText(F::Name9, WideView(criterion));
    if (!ValidateExpressionField(dialog, kExpressionVariable, IDC_PROC_VARIABLE, false, IDS_PROC_NO_VARIABLE, -1,
                                 WideSpan(name)))
        return false;
    SetDialogText(F::Name1, WideView(name));
    // Unlike the variable, the criterion may be empty, which is why this call passes true and no
    // message for an empty field.
    if (!ValidateExpressionField(dialog, kExpressionFilter, IDC_PROC_CRITERION, true, 0, -1, WideSpan(criterion)))
        return false;
    SetDialogText(F::Name9, WideView(criterion));
    return true;
}

// --- the memory ---

uint8_t* Memory() { return ProcedureOptions; }

// The first field is the record's and the second the memory's in both directions; only toMemory
// tells which way the text goes. A restoring call therefore still names the record's field first.
void CopyTextField(uint16_t from, uint16_t to, bool toMemory)
{
    WCHAR text[kNameCapacity] = {};
    if (toMemory) {
        GetDialogText(from, WideSpan(text));
        SetOptionText(Memory(), to, WideView(text));
    } else {
        GetOptionText(Memory(), to, WideSpan(text));
        SetDialogText(from, WideView(text));
    }
}
// The type chooses the accessors on both sides: U8 for flags, I32 for integers, F64 for reals. A
// row with the wrong type in kMemoryRows would read and write the wrong kind of field.
void Remember(uint16_t field, uint16_t copy, OptionType type)
{
    if (type == OptionType::U8) SetOptionByte(Memory(), copy, GetDialogFlag(field));
    if (type == OptionType::I32) SetOptionInt(Memory(), copy, GetDialogInt(field));
    if (type == OptionType::F64) SetOptionReal(Memory(), copy, GetDialogReal(field));
}
// The opposite direction of Remember, with the same pairing of types and accessors.
void Restore(uint16_t field, uint16_t copy, OptionType type)
{
    if (type == OptionType::U8) SetDialogFlag(field, GetOptionByte(Memory(), copy));
    if (type == OptionType::I32) SetDialogInt(field, GetOptionInt(Memory(), copy));
    if (type == OptionType::F64) SetDialogReal(field, GetOptionReal(Memory(), copy));
}

// One remembered copy: the field, its copy, the copy's valid flag (0 for
// none) and the kinds that write and restore it, as bit sets of kinds.
struct MemoryRow {
    uint16_t field;
    uint16_t copy;
    OptionType type;
    uint16_t valid;
    uint32_t written;
    uint32_t restored;
};
// Kind k becomes bit k, so the kinds 1 and 3 give 2 + 8 = 10. Kinds must lie between 0 and 31.
constexpr uint32_t Kinds(std::initializer_list<int32_t> kinds)
{
    uint32_t set = 0;
    for (int32_t k : kinds) set |= 1u << k;
    return set;
}
using T = OptionType;
// The numbers in the sets are dialog kinds. A copy shared by several kinds carries a setting from
// one dialog to another: M::Flag2 accepted in kind 1 is recalled in kind 4, while kind 3 keeps its
// own M::CumulativeFlag2. The two sets may differ, as for M::ReferenceOption3, which kind 7 writes
// but kind 13 restores as well.
const MemoryRow kMemoryRows[] = {
    {F::Flag(2), M::Flag2, T::U8, M::Flag2Valid, Kinds({1, 4, 7, 8, 12, 13}), Kinds({1, 4, 7, 8, 12, 13})},
    {F::Flag(1), M::Flag1, T::U8, M::Flag1Valid, Kinds({2, 3}), Kinds({2, 3})},
    {F::Flag(3), M::Flag3, T::U8, M::Flag3Valid, Kinds({3, 4}), Kinds({3, 4})},
    {F::Choice, M::Choice, T::I32, M::ChoiceValid, Kinds({1, 7, 13}), Kinds({1, 7, 13})},
    {F::Flag(4), M::SummaryFlag4, T::U8, 0, Kinds({1}), Kinds({1})},
    {F::Flag(5), M::SummaryFlag5, T::U8, 0, Kinds({1}), Kinds({1})},
    {F::Flag(6), M::SummaryFlag6, T::U8, 0, Kinds({1}), Kinds({1})},
    {F::Option(3), M::SummaryOption3, T::I32, 0, Kinds({1}), Kinds({1})},
    {F::Flag(5), M::HistogramFlag5, T::U8, M::HistogramFlag5Valid, Kinds({2}), Kinds({2})},
    {F::Flag(2), M::CumulativeFlag2, T::U8, M::CumulativeFlag2Valid, Kinds({3}), Kinds({3})},
    {F::Flag(1), M::BoxFlag1, T::U8, M::BoxFlag1Valid, Kinds({4}), Kinds({4})},
    {F::Choice, M::NormalChoice, T::I32, 0, Kinds({6}), Kinds({6})},
    {F::Option(1), M::NormalOption1, T::I32, 0, Kinds({6}), Kinds({6})},
    {F::Option(1), M::ReferenceOption1, T::I32, M::ReferenceOptionsValid, Kinds({7}), Kinds({7})},
    {F::Option(2), M::ReferenceOption2, T::I32, M::ReferenceOptionsValid, Kinds({7}), Kinds({7})},
    {F::Flag(1), M::ReferenceFlag1, T::U8, 0, Kinds({7}), Kinds({7})},
    {F::Flag(3), M::ReferenceFlag3, T::U8, 0, Kinds({7}), Kinds({7})},
    {F::Option(3), M::ReferenceOption3, T::I32, 0, Kinds({7}), Kinds({7, 13})},
    {F::Option(4), M::Option4, T::I32, 0, Kinds({7, 13}), Kinds({7, 13})},
    {F::Option(1), M::CovariateOption1, T::I32, 0, Kinds({13}), Kinds({13})},
    {F::Option(5), M::CovariateOption5, T::I32, 0, Kinds({13}), Kinds({13})},
    {F::Option(6), M::CovariateOption6, T::I32, 0, Kinds({13}), Kinds({13})},
    {F::Flag(6), M::CovariateFlag6, T::U8, 0, Kinds({13}), Kinds({13})},
    {F::Value(1), M::TestValue1, T::F64, M::TestValuesValid, Kinds({8, 9}), Kinds({8, 9})},
    {F::Option(1), M::TestOption1, T::I32, M::TestValuesValid, Kinds({8, 9}), Kinds({8, 9})},
    {F::Option(4), M::OutlierOption4, T::I32, 0, Kinds({12}), Kinds({12})},
    {F::Option(1), M::OutlierOption1, T::I32, 0, Kinds({12}), Kinds({12})},
    {F::Option(2), M::OutlierOption2, T::I32, 0, Kinds({12}), Kinds({12})},
};
// The range test comes first because shifting a 32-bit value by a negative count or by 32 and more
// is undefined. Such a kind belongs to no set.
bool InSet(uint32_t set, int32_t kind) { return kind >= 0 && kind < 32 && ((set >> kind) & 1u) != 0; }

// Copies the record to the memory, so it must run only after acceptance, when the record holds
// checked texts. What is written here must match what RecallOneVariableEntries restores.
void WriteOneVariableMemory(int32_t kind)
{
    SetOptionByte(Memory(), M::Remembered, 1);
    CopyTextField(F::Name1, M::Name1, true);
    CopyTextField(F::Name9, M::Name9, true);
    if (kind == kSummaryStatisticsKind || kind == kCumulativeDistributionKind)
        CopyTextField(F::Name11, M::Name11, true);
    // A kind touches only the rows that name it, so the copies of the other kinds survive. The
    // valid flag tells a later recall that the copy was really written.
    for (const MemoryRow& row : kMemoryRows) {
        if (!InSet(row.written, kind)) continue;
        Remember(row.field, row.copy, row.type);
        if (row.valid != 0) SetOptionByte(Memory(), row.valid, 1);
    }
    // The covariate-dependent intervals mark the reference interval's
    // integers as remembered though they write copies of their own.
    if (kind == kCovariateReferenceKind) SetOptionByte(Memory(), M::ReferenceOptionsValid, 1);
    // The transformation and its two numbers are shared by both reference kinds and handled
    // outside the table, because their recall depends on Flag(2).
    if (kind == kReferenceIntervalKind || kind == kCovariateReferenceKind) {
        SetOptionByte(Memory(), M::Transform, GetDialogFlag(F::Flag(4)));
        SetOptionReal(Memory(), M::Value1, GetDialogReal(F::Value(1)));
        SetOptionReal(Memory(), M::Value2, GetDialogReal(F::Value(2)));
    }
    if (kind == kCovariateReferenceKind) CopyTextField(F::Name(2), M::CovariateName2, true);
}

void ShowNameFields(HWND dialog, int32_t kind)
{
    WCHAR text[kNameCapacity] = {};
    GetDialogText(F::Name1, WideSpan(text));
    SetDlgItemTextW(dialog, IDC_PROC_VARIABLE, text);
    GetDialogText(F::Name9, WideSpan(text));
    SetDlgItemTextW(dialog, IDC_PROC_CRITERION, text);
    if (kind == kCovariateReferenceKind) {
        GetDialogText(F::Name(2), WideSpan(text));
        SetDlgItemTextW(dialog, IDC_PROC_SECOND_VARIABLE, text);
    }
}

void RecallOneVariableEntries(HWND dialog)
{
    const int32_t kind = Kind();
    if (kind == kCaseIdentificationKind || kind == kSubgroupKind) return;
    // Until a dialog was accepted there is nothing to recall, and the entries on the screen stay
    // as they are.
    if (GetOptionByte(Memory(), M::Remembered) == 0) return;
    CopyTextField(F::Name1, M::Name1, false);
    CopyTextField(F::Name9, M::Name9, false);
    if (kind == kSummaryStatisticsKind || kind == kCumulativeDistributionKind)
        CopyTextField(F::Name11, M::Name11, false);
    for (const MemoryRow& row : kMemoryRows) {
        if (!InSet(row.restored, kind)) continue;
        // A copy that was never written is skipped, so the field keeps its present value instead
        // of taking an unset one.
        if (row.valid != 0 && GetOptionByte(Memory(), row.valid) == 0) continue;
        Restore(row.field, row.copy, row.type);
    }
    if (kind == kReferenceIntervalKind || kind == kCovariateReferenceKind) {
        // The two boxes exclude each other: a recalled 7041 turns the
        // remembered transformation off.
        if (GetDialogFlag(F::Flag(2)) != 0) SetOptionByte(Memory(), M::Transform, 0);
        // The numbers come back only with a remembered transformation; otherwise the ones now in
        // the record stay. Flag(2) was restored by the loop above and must be known before this
        // test.
        if (GetOptionByte(Memory(), M::Transform) != 0) {
            SetDialogReal(F::Value(1), GetOptionReal(Memory(), M::Value1));
            SetDialogReal(F::Value(2), GetOptionReal(Memory(), M::Value2));
        }
        SetDialogFlag(F::Flag(4), ReferenceTransformSetting());
    }
    if (kind == kCovariateReferenceKind) CopyTextField(F::Name(2), M::CovariateName2, false);
    // The record is complete at this point, and only now are the controls filled from it. Showing
    // them earlier would leave the old entries on the screen.
    ShowNameFields(dialog, kind);
    ShowOneVariableOptions(dialog);
}

// --- the dialog's messages ---

void InitOneVariableDialog(HWND dialog)
{
    const int32_t kind = Kind();
    WCHAR text[kNameCapacity] = {};
    // The export filter uses the variable's combo for its criterion, so that combo gets the list
    // of criteria and, below, the editing for filter expressions.
    const int32_t nameKind = kind == kExportFilterKind ? kCriterionListKind : kVariableListKind;
    GetDialogText(F::Name1, WideSpan(text));
    InitVariableCombo(dialog, nameKind, IDC_PROC_VARIABLE, WideView(text));
    const bool criterion = kind != kCaseIdentificationKind && kind != kSubgroupKind;
    if (criterion) {
        GetDialogText(F::Name9, WideSpan(text));
        InitVariableCombo(dialog, kCriterionListKind, IDC_PROC_CRITERION, WideView(text));
    }
    if (kind == kCovariateReferenceKind) {
        GetDialogText(F::Name(2), WideSpan(text));
        InitVariableCombo(dialog, kVariableListKind, IDC_PROC_SECOND_VARIABLE, WideView(text));
    }
    ShowOneVariableOptions(dialog);
    EnhanceExpressionCombo(dialog, IDC_PROC_VARIABLE,
                           kind == kExportFilterKind ? kFilterExpressionKind : kVariableExpressionKind, true);
    if (criterion) EnhanceExpressionCombo(dialog, IDC_PROC_CRITERION, kFilterExpressionKind, true);
    if (kind == kCovariateReferenceKind)
        EnhanceExpressionCombo(dialog, IDC_PROC_SECOND_VARIABLE, kVariableExpressionKind, true);
    if (kind == kCaseIdentificationKind)
        SendDlgItemMessageW(dialog, IDC_PROC_EDIT_VARIABLE, WM_SETFONT, reinterpret_cast<WPARAM>(GetArialBoldFont()),
                            TRUE);
    // The number fields exist in some templates only, so each is looked up before it is enhanced.
    for (int32_t id : {IDC_PROC_NUMBER_1, IDC_PROC_NUMBER_2, IDC_PROC_WHOLE_NUMBER})
        if (GetDlgItem(dialog, id)) EnhanceDialogEdit(dialog, id);
    // Restricted to the two tests because only their templates have a number field under this id;
    // elsewhere it is a check box.
    if ((kind == kOneSampleTTestKind || kind == kSignedRankKind) && GetDlgItem(dialog, IDC_PROC_OPTION_1))
        EnhanceDialogEdit(dialog, IDC_PROC_OPTION_1);
}

// Flag(2) and Flag(4) exclude each other. Checking one clears the other, while unchecking one
// leaves the other alone, so both can be off. The record is changed first and then shown, which
// also enables or disables the fields of the transformation.
void HandleTransformBox(HWND dialog, int32_t command)
{
    if (command == IDC_PROC_OPTION_2) {
        const bool on = Checked(dialog, IDC_PROC_OPTION_2);
        SetDialogFlag(F::Flag(2), on ? 1 : 0);
        if (on) SetDialogFlag(F::Flag(4), 0);
    } else {
        const bool on = Checked(dialog, IDC_PROC_TRANSFORM);
        SetDialogFlag(F::Flag(4), on ? 1 : 0);
        if (on) SetDialogFlag(F::Flag(2), 0);
    }
    ShowTransformBoxes(dialog);
}

void HandleOneVariableCommand(HWND dialog, int32_t command, int32_t notification)
{
    const int32_t kind = Kind();
    // A combo's list is refreshed just as it drops down, so it shows variables or criteria added
    // since the dialog opened. Returning here keeps this notification from the handling of clicks
    // below.
    if (notification == CBN_DROPDOWN) {
        if (IsVariableComboControl(kind, command) != 0) RefreshVariableCombo(dialog, command);
        if (command == IDC_PROC_VARIABLE && kind == kSubgroupKind) EnableSubgroupOption(dialog, notification);
        return;
    }
    if (command == IDC_PROC_VARIABLE) {
        if (kind == kSubgroupKind) EnableSubgroupOption(dialog, notification);
        return;
    }
    const bool referenceKind = kind == kReferenceIntervalKind || kind == kCovariateReferenceKind;
    switch (command) {
    // The names are checked before the options, and the first refusal ends the handling with the
    // dialog still open. EndDialog gives 1 only here, and the runners take 1 alone as acceptance.
    case IDOK:
        if (!CheckNameFields(dialog, kind)) return;
        if (!ReadKindControls(dialog, kind)) return;
        EndDialog(dialog, 1);
        return;
    case IDCANCEL: EndDialog(dialog, 0); return;
    case IDC_DIALOG_HELP: {
        const VariableDialogServices& help = GetVariableDialogServices();
        if (help.ShowHelpTopic) help.ShowHelpTopic(HelpIdNow());
        return;
    }
    case IDC_PROC_EDIT_VARIABLE: EditFieldExpression(dialog, IDC_PROC_VARIABLE); return;
    case IDC_PROC_EDIT_CRITERION: EditFieldExpression(dialog, IDC_PROC_CRITERION); return;
    // The subgroup variable has no field in this dialog; it lives in Name11. The nested dialog
    // works on Name1 and leaves its own text there, but CheckNameFields reads this dialog's
    // variable anew from the combo before Name1 is used for OK or an estimate.
    case IDC_PROC_SUBGROUP: {
        WCHAR name[kNameCapacity] = {};
        GetDialogText(F::Name11, WideSpan(name));
        if (RunSubgroupDialog(dialog, WideSpan(name), nullptr)) SetDialogText(F::Name11, WideView(name));
        return;
    }
    case IDC_PROC_PERCENTILES:
        // The box is stored before the nested dialog opens, so the record agrees with the screen
        // while that dialog runs. The graph button below does the same with Flag(3).
        SetDialogFlag(F::Flag(2), Checked(dialog, IDC_PROC_OPTION_2) ? 1 : 0);
        RunPercentilesDialog(dialog);
        return;
    case IDC_PROC_GRAPH:
        SetDialogFlag(F::Flag(3), Checked(dialog, IDC_PROC_OPTION_3) ? 1 : 0);
        RunReferenceGraphDialog(dialog);
        return;
    case IDC_PROC_ADVANCED: RunAdvancedOptionsDialog(dialog); return;
    case IDC_PROC_ESTIMATE: EstimateBoxCoxForDialog(dialog); return;
    // Only these kinds have the pair of boxes that exclude each other. For the others the box
    // stands alone and is read on OK.
    case IDC_PROC_OPTION_2:
    case IDC_PROC_TRANSFORM:
        if (referenceKind || kind == kOutlierDetectionKind) HandleTransformBox(dialog, command);
        return;
    case IDC_PROC_WHOLE_NUMBER:
        if (kind == kOutlierDetectionKind) EnableOutlierFields(dialog);
        return;
    default: break;
    }
    if (command >= IDC_PROC_GROUP_A_FIRST && command <= IDC_PROC_GROUP_A_LAST) {
        if (kind == kOutlierDetectionKind) HandleOutlierTestBoxes(dialog, command);
        if (kind == kCovariateReferenceKind) {
            // Stored at each click, not just on OK, so that the advanced options dialog opened
            // from here finds the current choice in the record.
            SetDialogInt(F::Option(1), ReadBoxBits(dialog, IDC_PROC_GROUP_A_FIRST, IDC_PROC_GROUP_A_LAST));
            EnableCovariateAdvanced(dialog);
        }
    }
}

} // namespace

namespace {

// Tests for a first character only, so a text of blanks counts as filled here, unlike in HasName.
bool FieldEmpty(uint16_t field)
{
    WCHAR text[kNameCapacity] = {};
    GetDialogText(field, WideSpan(text));
    return text[0] == 0;
}

// A procedure's dialog opened afresh (its caller gave no variable and no
// criterion) shows the variable and the criterion of the last accepted
// one-variable dialog; the small dialogs of a subgroup, the case
// identification and the export criterion keep their own.
void OfferRememberedVariable(int32_t kind)
{
    if (kind == kCaseIdentificationKind || kind == kSubgroupKind || kind == kExportFilterKind) return;
    if (GetOptionByte(Memory(), M::Remembered) == 0) return;
    // One given text is enough to leave both alone; a remembered criterion is never joined to a
    // variable the caller chose.
    if (!FieldEmpty(F::Name1) || !FieldEmpty(F::Name9)) return;
    CopyTextField(F::Name1, M::Name1, false);
    CopyTextField(F::Name9, M::Name9, false);
}

} // namespace

bool RunOneVariableDialog(int32_t kind, OneVariableEntries& entries)
{
    SetDialogInt(F::DialogKind, kind);
    // When a recent command is recalled, the record already holds its entries, and copying the
    // caller's over them would lose the recall.
    if (!RecallingRecentCommand()) {
        SetDialogText(F::Name1, WideView(entries.Variable));
        SetDialogText(F::Name9, WideView(entries.Criterion));
        SetDialogText(F::Name(2), WideView(entries.Second));
        SetDialogText(F::Name11, WideView(entries.Subgroup));
        for (int32_t n = 1; n <= 6; ++n) SetDialogFlag(F::Flag(n), entries.Flags[n - 1]);
        SetDialogReal(F::Value(1), entries.Values[0]);
        SetDialogReal(F::Value(2), entries.Values[1]);
        // A -1 in Choice or in the first four options means that the record's present value stays.
        // Options 5 and 6 are bit sets for the covariate-dependent kind and are stored as given.
        if (entries.Choice != -1) SetDialogInt(F::Choice, entries.Choice);
        for (int32_t n = 1; n <= 4; ++n)
            if (entries.Options[n - 1] != -1) SetDialogInt(F::Option(n), entries.Options[n - 1]);
        SetDialogInt(F::Option(5), entries.Options[4]);
        SetDialogInt(F::Option(6), entries.Options[5]);
        OfferRememberedVariable(kind);
    }
    const KindRow* row = nullptr;
    for (const KindRow& r : kKinds)
        if (r.kind == kind) row = &r;
    if (row == nullptr) return false;
    const VariableDialogServices& help = GetVariableDialogServices();
    if (help.SetCurrentHelpId) help.SetCurrentHelpId(row->helpId);
    const int32_t answer =
        RunDialog(MainWindowNow(), OneVariableDialogProc, row->templateId, kProcedureDialogStatus, 0);
    // The mark holds for one dialog only and is cleared whatever the answer was, or the next
    // dialog would ignore its caller's entries.
    ClearRecallingRecentCommand();
    // Cancel, and a dialog that could not be run, leave the caller's entries and the memory
    // unchanged.
    if (answer != 1) return false;
    SetProcedureDialogAccepted();
    GetDialogText(F::Name1, WideSpan(entries.Variable));
    GetDialogText(F::Name9, WideSpan(entries.Criterion));
    GetDialogText(F::Name(2), WideSpan(entries.Second));
    GetDialogText(F::Name11, WideSpan(entries.Subgroup));
    for (int32_t n = 1; n <= 6; ++n) entries.Flags[n - 1] = GetDialogFlag(F::Flag(n));
    entries.Values[0] = GetDialogReal(F::Value(1));
    entries.Values[1] = GetDialogReal(F::Value(2));
    entries.Choice = GetDialogInt(F::Choice);
    for (int32_t n = 1; n <= 6; ++n) entries.Options[n - 1] = GetDialogInt(F::Option(n));
    // Written last and from the record, so the memory holds the same values the caller has just
    // received.
    WriteOneVariableMemory(kind);
    return true;
}

// Serves the procedure dialogs, the subgroup dialog and the two dialogs of a single text alike;
// the kind in the record makes the difference.
INT_PTR CALLBACK OneVariableDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    // Messages common to the program's dialogs are handled first, and what is taken there does not
    // reach the cases below.
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kDialogSlot, result)) return result;
    switch (message) {
    case WM_INITDIALOG: InitOneVariableDialog(dialog); return TRUE;
    case kDialogF7Message: RecallOneVariableEntries(dialog); return TRUE;
    case WM_COMMAND: HandleOneVariableCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    default: return FALSE;
    }
}

// Fills the options of the current kind from the record. It runs when the dialog opens and again
// after a recall, so a second run must give the same picture. Each case has to mirror the one in
// ReadKindControls, or an unchanged dialog would give back other values than it was given.
void ShowOneVariableOptions(HWND dialog)
{
    const int32_t kind = Kind();
    switch (kind) {
    case kSummaryStatisticsKind:
        FillFiveChoiceCombo(dialog, IDC_PROC_FIVE_CHOICE, GetDialogInt(F::Choice), false);
        Check(dialog, IDC_PROC_OPTION_2, GetDialogFlag(F::Flag(2)) != 0);
        return;
    case kHistogramKind:
        Check(dialog, IDC_PROC_OPTION_1, GetDialogFlag(F::Flag(1)) != 0);
        Check(dialog, IDC_PROC_OPTION_5, GetDialogFlag(F::Flag(5)) != 0);
        return;
    case kCumulativeDistributionKind:
        for (int32_t n = 1; n <= 3; ++n) Check(dialog, IDC_PROC_OPTION_1 + n - 1, GetDialogFlag(F::Flag(n)) != 0);
        return;
    case kBoxAndWhiskerKind:
        Check(dialog, IDC_PROC_OPTION_2, GetDialogFlag(F::Flag(2)) != 0);
        Check(dialog, IDC_PROC_OPTION_3, GetDialogFlag(F::Flag(3)) != 0);
        // The two tests are opposites, so exactly one of the choices is checked, whatever the flag
        // holds.
        Check(dialog, IDC_PROC_CHOICE_1, GetDialogFlag(F::Flag(1)) == 1);
        Check(dialog, IDC_PROC_CHOICE_2, GetDialogFlag(F::Flag(1)) != 1);
        return;
    case kNormalPlotKind:
        Check(dialog, IDC_PROC_OPTION_1, GetDialogInt(F::Choice) != 0);
        FillFiveChoiceCombo(dialog, IDC_PROC_SECOND_FIVE_CHOICE, GetDialogInt(F::Option(1)), false);
        return;
    case kReferenceIntervalKind:
    case kCovariateReferenceKind: ShowReferenceControls(dialog, kind); return;
    case kOneSampleTTestKind:
    case kSignedRankKind:
        SetDialogItemReal(dialog, IDC_PROC_OPTION_1, GetDialogReal(F::Value(1)),
                          ShownDecimals(GetDialogInt(F::Option(1))));
        if (kind == kOneSampleTTestKind) Check(dialog, IDC_PROC_OPTION_2, GetDialogFlag(F::Flag(2)) != 0);
        return;
    case kSubgroupKind: ShowSubgroupOption(dialog); return;
    case kOutlierDetectionKind:
        FillFiveChoiceCombo(dialog, IDC_PROC_FIVE_CHOICE, GetDialogInt(F::Choice), false);
        Check(dialog, IDC_PROC_OPTION_2, GetDialogFlag(F::Flag(2)) != 0);
        // The bits start at 1 here as in the read: a stored 8 checks the box at offset 3 of group
        // A.
        ShowBoxBits(dialog, IDC_PROC_GROUP_A_FIRST + 1, IDC_PROC_GROUP_A_FIRST + 5, GetDialogInt(F::Option(4)), 1);
        FillTextCombo(dialog, IDC_PROC_LEVEL, kOutlierLevels, 8);
        FillPositionCombo(dialog, IDC_PROC_LEVEL, F::Option(1), 8);
        SetDialogItemInt(dialog, IDC_PROC_WHOLE_NUMBER, GetDialogInt(F::Option(2)));
        // Must come after the boxes, because it enables the fields by what is checked on the
        // screen.
        EnableOutlierFields(dialog);
        return;
    default: return;
    }
}

// The variable's field holds a criterion in the export filter dialog, so there it is edited as a
// filter and entered in the list of filters. In other kinds only the criterion's own field is
// treated that way.
void EditFieldExpression(HWND dialog, int32_t control)
{
    const bool criterion = control == IDC_PROC_CRITERION || Kind() == kExportFilterKind;
    const int32_t editorKind = control == IDC_PROC_CRITERION ? kEditorFilter
                               : Kind() == kExportFilterKind ? kEditorFilter
                                                             : kEditorDialogVariable;
    WCHAR text[kNameCapacity] = {};
    ReadText(dialog, control, WideSpan(text));
    if (OpenVariableEditor(dialog, editorKind, WideSpan(text))) {
        // The accepted expression is added to the program's list before the combo is set up again
        // with it as the text. When the editor is cancelled, list and field stay as they were.
        AddVariableOrFilter(criterion ? kFiltersList : kVariablesList, WideView(text));
        InitVariableCombo(dialog, criterion ? kCriterionListKind : kVariableListKind, control, WideView(text));
    }
    BringWindowToTop(dialog);
}

void HandleOutlierTestBoxes(HWND dialog, int32_t box)
{
    const int32_t first = IDC_PROC_GROUP_A_FIRST + 1;
    // The boxes at offsets 1 to 3 of group A exclude each other, yet all may be off; offsets 4 and
    // 5 are independent. With offset 1 checked, a click on offset 3 unchecks offset 1.
    // CheckDlgButton sends no click notification, so the loop does not call this handler again.
    if (box >= first && box <= first + 2 && Checked(dialog, box))
        for (int32_t other = first; other <= first + 2; ++other)
            if (other != box) Check(dialog, other, false);
    EnableOutlierFields(dialog);
}

// Below 1 in size the value keeps three decimals, otherwise two: 0.33333 becomes 0.333, and
// -1.23456 becomes -1.23.
double RoundBoxCoxLambda(double lambda)
{
    return RoundToDecimals(lambda, std::fabs(lambda) < 1.0 ? 3.0 : 2.0);
}

void EstimateBoxCoxForDialog(HWND dialog)
{
    // Makes the same checks as OK and stores the texts, so the estimate uses what is typed now. A
    // refusal has already shown its alert.
    if (!CheckNameFields(dialog, Kind())) return;
    WCHAR variable[kNameCapacity] = {}, criterion[kNameCapacity] = {};
    GetDialogText(F::Name1, WideSpan(variable));
    GetDialogText(F::Name9, WideSpan(criterion));
    int32_t count = 0, firstNonPositive = -1, passCount = 0;
    // A read the user stopped leaves the vector half written: estimating
    // from it would show another series' power as this variable's.
    if (!ReadVariableByGroups(WideView(variable), WideView(criterion), WideView(), kNoGroupLimit, kEstimateVector,
                              count, firstNonPositive, passCount, true))
        return;
    // Counts the values that passed the criterion; fewer than three give a message, and the two
    // number fields keep their contents.
    if (count < 3) {
        ShowErrorMessage(dialog, IDS_FEWER_THAN_3_VALUES);
        return;
    }
    const double* values = GetWorkVector(kEstimateVector);
    // The work vector counts from 1, so its values are at 1 to count. The minimum can start at
    // values[1] because the count was tested above.
    double minimum = values[1];
    for (int32_t i = 2; i <= count; ++i) minimum = std::min(minimum, values[i]);
    double lambda = 0, shift = 0;
    if (!EstimateBoxCoxLambda(values, count, minimum, lambda, shift)) {
        ShowErrorMessage(dialog, IDS_MESSAGE_20234);
        return;
    }
    // Rounded before it is shown and stored, so the record agrees with the field. The shift is
    // passed on unrounded.
    lambda = RoundBoxCoxLambda(lambda);
    SetDialogItemReal(dialog, IDC_PROC_NUMBER_1, lambda, kAutomaticDecimals);
    SetDialogItemReal(dialog, IDC_PROC_NUMBER_2, shift, kAutomaticDecimals);
    SetDialogReal(F::Value(1), lambda);
    SetDialogReal(F::Value(2), shift);
}

// Can be opened on top of another one-variable dialog, so it saves that dialog's kind and help id.
// CallerDialogKind holds one kind only, which allows a single level of nesting. A null option
// removes the row of the subgroup option from the dialog.
bool RunSubgroupDialog(HWND owner, WideSpan name, int32_t* option)
{
    SetDialogInt(F::SubgroupOption, option ? *option : kNoSubgroupOption);
    const int32_t savedHelp = HelpIdNow();
    SetDialogInt(F::CallerDialogKind, GetDialogInt(F::DialogKind));
    SetDialogInt(F::DialogKind, kSubgroupKind);
    const VariableDialogServices& help = GetVariableDialogServices();
    if (help.SetCurrentHelpId) help.SetCurrentHelpId(kSubgroupHelpId);
    SetDialogText(F::Name1, name);
    const int32_t answer = RunDialog(owner, OneVariableDialogProc, IDD_SUBGROUP_VARIABLE, 0, 0);
    // Help id and kind are put back before the answer is looked at, so Cancel restores them too.
    // Otherwise the dialog beneath would go on handling its commands as a subgroup dialog.
    if (help.SetCurrentHelpId) help.SetCurrentHelpId(savedHelp);
    SetDialogInt(F::DialogKind, GetDialogInt(F::CallerDialogKind));
    SetDialogInt(F::CallerDialogKind, 0);
    // On Cancel the caller's name and option keep their values.
    if (answer != 1) return false;
    GetDialogText(F::Name1, name);
    if (option) *option = GetDialogInt(F::SubgroupOption);
    return true;
}

namespace {

// The two dialogs of one text of the program: the record's Name1 is lent
// to the dialog and given back afterwards.
bool RunProgramTextDialog(HWND owner, int32_t kind, int32_t helpId, int32_t templateId, WideSpan text)
{
    // Name1 may belong to a procedure's dialog, so its text is saved before this one takes the
    // field over.
    WCHAR saved[kNameCapacity] = {};
    GetDialogText(F::Name1, WideSpan(saved));
    SetDialogInt(F::DialogKind, kind);
    const ScopedDialogHelpId help(helpId);
    SetDialogText(F::Name1, text);
    const bool accepted = RunDialog(owner, OneVariableDialogProc, templateId, 0, 0) == 1;
    // The result must be taken before the next line gives Name1 back, or the caller would receive
    // the saved text. Without acceptance the caller's text is not touched.
    if (accepted) GetDialogText(F::Name1, text);
    SetDialogText(F::Name1, WideView(saved));
    return accepted;
}

} // namespace

bool RunCaseIdentificationDialog(WideSpan variable)
{
    return RunProgramTextDialog(MainWindowNow(), kCaseIdentificationKind, kCaseIdentificationHelpId,
                                IDD_CASE_IDENTIFICATION, variable);
}

bool RunExportFilterDialog(HWND owner, WideSpan criterion)
{
    return RunProgramTextDialog(owner, kExportFilterKind, kExportFilterHelpId, IDD_EXPORT_FILTER, criterion);
}
