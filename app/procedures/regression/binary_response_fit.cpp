#include "app/procedures/regression/binary_response_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/formula/checked_math.h"
#include "app/probability/probability.h"
#include "app/statsupport/column_store.h"
#include "support/memory.h"

namespace {

int32_t g_iterationLimit = kBinaryFitIterationLimit;

// The tolerance of the -2 log likelihood between two passes.
constexpr double kTolerance = 1e-7;
// A pivot at or below this share of its diagonal element as the pass built
// it means the column is (numerically) a combination of the ones before.
constexpr double kPivotShare = 1e-12;
// Fitted probabilities this close to 0 or 1 are treated as reached.
constexpr double kProbabilityBound = 1e-8;
// 1 / sqrt(2 pi), the normal density at 0.
constexpr double kNormalDensityAtZero = 0.39894228040143265;

template <typename T>
bool AllocateArray(T*& block, int32_t count)
{
    if (Allocate(block, static_cast<int32_t>(sizeof(T)) * count) == nullptr) return false;
    std::memset(block, 0, sizeof(T) * static_cast<size_t>(count));
    return true;
}

struct Pass {
    double minus2LogLikelihood = 0.0;
    // Every case on its own side of eta = 0: the current coefficients split
    // the outcomes exactly.
    bool allSeparated = true;
    bool anyAtBound = false;
};

// One pass over the cases at the coefficients b: the -2 log likelihood,
// the upper triangle of the information (columns 0..p) and the score
// (column p + 1) into the zeroed matrix a. False when the user stopped.
bool AccumulatePass(bool probit, int32_t n, int32_t p, const double* x, const uint8_t* isOutcome0,
                    const uint8_t* isOutcome1, const double* b, double* a, Pass& pass)
{
    const int32_t width = p + 2;
    const int32_t stride = p + 1;
    double current = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        const double* row = x + static_cast<size_t>(i) * static_cast<size_t>(stride);
        const double y1 = isOutcome1[i];
        const double y0 = isOutcome0[i];
        double eta = 0.0;
        for (int32_t j = 0; j <= p; ++j) eta += row[j] * b[j];
        double score = 0.0;
        double weight = 0.0;
        double fitted = 0.0;
        if (!probit) {
            // Both tails from the exponential of a non-positive number, so
            // neither overflows nor loses its digits near 1.
            const double e = CheckedExp(-std::fabs(eta));
            const double big = 1.0 / (1.0 + e);
            const double small = e / (1.0 + e);
            const double P = eta >= 0.0 ? big : small;
            const double Q = eta >= 0.0 ? small : big;
            const double log1pE = std::log1p(e);
            const double lnP = eta >= 0.0 ? -log1pE : eta - log1pE;
            const double lnQ = eta >= 0.0 ? -eta - log1pE : -log1pE;
            current -= 2.0 * (y1 * lnP + y0 * lnQ);
            score = y1 * Q - y0 * P;
            weight = P * Q * (y0 + y1);
            fitted = P;
        } else {
            const double P = ProbitProbability(eta);
            const double Q = 1.0 - P;
            current -= 2.0 * (y1 * CheckedLn(P) + y0 * CheckedLn(Q));
            const double z = kNormalDensityAtZero * CheckedExp(-0.5 * eta * eta);
            const double c = y0 + y1;
            const double d = y1 / c - P;
            const double pq = P * Q;
            score = c * d * z / pq;
            weight = c * z * z / pq - (z / Q - z / P - eta) * c * z * d / pq;
            fitted = NormalCumulativeProbability(eta);
        }
        if (y1 != 0.0 ? !(eta > 0.0) : !(eta < 0.0)) pass.allSeparated = false;
        if (fitted < kProbabilityBound || fitted > 1.0 - kProbabilityBound) pass.anyAtBound = true;
        for (int32_t j = 0; j <= p; ++j) {
            double* aj = a + static_cast<size_t>(j) * static_cast<size_t>(width);
            const double xw = row[j] * weight;
            aj[p + 1] += score * row[j];
            for (int32_t k = j; k <= p; ++k) aj[k] += xw * row[k];
        }
    }
    pass.minus2LogLikelihood = current;
    return true;
}

