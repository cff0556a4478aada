/*
 * Fits the parameters of a model to observations by damped least squares (Levenberg-Marquardt),
 * with an LU solver that is also offered on its own. Each pass of the minimizer forms J'J and J'e,
 * adds the damping mu to the diagonal, solves for a step and tries it; a better point is taken
 * over and mu adjusted, a worse one raises mu. The Jacobian comes from forward differences and is
 * then carried along by Broyden's rank-one updates until it is due for renewal. One set of arrays
 * serves the whole run and is released on every way out after it is requested. Matrices are stored
 * row by row.
 */
#include "app/statsupport/least_squares.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/base/number_format.h"
#include "app/formula/checked_math.h"
#include "support/memory.h"

namespace {

// The starting damping as a share of the largest diagonal element of J'J.
constexpr double kTau = 1e-3;
constexpr double kRelativeDelta = 1e-4;
constexpr double kMinimumDelta = 1e-6;
// The step test divides by the square of 1e-12.
constexpr double kSingularDivisor = 1e-24;
// Compared with n * m: 200 cases of 5 parameters (1000) take the plain loops, 205 cases (1025) the
// blocked ones.
constexpr int32_t kSmallProblem = 1024;
constexpr int32_t kBlock = 32;
// Slightly above one third, so that the damping never shrinks by more.
constexpr double kDampingFloor = 0.3333333334;
// Stands in for a pivot of exactly 0 so that the divisions can go on. A singular matrix whose rows
// all hold a nonzero is therefore not refused by Decompose but tends to give very large solutions,
// which the minimizer's step test looks for.
constexpr double kZeroPivot = 2.2204460494e-16;
// This is 2^30, the last power of two that nu may reach: doubling it once more would overflow 32
// bits.
constexpr int32_t kLargestNu = 1073741824;

// -1 means no limit, 0 refuses each request, and a positive number is counted down by the requests
// that pass the size check.
int32_t allocationsLeft = -1;

// Leaves block null on every refusal, so a caller may request several blocks in a row, test them
// together afterwards and release whatever was obtained. The byte count is formed in 64 bits and
// must fit the 32 bits the allocator takes.
template <typename T>
T* Take(T*& block, int64_t count)
{
    block = nullptr;
    if (allocationsLeft == 0) return nullptr;
    const int64_t bytes = count * static_cast<int64_t>(sizeof(T));
    if (count < 1 || bytes > std::numeric_limits<int32_t>::max()) return nullptr;
    if (allocationsLeft > 0) --allocationsLeft;
    return Allocate(block, static_cast<int32_t>(bytes));
}

// The arrays of one decomposition: the factors, the right-hand side, the
// row scales and the row exchanges. Taken once and reused by every system
// of a run.
struct LuWork {
    double* lu = nullptr;
    double* rhs = nullptr;
    double* scale = nullptr;
    int32_t* index = nullptr;
    int32_t m = 0;

