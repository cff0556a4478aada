#include "app/document/variable_editor.h"

#include <cstring>
#include <new>
#include <unordered_set>

#include "app/base/bounded_strings.h"
#include "app/base/dialog_runner.h"
#include "app/base/enhanced_edit.h"
#include "app/base/fonts.h"
#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/string_compare.h"
#include "app/base/ui_strings.h"
#include "app/document/expression_check.h"
#include "app/document/variable_dialog_services.h"
#include "app/document/variables_list.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/document_ids.h"
#include "platform/controls.h"
#include "platform/user.h"

uint16_t FunctionCategoryChoice = 0;

namespace {

constexpr WCHAR kFullWidthOpen = 0xFF08;
constexpr WCHAR kFullWidthClose = 0xFF09;
constexpr uint32_t kFunctionNameLength = kFunctionNameCapacity - 1;

// What one opening of the editor works on; the dialog keeps it in its user
// data. The text holds a whole expression of any field.
struct VariableEditorState {
    FunctionHelpTable* table; // owned
    int32_t kind;
    WCHAR text[kNameCapacity];
};

struct KindRow {
    int32_t kind;
    int32_t templateId;
    int32_t helpId;
};
constexpr KindRow kKinds[] = {
    {kEditorVariable, IDD_VARIABLE_EDITOR, kVariableEditorHelpId},
    {kEditorFilter, IDD_FILTER_EDITOR, kFilterEditorHelpId},
    {kEditorDialogVariable, IDD_VARIABLE_EDITOR, kDialogVariableEditorHelpId},
    {kEditorModel, IDD_VARIABLE_EDITOR, kDialogVariableEditorHelpId},
    {kEditorPlot, IDD_PLOT_EDITOR, kPlotEditorHelpId},
};

const KindRow* FindKind(int32_t kind)
{
    for (const KindRow& row : kKinds)
        if (row.kind == kind) return &row;
    return nullptr;
}

// The check knows the kinds of the editor by the same numbers; the
// dialogs' variables (kind 3) compile as variables.
int32_t CheckKind(int32_t kind)
{
    return kind == kEditorDialogVariable ? kExpressionVariable : kind;
}

VariableEditorState* StateOf(HWND dialog)
{
    return reinterpret_cast<VariableEditorState*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

HWND Field(HWND dialog) { return GetDlgItem(dialog, IDC_EDITOR_EXPRESSION); }

std::u16string FieldText(HWND dialog)
{
    WCHAR text[kNameCapacity] = {};
    GetDlgItemTextW(dialog, IDC_EDITOR_EXPRESSION, text, kNameCapacity);
    return text;
}

std::u16string_view WithoutLeadingSpaces(std::u16string_view text)
{
    while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
    return text;
}

// The text of a list's item; empty when none is picked.
std::u16string ListItemText(HWND list, LRESULT item)
{
    if (item < 0) return {};
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(item), 0);
    if (length <= 0) return {};
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

std::u16string PickedText(HWND dialog, int32_t listId)
{
    HWND list = GetDlgItem(dialog, listId);
    return ListItemText(list, SendMessageW(list, LB_GETCURSEL, 0, 0));
}

// Typed as keyboard input: the field's limit and its selection apply.
void TypeIntoField(HWND dialog, std::u16string_view text)
{
    HWND field = Field(dialog);
    for (const char16_t c : text) SendMessageW(field, WM_CHAR, c, 0);
}

void PressKey(HWND dialog, WPARAM key)
{
    HWND field = Field(dialog);
    SendMessageW(field, WM_KEYDOWN, key, 0);
    SendMessageW(field, WM_KEYUP, key, 0);
    SetFocus(field);
}

void FillVariableList(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_EDITOR_VARIABLES);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    WCHAR name[kNameCapacity] = {};
    bool first = true;
    while (NextVariableOrFilterName(kVariablesList, first, WideSpan(name)))
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
}

void FillFunctionCategories(HWND dialog)
{
    HWND combo = GetDlgItem(dialog, IDC_EDITOR_CATEGORIES);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    int32_t count = 0;
    for (uint32_t id = IDS_FUNCTION_CATEGORY_FIRST; id <= IDS_FUNCTION_CATEGORY_LAST; ++id) {
        WCHAR text[kNameCapacity] = {};
        LoadUiString(id, WideSpan(text));
        if (text[0] == 0) continue;
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        ++count;
    }
    const int32_t chosen = FunctionCategoryChoice < count ? FunctionCategoryChoice : 0;
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

void SetArrowCaptions(HWND dialog)
{
    // Characters 0xAC and 0xAE of the Symbol face are the left and right
    // arrows.
    const WCHAR left[2] = {0x00AC, 0};
    const WCHAR right[2] = {0x00AE, 0};
    HFONT symbol = GetSymbolFont();
    for (const int32_t id : {IDC_EDITOR_LEFT, IDC_EDITOR_RIGHT})
        SendDlgItemMessageW(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(symbol), TRUE);
    SetDlgItemTextW(dialog, IDC_EDITOR_LEFT, left);
    SetDlgItemTextW(dialog, IDC_EDITOR_RIGHT, right);
}

void UpdateOkButton(HWND dialog, const VariableEditorState& state)
{
    const std::u16string text = FieldText(dialog);
    const std::u16string_view trimmed = WithoutLeadingSpaces(text);
    EnableWindow(GetDlgItem(dialog, IDOK),
                 IsValidExpression(CheckKind(state.kind), WideView(trimmed)));
}

void InitEditorDialog(HWND dialog, VariableEditorState* state)
{
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
    SetArrowCaptions(dialog);
    FillVariableList(dialog);
    FillFunctionCategories(dialog);
    LoadFunctionHelpTable(*state->table);
    FillFunctionList(dialog, *state->table);
    const WCHAR decimal[2] = {NumberFormat.DecimalSymbol, 0};
    SetDlgItemTextW(dialog, IDC_EDITOR_DECIMAL, decimal);
    SetDlgItemTextW(dialog, IDC_EDITOR_DESCRIPTION, u"");
    // A whole expression fits: the field takes as many characters as any
    // expression holds.
    SendDlgItemMessageW(dialog, IDC_EDITOR_EXPRESSION, EM_LIMITTEXT, kNameLength, 0);
    SetDlgItemTextW(dialog, IDC_EDITOR_EXPRESSION, state->text);
    EnhanceDialogEdit(dialog, IDC_EDITOR_EXPRESSION);
    UpdateOkButton(dialog, *state);
    SetFocus(Field(dialog));
}

void ShowFunctionDescription(HWND dialog, const FunctionHelpTable& table)
{
    const std::u16string picked = PickedText(dialog, IDC_EDITOR_FUNCTIONS);
    std::u16string shown = picked + u" ";
    for (const FunctionHelpEntry& entry : table.entries) {
        if (entry.name[0] == 0 || !StringsEqualNoCase(WideView(entry.name), WideView(picked))) continue;
        shown += entry.description;
        break;
    }
    SetDlgItemTextW(dialog, IDC_EDITOR_DESCRIPTION, shown.c_str());
}

void ShowVariableLabel(HWND dialog, const std::u16string& name)
{
    WCHAR label[kNameCapacity] = {};
    GetVariableOrFilterLabel(kVariablesList, true, WideView(name), WideSpan(label));
    SetDlgItemTextW(dialog, IDC_EDITOR_DESCRIPTION, label);
}

void HandleVariableList(HWND dialog, const VariableEditorState& state, WORD code)
{
    if (code != LBN_SELCHANGE && code != LBN_DBLCLK) return;
    const std::u16string name = PickedText(dialog, IDC_EDITOR_VARIABLES);
    SendDlgItemMessageW(dialog, IDC_EDITOR_FUNCTIONS, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    if (code == LBN_SELCHANGE) {
        ShowVariableLabel(dialog, name);
    } else {
        TypeIntoField(dialog, name);
        SetFocus(Field(dialog));
    }
    if (state.kind == kEditorFilter) FillValueList(dialog, WideView(name));
}

void HandleFunctionList(HWND dialog, const VariableEditorState& state, WORD code)
{
    if (code == LBN_SELCHANGE) {
        SendDlgItemMessageW(dialog, IDC_EDITOR_VARIABLES, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        ShowFunctionDescription(dialog, *state.table);
    } else if (code == LBN_DBLCLK) {
        InsertFunctionTemplate(dialog);
        SetFocus(Field(dialog));
        SendDlgItemMessageW(dialog, IDC_EDITOR_VARIABLES, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    }
}

// The characters a keypad button types; empty for a button that is not a
// key.
std::u16string KeypadText(int32_t id)
{
    if (id >= IDC_EDITOR_DIGIT_0 && id <= IDC_EDITOR_DIGIT_9)
        return std::u16string(1, static_cast<char16_t>(u'0' + (id - IDC_EDITOR_DIGIT_0)));
    switch (id) {
    case IDC_EDITOR_DECIMAL: return std::u16string(1, NumberFormat.DecimalSymbol);
    case IDC_EDITOR_PLUS: return u"+";
    case IDC_EDITOR_MINUS: return u"-";
    case IDC_EDITOR_DIVIDE: return u"/";
    case IDC_EDITOR_TIMES: return u"*";
    case IDC_EDITOR_OPEN: return u"(";
    case IDC_EDITOR_CLOSE: return u")";
    case IDC_EDITOR_EQUAL: return u"=";
    case IDC_EDITOR_LESS: return u"<";
    case IDC_EDITOR_GREATER: return u">";
    case IDC_EDITOR_LESS_EQUAL: return u"<=";
    case IDC_EDITOR_GREATER_EQUAL: return u">=";
    case IDC_EDITOR_NOT_EQUAL: return u"<>";
    default: return {};
    }
}

// OK: an empty field confirms only a filter, which it clears; any other
// text must compile.
void ConfirmEditor(HWND dialog, VariableEditorState& state)
{
    const std::u16string text = FieldText(dialog);
    const std::u16string_view trimmed = WithoutLeadingSpaces(text);
    if (trimmed.empty()) {
        if (state.kind != kEditorFilter) return;
        state.text[0] = 0;
        EndDialog(dialog, IDOK);
        return;
    }
    if (!IsValidExpression(CheckKind(state.kind), WideView(trimmed))) return;
    CopyString(WideSpan(state.text), WideView(text));
    EndDialog(dialog, IDOK);
}

bool HandleEditorCommand(HWND dialog, VariableEditorState& state, WPARAM wParam)
{
    const int32_t id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    switch (id) {
    case IDC_EDITOR_EXPRESSION:
        if (code == EN_CHANGE) UpdateOkButton(dialog, state);
        return true;
    case IDC_EDITOR_VARIABLES: HandleVariableList(dialog, state, code); return true;
    case IDC_EDITOR_VALUES:
        if (code == LBN_DBLCLK) {
            TypeIntoField(dialog, PickedText(dialog, IDC_EDITOR_VALUES));
            SetFocus(Field(dialog));
        }
        return true;
    case IDC_EDITOR_FUNCTIONS: HandleFunctionList(dialog, state, code); return true;
    case IDC_EDITOR_CATEGORIES:
        if (code == CBN_SELCHANGE) FillFunctionList(dialog, *state.table);
        return true;
    case IDC_EDITOR_LEFT: PressKey(dialog, VK_LEFT); return true;
    case IDC_EDITOR_RIGHT: PressKey(dialog, VK_RIGHT); return true;
    case IDC_EDITOR_DELETE: PressKey(dialog, VK_DELETE); return true;
    case IDOK: ConfirmEditor(dialog, state); return true;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return true;
    case IDC_EDITOR_HELP:
        GetVariableDialogServices().ShowHelpTopic(GetVariableDialogServices().CurrentHelpId());
        return true;
    default: {
        const std::u16string keys = KeypadText(id);
        if (keys.empty()) return false;
        TypeIntoField(dialog, keys);
        SetFocus(Field(dialog));
        return true;
    }
    }
}

void FreeState(VariableEditorState* state)
{
    delete state->table;
    delete state;
}

} // namespace

void ParseFunctionHelp(WideView text, WCHAR listSeparator, FunctionHelpEntry& entry)
{
    entry = FunctionHelpEntry{};
    std::u16string rest(text.view());
    if (listSeparator != 0 && listSeparator != u',')
        for (char16_t& c : rest)
            if (c == u',') c = listSeparator;
    if (rest.empty()) return;
    size_t digits = 0;
    uint32_t category = 0;
    while (digits < rest.size() && rest[digits] >= u'0' && rest[digits] <= u'9') {
        // A category beyond the strings is no category: saturate instead
        // of wrapping.
        if (category < kFunctionCategoryCount) category = category * 10 + (rest[digits] - u'0');
        ++digits;
    }
    entry.category = category;
    if (digits > 0) rest.erase(0, std::min(rest.size(), digits + 1));
    size_t end = rest.find(kFullWidthClose);
    if (end == std::u16string::npos) end = rest.find(u')');
    std::u16string name;
    if (end != std::u16string::npos) {
        name = rest.substr(0, end + 1);
        rest.erase(0, end + 1);
    } else {
        // A name without parentheses runs to the first space, or is the
        // whole text.
        const size_t space = rest.find(u' ');
        name = rest.substr(0, space);
        rest.erase(0, space == std::u16string::npos ? rest.size() : space);
    }
    const size_t start = rest.find_first_not_of(u' ');
    rest.erase(0, start == std::u16string::npos ? rest.size() : start);
    if (name.size() > kFunctionNameLength) name.resize(kFunctionNameLength);
    CopyString(WideSpan(entry.name), WideView(name));
    CopyString(WideSpan(entry.description), WideView(rest));
}

void LoadFunctionHelpTable(FunctionHelpTable& table)
{
    for (uint32_t i = 0; i < kFunctionHelpCount; ++i) {
        WCHAR text[kNameCapacity] = {};
        LoadUiString(IDS_FUNCTION_HELP_FIRST + i, WideSpan(text));
        ParseFunctionHelp(WideView(text), NumberFormat.ListSeparator, table.entries[i]);
    }
}

void FillFunctionList(HWND dialog, const FunctionHelpTable& table)
{
    HWND combo = GetDlgItem(dialog, IDC_EDITOR_CATEGORIES);
    const LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    const uint32_t category = selected > 0 ? static_cast<uint32_t>(selected) : 0;
    HWND list = GetDlgItem(dialog, IDC_EDITOR_FUNCTIONS);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const FunctionHelpEntry& entry : table.entries) {
        if (entry.name[0] == 0) continue; // a missing string
        if (category != 0 && entry.category != category) continue;
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.name));
    }
    FunctionCategoryChoice = static_cast<uint16_t>(category);
}

void FunctionTemplateText(WideView name, WCHAR listSeparator, std::u16string& text, uint32_t& count)
{
    text.assign(name.view());
    size_t open = text.find(u'(');
    if (open == std::u16string::npos) open = text.find(kFullWidthOpen);
    count = 0;
    if (open == std::u16string::npos) return;
    count = 1;
    std::u16string kept = text.substr(0, open + 1);
    size_t i = open + 1;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u')' || c == kFullWidthClose) break;
        if (c == listSeparator) {
            kept += c;
            ++count;
        }
    }
    kept.append(text, i, std::u16string::npos);
    text = kept;
}

