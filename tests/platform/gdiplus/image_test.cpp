// Bitmaps saved as image files and read back by an outside reader: pixels,
// resolution and compression as the encoder parameters ask, and a failed
// write that leaves no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/test_folder.h"
#include "platform/gdi/gdi_fixture.h"
#include "platform/gdiplus.h"
#include "platform/peer_process.h"
#include "platform/testing.h"

using namespace Gdiplus;
using qvtest::Canvas;

namespace {

// Draws small pictures with GDI calls, wraps them as GDI+ bitmaps, saves them through the encoder
// found for a MIME type and checks the file in one of three ways: with PIL, with tiffinfo or with
// the library's own decoders. Other tests feed damaged files to the decoders, or make the save
// fail. The fixture starts GDI+ before each test and shuts it down after, so a test disposes its
// images before it ends. The folder is the same for every test and is not emptied here, so each
// test keeps to its own file names.
class GdiplusImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GdiplusStartupInput input;
        input.SuppressExternalCodecs = TRUE;
        // The token has to last until TearDown, which hands it back to end this session.
        ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Ok);
        folder_ = qvtest::ConfigFolder() + "/images";
        // An existing folder is no error, so files of an earlier test or run may still be there; a
        // save has to replace them.
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { GdiplusShutdown(token_); }
    ULONG_PTR token_ = 0;
    std::string folder_;
};

// A picture of 16 x 16 pixels whose colours the reader can recompute:
// (10x, 15y, 5(x + y)): 256 colours, all a GIF palette holds exactly.
constexpr int kWidth = 16, kHeight = 16;
// No channel overflows a byte: the largest are 10 * 15 = 150, 15 * 15 = 225 and 5 * 30 = 150. Red
// alone gives x and green alone gives y, so no two pixels share a colour and a shifted or mirrored
// picture shows up. The Python script in the PIL test repeats this formula; change both together.
COLORREF PatternAt(int x, int y) { return RGB(10 * x, 15 * y, 5 * (x + y)); }

// The caller owns the bitmap and disposes it. A failed creation is reported by EXPECT, since
// ASSERT needs a function returning void, so callers that want to stop there check for null
// themselves.
GpBitmap* PatternBitmap(Canvas& canvas)
{
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) SetPixel(canvas.dc, x, y, PatternAt(x, y));
    GpBitmap* image = nullptr;
    EXPECT_EQ(GdipCreateBitmapFromHBITMAP(canvas.bitmap, nullptr, &image), Ok);
    return image;
}

// Leaves clsid untouched when it returns false. The match is exact, case included.
bool EncoderClsid(const std::u16string& mime, CLSID& clsid)
{
    UINT count = 0, size = 0;
    if (GdipGetImageEncodersSize(&count, &size) != Ok) return false;
    // The size is in bytes and more than count * sizeof(ImageCodecInfo), because the strings the
    // entries point to lie in the same block. MimeType is therefore good only while the block
    // lives; the class id is copied out by value before it goes.
    std::vector<uint8_t> block(size);
    auto* codecs = reinterpret_cast<ImageCodecInfo*>(block.data());
    if (GdipGetImageEncoders(count, size, codecs) != Ok) return false;
    for (UINT i = 0; i < count; ++i)
        if (mime == codecs[i].MimeType) {
            clsid = codecs[i].Clsid;
            return true;
        }
    return false;
}

// Widens char by char with no decoding, so the path must be plain ASCII.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

