/*
 * Exercises the theme, colour, font, pixel and GDI+ helpers through their return values, pixels
 * read back from a Canvas and the bytes of recorded metafiles. The GDI+ tests share a base fixture
 * that keeps a library session open for the length of a test. One derived fixture adds a reference
 * context and a scratch folder for recordings, the other a white canvas with a font and a graphics
 * wrapper. A recording is created, drawn into and closed by deleting its graphics object, and only
 * then is its handle taken or the metafile deleted. ExpectGraphPicture then judges the finished
 * picture.
 */
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "platform/gdi/gdi_fixture.h"
#include "platform/com.h"
#include "platform/gdiplus.h"
#include "platform/metafile.h"
#include "support/gdiplus_helpers.h"
#include "support/pixels.h"
#include "support/themes.h"

using qvtest::Canvas;

namespace {

// Doubles as the fill colour of the canvases and as the value InkBox takes for empty, so both must
// stay the same.
constexpr COLORREF kWhite = RGB(255, 255, 255);

// googletest builds a new fixture object for each test, so a token belongs to one test alone. A
// derived fixture calls this SetUp first and this TearDown last, because GDI+ objects have to be
// gone before the library shuts down.
class GdiplusSession : public testing::Test {
protected:
    void SetUp() override
    {
        Gdiplus::GdiplusStartupInput input;
        // A fatal failure here makes googletest skip the test body, though TearDown still runs.
        ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
    }
    void TearDown() override { GdiplusShutdown(token_); }
    ULONG_PTR token_ = 0;
};

// The box of the pixels that are not white.
RECT InkBox(const Canvas& canvas)
{
    // The box starts inside out, so the first ink pixel sets all four sides. Right and bottom are
    // exclusive: one pixel at (3, 5) gives {3, 5, 4, 6}. A blank canvas returns the start values,
    // with left greater than right.
    RECT box{canvas.width, canvas.height, -1, -1};
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            // The comparison is exact, so a faint anti-aliased edge counts as ink too. The text
            // tests allow a few pixels of tolerance around the expected positions.
            if (GetPixel(canvas.dc, x, y) == kWhite) continue;
            box.left = std::min<LONG>(box.left, x);
            box.top = std::min<LONG>(box.top, y);
            box.right = std::max<LONG>(box.right, x + 1);
            box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    }
    return box;
}

// Makes a font of regular weight, selects it into the context and returns the handle for the
// caller to delete. A negative height asks for the character height instead of the cell height.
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
    // The handle is made up; with styles off the call still has to return 0.
    EXPECT_EQ(MyCloseThemeData(reinterpret_cast<HTHEME>(1)), 0);
    Canvas canvas(8, 8);
    canvas.Fill(kWhite);
    // Taken before the three drawing helpers run, so the later comparison shows that none of them
    // touched a pixel.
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
    // Starts as null, so finding the canvas context in it afterwards proves that the helper wrote
    // it even though it returned no buffer.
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
    // Channels are cut off, not rounded: 0.5 * 255 = 127.5 gives 127. For {0.25, 0.5, 0.8} the hue
    // lies halfway through the second sixth, so red is 0.8 * (1 - 0.5 * 0.5) = 0.6, green 0.8 and
    // blue 0.8 * (1 - 0.5) = 0.4, which makes 153, 204, 102.
    for (const auto& c : cases) {
        EXPECT_EQ(hsvToRgb(c.h, c.s, c.v), RGB(c.r, c.g, c.b)) << c.h << " " << c.s << " " << c.v;
    }
    // The literal pins the byte order as well: a COLORREF keeps red in its lowest byte.
    EXPECT_EQ(hsvToRgb(0, 1, 1), 0x0000FFu);
    EXPECT_EQ(hsvToRgb(1.0, 1, 1), 0x0000FFu); // a hue of 1 is red again
}

