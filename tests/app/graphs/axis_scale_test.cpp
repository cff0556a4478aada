// Nice axis scales: the worked examples of the scale rule, a table of ranges
// worked by hand (tiny, huge, negative, crossing zero, logarithmic), the
// mirrored X axis, the kept scale of a re-run, and the bounds that used to
// leave no step (equal, not finite, unset) or no interval count.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "app/graphs/axis_scale.h"
#include "app/graphs/graph_record.h"

namespace {

// Bounds go by reference into the scale functions, the chosen scale lands in a GraphRecord, and
// ReadGraphAxis takes it out again for comparison with figures worked by hand. The calls that keep
// or restore a scale need one already stored, so their tests first run ChooseNiceAxisScale on the
// same record. Whether the X axis is mirrored comes from a source set outside the record, which
// the fixture clears around each test. Tables of rows drive most tests, and the row's name or
// bounds go into most failure messages.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// The largest finite double. A check for finite values lets it through, so the code under test has
// to recognise it apart from infinity and NaN, with either sign.
const double kUnset = 1.7976931348623157e308;

// The count is of ticks, both ends included: start 0, end 50 and step 10 make 6. In the tables
// below the minor code is 0 for logarithmic scales and for steps led by a 5, and 1 for steps led
// by a 1 or a 2.
struct Expected {
    double step, start, end;
    int32_t count, decimals, minor;
};

void ExpectScale(const GraphAxisFields& got, const Expected& want, const char* what)
{
    // Steps are built by repeated products, so they carry a few units of
    // rounding at huge and tiny magnitudes.
    const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-12 * std::fmax(1.0, std::fabs(b)) ||
                                                      std::fabs(a - b) <= 1e-12 * std::fabs(b); };
    // Beyond 1 in size the tolerance grows with the expected value; below that it is a flat 1e-12.
    // A NaN or an infinite result fails, since its difference never compares as within the
    // tolerance.
    EXPECT_TRUE(near(got.step, want.step)) << what << ": step " << got.step;
    EXPECT_TRUE(near(got.start, want.start)) << what << ": start " << got.start;
    EXPECT_TRUE(near(got.end, want.end)) << what << ": end " << got.end;
    EXPECT_EQ(got.tickCount, want.count) << what;
    EXPECT_EQ(got.decimals, want.decimals) << what;
    EXPECT_EQ(got.minorTickCode, want.minor) << what;
}

// The right-to-left source outlives a test, so it is cleared on both sides: a mirrored X axis left
// over would turn start, end and the sign of the step in whatever runs next.
class AxisScale : public testing::Test {
protected:
    void SetUp() override { SetAxisRightToLeftSource(nullptr); }
    void TearDown() override { SetAxisRightToLeftSource(nullptr); }
    // Zeroed anew for each test, but shared by all rows of a table, so a row starts with the scale
    // the row before it left.
    GraphRecord graph_{};
};

