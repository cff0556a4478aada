/*
 * Fits y on x by weighted least squares, as a line or a parabola, with or without an intercept.
 * FitSimpleRegression turns vector numbers into pointers for FitPass, which sums, solves, then
 * predicts each used pair and forms the errors. For automatic weights FitPass runs on y, then on
 * the absolute residuals, then on y again with the weights made from them. One scratch vector is
 * in turn residual, response, prediction and weight, so that order must hold. A false return means
 * cancelled; a fit that cannot be made returns true with ok false.
 */
#include "app/procedures/common/simple_regression.h"

#include <algorithm>
#include <cmath>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/formula/checked_math.h"
#include "app/statsupport/work_vectors.h"

namespace {

// A predicted SD below this gets no weight of its own.
constexpr double kSmallestSd = 2.2204460494e-16;

// The input of one pass. The pointers are borrowed from the work vectors and read from element 1
// to n; element 0 is not touched.
struct PassData {
    bool throughOrigin;
    bool parabola;
    int32_t n;
    const double* x;
    const double* y;
    const double* w; // none: unweighted
    double* residual;  // none: not written
    double* predicted; // none: not written; may be y itself
};

// The output of one pass. With ok false only df, the means, sxx and syy can carry results, and
// with no used pair the means stay missing.
struct PassResult {
    int32_t df = 0;
    bool ok = false;
    double meanX = kMissingReal, meanY = kMissingReal, sxx = 0.0, syy = 0.0;
    double seSlope = 0.0, seIntercept = 0.0, rSquared = 0.0;
    double slope = 0.0, intercept = 0.0, quadratic = 0.0;
    double residualSd = 0.0, ssResidual = 0.0, ssRegression = 0.0;
    bool coefficientsWritten = false;
    bool standardErrorsWritten = false;
};

// Esc polled through the shared throttle, or a cancel already recorded.
bool Stopped() { return PollThrottleStep() || LongOperation.CancelRequested; }

// Every loop of FitPass asks this same question, so the count, the sums and the residuals cover
// the same pairs.
bool Used(const PassData& d, int32_t i)
{
    if (d.x[i] == kMissingReal || d.y[i] == kMissingReal) return false;
    // A weight that is missing, not a number or not positive carries no
    // observation: counting it would raise the degrees of freedom.
    return d.w == nullptr || (d.w[i] > 0.0 && d.w[i] != kMissingReal && std::isfinite(d.w[i]));
}

double Weight(const PassData& d, int32_t i) { return d.w ? d.w[i] : 1.0; }

// One row of the parabola's normal equations over (c, b, a | right side),
// indexed 1..4 as the elimination names them.
struct Row {
    // Element 0 is unused padding.
    double e[5];
};
void Subtract(Row& target, const Row& source, double factor)
{
    for (int k = 1; k <= 4; ++k) target.e[k] -= factor * source.e[k];
}

// The parabola on u = x - meanX and dy = y - meanY: dy = a' + b' u + c' u^2.
bool SolveCentredParabola(double su4, double su3, double su2, double su, double w, double su2y, double suy,
                          double sdy, double& a, double& b, double& c)
{
    // The unknowns stand in the order c, b, a, so the elimination leaves A with a alone, B with b
    // and a, and C with all three. For x = -1, 0, 1 and y = 1, 0, 1 the rows start as (2, 0, 2 |
    // 2/3), (0, 2, 0 | 0), (2, 0, 3 | 0) and end with a = -2/3, b = 0, c = 1.
    Row A{{0, su4, su3, su2, su2y}}, B{{0, su3, su2, su, suy}}, C{{0, su2, su, w, sdy}};
    // A zero pivot is met by a swap instead of a division: x placed evenly about its mean makes
    // su3 zero, and the row that already lacks the term simply becomes A.
    if (A.e[1] != 0.0) {
        if (B.e[1] == 0.0) std::swap(A, B);
        else Subtract(A, B, A.e[1] / B.e[1]);
    }
    if (B.e[1] != 0.0) {
        if (C.e[1] == 0.0) std::swap(B, C);
        else Subtract(B, C, B.e[1] / C.e[1]);
    }
    if (A.e[2] != 0.0) {
        if (B.e[2] == 0.0) std::swap(A, B);
        else Subtract(A, B, A.e[2] / B.e[2]);
    }
    // A singular system divides by zero here; the finite check below turns that into a refusal.
    a = A.e[4] / A.e[3];
    b = (B.e[4] - a * B.e[3]) / B.e[2];
    c = (C.e[4] - a * C.e[3] - b * C.e[2]) / C.e[1];
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

// y = b x + c x^2 from the uncentred sums of v = x / scale, by Cramer's
// rule on the two normal equations.
bool SolveOriginParabola(double sv2, double sv3, double sv4, double svy, double sv2y, double scale, double& b,
                         double& c)
{
    const double determinant = sv2 * sv4 - sv3 * sv3;
    // The determinant is compared with the product it is subtracted from, so the test does not
    // depend on the size of the weights. Written as a negation, it refuses a NaN as well.
    if (!(std::fabs(determinant) > 1e-14 * sv2 * sv4)) return false;
    // The fit was made in v = x / scale, so b is divided by scale once and c twice.
    b = (svy * sv4 - sv3 * sv2y) / determinant / scale;
    c = (sv2 * sv2y - sv3 * svy) / determinant / (scale * scale);
    return std::isfinite(b) && std::isfinite(c);
}

// One fitting pass; false when the user cancelled.
bool FitPass(const PassData& d, PassResult& r)
{
    // The caller may pass a result already filled by an earlier pass, so nothing of it may
    // survive.
    r = PassResult{};
    r.ok = true;
    int32_t m = 0;
    double W = 0.0, sx = 0.0, sy = 0.0, sxx2 = 0.0, syy2 = 0.0, sxy2 = 0.0;
    for (int32_t i = 1; i <= d.n; ++i) {
        if (!Used(d, i)) continue;
        const double w = Weight(d, i), x = d.x[i], y = d.y[i];
        ++m;
        W += w;
        sx += w * x;
        sy += w * y;
        sxx2 += w * x * x;
        syy2 += w * y * y;
        sxy2 += w * x * y;
    }
    // This is the reported df, which ignores the quadratic term; the error uses residualDf further
    // down. Ten pairs and a parabola with intercept give df 8 but residualDf 7.
    r.df = d.throughOrigin ? m - 1 : m - 2;
    if (m == 0) {
        r.ok = false;
        return true;
    }
    const double mx = sx / W, my = sy / W;
    r.meanX = mx;
    r.meanY = my;
    double sxy = 0.0, su = 0.0, su3 = 0.0, su4 = 0.0, su2y = 0.0, sdy = 0.0;
    double scale = 0.0;
    // The first two distinct x seen; a third makes the parabola possible.
    double firstX = 0.0, secondX = 0.0;
    // Counts up to three only: x = 1, 1, 2, 3 moves it through 1, 1, 2, 3, repeats being passed
    // over.
    int32_t distinct = 0;
    for (int32_t i = 1; i <= d.n; ++i) {
        if (Stopped()) return false;
        if (!Used(d, i)) continue;
        const double w = Weight(d, i), x = d.x[i];
        const double dx = x - mx, dy = d.y[i] - my;
        r.sxx += w * dx * dx;
        r.syy += w * dy * dy;
        sxy += w * dx * dy;
        if (!d.parabola) continue;
        su += w * dx;
        su3 += w * dx * dx * dx;
        su4 += w * dx * dx * dx * dx;
        su2y += w * dx * dx * dy;
        sdy += w * dy;
        scale = std::max(scale, std::fabs(x));
        if (distinct == 0) {
            firstX = x;
            distinct = 1;
        } else if (distinct == 1 && x != firstX) {
            secondX = x;
            distinct = 2;
        } else if (distinct == 2 && x != firstX && x != secondX) {
            distinct = 3;
        }
    }
    // No spread in x leaves the slope undefined, and none in y would make rSquared 0/0. The means
    // and sums found so far still reach the caller.
    if (r.sxx == 0.0 || r.syy == 0.0 || (d.parabola && distinct < 3)) {
        r.ok = false;
        return true;
    }
    // The coefficients, and the centred ones the parabola predicts with.
    double a = 0.0, b = 0.0, c = 0.0;
    double ca = 0.0, cb = 0.0, cc = 0.0;
    if (d.parabola && !d.throughOrigin) {
        if (!SolveCentredParabola(su4, su3, r.sxx, su, W, su2y, sxy, sdy, ca, cb, cc)) {
            r.ok = false;
            return true;
        }
        c = cc;
        // Multiplying out my + ca + cb (x - mx) + cc (x - mx)^2 gives these. With mx = 2, my + ca
        // = 4, cb = 3 and cc = 1 they are b = -1 and a = 2, and x = 2 gives 2 - 2 + 4 = 4 again.
        b = cb - 2.0 * cc * mx;
        a = my + ca - cb * mx + cc * mx * mx;
    } else if (d.parabola) {
        // Dividing by the largest |x| keeps v within -1..1, so its fourth powers cannot overflow.
        // Scale is above 0 here because three distinct x were found.
        double sv2 = 0.0, sv3 = 0.0, sv4 = 0.0, svy = 0.0, sv2y = 0.0;
        for (int32_t i = 1; i <= d.n; ++i) {
            if (!Used(d, i)) continue;
            const double w = Weight(d, i), v = d.x[i] / scale, y = d.y[i];
            sv2 += w * v * v;
            sv3 += w * v * v * v;
            sv4 += w * v * v * v * v;
            svy += w * v * y;
            sv2y += w * v * v * y;
        }
        if (!SolveOriginParabola(sv2, sv3, sv4, svy, sv2y, scale, b, c)) {
            r.ok = false;
            return true;
        }
    } else if (!d.throughOrigin) {
        const double cr = sxy / std::sqrt(r.sxx * r.syy);
        r.rSquared = cr * cr;
        b = sxy / r.sxx;
        a = (sy - b * sx) / W;
    } else {
        b = sxy2 / sxx2;
    }
    r.slope = b;
    r.intercept = a;
    r.quadratic = c;
    r.coefficientsWritten = true;
    const bool centredForm = d.parabola && !d.throughOrigin;
    for (int32_t i = 1; i <= d.n; ++i) {
        if (Stopped()) return false;
        if (!Used(d, i)) continue;
        const double x = d.x[i];
        double predicted = 0.0;
        if (centredForm) {
            // The centred coefficients are used because a, b x and c x^2 nearly cancel when x is
            // far from 0, which would spoil the residuals.
            const double u = x - mx;
            predicted = my + ca + cb * u + cc * u * u;
        } else {
            predicted = a + b * x + c * x * x;
        }
        // The residual must be taken before the prediction is stored, since predicted may be the
        // same array as y.
        const double e = d.y[i] - predicted;
        r.ssResidual += Weight(d, i) * e * e;
        if (d.residual) d.residual[i] = e;
        if (d.predicted) d.predicted[i] = predicted;
    }
    const int32_t residualDf = d.throughOrigin ? (d.parabola ? m - 2 : m - 1) : (d.parabola ? m - 3 : m - 2);
    r.standardErrorsWritten = !d.parabola;
    if (d.throughOrigin) {
        r.ssRegression = syy2 - r.ssResidual;
        // The residuals are set against the spread about the mean, so this can be negative: x = 1,
        // 2, 3 with y = 3, 2, 1 leaves 6.857 against syy = 2, giving -2.43. The regression sum
        // above is taken about zero instead, 14 - 6.857.
        r.rSquared = 1.0 - r.ssResidual / r.syy;
    } else {
        r.ssRegression = r.syy - r.ssResidual;
        if (d.parabola) r.rSquared = r.ssRegression / r.syy;
    }
    if (residualDf <= 0) {
        // No degrees of freedom are left for the error: no estimate of it.
        r.residualSd = kMissingReal;
        if (r.standardErrorsWritten) r.seSlope = r.seIntercept = kMissingReal;
        // The intercept is fixed at 0 here, not estimated, so its error is 0 even when that of the
        // slope is missing.
        if (d.throughOrigin && r.standardErrorsWritten) r.seIntercept = 0.0;
        return true;
    }
    r.residualSd = CheckedSqrt(r.ssResidual / residualDf);
    if (d.parabola) return true;
    if (d.throughOrigin) {
        r.seSlope = CheckedSqrt(r.ssResidual / sxx2 / residualDf);
        r.seIntercept = 0.0;
    } else {
        r.seSlope = r.residualSd / CheckedSqrt(r.sxx);
        // For x = 1, 2, 3 unweighted, mx = 2, sxx = 2 and W = 3, so the factor is sqrt(2 + 1/3) =
        // 1.53.
        r.seIntercept = r.residualSd * CheckedSqrt(mx * mx / r.sxx + 1.0 / W);
    }
    return true;
}

// Work vector 26 from |residual| of the unweighted fit to the weights
// 1/SD^2; false when the user cancelled.
bool MakeAutomaticWeights(PassData d, double* scratch, bool& firstOk, PassResult& first)
{
    // Pairs the fit skips keep the missing value, which excludes them from the second fit and from
    // the weights. d is a copy, so the caller's own output vectors are not written by these trial
    // fits.
    for (int32_t i = 1; i <= d.n; ++i) scratch[i] = kMissingReal;
    d.w = nullptr;
    d.residual = scratch;
    d.predicted = nullptr;
    if (!FitPass(d, first)) return false;
    firstOk = first.ok;
    if (!first.ok) return true;
    for (int32_t i = 1; i <= d.n; ++i)
        if (scratch[i] != kMissingReal) scratch[i] = std::fabs(scratch[i]);
    PassData spread = d;
    spread.y = scratch;
    spread.residual = nullptr;
    spread.predicted = scratch;
    PassResult second;
    if (!FitPass(spread, second)) return false;
    double largest = 0.0;
    bool setAside = false;
    for (int32_t i = 1; i <= d.n; ++i) {
        if (scratch[i] == kMissingReal) continue;
        // Residuals without spread (an exact fit, or equal ones) say the SD
        // is the same everywhere: equal weights.
        if (!second.ok) {
            scratch[i] = 1.0;
            continue;
        }
        if (scratch[i] >= kSmallestSd) {
            scratch[i] = 1.0 / (scratch[i] * scratch[i]);
            largest = std::max(largest, scratch[i]);
        } else {
            // Weights made above are positive, so -1 can mark the rows that must wait until the
            // largest is known. Predicted SDs 0.5, 2 and -0.1 give 4, 0.25 and then 5.
            scratch[i] = -1.0;
            setAside = true;
        }
    }
    if (setAside)
        for (int32_t i = 1; i <= d.n; ++i)
            if (scratch[i] == -1.0) scratch[i] = 1.0 + largest;
    return true;
}

double* VectorOrNone(int32_t vector)
{
    // A number outside the range counts as none, so such a weight vector gives an unweighted fit.
    return vector >= 1 && vector <= kWorkVectorCount ? GetWorkVector(vector) : nullptr;
}

} // namespace

// On cancel ok is false and df 0, and the residual and predicted vectors may be partly rewritten.
bool FitSimpleRegression(bool throughOrigin, int32_t model, int32_t n, int32_t xVector, int32_t yVector,
                         bool autoWeight, int32_t weightVector, int32_t residualVector, int32_t predictedVector,
                         int32_t& df, bool& ok, double& meanX, double& meanY, double& sxx, double& syy,
                         double& seSlope, double& seIntercept, double& rSquared, double& slope, double& intercept,
                         double& quadratic, double& residualSd, double& ssResidual, double& ssRegression)
{
    quadratic = 0.0;
    residualSd = 0.0;
    ok = false;
    df = 0;
    PassData d{throughOrigin, model == kParabolaModel, std::max(n, 0), VectorOrNone(xVector),
               VectorOrNone(yVector), nullptr, VectorOrNone(residualVector), VectorOrNone(predictedVector)};
    if (!d.x || !d.y) return true;
    PassResult r;
    if (autoWeight) {
        double* scratch = GetWorkVector(kAutoWeightVector);
        bool firstOk = false;
        if (!MakeAutomaticWeights(d, scratch, firstOk, r)) return false;
        // When the first fit fails, r already holds its df, means and sums with ok false, and
        // these are reported.
        if (firstOk) {
            d.w = scratch;
            if (!FitPass(d, r)) return false;
        }
    } else {
        if (weightVector > 0) d.w = VectorOrNone(weightVector);
        if (!FitPass(d, r)) return false;
    }
    df = r.df;
    ok = r.ok;
    meanX = r.meanX;
    meanY = r.meanY;
    sxx = r.sxx;
    syy = r.syy;
    // Past this point a failed fit leaves the caller's variables alone, apart from quadratic and
    // residualSd, zeroed at the start.
    if (!r.ok) return true;
    slope = r.slope;
    intercept = r.intercept;
    quadratic = r.quadratic;
    rSquared = r.rSquared;
    residualSd = r.residualSd;
    ssResidual = r.ssResidual;
    ssRegression = r.ssRegression;
    if (r.standardErrorsWritten) {
        seSlope = r.seSlope;
        seIntercept = r.seIntercept;
    }
    return true;
}