    // A false answer may leave some of the arrays taken, so Release has to follow either way. The
    // global Take is written with :: because this member hides it.
    bool Take(int32_t size)
    {
        m = size;
        ::Take(lu, static_cast<int64_t>(size) * size);
        ::Take(rhs, size);
        ::Take(scale, size);
        ::Take(index, size);
        return lu != nullptr && rhs != nullptr && scale != nullptr && index != nullptr;
    }
    void Release()
    {
        Deallocate(lu);
        Deallocate(rhs);
        Deallocate(scale);
        Deallocate(index);
    }
};

// Crout's decomposition of w.lu in place; false for a row without a
// nonzero (or with only non-numbers).
bool Decompose(LuWork& w)
{
    // Afterwards the upper triangle with the diagonal holds U, and the part below it the
    // multipliers of L, whose diagonal of ones is not stored. w.index records the row exchanges
    // that Substitute has to repeat on the right-hand side.
    const int32_t m = w.m;
    double* a = w.lu;
    for (int32_t i = 0; i < m; ++i) {
        double big = 0.0;
        for (int32_t j = 0; j < m; ++j) big = std::max(big, std::fabs(a[i * m + j]));
        if (!(big > 0.0)) return false;
        // The scale makes the pivot choice independent of a row's units: between the rows (2,
        // 1000) and (1, 1) the first column's merits are 0.002 and 1, so the second row is chosen
        // although 2 is larger.
        w.scale[i] = 1.0 / big;
    }
    for (int32_t j = 0; j < m; ++j) {
        // Goes from the top down, because each element of U needs the finished ones above it in
        // the same column.
        for (int32_t i = 0; i < j; ++i) {
            double sum = a[i * m + j];
            for (int32_t k = 0; k < i; ++k) sum -= a[i * m + k] * a[k * m + j];
            a[i * m + j] = sum;
        }
        double big = 0.0;
        int32_t pivot = j;
        for (int32_t i = j; i < m; ++i) {
            double sum = a[i * m + j];
            for (int32_t k = 0; k < j; ++k) sum -= a[i * m + k] * a[k * m + j];
            a[i * m + j] = sum;
            const double merit = w.scale[i] * std::fabs(sum);
            // Among equal merits the lowest row wins, and a column of zeros still yields a valid
            // row number.
            if (merit >= big) {
                big = merit;
                pivot = i;
            }
        }
        if (pivot != j) {
            // Whole rows are exchanged, including the multipliers of finished columns, so that L
            // stays in step with the new row order. Row j's own scale is not needed again, so it
            // is simply handed to the pivot's old row.
            for (int32_t k = 0; k < m; ++k) std::swap(a[pivot * m + k], a[j * m + k]);
            w.scale[pivot] = w.scale[j];
        }
        w.index[j] = pivot;
        if (a[j * m + j] == 0.0) a[j * m + j] = kZeroPivot;
        if (j != m - 1) {
            const double divisor = 1.0 / a[j * m + j];
            for (int32_t i = j + 1; i < m; ++i) a[i * m + j] *= divisor;
        }
    }
    return true;
}

// Solves with the factors for w.rhs in place.
void Substitute(LuWork& w)
{
    // For the rows (0, 1) and (2, 0) with the right-hand side (3, 4), Decompose exchanges the rows
    // and sets index to 1, 1. The forward pass turns the right-hand side into (4, 3), and the
    // backward pass gives 3 / 1 = 3 and then 4 / 2 = 2, the solution (2, 3).
    const int32_t m = w.m;
    const double* a = w.lu;
    double* b = w.rhs;
    // The first row with a nonzero right-hand side. The rows before it contribute nothing and are
    // skipped, which saves work for the unit vectors Invert passes.
    int32_t first = -1;
    for (int32_t i = 0; i < m; ++i) {
        const int32_t row = w.index[i];
        double sum = b[row];
        b[row] = b[i];
        if (first >= 0) {
            for (int32_t j = first; j < i; ++j) sum -= a[i * m + j] * b[j];
        } else if (sum != 0.0) {
            first = i;
        }
        b[i] = sum;
    }
    // From the last row up, since each unknown needs the ones after it. Decompose has replaced
    // zero pivots, so the diagonal can be divided by.
    for (int32_t i = m - 1; i >= 0; --i) {
        double sum = b[i];
        for (int32_t j = i + 1; j < m; ++j) sum -= a[i * m + j] * b[j];
        b[i] = sum / a[i * m + i];
    }
}

// Works on copies, so a and b stay as they were. The minimizer relies on this: after a failed step
// it restores just the diagonal of its matrix and solves again. x is written only on success.
bool Solve(LuWork& w, const double* a, const double* b, double* x)
{
    const int32_t m = w.m;
    std::copy(a, a + static_cast<int64_t>(m) * m, w.lu);
    if (!Decompose(w)) return false;
    std::copy(b, b + m, w.rhs);
    Substitute(w);
    std::copy(w.rhs, w.rhs + m, x);
    return true;
}

bool Invert(LuWork& w, const double* a, double* inverse)
{
    const int32_t m = w.m;
    std::copy(a, a + static_cast<int64_t>(m) * m, w.lu);
    if (!Decompose(w)) return false;
    // One decomposition serves all m unit vectors; solving for the l-th gives column l of the
    // inverse.
    for (int32_t l = 0; l < m; ++l) {
        std::fill(w.rhs, w.rhs + m, 0.0);
        w.rhs[l] = 1.0;
        Substitute(w);
        for (int32_t i = 0; i < m; ++i) inverse[i * m + l] = w.rhs[i];
    }
    return true;
}

// J'J (lower triangle mirrored) and J'e for the row-major n x m J.
void NormalEquationsSmall(const double* jac, const double* e, double* jtj, double* jte, int32_t n,
                          int32_t m)
{
    // The minimizer comes here with n * m at most 1024 and m no larger than n, so m * m is at most
    // 1024 as well.
    std::fill(jtj, jtj + m * m, 0.0);
    std::fill(jte, jte + m, 0.0);
    for (int32_t r = 0; r < n; ++r) {
        const double* row = jac + static_cast<int64_t>(r) * m;
        for (int32_t i = 0; i < m; ++i) {
            for (int32_t j = 0; j <= i; ++j) jtj[i * m + j] += row[i] * row[j];
            jte[i] += row[i] * e[r];
        }
    }
    for (int32_t i = 0; i < m; ++i)
        for (int32_t j = 0; j < i; ++j) jtj[j * m + i] = jtj[i * m + j];
}

// The same in 32 x 32 blocks of J'J, so that the columns of one block stay
// in cache while the rows pass; the upper triangle mirrored.
void NormalEquationsBlocked(const double* jac, const double* e, double* jtj, double* jte,
                            int32_t n, int32_t m)
{
    std::fill(jtj, jtj + static_cast<int64_t>(m) * m, 0.0);
    for (int32_t jj = 0; jj < m; jj += kBlock) {
        const int32_t jEnd = std::min(jj + kBlock, m);
        for (int32_t kk = 0; kk < n; kk += kBlock) {
            const int32_t kEnd = std::min(kk + kBlock, n);
            // i starts at 0, not at jj, so that the part of the upper triangle above the block is
            // covered too. With m = 40 the first block takes the columns 0..31 and the second the
            // columns 32..39 with i from 0 to 39; each pair with i <= j falls into one block of
            // columns.
            for (int32_t i = 0; i < jEnd; ++i) {
                for (int32_t j = std::max(i, jj); j < jEnd; ++j) {
                    double sum = 0.0;
                    for (int32_t k = kk; k < kEnd; ++k)
                        sum += jac[static_cast<int64_t>(k) * m + i] * jac[static_cast<int64_t>(k) * m + j];
                    jtj[i * m + j] += sum;
                }
            }
        }
    }
    for (int32_t i = 0; i < m; ++i)
        for (int32_t j = 0; j < i; ++j) jtj[i * m + j] = jtj[j * m + i];
    for (int32_t i = 0; i < m; ++i) {
        double sum = 0.0;
        for (int32_t r = 0; r < n; ++r) sum += jac[static_cast<int64_t>(r) * m + i] * e[r];
        jte[i] = sum;
    }
}

// J(i, j) = (h(p + d e_j)(i) - h(p)(i)) / d, d = 1e-4 |p(j)| but at least
// 1e-6; false when an entry is not finite. p is put back as it was.
bool ForwardDifferenceJacobian(LeastSquaresModel model, double* p, const double* hx, double* jac,
                               double* scratch, int32_t m, int32_t n, void* callerData)
{
    // An entry that is not finite does not end the loop: all m columns are formed, which keeps the
    // caller's count of m evaluations right.
    bool valid = true;
    for (int32_t j = 0; j < m; ++j) {
        const double saved = p[j];
        // A parameter of 5 is moved by 0.0005. For 0.001 the relative step would be 1e-7, so the
        // floor of 1e-6 applies, as it does for 0.
        double d = std::fabs(kRelativeDelta * saved);
        if (d < kMinimumDelta) d = kMinimumDelta;
        p[j] = saved + d;
        model(p, scratch, m, n, callerData);
        p[j] = saved;
        for (int32_t i = 0; i < n; ++i) {
            const double slope = (scratch[i] - hx[i]) / d;
            if (!std::isfinite(slope)) valid = false;
            jac[static_cast<int64_t>(i) * m + j] = slope;
        }
    }
    return valid;
}

// The Jacobian for the covariance, by central differences over steps of
// the cube root of the machine epsilon relative to each parameter (an
// absolute 1e-6 for a parameter of 0): its error is of the order of the
// square of the step, where the forward differences of the iterations,
// whose step has an absolute floor of 1e-6, can miss a small parameter's
// slope by a part in a thousand. False when an entry is not finite.
bool CentralDifferenceJacobian(LeastSquaresModel model, double* p, double* jac, double* above,
                               double* below, int32_t m, int32_t n, void* callerData)
{
    constexpr double kCentralStep = 6.055454452393343e-06;  // cbrt(2^-52)
    bool valid = true;
    for (int32_t j = 0; j < m; ++j) {
        const double saved = p[j];
        // A parameter of 2 gives d of about 1.2e-5, and the two model values lie 2d apart, hence
        // the divisor below. Every parameter costs two evaluations.
        const double d = saved != 0.0 ? std::fabs(kCentralStep * saved) : kMinimumDelta;
        p[j] = saved + d;
        model(p, above, m, n, callerData);
        p[j] = saved - d;
        model(p, below, m, n, callerData);
        p[j] = saved;
        for (int32_t i = 0; i < n; ++i) {
            const double slope = (above[i] - below[i]) / (2.0 * d);
            if (!std::isfinite(slope)) valid = false;
            jac[static_cast<int64_t>(i) * m + j] = slope;
        }
    }
    return valid;
}

// Also fills e with the residuals x - hx, the sign with which a solved step is added to the
// parameters. An entry that is not finite, or a sum that overflows, makes the result not finite,
// which is how the minimizer notices a failed model.
double SumOfSquares(const double* x, const double* hx, double* e, int32_t n)
{
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        e[i] = x[i] - hx[i];
        sum += e[i] * e[i];
    }
    return sum;
}

