// The likelihood ratios of up to twelve intervals of a test result, from
// the typed numbers of cases with the disease (positive cases) and without
// it (negative cases) whose result falls in each interval: the proportion
// of all positive cases in the interval over the proportion of all
// negative cases in it, with its 95% interval on the log scale.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/types.h"

struct SummaryDataInputs;

// The ratio and its limits; kInfiniteRatio stands for an unbounded ratio
// or upper limit.
constexpr double kInfiniteRatio = std::numeric_limits<double>::infinity();
struct IntervalLikelihoodRatio {
    double ratio, lower, upper;
};
// p positive and q negative cases of the interval, of totalPositive and
// totalNegative in all; both totals above 0. A zero count is taken as 0.5
// for the interval, and a row that holds every case as half a case less on
// each side.
IntervalLikelihoodRatio ComputeIntervalLikelihoodRatio(double p, double q, double totalPositive,
                                                       double totalNegative);

// One row of the page: the dialog's row number, the two counts, the ratio
// and its interval, "&#8734;" for an unbounded one.
void WriteLikelihoodRatioRow(int32_t row, double p, double q, const IntervalLikelihoodRatio& lr);

// Kind 15: the 12 rows of items 12 + 2(i - 1) (positive) and 13 + 2(i - 1)
// (negative), read by the kind itself; rows left empty are skipped.
void CalcLikelihoodRatios(HWND dialog, SummaryDataInputs& inputs);
