// The ROC points, areas and errors against pROC and the Hanley-McNeil
// example, the criteria, the fractions and criteria read from the records,
// the criterion table, and the inputs the builders must refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/base/number_format.h"
#include "app/statsupport/roc_curve.h"
#include "app/statsupport/work_vectors.h"

namespace {

constexpr int32_t kA = 1;
constexpr int32_t kB = 2;
constexpr int32_t kPlaceA = 4;
constexpr int32_t kPlaceB = 5;

class RocCurveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!WorkVectorsAllocated()) {
            InitWorkVectorsModule();
            ASSERT_TRUE(AllocateWorkVectors());
        }
        SetRocPointLimitForTesting(0);
    }
    void TearDown() override { SetRocPointLimitForTesting(0); }
    static void Put(int32_t v, const std::vector<double>& values)
    {
        for (size_t k = 0; k < values.size(); ++k) SetWorkValue(v, int32_t(k + 1), values[k]);
    }
    static int32_t Size(const std::vector<double>& v) { return int32_t(v.size()); }

    struct Result {
        bool ok = false;
        int32_t m = -1;
        int32_t youdenPoint = -1;
        double area = -1, se = -1, youdenCriterion = -7, accuracyCriterion = -7, youdenIndex = -1;
        double weighted = -7;
        FixedString<4> relation;
    };
    static Result Run(int32_t method, const std::vector<double>& a, const std::vector<double>& b,
                      double w = kMissingReal)
    {
        Put(kA, a);
        Put(kB, b);
        Result r;
        r.ok = ComputeRocArea(method, Size(a), Size(b), kA, kB, kPlaceA, kPlaceB, nullptr, nullptr,
                              w, r.m, r.youdenPoint, r.area, r.se, r.youdenCriterion,
                              r.accuracyCriterion, r.youdenIndex, r.weighted, r.relation);
        return r;
    }
};

struct Fixture {
    std::vector<double> a, b;  // positives, negatives, sorted
    double area;               // pROC's area as the greater-than rule gives it
    double deLong;
    double hanleyMcNeil;
    double youdenCriterion, youdenSensitivity, youdenSpecificity;
};

// R 4.2, pROC 1.18: r <- roc(controls = b, cases = a, direction = "<")
//   area: auc(r); DeLong: sqrt(var(r, method = "delong"))
//   Hanley-McNeil: sqrt((A(1-A) + (n1-1)(Q1-A^2) + (n2-1)(Q2-A^2)) / (n1 n2)) with
//     Q1 = mean over b of (u^2 + u t + t^2/3) / n1^2, u = sum(a > y), t = sum(a == y),
//     Q2 likewise over a against b (hm() in the developer's script)
//   Youden: coords(roc(..., direction = "<" or ">" as the area asks), "best",
//     best.method = "youden"); criterion = the largest observed value below the threshold
const Fixture kFixtures[] = {
    {{1.2, 2.5, 2.5, 3.1, 4.0, 4.0, 5.5}, {0.5, 1.2, 1.9, 2.5, 2.5, 3.0},
     0.79761904761904756, 0.12681039703101049, 0.12668260687725663, 3.0, 4.0 / 7, 1.0},
    {{2, 7, 9}, {1, 2, 3, 3, 4, 5, 6, 7, 8, 10},
     0.59999999999999998, 0.24501196745777717, 0.21049618042926252, 6.0, 2.0 / 3, 0.7},
    {{0.1, 0.4, 0.4, 1.3, 2.2}, {0.3, 1.0, 1.9, 2.6, 3.3, 4.1, 4.1, 5.0},
     0.17500000000000002, 0.12119199643540823, 0.11785849566323167, 2.2, 1.0, 0.625},
    // Hanley and McNeil (1982), table 1: ratings 1..5 of 51 positives and 58
    // negatives; published area 0.893, standard error 0.032.
    {[] {
         std::vector<double> v;
         const int counts[] = {3, 2, 2, 11, 33};
         for (int r = 0; r < 5; ++r) v.insert(v.end(), counts[r], r + 1.0);
         return v;
     }(),
     [] {
         std::vector<double> v;
         const int counts[] = {33, 6, 6, 11, 2};
         for (int r = 0; r < 5; ++r) v.insert(v.end(), counts[r], r + 1.0);
         return v;
     }(),
     0.89317106152805947, 0.030724408379381115, 0.031990408194309351, 3.0, 0.8627451, 0.7758621},
    {{-3.5, -1.25, 0, 0.75, 1.5, 2, 2, 3.25, 4, 5.5, 6, 7.75},
     {-4, -3.5, -2, -1.25, -1, 0, 0.25, 0.5, 1.5, 2, 3, 3.5, 9, 10, 11},
     0.58333333333333337, 0.11505274111090634, 0.11273276484173288, 0.5, 0.75, 0.5333333},
};

