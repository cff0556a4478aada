#include "app/io/dbase_file.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <new>

#include "app/base/code_page.h"
#include "app/base/date_time.h"
#include "app/base/file_error.h"
#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/number_parse.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/sorting.h"
#include "app/io/import_stage.h"
#include "app/io/io_services.h"
#include "app/io/text_file.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/base_ids.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

// Long-operation kind of the status bar: reading a database table.
constexpr int32_t kDbaseStatus = 6;
constexpr CursorKind kHourglassCursor = 2;

constexpr size_t kHeaderSize = 32;
constexpr uint8_t kDescriptorEnd = 0x0D;
constexpr uint8_t kFileEnd = 0x1A;

uint32_t Little16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Little32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t Little64(const uint8_t* p) { return uint64_t(Little32(p)) | uint64_t(Little32(p + 4)) << 32; }
uint64_t Big64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
    return v;
}

bool IsDbase7(uint8_t version) { return (version & 0x07) == 4; }
bool IsVisualFoxPro(uint8_t version) { return version == 0x30 || version == 0x31 || version == 0x32; }

// How a field's bytes are read.
enum class FieldKind : uint8_t {
    Number,     // N, F: fixed-point or exponent text
    Date,       // D: YYYYMMDD
    Text,       // character data and everything not named below
    Integer,    // Visual FoxPro I: 32-bit little-endian
    Double,     // Visual FoxPro B: little-endian double
    Currency,   // Visual FoxPro Y: 64-bit, units of 1/10,000
    DateTime,   // Visual FoxPro T: day number and milliseconds
    MemoBlock,  // Visual FoxPro M, G, P of 4 bytes: the block number, binary
    Integer7,   // dBase 7 I and +: big-endian, sign bit flipped
    Double7,    // dBase 7 O: big-endian, ordered
    Binary,     // any other binary field: left empty
};

FieldKind KindOf(uint8_t version, const DbaseField& field)
{
    const uint8_t t = field.Type;
    if (t == 'N' || t == 'F') return FieldKind::Number;
    if (t == 'D') return field.Length == 8 ? FieldKind::Date : FieldKind::Text;
    if (IsVisualFoxPro(version)) {
        if (t == 'I' && field.Length == 4) return FieldKind::Integer;
        if (t == 'B' && field.Length == 8) return FieldKind::Double;
        if (t == 'Y' && field.Length == 8) return FieldKind::Currency;
        if (t == 'T' && field.Length == 8) return FieldKind::DateTime;
        if ((t == 'M' || t == 'G' || t == 'P') && field.Length == 4) return FieldKind::MemoBlock;
        if (t == 'I' || t == 'B' || t == 'Y' || t == 'T' || t == 'G' || t == 'P' || t == 'Q' || t == 'W' ||
            t == '0') {
            return FieldKind::Binary;
        }
    }
    if (IsDbase7(version)) {
        if ((t == 'I' || t == '+') && field.Length == 4) return FieldKind::Integer7;
        if (t == 'O' && field.Length == 8) return FieldKind::Double7;
        if (t == 'I' || t == '+' || t == 'O' || t == '@') return FieldKind::Binary;
    }
    return FieldKind::Text;
}

bool IsNumericKind(FieldKind kind)
{
    return kind == FieldKind::Number || kind == FieldKind::Integer || kind == FieldKind::Double ||
           kind == FieldKind::Currency || kind == FieldKind::Integer7 || kind == FieldKind::Double7 ||
           kind == FieldKind::MemoBlock;
}

// The bytes of a text in the table's code page, without zero bytes (which
// would end the conversion) and with the spaces at both ends removed.
void ConvertText(const DbaseImportWork& work, const uint8_t* bytes, uint32_t count, std::u16string& out)
{
    out.clear();
    uint32_t begin = 0, end = count;
    while (begin < end && (bytes[begin] == ' ' || bytes[begin] == 0)) ++begin;
    while (end > begin && (bytes[end - 1] == ' ' || bytes[end - 1] == 0)) --end;
    if (begin == end) return;
    char ansi[256];
    uint32_t n = 0;
    for (uint32_t i = begin; i < end && n < sizeof ansi; ++i) ansi[n++] = bytes[i] == 0 ? ' ' : char(bytes[i]);
    WCHAR wide[257] = {};
    const WideSpan span(wide, 257);
    if (work.Utf8) {
        // Cut at a character, as the field's bytes are.
        if (n < end - begin) {
            while (n > 0 && (bytes[begin + n] & 0xC0) == 0x80) --n;
        }
        Utf8ToWide(AnsiView(ansi, n), span);
    } else if (work.CodePage) {
        CodePageToWide(work.CodePage, AnsiView(ansi, n), span);
    } else {
        AnsiBytesToWide(AnsiView(ansi, n), n, span);
    }
    out.assign(WideView(wide, 257).view());
}

