// The test for one mean from typed figures: the sample's mean, standard
// deviation and size and a test value give the 95% confidence interval of
// the mean and the one-sample t-test against the test value.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SummaryDataInputs;

struct OneMeanTestResult {
    double lower, upper; // the 95% interval of the mean
    double difference;   // mean - test value
    int32_t df;          // integer part of n, minus 1
    double t;            // never negative
    double p;
};
// n is the typed size; its integer part (held within the 32-bit range)
// gives the degrees of freedom, the real n the standard error.
OneMeanTestResult ComputeOneMeanTest(double mean, double sd, double n, double testValue);

// Kind 0: ValueA mean, ValueC SD, ValueE size, ValueB test value.
void CalcOneMeanTest(HWND dialog, SummaryDataInputs& inputs);
