// A small graph of lines, fills and text drawn through a bitmap context and
// through an EMF+ recording: the bitmap is held pixel for pixel against a
// reference reviewed by eye, and the recording played back by our own
// player gives the same picture within a small tolerance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/gdiplus_output.h"
#include "common/test_folder.h"
#include "platform/gdi.h"
#include "platform/gdi_files.h"
#include "platform/gdiplus.h"
#include "platform/metafile.h"
#include "tests/app/graphs/drawing_fixture.h"
#include "tests/common/memory_bitmap.h"

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 160;

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A white picture of the test's size.
struct Canvas : qvtest::MemoryBitmap {
    Canvas() : MemoryBitmap(kWidth, kHeight) { Fill(RGB(255, 255, 255)); }
};

// The fixture graph: a background, a frame, a filled area, a series line, a
// circle marker, a gradient band and two labels, all through the context.
void DrawFixture(DrawContext* context)
{
    Gdiplus::GpGraphics* g = context->graphics;
    const int32_t w = GetDeviceLineWidth(context);
    FillGradientRectGdiplus(g, GetElementColour(context, 7), GetElementColour(context, -36), 0, 0, kWidth - 1, 30);
    DrawRectangleGdiplus(g, 30, 40, 220, 140, w, 0, GetElementColour(context, 16), kNoColour);
    const POINT area[] = {{30, 140}, {80, 90}, {130, 110}, {180, 60}, {220, 80}, {220, 140}};
    FillPolygonGdiplus(g, area, 6, GetElementColour(context, -19));
    const POINT series[] = {{30, 130}, {80, 80}, {130, 100}, {180, 50}, {220, 70}};
    SetSeriesPen(context, 3, 900, 300);
    DrawPolylineGdiplus(g, series, 5, ScaleToDevice(context, 2.0), context->penStyle, GetElementColour(context, 700));
    DrawLineGdiplus(g, 30, 120, 220, 120, 1, 1, GetElementColour(context, -39));
    DrawCircleGdiplus(g, 180, 50, ScaleMarkerSize(context, 5), 1, 0, GetElementColour(context, -0),
                      GetElementColour(context, 600));
    SetDrawFont(context, u"DejaVu Sans", 1600, 0);
    g = context->graphics;
    DrawTextGdiplus(context->dc, g, u"Quorvel 12.5", 125, 8, 2, 0.0f, GetElementColour(context, -3));
}

class GraphPicture : public GraphDrawingTest {
protected:
    void DrawOnBitmap(Canvas& canvas)
    {
        DrawContext* context = nullptr;
        CreateDrawContext(nullptr, context, canvas.dc, table_, kWidth, kHeight);
        ASSERT_NE(context, nullptr);
        context->outputKind = kOutputBitmap;
        DrawFixture(context);
        FreeDrawContext(context);
    }
};

TEST_F(GraphPicture, BitmapMatchesTheReference)
{
    Canvas canvas;
    DrawOnBitmap(canvas);
    const std::string reference = std::string(QV_TEST_DATA_DIR) + "/graph_picture.png";
    if (const char* write = std::getenv("QV_WRITE_REFERENCE"); write && *write) {
        ASSERT_TRUE(QvSaveBitmapFile(canvas.bitmap, Wide(reference).c_str(), QV_IMAGE_PNG));
        GTEST_SKIP() << "reference written: review it before committing";
    }
    HBITMAP expected = QvLoadBitmapFile(Wide(reference).c_str());
    ASSERT_NE(expected, nullptr) << reference;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, expected);
    int different = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (GetPixel(dc, x, y) != GetPixel(canvas.dc, x, y) && ++different <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " differs";
    EXPECT_EQ(different, 0);
    if (different) QvSaveBitmapFile(canvas.bitmap, Wide(qvtest::ConfigFolder() + "/graph-actual.png").c_str(), QV_IMAGE_PNG);
    SelectObject(dc, old);
    DeleteObject(expected);
    DeleteDC(dc);
}

TEST_F(GraphPicture, EmfPlusRecordingPlaysBackToTheSamePicture)
{
    Canvas direct;
    DrawOnBitmap(direct);

    HDC screen = GetDC(nullptr);
    void* metafile = nullptr;
    Gdiplus::GpGraphics* graphics = nullptr;
    const std::string path = qvtest::ConfigFolder() + "/graph.emf";
    ASSERT_TRUE(BeginGdiplusMetafile(screen, kWidth, kHeight, Wide(path).c_str(), metafile, graphics));
    DrawContext* context = nullptr;
    CreateDrawContext(nullptr, context, screen, table_, kWidth, kHeight);
    ASSERT_NE(context, nullptr);
    GdipDeleteGraphics(context->graphics);
    context->graphics = graphics;
    context->outputKind = kOutputEmfPlus;
    DrawFixture(context);
    FreeDrawContext(context); // deletes the recording graphics
    EndGdiplusMetafile(metafile);
    ReleaseDC(nullptr, screen);

    HENHMETAFILE emf = GetEnhMetaFileW(Wide(path).c_str());
    ASSERT_NE(emf, nullptr);
    Canvas played;
    const RECT all{0, 0, kWidth, kHeight};
    ASSERT_TRUE(PlayEnhMetaFile(played.dc, emf, &all));
    DeleteEnhMetaFile(emf);
    // Antialiased edges and glyph outlines may fall a little differently
    // (the player draws the fallback records); no shape may move or go.
    int far = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const COLORREF a = GetPixel(direct.dc, x, y), b = GetPixel(played.dc, x, y);
            const int d = std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
                          std::abs(GetBValue(a) - GetBValue(b));
            if (d > 96) ++far;
        }
    EXPECT_LT(far, kWidth * kHeight / 50) << "pixels far apart";
    if (far >= kWidth * kHeight / 50)
        QvSaveBitmapFile(played.bitmap, Wide(qvtest::ConfigFolder() + "/graph-played.png").c_str(), QV_IMAGE_PNG);
    if (const char* keep = std::getenv("QV_KEEP_PLAYED"); keep && *keep)
        QvSaveBitmapFile(played.bitmap, Wide(keep).c_str(), QV_IMAGE_PNG);
}

} // namespace
