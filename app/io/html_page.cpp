#include "app/io/html_page.h"

#include <cmath>

#include "app/base/code_page.h"
#include "app/base/file_layer.h"
#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/temp_paths.h"
#include "app/base/ui_strings.h"
#include "app/io/io_services.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/pending.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/base_ids.h"
#include "lang/worksheet_ids.h"

namespace {

constexpr int32_t kExportingStatus = 2;
constexpr COLORREF kWhite = 0xFFFFFF;

std::string Utf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string HexColour(COLORREF colour)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text = "#";
    for (const uint32_t part : {colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF}) {
        text += kDigits[part >> 4];
        text += kDigits[part & 0xF];
    }
    return text;
}

std::string CellText(WideView text)
{
    std::u16string_view view = text.view();
    while (!view.empty() && view.front() == u' ') view.remove_prefix(1);
    while (!view.empty() && view.back() == u' ') view.remove_suffix(1);
    if (view.empty()) return "&nbsp;";
    std::string out;
    for (const char c : Utf8(view)) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

template <typename Put>
void WritePage(WideView title, Put put)
{
    COLORREF colours[5];
    GetCellColoursForExport(colours);
    // Numbers, texts, excluded rows, formula results, dates; white is
    // written as no colour, as black is.
    for (COLORREF& colour : colours) {
        if ((colour & 0xFFFFFF) == kWhite) colour = 0;
    }
    DataWindowLook look;
    GetDataWindowLookForExport(look);
    put("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n");
    put("<meta charset='utf-8'>\r\n");
    put("<meta http-equiv='X-UA-Compatible' content='IE=Edge'>\r\n");
    put("<meta name='viewport' content='width=device-width'>\r\n");
    put("<style>\r\n");
    const std::u16string face = SafeFontFace(look.FontFace);
    put("body { font-family: " + (face.empty() ? std::string() : "\"" + Utf8(face) + "\", ") +
        "Helvetica, sans-serif; font-size: " + std::to_string(look.FontSize) + "pt; }\r\n");
    put("h1 { font-size: 110%; } \r\n");
    put("#spreadsheet { border: 1px solid gray; border-collapse: collapse; }\r\n");
    put("#spreadsheet th, #spreadsheet td { border: 1px solid gray; text-align: right; color: black; padding: 1px "
        "4px 1px 4px; margin: 0px; font-weight: normal; }\r\n");
    put("p { margin: 0px; padding:0px; }\r\n");
    put("</style>\r\n</head>\r\n<body>\r\n");
    if (title.length() > 0) put("<h1>" + CellText(title) + "</h1>\r\n");
    put("<table id='spreadsheet'>\r\n");
    UpdateUsedExtent();
    const int32_t lastColumn = std::max<int32_t>(LastUsedColumn, 0);
    const int32_t lastRow = std::max<int32_t>(LastUsedRow, 0);
    bool firstWritten = true;
    for (int32_t row = 0; row <= lastRow; ++row) {
        if (row > 0 && !RowPassesExportSelection(row)) continue;
        put("<tr>\r\n");
        std::string line;
        for (int32_t column = 0; column <= lastColumn; ++column) {
            FixedString<kNameCapacity> text;
            bool excluded = false;
            bool formula = false;
            double value = kMissingReal;
            const uint8_t result = EvaluateCell(true, true, column, row, excluded, formula, value, text);
            bool bold = false, italic = false, underline = false;
            int32_t alignment = 0;
            GetCellFormat(column, row, bold, italic, underline, alignment);
            COLORREF colour = 0;
            if (row == 0) colour = 0;
            else if (excluded) colour = colours[2];
            else if (formula) colour = colours[3];
            else if (GetColumnType(column) >= kColumnDate) colour = colours[4];
            else if (result == kResultNumber) colour = colours[0];
            else colour = colours[1];
            std::string style;
            if (bold) style += "font-weight: bold; ";
            if (italic) style += "font-style: italic; ";
            if (underline) style += "text-decoration: underline; ";
            if (alignment == 1) style += "text-align: left; ";
            if (alignment == 2) style += "text-align: center; ";
            if (colour != 0) style += "color: " + HexColour(colour) + "; ";
            if (firstWritten) style += "background-color: #F9F9F9; ";
            const char* cell = row == 0 ? "th" : "td";
            line += std::string("<") + cell + " style='" + style + "'><p>" + CellText(text) + "</p></" + cell + ">";
            PollThrottleStep();
        }
        put(line);
        put("</tr>\r\n");
        firstWritten = false;
    }
    put("</table>\r\n</body>\r\n</html>\r\n");
}

} // namespace

