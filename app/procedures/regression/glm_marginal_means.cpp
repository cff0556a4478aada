/*
 * Turns the fitted coefficients into marginal means, their standard errors and the errors of
 * pairwise differences, stored in the factor levels, the cells and pairSe. TakeCovariateMeans runs
 * ahead of the estimation; the rest is driven by ComputeGeneralLinearModelMeans once the
 * coefficients and residualSd are known. The steps hand results on through the record: covariate
 * means feed the within-group matrix, its inverse and userFactor feed the adjusted errors. A
 * missing inverse does not stop the run, it only leaves the adjusted errors at zero.
 */
#include "app/procedures/regression/glm_marginal_means.h"

#include <cmath>
#include <cstring>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/matrix/matrix_value.h"
#include "app/matrix/matrix_value_inverse.h"
#include "app/procedures/regression/glm_design.h"
#include "app/statsupport/column_store.h"
#include "app/statsupport/real_arrays.h"

namespace {

using P = GeneralLinearModelParameters;

bool Exists(const P& p, int32_t array)
{
    return p.levels[array] != nullptr && p.levelCount[array] > 0;
}

// A group without cases contributes 0 rather than an infinite term.
double Inverse(int32_t count)
{
    return count > 0 ? 1.0 / count : 0.0;
}

// d' W^-1 d for d = the level's covariate means less mean (both [1..c]).
double Quadratic(const P& p, const double* means, const double* other)
{
    // The result is in units of the residual variance, so it can be added to userFactor. The
    // inverse counts covariates from 0 and the means from 1, hence the + 1. With one covariate, an
    // inverse of 0.02 and means 5 apart, q = 5 * 0.02 * 5 = 0.5.
    const int32_t c = p.covariateCount;
    const double* inverse = RealElements(p.withinCovariateInverse);
    double q = 0.0;
    for (int32_t m = 0; m < c; ++m) {
        const double dm = means[m + 1] - other[m + 1];
        for (int32_t l = 0; l < c; ++l) q += dm * inverse[m * c + l] * (means[l + 1] - other[l + 1]);
    }
    return q;
}

// Whether column k belongs to term t.
bool InTerm(const P& p, int32_t t, int32_t k)
{
    // Term 0 is the constant, and termOf also uses 0 for a factor or interaction that is not in
    // the model, so it must match no column.
    return t != 0 && ColumnSetHas(p.termColumns[t], k);
}

} // namespace

// Divides in place, so it may run only once per design read: a second call would divide the means
// again.
void TakeCovariateMeans(P& p)
{
    const int32_t c = p.covariateCount;
    if (c == 0 || p.caseCount == 0) return;
    for (int32_t m = 1; m <= c; ++m) p.covariateMeans[m] /= p.caseCount;
    for (int32_t a = 0; a < 3; ++a) {
        if (!Exists(p, a)) continue;
        for (int32_t j = 0; j < p.levelCount[a]; ++j) {
            FactorLevel& level = p.levels[a][j];
            if (level.count > 0)
                for (int32_t m = 1; m <= c; ++m) level.userArray[m] /= level.count;
        }
    }
    // From here the levels' own means are replaced, and the cells must already hold means and not
    // sums. Cell means of 4 from 10 cases and 8 from 2 give a level mean of 6, where weighting by
    // cases would give 4.67. This matches the equal weighting of cells in the marginal means.
    if (!p.hasInteraction) return;
    const int32_t l1 = p.levelCount[0];
    const int32_t l2 = p.levelCount[1];
    for (int32_t m = 1; m <= c; ++m) {
        for (int32_t i = 0; i < l1; ++i) {
            double s = 0.0;
            for (int32_t j = 0; j < l2; ++j) s += p.levels[2][l2 * i + j].userArray[m];
            p.levels[0][i].userArray[m] = s / l2;
        }
        for (int32_t j = 0; j < l2; ++j) {
            double s = 0.0;
            for (int32_t i = 0; i < l1; ++i) s += p.levels[2][l2 * i + j].userArray[m];
            p.levels[1][j].userArray[m] = s / l1;
        }
    }
}

