#include "app/framework/variables_dialog_setup.h"

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/dialog_values.h"
#include "app/base/enhanced_edit.h"
#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/document/procedure_options.h"
#include "app/framework/dialog_controls.h"
#include "app/framework/variables_dialog.h"
#include "app/framework/variables_dialog_commands.h"
#include "lang/resource_ids.h"
#include "platform/controls.h"
#include "platform/user.h"

#include <algorithm>

namespace {

namespace F = ProcedureField;
namespace B = FamilyField;
namespace C = VariablesControl;

int32_t Kind() { return GetDialogInt(F::DialogKind); }
uint8_t* Record() { return ProcedureOptions; }

bool Checked(HWND dialog, int32_t id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void Check(HWND dialog, int32_t id, bool on)
{
    if (GetDlgItem(dialog, id)) CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}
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

uint8_t Flag(int32_t n) { return GetDialogFlag(F::Flag(n)); }
int32_t Choice() { return GetDialogInt(F::Choice); }

// Sets up a name field as a variable combo over the record's name, with
// expression editing unless the kind asks for none.
void InitNameField(HWND dialog, int32_t control, uint16_t field, int32_t listKind, bool expression = true)
{
    if (!GetDlgItem(dialog, control)) return;
    NameString text;
    GetDialogText(field, text);
    InitVariableCombo(dialog, listKind, control, text);
    if (expression)
        EnhanceExpressionCombo(dialog, control,
                               listKind == kCriterionListKind ? kFilterExpressionKind : kVariableExpressionKind, true);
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
    NameString text;
    GetOptionText(Record(), tag, text);
    SetDialogText(field, text);
}

// The method list of the Bland-Altman kinds, in the order of its choices.
constexpr uint32_t kBlandAltmanMethods[] = {20341, 20343, 20344, 20342, 21411, 21412, 21413};

void FillMethodList(HWND dialog, int32_t selection)
{
    if (!GetDlgItem(dialog, C::MethodList)) return;
    SendDlgItemMessageW(dialog, C::MethodList, CB_RESETCONTENT, 0, 0);
    for (uint32_t id : kBlandAltmanMethods) AddUiStringToCombo(dialog, C::MethodList, id);
    // A stored position past the list selects nothing rather than a
    // stranger's entry.
    const int32_t count = static_cast<int32_t>(sizeof(kBlandAltmanMethods) / sizeof(kBlandAltmanMethods[0]));
    SendDlgItemMessageW(dialog, C::MethodList, CB_SETCURSEL,
                        static_cast<WPARAM>(selection >= 0 && selection < count ? selection : -1), 0);
}

void ShowRankChoice(HWND dialog, int32_t choice)
{
    Check(dialog, C::Box7040, choice == 1 || choice == 3);
    Check(dialog, C::Box7041, choice == 2 || choice == 3);
}

void ShowDuplicatesChoice(HWND dialog, int32_t choice)
{
    Check(dialog, C::Box7049, choice == 1);
    Check(dialog, C::Box7050, choice == 2);
    Check(dialog, C::Box7051, choice == 0);
}

void ShowResponsiveness(HWND dialog, bool flag1, bool flag2)
{
    Check(dialog, C::Box7049, flag1);
    Check(dialog, C::Box7040, flag2);
    Check(dialog, C::Box7041, !flag2);
}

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
            constexpr int32_t kBoxes[] = {C::Box7049, C::Box7050, C::Box7051, C::Box7307, C::Box7330};
            Check(dialog, kBoxes[n - 1], Flag(n));
        }
        Check(dialog, C::Box7040, Choice() == 1);
        Check(dialog, C::Box7041, Choice() == 2);
        Check(dialog, C::Box7042, Choice() == 3);
        FillMethodList(dialog, GetDialogInt(F::Option(1)));
        if (GetDlgItem(dialog, C::Number7044))
            SetDialogItemReal(dialog, C::Number7044, GetDialogReal(F::Value(1)), kAutomaticDecimals);
        UpdateBlandAltmanLabels(dialog);
        return;
    case 39:
        Check(dialog, C::Box7049, Flag(1));
        Check(dialog, C::Box7050, Flag(2));
        Check(dialog, C::Box7330, Flag(5));
        Check(dialog, C::Box8509, Flag(6));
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
        SetEquationButtons(dialog);
        ShowEquationForms(dialog);
        if (kind == 5) {
            if (GetDlgItem(dialog, C::FiveChoice))
                FillFiveChoiceCombo(dialog, C::FiveChoice, GetDialogInt(F::Option(2)), true);
        } else {
            Check(dialog, C::Box7040, Flag(1));
            Check(dialog, C::Box7041, Flag(2));
            Check(dialog, C::Box7042, Flag(5));
            Check(dialog, C::Radio7101 + 8, Flag(3));
        }
        return;
    case 38: {
        const int32_t choice = std::clamp(Choice(), 0, 2);
        SetDialogInt(F::Choice, choice);
        ShowDuplicatesChoice(dialog, choice);
        return;
    }
    case 40: ShowResponsiveness(dialog, Flag(1), Flag(2)); return;
    case 28: {
        int32_t choice = Choice();
        if (choice < 1 || choice > 3) choice = 1;
        if (choice == 2) {
            choice = 1;
            SetDialogFlag(F::Flag(1), 0);
        }
        SetDialogInt(F::Choice, choice);
        ShowYoudenChoices(dialog);
        UpdateYoudenEnabling(dialog);
        return;
    }
    case 47: ShowPolarChoices(dialog); return;
    default: return;
    }
}

