/*
 * Fills and enables the controls of one dialog procedure that serves many numbered kinds of
 * variable-selection dialog. At WM_INITDIALOG the kind is read from the dialog fields, the shared
 * name combos are set up, and a switch loads the remaining controls of that kind from those
 * fields. The F7 message instead brings back what the kind's family last stored in the
 * ProcedureOptions block, sometimes through the dialog fields and sometimes straight into the
 * controls. The Show and Update routines then work out labels, check marks and enabling, some from
 * the fields and some from the controls. Whichever source a routine reads must therefore be
 * current before it is called.
 */
#include "app/framework/variables_dialog_setup.h"

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/dialog_values.h"
#include "app/base/enhanced_edit.h"
#include "app/base/number_format.h"
#include "app/base/service_record.h"
#include "app/base/ui_strings.h"
#include "app/document/procedure_options.h"
#include "app/document/variable_dialog_services.h"
#include "app/framework/dialog_controls.h"
#include "app/framework/variables_dialog.h"
#include "app/framework/variables_dialog_commands.h"
#include "lang/framework_ids.h"
#include "platform/common_controls.h"
#include "platform/controls.h"
#include "platform/user.h"
#include "support/dialog_helpers.h"
#include "support/url_control.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace {

namespace F = ProcedureField;

// Constant initialisation puts this in place before dynamic initialisers run, so a registration
// made early in start-up is not overwritten later. FillFunctionCombo tests the callback before
// using it, so an unset service simply gives a combo without history entries.
constinit ServiceRecord<FunctionHistoryServices> g_functionHistory{};
namespace B = FamilyField;
namespace C = VariablesControl;

// Read from the field on each call rather than cached, so the kind must already be stored when the
// dialog receives WM_INITDIALOG.
int32_t Kind() { return GetDialogInt(F::DialogKind); }
// RestoreFamilySelection tests this for null before it calls a family routine, and the family
// routines and block helpers rely on that test.
uint8_t* Record() { return ProcedureOptions; }

// Only the fully checked state counts: a three-state box in its indeterminate state reads as
// false.
bool Checked(HWND dialog, int32_t id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
// A control the dialog lacks is skipped, so one routine can serve several kinds with different
// controls. CheckDlgButton does not clear the other radios of a group, so callers must set each
// button of a group on or off themselves.
void Check(HWND dialog, int32_t id, bool on)
{
    if (GetDlgItem(dialog, id)) CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}
// Disabling a control leaves its check mark and text in place, so a disabled box can still read as
// checked afterwards.
void Enable(HWND dialog, int32_t id, bool on)
{
    if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, on ? TRUE : FALSE);
}
void SetLabel(HWND dialog, int32_t id, uint32_t stringId)
{
    if (!GetDlgItem(dialog, id)) return;
    NameString text;
    LoadUiString(stringId, text);
    SetDlgItemTextW(dialog, id, text.data());
}
void SetText(HWND dialog, int32_t id, const WCHAR* text)
{
    if (GetDlgItem(dialog, id)) SetDlgItemTextW(dialog, id, text);
}

// Flags are numbered from 1. The byte is returned as stored, and any nonzero value becomes true
// when it is passed on as a bool.
uint8_t Flag(int32_t n) { return GetDialogFlag(F::Flag(n)); }
int32_t Choice() { return GetDialogInt(F::Choice); }

// Sets up a name field as a variable combo over the record's name, with
// expression editing unless the kind asks for none.
void InitNameField(HWND dialog, int32_t control, uint16_t field, int32_t listKind, bool expression = true,
                   int32_t expressionKind = 0)
{
    if (!GetDlgItem(dialog, control)) return;
    NameString text;
    GetDialogText(field, text);
    InitVariableCombo(dialog, listKind, control, text);
    // An expressionKind of 0 means that the list decides: a criterion list is edited as a filter,
    // any other list as a variable expression. Kind 13 passes the filter kind itself, because its
    // Name10 field offers the variable list but holds a filter.
    if (expressionKind == 0)
        expressionKind = listKind == kCriterionListKind ? kFilterExpressionKind : kVariableExpressionKind;
    if (expression) EnhanceExpressionCombo(dialog, control, expressionKind, true);
}

// Shows a stored name in a field without touching the record: OK reads
// the field back.
void ShowBlockName(HWND dialog, int32_t control, uint16_t tag, uint32_t index = 0)
{
    if (!GetDlgItem(dialog, control)) return;
    NameString text;
    GetOptionText(Record(), tag, text, index);
    SetDlgItemTextW(dialog, control, text.data());
}
// A stored name copied into a record field.
void RestoreName(uint16_t field, uint16_t tag)
{
    // The control on screen is not changed here. Where the user must see the name too, the family
    // routine also calls ShowBlockName with the same tag.
    NameString text;
    GetOptionText(Record(), tag, text);
    SetDialogText(field, text);
}

// The method list of the Bland-Altman kinds, in the order of its choices.
constexpr uint32_t kBlandAltmanMethods[] = {20341, 20343, 20344, 20342, 21411, 21412, 21413};

void FillMethodList(HWND dialog, int32_t selection)
{
    if (!GetDlgItem(dialog, C::MethodList)) return;
    // F7 fills this list a second time in the same dialog. Without the reset the seven methods
    // would appear twice and the positions would no longer match the choices.
    SendDlgItemMessageW(dialog, C::MethodList, CB_RESETCONTENT, 0, 0);
    for (uint32_t id : kBlandAltmanMethods) AddUiStringToCombo(dialog, C::MethodList, id);
    // A stored position past the list selects nothing rather than a
    // stranger's entry.
    const int32_t count = static_cast<int32_t>(sizeof(kBlandAltmanMethods) / sizeof(kBlandAltmanMethods[0]));
    // CB_SETCURSEL with -1 clears the selection. With seven entries, a position of 6 selects the
    // last one and a position of 7 becomes -1.
    SendDlgItemMessageW(dialog, C::MethodList, CB_SETCURSEL,
                        static_cast<WPARAM>(selection >= 0 && selection < count ? selection : -1), 0);
}

// The choice works as two bits, one for each box: 1 checks the first, 2 the second, 3 both, and 0
// neither.
void ShowRankChoice(HWND dialog, int32_t choice)
{
    Check(dialog, C::Box7040, choice == 1 || choice == 3);
    Check(dialog, C::Box7041, choice == 2 || choice == 3);
}

// The boxes do not follow the numeric order: 1 and 2 go to the first two and 0 to the third.
// SetUpKind clamps the value to this range beforehand; a value outside it would clear all three.
void ShowDuplicatesChoice(HWND dialog, int32_t choice)
{
    Check(dialog, C::Box7049, choice == 1);
    Check(dialog, C::Box7050, choice == 2);
    Check(dialog, C::Box7051, choice == 0);
}

// The second flag drives a pair of boxes of which exactly one is checked, while the first flag
// stands alone.
void ShowResponsiveness(HWND dialog, bool flag1, bool flag2)
{
    Check(dialog, C::Box7049, flag1);
    Check(dialog, C::Box7040, flag2);
    Check(dialog, C::Box7041, !flag2);
}

void SetReal(HWND dialog, int32_t id, double value)
{
    if (GetDlgItem(dialog, id)) SetDialogItemReal(dialog, id, value, kAutomaticDecimals);
}
bool ReadReal(HWND dialog, int32_t id, double& value)
{
    // Set before the control is looked up, so that when the control is absent the caller gets the
    // missing value and not a leftover number. The return value still has to be tested before the
    // number is used.
    value = kMissingReal;
    return GetDlgItem(dialog, id) && GetDialogItemReal(dialog, id, value);
}
void Show(HWND dialog, int32_t id, bool on)
{
    if (HWND control = GetDlgItem(dialog, id)) ShowWindow(control, on ? SW_SHOW : SW_HIDE);
}
bool Present(HWND dialog, int32_t id) { return GetDlgItem(dialog, id) != nullptr; }

// Selects a position of a drop-down list; a position past the list (a
// stored choice from elsewhere) selects nothing rather than a stranger's
// entry.
void SelectWithin(HWND dialog, int32_t id, int32_t position)
{
    if (!Present(dialog, id)) return;
    // The count comes from the control itself, so the list must be filled before a position is
    // selected. On an empty list even position 0 is past the end and becomes -1.
    const int32_t count = static_cast<int32_t>(SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0));
    SendDlgItemMessageW(dialog, id, CB_SETCURSEL,
                        static_cast<WPARAM>(position >= 0 && position < count ? position : -1), 0);
}
// Empties a list and fills it with interface strings, selecting one.
void FillStringList(HWND dialog, int32_t id, std::initializer_list<uint32_t> strings, int32_t selection)
{
    if (!Present(dialog, id)) return;
    // Emptying first makes the routine repeatable: setup and F7 both fill the same lists, and the
    // entries must not pile up.
    SendDlgItemMessageW(dialog, id, CB_RESETCONTENT, 0, 0);
    for (uint32_t stringId : strings) AddUiStringToCombo(dialog, id, stringId);
    // This has to follow the loop, because SelectWithin checks the position against the number of
    // entries now in the list.
    SelectWithin(dialog, id, selection);
}
// A label from an interface string followed by a colon.
void SetColonLabel(HWND dialog, int32_t id, uint32_t stringId)
{
    if (!Present(dialog, id)) return;
    NameString text;
    LoadUiString(stringId, text);
    std::u16string label(text.view());
    label += u":";
    SetDlgItemTextW(dialog, id, label.c_str());
}
void SetUpDownRange(HWND dialog, int32_t id, int32_t low, int32_t high)
{
    // UDM_SETRANGE32 takes the low limit in wParam and the high limit in lParam.
    if (Present(dialog, id)) SendDlgItemMessageW(dialog, id, UDM_SETRANGE32, static_cast<WPARAM>(low), high);
}
void SetInteger(HWND dialog, int32_t id, int32_t value)
{
    if (Present(dialog, id)) SetDialogItemInt(dialog, id, value);
}

