// The comparison of the areas under two ROC curves from independent
// samples: the difference of the typed areas over the standard error of
// the difference, with the two-sided P of the normal z.
#pragma once

#include "platform/types.h"

struct SummaryDataInputs;

struct RocCurveComparisonResult {
    double difference; // A1 - A2
    double se;         // sqrt(S1^2 + S2^2)
    double z;          // signed
    double p;          // two-sided
};
// S1 and S2 not both 0.
RocCurveComparisonResult ComputeRocCurveComparison(double area1, double se1, double area2, double se2);

// Kind 12: the frame reads A1 (ValueA), S1 (ValueC), A2 (ValueB) and S2
// (ValueD).
void CalcRocCurveComparison(HWND dialog, SummaryDataInputs& inputs);
