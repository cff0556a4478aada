#include "app/document/undo_journal.h"

#include "app/base/file_layer.h"
#include "app/base/module_exit.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/sorting.h"
#include "app/base/temp_paths.h"
#include "app/document/command_states.h"
#include "app/document/pending.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/row_operations.h"
#include "app/worksheet/row_sort.h"
#include "app/worksheet/worksheet_store.h"

#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// A cell record after its size field: row, column, attribute word, length,
// content, two filler bytes. The largest content is the longest cell text
// as a text constant, which is a few bytes above kCellCodeMax.
constexpr uint32_t kCellRecordFixed = 12;
constexpr uint32_t kLargestCellRecord = kCellRecordFixed + kCellRecordCodeCapacity;
constexpr uint32_t kFillCapacity = kNameCapacity;
// A size field with this bit set begins a run of number cells instead:
// column (2 bytes), first row (4), count (4), then the values, the
// attribute words and the decimals bytes of the run, each as a block in the
// machine's own order (the file never outlives the process).
constexpr uint32_t kNumberRunMark = 0x80000000u;
constexpr uint32_t kNumberRunFixed = 10;
constexpr uint32_t kNumberRunCellBytes = sizeof(double) + sizeof(uint16_t) + sizeof(uint8_t);
constexpr size_t kWriteBufferSize = 64 * 1024;

// What a code saves when its step opens, and what undoing it does.
enum class Saves : uint8_t
{
    OneCell,          // the edited cell, in memory
    Nothing,          // the code needs no copy and no file
    MovedFormulas,    // nothing at first; the worksheet adds the formulas it rewrites
    CellBlock,        // the cells of the block (a, b)-(c, d)
    AddedCells,       // the cells the operation adds itself
    RowsThenCells,    // row words of rows a..a+b-1, then their cells
    ColumnsThenCells, // the properties of columns a..a+b-1, then their cells
    Widths,           // the widths of columns a..b
    RowOrder,         // the sort's permutation, c bytes
    RowAndCellWords,  // rows b..d: the row word, then the words of columns a..c
    CellWords,        // columns a..c, rows b..d: the cells' words
};
enum class Undoes : uint8_t
{
    OneCell,
    Cells,
    DeleteInsertedRows,    // DeleteRows(a, b)
    DeleteInsertedColumns, // DeleteColumns(a, b)
    DeleteAppendedColumns, // DeleteColumns(a, b - a + 1)
    DeleteAppendedRows,    // DeleteRows(a, b - a + 1)
    InsertRowsBack,
    InsertColumnsBack,
    Widths,
    RowOrder,
    RowAndCellWords,
    CellWords,
};
struct UndoCode
{
    int32_t Code;
    Saves Saved;
    Undoes Undone;
};
// The one table of the codes; a code not in it is refused.
constexpr UndoCode kUndoCodes[] = {
    {kUndoCellSecondPane, Saves::OneCell, Undoes::OneCell},
    {kUndoDataTool, Saves::CellBlock, Undoes::Cells},
    {kUndoInsertRows, Saves::MovedFormulas, Undoes::DeleteInsertedRows},
    {kUndoInsertColumns, Saves::MovedFormulas, Undoes::DeleteInsertedColumns},
    {kUndoDeleteRows, Saves::RowsThenCells, Undoes::InsertRowsBack},
    {kUndoDeleteColumns, Saves::ColumnsThenCells, Undoes::InsertColumnsBack},
    {kUndoDeleteCells, Saves::CellBlock, Undoes::Cells},
    {kUndoCutCells, Saves::CellBlock, Undoes::Cells},
    {kUndoPaste, Saves::AddedCells, Undoes::Cells},
    {kUndoFillColumn, Saves::AddedCells, Undoes::Cells},
    {kUndoColumnWidth, Saves::Widths, Undoes::Widths},
    {kUndoMerge, Saves::AddedCells, Undoes::Cells},
    {kUndoMergeColumns, Saves::Nothing, Undoes::DeleteAppendedColumns},
    {kUndoMergeRows, Saves::Nothing, Undoes::DeleteAppendedRows},
    {kUndoReplace, Saves::AddedCells, Undoes::Cells},
    {kUndoSortRows, Saves::RowOrder, Undoes::RowOrder},
    {kUndoFillSeries, Saves::CellBlock, Undoes::Cells},
    {kUndoExcludeRows, Saves::RowAndCellWords, Undoes::RowAndCellWords},
    {kUndoIncludeRows, Saves::RowAndCellWords, Undoes::RowAndCellWords},
    {kUndoExcludeCells, Saves::CellWords, Undoes::CellWords},
    {kUndoIncludeCells, Saves::CellWords, Undoes::CellWords},
    {kUndoFormatCells, Saves::CellWords, Undoes::CellWords},
};

