// The standard normal distribution: W. J. Cody's rational Chebyshev
// approximations for the cumulative function, its inverse by Wichura's
// PPND16 (Applied Statistics AS 241, 1988), and the Odeh-Evans start value
// (Applied Statistics AS 70, 1974) for searches of other distributions.
#pragma once

namespace mathlib {

// p = P(Z <= z), q = P(Z > z); results below 2^-1022 are set to 0.
void CumNormal(double z, double* p, double* q);

// z with P(Z <= z) = p, from p and q = 1 - p (the smaller one is used, so
// either tail keeps its accuracy), to about 1e-16 relative. NaN for a
// smaller of p and q below the smallest normal double, where the
// distribution function is 0 to this library.
double InverseNormal(double p, double q);

// The Odeh-Evans value alone (absolute error below 1.5e-8), for callers that
// want only a start for a search of their own.
double InverseNormalStart(double p, double q);

}  // namespace mathlib
