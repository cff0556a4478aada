// The estimated marginal means of the general linear model: of every level
// of each factor and of every cell, covariates at their overall means and
// cells weighted equally, from the full model's dummy-coded coefficients;
// their standard errors and those of the differences between two levels of
// a factor, in analysis of covariance adjusted through the inverse of the
// within-group sums of squares and products of the covariates.
//
// Written per level and cell (FactorLevel): userMean the marginal mean,
// userError its standard error, userFactor the part of its squared
// standard error, in units of the residual variance, that does not depend
// on the covariates. pairSe[f] element MatrixIndex(i, j, L + 1) is the
// standard error of the difference of levels i and j of factor f.
#pragma once

#include "app/procedures/regression/glm_parameters.h"

// What the fit does before the estimation when there are covariates: each
// covariate's sum over the cases becomes its mean, and each level's and
// cell's sums their means; with the interaction a factor level's covariate
// means are then the unweighted means of its cells'.
void TakeCovariateMeans(GeneralLinearModelParameters& p);

// The within-group matrix (groups: the cells with the interaction, else
// the levels of the first factor there is) and its inverse into
// withinCovariateInverse; false, leaving it nil, when it has none.
bool InvertWithinCovariateMatrix(GeneralLinearModelParameters& p);
void ComputeMarginalMeans(GeneralLinearModelParameters& p);
void ComputeMarginalMeanErrors(GeneralLinearModelParameters& p);
void AdjustMarginalMeanErrors(GeneralLinearModelParameters& p);
void ComputePairErrors(GeneralLinearModelParameters& p);
void ComputeAdjustedPairErrors(GeneralLinearModelParameters& p);

// The calls above in their order, the pairSe matrices allocated between
// them; false after the out-of-memory message.
bool ComputeGeneralLinearModelMeans(GeneralLinearModelParameters& p);
