// The report of a multiple regression, written from the record its
// computation filled (multiple_regression_fit.h): the variables, the method,
// the fit statistics, the coefficients with their partial and semipartial
// correlations and VIF, the variables left out, the analysis of variance,
// the zero-order correlations, the normality of the residuals and the
// links that save the predicted values and residuals.
#pragma once

#include "app/procedures/regression/multiple_regression_fit.h"

// The body of the page, between BeginReport and EndReport; the width of
// its tables is left in params.reportWidth.
void WriteMultipleRegressionReport(MultipleRegressionParameters& params);
