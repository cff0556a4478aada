/*
 * Fits Y on up to 24 variables from worksheet rows to saved residuals. ComputeMultipleRegression
 * prepares the names and options, compiles the texts and reads the usable cases into 1-based work
 * vectors; FitMultipleRegressionCases then fits, selects and predicts. The cases are reduced once
 * to means and centred cross products in p.moments, and every model tried during selection is
 * solved from those sums without going back to the rows. The vectors are read again for
 * predictions and for the new moments that automatic weights need. All steps share p.results,
 * where inModel and modelVariables say which variables the present fit covers, and a false result
 * from the fitting steps generally ends the run.
 */
#include "app/procedures/regression/multiple_regression_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/string_compare.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/framework/dialog_controls.h"
#include "app/framework/report_text.h"
#include "app/framework/report_links.h"
#include "app/framework/short_reports.h"
#include "app/probability/probability.h"
#include "app/procedures/common/average_ranks.h"
#include "app/procedures/common/factor_groups.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/framework_ids.h"
#include "lang/regression_ids.h"

namespace {

using P = MultipleRegressionParameters;
using Results = MultipleRegressionResults;

// Index 0 is reserved throughout: Y in the moments, the constant in the coefficients, the
// right-hand side in column 0 of an equation system. Variables and model positions therefore start
// at 1.
constexpr int32_t kRows = kMultipleRegressionRows;
constexpr int32_t kColumns = kMultipleRegressionColumns;
// Below this a fitted absolute residual gives no weight of its own.
constexpr double kTinyAbsoluteResidual = 2.2204460494E-16;
// The reading's rejects: a weight of 0 or below.
constexpr int32_t kNotPositiveReason = 8;
// Stepwise selection that enters and removes the same variables in turn
// would never end; no sound selection of 24 variables takes this many
// steps.
constexpr int32_t kMostSelectionSteps = 200;
// The rows of the moments a block of cases adds to at once.
constexpr int32_t kMomentBlock = 512;

bool Cancelled() { return LongOperation.CancelRequested; }

// --- the moments -------------------------------------------------------

// Columns 0 (Y) .. k of the cases lo..hi - 1, less a provisional centre, into
// one block laid out column by column.
void LoadBlock(const double* const* columns, const double* weights, int32_t k, int32_t lo, int32_t hi,
               const double* centre, double* block, double* w)
{
    const int32_t count = hi - lo;
    for (int32_t c = 0; c <= k; ++c) {
        const double* x = columns[c] + lo;
        // Each column keeps the full stride of kMomentBlock even in a short last block, because
        // the accumulation finds column r at r * kMomentBlock.
        double* out = block + static_cast<size_t>(c) * kMomentBlock;
        const double a = centre[c];
        for (int32_t i = 0; i < count; ++i) out[i] = x[i] - a;
    }
    for (int32_t i = 0; i < count; ++i) w[i] = weights ? weights[lo + i] : 1.0;
}

} // namespace