// Sums the products of each case's deviations from its own group's covariate means, so
// TakeCovariateMeans must have run. The pass uses rowValues as its buffer and overwrites it.
bool InvertWithinCovariateMatrix(P& p)
{
    const int32_t c = p.covariateCount;
    if (c == 0) return false;
    MatrixValue* within = NewZeroMatrix(c, c);
    if (within == nullptr) return false;
    double* w = RealElements(within);
    const bool cells = p.hasInteraction != 0;
    const int32_t single = Exists(p, 0) ? 0 : 1;
    RewindColumnStore();
    double* x = p.rowValues;
    for (int32_t i = 1; i <= p.caseCount; ++i) {
        // The whole row is needed before the group can be found, since the factor columns follow
        // the covariates.
        for (int32_t k = 1; k <= p.columnCount; ++k) x[k] = ColumnStoreReadNext(k);
        const FactorLevel* group = nullptr;
        if (cells) {
            const int32_t a = StoredRowLevel(x, p.levels[0], p.levelCount[0]);
            const int32_t b = StoredRowLevel(x, p.levels[1], p.levelCount[1]);
            group = &p.levels[2][p.levelCount[1] * a + b];
        } else {
            group = &p.levels[single][StoredRowLevel(x, p.levels[single], p.levelCount[single])];
        }
        for (int32_t m = 0; m < c; ++m) {
            const double dm = x[m + 1] - group->userArray[m + 1];
            for (int32_t l = 0; l < c; ++l) w[m * c + l] += dm * (x[l + 1] - group->userArray[l + 1]);
        }
    }
    MatrixValue* inverse = nullptr;
    const bool inverted = InvertMatrixValue(within, &inverse) && inverse != nullptr;
    // Released before the outcome is looked at, so no path below has to free it.
    FreeMatrixValue(&within);
    if (!inverted || MatrixHasInvalidElement(inverse)) {
        if (inverse != nullptr) FreeMatrixValue(&inverse);
        return false;
    }
    // The record owns the inverse from here on; FreeGeneralLinearModelArrays releases it.
    p.withinCovariateInverse = inverse;
    return true;
}

// With the interaction, the cell means are built first and the levels' means are plain averages of
// them. Without it, a level's mean is put together column by column. In both cases covariates
// enter at their overall mean, columnSums divided by n.
void ComputeMarginalMeans(P& p)
{
    const double* b = p.coefficients;
    const int32_t n = p.caseCount;
    const int32_t c = p.covariateCount;
    const int32_t l1 = p.levelCount[0];
    const int32_t l2 = p.levelCount[1];
    double g0 = b[0];
    for (int32_t m = 1; m <= c; ++m) g0 += b[m] * p.columnSums[m] / n;
    double grand = g0;
    for (int32_t f = 0; f < 2; ++f)
        if (Exists(p, f))
            for (int32_t j = 0; j < p.levelCount[f] - 1; ++j) grand += b[p.levels[f][j].userIndex] / p.levelCount[f];
    if (p.hasInteraction)
        for (int32_t i = 0; i < l1 - 1; ++i)
            for (int32_t j = 0; j < l2 - 1; ++j) grand += b[p.levels[2][l2 * i + j].userIndex] / (double(l1) * l2);
    p.grandMarginalMean = grand;

    if (!p.hasInteraction) {
        for (int32_t a = 0; a < 3; ++a) {
            if (!Exists(p, a)) continue;
            const int32_t own = p.termOf[a];
            for (int32_t j = 0; j < p.levelCount[a]; ++j) {
                FactorLevel& level = p.levels[a][j];
                double mean = b[0];
                for (int32_t k = 1; k <= p.columnCount; ++k) {
                    // The level's own term is left out here because only the coefficient of this
                    // one level applies, and it is added after the loop.
                    if (InTerm(p, own, k)) continue;
                    int32_t other = 0;
                    for (int32_t f = 0; f < 2 && other == 0; ++f)
                        if (f != a && Exists(p, f) && InTerm(p, p.termOf[f], k)) other = p.levelCount[f];
                    // A column of the other factor is averaged over that factor's levels, not
                    // weighted by its cases; other columns enter at their mean in the data.
                    mean += other > 0 ? b[k] / other : b[k] * p.columnSums[k] / n;
                }
                if (level.userIndex > 0) mean += b[level.userIndex];
                level.userMean = mean;
            }
        }
        return;
    }
    for (int32_t i = 0; i < l1; ++i)
        for (int32_t j = 0; j < l2; ++j) {
            double mean = g0;
            // The last level of either factor has no column of its own, so its cells take only the
            // parts that exist; the last cell is g0 alone.
            if (i < l1 - 1) mean += b[p.levels[0][i].userIndex];
            if (j < l2 - 1) mean += b[p.levels[1][j].userIndex];
            if (i < l1 - 1 && j < l2 - 1) mean += b[p.levels[2][l2 * i + j].userIndex];
            p.levels[2][l2 * i + j].userMean = mean;
        }
    for (int32_t i = 0; i < l1; ++i) {
        double s = 0.0;
        for (int32_t j = 0; j < l2; ++j) s += p.levels[2][l2 * i + j].userMean;
        p.levels[0][i].userMean = s / l2;
    }
    for (int32_t j = 0; j < l2; ++j) {
        double s = 0.0;
        for (int32_t i = 0; i < l1; ++i) s += p.levels[2][l2 * i + j].userMean;
        p.levels[1][j].userMean = s / l1;
    }
}

