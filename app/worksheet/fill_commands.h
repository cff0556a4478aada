// The data window's fill commands, which write many cells at once, each as
// one undo step: Fill down copies the top cell of each selected column into
// the cells below it (its stored code, so a formula stays the same compiled
// formula); Fill right enters the text of the first cell of each selected
// row again in the cells to its right; Fill series writes an arithmetic
// series of numbers, letters or dates into the selected block, column by
// column; Fill column computes a formula for a row range of the current
// column, as live formulas (compiled once) or as fixed values.
#pragma once

#include <cstdint>

#include "platform/types.h"

// FillSelection's modes.
constexpr int32_t kFillDown = 1;
constexpr int32_t kFillRight = 2;
constexpr int32_t kFillSeries = 3;

// Undo codes: Fill column records each written cell; the other fills save
// their block when the step opens.
constexpr int32_t kUndoFillColumnCells = 10;
constexpr int32_t kUndoFillBlock = 19;

// Series kinds of the Fill series dialog: 1 number, 2 letter (the value is
// its character code), 3 days, 4 weeks, 5 months, 6 years (the value a day
// serial).
constexpr int32_t kSeriesOfNumbers = 1;
constexpr int32_t kSeriesOfLetters = 2;
constexpr int32_t kSeriesOfDays = 3;
constexpr int32_t kSeriesOfWeeks = 4;
constexpr int32_t kSeriesOfMonths = 5;
constexpr int32_t kSeriesOfYears = 6;

// Works on the selection; does nothing without one, on a single cell, for
// a mode other than 1 to 3, for Fill down on one row and for Fill right on
// one column. Whole columns reach down to the last used row (from row 0, so
// Fill down copies the names), whole rows across to the last used column.
void FillSelection(int32_t mode);

// Fills the current column through the Fill column dialog. A formula that
// does not compile is refused with the compiler's message and nothing is
// written; the rows are limited to 1..1,048,575 and put in order.
void FillColumnCommand(HWND pane);

// The Fill column dialog's remembered check boxes; both on in a new
// program.
struct FillColumnSettings
{
    bool valuesOnly;
    bool emptyOnly;
};
FillColumnSettings& FillColumnChoices();
// Back to both on.
void ResetFillColumnChoices();

// The day serial a months or years step lands on: day of month `day` in
// the month (year, month), month first brought into 1..12; a day past the
// month's end runs on into the next month (31 February is 3 March in a
// common year), as calendar arithmetic does. 0 outside the calendar.
double SeriesDateSerial(int32_t year, int32_t month, int32_t day);
