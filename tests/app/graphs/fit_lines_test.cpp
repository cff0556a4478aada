// The fit lines and smoothers: LOESS, the isotonic fit and the moving
// average against R, the curve points drawn from them, and the function
// curve's breaks at poles and gaps and its end, also where the plot gives
// it no step of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "app/formula/formula_compiler.h"
#include "app/formula/function_library.h"
#include "app/formula/value_stack.h"
#include "app/graphs/fit_lines.h"
#include "app/statsupport/work_vectors.h"
#include "frame_fixtures.h"

namespace {

using frame_fixtures::g_graph;
using frame_fixtures::SvgElement;

// The data of every smoother table below (x ascending).
constexpr int32_t kN = 20;
constexpr double kX[kN] = {1.2, 2.0, 2.9, 3.4, 4.1, 5.0, 5.8, 6.3, 7.1, 8.0,
                           8.6, 9.5, 10.2, 11.0, 11.9, 12.4, 13.3, 14.0, 14.8, 15.5};
constexpr double kY[kN] = {3.1, 4.6, 4.0, 6.2, 5.1, 7.9, 6.8, 8.8, 7.2, 9.9,
                           12.5, 9.1, 10.4, 11.8, 10.2, 13.9, 12.6, 15.1, 13.0, 16.4};

// R: lowess(x, y, f = f, iter = 3, delta = 0.01 * diff(range(x)))$y,
// printed with sprintf("%.15g").
struct LoessCase {
    int32_t spanPercent;
    double fitted[kN];
};
const LoessCase kLoess[] = {
    {30, {3.33926053193704, 4.05110200893686, 4.86179309637843, 5.25083335580584, 6.07539546121089, 6.87680806681085,
          7.5901602136707, 7.79771101258188, 8.64259811442011, 9.70461497471291, 10.0274614086244, 10.5287138440244,
          10.53191443491, 11.0817868109103, 11.9898422918341, 12.3869079373982, 13.3779943556006, 13.8749785126045,
          14.8280860301071, 15.6277329027211}},
    {60, {3.32604454510669, 4.05734709686264, 4.87864189498416, 5.33274169534514, 5.96546771154488, 6.7699536813351,
          7.52739932931901, 7.98684854358964, 8.62231732410327, 9.23206204432205, 9.62670402309488, 10.2866178664863,
          10.8030405487423, 11.3967899197641, 12.0822437197728, 12.5320079223035, 13.3703069737201, 14.0336643950312,
          14.7985489787841, 15.4703896730984}},
    // A span of 0 per cent is taken as 1 (f = 0.01: the data themselves), 100
    // as 99 (f = 0.99).
    {0, {3.1, 4.6, 4, 6.2, 5.1, 7.9, 6.8, 8.8, 7.2, 9.9, 12.5, 9.1, 10.4, 11.8, 10.2, 13.9, 12.6, 15.1, 13, 16.4}},
    {100, {3.50392290171583, 4.18527704000228, 4.94706807612422, 5.36784409149972, 5.95404327590947, 6.70277716205418,
           7.36453421746268, 7.77651598902747, 8.43348450001312, 9.16378366580627, 9.63292946937456, 10.3377040379715,
           10.8948439654773, 11.5326438224294, 12.2493999966954, 12.6473661205273, 13.3648937350273, 13.924755271096,
           14.5675264011783, 15.1326813039839}},
};

// R: isoreg(x, y)$yf, and for y reversed (a falling trend)
// -isoreg(x, -rev(y))$yf.
constexpr double kIsotonicRising[kN] = {3.1,  4.3,  4.3, 5.65, 5.65, 7.35, 7.35, 8, 8, 9.9, 10.6666666666667,
                                        10.6666666666667, 10.6666666666667, 11, 11, 13.25, 13.25, 14.05, 14.05, 16.4};
constexpr double kIsotonicFalling[kN] = {16.4, 14.05, 14.05, 13.25, 13.25, 11, 11, 10.6666666666667, 10.6666666666667,
                                         10.6666666666667, 9.90000000000001, 8, 8, 7.35000000000001, 7.35000000000001,
                                         5.64999999999999, 5.64999999999999, 4.3, 4.3, 3.09999999999999};

// R, window m = 4: na.omit(stats::filter(x, rep(1/m, m), sides = 1)), the
// same of y, and the trimmed means sapply(1:(n - m + 1), function(i) { w <-
// y[i:(i + m - 1)]; (sum(w) - min(w) - max(w)) / (m - 2) }).
constexpr int32_t kWindow = 4;
constexpr int32_t kMeans = kN - kWindow + 1;
constexpr double kMeanX[kMeans] = {2.375, 3.1,   3.85, 4.575,  5.3,   6.05,  6.8,  7.5,  8.3,
                                   9.075, 9.825, 10.65, 11.375, 12.15, 12.9, 13.625, 14.4};
constexpr double kMeanY[kMeans] = {4.475,  4.975, 5.8,    6.5,    7.15,  7.675, 8.175, 9.6,  9.675,
                                   10.475, 10.95, 10.375, 11.575, 12.125, 12.95, 13.65, 14.275};
constexpr double kTrimmedY[kMeans] = {4.3, 4.85, 5.65, 6.5, 7.35, 7.55, 8,    9.35, 9.5,
                                      10.15, 11.1, 10.3, 11.1, 12.2, 13.25, 13.45, 14.05};

constexpr int32_t kXVector = 3;
constexpr int32_t kYVector = 4;

void LoadVectors(const double* x, const double* y, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        SetWorkValue(kXVector, i + 1, x[i]);
        SetWorkValue(kYVector, i + 1, y[i]);
    }
}