// Fills the weighted means and the centred products of Y (index 0) and all k variables, in or out
// of the model, so that any subset can be fitted later. Cases are at 1..n of the work vectors.
// False means a stop, with the moments still zero.
bool AccumulateRegressionMoments(bool useWeights, int32_t dependentVector, int32_t k, int32_t n,
                                 MultipleRegressionMoments& moments)
{
    std::memset(&moments, 0, sizeof moments);
    const double* columns[kRows] = {};
    columns[0] = GetWorkVector(dependentVector);
    for (int32_t v = 1; v <= k; ++v) columns[v] = GetWorkVector(v);
    const double* weights = useWeights ? GetWorkVector(kMultipleRegressionWeightVector) : nullptr;
    // The first case is the provisional centre: the sums below are then of
    // deviations small against the values, and the exact correction by the
    // mean deviation takes out what is left.
    double centre[kRows] = {};
    // Example with weights of 1: the values 10, 12, 17 are centred on 10 and become 0, 2, 7. Their
    // sum 9 gives a shift of 3 and the mean 13; their squares sum to 53, and 53 - 3 * 3 * 3 = 26
    // is the sum of squares about the mean.
    for (int32_t c = 0; c <= k; ++c) centre[c] = columns[c][1];
    std::vector<double> block(static_cast<size_t>(k + 1) * kMomentBlock);
    double w[kMomentBlock];
    double sumW = 0.0;
    double sums[kRows] = {};
    double products[kRows][kRows] = {};
    for (int32_t lo = 1; lo <= n; lo += kMomentBlock) {
        // A stop is looked for once per block here, not once per case.
        if (PollThrottleStep()) return false;
        const int32_t hi = std::min(n + 1, lo + kMomentBlock);
        const int32_t count = hi - lo;
        LoadBlock(columns, weights, k, lo, hi, centre, block.data(), w);
        for (int32_t i = 0; i < count; ++i) sumW += w[i];
        for (int32_t r = 0; r <= k; ++r) {
            double* xr = block.data() + static_cast<size_t>(r) * kMomentBlock;
            // Weighted once: the products below are of w x_r and x_s.
            double wx[kMomentBlock];
            double s = 0.0;
            for (int32_t i = 0; i < count; ++i) {
                wx[i] = w[i] * xr[i];
                s += wx[i];
            }
            sums[r] += s;
            // Four columns at a time: four sums that do not wait on each
            // other.
            int32_t c = 0;
            // Only the columns up to r are summed, since the products are symmetric. For r = 5
            // this loop takes columns 0 to 3 and the next one takes 4 and 5; for r = 2 the next
            // loop does all three.
            for (; c + 3 <= r; c += 4) {
                const double* x0 = block.data() + static_cast<size_t>(c) * kMomentBlock;
                const double* x1 = x0 + kMomentBlock;
                const double* x2 = x1 + kMomentBlock;
                const double* x3 = x2 + kMomentBlock;
                double p0 = 0.0, p1 = 0.0, p2 = 0.0, p3 = 0.0;
                for (int32_t i = 0; i < count; ++i) {
                    const double a = wx[i];
                    p0 += a * x0[i];
                    p1 += a * x1[i];
                    p2 += a * x2[i];
                    p3 += a * x3[i];
                }
                products[r][c] += p0;
                products[r][c + 1] += p1;
                products[r][c + 2] += p2;
                products[r][c + 3] += p3;
            }
            for (; c <= r; ++c) {
                const double* xc = block.data() + static_cast<size_t>(c) * kMomentBlock;
                double p = 0.0;
                for (int32_t i = 0; i < count; ++i) p += wx[i] * xc[i];
                products[r][c] += p;
            }
        }
    }
    moments.sumWeights = sumW;
    // Without a positive weight sum there is no mean to divide out. The means and products stay 0,
    // which the fit sees as a Y without variation. The negated test also catches a sum that is not
    // a number.
    if (!(sumW > 0.0)) return true;
    double shift[kRows] = {};
    for (int32_t c = 0; c <= k; ++c) {
        shift[c] = sums[c] / sumW;
        moments.means[c] = centre[c] + shift[c];
    }
    for (int32_t r = 0; r <= k; ++r)
        for (int32_t c = 0; c <= r; ++c) {
            // The sums were taken about the first case, so the part due to the distance between
            // that case and the mean comes off here. The value is then mirrored, because the fit
            // reads both halves of the matrix.
            const double value = products[r][c] - sumW * shift[r] * shift[c];
            moments.products[r][c] = moments.products[c][r] = value;
        }
    return true;
}

// Here m is the index of the last equation, not their number: a model of 3 variables passes 2.
// Column 0 of each row holds the right-hand side, the unknowns have columns 1 onwards, and
// solution[0] receives the first unknown.
bool SolveRegressionSystem(const double (*matrix)[kMultipleRegressionColumns], int32_t m, double* solution)
{
    return SolveLinearSystem(&matrix[0][0], sizeof(double) * kRows * kColumns, kColumns, m, solution);
}

namespace {

// The statistics of a position without a usable standard error.
void SetNoStandardError(Results& r, int32_t i)
{
    // With no standard error the P is decided by the coefficient alone: exactly 0 gives 1,
    // anything else gives 0. A removal by P thus takes a zero coefficient first and keeps the
    // others.
    r.standardErrors[i] = 0.0;
    r.tValues[i] = kMissingReal;
    r.pValues[i] = r.coefficients[i] == 0.0 ? 1.0 : 0.0;
    r.partialR[i] = kMissingReal;
}

// The statistics of positions from..m left missing: a position the fit
// did not reach has no t, P or partial r, never the values of an earlier
// fit or 0.
void SetUnreached(Results& r, int32_t from, int32_t m)
{
    for (int32_t i = from; i <= m; ++i) {
        r.standardErrors[i] = kMissingReal;
        r.tValues[i] = kMissingReal;
        r.pValues[i] = kMissingReal;
        r.partialR[i] = kMissingReal;
        // The caller has already set the factor at position from, so only the later ones are
        // marked here.
        if (i > from) r.vif[i] = kMissingReal;
    }
}

double Correlation(double sxy, double sxx, double syy)
{
    const double product = sxx * syy;
    // The product is 0 when either variable is constant, and the correlation is then missing
    // instead of a division by 0.
    if (!(product > 0.0)) return kMissingReal;
    return sxy / std::sqrt(product);
}

} // namespace

