// The comparison of two means from typed figures: mean, standard
// deviation and size of two independent samples give the difference of
// the means (second minus first) with its 95% confidence interval and the
// t-test with the pooled variance.
#pragma once

#include "platform/types.h"

struct SummaryDataInputs;

// Kind 1: ValueA, ValueC, ValueE the first sample's mean, SD and size;
// ValueB, ValueD, ValueF the second's.
void CalcMeanComparison(HWND dialog, SummaryDataInputs& inputs);
