// The McNemar test of a typed paired 2 x 2 table (the same subjects
// classified twice): the difference between the two paired proportions
// with its 95% Wald interval and the exact two-sided P of the discordant
// pairs.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SummaryDataInputs;

struct McNemarResult {
    double difference;   // (c - b) / N
    double lower, upper; // within -1..1
    double p;            // kMissingReal when b + c = 0
};
// N = a + b + c + d above 0.
McNemarResult ComputeMcNemarTest(int32_t a, int32_t b, int32_t c, int32_t d);

// The margin items show each total as a percentage of N, one decimal.
void ShowMarginPercentage(HWND dialog, int32_t a, int32_t b, int32_t c, int32_t d);

// Kind 11: the cells 12, 13 (row 1) and 14, 15 (row 2), read by the kind
// itself and remembered as the table cells (1, 1) to (2, 2).
void CalcMcNemarTest(HWND dialog, SummaryDataInputs& inputs);