// The run's arrays: ten for the iteration, one set for its systems.
struct RunArrays {
    double* e = nullptr;
    double* hx = nullptr;
    double* jte = nullptr;
    double* jac = nullptr;
    double* jtj = nullptr;
    double* dp = nullptr;
    // The diagonal of J'J without damping, from which the matrix is restored after a step that
    // failed and at the end of the run.
    double* diag = nullptr;
    double* pNew = nullptr;
    // The trial point's model values and residuals, swapped with hx and e when the step is
    // accepted. Both Jacobian routines also use hxNew as scratch, so its contents do not last from
    // one pass to the next.
    double* hxNew = nullptr;
    double* eNew = nullptr;
    LuWork lu;

    bool Take(int32_t n, int32_t m)
    {
        // The limit is 268,435,455 elements: 1,048,576 cases with 256 parameters are one element
        // too many. As m is at most n, a Jacobian that fits means that J'J fits too.
        const int64_t nm = static_cast<int64_t>(n) * m;
        // The allocator counts bytes in 32 bits: a Jacobian beyond that is
        // refused before anything is taken.
        if (nm > std::numeric_limits<int32_t>::max() / static_cast<int64_t>(sizeof(double)))
            return false;
        ::Take(e, n);
        ::Take(hx, n);
        ::Take(jte, m);
        ::Take(jac, nm);
        ::Take(jtj, static_cast<int64_t>(m) * m);
        ::Take(dp, m);
        ::Take(diag, m);
        ::Take(pNew, m);
        ::Take(hxNew, n);
        ::Take(eNew, n);
        const bool systems = lu.Take(m);
        return systems && e && hx && jte && jac && jtj && dp && diag && pNew && hxNew && eNew;
    }
    void Release()
    {
        for (double** block : {&e, &hx, &jte, &jac, &jtj, &dp, &diag, &pNew, &hxNew, &eNew})
            Deallocate(*block);
        lu.Release();
    }
};

