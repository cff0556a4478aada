// The tests for outliers among sorted values that the outlier detection
// and the reference intervals share: Grubbs' test of one end, Rosner's
// generalized ESD test, their significance levels, and the writer of an
// outlier's value as the link to its row.
#pragma once

#include <cstdint>
#include <vector>

namespace OutlierMethod {
constexpr int32_t GrubbsSmallest = 2;
constexpr int32_t GrubbsLargest = 4;
constexpr int32_t GrubbsTwoSided = 8;
constexpr int32_t Tukey = 16;
constexpr int32_t GeneralizedEsd = 32;
} // namespace OutlierMethod

// alpha of the level index 0..7 (0.1, 0.05, 0.025, 0.01, 0.005, 0.001,
// 0.0005, 0.0001); any other index 0.05.
double OutlierSignificanceLevel(int32_t index);

// --- The tests on the sorted analysed values x[1..n] ---------------------
// Grubbs: the sorted position of the value found (0: none), the statistic
// G of the end tested and its critical value; false when the critical
// value does not exist (n < 3).
struct GrubbsResult {
    int32_t position;
    double statistic;
    double critical;
};
bool ComputeGrubbsOutlier(const double* x, int32_t n, double mean, double sd, int32_t methods, double alpha,
                          GrubbsResult& result);
// Rosner's test: for each step i (1..) the candidate's sorted position, R
// and lambda; outliers the first `count` candidates. At most
// min(maxOutliers, n - 2) steps; each step's mean and SD are formed about
// a shift recentred whenever the running sum of squares has lost three
// digits, so data far from 0 keep their digits. False when the arrays
// could not be allocated (or the user cancelled).
struct EsdStep {
    int32_t position;
    double r;
    double lambda;
};
struct EsdResult {
    std::vector<EsdStep> steps;
    int32_t count = 0;
};
bool ComputeGeneralizedEsd(const double* x, int32_t n, double alpha, int32_t maxOutliers, EsdResult& result);
// For tests: the next allocation of the ESD arrays fails.
void FailNextEsdAllocation();

// The value, written as the link that shows its worksheet row when the
// page has its link context, else as a plain number; then a blank.
void WriteOutlierValueOfRow(double value, int32_t row, bool linked);
