// The geometry of the model graphs on small records made here: the
// survival curves' direction rule, the band that never moves back, the
// number-at-risk ticks of usable and degenerate axes, the Cox curve of a
// table too short to draw and of rows whose survival reached 0, and the
// probit band's and markers' conditions. The numbers against R are
// checked in runs/model_graphs_run_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/procedures/regression/cox_data.h"
#include "app/procedures/regression/cox_graph.h"
#include "app/procedures/regression/dose_response_graph.h"
#include "app/procedures/regression/kaplan_meier_graph.h"
#include "app/procedures/regression/kaplan_meier_parameters.h"
#include "app/procedures/regression/logistic_parameters.h"
#include "app/statsupport/real_arrays.h"

namespace {

constexpr double kLargest = std::numeric_limits<double>::max();

TEST(KeepCurveMonotone, TheCurveNeverMovesBackAgainstItsDirection)
{
    const struct {
        bool hundredMinus, downward;
        int32_t height, previous, kept;
    } cases[] = {
        // Survival on an upward axis falls on screen: the larger y wins.
        {false, false, 90, 100, 100},
        {false, false, 120, 100, 120},
        // 100 - S rises: the smaller y wins.
        {true, false, 120, 100, 100},
        {true, false, 90, 100, 90},
        // A downward axis reverses both.
        {false, true, 90, 100, 90},
        {true, true, 90, 100, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeepCurveMonotone(c.height, c.previous, c.hundredMinus, c.downward), c.kept)
            << c.hundredMinus << c.downward << " " << c.height;
}

// One group of three event times whose S + 1.96 SE grows at the second:
// the upper band line stays where it was; the lower one never rises.
TEST(KaplanMeierCurvePoints, TheBandNeverMovesBack)
{
    std::vector<KaplanMeierTimeRow> rows(4);
    const double s[] = {0, 0.9, 0.8, 0.5};
    const double se[] = {0, 0.02, 0.15, 0.1};
    for (int t = 1; t <= 3; ++t) {
        rows[t].time = t;
        rows[t].events[1] = 1;
        rows[t].survival[1] = s[t];
        rows[t].standardError[1] = se[t];
    }
    KaplanMeierParameters p{};
    p.timeRows = rows.data();
    p.timeRowCount = 3;
    p.groupCount = 1;
    p.caseCount[1] = 5;
    p.lastObservationTime[1] = 4;
    const SurvivalPlotMapping m{0, 1000, 0.0, 0.0, 100.0, 10.0, 10.0, false};
    std::vector<POINT> curve(8), lower(8), upper(8);
    const SurvivalCurvePoints n = BuildKaplanMeierCurvePoints(p, 1, m, curve.data(), lower.data(), upper.data());
    ASSERT_EQ(n.curve, 8);
    ASSERT_EQ(n.band, 8);
    for (int i = 1; i < 8; ++i) {
        EXPECT_GE(upper[i].y, upper[i - 1].y) << i;
        EXPECT_GE(lower[i].y, lower[i - 1].y) << i;
    }
    // 0.9 + 1.96 x 0.02 = 0.9392, then 0.8 + 0.294 = 1.094 held at 0.9392.
    EXPECT_EQ(upper[2].y, m.OfSurvival(0.9392));
    EXPECT_EQ(upper[4].y, upper[2].y);
    // The end point runs flat to the last time, a censored one.
    EXPECT_EQ(curve[7].x, m.X(4.0));
    EXPECT_EQ(curve[7].y, curve[6].y);
}

TEST(KaplanMeierRiskTicks, UsableAndDegenerateAxes)
{
    const struct {
        const char* what;
        double start, end, step, xMaximum;
        int32_t capacity;
        std::vector<double> ticks;
    } cases[] = {
        {"0 to 25 by 5, data to 24", 0, 25, 5, 24, 10, {0, 5, 10, 15, 20, 25}},
        {"stops after the first tick above the data", 0, 50, 10, 12, 10, {0, 10, 20}},
        {"a step of 0", 0, 25, 0, 24, 10, {}},
        {"a step that is no number", 0, 25, NAN, 24, 10, {}},
        {"an infinite step", 0, 25, INFINITY, 24, 10, {}},
        {"a step away from the end", 0, 25, -5, 24, 10, {}},
        {"a mirrored axis", 25, 0, -5, 24, 10, {25}},
        {"no more than the capacity", 0, 1e9, 1, 1e9, 3, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        std::vector<double> ticks(static_cast<size_t>(c.capacity));
        const int32_t n = KaplanMeierRiskTicks(c.start, c.end, c.step, c.xMaximum, ticks.data(), c.capacity);
        ticks.resize(static_cast<size_t>(n));
        EXPECT_EQ(ticks, c.ticks) << c.what;
    }
}

TEST(CoxCurvePoints, ShortTablesAndRowsWhoseSurvivalReachedZero)
{
    std::vector<BaselineSurvivalRow> rows = {{1, 0.1, 0}, {2, 0.5, 0}, {3, kLargest, 0}};
    CoxParameters p{};
    p.baselineTable = rows.data();
    p.meanRisk = 1.0;
    p.maxTime = 5.0;
    const CoxPlotMapping m{0, 0, 1000, 0.0, 5.0, 0.0, 100.0, 100.0, 10.0};
    std::vector<POINT> points(8);
    p.baselineRowCount = 1;
    EXPECT_EQ(BuildCoxCurvePoints(p, 0, m, points.data()), 0) << "one event time draws no curve";
    p.baselineRowCount = 3;
    const int32_t n = BuildCoxCurvePoints(p, 0, m, points.data());
    ASSERT_EQ(n, 6) << "the row whose survival reached 0 is left out";
    EXPECT_EQ(points[0].y, m.Y(100.0));
    EXPECT_EQ(points[4].y, m.Y(100.0 * std::exp(-0.5)));
    EXPECT_EQ(points[5].x, m.X(5.0));
    EXPECT_EQ(points[5].y, points[4].y) << "flat to the largest time";
    // The complementary curves start at 0 and rise.
    p.plotHundredMinusSurvival = 1;
    ASSERT_EQ(BuildCoxCurvePoints(p, 0, m, points.data()), 6);
    EXPECT_EQ(points[0].y, m.bottom);
    EXPECT_EQ(points[2].y, m.Y(100.0 - 100.0 * std::exp(-0.1)));
}

TEST(DoseResponse, TheBandsConditionsAndTheMarkerSizes)
{
    LogisticParameters p{};
    p.isProbit = 1;
    p.currentFit.coefficients = new double[2]{-1.0, 2.0};
    p.doseGroupCount = 5;
    p.sumSquaresX = 1.0;
    EXPECT_TRUE(HasProbitBand(p));
    p.doseGroupCount = 2;
    EXPECT_FALSE(HasProbitBand(p)) << "two dose groups";
    p.doseGroupCount = 5;
    p.sumSquaresX = 1e-6;
    EXPECT_FALSE(HasProbitBand(p)) << "Sxx at most 1e-6";
    p.sumSquaresX = 1.0;
    p.currentFit.coefficients[1] = 0.0;
    EXPECT_FALSE(HasProbitBand(p)) << "a slope almost 0";
    p.currentFit.coefficients[1] = 2.0;

    // Markers of 1, 4 and 16 cases: factors 0.8, 1.0 and 1.4.
    p.plotX = NewRealArray(3);
    ASSERT_NE(p.plotX, nullptr);
    int32_t counts[5] = {0, 1, 4, 16, 0};
    p.plotCount = counts;
    for (int i = 1; i <= 3; ++i) p.plotX[i] = i;
    const DoseResponseMapping m{0, 400, 400, 0.0, 0.0, 100.0, 400.0};
    POINT points[3];
    double factors[3];
    EXPECT_EQ(ComputeDoseResponseMarkers(p, m, 5, points, factors), 0) << "keepPlotData clear: no markers";
    p.keepPlotData = 1;
    ASSERT_EQ(ComputeDoseResponseMarkers(p, m, 5, points, factors), 3);
    EXPECT_DOUBLE_EQ(factors[0], 0.8);
    EXPECT_DOUBLE_EQ(factors[1], 0.8 + (2.0 - 1.0) * 0.6 / 3.0);
    EXPECT_DOUBLE_EQ(factors[2], 1.4);
    EXPECT_EQ(points[0].y, m.At(1.0, FittedProbitProbability(p, 1.0)).y) << "probit markers sit on the curve";
    EXPECT_EQ(m.CurvePointCount(), 201);
    p.plotCount = nullptr;
    FreeRealArray(&p.plotX);
    delete[] p.currentFit.coefficients;
}

} // namespace
