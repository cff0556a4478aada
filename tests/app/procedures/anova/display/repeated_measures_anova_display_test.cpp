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

// Runs the REPEATED line on the columns, shows its results window
// maximised and keeps its picture once the page shows at least `colours`
// colours.
void ShowAndKeep(const std::vector<Column>& columns, const std::vector<Parameter>& line, const char* picture,
                 size_t colours)
{
    if (!QvStartDisplayHost()) GTEST_SKIP() << "no display (run under run-under-xvfb)";
    Harness harness;
    if (!harness.Start()) GTEST_SKIP() << "the program did not start";
    ShowWindow(MainWindow, SW_SHOWMAXIMIZED);
    ASSERT_TRUE(harness.BuildWorksheet(columns));
    RunCapture capture;
    ASSERT_TRUE(harness.RunLine(u"REPEATED", line, capture));
    ASSERT_NE(capture.LastPage(), nullptr);
    HWND window = capture.LastPage()->window;
    ASSERT_TRUE(window);
    ShowWindow(window, SW_SHOWMAXIMIZED);
    HWND page = FindWindowExW(window, nullptr, QV_BROWSER_PAGE_CLASS, nullptr);
    ASSERT_TRUE(page);
    const std::string path = qvtest::KeptPicturePath(picture);
    EXPECT_TRUE(qvtest::PumpUntil([&] { return qvtest::PageColours(MainWindow, page, path) >= colours; }, 20000));
    qvtest::PumpUntil([] { return false; }, 500);
    EXPECT_GE(qvtest::PageColours(MainWindow, page, path), colours);
    harness.CloseResultsWindows();
    harness.Stop();
}

const std::vector<Parameter> kWeeks = {
    {u"COVARIATE1", u"Week0"}, {u"COVARIATE2", u"Week4"}, {u"COVARIATE3", u"Week8"}, {u"COVARIATE4", u"Week12"}};

TEST(RepeatedMeasuresAnovaOnDisplay, FourVariablesWithTheirBars)
{
    ShowAndKeep({NumberColumn(u"Week0", {45.2, 50.1, 38.7, 42.3, 55.0, 47.8, 40.2, 52.6, 44.1, 49.9}),
                 NumberColumn(u"Week4", {48.9, 52.3, 41.0, 47.5, 57.2, 49.0, 44.8, 55.1, 46.0, 53.7}),
                 NumberColumn(u"Week8", {50.3, 55.8, 42.9, 46.1, 60.4, 53.5, 43.7, 58.0, 49.2, 54.1}),
                 NumberColumn(u"Week12", {49.0, 57.9, 45.6, 48.8, 61.1, 52.2, 47.9, 60.3, 48.5, 57.6})},
                kWeeks, "repeated_measures_anova_four_variables.png", 6);
}

// The design with a grouping variable: the levels and groups tables and both
// tables of effects (a significant P shaded).
TEST(RepeatedMeasuresAnovaOnDisplay, ThreeGroupsOfFourVariables)
{
    std::vector<Parameter> line = kWeeks;
    line.push_back({u"FACTOR", u"Diet"});
    ShowAndKeep({TextColumn(u"Diet", {u"B", u"A", u"C", u"B", u"C", u"A", u"B", u"C", u"C", u"A", u"B", u"C"}),
                 NumberColumn(u"Week0", {12.1, 10.4, 15.2, 11.8, 14.0, 9.9, 13.5, 16.1, 15.5, 10.8, 12.7, 14.9}),
                 NumberColumn(u"Week4", {13.0, 11.2, 15.9, 12.9, 14.8, 10.1, 14.1, 17.3, 15.8, 11.9, 13.3, 15.1}),
                 NumberColumn(u"Week8", {14.2, 11.0, 17.1, 13.4, 15.9, 11.3, 15.0, 18.2, 17.7, 12.0, 14.6, 16.8}),
                 NumberColumn(u"Week12", {13.8, 12.5, 18.0, 14.1, 16.2, 11.6, 15.7, 19.4, 17.9, 13.2, 14.2, 17.5})},
                line, "repeated_measures_anova_three_groups.png", 3);
}

} // namespace
