/*
 * Reads a Lotus worksheet from a run of typed, length-prefixed records and writes one back. On
 * import the whole file is loaded into memory, StageLotusImport walks its records and passes
 * widths, numbers, texts and translated formulas to an import stage, and the stage is committed
 * only if the walk met the EOF record. A Reading carries the stage, the label encoding and a
 * failure flag through the Put routines. On export each cell in the used extent is evaluated and
 * appended as a record to a byte buffer that is flushed in large pieces. The close of the file
 * decides whether the export succeeded. Both directions share the shift between Lotus day numbers
 * and the program's serials.
 */
#include "app/io/lotus_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "app/base/code_page.h"
#include "app/base/date_time.h"
#include "app/base/file_error.h"
#include "app/base/file_layer.h"
#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/io/import_stage.h"
#include "app/io/io_services.h"
#include "app/io/lotus_formula.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/base_ids.h"
#include "lang/io_ids.h"
#include "platform/dialog.h"
#include "platform/text.h"

namespace {

// Long-operation kinds of the status bar: reading and writing a worksheet.
constexpr int32_t kImportingStatus = 5;
constexpr int32_t kExportingStatus = 18;
constexpr CursorKind kHourglassCursor = 2;

constexpr uint16_t kRecordEof = 1;
constexpr uint16_t kRecordWindow1 = 7;
constexpr uint16_t kRecordColumnWidth = 8;
constexpr uint16_t kRecordInteger = 13;
constexpr uint16_t kRecordNumber = 14;
constexpr uint16_t kRecordLabel = 15;
constexpr uint16_t kRecordFormula = 16;

constexpr uint8_t kTypeFixed = 0;
constexpr uint8_t kTypeSpecial = 7;
// The three format bytes are built to survive a round trip. All have type 7: 0x79 decodes to code
// 9, which IsDateCode accepts, 0x7B to code 11, which IsTimeCode accepts, and 0x71 to code 1,
// which is neither and so comes back with automatic decimals.
constexpr uint8_t kFormatGeneral = 0x71;
constexpr uint8_t kFormatDate = 0x79;
constexpr uint8_t kFormatTime = 0x7B;
// A cell header, the cached value and the formula length come before the
// byte code of a FORMULA record.
constexpr size_t kFormulaHeader = 5 + 8 + 2;
constexpr size_t kLabelBytes = 255;
constexpr size_t kExportedTextBytes = 511;
// The first serial Lotus can count (1 January 1900) and the first after
// its 29 February 1900 (1 March 1900).
constexpr double kFirstLotusSerial = 36160.0;
constexpr double kFirstSharedSerial = 36219.0;

uint32_t Little16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

double LittleDouble(const uint8_t* p)
{
    // The file keeps the low byte first, so the bits are gathered from byte 7 down to byte 0.
    // Copying them with memcpy avoids reading a double through a pointer that may not be aligned
    // for one.
    uint64_t raw = 0;
    for (int i = 7; i >= 0; --i) raw = raw << 8 | p[i];
    double value = 0;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

// Code 9 must stay in the date set, because the writer marks its dates with it.
bool IsDateCode(uint8_t code) { return (code >= 2 && code <= 4) || (code >= 7 && code <= 10); }
bool IsTimeCode(uint8_t code) { return code == 11 || code == 12; }

bool ValidUtf8(const uint8_t* bytes, size_t count)
{
    // The conversion call answers 0 for an empty input as well as for a bad sequence, so an empty
    // text has to pass before it.
    if (count == 0) return true;
    // With no output buffer the call only measures. MB_ERR_INVALID_CHARS makes it answer 0 on a
    // malformed sequence instead of replacing it.
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes),
                               static_cast<int>(count), nullptr, 0) > 0;
}