// Fits the variables at positions 1..m of r.modelVariables, which the caller must have filled. A
// failed solution clears solveOk and leaves before the coefficients are written; success does not
// set the flag again, so callers must have it at 1 beforehand. With m = 0 the fit is the mean of Y
// alone.
void FitMultipleRegressionModel(const MultipleRegressionMoments& moments, int32_t n, int32_t m, Results& r,
                                bool withCorrelations, double (*correlations)[kMultipleRegressionColumns])
{
    const int32_t* mv = r.modelVariables;
    const auto& M = moments.products;
    std::memset(r.crossProducts, 0, sizeof r.crossProducts);
    for (int32_t a = 1; a <= m; ++a) {
        // Row a - 1 is the normal equation of position a: its product with Y in column 0, its
        // products with the model's variables in columns 1..m.
        r.crossProducts[a - 1][0] = M[mv[a]][0];
        for (int32_t b = 1; b <= m; ++b) r.crossProducts[a - 1][b] = M[mv[a]][mv[b]];
    }
    const double syy = M[0][0];
    // The sum of squares of Y about 0, got back from the centred one by adding the weight sum
    // times the squared mean.
    r.weightedSumY2 = syy + moments.sumWeights * moments.means[0] * moments.means[0];
    double b[kRows] = {};
    if (m > 0) {
        std::memcpy(r.solverMatrix, r.crossProducts, sizeof r.solverMatrix);
        if (!SolveRegressionSystem(r.solverMatrix, m - 1, b + 1)) {
            r.solveOk = 0;
            return;
        }
    }
    double explained = 0.0;
    double constant = moments.means[0];
    for (int32_t a = 1; a <= m; ++a) {
        explained += r.crossProducts[a - 1][0] * b[a];
        // The solution comes from centred sums and has no constant, so it follows from the means.
        // With a mean of Y of 20, a coefficient of 3 and a mean of x of 5, the constant is 20 - 15
        // = 5.
        constant -= b[a] * moments.means[mv[a]];
    }
    r.coefficients[0] = constant;
    for (int32_t a = 1; a <= m; ++a) r.coefficients[a] = b[a];
    for (int32_t a = m + 1; a < kRows; ++a) r.coefficients[a] = 0.0;
    // Rounding may leave a perfect fit's residual sum a hair below 0.
    r.residualSS = std::max(0.0, syy - explained);
    // The degrees of freedom count cases, not weights. Multiplying all weights by one factor
    // scales the residual mean square and the variables' sums of squares alike, so the standard
    // errors and t values do not change.
    const int32_t df = n - m - 1;
    const double msResidual = df > 0 ? r.residualSS / df : 0.0;
    r.totalSS = syy;
    // A Y without variation has no total to divide by; R squared and the tests below are not
    // worked out for it.
    if (!(r.totalSS > 0.0)) return;
    r.regressionSS = r.totalSS - r.residualSS;
    r.rSquared = 1.0 - r.residualSS / r.totalSS;
    // Example: 12 cases, one variable, a residual sum of 20 and a total of 110. R squared is 1 -
    // 20 / 110 = 0.818; the mean squares are 20 / 10 = 2 and 110 / 11 = 10, so the adjusted value
    // is 0.8.
    r.adjustedRSquared = 1.0 - msResidual / (r.totalSS / (n - 1));
    r.multipleR = CheckedSqrt(r.rSquared);
    r.residualSd = CheckedSqrt(msResidual);

    if (withCorrelations && correlations != nullptr)
        for (int32_t i = 1; i <= m; ++i) {
            // The table is indexed by variable number, not by model position. Only the first fit
            // of the whole model asks for it, so later selection and automatic weights leave it as
            // it was.
            const int32_t vi = mv[i];
            correlations[vi][0] = Correlation(M[vi][0], M[vi][vi], syy);
            for (int32_t j = 1; j <= m; ++j) {
                const int32_t vj = mv[j];
                correlations[vi][vj] = Correlation(M[vi][vj], M[vi][vi], M[vj][vj]);
            }
        }

    std::memset(r.standardErrors, 0, sizeof r.standardErrors);
    std::memset(r.vif, 0, sizeof r.vif);
    // The constant: its sum of squares about the mean is 0.
    SetNoStandardError(r, 0);
    for (int32_t i = 1; i <= m; ++i) {
        const double ss = M[mv[i]][mv[i]];
        double tolerance = 1.0;
        if (!(ss > 0.0)) {
            SetNoStandardError(r, i);
            continue;
        }
        if (m == 1) {
            r.vif[i] = 1.0;
        } else {
            // x_i on the other positions, from the same centred sums.
            double system[kRows][kColumns] = {};
            // The equations of the other positions with x_i in the place of Y: row and column i
            // are left out and the rest closed up, which makes m - 1 equations.
            int32_t row = 0;
            for (int32_t a = 1; a <= m; ++a) {
                if (a == i) continue;
                system[row][0] = M[mv[a]][mv[i]];
                int32_t column = 1;
                for (int32_t c = 1; c <= m; ++c)
                    if (c != i) system[row][column++] = M[mv[a]][mv[c]];
                ++row;
            }
            double c[kRows] = {};
            if (!SolveRegressionSystem(system, m - 2, c)) {
                r.vif[i] = kMissingReal;
                SetUnreached(r, i, m);
                r.standardErrors[0] = 0.0;
                return;
            }
            double fitted = 0.0;
            for (int32_t l = 0; l < m - 1; ++l) fitted += system[l][0] * c[l];
            const double rss = ss - fitted;
            if (rss > 0.0) {
                // Tolerance is the share of x_i that the other variables do not explain, and the
                // inflation factor is its inverse. With ss = 40 and rss = 10 the tolerance is 0.25
                // and the factor 4.
                tolerance = rss / ss;
                r.vif[i] = ss / rss;
            } else {
                tolerance = 0.0;
                r.vif[i] = kMissingReal;
            }
        }
        // Either zero would give a standard error that is infinite or 0, and a t that means
        // nothing. A residual mean square of 0 comes from an exact fit or from no degrees of
        // freedom.
        if (tolerance == 0.0 || msResidual == 0.0) {
            SetNoStandardError(r, i);
            continue;
        }
        // Dividing by ss and then by the tolerance is dividing by rss, the variation that x_i has
        // to itself. The more the other variables overlap with it, the larger the error.
        const double se = std::sqrt(msResidual / ss / tolerance);
        r.standardErrors[i] = se;
        const double t = r.coefficients[i] / se;
        r.tValues[i] = t;
        double p = kMissingReal;
        TTwoSidedProbability(df, t, p);
        r.pValues[i] = p;
        // The partial correlation follows from t and keeps its sign: t = 2 with 12 degrees of
        // freedom gives 2 / sqrt(16) = 0.5.
        r.partialR[i] = t / std::sqrt(t * t + df);
    }
    r.standardErrors[0] = 0.0;
}

