#include "app/io/xls_export.h"

#include <algorithm>
#include <cmath>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/io/io_services.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/worksheet_store.h"
#include "support/excel_writer.h"

namespace {

constexpr int32_t kExportingStatus = 15;
constexpr CursorKind kHourglassCursor = 2;
// The message codes of a worksheet with more columns or rows than the file
// type holds.

// Our day serial of 1 January 1900 and of 1 March 1900, and the last day
// the workbook holds (31 December 9999, its day 2,958,465).
constexpr double kFirstWorkbookDay = 36160;
constexpr double kFirstMarch1900 = 36219;
constexpr double kLastWorkbookSerial = 2958465;
// Our day 1 is 1 January 1801: 36,159 days before the workbook's day 1,
// one fewer from the workbook's fictitious 29 February 1900 on.
constexpr double kShiftBeforeMarch1900 = 36159;
constexpr double kShiftFromMarch1900 = 36158;

// The writer of the export under way, where WriteXlsCell finds it.
ExcelWriter* gWriter = nullptr;

} // namespace

bool XlsDateSerial(uint8_t columnType, double value, double& serial)
{
    if (!std::isfinite(value) || value == kMissingReal || value == -kMissingReal) return false;
    if (columnType == kColumnTime) {
        if (value < 0 || value >= kLastWorkbookSerial + 1) return false;
        serial = value;
        return true;
    }
    if (value < kFirstWorkbookDay) return false;
    serial = value - (value < kFirstMarch1900 ? kShiftBeforeMarch1900 : kShiftFromMarch1900);
    return serial < kLastWorkbookSerial + 1;
}

bool WriteXlsCell(void* /*context*/, int32_t column, int32_t row)
{
    // The used extent was checked against the format's limits before the
    // file was made; the check here keeps a wrap from ever happening.
    if (column < 0 || column > kXlsLastColumn || row < 0 || row > kXlsLastRow) return true;
    FixedString<kPathCapacity + 1> text; // a display text of up to 260 characters
    bool excluded = false;
    bool fromColumnFormula = false;
    double value = kMissingReal;
    const uint8_t result = EvaluateCell(true, true, column, row, excluded, fromColumnFormula, value, text);
    const uint16_t r = static_cast<uint16_t>(row);
    const uint16_t c = static_cast<uint16_t>(column);
    const bool number = result == kResultNumber && std::isfinite(value) && value != kMissingReal &&
                        value != -kMissingReal;
    if (number) {
        const uint8_t type = row > 0 ? GetColumnType(column) : kColumnGeneral;
        if (type == kColumnDate || type == kColumnTime || type == kColumnDateTime) {
            double serial = 0;
            if (XlsDateSerial(type, value, serial)) {
                const INT kind = type == kColumnDate   ? QV_EXCEL_DATE
                                 : type == kColumnTime ? QV_EXCEL_TIME
                                                       : QV_EXCEL_DATE_TIME;
                ExcelWriteDateTime(gWriter, r, c, serial, kind);
            } else {
                ExcelWriteLabelW(gWriter, r, c, text.data());
            }
        } else {
            ExcelWriteDouble(gWriter, r, c, value);
        }
    } else {
        ExcelWriteLabelW(gWriter, r, c, text.data());
    }
    PollThrottleStep();
    return true;
}

bool ExportXlsFile(WideView path)
{
    const HWND owner = ImportOwnerWindow();
    UpdateUsedExtent();
    // Past the format's last row or column the writer's 16-bit numbers
    // would wrap onto other cells: refused before any file is made.
    if (LastUsedRow > kXlsLastRow) {
        ShowErrorMessage(owner, kTooManyRowsForFileMessage);
        return false;
    }
    if (LastUsedColumn > kXlsLastColumn) {
        ShowErrorMessage(owner, kTooManyColumnsForFileMessage);
        return false;
    }
    FixedString<kPathCapacity + 1> name;
    CopyString(name, path);
    ExcelWriter* writer = CreateExcelFile(name.data());
    if (!writer) {
        ShowFileCreateError(owner, path);
        return false;
    }
    gWriter = writer;
    BeginLongOperation(kExportingStatus, false);
    const CursorKind cursor = SetCursorKind(kHourglassCursor);
    const int32_t defaultWidth = StoreDefaultColumnWidth;
    ExcelWriteDefaultColumnWidth(writer, static_cast<uint16_t>(std::max(defaultWidth, 0)));
    for (int32_t column = 0; column <= LastUsedColumn; ++column) {
        const int32_t width = GetColumnWidth(column);
        if (width != defaultWidth && width >= 0) {
            ExcelWriteColumnWidth(writer, static_cast<uint16_t>(column), static_cast<uint16_t>(std::min(width, 255)));
        }
    }
    ForEachSelectedCell(WriteXlsCell, nullptr);
    gWriter = nullptr;
    // The writer remembers a write, seek or commit that failed; the close
    // then answers 0 and the previous file stays as it was.
    const INT closed = CloseExcelFile(writer);
    EndLongOperation();
    SetCursorKind(cursor);
    if (closed == 0) {
        ShowFileCreateError(owner, path);
        return false;
    }
    return true;
}

void InitXlsExportModule()
{
    DataFileFormats formats = GetDataFileFormats();
    formats.ExportXlsFile = ExportXlsFile;
    SetDataFileFormats(formats);
}
