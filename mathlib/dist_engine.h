// The cumulative distribution layer of DCDFLIB (B. W. Brown, J. Lovato and
// K. Russell, 1994): one routine per distribution computes p and q from the
// variate (which = 1) or, for t, F and chi-square, the variate from p and q by
// a monotone search (which = 2).
//
// status on return: 0 success; -k argument k (which counts as 1) out of
// range, bound = the bound it violated; 1 the answer lies below the search
// range, 2 above it, bound = that end; 3 |p + q - 1| above 3 epsilons; 4 (beta)
// |x + y - 1| above 3 epsilons, bound 0 if the sum is negative, else 1; 10 the
// incomplete gamma routine failed. Modes 3 and 4 (solving for a parameter)
// are not offered: they pass the entry checks and then end with status -1,
// bound 2.
#pragma once

namespace mathlib {

void TDistCdf(int* which, double* p, double* q, double* t, double* df, int* status, double* bound);
void FDistCdf(int* which, double* p, double* q, double* f, double* df1, double* df2, int* status,
              double* bound);
void Chi2DistCdf(int* which, double* p, double* q, double* x, double* df, int* status, double* bound);
void BetaDistCdf(int* which, double* p, double* q, double* x, double* y, double* a, double* b, int* status,
                 double* bound);
// The probability is that of x * rate under the gamma distribution of the shape.
void GammaDistCdf(int* which, double* p, double* q, double* x, double* shape, double* rate, int* status,
                  double* bound);

// The cumulative functions: p = P(X <= v), q = P(X > v).
void CumT(double t, double df, double* p, double* q);
void CumF(double f, double df1, double df2, double* p, double* q);
void CumChi2(double x, double df, double* p, double* q);
void CumGamma(double x, double a, double* p, double* q);
void CumBeta(double x, double y, double a, double b, double* p, double* q);

// Start value of the t search (Abramowitz and Stegun 26.7.5).
double TStartValue(double p, double q, double df);

}  // namespace mathlib
