// The polar plot's frame, read back from SVG and from the context: rings at
// half-step spacing inside the outer circle, radius labels that read the
// same on both sides of the centre, a round circle in a wide window, the
// reference lines, the outline-only circle on a plot background equal to
// the graph's, and the 40-unit plot of a drawing too small for its labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/graphs/element_styles.h"
#include "app/graphs/graph_window.h"
#include "app/graphs/polar_frame.h"
#include "app/graphs/svg_writer.h"
#include "frame_fixtures.h"

namespace {

using frame_fixtures::g_graph;
using frame_fixtures::SvgElement;
using graph_pictures::Canvas;

RECT g_plot{};
double g_xScale = 0, g_yScale = 0;
int32_t g_tickUnit = 0, g_frameRight = 0;
GraphViewState g_view{};

void PolarScene(DrawContext* context)
{
    context->colourFlag = 1;
    FrameLayoutArguments layout{1, 0, 0, 0, 0, nullptr, 0};
    PaintPolarFrame(1886, context, g_graph, &g_view, {true, false, false}, {true, false, false}, layout);
    g_plot = RECT{context->clipLeft, context->clipTop, context->clipRight, context->clipBottom};
    g_xScale = context->xScale;
    g_yScale = context->yScale;
    g_tickUnit = context->tickUnit;
    g_frameRight = context->frameRightEdge;
}

class PolarFrame : public frame_fixtures::FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // An X axis from -10 to 10, step 5: five ticks.
        WriteGraphAxis(g_graph, GraphAxis::X, GraphAxisFields{-10, 10, 5, -10, 10, 0, 5, 0, kScaleLinear});
        WriteGraphAxis(g_graph, GraphAxis::Y, GraphAxisFields{-10, 10, 5, -10, 10, 0, 5, 0, kScaleLinear});
        GraphStyleTable(g_graph)[1] = kFrameGridLinesBit;
        g_view = GraphViewState{};
    }
};

TEST_F(PolarFrame, RingsLieAtHalfStepsInsideTheOuterCircle)
{
    const auto ellipses = frame_fixtures::Only(frame_fixtures::DrawSvg(PolarScene, 600, 400, "polar-rings"), "ellipse");
    ASSERT_FALSE(ellipses.empty());
    // The outer circle first, at 10 units; then rings at 0 (none: a negative
    // radius draws nothing), 2.5, 5 and 7.5 units, each less the line width.
    const SvgElement& outer = ellipses[0];
    EXPECT_NEAR(outer.numbers[2], 10 * g_xScale, 1);
    std::vector<int32_t> rings;
    for (size_t i = 1; i < ellipses.size(); ++i) {
        EXPECT_EQ(ellipses[i].numbers[0], outer.numbers[0]) << "concentric";
        EXPECT_EQ(ellipses[i].numbers[1], outer.numbers[1]) << "concentric";
        EXPECT_EQ(ellipses[i].numbers[2], ellipses[i].numbers[3]) << "round";
        rings.push_back(ellipses[i].numbers[2]);
    }
    ASSERT_EQ(rings.size(), 3u);
    for (size_t k = 0; k < rings.size(); ++k) EXPECT_NEAR(rings[k], 2.5 * (k + 1) * g_xScale - 1, 1.5) << k;
    // With rings off, only the circle.
    GraphStyleTable(g_graph)[1] = 0;
    EXPECT_EQ(frame_fixtures::Only(frame_fixtures::DrawSvg(PolarScene, 600, 400, "polar-no-rings"), "ellipse").size(), 1u);
}

TEST_F(PolarFrame, RadiusLabelsReadAsRadiiOnBothSides)
{
    const auto texts = frame_fixtures::Texts(frame_fixtures::DrawSvg(PolarScene, 600, 400, "polar-labels"));
    EXPECT_EQ(texts, (std::vector<std::string>{"10", "5", "0", "5", "10"}));
}

