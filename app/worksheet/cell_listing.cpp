#include "app/worksheet/cell_listing.h"

#include "app/formula/formula_code.h"
#include "app/formula/formula_listing.h"
#include "app/worksheet/worksheet_store.h"

void ListCellCode(int32_t column, int32_t row, uint16_t length, const uint8_t* code,
                  WideSpan text)
{
    text.terminate(0);
    if (length == 0 || code == nullptr) return;
    // Cell codes sit in record-sized buffers, which also hold the text
    // constant of a 263-character text (530 bytes).
    FormulaCodeToText(column, row, length, code, kCellRecordCodeCapacity, text);
}
