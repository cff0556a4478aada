// Window classes registered once, right-to-left reading, and the MDI
// client's background picture.
#include <string>

#include <gtest/gtest.h>

#include "app/shell/language.h"
#include "app/shell/mdi_client.h"
#include "app/shell/window_classes.h"
#include "common/test_folder.h"
#include "platform/gdi.h"
#include "shell_fixture.h"

namespace {

int g_calls = 0;
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ++g_calls;
    return DefWindowProcW(window, message, wParam, lParam);
}

class WindowClasses : public qvtest::StartedProgram {};

TEST_F(WindowClasses, AClassIsRegisteredOnceAndCarriesTheSharedIcon)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    EXPECT_TRUE(RegisterWindowClass(WideView(u"QvOnce"), instance, 0, kFrameIconId, 0, 0, CountingProc,
                                    nullptr, 8));
    EXPECT_TRUE(RegisterWindowClass(WideView(u"QvOnce"), instance, 0, 0, 0, 0, DefWindowProcW, nullptr, 0));
    WNDCLASSW wc{};
    ASSERT_TRUE(GetClassInfoW(instance, u"QvOnce", &wc));
    EXPECT_EQ(wc.lpfnWndProc, CountingProc) << "the second call changed nothing";
    EXPECT_EQ(wc.cbWndExtra, 8);
    EXPECT_NE(wc.hIcon, nullptr);
    EXPECT_NE(wc.hCursor, nullptr);
    // The frame's own class has the program icon of the shared library.
    ASSERT_TRUE(GetClassInfoW(instance, kFrameWindowClass, &wc));
    EXPECT_NE(wc.hIcon, nullptr);
}

TEST_F(WindowClasses, RightToLeftReadingFollowsTheInterfaceLanguage)
{
    RightToLeftUi = 0;
    EXPECT_EQ(AddRtlReadingStyle(0x10u), 0x10u);
    RightToLeftUi = 1;
    EXPECT_EQ(AddRtlReadingStyle(0x10u), 0x10u | WS_EX_RTLREADING);
    RightToLeftUi = 0;
}

// A 2 x 2 picture, 24 bits per pixel, as a BMP file.
std::string TinyBmp()
{
    const unsigned char bytes[] = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                   // file header
        40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,     // info header
        16, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 255, 0, 255, 0, 0, 0,                                        // row 1 and padding
        255, 0, 0, 255, 255, 255, 0, 0,                                    // row 2 and padding
    };
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST_F(WindowClasses, ABackgroundPictureBecomesTheClientsBrushAndGoesWithTheSetting)
{
    const std::string path = qvtest::WriteFile(qvtest::ConfigFolder() + "/tile.bmp", TinyBmp());
    SetMdiBackground(WideView(std::u16string(path.begin(), path.end())));
    HBRUSH first = MdiBackgroundBrush();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<HBRUSH>(GetClassLongPtrW(MdiClientWindow, GCLP_HBRBACKGROUND)), first);
    SetMdiBackground(WideView(u""));
    EXPECT_EQ(MdiBackgroundBrush(), nullptr);
    EXPECT_EQ(reinterpret_cast<HBRUSH>(GetClassLongPtrW(MdiClientWindow, GCLP_HBRBACKGROUND)),
              GetSysColorBrush(COLOR_APPWORKSPACE));
}

} // namespace