std::u16string LabelToWide(const std::string& bytes, bool utf8)
{
    // ReadLotusLabel keeps at most kLabelBytes bytes and one byte yields at most one UTF-16 unit,
    // so the buffer has room for a whole label. Raise both together.
    FixedString<kLabelBytes + 8> wide;
    const AnsiView view(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (utf8) {
        Utf8ToWide(view, wide);
    } else {
        AnsiBytesToWide(view, static_cast<uint32_t>(bytes.size()), wide);
    }
    return std::u16string(wide.view());
}

// The entry of an imported text stands for the text itself: below the
// heading row it goes in behind a quote the text lacks, which the entry
// drops, so that a label reading as a number stays a label.
void KeepAsText(std::u16string& text, int32_t row)
{
    // Row 0 holds the headings, which are passed on without a quote.
    if (row == 0 || text.empty()) return;
    // The apostrophe is preferred. A text such as it's already holds one, so it gets a double
    // quote and becomes "it's. A text holding both kinds falls back to the apostrophe.
    const char16_t quote = text.find(u'\'') == std::u16string::npos  ? u'\''
                           : text.find(u'"') == std::u16string::npos ? u'"'
                                                                      : u'\'';
    text.insert(text.begin(), quote);
}

// Whether every LABEL and string constant of the file is valid UTF-8: then
// the file was written in UTF-8, else in the system code page.
bool LabelsAreUtf8(const uint8_t* data, size_t size)
{
    size_t p = 0;
    // p stays at or below size, so the unsigned subtraction cannot wrap. Writing the test as p + 4
    // <= size would lose that guarantee near the top of the range.
    while (size - p >= 4) {
        const uint32_t type = Little16(data + p);
        const size_t length = Little16(data + p + 2);
        p += 4;
        if (size - p < length) break;
        // The text starts at byte 6, after the 5-byte cell header and the prefix character. A body
        // of 6 bytes or fewer has no text to test.
        if (type == kRecordLabel && length > 6) {
            const uint8_t* text = data + p + 6;
            size_t n = length - 6;
            const void* zero = std::memchr(text, 0, n);
            if (zero) n = static_cast<size_t>(static_cast<const uint8_t*>(zero) - text);
            // One malformed label settles the matter for the whole file, formula strings included,
            // since the same flag is later given to TranslateLotusFormula. A file with plain ASCII
            // labels counts as UTF-8.
            if (!ValidUtf8(text, n)) return false;
        }
        if (type == kRecordEof) break;
        p += length;
    }
    return true;
}

// The state of one pass over the records. Stage may be null, and then the Put routines store
// nothing and leave Ok true. Utf8 is settled before the first record is handled. Ok turns false
// when the stage refuses something and is not set back, which ends the record loop.
struct Reading {
    ImportStage* Stage;
    bool Utf8;
    bool Ok = true;
};

void PutNumber(Reading& r, int32_t column, int32_t row, double value, int32_t decimals)
{
    if (r.Stage && !StageNumber(r.Stage, column, row, value, decimals)) r.Ok = false;
}

void PutText(Reading& r, int32_t column, int32_t row, const std::u16string& text)
{
    // An empty text stages nothing, so the cell is left as if the file had no record for it.
    if (text.empty()) return;
    if (r.Stage && !StageImportedText(r.Stage, column, row, WideView(std::u16string_view(text)))) r.Ok = false;
}

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// True when the text opens with a cell reference ([$]letters[$]digits not
// followed by a name character or "("): the cell-entry compiler reads no
// reference at the first character of a text without "=", so C4+$A$8
// would stay a text.
bool StartsWithCellReference(const std::u16string& text)
{
    // Letters, digits and then the following character decide. C4+$A$8 gives C, 4 and then "+", so
    // it is a reference. LOG10( also has three letters and digits, but the "(" after them shows a
    // function name.
    size_t p = 0;
    if (p < text.size() && text[p] == u'$') ++p;
    const size_t letters = p;
    while (p < text.size() && IsAsciiLetter(text[p])) ++p;
    // More than three letters cannot be a column here, so ATAN2( is ruled out before its digit is
    // looked at.
    if (p == letters || p - letters > 3) return false;
    if (p < text.size() && text[p] == u'$') ++p;
    const size_t digits = p;
    while (p < text.size() && IsAsciiDigit(text[p])) ++p;
    if (p == digits) return false;
    if (p == text.size()) return true;
    const char16_t next = text[p];
    return !IsAsciiLetter(next) && !IsAsciiDigit(next) && next != u'_' && next != u'(' && next != u'.' &&
           next != u'[';
}

void PutEntry(Reading& r, int32_t column, int32_t row, const std::u16string& text)
{
    if (text.empty()) return;
    // Such a formula gets the "+" a Lotus user types in front of it, which
    // keeps the text an expression without an equals sign.
    const std::u16string entry = StartsWithCellReference(text) ? u"+" + text : text;
    if (r.Stage && !StageCellEntry(r.Stage, column, row, WideView(std::u16string_view(entry)))) r.Ok = false;
}

// A number by its format byte: dates and times as their texts, other
// numbers kept whole with the format's decimals as the cell's.
void PutFormattedNumber(Reading& r, int32_t column, int32_t row, uint8_t formatByte, double value)
{
    // NaN and the infinities are dropped, and the cell gets no entry.
    if (!std::isfinite(value)) return;
    const LotusFormat format = DecodeLotusFormat(formatByte);
    if (format.Type == kTypeSpecial) {
        if (IsDateCode(format.Decimals)) {
            FixedString<64> text;
            FormatDate(LotusDayToSerial(value), text);
            PutText(r, column, row, std::u16string(text.view()));
            return;
        }
        if (IsTimeCode(format.Decimals)) {
            FixedString<64> text;
            // Only the fraction of the day is a time: 2.75 gives 0.75, which is 18:00. Subtracting
            // the floor also keeps the fraction positive for a negative value, as -0.25 gives
            // 0.75.
            FormatTime(value - std::floor(value), text);
            PutText(r, column, row, std::u16string(text.view()));
            return;
        }
        // A special code that is neither date nor time, such as the general format 0x71, says
        // nothing about decimals.
        PutNumber(r, column, row, value, kAutomaticDecimals);
        return;
    }
    // Types other than special are treated alike: 0x02 (fixed) and 0x32 (percent) both give a
    // plain number with 2 decimals. The low four bits can reach 15, and counts above 10 become
    // automatic.
    PutNumber(r, column, row, value, format.Decimals > 10 ? kAutomaticDecimals : format.Decimals);
}

// The readers share the position in body, so the header has to be taken before the value. A body
// too short for its type is passed over without clearing r.Ok, so it does not stop the import.
void ReadCellRecord(Reading& r, uint32_t type, LotusRecordReader& body)
{
    uint8_t format = 0;
    int32_t column = 0, row = 0;
    if (!ReadLotusCellHeader(body, format, column, row)) return;
    switch (type) {
    case kRecordInteger: {
        int32_t value = 0;
        // An INTEGER gets 0 decimals whatever its format byte says.
        if (ReadLotusInteger(body, value)) PutNumber(r, column, row, value, 0);
        return;
    }
    case kRecordNumber: {
        double value = 0;
        if (ReadLotusNumber(body, value)) PutFormattedNumber(r, column, row, format, value);
        return;
    }
    case kRecordLabel: {
        // The alignment prefix is read to get past it and is not passed on.
        char prefix = 0;
        std::string bytes;
        if (!ReadLotusLabel(body, prefix, bytes)) return;
        std::u16string text = LabelToWide(bytes, r.Utf8);
        KeepAsText(text, row);
        PutText(r, column, row, text);
        return;
    }
    case kRecordFormula: {
        double cached = 0;
        // The cached value has to be read even when the translation succeeds, because this moves
        // the position on to the code length at byte 13.
        if (!ReadLotusNumber(body, cached)) return;
        std::u16string text;
        // Skips the 2-byte code length, which is not consulted: the translator stops at its own
        // end opcode or at the end of the body. In a body of 40 bytes the code starts at 15 and 25
        // bytes are offered. The minimum keeps the start inside a body that ends before the
        // length.
        const size_t codeStart = std::min(body.Size, body.Position + 2);
        if (TranslateLotusFormula(body.Data + codeStart, body.Size - codeStart, column, row, r.Utf8, text)) {
            PutEntry(r, column, row, text);
        } else if (std::isfinite(cached)) {
            // Byte code cut short or without its end: the result the file
            // kept stands in for the formula.
            PutNumber(r, column, row, cached, kAutomaticDecimals);
        }
        return;
    }
    default:
        return;
    }
}

} // namespace

