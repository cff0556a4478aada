// The exact null distribution of the rank-sum (Mann-Whitney) statistic for
// two samples of 1..20 observations each, read from the data file beside
// the program, and the exact two-sided P value it gives.
//
// The file holds 44,500 little-endian single-precision values, no header:
// for m = 1..20 (outermost), n = 1..20, and w = wmin..wmin + m n
// (innermost, wmin = m(m + 1)/2), P(W <= w), where W is the sum of the
// ranks of the m observations of the first sample among 1..m + n, every
// assignment equally likely. The build generates it (tools/rank_sum_table)
// by an exact count.
//
// The file is looked for in the program's folder only: a file of the same
// name in the working folder is never read, so the exact P cannot change
// with the folder the program was started from. A file that is missing or
// not exactly 178,000 bytes long is treated as absent.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// The bare name of the file.
extern const char16_t kRankSumTableFileName[];
// Its size in values and in bytes.
constexpr int32_t kRankSumTableValues = 44500;
constexpr uint32_t kRankSumTableBytes = 4 * kRankSumTableValues;
// The largest sample size it serves.
constexpr int32_t kRankSumTableLargestSample = 20;

// The position (counted from 0, in values) of (m, n, w), for 1 <= m, n <=
// 20 and m(m + 1)/2 <= w <= m(m + 1)/2 + m n; -1 outside.
int32_t RankSumTableIndex(int32_t m, int32_t n, int32_t w);

// The stored P(W <= w) for sample sizes m and n, w truncated towards zero;
// the missing value with ok false when the file is absent or the position
// lies outside the table.
double ReadRankSumTableValue(int32_t m, int32_t n, double w, bool& ok);

// P = the exact two-sided P value for the rank sums R1 (of m values) and
// R2 (of n values), T = the rank sum of the sample with the lower mean
// rank. When both rank sums are whole (always without ties) P is twice the
// lower tail of that sample, min(1, 2 P(W <= T)), read as one value: the
// other sample's upper tail is the same probability, and forming it as
// 1 - P(W <= R - 1) in single precision would lose it far in the tail.
// Otherwise P = P(W_other >= R_other) + P(W_lower <= R_lower), limited to 1.
// False (P = 1) for a size outside 1..20, an absent file or a rank sum
// outside the table.
bool ExactRankSumProbability(int32_t m, int32_t n, double R1, double R2, double& T, double& P);

// For tests: reads the file from this folder (ending with a separator)
// instead of the program's; the empty text restores the program's folder.
void SetRankSumTableFolder(WideView folder);
