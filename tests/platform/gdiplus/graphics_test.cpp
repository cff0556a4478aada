// Antialiased drawing on exact pixels: which pixels each shape takes with
// and without smoothing, the state a graphics object keeps, and the
// refusals of bad arguments and of calls outside a session.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/gdi_fixture.h"
#include "platform/gdiplus.h"

using namespace Gdiplus;
using qvtest::Canvas;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
// The same colour as kInkArgb below, in the form GetPixel returns. Shapes are drawn with the one
// and checked against the other, so the two must change together.
constexpr COLORREF kInk = RGB(0x20, 0x40, 0xC0);
const Color kInkArgb(255, 0x20, 0x40, 0xC0);

// Opens a GDI+ session for each test and closes it afterwards. Graphics objects, pens and brushes
// are locals of the test body, so they are gone before TearDown ends the session.
class GdiplusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GdiplusStartupInput input;
        input.SuppressExternalCodecs = TRUE;
        ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Ok);
    }
    void TearDown() override { GdiplusShutdown(token_); }
    ULONG_PTR token_ = 0;
};

// True for a pixel that is neither background nor full ink, such as the blend smoothing leaves
// where a shape covers a pixel in part.
bool IsGrey(COLORREF c) { return c != kWhite && c != kInk; }

// ---- Pixel table ------------------------------------------------------

struct PixelCase {
    const char* name;
    // A plain function pointer, so each scene is a function that takes only the graphics object.
    void (*draw)(Graphics& g);
    int x, y;
    // Partial accepts any blend, since the exact shade is not part of the test.
    enum Expect { Ink, White, Partial } expect;
};