void FillMissing(double* covariance, int32_t m)
{
    // A null covariance means the caller did not ask for one.
    if (covariance != nullptr)
        std::fill(covariance, covariance + static_cast<int64_t>(m) * m, kMissingReal);
}

} // namespace

// After a call with 2, the next two valid requests succeed and the later ones fail until the
// setting is changed; a negative number ends the fault.
void FailLeastSquaresAllocationsAfter(int32_t successes)
{
    allocationsLeft = successes < 0 ? -1 : successes;
}

bool SolveLinearSystemLU(const double* a, const double* b, double* x, int32_t m)
{
    if (a == nullptr || b == nullptr || x == nullptr || m < 1) return false;
    LuWork w;
    const bool solved = w.Take(m) && Solve(w, a, b, x);
    w.Release();
    return solved;
}

bool InvertMatrixLU(const double* a, double* inverse, int32_t m)
{
    if (a == nullptr || inverse == nullptr || m < 1) return false;
    LuWork w;
    const bool inverted = w.Take(m) && Invert(w, a, inverse);
    w.Release();
    return inverted;
}

// Variances of 4 and 9 with a covariance of 3 give 3 / 6 = 0.5. Both failures leave ok false, but
// the answers differ: the missing value for a bad index or null matrix, 0 when the product of the
// variances is not positive or not a number.
double CorrelationFromCovariance(const double* covariance, int32_t m, int32_t i, int32_t j,
                                 bool& ok)
{
    ok = false;
    if (covariance == nullptr || i < 0 || j < 0 || i >= m || j >= m) return kMissingReal;
    const double product = covariance[i * m + i] * covariance[j * m + j];
    if (!(product > 0.0)) return 0.0;
    ok = true;
    return covariance[i * m + j] / CheckedSqrt(product);
}

