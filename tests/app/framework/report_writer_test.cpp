/*
 * Exercises the report writer from begin to end: a test begins a page, writes fragments through
 * the writers, ends it, and checks the finished HTML, the line and width counts and the files left
 * on disk. Recording doubles take the place of the results window, the dialog view and the
 * navigator, and keep what they receive in globals that the fixture resets for each test. The
 * begin makes one page current, the writers add to it, and the end hands it to a double, which
 * completes and reads the page file. Further tests pass pages to xmllint and a headless browser,
 * and a derived fixture checks window sizes against measured font metrics.
 */
#include "app/framework/report_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/file_layer.h"
#include "app/base/long_operation.h"
#include "app/base/temp_paths.h"
#include "app/base/ui_strings.h"
#include "app/framework/page_files.h"
#include "lang/base_ids.h"
#include "lang/framework_ids.h"
#include "platform/browser_testing.h"
#include "platform/com.h"
#include "platform/dialog_testing.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "support/memory.h"
#include "support/web_host.h"
#include "tests/common/english_bundle.h"
#include "tests/common/test_folder.h"

namespace framework_test {
namespace {

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// What a results window was given, as the recording double keeps it.
struct ShownPage {
    HWND parent;
    // Owned by the record once the double has taken it; TearDown frees it.
    ReportState* state;
    // Holds the title's string id instead when the record comes from RecordDialogView.
    int32_t width;
    ReportFiles files;
    bool smallIcon;
    bool tableRules;
    std::string page;  // the finished page file, tail written
    // The two paths are kept because the double gives up the current pair, and TearDown needs them
    // to delete the files.
    std::string pagePath;
    std::string stylePath;
};

std::vector<ShownPage> g_shown;
bool g_windowsAnswer = true;
// A marker to compare with; no window exists behind it, so it must not reach a real window
// function.
HWND const kFakeWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5151));
std::vector<SavedAnalysis> g_navigator;
int g_viewsFreed = 0;

// A window that takes the page over as the results window will: it writes
// the tail, takes the pair, the state and the files.
HWND RecordResultsWindow(HWND parent, ReportState*& state, int32_t width, ReportFiles& files, bool smallIcon,
                         bool tableRules)
{
    if (!g_windowsAnswer) return nullptr;
    // The state pointer and the file names are copied first, because both arguments are emptied
    // further down.
    ShownPage shown{parent, state, width, files, smallIcon, tableRules, {}, {}, {}};
    // The tail has to be in the file before it is read back below, or the recorded page would lack
    // its end.
    WritePageTail();
    const PageWriterState& pair = CurrentPageFiles();
    shown.pagePath = qvtest::LinuxPath(WideView(pair.PagePath).view());
    shown.stylePath = qvtest::LinuxPath(WideView(pair.StylePath).view());
    shown.page = qvtest::ReadFile(shown.pagePath);
    // Comes after the paths were read, since from here on the pair belongs to the recorder and not
    // to the page being written.
    TakePageFiles();
    // A null state and empty names tell the caller that ownership has passed; a caller that still
    // held them could free or delete them a second time.
    state = nullptr;
    for (auto& path : files.Path) path[0] = 0;
    g_shown.push_back(shown);
    return kFakeWindow;
}

// Records a dialog page through the same path as a results window, with the title id in the
// width's place, no files and both flags false.
HWND RecordDialogView(HWND host, int32_t titleStringId, ReportState*& state)
{
    ReportFiles none{};
    return RecordResultsWindow(host, state, titleStringId, none, false, false);
}

void RecordFreeView(HWND) { ++g_viewsFreed; }

// Keeps a copy of the item, so a test can look at it without relying on the page's own analysis.
bool RecordNavigator(const SavedAnalysis& item)
{
    g_navigator.push_back(item);
    return true;
}

// Lent to the page code through the ResultsFont service. It is copied at each call, so a test must
// fill it before it begins a page.
LOGFONTW g_font{};
void LendFont(LOGFONTW& font) { font = g_font; }
// Read at each call, so a test can change the reading order between two pages. It only matters
// while a test has RightToLeft installed as a service.
bool g_rightToLeft = false;
bool RightToLeft() { return g_rightToLeft; }

// Gives each test a freshly initialised report module with the recording doubles in place, and
// afterwards removes the files, states and hooks the test left. Page and BodyOf wrap a whole
// begin, write and end round for tests that only care about the HTML.
class ReportWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        // Takes the address of the member, so the source has to be withdrawn in TearDown before
        // the fixture object goes away.
        SetUiStringLibrarySource(&english_);
        InitPageFiles();
        InitReportWriter();
        g_shown.clear();
        g_navigator.clear();
        g_viewsFreed = 0;
        g_windowsAnswer = true;
        SetReportWindowSeams({RecordResultsWindow, RecordDialogView, RecordFreeView, RecordNavigator});
        // The flag is global and makes EndReport discard its page, so a value left from an earlier
        // test would leave this one without a recorded page.
        LongOperation.CancelRequested = false;
        QvClearDialogAnswers();
    }
    void TearDown() override
    {
        // What the double took over is released here: the two files on disk and the report state
        // of each recorded page.
        for (ShownPage& shown : g_shown) {
            std::filesystem::remove(shown.pagePath);
            std::filesystem::remove(shown.stylePath);
            FreeReportState(shown.state);
        }
        g_shown.clear();
        // A test that stopped between a begin and its end, for instance on a failed ASSERT, leaves
        // a current state behind. After a normal end this is null.
        ReportState* left = CurrentReportState();
        FreeReportState(left);
        FinishResultsModule();
        // The seams, services and name source are process-wide and point at functions of these
        // tests, so they are taken out again for whatever runs next.
        SetReportWindowSeams({});
        SetPageFileServices({});
        SetPageNameSourceForTesting(nullptr);
        LongOperation.CancelRequested = false;
        QvClearDialogAnswers();
        SetUiStringLibrarySource(nullptr);
    }

    // A result page begun, the body written by the test, ended: the page
    // as it reached the window.
    template <typename Writes>
    std::string Page(Writes body)
    {
        // BeginReport takes the pointer by reference and sets it to null when it takes the
        // analysis over, so even "no analysis" needs a variable.
        SavedAnalysis* none = nullptr;
        EXPECT_TRUE(BeginReport(1100, 164, 0, none));
        body();
        ReportFiles files{};
        EXPECT_EQ(EndReport(360, files), kFakeWindow);
        // The checks above do not stop the test when they fail, so the list may be empty here; an
        // empty string then lets the caller's comparison fail instead of reading a missing record.
        return g_shown.empty() ? std::string() : g_shown.back().page;
    }
    // The bytes of the body alone: what follows the head's measuring
    // paragraph, without the tail.
    static std::string BodyPart(const std::string& page)
    {
        const std::string start = "<p id='measureheight' style='font-size:12px'></p>\r\n";
        size_t at = page.find(start);
        // Without the marker the whole page is returned, so the failing comparison shows what was
        // really written.
        if (at == std::string::npos) return page;
        std::string body = page.substr(at + start.size());
        const std::string tail = "</body></html>";
        // Only the fixed tail is cut off. What the end of the report adds before it, such as the
        // closing tag of an open panel, stays in the body, which is why many tests compare only
        // the beginning.
        if (body.ends_with(tail)) body.resize(body.size() - tail.size());
        return body;
    }
    template <typename Writes>
    std::string BodyOf(Writes writes)
    {
        return BodyPart(Page(writes));
    }

    HMODULE english_ = nullptr;
};