TEST_F(GdiplusImageTest, ListsEveryEncoderByItsExactMimeType)
{
    for (const char16_t* mime : {u"image/bmp", u"image/jpeg", u"image/gif", u"image/tiff", u"image/png"}) {
        CLSID clsid{};
        // The name is narrowed for the message because a char16_t string does not print as text on
        // a narrow stream.
        EXPECT_TRUE(EncoderClsid(mime, clsid)) << std::string(mime, mime + std::char_traits<char16_t>::length(mime));
    }
    CLSID clsid{};
    // Neither another letter case nor an older alias may match.
    EXPECT_FALSE(EncoderClsid(u"image/PNG", clsid));
    EXPECT_FALSE(EncoderClsid(u"image/x-png", clsid));
    ASSERT_TRUE(EncoderClsid(u"image/png", clsid));
    EXPECT_EQ(clsid.Data1, 0x557cf406u); // the published PNG encoder class
    UINT count = 0, size = 0;
    ASSERT_EQ(GdipGetImageEncodersSize(&count, &size), Ok);
    // One byte less than the size asked for must be refused, not filled in part.
    std::vector<uint8_t> small(size - 1);
    EXPECT_EQ(GdipGetImageEncoders(count, size - 1, reinterpret_cast<ImageCodecInfo*>(small.data())), InvalidParameter);
}

// Each save of the program's export codes, read back by PIL: the pixels
// (JPEG within 3 per channel) and the resolution in dots per inch.
TEST_F(GdiplusImageTest, PeerReadsWhatEachEncoderWrites)
{
    // The parameter lists below hold pointers to these variables, so they have to stay in scope
    // until the last save.
    long quality = 100, flush = EncoderValueFlush, depth = 24, none = EncoderValueCompressionNone;
    const struct {
        const char* name;
        const char16_t* mime;
        std::vector<std::pair<GUID, long*>> parameters;
        int tolerance;
        const char* compression; // as PIL names a TIFF's
    } cases[] = {
        {"jpeg.jpg", u"image/jpeg", {{EncoderQuality, &quality}}, 3, ""},
        {"gif.gif", u"image/gif", {}, 0, ""},
        {"bmp.bmp", u"image/bmp", {}, 0, ""},
        {"lzw.tif", u"image/tiff", {{EncoderSaveFlag, &flush}, {EncoderColorDepth, &depth}}, 0, "tiff_lzw"},
        {"plain.tif", u"image/tiff", {{EncoderSaveFlag, &flush}, {EncoderColorDepth, &depth}, {EncoderCompression, &none}}, 0, "raw"},
        {"png.png", u"image/png", {}, 0, ""},
    };
    Canvas canvas(kWidth, kHeight, 32);
    GpBitmap* image = PatternBitmap(canvas);
    ASSERT_NE(image, nullptr);
    // PNG and BMP store whole pixels per metre, so 300 dpi becomes 11,811 and reads back as
    // 299.9994. That is why the script rounds before it compares.
    ASSERT_EQ(GdipBitmapSetResolution(image, 300.0f, 300.0f), Ok);
    std::vector<std::string> checks;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLSID clsid{};
        ASSERT_TRUE(EncoderClsid(c.mime, clsid));
        // EncoderParameters already contains one EncoderParameter, so this has room for four; the
        // longest list above uses three. A case with more than four needs a larger block.
        std::vector<uint8_t> block(sizeof(EncoderParameters) + sizeof(EncoderParameter) * 3);
        auto* list = reinterpret_cast<EncoderParameters*>(block.data());
        list->Count = static_cast<UINT>(c.parameters.size());
        for (size_t i = 0; i < c.parameters.size(); ++i)
            list->Parameter[i] = {c.parameters[i].first, 1, EncoderParameterValueTypeLong, c.parameters[i].second};
        const std::string path = folder_ + "/" + c.name;
        // A case without parameters passes null instead of a list with a count of zero.
        ASSERT_EQ(GdipSaveImageToFile(image, Wide(path).c_str(), &clsid, c.parameters.empty() ? nullptr : list), Ok);
        // GIF keeps no resolution.
        const bool gif = std::string(c.name) == "gif.gif";
        // Four strings per file, in the order the script reads them in steps of four; "-" turns a
        // check off. The GIF gives its path, "0", "-", "-".
        checks.insert(checks.end(), {path, std::to_string(c.tolerance), gif ? "-" : "dpi", c.compression[0] ? c.compression : "-"});
    }
    // One reader run for every file: path, tolerance, whether to check the
    // resolution, and the compression to expect.
    const std::string script =
        "import sys\nfrom PIL import Image\na = sys.argv[1:]\n"
        "for i in range(0, len(a), 4):\n"
        "  path, t, dpi, comp = a[i], int(a[i + 1]), a[i + 2], a[i + 3]\n"
        "  im = Image.open(path); rgb = im.convert('RGB'); bad = 0\n"
        "  assert im.size == (16, 16), (path, im.size)\n"
        "  for y in range(16):\n    for x in range(16):\n"
        "      want = (10 * x, 15 * y, 5 * (x + y)); got = rgb.getpixel((x, y))\n"
        "      if max(abs(p - q) for p, q in zip(want, got)) > t: bad += 1\n"
        "  assert bad == 0, (path, bad)\n"
        "  if dpi == 'dpi':\n    d = im.info.get('dpi'); assert d and round(d[0]) == 300 and round(d[1]) == 300, (path, d)\n"
        "  if comp != '-':\n    assert im.info.get('compression') == comp, (path, im.info.get('compression'))\n"
        "print('ok')\n";
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
    // With -c, Python's sys.argv[0] is "-c" itself, so a[0] in the script is the first path added
    // here.
    argv.insert(argv.end(), checks.begin(), checks.end());
    // A failed assert ends the script before its print, so "ok" comes out only when every file has
    // passed.
    EXPECT_EQ(qvtest::RunProgram(argv), "ok\n");
    GdipDisposeImage(image);
}

