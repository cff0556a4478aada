// The comparison of two correlation coefficients from typed figures: the
// coefficients and sizes of two independent samples give the z statistic
// of their difference after Fisher's z transformation and its two-sided P.
#pragma once

#include "platform/types.h"

struct SummaryDataInputs;

struct CorrelationComparisonResult {
    double z1;
    double z2;
    double se;
    // Signed: sample 1 minus sample 2.
    double z;
    double p;
};

// n1 and n2 the integer parts of the sizes (at least 4); false when the
// difference has no standard error.
bool ComputeCorrelationComparison(double r1, int32_t n1, double r2, int32_t n2, CorrelationComparisonResult& r);

// Kind 3: ValueA and ValueE the first sample's coefficient and size, ValueB
// and ValueF the second's.
void CalcCorrelationComparison(HWND dialog, SummaryDataInputs& inputs);