LotusFormat DecodeLotusFormat(uint8_t format)
{
    // Splits the byte into bit 7, bits 4 to 6 and bits 0 to 3. For example 0xF2 gives Protected
    // true, Type 7 and Decimals 2.
    return LotusFormat{(format & 0x80) != 0, static_cast<uint8_t>((format >> 4) & 7),
                       static_cast<uint8_t>(format & 15)};
}

bool ReadLotusCellHeader(LotusRecordReader& reader, uint8_t& format, int32_t& column, int32_t& row)
{
    // Position must not exceed Size, or this unsigned subtraction would wrap and let the read
    // through. The routines here move Position only after such a test.
    if (reader.Size - reader.Position < 5) return false;
    const uint8_t* p = reader.Data + reader.Position;
    format = p[0];
    // The cast to 16 bits brings back the sign: 0xFFFF reads as -1, not 65535.
    column = static_cast<int16_t>(Little16(p + 1));
    row = static_cast<int16_t>(Little16(p + 3));
    reader.Position += 5;
    return true;
}

bool ReadLotusInteger(LotusRecordReader& reader, int32_t& value)
{
    if (reader.Size - reader.Position < 2) return false;
    value = static_cast<int16_t>(Little16(reader.Data + reader.Position));
    reader.Position += 2;
    return true;
}

