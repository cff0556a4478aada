// Percentiles, percentile ranks and medians of samples held in 1-based
// arrays (element 0 is never read). The percentile routines read a sample
// sorted ascending; none of them sorts.
#pragma once

#include <cstdint>

// The percentile p (in percent) by the rank p * n / 100 + 0.5, linear
// between neighbours. value is always written: below rank 1 the first
// element and false, above rank n the last and false; for a p that is not
// a number (or n < 1) the missing value and false.
bool SortedArrayPercentile(const double* a, int32_t n, double p, double& value);
// The same percentile of an unsorted array, which is reordered: the one or
// two order statistics it needs are selected, not the whole array sorted,
// and the value is the one the sorted array gives.
bool SelectedPercentile(double* a, int32_t n, double p, double& value);
// The percent rank of x among a sorted sample, the inverse of the
// percentile above; a tied x ranks where the bisection first meets it.
// False for n = 0 (rank untouched) and when the search does not settle.
bool PercentRankOfValue(const double* a, int32_t n, double x, double& rank);
// The median of elements 1..n of an unsorted array, which is reordered;
// the missing value for n < 1.
double MedianOfArray(double* a, int32_t n);
