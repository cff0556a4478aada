// The CSV writer over the FIO layer.
#include "support/csv_writer.h"

#include <charconv>
#include <string>

#include "support/encodings.h"
#include "support/file_io.h"
#include "support/memory.h"
#include "support/startup.h"

// Writes cells into a forward-only text file, keeping the row and column it has reached. Each
// value function calls MoveTo to write the missing line feeds and separators, then puts its text
// at that place. Cells therefore have to come row by row and left to right; a second value for the
// same cell is appended to the first. The value functions return nothing, so callers learn of a
// failed write from CloseCSVFile, which also frees the writer.
struct CsvWriter {
    FIOHandle* file;
    UINT row;
    UINT column;
};

namespace {

constexpr INT kLongestNarrowText = 255;

void Put(CsvWriter* writer, const std::u16string& text)
{
    if (!text.empty()) FIOWrite(writer->file, text.data(), static_cast<DWORD>(text.size() * sizeof(char16_t)));
}

// Moves forward to the cell: line feeds for the rows, separators for the
// columns. The position never moves back.
void MoveTo(CsvWriter* writer, UINT row, UINT column)
{
    // From row 0, column 0 to row 2, column 1 this writes two line feeds, then one separator. A
    // new row starts again at column 0.
    while (writer->row < row) {
        FIOWriteLn(writer->file);
        ++writer->row;
        writer->column = 0;
    }
    std::u16string separators;
    // Columns are compared by their low 16 bits, so 65537 is placed as column 1.
    while (static_cast<uint16_t>(writer->column) < static_cast<uint16_t>(column)) {
        separators += static_cast<char16_t>(GetsList());
        ++writer->column;
    }
    Put(writer, separators);
}

} // namespace

QV_EXTERN_C CsvWriter* CreateCSVFile(LPCWSTR path)
{
    FIOHandle* file = FIOCreate(path);
    if (!file) return nullptr;
    CsvWriter* writer = nullptr;
    if (!Allocate(writer, sizeof(CsvWriter))) {
        // Closing would put the empty file in place of an existing one; abandoning does not.
        qvsupport::FIOAbandon(&file);
        return nullptr;
    }
    writer->file = file;
    writer->row = 0;
    writer->column = 0;
    return writer;
}

QV_EXTERN_C BOOL CloseCSVFile(CsvWriter* writer)
{
    if (!writer) return FALSE;
    const INT closed = FIOClose(&writer->file);
    // The writer is freed even when closing failed, so it cannot be used or closed again.
    Deallocate(writer);
    return closed ? TRUE : FALSE;
}

QV_EXTERN_C void CSVWriteDouble(CsvWriter* writer, UINT row, UINT column, double value)
{
    if (!writer) return;
    MoveTo(writer, row, column);
    char digits[64];
    // Without a format argument to_chars gives the shortest round-trip text, with a point whatever
    // the locale.
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    std::u16string text;
    for (const char* p = digits; p < result.ptr; ++p) {
        // With a decimal comma, 2.5 is written as 2,5.
        text += *p == '.' ? static_cast<char16_t>(GetsDecimal()) : static_cast<char16_t>(*p);
    }
    Put(writer, text);
}

QV_EXTERN_C void CSVWriteInteger(CsvWriter* writer, UINT row, UINT column, INT value)
{
    if (!writer) return;
    MoveTo(writer, row, column);
    const std::string digits = std::to_string(value);
    Put(writer, std::u16string(digits.begin(), digits.end()));
}

QV_EXTERN_C void CSVWriteLabelW(CsvWriter* writer, UINT row, UINT column, LPCWSTR text)
{
    if (!writer) return;
    MoveTo(writer, row, column);
    std::u16string quoted = u"\"";
    for (LPCWSTR p = text; p && *p; ++p) {
        // The text a"b is written as "a""b", and a null text as an empty pair of quotation marks.
        if (*p == u'"') quoted += u'"';
        quoted += *p;
    }
    quoted += u'"';
    Put(writer, quoted);
}

QV_EXTERN_C void CSVWriteLabelA(CsvWriter* writer, UINT row, UINT column, LPCSTR text)
{
    WCHAR wide[kLongestNarrowText + 1] = {};
    if (text) {
        char cut[kLongestNarrowText + 1] = {};
        // At most 255 bytes are taken, and the zeroed array supplies the terminator.
        for (INT i = 0; text[i] && i < kLongestNarrowText; ++i) cut[i] = text[i];
        ConvertToOleStr(cut, wide, kLongestNarrowText + 1);
    }
    CSVWriteLabelW(writer, row, column, wide);
}
