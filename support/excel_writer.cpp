// The BIFF8 workbook writer: records field by field, little-endian, each a
// u16 type, a u16 payload length and the payload.
#include "support/excel_writer.h"

#include <cstring>
#include <string>

#include "support/compound_storage.h"
#include "support/encodings.h"
#include "support/memory.h"

// One open workbook: its storage, its stream and what must be patched at the end. Cells are
// appended as they come; CloseExcelFile goes back to the two remembered record positions once the
// sheet offset and the extents are known.
struct ExcelWriter {
    IStorage* storage;
    IStream* stream;
    uint16_t recordType;
    uint16_t recordLength;
    uint32_t startPosition;
    // Where the BOUNDSHEET record starts, so that it can be written again with the real
    // sheetPosition.
    uint32_t sheetEntryPosition;
    uint32_t sheetPosition;
    // 0 until the first cell is written.
    uint32_t dimensionsPosition;
    // The highest indexes used so far, counted from 0; they only grow.
    uint16_t lastColumn;
    uint16_t lastRow;
    // Sticky: a record, a seek or part of one did not reach the stream.
    bool failed;
};

namespace {

// The values are the types as stored, low byte first: kBof goes out as 09 08.
enum RecordType : uint16_t {
    kBof = 0x0809,
    kInterfaceHdr = 0x00E1,
    kMms = 0x00C1,
    kInterfaceEnd = 0x00E2,
    kWriteAccess = 0x005C,
    kCodePage = 0x0042,
    kDsf = 0x0161,
    kExcel9File = 0x01C0,
    kTabId = 0x013D,
    kFnGroupCount = 0x009C,
    kWindowProtect = 0x0019,
    kProtect = 0x0012,
    kPassword = 0x0013,
    kProt4Rev = 0x01AF,
    kProt4RevPass = 0x01BC,
    kWindow1 = 0x003D,
    kBackup = 0x0040,
    kHideObj = 0x008D,
    kDateMode = 0x0022,
    kPrecision = 0x000E,
    kRefreshAll = 0x01B7,
    kBookBool = 0x00DA,
    kFont = 0x0031,
    kFormat = 0x041E,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kUseSelfs = 0x0160,
    kBoundSheet = 0x0085,
    kCountry = 0x008C,
    kSst = 0x00FC,
    kExtSst = 0x00FF,
    kEof = 0x000A,
    kWsBool = 0x0081,
    kColInfo = 0x007D,
    kDefColWidth = 0x0055,
    kDimensions = 0x0200,
    kNumber = 0x0203,
    kRk = 0x027E,
    kLabel = 0x0204,
};

constexpr uint16_t kUnicodeCodePage = 1200;
constexpr uint16_t kGlobalsSubstream = 0x0005;
constexpr uint16_t kWorksheetSubstream = 0x0010;
constexpr uint16_t kLastColumn = 255;
// COLINFO stores widths times 256: 255 gives 65280, but 256 would wrap to 0 in a u16.
constexpr uint16_t kWidestColumn = 255;
// The format's limit of a cell text, in UTF-16 units.
constexpr size_t kLongestText = 255;
// RK integers are 30-bit signed: from 2^29 on they would read back negative.
constexpr int32_t kRkLimit = 1 << 29;

// Every cell sits on a cell XF (a style XF is no cell's format): 15 plain,
// 16 to 18 on the built-in formats 14 (date), 21 (h:mm:ss) and 22 (date and
// time), so no FORMAT record is needed for them.
constexpr uint16_t kCellXf = 15;
constexpr uint16_t kDateXf = 16;
constexpr uint16_t kTimeXf = 17;
constexpr uint16_t kDateTimeXf = 18;

// Collects a record's fields, little-endian, so that WriteRecord knows the length before anything
// reaches the stream. The calls chain, and their order is the layout of the record.
class Payload {
public:
    Payload& U8(uint8_t v)
    {
        Put(&v, 1);
        return *this;
    }
    Payload& U16(uint16_t v)
    {
        const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        Put(b, 2);
        return *this;
    }
    Payload& U32(uint32_t v)
    {
        const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
        Put(b, 4);
        return *this;
    }
    Payload& F64(double v)
    {
        uint64_t bits = 0;
        // Takes the bit pattern as it is; sent lowest byte first, 1.0 becomes six zero bytes, then
        // F0 3F.
        memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(bits >> (8 * i)));
        return *this;
    }
    Payload& Bytes(const void* p, size_t n)
    {
        Put(p, n);
        return *this;
    }
    const uint8_t* data() const { return bytes_; }
    uint16_t size() const { return static_cast<uint16_t>(size_); }

private:
    void Put(const void* p, size_t n)
    {
        if (size_ + n > sizeof bytes_) return; // never reached: texts are bounded
        memcpy(bytes_ + size_, p, n);
        size_ += n;
    }
    // The longest record: a label of 255 UTF-16 units.
    uint8_t bytes_[2 * kLongestText + 64];
    size_t size_ = 0;
};

