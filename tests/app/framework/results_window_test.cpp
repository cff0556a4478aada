// The results window and the dialog report views on the headless browser:
// pages written by the report writer, shown, restyled, saved and closed,
// driven by messages and the layer's test hooks.
#include "app/framework/results_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/base/file_layer.h"
#include "app/base/fonts.h"
#include "app/base/program_version.h"
#include "app/base/ui_strings.h"
#include "app/base/window_kinds.h"
#include "app/framework/dialog_report_view.h"
#include "app/framework/page_files.h"
#include "app/framework/report_writer.h"
#include "platform/browser_testing.h"
#include "platform/com.h"
#include "platform/dialog_testing.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "support/memory.h"
#include "support/web_host.h"
#include "word_paragraphs.h"
#include "tests/common/english_bundle.h"
#include "lang/base_ids.h"
#include "app/base/office_loader.h"
#include "app/framework/word_export.h"
#include "tests/common/command_output.h"
#include "tests/common/test_folder.h"

namespace framework_test {
namespace {

// Kept at namespace scope so that the lambdas in SetUp, which capture nothing, can return them to
// the report writer. SetUp fills both before a report is begun, and TearDown sets both back to
// null.
HWND g_frame = nullptr;
HWND g_client = nullptr;

// What the frame's doubles heard and answer.
struct FrameDoubles {
    // One entry for each StoreResultsFont call. Tests compare the size before and after a message
    // to prove that nothing was stored, and read back() for the latest font.
    std::vector<LOGFONTW> storedFonts;
    bool fontDialogAnswer = false;
    int32_t fontDialogPoints = 0;  // the size typed into the dialog
    std::u16string saveTarget;
    uint32_t saveFilter = 0;       // the filter the user picks; 0 cancels
    uint32_t offeredFilter = 0;    // the filter the dialog opened with
    bool wordDialogAnswer = false;
    // Holds the text of the page, not its path, so a test can still check it after the page file
    // has changed or gone.
    std::vector<std::string> exported;  // the page handed to the Word export
    PageSetup setup = DefaultPageSetup(kPageSetupResults);
};
// SetUp assigns a fresh value before each test, so answers and records do not leak from one test
// to the next.
FrameDoubles g_frameDoubles;

// The lambdas read g_frameDoubles when they are called, not when this table is built. A test can
// therefore change an answer between two messages without installing the services again.
ResultsWindowServices Doubles()
{
    ResultsWindowServices s{};
    s.StoreResultsFont = [](const LOGFONTW& font) { g_frameDoubles.storedFonts.push_back(font); };
    s.ChooseFontDialog = [](int32_t, LOGFONTW& font, COLORREF&) {
        // The height is written even when the answer is a cancel, so a caller that ignored the
        // answer would be caught. With 40 points typed, lfHeight becomes -40.
        font.lfHeight = -g_frameDoubles.fontDialogPoints;
        return g_frameDoubles.fontDialogAnswer;
    };
    s.RunSaveDialog = [](HWND, WideSpan fileName, uint32_t& filter) {
        // Recorded before the cancel check, so a cancelled dialog still tells which filter it was
        // opened with. The save tests use this to read the remembered filter without writing a
        // file.
        g_frameDoubles.offeredFilter = filter;
        if (g_frameDoubles.saveFilter == 0) return false;
        CopyString(fileName, WideView(g_frameDoubles.saveTarget));
        filter = g_frameDoubles.saveFilter;
        return true;
    };
    s.RunSaveToWordDialog = [](HWND) { return g_frameDoubles.wordDialogAnswer; };
    s.WordExportChoices = [](WideSpan target, bool& append, bool& dateStamp, bool& portrait) {
        // The export double below ignores this target and writes nothing there; it only records
        // the page.
        CopyString(target, WideView(u"/tmp/quorvel-word-target.docx"));
        append = false;
        dateStamp = true;
        portrait = true;
    };
    // Points into the global itself. SetUp assigns over that object in place, so the address stays
    // valid from test to test.
    s.ResultsPageSetup = [] { return &g_frameDoubles.setup; };
    s.ExportPageToWordDocument = [](HWND, bool, bool, bool, WideSpan, WideView page, bool) {
        g_frameDoubles.exported.push_back(qvtest::ReadFile(qvtest::LinuxPath(page.view())));
        return true;
    };
    return s;
}

// The capacity bounds the view, so this is meant for the path buffers of that size in the window
// state and the page files.
std::string Linux(const WCHAR* path) { return qvtest::LinuxPath(WideView(path, kResultsPathCapacity).view()); }

// The files of a folder.
std::set<std::string> FilesIn(const std::string& folder)
{
    // A directory iterator gives names in no fixed order; the set makes two listings comparable
    // with ==.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().string());
    return names;
}

class ResultsWindow : public ::testing::Test {
protected:
    // A fatal failure in here makes googletest skip the test body but still run TearDown. The
    // string source and the two windows are set up before the services, so they exist by the time
    // a report can ask for them.
    void SetUp() override
    {
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        // The source is the address of a fixture member, so it must be withdrawn before the
        // fixture dies. TearDown does that by passing null.
        SetUiStringLibrarySource(&english_);
        InitResultsWindow();
        InitReportWriter();
        QvClearDialogAnswers();
        g_frameDoubles = FrameDoubles{};
        g_frame = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 700, nullptr,
                                  nullptr, nullptr, nullptr);
        // The system's MDICLIENT class expects a CLIENTCREATESTRUCT as its creation parameter.
        CLIENTCREATESTRUCT data{};
        g_client = CreateWindowExW(0, u"MDICLIENT", u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 880, 660,
                                   g_frame, nullptr, nullptr, &data);
        ReportWriterServices writer{};
        // Both lambdas look the handle up on each call. A test that destroys g_client therefore
        // leaves the writer with the handle of a dead window, not with null.
        writer.FrameWindow = [] { return g_frame; };
        writer.MdiClient = [] { return g_client; };
        SetReportWriterServices(writer);
        SetResultsWindowServices(Doubles());
        LendResultsWindowToReportWriter();
        LendDialogReportViewsToReportWriter();
    }
    void TearDown() override
    {
        // Disarms the write fault, so that one left armed by a test that ended early cannot fail a
        // write in the next.
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        // Destroying the frame destroys its child windows too, the MDI client and a dialog view's
        // host among them. It comes before the services and the string source are withdrawn, so
        // code that runs while windows close still finds them.
        DestroyWindow(g_frame);
        g_frame = g_client = nullptr;
        FinishResultsModule();
        SetReportWindowSeams({});
        SetResultsWindowServices({});
        SetReportWriterServices({});
        QvClearDialogAnswers();
        SetUiStringLibrarySource(nullptr);
    }

