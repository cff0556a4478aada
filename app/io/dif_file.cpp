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
#include "lang/io_ids.h"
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
    reader.UnclosedText = false;
    reader.LineEnd = 0;
}

bool ReadDifLine(DifReader& reader)
{
    std::string_view line;
    if (!NextInterchangeLine(reader.Data, reader.Size, reader.Position, line)) {
        reader.Line.clear();
        reader.LineEnd = reader.Position;
        return false;
    }
    reader.Line.assign(line);
    reader.LineEnd = size_t(reinterpret_cast<const uint8_t*>(line.data()) - reader.Data) + line.size();
    return true;
}

bool ReadDifHeaderItem(DifReader& reader, bool& isData)
{
    isData = false;
    if (!ReadDifLine(reader)) return false;
    isData = EqualsIgnoringCase(Trim(reader.Line), "DATA");
    return ReadDifLine(reader) && ReadDifLine(reader);
}

namespace {

// The type indicator before the first comma of an item's first line; false
// without a comma or an integer there.
bool ReadIndicator(std::string_view line, int32_t& indicator, size_t& comma)
{
    comma = line.find(',');
    if (comma == std::string_view::npos) return false;
    std::string_view digits = Trim(line.substr(0, comma));
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.size() > 9) return false;
    indicator = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        indicator = indicator * 10 + (c - '0');
    }
    if (negative) indicator = -indicator;
    return true;
}

size_t TrailingQuotes(std::string_view text)
{
    size_t n = 0;
    while (n < text.size() && text[text.size() - 1 - n] == '"') ++n;
    return n;
}

// Whether the line after the read position begins the next item (an
// integer, a comma and no quote) or the data end there: then a text line
// that ends in a quote has closed its text.
bool NextItemFollows(const DifReader& reader)
{
    size_t position = reader.Position;
    std::string_view line;
    if (!NextInterchangeLine(reader.Data, reader.Size, position, line)) return true;
    int32_t indicator = 0;
    size_t comma = 0;
    return ReadIndicator(line, indicator, comma) && line.find('"') == std::string_view::npos;
}

// The line end after the current line as it stands in the file (CR LF, LF
// or CR); empty when the data end there (a Ctrl-Z ends them). The rest of
// a line cut at its length is not part of it.
std::string_view LineEndBytes(const DifReader& reader)
{
    size_t end = reader.LineEnd;
    while (end < reader.Position && reader.Data[end] != 13 && reader.Data[end] != 10 && reader.Data[end] != 26) ++end;
    size_t stop = end;
    while (stop < reader.Position && (reader.Data[stop] == 13 || reader.Data[stop] == 10)) ++stop;
    return std::string_view(reinterpret_cast<const char*>(reader.Data) + end, stop - end);
}

// The string of a text item. A string that opens a double quote without
// closing it on its line runs on over the line ends, which it keeps, to
// the line that closes it: one that ends in a quote and is followed by the
// next item's first line or the end of the data. The other programs write
// such strings for texts with line breaks, some doubling the quotes inside
// and some not, so that only what follows tells a closing quote from one
// inside. A one-line string without a quote inside closes on its line
// without looking further, as nearly every string does. True with ranOn
// false when the string is the current line; with ranOn true it is in
// value. False when the data end first.
bool ReadTextString(DifReader& reader, std::string& value, bool& ranOn)
{
    ranOn = false;
    const std::string_view line = Trim(reader.Line);
    if (line.empty() || line.front() != '"') return true;
    const std::string_view inside = line.substr(1);
    const size_t run = TrailingQuotes(inside);
    const bool plain = inside.substr(0, inside.size() - run).find('"') == std::string_view::npos;
    if (run > 0 && ((plain && run % 2 == 1) || NextItemFollows(reader))) return true;
    // Of a text that runs on, only the blanks before its opening quote and
    // after its closing one go.
    ranOn = true;
    std::string_view first(reader.Line);
    while (!first.empty() && (first.front() == ' ' || first.front() == '\t')) first.remove_prefix(1);
    value.assign(first);
    for (;;) {
        const std::string_view lineEnd = LineEndBytes(reader);
        if (lineEnd.empty()) return false;
        value += lineEnd;
        if (!ReadDifLine(reader)) return false;
        value += reader.Line;
        std::string_view tail(reader.Line);
        while (!tail.empty() && (tail.back() == ' ' || tail.back() == '\t')) tail.remove_suffix(1);
        if (TrailingQuotes(tail) > 0 && NextItemFollows(reader)) {
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
            return true;
        }
    }
}

} // namespace

bool ReadDifDataItem(DifReader& reader, bool& endOfData)
{
    endOfData = false;
    if (!ReadDifLine(reader)) return false;
    const std::string first = reader.Line;
    int32_t indicator = 0;
    size_t comma = 0;
    if (!ReadIndicator(first, indicator, comma)) return false;
    const std::string_view number = std::string_view(first).substr(comma + 1);
    // The string line; a file that ends here gives an empty one.
    ReadDifLine(reader);
    std::string ranOnText;
    bool ranOn = false;
    if (indicator == 1 && !ReadTextString(reader, ranOnText, ranOn)) {
        reader.UnclosedText = true;
        return false;
    }
    const std::string_view value = ranOn ? std::string_view(ranOnText) : Trim(reader.Line);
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
            std::u16string single;
            if (inner.size() >= 2 && inner.front() == u'"' && inner.back() == u'"') {
                inner = inner.substr(1, inner.size() - 2);
                // A quote inside a quoted string is written doubled by the
                // programs that write quotes at all.
                if (inner.find(u"\"\"") != std::u16string_view::npos) {
                    single.assign(inner);
                    for (size_t at = single.find(u"\"\""); at != std::u16string::npos; at = single.find(u"\"\"", at + 1))
                        single.erase(at, 1);
                    inner = single;
                }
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
    bool damaged = false;
    bool unclosed = false;
    const bool imported =
        ImportInterchangeFile(path, kDifImportStatus, [&](const std::vector<uint8_t>& bytes, ImportStage* stage) {
            DifReader reader;
            OpenDifReader(reader, bytes.data(), bytes.size(), stage);
            if (StageDifFile(reader)) return true;
            // Out of memory was said when it happened, and keeps nothing.
            if (reader.OutOfMemory) return false;
            damaged = true;
            unclosed = reader.UnclosedText;
            // What was read before the damage is kept once a tuple began;
            // a file that never got that far changes nothing.
            return reader.Row >= 0;
        });
    if (unclosed) {
        ShowUiStringMessage(ImportOwnerWindow(), IDS_DIF_TEXT_NOT_CLOSED, MB_ICONWARNING | MB_OK);
    } else if (damaged) {
        ShowErrorMessage(ImportOwnerWindow(), kNotDifXlsxOrSylkMessage);
    }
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
