// The own data-file writer: a compound file with the class id of the
// program's documents and one main stream of tagged records, each a u16
// payload length, a u16 type and the payload, little-endian.
#include "support/data_file_writer.h"

#include <cmath>
#include <cstring>

#include "platform/text.h"
#include "support/compound_storage.h"
#include "support/file_io.h"
#include "support/memory.h"

// CreateQuorvelFile allocates the writer with its storage and stream, and CloseQuorvelFile gives
// up all three whatever its result, so a writer must not be used once it has been closed.
struct DataFileWriter {
    IStorage* storage;
    IStream* stream;
    uint16_t recordLength;
    uint16_t recordType;
    // No writing function returns an error, so callers learn of a failed write only from
    // CloseQuorvelFile.
    bool failed; // sticky: a record or part of one did not reach the stream
};

namespace {

// {6864BCDB-D0AF-46BC-AEB1-2168B8C10ED9}
constexpr CLSID kDataFileClass = {0x6864BCDB, 0xD0AF, 0x46BC, {0xAE, 0xB1, 0x21, 0x68, 0xB8, 0xC1, 0x0E, 0xD9}};
// Stored low byte first, so the stream begins with B6 18. It stands before the first record and
// has no length or type of its own.
constexpr uint16_t kStartWord = 6326;
constexpr uint32_t kFormatVersion = 4;

enum RecordType : uint16_t {
    kGlobalDecimals = 25,
    kColumnProperties = 28,
    kVariableLabel = 31,
    kCell = 903,
    kHeader = 919,
    kEnd = 999,
};

constexpr uint8_t kIntegerCell = 203;
constexpr uint8_t kNumberCell = 199;
constexpr uint8_t kTextCell = 255;
// The cell's length byte counts the text, its kind and its terminator.
constexpr size_t kLongestCellText = 253;
// Names and labels of a variable-label record stay well inside its u16
// payload length.
constexpr size_t kLongestLabelText = 8000;
constexpr uint16_t kVariableEntry = 3;
constexpr double kLargestIntegerCell = 2147483647.0;

// Bytes of one record's payload, gathered before the record is written.
class Payload {
public:
    void U8(uint8_t v) { Put(&v, 1); }
    void U16(uint16_t v)
    {
        const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        Put(b, 2);
    }
    void U32(uint32_t v)
    {
        const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
        Put(b, 4);
    }
    void F64(double v)
    {
        // The value's bits go through an integer, so the shifts give the low byte first whatever
        // the byte order of the machine.
        uint64_t bits = 0;
        memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(bits >> (8 * i)));
    }
    void Bytes(const char* text, size_t n) { Put(text, n); }
    const uint8_t* data() const { return bytes_; }
    uint16_t size() const { return static_cast<uint16_t>(size_); }

private:
    void Put(const void* p, size_t n)
    {
        if (size_ + n > sizeof bytes_) return; // never reached: callers bound their texts
        memcpy(bytes_ + size_, p, n);
        size_ += n;
    }
    // The largest payload is a variable label with both texts at their limit: 16000 bytes of text,
    // two terminators and six words make 16014, inside these 16064. The size also keeps size()
    // within a u16; check both when raising a limit.
    uint8_t bytes_[2 * kLongestLabelText + 64];
    size_t size_ = 0;
};

// After the first short write nothing more is sent, so no later record can follow a damaged one.
// An empty payload, as in the end record, makes no call and is no failure.
void WriteBytes(DataFileWriter* writer, const void* bytes, DWORD n)
{
    if (writer->failed) return;
    if (n > 0 && FIOLEWrite(writer->stream, bytes, n) != n) writer->failed = true;
}

// The length counts the payload without these four header bytes. The header record, with 4 bytes
// of payload and type 919 (0x0397), therefore starts 04 00 97 03.
void WriteRecord(DataFileWriter* writer, uint16_t type, const Payload& payload)
{
    writer->recordLength = payload.size();
    writer->recordType = type;
    const uint8_t header[4] = {static_cast<uint8_t>(writer->recordLength), static_cast<uint8_t>(writer->recordLength >> 8),
                               static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8)};
    WriteBytes(writer, header, 4);
    WriteBytes(writer, payload.data(), payload.size());
}

// A null text counts as empty, which lets callers pass a missing name or label straight through.
size_t BoundedLength(LPCSTR text, size_t limit)
{
    size_t n = 0;
    while (text && text[n] && n < limit) ++n;
    return n;
}

