/*
 * Reads and writes SYLK, a text format of one record per line with fields parted by semicolons. On
 * import StageSylkFile splits lines into fields and hands them to the record readers, which share
 * one SylkReader: its current cell, its list of pictures and the date and time marks that a format
 * record leaves for the next cell value. Values go straight to the import stage, widths after the
 * last record. On export the pictures come first, because later records refer to them by position,
 * then column formats and widths, then the cells row by row.
 */
#include "app/io/sylk_file.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/io/excel_common.h"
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

constexpr int32_t kSylkImportStatus = 19;
constexpr int32_t kSylkExportStatus = 20;
constexpr CursorKind kHourglassCursor = 2;
constexpr char kEscape = 27;
// The sheet's extent; positions beyond it are dropped by the stage.
constexpr int32_t kSylkColumns = 16384;
// Days between the program's day serial (1 = 1 January 1801) and the
// spreadsheet's day number, which counts a 29 February 1900: from day
// number 61 (1 March 1900) on, and one more before it.
constexpr double kSerialOffset = 36158.0;
// Day 61 is serial 36,158 + 61 = 36,219; day 59, 28 February 1900, is 59 + 36,159 = 36,218, the
// serial just before it.
constexpr double kFirstTrueDay = 61.0;

// Letters and Results run in parallel: the letter at k with this accent is the character at k of
// Results. Both strings must keep the same length and order, since decoding and encoding each look
// up one and index the other.
struct AccentRow {
    char Accent;
    const char* Letters;
    const char16_t* Results;
};
// The accents of the escape group ESC "N" accent letter, both ways.
constexpr AccentRow kAccents[] = {
    {'A', "aeiouAEIOU", u"\u00E0\u00E8\u00EC\u00F2\u00F9\u00C0\u00C8\u00CC\u00D2\u00D9"},
    {'B', "aeiouyAEIOUY", u"\u00E1\u00E9\u00ED\u00F3\u00FA\u00FD\u00C1\u00C9\u00CD\u00D3\u00DA\u00DD"},
    {'C', "aeiouAEIOU", u"\u00E2\u00EA\u00EE\u00F4\u00FB\u00C2\u00CA\u00CE\u00D4\u00DB"},
    {'D', "aonAON", u"\u00E3\u00F5\u00F1\u00C3\u00D5\u00D1"},
    {'H', "aeiouyAEIOU", u"\u00E4\u00EB\u00EF\u00F6\u00FC\u00FF\u00C4\u00CB\u00CF\u00D6\u00DC"},
    {'J', "aA", u"\u00E5\u00C5"},
    {'K', "cC", u"\u00E7\u00C7"},
};

// Indexed by colour number 0 to 15. Eight tags serve sixteen colours, so several share one: 2, 3
// and 6 all give [Green].
constexpr std::string_view kColourTags[16] = {
    "[Black]", "[Blue]", "[Green]", "[Green]", "[Red]", "[Magenta]", "[Green]", "[Black]",
    "[Black]", "[Blue]", "[Green]", "[Cyan]",  "[Red]", "[Magenta]", "[Yellow]", "[White]",
};

// The sixteen bytes that carry the low four bits of a character code as 48 plus the value.
inline bool IsGroupCode(uint8_t b) { return b >= 0x30 && b <= 0x3F; }

// The length of the escape group at text[i] (text[i] is ESC), at most what
// is left.
size_t GroupLength(std::string_view text, size_t i)
{
    // A group is ESC and three bytes, unless the third byte of the group is a code byte, which
    // makes it ESC, high part, low part. In ESC "N" "A" "a" the third byte is 0x41, outside the
    // code range, so it has four bytes.
    size_t n = 4;
    if (i + 2 < text.size() && IsGroupCode(uint8_t(text[i + 2]))) n = 3;
    return std::min(n, text.size() - i);
}

// Handles A to Z without the locale; record and field letters are accepted in either case through
// it.
char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// A decimal integer filling the whole text, within 32 bits.
bool ReadInteger(std::string_view text, int32_t& value)
{
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Blanks or a sign alone are no number. value is written just on success, so a caller keeps
    // its old one otherwise.
    if (text.empty()) return false;
    int64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // Tested after each digit, so the 64-bit sum cannot overflow however long the text is. The
        // limit applies before the sign, so -2147483648 is refused too.
        if (v > INT32_MAX) return false;
    }
    value = int32_t(negative ? -v : v);
    return true;
}

