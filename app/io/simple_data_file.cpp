/*
 * Turns worksheet cells, widths and decimals into little-endian tagged records and gathers them in
 * a 64 KB buffer on the way to the file layer. CreateSimpleDataFile opens the file and puts the
 * opening records in the buffer, the cell and column calls append theirs, and CloseSimpleDataFile
 * adds the end record, empties the buffer and frees the writer. Records pass through WriteRecord
 * and WriteRawBytes, and Flush hands full buffers on. Since a record call may succeed while its
 * bytes are still in memory, only the result of the close tells whether the file was saved.
 */
#include "app/io/simple_data_file.h"

#include "app/base/date_time.h"
#include "support/file_io.h"
#include "support/memory.h"

#include <cstring>

// CreateSimpleDataFile sets the start values one by one, so a new field needs its line there too.
struct SimpleDataFileWriter
{
    FIOHandle* file;
    int32_t currentColumn; // -1 until a column record was written
    bool failed;           // sticky: a write did not reach the file
    // Bytes waiting in the buffer, from 0 to 65536; the next free position is also this number.
    uint32_t buffered;
    // Records are gathered here and handed to the file layer in large
    // pieces; a matched file has a record per cell.
    uint8_t buffer[65536];
};

namespace {

// The largest record: a text cell of 254 characters.
constexpr uint32_t kLargestRecord = 4 + 8 + 2 * kSimpleLongestText;

// The low byte goes first whatever the machine's byte order: 6326 is 0x18B6 and is stored as B6
// 18.
void PutU16(uint8_t* at, uint16_t v)
{
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}
// Copying the bit pattern into an integer lets the shifts fix the byte order: 1.0 ends up as six
// zero bytes, then F0 3F.
void PutF64(uint8_t* at, double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// With nothing waiting, or after a failure, this only reports the sticky state. A short write
// counts as a failure, and the count goes back to 0 either way.
bool Flush(SimpleDataFileWriter* writer)
{
    if (writer->buffered == 0 || writer->failed) return !writer->failed;
    if (FIOWrite(writer->file, writer->buffer, writer->buffered) != writer->buffered)
        writer->failed = true;
    writer->buffered = 0;
    return !writer->failed;
}

// A whole record of header and data, so a record is never split by a
// failure between two pieces of the buffer.
bool WriteRecord(SimpleDataFileWriter* writer, uint16_t tag, const uint8_t* data, uint16_t length)
{
    uint8_t record[kLargestRecord];
    // Guards the stack array: the limit is 516 data bytes, exactly what a text cell of 254
    // characters takes (8 + 508).
    if (length > kLargestRecord - 4) return false;
    PutU16(record, length);
    PutU16(record + 2, tag);
    // The end record passes a null pointer with length 0, which memcpy must not be given.
    if (length) std::memcpy(record + 4, data, length);
    return WriteRawBytes(writer, record, 4u + length) == 4u + length;
}

// Column settings carry no column number of their own; they belong to the last column record.
// Setting decimals and then width for column 3 therefore gives the tags 100, 112, 110, with a
// single column record.
bool SelectColumn(SimpleDataFileWriter* writer, int32_t column)
{
    if (column == writer->currentColumn) return !writer->failed;
    uint8_t data[4];
    PutU32(data, static_cast<uint32_t>(column));
    if (!WriteTaggedRecord(writer, kSimpleColumnTag, data, 4)) return false;
    // Remembered only after the record was accepted, so a failed one is not taken for written.
    writer->currentColumn = column;
    return true;
}

} // namespace

uint32_t WriteRawBytes(SimpleDataFileWriter* writer, const void* data, uint32_t count)
{
    if (!writer || writer->failed || count == 0) return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t done = 0;
    while (done < count) {
        // Flushes only when the buffer is full and bytes remain. With 65530 bytes waiting, a
        // 22-byte number record puts 6 bytes in, flushes, and starts the emptied buffer with the
        // other 16.
        if (writer->buffered == sizeof writer->buffer && !Flush(writer)) return 0;
        uint32_t piece = static_cast<uint32_t>(sizeof writer->buffer) - writer->buffered;
        if (piece > count - done) piece = count - done;
        std::memcpy(writer->buffer + writer->buffered, bytes + done, piece);
        writer->buffered += piece;
        done += piece;
    }
    return count;
}

bool WriteTaggedRecord(SimpleDataFileWriter* writer, uint16_t tag, const uint8_t* data,
                       uint16_t length)
{
    if (!writer) return false;
    return WriteRecord(writer, tag, data, length);
}

SimpleDataFileWriter* CreateSimpleDataFile(WideView path)
{
    WCHAR target[MAX_PATH];
    // Leaves room for the terminating zero, which the view itself need not have.
    if (path.length() == 0 || path.length() >= MAX_PATH) return nullptr;
    std::memcpy(target, path.data(), path.length() * sizeof(WCHAR));
    target[path.length()] = 0;
    SimpleDataFileWriter* writer = nullptr;
    if (!Allocate(writer, static_cast<int32_t>(sizeof(SimpleDataFileWriter)))) return nullptr;
    writer->file = FIOCreate(target);
    if (!writer->file) {
        Deallocate(writer);
        return nullptr;
    }
    writer->currentColumn = -1;
    writer->failed = false;
    writer->buffered = 0;
    uint8_t start[2];
    PutU16(start, kSimpleStartWord);
    // The opening records fit in the empty buffer, so nothing reaches the file layer here.
    WriteRawBytes(writer, start, 2);
    uint8_t date[8];
    PutF64(date, GetCurrentDateTime());
    WriteTaggedRecord(writer, kSimpleDateTag, date, 8);
    uint8_t name[2 * MAX_PATH + 2];
    // The bound includes the terminating zero: a path of 10 characters gives 11 units, 22 bytes.
    for (size_t i = 0; i <= path.length(); ++i)
        PutU16(name + 2 * i, static_cast<uint16_t>(target[i]));
    WriteTaggedRecord(writer, kSimplePathTag, name, static_cast<uint16_t>(2 * (path.length() + 1)));
    uint8_t one[2];
    PutU16(one, 1);
    WriteTaggedRecord(writer, kSimplePlainHeaderTag, one, 2);
    return writer;
}

bool CloseSimpleDataFile(SimpleDataFileWriter*& writer)
{
    if (!writer) return false;
    // The end record lets the reader tell a whole file from a cut one.
    WriteTaggedRecord(writer, kSimpleEndTag, nullptr, 0);
    // Must come before the close of the file, or the last partly filled buffer would be lost.
    Flush(writer);
    // A failed write failed in the file layer too, whose close then
    // removes the temporary file and leaves the target as it was.
    const bool closed = FIOClose(&writer->file) != 0;
    // Both are needed, as a failed write must make the save fail. The flag is read before the
    // writer is freed.
    const bool ok = closed && !writer->failed;
    Deallocate(writer);
    return ok;
}

// The data is the column (2 bytes), the row (4), the characters and a terminating zero. Text is
// cut at its first zero or at 254 characters; "abc" gives 8 + 6 = 14 data bytes.
bool WriteTextCellRecord(SimpleDataFileWriter* writer, int32_t column, int32_t row, WideView text)
{
    if (!writer) return false;
    uint32_t n = 0;
    while (n < text.length() && n < kSimpleLongestText && text.at(n) != 0)
        ++n;
    uint8_t data[8 + 2 * kSimpleLongestText];
    PutU16(data, static_cast<uint16_t>(column));
    PutU32(data + 2, static_cast<uint32_t>(row));
    for (uint32_t i = 0; i < n; ++i)
        PutU16(data + 6 + 2 * i, static_cast<uint16_t>(text.at(i)));
    PutU16(data + 6 + 2 * n, 0);
    return WriteRecord(writer, kSimpleTextCellTag, data, static_cast<uint16_t>(8 + 2 * n));
}

// Packed without padding: column at 0, row at 2, value at 6, decimals at 14, together 18 bytes.
bool WriteNumberCellRecord(SimpleDataFileWriter* writer, int32_t column, int32_t row, double value,
                           int32_t decimals)
{
    if (!writer) return false;
    uint8_t data[18];
    PutU16(data, static_cast<uint16_t>(column));
    PutU32(data + 2, static_cast<uint32_t>(row));
    PutF64(data + 6, value);
    PutU32(data + 14, static_cast<uint32_t>(decimals));
    return WriteRecord(writer, kSimpleNumberCellTag, data, 18);
}

// A nil writer is caught in WriteTaggedRecord; the value keeps its low 16 bits.
bool WriteGlobalPrecisionRecord(SimpleDataFileWriter* writer, int32_t decimals)
{
    uint8_t data[2];
    PutU16(data, static_cast<uint16_t>(decimals));
    return WriteTaggedRecord(writer, kSimpleGlobalPrecisionTag, data, 2);
}

bool WriteDefaultWidthRecord(SimpleDataFileWriter* writer, int32_t width)
{
    uint8_t data[2];
    PutU16(data, static_cast<uint16_t>(width));
    return WriteTaggedRecord(writer, kSimpleDefaultWidthTag, data, 2);
}

bool WriteColumnDecimalsRecord(SimpleDataFileWriter* writer, int32_t column, int32_t decimals)
{
    // The nil test has to come first, because SelectColumn reads the writer without checking it.
    if (!writer || !SelectColumn(writer, column)) return false;
    const uint8_t data[1] = {static_cast<uint8_t>(decimals)};
    return WriteTaggedRecord(writer, kSimpleColumnDecimalsTag, data, 1);
}

bool WriteColumnWidthRecord(SimpleDataFileWriter* writer, int32_t column, int32_t width)
{
    if (!writer || !SelectColumn(writer, column)) return false;
    uint8_t data[2];
    PutU16(data, static_cast<uint16_t>(width));
    return WriteTaggedRecord(writer, kSimpleColumnWidthTag, data, 2);
}

// Wraps the functions above behind untyped pointers. The pointer given to the other calls must be
// one that Create returned, since each casts it back unchecked.
MatchedFileWriter SimpleDataFileMatchedWriter()
{
    MatchedFileWriter file{};
    file.Create = [](WideView path) -> void* { return CreateSimpleDataFile(path); };
    file.NumberCell = [](void* f, int32_t column, int32_t row, double value, int32_t decimals) {
        return WriteNumberCellRecord(static_cast<SimpleDataFileWriter*>(f), column, row, value,
                                     decimals);
    };
    file.LabelCell = [](void* f, int32_t column, int32_t row, WideView text) {
        return WriteTextCellRecord(static_cast<SimpleDataFileWriter*>(f), column, row, text);
    };
    file.DefaultDecimals = [](void* f, int32_t decimals) {
        return WriteGlobalPrecisionRecord(static_cast<SimpleDataFileWriter*>(f), decimals);
    };
    file.DefaultWidth = [](void* f, int32_t width) {
        return WriteDefaultWidthRecord(static_cast<SimpleDataFileWriter*>(f), width);
    };
    file.ColumnDecimals = [](void* f, int32_t column, int32_t decimals) {
        return WriteColumnDecimalsRecord(static_cast<SimpleDataFileWriter*>(f), column, decimals);
    };
    file.ColumnWidth = [](void* f, int32_t column, int32_t width) {
        return WriteColumnWidthRecord(static_cast<SimpleDataFileWriter*>(f), column, width);
    };
    file.Close = [](void*& f) {
        SimpleDataFileWriter* writer = static_cast<SimpleDataFileWriter*>(f);
        // The caller's pointer is cleared before the close, so it is gone even when the close
        // answers false.
        f = nullptr;
        return CloseSimpleDataFile(writer);
    };
    return file;
}