// Each text is preceded by its length without the terminator: "ab" is written as 02 00, the two
// characters and a zero byte. An empty text is the zero length alone, without a terminator, and
// its pointer is not read.
void WriteVariableLabel(DataFileWriter* writer, LPCSTR name, size_t nameLength, LPCSTR label, size_t labelLength)
{
    Payload payload;
    payload.U16(kVariableEntry);
    payload.U16(0);
    payload.U16(0);
    payload.U16(static_cast<uint16_t>(nameLength));
    if (nameLength > 0) {
        payload.Bytes(name, nameLength);
        payload.U8(0);
    }
    payload.U16(static_cast<uint16_t>(labelLength));
    if (labelLength > 0) {
        payload.Bytes(label, labelLength);
        payload.U8(0);
    }
    payload.U16(0);
    WriteRecord(writer, kVariableLabel, payload);
}

// The length byte counts what follows it in the payload: the cell's kind, its value and a closing
// zero. Callers must append exactly that many bytes.
void BeginCell(Payload& payload, uint32_t row, uint16_t column, uint8_t length)
{
    payload.U32(row);
    payload.U16(column);
    payload.U8(length);
}

// strchr also finds the string's own terminator, so a zero character has to be ruled out
// separately.
bool IsNameBreaker(char c) { return strchr(" #()*+,-/:;<=>^", c) != nullptr && c != 0; }

} // namespace

namespace qvsupport {

// Takes decimal digits off the fraction one by one and drops the zeros at the end of the run. For
// 0.25 the digits are 2 and 5, then nothing remains, so the result is 2.
uint8_t DecimalsToShow(double value)
{
    const double magnitude = std::fabs(value);
    if (!std::isfinite(magnitude)) return 0;
    double fraction = magnitude - std::floor(magnitude);
    int steps = 0;
    int trailingZeros = 0;
    for (;;) {
        // A remainder this near to 0 or 1 ends the search, so that rounding noise from the
        // multiplications is not counted as further digits.
        if (fraction > 0.9999999999 || fraction < 1e-14) break;
        ++steps;
        if (steps == 14) break;
        fraction *= 10;
        const double digit = std::floor(fraction);
        fraction -= digit;
        trailingZeros = digit == 0 ? trailingZeros + 1 : 0;
    }
    int decimals = steps - trailingZeros;
    if (magnitude > 0) {
        const int integerDigits = static_cast<int>(std::trunc(std::log10(magnitude))) + 1;
        // Integer digits and decimals together are held to 14: 1000/3 has 3 integer digits, so its
        // decimals are cut to 11. Values below 10 skip this, including those below 1, whose
        // logarithm gives a count of 1 or less.
        if (integerDigits > 1 && integerDigits + decimals > 14) decimals = integerDigits >= 14 ? 0 : 14 - integerDigits;
    }
    return static_cast<uint8_t>(decimals);
}

} // namespace qvsupport

QV_EXTERN_C DataFileWriter* CreateQuorvelFile(LPCWSTR path)
{
    DataFileWriter* writer = nullptr;
    if (!Allocate(writer, sizeof(DataFileWriter))) return nullptr;
    writer->storage = CreateStorage(path);
    writer->stream = nullptr;
    writer->recordLength = 0;
    writer->recordType = 0;
    writer->failed = false;
    if (!writer->storage) {
        Deallocate(writer);
        return nullptr;
    }
    const bool classWritten = WriteClassStorage(writer->storage, kDataFileClass) != 0;
    // The stream stays null when the class id could not be written, so the one test below covers
    // both failures.
    if (classWritten) writer->stream = CreateStream(writer->storage, u"QuorvelData");
    if (!writer->stream) {
        qvsupport::DiscardStorage(&writer->storage);
        Deallocate(writer);
        return nullptr;
    }
    const uint8_t start[2] = {static_cast<uint8_t>(kStartWord), static_cast<uint8_t>(kStartWord >> 8)};
    // A failure from here on does not make the result null; it is kept in the writer and reported
    // at closing.
    WriteBytes(writer, start, 2);
    Payload header;
    header.U32(kFormatVersion);
    WriteRecord(writer, kHeader, header);
    return writer;
}

QV_EXTERN_C BOOL CloseQuorvelFile(DataFileWriter* writer)
{
    if (!writer) return FALSE;
    WriteRecord(writer, kEnd, Payload());
    // The end record must be written before the stream goes, and the stream is closed before the
    // storage is committed or discarded.
    CloseStream(&writer->stream);
    bool ok = !writer->failed;
    if (ok) {
        ok = CloseStorage(&writer->storage) != FALSE;
    } else {
        qvsupport::DiscardStorage(&writer->storage);
    }
    Deallocate(writer);
    return ok ? TRUE : FALSE;
}

