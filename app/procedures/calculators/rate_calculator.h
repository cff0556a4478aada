// The incidence rate from typed figures: a number of events and, when
// typed, the exposure in which they occurred give the exact 95% Poisson
// interval of the count and the rate with its interval.
#pragma once

#include "platform/types.h"

struct SummaryDataInputs;

// Whether a typed number of events is a count the Poisson interval takes
// (whole, from 0 to 2,147,483,647); otherwise its alert on the item.
bool EventCountAccepted(HWND dialog, int32_t item, double events);

struct RateResult {
    double countLower;
    double countUpper;
    int32_t countDecimals;
    // Missing without an exposure.
    double rate;
    double rateLower;
    double rateUpper;
    int32_t rateDecimals;
};

// events a whole number from 0; exposure kMissingReal when not typed.
RateResult ComputeRate(double events, double exposure);

// Kind 16: ValueA the events, ValueC the exposure (missing when empty).
void CalcRate(HWND dialog, SummaryDataInputs& inputs);
