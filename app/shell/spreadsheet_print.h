// Printing the worksheet as a grid of pages: blocks of columns across and
// bands of rows down, each page with the column letters, the row numbers
// and the row of variable names, a header line (the document's name and
// "Page n (across-down)") and a footer line (the program's version and the
// time of printing), in the spreadsheet font, within the spreadsheet's page
// setup margins.
//
// The pages are planned before the job starts, with the same capacity for
// the pages printed and those only counted, so a page's number and its
// rows do not depend on which pages are printed; a choice that selects no
// page starts no job and gives no blank sheet. Every page holds at least
// one column (clipped when wider than the page) and one row, whatever the
// margins.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Start-up: the remembered range is "all", pages 1 to 1.
void InitSpreadsheetPrintModule();

// The data window's Print: the print dialog (the selection offered when
// selection is set), then the job. With selection the range passed is the
// selected block (rows from 1); without it the caller passes columns 0 to
// the last used column and rows 1 to the last used row. Cancel prints
// nothing and keeps the remembered range.
void PrintSpreadsheet(HWND dataWindow, bool selection, int32_t firstColumn, int32_t firstRow,
                      int32_t lastColumn, int32_t lastRow);

// One page of the layout: its running number (from 1), its place across
// and down (from 1) and the columns and rows it holds.
struct SpreadsheetPage {
    int32_t number;
    int32_t across;
    int32_t down;
    int32_t firstColumn, lastColumn;
    int32_t firstRow, lastRow;
};
// For tests: called after each printed page is drawn (a test may press the
// cancel box's button there); null for none.
using SpreadsheetPageObserver = void (*)(const SpreadsheetPage& page);
void SetSpreadsheetPageObserver(SpreadsheetPageObserver observer);