// Runs xmllint on the page; its messages (none for a well-formed page).
std::string LintMessages(const std::string& page)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "qv_report_lint.html";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // xmllint opens it.
    std::ofstream(file, std::ios::binary) << page;
    std::string quoted;
    // Inside single quotes the shell has no escape, so an apostrophe closes the quotes, is written
    // escaped and opens them again: it's becomes it'\''s.
    for (char c : file.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    // The messages go to standard error, while the pipe carries only standard output, hence the
    // redirection.
    std::string command = "xmllint --html --noout '" + quoted + "' 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    std::filesystem::remove(file);
    return out;
}

// The written widths are whole divisions by 13: 400 gives 30em, 360 gives 27em (27.7 cut off), 300
// gives 23em and 12 gives 0em. Zero and negative widths write no width at all.
TEST_F(ReportWriter, TableStylesGiveWidthsInEmAndHideInvisibleTables)
{
    struct Case {
        int32_t width;
        std::u16string id;
        bool visible;
        std::string written;
    };
    // An empty id leaves the id attribute out, and an invisible table gets display:none in its
    // style.
    const Case cases[] = {
        {400, u"", true, "<table class='bordered' style='width: 30em; '>"},
        {360, u"", true, "<table class='bordered' style='width: 27em; '>"},
        {300, u"", true, "<table class='bordered' style='width: 23em; '>"},
        {12, u"", true, "<table class='bordered' style='width: 0em; '>"},
        {0, u"", true, "<table class='bordered' style=''>"},
        {-5, u"", true, "<table class='bordered' style=''>"},
        {0, u"table1", false, "<table class='bordered' style='display:none; ' id='table1'>"},
        {400, u"table1", true, "<table class='bordered' style='width: 30em; ' id='table1'>"},
    };
    for (const Case& c : cases) {
        // Each case gets a page of its own, so no table here follows another and no spacer can
        // come before the expected tag.
        const std::string body = BodyOf([&] {
            BeginBorderedTable(c.width, WideView(std::u16string_view(c.id)), c.visible);
            EndReportTable();
        });
        EXPECT_EQ(body.substr(0, c.written.size()), c.written) << c.width;
    }
}

// Two tables in a row are kept apart by a small paragraph. The first table of a page gets none, so
// the count is 1 and not 2, and a heading in between makes the spacer unnecessary.
TEST_F(ReportWriter, ATableRightAfterATableGetsTheSpacerAndOneAfterAHeadingDoesNot)
{
    const std::string spacer = "<p style='font-size:0.2em;'>&nbsp;</p>";
    const std::string afterTable = BodyOf([] {
        BeginReportTable(400);
        EndReportTable();
        BeginReportTable(400);
        EndReportTable();
    });
    EXPECT_EQ(Count(afterTable, spacer), 1u);
    // The spacer belongs between the tables, so it must come after the first closing tag.
    EXPECT_LT(afterTable.find("</table>"), afterTable.find(spacer));

    const std::string afterHeading = BodyOf([] {
        BeginReportTable(400);
        EndReportTable();
        BeginHeading(2);
        WriteHtml("Heading");
        EndHeading();
        BeginReportTable(400);
        EndReportTable();
    });
    EXPECT_EQ(Count(afterHeading, spacer), 0u);
}

// A cell's opening tag is followed by <p> and its closing tag preceded by </p>, while the tags
// keep the case they were written in. A closed row also gets a line break.
TEST_F(ReportWriter, CellContentsBecomeParagraphsWhateverTheCaseOfTheTags)
{
    struct Case {
        std::u16string fragment;
        std::string written;
    };
    // The <thead> case guards against matching by the first letters alone: it starts like <th but
    // is no cell, so no paragraph may be opened after it.
    const Case cases[] = {
        {u"<tr><td class='l'>", "<tr><td class='l'><p>"},
        {u"</td></tr>", "</p></td></tr>\r\n"},
        {u"<TH>a</Th>", "<TH><p>a</p></Th>"},
        {u"<td", "<td"},  // no ">" in the fragment: nothing to open
        {u"<thead><tr>", "<thead><tr>"},
        {u"<table><tbody>", "<table><tbody>"},
    };
    for (const Case& c : cases) {
        const std::string body = BodyOf([&] { WriteHtml(WideView(std::u16string_view(c.fragment))); });
        EXPECT_EQ(body.substr(0, c.written.size()), c.written) << qvtest::LinuxPath(c.fragment);
    }
}

