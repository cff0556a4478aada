// Strings in the font a context has selected: measured with the GDI's
// metrics, hung from a point by their alignment, and drawn where the GDI
// draws the same string.
#include <gtest/gtest.h>

#include <climits>

#include "platform/gdi/gdi_fixture.h"
#include "platform/gdiplus.h"

using namespace Gdiplus;
using qvtest::Canvas;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
const std::u16string kText = u"Graph 42";

class GdiplusTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GdiplusStartupInput input;
        ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Ok);
        LOGFONTW lf{};
        lf.lfHeight = -16;
        lf.lfWeight = 400;
        const std::u16string face = u"Liberation Sans";
        face.copy(lf.lfFaceName, face.size());
        font_ = CreateFontIndirectW(&lf);
    }
    void TearDown() override
    {
        DeleteObject(font_);
        GdiplusShutdown(token_);
    }
    ULONG_PTR token_ = 0;
    HFONT font_ = nullptr;
};

// The box of the pixels that are not white: left, top, right, bottom
// (exclusive); left > right when there are none.
RECT InkBox(const Canvas& c)
{
    RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    const auto* pixels = static_cast<const uint32_t*>(c.bits); // 32-bit, top row first
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            if ((pixels[static_cast<size_t>(y) * c.width + x] & 0xFFFFFF) == 0xFFFFFF) continue;
            box.left = std::min<LONG>(box.left, x);
            box.top = std::min<LONG>(box.top, y);
            box.right = std::max<LONG>(box.right, x + 1);
            box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    return box;
}

RECT DrawAt(HFONT font, float x, float y, StringAlignment align, INT flags, float angle = 0)
{
    Canvas canvas(200, 200);
    canvas.Fill(kWhite);
    SelectObject(canvas.dc, font);
    Graphics g(canvas.dc);
    Font f(canvas.dc);
    StringFormat format(flags);
    format.SetAlignment(align);
    SolidBrush black(Color(255, 0, 0, 0));
    if (angle != 0) {
        g.TranslateTransform(x, y);
        g.RotateTransform(-angle);
        x = y = 0;
    }
    EXPECT_EQ(g.DrawString(reinterpret_cast<LPCWSTR>(kText.c_str()), -1, &f, RectF(x, y, 0, 0), &format, &black), Ok);
    return InkBox(canvas);
}

TEST_F(GdiplusTextTest, MeasuresWithTheGdiMetrics)
{
    Canvas canvas(10, 10);
    SelectObject(canvas.dc, font_);
    SIZE size{};
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, kText.c_str(), static_cast<int>(kText.size()), &size));
    ASSERT_TRUE(GetTextMetricsW(canvas.dc, &tm));
    Graphics g(canvas.dc);
    Font f(canvas.dc);
    ASSERT_EQ(f.GetLastStatus(), Ok);
    RectF bounds;
    ASSERT_EQ(g.MeasureString(kText.c_str(), -1, &f, RectF(5, 7, 0, 0), nullptr, &bounds), Ok);
    EXPECT_EQ(bounds.Width, size.cx);
    EXPECT_EQ(bounds.Height, tm.tmHeight);
    EXPECT_EQ(bounds.X, 5);
    EXPECT_EQ(bounds.Y, 7);
}

TEST_F(GdiplusTextTest, DrawsWhereTheGdiDraws)
{
    Canvas canvas(200, 60);
    canvas.Fill(kWhite);
    SelectObject(canvas.dc, font_);
    TextOutW(canvas.dc, 20, 20, kText.c_str(), static_cast<int>(kText.size()));
    const RECT gdi = InkBox(canvas);
    const RECT ours = DrawAt(font_, 20, 20, StringAlignmentNear, 0);
    ASSERT_LT(gdi.left, gdi.right);
    EXPECT_NEAR(ours.left, gdi.left, 1);
    EXPECT_NEAR(ours.right, gdi.right, 2);
    EXPECT_NEAR(ours.top, gdi.top, 1);
    EXPECT_NEAR(ours.bottom, gdi.bottom, 1);
}

// A point layout: near starts the string at x, far ends it there, centre
// straddles it; reading right to left swaps near and far.
TEST_F(GdiplusTextTest, AlignmentHangsTheStringFromThePoint)
{
    enum Where { Starts, Ends, Straddles };
    const struct {
        const char* name;
        StringAlignment align;
        INT flags;
        Where where;
    } cases[] = {
        {"near", StringAlignmentNear, 0, Starts},
        {"far", StringAlignmentFar, 0, Ends},
        {"centre", StringAlignmentCenter, 0, Straddles},
        {"near right to left", StringAlignmentNear, StringFormatFlagsDirectionRightToLeft, Ends},
        {"far right to left", StringAlignmentFar, StringFormatFlagsDirectionRightToLeft, Starts},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RECT ink = DrawAt(font_, 100, 50, c.align, c.flags);
        ASSERT_LT(ink.left, ink.right);
        switch (c.where) {
        case Starts: EXPECT_NEAR(ink.left, 100, 3); break;
        case Ends: EXPECT_NEAR(ink.right, 100, 3); break;
        case Straddles: EXPECT_NEAR((ink.left + ink.right) / 2.0, 100, 3); break;
        }
    }
}

TEST_F(GdiplusTextTest, RotatedTextRunsUp)
{
    const RECT ink = DrawAt(font_, 100, 150, StringAlignmentNear, 0, 90);
    ASSERT_LT(ink.left, ink.right);
    EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left));
    EXPECT_NEAR(ink.bottom, 150, 3); // the string starts at the point and goes up
    EXPECT_GE(ink.left, 100 - 1);    // the top of the letters on the point, their feet to the right
}

TEST_F(GdiplusTextTest, RefusesWhatCannotBeLaidOut)
{
    Canvas canvas(10, 10);
    Graphics g(canvas.dc);
    Font f(canvas.dc);
    RectF bounds;
    EXPECT_EQ(g.MeasureString(kText.c_str(), -1, nullptr, RectF(), nullptr, &bounds), InvalidParameter);
    EXPECT_EQ(g.MeasureString(kText.c_str(), -1, &f, RectF(0, 0, -1, 0), nullptr, &bounds), InvalidParameter);
    StringFormat format;
    EXPECT_EQ(format.SetAlignment(static_cast<StringAlignment>(3)), InvalidParameter);
}

} // namespace