    // A finished report with a footer, in a new window.
    HWND Report(const char* body, ReportFiles& files)
    {
        SavedAnalysis* analysis = nullptr;
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(Allocate(analysis, sizeof(SavedAnalysis)));
        *analysis = SavedAnalysis{};
        // The analysis is handed over here and not freed by the test; it is why
        // kResultsHasAnalysisMessage later answers 1. The body has to be written before the footer
        // begins, so that FOOTER-TEXT falls inside the part that saved pages leave out.
        EXPECT_TRUE(BeginReport(1100, 164, 0, analysis));
        WriteHtml(body);
        BeginReportFooter(300);
        WriteHtml("<p>FOOTER-TEXT</p>");
        EndReportFooter(0);
        return EndReport(0, files);
    }
    // For tests with no extra files: the empty record is local, so what EndReport does to it is
    // not seen.
    HWND Report(const char* body)
    {
        ReportFiles none{};
        return Report(body, none);
    }
    static void AnswerMessageBox()
    {
        // Must be queued before the action that raises the box. Afterwards
        // QvPendingDialogAnswers() being 0 proves that the box did appear and used the answer.
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerPress(IDOK);
    }
    // Follows the state and its Report without a check, so callers first assert that the window
    // was made.
    static int32_t Points(HWND window) { return FontHeightToPoints(GetResultsWindowState(window)->Report->PageFont.lfHeight); }