// userFactor is the variance of the mean in units of the residual variance. It is stored apart
// from userError because the adjustment for covariates and the pair errors both start from it.
void ComputeMarginalMeanErrors(P& p)
{
    const double s = p.residualSd;
    const bool twoFactors = Exists(p, 0) && Exists(p, 1);
    const int32_t l1 = p.levelCount[0];
    const int32_t l2 = p.levelCount[1];
    for (int32_t a = 0; a < 3; ++a) {
        if (!Exists(p, a)) continue;
        for (int32_t j = 0; j < p.levelCount[a]; ++j) {
            FactorLevel& level = p.levels[a][j];
            double factor = 0.0;
            if (a == 2 || !twoFactors) {
                factor = Inverse(level.count);
            } else if (a == 0) {
                for (int32_t k = 0; k < l2; ++k) factor += Inverse(p.levels[2][l2 * j + k].count);
                // The mean of l2 independent cell means has the variance sum(1 / n) / l2 squared.
                // Two cells of 4 cases give (0.25 + 0.25) / 4 = 0.125, the same as 1 / 8 for equal
                // cells.
                factor /= double(l2) * l2;
            } else {
                for (int32_t k = 0; k < l1; ++k) factor += Inverse(p.levels[2][l2 * k + j].count);
                factor /= double(l1) * l1;
            }
            level.userFactor = factor;
            level.userError = s * std::sqrt(factor);
        }
    }
    if (p.covariateCount > 0) AdjustMarginalMeanErrors(p);
}

// Replaces userError by one that also counts how far the group's covariate means lie from the
// overall means; a group exactly at the overall means keeps its error.
void AdjustMarginalMeanErrors(P& p)
{
    if (p.withinCovariateInverse == nullptr) {
        // Without the inverse the adjusted errors are not known.
        for (int32_t a = 0; a < 3; ++a)
            if (Exists(p, a))
                for (int32_t j = 0; j < p.levelCount[a]; ++j) p.levels[a][j].userError = 0.0;
        return;
    }
    for (int32_t a = 0; a < 3; ++a) {
        if (!Exists(p, a)) continue;
        for (int32_t j = 0; j < p.levelCount[a]; ++j) {
            FactorLevel& level = p.levels[a][j];
            const double q = Quadratic(p, level.userArray, p.covariateMeans);
            level.userError = p.residualSd * std::sqrt(level.userFactor + q);
        }
    }
}