// Gauss-Jordan elimination in place, pivots on the diagonal in order, no
// exchanges (the matrix is symmetric and, at a fit, positive definite).
// Afterwards columns 0..p hold the inverse and column p + 1 the Newton
// step. False for a pivot that is not clearly positive.
bool EliminateInPlace(int32_t p, double* a)
{
    const int32_t width = p + 2;
    std::vector<double> diagonal(static_cast<size_t>(p) + 1);
    for (int32_t i = 0; i <= p; ++i) diagonal[static_cast<size_t>(i)] = a[i * width + i];
    for (int32_t i = 0; i <= p; ++i) {
        double* ai = a + static_cast<size_t>(i) * static_cast<size_t>(width);
        const double pivot = ai[i];
        const double original = diagonal[static_cast<size_t>(i)];
        if (!(original > 0.0) || !(pivot > kPivotShare * original) || !std::isfinite(pivot)) return false;
        ai[i] = 1.0;
        for (int32_t k = 0; k < width; ++k) ai[k] /= pivot;
        for (int32_t r = 0; r <= p; ++r) {
            if (r == i) continue;
            double* ar = a + static_cast<size_t>(r) * static_cast<size_t>(width);
            const double f = ar[i];
            ar[i] = 0.0;
            for (int32_t k = 0; k < width; ++k) ar[k] -= f * ai[k];
        }
    }
    return true;
}

bool Fail(LogisticFit& fit, BinaryFitFailure failure, int32_t column = 0)
{
    fit.failure = failure;
    fit.failedColumn = column;
    return false;
}

// Reads the model columns into x (column 0 the constant) and standardises
// them; false with the reason.
bool ReadAndStandardise(int32_t n, int32_t p, double* x, LogisticFit& fit)
{
    const size_t stride = static_cast<size_t>(p) + 1;
    RewindColumnStore();
    for (int32_t i = 1; i <= n; ++i) {
        double* row = x + static_cast<size_t>(i) * stride;
        row[0] = 1.0;
        for (int32_t j = 1; j <= p; ++j) row[j] = ColumnStoreReadNext(fit.modelColumns[j]);
    }
    if (ColumnStoreFailed()) return Fail(fit, BinaryFitFailure::kStoreFailed);
    for (int32_t j = 1; j <= p; ++j) {
        const int32_t column = fit.modelColumns[j];
        double sum = 0.0;
        for (int32_t i = 1; i <= n; ++i) {
            const double v = x[static_cast<size_t>(i) * stride + static_cast<size_t>(j)];
            if (!std::isfinite(v) || v == kErrorValue) return Fail(fit, BinaryFitFailure::kOutOfRange, column);
            sum += v;
        }
        double mean = sum / n;
        // The second pass about the first mean, with the correction of
        // that mean by the deviations' own sum.
        double deviations = 0.0;
        double squares = 0.0;
        bool allEqual = true;
        for (int32_t i = 1; i <= n; ++i) {
            const double d = x[static_cast<size_t>(i) * stride + static_cast<size_t>(j)] - mean;
            allEqual = allEqual && d == 0.0;
            deviations += d;
            squares += d * d;
        }
        if (allEqual) return Fail(fit, BinaryFitFailure::kConstantColumn, column);
        const double shift = deviations / n;
        mean += shift;
        const double variance = std::max(0.0, squares / n - shift * shift);
        const double sd = std::sqrt(variance);
        if (!std::isfinite(mean) || !std::isfinite(sd)) return Fail(fit, BinaryFitFailure::kOutOfRange, column);
        if (!(sd > 0.0)) return Fail(fit, BinaryFitFailure::kConstantColumn, column);
        fit.means[j] = mean;
        fit.standardDeviations[j] = sd;
        for (int32_t i = 1; i <= n; ++i) {
            double& v = x[static_cast<size_t>(i) * stride + static_cast<size_t>(j)];
            v = (v - mean) / sd;
        }
    }
    return true;
}