// True when the bytes are valid UTF-8; multiByte is set when they hold a
// sequence of more than one byte.
bool IsUtf8Run(const uint8_t* bytes, size_t count, bool& multiByte)
{
    for (size_t i = 0; i < count;) {
        const uint8_t b = bytes[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        Utf8Lead rule;
        if (!ReadUtf8Lead(b, rule) || count - i <= rule.following) return false;
        for (uint32_t k = 1; k <= rule.following; ++k) {
            const uint8_t c = bytes[i + k];
            if (k == 1 ? (c < rule.low || c > rule.high) : (c & 0xC0) != 0x80) return false;
        }
        multiByte = true;
        i += 1 + rule.following;
    }
    return true;
}

// Whether the table's texts (the field names and every character field of
// every record) are UTF-8: valid throughout and holding at least one
// character of more than one byte. The programs that write tables on
// Linux write UTF-8 whatever the language byte says, and such bytes are
// next to never a text in an 8-bit code page.
bool TextsAreUtf8(const DbaseImportWork& work, const std::vector<std::pair<size_t, size_t>>& names)
{
    bool multiByte = false;
    for (const auto& [at, length] : names) {
        if (!IsUtf8Run(work.Data + at, length, multiByte)) return false;
    }
    std::vector<const DbaseField*> texts;
    for (const DbaseField& field : work.Fields) {
        if (KindOf(work.Version, field) == FieldKind::Text) texts.push_back(&field);
    }
    const uint8_t* data = work.Data;
    const size_t size = work.Size;
    size_t p = work.DataStart;
    for (uint64_t record = 0; !texts.empty() && record < work.RecordCount && p < size; ++record) {
        if (data[p] == kFileEnd || size - p < work.RecordLength) break;
        for (const DbaseField* field : texts) {
            if (!IsUtf8Run(data + p + 1 + field->Offset, field->Length, multiByte)) return false;
        }
        p += work.RecordLength;
        if ((record & 0xFFFF) == 0) PollThrottleStep();
    }
    return multiByte;
}

} // namespace

uint32_t DbaseLanguageCodePage(uint8_t language)
{
    struct Entry {
        uint8_t Language;
        uint16_t CodePage;
    };
    static constexpr Entry kTable[] = {
        {0x01, 437},  {0x02, 850},  {0x03, 1252}, {0x04, 10000}, {0x08, 865},  {0x09, 437},  {0x0A, 850},
        {0x0B, 437},  {0x0D, 437},  {0x0E, 850},  {0x0F, 437},   {0x10, 850},  {0x11, 437},  {0x12, 850},
        {0x13, 932},  {0x14, 850},  {0x15, 437},  {0x16, 850},   {0x17, 865},  {0x18, 437},  {0x19, 437},
        {0x1A, 850},  {0x1B, 437},  {0x1C, 863},  {0x1D, 850},   {0x1F, 852},  {0x22, 852},  {0x23, 852},
        {0x24, 860},  {0x25, 850},  {0x26, 866},  {0x37, 850},   {0x40, 852},  {0x4D, 936},  {0x4E, 949},
        {0x4F, 950},  {0x50, 874},  {0x57, 1252}, {0x58, 1252},  {0x59, 1252}, {0x64, 852},  {0x65, 866},
        {0x66, 865},  {0x67, 861},  {0x6A, 737},  {0x6B, 857},   {0x6C, 863},  {0x78, 950},  {0x79, 949},
        {0x7A, 936},  {0x7B, 932},  {0x7C, 874},  {0x7D, 1255},  {0x7E, 1256}, {0x86, 737},  {0x87, 852},
        {0x88, 857},  {0x96, 10007}, {0x97, 10029}, {0x98, 10006}, {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254},
        {0xCB, 1253}, {0xCC, 1257},
    };
    for (const Entry& e : kTable) {
        if (e.Language == language) return IsValidCodePage(e.CodePage) ? e.CodePage : 0;
    }
    return 0;
}

void FreeDbaseColumnNames(DbaseImportWork& work)
{
    work.Columns.clear();
    work.Columns.shrink_to_fit();
    work.ColumnNames.clear();
    work.ColumnNames.shrink_to_fit();
    work.OfferedCount = 0;
}

