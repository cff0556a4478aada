// The section every two-sample test writes right after its report begins:
// the summary records of both samples (work vectors 1 and 2, copied into
// vector 3 to be sorted, so that 1 and 2 stay in reading order), the
// variable and filter header and a table describing the two samples side
// by side, parametric (means, intervals, variances, SD, SE; geometric
// means under the log option) or distribution-free (extremes with links,
// median and its interval, interquartile range).
#pragma once

#include <cstdint>

#include "app/procedures/common/summary_statistics.h"

// Header style ids of the paired tests (their one-criterion header is one
// block).
constexpr int32_t kWilcoxonHeaderStyle = 2817;
constexpr int32_t kPairedTTestHeaderStyle = 638;

// False when the long operation was stopped (nothing written after that).
bool WriteTwoSampleSummarySection(bool parametric, int32_t headerStyleId, SummaryStatisticsRecord& stats1,
                                  SummaryStatisticsRecord& stats2);
// One row of a value per sample, back-transformed under the log option
// except the variance of the logarithms.
void WriteTwoSampleStatisticRow(uint32_t labelId, double value1, double value2);
// The lowest-value (348) or highest-value (349) row with its links.
void WriteTwoSampleExtremeRow(uint32_t labelId, const SummaryStatisticsRecord& stats1,
                              const SummaryStatisticsRecord& stats2);
// One row of a single value.
void WriteTwoSampleValueRow(uint32_t labelId, double value);