// A plot whose device units are hundredths of a data unit, from (0, 0) at
// the bottom left of a huge clip rectangle, so that every point stands
// where its value says.
constexpr int32_t kBottom = 100000;
std::function<void(DrawContext*)> g_draw;

void CurveScene(DrawContext* context)
{
    context->colourFlag = 1;
    context->clipLeft = 0;
    context->clipRight = 100000;
    context->clipTop = 0;
    context->clipBottom = kBottom;
    context->xScale = 100;
    context->yScale = 100;
    g_draw(context);
}

POINT Device(double x, double y)
{
    return POINT{static_cast<LONG>(std::trunc(x * 100 + 0.5)), kBottom - static_cast<LONG>(std::trunc(y * 100 + 0.5))};
}

std::vector<POINT> PolylinePoints(const std::vector<SvgElement>& all)
{
    std::vector<POINT> points;
    for (const SvgElement& e : frame_fixtures::Only(all, "polyline"))
        for (size_t i = 0; i + 1 < e.numbers.size(); i += 2) points.push_back(POINT{e.numbers[i], e.numbers[i + 1]});
    return points;
}

double g_formulaX = 0;
int64_t g_evaluations = 0;

class FitLines : public frame_fixtures::FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        ASSERT_TRUE(WorkVectorsAllocated() || AllocateWorkVectors());
        // The machine with its built-in functions, as at start-up.
        InitFormulaMachineModule();
        RegisterFormulaFunctions();
        WriteGraphAxis(g_graph, GraphAxis::X, GraphAxisFields{0, 20, 5, 0, 20, 0, 5, 0, kScaleLinear});
        WriteGraphAxis(g_graph, GraphAxis::Y, GraphAxisFields{0, 20, 5, 0, 20, 0, 5, 0, kScaleLinear});
        saved_ = GetFormulaCompilerServices();
        FormulaCompilerServices compiler = saved_;
        compiler.GetFormulaX = [] { return g_formulaX; };
        SetFormulaCompilerServices(compiler);
        SetPlotFunctionServices({[](double x) {
            g_formulaX = x;
            ++g_evaluations;
        }});
        g_evaluations = 0;
    }
    void TearDown() override
    {
        SetFormulaCompilerServices(saved_);
        SetPlotFunctionServices({});
        FrameTest::TearDown();
    }
    std::vector<SvgElement> Draw(std::function<void(DrawContext*)> draw, const std::string& name)
    {
        g_draw = std::move(draw);
        return frame_fixtures::DrawSvg(CurveScene, 1000, 800, name);
    }
    void Compile(const std::u16string& formula)
    {
        ASSERT_TRUE(CompileFormula(kCompileXMode, -1, -1, WideView(std::u16string_view(formula)), code_,
                                   kFormulaCodeCapacity, length_));
    }
    FormulaCompilerServices saved_{};
    FormulaCode code_{};
    uint16_t length_ = 0;
};

