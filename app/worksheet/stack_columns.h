// The stacking tool: several columns of the worksheet become one long
// column. For each chosen column in turn and each row 1..R (R the last row
// where the identifier expression or any chosen column gives a value) one
// output row of three cells is written: an identifier (the row number, or
// the identifier expression at that row), the source (the column's name
// with an apostrophe in front, or the number found in the name) and the
// column's value at that row.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// The digits "0".."9" and the decimal symbol of the text's first maxLength
// units, in order, read as a number; every other unit is dropped, signs and
// exponent letters included, so "-2,5 mg" reads as 2.5 with a decimal
// comma (names such as "Dose-10" are labels, not signed values). The
// missing real when what is left is no number.
double NumberInText(WideView text, int32_t maxLength);

// The k * lastRow rows of a stack; false when they do not fit in the
// sheet's data rows (the stack is then refused whole, not cut).
bool CountStackedRows(int32_t columns, int32_t lastRow, int32_t& rows);

// Menu entry: the dialog (template 3201) and the run; true when the
// worksheet was changed.
bool StackColumns();

// What the dialog hands to the run.
struct StackRequest {
    int32_t targets[3];      // identifier, source and value columns, 0-based
    WideView headers[3];     // their headers (row 0); empty clears the cell
    WideView identifier;     // expression of the identifier; empty: the row number
    const WCHAR (*names)[kNameCapacity]; // the chosen columns' names, in list order
    int32_t count;
    bool clearFirst;         // the targets are emptied with their properties first
    bool numbersFromNames;   // the source is the number found in the name
};
// The run after an accepted dialog: undo, clearing, headers and the k * R
// output rows. 0 when the sheet was written; otherwise the error code for
// the user, and the sheet and the undo journal are untouched: 20 when the
// code table cannot be had, 36 when k * R rows do not fit in the sheet,
// UINT32_MAX when the undo journal cannot record (it tells the user).
uint32_t RunStackColumns(const StackRequest& request);

// For tests: the code table of the next runs cannot be had.
void FailStackCodeTable(bool fail);