bool ReadDbaseHeader(DbaseImportWork& work)
{
    FreeDbaseColumnNames(work);
    work.Fields.clear();
    work.RecordCount = 0;
    work.DataStart = 0;
    work.RecordLength = 0;
    const uint8_t* data = work.Data;
    const size_t size = data ? work.Size : 0;
    work.Version = size > 0 ? data[0] : 0;
    const bool dbase7 = IsDbase7(work.Version);
    work.CodePage = size > 29 ? DbaseLanguageCodePage(data[29]) : 0;
    work.Utf8 = false;
    work.Damaged = size < kHeaderSize;
    if (size < kHeaderSize) return true;
    work.RecordCount = Little32(data + 4);
    const size_t headerLength = Little16(data + 8);
    const size_t recordLength = Little16(data + 10);

    const size_t descriptorSize = dbase7 ? 48 : 32;
    const size_t nameSize = dbase7 ? 32 : 11;
    const size_t typeAt = dbase7 ? 32 : 11;
    const size_t lengthAt = dbase7 ? 33 : 16;
    const size_t decimalsAt = dbase7 ? 34 : 17;
    // The descriptors end at the 0x0D, never at the header's length, which
    // writers get wrong; each descriptor is read from the file's bytes, so
    // their count is bounded by its size.
    size_t p = dbase7 ? 68 : kHeaderSize;
    bool terminated = false;
    uint32_t offset = 0;
    std::vector<std::pair<size_t, size_t>> nameBytes;
    try {
        while (p < size) {
            if (data[p] == kDescriptorEnd) {
                terminated = true;
                break;
            }
            if (size - p < descriptorSize) break;
            const uint8_t* d = data + p;
            DbaseField field;
            field.Type = d[typeAt];
            field.Length = d[lengthAt];
            field.Decimals = d[decimalsAt];
            field.Offset = offset;
            offset += field.Length;
            if (work.Fields.size() < static_cast<size_t>(kDbaseColumnTable)) {
                size_t nameLength = 0;
                while (nameLength < nameSize && d[nameLength] != 0) ++nameLength;
                nameBytes.emplace_back(p, nameLength);
            }
            work.Fields.push_back(field);
            p += descriptorSize;
            if ((work.Fields.size() & 15) == 0) PollThrottleStep();
        }
    } catch (const std::bad_alloc&) {
        FreeDbaseColumnNames(work);
        work.Fields.clear();
        return false;
    }

    // Records start at the header's length; one that lies before the end
    // of the descriptors disagrees with them and is not taken, one past the
    // file leaves no record (the file was cut inside its header).
    const size_t descriptorsEnd = terminated ? p + 1 : p;
    work.Damaged = !terminated || headerLength > size || work.Fields.empty();
    if (headerLength > size) {
        work.DataStart = size;
    } else if (headerLength >= descriptorsEnd) {
        work.DataStart = headerLength;
    } else {
        work.DataStart = terminated ? descriptorsEnd : size;
    }
    work.RecordLength = std::max<size_t>(recordLength, size_t(1) + offset);

    try {
        work.Utf8 = TextsAreUtf8(work, nameBytes);
        for (const auto& [at, length] : nameBytes) {
            std::u16string name;
            ConvertText(work, data + at, static_cast<uint32_t>(length), name);
            work.ColumnNames.push_back(std::move(name));
        }
        work.Columns.assign(work.ColumnNames.size(), ImportColumnEntry{});
    } catch (const std::bad_alloc&) {
        FreeDbaseColumnNames(work);
        work.Fields.clear();
        return false;
    }
    for (size_t i = 0; i < work.Columns.size(); ++i) {
        ImportColumnEntry& entry = work.Columns[i];
        entry.name = work.ColumnNames[i].data();
        entry.nameLength = static_cast<int32_t>(work.ColumnNames[i].size());
        const FieldKind kind = KindOf(work.Version, work.Fields[i]);
        entry.widthOrDecimals = kind == FieldKind::Number ? work.Fields[i].Decimals
                                : kind == FieldKind::Date ? -2
                                                          : -1;
        entry.flagTypeOrLength = static_cast<int32_t>(work.Fields[i].Length);
    }
    work.OfferedCount = std::min<int32_t>(static_cast<int32_t>(work.Columns.size()), kDbaseOfferedFields);
    return true;
}

