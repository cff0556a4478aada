// The XY frame painter, read back from what it writes into SVG and into the
// drawing context and the window's view: where the scales put the axis
// ends, which grid lines an inset box leaves out, the minor grid of a
// logarithmic axis, the thinning of crowded labels, the reference lines at
// and beyond the axis ends, the hit rectangles of a graph without titles, a
// right-to-left interface, and the inputs the painter must survive: a
// histogram of one class, zero axis ranges, a drawing too small for its
// labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/graphs/axis_scale.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/graph_window.h"
#include "app/graphs/info_box.h"
#include "app/graphs/svg_writer.h"
#include "app/graphs/xy_frame.h"
#include "frame_fixtures.h"

namespace {

using frame_fixtures::g_graph;
using frame_fixtures::SvgElement;
using graph_pictures::Canvas;

constexpr int32_t kWidth = 600;
constexpr int32_t kHeight = 400;

// What the last scene left in its context.
struct FrameResult {
    RECT plot;
    double xScale, yScale;
    int32_t tickUnit, axisInset, tickLabelLine;
    int32_t frameLeft, frameBottom, frameRight;
    std::string gridColour, referenceColour;
};
FrameResult g_result{};
int32_t g_graphType = 0;
FrameAxisSwitches g_x{true, true, false};
FrameAxisSwitches g_y{true, true, false};
int32_t g_aspectMode = 0;
GraphViewState g_view{};
// The forest plots' row labels.
InfoBoxLabel g_rows[2];
int32_t g_rowCount = 0;

std::string SvgColour(COLORREF colour)
{
    FixedAnsiString<kSvgColourCapacity> text;
    FormatSvgColor(colour, text);
    return std::string(text.data());
}

void FrameScene(DrawContext* context)
{
    context->colourFlag = 1;
    FrameLayoutArguments layout{g_aspectMode, 0, 0, 0, g_rowCount, g_rowCount > 0 ? g_rows : nullptr, 0};
    PaintGraphFrame(g_graphType, context, g_graph, &g_view, g_x, g_y, layout);
    g_result.plot = RECT{context->clipLeft, context->clipTop, context->clipRight, context->clipBottom};
    g_result.xScale = context->xScale;
    g_result.yScale = context->yScale;
    g_result.tickUnit = context->tickUnit;
    g_result.axisInset = context->axisInset;
    g_result.tickLabelLine = context->tickLabelLine;
    g_result.frameLeft = context->frameLeftExtent;
    g_result.frameBottom = context->frameBottomExtent;
    g_result.frameRight = context->frameRightEdge;
    g_result.gridColour = SvgColour(GetElementColour(context, 32));
    g_result.referenceColour = SvgColour(GetElementColour(context, 37));
}

class XyFrame : public frame_fixtures::FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        g_graphType = 0;
        g_x = {true, true, false};
        g_y = {true, true, false};
        g_aspectMode = 0;
        g_rowCount = 0;
        g_view = GraphViewState{};
    }
    std::vector<SvgElement> Draw(const std::string& name, int32_t width = kWidth, int32_t height = kHeight)
    {
        return frame_fixtures::DrawSvg(FrameScene, width, height, name);
    }
    // The frame on the screen path, with the view filled.
    void DrawOnScreen(int32_t width = kWidth, int32_t height = kHeight)
    {
        Canvas canvas(width, height);
        DrawContext* context = frame_fixtures::MakeContext(canvas, kOutputScreen);
        ASSERT_NE(context, nullptr);
        FrameScene(context);
        FreeDrawContext(context);
    }
    void SetFrameFlags(uint8_t flags) { GraphStyleTable(g_graph)[1] = flags; }
};

// Lines of the colour that run across most of the plot, vertical or
// horizontal.
std::vector<SvgElement> LongLines(const std::vector<SvgElement>& all, const std::string& colour, bool vertical)
{
    std::vector<SvgElement> lines;
    const RECT& p = g_result.plot;
    for (const SvgElement& e : frame_fixtures::Only(all, "line")) {
        if (e.stroke != colour) continue;
        const int32_t dx = std::abs(e.numbers[2] - e.numbers[0]);
        const int32_t dy = std::abs(e.numbers[3] - e.numbers[1]);
        if (vertical && dx == 0 && dy > (p.bottom - p.top) / 2) lines.push_back(e);
        if (!vertical && dy == 0 && dx > (p.right - p.left) / 2) lines.push_back(e);
    }
    return lines;
}

