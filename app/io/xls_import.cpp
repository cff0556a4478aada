#include "app/io/xls_import.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "app/base/code_page.h"
#include "app/base/date_time.h"
#include "app/base/file_error.h"
#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/sorting.h"
#include "app/base/storage_stream.h"
#include "app/io/excel_common.h"
#include "app/io/import_stage.h"
#include "app/io/io_services.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/base_ids.h"
#include "lang/io_ids.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

// Long-operation kinds of the status bar.
constexpr int32_t kBiff5Status = 9;
constexpr int32_t kBiff8Status = 10;
constexpr int32_t kPlainStatus = 16;
constexpr CursorKind kHourglassCursor = 2;

// Message codes of ShowErrorMessage.

// The longest text a cell takes from a record.
constexpr uint32_t kLabelLength = 255;
constexpr uint32_t kSharedTextCapacity = 263;
constexpr int16_t kWidestColumn = 80;
// A file read whole must stay well inside memory the program can address.
constexpr uint64_t kLargestFile = uint64_t{1} << 31;
constexpr uint32_t kReadPiece = 1u << 16;

uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t U32(const uint8_t* p) { return U16(p) | U16(p + 2) << 16; }
double F64(const uint8_t* p)
{
    const uint64_t bits = uint64_t(U32(p)) | uint64_t(U32(p + 4)) << 32;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

struct FormatEntry {
    uint16_t Index;
    bool IsDate;
    bool IsTime;
};

struct Reader {
    ImportStage* Stage = nullptr;
    bool Quiet = false; // no stage: no questions and no messages
    bool Biff8 = false;
    bool Plain = false;
    uint8_t PlainVersion = 0; // high byte of the plain file's BOF: 0, 2, 4
    bool Date1904 = false;
    uint32_t CodePage = 0;
    std::vector<FormatEntry> Formats;
    std::vector<uint16_t> Xfs;
    int32_t LastFormulaRow = -1;
    int32_t LastFormulaColumn = -1;
    SharedStringTable Strings;
    bool Collecting = false;
    bool StageFailed = false;
};

// A text of the file in the program's characters. BIFF8's 8-bit texts are
// the low bytes of UTF-16; older ones are in the workbook's code page.
std::u16string EightBitText(const Reader& reader, const uint8_t* p, uint32_t n)
{
    std::u16string text;
    if (reader.Biff8) {
        text.resize(n);
        for (uint32_t i = 0; i < n; ++i) text[i] = p[i];
        return text;
    }
    std::string bytes(reinterpret_cast<const char*>(p), n);
    std::u16string wide(size_t(n) * 2 + 2, u'\0');
    WideSpan span(wide.data(), static_cast<uint32_t>(wide.size()));
    if (reader.CodePage) {
        CodePageToWide(reader.CodePage, AnsiView(bytes.data(), n), span);
    } else {
        AnsiBytesToWide(AnsiView(bytes.data(), n), n, span);
    }
    wide.resize(span.length());
    return wide;
}

std::u16string WideText(const uint8_t* p, uint32_t n)
{
    std::u16string text(n, u'\0');
    for (uint32_t i = 0; i < n; ++i) text[i] = static_cast<char16_t>(U16(p + 2 * i));
    return text;
}

// A BIFF8 text of count characters at offset (its option byte first), or
// an 8-bit one without the option byte; cut at the record's end and at
// most characters.
std::u16string RecordText(const Reader& reader, const BiffRecord& r, uint32_t offset, uint32_t count,
                          bool withOption, uint32_t most)
{
    bool wide = false;
    if (withOption) {
        if (offset >= r.Length) return {};
        wide = (r.Body[offset] & 1) != 0;
        ++offset;
    }
    if (offset > r.Length) return {};
    const uint32_t room = (r.Length - offset) / (wide ? 2 : 1);
    const uint32_t n = std::min({count, room, most});
    return wide ? WideText(r.Body + offset, n) : EightBitText(reader, r.Body + offset, n);
}

uint32_t WorkbookCodePage(uint32_t value)
{
    // The record's own numbers for ASCII and the two Macintosh and Windows
    // marks of the old versions; everything else is a code page number.
    switch (value) {
    case 367: return 20127;
    case 0x8000: return 10000;
    case 0x8001: return 1252;
    case 1200: return 0;
    default: return IsValidCodePage(value) ? value : 0;
    }
}

void StageText(Reader& reader, uint32_t column, uint32_t row, std::u16string_view text)
{
    if (!reader.Stage || reader.StageFailed) return;
    // The frame's text entry reads a leading quote as the start of a
    // quoted text, to the matching quote: the text is quoted with a mark it
    // does not hold, so that a label that looks like a number stays a text
    // and no character of it is lost.
    std::u16string entry;
    const bool hasApostrophe = text.find(u'\'') != std::u16string_view::npos;
    const bool hasQuote = text.find(u'"') != std::u16string_view::npos;
    if (row == 0 || !hasApostrophe) {
        entry.push_back(u'\'');
    } else if (!hasQuote) {
        entry.push_back(u'"');
    }
    entry.append(text);
    if (!StageImportedText(reader.Stage, static_cast<int32_t>(column), static_cast<int32_t>(row),
                           WideView(entry.data(), static_cast<uint32_t>(entry.size()))))
        reader.StageFailed = true;
}

void StageValue(Reader& reader, uint32_t column, uint32_t row, double value, int32_t decimals)
{
    if (!reader.Stage || reader.StageFailed) return;
    if (!StageNumber(reader.Stage, static_cast<int32_t>(column), static_cast<int32_t>(row), value, decimals))
        reader.StageFailed = true;
}

bool IsIntegral32(double v) { return v >= -2147483648.0 && v <= 2147483647.0 && v == std::trunc(v); }

// The format index of a cell's XF (0 for an XF beyond the table).
uint16_t FormatOfXf(const Reader& reader, uint32_t xf) { return xf < reader.Xfs.size() ? reader.Xfs[xf] : 0; }

void FormatKind(const Reader& reader, uint16_t format, bool& isDate, bool& isTime)
{
    isDate = isTime = false;
    if (!reader.Plain) {
        if ((format >= 14 && format <= 17) || format == 22) {
            isDate = true;
            return;
        }
        if ((format >= 18 && format <= 21) || (format >= 45 && format <= 47)) {
            isTime = true;
            return;
        }
    }
    // The newest record of an index counts, as a later FORMAT redefines it.
    for (auto it = reader.Formats.rbegin(); it != reader.Formats.rend(); ++it) {
        if (it->Index == format) {
            isDate = it->IsDate;
            isTime = !isDate && it->IsTime;
            return;
        }
    }
}

void NumberOrDate(Reader& reader, uint32_t column, uint32_t row, uint16_t format, double value, int32_t decimals)
{
    bool isDate = false;
    bool isTime = false;
    FormatKind(reader, format, isDate, isTime);
    if (std::isfinite(value) && (isDate || isTime)) {
        FixedString<kNameCapacity> text;
        if (isDate) {
            FormatDate(SpreadsheetDayToSerial(value, reader.Date1904), text);
        } else {
            // A nudge so that a time stored a hair under the second shows it.
            FormatTime(reader.Plain ? value : value + 9e-12, text);
        }
        StageText(reader, column, row, text.view());
        return;
    }
    StageValue(reader, column, row, value, decimals);
}

void RkCell(Reader& reader, uint32_t column, uint32_t row, uint32_t xf, uint32_t rk)
{
    int32_t decimals = 0;
    const double value = DecodeRk(rk, decimals);
    if (!reader.Plain && IsIntegral32(value)) decimals = 0;
    NumberOrDate(reader, column, row, FormatOfXf(reader, xf), value, decimals);
}

void ColumnWidths(Reader& reader, uint32_t first, uint32_t last, uint32_t width)
{
    if (!reader.Stage || reader.StageFailed) return;
    const int16_t w = static_cast<int16_t>(std::min<uint32_t>(width / 256 + 2, kWidestColumn));
    last = std::min<uint32_t>(last, static_cast<uint32_t>(kLastColumn));
    for (uint32_t c = first; c <= last; ++c)
        if (!StageColumnWidth(reader.Stage, static_cast<int32_t>(c), w)) {
            reader.StageFailed = true;
            return;
        }
}

// One string of the table from pos, which moves past it: true with its
// text (when text is not null) or false when it does not lie whole within
// the bytes. segment is the first boundary after pos and moves with it.
bool ReadSharedString(const SharedStringTable& table, uint32_t& pos, uint32_t& segment, std::u16string* text)
{
    const std::vector<uint8_t>& bytes = table.Bytes;
    const std::vector<uint32_t>& bounds = table.Boundaries;
    const uint64_t size = bytes.size();
    // A boundary at the string's start or inside its header drops nothing.
    auto passBoundaries = [&] {
        while (segment < bounds.size() && bounds[segment] <= pos) ++segment;
    };
    passBoundaries();
    if (uint64_t(pos) + 3 > size) return false;
    uint32_t count = U16(&bytes[pos]);
    const uint8_t option = bytes[pos + 2];
    pos += 3;
    uint32_t runs = 0;
    uint64_t phonetic = 0;
    if (option & 0x08) {
        if (uint64_t(pos) + 2 > size) return false;
        runs = U16(&bytes[pos]);
        pos += 2;
    }
    if (option & 0x04) {
        if (uint64_t(pos) + 4 > size) return false;
        phonetic = U32(&bytes[pos]);
        pos += 4;
    }
    while (segment < bounds.size() && bounds[segment] < pos) ++segment;
    bool wide = (option & 1) != 0;
    if (text) text->clear();
    while (count > 0) {
        // A record ending inside the characters: the next one starts with
        // the option byte of the rest, in its own width.
        if (segment < bounds.size() && bounds[segment] == pos) {
            if (pos >= size) return false;
            wide = (bytes[pos] & 1) != 0;
            ++pos;
            ++segment;
        }
        const uint64_t end = segment < bounds.size() ? bounds[segment] : size;
        const uint64_t room = (end - pos) / (wide ? 2 : 1);
        if (room == 0) return false;
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, room));
        if (text) {
            for (uint32_t i = 0; i < n; ++i)
                text->push_back(wide ? static_cast<char16_t>(U16(&bytes[pos + 2 * i])) : bytes[pos + i]);
        }
        pos += n * (wide ? 2 : 1);
        count -= n;
    }
    // Runs and the phonetic block go on across a boundary as plain bytes.
    const uint64_t after = uint64_t(pos) + uint64_t(runs) * 4 + phonetic;
    if (after > size) return false;
    pos = static_cast<uint32_t>(after);
    return true;
}

