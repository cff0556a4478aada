// The size of the worksheet, stated once: 16,384 columns (A..XFD) by
// 1,048,576 rows, row 0 holding the column names, so that data rows run
// from 1 to 1,048,575. Every bound on a column or row index, every limit
// shown to the user and every table sized by the sheet comes from here.
#pragma once

#include <cstdint>

constexpr int32_t kSheetColumns = 16384;
constexpr int32_t kSheetRows = 1048576;
constexpr int32_t kLastColumn = kSheetColumns - 1; // columns 0..16383
constexpr int32_t kLastRow = kSheetRows - 1;       // rows 0..1048575; also the most data rows