TEST_F(GdiplusImageTest, TiffResolutionAsTiffinfoReadsIt)
{
    if (!qvtest::HaveProgram("/usr/bin/tiffinfo")) GTEST_SKIP() << "tiffinfo is not installed";
    Canvas canvas(kWidth, kHeight, 32);
    GpBitmap* image = PatternBitmap(canvas);
    // Different values for the two directions, so that swapping them would be noticed.
    ASSERT_EQ(GdipBitmapSetResolution(image, 600.0f, 300.0f), Ok);
    CLSID clsid{};
    ASSERT_TRUE(EncoderClsid(u"image/tiff", clsid));
    const std::string path = folder_ + "/info.tif";
    // With no parameters the 32-bit picture is expected as 24-bit colour: three samples of eight
    // bits, no alpha.
    ASSERT_EQ(GdipSaveImageToFile(image, Wide(path).c_str(), &clsid, nullptr), Ok);
    const std::string info = qvtest::RunProgram({"/usr/bin/tiffinfo", path});
    EXPECT_NE(info.find("Resolution: 600, 300 pixels/inch"), std::string::npos) << info;
    EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos) << info;
    EXPECT_NE(info.find("Samples/Pixel: 3"), std::string::npos) << info;
    GdipDisposeImage(image);
}

// A write the disk refuses leaves neither the target nor a temporary file,
// and says so.
// An encoder value of type long is one 32-bit LONG: the save reads those
// four bytes and nothing beside them. Each value here is followed by a
// word that, read with it as one 8-byte value, puts it out of range.
TEST_F(GdiplusImageTest, EncoderValuesAreThirtyTwoBits)
{
    Canvas canvas(kWidth, kHeight, 32);
    GpBitmap* image = PatternBitmap(canvas);
    ASSERT_NE(image, nullptr);
    // Read as one little-endian 8-byte value, {50, -1} would be -4,294,967,246 and {100, 1} would
    // be 4,294,967,396, both outside 0 to 100. {101, 0} is 101 either way, so its refusal shows
    // that the range is still checked.
    struct {
        const char16_t* mime;
        GUID parameter;
        LONG values[2];
        Status expected;
    } cases[] = {
        {u"image/jpeg", EncoderQuality, {50, -1}, Ok},
        {u"image/jpeg", EncoderQuality, {100, 1}, Ok},
        {u"image/jpeg", EncoderQuality, {101, 0}, InvalidParameter},
    };
    // Not const, because the parameter's value pointer is a plain void*.
    for (auto& c : cases) {
        SCOPED_TRACE(c.values[0]);
        CLSID clsid{};
        ASSERT_TRUE(EncoderClsid(c.mime, clsid));
        EncoderParameters list{};
        // One parameter fits the array the structure declares, so no larger block is needed here.
        list.Count = 1;
        list.Parameter[0] = {c.parameter, 1, EncoderParameterValueTypeLong, &c.values[0]};
        const std::string path = folder_ + "/long.img";
        EXPECT_EQ(GdipSaveImageToFile(image, Wide(path).c_str(), &clsid, &list), c.expected);
        // The cases share one path. Removing a file that a refused save never made is not an
        // error.
        std::filesystem::remove(path);
    }
    GdipDisposeImage(image);
}

