// A writer of Excel 97-2003 workbooks (BIFF8) with one worksheet "Sheet1":
// numbers, integers, texts and dates by row and column, column widths and
// the default column width. The workbook is a compound file with one
// stream "Workbook": a fixed block of workbook globals, a sheet directory
// entry patched at the close, and the sheet's records as cells are written.
//
// The file is made under a temporary name and replaces an existing one only
// when CloseExcelFile has written everything: a write, seek or commit that
// fails is remembered, the close then answers 0 and the previous file stays
// as it was.
//
// Calling order: create; column widths and the default width first; then
// cells in any order; close. Rows count from 0 up to 65535, columns from 0
// up to 255 (the format has 256); a cell or width of a column beyond is not
// written and answers 0, as every call does for a null writer. Texts hold at
// most 255 characters (the format's limit) and are cut at a character
// boundary.
#pragma once

#include <cstdint>

#include "support/exports.h"

typedef struct ExcelWriter ExcelWriter;

// Kinds of ExcelWriteDateTime.
#define QV_EXCEL_DATE 1
#define QV_EXCEL_TIME 2
#define QV_EXCEL_DATE_TIME 3

QV_EXTERN_C_BEGIN

// The writer, or null with FioLastError set.
QVSUPPORT_API ExcelWriter* CreateExcelFile(LPCWSTR path);
// Width in characters; one above 255 is written as 255.
QVSUPPORT_API INT ExcelWriteColumnWidth(ExcelWriter* writer, uint16_t column, uint16_t width);
QVSUPPORT_API INT ExcelWriteDefaultColumnWidth(ExcelWriter* writer, uint16_t width);
QVSUPPORT_API INT ExcelWriteDouble(ExcelWriter* writer, uint16_t row, uint16_t column, double value);
// Values 0 to 2^29 - 1 as compact integer cells, others as numbers.
QVSUPPORT_API INT ExcelWriteInteger(ExcelWriter* writer, uint16_t row, uint16_t column, int32_t value);
// A text in the process's code page, converted to Unicode; an empty text
// writes nothing and answers 1.
QVSUPPORT_API INT ExcelWriteLabelA(ExcelWriter* writer, uint16_t row, uint16_t column, LPCSTR text);
QVSUPPORT_API INT ExcelWriteLabelW(ExcelWriter* writer, uint16_t row, uint16_t column, LPCWSTR text);
// A serial day of the workbook's 1900 system (the fraction the time of
// day), shown as a date, a time (h:mm:ss) or a date with a time by the
// kind; another kind writes nothing and answers 0.
QVSUPPORT_API INT ExcelWriteDateTime(ExcelWriter* writer, uint16_t row, uint16_t column, double value, INT kind);
// Ends the sheet, patches the directory entry and the extents, commits the
// file and frees the writer. 1 when the whole workbook was written.
QVSUPPORT_API INT CloseExcelFile(ExcelWriter* writer);

QV_EXTERN_C_END