TEST_F(FitLines, LoessFitsAsRsLowessAndLeavesTheFitInTheYVector)
{
    for (const LoessCase& c : kLoess) {
        LoadVectors(kX, kY, kN);
        const int32_t span = c.spanPercent;
        const auto all = Draw([span](DrawContext* d) { DrawLoessCurve(d, g_graph, 1, kXVector, kYVector, kN, span); },
                              "loess");
        for (int32_t i = 0; i < kN; ++i)
            EXPECT_NEAR(GetWorkValue(kYVector, i + 1), c.fitted[i], 1e-12 * std::fabs(c.fitted[i]))
                << "span " << span << ", point " << i + 1;
        // The curve goes through the fitted points (x values all differ).
        const auto points = PolylinePoints(all);
        ASSERT_FALSE(points.empty());
        EXPECT_EQ(points.front().x, Device(kX[0], c.fitted[0]).x);
        EXPECT_EQ(points.back().y, Device(kX[kN - 1], c.fitted[kN - 1]).y);
    }
}

// The outline as a function of x: straight between its pairs.
double OutlineAt(const IsotonicPoint* outline, double x)
{
    for (const IsotonicPoint* p = outline; p[1].x != kGraphMissingValue; ++p)
        if (p[0].x <= x && x <= p[1].x) return p[0].x == p[1].x ? p[1].y : p[0].y + (x - p[0].x) * (p[1].y - p[0].y) / (p[1].x - p[0].x);
    return NAN;
}

TEST_F(FitLines, TheIsotonicFitIsRsIsoregRisingOrFalling)
{
    double falling[kN];
    for (int32_t i = 0; i < kN; ++i) falling[i] = kY[kN - 1 - i];
    for (const auto& [data, expected] : {std::pair{kY, kIsotonicRising}, std::pair{static_cast<const double*>(falling), kIsotonicFalling}}) {
        LoadVectors(kX, data, kN);
        IsotonicCache cache = nullptr;
        ASSERT_TRUE(ComputeIsotonicFit(kXVector, kYVector, kN, cache));
        for (int32_t i = 0; i < kN; ++i) EXPECT_NEAR(OutlineAt(cache, kX[i]), expected[i], 1e-12) << i + 1;
        FreeIsotonicCache(cache);
        EXPECT_EQ(cache, nullptr);
    }
}

TEST_F(FitLines, TheIsotonicOutlinePoolsViolatorsAndTies)
{
    struct Case {
        const char* what;
        std::vector<double> x, y;
        std::vector<IsotonicPoint> outline;
    };
    const Case cases[] = {
        // Blocks 1, (3, 2) pooled to 2.5, 4: flat across each block.
        {"one pair of violators", {1, 2, 3, 4}, {1, 3, 2, 4}, {{1, 1}, {1, 1}, {2, 2.5}, {3, 2.5}, {4, 4}, {4, 4}}},
        // Points 2 and 3 share x: averaged to 5 before the test, then 5 > 1.
        {"ties after the first point", {1, 2, 2, 3}, {1, 4, 6, 7}, {{1, 1}, {1, 1}, {2, 5}, {2, 5}, {3, 7}, {3, 7}}},
        {"a falling trend", {1, 2, 3}, {9, 5, 6}, {{1, 9}, {1, 9}, {2, 5.5}, {3, 5.5}}},
    };
    for (const Case& c : cases) {
        LoadVectors(c.x.data(), c.y.data(), static_cast<int32_t>(c.x.size()));
        IsotonicCache cache = nullptr;
        ASSERT_TRUE(ComputeIsotonicFit(kXVector, kYVector, static_cast<int32_t>(c.x.size()), cache)) << c.what;
        size_t n = 0;
        while (cache[n].x != kGraphMissingValue) ++n;
        ASSERT_EQ(n, c.outline.size()) << c.what;
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(cache[i].x, c.outline[i].x) << c.what << " " << i;
            EXPECT_EQ(cache[i].y, c.outline[i].y) << c.what << " " << i;
        }
        FreeIsotonicCache(cache);
    }
    // Fewer than two points: no fit, nothing drawn.
    LoadVectors(kX, kY, 1);
    IsotonicCache none = nullptr;
    EXPECT_FALSE(ComputeIsotonicFit(kXVector, kYVector, 1, none));
    EXPECT_EQ(none, nullptr);
}

