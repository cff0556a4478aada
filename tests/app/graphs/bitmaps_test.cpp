// The bitmap operations on bitmaps of 16, 24 and 32 bits per pixel, the
// window pictures (a copy of the screen with its margin, a paint
// procedure, the clipboard, every file kind read back and compared with the
// layer's own picture of the window) and the window capture with its Save
// dialog and work files.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/base/temp_paths.h"
#include "app/graphs/bitmaps.h"
#include "app/graphs/gdiplus_output.h"
#include "common/storage_fixture.h"
#include "common/test_folder.h"
#include "lang/graphs_ids.h"
#include "platform/clipboard.h"
#include "platform/gdi_files.h"
#include "platform/gdiplus.h"
#include "platform/peer_process.h"
#include "platform/testing.h"
#include "platform/user.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// A memory device context holding a bitmap of the depth, filled with a
// colour; the first two depths are device-independent sections, 16 bits a
// device bitmap.
struct Canvas {
    Canvas(int32_t width, int32_t height, int32_t bitsPerPixel, COLORREF fill = kWhite) : width(width), height(height)
    {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
        void* bits = nullptr;
        bitmap = bitsPerPixel == 16 ? CreateBitmap(width, height, 1, 16, nullptr)
                                    : CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        previous = SelectObject(dc, bitmap);
        Fill(RECT{0, 0, width, height}, fill);
    }
    ~Canvas()
    {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    void Fill(const RECT& r, COLORREF colour)
    {
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    std::vector<COLORREF> Pixels() const
    {
        std::vector<COLORREF> all;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) all.push_back(GetPixel(dc, x, y));
        return all;
    }
    int32_t width, height;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
};

TEST(BitmapInfoHeader, DescribesTwentyFourAndThirtyTwoBitBitmapsOnly)
{
    for (int32_t bits : {24, 32}) {
        Canvas canvas(33, 10, bits);
        BITMAPINFOHEADER header{};
        ASSERT_TRUE(GetBitmapInfoHeader(canvas.bitmap, header)) << bits;
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(header.biWidth, 33);
        EXPECT_EQ(header.biHeight, 10);
        EXPECT_EQ(header.biPlanes, 1);
        EXPECT_EQ(header.biBitCount, bits);
        EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
        // ((33 + 7) / 8) x 10 x bits: at least the 4-byte-aligned rows.
        EXPECT_EQ(header.biSizeImage, static_cast<DWORD>(5 * 10 * bits));
        EXPECT_GE(header.biSizeImage, static_cast<DWORD>(((33 * bits + 31) / 32) * 4 * 10));
        EXPECT_EQ(header.biClrImportant, 0u);
    }
    Canvas sixteen(8, 8, 16);
    BITMAPINFOHEADER header{};
    EXPECT_FALSE(GetBitmapInfoHeader(sixteen.bitmap, header));
    EXPECT_FALSE(GetBitmapInfoHeader(nullptr, header));
}

// Ink placed on a 20 x 20 white bitmap (columns and rows from the top
// left) and the box found, margins included.
TEST(InkBounds, TheBoxHasItsMarginsAndTheOutermostPixelsAreNeverInk)
{
    struct Case {
        const char* name;
        std::vector<POINT> ink;
        bool found;
        RECT box;
    };
    const Case cases[] = {
        {"one pixel", {{5, 7}}, true, {4, 6, 7, 10}},
        {"two corners", {{1, 1}, {18, 18}}, true, {0, 0, 20, 21}},
        {"a column", {{9, 3}, {9, 12}}, true, {8, 2, 11, 15}},
        {"the left column", {{0, 7}}, false, {}},
        {"the right column", {{19, 7}}, false, {}},
        {"the top row", {{7, 0}}, false, {}},
        {"the bottom row", {{7, 19}}, false, {}},
        {"nothing", {}, false, {}},
        {"outermost beside inner", {{0, 0}, {19, 19}, {10, 10}}, true, {9, 9, 12, 13}},
    };
    for (int32_t bits : {24, 32})
        for (const Case& c : cases) {
            Canvas canvas(20, 20, bits);
            for (const POINT& p : c.ink) SetPixelV(canvas.dc, p.x, p.y, RGB(0, 0, 0));
            RECT box{-1, -1, -1, -1};
            ASSERT_EQ(FindInkBoundsOnWhite(canvas.dc, canvas.bitmap, 20, 20, box), c.found) << c.name << ", " << bits;
            if (!c.found) continue;
            EXPECT_EQ(box.left, c.box.left) << c.name << ", " << bits;
            EXPECT_EQ(box.top, c.box.top) << c.name << ", " << bits;
            EXPECT_EQ(box.right, c.box.right) << c.name << ", " << bits;
            EXPECT_EQ(box.bottom, c.box.bottom) << c.name << ", " << bits;
        }
}

TEST(InkBounds, AnyBackgroundAndOnlyWhatDiffersFromIt)
{
    // A grey page with a white mark: on white the whole page is ink, on
    // grey only the mark; a colour off by one in blue is ink.
    Canvas canvas(30, 16, 24, RGB(128, 128, 128));
    SetPixelV(canvas.dc, 12, 4, kWhite);
    SetPixelV(canvas.dc, 20, 9, RGB(128, 128, 129));
    BITMAPINFOHEADER header{};
    ASSERT_TRUE(GetBitmapInfoHeader(canvas.bitmap, header));
    RECT box{};
    ASSERT_TRUE(FindInkBounds(canvas.dc, canvas.bitmap, header, 30, 16, RGB(128, 128, 128), box));
    EXPECT_EQ(box.left, 11);
    EXPECT_EQ(box.top, 3);
    EXPECT_EQ(box.right, 22);
    EXPECT_EQ(box.bottom, 12);
    ASSERT_TRUE(FindInkBoundsOnWhite(canvas.dc, canvas.bitmap, 30, 16, box));
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 30);
    // Sizes that are not the bitmap's, and a bitmap of 16 bits, give none.
    EXPECT_FALSE(FindInkBounds(canvas.dc, canvas.bitmap, header, 31, 16, RGB(128, 128, 128), box));
    EXPECT_FALSE(FindInkBounds(canvas.dc, canvas.bitmap, header, 30, 15, RGB(128, 128, 128), box));
    Canvas sixteen(20, 20, 16);
    SetPixelV(sixteen.dc, 5, 7, RGB(0, 0, 0));
    EXPECT_FALSE(FindInkBoundsOnWhite(sixteen.dc, sixteen.bitmap, 20, 20, box));
}