// --- F7 by family ---

void RestoreFamilyA(HWND dialog, int32_t kind)
{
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
        ShowEquationForms(dialog);
        return;
    }
    default: return;
    }
}

void RestoreFamilyB(HWND dialog, int32_t kind)
{
    uint8_t* record = Record();
    if (kind == 38) {
        ShowDuplicatesChoice(dialog, GetOptionByte(record, B::BDuplicatesChoice));
        return;
    }
    ShowBlockName(dialog, C::Name1, B::BName1);
    ShowBlockName(dialog, C::Name1 + 1, B::BName2);
    ShowBlockName(dialog, C::Criterion, B::BCriterion);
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
        if (choice >= 1 && choice <= 3) {
            Check(dialog, C::Box7040, choice == 1);
            Check(dialog, C::Box7041, choice == 2);
            Check(dialog, C::Box7042, choice == 3);
        }
        if (GetDlgItem(dialog, C::Number7044))
            SetDialogItemReal(dialog, C::Number7044, GetOptionReal(record, B::BValue1), kAutomaticDecimals);
        RestoreName(F::Name11, B::BName11);
        UpdateBlandAltmanLabels(dialog);
        return;
    case 39:
        ShowBlockName(dialog, C::Name1 + 2, B::BMultipleName3);
        Check(dialog, C::Box7049, flag(1));
        Check(dialog, C::Box7050, flag(2));
        Check(dialog, C::Box7330, flag(5));
        Check(dialog, C::Box8509, GetOptionByte(record, B::BMultipleFlag6));
        if (choice >= 1 && choice <= 3) {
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
    ShowPolarChoices(dialog);
}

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

void SetEquationButtons(HWND dialog)
{
    Check(dialog, C::Box7043, Flag(4));
    for (int32_t n = 1; n <= 5; ++n) Check(dialog, C::Radio7101 + n - 1, Choice() == n);
}

void ShowEquationForms(HWND dialog)
{
    const bool intercept = Flag(4) != 0;
    if (!intercept) {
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
    for (int32_t i = 0; i < 4; ++i) SetText(dialog, C::Radio7101 + 1 + i, intercept ? kWith[i] : kWithout[i]);
}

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
        Check(dialog, C::Bits7411 + i, (option1 >> i) & 1);
        Check(dialog, C::Bits7411 + 3 + i, (option2 >> i) & 1);
    }
}