namespace {

struct DataPass {
    DbaseImportWork* Work;
    ImportStage* Stage;
    bool Direct;
    bool Ok;
};

void PutText(DataPass& pass, int32_t column, int32_t row, const std::u16string& text)
{
    if (pass.Direct) {
        EnterImportedText(column, row, WideView(text));
    } else if (!StageImportedText(pass.Stage, column, row, WideView(text))) {
        pass.Ok = false;
    }
}

void PutNumber(DataPass& pass, int32_t column, int32_t row, double value, int32_t decimals)
{
    if (pass.Direct) {
        SetCellNumber(column, row, value, decimals);
    } else if (!StageNumber(pass.Stage, column, row, value, decimals)) {
        pass.Ok = false;
    }
}

void PutColumn(DataPass& pass, int32_t column, int16_t width, int8_t decimals, uint8_t alignment, uint8_t type)
{
    if (pass.Direct) {
        SetColumnWidth(column, width);
        SetColumnDecimals(column, decimals);
        SetColumnAlignment(column, alignment);
        if (type != kColumnGeneral) SetColumnType(column, type);
        return;
    }
    if (!StageColumnWidth(pass.Stage, column, width) || !StageColumnDecimals(pass.Stage, column, decimals) ||
        !StageColumnAlignment(pass.Stage, column, alignment) ||
        (type != kColumnGeneral && !StageColumnType(pass.Stage, column, type))) {
        pass.Ok = false;
    }
}

// A text entered so that it stands as itself, never as a number: one that
// reads as a number or starts with a quote goes in behind a quote the text
// lacks, which the entry then drops. A text that holds both quotes keeps
// what comes before its first double quote.
void KeepAsText(std::u16string& text)
{
    if (text.empty()) return;
    bool number = false;
    TextToReal(1, WideView(text), number);
    if (!number && text[0] != u'\'' && text[0] != u'"') return;
    const char16_t quote = text.find(u'"') == std::u16string::npos || text.find(u'\'') != std::u16string::npos
                               ? u'"'
                               : u'\'';
    text.insert(text.begin(), quote);
}

// A fixed-point or exponent number in ASCII, read with the point whatever
// the user's decimal symbol: a table's numbers are not in the locale.
bool ReadNumberText(const uint8_t* bytes, uint32_t count, double& value)
{
    uint32_t begin = 0, end = count;
    while (begin < end && (bytes[begin] == ' ' || bytes[begin] == 0)) ++begin;
    while (end > begin && (bytes[end - 1] == ' ' || bytes[end - 1] == 0)) --end;
    if (begin == end) return false;
    const char* first = reinterpret_cast<const char*>(bytes + begin);
    const char* last = reinterpret_cast<const char*>(bytes + end);
    if (*first == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last && value == value && value <= 1.7e308 && value >= -1.7e308;
}

bool AllBlank(const uint8_t* bytes, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (bytes[i] != ' ' && bytes[i] != 0) return false;
    }
    return true;
}

bool AllAsterisks(const uint8_t* bytes, uint32_t count)
{
    bool any = false;
    for (uint32_t i = 0; i < count; ++i) {
        if (bytes[i] == '*') {
            any = true;
        } else if (bytes[i] != ' ' && bytes[i] != 0) {
            return false;
        }
    }
    return any;
}

void PutDate(DataPass& pass, int32_t column, int32_t row, const uint8_t* bytes)
{
    if (AllBlank(bytes, 8)) return;
    int32_t parts[3] = {0, 0, 0};
    const uint32_t widths[3] = {4, 2, 2};
    bool digits = true;
    const uint8_t* p = bytes;
    for (int k = 0; k < 3; ++k) {
        for (uint32_t i = 0; i < widths[k]; ++i, ++p) {
            if (*p < '0' || *p > '9') digits = false;
            parts[k] = parts[k] * 10 + (*p - '0');
        }
    }
    if (digits && parts[0] == 0 && parts[1] == 0 && parts[2] == 0) return; // a blank written as zeros
    if (digits && IsValidCalendarDate(parts[2], parts[1], parts[0])) {
        const double serial = DateSerial(parts[0], parts[1], parts[2]);
        if (serial > 0 && serial <= kLastValidSerial) {
            PutNumber(pass, column, row, serial, -1);
            return;
        }
    }
    // Not a date the sheet holds: its year, month and day as the date text
    // of the user's order, kept as text.
    std::u16string year, month, day;
    ConvertText(*pass.Work, bytes, 4, year);
    ConvertText(*pass.Work, bytes + 4, 2, month);
    ConvertText(*pass.Work, bytes + 6, 2, day);
    FixedString<64> joined;
    ComposeDateText(WideView(year), WideView(day), WideView(month), joined);
    std::u16string text(joined.view());
    KeepAsText(text);
    PutText(pass, column, row, text);
}

void PutField(DataPass& pass, FieldKind kind, const DbaseField& field, int32_t column, int32_t row,
              const uint8_t* bytes, std::u16string& text)
{
    switch (kind) {
    case FieldKind::Number: {
        double value = 0;
        if (ReadNumberText(bytes, field.Length, value)) {
            PutNumber(pass, column, row, value, field.Decimals);
        } else if (!AllBlank(bytes, field.Length) && !AllAsterisks(bytes, field.Length)) {
            // Damage: kept as the text. Asterisks alone are the mark of a
            // missing value (or one too wide for the field).
            ConvertText(*pass.Work, bytes, field.Length, text);
            KeepAsText(text);
            PutText(pass, column, row, text);
        }
        return;
    }
    case FieldKind::Date:
        PutDate(pass, column, row, bytes);
        return;
    case FieldKind::Integer:
        PutNumber(pass, column, row, static_cast<int32_t>(Little32(bytes)), 0);
        return;
    case FieldKind::MemoBlock: {
        const uint32_t block = Little32(bytes);
        if (block != 0) PutNumber(pass, column, row, block, 0);
        return;
    }
    case FieldKind::Double: {
        double value = 0;
        const uint64_t raw = Little64(bytes);
        std::memcpy(&value, &raw, sizeof value);
        if (value == value && value <= 1.7e308 && value >= -1.7e308) {
            PutNumber(pass, column, row, value, field.Decimals);
        }
        return;
    }
    case FieldKind::Currency:
        PutNumber(pass, column, row, static_cast<double>(static_cast<int64_t>(Little64(bytes))) / 10000.0, 4);
        return;
    case FieldKind::DateTime: {
        const int32_t julian = static_cast<int32_t>(Little32(bytes));
        const int32_t milliseconds = static_cast<int32_t>(Little32(bytes + 4));
        if (julian == 0 && milliseconds == 0) return;
        const double serial = double(julian - kSerialOffset) + double(milliseconds) / 86400000.0;
        if (julian > kSerialOffset && serial <= kLastValidSerial + 1 && milliseconds >= 0 &&
            milliseconds < 86400000) {
            PutNumber(pass, column, row, serial, -1);
        }
        return;
    }
    case FieldKind::Integer7: {
        const uint32_t raw = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
        if (raw == 0) return; // never written
        PutNumber(pass, column, row, static_cast<int32_t>(raw ^ 0x80000000u), 0);
        return;
    }
    case FieldKind::Double7: {
        uint64_t raw = Big64(bytes);
        if (raw == 0) return;
        raw = (raw & (uint64_t(1) << 63)) ? raw ^ (uint64_t(1) << 63) : ~raw;
        double value = 0;
        std::memcpy(&value, &raw, sizeof value);
        if (value == value && value <= 1.7e308 && value >= -1.7e308) {
            PutNumber(pass, column, row, value, field.Decimals);
        }
        return;
    }
    case FieldKind::Binary:
        return;
    case FieldKind::Text:
        ConvertText(*pass.Work, bytes, field.Length, text);
        if (text.empty()) return;
        // A text that reads as a number is the number; any other stays
        // the text it is.
        if (text[0] == u'\'' || text[0] == u'"') KeepAsText(text);
        PutText(pass, column, row, text);
        return;
    }
}

void RunDataPass(DataPass& pass)
{
    DbaseImportWork& work = *pass.Work;
    const int32_t offered = work.OfferedCount;
    std::vector<int32_t> target;
    std::vector<FieldKind> kinds;
    std::vector<int32_t> chosen;
    try {
        target.assign(static_cast<size_t>(offered), -1);
        kinds.assign(static_cast<size_t>(offered), FieldKind::Text);
        int32_t selected = 0;
        for (int32_t i = 0; i < offered; ++i) {
            kinds[i] = KindOf(work.Version, work.Fields[i]);
            if (IsImportColumnSelected(work.Selection, i)) {
                target[i] = selected++;
                chosen.push_back(i);
            }
        }
    } catch (const std::bad_alloc&) {
        pass.Ok = false;
        return;
    }
    BeginLongOperation(kDbaseStatus, false);
    for (const int32_t i : chosen) {
        if (!pass.Ok) break;
        const DbaseField& field = work.Fields[i];
        const FieldKind kind = kinds[i];
        const int16_t width = static_cast<int16_t>(field.Length > 2 ? field.Length + 1 : 3);
        const int8_t decimals = kind == FieldKind::Number ? static_cast<int8_t>(std::min(field.Decimals, 15))
                                : kind == FieldKind::Currency ? 4
                                : kind == FieldKind::Integer || kind == FieldKind::Integer7 ||
                                          kind == FieldKind::MemoBlock
                                    ? 0
                                    : -1;
        const uint8_t alignment = IsNumericKind(kind) ? kAlignRight : kAlignLeft;
        const uint8_t type = kind == FieldKind::Date       ? kColumnDate
                             : kind == FieldKind::DateTime ? kColumnDateTime
                                                           : kColumnGeneral;
        PutColumn(pass, target[i], width, decimals, alignment, type);
        std::u16string name = work.ColumnNames[i];
        if (pass.Ok) PutText(pass, target[i], 0, name);
    }
    const uint8_t* data = work.Data;
    const size_t size = work.Size;
    size_t p = work.DataStart;
    int32_t row = 1;
    std::u16string text;
    for (uint64_t record = 0; pass.Ok && record < work.RecordCount && p < size; ++record) {
        if (data[p] == kFileEnd) break;
        // A record cut short by the end of the file is not one.
        if (size - p < work.RecordLength) break;
        const uint8_t* bytes = data + p + 1;
        if (data[p] != '*') {
            if (row >= kSheetRows) {
                DataOutOfRange = true;
                break;
            }
            for (const int32_t i : chosen) {
                PutField(pass, kinds[i], work.Fields[i], target[i], row, bytes + work.Fields[i].Offset, text);
                if (!pass.Ok) break;
            }
            ++row;
        }
        p += work.RecordLength;
        if ((record & 255) == 0) PollThrottleStep();
    }
    EndLongOperation();
}

void RunDirectPass(void* context) { RunDataPass(*static_cast<DataPass*>(context)); }


} // namespace

