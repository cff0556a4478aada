// The One-way analysis of variance and the Kruskal-Wallis test (Dunn's
// comparisons, the trend test) in their results windows on a real X
// server (run under Xvfb) with WebKit: a script line (Tukey-Kramer, the
// Shapiro-Wilk test of the residuals), the page shown in the program's frame as a user sees it and its picture kept
// for a look by eye (QV_SCREENSHOT_DIR, else the test's folder). Nothing
// compares pixels; a picture must only show the page drawn.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/frame_window.h"
#include "app/shell/options_area.h"
#include "common/test_folder.h"
#include "platform/browser_testing.h"
#include "platform/host.h"
#include "platform/user.h"
#include "tests/app/framework/display/page_colours.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/platform/display/desktop_program.h"
#include "tests/platform/display/pump_until.h"

namespace {

using namespace procedure_harness;

TEST(OneWayAnovaOnDisplay, TukeyKramerComparisonsAndTheNormalityOfResiduals)
{
    if (!QvStartDisplayHost()) GTEST_SKIP() << "no display (run under run-under-xvfb)";
    Harness harness;
    if (!harness.Start()) GTEST_SKIP() << "the program did not start";
    ShowWindow(MainWindow, SW_SHOWMAXIMIZED);
    const std::vector<double> g = {10, 2, 7, 1.5, 10, 2, 7, 1.5, 10, 2, 7, 1.5, 10, 2, 7, 1.5, 10, 2, 7, 10, 7, 7};
    const std::vector<double> y = {11.75, 14.2, 12.8, 15.6, 13.05, 15.1, 13.9, 14.8, 11.45, 13.8, 13.1,
                                   16.4,  12.55, 14.9, 12.5, 15.5, 12.65, 15.3, 14.0, 11.85, 13.3, 12.9};
    ASSERT_TRUE(harness.BuildWorksheet({NumberColumn(u"Dose", g), NumberColumn(u"Response", y)}));
    RunCapture capture;
    ASSERT_TRUE(harness.RunLine(u"ANOVA",
                                {{u"VARIABLE", u"Response"},
                                 {u"FACTOR", u"Dose"},
                                 {u"ANOVAPOSTHOCTEST", u"TUKEYKRAMER"},
                                 {u"NORMALITYTEST", u"SHAPIROWILK"}},
                                capture));
    ASSERT_NE(capture.LastPage(), nullptr);
    HWND window = capture.LastPage()->window;
    ASSERT_TRUE(window);
    ShowWindow(window, SW_SHOWMAXIMIZED);
    HWND page = FindWindowExW(window, nullptr, QV_BROWSER_PAGE_CLASS, nullptr);
    ASSERT_TRUE(page);
    const std::string path = qvtest::KeptPicturePath("one_way_anova_tukey_kramer.png");
    EXPECT_TRUE(qvtest::PumpUntil([&] { return qvtest::PageColours(MainWindow, page, path) >= 6; }, 20000));
    qvtest::PumpUntil([] { return false; }, 500);
    EXPECT_GE(qvtest::PageColours(MainWindow, page, path), 6u);
    harness.CloseResultsWindows();
    harness.Stop();
}

TEST(KruskalWallisOnDisplay, DunnComparisonsAndTheTrendTest)
{
    if (!QvStartDisplayHost()) GTEST_SKIP() << "no display (run under run-under-xvfb)";
    Harness harness;
    if (!harness.Start()) GTEST_SKIP() << "the program did not start";
    ShowWindow(MainWindow, SW_SHOWMAXIMIZED);
    const std::vector<double> g = {3, 1, 2, 4, 3, 1, 2, 4, 3, 1, 2, 4, 3, 1, 2, 4, 1, 2, 3, 2};
    const std::vector<double> y = {19, 12, 15, 22, 20, 14, 17, 25, 21, 14, 18, 26, 22, 15, 18, 27, 16, 19, 24, 20};
    Options.KruskalWallisValue = 1;
    ASSERT_TRUE(harness.BuildWorksheet({NumberColumn(u"Dose", g), NumberColumn(u"Response", y)}));
    RunCapture capture;
    ASSERT_TRUE(harness.RunLine(u"KRUSKAL-WALLIS",
                                {{u"VARIABLE", u"Response"}, {u"FACTOR", u"Dose"}, {u"JONCKHEERE", u"1"}},
                                capture));
    ASSERT_NE(capture.LastPage(), nullptr);
    HWND window = capture.LastPage()->window;
    ASSERT_TRUE(window);
    ShowWindow(window, SW_SHOWMAXIMIZED);
    HWND page = FindWindowExW(window, nullptr, QV_BROWSER_PAGE_CLASS, nullptr);
    ASSERT_TRUE(page);
    const std::string path = qvtest::KeptPicturePath("kruskal_wallis_dunn_jonckheere.png");
    EXPECT_TRUE(qvtest::PumpUntil([&] { return qvtest::PageColours(MainWindow, page, path) >= 6; }, 20000));
    qvtest::PumpUntil([] { return false; }, 500);
    EXPECT_GE(qvtest::PageColours(MainWindow, page, path), 6u);
    harness.CloseResultsWindows();
    harness.Stop();
}

} // namespace
