/*
 * Rearranges the worksheet by relinking cell nodes between row slots, or whole columns between
 * table entries, and then rewrites the formula references that the move made stale. An insertion
 * or deletion moves the cells together with their row words or column properties, updates
 * LastUsedRow or LastUsedColumn, and calls AdjustFormulasForBlockMove last. That order matters,
 * because the rewriting scans up to the new extent and expects formulas at their new places.
 * Inserting and deleting rows leaves row 0, the header row, where it is. Clearing a row or a
 * column moves nothing and rewrites no references.
 */
#include "app/worksheet/row_operations.h"

#include <cstring>

#include "app/base/messages.h"
#include "app/formula/formula_code.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/worksheet_store.h"
#include "app/worksheet/worksheet_store_nodes.h"

namespace {

void Modified() { DocumentHooks().SetDocumentModified(true); }

int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }

// Evaluates the cell in row 0, the column's header, and keeps only its shown text.
void ShownColumnName(int32_t column, WideSpan name)
{
    bool excluded = false;
    bool fromColumnFormula = false;
    double value = 0.0;
    EvaluateCell(true, true, column, 0, excluded, fromColumnFormula, value, name);
}

// Every column with cells gets the slots of rows first..last, so nodes can
// move within them without an allocation; false (nothing moved yet) when
// a slot block cannot be had.
bool EnsurePagesForRows(int32_t first, int32_t last)
{
    // An empty range counts as success. DeleteRows relies on this when the deletion reaches the
    // end of the extent: row 8, count 5 and last row 10 ask for rows 8..5.
    if (first > last) return true;
    for (int32_t c = 0; c <= LastUsedColumn; ++c) {
        if (ColumnPageTableEntry(c) == nullptr) continue;
        if (!EnsureCellSlots(c, first, last)) return false;
    }
    return true;
}

bool ColumnHasCells(int32_t column) { return ColumnHasNodes(column); }

// Frees the cells of rows first..last (within the extent) and zeroes their
// row words.
void FreeRows(int32_t first, int32_t last)
{
    for (int32_t c = 0; c <= LastUsedColumn; ++c) {
        if (ColumnPageTableEntry(c) == nullptr) continue;
        for (int32_t r = first; r <= last; ++r) DeleteCellNode(c, r);
    }
    uint16_t* words = RowAttributeTable();
    for (int32_t r = first; r <= last; ++r) words[r] = 0;
}

// The two entries of a column (cells and properties) move to another place.
void MoveColumnEntries(int32_t from, int32_t to)
{
    // Whatever the target entries pointed to is overwritten without being freed, so callers must
    // have emptied the target first. The source entries become null so that no two columns own the
    // same cells.
    ColumnPageTableEntry(to) = ColumnPageTableEntry(from);
    ColumnPropertiesEntry(to) = ColumnPropertiesEntry(from);
    ColumnPageTableEntry(from) = nullptr;
    ColumnPropertiesEntry(from) = nullptr;
}

} // namespace

// Row 0 is accepted here, so the headers can be emptied too. The rows below stay in place and
// formulas keep their references.
void ClearRowsFrom(int32_t row)
{
    if (!IsWorksheetStoreReady() || row < 0 || row > kLastRow) return;
    StampDataChange();
    for (int32_t c = 0; c <= LastUsedColumn; ++c) DeleteCellNode(c, row);
    RowAttributeTable()[row] = 0;
    Modified();
    BumpChangeCounter();
}

void ClearColumn(bool withProperties, int32_t column)
{
    if (!IsWorksheetStoreReady() || column < 0 || column > kLastColumn) return;
    if (withProperties) FreeColumnProperties(column);
    if (!ColumnHasCells(column)) {
        FreeColumnCells(column); // an empty page table may be left
        return;
    }
    NameString oldName;
    // The header is part of the cells about to be freed, so the old name has to be read now for
    // the hook call that follows the freeing.
    if (!withProperties) ShownColumnName(column, oldName);
    FreeColumnCells(column);
    if (!withProperties) DocumentHooks().SyncVariableWithColumn(oldName, column);
    BumpChangeCounter();
    Modified();
}

