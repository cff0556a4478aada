// The repeated measures design with a grouping variable (a mixed design):
// every subject belongs to one of g groups (2 to 32), the between-subjects
// factor, and the variables are the levels of the within-subjects factor.
// The report lists the levels and the groups, then the sphericity table and
// the tables of between- and within-subjects effects: the groups against
// the subjects within groups, the factor and the groups x factor
// interaction against the within-subjects error, with the corrections of
// their degrees of freedom (repeated_measures_effects.h).
//
// Every accepted subject has all m values, so each group has the same count
// at every level and the effects' sums of squares (each the drop in the
// residual sum of squares of the effect-coded cell-means model when the
// effect's columns are left out) have closed forms in the cell means:
//   groups       m sum_a n_a (mean_a - mean)^2
//   factor       sum_b (u_b - u)^2 / (sum_a (1/n_a) / g^2), u_b = sum_a mean_ab / g
//   interaction  sum_a sum_b n_a (mean_ab - mean_a - mean_b + mean)^2
// with mean_b over all subjects. No design matrix is formed, so any g x m
// and any number of observations fit.
//
// The error terms, the pooled within-groups sums of squares and products
// (for the epsilons) and the total are formed from deviations from the cell
// and subject means in a second pass over the work vectors, so values
// large against their spread lose no digits.
#pragma once

#include <cstdint>

struct RepeatedMeasuresAnovaGroup;
struct RepeatedMeasuresAnovaParameters;

// After reading: the cell means, the sums of squares and the epsilons
// (fewer than 2 groups: only the narrow width). False after Stop.
bool ComputeRepeatedMeasuresGroupedDesign(RepeatedMeasuresAnovaParameters& params);
// The tables of the design; false when the page ended with a warning
// (fewer than 2 groups, no within-subjects error).
bool WriteRepeatedMeasuresGroupedDesign(RepeatedMeasuresAnovaParameters& params);
// The three effects' sums of squares from the cell means (each group's
// variableMeans), the variables' means over all subjects and the grand
// mean.
void ComputeRepeatedMeasuresAnovaModel(RepeatedMeasuresAnovaParameters& params);
// The groups in the order they are listed: by key when every key is a
// number, else by label ignoring case (month and weekday names in calendar
// order), ties in order of first appearance. Returns the count (at most
// capacity).
int32_t SortRepeatedMeasuresAnovaGroups(RepeatedMeasuresAnovaGroup* list, RepeatedMeasuresAnovaGroup** sorted,
                                        int32_t capacity);
