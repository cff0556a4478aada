// The result page of logistic and probit regression, written from a filled
// LogisticParameters record between BeginReport and EndReport: the
// variables, the selection method, the sample, the overall fit with the
// Cox and Snell and Nagelkerke R squared, the coefficients with their Wald
// tests, the odds ratios, the Hosmer-Lemeshow test with its table, the
// classification table and the area under the ROC curve (logistic), or the
// effective doses with their Fieller limits (probit), and the save links.
#pragma once

#include <cstdint>

#include "app/procedures/regression/logistic_parameters.h"

// The page's tables are this wide.
constexpr int32_t kLogisticReportWidth = 500;

void WriteLogisticRegressionReport(LogisticParameters& params);
// The 2 x 2 table counts[observed][predicted] with the percentages
// correct (caseCount, outcome0Count and outcome1Count of the record).
void WriteClassificationTable(const LogisticParameters& params, const int32_t (&counts)[2][2]);
// The effective doses of the probit model with their 95% limits; sets
// fiellerFailed. Nothing with fewer than 3 dose groups.
void WriteProbitDoseTable(LogisticParameters& params);
// One dose value; grey when its row lies outside the observed doses.
void WriteDoseCell(double value, int32_t digits, bool outside);

// The effective dose of probability p on the analysis scale (the log10
// of dose plus offset with logDose): false when the slope is almost zero.
bool ProbitEffectiveDose(const LogisticParameters& params, double p, double& x);
// Its 95% limits on the analysis scale: the Fieller interval, or, when
// fiellerFailed is set, the interval at g = 0 (the delta method's,
// widened by the heterogeneity factor). False when there are none (the
// slope almost zero, Sxx below 1e-6, a square root of a negative number).
// The dose-response graph's band calls it too.
bool ProbitDoseLimits(const LogisticParameters& params, double p, double& lower, double& upper);
// The same limits around the dose x on the analysis scale (the effective
// dose of the probability its fitted value gives).
bool ProbitDoseLimitsAt(const LogisticParameters& params, double x, double& lower, double& upper);
// The Cox and Snell and Nagelkerke R squared of a fit of n cases, each
// the largest double when it cannot be had: 1 - e^((D1 - D0) / n) and
// that over 1 - e^(-D0 / n), each one exponent so that neither underflows
// to its limit in a large sample.
void LogisticRSquared(double minus2LogLikelihood, double minus2LogLikelihoodNull, int32_t n, double& coxSnell,
                      double& nagelkerke);
