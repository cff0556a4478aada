// The computation of the reference interval depending on a covariate:
// reading and checking the covariate and the measurement, the measurement's
// transformation, the mean model fitted to it and the SD model fitted to
// its absolute residuals times sqrt(pi/2) (both by the two-stage weighted
// fit of centile_model_fit.h, collinear terms dropped), the z-scores, the
// tabulation values of the report and the workbook, and the BCa bootstrap
// limits of the tabulated centiles.
//
// Work vectors: 1 the covariate as read (then the first term column), 20
// the covariate, 21 the raw measurement, 29 the measurement (transformed in
// place), 27 the scaled absolute residuals, 25 the z-scores (sorted), 22 the
// z-scores in case order, 24 a resample's transformed measurements; 1..k,
// 26 and 28 belong to the fitting engine. Cases are in the order of the raw
// measurement from the sort on, their rows travelling with them; they stay
// in that order to the end (the report's outlier list reads vector 21 and
// the rows), the z-score graph ordering its points in arrays of its own.
//
// A fitted SD is a polynomial and may reach 0 or turn negative inside the
// covariate range: a case where it is not positive has no z-score (it is
// left out of the counts, the statistics, the normality test and the saved
// z-scores), and a centile where it is not positive is missing.
#pragma once

#include <cstdint>

#include "app/procedures/anova/covariate_reference_interval.h"

// The outcome of a computation: false when nothing should be reported (a
// page of its own was written, the user stopped, memory ran out); true,
// computed flag 0, when the data allow no fit (all measurements or all
// covariate values equal). zRecord (may be null when the z-score graph is
// not wanted) receives the z-score graph's copy of the record.
bool ComputeCovariateReferenceInterval(CovariateReferenceIntervalParams& params,
                                       CovariateReferenceIntervalParams* zRecord, bool centileGraphWanted,
                                       bool zScoreGraphWanted);
// The transformation of work vector 29 in place, the Y axis range widened
// by the raw values; false (after the invalid-row page) when a value cannot
// be transformed, or when the user stopped.
bool TransformMeasurements(CovariateReferenceIntervalParams& params);
// Round covariate values from minimum up to the first one not below the
// maximum (about `wanted` steps), as a counted array whose count is the
// highest index, and the decimals they need; null when memory ran out.
void MakeCovariateTicks(int32_t wanted, double minimum, double maximum, double*& ticks, int32_t& decimals);
// The value on the measurement's scale: the transformation undone
// (kMissingReal when the power cannot be taken).
double BackTransformValue(const CovariateReferenceIntervalParams& params, double value);
// The centile of selection index 0..7 at x from the fitted models;
// kMissingReal where the fitted SD is not positive.
double CovariateCentileAt(const CovariateReferenceIntervalParams& params, int32_t index, double x);
// The BCa limits of every tabulated and plotted centile into the record's
// limit arrays; false (no arrays) for a level other than 1 or 2, none or
// more than two centiles, or a failed bootstrap.
bool BootstrapCentileLimits(CovariateReferenceIntervalParams& params);
// The number of bootstrap statistics: the coarse and fine tabulation values
// and the 300 grid values (when the grid exists), each for every selected
// centile.
int32_t CountBootstrapStatistics(const CovariateReferenceIntervalParams& params);
// The statistic routine of the bootstrap (BootstrapStatisticProc).
void ComputeBootstrapCentiles(uint8_t phase, void* context, const double* x, const double* y, uint32_t n1,
                              uint32_t n2, bool& ok, double* statistics);
