// A single worksheet cell named in a script statement, such as B12.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// True when the text begins with letters and digits that name a cell of
// the sheet, followed by a character that ends a name. The column is
// written as soon as the letters are read (-1 without letters), the row
// once the end of the address is found. Letters without digits and digits
// beyond 32 bits are no address.
bool ParseCellAddress(WideView text, int32_t& column, int32_t& row);

// 0 <= column <= kLastColumn and 0 <= row <= kLastRow.
bool IsCellInSheet(int32_t column, int32_t row);
