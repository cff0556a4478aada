// The goodness-of-fit summaries of logistic and probit regression, computed
// on the final model after the per-case values (work vector 28 the
// predicted probability of each case).
//
// The Hosmer-Lemeshow test groups the cases sorted by predicted
// probability, ties by a key of their covariate pattern, into groups of
// about a tenth of the cases; tied cases never go to different groups, a
// small last group joins the one before it, and the table has room for as
// many groups as the ties make. The statistic is referred to chi-squared
// with G - 2 degrees of freedom.
//
// The probit dose summary collapses the cases by dose and sums the working
// probits of each dose with their weights, as classical probit analysis
// does, for the heterogeneity factor of the effective doses' limits.
#pragma once

#include "app/procedures/regression/logistic_parameters.h"

// Fills hosmerLemeshowChiSquared (the largest double when fewer than 3
// groups remain or a group's expected count leaves no variance),
// hosmerLemeshowGroupCount and the groups. False when the user stopped a
// sort or the table could not be had (after its message).
bool ComputeHosmerLemeshowTest(LogisticParameters& p);
// Fills doseGroupCount, minDose, maxDose, minValue, maxValue and, with 3
// distinct doses or more, the weighted sums and heterogeneityFactor. False
// when the user stopped the sort.
bool ComputeProbitDoseSummary(LogisticParameters& p);

// The weight of the covariate key.
constexpr double kCovariateKeyBase = 1.0123456789;
