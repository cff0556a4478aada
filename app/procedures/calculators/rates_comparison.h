// The comparison of two incidence rates from typed figures: the events and
// exposures of two groups give both rates with exact Poisson intervals,
// their difference with a test-based interval and the P of the conditional
// chi-squared test, and the rate ratio with its exact interval.
#pragma once

#include "platform/types.h"

struct SummaryDataInputs;

struct RateComparisonResult {
    double rate[2];
    double lower[2];
    double upper[2];
    int32_t decimals[2];
    double difference;
    // Missing when the chi-squared is 0 (equal rates) or not defined.
    double differenceLower;
    double differenceUpper;
    int32_t differenceDecimals;
    // Missing when both counts are 0.
    double chiSquared;
    double p;
    // Missing when the second rate is 0.
    double ratio;
    double ratioLower;
    double ratioUpper;
    int32_t ratioDecimals;
};

// k1, k2 whole numbers from 0; t1, t2 above 0.
RateComparisonResult ComputeRateComparison(double k1, double t1, double k2, double t2);

// Kind 17: ValueA, ValueC the first group's events and exposure; ValueB,
// ValueD the second's.
void CalcRateComparison(HWND dialog, SummaryDataInputs& inputs);
