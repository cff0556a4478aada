// Excel 97-2003 workbooks (.xls): the worksheet saved as a workbook with one
// sheet "Sheet1" through the support library's Excel writer
// (support/excel_writer.h).
//
// Every existing cell of every row that passes the export selection, and
// every cell of a column with a fill formula, is written with its current
// value at its own row and column (row 0, the headings, like any other; no
// closing up of the rows left out): a number as a number, anything else as
// its display text, an empty text not at all. Formula cells give their
// computed value, never the formula. Columns whose width differs from the
// worksheet's default width get that width.
//
// Dates: a number in a date, time or date-and-time column becomes a date
// cell of the workbook, so that other programs read the day and not a
// count 36,158 days off. Our day 1 is 1 January 1801; the workbook's 1900
// system counts 1 January 1900 as day 1 and has a 29 February 1900 (day 60)
// that never was, so days from 1 March 1900 on are shifted by 36,158 and
// those of January and February 1900 by 36,159 (the reverse of what the
// readers do). The time of day stays the fraction; a time column's value is
// a fraction of a day already and goes as it is. A date before 1 January
// 1900, which the workbook cannot hold, is written as its display text.
//
// Limits: the format addresses rows 0 to 65,535 and columns 0 to 255. A
// worksheet that uses more is refused with the file type's limit message
// before any file is made. A write that fails inside the writer leaves the
// previous file as it was and shows that the file could not be created.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// The format's last row and column.
constexpr int32_t kXlsLastRow = 65535;
constexpr int32_t kXlsLastColumn = 255;

// True when the whole sheet was written; false, after its message, when
// the worksheet is too large, the file cannot be created or a write failed.
bool ExportXlsFile(WideView path);
// The callback of ForEachSelectedCell during an export: writes one cell
// through the export's writer; always true.
bool WriteXlsCell(void* context, int32_t column, int32_t row);
// Registers the writer with the worksheet's file dispatch.
void InitXlsExportModule();

// Inner routine, open to the tests: the workbook's 1900-system serial of a
// value of a date (kind 2), time (3) or date-and-time (4) column; false for
// a date before 1 January 1900 or a value that is no finite day.
bool XlsDateSerial(uint8_t columnType, double value, double& serial);