// Takes out at most one variable, the one with the largest inflation factor or the largest P, and
// refits. Callers loop on it because each removal changes the values of those that stay. True
// means that a variable went and the smaller model was fitted.
bool RemoveRegressionVariable(P& p, bool collinearityMode)
{
    Results& r = p.results;
    const int32_t m = p.modelSize;
    int32_t found = 0;
    double largest = 0.0;
    for (int32_t i = 1; i <= m; ++i) {
        const double value = collinearityMode ? r.vif[i] : std::fabs(r.pValues[i]);
        // The strict comparison leaves a tie with the earlier position.
        if (value > largest) {
            largest = value;
            found = i;
        }
    }
    if (found == 0) return false;
    if (!(largest > (collinearityMode ? kMultipleRegressionVifLimit : p.pRemove))) return false;
    const int32_t variable = r.modelVariables[found];
    r.inModel[variable] = 0;
    // A variable dropped for collinearity is barred from forward selection later. One dropped for
    // its P is not, and stepwise selection may bring it back.
    if (collinearityMode) r.excluded[variable] = 1;
    p.modelSize = m - 1;
    // The later positions move down by one, so the ascending order of the variables holds without
    // placing them anew.
    for (int32_t i = found; i < m; ++i) r.modelVariables[i] = r.modelVariables[i + 1];
    r.modelVariables[m] = 0;
    // Once the last variable has gone there is no position left to compare, and false ends the
    // caller's loop.
    if (p.modelSize == 0) return false;
    FitMultipleRegressionModel(p.moments, p.caseCount, p.modelSize, r, false, nullptr);
    return true;
}