// The writers remember fragments by where they lie; a buffer written again
// with another text, a shorter one or one running on past the first, is
// written as it now reads, and its tags are counted anew.
TEST_F(ReportWriter, AFragmentBufferWrittenAgainWithAnotherTextIsWrittenAsItNowReads)
{
    const std::string body = BodyOf([] {
        char16_t wide[32] = u"<tr><td class='l'>";
        WriteHtml(WideView(wide));
        // The same text from the same address a second time must give the same output, its <p>
        // included.
        WriteHtml(WideView(wide));
        // copy writes no terminator, so the next line is needed: without it the buffer would run
        // on with "lass='l'>", the rest of the first text.
        std::u16string_view(u"</td><td>").copy(wide, 9);
        wide[9] = 0;
        WriteHtml(WideView(wide));
        // The new text is the beginning of the one before it, so only the moved terminator tells
        // them apart; the old reading would open a second cell.
        std::u16string_view(u"</td>").copy(wide, 5);
        wide[5] = 0;
        WriteHtml(WideView(wide));
        // Here the previous text, "</td>", is the beginning of the new one. A comparison over the
        // old length alone would find no change and lose the "</tr>" with its line break.
        std::u16string_view(u"</td></tr>").copy(wide, 10);
        wide[10] = 0;
        WriteHtml(WideView(wide));
        char narrow[32] = "<th>";
        WriteHtml(narrow);
        std::strcpy(narrow, "<td>x");
        WriteHtml(narrow);
        // The bracket is gone now, so no paragraph may be opened, although "<td>x" at the same
        // address just had one.
        std::strcpy(narrow, "<td");
        WriteHtml(narrow);
        std::strcpy(narrow, "</th></tr>");
        WriteHtml(narrow);
    });
    // Piece by piece: the row start twice, the closed and reopened cell, the closed cell, the
    // closed row with its line break, then the four narrow fragments.
    const std::string expected = "<tr><td class='l'><p><tr><td class='l'><p></p></td><td><p></p></td>"
                                 "</p></td></tr>\r\n<th><p><td><p>x<td</p></th></tr>\r\n";
    EXPECT_EQ(body.substr(0, expected.size()), expected);
}

TEST_F(ReportWriter, AClosedRowMovesTheColumnClosesTheLineAndCountsIt)
{
    SavedAnalysis* none = nullptr;
    ASSERT_TRUE(BeginReport(1, 2, 0, none));
    ReportState* state = CurrentReportState();
    ASSERT_NE(state, nullptr);
    WriteHtml("<tr><td class='l'>");
    // Adds to the column the writer is in, here column 0. The text itself is not written; only its
    // length counts.
    AddTableRowCount(10);
    WriteHtml("</td><td class='r'>");
    AddTableRowCount(4);
    // A line counts only when its row is closed, not when its cells are written.
    EXPECT_EQ(state->LineCount, 0);
    WriteHtml("</td></tr>");
    EXPECT_EQ(state->LineCount, 1);
    // Column 0: the fragment, its cell and the text (1 + 1 + 10); column 1:
    // the fragment that opens it, its cell and the text (1 + 1 + 4). The
    // row's last fragment counts into column 0 of the next line.
    EXPECT_EQ(state->Width, 12 + 6);
    // A narrower second row keeps the widths of the first.
    WriteHtml("<tr><td class='l'>");
    WriteHtml("</td></tr>");
    // The width sums the largest count of each column, so it stays at 12 + 6 while no later cell
    // is wider.
    EXPECT_EQ(state->Width, 18);
    EXPECT_EQ(state->LineCount, 2);
    ReportFiles files{};
    // Ending the page hands its files and state to the double, and TearDown then removes them.
    EndReport(0, files);
}

TEST_F(ReportWriter, ALongFragmentArrivesWhole)
{
    // The opening tag has 14 characters, and blocks of 10 are added until the length reaches 600
    // or more: 14 + 59 * 10 = 604, and 609 with the closing tag.
    std::u16string fragment = u"<td class='l'>";
    while (fragment.size() < 600) fragment += u"abcdefghij";
    fragment += u"</td>";
    std::string expected = "<td class='l'><p>";
    // Takes the text between the tags: it starts after the 14 characters of the opening tag, and
    // 14 + 5 = 19 are left off in all, so 590 remain.
    expected += qvtest::LinuxPath(fragment.substr(14, fragment.size() - 19));
    expected += "</p></td>";
    ASSERT_GE(fragment.size(), 600u);
    const std::string body = BodyOf([&] { WriteHtml(WideView(std::u16string_view(fragment))); });
    EXPECT_EQ(body.substr(0, expected.size()), expected);
}

TEST_F(ReportWriter, ARowOfTwoHundredCellsCountsItsLastColumnsIntoTheLast)
{
    SavedAnalysis* none = nullptr;
    ASSERT_TRUE(BeginReport(1, 2, 0, none));
    WriteHtml("<tr>");
    // Each call opens and closes one cell, so 200 calls go well past the last counted column.
    for (int i = 0; i < 200; ++i) WriteHtml("<td>x</td>");
    WriteHtml("</tr>");
    // "<tr>" counts 1 in column 0; each cell moves one column right and
    // counts 2 there, columns beyond 128 all in column 128.
    EXPECT_EQ(CurrentReportState()->Width, 1 + 2 * 200);
    ReportFiles files{};
    EndReport(0, files);
    ASSERT_EQ(g_shown.size(), 1u);
    // Only the counting is limited to the last column; every cell still reaches the page. In
    // numbers, cells 1 to 127 have columns of their own (254), the other 73 share column 128
    // (146), and with the 1 of "<tr>" the width is 401.
    EXPECT_EQ(Count(g_shown[0].page, "<td><p>x</p></td>"), 200u);
}

// The writers may be called without a page, for instance after a failed begin, and must then leave
// no state, file, window or section id behind.
TEST_F(ReportWriter, WritersWithNoPageBegunDoNothing)
{
    WCHAR folder[kPathCapacity] = {};
    GetTempFolder(WideSpan(folder));
    const std::string work = qvtest::LinuxPath(WideView(folder).view());
    const auto files = [&] {
        size_t n = 0;
        // Adds 1 for a regular file and 0 for anything else, so folders do not disturb the
        // comparison.
        for (const auto& entry : std::filesystem::directory_iterator(work)) n += entry.is_regular_file();
        return n;
    };
    const size_t before = files();
    WriteHtml("<tr><td>");
    WriteHtml(u"</td></tr>");
    WriteUiStringHtml(IDS_REPORT_HELP_LINK);
    WriteReportInteger(5);
    EndReportLine();
    AddTableRowCount(3);
    AddReportLineCount(3);
    BeginReportTable(400);
    EndReportTable();
    // Takes two ids when a page is open. The page at the end of this test must still start with
    // d0, which shows that none were taken here.
    WriteCollapsibleHeading(IDS_REPORT_HELP_LINK, u"table1", true);
    BeginLeftPanel();
    BeginReportFooter(360);
    EndReportFooter(-1);
    EXPECT_EQ(CurrentReportState(), nullptr);
    EXPECT_EQ(files(), before);
    ReportFiles none{};
    EXPECT_EQ(EndReport(0, none), nullptr);
    EXPECT_EQ(EndShortReport(0), nullptr);
    EXPECT_TRUE(g_shown.empty());
    // The section ids were not used up either.
    const std::string body = BodyOf([] { WriteCollapsibleHeading(IDS_REPORT_HELP_LINK, u"table1", true); });
    EXPECT_NE(body.find("id='d0'"), std::string::npos);
}

