// The summary statistics record: its stored layout, every statistic against
// R on small fixtures and NIST's ill-conditioned sets, the thresholds of
// the shape tests, and the inputs it must refuse or survive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/procedures/common/summary_statistics.h"
#include "app/statsupport/work_vectors.h"
#include "platform/user.h"

namespace {

// Runs ComputeSummaryStatistics on samples placed in one work vector and compares the record it
// fills with figures from R and NIST. The fixture stores a sample with its row numbers, fills the
// record with a known byte pattern and returns it, so a test can also see which fields were left
// alone. Refused and cancelled calls go to the function directly, since the fixture's helper
// expects success. The calculation reorders the vector, and the log option changes its values, so
// a sample has to be stored anew before each call.
constexpr int32_t kV = 3;

class SummaryStatisticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!WorkVectorsAllocated()) {
            InitWorkVectorsModule();
            ASSERT_TRUE(AllocateWorkVectors());
        }
        LongOperation.CancelRequested = false;
    }
    static void Put(const std::vector<double>& x)
    {
        for (size_t k = 0; k < x.size(); ++k) {
            SetWorkValue(kV, static_cast<int32_t>(k + 1), x[k]);
            // Row numbers start at 101, so a test can tell a row number from a position: the
            // seventh value belongs to row 107.
            WorkRowNumbers[k + 1] = static_cast<int32_t>(k + 101);
        }
    }
    static SummaryStatisticsRecord Describe(const std::vector<double>& x, bool log = false)
    {
        Put(x);
        SummaryStatisticsRecord r;
        // With each byte set to 0xAB, a field the calculation skips can be recognised by its
        // pattern afterwards.
        std::memset(&r, 0xAB, sizeof r);
        EXPECT_TRUE(ComputeSummaryStatistics(true, log, kV, static_cast<int32_t>(x.size()), r));
        return r;
    }
};

void ExpectClose(double actual, double expected, double tolerance, const char* what)
{
    // NaN needs its own branch, because the record holds kMissingReal for a missing result and a
    // comparison with NaN fails for any number.
    if (std::isnan(expected)) {
        EXPECT_EQ(actual, kMissingReal) << what;
        return;
    }
    EXPECT_NEAR(actual, expected, tolerance * std::fabs(expected) + 1e-300) << what;
}

TEST_F(SummaryStatisticsTest, LayoutIsTheStoredOne)
{
    // The offsets are pinned at compile time; here the bytes of one field
    // of each kind are read where a saved analysis holds them.
    SummaryStatisticsRecord r{};
    r.mean = 2.5;
    r.normalityP = 0.125;
    // Four different bytes, so their order shows: stored low byte first, 0x04 lies at 272 and 0x01
    // at 275.
    r.n = 0x01020304;
    r.maximumRow = 7;
    r.kurtosisTestDone = true;
    r.logTransformed = true;
    unsigned char bytes[sizeof r];
    std::memcpy(bytes, &r, sizeof r);
    double d = 0.0;
    std::memcpy(&d, bytes + 56, 8);
    EXPECT_EQ(d, 2.5);
    std::memcpy(&d, bytes + 264, 8);
    EXPECT_EQ(d, 0.125);
    EXPECT_EQ(bytes[272], 0x04);
    EXPECT_EQ(bytes[275], 0x01);
    EXPECT_EQ(bytes[280], 7);
    EXPECT_EQ(bytes[287], 1);
    EXPECT_EQ(bytes[288], 1);
    EXPECT_EQ(sizeof r, 296u);
}

struct Expected {
    const char* name;
    std::vector<double> x;
    double mean, variance, sd, se, cv, meanLow, meanHigh;
    double median, medianLow, medianHigh;
    // A percentile lies at position n * p + 0.5 of the sorted values, interpolated between
    // neighbours and limited to the extremes. For 2, 4, 7 the 25% point is at 1.25, giving 2 +
    // 0.25 * 2 = 2.5; the 2.5% point, at 0.575, gives 2.
    double p[8]; // 2.5 5 10 25 75 90 95 97.5
    double g1, g2, zs, ps, zk, pk;
};