// A short write sets failed, and from then on every write, seek and position request does nothing;
// CloseExcelFile reports it.
void WriteBytes(ExcelWriter* writer, const void* bytes, DWORD n)
{
    if (writer->failed) return;
    if (n > 0 && FIOLEWrite(writer->stream, bytes, n) != n) writer->failed = true;
}

// Puts the four header bytes before the payload: kCodePage with 1200 becomes 42 00 02 00 B0 04.
// The default, empty payload gives a length of 0, as for kEof.
void WriteRecord(ExcelWriter* writer, uint16_t type, const Payload& payload = Payload())
{
    writer->recordType = type;
    writer->recordLength = payload.size();
    // One write per record: the stream's cost is per call, not per byte.
    uint8_t record[4 + sizeof(Payload)];
    record[0] = static_cast<uint8_t>(type);
    record[1] = static_cast<uint8_t>(type >> 8);
    record[2] = static_cast<uint8_t>(payload.size());
    record[3] = static_cast<uint8_t>(payload.size() >> 8);
    memcpy(record + 4, payload.data(), payload.size());
    WriteBytes(writer, record, 4u + payload.size());
}

void WriteWord(ExcelWriter* writer, uint16_t type, uint16_t value)
{
    Payload payload;
    payload.U16(value);
    WriteRecord(writer, type, payload);
}

// Answers 0 on failure and sets failed as well, so callers store the result unchecked.
uint32_t Position(ExcelWriter* writer)
{
    if (writer->failed) return 0;
    // Asked only past the globals' first record, so 0 is a failed seek.
    const uint32_t position = FIOLESeek(writer->stream, 0, 1);
    if (position == 0) writer->failed = true;
    return position;
}

void SeekTo(ExcelWriter* writer, uint32_t position)
{
    if (writer->failed) return;
    if (FIOLESeek(writer->stream, position, 0) != position) writer->failed = true;
}

void WriteBof(ExcelWriter* writer, uint16_t substream)
{
    Payload payload;
    payload.U16(0x0600).U16(substream).U16(0x20D4).U16(0x07CD).U32(0x0000C0C1).U32(0x00000306);
    WriteRecord(writer, kBof, payload);
}

// Written twice, first with offset 0 to hold the place, then over itself from CloseExcelFile. That
// works because the payload is 14 bytes both times; the 6 is the length of the name and must
// change with it.
void WriteBoundSheet(ExcelWriter* writer)
{
    Payload payload;
    payload.U32(writer->sheetPosition).U16(0).U8(6).U8(0).Bytes("Sheet1", 6);
    WriteRecord(writer, kBoundSheet, payload);
}

// The first row and column stay 0, and the ends are one past the last: a last row of 9 and a last
// column of 2 store 10 and 3. Row 65535 gives 65536, hence the 32-bit sum. The fixed length lets
// CloseExcelFile overwrite the record in place.
void WriteDimensions(ExcelWriter* writer)
{
    Payload payload;
    payload.U32(0).U32(uint32_t{writer->lastRow} + 1).U16(0).U16(static_cast<uint16_t>(writer->lastColumn + 1)).U16(0);
    WriteRecord(writer, kDimensions, payload);
}

struct XfRow {
    uint16_t font;
    uint16_t format;
    uint16_t type;
    uint8_t attributes;
};

constexpr uint16_t kStyleXf = 0xFFF5;
constexpr uint16_t kLockedCellXf = 0x0001;
// A row's place is its XF number: kCellXf, the date constants and kStyles count on it, so a row
// inserted in the middle would shift the formats of cells and styles.
constexpr XfRow kXfs[] = {
    {0, 0, kStyleXf, 0x00},       {1, 0, kStyleXf, 0xF4},       {1, 0, kStyleXf, 0xF4},
    {2, 0, kStyleXf, 0xF4},       {2, 0, kStyleXf, 0xF4},       {2, 0, kStyleXf, 0xF4},
    {0, 0, kStyleXf, 0xF4},       {0, 0, kStyleXf, 0xF4},       {0, 0, kStyleXf, 0xF4},
    {0, 0, kStyleXf, 0xF4},       {0, 0, kStyleXf, 0xF4},       {0, 0, kStyleXf, 0xF4},
    {0, 0, kStyleXf, 0xF4},       {0, 0, kStyleXf, 0xF4},       {0, 0, kStyleXf, 0xF4},
    {0, 0, kLockedCellXf, 0x00},
    // The date cells: their number format is their own (the used-format
    // bit), not the parent style's.
    {0, 14, kLockedCellXf, 0x04}, {0, 21, kLockedCellXf, 0x04}, {0, 22, kLockedCellXf, 0x04},
    // The built-in currency and accounting styles.
    {1, 43, kStyleXf, 0xF8},      {1, 41, kStyleXf, 0xF8},      {1, 44, kStyleXf, 0xF8},
    {1, 42, kStyleXf, 0xF8},      {1, 9, kStyleXf, 0xF8},
};

