// The analysis-of-variance section of a fitted model and the labelled
// statistic row, written into the report page the caller opened: the
// regression procedures (simple and multiple regression, the general
// linear model, nonlinear regression) share them.
//
// Digits of the sums of squares, mean squares, F-ratio and statistic row:
// 4, and when L, the integer part of the larger base-10 logarithm of the
// magnitudes (of the model and the residual SS; of the value for the row),
// is 5 or more, 10 - L, never below 0. So 99,999 gets 4 digits, 123,456
// gets 5 and 10^10 or more gets 0.
#pragma once

#include <cstdint>

// The totals rows after the model and the residual row.
constexpr int32_t kAnovaNoTotals = 0;
constexpr int32_t kAnovaTotalAndUncorrected = 1; // df + 1 on the second row
constexpr int32_t kAnovaTotalAndCorrected = 2;   // df - 1 on the second row

// The digit count of the rule above for the larger magnitude of a and b.
int32_t AnovaDigits(double a, double b);

// The whole section: a level-2 heading, the table of sources with their
// degrees of freedom, sums of squares and mean squares (a mean square
// without positive df is blank), and, when both sums of squares are
// numbers of 0 or more, the F-ratio and its P (upper tail, shaded below
// 0.05), or the not-computed text when the residual SS or a mean square is
// 0 or missing. extraSs is the sum of squares of the second totals row.
// reportId is the caller's (the section is the same for all).
void WriteAnalysisOfVarianceTable(int32_t reportId, int32_t totalsKind, int32_t tableWidth, double modelSs,
                                  double residualSs, int32_t modelDf, int32_t residualDf, double extraSs);
// One table row: the UI string as its label and the value right-aligned
// with the digits of the rule.
void WriteStatisticRow(uint32_t stringId, double value);
