// Reports of the descriptive procedures in their results windows on a real
// X server (run under Xvfb) with WebKit: a script line's report shown in
// the program's frame as a user sees it, its picture kept for a look by eye
// (QV_SCREENSHOT_DIR, else the test's folder). Nothing compares pixels; a
// picture must only show the page drawn.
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

class ReportsOnDisplay : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QvStartDisplayHost()) return;
        harness_ = new Harness;
        started_ = harness_->Start();
    }
    static void TearDownTestSuite()
    {
        if (harness_) harness_->Stop();
        delete harness_;
        harness_ = nullptr;
    }
    void SetUp() override
    {
        if (!started_) GTEST_SKIP() << "no display (run under run-under-xvfb)";
        ShowWindow(MainWindow, SW_SHOWMAXIMIZED);
        Options.NormalityTest = 3;
    }
    void TearDown() override
    {
        if (started_) harness_->CloseResultsWindows();
    }
    // Runs the line, fills the frame with its results window and keeps the
    // frame's picture once the page is drawn; with a second name, a second
    // picture after the End key took the page to its foot.
    void Picture(const std::u16string& keyword, const std::vector<Parameter>& line, const char* name,
                 const char* footName = nullptr)
    {
        RunCapture capture;
        ASSERT_TRUE(harness_->RunLine(keyword, line, capture));
        ASSERT_NE(capture.LastPage(), nullptr);
        HWND window = capture.LastPage()->window;
        ASSERT_TRUE(window);
        ShowWindow(window, SW_SHOWMAXIMIZED);
        HWND page = FindWindowExW(window, nullptr, QV_BROWSER_PAGE_CLASS, nullptr);
        ASSERT_TRUE(page);
        const std::string path = qvtest::KeptPicturePath(name);
        // A drawn report shows its text, its shaded headings and cells and
        // the background: a handful of colours at least.
        EXPECT_TRUE(qvtest::PumpUntil([&] { return qvtest::PageColours(MainWindow, page, path) >= 6; }, 20000))
            << qvtest::PageColours(MainWindow, page, path);
        // A moment more for the last of the layout, then the picture kept.
        qvtest::PumpUntil([] { return false; }, 500);
        EXPECT_GE(qvtest::PageColours(MainWindow, page, path), 6u);
        if (!footName) return;
        RECT r{};
        GetWindowRect(page, &r);
        if (!qvtest::RunXdotool({"mousemove", std::to_string((r.left + r.right) / 2),
                                 std::to_string((r.top + r.bottom) / 2), "click", "1", "key", "End"})
                 .started)
            ADD_FAILURE() << "xdotool did not start";
        qvtest::PumpUntil([] { return false; }, 800);
        EXPECT_GE(qvtest::PageColours(MainWindow, page, qvtest::KeptPicturePath(footName)), 6u);
    }
    static Harness* harness_;
    static bool started_;
};

Harness* ReportsOnDisplay::harness_ = nullptr;
bool ReportsOnDisplay::started_ = false;

// Summary statistics of a variable by three subgroups.
TEST_F(ReportsOnDisplay, SummaryStatisticsWithSubgroups)
{
    const std::vector<double> x = {12.5, -3.25, 7, 7, 0, 15.75, 4.5, -1, 9.25, 7, 22, 3.5, 11, -6.5, 8};
    std::vector<std::u16string> g;
    for (size_t i = 0; i < x.size(); ++i) g.push_back(i % 3 == 0 ? u"b" : i % 3 == 1 ? u"a" : u"c");
    ASSERT_TRUE(harness_->BuildWorksheet({NumberColumn(u"Weight", x), TextColumn(u"Group", g)}));
    Picture(u"SUMMARYSTATS", {{u"VARIABLE", u"Weight"}, {u"SUBGROUPS", u"Group"}, {u"TRIMMEDMEANPERCENTAGE", u"20"}},
            "summary_statistics_subgroups.png", "summary_statistics_subgroups_foot.png");
}

// The one-sample t-test on the logarithms, with the ratio to the test value.
TEST_F(ReportsOnDisplay, OneSampleTTestWithTheLogOption)
{
    ASSERT_TRUE(harness_->BuildWorksheet({NumberColumn(u"Level", {4.2, 5.1, 3.8, 6.0, 5.5, 4.9, 7.2, 3.1, 5.8, 4.4})}));
    Picture(u"ONESAMPLE-T-TEST", {{u"VARIABLE", u"Level"}, {u"TESTVALUE", u"4.5"}, {u"LOG", u"YES"}},
            "one_sample_t_test_log.png");
}

// The independent-samples t-test with both variants and the normality of
// its residuals.
TEST_F(ReportsOnDisplay, IndependentTTestWithBothVariantsAndTheResidualsNormality)
{
    const std::vector<double> x = {2.1, -3.5, 4.4, 4.4, 0.7, 5.2, 1.9};
    const std::vector<double> y = {6.3, 2.2, 8.9, 5.5, 5.5, 7.1, 3.0, 9.8, 4.6};
    std::vector<double> w, g;
    for (double v : x) w.push_back(v), g.push_back(1);
    for (double v : y) w.push_back(v), g.push_back(2);
    ASSERT_TRUE(harness_->BuildWorksheet({NumberColumn(u"Score", w), NumberColumn(u"Group", g)}));
    Picture(u"T-TEST",
            {{u"VARIABLE1", u"Score"},
             {u"VARIABLE2", u"Score"},
             {u"FILTER", u"Group=1"},
             {u"FILTER2", u"Group=2"},
             {u"EQUALVARIANCE", u"BOTH"},
             {u"NORMALITYTEST", u"SHAPIROWILK"}},
            "independent_t_test_both_variants.png", "independent_t_test_residuals_normality.png");
}

} // namespace
