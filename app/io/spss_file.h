// SPSS system files (.sav), read and written through the platform's SPSS
// I/O calls (platform/spssio.h); the program never sees the file format.
//
// The importer lists the file's variables, asks which to take, and only
// then replaces the worksheet through the import stage with the chosen
// variables: their names as headings, labels, value labels, alignment,
// widths, decimals and column types (the format table below), and the
// cases from row 1. Every failure, a cancel and an empty choice leave the
// document as it was and answer false.
//
// Times: the layer counts seconds from the start of 14 October 1582, whose
// day 79,702 is our day serial 1. Dates and date-times are day serials;
// TIME and DTIME values are durations and become days (seconds / 86,400)
// without going through the calendar, so 36:30:00 stays 1.5208 days.
//
// The exporter writes every used column of the worksheet (the rows that
// pass the export selection) as one variable: numbers as F, texts as
// strings as wide as the column's longest exported text (no text is cut),
// dates, times and date-times in their formats. A heading the library
// refuses is renamed (the column's letters after an "@", or "V@" and the
// letters, then a "_" and a number) until the library takes it. A failure
// anywhere leaves the target file as it was and answers false.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// One row of the import table: the column type a print format gives and
// the width it sets (0: the variable's own column width stays).
struct SpssImportFormat {
    int32_t formatType;
    uint8_t columnType;
    int16_t width;
};
// The formats other than numeric ones; any type not listed is a number
// (type 0) with its width unchanged.
extern const SpssImportFormat kSpssImportFormats[];
extern const uint32_t kSpssImportFormatCount;

// One row of the export table, indexed by the worksheet column type.
struct SpssExportFormat {
    uint8_t columnType;
    int32_t formatType;
    // 0 numeric; a string's width is the column's longest text instead.
    int32_t variableType;
};
extern const SpssExportFormat kSpssExportFormats[5];

// The row of the import table for the format type; the numeric row (type
// 0, width 0) for any other.
SpssImportFormat SpssImportFormatOf(int32_t formatType);
// The worksheet value of a number the file holds under that format type
// (the value must not be system-missing).
double SpssValueToCell(int32_t formatType, double value);
// The value the file holds for a cell number of that column type.
double SpssValueFromCell(uint8_t columnType, double value);

// The message of a failed open: the layer's codes each their own, any
// other that of a damaged file.
uint32_t SpssOpenMessage(int code);

bool ImportSpssFile(WideView path);
bool ExportSpssFile(WideView path);
// "V@" and the column's letters (column 27 gives V@AB).
void MakeSpssDefaultName(int32_t column, WideSpan name);
// One of the thirteen words a variable name must not be, ignoring case.
bool IsSpssReservedWord(WideView name);
// The name a column's heading gives on export before the library is
// asked: leading blanks removed; empty gives MakeSpssDefaultName; a first
// character that is not A to Z gets "V_" in front.
void SpssNameOfHeading(int32_t column, WideView heading, WideSpan name);
// Registers both with the worksheet's file dispatch.
void InitSpssFileModule();
