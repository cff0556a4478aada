// Meta-analysis of two-group studies with a binary outcome, each study
// given as the number of cases and of those with the event in two groups:
// odds ratios, relative risks and risk differences, pooled in the frame of
// meta_analysis_pooling.h with the Mantel-Haenszel estimate as the fixed
// effect (Mantel and Haenszel, 1959), its variance by Robins, Breslow and
// Greenland (1986) for the odds ratio and by Greenland and Robins (1985)
// for the relative risk and the risk difference.
//
// Data slots: 1 total of group 1, 2 events of group 1, 3 total of group 2,
// 4 events of group 2. The counts are stored truncated toward zero and
// used in the formulas as read: a = slot 2, b = slot 1 - slot 2, c = slot 4,
// d = slot 3 - slot 4.
//
// Checks, in order, the first failing one ending the run with the
// invalid-row page: total 1 < 1, total 2 < 1 (reason 5), events 1 < 0,
// events 2 < 0 (reason 6), events above the total in group 1, then in
// group 2 (reason 4, both slots named), for all three kinds.
//
// The ratio kinds exclude a study with no events in either group (a = c = 0)
// or events in every case of both (b = d = 0), and add 0.5 to each cell of
// a study with a zero cell, for its effect and its share of the
// Mantel-Haenszel sums. A risk-difference study with a variance of 0 (each
// group without events or with events only) keeps its raw cells in the
// sums and its raw difference, and takes its standard error, and so its
// weights, from the cells with 0.5 added (Corrected 1): a weight of its own
// instead of an infinite one that would turn Q and tau^2 into NaN.
#pragma once

#include "app/procedures/comparisons/meta_analysis_record.h"

// Each: true when computed (also with fewer than two studies); false after
// the invalid-row page or a Stop.
bool ComputeMetaOddsRatio(MetaAnalysisRecord& record);
bool ComputeMetaRelativeRisk(MetaAnalysisRecord& record);
bool ComputeMetaRiskDifference(MetaAnalysisRecord& record);
