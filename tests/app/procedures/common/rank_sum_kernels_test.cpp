// The rank-sum test, the Hodges-Lehmann estimates and their interval ranks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/probability/probability.h"
#include "app/procedures/common/rank_sum_kernels.h"
#include "app/procedures/common/rank_sum_table.h"
#include "app/statsupport/value_buffer.h"
#include "app/statsupport/work_vectors.h"
#include "platform/user.h"

namespace {

// Run writes these two work vectors and ComputeMannWhitneyTest reads them back by the same
// numbers. They have to differ, or the group codes would overwrite the values.
constexpr int32_t kValues = 7;
constexpr int32_t kGroups = 8;

// The work vectors, the cancel flag and the two Hodges-Lehmann switches outlive a single test, so
// the fixture puts them into a known state. Run pushes two samples through the work vectors; the
// Hodges-Lehmann tests pass plain arrays and need only the switches.
class RankSumKernels : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The vectors are allocated by the first test that finds them missing and then kept.
        // Values of an earlier test stay in them, so Run relies on the counts it passes to keep
        // the old tail out of the calculation.
        if (!WorkVectorsAllocated()) {
            InitWorkVectorsModule();
            ASSERT_TRUE(AllocateWorkVectors());
        }
        // EscStopsTheSelection expects this flag to be set at its end. Clearing it here keeps the
        // tests independent of the order they run in.
        LongOperation.CancelRequested = false;
        ForceHodgesLehmannSelection(false);
        FailValueBufferAllocation(0);
    }
    void TearDown() override
    {
        // gtest runs TearDown after a failed ASSERT too, so a test may leave a switch on and
        // return early. Tests outside this fixture do not pass through SetUp and would otherwise
        // inherit the switch.
        ForceHodgesLehmannSelection(false);
        FailValueBufferAllocation(0);
    }

    // Holds what one ComputeMannWhitneyTest call returned. Inside the fixture and its tests the
    // name Test means this struct and hides the inherited ::testing::Test.
    struct Test {
        int32_t result;
        double meanRank1, meanRank2, U, z, p;
        int32_t method;
        std::u16string text;
        bool exact;
    };
    // The first sample coded 1.0, the second secondCode.
    static Test Run(const std::vector<double>& x, const std::vector<double>& y, double secondCode = 0.0)
    {
        // The index runs on through both loops, and the increment before use makes it start at 1.
        // For {1, 2, 3} and {4, 5, 6} positions 1 to 3 get code 1.0 and positions 4 to 6 the
        // second code.
        int32_t i = 0;
        for (double v : x) {
            SetWorkValue(kValues, ++i, v);
            SetWorkValue(kGroups, i, 1.0);
        }
        for (double v : y) {
            SetWorkValue(kValues, ++i, v);
            SetWorkValue(kGroups, i, secondCode);
        }
        Test t{};
        // The leading x makes an untouched buffer visible: where a test expects an empty text, the
        // call itself must have cleared it.
        WCHAR text[263] = {u'x'};
        t.result = ComputeMannWhitneyTest(kValues, kGroups, static_cast<int32_t>(x.size()),
                                          static_cast<int32_t>(y.size()), t.meanRank1, t.meanRank2, t.U, t.z,
                                          t.p, t.method, WideSpan(text), t.exact);
        t.text = text;
        return t;
    }
};

// R (r/rank_sum_kernels.R): mean ranks from rank(c(x, y)); U = min(W, n1 n2 - W)
// and p from wilcox.test(x, y, exact = TRUE) for exact rows, else
// wilcox.test(x, y, exact = FALSE, correct = FALSE).
const std::vector<double> kX1 = {1.83, 0.50, 1.62, 2.48, 1.68, 1.88, 1.55, 3.06, 1.30};
// No value occurs in both kX1 and kY1 or twice in one of them; a single tie would move the row
// from the exact method to the corrected z. The first sample's rank sum is 9 * 12.444 = 112, so W
// = 112 - 45 = 67 and U = min(67, 99 - 67) = 32.
const std::vector<double> kY1 = {0.878, 0.647, 0.598, 2.05, 1.06, 1.29, 1.061, 3.14, 1.292, 0.2, 4.1};
const std::vector<double> kX3 = {-0.091, 0.5266, -1.0166, -0.8627, 1.6785, -0.4342, 1.8236, 1.1249, 0.4543,
                                 -0.5041, -0.3284, 0.1516, -1.0383, 0.2444, -0.6499, 0.5123, 0.277, 1.3878,
                                 -0.0922, -0.1557, -0.1825};
