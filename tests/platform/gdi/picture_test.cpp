// The test picture drawn into a bitmap, held pixel for pixel against a
// reference reviewed by eye.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/test_folder.h"
#include "gdi_fixture.h"
#include "picture_drawing.h"
#include "platform/gdi_files.h"

using qvtest::Canvas;

// The canvas has the size the picture is drawn for, and the loops compare exactly that area,
// without any tolerance.
TEST(Picture, MatchesTheReferencePixelForPixel)
{
    Canvas canvas(320, 200);
    qvtest::DrawPicture(canvas.dc);
    const std::string reference = std::string(QV_TEST_DATA_DIR) + "/picture.png";
    // Set and not empty, the variable makes this run write the reference instead of comparing. It
    // then ends as skipped, so it can't be taken for a pass.
    if (const char* write = std::getenv("QV_WRITE_REFERENCE"); write && *write) {
        ASSERT_TRUE(QvSaveBitmapFile(canvas.bitmap, qvtest::Wide(reference).c_str(), QV_IMAGE_PNG));
        GTEST_SKIP() << "reference written: review it before committing";
    }
    HBITMAP expected = QvLoadBitmapFile(qvtest::Wide(reference).c_str());
    ASSERT_NE(expected, nullptr) << reference;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, expected);
    int different = 0;
    // Every differing pixel is counted, but only the first five are reported one by one.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (GetPixel(dc, x, y) != GetPixel(canvas.dc, x, y) && ++different <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " differs";
    EXPECT_EQ(different, 0);
    // A failed comparison leaves the drawn picture behind for looking at beside the reference.
    if (different) {
        const std::string actual = qvtest::ConfigFolder() + "/picture-actual.png";
        QvSaveBitmapFile(canvas.bitmap, qvtest::Wide(actual).c_str(), QV_IMAGE_PNG);
    }
    SelectObject(dc, old);
    DeleteObject(expected);
    DeleteDC(dc);
}
