/*
 * Reads sorted work vectors by fractional rank and turns exact binomial limits into confidence
 * intervals of percentiles. ComputePercentileCI rejects percentiles too extreme for n, takes
 * approximate ranks from the normal distribution as starting points, and refines them with
 * SearchOrderStatisticRank over whole ranks or SolveBinomialLimitProportion over a continuous
 * proportion. For two percentiles at level 90 a fixed table replaces the whole-rank search. The
 * resulting ranks are looked up in the vector, or handed out themselves when the vector number is
 * negative.
 */
#include "app/statsupport/order_statistics.h"

#include <cmath>

#include "app/base/number_format.h"
#include "app/formula/checked_math.h"
#include "app/probability/incomplete_gamma.h"
#include "app/probability/probability.h"
#include "app/statsupport/work_vectors.h"

namespace {

// Reference-interval table: the ranks, from the smallest value, of the 90%
// interval of the 2.5th percentile, for n from 120 to 369.
struct TableRow {
    // A row serves the sizes above the previous row's lastN up to and including this one.
    int32_t lastN;
    int32_t lower;
    int32_t upper;
};
// Rows must stay ascending in lastN, since the lookup takes the first that reaches n, and the last
// must end at kTableLastN so that a row is found for every n admitted.
constexpr TableRow kReferenceRanks[] = {
    {131, 1, 7},   {159, 1, 8},   {187, 1, 9},   {189, 1, 10},  {216, 2, 10},
    {246, 2, 11},  {251, 2, 12},  {276, 3, 12},  {307, 3, 13},  {310, 3, 14},
    {338, 4, 14},  {366, 4, 15},  {369, 5, 15},
};
constexpr int32_t kTableFirstN = 120;
constexpr int32_t kTableLastN = 369;
constexpr int32_t kTableLevel = 90;

// The preset 1 is the widest possible upper limit and stands if the call writes nothing;
// LowerLimit presets 0 likewise.
double UpperLimit(double level, double n, double proportion)
{
    double u = 1.0;
    BinomialExactUpperLimit(level, n, proportion, u);
    return u;
}

double LowerLimit(double level, double n, double proportion)
{
    double l = 0.0;
    BinomialExactLowerLimit(level, n, proportion, l);
    return l;
}

// x[r] for a real rank 1 <= r <= n, linear between neighbours.
double ValueAtRank(int32_t v, int32_t n, double r)
{
    const int32_t k = static_cast<int32_t>(r);
    const double at = GetWorkValue(v, k);
    // A whole rank needs no neighbour, and the test against n keeps element n + 1 from being read.
    if (static_cast<double>(k) == r || k >= n) return at;
    return at + (r - k) * (GetWorkValue(v, k + 1) - at);
}

// Takes a real rank toward zero into 0..n.
int32_t ClampedRank(double r, int32_t n)
{
    // Written so that NaN also gives 0. Both bounds are tested before the cast, which is undefined
    // for a double outside the int32_t range.
    if (!(r > 0.0)) return 0;
    if (r >= static_cast<double>(n)) return n;
    return static_cast<int32_t>(r);
}

} // namespace

bool PercentileByRankRule(int32_t rule, int32_t v, int32_t n, double p, double& value)
{
    if (n < 1 || std::isnan(p)) {
        value = kMissingReal;
        return false;
    }
    const double count = static_cast<double>(n);
    const double q = std::fabs(p);
    // For n = 120 and p = 2.5, rule 1 gives 121 * 2.5 / 100 = 3.025 and rule 2 gives 3 + 0.5 =
    // 3.5, so the second lies midway between x[3] and x[4].
    const double r = rule == 1 ? (count + 1.0) * q / 100.0 : q * count / 100.0 + 0.5;
    if (r < 1.0) {
        value = GetWorkValue(v, 1);
        return false;
    }
    if (r > count) {
        value = GetWorkValue(v, n);
        return false;
    }
    value = ValueAtRank(v, n, r);
    return true;
}

bool WorkVectorPercentile(int32_t v, int32_t n, double p, double& value)
{
    // The sign of p only selects the rule; its size is taken by the callee, so -2.5 means the
    // 2.5th percentile by rule 1.
    return PercentileByRankRule(p < 0.0 ? 1 : 2, v, n, p, value);
}