// Colour a, colour b, a colour one byte away from a (in each of the three
// bytes) and white, in bands; the exchange inside a rectangle that cuts
// through all of them.
TEST(ColourExchange, SwapsExactlyTheTwoColoursInsideTheRectangle)
{
    const COLORREF a = RGB(10, 20, 200);
    const COLORREF b = RGB(250, 240, 5);
    const COLORREF near[] = {RGB(11, 20, 200), RGB(10, 21, 200), RGB(10, 20, 201)};
    for (int32_t bits : {24, 32}) {
        // An odd width, so that a 24-bit row has padding.
        Canvas canvas(37, 30, bits);
        canvas.Fill(RECT{0, 0, 37, 6}, a);
        canvas.Fill(RECT{0, 6, 37, 12}, b);
        for (int i = 0; i < 3; ++i) canvas.Fill(RECT{0, 12 + 4 * i, 37, 16 + 4 * i}, near[i]);
        const std::vector<COLORREF> before = canvas.Pixels();
        const RECT inside{3, 2, 30, 27};
        ASSERT_TRUE(SwapColorsInRect(canvas.dc, inside, a, b)) << bits;
        const std::vector<COLORREF> after = canvas.Pixels();
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 37; ++x) {
                const COLORREF was = before[static_cast<size_t>(y) * 37 + x];
                const COLORREF now = after[static_cast<size_t>(y) * 37 + x];
                const bool in = x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom;
                COLORREF want = was;
                if (in && was == a) want = b;
                else if (in && was == b) want = a;
                ASSERT_EQ(now, want) << bits << " bits at " << x << ", " << y;
            }
        // Twice gives back every pixel.
        ASSERT_TRUE(SwapColorsInRect(canvas.dc, inside, a, b));
        EXPECT_EQ(canvas.Pixels(), before) << bits;
    }
}