// A heading is written twice, each copy with an id of its own, and the links swap which copy is
// visible together with the table. The numbers run on over page ends, so the second page starts at
// d2.
TEST_F(ReportWriter, CollapsibleHeadingsNumberTheirIdsAcrossPages)
{
    const std::string first = BodyOf([] {
        WriteCollapsibleHeading(IDS_REPORT_HELP_LINK, u"table1", true);
        // The id must be the one named in the heading, because the links pass it to the script
        // that shows or hides the table.
        BeginBorderedTable(400, u"table1", true);
        EndReportTable();
    });
    const std::string second = BodyOf([] { WriteCollapsibleHeading(IDS_REPORT_HELP_LINK, u"table1", false); });
    const std::string expanded =
        "<h2 id='d0' style='display:none'>Help on this report"
        " <a href=\"javascript:showdiv('d0','d1','table1');\" class='showhide'>[show]</a></h2>\r\n"
        "<h2 id='d1' style='display:block'>Help on this report"
        " <a href=\"javascript:hidediv('d0','d1','table1');\" class='showhide'>[hide]</a></h2>\r\n";
    EXPECT_EQ(first.substr(0, expanded.size()), expanded);
    // With the section collapsed the two styles trade places: the copy with [show] is visible and
    // the one with [hide] is not.
    EXPECT_NE(second.find("<h2 id='d2' style='display:block'>"), std::string::npos);
    EXPECT_NE(second.find("<h2 id='d3' style='display:none'>"), std::string::npos);
    EXPECT_NE(second.find("showdiv('d2','d3','table1')"), std::string::npos);
}

// The caller never closes a panel itself. Beginning the right panel closes the left one, and the
// footer, another left panel or the end of the report closes whichever is open.
TEST_F(ReportWriter, PanelsCloseBeforeTheFooterAndAtTheEnd)
{
    const std::string withFooter = BodyOf([] {
        BeginLeftPanel();
        WriteHtml("left");
        BeginRightPanel();
        WriteHtml("right");
        BeginReportFooter(360);
        EndReportFooter(-1);
    });
    EXPECT_NE(withFooter.find("<div class='leftpanel'>\r\nleft\r\n</div><div class='rightpanel'>\r\nright</div>"),
              std::string::npos);
    // Equal counts show that each opened div is closed exactly once, those around the footer
    // included.
    EXPECT_EQ(Count(withFooter, "<div"), Count(withFooter, "</div>"));
    const std::string atEnd = BodyOf([] {
        BeginLeftPanel();
        BeginLeftPanel();
        WriteHtml("second");
    });
    EXPECT_NE(atEnd.find("</div><div style='clear:both'></div><div class='leftpanel'>"), std::string::npos);
    // BodyPart has cut off the page's tail, so the closing tag written by the end is the last
    // thing in the body.
    EXPECT_TRUE(atEnd.ends_with("second</div>")) << atEnd;
}

TEST_F(ReportWriter, FooterIconSizesFollowTheFontHeight)
{
    // The result is the largest icon size that does not exceed the font height, with 16 as the
    // smallest and 64 as the largest. The pairs sit on both sides of each step: 23 still gives 20,
    // and 24 gives 24.
    const std::pair<int32_t, const char*> sizes[] = {{0, "16"},  {19, "16"}, {20, "20"}, {22, "20"}, {23, "20"},
                                                     {24, "24"}, {31, "24"}, {32, "32"}, {39, "32"}, {40, "40"},
                                                     {47, "40"}, {48, "48"}, {63, "48"}, {64, "64"}, {500, "64"}};
    for (const auto& [height, size] : sizes) EXPECT_STREQ(ReportIconSize(height), size) << height;
}

// The font height of 22 selects the icons of size 20, and the reading order decides the alignment.
// Both reach the page through the services set here.
TEST_F(ReportWriter, TheFooterLinksHelpAndPrintImagesOfTheFontsSizeInTheReadingOrder)
{
    g_font = LOGFONTW{};
    g_font.lfHeight = 22;
    // Six characters are copied, so the terminator comes along.
    std::copy_n(u"Arial", 6, g_font.lfFaceName);
    PageFileServices services{};
    services.ResultsFont = LendFont;
    services.ReportRightToLeft = RightToLeft;
    SetPageFileServices(services);
    {
        HDC dc = GetDC(nullptr);
        HFONT font = CreateFontIndirectW(&g_font);
        // The font is exchanged for the old one again before it is deleted, since a font must not
        // be deleted while a device context has it selected.
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        DeleteObject(font);
        ReleaseDC(nullptr, dc);
        ASSERT_EQ(metrics.tmHeight, 22) << "a font's cell height is asked for with a positive height";
    }
    WCHAR folder[kReportPathCapacity] = {};
    GetReportIconsFolder(WideSpan(folder));
    WCHAR url[1024] = {};
    FormatFileUrl(WideView(folder), WideSpan(url));
    // Built with the same two calls under the test's control, so the expected image addresses hold
    // whatever the temporary folder is called.
    const std::string icons = qvtest::LinuxPath(WideView(url).view());
    // Run in a temporary folder named "it's", the apostrophe reaches the
    // page only percent-encoded.
    const bool apostrophe = std::getenv("QV_TEST_APOSTROPHE_FOLDER") != nullptr;
    if (apostrophe) {
        ASSERT_NE(qvtest::LinuxPath(WideView(folder).view()).find("it's"), std::string::npos);
        EXPECT_NE(icons.find("it%27s"), std::string::npos);
    }

    for (bool rightToLeft : {false, true}) {
        g_rightToLeft = rightToLeft;
        const std::string body = BodyOf([] {
            BeginReportFooter(360);
            WriteHtml("<p><a href='cmd:SCATTERPLOT'>Scatter diagram</a></p>");
            EndReportFooter(-1);
        });
        const std::string align = rightToLeft ? "right" : "left";
        // The footer's width follows the rule for tables: 360 / 13 gives 27em.
        EXPECT_NE(body.find("<table cellpadding=0 cellspacing=0  style='width: 27em'><tr><td class='footer'  align='" +
                            align + "'>"),
                  std::string::npos)
            << body;
        EXPECT_NE(body.find("<p align='" + align + "'>"), std::string::npos);
        EXPECT_NE(body.find("<a href='cmd:HELP'><img src='" + icons +
                            "help20.png' border=0 alt='Help on this report' title='Help on this report'></a>"),
                  std::string::npos)
            << body;
        EXPECT_NE(body.find("<a href='cmd:PRINT'><img src='" + icons + "print20.png' border=0 alt='Print this report'"),
                  std::string::npos);
        // The image address stands in single quotes, so a bare apostrophe would end the attribute
        // early.
        EXPECT_EQ(body.find("it's"), std::string::npos);
        const size_t start = body.find("<!--FOOTER-->");
        const size_t end = body.find("<!--/FOOTER-->");
        ASSERT_NE(start, std::string::npos);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LT(start, body.find("cmd:SCATTERPLOT"));
        // Also catches a missing link: find then returns npos, which is not below any found
        // position.
        EXPECT_LT(body.find("cmd:SCATTERPLOT"), end);
    }
    // Every image the footer names is in the icons folder.
    const std::string iconsFolder = qvtest::LinuxPath(WideView(folder).view());
    // Sizes that this page does not use are looked for as well. The names are appended directly
    // because the folder's path ends with a separator.
    for (const char* name : {"help20.png", "print20.png", "help16.png", "print64.png", "keep20.png", "v4.txt"}) {
        EXPECT_TRUE(std::filesystem::exists(iconsFolder + name)) << name;
    }
}