void InsertRows(int32_t row, int32_t count, bool recordUndo)
{
    if (!IsWorksheetStoreReady() || row < 1 || row > LastUsedRow || count <= 0) return;
    if (count > kLastRow) count = kLastRow;
    StampDataChange();
    UpdateUsedExtent();
    // No row that holds a cell may be pushed past the end of the sheet.
    for (int32_t r = Max(kSheetRows - count, row); r <= LastUsedRow; ++r) {
        if (IsRowUsed(r)) {
            ShowErrorMessage(WorksheetMainWindow, kRowsWouldLeaveSheetString);
            return;
        }
    }
    const int32_t last = Min(LastUsedRow + count, kLastRow);
    const int32_t first = Min(row + count, last);
    // All slots from the insertion point to the new last row are obtained before the first node
    // moves, so running out of memory leaves the sheet as it was.
    if (!EnsurePagesForRows(row, last)) {
        ShowOutOfMemoryError(WorksheetMainWindow);
        return;
    }
    for (int32_t c = 0; c <= LastUsedColumn; ++c) {
        if (ColumnPageTableEntry(c) == nullptr) continue;
        // The marks of the formula index have to follow the cells, because
        // AdjustFormulasForBlockMove finds the formulas through that index.
        CarryFormulaPages(c, first - count, last - count, first, last);
        ColumnSlots toSlots(c);
        ColumnSlots fromSlots(c);
        // Runs from the bottom up so that no source is overwritten before it has moved. With row
        // 5, count 3 and last row 10, rows 10..5 go to 13..8, and the slots of rows 5..7 are left
        // empty.
        for (int32_t r = last; r >= first; --r) {
            CellNode** to = toSlots.At(r);
            CellNode** from = fromSlots.At(r - count);
            if (to == nullptr || from == nullptr) continue;
            *to = *from;
            *from = nullptr;
        }
    }
    uint16_t* words = RowAttributeTable();
    if (last >= first)
        std::memmove(words + first, words + first - count,
                     static_cast<size_t>(last - first + 1) * sizeof(uint16_t));
    // The move copied the row words and left the old ones behind, so the inserted rows would
    // otherwise keep the attributes of the rows that were there.
    for (int32_t r = row; r <= Min(row + count - 1, kLastRow); ++r) words[r] = 0;
    // Must come before the formula pass, which scans only up to LastUsedRow and would miss
    // formulas that moved beyond the old extent.
    LastUsedRow = Min(LastUsedRow + count, kLastRow);
    AdjustFormulasForBlockMove(false, recordUndo, false, 0, row, kLastColumn, kLastRow, 0,
                               count);
    BumpChangeCounter();
    Modified();
}

void DeleteRows(int32_t row, int32_t count, bool recordUndo)
{
    if (!IsWorksheetStoreReady() || row < 1 || row > kLastRow || count <= 0) return;
    // Keeps the deleted run within the sheet, which also keeps the element counts of the memmove
    // and memset below from going negative or past the table.
    if (count > kSheetRows - row) count = kSheetRows - row;
    StampDataChange();
    UpdateUsedExtent();
    const int32_t oldLast = LastUsedRow;
    if (!EnsurePagesForRows(row, oldLast - count)) {
        ShowOutOfMemoryError(WorksheetMainWindow);
        return;
    }
    // The deleted rows go, then every row below moves up by count at once.
    FreeRows(row, Min(row + count - 1, Max(oldLast, row)));
    for (int32_t c = 0; c <= LastUsedColumn; ++c) {
        if (ColumnPageTableEntry(c) == nullptr) continue;
        CarryFormulaPages(c, row + count, oldLast, row, oldLast - count);
        ColumnSlots toSlots(c);
        ColumnSlots fromSlots(c);
        // Runs from the top down, the opposite of InsertRows, because the cells move up. With row
        // 5, count 3 and last row 10, rows 8..10 go to 5..7, whose own cells FreeRows has already
        // released.
        for (int32_t r = row; r + count <= oldLast; ++r) {
            CellNode** to = toSlots.At(r);
            CellNode** from = fromSlots.At(r + count);
            if (to == nullptr || from == nullptr) continue;
            *to = *from;
            *from = nullptr;
        }
    }
    uint16_t* words = RowAttributeTable();
    std::memmove(words + row, words + row + count,
                 static_cast<size_t>(kSheetRows - row - count) * sizeof(uint16_t));
    // The last count rows have nothing below them to take words from, so they start again with
    // zero.
    std::memset(words + kSheetRows - count, 0, static_cast<size_t>(count) * sizeof(uint16_t));
    // The extent never drops below the deletion point: row 8, count 5 and last row 10 give 8, not
    // 5.
    if (LastUsedRow > row) LastUsedRow = Max(LastUsedRow - count, row);
    const CellBlock deleted = {0, row, kLastColumn, Min(row + count - 1, kLastRow)};
    // When rows remain below the deleted ones, they are the moved block. Otherwise the block
    // passed is row..row - 1, which is empty, with a shift of 0, so only the references into the
    // deleted cells are dealt with.
    if (row + count <= kLastRow)
        AdjustFormulasForBlockMove(false, recordUndo, false, 0, row + count, kLastColumn,
                                   kLastRow, 0, -count, deleted);
    else
        AdjustFormulasForBlockMove(false, recordUndo, false, 0, row, kLastColumn, row - 1, 0,
                                   0, deleted);
    BumpChangeCounter();
    Modified();
}