// With 21 and 6 values this pair goes to the approximation, while 20 against 20 below is still
// exact. The total cannot be what decides, since 27 is less than 40.
const std::vector<double> kY3 = {-0.0159, -0.4426, 0.3526, 0.0732, 0.0072, -0.1876};

TEST_F(RankSumKernels, MannWhitneyAgainstR)
{
    // The tolerance is relative to p, because an absolute one would accept nearly anything for the
    // smallest p: 2.4e-7 of 1.45e-11 allows an error of about 3.5e-18. In the separated row the
    // first sample holds ranks 1 to 3, so W = 6 - 6 = 0 and p = 2 / choose(6, 3) = 2 / 20 = 0.1.
    const struct {
        const char* what;
        std::vector<double> x, y;
        double meanRank1, meanRank2, U, p, tolerance;
        int32_t method;
    } rows[] = {
        {"separated", {1, 2, 3}, {4, 5, 6}, 2, 5, 0, 0.1, 1e-7, kRankSumExact},
        {"exact 9 / 11", kX1, kY1, 12.444444444444445, 8.9090909090909083, 32, 0.20136937366039534, 1e-7,
         kRankSumExact},
        {"ties", {3, 1, 4, 1, 5, 9, 2, 6}, {5, 3, 5, 8, 9, 7, 9, 3, 2, 3}, 7.875, 10.800000000000001, 27,
         0.24313429335688386, 1e-10, kRankSumTiesCorrected},
        {"large sample 21 / 6", kX3, kY3, 14.19047619047619, 13.333333333333334, 59, 0.81554030947075307, 1e-10,
         kRankSumLargeSample},
        // R: wilcox.test(1:20, 21:40, exact = TRUE)$p.value, 2 / choose(40, 20)
        {"20 against 20", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
         {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40}, 10.5, 30.5, 0,
         1.4508889103849688e-11, 2.4e-7, kRankSumExact},
    };
    for (const auto& row : rows) {
        const Test t = Run(row.x, row.y);
        ASSERT_EQ(t.result, kRankSumDone) << row.what;
        EXPECT_NEAR(t.meanRank1, row.meanRank1, 1e-12) << row.what;
        EXPECT_NEAR(t.meanRank2, row.meanRank2, 1e-12) << row.what;
        EXPECT_EQ(t.U, row.U) << row.what;
        EXPECT_NEAR(t.p, row.p, row.tolerance * row.p) << row.what;
        EXPECT_EQ(t.method, row.method) << row.what;
        // The flag and the method code report the same decision, so they have to agree in every
        // row.
        EXPECT_EQ(t.exact, row.method == kRankSumExact) << row.what;
        EXPECT_NE(t.text, u"") << row.what;
    }
    // The exact row's z is the lower rank sum; with ties z is signed.
    EXPECT_EQ(Run({4, 5, 6}, {1, 2, 3}).z, 6);
    // R: qnorm(p / 2) of the ties row
    EXPECT_NEAR(Run({3, 1, 4, 1, 5, 9, 2, 6}, {5, 3, 5, 8, 9, 7, 9, 3, 2, 3}).z, -1.1671884025825854, 1e-10);
    // Without ties the large-sample z is expected positive whichever sample ranks higher. Here the
    // first one does, with 14.19 against 13.33; in the test without the table it is the second,
    // and z is positive there as well.
    EXPECT_GT(Run(kX3, kY3).z, 0);
}