void InsertFunctionTemplate(HWND dialog)
{
    const std::u16string picked = PickedText(dialog, IDC_EDITOR_FUNCTIONS);
    if (picked.empty()) return;
    std::u16string text;
    uint32_t count = 0;
    FunctionTemplateText(WideView(picked), NumberFormat.ListSeparator, text, count);
    HWND field = Field(dialog);
    DWORD start = 0, end = 0;
    SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (start > end) std::swap(start, end);
    const std::u16string whole = FieldText(dialog);
    const std::u16string selected = start < end && end <= whole.size() ? whole.substr(start, end - start) : u"";
    // The first argument's place: after the opening parenthesis, or the end
    // of a name without one.
    size_t argument = text.size();
    if (count > 0) {
        size_t open = text.find(u'(');
        if (open == std::u16string::npos) open = text.find(kFullWidthOpen);
        argument = open + 1;
    }
    size_t caret = argument;
    if (!selected.empty() && count > 0) {
        // The selection becomes the first argument, in place, and the caret
        // goes past the separator (or parenthesis) that follows it.
        text.insert(argument, selected);
        caret = argument + selected.size() + 1;
    }
    const size_t room = kNameLength - (whole.size() - selected.size());
    if (text.size() > room) return; // the expression would not fit: nothing is cut
    SendMessageW(field, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    const WPARAM at = static_cast<WPARAM>(start + std::min(caret, text.size()));
    SendMessageW(field, EM_SETSEL, at, static_cast<LPARAM>(at));
}

bool CollectDistinctValues(WideView expression, uint32_t limit, std::vector<std::u16string>& values)
{
    values.clear();
    uint8_t code[kFormulaCodeCapacity] = {};
    uint16_t length = 0;
    if (!CompileFormula(0, -1, -1, expression, code, kFormulaCodeCapacity, length) || length == 0) return false;
    std::unordered_set<std::u16string> listed;
    // The numbers met already: most rows repeat a value, and formatting is
    // the dearer step.
    std::unordered_set<uint64_t> numbersSeen;
    WCHAR text[kNameCapacity] = {};
    WCHAR formatted[kNameCapacity] = {};
    for (int32_t row = 1; row <= LastUsedRow && values.size() < limit; ++row) {
        if (PollThrottleStep()) break;
        double number = 0.0;
        std::u16string value;
        text[0] = 0;
        if (EvaluateNumber(row, length, code, kFormulaCodeCapacity, number, WideSpan(text))) {
            uint64_t bits = 0;
            std::memcpy(&bits, &number, sizeof bits);
            if (!numbersSeen.insert(bits).second) continue;
            FormatReal(0, number, 9, WideSpan(formatted));
            TrimTrailingZeros(WideSpan(formatted));
            value = formatted;
        } else {
            if (text[0] == 0) continue;
            value = u"\"";
            value += text;
            value += u"\"";
        }
        if (value.empty() || !listed.insert(value).second) continue;
        values.push_back(std::move(value));
    }
    return true;
}

void FillValueList(HWND dialog, WideView name)
{
    HWND list = GetDlgItem(dialog, IDC_EDITOR_VALUES);
    if (!list) return;
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    std::vector<std::u16string> values;
    BeginLongOperation(kNoBusyIndication, false);
    CollectDistinctValues(name, kValueListLimit, values);
    EndLongOperation();
    for (const std::u16string& value : values)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(value.c_str()));
}