TEST_F(AxisScale, FixAxisRangeOrdersAndOpensTheBounds)
{
    // Equal bounds open by a tenth of their size each way, 5 to 4.5..5.5. Zero has no tenth to
    // give and becomes 0..1. Reversed bounds change places, and an unset minimum becomes 0 while a
    // good maximum stays.
    struct {
        double min, max, fixedMin, fixedMax;
    } cases[] = {
        {kUnset, kUnset, 0, 1},  {5, 5, 4.5, 5.5}, {-5, -5, -5.5, -4.5},
        {7, 2, 2, 7},            {-kUnset, 3, 0, 3}, {0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        double min = c.min, max = c.max;
        FixAxisRange(min, max);
        EXPECT_DOUBLE_EQ(min, c.fixedMin) << c.min << " " << c.max;
        EXPECT_DOUBLE_EQ(max, c.fixedMax) << c.min << " " << c.max;
    }
}

// Each row worked by hand from the rule: the base step, the first candidate
// of 1, 2, 5 x 10^j with candidate x intervals >= range, the cut start
// lowered one step when negative, and the count that reaches the maximum.
TEST_F(AxisScale, ChoosesTheScalesWorkedByHand)
{
    // An interval count of -1 asks for the default. In logarithmic rows the bounds are exponents,
    // which is why they may be negative.
    struct Case {
        const char* what;
        int32_t graphType, axis;
        bool logarithmic, includeZero;
        int32_t intervals;
        double min, max;
        Expected want;
    };
    // Two rows traced. Four intervals over 0..100: 20 x 4 = 80 falls short, 50 x 4 = 200 reaches,
    // so the ticks are 0, 50 and 100. Y -2..3 with step 1: the start is cut to -2, then lowered to
    // -3 because it is negative, giving 7 ticks. Graph type 1888 skips that lowering when the
    // minimum already lies on a step (-2 stays), but -0.5 is cut to 0 and still has to go down to
    // -1.
    const Case cases[] = {
        {"X 0.3..47", 0, kAxisArgumentX, false, false, -1, 0.3, 47, {10, 0, 50, 6, 0, 1}},
        {"Y 12..13", 0, kAxisArgumentY, false, false, -1, 12, 13, {0.2, 12, 13, 6, 1, 1}},
        {"Y -2..3", 0, kAxisArgumentY, false, false, -1, -2, 3, {1, -3, 3, 7, 0, 1}},
        {"Y 0.001..0.0042", 0, kAxisArgumentY, false, false, -1, 0.001, 0.0042, {0.001, 0.001, 0.005, 5, 3, 1}},
        {"Y 0..1", 0, kAxisArgumentY, false, false, -1, 0, 1, {0.2, 0, 1, 6, 1, 1}},
        {"Y -2..8 on a step", 0, kAxisArgumentY, false, false, -1, -2, 8, {2, -4, 8, 7, 0, 1}},
        {"function plot -2..8", 1888, kAxisArgumentY, false, false, -1, -2, 8, {2, -2, 8, 6, 0, 1}},
        {"Y -0.5..8", 0, kAxisArgumentY, false, false, -1, -0.5, 8, {1, -1, 8, 10, 0, 1}},
        {"function plot -0.5..8", 1888, kAxisArgumentY, false, false, -1, -0.5, 8, {1, -1, 8, 10, 0, 1}},
        {"log -1.3..2.2", 0, kAxisArgumentY, true, false, 3, -1.3, 2.2, {1, -2, 3, 6, 4, 0}},
        {"above 1e14", 0, kAxisArgumentY, false, false, -1, 2e14, 3e14, {2e13, 2e14, 3e14, 6, 1, 1}},
        {"tiny", 0, kAxisArgumentY, false, false, -1, 1e-9, 5e-9, {1e-9, 1e-9, 5e-9, 5, 9, 1}},
        {"huge", 0, kAxisArgumentX, false, false, -1, 3.2e200, 9.9e200, {1e200, 3e200, 1e201, 8, 1, 1}},
        {"negative", 0, kAxisArgumentY, false, false, -1, -47, -3, {5, -50, 0, 11, 0, 0}},
        {"crossing zero", 0, kAxisArgumentX, false, false, -1, -0.35, 0.8, {0.2, -0.4, 0.8, 7, 1, 1}},
        {"include zero", 0, kAxisArgumentY, false, true, -1, 5, 20, {5, 0, 20, 5, 0, 0}},
        {"include zero below", 0, kAxisArgumentY, false, true, -1, -20, -5, {5, -25, 0, 6, 0, 0}},
        {"log ignores zero", 0, kAxisArgumentY, true, true, -1, 1, 3, {1, 1, 3, 3, 4, 0}},
        {"log tiny exponents", 0, kAxisArgumentY, true, false, -1, -9.5, -6.2, {1, -10, -6, 5, 4, 0}},
        {"four intervals", 0, kAxisArgumentY, false, false, 4, 0, 100, {50, 0, 100, 3, 0, 0}},
        {"past the largest count", 0, kAxisArgumentY, false, false, INT_MAX, 0, 1e6, {2000, 0, 1e6, 501, 0, 1}},
    };
    for (const Case& c : cases) {
        // Copies, because the call may write to its bounds; the row's own values are needed
        // unchanged for the checks below.
        double min = c.min, max = c.max;
        ChooseNiceAxisScale(c.graphType, c.axis, c.logarithmic, c.includeZero, c.intervals, min, max, graph_);
        const GraphAxisFields got = ReadGraphAxis(graph_, c.axis == kAxisArgumentX ? GraphAxis::X : GraphAxis::Y);
        ExpectScale(got, c.want, c.what);
        EXPECT_EQ(got.scaleKind, c.logarithmic ? kScaleLogarithmic : kScaleLinear) << c.what;
        // The record holds the bounds from before zero was included: for 5..20 the stored minimum
        // is 5, though the caller's has become 0.
        EXPECT_EQ(got.dataMinimum, c.min) << c.what << ": the bounds as given are kept";
        EXPECT_EQ(got.dataMaximum, c.max) << c.what;
        if (!c.logarithmic) {
            // Measured against the bounds after the call, so a range stretched to zero must be
            // covered down or up to zero as well.
            EXPECT_LE(got.start, min) << c.what;
            EXPECT_GE(got.end, max) << c.what;
        }
    }
}

TEST_F(AxisScale, TheIncludeZeroRuleChangesTheCallersBounds)
{
    // Only the bound nearer zero moves: the minimum of 5..20, the maximum of -20..-5. Callers that
    // go on using their variables see the stretched range.
    double min = 5, max = 20;
    ChooseNiceAxisScale(0, kAxisArgumentY, false, true, -1, min, max, graph_);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 20);
    min = -20, max = -5;
    ChooseNiceAxisScale(0, kAxisArgumentY, false, true, -1, min, max, graph_);
    EXPECT_EQ(min, -20);
    EXPECT_EQ(max, 0);
}

