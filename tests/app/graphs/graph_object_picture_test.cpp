// Pictures of every kind of graph object: text boxes fitted and fixed,
// with rich and plain text and a turned one, rectangles and ellipses with
// fills, brackets with their text above, below and beside the bar, lines
// without and with arrow heads, and range bars upright and turned. Drawn
// by the project on a bitmap (held against a reference reviewed by eye),
// as EMF+ played back by our own player and as SVG rendered by
// rsvg-convert, which put the same shapes and texts in the same places;
// and a graph window's screen picture with objects selected, their handles
// on show, in front of and behind the graph.
#include <gtest/gtest.h>

#include <cstring>
#include <cstdlib>
#include <string>

#include "app/graphs/colour_schemes.h"
#include "app/base/fonts.h"
#include "app/base/sorting.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/line_ends.h"
#include "common/command_output.h"
#include "common/test_folder.h"
#include "element_pictures.h"
#include "tests/app/graphs/drawing_fixture.h"
#include "tests/app/graphs/graph_object_fixture.h"

namespace graph_objects_test {
namespace {

using graph_pictures::Canvas;

constexpr int32_t kWidth = 520;
constexpr int32_t kHeight = 380;

struct Shape {
    uint8_t kind;
    double x1, y1, x2, y2;
    const char16_t* text;
    int32_t rotation;
    int32_t alignment;
    int32_t outline;
    int32_t fill;
    int32_t pattern;
    int32_t startArrow;
    int32_t endArrow;
    uint8_t fit;
    int32_t width;
};

// Points are fractions of the plot (the picture less 10 pixels all round),
// y from the bottom. Colours are palette indexes (+ 1 where 0 is none).
const Shape kShapes[] = {
    {kObjectTextBox, 0.03, 0.95, 0.25, 0.80, kDefaultTextBoxText, 0, 2, 1, 0, 0, 0, 0, 1, 2},
    {kObjectTextBox, 0.30, 0.95, 0.55, 0.78, u"Fixed box\rleft aligned", 0, 1, 5, 16, 0, 0, 0, 0, 2},
    {kObjectRectangle, 0.60, 0.95, 0.97, 0.78, u"{\\rtf1 Rect {\\b bold} x{\\up6 2}}", 0, 3, 4, 15, 3, 0, 0, 0, 4},
    {kObjectEllipse, 0.03, 0.70, 0.30, 0.50, u"Ellipse", 0, 2, 7, 13, 0, 0, 0, 0, 2},
    {kObjectTextBox, 0.36, 0.74, 0.44, 0.46, u"Turned", 900, 2, 2, 0, 0, 0, 0, 0, 2},
    {kObjectBracket, 0.52, 0.62, 0.95, 0.52, u"p < 0.05", 0, 2, 1, 0, 0, 0, 0, 0, 2},
    {kObjectBracket, 0.52, 0.40, 0.95, 0.48, u"below the bar", 0, 2, 3, 0, 0, kArrowSolidTriangle, kArrowSolidTriangle, 0,
     2},
    {kObjectBracket, 0.03, 0.40, 0.10, 0.08, u"beside", 900, 2, 1, 0, 0, 0, 0, 0, 2},
    {kObjectLine, 0.18, 0.40, 0.45, 0.40, u"", 0, 2, 0, 0, 0, 0, 0, 0, 2},
    {kObjectLine, 0.18, 0.30, 0.45, 0.18, u"", 0, 2, 2, 0, 0, 0, kArrowSolidTriangle, 0, 4},
    {kObjectLine, 0.18, 0.08, 0.45, 0.14, u"", 0, 2, 5, 0, 0, kArrowHollowDot, kArrowHollowTriangle, 0, 2},
    {kObjectRangeBar, 0.52, 0.30, 0.62, 0.04, u"", 0, 2, 0, 0, 0, 0, 0, 0, 3},
    {kObjectRangeBar, 0.72, 0.30, 0.97, 0.12, u"", 900, 2, 4, 0, 0, 0, 0, 0, 2},
};

GraphRecord g_graph{};
GraphViewState g_view{};

GraphObject Build(const Shape& s)
{
    GraphObject o{};
    o.kind = s.kind;
    o.coordinateVersion = 2;
    o.x1 = s.x1;
    o.y1 = s.y1;
    o.x2 = s.x2;
    o.y2 = s.y2;
    std::u16string_view text(s.text);
    std::memcpy(o.text, text.data(), text.size() * 2);
    o.rotation = s.rotation;
    o.alignment = s.alignment;
    o.textColour = 0;
    o.outlineColour = s.outline;
    o.fillColour = s.fill;
    o.fillPattern = s.pattern;
    o.startArrow = s.startArrow;
    o.endArrow = s.endArrow;
    o.fitToText = s.fit;
    o.lineWidth = s.width;
    o.sizeCode = 2600;
    BuildLogFont(10, kFaceArial, o.font);
    return o;
}

void ObjectScene(DrawContext* context)
{
    context->clipLeft = 10;
    context->clipTop = 10;
    context->clipRight = kWidth - 10;
    context->clipBottom = kHeight - 10;
    for (const Shape& s : kShapes) {
        GraphObject o = Build(s);
        DrawGraphObject(context, context->dc, g_graph, g_view, o, false);
    }
}

class GraphObjectPicture : public GraphDrawingTest {
protected:
    void SetUp() override
    {
        GraphDrawingTest::SetUp();
        g_graph = GraphRecord{};
        SetRecordInt32(g_graph, kTextSizeOffset, 2600);
        // The hatch patterns come from the shared resource library.
        const std::string shared = std::string(QV_BIN_DIR) + "/qvshared64.dll";
        saved_ = SharedResourceLibrary;
        SharedResourceLibrary = LoadLibraryW(std::u16string(shared.begin(), shared.end()).c_str());
        ASSERT_NE(SharedResourceLibrary, nullptr);
    }
    void TearDown() override
    {
        if (SharedResourceLibrary != nullptr) FreeLibrary(SharedResourceLibrary);
        SharedResourceLibrary = saved_;
        GraphDrawingTest::TearDown();
    }
    HMODULE saved_ = nullptr;
};

TEST_F(GraphObjectPicture, EveryKindOnABitmapMatchesTheReference)
{
    Canvas canvas(kWidth, kHeight);
    ASSERT_TRUE(graph_pictures::Render(ObjectScene, table_, kOutputBitmap, canvas, "graph-objects"));
    EXPECT_EQ(graph_pictures::CompareWithReference(canvas, "graph_objects_picture.png"), 0);
}

TEST_F(GraphObjectPicture, EmfPlusAndSvgDrawTheSameObjectsInTheSamePlaces)
{
    Canvas bitmap(kWidth, kHeight);
    ASSERT_TRUE(graph_pictures::Render(ObjectScene, table_, kOutputBitmap, bitmap, "graph-objects"));
    struct Case {
        uint8_t kind;
        const char* name;
        double tolerance;
    };
    for (const Case c : {Case{kOutputEmfPlus, "graph-objects-emfplus", 0.08}, Case{kOutputSvg, "graph-objects-svg", 0.12}}) {
        Canvas other(kWidth, kHeight);
        ASSERT_TRUE(graph_pictures::Render(ObjectScene, table_, c.kind, other, c.name)) << c.name;
        graph_pictures::Save(other, qvtest::ConfigFolder() + "/" + c.name + ".png");
        EXPECT_LT(graph_pictures::InkMismatch(bitmap, other, 3), c.tolerance) << c.name;
    }
    const std::string svg = qvtest::ConfigFolder() + "/graph-objects-svg.svg";
    EXPECT_EQ(qvtest::CommandOutput("xmllint --noout '" + svg + "' 2>&1"), "");
}

using GraphObjectWindowPicture = GraphObjectWindows;

// The test graph with a selected text box and line in front of it and a
// filled rectangle behind it, as the window shows them.
TEST_F(GraphObjectWindowPicture, SelectedObjectsShowTheirHandlesOverTheGraph)
{
    HWND window = Open();
    GraphObject* behind = Create(window, kObjectRectangle, 90, 90, 260, 200);
    behind->fillColour = 16;
    behind->behindGraph = 1;
    GraphObject* box = Create(window, kObjectTextBox, 330, 90, 330, 90);
    GraphObject* line = Create(window, kObjectLine, 120, 300, 380, 230);
    line->endArrow = kArrowSolidTriangle;
    SetGraphObjectsSelected(window, nullptr, false);
    box->selected = 1;
    line->selected = 1;
    SendMessageW(window, kDiscardCacheMessage, 0, 0);
    const Pixels p = Picture(window);
    Canvas canvas(p.width, p.height);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            const uint32_t c = p.at(x, y);
            SetPixel(canvas.dc, x, y, RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
        }
    if (const char* folder = std::getenv("QV_PICTURE_DIR"); folder && *folder)
        graph_pictures::Save(canvas, std::string(folder) + "/graph-objects-window.png");
    EXPECT_EQ(graph_pictures::CompareWithReference(canvas, "graph_objects_window.png"), 0);
}

} // namespace
} // namespace graph_objects_test
