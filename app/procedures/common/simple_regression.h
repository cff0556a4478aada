// The least-squares fit of one y on one x: the straight line y = a + b x,
// the line through the origin y = b x, or the parabola y = a + b x + c x^2
// (through the origin y = b x + c x^2), unweighted, weighted by a work
// vector, or weighted automatically by 1/SD^2 with the SD at each x
// estimated from the data.
//
// x, y and the weights are work vectors, elements 1..n. A pair is used
// only when neither x nor y is the missing value (and, with weights, its
// weight is a positive number); the elements of the residual and predicted
// vectors of the pairs not used are left as they were. A vector number of
// 0 or below is "none" for the weight, residual and predicted vectors.
//
// Method: the sums of squares and products are formed about the weighted
// means in a second pass; the parabola is solved on x minus its weighted
// mean (the three normal equations eliminated row by row) and its
// coefficients shifted back, so that x far from 0 (years, say) keeps its
// digits. AutoWeight fits y on x, then |residual| on x with the same model,
// and takes the weights 1/predicted^2 (a predicted SD below the machine
// epsilon gets 1 + the largest other weight); a last weighted fit gives the
// results. The weights are left in work vector 26, which the caller must
// not keep data in across the call.
//
// Results: df is the used pairs minus 2 (minus 1 through the origin) for
// both models. ok is false when x or y has no spread, or when a parabola
// has fewer than three distinct x; the coefficients are then not written.
// When the residual degrees of freedom (m - 2 for the line, m - 3 for the
// parabola, m - 1 through the origin, with m the used pairs) are 0 or
// below, the residual SD and the standard errors are the missing value.
// The standard errors of b and a are those of the straight line; through
// the origin seIntercept is 0, and the parabola does not write them.
// rSquared is centred in every model. The function is false only when the
// user cancelled.
#pragma once

#include <cstdint>

// The scratch vector of the automatic weights.
constexpr int32_t kAutoWeightVector = 26;
// model: 1 the parabola, any other value the straight line.
constexpr int32_t kParabolaModel = 1;
constexpr int32_t kStraightLineModel = 2;

bool FitSimpleRegression(bool throughOrigin, int32_t model, int32_t n, int32_t xVector, int32_t yVector,
                         bool autoWeight, int32_t weightVector, int32_t residualVector, int32_t predictedVector,
                         int32_t& df, bool& ok, double& meanX, double& meanY, double& sxx, double& syy,
                         double& seSlope, double& seIntercept, double& rSquared, double& slope, double& intercept,
                         double& quadratic, double& residualSd, double& ssResidual, double& ssRegression);
