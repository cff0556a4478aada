/*
 * Decides whether typed text compiles as a given kind of expression, and runs a modal dialog for
 * correcting text that does not. ValidateExpressionField trims and checks the text, then hands the
 * kind and the failing text to the dialog through two file-wide variables, which must be set
 * before the dialog starts. The dialog procedure reads them when it initialises and leaves the
 * confirmed text in the same buffer, from where it goes back to the caller and its control. Only
 * the path through the editor compiles the text again before closing; a plain OK leaves that to
 * the caller's next attempt.
 */
#include "app/document/expression_check.h"

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/input_alerts.h"
#include "app/base/messages.h"
#include "app/base/service_record.h"
#include "app/base/text_fields.h"
#include "app/base/ui_strings.h"
#include "app/document/variable_dialog_services.h"
#include "app/document/variables_list.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "lang/document_ids.h"
#include "platform/controls.h"
#include "platform/user.h"

namespace {

// The negative answer makes FieldControl fall back to the control id it was given.
int32_t NoRow(HWND, int32_t) { return -1; }
void CompleteCheckServices(ExpressionCheckServices& services)
{
    // Fills an unset pointer, so FieldControl can call it without a null test.
    if (!services.ShowVariableRow) services.ShowVariableRow = NoRow;
}
constinit ServiceRecord<ExpressionCheckServices> gServicesRecord({NoRow}, CompleteCheckServices);
constinit const ExpressionCheckServices& g_services = gServicesRecord.Get();

// The dialog is modal and not nested in itself: one kind and one buffer.
// The buffer holds a whole expression, as long as any field may give.
int32_t g_kind = kExpressionVariable;
// Carries the failing expression into the dialog and the confirmed one out; after Cancel it is not
// read back.
WCHAR g_buffer[kNameCapacity] = {};

// The variable and filter kinds compile with no mode flags; a model takes the plot's flag and one
// more.
uint32_t CompileMode(int32_t kind)
{
    if (kind == kExpressionModel) return kCompileModelMode | kCompileXMode;
    if (kind == kExpressionPlot) return kCompileXMode;
    return 0;
}

// The expression with its error marked, a line break and the error's
// description.
void ShowExpressionError(HWND dialog, WideView text)
{
    // At most 2 * kNameCapacity - 1 units here, 2 for the line break, kNameCapacity - 1 for the
    // description and the final zero make 3 * kNameCapacity + 1, so message holds them all.
    WCHAR marked[2 * kNameCapacity] = {};
    WCHAR description[kNameCapacity] = {};
    FormatExpressionError(text, WideSpan(marked), WideSpan(description));
    WCHAR message[3 * kNameCapacity + 2] = {};
    WideSpan out(message);
    CopyString(out, WideView(marked));
    AppendString(out, u"\r\n");
    AppendString(out, WideView(description));
    SetDlgItemTextW(dialog, IDC_EXPRESSION_PROBLEM_ERROR, message);
}

void SetKindText(HWND dialog, int32_t controlId, uint32_t stringId)
{
    WCHAR text[kNameCapacity] = {};
    LoadUiString(stringId, WideSpan(text));
    SetDlgItemTextW(dialog, controlId, text);
}

// Relies on g_kind and g_buffer being set before RunDialog. The text limit binds what the user
// types, not what SetDlgItemTextW puts in.
void InitProblemDialog(HWND dialog)
{
    const bool filter = g_kind == kExpressionFilter;
    SendDlgItemMessageW(dialog, IDC_EXPRESSION_PROBLEM_TEXT, EM_LIMITTEXT, kNameLength, 0);
    SetDlgItemTextW(dialog, IDC_EXPRESSION_PROBLEM_TEXT, g_buffer);
    ShowExpressionError(dialog, WideView(g_buffer));
    SetKindText(dialog, IDC_EXPRESSION_PROBLEM_PROMPT,
                filter ? IDS_PROBLEM_FILTER_PROMPT : IDS_PROBLEM_VARIABLE_PROMPT);
    SetKindText(dialog, IDC_EXPRESSION_PROBLEM_ABOUT,
                filter ? IDS_PROBLEM_ABOUT_FILTERS : IDS_PROBLEM_ABOUT_VARIABLES);
    SetKindText(dialog, IDC_EXPRESSION_PROBLEM_EDITOR,
                filter ? IDS_PROBLEM_FILTER_EDITOR : IDS_PROBLEM_VARIABLE_EDITOR);
}

// The editor's confirmed text is kept in the list even when it still does
// not compile: the lists are the history of what the user typed.
void OpenEditorOnField(HWND dialog)
{
    // The editor works on a local copy, so g_buffer changes only once the text compiles.
    WCHAR text[kNameCapacity] = {};
    GetDlgItemTextW(dialog, IDC_EXPRESSION_PROBLEM_TEXT, text, kNameCapacity);
    const DialogShellServices& shell = GetDialogShellServices();
    // Without an editor, or when it answers false, the field and the lists stay as they were.
    if (!shell.OpenVariableEditor || !shell.OpenVariableEditor(dialog, g_kind, WideSpan(text))) return;
    AddVariableOrFilter(g_kind, WideView(text));
    SetDlgItemTextW(dialog, IDC_EXPRESSION_PROBLEM_TEXT, text);
    if (IsValidExpression(g_kind, WideView(text))) {
        // Must precede EndDialog with IDOK, since ValidateExpressionField then takes its result
        // from g_buffer.
        CopyString(WideSpan(g_buffer), WideView(text));
        EndDialog(dialog, IDOK);
        return;
    }
    // The dialog stays open with the new text and its own error.
    ShowExpressionError(dialog, WideView(text));
}

// The field of a multi-variable dialog's row when the dialog has one.
int32_t FieldControl(HWND dialog, int32_t controlId, int32_t row)
{
    // A negative row means a dialog without a scrolled list, whose control id is used directly.
    if (row < 0) return controlId;
    const int32_t rowControl = g_services.ShowVariableRow(dialog, row);
    return rowControl >= 0 ? rowControl : controlId;
}

} // namespace

