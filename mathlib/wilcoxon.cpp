// Exact two-sided significance of the Wilcoxon signed-rank sum. The null
// distribution of the positive rank sum is built rank by rank (the number of
// sign patterns of ranks 1..k reaching each sum), kept only up to the sum
// that the reflected tail needs: about n^2/4 values and n^3/4 steps.
// Counts are exact 64-bit integers while they fit; beyond that the table
// holds probabilities, halved at each added rank.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "mathlib/qvmath.h"

namespace {

// Up to 62 ranks every count is below 2^62, and so is their sum.
constexpr int kExactRanks = 62;
// The largest table built (2^22 values: any sum for n up to about 4100);
// a larger one counts as one that cannot be allocated, so the work stays
// below about 2^22 times min(n, m) steps.
constexpr int64_t kMaxTable = int64_t{1} << 22;

// The number of sign patterns of ranks 1..n whose positive sum is at most m,
// divided by 2^n.
double LowerTailProbability(int32_t n, int64_t m)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (m < 0) return 0;
    if (m + 1 > kMaxTable) return nan;
    std::vector<uint64_t> counts;
    std::vector<double> probabilities;
    try {
        counts.assign(static_cast<size_t>(m + 1), 0);
    } catch (...) {
        return nan;
    }
    counts[0] = 1;
    // A rank above m changes no count at or below m: it only doubles the
    // number of patterns, which the final scaling by 2^-n accounts for.
    const int64_t activeRanks = std::min<int64_t>(n, m);
    const int exactRanks = static_cast<int>(std::min<int64_t>(activeRanks, kExactRanks));
    for (int k = 1; k <= exactRanks; ++k) {
        for (int64_t s = m; s >= k; --s) counts[s] += counts[s - k];
    }
    if (activeRanks <= kExactRanks) {
        uint64_t total = 0;
        for (uint64_t c : counts) total += c;
        return std::ldexp(static_cast<double>(total), -n);
    }
    try {
        probabilities.resize(counts.size());
    } catch (...) {
        return nan;
    }
    for (size_t s = 0; s < counts.size(); ++s)
        probabilities[s] = std::ldexp(static_cast<double>(counts[s]), -kExactRanks);
    counts.clear();
    counts.shrink_to_fit();
    for (int64_t k = kExactRanks + 1; k <= activeRanks; ++k) {
        for (int64_t s = m; s >= 0; --s) {
            const double with = s >= k ? probabilities[s - k] : 0.0;
            probabilities[s] = (probabilities[s] + with) * 0.5;
        }
    }
    double total = 0;
    for (double v : probabilities) total += v;
    // The ranks above m halve every probability at or below m.
    return std::ldexp(total, -static_cast<int>(n - activeRanks));
}

}  // namespace

extern "C" QVMATH_API double PairedWilcoxonSig(double w, int32_t n)
{
    if (std::isnan(w)) return std::numeric_limits<double>::quiet_NaN();
    if (n < 0) n = 0;  // no differences
    const int64_t total = static_cast<int64_t>(n) * (static_cast<int64_t>(n) + 1) / 2;
    // Work in the upper tail: a sum below the centre is reflected.
    if (w < static_cast<double>(total / 2)) w = static_cast<double>(total) - w;
    const double wUp = std::ceil(w);
    // P(sum >= wUp) = P(sum <= total - wUp) by the symmetry of the distribution.
    if (wUp > static_cast<double>(total)) return 0;
    const int64_t m = total - static_cast<int64_t>(wUp);
    return 2 * LowerTailProbability(n, m);
}
