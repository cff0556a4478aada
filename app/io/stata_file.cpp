/*
 * Loads a whole data set into memory and turns it into an import stage that replaces the worksheet
 * on commit. FindLayout walks the header, dictionary and expansion fields first and notes the
 * offsets of types, names, formats, labels and records; the reading code then relies on those
 * offsets without checking them again. Headings and column settings are staged before the cells,
 * because a column's display kind decides how its numbers are stored. ImportStataFile owns the
 * bytes and the stage: it discards the stage on a failure and commits it otherwise.
 */
#include "app/io/stata_file.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "app/base/code_page.h"
#include "app/base/file_error.h"
#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/sorting.h"
#include "app/io/import_stage.h"
#include "app/io/io_services.h"
#include "app/io/text_file.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/base_ids.h"
#include "lang/io_ids.h"
#include "platform/files.h"

// StataTypeOf indexes this table with code - 251, so the rows must stay in code order without
// gaps. Both bounds are inclusive: a byte of 100 is stored, one of 101 counts as missing.
const StataTypeCode kStataNumericTypes[5] = {
    {251, kStataByte, 1, -127.0, 100.0},
    {252, kStataInt, 2, -32767.0, 32740.0},
    {253, kStataLong, 4, -2147483647.0, 2147483620.0},
    {254, kStataFloat, 4, -1.701e38, 1.701e38},
    {255, kStataDouble, 8, -1.701e308, 8.988e307},
};

// Rows are found by Kind, so their order is free. A day-serial row uses Scale and ignores PerYear,
// the others the reverse: a 'c' value of 129,600,000 milliseconds becomes 1.5 days, an 'm' value
// of 30 becomes 1960 + 30 / 12 = 1962.5.
const StataDisplayKind kStataDisplayKinds[7] = {
    {'d', true, 1.0, 0.0, -1},
    {'c', true, 1.0 / 86400000.0, 0.0, -1},
    {'C', true, 1.0 / 86400000.0, 0.0, -1},
    {'w', true, 7.0, 0.0, -1},
    {'m', false, 0.0, 12.0, 3},
    {'q', false, 0.0, 4.0, 2},
    {'h', false, 0.0, 2.0, 1},
};

// A string's code is its own width, so code 20 means a 20-byte field. The 8-bit argument keeps the
// table index within 0 to 4. FindLayout refuses a file with an undefined code, so the later walks
// over the records can add up Width without a check.
StataTypeCode StataTypeOf(uint8_t code)
{
    if (code >= 1 && code <= 244) return {code, kStataString, code, 0.0, 0.0};
    if (code >= 251) return kStataNumericTypes[code - 251];
    return {code, kStataUndefined, 0, 0.0, 0.0};
}