TEST_F(AxisScale, ARightToLeftInterfaceMirrorsTheXAxisOnly)
{
    // Mirroring exchanges start and end, negates the step and exchanges the stored data bounds
    // too, so dataMinimum is then the larger one.
    SetAxisRightToLeftSource([] { return true; });
    double min = 0, max = 50;
    ChooseNiceAxisScale(0, kAxisArgumentX, false, false, -1, min, max, graph_);
    GraphAxisFields x = ReadGraphAxis(graph_, GraphAxis::X);
    EXPECT_DOUBLE_EQ(x.start, 50);
    EXPECT_DOUBLE_EQ(x.end, 0);
    EXPECT_DOUBLE_EQ(x.step, -10);
    EXPECT_EQ(x.dataMinimum, 50);
    EXPECT_EQ(x.dataMaximum, 0);

    min = 0, max = 50;
    ChooseNiceAxisScale(kHistogramGraphType, kAxisArgumentX, false, false, -1, min, max, graph_);
    x = ReadGraphAxis(graph_, GraphAxis::X);
    EXPECT_DOUBLE_EQ(x.start, 0) << "the histogram's X axis is never mirrored";
    EXPECT_DOUBLE_EQ(x.step, 10);

    min = 0, max = 50;
    ChooseNiceAxisScale(0, kAxisArgumentY, false, false, -1, min, max, graph_);
    const GraphAxisFields y = ReadGraphAxis(graph_, GraphAxis::Y);
    EXPECT_DOUBLE_EQ(y.start, 0);
    EXPECT_GT(y.step, 0);
}

