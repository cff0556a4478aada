// The summary statistics of one sample held in a work vector: extremes
// with their rows, mean with its 95% interval, spread, median with its
// distribution-free 95% interval, eight further percentiles, and skewness
// and kurtosis with their tests (D'Agostino 1970 for the skewness,
// Anscombe and Glynn 1983 for the kurtosis).
//
// The record is embedded byte for byte in parameter records that saved
// analyses store, so its layout is a stored format: packed, little-endian,
// 296 bytes, each offset pinned below. A statistic that cannot be computed
// holds kMissingReal, the largest double.
//
// Sums of values and of the deviation powers are accumulated in long
// double, and the mean is refined by a second pass over the residuals, so
// that ill-conditioned samples (large values with small spread) keep their
// digits; the results are stored as doubles.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/base/number_format.h"

#pragma pack(push, 1)
struct SummaryStatisticsRecord {
    double minimum;       // element 1 of the sorted vector, untransformed
    double maximum;       // element n, untransformed
    double workSum;       // sum of squared deviations when dispersionDone, else sum of values
    double variance;
    double sd;
    double cv;            // sd / mean as a fraction
    double se;            // sd / sqrt(n)
    double mean;          // of the log10 values when logTransformed
    double meanLow;
    double meanHigh;
    double geometricMean; // the six caller-filled means and limits
    double geometricLow;
    double geometricHigh;
    double harmonicMean;
    double harmonicLow;
    double harmonicHigh;
    double median;
    double medianLow;
    double medianHigh;
    double p2_5;
    double p97_5;
    double p5;
    double p95;
    double p25;
    double p75;
    double p10;
    double p90;
    double skewness;      // cube sum while computing, then G1 (n >= 3)
    double kurtosis;      // fourth-power sum while computing, then G2 (n >= 4)
    double skewnessZ;
    double kurtosisZ;
    double skewnessP;
    double kurtosisP;
    double normalityP;    // written by TestNormality only
    int32_t n;
    int32_t minimumRow;   // WorkRowNumbers entry of element 1
    int32_t maximumRow;   // WorkRowNumbers entry of element n
    uint8_t reserved;
    bool dispersionDone;  // deviation sums computed: n >= 2, not all equal
    bool skewnessTestDone;
    bool kurtosisTestDone;
    bool logTransformed;
    uint8_t padding[7];
};
#pragma pack(pop)

static_assert(sizeof(bool) == 1, "the record stores a bool as one byte");
static_assert(sizeof(SummaryStatisticsRecord) == 296, "stored size of the record");
static_assert(offsetof(SummaryStatisticsRecord, minimum) == 0);
static_assert(offsetof(SummaryStatisticsRecord, maximum) == 8);
static_assert(offsetof(SummaryStatisticsRecord, workSum) == 16);
static_assert(offsetof(SummaryStatisticsRecord, variance) == 24);
static_assert(offsetof(SummaryStatisticsRecord, sd) == 32);
static_assert(offsetof(SummaryStatisticsRecord, cv) == 40);
static_assert(offsetof(SummaryStatisticsRecord, se) == 48);
static_assert(offsetof(SummaryStatisticsRecord, mean) == 56);
static_assert(offsetof(SummaryStatisticsRecord, meanLow) == 64);
static_assert(offsetof(SummaryStatisticsRecord, meanHigh) == 72);
static_assert(offsetof(SummaryStatisticsRecord, geometricMean) == 80);
static_assert(offsetof(SummaryStatisticsRecord, geometricLow) == 88);
static_assert(offsetof(SummaryStatisticsRecord, geometricHigh) == 96);
static_assert(offsetof(SummaryStatisticsRecord, harmonicMean) == 104);
static_assert(offsetof(SummaryStatisticsRecord, harmonicLow) == 112);
static_assert(offsetof(SummaryStatisticsRecord, harmonicHigh) == 120);
static_assert(offsetof(SummaryStatisticsRecord, median) == 128);
static_assert(offsetof(SummaryStatisticsRecord, medianLow) == 136);
static_assert(offsetof(SummaryStatisticsRecord, medianHigh) == 144);
static_assert(offsetof(SummaryStatisticsRecord, p2_5) == 152);
static_assert(offsetof(SummaryStatisticsRecord, p97_5) == 160);
static_assert(offsetof(SummaryStatisticsRecord, p5) == 168);
static_assert(offsetof(SummaryStatisticsRecord, p95) == 176);
static_assert(offsetof(SummaryStatisticsRecord, p25) == 184);
static_assert(offsetof(SummaryStatisticsRecord, p75) == 192);
static_assert(offsetof(SummaryStatisticsRecord, p10) == 200);
static_assert(offsetof(SummaryStatisticsRecord, p90) == 208);
static_assert(offsetof(SummaryStatisticsRecord, skewness) == 216);
static_assert(offsetof(SummaryStatisticsRecord, kurtosis) == 224);
static_assert(offsetof(SummaryStatisticsRecord, skewnessZ) == 232);
static_assert(offsetof(SummaryStatisticsRecord, kurtosisZ) == 240);
static_assert(offsetof(SummaryStatisticsRecord, skewnessP) == 248);
static_assert(offsetof(SummaryStatisticsRecord, kurtosisP) == 256);
static_assert(offsetof(SummaryStatisticsRecord, normalityP) == 264);
static_assert(offsetof(SummaryStatisticsRecord, n) == 272);
static_assert(offsetof(SummaryStatisticsRecord, minimumRow) == 276);
static_assert(offsetof(SummaryStatisticsRecord, maximumRow) == 280);
static_assert(offsetof(SummaryStatisticsRecord, reserved) == 284);
static_assert(offsetof(SummaryStatisticsRecord, dispersionDone) == 285);
static_assert(offsetof(SummaryStatisticsRecord, skewnessTestDone) == 286);
static_assert(offsetof(SummaryStatisticsRecord, kurtosisTestDone) == 287);
static_assert(offsetof(SummaryStatisticsRecord, logTransformed) == 288);
static_assert(offsetof(SummaryStatisticsRecord, padding) == 289);

// Describes elements 1..n of work vector `vector` into the record. With
// sortFirst the elements are sorted first (the row numbers move along);
// without it they must already be ascending. With logTransform the
// elements are replaced by their base-10 logarithms and every statistic
// from workSum on describes those (the extremes stay raw). True when the
// record was filled, also in part; false for n < 1, a stopped sort, a
// non-positive minimum with logTransform (the vector then unchanged) or a
// cancel during a pass. normalityP and the reserved byte are never written.
bool ComputeSummaryStatistics(bool sortFirst, bool logTransform, int32_t vector, int32_t n,
                              SummaryStatisticsRecord& record);
// From the cube sum in `skewness`: G1, and for n >= 8 D'Agostino's z and
// its two-sided P. Below n = 3 only skewnessP is set missing.
void ComputeSkewnessTest(SummaryStatisticsRecord& record);
// From the fourth-power sum in `kurtosis`: G2, and the Anscombe-Glynn z and
// its two-sided P. Below n = 4 only kurtosisP is set missing. Where the
// test's cube-root base is not positive (flat samples of few values) there
// is no test: kurtosisZ and kurtosisP stay missing.
void ComputeKurtosisTest(SummaryStatisticsRecord& record);
