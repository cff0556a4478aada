// Trimming a variable: the cases of its k lowest and k highest accepted
// values are excluded, so that the statistics that follow see the trimmed
// sample.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// The variable (an expression, usually a column's name) is read for rows 1
// to the last used row, skipping excluded rows and values that are no
// number; with n values, k = trunc(n x percentage / 200 + 0.499999999).
// Only when the variable is a worksheet column, k > 0 and n - k >= k + 1
// are the rows of the k lowest and k highest values excluded; then the
// change is marked, the document set modified and the data window
// refreshed. Gives the number of rows excluded (2k), else 0.
int32_t TrimVariableCases(WideView name, double percentage);
