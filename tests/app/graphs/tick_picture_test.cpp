// Tick marks and tick labels on both axes, drawn by the project on a bitmap
// and held against references reviewed once by eye: a left-to-right graph
// with upright X labels and power-of-ten Y labels, and a right-to-left one
// with its X axis mirrored, slanted X labels and the Y ticks on the right.
// The tick marks' ends and the label band are checked by number too.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/graphs/axis_scale.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/lines.h"
#include "app/graphs/text_drawing.h"
#include "app/graphs/ticks.h"
#include "app/base/number_format.h"
#include "element_pictures.h"
#include "platform/gdiplus.h"
#include "tests/app/graphs/drawing_fixture.h"

namespace {

using graph_pictures::Canvas;

constexpr int32_t kWidth = 360;
constexpr int32_t kHeight = 240;
constexpr int32_t kPlotLeft = 80;
constexpr int32_t kPlotRight = 280;
constexpr int32_t kPlotTop = 20;
constexpr int32_t kPlotBottom = 160;
constexpr int32_t kTickUnit = 4;

GraphRecord g_graph{};

void SetUpPlot(DrawContext* context)
{
    SetDrawFont(context, u"DejaVu Sans", 2200, 0);
    context->clipLeft = kPlotLeft;
    context->clipRight = kPlotRight;
    context->clipTop = kPlotTop;
    context->clipBottom = kPlotBottom;
    context->tickUnit = kTickUnit;
    context->axisInset = 0;
    context->tickLabelLine = kPlotBottom + 2 * kTickUnit + GetTextLineHeight(context);
    DrawLine(context, kPlotLeft, kPlotTop, kPlotRight, kPlotTop, 20);
    DrawLine(context, kPlotRight, kPlotTop, kPlotRight, kPlotBottom, 20);
    DrawLine(context, kPlotRight, kPlotBottom, kPlotLeft, kPlotBottom, 20);
    DrawLine(context, kPlotLeft, kPlotBottom, kPlotLeft, kPlotTop, 20);
}

// Both axes as the frame painter walks them: the scale chosen for the data,
// the table built from it, one tick and one label per entry.
void AxesScene(DrawContext* context)
{
    SetUpPlot(context);
    const bool rightToLeft = IsAxisRightToLeft();
    const int32_t lineHeight = GetTextLineHeight(context);
    for (const GraphAxis axis : {GraphAxis::X, GraphAxis::Y}) {
        const GraphAxisFields f = ReadGraphAxis(g_graph, axis);
        std::vector<TickTableEntry> table(f.tickCount + 1);
        ASSERT_TRUE(BuildTickTable(table.data(), f.scaleKind == kScaleLogarithmic, f.start, f.step, f.tickCount,
                                   f.decimals));
        for (int32_t i = 1; i <= f.tickCount; ++i) {
            const double share = double(i - 1) / (f.tickCount - 1);
            if (axis == GraphAxis::X) {
                const int32_t x = kPlotLeft + DeviceUnits(share * (kPlotRight - kPlotLeft));
                DrawXAxisTick(context, g_graph, x);
                DrawTickLabel(true, kTickLabelXAxis, context, g_graph, kTextAlignCentre, x, context->tickLabelLine,
                              f.decimals, table[i].value, kXTickLabelElement);
            } else {
                const int32_t y = kPlotBottom - DeviceUnits(share * (kPlotBottom - kPlotTop));
                DrawYAxisTick(context, g_graph, y);
                const int32_t x = rightToLeft ? kPlotRight + 3 * kTickUnit : kPlotLeft - 3 * kTickUnit;
                DrawTickLabel(true, kTickLabelYAxis, context, g_graph, rightToLeft ? kTextAlignLeft : kTextAlignRight,
                              x, y + lineHeight / 2, f.decimals, table[i].value, 16);
            }
        }
    }
}

class TickPicture : public GraphDrawingTest {
protected:
    void SetUp() override
    {
        GraphDrawingTest::SetUp();
        NumberFormat = {u'.', u',', u';'};
        g_graph = GraphRecord{};
        SetRecordInt32(g_graph, kTextSizeOffset, 2200);
        SetRecordByte(g_graph, kPowerOfTenLabelsOffset, 1);
        SetRecordByte(g_graph, kThousandsSeparatorsOffset, 1);
        SetAxisRightToLeftSource(nullptr);
    }
    void TearDown() override
    {
        SetAxisRightToLeftSource(nullptr);
        NumberFormat = {u'.', 0, u','};
        GraphDrawingTest::TearDown();
    }
    void ChooseAxes(double xMin, double xMax, double yMin, double yMax)
    {
        ChooseNiceAxisScale(0, kAxisArgumentX, false, false, -1, xMin, xMax, g_graph);
        ChooseNiceAxisScale(0, kAxisArgumentY, false, false, -1, yMin, yMax, g_graph);
    }
};

TEST_F(TickPicture, LeftToRightAxesMatchTheReference)
{
    ChooseAxes(0.3, 47, 0, 200000);
    Canvas canvas(kWidth, kHeight);
    ASSERT_TRUE(graph_pictures::Render(AxesScene, table_, kOutputBitmap, canvas, "ticks-ltr"));
    EXPECT_EQ(graph_pictures::CompareWithReference(canvas, "tick_picture_ltr.png"), 0);
}

TEST_F(TickPicture, RightToLeftAxesWithSlantedLabelsMatchTheReference)
{
    SetAxisRightToLeftSource([] { return true; });
    SetRecordInt32(g_graph, kXLabelRotationOffset, 450);
    ChooseAxes(1200, 9100, -0.35, 0.8);
    Canvas canvas(kWidth, kHeight);
    ASSERT_TRUE(graph_pictures::Render(AxesScene, table_, kOutputBitmap, canvas, "ticks-rtl"));
    EXPECT_EQ(graph_pictures::CompareWithReference(canvas, "tick_picture_rtl.png"), 0);
}

RECT g_band{};

// One tick on each axis, read back as ink on a white canvas.
void TickScene(DrawContext* context)
{
    SetUpPlot(context);
    DrawXAxisTick(context, g_graph, 150);
    DrawYAxisTick(context, g_graph, 90);
}

void BandScene(DrawContext* context)
{
    SetUpPlot(context);
    context->outputKind = kOutputScreen;
    g_band = RECT{};
    DrawRichLabel(context, g_graph, &g_band, 150, context->tickLabelLine, WideView(std::u16string_view(u"12")));
    context->outputKind = kOutputBitmap;
}

// The rows of ink in a column, or the columns of ink in a row.
std::pair<int32_t, int32_t> InkSpan(Canvas& canvas, bool column, int32_t at, int32_t from, int32_t to)
{
    int32_t first = -1, last = -1;
    for (int32_t i = from; i <= to; ++i) {
        const COLORREF c = column ? GetPixel(canvas.dc, at, i) : GetPixel(canvas.dc, i, at);
        if (GetRValue(c) < 128 && GetGValue(c) < 128 && GetBValue(c) < 128) {
            if (first < 0) first = i;
            last = i;
        }
    }
    return {first, last};
}

TEST_F(TickPicture, TicksPointOutwardByTheTickUnit)
{
    // X: from bottom + 2u - 1 up to bottom + 1 + u/6; Y: from left - 2u + 1
    // to left - 1, or on the right from right to right + 2u. The line
    // primitive leaves out the last pixel of a one-unit line.
    struct Case {
        bool rightToLeft;
        int32_t xFirst, xLast, yFirst, yLast;
    };
    const Case cases[] = {
        {false, kPlotBottom + 1, kPlotBottom + 2 * kTickUnit - 2, kPlotLeft - 2 * kTickUnit + 1, kPlotLeft - 2},
        {true, kPlotBottom + 1, kPlotBottom + 2 * kTickUnit - 2, kPlotRight + 1, kPlotRight + 2 * kTickUnit - 1},
    };
    for (const Case& c : cases) {
        SetAxisRightToLeftSource(c.rightToLeft ? +[] { return true; } : nullptr);
        Canvas canvas(kWidth, kHeight);
        ASSERT_TRUE(graph_pictures::Render(TickScene, table_, kOutputBitmap, canvas, "ticks-ends"));
        const auto rows = InkSpan(canvas, true, 150, kPlotBottom + 1, kHeight - 1);
        EXPECT_EQ(rows.first, c.xFirst) << c.rightToLeft;
        EXPECT_EQ(rows.second, c.xLast) << c.rightToLeft;
        const auto columns = c.rightToLeft ? InkSpan(canvas, false, 90, kPlotRight + 1, kWidth - 1)
                                           : InkSpan(canvas, false, 90, 0, kPlotLeft - 1);
        EXPECT_EQ(columns.first, c.yFirst) << c.rightToLeft;
        EXPECT_EQ(columns.second, c.yLast) << c.rightToLeft;
    }
}

TEST_F(TickPicture, ARichLabelOnTheScreenSetsTheLabelBand)
{
    Canvas canvas(kWidth, kHeight);
    ASSERT_TRUE(graph_pictures::Render(BandScene, table_, kOutputBitmap, canvas, "ticks-band"));
    EXPECT_EQ(g_band.left, kPlotLeft);
    EXPECT_EQ(g_band.right, kPlotRight);
    EXPECT_GT(g_band.bottom, kPlotBottom);
    EXPECT_LT(g_band.top, g_band.bottom);
    EXPECT_GT(g_band.top, kPlotBottom);
}

int32_t g_widths[4] = {};

void MeasureScene(DrawContext* context)
{
    SetUpPlot(context);
    FixedString<kTickLabelBuffer> text;
    // A power-of-ten label is measured as the rich text it is, far narrower
    // than its source; a plain one as its line of text.
    g_widths[0] = FormatTickLabel(false, kTickLabelYAxis, context, g_graph, 3, 0, 0, 0, 50000, 0, text,
                                  kNoTickExponent);
    int32_t height = 0;
    MeasureText(context, text, g_widths[1], height);
    g_widths[2] = DrawTickLabel(false, kTickLabelYAxis, context, g_graph, 3, 0, 0, 0, 50000, 0);
    g_widths[3] = DrawTickLabel(false, kTickLabelFree, context, g_graph, 3, 0, 0, 0, 50, 0);
}

TEST_F(TickPicture, LabelsAreMeasuredInTheirOwnForm)
{
    ChooseAxes(0.3, 47, 0, 200000);
    Canvas canvas(kWidth, kHeight);
    ASSERT_TRUE(graph_pictures::Render(MeasureScene, table_, kOutputBitmap, canvas, "ticks-measure"));
    EXPECT_GT(g_widths[0], 0);
    EXPECT_LT(g_widths[0] * 4, g_widths[1]) << "the rich text, not its source";
    EXPECT_EQ(g_widths[2], g_widths[0]);
    EXPECT_GT(g_widths[3], 0);
    EXPECT_LT(g_widths[3], g_widths[0]) << "\"50\" is narrower than \"0.5x10\" with its exponent";
}

} // namespace
