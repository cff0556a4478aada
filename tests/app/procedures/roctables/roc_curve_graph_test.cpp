// The ROC curve graph's arithmetic without a window: the device positions
// of curve points over the plot rectangle and the axis ranges, the start
// corners and the merging of points on one pixel, the band limits, and
// the location of a click on the curve with its interpolated criterion.
// Positions and criteria are worked by hand (the arithmetic beside each
// row); the band limits come from R.
#include "app/procedures/roctables/roc_curve_analysis_graph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/procedures/roctables/roc_curve_analysis_compute.h"
#include "app/procedures/roctables/roc_shared.h"
#include "app/statsupport/roc_curve.h"

namespace {

constexpr double kLargest = 1.7976931348623157e308;

// A plot of 300 x 300 units from (100, 50) to (400, 350).
RocPlotMapping Plot(double yMinimum = 0.0, double yMaximum = 100.0)
{
    return RocPlotMapping{100, 400, 350, 50, 0.0, 100.0, yMinimum, yMaximum};
}

// Records 1..m of (true positives, true negatives, criterion); element 0
// carries the count.
std::vector<WorkPair> Curve(const std::vector<WorkPair>& records)
{
    std::vector<WorkPair> curve(records.size() + 1);
    curve[0].FirstCount = static_cast<int32_t>(records.size());
    for (size_t i = 0; i < records.size(); ++i) curve[i + 1] = records[i];
    return curve;
}

// The 3 + 3 staircase of positives 2, 4, 6 and negatives 1, 3, 5.
const std::vector<WorkPair> kStaircase = {{3, 0, kBelowAllCriterion}, {3, 1, 1}, {2, 1, 2}, {2, 2, 3},
                                          {1, 2, 4},                  {1, 3, 5}, {0, 3, 6}};

TEST(RocCurveGraph, DevicePositionsOfAStaircase)
{
    const std::vector<WorkPair> curve = Curve(kStaircase);
    // x = 100 + trunc(300 (1 - TN / 3)), y = 350 - trunc(300 TP / 3).
    const POINT expected[] = {{400, 50}, {300, 50}, {300, 150}, {200, 150}, {200, 250}, {100, 250}, {100, 350}};
    POINT positions[9] = {};
    const int32_t count = FillRocCurvePositions(Plot(), curve.data(), 7, 3, 3, WideView(u">"), positions);
    // The start corner (400, 50) and record 1 fall on one pixel.
    ASSERT_EQ(count, 7);
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_EQ(positions[i].x, expected[i].x) << i;
        EXPECT_EQ(positions[i].y, expected[i].y) << i;
    }
}

TEST(RocCurveGraph, StartCornerByDirection)
{
    EXPECT_EQ(RocStartCorner(Plot(), WideView(u">")).x, 400);
    EXPECT_EQ(RocStartCorner(Plot(), WideView(u">")).y, 50);
    EXPECT_EQ(RocStartCorner(Plot(), WideView(u"<=")).x, 100);
    EXPECT_EQ(RocStartCorner(Plot(), WideView(u"<=")).y, 350);
    // A turned curve starts at the bottom left: record 1 (0 of 3 positives,
    // 3 of 3 negatives) lies there too and is merged with it.
    std::vector<WorkPair> turned = kStaircase;
    for (WorkPair& r : turned) {
        r.FirstCount = 3 - r.FirstCount;
        r.SecondCount = 3 - r.SecondCount;
    }
    const std::vector<WorkPair> curve = Curve(turned);
    POINT positions[9] = {};
    const int32_t count = FillRocCurvePositions(Plot(), curve.data(), 7, 3, 3, WideView(u"<="), positions);
    ASSERT_EQ(count, 7);
    EXPECT_EQ(positions[0].x, 100);
    EXPECT_EQ(positions[0].y, 350);
    EXPECT_EQ(positions[6].x, 400);
    EXPECT_EQ(positions[6].y, 50);
}

