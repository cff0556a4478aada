// The test for one proportion from typed figures: an observed proportion
// in percent, the sample size and a null-hypothesis proportion in percent
// give the exact 95% confidence interval of the observed proportion and
// the z test of the observed against the null proportion.
#pragma once

#include "platform/types.h"

struct SummaryDataInputs;

struct OneProportionTestResult {
    double lower, upper; // the exact 95% interval, as proportions
    double z;            // never negative
    double p;
};
// p and p0 as proportions (0..1, p0 strictly inside), n the typed size,
// which need not be whole: the count p n need not be whole either.
OneProportionTestResult ComputeOneProportionTest(double p, double n, double p0);

// Kind 13: ValueA observed percentage, ValueC size, ValueB null percentage.
void CalcOneProportionTest(HWND dialog, SummaryDataInputs& inputs);