TEST(Fonts, MakeLogFont)
{
    LOGFONTW font;
    // Filled with a nonzero pattern so that a field that reads 0 afterwards must have been written
    // by MakeLogFont.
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
    // The neighbours to the left, to the right and below are read as well, to show that exactly
    // one pixel changes.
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
    // The result is the codec's index, where 0 is valid and -1 means not found. Matching is exact,
    // so another letter case or a trailing space already fails.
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
    // The bitmap has to leave the context before it can be deleted.
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
    // The variable still holds the old handle value here, so the null below proves that a failed
    // load clears its output.
    EXPECT_EQ(MyGDILoadBitmap(u"/no/such/picture.png", &bitmap), 0);
    EXPECT_EQ(bitmap, nullptr);
}

// Recording graphs through the helpers, against the screen as reference.
class GdiplusMetafile : public GdiplusSession {
protected:
    // The old folder is removed first, so a graph.emf left by an earlier run cannot disturb the
    // Exists checks. The placeholder then puts the folder in place for the recordings.
    void SetUp() override
    {
        GdiplusSession::SetUp();
        screen = GetDC(nullptr);
        folder = qvtest::ConfigFolder() + "/metafiles";
        qvtest::RemoveTree(folder);
        qvtest::WriteFile(folder + "/placeholder", "");
    }
    // Undoes SetUp in reverse; the session ends last.
    void TearDown() override
    {
        qvtest::RemoveTree(folder);
        ReleaseDC(nullptr, screen);
        GdiplusSession::TearDown();
    }
    // Ends the drawing as the graph's renderer does: the graphics object
    // goes first, then its GDI+ memory.
    static void EndDrawing(MyGdiGraphics*& graphics)
    {
        // Deleting the graphics object is what completes a GDI+ recording, so this has to happen
        // before the metafile's handle is requested.
        EXPECT_EQ(GdipDeleteGraphics(graphics->graphics), Gdiplus::Ok);
        GdipFree(graphics);
        // The pointer is taken by reference so that the caller is not left holding the freed
        // wrapper.
        graphics = nullptr;
    }
    // A red block in the top left corner of the picture.
    static void DrawBlock(MyGdiGraphics* graphics)
    {
        Gdiplus::GpSolidFill* red = nullptr;
        // GDI+ colours are alpha, red, green, blue from the top byte down, unlike COLORREF, so
        // this is opaque red.
        ASSERT_EQ(GdipCreateSolidFill(0xFFFF0000u, &red), Gdiplus::Ok);
        // ExpectGraphPicture depends on this size: (5, 5) lies inside the 20 by 10 block, while
        // (30, 5) and (5, 25) lie outside it. Change them together.
        EXPECT_EQ(GdipFillRectangle(graphics->graphics, red, 0, 0, 20, 10), Gdiplus::Ok);
        GdipDeleteBrush(red);
    }
    static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
    HDC screen = nullptr;
    std::string folder;
};

