#include "app/io/xml_excel.h"

#include <cmath>
#include <string>

#include "app/base/date_time.h"
#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/office_loader.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/io/excel_common.h"
#include "app/io/import_stage.h"
#include "app/io/io_services.h"
#include "app/io/xls_export.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/base_ids.h"
#include "lang/io_ids.h"

namespace {

// Status texts of the long operations.
constexpr int32_t kLoadingStatus = 0;
constexpr int32_t kExportingStatus = 23;
constexpr int32_t kImportingStatus = 24;
constexpr CursorKind kArrowCursor = 0;
constexpr CursorKind kHourglassCursor = 2;
// Message codes: a workbook whose cells cannot be read.

// Our day serial is the spreadsheet's plus 36,158 from its day 61
// (1 March 1900) on, one more before it for the 29 February 1900 that the
// spreadsheet counts and the calendar never had.
constexpr double kShiftFromMarch1900 = 36158;
constexpr double kShiftBeforeMarch1900 = 36159;
constexpr double kSpreadsheetMarch1900 = 61;
// A time of day printed a hair later, so that 0.75 shows as 18:00 and not
// as 17:59 after the binary fraction.
constexpr double kTimeNudge = 9e-12;

// The stage of the import under way, where the library's callbacks put the
// cells; and whether one of them ran out of memory.
ImportStage* g_stage = nullptr;
bool g_stageFailed = false;

// What each code of the library means, in the user's words: a file that
// is not there, one in use, one that may not be written, a full disk, and
// a package that is not a sound workbook (or lacks the sheet asked for).
uint32_t DetailTextFor(int32_t code)
{
    switch (code) {
    case QV_OFFICE_NO_FILE: return IDS_STORAGE_FILE_NOT_FOUND;
    case QV_OFFICE_DAMAGED: return IDS_NOT_DIF_XLSX_OR_SYLK;
    case QV_OFFICE_LOCKED: return IDS_STORAGE_LOCKED;
    case QV_OFFICE_BAD_SHEET: return IDS_NOT_DIF_XLSX_OR_SYLK;
    case QV_OFFICE_READ_ONLY: return IDS_FILE_READ_ONLY;
    case QV_OFFICE_NO_SPACE: return IDS_DISK_FULL;
    default: return 0;
    }
}

} // namespace

std::u16string CleanCellTextForXml(WideView text)
{
    const std::u16string_view in = text.view();
    std::u16string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const char16_t c = in[i];
        if (c == u'\r') {
            if (i + 1 < in.size() && in[i + 1] == u'\n') continue;
            out += u'\n';
        } else if (c >= 0x20 || c == u'\t' || c == u'\n') {
            out += c;
        }
    }
    return out;
}

void UseXlsxStage(ImportStage* stage)
{
    g_stage = stage;
    g_stageFailed = false;
}

int32_t OpenOfficeWorkbook(WideView path, bool forWriting)
{
    const OfficeEntryPoints& office = GetOfficeEntryPoints();
    if (!office.OpenExcel2007File) return QV_OFFICE_FAILED;
    const std::u16string name(path.view());
    return office.OpenExcel2007File(reinterpret_cast<LPCWSTR>(name.c_str()), forWriting ? 1 : 0);
}

void ShowOfficeLibraryError(uint32_t messageId, int32_t code, WideView path)
{
    if (code == QV_OFFICE_OK) return;
    FixedString<kMessageCapacity> detail;
    if (const uint32_t id = DetailTextFor(code)) LoadUiString(id, detail);
    ShowFileErrorMessage(messageId, ImportOwnerWindow(), detail, path);
}

INT AddXlsxWorksheet(LPCWSTR name)
{
    // A list that is full keeps its first entries; the enumeration goes on.
    AddWorksheetName(name ? WideView(std::u16string_view(name)) : WideView(), 0);
    return 1;
}