// The status link: a link without a target (its click opens the
// define-status dialog), enabled while the status variable has a name.
void SetUpStatusLink(HWND dialog, bool named)
{
    if (!Present(dialog, C::StatusLink)) return;
    StaticToURLControl(dialog, C::StatusLink, u"");
    // The link is hidden while its enabled state changes, then shown again and redrawn, so that
    // what is on screen matches the new state.
    Show(dialog, C::StatusLink, false);
    Enable(dialog, C::StatusLink, named);
    Show(dialog, C::StatusLink, true);
    ForceDlgItemRedraw(dialog, C::StatusLink);
}
// For use after setup: SetUpStatusLink has already turned the control into a link, so F7 changes
// just its enabled state and repaints it.
void EnableStatusLink(HWND dialog, bool named)
{
    Enable(dialog, C::StatusLink, named);
    ForceDlgItemRedraw(dialog, C::StatusLink);
}
bool DialogNameEmpty(uint16_t field)
{
    NameString text;
    GetDialogText(field, text);
    return text.length() == 0;
}
// Tests the stored block, whereas DialogNameEmpty tests the dialog field. The F7 routines need
// this one, because ShowBlockName changes the control and leaves the field with its former name.
bool BlockNameEmpty(uint16_t tag)
{
    NameString text;
    GetOptionText(Record(), tag, text);
    return text.length() == 0;
}

// The two binomial-interval radios and the paired box of kinds 16, 17
// and 52.
void ShowIntervalChoices(HWND dialog, int32_t option1, int32_t option2)
{
    // An option1 other than 0 or 1 leaves both radios clear. The box below works the other way
    // round from a usual flag: it is checked when option2 is 0.
    Check(dialog, C::Radio7600, option1 == 1);
    Check(dialog, C::Radio7601, option1 == 0);
    Check(dialog, C::Box7602, option2 == 0);
}

// Kind 19's thirteen summary measures, in the order of Choice 1 to 13.
constexpr int32_t kSerialRadios[] = {7040, 7041, 7042, 7043, 7157, 7381, 7382,
                                     7383, 7384, 7385, 7386, 7387, 7388};
void ShowSerialChoice(HWND dialog, int32_t choice)
{
    // Choices count from 1 and the array from 0, so choice 5 checks index 4, which is 7157. Choice
    // 0 or 14 matches no radio and clears all thirteen.
    for (int32_t i = 0; i < 13; ++i) Check(dialog, kSerialRadios[i], choice == i + 1);
}
// Kind 35's plotted quantity: Option1 0, 1, 3, 4, 5, 6 in this order.
constexpr int32_t kCriterionRadios[] = {7040, 7041, 7042, 7043, 7157, 7381, 24710};
// Runs parallel to kCriterionRadios, so both arrays must keep the same length and order. Code 3
// stands at index 2 and belongs to radio 7042, while code 2 stands last and belongs to radio
// 24710.
constexpr int32_t kCriterionCodes[] = {0, 1, 3, 4, 5, 6, 2};
// Lets RestoreFamilyE refuse a stored code that has no radio. The codes cover 0 to 6, so 7 or -1
// is turned down and the dialog keeps its own quantity.
bool IsCriterionCode(int32_t code)
{
    for (int32_t c : kCriterionCodes)
        if (c == code) return true;
    return false;
}
void ShowCriterionQuantity(HWND dialog, int32_t code)
{
    for (int32_t i = 0; i < 7; ++i) Check(dialog, kCriterionRadios[i], code == kCriterionCodes[i]);
}

// Callers put the choice and the options into the dialog fields before they come here, as
// RestoreFamilyC and RestoreTwoSampleSelection do after F7.
void SetUpOptionBlock(HWND dialog, int32_t kind)
{
    // A fresh block fills its choice list again for the method it shows.
    SetDialogInt(F::OptionBlockMethod, -1);
    InitOptionBlock(dialog, kind, false);
}

// Kind 8's and the others' post-hoc and method lists.
void FillAnovaList(HWND dialog, int32_t selection) { FillStringList(dialog, C::ChoiceList8572, {21210, 21211, 21212}, selection); }
void FillKruskalList(HWND dialog, int32_t selection) { FillStringList(dialog, C::ChoiceList8572, {21220, 21221}, selection); }
void FillComparisonList(HWND dialog, int32_t selection)
{
    FillStringList(dialog, C::SerialList7148, {21248, 21249, 21250, 21251}, selection);
}
// The two lower boxes can be used only while the first is on, but they show the choice either way,
// so switching the first box off does not lose it.
void ShowKappaChoice(HWND dialog, bool weighted, int32_t choice)
{
    Check(dialog, C::Box7040, weighted);
    Check(dialog, C::Box7050, choice == 0);
    Check(dialog, C::Box7051, choice == 1);
    Enable(dialog, C::Box7050, weighted);
    Enable(dialog, C::Box7051, weighted);
}
void ShowRiskFlags(HWND dialog, bool flag2, bool flag3, bool flag4)
{
    Check(dialog, C::Box7050, flag2);
    Check(dialog, C::Box7051, flag3);
    Check(dialog, C::Box7307, flag4);
    // The box follows flag2 for its enabling but flag4 for its check mark, so it can be shown
    // checked and disabled at once.
    Enable(dialog, C::Box7307, flag2);
}
// f3 picks one of two opposite boxes: off checks Box7049 and on checks Box7050. The first box
// needs a second criterion, so the caller says whether Name10 is filled, taken from the field at
// setup and from the stored block after F7.
void ShowSurvivalFlags(HWND dialog, bool f1, bool f2, bool f3, bool f4, bool f5, bool secondCriterion)
{
    Check(dialog, C::Box7040, f1);
    Enable(dialog, C::Box7040, secondCriterion);
    Check(dialog, C::Box7041, f2);
    Check(dialog, C::Box7049, !f3);
    Check(dialog, C::Box7050, f3);
    Check(dialog, C::Box7051, f4);
    Check(dialog, C::Box7330, f5);
}
void ShowProbitFlags(HWND dialog, bool f1, bool f2, bool f3, bool f4)
{
    Check(dialog, C::Box7430, f1);
    Check(dialog, C::Box7041, f2);
    // Here a set f3 checks Box7049 and a clear one Box7050, which is the reverse of
    // ShowSurvivalFlags. Code copied between the two would swap the meaning.
    Check(dialog, C::Box7049, f3);
    Check(dialog, C::Box7050, !f3);
    Check(dialog, C::Box7042, f4);
    Enable(dialog, C::Box7042, f2);
}