TEST_F(AxisScale, ARerunKeepsAScaleTheNewDataFit)
{
    // Leaves 0..50 with step 10 in the record, the scale that the re-runs below are tested
    // against.
    double min = 0.3, max = 47;
    ChooseNiceAxisScale(0, kAxisArgumentX, false, false, -1, min, max, graph_);

    // 3..40 lies inside 0..50, so the scale stays and only the stored data bounds change.
    min = 3, max = 40;
    RestoreAxisScales(kAxisArgumentX, false, false, -1, min, max, graph_);
    GraphAxisFields x = ReadGraphAxis(graph_, GraphAxis::X);
    EXPECT_DOUBLE_EQ(x.start, 0);
    EXPECT_DOUBLE_EQ(x.end, 50);
    EXPECT_EQ(x.dataMinimum, 3);
    EXPECT_EQ(x.dataMaximum, 40);

    // -1 lies below the stored start, so the scale is chosen afresh: step 10, -1 cut to 0 and
    // lowered to -10, then 6 ticks up to 40.
    min = -1, max = 40;
    RestoreAxisScales(kAxisArgumentX, false, false, -1, min, max, graph_);
    x = ReadGraphAxis(graph_, GraphAxis::X);
    ExpectScale(x, {10, -10, 40, 6, 0, 1}, "data below the stored start");

    min = 3, max = kNaN;
    RestoreAxisScales(kAxisArgumentX, false, false, -1, min, max, graph_);
    x = ReadGraphAxis(graph_, GraphAxis::X);
    EXPECT_TRUE(std::isfinite(x.start) && std::isfinite(x.end)) << "a bound that is no number never fits";

    // A mirrored axis (start above end) never passes the fit test.
    SetAxisRightToLeftSource([] { return true; });
    min = 0, max = 50;
    ChooseNiceAxisScale(0, kAxisArgumentX, false, false, -1, min, max, graph_);
    // 10..20 lies within the stored 50..0, so a fit test that ignored direction would keep 50 as
    // the start. A start of 20 shows that the scale was chosen anew.
    min = 10, max = 20;
    RestoreAxisScales(kAxisArgumentX, false, false, -1, min, max, graph_);
    x = ReadGraphAxis(graph_, GraphAxis::X);
    EXPECT_DOUBLE_EQ(x.start, 20) << "chosen again, and mirrored again";
    EXPECT_DOUBLE_EQ(x.end, 10);
}

TEST_F(AxisScale, AKeptScaleStoresOpenedDataBounds)
{
    // Unlike FixAxisRange, only the maximum moves when the bounds coincide: 3 gives 3..3.3 and -2
    // gives -2..-1.8. Bounds that nearly coincide count as equal, so 2..2.0000001 becomes 2..2.2.
    // Including zero moves the bound nearer zero.
    struct {
        bool includeZero;
        double min, max, keptMin, keptMax;
    } cases[] = {
        {false, 3, 3, 3, 3.3}, {false, -2, -2, -2, -1.8}, {false, 0, 0, 0, 1},
        {true, 3, 40, 0, 40},  {true, -40, -3, -40, 0},   {false, 2, 2.0000001, 2, 2.2},
    };
    for (const auto& c : cases) {
        // Puts 0..100 back for every row, so that the start and end checked below are known.
        double min = 0, max = 100;
        ChooseNiceAxisScale(0, kAxisArgumentY, false, false, -1, min, max, graph_);
        // Does no fit test, unlike RestoreAxisScales: 0..100 stays even for data of -40..0, which
        // lie outside it.
        KeepAxisScale(graph_, kAxisArgumentY, c.includeZero, c.min, c.max);
        const GraphAxisFields y = ReadGraphAxis(graph_, GraphAxis::Y);
        EXPECT_DOUBLE_EQ(y.dataMinimum, c.keptMin) << c.min << " " << c.max;
        EXPECT_DOUBLE_EQ(y.dataMaximum, c.keptMax) << c.min << " " << c.max;
        EXPECT_DOUBLE_EQ(y.start, 0) << "the scale stays";
        EXPECT_DOUBLE_EQ(y.end, 100);
    }
}

