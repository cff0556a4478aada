// What the listing and the column statistics cache read of the worksheet,
// which sits above the formula language: a column's data type, its heading
// and the count of changes to the sheet's data. The program's wiring fills
// it with the worksheet's at start-up; while it is empty every column is a
// number column without a heading and there is no change count, so nothing
// is cached.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

struct FormulaSheetServices {
    // 0 number, 1 text, 2 date, 3 time, 4 date with time; 0 outside the sheet.
    int32_t (*GetColumnType)(int32_t column);
    // The text of row 0 of the column; empty when it has none.
    void (*GetColumnHeading)(int32_t column, WideSpan heading);
    // Moves on with every change of the sheet's data and never comes back
    // to an earlier value while the program runs.
    uint64_t (*GetChangeGeneration)();
};
void SetFormulaSheetServices(const FormulaSheetServices& services);
const FormulaSheetServices& GetFormulaSheetServices();
bool IsFormulaSheetServicesFilled();
// False until a worksheet has given its change count.
bool HasChangeGeneration();