TEST_F(RankSumKernels, MannWhitneyEdges)
{
    // A group code other than 1.0 is the second sample.
    for (double code : {0.0, 2.0, -1.0}) {
        const Test t = Run({1, 2, 3}, {4, 5, 6}, code);
        EXPECT_EQ(t.meanRank1, 2) << code;
        EXPECT_NEAR(t.p, 0.1, 1e-7) << code;
    }
    // A tie within one sample already switches to the corrected z.
    EXPECT_EQ(Run({1, 1, 3}, {4, 5, 6}).method, kRankSumTiesCorrected);

    // With one value on either side the ranks are still filled in, but U and p are reported as
    // missing. A caller has to look at the result code before using them.
    Test t = Run({2}, {1});
    EXPECT_EQ(t.result, kRankSumBothSingle);
    EXPECT_EQ(t.meanRank1, 2);
    EXPECT_EQ(t.meanRank2, 1);
    EXPECT_EQ(t.U, kMissingReal);
    EXPECT_EQ(t.p, kMissingReal);

    // An empty sample stops the test before any ranks are given out: even the mean rank of the
    // sample that has two values is missing.
    t = Run({}, {1, 2});
    EXPECT_EQ(t.result, kRankSumTooFew);
    EXPECT_EQ(t.meanRank2, kMissingReal);
    EXPECT_EQ(t.text, u"");

    // Every value tied: no variance, no z and no P (R gives NaN).
    t = Run({3, 3, 3}, {3, 3});
    EXPECT_EQ(t.result, kRankSumDone);
    EXPECT_EQ(t.method, kRankSumTiesCorrected);
    // Five equal values share the mean of ranks 1 to 5, which is 3. The first rank sum is then 9,
    // W = 9 - 6 = 3 and n1 n2 - W = 6 - 3 = 3, so U is defined although z and p are not.
    EXPECT_EQ(t.meanRank1, 3);
    EXPECT_EQ(t.U, 3);
    EXPECT_EQ(t.z, kMissingReal);
    EXPECT_EQ(t.p, kMissingReal);
    EXPECT_EQ(t.text, u"");
}

TEST_F(RankSumKernels, MannWhitneyWithoutTheTableUsesTheApproximation)
{
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal. The new folder is empty, which is what makes the table
    // impossible to find.
    char folder[] = "/tmp/qv-no-table-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::u16string wide = std::u16string(folder, folder + std::strlen(folder)) + u"/";
    // Other tests in the same process get exact results, so the new folder has to take effect even
    // when the table was in use before.
    SetRankSumTableFolder(WideView(std::u16string_view(wide)));
    const Test t = Run({1, 2, 3}, {4, 5, 6});
    // The folder is shared state outside the reach of TearDown, so it is set back here, before the
    // checks and before the directory is removed.
    SetRankSumTableFolder(WideView(u""));
    rmdir(folder);
    EXPECT_EQ(t.method, kRankSumLargeSample);
    EXPECT_FALSE(t.exact);
    // R: wilcox.test(1:3, 4:6, exact = FALSE, correct = FALSE)$p.value
    EXPECT_NEAR(t.p, 0.049534613435626734, 1e-10 * 0.05);
    // U is 0 here, its mean is 3 * 3 / 2 = 4.5 and its variance 3 * 3 * (3 + 3 + 1) / 12 = 5.25,
    // which gives z = 1.964.
    EXPECT_NEAR(t.z, 4.5 / std::sqrt(9 * 7 / 12.0), 1e-12);
}

