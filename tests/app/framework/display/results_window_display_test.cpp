// A results window on a real X server (run under Xvfb) with WebKit: a page
// written by the report writer shows in the window's browser, and its
// help link, clicked by another X client (xdotool), opens the report's help
// topic. The window's picture is
// kept for a look by eye (QV_SCREENSHOT_DIR, else the test's folder).
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/ui_strings.h"
#include "app/document/saved_analyses.h"
#include "app/framework/page_files.h"
#include "app/framework/report_links.h"
#include "app/framework/report_writer.h"
#include "app/framework/results_window.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "platform/browser_testing.h"
#include "platform/gdi.h"
#include "platform/gdi_files.h"
#include "platform/host.h"
#include "platform/user.h"
#include "support/memory.h"
#include "tests/platform/display/pump_until.h"

extern char** environ;

namespace {

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Runs xdotool to its end while the layer's messages are handled.
void Xdotool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
        ADD_FAILURE() << "xdotool did not start";
        return;
    }
    int status = 0;
    qvtest::PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000);
}

void ClickPage(HWND page, int x, int y)
{
    POINT p{x, y};
    ClientToScreen(page, &p);
    Xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y), "click", "1"});
}

HWND g_frame = nullptr;
HWND g_client = nullptr;
std::vector<int32_t> g_helpTopics;

// The distinct colours of the window's picture in the page's area.
size_t PageColours(HWND window, HWND page, const std::string& path)
{
    QvHostFlush();
    if (!QvSaveWindowPicture(window, Wide(path).c_str())) return 0;
    HBITMAP picture = QvLoadBitmapFile(Wide(path).c_str());
    if (!picture) return 0;
    RECT pageRect{}, windowRect{};
    GetWindowRect(page, &pageRect);
    GetWindowRect(window, &windowRect);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    std::vector<COLORREF> seen;
    for (int y = pageRect.top - windowRect.top + 4; y < pageRect.bottom - windowRect.top - 4; y += 3) {
        for (int x = pageRect.left - windowRect.left + 4; x < pageRect.right - windowRect.left - 4; x += 3) {
            const COLORREF c = GetPixel(dc, x, y);
            if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
        }
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(picture);
    return seen.size();
}

class ResultsWindowOnDisplay : public testing::Test {
protected:
    static void SetUpTestSuite() { started_ = QvStartDisplayHost() != FALSE; }

    void SetUp() override
    {
        if (!started_) GTEST_SKIP() << "no display (run under run-under-xvfb)";
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        InitResultsWindow();
        InitReportWriter();
        g_helpTopics.clear();
        g_frame = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 820, 640, nullptr,
                                  nullptr, nullptr, nullptr);
        CLIENTCREATESTRUCT data{};
        g_client = CreateWindowExW(0, u"MDICLIENT", u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 800, 600,
                                   g_frame, nullptr, nullptr, &data);
        ReportWriterServices writer{};
        writer.FrameWindow = [] { return g_frame; };
        writer.MdiClient = [] { return g_client; };
        SetReportWriterServices(writer);
        ResultsWindowServices results{};
        results.ShowHelpTopic = [](int32_t topic) { g_helpTopics.push_back(topic); };
        SetResultsWindowServices(results);
        LendResultsWindowToReportWriter();
    }
    void TearDown() override
    {
        if (!started_) return;
        DestroyWindow(g_frame);
        g_frame = g_client = nullptr;
        SetResultsWindowServices({});
        SetReportWriterServices({});
        SetUiStringLibrarySource(nullptr);
    }

    static HWND Report()
    {
        SavedAnalysis* analysis = nullptr;
        EXPECT_TRUE(Allocate(analysis, sizeof(SavedAnalysis)));
        *analysis = SavedAnalysis{};
        EXPECT_TRUE(BeginReport(1100, 164, 0, analysis));
        WriteHtml("<a href='cmd:PRINT' style='position:absolute;left:20px;top:20px;width:200px;height:40px;"
                  "display:block;background:#3366cc;color:#ffffff'>PRINT-LINK</a>"
                  "<a href='cmd:HELP' style='position:absolute;left:20px;top:80px;width:200px;height:40px;"
                  "display:block;background:#33cc66'>HELP-LINK</a><div style='height:140px'></div>");
        for (int row = 1; row <= 120; ++row) WriteHtml(("<p>Row " + std::to_string(row) + " of the report</p>").c_str());
        BeginReportFooter(300);
        WriteHtml("<p>FOOTER-TEXT</p>");
        EndReportFooter(0);
        ReportFiles none{};
        return EndReport(0, none);
    }

    static bool started_;
    HMODULE english_ = nullptr;
};

bool ResultsWindowOnDisplay::started_ = false;

TEST_F(ResultsWindowOnDisplay, TheReportShowsAndItsHelpLinkOpensTheTopic)
{
    HWND window = Report();
    ASSERT_TRUE(window);
    MoveWindow(window, 0, 0, 700, 520, TRUE);
    ShowWindow(window, SW_SHOW);
    HWND page = FindWindowExW(window, nullptr, QV_BROWSER_PAGE_CLASS, nullptr);
    ASSERT_TRUE(page);
    const char* keep = getenv("QV_SCREENSHOT_DIR");
    const std::string picture = std::string(keep ? keep : testing::TempDir()) + "/results_window.png";
    // Not blank: the link blocks, the text and the background all show.
    EXPECT_TRUE(qvtest::PumpUntil([&] { return PageColours(window, page, picture) >= 4; }, 20000))
        << PageColours(window, page, picture);

    ClickPage(page, 100, 100);
    EXPECT_TRUE(qvtest::PumpUntil([] { return !g_helpTopics.empty(); }, 10000));
    ASSERT_EQ(g_helpTopics.size(), 1u);
    EXPECT_EQ(g_helpTopics[0], 164);

    DestroyWindow(window);
}

}  // namespace
