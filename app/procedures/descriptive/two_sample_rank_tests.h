// The report procedures of the two rank tests of the two-sample module:
// the Mann-Whitney test of two independent samples with the
// Hodges-Lehmann median of the differences (sample 2 minus sample 1), and
// the Wilcoxon signed rank test of paired samples on the differences
// (second minus first) with the Hodges-Lehmann median of the differences.
// Both describe the samples distribution-free and link to a graph of the
// same data. Neither uses the log option.
//
// Work vectors: 1 and 2 the samples (pairs) in reading order; 3 the
// summary section's scratch, then (Mann-Whitney) both samples end to end,
// sorted by the rank-sum kernel, and the Hodges-Lehmann value buffer; 4
// the group code of each value of 3 (Mann-Whitney) or the sign of each
// non-zero difference (Wilcoxon); 6 all differences; 8 the absolute
// values of the non-zero differences.
#pragma once

#include "app/procedures/descriptive/two_sample_tests.h"
#include "platform/types.h"

#include <cstdint>

constexpr int32_t kMannWhitneyReportId = 1620;
constexpr int32_t kMannWhitneyHelpId = 176;
constexpr int32_t kWilcoxonReportId = 1630;
constexpr int32_t kWilcoxonHelpId = 173;

// The compute steps: both samples (or the pairs) read, false after a page
// of their own; the reports' bodies between BeginReport and EndReport.
bool ReadMannWhitneySamples(TwoSampleTestRecord& record);
void WriteMannWhitneyReport(TwoSampleTestRecord& record);
bool ReadWilcoxonSamples(TwoSampleTestRecord& record);
void WriteWilcoxonReport(TwoSampleTestRecord& record);

// The most values the Mann-Whitney test ranks at once: both samples end
// to end in one work vector. Two samples with more get a warning row in
// place of the test.
int32_t RankTestCapacity();
// For tests: the capacity (0 restores the work vector's).
void SetRankTestCapacityForTests(int32_t capacity);