int32_t MinimizeLeastSquares(LeastSquaresModel model, double* p, const double* x, int32_t m,
                             int32_t n, int32_t iterationLimit, double epsilon, double* info,
                             int32_t infoCapacity, double* covariance, void* callerData)
{
    // The negated comparison also refuses an epsilon that is not a number. n = m is allowed,
    // though it leaves no degrees of freedom for a covariance. On this return info and covariance
    // are untouched.
    if (model == nullptr || p == nullptr || x == nullptr || info == nullptr || m < 1 || n < m ||
        iterationLimit < 0 || !(epsilon > 0.0) || infoCapacity < kMinimizerInfoSize)
        return -1;

    RunArrays w;
    if (!w.Take(n, m)) {
        w.Release();
        std::fill(info, info + kMinimizerInfoSize, 0.0);
        info[kInfoReason] = kStopNoMemory;
        FillMissing(covariance, m);
        return -1;
    }
    const int64_t nm = static_cast<int64_t>(n) * m;
    // Zeroed because the code after the loop reads diag even when no pass has formed a Jacobian,
    // for instance with an iteration limit of 0.
    std::fill(w.jtj, w.jtj + static_cast<int64_t>(m) * m, 0.0);
    std::fill(w.jte, w.jte + m, 0.0);
    std::fill(w.diag, w.diag + m, 0.0);

    // The most Broyden updates before the Jacobian is formed anew: 10 for 3 parameters, 25 for 25.
    const int32_t K = std::max(m, 10);
    const double epsilonSquared = epsilon * epsilon;
    int32_t evaluations = 0, jacobians = 0, systems = 0, reason = 0;

    model(p, w.hx, m, n, callerData);
    ++evaluations;
    double errorL2 = SumOfSquares(x, w.hx, w.e, n);
    const double startError = errorL2;
    if (!std::isfinite(errorL2)) reason = kStopInvalidValue;

    double mu = 0.0, gradientMax = 0.0, stepL2 = kMissingReal, pL2 = 0.0;
    // Together with updated = true, a nu above 16 makes the first pass form the Jacobian; nu then
    // drops to 2.
    int32_t nu = 20, updates = 0;
    bool updated = true, jacobianChanged = false;
    int32_t k = 0;
    for (; k < iterationLimit && reason == 0; ++k) {
        if (errorL2 <= epsilon) {
            reason = kStopSmallError;
            break;
        }
        // A fresh Jacobian is due after K updates, or when steps keep failing after an accepted
        // one: nu goes 2, 4, 8, 16, 32, so four failures in a row bring it above 16. Clearing
        // updated stops the same point from being differenced again on that ground.
        if ((updated && nu > 16) || updates == K) {
            const bool valid = ForwardDifferenceJacobian(model, p, w.hx, w.jac, w.hxNew, m, n, callerData);
            evaluations += m;
            ++jacobians;
            // A Jacobian that holds a non-number would carry it into every
            // later step: the model failed near the current estimates.
            if (!valid) {
                reason = kStopInvalidValue;
                break;
            }
            nu = 2;
            updates = 0;
            updated = false;
            jacobianChanged = true;
        }
        // J'J, the gradient and |p|^2 are formed again only when the Jacobian has changed. An
        // accepted step sets the flag too, so they belong to the current p and residuals.
        if (jacobianChanged) {
            jacobianChanged = false;
            if (nm <= kSmallProblem)
                NormalEquationsSmall(w.jac, w.e, w.jtj, w.jte, n, m);
            else
                NormalEquationsBlocked(w.jac, w.e, w.jtj, w.jte, n, m);
            gradientMax = 0.0;
            pL2 = 0.0;
            for (int32_t i = 0; i < m; ++i) {
                gradientMax = std::max(gradientMax, std::fabs(w.jte[i]));
                w.diag[i] = w.jtj[i * m + i];
                pL2 += p[i] * p[i];
            }
        }
        if (gradientMax <= epsilon) {
            stepL2 = 0.0;
            reason = kStopSmallGradient;
            break;
        }
        // mu is set from the problem's scale once, on the first pass: a largest diagonal element
        // of 50 gives 0.05. Later passes only multiply it.
        if (k == 0) {
            double largest = w.jtj[0];
            for (int32_t i = 1; i < m; ++i) largest = std::max(largest, w.jtj[i * m + i]);
            mu = kTau * largest;
        }
        // A larger mu shortens the step and turns it towards steepest descent; a small one leaves
        // nearly the Gauss-Newton step.
        for (int32_t i = 0; i < m; ++i) w.jtj[i * m + i] += mu;
        const bool solved = Solve(w.lu, w.jtj, w.jte, w.dp);
        ++systems;
        if (solved) {
            stepL2 = 0.0;
            for (int32_t i = 0; i < m; ++i) {
                w.pNew[i] = p[i] + w.dp[i];
                stepL2 += w.dp[i] * w.dp[i];
            }
            // Both sides are squares: the run ends when the step's length is at most epsilon times
            // that of p. A step of zero ends here as well, so the division by stepL2 further down
            // does not meet a 0.
            if (stepL2 <= epsilonSquared * pL2) {
                reason = kStopSmallStep;
                break;
            }
            // Roughly, a step 1e12 times as long as p is taken as the sign of a singular system.
            // The added epsilon keeps the bound above 0 when all parameters are 0.
            if (stepL2 >= (pL2 + epsilon) / kSingularDivisor) {
                reason = kStopSingular;
                break;
            }
            model(w.pNew, w.hxNew, m, n, callerData);
            ++evaluations;
            const double newError = SumOfSquares(x, w.hxNew, w.eNew, n);
            if (!std::isfinite(newError)) {
                reason = kStopInvalidValue;
                break;
            }
            const double dF = errorL2 - newError;
            // Broyden's update makes J times dp equal to the change the model really showed. With
            // one parameter, J = 2, dp = 0.5 and a change of 1.2, the prediction is 1, t is 0.2 /
            // 0.25 = 0.8 and J becomes 2.4. It must come before the swap below, as it needs the
            // old hx. Even a failed trial is used while updated is set.
            if (updated || dF > 0.0) {
                for (int32_t i = 0; i < n; ++i) {
                    double* row = w.jac + static_cast<int64_t>(i) * m;
                    double predicted = 0.0;
                    for (int32_t j = 0; j < m; ++j) predicted += row[j] * w.dp[j];
                    const double t = (w.hxNew[i] - w.hx[i] - predicted) / stepL2;
                    for (int32_t j = 0; j < m; ++j) row[j] += t * w.dp[j];
                }
                ++updates;
                jacobianChanged = true;
            }
            // The reduction of the error that the linear model predicts, to be compared with the
            // actual reduction dF.
            double dL = 0.0;
            for (int32_t i = 0; i < m; ++i) dL += w.dp[i] * (mu * w.dp[i] + w.jte[i]);
            if (dL > 0.0 && dF > 0.0) {
                const double r = 2.0 * dF / dL - 1.0;
                // When the error falls exactly as predicted, r is 1 and mu shrinks to a third. At
                // half the prediction r is 0 and mu stays; at a quarter r is -0.5 and mu grows by
                // 1.125.
                mu *= std::max(1.0 - r * r * r, kDampingFloor);
                nu = 2;
                // Apart from the brief shifts while differencing, the caller's p changes only
                // here, so it holds the best point found so far whatever ends the run.
                std::copy(w.pNew, w.pNew + m, p);
                std::swap(w.e, w.eNew);
                std::swap(w.hx, w.hxNew);
                errorL2 = newError;
                updated = true;
                // Skips the restoring of the diagonal below. That is sound because dF > 0 has set
                // jacobianChanged, so the next pass rebuilds J'J whole.
                continue;
            }
        }
        // Reached when the system could not be solved or the step did not help. Three failures
        // from nu = 2 on multiply mu by 2 * 4 * 8 = 64, so the damping climbs faster the longer no
        // step succeeds.
        mu *= nu;
        if (nu >= kLargestNu) {
            reason = kStopNoReduction;
            break;
        }
        nu *= 2;
        // The damping is taken off again, otherwise the next pass would add its mu on top of this
        // one when J'J is not rebuilt.
        for (int32_t i = 0; i < m; ++i) w.jtj[i * m + i] = w.diag[i];
    }
    if (reason == 0) reason = kStopIterationLimit;
    // The exits by break leave the loop with mu still on the diagonal or without a rebuilt matrix,
    // so it is put back here too.
    for (int32_t i = 0; i < m; ++i) w.jtj[i * m + i] = w.diag[i];

    double largestDiagonal = -std::numeric_limits<double>::max();
    for (int32_t i = 0; i < m; ++i) largestDiagonal = std::max(largestDiagonal, w.diag[i]);
    info[kInfoStartError] = startError;
    info[kInfoFinalError] = errorL2;
    info[kInfoGradient] = gradientMax;
    info[kInfoLastStep] = stepL2;
    // Reported relative to the largest diagonal element, the way kTau sets it at the start; 0 when
    // no Jacobian was formed.
    info[kInfoDamping] = largestDiagonal > 0.0 ? mu / largestDiagonal : 0.0;
    info[kInfoIterations] = k;
    info[kInfoReason] = reason;
    info[kInfoEvaluations] = evaluations;
    info[kInfoJacobians] = jacobians;
    info[kInfoSystemsSolved] = systems;

    if (covariance != nullptr) {
        // Without residual degrees of freedom, or without a valid J'J,
        // there is no covariance to report: never leave stale numbers. The
        // Jacobian of the last iterations may carry Broyden's updates and
        // belong to an earlier point, so the covariance is taken from one
        // formed afresh at the estimates.
        bool have = n > m && reason != kStopInvalidValue && jacobians > 0;
        if (have) {
            // The iteration is over, so its Jacobian and both trial arrays can be overwritten. e
            // and errorL2 still belong to the estimates in p. The 2 * m further evaluations are
            // added to info, which was filled above.
            have = CentralDifferenceJacobian(model, p, w.jac, w.hxNew, w.eNew, m, n, callerData);
            evaluations += 2 * m;
            info[kInfoEvaluations] = evaluations;
        }
        if (have) {
            if (nm <= kSmallProblem)
                NormalEquationsSmall(w.jac, w.e, w.jtj, w.jte, n, m);
            else
                NormalEquationsBlocked(w.jac, w.e, w.jtj, w.jte, n, m);
            if (Invert(w.lu, w.jtj, covariance)) {
                // The residual variance: an error of 12 from 10 cases and 4 parameters gives 12 /
                // 6 = 2, by which the inverse of J'J is multiplied.
                const double factor = errorL2 / static_cast<double>(n - m);
                for (int64_t i = 0; i < static_cast<int64_t>(m) * m; ++i) covariance[i] *= factor;
            } else {
                info[kInfoReason] = kStopSingular;
                have = false;
            }
        }
        if (!have) FillMissing(covariance, m);
    }
    w.Release();
    // info is filled in on this path even when the answer is -1, so the caller can read the reason
    // there; otherwise the answer is the number of passes completed.
    return reason == kStopSingular || reason == kStopInvalidValue ? -1 : k;
}
