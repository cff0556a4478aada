// Changing the arrangement of the worksheet: emptying a row or a column,
// inserting and deleting rows and columns, and rewriting the cell
// references of formulas after cells moved. Cells move by their node
// references; no content is copied.
#pragma once

#include <cstdint>

#include "app/formula/reference_adjustment.h"
#include "lang/worksheet_ids.h"

// Strings shown when an insertion would push used cells out of the sheet.
constexpr uint32_t kRowsWouldLeaveSheetString = IDS_LAST_ROW_IN_USE;
constexpr uint32_t kColumnsWouldLeaveSheetString = IDS_LAST_COLUMN_IN_USE;

// Empties one row (despite the name, a single row).
void ClearRowsFrom(int32_t row);
void ClearColumn(bool withProperties, int32_t column);
// recordUndo governs only the recording of the rewritten formulas; the
// caller opens the undo step. Insertions that would push a used row or
// column past the end of the sheet are refused with a message.
void InsertRows(int32_t row, int32_t count, bool recordUndo);
void DeleteRows(int32_t row, int32_t count, bool recordUndo);
void InsertColumns(int32_t column, int32_t count, bool recordUndo);
void DeleteColumns(int32_t column, int32_t count, bool recordUndo);
// The cells of the block c1..c2 x r1..r2 moved by (dc, dr); deleted: the
// cells the move removed (kNoDeletedCells for none), to which no reference
// may point afterwards.
void AdjustFormulasForBlockMove(bool selective, bool recordUndo, bool columnFormulas, int32_t c1,
                                int32_t r1, int32_t c2, int32_t r2, int32_t dc, int32_t dr,
                                const CellBlock& deleted = kNoDeletedCells);