const UndoCode* FindCode(int32_t code)
{
    const int32_t magnitude = code < 0 ? -code : code;
    for (const UndoCode& entry : kUndoCodes)
        if (entry.Code == magnitude) return &entry;
    return nullptr;
}

struct UndoStep
{
    UndoStep* Older;
    FileRecord* File;
    // Bytes not yet written to the file: Unwritten[0, Used).
    std::unique_ptr<uint8_t[]> Unwritten;
    uint32_t Used;
    // A write of this step failed: it can no longer be undone whole.
    bool Failed;
    // The single-cell copy (the record without its size field).
    std::vector<uint8_t> Memory;
    int32_t Code;
    int32_t Values[6];
    // Bytes recorded in the file.
    uint64_t Bytes;
};

UndoStep* g_newest = nullptr;
uint32_t g_count = 0;
uint32_t g_failFileCountdown = 0;

bool Flush(UndoStep& step)
{
    if (step.Used == 0 || step.Failed) return !step.Failed;
    if (WriteFileBytes(step.File, step.Unwritten.get(), step.Used) != step.Used) step.Failed = true;
    step.Used = 0;
    return !step.Failed;
}

// Room for count more bytes in the buffer (written out first when it is
// full); nil when the step cannot take them.
uint8_t* Reserve(UndoStep& step, size_t count)
{
    if (step.File == nullptr || step.Failed || count > kWriteBufferSize) return nullptr;
    if (!step.Unwritten) {
        step.Unwritten.reset(new (std::nothrow) uint8_t[kWriteBufferSize]);
        if (!step.Unwritten) {
            step.Failed = true;
            return nullptr;
        }
    }
    if (step.Used + count > kWriteBufferSize && !Flush(step)) return nullptr;
    uint8_t* at = step.Unwritten.get() + step.Used;
    step.Used += static_cast<uint32_t>(count);
    step.Bytes += count;
    return at;
}

bool Put(UndoStep& step, const void* bytes, size_t count)
{
    uint8_t* at = Reserve(step, count);
    if (at == nullptr) return false;
    std::memcpy(at, bytes, count);
    return true;
}

bool PutU32(UndoStep& step, uint32_t value)
{
    const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return Put(step, b, 4);
}

bool PutU16(UndoStep& step, uint16_t value)
{
    const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return Put(step, b, 2);
}

bool GetBytes(UndoStep& step, void* bytes, uint32_t count)
{
    return ReadFileBytes(step.File, static_cast<uint8_t*>(bytes), count) == count;
}

