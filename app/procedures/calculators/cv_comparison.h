// The comparison of two coefficients of variation from typed figures, for
// normal data: the coefficients (in percent) and sizes of two independent
// samples give Forkman's F statistic on the modified coefficients and its
// two-sided P.
#pragma once

#include "platform/types.h"

struct SummaryDataInputs;

struct CvComparisonResult {
    // The modified squared coefficients c^2 / (1 + c^2 (n - 1) / n).
    double v1;
    double v2;
    double f;
    double numeratorDf;
    double denominatorDf;
    double p;
};

// cv1 and cv2 in percent; n1 and n2 at least 2. The sample with more
// degrees of freedom is the numerator (the second one on a tie).
CvComparisonResult ComputeCvComparison(double cv1, double n1, double cv2, double n2);

// Kind 18: ValueA and ValueE the first sample's coefficient and size,
// ValueB and ValueF the second's.
void CalcCvComparison(HWND dialog, SummaryDataInputs& inputs);