// The rank functions are called with sample sizes alone, so this test does without the fixture and
// its work vectors.
TEST(RankIntervalRanks, ExactTablesAndApproximation)
{
    // R: C = u + 1, u the largest with psignrank(u, n) <= 0.025, 0 where none.
    const int64_t signedRank[51] = {0,   0,   0,   0,   0,   0,   1,   3,   4,   6,   9,   11,  14,  18,  22,  26,  30,
                                    35,  41,  47,  53,  59,  66,  74,  82,  90,  99,  108, 117, 127, 138, 148, 160, 171,
                                    183, 196, 209, 222, 236, 250, 265, 280, 295, 311, 328, 344, 362, 379, 397, 416, 435};
    for (int32_t n = 0; n <= 50; ++n) {
        // The start value of -1 shows that C is written even when the function returns false. A
        // true result does not promise an interval: for n = 5 the smallest tail is 1/32 = 0.03125,
        // above 0.025, so C is 0. For n = 6 it is 1/64 = 0.0156 and C becomes 1.
        int64_t C = -1;
        EXPECT_EQ(SignedRankIntervalRank(n, C), n >= 4) << n;
        EXPECT_EQ(C, signedRank[n]) << n;
    }
    // R: ceiling(n*(n+1)/4 - 1.959963984540054*sqrt(n*(n+1)*(2*n+1)/24))
    const struct {
        // From 51 values on the rank comes from the normal approximation: for n = 51 it is
        // ceiling(663 - 209.1) = 454. The row for a million values needs a 64-bit result.
        int32_t n;
        int64_t C;
    } large[] = {{51, 454}, {60, 649}, {1000000, 249434456709}};
    for (const auto& row : large) {
        int64_t C = 0;
        EXPECT_TRUE(SignedRankIntervalRank(row.n, C));
        EXPECT_EQ(C, row.C) << row.n;
    }

    // R: C = u + 1, u the largest with pwilcox(u, m, n) <= 0.025; rows m =
    // 5..25, columns n = m..25.
    const std::vector<std::vector<int64_t>> rankSum = {
        {3, 4, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 18, 19, 20, 21, 23, 24, 25, 26, 28},
        {6, 7, 9, 11, 12, 14, 15, 17, 18, 20, 22, 23, 25, 26, 28, 30, 31, 33, 34, 36},
        {9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39, 41, 43, 45},
        {14, 16, 18, 20, 23, 25, 27, 30, 32, 35, 37, 39, 42, 44, 46, 49, 51, 54},
        {18, 21, 24, 27, 29, 32, 35, 38, 40, 43, 46, 49, 51, 54, 57, 60, 63},
        {24, 27, 30, 34, 37, 40, 43, 46, 49, 53, 56, 59, 62, 65, 68, 72},
        {31, 34, 38, 41, 45, 48, 52, 56, 59, 63, 66, 70, 74, 77, 81},
        {38, 42, 46, 50, 54, 58, 62, 66, 70, 74, 78, 82, 86, 90},
        {46, 51, 55, 60, 64, 68, 73, 77, 81, 86, 90, 95, 99},
        {56, 60, 65, 70, 75, 79, 84, 89, 94, 99, 103, 108},
        {65, 71, 76, 81, 86, 91, 97, 102, 107, 112, 118},
        {76, 82, 87, 93, 99, 104, 110, 116, 121, 127},
        {88, 94, 100, 106, 112, 118, 124, 130, 136},
        {100, 107, 113, 120, 126, 133, 139, 146},
        {114, 120, 127, 134, 141, 148, 155},
        {128, 135, 142, 150, 157, 164},
        {143, 151, 158, 166, 174},
        {159, 167, 175, 183},
        {176, 184, 193},
        {193, 202},
        {212},
    };
    // Only pairs with n >= m are listed, so column 0 of a row is n = m, and the swapped call
    // covers the other half. For 5 and 5 the tail up to u = 2 is 4/252 = 0.0159 and up to u = 3 it
    // is 7/252 = 0.0278, so u = 2 and C = 3.
    for (int32_t m = 5; m <= 25; ++m) {
        for (int32_t n = m; n <= 25; ++n) {
            int64_t C = 0;
            int64_t swapped = 0;
            EXPECT_TRUE(RankSumIntervalRank(m, n, C));
            EXPECT_TRUE(RankSumIntervalRank(n, m, swapped));
            EXPECT_EQ(C, rankSum[m - 5][n - m]) << m << " " << n;
            EXPECT_EQ(swapped, C) << m << " " << n;
        }
    }
    // R: ceiling(m*n/2 - 1.959963984540054*sqrt(m*n*(m+n+1)/12))
    const struct {
        // One sample above 25 is enough to leave the exact ranks. For 26 and 5 the formula gives
        // ceiling(65 - 36.5) = 29, in either order of the arguments.
        int32_t n1, n2;
        int64_t C;
    } approximated[] = {{26, 5, 29}, {5, 26, 29}, {26, 26, 231}, {100000, 100000, 4974696911}};
    for (const auto& row : approximated) {
        int64_t C = 0;
        EXPECT_TRUE(RankSumIntervalRank(row.n1, row.n2, C));
        EXPECT_EQ(C, row.C) << row.n1 << " " << row.n2;
    }
    // The 9 proves that a refused call sets C to 0. A sample of 4 is refused both within the exact
    // sizes (4, 25) and beyond them (30, 4).
    int64_t C = 9;
    EXPECT_FALSE(RankSumIntervalRank(4, 25, C));
    EXPECT_EQ(C, 0);
    EXPECT_FALSE(RankSumIntervalRank(30, 4, C));
}