INT PutXlsxTextCell(INT row, INT column, LPCWSTR text)
{
    if (!g_stage || g_stageFailed) return 0;
    PollThrottleStep();
    if (!text) return 1;
    if (!StageImportedText(g_stage, column, row, WideView(std::u16string_view(text)))) {
        g_stageFailed = true;
        return 0;
    }
    return 1;
}

INT PutXlsxValueCell(INT row, INT column, double value, INT kind)
{
    if (!g_stage || g_stageFailed) return 0;
    PollThrottleStep();
    bool staged = true;
    FixedString<kNameCapacity> text;
    switch (kind) {
    case QV_CELL_NUMBER: staged = StageNumber(g_stage, column, row, value, kAutomaticDecimals); break;
    case QV_CELL_DATE: {
        const double serial =
            value + (value < kSpreadsheetMarch1900 ? kShiftBeforeMarch1900 : kShiftFromMarch1900);
        // A day with a time of day keeps its time, as the data window
        // shows a date-and-time cell.
        if (std::isfinite(serial) && serial - std::floor(serial) > 1e-9) FormatDateTime(serial + kTimeNudge, text);
        else FormatDate(serial, text);
        staged = StageImportedText(g_stage, column, row, text);
        break;
    }
    case QV_CELL_TIME:
        FormatTime(value + kTimeNudge, text);
        staged = StageImportedText(g_stage, column, row, text);
        break;
    default: break; // a kind the program does not know is left out
    }
    if (!staged) {
        g_stageFailed = true;
        return 0;
    }
    return 1;
}

bool ImportXlsxFile(WideView path)
{
    const HWND owner = ImportOwnerWindow();
    BeginLongOperation(kLoadingStatus, false);
    if (!EnsureOfficeLibraryLoaded(true, IDS_OFFICE_EXCEL_IMPORT_FAILED)) {
        EndLongOperation();
        return false;
    }
    EndLongOperation();
    BeginLongOperation(kImportingStatus, false);
    const CursorKind cursor = SetCursorKind(kHourglassCursor);
    auto finish = [&](bool result) {
        FreeWorksheetList();
        SetCursorKind(kArrowCursor);
        SetCursorKind(cursor);
        EndLongOperation();
        return result;
    };
    if (!AllocateWorksheetList()) return finish(false);
    const OfficeEntryPoints& office = GetOfficeEntryPoints();
    const int32_t opened = OpenOfficeWorkbook(path, false);
    if (opened != QV_OFFICE_OK) {
        ShowOfficeLibraryError(IDS_FILE_NOT_OPENED, opened, path);
        return finish(false);
    }
    auto close = [&](bool result) {
        office.CloseExcel2007File();
        return finish(result);
    };
    // A workbook whose sheets cannot be listed, or that has none, is not one
    // the program can read.
    if (office.EnumWorksheets(AddXlsxWorksheet) != QV_OFFICE_OK || GetWorksheetCount() == 0) {
        ShowErrorMessage(owner, kNotDifXlsxOrSylkMessage);
        return close(false);
    }
    FixedString<kWorksheetAnswerCapacity> sheet;
    uint32_t position = 0;
    SetCursorKind(kHourglassCursor);
    if (!AskWorksheet(sheet, position)) return close(false);
    SetCursorKind(kHourglassCursor);
    ImportStage* stage = CreateImportStage();
    if (!stage) return close(false);
    g_stage = stage;
    g_stageFailed = false;
    INT cells = 0;
    const std::u16string name(sheet.view());
    const INT code = office.EnumCells(reinterpret_cast<LPCWSTR>(name.c_str()), PutXlsxTextCell, PutXlsxValueCell, &cells);
    g_stage = nullptr;
    if (code != QV_OFFICE_OK || g_stageFailed) {
        DiscardImportStage(stage);
        if (g_stageFailed) {
            // The stage showed the out-of-memory message.
        } else if (code == QV_OFFICE_TOO_LARGE) {
            // More cells than a sheet's memory may take, as an OpenDocument
            // table of more than kMostOdsCells is refused.
            ShowOutOfMemoryError(owner);
        } else if (code == QV_OFFICE_BAD_SHEET) {
            ShowOfficeLibraryError(IDS_FILE_NOT_OPENED, code, path);
        } else {
            ShowErrorMessage(owner, kNotDifXlsxOrSylkMessage);
        }
        g_stageFailed = false;
        return close(false);
    }
    office.CloseExcel2007File();
    finish(true);
    return CommitImportStage(stage, path);
}

