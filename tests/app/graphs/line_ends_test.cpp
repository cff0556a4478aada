// Line-end decorations: where lines are shortened, the heads' geometry as
// the SVG writer receives it, their fill elements, no decorations on the
// outlines of decorations, and polylines decorated at their two ends only.
#include <gtest/gtest.h>

#include <string>

#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/gdiplus_output.h"
#include "app/graphs/line_ends.h"
#include "app/graphs/lines.h"
#include "app/graphs/svg_writer.h"
#include "common/test_folder.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"
#include "tests/app/graphs/drawing_fixture.h"

namespace {

// Checks how line ends are decorated, from the shortening of the line to the shapes that are
// output. Make builds a context in sample mode with a style for each end, and Svg draws through
// such a context into a file and returns its text, in which the tests look for exact coordinates
// or count elements with this function. The order in Svg matters: the file is begun before
// drawing, and the context is freed and the file ended before it is read. The last test draws on a
// bitmap instead and looks at single pixels.
int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string Colour(COLORREF colour)
{
    char text[kSvgColourCapacity];
    FormatSvgColor(colour, AnsiSpan(text, kSvgColourCapacity));
    return text;
}

class LineEnds : public GraphDrawingTest {
protected:
    void SetUp() override
    {
        GraphDrawingTest::SetUp();
        // Slot 11 colours the lines and slot 21 is the paper. They must differ, or a hollow
        // decoration could not be told from a solid one by its fill.
        table_[11] = table_[21] == 3 ? 4 : 3;
        dc_ = CreateCompatibleDC(nullptr);
    }
    void TearDown() override
    {
        // A test that stops early may leave the file open, and the next one has to begin its own.
        if (IsSvgFileOpen()) EndSvgFile();
        DeleteDC(dc_);
        GraphDrawingTest::TearDown();
    }
    DrawContext* Make(uint8_t kind, int32_t start, int32_t end)
    {
        DrawContext* context = nullptr;
        CreateDrawContext(nullptr, context, dc_, table_, 200, 200);
        context->outputKind = kind;
        // Fixes the size of the decorations, on which the coordinates expected below depend.
        context->sampleModeFlag = 1;
        SetArrowStyles(context, start, end);
        return context;
    }
    // The element lines the drawing writes into an SVG file.
    template <typename Draw>
    std::string Svg(int32_t start, int32_t end, Draw draw)
    {
        const std::string path = qvtest::ConfigFolder() + "/line_ends.svg";
        // Widens the path unit by unit, which is right as long as the folder's name is ASCII.
        const std::u16string name(path.begin(), path.end());
        EXPECT_TRUE(BeginSvgFile(WideView(name.data(), static_cast<uint32_t>(name.size())), 200, 200));
        DrawContext* context = Make(kOutputSvg, start, end);
        draw(context);
        FreeDrawContext(context);
        EXPECT_TRUE(EndSvgFile());
        return qvtest::ReadFile(path);
    }
    HDC dc_ = nullptr;
};

TEST(ShortenSegmentEnd, MovesTowardTheOtherEnd)
{
    int32_t x = 0, y = 0;
    ShortenSegmentEnd(22, x, y, 100, 0); // 22 / 2.2 = 10
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 0);
    x = 50, y = 50;
    // A line straight down: the same ten units now go to y, and x stays.
    ShortenSegmentEnd(22, x, y, 50, 200);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 60);
}

TEST_F(LineEnds, OnlyDecoratedEndsAreShortenedAndBarsAreNot)
{
    struct Case {
        int32_t start, end;
        int32_t x1, x2;
    } cases[] = {
        {0, 0, 10, 100},   // nothing
        {7, 7, 10, 100},   // bars leave the line whole
        {8, 200, 10, 100}, // past the table: nothing
        {1, 0, 16, 100},   // sample size 13: 13 / 2.2 rounds to 6
        {0, 3, 10, 95},    // toward the start: trunc(-5.9 + 0.5)
        {6, 2, 16, 95},
    };
    for (const Case& c : cases) {
        DrawContext* context = Make(kOutputBitmap, c.start, c.end);
        int32_t x1 = 10, y1 = 50, x2 = 100, y2 = 50;
        // Both ends may be shortened here, so the styles alone decide. The 0.5 for rounding is
        // added before truncation whatever the sign, so the left end moves by six, from 10 to 16,
        // but the right end by five, from 100 to 95.
        ShortenForArrowHeads(context, x1, y1, x2, y2, true, true);
        EXPECT_EQ(x1, c.x1) << c.start << "/" << c.end;
        EXPECT_EQ(x2, c.x2) << c.start << "/" << c.end;
        FreeDrawContext(context);
    }
}