QV_EXTERN_C void QVWriteGlobalPrecision(DataFileWriter* writer, uint16_t decimals)
{
    if (!writer) return;
    Payload payload;
    payload.U16(decimals);
    WriteRecord(writer, kGlobalDecimals, payload);
}

QV_EXTERN_C void QVWriteColumnInfo(DataFileWriter* writer, uint16_t column, uint16_t width, uint8_t decimals,
                                   uint8_t flags, uint8_t alignment)
{
    if (!writer) return;
    Payload payload;
    payload.U16(column);
    payload.U16(width);
    payload.U8(decimals);
    payload.U8(flags);
    payload.U8(alignment);
    WriteRecord(writer, kColumnProperties, payload);
}

QV_EXTERN_C void QVWriteInteger(DataFileWriter* writer, uint32_t row, uint16_t column, int32_t value)
{
    if (!writer) return;
    Payload payload;
    // One byte of kind, four of value and the closing zero.
    BeginCell(payload, row, column, 6);
    payload.U8(kIntegerCell);
    payload.U32(static_cast<uint32_t>(value));
    payload.U8(0);
    WriteRecord(writer, kCell, payload);
}

QV_EXTERN_C void QVWriteDouble(DataFileWriter* writer, uint32_t row, uint16_t column, double value)
{
    if (!writer) return;
    // Whole values strictly inside the limit become integer cells, so 5.0 is stored as 5 and the
    // cast cannot overflow. 2147483647.0 itself stays a number cell; NaN fails the first test and
    // infinity the second.
    if (value == std::floor(value) && std::fabs(value) < kLargestIntegerCell) {
        QVWriteInteger(writer, row, column, static_cast<int32_t>(value));
        return;
    }
    Payload payload;
    // Kind, decimals, eight bytes of value and the closing zero.
    BeginCell(payload, row, column, 11);
    payload.U8(kNumberCell);
    payload.U8(qvsupport::DecimalsToShow(value));
    payload.F64(value);
    payload.U8(0);
    WriteRecord(writer, kCell, payload);
}

QV_EXTERN_C void QVWriteLabelA(DataFileWriter* writer, uint32_t row, uint16_t column, LPCSTR text)
{
    // An empty text writes no record at all, not even a variable label in row 0.
    if (!writer || !text || !*text) return;
    const size_t length = BoundedLength(text, kLongestCellText);
    char cell[kLongestCellText + 1];
    memcpy(cell, text, length);
    cell[length] = 0;
    if (row == 0) {
        // Row 0 holds the variable names; a name keeps no characters of the
        // formula language, and the text as typed becomes its label.
        bool replaced = false;
        for (size_t i = 0; i < length; ++i) {
            if (IsNameBreaker(cell[i])) {
                cell[i] = '_';
                replaced = true;
            }
        }
        // In row 0 the label record goes out before the cell. "a b" gives the name "a_b" with the
        // label "a b"; a name that needed no change gets an empty label.
        WriteVariableLabel(writer, cell, length, text, replaced ? length : 0);
    }
    Payload payload;
    // The 2 are the kind and the terminator; with 253 bytes of text the sum is 255, the most this
    // byte can hold.
    BeginCell(payload, row, column, static_cast<uint8_t>(length + 2));
    payload.U8(kTextCell);
    payload.Bytes(cell, length);
    payload.U8(0);
    WriteRecord(writer, kCell, payload);
}

QV_EXTERN_C void QVWriteLabelW(DataFileWriter* writer, uint32_t row, uint16_t column, LPCWSTR text)
{
    if (!writer || !text) return;
    // Zero-filled, so if nothing converts the text is empty and QVWriteLabelA writes nothing.
    char narrow[256] = {};
    // At most 255 bytes, cut at a whole character.
    int units = 0;
    while (text[units] && units < 255) ++units;
    // The conversion returns 0 when the result does not fit, so one unit is dropped at a time
    // until it does: 200 characters of two bytes each come down to 127, which take 254 bytes.
    for (; units > 0; --units) {
        const int n = WideCharToMultiByte(CP_ACP, 0, text, units, narrow, 255, nullptr, nullptr);
        if (n > 0) {
            narrow[n] = 0;
            break;
        }
    }
    QVWriteLabelA(writer, row, column, narrow);
}

// The column is ignored and does not reach the record. A null name or label is written as empty,
// and each is cut at 8000 bytes.
void QVWriteVariableInfo(DataFileWriter* writer, uint16_t /*column*/, LPCSTR name, LPCSTR label)
{
    if (!writer) return;
    WriteVariableLabel(writer, name, BoundedLength(name, kLongestLabelText), label,
                       BoundedLength(label, kLongestLabelText));
}
