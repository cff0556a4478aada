// Fisher's exact test of a 2 x 2 table: the two-sided P is the sum of the
// hypergeometric probabilities of all tables with the observed margins that
// are not more probable than the observed one.
#pragma once

#include <cstdint>

// The count table is (rows + 1) x (columns + 1) 32-bit counts stored row by
// row, columns + 1 to a row; row 0 and column 0 receive the margins, the
// cells [1][1], [1][2], [2][1], [2][2] hold a, b, c, d. Gives the total N
// and p; false with p untouched when a margin is empty or a count negative
// (or the table is not 2 x 2), false with p missing when the user cancels
// or 30 seconds pass.
bool ComputeFisherExactTest(int32_t* table, int32_t columns, int32_t& total, double& p);
// The probability of the table (a, b / c, d) among those with its margins.
double HypergeometricTableProbability(int32_t a, int32_t b, int32_t c, int32_t d, int32_t n);
// The P of the table of the integer parts (toward zero) of the four
// numbers; the missing value when the test cannot be made.
double FisherExactTestOfCounts(double a, double b, double c, double d);

// The predictive values of a diagnostic test from the prevalence of the
// condition, the test's sensitivity and its specificity (proportions),
// by Bayes' rule, with a 95% interval on the logit scale (z = 1.96) whose
// variance rests on nPositive cases with the condition (the sensitivity)
// and nNegative cases without it (the specificity).
//
// value, low and high are the missing value where they cannot be given: a
// proportion outside 0..1 or no number, a test that is never positive (the
// positive value) or never negative (the negative value). The interval is
// missing when a size is not above 0 or unknown (2147483647) or when the
// value is exactly 0 or 1.
constexpr int32_t kUnknownCaseCount = 2147483647;
void ComputePositivePredictiveValue(double prevalence, double sensitivity, double specificity, int32_t nPositive,
                                    int32_t nNegative, double& value, double& low, double& high);
void ComputeNegativePredictiveValue(double prevalence, double sensitivity, double specificity, int32_t nPositive,
                                    int32_t nNegative, double& value, double& low, double& high);