// Runs after InitVariablesDialog has set up the first two name combos, and loads what is
// particular to one kind from the dialog fields. Where a case ends with an Update routine that
// reads check marks, the boxes must be set before it. An unknown kind is left as it is.
void SetUpKind(HWND dialog, int32_t kind)
{
    switch (kind) {
    case 1:
    case 36:
        Check(dialog, C::Box7040, Flag(1));
        Check(dialog, C::Box7041, Flag(2));
        return;
    case 2: ShowRankChoice(dialog, Choice()); return;
    case 4:
        for (int32_t n = 1; n <= 5; ++n) {
            // The control ids are not consecutive, so the flags go through this table: flag 3
            // belongs to Box7051, flag 4 to Box7307 and flag 5 to Box7330.
            constexpr int32_t kBoxes[] = {C::Box7049, C::Box7050, C::Box7051, C::Box7307, C::Box7330};
            Check(dialog, kBoxes[n - 1], Flag(n));
        }
        Check(dialog, C::Box7040, Choice() == 1);
        Check(dialog, C::Box7041, Choice() == 2);
        Check(dialog, C::Box7042, Choice() == 3);
        FillMethodList(dialog, GetDialogInt(F::Option(1)));
        if (GetDlgItem(dialog, C::Number7044))
            SetDialogItemReal(dialog, C::Number7044, GetDialogReal(F::Value(1)), kAutomaticDecimals);
        // Comes after the boxes are set, because the labels depend on which of Box7041, Box7042
        // and Box7051 is checked.
        UpdateBlandAltmanLabels(dialog);
        return;
    case 39:
        Check(dialog, C::Box7049, Flag(1));
        Check(dialog, C::Box7050, Flag(2));
        Check(dialog, C::Box7330, Flag(5));
        Check(dialog, C::Box8509, Flag(6));
        // Kind 39 shows two boxes for the choice. Only 3 is told apart here, so both 1 and 2
        // appear as Box7040.
        Check(dialog, C::Box7040, Choice() != 3);
        Check(dialog, C::Box7042, Choice() == 3);
        InitNameField(dialog, C::Name1 + 2, F::Name(3), kVariableListKind);
        FillMethodList(dialog, GetDialogInt(F::Option(1)));
        if (GetDlgItem(dialog, C::Number7044))
            SetDialogItemReal(dialog, C::Number7044, GetDialogReal(F::Value(1)), kAutomaticDecimals);
        UpdateBlandAltmanLabels(dialog);
        return;
    case 5:
    case 6:
        InitNameField(dialog, C::Name1 + 2, F::Name(3), kWeightListKind);
        // The buttons must be set before the forms are shown: ShowEquationForms looks at the first
        // radio's check mark and moves it on when there is no intercept.
        SetEquationButtons(dialog);
        ShowEquationForms(dialog);
        if (kind == 5) {
            if (GetDlgItem(dialog, C::FiveChoice))
                FillFiveChoiceCombo(dialog, C::FiveChoice, GetDialogInt(F::Option(2)), true);
        } else {
            Check(dialog, C::Box7040, Flag(1));
            Check(dialog, C::Box7041, Flag(2));
            Check(dialog, C::Box7042, Flag(5));
            // This control lies eight past Radio7101 and so outside the five equation radios,
            // which take offsets 0 to 4.
            Check(dialog, C::Radio7101 + 8, Flag(3));
        }
        return;
    case 38: {
        const int32_t choice = std::clamp(Choice(), 0, 2);
        // The clamped value goes back to the field so that field and boxes agree: a choice of 5
        // becomes 2 and -1 becomes 0.
        SetDialogInt(F::Choice, choice);
        ShowDuplicatesChoice(dialog, choice);
        return;
    }
    case 40: ShowResponsiveness(dialog, Flag(1), Flag(2)); return;
    case 28: {
        int32_t choice = Choice();
        // Afterwards only 1 or 3 remains, the two values that have a radio. A choice of 7 becomes
        // 1 and keeps Flag(1), whereas a choice of 2 also becomes 1 but clears Flag(1).
        if (choice < 1 || choice > 3) choice = 1;
        if (choice == 2) {
            choice = 1;
            SetDialogFlag(F::Flag(1), 0);
        }
        SetDialogInt(F::Choice, choice);
        // The order matters: this draws the boxes from the fields, and UpdateYoudenEnabling then
        // reads the boxes back into the fields. The other way round, the stored options would be
        // overwritten by the still empty boxes.
        ShowYoudenChoices(dialog);
        UpdateYoudenEnabling(dialog);
        return;
    }
    case 47: ShowPolarChoices(dialog); return;
    case 3:
        Check(dialog, C::Box7040, Flag(1));
        Check(dialog, C::Box7041, Flag(2));
        Check(dialog, C::Box7042, Flag(3));
        UpdateScatterOptions(dialog, true);
        return;
    case 7:
        Check(dialog, C::Box7040, Flag(1));
        if (Present(dialog, C::AlphaCombo)) FillAlphaLevelCombo(dialog, C::AlphaCombo, 6, GetDialogReal(F::Value(1)));
        FillAnovaList(dialog, GetDialogInt(F::Option(3)));
        if (Present(dialog, C::FiveChoice)) FillFiveChoiceCombo(dialog, C::FiveChoice, GetDialogInt(F::Option(2)), true);
        return;
    case 8:
        InitNameField(dialog, C::Name1 + 2, F::Name(3), kVariableListKind);
        Check(dialog, C::Box7040, Flag(1));
        if (Present(dialog, C::FiveChoice)) FillFiveChoiceCombo(dialog, C::FiveChoice, GetDialogInt(F::Option(2)), true);
        return;
    case 9:
        if (Present(dialog, C::AlphaCombo)) FillAlphaLevelCombo(dialog, C::AlphaCombo, 6, GetDialogReal(F::Value(1)));
        Check(dialog, C::Box7040, Flag(1));
        FillKruskalList(dialog, GetDialogInt(F::Option(1)));
        return;
    case 10:
    case 23:
    case 21:
        SetColonLabel(dialog, C::Label8533, 2544);
        SetColonLabel(dialog, C::Label8534, 2545);
        if (kind == 21) ShowFrequencyChartChoices(dialog, true);
        return;
    case 24:
        SetColonLabel(dialog, C::Label8533, 2540);
        SetColonLabel(dialog, C::Label8534, 2541);
        return;
    case 11:
        InitNameField(dialog, C::Name10, F::Name10, kCriterionListKind);
        SetUpOptionBlock(dialog, kind);
        return;
    case 12:
        Check(dialog, C::Box7043, Flag(4));
        SetUpOptionBlock(dialog, kind);
        return;
    case 26:
        InitNameField(dialog, C::Name1 + 2, F::Name(3), kVariableListKind);
        SetUpOptionBlock(dialog, kind);
        return;
    case 13:
        InitNameField(dialog, C::Name7, F::Name(7), kVariableListKind);
        InitNameField(dialog, C::Name10, F::Name10, kVariableListKind, true, kFilterExpressionKind);
        ShowSurvivalFlags(dialog, Flag(1), Flag(2), Flag(3), Flag(4), Flag(5), !DialogNameEmpty(F::Name10));
        return;
    case 16:
        for (int32_t n = 3; n <= 7; ++n)
            InitNameField(dialog, C::Name1 + n - 1, F::Name(n), kVariableListKind);
        Check(dialog, C::Box7040, Flag(1));
        Check(dialog, C::Box8503, Flag(2));
        ShowIntervalChoices(dialog, GetDialogInt(F::Option(1)), GetDialogInt(F::Option(2)));
        return;
    case 17: {
        InitNameField(dialog, C::Name7, F::Name(7), kVariableListKind);
        Check(dialog, C::Box7040, Flag(1));
        Check(dialog, C::Box7041, Flag(2));
        Check(dialog, C::Box7049, Flag(4));
        Check(dialog, C::Box7050, Flag(5));
        Check(dialog, C::Box7051, Flag(6));
        Check(dialog, C::Box7043, Flag(7));
        Check(dialog, C::Box8503, Flag(8));
        Check(dialog, C::Box7157, Flag(9));
        // For this kind the choice works as on or off: any nonzero value checks the radio.
        Check(dialog, C::Radio7101, Choice() != 0);
        const int32_t costs = GetDialogInt(F::Option(3));
        // Values 1 to 3 check the radios at offsets 0 to 2, and 0 checks none. The third one, for
        // value 3, is what lets UpdateRocCostEnabling open the Number7044 edit.
        for (int32_t i = 0; i < 3; ++i) Check(dialog, C::Radio8583 + i, costs == i + 1);
        constexpr int32_t kEdits[] = {C::Number7044, C::Number7045, C::Number7128, C::Number7128 + 1, C::Number7128 + 2};
        for (int32_t n = 1; n <= 5; ++n) SetReal(dialog, kEdits[n - 1], GetDialogReal(F::Value(n)));
        ShowIntervalChoices(dialog, GetDialogInt(F::Option(1)), GetDialogInt(F::Option(2)));
        // Both Update calls set the enabled state of Box7051, so the result of the second one
        // stands. They read the boxes and the number set above and must stay after them.
        UpdateRocOptionsEnabling(dialog);
        UpdateRocCostEnabling(dialog);
        return;
    }
    case 18:
        for (int32_t n = 1; n <= 4; ++n) Check(dialog, C::Box7040 + n - 1, Flag(n));
        Check(dialog, C::Box7381, Flag(6));
        // The fourth box depends on the second flag, and RestoreFamilyB applies the same rule to
        // the stored flags.
        Enable(dialog, C::Box7043, Flag(2));
        return;
    case 19:
        InitNameField(dialog, C::Name1 + 2, F::Name(3), kVariableListKind);
        InitNameField(dialog, C::Name1 + 3, F::Name(4), kVariableListKind);
        ShowSerialChoice(dialog, Choice());
        Check(dialog, C::Box7049, Flag(1));
        SetReal(dialog, C::Number7044, GetDialogReal(F::Value(1)));
        FillSerialChoiceComboB(dialog);
        FillSerialChoiceComboA(dialog);
        FillComparisonList(dialog, GetDialogInt(F::Option(3)));
        if (Present(dialog, C::FiveChoice)) FillFiveChoiceCombo(dialog, C::FiveChoice, GetDialogInt(F::Option(4)), false);
        // Position 0 of the first serial list is the automatic method, and the five-choice combo
        // can be used only with that one.
        Enable(dialog, C::FiveChoice, GetDialogInt(F::Option(1)) == 0);
        return;
    case 20: ShowKappaChoice(dialog, Flag(1), Choice()); return;
    case 25:
        Check(dialog, C::Box7040, Flag(1));
        InitNameField(dialog, C::Name1 + 2, F::Name(3), kVariableListKind, false);
        return;
    case 29:
    case 42:
    case 45:
    case 30:
    case 43:
    case 44:
    case 46:
    case 50: {
        // Gives the last extra name field of the kind: 7 for kind 30, 5 for kinds 29, 42 and 45,
        // and 3 for the others in this case. Kind 42 therefore sets up names 3, 4 and 5, and kind
        // 50 just name 3.
        const int32_t last = kind == 30 ? 7 : (kind == 29 || kind == 42 || kind == 45) ? 5 : 3;
        for (int32_t n = 3; n <= last; ++n) InitNameField(dialog, C::Name1 + n - 1, F::Name(n), kVariableListKind);
        ShowMetaChoices(dialog, true);
        // ShowMetaChoices neither reads nor draws Flag(4), so kind 50 sets its additional box
        // here.
        if (kind == 50) Check(dialog, C::Box7043, Flag(4));
        return;
    }
    case 32:
        InitNameField(dialog, C::Name1 + 2, F::Name(3), kVariableListKind);
        InitNameField(dialog, C::Name1 + 3, F::Name(4), kVariableListKind);
        Check(dialog, C::Box7040, Flag(1));
        Check(dialog, C::Box7041, Flag(2));
        // Each coefficient of variation only when given: the missing real
        // leaves its edit empty.
        SetReal(dialog, C::Number7007, GetDialogReal(F::Value(1)));
        SetReal(dialog, C::Number7010, GetDialogReal(F::Value(2)));
        return;
    case 34:
    case 37:
        InitNameField(dialog, C::Name7, F::Name(7), kVariableListKind);
        if (kind == 34) Check(dialog, C::Box7430, Flag(1));
        return;
    case 35: {
        InitNameField(dialog, C::Name7, F::Name(7), kVariableListKind);
        Check(dialog, C::Box7430, Flag(1));
        Check(dialog, C::Box7381 + 1, Choice() == 1);
        Check(dialog, C::Box7381 + 2, Choice() == 2);
        // The third radio takes every choice other than 1 and 2, so one of the three is checked
        // whatever the field holds.
        Check(dialog, C::Box7381 + 3, Choice() != 1 && Choice() != 2);
        ShowCriterionQuantity(dialog, GetDialogInt(F::Option(1)));
        Check(dialog, C::Box7050, Flag(2));
        Check(dialog, C::Box7051, Flag(3));
        constexpr int32_t kEdits[] = {C::Number7044, C::Number7045, C::Number7128, C::Number7128 + 1,
                                      C::Number7128 + 2, C::Number7128 + 3, C::Number7128 + 4, C::Number7128 + 5};
        for (int32_t n = 1; n <= 8; ++n) SetReal(dialog, kEdits[n - 1], GetDialogReal(F::Value(n)));
        // Has to come last, because it decides from the quantity radios and Box7050 which of the
        // edits filled above are open.
        UpdateCriterionPlotEnabling(dialog);
        return;
    }
    case 41:
        InitNameField(dialog, C::Name1 + 2, F::Name(3), kVariableListKind);
        InitNameField(dialog, C::Name1 + 3, F::Name(4), kVariableListKind);
        Check(dialog, C::Box7430, Flag(1));
        Check(dialog, C::Box7050, Flag(2));
        return;
    case 48: ShowFunctionPlotFields(dialog, true); return;
    case 49: ShowRiskFlags(dialog, Flag(2), Flag(3), Flag(4)); return;
    case 51:
        InitNameField(dialog, C::Name1 + 2, F::Name(3), kVariableListKind);
        ShowProbitFlags(dialog, Flag(1), Flag(2), Flag(3), Flag(4));
        UpdateProbitLayout(dialog);
        return;
    case 52:
        InitNameField(dialog, C::Name7, F::Name(7), kVariableListKind);
        InitNameField(dialog, C::Name11, F::Name11, kVariableListKind);
        Check(dialog, C::Box7040, Flag(1));
        Check(dialog, C::Box8503, Flag(2));
        ShowIntervalChoices(dialog, GetDialogInt(F::Option(1)), GetDialogInt(F::Option(2)));
        return;
    default: return;
    }
}

