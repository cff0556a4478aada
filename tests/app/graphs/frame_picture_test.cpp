// Whole graphs as the graph procedures will draw them: a scatter diagram
// with a fitted line, a LOESS smooth and its info box, a histogram, a
// box-and-whisker plot of three groups, a graph of means with error bars and
// a polar plot. Each is drawn on a bitmap and held pixel for pixel against a
// reference reviewed once by eye; into SVG (validated by xmllint, rendered by
// rsvg-convert), EMF, EMF+ and WMF (played back by our own player) it draws
// the same picture within the tolerance of antialiasing and glyph outlines;
// the WMF converts with wmf2svg.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/base/sorting.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/category_elements.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/fit_lines.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/markers.h"
#include "app/graphs/polar_frame.h"
#include "app/graphs/shapes.h"
#include "app/graphs/shared_routines.h"
#include "app/graphs/text_drawing.h"
#include "app/graphs/ticks.h"
#include "app/graphs/xy_frame.h"
#include "app/statsupport/work_vectors.h"
#include "common/command_output.h"
#include "common/test_folder.h"
#include "frame_fixtures.h"
#include "platform/resources.h"

namespace {

using frame_fixtures::g_graph;
using graph_pictures::Canvas;

constexpr int32_t kWidth = 480;
constexpr int32_t kHeight = 360;

// The scatter's two groups: x ascending in each.
constexpr int32_t kGroupSize = 12;
constexpr double kGroupA[kGroupSize][2] = {{1.0, 2.1}, {1.8, 2.9}, {2.5, 2.6}, {3.1, 4.0}, {3.9, 4.4}, {4.6, 4.1},
                                           {5.2, 5.6}, {6.0, 5.9}, {6.7, 6.8}, {7.5, 6.6}, {8.2, 7.9}, {9.0, 8.3}};
constexpr double kGroupB[kGroupSize][2] = {{0.5, 6.0}, {1.4, 7.2}, {2.2, 7.9}, {3.0, 7.1}, {3.8, 6.2}, {4.5, 5.0},
                                           {5.3, 4.4}, {6.1, 4.9}, {6.9, 5.8}, {7.6, 7.0}, {8.4, 7.7}, {9.3, 8.8}};

InfoBoxLabel g_labels[3];

void SetLabel(int32_t i, const std::u16string& text)
{
    for (auto& unit : g_labels[i]) unit = 0;
    for (size_t k = 0; k < text.size(); ++k) g_labels[i][k] = text[k];
}

void SetText(uint32_t offset, const std::u16string& text)
{
    SetRecordText(g_graph, offset, kLabelTextCapacity, WideView(std::u16string_view(text)));
}

void Begin(DrawContext* context)
{
    context->colourFlag = 1;
    SelectGraphTextFont(context, g_graph);
}

POINT Device(const DrawContext* context, double x, double y)
{
    const double xStart = GetRecordDouble(g_graph, kXStartOffset);
    const double yStart = GetRecordDouble(g_graph, kYStartOffset);
    return POINT{context->clipLeft + DeviceUnits((x - xStart) * context->xScale + 0.5),
                 context->clipBottom - DeviceUnits((y - yStart) * context->yScale + 0.5)};
}

void ScatterScene(DrawContext* context)
{
    Begin(context);
    FrameLayoutArguments layout{0, 0, 0, kInfoBoxMarker, 2, g_labels, 0};
    PaintGraphFrame(0, context, g_graph, nullptr, {true, true, false}, {true, true, false}, layout);
    for (int32_t group = 0; group < 2; ++group) {
        const auto& data = group == 0 ? kGroupA : kGroupB;
        POINT points[kGroupSize];
        for (int32_t i = 0; i < kGroupSize; ++i) {
            points[i] = Device(context, data[i][0], data[i][1]);
            SetWorkValue(1, i + 1, data[i][0]);
            SetWorkValue(2, i + 1, data[i][1]);
        }
        DrawMarkers(context, points, kGroupSize, 500 + group, 600 + group);
        if (group == 0) {
            // Least squares of group A (R: coef(lm(y ~ x))): y = 1.216924 + 0.783141 x.
            SetSeriesPen(context, 2, 1500, 254);
            DrawLinearFitLine(context, g_graph, 1.0, 9.0, 0.783141, 1.216924, -1600);
        } else {
            DrawLoessCurve(context, g_graph, 2, 1, 2, kGroupSize, 60);
        }
    }
    DrawGraphInfoBox(context, g_graph, nullptr);
}

constexpr double kCounts[] = {3, 8, 15, 21, 17, 9, 4, 1};

void HistogramScene(DrawContext* context)
{
    Begin(context);
    FrameLayoutArguments layout{0, 0, 0, 0, 0, nullptr, 0};
    PaintGraphFrame(10, context, g_graph, nullptr, {true, false, false}, {true, true, false}, layout);
    for (int32_t k = 0; k < 8; ++k) {
        const POINT low = Device(context, 10.0 * k, 0);
        const POINT high = Device(context, 10.0 * (k + 1), kCounts[k]);
        DrawPatternRectangle(context, low.x, low.y, high.x, high.y, 0);
    }
}

void BoxPlotScene(DrawContext* context)
{
    Begin(context);
    FrameLayoutArguments layout{0, 0, 0, 0, 0, nullptr, 0};
    PaintGraphFrame(40, context, g_graph, nullptr, {false, false, false}, {true, true, false}, layout);
    const int32_t width = (context->clipRight - context->clipLeft) / 3;
    const char16_t* names[] = {u"Control", u"Dose 1", u"Dose 2"};
    static const double outliers[] = {0, 2.0, 2.1, 2.1, 17.5};
    for (int32_t g = 0; g < 3; ++g) {
        const int32_t x = context->clipLeft + width / 2 + g * width;
        const double shift = 2.0 * g;
        DrawBoxWhiskerElement(context, g_graph, x, width, g == 2, 3 + shift, 13 + shift, 6.5 + shift, 8.5 + shift,
                              5 + shift, 7.5 + shift, 10 + shift, g == 0 ? kDefaultBoxSeries : g - 1);
        DrawRichLabel(context, g_graph, static_cast<RECT*>(nullptr), x, context->tickLabelLine,
                      WideView(std::u16string_view(names[g])));
        DrawXAxisTick(context, g_graph, x);
        if (g == 1) DrawStackedMarkers(context, g_graph, 0, 4, x, width, outliers, true, false, 0, 0, 0, 0, 0);
    }
}

void ErrorBarScene(DrawContext* context)
{
    Begin(context);
    FrameLayoutArguments layout{0, 0, 0, 0, 0, nullptr, 0};
    PaintGraphFrame(0, context, g_graph, nullptr, {true, false, false}, {true, true, false}, layout);
    static const double means[] = {42, 55, 61, 48};
    static const double spread[] = {6, 9, 5, 12};
    for (int32_t k = 0; k < 4; ++k) {
        const POINT p = Device(context, k + 1, means[k]);
        const int32_t width = DeviceUnits(context->xScale * 0.8);
        DrawBoxOrBar(context, g_graph, 0, p.x, width, means[k], 0);
        DrawErrorBar(context, p.x, p.y, Device(context, 0, means[k] - spread[k]).y,
                     Device(context, 0, means[k] + spread[k]).y, width / 4, kDefaultErrorBarColour, 0);
        DrawCategoryMarker(context, p.x, p.y, k);
        DrawHorizontalTick(context, p.x, Device(context, 0, means[k] - 2).y, width / 3, -13);
    }
    DrawSideErrorBar(context, g_graph, 0, 51.5, 38, 66, kDefaultErrorBarColour);
}

void PolarScene(DrawContext* context)
{
    Begin(context);
    FrameLayoutArguments layout{1, 0, 0, 0, 0, nullptr, 0};
    PaintPolarFrame(1886, context, g_graph, nullptr, {true, false, false}, {true, false, false}, layout);
    POINT points[24];
    for (int32_t k = 0; k < 24; ++k) {
        const double angle = k * 3.14159265358979 / 12;
        const double radius = 4 + 3 * std::cos(2 * angle);
        points[k] = Device(context, radius * std::cos(angle), radius * std::sin(angle));
    }
    DrawMarkers(context, points, 24, 501, 601);
}

class FramePicture : public frame_fixtures::FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        ASSERT_TRUE(WorkVectorsAllocated() || AllocateWorkVectors());
        const std::string shared = std::string(QV_BIN_DIR) + "/qvshared64.dll";
        saved_ = SharedResourceLibrary;
        SharedResourceLibrary = LoadLibraryW(std::u16string(shared.begin(), shared.end()).c_str());
        ASSERT_NE(SharedResourceLibrary, nullptr);
    }
    void TearDown() override
    {
        if (SharedResourceLibrary != nullptr) FreeLibrary(SharedResourceLibrary);
        SharedResourceLibrary = saved_;
        FrameTest::TearDown();
    }
    // Sets up the record of the named picture.
    void Prepare(const std::string& name)
    {
        if (name == "scatter") {
            frame_fixtures::PrepareGraph(g_graph, scheme_, 0, 10, 0, 10);
            SetText(kLabelText1Offset, u"Response by dose");
            SetText(kLabelText2Offset, u"Dose (mg)");
            SetText(kLabelText3Offset, u"Response");
            SetRecordDouble(g_graph, kYReferenceValuesOffset, 5.0);
            InitLegendSpec(g_graph, WideView(std::u16string_view(u"")), kInfoBoxFree, kAnchorBottomRight);
            SetRecordDouble(g_graph, kLegendXFractionOffset, -0.02);
            SetRecordDouble(g_graph, kLegendYFractionOffset, -0.04);
            GraphStyleTable(g_graph)[26] = 1;
            SetLabel(0, u"");
            SetLabel(1, u"Group A");
            SetLabel(2, u"Group B");
        } else if (name == "histogram") {
            frame_fixtures::PrepareGraph(g_graph, scheme_, 0, 80, 0, 21);
            SetText(kLabelText2Offset, u"Concentration");
            SetText(kLabelText3Offset, u"Frequency");
        } else if (name == "boxplot") {
            frame_fixtures::PrepareGraph(g_graph, scheme_, 0, 1, 0, 20);
            SetText(kLabelText3Offset, u"Score");
        } else if (name == "errorbars") {
            frame_fixtures::PrepareGraph(g_graph, scheme_, 0.5, 4.5, 0, 80);
            SetText(kLabelText1Offset, u"Means and spread");
            SetRecordDouble(g_graph, kYReferenceValuesOffset, 50.0);
        } else {
            frame_fixtures::PrepareGraph(g_graph, scheme_, -10, 10, -10, 10);
            WriteGraphAxis(g_graph, GraphAxis::X, GraphAxisFields{-10, 10, 5, -10, 10, 0, 5, 0, kScaleLinear});
            WriteGraphAxis(g_graph, GraphAxis::Y, GraphAxisFields{-10, 10, 5, -10, 10, 0, 5, 0, kScaleLinear});
            GraphStyleTable(g_graph)[1] |= kFrameGridLinesBit;
            SetText(kLabelText1Offset, u"Polar plot");
        }
    }
    HMODULE saved_ = nullptr;
};

