// Stamps against cairo: the same calls drawn with stamps and without must
// leave the same bytes, for every kind of small shape a graph repeats, with
// and without smoothing, over earlier drawing, across a clip and the edges of
// the surface; and a repeated shape is in fact drawn through a stamp.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "platform/gdi/gdi_fixture.h"
#include "platform/gdiplus.h"
#include "platform/gdiplus/stamps.h"

using namespace Gdiplus;
using qvplatform::gdiplus::EnableStamps;
using qvplatform::gdiplus::StampsDrawn;
using qvtest::Canvas;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

class StampTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GdiplusStartupInput input;
        input.SuppressExternalCodecs = TRUE;
        ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Ok);
    }
    void TearDown() override
    {
        EnableStamps(true);
        GdiplusShutdown(token_);
    }
    ULONG_PTR token_ = 0;
};

// One shape at a place, in a colour, drawn by a case.
struct Place {
    int x, y, size;
    Color colour;
    std::mt19937* random;
};
using Shape = std::function<void(Graphics&, const Place&)>;

void FillCircle(Graphics& g, const Place& p)
{
    SolidBrush brush(p.colour);
    g.FillEllipse(&brush, static_cast<REAL>(p.x - p.size), static_cast<REAL>(p.y - p.size),
                  static_cast<REAL>(2 * p.size), static_cast<REAL>(2 * p.size));
}

// As the markers draw a hollow circle: the fill, then the outline one pen
// width outside it.
void MarkerCircle(Graphics& g, const Place& p)
{
    FillCircle(g, p);
    Pen pen(Color(255, 0x20, 0x40, 0xC0), 1.0f);
    const REAL r = static_cast<REAL>(p.size + 1);
    g.DrawEllipse(&pen, p.x - r, p.y - r, 2 * r, 2 * r);
}

void OffGridCircle(Graphics& g, const Place& p)
{
    Pen pen(p.colour, 1.5f);
    g.DrawEllipse(&pen, p.x + 0.3f, p.y + 0.7f, 2.5f * p.size, 2.0f * p.size);
}

void SquareOutline(Graphics& g, const Place& p)
{
    SolidBrush brush(p.colour);
    g.FillRectangle(&brush, static_cast<REAL>(p.x - p.size), static_cast<REAL>(p.y - p.size),
                    static_cast<REAL>(2 * p.size), static_cast<REAL>(2 * p.size));
    Pen pen(Color(255, 0, 0, 0), 1.0f);
    pen.SetLineJoin(LineJoinMiter);
    g.DrawRectangle(&pen, static_cast<REAL>(p.x - p.size), static_cast<REAL>(p.y - p.size),
                    static_cast<REAL>(2 * p.size), static_cast<REAL>(2 * p.size));
}

void Triangle(Graphics& g, const Place& p)
{
    const Point corners[4] = {{p.x, p.y - p.size}, {p.x + p.size, p.y + p.size}, {p.x - p.size, p.y + p.size},
                              {p.x, p.y - p.size}};
    SolidBrush brush(p.colour);
    g.FillPolygon(&brush, corners, 4, FillModeAlternate);
    Pen pen(Color(255, 90, 20, 20), 1.0f);
    g.DrawPolygon(&pen, corners, 3);
}

void Cross(Graphics& g, const Place& p)
{
    const int r = p.size;
    const Point arms[5] = {{p.x - r, p.y - r}, {p.x + r, p.y + r}, {p.x, p.y}, {p.x - r, p.y + r}, {p.x + r, p.y - r}};
    Pen pen(p.colour, static_cast<REAL>(1 + p.size % 3));
    g.DrawLines(&pen, arms, 5);
}

void DashedLine(Graphics& g, const Place& p)
{
    Pen pen(p.colour, 2.0f);
    pen.SetDashStyle(static_cast<DashStyle>(1 + p.size % 4));
    g.DrawLine(&pen, p.x, p.y, p.x + 3 * p.size, p.y + p.size);
}

void RoundJoins(Graphics& g, const Place& p)
{
    const Point zig[4] = {{p.x, p.y}, {p.x + p.size, p.y - p.size}, {p.x + 2 * p.size, p.y}, {p.x + 3 * p.size, p.y - 2}};
    Pen pen(p.colour, 3.0f);
    pen.SetLineJoin(p.size % 2 ? LineJoinRound : LineJoinBevel);
    g.DrawLines(&pen, zig, 4);
}