bool ReadLotusNumber(LotusRecordReader& reader, double& value)
{
    if (reader.Size - reader.Position < 8) return false;
    value = LittleDouble(reader.Data + reader.Position);
    reader.Position += 8;
    return true;
}

bool ReadLotusLabel(LotusRecordReader& reader, char& prefix, std::string& text)
{
    text.clear();
    if (reader.Size - reader.Position < 1) return false;
    prefix = static_cast<char>(reader.Data[reader.Position++]);
    const uint8_t* begin = reader.Data + reader.Position;
    size_t n = reader.Size - reader.Position;
    const void* zero = std::memchr(begin, 0, n);
    if (zero) n = static_cast<size_t>(static_cast<const uint8_t*>(zero) - begin);
    // Bytes beyond the cap are dropped. A body holding only the prefix gives an empty text and
    // still counts as read.
    text.assign(reinterpret_cast<const char*>(begin), std::min(n, kLabelBytes));
    // Everything after the zero byte is given up as well, so nothing can be read from this body
    // afterwards.
    reader.Position = reader.Size;
    return true;
}

// Day 1 gives 36160 and day 59 gives 36218. Days 60 and 61 both give 36219, since day 60 is the 29
// February that never was and falls on 1 March.
double LotusDayToSerial(double day) { return day + (day < 61 ? 36159.0 : 36158.0); }

bool SerialToLotusDay(double serial, double& day)
{
    // Written as a negated comparison so that NaN is refused too.
    if (!(serial >= kFirstLotusSerial)) return false;
    // The inverse skips day 60: serial 36218 gives 59 and 36219 gives 61.
    day = serial - (serial >= kFirstSharedSerial ? 36158.0 : 36159.0);
    return true;
}

