// The BCa bootstrap engine: its arithmetic on the exported replicates of a
// seeded run, its intervals against R's boot package, the edge cases of the
// method and the runs it must refuse or leave without limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/formula/random_numbers.h"
#include "app/statsupport/bootstrap.h"

namespace {

const std::vector<double> kX = {0, 2.1, 3.4, 1.9, 5.6, 4.2, 3.3, 2.8, 6.1, 4.9, 3.0, 2.2, 4.4, 5.1, 3.9, 2.6,
                                3.7, 4.8, 1.5, 6.6, 3.1, 2.9, 4.0, 5.4, 3.6, 2.4, 4.6, 3.8, 5.9, 2.0, 4.1};
const std::vector<double> kY = {0, 1.8, 3.9, 2.5, 5.0, 4.6, 2.7, 3.5, 5.2, 4.1, 2.4, 2.9, 4.0, 5.8, 3.1, 2.2,
                                4.3, 4.1, 2.0, 5.9, 3.3, 3.4, 3.6, 4.9, 4.2, 1.9, 5.1, 3.0, 5.5, 2.6, 3.8};
const std::vector<double> kZ = {0, 3.2, 4.5, 5.1, 2.8, 6.0, 4.9, 5.5, 3.9, 4.4, 6.3, 5.0, 4.1, 3.6, 5.8, 4.7};

double Mean(const double* x, uint32_t n)
{
    double s = 0;
    for (uint32_t i = 1; i <= n; ++i) s += x[i];
    return s / n;
}

void MeanStatistic(uint8_t, void*, const double* x, const double*, uint32_t n1, uint32_t, bool& ok,
                   double* s)
{
    s[0] = Mean(x, n1);
    ok = true;
}

void MedianStatistic(uint8_t, void*, const double* x, const double*, uint32_t n1, uint32_t, bool& ok,
                     double* s)
{
    std::vector<double> v(x + 1, x + 1 + n1);
    std::sort(v.begin(), v.end());
    s[0] = n1 % 2 ? v[n1 / 2] : (v[n1 / 2 - 1] + v[n1 / 2]) / 2;
    ok = true;
}

// Kendall's tau-b, as R's cor(method = "kendall") gives it with ties.
void TauStatistic(uint8_t, void*, const double* x, const double* y, uint32_t n, uint32_t, bool& ok,
                  double* s)
{
    double score = 0, tx = 0, ty = 0, pairs = 0;
    for (uint32_t i = 1; i <= n; ++i) {
        for (uint32_t j = i + 1; j <= n; ++j) {
            const double a = (x[i] > x[j]) - (x[i] < x[j]);
            const double b = (y[i] > y[j]) - (y[i] < y[j]);
            score += a * b;
            tx += a == 0;
            ty += b == 0;
            pairs += 1;
        }
    }
    ok = pairs > tx && pairs > ty;
    s[0] = ok ? score / std::sqrt((pairs - tx) * (pairs - ty)) : 0;
}

void DifferenceStatistic(uint8_t, void*, const double* x, const double* y, uint32_t n1, uint32_t n2,
                         bool& ok, double* s)
{
    s[0] = Mean(x, n1) - Mean(y, n2);
    ok = true;
}

struct Outcome {
    bool ok = false;
    std::vector<double> estimates, centres, lows, highs;
};

Outcome Bootstrap(BootstrapStatisticProc statistic, const std::vector<double>* y, bool paired, uint32_t B,
              uint32_t seed, uint32_t K = 1, void* context = nullptr, double level = 95,
              uint32_t n = 30)
{
    Outcome r;
    r.estimates.assign(K, -3);
    r.centres.assign(K, -3);
    r.lows.assign(K, -3);
    r.highs.assign(K, -3);
    const uint32_t n1 = n;
    const uint32_t n2 = y ? uint32_t(y->size() - 1) : n1;
    r.ok = RunBootstrap(level, B, seed, statistic, context, kX.data(), y ? y->data() : nullptr,
                        paired, n1, n2, K, r.estimates.data(), r.centres.data(), r.lows.data(),
                        r.highs.data());
    return r;
}

TEST(BootstrapTest, IntervalsAgreeWithBootsBcaIntervals)
{
    // R 4.2, boot 1.3-28: set.seed(1); b <- boot(data, statistic, R = 20000
    // [, strata = g]); boot.ci(b, type = "bca", L = empinf(b, type = "jack"))
    // for the mean and the median of x, Kendall's tau of (x, y) by case and
    // mean(x) - mean(z) resampled within the groups. Both are Monte Carlo
    // estimates (and boot interpolates on the normal scale), so each limit
    // must lie within 3% of the interval's width. The median is taken of the
    // first 29 values (x[1:29]), an order statistic. 15% of its replicates
    // equal the estimate, and boot's z0 counts only those below while ours
    // counts ties one half (boot gives 2.9, 4.2), so its row applies our
    // rule to boot's replicates: t <- b$t; a <- sum(L^3) / sum(L^2)^1.5 / 6;
    // z0 <- qnorm(mean(t < t0) + mean(t == t0) / 2); quantile(t, p, type = 5)
    // at p <- pnorm(z0 + (z0 -+ z) / (1 - a (z0 -+ z))).
    struct Case {
        const char* name;
        BootstrapStatisticProc statistic;
        const std::vector<double>* y;
        bool paired;
        uint32_t n;
        double estimate, low, high;
    };
    const Case cases[] = {
        {"mean", MeanStatistic, nullptr, true, 30, 3.796666667, 3.333333333, 4.28},
        {"median", MedianStatistic, nullptr, true, 29, 3.7, 3, 4.4},
        {"tau", TauStatistic, &kY, true, 30, 0.7318762038, 0.610530942, 0.8203883495},
        {"difference", DifferenceStatistic, &kZ, false, 30, -0.8566666667, -1.543333333, -0.1566666667},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = Bootstrap(c.statistic, c.y, c.paired, 20000, 20261217, 1, nullptr, 95, c.n);
        ASSERT_TRUE(r.ok);
        const double width = c.high - c.low;
        EXPECT_NEAR(r.estimates[0], c.estimate, 1e-9);
        EXPECT_NEAR(r.lows[0], c.low, 0.03 * width);
        EXPECT_NEAR(r.highs[0], c.high, 0.03 * width);
        EXPECT_GT(r.centres[0], r.lows[0]);
        EXPECT_LT(r.centres[0], r.highs[0]);
    }
}

struct Exported {
    std::vector<double> jackknife, replicates;
    double below = 0, acceleration = 0;
};
std::vector<Exported> Seen;

void Keep(const BootstrapInspection& i)
{
    if (Seen.size() <= i.Statistic) Seen.resize(i.Statistic + 1);
    std::vector<double>& to = i.Phase == 1 ? Seen[i.Statistic].jackknife : Seen[i.Statistic].replicates;
    to.assign(i.Values + 1, i.Values + 1 + i.Count);
    Seen[i.Statistic].below = i.Below;
    Seen[i.Statistic].acceleration = i.Acceleration;
}

TEST(BootstrapTest, LimitsFollowFromTheReplicatesAsInR)
{
    Seen.clear();
    SetBootstrapInspectorForTesting(Keep);
    const Outcome r = Bootstrap(MeanStatistic, nullptr, true, 25, 77);
    SetBootstrapInspectorForTesting(nullptr);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(Seen.size(), 1u);
    const Exported& e = Seen[0];
    ASSERT_EQ(e.jackknife.size(), 30u);
    ASSERT_EQ(e.replicates.size(), 25u);
    // R, on the exported values of this run (seed 77, B = 25, the mean of
    // x): d <- mean(jack) - jack; a <- sum(d^3) / sum(d^2)^1.5 / 6;
    // z0 <- qnorm(below / 25); z <- qnorm(0.975);
    // p <- pnorm(c(z0 + (z0 - z) / (1 - a (z0 - z)), z0 + z0 / (1 - a z0),
    //              z0 + (z0 + z) / (1 - a (z0 + z))));
    // quantile(rep, p, type = 5); below <- sum(rep < est) + sum(rep == est) / 2
    EXPECT_EQ(e.below, 10.0);
    EXPECT_NEAR(e.acceleration, 0.007821920274006175, 1e-12);
    EXPECT_NEAR(r.lows[0], 3.3733333333333344, 1e-12);
    EXPECT_NEAR(r.centres[0], 3.6947703984303635, 1e-12);
    EXPECT_NEAR(r.highs[0], 4.1575190796012356, 1e-12);
    // The jackknife leaves out one case at a time, in order; the draws of
    // a seed are fixed, so the first resample means are too.
    EXPECT_NEAR(e.jackknife[0], (3.7966666666666664 * 30 - 2.1) / 29, 1e-12);
    EXPECT_NEAR(e.replicates[0], 3.8800000000000008, 1e-12);
    EXPECT_NEAR(e.replicates[1], 4.3166666666666664, 1e-12);
}

void ConstantStatistic(uint8_t, void*, const double*, const double*, uint32_t, uint32_t, bool& ok,
                       double* s)
{
    s[0] = 2.5;
    s[1] = -1.0;
    ok = true;
}

TEST(BootstrapTest, ConstantReplicatesGiveThePointAndNoAcceleration)
{
    // Every resample equals the estimate: below = B / 2, z0 = 0, and with
    // constant jackknife values a = 0; every limit is the constant.
    Seen.clear();
    SetBootstrapInspectorForTesting(Keep);
    const Outcome r = Bootstrap(ConstantStatistic, nullptr, true, 40, 5, 2);
    SetBootstrapInspectorForTesting(nullptr);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(Seen.size(), 2u);
    EXPECT_EQ(Seen[0].below, 20.0);
    EXPECT_EQ(Seen[0].acceleration, 0.0);
    EXPECT_EQ(r.lows[0], 2.5);
    EXPECT_EQ(r.centres[0], 2.5);
    EXPECT_EQ(r.highs[1], -1.0);
}

TEST(BootstrapTest, OneSeedGivesOneRunAndANilYRunsPaired)
{
    const Outcome a = Bootstrap(MeanStatistic, nullptr, true, 200, 424242);
    const Outcome b = Bootstrap(MeanStatistic, nullptr, false, 200, 424242);
    ASSERT_TRUE(a.ok);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(a.lows, b.lows);
    EXPECT_EQ(a.centres, b.centres);
    EXPECT_EQ(a.highs, b.highs);
    const Outcome c = Bootstrap(MeanStatistic, nullptr, true, 200, 424243);
    EXPECT_NE(a.lows, c.lows);
}

TEST(BootstrapTest, LaterNumbersDoNotContinueTheSeededSequence)
{
    // The run draws 3 x 30 cases from seed 5; had it not re-seeded, the
    // next number would be the one after those draws.
    SeedRandom(5);
    for (int i = 0; i < 90; ++i) RandomOneToN(30);
    const double continued = RandomUniform();
    ASSERT_TRUE(Bootstrap(MeanStatistic, nullptr, true, 3, 5).ok);
    EXPECT_NE(RandomUniform(), continued);
}

struct Counter {
    int calls = 0;
    int emptyCalls = 0;
    bool rejectResamples = false;
    bool nanEveryFifth = false;
};

void CountingStatistic(uint8_t phase, void* context, const double* x, const double*, uint32_t n1,
                       uint32_t, bool& ok, double* s)
{
    Counter& c = *static_cast<Counter*>(context);
    ++c.calls;
    if (n1 == 0) ++c.emptyCalls;
    s[0] = n1 ? Mean(x, n1) : 0;
    s[1] = n1 ? x[1] : 0;
    ok = !(c.rejectResamples && phase == 2);
    if (c.nanEveryFifth && phase != 0 && c.calls % 5 == 0) s[1] = std::nan("");
}

TEST(BootstrapTest, DroppedCallsLeaveTheOthersOrMissingLimits)
{
    // A callback rejecting every resample: the estimates stand, the
    // centres and limits are missing.
    Counter reject;
    reject.rejectResamples = true;
    Outcome r = Bootstrap(CountingStatistic, nullptr, true, 50, 9, 2, &reject);
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.estimates[0], 3.7966666666666664, 1e-12);
    EXPECT_EQ(r.lows[0], kMissingReal);
    EXPECT_EQ(r.centres[1], kMissingReal);
    EXPECT_EQ(r.highs[1], kMissingReal);