std::u16string AnsiRun(std::string_view bytes)
{
    // One wide character per byte is room enough; the string is cut to the converted length below.
    std::u16string wide(bytes.size(), u'\0');
    // MultiByteToWideChar treats a length of 0 as an error, so an empty run returns before the
    // call.
    if (bytes.empty()) return wide;
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()),
                                      reinterpret_cast<LPWSTR>(wide.data()), int(wide.size()));
    // A failed conversion returns 0 and gives an empty text.
    wide.resize(n > 0 ? size_t(n) : 0);
    return wide;
}

std::u16string PlainRun(std::string_view bytes, bool utf8) { return utf8 ? Utf8ToUtf16(bytes) : AnsiRun(bytes); }

// Remembers the type last staged for each column, so a column of a thousand dates makes one call
// and not a thousand. When the cells of a column differ in kind, the last one decides.
void StageColumnKind(SylkReader& reader, int32_t column, uint8_t type)
{
    if (column < 0 || column >= kSylkColumns) return;
    if (reader.TypedColumns.empty()) reader.TypedColumns.assign(kSylkColumns, 0);
    if (reader.TypedColumns[size_t(column)] == type) return;
    reader.TypedColumns[size_t(column)] = type;
    if (!StageColumnType(reader.Stage, column, type)) reader.OutOfMemory = true;
}

} // namespace

std::vector<std::string> SplitSylkFields(std::string_view line)
{
    // Starts with one empty field, so the result has at least one and StageSylkFile may read
    // fields[0] even for an empty line.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (c == kEscape) {
            const size_t n = GroupLength(line, i);
            // The group is copied whole and undecoded, because its bytes may include a semicolon:
            // ESC "+" ";" is (43 - 32) * 16 + 11 = 187, a closing guillemet, and must not split
            // the field.
            fields.back().append(line.substr(i, n));
            i += n;
        } else if (c == ';') {
            // A doubled semicolon is one semicolon of text: Ka;;b is the single field "Ka;b".
            if (i + 1 < line.size() && line[i + 1] == ';') {
                fields.back().push_back(';');
                i += 2;
            } else {
                fields.emplace_back();
                ++i;
            }
        } else {
            fields.back().push_back(c);
            ++i;
        }
    }
    return fields;
}

std::u16string DecodeSylkText(std::string_view bytes, bool utf8)
{
    std::u16string out;
    // Start of the plain bytes not yet converted. They are converted as a run, since a character
    // of several bytes cannot be converted byte by byte.
    size_t runStart = 0;
    for (size_t i = 0; i < bytes.size();) {
        if (bytes[i] != kEscape) {
            ++i;
            continue;
        }
        out += PlainRun(bytes.substr(runStart, i - runStart), utf8);
        const size_t n = GroupLength(bytes, i);
        if (n == 3) {
            const uint32_t high = uint8_t(bytes[i + 1]);
            const uint32_t low = uint8_t(bytes[i + 2]);
            if (high >= 32) out.push_back(char16_t((high - 32) * 16 + (low - 48)));
        } else if (n == 4) {
            const uint8_t m = uint8_t(bytes[i + 1]);
            const uint8_t c1 = uint8_t(bytes[i + 2]);
            const uint8_t c2 = uint8_t(bytes[i + 3]);
            if (m == 'N') {
                if (c1 >= 64 && c1 <= 79) {
                    // A letter that has no such accent in the table comes through bare: ESC "N"
                    // "A" "z" gives z.
                    char16_t result = char16_t(c2);
                    for (const AccentRow& row : kAccents) {
                        if (row.Accent != char(c1)) continue;
                        const std::string_view letters(row.Letters);
                        const size_t k = letters.find(char(c2));
                        if (k != std::string_view::npos) result = row.Results[k];
                    }
                    out.push_back(result);
                } else {
                    // Other groups under N have no counterpart here; the underscore keeps their
                    // place in the text.
                    out.push_back(u'_');
                }
            } else if (c1 >= 32 && c2 >= 48) {
                // The same sum as in the short group, taken from the last two bytes; the byte
                // after ESC plays no part. The tests above keep both differences from going below
                // zero.
                const uint32_t code = (c1 - 32u) * 16u + (c2 - 48u);
                out.push_back(char16_t(code));
            }
        }
        // A group cut by the line's end stands for nothing.
        i += n;
        runStart = i;
    }
    out += PlainRun(bytes.substr(runStart), utf8);
    return out;
}

