// Bitmap files: what is written here opens in another reader (Python's
// PIL) with the same pixels, and what that reader writes reads back here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "common/test_folder.h"
#include "gdi_fixture.h"
#include "platform/gdi_files.h"

using qvtest::Canvas;

namespace {


// The pixels PIL reads, one "r,g,b" per line, row by row.
std::string PilPixels(const std::string& path)
{
    // The pixels come back through a side file next to the picture, because std::system returns
    // only an exit status and not what the script prints.
    const std::string out = path + ".txt";
    // Converting to RGB first turns palette and one-bit pictures into triples too, so one text
    // format serves each depth. Both paths reach the script as arguments in single quotes, which
    // keeps spaces in the folder name intact.
    const std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert('RGB'); "
                                "open(sys.argv[2], 'w').write('\\n'.join('%d,%d,%d' % im.getpixel((x, y)) for y in range(im.height) for x in range(im.width)))\" '" +
                                path + "' '" + out + "'";
    // This text can't equal a list of pixels, so a failed run shows up as a mismatch in the
    // caller's comparison.
    if (std::system(command.c_str()) != 0) return "python failed";
    return qvtest::ReadFile(out);
}

// Must give exactly the layout of PilPixels, since the two strings are compared as they are: rows
// from the top, and no newline after the last pixel.
std::string OurPixels(HDC dc, int w, int h)
{
    std::string s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            if (!s.empty()) s += "\n";
            s += std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," + std::to_string(GetBValue(c));
        }
    return s;
}

// Each channel follows its own formula, so swapped channels, rows or columns change the result.
// Pixel (2, 1) gets red 2 * 37 = 74, green 59 and blue 3 * 23 = 69.
void Paint(HDC dc, int w, int h)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetPixel(dc, x, y, RGB(x * 37 % 256, y * 59 % 256, (x + y) * 23 % 256));
}

} // namespace

TEST(BitmapFiles, BmpAndPngOpenInPilWithTheSamePixels)
{
    // RGBQUAD is ordered blue, green, red, so the last entry is pure blue and not a grey. It shows
    // whether the palette keeps its channel order through a file.
    const RGBQUAD grey[4] = {{0, 0, 0, 0}, {85, 85, 85, 0}, {170, 170, 170, 0}, {255, 0, 0, 0}};
    const RGBQUAD mono[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    struct Case {
        int bpp;
        const RGBQUAD* palette;
        int colours;
    };
    // A row of 7 pixels fills 21 of 24 bytes at 24 bits, 7 of 8 at 8 bits, three and a half of 4
    // at 4 bits, and 7 bits of 4 bytes at 1 bit. Only the 32-bit rows have no padding.
    const Case cases[] = {{32, nullptr, 0}, {24, nullptr, 0}, {8, grey, 4}, {4, grey, 4}, {1, mono, 2}};
    for (const Case& c : cases) {
        // Odd sizes exercise row padding.
        Canvas canvas(7, 5, c.bpp, c.palette, c.colours);
        Paint(canvas.dc, 7, 5);
        // Read back from the canvas and not computed from the formula, because a canvas with a
        // palette holds only the palette's colours.
        const std::string expected = OurPixels(canvas.dc, 7, 5);
        for (int format : {QV_IMAGE_BMP, QV_IMAGE_PNG}) {
            const std::string path = qvtest::ConfigFolder() + "/out" + std::to_string(c.bpp) + (format == QV_IMAGE_BMP ? ".bmp" : ".png");
            ASSERT_TRUE(QvSaveBitmapFile(canvas.bitmap, qvtest::Wide(path).c_str(), format)) << path;
            EXPECT_EQ(PilPixels(path), expected) << path;
            // And back through our own reader.
            HBITMAP back = QvLoadBitmapFile(qvtest::Wide(path).c_str());
            ASSERT_NE(back, nullptr) << path;
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, back);
            EXPECT_EQ(OurPixels(dc, 7, 5), expected) << path;
            // The bitmap has to leave the context first, since GDI doesn't delete a bitmap that is
            // still selected.
            SelectObject(dc, old);
            DeleteObject(back);
            DeleteDC(dc);
        }
    }
}