bool StageDbaseImport(DbaseImportWork& work, ImportStage* stage)
{
    DataPass pass{&work, stage, stage == nullptr, true};
    RunDataPass(pass);
    return pass.Ok;
}

bool ImportDbaseFile(WideView path)
{
    const HWND owner = ImportOwnerWindow();
    std::unique_ptr<DbaseImportWork> work(new (std::nothrow) DbaseImportWork);
    if (!work) {
        ShowOutOfMemoryError(owner);
        return false;
    }
    uint32_t reason = 0;
    const CursorKind cursor = SetCursorKind(kHourglassCursor);
    if (!ReadWholeFile(path, work->Owned, reason)) {
        SetCursorKind(cursor);
        if (reason == ERROR_NOT_ENOUGH_MEMORY) {
            ShowOutOfMemoryError(owner);
        } else {
            SetFileError(kSystemFileError, reason);
            FixedString<kMessageCapacity> text;
            FormatLastFileError(text);
            ShowFileErrorMessage(IDS_FILE_NOT_OPENED, owner, text, path);
        }
        return false;
    }
    work->Data = work->Owned.data();
    work->Size = work->Owned.size();
    BeginLongOperation(kDbaseStatus, false);
    const bool read = ReadDbaseHeader(*work);
    EndLongOperation();
    SetCursorKind(cursor);
    if (!read) {
        ShowOutOfMemoryError(owner);
        return false;
    }
    if (work->Damaged) {
        ShowErrorMessage(owner, kFileDamagedMessage);
        return false;
    }
    // Nothing has changed yet: a cancelled or empty choice keeps the
    // document as it was.
    if (!AskImportVariables(work->Columns.data(), kDbaseOfferedFields, work->OfferedCount, work->Selection)) {
        return false;
    }
    bool any = false;
    for (const uint64_t word : work->Selection) any = any || word != 0;
    if (!any) return false;

    ImportStage* stage = CreateImportStage();
    if (!stage) return false;
    // Once the fields are chosen the pass over the bytes in memory cannot
    // fail: it writes straight into the worksheet the commit has cleared.
    DataPass pass{work.get(), stage, true, true};
    return CommitImportStage(stage, path, RunDirectPass, &pass);
}

void InitDbaseFileModule()
{
    DataFileFormats formats = GetDataFileFormats();
    formats.ImportDbaseFile = ImportDbaseFile;
    SetDataFileFormats(formats);
}
