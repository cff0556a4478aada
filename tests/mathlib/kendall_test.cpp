// Kendall's tau with its normal approximation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mathlib/qvmath.h"
#include "near.h"

namespace {

struct Sample {
    uint32_t n;
    std::vector<double> x, y;
    double tau, z, p;
};

// cor.test(x, y, method = "kendall", exact = FALSE, continuity = TRUE):
// estimate, statistic, p.value
const Sample kSamples[] = {
  {5, {10, 3, 12, 7, 2}, {7.9390000000000001, -1.853, 7.2640000000000002, 10.741, 1.415}, 0.19999999999999996, 0.24494897427831769, 0.80649594050734019},
  {12, {8, 26, 12, 20, 36, 18, 15, 6, 16, 22, 21, 4}, {-2.726, 22.312000000000001, 11.942, 31.858000000000001, 46.076999999999998, 26.463999999999999, 30.672000000000001, -10.656000000000001, 31.274999999999999, 24.210000000000001, 30.027000000000001, 11.101000000000001}, 0.45454545454545453, 1.9886038958388508, 0.046744941053711186},
  {40, {45, 111, 41, 31, 34, 32, 12, 21, 72, 58, 88, 74, 46, 104, 59, 87, 5, 115, 38, 67, 80, 62, 55, 112, 28, 16, 50, 18, 40, 102, 10, 64, 39, 56, 22, 44, 6, 68, 43, 77}, {34.469000000000001, 136.274, 54.186, 63.162999999999997, 72.593999999999994, 29.303999999999998, -18.724, 2.4249999999999998, 32.265000000000001, 8.5779999999999994, 118.706, 74.510000000000005, 62.234999999999999, 139.04499999999999, 93.456999999999994, 88.332999999999998, 11.319000000000001, 138.197, 95.384, 140.596, 132.11000000000001, 28.713999999999999, 88.469999999999999, 141.65600000000001, 63.277999999999999, 56.779000000000003, 66.849999999999994, 20.472000000000001, 75.003, 94.231999999999999, 41.520000000000003, 88.709000000000003, 61.701999999999998, 55.856000000000002, 102.962, 22.573, 63.292999999999999, 93.700000000000003, -13.132999999999999, 51.408999999999999}, 0.4333333333333334, 3.9263986469590213, 8.6227201547433541e-05},
};

// The samples stand at positions 1..n; position 0 is never read.
std::vector<double> FromOne(const std::vector<double>& v)
{
    std::vector<double> shifted(v.size() + 1, std::nan(""));
    for (size_t i = 0; i < v.size(); ++i) shifted[i + 1] = v[i];
    return shifted;
}

}  // namespace

TEST(KendallTau, MatchesReferenceOnUntiedData)
{
    for (const Sample& s : kSamples) {
        const auto x = FromOne(s.x), y = FromOne(s.y);
        double tau = 0, z = 0, p = 0;
        ASSERT_EQ(KendallTau(x.data(), y.data(), s.n, &tau, &z, &p), 1);
        EXPECT_TRUE(RelNear(tau, s.tau, 1e-14)) << s.n;
        EXPECT_TRUE(RelNear(z, s.z, 1e-13)) << s.n;
        // The Chebyshev erfc is good to 1.2e-7; in the far tail the rounded
        // sqrt(2) of its argument (1.4142136) adds about 2 u^2 1.7e-8.
        EXPECT_TRUE(RelNear(p, s.p, s.p < 1e-3 ? 1e-6 : 2e-7)) << s.n;
    }
}

TEST(KendallTau, PublishedExample)
{
    const double x[] = {0, 1, 2, 3, 4};
    double tau = 0, z = 0, p = 0;
    ASSERT_EQ(KendallTau(x, x, 4, &tau, &z, &p), 1);
    EXPECT_DOUBLE_EQ(tau, 1);
    EXPECT_DOUBLE_EQ(z, ((6.0 - 1) / 6) / std::sqrt(26.0 / 108));
}

TEST(KendallTau, MirrorImageGivesOppositeZAndEqualP)
{
    // The correction once took 1 from S whatever its sign, so a negative
    // association looked more significant than its mirror image.
    for (const Sample& s : kSamples) {
        std::vector<double> negated(s.y.size());
        for (size_t i = 0; i < s.y.size(); ++i) negated[i] = -s.y[i];
        const auto x = FromOne(s.x), y = FromOne(s.y), ny = FromOne(negated);
        double tau1, z1, p1, tau2, z2, p2;
        KendallTau(x.data(), y.data(), s.n, &tau1, &z1, &p1);
        KendallTau(x.data(), ny.data(), s.n, &tau2, &z2, &p2);
        EXPECT_EQ(tau2, -tau1);
        EXPECT_EQ(z2, -z1);
        EXPECT_EQ(p2, p1);
    }
}

TEST(KendallTau, NoAssociationGivesZeroZ)
{
    // Three concordant and three discordant pairs: S = 0.
    const double x[] = {0, 1, 2, 3, 4};
    const double y[] = {0, 2, 4, 1, 3};
    double tau = 1, z = 1, p = 0;
    ASSERT_EQ(KendallTau(x, y, 4, &tau, &z, &p), 1);
    EXPECT_EQ(tau, 0);
    EXPECT_EQ(z, 0);
    EXPECT_EQ(p, 1);
}

TEST(KendallTau, TiesAreCountedPerSample)
{
    // x has one tied pair, y none: nx = 5 pairs, ny = 6.
    const double x[] = {0, 1, 2, 2, 3};
    const double y[] = {0, 1, 2, 3, 4};
    double tau = 0, z = 0, p = 0;
    ASSERT_EQ(KendallTau(x, y, 4, &tau, &z, &p), 1);
    EXPECT_DOUBLE_EQ(tau, 5 / (std::sqrt(6.0) * std::sqrt(5.0)));
}