TEST_F(SummaryStatisticsTest, EveryStatisticMatchesR)
{
    // r/summary_statistics.R: mean, var, sd, sd/sqrt(n), sd/mean,
    // mean -/+ qt(0.975, n - 1) * sd/sqrt(n), quantile(x, p, type = 5), the
    // median interval by uniroot over qbeta, and G1, G2 with D'Agostino's and
    // the Anscombe-Glynn z written out; NaN marks a missing value.
    const double M = NAN;
    std::vector<double> x1000;
    // 1009 is prime and i stays below it, so the remainders are 1000 different values from 1 to
    // 1008 and there are no ties. The logarithm gives the set a long lower tail, hence its
    // skewness of -1.76.
    for (int i = 1; i <= 1000; ++i) x1000.push_back(std::log(1.0 + (i * 7919) % 1009));
    // The sizes show where results begin: the median interval is missing at 4 values and present
    // at 7, the skewness test is missing at 7 and present at 8.
    const Expected rows[] = {
        {"n3", {2, 7, 4}, 4.333333333333333, 6.333333333333333, 2.5166114784235831, 1.4529663145135578,
         0.58075649502082693, -1.9182761460424418, 10.584942812709109, 4, M, M,
         {2, 2, 2, 2.5, 6.25, 7, 7, 7}, 0.58558272628138897, M, M, M, M, M},
        // The kurtosis test of 1, 2, 3, 4 has a negative cube-root base: no test.
        {"n4", {1, 2, 3, 4}, 2.5, 1.6666666666666667, 1.2909944487358056, 0.6454972243679028,
         0.5163977794943222, 0.4457397432394794, 4.5542602567605206, 2.5, M, M,
         {1, 1, 1, 1.5, 3.5, 4, 4, 4}, 0, -1.2, M, M, M, M},
        {"n7", {3.1, 4.7, 2.2, 9.8, 5.5, 6.0, 1.4}, 4.6714285714285717, 8.0057142857142871,
         2.8294370969707536, 1.0694267012693086, 0.60568989843410626, 2.0546357021618302,
         7.2882214406953132, 4.7, 1.7961831618217072, 7.9181299813468922,
         {1.4, 1.4, 1.56, 2.425, 5.875, 9.04, 9.8, 9.8}, 0.86341808222199667, 0.81337743867055412, M, M,
         0.6413669309836656, 0.52128431291068789},
        {"n8", {3.1, 4.7, 2.2, 9.8, 5.5, 6.0, 1.4, 12.9}, 5.7, 15.325714285714287, 3.9148070560008814,
         1.3840933081675837, 0.68680825543875113, 2.4271393970396464, 8.9728606029603544, 5.1,
         2.0485893515886278, 10.386716262594069, {1.4, 1.4, 1.64, 2.65, 7.9, 11.97, 12.9, 12.9},
         0.95633011312308069, 0.22161639365594077, 1.2810157637214621, 0.20018812922621021,
         0.32528556897347016, 0.74496495179966704},
        {"n20 ties and negatives",
         {-3.2, 1.5, 0.7, 2.2, -1.1, 4.8, 2.2, 0.0, 3.9, -0.4, 1.5, 5.6, 2.2, -2.7, 0.9, 7.1, 1.5, 3.3, -0.8, 2.6},
         1.59, 6.8009473684210526, 2.6078626053573171, 0.5831358061558668, 1.6401651606020864,
         0.36948273072898985, 2.8105172692710099, 1.5, 0.11872951406063467, 2.5321545633939238,
         {-3.2, -2.95, -1.9, -0.2, 2.95, 5.2, 6.35, 7.1}, 0.16146739514762559, 0.049914559459554475,
         0.3344090326449945, 0.73807092430650467, 0.28714519977621156, 0.77400114430759792},
        {"n1000", x1000, 5.9280465609686015, 0.93902579713638767, 0.96903343447808221, 0.030643527818062784,
         0.16346589462680416, 5.867913495815821, 5.988179626121382, 6.2275238364393246, 6.1644033167685803,
         6.2868956061831485,
         {3.2769667020129054, 3.9415346756528766, 4.6298509007569528, 5.5392989060884812, 6.6300233195399105,
          6.8117947363893858, 6.8664121796726603, 6.8921337691121707},
         -1.7585666842595049, 3.7911348911121272, -16.094848047533947, 2.7725131956614284e-58,
         9.6465269982628712, 5.0848695275879611e-22},
    };
    for (const Expected& e : rows) {
        SCOPED_TRACE(e.name);
        const SummaryStatisticsRecord r = Describe(e.x);
        const double tol = 1e-10;
        ExpectClose(r.mean, e.mean, tol, "mean");
        ExpectClose(r.variance, e.variance, tol, "variance");
        ExpectClose(r.sd, e.sd, tol, "sd");
        ExpectClose(r.se, e.se, tol, "se");
        ExpectClose(r.cv, e.cv, tol, "cv");
        ExpectClose(r.meanLow, e.meanLow, tol, "meanLow");
        ExpectClose(r.meanHigh, e.meanHigh, tol, "meanHigh");
        ExpectClose(r.median, e.median, tol, "median");
        // The binomial limits are bisected to 1e-11 in the proportion.
        ExpectClose(r.medianLow, e.medianLow, 1e-7, "medianLow");
        ExpectClose(r.medianHigh, e.medianHigh, 1e-7, "medianHigh");
        const double p[8] = {r.p2_5, r.p5, r.p10, r.p25, r.p75, r.p90, r.p95, r.p97_5};
        for (int k = 0; k < 8; ++k) ExpectClose(p[k], e.p[k], tol, "percentile");
        // The added 1e-14 is for samples such as 1, 2, 3, 4, whose skewness is 0 but may come out
        // as a rounding remnant.
        EXPECT_NEAR(r.skewness, e.g1, 1e-10 * std::fabs(e.g1) + 1e-14);
        if (std::isnan(e.g2)) {
            EXPECT_EQ(r.kurtosisP, kMissingReal);
        } else {
            EXPECT_NEAR(r.kurtosis, e.g2, 1e-10 * std::fabs(e.g2) + 1e-14);
        }
        ExpectClose(r.skewnessZ, e.zs, 1e-9, "skewnessZ");
        // p is allowed more error than z because errors grow in the tail: a small relative error
        // in z comes out about z^2 times larger in p, some 259 times at z = -16.09.
        ExpectClose(r.skewnessP, e.ps, 1e-8, "skewnessP");
        ExpectClose(r.kurtosisZ, e.zk, 1e-9, "kurtosisZ");
        ExpectClose(r.kurtosisP, e.pk, 1e-8, "kurtosisP");
        // The flags have to agree with the values: a test counts as done exactly when its z is
        // present.
        EXPECT_EQ(r.skewnessTestDone, !std::isnan(e.zs));
        EXPECT_EQ(r.kurtosisTestDone, !std::isnan(e.zk));
        EXPECT_TRUE(r.dispersionDone);
        EXPECT_EQ(r.n, static_cast<int32_t>(e.x.size()));
    }
}