// R (r/rank_sum_kernels.R): w <- outer(x, x, "+")/2; median(w[upper.tri(w,
// diag = TRUE)]), sort(...)[C] and [M - C + 1]; where R computes it, the
// interval equals wilcox.test(x, conf.int = TRUE, exact = TRUE)$conf.int.
const std::vector<double> kH20 = {1.688, 0.07, -0.227, 0.102, -0.244, 0.316, -0.223, 0.575, 1.701, 0.943,
                                  0.085, -0.154, 1.183, 0.492, -0.259, 0.494, 3.176, 0.984, 0.98, 0.332};
// Sixty values are past the 50 that have exact ranks. C is 649 and there are M = 60 * 61 / 2 =
// 1830 averages, so the limits are the 649th and the 1182nd of them in order.
const std::vector<double> kH60 = {
    0.915, 1.84,  0.537,  0.449, 1.736, 0.892, 0.83,  -0.088, -2.011, 0.407, 0.24,  1.292, 1.421, -0.294, 1.069,
    0.187, 2.511, 0.728,  2.558, 0.763, 2.283, 0.991, 0.6,    1.022,  2.743, -0.107, -0.06, 2.951, 1.603, -1.021,
    2.507, 1.964, -0.554, 0.226, 2.261, 1.428, 1.845, 0.301,  0.935,  1.471, 1.364, 0.385, 1.229, 0.738, 1.613,
    -0.958, 0.336, 1.284, 1.269, 0.36,  2.08,  0.635, 1.589,  0.904,  1.972, 1.578, 0.223, 0.399, -0.499, 1.754};

// The estimators read elements 1 to n, so the sample moves up by one and element 0 is only a
// filler. The count passed along must be that of the original sample, not the size of this array.
std::vector<double> OneBased(const std::vector<double>& v)
{
    std::vector<double> a(v.size() + 1, 0.0);
    for (size_t i = 0; i < v.size(); ++i) a[i + 1] = v[i];
    return a;
}

TEST_F(RankSumKernels, OneSampleHodgesLehmannAgainstR)
{
    // With 5 values C is 0 and both limits are missing. With 6 it is 1, so the limits are the
    // smallest and largest average, which are the sample's own extremes -0.4 and 5.3. With 9 it is
    // 6, which picks the 6th and 40th of 45 averages.
    const struct {
        const char* what;
        std::vector<double> x;
        double estimate, low, high;
    } rows[] = {
        {"n 5, no interval", {2.1, -0.4, 3.7, 1.2, 0.9}, 1.5, kMissingReal, kMissingReal},
        {"n 6, the extremes", {2.1, -0.4, 3.7, 1.2, 0.9, 5.3}, 2.1000000000000001, -0.4, 5.3},
        {"n 20", kH20, 0.49249999999999999, 0.13450000000000001, 0.89500000000000002},
        {"n 9 with ties", {1, 2, 2, 3, 3, 3, 4, 7, 7}, 3, 2, 5},
        {"n 60, normal approximation", kH60, 0.98175000000000001, 0.72799999999999998, 1.24},
        {"n 1", {4.25}, 4.25, kMissingReal, kMissingReal},
    };
    // Both ways of finding the order statistics must give R's numbers. The forced selection stays
    // on after the loop and TearDown takes it off.
    for (bool selection : {false, true}) {
        ForceHodgesLehmannSelection(selection);
        for (const auto& row : rows) {
            const std::vector<double> a = OneBased(row.x);
            double estimate = 0;
            double low = 0;
            double high = 0;
            ASSERT_TRUE(ComputeOneSampleHodgesLehmann(a.data(), static_cast<int32_t>(row.x.size()), estimate, low,
                                                      high));
            EXPECT_NEAR(estimate, row.estimate, 1e-12) << row.what << " selection " << selection;
            // Missing limits go through the same comparison, which works only because kMissingReal
            // is an ordinary number. A NaN would fail both EXPECT_NEAR and EXPECT_EQ.
            EXPECT_NEAR(low, row.low, 1e-12) << row.what << " selection " << selection;
            EXPECT_NEAR(high, row.high, 1e-12) << row.what << " selection " << selection;
        }
    }
    double estimate = 0;
    double low = 0;
    double high = 0;
    // No values is not a failure: the call returns true with a missing estimate and must not read
    // the array, which is null here.
    EXPECT_TRUE(ComputeOneSampleHodgesLehmann(nullptr, 0, estimate, low, high));
    EXPECT_EQ(estimate, kMissingReal);
}

