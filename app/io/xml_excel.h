// Office Open XML workbooks (.xlsx, .xlsm), read and written through the
// Office library (app/base/office_loader.h); the program decides the
// mapping onto the worksheet, the dates, the sheet choice and the messages.
//
// Import: the library names the workbook's sheets, the user picks one
// (app/io/excel_common.h), and the library hands out that sheet's cells
// into the import stage: texts through the frame's text entry (row 0 gives
// the headings), numbers as numbers with automatic decimals, date cells as
// the text of the day (spreadsheet serial 1 is 1 January 1900; serials below
// 61 are a day further back, for the 29 February 1900 that never was) and
// time cells as the text of the time. Nothing reaches the document until
// the chosen sheet was read whole: a workbook that cannot be opened, no
// sheet, a failed enumeration of sheets or cells and a cancelled choice
// each leave the document as it was and answer false (a cancel silently,
// the others after their message).
//
// Export: every column's width and every selected cell, row 0 as the bold
// header row; numbers with the column's decimals (automatic: the general
// format); a number of a date, time or date-and-time column as the
// workbook's own date, time or date-and-time cell (the 1900 serial of
// XlsDateSerial), or its display text when the workbook cannot hold the
// day; any other cell as its display text, with the control characters
// XML cannot hold left out (tabs and line breaks stay). The library writes
// the package beside the target and replaces it only when complete, so a
// failed export leaves the previous file as it was and answers false.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/office.h"
#include "lang/base_ids.h"

struct ImportStage;

bool ImportXlsxFile(WideView path);
bool ExportXlsxFile(WideView path);
// The callback of ForEachSelectedCell during an export; always true.
bool WriteXlsxCell(void* context, int32_t column, int32_t row);
// The one gate through which the program opens a workbook of the library
// (forWriting: a new one, written at the close): the library's code, 0
// when open. The library must be loaded.
int32_t OpenOfficeWorkbook(WideView path, bool forWriting);
// The message for a non-zero code of the library: the string of messageId
// (IDS_FILE_NOT_OPENED when reading, IDS_FILE_NOT_CREATED when writing)
// with the path, and the code's detail text when it has one.
void ShowOfficeLibraryError(uint32_t messageId, int32_t code, WideView path);

// The callbacks handed to the library during an import, into the stage of
// the import under way; each answers 1 to go on, 0 to stop (the stage ran
// out of memory).
INT AddXlsxWorksheet(LPCWSTR name);
INT PutXlsxTextCell(INT row, INT column, LPCWSTR text);
INT PutXlsxValueCell(INT row, INT column, double value, INT kind);

// For the tests: the stage the callbacks fill (null: none).
void UseXlsxStage(ImportStage* stage);

// A cell text as it goes into an XML-based file: carriage returns before a
// line feed and every control character other than tab and line feed left
// out (XML cannot hold them; a lone carriage return becomes a line feed).
std::u16string CleanCellTextForXml(WideView text);

// Registers the reader and the writer with the worksheet's file dispatch.
void InitXmlExcelModule();