    // NaN for one statistic on every fifth call drops that whole call: the
    // 30 jackknife and 500 resample calls keep 24 and 400.
    Counter nan;
    nan.nanEveryFifth = true;
    Seen.clear();
    SetBootstrapInspectorForTesting(Keep);
    r = Bootstrap(CountingStatistic, nullptr, true, 500, 9, 2, &nan);
    SetBootstrapInspectorForTesting(nullptr);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(nan.calls, 531);
    ASSERT_EQ(Seen.size(), 2u);
    EXPECT_EQ(Seen[1].jackknife.size(), 24u);
    EXPECT_EQ(Seen[1].replicates.size(), 400u);
    for (double v : Seen[1].replicates) EXPECT_TRUE(std::isfinite(v));
    EXPECT_TRUE(std::isfinite(r.lows[1]) && r.lows[1] != kMissingReal);
}

TEST(BootstrapTest, RefusedRunsNeverCallWithEmptySamples)
{
    struct Case {
        const char* name;
        uint32_t B, n1, n2, K;
        bool paired, withY;
        bool ok;
    };
    const Case cases[] = {
        {"no statistics", 10, 30, 30, 0, true, false, false},
        {"no values", 10, 0, 0, 2, true, false, false},
        {"unpaired without a second group", 10, 30, 0, 2, false, true, false},
        {"paired groups of other sizes", 10, 30, 15, 2, true, true, false},
        {"no resamples", 0, 30, 30, 2, true, false, true},
        {"one value", 10, 1, 1, 2, true, false, true},
        {"one value in each group", 10, 1, 1, 2, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Counter counter;
        std::vector<double> est(2, -3), cen(2, -3), low(2, -3), high(2, -3);
        const bool ok = RunBootstrap(95, c.B, 3, CountingStatistic, &counter, kX.data(),
                                     c.withY ? kZ.data() : nullptr, c.paired, c.n1, c.n2, c.K,
                                     est.data(), cen.data(), low.data(), high.data());
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(counter.emptyCalls, 0);
        if (!c.ok) {
            EXPECT_EQ(counter.calls, 0);
            EXPECT_EQ(est[0], -3.0);
        }
        if (c.B == 0) { EXPECT_EQ(low[0], kMissingReal); }
        if (c.n1 == 1 && c.B > 0) { EXPECT_EQ(low[0], kX[1]); }
    }
}

TEST(BootstrapTest, WorkingArraysNotHadEndTheRunBeforeAnyCall)
{
    // The statistic arrays, then the two resample arrays, in that order.
    for (int32_t nth = 1; nth <= 4; ++nth) {
        SCOPED_TRACE(nth);
        FailBootstrapArrayForTesting(nth);
        Counter counter;
        std::vector<double> est(2, -3), cen(2, -3), low(2, -3), high(2, -3);
        const bool ok = RunBootstrap(95, 10, 3, CountingStatistic, &counter, kX.data(), kZ.data(),
                                     false, 30, 15, 2, est.data(), cen.data(), low.data(),
                                     high.data());
        FailBootstrapArrayForTesting(0);
        EXPECT_FALSE(ok);
        EXPECT_EQ(counter.calls, 0);
        EXPECT_EQ(est[0], -3.0);
        EXPECT_EQ(low[1], kMissingReal);
        EXPECT_EQ(high[0], kMissingReal);
    }
}

}  // namespace

