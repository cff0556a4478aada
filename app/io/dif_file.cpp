#include "app/io/dif_file.h"

#include <algorithm>
#include <cmath>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/io/import_stage.h"
#include "app/io/interchange_text.h"
#include "app/io/io_services.h"
#include "app/io/text_file.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/worksheet_store.h"
#include "platform/text.h"

namespace {

// Long-operation kinds of the status bar.
constexpr int32_t kDifImportStatus = 17;
constexpr int32_t kDifExportStatus = 18;
// The message that the file is no DIF, SYLK or workbook file.

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The line's bytes as UTF-16 in the file's encoding.
std::u16string LineText(const DifReader& reader, std::string_view line)
{
    if (reader.Utf8) return Utf8ToUtf16(line);
    std::u16string wide(line.size(), u'\0');
    if (line.empty()) return wide;
    const int n = MultiByteToWideChar(CP_OEMCP, 0, line.data(), int(line.size()),
                                      reinterpret_cast<LPWSTR>(wide.data()), int(wide.size()));
    wide.resize(n > 0 ? size_t(n) : 0);
    return wide;
}

void StageText(DifReader& reader, std::u16string_view text)
{
    if (reader.Row < 0 || reader.OutOfMemory) return;
    if (!StageImportedText(reader.Stage, reader.Column, reader.Row, WideView(text))) reader.OutOfMemory = true;
}

void StageValue(DifReader& reader, double value, int32_t decimals)
{
    if (reader.Row < 0 || reader.OutOfMemory) return;
    if (!StageNumber(reader.Stage, reader.Column, reader.Row, value, decimals)) reader.OutOfMemory = true;
}

} // namespace

void OpenDifReader(DifReader& reader, const uint8_t* data, size_t size, ImportStage* stage)
{
    reader.Data = data;
    reader.Size = size;
    reader.Position = 0;
    reader.Utf8 = IsValidUtf8(data, size);
    reader.Line.clear();
    reader.Row = -1;
    reader.Column = 0;
    reader.Stage = stage;
    reader.OutOfMemory = false;
}

bool ReadDifLine(DifReader& reader)
{
    std::string_view line;
    if (!NextInterchangeLine(reader.Data, reader.Size, reader.Position, line)) {
        reader.Line.clear();
        return false;
    }
    reader.Line.assign(line);
    return true;
}

bool ReadDifHeaderItem(DifReader& reader, bool& isData)
{
    isData = false;
    if (!ReadDifLine(reader)) return false;
    isData = EqualsIgnoringCase(Trim(reader.Line), "DATA");
    return ReadDifLine(reader) && ReadDifLine(reader);
}

bool ReadDifDataItem(DifReader& reader, bool& endOfData)
{
    endOfData = false;
    if (!ReadDifLine(reader)) return false;
    const std::string first = reader.Line;
    const size_t comma = first.find(',');
    if (comma == std::string::npos) return false;
    const std::string_view indicatorText = Trim(std::string_view(first).substr(0, comma));
    int32_t indicator = 0;
    {
        std::string_view digits = indicatorText;
        bool negative = false;
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
            negative = digits.front() == '-';
            digits.remove_prefix(1);
        }
        if (digits.empty() || digits.size() > 9) return false;
        for (const char c : digits) {
            if (c < '0' || c > '9') return false;
            indicator = indicator * 10 + (c - '0');
        }
        if (negative) indicator = -indicator;
    }
    const std::string_view number = std::string_view(first).substr(comma + 1);
    // The string line; a file that ends here gives an empty one.
    ReadDifLine(reader);
    const std::string_view value = Trim(reader.Line);
    if (indicator == -1) {
        if (EqualsIgnoringCase(value, "EOD")) {
            endOfData = true;
        } else if (EqualsIgnoringCase(value, "BOT")) {
            if (reader.Row < INT32_MAX) ++reader.Row;
            reader.Column = 0;
        }
        return true;
    }
    if (indicator == 0) {
        if (EqualsIgnoringCase(value, "V")) {
            double x = 0;
            if (ReadInterchangeNumber(number, x)) {
                StageValue(reader, x, kAutomaticDecimals);
            } else {
                // A number field that is no number is kept as the text it is.
                std::u16string text = u"\"" + LineText(reader, Trim(number));
                StageText(reader, text);
            }
        } else if (EqualsIgnoringCase(value, "TRUE")) {
            StageValue(reader, 1.0, 0);
        } else if (EqualsIgnoringCase(value, "FALSE")) {
            StageValue(reader, 0.0, 0);
        }
        if (reader.Column < INT32_MAX) ++reader.Column;
        return true;
    }
    if (indicator == 1) {
        std::u16string text = LineText(reader, value);
        if (reader.Row == 0) {
            // The heading store takes off the opening quote; the closing
            // one goes here.
            if (!text.empty() && text.back() == u'"') text.pop_back();
            StageText(reader, text);
        } else if (reader.Row > 0 && !reader.OutOfMemory) {
            std::u16string_view inner(text);
            if (inner.size() >= 2 && inner.front() == u'"' && inner.back() == u'"') {
                inner = inner.substr(1, inner.size() - 2);
            }
            if (!StageInterchangeText(reader.Stage, reader.Column, reader.Row, inner)) reader.OutOfMemory = true;
        }
        if (reader.Column < INT32_MAX) ++reader.Column;
    }
    return true;
}