bool StageLotusImport(const uint8_t* data, size_t size, ImportStage* stage, bool& complete)
{
    complete = false;
    // Null data is handled as an empty file: the result is true, with complete left false.
    if (!data) size = 0;
    // The encoding takes a full pass of its own, because a label that settles it may come after
    // labels that would already have been decoded.
    Reading r{stage, LabelsAreUtf8(data, size)};
    size_t p = 0;
    uint32_t records = 0;
    while (r.Ok && size - p >= 4) {
        const uint32_t type = Little16(data + p);
        const size_t length = Little16(data + p + 2);
        p += 4;
        // EOF is tested before its length is checked against the data, so the type and length
        // words alone complete the file. Bytes behind it are not looked at.
        if (type == kRecordEof) {
            complete = true;
            break;
        }
        // A record cut by the end of the file is damage, not a record.
        if (size - p < length) break;
        // The body is a view into data, limited to the declared length, so a cell reader cannot
        // run on into the next record.
        LotusRecordReader body{data + p, length, 0};
        switch (type) {
        case kRecordWindow1:
            if (length >= 8) {
                const LotusFormat format = DecodeLotusFormat(data[p + 4]);
                // The width is held to 2..30 characters, so 0 becomes 2 and 72 becomes 30. The
                // 8-byte test above is needed because the width occupies bytes 6 and 7.
                const int32_t width = std::clamp<int32_t>(static_cast<int32_t>(Little16(data + p + 6)), 2, 30);
                if (r.Stage && !StageDefaultWidth(r.Stage, static_cast<int16_t>(width))) r.Ok = false;
                // Only a fixed default format sets the default decimals, capped at 10. With
                // another type the stage keeps what it has.
                if (format.Type == kTypeFixed && r.Stage &&
                    !StageDefaultDecimals(r.Stage, static_cast<int8_t>(std::min<int32_t>(format.Decimals, 10)))) {
                    r.Ok = false;
                }
            }
            break;
        case kRecordColumnWidth:
            if (length >= 3) {
                // This column word is read unsigned, unlike the one in a cell header, so the upper
                // bound below is the only range test it needs.
                const int32_t column = static_cast<int32_t>(Little16(data + p));
                const int32_t width = std::clamp<int32_t>(data[p + 2], 2, 30);
                if (column < kLotusColumns && r.Stage &&
                    !StageColumnWidth(r.Stage, column, static_cast<int16_t>(width))) {
                    r.Ok = false;
                }
            }
            break;
        case kRecordInteger:
        case kRecordNumber:
        case kRecordLabel:
        case kRecordFormula:
            ReadCellRecord(r, type, body);
            break;
        default:
            break;
        }
        // Advances by the declared length and not by what the cell reader consumed, so a half-read
        // or unknown record cannot shift the start of the next one.
        p += length;
        // The mask is zero once in 1024 records, which keeps the polling cheap on large files.
        if ((++records & 1023) == 0) PollThrottleStep();
    }
    // A file cut short still gives true here with complete false, which lets the caller tell
    // damage from a stage that refused data.
    return r.Ok;
}

namespace {

// Reads the whole file; false after the file layer's message.
bool ReadWholeFile(HWND owner, WideView path, std::vector<uint8_t>& bytes)
{
    FileRecord* file = OpenDiskFile(path, 0, false);
    if (!file) {
        ShowFileOpenError(owner, path);
        return false;
    }
    const uint32_t size = GetDiskFileSize(file);
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        // The file is open from here on, so this exit has to give it up before the message is
        // shown.
        AbandonDiskFile(file);
        ShowOutOfMemoryError(owner);
        return false;
    }
    const uint32_t got = size ? ReadFileBytes(file, bytes.data(), size) : 0;
    AbandonDiskFile(file);
    // A short read leaves a file without its EOF record: damaged.
    bytes.resize(got);
    return true;
}

void PutLittle16(std::string& out, uint32_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Mirrors ReadLotusCellHeader: format, column, row. The column comes first in the file although
// WriteLotusNumber and WriteLotusLabel take the row first.
void PutCellHeader(std::string& out, uint8_t format, int32_t column, int32_t row)
{
    out.push_back(static_cast<char>(format));
    PutLittle16(out, static_cast<uint32_t>(column));
    PutLittle16(out, static_cast<uint32_t>(row));
}

char PrefixOf(uint8_t alignment)
{
    // The Lotus prefix characters: apostrophe for left, caret for centre and the double quote for
    // right. An alignment other than left or centre is written as right.
    return alignment == kAlignLeft ? '\'' : alignment == kAlignCentre ? '^' : '"';
}

// The display text in the system code page, at most 511 bytes; counts
// whether a character had to become "?".
std::string ToSystemCodePage(std::u16string_view text, bool& lost)
{
    lost = false;
    if (text.empty()) return {};
    // Four bytes for each UTF-16 unit leave room for the widest multibyte code pages, so the
    // conversion does not fail for lack of space.
    std::string bytes(text.size() * 4 + 4, '\0');
    BOOL used = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(text.data()),
                                      static_cast<int>(text.size()), bytes.data(), static_cast<int>(bytes.size()),
                                      "?", &used);
    // A failed conversion answers 0 and leaves an empty text, for which the export writes no
    // record.
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    // The cap counts bytes, not characters, so it can be applied only after the conversion.
    if (bytes.size() > kExportedTextBytes) bytes.resize(kExportedTextBytes);
    lost = used != FALSE;
    return bytes;
}