namespace {

// Presses Esc, as a poll of the statistic would record it, on its
// stopAt-th call.
struct Stopper {
    int calls = 0;
    int stopAt = 0;
};

void StoppingStatistic(uint8_t, void* context, const double* x, const double*, uint32_t n1, uint32_t,
                       bool& ok, double* s)
{
    Stopper& stopper = *static_cast<Stopper*>(context);
    s[0] = Mean(x, n1);
    ok = true;
    if (++stopper.calls == stopper.stopAt) LongOperation.CancelRequested = true;
}

}  // namespace

TEST(BootstrapTest, EscEndsTheRunAfterTheCallThatSawIt)
{
    // The data, then the 30 jackknife samples, then the resamples: Esc in
    // any of them ends the run with false and no further call, even with
    // more resamples than memory would hold at once.
    for (int stopAt : {1, 7, 31, 32, 100000}) {
        SCOPED_TRACE(stopAt);
        Stopper stopper;
        stopper.stopAt = stopAt;
        std::vector<double> est(1, -3), cen(1, -3), low(1, -3), high(1, -3);
        const bool ok = RunBootstrap(95, 0xFFFFFFFFu, 8, StoppingStatistic, &stopper, kX.data(), nullptr, true,
                                     30, 30, 1, est.data(), cen.data(), low.data(), high.data());
        LongOperation.CancelRequested = false;
        EXPECT_FALSE(ok);
        EXPECT_EQ(stopper.calls, stopAt);
        EXPECT_EQ(low[0], kMissingReal);
    }
}