bool StageDifFile(DifReader& reader)
{
    bool isData = false;
    while (!isData) {
        if (!ReadDifHeaderItem(reader, isData)) return false;
    }
    reader.Row = -1;
    reader.Column = 0;
    bool endOfData = false;
    while (!endOfData) {
        if (!ReadDifDataItem(reader, endOfData)) return false;
        if (reader.OutOfMemory) return false;
        PollThrottleStep();
    }
    return !reader.OutOfMemory;
}

bool ImportDifFile(WideView path)
{
    bool notDif = false;
    const bool imported =
        ImportInterchangeFile(path, kDifImportStatus, [&](const std::vector<uint8_t>& bytes, ImportStage* stage) {
            DifReader reader;
            OpenDifReader(reader, bytes.data(), bytes.size(), stage);
            if (StageDifFile(reader)) return true;
            // Out of memory was said when it happened.
            notDif = !reader.OutOfMemory;
            return false;
        });
    if (notDif) ShowErrorMessage(ImportOwnerWindow(), kNotDifXlsxOrSylkMessage);
    return imported;
}

void WriteDifText(std::string& out, std::u16string_view text) { AppendUtf16ToUtf8(out, text); }

void WriteDifHeaderItem(std::string& out, std::string_view topic, int32_t vector, int32_t value,
                        std::u16string_view text)
{
    out.append(topic);
    out += "\r\n";
    out += std::to_string(vector);
    out += ',';
    out += std::to_string(value);
    out += "\r\n\"";
    WriteDifText(out, text);
    out += "\"\r\n";
}

void WriteDifDataItem(std::string& out, int32_t indicator, double number, std::u16string_view text)
{
    out += std::to_string(indicator);
    out += ',';
    if (indicator == 0) {
        AppendInterchangeNumber(out, number);
    } else {
        out += '0';
    }
    out += "\r\n";
    if (indicator < 1) {
        WriteDifText(out, text);
    } else {
        // Double quotes inside become apostrophes, and line breaks blanks,
        // so that the text stays one quoted line.
        out += '"';
        std::u16string cleaned(text);
        for (char16_t& c : cleaned) {
            if (c == u'"') c = u'\'';
            if (c == u'\r' || c == u'\n') c = u' ';
        }
        WriteDifText(out, cleaned);
        out += '"';
    }
    out += "\r\n";
}

bool ExportDifFile(WideView path)
{
    InterchangeWriter* writer = BeginInterchangeFile(path);
    if (!writer) return false;
    BeginLongOperation(kDifExportStatus, false);
    // The data first: the header counts the tuples actually written.
    std::string body;
    int32_t tuples = 0;
    for (int32_t row = 0; row <= LastUsedRow; ++row) {
        if (!RowPassesExportSelection(row)) continue;
        ++tuples;
        WriteDifDataItem(body, -1, 0, u"BOT");
        for (int32_t column = 0; column <= LastUsedColumn; ++column) {
            NameString text;
            double value = kMissingReal;
            bool excluded = false;
            bool fromColumnFormula = false;
            const uint8_t type = EvaluateCell(true, true, column, row, excluded, fromColumnFormula, value, text);
            const uint8_t columnType = GetColumnType(column);
            const bool dateColumn = columnType >= kColumnDate && columnType <= kColumnDateTime;
            if (row > 0 && type == kResultNumber && !dateColumn && value != kMissingReal &&
                value != -kMissingReal && std::isfinite(value)) {
                WriteDifDataItem(body, 0, value, u"V");
            } else {
                WriteDifDataItem(body, 1, 0, text.view());
            }
            PollThrottleStep();
        }
    }
    WriteDifDataItem(body, -1, 0, u"EOD");
    std::string& out = InterchangeBytes(writer);
    WriteDifHeaderItem(out, "TABLE", 0, 1, u"QUORVEL");
    WriteDifHeaderItem(out, "VECTORS", 0, LastUsedColumn + 1, u"");
    WriteDifHeaderItem(out, "TUPLES", 0, tuples, u"");
    WriteDifHeaderItem(out, "DATA", 0, 0, u"");
    out += body;
    body.clear();
    body.shrink_to_fit();
    const bool ok = FinishInterchangeFile(writer, path);
    EndLongOperation();
    return ok;
}

void InitDifFileModule()
{
    DataFileFormats formats = GetDataFileFormats();
    formats.ImportDifFile = ImportDifFile;
    formats.ExportDifFile = ExportDifFile;
    SetDataFileFormats(formats);
}
