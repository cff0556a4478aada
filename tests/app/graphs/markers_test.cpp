// Marker symbols: which symbol and colours the codes name, the size and
// its clamping, the hit tolerance, and the geometry of the shapes as the
// SVG writer receives them (integer coordinates, no antialiasing).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/markers.h"
#include "app/graphs/svg_writer.h"
#include "common/test_folder.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"
#include "tests/app/graphs/drawing_fixture.h"

namespace {

class Markers : public GraphDrawingTest {
protected:
    void SetUp() override
    {
        GraphDrawingTest::SetUp();
        dc_ = CreateCompatibleDC(nullptr);
        // A 1040 x 0 drawing has the scale 0.9.
        CreateDrawContext(nullptr, context_, dc_, table_, 1040, 0);
        ASSERT_NE(context_, nullptr);
        context_->outputKind = kOutputBitmap;
        context_->styleTable[kMarkerSizeEntry] = 14;
    }
    void TearDown() override
    {
        if (IsSvgFileOpen()) EndSvgFile();
        FreeDrawContext(context_);
        DeleteDC(dc_);
        GraphDrawingTest::TearDown();
    }
    // The element lines one marker writes into an SVG file.
    std::string Svg(int32_t symbolCode, bool transparent, double factor = 1.0)
    {
        const std::string path = qvtest::ConfigFolder() + "/marker.svg";
        const std::u16string name(path.begin(), path.end());
        EXPECT_TRUE(BeginSvgFile(WideView(name.data(), static_cast<uint32_t>(name.size())), 100, 100));
        context_->outputKind = kOutputSvg;
        const POINT at{20, 30};
        DrawMarkersScaled(context_, &at, 1, symbolCode, 600, factor, transparent);
        context_->outputKind = kOutputBitmap;
        EXPECT_TRUE(EndSvgFile());
        const std::string file = qvtest::ReadFile(path);
        const size_t start = file.find("\r\n") + 2;
        return file.substr(start, file.rfind("</svg>") - start);
    }
    int32_t HitAt(int32_t dx, int32_t dy, int32_t symbolCode = 4, int32_t colourCode = 600, double factor = 1.0)
    {
        context_->hitTestFlag = 1;
        context_->hitX = 100 + dx;
        context_->hitY = 100 + dy;
        context_->hitElement = -1;
        const POINT at{100, 100};
        DrawMarkersScaled(context_, &at, 1, symbolCode, colourCode, factor, false);
        context_->hitTestFlag = 0;
        return context_->hitElement;
    }
    HDC dc_ = nullptr;
    DrawContext* context_ = nullptr;
};

TEST_F(Markers, CodesNameSymbolOutlineAndFill)
{
    context_->styleTable[165] = 9;
    context_->styleTable[251] = 13;
    context_->styleTable[284] = 15;
    context_->styleTable[512] = 7;
    context_->styleTable[1305] = 11;
    context_->styleTable[1899] = 22;
    struct Case {
        int32_t symbolCode, colourCode;
        MarkerChoice expected;
    };
    const Case cases[] = {
        {-1, 600, {0, 600, 400}},
        {-26, 600, {0, 600, 400}},
        {-25, 600, {24, 600, 400}},
        {-165, -600, {9, 600, 166}},
        {7, -650, {7, 650, 450}},
        {30, 600, {30, 600, 400}},
        {165, 600, {9, 600, 166}},
        {251, 600, {13, 600, 252}},
        {284, 600, {15, 600, 282}},
        {512, 650, {7, 650, 450}},
        // 750 folds into 600..699 (600 + (150 + 1) mod 100); the fill
        // comes from the code before folding.
        {512, 750, {7, 651, 550}},
        {1212, 612, {7, 612, 412}},
        {1305, 1205, {11, 1205, 1405}},
        {1305, 1305, {11, 1206, 1505}},
        {1999, 1999, {22, 1999, 1799}},
        {1899, 2050, {22, 1951, 1850}},
    };
    for (const Case& c : cases) {
        const MarkerChoice got = ResolveMarker(context_, c.symbolCode, c.colourCode);
        EXPECT_EQ(got.symbol, c.expected.symbol) << c.symbolCode << " " << c.colourCode;
        EXPECT_EQ(got.outlineCode, c.expected.outlineCode) << c.symbolCode << " " << c.colourCode;
        EXPECT_EQ(got.fillCode, c.expected.fillCode) << c.symbolCode << " " << c.colourCode;
    }
}

TEST_F(Markers, SizeEntryIsClampedInTheContextsTable)
{
    struct Case {
        uint8_t entry, clamped;
    };
    for (const Case c : {Case{0, 14}, Case{1, 1}, Case{40, 40}, Case{41, 40}, Case{255, 40}}) {
        uint8_t entry = c.entry;
        ClampMarkerSize(entry);
        EXPECT_EQ(entry, c.clamped) << int(c.entry);
    }
    context_->styleTable[kMarkerSizeEntry] = 0;
    DrawMarker(context_, 10, 10, 0, 600);
    EXPECT_EQ(context_->styleTable[kMarkerSizeEntry], 14);
    context_->styleTable[kMarkerSizeEntry] = 50;
    // Clamped to 40: trunc(0.9 x 40 / 4) = 9.
    EXPECT_DOUBLE_EQ(GetMarkerExtent(context_), 2 * 9 * 1.6);
    EXPECT_EQ(context_->styleTable[kMarkerSizeEntry], 40);
}

TEST_F(Markers, ExtentOnTheUnitScaleDrawing)
{
    // trunc(0.9 x 14 / 4) = 3: 2 x 3 x 1.6.
    EXPECT_DOUBLE_EQ(GetMarkerExtent(context_), 9.6);
}

TEST_F(Markers, HitsWithinOneUnitBeyondTheHalfSize)
{
    // r = 3 on this drawing: tolerance r + 1 in both directions.
    EXPECT_EQ(HitAt(4, 0), 600);
    EXPECT_EQ(HitAt(-4, 4), 600);
    EXPECT_EQ(HitAt(5, 0), -1);
    EXPECT_EQ(HitAt(0, -5), -1);
    // The folded outline code is what is hit.
    EXPECT_EQ(HitAt(0, 0, 512, 750), 651);
    // In sample mode r is 3 whatever the drawing.
    context_->drawingWidth = 10000;
    context_->sampleModeFlag = 1;
    EXPECT_EQ(HitAt(4, 0), 600);
    EXPECT_EQ(HitAt(5, 0), -1);
}

TEST_F(Markers, SizesThatAreNotPositiveDrawNothing)
{
    for (double factor : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(HitAt(0, 0, 4, 600, factor), -1) << factor;
        EXPECT_EQ(Svg(0, false, factor), "") << factor;
    }
    EXPECT_EQ(Svg(24, false), "");
    DrawMarkers(context_, nullptr, 3, 0, 600);
    const POINT at{1, 1};
    DrawMarkers(context_, &at, 0, 0, 600);
    DrawMarkers(context_, &at, -4, 0, 600);
}

// Points off every surface are skipped and a huge size is held, so no
// corner of a symbol overflows.
TEST_F(Markers, FarPointsAndHugeSizesStayInRange)
{
    const std::string path = qvtest::ConfigFolder() + "/far.svg";
    const std::u16string name(path.begin(), path.end());
    ASSERT_TRUE(BeginSvgFile(WideView(name.data(), static_cast<uint32_t>(name.size())), 100, 100));
    context_->outputKind = kOutputSvg;
    const POINT far[] = {{INT32_MAX, 10}, {10, INT32_MIN}, {INT32_MIN, INT32_MAX}};
    DrawMarkers(context_, far, 3, 6, 600);
    const POINT at{50, 50};
    DrawMarkersScaled(context_, &at, 1, 6, 600, 1e300, true);
    ASSERT_TRUE(EndSvgFile());
    const std::string file = qvtest::ReadFile(path);
    // One square only, r held at 2^30 / 8 - 1: corners at 50 -+ 2^27.
    EXPECT_NE(file.find("<rect x='-134217678' y='-134217678' width='268435456' height='268435456'"),
              std::string::npos)
        << file;
    EXPECT_EQ(file.find("<rect", file.find("<rect") + 1), std::string::npos);
}

TEST_F(Markers, TheLineWidthIsRestoredAfterTheMarkers)
{
    context_->lineWidth = 2.5;
    const POINT points[] = {{10, 10}, {20, 20}};
    for (int32_t symbol : {0, 16, 21}) {
        DrawMarkers(context_, points, 2, symbol, 600);
        EXPECT_DOUBLE_EQ(context_->lineWidth, 2.5) << symbol;
    }
}

// On the 0.9 scale with entry 14, r = 3 and R = 4.
TEST_F(Markers, ShapeGeometry)
{
    const std::string square = Svg(0, true);
    // A hollow square spans 9 x 9 units: x - 4 .. x + 4.
    EXPECT_EQ(square.substr(0, square.find(" style")), "<rect x='16' y='26' width='8' height='8'");
    EXPECT_NE(square.find("fill:none"), std::string::npos);
    // Opaque, the hollow square is filled with the background element.
    EXPECT_EQ(Svg(0, false).find("fill:none"), std::string::npos);
    // Transparent leaves the ring unfilled; the triangle is filled anyway.
    EXPECT_NE(Svg(4, true).find("<ellipse cx='20' cy='30' rx='4' ry='4'"), std::string::npos);
    EXPECT_NE(Svg(4, true).find("fill:none"), std::string::npos);
    const std::string triangle = Svg(5, true);
    EXPECT_NE(triangle.find("points='20,26 24,34 16,34 20,26 ' style='fill:#"), std::string::npos) << triangle;
    const std::string cross = Svg(2, true);
    EXPECT_NE(cross.find("17,27 23,33 20,30 17,33 23,27"), std::string::npos) << cross;
    // The double circle: radii r + 1 and r - 2.
    const std::string rings = Svg(19, true);
    EXPECT_NE(rings.find("rx='4' ry='4'"), std::string::npos) << rings;
    EXPECT_NE(rings.find("rx='1' ry='1'"), std::string::npos) << rings;
    // Symbols past the table are the hollow circle.
    EXPECT_EQ(Svg(30, true), Svg(4, true));
}

} // namespace