void FinishSharedStrings(Reader& reader)
{
    reader.Collecting = false;
    IndexSharedStrings(reader.Strings);
}

} // namespace

bool NextBiffRecord(BiffCursor& cursor)
{
    if (cursor.Position > cursor.Size || cursor.Size - cursor.Position < 4) return false;
    const uint8_t* p = cursor.Data + cursor.Position;
    const uint32_t length = U16(p + 2);
    if (cursor.Size - cursor.Position - 4 < length) return false;
    cursor.Current.Id = static_cast<uint16_t>(U16(p));
    cursor.Current.Length = length;
    cursor.Current.Body = p + 4;
    cursor.Position += 4 + size_t(length);
    return true;
}

uint32_t ReadBiffRecord(const BiffRecord& record, uint32_t offset, uint32_t count, uint8_t* buffer, uint32_t capacity)
{
    if (offset >= record.Length || !buffer) return 0;
    const uint32_t n = std::min({count, record.Length - offset, capacity});
    std::memcpy(buffer, record.Body + offset, n);
    return n;
}

void IndexSharedStrings(SharedStringTable& table)
{
    table.Starts.clear();
    table.StartSegments.clear();
    if (!table.Present || table.Bytes.size() < 8) {
        table.Present = table.Present && table.Bytes.size() >= 8;
        return;
    }
    table.TotalCount = U32(&table.Bytes[0]);
    table.UniqueCount = U32(&table.Bytes[4]);
    // Every string takes at least three bytes: the count bounds the index
    // by what the bytes can hold, whatever the header claims.
    const size_t most = std::min<size_t>(table.UniqueCount, table.Bytes.size() / 3);
    table.Starts.reserve(most);
    table.StartSegments.reserve(most);
    uint32_t pos = 8;
    uint32_t segment = 0;
    while (table.Starts.size() < most) {
        const uint32_t start = pos;
        const uint32_t startSegment = segment;
        if (!ReadSharedString(table, pos, segment, nullptr)) break;
        table.Starts.push_back(start);
        table.StartSegments.push_back(startSegment);
    }
}