TEST_F(PolarFrame, TheCircleStaysRoundInAWideOrTallWindow)
{
    for (const auto& size : {std::pair{900, 300}, std::pair{300, 700}, std::pair{500, 500}}) {
        const auto all = frame_fixtures::DrawSvg(PolarScene, size.first, size.second, "polar-round");
        EXPECT_EQ(g_xScale, g_yScale);
        const SvgElement outer = frame_fixtures::Only(all, "ellipse").at(0);
        EXPECT_EQ(outer.numbers[2], outer.numbers[3]);
        // It fits the drawing.
        EXPECT_LE(outer.numbers[1] + outer.numbers[3], size.second);
        EXPECT_GE(outer.numbers[1] - outer.numbers[3], 0);
        EXPECT_LE(outer.numbers[0] + outer.numbers[2], size.first);
        // The vertical axis spans the plot's height as the horizontal its width.
        int32_t vertical = 0, horizontal = 0;
        for (const SvgElement& e : frame_fixtures::Only(all, "line")) {
            if (e.numbers[0] == e.numbers[2]) vertical = std::max(vertical, std::abs(e.numbers[3] - e.numbers[1]));
            if (e.numbers[1] == e.numbers[3]) horizontal = std::max(horizontal, std::abs(e.numbers[2] - e.numbers[0]));
        }
        EXPECT_NEAR(vertical, horizontal, 2) << size.first << " x " << size.second;
        EXPECT_EQ(g_frameRight, g_plot.right);
    }
}

TEST_F(PolarFrame, ReferenceLinesWithinTheAxisAndCircleFills)
{
    SetRecordDouble(g_graph, kXReferenceValuesOffset, 5.0);
    SetRecordDouble(g_graph, kXReferenceValuesOffset + 8, 12.0);
    SetRecordDouble(g_graph, kYReferenceValuesOffset, -10.0);
    GraphStyleTable(g_graph)[1] = 0;
    // The plot background as the graph's: an outline only.
    GraphStyleTable(g_graph)[21] = GraphStyleTable(g_graph)[7];
    auto all = frame_fixtures::DrawSvg(PolarScene, 600, 400, "polar-references");
    EXPECT_EQ(frame_fixtures::Only(all, "ellipse").at(0).fill, "none");
    // Two axes and the two references that lie on the axes.
    EXPECT_EQ(frame_fixtures::Only(all, "line").size(), 4u);
    GraphStyleTable(g_graph)[21] = static_cast<uint8_t>(GraphStyleTable(g_graph)[7] + 1);
    all = frame_fixtures::DrawSvg(PolarScene, 600, 400, "polar-filled");
    EXPECT_NE(frame_fixtures::Only(all, "ellipse").at(0).fill, "none");
}

TEST_F(PolarFrame, ADrawingTooSmallGetsA40UnitPlot)
{
    frame_fixtures::DrawSvg(PolarScene, 50, 40, "polar-tiny");
    EXPECT_EQ(g_tickUnit, 2);
    // 40 units less the 2t inset each side; the X scale over 20 units.
    EXPECT_GE(g_plot.right - g_plot.left, 40 - 4 * 2);
    EXPECT_GE(g_plot.bottom - g_plot.top, 40 - 4 * 2);
    EXPECT_NEAR(g_xScale, (g_plot.right - g_plot.left) / 20.0, 1e-9);
}

TEST_F(PolarFrame, AZeroRangeIsWidenedBeforeTheScaleDividesByIt)
{
    WriteGraphAxis(g_graph, GraphAxis::X, GraphAxisFields{4, 4, 0, 4, 4, 0, 1, 0, kScaleLinear});
    frame_fixtures::DrawSvg(PolarScene, 400, 400, "polar-zero");
    EXPECT_TRUE(std::isfinite(g_xScale));
    EXPECT_GT(g_xScale, 0);
}

TEST_F(PolarFrame, OnTheScreenTheViewKeepsTheScalesAndThePlot)
{
    Canvas canvas(500, 400);
    DrawContext* context = frame_fixtures::MakeContext(canvas, kOutputScreen);
    ASSERT_NE(context, nullptr);
    PolarScene(context);
    FreeDrawContext(context);
    EXPECT_EQ(g_view.xScale, g_xScale);
    EXPECT_EQ(g_view.yScale, g_yScale);
    EXPECT_EQ(g_view.plot.left, g_plot.left);
    EXPECT_EQ(g_view.plot.bottom, g_plot.bottom);
    EXPECT_GE(g_view.frameLineWidth, 1);
    EXPECT_GE(g_view.referenceLineWidth, 3);
    EXPECT_GT(g_view.frameBottomExtent, g_plot.bottom);
}

} // namespace