TEST_F(SummaryStatisticsTest, ExtremesKeepTheirRowsAndNormalityPIsUntouched)
{
    const SummaryStatisticsRecord r = Describe({3.1, 4.7, 2.2, 9.8, 5.5, 6.0, 1.4});
    EXPECT_EQ(r.minimum, 1.4);
    // 1.4 was stored seventh and 9.8 fourth, so the row numbers have to follow their values when
    // the vector is reordered.
    EXPECT_EQ(r.minimumRow, 107);
    EXPECT_EQ(r.maximum, 9.8);
    EXPECT_EQ(r.maximumRow, 104);
    double untouched = 0.0;
    std::memset(&untouched, 0xAB, sizeof untouched);
    // Comparing bytes shows that the field was not written at all, whatever number the pattern
    // makes.
    EXPECT_EQ(std::memcmp(&r.normalityP, &untouched, 8), 0);
    EXPECT_EQ(r.reserved, 0xAB);
    // The caller-filled means start missing.
    EXPECT_EQ(r.geometricMean, kMissingReal);
    EXPECT_EQ(r.harmonicHigh, kMissingReal);
}

TEST_F(SummaryStatisticsTest, NistIllConditionedSetsKeepTheirDigits)
{
    // NIST StRD univariate NumAcc1-4, certified mean and sd; R's mean(x) and
    // sd(x) of the same doubles beside them.
    auto acc = [](double first, double a, double b) {
        // One value and 500 pairs placed evenly around it give 1001 values. Their mean is the
        // first value, and with steps of 0.1 the sd is sqrt(1000 * 0.01 / 1000) = 0.1.
        std::vector<double> x{first};
        for (int i = 0; i < 500; ++i) {
            x.push_back(a);
            x.push_back(b);
        }
        return x;
    };
    const struct {
        const char* name;
        std::vector<double> x;
        double certifiedMean, certifiedSd, meanDigits, sdDigits, rMean, rSd;
    } rows[] = {
        {"NumAcc1", {10000001, 10000003, 10000002}, 10000002, 1, 13, 9, 10000002, 1},
        {"NumAcc2", acc(1.2, 1.1, 1.3), 1.2, 0.1, 13, 9, 1.2, 0.099999999999999978},
        {"NumAcc3", acc(1000000.2, 1000000.1, 1000000.3), 1000000.2, 0.1, 13, 8, 1000000.2, 0.1000000000349246},
        {"NumAcc4", acc(10000000.2, 10000000.1, 10000000.3), 10000000.2, 0.1, 13, 6, 10000000.199999999,
         0.10000000055879354},
    };
    // NumAcc4 has values near 1e7. Their squares lie near 1e14, where doubles are 1/64 apart, more
    // than the variance of 0.01, so a plain sum of squares could not give the sd.
    for (const auto& e : rows) {
        SCOPED_TRACE(e.name);
        const SummaryStatisticsRecord r = Describe(e.x);
        EXPECT_NEAR(r.mean, e.certifiedMean, std::pow(10.0, -e.meanDigits) * e.certifiedMean);
        // The digit count sets the allowed relative error, 6 meaning 1e-6. It is loose for NumAcc4
        // because 10000000.1 is not exact in binary: even R's sd of these doubles is 5.6e-9 off.
        // The comparison with R uses the same doubles and can be tighter.
        EXPECT_NEAR(r.sd, e.certifiedSd, std::pow(10.0, -e.sdDigits) * e.certifiedSd);
        EXPECT_NEAR(r.mean, e.rMean, 1e-10 * e.rMean);
        EXPECT_NEAR(r.sd, e.rSd, 1e-10 * e.rSd);
    }
}