// The X tick labels: the texts on the label line below the plot (their
// baseline lies a little above the line, which is the bottom of the text),
// clear of the lowest Y label, which stands half a line below the plot.
bool IsXLabel(const SvgElement& e)
{
    return e.kind == "text" && e.numbers[1] > (g_result.plot.bottom + g_result.tickLabelLine) / 2 &&
           e.numbers[1] <= g_result.tickLabelLine;
}

TEST_F(XyFrame, TheScalesPutTheAxisEndsOnTheDataAreaEdges)
{
    struct Case {
        const char* what;
        bool rightToLeft, logX;
        double xMin, xMax;
    };
    const Case cases[] = {
        {"linear", false, false, 0, 10},
        {"logarithmic", false, true, 1, 1000},
        {"mirrored on a right-to-left interface", true, false, -4, 20},
    };
    for (const Case& c : cases) {
        SetAxisRightToLeftSource(c.rightToLeft ? +[] { return true; } : nullptr);
        frame_fixtures::PrepareGraph(g_graph, scheme_, c.logX ? 0 : c.xMin, c.logX ? 3 : c.xMax, -5, 40);
        if (c.logX) {
            WriteGraphAxis(g_graph, GraphAxis::X, GraphAxisFields{0, 3, 1, 0, 3, 0, 4, 0, kScaleLogarithmic});
            g_x.logarithmic = true;
        } else {
            g_x.logarithmic = false;
        }
        Draw("frame-scales");
        const GraphAxisFields x = ReadGraphAxis(g_graph, GraphAxis::X);
        const GraphAxisFields y = ReadGraphAxis(g_graph, GraphAxis::Y);
        const RECT& p = g_result.plot;
        auto deviceX = [&](double v) { return p.left + static_cast<int32_t>(std::trunc((v - x.start) * g_result.xScale + 0.5)); };
        auto deviceY = [&](double v) { return p.bottom - static_cast<int32_t>(std::trunc((v - y.start) * g_result.yScale + 0.5)); };
        EXPECT_EQ(deviceX(x.start), p.left) << c.what;
        EXPECT_EQ(deviceX(x.end), p.right) << c.what;
        EXPECT_EQ(deviceY(y.start), p.bottom) << c.what;
        EXPECT_EQ(deviceY(y.end), p.top) << c.what;
        EXPECT_GT(p.right - p.left, 300) << c.what;
        EXPECT_GT(p.bottom - p.top, 200) << c.what;
        // The frame's outer limits lie outside the data area (its "left" on
        // the side of the Y axis).
        if (c.rightToLeft) {
            EXPECT_GT(g_result.frameLeft, p.right) << c.what;
        } else {
            EXPECT_LT(g_result.frameLeft, p.left) << c.what;
        }
        EXPECT_GT(g_result.frameBottom, p.bottom) << c.what;
        EXPECT_EQ(g_result.frameRight, p.right) << c.what;
    }
}