// Back to the columns' own scale, with the constant's variance from the
// whole inverse; false when a variance is not positive or a number not
// finite.
bool BackTransform(int32_t p, const double* a, const double* b, LogisticFit& fit)
{
    const int32_t width = p + 2;
    double constant = b[0];
    for (int32_t j = 1; j <= p; ++j) {
        const double sd = fit.standardDeviations[j];
        const double variance = a[j * width + j];
        if (!(variance > 0.0)) return false;
        const double coefficient = b[j] / sd;
        fit.coefficients[j] = coefficient;
        fit.standardErrors[j] = CheckedSqrt(variance) / sd;
        constant -= coefficient * fit.means[j];
    }
    fit.coefficients[0] = constant;
    std::vector<double> c(static_cast<size_t>(p) + 1);
    c[0] = 1.0;
    for (int32_t j = 1; j <= p; ++j) c[static_cast<size_t>(j)] = -fit.means[j] / fit.standardDeviations[j];
    double v = 0.0;
    for (int32_t j = 0; j <= p; ++j)
        for (int32_t k = 0; k <= p; ++k) v += a[j * width + k] * c[static_cast<size_t>(j)] * c[static_cast<size_t>(k)];
    if (!(v > 0.0)) return false;
    fit.standardErrors[0] = CheckedSqrt(v);
    for (int32_t j = 0; j <= p; ++j) {
        if (!std::isfinite(fit.coefficients[j]) || !std::isfinite(fit.standardErrors[j])) return false;
        fit.pValues[j] = 2.0 * NormalTailProbability(std::fabs(fit.coefficients[j] / fit.standardErrors[j]));
    }
    return true;
}

void ClearEstimates(int32_t p, LogisticFit& fit)
{
    for (int32_t j = 0; j <= p + 1; ++j) {
        fit.means[j] = 0.0;
        fit.standardDeviations[j] = 0.0;
        fit.coefficients[j] = 0.0;
        fit.standardErrors[j] = 0.0;
        fit.pValues[j] = 0.0;
    }
    fit.means[0] = 0.0;
    fit.standardDeviations[0] = 1.0;
}

// The iteration over the standardised cases; the coefficients b and the
// matrix a as the last pass and step left them.
bool Iterate(bool probit, int32_t n, int32_t p, const double* x, const uint8_t* isOutcome0,
             const uint8_t* isOutcome1, double* b, double* a, LogisticFit& fit)
{
    const int32_t width = p + 2;
    const size_t cells = static_cast<size_t>(p + 1) * static_cast<size_t>(width);
    double previous = 2e10;
    double current = 1e10;
    bool first = true;
    Pass pass;
    // A fit that fails while its coefficients split the outcomes exactly
    // fails because of that split.
    auto failure = [&](BinaryFitFailure reason) {
        return Fail(fit, pass.allSeparated ? BinaryFitFailure::kCompleteSeparation : reason);
    };
    fit.iterations = 0;
    while (std::fabs(previous - current) > kTolerance) {
        if (fit.iterations >= g_iterationLimit) return failure(BinaryFitFailure::kNoConvergence);
        previous = current;
        std::fill(a, a + cells, 0.0);
        pass = Pass{};
        if (!AccumulatePass(probit, n, p, x, isOutcome0, isOutcome1, b, a, pass))
            return Fail(fit, BinaryFitFailure::kUserStop);
        current = pass.minus2LogLikelihood;
        // Every case predicted with probability 1 for its outcome.
        if (current == 0.0) return Fail(fit, BinaryFitFailure::kCompleteSeparation);
        if (!std::isfinite(current)) return failure(BinaryFitFailure::kOutOfRange);
        if (first) {
            fit.minus2LogLikelihoodNull = current;
            first = false;
        }
        for (int32_t j = 0; j <= p; ++j)
            for (int32_t k = 0; k < j; ++k) a[j * width + k] = a[k * width + j];
        if (!EliminateInPlace(p, a)) return failure(BinaryFitFailure::kSingularInformation);
        ++fit.iterations;
        // 0.1, 0.2, ... of the Newton step, the whole step from the tenth on.
        const double step = std::min(1.0, fit.iterations / 10.0);
        for (int32_t j = 0; j <= p; ++j) {
            b[j] += step * a[j * width + p + 1];
            if (!std::isfinite(b[j])) return failure(BinaryFitFailure::kOutOfRange);
        }
    }
    fit.minus2LogLikelihood = current;
    fit.chiSquared = fit.minus2LogLikelihoodNull - current;
    if (pass.anyAtBound && pass.allSeparated) return Fail(fit, BinaryFitFailure::kCompleteSeparation);
    fit.probabilityAtBound = pass.anyAtBound ? 1 : 0;
    return true;
}

} // namespace

void SetBinaryFitIterationLimit(int32_t limit) { g_iterationLimit = limit > 0 ? limit : kBinaryFitIterationLimit; }