void SetExpressionCheckServices(const ExpressionCheckServices& services)
{
    gServicesRecord.Set(services);
}

bool IsExpressionCheckServicesFilled()
{
    return gServicesRecord.IsFilled();
}

// Compiles into a scratch buffer that is thrown away; only the length and the first code decide.
bool IsValidExpression(int32_t kind, WideView text)
{
    if (text.length() == 0) return kind == kExpressionFilter;
    uint8_t code[kFormulaCodeCapacity] = {};
    uint16_t length = 0;
    CompileFormula(CompileMode(kind), -1, -1, text, code, kFormulaCodeCapacity, length);
    // No code means the compile failed. Code that opens with a literal text is refused as well,
    // although it compiled.
    return length > 0 && code[0] != fc::kLiteralText;
}

bool ValidateExpressionField(HWND dialog, int32_t kind, int32_t controlId, bool allowEmpty,
                             int32_t alertStringId, int32_t row, WideSpan text)
{
    TrimSpaces(text);
    // Tested after trimming, so a field of spaces alone counts as empty.
    if (text.length() == 0) {
        if (allowEmpty) return true;
        // Looked up only once an alert or the dialog is certain, because finding a row's field
        // scrolls the list.
        const int32_t control = FieldControl(dialog, controlId, row);
        AlertDialogItem(dialog, control, alertStringId, control);
        return false;
    }
    if (IsValidExpression(kind, WideView(text))) return true;
    const int32_t control = FieldControl(dialog, controlId, row);
    // Has to live across RunDialog: the Help button asks for the current help id while the dialog
    // is open.
    const ScopedDialogHelpId helpId(kind == kExpressionFilter ? kFilterProblemHelpId
                                                              : kVariableProblemHelpId);
    g_kind = kind;
    CopyString(WideSpan(g_buffer), WideView(text));
    if (RunDialog(dialog, ExpressionProblemDialogProc, IDD_EXPRESSION_PROBLEM, 0, 0) == IDOK) {
        // Reached only on IDOK; after Cancel the caller's text stays trimmed but otherwise
        // unchanged, and the control is not touched.
        CopyString(text, WideView(g_buffer));
        SetDlgItemTextW(dialog, control, text.data());
    }
    return false;
}

INT_PTR CALLBACK ExpressionProblemDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    // The common handling goes first; a message it takes never reaches the switch, and its result
    // is returned.
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kExpressionProblemSlot, result))
        return result;
    switch (message) {
    case WM_INITDIALOG: InitProblemDialog(dialog); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // Not checked here: the caller checks the text again.
            GetDlgItemTextW(dialog, IDC_EXPRESSION_PROBLEM_TEXT, g_buffer, kNameCapacity);
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDC_EXPRESSION_PROBLEM_HELP:
            GetVariableDialogServices().ShowHelpTopic(GetVariableDialogServices().CurrentHelpId());
            return TRUE;
        case IDC_EXPRESSION_PROBLEM_ABOUT:
            GetVariableDialogServices().ShowHelpTopic(
                g_kind == kExpressionVariable ? kVariablesHelpTopic : kFiltersHelpTopic);
            return TRUE;
        case IDC_EXPRESSION_PROBLEM_EDITOR: OpenEditorOnField(dialog); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}