bool GetU32(UndoStep& step, uint32_t& value)
{
    uint8_t b[4] = {};
    if (!GetBytes(step, b, 4)) return false;
    value = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool GetU16(UndoStep& step, uint16_t& value)
{
    uint8_t b[2] = {};
    if (!GetBytes(step, b, 2)) return false;
    value = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

void FreeStep(UndoStep* step)
{
    // Its file has no name: closing it removes it.
    AbandonDiskFile(step->File);
    delete step;
}

FileRecord* MakeJournalFile()
{
    if (g_failFileCountdown > 0 && --g_failFileCountdown == 0) return nullptr;
    return CreateUnlinkedScratchFile(false);
}

// The record of one cell state, without its size field.
void BuildCellRecord(int32_t column, int32_t row, uint16_t attributes, const uint8_t* content,
                     uint16_t length, std::vector<uint8_t>& record)
{
    record.resize(kCellRecordFixed + length);
    uint8_t* p = record.data();
    const uint32_t r = static_cast<uint32_t>(row);
    p[0] = static_cast<uint8_t>(r);
    p[1] = static_cast<uint8_t>(r >> 8);
    p[2] = static_cast<uint8_t>(r >> 16);
    p[3] = static_cast<uint8_t>(r >> 24);
    const uint16_t c = static_cast<uint16_t>(column);
    p[4] = static_cast<uint8_t>(c);
    p[5] = static_cast<uint8_t>(c >> 8);
    p[6] = static_cast<uint8_t>(attributes);
    p[7] = static_cast<uint8_t>(attributes >> 8);
    p[8] = static_cast<uint8_t>(length);
    p[9] = static_cast<uint8_t>(length >> 8);
    if (length > 0) std::memcpy(p + 10, content, length);
    p[10 + length] = 0;
    p[11 + length] = 0;
}

// Puts one record (without its size field) back into the sheet; false for
// a record whose fields do not agree with its size.
bool PutBackCellRecord(const uint8_t* p, uint32_t size)
{
    if (size < kCellRecordFixed) return false;
    const int32_t row = static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) |
                                             (static_cast<uint32_t>(p[3]) << 24));
    const int32_t column = static_cast<int16_t>(p[4] | (p[5] << 8));
    const uint16_t attributes = static_cast<uint16_t>(p[6] | (p[7] << 8));
    const uint16_t length = static_cast<uint16_t>(p[8] | (p[9] << 8));
    if (kCellRecordFixed + length != size) return false;
    if (length == 0)
        ClearCell(column, row);
    else
        PutCellRecord(column, row, p + 10, length);
    SetCellAttributes(column, row, attributes);
    return true;
}

// The run whose size field was read: every cell of it put back as the
// number it held, with its attribute word; false for a run whose fields do
// not agree with its size.
bool RestoreNumberRun(UndoStep& step, uint32_t size)
{
    uint8_t head[kNumberRunFixed];
    if (size < kNumberRunFixed || !GetBytes(step, head, kNumberRunFixed)) return false;
    const int32_t column = static_cast<int16_t>(head[0] | (head[1] << 8));
    const int32_t firstRow = static_cast<int32_t>(head[2] | (head[3] << 8) | (head[4] << 16) |
                                                  (static_cast<uint32_t>(head[5]) << 24));
    const uint32_t count = head[6] | (head[7] << 8) | (head[8] << 16) | (static_cast<uint32_t>(head[9]) << 24);
    if (count == 0 || count > kUndoNumberRunLimit || size != kNumberRunFixed + count * kNumberRunCellBytes)
        return false;
    std::vector<uint8_t> cells(count * kNumberRunCellBytes);
    if (!GetBytes(step, cells.data(), static_cast<uint32_t>(cells.size()))) return false;
    const uint8_t* values = cells.data();
    const uint8_t* words = values + count * sizeof(double);
    const uint8_t* decimals = words + count * sizeof(uint16_t);
    for (uint32_t i = 0; i < count; ++i) {
        double value = 0;
        uint16_t attributes = 0;
        std::memcpy(&value, values + i * sizeof(double), sizeof value);
        std::memcpy(&attributes, words + i * sizeof(uint16_t), sizeof attributes);
        uint8_t code[kNumberConstantLength];
        const int32_t row = firstRow + static_cast<int32_t>(i);
        PutCellRecord(column, row, code, BuildNumberConstant(value, decimals[i], code));
        SetCellAttributes(column, row, attributes);
    }
    return true;
}

bool RestoreNextUndoCell(UndoStep& step)
{
    uint32_t size = 0;
    if (!GetU32(step, size) || size == 0) return false;
    if ((size & kNumberRunMark) != 0) return RestoreNumberRun(step, size & ~kNumberRunMark);
    if (size > kLargestCellRecord) return false;
    uint8_t record[kLargestCellRecord];
    if (!GetBytes(step, record, size)) return false;
    return PutBackCellRecord(record, size);
}

void RestoreAllUndoCells(UndoStep& step)
{
    while (RestoreNextUndoCell(step)) {
    }
}