struct Picture {
    const char* name;
    graph_pictures::Scene scene;
    const char* reference;
};
const Picture kPictures[] = {
    {"scatter", ScatterScene, "frame_scatter.png"},
    {"histogram", HistogramScene, "frame_histogram.png"},
    {"boxplot", BoxPlotScene, "frame_boxplot.png"},
    {"errorbars", ErrorBarScene, "frame_errorbars.png"},
    {"polar", PolarScene, "frame_polar.png"},
};

TEST_F(FramePicture, EachGraphOnABitmapMatchesItsReference)
{
    for (const Picture& p : kPictures) {
        Prepare(p.name);
        Canvas canvas(kWidth, kHeight);
        ASSERT_TRUE(graph_pictures::Render(p.scene, table(), kOutputBitmap, canvas, p.name)) << p.name;
        EXPECT_EQ(graph_pictures::CompareWithReference(canvas, p.reference), 0) << p.name;
    }
}

// A right-to-left interface: the X axis runs from the right, the Y axis,
// its labels and its title stand on the right, and a box docked beside the
// plot goes to its left.
TEST_F(FramePicture, TheScatterOfARightToLeftInterfaceMatchesItsReference)
{
    SetAxisRightToLeftSource([] { return true; });
    Prepare("scatter");
    SetRecordByte(g_graph, kLegendPlacementOffset, kInfoBoxRight);
    Canvas canvas(kWidth, kHeight);
    ASSERT_TRUE(graph_pictures::Render(ScatterScene, table(), kOutputBitmap, canvas, "scatter-rtl"));
    EXPECT_EQ(graph_pictures::CompareWithReference(canvas, "frame_scatter_rtl.png"), 0);
}

