// The page of the general linear model (two-way analysis of variance and
// analysis of covariance) from the record ComputeGeneralLinearModel filled:
// one of three failure pages (too few cases, empty cells, no fit) or the
// full report: the sample size, Levene's test, the homogeneity of slopes,
// the type III effects, the fit summary, the marginal means with their
// Bonferroni comparisons and the cell means, or, with covariates only, the
// coefficients and the regression's analysis of variance; then the
// descriptive statistics, the normality of the residuals and the links.
#pragma once

#include <cstdint>

#include "app/procedures/regression/glm_parameters.h"

// The table width the page takes: 360 for a failure page, 450 with
// covariates only, else 600.
int32_t GeneralLinearModelReportWidth(const GeneralLinearModelParameters& p);

// Sets reportWidth (and pageWidth) and writes the body; fills
// linkContextText for the multiple-comparison graph.
void WriteGeneralLinearModelReport(GeneralLinearModelParameters& p);

// One row of the effects table: SS (a negative one as 0), df, MS, and F
// with its P against the denominator when testable (df > 0, dfDen > 0,
// df != dfDen, msDen != 0). A denominator df of -1: no mean square.
void WriteEffectTestRow(WideView name, int32_t df, double ss, int32_t dfDen, double msDen);
