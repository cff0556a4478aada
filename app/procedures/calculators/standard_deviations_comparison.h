// The comparison of two standard deviations from typed figures: the SDs
// and sizes of two independent samples give the F statistic, the larger
// variance over the smaller, and its two-sided P.
#pragma once

#include "platform/types.h"

struct SummaryDataInputs;

struct VarianceComparisonResult {
    double f;
    // Of the sample with the larger SD, and of the other.
    int32_t numeratorDf;
    int32_t denominatorDf;
    double p;
};

// n1 and n2 the integer parts of the sizes (at least 2).
VarianceComparisonResult ComputeVarianceComparison(double sd1, int32_t n1, double sd2, int32_t n2);

// Kind 4: ValueA and ValueE the first sample's SD and size, ValueB and
// ValueF the second's. The page shows them in the order typed.
void CalcVarianceComparison(HWND dialog, SummaryDataInputs& inputs);
