#include "app/procedures/anova/centile_model_fit.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "app/base/long_operation.h"
#include "app/formula/checked_math.h"
#include "app/probability/probability.h"
#include "app/procedures/common/average_ranks.h"
#include "app/statsupport/work_vectors.h"

namespace {

constexpr double kLargest = std::numeric_limits<double>::max();
// Below this a fitted absolute residual counts as 0: its weight would be
// infinite.
constexpr double kSmallestResidual = 2.2204460494e-16;

// The term value at x of the term number's kind, for term numbers 1..k in
// bit order of the set.
template <typename Visit>
void ForEachTerm(ModelTermSet terms, Visit visit)
{
    int32_t number = 0;
    for (int32_t kind = 0; kind < kModelTermKinds; ++kind)
        if ((terms >> kind) & 1u) visit(kind, ++number);
}

// Term j regressed on the intercept and the other included terms, from
// the normal equations: its residual sum of squares into rj. False when
// the reduced system is singular.
bool TermResidualSquares(CentileModelFit& fit, int32_t j, int32_t m, double& rj)
{
    for (int32_t row = 0, target = 0; row <= m; ++row) {
        if (row == j) continue;
        fit.working[target][0] = fit.normal[row][j + 1];
        for (int32_t column = 0, into = 1; column <= m; ++column) {
            if (column == j) continue;
            fit.working[target][into++] = fit.normal[row][column + 1];
        }
        ++target;
    }
    double c[kModelRows] = {};
    if (!SolveModelEquations(fit.working, m - 1, c)) return false;
    double explained = 0.0;
    for (int32_t i = 0; i < m; ++i) explained += c[i] * fit.working[i][0];
    rj = fit.normal[j][j + 1] - explained;
    return true;
}

// Standard errors, VIFs, t and P of the terms (step 6 of a fit); false
// when the user stopped.
bool FitTermStatistics(CentileModelFit& fit, int32_t m, double s2, int32_t df)
{
    std::memset(fit.standardErrors, 0, sizeof fit.standardErrors);
    std::memset(fit.vif, 0, sizeof fit.vif);
    const double sumW = fit.normal[0][1];
    for (int32_t j = 1; j <= m; ++j) {
        if (PollThrottleStep()) return false;
        const double sumX = fit.normal[j][1];
        const double ssx = fit.normal[j][j + 1] - sumX * sumX / sumW;
        double se = 0.0;
        if (ssx != 0.0) {
            double tolerance = 1.0;
            if (m == 1) {
                fit.vif[j] = 1.0;
            } else {
                double rj = 0.0;
                if (!TermResidualSquares(fit, j, m, rj)) return true;
                tolerance = rj / ssx;
                fit.vif[j] = rj == 0.0 ? kLargest : std::fabs(ssx / rj);
            }
            if (tolerance != 0.0) se = std::sqrt(s2 / ssx / tolerance);
        }
        fit.standardErrors[j] = se;
        if (se != 0.0) {
            fit.t[j] = fit.coefficients[j] / se;
            TTwoSidedProbability(df, fit.t[j], fit.p[j]);
        } else {
            fit.t[j] = kLargest;
            fit.p[j] = fit.coefficients[j] == 0.0 ? 1.0 : 0.0;
        }
    }
    return true;
}

} // namespace

double ModelTermValue(int32_t kind, double x)
{
    switch (kind) {
    case 3: return CheckedLog10(x);
    case 5: return x;
    default: return CheckedPower(x, kModelExponents[kind]);
    }
}

void BuildModelTerms(CentileModelFit& fit, int32_t n, const double* x, bool initialise)
{
    if (initialise) {
        int32_t k = 0;
        ForEachTerm(fit.terms, [&](int32_t kind, int32_t number) {
            fit.exponents[number] = kModelExponents[kind];
            k = number;
        });
        fit.termCount = k;
        fit.currentCount = k;
        for (int32_t j = 0; j <= k; ++j) {
            fit.included[j] = 1;
            fit.removed[j] = 0;
            fit.termColumn[j] = j;
        }
    }
    ForEachTerm(fit.terms, [&](int32_t kind, int32_t number) {
        double* column = GetWorkVector(number);
        for (int32_t i = 1; i <= n; ++i) column[i] = ModelTermValue(kind, x[i]);
    });
}

bool SolveModelEquations(const double (&matrix)[kModelRows][kModelColumns], int32_t k, double* solution)
{
    return SolveLinearSystem(&matrix[0][0], sizeof matrix, kModelColumns, k, solution);
}

