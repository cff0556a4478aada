/*
 * Converts between values and percentages of a 1-based sample, using the position p * n / 100 +
 * 0.5 and its inverse. Sorted arrays are indexed or bisected directly, while unsorted ones go
 * through ArraySelect, which reorders the caller's array.
 */
#include "app/statsupport/percentiles.h"

#include <cmath>

#include "app/base/number_format.h"
#include "app/base/small_utilities.h"
#include "support/numbers.h"

bool SortedArrayPercentile(const double* a, int32_t n, double p, double& value)
{
    const double rank = p * static_cast<double>(n) / 100.0 + 0.5;
    // A p that is no number has no rank: it would truncate to no index.
    if (n < 1 || std::isnan(rank) || rank < 1.0) {
        value = n < 1 || std::isnan(rank) ? kMissingReal : a[1];
        return false;
    }
    if (rank > static_cast<double>(n)) {
        value = a[n];
        return false;
    }
    const int32_t k = static_cast<int32_t>(rank);
    // For n = 5, p = 30 gives rank 2 and a[2], while p = 40 gives 2.5, midway between a[2] and
    // a[3]. Rank n is whole and ends here, so a[n + 1] is not read.
    if (static_cast<double>(k) == rank)
        value = a[k];
    else
        value = a[k] + (rank - k) * (a[k + 1] - a[k]);
    return true;
}

bool SelectedPercentile(double* a, int32_t n, double p, double& value)
{
    const double rank = p * static_cast<double>(n) / 100.0 + 0.5;
    auto smallestFrom = [a, n](int32_t first) {
        double m = a[first];
        for (int32_t i = first + 1; i <= n; ++i)
            if (a[i] < m) m = a[i];
        return m;
    };
    if (n < 1 || std::isnan(rank) || rank < 1.0) {
        value = n < 1 || std::isnan(rank) ? kMissingReal : smallestFrom(1);
        return false;
    }
    if (rank > static_cast<double>(n)) {
        value = ArraySelect(a, n, n);
        return false;
    }
    const int32_t k = static_cast<int32_t>(rank);
    const double at = ArraySelect(a, n, k);
    if (static_cast<double>(k) == rank) {
        value = at;
    } else {
        // The selection leaves the larger values behind position k.
        const double next = smallestFrom(k + 1);
        value = at + (rank - k) * (next - at);
    }
    return true;
}

bool PercentRankOfValue(const double* a, int32_t n, double x, double& rank)
{
    if (n < 1) return false;
    const double count = static_cast<double>(n);
    if (x < a[1]) {
        rank = 0.0;
        return true;
    }
    if (x > a[n]) {
        rank = 100.0;
        return true;
    }
    // Settled before the bisection, which never probes the ends; afterwards a numeric x is below
    // a[n].
    if (x == a[n]) {
        rank = 100.0 * (count - 0.5) / count;
        return true;
    }
    int32_t lo = 1, hi = n;
    for (int32_t steps = 1;; ++steps) {
        if (steps >= 1000) {
            rank = 0.0;
            return false;
        }
        if (hi - lo < 2) break;
        // With hi - lo at least 2, mid falls strictly between them, so every pass narrows the
        // range.
        const int32_t mid = lo + (hi + 1 - lo) / 2;
        if (a[mid] == x) {
            rank = 100.0 * (mid - 0.5) / count;
            return true;
        }
        if (a[mid] < x)
            lo = mid;
        else
            hi = mid;
    }
    if (lo == n) {
        rank = 100.0 * (count - 0.5) / count;
        return true;
    }
    // For a numeric x, a[lo] <= x < a[hi], so the two points differ. In 10, 20, 30, 40 the value
    // 25 ends between 2 and 3, giving position 2.5 and rank 100 * 2 / 4 = 50.
    const double r = InterpolateLinear(a[lo], x, a[hi], lo, hi);
    rank = 100.0 * (r - 0.5) / count;
    return true;
}

double MedianOfArray(double* a, int32_t n)
{
    if (n < 1) return kMissingReal;
    if (n % 2 == 1) return ArraySelect(a, n, (n + 1) / 2);
    const double lower = ArraySelect(a, n, n / 2);
    // The first selection only reorders the elements, so a second one on the same array is still
    // valid; n = 6 averages the third and fourth smallest.
    const double upper = ArraySelect(a, n, n / 2 + 1);
    return (lower + upper) / 2.0;
}