bool GetSstString(const SharedStringTable& table, uint32_t k, WideSpan text)
{
    if (!table.Present || k >= table.Starts.size()) return false;
    uint32_t pos = table.Starts[k];
    uint32_t segment = table.StartSegments[k];
    std::u16string value;
    if (!ReadSharedString(table, pos, segment, &value)) return false;
    CopyStringTerminated(text, WideView(value.data(), static_cast<uint32_t>(value.size())));
    if (text.capacity() > 0 && value.size() < text.capacity()) text.data()[value.size()] = 0;
    return true;
}

double SpreadsheetDayToSerial(double value, bool date1904)
{
    // Day 1 of the program is 1 January 1801, 36,159 days before
    // 1 January 1900. The 1900 system counts a 29 February 1900 that never
    // was (day 60), so from 1 March 1900 (day 61) on its days are one
    // ahead; the 1904 system starts 1,462 days later and has no such day.
    if (date1904) return value + 36158.0 + 1462.0;
    return value < 61.0 ? value + 36159.0 : value + 36158.0;
}

double DecodeRk(uint32_t rk, int32_t& decimals)
{
    double value;
    const bool integer = (rk & 2) != 0;
    if (integer) {
        value = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    if (rk & 1) value /= 100.0;
    decimals = integer ? ((rk & 1) ? 2 : 0) : -1;
    return value;
}

namespace {

struct SheetEntry {
    uint32_t Offset;
    std::u16string Name;
};

void ReadFormatRecord(Reader& reader, const BiffRecord& r)
{
    if (r.Length < 3) return;
    const uint16_t index = static_cast<uint16_t>(U16(r.Body));
    std::u16string text;
    if (reader.Biff8) {
        if (r.Length < 5) return;
        text = RecordText(reader, r, 4, U16(r.Body + 2), true, kLabelLength);
    } else {
        text = RecordText(reader, r, 3, r.Body[2], false, kLabelLength);
    }
    const WideView view(text.data(), static_cast<uint32_t>(text.size()));
    reader.Formats.push_back({index, IsDateFormatText(view), IsTimeFormatText(view)});
}

// A FORMULA's cached result: a number (or date), a boolean, or nothing
// here (a text follows in a STRING record; an error stays empty).
void FormulaResult(Reader& reader, uint32_t column, uint32_t row, uint16_t format, const uint8_t* result,
                   bool automatic)
{
    reader.LastFormulaRow = static_cast<int32_t>(row);
    reader.LastFormulaColumn = static_cast<int32_t>(column);
    if (U16(result + 6) == 0xFFFF) {
        if (result[0] == 1) StageText(reader, column, row, (result[2] & 1) ? u"1" : u"0");
        return;
    }
    const double value = F64(result);
    NumberOrDate(reader, column, row, format, value, !automatic && IsIntegral32(value) ? 0 : -1);
}

void StringAfterFormula(Reader& reader, const std::u16string& text)
{
    if (reader.LastFormulaRow < 0) return;
    StageText(reader, static_cast<uint32_t>(reader.LastFormulaColumn), static_cast<uint32_t>(reader.LastFormulaRow),
              text);
    reader.LastFormulaRow = reader.LastFormulaColumn = -1;
}

// The records a worksheet and the globals share, in both readers: false
// when the record is not one of them.
bool ReadCellRecord(Reader& reader, const BiffRecord& r)
{
    const uint8_t* b = r.Body;
    const uint32_t n = r.Length;
    switch (r.Id & 0xFF) {
    case 0x22: // DATEMODE
        if (n >= 2) reader.Date1904 = U16(b) == 1;
        return true;
    case 0x42: // CODEPAGE
        if (n >= 2 && !reader.Biff8) reader.CodePage = WorkbookCodePage(U16(b));
        return true;
    case 0x7E: // RK
        if (n >= 10) RkCell(reader, U16(b + 2), U16(b), U16(b + 4), U32(b + 6));
        return true;
    case 0xBD: { // MULRK
        if (n < 6) return true;
        const uint32_t row = U16(b);
        const uint32_t first = U16(b + 2);
        const uint32_t pairs = (n - 6) / 6;
        for (uint32_t i = 0; i < pairs; ++i) {
            const uint8_t* pair = b + 4 + 6 * i;
            RkCell(reader, first + i, row, U16(pair), U32(pair + 2));
        }
        return true;
    }
    case 0x7D: // COLINFO
        if (n >= 6) ColumnWidths(reader, U16(b), U16(b + 2), U16(b + 4));
        return true;
    case 0x55: // DEFCOLWIDTH
        if (n >= 2 && reader.Stage && !reader.StageFailed &&
            !StageDefaultWidth(reader.Stage, static_cast<int16_t>(std::min<uint32_t>(U16(b) + 2, kWidestColumn))))
            reader.StageFailed = true;
        return true;
    default: return false;
    }
}

// The workbook's records from the cursor on; the cursor moves to a chosen
// sheet at the end of the globals.
BiffOutcome RunWorkbook(Reader& reader, BiffCursor& cursor)
{
    const HWND owner = ImportOwnerWindow();
    std::vector<SheetEntry> sheets;
    bool globalsDone = false;
    if (!NextBiffRecord(cursor) || (cursor.Current.Id & 0xFF) != 0x09) return BiffOutcome::NotBiff;
    while (NextBiffRecord(cursor)) {
        if (!reader.Quiet && PollThrottleStep()) {
            // The poll keeps the window answering; Esc does not end a read.
        }
        if (reader.StageFailed) return BiffOutcome::OutOfMemory;
        const BiffRecord& r = cursor.Current;
        const uint8_t* b = r.Body;
        const uint32_t n = r.Length;
        const uint8_t low = r.Id & 0xFF;
        if (reader.Collecting && low != 0xFC && low != 0x3C) FinishSharedStrings(reader);
        if (ReadCellRecord(reader, r)) continue;
        switch (low) {
        case 0x85: { // BOUNDSHEET
            if (globalsDone || n < 8 || (b[4] & 0x0F) != 0) break;
            const uint32_t offset = U32(b);
            const uint32_t length = b[6];
            std::u16string name = reader.Biff8 ? RecordText(reader, r, 7, length, true, length)
                                               : RecordText(reader, r, 7, length, false, length);
            if (sheets.size() < size_t(kWorksheetChoiceEntries)) sheets.push_back({offset, std::move(name)});
            break;
        }
        case 0x0A: { // EOF
            if (globalsDone) return BiffOutcome::Read;
            globalsDone = true;
            // Every sheet offered must start after the globals and inside
            // the stream.
            for (const SheetEntry& s : sheets)
                if (s.Offset < cursor.Position || s.Offset >= cursor.Size) return BiffOutcome::NotBiff;
            if (sheets.empty()) break; // no list: the substream that follows
            size_t chosen = 0;
            if (sheets.size() > 1 && !reader.Quiet) {
                if (!AllocateWorksheetList()) return BiffOutcome::OutOfMemory;
                for (const SheetEntry& s : sheets)
                    AddWorksheetName(WideView(s.Name.data(), static_cast<uint32_t>(s.Name.size())), s.Offset);
                FixedString<kWorksheetAnswerCapacity> name;
                uint32_t position = 0;
                const bool asked = AskWorksheet(name, position);
                FreeWorksheetList();
                if (!asked) return BiffOutcome::Cancelled;
                while (chosen < sheets.size() && sheets[chosen].Offset != position) ++chosen;
                if (chosen == sheets.size()) return BiffOutcome::Cancelled;
                SetCursorKind(kHourglassCursor);
            }
            // Even one visible sheet is sought out: a hidden sheet may
            // stand before it.
            cursor.Position = sheets[chosen].Offset;
            if (!NextBiffRecord(cursor) || (cursor.Current.Id & 0xFF) != 0x09) return BiffOutcome::NotBiff;
            reader.Xfs.shrink_to_fit();
            break;
        }
        case 0x2F: // FILEPASS
            if (!reader.Quiet) ShowErrorMessage(owner, kExcelProtectedMessage);
            return BiffOutcome::Encrypted;
        case 0x5F: // SAVERECALC
            if (n >= 2 && U16(b) != 1 && !reader.Quiet && ShowErrorMessage(owner, kExcelPartUnreadableQuestion) != IDYES)
                return BiffOutcome::Refused;
            break;
        case 0x1E: // FORMAT
            ReadFormatRecord(reader, r);
            break;
        case 0xE0: // XF
            if (n >= 4) reader.Xfs.push_back(static_cast<uint16_t>(U16(b + 2)));
            break;
        case 0x03: // NUMBER
            if (n >= 14) {
                const double v = F64(b + 6);
                NumberOrDate(reader, U16(b + 2), U16(b), FormatOfXf(reader, U16(b + 4)), v, IsIntegral32(v) ? 0 : -1);
            }
            break;
        case 0x04: // LABEL
            if (n >= 8) {
                const std::u16string text = reader.Biff8 ? RecordText(reader, r, 8, U16(b + 6), true, kLabelLength)
                                                         : RecordText(reader, r, 8, U16(b + 6), false, kLabelLength - 1);
                StageText(reader, U16(b + 2), U16(b), text);
            }
            break;
        case 0x05: // BOOLERR
            if (n >= 8 && b[7] == 0) StageText(reader, U16(b + 2), U16(b), b[6] ? u"1" : u"0");
            break;
        case 0x06: // FORMULA
            if (n >= 14) FormulaResult(reader, U16(b + 2), U16(b), FormatOfXf(reader, U16(b + 4)), b + 6, false);
            break;
        case 0x07: // STRING
            if (n >= 2)
                StringAfterFormula(reader, reader.Biff8 ? RecordText(reader, r, 2, U16(b), true, kLabelLength)
                                                        : RecordText(reader, r, 2, U16(b), false, kLabelLength));
            break;
        case 0xD6: // RSTRING
            // Its text is laid out as a LABEL's: in BIFF8 with the option
            // byte, so a UTF-16 text is not read as bytes.
            if (n >= 8)
                StageText(reader, U16(b + 2), U16(b),
                          reader.Biff8 ? RecordText(reader, r, 8, U16(b + 6), true, kLabelLength)
                                       : RecordText(reader, r, 8, U16(b + 6), false, kLabelLength - 1));
            break;
        case 0xFC: // SST
            reader.Strings = SharedStringTable{};
            reader.Strings.Present = true;
            reader.Strings.Bytes.assign(b, b + n);
            reader.Collecting = true;
            break;
        case 0x3C: // CONTINUE
            if (reader.Collecting) {
                reader.Strings.Boundaries.push_back(static_cast<uint32_t>(reader.Strings.Bytes.size()));
                reader.Strings.Bytes.insert(reader.Strings.Bytes.end(), b, b + n);
            }
            break;
        case 0xFD: // LABELSST
            if (n >= 10) {
                FixedString<kSharedTextCapacity + 1> text;
                if (!GetSstString(reader.Strings, U32(b + 6), text)) {
                    if (!reader.Quiet) ShowErrorMessage(owner, IDS_FILE_TEXTS_NOT_READ);
                    return BiffOutcome::SharedStringFailed;
                }
                StageText(reader, U16(b + 2), U16(b), text.view());
            }
            break;
        default: break;
        }
    }
    if (reader.StageFailed) return BiffOutcome::OutOfMemory;
    // A stream cut short inside the sheet keeps what was read of it.
    return globalsDone ? BiffOutcome::Read : BiffOutcome::NotBiff;
}

BiffOutcome RunPlainFile(Reader& reader, BiffCursor& cursor)
{
    const HWND owner = ImportOwnerWindow();
    if (!NextBiffRecord(cursor) || (cursor.Current.Id & 0xFF) != 0x09) return BiffOutcome::NotBiff;
    reader.PlainVersion = static_cast<uint8_t>(cursor.Current.Id >> 8);
    const bool biff2 = reader.PlainVersion == 0;
    uint16_t formatOrdinal = 0;
    while (NextBiffRecord(cursor)) {
        if (!reader.Quiet) PollThrottleStep();
        if (reader.StageFailed) return BiffOutcome::OutOfMemory;
        const BiffRecord& r = cursor.Current;
        const uint8_t* b = r.Body;
        const uint32_t n = r.Length;
        if (ReadCellRecord(reader, r)) continue;
        // BIFF2 cells name their format in their second attribute byte,
        // later ones through an XF.
        auto cellFormat = [&]() -> uint16_t { return biff2 ? (b[5] & 0x3F) : FormatOfXf(reader, U16(b + 4)); };
        switch (r.Id & 0xFF) {
        case 0x2F: // FILEPASS
            if (!reader.Quiet) ShowErrorMessage(owner, kExcelProtectedMessage);
            return BiffOutcome::Encrypted;
        case 0x0A: return BiffOutcome::Read; // EOF
        case 0x02: // INTEGER
            if (n >= 9) NumberOrDate(reader, U16(b + 2), U16(b), cellFormat(), U16(b + 7), 0);
            break;
        case 0x03: // NUMBER
            if (n >= (biff2 ? 15u : 14u))
                NumberOrDate(reader, U16(b + 2), U16(b), cellFormat(), F64(b + (biff2 ? 7 : 6)), -1);
            break;
        case 0x04: // LABEL
            if (biff2 && n >= 8) {
                StageText(reader, U16(b + 2), U16(b), RecordText(reader, r, 8, b[7], false, kLabelLength));
            } else if (!biff2 && n >= 8) {
                StageText(reader, U16(b + 2), U16(b), RecordText(reader, r, 8, U16(b + 6), false, kLabelLength));
            }
            break;
        case 0x06: // FORMULA
            if (n >= (biff2 ? 15u : 14u)) FormulaResult(reader, U16(b + 2), U16(b), cellFormat(), b + (biff2 ? 7 : 6), true);
            break;
        case 0x07: // STRING
            if (biff2 && n >= 1) {
                StringAfterFormula(reader, RecordText(reader, r, 1, b[0], false, kLabelLength));
            } else if (!biff2 && n >= 2) {
                StringAfterFormula(reader, RecordText(reader, r, 2, U16(b), false, kLabelLength));
            }
            break;
        case 0x1E: { // FORMAT
            const uint32_t skip = r.Id == 0x041E ? 2 : 0;
            if (n < skip + 1) break;
            const std::u16string text = RecordText(reader, r, skip + 1, b[skip], false, kLabelLength);
            const WideView view(text.data(), static_cast<uint32_t>(text.size()));
            reader.Formats.push_back({formatOrdinal++, IsDateFormatText(view), IsTimeFormatText(view)});
            break;
        }
        case 0x43: // XF
            if (n >= 2) reader.Xfs.push_back(b[1]);
            break;
        case 0x24: // COLWIDTH
            if (n >= 4) ColumnWidths(reader, b[0], b[1], U16(b + 2));
            break;
        default: break;
        }
    }
    return reader.StageFailed ? BiffOutcome::OutOfMemory : BiffOutcome::Read;
}

} // namespace

BiffOutcome ReadBiffWorkbook(uint16_t version, const uint8_t* data, size_t size, ImportStage* stage)
{
    Reader reader;
    reader.Stage = stage;
    reader.Quiet = stage == nullptr;
    reader.Biff8 = version == kBiff8Version;
    BiffCursor cursor{data, data ? size : 0, 0, {}};
    return RunWorkbook(reader, cursor);
}

BiffOutcome ReadBiffWorksheetFile(const uint8_t* data, size_t size, ImportStage* stage)
{
    Reader reader;
    reader.Stage = stage;
    reader.Quiet = stage == nullptr;
    reader.Plain = true;
    BiffCursor cursor{data, data ? size : 0, 0, {}};
    return RunPlainFile(reader, cursor);
}

namespace {

bool ReadStreamWhole(StorageStream* stream, std::vector<uint8_t>& bytes)
{
    uint8_t piece[kReadPiece];
    for (;;) {
        const uint32_t got = ReadStreamBytes(stream, piece, kReadPiece);
        if (got == 0) break;
        if (bytes.size() + got > kLargestFile) return false;
        bytes.insert(bytes.end(), piece, piece + got);
    }
    return !StorageStreamFailed(stream);
}

// The file's bytes, or false with the system's reason.
bool ReadPlainFile(WideView path, std::vector<uint8_t>& bytes, uint32_t& reason)
{
    reason = 0;
    const std::u16string name(path.view());
    HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(name.c_str()), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE || !file) {
        reason = GetLastError();
        return false;
    }
    bool ok = true;
    uint8_t piece[kReadPiece];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, piece, kReadPiece, &got, nullptr)) {
            reason = GetLastError();
            ok = false;
            break;
        }
        if (got == 0) break;
        if (bytes.size() + got > kLargestFile) {
            reason = ERROR_NOT_ENOUGH_MEMORY;
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), piece, piece + got);
    }
    CloseHandle(file);
    if (!ok && !reason) reason = ERROR_READ_FAULT;
    return ok;
}