// Adds one picture and its date and time tests to the list. The counter moves together with the
// list, so a picture's number is its index there, which SelectSylkPicture relies on.
void AddSylkPicture(SylkReader& reader, std::string_view picture)
{
    SylkPicture entry;
    entry.Number = reader.PictureCounter;
    // The workbook reader's tests of number formats, on the picture as text.
    const std::u16string text = DecodeSylkText(picture, reader.Utf8);
    const WideView view{std::u16string_view(text)};
    entry.Date = IsDateFormatText(view);
    entry.Time = IsTimeFormatText(view);
    try {
        reader.Pictures.push_back(entry);
    } catch (const std::bad_alloc&) {
        reader.OutOfMemory = true;
        return;
    }
    if (reader.PictureCounter < INT32_MAX) ++reader.PictureCounter;
}

// Sets the marks for the next cell value. A picture that is neither date nor time clears them; a
// number outside the list leaves them as they are.
void SelectSylkPicture(SylkReader& reader, int32_t number)
{
    if (number < 0 || size_t(number) >= reader.Pictures.size()) return;
    const SylkPicture& picture = reader.Pictures[size_t(number)];
    reader.DateMark = picture.Date;
    reader.TimeMark = picture.Time;
}

void FreeSylkPictures(SylkReader& reader)
{
    reader.Pictures.clear();
    // clear alone would keep the list's memory.
    reader.Pictures.shrink_to_fit();
    reader.PictureCounter = 0;
}

void ReadSylkPictureRecord(SylkReader& reader, const std::vector<std::string>& fields)
{
    // Just records whose first field begins with P are counted as pictures. Font records such as
    // "P;F..." must not take a number, or the numbers after them would point to the wrong picture.
    if (fields.size() < 2 || fields[1].empty() || Upper(fields[1][0]) != 'P') return;
    AddSylkPicture(reader, std::string_view(fields[1]).substr(1));
}

// Handles either a width record, W as its first field, or a record that moves the current cell and
// selects a picture. Other fields are passed over.
void ReadSylkFormatRecord(SylkReader& reader, const std::vector<std::string>& fields)
{
    if (fields.size() >= 2 && !fields[1].empty() && Upper(fields[1][0]) == 'W') {
        // First column, last column and width, separated by blanks.
        std::string_view rest = std::string_view(fields[1]).substr(1);
        int32_t values[3] = {};
        for (int32_t k = 0; k < 3; ++k) {
            while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
            // The last number has no blank after it; find then gives npos and min turns that into
            // the rest of the text.
            const size_t end = std::min(rest.find(' '), rest.size());
            if (!ReadInteger(rest.substr(0, end), values[k])) return;
            rest.remove_prefix(end);
        }
        // "W1 3 12" sets columns 1 to 3 to width 12. Column limits are pulled into the sheet and
        // the width into 1 to 255, so the fill below stays inside the list and a stored width is
        // not 0.
        const int32_t first = std::max(values[0], 1);
        const int32_t last = std::min(values[1], kSylkColumns);
        const int16_t width = int16_t(std::clamp(values[2], 1, 255));
        if (first > last) return;
        if (reader.Widths.empty()) {
            try {
                // 0 stands for a column without a width record; StageSylkFile skips those.
                reader.Widths.assign(kSylkColumns, 0);
            } catch (const std::bad_alloc&) {
                reader.OutOfMemory = true;
                return;
            }
        }
        // Columns count from 1 in the file and from 0 here, so the half-open range is first - 1 to
        // last.
        std::fill(reader.Widths.begin() + (first - 1), reader.Widths.begin() + last, width);
        return;
    }
    for (size_t f = 1; f < fields.size(); ++f) {
        const std::string& field = fields[f];
        if (field.empty()) continue;
        int32_t value = 0;
        const char letter = Upper(field[0]);
        if (letter != 'X' && letter != 'Y' && letter != 'P') continue;
        // A field that is not a number ends the record; what its earlier fields set stays in
        // force.
        if (!ReadInteger(std::string_view(field).substr(1), value)) return;
        // The position outlives the record, so a cell record after it may leave out X or Y.
        if (letter == 'X') reader.Column = value;
        if (letter == 'Y') reader.Row = value;
        if (letter == 'P') SelectSylkPicture(reader, value);
    }
}