// Also used by the test for crisp lines, which relies on the smoothing mode set here staying in
// force for its own line.
void HorizontalCrisp(Graphics& g)
{
    g.SetSmoothingMode(SmoothingModeNone);
    Pen pen(kInkArgb, 1.0f);
    g.DrawLine(&pen, 2, 10, 30, 10);
}
void DiagonalSmooth(Graphics& g)
{
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    Pen pen(kInkArgb, 1.0f);
    // The line falls 15 rows over 28 columns. At x 16 it is at y = 2 + 14 * 15 / 28 = 9.5, between
    // two rows, so pixel (16, 9) is covered only in part.
    g.DrawLine(&pen, 2, 2, 30, 17);
}
// An outline of radius 12 (the box of the radius plus the pen width) and a
// filled disc of radius 10 around (20, 20).
void CircleOutline(Graphics& g)
{
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    Pen pen(kInkArgb, 2.0f);
    // The box from 8 to 32 gives radius 12 around (20, 20), and a pen of width 2 inks the ring
    // from radius 11 to 13. Pixel (32, 20) lies in it; (29, 20) is still inside the hole.
    g.DrawEllipse(&pen, 8.0f, 8.0f, 24.0f, 24.0f);
}
void Disc(Graphics& g)
{
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    SolidBrush brush(kInkArgb);
    g.FillEllipse(&brush, 10.0f, 10.0f, 20.0f, 20.0f);
}
void CrispFill(Graphics& g)
{
    g.SetSmoothingMode(SmoothingModeNone);
    SolidBrush brush(kInkArgb);
    // Starts at 4 and is 10 wide, so it takes pixels 4 to 13 and leaves 14 in both directions.
    g.FillRectangle(&brush, 4.0f, 4.0f, 10.0f, 10.0f);
}
// Coordinates far beyond the surface saturate instead of wrapping round
// onto it.
void UnsetCorner(Graphics& g)
{
    SolidBrush brush(kInkArgb);
    Pen pen(kInkArgb, 3.0f);
    // As a float this number rounds up to 2147483648, one more than a 32-bit signed integer can
    // hold, so a plain conversion would overflow.
    g.FillRectangle(&brush, 2147483647.0f, 4.0f, 100.0f, 10.0f);
    g.DrawRectangle(&pen, 2147483647.0f, 4.0f, 100.0f, 10.0f);
    // The far left, with a negative width that leads further away still.
    g.FillRectangle(&brush, -2147483647.0f, 4.0f, -100.0f, 10.0f);
}
void HugeFill(Graphics& g)
{
    SolidBrush brush(kInkArgb);
    // Both edges are outside the 32-bit range on opposite sides, yet the surface between them has
    // to be filled.
    g.FillRectangle(&brush, -3e9f, -3e9f, 6e9f, 6e9f);
}
void Dashed(Graphics& g)
{
    g.SetSmoothingMode(SmoothingModeNone);
    Pen pen(kInkArgb, 2.0f);
    // Dash lengths are counted in pen widths, so the width of 2 set above also scales the pattern.
    pen.SetDashStyle(DashStyleDash);
    g.DrawLine(&pen, 0, 20, 39, 20); // dashes of 6 pixels, gaps of 2
}
void Rotated(Graphics& g)
{
    g.SetSmoothingMode(SmoothingModeNone);
    g.RotateTransform(90.0f); // (x, y) lands at (-y, x)
    SolidBrush brush(kInkArgb);
    // Corners (10, -30) and (15, -25) turn into device columns 25 to 30 and rows 10 to 15, so (27,
    // 12) is ink. Without the rotation the rectangle would lie above the surface.
    g.FillRectangle(&brush, 10.0f, -30.0f, 5.0f, 5.0f);
}
void Clipped(Graphics& g)
{
    // Takes pixels 10 to 14 in both directions. The fill is much larger, so only the clip can keep
    // (16, 12) white.
    g.SetClip(Rect(10, 10, 5, 5));
    SolidBrush brush(kInkArgb);
    g.FillRectangle(&brush, 0.0f, 0.0f, 40.0f, 40.0f);
}
void SavedAndRestored(Graphics& g)
{
    g.SetSmoothingMode(SmoothingModeNone);
    const GraphicsState state = g.Save();
    g.RotateTransform(45.0f);
    // A turn and a clip of one pixel: if Restore failed to undo either, the square at (30, 30)
    // would not reach its place.
    g.SetClip(Rect(0, 0, 1, 1));
    g.Restore(state);
    SolidBrush brush(kInkArgb);
    g.FillRectangle(&brush, 30.0f, 30.0f, 4.0f, 4.0f);
}
// Two squares the same way round: winding fills the inner one, the
// alternate rule leaves it empty.
void NestedSquares(Graphics& g, FillMode mode)
{
    g.SetSmoothingMode(SmoothingModeNone);
    GraphicsPath path(mode);
    const Point outer[4] = {{2, 2}, {38, 2}, {38, 38}, {2, 38}};
    const Point inner[4] = {{12, 12}, {28, 12}, {28, 28}, {12, 28}};
    // Both squares go into one path, because the fill mode decides only about overlaps within a
    // path. At (20, 20) the winding number is 2, which is not zero and so filled, but the number
    // of edges crossed is even, so the alternate rule leaves it empty.
    path.AddPolygon(outer, 4);
    path.AddPolygon(inner, 4);
    SolidBrush brush(kInkArgb);
    g.FillPath(&brush, &path);
}
// The table takes functions of one argument, so the fill mode is fixed in two small wrappers.
void Winding(Graphics& g) { NestedSquares(g, FillModeWinding); }
void Alternate(Graphics& g) { NestedSquares(g, FillModeAlternate); }
void BezierArc(Graphics& g)
{
    g.SetSmoothingMode(SmoothingModeNone);
    GraphicsPath path(FillModeWinding);
    const Point p[4] = {{0, 30}, {10, 0}, {30, 0}, {39, 30}};
    // One start point and three more for the single curve. Half way along it is at x = (0 + 30 +
    // 90 + 39) / 8 = 19.9 and y = (30 + 0 + 0 + 30) / 8 = 7.5, which is why the table looks for
    // ink at (20, 7).
    path.AddBeziers(p, 4);
    Pen pen(kInkArgb, 2.0f);
    g.DrawPath(&pen, &path);
}