bool FitModelLeastSquares(bool weighted, const double* y, int32_t n, CentileModelFit& fit)
{
    const int32_t m = fit.currentCount;
    std::memset(fit.normal, 0, sizeof fit.normal);
    const double* columns[kModelRows] = {};
    for (int32_t c = 1; c <= m; ++c) columns[c] = GetWorkVector(fit.termColumn[c]);
    const double* weights = GetWorkVector(kWeightsVector);
    double sumWy2 = 0.0;
    double u[kModelRows];
    u[0] = 1.0;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        const double w = weighted ? weights[i] : 1.0;
        for (int32_t c = 1; c <= m; ++c) u[c] = columns[c][i];
        sumWy2 += w * y[i] * y[i];
        for (int32_t j = 0; j <= m; ++j) {
            const double uw = u[j] * w;
            double* row = fit.normal[j];
            row[0] += u[j] * w * y[i];
            for (int32_t c = 0; c <= m; ++c) row[c + 1] += u[c] * uw;
        }
    }
    fit.sumWeightedSquares = sumWy2;
    if (!SolveModelEquations(fit.normal, m, fit.coefficients)) {
        fit.coefficientsValid = 0;
        return true;
    }
    const double sumW = fit.normal[0][1];
    const double sumWy = fit.normal[0][0];
    if (!(sumWy2 - sumWy * sumWy / sumW > 0.0)) {
        fit.ssTotal = sumWy2 - sumWy * sumWy / sumW;
        return true;
    }
    // The residual and the regression sums of squares from the fitted
    // values: their difference forms (sum w y^2 - b'X'Wy and SStot - SSres)
    // lose the digits of R^2 when it is near 0 or 1.
    const double mean = sumWy / sumW;
    double ssResidual = 0.0, ssRegression = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        const double w = weighted ? weights[i] : 1.0;
        double fitted = fit.coefficients[0];
        for (int32_t c = 1; c <= m; ++c) fitted += fit.coefficients[c] * columns[c][i];
        ssResidual += w * (y[i] - fitted) * (y[i] - fitted);
        ssRegression += w * (fitted - mean) * (fitted - mean);
    }
    const int32_t df = n - m - 1;
    const double s2 = ssResidual / df;
    fit.ssResidual = ssResidual;
    fit.ssRegression = ssRegression;
    fit.ssTotal = ssResidual + ssRegression;
    fit.rSquared = ssRegression / fit.ssTotal;
    fit.adjustedRSquared = 1.0 - s2 / (fit.ssTotal / (n - 1));
    fit.r = std::sqrt(fit.rSquared);
    fit.residualSd = std::sqrt(s2);
    if (!FitTermStatistics(fit, m, s2, df)) return false;
    fit.standardErrors[0] = 0.0;
    return true;
}

bool DropCollinearTerm(CentileModelFit& fit, const double* y, int32_t n, bool weighted)
{
    int32_t worst = 0;
    double largest = 0.0;
    for (int32_t position = 1; position <= fit.currentCount; ++position) {
        if (fit.vif[position] > largest) {
            largest = fit.vif[position];
            worst = position;
        }
    }
    if (worst == 0 || largest <= kCollinearityLimit) return false;
    const int32_t term = fit.termColumn[worst];
    fit.included[term] = 0;
    fit.removed[term] = 1;
    if (--fit.currentCount == 0) return false;
    for (int32_t position = worst; position < kModelRows - 1; ++position)
        fit.termColumn[position] = fit.termColumn[position + 1];
    return FitModelLeastSquares(weighted, y, n, fit);
}

double EvaluateModel(const CentileModelFit& fit, double x)
{
    double value = fit.coefficients[0];
    int32_t position = 1;
    ForEachTerm(fit.terms, [&](int32_t kind, int32_t number) {
        if (!fit.included[number]) return;
        value += fit.coefficients[position++] * ModelTermValue(kind, x);
    });
    return value;
}

namespace {

// The unweighted fit of the initialised terms, then the collinear terms
// dropped when asked; false when the user stopped.
bool FitFirstStage(CentileModelFit& fit, const double* x, const double* y, int32_t n, bool collinearity)
{
    BuildModelTerms(fit, n, x, true);
    if (!FitModelLeastSquares(false, y, n, fit)) return false;
    if (collinearity)
        while (DropCollinearTerm(fit, y, n, false)) {}
    return !LongOperation.CancelRequested;
}

} // namespace

bool FitWeightedModel(CentileModelFit& model, const double* x, const double* y, const CentileModelFit& sdTemplate,
                      int32_t n, bool collinearity)
{
    // The absolute residuals are modelled with the SD model's terms.
    CentileModelFit residuals = sdTemplate;
    if (!FitFirstStage(model, x, y, n, collinearity)) return false;
    double* absolute = GetWorkVector(kAbsoluteResidualsVector);
    for (int32_t i = 1; i <= n; ++i) absolute[i] = std::fabs(y[i] - EvaluateModel(model, x[i]));
    if (!FitFirstStage(residuals, x, absolute, n, collinearity)) return false;
    double* weights = GetWorkVector(kWeightsVector);
    double largestFinite = 0.0;
    bool anyInfinite = false;
    for (int32_t i = 1; i <= n; ++i) {
        const double s = EvaluateModel(residuals, x[i]);
        if (s < kSmallestResidual) {
            weights[i] = kLargest;
            anyInfinite = true;
        } else {
            weights[i] = 1.0 / (s * s);
            if (weights[i] > largestFinite) largestFinite = weights[i];
        }
    }
    if (anyInfinite)
        for (int32_t i = 1; i <= n; ++i)
            if (weights[i] == kLargest) weights[i] = 1.0 + largestFinite;
    BuildModelTerms(model, n, x, false);
    return FitModelLeastSquares(true, y, n, model);
}
