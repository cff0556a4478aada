#include "app/worksheet/stack_columns.h"

#include <algorithm>

#include "app/base/dialog_keyboard.h"
#include "app/base/input_alerts.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/number_parse.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/variable_picker.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/data_tool_services.h"
#include "app/worksheet/data_tools.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/base_ids.h"
#include "lang/worksheet_ids.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "support/memory.h"

namespace {

constexpr int32_t kUndoDataToolBlock = 2;
// Not a message: the journal has told the user already.
constexpr uint32_t kErrorNoUndo = 0xFFFFFFFF;
constexpr uint32_t kNameUnits = kNameCapacity;

bool CodeTableFails = false;

// One compiled expression of the code table: entry 0 the identifier, entry
// j + 1 the j-th chosen column.
struct StackCode {
    uint8_t code[kFormulaCodeCapacity];
    uint16_t length;
};

// A row gives a value when its expression gives a number or a non-empty text.
bool GivesValue(const StackCode& entry, int32_t row, WideSpan text)
{
    double number = 0.0;
    if (EvaluateNumber(row, entry.length, entry.code, kFormulaCodeCapacity, number, text)) return true;
    return text.at(0) != 0;
}

// The last row from the last used row down where the identifier or any
// chosen column gives a value; 0 when none does.
int32_t FindLastDataRow(const StackCode* codes, int32_t count, bool withIdentifier)
{
    WCHAR text[kCellTextCapacity];
    for (int32_t row = LastUsedRow; row >= 1; --row) {
        if (withIdentifier && GivesValue(codes[0], row, text)) return row;
        for (int32_t j = 1; j <= count; ++j)
            if (GivesValue(codes[j], row, text)) return row;
    }
    return 0;
}

// A number with automatic decimals, else the text left, else an empty cell.
void WriteEvaluated(const StackCode& entry, int32_t column, int32_t sourceRow, int32_t row)
{
    WCHAR text[kCellTextCapacity];
    double number = 0.0;
    if (EvaluateNumber(sourceRow, entry.length, entry.code, kFormulaCodeCapacity, number, text)) {
        SetCellNumber(column, row, number, kAutomaticDecimals);
    } else if (text[0] != 0) {
        SetCellText(column, row, text);
    } else {
        ClearCell(column, row);
    }
}

// One step over identifier to value columns when they are neighbours in
// that order, else one for each; false when the journal cannot record.
bool RecordStackUndo(DataToolRun& run, const StackRequest& request, int32_t lastRow)
{
    const int32_t* t = request.targets;
    if (t[1] == t[0] + 1 && t[2] == t[1] + 1) return run.RecordUndo(t[0], t[2], lastRow);
    for (int i = 0; i < 3; ++i)
        if (!run.RecordUndo(t[i], t[i], lastRow)) return false;
    return true;
}

uint32_t WriteStack(DataToolRun& run, const StackRequest& request, StackCode* codes)
{
    const bool withIdentifier = request.identifier.length() > 0;
    uint16_t length = 0;
    if (withIdentifier) {
        CompileFormula(0, -1, -1, request.identifier, codes[0].code, kFormulaCodeCapacity, length);
        codes[0].length = length;
    }
    for (int32_t j = 0; j < request.count; ++j) {
        CompileFormula(0, -1, -1, WideView(request.names[j], kNameUnits), codes[j + 1].code,
                       kFormulaCodeCapacity, length);
        codes[j + 1].length = length;
    }

    // The rows are counted on the sheet as it stands, before anything is
    // written: a stack that does not fit is refused whole. Clearing the
    // targets can only lower R, so the count found after it fits too.
    UpdateUsedExtent();
    int32_t rows = 0;
    if (!CountStackedRows(request.count, FindLastDataRow(codes, request.count, withIdentifier), rows))
        return kBeyondSheetMessage;

    // The undo block reaches the last stacked row, so that one Undo takes
    // back rows written below the old end of the data too.
    if (!RecordStackUndo(run, request, std::max(LastUsedRow, rows))) return kErrorNoUndo;
    for (int i = 0; i < 3; ++i) run.PrepareColumn(request.targets[i], request.headers[i], request.clearFirst);

    UpdateUsedExtent();
    const int32_t lastRow = FindLastDataRow(codes, request.count, withIdentifier);

    double* numbers = nullptr;
    if (request.numbersFromNames &&
        Allocate(numbers, static_cast<int32_t>(sizeof(double)) * std::max(request.count, 1)) != nullptr) {
        for (int32_t j = 0; j < request.count; ++j)
            numbers[j] = NumberInText(WideView(request.names[j], kNameUnits), kNameUnits - 1);
    }

    const int32_t idColumn = request.targets[0];
    const int32_t sourceColumn = request.targets[1];
    const int32_t valueColumn = request.targets[2];
    int32_t out = 1;
    for (int32_t j = 0; j < request.count; ++j) {
        WCHAR source[kNameUnits] = {u'\''};
        CopyString(WideSpan(source + 1, kNameUnits - 1), WideView(request.names[j], kNameUnits));
        const bool asNumber = numbers != nullptr && numbers[j] != kMissingReal;
        for (int32_t r = 1; r <= lastRow; ++r, ++out) {
            if (asNumber) {
                SetCellNumber(sourceColumn, out, numbers[j], kAutomaticDecimals);
            } else {
                // SetCellText may shorten the text in place; each row gets a fresh copy.
                WCHAR cell[kNameUnits];
                CopyString(WideSpan(cell, kNameUnits), WideView(source, kNameUnits));
                SetCellText(sourceColumn, out, WideSpan(cell, kNameUnits));
            }
            if (withIdentifier) {
                WriteEvaluated(codes[0], idColumn, r, out);
            } else {
                SetCellNumber(idColumn, out, r, 0);
            }
            WriteEvaluated(codes[j + 1], valueColumn, r, out);
        }
    }
    Deallocate(numbers);
    run.Finish();
    return 0;
}

} // namespace

