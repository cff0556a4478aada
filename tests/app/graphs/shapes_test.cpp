// Shapes, fills and patterns: the hit rules and codes, the hatch patterns
// painted in the fill colour from the shared resource library, fills that
// must draw nothing, and input no drawing may crash on.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "app/base/sorting.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/gdiplus_output.h"
#include "app/graphs/shapes.h"
#include "app/graphs/svg_writer.h"
#include "common/test_folder.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"
#include "platform/resources.h"
#include "tests/app/graphs/drawing_fixture.h"

namespace {

// Checks the painters of rectangles, bars, circles, polygons and backgrounds by drawing with them
// and looking at what is left behind. The fixture gives its tests a white 120 x 120 bitmap, and
// Make builds contexts on it from the style table of the base fixture. The tests then read back
// pixels, the hit code recorded in the context, or the text of an SVG file. A context is freed by
// the code that made it, before TearDown deletes the bitmap.
constexpr COLORREF kWhite = RGB(255, 255, 255);

class GraphShapes : public GraphDrawingTest {
protected:
    void SetUp() override
    {
        GraphDrawingTest::SetUp();
        const std::string shared = std::string(QV_BIN_DIR) + "/qvshared64.dll";
        // The library handle is global, so its old value is kept here and put back in TearDown;
        // otherwise later tests would be left with a freed module.
        saved_ = SharedResourceLibrary;
        SharedResourceLibrary = LoadLibraryW(std::u16string(shared.begin(), shared.end()).c_str());
        ASSERT_NE(SharedResourceLibrary, nullptr);
        dc_ = CreateCompatibleDC(nullptr);
        // 32 bits are asked for outright: a bitmap compatible with a fresh memory DC would be
        // monochrome, and the colour checks need exact pixels.
        bitmap_ = CreateBitmap(kSize, kSize, 1, 32, nullptr);
        old_ = SelectObject(dc_, bitmap_);
        Clear();
    }
    void TearDown() override
    {
        // A bitmap must not be deleted while it is selected into a DC, so the old one goes back
        // first.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
        // TearDown runs even after the assertion in SetUp has failed, and then there is no library
        // to free.
        if (SharedResourceLibrary != nullptr) FreeLibrary(SharedResourceLibrary);
        SharedResourceLibrary = saved_;
        GraphDrawingTest::TearDown();
    }
    void Clear()
    {
        const RECT all{0, 0, kSize, kSize};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    DrawContext* Make(uint8_t kind = kOutputBitmap, int32_t size = kSize)
    {
        DrawContext* context = nullptr;
        CreateDrawContext(nullptr, context, dc_, table_, size, size);
        if (context != nullptr) context->outputKind = kind;
        return context;
    }
    // Draws with the context in hit-test mode for the point (x, y) and returns the element code
    // recorded there, 0 when nothing was hit. A size above kSize changes only the dimensions given
    // to the context, not the bitmap.
    template <typename Draw>
    int32_t HitBy(int32_t x, int32_t y, Draw draw, int32_t size = kSize)
    {
        DrawContext* context = Make(kOutputBitmap, size);
        context->hitTestFlag = 1;
        context->hitX = x;
        context->hitY = y;
        draw(context);
        const int32_t hit = context->hitElement;
        FreeDrawContext(context);
        return hit;
    }
    // Counts the pixels that are not pure white, so 0 means that nothing was painted since the
    // last Clear.
    int32_t Ink()
    {
        int32_t ink = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) ink += GetPixel(dc_, x, y) != kWhite;
        return ink;
    }
    static constexpr int kSize = 120;
    HMODULE saved_ = nullptr;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// Corner tolerance 3 without a context; the edges by the line rule.
TEST(HitTestRectangle, EdgesAndCornerHandles)
{
    // Handles are 1 top left, 2 top right, 3 bottom left, 4 bottom right, and 0 for an edge away
    // from the corners. On the rectangle 10,10 to 100,60 the point (97, 10) is 3 from the right
    // corner and still gives 2, while (55, 64) lies 4 below the bottom edge and misses.
    struct Case {
        int32_t x, y;
        bool hit;
        int32_t handle;
    } cases[] = {
        {13, 10, true, 1}, {10, 13, true, 1}, {97, 10, true, 2}, {10, 57, true, 3}, {100, 61, true, 4},
        {55, 10, true, 0}, {100, 35, true, 0}, {55, 35, false, -1}, {55, 64, false, -1},
    };
    for (const Case& c : cases) {
        // Starts at -1, which must still be there after a miss.
        int32_t handle = -1;
        EXPECT_EQ(HitTestRectangle(nullptr, c.x, c.y, 10, 10, 100, 60, handle), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(handle, c.handle) << c.x << "," << c.y;
    }
}

TEST_F(GraphShapes, HitCodes)
{
    // Corners in either order; only the outline is hit.
    EXPECT_EQ(HitBy(5, 2, [](DrawContext* c) { DrawRectangle(c, 10, 20, 5, 2, 800, 11); }), 11);
    EXPECT_EQ(HitBy(20, 25, [](DrawContext* c) { DrawRectangle(c, 40, 50, 5, 2, 800, 11); }), 0);
    EXPECT_EQ(HitBy(5, 2, [](DrawContext* c) { DrawRectangle(c, 10, 20, 5, 2, -1, -1); }), 0);
    // The code reported is the last argument; with -1 there nothing is hit, even with 800 before
    // it.
    EXPECT_EQ(HitBy(5, 2, [](DrawContext* c) { DrawRectangle(c, 10, 20, 5, 2, 800, -1); }), 0);
    // A bar's code stays in 800..899 for every category.
    struct Bar {
        // The code is 800 plus the category modulo 100, taken as unsigned: -1 becomes 4294967295,
        // whose remainder is 95, hence 895 and not 899.
        int32_t category, code;
    } bars[] = {{0, 800}, {5, 805}, {99, 899}, {100, 800}, {101, 801}, {105, 805}, {-1, 895}};
    for (const Bar& b : bars)
        EXPECT_EQ(HitBy(30, 30, [&](DrawContext* c) { DrawPatternRectangle(c, 20, 20, 40, 40, b.category); }), b.code)
            << b.category;
    // The whole area of a styled shape is hit, also of an ellipse.
    EXPECT_EQ(HitBy(21, 21, [](DrawContext* c) { DrawStyledShape(c, true, 20, 20, 40, 40, 0, 11, 1000, 803, 2); }), 803);
    // (21, 21) is about 12.7 from the centre (30, 30), so outside an inscribed circle of radius
    // 10, yet it counts because the bounding box decides. With -1 in place of 803 the code falls
    // back to 11.
    EXPECT_EQ(HitBy(21, 21, [](DrawContext* c) { DrawStyledShape(c, false, 20, 20, 40, 40, 0, 11, 1000, -1, 2); }), 11);
    EXPECT_EQ(HitBy(41, 21, [](DrawContext* c) { DrawStyledShape(c, false, 20, 20, 40, 40, 0, 11, 1000, 803, 2); }), 0);
    // A circle on a 520 x 520 drawing at line width 1 (device width 1): a
    // hit needs |d - r| < 1.
    auto circle = [&](int32_t x, int32_t y) {
        return HitBy(x, y, [](DrawContext* c) { DrawCircle(c, 60, 60, 20, 11, 800); }, 520);
    };
    // The three points are 20, 21 and 0 from the centre, so |d - r| is 0, 1 and 20; only the first
    // is below 1.
    EXPECT_EQ(circle(80, 60), 11);
    EXPECT_EQ(circle(81, 60), 0);
    EXPECT_EQ(circle(60, 60), 0);
    // Polygons and backgrounds are never hit.
    const POINT square[] = {{20, 20}, {40, 20}, {40, 40}, {20, 40}};
    EXPECT_EQ(HitBy(30, 30, [&](DrawContext* c) { FillPolygon(c, 4, square, 0, 11); }), 0);
    EXPECT_EQ(HitBy(30, 30, [&](DrawContext* c) { FillBackground(c, 0, 0, 100, 100, 7); }), 0);
}

TEST_F(GraphShapes, HatchesPaintTheFillColourOverTheBackground)
{
    // Category 2: pattern 1, lines every 8 rows from the bar's top.
    table_[1002] = 1;
    // Takes a colour number other than the one in entry 21, so that the hatch differs from it.
    table_[802] = table_[21] == 5 ? 6 : 5;
    DrawContext* context = Make();
    const COLORREF fill = GetElementColour(context, 802);
    DrawPatternRectangle(context, 20, 20, 80, 80, 2);
    // Lines fall on rows 28, 36, 44 and so on to 68. The loop stays 4 rows clear of the bar's top
    // and bottom, where an outline could disturb the count.
    for (int y = 24; y < 76; ++y) EXPECT_EQ(GetPixel(dc_, 50, y), (y - 20) % 8 == 0 ? fill : kWhite) << y;
    // The same pattern in a polygon, anchored at its first point.
    Clear();
    const POINT square[] = {{10, 13}, {100, 13}, {100, 90}, {10, 90}};
    FillPolygon(context, 4, square, 1002, 802);
    for (int y = 16; y < 88; ++y) EXPECT_EQ(GetPixel(dc_, 50, y), (y - 13) % 8 == 0 ? fill : kWhite) << y;
    // A pattern number past the last wraps round to one that exists.
    Clear();
    table_[1002] = static_cast<uint8_t>(kPatternCount + 1);
    // Written to the context as well, because it was made before the entry changed.
    context->styleTable[1002] = table_[1002];
    DrawPatternRectangle(context, 20, 20, 80, 80, 2);
    // The wrapped number must behave as pattern 1 did: row 28 is 8 below the top and has a line,
    // row 30 has none.
    EXPECT_EQ(GetPixel(dc_, 50, 28), fill);
    EXPECT_EQ(GetPixel(dc_, 50, 30), kWhite);
    FreeDrawContext(context);
}

TEST_F(GraphShapes, FillsThatDrawNothing)
{
    const POINT square[] = {{20, 20}, {40, 20}, {40, 40}, {20, 40}};
    DrawContext* context = Make();
    // In turn: no pattern, too few points for an area, no point array, no element codes, and radii
    // of zero and below.
    FillPolygon(context, 4, square, 0, kNoPattern);
    FillPolygon(context, 2, square, 0, 11);
    FillPolygon(context, 4, nullptr, 0, 11);
    DrawRectangle(context, 10, 10, 50, 50, -1, -1);
    DrawStyledShape(context, true, 10, 10, 50, 50, 0, -1, 0, -1, 2);
    DrawCircle(context, 60, 60, 0, 11, 11);
    DrawCircle(context, 60, 60, -5, 11, 11);
    EXPECT_EQ(Ink(), 0);
    // A black-and-white printer gets no background.
    context->outputKind = kOutputPrinter;
    context->colourFlag = 0;
    FillBackground(context, 0, 0, kSize, kSize, 11);
    EXPECT_EQ(Ink(), 0);
    FreeDrawContext(context);
}

TEST_F(GraphShapes, SvgOutputOfFillsAndBars)
{
    const std::string path = qvtest::ConfigFolder() + "/shapes.svg";
    const std::u16string name(path.begin(), path.end());
    // The SVG file has to be open before anything draws and closed before it is read back.
    ASSERT_TRUE(BeginSvgFile(WideView(name.data(), static_cast<uint32_t>(name.size())), kSize, kSize));
    // Gives the bar of category 3 a hatch, by entry 1000 + 3, so that its absence from the output
    // means something.
    table_[1003] = 4;
    DrawContext* context = Make(kOutputSvg);
    const POINT triangle[] = {{20, 20}, {40, 20}, {30, 40}};
    FillPolygon(context, 3, triangle, 0, 11);
    DrawPatternRectangle(context, 50, 50, 60, 90, 3);
    FillBackground(context, 10, 10, 20, 20, 7);
    FreeDrawContext(context);
    ASSERT_TRUE(EndSvgFile());
    const std::string body = qvtest::ReadFile(path);
    // A solid polygon is a filled polyline; a hatched bar a rectangle
    // without its hatch; the background the whole drawing.
    EXPECT_NE(body.find("<polyline points='20,20 40,20 30,40 ' style='fill:#"), std::string::npos) << body;
    // The bar is given by corners but written by size: 60 - 50 = 10 wide and 90 - 50 = 40 high.
    EXPECT_NE(body.find("<rect x='50' y='50' width='10' height='40'"), std::string::npos) << body;
    EXPECT_NE(body.find("<rect x='0' y='0' width='120' height='120'"), std::string::npos) << body;
}

TEST_F(GraphShapes, FarOffShapesDoNotCrash)
{
    for (uint8_t kind : {kOutputBitmap, kOutputScreen}) {
        DrawContext* context = Make(kind);
        // Differences such as INT_MAX - INT_MIN do not fit in 32 bits, so these shapes strain
        // every width and radius calculation.
        DrawCircle(context, INT_MAX, INT_MIN, INT_MAX, 11, 800);
        DrawRectangle(context, INT_MIN, INT_MIN, INT_MAX, INT_MAX, -1, 11);
        DrawPatternRectangle(context, INT_MIN, 0, INT_MAX, 10, 7);
        DrawStyledShape(context, true, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 11, 1000, 800, 2);
        const POINT wild[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {0, INT_MAX}};
        FillPolygon(context, 3, wild, 0, 11);
        FreeDrawContext(context);
    }
    SUCCEED();
}

} // namespace
