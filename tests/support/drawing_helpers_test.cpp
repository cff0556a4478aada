#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/gdi/gdi_fixture.h"
#include "platform/com.h"
#include "platform/gdiplus.h"
#include "support/gdiplus_helpers.h"
#include "support/pixels.h"
#include "support/themes.h"

using qvtest::Canvas;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

class GdiplusSession : public testing::Test {
protected:
    void SetUp() override
    {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
    }
    void TearDown() override { GdiplusShutdown(token_); }
    ULONG_PTR token_ = 0;
};

// The box of the pixels that are not white.
RECT InkBox(const Canvas& canvas)
{
    RECT box{canvas.width, canvas.height, -1, -1};
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            if (GetPixel(canvas.dc, x, y) == kWhite) continue;
            box.left = std::min<LONG>(box.left, x);
            box.top = std::min<LONG>(box.top, y);
            box.right = std::max<LONG>(box.right, x + 1);
            box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    }
    return box;
}

HFONT SelectTestFont(HDC dc, int height)
{
    LOGFONTW font;
    MakeLogFont(&font, 0, height);
    HFONT handle = CreateFontIndirectW(&font);
    SelectObject(dc, handle);
    return handle;
}

TEST(VisualStyles, StylesOffPaths)
{
    EXPECT_EQ(InitMyThemeModule(), 0);
    EXPECT_EQ(InitMyThemeModule(), 0); // binding again is clean
    EXPECT_EQ(AppIsThemed(), 0);
    EXPECT_EQ(MyIsAppThemed(), 0);
    EXPECT_EQ(MyIsThemeActive(), 0);
    EXPECT_EQ(MyOpenThemeData(nullptr, u"BUTTON"), nullptr);
    EXPECT_EQ(MyCloseThemeData(reinterpret_cast<HTHEME>(1)), 0);
    Canvas canvas(8, 8);
    canvas.Fill(kWhite);
    const std::string before = canvas.Snapshot();
    RECT all{0, 0, 8, 8};
    EXPECT_EQ(MyDrawThemeBackground(nullptr, canvas.dc, 1, 1, &all, nullptr), 0);
    RECT content{};
    EXPECT_EQ(MyDrawThemeEdge(nullptr, canvas.dc, 1, 1, &all, 0, 0, &content), 0);
    EXPECT_EQ(MyDrawThemeToolbarBackground(nullptr, canvas.dc, &all), 0);
    EXPECT_EQ(canvas.Snapshot(), before);
    COLORREF colour = 123;
    EXPECT_EQ(MyGetThemeColor(nullptr, 1, 1, 1, &colour), 0);
    EXPECT_EQ(MyEnableThemeDialogTexture(nullptr, 6), 0);
    EXPECT_EQ(MyGetThemeSysColorBrush(nullptr, 5), nullptr);
    EXPECT_EQ(MyBufferedPaintInit(), 0);
    EXPECT_EQ(MyBufferedPaintUnInit(), 0);
    HDC paintDc = nullptr;
    EXPECT_EQ(MyBeginBufferedPaint(canvas.dc, &all, &paintDc), nullptr);
    EXPECT_EQ(paintDc, canvas.dc); // the caller draws directly
    EXPECT_EQ(MyEndBufferedPaint(nullptr, TRUE), 0);
}

TEST(Colours, HsvToRgbAgreesWithColorsys)
{
    // Python: colorsys.hsv_to_rgb(h, s, v), each channel int(c * 255)
    const struct {
        double h, s, v;
        int r, g, b;
    } cases[] = {
        {0, 1, 1, 255, 0, 0},
        {0.3333333333333333, 1, 1, 0, 255, 0},
        {0.6666666666666666, 1, 1, 0, 0, 255},
        {0.25, 0.5, 0.8, 153, 204, 102},
        {0.1, 0.3, 0.9, 229, 201, 160},
        {0.5, 1, 0.5, 0, 127, 127},
        {0.7, 0.6, 0.4, 53, 40, 102},
        {0.9, 0.2, 1, 255, 204, 234},
        {0.99, 1, 1, 255, 0, 15},
        {0.55, 0, 0.5, 127, 127, 127},
        {0.16666666666666666, 1, 1, 255, 255, 0},
        {0.8333, 0.75, 0.6, 152, 38, 153},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hsvToRgb(c.h, c.s, c.v), RGB(c.r, c.g, c.b)) << c.h << " " << c.s << " " << c.v;
    }
    EXPECT_EQ(hsvToRgb(0, 1, 1), 0x0000FFu);
    EXPECT_EQ(hsvToRgb(1.0, 1, 1), 0x0000FFu); // a hue of 1 is red again
}

