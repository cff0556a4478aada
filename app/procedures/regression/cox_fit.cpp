/*
 * Estimates Cox coefficients by damped Newton-Raphson and manages the memory the fits use. A
 * caller allocates a CoxFit and a CoxFitWork for the largest design, fills modelColumns and calls
 * FitCoxModel, which restarts from zero coefficients on each call. Every pass gathers score and
 * information in work.augmented, Invert turns them into covariance and step, and a last loop
 * converts the results to the columns' own units. The overflow flag, iteration limit and
 * allocation fault counter are file-wide and outlive a call, so one overflow makes later fits fail
 * until ClearCoxOverflowFlag runs.
 */
#include "app/procedures/regression/cox_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/formula/checked_math.h"
#include "app/probability/probability.h"
#include "app/statsupport/column_store.h"
#include "support/memory.h"

namespace {

constexpr int32_t kIterationLimit = 1000;
// Compared with the absolute change in -2LL between passes, not a relative one.
constexpr double kTolerance = 0.0001;
// exp(700) is about 1e304, still below the largest double, so a capped risk stays finite.
constexpr double kExponentCap = 700.0;
// A pivot not above this share of its original diagonal element is taken
// as zero: the column is (numerically) a combination of the others.
constexpr double kPivotShare = 1e-12;
// Monotone likelihood. The stop on -2LL ends the iteration where the
// likelihood flattens, also when it goes on rising towards a limit as a
// coefficient grows without bound. There each Newton step stays near the
// reciprocal of a gap between standardised covariate values (of the order
// of 1) while the coefficient has grown to several times that and the
// information has all but vanished. In a fit that converged, the remaining
// step is at most a few hundredths of a standard error, and the standard
// error of a standardised column is far below 10 unless the data hold
// almost no information on it. A coefficient is flagged only when all
// three hold, so ordinary fits are never touched.
constexpr double kMonotoneStep = 0.05;
// Relative to the coefficient: at a standardised coefficient of 12 the step must exceed 0.12,
// which then outweighs the fixed 0.05.
constexpr double kMonotoneStepShare = 0.01;
constexpr double kMonotoneStandardError = 10.0;

// Latched by CappedExp and not reset by FitCoxModel.
bool g_overflow = false;
int32_t g_iterationLimit = kIterationLimit;

// Countdown to a forced allocation failure; 0 means no fault is pending.
uint32_t g_failAllocation = 0;

// Computes the byte count in 64 bits, so a large cases-by-columns product reaches the range check
// in AllocateCoxBlock without wrapping.
template <typename T>
bool AllocateArray(T*& block, int64_t count)
{
    void* raw = nullptr;
    const bool done = AllocateCoxBlock(&raw, static_cast<int64_t>(sizeof(T)) * count);
    block = static_cast<T*>(raw);
    return done;
}

// Returns false so that a failing step can record its reason and leave the fit in one statement.
bool Fail(CoxFit& fit, CoxFitFailure failure, int32_t column = -1)
{
    fit.failure = failure;
    fit.failedColumn = column;
    return false;
}

// Gauss-Jordan on the p x (p + 1) matrix in place: the inverse in columns
// 0..p-1, the Newton step in column p. False when a pivot vanishes.
bool Invert(int32_t p, double* a, double* diagonal)
{
    const int32_t width = p + 1;
    // The original diagonal is kept because elimination shrinks the later pivots, and each is
    // judged against its own starting size.
    for (int32_t k = 0; k < p; ++k) diagonal[k] = a[k * width + k];
    for (int32_t k = 0; k < p; ++k) {
        double* ak = a + static_cast<size_t>(k) * width;
        const double v = ak[k];
        // Written as negated comparisons so that a NaN pivot is refused too.
        if (!(v > kPivotShare * diagonal[k]) || !(v > 0.0)) return false;
        // Setting the pivot to 1 before dividing leaves 1/v in its place, which builds the inverse
        // without a second matrix. With p 1 and the row [4, 2], the result is [0.25, 0.5]: inverse
        // 0.25, step 0.5.
        ak[k] = 1.0;
        for (int32_t l = 0; l <= p; ++l) ak[l] /= v;
        for (int32_t j = 0; j < p; ++j) {
            if (j == k) continue;
            double* aj = a + static_cast<size_t>(j) * width;
            const double f = aj[k];
            // Cleared first so that the subtraction leaves -f/v here, the inverse's element,
            // instead of a plain zero.
            aj[k] = 0.0;
            for (int32_t l = 0; l <= p; ++l) aj[l] -= f * ak[l];
        }
    }
    return true;
}

} // namespace