// Opaque shapes only are stamped; a see-through one is cairo's.
void SeeThrough(Graphics& g, const Place& p)
{
    SolidBrush brush(Color(128, p.colour.GetR(), p.colour.GetG(), p.colour.GetB()));
    g.FillEllipse(&brush, static_cast<REAL>(p.x - p.size), static_cast<REAL>(p.y - p.size),
                  static_cast<REAL>(2 * p.size), static_cast<REAL>(2 * p.size));
}

struct ShapeCase {
    const char* name;
    Shape draw;
};
const ShapeCase kShapes[] = {
    {"filled circle", FillCircle},   {"marker circle", MarkerCircle}, {"circle off the grid", OffGridCircle},
    {"square", SquareOutline},       {"triangle", Triangle},          {"cross", Cross},
    {"dashed line", DashedLine},     {"round and bevel joins", RoundJoins}, {"see-through fill", SeeThrough},
};

// The bytes of a canvas after 600 shapes of a case at random places (some
// over the edges), under a clip for the second half, on a context whose
// origin is moved.
std::string Draw(const Shape& shape, SmoothingMode smoothing, bool stamps)
{
    EnableStamps(stamps);
    Canvas canvas(kWidth, kHeight);
    canvas.Fill(RGB(250, 248, 240));
    SetViewportOrgEx(canvas.dc, 3, -2, nullptr);
    std::mt19937 random(7);
    {
        Graphics g(canvas.dc);
        g.SetPageUnit(UnitPixel);
        g.SetSmoothingMode(smoothing);
        for (int i = 0; i < 600; ++i) {
            if (i == 300) g.SetClip(Rect(20, 15, 100, 70), CombineModeReplace);
            const int size = 1 + static_cast<int>(random() % 9);
            const int x = static_cast<int>(random() % (kWidth + 20)) - 10;
            const int y = static_cast<int>(random() % (kHeight + 20)) - 10;
            // A few colours, as the series of a graph.
            static const Color colours[] = {Color(255, 255, 255, 255), Color(255, 200, 30, 30), Color(255, 30, 150, 60),
                                            Color(255, 0, 0, 0)};
            shape(g, Place{x, y, size, colours[random() % 4], &random});
        }
    }
    EnableStamps(true);
    return canvas.Snapshot();
}

} // namespace

TEST_F(StampTest, StampedShapesLeaveCairosBytes)
{
    for (const ShapeCase& c : kShapes) {
        for (SmoothingMode smoothing : {SmoothingModeAntiAlias, SmoothingModeNone}) {
            SCOPED_TRACE(std::string(c.name) + (smoothing == SmoothingModeNone ? ", not smoothed" : ", smoothed"));
            const std::string cairo = Draw(c.draw, smoothing, false);
            const std::string stamped = Draw(c.draw, smoothing, true);
            ASSERT_EQ(cairo.size(), stamped.size());
            size_t first = 0;
            while (first < cairo.size() && cairo[first] == stamped[first]) ++first;
            EXPECT_EQ(first, cairo.size()) << "first different pixel " << (first / 4) % kWidth << ","
                                           << (first / 4) / kWidth;
        }
    }
}

// Shapes stepped a pixel at a time from well inside to over each side of a
// clip and of the surface, in several sizes: close to an edge the stamp's
// own box is nearer than cairo's reckoning of a stroke's reach (which counts
// the longest miter), and the bytes must stay cairo's all the same.
std::string DrawNearEdges(const Shape& shape, SmoothingMode smoothing, bool stamps, uint64_t& stamped)
{
    EnableStamps(stamps);
    Canvas canvas(kWidth, kHeight);
    canvas.Fill(RGB(250, 248, 240));
    const uint64_t before = StampsDrawn();
    {
        Graphics g(canvas.dc);
        g.SetPageUnit(UnitPixel);
        g.SetSmoothingMode(smoothing);
        static const Color colours[] = {Color(255, 200, 30, 30), Color(255, 30, 150, 60)};
        // Across the surface's left and top edges, then a clip's four sides.
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) g.SetClip(Rect(40, 30, 80, 60), CombineModeReplace);
            const int left = pass ? 40 : 0, top = pass ? 30 : 0, right = pass ? 120 : kWidth, bottom = pass ? 90 : kHeight;
            for (int size = 2; size <= 6; size += 2) {
                for (int d = -2; d <= 14; ++d) {
                    const Color colour = colours[(d + size) % 2];
                    shape(g, Place{left + d, (top + bottom) / 2, size, colour, nullptr});
                    shape(g, Place{(left + right) / 2 + 2 * d, top + d, size, colour, nullptr});
                    if (pass) {
                        shape(g, Place{right - d, (top + bottom) / 2 + 2 * d, size, colour, nullptr});
                        shape(g, Place{(left + right) / 2 - 2 * d, bottom - d, size, colour, nullptr});
                    }
                }
            }
        }
    }
    stamped = StampsDrawn() - before;
    EnableStamps(true);
    return canvas.Snapshot();
}

