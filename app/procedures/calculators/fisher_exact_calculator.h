// Fisher's exact test of a typed 2 x 2 table of counts: the two-sided P,
// the sum of the probabilities of all tables with the observed margins
// that are not more probable than the observed one.
#pragma once

#include "platform/types.h"

struct SummaryDataInputs;

// Kind 10: the cells 12, 13 (row 1) and 14, 15 (row 2), read by the kind
// itself; nothing is remembered.
void CalcFisherExactTest(HWND dialog, SummaryDataInputs& inputs);