TEST_F(FitLines, TheIsotonicCurveIsComputedOnceAndKeptByTheCaller)
{
    LoadVectors(kX, kY, kN);
    IsotonicCache cache = nullptr;
    const auto first = PolylinePoints(
        Draw([&cache](DrawContext* d) { DrawIsotonicCurve(d, g_graph, 1, kXVector, kYVector, kN, cache); }, "iso"));
    ASSERT_NE(cache, nullptr);
    // Other data in the vectors: the kept fit is drawn again.
    LoadVectors(kX, kIsotonicFalling, kN);
    const auto second = PolylinePoints(
        Draw([&cache](DrawContext* d) { DrawIsotonicCurve(d, g_graph, 1, kXVector, kYVector, kN, cache); }, "iso2"));
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].y, second[i].y);
    EXPECT_EQ(first.front().x, Device(kX[0], 0).x);
    EXPECT_EQ(first.front().y, Device(0, kIsotonicRising[0]).y);
    FreeIsotonicCache(cache);
}

TEST_F(FitLines, TheMovingAverageIsRsRunningMeanTrimmedOrNot)
{
    for (const bool trimmed : {false, true}) {
        LoadVectors(kX, kY, kN);
        const auto points = PolylinePoints(Draw(
            [trimmed](DrawContext* d) {
                DrawMovingAverageCurve(d, g_graph, 1, kXVector, kYVector, kN, kWindow, trimmed);
            },
            "moving-average"));
        std::vector<POINT> expected;
        for (int32_t i = 0; i < kMeans; ++i) expected.push_back(Device(kMeanX[i], trimmed ? kTrimmedY[i] : kMeanY[i]));
        // n - m + 1 points, none of them halfway between its neighbours (the
        // polyline keeps every one).
        ASSERT_EQ(points.size(), size_t(kMeans)) << trimmed;
        for (int32_t i = 0; i < kMeans; ++i) {
            EXPECT_EQ(points[i].x, expected[i].x) << trimmed << " " << i;
            EXPECT_EQ(points[i].y, expected[i].y) << trimmed << " " << i;
        }
    }
    // A window longer than the data: one point, nothing drawn.
    LoadVectors(kX, kY, 3);
    EXPECT_TRUE(PolylinePoints(Draw([](DrawContext* d) { DrawMovingAverageCurve(d, g_graph, 1, kXVector, kYVector, 3, 4, false); },
                                    "moving-average-short"))
                    .empty());
}

TEST_F(FitLines, SmoothersPassOverPointsThatAreNoNumbers)
{
    double x[kN + 2], y[kN + 2];
    for (int32_t i = 0, k = 0; i < kN + 2; ++i) {
        if (i == 5) {
            x[i] = 5.4;
            y[i] = NAN;
        } else if (i == 12) {
            x[i] = INFINITY;
            y[i] = 3;
        } else {
            x[i] = kX[k];
            y[i] = kY[k];
            ++k;
        }
    }
    LoadVectors(x, y, kN + 2);
    Draw([](DrawContext* d) { DrawLoessCurve(d, g_graph, 1, kXVector, kYVector, kN + 2, 30); }, "loess-gaps");
    // The finite points get the fit of the data without the others; the
    // others keep what they held.
    for (int32_t i = 0, k = 0; i < kN + 2; ++i) {
        if (i == 5 || i == 12) continue;
        EXPECT_NEAR(GetWorkValue(kYVector, i + 1), kLoess[0].fitted[k], 1e-12 * kLoess[0].fitted[k]) << i;
        ++k;
    }
    EXPECT_TRUE(std::isnan(GetWorkValue(kYVector, 6)));
    LoadVectors(x, y, kN + 2);
    IsotonicCache cache = nullptr;
    ASSERT_TRUE(ComputeIsotonicFit(kXVector, kYVector, kN + 2, cache));
    for (int32_t i = 0; i < kN; ++i) EXPECT_NEAR(OutlineAt(cache, kX[i]), kIsotonicRising[i], 1e-12);
    FreeIsotonicCache(cache);
}