// Makes the write, the flush and the final move fail in turn for three encoders, so a save is
// broken off at each stage.
TEST_F(GdiplusImageTest, FailedWriteLeavesNoFile)
{
    Canvas canvas(kWidth, kHeight, 32);
    GpBitmap* image = PatternBitmap(canvas);
    for (const char16_t* mime : {u"image/png", u"image/tiff", u"image/bmp"}) {
        CLSID clsid{};
        ASSERT_TRUE(EncoderClsid(mime, clsid));
        const std::string folder = folder_ + "/failing";
        std::filesystem::create_directories(folder);
        for (UINT call : {QV_FAULT_WRITEFILE, QV_FAULT_FLUSHFILEBUFFERS, QV_FAULT_MOVEFILEEX}) {
            SCOPED_TRACE(call);
            QvFailFileCall(call, 1);
            // EXPECT, not ASSERT: a fatal failure would return before the next line and leave the
            // fault set for later tests.
            EXPECT_NE(GdipSaveImageToFile(image, Wide(folder + "/out").c_str(), &clsid, nullptr), Ok);
            QvFailFileCall(call, 0);
            // Looking for an empty folder catches a leftover temporary file whatever its name, as
            // well as the target.
            EXPECT_TRUE(std::filesystem::is_empty(folder));
        }
    }
    GdipDisposeImage(image);
}

// What each encoder writes comes back through the decoders with its
// pixels and resolution; a GIF of more colours than its palette holds
// keeps them close.
TEST_F(GdiplusImageTest, ReadsBackWhatItWrites)
{
    const struct {
        const char16_t* mime;
        int tolerance;
        bool resolution;
    } cases[] = {{u"image/bmp", 0, true}, {u"image/png", 0, true}, {u"image/jpeg", 12, true} /* quality 75 */,
                 {u"image/tiff", 0, true}, {u"image/gif", 0, false}};
    Canvas canvas(kWidth, kHeight, 32);
    GpBitmap* image = PatternBitmap(canvas);
    ASSERT_EQ(GdipBitmapSetResolution(image, 150.0f, 200.0f), Ok);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mime, c.mime + std::char_traits<char16_t>::length(c.mime)));
        CLSID clsid{};
        ASSERT_TRUE(EncoderClsid(c.mime, clsid));
        // One name without an extension for all formats: the decoder has to be chosen by the
        // file's content, and each save has to replace the file before it.
        const std::string path = folder_ + "/back";
        ASSERT_EQ(GdipSaveImageToFile(image, Wide(path).c_str(), &clsid, nullptr), Ok);
        GpBitmap* back = nullptr;
        ASSERT_EQ(GdipCreateBitmapFromFile(Wide(path).c_str(), &back), Ok);
        UINT w = 0, h = 0;
        GdipGetImageWidth(back, &w);
        GdipGetImageHeight(back, &h);
        // Fatal, since the loop below reads pixels by the expected size.
        ASSERT_EQ(w, static_cast<UINT>(kWidth));
        ASSERT_EQ(h, static_cast<UINT>(kHeight));
        int worst = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                ARGB got = 0;
                GdipBitmapGetPixel(back, x, y, &got);
                const COLORREF want = PatternAt(x, y);
                // ARGB keeps red in bits 16 to 23 while COLORREF keeps it in the lowest byte, so
                // the channels are compared one by one. Alpha is left out.
                worst = std::max({worst, std::abs(static_cast<int>((got >> 16) & 0xFF) - GetRValue(want)),
                                  std::abs(static_cast<int>((got >> 8) & 0xFF) - GetGValue(want)),
                                  std::abs(static_cast<int>(got & 0xFF) - GetBValue(want))});
            }
        EXPECT_LE(worst, c.tolerance);
        if (c.resolution) {
            REAL dx = 0, dy = 0;
            GdipGetImageHorizontalResolution(back, &dx);
            GdipGetImageVerticalResolution(back, &dy);
            // Per-metre rounding again: 150 dpi is 5,905.5 pixels per metre, which comes back as
            // about 149.99 or 150.01.
            EXPECT_NEAR(dx, 150.0f, 0.1f);
            EXPECT_NEAR(dy, 200.0f, 0.1f);
        }
        GdipDisposeImage(back);
    }
    GdipDisposeImage(image);
}