TEST_F(StampTest, ShapesCloseToAClipOrTheEdgeLeaveCairosBytes)
{
    for (const ShapeCase& c : kShapes) {
        for (SmoothingMode smoothing : {SmoothingModeAntiAlias, SmoothingModeNone}) {
            SCOPED_TRACE(std::string(c.name) + (smoothing == SmoothingModeNone ? ", not smoothed" : ", smoothed"));
            uint64_t stamped = 0;
            const std::string cairo = DrawNearEdges(c.draw, smoothing, false, stamped);
            const std::string stampedBytes = DrawNearEdges(c.draw, smoothing, true, stamped);
            ASSERT_EQ(cairo.size(), stampedBytes.size());
            size_t first = 0;
            while (first < cairo.size() && cairo[first] == stampedBytes[first]) ++first;
            EXPECT_EQ(first, cairo.size()) << "first different pixel " << (first / 4) % kWidth << ","
                                           << (first / 4) / kWidth;
        }
    }
}

TEST_F(StampTest, AnOutlineTwoPixelsInsideAClipIsStamped)
{
    Canvas canvas(100, 100);
    canvas.Fill(RGB(255, 255, 255));
    Graphics g(canvas.dc);
    g.SetPageUnit(UnitPixel);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    g.SetClip(Rect(20, 20, 60, 60), CombineModeReplace);
    // A circle of radius 4 whose one-pixel outline comes within two pixels
    // of the clip's left side (cairo would reckon its miters 16 pixels out),
    // then one whose outline crosses that side.
    const Color red(255, 200, 30, 30);
    uint64_t before = StampsDrawn();
    for (int i = 0; i < 3; ++i) MarkerCircle(g, Place{20 + 2 + 5 + 1, 50, 4, red, nullptr});
    EXPECT_EQ(StampsDrawn() - before, 6u);
    before = StampsDrawn();
    for (int i = 0; i < 3; ++i) MarkerCircle(g, Place{20 + 4, 30, 4, red, nullptr});
    EXPECT_EQ(StampsDrawn() - before, 0u);
}

TEST_F(StampTest, RepeatedShapesAreStamped)
{
    Canvas canvas(200, 200);
    canvas.Fill(RGB(255, 255, 255));
    Graphics g(canvas.dc);
    g.SetPageUnit(UnitPixel);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    // Well inside the surface: a fill and an outline each, all stamped.
    uint64_t before = StampsDrawn();
    for (int i = 0; i < 100; ++i) MarkerCircle(g, Place{60 + 8 * (i % 10), 60 + 8 * (i / 10), 6, Color(255, 200, 30, 30), nullptr});
    EXPECT_EQ(StampsDrawn() - before, 200u);
    // Shapes that are cairo's: see-through, dashed, or a miter at a slant.
    before = StampsDrawn();
    for (int i = 0; i < 10; ++i) {
        const Place p{100, 100, 4 + i, Color(255, 30, 150, 60), nullptr};
        SeeThrough(g, p);
        DashedLine(g, p);
        const Point corners[4] = {{p.x, p.y - p.size}, {p.x + p.size, p.y + p.size}, {p.x - p.size, p.y + p.size},
                                  {p.x, p.y - p.size}};
        Pen pen(p.colour, 1.0f);
        g.DrawPolygon(&pen, corners, 3);
    }
    EXPECT_EQ(StampsDrawn(), before);
}