bool SaveColumnGroup(UndoStep& step, int32_t column)
{
    uint8_t flags = 0;
    GetColumnFlags(column, flags);
    WCHAR fill[kFillCapacity] = {};
    GetColumnFillFormula(column, WideSpan(fill));
    const uint32_t characters = StringLength(WideView(fill));
    uint8_t code[kCellRecordCodeCapacity] = {};
    uint16_t length = 0;
    if (!HasColumnFormula(column) || !GetColumnFormulaCode(column, code, length)) length = 0;
    bool ok =
        PutU32(step, static_cast<uint32_t>(GetColumnWidth(column))) &&
        PutU32(step, static_cast<uint32_t>(static_cast<int32_t>(GetColumnDecimals(column)))) &&
        PutU32(step, static_cast<uint32_t>(
                         static_cast<int32_t>(static_cast<int8_t>(GetColumnAlignment(column))))) &&
        Put(step, &flags, 1);
    // The data type goes with the other properties: a date column must
    // come back as a date column.
    const uint8_t type = GetColumnType(column);
    ok = ok && Put(step, &type, 1) && PutU32(step, 2 * (characters + 1));
    for (uint32_t i = 0; ok && i <= characters; ++i)
        ok = PutU16(step, fill[i]);
    return ok && PutU32(step, length) && (length == 0 || Put(step, code, length));
}

bool RestoreColumnGroup(UndoStep& step, int32_t column)
{
    uint32_t width = 0, decimals = 0, alignment = 0, textBytes = 0, length = 0;
    uint8_t flags = 0, type = 0;
    if (!GetU32(step, width) || !GetU32(step, decimals) || !GetU32(step, alignment) ||
        !GetBytes(step, &flags, 1) || !GetBytes(step, &type, 1) || !GetU32(step, textBytes))
        return false;
    if (textBytes < 2 || textBytes % 2 != 0 || textBytes / 2 > kFillCapacity) return false;
    WCHAR fill[kFillCapacity] = {};
    for (uint32_t i = 0; i < textBytes / 2; ++i) {
        uint16_t unit = 0;
        if (!GetU16(step, unit)) return false;
        fill[i] = unit;
    }
    fill[kFillCapacity - 1] = 0;
    if (!GetU32(step, length) || length > kCellRecordCodeCapacity) return false;
    uint8_t code[kCellRecordCodeCapacity] = {};
    if (length > 0 && !GetBytes(step, code, length)) return false;
    SetColumnWidth(column, static_cast<int16_t>(width));
    SetColumnDecimals(column, static_cast<int8_t>(decimals));
    SetColumnAlignment(column, static_cast<uint8_t>(alignment));
    SetColumnFlags(column, flags);
    SetColumnType(column, type);
    SetColumnFillFormula(column, WideView(fill));
    StoreColumnFormulaCode(column, code, static_cast<uint16_t>(length));
    return true;
}

bool SaveRowAndCellWords(UndoStep& step)
{
    const int32_t* v = step.Values;
    for (int32_t r = v[1]; r <= v[3]; ++r) {
        uint16_t word = 0;
        GetRowAttributes(r, word);
        if (!PutU16(step, word)) return false;
        for (int32_t c = v[0]; c <= v[2]; ++c) {
            GetCellAttributes(c, r, word);
            if (!PutU16(step, word)) return false;
        }
    }
    return true;
}

bool SaveCellWords(UndoStep& step)
{
    const int32_t* v = step.Values;
    for (int32_t c = v[0]; c <= v[2]; ++c) {
        for (int32_t r = v[1]; r <= v[3]; ++r) {
            uint16_t word = 0;
            GetCellAttributes(c, r, word);
            if (!PutU16(step, word)) return false;
        }
    }
    return true;
}