// Points that map to the pixel already kept are drawn once: 200 + 200
// records over a plot of 10 x 10 units keep at most one position per
// pixel step, never two equal ones in a row.
TEST(RocCurveGraph, PointsOnOnePixelAreKeptOnce)
{
    std::vector<WorkPair> records;
    for (int32_t k = 0; k <= 200; ++k) records.push_back({200, k, double(k)});
    for (int32_t k = 1; k <= 200; ++k) records.push_back({200 - k, 200, 200.0 + k});
    const std::vector<WorkPair> curve = Curve(records);
    const RocPlotMapping small{0, 10, 10, 0, 0.0, 100.0, 0.0, 100.0};
    std::vector<POINT> positions(records.size() + 2);
    const int32_t count = FillRocCurvePositions(small, curve.data(), static_cast<int32_t>(records.size()), 200, 200,
                                                WideView(u">"), positions.data());
    // Along the top edge x = 10 .. 0 (11 pixels), then down the left edge
    // y = 0 .. 10 (10 more).
    EXPECT_EQ(count, 21);
    for (int32_t i = 1; i < count; ++i)
        EXPECT_FALSE(positions[i].x == positions[i - 1].x && positions[i].y == positions[i - 1].y) << i;
}

// With the sensitivity axis at 50..100 the point of sensitivity 75 sits at
// mid-height (350 - 300 x 25 / 50 = 200); one below 50 on the bottom edge.
TEST(RocCurveGraph, OneMappingForAnyAxisRange)
{
    const RocPlotMapping m = Plot(50.0, 100.0);
    EXPECT_EQ(RocDevicePoint(m, 0.75, 0.5).y, 200);
    EXPECT_EQ(RocDevicePoint(m, 0.75, 0.5).x, 250);
    EXPECT_EQ(RocDevicePoint(m, 0.2, 0.5).y, 350);
    EXPECT_EQ(RocDevicePointUnclipped(m, 0.0, 1.0).y, 650);
    EXPECT_DOUBLE_EQ(RocVerticalScale(m), 6.0);
    EXPECT_DOUBLE_EQ(RocHorizontalScale(m), 3.0);
}

// The bands' limits of a 5 + 5 curve: the 98.73% exact interval of x / 5,
//   qbeta(0.00635, x, 5 - x + 1) and qbeta(0.99365, x + 1, 5 - x)
// (0 for x = 0, 1 for x = 5), R 4.2.
TEST(RocCurveGraph, BandLimitsOfFiveCases)
{
    const struct {
        int32_t x;
        double lower, upper;
    } cases[] = {
        {0, 0, 0.63645787198268922},
        {1, 0.001273238145193367, 0.80294997284074932},
        {2, 0.025863794294546327, 0.90995668194275114},
        {3, 0.090043318057249064, 0.97413620570545378},
        {4, 0.19705002715925096, 0.99872676185480669},
        {5, 0.36354212801731112, 1},
    };
    for (const auto& c : cases) {
        double lower = -1, upper = -1;
        RocBandInterval(c.x / 5.0, 5, lower, upper);
        EXPECT_NEAR(lower, c.lower, 1e-10) << c.x;
        EXPECT_NEAR(upper, c.upper, 1e-10) << c.x;
    }
}

TEST(RocCurveGraph, InterpolatedCriterion)
{
    EXPECT_DOUBLE_EQ(InterpolateRocCriterion(100, 75, 90, 2, 3, 1), 2.4);
    EXPECT_DOUBLE_EQ(InterpolateRocCriterion(0, 25, 10, kBelowAllCriterion, 1, 1), 1.0);
    EXPECT_EQ(InterpolateRocCriterion(50, 50, 50, 2, 3, 1), kLargest);
}