namespace {

// Positions 1..m: the variables in the model, in ascending order.
int32_t PlaceModelVariables(Results& r, int32_t k)
{
    int32_t m = 0;
    for (int32_t v = 1; v <= k; ++v)
        if (r.inModel[v]) r.modelVariables[++m] = v;
    for (int32_t i = m + 1; i < kRows; ++i) r.modelVariables[i] = 0;
    return m;
}

// Forward (and with removal, stepwise) selection from the model of no
// variables; false on a stop.
bool SelectForward(P& p, bool stepwise)
{
    const int32_t k = p.variableCount;
    Results& r = p.results;
    for (int32_t v = 1; v <= k; ++v) r.inModel[v] = 0;
    p.modelSize = PlaceModelVariables(r, k);
    auto saved = std::make_unique<Results>();
    auto best = std::make_unique<Results>();
    for (int32_t step = 0; step < kMostSelectionSteps; ++step) {
        *saved = r;
        // Above any probability, so a value still at 2 after the pass means that no candidate came
        // below pEnter.
        double bestP = 2.0;
        const int32_t m = p.modelSize + 1;
        // Each variable outside the model is tried alone beside those already in it, and judged by
        // its own P in that larger model. The lowest P wins; of equal ones the first tried stays.
        for (int32_t v = 1; v <= k; ++v) {
            if (r.inModel[v] || r.excluded[v]) continue;
            if (PollThrottleStep()) return false;
            r.inModel[v] = 1;
            PlaceModelVariables(r, k);
            FitMultipleRegressionModel(p.moments, p.caseCount, m, r, false, nullptr);
            // A candidate whose equations have no solution has no P of its
            // own: it never enters on the P of the model before it.
            if (r.solveOk) {
                int32_t at = 1;
                while (r.modelVariables[at] != v) ++at;
                const double pv = r.pValues[at];
                if (pv < bestP && pv < p.pEnter) {
                    bestP = pv;
                    *best = r;
                }
            }
            // The snapshot undoes the whole trial: membership, positions, statistics, and a
            // solveOk that a candidate without a solution has cleared. Without it, one such
            // candidate would rule out all that follow.
            r = *saved;
        }
        if (bestP == 2.0) break;
        // The winner's complete fit was kept, so it need not be computed a second time.
        r = *best;
        p.modelSize = m;
        if (stepwise) {
            // A new variable can make earlier ones superfluous, so removal runs after each entry
            // until no P exceeds pRemove.
            while (RemoveRegressionVariable(p, false))
                if (Cancelled()) return false;
            if (Cancelled()) return false;
        }
        if (p.modelSize == k) break;
    }
    return !Cancelled();
}

// Predicted values and residuals of the current model into vectors 27 and
// 28, Y from the dependent vector.
bool StorePredictions(const P& p, int32_t dependentVector)
{
    const Results& r = p.results;
    const double* y = GetWorkVector(dependentVector);
    double* predicted = GetWorkVector(kMultipleRegressionPredictedVector);
    double* residual = GetWorkVector(kMultipleRegressionResidualVector);
    const int32_t m = p.modelSize;
    const double* x[kRows] = {};
    double mean[kRows] = {};
    for (int32_t j = 1; j <= m; ++j) {
        x[j] = GetWorkVector(r.modelVariables[j]);
        mean[j] = p.moments.means[r.modelVariables[j]];
    }
    // About the means, where the sums were taken: the constant alone
    // would bring back the digits the centring kept.
    const double centre = p.moments.means[0];
    for (int32_t i = 1; i <= p.caseCount; ++i) {
        if (PollThrottleStep()) return false;
        double value = centre;
        // The fitted value is the mean of Y plus each coefficient times the distance of x from its
        // mean. This equals the constant plus the products, so coefficients[0] is not needed here.
        for (int32_t j = 1; j <= m; ++j) value += r.coefficients[j] * (x[j][i] - mean[j]);
        predicted[i] = value;
        residual[i] = y[i] - value;
    }
    return true;
}

// The refit of the same model on new moments; false on a stop.
bool Refit(P& p, bool useWeights, int32_t dependentVector)
{
    // The moments are taken over all variables, although only those of the present model enter the
    // fit, because modelVariables refers to them by their own numbers.
    if (!AccumulateRegressionMoments(useWeights, dependentVector, p.variableCount, p.caseCount, p.moments))
        return false;
    FitMultipleRegressionModel(p.moments, p.caseCount, p.modelSize, p.results, false, nullptr);
    return StorePredictions(p, dependentVector);
}

// The automatic weights: the absolute residuals regressed on the model,
// each case weighted by 1 over its fitted absolute residual squared, and Y
// refitted with those weights. False on a stop.
bool ApplyAutomaticWeights(P& p)
{
    const int32_t n = p.caseCount;
    double* w = GetWorkVector(kMultipleRegressionWeightVector);
    const double* residual = GetWorkVector(kMultipleRegressionResidualVector);
    // The weight vector first serves as the Y of the helper regression. The absolute values must
    // be copied before the refit, which overwrites the residual vector.
    for (int32_t i = 1; i <= n; ++i) w[i] = std::fabs(residual[i]);
    if (!Refit(p, false, kMultipleRegressionWeightVector)) return false;
    const double* s = GetWorkVector(kMultipleRegressionPredictedVector);
    double largest = -1.0;
    for (int32_t i = 1; i <= n; ++i) {
        if (s[i] < kTinyAbsoluteResidual) continue;
        // Fitted absolute residuals of 0.5 and 2 give weights of 4 and 0.25; a case fitted at 0 or
        // below gets 4 + 1 = 5. This takes two passes, because the largest weight is known only
        // after all cases have been seen.
        w[i] = 1.0 / (s[i] * s[i]);
        largest = std::max(largest, w[i]);
    }
    // Every case without a weight of its own gets more than the largest;
    // when no case has one (an exact fit) all weigh the same.
    const double tinyWeight = largest > 0.0 ? largest + 1.0 : 1.0;
    for (int32_t i = 1; i <= n; ++i)
        if (s[i] < kTinyAbsoluteResidual) w[i] = tinyWeight;
    p.hasWeights = 1;
    // Y is fitted again with the finished weights, which also replaces the helper regression's
    // predictions and residuals. The choice of variables stays the one made without weights.
    return Refit(p, true, kMultipleRegressionDependentVector);
}

} // namespace