TEST_F(XyFrame, AnInsetBoxLeavesOutTheGridLinesThatWouldLieOnIt)
{
    // Six X ticks (0, 2, ... 10) and six Y ticks (0, 20, ... 100).
    struct Case {
        const char* what;
        uint8_t flags;
        int32_t vertical, horizontal;
    };
    const Case cases[] = {
        {"closed box", kFrameGridLinesBit, 6, 6},
        {"inset closed box: neither end", kFrameGridLinesBit | kFrameInsetBit, 4, 4},
        {"inset open axes: the far end stays", kFrameGridLinesBit | kFrameInsetBit | kFrameOpenAxesBit, 5, 5},
        {"grid lines not allowed by the frame", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SetFrameFlags(c.flags);
        SetRecordByte(g_graph, kAxisOffsetOffset, 0);
        const auto all = Draw("frame-grid");
        EXPECT_EQ(LongLines(all, g_result.gridColour, true).size(), size_t(c.vertical)) << c.what;
        EXPECT_EQ(LongLines(all, g_result.gridColour, false).size(), size_t(c.horizontal)) << c.what;
    }
}

TEST_F(XyFrame, ALogarithmicAxisGetsEightMinorGridLinesPerDecade)
{
    SetFrameFlags(kFrameGridLinesBit);
    WriteGraphAxis(g_graph, GraphAxis::X, GraphAxisFields{1, 1000, 1, 0, 3, 0, 4, 0, kScaleLogarithmic});
    g_x.logarithmic = true;
    g_y.gridLines = false;
    const auto lines = LongLines(Draw("frame-log-grid"), g_result.gridColour, true);
    // Four decades' ticks and 8 minor lines in each of the three decades.
    ASSERT_EQ(lines.size(), size_t(4 + 3 * 8));
    // The minor lines of the first decade lie at log10(2) ... log10(9) of it.
    std::vector<int32_t> xs;
    for (const SvgElement& e : lines) xs.push_back(e.numbers[0]);
    std::sort(xs.begin(), xs.end());
    const double decade = (xs.back() - xs.front()) / 3.0;
    EXPECT_NEAR(xs[1] - xs[0], std::log10(2.0) * decade, 1.5);
    EXPECT_NEAR(xs[8] - xs[0], std::log10(9.0) * decade, 1.5);
}

TEST_F(XyFrame, CrowdedXLabelsAreThinnedSoThatNoneOverlap)
{
    // 41 ticks of four-digit labels across a narrow drawing.
    WriteGraphAxis(g_graph, GraphAxis::X, GraphAxisFields{1000, 5000, 100, 1000, 5000, 0, 41, 0, kScaleLinear});
    const auto all = Draw("frame-thinned", 420, 300);
    std::vector<SvgElement> labels;
    for (const SvgElement& e : frame_fixtures::Only(all, "text"))
        if (IsXLabel(e)) labels.push_back(e);
    ASSERT_GE(labels.size(), 2u);
    ASSERT_LT(labels.size(), 41u) << "labels so close must be thinned";
    // Every k-th from the first: "1000", then 1000 + 100k, ...
    EXPECT_EQ(labels[0].text, "1000");
    const int32_t k = (std::atoi(labels[1].text.c_str()) - 1000) / 100;
    EXPECT_GE(k, 2);
    for (size_t i = 0; i < labels.size(); ++i)
        EXPECT_EQ(std::atoi(labels[i].text.c_str()), 1000 + static_cast<int32_t>(i) * 100 * k);
    // Spaced at least one label's width: "1000" is about 4 average
    // characters of the SVG font.
    const int32_t spacing = labels[1].numbers[0] - labels[0].numbers[0];
    EXPECT_GT(spacing, 30);
    // At rotation 450 every label is drawn.
    SetRecordInt32(g_graph, kXLabelRotationOffset, 450);
    int32_t slanted = 0;
    for (const SvgElement& e : frame_fixtures::Only(Draw("frame-slanted", 420, 300), "text"))
        if (e.numbers[1] > g_result.plot.bottom) ++slanted;
    EXPECT_GE(slanted, 41);
}

TEST_F(XyFrame, APlotSqueezedToNoWidthStillDrawsEveryLabel)
{
    // A forest plot whose row label is wider than the drawing: the plot is
    // held at 40 units, and the inset frame's axis offset (1,200 / 60 = 20
    // each side) leaves the labels a band of no width to be spread over.
    g_graphType = 1830;
    SetFrameFlags(kFrameInsetBit);
    SetRecordByte(g_graph, kAxisOffsetOffset, 1);
    for (auto& row : g_rows)
        for (uint32_t k = 0; k < kInfoBoxLabelCapacity - 1; ++k) row[k] = u'W';
    g_rowCount = 1;
    int32_t labels = 0;
    for (const SvgElement& e : frame_fixtures::Only(Draw("frame-squeezed", 1200, 600), "text"))
        if (IsXLabel(e)) ++labels;
    EXPECT_EQ(labels, 6);
    EXPECT_EQ(g_result.axisInset, 20);
    // The band: 40 units less the offset each side, and the data area 2u
    // inside it.
    EXPECT_EQ(g_result.plot.right - g_result.plot.left, 0 - 4 * g_result.tickUnit);
}

TEST_F(XyFrame, ReferenceLinesAtTheAxisEndsAreDrawnAndThoseBeyondThemNot)
{
    // Axes 0 ... 10 and 0 ... 100.
    const double xValues[] = {0.0, 10.0, 4.5, 10.5, -0.1};
    const double yValues[] = {0.0, 100.0, 130.0};
    for (uint32_t i = 0; i < std::size(xValues); ++i) SetRecordDouble(g_graph, kXReferenceValuesOffset + 8 * i, xValues[i]);
    for (uint32_t i = 0; i < std::size(yValues); ++i) SetRecordDouble(g_graph, kYReferenceValuesOffset + 8 * i, yValues[i]);
    SetFrameFlags(0);
    const auto all = Draw("frame-references");
    const auto vertical = LongLines(all, g_result.referenceColour, true);
    const auto horizontal = LongLines(all, g_result.referenceColour, false);
    ASSERT_EQ(vertical.size(), 3u);
    EXPECT_EQ(horizontal.size(), 2u);
    std::vector<int32_t> xs;
    for (const SvgElement& e : vertical) xs.push_back(e.numbers[0]);
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs[0], g_result.plot.left);
    EXPECT_EQ(xs[2], g_result.plot.right);
    // Not on a logarithmic axis that cannot show them.
    WriteGraphAxis(g_graph, GraphAxis::X, GraphAxisFields{1, 1000, 1, 0, 3, 0, 4, 0, kScaleLogarithmic});
    g_x.logarithmic = true;
    SetRecordDouble(g_graph, kXReferenceValuesOffset, -5.0);
    SetRecordDouble(g_graph, kXReferenceValuesOffset + 8, 100.0);
    SetRecordDouble(g_graph, kXReferenceValuesOffset + 16, kGraphMissingValue);
    SetRecordDouble(g_graph, kXReferenceValuesOffset + 24, kGraphMissingValue);
    SetRecordDouble(g_graph, kXReferenceValuesOffset + 32, kGraphMissingValue);
    const auto logLines = LongLines(Draw("frame-log-references"), g_result.referenceColour, true);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NEAR(logLines[0].numbers[0], g_result.plot.left + 2.0 / 3.0 * (g_result.plot.right - g_result.plot.left), 1);
}