// Reads four bytes with the lowest first, so 01 00 00 80 gives 0x80000001. The top byte is made
// unsigned before the shift to keep it out of the sign bit. There is no range check, so the caller
// must know that at + 3 is inside the vector.
uint32_t Le32(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The first call has no buffer and only returns the size; the second copies the bytes. The handle
// stays valid and remains the caller's.
std::vector<uint8_t> Bits(HENHMETAFILE emf)
{
    std::vector<uint8_t> bytes(GetEnhMetaFileBits(emf, 0, nullptr));
    GetEnhMetaFileBits(emf, static_cast<UINT>(bytes.size()), bytes.data());
    return bytes;
}

// What the picture's header says, and whether its records are of both
// kinds: the EMF+ header in a comment marks itself as dual (flag 1), and
// the plain records of the block follow.
void ExpectGraphPicture(HENHMETAFILE emf, HDC screen, int width, int height)
{
    ENHMETAHEADER header{};
    ASSERT_GT(GetEnhMetaFileHeader(emf, sizeof header, &header), 0u);
    // 0.01 mm per pixel of the reference.
    const double perPixelX = GetDeviceCaps(screen, HORZSIZE) * 100.0 / GetDeviceCaps(screen, HORZRES);
    const double perPixelY = GetDeviceCaps(screen, VERTSIZE) * 100.0 / GetDeviceCaps(screen, VERTRES);
    // The frame is in units of 0.01 mm. On a screen 400 mm and 1600 pixels wide a pixel is 25
    // units, so a width of 60 pixels gives 1500. The tolerance of 1 absorbs rounding.
    EXPECT_NEAR(header.rclFrame.right, width * perPixelX, 1);
    EXPECT_NEAR(header.rclFrame.bottom, height * perPixelY, 1);
    const std::vector<uint8_t> bytes = Bits(emf);
    // The count is in UTF-16 units: 13 for the text plus two nulls.
    ASSERT_EQ(header.nDescription, 15u); // the text, its null and the closing null
    std::u16string description;
    for (UINT i = 0; i < 13; ++i) {
        // The offset is in bytes from the start of the metafile, hence two per character.
        const size_t at = header.offDescription + 2 * i;
        description.push_back(static_cast<char16_t>(bytes[at] | bytes[at + 1] << 8));
    }
    EXPECT_EQ(description, u"Quorvel graph");
    bool dualHeader = false, plainDrawing = false;
    // Each record starts with its type and its size, and the size covers the whole record, so
    // adding it leads to the next one.
    for (size_t at = 0; at + 8 <= bytes.size();) {
        const uint32_t type = Le32(bytes, at), size = Le32(bytes, at + 4);
        // A size below 8 could keep the loop in place, and one past the end would lead outside the
        // bytes.
        if (size < 8 || at + size > bytes.size()) break;
        // In a comment record the data length is at offset 8, the marker at 12 and the first
        // embedded record at 16. The size is tested first, so these reads stay inside the record.
        if (type == EMR_GDICOMMENT && size >= 24 && Le32(bytes, at + 12) == 0x2B464D45) {
            const uint32_t plus = Le32(bytes, at + 16); // type, then flags
            // The low half is the type and the high half the flags, so a value of 0x00014001
            // passes.
            dualHeader |= (plus & 0xFFFF) == 0x4001 && (plus >> 16) == 1;
        }
        // One filled shape of any of these three kinds is enough, as the way a rectangle is
        // written out as plain records is not fixed here.
        plainDrawing |= type == EMR_POLYGON || type == EMR_POLYPOLYGON || type == EMR_RECTANGLE;
        at += size;
    }
    EXPECT_TRUE(dualHeader);
    EXPECT_TRUE(plainDrawing);
    // Played back at its own size: the block, and white beside it.
    Canvas canvas(width, height);
    canvas.Fill(kWhite);
    // Playback stretches the picture to this rectangle; with the recorded width and height one
    // recorded pixel lands on one canvas pixel.
    const RECT all{0, 0, width, height};
    ASSERT_TRUE(PlayEnhMetaFile(canvas.dc, emf, &all));
    EXPECT_EQ(GetPixel(canvas.dc, 5, 5), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 30, 5), kWhite);
    EXPECT_EQ(GetPixel(canvas.dc, 5, 25), kWhite);
}

TEST_F(GdiplusMetafile, FileRecordingIsStoredWhenDeleted)
{
    const std::string path = folder + "/graph.emf";
    void* metafile = nullptr;
    MyGdiGraphics* graphics = nullptr;
    ASSERT_EQ(MyGDICreateMetafileFileEx(screen, 60, 40, qvtest::Wide(path).c_str(), &metafile, &graphics), 1);
    ASSERT_NE(metafile, nullptr);
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(graphics->status, Gdiplus::Ok);
    EXPECT_FALSE(Exists(path)); // the start leaves no trace of its check
    DrawBlock(graphics);
    // The text helpers draw into the recording as into any graphics.
    Canvas fonts(4, 4);
    HFONT font = SelectTestFont(fonts.dc, -12);
    // The small canvas only supplies the font, while the text goes into the recording. It starts
    // at (40, 20), clear of the points that ExpectGraphPicture reads.
    EXPECT_EQ(MyGDIDrawTextExW(fonts.dc, graphics, u"Q", FALSE, 40, 20, 1, 0, RGB(0, 0, 0)), 1);
    EXPECT_EQ(graphics->status, Gdiplus::Ok);
    EXPECT_FALSE(Exists(path)); // stored only once complete
    EndDrawing(graphics);
    // Takes the address of the pointer and sets it to null, which is why the same call can be
    // repeated below and simply returns 0.
    EXPECT_EQ(MyGDIDeleteMetafileEx(&metafile), 1);
    EXPECT_EQ(metafile, nullptr);
    EXPECT_EQ(MyGDIDeleteMetafileEx(&metafile), 0); // nothing left to delete

    // Reads the stored file back through plain GDI, independently of the helpers that wrote it.
    HENHMETAFILE emf = GetEnhMetaFileW(qvtest::Wide(path).c_str());
    ASSERT_NE(emf, nullptr);
    ExpectGraphPicture(emf, screen, 60, 40);
    EXPECT_TRUE(DeleteEnhMetaFile(emf));
    DeleteObject(font);
}

