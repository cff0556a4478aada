// The Repeated measures analysis of variance of four variables in its
// results window on a real X server (run under Xvfb) with WebKit, run as a
// script line (the menu road is the headless runs'): the tables and the canvas
// bars of the means drawn by the page's script, the picture kept for a
// look by eye (QV_SCREENSHOT_DIR, else the test's folder). Nothing
// compares pixels; the picture must only show the page and its bars drawn.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/frame_window.h"
#include "common/test_folder.h"
#include "platform/browser_testing.h"
#include "platform/host.h"
#include "platform/user.h"
#include "tests/app/framework/display/page_colours.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/platform/display/pump_until.h"

namespace {

using namespace procedure_harness;

TEST(RepeatedMeasuresAnovaOnDisplay, FourVariablesWithTheirBars)
{
    if (!QvStartDisplayHost()) GTEST_SKIP() << "no display (run under run-under-xvfb)";
    Harness harness;
    if (!harness.Start()) GTEST_SKIP() << "the program did not start";
    ShowWindow(MainWindow, SW_SHOWMAXIMIZED);
    ASSERT_TRUE(harness.BuildWorksheet(
        {NumberColumn(u"Week0", {45.2, 50.1, 38.7, 42.3, 55.0, 47.8, 40.2, 52.6, 44.1, 49.9}),
         NumberColumn(u"Week4", {48.9, 52.3, 41.0, 47.5, 57.2, 49.0, 44.8, 55.1, 46.0, 53.7}),
         NumberColumn(u"Week8", {50.3, 55.8, 42.9, 46.1, 60.4, 53.5, 43.7, 58.0, 49.2, 54.1}),
         NumberColumn(u"Week12", {49.0, 57.9, 45.6, 48.8, 61.1, 52.2, 47.9, 60.3, 48.5, 57.6})}));
    RunCapture capture;
    ASSERT_TRUE(harness.RunLine(u"REPEATED",
                                {{u"COVARIATE1", u"Week0"},
                                 {u"COVARIATE2", u"Week4"},
                                 {u"COVARIATE3", u"Week8"},
                                 {u"COVARIATE4", u"Week12"}},
                                capture));
    ASSERT_NE(capture.LastPage(), nullptr);
    HWND window = capture.LastPage()->window;
    ASSERT_TRUE(window);
    ShowWindow(window, SW_SHOWMAXIMIZED);
    HWND page = FindWindowExW(window, nullptr, QV_BROWSER_PAGE_CLASS, nullptr);
    ASSERT_TRUE(page);
    const std::string path = qvtest::KeptPicturePath("repeated_measures_anova_four_variables.png");
    EXPECT_TRUE(qvtest::PumpUntil([&] { return qvtest::PageColours(MainWindow, page, path) >= 6; }, 20000));
    qvtest::PumpUntil([] { return false; }, 500);
    EXPECT_GE(qvtest::PageColours(MainWindow, page, path), 6u);
    harness.CloseResultsWindows();
    harness.Stop();
}

} // namespace
