// The groups table of the One-way analysis of variance and its post-hoc
// comparisons: the groups in the order of their keys with counts, means
// and SDs and, when the F-test's P is below 1.1 x alpha, a column listing
// for each group the groups whose means differ from its own by
// Student-Newman-Keuls (the studentized range of the span of the pair in
// the order of the means, no step-down), Tukey-Kramer (the range of all k
// means) or Scheffe (the F of k - 1 and n - k degrees of freedom). Each
// pair is tested by itself, from both sides.
#pragma once

#include "app/procedures/anova/one_way_anova.h"

// Numbers the groups by mean (rank 1 the largest; of equal means the one
// first in the group list) and then by key (position 1 the smallest:
// numerically when every key is a number, else by the labels ignoring case
// with weekday and month names in calendar order; of keys that compare
// equal the one ranked better), and leaves the group list in key order.
// The order is the one repeated picking of the first best group gives, had
// in O(k log k) (labels that mix calendar names with other words, whose
// comparison is no order, are picked one by one). False on Esc, the
// numbers then partly set.
bool OrderOneWayAnovaGroups(OneWayAnovaParameters& params);

// The method heading (when comparisons are made), the groups table and its
// footnote, into the page begun; on Esc the table ends where it stands.
void WriteOneWayAnovaGroups(OneWayAnovaParameters& params, bool fTestComputed);

// The most groups whose comparison column a page lists. The column names,
// for each group, every other group that differs from it, so it grows with
// the square of the groups: 50,000 groups would fill gigabytes. Beyond this
// the table goes without the column and says why.
constexpr int32_t kMostComparedGroups = 100;

// The note that stands in place of the comparison column of more than
// kMostComparedGroups groups.
void WriteComparisonsLeftOutNote();

// The header of a comparison column: UI string 20537 with alpha and the
// footnote mark in place of its two "%s", the words escaped, the mark as
// markup (shared by the rank tests of several groups).
void WriteDifferentFromHeading(double alpha, bool footnoteA);
// The same with another format of two "%s" (the Friedman test's, which
// names variables).
void WriteDifferentFromHeading(uint32_t formatId, double alpha, bool footnoteA);
