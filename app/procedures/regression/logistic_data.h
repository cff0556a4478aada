// The data reading of logistic and probit regression: the worksheet rows
// turned into the cases of a binary-response model, each with its outcome
// (0 or 1) and the values of the design columns, written column by column
// into the column store.
//
// Two layouts: case data, one row per case with a dependent variable coded
// to 0/1 and up to 24 independent variables, the categorical ones expanded
// into one dummy column per level other than the reference; and grouped
// data (probit), one row per dose with its number of cases and of
// responses, each row expanded into its cases (the responding ones first).
//
// Work vectors (cases from 1): 5 the outcome; 6 with logDose the raw value
// of the last design column; 7 and 8 the graph's observations; grouped data
// also 29, 28 and 27 for the dose, the cases and the responses of each
// accepted row. The row numbers of the work vectors receive the worksheet
// row of each case.
#pragma once

#include <cstdint>

#include "app/procedures/regression/logistic_parameters.h"

// Vectors the reading and the computation share.
constexpr int32_t kLogisticOutcomeVector = 5;
constexpr int32_t kLogisticRawDoseVector = 6;
constexpr int32_t kLogisticPlotVector = 7;
constexpr int32_t kLogisticReportId = 1170;
// The most cases a run can take: one element of the work vectors each.
constexpr int32_t kLogisticMaxCases = 1048576;

// False when the procedure stops without a report: the user stopped, or a
// grouped row was refused (its warning shown: more responses than cases, a
// negative count, more cases in all than kLogisticMaxCases). True
// otherwise; caseCount then says whether there are cases (0 also after the
// out-of-memory message, without any independent variable, or with a
// categorical variable that has no level).
bool ReadLogisticData(LogisticParameters& p);

// For tests: the nth array of the reading from now on (1 = the next)
// cannot be had; 0 clears the fault.
void FailLogisticDataAllocation(uint32_t nth);
