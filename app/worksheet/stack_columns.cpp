#include "app/worksheet/stack_columns.h"

#include <algorithm>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/base/number_parse.h"
#include "app/base/sheet_dimensions.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/row_operations.h"
#include "app/worksheet/worksheet_store.h"
#include "support/memory.h"

namespace {

constexpr int32_t kUndoDataToolBlock = 2;
constexpr uint32_t kErrorOutOfMemory = 20;
constexpr uint32_t kErrorBeyondSheet = 36;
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

void RecordStackUndo(const StackRequest& request, int32_t lastRow)
{
    const int32_t* t = request.targets;
    const auto record = [lastRow](int32_t first, int32_t last) {
        const int32_t values[6] = {first, 0, last, lastRow, 0, 0};
        UndoJournal().RecordUndoStep(kUndoDataToolBlock, values);
    };
    if (t[1] == t[0] + 1 && t[2] == t[1] + 1) {
        record(t[0], t[2]);
    } else {
        for (int i = 0; i < 3; ++i) record(t[i], t[i]);
    }
}

void WriteHeader(int32_t column, WideView header)
{
    WCHAR text[kNameUnits];
    CopyString(WideSpan(text, kNameUnits), header);
    if (text[0] == 0) {
        ClearCell(column, 0);
    } else {
        SetCellText(column, 0, WideSpan(text, kNameUnits));
    }
}

uint32_t WriteStack(const StackRequest& request, StackCode* codes)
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
        return kErrorBeyondSheet;

    // The undo block reaches the last stacked row, so that one Undo takes
    // back rows written below the old end of the data too.
    RecordStackUndo(request, std::max(LastUsedRow, rows));
    for (int i = 0; i < 3; ++i) {
        if (request.clearFirst) ClearColumn(true, request.targets[i]);
        WriteHeader(request.targets[i], request.headers[i]);
    }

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
    BumpChangeCounter();
    if (IsWorksheetDocumentHooksFilled() && DocumentHooks().SetDocumentModified != nullptr)
        DocumentHooks().SetDocumentModified(true);
    RefreshDataWindow();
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
    BeginLongOperation(-1, false);
    StackCode* codes = nullptr;
    const int64_t bytes = static_cast<int64_t>(sizeof(StackCode)) * (std::max(request.count, 0) + 1);
    uint32_t result = kErrorOutOfMemory;
    if (!CodeTableFails && bytes <= INT32_MAX && Allocate(codes, static_cast<int32_t>(bytes)) != nullptr) {
        result = WriteStack(request, codes);
        Deallocate(codes);
    }
    EndLongOperation();
    return result;
}

void FailStackCodeTable(bool fail) { CodeTableFails = fail; }
