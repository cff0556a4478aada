// The comparison of Kaplan-Meier curves with two or more groups: the
// logrank test with k - 1 degrees of freedom, the test for trend with 1,
// and the hazard ratio of each pair of groups with its 95% interval.
//
// The observed and expected events are accumulated inside the product-limit
// pass of kaplan_meier_tables, from the numbers at risk before each time is
// taken off; the statistics follow the survival tables. The logrank
// statistic is the quadratic form U'V^-1 U when it can be had. Where it
// cannot (an event time with a single case at risk, or a singular V) it
// falls back to (O1 - E1)^2 / V with two groups, else to the sum of
// (O - E)^2 / E.
#pragma once

#include <cstdint>

#include "app/procedures/regression/kaplan_meier_parameters.h"

// The event-time table: numbers at risk and events per group at each row
// with an event. False after the out-of-memory message, or on a stop.
bool FillKaplanMeierEventTable(KaplanMeierParameters& p);
// One row's share of O, E and the two-group variance; atRisk[g] the
// numbers at risk of groups 1..k before the row is taken off.
void AccumulateKaplanMeierRow(KaplanMeierParameters& p, int32_t t, const double* atRisk);
// Sets trendComputable once the groups are ordered.
void DecideKaplanMeierTrendTest(KaplanMeierParameters& p);
// The logrank and trend statistics (groupCount > 1); false on a stop.
bool ComputeKaplanMeierComparison(KaplanMeierParameters& p);
// The hazard ratio of column group j relative to row group i, with its
// limits, kept in the record's hazard ratio fields; false, with the fields
// missing, when O or E of either group is 0 or the ratio's exponential
// overflows or underflows to 0. A limit whose exponential does is missing
// alone.
bool HazardRatioCell(KaplanMeierParameters& p, int32_t i, int32_t j);