    HMODULE english_ = nullptr;
};

TEST_F(ResultsWindow, EachReportGetsItsOwnWindowAndPairAndClosingOneDeletesOnlyItsFiles)
{
    ReportFiles files{};
    const std::string extra = qvtest::WriteFile(qvtest::ConfigFolder() + "/results/values.bin", "v");
    // Slot 0 passes an extra file to EndReport. The path must then be gone from this record and
    // present in the window's ExtraFile[0], so that the file has one owner and is deleted once,
    // with its window.
    CopyString(WideSpan(files.Path[0]), WideView(std::u16string(extra.begin(), extra.end())));
    HWND first = Report("<p>First</p>", files);
    HWND second = Report("<p>Second</p>");
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    ASSERT_NE(first, second);
    EXPECT_EQ(files.Path[0][0], 0) << "the window took the file over";
    ResultsWindowState* a = GetResultsWindowState(first);
    ResultsWindowState* b = GetResultsWindowState(second);
    ASSERT_TRUE(a && b);
    EXPECT_NE(Linux(a->PagePath), Linux(b->PagePath));
    EXPECT_EQ(Linux(a->ExtraFile[0]), extra);
    EXPECT_EQ(CurrentPageFiles().PagePath[0], 0) << "the writer no longer owns a pair";
    // Copied into strings first, because the state behind a and b must not be read once its window
    // is destroyed.
    const std::string firstPage = Linux(a->PagePath), firstStyle = Linux(a->StylePath);
    const std::string secondPage = Linux(b->PagePath);
    HWND page = FindWindowExW(first, nullptr, QV_BROWSER_PAGE_CLASS, nullptr);
    ASSERT_TRUE(page);
    WCHAR text[2000] = {};
    QvBrowserPageText(page, text, 2000);
    EXPECT_NE(std::u16string(text).find(u"First"), std::u16string::npos);

    DestroyWindow(first);
    EXPECT_FALSE(std::filesystem::exists(firstPage));
    EXPECT_FALSE(std::filesystem::exists(firstStyle));
    EXPECT_FALSE(std::filesystem::exists(extra));
    // The second window's page must outlive the first window; only the second DestroyWindow may
    // delete it.
    EXPECT_TRUE(std::filesystem::exists(secondPage));
    DestroyWindow(second);
    EXPECT_FALSE(std::filesystem::exists(secondPage));
}

// A window that cannot be made says so, not that its class could not be
// registered (which tells the user to reinstall).
TEST_F(ResultsWindow, AWindowThatCannotBeMadeSaysThatTheWindowWasNotCreated)
{
    std::u16string seen;
    // The three queued steps run in order: match the message box, read its text into seen, then
    // press OK. Reading has to precede the press, since the press closes the box.
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(
        [](HWND box, void* context) {
            WCHAR text[2048] = {};
            // 0xFFFF is the control id that Windows gives the text of a message box.
            GetDlgItemTextW(box, 0xFFFF, text, 2048);
            *static_cast<std::u16string*>(context) = text;
        },
        &seen);
    QvAnswerPress(IDOK);
    // The writer still hands out this handle, so EndReport tries to open the results window inside
    // a parent that no longer exists. The report itself is begun and written as usual.
    DestroyWindow(g_client);
    EXPECT_EQ(Report("<p>Nowhere</p>"), nullptr);
    WCHAR expected[2048] = {};
    LoadUiString(IDS_WINDOW_NOT_CREATED, WideSpan(expected));
    EXPECT_EQ(seen, std::u16string(expected));
}

TEST_F(ResultsWindow, AnswersTheMainWindowsQuestions)
{
    HWND window = Report("<p>Q</p>");
    ASSERT_TRUE(window);
    // A report can be read but not edited: copy and select all answer 1, while cut, paste, undo
    // and delete answer 0.
    const struct {
        UINT message;
        LRESULT answer;
    } cases[] = {
        {kResultsKindMessage, kResultsWindowKind}, {kResultsCanCutMessage, 0},  {kResultsCanCopyMessage, 1},
        {kResultsCanPasteMessage, 0},              {kResultsCanUndoMessage, 0}, {kResultsCanSelectAllMessage, 1},
        {kResultsCanDeleteMessage, 0},             {kResultsHasAnalysisMessage, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(SendMessageW(window, c.message, 0, 0), c.answer) << c.message;
    SendMessageW(window, kResultsDataReplacedMessage, 0, 0);
    EXPECT_EQ(SendMessageW(window, kResultsHasAnalysisMessage, 0, 0), 0) << "the saved analysis went with the data";
    // A command link with any text is safe while the links are not built.
    for (const char16_t* url : {u"", u"cmd:", u"cmd:?", u"cmd:SHOWXMINMAX?x"})
        EXPECT_EQ(SendMessageW(window, kWebHostCommandLink, 0, reinterpret_cast<LPARAM>(url)), 0);
    DestroyWindow(window);
}

TEST_F(ResultsWindow, TheWidthFigureWidensThePlacementByTheFontsCharacterWidth)
{
    // The part of the width that is not text: a fixed 36, two edges and the vertical scroll bar.
    // It is added only when the figure is positive.
    const int32_t frame = 36 + 2 * GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXVSCROLL);
    const struct {
        // With a positive figure the text width is charWidth * figure / 6 in whole numbers, but at
        // least the figure itself. So 7 and 601 give 4207 / 6 = 701, while 5 and 60 give 50, which
        // is raised to 60. The placed width of 500 then plays no part; it is returned unchanged
        // when the figure is 0 or -1.
        int32_t placed, charWidth, figure, width;
    } cases[] = {
        {500, 7, 0, 500},          // no figure: the placement's width
        {500, 7, -1, 500},         // a graph's page
        {500, 7, 60, 70 + frame},  // 7 x 60 / 6
        {500, 5, 60, 60 + frame},  // never narrower than the design
        {500, 7, 601, 701 + frame},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResultsWindowWidth(c.placed, c.charWidth, c.figure), c.width) << c.charWidth << " " << c.figure;
}

TEST_F(ResultsWindow, FontStepsStopAt28And4PointsAndAStepThatChangesNothingRewritesNothing)
{
    HWND window = Report("<p>Font</p>");
    ASSERT_TRUE(window);
    ResultsWindowState* state = GetResultsWindowState(window);
    const std::string style = Linux(state->StylePath);
    // Starts one point below the upper limit, so the first step reaches 28 and the second has
    // nowhere to go.
    SendMessageW(window, kResultsFormatMessage, kResultsSizeCommand, 27);
    EXPECT_EQ(Points(window), 27);
    SendMessageW(window, kResultsCommandMessage, kResultsFontLargerCommand, 0);
    EXPECT_EQ(Points(window), 28);
    EXPECT_NE(qvtest::ReadFile(style).find("28pt"), std::string::npos) << qvtest::ReadFile(style);
    const size_t stored = g_frameDoubles.storedFonts.size();
    // With the style file removed, any rewrite would create it again. Its absence after the next
    // step proves that the step wrote nothing, which an unchanged text could not show.
    std::filesystem::remove(style);
    SendMessageW(window, kResultsCommandMessage, kResultsFontLargerCommand, 0);
    EXPECT_EQ(Points(window), 28);
    EXPECT_FALSE(std::filesystem::exists(style)) << "nothing rewritten at the limit";
    EXPECT_EQ(g_frameDoubles.storedFonts.size(), stored);

    // The same at the lower end: 5 steps to 4, and the next step stays at 4.
    SendMessageW(window, kResultsFormatMessage, kResultsSizeCommand, 5);
    SendMessageW(window, kResultsCommandMessage, kResultsFontSmallerCommand, 0);
    EXPECT_EQ(Points(window), 4);
    SendMessageW(window, kResultsCommandMessage, kResultsFontSmallerCommand, 0);
    EXPECT_EQ(Points(window), 4);
    EXPECT_EQ(FontHeightToPoints(g_frameDoubles.storedFonts.back().lfHeight), 4) << "kept as the results font";
    DestroyWindow(window);
}

TEST_F(ResultsWindow, TheFontDialogAndTheFormatToolbarChangeTheReportFont)
{
    HWND window = Report("<p>Font</p>");
    ASSERT_TRUE(window);
    const int32_t before = Points(window);
    // A size unlike the current one, so the check after the cancel would notice if the dialog's
    // font had been taken over.
    g_frameDoubles.fontDialogPoints = 40;
    g_frameDoubles.fontDialogAnswer = false;
    SendMessageW(window, kResultsCommandMessage, kResultsFontCommand, 0);
    EXPECT_EQ(Points(window), before) << "a cancelled dialog keeps the size";
    EXPECT_TRUE(g_frameDoubles.storedFonts.empty());

    SendMessageW(window, kResultsFormatMessage, kResultsBoldCommand, 1);
    SendMessageW(window, kResultsFormatMessage, kResultsItalicCommand, 1);
    SendMessageW(window, kResultsFormatMessage, kResultsFaceCommand, reinterpret_cast<LPARAM>(u"DejaVu Serif"));
    // A reference into the live record, not a copy: the check after bold is switched off again
    // reads the new weight through it.
    const LOGFONTW& font = GetResultsWindowState(window)->Report->PageFont;
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    EXPECT_EQ(font.lfItalic, 1);
    EXPECT_EQ(std::u16string(font.lfFaceName), u"DejaVu Serif");
    SendMessageW(window, kResultsFormatMessage, kResultsBoldCommand, 0);
    EXPECT_EQ(font.lfWeight, FW_NORMAL);
    const size_t stored = g_frameDoubles.storedFonts.size();
    SendMessageW(window, kResultsFormatMessage, 1999, 1);
    EXPECT_EQ(g_frameDoubles.storedFonts.size(), stored) << "an unknown command changes nothing";
    // The face must reach the style file on disk as well as the record, because the page takes its
    // look from that file.
    EXPECT_NE(qvtest::ReadFile(Linux(GetResultsWindowState(window)->StylePath)).find("DejaVu Serif"),
              std::string::npos);
    DestroyWindow(window);
}

TEST_F(ResultsWindow, SavedPagesAreSelfContainedWithoutLinkOrFooter)
{
    HWND window = Report("<p>Saved body</p>");
    ASSERT_TRUE(window);
    const std::string folder = qvtest::ConfigFolder() + "/results";
    std::filesystem::create_directories(folder);
    const struct {
        uint32_t filter;
        const char* name;
        bool meta;
    } cases[] = {{kSaveAsWebPage, "page.html", false}, {kSaveAsWordPage, "page.doc", true}};
    // Both formats go through the same command; only the filter and the name differ. The Word page
    // is the one that must carry the ProgId meta tag.
    for (const auto& c : cases) {
        const std::string target = folder + "/" + c.name;
        g_frameDoubles.saveTarget = std::u16string(target.begin(), target.end());
        g_frameDoubles.saveFilter = c.filter;
        SendMessageW(window, kResultsCommandMessage, kResultsSaveAsCommand, 0);
        const std::string saved = qvtest::ReadFile(target);
        EXPECT_NE(saved.find("<STYLE>"), std::string::npos) << c.name;
        EXPECT_NE(saved.find("</STYLE>"), std::string::npos);
        // The saved page leaves the window's folder behind, so the linked style sheet is replaced
        // by an inline STYLE block.
        EXPECT_EQ(saved.find("<link"), std::string::npos);
        EXPECT_EQ(saved.find("FOOTER-TEXT"), std::string::npos);
        EXPECT_NE(saved.find("Saved body"), std::string::npos);
        const size_t meta = saved.find("<meta name=ProgId content=Word.Document>");
        EXPECT_EQ(meta != std::string::npos, c.meta);
        if (c.meta) { EXPECT_LT(meta, saved.find("<STYLE>")); }
        // The rule that uncovers the hidden title block belongs only to pages saved from a dialog
        // view, as the view's own save test checks.
        EXPECT_EQ(saved.find(".screenhidden { display: block; }"), std::string::npos) << "a window's page";
        EXPECT_EQ(RememberedSaveFilter(), c.filter);
    }
    // A cancelled dialog writes nothing and keeps the remembered filter.
    g_frameDoubles.saveFilter = 0;
    SendMessageW(window, kResultsCommandMessage, kResultsSaveAsCommand, 0);
    // The loop ended with the Word page, so that filter is offered again. The double records it
    // although the dialog is then cancelled.
    EXPECT_EQ(g_frameDoubles.offeredFilter, kSaveAsWordPage);
    // Saved to Word: the page goes to the export, and the next save dialog
    // opens on the Word document.
    g_frameDoubles.wordDialogAnswer = true;
    SendMessageW(window, kResultsCommandMessage, kResultsSaveToWordCommand, 0);
    ASSERT_EQ(g_frameDoubles.exported.size(), 1u);
    EXPECT_NE(g_frameDoubles.exported[0].find("Saved body"), std::string::npos);
    // saveFilter is still 0, so this dialog is cancelled too and serves only to show which filter
    // it opened with.
    SendMessageW(window, kResultsCommandMessage, kResultsSaveAsCommand, 0);
    EXPECT_EQ(g_frameDoubles.offeredFilter, kSaveAsWordDocument);
    DestroyWindow(window);
}

TEST_F(ResultsWindow, ASaveThatFailsMidwayLeavesTheOldFile)
{
    HWND window = Report("<p>New body</p>");
    ASSERT_TRUE(window);
    const std::string target = qvtest::WriteFile(qvtest::ConfigFolder() + "/results/old.html", "old page");
    g_frameDoubles.saveTarget = std::u16string(target.begin(), target.end());
    g_frameDoubles.saveFilter = kSaveAsWebPage;
    // Arms the write fault at a different count in each round, so the save is broken off at
    // different points. The old file must keep its full text every time, and the user must get a
    // message.
    for (UINT k : {1u, 2u, 3u}) {
        AnswerMessageBox();
        QvFailFileCall(QV_FAULT_WRITEFILE, k);
        SendMessageW(window, kResultsCommandMessage, kResultsSaveAsCommand, 0);
        // Disarmed straight after the save, so that only the save is affected by the fault.
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        EXPECT_EQ(qvtest::ReadFile(target), "old page") << k;
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "error 22 was shown";
        // Drops an answer left over when no box appeared, so that it cannot satisfy the next round
        // by mistake.
        QvClearDialogAnswers();
    }
    // A page deleted behind the window's back: a message, the old file kept.
    std::filesystem::remove(Linux(GetResultsWindowState(window)->PagePath));
    AnswerMessageBox();
    SendMessageW(window, kResultsCommandMessage, kResultsSaveAsCommand, 0);
    EXPECT_EQ(qvtest::ReadFile(target), "old page");
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    DestroyWindow(window);
}

TEST_F(ResultsWindow, TheKeyboardsContextMenuOpensAtAThirdOfTheClientArea)
{
    HWND window = Report("<p>Menu</p>");
    ASSERT_TRUE(window);
    RECT client{};
    GetClientRect(window, &client);
    // Whole-number thirds of the client area, turned into screen coordinates: a client 300 wide
    // gives x = 100 before the conversion.
    POINT third{client.right / 3, client.bottom / 3};
    ClientToScreen(window, &third);
    // Windows sends -1, -1 with WM_CONTEXTMENU when the menu was asked for by keyboard. Any real
    // position, like the mouse case below, is already in screen coordinates and comes back
    // unchanged.
    const POINT keyboard = ResultsContextMenuPoint(window, -1, -1);
    EXPECT_EQ(keyboard.x, third.x);
    EXPECT_EQ(keyboard.y, third.y);
    const POINT mouse = ResultsContextMenuPoint(window, 123, 45);
    EXPECT_EQ(mouse.x, 123);
    EXPECT_EQ(mouse.y, 45);
    // The browser's right click reaches the menu, which the test dismisses.
    QvTestAnswerPopupMenu(0);
    HWND page = FindWindowExW(window, nullptr, QV_BROWSER_PAGE_CLASS, nullptr);
    ASSERT_TRUE(page);
    // The menu's answer had to be queued before this click, because a popup menu holds its caller
    // until it is dismissed.
    EXPECT_TRUE(QvBrowserRightClick(page, 10, 10));
    DestroyWindow(window);
}

TEST_F(ResultsWindow, ThePrintHeaderNamesTheVersionWithDateAndTime)
{
    WCHAR header[64] = {};
    FormatResultsPrintHeader(WideSpan(header));
    // In the browser's header codes, text after the first &b is centred and text after the second
    // is right-aligned. The centre is left empty here, and the date (&d) and time (&t) go to the
    // right.
    EXPECT_EQ(std::u16string(header), u"Quorvel - version " + std::u16string(ProgramVersionText) + u" &b&b&d &t");
}

TEST_F(ResultsWindow, MessagesWithoutAStateDoNothing)
{
    // An ordinary window with no results state: each call below has to notice that and return
    // before using it.
    HWND plain = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 10, 10, g_frame, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetResultsWindowState(plain), nullptr);
    PrintResultsWindow(plain);
    StepResultsFontSize(plain, 1);
    ChooseResultsFont(plain);
    SaveResultsPage(g_frame, plain, nullptr, false);
    RefreshResultsStyle(nullptr);
    ReportState* none = nullptr;
    ReportFiles files{};
    EXPECT_EQ(CreateResultsWindow(nullptr, none, 0, files, false, false), nullptr);
    DestroyWindow(plain);
}

// ---------------------------------------------------------------------------
// The dialog report views.

class DialogReportView : public ResultsWindow {
protected:
    void SetUp() override
    {
        // The base must run first, because host_ is created as a child of g_frame. The base's
        // TearDown then destroys the host along with the frame.
        ResultsWindow::SetUp();
        host_ = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 10, 10, 300, 200, g_frame, nullptr, nullptr,
                                nullptr);
    }
    HWND host_ = nullptr;
};

