// A writer of CSV files that places values by row and column: UTF-16
// little-endian text without a byte-order mark, cells separated by the
// user's list separator, rows ended by one line feed, no line end after the
// last row. Texts are quoted with double quotation marks, inner ones
// doubled, so that every CSV reader takes them back as written.
//
// The file replaces an existing one only at a successful CloseCSVFile.
#pragma once

#include "support/exports.h"

typedef struct CsvWriter CsvWriter;

QV_EXTERN_C_BEGIN

QVSUPPORT_API CsvWriter* CreateCSVFile(LPCWSTR path);
// FALSE for a null writer or when any write, the flush or the replacement of
// the previous file failed.
QVSUPPORT_API BOOL CloseCSVFile(CsvWriter* writer);
// The shortest text that reads back as the same double, with the user's
// decimal symbol.
QVSUPPORT_API void CSVWriteDouble(CsvWriter* writer, UINT row, UINT column, double value);
QVSUPPORT_API void CSVWriteInteger(CsvWriter* writer, UINT row, UINT column, INT value);
QVSUPPORT_API void CSVWriteLabelW(CsvWriter* writer, UINT row, UINT column, LPCWSTR text);
QVSUPPORT_API void CSVWriteLabelA(CsvWriter* writer, UINT row, UINT column, LPCSTR text);

QV_EXTERN_C_END