void ReadSylkCellRecord(SylkReader& reader, const std::vector<std::string>& fields)
{
    // Fields work in their written order: a K uses the position set by the X and Y before it, or
    // the one left by earlier records.
    for (size_t f = 1; f < fields.size() && !reader.OutOfMemory; ++f) {
        const std::string& field = fields[f];
        if (field.empty()) continue;
        const char letter = Upper(field[0]);
        const std::string_view rest = std::string_view(field).substr(1);
        if (letter == 'X' || letter == 'Y') {
            int32_t value = 0;
            // Without a readable position the value has no known cell, so the rest of the record
            // is dropped.
            if (!ReadInteger(rest, value)) return;
            (letter == 'X' ? reader.Column : reader.Row) = value;
            continue;
        }
        if (letter != 'K') continue;
        // Positions count from 1; anything else lies outside the sheet.
        const int32_t column = reader.Column >= 1 ? reader.Column - 1 : -1;
        const int32_t row = reader.Row >= 1 ? reader.Row - 1 : -1;
        if (column < 0 || row < 0) {
            // The marks belonged to this cell; left set, they would turn the next plain number
            // into a date.
            reader.DateMark = reader.TimeMark = false;
            continue;
        }
        if (reader.DateMark || reader.TimeMark) {
            const bool date = reader.DateMark;
            const bool time = reader.TimeMark;
            // Copied and cleared first, so the marks hold for one value whether or not it turns
            // out to be a number.
            reader.DateMark = reader.TimeMark = false;
            double v = 0;
            // Row 0 holds headings and takes no dates. A marked value that is not a number falls
            // through to the ordinary handling below.
            if (row > 0 && ReadInterchangeNumber(rest, v)) {
                uint8_t type = kColumnTime;
                if (date) {
                    // The test uses the file's day number before the offset is added. Day 59 gives
                    // 36,218 and day 61 gives 36,219; day 60, the 29 February that never was, also
                    // gives 36,219. A time without a date needs no offset, being a fraction of a
                    // day.
                    v += v < kFirstTrueDay ? kSerialOffset + 1 : kSerialOffset;
                    type = time ? kColumnDateTime : kColumnDate;
                }
                StageColumnKind(reader, column, type);
                if (!StageNumber(reader.Stage, column, row, v, kAutomaticDecimals)) reader.OutOfMemory = true;
                continue;
            }
        }
        std::u16string text = DecodeSylkText(rest, reader.Utf8);
        double v = 0;
        // Quotes make a text even of digits: K"12" stays text, K12 becomes a number.
        if (text.empty() || text.front() != u'"') {
            if (ReadInterchangeNumber(rest, v)) {
                if (!StageNumber(reader.Stage, column, row, v, kAutomaticDecimals)) reader.OutOfMemory = true;
                continue;
            }
        }
        bool staged = true;
        if (row == 0) {
            // The heading store takes off the opening quote; the closing
            // one goes here.
            if (!text.empty() && text.back() == u'"') text.pop_back();
            staged = StageImportedText(reader.Stage, column, row, WideView(std::u16string_view(text)));
        } else if (!text.empty() && text.front() == u'"') {
            std::u16string_view inner = std::u16string_view(text).substr(1);
            if (!inner.empty() && inner.back() == u'"') inner.remove_suffix(1);
            // Just the outer quotes are removed, and a missing closing quote is accepted.
            staged = StageInterchangeText(reader.Stage, column, row, inner);
        } else {
            // TRUE, an error value, a text without quotes.
            staged = StageImportedText(reader.Stage, column, row, WideView(std::u16string_view(text)));
        }
        // Failures are gathered in this one flag, which ends the field loop here and the line loop
        // in StageSylkFile.
        if (!staged) reader.OutOfMemory = true;
    }
}

