// The splash screen over a started program, on the test clock: how long it
// stays, what it leaves in the settings, its size and picture at two scales.
#include <gtest/gtest.h>

#include "app/base/environment.h"
#include "app/base/program_version.h"
#include "app/base/settings_key.h"
#include "app/shell/application_record.h"
#include "app/shell/language.h"
#include "app/shell/splash_screen.h"
#include "common/window_picture.h"
#include "platform/testing.h"
#include "shell_fixture.h"

namespace {

bool ShowValue() { return ReadSettingBool(WideView(u"ShowSplashScreen"), true); }

class SplashScreen : public qvtest::StartedProgram {
protected:
    void SetUp() override
    {
        // On the test clock from the start: a start-up slower than the
        // splash's second (a loaded machine, the sanitizers) would else
        // have closed it already.
        QvSetTestClock(50000, nullptr);
        StartedProgram::SetUp();
        // Start-up showed it, and waits for the rest of its second.
        ASSERT_NE(SplashWindow, nullptr);
        EXPECT_TRUE(IsWindowVisible(SplashWindow));
        // Start-up's own splash goes; each case opens its own on the test
        // clock.
        CloseSplashScreen(false);
        ASSERT_EQ(SplashWindow, nullptr);
        ASSERT_TRUE(ShowValue()) << "the program closed its splash";
        QvSetTestClock(50000, nullptr);
    }
    void TearDown() override
    {
        HideSplashScreen = false;
        ScreenScalePercent = 100;
        QvHostSetScreen(1920, 1080, 96);
        QvReleaseTestClock();
        StartedProgram::TearDown();
    }
    static void Wait(ULONGLONG ms)
    {
        QvAdvanceTestClock(ms);
        QvHostRunPending();
    }
};

TEST_F(SplashScreen, AWaitingCloseKeepsItForTheRestOfTheSecond)
{
    ASSERT_TRUE(OpenSplashScreen(false));
    HWND splash = SplashWindow;
    EXPECT_TRUE(IsWindowVisible(splash));
    EXPECT_FALSE(ShowValue()) << "no while it is up";
    EXPECT_TRUE(OpenSplashScreen(true)) << "already up";
    EXPECT_EQ(SplashWindow, splash);
    Wait(300);
    CloseSplashScreen(true);
    Wait(699);
    EXPECT_TRUE(IsWindow(splash));
    EXPECT_FALSE(ShowValue());
    Wait(1);
    EXPECT_FALSE(IsWindow(splash));
    EXPECT_EQ(SplashWindow, nullptr);
    EXPECT_TRUE(ShowValue());
}

TEST_F(SplashScreen, ASecondWaitingCloseSetsTheTimerForWhatRemains)
{
    ASSERT_TRUE(OpenSplashScreen(true));
    HWND splash = SplashWindow;
    Wait(300);
    CloseSplashScreen(true);
    Wait(400);
    CloseSplashScreen(true); // 300 ms remain, not 700 again
    Wait(299);
    EXPECT_TRUE(IsWindow(splash));
    Wait(1);
    EXPECT_FALSE(IsWindow(splash));
    EXPECT_TRUE(ShowValue());
    // After the second, a waiting close closes at once.
    ASSERT_TRUE(OpenSplashScreen(false));
    Wait(1000);
    CloseSplashScreen(true);
    EXPECT_EQ(SplashWindow, nullptr);
}

TEST_F(SplashScreen, AClickDismissesItForLaterStarts)
{
    ASSERT_TRUE(OpenSplashScreen(false));
    RECT place{};
    GetWindowRect(SplashWindow, &place);
    QvHostClick(0, place.left + 20, place.top + 20);
    QvHostRunPending();
    EXPECT_EQ(SplashWindow, nullptr);
    EXPECT_FALSE(ShowValue());
    EXPECT_FALSE(OpenSplashScreen(false)) << "off until switched on again";
    EXPECT_EQ(SplashWindow, nullptr);
    // A key does the same.
    WriteSettingBool(WideView(u"ShowSplashScreen"), true);
    ASSERT_TRUE(OpenSplashScreen(false));
    SendMessageW(SplashWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(SplashWindow, nullptr);
    EXPECT_FALSE(ShowValue());
}

TEST_F(SplashScreen, TheIniSwitchKeepsItOffAndLeavesTheValue)
{
    HideSplashScreen = true;
    EXPECT_FALSE(OpenSplashScreen(true));
    EXPECT_EQ(SplashWindow, nullptr);
    EXPECT_TRUE(ShowValue());
    WriteSettingBool(WideView(u"ShowSplashScreen"), false);
    EXPECT_FALSE(OpenSplashScreen(true));
    EXPECT_FALSE(ShowValue());
}

TEST_F(SplashScreen, SizeAndPictureFollowTheScreensScale)
{
    struct Case {
        UINT dpi;
        int32_t percent;
        int width, height;
        const char* reference;
    };
    const Case cases[] = {
        {96, 100, 416, 245, QV_TEST_DATA_DIR "/splash_100.png"},
        {144, 150, 624, 368, QV_TEST_DATA_DIR "/splash_150.png"},
        {192, 200, 831, 490, nullptr},
    };
    // The line carries the build's year: the pictures hold one year.
    const BuildDay built = BuildDate;
    BuildDate.Year = 2026;
    for (const Case& c : cases) {
        QvHostSetScreen(1920, 1080, c.dpi);
        ScreenScalePercent = c.percent;
        ASSERT_TRUE(OpenSplashScreen(false));
        RECT place{};
        GetWindowRect(SplashWindow, &place);
        EXPECT_EQ(place.right - place.left, c.width);
        EXPECT_EQ(place.bottom - place.top, c.height);
        if (c.reference) qvtest::ExpectWindowMatchesReference(SplashWindow, c.reference);
        CloseSplashScreen(false);
        EXPECT_EQ(SplashWindow, nullptr);
    }
    BuildDate = built;
}

// A right-to-left interface mirrors the window: the line of text starts
// from the right, the picture stays the right way round.
TEST_F(SplashScreen, ARightToLeftInterfaceKeepsThePictureUnmirrored)
{
    ASSERT_TRUE(OpenSplashScreen(false));
    const std::string plain = qvtest::ConfigFolder() + "/plain.png";
    ASSERT_TRUE(QvSaveWindowPicture(SplashWindow, qvtest::WidePath(plain).c_str()));
    CloseSplashScreen(false);
    RightToLeftUi = 1;
    SetProcessDefaultLayout(LAYOUT_RTL);
    const bool opened = OpenSplashScreen(false);
    const std::string mirrored = qvtest::ConfigFolder() + "/mirrored.png";
    if (opened) QvSaveWindowPicture(SplashWindow, qvtest::WidePath(mirrored).c_str());
    CloseSplashScreen(false);
    SetProcessDefaultLayout(0);
    RightToLeftUi = 0;
    ASSERT_TRUE(opened);
    HBITMAP a = QvLoadBitmapFile(qvtest::WidePath(plain).c_str());
    HBITMAP b = QvLoadBitmapFile(qvtest::WidePath(mirrored).c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    HDC da = CreateCompatibleDC(nullptr), db = CreateCompatibleDC(nullptr);
    HGDIOBJ oa = SelectObject(da, a), ob = SelectObject(db, b);
    // Above the light band both pictures are the same pixel for pixel.
    int different = 0;
    for (int y = 0; y < 180; y += 3)
        for (int x = 0; x < 416; x += 3)
            if (GetPixel(da, x, y) != GetPixel(db, x, y)) ++different;
    EXPECT_EQ(different, 0);
    // The text ends near the right edge instead of starting near the left.
    const auto ink = [&](HDC dc, int from, int to) {
        for (int y = 200; y < 222; ++y)
            for (int x = from; x < to; ++x)
                if (GetPixel(dc, x, y) != GetPixel(dc, 5, y)) return true;
        return false;
    };
    EXPECT_TRUE(ink(da, 32, 40));
    EXPECT_FALSE(ink(da, 376, 384));
    const bool inkAtLeft = ink(db, 32, 40), inkAtRight = ink(db, 376, 384);
    EXPECT_FALSE(inkAtLeft);
    EXPECT_TRUE(inkAtRight);
    SelectObject(da, oa);
    SelectObject(db, ob);
    DeleteDC(da);
    DeleteDC(db);
    DeleteObject(a);
    DeleteObject(b);
}

TEST_F(SplashScreen, WithoutItsPictureItClosesAtItsFirstPaint)
{
    HMODULE shared = SharedResourceLibrary;
    SharedResourceLibrary = nullptr;
    EXPECT_FALSE(OpenSplashScreen(true));
    SharedResourceLibrary = shared;
    EXPECT_EQ(SplashWindow, nullptr);
    // Nothing is left for the start-up's later calls to trip on.
    RaiseSplashScreen();
    CloseSplashScreen(true);
    Wait(1000);
    EXPECT_TRUE(IsWindow(MainWindow));
}

// Start-up without the shared library's pictures: no splash, and the frame
// still comes.
TEST(SplashScreenAtStartup, AMissingPictureLeavesStartUpGoingOn)
{
    qvtest::PrepareProgram(u"quorvel");
    ConnectProgram();
    RunModuleInitialisers(nullptr);
    HMODULE shared = SharedResourceLibrary;
    SharedResourceLibrary = nullptr;
    const bool started = StartApplication(GetModuleHandleW(nullptr));
    SharedResourceLibrary = shared;
    EXPECT_TRUE(started);
    EXPECT_EQ(SplashWindow, nullptr);
    EXPECT_TRUE(MainWindow && IsWindow(MainWindow));
    if (MainWindow && IsWindow(MainWindow)) DestroyWindow(MainWindow);
    QvHostRunPending();
    RunModuleExits();
    UseCommandLineText(nullptr);
}

} // namespace