TEST_F(DialogReportView, RecalculationsRewriteOnePairAndClosingDeletesIt)
{
    ASSERT_TRUE(BeginDialogReport());
    WriteHtml("<p>result 0</p>");
    // Asked for before ShowDialogReport, while the writer still owns the page; afterwards the
    // paths are found in the view's state.
    const std::string folder = std::filesystem::path(Linux(CurrentPageFiles().PagePath)).parent_path().string();
    // Taken when the report's files are already there, so a file added or lost during the
    // recalculations would show as a difference.
    std::set<std::string> before = FilesIn(folder);
    HWND view = ShowDialogReport(host_, 0);
    // The view has no window of its own to return: the handle is the host's, and the state is
    // looked up from it.
    ASSERT_EQ(view, host_);
    ResultsWindowState* state = DialogReportViewOf(host_);
    ASSERT_TRUE(state);
    ASSERT_TRUE(state->Host);
    HWND page = FindWindowExW(host_, nullptr, QV_BROWSER_PAGE_CLASS, nullptr);
    ASSERT_TRUE(page);
    RECT client{}, placed{};
    GetClientRect(host_, &client);
    GetWindowRect(page, &placed);
    // The browser page is one pixel short of the client area each way. The host is 300 by 200
    // without a border, so the page is 299 by 199.
    EXPECT_EQ(placed.right - placed.left, client.right - 1);
    EXPECT_EQ(placed.bottom - placed.top, client.bottom - 1);

    for (int i = 1; i <= 10; ++i) {
        // One round of recalculation: InitDialogReport lends the view's record and files to the
        // writer, WriteHtml fills the page, and LoadDialogReportView shows it and takes the record
        // back. The calls must stay in this order.
        InitDialogReport(state);
        const std::string line = "<p>result " + std::to_string(i) + "</p>";
        WriteHtml(line.c_str());
        LoadDialogReportView(state);
    }
    EXPECT_EQ(CurrentReportState(), nullptr) << "the view took its record back";
    EXPECT_NE(qvtest::ReadFile(Linux(state->PagePath)).find("result 10"), std::string::npos);
    // The earlier result must be gone, which shows that each round starts the page afresh instead
    // of adding to it. The trailing < is the start of the closing tag and ends the number.
    EXPECT_EQ(qvtest::ReadFile(Linux(state->PagePath)).find("result 9<"), std::string::npos);
    std::set<std::string> during = FilesIn(folder);
    EXPECT_EQ(during, before) << "still the one pair";

    const std::string pagePath = Linux(state->PagePath), style = Linux(state->StylePath);
    DestroyDialogReportView(view);
    // The call clears the caller's handle as well. The host window still exists, so the lookup
    // below can be made on it and must find no state.
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(DialogReportViewOf(host_), nullptr);
    EXPECT_FALSE(std::filesystem::exists(pagePath));
    EXPECT_FALSE(std::filesystem::exists(style));
    EXPECT_EQ(CurrentPageFiles().PagePath[0], 0);
}

