// The body of the relative risk and odds ratio report, after the cross
// table: the results twice, once for each group in the numerator, in two
// blocks "S1" and "S2" of which a selector with the page's script shows
// one ("S2", the second group in the numerator, when the page opens).
//
// For the group in the numerator A and B are its events and non-events,
// C and D those of the other group; the event is the second category of
// the second variable. Relative risk RR = (A / (A + B)) / (C / (C + D))
// with the log interval of Katz et al. (Biometrics 34, 1978), SE of ln RR
// = sqrt(1/A - 1/(A + B) + 1/C - 1/(C + D)); 0.5 is added to all four
// cells when either group has no event. The odds ratio AD / BC with
// Woolf's interval, SE of ln OR = sqrt(1/A + 1/B + 1/C + 1/D); 0.5 added
// to all four when any cell is 0. The number needed to treat is 1 over
// the risk difference, with the interval of Altman (BMJ 317, 1998): the
// reciprocals of the difference's Wald limits, which pass through
// infinity when the difference's interval holds 0.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// The results of one block.
struct RiskRatioResult {
    double relativeRisk, riskLower, riskUpper, riskZ, riskP; // z, P missing when SE = 0
    double difference;                                       // p2 - p1, 0 for none
    double differenceLower, differenceUpper;
    double oddsRatio, oddsLower, oddsUpper, oddsZ, oddsP;
};
void ComputeRiskRatios(double a, double b, double c, double d, RiskRatioResult& result);

// Appends blanks to the text until it is width characters long (within
// its capacity); a longer text stays as it is.
void PadWithBlanks(WideSpan text, int32_t width);

// The result tables of one block, of the sections the running record
// shows.
void WriteRiskRatioTables(double a, double b, double c, double d);
void WriteRelativeRiskReport();
