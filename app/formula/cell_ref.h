// Packed cell references inside formula code. The long form is the token
// 208, a flags byte (bit 0 column absolute, bit 1 row absolute), a 16-bit
// column and a 32-bit row; the short form of older documents (207) has a
// 16-bit row. A relative part holds the offset from the owning cell. The
// routines never touch byte 0, the token code.
#pragma once

#include <cstdint>

constexpr uint32_t kCellRefSize = 8;
constexpr uint32_t kCellRefShortSize = 6;
constexpr uint8_t kCellRefColumnAbsolute = 1;
constexpr uint8_t kCellRefRowAbsolute = 2;

struct UnpackedCellRef {
    int32_t Column;
    int32_t Row;
    bool ColumnRelative;
    bool RowRelative;
};

void PackCellRef(uint8_t (&buffer)[kCellRefSize], int32_t column, int32_t row, bool columnRelative,
                 bool rowRelative);
UnpackedCellRef UnpackCellRef(const uint8_t (&buffer)[kCellRefSize]);
void PackCellRefShort(uint8_t (&buffer)[kCellRefShortSize], int32_t column, int32_t row,
                      bool columnRelative, bool rowRelative);
UnpackedCellRef UnpackCellRefShort(const uint8_t (&buffer)[kCellRefShortSize]);
