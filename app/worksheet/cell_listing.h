// The worksheet's one way to turn a cell's code back into its text.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// column and row: the listed cell (a column formula is listed for row 1);
// code: a buffer of kCellRecordCodeCapacity bytes.
void ListCellCode(int32_t column, int32_t row, uint16_t length, const uint8_t* code,
                  WideSpan text);