TEST(BootstrapTest, MoreResamplesThanTheFirstArraysHoldKeepEveryReplicate)
{
    // 70,000 resamples outgrow the replicate arrays taken at the start: the
    // replicates the limits come from are those drawn, in order, and the
    // limits follow from them as from any others.
    Seen.clear();
    SetBootstrapInspectorForTesting(Keep);
    Outcome r = Bootstrap(MeanStatistic, nullptr, true, 70000, 77);
    SetBootstrapInspectorForTesting(nullptr);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(Seen.size(), 1u);
    std::vector<double> replicates = Seen[0].replicates;
    ASSERT_EQ(replicates.size(), 70000u);
    // The seed's first draws, as in LimitsFollowFromTheReplicatesAsInR.
    EXPECT_NEAR(replicates[0], 3.8800000000000008, 1e-12);
    EXPECT_NEAR(replicates[1], 4.3166666666666664, 1e-12);
    std::vector<double> array(replicates.size() + 2, 0.0);
    std::copy(replicates.begin(), replicates.end(), array.begin() + 1);
    double centre = 0, low = 0, high = 0;
    ComputeBcaLimits(0.95, array.data(), 70000, Seen[0].acceleration, Seen[0].below, centre, low, high);
    EXPECT_EQ(r.lows[0], low);
    EXPECT_EQ(r.centres[0], centre);
    EXPECT_EQ(r.highs[0], high);
    // The replicate array (first), the resample array, then the larger
    // replicate array: when that cannot be had the run ends with false.
    FailBootstrapArrayForTesting(3);
    r = Bootstrap(MeanStatistic, nullptr, true, 70000, 77);
    FailBootstrapArrayForTesting(0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.lows[0], kMissingReal);
}