TEST(Fonts, MakeLogFont)
{
    LOGFONTW font;
    memset(&font, 0x55, sizeof font);
    MakeLogFont(&font, 1, -13);
    EXPECT_EQ(font.lfHeight, -13);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfWidth, 0);
    EXPECT_EQ(font.lfItalic, 0);
    EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(std::u16string(font.lfFaceName), u"MS Shell Dlg 2");
    MakeLogFont(&font, 0, 20);
    EXPECT_EQ(font.lfWeight, 400);
}

TEST(Pixels, SetPixelAndPalette)
{
    Canvas canvas(4, 4);
    canvas.Fill(kWhite);
    EXPECT_EQ(MySetPixel(canvas.dc, 2, 1, RGB(10, 20, 30)), 1);
    EXPECT_EQ(GetPixel(canvas.dc, 2, 1), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(canvas.dc, 1, 1), kWhite);
    EXPECT_EQ(GetPixel(canvas.dc, 3, 1), kWhite);
    EXPECT_EQ(GetPixel(canvas.dc, 2, 2), kWhite);
    EXPECT_EQ(GetSystemPalette(), nullptr); // not a palette screen
}

TEST_F(GdiplusSession, CodecsByExactMimeType)
{
    CLSID png{}, again{};
    const INT index = GetEncoderClsid(u"image/png", &png);
    EXPECT_GE(index, 0);
    EXPECT_EQ(GetEncoderClsid(u"image/png", &again), index);
    EXPECT_TRUE(IsEqualCLSID(png, again));
    EXPECT_EQ(GetEncoderClsid(u"image/PNG", &again), -1);
    EXPECT_EQ(GetEncoderClsid(u"image/png ", &again), -1);
    EXPECT_EQ(GetEncoderClsid(u"image/x-unknown", &again), -1);
    EXPECT_GE(GetDecoderClsid(u"image/png", &again), 0);
    EXPECT_EQ(GetDecoderClsid(u"text/plain", &again), -1);
}

TEST_F(GdiplusSession, LoadBitmapOnWhite)
{
    HBITMAP bitmap = nullptr;
    ASSERT_EQ(MyGDILoadBitmap(qvtest::Wide(QV_TEST_DATA_DIR "/transparent.png").c_str(), &bitmap), 1);
    ASSERT_NE(bitmap, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 0), kWhite); // transparent becomes white
    EXPECT_EQ(GetPixel(dc, 2, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 128, 0));
    EXPECT_EQ(GetPixel(dc, 2, 1), kWhite);
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
    EXPECT_EQ(MyGDILoadBitmap(u"/no/such/picture.png", &bitmap), 0);
    EXPECT_EQ(bitmap, nullptr);
}

TEST_F(GdiplusSession, MetafilesWaitForTheRecorder)
{
    void* metafile = reinterpret_cast<void*>(1);
    MyGdiGraphics* graphics = reinterpret_cast<MyGdiGraphics*>(1);
    EXPECT_EQ(MyGDICreateMetafileFileEx(nullptr, 100, 100, u"", &metafile, &graphics), 0);
    EXPECT_EQ(metafile, nullptr);
    EXPECT_EQ(graphics, nullptr);
    EXPECT_EQ(MyGDIGraphicsFromMetafile(nullptr, &graphics), 0);
    EXPECT_EQ(MyGDIGetHENHMETAFILEEx(&metafile), nullptr);
    EXPECT_EQ(MyGDIDeleteMetafileEx(&metafile), 0);
}

class GdiplusText : public GdiplusSession {
protected:
    void SetUp() override
    {
        GdiplusSession::SetUp();
        canvas.Fill(kWhite);
        font = SelectTestFont(canvas.dc, -20);
        ASSERT_EQ(GdipCreateFromHDC(canvas.dc, &wrapper.graphics), Gdiplus::Ok);
    }
    void TearDown() override
    {
        GdipDeleteGraphics(wrapper.graphics);
        DeleteObject(font);
        GdiplusSession::TearDown();
    }
    Canvas canvas{200, 200};
    HFONT font = nullptr;
    MyGdiGraphics wrapper{nullptr, Gdiplus::Ok};
};