void ComputeMedianNotch(double interquartileRange, double median, int32_t n, double& low,
                        double& high)
{
    if (n < 1) {
        low = kMissingReal;
        high = kMissingReal;
        return;
    }
    // With a range of 13.5 and n = 100 this is 1.7 * (16.875 / 13.5) = 2.125, so a median of 50
    // gets the notch 47.875 to 52.125.
    const double d = 1.7 * (1.25 * interquartileRange / (1.35 * CheckedSqrt(static_cast<double>(n))));
    low = median - d;
    high = median + d;
}

bool SearchOrderStatisticRank(double level, int32_t n, double q, int32_t start, bool upperRank,
                              int32_t& rank)
{
    if (n < 1 || !(level > 0.0 && level < 100.0)) return false;
    const double count = static_cast<double>(n);
    int32_t k = start < 0 ? 0 : (start > n ? n : start);
    // Each step moves k by one inside 0..n, and the direction never turns,
    // so n + 1 steps reach either end.
    if (!upperRank) {
        // The upper limit rises with j, so the fitting counts form one run starting at 0; k climbs
        // to its end, or descends until it enters it.
        auto fits = [&](int32_t j) { return UpperLimit(level, count, j / count) <= q; };
        if (fits(k)) {
            for (int32_t steps = 0; k < n && steps <= n && fits(k + 1); ++steps) ++k;
        } else {
            for (int32_t steps = 0; steps <= n; ++steps) {
                if (k == 0) return false;
                --k;
                if (fits(k)) break;
            }
            if (!fits(k)) return false;
        }
        // The rank is one above the last fitting count. For k = n it becomes n + 1, which
        // ComputePercentileCI rejects because s cannot exceed n.
        rank = k + 1;
        return true;
    }
    // Here the fitting counts run up to n, so k moves down to the lowest of them, or up until it
    // meets the first.
    auto fits = [&](int32_t j) { return LowerLimit(level, count, j / count) >= q; };
    if (fits(k)) {
        for (int32_t steps = 0; k > 0 && steps <= n && fits(k - 1); ++steps) --k;
    } else {
        for (int32_t steps = 0; steps <= n; ++steps) {
            if (k == n) return false;
            ++k;
            if (fits(k)) break;
        }
        if (!fits(k)) return false;
    }
    rank = k;
    return true;
}

bool SolveBinomialLimitProportion(double level, double n, double target, double start,
                                  bool upperLimit, double& proportion)
{
    auto limit = [&](double p) {
        return upperLimit ? UpperLimit(level, n, p) : LowerLimit(level, n, p);
    };
    // The negated comparisons also turn away a NaN level or n.
    if (std::isnan(start) || std::isnan(target) || !(level > 0.0 && level < 100.0) || !(n >= 1.0))
        return false;
    const double c = limit(start < 0.0 ? 0.0 : (start > 1.0 ? 1.0 : start));
    if (c == target) {
        proportion = start;
        return true;
    }
    const double p0 = start < 0.0 ? 0.0 : (start > 1.0 ? 1.0 : start);
    double lo = 0.0, hi = 1.0;
    // Both limits rise with the proportion; at most eleven steps of 0.1
    // cross the unit interval.
    if (c > target) {
        // The start's limit is above the target, so it becomes the upper end. From 0.25 the lower
        // end tries 0.15, 0.05 and then 0; each failed try becomes the new hi, which keeps the
        // bracket at most 0.1 wide.
        hi = p0;
        lo = hi - 0.1 < 0.0 ? 0.0 : hi - 0.1;
        for (int32_t steps = 0; !(limit(lo) < target); ++steps) {
            if (lo <= 0.0 || steps > 11) return false;
            hi = lo;
            lo = lo - 0.1 < 0.0 ? 0.0 : lo - 0.1;
        }
    } else {
        lo = p0;
        hi = lo + 0.1 > 1.0 ? 1.0 : lo + 0.1;
        for (int32_t steps = 0; !(limit(hi) > target); ++steps) {
            if (hi >= 1.0 || steps > 11) return false;
            lo = hi;
            hi = hi + 0.1 > 1.0 ? 1.0 : hi + 0.1;
        }
    }
    double previous = 0.0;
    for (int32_t halving = 0; halving < 100; ++halving) {
        const double mid = (lo + hi) / 2.0;
        if (mid >= 1.0 || mid <= 0.0) return false;
        // The first pass is exempt because previous is then only its preset 0, and a midpoint
        // close to 0 would pass for convergence. From a bracket 0.1 wide the test is met after
        // some 33 halvings, far below the cap of 100.
        if (halving > 0 && std::fabs(mid - previous) < 1e-11) {
            proportion = mid;
            return true;
        }
        previous = mid;
        double lower = 0.0, upper = 1.0;
        BinomialExactConfidenceInterval(level, n, mid, lower, upper);
        const double at = upperLimit ? upper : lower;
        if (at == target) {
            proportion = mid;
            return true;
        }
        // Keeps the limit at lo below the target and the limit at hi above it, which relies on the
        // limit rising with the proportion.
        if (at > target)
            hi = mid;
        else
            lo = mid;
    }
    return false;
}