// --- F7 by family ---

void RestoreFamilyA(HWND dialog, int32_t kind)
{
    // This family puts the names into the fields as well as the controls. The third name goes into
    // its field for all kinds here, but is shown only for kinds 5 and 6 below.
    RestoreName(F::Name1, B::AName1);
    RestoreName(F::Name(2), B::AName2);
    RestoreName(F::Name9, B::ACriterion);
    RestoreName(F::Name(3), B::AName3);
    ShowBlockName(dialog, C::Name1, B::AName1);
    ShowBlockName(dialog, C::Name1 + 1, B::AName2);
    ShowBlockName(dialog, C::Criterion, B::ACriterion);
    uint8_t* record = Record();
    switch (kind) {
    case 1:
    case 3:
        SetDialogFlag(F::Flag(1), GetOptionByte(record, B::ATransform1));
        SetDialogFlag(F::Flag(2), GetOptionByte(record, B::ATransform2));
        Check(dialog, C::Box7040, Flag(1));
        Check(dialog, C::Box7041, Flag(2));
        if (kind == 3) Check(dialog, C::Box7042, GetOptionByte(record, B::ABox7042));
        return;
    case 2: {
        // A rank choice from another program's document past the list is
        // not a choice: the dialog keeps its own.
        const int32_t choice = GetOptionWord(record, B::ARankChoice);
        if (choice <= 3) SetDialogInt(F::Choice, choice);
        ShowRankChoice(dialog, Choice());
        return;
    }
    case 5:
    case 6: {
        if (kind == 5 && GetDlgItem(dialog, C::FiveChoice))
            FillFiveChoiceCombo(dialog, C::FiveChoice, GetOptionInt(record, B::ARegressionOption2), true);
        // The code is 16 bits wide and starts at 65535, read as -1: not
        // chosen. A code from elsewhere past the five forms is not a form.
        const int16_t code = static_cast<int16_t>(GetOptionWord(record, B::AEquation));
        if (code >= 1 && code <= 5) {
            SetDialogInt(F::Choice, code);
            SetEquationButtons(dialog);
        }
        ShowBlockName(dialog, C::Name1 + 2, B::AName3);
        SetDialogInt(F::Option(1), GetOptionInt(record, B::APlotOption1));
        SetDialogFlag(F::Flag(4), GetOptionByte(record, B::AIntercept) ? 1 : 0);
        Check(dialog, C::Box7043, Flag(4));
        RestoreName(F::Name11, B::AName11);
        if (kind == 6) Check(dialog, C::Box7042, GetOptionByte(record, B::ABox7042));
        // Needs Flag(4) and the radios in their restored state. With a stored code of 1 and no
        // intercept, it moves the check mark from the first form to the second.
        ShowEquationForms(dialog);
        return;
    }
    default: return;
    }
}

void RestoreFamilyB(HWND dialog, int32_t kind)
{
    uint8_t* record = Record();
    // Kind 38 takes just its choice from the block and returns before the shared names, so the
    // name controls keep what they show.
    if (kind == 38) {
        ShowDuplicatesChoice(dialog, GetOptionByte(record, B::BDuplicatesChoice));
        return;
    }
    ShowBlockName(dialog, C::Name1, B::BName1);
    ShowBlockName(dialog, C::Name1 + 1, B::BName2);
    ShowBlockName(dialog, C::Criterion, B::BCriterion);
    // The tags of consecutive flags lie ten apart, so flag(1) reads BFlag1 and flag(3) reads
    // BFlag1 + 20.
    auto flag = [record](int32_t n) { return GetOptionByte(record, static_cast<uint16_t>(B::BFlag1 + 10 * (n - 1))) != 0; };
    const int32_t choice = GetOptionInt(record, B::BChoice);
    switch (kind) {
    case 4:
        FillMethodList(dialog, GetOptionInt(record, B::BOption1));
        Check(dialog, C::Box7049, flag(1));
        Check(dialog, C::Box7050, flag(2));
        Check(dialog, C::Box7051, flag(3));
        Check(dialog, C::Box7307, flag(4));
        Check(dialog, C::Box7330, flag(5));
        // A stored choice outside 1 to 3 leaves the three boxes as the dialog shows them, rather
        // than clearing them all.
        if (choice >= 1 && choice <= 3) {
            Check(dialog, C::Box7040, choice == 1);
            Check(dialog, C::Box7041, choice == 2);
            Check(dialog, C::Box7042, choice == 3);
        }
        if (GetDlgItem(dialog, C::Number7044))
            SetDialogItemReal(dialog, C::Number7044, GetOptionReal(record, B::BValue1), kAutomaticDecimals);
        RestoreName(F::Name11, B::BName11);
        // Runs after the method and the boxes are restored, so that the labels describe the
        // restored state and not the earlier one.
        UpdateBlandAltmanLabels(dialog);
        return;
    case 39:
        ShowBlockName(dialog, C::Name1 + 2, B::BMultipleName3);
        Check(dialog, C::Box7049, flag(1));
        Check(dialog, C::Box7050, flag(2));
        Check(dialog, C::Box7330, flag(5));
        Check(dialog, C::Box8509, GetOptionByte(record, B::BMultipleFlag6));
        if (choice >= 1 && choice <= 3) {
            // Kind 39 has one box for choices 1 and 2, matching the way SetUpKind shows them.
            Check(dialog, C::Box7040, choice == 1 || choice == 2);
            Check(dialog, C::Box7042, choice == 3);
        }
        if (GetDlgItem(dialog, C::Number7044))
            SetDialogItemReal(dialog, C::Number7044, GetOptionReal(record, B::BValue1), kAutomaticDecimals);
        UpdateBlandAltmanLabels(dialog);
        return;
    case 40:
        ShowResponsiveness(dialog, GetOptionByte(record, B::BResponsivenessFlag1),
                           GetOptionByte(record, B::BResponsivenessFlag2));
        return;
    case 18: {
        auto passing = [record](int32_t n) {
            return GetOptionByte(record, static_cast<uint16_t>(B::BPassingFlag1 + 10 * (n - 1))) != 0;
        };
        for (int32_t n = 1; n <= 4; ++n) Check(dialog, C::Box7040 + n - 1, passing(n));
        // The block has no field for Flag6 (7381): the box keeps what the
        // dialog showed.
        Enable(dialog, C::Box7043, passing(2));
        RestoreName(F::Name11, B::BName11);
        return;
    }
    case 25: {
        ShowBlockName(dialog, C::Name1 + 2, B::BMountainName3);
        // -1 until kind 25 was confirmed.
        const int32_t percentages = GetOptionInt(record, B::BMountainFlag1);
        if (percentages >= 0) Check(dialog, C::Box7040, percentages != 0);
        return;
    }
    default: return;
    }
}

void RestoreFamilyH(HWND dialog)
{
    uint8_t* record = Record();
    ShowBlockName(dialog, C::Name1, B::HName1);
    ShowBlockName(dialog, C::Name1 + 1, B::HName2);
    ShowBlockName(dialog, C::Criterion, B::HCriterion);
    RestoreName(F::Name11, B::HName11);
    // The choice, options and flags go into the fields first because ShowYoudenChoices draws from
    // the fields. UpdateYoudenEnabling then reads the result back from the controls and must be
    // the last call.
    SetDialogInt(F::Choice, GetOptionInt(record, B::HChoice));
    SetDialogInt(F::Option(1), GetOptionInt(record, B::HOption1));
    SetDialogInt(F::Option(2), GetOptionInt(record, B::HOption2));
    for (int32_t n = 1; n <= 3; ++n)
        SetDialogFlag(F::Flag(n), GetOptionByte(record, static_cast<uint16_t>(B::HFlag1 + 10 * (n - 1))) ? 1 : 0);
    ShowYoudenChoices(dialog);
    UpdateYoudenEnabling(dialog);
}