TEST_F(RocCurveTest, AreasAndErrorsMatchPRocAndTheExactHanleyMcNeilError)
{
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.area);
        const bool turned = f.area < 0.5;
        const double area = turned ? 1.0 - f.area : f.area;
        const Result d = Run(1, f.a, f.b);
        ASSERT_TRUE(d.ok);
        EXPECT_NEAR(d.area, area, 1e-14 * area);
        EXPECT_NEAR(d.se, f.deLong, 1e-12);
        EXPECT_EQ(d.relation.view(), turned ? std::u16string_view(u"<=") : std::u16string_view(u">"));
        const Result h = Run(0, f.a, f.b);
        ASSERT_TRUE(h.ok);
        EXPECT_NEAR(h.area, area, 1e-14 * area);
        EXPECT_NEAR(h.se, f.hanleyMcNeil, 1e-12);
        EXPECT_EQ(h.m, d.m);
        // The Youden point: its fractions from the records, its criterion
        // the observed value below pROC's midpoint threshold.
        EXPECT_DOUBLE_EQ(h.youdenCriterion, f.youdenCriterion);
        const WorkPair p = GetWorkPair(h.youdenPoint);
        EXPECT_NEAR(double(p.FirstCount) / f.a.size(), f.youdenSensitivity, 5e-8);
        EXPECT_NEAR(double(p.SecondCount) / f.b.size(), f.youdenSpecificity, 5e-8);
        EXPECT_NEAR(h.youdenIndex, f.youdenSensitivity + f.youdenSpecificity - 1.0, 1e-7);
    }
    // The published rounding of the rating example.
    const Result h = Run(0, kFixtures[3].a, kFixtures[3].b);
    EXPECT_NEAR(h.area, 0.893, 0.0005);
    EXPECT_NEAR(h.se, 0.032, 0.0005);
}