double CappedExp(double x)
{
    if (x > kExponentCap) {
        g_overflow = true;
        x = kExponentCap;
    }
    return std::exp(x);
}

// For example, step 0.8, coefficient 12 and standard error 400 pass all three tests (0.8 > 0.05,
// 0.8 > 0.12, 400 > 10). A step of 0.01 fails the first one whatever the standard error.
bool CoxStepLooksMonotone(double step, double coefficient, double standardError)
{
    const double change = std::fabs(step);
    return change > kMonotoneStep && change > kMonotoneStepShare * std::fabs(coefficient) &&
           standardError > kMonotoneStandardError;
}

bool CoxOverflowFlag() { return g_overflow; }
void ClearCoxOverflowFlag() { g_overflow = false; }
void SetCoxIterationLimit(int32_t limit) { g_iterationLimit = limit > 0 ? limit : kIterationLimit; }

// The upper limit exists because Allocate takes a 32-bit size. The block is set to null before any
// check, so each failure leaves it null, and a request for zero bytes counts as a failure.
bool AllocateCoxBlock(void** block, int64_t bytes)
{
    *block = nullptr;
    if (bytes <= 0 || bytes > INT32_MAX) return false;
    // The counter falls by one per request that passed the size check, and the request that brings
    // it to 0 fails; later ones succeed again.
    if (g_failAllocation > 0 && --g_failAllocation == 0) return false;
    if (Allocate(*block, static_cast<int32_t>(bytes)) == nullptr) return false;
    std::memset(*block, 0, static_cast<size_t>(bytes));
    return true;
}

void FailCoxAllocation(uint32_t nth) { g_failAllocation = nth; }