void InsertColumns(int32_t column, int32_t count, bool recordUndo)
{
    if (!IsWorksheetStoreReady() || column < 0 || column > kLastColumn || count <= 0) return;
    if (count > kSheetColumns) count = kSheetColumns;
    UpdateUsedExtent();
    // Only columns from the insertion point on are shifted, and of these the last count ones would
    // leave the sheet, so the check starts at the larger of the two limits.
    for (int32_t c = Max(kSheetColumns - count, column); c <= kLastColumn; ++c) {
        if (IsColumnUsed(c)) {
            ShowErrorMessage(WorksheetMainWindow, kColumnsWouldLeaveSheetString);
            return;
        }
    }
    // What the pushed-out columns still hold (properties, empty pages) goes.
    for (int32_t c = Max(kSheetColumns - count, column); c <= kLastColumn; ++c) {
        DiscardColumnPropertiesRecord(ColumnPropertiesEntry(c));
        FreeColumnCells(c);
    }
    // Goes from the right so that each entry is moved on before its place is taken. With column 2
    // and count 2, column 2 ends up in 4 and column 3 in 5, leaving 2 and 3 with null entries.
    for (int32_t c = kLastColumn; c >= column + count; --c) MoveColumnEntries(c - count, c);
    LastUsedColumn = Min(LastUsedColumn + count, kLastColumn);
    AdjustFormulasForBlockMove(false, recordUndo, true, column, 0, kLastColumn, kLastRow,
                               count, 0);
    BumpChangeCounter();
    Modified();
}

void DeleteColumns(int32_t column, int32_t count, bool recordUndo)
{
    if (!IsWorksheetStoreReady() || column < 0 || column > kLastColumn || count <= 0) return;
    if (count > kSheetColumns - column) count = kSheetColumns - column;
    // Cells and properties are both released here, because MoveColumnEntries overwrites the
    // entries without freeing them.
    for (int32_t c = column; c < column + count; ++c) ClearColumn(true, c);
    for (int32_t c = column; c + count <= kLastColumn; ++c) MoveColumnEntries(c + count, c);
    if (LastUsedColumn > column) LastUsedColumn = Max(LastUsedColumn - count, column);
    const CellBlock deleted = {column, 0, column + count - 1, kLastRow};
    // Same split as in DeleteRows: if the deletion reaches the last column, the moved block
    // column..column - 1 is empty and only the deleted cells matter.
    if (column + count <= kLastColumn)
        AdjustFormulasForBlockMove(false, recordUndo, true, column + count, 0, kLastColumn,
                                   kLastRow, -count, 0, deleted);
    else
        AdjustFormulasForBlockMove(false, recordUndo, true, column, 0, column - 1, kLastRow, 0,
                                   0, deleted);
    BumpChangeCounter();
    Modified();
}