TEST_F(DialogReportView, APageSavedFromAViewShowsItsHiddenTitleBlock)
{
    ASSERT_TRUE(BeginDialogReport());
    WriteHtml("<p>calculated</p>");
    HWND view = ShowDialogReport(host_, 0);
    ASSERT_TRUE(view);
    const std::string target = qvtest::ConfigFolder() + "/results/view.html";
    std::filesystem::create_directories(qvtest::ConfigFolder() + "/results");
    g_frameDoubles.saveTarget = std::u16string(target.begin(), target.end());
    g_frameDoubles.saveFilter = kSaveAsWebPage;
    // Called directly, with the view's state found from its host, where a results window is told
    // to save by a message.
    SaveDialogReport(g_frame, DialogReportViewOf(host_), false);
    const std::string saved = qvtest::ReadFile(target);
    // Lets the block that the dialog view hides appear when the saved page is read on screen. The
    // order checks below make sure that the rule lies inside the inline style, where it takes
    // effect.
    const size_t rule = saved.find("@media screen { .screenhidden { display: block; } } ");
    ASSERT_NE(rule, std::string::npos);
    EXPECT_LT(saved.find("<STYLE>"), rule);
    EXPECT_LT(rule, saved.find("</STYLE>"));
    DestroyDialogReportView(view);
}