void RestoreFamilyJ(HWND dialog)
{
    uint8_t* record = Record();
    RestoreName(F::Name1, B::JName1);
    RestoreName(F::Name(2), B::JName2);
    RestoreName(F::Name9, B::JCriterion);
    ShowBlockName(dialog, C::Name1, B::JName1);
    ShowBlockName(dialog, C::Name1 + 1, B::JName2);
    ShowBlockName(dialog, C::Criterion, B::JCriterion);
    SetDialogInt(F::Option(1), GetOptionInt(record, B::JOption1));
    SetDialogInt(F::Choice, GetOptionInt(record, B::JChoice));
    SetDialogFlag(F::Flag(1), GetOptionByte(record, B::JFlag1) ? 1 : 0);
    SetDialogFlag(F::Flag(2), GetOptionByte(record, B::JFlag2) ? 1 : 0);
    // Draws from the fields filled above, so it has to follow them. The names were written to the
    // controls separately, since this call does not touch them.
    ShowPolarChoices(dialog);
}

// The stored flag byte of a block as a yes or no.
bool BlockFlag(uint16_t tag) { return GetOptionByte(Record(), tag) != 0; }

void ShowBlockNames(HWND dialog, uint16_t name1, uint16_t name2, uint16_t criterion)
{
    ShowBlockName(dialog, C::Name1, name1);
    // A name2 tag of 0 means that there is no second name, and the second control is then left
    // alone.
    if (name2) ShowBlockName(dialog, C::Name1 + 1, name2);
    ShowBlockName(dialog, C::Criterion, criterion);
}

void RestoreFamilyC(HWND dialog, int32_t kind)
{
    uint8_t* record = Record();
    ShowBlockNames(dialog, B::CName1, B::CName2, B::CCriterion);
    if (kind == 8 || kind == 26) ShowBlockName(dialog, C::Name1 + 2, B::CName3);
    // Kind 9 keeps its flag and its test position under tags of its own, while the other kinds of
    // the family share CFlag1.
    if (kind == 9) {
        SetDialogFlag(F::Flag(1), BlockFlag(B::CKruskalFlag1));
        SelectWithin(dialog, C::ChoiceList8572, GetOptionInt(record, B::CKruskalOption1));
    } else {
        SetDialogFlag(F::Flag(1), BlockFlag(B::CFlag1));
    }
    Check(dialog, C::Box7040, Flag(1));
    if (kind == 7 || kind == 9) {
        // The value goes through the field because the combo is filled from the field, just as at
        // setup.
        SetDialogReal(F::Value(1), GetOptionReal(record, B::CValue1));
        if (Present(dialog, C::AlphaCombo)) FillAlphaLevelCombo(dialog, C::AlphaCombo, 6, GetDialogReal(F::Value(1)));
    }
    if ((kind == 7 || kind == 8) && Present(dialog, C::FiveChoice))
        FillFiveChoiceCombo(dialog, C::FiveChoice, GetOptionInt(record, B::CAnovaOption2), true);
    if (kind == 7) {
        // A post-hoc test past the list from elsewhere keeps the dialog's.
        const int32_t test = GetOptionInt(record, B::CAnovaOption3);
        if (test >= 0 && test <= 2) SetDialogInt(F::Option(3), test);
        SelectWithin(dialog, C::ChoiceList8572, GetDialogInt(F::Option(3)));
    }
    if (kind == 12) {
        SetDialogFlag(F::Flag(4), BlockFlag(B::CGraphFlag4));
        Check(dialog, C::Box7043, Flag(4));
    }
    // The option fields are replaced only when a choice above 0 was stored. Otherwise the dialog
    // keeps its present method and options, and the option block is not rebuilt.
    if ((kind == 12 || kind == 26) && GetOptionInt(record, B::CChoice) > 0) {
        SetDialogInt(F::Option(1), GetOptionInt(record, B::COption1));
        SetDialogInt(F::Option(2), GetOptionInt(record, B::COption2));
        SetDialogFlag(F::Flag(2), BlockFlag(B::CFlag2));
        SetDialogInt(F::Choice, GetOptionInt(record, B::CChoice));
        SetUpOptionBlock(dialog, kind);
    }
}

void RestoreFamilyD(HWND dialog, int32_t kind)
{
    uint8_t* record = Record();
    ShowBlockNames(dialog, B::DName1, B::DName2, B::DCriterion);
    switch (kind) {
    case 20: {
        SetDialogFlag(F::Flag(1), BlockFlag(B::DKappaFlag1));
        const int32_t choice = GetOptionInt(record, B::DKappaChoice);
        // Only the two values that have a box are accepted; any other leaves the dialog's present
        // choice.
        if (choice == 0 || choice == 1) SetDialogInt(F::Choice, choice);
        ShowKappaChoice(dialog, Flag(1), Choice());
        return;
    }
    case 21: {
        // -1 until chosen; a chart past the four from elsewhere is not one.
        const int32_t choice = GetOptionInt(record, B::DChartChoice);
        if (choice > 0 && choice <= 4) {
            SetDialogInt(F::Choice, choice);
            SetDialogFlag(F::Flag(1), BlockFlag(B::DChartFlag1));
            ShowFrequencyChartChoices(dialog, true);
        }
        // These two flags sit at the next tags, one apart and not ten. They are shown even if the
        // stored chart was refused, and they come after ShowFrequencyChartChoices, which would
        // otherwise draw the same boxes from the fields.
        Check(dialog, C::Box7050, BlockFlag(B::DChartFlag1 + 1));
        Check(dialog, C::Box7051, BlockFlag(B::DChartFlag1 + 2));
        return;
    }
    case 49:
        ShowRiskFlags(dialog, BlockFlag(B::DRiskFlag2), BlockFlag(B::DRiskFlag3), BlockFlag(B::DRiskFlag4));
        return;
    default: return;
    }
}

void RestoreFamilyE(HWND dialog, int32_t kind)
{
    uint8_t* record = Record();
    ShowBlockName(dialog, C::Name1, B::EName1);
    ShowBlockName(dialog, C::Name7, B::EName7);
    ShowBlockName(dialog, C::Criterion, B::ECriterion);
    // The stored name decides here, because the dialog field was not updated by showing the name.
    EnableStatusLink(dialog, !BlockNameEmpty(B::EName7));
    if (kind == 16)
        for (int32_t n = 2; n <= 6; ++n)
            ShowBlockName(dialog, C::Name1 + n - 1, static_cast<uint16_t>(B::EName1 + 10 * (n - 1)));
    if (kind == 52) ShowBlockName(dialog, C::Name11, B::EName11);
    auto value = [record](int32_t n) { return GetOptionReal(record, static_cast<uint16_t>(B::EValue1 + 10 * (n - 1))); };
    if (kind == 17 || kind == 35) {
        SetReal(dialog, C::Number7045, value(2));
        // Values 3 to 5 go to the edits at offsets 0 to 2 from Number7128. Kind 35 continues the
        // row further down, with values 6 to 8 at offsets 3 to 5.
        for (int32_t n = 3; n <= 5; ++n) SetReal(dialog, C::Number7128 + n - 3, value(n));
    }
    // Like the values, the flags have tags ten apart, so rocFlag(8) reads ERocFlag1 + 70.
    auto rocFlag = [](int32_t n) { return BlockFlag(static_cast<uint16_t>(B::ERocFlag1 + 10 * (n - 1))); };
    if (kind == 17) {
        Check(dialog, C::Box7040, rocFlag(1));
        Check(dialog, C::Box7041, rocFlag(2));
        Check(dialog, C::Box7049, rocFlag(4));
        Check(dialog, C::Box7050, rocFlag(5));
        Check(dialog, C::Box7051, rocFlag(6));
        Check(dialog, C::Box7043, rocFlag(7));
        Check(dialog, C::Box7157, rocFlag(9));
        Check(dialog, C::Radio7101, GetOptionInt(record, B::EChoice) != 0);
        SetReal(dialog, C::Number7044, value(1));
        const int32_t costs = GetOptionInt(record, B::ERocOption3);
        for (int32_t i = 0; i < 3; ++i) Check(dialog, C::Radio8583 + i, costs == i + 1);
        Enable(dialog, C::Number7044, costs == 3);
    }
    if (kind == 16 || kind == 17 || kind == 52) {
        ShowIntervalChoices(dialog, GetOptionInt(record, B::EOption1), GetOptionInt(record, B::EOption2));
        Check(dialog, C::Box8503, rocFlag(8));
        // Only the ROC curve has the box its Flag2 follows; the other two
        // read their Flag2 from 8503 when OK is pressed.
        if (kind == 17) UpdateRocOptionsEnabling(dialog);
    }
    if (kind == 34 || kind == 35 || kind == 37 || kind == 52) Check(dialog, C::Box7430, BlockFlag(B::EDotFlag1));
    if (kind == 35) {
        const int32_t code = GetOptionInt(record, B::ECriterionOption1);
        // The code goes into the field only when it has a radio, and the radios are then drawn
        // from the field. A refused code therefore shows the dialog's own quantity.
        if (IsCriterionCode(code)) SetDialogInt(F::Option(1), code);
        ShowCriterionQuantity(dialog, GetDialogInt(F::Option(1)));
        Check(dialog, C::Box7050, BlockFlag(B::ECriterionFlag2));
        Check(dialog, C::Box7051, BlockFlag(B::ECriterionFlag3));
        SetReal(dialog, C::Number7044, value(1));
        for (int32_t n = 6; n <= 8; ++n) SetReal(dialog, C::Number7128 + n - 3, value(n));
        UpdateCriterionPlotEnabling(dialog);
    }
}

void RestoreFamilyF(HWND dialog)
{
    ShowBlockName(dialog, C::Name1, B::FName1);
    ShowBlockName(dialog, C::Name7, B::FName7);
    ShowBlockName(dialog, C::Criterion, B::FCriterion);
    ShowBlockName(dialog, C::Name10, B::FName10);
    auto flag = [](int32_t n) { return BlockFlag(static_cast<uint16_t>(B::FFlag1 + 10 * (n - 1))); };
    // This family fills the controls straight from the block and writes no dialog field, so the
    // test for a second criterion has to look at the stored name too.
    ShowSurvivalFlags(dialog, flag(1), flag(2), flag(3), flag(4), flag(5), !BlockNameEmpty(B::FName10));
    EnableStatusLink(dialog, !BlockNameEmpty(B::FName7));
}