TEST_F(ReportWriter, FileUrlsPercentEncodeEveryByteThatCouldLeaveItsAttribute)
{
    struct Case {
        std::u16string path;
        std::string url;
    };
    // Backslashes become slashes, while the colon after a drive letter stays. Characters outside
    // ASCII are encoded byte by byte from their UTF-8 form, so the euro sign gives %E2%82%AC, and
    // a lone surrogate becomes the replacement character, %EF%BF%BD. The percent sign is encoded
    // too, or a name containing one would decode to another name.
    const Case cases[] = {
        {u"/tmp/it's/quorvel\\icons\\", "file:///tmp/it%27s/quorvel/icons/"},
        {u"C:\\Temp\\a b\\", "file:///C:/Temp/a%20b/"},
        {u"/x/\"<>&%#?/", "file:///x/%22%3C%3E%26%25%23%3F/"},
        {u"/caf\u00e9/\u20ac/", "file:///caf%C3%A9/%E2%82%AC/"},
        {u"/\U0001F600/", "file:///%F0%9F%98%80/"},
        {u"/\xD800/", "file:///%EF%BF%BD/"},
    };
    for (const Case& c : cases) {
        WCHAR url[512] = {};
        FormatFileUrl(WideView(std::u16string_view(c.path)), WideSpan(url));
        EXPECT_EQ(qvtest::LinuxPath(WideView(url).view()), c.url);
    }
    WCHAR small[8] = {};
    FormatFileUrl(u"/tmp/icons/", WideSpan(small));
    EXPECT_EQ(small[0], 0) << "a URL that does not fit is left empty";
}

// A cancelled report must leave nothing behind: no window, no state, and neither its own two files
// nor the three passed to its end.
TEST_F(ReportWriter, EscBeforeTheEndDiscardsThePageAndItsFiles)
{
    WCHAR folder[kPathCapacity] = {};
    GetTempFolder(WideSpan(folder));
    ReportFiles files{};
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        // Creates the file as well as naming it, as the check below confirms, so its later absence
        // shows a deletion.
        GetTempFileNameInFolder(WideSpan(files.Path[i]));
        paths.push_back(qvtest::LinuxPath(WideView(files.Path[i]).view()));
        ASSERT_TRUE(std::filesystem::exists(paths.back()));
    }
    SavedAnalysis* analysis = nullptr;
    ASSERT_TRUE(BeginReport(1, 2, 0, analysis));
    // The names have to be read while the page is current; after the end there is no page to ask.
    const std::string page = qvtest::LinuxPath(WideView(CurrentPageFiles().PagePath).view());
    const std::string style = qvtest::LinuxPath(WideView(CurrentPageFiles().StylePath).view());
    ASSERT_TRUE(std::filesystem::exists(page));
    // Set after the begin, so it is EndReport that finds the request and not BeginReport.
    LongOperation.CancelRequested = true;
    EXPECT_EQ(EndReport(400, files), nullptr);
    EXPECT_TRUE(g_shown.empty()) << "no window";
    for (const std::string& path : paths) EXPECT_FALSE(std::filesystem::exists(path)) << path;
    EXPECT_FALSE(std::filesystem::exists(page));
    EXPECT_FALSE(std::filesystem::exists(style));
    EXPECT_EQ(CurrentReportState(), nullptr);
}

TEST_F(ReportWriter, WithoutAResultsWindowThePageAndItsFilesAreDeleted)
{
    SetReportWindowSeams({});
    ReportFiles files{};
    // Only the middle entry is filled. The end has to delete that file and cope with the two empty
    // names around it.
    GetTempFileNameInFolder(WideSpan(files.Path[1]));
    const std::string linkContext = qvtest::LinuxPath(WideView(files.Path[1]).view());
    SavedAnalysis* analysis = nullptr;
    // Comes from Allocate because the page takes it over and releases it itself.
    ASSERT_TRUE(Allocate(analysis, sizeof(SavedAnalysis)));
    *analysis = SavedAnalysis{};
    analysis->kind = 1;
    ASSERT_TRUE(BeginReport(1, 2, 0, analysis));
    EXPECT_EQ(analysis, nullptr) << "the page holds the saved analysis now";
    // The kind was set to 1 above and reads 0 once BeginReport has stored it.
    EXPECT_EQ(CurrentReportState()->Analysis->kind, 0) << "a result page keeps a test";
    const std::string page = qvtest::LinuxPath(WideView(CurrentPageFiles().PagePath).view());
    EXPECT_EQ(EndReport(400, files), nullptr);
    EXPECT_FALSE(std::filesystem::exists(page));
    EXPECT_FALSE(std::filesystem::exists(linkContext));
    EXPECT_EQ(CurrentReportState(), nullptr);
    // The short page and the dialog and graph pages fail the same way.
    ASSERT_TRUE(BeginReport(1, 2, 0, analysis));
    EXPECT_EQ(EndShortReport(300), nullptr);
    // Each of these pages can only begin cleanly if the failed end before it has let go of its
    // own.
    ASSERT_TRUE(BeginDialogReport());
    EXPECT_EQ(ShowDialogReport(nullptr, 5), nullptr);
    ASSERT_TRUE(BeginGraphReport(0));
    EXPECT_EQ(EndGraphReport(nullptr), nullptr);
    EXPECT_EQ(CurrentReportState(), nullptr);
}

