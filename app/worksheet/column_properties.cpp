/*
 * Keeps optional per-column settings in heap records that hang off the worksheet store's column
 * entries. Setters create the record on demand through EnsureColumnProperties and give up silently
 * when that fails; getters fall back to a default or an empty result when there is no record. A
 * record owns two further blocks, the fill expression and the compiled column formula, which are
 * released before they are replaced and before the record itself goes. Formula text is compiled on
 * the way in and listed back from code on the way out.
 */
#include "app/worksheet/column_properties.h"

#include <cstring>

#include "app/base/environment.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/worksheet/cell_listing.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/worksheet_store.h"
#include "app/worksheet/worksheet_store_nodes.h"
#include "support/memory.h"

namespace {

bool IsColumn(int32_t column) { return column >= 0 && column < kSheetColumns; }

// Null means a column out of range, a store that is not ready or a column without a record.
// Setters call EnsureColumnProperties first, so the pointer they get here can be used unchecked.
ColumnProperties* Record(int32_t column)
{
    if (!IsColumn(column) || !IsWorksheetStoreReady()) return nullptr;
    return ColumnPropertiesEntry(column);
}

void Modified() { NoteSheetModified(); }

// The size handed back is rebuilt from fillCapacity, so that field must always match the
// allocation: a text of 5 units is kept with capacity 6, and 6 * sizeof(WCHAR) bytes are released.
void FreeFill(ColumnProperties& record)
{
    if (record.fillExpression == nullptr) return;
    void* block = record.fillExpression;
    DEALLOCATE(&block, static_cast<int32_t>(record.fillCapacity * sizeof(WCHAR)));
    record.fillExpression = nullptr;
    record.fillCapacity = 0;
}

void FreeFormula(ColumnProperties& record)
{
    if (record.formula != nullptr) {
        void* block = record.formula;
        DEALLOCATE(&block, record.formulaLength);
    }
    record.formula = nullptr;
    record.formulaLength = 0;
}

} // namespace

bool EnsureColumnProperties(int32_t column)
{
    if (!IsColumn(column) || !IsWorksheetStoreReady()) return false;
    // A reference to the store's own slot, so assigning the new block below is what attaches the
    // record to the column.
    ColumnProperties*& entry = ColumnPropertiesEntry(column);
    if (entry != nullptr) return true;
    void* block = nullptr;
    if (!ALLOCATE(&block, sizeof(ColumnProperties))) return false;
    entry = static_cast<ColumnProperties*>(block);
    *entry = ColumnProperties{-1, -1, 0, kColumnGeneral, kAlignRight, nullptr, 0, nullptr, 0};
    return true;
}

// The two owned blocks go first, since their pointers and sizes are in the record. Nulling the
// reference clears the caller's slot, so a second call does nothing.
void DiscardColumnPropertiesRecord(ColumnProperties*& record)
{
    if (record == nullptr) return;
    FreeFill(*record);
    FreeFormula(*record);
    void* block = record;
    DEALLOCATE(&block, sizeof(ColumnProperties));
    record = nullptr;
}

void FreeColumnProperties(int32_t column)
{
    // Without a record nothing changes, so the sheet is not marked as modified.
    if (Record(column) == nullptr) return;
    DiscardColumnPropertiesRecord(ColumnPropertiesEntry(column));
    Modified();
}

void SetColumnWidth(int32_t column, int16_t width)
{
    if (!EnsureColumnProperties(column)) return;
    ColumnProperties* record = Record(column);
    // A width equal to the current default is kept as -1, which GetColumnWidth reads as unset, so
    // the column follows later changes of the default.
    if (width == StoreDefaultColumnWidth) record->width = -1;
    else record->width = width > kMaxShownColumnWidth ? kMaxShownColumnWidth : width;
    Modified();
}

int32_t GetColumnWidth(int32_t column)
{
    int32_t width = StoreDefaultColumnWidth;
    const ColumnProperties* record = Record(column);
    if (record != nullptr && record->width > 0) width = record->width;
    // The limit is applied again here because the default width has not passed through
    // SetColumnWidth.
    return width > kMaxShownColumnWidth ? kMaxShownColumnWidth : width;
}

void SetColumnDecimals(int32_t column, int8_t decimals)
{
    if (!EnsureColumnProperties(column)) return;
    // A value equal to the default follows later changes of the default.
    Record(column)->decimals = decimals == StoreDefaultDecimals ? static_cast<int8_t>(-1) : decimals;
    Modified();
}

int8_t GetColumnDecimals(int32_t column)
{
    const ColumnProperties* record = Record(column);
    // Zero is a real setting here, unlike for the width; only negative values fall back to the
    // default.
    if (record != nullptr && record->decimals >= 0) return record->decimals;
    return StoreDefaultDecimals;
}

void SetColumnFlags(int32_t column, uint8_t style)
{
    if (!EnsureColumnProperties(column)) return;
    Record(column)->style = style;
}