TEST_F(DialogReportView, AMissingViewIsSafeEverywhere)
{
    InitDialogReport(nullptr);
    LoadDialogReportView(nullptr);
    ResizeDialogReportView(host_, nullptr);
    PrintDialogReport(nullptr);
    SaveDialogReport(g_frame, nullptr, false);
    RunDialogReportCommand(nullptr, 17);
    ResultsWindowState* none = nullptr;
    FreeDialogReportView(none);
    ReportState* noReport = nullptr;
    EXPECT_EQ(CreateDialogReportView(host_, 0, noReport), nullptr);
    // No host window: no view is made (nobody could find it again, nor free
    // it and its record, which the sanitizer's leak check sees), and the
    // writer discards the page with its files.
    ASSERT_TRUE(BeginDialogReport());
    // Kept before the call, because the writer gives up its files when the report is discarded.
    const std::string page = Linux(CurrentPageFiles().PagePath);
    ASSERT_TRUE(std::filesystem::exists(page));
    EXPECT_EQ(ShowDialogReport(nullptr, 0), nullptr);
    EXPECT_EQ(CurrentReportState(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(page));
}

// What the page gives outside readers: the saved Web page passes the HTML
// checker, and the Word document made from the window through the real
// Word export opens as a zip package whose document part holds the page's
// texts in order.
TEST_F(ResultsWindow, SavedFilesAreReadBackByOutsideReaders)
{
    // A heading, a paragraph with an escaped ampersand and a table cell, so that three kinds of
    // content have to come through in order.
    HWND window = Report("<h2>Alpha heading</h2><p>Bravo &amp; text</p><table><tr><td>Charlie cell</td></tr></table>");
    ASSERT_TRUE(window);
    const std::string folder = qvtest::ConfigFolder() + "/peers";
    std::filesystem::create_directories(folder);
    const std::string html = folder + "/page.html";
    g_frameDoubles.saveTarget = std::u16string(html.begin(), html.end());
    g_frameDoubles.saveFilter = kSaveAsWebPage;
    SendMessageW(window, kResultsCommandMessage, kResultsSaveAsCommand, 0);
    ASSERT_TRUE(std::filesystem::exists(html));
    // The error stream is joined to the output and the exit code printed last. The result equals
    // rc=0 alone only if the checker succeeded and had nothing to say.
    EXPECT_EQ(qvtest::CommandOutput("xmllint --html --noout '" + html + "' 2>&1; echo rc=$?"), "rc=0\n");

    // Static, so that the lambda below can use it without capturing it.
    static std::string docx;
    docx = folder + "/report.docx";
    // Removes a document left by an earlier run, so the existence check proves that this export
    // made it.
    std::filesystem::remove(docx);
    ResultsWindowServices services = Doubles();
    // Swaps the recording double for the real export; the dialogs keep their doubles.
    services.ExportPageToWordDocument = ExportPageToWordDocument;
    services.WordExportChoices = [](WideSpan target, bool& append, bool& dateStamp, bool& portrait) {
        CopyString(target, WideView(std::u16string(docx.begin(), docx.end())));
        append = false;
        dateStamp = false;
        portrait = true;
    };
    SetResultsWindowServices(services);
    g_frameDoubles.wordDialogAnswer = true;
    SendMessageW(window, kResultsCommandMessage, kResultsSaveToWordCommand, 0);
    ASSERT_TRUE(std::filesystem::exists(docx));
    // The paragraphs in order, as LibreOffice read them from this export.
    EXPECT_EQ(WordParagraphs(docx), ReaderText("word_export_report.txt"));
    DestroyWindow(window);
    // The real export works through the office library, so it is released here, after the window
    // is gone.
    FreeOfficeLibrary();
}

} // namespace
} // namespace framework_test
