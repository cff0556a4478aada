// The One-way analysis of variance, the Kruskal-Wallis test (Dunn's
// comparisons, the trend test) and the Friedman test (Conover's
// comparisons) in their results windows on a real X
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

// The run's page maximised in its window, drawn, and its picture kept under
// the name; the program stopped.
void ExpectPageDrawn(Harness& harness, const RunCapture& capture, const char* picture)
{
    const CapturedPage* captured = capture.LastPage();
    EXPECT_NE(captured, nullptr);
    HWND window = captured ? captured->window : nullptr;
    EXPECT_TRUE(window);
    HWND page = window ? FindWindowExW(window, nullptr, QV_BROWSER_PAGE_CLASS, nullptr) : nullptr;
    EXPECT_TRUE(page);
    if (page) {
        ShowWindow(window, SW_SHOWMAXIMIZED);
        const std::string path = qvtest::KeptPicturePath(picture);
        EXPECT_TRUE(qvtest::PumpUntil([&] { return qvtest::PageColours(MainWindow, page, path) >= 6; }, 20000));
        qvtest::PumpUntil([] { return false; }, 500);
        EXPECT_GE(qvtest::PageColours(MainWindow, page, path), 6u);
    }
    harness.CloseResultsWindows();
    harness.Stop();
}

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
    ExpectPageDrawn(harness, capture, "one_way_anova_tukey_kramer.png");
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
    ExpectPageDrawn(harness, capture, "kruskal_wallis_dunn_jonckheere.png");
}

TEST(FriedmanOnDisplay, TheTestAndConoversComparisons)
{
    if (!QvStartDisplayHost()) GTEST_SKIP() << "no display (run under run-under-xvfb)";
    Harness harness;
    if (!harness.Start()) GTEST_SKIP() << "the program did not start";
    ShowWindow(MainWindow, SW_SHOWMAXIMIZED);
    ASSERT_TRUE(harness.BuildWorksheet({NumberColumn(u"Week1", {10, 12, 11, 13, 9, 14, 10, 12, 11, 13}),
                                        NumberColumn(u"Week2", {12, 14, 11, 15, 11, 15, 13, 14, 12, 15}),
                                        NumberColumn(u"Week3", {15, 16, 14, 17, 13, 18, 15, 16, 14, 19}),
                                        NumberColumn(u"Week4", {12, 13, 11, 14, 10, 16, 12, 13, 12, 15})}));
    RunCapture capture;
    ASSERT_TRUE(harness.RunLine(u"FRIEDMAN",
                                {{u"COVARIATE1", u"Week1"},
                                 {u"COVARIATE2", u"Week2"},
                                 {u"COVARIATE3", u"Week3"},
                                 {u"COVARIATE4", u"Week4"},
                                 {u"ALPHA", u"0.005"}},
                                capture));
    ExpectPageDrawn(harness, capture, "friedman_conover.png");
}

} // namespace
