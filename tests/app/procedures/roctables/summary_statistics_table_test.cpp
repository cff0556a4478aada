// Summarising the values of one variable (or one category) for the summary
// statistics table: the normality test, the logarithmic attempt and the
// geometric and harmonic means. Expected numbers from R 4.2 (Debian 12),
// each with the call that gave it.
#include "app/procedures/roctables/summary_statistics_table.h"

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/statsupport/work_vectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int32_t kValues = 2;

// x: one low value under a tight cluster; its logarithms are more skewed
// still, so the attempt is rejected.
const std::vector<double> kLeftSkewed = {1, 9.1, 9.4, 9.6, 9.8, 10, 10.1, 10.3, 10.5, 10.8, 11};
// y: right-skewed; its logarithms pass the test.
const std::vector<double> kRightSkewed = {1.2, 1.5, 1.7, 2.0, 2.2, 2.9, 3.5, 4.8, 7.9, 15, 40};

class SummariseTableValuesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!WorkVectorsAllocated()) ASSERT_TRUE(AllocateWorkVectors());
        LongOperation.CancelRequested = false;
    }
    static int32_t Load(const std::vector<double>& values)
    {
        for (size_t i = 0; i < values.size(); ++i) SetWorkValue(kValues, int32_t(i + 1), values[i]);
        return int32_t(values.size());
    }
    static void ExpectRelative(double actual, double expected, const char* what)
    {
        EXPECT_NEAR(actual, expected, 1e-10 * std::fabs(expected)) << what;
    }
};

TEST_F(SummariseTableValuesTest, ARejectedLogarithmicAttemptLeavesTheMeansOfTheValuesThemselves)
{
    SummaryTableRequest request;
    request.normalityTest = kNormalityShapiroWilk;
    request.tryLogarithm = true;
    request.geometricMean = true;
    request.harmonicMean = true;
    SummaryStatisticsRecord summary{};
    ASSERT_TRUE(SummariseTableValues(kValues, Load(kLeftSkewed), request, summary));
    EXPECT_FALSE(summary.logTransformed);
    // shapiro.test(x)$p.value = 5.75093598881869e-06; of log10(x) 1.87231485849144e-07
    ExpectRelative(summary.normalityP, 5.75093598881869e-06, "normality P");
    ExpectRelative(summary.mean, 9.23636363636364, "mean(x)");
    ExpectRelative(summary.sd, 2.79187131769096, "sd(x)");
    // exp(mean(log(x))) = 8.14334451228767
    ExpectRelative(summary.geometricMean, 8.14334451228767, "geometric mean");
    // 10^(mean(l) + c(-1,1)*qt(0.975,10)*sd(l)/sqrt(11)), l = log10(x)
    ExpectRelative(summary.geometricLow, 5.09533787158558, "geometric low");
    ExpectRelative(summary.geometricHigh, 13.01465408518039, "geometric high");
    // 1/mean(1/x) = 5.50738642412357; the reciprocal limits
    // 1/(mean(r) + c(1,-1)*qt(0.975,10)*sd(r)/sqrt(11)) give 2.747 and a negative
    // upper limit: no interval.
    ExpectRelative(summary.harmonicMean, 5.50738642412357, "harmonic mean");
    EXPECT_EQ(summary.harmonicLow, kMissingReal);
    EXPECT_EQ(summary.harmonicHigh, kMissingReal);
    // The values themselves are still in the vector, sorted.
    EXPECT_EQ(GetWorkValue(kValues, 1), 1.0);
    EXPECT_EQ(GetWorkValue(kValues, 11), 11.0);
}

TEST_F(SummariseTableValuesTest, AnAcceptedLogarithmicAttemptReplacesTheSummary)
{
    SummaryTableRequest request;
    request.tryLogarithm = true;
    request.geometricMean = true;
    request.harmonicMean = true;
    SummaryStatisticsRecord summary{};
    ASSERT_TRUE(SummariseTableValues(kValues, Load(kRightSkewed), request, summary));
    ASSERT_TRUE(summary.logTransformed);
    // shapiro.test(log10(y))$p.value = 0.172087544253909 (of y: 2.26219917606045e-05)
    ExpectRelative(summary.normalityP, 0.172087544253909, "normality P of the logarithms");
    // mean(log10(y)) = 0.590241793115152, 10^ that = 3.89261805883583
    ExpectRelative(summary.mean, 0.590241793115152, "mean of log10");
    ExpectRelative(std::pow(10.0, summary.mean), 3.89261805883583, "back-transformed mean");
    // median(log10(y)) = 0.462397997898956
    ExpectRelative(summary.median, 0.462397997898956, "median of log10");
    EXPECT_EQ(summary.minimum, 1.2) << "the extremes stay raw";
    EXPECT_EQ(summary.maximum, 40.0);
    EXPECT_EQ(summary.geometricMean, kMissingReal) << "no geometric mean of a transformed summary";
    EXPECT_EQ(summary.harmonicMean, kMissingReal);
}

TEST_F(SummariseTableValuesTest, SmallAndDegenerateSamples)
{
    SummaryTableRequest request;
    request.tryLogarithm = true;
    request.geometricMean = true;
    request.harmonicMean = true;
    struct Case
    {
        const char* what;
        std::vector<double> values;
        int32_t n;
        double mean;
        double sd;
        double geometric;
    } const cases[] = {
        {"no value", {}, 0, kMissingReal, kMissingReal, kMissingReal},
        {"one value", {4}, 1, 4, kMissingReal, 4},
        // A zero among the values: no geometric or harmonic mean.
        {"a zero", {0, 1, 2}, 3, 1, 1, kMissingReal},
        {"a negative value", {-1, 2, 3, 4}, 4, 2, std::sqrt(14.0 / 3.0), kMissingReal},
    };
    for (const Case& c : cases) {
        SummaryStatisticsRecord summary{};
        ASSERT_TRUE(SummariseTableValues(kValues, Load(c.values), request, summary)) << c.what;
        EXPECT_EQ(summary.n, c.n) << c.what;
        EXPECT_FALSE(summary.logTransformed) << c.what;
        if (c.mean == kMissingReal)
            EXPECT_EQ(summary.mean, kMissingReal) << c.what;
        else
            EXPECT_NEAR(summary.mean, c.mean, 1e-12) << c.what;
        // The table leaves the spread blank below two values whatever the
        // kernel holds there.
        if (c.sd != kMissingReal) EXPECT_NEAR(summary.sd, c.sd, 1e-12) << c.what;
        if (c.geometric == kMissingReal)
            EXPECT_EQ(summary.geometricMean, kMissingReal) << c.what;
        else
            EXPECT_NEAR(summary.geometricMean, c.geometric, 1e-12) << c.what;
    }
}

TEST_F(SummariseTableValuesTest, EscDuringTheSummaryAnswersFalse)
{
    LongOperation.CancelRequested = true;
    SummaryStatisticsRecord summary{};
    EXPECT_FALSE(SummariseTableValues(kValues, Load(kLeftSkewed), SummaryTableRequest(), summary));
    LongOperation.CancelRequested = false;
}

} // namespace