void RestoreFamilyG(HWND dialog)
{
    uint8_t* record = Record();
    for (int32_t n = 1; n <= 4; ++n)
        ShowBlockName(dialog, C::Name1 + n - 1, static_cast<uint16_t>(B::GName1 + 10 * (n - 1)));
    ShowBlockName(dialog, C::Criterion, B::GCriterion);
    // A measure past the thirteen from elsewhere checks none of them.
    ShowSerialChoice(dialog, GetOptionInt(record, B::GChoice));
    Check(dialog, C::Box7049, BlockFlag(B::GFlag1));
    SetReal(dialog, C::Number7044, GetOptionReal(record, B::GValue1));
    // Each list position is taken only within its list; the five-choice
    // combo limits its own.
    const struct {
        uint16_t tag;
        int32_t option, count;
    } lists[] = {{B::GOption1, 1, 4}, {B::GOption2, 2, 3}, {B::GOption3, 3, 4}, {B::GOption4, 4, 6}};
    // A position must lie below the length of its list. The second list has three entries, so a
    // stored 2 is taken, while 3 or -1 leaves the field as it was.
    for (const auto& list : lists) {
        const int32_t value = GetOptionInt(record, list.tag);
        if (value >= 0 && value < list.count) SetDialogInt(F::Option(list.option), value);
    }
    // The lists are refilled only now, because their selections come from the option fields just
    // updated.
    FillSerialChoiceComboB(dialog);
    SelectWithin(dialog, C::SerialList7148, GetDialogInt(F::Option(3)));
    if (Present(dialog, C::FiveChoice)) FillFiveChoiceCombo(dialog, C::FiveChoice, GetDialogInt(F::Option(4)), false);
    Enable(dialog, C::FiveChoice, GetDialogInt(F::Option(1)) == 0);
    FillSerialChoiceComboA(dialog);
}

void RestoreFamilyI(HWND dialog, int32_t kind)
{
    uint8_t* record = Record();
    ShowBlockName(dialog, C::Name1, B::IName1);
    ShowBlockName(dialog, C::Criterion, B::ICriterion);
    // Kind 41 has its own tags for names 2 to 4 and for two flags, and returns before the model
    // choices that the rest of the family shares.
    if (kind == 41) {
        for (int32_t n = 2; n <= 4; ++n)
            ShowBlockName(dialog, C::Name1 + n - 1, static_cast<uint16_t>(B::IForestName2 + 10 * (n - 2)));
        Check(dialog, C::Box7430, BlockFlag(B::IForestFlag1));
        Check(dialog, C::Box7050, BlockFlag(B::IForestFlag2));
        return;
    }
    SetDialogFlag(F::Flag(1), BlockFlag(B::IFlag1));
    SetDialogFlag(F::Flag(2), BlockFlag(B::IFlag2));
    SetDialogFlag(F::Flag(3), BlockFlag(B::IFlag3));
    SetDialogFlag(F::Flag(5), BlockFlag(B::IFlag5));
    SetDialogFlag(F::Flag(6), BlockFlag(B::IFlag6));
    const int32_t models = GetOptionInt(record, B::IOption1);
    // The accepted range includes -1, which stands for neither model being checked;
    // ShowMetaChoices produces the same value when it reads the boxes.
    if (models >= -1 && models <= 2) SetDialogInt(F::Option(1), models);
    ShowMetaChoices(dialog, true);
    // A slot of 0 means that this kind has no stored tag for the name, and the control is then
    // left unchanged.
    for (int32_t n = 2; n <= 7; ++n)
        if (const uint16_t slot = MetaNameSlot(kind, n)) ShowBlockName(dialog, C::Name1 + n - 1, slot);
    if (kind == 50) Check(dialog, C::Box7043, BlockFlag(B::IGenericFlag4));
}

void RestoreFamilyK(HWND dialog)
{
    uint8_t* record = Record();
    // Names, values and flag are written to the fields alone. The closing ShowFunctionPlotFields
    // call moves them to the controls, so it must stay last.
    for (int32_t n = 1; n <= 6; ++n) RestoreName(F::Name(n), static_cast<uint16_t>(B::KName1 + 10 * (n - 1)));
    for (int32_t n = 1; n <= 4; ++n)
        SetDialogReal(F::Value(n), GetOptionReal(record, static_cast<uint16_t>(B::KValue1 + 10 * (n - 1))));
    SetDialogFlag(F::Flag(1), BlockFlag(B::KFlag1));
    ShowFunctionPlotFields(dialog, true);
}

void RestoreFamilyL(HWND dialog)
{
    ShowBlockName(dialog, C::Name1, B::LName1List);
    ShowBlockName(dialog, C::Name1 + 1, B::LName2);
    ShowBlockName(dialog, C::Name1 + 2, B::LName3);
    ShowBlockName(dialog, C::Criterion, B::LCriterion);
    ShowProbitFlags(dialog, BlockFlag(B::LFlag1), BlockFlag(B::LFlag2), BlockFlag(B::LFlag3), BlockFlag(B::LFlag4));
    // UpdateProbitLayout looks at the Flag(3) field and not at the boxes. Without this line it
    // would lay the dialog out for the setting in force before F7.
    SetDialogFlag(F::Flag(3), BlockFlag(B::LFlag3));
    EnableStatusLink(dialog, !BlockNameEmpty(B::LName2));
    UpdateProbitLayout(dialog);
}

// Kind 11 restores from the two-sample tests' shared selection.
void RestoreTwoSampleSelection(HWND dialog)
{
    const TwoSampleSelection* shared = GetTwoSampleSelection();
    if (!shared || !shared->stored) return;
    // The order must match the names array of the shared selection: first name, second name,
    // criterion, then Name10.
    const int32_t controls[4] = {C::Name1, C::Name1 + 1, C::Criterion, C::Name10};
    for (int32_t i = 0; i < 4; ++i) {
        if (!Present(dialog, controls[i])) continue;
        // A name without its terminator ends at 263 units.
        NameString text;
        CopyStringTerminated(text, WideView(shared->names[i], kNameCapacity));
        SetDlgItemTextW(dialog, controls[i], text.data());
    }
    // A negative first number leaves the method and both options as the dialog has them. Otherwise
    // all three go into the fields before the option block is built again.
    if (shared->numbers[0] >= 0) {
        SetDialogInt(F::Choice, shared->numbers[0]);
        SetDialogInt(F::Option(1), shared->numbers[1]);
        SetDialogInt(F::Option(2), shared->numbers[2]);
        SetUpOptionBlock(dialog, 11);
    }
}

// Returns the tag of the byte that tells whether a family has stored anything. A result of 0 means
// the family has no such byte, and RestoreFamilySelection then does nothing.
uint16_t StoredFlagOf(VariablesFamily family)
{
    switch (family) {
    case VariablesFamily::A: return B::AStored;
    case VariablesFamily::B: return B::BStored;
    case VariablesFamily::C: return B::CStored;
    case VariablesFamily::D: return B::DStored;
    case VariablesFamily::E: return B::EStored;
    case VariablesFamily::F: return B::FStored;
    case VariablesFamily::G: return B::GStored;
    case VariablesFamily::H: return B::HStored;
    case VariablesFamily::I: return B::IStored;
    case VariablesFamily::J: return B::JStored;
    case VariablesFamily::K: return B::KStored;
    case VariablesFamily::L: return B::LStored;
    default: return 0;
    }
}

} // namespace

// Draws from the Flag(4) and Choice fields, so both must be up to date. Choice n checks the radio
// at offset n - 1, and a choice outside 1 to 5 clears all five.
void SetEquationButtons(HWND dialog)
{
    Check(dialog, C::Box7043, Flag(4));
    for (int32_t n = 1; n <= 5; ++n) Check(dialog, C::Radio7101 + n - 1, Choice() == n);
}

// Without an intercept the first form and the boxes Box7040 and Box7041 are not available, and the
// other four forms lose their constant in the label. The intercept is taken from the Flag(4)
// field, the selected form from the radio.
void ShowEquationForms(HWND dialog)
{
    const bool intercept = Flag(4) != 0;
    if (!intercept) {
        // The first radio is about to be disabled, so its check mark passes to the second;
        // otherwise the selected form would be one the user cannot choose.
        if (Checked(dialog, C::Radio7101)) {
            Check(dialog, C::Radio7101, false);
            Check(dialog, C::Radio7101 + 1, true);
        }
        Check(dialog, C::Box7040, false);
        Check(dialog, C::Box7041, false);
    }
    Enable(dialog, C::Radio7101, intercept);
    Enable(dialog, C::Box7040, intercept);
    Enable(dialog, C::Box7041, intercept);
    static const WCHAR* const kWith[] = {u" y = a + b x", u" y = a + b log(x)", u" log(y) = a + b x",
                                         u" log(y) = a + b log(x)"};
    static const WCHAR* const kWithout[] = {u" y = b x", u" y = b log(x)", u" log(y) = b x", u" log(y) = b log(x)"};
    // Index 0 belongs to the second radio, since the first has no text here. For i = 2 the radio
    // at offset 3 reads "log(y) = a + b x" with an intercept and "log(y) = b x" without.
    for (int32_t i = 0; i < 4; ++i) SetText(dialog, C::Radio7101 + 1 + i, intercept ? kWith[i] : kWithout[i]);
}