double NumberInText(WideView text, int32_t maxLength)
{
    WCHAR kept[kNameUnits];
    uint32_t n = 0;
    const uint32_t limit = std::min<uint32_t>(text.length(), maxLength < 0 ? 0u : static_cast<uint32_t>(maxLength));
    for (uint32_t i = 0; i < limit && n + 1 < kNameUnits; ++i) {
        const WCHAR c = text.at(i);
        if ((c >= u'0' && c <= u'9') || c == NumberFormat.DecimalSymbol) kept[n++] = c;
    }
    kept[n] = 0;
    bool ok = false;
    const double value = TextToReal(1, WideView(kept, kNameUnits), ok);
    return ok && n > 0 ? value : kMissingReal;
}

bool CountStackedRows(int32_t columns, int32_t lastRow, int32_t& rows)
{
    const int64_t total = static_cast<int64_t>(std::max(columns, 0)) * std::max(lastRow, 0);
    if (total > kLastRow) return false;
    rows = static_cast<int32_t>(total);
    return true;
}

uint32_t RunStackColumns(const StackRequest& request)
{
    DataToolRun run(false);
    StackCode* codes = nullptr;
    const int64_t bytes = static_cast<int64_t>(sizeof(StackCode)) * (std::max(request.count, 0) + 1);
    uint32_t result = kOutOfMemoryMessage;
    if (!CodeTableFails && bytes <= INT32_MAX && Allocate(codes, static_cast<int32_t>(bytes)) != nullptr) {
        result = WriteStack(run, request, codes);
        Deallocate(codes);
    }
    return result;
}

void FailStackCodeTable(bool fail) { CodeTableFails = fail; }

// --- The dialog and the entry -------------------------------------------------