bool AllocateLogisticFit(LogisticFit& fit, int32_t m)
{
    std::memset(&fit, 0, sizeof fit);
    const int32_t count = m + 2;
    if (!AllocateArray(fit.means, count) || !AllocateArray(fit.standardDeviations, count) ||
        !AllocateArray(fit.coefficients, count) || !AllocateArray(fit.standardErrors, count) ||
        !AllocateArray(fit.pValues, count) || !AllocateArray(fit.included, count) ||
        !AllocateArray(fit.modelColumns, count)) {
        FreeLogisticFit(fit);
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    fit.columnCapacity = m;
    return true;
}

bool CopyLogisticFit(LogisticFit& destination, const LogisticFit& source)
{
    if (destination.means == nullptr || source.means == nullptr) return false;
    const size_t count = static_cast<size_t>(std::min(destination.columnCapacity, source.columnCapacity)) + 2;
    destination.chiSquared = source.chiSquared;
    destination.minus2LogLikelihood = source.minus2LogLikelihood;
    destination.minus2LogLikelihoodNull = source.minus2LogLikelihoodNull;
    destination.iterations = source.iterations;
    destination.failure = source.failure;
    destination.failedColumn = source.failedColumn;
    destination.probabilityAtBound = source.probabilityAtBound;
    std::memcpy(destination.means, source.means, count * sizeof(double));
    std::memcpy(destination.standardDeviations, source.standardDeviations, count * sizeof(double));
    std::memcpy(destination.coefficients, source.coefficients, count * sizeof(double));
    std::memcpy(destination.standardErrors, source.standardErrors, count * sizeof(double));
    std::memcpy(destination.pValues, source.pValues, count * sizeof(double));
    std::memcpy(destination.included, source.included, count);
    std::memcpy(destination.modelColumns, source.modelColumns, count * sizeof(int32_t));
    return true;
}

void FreeLogisticFit(LogisticFit& fit)
{
    Deallocate(fit.means);
    Deallocate(fit.standardDeviations);
    Deallocate(fit.coefficients);
    Deallocate(fit.standardErrors);
    Deallocate(fit.pValues);
    Deallocate(fit.included);
    Deallocate(fit.modelColumns);
    fit.columnCapacity = 0;
}

double ProbitProbability(double z)
{
    const double p = NormalCumulativeProbability(z);
    if (p == 0.0) return 1e-7;
    if (p == 1.0) return 0.9999999;
    return p;
}

void ValidateStepwiseThresholds(double& pEnter, double& pRemove)
{
    if (pEnter == 0.0 || pRemove == 0.0 || !(pEnter < pRemove)) {
        pEnter = 0.05;
        pRemove = 0.1;
    }
}

bool FitBinaryResponseModel(bool probit, int32_t n, int32_t p, int32_t n0, int32_t n1, double* caseMatrix,
                            const uint8_t* isOutcome0, const uint8_t* isOutcome1, LogisticFit& fit)
{
    fit.failure = BinaryFitFailure::kNone;
    fit.failedColumn = 0;
    fit.probabilityAtBound = 0;
    fit.iterations = 0;
    ClearEstimates(p, fit);
    if (n0 < 1 || n1 < 1 || n < 2) return Fail(fit, BinaryFitFailure::kSingleOutcome);

    const int32_t width = p + 2;
    double* a = nullptr;
    const int64_t bytes = int64_t{p + 1} * width * int64_t{sizeof(double)};
    if (bytes > INT32_MAX || Allocate(a, static_cast<int32_t>(bytes)) == nullptr)
        return Fail(fit, BinaryFitFailure::kNoWorkMatrix);
    std::vector<double> b(static_cast<size_t>(p) + 1, 0.0);

    bool fitted = ReadAndStandardise(n, p, caseMatrix, fit);
    if (fitted) {
        bool ok = true;
        b[0] = probit ? NormalQuantile(static_cast<double>(n1) / (static_cast<double>(n0) + n1), ok)
                      : std::log(static_cast<double>(n1) / n0);
        fitted = ok && std::isfinite(b[0]) ? Iterate(probit, n, p, caseMatrix, isOutcome0, isOutcome1, b.data(), a, fit)
                                           : Fail(fit, BinaryFitFailure::kSingleOutcome);
    }
    if (fitted && !BackTransform(p, a, b.data(), fit)) fitted = Fail(fit, BinaryFitFailure::kSingularInformation);
    Deallocate(a);
    if (!fitted) {
        // Nothing of a failed fit may pass for an estimate.
        ClearEstimates(p, fit);
        fit.chiSquared = 0.0;
    }
    return fitted;
}
