#include "app/studentizedrange/studentized_range.h"

#include <cmath>

#include "app/base/long_operation.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/probability/probability.h"
#include "app/statsupport/statistical_tables.h"

namespace {

// AS 190's grid step and its rows and nodes, those always taken among them,
// and the cut-offs below which an inner node and an outer row count as
// spent. The published cut-offs, 3e-5 and 1e-4, leave up to 5e-4 of the
// probability uncounted, always on the side of a larger P (0.00148 for
// 0.00134 at q 5, k 2, df 30); these keep the sum to the grid's own
// accuracy for little more work, the grid being bounded anyway.
constexpr double kStep = 0.45;
constexpr double kInnerCut = 1e-9;
constexpr double kOuterCut = 1e-9;
constexpr int kNodes = 15;
constexpr int kAlwaysNodes = 3;
constexpr int kRows = 15;
constexpr int kAlwaysRows = 7;
// The density of the log chi scale at its centre over sqrt(2 pi), for df 1
// and 2, where the series for larger df is not yet close.
constexpr double kScaleDf1 = 0.193064705;
constexpr double kScaleDf2 = 0.293525326;
constexpr double kSeries[4] = {0.318309886, -0.00268132716, 0.00347222222, 0.0833333333};

// 1 - Phi(z).
double UpperNormal(double z)
{
    const double tail = NormalTailProbability(z);
    return z > 0.0 ? tail : 1.0 - tail;
}

// The log-scale nodes of the chi density: factor of q and log-weight, the
// positive half at 1..15 and the negative half at 16..30; a factor not
// above 0 is not computed yet.
struct ChiNodes {
    double factor[2 * kNodes + 1];
    double logWeight[2 * kNodes + 1];
};

} // namespace

double StudentizedRangeProbability(double q, int32_t df, int32_t k)
{
    const double r = k;
    const double v = df;
    double total = 0.0;
    const double g = kStep * CheckedPower(r, -0.2);
    const double gmid = 0.5 * std::log(r);
    const double r1 = r - 1.0;
    // The published algorithm takes the chi scale as 1 above df 120, which
    // puts P off by 0.013 at df 121 and still by 0.003 at df 500 (k 20);
    // the nodes scale with 1 / sqrt(df), so every df is integrated, up to
    // the largest count, which a formula's infinite df becomes.
    const double h = kStep * CheckedPower(v, -0.5);
    const double m = v / 2.0;
    double c = 0.0;
    if (df == 1) c = kScaleDf1;
    else if (df == 2) c = kScaleDf2;
    else c = std::sqrt(m) * kSeries[0] / (1.0 + ((kSeries[1] / m + kSeries[2]) / m + kSeries[3]) / m);
    c = std::log(c * r * g * h);
    ChiNodes nodes = {};
    nodes.factor[1] = -1.0;
    nodes.factor[kNodes + 1] = -1.0;
    double pk1 = 1.0, pk2 = 1.0;
    for (int row = 1; row <= kRows; ++row) {
        PollThrottleStep();
        for (int pass = row == 1 ? 1 : 0; pass < 2; ++pass) {
            const double gk = row == 1 ? gmid : pass == 0 ? gmid + (row - 1) * g : gmid - (row - 1) * g;
            double pk = 0.0;
            if (!(pk2 <= kOuterCut && row > kAlwaysRows)) {
                const double w0 = c - gk * gk / 2.0;
                const double pz = UpperNormal(gk);
                double x = UpperNormal(gk - q) - pz;
                if (x > 0.0) pk = CheckedExp(w0 + r1 * std::log(x));
                for (int half = 0; half < 2; ++half) {
                    const double hs = half == 0 ? h : -h;
                    for (int j = 1; j <= kNodes; ++j) {
                        const int jj = j + half * kNodes;
                        if (!(nodes.factor[jj] > 0.0)) {
                            const double hj = hs * j;
                            if (j < kNodes) nodes.factor[jj + 1] = -1.0;
                            const double ehj = CheckedExp(hj);
                            nodes.factor[jj] = q * ehj;
                            nodes.logWeight[jj] = v * (hj + 0.5 - ehj * ehj / 2.0);
                        }
                        x = UpperNormal(gk - nodes.factor[jj]) - pz;
                        double pj = 0.0;
                        if (x > 0.0) {
                            const double t = w0 + nodes.logWeight[jj] + r1 * std::log(x);
                            if (t >= -1e7) {
                                pj = CheckedExp(t);
                                if (!IsMathOk()) pj = 0.0;
                            }
                        }
                        pk += pj;
                        if (pj <= kInnerCut && (jj > kAlwaysNodes || row > kAlwaysRows)) break;
                    }
                }
            }
            total += pk;
            if (row > kAlwaysRows && pk <= kOuterCut && pk1 <= kOuterCut) return 1.0 - total;
            pk2 = pk1;
            pk1 = pk;
        }
    }
    return 1.0 - total;
}