bool WriteAll(FileRecord* file, const std::string& bytes)
{
    if (bytes.empty()) return true;
    return WriteFileBytes(file, reinterpret_cast<const uint8_t*>(bytes.data()),
                          static_cast<uint32_t>(bytes.size())) == bytes.size();
}

} // namespace

// The length is passed because the bytes contain zeros: without it append would stop at the first
// zero and add nothing.
void WriteLotusBof(std::string& out) { out.append("\x00\x00\x02\x00\x04\x04", 6); }

void WriteLotusRange(std::string& out, int32_t lastColumn, int32_t lastRow)
{
    out.append("\x06\x00\x08\x00", 4);
    PutLittle16(out, 0);
    PutLittle16(out, 0);
    // The range starts at column 0, row 0. A negative last index is written as 0, since -1 would
    // go out as 65535.
    PutLittle16(out, static_cast<uint32_t>(std::max(lastColumn, 0)));
    PutLittle16(out, static_cast<uint32_t>(std::max(lastRow, 0)));
}

void WriteLotusNumber(std::string& out, int32_t row, int32_t column, double value, uint8_t format)
{
    // Type 14 with a body of 13 bytes: 5 for the cell header and 8 for the value.
    out.append("\x0E\x00\x0D\x00", 4);
    PutCellHeader(out, format, column, row);
    uint64_t raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((raw >> (8 * i)) & 0xFF));
}

void WriteLotusLabel(std::string& out, int32_t row, int32_t column, char prefix, std::string_view text)
{
    out.append("\x0F\x00", 2);
    // The 7 extra bytes are the 5-byte cell header, the prefix and the closing zero, so a text of
    // 2 bytes has a body of 9. The sum must fit 16 bits, which the export's cap of 511 bytes
    // ensures.
    PutLittle16(out, static_cast<uint32_t>(text.size() + 7));
    PutCellHeader(out, 0, column, row);
    out.push_back(prefix);
    out.append(text);
    out.push_back('\0');
}

void WriteLotusEof(std::string& out) { out.append("\x01\x00\x00\x00", 4); }

bool ImportLotusFile(WideView path)
{
    const HWND owner = ImportOwnerWindow();
    std::vector<uint8_t> bytes;
    const CursorKind cursor = SetCursorKind(kHourglassCursor);
    if (!ReadWholeFile(owner, path, bytes)) {
        SetCursorKind(cursor);
        return false;
    }
    ImportStage* stage = CreateImportStage();
    if (!stage) {
        SetCursorKind(cursor);
        return false;
    }
    BeginLongOperation(kImportingStatus, false);
    bool complete = false;
    const bool staged = StageLotusImport(bytes.data(), bytes.size(), stage, complete);
    // The status bar and the cursor are put back before a message can open.
    EndLongOperation();
    SetCursorKind(cursor);
    if (!staged || !complete) {
        DiscardImportStage(stage);
        // The damage message is for a file without its EOF record. When the stage itself refused
        // data, the file is not blamed.
        if (staged) ShowErrorMessage(owner, kFileDamagedMessage);
        return false;
    }
    return CommitImportStage(stage, path);
}