TEST_F(SummaryStatisticsTest, SmallAndFlatSamples)
{
    SummaryStatisticsRecord r;
    // Nothing is prepared in the record, so a call that fails on n = 0 still has to set the count,
    // the sum and the missing marks.
    EXPECT_FALSE(ComputeSummaryStatistics(true, false, kV, 0, r));
    EXPECT_EQ(r.n, 0);
    EXPECT_EQ(r.workSum, 0.0);
    EXPECT_EQ(r.mean, kMissingReal);
    EXPECT_EQ(r.median, kMissingReal);

    r = Describe({4.25});
    EXPECT_EQ(r.mean, 4.25);
    for (double p : {r.median, r.p2_5, r.p5, r.p10, r.p25, r.p75, r.p90, r.p95, r.p97_5}) EXPECT_EQ(p, 4.25);
    // One value leaves n - 1 = 0 to divide by, so the spread is missing, not 0.
    EXPECT_EQ(r.variance, kMissingReal);
    EXPECT_EQ(r.sd, kMissingReal);
    EXPECT_EQ(r.meanLow, kMissingReal);
    EXPECT_FALSE(r.dispersionDone);

    r = Describe({0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1});
    // The mean has to be exactly 0.1 and the sd exactly 0, although adding nine copies of 0.1
    // rounds on the way. A tiny leftover could pass for real spread and set off the shape tests.
    EXPECT_EQ(r.mean, 0.1);
    EXPECT_EQ(r.sd, 0.0);
    EXPECT_EQ(r.variance, 0.0);
    EXPECT_EQ(r.se, 0.0);
    EXPECT_EQ(r.cv, 0.0);
    EXPECT_EQ(r.meanLow, 0.1);
    EXPECT_EQ(r.meanHigh, 0.1);
    EXPECT_FALSE(r.dispersionDone);
    EXPECT_FALSE(r.skewnessTestDone);
    EXPECT_EQ(r.skewnessP, kMissingReal);
    EXPECT_NEAR(r.workSum, 0.9, 1e-15);

    // A mean of exactly 0 leaves the coefficient of variation missing.
    r = Describe({-2, -1, 0, 1, 2});
    EXPECT_EQ(r.mean, 0.0);
    EXPECT_EQ(r.cv, kMissingReal);
    EXPECT_NEAR(r.sd, 1.5811388300841898, 1e-15); // R: sd(-2:2)
}

TEST_F(SummaryStatisticsTest, LogOption)
{
    // R: x <- c(3.1, 4.7, 2.2, 9.8, 5.5, 6.0, 1.4, 12.9); the statistics of log10(x)
    const SummaryStatisticsRecord r = Describe({3.1, 4.7, 2.2, 9.8, 5.5, 6.0, 1.4, 12.9}, true);
    EXPECT_TRUE(r.logTransformed);
    // The extremes stay in the units of the data, while mean, sd and percentiles are those of the
    // logarithms.
    EXPECT_EQ(r.minimum, 1.4);
    EXPECT_EQ(r.maximum, 12.9);
    EXPECT_NEAR(r.mean, 0.65904249926750824, 1e-10 * 0.659);
    EXPECT_NEAR(r.sd, 0.32219278422799141, 1e-10 * 0.322);
    EXPECT_NEAR(r.median, 0.70623027371498071, 1e-10 * 0.706);
    EXPECT_NEAR(r.p25, 0.41689218732823952, 1e-10 * 0.417);
    EXPECT_NEAR(r.skewness, -0.2303073968152114, 1e-10 * 0.23);
    // Position 1 held 3.1 before the call; now it has the logarithm of the smallest value.
    EXPECT_NEAR(GetWorkValue(kV, 1), std::log10(1.4), 1e-15);

    // A value <= 0 refuses the option and leaves the vector as it was.
    for (double bad : {0.0, -3.0}) {
        const std::vector<double> x{bad, 2.0, 5.0};
        Put(x);
        SummaryStatisticsRecord s;
        EXPECT_FALSE(ComputeSummaryStatistics(false, true, kV, 3, s));
        EXPECT_EQ(GetWorkValue(kV, 1), bad);
        EXPECT_EQ(GetWorkValue(kV, 3), 5.0);
        // A refused call still reports the extremes, which include the value that caused the
        // refusal, but no mean.
        EXPECT_EQ(s.minimum, bad);
        EXPECT_EQ(s.maximum, 5.0);
        EXPECT_EQ(s.mean, kMissingReal);
    }
}

