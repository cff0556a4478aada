// The rank-sum test of two samples and the Hodges-Lehmann location
// estimates with their distribution-free 95% intervals (Hodges and
// Lehmann 1963; Lehmann 1975, ch. 1-4).
//
// The one-sample estimate is the median of the n(n + 1)/2 Walsh averages
// (x(i) + x(j))/2, i <= j; the two-sample estimate the median of the
// n1 n2 differences y(j) - x(i). The interval runs from the C-th smallest
// to the C-th largest of them, C from the exact null distribution of the
// signed-rank or the rank-sum statistic (tabulated up to n = 50 and sizes
// 25 x 25), beyond from its normal approximation.
//
// While the count of averages or differences fits the value buffer's
// double store, they are stored and sorted there (work vector 3 is then
// scratch). Beyond that, or when the buffer cannot be had, the same order
// statistics are selected without storing them, from the sorted sample or
// samples: the averages and the differences form matrices sorted along
// rows and columns, in which a randomised bisection over the values finds
// the k-th smallest in O(n log n) expected time per statistic (Monahan
// 1984, Algorithm 616; Johnson and Mizoguchi 1978 for the two-sample
// matrix). Both roads compare the same computed values and so give the
// same numbers. Counts and indices are 64-bit: any sample the worksheet
// holds is served.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "lang/procedures_common_ids.h"

// The way ComputeMannWhitneyTest found P (UI string ids of its label).
constexpr int32_t kRankSumTiesCorrected = IDS_RANK_SUM_TIES_CORRECTED;  // signed z, tie-corrected
constexpr int32_t kRankSumExact = IDS_RANK_SUM_EXACT;                   // exact, from the table file
constexpr int32_t kRankSumLargeSample = IDS_LARGE_SAMPLE_APPROXIMATION; // |z| without ties

// Results of ComputeMannWhitneyTest.
constexpr int32_t kRankSumDone = 0;
constexpr int32_t kRankSumCancelled = -1;
constexpr int32_t kRankSumTooFew = -2;
constexpr int32_t kRankSumBothSingle = -3;

// The rank-sum test of the n1 + n2 values in elements 1..n1 + n2 of work
// vector valueVector, whose group code in groupVector is 1.0 for the
// first sample and anything else for the second. Sorts both vectors in
// place (values ascending, codes carried along). Ties share the average
// of their ranks.
//   meanRank1, meanRank2: the mean ranks of the samples;
//   U: the smaller of the two U statistics;
//   method kRankSumTiesCorrected (any tie): z = (R1 - n1(N + 1)/2)/sqrt(V)
//     with the tie-corrected variance V, signed; when V <= 0 (every value
//     tied) z and p stay missing;
//   method kRankSumExact (no ties, both sizes <= 20, table file present):
//     z = the rank sum of the sample with the lower mean rank, p exact,
//     exact true;
//   method kRankSumLargeSample: z = |R1 - n1(N + 1)/2| / sqrt(n1 n2 (N + 1)/12);
//   p two-sided, pText its text ("P = 0.0346"; empty when p is missing).
// Results: kRankSumDone; kRankSumCancelled (Esc, or the sort failed);
// kRankSumTooFew (a sample empty or N < 2; nothing set); kRankSumBothSingle
// (both samples below 2 values; the mean ranks set, U, z, p missing).
int32_t ComputeMannWhitneyTest(int32_t valueVector, int32_t groupVector, int32_t n1, int32_t n2,
                               double& meanRank1, double& meanRank2, double& U, double& z, double& p,
                               int32_t& method, WideSpan pText, bool& exact);

// The median of the Walsh averages of values[1..n] and its 95% interval
// (the C-th smallest and largest average, C = SignedRankIntervalRank(n));
// missing when it cannot be given (n < 1; the interval for n < 6). The
// values are not changed. False only when the user stopped.
bool ComputeOneSampleHodgesLehmann(const double* values, int32_t n, double& estimate, double& low,
                                   double& high);

// The median of the differences y(j) - x(i) (second sample minus first)
// and its 95% interval (C = RankSumIntervalRank(n1, n2)); missing when a
// sample is empty or, for the interval, a size is below 5. x and y are not
// changed. False only when the user stopped.
bool ComputeTwoSampleHodgesLehmann(const double* x, const double* y, int32_t n1, int32_t n2,
                                   double& estimate, double& low, double& high);

// The rank C of the order statistics bounding the 95% interval of the
// one-sample estimate: C = w + 1 with w the largest value of the
// signed-rank statistic with P(W <= w) <= 0.025 (exact, n <= 50; 0 when
// none, n = 4, 5), beyond ceiling(n(n + 1)/4 - 1.959963984540054
// sqrt(n(n + 1)(2n + 1)/24)). False (C = 0) for n < 4. C is 64-bit: the
// count of averages of a full worksheet column passes 2^31.
bool SignedRankIntervalRank(int32_t n, int64_t& C);

// The same for the two-sample estimate from the Mann-Whitney U: exact for
// both sizes <= 25, beyond ceiling(n1 n2 / 2 - 1.959963984540054
// sqrt(n1 n2 (n1 + n2 + 1)/12)). False (C = 0) when a size is below 5.
bool RankSumIntervalRank(int32_t n1, int32_t n2, int64_t& C);

// For tests and benchmarks: the order statistics are selected without the
// value buffer even where it would hold them.
void ForceHodgesLehmannSelection(bool on);