// Works from the check marks and not the fields, so it gives the right labels as soon as the boxes
// are set, at setup and after F7 alike. Box7042 switches to the second set of texts, and kind 4
// has two more boxes to relabel than kind 39.
void UpdateBlandAltmanLabels(HWND dialog)
{
    const bool four = Kind() == 4;
    if (!Checked(dialog, C::Box7042)) {
        SetLabel(dialog, C::Box7049, 20208);
        if (four) {
            SetLabel(dialog, C::Box7050, 20210);
            SetLabel(dialog, C::Box7051, 20212);
        }
        SetLabel(dialog, C::Label32012, Checked(dialog, C::Box7041) ? 21371 : 21370);
    } else {
        SetLabel(dialog, C::Box7049, 20209);
        if (four) {
            SetLabel(dialog, C::Box7050, 20211);
            SetLabel(dialog, C::Box7051, 20213);
        }
        SetLabel(dialog, C::Label32012, 21372);
    }
    // For kind 4 the box can be used only while Box7051 is checked.
    if (four) Enable(dialog, C::Box7307, Checked(dialog, C::Box7051));
}

void ShowYoudenChoices(HWND dialog)
{
    Check(dialog, C::Box7049, Flag(1));
    Check(dialog, C::Box7050, Flag(2));
    Check(dialog, C::Box7051, Flag(3));
    Check(dialog, C::Radio7101, Choice() == 1);
    Check(dialog, C::Radio7101 + 2, Choice() == 3);
    const int32_t option1 = GetDialogInt(F::Option(1));
    const int32_t option2 = GetDialogInt(F::Option(2));
    for (int32_t i = 0; i < 3; ++i) {
        // Each option is a set of three bits, one for each box. An option1 of 5 is binary 101 and
        // checks the first and third boxes; option2 fills the next three in the same way.
        Check(dialog, C::Bits7411 + i, (option1 >> i) & 1);
        Check(dialog, C::Bits7411 + 3 + i, (option2 >> i) & 1);
    }
}

void ReadYoudenChoices(HWND dialog)
{
    SetDialogFlag(F::Flag(1), Checked(dialog, C::Box7049));
    SetDialogFlag(F::Flag(2), Checked(dialog, C::Box7050));
    SetDialogFlag(F::Flag(3), Checked(dialog, C::Box7051));
    // The two radios give 1 and 3, and 0 is stored when neither is checked.
    SetDialogInt(F::Choice, Checked(dialog, C::Radio7101) ? 1 : Checked(dialog, C::Radio7101 + 2) ? 3 : 0);
    int32_t option1 = 0;
    int32_t option2 = 0;
    for (int32_t i = 0; i < 3; ++i) {
        // Rebuilds the bits that ShowYoudenChoices spreads over the boxes: with the first and
        // third checked, 1 + 4 gives 5.
        if (Checked(dialog, C::Bits7411 + i)) option1 += 1 << i;
        if (Checked(dialog, C::Bits7411 + 3 + i)) option2 += 1 << i;
    }
    SetDialogInt(F::Option(1), option1);
    SetDialogInt(F::Option(2), option2);
}

void UpdateYoudenEnabling(HWND dialog)
{
    // Reading the controls first makes the enabling follow the screen, but it also overwrites the
    // fields. During setup the boxes must therefore be drawn before this routine is called.
    ReadYoudenChoices(dialog);
    const bool below = Choice() < 3;
    // A choice below 3 opens the first group of bit boxes and closes the second, and choice 3 does
    // the reverse. The check marks in the closed group stay and are still read.
    for (int32_t id : {C::Box7049, 32009, C::Bits7411, C::Bits7411 + 1, C::Bits7411 + 2}) Enable(dialog, id, below);
    for (int32_t id : {C::Bits7411 + 3, C::Bits7411 + 4, C::Bits7411 + 5}) Enable(dialog, id, !below);
}

void ShowPolarChoices(HWND dialog)
{
    const int32_t option1 = GetDialogInt(F::Option(1));
    Check(dialog, C::Box7049, option1 == 1);
    Check(dialog, C::Box7050, option1 == 2);
    Check(dialog, C::Box7051, option1 == 3);
    // Flag(1) selects one of two opposite boxes: off checks Box7040, on checks Box7041.
    Check(dialog, C::Box7040, !Flag(1));
    Check(dialog, C::Box7041, Flag(1));
    Check(dialog, C::Box7042, Flag(2));
    // The choice starts at 0 here, so the radio offset equals the choice, unlike the equation
    // radios, where choice 1 has offset 0.
    for (int32_t n = 0; n <= 3; ++n) Check(dialog, C::Radio7101 + n, Choice() == n);
}

// With setUp the controls are loaded from the fields first; without it only the enabling is worked
// out again. Both ways the decision rests on the Flag(4) and Choice fields, so a caller reacting
// to a click must store the new state there beforehand.
void UpdateScatterOptions(HWND dialog, bool setUp)
{
    if (setUp) {
        Check(dialog, C::Box7043, Flag(4));
        Check(dialog, C::Radio8556, Choice() == 1);
        SetInteger(dialog, C::Integer8557, GetDialogInt(F::Option(1)));
        SetUpDownRange(dialog, C::UpDown7402, 2, 999);
        Check(dialog, C::Radio8575, Choice() == 2);
        SetInteger(dialog, C::Integer8576, GetDialogInt(F::Option(2)));
        SetUpDownRange(dialog, C::UpDown7403, 1, 99);
        Check(dialog, C::Radio8577, Choice() == 3);
        Check(dialog, C::Radio8623, Choice() == 4);
    }
    const bool line = Flag(4) != 0;
    for (int32_t id : {C::Label32001, C::Label32002, C::Radio8556, C::Radio8575, C::Radio8577, C::Radio8623})
        Enable(dialog, id, line);
    // Each number edit needs both the line switched on and its own radio chosen. With choice 1 the
    // first edit is open and the second closed.
    Enable(dialog, C::Integer8557, line && Choice() == 1);
    Enable(dialog, C::Integer8576, line && Choice() == 2);
}

void UpdateRocOptionsEnabling(HWND dialog)
{
    // Only Flag(2) is read back from its box before the enabling is worked out; Flag(1) is used as
    // the field holds it.
    SetDialogFlag(F::Flag(2), Checked(dialog, C::Box7041));
    const bool curve = Flag(2) != 0;
    Enable(dialog, C::Box7043, curve);
    Enable(dialog, C::Box7049, curve);
    Enable(dialog, C::Box7050, curve);
    Enable(dialog, C::Box7051, curve && Flag(1));
}

void UpdateRocCostEnabling(HWND dialog)
{
    const bool prevalence = Checked(dialog, C::Radio8583 + 2);
    Enable(dialog, C::Number7044, prevalence);
    double percent = 0;
    // The number is read only when the third radio is checked, and it must lie strictly between 0
    // and 100: 50 opens the boxes, while 0, 100 or an edit that cannot be read keeps them closed.
    const bool open = Checked(dialog, C::Radio8583 + 1) ||
                      (prevalence && ReadReal(dialog, C::Number7044, percent) && percent > 0 && percent < 100);
    Enable(dialog, C::Box7051, open);
    Enable(dialog, C::Box7157, open);
    // The four edits need Box7157 as well. Testing open first matters, because the box keeps its
    // check mark while it is disabled.
    const bool costs = open && Checked(dialog, C::Box7157);
    for (int32_t id : {C::Number7045, C::Number7128, C::Number7128 + 1, C::Number7128 + 2}) Enable(dialog, id, costs);
}

void UpdateCriterionPlotEnabling(HWND dialog)
{
    // Turns the radios into the same codes as kCriterionCodes, which is why Box7042 gives 3 and
    // Box24710 gives 2. The value stays 0 for the first radio and when none is checked.
    int32_t quantity = 0;
    if (Checked(dialog, C::Box7041)) quantity = 1;
    else if (Checked(dialog, C::Box7042)) quantity = 3;
    else if (Checked(dialog, C::Box7043)) quantity = 4;
    else if (Checked(dialog, C::Box7157)) quantity = 5;
    else if (Checked(dialog, C::Box7381)) quantity = 6;
    else if (Checked(dialog, C::Box24710)) quantity = 2;
    const bool ratio = Checked(dialog, C::Box7050);
    for (int32_t id : {C::Box7381 + 1, C::Box7381 + 2, C::Box7381 + 3}) Enable(dialog, id, quantity == 0 || quantity == 2);
    for (int32_t id : {C::Box7050, C::Number7045, C::Number7128}) Enable(dialog, id, quantity == 1);
    // A checked Box7050 closes these two edits. With quantity 1 and the box on, Number7045 and
    // Number7128 remain open and the next two are disabled.
    for (int32_t id : {C::Number7128 + 1, C::Number7128 + 2}) Enable(dialog, id, quantity == 1 && !ratio);
    const bool prevalence = quantity == 1 || quantity == 3 || quantity == 4 || quantity == 5;
    for (int32_t id : {C::Box7051, C::Number7044, C::Number7128 + 3, C::Number7128 + 4, C::Number7128 + 5})
        Enable(dialog, id, prevalence);
}

// Works in both directions: without setUp it reads the boxes into the fields, with setUp it draws
// the boxes from the fields. The last line serves both and looks at the model boxes themselves.
void ShowMetaChoices(HWND dialog, bool setUp)
{
    if (!setUp) {
        SetDialogFlag(F::Flag(1), Checked(dialog, C::Box7040));
        SetDialogFlag(F::Flag(2), Checked(dialog, C::Box7041));
        SetDialogFlag(F::Flag(3), Checked(dialog, C::Box7042));
        SetDialogFlag(F::Flag(5), Checked(dialog, C::Box7157));
        SetDialogFlag(F::Flag(6), Checked(dialog, C::Box7050));
        const bool fixed = Checked(dialog, C::Box7381);
        const bool random = Checked(dialog, C::Box7381 + 1);
        // Packs two boxes into one number: both checked gives 0, the first alone 1, the second
        // alone 2, and neither -1. The drawing branch below unpacks it by the same rule.
        SetDialogInt(F::Option(1), fixed && random ? 0 : fixed ? 1 : random ? 2 : -1);
    } else {
        Check(dialog, C::Box7040, Flag(1));
        Check(dialog, C::Box7041, Flag(2));
        Check(dialog, C::Box7042, Flag(3));
        Check(dialog, C::Box7157, Flag(5));
        const int32_t models = GetDialogInt(F::Option(1));
        Check(dialog, C::Box7381, models == 0 || models == 1);
        Check(dialog, C::Box7381 + 1, models == 0 || models == 2);
        Check(dialog, C::Box7049, !Flag(6));
        Check(dialog, C::Box7050, Flag(6));
        Enable(dialog, C::Box7049, Flag(2));
        Enable(dialog, C::Box7050, Flag(2));
    }
    // The box is open only while at least one of the two models is checked.
    Enable(dialog, C::Box7042, Checked(dialog, C::Box7381) || Checked(dialog, C::Box7381 + 1));
}

