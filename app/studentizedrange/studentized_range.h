// The studentized range distribution, the Kolmogorov-Smirnov tail and the
// Lilliefors P value.
//
// StudentizedRangeProbability is algorithm AS 190 (Lund and Lund 1983,
// prtrng) turned to the upper tail: the range of k normal means integrated
// on a fixed grid over the normal and over the log of the chi scale, with
// finer cut-offs than published and the chi scale integrated at every df;
// within 1e-4 of P from df 3 on (the grid's ends cost up to 3e-4 at df 2
// and 3e-3 at df 1). The quantile is their qtrng0 start
// value with secant steps on that probability, after the table of 5% and 1%
// points where it has one. The Kolmogorov tail is the limit series
// 2 sum (-1)^(j-1) exp(-2 j^2 lambda^2) with Stephens' (1970) small-sample
// lambda; the Lilliefors P value is Dallal and Wilkinson's (1986) fit,
// meant for P values up to 0.10.
#pragma once

#include <cstdint>

// P(Q > q) for the range of k means over df error degrees of freedom; 1 for
// q <= 0. Polls the user interface as it goes (a long table of post-hoc
// tests stays responsive) but does not stop on Esc.
double StudentizedRangeProbability(double q, int32_t df, int32_t k);
// The first approximation of q with P(Q > q) = alpha.
double StudentizedRangeStartValue(double alpha, int32_t df, int32_t k);
// q with P(Q > q) = alpha by secant steps from the start value: the last
// estimate when 30 steps do not settle.
double StudentizedRangeQuantileSearch(double alpha, int32_t df, int32_t k);
// The tabled point for alpha 0.05 or 0.01 and k 2..10, else the search.
double StudentizedRangeQuantile(double alpha, int32_t df, int32_t k);

// p = the Kolmogorov tail probability of D for a sample of n: the missing
// value (the largest double) for n < 1, and 1 when the series does not
// settle in 100 terms, which happens only for D next to 0, where 1 is right.
void KolmogorovSmirnovProbability(double d, int32_t n, double& p);
// p = the P value of the Kolmogorov-Smirnov normality statistic D with
// estimated mean and SD, limited to 0..1; above 0.10 the fit is rough and
// callers report "above 0.10".
void LillieforsProbability(double d, int32_t n, double& p);
