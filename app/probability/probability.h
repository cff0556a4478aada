// The probability functions that procedures, calculators and the formula
// language share: normal, Student t, chi-squared and F tails and quantiles,
// the complementary error function and its inverse, log-gamma and the
// regularized incomplete beta. Tails are upper tails P(X > x) unless the
// name says otherwise; failures come back as false or ok = false with 0.
#pragma once

#include <cstdint>

// e to the min(x, 40); records no maths error.
double BoundedExp(double x);
double InterpolateBetweenTablePoints(double x1, double x2, double y1, double y2, double x);
// erfc(|z|) by a Chebyshev series.
double ChebyshevErfc(double z);
double ComplementaryErrorFunction(double x);
// x with erfc(x) = p; p outside (0, 2) gives ok false and -100.
double InverseComplementaryErrorFunction(double p, bool& ok);
// ln Gamma(x) for x > 0 by Lanczos' series.
double LogGammaLanczos(double x);
// I_x(a, b) to about 14 significant digits; x outside 0..1, a negative or
// NaN shape, or a shape beyond the numeric library's range gives ok false
// and 0.
double RegularizedIncompleteBeta(double a, double b, double x, bool& ok);
// P(X <= k) for X ~ Binomial(n, p), 0 <= k < n, as I_(1-p)(n - k, k + 1).
// Forming 1 - p rounds away digits of a small p, so where the tail is not
// small it is taken as 1 - I_p(k + 1, n - k) with p itself; ok as for the
// incomplete beta.
double BinomialLowerTail(double k, double n, double p, bool& ok);
double NormalTailProbability(double z);
double NormalCumulativeProbability(double z);
double NormalQuantile(double p, bool& ok);
bool ChiSquaredUpperTail(int32_t df, double x, double& p);
double ChiSquaredQuantile(int32_t df, double p, bool& ok);
bool FProbabilityRealDf(bool twoSided, double df1, double df2, double f, double& p);
bool FProbability(bool twoSided, int32_t df1, int32_t df2, double f, double& p);
bool FCriticalValue(double df1, double df2, double p, double& f);
void TTwoSidedProbability(int32_t df, double t, double& p);
double TCriticalValue95(int32_t df);
// The table's answer, which TCriticalValue95 gives when the numeric
// library's quantile fails: 0 below df 1, the normal 1.959963984540054 from
// df 500, an entry's value at its df and the line between two entries in
// between.
double TCriticalValue95FromTable(int32_t df);
double TTwoSidedCriticalValue(double p, int32_t df, bool& ok);
double TTwoSidedCriticalValueRealDf(double p, double df, bool& ok);

// One row of the table of two-sided 5% points of Student's t.
struct TCriticalValueEntry {
    float t;
    int16_t df;
};
constexpr int kTCriticalValueCount = 55;
extern const TCriticalValueEntry kTCriticalValueTable[kTCriticalValueCount];