// xf is an index into kXfs: 0 is its first row, 19 to 23 are its last five.
struct StyleRow {
    uint16_t xf;
    uint8_t style;
};
constexpr StyleRow kStyles[] = {{19, 3}, {20, 6}, {21, 4}, {22, 7}, {0, 0}, {23, 5}};

struct FormatRow {
    uint16_t index;
    const char* text;
};
// The currency (5 to 8) and accounting (41 to 44) formats of the built-in
// list, in their dollar form.
constexpr FormatRow kFormats[] = {
    {5, "\"$\"#,##0_);\\(\"$\"#,##0\\)"},
    {6, "\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)"},
    {7, "\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)"},
    {8, "\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)"},
    {42, "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)"},
    {41, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)"},
    {44, "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)"},
    {43, "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)"},
};

// Writes the workbook-wide records, whose order belongs to the format. The XF records refer to
// fonts by their place among the FONT records, and the styles to XFs in the same way, so those
// loops must keep the order of their tables.
void WriteGlobals(ExcelWriter* writer)
{
    WriteBof(writer, kGlobalsSubstream);
    WriteWord(writer, kInterfaceHdr, kUnicodeCodePage);
    WriteWord(writer, kMms, 0);
    WriteRecord(writer, kInterfaceEnd);
    Payload access;
    // The name takes 8 bytes with its length and flag; spaces fill the record up to a constant
    // 112.
    access.U16(5).U8(0).Bytes("Owner", 5);
    while (access.size() < 112) access.U8(0x20);
    WriteRecord(writer, kWriteAccess, access);
    WriteWord(writer, kCodePage, kUnicodeCodePage);
    WriteWord(writer, kDsf, 0);
    WriteRecord(writer, kExcel9File);
    WriteWord(writer, kTabId, 1);
    WriteWord(writer, kFnGroupCount, 14);
    for (const uint16_t type : {kWindowProtect, kProtect, kPassword, kProt4Rev, kProt4RevPass}) {
        WriteWord(writer, type, 0);
    }
    Payload window;
    window.U16(120).U16(90).U16(15180).U16(11640).U16(0x0038).U16(0).U16(0).U16(1).U16(600);
    WriteRecord(writer, kWindow1, window);
    WriteWord(writer, kBackup, 0);
    WriteWord(writer, kHideObj, 0);
    WriteWord(writer, kDateMode, 0); // dates from 1900
    WriteWord(writer, kPrecision, 1);
    WriteWord(writer, kRefreshAll, 0);
    WriteWord(writer, kBookBool, 0);
    for (int i = 0; i < 4; ++i) {
        Payload font;
        // The 5 is the length of the font name, and the 1 says that its characters are 16 bits
        // wide, as the loop below supplies them.
        font.U16(200).U16(0).U16(0x7FFF).U16(400).U16(0).U8(0).U8(0).U8(0).U8(0xA9).U8(5).U8(1);
        for (const char c : std::string_view("Arial")) font.U16(static_cast<uint16_t>(c));
        WriteRecord(writer, kFont, font);
    }
    for (const FormatRow& row : kFormats) {
        const size_t n = strlen(row.text);
        Payload format;
        format.U16(row.index).U16(static_cast<uint16_t>(n)).U8(0).Bytes(row.text, n);
        WriteRecord(writer, kFormat, format);
    }
    for (const XfRow& row : kXfs) {
        Payload xf;
        xf.U16(row.font).U16(row.format).U16(row.type).U8(0x20).U8(0).U8(0).U8(row.attributes);
        // The count is explicit because the bytes contain zeros, where a string length would stop.
        xf.Bytes("\0\0\0\0\0\0\0\0\xC0\x20", 10);
        WriteRecord(writer, kXf, xf);
    }
    for (const StyleRow& row : kStyles) {
        Payload style;
        // The top bit marks a built-in style, known by number instead of by name: XF 19 is stored
        // as 0x8013.
        style.U16(static_cast<uint16_t>(0x8000 | row.xf)).U8(row.style).U8(0xFF);
        WriteRecord(writer, kStyle, style);
    }
    WriteWord(writer, kUseSelfs, 0);
    writer->sheetEntryPosition = Position(writer);
    WriteBoundSheet(writer);
    Payload country;
    country.U16(1).U16(1);
    WriteRecord(writer, kCountry, country);
    Payload sst;
    // An empty shared string table: cell texts stand in their own LABEL records.
    sst.U32(0).U32(0);
    WriteRecord(writer, kSst, sst);
    WriteWord(writer, kExtSst, 8);
    WriteRecord(writer, kEof);
}

