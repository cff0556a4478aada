// Kernels that give a mean and its spread without a full summary record.
// Arrays are 1-based (element 0 unused); an output that cannot be computed
// holds the missing value, the largest double.
#pragma once

#include <cstdint>

struct TrimmedMeanResult {
    int32_t count;   // values left after trimming, n - 2g
    double mean;
    double standardError; // from the winsorized sum of squares
    double low;
    double high;
};

// Yuen's trimmed mean with the winsorized standard error and a two-sided
// interval at level percent (Yuen 1974). values: elements 1..n ascending.
// trim >= 1 is a count cut from each end, below 1 the fraction cut in
// all. Nothing trimmed or nothing left gives every statistic missing; the
// standard error and the limits need two values left. False when the user
// stopped the long operation.
bool ComputeTrimmedMean(const double* values, int32_t n, double trim, double level,
                        TrimmedMeanResult& result);