TEST_F(GdiplusText, DrawsAtThePointWithTheAlignment)
{
    ASSERT_EQ(MyGDIDrawTextExW(canvas.dc, &wrapper, u"Quorvel", FALSE, 100, 20, 1, 0, RGB(200, 0, 0)), 1);
    EXPECT_EQ(wrapper.status, Gdiplus::Ok);
    RECT near = InkBox(canvas);
    EXPECT_GE(near.left, 99);
    EXPECT_LE(near.left, 104);
    EXPECT_GE(near.top, 20);
    canvas.Fill(kWhite);
    ASSERT_EQ(MyGDIDrawTextExW(canvas.dc, &wrapper, u"Quorvel", FALSE, 100, 20, 3, 0, RGB(200, 0, 0)), 1);
    RECT far = InkBox(canvas);
    EXPECT_LE(far.right, 101);
    EXPECT_GE(far.right, 95);
    canvas.Fill(kWhite);
    ASSERT_EQ(MyGDIDrawTextExW(canvas.dc, &wrapper, u"Quorvel", FALSE, 100, 20, 2, 0, RGB(200, 0, 0)), 1);
    RECT centred = InkBox(canvas);
    EXPECT_NEAR((centred.left + centred.right) / 2.0, 100, 4);
    // The measured width agrees with the ink.
    INT width = 0, height = 0;
    EXPECT_EQ(MyGDIMeasureStringExW(canvas.dc, &wrapper, 0, u"Quorvel", &width, &height), width);
    EXPECT_GE(width, near.right - near.left);
    EXPECT_LE(width, near.right - near.left + 12);
    EXPECT_GE(height, 18);
    // The 8-bit form draws the same.
    const std::string wide = canvas.Snapshot();
    canvas.Fill(kWhite);
    ASSERT_EQ(MyGDIDrawTextExA(canvas.dc, &wrapper, "Quorvel", FALSE, 100, 20, 2, 0, RGB(200, 0, 0)), 1);
    EXPECT_EQ(canvas.Snapshot(), wide);
    INT widthA = 0;
    EXPECT_EQ(MyGDIMeasureStringExA(canvas.dc, &wrapper, 0, "Quorvel", &widthA, nullptr), width);
}

TEST_F(GdiplusText, RotationTurnsTheText)
{
    // An angle of -90 turns the world by +90 degrees around the origin: the
    // text's point (20, -100) lands on (100, 20) and its line runs down.
    ASSERT_EQ(MyGDIDrawTextExW(canvas.dc, &wrapper, u"Quorvel", FALSE, 20, -100, 1, -90, RGB(0, 0, 0)), 1);
    const RECT box = InkBox(canvas);
    ASSERT_LT(box.left, box.right);
    EXPECT_GT(box.bottom - box.top, 2 * (box.right - box.left)); // tall, not wide
    // The transform is reset afterwards: plain text is level again.
    canvas.Fill(kWhite);
    ASSERT_EQ(MyGDIDrawTextExW(canvas.dc, &wrapper, u"Quorvel", FALSE, 20, 20, 1, 0, RGB(0, 0, 0)), 1);
    const RECT level = InkBox(canvas);
    EXPECT_GT(level.right - level.left, 2 * (level.bottom - level.top));
}

TEST_F(GdiplusText, RightToLeftAndFailures)
{
    ASSERT_EQ(MyGDIDrawTextExW(canvas.dc, &wrapper, u"abc", TRUE, 100, 20, 1, 0, RGB(0, 0, 0)), 1);
    // Near is the right side in right-to-left text.
    const RECT box = InkBox(canvas);
    EXPECT_LE(box.right, 101);
    EXPECT_EQ(MyGDIDrawTextExW(canvas.dc, nullptr, u"abc", FALSE, 0, 0, 1, 0, 0), 0);
    INT width = 5;
    EXPECT_EQ(MyGDIMeasureStringExW(canvas.dc, nullptr, 0, u"abc", &width, nullptr), 0);
    EXPECT_EQ(width, 0);
}

} // namespace
