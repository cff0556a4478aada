// The sphericity corrections of the repeated measures analysis of variance
// (repeated_measures_anova.h) and its tables of effects: the Greenhouse-
// Geisser and Huynh-Feldt epsilons from the covariance matrix of the
// variables, the sphericity table, and the tables of effects with their
// sums of squares, degrees of freedom, mean squares, F ratios and P values,
// uncorrected and with each correction of the degrees of freedom.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

struct RepeatedMeasuresAnovaParameters;

// The tables of effects.
constexpr int32_t kBetweenSubjectsEffects = 1;
constexpr int32_t kWithinSubjectsEffectsGrouped = 2;
constexpr int32_t kWithinSubjectsEffects = 3;

// The epsilons from the m x m covariance matrix (any scale), with g groups
// (1 without grouping): each above 1 made 1; Huynh-Feldt's is not bounded
// below.
void ComputeRepeatedMeasuresEpsilons(RepeatedMeasuresAnovaParameters& params);
// The epsilons of a covariance matrix of k variables (row i at
// covariance + i * stride), n subjects and g groups, unbounded.
void RepeatedMeasuresEpsilons(const double* covariance, int32_t stride, int32_t k, int32_t n, int32_t g,
                              double& gg, double& hf);
void WriteRepeatedMeasuresAnovaSphericity(const RepeatedMeasuresAnovaParameters& params);
void WriteRepeatedMeasuresAnovaEffects(const RepeatedMeasuresAnovaParameters& params, int32_t kind);
// One row: the label, the sum of squares, its degrees of freedom and the
// mean square and degrees of freedom of its error term; with corrections
// the Greenhouse-Geisser and Huynh-Feldt lines below the uncorrected one;
// showF for an effect (an error row has no F).
void WriteRepeatedMeasuresAnovaEffectRow(const RepeatedMeasuresAnovaParameters& params, WideView label, double ss,
                                         double errorMs, int32_t df, int32_t errorDf, bool corrections, bool showF);
