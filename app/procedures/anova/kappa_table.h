// The body of the inter-rater agreement report, after the cross table of
// the square table of two raters: Cohen's kappa, or the weighted kappa
// with linear or quadratic weights, each with its standard error and 95%
// confidence interval.
//
// The standard errors are those of Fleiss, Cohen and Everitt (Psychological
// Bulletin 72, 1969), the large-sample variance without the hypothesis of
// no agreement; the interval is kappa +- 1.96 SE, kept within -1..1. A
// variance that comes out a little below zero (only at perfect agreement,
// by rounding) gives the standard error 0.
#pragma once

#include <cstdint>

#include "app/procedures/anova/frequency_tables.h"

// 1 - (|i - j| / (k - 1))^e over the categories 1..k of the running
// table, e = 2 for quadratic weights, 1 for linear ones.
double KappaWeight(int32_t i, int32_t j);
// Sum over j of w(i, j) C[j] / n; sum over i of w(i, j) R[i] / n.
double KappaRowWeightMean(int32_t i);
double KappaColumnWeightMean(int32_t j);

// Kappa (weighted when the record says so) with its standard error of the
// record's table, left in the record; false when pe = 1 (no kappa).
bool ComputeKappa(FrequencyTableParameters& params);

void WriteKappaReport();