// Each row draws its scene afresh and looks at one pixel. Pairs on both sides of an edge, such as
// 13 and 14 for the crisp fill, pin the edge to the exact pixel.
const PixelCase kPixelCases[] = {
    {"horizontal line takes its row", HorizontalCrisp, 15, 10, PixelCase::Ink},
    {"horizontal line leaves the row above", HorizontalCrisp, 15, 9, PixelCase::White},
    {"horizontal line leaves the row below", HorizontalCrisp, 15, 11, PixelCase::White},
    {"horizontal line starts at its first point", HorizontalCrisp, 2, 10, PixelCase::Ink},
    {"diagonal line is smoothed", DiagonalSmooth, 16, 9, PixelCase::Partial},
    {"circle outline at radius 12", CircleOutline, 32, 20, PixelCase::Ink},
    {"circle outline leaves radius 10", CircleOutline, 29, 20, PixelCase::White},
    {"circle outline leaves the centre", CircleOutline, 20, 20, PixelCase::White},
    {"disc covers radius 9", Disc, 29, 20, PixelCase::Ink},
    {"disc leaves radius 11", Disc, 31, 20, PixelCase::White},
    {"crisp fill takes its first pixel", CrispFill, 4, 4, PixelCase::Ink},
    {"crisp fill takes its last pixel", CrispFill, 13, 13, PixelCase::Ink},
    {"crisp fill stops at its width", CrispFill, 14, 8, PixelCase::White},
    {"crisp fill stops at its height", CrispFill, 8, 14, PixelCase::White},
    {"unset corner draws nothing at the left", UnsetCorner, 0, 8, PixelCase::White},
    {"unset corner draws nothing at the right", UnsetCorner, 39, 8, PixelCase::White},
    {"huge fill covers the surface", HugeFill, 20, 20, PixelCase::Ink},
    {"dash", Dashed, 3, 20, PixelCase::Ink},
    {"gap after the dash", Dashed, 7, 20, PixelCase::White},
    {"second dash", Dashed, 9, 20, PixelCase::Ink},
    {"rotation moves the fill", Rotated, 27, 12, PixelCase::Ink},
    {"rotation leaves the unrotated place", Rotated, 12, 4, PixelCase::White},
    {"clip keeps its inside", Clipped, 12, 12, PixelCase::Ink},
    {"clip cuts its outside", Clipped, 16, 12, PixelCase::White},
    {"restore brings back no clip", SavedAndRestored, 31, 31, PixelCase::Ink},
    {"winding fills the inner square", Winding, 20, 20, PixelCase::Ink},
    {"alternate leaves the inner square", Alternate, 20, 20, PixelCase::White},
    {"alternate fills the ring", Alternate, 5, 20, PixelCase::Ink},
    {"bezier passes its middle", BezierArc, 20, 7, PixelCase::Ink},
    {"bezier leaves its inside", BezierArc, 20, 20, PixelCase::White},
};

// Runs the table, with a new canvas for each row so that no scene sees the drawing of another. The
// trace adds the name of the row to a failure.
TEST_F(GdiplusTest, ShapesTakeTheirPixels)
{
    for (const PixelCase& c : kPixelCases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(40, 40);
        canvas.Fill(kWhite);
        {
            // The inner block ends the graphics object before the pixel is read, so the check
            // looks at a finished drawing.
            Graphics g(canvas.dc);
            ASSERT_EQ(g.GetLastStatus(), Ok);
            // Makes one unit one pixel whatever the resolution of the context, so the numbers in
            // the scenes are pixel positions.
            g.SetPageUnit(UnitPixel);
            c.draw(g);
            EXPECT_EQ(g.GetLastStatus(), Ok);
        }
        const COLORREF got = GetPixel(canvas.dc, c.x, c.y);
        switch (c.expect) {
        case PixelCase::Ink: EXPECT_EQ(got, kInk); break;
        case PixelCase::White: EXPECT_EQ(got, kWhite); break;
        case PixelCase::Partial: EXPECT_TRUE(IsGrey(got)) << std::hex << got; break;
        }
    }
}