TEST_F(RocCurveTest, PlacementValuesAreThoseOfPRocsDeLongComputation)
{
    // R: p <- pROC:::delongPlacements(r) on fixtures 1 to 3; p$X are the
    // cases' fractions of controls below (ours: 1 - X, the fraction above),
    // p$Y the controls' fractions of cases above, whose mean is the area.
    struct Row {
        int32_t fixture;
        std::vector<double> x, y;
    };
    const Row rows[] = {
        {0,
         {0.25, 0.66666666666666663, 0.66666666666666663, 1, 1, 1, 1},
         {1, 0.9285714285714286, 0.85714285714285721, 0.7142857142857143, 0.7142857142857143,
          0.5714285714285714}},
        {1,
         {0.14999999999999999, 0.75, 0.90000000000000002},
         {1, 0.83333333333333337, 0.66666666666666674, 0.66666666666666674, 0.66666666666666674,
          0.66666666666666674, 0.66666666666666674, 0.5, 0.33333333333333337, 0}},
        {2,
         {0, 0.125, 0.125, 0.25, 0.375},
         {0.80000000000000004, 0.40000000000000002, 0.19999999999999996, 0, 0, 0, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.fixture);
        const Fixture& f = kFixtures[r.fixture];
        Put(kA, f.a);
        Put(kB, f.b);
        double mean = 0, variance = 0;
        ASSERT_TRUE(ComputePlacementValues(Size(f.a), Size(f.b), kA, kB, kPlaceA, nullptr, mean, variance));
        for (size_t i = 0; i < r.x.size(); ++i) EXPECT_NEAR(GetWorkValue(kPlaceA, int32_t(i + 1)), 1.0 - r.x[i], 1e-15);
        ASSERT_TRUE(ComputePlacementValues(Size(f.b), Size(f.a), kB, kA, kPlaceB, nullptr, mean, variance));
        for (size_t i = 0; i < r.y.size(); ++i) EXPECT_NEAR(GetWorkValue(kPlaceB, int32_t(i + 1)), r.y[i], 1e-15);
        EXPECT_NEAR(mean, f.area, 1e-15);
    }

    // With an order array the values go back to the cases' own positions.
    const std::vector<double>& y = rows[0].y;
    const int32_t order[] = {0, 6, 5, 4, 3, 2, 1};
    double mean = 0, variance = 0;
    Put(kA, kFixtures[0].a);
    Put(kB, kFixtures[0].b);
    ASSERT_TRUE(ComputePlacementValues(6, 7, kB, kA, kPlaceB, order, mean, variance));
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(GetWorkValue(kPlaceB, 6 - i), y[size_t(i)], 1e-15);
    EXPECT_FALSE(ComputePlacementValues(6, 7, kB, kA, 26, order, mean, variance));
}

TEST_F(RocCurveTest, SmallestSamplesGiveTheirRecords)
{
    struct Row {
        std::vector<double> a, b;
        double area;
        const char16_t* relation;
        std::vector<WorkPair> records;
    };
    const Row rows[] = {
        {{2}, {1}, 1.0, u">", {{1, 0, kBelowAllCriterion}, {1, 1, 1.0}, {0, 1, 2.0}}},
        // Turned round: positive at or below the criterion.
        {{1}, {2}, 1.0, u"<=", {{0, 1, kBelowAllCriterion}, {1, 1, 1.0}, {1, 0, 2.0}}},
        // Ties across the groups count one half.
        {{1, 2}, {1, 2}, 0.5, u">", {{2, 0, kBelowAllCriterion}, {1, 1, 1.0}, {0, 2, 2.0}}},
        {{3, 3, 3}, {3, 3}, 0.5, u">", {{3, 0, kBelowAllCriterion}, {0, 2, 3.0}}},
        {{-1e300, 1e300}, {-1e300, 0}, 0.625, u">",
         {{2, 0, kBelowAllCriterion}, {1, 1, -1e300}, {1, 2, 0.0}, {0, 2, 1e300}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.area);
        const Result h = Run(0, r.a, r.b);
        ASSERT_TRUE(h.ok);
        EXPECT_DOUBLE_EQ(h.area, r.area);
        EXPECT_EQ(h.relation.view(), std::u16string_view(r.relation));
        ASSERT_EQ(h.m, int32_t(r.records.size()));
        for (int32_t k = 1; k <= h.m; ++k) {
            const WorkPair p = GetWorkPair(k);
            EXPECT_EQ(p.FirstCount, r.records[k - 1].FirstCount) << k;
            EXPECT_EQ(p.SecondCount, r.records[k - 1].SecondCount) << k;
            EXPECT_EQ(p.Value, r.records[k - 1].Value) << k;
        }
    }
}

TEST_F(RocCurveTest, OneCaseInAGroupGivesAMissingDeLongError)
{
    // vA = [2], vB = [1]: the Hanley-McNeil error as the formula gives it
    // (0: Q1 = Q2 = A = 1); the DeLong error needs n - 1 > 0 in both groups.
    const Result d = Run(1, {2}, {1});
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.area, 1.0);
    EXPECT_EQ(d.se, kMissingReal);
    EXPECT_EQ(d.youdenIndex, 1.0);
    EXPECT_EQ(d.youdenCriterion, 1.0);
    const Result h = Run(0, {2}, {1});
    EXPECT_EQ(h.se, 0.0);
    EXPECT_EQ(Run(1, {1, 2}, {3}).se, kMissingReal);
}

TEST_F(RocCurveTest, WeightedCriterionIsWrittenOnlyWithAWeight)
{
    const Fixture& f = kFixtures[0];
    EXPECT_EQ(Run(0, f.a, f.b).weighted, -7.0);
    // Score a/7 - w (1 - b/6) over the records (hand-computed): with w = 1
    // the best is 4/7 at 3.0 (the Youden point); with w = 0.1 it is
    // 1 - 0.1 (5/6) = 0.9167 at 0.5, above 6/7 - 0.1 (4/6) = 0.79 at 1.2.
    EXPECT_EQ(Run(0, f.a, f.b, 1.0).weighted, 3.0);
    EXPECT_EQ(Run(0, f.a, f.b, 0.1).weighted, 0.5);
    // Accuracy: a + b is largest (10) first at 3.0.
    EXPECT_EQ(Run(0, f.a, f.b).accuracyCriterion, 3.0);
}

TEST_F(RocCurveTest, FractionsAtCriteria)
{
    // Fixture 1's records (c: a, b): low 7 0, 0.5 7 1, 1.2 6 2, 1.9 6 3,
    // 2.5 4 5, 3.0 4 6, 3.1 3 6, 4.0 1 6, 5.5 0 6. At a record's criterion
    // its own fraction, as pROC::coords(r, t, input = "threshold") gives at
    // the midpoint t to the next value; between criteria, linear.
    const Fixture& f = kFixtures[0];
    const Result h = Run(0, f.a, f.b);
    ASSERT_EQ(h.m, 9);
    struct Row {
        double x;
        bool found;
        double sensitivity, specificity;
    };
    const Row rows[] = {
        {1.2, true, 6.0 / 7, 2.0 / 6},       // coords(r, 1.55): 0.8571429 0.3333333
        {2.5, true, 4.0 / 7, 5.0 / 6},       // coords(r, 2.75): 0.5714286 0.8333333
        {3.0, true, 4.0 / 7, 1.0},           // coords(r, 3.05): 0.5714286 1
        {2.8, true, 4.0 / 7, 5.0 / 6 + 0.6 / 6},
        {3.05, true, 3.5 / 7, 1.0},
        {0.2, true, 1.0, 1.0 / 6},           // below the first real criterion
        {5.5, true, 0.0, 1.0},
        {6.0, false, kMissingReal, kMissingReal},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.x);
        double s = 0, p = 0;
        EXPECT_EQ(SensitivityAtCriterion(7, h.m, r.x, s), r.found);
        EXPECT_EQ(SpecificityAtCriterion(6, h.m, r.x, p), r.found);
        EXPECT_NEAR(s, r.sensitivity, 1e-15);
        EXPECT_NEAR(p, r.specificity, 1e-15);
    }
}

