// Coordinates: MulDiv, mapping modes, mirrored layout, and the saturation
// of extreme device coordinates.
#include <gtest/gtest.h>

#include <climits>

#include "gdi_fixture.h"

using qvtest::Canvas;

// A half rounds away from zero whichever operand carries the sign: -5*3/2 = -7.5 gives -8, and
// -7*1/-2 = 3.5 gives 4. Two rows expect the failure answer -1: a zero divisor, and INT_MAX*2/1,
// whose quotient does not fit an int. INT_MAX*1/1 still fits and comes back whole.
TEST(Mapping, MulDivRoundsHalfAwayFromZero)
{
    struct Case {
        int a, b, c, expected;
    };
    // Exact quotients worked by hand: 10*96/72 = 13.33, 13*72/96 = 9.75,
    // 5*3/2 = 7.5, -5*3/2 = -7.5, 10*144/72 = 20.
    const Case cases[] = {{10, 96, 72, 13}, {13, 72, 96, 10}, {5, 3, 2, 8}, {-5, 3, 2, -8}, {5, -3, 2, -8},
                          {10, 144, 72, 20}, {1, 1, 0, -1}, {INT_MAX, 2, 1, -1}, {INT_MAX, 1, 1, INT_MAX},
                          {-7, 1, -2, 4}, {0, 5, 3, 0}};
    for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Mapping, MetricModesAndOrigins)
{
    Canvas canvas(200, 200);
    // The numbers below rest on 96 dots per inch: 100 units of MM_LOENGLISH are one inch, so 96
    // pixels.
    EXPECT_EQ(GetDeviceCaps(canvas.dc, LOGPIXELSY), 96);
    SetMapMode(canvas.dc, MM_LOENGLISH);
    // One inch is 100 units and 96 pixels; y grows upwards.
    POINT p{100, -100};
    LPtoDP(canvas.dc, &p, 1);
    EXPECT_EQ(p.x, 96);
    EXPECT_EQ(p.y, 96);
    // The point still holds device (96, 96), so this checks the way back, with the sign of y
    // restored.
    DPtoLP(canvas.dc, &p, 1);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, -100);
    // The extents can be set only in the anisotropic and isotropic modes, so the mode has to be
    // chosen before them.
    SetMapMode(canvas.dc, MM_ANISOTROPIC);
    SetWindowExtEx(canvas.dc, 1000, 1000, nullptr);
    SetViewportExtEx(canvas.dc, 100, 50, nullptr);
    SetViewportOrgEx(canvas.dc, 10, 20, nullptr);
    SetWindowOrgEx(canvas.dc, 100, 0, nullptr);
    // Device = (logical - window origin) * viewport extent / window extent + viewport origin: x is
    // (600-100)*100/1000+10 = 60, y is (400-0)*50/1000+20 = 40.
    p = {600, 400};
    LPtoDP(canvas.dc, &p, 1);
    EXPECT_EQ(p.x, 60);
    EXPECT_EQ(p.y, 40);
    // The isotropic mode keeps both axes at one scale by shrinking the longer viewport side: with
    // a square window, the 100 by 50 asked for becomes 50 by 50. The window extent goes first
    // because the viewport is fitted to it.
    SetMapMode(canvas.dc, MM_ISOTROPIC);
    SetWindowExtEx(canvas.dc, 1000, 1000, nullptr);
    SetViewportExtEx(canvas.dc, 100, 50, nullptr);
    SIZE ext;
    GetViewportExtEx(canvas.dc, &ext);
    EXPECT_EQ(ext.cx, 50);
    EXPECT_EQ(ext.cy, 50);
}

TEST(Mapping, ExtremeCoordinatesSaturateInsteadOfWrapping)
{
    Canvas canvas(50, 10);
    canvas.Fill(RGB(255, 255, 255));
    SetMapMode(canvas.dc, MM_ANISOTROPIC);
    SetWindowExtEx(canvas.dc, 1, 1, nullptr);
    SetViewportExtEx(canvas.dc, 1000, 1, nullptr);
    // 3,000,000 logical units are 3e9 device pixels: past the 32-bit range.
    // A wrapped value would lie left of the start and draw the wrong way.
    MoveToEx(canvas.dc, 0, 5, nullptr);
    // The current position is kept in logical units, so moving the origin after MoveToEx also
    // moves the start of the line: logical 0 now lies at device column 20.
    SetViewportOrgEx(canvas.dc, 20, 0, nullptr);
    EXPECT_TRUE(LineTo(canvas.dc, 3000000, 5));
    POINT p{3000000, 0};
    LPtoDP(canvas.dc, &p, 1);
    EXPECT_EQ(p.x, INT_MAX);
    p = {-3000000, 0};
    LPtoDP(canvas.dc, &p, 1);
    EXPECT_EQ(p.x, INT_MIN);
    // Back to one unit per pixel, so that GetPixel reads device columns. The viewport origin
    // outlives a change of mode and has to be reset by itself.
    SetMapMode(canvas.dc, MM_TEXT);
    SetViewportOrgEx(canvas.dc, 0, 0, nullptr);
    for (int x = 0; x < 20; ++x) EXPECT_EQ(GetPixel(canvas.dc, x, 5), RGB(255, 255, 255)) << x;
    for (int x = 20; x < 50; ++x) EXPECT_EQ(GetPixel(canvas.dc, x, 5), RGB(0, 0, 0)) << x;
    // Huge rectangles fill only what is visible, and fast.
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // The width, INT_MAX - INT_MIN, does not fit an int, so clipping has to come before any
    // subtraction in 32 bits. The bottom edge is exclusive: row 1 is the last one filled.
    const RECT huge{INT_MIN, 0, INT_MAX, 2};
    EXPECT_TRUE(FillRect(canvas.dc, &huge, red));
    EXPECT_EQ(GetPixel(canvas.dc, 49, 1), RGB(255, 0, 0));
    // The corners lie up to 4,000,000,000 apart, more than an int holds. Only the success of the
    // call is checked, not its pixels.
    const POINT far[3] = {{-2000000000, -2000000000}, {2000000000, 0}, {0, 2000000000}};
    HGDIOBJ old = SelectObject(canvas.dc, red);
    EXPECT_TRUE(Polygon(canvas.dc, far, 3));
    // A brush that is still selected cannot be deleted, so the old one goes back first.
    SelectObject(canvas.dc, old);
    DeleteObject(red);
}

