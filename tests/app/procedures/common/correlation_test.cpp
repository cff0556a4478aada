#include "app/procedures/common/correlation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/statsupport/work_vectors.h"
#include "mathlib/qvmath.h"
#include "platform/user.h"

// Expected values: r/correlation.R beside this file (cor.test and
// tanh(atanh(r) -/+ 1.96 / sqrt(n - 3))); Spearman and Kendall from
// r/rank_correlation.R.

namespace {

constexpr int32_t kX = 3;
constexpr int32_t kY = 4;

class PearsonCorrelation : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!WorkVectorsAllocated()) { ASSERT_TRUE(AllocateWorkVectors()); }
    }
    static void Put(const std::vector<double>& x, const std::vector<double>& y)
    {
        for (size_t i = 0; i < x.size(); ++i) {
            SetWorkValue(kX, static_cast<int32_t>(i + 1), x[i]);
            SetWorkValue(kY, static_cast<int32_t>(i + 1), y[i]);
        }
    }
};

TEST_F(PearsonCorrelation, AgreesWithCorTest)
{
    struct Row {
        const char* name;
        std::vector<double> x;
        std::vector<double> y;
        double r;
        double p;
        double low;  // kMissingReal: not written
        double high;
    };
    const Row rows[] = {
        // cor.test(x, y)
        {"seven, negative values", {2.1, -0.4, 3.7, 1.2, 5.9, -1.8, 0.3}, {1.0, 0.2, 2.9, 2.2, 4.1, -0.7, 1.5},
         0.93234178973769311, 0.0022045982662809447, 0.60182880188342602, 0.99018449355096338},
        {"eight, negative r", {1, 2, 3, 4, 5, 6, 7, 8}, {8, 6, 7, 5, 3, 4, 1, 2}, -0.92857142857142871,
         0.00086296818289997781, -0.98724921932366516, -0.64773105541548037},
        // n = 3: P, but no interval.
        {"three", {1, 2, 3}, {2, 1, 4}, 0.65465367070797709, 0.54562894834299014, kMissingReal, kMissingReal},
        // A perfect line: P 0 from n = 4 on, the interval r itself.
        {"perfect, four", {1, 2, 3, 4}, {-2, -4, -6, -8}, -1.0, 0.0, -1.0, -1.0},
        // Two values: r is +1 or -1 and nothing else is known.
        {"two", {1, 2}, {5, 3}, -1.0, kMissingReal, kMissingReal, kMissingReal},
        // Values near the largest doubles: the products overflow a double.
        {"huge", {-1e300, 1e300, 5e299, -5e299}, {-1e300, 1e300, 5e299, -5e299}, 1.0, 0.0, 1.0, 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Put(row.x, row.y);
        double r = 9;
        double p = 9;
        double low = 9;
        double high = 9;
        ASSERT_TRUE(ComputePearsonCorrelation(kX, kY, static_cast<int32_t>(row.x.size()), r, p, low, high));
        EXPECT_NEAR(r, row.r, 1e-14);
        if (row.p == kMissingReal || row.p == 0.0)
            EXPECT_EQ(p, row.p);
        else
            EXPECT_NEAR(p, row.p, 1e-10 * row.p);
        if (row.low == kMissingReal) {
            EXPECT_EQ(low, kMissingReal);
            EXPECT_EQ(high, kMissingReal);
        } else {
            EXPECT_NEAR(low, row.low, 1e-13);
            EXPECT_NEAR(high, row.high, 1e-13);
        }
    }
}

TEST_F(PearsonCorrelation, NoCorrelationWithoutSpread)
{
    double r = 9;
    double p = 9;
    double low = 9;
    double high = 9;
    Put({4, 4, 4, 4, 4}, {1, 2, 3, 4, 5});
    EXPECT_FALSE(ComputePearsonCorrelation(kX, kY, 5, r, p, low, high));
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(p, kMissingReal);
    EXPECT_EQ(low, kMissingReal);
    EXPECT_FALSE(ComputePearsonCorrelation(kY, kX, 5, r, p, low, high));
    for (int32_t n : {0, 1}) {
        EXPECT_FALSE(ComputePearsonCorrelation(kX, kY, n, r, p, low, high));
        EXPECT_EQ(r, 0.0);
        EXPECT_EQ(p, kMissingReal);
    }
}

TEST_F(PearsonCorrelation, EscStopsTheFullVector)
{
    constexpr int32_t kFull = 1048576;
    double* x = GetWorkVector(kX);
    double* y = GetWorkVector(kY);
    for (int32_t i = 1; i <= kFull; ++i) {
        x[i] = std::sin(0.01 * i);
        y[i] = x[i] + 0.001 * (i % 13);
    }
    double r = 0;
    double p = 0;
    double low = 0;
    double high = 0;
    ASSERT_TRUE(ComputePearsonCorrelation(kX, kY, kFull, r, p, low, high));
    EXPECT_TRUE(std::isfinite(r));
    EXPECT_GT(r, 0.99);
    EXPECT_LT(p, 1e-100);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QvTestPearsonFrame";
    RegisterClassExW(&wc);
    HWND frame = CreateWindowExW(0, u"QvTestPearsonFrame", u"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    LongOperationWindow = frame;
    BeginLongOperation(1, false);
    PostMessageW(frame, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(ComputePearsonCorrelation(kX, kY, kFull, r, p, low, high));
    EXPECT_TRUE(LongOperation.CancelRequested);
    EXPECT_EQ(p, kMissingReal);
    EndLongOperation();
    LongOperationWindow = nullptr;
    DestroyWindow(frame);
}

TEST(CorrelationInterval, FisherZWithTheRoundedNormalPoint)
{
    // tanh(atanh(0.5) + c(-1, 1) * 1.96 / sqrt(25))
    double low = 0;
    double high = 0;
    CorrelationConfidenceInterval(0.5, 28, low, high);
    EXPECT_NEAR(low, 0.15602133478739186, 1e-14);
    EXPECT_NEAR(high, 0.73582178255671782, 1e-14);
    low = 7;
    high = 7;
    CorrelationConfidenceInterval(0.5, 3, low, high);
    EXPECT_EQ(low, 7);
    EXPECT_EQ(high, 7);
    CorrelationConfidenceInterval(1.0, 10, low, high);
    EXPECT_EQ(low, 1.0);
    EXPECT_EQ(high, 1.0);
}

} // namespace

namespace {

class RankCorrelation : public PearsonCorrelation {
protected:
    void TearDown() override { LongOperation.CancelRequested = false; }
};

// Presses Esc in the long operation's window while the kernel runs.
class EscWindow {
public:
    EscWindow()
    {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"QvTestRankFrame";
        RegisterClassExW(&wc);
        frame_ = CreateWindowExW(0, u"QvTestRankFrame", u"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
        LongOperationWindow = frame_;
        BeginLongOperation(1, false);
        PostMessageW(frame_, WM_KEYDOWN, VK_ESCAPE, 0);
    }
    ~EscWindow()
    {
        EndLongOperation();
        LongOperationWindow = nullptr;
        DestroyWindow(frame_);
    }

private:
    HWND frame_ = nullptr;
};

TEST_F(RankCorrelation, SpearmanAgreesWithR)
{
    struct Row {
        const char* name;
        std::vector<double> x, y;
        double rho, p, low, high;
    };
    // cor(rank(x), rank(y)), cor.test(x, y, method = "spearman", exact =
    // FALSE)$p.value, tanh(atanh(rho) + c(-1, 1) * 1.96 / sqrt(n - 3)).
    const Row rows[] = {
        {"ties and negative values", {1, 2, 2, 3, -1.5, 4, 2, 7}, {3.2, 1, 5, 5, -2, 6, 0.5, 9},
         0.85904121392917798, 0.0062825420844722707, 0.39113188355614581, 0.97406932996305895},
        {"five", {4.1, -2.3, 0.7, 3.3, 1.9}, {2.0, -1.1, 1.4, 0.3, 2.8}, 0.5, 0.39100221895577053,
         -0.68401631316225142, 0.95915446980885422},
        {"four, negative", {1, 2, 3, 4}, {10, 7, 8, 2}, -0.8, 0.19999999999999987, -0.99560056667607344,
         0.69697196599701594},
        {"three: no interval", {1, 2, 3}, {2, 1, 4}, 0.5, 0.66666666666666674, kMissingReal, kMissingReal},
        // A monotone relation is rho 1: P 0 from n = 4 on, the interval 1.
        {"perfect", {1, 2, 3, 4, 5}, {2.7, 7.4, 20.1, 54.6, 148.4}, 1.0, 0.0, 1.0, 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Put(row.x, row.y);
        double rho = 9, p = 9, low = 9, high = 9;
        ASSERT_TRUE(ComputeSpearmanCorrelation(kX, kY, static_cast<int32_t>(row.x.size()), rho, p, low, high));
        EXPECT_NEAR(rho, row.rho, 1e-14);
        if (row.p == 0.0)
            EXPECT_EQ(p, 0.0);
        else
            EXPECT_NEAR(p, row.p, 1e-10 * row.p);
        if (row.low == kMissingReal) {
            EXPECT_EQ(low, kMissingReal);
        } else {
            EXPECT_NEAR(low, row.low, 1e-12);
            EXPECT_NEAR(high, row.high, 1e-12);
        }
    }
}

TEST_F(RankCorrelation, SpearmanLeavesTiedRanksOrderedByY)
{
    Put({1, 2, 2, 3}, {4, 3, 2, 1});
    double rho = 0, p = 0, low = 0, high = 0;
    ASSERT_TRUE(ComputeSpearmanCorrelation(kX, kY, 4, rho, p, low, high));
    // Ordered by the y ranks 1..4: x ranks 4, 2.5, 2.5, 1.
    const double xRanks[] = {4, 2.5, 2.5, 1};
    for (int32_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(GetWorkValue(kY, i), i);
        EXPECT_EQ(GetWorkValue(kX, i), xRanks[i - 1]);
    }
    Put({5, 5, 5}, {1, 2, 3});
    EXPECT_FALSE(ComputeSpearmanCorrelation(kX, kY, 3, rho, p, low, high));
    EXPECT_EQ(rho, 0.0);
    EXPECT_EQ(p, kMissingReal);
}

TEST_F(RankCorrelation, KendallAgreesWithR)
{
    struct Row {
        const char* name;
        std::vector<double> x, y;
        double tau, z, p;
    };
    const Row rows[] = {
        // cor.test(x, y, method = "kendall", exact = FALSE, continuity = TRUE)
        {"five", {4.1, -2.3, 0.7, 3.3, 1.9}, {2.0, -1.1, 1.4, 0.3, 2.8}, 0.4, 0.73484692283495312,
         0.46243272645047651},
        {"four, negative", {1, 2, 3, 4}, {10, 7, 8, 2}, -0.66666666666666674, -1.0190493307301363,
         0.30817954746705395},
        {"three", {1, 2, 3}, {2, 1, 4}, 0.33333333333333337, 0.0, 1.0},
        {"perfect", {1, 2, 3, 4, 5}, {2.7, 7.4, 20.1, 54.6, 148.4}, 1.0, 2.2045407685048599, 0.027486336111510377},
        // Tied: cor(x, y, method = "kendall"); z of the library's variance
        // written out in r/rank_correlation.R, P = 2 * pnorm(-|z|).
        {"tied", {1, 2, 2, 3, -1.5, 4, 2, 7}, {3.2, 1, 5, 5, -2, 6, 0.5, 9}, 0.76980035891950105,
         2.5333333333333337, 0.011298345511121268},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Put(row.x, row.y);
        double tau = 9, z = 9, p = 9, low = 9, high = 9;
        ASSERT_TRUE(ComputeKendallTauBootstrap(200, 978, kX, kY, static_cast<int32_t>(row.x.size()), tau, z, p,
                                               low, high));
        EXPECT_NEAR(tau, row.tau, 1e-14);
        EXPECT_NEAR(z, row.z, 1e-10 * std::max(1.0, std::fabs(row.z)));
        EXPECT_NEAR(p, row.p, 1e-10 * row.p);
        // The BCa limits are replicates of tau.
        ASSERT_NE(low, kMissingReal);
        EXPECT_LE(-1.0, low);
        EXPECT_LE(low, high);
        EXPECT_LE(high, 1.0);
        // Sorted by x in place, the pairs kept together.
        for (int32_t i = 2; i <= static_cast<int32_t>(row.x.size()); ++i)
            EXPECT_LE(GetWorkValue(kX, i - 1), GetWorkValue(kX, i));
    }
}

TEST_F(RankCorrelation, TheSameSeedGivesTheSameInterval)
{
    const std::vector<double> x = {4.1, -2.3, 0.7, 3.3, 1.9, 5.2, 0.1, 2.2, 3.9, -0.8};
    const std::vector<double> y = {2.0, -1.1, 1.4, 0.3, 2.8, 3.1, 0.9, 0.2, 2.5, -0.4};
    double first[2] = {}, again[2] = {}, other[2] = {};
    double tau = 0, z = 0, p = 0;
    Put(x, y);
    ASSERT_TRUE(ComputeKendallTauBootstrap(500, 978, kX, kY, 10, tau, z, p, first[0], first[1]));
    Put(x, y);
    ASSERT_TRUE(ComputeKendallTauBootstrap(500, 978, kX, kY, 10, tau, z, p, again[0], again[1]));
    Put(x, y);
    ASSERT_TRUE(ComputeKendallTauBootstrap(500, 12345, kX, kY, 10, tau, z, p, other[0], other[1]));
    EXPECT_EQ(first[0], again[0]);
    EXPECT_EQ(first[1], again[1]);
    EXPECT_TRUE(first[0] != other[0] || first[1] != other[1]);
}

TEST_F(RankCorrelation, KendallWithoutSpreadIsNoCoefficient)
{
    const struct {
        const char* name;
        std::vector<double> x, y;
    } cases[] = {{"constant y", {1, 2, 3, 4}, {7, 7, 7, 7}}, {"constant x", {3, 3, 3}, {1, 2, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put(c.x, c.y);
        double tau = 9, z = 9, p = 9, low = 9, high = 9;
        EXPECT_FALSE(ComputeKendallTauBootstrap(100, 978, kX, kY, static_cast<int32_t>(c.x.size()), tau, z, p,
                                                low, high));
        EXPECT_EQ(tau, kMissingReal);
        EXPECT_EQ(low, kMissingReal);
        EXPECT_EQ(z, 0.0);
    }
    // Resamples of three pairs with two equal x often lose the spread: they
    // are left out and the interval still comes from finite replicates.
    Put({1, 1, 2}, {1, 2, 3});
    double tau = 9, z = 9, p = 9, low = 9, high = 9;
    ASSERT_TRUE(ComputeKendallTauBootstrap(300, 978, kX, kY, 3, tau, z, p, low, high));
    EXPECT_TRUE(std::isfinite(low));
    EXPECT_TRUE(std::isfinite(high));
    double statistic = 9;
    bool ok = true;
    const double sameX[] = {0, 1, 1, 1}, anyY[] = {0, 1, 2, 3};
    KendallTauStatistic(2, nullptr, sameX, anyY, 3, 3, ok, &statistic);
    EXPECT_FALSE(ok);
}

// The merge counting equals the numeric library's pair count on tied
// data, for whole samples and for the leave-one-out samples the engine
// hands over in case order.
TEST_F(RankCorrelation, CountingEqualsTheLibrarysPairCount)
{
    std::mt19937 generator(20261218);
    for (uint32_t n : {2u, 3u, 17u, 250u, 2000u}) {
        SCOPED_TRACE(n);
        std::uniform_int_distribution<int> coarse(0, static_cast<int>(n / 4 + 2));
        std::vector<double> x(n + 1), y(n + 1);
        for (uint32_t i = 1; i <= n; ++i) {
            x[i] = coarse(generator) * 0.5;
            y[i] = coarse(generator) - 0.25 * x[i];
        }
        double libTau = 0, libZ = 0, libP = 0;
        ASSERT_EQ(KendallTau(x.data(), y.data(), n, &libTau, &libZ, &libP), 1);
        double extras[2] = {9, 9};
        double statistic = 9;
        bool ok = false;
        KendallTauStatistic(0, extras, x.data(), y.data(), n, n, ok, &statistic);
        ASSERT_TRUE(ok);
        EXPECT_NEAR(statistic, libTau, 1e-14);
        EXPECT_NEAR(extras[0], libZ, 1e-12 * std::max(1.0, std::fabs(libZ)));
        if (n > 250) continue; // the library's count is quadratic per sample
        std::vector<double> lx(n), ly(n);
        for (uint32_t left = 1; left <= n; ++left) {
            uint32_t k = 1;
            for (uint32_t i = 1; i <= n; ++i)
                if (i != left) {
                    lx[k] = x[i];
                    ly[k++] = y[i];
                }
            const bool libOk = KendallTau(lx.data(), ly.data(), n - 1, &libTau, &libZ, &libP) == 1 &&
                               std::isfinite(libTau);
            KendallTauStatistic(1, nullptr, lx.data(), ly.data(), n - 1, n - 1, ok, &statistic);
            ASSERT_EQ(ok, libOk) << left;
            if (ok) {
                ASSERT_NEAR(statistic, std::clamp(libTau, -1.0, 1.0), 1e-14) << left;
            }
        }
    }
}

TEST_F(RankCorrelation, EscStopsTheBootstrapOfManyPairs)
{
    constexpr int32_t kPairs = 100000;
    double* x = GetWorkVector(kX);
    double* y = GetWorkVector(kY);
    for (int32_t i = 1; i <= kPairs; ++i) {
        x[i] = std::sin(0.37 * i);
        y[i] = x[i] + 0.1 * std::cos(1.3 * i);
    }
    double tau = 0, z = 0, p = 0, low = 0, high = 0;
    {
        EscWindow esc;
        EXPECT_FALSE(ComputeKendallTauBootstrap(500, 978, kX, kY, kPairs, tau, z, p, low, high));
        EXPECT_TRUE(LongOperation.CancelRequested);
        EXPECT_EQ(tau, kMissingReal);
    }
    // The statistic of one resample polls too: the engine's calls stop.
    LongOperation.CancelRequested = false;
    EscWindow esc;
    bool ok = true;
    double statistic = 9;
    KendallTauStatistic(2, nullptr, x, y, kPairs, kPairs, ok, &statistic);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(LongOperation.CancelRequested);
}

} // namespace
