// The report of a Cox proportional-hazards regression, written from the
// record its computation filled (cox_computation.h): the variables, the
// selection method, the case summary with the end point's coding, the
// overall fit, the coefficients with their hazard ratios and intervals,
// the design columns left out, the baseline survival table and the link
// that saves the linear predictor. Where no model exists it says why, and
// the page stops early for too few cases for the design.
#pragma once

#include "app/base/bounded_strings.h"
#include "app/procedures/regression/cox_data.h"

// The body of the page, between BeginReport and EndReport (width 580, the
// link file). Sets fitFailed when no model is shown.
void WriteCoxRegressionReport(CoxParameters& params);

// exp(x) for a report cell: false (nothing to write) when x is above 700
// or not a number. Never sets the fits' overflow flag.
bool CoxReportExp(double x, double& value);
// The text of why the fit failed, its covariate's label filled in where
// the reason names one; empty for a fit that did not fail.
void CoxFailureText(const CoxParameters& params, WideSpan text);