void ShowFrequencyChartChoices(HWND dialog, bool setUp)
{
    if (!setUp) {
        int32_t choice = 0;
        // The loop stops at the first checked box, so the lowest number wins, and 0 remains if
        // none is checked.
        for (int32_t n = 1; n <= 4 && choice == 0; ++n)
            if (Checked(dialog, C::Box7040 + n - 1)) choice = n;
        SetDialogInt(F::Choice, choice);
    } else {
        for (int32_t n = 1; n <= 4; ++n) Check(dialog, C::Box7040 + n - 1, Choice() == n);
        Check(dialog, C::Box7049, Flag(1));
        Check(dialog, C::Box7050, Flag(2));
        Check(dialog, C::Box7051, Flag(3));
    }
    const int32_t choice = Choice();
    Enable(dialog, C::Box7049, choice < 3);
    // Charts 3 and 4 fix this box while it is disabled: off for 3 and on for 4. Just the check
    // mark is forced; Flag(1) in the fields is not changed here.
    if (choice == 3 || choice == 4) Check(dialog, C::Box7049, choice == 4);
}

void AddComboEntryCallback(WideView text, int32_t, void* context)
{
    HWND combo = static_cast<HWND>(context);
    if (!combo) return;
    NameString entry;
    // A view need not end with a terminator, which CB_ADDSTRING requires, so the text is copied
    // into a terminated buffer first. The combo keeps its own copy of a string entry, so the local
    // buffer may go.
    CopyStringTerminated(entry, text);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.data()));
}

void FillFunctionCombo(HWND dialog, int32_t index)
{
    // There are six function fields: index 0 to 5 stands for names 1 to 6.
    if (index < 0 || index > 5) return;
    const int32_t id = C::Name1 + index;
    HWND combo = GetDlgItem(dialog, id);
    if (!combo) return;
    // Filled afresh each time, so a second F7 does not list the history
    // twice.
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    const FunctionHistoryServices& history = g_functionHistory.Get();
    if (history.ForEachTypedEquation) history.ForEachTypedEquation(AddComboEntryCallback, combo);
    // The current name is put back last, because CB_RESETCONTENT also empties the edit part of the
    // combo.
    NameString text;
    GetDialogText(F::Name(index + 1), text);
    SetDlgItemTextW(dialog, id, text.data());
}

// Flag(1) closes the two edits in either mode. Without setUp nothing else is touched, so text the
// user has typed survives a change of the flag.
void ShowFunctionPlotFields(HWND dialog, bool setUp)
{
    Enable(dialog, C::Number7128, !Flag(1));
    Enable(dialog, C::Number7128 + 1, !Flag(1));
    if (!setUp) return;
    Check(dialog, C::Box7049, Flag(1));
    for (int32_t i = 0; i < 6; ++i) FillFunctionCombo(dialog, i);
    constexpr int32_t kEdits[] = {C::Number7044, C::Number7045, C::Number7128, C::Number7128 + 1};
    for (int32_t n = 1; n <= 4; ++n) SetReal(dialog, kEdits[n - 1], GetDialogReal(F::Value(n)));
}

void UpdateProbitLayout(HWND dialog)
{
    // The flag decides between two layouts that never show together: the status link, or Name3
    // with its label. It is read from the field, so the field must be set first.
    const bool status = Flag(3) != 0;
    SetLabel(dialog, C::Label8534, status ? 21310 : 21309);
    Show(dialog, C::StatusLink, status);
    Show(dialog, C::Label8535, !status);
    Show(dialog, C::Name1 + 2, !status);
    const VariableDialogServices& help = GetVariableDialogServices();
    // The help id follows the layout, so help opened after a switch fits what is shown. The
    // callback is optional and is tested first.
    if (help.SetCurrentHelpId) help.SetCurrentHelpId(status ? 825 : 826);
    if (Present(dialog, C::Label8534)) ForceDlgItemRedraw(dialog, C::Label8534);
}

void FillSerialChoiceComboA(HWND dialog)
{
    // The order of the strings is the meaning of Option(1). RestoreFamilyG accepts four positions
    // for it, and position 0 also opens the five-choice combo, so a change to this list touches
    // both.
    FillStringList(dialog, C::SerialListA,
                   {IDS_VARS_SERIAL_METHOD_AUTOMATIC, IDS_VARS_SERIAL_METHOD_PARAMETRIC, IDS_VARS_SERIAL_METHOD_LOG,
                    IDS_VARS_SERIAL_METHOD_NON_PARAMETRIC},
                   GetDialogInt(F::Option(1)));
}

void FillSerialChoiceComboB(HWND dialog)
{
    FillStringList(dialog, C::SerialListB, {617, 618, 619}, GetDialogInt(F::Option(2)));
}

void SetFunctionHistoryServices(const FunctionHistoryServices& services) { g_functionHistory.Set(services); }
bool IsFunctionHistoryServicesFilled() { return g_functionHistory.IsFilled(); }

void RestoreFamilySelection(HWND dialog)
{
    const int32_t kind = Kind();
    const VariablesDialogKind* row = FindVariablesDialogKind(kind);
    // This one test protects all the family routines below, which read the option record without
    // checking it again.
    if (!row || !Record()) return;
    // This family has no stored byte in the block. Its names come from the selection shared by the
    // two-sample tests, which carries its own stored mark.
    if (row->family == VariablesFamily::M) {
        RestoreTwoSampleSelection(dialog);
        return;
    }
    // Every kind waits for its family's first confirmation, kind 40 too:
    // restoring a never-stored block would only wipe what the user typed.
    const uint16_t stored = StoredFlagOf(row->family);
    if (stored == 0 || GetOptionByte(Record(), stored) == 0) return;
    switch (row->family) {
    case VariablesFamily::A: RestoreFamilyA(dialog, kind); return;
    case VariablesFamily::B: RestoreFamilyB(dialog, kind); return;
    case VariablesFamily::C: RestoreFamilyC(dialog, kind); return;
    case VariablesFamily::D: RestoreFamilyD(dialog, kind); return;
    case VariablesFamily::E: RestoreFamilyE(dialog, kind); return;
    case VariablesFamily::F: RestoreFamilyF(dialog); return;
    case VariablesFamily::G: RestoreFamilyG(dialog); return;
    case VariablesFamily::H: RestoreFamilyH(dialog); return;
    case VariablesFamily::I: RestoreFamilyI(dialog, kind); return;
    case VariablesFamily::J: RestoreFamilyJ(dialog); return;
    case VariablesFamily::K: RestoreFamilyK(dialog); return;
    case VariablesFamily::L: RestoreFamilyL(dialog); return;
    default: return; // kind 32 remembers nothing
    }
}

void InitVariablesDialog(HWND dialog)
{
    const int32_t kind = Kind();
    // Reset for every kind, since SetUpOptionBlock, which also does it, runs for only some of
    // them.
    SetDialogInt(F::OptionBlockMethod, -1);
    // Kind 48 is left out because its name fields are filled with function history by
    // FillFunctionCombo and not with variables.
    if (kind != 48) InitNameField(dialog, C::Name1, F::Name1, kVariableListKind);
    if (kind != 48 && kind != 13 && kind != 17 && kind != 34 && kind != 52)
        InitNameField(dialog, C::Name1 + 1, F::Name(2), kVariableListKind);
    switch (kind) {
    case 13:
    case 16:
    case 17:
    case 34:
    case 35:
    case 37:
    // The name that enables the link is the seventh for these kinds but the second for kind 51.
    case 52: SetUpStatusLink(dialog, !DialogNameEmpty(F::Name(7))); break;
    case 51: SetUpStatusLink(dialog, !DialogNameEmpty(F::Name(2))); break;
    default: break;
    }
    if (kind == 4 || kind == 17 || kind == 32 || kind == 35)
        for (int32_t id : {C::Number7044, C::Number7045, C::Number7128, C::Number7128 + 1, C::Number7128 + 2,
                           C::Number7128 + 3, C::Number7128 + 4, C::Number7128 + 5, C::Number7007, C::Number7010})
            if (Present(dialog, id)) EnhanceDialogEdit(dialog, id);
    // Comes after the number edits are enhanced, so the values are written into edits that are
    // already prepared.
    SetUpKind(dialog, kind);
    uint32_t title = 0;
    if (const VariablesDialogKind* row = FindVariablesDialogKind(kind)) title = row->titleString;
    if (title != 0) {
        NameString text;
        LoadUiString(title, text);
        // A kind without a title string, or one whose string loads empty, keeps the title the
        // window already has.
        if (text.length() > 0) SetWindowTextW(dialog, text.data());
    }
    InitNameField(dialog, C::Criterion, F::Name9, kCriterionListKind);
}

INT_PTR CALLBACK VariablesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    // Common messages are dealt with first, and their own result goes back to the dialog manager.
    // Only what this call declines reaches the switch.
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kVariablesDialogSlot, result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        InitVariablesDialog(dialog);
        StartVariablesDialogTimer(dialog);
        // Returning TRUE here lets Windows place the keyboard focus on the default control.
        return TRUE;
    case kDialogF7Message: RestoreFamilySelection(dialog); return TRUE;
    default: return HandleVariablesDialogMessage(dialog, message, wParam, lParam) ? TRUE : FALSE;
    }
}