TEST_F(GdiplusMetafile, MemoryRecordingHandsOverItsHandleOnce)
{
    void* metafile = nullptr;
    MyGdiGraphics* graphics = nullptr;
    // An empty name selects recording in memory, so the picture is reachable only through its
    // handle.
    ASSERT_EQ(MyGDICreateMetafileFileEx(screen, 60, 40, u"", &metafile, &graphics), 1);
    DrawBlock(graphics);
    EndDrawing(graphics);
    HENHMETAFILE emf = MyGDIGetHENHMETAFILEEx(&metafile);
    ASSERT_NE(emf, nullptr);
    EXPECT_EQ(MyGDIGetHENHMETAFILEEx(&metafile), nullptr); // the picture is the caller's now
    // Handing over the handle does not free the metafile object. Both need their own release: this
    // call for the object, DeleteEnhMetaFile for the picture.
    EXPECT_EQ(MyGDIDeleteMetafileEx(&metafile), 1);
    EXPECT_EQ(metafile, nullptr);
    ExpectGraphPicture(emf, screen, 60, 40); // it outlives the metafile
    EXPECT_TRUE(DeleteEnhMetaFile(emf));

    // A null name records in memory as well.
    ASSERT_EQ(MyGDICreateMetafileFileEx(screen, 60, 40, nullptr, &metafile, &graphics), 1);
    DrawBlock(graphics);
    EndDrawing(graphics);
    emf = MyGDIGetHENHMETAFILEEx(&metafile);
    ASSERT_NE(emf, nullptr);
    ExpectGraphPicture(emf, screen, 60, 40);
    EXPECT_TRUE(DeleteEnhMetaFile(emf));
    EXPECT_EQ(MyGDIDeleteMetafileEx(&metafile), 1);
}

TEST_F(GdiplusMetafile, GraphicsFromAMetafileWithoutOne)
{
    Gdiplus::GpMetafile* plain = nullptr;
    const Gdiplus::Rect frame(0, 0, 60, 40);
    // Recorded directly through GDI+, with the same dual type, pixel frame and description that
    // ExpectGraphPicture looks for.
    ASSERT_EQ(GdipRecordMetafileI(screen, Gdiplus::EmfTypeEmfPlusDual, &frame, Gdiplus::MetafileFrameUnitPixel,
                                  u"Quorvel graph", &plain),
              Gdiplus::Ok);
    MyGdiGraphics* graphics = nullptr;
    ASSERT_EQ(MyGDIGraphicsFromMetafile(plain, &graphics), 1);
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(graphics->status, Gdiplus::Ok);
    DrawBlock(graphics);
    // A recording has one graphics object.
    MyGdiGraphics* second = reinterpret_cast<MyGdiGraphics*>(1);
    EXPECT_EQ(MyGDIGraphicsFromMetafile(plain, &second), 0);
    EXPECT_EQ(second, nullptr);
    EndDrawing(graphics);
    // The helpers work on the address of a void pointer, so they clear this copy. The variable
    // plain keeps its old value and must not be used after the delete.
    void* metafile = plain;
    HENHMETAFILE emf = MyGDIGetHENHMETAFILEEx(&metafile);
    ASSERT_NE(emf, nullptr);
    ExpectGraphPicture(emf, screen, 60, 40);
    EXPECT_TRUE(DeleteEnhMetaFile(emf));
    EXPECT_EQ(MyGDIDeleteMetafileEx(&metafile), 1);

    // The helpers' own recordings already have theirs.
    ASSERT_EQ(MyGDICreateMetafileFileEx(screen, 10, 10, u"", &metafile, &graphics), 1);
    EXPECT_EQ(MyGDIGraphicsFromMetafile(metafile, &second), 0);
    EXPECT_EQ(second, nullptr);
    EndDrawing(graphics);
    EXPECT_EQ(MyGDIDeleteMetafileEx(&metafile), 1);
    EXPECT_EQ(MyGDIGraphicsFromMetafile(nullptr, &second), 0);
    EXPECT_EQ(MyGDIGraphicsFromMetafile(nullptr, nullptr), 0);
}