bool WriteXlsxCell(void* /*context*/, int32_t column, int32_t row)
{
    const OfficeEntryPoints& office = GetOfficeEntryPoints();
    FixedString<kNameCapacity> text;
    bool excluded = false;
    bool fromColumnFormula = false;
    double value = kMissingReal;
    const uint8_t result = EvaluateCell(true, true, column, row, excluded, fromColumnFormula, value, text);
    auto label = [&](INT style) {
        const std::u16string clean = CleanCellTextForXml(text);
        if (!clean.empty()) office.Excel2007WriteLabel(row, column, reinterpret_cast<LPCWSTR>(clean.c_str()), style);
    };
    const bool number = result == kResultNumber && std::isfinite(value) && value != kMissingReal &&
                        value != -kMissingReal;
    if (row == 0) {
        label(QV_LABEL_HEADER);
    } else if (number) {
        const uint8_t type = GetColumnType(column);
        if (type == kColumnDate || type == kColumnTime || type == kColumnDateTime) {
            double serial = 0;
            if (XlsDateSerial(type, value, serial)) {
                const INT decimals = type == kColumnDate   ? QV_DECIMALS_DATE
                                     : type == kColumnTime ? QV_DECIMALS_TIME
                                                           : QV_DECIMALS_DATE_TIME;
                office.Excel2007WriteDouble(row, column, serial, decimals);
            } else {
                label(QV_LABEL_PLAIN);
            }
        } else {
            const int32_t decimals = GetColumnDecimals(column);
            office.Excel2007WriteDouble(row, column, value, decimals < 0 ? QV_DECIMALS_GENERAL : decimals);
        }
    } else {
        label(QV_LABEL_PLAIN);
    }
    PollThrottleStep();
    return true;
}

bool ExportXlsxFile(WideView path)
{
    if (!EnsureOfficeLibraryLoaded(true, IDS_OFFICE_EXCEL_EXPORT_FAILED)) return false;
    const OfficeEntryPoints& office = GetOfficeEntryPoints();
    BeginLongOperation(kExportingStatus, false);
    const int32_t opened = OpenOfficeWorkbook(path, true);
    if (opened != QV_OFFICE_OK) {
        ShowOfficeLibraryError(IDS_FILE_NOT_CREATED, opened, path);
        EndLongOperation();
        return false;
    }
    const CursorKind cursor = SetCursorKind(kHourglassCursor);
    UpdateUsedExtent();
    for (int32_t column = 0; column <= LastUsedColumn; ++column) {
        office.Excel2007WriteColumnWidth(column + 1, GetColumnWidth(column));
    }
    bool ok = ForEachSelectedCell(WriteXlsxCell, nullptr);
    // The library writes the package beside the target and puts it in
    // place only when it is whole.
    const int32_t closed = office.CloseExcel2007File();
    if (closed != QV_OFFICE_OK) ok = false;
    SetCursorKind(kArrowCursor);
    SetCursorKind(cursor);
    if (!ok) {
        FixedString<kMessageCapacity> detail;
        if (const uint32_t id = DetailTextFor(closed)) LoadUiString(id, detail);
        ShowFileErrorMessage(IDS_MESSAGE_939, ImportOwnerWindow(), detail, path);
    }
    EndLongOperation();
    return ok;
}

void InitXmlExcelModule()
{
    DataFileFormats formats = GetDataFileFormats();
    formats.ImportXlsxFile = ImportXlsxFile;
    formats.ExportXlsxFile = ExportXlsxFile;
    SetDataFileFormats(formats);
}