bool StageSylkFile(SylkReader& reader, const uint8_t* data, size_t size)
{
    size_t position = 0;
    std::string_view line;
    // Decided over the whole file before the first line, so that all texts are decoded the same
    // way.
    reader.Utf8 = IsValidUtf8(data, size);
    while (!reader.OutOfMemory && NextInterchangeLine(data, size, position, line)) {
        PollThrottleStep();
        const std::vector<std::string> fields = SplitSylkFields(line);
        const std::string& type = fields[0];
        // The end record; lines after it are not read. Types of more than one letter, such as ID,
        // match none of the tests and are passed over.
        if (type.size() == 1 && Upper(type[0]) == 'E') break;
        if (type.size() == 1 && Upper(type[0]) == 'C') {
            ReadSylkCellRecord(reader, fields);
        } else if (type.size() == 1 && Upper(type[0]) == 'F') {
            ReadSylkFormatRecord(reader, fields);
        } else if (type.size() == 1 && Upper(type[0]) == 'P') {
            ReadSylkPictureRecord(reader, fields);
        }
    }
    // Widths go in after the cells: a later record over the same columns
    // has the last word, as it would have had in order.
    for (size_t column = 0; column < reader.Widths.size() && !reader.OutOfMemory; ++column) {
        if (reader.Widths[column] && !StageColumnWidth(reader.Stage, int32_t(column), reader.Widths[column])) {
            reader.OutOfMemory = true;
        }
    }
    // Runs after a failure too, so the list and its numbering are empty either way.
    FreeSylkPictures(reader);
    return !reader.OutOfMemory;
}

bool ImportSylkFile(WideView path)
{
    // The reader lives inside the call, so position, marks and pictures start afresh with each
    // file.
    return ImportInterchangeFile(path, kSylkImportStatus, [](const std::vector<uint8_t>& bytes, ImportStage* stage) {
        SylkReader reader;
        reader.Stage = stage;
        return StageSylkFile(reader, bytes.data(), bytes.size());
    });
}

std::string_view GetSylkColourTag(int32_t index)
{
    // An index outside the table gives an empty tag, and the exporter's picture then names no
    // colour.
    if (index < 0 || index > 15) return {};
    return kColourTags[index];
}

// Writes the text in quotes, in ASCII characters and escape groups. The answer is false when a
// character had to be replaced by a question mark; the exporter counts cells by it.
bool WriteSylkText(std::string& out, std::u16string_view text)
{
    bool whole = true;
    out.push_back('"');
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'"') {
            // A double quote closes the text, so one inside it goes out as an apostrophe.
            out.push_back('\'');
        } else if (c == u';') {
            // SplitSylkFields folds the pair back into one; a single semicolon would end the
            // field.
            out += ";;";
        } else if (c == u'\r' || c == u'\n') {
            // A record is one line.
            out.push_back(' ');
        } else if (c < 128) {
            out.push_back(char(c));
        } else {
            bool accented = false;
            for (const AccentRow& row : kAccents) {
                const std::u16string_view results(row.Results);
                const size_t k = results.find(c);
                if (k == std::u16string_view::npos) continue;
                out.push_back(kEscape);
                out.push_back('N');
                out.push_back(row.Accent);
                out.push_back(row.Letters[k]);
                accented = true;
                break;
            }
            if (accented) continue;
            // The high byte is c / 16 + 32: 0x0DFF gives 223 + 32 = 255, the last that fits, and
            // 0x0E00 would give 256.
            if (c >= 0x0E00) {
                // Its group would not fit in bytes; a surrogate pair is one
                // character lost.
                if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                    text[i + 1] <= 0xDFFF) {
                    // Steps over the second half, so the pair leaves one question mark and not
                    // two.
                    ++i;
                }
                out.push_back('?');
                whole = false;
                continue;
            }
            out.push_back(kEscape);
            // Code 169 gives 10 + 32 = 42 and 9 + 48 = 57, that is ESC "*" "9". The last byte lies
            // in 0x30 to 0x3F, by which GroupLength knows the short group.
            out.push_back(char(c / 16 + 32));
            out.push_back(char(c % 16 + 48));
        }
    }
    out.push_back('"');
    return whole;
}