TEST_F(ReportWriter, TheEndsHandTheirPageToTheirWindowWithTheirFlags)
{
    SavedAnalysis* analysis = nullptr;
    ASSERT_TRUE(BeginReport(1100, 164, 0, analysis));
    ReportFiles files{};
    GetTempFileNameInFolder(WideSpan(files.Path[0]));
    const std::string values = qvtest::LinuxPath(WideView(files.Path[0]).view());
    ASSERT_EQ(EndReport(360, files), kFakeWindow);
    ASSERT_TRUE(BeginReport(1100, 164, 0, analysis));
    ASSERT_EQ(EndShortReport(300), kFakeWindow);
    ASSERT_TRUE(BeginGraphReport(0));
    HWND parent = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x77));
    ASSERT_EQ(EndGraphReport(parent), kFakeWindow);
    // The records are in the order of the ends: the result page, the short page and the graph
    // page. Stopping here on a wrong count keeps the indexes below valid.
    ASSERT_EQ(g_shown.size(), 3u);
    EXPECT_EQ(g_shown[0].parent, nullptr);
    EXPECT_EQ(g_shown[0].width, 360);
    // The double emptied the caller's names, so the path is checked in its own copy.
    EXPECT_EQ(qvtest::LinuxPath(WideView(g_shown[0].files.Path[0]).view()), values);
    EXPECT_FALSE(g_shown[0].smallIcon);
    EXPECT_EQ(g_shown[0].state->ReportId, 1100);
    EXPECT_EQ(g_shown[0].state->HelpId, 164);
    EXPECT_EQ(g_shown[0].state->LineCount, 1) << "the end counts one more line";
    EXPECT_TRUE(g_shown[1].smallIcon);
    EXPECT_FALSE(g_shown[1].tableRules);
    EXPECT_EQ(g_shown[2].parent, parent);
    EXPECT_EQ(g_shown[2].width, -1);
    EXPECT_TRUE(g_shown[2].tableRules);
    // Nothing was written between begin and end, so these counts come from the two calls alone.
    EXPECT_EQ(g_shown[2].state->Width, 10 + 1);
    EXPECT_EQ(g_shown[2].state->LineCount, 1 + 2);
    // The table is opened by the begin and closed by the end, which lets a caller of a graph page
    // write rows straight away.
    EXPECT_NE(g_shown[2].page.find("<table style='margin-top: 6px; border-spacing: cellspacing=0px; "
                                   "border-collapse: collapse;'></table>"),
              std::string::npos);
    EXPECT_NE(g_shown[0].pagePath, g_shown[1].pagePath) << "each page has its own pair";
    // TearDown removes only the page and style files, so this one is deleted by the test.
    std::filesystem::remove(values);

    HWND view = nullptr;
    ASSERT_TRUE(BeginDialogReport());
    view = ShowDialogReport(nullptr, 5);
    EXPECT_EQ(view, kFakeWindow);
    // Takes the handle by reference, passes it to the free function and sets it to null. The
    // second call below therefore finds null and frees nothing.
    DestroyDialogReportView(view);
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(g_viewsFreed, 1);
    DestroyDialogReportView(view);
    EXPECT_EQ(g_viewsFreed, 1);
}

TEST_F(ReportWriter, BeginsFailWhenThePageCannotBeMade)
{
    // A name in a folder that does not exist makes creating the page file fail.
    SetPageNameSourceForTesting([](WideSpan destination) {
        CopyString(destination, u"/nonexistent-folder-of-quorvel/page");
    });
    // Static so that the captureless callback below can reach it. It outlives a run of the test,
    // so it is cleared first.
    static std::vector<std::u16string> boxes;
    boxes.clear();
    // One prepared answer for each of the three begins that fail below. The text is collected
    // before OK is pressed, because the box has to be open to be read.
    for (int i = 0; i < 3; ++i) {
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerCall([](HWND box, void*) {
            WCHAR text[1024] = {};
            GetDlgItemTextW(box, 0xFFFF, text, 1024);
            boxes.push_back(text);
        }, nullptr);
        QvAnswerPress(IDOK);
    }
    SavedAnalysis* analysis = nullptr;
    ASSERT_TRUE(Allocate(analysis, sizeof(SavedAnalysis)));
    *analysis = SavedAnalysis{};
    EXPECT_FALSE(BeginReport(1, 2, 0, analysis));
    // BeginReport takes the analysis over even when it fails, so the caller must not free it or
    // use it again.
    EXPECT_EQ(analysis, nullptr) << "freed";
    EXPECT_EQ(CurrentReportState(), nullptr);
    EXPECT_FALSE(BeginDialogReport());
    EXPECT_FALSE(BeginGraphReport(0));
    EXPECT_EQ(CurrentReportState(), nullptr);
    ASSERT_EQ(boxes.size(), 3u);
    const std::u16string message = qvtest::UiText(IDS_TEXT_NOT_WRITTEN);
    // Only the first 20 characters are compared, so what the box shows after them is left open.
    for (const auto& text : boxes) EXPECT_NE(text.find(message.substr(0, 20)), std::u16string::npos);
    // With no prepared answer left, each failed begin has shown its own box.
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
}

