// The evaluation of a diagnostic test from the typed 2 x 2 table of test
// result against disease: sensitivity, specificity, the area under the ROC
// curve of the single cut-off, the likelihood ratios, the prevalence and
// the predictive values, each with its 95% interval. The table may be
// shown turned end for end (the orientation button): the statistics read
// the canonical cells whichever way it is shown.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

struct SummaryDataInputs;

// a: positive test with the disease, b: positive without, c: negative
// with, d: negative without. Every field is kMissingReal where it is not
// defined; proportions as proportions (not percent).
struct DiagnosticEstimate {
    double value, lower, upper;
};
struct DiagnosticTestResult {
    DiagnosticEstimate sensitivity, specificity, area;
    DiagnosticEstimate positiveRatio, negativeRatio;
    DiagnosticEstimate prevalence, positiveValue, negativeValue;
};
// typedPrevalence: a proportion in the open range 0..1, or kMissingReal to
// take the prevalence of the table.
DiagnosticTestResult ComputeDiagnosticTest(int32_t a, int32_t b, int32_t c, int32_t d, double typedPrevalence);

// One row of three cells: label, value and unit, interval; a missing value
// or limit is a blank cell.
void WriteDiagnosticStatisticRow(uint32_t labelId, double value, double lower, double upper, WideView unit);

// Kind 14: the cells 12 to 15 and the prevalence 7044, read by the kind
// itself; the remembered table keeps the canonical layout.
void CalcDiagnosticTest(HWND dialog, SummaryDataInputs& inputs);
