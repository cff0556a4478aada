// The ROC bootstrap: the lean builder against the full one, the area's
// interval against pROC's stratified bootstrap, the containment of the
// sample's statistics, the criterion-table rows and the runs it refuses.
#include <gtest/gtest.h>

#include <vector>

#include "app/base/number_format.h"
#include "app/formula/random_numbers.h"
#include "app/statsupport/roc_bootstrap.h"
#include "app/statsupport/work_vectors.h"

namespace {

// Tests of a ROC bootstrap that reads two samples from shared work vectors. The fixture loads
// positives into vector 1 and negatives into vector 2, then either the bootstrap forms its
// intervals or the full builder computes the sample's own statistics for comparison. Expected
// values come from that builder, from pROC or from tiny samples worked by hand. The work vectors,
// the record limit and the random state outlive a single call, so samples are loaded afresh before
// a run and a lowered limit has to be put back.
constexpr int32_t kA = 1;
constexpr int32_t kB = 2;

// R: set.seed(11); a <- sort(round(rnorm(40, 1.1, 1), 1));
//    b <- sort(round(rnorm(50, 0, 1), 1))
const std::vector<double> kPositives = {
    -0.5, -0.4, -0.4, -0.3, 0.0, 0.0, 0.1, 0.1, 0.2, 0.2, 0.2, 0.3, 0.3, 0.4, 0.4, 0.5, 0.5, 0.5, 0.7, 0.8,
    0.8, 0.8, 0.9, 0.9, 0.9, 0.9, 1.1, 1.1, 1.1, 1.1, 1.1, 1.2, 1.5, 1.6, 1.7, 1.8, 2.0, 2.3, 2.4, 2.6};
// With 40 positives there are 2000 pairs across the groups. The area 0.74275 expected below is
// 1485.5 of them, the half coming from ties, which count one half.
const std::vector<double> kNegatives = {
    -2.2, -2.0, -1.6, -1.5, -1.3, -1.1, -1.1, -0.9, -0.9, -0.9, -0.8, -0.8, -0.8, -0.8, -0.7, -0.6, -0.6,
    -0.6, -0.3, -0.2, -0.2, -0.1, -0.1, -0.1, 0.0,  0.1,  0.2,  0.2,  0.2,  0.2,  0.3,  0.4,  0.4,  0.5,
    0.5,  0.5,  0.5,  0.5,  0.5,  0.7,  0.8,  0.8,  0.9,  0.9,  0.9,  1.1,  1.5,  1.7,  2.3,  2.3};

class RocBootstrapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The vectors are allocated once per process and keep their contents from test to test. A
        // fatal failure here makes gtest skip the test body, so no test writes to vectors that are
        // not there.
        if (!WorkVectorsAllocated()) {
            InitWorkVectorsModule();
            ASSERT_TRUE(AllocateWorkVectors());
        }
    }
    static void Put(const std::vector<double>& a, const std::vector<double>& b)
    {
        // Work vectors are indexed from 1, so a[0] goes to place 1. Places beyond the sample keep
        // older values; only the sizes passed along with the vectors tell where a sample ends.
        for (size_t k = 0; k < a.size(); ++k) SetWorkValue(kA, int32_t(k + 1), a[k]);
        for (size_t k = 0; k < b.size(); ++k) SetWorkValue(kB, int32_t(k + 1), b[k]);
    }
    struct Outcome {
        bool ok = false;
        // No area or Youden index can be -2, so a -2 found after a run means that the interval was
        // not written.
        RocInterval area{-2, -2, -2}, youdenIndex{-2, -2, -2}, youdenCriterion{-2, -2, -2},
            weighted{-2, -2, -2};
        double centres[10] = {}, lows[10] = {}, highs[10] = {};
    };
    static Outcome Run(const std::vector<double>& a, const std::vector<double>& b, int32_t B,
                       uint32_t seed, bool youden, bool table, double w = kMissingReal)
    {
        Put(a, b);
        Outcome o;
        o.ok = BootstrapRocStatistics(youden, table, B, seed, int32_t(a.size()), int32_t(b.size()),
                                      kA, kB, w, o.area, o.youdenIndex, o.youdenCriterion,
                                      o.weighted, o.centres, o.lows, o.highs);
        return o;
    }
    // The sample's own statistics by the full builder.
    struct Sample {
        double area, youdenIndex, youdenCriterion, weighted;
    };
    // Returns a value, so it checks with EXPECT_TRUE: gtest's ASSERT macros work only in functions
    // returning void. It leaves both samples loaded, which the lean builder's test relies on.
    static Sample Own(const std::vector<double>& a, const std::vector<double>& b, double w)
    {
        Put(a, b);
        Sample s{};
        int32_t m = 0, point = 0;
        double se = 0, accuracy = 0;
        FixedString<4> relation;
        EXPECT_TRUE(BuildRocPoints(int32_t(a.size()), int32_t(b.size()), kA, kB, m, point,
                                   s.youdenCriterion, accuracy, s.area, se, s.youdenIndex, w,
                                   s.weighted, relation));
        return s;
    }
};