namespace {

void AppendInt(std::string& out, int64_t value) { out += std::to_string(value); }

void AppendFace(std::string& out, const std::u16string& face)
{
    // A bare semicolon in a font name would start a new field, and the record is kept to ASCII.
    for (const char16_t c : face) out.push_back(c < 128 && c != u';' ? char(c) : '?');
}

// Sizes are written in twentieths of a point: 10.5 points give 210.
int32_t Twentieths(double points) { return int32_t(std::lround(points * 20.0)); }

// The spreadsheet's day number of a program day serial; false before
// 1 January 1900.
bool SpreadsheetDay(double serial, double& day)
{
    day = serial - kSerialOffset;
    // Serial 36,218 gives 60 and becomes 59, 28 February 1900; serial 36,219 gives 61 and stays.
    // Day 60 is thus not written for a whole serial.
    if (day < kFirstTrueDay) day -= 1.0;
    return day >= 1.0;
}

void ReportLostCharacters(int32_t cells)
{
    if (cells <= 0) return;
    FixedString<kMessageCapacity> pattern;
    LoadUiString(IDS_SYLK_CELLS_LOST_CHARACTERS, pattern);
    std::u16string text(pattern.view());
    // The count is put in by search and replace; a pattern without the mark is shown as it is.
    const size_t at = text.find(u"%i");
    if (at != std::u16string::npos) {
        const std::string number = std::to_string(cells);
        text.replace(at, 2, std::u16string(number.begin(), number.end()));
    }
    ShowWarningText(ImportOwnerWindow(), WideView(std::u16string_view(text)));
}

} // namespace