TEST_F(ReportWriter, TheNavigatorKeepsThePagesSavedAnalysis)
{
    // A null state must be ignored; the single navigator entry counted below shows that nothing
    // was added here.
    AddReportToNavigator(nullptr);
    SavedAnalysis* analysis = nullptr;
    ASSERT_TRUE(Allocate(analysis, sizeof(SavedAnalysis)));
    *analysis = SavedAnalysis{};
    analysis->kind = kSavedAnalysisOtherKind;
    analysis->id = 77;
    ASSERT_TRUE(BeginReport(1, 2, 0, analysis));
    ReportFiles files{};
    ASSERT_EQ(EndReport(0, files), kFakeWindow);
    // The state left the writer when the page ended and is now held by the recorder, where it
    // stays valid until TearDown.
    AddReportToNavigator(g_shown[0].state);
    ASSERT_EQ(g_navigator.size(), 1u);
    EXPECT_EQ(g_navigator[0].id, 77u);
    // Unlike the kind 1 in the test without a results window, which the begin turned into 0, this
    // value must pass through unchanged.
    EXPECT_EQ(g_navigator[0].kind, kSavedAnalysisOtherKind) << "a procedure's own kind is kept";
}

// Puts the different writers on one page in a realistic order, so that a tag left open by one of
// them shows up next to the others.
TEST_F(ReportWriter, EveryWriterGivesAWellFormedPageInEitherReadingOrder)
{
    PageFileServices services{};
    services.ReportRightToLeft = RightToLeft;
    SetPageFileServices(services);
    for (bool rightToLeft : {false, true}) {
        g_rightToLeft = rightToLeft;
        const std::string page = Page([] {
            BeginHeading(1);
            WriteHtml("Title");
            EndHeading();
            BeginReportTable(400);
            WriteHtml("<tr><th class='thll'>");
            WriteHtml("Name");
            WriteHtml("</th><th class='thtc'>");
            WriteHtml("Value");
            WriteHtml("</th></tr>");
            WriteHtml("<tr><td class='l'>");
            WriteHtml("n");
            WriteHtml("</td><td class='r'>");
            WriteReportInteger(-42);
            WriteHtml("</td></tr>");
            EndReportTable();
            // No closing call exists for the section; its table is tied to it only by the shared
            // id.
            WriteCollapsibleHeading(IDS_REPORT_HELP_LINK, u"table1", true);
            BeginBorderedTable(360, u"table1", true);
            WriteHtml("<tr><td class='l'>x</td></tr>");
            EndReportTable();
            BeginHeading(3);
            WriteUiStringHtml(IDS_REPORT_PRINT_LINK);
            EndHeading();
            BeginLeftPanel();
            WriteHtml("<p>left</p>");
            BeginRightPanel();
            WriteHtml("<p>right<br>next</p>");
            BeginReportFooter(360);
            WriteHtml("<p><a href='cmd:SCATTERPLOT'>Scatter diagram</a></p>");
            EndReportFooter(-1);
        });
        EXPECT_NE(page.find(rightToLeft ? "<html dir='rtl'>" : "<html>"), std::string::npos);
        EXPECT_EQ(LintMessages(page), "") << page;
    }
    // Still runs right to left, since the loop ended with that setting and the service stays
    // installed.
    ASSERT_TRUE(BeginGraphReport(0));
    WriteHtml("<tr><td>a</td><td>1</td></tr>");
    // Rows are written before and after this call, so the tags at the break between the two tables
    // are checked as well.
    EndGraphInfoTable();
    WriteHtml("<tr><td>b</td><td>2</td></tr>");
    ASSERT_EQ(EndGraphReport(nullptr), kFakeWindow);
    EXPECT_EQ(LintMessages(g_shown.back().page), "") << g_shown.back().page;
}

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// The page as the headless browser reads it: the section's two headings
// and its table by their ids, the texts a reader sees and the links, and
// nothing of the next section's ids.
TEST_F(ReportWriter, TheBrowserFindsTheCollapsibleSectionsIdsTextsAndLinks)
{
    const std::string page = Page([] {
        WriteCollapsibleHeading(IDS_REPORT_HELP_LINK, u"table1", true);
        BeginBorderedTable(400, u"table1", true);
        WriteHtml("<tr><td class='l'>");
        WriteHtml("Mean");
        WriteHtml("</td><td class='r'>");
        WriteHtml("1.5");
        WriteHtml("</td></tr>");
        EndReportTable();
        BeginReportFooter(360);
        WriteHtml("<p><a href='cmd:SCATTERPLOT'>Scatter diagram</a></p>");
        EndReportFooter(-1);
    });
    ASSERT_EQ(g_shown.size(), 1u);
    std::ofstream(g_shown[0].pagePath, std::ios::binary) << page;
    // The initialiser runs once per process. Registering the same class name again would fail, so
    // a repeated run of the test has to reuse the first result.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = u"QvReportWriterTestOwner";
        return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    HWND owner = CreateWindowExW(0, u"QvReportWriterTestOwner", u"Results", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    // Turns each byte of the path into one UTF-16 unit, which is right as long as the path is
    // plain ASCII.
    std::u16string url(g_shown[0].pagePath.begin(), g_shown[0].pagePath.end());
    WebControlHost* host = CreateEmbeddedWebControlW(owner, url.c_str(), 0);
    ASSERT_NE(host, nullptr);
    HWND view = FindWindowExW(owner, nullptr, QV_BROWSER_PAGE_CLASS, nullptr);
    ASSERT_NE(view, nullptr);
    for (const char16_t* id : {u"d0", u"d1", u"table1"}) {
        EXPECT_TRUE(QvBrowserSelect(view, id)) << qvtest::LinuxPath(id);
    }
    // The page has one section and so used d0 and d1; the next pair must not exist in it.
    for (const char16_t* id : {u"d2", u"d3"}) EXPECT_FALSE(QvBrowserSelect(view, id)) << qvtest::LinuxPath(id);
    WCHAR text[4096] = {};
    QvBrowserPageText(view, text, 4096);
    const std::string shown = qvtest::LinuxPath(text);
    // The reader shows both headings (styles are not its business), then
    // the cells, each a paragraph, and the footer: its spacer, the blank
    // between its images (which have no text) and its one link text.
    EXPECT_EQ(shown, "Help on this report [show]\nHelp on this report [hide]\nMean\n1.5\n\xA0\n\xA0\nScatter diagram");
    // Both script links and the footer's commands must survive as complete link targets, with the
    // quotes inside the javascript ones unharmed.
    for (const char16_t* href : {u"javascript:showdiv('d0','d1','table1');", u"javascript:hidediv('d0','d1','table1');",
                                 u"cmd:HELP", u"cmd:PRINT", u"cmd:SCATTERPLOT"}) {
        EXPECT_TRUE(QvBrowserFollowLink(view, QV_LINK_BY_HREF, href, FALSE)) << qvtest::LinuxPath(href);
    }
    // The control is taken down before the window that contains it.
    DestroyEmbeddedWebControl(host);
    DestroyWindow(owner);
    // Messages still queued for the windows of this test are used up here, so that the next test
    // does not receive them.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// Adds a client window of known size and the metrics of a known font, from which the tests work
// out the expected window sizes themselves. The state is a plain member filled by hand, so no page
// has to be written.
class ReportWindowSize : public ReportWriter {
protected:
    void SetUp() override
    {
        ReportWriter::SetUp();
        // A popup without borders, so its client area is the full 2000 by 2000, large enough not
        // to limit the first sizes.
        g_client = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 2000, 2000, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(g_client, nullptr);
        ReportWriterServices services{};
        // A function without captures is needed here, which is why the window handle is a static
        // member.
        services.MdiClient = [] { return g_client; };
        SetReportWriterServices(services);
        font_.lfHeight = 16;
        std::copy_n(u"Arial", 6, font_.lfFaceName);
        HDC dc = GetDC(nullptr);
        HFONT font = CreateFontIndirectW(&font_);
        HGDIOBJ old = SelectObject(dc, font);
        // Measured from the very font that is handed to ComputeReportWindowSize, so the expected
        // values follow the fonts installed on the machine.
        GetTextMetricsW(dc, &metrics_);
        SelectObject(dc, old);
        DeleteObject(font);
        ReleaseDC(nullptr, dc);
        state_ = ReportState{};
    }
    void TearDown() override
    {
        // The service is withdrawn first, so that nobody can be given the handle of a destroyed
        // window.
        SetReportWriterServices({});
        DestroyWindow(g_client);
        ReportWriter::TearDown();
    }
    // The space a window needs around its contents. Vertically that is the caption, a horizontal
    // scroll bar and one frame of each kind; horizontally it is two sizing frames and one dialog
    // frame.
    int32_t Frames(bool vertical) const
    {
        return vertical ? GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYHSCROLL) +
                              GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYDLGFRAME)
                        : 2 * GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXDLGFRAME);
    }
    static HWND g_client;
    LOGFONTW font_{};
    TEXTMETRICW metrics_{};
    ReportState state_{};
};
HWND ReportWindowSize::g_client = nullptr;