// False means a stop; true with solveOk at 0 means that the equations had no solution. The whole
// model is fitted first, even for forward selection, because the correlations and the collinearity
// check need it.
bool FitMultipleRegressionCases(P& p)
{
    const int32_t k = p.variableCount;
    const int32_t n = p.caseCount;
    Results& r = p.results;
    r.solveOk = 1;
    for (int32_t i = 0; i < kRows; ++i) {
        r.inModel[i] = i <= k ? 1 : 0;
        r.excluded[i] = 0;
        r.modelVariables[i] = i <= k ? i : 0;
        for (int32_t j = 0; j < kColumns; ++j) p.correlations[i][j] = kMissingReal;
    }
    p.modelSize = k;
    p.linkFilePath[0] = 0;
    if (!AccumulateRegressionMoments(p.hasWeights != 0, kMultipleRegressionDependentVector, k, n, p.moments))
        return false;
    FitMultipleRegressionModel(p.moments, n, k, r, true, p.correlations);
    const bool selectsForward = p.selectionMethod == kSelectForward || p.selectionMethod == kSelectStepwise;
    if (!r.solveOk) {
        // Without a solution of the whole model there is nothing to remove
        // from: the report says so. Forward selection starts from no
        // variable, and a candidate without a solution never enters.
        if (!selectsForward) return !Cancelled();
        // The failed whole model must not count against the forward search, which copies this flag
        // into its snapshot and restores it after each candidate.
        r.solveOk = 1;
    } else {
        // Collinear variables go before the selection by P, since their inflated standard errors
        // would distort the P values it compares.
        while (RemoveRegressionVariable(p, true))
            if (Cancelled()) return false;
    }
    switch (p.selectionMethod) {
    case kSelectBackward:
        while (RemoveRegressionVariable(p, false))
            if (Cancelled()) return false;
        break;
    case kSelectForward:
    case kSelectStepwise:
        if (!SelectForward(p, p.selectionMethod == kSelectStepwise)) return false;
        break;
    default: break;
    }
    if (Cancelled()) return false;
    if (!r.solveOk) return true;
    if (!StorePredictions(p, kMultipleRegressionDependentVector)) return false;
    if (p.autoWeight && p.modelSize > 0 && !ApplyAutomaticWeights(p)) return false;
    if (!r.solveOk) return true;
    // The file comes last, when the residual and predicted vectors hold the final model, after any
    // automatic weighting. WorkRowNumbers ties each case to its worksheet row.
    SaveLinkValuesFile(WideSpan(p.linkFilePath, kPathCapacity + 1), IDS_TITLE_MULTIPLE_REGRESSION,
                       WideView(u"MREGR"), n, WorkRowNumbers, kMultipleRegressionResidualVector,
                       kMultipleRegressionPredictedVector, true, true, r.residualSd);
    return !Cancelled();
}