std::u16string SafeFontFace(std::u16string_view face)
{
    for (const char16_t c : face) {
        const bool fine = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                          c == u' ' || c == u'-';
        if (!fine) return {};
    }
    return std::u16string(face);
}

std::string MakeWorksheetHtml(WideView title)
{
    std::string page;
    WritePage(title, [&](const std::string& text) { page += text; });
    return page;
}

bool WriteWorksheetHtml(FileRecord* file, WideView title)
{
    bool ok = file != nullptr;
    WritePage(title, [&](const std::string& text) {
        if (ok && WriteFileBytes(file, reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size())) !=
                      text.size())
            ok = false;
    });
    return ok;
}

bool ExportHtmlFile(WideView path)
{
    FileRecord* file = CreateDiskFile(path, false);
    if (!file) {
        ShowFileCreateError(ImportOwnerWindow(), path);
        return false;
    }
    BeginLongOperation(kExportingStatus, false);
    bool ok = WriteWorksheetHtml(file, WideView());
    if (!ok) {
        // The target stays as it was.
        AbandonDiskFile(file);
    } else {
        ok = CloseDiskFile(file);
    }
    EndLongOperation();
    if (!ok) ShowFileErrorMessage(IDS_FILE_NOT_CREATED, ImportOwnerWindow(), WideView(), path);
    return ok;
}

void SendWorksheetToWord()
{
    const HWND owner = ImportOwnerWindow();
    WCHAR target[kPathCapacity + 1] = {};
    bool append = false;
    bool dateStamp = false;
    bool portrait = true;
    if (!RunSaveToWordForExport(owner, WideSpan(target), append, dateStamp, portrait)) return;
    BeginLongOperation(kExportingStatus, false);
    WCHAR scratch[kPathCapacity + 1] = {};
    MakeUniqueTempPath(WideView(std::u16string_view(u"data")), WideView(std::u16string_view(u".html")),
                       WideSpan(scratch));
    // The Word export opens the page by its name, so the scratch file is
    // closed before it and removed afterwards on every path.
    FileRecord* file = scratch[0] ? CreateScratchFile(WideView(scratch), false, false) : nullptr;
    if (!file) {
        EndLongOperation();
        ShowFileErrorMessage(IDS_FILE_NOT_CREATED, owner, WideView(), WideView(scratch));
        return;
    }
    FixedString<kNameCapacity> title;
    LoadUiString(IDS_UNNAMED_DOCUMENT, title);
    bool written = WriteWorksheetHtml(file, title);
    written = CloseDiskFile(file) && written;
    if (written) {
        ExportPageToWordForExport(owner, append, dateStamp, WideSpan(target), WideView(scratch), portrait);
    } else {
        ShowFileErrorMessage(IDS_FILE_NOT_CREATED, owner, WideView(), WideView(scratch));
    }
    DeleteDiskFile(WideView(scratch));
    EndLongOperation();
}

void InitHtmlPageModule()
{
    DataFileFormats formats = GetDataFileFormats();
    formats.ExportHtmlFile = ExportHtmlFile;
    SetDataFileFormats(formats);
    SetWorksheetToWordSender(SendWorksheetToWord);
}