TEST_F(ReportWindowSize, WithoutAPageTheSystemChooses)
{
    int32_t x = 0, y = 0, width = 0, height = 0;
    ComputeReportWindowSize(false, nullptr, font_, false, x, y, width, height);
    // Without a state there is nothing to measure, and both sizes come back as the largest int32_t
    // instead of a real size.
    EXPECT_EQ(width, 2147483647);
    EXPECT_EQ(height, 2147483647);
}

TEST_F(ReportWindowSize, TenThousandLinesAreCutToAThousandPixelsOrToASmallClient)
{
    const int32_t lineHeight = metrics_.tmHeight + metrics_.tmExternalLeading;
    const int32_t charWidth = metrics_.tmAveCharWidth;
    ASSERT_GT(lineHeight, 0);
    ASSERT_GT(charWidth, 0);
    state_.LineCount = 10000;
    state_.Width = 40;
    int32_t x = 0, y = 0, width = 0, height = 0;
    ComputeReportWindowSize(false, &state_, font_, false, x, y, width, height);
    // The limit of 1000 applies to the text area, and the frames are added on top of it.
    EXPECT_EQ(height, 1000 + Frames(true));
    // The text gets 3 characters more than its width and a margin of one character on each side:
    // 43 + 2 = 45 average characters.
    EXPECT_EQ(width, (40 + 3) * charWidth + 2 * charWidth + Frames(false));

    // One margin only.
    ComputeReportWindowSize(false, &state_, font_, true, x, y, width, height);
    EXPECT_EQ(width, (40 + 3) * charWidth + charWidth + Frames(false));

    // A few lines: half a line below the last.
    state_.LineCount = 10;
    ComputeReportWindowSize(false, &state_, font_, false, x, y, width, height);
    // Ten counted lines give nine and a half line heights. With a line height of 18 that would be
    // 162 + 9 = 171, plus the frames.
    EXPECT_EQ(height, 9 * lineHeight + lineHeight / 2 + Frames(true));

    // A small client: the height drops to what it leaves below y (at least
    // 100) and the width gains a scroll bar.
    SetWindowPos(g_client, nullptr, 0, 0, 400, 300, SWP_NOZORDER | SWP_NOMOVE);
    RECT client{};
    GetClientRect(g_client, &client);
    state_.LineCount = 10000;
    state_.Width = 40;
    ComputeReportWindowSize(false, &state_, font_, false, x, y, width, height);
    // With a client height of 300 and y at 0 this gives 300 - 0 - 16 = 284. The lower bound of 100
    // matters only when y lies far down.
    EXPECT_EQ(height, std::max<int32_t>(client.bottom - y - 16, 100));
    const int32_t natural = (40 + 3) * charWidth + 2 * charWidth + Frames(false);
    // The width is cut only if it does not fit, and then to no less than 300: a client width of
    // 400 with x at 0 leaves 384.
    const int32_t expectedWidth = natural > client.right ? std::max<int32_t>(client.right - x - 16, 300) : natural;
    // The scroll bar is added because the client cut the height. The plain limit of 1000 pixels in
    // the first case added none.
    EXPECT_EQ(width, expectedWidth + GetSystemMetrics(SM_CXVSCROLL));

    // Widths too large to multiply are limited, not wrapped.
    state_.Width = 2000000000;
    state_.LineCount = 2000000000;
    // The client is made large again so that neither its size nor the scroll bar affects the
    // limits checked next.
    SetWindowPos(g_client, nullptr, 0, 0, 4000, 4000, SWP_NOZORDER | SWP_NOMOVE);
    ComputeReportWindowSize(false, &state_, font_, false, x, y, width, height);
    // The text area stops at 800, while margins and frames are still added outside it.
    EXPECT_EQ(width, 800 + 2 * charWidth + Frames(false));
    EXPECT_EQ(height, 1000 + Frames(true));
}

} // namespace
} // namespace framework_test
