// The comparison graph's curves without a window: each curve's series
// style, colour and marker codes, its device positions from its start
// corner, points on one pixel kept once in the line but marked twice, and
// the optimal point's marker only where a curve has one. Positions are
// worked by hand beside each row.
#include "app/procedures/roctables/roc_curve_comparison_graph.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/procedures/roctables/roc_curve_comparison_compute.h"
#include "app/statsupport/roc_curve.h"

namespace {

// A plot of 300 x 300 units from (100, 50) to (400, 350).
const RocPlotMapping kPlot{100, 400, 350, 50, 0.0, 100.0, 0.0, 100.0};

struct Curve {
    std::vector<WorkPair> points;
    RocCurveResult result{};
    Curve(const std::vector<WorkPair>& records, const char16_t* direction, int32_t optimal)
    {
        points.resize(records.size() + 1);
        points[0].FirstCount = static_cast<int32_t>(records.size());
        for (size_t i = 0; i < records.size(); ++i) points[i + 1] = records[i];
        result.points = points.data();
        result.pointCount = static_cast<int32_t>(records.size());
        result.optimalPoint = optimal;
        result.direction[0] = direction[0];
        result.direction[1] = direction[1];
    }
};

// 3 positives and 3 negatives: the staircase, a turned curve and a flat
// one (a single value: no Youden point).
const std::vector<WorkPair> kStaircase = {{3, 0, kBelowAllCriterion}, {3, 1, 1}, {2, 1, 2}, {2, 2, 3},
                                          {1, 2, 4},                  {1, 3, 5}, {0, 3, 6}};
const std::vector<WorkPair> kTurned = {{0, 3, kBelowAllCriterion}, {1, 3, 1}, {1, 2, 2}, {3, 0, 3}};
const std::vector<WorkPair> kFlat = {{3, 0, kBelowAllCriterion}, {0, 3, 5}};

struct CurveCase {
    const std::vector<WorkPair>* records;
    const char16_t* direction;
    int32_t optimal;
    std::vector<POINT> line;
    bool optimalMarker;
    POINT optimalAt;
};

TEST(RocCurveComparisonGraph, ThreeCurvesTheirCodesAndPositions)
{
    // x = 100 + trunc(300 (1 - TN / 3)), y = 350 - trunc(300 TP / 3); the
    // optimal marker one unit right of and above its point.
    const CurveCase cases[] = {
        {&kStaircase, u">", 3, {{400, 50}, {300, 50}, {300, 150}, {200, 150}, {200, 250}, {100, 250}, {100, 350}},
         true, {301, 149}},
        {&kTurned, u"<=", 2, {{100, 350}, {100, 250}, {200, 250}, {400, 50}}, true, {101, 249}},
        {&kFlat, u">", kNoComparedRocPoint, {{400, 50}, {100, 350}}, false, {0, 0}},
    };
    for (int32_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        const CurveCase& c = cases[index];
        Curve curve(*c.records, c.direction, c.optimal);
        std::vector<POINT> line(c.records->size() + 2);
        const ComparedRocCurvePlan plan =
            PlanComparedRocCurve(kPlot, curve.result, index, 3, 3, true, true, line.data());
        EXPECT_EQ(plan.styleCode, 900 + index);
        EXPECT_EQ(plan.lineColourCode, 700 + index);
        EXPECT_EQ(plan.markerSymbol, 501 + index);
        EXPECT_EQ(plan.markerColour, 601 + index);
        ASSERT_EQ(plan.lineCount, static_cast<int32_t>(c.line.size()));
        for (size_t i = 0; i < c.line.size(); ++i) {
            EXPECT_EQ(line[i].x, c.line[i].x) << i;
            EXPECT_EQ(line[i].y, c.line[i].y) << i;
        }
        EXPECT_EQ(plan.markerCount, curve.result.pointCount);
        EXPECT_EQ(plan.optimalMarker, c.optimalMarker);
        if (c.optimalMarker) {
            EXPECT_EQ(plan.optimalAt.x, c.optimalAt.x);
            EXPECT_EQ(plan.optimalAt.y, c.optimalAt.y);
        }
    }
}

// Sensitivities 0.998 and 0.997 fall on one pixel of a 300-unit plot
// (350 - trunc(299.4) = 350 - trunc(299.1) = 51): one polyline position,
// two markers.
TEST(RocCurveComparisonGraph, PointsOnOnePixelAreOneLinePointButTwoMarkers)
{
    const std::vector<WorkPair> records = {{1000, 0, kBelowAllCriterion}, {998, 0, 1}, {997, 0, 2}, {0, 1000, 3}};
    Curve curve(records, u">", kNoComparedRocPoint);
    std::vector<POINT> line(records.size() + 2);
    const ComparedRocCurvePlan plan = PlanComparedRocCurve(kPlot, curve.result, 0, 1000, 1000, true, true, line.data());
    // The corner (400, 50) with record 1, (400, 51) for records 2 and 3,
    // then (100, 350).
    ASSERT_EQ(plan.lineCount, 3);
    EXPECT_EQ(line[1].x, 400);
    EXPECT_EQ(line[1].y, 51);
    EXPECT_EQ(plan.markerCount, 4);
    EXPECT_FALSE(plan.optimalMarker);
}

TEST(RocCurveComparisonGraph, NoMarkersUnlessAskedFor)
{
    Curve curve(kStaircase, u">", 3);
    std::vector<POINT> line(kStaircase.size() + 2);
    const ComparedRocCurvePlan plan = PlanComparedRocCurve(kPlot, curve.result, 1, 3, 3, false, false, line.data());
    EXPECT_EQ(plan.markerCount, 0);
    EXPECT_FALSE(plan.optimalMarker);
    // A curve without its points (the graph was off) draws nothing.
    RocCurveResult empty{};
    const ComparedRocCurvePlan none = PlanComparedRocCurve(kPlot, empty, 0, 3, 3, true, true, line.data());
    EXPECT_EQ(none.lineCount, 0);
    EXPECT_EQ(none.markerCount, 0);
}

} // namespace
