// The least-squares estimation of the general linear model over the design
// in the column store: the type III sum of squares of every term (the
// model without the term against the full model, in effect coding), the
// full model's residual statistics, its dummy-coded coefficients with
// standard errors, t and P, and then the marginal means.
#pragma once

#include "app/procedures/regression/fit_reduced_model.h"
#include "app/procedures/regression/glm_parameters.h"

// The coefficient arrays [0..p] and the cross-product matrix (p + 2)^2,
// zeroed, matrixWidth p + 2; false after the out-of-memory message.
bool AllocateGeneralLinearModelArrays(GeneralLinearModelParameters& p);

// False only when the user stopped or memory ran out (after the message).
// True when the estimation ended, completely or at a singular system: a
// reduced or the full model (the fields not reached keep their values,
// totalSS stays 0) or a tolerance regression (the standard errors from that
// coefficient on stay 0).
bool EstimateGeneralLinearModel(GeneralLinearModelParameters& p);