TEST_F(FitLines, ALinearFitIsOneSegmentFromX1ToX2)
{
    const auto lines = frame_fixtures::Only(
        Draw([](DrawContext* d) { DrawLinearFitLine(d, g_graph, 2, 8, 1.5, -1, -1600); }, "linear-fit"), "line");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].numbers, (std::vector<int32_t>{200, kBottom - 200, 800, kBottom - 1100}));
}

// --- the function curve -------------------------------------------------

// A plot of 600 x 400 units for the curve, over X -5 ... 5 and Y -5 ... 5.
void SetUpFunctionPlot(DrawContext* d, double xScale)
{
    d->clipLeft = 100;
    d->clipRight = 700;
    d->clipTop = 100;
    d->clipBottom = 500;
    d->xScale = xScale;
    d->yScale = 40;
}

TEST_F(FitLines, TheCurveOfOneOverXBreaksAtThePole)
{
    WriteGraphAxis(g_graph, GraphAxis::X, GraphAxisFields{-5, 5, 1, -5, 5, 0, 11, 0, kScaleLinear});
    WriteGraphAxis(g_graph, GraphAxis::Y, GraphAxisFields{-5, 5, 1, -5, 5, 0, 11, 0, kScaleLinear});
    Compile(u"1/X");
    const auto polylines = frame_fixtures::Only(Draw(
        [this](DrawContext* d) {
            SetUpFunctionPlot(d, 60);
            DrawFunctionCurve(d, g_graph, -1600, false, false, code_, length_);
        },
        "one-over-x"), "polyline");
    ASSERT_GE(polylines.size(), 2u);
    // No piece crosses the pole at x = 0, device 400.
    for (const SvgElement& e : polylines) {
        int32_t low = INT32_MAX, high = INT32_MIN;
        for (size_t i = 0; i < e.numbers.size(); i += 2) {
            low = std::min(low, e.numbers[i]);
            high = std::max(high, e.numbers[i]);
        }
        EXPECT_TRUE(high <= 400 || low >= 400) << low << " ... " << high;
    }
}

TEST_F(FitLines, AFormulaUndefinedBelowZeroStartsAtItsFirstDefinedSample)
{
    WriteGraphAxis(g_graph, GraphAxis::X, GraphAxisFields{-5, 5, 1, -5, 5, 0, 11, 0, kScaleLinear});
    WriteGraphAxis(g_graph, GraphAxis::Y, GraphAxisFields{-5, 5, 1, -5, 5, 0, 11, 0, kScaleLinear});
    Compile(u"SQRT(X)");
    const auto points = PolylinePoints(Draw(
        [this](DrawContext* d) {
            SetUpFunctionPlot(d, 60);
            DrawFunctionCurve(d, g_graph, -1600, false, false, code_, length_);
        },
        "sqrt"));
    ASSERT_FALSE(points.empty());
    EXPECT_NEAR(points.front().x, 400, 1);
    EXPECT_EQ(points.front().y, 500 - 200);
    // It runs to the plot's right edge.
    EXPECT_GE(points.back().x, 700);
}

