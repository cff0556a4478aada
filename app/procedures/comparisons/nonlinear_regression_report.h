// The results page of a nonlinear regression run, between BeginReport and
// EndReport: the variables, then either the failure page (the count, why
// the fit failed, the starting values or the values at which the model
// cannot be evaluated) or the method, the starting values, the summary, the
// estimates with their 95% intervals, the analysis of variance, the
// correlation matrix of the estimates and the save links.
//
// With as many cases as parameters (no degrees of freedom) the estimates are
// shown alone: the standard errors, intervals, residual standard deviation,
// analysis of variance and correlation matrix stay empty and one note says
// why.
#pragma once

#include "app/base/bounded_strings.h"
#include "app/procedures/comparisons/nonlinear_regression_fit.h"

constexpr int32_t kNonlinearRegressionWidth = 500;

void WriteNonlinearRegressionReport(NonlinearRegressionRecord& record);
void WriteParameterEstimateRow(const NonlinearRegressionRecord& record, WideView name, double estimate,
                               double standardError);
void WriteStartingValuesTable(const NonlinearRegressionRecord& record);
void WriteEvaluationFailureTable(const NonlinearRegressionRecord& record);