namespace {

constexpr int32_t kStackHelpId = 746;
constexpr int32_t kNoTargetAlert = IDS_TOOL_NO_TARGET;

// The chosen names between the OK check and the run, taken with ALLOCATE.
PickerName* ChosenNames = nullptr;
int32_t ChosenCount = 0;
bool ChosenNamesShort = false; // the list could not be had in the OK check

void SetCheck(HWND dialog, int32_t id, uint8_t on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
uint8_t Checked(HWND dialog, int32_t id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0; }

// The picker starts with nothing chosen. Its list of the available names
// comes from the variables list when the document lends it; until then the
// columns with a header are offered by their headers, so that the tool can
// be used at all.
void FillStackPicker(HWND dialog)
{
    if (GetDialogShellServices().FillVariableListBox == nullptr) {
        UpdateUsedExtent();
        for (int32_t c = 0; c <= LastUsedColumn; ++c) {
            WCHAR name[kPickerNameCapacity] = {};
            uint16_t attributes = 0;
            GetCellText(c, 0, WideSpan(name, kPickerNameCapacity), attributes);
            if (name[0] != 0)
                SendDlgItemMessageW(dialog, IDC_PICKER_SOURCE, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        }
    }
    InitVariablePicker(dialog, false, nullptr, 0);
}

void InitStackDialog(HWND dialog)
{
    InitDataToolDialog(dialog, false);
    const DataToolSwitchSources& switches = DataToolSwitches();
    SetCheck(dialog, IDC_STACK_EMPTY_ONLY, *switches.EmptyColumnsOnly);
    SetCheck(dialog, IDC_STACK_CLEAR_FIRST, *switches.ClearColumnFirst);
    SetCheck(dialog, IDC_STACK_NUMBERS_FROM_NAMES, *switches.StackNumbersFromNames);
    SetDataToolTargetRange(dialog, IDC_STACK_TARGET_FIRST, IDC_STACK_TARGET_FIRST + 2);
    // Filled together, so that the three start on different empty columns.
    FillTargetColumnCombos(dialog, IDC_STACK_TARGET_FIRST, IDC_STACK_TARGET_FIRST + 2, *switches.EmptyColumnsOnly != 0);
    for (int32_t i = 0; i < kStackTargetCount; ++i)
        ShowTargetColumnHeader(dialog, IDC_STACK_TARGET_FIRST + i, IDC_STACK_HEADER_FIRST + i);
    FillStackPicker(dialog);
    InitToolVariableCombo(dialog, 1, IDC_STACK_IDENTIFIER, WideView(ToolOptions.Variable));
}

// The empty-only switch changed: the lists are refilled and each box keeps
// the column and header it showed, when the new list still has it.
void RefillStackTargets(HWND dialog)
{
    *DataToolSwitches().EmptyColumnsOnly = Checked(dialog, IDC_STACK_EMPTY_ONLY);
    WCHAR kept[kStackTargetCount][kToolTextCapacity] = {};
    WCHAR headers[kStackTargetCount][kToolTextCapacity] = {};
    for (int32_t i = 0; i < kStackTargetCount; ++i) {
        GetDlgItemTextW(dialog, IDC_STACK_TARGET_FIRST + i, kept[i], kToolTextCapacity);
        GetDlgItemTextW(dialog, IDC_STACK_HEADER_FIRST + i, headers[i], kToolTextCapacity);
    }
    FillTargetColumnCombos(dialog, IDC_STACK_TARGET_FIRST, IDC_STACK_TARGET_FIRST + 2,
                           *DataToolSwitches().EmptyColumnsOnly != 0);
    for (int32_t i = 0; i < kStackTargetCount; ++i) {
        if (kept[i][0] != 0)
            SendDlgItemMessageW(dialog, IDC_STACK_TARGET_FIRST + i, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(kept[i]));
        SetDlgItemTextW(dialog, IDC_STACK_HEADER_FIRST + i, headers[i]);
    }
}

bool TakeIdentifier(HWND dialog)
{
    const DataToolHosts& hosts = DataToolHostsRecord();
    if (hosts.ValidateExpressionField != nullptr)
        return hosts.ValidateExpressionField(dialog, 1, IDC_STACK_IDENTIFIER, true, 0,
                                             WideSpan(ToolOptions.Variable));
    GetDlgItemTextW(dialog, IDC_STACK_IDENTIFIER, ToolOptions.Variable, kToolTextCapacity);
    return true;
}

bool ValidateStackDialog(HWND dialog)
{
    if (!ValidateVariablePicker(dialog, false)) return false;
    if (!TakeIdentifier(dialog)) return false;
    int32_t* targets = ToolOptions.StackTargets;
    for (int32_t i = 0; i < kStackTargetCount; ++i) {
        targets[i] = ChosenTargetColumn(dialog, IDC_STACK_TARGET_FIRST + i);
        if (targets[i] < 0) {
            AlertDialogItem(dialog, IDC_STACK_TARGET_FIRST + i, kNoTargetAlert, IDC_STACK_TARGET_FIRST + i);
            return false;
        }
    }
    if (targets[1] == targets[0]) {
        AlertDialogItem(dialog, IDC_STACK_TARGET_FIRST + 1, IDS_STACK_TARGETS_SAME, IDC_STACK_TARGET_FIRST + 1);
        return false;
    }
    if (targets[2] == targets[0] || targets[2] == targets[1]) {
        AlertDialogItem(dialog, IDC_STACK_TARGET_FIRST + 2, IDS_STACK_TARGETS_SAME, IDC_STACK_TARGET_FIRST + 2);
        return false;
    }
    for (int32_t i = 0; i < kStackTargetCount; ++i)
        GetDlgItemTextW(dialog, IDC_STACK_HEADER_FIRST + i, ToolOptions.StackHeaders[i], kToolTextCapacity);
    *DataToolSwitches().ClearColumnFirst = Checked(dialog, IDC_STACK_CLEAR_FIRST);
    *DataToolSwitches().StackNumbersFromNames = Checked(dialog, IDC_STACK_NUMBERS_FROM_NAMES);

    Deallocate(ChosenNames);
    ChosenCount = CountPickedVariables(dialog, false);
    ChosenNamesShort = Allocate(ChosenNames, static_cast<int32_t>(sizeof(PickerName)) * std::max(ChosenCount, 1)) == nullptr;
    if (!ChosenNamesShort) GetPickedVariables(dialog, false, ChosenNames, ChosenCount);
    return true;
}

INT_PTR CALLBACK StackDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    // The three lists keep their choices when the switch changes, which the
    // common handling (one list) does not.
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_STACK_EMPTY_ONLY && HIWORD(wParam) == BN_CLICKED) {
        RefillStackTargets(dialog);
        return TRUE;
    }
    if (RouteDataToolMessage(dialog, message, wParam, lParam, result)) return result;
    switch (message) {
    case WM_INITDIALOG: InitStackDialog(dialog); return TRUE;
    case WM_COMMAND: {
        const int32_t id = LOWORD(wParam);
        if (id == IDC_PICKER_SOURCE || id == IDC_PICKER_CHOSEN || id == IDC_PICKER_MOVE) {
            HandleVariablePickerCommand(dialog, false, wParam);
            return TRUE;
        }
        if (id >= IDC_STACK_TARGET_FIRST && id < IDC_STACK_TARGET_FIRST + kStackTargetCount &&
            HIWORD(wParam) == CBN_SELCHANGE) {
            ShowTargetColumnHeader(dialog, id, IDC_STACK_HEADER_FIRST + (id - IDC_STACK_TARGET_FIRST));
            return TRUE;
        }
        if (id == IDOK) {
            if (ValidateStackDialog(dialog)) EndDialog(dialog, 1);
            return TRUE;
        }
        return FALSE;
    }
    default: return FALSE;
    }
}

} // namespace

