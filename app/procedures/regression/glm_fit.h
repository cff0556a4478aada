// The fit of the general linear model, both analyses (two-way analysis of
// variance and analysis of covariance): the design read (glm_design.h), the
// descriptive statistics of the dependent variable and the covariates, the
// early stops the report tells apart, the collinearity check of the
// covariates, the estimation (glm_estimation.h), the predicted values and
// residuals with the file behind the save links, Levene's test on the
// absolute residuals and the test of homogeneous regression slopes.
//
// The states a run leaves (the report reads them from the record):
// - n < 2: the no-data page is written, the computation answers false;
// - the dependent variable or a covariate without spread, or n - p - 1 <= 0:
//   descriptive fields only, totalSS 0;
// - emptyCells: the interaction dropped from termCount and columnCount, no
//   model;
// - collinearCovariates: the correlations set, totalSS 0;
// - a singular estimation: totalSS 0, nothing from the solve shown;
// - complete: every field, work vector 27 the predicted values, 28 the
//   residuals, 29 the dependent variable of cases 1..n.
// leveneF and slopesF hold the largest double when not computed.
#pragma once

#include "app/procedures/regression/glm_parameters.h"

// False: no report (the user stopped, too many levels or columns, memory
// ran out, or the no-data page was written). True: the report is written
// from the record.
bool ComputeGeneralLinearModel(GeneralLinearModelParameters& p);

// The Pearson correlations of the covariates into covariateCorrelations
// ((c + 1) x (c + 1), element (m, l) at MatrixIndex(m, l, c + 1); the
// largest double where one of the two has no spread) and
// collinearCovariates for two covariates with |1 - r| < 1e-15. False when
// the user stopped or memory ran out (after the message).
bool CorrelateCovariates(GeneralLinearModelParameters& p);

// Levene's test on the absolute residuals (work vector 28) with the cells
// of two factors or the levels of one as groups; the group of case i is
// left in WorkRowNumbers[i]. Not computed (leveneF the largest double) with
// as many cases as groups or fewer.
void ComputeLeveneTest(GeneralLinearModelParameters& p);

// The covariate by factor interaction: the model with a product column of
// every covariate and every factor or interaction column against the
// model. False when the user stopped or memory ran out (after the
// message); true when computed or not computable (too few cases, a
// singular system: slopesF stays the largest double).
bool TestSlopeHomogeneity(GeneralLinearModelParameters& p);

// For tests: the next allocation of the correlation matrices fails.
void FailNextCovariateCorrelationAllocation();
