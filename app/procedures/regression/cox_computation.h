// The computation of Cox proportional-hazards regression: the reading, the
// cases ordered by time (censored before events at one time) with their tie
// groups, the fit of the full model, the variable selection (enter,
// forward, backward, stepwise), and from the final model the baseline
// survival table, the range of the curves per profile, the linear
// predictor of every case (work vector 29, raw values) and the file behind
// the report's link that saves it.
//
// Selection: a forward or stepwise candidate whose fit fails is skipped; a
// removal whose refit fails is undone and the selection ends with the
// model before it. An exponent that overflowed in any fit of the run makes
// the model fail at the end. A model left empty by the selection gets the
// baseline survival of the model without covariates.
#pragma once

#include <cstdint>

#include "app/procedures/regression/cox_data.h"

struct CoxCaseRecord {
    double time;
    int32_t status;
    // From 0, in reading order.
    int32_t caseNumber;
};

constexpr int32_t kCoxLinearPredictorVector = 29;

// False when nothing more is to be shown (the reading stopped or reported,
// fewer than 3 cases after the no-data page, the user stopped, memory that
// could not be had); true: the report follows, fitFailed telling whether a
// model exists.
bool ComputeCoxRegression(CoxParameters& p);
// The relative risk exp(linear predictor) of profile L: a level of the
// curve factor, the other covariates at their means; meanRisk without
// curves per level.
double CoxProfileRisk(const CoxParameters& p, int32_t level);

// The sort callbacks over items from 1; the context is the record array
// (element 0 unused) or the model-column list (from element 0).
bool CompareCoxCases(void* context, uint32_t i, uint32_t j);
void SwapCoxCases(void* context, uint32_t i, uint32_t j);
bool CompareModelColumns(void* context, uint32_t i, uint32_t j);
void SwapModelColumns(void* context, uint32_t i, uint32_t j);
// The first count entries ascending; false when the user stopped.
bool SortModelColumns(int32_t* list, int32_t count);
// One backward step of the run under way; false when nothing was removed
// (or the removal was undone) and the selection ends.
bool RemoveWeakestCoxTerm(CoxParameters& p);