TEST_F(RocCurveTest, CriteriaAtTargetFractions)
{
    struct Row {
        int32_t fixture;
        bool sensitivity;  // else specificity
        double target;
        double criterion;  // hand-computed from the records
    };
    // Fixture 3 turned round (positive at or below c), records (c: a, b):
    // low 0 8, 0.1 1 8, 0.3 1 7, 0.4 3 7, 1.0 3 6, 1.3 4 6, 1.9 4 5, 2.2 5 5, ...
    const Row rows[] = {
        {0, true, 0.9, 0.5 + (0.1 / (1.0 / 7)) * 0.7},  // from the last a = 7 record
        {0, true, 4.0 / 7, 3.0},                        // exact: the last record with a = 4
        {0, true, 0.8, 1.9 + 0.2 * 0.6},
        {0, false, 0.8, 1.9 + 0.9 * 0.6},
        {2, true, 0.9, 2.05},
        {2, true, 0.8, 1.3},                            // exact under -1: the first
        {2, false, 0.8, 0.4 + 0.6 * 0.6},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.target);
        const Fixture& f = kFixtures[r.fixture];
        const Result h = Run(0, f.a, f.b);
        const int32_t direction = h.relation.view() == u">" ? 1 : -1;
        const double d = std::min(f.a[0], f.b[0]);
        double c = 0;
        const bool found = r.sensitivity
                               ? CriterionAtSensitivity(int32_t(f.a.size()), h.m, d, direction, r.target, c)
                               : CriterionAtSpecificity(int32_t(f.b.size()), h.m, d, direction, r.target, c);
        EXPECT_TRUE(found);
        EXPECT_NEAR(c, r.criterion, 1e-13);
    }
    // 20 positives, one at 1 and 19 at 10..28; negatives 0.5 and 2..4 give
    // several records with a = 19 (c = 1, 2, 3, 4). The target one unit above
    // 0.95 is met between the last a = 20 record (0.5) and the first a = 19
    // one, so it reads 1 to rounding; exactly 0.95 reads the last a = 19.
    std::vector<double> a{1};
    for (int i = 0; i < 19; ++i) a.push_back(10 + i);
    const Result h = Run(0, a, {0.5, 2, 3, 4});
    double c = 0;
    ASSERT_TRUE(CriterionAtSensitivity(20, h.m, 0.5, 1, kCriterionTableTargets[2], c));
    EXPECT_NEAR(c, 1.0, 1e-13);
    ASSERT_TRUE(CriterionAtSensitivity(20, h.m, 0.5, 1, 0.95, c));
    EXPECT_EQ(c, 4.0);
    EXPECT_FALSE(CriterionAtSensitivity(20, h.m, 0.5, 1, 1.5, c));
    EXPECT_EQ(c, kMissingReal);
    EXPECT_EQ(ResolveBelowAllCriterion(kBelowAllCriterion, 0.5), 0.5);
    EXPECT_EQ(ResolveBelowAllCriterion(2.0, 0.5), 2.0);
}