TEST(Mapping, MirroredLayoutDrawsFromTheRight)
{
    Canvas canvas(10, 1);
    canvas.Fill(RGB(255, 255, 255));
    SetLayout(canvas.dc, LAYOUT_RTL);
    // The fill below covers this same pixel, so blue must be gone when logical column 0 is read
    // back.
    SetPixel(canvas.dc, 0, 0, RGB(0, 0, 255));
    const RECT r{0, 0, 3, 1};
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(canvas.dc, &r, green);
    DeleteObject(green);
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(0, 255, 0));
    // With the mirroring off, columns count from the left again. On ten columns logical x was
    // device 9 - x, so the rectangle's columns 0 to 2 are found at 9, 8 and 7, and column 6 stays
    // white.
    SetLayout(canvas.dc, 0);
    EXPECT_EQ(GetPixel(canvas.dc, 9, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 7, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 6, 0), RGB(255, 255, 255));
}

TEST(Mapping, ClippingRegionsAndBoxes)
{
    Canvas canvas(20, 20);
    canvas.Fill(RGB(255, 255, 255));
    RECT box;
    // With no clip set, the box is the whole canvas.
    EXPECT_EQ(GetClipBox(canvas.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 20);
    EXPECT_EQ(IntersectClipRect(canvas.dc, 5, 5, 15, 15), SIMPLEREGION);
    // A hole inside the rectangle leaves a shape that one rectangle can't describe, hence the
    // complex answer.
    EXPECT_EQ(ExcludeClipRect(canvas.dc, 8, 8, 10, 10), COMPLEXREGION);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const RECT all{0, 0, 20, 20};
    FillRect(canvas.dc, &all, black);
    EXPECT_EQ(GetPixel(canvas.dc, 4, 4), CLR_INVALID); // outside the clip: not readable through it
    // Dropping the clip makes every pixel readable again. The checks then take both sides of its
    // edges: right and bottom are exclusive, so 14 is painted and 15 is not, and the hole at 8
    // kept its white.
    SelectClipRgn(canvas.dc, nullptr);
    EXPECT_EQ(GetPixel(canvas.dc, 4, 4), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(canvas.dc, 5, 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 8, 8), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(canvas.dc, 14, 14), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 15, 15), RGB(255, 255, 255));
    // Clip rectangles and the clip box are both in logical units: the rectangle lies at device
    // columns 3 and 4, yet the box answers 0 to 2.
    SetViewportOrgEx(canvas.dc, 3, 0, nullptr);
    IntersectClipRect(canvas.dc, 0, 0, 2, 2);
    GetClipBox(canvas.dc, &box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 2);
}

TEST(Mapping, RegionsCombineAndAnswerHitTests)
{
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 5, 15, 15);
    // CombineRgn writes into a region that already exists, so an empty one is made first; each
    // case replaces what the last one left.
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    struct Case {
        int mode, kind;
        POINT in, outside;
    };
    // The squares overlap from 5 up to 10. The outside points are picked to tell the modes apart:
    // (14, 2) lies in the bounding box of the union but in neither square, and (6, 6) lies in
    // both, which RGN_XOR drops.
    const Case cases[] = {{RGN_AND, SIMPLEREGION, {6, 6}, {2, 2}},
                          {RGN_OR, COMPLEXREGION, {14, 14}, {14, 2}},
                          {RGN_XOR, COMPLEXREGION, {2, 2}, {6, 6}},
                          {RGN_DIFF, COMPLEXREGION, {2, 8}, {7, 7}}};
    for (const Case& c : cases) {
        EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.kind) << c.mode;
        EXPECT_TRUE(PtInRegion(out, c.in.x, c.in.y)) << c.mode;
        EXPECT_FALSE(PtInRegion(out, c.outside.x, c.outside.y)) << c.mode;
    }
    // The rounding cuts the corner pixel but leaves the middle of the top edge.
    HRGN round = CreateRoundRectRgn(0, 0, 20, 20, 10, 10);
    EXPECT_FALSE(PtInRegion(round, 0, 0));
    EXPECT_TRUE(PtInRegion(round, 10, 0));
    const POINT tri[3] = {{0, 0}, {10, 0}, {0, 10}};
    HRGN poly = CreatePolygonRgn(tri, 3, ALTERNATE);
    EXPECT_TRUE(PtInRegion(poly, 1, 1));
    EXPECT_FALSE(PtInRegion(poly, 8, 8));
    RECT box;
    EXPECT_EQ(GetRgnBox(poly, &box), COMPLEXREGION);
    // The slanted edge is x + y = 10. In row 0 the centre of pixel 8 gives 8.5 + 0.5 = 9 and is
    // inside, that of pixel 9 gives 10 and is not, so the exclusive right side is 9.
    EXPECT_EQ(box.right, 9); // pixel centres left of the slanted edge
    // A source handle that names no region makes the call answer ERROR.
    EXPECT_EQ(CombineRgn(out, a, reinterpret_cast<HRGN>(0x999), RGN_OR), ERROR);
    for (HRGN r : {a, b, out, round, poly}) DeleteObject(r);
}
