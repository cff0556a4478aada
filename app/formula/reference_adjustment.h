// Cell references in stored code follow the cells they point at when the
// worksheet moves a block of cells (inserting or deleting rows or columns
// shifts everything behind them).
#pragma once

#include <cstdint>

#include "app/base/sheet_dimensions.h"

// Inclusive corners; a block whose first column or row lies beyond its last
// is empty.
struct CellBlock {
    int32_t FirstColumn;
    int32_t FirstRow;
    int32_t LastColumn;
    int32_t LastRow;
};
constexpr CellBlock kNoDeletedCells = {0, 0, -1, -1};

// What stands for a reference whose cell was deleted: an absolute
// reference outside the sheet, which lists as "+ERR", evaluates with error
// 200 and which no later move brings back.
constexpr int32_t kDeletedCellCoordinate = -1; // CellRef forms and 205
constexpr int32_t kDeletedColumn = kSheetColumns; // column references 206 and 28

// column and row: where the cell whose code this is stands now (a column
// formula: row 1). source: where the moved cells stood before the move;
// the shift moves them to the destination. deleted: the cells removed by
// the move (kNoDeletedCells for an insertion): a reference into them
// becomes the deleted reference, a range end in them moves to the nearest
// surviving row or column inside the range, a range wholly inside them
// becomes deleted. changed: some reference was rewritten or lies outside
// the sheet; hasReferences: the code holds cell references. Malformed code
// and contents without a formula are left alone with both flags false.
void AdjustFormulaReferences(int32_t column, int32_t row, const CellBlock& source,
                             int32_t columnShift, int32_t rowShift, const CellBlock& deleted,
                             uint8_t* code, uint32_t codeCapacity, uint16_t length, bool& changed,
                             bool& hasReferences);