TEST_F(RankSumKernels, TwoSampleHodgesLehmannAgainstR)
{
    // R: d <- outer(y, x, "-"); median(d), sort(d)[C], sort(d)[M - C + 1];
    // equal to wilcox.test(y, x, conf.int = TRUE, exact = TRUE)$conf.int.
    const std::vector<double> a24 = {-0.962, -0.293, 0.259,  -1.152, 0.196, 0.03,   0.085,  1.117,
                                     -1.219, 1.267,  -0.745, -1.131, -0.716, 0.253, 0.152,  -0.308,
                                     -0.953, -0.648, 1.224,  0.2,    -0.578, -0.942, -0.204, -1.666};
    const std::vector<double> b25 = {-0.084, -0.341, 1.561, 1.412, 0.328, -0.737, 1.301, 1.252, 1.128,
                                     1.137,  0.048,  1.106, 1.7,   0.438, -0.579, 1.194, 1.187, 0.09,
                                     2.099,  -0.395, 0.748, -1.865, 0.238, 1.531,  -0.056};
    // Two more values bring the first sample to 26, so the row with 5 values in y uses the
    // approximated rank 29 of 130 differences.
    std::vector<double> a26 = a24;
    a26.push_back(7.5);
    a26.push_back(-2.25);
    // The differences are y - x, so exchanging the samples changes the sign of the estimate and
    // makes the negated upper limit the lower one, as the rows 24 / 25 and 25 / 24 show. For 9 /
    // 11 the rank is 24, which takes the 24th and 76th of 99 differences.
    const struct {
        const char* what;
        std::vector<double> x, y;
        double estimate, low, high;
    } rows[] = {
        {"4 / 5, no interval", {1.1, 2.5, 0.3, 4.0}, {2.2, 3.1, 5.0, 1.9, 6.4}, 1.75, kMissingReal, kMissingReal},
        {"9 / 11", kX1, kY1, -0.55900000000000016, -1.1879999999999999, 0.49999999999999978},
        {"24 / 25", a24, b25, 0.98250000000000015, 0.35299999999999998, 1.4209999999999998},
        {"25 / 24", b25, a24, -0.98250000000000015, -1.4209999999999998, -0.35299999999999998},
        {"26 / 5, normal approximation", a26, {0.1, 0.7, 1.3, -0.2, 2.9}, 1.0575000000000001, 0.03300000000000014,
         2.3659999999999997},
    };
    for (bool selection : {false, true}) {
        ForceHodgesLehmannSelection(selection);
        for (const auto& row : rows) {
            const std::vector<double> x = OneBased(row.x);
            const std::vector<double> y = OneBased(row.y);
            double estimate = 0;
            double low = 0;
            double high = 0;
            ASSERT_TRUE(ComputeTwoSampleHodgesLehmann(x.data(), y.data(), static_cast<int32_t>(row.x.size()),
                                                      static_cast<int32_t>(row.y.size()), estimate, low, high));
            EXPECT_NEAR(estimate, row.estimate, 1e-12) << row.what << " selection " << selection;
            EXPECT_NEAR(low, row.low, 1e-12) << row.what << " selection " << selection;
            EXPECT_NEAR(high, row.high, 1e-12) << row.what << " selection " << selection;
        }
    }
}