TEST(BitmapFiles, ReadsWhatPilWrites)
{
    const std::string bmp = qvtest::ConfigFolder() + "/pil.bmp";
    const std::string command = "/usr/bin/python3 -c \"from PIL import Image; im = Image.new('RGB', (3, 2)); "
                                "im.putdata([(255,0,0),(0,255,0),(0,0,255),(1,2,3),(200,100,50),(255,255,255)]); im.save('" +
                                bmp + "')\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // LR_CREATEDIBSECTION keeps the file's own pixel format instead of converting to the
    // display's, which the depth check below relies on.
    HANDLE image = LoadImageW(nullptr, qvtest::Wide(bmp).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    ASSERT_NE(image, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, image);
    EXPECT_EQ(OurPixels(dc, 3, 2), "255,0,0\n0,255,0\n0,0,255\n1,2,3\n200,100,50\n255,255,255");
    DIBSECTION ds{};
    // GetObjectW fills a whole DIBSECTION only for a DIB section. For a device bitmap it would
    // return the smaller size of a BITMAP.
    EXPECT_EQ(GetObjectW(image, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 24);
    SelectObject(dc, old);
    DeleteObject(image);
    DeleteDC(dc);
}

TEST(BitmapFiles, DamagedFilesAreRefused)
{
    const std::string path = qvtest::ConfigFolder() + "/bad.bmp";
    // The last entry passes its length of 34 because the literal contains zero bytes, where a
    // plain conversion would stop. With the 20 bytes added it is 54 long, just the two BMP headers
    // and no pixel data.
    const std::string cases[] = {
        "", "BM", "BMxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
        // A valid header promising a million pixels that are not there.
        std::string("BM\x36\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\xe8\x03\0\0\xe8\x03\0\0\x01\0\x18\0\0\0\0\0", 34) + std::string(20, '\0'),
    };
    for (const std::string& bytes : cases) {
        qvtest::WriteFile(path, bytes);
        EXPECT_EQ(QvLoadBitmapFile(qvtest::Wide(path).c_str()), nullptr);
        EXPECT_EQ(LoadImageW(nullptr, qvtest::Wide(path).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    }
    EXPECT_EQ(QvLoadBitmapFile(u"/no/such/file.bmp"), nullptr);
    // Read straight after the failed load, as a later call may replace the thread's last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(BitmapFiles, DibTransfersKeepRowOrder)
{
    Canvas canvas(3, 2);
    Paint(canvas.dc, 3, 2);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // With no buffer and a bit count of zero, the call only describes the bitmap in the header,
    // which the steps below then edit and reuse.
    ASSERT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, 2, nullptr, &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(info.bmiHeader.biWidth, 3);
    EXPECT_EQ(info.bmiHeader.biBitCount, 32);
    // Bottom-up 24-bit rows: the first row in memory is the bottom one.
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biHeight = 2;
    // Three pixels of 3 bytes make 9, padded to 12 for a row on a four-byte boundary.
    uint8_t rows[2][12] = {};
    ASSERT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, 2, rows, &info, DIB_RGB_COLORS), 2);
    const COLORREF bottomLeft = GetPixel(canvas.dc, 0, 1);
    // Pixels are stored blue, green, red, so byte 2 of the first row is the red of the bottom-left
    // pixel.
    EXPECT_EQ(rows[0][2], GetRValue(bottomLeft));
    EXPECT_EQ(rows[0][1], GetGValue(bottomLeft));
    // Put back upside down through a top-down header.
    info.bmiHeader.biHeight = -2;
    Canvas other(3, 2);
    // The bytes are the same, but the negative height makes the first row the top one, so the
    // bottom-left colour lands at (0, 0).
    ASSERT_EQ(SetDIBits(other.dc, other.bitmap, 0, 2, rows, &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(GetPixel(other.dc, 0, 0), bottomLeft);
    // StretchDIBits of the same rows into a larger area.
    Canvas big(6, 4);
    info.bmiHeader.biHeight = 2;
    // The result counts the source rows, 2, not the 4 rows drawn.
    EXPECT_EQ(StretchDIBits(big.dc, 0, 0, 6, 4, 0, 0, 3, 2, rows, &info, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(GetPixel(big.dc, 0, 3), bottomLeft);
    // Each source pixel becomes a 2 by 2 block, so source (0, 1) covers x 0 to 1 and y 2 to 3. The
    // two checks take opposite corners of that block.
    EXPECT_EQ(GetPixel(big.dc, 1, 2), bottomLeft);
}
