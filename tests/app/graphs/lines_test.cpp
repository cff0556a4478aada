// Lines and polylines: clipping against the plot area worked by hand, the
// hit rules, thinning against the rule it stands for, series-code folding,
// the inverted screen lines and input no drawing may crash on.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/lines.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"
#include "tests/app/graphs/drawing_fixture.h"

namespace {

class GraphLines : public GraphDrawingTest {
protected:
    void SetUp() override
    {
        GraphDrawingTest::SetUp();
        // The codes the tests draw stand out from the background.
        uint8_t ink = 0;
        while (ink == table_[7] || ink == table_[21]) ++ink;
        for (int code : {11, 700, 705, 751, 850, 1650, 1750, 1651, 2151}) table_[code] = ink;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateBitmap(kSize, kSize, 1, 32, nullptr);
        old_ = SelectObject(dc_, bitmap_);
        const RECT all{0, 0, kSize, kSize};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    void TearDown() override
    {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
        GraphDrawingTest::TearDown();
    }
    DrawContext* Make(uint8_t kind = kOutputBitmap)
    {
        DrawContext* context = nullptr;
        CreateDrawContext(nullptr, context, dc_, table_, kSize, kSize);
        if (context != nullptr) {
            context->outputKind = kind;
            context->clipLeft = 10;
            context->clipRight = 100;
            context->clipTop = 20;
            context->clipBottom = 80;
        }
        return context;
    }
    // The element hit at (x, y) by the drawing.
    template <typename Draw>
    int32_t HitBy(int32_t x, int32_t y, Draw draw)
    {
        DrawContext* context = Make();
        context->hitTestFlag = 1;
        context->hitX = x;
        context->hitY = y;
        draw(context);
        const int32_t hit = context->hitElement;
        FreeDrawContext(context);
        return hit;
    }
    int32_t Ink()
    {
        int32_t ink = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) ink += GetPixel(dc_, x, y) != RGB(255, 255, 255);
        return ink;
    }
    static constexpr int kSize = 120;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// The clip rectangle is x 10..100, y 20..80 (top to bottom). Each result
// worked by hand from the cutting steps: m = dy / dx, b = y2 - x2 m, a cut
// end at x gets y = trunc(0.5 + b + x m), at y gets x = trunc(0.5 + (y -
// b) / m).
TEST_F(GraphLines, ClipSegmentOnEachSideAndCorner)
{
    struct Case {
        const char* what;
        int32_t in[4];
        bool rejected;
        int32_t out[4];
    } cases[] = {
        {"inside", {20, 30, 90, 70}, false, {20, 30, 90, 70}},
        {"across the left side", {0, 50, 50, 50}, false, {10, 50, 50, 50}},
        {"across the right side", {50, 40, 150, 40}, false, {50, 40, 100, 40}},
        {"across the top", {50, 0, 50, 50}, false, {50, 20, 50, 50}},
        {"across the bottom", {60, 50, 60, 200}, false, {60, 50, 60, 80}},
        {"both sides at once", {0, 60, 300, 60}, false, {10, 60, 100, 60}},
        {"slanting across the left", {0, 30, 20, 50}, false, {10, 40, 20, 50}},
        {"slanting across left and top", {0, 0, 40, 40}, false, {20, 20, 40, 40}},
        {"into the bottom right corner", {90, 70, 130, 110}, false, {90, 70, 100, 80}},
        {"slanting in from below", {50, 100, 70, 60}, false, {60, 80, 70, 60}},
        // Past the top-left corner without entering: not rejected, and
        // moved onto the line of the top edge.
        {"outside a corner", {0, 25, 25, 0}, false, {5, 20, 5, 20}},
        {"left of the rectangle", {0, 30, 5, 70}, true, {}},
        {"right of it", {101, 30, 200, 70}, true, {}},
        {"above it", {20, 0, 90, 19}, true, {}},
        {"below it", {20, 81, 90, 200}, true, {}},
    };
    DrawContext* context = Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t x1 = c.in[0], y1 = c.in[1], x2 = c.in[2], y2 = c.in[3];
        EXPECT_EQ(IsSegmentRejected(context, x1, y1, x2, y2), c.rejected);
        if (c.rejected) continue;
        ClipSegment(context, x1, y1, x2, y2);
        EXPECT_EQ(x1, c.out[0]);
        EXPECT_EQ(y1, c.out[1]);
        EXPECT_EQ(x2, c.out[2]);
        EXPECT_EQ(y2, c.out[3]);
    }
    FreeDrawContext(context);
}

TEST_F(GraphLines, ClippedDrawingStopsAtTheFrame)
{
    DrawContext* context = Make();
    DrawClippedLine(context, 0, 30, 5, 70, 11); // wholly left
    EXPECT_EQ(Ink(), 0);
    DrawClippedLine(context, 50, 50, 5000, 50, 11);
    EXPECT_NE(GetPixel(dc_, 99, 50), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc_, 103, 50), RGB(255, 255, 255));
    // Leading and trailing segments outside go; the ends are cut.
    POINT path[] = {{0, 0}, {5, 10}, {0, 50}, {50, 50}, {60, 200}, {70, 300}};
    int32_t count = 6;
    TrimPolylineToClip(context, path, count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(path[0].x, 10);
    EXPECT_EQ(path[0].y, 50);
    EXPECT_EQ(path[2].y, 80);
    EXPECT_EQ(path[2].x, 52); // m = 15, b = -700: trunc(0.5 + 780 / 15)
    // Every segment on one outer side: one point is left, nothing drawn.
    POINT outside[] = {{0, 30}, {5, 40}, {5, 90}, {200, 95}, {300, 10}};
    count = 5;
    TrimPolylineToClip(context, outside, count);
    EXPECT_LT(count, 2);
    FreeDrawContext(context);
}

// Tolerance 2 without a context; vertical first, so a point is vertical.
TEST(HitTestLine, TolerancesAndHandles)
{
    struct Case {
        int32_t x, y, x1, y1, x2, y2;
        bool hit;
        int32_t handle;
    } cases[] = {
        {12, 10, 10, 10, 10, 50, true, 0},  // 2 beside a vertical line
        {13, 10, 10, 10, 10, 50, false, -1},
        {11, 11, 10, 10, 10, 50, true, 1},  // within 1 of the first end
        {10, 49, 10, 10, 10, 50, true, 4},
        {10, 53, 10, 10, 10, 50, false, -1},
        {30, 42, 10, 40, 90, 40, true, 0},  // horizontal
        {30, 43, 10, 40, 90, 40, false, -1},
        {50, 25, 0, 0, 100, 50, true, 0},   // on a slanting line
        {50, 29, 0, 0, 100, 50, true, 0},   // 4 off: tolerance + 2
        {50, 30, 0, 0, 100, 50, false, -1},
        {7, 5, 5, 5, 5, 5, true, 0},        // a single point
        {5, 8, 5, 5, 5, 5, false, -1},
    };
    for (const Case& c : cases) {
        int32_t handle = -1;
        EXPECT_EQ(HitTestLine(nullptr, c.x, c.y, c.x1, c.y1, c.x2, c.y2, handle), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(handle, c.handle) << c.x << "," << c.y;
    }
    // Far-apart ends neither overflow nor hit everything.
    int32_t handle = -1;
    EXPECT_FALSE(HitTestLine(nullptr, 0, 0, INT_MIN, INT_MIN + 1, INT_MAX, INT_MIN, handle));
    EXPECT_TRUE(HitTestLine(nullptr, INT_MAX, INT_MAX, INT_MAX, INT_MIN, INT_MAX, INT_MAX, handle));
}

// The rule thinning stands for: remove one point at a time, moving the rest
// down, as many passes as the limits allow.
void ThinByShifting(std::vector<POINT>& points)
{
    int32_t count = static_cast<int32_t>(points.size());
    for (int32_t pass = 0; pass < 11 && count >= 3; ++pass) {
        int32_t removed = 0;
        int32_t i = 0;
        while (count >= 3 && i <= count - 3) {
            const POINT &a = points[i], &b = points[i + 1], &c = points[i + 2];
            if (b.x == (a.x + static_cast<double>(c.x)) / 2 && b.y == (a.y + static_cast<double>(c.y)) / 2) {
                points.erase(points.begin() + i + 1);
                --count;
                ++removed;
            } else {
                ++i;
            }
        }
        if (removed == 0) break;
    }
    points.resize(count);
}

bool Same(const std::vector<POINT>& a, const POINT* b, int32_t count)
{
    if (static_cast<int32_t>(a.size()) != count) return false;
    for (int32_t i = 0; i < count; ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
}

TEST(ThinPolyline, RemovesExactMidpointsAsOnePointAtATime)
{
    POINT even[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    int32_t count = 5;
    ThinPolyline(even, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(even[1].x, 4);
    POINT uneven[] = {{0, 0}, {1, 0}, {3, 0}};
    count = 3;
    ThinPolyline(uneven, count);
    EXPECT_EQ(count, 3);
    POINT two[] = {{0, 0}, {0, 0}};
    count = 2;
    ThinPolyline(two, count);
    EXPECT_EQ(count, 2);

    // Random walks with steps from a small set, so that midpoints, repeats
    // and reversals come often; and one even run longer than 11 passes
    // can thin.
    std::mt19937 random(20261218);
    std::vector<std::vector<POINT>> paths;
    for (int n : {3, 4, 7, 50, 400, 3000}) {
        for (int k = 0; k < 20; ++k) {
            std::vector<POINT> path(n);
            std::uniform_int_distribution<int> step(-1, 1);
            LONG x = 0, y = 0;
            for (POINT& p : path) {
                p = {x, y};
                x += step(random) + 1;
                y += k % 2 ? step(random) : 0;
            }
            paths.push_back(path);
        }
    }
    std::vector<POINT> run(8193);
    for (int i = 0; i < 8193; ++i) run[i] = {i, 2 * i};
    paths.push_back(run);
    for (const std::vector<POINT>& path : paths) {
        std::vector<POINT> expected = path;
        ThinByShifting(expected);
        std::vector<POINT> thinned = path;
        int32_t n = static_cast<int32_t>(thinned.size());
        ThinPolyline(thinned.data(), n);
        ASSERT_TRUE(Same(expected, thinned.data(), n)) << "a path of " << path.size() << " points";
    }
    // 8,192 even steps halve in each pass: 11 passes leave 4 of them.
    int32_t n = static_cast<int32_t>(run.size());
    ThinPolyline(run.data(), n);
    EXPECT_EQ(n, 5);
}

TEST_F(GraphLines, SeriesCodesFoldIntoTheirBlock)
{
    // 850 names series 150 of block 700, the colour of entry 751.
    EXPECT_EQ(HitBy(40, 40, [](DrawContext* c) { DrawLine(c, 10, 40, 90, 40, 850); }), 751);
    EXPECT_EQ(HitBy(40, 40, [](DrawContext* c) { DrawLine(c, 10, 40, 90, 40, -850); }), 850);
    EXPECT_EQ(HitBy(40, 40, [](DrawContext* c) { DrawLineEx(c, 10, 40, 90, 40, 2250, true); }), 2151);
    POINT path[] = {{10, 40}, {90, 40}, {90, 90}};
    auto polyline = [&](int32_t count, int32_t code) {
        return HitBy(90, 60, [&](DrawContext* c) {
            POINT copy[3] = {path[0], path[1], path[2]};
            DrawPolyline(c, copy, count, code);
        });
    };
    EXPECT_EQ(polyline(3, 850), kFoldedSeriesHit);
    EXPECT_EQ(polyline(3, 1650), 1650); // within its block: not folded
    EXPECT_EQ(polyline(3, 1750), kFoldedSeriesHit);
    EXPECT_EQ(polyline(-3, 850), 850);
    EXPECT_EQ(polyline(3, 11), 11);
    for (int32_t count : {0, 1, -1}) EXPECT_EQ(polyline(count, 11), 0) << count;
    // A line in the background's entry is neither drawn nor hit.
    table_[11] = table_[21];
    EXPECT_EQ(HitBy(40, 40, [](DrawContext* c) { DrawLine(c, 10, 40, 90, 40, 11); }), 0);
    DrawContext* context = Make();
    DrawLine(context, 10, 40, 90, 40, 11);
    FreeDrawContext(context);
    EXPECT_EQ(Ink(), 0);
}

TEST_F(GraphLines, LongPolylinesAreDrawnWithoutGaps)
{
    // A zigzag of 2,500 points that thinning cannot shorten, drawn in
    // pieces; every column it spans has ink.
    std::vector<POINT> zigzag(2500);
    for (int i = 0; i < 2500; ++i) zigzag[i] = {5 + i * 110 / 2500, 60 + (i % 2 ? 3 : -3) + (i % 7)};
    DrawContext* context = Make();
    DrawPolyline(context, zigzag.data(), 2500, 11);
    FreeDrawContext(context);
    for (int x = 6; x < 114; ++x) {
        bool ink = false;
        for (int y = 50; y < 75 && !ink; ++y) ink = GetPixel(dc_, x, y) != RGB(255, 255, 255);
        EXPECT_TRUE(ink) << "column " << x;
    }
}

TEST_F(GraphLines, DegenerateAndFarOffPointsDrawWhatIsDrawable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (uint8_t kind : {kOutputBitmap, kOutputScreen}) {
        DrawContext* context = Make(kind);
        POINT wild[] = {{DeviceUnits(nan), DeviceUnits(nan)}, {DeviceUnits(inf), 50}, {DeviceUnits(-inf), 60},
                        {INT_MAX, INT_MIN},  {INT_MIN, INT_MAX},          {30, 30},
                        {30, 30},            {30, 30},                    {60, 60}};
        DrawPolyline(context, wild, 9, 11);
        POINT wildToo[] = {{DeviceUnits(nan), DeviceUnits(nan)}, {DeviceUnits(inf), 50}, {DeviceUnits(-inf), 60},
                           {INT_MAX, INT_MIN},  {INT_MIN, INT_MAX},          {30, 30}};
        DrawClippedPolyline(context, wildToo, 6, 11);
        POINT same[] = {{40, 40}, {40, 40}, {40, 40}};
        DrawPolyline(context, same, 3, 11);
        DrawLine(context, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 11);
        DrawClippedLine(context, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 11);
        DrawClippedLine(context, INT_MIN, 0, INT_MAX, 1, 11);
        DrawPolyline(context, nullptr, 5, 11);
        FreeDrawContext(context);
    }
    // The diagonal through the clip rectangle is there.
    EXPECT_NE(GetPixel(dc_, 50, 50), RGB(255, 255, 255));
}

TEST_F(GraphLines, LinesTowardFarPointsKeepTheirDirection)
{
    // Toward a point 2^30 off at a slope of one half: the line passes
    // (100, 80), not the diagonal a per-coordinate limit would bend it to.
    const auto inkNear = [&](int x, int y) {
        for (int d = -1; d <= 1; ++d)
            if (GetPixel(dc_, x, y + d) != RGB(255, 255, 255)) return true;
        return false;
    };
    DrawContext* context = Make();
    DrawLine(context, 60, 60, 1073741823, 536870941, 11);
    EXPECT_TRUE(inkNear(100, 80));
    EXPECT_FALSE(inkNear(100, 100));
    const RECT all{0, 0, kSize, kSize};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    POINT path[] = {{10, 10}, {60, 60}, {1073741823, 536870941}};
    DrawPolyline(context, path, 3, 11);
    EXPECT_TRUE(inkNear(30, 30));
    EXPECT_TRUE(inkNear(100, 80));
    EXPECT_FALSE(inkNear(100, 100));
    FreeDrawContext(context);
}

TEST_F(GraphLines, InvertedLinesRestoreTheScreenWhenDrawnTwice)
{
    DrawContext* context = Make(kOutputScreen);
    DrawInvertedLine(context, 10, 30, 100, 30, 0, 1, RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc_, 50, 30), RGB(0, 0, 0)); // white inverted
    DrawInvertedFrame(context, 20, 20, 60, 60, 0, 1, RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc_, 20, 40), RGB(0, 0, 0));
    DrawInvertedLine(context, 10, 30, 100, 30, 0, 1, RGB(0, 0, 0));
    DrawInvertedFrame(context, 20, 20, 60, 60, 0, 1, RGB(0, 0, 0));
    EXPECT_EQ(Ink(), 0);
    // Other outputs draw nothing.
    context->outputKind = kOutputBitmap;
    DrawInvertedSeriesLine(context, 10, 30, 100, 30, 2.0, 700);
    EXPECT_EQ(Ink(), 0);
    FreeDrawContext(context);
    // The hit of a folded series line, and of one unfolded.
    auto series = [&](int32_t code) {
        DrawContext* c = Make(kOutputScreen);
        c->hitTestFlag = 1;
        c->hitX = 50;
        c->hitY = 30;
        DrawInvertedSeriesLine(c, 10, 30, 100, 30, 1.0, code);
        const int32_t hit = c->hitElement;
        FreeDrawContext(c);
        return hit;
    };
    EXPECT_EQ(series(850), kFoldedSeriesHit);
    EXPECT_EQ(series(-705), 705);
}

} // namespace