bool SaveStep(UndoStep& step, const UndoCode& entry)
{
    int32_t* v = step.Values;
    switch (entry.Saved) {
    case Saves::OneCell:
        return RecordCellForUndo(step.Code < 0 ? v[2] + v[3] : v[4] + v[5], v[0] + v[1]);
    case Saves::Nothing:
    case Saves::MovedFormulas:
        // Without a file the worksheet cannot record the formulas it
        // rewrites, and clears the journal if there are any.
        return true;
    case Saves::AddedCells: return step.File != nullptr;
    case Saves::CellBlock: {
        // Deleting or cutting empties cells: those beyond the used part
        // were empty and stay so, and a whole column is not walked.
        int32_t lastColumn = v[2], lastRow = v[3];
        if (step.Code == kUndoDeleteCells || step.Code == kUndoCutCells) {
            UpdateUsedExtent();
            if (lastColumn > LastUsedColumn) lastColumn = LastUsedColumn;
            if (lastRow > LastUsedRow) lastRow = LastUsedRow;
        }
        return step.File != nullptr && RecordCellRangeForUndo(v[0], v[1], lastColumn, lastRow);
    }
    case Saves::RowsThenCells: {
        if (step.File == nullptr || v[1] <= 0) return step.File != nullptr;
        for (int32_t r = v[0]; r < v[0] + v[1] && r <= kLastRow; ++r) {
            uint16_t word = 0;
            GetRowAttributes(r, word);
            if (!PutU16(step, word)) return false;
        }
        UpdateUsedExtent();
        int32_t lastRow = v[0] + v[1] - 1;
        if (lastRow > LastUsedRow) lastRow = LastUsedRow;
        return RecordCellRangeForUndo(0, v[0], LastUsedColumn, lastRow);
    }
    case Saves::ColumnsThenCells: {
        if (step.File == nullptr || v[1] <= 0) return step.File != nullptr;
        for (int32_t c = v[0]; c < v[0] + v[1] && c <= kLastColumn; ++c)
            if (!SaveColumnGroup(step, c)) return false;
        UpdateUsedExtent();
        int32_t lastColumn = v[0] + v[1] - 1;
        if (lastColumn > LastUsedColumn) lastColumn = LastUsedColumn;
        return RecordCellRangeForUndo(v[0], 0, lastColumn, LastUsedRow);
    }
    case Saves::Widths:
        if (step.File == nullptr) return false;
        for (int32_t c = v[0]; c <= v[1]; ++c)
            if (!PutU32(step, static_cast<uint32_t>(GetColumnWidth(c)))) return false;
        return true;
    case Saves::RowOrder: {
        const uint32_t* permutation = nullptr;
        uint32_t byteSize = 0;
        GetSortPermutation(permutation, byteSize);
        if (step.File == nullptr || permutation == nullptr || v[2] <= 0 ||
            byteSize != static_cast<uint32_t>(v[2]))
            return false;
        for (uint32_t i = 0; i < byteSize / 4; ++i)
            if (!PutU32(step, permutation[i])) return false;
        return true;
    }
    case Saves::RowAndCellWords: return step.File != nullptr && SaveRowAndCellWords(step);
    case Saves::CellWords: return step.File != nullptr && SaveCellWords(step);
    }
    return false;
}

