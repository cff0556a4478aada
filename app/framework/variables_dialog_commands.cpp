#include "app/framework/variables_dialog_commands.h"

#include "app/base/dialog_values.h"
#include "app/document/expression_check.h"
#include "app/document/procedure_options.h"
#include "app/document/variable_dialog_services.h"
#include "app/framework/dialog_controls.h"
#include "app/framework/variables_dialog_setup.h"
#include "lang/resource_ids.h"
#include "platform/controls.h"
#include "platform/user.h"

namespace {

namespace F = ProcedureField;
namespace C = VariablesControl;

int32_t Kind() { return GetDialogInt(F::DialogKind); }
bool Checked(HWND dialog, int32_t id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void ReadText(HWND dialog, int32_t id, WideSpan text)
{
    text.terminate(0);
    if (!GetDlgItem(dialog, id)) return;
    GetDlgItemTextW(dialog, id, text.data(), static_cast<int32_t>(text.capacity()));
    text.terminate(text.capacity() - 1);
}

bool IsAutoWeight(WideView text) { return text.view() == WideView(kAutoWeightEntry).view(); }

// One name field: trimmed and checked as an expression of its list kind;
// the record keeps the trimmed text. A field the template lacks leaves
// its name alone.
bool ReadNameField(HWND dialog, int32_t control, uint16_t field, int32_t listKind, bool required)
{
    if (!GetDlgItem(dialog, control)) return true;
    NameString text;
    ReadText(dialog, control, text);
    // The weights' own entry is no expression; it is compared as written,
    // so that a variable of a similar name in other case stays a variable.
    if (listKind == kWeightListKind && IsAutoWeight(text)) {
        SetDialogText(field, text);
        return true;
    }
    const int32_t kind = listKind == kCriterionListKind ? kExpressionFilter : kExpressionVariable;
    const bool ok = ValidateExpressionField(dialog, kind, control, !required, IDS_PROC_NO_VARIABLE, -1, text);
    SetDialogText(field, text);
    return ok;
}

bool ReadNames(HWND dialog, int32_t kind)
{
    for (int32_t n = 1; n <= 7; ++n) {
        const int32_t listKind = (kind == 5 || kind == 6) && n == 3 ? kWeightListKind : kVariableListKind;
        if (!ReadNameField(dialog, C::Name1 + n - 1, F::Name(n), listKind, n <= 2)) return false;
    }
    if (!ReadNameField(dialog, C::Name10, F::Name10, kCriterionListKind, false)) return false;
    return ReadNameField(dialog, C::Criterion, F::Name9, kCriterionListKind, false);
}

void ReadKindControls(HWND dialog, int32_t kind)
{
    auto flag = [dialog](int32_t n, int32_t id) { SetDialogFlag(F::Flag(n), Checked(dialog, id) ? 1 : 0); };
    switch (kind) {
    case 1:
    case 36:
        flag(1, C::Box7040);
        flag(2, C::Box7041);
        return;
    case 2:
        SetDialogInt(F::Choice, (Checked(dialog, C::Box7040) ? 1 : 0) + (Checked(dialog, C::Box7041) ? 2 : 0));
        return;
    case 4: {
        constexpr int32_t kBoxes[] = {C::Box7049, C::Box7050, C::Box7051, C::Box7307, C::Box7330};
        for (int32_t n = 1; n <= 5; ++n) flag(n, kBoxes[n - 1]);
        SetDialogInt(F::Choice, Checked(dialog, C::Box7040) ? 1 : Checked(dialog, C::Box7041) ? 2
                                : Checked(dialog, C::Box7042) ? 3 : 0);
        SetDialogInt(F::Option(1), GetComboSelection(dialog, C::MethodList));
        double value = 0;
        if (GetDialogItemReal(dialog, C::Number7044, value)) SetDialogReal(F::Value(1), value);
        return;
    }
    case 39: {
        flag(1, C::Box7049);
        flag(2, C::Box7050);
        flag(5, C::Box7330);
        flag(6, C::Box8509);
        // The radio of 7040 stands for both differences and their
        // percentages; the record keeps which of the two it was.
        const int32_t choice = GetDialogInt(F::Choice);
        if (Checked(dialog, C::Box7042))
            SetDialogInt(F::Choice, 3);
        else if (choice != 1 && choice != 2)
            SetDialogInt(F::Choice, 1);
        SetDialogInt(F::Option(1), GetComboSelection(dialog, C::MethodList));
        double value = 0;
        if (GetDialogItemReal(dialog, C::Number7044, value)) SetDialogReal(F::Value(1), value);
        return;
    }
    case 5:
    case 6: {
        flag(4, C::Box7043);
        int32_t choice = 0;
        for (int32_t n = 1; n <= 5; ++n)
            if (Checked(dialog, C::Radio7101 + n - 1)) choice = n;
        SetDialogInt(F::Choice, choice);
        if (kind == 5 && GetDlgItem(dialog, C::FiveChoice))
            SetDialogInt(F::Option(2), GetFiveChoiceCombo(dialog, C::FiveChoice));
        return;
    }
    case 28: ReadYoudenChoices(dialog); return;
    case 38:
        SetDialogInt(F::Choice, Checked(dialog, C::Box7049) ? 1 : Checked(dialog, C::Box7050) ? 2 : 0);
        return;
    case 40:
        flag(1, C::Box7049);
        flag(2, C::Box7040);
        return;
    case 47: {
        SetDialogInt(F::Option(1), Checked(dialog, C::Box7049) ? 1 : Checked(dialog, C::Box7050) ? 2
                                   : Checked(dialog, C::Box7051) ? 3 : 0);
        flag(1, C::Box7041);
        flag(2, C::Box7042);
        int32_t choice = 0;
        for (int32_t n = 0; n <= 3; ++n)
            if (Checked(dialog, C::Radio7101 + n)) choice = n;
        SetDialogInt(F::Choice, choice);
        return;
    }
    default: return;
    }
}

} // namespace

bool ReadVariablesDialog(HWND dialog)
{
    const int32_t kind = Kind();
    if (!ReadNames(dialog, kind)) return false;
    ReadKindControls(dialog, kind);
    return true;
}

void HandleVariablesDialogCommand(HWND dialog, int32_t command, int32_t notification)
{
    const int32_t kind = Kind();
    if (notification == CBN_DROPDOWN) {
        if (IsVariableComboControl(kind, command) != 0) RefreshVariableCombo(dialog, command);
        return;
    }
    switch (command) {
    case IDOK:
        if (ReadVariablesDialog(dialog)) EndDialog(dialog, 1);
        return;
    case IDCANCEL: EndDialog(dialog, 0); return;
    case IDC_DIALOG_HELP: {
        const VariableDialogServices& help = GetVariableDialogServices();
        if (help.ShowHelpTopic && help.CurrentHelpId) help.ShowHelpTopic(help.CurrentHelpId());
        return;
    }
    case C::Box7043:
        if (kind == 5 || kind == 6) {
            SetDialogFlag(F::Flag(4), Checked(dialog, C::Box7043) ? 1 : 0);
            ShowEquationForms(dialog);
        }
        return;
    case C::Radio7101:
    case C::Radio7101 + 2:
        if (kind == 28) UpdateYoudenEnabling(dialog);
        return;
    case C::Box7041:
    case C::Box7042:
    case C::Box7051:
        if (kind == 4 || kind == 39) UpdateBlandAltmanLabels(dialog);
        return;
    default: return;
    }
}