void ShowOpenFailure(WideView path, uint8_t kind, uint32_t reason)
{
    SetFileError(kind, reason);
    FixedString<kMessageCapacity> text;
    FormatLastFileError(text);
    ShowFileErrorMessage(IDS_FILE_NOT_OPENED, ImportOwnerWindow(), text, path);
}

} // namespace

bool ImportXlsFile(WideView path)
{
    const HWND owner = ImportOwnerWindow();
    const std::u16string name(path.view());
    const LPCWSTR file = reinterpret_cast<LPCWSTR>(name.c_str());
    const CursorKind cursor = SetCursorKind(kHourglassCursor);
    std::vector<uint8_t> bytes;
    uint16_t version = 0;
    bool isCompound = false;
    IStorage* storage = OpenCompoundFileForReading(file, isCompound);
    if (isCompound && !storage) {
        SetCursorKind(cursor);
        ShowFileOpenError(owner, path);
        return false;
    }
    if (storage) {
        StorageStream* stream = OpenStorageStreamForReading(storage, reinterpret_cast<LPCWSTR>(u"Workbook"));
        version = kBiff8Version;
        if (!stream) {
            stream = OpenStorageStreamForReading(storage, reinterpret_cast<LPCWSTR>(u"Book"));
            version = kBiff5Version;
        }
        bool read = stream && ReadStreamWhole(stream, bytes);
        if (stream) CloseStorageStream(stream);
        ReleaseCompoundFile(storage);
        if (!read) {
            SetCursorKind(cursor);
            ShowErrorMessage(owner, kExcelNotReadMessage);
            return false;
        }
    } else {
        uint32_t reason = 0;
        if (!ReadPlainFile(path, bytes, reason)) {
            SetCursorKind(cursor);
            if (reason == ERROR_NOT_ENOUGH_MEMORY) {
                ShowOutOfMemoryError(owner);
            } else {
                ShowOpenFailure(path, kSystemFileError, reason);
            }
            return false;
        }
    }
    ImportStage* stage = CreateImportStage();
    if (!stage) {
        SetCursorKind(cursor);
        return false;
    }
    BeginLongOperation(version == kBiff8Version ? kBiff8Status : version == kBiff5Version ? kBiff5Status : kPlainStatus,
                       false);
    const BiffOutcome outcome = version ? ReadBiffWorkbook(version, bytes.data(), bytes.size(), stage)
                                        : ReadBiffWorksheetFile(bytes.data(), bytes.size(), stage);
    EndLongOperation();
    SetCursorKind(cursor);
    if (outcome != BiffOutcome::Read) {
        DiscardImportStage(stage);
        // An encrypted plain file was refused as a whole, as one that is
        // not a BIFF stream.
        if (outcome == BiffOutcome::NotBiff || (outcome == BiffOutcome::Encrypted && !version))
            ShowErrorMessage(owner, kExcelNotReadMessage);
        return false;
    }
    return CommitImportStage(stage, path);
}

void InitXlsImportModule()
{
    DataFileFormats formats = GetDataFileFormats();
    formats.ImportXlsFile = ImportXlsFile;
    SetDataFileFormats(formats);
}
