// The result page of a Kaplan-Meier analysis from a filled record: the
// variables, the case summary with the end point's coding, mean and median
// survival, the survival table, and with two or more groups the logrank
// test, the test for trend (when asked for) and the hazard ratios.
//
// The shown groups are, with a factor, groups 1..6 that have cases and then
// group 0 (all cases, labelled here); without one group 1 alone.
#pragma once

#include "app/procedures/regression/kaplan_meier_parameters.h"

// The body between BeginReport and EndReport; sets the page's width
// (reportWidth) and writes the label of group 0 and the record's last
// hazard ratio.
void WriteKaplanMeierSurvivalReport(KaplanMeierParameters& p);