TEST_F(GdiplusMetafile, FailuresMakeNothing)
{
    const std::string unreachable = folder + "/missing/folder/graph.emf";
    const std::string path = folder + "/graph.emf";
    // Each row spoils one argument of an otherwise good call. The two flags say whether the
    // address of an output is passed or null in its place.
    const struct {
        const char* what;
        HDC reference;
        INT width, height;
        std::string file;
        bool metafileOut, graphicsOut;
    } cases[] = {
        {"unwritable path", screen, 60, 40, unreachable, true, true},
        {"no metafile out", screen, 60, 40, path, false, true},
        {"no graphics out", screen, 60, 40, path, true, false},
        {"no reference", nullptr, 60, 40, path, true, true},
        {"negative width", screen, -60, 40, path, true, true},
    };
    for (const auto& c : cases) {
        // Both outputs start as non-null values, so the checks below can tell a cleared output
        // from one left alone.
        void* metafile = reinterpret_cast<void*>(1);
        MyGdiGraphics* graphics = reinterpret_cast<MyGdiGraphics*>(1);
        EXPECT_EQ(MyGDICreateMetafileFileEx(c.reference, c.width, c.height, qvtest::Wide(c.file).c_str(),
                                            c.metafileOut ? &metafile : nullptr, c.graphicsOut ? &graphics : nullptr),
                  0)
            << c.what;
        if (c.metafileOut) {
            EXPECT_EQ(metafile, nullptr) << c.what;
        }
        if (c.graphicsOut) {
            EXPECT_EQ(graphics, nullptr) << c.what;
        }
        EXPECT_FALSE(Exists(c.file)) << c.what;
    }
    // The failed start must not have created the missing parent folders either.
    EXPECT_FALSE(Exists(folder + "/missing"));

    // An existing file is kept as it was until the new picture is complete.
    qvtest::WriteFile(path, "older");
    void* metafile = nullptr;
    MyGdiGraphics* graphics = nullptr;
    ASSERT_EQ(MyGDICreateMetafileFileEx(screen, 60, 40, qvtest::Wide(path).c_str(), &metafile, &graphics), 1);
    // The recording has already begun at this point, yet the old content is still readable; the
    // file is replaced when the metafile is deleted.
    EXPECT_EQ(qvtest::ReadFile(path), "older");
    DrawBlock(graphics);
    EndDrawing(graphics);
    EXPECT_EQ(MyGDIDeleteMetafileEx(&metafile), 1);
    HENHMETAFILE emf = GetEnhMetaFileW(qvtest::Wide(path).c_str());
    ASSERT_NE(emf, nullptr);
    ExpectGraphPicture(emf, screen, 60, 40);
    DeleteEnhMetaFile(emf);

    EXPECT_EQ(MyGDIGetHENHMETAFILEEx(nullptr), nullptr);
    // The delete above left this variable null, so this and the last call below cover a valid
    // address that holds no metafile.
    EXPECT_EQ(MyGDIGetHENHMETAFILEEx(&metafile), nullptr); // a null metafile
    EXPECT_EQ(MyGDIDeleteMetafileEx(nullptr), 0);
    EXPECT_EQ(MyGDIDeleteMetafileEx(&metafile), 0);
}