bool GetColumnFlags(int32_t column, uint8_t& style)
{
    style = 0;
    const ColumnProperties* record = Record(column);
    if (record == nullptr) return false;
    style = record->style;
    return true;
}

void SetColumnType(int32_t column, uint8_t type)
{
    // A column without a record already reads as general, so no record is allocated to say so.
    if (Record(column) == nullptr && type == kColumnGeneral) return;
    if (!EnsureColumnProperties(column)) return;
    Record(column)->dataType = type;
    Modified();
}

uint8_t GetColumnType(int32_t column)
{
    const ColumnProperties* record = Record(column);
    return record != nullptr ? record->dataType : kColumnGeneral;
}

void SetColumnAlignment(int32_t column, uint8_t alignment)
{
    if (!EnsureColumnProperties(column)) return;
    Record(column)->alignment = alignment;
    Modified();
}

uint8_t GetColumnAlignment(int32_t column)
{
    const ColumnProperties* record = Record(column);
    return record != nullptr ? record->alignment : DefaultColumnAlignment;
}

void SetColumnFillFormula(int32_t column, WideView text)
{
    if (!EnsureColumnProperties(column)) return;
    ColumnProperties* record = Record(column);
    // The old expression is released before the new text is copied, so the text must not point
    // into this column's own stored expression. An empty text, or a failed allocation, leaves the
    // column without one.
    FreeFill(*record);
    const uint32_t n = text.length();
    if (n > 0) {
        void* block = nullptr;
        const uint32_t capacity = n + 1;
        if (ALLOCATE(&block, static_cast<int32_t>(capacity * sizeof(WCHAR)))) {
            record->fillExpression = static_cast<WCHAR*>(block);
            record->fillCapacity = capacity;
            CopyString(WideSpan(record->fillExpression, capacity), text);
        }
    }
    Modified();
}

void GetColumnFillFormula(int32_t column, WideSpan text)
{
    const ColumnProperties* record = Record(column);
    if (record == nullptr || record->fillExpression == nullptr) {
        text.terminate(0);
        return;
    }
    CopyString(text, WideView(record->fillExpression, record->fillCapacity));
}

void StoreColumnFormulaCode(int32_t column, const uint8_t* code, uint16_t length)
{
    if (!EnsureColumnProperties(column)) return;
    ColumnProperties* record = Record(column);
    // The old code is released first, so the code passed in must not be this column's stored
    // block. Length 0 or a null pointer thus simply removes the formula.
    FreeFormula(*record);
    if (length > 0 && code != nullptr) {
        // Longer code is cut to the limit, which also bounds what GetColumnFormulaCode later
        // copies out.
        if (length > kCellCodeMax) length = kCellCodeMax;
        void* block = nullptr;
        if (ALLOCATE(&block, length)) {
            std::memcpy(block, code, length);
            record->formula = static_cast<uint8_t*>(block);
            record->formulaLength = length;
            // Raised only once the code is really stored; removing a formula does not lower it
            // again.
            if (column > LastUsedColumn) LastUsedColumn = column;
        }
    }
    Modified();
}

// The caller's buffer must have room for kCellCodeMax bytes, as no capacity is passed. This read
// can also change the record: a stored empty code is freed on the way.
bool GetColumnFormulaCode(int32_t column, uint8_t* code, uint16_t& length)
{
    length = 0;
    ColumnProperties* record = Record(column);
    if (record == nullptr || record->formula == nullptr || record->formulaLength == 0) return false;
    if (record->formula[0] == fc::kEmpty) {
        // An empty code is no formula; it goes at once.
        FreeFormula(*record);
        return false;
    }
    std::memcpy(code, record->formula, record->formulaLength);
    length = record->formulaLength;
    return true;
}

// Applies the same test as GetColumnFormulaCode but leaves an empty code in place.
bool HasColumnFormula(int32_t column)
{
    const ColumnProperties* record = Record(column);
    return record != nullptr && record->formula != nullptr && record->formulaLength > 0 &&
           record->formula[0] != fc::kEmpty;
}

void SetColumnFormula(int32_t column, WideView text)
{
    uint8_t code[kFormulaCodeCapacity] = {};
    uint16_t length = 0;
    CompileFormula(0, column, 1, text, code, kFormulaCodeCapacity, length);
    // An empty result becomes length 0, so that storing it clears the column's formula instead of
    // keeping a code that means nothing.
    if (length == 0 || code[0] == fc::kEmpty) length = 0;
    StoreColumnFormulaCode(column, code, length);
}

bool GetColumnFormulaText(int32_t column, WideSpan text)
{
    uint8_t code[kCellRecordCodeCapacity];
    uint16_t length = 0;
    if (!GetColumnFormulaCode(column, code, length)) {
        text.terminate(0);
        return false;
    }
    ListCellCode(column, 1, length, code, text);
    return true;
}
