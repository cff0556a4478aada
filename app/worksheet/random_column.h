// The random numbers tool: a worksheet column filled with a given number of
// draws, normal with a mean and a standard deviation, or uniform between a
// minimum and a maximum. Whole-number bounds give whole numbers, every one
// from the minimum to the maximum equally likely (a die is 1 to 6); other
// bounds give reals in [minimum, maximum). The draws come from the formula
// language's generator (RandomNormal, RandomUniform), which the tool does
// not seed.
//
// The target column is always emptied first, with its properties; the one
// undo step covers it from row 0 to the larger of the number of values and
// the last used row.
#pragma once

#include <cstdint>

#include "platform/types.h"

// The most values: the data rows of the sheet, so that the last value has
// a row to go to.
constexpr int32_t kMostRandomValues = 1048575;
// Whole-number bounds are kept as signed 32-bit numbers.
constexpr double kLowestWholeBound = -2147483648.0;
constexpr double kHighestWholeBound = 2147483647.0;

// Menu command entry: the dialog, then the column. True when the worksheet
// was changed.
bool CreateRandomColumn();

// The parameter boxes' labels of the kind (0 normal, 1 uniform); both boxes
// are emptied.
void SetRandomKindLabels(HWND dialog, int32_t kind);
// The OK check; true when the dialog may close.
bool ValidateRandomColumnDialog(HWND dialog);

// Rows 1..count of the column: normal draws with automatic decimals.
void FillNormalRandomValues(int32_t column, int32_t count, double mean, double sd);
// Rows 1..count: with whole bounds lo + floor(u (hi - lo + 1)), u uniform
// in [0, 1), in 64-bit arithmetic and no decimals; otherwise
// lo + u (hi - lo) with automatic decimals. Whole bounds must lie in the
// signed 32-bit range (the dialog sees to it).
void FillUniformRandomValues(int32_t column, int32_t count, double minimum, double maximum);