void ReadYoudenChoices(HWND dialog)
{
    SetDialogFlag(F::Flag(1), Checked(dialog, C::Box7049));
    SetDialogFlag(F::Flag(2), Checked(dialog, C::Box7050));
    SetDialogFlag(F::Flag(3), Checked(dialog, C::Box7051));
    SetDialogInt(F::Choice, Checked(dialog, C::Radio7101) ? 1 : Checked(dialog, C::Radio7101 + 2) ? 3 : 0);
    int32_t option1 = 0;
    int32_t option2 = 0;
    for (int32_t i = 0; i < 3; ++i) {
        if (Checked(dialog, C::Bits7411 + i)) option1 += 1 << i;
        if (Checked(dialog, C::Bits7411 + 3 + i)) option2 += 1 << i;
    }
    SetDialogInt(F::Option(1), option1);
    SetDialogInt(F::Option(2), option2);
}

void UpdateYoudenEnabling(HWND dialog)
{
    ReadYoudenChoices(dialog);
    const bool below = Choice() < 3;
    for (int32_t id : {C::Box7049, 32009, C::Bits7411, C::Bits7411 + 1, C::Bits7411 + 2}) Enable(dialog, id, below);
    for (int32_t id : {C::Bits7411 + 3, C::Bits7411 + 4, C::Bits7411 + 5}) Enable(dialog, id, !below);
}

void ShowPolarChoices(HWND dialog)
{
    const int32_t option1 = GetDialogInt(F::Option(1));
    Check(dialog, C::Box7049, option1 == 1);
    Check(dialog, C::Box7050, option1 == 2);
    Check(dialog, C::Box7051, option1 == 3);
    Check(dialog, C::Box7040, !Flag(1));
    Check(dialog, C::Box7041, Flag(1));
    Check(dialog, C::Box7042, Flag(2));
    for (int32_t n = 0; n <= 3; ++n) Check(dialog, C::Radio7101 + n, Choice() == n);
}

void RestoreFamilySelection(HWND dialog)
{
    const int32_t kind = Kind();
    const VariablesDialogKind* row = FindVariablesDialogKind(kind);
    if (!row || !Record()) return;
    // Every kind waits for its family's first confirmation, kind 40 too:
    // restoring a never-stored block would only wipe what the user typed.
    const uint16_t stored = StoredFlagOf(row->family);
    if (stored == 0 || GetOptionByte(Record(), stored) == 0) return;
    switch (row->family) {
    case VariablesFamily::A: RestoreFamilyA(dialog, kind); return;
    case VariablesFamily::B: RestoreFamilyB(dialog, kind); return;
    case VariablesFamily::H: RestoreFamilyH(dialog); return;
    case VariablesFamily::J: RestoreFamilyJ(dialog); return;
    default: return; // the other families' restores come with their kinds' templates
    }
}

void InitVariablesDialog(HWND dialog)
{
    const int32_t kind = Kind();
    SetDialogInt(F::OptionBlockMethod, -1);
    if (kind != 48) InitNameField(dialog, C::Name1, F::Name1, kVariableListKind);
    if (kind != 48 && kind != 13 && kind != 17 && kind != 34 && kind != 52)
        InitNameField(dialog, C::Name1 + 1, F::Name(2), kVariableListKind);
    SetUpKind(dialog, kind);
    uint32_t title = 0;
    if (const VariablesDialogKind* row = FindVariablesDialogKind(kind)) title = row->titleString;
    if (title != 0) {
        NameString text;
        LoadUiString(title, text);
        if (text.length() > 0) SetWindowTextW(dialog, text.data());
    }
    InitNameField(dialog, C::Criterion, F::Name9, kCriterionListKind);
}

INT_PTR CALLBACK VariablesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kVariablesDialogSlot, result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        InitVariablesDialog(dialog);
        StartVariablesDialogTimer(dialog);
        return TRUE;
    case kDialogF7Message: RestoreFamilySelection(dialog); return TRUE;
    default: return HandleVariablesDialogMessage(dialog, message, wParam, lParam) ? TRUE : FALSE;
    }
}