TEST_F(FramePicture, EveryOutputDrawsTheSameGraphs)
{
    for (const Picture& p : kPictures) {
        Prepare(p.name);
        Canvas bitmap(kWidth, kHeight);
        ASSERT_TRUE(graph_pictures::Render(p.scene, table(), kOutputBitmap, bitmap, p.name)) << p.name;
        // The enhanced metafiles measure text as the bitmap does: edges
        // within 2 pixels. A WMF being recorded has no font to measure and
        // estimates its metrics from the character height, and SVG text is
        // laid out a fifth larger for the size SVG readers give it, so
        // their frames come out a few pixels apart: within 8.
        struct Case {
            uint8_t kind;
            const char* suffix;
            int32_t radius;
        };
        for (const Case c : {Case{kOutputSvg, "-svg", 8}, Case{kOutputEmf, "-emf", 2},
                             Case{kOutputEmfPlus, "-emfplus", 2}, Case{kOutputWmf, "-wmf", 8}}) {
            Prepare(p.name);
            const std::string picture = std::string(p.name) + c.suffix;
            Canvas other(kWidth, kHeight);
            ASSERT_TRUE(graph_pictures::Render(p.scene, table(), c.kind, other, picture)) << picture;
            graph_pictures::Save(other, qvtest::ConfigFolder() + "/" + picture + ".png");
            // Antialiasing, glyph outlines and the metafiles' one-unit
            // broken pens move edges too; a frame, an axis or an element out
            // of place leaves far more ink unmatched.
            EXPECT_LT(graph_pictures::InkMismatch(bitmap, other, c.radius), 0.08) << picture;
        }
        const std::string base = qvtest::ConfigFolder() + "/" + p.name;
        EXPECT_EQ(qvtest::CommandOutput("xmllint --noout '" + base + "-svg.svg' 2>&1"), "") << p.name;
        EXPECT_EQ(qvtest::CommandOutput("wmf2svg -o '" + base + "-wmf.wmf.svg' '" + base + "-wmf.wmf' 2>&1"), "")
            << p.name;
        EXPECT_EQ(qvtest::CommandOutput("xmllint --noout '" + base + "-wmf.wmf.svg' 2>&1"), "") << p.name;
    }
}

} // namespace