TEST_F(SummaryStatisticsTest, HugeValuesGiveNoInfinity)
{
    // The variance of values near 1e300 is beyond a double: missing, while
    // the sd and the shape statistics are still finite.
    SummaryStatisticsRecord r = Describe({-1e300, 1e300, 5e299, -5e299, 0.0});
    EXPECT_EQ(r.mean, 0.0);
    // The sd is about 7.9e299, so its square would be near 6.25e599, while a double ends near
    // 1.8e308. The sd can therefore not be taken as the root of the stored variance.
    EXPECT_EQ(r.variance, kMissingReal);
    ASSERT_NE(r.sd, kMissingReal);
    EXPECT_NEAR(r.sd, 7.9056941504209488e299, 1e-12 * 7.9e299); // R: sd(c(-1, 1, .5, -.5, 0)) * 1e300
    EXPECT_TRUE(std::isfinite(r.skewness));
    EXPECT_TRUE(std::isfinite(r.kurtosis));
    // A missing value passes this check, as cv does here with its mean of 0.
    for (double v : {r.meanLow, r.meanHigh, r.skewnessZ, r.kurtosisZ, r.se, r.cv}) EXPECT_FALSE(std::isnan(v));
}

TEST_F(SummaryStatisticsTest, FullVector)
{
    constexpr int32_t n = 1048576;
    double* x = GetWorkVector(kV);
    for (int32_t i = 1; i <= n; ++i) {
        // 65521 is prime, so each run of 65521 positions goes through all remainders from 0 to
        // 65520, which fixes the extremes and gives many ties. The product reaches 8.3e9 and needs
        // the 64-bit factor.
        x[i] = static_cast<double>((i * 7919LL) % 65521);
        WorkRowNumbers[i] = i;
    }
    SummaryStatisticsRecord r;
    ASSERT_TRUE(ComputeSummaryStatistics(true, false, kV, n, r));
    EXPECT_EQ(r.minimum, 0.0);
    EXPECT_EQ(r.maximum, 65520.0);
    EXPECT_TRUE(r.skewnessTestDone);
    EXPECT_TRUE(r.kurtosisTestDone);
    // 0.5 to the power n is far below the smallest double at this size, so the binomial limits
    // cannot rest on that term.
    EXPECT_NE(r.medianLow, kMissingReal);
}

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    return DefWindowProcW(window, message, w, l);
}

TEST_F(SummaryStatisticsTest, EscStopsEachPass)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = u"QvTestSummaryFrame";
    RegisterClassExW(&wc);
    HWND frame = CreateWindowExW(0, u"QvTestSummaryFrame", u"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    LongOperationWindow = frame;
    constexpr int32_t n = 50000;
    for (bool log : {false, true}) {
        SCOPED_TRACE(log ? "log pass" : "sums");
        // Refilled each round, since the previous call may have changed the vector. Starting at 1
        // keeps the logarithms allowed, so a false result does not come from a refused value.
        for (int32_t i = 1; i <= n; ++i) SetWorkValue(kV, i, i);
        BeginLongOperation(1, false);
        // Posted, not sent: the key waits in the frame's queue until the calculation polls for it,
        // so the cancel arrives during the run without a second thread.
        PostMessageW(frame, WM_KEYDOWN, VK_ESCAPE, 0);
        SummaryStatisticsRecord r;
        EXPECT_FALSE(ComputeSummaryStatistics(false, log, kV, n, r));
        EndLongOperation();
    }
    DestroyWindow(frame);
    // The window is gone, so the global handle must not keep pointing to it for later operations.
    LongOperationWindow = nullptr;
    LongOperation.CancelRequested = false;
}

} // namespace
