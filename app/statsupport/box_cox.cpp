/*
 * Finds the power that makes one series most nearly normal by climbing its likelihood curve.
 * EstimateBoxCoxLambda checks the input, puts the series into the shared running estimate, walks a
 * grid until three points enclose a peak, then narrows them. Each point is scored by
 * BoxCoxLogLikelihood, which reads the series from that shared state, so it answers only during an
 * estimate and only one estimate can run at a time.
 */
#include "app/statsupport/box_cox.h"

#include <cmath>
#include <limits>

#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/statsupport/real_arrays.h"

namespace {

constexpr double kStart = -3.0;
constexpr double kGridStep = 1.0;
constexpr double kLowestBracket = -15.0;
constexpr double kHighestBracket = 15.0;
constexpr double kShiftThreshold = 1e-6;
constexpr double kShiftOffset = 0.001;
constexpr double kWidth = 0.005;
// Starting from width 2, moving both sides halves the bracket and moving one side keeps three
// quarters of it. Even with one side per pass, 21 passes get below 0.005.
constexpr int32_t kRefinements = 50;

// The series of the running estimate.
struct Estimate {
    const double* values = nullptr;
    int32_t n = 0;
    double shift = 0.0;
    double sumOfLogs = 0.0;
    double* work = nullptr;
};
Estimate running;

} // namespace

double BoxCoxLogLikelihood(double lambda, bool& ok)
{
    ok = false;
    if (running.work == nullptr || running.n < 1) return 0.0;
    double* y = running.work;
    const int32_t n = running.n;
    // A power or logarithm that fails anywhere makes the whole evaluation
    // fail: counting it as 0 would let an overflowing series pass for data.
    for (int32_t i = 1; i <= n; ++i) {
        const double base = running.values[i] + running.shift;
        // The grid and the halvings reach 0 exactly, where the power form would be 0 / 0; the
        // logarithm is its limit.
        y[i] = lambda == 0.0 ? CheckedLn(base) : (CheckedPower(base, lambda) - 1.0) / lambda;
        if (!IsMathOk() || !std::isfinite(y[i])) return 0.0;
    }
    double mean = 0.0;
    for (int32_t i = 1; i <= n; ++i) mean += y[i];
    mean /= n;
    double s = 0.0;
    for (int32_t i = 1; i <= n; ++i) s += (y[i] - mean) * (y[i] - mean);
    if (!std::isfinite(s)) return 0.0;
    // A series without spread has s = 0, and its logarithm fails here.
    const double logVariance = CheckedLn(s / n);
    if (!IsMathOk()) return 0.0;
    // For shifted values 1, 2, 3 at lambda 1, y is 0, 1, 2, s is 2 and l is -1.5 ln(2/3), about
    // 0.608.
    const double l = (lambda - 1.0) * running.sumOfLogs - (n / 2.0) * logVariance;
    ok = std::isfinite(l);
    return l;
}

bool EstimateBoxCoxLambda(const double* values, int32_t n, double minimum, double& lambda,
                          double& shift)
{
    // A minimum of -5 gives 5.001, which moves the smallest value to 0.001 so that its logarithm
    // exists.
    shift = minimum > kShiftThreshold ? 0.0 : std::fabs(minimum) + kShiftOffset;
    if (!std::isfinite(shift)) shift = 0.0;
    if (values == nullptr || n < 2 || !std::isfinite(minimum)) return false;
    for (int32_t i = 1; i <= n; ++i)
        if (!std::isfinite(values[i])) return false;

    double* work = NewRealArray(n);
    if (work == nullptr) return false;
    running = Estimate{values, n, shift, 0.0, work};
    bool ok = true;
    for (int32_t i = 1; i <= n && ok; ++i) {
        running.sumOfLogs += CheckedLn(values[i] + shift);
        ok = IsMathOk();
    }
    // Once the work array is had, every return goes through here. The running estimate is cleared
    // before the array is freed, so it never points at released memory.
    auto finish = [&](bool found) {
        running = Estimate{};
        FreeRealArray(&work);
        return found;
    };
    if (!ok || !std::isfinite(running.sumOfLogs)) return finish(false);

    auto likelihood = [&](double at, double& l) {
        l = BoxCoxLogLikelihood(at, ok);
        return ok;
    };

    // Bracket a < b < c with L(b) above both neighbours.
    double a = kStart, b = kStart + kGridStep, c = 0.0;
    double la = 0.0, lb = 0.0, lc = 0.0;
    if (!likelihood(a, la) || !likelihood(b, lb)) return finish(false);
    // Going left while the left point is higher ends with L(b) not below L(a), which the walk to
    // the right starts from.
    while (lb < la) {
        if (a < kLowestBracket) return finish(false);
        b = a;
        lb = la;
        a -= kGridStep;
        if (!likelihood(a, la)) return finish(false);
    }
    for (;;) {
        if (a > kHighestBracket) return finish(false);
        c = b + kGridStep;
        if (!likelihood(c, lc)) return finish(false);
        // Both comparisons are strict, so a tie moves the three points on instead of passing for a
        // peak.
        if (lb > la && lb > lc) break;
        a = b;
        la = lb;
        b = c;
        lb = lc;
    }

    // Halve the bracket: each side moves in to its mid-point while the
    // likelihood still rises from it toward the centre.
    constexpr double kNone = std::numeric_limits<double>::max();
    double lastB = kNone, lastA = kNone, lastC = kNone, lastAb = kNone, lastBc = kNone;
    double lab = 0.0, lbc = 0.0;
    for (int32_t iteration = 0; iteration < kRefinements; ++iteration) {
        b = (a + c) / 2.0;
        const double ab = (a + b) / 2.0;
        const double bc = (b + c) / 2.0;
        if (std::fabs(c - a) < kWidth) {
            lambda = b;
            return finish(true);
        }
        // Only points that moved since the last pass are evaluated again; kNone equals no lambda,
        // so the first pass evaluates all five.
        if (b != lastB && !likelihood(b, lb)) return finish(false);
        if (a != lastA && !likelihood(a, la)) return finish(false);
        if (c != lastC && !likelihood(c, lc)) return finish(false);
        if (ab != lastAb && !likelihood(ab, lab)) return finish(false);
        if (bc != lastBc && !likelihood(bc, lbc)) return finish(false);
        lastB = b;
        lastA = a;
        lastC = c;
        lastAb = ab;
        lastBc = bc;
        // Rising values from a through ab to b put a single peak to the right of ab, so a can move
        // there without losing it. If neither side may move, the points stay the same and the loop
        // runs out to false.
        const bool moveA = lb > lab && lab > la;
        const bool moveC = lb > lbc && lbc > lc;
        if (moveA) {
            a = ab;
            la = lab;
        }
        if (moveC) {
            c = bc;
            lc = lbc;
        }
    }
    return finish(false);
}
