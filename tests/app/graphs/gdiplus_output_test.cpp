// The GDI+ operations of graph drawing on a bitmap, and the image files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app/graphs/gdiplus_output.h"
#include "common/test_folder.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"
#include "tests/common/memory_bitmap.h"

namespace {

// The background colour; a pixel still equal to it was not drawn on.
constexpr COLORREF kWhite = RGB(255, 255, 255);

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// GDI+ graphics over a white 32-bit bitmap.
class GdiplusOutput : public testing::Test {
protected:
    void SetUp() override
    {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
        canvas_.emplace(100, 80);
        canvas_->Fill(kWhite);
        dc_ = canvas_->dc;
        bitmap_ = canvas_->bitmap;
        ASSERT_EQ(GdipCreateFromHDC(dc_, &graphics_), Gdiplus::Ok);
        // One unit is one pixel, so the coordinates passed to the drawing calls are the ones Pixel
        // reads.
        GdipSetPageUnit(graphics_, Gdiplus::UnitPixel);
    }
    // GDI+ objects must go before GdiplusShutdown, and the graphics before the device context they
    // draw on. The graphics are already null if the test read a pixel.
    void TearDown() override
    {
        if (graphics_) GdipDeleteGraphics(graphics_);
        canvas_.reset();
        GdiplusShutdown(token_);
    }
    Gdiplus::SmoothingMode Smoothing()
    {
        // Starts from the invalid mode, so a failed query cannot pass for a real one.
        Gdiplus::SmoothingMode mode = Gdiplus::SmoothingModeInvalid;
        GdipGetSmoothingMode(graphics_, &mode);
        return mode;
    }
    // Pixels are read after the graphics let go of the bitmap.
    COLORREF Pixel(int x, int y)
    {
        // The first read ends drawing for the test: smoothing checks and drawing calls must all
        // come before it. Later reads find null and go straight to GetPixel.
        if (graphics_) GdipDeleteGraphics(graphics_);
        graphics_ = nullptr;
        return GetPixel(dc_, x, y);
    }
    ULONG_PTR token_ = 0;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    // Optional, so that the bitmap can be built after GDI+ starts and destroyed before it shuts
    // down.
    std::optional<qvtest::MemoryBitmap> canvas_;
    Gdiplus::GpGraphics* graphics_ = nullptr;
};

// A COLORREF keeps red in its lowest byte, ARGB keeps blue there: RGB(1, 2, 255) is 0x00FF0201 and
// becomes 0xFF0102FF. In the second case the top byte 0xAB is dropped and replaced by full alpha.
TEST_F(GdiplusOutput, ColourBytesSwapIntoOpaqueArgb)
{
    EXPECT_EQ(ColorRefToArgb(RGB(1, 2, 255)), 0xFF0102FFu);
    EXPECT_EQ(ColorRefToArgb(0xAB000000u | RGB(10, 20, 30)), 0xFF0A141Eu);
}

TEST_F(GdiplusOutput, LinesLeaveSmoothingOff)
{
    DrawLineGdiplus(graphics_, 10, 10, 90, 10, 1, 0, RGB(255, 0, 0));
    EXPECT_EQ(Smoothing(), Gdiplus::SmoothingModeNone);
    DrawLineGdiplus(graphics_, 10, 20, 90, 70, 1, 0, RGB(255, 0, 0));
    EXPECT_EQ(Smoothing(), Gdiplus::SmoothingModeNone);
    // The circle turns antialiasing on, which shows that the two earlier results come from the
    // line calls. It spans rows 35 to 45 or so and leaves row 10 alone.
    DrawCircleGdiplus(graphics_, 50, 40, 5, 1, 0, RGB(0, 0, 0), kNoColour);
    EXPECT_EQ(Smoothing(), Gdiplus::SmoothingModeAntiAlias);
    // The horizontal line is one crisp row in the pen's colour.
    EXPECT_EQ(Pixel(50, 10), RGB(255, 0, 0));
}

// The first three calls must leave no ink: two have an unset corner, one has neither outline nor
// fill. The fourth has a fill without an outline and does draw, so a missing outline alone does
// not suppress a rectangle.
TEST_F(GdiplusOutput, UnsetOrColourlessRectanglesDrawNothing)
{
    DrawRectangleGdiplus(graphics_, kUnsetCorner, 10, 50, 50, 1, 0, RGB(0, 0, 0), RGB(255, 0, 0));
    DrawRectangleGdiplus(graphics_, 10, 10, kUnsetCorner, 50, 1, 0, RGB(0, 0, 0), RGB(255, 0, 0));
    DrawRectangleGdiplus(graphics_, 10, 10, 50, 50, 1, 0, kNoColour, kNoColour);
    DrawRectangleGdiplus(graphics_, 60, 10, 90, 50, 1, 0, kNoColour, RGB(0, 0, 255));
    // Row 30 crosses the area of the first three calls; x = 10 would catch a left outline and the
    // others a fill.
    for (int x : {10, 20, 30, 49}) EXPECT_EQ(Pixel(x, 30), kWhite) << x;
    EXPECT_EQ(Pixel(75, 30), RGB(0, 0, 255));
}

// The bitmap has 80 rows, so rows 0 and 79 are the gradient's ends. One row changes a channel by
// about 255 / 79, or 3, and the limits 240 and 15 leave room for that. Equal end colours must give
// a plain fill.
TEST_F(GdiplusOutput, GradientRunsFromTopToBottom)
{
    FillGradientRectGdiplus(graphics_, RGB(255, 0, 0), RGB(0, 0, 255), 0, 0, 49, 79);
    FillGradientRectGdiplus(graphics_, RGB(0, 128, 0), RGB(0, 128, 0), 50, 0, 99, 79);
    const COLORREF top = Pixel(20, 0), bottom = Pixel(20, 79);
    EXPECT_GT(GetRValue(top), 240);
    EXPECT_LT(GetBValue(top), 15);
    EXPECT_GT(GetBValue(bottom), 240);
    EXPECT_LT(GetRValue(bottom), 15);
    EXPECT_EQ(Pixel(70, 0), RGB(0, 128, 0));
    EXPECT_EQ(Pixel(70, 79), RGB(0, 128, 0));
}

TEST_F(GdiplusOutput, UnfilledCircleOutlinesBeyondTheRadius)
{
    // Radius 10, pen 2: the outline lies at radius 12.
    DrawCircleGdiplus(graphics_, 50, 40, 10, 2, 0, RGB(0, 0, 0), kNoColour);
    // A pen of 2 centred on radius 12 covers about 11 to 13, so x = 62 is dark while x = 60, at
    // the nominal radius, stays white. The limit of 128 allows for antialiasing.
    EXPECT_LT(GetRValue(Pixel(50 + 12, 40)), 128);
    EXPECT_EQ(Pixel(50 + 10, 40), kWhite);
    EXPECT_EQ(Pixel(50, 40), kWhite);
}

TEST_F(GdiplusOutput, FilledCircleAtTheRadius)
{
    DrawCircleGdiplus(graphics_, 50, 40, 10, 2, 0, RGB(0, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(50, 40), RGB(255, 0, 0));
    // With a fill the pen is centred on radius 10 and covers about 9 to 11. Green is low in both
    // the red fill and the black outline but 255 in white, so it shows ink of either kind. At x =
    // 63 the paper is white again.
    EXPECT_LT(GetGValue(Pixel(50 + 10, 40)), 128);
    EXPECT_EQ(Pixel(50 + 13, 40), kWhite);
}

class ImageFiles : public GdiplusOutput {
protected:
    void SetUp() override
    {
        GdiplusOutput::SetUp();
        folder_ = qvtest::ConfigFolder() + "/images";
        mkdir(folder_.c_str(), 0755);
    }
    void TearDown() override
    {
        chmod(folder_.c_str(), 0755);
        qvtest::RemoveTree(folder_);
        GdiplusOutput::TearDown();
    }
    static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
    std::string folder_;
};

// Each file is known by its first bytes, not its name. Codes 3 and 4 both give TIFF, so they get
// different names to keep the second from replacing the first.
TEST_F(ImageFiles, EveryCodeWritesAFileOfItsKind)
{
    const struct {
        int32_t code;
        const char* name;
        // A hex escape runs on while hex digits follow; "\x89PNG" works because P is not one.
        const char* magic;
    } cases[] = {{0, "a.jpg", "\xFF\xD8"}, {1, "a.gif", "GIF"}, {2, "a.bmp", "BM"},
                 {3, "a.tif", "II"},       {4, "b.tif", "II"},  {5, "a.png", "\x89PNG"}};
    SetImageResolution(300);
    for (const auto& c : cases) {
        const std::string path = folder_ + "/" + c.name;
        ASSERT_TRUE(SaveBitmapAsImageFile(c.code, bitmap_, Wide(path).c_str())) << c.name;
        FILE* f = fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char head[8] = {};
        fread(head, 1, sizeof head, f);
        fclose(f);
        // Compares only as many bytes as the signature has, 2 for JPEG and 4 for PNG. The zeroed
        // buffer makes a file that is too short compare unequal.
        EXPECT_EQ(std::string(head, std::strlen(c.magic)), c.magic) << c.name;
        EXPECT_FALSE(Exists(path + ".part"));
    }
}

TEST_F(ImageFiles, AFailedSaveSaysSoAndLeavesNoFile)
{
    const std::string locked = folder_ + "/locked";
    mkdir(locked.c_str(), 0555);
    // Mode 0555 forbids creating files, but root may do so anyway, and then the save would not
    // fail.
    if (access(locked.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights that ignore folder modes";
    const std::string path = locked + "/graph.png";
    EXPECT_FALSE(SaveBitmapAsImageFile(5, bitmap_, Wide(path).c_str()));
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(Exists(path + ".part"));
    // A code, bitmap or name that cannot be written fails too.
    const std::string good = folder_ + "/good.png";
    // Valid codes run from 0 to 5, so 6 and -1 lie just outside. Each call spoils one argument and
    // keeps the others usable, in a writable folder, so that argument alone explains the failure.
    EXPECT_FALSE(SaveBitmapAsImageFile(6, bitmap_, Wide(good).c_str()));
    EXPECT_FALSE(SaveBitmapAsImageFile(-1, bitmap_, Wide(good).c_str()));
    EXPECT_FALSE(SaveBitmapAsImageFile(5, nullptr, Wide(good).c_str()));
    EXPECT_FALSE(SaveBitmapAsImageFile(5, bitmap_, u""));
    EXPECT_FALSE(Exists(good));
    chmod(locked.c_str(), 0755);
}

} // namespace
