#include "app/procedures/common/vector_means.h"

#include <algorithm>
#include <cmath>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/formula/checked_math.h"
#include "app/statsupport/work_vectors.h"

namespace {

double Stored(long double x)
{
    const double d = static_cast<double>(x);
    return std::isfinite(d) ? d : kMissingReal;
}

bool UsableVector(int32_t vector, int32_t n)
{
    return vector >= 1 && vector <= kWorkVectorCount && n <= kWorkVectorHighestIndex - 1;
}

// The sum over i = 1..n of term(i), in order, each term after its step of
// the throttle; the steps of a stretch are taken before its terms (what a
// poll serves never sees the sum), so the polls come at the same counts.
// False when the user stopped.
// One stretch, kept out of line so that its sum stays in a register.
template <typename Term>
[[gnu::noinline]] long double SumStretch(long double sum, int32_t first, int32_t last, Term term)
{
    for (int32_t i = first; i <= last; ++i) sum += term(i);
    return sum;
}

template <typename Term>
bool SumElements(int32_t n, long double& sum, Term term)
{
    constexpr int32_t kStretch = 4096;
    for (int32_t first = 1; first <= n; first += kStretch) {
        const int32_t last = std::min(n, first + (kStretch - 1));
        if (PollThrottleSteps(static_cast<uint64_t>(last - first + 1))) return false;
        sum = SumStretch(sum, first, last, term);
    }
    return true;
}

// The three sums of the mean and spread: the values, their residuals
// from the first mean, and the squares of their residuals from the
// corrected mean.
enum class SumOf { Values, Residuals, Squares };

template <SumOf kind>
inline long double TermOf(double x, long double m)
{
    if constexpr (kind == SumOf::Values) return static_cast<long double>(x);
    if constexpr (kind == SumOf::Residuals) return x - m;
    const long double d = x - m;
    return d * d;
}

// The stretch sums of one, two or three vectors side by side (x[j], with
// the mean m[j] the term needs): s[j] += the terms of i = first..last, in
// order for each j. Each count its own routine, out of line, so that the
// sums stay in registers.
template <SumOf kind>
[[gnu::noinline]] void SumStretches1(const double* const* x, const long double* m, long double* s, int32_t first,
                                     int32_t last)
{
    const double* x0 = x[0];
    const long double m0 = m[0];
    long double s0 = s[0];
    for (int32_t i = first; i <= last; ++i) s0 += TermOf<kind>(x0[i], m0);
    s[0] = s0;
}

template <SumOf kind>
[[gnu::noinline]] void SumStretches2(const double* const* x, const long double* m, long double* s, int32_t first,
                                     int32_t last)
{
    const double *x0 = x[0], *x1 = x[1];
    const long double m0 = m[0], m1 = m[1];
    long double s0 = s[0], s1 = s[1];
    for (int32_t i = first; i <= last; ++i) {
        s0 += TermOf<kind>(x0[i], m0);
        s1 += TermOf<kind>(x1[i], m1);
    }
    s[0] = s0;
    s[1] = s1;
}

template <SumOf kind>
[[gnu::noinline]] void SumStretches3(const double* const* x, const long double* m, long double* s, int32_t first,
                                     int32_t last)
{
    const double *x0 = x[0], *x1 = x[1], *x2 = x[2];
    const long double m0 = m[0], m1 = m[1], m2 = m[2];
    long double s0 = s[0], s1 = s[1], s2 = s[2];
    for (int32_t i = first; i <= last; ++i) {
        s0 += TermOf<kind>(x0[i], m0);
        s1 += TermOf<kind>(x1[i], m1);
        s2 += TermOf<kind>(x2[i], m2);
    }
    s[0] = s0;
    s[1] = s1;
    s[2] = s2;
}

// One pass over k vectors x[j] of the counts n[j]: sums[j] = the sum of the
// terms over i = 1..n[j], in order; the steps of each stretch of 4,096 (of
// every vector that reaches it) taken before its terms, as SumElements
// takes them for one vector after the other. False when the user stopped.
template <SumOf kind>
bool SumSideBySide(int32_t k, const double* const* x, const int32_t* n, const long double* m, long double* sums)
{
    constexpr int32_t kStretch = 4096;
    int32_t longest = 0;
    for (int32_t j = 0; j < k; ++j) longest = std::max(longest, n[j]);
    for (int32_t first = 1; first <= longest; first += kStretch) {
        const int32_t end = first + (kStretch - 1);
        uint64_t steps = 0;
        int32_t common = end;
        // The vectors that reach the stretch run side by side up to the
        // first of their ends in it; each then finishes on its own.
        const double* xs[kMostVectorsAtOnce];
        long double ms[kMostVectorsAtOnce], part[kMostVectorsAtOnce];
        int32_t of[kMostVectorsAtOnce];
        int32_t a = 0;
        for (int32_t j = 0; j < k; ++j) {
            if (n[j] < first) continue;
            steps += static_cast<uint64_t>(std::min(n[j], end) - first + 1);
            common = std::min(common, n[j]);
            xs[a] = x[j];
            ms[a] = m[j];
            part[a] = sums[j];
            of[a++] = j;
        }
        if (PollThrottleSteps(steps)) return false;
        if (a == 3) SumStretches3<kind>(xs, ms, part, first, common);
        if (a == 2) SumStretches2<kind>(xs, ms, part, first, common);
        if (a == 1) SumStretches1<kind>(xs, ms, part, first, common);
        for (int32_t b = 0; b < a; ++b) {
            const int32_t last = std::min(n[of[b]], end);
            if (last > common) SumStretches1<kind>(xs + b, ms + b, part + b, common + 1, last);
            sums[of[b]] = part[b];
        }
    }
    return true;
}

} // namespace