// Bounds that leave no step used to divide by zero or search forever: each
// gets a usable scale, and the ones that are no numbers the default range.
TEST_F(AxisScale, UnusableBoundsAndCountsGiveAUsableScale)
{
    // Equal bounds are opened for the scale only and the caller's stay as they were, while
    // unusable ones are replaced by 0..1 in the caller's variables too.
    struct Case {
        const char* what;
        bool logarithmic;
        int32_t intervals;
        double min, max;
        double givenMin, givenMax; // the caller's bounds afterwards
        Expected want;
    };
    // Equal bounds of 5 open to 4.5..5.5. With step 0.2 the start is cut to 4.4, and since 5.4
    // falls short of 5.5 the ticks run on to 5.6, making 7. In the row wider than a double both
    // bounds are finite, but their difference of 2e308 overflows. Interval counts of 0 and -7 give
    // the same scale as the default.
    const Case cases[] = {
        {"equal", false, -1, 5, 5, 5, 5, {0.2, 4.4, 5.6, 7, 1, 1}},
        {"equal zero", false, -1, 0, 0, 0, 0, {0.2, 0, 1, 6, 1, 1}},
        {"equal negative", false, -1, -5, -5, -5, -5, {0.2, -5.6, -4.4, 7, 1, 1}},
        {"not a number", false, -1, kNaN, 3, 0, 1, {0.2, 0, 1, 6, 1, 1}},
        {"infinite", false, -1, -kInf, kInf, 0, 1, {0.2, 0, 1, 6, 1, 1}},
        {"unset", false, -1, -kUnset, kUnset, 0, 1, {0.2, 0, 1, 6, 1, 1}},
        {"wider than a double", false, -1, -1e308, 1e308, 0, 1, {0.2, 0, 1, 6, 1, 1}},
        {"zero intervals", false, 0, 0, 1, 0, 1, {0.2, 0, 1, 6, 1, 1}},
        {"negative intervals", false, -7, 0, 1, 0, 1, {0.2, 0, 1, 6, 1, 1}},
        {"log not a number", true, -1, 1, kNaN, 0, 1, {1, 0, 1, 2, 4, 0}},
        {"log equal", true, -1, 2, 2, 2, 2, {1, 1, 3, 3, 4, 0}},
    };
    for (const Case& c : cases) {
        double min = c.min, max = c.max;
        ChooseNiceAxisScale(0, kAxisArgumentY, c.logarithmic, false, c.intervals, min, max, graph_);
        ExpectScale(ReadGraphAxis(graph_, GraphAxis::Y), c.want, c.what);
        EXPECT_EQ(min, c.givenMin) << c.what;
        EXPECT_EQ(max, c.givenMax) << c.what;
    }
}

TEST_F(AxisScale, RangesAtTheEdgeOfTheDoublesStayWithinTheTickLimits)
{
    // The smallest positive double and its double, a subnormal range, half a unit beside 1e15,
    // ranges close to overflow, and two huge bounds that differ only from the 13th decimal on.
    const double bounds[][2] = {
        {5e-324, 1e-323}, {0, 2.2e-308}, {1e15, 1e15 + 0.5}, {-1e15 - 0.5, -1e15},
        {0, 1.7e308},     {-8e307, 8e307}, {1e300, 1.0000000000001e300},
    };
    for (const auto& b : bounds) {
        // The default, the coarsest request and a very fine one. No exact scale is expected here,
        // only the properties that must hold for whatever step is chosen.
        for (const int32_t intervals : {-1, 1, 1000}) {
            double min = b[0], max = b[1];
            ChooseNiceAxisScale(0, kAxisArgumentY, false, false, intervals, min, max, graph_);
            const GraphAxisFields y = ReadGraphAxis(graph_, GraphAxis::Y);
            EXPECT_TRUE(std::isfinite(y.step) && y.step > 0) << b[0] << " " << b[1];
            EXPECT_TRUE(std::isfinite(y.start) && std::isfinite(y.end)) << b[0] << " " << b[1];
            EXPECT_TRUE(IsUsableTickCount(y.tickCount)) << b[0] << " " << b[1] << ": " << y.tickCount;
            EXPECT_GE(y.decimals, 0);
            EXPECT_LE(y.decimals, kMaximumAxisDecimals);
            // Rounding at these magnitudes must not leave data outside the axis, so the comparison
            // has no tolerance.
            EXPECT_LE(y.start, min) << b[0] << " " << b[1];
            EXPECT_GE(y.end, max) << b[0] << " " << b[1];
        }
    }
}

} // namespace