// A reproducible sample with ties and a wide spread.
std::vector<double> Sample(int32_t n, uint32_t seed)
{
    // Unsigned arithmetic wraps by definition, so a seed gives the same sample everywhere. The
    // upper 24 bits are scaled to 0 to 10000 and rounded, which gives steps of 0.01 from -30 to 70
    // and so allows ties. The 1e-9 on every seventh value adds near ties, which a careless
    // comparison would take for equal.
    std::vector<double> a(static_cast<size_t>(n) + 1, 0.0);
    uint32_t s = seed;
    for (int32_t i = 1; i <= n; ++i) {
        s = s * 1664525u + 1013904223u;
        a[i] = std::round(static_cast<double>(s >> 8) / 1677.7216) / 100.0 - 30.0 + (i % 7 == 0 ? 1e-9 : 0.0);
    }
    return a;
}

TEST_F(RankSumKernels, SelectionGivesTheBufferedNumbers)
{
    // Beyond the store of the work vector the buffer takes its own array;
    // when that cannot be had the estimates are selected. Both roads agree
    // to the last bit.
    struct Estimates {
        double estimate, low, high;
        // The comparison is exact on purpose: a tolerance would hide a selection that lands on a
        // neighbouring order statistic.
        bool operator==(const Estimates&) const = default;
    };
    // The lambdas return a value, so they use EXPECT: a fatal ASSERT contains a plain return and
    // would not compile here. The count is separate from the array so that a shorter run can use
    // the front of the same sample.
    auto one = [](const std::vector<double>& a, int32_t n) {
        Estimates e{};
        EXPECT_TRUE(ComputeOneSampleHodgesLehmann(a.data(), n, e.estimate, e.low, e.high));
        return e;
    };
    auto two = [](const std::vector<double>& x, const std::vector<double>& y, int32_t n1, int32_t n2) {
        Estimates e{};
        EXPECT_TRUE(ComputeTwoSampleHodgesLehmann(x.data(), y.data(), n1, n2, e.estimate, e.low, e.high));
        return e;
    };
    const std::vector<double> a = Sample(2000, 17);
    const Estimates buffered = one(a, 2000);
    FailValueBufferAllocation(2);
    const Estimates selected = one(a, 2000);
    EXPECT_EQ(buffered, selected);
    // Two results with missing limits would also compare equal, so this makes sure that real
    // limits were compared.
    EXPECT_NE(buffered.low, kMissingReal);
    EXPECT_LT(buffered.low, buffered.estimate);
    EXPECT_LT(buffered.estimate, buffered.high);

    const std::vector<double> x = Sample(1500, 3);
    // One more for the odd count of differences below.
    const std::vector<double> y = Sample(1501, 4);
    FailValueBufferAllocation(0);
    const Estimates bufferedTwo = two(x, y, 1500, 1500);
    FailValueBufferAllocation(2);
    const Estimates selectedTwo = two(x, y, 1500, 1500);
    EXPECT_EQ(bufferedTwo, selectedTwo);
    EXPECT_NE(bufferedTwo.low, kMissingReal);

    // Odd counts of averages and of differences too.
    FailValueBufferAllocation(0);
    ForceHodgesLehmannSelection(false);
    // 1997 values give 1997 * 1998 / 2 = 1995003 averages, and 1499 * 1501 = 2249999 differences;
    // both are odd, so the median is one element. The even counts above need the mean of the two
    // middle ones.
    const Estimates oddBuffered = one(a, 1997);
    const Estimates oddTwoBuffered = two(x, y, 1499, 1501);
    ForceHodgesLehmannSelection(true);
    EXPECT_EQ(oddBuffered, one(a, 1997));
    EXPECT_EQ(oddTwoBuffered, two(x, y, 1499, 1501));
}

