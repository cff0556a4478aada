// The pieces of the rank tests' pages (the Kruskal-Wallis and Friedman
// tests): a level-2 heading, a one-cell warning table, label rows, and the
// descriptive table of each sample's count, minimum, quartiles, median and
// maximum.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

void WriteRankHeading(uint32_t id);
// A table of the width holding one warning cell.
void WriteRankWarningTable(int32_t width, uint32_t id);
// Opens a row with the label as its header and a right-aligned cell.
void BeginRankLabelRow(uint32_t labelId, const char* start = "<tr><th class='thll'>");
void EndRankRow();
// The descriptive table's header row: the first column headed by the label
// (0: a blank), then n, minimum, 25th percentile, median, 75th percentile
// and maximum.
void WriteRankSummaryHeader(uint32_t firstLabelId);
// One sample's row: the minimum with 4 digits, the rest with 3.
void WriteRankSummaryRow(WideView label, int32_t n, double minimum, double p25, double median, double p75,
                         double maximum);
