// Pearson's correlation of two work vectors and Fisher's z interval of a
// correlation coefficient. Paired values are elements 1..n of two work
// vectors, x(i) with y(i). Outputs that cannot be computed hold the missing
// value (the largest double), except r, which starts at 0.
#pragma once

#include <cstdint>

// r of elements 1..n of xVector and yVector, its two-sided P from Student's
// t with n - 2 df and its 95% interval. Sums are taken about the means in
// long double, whose range holds the products of values near the largest
// doubles. False for n < 2, a variable without spread (r 0) or a cancel
// (the throttle polls before each pair of both passes). A perfect r gives
// P 0 from n = 4 on and stays without P below; the interval needs n > 3.
bool ComputePearsonCorrelation(int32_t xVector, int32_t yVector, int32_t n, double& r, double& p,
                               double& low, double& high);
// tanh(atanh(r) -/+ 1.96 / sqrt(n - 3)); |r| = 1 gives both limits r. Low
// and high are written only for n > 3.
void CorrelationConfidenceInterval(double r, double n, double& low, double& high);