// Uses plain TEST instead of the fixture, so no GDI+ session is open. That holds only as long as
// the fixture tests in the same process shut theirs down.
TEST(GdiplusMetafileOutsideASession, StartFails)
{
    HDC screen = GetDC(nullptr);
    void* metafile = reinterpret_cast<void*>(1);
    MyGdiGraphics* graphics = reinterpret_cast<MyGdiGraphics*>(1);
    EXPECT_EQ(MyGDICreateMetafileFileEx(screen, 60, 40, u"", &metafile, &graphics), 0);
    EXPECT_EQ(metafile, nullptr);
    EXPECT_EQ(graphics, nullptr);
    ReleaseDC(nullptr, screen);
}

class GdiplusText : public GdiplusSession {
protected:
    void SetUp() override
    {
        GdiplusSession::SetUp();
        canvas.Fill(kWhite);
        font = SelectTestFont(canvas.dc, -20);
        // Made from the canvas context, so text drawn through the wrapper shows up in the pixels
        // that InkBox reads.
        ASSERT_EQ(GdipCreateFromHDC(canvas.dc, &wrapper.graphics), Gdiplus::Ok);
    }
    void TearDown() override
    {
        // The wrapper is a member of the fixture and not GDI+ memory, so only its graphics object
        // is released here, without the GdipFree that EndDrawing needs.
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
    // The argument after the point is the alignment: 1 starts the text at x, 2 centres it on x and
    // 3 ends it there. With x = 100 on a canvas 200 wide there is room on both sides.
    ASSERT_EQ(MyGDIDrawTextExW(canvas.dc, &wrapper, u"Quorvel", FALSE, 100, 20, 1, 0, RGB(200, 0, 0)), 1);
    EXPECT_EQ(wrapper.status, Gdiplus::Ok);
    RECT near = InkBox(canvas);
    EXPECT_GE(near.left, 99);
    EXPECT_LE(near.left, 104);
    EXPECT_GE(near.top, 20);
    canvas.Fill(kWhite);
    ASSERT_EQ(MyGDIDrawTextExW(canvas.dc, &wrapper, u"Quorvel", FALSE, 100, 20, 3, 0, RGB(200, 0, 0)), 1);
    RECT far = InkBox(canvas);
    // The right side is exclusive, so 101 means that the last inked column is at most 100.
    EXPECT_LE(far.right, 101);
    EXPECT_GE(far.right, 95);
    canvas.Fill(kWhite);
    ASSERT_EQ(MyGDIDrawTextExW(canvas.dc, &wrapper, u"Quorvel", FALSE, 100, 20, 2, 0, RGB(200, 0, 0)), 1);
    RECT centred = InkBox(canvas);
    EXPECT_NEAR((centred.left + centred.right) / 2.0, 100, 4);
    // The measured width agrees with the ink.
    INT width = 0, height = 0;
    // The return value repeats the width. EXPECT_EQ takes its arguments by reference, so width is
    // read after the call has filled it.
    EXPECT_EQ(MyGDIMeasureStringExW(canvas.dc, &wrapper, 0, u"Quorvel", &width, &height), width);
    // The measured width may exceed the ink by up to 12 pixels, which leaves room for the spacing
    // around the glyphs.
    EXPECT_GE(width, near.right - near.left);
    EXPECT_LE(width, near.right - near.left + 12);
    EXPECT_GE(height, 18);
    // The 8-bit form draws the same.
    const std::string wide = canvas.Snapshot();
    // The snapshot holds the centred text, so the 8-bit call has to repeat alignment 2, the point
    // and the colour for the pixels to match.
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
    // Guards the next check against a blank canvas. InkBox would then give -201 for both width and
    // height, and -201 > 2 * -201 would pass.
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
    // Preset to 5 so that the 0 below shows that a failed measurement resets the width.
    INT width = 5;
    EXPECT_EQ(MyGDIMeasureStringExW(canvas.dc, nullptr, 0, u"abc", &width, nullptr), 0);
    EXPECT_EQ(width, 0);
}

} // namespace
