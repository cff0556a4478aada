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

// The mean, variance, sd, se and extremes of values 1..n in one pass for
// the sum and extremes and a second for the squared deviations. n < 1:
// every output missing; all values equal: variance = sd = se = 0. True.
bool ComputeArrayMeanAndSd(const double* values, int32_t n, double& mean, double& variance,
                           double& sd, double& se, double& minimum, double& maximum);

// Kinds of ComputeMeanWithInterval; any other kind is the arithmetic mean.
constexpr int32_t kGeometricMean = 1;
constexpr int32_t kHarmonicMean = 2;

// The arithmetic, geometric (over log10) or harmonic (over 1/x) mean of
// values 1..n with its 95% interval from Student's t on the transformed
// scale, transformed back. Geometric and harmonic means of data with a
// value <= 0 give all three missing; a harmonic interval whose reciprocal
// lower limit is not positive gives both limits missing; n = 1 gives no
// interval. False only when the user stopped.
bool ComputeMeanWithInterval(int32_t kind, const double* values, int32_t n, double& mean,
                             double& low, double& high);