TEST_F(FitLines, TheCurveStopsPastTheAxisEndWhateverTheStep)
{
    WriteGraphAxis(g_graph, GraphAxis::X, GraphAxisFields{0, 10, 1, 0, 10, 0, 11, 0, kScaleLinear});
    WriteGraphAxis(g_graph, GraphAxis::Y, GraphAxisFields{0, 10, 1, 0, 10, 0, 11, 0, kScaleLinear});
    Compile(u"2");
    struct Case {
        const char* what;
        int32_t right;
        double xStart, xEnd;
        int64_t samples;
    };
    // An X scale of 0 keeps every sample on the plot's left edge, so only
    // the axis end can stop the curve: the samples run from 20 steps before
    // the start to 20 steps past the end.
    const Case cases[] = {
        // 601 columns, 10 samples each, and 20 steps each side.
        {"a plot of 601 columns", 700, 0, 10, 6010 + 41},
        // No columns to divide by: the default count of samples.
        {"a plot of no width", 99, 0, 10, kDefaultFunctionSamples + 41},
        // A zero range is widened (0 ... 1), never a step of 0.
        {"a zero range", 700, 0, 0, 6010 + 41},
        // A mirrored axis runs its samples the other way.
        {"a mirrored axis", 700, 10, 0, 6010 + 41},
        // Unset bounds, widened as 0 ... 1 but starting at the largest
        // double, where a step no longer moves x: the count of samples ends
        // the curve, two more than it would have.
        {"unset axis bounds", 700, kGraphMissingValue, kGraphMissingValue, 6010 + 43},
    };
    for (const Case& c : cases) {
        WriteGraphAxis(g_graph, GraphAxis::X, GraphAxisFields{0, 10, 1, c.xStart, c.xEnd, 0, 11, 0, kScaleLinear});
        g_evaluations = 0;
        const int32_t right = c.right;
        Draw(
            [this, right](DrawContext* d) {
                SetUpFunctionPlot(d, 0);
                d->clipRight = right;
                DrawFunctionCurve(d, g_graph, -1600, false, false, code_, length_);
            },
            "function-end");
        EXPECT_NEAR(static_cast<double>(g_evaluations), static_cast<double>(c.samples), 1) << c.what;
    }
}

TEST_F(FitLines, LongCurvesAreDrawnInBatchesThatJoin)
{
    WriteGraphAxis(g_graph, GraphAxis::X, GraphAxisFields{0, 10, 1, 0, 10, 0, 11, 0, kScaleLinear});
    WriteGraphAxis(g_graph, GraphAxis::Y, GraphAxisFields{-2, 2, 1, -2, 2, 0, 5, 0, kScaleLinear});
    Compile(u"SIN(X*3)");
    const auto polylines = frame_fixtures::Only(Draw(
        [this](DrawContext* d) {
            d->clipLeft = 0;
            d->clipRight = 3000;
            d->clipTop = 0;
            d->clipBottom = 700;
            d->xScale = 300;
            d->yScale = 100;
            DrawFunctionCurve(d, g_graph, -1600, false, false, code_, length_);
        },
        "batches"), "polyline");
    ASSERT_GE(polylines.size(), 3u);
    for (size_t i = 1; i < polylines.size(); ++i) {
        const auto& before = polylines[i - 1].numbers;
        const auto& after = polylines[i].numbers;
        EXPECT_EQ(before[before.size() - 2], after[0]) << i;
        EXPECT_EQ(before[before.size() - 1], after[1]) << i;
    }
}

TEST_F(FitLines, EvaluationFailsWithoutTheScriptsXAndOnBadPowers)
{
    Compile(u"X");
    double y = 0;
    EXPECT_TRUE(EvaluatePlotFunction(2, false, false, code_, length_, y));
    EXPECT_EQ(y, 2);
    EXPECT_TRUE(EvaluatePlotFunction(2, true, false, code_, length_, y));
    EXPECT_NEAR(y, 100, 1e-12);
    EXPECT_TRUE(EvaluatePlotFunction(2, false, true, code_, length_, y));
    EXPECT_NEAR(y, 100, 1e-12);
    EXPECT_FALSE(EvaluatePlotFunction(400, true, false, code_, length_, y)) << "10^400 is no number";
    SetPlotFunctionServices({});
    EXPECT_FALSE(EvaluatePlotFunction(2, false, false, code_, length_, y)) << "no X to set";
    // Strictly inside the ends narrowed by 1/80 of their distance.
    EXPECT_TRUE(IsBetweenEndpoints(5, 0, 10));
    EXPECT_TRUE(IsBetweenEndpoints(9.8, 10, 0));
    EXPECT_FALSE(IsBetweenEndpoints(9.9, 0, 10));
    EXPECT_FALSE(IsBetweenEndpoints(0.125, 0, 10));
    EXPECT_FALSE(IsBetweenEndpoints(1, 1, 1));
}

} // namespace