TEST_F(LineEnds, HeadsAreSymmetricAboutTheirLine)
{
    // Pointing right (14 long in sample mode) and pointing left (13).
    std::string right = Svg(0, kArrowSolidTriangle, [](DrawContext* c) { DrawLine(c, 10, 50, 100, 50, 11); });
    EXPECT_NE(right.find("<line x1='10' y1='50' x2='95' y2='50'"), std::string::npos) << right;
    // The outline starts at the middle of the base, goes by one barb to the tip at the line's true
    // end, and returns by the other barb. The shortened line ends at 95, inside the head, so no
    // gap shows and the tip stays sharp.
    EXPECT_NE(right.find("points='87,50 87,45 100,50 87,55 87,50 '"), std::string::npos) << right;
    std::string left = Svg(kArrowSolidTriangle, 0, [](DrawContext* c) { DrawLine(c, 10, 50, 100, 50, 11); });
    EXPECT_NE(left.find("points='23,50 23,55 10,50 23,45 23,50 '"), std::string::npos) << left;
    // Downward: the barbs mirror each other about x = 50.
    std::string down = Svg(0, kArrowHollowTriangle, [](DrawContext* c) { DrawLine(c, 50, 10, 50, 100, 11); });
    EXPECT_NE(down.find("points='50,88 55,88 50,100 45,88 50,88 '"), std::string::npos) << down;
    // A bar across the end, ten units long.
    std::string bar = Svg(0, kArrowBar, [](DrawContext* c) { DrawLine(c, 10, 50, 100, 50, 11); });
    // The bar stands at x = 100, five units to either side of the line, which a bar does not
    // shorten.
    EXPECT_NE(bar.find("<line x1='100' y1='45' x2='100' y2='55'"), std::string::npos) << bar;
}

TEST_F(LineEnds, FillsAndOutlinesOfTheDecorations)
{
    // Both colours are formatted as the writer does it, so they can be searched for in the file's
    // text.
    const std::string paper = Colour(GetPaletteColour(table_[21]));
    const std::string ink = Colour(GetPaletteColour(table_[11]));
    struct Case {
        int32_t style;
        const char* shape;
        bool hollow;
    } cases[] = {
        {kArrowSolidTriangle, "<polyline", false}, {kArrowHollowTriangle, "<polyline", true},
        {kArrowSolidDot, "<ellipse", false},      {kArrowHollowDot, "<ellipse", true},
        {kArrowSolidDiamond, "<polyline", false}, {kArrowHollowDiamond, "<polyline", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const std::string body = Svg(c.style, c.style, [](DrawContext* d) { DrawLine(d, 10, 50, 100, 60, 11); });
        // One line; each end a fill and an outline that has no heads of
        // its own.
        EXPECT_EQ(Count(body, "<line"), 1);
        // The conversion to std::string makes this compare the text and not two pointers.
        if (c.shape == std::string("<polyline")) {
            // Two ends, with a fill and an outline at each, make four. Outlines with heads of
            // their own would add more.
            EXPECT_EQ(Count(body, "<polyline"), 4) << body;
            EXPECT_EQ(Count(body, "fill:" + std::string(c.hollow ? paper : ink)), 2) << body;
        } else {
            // A dot may be written as either element, so the two counts are added: one for each
            // end.
            EXPECT_EQ(Count(body, "<ellipse") + Count(body, "<circle"), 2) << body;
            EXPECT_NE(body.find(c.hollow ? paper : ink), std::string::npos) << body;
        }
    }
}

TEST_F(LineEnds, APolylineIsDecoratedAtItsFirstAndLastPointsOnly)
{
    // A new memory context holds a monochrome bitmap of one pixel, so a colour bitmap is needed
    // before pixels can be read back.
    HBITMAP bitmap = CreateBitmap(120, 120, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc_, bitmap);
    const RECT all{0, 0, 120, 120};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawContext* context = Make(kOutputBitmap, kArrowSolidDiamond, kArrowSolidDiamond);
    // Goes right and then down, with its corner at (60, 60). The diamonds belong at (10, 60) and
    // (60, 110).
    POINT path[] = {{10, 60}, {60, 60}, {60, 110}};
    DrawPolyline(context, path, 3, 11);
    FreeDrawContext(context);
    const auto ink = [&](int x, int y) { return GetPixel(dc_, x, y) != RGB(255, 255, 255); };
    EXPECT_TRUE(ink(16, 63));  // the start diamond about (16, 60)
    EXPECT_TRUE(ink(63, 104)); // the end diamond about (60, 104)
    // This point and the next lie five pixels away from both segments, so ink there could come
    // just from a decoration at the corner.
    EXPECT_FALSE(ink(55, 65)); // nothing at the corner
    EXPECT_FALSE(ink(65, 55));
    // A bitmap cannot be deleted while it is selected, so the old one goes back first.
    SelectObject(dc_, old);
    DeleteObject(bitmap);
}

} // namespace