// Positives 3, 5, 6, 8 and negatives 1, 2, 5, 7: the tie at 5 makes a
// diagonal segment. (TP, TN) at each criterion, under ">":
//   below all (4, 0) = S 100, P 0;  1 (4, 1) = 100, 25;  2 (4, 2) = 100, 50;
//   3 (3, 2) = 75, 50;  5 (2, 3) = 50, 75;  6 (1, 3) = 25, 75;
//   7 (1, 4) = 25, 100;  8 (0, 4) = 0, 100.
// Under "<=" every count is turned (4 - TP, 4 - TN).
struct Located {
    const char16_t* direction;
    double s, p;  // the click, percent
    bool found;
    double s2, p2; // where it lands
    double criterion;
    const char16_t* sign;
    const char* arithmetic;
};

const Located kClicks[] = {
    {u">", 90, 50, true, 90, 50, 2.4, u">", "vertical 2 -> 3: 2 + (90 - 100)(3 - 2) / (75 - 100)"},
    {u">", 100, 30, true, 100, 30, 1.2, u">", "horizontal 1 -> 2 (same TP): 1 + (30 - 25)(2 - 1) / (50 - 25)"},
    {u">", 60, 65, true, 60, 65, 4.2, u">", "diagonal 3 -> 5: a = b = -0.6; 3 + (60 - 75)(5 - 3) / (50 - 75)"},
    {u">", 60, 62, true, 60, 65, 4.2, u">",
     "beside the diagonal, ratio -0.6 / -0.48 = 1.25: P moved to 50 + (50 - 75)(-0.6) = 65"},
    {u">", 70, 70, false, 70, 70, 0, u"", "ratio -0.2 / -0.8 = 0.25 is below 0.8"},
    {u">", 90, 20, false, 90, 20, 0, u"", "on no segment"},
    {u">", 75.5, 50.3, true, 75, 50, 3, u">", "snaps to the point of criterion 3"},
    {u">", 99.5, 0.5, true, 100, 0, 1, u">=", "top right: point 1, the lowest value"},
    {u">", 0.5, 99.5, true, 0, 100, 8, u">", "bottom left: the last point"},
    {u"<=", 10, 50, true, 10, 50, 2.4, u"<=", "turned vertical 2 -> 3: 2 + (10 - 0)(3 - 2) / (25 - 0)"},
    {u"<=", 99.6, 0.4, true, 100, 0, 8, u"<=", "turned top right: the last point"},
    {u"<=", 0.4, 99.6, true, 0, 100, 1, u"<", "turned bottom left: point 1, the lowest value"},
};

TEST(RocCurveGraph, LocatedClicks)
{
    const std::vector<WorkPair> records = {{4, 0, kBelowAllCriterion}, {4, 1, 1}, {4, 2, 2}, {3, 2, 3},
                                           {2, 3, 5},                  {1, 3, 6}, {1, 4, 7}, {0, 4, 8}};
    for (const Located& c : kClicks) {
        SCOPED_TRACE(c.arithmetic);
        const bool turned = c.direction[0] == u'<';
        std::vector<WorkPair> r = records;
        if (turned)
            for (WorkPair& w : r) {
                w.FirstCount = 4 - w.FirstCount;
                w.SecondCount = 4 - w.SecondCount;
            }
        std::vector<WorkPair> curve = Curve(r);
        auto* p = static_cast<RocAnalysisParameters*>(std::calloc(1, sizeof(RocAnalysisParameters)));
        p->positiveCount = p->negativeCount = 4;
        p->pointCount = 8;
        p->lowestValue = 1;
        p->curvePoints = curve.data();
        CopyString(WideSpan(p->directionText), WideView(c.direction));
        double s = c.s, sp = c.p, criterion = 0;
        WCHAR sign[3] = {};
        EXPECT_EQ(LocateRocCurvePosition(*p, 1.0, s, sp, criterion, WideSpan(sign)), c.found);
        if (c.found) {
            EXPECT_DOUBLE_EQ(s, c.s2);
            EXPECT_DOUBLE_EQ(sp, c.p2);
            EXPECT_DOUBLE_EQ(criterion, c.criterion);
            EXPECT_EQ(std::u16string(sign), std::u16string(c.sign));
        }
        std::free(p);
    }
}

} // namespace