TEST_F(GdiplusTest, CrispLinesHaveNoPartialPixels)
{
    Canvas canvas(40, 40);
    canvas.Fill(kWhite);
    Graphics g(canvas.dc);
    HorizontalCrisp(g);
    Pen pen(kInkArgb, 1.0f);
    // Drawn without setting a mode: the one HorizontalCrisp chose still applies.
    g.DrawLine(&pen, 5, 0, 5, 39);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_FALSE(IsGrey(GetPixel(canvas.dc, x, y))) << x << "," << y;
}

TEST_F(GdiplusTest, GradientRunsFromTopRowToBottomRow)
{
    Canvas canvas(8, 30);
    canvas.Fill(kWhite);
    Graphics g(canvas.dc);
    // 21 rows make 20 steps between the end colours. Row 15 is 10 steps down, so red and blue are
    // both half of 200 there, 100, with 2 allowed for rounding.
    const RectF rect(0.0f, 5.0f, 8.0f, 21.0f); // rows 5 to 25
    LinearGradientBrush brush(rect, Color(255, 200, 0, 0), Color(255, 0, 0, 200), LinearGradientModeVertical);
    ASSERT_EQ(g.FillRectangle(&brush, rect.X, rect.Y, rect.Width, rect.Height), Ok);
    EXPECT_EQ(GetPixel(canvas.dc, 3, 5), RGB(200, 0, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 3, 25), RGB(0, 0, 200));
    const COLORREF middle = GetPixel(canvas.dc, 3, 15);
    EXPECT_NEAR(GetRValue(middle), 100, 2);
    EXPECT_NEAR(GetBValue(middle), 100, 2);
    EXPECT_EQ(GetPixel(canvas.dc, 3, 4), kWhite);
    EXPECT_EQ(GetPixel(canvas.dc, 3, 26), kWhite);
    // Rows go down monotonically from the first colour to the second.
    for (int y = 6; y <= 25; ++y) EXPECT_LE(GetRValue(GetPixel(canvas.dc, 3, y)), GetRValue(GetPixel(canvas.dc, 3, y - 1)));
}

TEST_F(GdiplusTest, SmoothingModeIsKeptBetweenCalls)
{
    Canvas canvas(10, 10);
    Graphics g(canvas.dc);
    EXPECT_EQ(g.GetSmoothingMode(), SmoothingModeNone);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    Pen pen(kInkArgb, 1.0f);
    g.DrawLine(&pen, 0, 0, 9, 9);
    EXPECT_EQ(g.GetSmoothingMode(), SmoothingModeAntiAlias);
    // A value outside the enumeration is refused, and the mode set before must survive the
    // refusal.
    EXPECT_EQ(g.SetSmoothingMode(static_cast<SmoothingMode>(9)), InvalidParameter);
    EXPECT_EQ(g.GetSmoothingMode(), SmoothingModeAntiAlias);
}

// ---- The device context -----------------------------------------------

TEST_F(GdiplusTest, DrawsThroughTheViewportOriginAndClipOfTheContext)
{
    Canvas canvas(40, 40);
    canvas.Fill(kWhite);
    SetViewportOrgEx(canvas.dc, 10, 20, nullptr);
    // The rectangle is in logical coordinates, so the origin has to be moved first for it to land
    // where intended.
    IntersectClipRect(canvas.dc, -10, -20, 5, 5); // device (0, 0) to (15, 25)
    Graphics g(canvas.dc);
    SolidBrush brush(kInkArgb);
    g.FillRectangle(&brush, 0.0f, 0.0f, 10.0f, 10.0f); // device (10, 20) to (20, 30)
    // Clip and origin are reset before reading: GetPixel uses both, so it would shift the
    // positions and answer CLR_INVALID outside the clip.
    SelectClipRgn(canvas.dc, nullptr);
    SetViewportOrgEx(canvas.dc, 0, 0, nullptr);
    EXPECT_EQ(GetPixel(canvas.dc, 10, 20), kInk);
    EXPECT_EQ(GetPixel(canvas.dc, 14, 24), kInk);
    // Column 16 is past the clip's right edge at 15, though inside the fill. Row 26 in the next
    // check is past its lower edge at 25, and column 9 after that is left of the fill.
    EXPECT_EQ(GetPixel(canvas.dc, 16, 22), kWhite); // clipped away
    EXPECT_EQ(GetPixel(canvas.dc, 12, 26), kWhite);
    EXPECT_EQ(GetPixel(canvas.dc, 9, 22), kWhite);
}