TEST_F(RankSumKernels, LargeSampleBeyondThirtyTwoBitCounts)
{
    // 200,000 values symmetric about 5: 2 x 10^10 Walsh averages, far
    // beyond any store, symmetric about 5 too.
    constexpr int32_t n = 200000;
    std::vector<double> a(n + 1, 0.0);
    for (int32_t i = 1; i <= n / 2; ++i) {
        // Dividing by 1024 keeps d an exact binary fraction, so 5 - d, 5 + d and their averages
        // carry no rounding and the symmetry holds to the last bit. The product stays below 2^31:
        // 100000 * 7919 = 791,900,000.
        const double d = std::ldexp(static_cast<double>((i * 7919) % 100003), -10);
        a[2 * i - 1] = 5.0 - d;
        a[2 * i] = 5.0 + d;
    }
    double estimate = 0;
    double low = 0;
    double high = 0;
    ASSERT_TRUE(ComputeOneSampleHodgesLehmann(a.data(), n, estimate, low, high));
    EXPECT_EQ(estimate, 5.0);
    ASSERT_NE(low, kMissingReal);
    EXPECT_LT(low, 5.0);
    // The limits are the Cth average from either end, so in symmetric data they lie equally far
    // from 5, and exact equality can be asked for.
    EXPECT_EQ(5.0 - low, high - 5.0);

    // Two samples of 100,000 and 50,000: 5 x 10^9 differences, beyond 2^31.
    // The median has at most half of them below it and at most half above.
    std::vector<double> x(100001, 0.0);
    std::vector<double> y(50001, 0.0);
    for (int32_t i = 1; i <= 100000; ++i) x[i] = std::ldexp(static_cast<double>((int64_t{i} * 7919) % 100003), -4);
    // Here the product reaches 50000 * 104729, about 5.2 x 10^9, hence the 64-bit factor. Steps of
    // 1/8 in y and 1/16 in x keep the differences exact, so the counts below see the same numbers
    // as the estimator.
    for (int32_t j = 1; j <= 50000; ++j) y[j] = std::ldexp(static_cast<double>((int64_t{j} * 104729) % 50021), -3) + 8.0;
    ASSERT_TRUE(ComputeTwoSampleHodgesLehmann(x.data(), y.data(), 100000, 50000, estimate, low, high));
    std::vector<double> xs(x.begin() + 1, x.end());
    std::sort(xs.begin(), xs.end());
    int64_t below = 0;
    int64_t above = 0;
    // Two binary searches per y value replace a pass over all 5 x 10^9 differences. Those from
    // atLeast to the end are below the estimate, and those before greater are above it.
    for (int32_t j = 1; j <= 50000; ++j) {
        const double v = y[j];
        // x ascending: the differences fall along xs.
        const auto atLeast = std::partition_point(xs.begin(), xs.end(), [&](double u) { return v - u >= estimate; });
        const auto greater = std::partition_point(xs.begin(), xs.end(), [&](double u) { return v - u > estimate; });
        below += xs.end() - atLeast;
        above += greater - xs.begin();
    }
    EXPECT_LE(below, 2500000000);
    EXPECT_LE(above, 2500000000);
    // This bound also limits how many differences may equal the estimate, so the median is not
    // simply the value of one huge block of ties.
    EXPECT_GT(below, 2400000000);
    ASSERT_NE(low, kMissingReal);
    EXPECT_LT(low, estimate);
    EXPECT_GT(high, estimate);
}

TEST_F(RankSumKernels, EscStopsTheSelection)
{
    constexpr int32_t n = 200000;
    const std::vector<double> a = Sample(n, 9);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QvTestRankSumFrame";
    RegisterClassExW(&wc);
    HWND frame = CreateWindowExW(0, u"QvTestRankSumFrame", u"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    LongOperationWindow = frame;
    BeginLongOperation(1, false);
    // The key is posted and not sent, so it waits in the queue until the running selection looks
    // for messages. A sent message would go straight to DefWindowProcW and be gone before the
    // calculation starts.
    PostMessageW(frame, WM_KEYDOWN, VK_ESCAPE, 0);
    double estimate = 0;
    double low = 0;
    double high = 0;
    // EXPECT and not ASSERT, so that the operation is ended and the window destroyed even when the
    // check fails.
    EXPECT_FALSE(ComputeOneSampleHodgesLehmann(a.data(), n, estimate, low, high));
    EXPECT_TRUE(LongOperation.CancelRequested);
    // The variable started at 0, so the stopped call has itself marked the estimate as missing.
    EXPECT_EQ(estimate, kMissingReal);
    EndLongOperation();
    // Cleared before the window is destroyed, so the global does not hold a dead handle.
    LongOperationWindow = nullptr;
    DestroyWindow(frame);
}

} // namespace
