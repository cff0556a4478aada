// The comparison of two proportions from typed figures: two proportions in
// percent and the sizes of their samples give the absolute difference with
// Newcombe's hybrid score interval (over the two Wilson intervals) and the
// chi-squared test with the N - 1 factor.
#pragma once

#include "platform/types.h"

struct SummaryDataInputs;

struct ProportionComparisonResult {
    double difference;   // 100 |p1 - p2|
    double lower, upper; // its 95% interval, in percent
    bool tested;         // false when a margin of the table is 0
    double chiSquared;
    double p;
};
// p1, p2 as proportions (0..1); n1, n2 the typed sizes, need not be whole.
ProportionComparisonResult CompareTwoProportions(double p1, double n1, double p2, double n2);

// Kind 2: ValueA, ValueE the first proportion (%) and size; ValueB, ValueF
// the second's.
void CalcProportionComparison(HWND dialog, SummaryDataInputs& inputs);
