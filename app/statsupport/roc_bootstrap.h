// The stratified BCa bootstrap of an ROC curve's statistics: the area, the
// Youden index and criterion, the cost-weighted criterion and the other
// fraction of each criterion-table row, each at the 95% level. The method
// is the engine's (bootstrap.h: jackknife acceleration, bias correction
// from the share below the sample's value), resampling each group within
// itself, with its own code on the work vectors:
//   25 area, 24 Youden criterion, 23 Youden index, 22 weighted criterion,
//   21 - r the other fraction of table row r (r = 0..9),
//   26 and 27 the current jackknife sample or resample of each group.
// It overwrites vectors 12 to 27 and WorkPairs (the last resample's
// records), so an analysis runs it before it builds the sample's curve.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/statsupport/roc_curve.h"

// The most replicates (and jackknife samples) a statistic vector holds.
constexpr int32_t kRocBootstrapMostReplicates = 2097154;

struct RocInterval {
    double Centre;
    double Low;
    double High;
};

// vA, vB: the sorted groups (neither among vectors 12..27), n1, n2 >= 2
// each. The area's interval is always formed; the Youden flag adds the
// Youden index and criterion (else those stay 0), a w other than
// kMissingReal the weighted criterion, the table flag the ten rows. The four
// main intervals are widened to hold the sample's statistic. A table row
// counts only the replicates whose criterion was found; a row with none
// (or not found in the sample) has kMissingReal limits. False for B < 1 or
// above kRocBootstrapMostReplicates, N = n1 + n2 above it, groups out of
// range, a stop by the user, or records that do not fit (RocPointsOverflowed).
// The generator is re-seeded from the clock on every exit.
bool BootstrapRocStatistics(bool youden, bool table, int32_t B, uint32_t seed, int32_t n1,
                            int32_t n2, int32_t vA, int32_t vB, double w, RocInterval& area,
                            RocInterval& youdenIndex, RocInterval& youdenCriterion,
                            RocInterval& weightedCriterion, double (&tableCentres)[10],
                            double (&tableLows)[10], double (&tableHighs)[10]);

// Test seam: the observer sees the replications of every call above as it
// is asked for (none: no observer).
void SetRocBootstrapObserverForTesting(void (*observer)(int32_t replications));

// The lean build for resamples: the records, the area and, from records
// 1..m, the Youden index and criterion and (w given) the weighted criterion
// (output starting at 0). orientation -1 decides (1 when A < 0.5, else 0),
// 0 keeps the greater-than rule, 1 turns it round. No error, no accuracy
// criterion. False as BuildRocPoints.
bool BuildRocPointsFast(int32_t n1, int32_t n2, int32_t vA, int32_t vB, int32_t& orientation,
                        int32_t& m, double& youdenCriterion, double& area, double& youdenIndex,
                        double w, double& weightedCriterion, WideSpan relation);

// The BCa centre and limits of elements 1..count of vector v (sorted here)
// at 95%; all kMissingReal for count 0.
void RocBcaLimits(int32_t v, int32_t count, double below, double acceleration, RocInterval& out);
// Orders low and high and widens them to hold the estimate.
void WidenToEstimate(double estimate, double& low, double& high);
