// Layered windows: the colour key and opacity, and their window pictures.
#include <gtest/gtest.h>

#include <string>

#include "common/test_folder.h"
#include "platform/gdi.h"
#include "platform/gdi_files.h"
#include "platform/gdiplus.h"
#include "platform/host.h"
#include "platform/user.h"

namespace {

constexpr COLORREF kKey = RGB(1, 1, 1);

LRESULT CALLBACK HalfKeyProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m != WM_PAINT) return DefWindowProcW(w, m, wp, lp);
    // The left half in the colour key, the right half red.
    PAINTSTRUCT ps;
    // BeginPaint also validates the update region. Without it the window would keep being sent
    // WM_PAINT.
    HDC dc = BeginPaint(w, &ps);
    HBRUSH key = CreateSolidBrush(kKey), red = CreateSolidBrush(RGB(255, 0, 0));
    // FillRect leaves out the right and bottom edges, so the halves cover columns 0 to 19 and 20
    // to 39 with no overlap at 20.
    const RECT left{0, 0, 20, 20}, right{20, 0, 40, 20};
    FillRect(dc, &left, key);
    FillRect(dc, &right, red);
    DeleteObject(key);
    DeleteObject(red);
    EndPaint(w, &ps);
    return 0;
}

HWND MakeWindow(DWORD exStyle)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = HalfKeyProc;
    wc.lpszClassName = u"LayeredTest";
    // Runs for each window made. Once the class exists a further registration fails, and the
    // result is ignored because the first one still serves.
    RegisterClassExW(&wc);
    // A popup without a border or caption has a client area as large as the window, so the
    // coordinates painted are also those in its picture.
    return CreateWindowExW(exStyle, u"LayeredTest", u"", WS_POPUP | WS_VISIBLE, 10, 10, 40, 20, nullptr, nullptr,
                           nullptr, nullptr);
}

TEST(LayeredWindow, AttributesNeedTheLayeredStyle)
{
    HWND plain = MakeWindow(0);
    EXPECT_FALSE(SetLayeredWindowAttributes(plain, kKey, 0, LWA_COLORKEY));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    DestroyWindow(plain);

    HWND layered = MakeWindow(WS_EX_LAYERED);
    // Both flags are given, so the key and the opacity both take effect and both can be read back
    // below.
    ASSERT_TRUE(SetLayeredWindowAttributes(layered, kKey, 128, LWA_COLORKEY | LWA_ALPHA));
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(layered, &key, &alpha, &flags));
    EXPECT_EQ(key, kKey);
    EXPECT_EQ(alpha, 128);
    EXPECT_EQ(flags, static_cast<DWORD>(LWA_COLORKEY | LWA_ALPHA));
    DestroyWindow(layered);
}

TEST(LayeredWindow, PictureShowsTheColourKeyAndTheOutsideOfTheRegionTransparent)
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    // GDI+ must be started before the picture is loaded through it, and the token is kept for the
    // matching shutdown.
    ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
    HWND w = MakeWindow(WS_EX_LAYERED);
    // The opacity of 0 is ignored because LWA_ALPHA isn't set. If it counted, the red pixel inside
    // the region would not come out as 255.
    ASSERT_TRUE(SetLayeredWindowAttributes(w, kKey, 0, LWA_COLORKEY));
    // The region leaves out the bottom-right corner.
    SetWindowRgn(w, CreateRectRgn(0, 0, 30, 20), FALSE);
    QvHostRunPending();
    const std::string path = qvtest::ConfigFolder() + "/layered.png";
    const std::u16string wide(path.begin(), path.end());
    ASSERT_TRUE(QvSaveWindowPicture(w, wide.c_str()));
    Gdiplus::GpBitmap* picture = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromFile(wide.c_str(), &picture), Gdiplus::Ok);
    auto alpha = [&](int x, int y) {
        Gdiplus::ARGB value = 0;
        GdipBitmapGetPixel(picture, x, y, &value);
        // Alpha is the top byte of an ARGB value, so opaque red, 0xFFFF0000, gives 255.
        return value >> 24;
    };
    EXPECT_EQ(alpha(5, 5), 0u);     // the colour key
    EXPECT_EQ(alpha(25, 5), 255u);  // red, inside the region
    EXPECT_EQ(alpha(35, 5), 0u);    // red, outside the region
    // The image has to be disposed of while GDI+ is still running, so this comes before the
    // shutdown.
    GdipDisposeImage(reinterpret_cast<Gdiplus::GpImage*>(picture));
    DestroyWindow(w);
    GdiplusShutdown(token);
}

}  // namespace