TEST(ColourExchange, ASixteenBitDeviceIsLeftAlone)
{
    Canvas canvas(16, 16, 16, RGB(0, 0, 0));
    const std::vector<COLORREF> before = canvas.Pixels();
    EXPECT_FALSE(SwapColorsInRect(canvas.dc, RECT{0, 0, 16, 16}, RGB(0, 0, 0), kWhite));
    EXPECT_EQ(canvas.Pixels(), before);
    Canvas deep(16, 16, 32);
    EXPECT_FALSE(SwapColorsInRect(deep.dc, RECT{4, 4, 4, 10}, RGB(0, 0, 0), kWhite)) << "an empty rectangle";
    EXPECT_FALSE(SwapColorsInRect(nullptr, RECT{0, 0, 4, 4}, RGB(0, 0, 0), kWhite));
}

TEST(ScreenRect, ARectangleSavedAndRestoredComesBackAndTheCopyGoes)
{
    Canvas canvas(40, 30, 32);
    canvas.Fill(RECT{5, 5, 25, 20}, RGB(200, 10, 10));
    SetPixelV(canvas.dc, 12, 9, RGB(1, 2, 3));
    const std::vector<COLORREF> before = canvas.Pixels();
    const RECT area{4, 3, 30, 22};
    HBITMAP saved = SaveScreenRect(canvas.dc, area);
    ASSERT_NE(saved, nullptr);
    BITMAP b{};
    ASSERT_EQ(GetObjectW(saved, sizeof b, &b), static_cast<int>(sizeof b));
    EXPECT_EQ(b.bmWidth, 26);
    EXPECT_EQ(b.bmHeight, 19);
    // A value box drawn over the place, then taken away again.
    canvas.Fill(RECT{0, 0, 40, 30}, RGB(0, 0, 255));
    canvas.Fill(area, RGB(255, 255, 0));
    canvas.Fill(RECT{0, 0, 40, 30}, RGB(0, 0, 255));
    // Only the rectangle comes back: outside it the blue stays.
    ASSERT_TRUE(RestoreScreenRect(canvas.dc, saved, area));
    EXPECT_EQ(GetObjectType(saved), 0u) << "the saved copy is deleted";
    const std::vector<COLORREF> after = canvas.Pixels();
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            const bool in = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
            ASSERT_EQ(after[static_cast<size_t>(y) * 40 + x], in ? before[static_cast<size_t>(y) * 40 + x] : RGB(0, 0, 255))
                << x << ", " << y;
        }
    EXPECT_EQ(SaveScreenRect(canvas.dc, RECT{5, 5, 5, 9}), nullptr);
    EXPECT_EQ(SaveScreenRect(nullptr, area), nullptr);
    EXPECT_FALSE(RestoreScreenRect(canvas.dc, nullptr, area));
}

// ---------------------------------------------------------------------------
// Window pictures.