// Raises the extents and writes DIMENSIONS before the first cell; false for
// a cell the sheet cannot hold.
bool BeginCell(ExcelWriter* writer, uint16_t row, uint16_t column)
{
    // A u16 row cannot exceed the sheet's 65536 rows, so only the column needs a check, and it
    // comes before the extents are touched.
    if (column > kLastColumn) return false;
    if (row > writer->lastRow) writer->lastRow = row;
    if (column > writer->lastColumn) writer->lastColumn = column;
    if (writer->dimensionsPosition == 0) {
        // Holds the place with the extents known so far; the final ones are written over it at
        // closing. A sheet without cells gets no DIMENSIONS record.
        writer->dimensionsPosition = Position(writer);
        WriteDimensions(writer);
    }
    return true;
}

// The caller runs BeginCell first, since this neither checks the column nor raises the extents.
void WriteNumber(ExcelWriter* writer, uint16_t row, uint16_t column, uint16_t xf, double value)
{
    Payload payload;
    payload.U16(row).U16(column).U16(xf).F64(value);
    WriteRecord(writer, kNumber, payload);
}

// UTF-16 text cut to the format's limit without splitting a surrogate pair.
INT WriteLabel(ExcelWriter* writer, uint16_t row, uint16_t column, const char16_t* text, size_t length)
{
    if (length > kLongestText) {
        length = kLongestText;
        // A high surrogate as the 255th unit would lose its partner, so 254 units remain.
        if (text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
    }
    // One byte per unit is enough only when every unit is below 0x100; a single U+20AC makes the
    // whole text 16-bit.
    bool compressed = true;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] >= 0x100) compressed = false;
    }
    if (!BeginCell(writer, row, column)) return 0;
    Payload payload;
    payload.U16(row).U16(column).U16(kCellXf).U16(static_cast<uint16_t>(length)).U8(compressed ? 0 : 1);
    for (size_t i = 0; i < length; ++i) {
        if (compressed) {
            payload.U8(static_cast<uint8_t>(text[i]));
        } else {
            payload.U16(text[i]);
        }
    }
    WriteRecord(writer, kLabel, payload);
    return 1;
}

} // namespace

// Leaves the stream inside the worksheet, ready for widths and cells. Null means that the memory,
// the storage or the stream could not be had; a failed write of the opening records shows only
// when CloseExcelFile answers 0.
QV_EXTERN_C ExcelWriter* CreateExcelFile(LPCWSTR path)
{
    ExcelWriter* writer = nullptr;
    if (!Allocate(writer, sizeof(ExcelWriter))) return nullptr;
    *writer = ExcelWriter{};
    writer->storage = CreateStorage(path);
    if (!writer->storage) {
        Deallocate(writer);
        return nullptr;
    }
    writer->stream = CreateStream(writer->storage, u"Workbook");
    if (!writer->stream) {
        qvsupport::DiscardStorage(&writer->storage);
        Deallocate(writer);
        return nullptr;
    }
    writer->startPosition = 0;
    WriteGlobals(writer);
    // The worksheet starts right behind the globals; this offset goes into BOUNDSHEET at closing.
    writer->sheetPosition = Position(writer);
    WriteBof(writer, kWorksheetSubstream);
    WriteWord(writer, kWsBool, 0x04C1);
    return writer;
}

// COLINFO records stand before DIMENSIONS in a sheet, so widths belong before the first cell. Too
// large a width is lowered to 255 rather than refused.
QV_EXTERN_C INT ExcelWriteColumnWidth(ExcelWriter* writer, uint16_t column, uint16_t width)
{
    if (!writer || column > kLastColumn) return 0;
    if (width > kWidestColumn) width = kWidestColumn;
    Payload payload;
    // The record covers a range of columns; the same number as first and last limits it to one.
    payload.U16(column).U16(column).U16(static_cast<uint16_t>(width * 256)).U16(0).U16(0).U16(0);
    WriteRecord(writer, kColInfo, payload);
    return 1;
}