TEST_F(GdiplusTest, LentContextStepsLandInOrder)
{
    Canvas canvas(20, 20);
    canvas.Fill(kWhite);
    Graphics g(canvas.dc);
    SolidBrush brush(kInkArgb);
    g.FillRectangle(&brush, 0.0f, 0.0f, 10.0f, 20.0f);
    // From here until ReleaseHDC the context belongs to the caller, and drawing through the
    // graphics object is refused.
    HDC lent = g.GetHDC();
    ASSERT_EQ(lent, canvas.dc);
    // While the context is lent the graphics object draws nothing.
    EXPECT_EQ(g.FillRectangle(&brush, 0.0f, 0.0f, 20.0f, 20.0f), ObjectBusy);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Overlaps the first fill in columns 5 to 9 and the later green one in 12 to 14, so these
    // columns show the order in which the three steps landed.
    RECT over{5, 0, 15, 20};
    FillRect(lent, &over, red);
    DeleteObject(red);
    g.ReleaseHDC(lent);
    // The refusal while the context was lent must not stay behind as the object's status.
    EXPECT_EQ(g.GetLastStatus(), Ok);
    SolidBrush green(Color(255, 0, 255, 0));
    g.FillRectangle(&green, 12.0f, 0.0f, 8.0f, 20.0f);
    EXPECT_EQ(GetPixel(canvas.dc, 2, 5), kInk);
    EXPECT_EQ(GetPixel(canvas.dc, 7, 5), RGB(255, 0, 0));  // GDI over the earlier GDI+ fill
    EXPECT_EQ(GetPixel(canvas.dc, 13, 5), RGB(0, 255, 0)); // later GDI+ over the GDI fill
    EXPECT_EQ(GetPixel(canvas.dc, 18, 5), RGB(0, 255, 0));
}

// Surfaces other than 32-bit top-down ones are drawn through their own
// colour mapping.
TEST_F(GdiplusTest, DrawsOnOtherDepths)
{
    for (int bpp : {24, 16}) {
        SCOPED_TRACE(bpp);
        Canvas canvas(20, 20, bpp);
        canvas.Fill(kWhite);
        Graphics g(canvas.dc);
        // Pure red has each channel either full or at zero, so it can be compared exactly even
        // after a trip through 16 bits.
        SolidBrush brush(Color(255, 255, 0, 0));
        ASSERT_EQ(g.FillRectangle(&brush, 2.0f, 2.0f, 5.0f, 5.0f), Ok);
        EXPECT_EQ(GetPixel(canvas.dc, 3, 3), RGB(255, 0, 0));
        EXPECT_EQ(GetPixel(canvas.dc, 8, 3), kWhite);
    }
}

// ---- Refusals ---------------------------------------------------------