// A picture file read back: its size and pixels (red in the low byte).
struct Picture {
    UINT width = 0, height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(UINT x, UINT y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

bool ReadPicture(const std::u16string& path, Picture& picture)
{
    Gdiplus::GpBitmap* image = nullptr;
    if (GdipCreateBitmapFromFile(path.c_str(), &image) != Gdiplus::Ok || image == nullptr) return false;
    GdipGetImageWidth(image, &picture.width);
    GdipGetImageHeight(image, &picture.height);
    picture.pixels.clear();
    for (UINT y = 0; y < picture.height; ++y)
        for (UINT x = 0; x < picture.width; ++x) {
            Gdiplus::ARGB argb = 0;
            GdipBitmapGetPixel(image, static_cast<INT>(x), static_cast<INT>(y), &argb);
            picture.pixels.push_back(RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
        }
    GdipDisposeImage(image);
    return true;
}

// Counts the pixels of the window's picture that differ from the picture
// at the offset.
size_t DifferingFrom(const Picture& window, const Picture& picture, UINT dx, UINT dy)
{
    size_t differing = 0;
    for (UINT y = 0; y < window.height; ++y)
        for (UINT x = 0; x < window.width; ++x)
            differing += x + dx >= picture.width || y + dy >= picture.height || window.At(x, y) != picture.At(x + dx, y + dy);
    return differing;
}

LRESULT CALLBACK PatternWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(window, &ps);
        RECT rc{};
        GetClientRect(window, &rc);
        // Stripes, a diagonal and a corner mark: a picture off by one pixel
        // anywhere shows it.
        for (int32_t x = 0; x < rc.right; x += 2) {
            HBRUSH brush = CreateSolidBrush(RGB((x * 7) & 0xFF, 90, 255 - ((x * 3) & 0xFF)));
            RECT stripe{x, 0, x + 1, rc.bottom};
            FillRect(dc, &stripe, brush);
            DeleteObject(brush);
        }
        for (int32_t i = 0; i < std::min(rc.right, rc.bottom); ++i) SetPixelV(dc, i, i, RGB(0, 0, 0));
        SetPixelV(dc, rc.right - 1, rc.bottom - 1, RGB(255, 0, 0));
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The services the capture takes from the frame, with a Save dialog that
// answers as the test asks and records what it was shown.
struct DialogAnswer {
    bool ok = true;
    uint32_t chosenFilter = 1;
    std::u16string target;
    uint32_t shownFilter = 0;
    int calls = 0;
};
DialogAnswer gAnswer;
std::vector<uint32_t> gStatusTexts;
uint32_t gImageFilterIndex = 1;

class WindowPictures : public qvtest::StorageFolderTest {
protected:
    void SetUp() override
    {
        StorageFolderTest::SetUp();
        // Each test starts from an empty folder: the failures look for
        // files left behind.
        qvtest::RemoveTree(folder_);
        qvtest::WriteFile(folder_ + "/.keep", "");
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
        WNDCLASSW wc{};
        wc.lpfnWndProc = PatternWindowProc;
        wc.lpszClassName = u"BitmapsTestPattern";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClassW(&wc);
        // A framed window with a child, well inside the screen, so that the
        // margin around it is screen too.
        window_ = CreateWindowExW(0, u"BitmapsTestPattern", u"Capture", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 50, 300,
                                  200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        child_ = CreateWindowExW(0, u"BitmapsTestPattern", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 30, 40, 90, 50,
                                 window_, nullptr, nullptr, nullptr);
        UpdateWindow(window_);
        UpdateWindow(child_);
        gAnswer = DialogAnswer{};
        gStatusTexts.clear();
        gImageFilterIndex = 1;
        WindowCaptureServices services{};
        services.FrameWindow = [] { return static_cast<HWND>(nullptr); };
        services.SetStatusText = [](uint32_t id) { gStatusTexts.push_back(id); };
        services.ChooseWindowPictureFile = [](HWND, WideSpan fileName, uint32_t& filterIndex) {
            ++gAnswer.calls;
            gAnswer.shownFilter = filterIndex;
            if (!gAnswer.ok) return false;
            CopyString(fileName, WideView(gAnswer.target));
            filterIndex = gAnswer.chosenFilter;
            return true;
        };
        services.ImageFilterIndex = &gImageFilterIndex;
        SetWindowCaptureServices(services);
    }
    void TearDown() override
    {
        SetWindowCaptureServices(WindowCaptureServices{});
        if (window_ != nullptr) DestroyWindow(window_);
        SetImageResolution(300);
        GdiplusShutdown(token_);
        StorageFolderTest::TearDown();
    }
    // The layer's own picture of the window.
    Picture WindowItself()
    {
        Picture picture;
        const std::u16string path = WidePath("itself.png");
        EXPECT_TRUE(QvSaveWindowPicture(window_, path.c_str()));
        EXPECT_TRUE(ReadPicture(path, picture));
        return picture;
    }
    static std::set<std::string> WorkFiles()
    {
        WCHAR folder[kPathCapacity] = {};
        GetTempFolder(WideSpan(folder));
        std::set<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(qvtest::LinuxPath(folder), error))
            names.insert(entry.path().filename().string());
        return names;
    }

    ULONG_PTR token_ = 0;
    HWND window_ = nullptr;
    HWND child_ = nullptr;
};

// Every file kind of a screen copy is the window as the layer pictures it,
// 5 pixels in from each side of a picture 10 pixels larger than the window;
// the lossless kinds to the pixel.
TEST_F(WindowPictures, EveryKindOfScreenCopyIsTheWindowWithItsMargin)
{
    const Picture itself = WindowItself();
    ASSERT_EQ(itself.width, 300u);
    ASSERT_EQ(itself.height, 200u);
    struct Kind {
        int32_t kind;
        const char* name;
        bool lossless;
    };
    const Kind kinds[] = {{kWindowImageBmp, "copy.bmp", true},
                          {kWindowImageGif, "copy.gif", false},
                          {kWindowImageTiffAtResolution, "resolution.tif", true},
                          {kWindowImageTiff, "copy.tif", true},
                          {kWindowImageTiffUncompressed, "plain.tif", true},
                          {kWindowImagePng, "copy.png", true},
                          {kWindowImageJpeg, "copy.jpg", false}};
    for (const Kind& k : kinds) {
        const std::u16string path = WidePath(k.name);
        ASSERT_TRUE(SaveWindowImage(k.kind, window_, nullptr, path.c_str(), 0, 0, true)) << k.name;
        Picture copy;
        ASSERT_TRUE(ReadPicture(path, copy)) << k.name;
        EXPECT_EQ(copy.width, 310u) << k.name;
        EXPECT_EQ(copy.height, 210u) << k.name;
        if (k.lossless) {
            EXPECT_EQ(DifferingFrom(itself, copy, 5, 5), 0u) << k.name;
        }
    }
}

// The resolution rewrite of kind 2 sets the resolution setting; the other
// TIFF kinds keep the encoder's, and kind 4 is not compressed.
TEST_F(WindowPictures, TiffFilesCarryTheResolutionAsTiffinfoReadsIt)
{
    if (!qvtest::HaveProgram("/usr/bin/tiffinfo")) GTEST_SKIP() << "tiffinfo is not installed";
    SetImageResolution(150);
    struct Kind {
        int32_t kind;
        const char* name;
        const char* compression;
    };
    for (const Kind& k : {Kind{kWindowImageTiffAtResolution, "resolution.tif", nullptr},
                          Kind{kWindowImageTiff, "copy.tif", nullptr},
                          Kind{kWindowImageTiffUncompressed, "plain.tif", "Compression Scheme: None"}}) {
        ASSERT_TRUE(SaveWindowImage(k.kind, window_, nullptr, WidePath(k.name).c_str(), 0, 0, true)) << k.name;
        const std::string info = qvtest::RunProgram({"/usr/bin/tiffinfo", Path(k.name)});
        EXPECT_NE(info.find("Image Width: 310 Image Length: 210"), std::string::npos) << info;
        EXPECT_NE(info.find("Resolution: 150, 150 pixels/inch"), std::string::npos) << info;
        EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos) << info;
        EXPECT_NE(info.find("Samples/Pixel: 3"), std::string::npos) << info;
        if (k.compression != nullptr) {
            EXPECT_NE(info.find(k.compression), std::string::npos) << info;
        }
    }
}

// What the paint procedure is told, and what it draws.
struct PaintCall {
    HWND window = nullptr;
    int32_t width = 0, height = 0;
    bool colour = true;
    int calls = 0;
};
PaintCall gPaint;
bool PaintGreenWithBlueCorner(HWND window, HDC dc, int32_t width, int32_t height, bool colour)
{
    gPaint = {window, width, height, colour, gPaint.calls + 1};
    HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
    RECT all{0, 0, width, height};
    FillRect(dc, &all, green);
    DeleteObject(green);
    SetPixelV(dc, 0, 0, RGB(0, 0, 255));
    return true;
}
bool PaintNothing(HWND, HDC, int32_t, int32_t, bool) { return false; }

TEST_F(WindowPictures, APaintProcedureDrawsThePictureAtTheSizeAsked)
{
    const std::u16string path = WidePath("painted.png");
    gPaint = {};
    ASSERT_TRUE(SaveWindowImage(kWindowImagePng, window_, PaintGreenWithBlueCorner, path.c_str(), 120, 80, false));
    EXPECT_EQ(gPaint.calls, 1);
    EXPECT_EQ(gPaint.window, window_);
    EXPECT_EQ(gPaint.width, 121) << "one pixel more than the bitmap";
    EXPECT_EQ(gPaint.height, 80);
    EXPECT_FALSE(gPaint.colour);
    Picture picture;
    ASSERT_TRUE(ReadPicture(path, picture));
    EXPECT_EQ(picture.width, 120u);
    EXPECT_EQ(picture.height, 80u);
    EXPECT_EQ(picture.At(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(picture.At(119, 79), RGB(0, 160, 0));

    // Until the graph window lends its renderer, the graph paint procedure
    // draws nothing and no export looks done.
    const std::u16string graph = WidePath("graph.png");
    EXPECT_FALSE(SaveWindowImage(kWindowImagePng, window_, PaintGraphBitmap, graph.c_str(), 120, 80, true));
    EXPECT_FALSE(std::filesystem::exists(Path("graph.png")));
    SetGraphBitmapRenderer(PaintGreenWithBlueCorner);
    EXPECT_TRUE(SaveWindowImage(kWindowImagePng, window_, PaintGraphBitmap, graph.c_str(), 120, 80, true));
    SetGraphBitmapRenderer(nullptr);
}

// A save that fails says so and leaves no file of the name; one that stood
// there before stays.
TEST_F(WindowPictures, AFailedSaveAnswersFalseAndLeavesNoFile)
{
    struct Case {
        const char* name;
        int32_t kind;
        WindowImagePainter paint;
        UINT failingCall;
    };
    const Case cases[] = {
        {"nothing painted", kWindowImagePng, PaintNothing, 0},
        {"a kind past the last", kWindowImageKinds, nullptr, 0},
        {"a negative kind", -1, nullptr, 0},
        {"the file not put in place", kWindowImageBmp, nullptr, QV_FAULT_MOVEFILEEX},
        {"the resolution file not put in place", kWindowImageTiffAtResolution, nullptr, QV_FAULT_MOVEFILEEX},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.name) + ".pic";
        if (c.failingCall != 0) QvFailFileCall(c.failingCall, 1);
        EXPECT_FALSE(SaveWindowImage(c.kind, window_, c.paint, WidePath(name).c_str(), 50, 50, true)) << c.name;
        QvFailFileCall(QV_FAULT_MOVEFILEEX, 0);
        EXPECT_TRUE(Names().empty()) << c.name << ": " << (Names().empty() ? "" : Names()[0]);
    }
    qvtest::WriteFile(Path("kept.bmp"), "earlier");
    QvFailFileCall(QV_FAULT_MOVEFILEEX, 1);
    EXPECT_FALSE(SaveWindowImage(kWindowImageBmp, window_, nullptr, WidePath("kept.bmp").c_str(), 0, 0, true));
    QvFailFileCall(QV_FAULT_MOVEFILEEX, 0);
    EXPECT_EQ(qvtest::ReadFile(Path("kept.bmp")), "earlier");
    EXPECT_FALSE(SaveWindowImage(kWindowImageBmp, nullptr, nullptr, WidePath("none.bmp").c_str(), 0, 0, true));
    EXPECT_FALSE(SaveWindowImage(kWindowImagePng, window_, PaintGreenWithBlueCorner, WidePath("z.png").c_str(), 0, 80,
                                 true));
}

TEST_F(WindowPictures, AnEmptyFileNamePutsTheBitmapBesideWhatWasOnTheClipboard)
{
    const UINT format = RegisterClipboardFormatW(u"Bitmaps Test Format");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(SetClipboardData(format, block), nullptr);
    CloseClipboard();

    ASSERT_TRUE(SaveWindowImage(kWindowImageBmp, window_, nullptr, u"", 0, 0, true));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(IsClipboardFormatAvailable(format)) << "the clipboard was not emptied";
    HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_NE(bitmap, nullptr);
    BITMAP b{};
    ASSERT_EQ(GetObjectW(bitmap, sizeof b, &b), static_cast<int>(sizeof b));
    EXPECT_EQ(b.bmWidth, 310);
    EXPECT_EQ(b.bmHeight, 210);
    EmptyClipboard();
    CloseClipboard();
}

// The capture: the dialog offers the remembered filter (an index outside
// 1..2 shown as 1), the chosen filter is remembered, the chosen kind is
// copied, the status tells what goes on, and the work files go whatever
// the user does.
TEST_F(WindowPictures, TheCaptureSavesTheKindChosenAndLeavesNoWorkFiles)
{
    const Picture itself = WindowItself();
    const std::set<std::string> workFilesBefore = WorkFiles();
    struct Case {
        const char* name;
        uint32_t remembered;
        uint32_t chosen;
        uint32_t shown;
        const char* signature; // the first bytes of the file written
    };
    const Case cases[] = {
        {"capture.bmp", 1, 1, 1, "BM"},
        {"capture.png", 1, 2, 1, "\x89PNG"},
        {"out_of_range.png", 4, 2, 1, "\x89PNG"},
        {"back_to_bitmap.bmp", 2, 1, 2, "BM"},
    };
    for (const Case& c : cases) {
        gImageFilterIndex = c.remembered;
        gAnswer = DialogAnswer{};
        gAnswer.chosenFilter = c.chosen;
        gAnswer.target = WidePath(c.name);
        gStatusTexts.clear();
        ASSERT_TRUE(CaptureWindowToFile(window_)) << c.name;
        EXPECT_EQ(gAnswer.calls, 1);
        EXPECT_EQ(gAnswer.shownFilter, c.shown) << c.name;
        EXPECT_EQ(gImageFilterIndex, c.chosen) << c.name;
        EXPECT_EQ(gStatusTexts, (std::vector<uint32_t>{IDS_SAVING_WINDOW_PICTURE, 0})) << c.name;
        const std::string bytes = qvtest::ReadFile(Path(c.name));
        EXPECT_EQ(bytes.substr(0, std::string(c.signature).size()), c.signature) << c.name;
        Picture copy;
        ASSERT_TRUE(ReadPicture(WidePath(c.name), copy)) << c.name;
        EXPECT_EQ(copy.width, 310u);
        EXPECT_EQ(copy.height, 210u);
        EXPECT_EQ(DifferingFrom(itself, copy, 5, 5), 0u) << c.name;
        EXPECT_EQ(WorkFiles(), workFilesBefore) << c.name;
    }

    // Cancelled: nothing copied, the remembered filter kept.
    gImageFilterIndex = 2;
    gAnswer = DialogAnswer{};
    gAnswer.ok = false;
    gAnswer.target = WidePath("cancelled.png");
    EXPECT_FALSE(CaptureWindowToFile(window_));
    EXPECT_EQ(gAnswer.calls, 1);
    EXPECT_EQ(gImageFilterIndex, 2u);
    EXPECT_FALSE(std::filesystem::exists(Path("cancelled.png")));
    EXPECT_EQ(WorkFiles(), workFilesBefore);

    // No window, and no Save dialog lent: nothing at all.
    gAnswer = DialogAnswer{};
    EXPECT_FALSE(CaptureWindowToFile(nullptr));
    SetWindowCaptureServices(WindowCaptureServices{});
    EXPECT_FALSE(CaptureWindowToFile(window_));
    EXPECT_EQ(gAnswer.calls, 0);
    EXPECT_EQ(WorkFiles(), workFilesBefore);
}

// A copy from the screen sees every window where it lies: a second window
// over part of the margin shows in the picture, and the windows' order
// counts.
TEST_F(WindowPictures, TheScreenCopyIsTheCompositeOfTheWindowsOnIt)
{
    HWND over = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 40, 30, 30, 30, nullptr, nullptr, nullptr,
                                nullptr);
    ASSERT_NE(over, nullptr);
    UpdateWindow(over);
    const std::u16string path = WidePath("composite.bmp");
    // The small window lies over the big one's top-left corner.
    ASSERT_TRUE(SaveWindowImage(kWindowImageBmp, window_, nullptr, path.c_str(), 0, 0, true));
    Picture front;
    ASSERT_TRUE(ReadPicture(path, front));
    HDC overDc = GetDC(over);
    const COLORREF overColour = GetPixel(overDc, 15, 15);
    ReleaseDC(over, overDc);
    // Screen (55, 45) is picture (0, 0); the small window covers screen
    // (40..70, 30..60), the big one starts at (60, 50).
    EXPECT_EQ(front.At(0, 0), overColour);
    EXPECT_EQ(front.At(10, 10), overColour) << "over the big window's corner";
    const Picture itself = WindowItself();
    EXPECT_EQ(front.At(20, 20), itself.At(15, 15)) << "beside the small window";
    // Brought to the top, the big window hides the small one where they
    // overlap.
    BringWindowToTop(window_);
    ASSERT_TRUE(SaveWindowImage(kWindowImageBmp, window_, nullptr, path.c_str(), 0, 0, true));
    Picture back;
    ASSERT_TRUE(ReadPicture(path, back));
    EXPECT_EQ(back.At(0, 0), overColour);
    EXPECT_EQ(DifferingFrom(itself, back, 5, 5), 0u);
    DestroyWindow(over);
}

} // namespace