void AdjustFormulasForBlockMove(bool selective, bool recordUndo, bool columnFormulas, int32_t c1,
                                int32_t r1, int32_t c2, int32_t r2, int32_t dc, int32_t dr,
                                const CellBlock& deleted)
{
    Modified();
    if (!IsWorksheetStoreReady()) return;
    CellBlock source = {c1, r1, c2, r2};
    CellBlock scan = {0, 0, LastUsedColumn, LastUsedRow};
    // In selective mode the block passed in is where the cells are now, and only that block is
    // scanned; the source is found by going back. Rows 10..12 with dr = 5 came from rows 5..7.
    // Otherwise the block is the source and the whole used extent is scanned.
    if (selective) {
        scan = source;
        source = {c1 - dc, r1 - dr, c2 - dc, r2 - dr};
    }
    scan.FirstColumn = Max(scan.FirstColumn, 0);
    scan.FirstRow = Max(scan.FirstRow, 0);
    scan.LastColumn = Min(scan.LastColumn, kLastColumn);
    scan.LastRow = Min(scan.LastRow, kLastRow);
    const CellBlock destination = {source.FirstColumn + dc, source.FirstRow + dr,
                                   source.LastColumn + dc, source.LastRow + dr};
    auto inDestination = [&](int32_t c, int32_t r) {
        return c >= destination.FirstColumn && c <= destination.LastColumn &&
               r >= destination.FirstRow && r <= destination.LastRow;
    };
    CellRecord record;
    // Works on a copy of the cell and writes it back only if a reference changed. The former code
    // is saved first because the adjustment overwrites record.code in place.
    auto adjustCell = [&](int32_t c, int32_t r, CellNode* node) {
        ClearCellRecord(record);
        CopyCellNodeToRecord(node, record);
        uint8_t former[kCellRecordCodeCapacity];
        std::memcpy(former, record.code, record.codeLength);
        bool changed = false;
        bool hasReferences = false;
        AdjustFormulaReferences(c, r, source, dc, dr, deleted, record.code, kFormulaCodeCapacity,
                                record.codeLength, changed, hasReferences);
        if (!changed) return;
        WriteBackCellNode(node, record);
        if (!recordUndo) return;
        // Undo needs the position the cell had before the move. After inserting 3 rows at row 5, a
        // formula now in row 8 is recorded under row 5, while one in row 2 keeps its number.
        const bool moved = inDestination(c, r);
        if (!UndoJournal().RecordFormulaForUndo(moved ? c - dc : c, moved ? r - dr : r,
                                                record.attributes, former, record.codeLength)) {
            // Undo could not bring this formula back: none of the operation
            // is offered.
            recordUndo = false;
            const int32_t none[6] = {};
            UndoJournal().RecordUndoStep(kUndoReset, none);
        }
    };
    // Only the cells the store's formula index lists are visited, row by
    // row as the full pass went (the undo journal keeps that order); a
    // sheet of plain numbers lists none.
    uint64_t* cells = nullptr;
    uint32_t count = 0;
    if (ListFormulaCells(scan.FirstColumn, scan.FirstRow, scan.LastColumn, scan.LastRow, cells,
                         count)) {
        constexpr uint64_t kColumnMask = (1u << kFormulaKeyColumnBits) - 1u;
        for (uint32_t i = 0; i < count; ++i) {
            // A key holds the column in its low kFormulaKeyColumnBits bits and the row above them.
            const int32_t c = static_cast<int32_t>(cells[i] & kColumnMask);
            const int32_t r = static_cast<int32_t>(cells[i] >> kFormulaKeyColumnBits);
            CellNode* node = nullptr;
            if (FindCellNode(c, r, node)) adjustCell(c, r, node);
        }
        FreeFormulaCellList(cells);
    } else {
        // No memory for the list: the pass over every cell needs none.
        for (int32_t r = scan.FirstRow; r <= scan.LastRow; ++r) {
            for (int32_t c = scan.FirstColumn; c <= scan.LastColumn; ++c) {
                CellNode* node = nullptr;
                if (!FindCellNode(c, r, node) || IsNumberNode(node) || NodeCodeLength(node) == 0)
                    continue;
                adjustCell(c, r, node);
            }
        }
    }
    if (!columnFormulas) return;
    uint8_t code[kCellRecordCodeCapacity];
    // Goes over all columns of the sheet, not just the used extent. The formula belongs to the
    // column and not to a cell, so row 1 stands in as its position. These changes are not recorded
    // for undo here.
    for (int32_t c = 0; c <= kLastColumn; ++c) {
        if (!HasColumnFormula(c)) continue;
        uint16_t length = 0;
        if (!GetColumnFormulaCode(c, code, length)) continue;
        bool changed = false;
        bool hasReferences = false;
        AdjustFormulaReferences(c, 1, source, dc, dr, deleted, code, kFormulaCodeCapacity, length,
                                changed, hasReferences);
        if (changed) StoreColumnFormulaCode(c, code, length);
    }
}
