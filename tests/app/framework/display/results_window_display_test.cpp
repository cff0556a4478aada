// A results window on a real X server (run under Xvfb) with WebKit: a page
// written by the report writer shows in the window's browser; its links,
// clicked by another X client (xdotool), open the report's help topic,
// fold a section away and print the page to the PDF printer. The window's
// picture is kept for a look by eye (QV_SCREENSHOT_DIR, else the test's
// folder).
#include <signal.h>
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
#include "common/command_output.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "platform/browser_testing.h"
#include "platform/gdi.h"
#include "platform/gdi_files.h"
#include "platform/host.h"
#include "platform/user.h"
#include "app/base/page_setup.h"
#include "app/base/sorting.h"
#include "lang/framework_ids.h"
#include "support/memory.h"
#include "support/web_host.h"
#include "tests/app/framework/display/page_colours.h"
#include "tests/platform/display/desktop_program.h"
#include "tests/platform/display/pump_until.h"

// Each test writes a report, ends it to get its window, and then acts as a user by sending xdotool
// clicks at known points of the page. The results are read from outside: from saved pictures of
// the window, from the topics the help callback collects, or from the text of a printed PDF. The
// page loads and reacts in its own time, so a test polls with PumpUntil for the effect of one step
// before it takes the next. The fixture keeps the frame and MDI client in globals, which the
// callbacks it lends to the window and the writer read.
extern char** environ;

namespace {

// Widens each byte to one UTF-16 unit without decoding UTF-8, so the result is right only for
// ASCII text and paths.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Takes a point in the page's client coordinates and turns it into a screen point, because xdotool
// moves the pointer over the whole display. The click lands on whatever window lies there, so the
// page has to be shown and uncovered. Returning says nothing about the click having been handled;
// callers poll for its effect.
void ClickPage(HWND page, int x, int y)
{
    POINT p{x, y};
    ClientToScreen(page, &p);
    // Move and click go in one call, so the pointer is in place when the button goes down. A
    // failed start is recorded, but the test runs on.
    if (!qvtest::RunXdotool({"mousemove", std::to_string(p.x), std::to_string(p.y), "click", "1"}).started)
        ADD_FAILURE() << "xdotool did not start";
}

// The frame and client are file-level because the service callbacks capture nothing and look them
// up here when they are called.
HWND g_frame = nullptr;
HWND g_client = nullptr;
// Topics in the order the links opened them. SetUp empties the list, so one click on a help link
// should leave exactly one entry.
std::vector<int32_t> g_helpTopics;

// The colour of the window's picture at a point of the page.
COLORREF PagePixel(HWND window, HWND page, int x, int y, const std::string& path)
{
    QvHostFlush();
    // CLR_INVALID has its top byte set, which no RGB value has, so a caller that polls for
    // equality with a colour just tries again when a picture could not be saved or loaded.
    if (!QvSaveWindowPicture(window, Wide(path).c_str())) return CLR_INVALID;
    HBITMAP picture = QvLoadBitmapFile(Wide(path).c_str());
    if (!picture) return CLR_INVALID;
    POINT p{x, y};
    ClientToScreen(page, &p);
    // The picture begins at the window's outer corner, not at the page's. With the window at
    // screen (20,20) and the page's client area starting at (24,50), page point (100,100) is
    // screen point (124,150) and picture pixel (104,130).
    RECT windowRect{};
    GetWindowRect(window, &windowRect);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    const COLORREF c = GetPixel(dc, p.x - windowRect.left, p.y - windowRect.top);
    // GDI does not delete a bitmap that is still selected into a device context, so the old one
    // goes back in before the picture is deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(picture);
    return c;
}

// Stands in for the rest of the program around the results window. One display host serves the
// whole suite, while the frame, the MDI client and the lent services are made for each test and
// withdrawn in TearDown.
class ResultsWindowOnDisplay : public testing::Test {
protected:
    // Without a display the flag stays false and each test skips instead of failing.
    static void SetUpTestSuite() { started_ = QvStartDisplayHost() != FALSE; }