bool OpenVariableEditor(HWND owner, int32_t kind, WideSpan text)
{
    const KindRow* row = FindKind(kind);
    if (!row) return false;
    VariableEditorState* state = new (std::nothrow) VariableEditorState{};
    if (!state) {
        ShowOutOfMemoryError(owner);
        return false;
    }
    const ScopedDialogHelpId helpId(row->helpId);
    state->kind = kind;
    CopyString(WideSpan(state->text), text.view());
    state->table = new (std::nothrow) FunctionHelpTable{};
    if (!state->table) {
        delete state;
        return false;
    }
    const int32_t result =
        RunDialog(owner, VariableEditorDialogProc, row->templateId, 0, reinterpret_cast<LPARAM>(state));
    const bool confirmed = result == IDOK;
    if (confirmed) CopyString(text, WideView(state->text));
    FreeState(state);
    return confirmed;
}

INT_PTR CALLBACK VariableEditorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kVariableEditorSlot, result)) {
        if (message == WM_MENUSELECT) SetFocus(Field(dialog));
        return result;
    }
    switch (message) {
    case WM_INITDIALOG:
        InitEditorDialog(dialog, reinterpret_cast<VariableEditorState*>(lParam));
        return FALSE; // the focus is set
    case WM_COMMAND: {
        VariableEditorState* state = StateOf(dialog);
        if (!state) return FALSE;
        return HandleEditorCommand(dialog, *state, wParam) ? TRUE : FALSE;
    }
    default: return FALSE;
    }
}
