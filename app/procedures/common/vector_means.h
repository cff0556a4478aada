// The mean, and the mean with its spread, of a sample held in a work
// vector, for the callers that need no whole summary record. Sums are
// accumulated in long double with a correction pass; an output that cannot
// be computed holds the missing value, the largest double. False means the
// user stopped (or, where stated, that the data are unusable).
#pragma once

#include <cstdint>

// The mean of elements 1..n, or with meanOfLogs the mean of their base-10
// logarithms (not transformed back). n < 1: missing and true. False for
// an element <= 0 with meanOfLogs, or a cancel.
bool ComputeVectorMean(int32_t vector, int32_t n, bool meanOfLogs, double& mean);
// Elements 1..n ascending: mean, sd, se, and the first and last element.
// n < 1: all missing and true; all values equal: sd = se = 0.
bool ComputeVectorMeanAndSd(int32_t vector, int32_t n, double& mean, double& sd, double& se,
                            double& first, double& last);

// What ComputeVectorMeanAndSd gives for one vector.
struct VectorMeanAndSd {
    double mean, sd, se, first, last;
};
constexpr int32_t kMostVectorsAtOnce = 3;
// ComputeVectorMeanAndSd of up to kMostVectorsAtOnce vectors (elements
// 1..counts[j] of vectors[j] each) into figures[j]: the same figures, each
// vector's sums in its own order, and as many steps of the throttle, the
// sums of the vectors running side by side so that none waits for its own
// previous addition. False when the user stopped, or for an unusable
// vector or count of vectors (nothing computed).
bool ComputeVectorsMeanAndSd(const int32_t* vectors, const int32_t* counts, int32_t k, VectorMeanAndSd* figures);
