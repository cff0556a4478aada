// The relative risk and the odds ratio of a typed 2 x 2 table of two
// groups by outcome: a, b the first group's counts with and without the
// outcome, c, d the second's. Both take the log-scale Wald interval with
// the quantile 1.96; the relative risk also gives, on request, the number
// needed to treat with Altman's interval (BMJ 317, 1998), the reciprocals
// of the risk difference's Wald limits, which pass through infinity when
// that interval holds 0.
#pragma once

#include "platform/types.h"

struct SummaryDataInputs;

struct RiskRatioEstimate {
    // False for a group with no subjects: no estimate is made up from the
    // 0.5 correction alone.
    bool defined;
    double ratio, lower, upper;
    double z, p; // kMissingReal when the SE is 0
    // The relative risk only: r2 - r1 and its Wald limits.
    double difference, differenceLower, differenceUpper;
};
// 0.5 is added to every count when a group has no outcome (a = 0 or c = 0).
RiskRatioEstimate ComputeRelativeRisk(double a, double b, double c, double d);
// 0.5 is added to every count when any count is 0.
RiskRatioEstimate ComputeOddsRatio(double a, double b, double c, double d);

// Kinds 5 and 6: ValueA a, ValueE b, ValueB c, ValueF d.
void CalcRelativeRisk(HWND dialog, SummaryDataInputs& inputs);
void CalcOddsRatio(HWND dialog, SummaryDataInputs& inputs);