double StudentizedRangeStartValue(double alpha, int32_t df, int32_t k)
{
    bool ok = false;
    double t = std::fabs(NormalQuantile(alpha / 2.0, ok));
    if (df < 120) t += (t * t * t + t) / df / 4.0;
    double q = 0.8843 - 0.2368 * t;
    if (df < 120) q += -1.214 / df + 1.208 * t / df;
    return t * (q * std::log(k - 1.0) + 1.4142);
}

double StudentizedRangeQuantileSearch(double alpha, int32_t df, int32_t k)
{
    double q1 = StudentizedRangeStartValue(alpha, df, k);
    double p1 = StudentizedRangeProbability(q1, df, k);
    if (std::fabs(p1 - alpha) <= 1e-7) return q1;
    double p2 = 0.0;
    // A start value that is too low is moved below alpha first, so that the
    // second point lies on the other side.
    if (p1 > alpha) p1 = 0.175 * alpha - 0.75 * p1;
    if (p1 < alpha) p2 = alpha + (alpha - p1) * (1.0 - alpha) / (1.0 - p1) * 0.75;
    if (p2 < 0.8) p2 = 0.8;
    if (p2 > 0.995) p2 = 0.995;
    double q2 = StudentizedRangeStartValue(p2, df, k);
    double q = q2;
    for (int round = 0; round < 30; ++round) {
        p2 = StudentizedRangeProbability(q2, df, k);
        const double e1 = p1 - alpha;
        const double e2 = p2 - alpha;
        q = std::fabs(e2 - e1) > 1e-8 ? (e2 * q1 - e1 * q2) / (e2 - e1) : (q1 + q2) / 2.0;
        if (!(std::fabs(e1) < std::fabs(e2))) {
            q1 = q2;
            p1 = p2;
        }
        if (std::fabs(p1 - alpha) < 5e-7) break;
        q2 = q;
    }
    return q;
}

double StudentizedRangeQuantile(double alpha, int32_t df, int32_t k)
{
    double q = 0.0;
    if (LookupStudentizedRange(alpha, df, k, q)) return q;
    return StudentizedRangeQuantileSearch(alpha, df, k);
}

void KolmogorovSmirnovProbability(double d, int32_t n, double& p)
{
    p = kErrorValue;
    if (n < 1) return;
    const double rootN = std::sqrt(static_cast<double>(n));
    const double lambda = (rootN + 0.12 + 0.11 / rootN) * d;
    const double a2 = -2.0 * lambda * lambda;
    double sum = 0.0;
    double f = 2.0;
    double previous = 0.0;
    for (int j = 1; j <= 100; ++j) {
        const double term = f * BoundedExp(a2 * j * j);
        sum += term;
        if (std::fabs(term) <= 0.001 * previous || std::fabs(term) <= 1e-8 * sum) {
            p = sum;
            return;
        }
        f = -f;
        previous = std::fabs(term);
    }
    p = 1.0;
}

void LillieforsProbability(double d, int32_t n, double& p)
{
    double nn = n;
    double kk = d;
    if (nn > 100.0) {
        kk = d * CheckedPower(nn / 100.0, 0.49);
        nn = 100.0;
    }
    p = CheckedExp(-7.01256 * kk * kk * (nn + 2.78019) + 2.99587 * kk * std::sqrt(nn + 2.78019) -
                   0.122119 + 0.974598 / std::sqrt(nn) + 1.67997 / nn);
    if (p > 1.0) p = 1.0;
    if (p < 0.0) p = 0.0;
}