    void SetUp() override
    {
        if (!started_) GTEST_SKIP() << "no display (run under run-under-xvfb)";
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        // The source is given the address of a fixture member, so TearDown has to clear it before
        // the fixture goes away.
        SetUiStringLibrarySource(&english_);
        // The page scripts of the collapsible headings come from the shared
        // resources.
        const std::string shared = std::string(QV_BIN_DIR) + "/qvshared64.dll";
        // The handle in use before the test is kept so that TearDown can put it back after freeing
        // the test's own.
        savedShared_ = SharedResourceLibrary;
        SharedResourceLibrary = LoadLibraryW(Wide(shared).c_str());
        ASSERT_NE(SharedResourceLibrary, nullptr);
        InitResultsWindow();
        InitReportWriter();
        g_helpTopics.clear();
        g_frame = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 820, 640, nullptr,
                                  nullptr, nullptr, nullptr);
        // MDICLIENT takes this structure as its creation parameter; left at zero it names no
        // window menu.
        CLIENTCREATESTRUCT data{};
        g_client = CreateWindowExW(0, u"MDICLIENT", u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 800, 600,
                                   g_frame, nullptr, nullptr, &data);
        ReportWriterServices writer{};
        writer.FrameWindow = [] { return g_frame; };
        writer.MdiClient = [] { return g_client; };
        SetReportWriterServices(writer);
        ResultsWindowServices results{};
        results.ShowHelpTopic = [](int32_t topic) { g_helpTopics.push_back(topic); };
        results.ResultsPageSetup = [] {
            // The caller receives a pointer, so the setup must outlive the call. Being static, it
            // is made at the first call and shared by the later ones.
            static PageSetup setup = DefaultPageSetup(0);
            return &setup;
        };
        SetResultsWindowServices(results);
        LendResultsWindowToReportWriter();
    }
    void TearDown() override
    {
        // gtest runs TearDown after a skipped SetUp as well, when nothing was made that could be
        // undone.
        if (!started_) return;
        // Destroying the frame takes its child MDI client with it, which is why both handles are
        // cleared together.
        DestroyWindow(g_frame);
        g_frame = g_client = nullptr;
        SetResultsWindowServices({});
        SetReportWriterServices({});
        SetUiStringLibrarySource(nullptr);
        if (SharedResourceLibrary) FreeLibrary(SharedResourceLibrary);
        SharedResourceLibrary = savedShared_;
    }

    // Builds the report that three of the tests use and returns its window. The print link covers
    // page points 20..220 by 20..60 and the help link 20..220 by 80..120, so a click at (100,40)
    // prints and one at (100,100) asks for help. The topic given to BeginReport, 164, is the one
    // the help link should open.
    static HWND Report()
    {
        SavedAnalysis* analysis = nullptr;
        EXPECT_TRUE(Allocate(analysis, sizeof(SavedAnalysis)));
        *analysis = SavedAnalysis{};
        EXPECT_TRUE(BeginReport(1100, 164, 0, analysis));
        // Fixed positions make the click points independent of fonts. Such elements take up no
        // room in the page's flow, so the empty block of 140 pixels keeps the rows from running
        // beneath the links.
        WriteHtml("<a href='cmd:PRINT' style='position:absolute;left:20px;top:20px;width:200px;height:40px;"
                  "display:block;background:#3366cc;color:#ffffff'>PRINT-LINK</a>"
                  "<a href='cmd:HELP' style='position:absolute;left:20px;top:80px;width:200px;height:40px;"
                  "display:block;background:#33cc66'>HELP-LINK</a><div style='height:140px'></div>");
        // Enough rows to fill more than one printed page; the last one later proves that printing
        // went through to the end.
        for (int row = 1; row <= 120; ++row) WriteHtml(("<p>Row " + std::to_string(row) + " of the report</p>").c_str());
        BeginReportFooter(300);
        // A marker for the print test, which expects not to find it on paper.
        WriteHtml("<p>FOOTER-TEXT</p>");
        EndReportFooter(0);
        ReportFiles none{};
        return EndReport(0, none);
    }

