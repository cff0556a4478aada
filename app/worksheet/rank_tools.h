// Ranks, percentile ranks and z-scores of a variable written into a target
// column, and the marking of a variable's most extreme values as excluded.
//
// The three tools share one dialog (template 3160, and 3162 for z-scores
// with its reference values) and the run sequence of the data tools: the
// variable is read under its filter, sorted with its row numbers where the
// result depends on order, and each value's result is written into the
// row it came from. Rows that were not read keep their cells.
//
// Ranks: tied values share the mean of the ranks they occupy (1 for the
// smallest, n for the largest). Percentile ranks: (e - 0.5) * 100 / n,
// where e counts the values at or below the value. Z-scores: (x - mean) /
// SD from the sample (two passes, SD with n - 1) or from given reference
// values. The arrays of the pure routines are 1-based like the work
// vectors: elements 1..n, element 0 never read.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// Tool entries: true when the worksheet was changed.
bool RankCases();
bool CreatePercentileRanks();
bool CreateZScores();

// Marks the cells of the k smallest and k largest values of the variable
// (read with no filter) in the column whose header is the variable's text,
// k = half the percentage at each end, halves rounded down. The number of
// cells marked, 0 when nothing was. Records no undo step.
int32_t ExcludeExtremeValues(WideView variable, double percentage);

// The computations, on values sorted ascending.
void AverageRanksOfSorted(const double* sorted, int32_t n, double* ranks);
void PercentileRanksOfSorted(const double* sorted, int32_t n, double* ranks);
// Mean and sample standard deviation; false for n < 2.
bool SampleMeanAndDeviation(const double* values, int32_t n, double& mean, double& deviation);
// The count marked at each end by ExcludeExtremeValues: 0 when the
// percentage leaves fewer than 2k + 1 values or rounds to nothing.
int32_t ExtremeValuesPerEnd(int32_t n, double percentage);