namespace {

constexpr int32_t kStataStatus = 25;
constexpr CursorKind kArrowCursor = 0;

// The smallest size FindLayout accepts and the offset of the type list. The data label starts at
// byte 10 and its 81 bytes end at 91, so it can be read once this size is checked.
constexpr size_t kHeaderSize = 109;
// Bytes per name in the dictionary. A name that fills the field without a zero byte still reads
// correctly, because TextLength stops at the capacity.
constexpr size_t kNameSize = 33;
constexpr size_t kLabelSize = 81;
constexpr size_t kDataLabelKept = 80;
constexpr int16_t kDateColumnWidth = 12;
// A fixed format with more decimals than this leaves the column's decimals as they are.
constexpr int kMostDecimals = 13;

// Null for a letter outside the table, which StoreStataValue treats as a plain number: %ty gives
// 'y', so a year such as 1987 stays the number 1987.
const StataDisplayKind* FindDisplayKind(char kind)
{
    for (const StataDisplayKind& k : kStataDisplayKinds) {
        if (k.Kind == kind) return &k;
    }
    return nullptr;
}

// A run of decimal digits that is the whole text; -1 otherwise.
int32_t WholeNumber(const char* text, size_t length)
{
    // Six digits at most keep the sum below 1,000,000, so it cannot overflow.
    if (length == 0 || length > 6) return -1;
    int32_t n = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

// The length up to the first zero byte, or the full capacity when there is none; nothing past the
// field is read.
size_t TextLength(const uint8_t* text, size_t capacity)
{
    const void* zero = std::memchr(text, 0, capacity);
    return zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - text) : capacity;
}

// Checks one character per turn. The lead byte gives the number of following bytes and the range
// allowed for the second one; any further bytes need just the 10xxxxxx pattern. An empty text is
// valid.
bool IsUtf8(const uint8_t* p, size_t n)
{
    size_t i = 0;
    while (i < n) {
        const uint8_t b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        Utf8Lead rule;
        if (!ReadUtf8Lead(b, rule)) return false;
        const size_t more = rule.following;
        // A character that needs more bytes than are left is invalid. A lead with two followers
        // needs n - i of at least 3.
        if (n - i <= more) return false;
        if (p[i + 1] < rule.low || p[i + 1] > rule.high) return false;
        for (size_t k = 2; k <= more; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
        }
        i += more + 1;
    }
    return true;
}

// A text cut at a byte count loses the start of a character the cut
// split, so that a UTF-8 text stays whole.
size_t WholeUtf8Prefix(const uint8_t* p, size_t n)
{
    // Steps back over the trailing continuation bytes, so that p[start - 1] is the lead byte of
    // the last character.
    size_t start = n;
    while (start > 0 && n - start < 4 && (p[start - 1] & 0xC0) == 0x80) --start;
    // There is no lead byte to judge by; the text stays uncut and IsUtf8 refuses it later.
    if (start == 0) return n;
    const uint8_t lead = p[start - 1];
    const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // Drops the last character when fewer bytes remain than its lead asks for. With n = 80, a
    // three-byte lead at index 78 and one follower at 79, two bytes are there where three are
    // needed, and the result is 78.
    return n - (start - 1) < need ? start - 1 : n;
}

// The layout of one file, found and checked before anything is staged.
struct StataLayout {
    uint8_t Release = 0;
    uint32_t Variables = 0;
    uint64_t Observations = 0;
    size_t FormatSize = 0;
    // This and the offsets below count bytes from the start of the file.
    size_t Types = 0;
    size_t Names = 0;
    size_t Formats = 0;
    size_t Labels = 0;
    size_t Data = 0;
    // The sum of the variables' widths, and so the step from one observation to the next; 0 when
    // there are no variables, which the readers test before touching the data.
    size_t RecordSize = 0;
    // Bytes of the data label that go into the title, already cut for the encoding chosen in Utf8.
    size_t TitleLength = 0;
    bool Utf8 = true;
};

// Putting the number together from single bytes needs no alignment and does not depend on the
// machine's byte order.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p)
{
    // The casts come before the shifts because a byte would be promoted to signed int, where a top
    // byte of 128 or more shifted by 24 does not fit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Moves position past count bytes when they are inside the file and leaves it alone otherwise.
// Comparing with the rest, not with position + count, avoids a wrap on a huge count; position must
// not exceed size.
bool TakeBytes(size_t& position, size_t count, size_t size)
{
    if (count > size - position) return false;
    position += count;
    return true;
}

// False for a file this reader refuses. cancelled is set when Esc ended
// the walk over the expansion fields (the data are then not read).
bool FindLayout(const uint8_t* data, size_t size, StataLayout& layout, bool& cancelled)
{
    cancelled = false;
    // The fixed offsets below are read without further checks, so the full header has to be there
    // first.
    if (size < kHeaderSize) return false;
    layout.Release = data[0];
    // Byte 1 tells the byte order; 2 stands for least significant byte first, the one order U16
    // and U32 read.
    if (layout.Release < 111 || layout.Release > 115 || data[1] != 2) return false;
    layout.Variables = U16(data + 4);
    const uint32_t observations = U32(data + 6);
    // A count past the signed 32-bit range can name no real data set.
    if (observations > 0x7FFFFFFFu) return false;
    layout.Observations = observations;
    layout.FormatSize = layout.Release >= 114 ? 49 : 12;
    const size_t nvar = layout.Variables;

    size_t p = kHeaderSize;
    layout.Types = p;
    if (!TakeBytes(p, nvar, size)) return false;
    size_t record = 0;
    for (size_t i = 0; i < nvar; ++i) {
        const StataTypeCode type = StataTypeOf(data[layout.Types + i]);
        if (type.Kind == kStataUndefined) return false;
        record += type.Width;
    }
    layout.RecordSize = record;
    layout.Names = p;
    if (!TakeBytes(p, nvar * kNameSize, size)) return false;
    // The sort list, one two-byte entry per variable and one more, is stepped over.
    if (!TakeBytes(p, 2 * (nvar + 1), size)) return false;
    layout.Formats = p;
    if (!TakeBytes(p, nvar * layout.FormatSize, size)) return false;
    // One name-sized field per variable, for its value label, is skipped here to reach the
    // variable labels.
    if (!TakeBytes(p, nvar * kNameSize, size)) return false;
    layout.Labels = p;
    if (!TakeBytes(p, nvar * kLabelSize, size)) return false;

    const size_t lengthSize = layout.Release == 111 ? 2 : 4;
    // An expansion field is a type byte, a length and that many bytes. The walk ends after a field
    // with both type and length 0, or at the end of the file.
    while (p < size) {
        if (PollThrottleStep()) {
            // The walk stopped among the expansion fields, so Data will not point at the records;
            // the flag keeps all later steps away from them.
            cancelled = true;
            break;
        }
        const uint8_t type = data[p];
        size_t q = p + 1;
        if (lengthSize > size - q) return false;
        const int64_t length = lengthSize == 2 ? static_cast<int16_t>(U16(data + q))
                                               : static_cast<int32_t>(U32(data + q));
        q += lengthSize;
        // A negative length has to go before the cast to size_t, which would make it a huge count.
        if (length < 0) return false;
        if (!TakeBytes(q, static_cast<size_t>(length), size)) return false;
        p = q;
        // Tested after p has moved, so that Data starts behind the closing field and not on it.
        if (type == 0 && length == 0) break;
    }
    layout.Data = p;
    // Dividing the space that is left avoids a product that could overflow: 100 bytes hold three
    // records of 33, so a count of 4 is refused. The record test also guards the division by zero.
    if (!cancelled && record != 0 && layout.Observations > (size - p) / record) return false;

    // Every text of the file in one encoding.
    // The title keeps 80 bytes of the data label; a UTF-8 character the
    // cut would split is left out whole.
    const size_t label = TextLength(data + 10, kLabelSize);
    const size_t kept = label > kDataLabelKept ? kDataLabelKept : label;
    const size_t title = label > kDataLabelKept ? WholeUtf8Prefix(data + 10, kept) : kept;
    // One invalid text settles the matter for the whole file, so the loops below stop as soon as
    // utf8 turns false.
    bool utf8 = IsUtf8(data + 10, title);
    for (size_t i = 0; utf8 && i < nvar; ++i) {
        const uint8_t* name = data + layout.Names + i * kNameSize;
        const uint8_t* label = data + layout.Labels + i * kLabelSize;
        utf8 = IsUtf8(name, TextLength(name, kNameSize)) && IsUtf8(label, TextLength(label, kLabelSize));
    }
    // After Esc the choice rests on the title, names and labels alone, since the position of the
    // records is unknown.
    if (utf8 && !cancelled && record != 0) {
        const uint8_t* row = data + p;
        for (uint64_t r = 0; utf8 && r < layout.Observations; ++r, row += record) {
            size_t offset = 0;
            for (size_t i = 0; utf8 && i < nvar; ++i) {
                const StataTypeCode type = StataTypeOf(data[layout.Types + i]);
                if (type.Kind == kStataString) utf8 = IsUtf8(row + offset, TextLength(row + offset, type.Width));
                offset += type.Width;
            }
        }
    }
    layout.Utf8 = utf8;
    // The code page takes the plain 80-byte cut; the shorter cut is meant for UTF-8 characters
    // alone.
    layout.TitleLength = utf8 ? title : kept;
    return true;
}

// A text of the file (at most capacity bytes, ended at a zero byte) in
// the file's encoding.
void FileText(const uint8_t* text, size_t capacity, bool utf8, FixedString<kCellTextCapacity>& out)
{
    // The zero fill and the limit of 255 bytes leave a zero byte at the end, which AnsiView needs
    // to find the text's length. The widest string field has 244 bytes and fits whole.
    char bytes[256] = {};
    const size_t length = TextLength(text, capacity < 255 ? capacity : 255);
    std::memcpy(bytes, text, length);
    CodePageToWide(utf8 ? kUtf8CodePage : kAnsiCodePage, AnsiView(bytes), out);
}

double LittleDouble(const uint8_t* p)
{
    uint64_t bits = 0;
    // Runs from the last byte to the first, because the most significant byte is stored last.
    for (int k = 7; k >= 0; --k) bits = (bits << 8) | p[k];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Turns the bytes into a number without judging it; the caller compares the result with Low and
// High. The signed casts matter: the byte 0x9C is -100, not 156. Strings are handled before this
// call, so default means a double.
double NumericValue(const StataTypeCode& type, const uint8_t* p)
{
    switch (type.Kind) {
    case kStataByte:
        return static_cast<int8_t>(p[0]);
    case kStataInt:
        return static_cast<int16_t>(U16(p));
    case kStataLong:
        return static_cast<int32_t>(U32(p));
    case kStataFloat: {
        const uint32_t bits = U32(p);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    default:
        return LittleDouble(p);
    }
}

void ShowRefused()
{
    EndLongOperation();
    SetCursorKind(kArrowCursor);
    ShowErrorMessage(ImportOwnerWindow(), IDS_MESSAGE_2962);
}

} // namespace

StataColumnFormat ReadStataDisplayFormat(const char* format, size_t length)
{
    StataColumnFormat result;
    // The format field has a fixed size; cutting at the zero byte makes the tests on the last
    // character below see the format's own last letter.
    length = TextLength(reinterpret_cast<const uint8_t*>(format), length);
    if (length == 0) return result;
    // Stata's "%".
    const char* text = format + 1;
    size_t n = length - 1;
    // The alignment sign is taken off first, so that the rest reads the same with or without it:
    // "%-12s" goes on as "12s".
    if (n > 0 && text[0] == '-') {
        result.Alignment = kAlignLeft;
        ++text;
        --n;
    } else if (n > 0 && text[0] == '~') {
        result.Alignment = kAlignCentre;
        ++text;
        --n;
    }
    if (n == 0) return result;
    if (text[n - 1] == 's') {
        result.Type = kColumnText;
        const int32_t width = WholeNumber(text, n - 1);
        // A missing or zero width leaves the column's width alone; a larger one is capped at the
        // widest column shown.
        if (width > 0) result.Width = static_cast<int16_t>(width < kMaxShownColumnWidth ? width : kMaxShownColumnWidth);
        return result;
    }
    if (text[0] == 'd' || text[0] == 't') {
        result.Width = kDateColumnWidth;
        // "%d" and "%td" both give 'd', and "%tm" gives 'm'. A bare "%t" gives 0, which means no
        // display kind.
        result.DisplayKind = text[0] == 'd' ? 'd' : (n > 1 ? text[1] : 0);
        // Only the kinds stored as day serials make a date column: months,
        // quarters and half-years are stored as years with a fraction,
        // which a date column would show as a date in 1806.
        const StataDisplayKind* kind = FindDisplayKind(result.DisplayKind);
        if (kind && kind->DaySerial) result.Type = kColumnDate;
        return result;
    }
    // A closing c asks for thousands separators and says nothing about decimals. "9.2fc" becomes
    // "9.2f", then the f goes, and the 2 after the point is the number of decimals.
    if (text[n - 1] == 'c') --n;
    if (n == 0) return result;
    const char last = text[n - 1];
    if (last != 'g' && last != 'f') return result;
    --n;
    // A general format's digits are significant digits, not decimals: its
    // column keeps automatic decimals, and only a fixed format gives its
    // own, 0 included.
    if (last == 'g') return result;
    const char* mark = static_cast<const char*>(std::memchr(text, '.', n));
    // Formats with a decimal comma, such as "%9,2f", are read the same way.
    if (!mark) mark = static_cast<const char*>(std::memchr(text, ',', n));
    if (!mark) return result;
    const int32_t decimals = WholeNumber(mark + 1, static_cast<size_t>(text + n - (mark + 1)));
    if (decimals >= 0 && decimals <= kMostDecimals) result.Decimals = static_cast<int8_t>(decimals);
    return result;
}

bool StoreStataValue(ImportStage* stage, int32_t column, int32_t row, char displayKind, double value)
{
    const StataDisplayKind* kind = displayKind ? FindDisplayKind(displayKind) : nullptr;
    if (!kind) return StageNumber(stage, column, row, value, -1);
    if (kind->DaySerial) {
        // The date column shows the day; a time of day is not kept.
        return StageNumber(stage, column, row, std::floor(value * kind->Scale) + kStataEpochSerial, -1);
    }
    // Quarter 5 gives 1960 + 5 / 4 = 1961.25 with two decimals, half-year 1 gives 1960.5 with one.
    return StageNumber(stage, column, row, 1960.0 + value / kind->PerYear, kind->Decimals);
}

// Stages headings and column settings, then the cells, then the title. A false from the stage ends
// the read as out of memory; the stage stays the caller's to discard.
StataReadResult ReadStataBinaryFile(const uint8_t* data, size_t size, ImportStage* stage)
{
    StataLayout layout;
    bool cancelled = false;
    if (!FindLayout(data, size, layout, cancelled)) return kStataReadRefused;
    const size_t nvar = layout.Variables;
    // One extra element keeps the array from having length 0 in a file without variables.
    std::unique_ptr<char[]> kinds(new (std::nothrow) char[nvar + 1]);
    if (!kinds) {
        ShowOutOfMemoryError(ImportOwnerWindow());
        return kStataReadNoMemory;
    }
    std::memset(kinds.get(), 0, nvar + 1);

    FixedString<kCellTextCapacity> name;
    FixedString<kCellTextCapacity> text;
    for (size_t i = 0; i < nvar; ++i) {
        const int32_t column = static_cast<int32_t>(i);
        FileText(data + layout.Names + i * kNameSize, kNameSize, layout.Utf8, name);
        if (!StageImportedText(stage, column, 0, name)) return kStataReadNoMemory;
        // Names beyond the sheet's last column still go to the stage, but settings are made just
        // for columns the sheet has.
        if (column >= kSheetColumns) continue;
        const StataColumnFormat format = ReadStataDisplayFormat(
            reinterpret_cast<const char*>(data + layout.Formats + i * layout.FormatSize), layout.FormatSize);
        kinds[i] = format.DisplayKind;
        // The chain through ok skips the remaining calls after a first failure, so a single test
        // at the end is enough.
        bool ok = true;
        if (format.Alignment >= 0) ok = ok && StageColumnAlignment(stage, column, static_cast<uint8_t>(format.Alignment));
        if (format.Type >= 0) ok = ok && StageColumnType(stage, column, static_cast<uint8_t>(format.Type));
        if (format.Width >= 0) ok = ok && StageColumnWidth(stage, column, format.Width);
        if (format.Decimals >= 0) ok = ok && StageColumnDecimals(stage, column, format.Decimals);
        FileText(data + layout.Labels + i * kLabelSize, kLabelSize, layout.Utf8, text);
        // A label is filed under the variable's name, so a nameless variable cannot have one.
        if (ok && text.length() > 0 && name.length() > 0) ok = StageVariableLabel(stage, name, text);
        if (!ok) return kStataReadNoMemory;
    }

    if (!cancelled && layout.RecordSize != 0) {
        const uint8_t* record = data + layout.Data;
        // Counts from 1 because row 0 holds the headings.
        for (uint64_t r = 1; r <= layout.Observations && !cancelled; ++r, record += layout.RecordSize) {
            // Observations past the last row all go to the stage under the single row number
            // kSheetRows.
            const int32_t row = r > static_cast<uint64_t>(kLastRow) ? kSheetRows : static_cast<int32_t>(r);
            size_t offset = 0;
            for (size_t i = 0; i < nvar; ++i) {
                if (PollThrottleStep()) {
                    // Ends both loops. What has been staged up to here stays, and the read still
                    // counts as done.
                    cancelled = true;
                    break;
                }
                const StataTypeCode type = StataTypeOf(data[layout.Types + i]);
                const uint8_t* value = record + offset;
                // Moved on before the tests below, whose continue would otherwise leave the next
                // variable reading this one's bytes.
                offset += type.Width;
                const int32_t column = static_cast<int32_t>(i);
                bool ok = true;
                if (type.Kind == kStataString) {
                    if (value[0] == 0) continue;
                    FileText(value, type.Width, layout.Utf8, text);
                    ok = StageImportedText(stage, column, row, text);
                } else {
                    const double v = NumericValue(type, value);
                    // Written as a negated range so that a NaN, which fails both comparisons, is
                    // left out as well.
                    if (!(v >= type.Low && v <= type.High)) continue;
                    ok = StoreStataValue(stage, column, row, column < kSheetColumns ? kinds[i] : 0, v);
                }
                if (!ok) return kStataReadNoMemory;
            }
        }
    }

    FileText(data + 10, layout.TitleLength, layout.Utf8, text);
    if (!StageDocumentTitle(stage, text)) return kStataReadNoMemory;
    return kStataReadDone;
}

// Reads the file completely and closes it before any message or stage. The answer is that of the
// commit; each earlier exit leaves the document alone.
bool ImportStataFile(WideView path)
{
    const HWND owner = ImportOwnerWindow();
    // The copy gives CreateFileW the closing zero that a view need not have.
    const std::u16string name(path.view());
    HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(name.c_str()), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    uint64_t size = 0;
    uint32_t reason = 0;
    std::unique_ptr<uint8_t[]> bytes;
    bool read = file != INVALID_HANDLE_VALUE && file != nullptr && GetTextFileSize(file, size);
    if (!read) reason = GetLastError();
    // The limit keeps size + 1 within size_t; the added byte avoids an allocation of length 0 for
    // an empty file.
    if (read && size < SIZE_MAX / 2) {
        bytes.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1]);
        if (!bytes) reason = ERROR_NOT_ENOUGH_MEMORY;
    } else if (read) {
        reason = ERROR_NOT_ENOUGH_MEMORY;
    }
    read = read && bytes != nullptr;
    uint64_t done = 0;
    while (read && done < size) {
        const uint64_t left = size - done;
        // ReadTextFileBytes takes a 32-bit count, so larger files are read in pieces of at most 1
        // GB.
        const uint32_t want = static_cast<uint32_t>(left < (1u << 30) ? left : (1u << 30));
        bool ok = true;
        const uint32_t got = ReadTextFileBytes(file, bytes.get() + done, want, ok);
        if (!ok || got == 0) {
            // No bytes before the expected end means the file has become shorter since its size
            // was taken; stopping here also prevents an endless loop.
            reason = ok ? ERROR_HANDLE_EOF : GetLastError();
            read = false;
        }
        done += got;
    }
    if (file != INVALID_HANDLE_VALUE && file != nullptr) CloseHandle(file);
    if (!read) {
        if (reason == ERROR_NOT_ENOUGH_MEMORY) {
            ShowOutOfMemoryError(owner);
        } else {
            SetFileError(kSystemFileError, reason ? reason : ERROR_READ_FAULT);
            FixedString<kMessageCapacity> text;
            FormatLastFileError(text);
            ShowFileErrorMessage(IDS_FILE_NOT_OPENED, owner, text, path);
        }
        return false;
    }
    const size_t length = static_cast<size_t>(size);
    if (length == 0 || bytes[0] == '<') {
        ShowRefused();
        return false;
    }
    if (!CanNoteImport(true)) return false;
    ImportStage* stage = CreateImportStage();
    if (!stage) return false;
    BeginLongOperation(kStataStatus, false);
    const StataReadResult result = ReadStataBinaryFile(bytes.get(), length, stage);
    // The file's bytes are given back before the commit, which works from the stage alone.
    bytes.reset();
    if (result != kStataReadDone) {
        DiscardImportStage(stage);
        if (result == kStataReadRefused) {
            ShowRefused();
        } else {
            EndLongOperation();
            SetCursorKind(kArrowCursor);
        }
        return false;
    }
    EndLongOperation();
    SetCursorKind(kArrowCursor);
    return CommitImportStage(stage, path);
}

void InitStataFileModule()
{
    // Takes the current table, changes one entry and puts it back, so that readers set by other
    // modules survive.
    DataFileFormats formats = GetDataFileFormats();
    formats.ImportStataFile = ImportStataFile;
    SetDataFileFormats(formats);
}
