/*
 * Packs cell references into bytes and back, low byte first and one byte at a time, so the result
 * depends on neither the machine's byte order nor alignment. Both forms share one layout and
 * differ only in the width of the row, which lets one routine unpack both. The caller supplies
 * byte 0.
 */
#include "app/formula/cell_ref.h"

namespace {

// The bits mark absolute parts, the reverse of the arguments: a relative column with an absolute
// row gives 2.
uint8_t Flags(bool columnRelative, bool rowRelative)
{
    return static_cast<uint8_t>((columnRelative ? 0 : kCellRefColumnAbsolute) |
                                (rowRelative ? 0 : kCellRefRowAbsolute));
}

void PutLittleEndian(uint8_t* out, uint32_t value, uint32_t bytes)
{
    for (uint32_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLittleEndian(const uint8_t* in, uint32_t bytes)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(in[i]) << (8 * i);
    return value;
}

UnpackedCellRef Unpack(const uint8_t* buffer, uint32_t rowBytes)
{
    const uint8_t flags = buffer[1];
    // The cast restores the sign, as a relative offset may be negative: bytes FF FF mean -1, not
    // 65535. The short row needs the same step.
    const auto column = static_cast<int16_t>(GetLittleEndian(buffer + 2, 2));
    const uint32_t rawRow = GetLittleEndian(buffer + 4, rowBytes);
    const int32_t row = rowBytes == 2 ? static_cast<int16_t>(rawRow) : static_cast<int32_t>(rawRow);
    return {column, row, (flags & kCellRefColumnAbsolute) == 0, (flags & kCellRefRowAbsolute) == 0};
}

} // namespace

void PackCellRef(uint8_t (&buffer)[kCellRefSize], int32_t column, int32_t row, bool columnRelative,
                 bool rowRelative)
{
    buffer[1] = Flags(columnRelative, rowRelative);
    PutLittleEndian(buffer + 2, static_cast<uint32_t>(column), 2);
    PutLittleEndian(buffer + 4, static_cast<uint32_t>(row), 4);
}

UnpackedCellRef UnpackCellRef(const uint8_t (&buffer)[kCellRefSize]) { return Unpack(buffer, 4); }

// Only the low 16 bits are kept, so the row must lie in -32768 to 32767: 40000 would come back as
// -25536.
void PackCellRefShort(uint8_t (&buffer)[kCellRefShortSize], int32_t column, int32_t row,
                      bool columnRelative, bool rowRelative)
{
    buffer[1] = Flags(columnRelative, rowRelative);
    PutLittleEndian(buffer + 2, static_cast<uint32_t>(column), 2);
    PutLittleEndian(buffer + 4, static_cast<uint32_t>(row), 2);
}

UnpackedCellRef UnpackCellRefShort(const uint8_t (&buffer)[kCellRefShortSize])
{
    return Unpack(buffer, 2);
}