TEST_F(GdiplusTest, BadArgumentsAreRefused)
{
    // Uses the flat functions, since they take null and raw pointers directly and return a status
    // for each call.
    Canvas canvas(10, 10);
    GpGraphics* g = nullptr;
    ASSERT_EQ(GdipCreateFromHDC(canvas.dc, &g), Ok);
    GpPen* pen = nullptr;
    // The refused call leaves no pen to free, so the same variable is used for the valid one
    // below.
    EXPECT_EQ(GdipCreatePen1(0xFF000000u, -1.0f, UnitPixel, &pen), InvalidParameter);
    ASSERT_EQ(GdipCreatePen1(0xFF000000u, 1.0f, UnitPixel, &pen), Ok);
    EXPECT_EQ(GdipSetPenDashStyle(pen, static_cast<DashStyle>(5)), InvalidParameter);
    EXPECT_EQ(GdipDrawLine(g, nullptr, 0, 0, 5, 5), InvalidParameter);
    EXPECT_EQ(GdipDrawLine(g, pen, 0, 0, std::nanf(""), 5), InvalidParameter);
    EXPECT_EQ(GdipDrawLinesI(g, pen, nullptr, 3), InvalidParameter);
    GpPath* path = nullptr;
    ASSERT_EQ(GdipCreatePath(FillModeWinding, &path), Ok);
    // The points are all zero because only their number matters here: 4 is one start and one
    // curve, while 5 leaves a point over.
    const Point five[5] = {};
    EXPECT_EQ(GdipAddPathBeziersI(path, five, 5), InvalidParameter); // not 1 + 3n points
    EXPECT_EQ(GdipAddPathBeziersI(path, five, 4), Ok);
    // With no height there is no distance for a vertical gradient to run over.
    const RectF flat(0.0f, 0.0f, 10.0f, 0.0f);
    GpLineGradient* gradient = nullptr;
    EXPECT_EQ(GdipCreateLineBrushFromRect(&flat, 0, 0, LinearGradientModeVertical, WrapModeTile, &gradient), InvalidParameter);
    // Starts as something other than null, so finding null afterwards proves that the refused call
    // cleared the result itself.
    GpGraphics* none = reinterpret_cast<GpGraphics*>(1);
    EXPECT_EQ(GdipCreateFromHDC(nullptr, &none), InvalidParameter);
    EXPECT_EQ(none, nullptr);
    GdipDeleteGraphics(g);
    GdipDeletePath(path);
    GdipDeletePen(pen);
}

// Uses no fixture, because the first calls have to run with no session open. The same calls and
// objects are then tried with two sessions, with one, and again with none.
TEST(GdiplusSessionTest, CallsOutsideASessionFail)
{
    Canvas canvas(10, 10);
    GpGraphics* g = nullptr;
    EXPECT_EQ(GdipCreateFromHDC(canvas.dc, &g), GdiplusNotInitialized);
    GpPen* pen = nullptr;
    EXPECT_EQ(GdipCreatePen1(0xFF000000u, 1.0f, UnitPixel, &pen), GdiplusNotInitialized);

    ULONG_PTR first = 0, second = 0;
    GdiplusStartupInput input;
    // Only the version number differs from the accepted input below, so it alone causes the
    // refusal.
    input.GdiplusVersion = 2;
    EXPECT_EQ(GdiplusStartup(&first, &input, nullptr), UnsupportedGdiplusVersion);
    input.GdiplusVersion = 1;
    ASSERT_EQ(GdiplusStartup(&first, &input, nullptr), Ok);
    ASSERT_EQ(GdiplusStartup(&second, &input, nullptr), Ok);
    // Each startup gets a token of its own, and each token needs its own shutdown.
    EXPECT_NE(first, second);
    ASSERT_EQ(GdipCreateFromHDC(canvas.dc, &g), Ok);
    // One session ending leaves the other open.
    GdiplusShutdown(second);
    EXPECT_EQ(GdipSetSmoothingMode(g, SmoothingModeAntiAlias), Ok);
    GdiplusShutdown(first);
    // The object still exists, but with the last session gone it can no longer be used.
    EXPECT_EQ(GdipSetSmoothingMode(g, SmoothingModeAntiAlias), GdiplusNotInitialized);
    // Deleting must still work after the last shutdown, for callers that release their objects
    // late.
    EXPECT_EQ(GdipDeleteGraphics(g), Ok);
}

// Runs without opening a session, so the allocation functions must not depend on one.
TEST(GdiplusSessionTest, BlocksAreTheCallersToFree)
{
    auto* block = static_cast<unsigned char*>(GdipAlloc(16));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xA5, 16); // all of it is writable
    EXPECT_EQ(block[15], 0xA5);
    GdipFree(block);
    GdipFree(nullptr); // nothing to free is no fault
}

} // namespace