TEST_F(RocBootstrapTest, LeanBuilderGivesTheFullBuildersStatistics)
{
    struct Case {
        std::vector<double> a, b;
    };
    const Case cases[] = {
        {kPositives, kNegatives},
        {{0.1, 0.4, 0.4, 1.3, 2.2}, {0.3, 1.0, 1.9, 2.6, 3.3, 4.1, 4.1, 5.0}},  // turned round
        {{1, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        const Sample s = Own(c.a, c.b, 0.5);
        // Starts at neither 0 nor 1, the two results accepted below, so an orientation that is
        // never set fails the test.
        int32_t orientation = -1, m = 0;
        double yc = 0, area = 0, yi = 0, wc = 0;
        FixedString<4> relation;
        ASSERT_TRUE(BuildRocPointsFast(int32_t(c.a.size()), int32_t(c.b.size()), kA, kB, orientation,
                                       m, yc, area, yi, 0.5, wc, relation));
        // Areas and indices are computed, so a few units in the last place are allowed. The
        // criteria are observed values or the below-all marker and must match exactly.
        EXPECT_DOUBLE_EQ(area, s.area);
        EXPECT_DOUBLE_EQ(yi, s.youdenIndex);
        // With every index 0 the full builder writes no criterion, the lean
        // one the first record's.
        EXPECT_EQ(yc, s.youdenIndex > 0 ? s.youdenCriterion : kBelowAllCriterion);
        EXPECT_EQ(wc, s.weighted);
        EXPECT_EQ(orientation, relation.view() == u">" ? 0 : 1);
    }
}

TEST_F(RocBootstrapTest, AreaIntervalAgreesWithPRocsStratifiedBootstrap)
{
    // R, pROC 1.18: r <- roc(controls = b, cases = a, direction = "<");
    // set.seed(1); ci.auc(r, method = "bootstrap", boot.n = 20000,
    // boot.stratified = TRUE): 0.639 .. 0.83975 around 0.74275. pROC's is a
    // percentile interval and ours BCa, so the bound is 5% of the width.
    const Outcome o = Run(kPositives, kNegatives, 20000, 31, true, false);
    ASSERT_TRUE(o.ok);
    // The width is 0.20075, so each limit may differ by about 0.01: the lower one may lie between
    // roughly 0.629 and 0.649.
    const double width = 0.83975 - 0.639;
    EXPECT_NEAR(o.area.Low, 0.639, 0.05 * width);
    EXPECT_NEAR(o.area.High, 0.83975, 0.05 * width);
    EXPECT_NEAR(Own(kPositives, kNegatives, kMissingReal).area, 0.74275, 1e-14);
}

TEST_F(RocBootstrapTest, MainIntervalsHoldTheSampleAndOneSeedRepeats)
{
    const double w = 0.75;
    const Sample s = Own(kPositives, kNegatives, w);
    const Outcome o = Run(kPositives, kNegatives, 300, 8, true, true, w);
    ASSERT_TRUE(o.ok);
    const struct {
        RocInterval interval;
        double own;
    } rows[] = {{o.area, s.area},
                {o.youdenIndex, s.youdenIndex},
                {o.youdenCriterion, s.youdenCriterion},
                {o.weighted, s.weighted}};
    // Equality is allowed because a limit may coincide with the sample's own value, but there is
    // no tolerance: a limit on the wrong side by one rounding step fails.
    for (const auto& r : rows) {
        EXPECT_LE(r.interval.Low, r.own);
        EXPECT_GE(r.interval.High, r.own);
    }
    for (int r = 0; r < 10; ++r) {
        SCOPED_TRACE(r);
        EXPECT_NE(o.lows[r], kMissingReal);
        EXPECT_LE(o.lows[r], o.highs[r]);
        EXPECT_GE(o.lows[r], 0.0);
        EXPECT_LE(o.highs[r], 1.0);
    }
    // The first run has moved the random state on, so identical limits show that the seed argument
    // alone decides the draws.
    const Outcome again = Run(kPositives, kNegatives, 300, 8, true, true, w);
    EXPECT_EQ(again.area.Low, o.area.Low);
    EXPECT_EQ(again.youdenCriterion.High, o.youdenCriterion.High);
    EXPECT_EQ(again.lows[3], o.lows[3]);
}

TEST_F(RocBootstrapTest, FlagsChooseTheIntervalsFormed)
{
    Outcome o = Run(kPositives, kNegatives, 100, 2, false, false);
    ASSERT_TRUE(o.ok);
    // An unrequested Youden interval is overwritten with zeros, whereas without a weight the
    // weighted interval keeps its starting -2. Callers see two different signs of an interval that
    // was not formed.
    EXPECT_EQ(o.youdenIndex.Low, 0.0);
    EXPECT_EQ(o.youdenCriterion.High, 0.0);
    EXPECT_EQ(o.weighted.Low, -2.0);  // no weight: not written
    EXPECT_EQ(o.centres[0], 0.0);     // no table: not written
    EXPECT_LT(o.area.Low, o.area.High);
}

TEST_F(RocBootstrapTest, SeparatedGroupsGiveEveryResampleTheSampleArea)
{
    // Every resample and jackknife area is 1: below = B / 2, z0 = 0, a = 0.
    const Outcome o = Run({5, 6, 7, 8}, {1, 2, 3}, 200, 4, true, false);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.area.Low, 1.0);
    EXPECT_EQ(o.area.Centre, 1.0);
    EXPECT_EQ(o.area.High, 1.0);
    EXPECT_EQ(o.youdenIndex.Centre, 1.0);
}

TEST_F(RocBootstrapTest, RefusesRunsItCannotHold)
{
    struct Case {
        const char* name;
        int32_t B;
        std::vector<double> a, b;
    };
    const Case cases[] = {
        {"no replicates", 0, {1, 2}, {1, 3}},
        {"more replicates than a vector holds", kRocBootstrapMostReplicates + 1, {1, 2}, {1, 3}},
        {"one positive", 10, {2}, {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Run(c.a, c.b, c.B, 1, true, true).ok);
    }
    RocInterval i{}, j{}, k{}, l{};
    double ce[10], lo[10], hi[10];
    // The samples may not sit in the vectors the bootstrap overwrites.
    EXPECT_FALSE(BootstrapRocStatistics(true, false, 10, 1, 2, 2, 26, kB, kMissingReal, i, j, k, l,
                                        ce, lo, hi));
    // Records beyond the limit fail the run.
    SetRocPointLimitForTesting(3);
    // Four distinct values need five records, one of them for the criterion below all values, so a
    // limit of 3 is exceeded.
    EXPECT_FALSE(Run({1, 3}, {2, 4}, 10, 1, true, false).ok);
    EXPECT_TRUE(RocPointsOverflowed());
    // Zero restores the ordinary limit. This fixture has no TearDown to do it, and the checks
    // above are EXPECTs, so this line is reached even when they fail.
    SetRocPointLimitForTesting(0);
}

TEST_F(RocBootstrapTest, LaterNumbersDoNotContinueTheSeededSequence)
{
    SeedRandom(6);
    // Three replicates of two positives and two negatives take 4 * 3 draws from 1..2. The uniform
    // that follows is what a caller would get if the bootstrap left its seeded sequence running.
    for (int i = 0; i < 4 * 3; ++i) RandomOneToN(2);
    const double continued = RandomUniform();
    ASSERT_TRUE(Run({1, 3}, {2, 4}, 3, 6, false, false).ok);
    EXPECT_NE(RandomUniform(), continued);
}

TEST_F(RocBootstrapTest, WidenToEstimateOrdersAndWidens)
{
    struct Row {
        double estimate, low, high, wantLow, wantHigh;
    };
    // The third row arrives reversed: 0.6 and 0.4 are first put in order, then the upper limit
    // moves out to the estimate 0.7. The second moves only its lower limit, from 0.4 to 0.3.
    const Row rows[] = {{0.5, 0.4, 0.6, 0.4, 0.6}, {0.3, 0.4, 0.6, 0.3, 0.6},
                        {0.7, 0.6, 0.4, 0.4, 0.7}, {0.5, 0.5, 0.5, 0.5, 0.5}};
    for (const Row& r : rows) {
        double low = r.low, high = r.high;
        WidenToEstimate(r.estimate, low, high);
        EXPECT_EQ(low, r.wantLow);
        EXPECT_EQ(high, r.wantHigh);
    }
}

}  // namespace