// Belongs before the single column widths and the first cell. The width is stored in whole
// characters, not times 256 as in COLINFO.
QV_EXTERN_C INT ExcelWriteDefaultColumnWidth(ExcelWriter* writer, uint16_t width)
{
    if (!writer) return 0;
    WriteWord(writer, kDefColWidth, width > kWidestColumn ? kWidestColumn : width);
    return 1;
}

// 1 means that the cell was accepted, not that it reached the stream; a failed write shows at
// closing. The same holds for the other cell writers.
QV_EXTERN_C INT ExcelWriteDouble(ExcelWriter* writer, uint16_t row, uint16_t column, double value)
{
    if (!writer || !BeginCell(writer, row, column)) return 0;
    WriteNumber(writer, row, column, kCellXf, value);
    return 1;
}

QV_EXTERN_C INT ExcelWriteInteger(ExcelWriter* writer, uint16_t row, uint16_t column, int32_t value)
{
    if (!writer) return 0;
    // 536870911 is the largest value stored as RK; larger ones and negatives go as a double, which
    // holds every int32_t exactly.
    if (value < 0 || value >= kRkLimit) return ExcelWriteDouble(writer, row, column, value);
    if (!BeginCell(writer, row, column)) return 0;
    // The value 5 is stored as 5 * 4 + 2 = 22.
    Payload payload;
    // An integer RK value: the number in bits 2 to 31, bit 1 set.
    payload.U16(row).U16(column).U16(kCellXf).U32(static_cast<uint32_t>(value) << 2 | 2);
    WriteRecord(writer, kRk, payload);
    return 1;
}

QV_EXTERN_C INT ExcelWriteLabelA(ExcelWriter* writer, uint16_t row, uint16_t column, LPCSTR text)
{
    if (!writer || column > kLastColumn) return 0;
    // An empty text writes no cell and does not widen the extents, yet counts as success.
    if (!text || !*text) return 1;
    // The code page's bytes as Unicode: stored as they are, a byte such as
    // 0x80 would read back as U+0080, not as the character it stands for.
    const size_t bytes = strlen(text);
    std::u16string wide(bytes + 1, u'\0');
    const INT units = ConvertToOleStr(text, wide.data(), static_cast<INT>(wide.size()));
    if (units <= 0) return 0;
    return WriteLabel(writer, row, column, wide.data(), static_cast<size_t>(units));
}

QV_EXTERN_C INT ExcelWriteLabelW(ExcelWriter* writer, uint16_t row, uint16_t column, LPCWSTR text)
{
    if (!writer || column > kLastColumn) return 0;
    if (!text || !*text) return 1;
    // Stops at 256 units, one over the limit, which is enough for WriteLabel to see that it must
    // cut; a longer text is not scanned to its end.
    size_t length = 0;
    while (text[length] && length <= kLongestText) ++length;
    return WriteLabel(writer, row, column, text, length);
}

// The value is an Excel date number, days with the time as a fraction: 1.5 is noon on 1 January
// 1900. kind chooses only how it is shown, and an unknown one is refused before the extents
// change.
QV_EXTERN_C INT ExcelWriteDateTime(ExcelWriter* writer, uint16_t row, uint16_t column, double value, INT kind)
{
    if (!writer) return 0;
    uint16_t xf = 0;
    switch (kind) {
    case QV_EXCEL_DATE: xf = kDateXf; break;
    case QV_EXCEL_TIME: xf = kTimeXf; break;
    case QV_EXCEL_DATE_TIME: xf = kDateTimeXf; break;
    default: return 0;
    }
    if (!BeginCell(writer, row, column)) return 0;
    WriteNumber(writer, row, column, xf, value);
    return 1;
}

// Frees the writer whatever the answer, so the pointer must not be used afterwards.
QV_EXTERN_C INT CloseExcelFile(ExcelWriter* writer)
{
    if (!writer) return 0;
    // Ends the worksheet while the stream still stands at its end; the seeks below move away from
    // it.
    WriteRecord(writer, kEof);
    SeekTo(writer, writer->sheetEntryPosition);
    WriteBoundSheet(writer);
    if (writer->dimensionsPosition != 0) {
        SeekTo(writer, writer->dimensionsPosition);
        WriteDimensions(writer);
    }
    CloseStream(&writer->stream);
    bool ok = !writer->failed;
    if (ok) {
        ok = CloseStorage(&writer->storage) != FALSE;
    } else {
        // After a failed write the storage is discarded instead of being closed as a finished
        // workbook.
        qvsupport::DiscardStorage(&writer->storage);
    }
    Deallocate(writer);
    return ok ? 1 : 0;
}
