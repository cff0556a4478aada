// The pixel walk of a line (LineDDA), which the grid uses for dotted lines,
// and the rectangles of a region (GetRegionData), which the selection
// highlight walks after combining regions.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi.h"

namespace {

// The defaulted comparison lets EXPECT_EQ compare whole vectors of points, order included.
struct Point {
    int x, y;
    bool operator==(const Point&) const = default;
};

// The callback has no state of its own: data carries the address of the vector that Walk owns.
void Collect(int x, int y, LPARAM data)
{
    reinterpret_cast<std::vector<Point>*>(data)->push_back({x, y});
}

std::vector<Point> Walk(int x0, int y0, int x1, int y1)
{
    std::vector<Point> points;
    // LineDDA makes its callbacks before it returns, so handing over the address of a local vector
    // works.
    EXPECT_TRUE(LineDDA(x0, y0, x1, y1, Collect, reinterpret_cast<LPARAM>(&points)));
    return points;
}

TEST(LineWalk, VisitsEveryPixelUpToTheEndPointLeftOut)
{
    struct Case {
        int x0, y0, x1, y1;
        std::vector<Point> expected;
    };
    // The walk steps along the longer axis. From (0, 0) to (-2, 1) that is two steps in x, and y,
    // halfway at the second, is already 1. A line that ends where it starts visits nothing.
    const Case cases[] = {
        {2, 5, 6, 5, {{2, 5}, {3, 5}, {4, 5}, {5, 5}}},
        {7, 3, 7, 0, {{7, 3}, {7, 2}, {7, 1}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
        {0, 0, -2, 1, {{0, 0}, {-1, 1}}},
        {4, 4, 4, 4, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Walk(c.x0, c.y0, c.x1, c.y1), c.expected) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    }
}

TEST(LineWalk, ASteepLineStepsOncePerRowAndAnEndlessOneIsRefused)
{
    const std::vector<Point> steep = Walk(0, 0, 2, 6);
    ASSERT_EQ(steep.size(), 6u);
    for (size_t i = 0; i < steep.size(); ++i) EXPECT_EQ(steep[i].y, static_cast<int>(i));
    // In the last row visited, y = 5, x is 5 * 2 / 6, about 1.67, which rounds to 2.
    EXPECT_EQ(steep.back().x, 2);
    // The line itself is ordinary; the refusal comes from the null callback.
    EXPECT_FALSE(LineDDA(0, 0, 5, 0, nullptr, 0));
}

TEST(RegionData, GivesTheSizeFirstThenTheRectanglesOfAnXor)
{
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(0, 0, 10, 14);
    // CombineRgn needs an existing region as its destination and replaces what it holds, so an
    // empty one will do.
    HRGN both = CreateRectRgn(0, 0, 0, 0);
    // The shared 10 by 10 square cancels out and leaves the strip from y 10 to 14, a single
    // rectangle and so a simple region.
    ASSERT_EQ(CombineRgn(both, a, b, RGN_XOR), SIMPLEREGION);
    const DWORD size = GetRegionData(both, 0, nullptr);
    ASSERT_EQ(size, sizeof(RGNDATAHEADER) + sizeof(RECT));
    std::vector<char> buffer(size);
    RGNDATA* data = reinterpret_cast<RGNDATA*>(buffer.data());
    EXPECT_EQ(GetRegionData(both, size - 1, data), size) << "too small: only the size";
    ASSERT_EQ(GetRegionData(both, size, data), size);
    EXPECT_EQ(data->rdh.nCount, 1u);
    const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
    EXPECT_EQ(r[0].left, 0);
    EXPECT_EQ(r[0].top, 10);
    EXPECT_EQ(r[0].right, 10);
    EXPECT_EQ(r[0].bottom, 14);

    // An L shape: two rectangles, top band first.
    HRGN c = CreateRectRgn(0, 0, 4, 4);
    HRGN d = CreateRectRgn(0, 0, 2, 2);
    // Taking the 2 by 2 corner out of the 4 by 4 square leaves (2, 0) to (4, 2) above (0, 2) to
    // (4, 4). The bounding box still reaches x = 4.
    ASSERT_EQ(CombineRgn(both, c, d, RGN_XOR), COMPLEXREGION);
    std::vector<char> more(GetRegionData(both, 0, nullptr));
    RGNDATA* shape = reinterpret_cast<RGNDATA*>(more.data());
    ASSERT_GT(GetRegionData(both, static_cast<DWORD>(more.size()), shape), 0u);
    EXPECT_EQ(shape->rdh.nCount, 2u);
    EXPECT_EQ(shape->rdh.rcBound.right, 4);
    EXPECT_EQ(GetRegionData(nullptr, 0, nullptr), 0u);
    for (HRGN h : {a, b, both, c, d}) DeleteObject(h);
}

} // namespace