bool ExportLotusFile(WideView path)
{
    const HWND owner = ImportOwnerWindow();
    // Has to run before LastUsedRow and LastUsedColumn are read, since the size test, the RANGE
    // record and the loops all depend on them.
    UpdateUsedExtent();
    // The record fields are 16-bit and the format holds 8,192 rows by 256
    // columns: a larger sheet would wrap onto its own cells.
    if (LastUsedRow >= kLotusRows || LastUsedColumn >= kLotusColumns) {
        ShowUiStringMessage(owner, IDS_LOTUS_SHEET_TOO_LARGE, MB_ICONSTOP);
        return false;
    }
    FileRecord* file = CreateDiskFile(path, false);
    if (!file) {
        ShowFileCreateError(owner, path);
        return false;
    }
    std::string out;
    WriteLotusBof(out);
    WriteLotusRange(out, LastUsedColumn, LastUsedRow);
    BeginLongOperation(kExportingStatus, false);
    int32_t lostCells = 0;
    for (int32_t row = 0; row <= LastUsedRow; ++row) {
        // A row left out leaves a gap: the rows after it keep their own numbers in the file.
        if (!RowPassesExportSelection(row)) continue;
        for (int32_t column = 0; column <= LastUsedColumn; ++column) {
            NameString text;
            double value = kMissingReal;
            bool excluded = false;
            bool fromColumnFormula = false;
            const uint8_t result = EvaluateCell(true, true, column, row, excluded, fromColumnFormula, value, text);
            // The heading row goes out as labels even where a heading evaluates to a number.
            // Values that are not finite or equal plus or minus kMissingReal stand for no number
            // and take the text path too.
            const bool number = row > 0 && result == kResultNumber && std::isfinite(value) &&
                                value != kMissingReal && value != -kMissingReal;
            if (number) {
                const uint8_t type = GetColumnType(column);
                double day = 0;
                if (type == kColumnTime) {
                    WriteLotusNumber(out, row, column, value, kFormatTime);
                    continue;
                }
                if (type == kColumnDate || type == kColumnDateTime) {
                    if (SerialToLotusDay(value, day)) {
                        WriteLotusNumber(out, row, column, day, kFormatDate);
                        continue;
                    }
                    // Before 1900: Lotus has no day number for it, so the
                    // date goes out as its display text below.
                } else {
                    const int32_t decimals = GetColumnDecimals(column);
                    // The fixed type is 0, so the format byte equals the decimals: 2 gives 0x02. A
                    // count outside 0..15 would spill into the type bits, so it becomes general.
                    const uint8_t format = decimals >= 0 && decimals <= 15
                                               ? static_cast<uint8_t>(kTypeFixed << 4 | decimals)
                                               : kFormatGeneral;
                    WriteLotusNumber(out, row, column, value, format);
                    continue;
                }
            }
            // Reached by headings, texts, missing values and dates before 1900. The spaces around
            // the display text are trimmed off first.
            std::u16string_view shown = text.view();
            while (!shown.empty() && shown.front() == u' ') shown.remove_prefix(1);
            while (!shown.empty() && shown.back() == u' ') shown.remove_suffix(1);
            bool lost = false;
            const std::string bytes = ToSystemCodePage(shown, lost);
            if (lost) ++lostCells;
            if (!bytes.empty()) WriteLotusLabel(out, row, column, PrefixOf(GetColumnAlignment(column)), bytes);
            PollThrottleStep();
        }
        // Tested once per row, so the buffer holds at most about 1 MiB plus the records of one
        // row.
        if (out.size() >= (1u << 20)) {
            WriteAll(file, out);
            out.clear();
        }
    }
    WriteLotusEof(out);
    WriteAll(file, out);
    EndLongOperation();
    // The close answers false after any failed write: the old file stays.
    if (!CloseDiskFile(file)) {
        // Taken straight after the close, before another call can change it. A zero code is
        // replaced so that the message still has a reason to give.
        uint32_t error = GetLastError();
        if (!error) error = ERROR_WRITE_FAULT;
        SetFileError(kSystemFileError, error);
        FixedString<kMessageCapacity> reason;
        FormatLastFileError(reason);
        ShowFileErrorMessage(IDS_FILE_NOT_CREATED, owner, reason, path);
        return false;
    }
    // This is a warning only: the file is already closed and in place, so the export still counts
    // as done.
    if (lostCells > 0) {
        FixedString<kMessageCapacity> message;
        LoadUiString(IDS_LOTUS_CHARACTERS_LOST, message);
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", lostCells);
        std::u16string number;
        for (const char* d = digits; *d; ++d) number.push_back(char16_t(*d));
        ReplacePlaceholder(message, WideView(u"%d"), WideView(std::u16string_view(number)));
        ShowWarningText(owner, message);
    }
    return true;
}

void InitLotusFileModule()
{
    // The current table is fetched, changed and set again, so entries registered for other formats
    // are kept.
    DataFileFormats formats = GetDataFileFormats();
    formats.ImportLotusFile = ImportLotusFile;
    formats.ExportLotusFile = ExportLotusFile;
    SetDataFileFormats(formats);
}