// Used without covariates. With two factors the difference of two level means is a difference of
// averages over cells, so the counts of the cells enter and not those of the levels.
void ComputePairErrors(P& p)
{
    const double s = p.residualSd;
    const bool twoFactors = Exists(p, 0) && Exists(p, 1);
    const int32_t l2 = p.levelCount[1];
    for (int32_t f = 0; f < 2; ++f) {
        if (!Exists(p, f) || p.pairSe[f] == nullptr) continue;
        const int32_t levels = p.levelCount[f];
        for (int32_t i = 0; i < levels; ++i)
            for (int32_t j = i + 1; j < levels; ++j) {
                double se = 0.0;
                if (twoFactors) {
                    // CellPairError: the cells of the two levels over the
                    // other factor's levels.
                    const int32_t other = p.levelCount[1 - f];
                    double sum = 0.0;
                    for (int32_t k = 0; k < other; ++k) {
                        // For factor 2 the roles turn round: k runs over factor 1 and picks the
                        // row of the cell, i and j the column.
                        const int32_t ci = f == 0 ? l2 * i + k : l2 * k + i;
                        const int32_t cj = f == 0 ? l2 * j + k : l2 * k + j;
                        sum += Inverse(p.levels[2][ci].count) + Inverse(p.levels[2][cj].count);
                    }
                    // With s = 2, two levels of the other factor and 4 cases in each cell, sum = 4
                    // * 0.25 = 1 and se = 2 * 1 / 2 = 1.
                    se = s * std::sqrt(sum) / other;
                } else {
                    const double mse = p.residualMeanSquare;
                    se = std::sqrt(mse * Inverse(p.levels[f][i].count) + mse * Inverse(p.levels[f][j].count));
                }
                // Both orders of the pair are filled, so a reader may ask for either; the diagonal
                // is not written.
                p.pairSe[f][MatrixIndex(i, j, levels + 1)] = se;
                p.pairSe[f][MatrixIndex(j, i, levels + 1)] = se;
            }
    }
}

// Reads userFactor, so ComputeMarginalMeanErrors must come first. The covariate part uses the
// distance between the two levels' means, not their distances from the overall mean. Factors of
// 0.125 each and q = 0.11 give sqrt(0.36) = 0.6, and with residualSd 2 an error of 1.2.
void ComputeAdjustedPairErrors(P& p)
{
    // The matrices then keep the values they had on entry, zeros when newly allocated.
    if (p.withinCovariateInverse == nullptr) return;
    for (int32_t f = 0; f < 2; ++f) {
        if (!Exists(p, f) || p.pairSe[f] == nullptr) continue;
        const int32_t levels = p.levelCount[f];
        for (int32_t i = 0; i < levels; ++i)
            for (int32_t j = i + 1; j < levels; ++j) {
                const FactorLevel& a = p.levels[f][i];
                const FactorLevel& b = p.levels[f][j];
                const double q = Quadratic(p, a.userArray, b.userArray);
                const double se = p.residualSd * std::sqrt(a.userFactor + b.userFactor + q);
                p.pairSe[f][MatrixIndex(i, j, levels + 1)] = se;
                p.pairSe[f][MatrixIndex(j, i, levels + 1)] = se;
            }
    }
}

bool ComputeGeneralLinearModelMeans(P& p)
{
    const bool covariates = p.covariateCount > 0;
    // The answer can be dropped because the steps below look at withinCovariateInverse itself.
    if (covariates) InvertWithinCovariateMatrix(p);
    ComputeMarginalMeans(p);
    ComputeMarginalMeanErrors(p);
    for (int32_t a = 0; a < 3; ++a) {
        if (!Exists(p, a) || p.pairSe[a] != nullptr) continue;
        const int32_t side = p.levelCount[a] + 1;
        p.pairSe[a] = NewRealArray(side * side);
        if (p.pairSe[a] == nullptr) {
            ShowOutOfMemoryError(LongOperationWindow);
            return false;
        }
        // Clears two elements beyond the square, as NewZeroedArray in the fit does. The zeros
        // matter: the diagonal, and the whole matrix when there is no inverse, are never filled
        // later.
        std::memset(p.pairSe[a], 0, sizeof(double) * static_cast<size_t>(side * side + 2));
    }
    if (covariates)
        ComputeAdjustedPairErrors(p);
    else
        ComputePairErrors(p);
    return true;
}