// --- reading ---------------------------------------------------------------

namespace {

// The compiled texts of one run, each with the rows of the block being read. variables[v] belongs
// to name slot v and fills work vector v + 1.
struct Expressions {
    FactorExpression filter;
    FactorExpression dependent;
    FactorExpression weight;
    FactorExpression variables[kMultipleRegressionMaxVariables];
};

// Empty slots closed up, the names kept in their order; k.
int32_t CloseUpSlots(P& p)
{
    int32_t k = 0;
    for (int32_t slot = 0; slot < kMultipleRegressionMaxVariables; ++slot) {
        if (!IsFactorTextUsed(WideView(p.independentNames[slot]))) {
            p.independentNames[slot][0] = 0;
            continue;
        }
        // With slots 0 and 2 in use, the name in slot 2 moves to slot 1 and the result is 2. The
        // old slot is cleared so that the name does not appear twice.
        if (slot != k) {
            std::memcpy(p.independentNames[k], p.independentNames[slot], sizeof p.independentNames[slot]);
            std::memset(p.independentNames[slot], 0, sizeof p.independentNames[slot]);
        }
        ++k;
    }
    return k;
}

// Done says only that the reading reached the last row; the number of cases may still be 0.
enum class ReadOutcome { Done, Stopped };

// The cases into the work vectors; the rows of weights of 0 or below
// collected (their cases kept).
ReadOutcome ReadCases(P& p, Expressions& e, std::vector<int32_t>& badWeights)
{
    const int32_t k = p.variableCount;
    double* y = GetWorkVector(kMultipleRegressionDependentVector);
    double* w = GetWorkVector(kMultipleRegressionWeightVector);
    double* x[kMultipleRegressionMaxVariables] = {};
    for (int32_t v = 0; v < k; ++v) x[v] = GetWorkVector(v + 1);
    WCHAR text[kNameCapacity] = {};
    double values[kMultipleRegressionMaxVariables] = {};
    int32_t n = 0;
    const bool dependentUsed = IsFactorTextUsed(WideView(p.dependentName));
    for (int32_t first = 1; first <= LastUsedRow; first += static_cast<int32_t>(kRowBlockSize)) {
        const uint32_t count =
            static_cast<uint32_t>(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
        e.filter.rows.Read(first, count);
        e.dependent.rows.Read(first, count);
        if (p.hasWeights) e.weight.rows.Read(first, count);
        for (int32_t v = 0; v < k; ++v) e.variables[v].rows.Read(first, count);
        for (uint32_t i = 0; i < count; ++i) {
            if (PollThrottleStep()) return ReadOutcome::Stopped;
            // A row counts only if it passes the filter and has a number for Y, for the weight if
            // there is one, and for every variable. One gap drops the whole row, so all vectors
            // keep the same case at the same index.
            if (!e.filter.rows.Condition(i)) continue;
            double yi = 0.0, wi = 1.0;
            if (!dependentUsed || !e.dependent.rows.Number(i, yi, WideSpan(text, kNameCapacity))) continue;
            if (p.hasWeights && !e.weight.rows.Number(i, wi, WideSpan(text, kNameCapacity))) continue;
            bool missing = false;
            for (int32_t v = 0; v < k && !missing; ++v)
                missing = !e.variables[v].rows.Number(i, values[v], WideSpan(text, kNameCapacity));
            if (missing) continue;
            ++n;
            const int32_t row = first + static_cast<int32_t>(i);
            WorkRowNumbers[n] = row;
            y[n] = yi;
            if (p.hasWeights) {
                w[n] = wi;
                if (!(wi > 0.0)) badWeights.push_back(row);
            }
            // The values wait in a buffer until the whole row has proved complete.
            for (int32_t v = 0; v < k; ++v) x[v][n] = values[v];
        }
    }
    p.caseCount = n;
    return ReadOutcome::Done;
}

void WriteNoDataPage(const P& p)
{
    const ShortReportRow dependent{WideView(p.dependentName), IDS_LABEL_DEPENDENT_VARIABLE};
    // Under automatic weights the name is the list's entry for that choice and not a variable, so
    // the page gets an empty text.
    const ShortReportRow weights{WideView(p.autoWeight ? u"" : p.weightName), IDS_LABEL_WEIGHTS};
    const ShortReportRow filter{WideView(p.filterText), IDS_LABEL_FILTER};
    WriteNoDataModelReport(kMultipleRegressionReportId, IDS_TITLE_MULTIPLE_REGRESSION, p.caseCount, false, dependent,
                           p.independentNames, kMultipleRegressionMaxVariables - 1,
                           IDS_LABEL_INDEPENDENT_VARIABLES, weights, ShortReportRow{}, filter, ShortReportRow{});
}

} // namespace

// True does not promise a fit: a run without independent variables, or with too few cases for
// them, also returns true with modelSize still 0. False means a stop, a memory error, or a page
// already written here about invalid weights or missing data.
bool ComputeMultipleRegression(P& p)
{
    BeginLongOperation(-1, true);
    p.reportWidth = ReportValueForLanguage(580, WideView(u"ru:660"));
    p.pageWidth = p.reportWidth + 20;
    p.linkFilePath[0] = 0;
    p.caseCount = 0;
    p.modelSize = 0;
    p.variableCount = CloseUpSlots(p);
    AddVariableOrFilter(kVariablesList, WideView(p.dependentName));
    for (int32_t v = 0; v < p.variableCount; ++v) AddVariableOrFilter(kVariablesList, WideView(p.independentNames[v]));
    AddVariableOrFilter(kFiltersList, WideView(p.filterText));
    p.autoWeight = StringsEqual(WideView(p.weightName), WideView(kAutoWeightEntry)) ? 1 : 0;
    // With automatic weights this stays 0 during reading and the first fit, which are unweighted;
    // ApplyAutomaticWeights sets it once the weights exist.
    p.hasWeights = !p.autoWeight && IsFactorTextUsed(WideView(p.weightName)) ? 1 : 0;
    if (p.hasWeights) AddVariableOrFilter(kVariablesList, WideView(p.weightName));
    if (p.variableCount == 0) return true;
    if (!WorkVectorsAllocated()) {
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    auto e = std::unique_ptr<Expressions>(new (std::nothrow) Expressions);
    if (!e) {
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    std::vector<int32_t> badWeights = {0}; // the page reads rows 1..count
    // A text that does not compile reads no row: the no-data page.
    bool compiled = CompileFactorExpression(WideView(p.filterText), e->filter) &&
                    CompileFactorExpression(WideView(p.dependentName), e->dependent) &&
                    (!p.hasWeights || CompileFactorExpression(WideView(p.weightName), e->weight));
    for (int32_t v = 0; v < p.variableCount && compiled; ++v)
        compiled = CompileFactorExpression(WideView(p.independentNames[v]), e->variables[v]);
    if (compiled && ReadCases(p, *e, badWeights) == ReadOutcome::Stopped) return false;
    // One invalid weight is enough to refuse the run. The list starts with a filler entry, so a
    // size of 1 means that none was found.
    if (badWeights.size() > 1) {
        WriteInvalidRowReport(kNotPositiveReason, kMultipleRegressionReportId, IDS_TITLE_MULTIPLE_REGRESSION,
                              WideView(p.weightName), WideView(), badWeights.data(),
                              static_cast<int32_t>(badWeights.size() - 1));
        return false;
    }
    if (p.caseCount < 2) {
        WriteNoDataPage(p);
        return false;
    }
    // At least one residual degree of freedom is needed: 5 cases with 4 variables leave 5 - 4 - 1
    // = 0 and no fit is made, while 6 cases leave 1.
    if (p.caseCount - p.variableCount - 1 <= 0) return true;
    return FitMultipleRegressionCases(p);
}