TEST_F(XyFrame, AGraphWithoutTitlesStillHasClickablePlacesForThem)
{
    DrawOnScreen();
    const RECT& p = g_result.plot;
    const RECT& title = g_view.hitRectangles[kHitGraphTitle];
    const RECT& xTitle = g_view.hitRectangles[kHitXAxisTitle];
    const RECT& yTitle = g_view.hitRectangles[kHitYAxisTitle];
    // Above the plot, across it.
    EXPECT_LE(title.left, p.left);
    EXPECT_GE(title.right, p.right);
    EXPECT_LT(title.top, title.bottom);
    EXPECT_LE(title.bottom, p.top);
    // A band below the labels, across the plot.
    EXPECT_LT(xTitle.top, xTitle.bottom);
    EXPECT_GT(xTitle.top, p.bottom);
    EXPECT_LE(xTitle.left, p.left);
    // A band left of the labels.
    EXPECT_LT(yTitle.left, yTitle.right);
    EXPECT_LT(yTitle.right, g_view.hitRectangles[kHitYTickBand].left);
    EXPECT_LE(yTitle.top, p.top);
    // The label bands, and the view's copy of the scales and the area.
    EXPECT_LT(g_view.hitRectangles[kHitXTickBand].top, g_view.hitRectangles[kHitXTickBand].bottom);
    EXPECT_LE(g_view.hitRectangles[kHitYTickBand].right, p.left);
    EXPECT_EQ(g_view.plot.left, p.left);
    EXPECT_EQ(g_view.plot.bottom, p.bottom);
    EXPECT_EQ(g_view.xScale, g_result.xScale);
    EXPECT_GE(g_view.frameLineWidth, 1);
    EXPECT_GE(g_view.referenceLineWidth, 3);
    EXPECT_GT(g_view.markerExtent, 0);
    EXPECT_EQ(g_view.hitRectangles[kHitInfoBox].left, kEmptyHitLow) << "the frame leaves the box's to the box";
}

TEST_F(XyFrame, ARightToLeftInterfacePutsTheYAxisOnTheRight)
{
    SetAxisRightToLeftSource([] { return true; });
    frame_fixtures::PrepareGraph(g_graph, scheme_, 0, 10, 0, 100);
    const auto all = Draw("frame-right-to-left");
    const RECT& p = g_result.plot;
    int32_t yLabels = 0;
    for (const SvgElement& e : frame_fixtures::Only(all, "text"))
        if (!IsXLabel(e)) {
            EXPECT_GT(e.numbers[0], p.right) << e.text;
            ++yLabels;
        }
    EXPECT_EQ(yLabels, 6);
    // The X axis runs from right to left: 0 at the right.
    for (const SvgElement& e : frame_fixtures::Only(all, "text"))
        if (IsXLabel(e) && e.text == "0") {
            EXPECT_NEAR(e.numbers[0], p.right, 2);
        }
}