    static bool started_;
    HMODULE english_ = nullptr;
    HMODULE savedShared_ = nullptr;
};

bool ResultsWindowOnDisplay::started_ = false;

TEST_F(ResultsWindowOnDisplay, TheReportShowsAndItsHelpLinkOpensTheTopic)
{
    HWND window = Report();
    ASSERT_TRUE(window);
    // The size is fixed so that the points used below lie inside the visible part of the page.
    MoveWindow(window, 0, 0, 700, 520, TRUE);
    ShowWindow(window, SW_SHOW);
    // The browser is a child window of the results window; clicks and pixel reads are relative to
    // its client area.
    HWND page = FindWindowExW(window, nullptr, QV_BROWSER_PAGE_CLASS, nullptr);
    ASSERT_TRUE(page);
    const std::string picture = qvtest::KeptPicturePath("results_window.png");
    // Not blank: the link blocks, the text and the background all show.
    EXPECT_TRUE(qvtest::PumpUntil([&] { return qvtest::PageColours(window, page, picture) >= 4; }, 20000))
        << qvtest::PageColours(window, page, picture);

    ClickPage(page, 100, 100);
    EXPECT_TRUE(qvtest::PumpUntil([] { return !g_helpTopics.empty(); }, 10000));
    // Stops here on an empty list, since the next line reads its first entry.
    ASSERT_EQ(g_helpTopics.size(), 1u);
    EXPECT_EQ(g_helpTopics[0], 164);

    DestroyWindow(window);
}

// The link text and its place are the same as in the report, so only the page's location can make
// the difference. The click must be ignored even though it happens in a genuine results window.
TEST_F(ResultsWindowOnDisplay, TheSameHelpLinkOnAPageFromOutsideThePrivateFoldersDoesNothing)
{
    HWND window = Report();
    ASSERT_TRUE(window);
    MoveWindow(window, 0, 0, 700, 520, TRUE);
    ShowWindow(window, SW_SHOW);
    HWND page = FindWindowExW(window, nullptr, QV_BROWSER_PAGE_CLASS, nullptr);
    ASSERT_TRUE(page);
    const std::string shown = testing::TempDir() + "/foreign_shown.png";
    ASSERT_TRUE(qvtest::PumpUntil([&] { return qvtest::PageColours(window, page, shown) >= 4; }, 20000));
    // A page of the user's own files, with the report's help link at the
    // same place, shown in the same window.
    const std::string foreign = qvtest::WriteFile(
        qvtest::ConfigFolder() + "/foreign/report.html",
        "<html><head><title>Foreign</title></head><!--Quorvel--><body>"
        "<a href='cmd:HELP' style='position:absolute;left:20px;top:80px;width:200px;height:40px;"
        "display:block;background:#cc3333'>HELP-LINK</a></body></html>");
    ResultsWindowState* state = GetResultsWindowState(window);
    ASSERT_TRUE(state && state->Host);
    ASSERT_EQ(EmbeddedWebControlNavigate2(state->Host, Wide(foreign).c_str()), 1);
    // At (100,100) the report shows its green help link and the foreign page a red one, so this
    // colour cannot be seen until the new page has replaced the report.
    const COLORREF red = RGB(0xCC, 0x33, 0x33);
    ASSERT_TRUE(qvtest::PumpUntil(
        [&] { return PagePixel(window, page, 100, 100, testing::TempDir() + "/foreign_page.png") == red; }, 20000));
    ClickPage(page, 100, 100);
    // Long enough for the own page's click to have opened its topic.
    qvtest::PumpUntil([] { return !g_helpTopics.empty(); }, 3000);
    // The poll above ends early only if a topic did arrive; otherwise it uses up its 3000 ms and
    // the list is still empty.
    EXPECT_TRUE(g_helpTopics.empty());
    DestroyWindow(window);
}

