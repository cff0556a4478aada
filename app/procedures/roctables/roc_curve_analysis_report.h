// The result page of a computed ROC curve analysis, between BeginReport and
// EndReport: the variables and group sizes, the prevalence, the area under
// the curve, the Youden index, the cost-based criterion, the summary table
// at fixed sensitivities and specificities, and the table of criterion
// values. The only record field it writes is reportWidth, which the caller
// reads when it ends the report.
#pragma once

#include <cstdint>

#include "app/procedures/roctables/roc_curve_analysis_compute.h"

void WriteRocCurveAnalysisReport(RocAnalysisParameters& p);

// The pieces of the page, for the report being written (they read its record).
// A label row with its value, "-" for a missing value.
void WriteRocValueRow(uint32_t labelId, double value, int32_t digits);
// A criterion with its sign.
void WriteRocCriterion(double criterion);
// A limit equal to the lowest value beside an estimate below every case
// (rule ">") becomes that criterion too, so that both print as ">=" it.
void AlignRocLimitWithLowestCriterion(double estimate, double& limit);
// One row of the summary table; fractions, not percent.
void WriteRocFixedLevelRow(double level, double fraction, double lower, double upper, double criterion);
// One row of the criterion table; fractions, not percent.
void WriteRocCriterionRow(double criterion, double sensitivity, double specificity);