// Writes the look, the pictures and the column settings, then the cells. Whatever is appended to
// the writer's bytes becomes the file in that order, and the numbers in the F records depend on
// it.
bool ExportSylkFile(WideView path)
{
    InterchangeWriter* writer = BeginInterchangeFile(path);
    if (!writer) return false;
    BeginLongOperation(kSylkExportStatus, false);
    DataWindowLook look;
    GetDataWindowLookForExport(look);
    std::string& out = InterchangeBytes(writer);
    // The ID record names the writing program in its P field; other
    // programs refuse a file whose ID record holds the name bare.
    out += "ID;PQUORVEL\r\nP;PGeneral\r\n";
    // The number of the next picture; General above has taken 0.
    int32_t pictures = 1;
    const bool colouredTexts = look.TextColour != look.NumberColour;
    if (colouredTexts) {
        // The doubled semicolons stand for single ones inside the picture, giving four sections;
        // the last is the one for texts and carries the colour.
        out += "P;PGeneral;;General;;General;;";
        out += GetSylkColourTag(look.TextColour);
        out += "General\r\n";
        ++pictures;
    }
    // Dates and times go out as day numbers under pictures of their own.
    const int32_t datePicture = pictures;
    out += "P;Pyyyy-mm-dd\r\nP;Phh:mm:ss\r\nP;Pyyyy-mm-dd hh:mm:ss\r\n";
    const int32_t size20 = Twentieths(look.FontSize);
    out += "P;F";
    AppendFace(out, look.FontFace);
    out += ";M";
    AppendInt(out, size20);
    out += "\r\nB;Y";
    // Rows and columns count from 0 here and from 1 in the file, so the last index plus one is the
    // size.
    AppendInt(out, int64_t(LastUsedRow) + 1);
    out += ";X";
    AppendInt(out, int64_t(LastUsedColumn) + 1);
    out += "\r\n";
    const int32_t defaultDecimals = StoreDefaultDecimals;
    if (defaultDecimals >= 0) {
        out += "F;DF";
        AppendInt(out, defaultDecimals);
    } else {
        out += "F;DG0";
    }
    out += "R";
    AppendInt(out, StoreDefaultColumnWidth);
    out += ";M";
    AppendInt(out, Twentieths(look.RowHeight));
    out += "\r\nF;R1;SB\r\nF;N";
    AppendFace(out, look.FontFace);
    out += ";M";
    AppendInt(out, size20);
    out += "\r\n";
    for (int32_t column = 0; column <= LastUsedColumn; ++column) {
        PollThrottleStep();
        const int32_t decimals = GetColumnDecimals(column);
        const uint8_t alignment = GetColumnAlignment(column);
        // A column with the default decimals and no alignment of its own is covered by the default
        // record above.
        if (decimals == defaultDecimals && alignment == 0) continue;
        out += "F;C";
        AppendInt(out, int64_t(column) + 1);
        out += ";F";
        if (decimals == defaultDecimals || decimals < 0) {
            out += "G0";
        } else {
            out += "F";
            AppendInt(out, decimals);
        }
        out += alignment == kAlignLeft ? "L" : alignment == kAlignCentre ? "C" : "D";
        out += "\r\n";
    }
    for (int32_t column = 0; column <= LastUsedColumn;) {
        PollThrottleStep();
        const int32_t width = GetColumnWidth(column);
        // Neighbouring columns of equal width share one record: the first three at width 15 give
        // "F;W1 3 15".
        int32_t last = column;
        while (last < LastUsedColumn && GetColumnWidth(last + 1) == width) ++last;
        if (width != StoreDefaultColumnWidth) {
            out += "F;W";
            AppendInt(out, int64_t(column) + 1);
            out += ' ';
            AppendInt(out, int64_t(last) + 1);
            out += ' ';
            AppendInt(out, width);
            out += "\r\n";
        }
        // Moves past the whole run, also when it had the default width and wrote nothing.
        column = last + 1;
    }
    // The row last named in a cell record. Y is written when the row changes, and -1 makes the
    // first cell name its row.
    int32_t lastRow = -1;
    int32_t lostCells = 0;
    for (int32_t row = 0; row <= LastUsedRow; ++row) {
        if (!IsRowUsed(row) || !RowPassesExportSelection(row)) continue;
        for (int32_t column = 0; column <= LastUsedColumn; ++column) {
            PollThrottleStep();
            NameString text;
            double value = kMissingReal;
            bool excluded = false;
            bool fromColumnFormula = false;
            const uint8_t type = EvaluateCell(true, true, column, row, excluded, fromColumnFormula, value, text);
            const uint8_t columnType = GetColumnType(column);
            // Headings, missing values of either sign and infinite results are not numbers here;
            // they go out as their text, or not at all when that is empty.
            const bool number =
                row > 0 && type == kResultNumber && value != kMissingReal && value != -kMissingReal &&
                std::isfinite(value);
            if (!number && text.length() == 0) continue;
            double day = value;
            int32_t picture = -1;
            if (number && columnType >= kColumnDate && columnType <= kColumnDateTime) {
                if (columnType == kColumnTime) {
                    // A time is already a fraction of a day and needs no change, so day keeps the
                    // cell's value.
                    picture = datePicture + 1;
                } else if (SpreadsheetDay(value, day)) {
                    picture = columnType == kColumnDate ? datePicture : datePicture + 2;
                } else {
                    picture = -2; // before 1900: its display text
                }
            }
            // The picture has to come before the value: on reading, it sets the marks that the
            // next K uses up.
            if (picture >= 0) {
                out += "F;P";
                AppendInt(out, picture);
                out += ";X";
                AppendInt(out, int64_t(column) + 1);
                out += ";Y";
                AppendInt(out, int64_t(row) + 1);
                out += "\r\n";
            }
            out += 'C';
            if (row != lastRow) {
                out += ";Y";
                AppendInt(out, int64_t(row) + 1);
                lastRow = row;
            }
            out += ";X";
            AppendInt(out, int64_t(column) + 1);
            out += ";K";
            // A date before 1900 has no day number, so it is written as quoted text although the
            // cell holds a number.
            if (number && picture != -2) {
                AppendInterchangeNumber(out, day);
                out += "\r\n";
            } else {
                if (!WriteSylkText(out, text.view())) ++lostCells;
                out += "\r\n";
                // Picture 1 is the coloured one whenever it exists. The record names no position
                // and so applies to the cell just written; headings and early dates go without it.
                if (row > 0 && colouredTexts && !number) out += "F;P1\r\n";
            }
        }
        FlushInterchangeBytes(writer, false);
    }
    // Without this record a reader cannot tell a complete file from one cut short.
    InterchangeBytes(writer) += "E\r\n";
    const bool ok = FinishInterchangeFile(writer, path);
    EndLongOperation();
    // The warning about replaced characters makes sense just for a file that was written, and
    // comes after the long operation has ended.
    if (ok) ReportLostCharacters(lostCells);
    return ok;
}

void InitSylkFileModule()
{
    // Changing a copy of the current table and storing it back keeps the entries of the other file
    // formats.
    DataFileFormats formats = GetDataFileFormats();
    formats.ImportSylkFile = ImportSylkFile;
    formats.ExportSylkFile = ExportSylkFile;
    SetDataFileFormats(formats);
}