// More colours than a GIF palette holds are reduced, not refused.
TEST_F(GdiplusImageTest, GifOfManyColoursKeepsThemClose)
{
    Canvas canvas(32, 16, 32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) SetPixel(canvas.dc, x, y, RGB(8 * x, 16 * y, 128)); // 512 colours
    GpBitmap* image = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromHBITMAP(canvas.bitmap, nullptr, &image), Ok);
    CLSID clsid{};
    ASSERT_TRUE(EncoderClsid(u"image/gif", clsid));
    const std::string path = folder_ + "/many.gif";
    ASSERT_EQ(GdipSaveImageToFile(image, Wide(path).c_str(), &clsid, nullptr), Ok);
    GpBitmap* back = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromFile(Wide(path).c_str(), &back), Ok);
    int worst = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            ARGB got = 0;
            GdipBitmapGetPixel(back, x, y, &got);
            worst = std::max({worst, std::abs(static_cast<int>((got >> 16) & 0xFF) - 8 * x),
                              std::abs(static_cast<int>((got >> 8) & 0xFF) - 16 * y),
                              std::abs(static_cast<int>(got & 0xFF) - 128)});
        }
    // The limit holds for the worst channel of the worst pixel, not the average: three steps of
    // red or one and a half of green.
    EXPECT_LE(worst, 24);
    GdipDisposeImage(back);
    GdipDisposeImage(image);
}

