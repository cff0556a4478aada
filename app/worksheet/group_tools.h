// Group numbers 1..k written into a target column: from the quantiles of a
// variable (group 1 the lowest values), or at random in groups whose sizes
// differ by at most one.
//
// Quantile groups: the k - 1 cut points are the percentiles 100 j / k of the
// sorted values by the rank n p / 100 + 0.5 (linear between neighbours); a
// value goes to the first group whose cut point it does not exceed, so a
// value equal to a cut point falls into the lower group and equal values
// always share one. Random groups: the group numbers 1, 2, .., k, 1, ..
// are dealt over the cases in row order and then shuffled three times by
// sorting along fresh uniform keys. The arrays are 1-based like the work
// vectors (elements 1..n).
#pragma once

#include <cstdint>

// Tool entries: true when the worksheet was changed.
bool CreateGroupsFromQuantiles();
bool CreateRandomGroups();

// The group of x among cut points cuts[1..groupCount - 1] (ascending).
int32_t QuantileGroupOf(double x, const double* cuts, int32_t groupCount);
// groups[i] = 1, 2, .., groupCount, 1, .. for i = 1..count.
void DealGroupNumbers(double* groups, int32_t count, int32_t groupCount);
