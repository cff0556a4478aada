// The positive and negative predictive values of a test from its typed
// sensitivity, specificity and the prevalence of the disease, all in
// percent, with logit intervals when the numbers of diseased and
// non-diseased subjects behind the sensitivity and the specificity are
// typed too.
#pragma once

#include "platform/types.h"

struct SummaryDataInputs;

// Kind 7: the frame reads sensitivity (ValueA), specificity (ValueB),
// prevalence (ValueC) and the two optional numbers (CountA, CountB).
void CalcPredictiveValues(HWND dialog, SummaryDataInputs& inputs);