TEST_F(GdiplusImageTest, RefusesDamagedAndOversizedFiles)
{
    const std::string png = "\x89PNG\r\n\x1a\n";
    // A PNG header claiming 100,000 x 100,000 pixels, and a GIF screen as large.
    std::string huge = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x02\0\0\0", 29);
    huge += std::string("\x27\x30\x9c\x9f", 4); // zlib.crc32 of the chunk type and data
    // A GIF side is 16 bits, low byte first: A0 86 is 34,464, so the screen claims about 1.19
    // billion pixels in 14 bytes.
    const std::string gif = std::string("GIF89a\xa0\x86\xa0\x86\0\0\0;", 14);
    // Bytes that match no format give UnknownImageFormat; a known signature with a broken or
    // excessive rest gives InvalidParameter. Strings with zero bytes inside need their length
    // spelled out, or they would end at the first zero.
    const struct {
        const char* name;
        std::string bytes;
        Status want;
    } cases[] = {
        {"empty", "", UnknownImageFormat},
        {"text", "not an image", UnknownImageFormat},
        {"signature alone", png, InvalidParameter},
        {"huge png", huge, InvalidParameter},
        {"huge gif", gif, InvalidParameter},
        // A 2 x 2 screen whose frame claims 65,535 x 65,535 pixels.
        {"gif frame beyond its screen",
         std::string("GIF89a\x02\0\x02\0\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0\xff\xff\xff\xff\0\x02\0;", 32),
         InvalidParameter},
        {"cut jpeg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), InvalidParameter},
        {"tiff header alone", std::string("II*\0\x08\0\0\0", 8), InvalidParameter},
        {"bmp header alone", "BM", InvalidParameter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = qvtest::WriteFile(folder_ + "/bad", c.bytes);
        // A value that is not null, so the check below proves that the failing call itself cleared
        // the pointer.
        GpBitmap* image = reinterpret_cast<GpBitmap*>(1);
        EXPECT_EQ(GdipCreateBitmapFromFile(Wide(path).c_str(), &image), c.want);
        EXPECT_EQ(image, nullptr);
    }
    GpBitmap* image = nullptr;
    EXPECT_EQ(GdipCreateBitmapFromFile(Wide(folder_ + "/missing.png").c_str(), &image), FileNotFound);
}

// Alpha over the background colour, as the picture would look on it.
TEST_F(GdiplusImageTest, GivesABitmapOverItsBackground)
{
    // A PNG with a transparent, a half and an opaque pixel, written by PIL.
    const std::string path = folder_ + "/alpha.png";
    const std::string script = "import sys\nfrom PIL import Image\nim = Image.new('RGBA', (3, 1))\n"
                               "im.putdata([(255, 0, 0, 0), (255, 0, 0, 128), (255, 0, 0, 255)])\nim.save(sys.argv[1])\n";
    // The output is not looked at; if the script fails, there is no file and the load below
    // reports it.
    qvtest::RunProgram({"/usr/bin/python3", "-c", script, path});
    GpBitmap* image = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromFile(Wide(path).c_str(), &image), Ok);
    HBITMAP bitmap = nullptr;
    // The background is opaque white, so the transparent pixel must come out white and the opaque
    // one unchanged.
    ASSERT_EQ(GdipCreateHBITMAPFromBitmap(image, &bitmap, 0xFFFFFFFFu), Ok);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 127, 127)); // (0 * 128 + 255 * 127 + 127) / 255
    EXPECT_EQ(GetPixel(dc, 2, 0), RGB(255, 0, 0));
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    GdipDisposeImage(image);
}

TEST_F(GdiplusImageTest, BitmapTakesThePaletteOfAnIndexedBitmap)
{
    // RGBQUAD lists blue, green, red: {0x10, 0x20, 0x30} is the ARGB colour FF302010. The zero in
    // the reserved byte must not turn into a transparent alpha.
    const RGBQUAD palette[2] = {{0x10, 0x20, 0x30, 0}, {0xF0, 0xE0, 0xD0, 0}};
    Canvas canvas(8, 2, 8, palette, 2);
    static_cast<uint8_t*>(canvas.bits)[3] = 1; // row 0, pixel 3
    GpBitmap* image = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromHBITMAP(canvas.bitmap, nullptr, &image), Ok);
    ARGB colour = 0;
    ASSERT_EQ(GdipBitmapGetPixel(image, 3, 0, &colour), Ok);
    EXPECT_EQ(colour, 0xFFD0E0F0u);
    ASSERT_EQ(GdipBitmapGetPixel(image, 2, 0, &colour), Ok);
    EXPECT_EQ(colour, 0xFF302010u);
    // The bitmap is 8 pixels wide, so x = 7 is the last column and 8 is the first value outside.
    EXPECT_EQ(GdipBitmapGetPixel(image, 8, 0, &colour), InvalidParameter);
    // One zero is enough for refusal, though the other direction is valid.
    EXPECT_EQ(GdipBitmapSetResolution(image, 0.0f, 300.0f), InvalidParameter);
    GdipDisposeImage(image);
    EXPECT_EQ(GdipCreateBitmapFromHBITMAP(nullptr, nullptr, &image), InvalidParameter);
}

} // namespace
