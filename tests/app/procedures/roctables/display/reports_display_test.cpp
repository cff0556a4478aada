// Reports of the ROC curve analysis in their results windows on a real
// X server (run under Xvfb) with WebKit: a script line's report shown in
// the program's frame as a user sees it, its picture kept for a look by eye
// (QV_SCREENSHOT_DIR, else the test's folder). Nothing compares pixels; a
// picture must only show the page drawn.
#include <fstream>
#include <sstream>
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

// The ROC curve analysis with the bootstrap, the cost criterion and the
// summary table, on the family's fixture.
TEST_F(ReportsOnDisplay, RocCurveAnalysisWithBootstrapCostAndSummary)
{
    std::ifstream in(QV_ROC_FIXTURE);
    std::stringstream csv;
    csv << in.rdbuf();
    ASSERT_TRUE(harness_->BuildWorksheetFromCsv(csv.str()));
    Picture(u"ROCC",
            {{u"VARIABLE", u"v1"},
             {u"FACTOR", u"c1"},
             {u"ROCC_PREVALENCE", u"30"},
             {u"ROCC_LISTSENSSPEC", u"1"},
             {u"ROCC_LISTLRATIOS", u"1"},
             {u"ROCC_LISTPREDICT", u"1"},
             {u"ROCC_BOOTSTRAPYOUDEN", u"1"},
             {u"ROCC_SHOWSUMMARYTABLE", u"1"},
             {u"ROCC_CALCOPTCUTOFF", u"1"}},
            "roc_curve_analysis.png", "roc_curve_analysis_foot.png");
}

} // namespace