void UndoStepNow(UndoStep& step, const UndoCode& entry)
{
    const int32_t* v = step.Values;
    switch (entry.Undone) {
    case Undoes::OneCell: {
        if (!step.Memory.empty())
            PutBackCellRecord(step.Memory.data(), static_cast<uint32_t>(step.Memory.size()));
        int32_t state[6];
        for (int i = 0; i < 6; ++i)
            state[i] = v[i];
        SetDataWindowCursorState(state);
        return;
    }
    case Undoes::Cells: RestoreAllUndoCells(step); return;
    case Undoes::DeleteInsertedRows:
        DeleteRows(v[0], v[1], false);
        if (step.File != nullptr) RestoreAllUndoCells(step);
        return;
    case Undoes::DeleteInsertedColumns:
        DeleteColumns(v[0], v[1], false);
        if (step.File != nullptr) RestoreAllUndoCells(step);
        return;
    case Undoes::DeleteAppendedColumns: DeleteColumns(v[0], v[1] - v[0] + 1, false); return;
    case Undoes::DeleteAppendedRows: DeleteRows(v[0], v[1] - v[0] + 1, false); return;
    case Undoes::InsertRowsBack:
        InsertRows(v[0], v[1], false);
        for (int32_t r = v[0]; r < v[0] + v[1] && r <= kLastRow; ++r) {
            uint16_t word = 0;
            if (!GetU16(step, word)) return;
            SetRowAttributes(r, word);
        }
        RestoreAllUndoCells(step);
        return;
    case Undoes::InsertColumnsBack:
        InsertColumns(v[0], v[1], false);
        for (int32_t c = v[0]; c < v[0] + v[1] && c <= kLastColumn; ++c)
            if (!RestoreColumnGroup(step, c)) return;
        RestoreAllUndoCells(step);
        return;
    case Undoes::Widths:
        for (int32_t c = v[0]; c <= v[1]; ++c) {
            uint32_t width = 0;
            if (!GetU32(step, width)) return;
            SetColumnWidth(c, static_cast<int16_t>(width));
        }
        return;
    case Undoes::RowOrder: {
        std::vector<uint32_t> permutation;
        try {
            permutation.resize(static_cast<uint32_t>(v[2]) / 4);
        } catch (const std::bad_alloc&) {
            return;
        }
        for (uint32_t& entryValue : permutation)
            if (!GetU32(step, entryValue)) return;
        RestoreRowOrder(permutation.data(), v[0], v[1]);
        return;
    }
    case Undoes::RowAndCellWords:
        for (int32_t r = v[1]; r <= v[3]; ++r) {
            uint16_t word = 0;
            if (!GetU16(step, word)) return;
            SetRowAttributes(r, word);
            for (int32_t c = v[0]; c <= v[2]; ++c) {
                if (!GetU16(step, word)) return;
                SetCellAttributes(c, r, word);
            }
        }
        return;
    case Undoes::CellWords:
        for (int32_t c = v[0]; c <= v[2]; ++c) {
            for (int32_t r = v[1]; r <= v[3]; ++r) {
                uint16_t word = 0;
                if (!GetU16(step, word)) return;
                SetCellAttributes(c, r, word);
            }
        }
        return;
    }
}

// The newest step, with every byte of it on disk; a step whose bytes could
// not all be written empties the journal.
UndoStep* WrittenNewest()
{
    if (g_newest == nullptr) return nullptr;
    if (g_newest->File != nullptr && !Flush(*g_newest)) {
        ClearUndoJournal();
        return nullptr;
    }
    return g_newest;
}

bool RecordStepForWorksheet(int32_t operation, const int32_t (&values)[6])
{
    return RecordUndoStep(operation, values[0], values[1], values[2], values[3], values[4],
                          values[5]);
}

} // namespace

void InitUndoJournalModule()
{
    ClearUndoJournal();
    static bool registered = false;
    if (!registered) {
        registered = true;
        RegisterModuleExit(ClearUndoJournal);
    }
}

namespace {

// Opens the step of the code; with copies it saves what the code needs,
// else it only makes the step's file for the caller's records.
bool OpenUndoStep(int32_t code, const int32_t (&values)[6], bool copies)
{
    const UndoCode* entry = FindCode(code);
    bool ok = entry != nullptr && (copies || entry->Undone == Undoes::Cells);
    // The step before is complete now: its bytes go to disk, and one that
    // cannot be written whole takes the journal with it.
    if (ok && g_newest != nullptr && g_newest->File != nullptr && !Flush(*g_newest))
        ClearUndoJournal();
    UndoStep* step = ok ? new (std::nothrow) UndoStep{} : nullptr;
    if (step == nullptr) {
        ClearUndoJournal();
        ApplyCommandStates(false);
        return false;
    }
    if (entry->Saved != Saves::OneCell && entry->Saved != Saves::Nothing)
        step->File = MakeJournalFile();
    step->Older = g_newest;
    step->Code = code;
    for (int i = 0; i < 6; ++i)
        step->Values[i] = values[i];
    g_newest = step;
    ++g_count;
    if (g_count > kUndoStepLimit) {
        UndoStep* before = g_newest;
        while (before->Older != nullptr && before->Older->Older != nullptr)
            before = before->Older;
        FreeStep(before->Older);
        before->Older = nullptr;
        --g_count;
    }
    ok = (copies ? SaveStep(*step, *entry) : step->File != nullptr) && !step->Failed;
    if (!ok) ClearUndoJournal();
    ApplyCommandStates(false);
    return ok;
}

} // namespace