// Watches a single pixel: (150,200) lies inside the section's block, which covers 20..320 by
// 100..300, so it is green only while the section shows. Each stage has a picture name of its own,
// so all three remain to be looked at.
TEST_F(ResultsWindowOnDisplay, TheHideLinkOfACollapsibleHeadingFoldsItsSectionAway)
{
    SavedAnalysis* analysis = nullptr;
    ASSERT_TRUE(Allocate(analysis, sizeof(SavedAnalysis)));
    *analysis = SavedAnalysis{};
    ASSERT_TRUE(BeginReport(1100, 164, 0, analysis));
    // The link of whichever heading shows stands at one place, the section
    // below it is a green block.
    WriteHtml("<style>a.showhide{position:absolute;left:20px;top:20px;width:200px;height:40px;display:block;"
              "background:#3366cc;color:#ffffff}</style>");
    // The name given here equals the id of the block written next, which ties the link to the
    // section it folds.
    WriteCollapsibleHeading(IDS_REPORT_SHOW_SECTION, WideView(u"section1"), true);
    WriteHtml("<div id='section1' style='position:absolute;left:20px;top:100px;width:300px;height:200px;"
              "background:#33cc66'>SECTION</div>");
    ReportFiles none{};
    HWND window = EndReport(0, none);
    ASSERT_TRUE(window);
    MoveWindow(window, 0, 0, 700, 520, TRUE);
    ShowWindow(window, SW_SHOW);
    HWND page = FindWindowExW(window, nullptr, QV_BROWSER_PAGE_CLASS, nullptr);
    ASSERT_TRUE(page);
    const std::string shown = qvtest::KeptPicturePath("section_shown.png");
    const std::string hidden = qvtest::KeptPicturePath("section_hidden.png");
    const std::string again = qvtest::KeptPicturePath("section_again.png");
    const COLORREF green = RGB(0x33, 0xCC, 0x66);
    EXPECT_TRUE(qvtest::PumpUntil([&] { return PagePixel(window, page, 150, 200, shown) == green; },
                                  20000));
    // Inside the heading's link, which the style above pins to 20..220 by 20..60.
    ClickPage(page, 100, 40);
    EXPECT_TRUE(qvtest::PumpUntil(
        [&] { return PagePixel(window, page, 150, 200, hidden) != green; }, 10000));
    // The show link now stands where the hide link stood, and brings the
    // section back.
    ClickPage(page, 100, 40);
    EXPECT_TRUE(qvtest::PumpUntil([&] { return PagePixel(window, page, 150, 200, again) == green; },
                                  10000));
    DestroyWindow(window);
}