bool AllocateCoxFit(CoxFit& fit, int32_t m)
{
    // Zeroing first leaves null pointers for the arrays not yet reached when a failure calls
    // FreeCoxFit. It also overwrites any pointers already in the record, so a fit that still owns
    // arrays must be freed beforehand.
    std::memset(&fit, 0, sizeof fit);
    const int64_t count = int64_t{m} + 2;
    if (!AllocateArray(fit.coefficients, count) || !AllocateArray(fit.standardErrors, count) ||
        !AllocateArray(fit.pValues, count) || !AllocateArray(fit.modelColumns, count) ||
        !AllocateArray(fit.included, count)) {
        FreeCoxFit(fit);
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    return true;
}

// Copies the contents, not the pointers, so each fit keeps owning its arrays. Both must have been
// allocated for at least m columns, because m + 2 elements are copied whatever the model size.
void CopyCoxFit(CoxFit& destination, const CoxFit& source, int32_t m)
{
    const size_t count = static_cast<size_t>(m) + 2;
    destination.minus2LogLikelihood = source.minus2LogLikelihood;
    destination.nullMinus2LogLikelihood = source.nullMinus2LogLikelihood;
    destination.chiSquared = source.chiSquared;
    destination.iterations = source.iterations;
    destination.failure = source.failure;
    destination.failedColumn = source.failedColumn;
    std::memcpy(destination.coefficients, source.coefficients, count * sizeof(double));
    std::memcpy(destination.standardErrors, source.standardErrors, count * sizeof(double));
    std::memcpy(destination.pValues, source.pValues, count * sizeof(double));
    std::memcpy(destination.modelColumns, source.modelColumns, count * sizeof(int32_t));
    std::memcpy(destination.included, source.included, count);
}

void FreeCoxFit(CoxFit& fit)
{
    Deallocate(fit.coefficients);
    Deallocate(fit.standardErrors);
    Deallocate(fit.pValues);
    Deallocate(fit.modelColumns);
    Deallocate(fit.included);
}

bool AllocateCoxFitWork(CoxFitWork& work, int32_t n, int32_t m)
{
    std::memset(&work, 0, sizeof work);
    // One more than m in each dimension; the augmented matrix needs a further column for the
    // score. Since n scales the design array, n must be at least 1 or the zero-byte request is
    // refused.
    const int64_t w = int64_t{m} + 1;
    if (!AllocateArray(work.groupSums, w) || !AllocateArray(work.s1, w) || !AllocateArray(work.s2, w * w) ||
        !AllocateArray(work.augmented, w * (w + 1)) || !AllocateArray(work.design, int64_t{n} * w) ||
        !AllocateArray(work.diagonal, w)) {
        FreeCoxFitWork(work);
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    work.caseCount = n;
    work.columnCount = m;
    return true;
}

void FreeCoxFitWork(CoxFitWork& work)
{
    Deallocate(work.groupSums);
    Deallocate(work.s1);
    Deallocate(work.s2);
    Deallocate(work.augmented);
    Deallocate(work.design);
    Deallocate(work.diagonal);
}

// Requires p no larger than the column count the work arrays were sized for, and an alpha with one
// element per case. On a false return the coefficients may still be in standardised units and the
// other arrays may hold values from an earlier fit, so only failure and failedColumn should be
// used.
bool FitCoxModel(const CoxFitInput& input, int32_t p, CoxFit& fit, CoxFitWork& work, double* alpha)
{
    fit.failure = CoxFitFailure::kNone;
    fit.failedColumn = -1;
    fit.iterations = 0;
    const int32_t n = input.caseCount;
    const size_t width = static_cast<size_t>(p);
    double* x = work.design;
    // The design once, in sorted order, standardised.
    RewindColumnStore();
    // The store is read in case order while rows are written at their sorted position, so the
    // risk-set pass can simply run down the matrix. The + 1 is there because modelColumns counts
    // from 0 and the store's columns from 1.
    for (int32_t c = 0; c < n; ++c) {
        double* row = x + static_cast<size_t>(input.position[c]) * width;
        for (int32_t k = 0; k < p; ++k) row[k] = ColumnStoreReadNext(fit.modelColumns[k] + 1);
    }
    if (ColumnStoreFailed()) return Fail(fit, CoxFitFailure::kStoreFailed);
    for (int32_t k = 0; k < p; ++k) {
        const int32_t j = fit.modelColumns[k];
        const double mean = input.columnMean[j];
        const double sd = input.columnSD[j];
        // Checked before the division below; the negated form also rejects a NaN deviation.
        if (!(sd > 0.0)) return Fail(fit, CoxFitFailure::kConstantColumn, j);
        for (int32_t i = 0; i < n; ++i) {
            double& v = x[static_cast<size_t>(i) * width + k];
            v = (v - mean) / sd;
        }
    }
    if (g_overflow) return Fail(fit, CoxFitFailure::kOverflow);

    double* b = fit.coefficients;
    for (int32_t k = 0; k < p; ++k) b[k] = 0.0;
    double* z = work.groupSums;
    double* s1 = work.s1;
    double* s2 = work.s2;
    double* a = work.augmented;
    const size_t aw = width + 1;
    for (int32_t k = 0; k < p; ++k) z[k] = 0.0;
    // Two different sentinels let the loop start. The first pass then sees previous equal to 1e30,
    // which is how the null model is recognised further down.
    double previous = 2e30;
    fit.minus2LogLikelihood = 1e30;
    double step = 0.0;
    int32_t iterations = 0;
    while (std::fabs(previous - fit.minus2LogLikelihood) > kTolerance && iterations < g_iterationLimit) {
        ++iterations;
        previous = fit.minus2LogLikelihood;
        double logLikelihood = 0.0;
        double s0 = 0.0;
        std::fill(s1, s1 + width, 0.0);
        std::fill(s2, s2 + width * width, 0.0);
        std::fill(a, a + width * aw, 0.0);
        int32_t d = 0;
        for (int32_t i = 0; i < n; ++i) {
            if (PollThrottleStep()) return Fail(fit, CoxFitFailure::kUserStop);
            const double* xi = x + static_cast<size_t>(i) * width;
            // Reset for each case on each pass, so factors from earlier coefficients do not
            // survive.
            alpha[i] = 1.0;
            double eta = 0.0;
            for (int32_t k = 0; k < p; ++k) eta += xi[k] * b[k];
            const double r = CappedExp(eta);
            if (g_overflow) return Fail(fit, CoxFitFailure::kOverflow);
            // The sums are not reset between tie groups: each case joins the risk set of all later
            // rows, which have equal or shorter times.
            s0 += r;
            for (int32_t k = 0; k < p; ++k) {
                const double xr = xi[k] * r;
                s1[k] += xr;
                double* s2k = s2 + static_cast<size_t>(k) * width;
                for (int32_t l = 0; l <= k; ++l) s2k[l] += xr * xi[l];
            }
            const int32_t code = input.status[i];
            // Opens a tie group. A lone event carries all three bits (code 7), so it opens, counts
            // and closes its group in one turn.
            if (code & 2) {
                d = 0;
                for (int32_t k = 0; k < p; ++k) z[k] = 0.0;
            }
            if (code & 1) {
                ++d;
                for (int32_t k = 0; k < p; ++k) z[k] += xi[k];
            }
            if (!(s0 > 0.0)) return Fail(fit, CoxFitFailure::kEmptyRiskSet);
            if (code & 4) {
                // All d tied events share the full risk set. Two tied events in a risk set of 5 at
                // zero coefficients add -2 log 5 = -3.22 to the log likelihood, or 6.44 to -2LL.
                for (int32_t k = 0; k < p; ++k) logLikelihood += z[k] * b[k];
                logLikelihood -= d * std::log(s0);
                for (int32_t k = 0; k < p; ++k) {
                    double* ak = a + static_cast<size_t>(k) * aw;
                    const double m1 = s1[k] / s0;
                    // Score: the events' covariate sum less d times the risk-weighted mean. The
                    // information below is d times the weighted covariance, lower triangle only.
                    ak[p] += z[k] - d * m1;
                    const double* s2k = s2 + static_cast<size_t>(k) * width;
                    for (int32_t l = 0; l <= k; ++l) ak[l] += d * (s2k[l] / s0 - m1 * s1[l] / s0);
                }
                // A lone event uses the exact factor: risk 1 in a sum of 4 gives 0.75. With ties
                // that form does not apply, so the exponential is used: 2 events in a sum of 4
                // give exp(-0.5) = 0.61.
                alpha[i] = d == 1 ? CheckedPower(1.0 - r / s0, 1.0 / r) : CappedExp(-d / s0);
            }
        }
        // The information is symmetric: its upper triangle from the lower.
        for (int32_t k = 0; k < p; ++k)
            for (int32_t l = k + 1; l < p; ++l) a[k * aw + l] = a[l * aw + k];
        fit.minus2LogLikelihood = -2.0 * logLikelihood;
        if (!std::isfinite(fit.minus2LogLikelihood)) return Fail(fit, CoxFitFailure::kSingularInformation);
        // The first pass runs with all coefficients 0, so its -2LL is that of the model without
        // covariates.
        if (previous == 1e30) fit.nullMinus2LogLikelihood = fit.minus2LogLikelihood;
        if (!Invert(p, a, work.diagonal)) return Fail(fit, CoxFitFailure::kSingularInformation);
        // Short early steps, 0.1, 0.2 and so on up to 1, keep a poor start from overshooting into
        // the exponent cap.
        step = std::min(1.0, step + 0.1);
        for (int32_t k = 0; k < p; ++k) {
            b[k] += step * a[k * aw + p];
            if (!std::isfinite(b[k])) return Fail(fit, CoxFitFailure::kSingularInformation);
        }
    }
    fit.iterations = iterations;
    // Using up the limit counts as failure even if the last pass met the tolerance, so a converged
    // fit has fewer passes than the limit.
    if (iterations >= g_iterationLimit) return Fail(fit, CoxFitFailure::kNoConvergence);
    fit.chiSquared = fit.nullMinus2LogLikelihood - fit.minus2LogLikelihood;
    for (int32_t k = 0; k < p; ++k) {
        const double sd = input.columnSD[fit.modelColumns[k]];
        const double variance = a[k * aw + k];
        if (!(variance > 0.0)) return Fail(fit, CoxFitFailure::kSingularInformation);
        // Has to come before the division by sd, since its thresholds are in standardised units.
        // Column p still holds the undamped step from the last Invert.
        if (CoxStepLooksMonotone(a[k * aw + p], b[k], std::sqrt(variance)))
            return Fail(fit, CoxFitFailure::kMonotoneLikelihood, fit.modelColumns[k]);
        // Per standard deviation to per unit: 0.6 with sd 3 becomes 0.2. The standard error is
        // divided alike, so their ratio and the p-value do not change.
        b[k] /= sd;
        fit.standardErrors[k] = CheckedSqrt(variance) / sd;
        if (!std::isfinite(b[k]) || !std::isfinite(fit.standardErrors[k]) || !(fit.standardErrors[k] > 0.0))
            return Fail(fit, CoxFitFailure::kSingularInformation);
        // Two-sided Wald test: a ratio of 1.96 gives about 0.05.
        fit.pValues[k] = 2.0 * NormalTailProbability(std::fabs(b[k] / fit.standardErrors[k]));
    }
    return true;
}