TEST_F(XyFrame, ReversedYLabelsCountDownFromTheAxisEnd)
{
    SetRecordByte(g_graph, kYAxisReversedOffset, 1);
    std::vector<std::string> labels;
    for (const SvgElement& e : frame_fixtures::Only(Draw("frame-reversed"), "text"))
        if (!IsXLabel(e)) labels.push_back(e.text);
    // Drawn from the top tick down: the top one shows 100 - 100.
    EXPECT_EQ(labels, (std::vector<std::string>{"0", "20", "40", "60", "80", "100"}));
}

TEST_F(XyFrame, AHistogramOfOneClassDrawsItAcrossTheWholeAxis)
{
    g_graphType = 10;
    g_aspectMode = 1;
    struct Case {
        const char* what;
        GraphAxisFields x;
    };
    const Case cases[] = {
        {"one class", GraphAxisFields{0, 5, 5, 0, 5, 0, 1, 0, kScaleLinear}},
        {"one class of a zero range", GraphAxisFields{5, 5, 0, 5, 5, 0, 1, 0, kScaleLinear}},
        {"three ticks of a zero range", GraphAxisFields{5, 5, 0, 5, 5, 0, 3, 0, kScaleLinear}},
        {"no tick table", GraphAxisFields{0, 5, 5, 0, 5, 0, 0, 0, kScaleLinear}},
    };
    for (const Case& c : cases) {
        WriteGraphAxis(g_graph, GraphAxis::X, c.x);
        const auto all = Draw("frame-one-class");
        EXPECT_TRUE(std::isfinite(g_result.xScale)) << c.what;
        EXPECT_TRUE(std::isfinite(g_result.yScale)) << c.what;
        EXPECT_GT(g_result.plot.right, g_result.plot.left) << c.what;
        int32_t labels = 0;
        for (const SvgElement& e : frame_fixtures::Only(all, "text"))
            if (IsXLabel(e)) {
                ++labels;
                // The one class spans the axis: its label stands in the middle.
                if (c.x.tickCount == 1) {
                    EXPECT_NEAR(e.numbers[0], (g_result.plot.left + g_result.plot.right) / 2.0, 2) << c.what;
                } else {
                    EXPECT_LE(e.numbers[0], g_result.plot.right) << c.what;
                }
            }
        EXPECT_EQ(labels, c.x.tickCount) << c.what;
    }
    // Two classes and more keep their width: three ticks, one class each
    // side of the middle one.
    WriteGraphAxis(g_graph, GraphAxis::X, GraphAxisFields{0, 10, 5, 0, 10, 0, 3, 0, kScaleLinear});
    std::vector<int32_t> xs;
    for (const SvgElement& e : frame_fixtures::Only(Draw("frame-classes"), "text"))
        if (IsXLabel(e)) xs.push_back(e.numbers[0]);
    ASSERT_EQ(xs.size(), 3u);
    EXPECT_NEAR(xs[1], (xs[0] + xs[2]) / 2.0, 1);
    EXPECT_GT(xs[0], g_result.plot.left + 20) << "the first class centre lies half a class in";
}

TEST_F(XyFrame, ZeroAxisRangesAreWidenedBeforeAnyScaleDividesByThem)
{
    WriteGraphAxis(g_graph, GraphAxis::X, GraphAxisFields{3, 3, 1, 3, 3, 0, 1, 0, kScaleLinear});
    WriteGraphAxis(g_graph, GraphAxis::Y, GraphAxisFields{0, 0, 1, 0, 0, 0, 1, 0, kScaleLinear});
    Draw("frame-zero-ranges");
    const RECT& p = g_result.plot;
    // 3 ... 3 is drawn as 2.7 ... 3.3 and 0 ... 0 as 0 ... 1.
    EXPECT_NEAR(g_result.xScale, (p.right - p.left) / 0.6, 1e-9);
    EXPECT_NEAR(g_result.yScale, (p.bottom - p.top) / 1.0, 1e-9);
}

TEST_F(XyFrame, ADrawingTooSmallForItsLabelsGetsA40UnitPlot)
{
    SetFrameFlags(0);
    Draw("frame-tiny", 60, 40);
    // 40 units each way with the smallest tick unit, less the 2u margins of
    // the data area.
    EXPECT_EQ(g_result.tickUnit, 2);
    EXPECT_EQ(g_result.plot.right - g_result.plot.left, 40 - 4 * 2);
    EXPECT_EQ(g_result.plot.bottom - g_result.plot.top, 40 - 4 * 2);
}

} // namespace