bool ComputePercentileCI(int32_t v, int32_t level, double p, int32_t n, bool interpolate,
                         double& low, double& high)
{
    low = kMissingReal;
    high = kMissingReal;
    if (n < 1 || level <= 0 || level >= 100 || !(p >= 0.0 && p <= 100.0)) return false;
    // Interpolation has to read values, so it cannot work in the ranks-only mode of a negative v.
    if (interpolate && v < 0) return false;
    const double L = static_cast<double>(level);
    const double q = p / 100.0;
    const double N = static_cast<double>(n);

    // Even a count of 0 has this upper limit; with q below it no lower rank exists, and by
    // symmetry no upper rank when q is above 1 - u0.
    const double u0 = UpperLimit(L, N, 0.0);
    if (q < u0 || q > 1.0 - u0) return false;

    bool ok = false;
    const double z = std::fabs(NormalQuantile((1.0 - L / 100.0) / 2.0, ok));
    if (!ok) return false;
    // Only a starting point, as the exact limits decide the ranks. For n = 100, q = 0.5 and level
    // 90, z is about 1.645 and the spread about 8.2, so the searches start at 41 and 58.
    const double spread = z * CheckedSqrt(N * q * (1.0 - q));
    const double r0 = N * q - spread;
    const double s0 = N * q + spread;

    if (!interpolate) {
        int32_t r = 0, s = 0;
        // The table holds 90% intervals only; another level is searched.
        const bool fromTable = v >= 0 && (q == 0.025 || q == 0.975) && level == kTableLevel &&
                               n <= kTableLastN;
        // The equality tests on q hold because 2.5 and 97.5 are exact doubles, so dividing by 100
        // rounds to the same value as the literals.
        if (fromTable) {
            if (n < kTableFirstN) return false;
            for (const TableRow& row : kReferenceRanks) {
                if (n <= row.lastN) {
                    r = row.lower;
                    s = row.upper;
                    break;
                }
            }
            // The table is for the low tail, so ranks are counted from the top instead. For n =
            // 200 the row gives 2 and 10, which become 191 and 199; r is computed first because s
            // is overwritten.
            if (q > 0.5) {
                const int32_t mirroredLow = n + 1 - s;
                s = n + 1 - r;
                r = mirroredLow;
            }
        } else {
            if (!SearchOrderStatisticRank(L, n, q, ClampedRank(r0, n), false, r)) return false;
            if (!SearchOrderStatisticRank(L, n, q, ClampedRank(s0, n), true, s)) return false;
        }
        if (r < 1 || s > n || r > s) return false;
        if (v < 0) {
            low = r;
            high = s;
        } else {
            low = GetWorkValue(v, r);
            high = GetWorkValue(v, s);
        }
        return true;
    }

    double pr = 0.0, ps = 0.0;
    if (!SolveBinomialLimitProportion(L, N, q, r0 / N, true, pr)) return false;
    if (!SolveBinomialLimitProportion(L, N, q, s0 / N, false, ps)) return false;
    // The solved proportion stands for (r - 1) / N on this side and for s / N on the other, hence
    // the 1 added here only.
    const double r = pr * N + 1.0;
    const double s = ps * N;
    // Guards ValueAtRank, which needs ranks within 1..n; the negated form also stops NaN.
    if (!(r >= 1.0) || !(s <= N) || !(r <= s)) return false;
    low = ValueAtRank(v, n, r);
    high = ValueAtRank(v, n, s);
    return true;
}
