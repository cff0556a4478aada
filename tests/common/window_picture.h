// A window's picture held against a reference picture reviewed by eye.
// With QV_WRITE_REFERENCE set the picture becomes the reference instead and
// the test is skipped, so that the new reference can be looked at before it
// is committed.
#pragma once

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "platform/gdi.h"
#include "platform/gdi_files.h"

namespace qvtest {

inline std::u16string WidePath(const std::string& path)
{
    return std::u16string(path.begin(), path.end());
}

// Counts the pixels that differ between the window's picture and the
// reference; a reference of another size counts as wholly different.
inline void ExpectWindowMatchesReference(HWND window, const std::string& reference)
{
    if (const char* write = std::getenv("QV_WRITE_REFERENCE"); write && *write) {
        ASSERT_TRUE(QvSaveWindowPicture(window, WidePath(reference).c_str()));
        GTEST_SKIP() << "reference written: review it before committing";
    }
    const std::string actual = ConfigFolder() + "/actual.png";
    ASSERT_TRUE(QvSaveWindowPicture(window, WidePath(actual).c_str()));
    HBITMAP got = QvLoadBitmapFile(WidePath(actual).c_str());
    HBITMAP expected = QvLoadBitmapFile(WidePath(reference).c_str());
    ASSERT_NE(expected, nullptr) << reference;
    ASSERT_NE(got, nullptr);
    BITMAP a{}, b{};
    GetObjectW(got, sizeof a, &a);
    GetObjectW(expected, sizeof b, &b);
    ASSERT_EQ(a.bmWidth, b.bmWidth) << reference;
    ASSERT_EQ(a.bmHeight, b.bmHeight) << reference;
    HDC da = CreateCompatibleDC(nullptr), db = CreateCompatibleDC(nullptr);
    HGDIOBJ oa = SelectObject(da, got), ob = SelectObject(db, expected);
    int different = 0;
    for (int y = 0; y < a.bmHeight; ++y)
        for (int x = 0; x < a.bmWidth; ++x)
            if (GetPixel(da, x, y) != GetPixel(db, x, y) && ++different <= 3)
                ADD_FAILURE() << reference << ": pixel " << x << "," << y << " differs";
    EXPECT_EQ(different, 0) << "the picture is kept in " << actual;
    SelectObject(da, oa);
    SelectObject(db, ob);
    DeleteDC(da);
    DeleteDC(db);
    DeleteObject(got);
    DeleteObject(expected);
}

} // namespace qvtest
