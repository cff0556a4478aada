// The report of the reference interval depending on a covariate, written
// from a computed record between BeginReport and EndReport: the variables,
// the outlier test of the transformed measurements (Reed's or Tukey's), the
// model equations, the centile table with its bootstrap intervals, the
// coefficient tables of the mean and the SD model, the z-scores and the
// link that saves them; and the workbook of the fine centile table, whose
// centile cells are live formulas of the covariate cell beside them.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/procedures/anova/covariate_reference_interval.h"

struct SummaryStatisticsRecord;

// The report body.
void WriteCovariateReferenceIntervalReport(CovariateReferenceIntervalParams& params);
// Its sections. The model section is also the graphs' info pages' (width
// -1: no width).
void WriteOutlierSection(const CovariateReferenceIntervalParams& params);
void WriteModelSection(const CovariateReferenceIntervalParams& params, int32_t width);
void WriteCentileTable(CovariateReferenceIntervalParams& params);
void WriteModelCoefficientTable(const CentileModelFit& fit, int32_t n);
void WriteZScoreSection(const CovariateReferenceIntervalParams& params, const SummaryStatisticsRecord& statistics);

// The workbook of the fine table at a new temporary path (into the
// record's workbook path); false, with no file left and the path empty,
// when the Office library is missing or the file cannot be made or closed.
bool ExportCentileWorkbook(CovariateReferenceIntervalParams& params);
// The spreadsheet formula of a model at the covariate in column A of
// worksheet row `row` (counted from 0): "(b0+b1*A3-b2*A3^2...)" with every
// number the shortest text that reads back as the same double and "." as
// the decimal separator in every locale.
void BuildModelFormula(const CentileModelFit& fit, int32_t row, int32_t column, WideSpan text);
// The whole formula of centile index 0..7 at that row, transformed back.
void BuildCentileFormula(const CovariateReferenceIntervalParams& params, int32_t index, int32_t row, WideSpan text);

// The smaller writers.
void WriteModelEquation(const CentileModelFit& fit);
void FormatModelTermLabel(double exponent, WideSpan text);
// "0.01" ... "0.99", the same in every language.
void GetCentileText(int32_t index, WideSpan text);
// "90% CI", "95% CI", else "CI".
void GetBootstrapLevelLabel(int32_t level, WideSpan text);