// Follows the print link to its end: the click opens the desktop's print dialog, a shell loop in a
// child process presses Return in it, a PDF appears in the documents folder, and pdftotext gives
// its text back for the checks.
TEST_F(ResultsWindowOnDisplay, ThePrintLinkPrintsThePageWithTheProgramsHeaderAndNoFooterLinks)
{
    WCHAR printer[256];
    DWORD size = 256;
    // Only the file printer leaves a PDF to read, so any other default printer, or none, skips the
    // test. The size counts characters, not bytes.
    if (!GetDefaultPrinterW(printer, &size) || std::u16string(printer) != u"PDF File") {
        GTEST_SKIP() << "the machine has a default print queue";
    }
    const std::string documents = qvtest::ConfigFolder() + "/printed_report";
    // A PDF left by an earlier run would be taken for this run's output at once, so the folder
    // starts empty.
    qvtest::RemoveTree(documents);
    // Puts the folder in place; the search below asks for *.pdf and so passes over this file.
    qvtest::WriteFile(documents + "/.keep", "");
    // Has to be set before the click, since the printed file is looked for in this folder.
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    HWND window = Report();
    ASSERT_TRUE(window);
    MoveWindow(window, 0, 0, 700, 520, TRUE);
    ShowWindow(window, SW_SHOW);
    HWND page = FindWindowExW(window, nullptr, QV_BROWSER_PAGE_CLASS, nullptr);
    ASSERT_TRUE(page);
    const std::string picture = testing::TempDir() + "/results_print.png";
    ASSERT_TRUE(qvtest::PumpUntil([&] { return qvtest::PageColours(window, page, picture) >= 4; }, 20000));
    // The user presses Return in the desktop's print dialog (again while it
    // is there: a busy machine may show it before it takes keys), which
    // prints to the file printer it offers first.
    const std::string script = "xdotool search --sync --name '^Print$' >/dev/null; "
                               "while xdotool search --name '^Print$' >/dev/null; do "
                               "xdotool search --name '^Print$' windowfocus --sync key Return; sleep 0.5; done";
    // posix_spawnp wants a null-terminated array of non-const pointers but does not change the
    // strings, hence the cast in the call.
    const char* argv[] = {"sh", "-c", script.c_str(), nullptr};
    pid_t presser = -1;
    // The presser starts before the click and waits for the dialog by itself, because this thread
    // is busy pumping messages by then. It inherits the environment, from which xdotool learns the
    // display.
    ASSERT_EQ(posix_spawnp(&presser, "sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    ClickPage(page, 100, 40);
    std::string pdf;
    EXPECT_TRUE(qvtest::PumpUntil(
        [&] {
            // An empty answer means there is no file yet; the line end that ls adds is cut off so
            // that the path can be used in later commands.
            pdf = qvtest::CommandOutput("ls '" + documents + "'/*.pdf 2>/dev/null | head -1");
            while (!pdf.empty() && (pdf.back() == '\n' || pdf.back() == '\r')) pdf.pop_back();
            return !pdf.empty();
        },
        30000));
    // The loop may still be waiting, for instance when no dialog came. If it has already ended,
    // its process id stays reserved until waitpid collects it, so the signal cannot hit another
    // process.
    kill(presser, SIGTERM);
    int status = 0;
    waitpid(presser, &status, 0);
    // Checked only after the child has been collected, so that a failure here leaves no process
    // behind.
    ASSERT_FALSE(pdf.empty());
    // The job is complete once the file is; give the writer a moment.
    qvtest::PumpUntil([&] { return qvtest::CommandOutput("pdfinfo '" + pdf + "' 2>/dev/null").find("Pages:") != std::string::npos; },
                      10000);
    const std::string text = qvtest::CommandOutput("pdftotext -layout '" + pdf + "' -");
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // Comparing only the year keeps the check independent of the date's format and of the minute
    // of printing.
    const std::string year = std::to_string(now.wYear);
    size_t pages = 0;
    // pdftotext ends every page with a form feed, so "A\fB\f" counts as two pages, and each page's
    // text is checked by itself.
    for (size_t start = 0, feed; (feed = text.find('\f', start)) != std::string::npos; start = feed + 1) {
        const std::string one = text.substr(start, feed - start);
        ++pages;
        EXPECT_NE(one.find("Quorvel - version"), std::string::npos) << one;
        EXPECT_NE(one.find(year), std::string::npos) << one;
    }
    // With two pages or more, the checks in the loop have also covered a page after the first.
    EXPECT_GE(pages, 2u) << text;
    EXPECT_NE(text.find("Row 120 of the report"), std::string::npos) << text;
    // The footer's links are for the screen only.
    EXPECT_EQ(text.find("FOOTER-TEXT"), std::string::npos) << text;
    unsetenv("XDG_DOCUMENTS_DIR");
    DestroyWindow(window);
}

}  // namespace
