// Percentiles of the work vectors under the two rank rules, the notch of a
// median, and distribution-free confidence intervals of percentiles.
//
// These routines read work vectors and the exact binomial limits, so they
// sit with the work vectors; the routines on plain arrays that the formula
// aggregates share stay in percentiles.h. Every sample is elements 1..n of
// work vector v, sorted ascending; nothing here sorts or reads outside 1..n.
// Percentiles and levels are in percent; the missing value is kMissingReal.
//
// The confidence interval of a percentile is the pair of order statistics
// x[r], x[s] whose coverage is at least the level: the integer method takes
// r - 1 as the largest k whose exact (Clopper-Pearson) upper limit does not
// exceed q = p / 100 and s as the smallest k whose lower limit reaches q;
// the interpolated method solves both limits for q on a continuous scale of
// k and interpolates between neighbouring order statistics. For the 2.5th
// and 97.5th percentiles at level 90 and 120 <= n <= 369 the ranks come
// from the published table of reference-interval limits instead.
#pragma once

#include <cstdint>

// Rule 1: rank (n + 1) p / 100; rule 2 (any other rule number): rank
// p n / 100 + 0.5; |p| is used. value is always written: below rank 1 the
// first element and false, above rank n the last and false; for n < 1 or
// a p that is not a number the missing value and false.
bool PercentileByRankRule(int32_t rule, int32_t v, int32_t n, double p, double& value);
// Rule 2 for p >= 0, rule 1 with |p| for p < 0.
bool WorkVectorPercentile(int32_t v, int32_t n, double p, double& value);
// median -+ 1.7 * 1.25 * IQR / (1.35 sqrt(n)); both missing for n < 1.
void ComputeMedianNotch(double interquartileRange, double median, int32_t n, double& low,
                        double& high);
// The interval of the p-th percentile at the level (percent, inside 0..100
// exclusive). With interpolate false and v < 0 the outputs are the ranks r
// and s themselves. False, both outputs missing, when no interval exists
// for n (the percentile too extreme, a rank outside 1..n, n < 120 for the
// table), for a level or percentile out of range, n < 1, or the
// interpolated method asked with a negative vector number.
bool ComputePercentileCI(int32_t v, int32_t level, double p, int32_t n, bool interpolate,
                         double& low, double& high);
// From start (clamped to 0..n), the rank of one side of the integer
// method: with upperRank false r = 1 + the largest k whose upper limit at
// k / n is at most q; with upperRank true s = the smallest k whose lower
// limit at k / n is at least q. At most n + 1 steps; false when the limits
// give no such k inside 0..n.
bool SearchOrderStatisticRank(double level, int32_t n, double q, int32_t start, bool upperRank,
                              int32_t& rank);
// The proportion P in (0, 1) at which the exact upper limit (upperLimit
// true) or lower limit of level for n trials equals target, bracketed from
// start in steps of 0.1 and bisected at most 100 times to 1e-11. False when
// the bracket reaches 0 or 1 without crossing the target.
bool SolveBinomialLimitProportion(double level, double n, double target, double start,
                                  bool upperLimit, double& proportion);