bool StackColumns()
{
    DataToolCommandAccepted = false;
    // The lists always open on the first three empty columns.
    *DataToolSwitches().EmptyColumnsOnly = 1;
    Deallocate(ChosenNames);
    ChosenCount = 0;
    ChosenNamesShort = false;
    if (!RunDataToolDialog(IDD_STACK_COLUMNS, kStackHelpId, StackDialogProc)) return false;
    if (ChosenNamesShort) {
        ShowOutOfMemoryError(WorksheetMainWindow);
        return false;
    }
    StackRequest request{};
    for (int32_t i = 0; i < kStackTargetCount; ++i) {
        request.targets[i] = ToolOptions.StackTargets[i];
        request.headers[i] = WideView(ToolOptions.StackHeaders[i]);
    }
    request.identifier = WideView(ToolOptions.Variable);
    request.names = ChosenNames;
    request.count = ChosenCount;
    request.clearFirst = *DataToolSwitches().ClearColumnFirst != 0;
    request.numbersFromNames = *DataToolSwitches().StackNumbersFromNames != 0;
    const uint32_t result = RunStackColumns(request);
    Deallocate(ChosenNames);
    ChosenCount = 0;
    if (result == kOutOfMemoryMessage) ShowOutOfMemoryError(WorksheetMainWindow);
    else if (result == kBeyondSheetMessage) ShowErrorMessage(WorksheetMainWindow, kBeyondSheetMessage);
    return result == 0;
}