bool ComputeVectorMean(int32_t vector, int32_t n, bool meanOfLogs, double& mean)
{
    mean = kMissingReal;
    if (n < 1) return true;
    if (!UsableVector(vector, n)) return false;
    const double* x = GetWorkVector(vector);
    long double sum = 0;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        if (meanOfLogs) {
            if (!(x[i] > 0.0)) return false;
            sum += CheckedLog10(x[i]);
        } else {
            sum += x[i];
        }
    }
    mean = Stored(sum / n);
    return true;
}

bool ComputeVectorMeanAndSd(int32_t vector, int32_t n, double& mean, double& sd, double& se,
                            double& first, double& last)
{
    mean = sd = se = first = last = kMissingReal;
    if (n < 1) return true;
    if (!UsableVector(vector, n)) return false;
    const double* x = GetWorkVector(vector);
    first = x[1];
    last = x[n];
    if (last == first) {
        mean = last;
        sd = se = 0.0;
        return true;
    }
    const long double count = n;
    long double sum = 0;
    if (!SumElements(n, sum, [x](int32_t i) { return static_cast<long double>(x[i]); })) return false;
    long double m = sum / count;
    long double residual = 0, ss = 0;
    if (!SumElements(n, residual, [x, m](int32_t i) { return x[i] - m; })) return false;
    // The residuals correct the first mean, as for the summary record.
    m += residual / count;
    if (!SumElements(n, ss, [x, m](int32_t i) {
            const long double d = x[i] - m;
            return d * d;
        }))
        return false;
    mean = Stored(m);
    const long double s = std::sqrt(ss / (count - 1));
    sd = Stored(s);
    se = Stored(s / std::sqrt(count));
    return true;
}

bool ComputeVectorsMeanAndSd(const int32_t* vectors, const int32_t* counts, int32_t k, VectorMeanAndSd* figures)
{
    if (k < 1 || k > kMostVectorsAtOnce) return false;
    for (int32_t j = 0; j < k; ++j)
        if (counts[j] >= 1 && !UsableVector(vectors[j], counts[j])) return false;
    // The vectors with sums to make, as ComputeVectorMeanAndSd makes them.
    const double* x[kMostVectorsAtOnce] = {};
    int32_t n[kMostVectorsAtOnce] = {};
    int32_t of[kMostVectorsAtOnce] = {};
    int32_t m = 0;
    for (int32_t j = 0; j < k; ++j) {
        VectorMeanAndSd& f = figures[j];
        f.mean = f.sd = f.se = f.first = f.last = kMissingReal;
        if (counts[j] < 1) continue;
        const double* v = GetWorkVector(vectors[j]);
        f.first = v[1];
        f.last = v[counts[j]];
        if (f.last == f.first) {
            f.mean = f.last;
            f.sd = f.se = 0.0;
            continue;
        }
        x[m] = v;
        n[m] = counts[j];
        of[m++] = j;
    }
    if (m == 0) return true;
    long double sum[kMostVectorsAtOnce] = {}, means[kMostVectorsAtOnce] = {};
    if (!SumSideBySide<SumOf::Values>(m, x, n, means, sum)) return false;
    for (int32_t a = 0; a < m; ++a) means[a] = sum[a] / static_cast<long double>(n[a]);
    long double residual[kMostVectorsAtOnce] = {};
    if (!SumSideBySide<SumOf::Residuals>(m, x, n, means, residual)) return false;
    // The residuals correct the first mean, as for the summary record.
    for (int32_t a = 0; a < m; ++a) means[a] += residual[a] / static_cast<long double>(n[a]);
    long double ss[kMostVectorsAtOnce] = {};
    if (!SumSideBySide<SumOf::Squares>(m, x, n, means, ss)) return false;
    for (int32_t a = 0; a < m; ++a) {
        VectorMeanAndSd& f = figures[of[a]];
        const long double count = n[a];
        f.mean = Stored(means[a]);
        const long double s = std::sqrt(ss[a] / (count - 1));
        f.sd = Stored(s);
        f.se = Stored(s / std::sqrt(count));
    }
    return true;
}