TEST_F(RocCurveTest, CriterionTableRows)
{
    const Fixture& f = kFixtures[0];
    const Result h = Run(0, f.a, f.b);
    CriterionTableRow table[kCriterionTableRows];
    ASSERT_TRUE(BuildCriterionTable(7, 6, h.m, 0.5, h.relation, table));
    // Hand-computed: row 0 sensitivity 0.8 between 1.9 (6/7) and 2.5 (4/7):
    // 1.9 + 0.2 * 0.6; its specificity between 3/6 and 5/6 at a fifth.
    EXPECT_EQ(table[0].Sensitivity, 0.8);
    EXPECT_NEAR(table[0].Criterion, 2.02, 1e-13);
    EXPECT_NEAR(table[0].Specificity, 0.5 + 0.2 * (2.0 / 6), 1e-13);
    EXPECT_EQ(table[0].Valid, 1);
    // Row 4, sensitivity 0.99, from the last a = 7 record (0.5) to 1.2.
    EXPECT_NEAR(table[4].Criterion, 0.5 + 0.07 * 0.7, 1e-13);
    EXPECT_NEAR(table[4].Specificity, 1.0 / 6 + 0.07 / 6, 1e-13);
    // Row 5, specificity 0.8, between 1.9 (3/6) and 2.5 (5/6).
    EXPECT_EQ(table[5].Specificity, 0.8);
    EXPECT_NEAR(table[5].Criterion, 1.9 + 0.9 * 0.6, 1e-13);
    EXPECT_NEAR(table[5].Sensitivity, 6.0 / 7 - 0.9 * (2.0 / 7), 1e-13);
    for (const CriterionTableRow& row : table) EXPECT_EQ(row.Valid, 1);
    EXPECT_EQ(table[2].Sensitivity, 0.9500000000000001);
}

TEST_F(RocCurveTest, RefusesEmptyGroupsAndVectorsOutOfRange)
{
    Put(kA, {1, 2});
    Put(kB, {1, 2});
    int32_t m = -5, point = -5;
    double area = -5, se = -5, yc = -5, ac = -5, yi = -5, wc = -5;
    FixedString<4> relation;
    EXPECT_FALSE(BuildRocPoints(0, 2, kA, kB, m, point, yc, ac, area, se, yi, kMissingReal, wc, relation));
    EXPECT_FALSE(BuildRocPoints(2, 2, kA, 0, m, point, yc, ac, area, se, yi, kMissingReal, wc, relation));
    EXPECT_FALSE(ComputeRocArea(1, 2, 0, kA, kB, kPlaceA, kPlaceB, nullptr, nullptr, kMissingReal,
                                m, point, area, se, yc, ac, yi, wc, relation));
    EXPECT_FALSE(ComputeRocArea(0, 2, 2, 0, kB, kPlaceA, kPlaceB, nullptr, nullptr, kMissingReal,
                                m, point, area, se, yc, ac, yi, wc, relation));
    EXPECT_FALSE(ComputeRocArea(0, 2, 2, kA, 30, kPlaceA, kPlaceB, nullptr, nullptr, kMissingReal,
                                m, point, area, se, yc, ac, yi, wc, relation));
    EXPECT_EQ(m, -5);
    EXPECT_EQ(area, -5);
    EXPECT_EQ(relation.length(), 0u);
    double f = 0;
    EXPECT_FALSE(SensitivityAtCriterion(2, 0, 1.0, f));
    EXPECT_FALSE(SensitivityAtCriterion(0, 3, 1.0, f));
}

TEST_F(RocCurveTest, TooManyDistinctValuesFailInsteadOfCuttingTheCurve)
{
    // The record limit lowered to 6 stands for the real one: 6 distinct
    // values need 7 records. The real limit is exercised in the bench.
    SetRocPointLimitForTesting(6);
    Result r = Run(0, {1, 3, 5}, {2, 4, 6});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(RocPointsOverflowed());
    EXPECT_EQ(r.area, -1.0);
    r = Run(1, {1, 3, 5}, {2, 4, 6});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(RocPointsOverflowed());
    // Five distinct values fit in six records.
    r = Run(0, {1, 3, 5}, {2, 4, 5});
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(RocPointsOverflowed());
    EXPECT_EQ(r.m, 6);
}

}  // namespace