bool RecordUndoStep(int32_t code, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f)
{
    if (code == 0) {
        ClearUndoJournal();
        return true;
    }
    return OpenUndoStep(code, {a, b, c, d, e, f}, true);
}

bool RecordUndoStepOfChangedCells(int32_t code, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                                  int32_t f)
{
    return OpenUndoStep(code, {a, b, c, d, e, f}, false);
}

bool RecordFormulaForUndo(int32_t column, int32_t row, uint16_t attributes, const uint8_t* content,
                          uint16_t length)
{
    if (column < 0) return true;
    if (g_newest == nullptr || length > kCellRecordCodeCapacity ||
        (length > 0 && content == nullptr))
        return false;
    UndoStep& step = *g_newest;
    const int32_t magnitude = step.Code < 0 ? -step.Code : step.Code;
    if (step.File == nullptr) {
        if (magnitude != kUndoCellSecondPane) return false;
        try {
            BuildCellRecord(column, row, attributes, content, length, step.Memory);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    // Built in the buffer: this runs once for every cell of a deleted column.
    const uint32_t size = kCellRecordFixed + length;
    uint8_t* p = Reserve(step, 4 + size);
    if (p == nullptr) return false;
    const uint32_t r = static_cast<uint32_t>(row);
    const uint16_t c = static_cast<uint16_t>(column);
    p[0] = static_cast<uint8_t>(size);
    p[1] = static_cast<uint8_t>(size >> 8);
    p[2] = 0;
    p[3] = 0;
    p[4] = static_cast<uint8_t>(r);
    p[5] = static_cast<uint8_t>(r >> 8);
    p[6] = static_cast<uint8_t>(r >> 16);
    p[7] = static_cast<uint8_t>(r >> 24);
    p[8] = static_cast<uint8_t>(c);
    p[9] = static_cast<uint8_t>(c >> 8);
    p[10] = static_cast<uint8_t>(attributes);
    p[11] = static_cast<uint8_t>(attributes >> 8);
    p[12] = static_cast<uint8_t>(length);
    p[13] = static_cast<uint8_t>(length >> 8);
    // Most cells are numbers: a copy of known size is a few moves, where
    // one of any size starts a string instruction.
    if (length == kNumberConstantLength)
        std::memcpy(p + 14, content, kNumberConstantLength);
    else if (length > 0)
        std::memcpy(p + 14, content, length);
    p[14 + length] = 0;
    p[15 + length] = 0;
    return true;
}

bool RecordCellForUndo(int32_t column, int32_t row)
{
    if (column < 0) return true;
    // A number cell's record is its number constant: written here from the
    // number, without the whole record of the cell, as RecordFormulaForUndo
    // writes the constant's bytes.
    double value = 0;
    uint8_t decimals = 0;
    uint16_t attributes = 0;
    if (ReadCellNumber(column, row, value, decimals, attributes)) {
        if (g_newest == nullptr || g_newest->File == nullptr) {
            uint8_t code[kNumberConstantLength];
            return RecordFormulaForUndo(column, row, attributes, code, BuildNumberConstant(value, decimals, code));
        }
        constexpr uint32_t size = kCellRecordFixed + kNumberConstantLength;
        uint8_t* p = Reserve(*g_newest, 4 + size);
        if (p == nullptr) return false;
        const uint32_t r = static_cast<uint32_t>(row);
        const uint16_t c = static_cast<uint16_t>(column);
        const uint64_t bits = std::bit_cast<uint64_t>(value);
        const uint8_t record[4 + size] = {
            static_cast<uint8_t>(size), 0, 0, 0,
            static_cast<uint8_t>(r), static_cast<uint8_t>(r >> 8), static_cast<uint8_t>(r >> 16),
            static_cast<uint8_t>(r >> 24), static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
            static_cast<uint8_t>(attributes), static_cast<uint8_t>(attributes >> 8),
            static_cast<uint8_t>(kNumberConstantLength), 0,
            kNumberConstant, decimals,
            static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
            static_cast<uint8_t>(bits >> 24), static_cast<uint8_t>(bits >> 32), static_cast<uint8_t>(bits >> 40),
            static_cast<uint8_t>(bits >> 48), static_cast<uint8_t>(bits >> 56),
            0, 0, 0};
        std::memcpy(p, record, sizeof record);
        return true;
    }
    CellRecord record;
    if (!ReadCellRecord(column, row, record, false))
        return RecordFormulaForUndo(column, row, 0, nullptr, 0);
    return RecordFormulaForUndo(column, row, record.attributes, record.code, record.codeLength);
}

bool RecordNumberRunForUndo(int32_t column, int32_t firstRow, uint32_t count, const double* values,
                            const uint8_t* decimals, const uint16_t* attributes)
{
    if (column < 0 || count == 0) return true;
    if (g_newest == nullptr || g_newest->File == nullptr || count > kUndoNumberRunLimit) return false;
    const uint32_t size = kNumberRunFixed + count * kNumberRunCellBytes;
    uint8_t* p = Reserve(*g_newest, 4 + size);
    if (p == nullptr) return false;
    const uint32_t mark = kNumberRunMark | size;
    const uint32_t r = static_cast<uint32_t>(firstRow);
    const uint16_t c = static_cast<uint16_t>(column);
    const uint8_t head[4 + kNumberRunFixed] = {
        static_cast<uint8_t>(mark), static_cast<uint8_t>(mark >> 8), static_cast<uint8_t>(mark >> 16),
        static_cast<uint8_t>(mark >> 24), static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
        static_cast<uint8_t>(r), static_cast<uint8_t>(r >> 8), static_cast<uint8_t>(r >> 16),
        static_cast<uint8_t>(r >> 24), static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
        static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)};
    std::memcpy(p, head, sizeof head);
    p += sizeof head;
    std::memcpy(p, values, count * sizeof(double));
    p += count * sizeof(double);
    std::memcpy(p, attributes, count * sizeof(uint16_t));
    p += count * sizeof(uint16_t);
    std::memcpy(p, decimals, count);
    return true;
}

bool RecordCellRangeForUndo(int32_t column1, int32_t row1, int32_t column2, int32_t row2)
{
    for (int32_t r = row1; r <= row2; ++r) {
        // A row without cells records each of its cells as empty, without
        // asking the store for every one.
        const bool used = IsRowUsed(r);
        for (int32_t c = column1; c <= column2; ++c) {
            const bool ok =
                used ? RecordCellForUndo(c, r) : RecordFormulaForUndo(c, r, 0, nullptr, 0);
            if (!ok) return false;
        }
    }
    return true;
}

void UndoLastStep()
{
    UndoStep* step = WrittenNewest();
    if (step == nullptr) return;
    const CursorKind before = SetCursorKind(1);
    if (step->File != nullptr) SeekDiskFile(step->File, 0, 0);
    const UndoCode* entry = FindCode(step->Code);
    if (entry != nullptr) UndoStepNow(*step, *entry);
    g_newest = step->Older;
    FreeStep(step);
    --g_count;
    BumpChangeCounter();
    SetCursorKind(before);
    ApplyCommandStates(false);
}

bool GetUndoOperation(int32_t& code)
{
    UndoStep* step = WrittenNewest();
    code = step == nullptr ? 0 : (step->Code < 0 ? -step->Code : step->Code);
    return step != nullptr;
}

void ClearUndoJournal()
{
    while (g_newest != nullptr) {
        UndoStep* older = g_newest->Older;
        FreeStep(g_newest);
        g_newest = older;
    }
    g_count = 0;
}

uint32_t UndoStepCount()
{
    return g_count;
}

uint64_t NewestUndoStepBytes()
{
    return g_newest == nullptr ? 0 : g_newest->Bytes;
}

void DropNewestUndoStep()
{
    UndoStep* step = g_newest;
    if (step == nullptr) return;
    g_newest = step->Older;
    FreeStep(step);
    --g_count;
    ApplyCommandStates(false);
}

WorksheetUndoJournal UndoJournalForWorksheet()
{
    return {RecordStepForWorksheet, RecordCellForUndo, RecordFormulaForUndo, DropNewestUndoStep};
}

void FailUndoJournalFile(uint32_t nth)
{
    g_failFileCountdown = nth;
}
