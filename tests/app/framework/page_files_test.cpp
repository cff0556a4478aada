/*
 * Drives the report page writer against real files in the temporary folder and compares the bytes
 * that reach the disk. Writing the head opens a page with its style sheet, the text writers append
 * to it, and the tail closes it, so pages are read back only after the tail. The writer keeps its
 * paths and positions in one shared state, which the tests read through CurrentPageFiles, also to
 * build saved copies. Colours, font and text direction come from services lent by the fixture,
 * which sets up and clears this shared state around each test.
 */
#include "app/framework/page_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/file_layer.h"
#include "app/base/sorting.h"
#include "app/base/temp_paths.h"
#include "app/base/ui_strings.h"
#include "lang/framework_ids.h"
#include "platform/testing.h"
#include "tests/common/command_output.h"
#include "tests/common/english_bundle.h"
#include "tests/common/test_folder.h"

namespace page_files_test {
namespace {

// Turns /tmp/a into \tmp\a for the functions that expect Windows paths. Each byte becomes one
// unit, so the path must be ASCII. The cast to unsigned keeps a byte above 127 from being widened
// as a negative number.
std::u16string WidePath(const std::string& path)
{
    std::u16string out;
    for (char c : path) out.push_back(c == '/' ? u'\\' : static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

// The path as one shell word, whatever quotes it holds.
std::string ShellWord(const std::string& path)
{
    // Inside single quotes the shell takes everything literally except the quote itself, which is
    // written by closing the word, adding an escaped quote and opening it again: a'b becomes
    // 'a'\''b'.
    std::string word = "'";
    for (char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// Both paths are looked up anew at each call. A test that needs the old path must copy it before
// it writes another head, and after a failed head the page path is empty.
std::string PagePath() { return qvtest::LinuxPath(WideView(CurrentPageFiles().PagePath).view()); }
std::string StylePath() { return qvtest::LinuxPath(WideView(CurrentPageFiles().StylePath).view()); }

// The colours of the expected sheets: each one different, so that a rule
// with the wrong colour shows.
COLORREF TestColour(int32_t index)
{
    static const COLORREF kColours[] = {RGB(0x11, 0x22, 0x33), RGB(0x00, 0x00, 0xCC), RGB(0xCC, 0x00, 0x00),
                                        RGB(0xEE, 0xEE, 0xF4), RGB(0xA3, 0xA3, 0xA3)};
    // The index is not checked, so the code under test may ask only for colours 0 to 4.
    return kColours[index];
}

// The lent services read these two at each call, so a test can change them after the set-up, as
// long as it does so before it writes the head or the sheet.
bool g_rightToLeft = false;
bool g_cjk = false;

void LendTestServices()
{
    PageFileServices services{};
    services.ReportColour = TestColour;
    services.WindowColour = [] { return COLORREF(RGB(0xFF, 0xFE, 0xFD)); };
    // The results font is Verdana with height -16, which is the face and height that the expected
    // English sheet is made with.
    services.ResultsFont = [](LOGFONTW& font) {
        font = LOGFONTW{};
        font.lfHeight = -16;
        CopyString(WideSpan(font.lfFaceName), WideView(u"Verdana"));
    };
    services.ReportRightToLeft = [] { return g_rightToLeft; };
    services.ReportIsCjk = [] { return g_cjk; };
    SetPageFileServices(services);
}

// Names from the test, one a call, in turn.
std::vector<std::u16string> g_names;
size_t g_nextName = 0;
// Each call uses up one name. When the list is spent the name is empty, so the tests that want a
// failure list only the names they need and let the later tries fail.
void TestNames(WideSpan destination)
{
    CopyString(destination, g_nextName < g_names.size() ? WideView(std::u16string_view(g_names[g_nextName++]))
                                                        : WideView(u""));
}

class PageFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        // The address of the member is handed over, so the source is taken back in TearDown before
        // the fixture goes away.
        SetUiStringLibrarySource(&english_);
        const std::string shared = QV_BIN_DIR "/qvshared64.dll";
        // The shared library handle is global. The old one is kept so that other tests in the same
        // program find it as it was.
        savedShared_ = SharedResourceLibrary;
        SharedResourceLibrary = LoadLibraryW(std::u16string(shared.begin(), shared.end()).c_str());
        g_rightToLeft = g_cjk = false;
        LendTestServices();
        InitPageFiles();
        WCHAR folder[kPathCapacity] = {};
        GetTempFolder(WideSpan(folder));
        // The folder path ends with a slash, and the tests rely on that when they add a file name
        // straight to it.
        folder_ = qvtest::LinuxPath(WideView(folder).view());
    }
    void TearDown() override
    {
        // Comes first because it deletes the pair of files the module still owns. After that the
        // services and the name source can be withdrawn.
        FinishResultsModule();
        SetPageFileServices({});
        SetPageNameSourceForTesting(nullptr);
        g_names.clear();
        // The position must go back together with the list, or the next test that sets names would
        // start in the middle of them.
        g_nextName = 0;
        SharedResourceLibrary = savedShared_;
        SetUiStringLibrarySource(nullptr);
    }

    // The bytes the writes put into the body of a page, tail left out.
    template <typename Writes>
    std::string BodyOf(Writes writes)
    {
        // Writes a whole page around the given calls and returns only what they added. The start
        // position is taken right after the head, and the file is read after the tail has closed
        // it.
        EXPECT_TRUE(WriteReportPageHead(false, true, 0, WideView(u"Arial"), -16, -1));
        const uint32_t start = PageFilePosition();
        writes();
        EXPECT_TRUE(WritePageTail());
        const std::string page = qvtest::ReadFile(PagePath());
        std::string body = page.substr(start);
        // The closing tags are cut off by their length and not looked at, so a wrong tail would
        // show up as a difference in the body.
        return body.substr(0, body.size() - std::string("</body></html>").size());
    }

    HMODULE english_ = nullptr;
    HMODULE savedShared_ = nullptr;
    std::string folder_;
};

TEST_F(PageFiles, TextReachesThePageAsBytesAndCharacterReferences)
{
    struct Case {
        std::u16string text;
        std::string bytes;
    };
    // ASCII below 127 goes out as it is, and everything from 127 up becomes a decimal reference. A
    // surrogate pair is joined first: D83D and DE00 give 65536 + 61 * 1024 + 512 = 128512. A half
    // without its partner becomes 65533, the replacement character, and two halves in the wrong
    // order give it twice.
    const Case cases[] = {
        {u"a\u00E9\u20AC", "a&#233;&#8364;"}, // 14 bytes
        {u"~", "~"},
        {u"\u007F", "&#127;"},
        {u"<&>\"", "<&>\""}, // escaping is the text writers' business
        {u"\U0001F600", "&#128512;"},
        {u"x\U0001F600y", "x&#128512;y"},
        {std::u16string(1, char16_t(0xD83D)) + u"x", "&#65533;x"},
        {std::u16string(1, char16_t(0xDE00)) + u"x", "&#65533;x"},
        {std::u16string(1, char16_t(0xDE00)) + std::u16string(1, char16_t(0xD83D)), "&#65533;&#65533;"},
        {std::u16string(1, char16_t(0xFFFF)), "&#65535;"},
    };
    for (const Case& c : cases) {
        const std::string body = BodyOf([&] { WritePageText(WideView(std::u16string_view(c.text))); });
        EXPECT_EQ(body, c.bytes) << qvtest::LinuxPath(c.text);
    }
    EXPECT_EQ(std::string("a&#233;&#8364;").size(), 14u);
}

TEST_F(PageFiles, APairSplitAcrossCallsIsStillOneCharacterAndALoneHalfIsSettledBeforeOtherWrites)
{
    EXPECT_EQ(BodyOf([] {
                  WritePageChar(0xD83D);
                  WritePageChar(0xDE00);
              }),
              "&#128512;");
    // The high half is held back until it is known what follows. A number cannot complete it, so
    // the replacement character must go out before the -42 and not after it.
    EXPECT_EQ(BodyOf([] {
                  WritePageChar(0xD83D);
                  WritePageInteger(-42);
                  WritePageLineEnd();
                  WritePageBytes(AnsiView("<b>"));
              }),
              "&#65533;-42\r\n<b>");
    // A high half at the very end of the page.
    EXPECT_EQ(BodyOf([] { WritePageChar(0xD83D); }), "&#65533;");
    // The smallest 32-bit number has no positive counterpart in 32 bits, so a writer that simply
    // negated it would go wrong here.
    EXPECT_EQ(BodyOf([] { WritePageInteger(INT32_MIN); }), "-2147483648");
}

TEST_F(PageFiles, TheTextStopsAtItsFirstZeroOrItsCapacity)
{
    // Has no closing zero, and the view is given a capacity of 2, so the c must be neither written
    // nor needed as an end.
    const WCHAR full[3] = {u'a', u'b', u'c'};
    const WCHAR ended[4] = {u'a', 0, u'c', u'd'};
    EXPECT_EQ(BodyOf([&] { WritePageText(WideView(full, 2)); }), "ab");
    EXPECT_EQ(BodyOf([&] { WritePageText(WideView(ended, 4)); }), "a");
}

TEST_F(PageFiles, WritersWithNoPageOpenWriteNothingAnywhere)
{
    // The folder's entries are counted before and after, so that a file made behind the scenes by
    // one of the writers would be noticed.
    const auto before = std::distance(std::filesystem::directory_iterator(folder_), {});
    WritePageText(WideView(u"text"));
    WritePageChar(u'x');
    WritePageInteger(7);
    WritePageLineEnd();
    WritePageBytes(AnsiView("<p>"));
    MarkPageFooterStart();
    EXPECT_FALSE(IsPageFileOpen());
    EXPECT_FALSE(WritePageTail());
    EXPECT_EQ(PageFilePosition(), 0u);
    // Marking the footer with no page open must leave the position at 0, since a later saved copy
    // would use it to cut the page.
    EXPECT_EQ(CurrentPageFiles().FooterStart, 0u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), before);
}

TEST_F(PageFiles, TheHeadIsWrittenInItsOrderWithTheStyleSheetLinkedByItsNameAlone)
{
    ASSERT_TRUE(WriteReportPageHead(false, true, 0, WideView(u"Arial"), -16, -1));
    ASSERT_TRUE(WritePageTail());
    const std::string page = qvtest::ReadFile(PagePath());
    // The page and its sheet lie in the same folder, so the link needs only the file name and no
    // path of the machine gets into the page.
    const std::string styleName = std::filesystem::path(StylePath()).filename().string();
    WCHAR show[1024] = {};
    WCHAR hide[1024] = {};
    WCHAR bar[1024] = {};
    LoadStringFromLibrary(SharedResourceLibrary, IDS_PAGE_SCRIPT_SHOWDIV, WideSpan(show));
    LoadStringFromLibrary(SharedResourceLibrary, IDS_PAGE_SCRIPT_HIDEDIV, WideSpan(hide));
    LoadStringFromLibrary(SharedResourceLibrary, IDS_PAGE_SCRIPT_DRAWBAR, WideSpan(bar));
    // Makes sure that the script really was loaded. If the library were absent, the expected text
    // and the page could both hold an empty script and still agree.
    ASSERT_NE(WideView(bar).view().find(u"function drawbar(id,w,l,m,h)"), std::u16string_view::npos);
    const std::string expected =
        "<!DOCTYPE html>\r\n<html><head><meta http-equiv='X-UA-Compatible' content='IE=Edge'>"
        "<meta http-equiv='content-type' content='text/html; charset=utf-8'>\r\n"
        "<link id='MyStyles' rel='stylesheet' type='text/css' href='" +
        styleName + "'><title></title>\r\n" + qvtest::LinuxPath(WideView(show).view()) + "\r\n" +
        qvtest::LinuxPath(WideView(hide).view()) + "\r\n" + qvtest::LinuxPath(WideView(bar).view()) +
        "\r\n</head>\r\n<!--Quorvel--><body><p id='measureheight' style='font-size:12px'></p>\r\n</body></html>";
    EXPECT_EQ(page, expected);
    // The link element, as the saved page leaves it out.
    const PageWriterState& state = CurrentPageFiles();
    // The two positions are byte offsets into the page, the start included and the end not, and
    // together they enclose exactly the link element.
    EXPECT_EQ(page.substr(state.LinkStart, state.LinkEnd - state.LinkStart),
              "<link id='MyStyles' rel='stylesheet' type='text/css' href='" + styleName + "'>");
    EXPECT_NE(page.find("function showdiv(a,b,id)"), std::string::npos);
    EXPECT_NE(page.find("function hidediv(a,b,id)"), std::string::npos);
}

TEST_F(PageFiles, ATitleIsPrintedInAScreenHiddenBlockAndARightToLeftPageSaysSo)
{
    // Set before the head is written, because the direction goes into the html element at the very
    // start.
    g_rightToLeft = true;
    ASSERT_TRUE(WriteReportPageHead(false, true, IDS_P_VALUE_EQUALS, WideView(u"Arial"), -16, -1));
    ASSERT_TRUE(WritePageTail());
    const std::string page = qvtest::ReadFile(PagePath());
    EXPECT_NE(page.find("<html dir='rtl'><head>"), std::string::npos);
    EXPECT_NE(page.find("<title>P = </title>"), std::string::npos);
    // The one title id is used twice, in the title element and in the heading, and the search text
    // runs on to the closing body tag to show that nothing else follows the block.
    EXPECT_NE(page.find("<div class='screenhidden'><h1>P = </h1>" + std::string(81, ' ') + "</div>\r\n</body>"),
              std::string::npos);
}

TEST_F(PageFiles, BothFilesAreTheOwnersAloneInThePrivateWorkFolder)
{
    ASSERT_TRUE(WriteReportPageHead(false, true, 0, WideView(u"Arial"), -16, -1));
    for (const std::string& path : {PagePath(), StylePath()}) {
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
        // The mask leaves only the permission bits, and 0600 means that the owner may read and
        // write while group and others get nothing.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
        EXPECT_EQ(std::filesystem::path(path).parent_path().string() + "/", folder_);
    }
    EXPECT_TRUE(PagePath().ends_with(".html"));
    EXPECT_TRUE(StylePath().ends_with(".css"));
}

TEST_F(PageFiles, AFilePlantedAtTheNextNameIsNeverOpened)
{
    const std::string planted = folder_ + "planted1";
    // One name serves both files of a pair, and each try takes the next name. The first fails
    // because planted1.html exists, the second because planted2.css exists after its page was
    // made, and the third succeeds. The fourth is left for the second head further down.
    g_names = {WidePath(planted), WidePath(folder_ + "planted2"), WidePath(folder_ + "planted3"),
               WidePath(folder_ + "planted4")};
    SetPageNameSourceForTesting(TestNames);
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the writer looks at the folder.
    std::ofstream(planted + ".html") << "someone else's";
    std::ofstream(folder_ + "planted2.css") << "someone else's";
    ASSERT_TRUE(WriteReportPageHead(false, true, 0, WideView(u"Arial"), -16, -1));
    EXPECT_EQ(PagePath(), folder_ + "planted3.html");
    EXPECT_EQ(qvtest::ReadFile(planted + ".html"), "someone else's");
    EXPECT_EQ(qvtest::ReadFile(folder_ + "planted2.css"), "someone else's");
    // The page of the second try was made and went again with its pair.
    EXPECT_FALSE(std::filesystem::exists(folder_ + "planted2.html"));
    // A link planted at a name is not followed either.
    std::filesystem::create_symlink(folder_ + "target", folder_ + "planted4.html");
    // The link points to a file that does not exist, so following it would create the target,
    // which the next line checks for. The names are used up after this try, so the head has to
    // give up.
    EXPECT_FALSE(WriteReportPageHead(false, true, 0, WideView(u"Arial"), -16, -1));
    EXPECT_FALSE(std::filesystem::exists(folder_ + "target"));
    EXPECT_EQ(PagePath(), "");
    // These files were planted by the test and the writer never owned them, so they are removed by
    // hand.
    for (const char* name : {"planted1.html", "planted2.css", "planted4.html"})
        std::filesystem::remove(folder_ + name);
}

TEST_F(PageFiles, APageThatCannotBeMadeAnswersFalseAndLeavesTheWritersSilent)
{
    // The folder in this name does not exist, so the page cannot be created, and the empty names
    // that follow do not help either.
    g_names = {WidePath(folder_ + "no such folder/page")};
    SetPageNameSourceForTesting(TestNames);
    EXPECT_FALSE(WriteReportPageHead(false, true, 0, WideView(u"Arial"), -16, -1));
    EXPECT_FALSE(IsPageFileOpen());
    EXPECT_EQ(PagePath(), "");
    WritePageText(WideView(u"lost"));
    EXPECT_FALSE(WritePageTail());
}

TEST_F(PageFiles, TwoReportsUseTwoPairsAndAViewRewritesItsOwnPairInPlace)
{
    ASSERT_TRUE(WriteReportPageHead(false, true, 0, WideView(u"Arial"), -16, -1));
    WritePageTail();
    const std::string first = PagePath();
    // Passes the first pair on to the caller, so the next head makes new files without deleting
    // it, and neither does the module when it finishes.
    TakePageFiles();
    ASSERT_TRUE(WriteReportPageHead(false, true, 0, WideView(u"Arial"), -16, -1));
    WritePageText(WideView(u"second"));
    WritePageTail();
    const std::string second = PagePath();
    const std::string secondStyle = StylePath();
    EXPECT_NE(first, second);
    // The window owns the first pair: the new page left it alone.
    EXPECT_TRUE(std::filesystem::exists(first));
    struct stat before {};
    stat(second.c_str(), &before);
    // The second argument is false here: the page is written again into the current pair, where
    // true asks for a new one.
    ASSERT_TRUE(WriteReportPageHead(false, false, 0, WideView(u"Arial"), -16, -1));
    WritePageTail();
    struct stat after {};
    stat(second.c_str(), &after);
    EXPECT_EQ(PagePath(), second);
    EXPECT_EQ(StylePath(), secondStyle);
    // The same inode before and after shows that the file was emptied and rewritten, not replaced
    // by another of the same name.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(qvtest::ReadFile(second).find("second"), std::string::npos);
    // Finishing deletes the pair the module still owns, the second one. The first was taken over
    // above, so the test has to remove it itself.
    FinishResultsModule();
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_FALSE(std::filesystem::exists(secondStyle));
    std::filesystem::remove(first);
    // Drops the five characters of .html to get the name that the page shares with its sheet.
    std::filesystem::remove(first.substr(0, first.size() - 5) + ".css");
}

TEST_F(PageFiles, EveryPageOfTheHeadPassesTheHtmlChecker)
{
    struct Case {
        bool rightToLeft;
        uint32_t title;
        std::u16string body;
    };
    const Case cases[] = {
        {false, 0, u"<p>plain</p>"},
        {true, IDS_P_VALUE_BELOW, u"<p>\u0627\u0644\u0639\u0631\u0628\u064A\u0629</p>"},
        {false, IDS_P_VALUE_EQUALS, u"<p>\u65E5\u672C\u8A9E \U0001F600</p>"},
    };
    for (const Case& c : cases) {
        g_rightToLeft = c.rightToLeft;
        ASSERT_TRUE(WriteReportPageHead(false, true, c.title, WideView(u"Arial"), -16, -1));
        WritePageText(WideView(std::u16string_view(c.body)));
        ASSERT_TRUE(WritePageTail());
        // The checker prints nothing for a page it accepts. Its messages go to the error stream,
        // so that is joined to the output, and an empty result means there were none.
        EXPECT_EQ(qvtest::CommandOutput("xmllint --html --noout " + ShellWord(PagePath()) + " 2>&1"), "");
    }
}

// The sheets are compared with files committed beside this test, each
// checked rule by rule when it was made.
std::string ExpectedSheet(const char* name)
{
    // Reads the file as it stands, so the committed sheets must keep their line ends byte for
    // byte.
    return qvtest::ReadFile(std::string(QV_TEST_DATA_DIR "/") + name);
}

TEST_F(PageFiles, TheStyleSheetIsTheFiftyRulesOfItsCase)
{
    struct Case {
        const char* file;
        bool tableRules;
        bool rightToLeft;
        bool cjk;
        int32_t margin;
        std::u16string face;
    };
    // The cases vary the table rules, the direction, the CJK setting and the margin. The last face
    // name holds a quote, a backslash and a closing style tag, which could end the CSS string, or
    // the style element once the sheet is inlined into a saved page.
    const Case cases[] = {
        {"sheet_english.css", false, false, false, -1, u"Verdana"},
        {"sheet_japanese_rules_margin0.css", true, false, true, 0, u"MS Gothic"},
        {"sheet_arabic_margin8.css", false, true, false, 8, u"Arial"},
        {"sheet_quoted_face.css", false, false, false, -1, u"Odd\"Face\\</style>"},
    };
    for (const Case& c : cases) {
        g_rightToLeft = c.rightToLeft;
        g_cjk = c.cjk;
        const std::string path = folder_ + "sheet_test.css";
        ASSERT_TRUE(WriteReportStyleSheet(c.tableRules, WideView(WidePath(path)), WideView(c.face), -16, c.margin));
        const std::string sheet = qvtest::ReadFile(path);
        EXPECT_EQ(sheet, ExpectedSheet(c.file)) << c.file;
        size_t lines = 0;
        // The comparison counts as 1 or 0, so the sum is the number of line ends.
        for (char ch : sheet) lines += ch == '\n';
        EXPECT_EQ(lines, c.cjk ? 59u : 60u) << c.file; // 50 rules, two of them groups
        std::filesystem::remove(path);
    }
}

TEST_F(PageFiles, TheBuiltSheetIsTheResultsFontsSheetCutToTheBuffer)
{
    const std::string expected = ExpectedSheet("sheet_english.css");
    // Filled with x and ten bytes longer than needed, so that a missing closing zero would show as
    // extra letters in the comparison.
    std::vector<char> buffer(expected.size() + 10, 'x');
    EXPECT_EQ(BuildStyleSheetText(buffer.data(), static_cast<uint32_t>(buffer.size())), expected.size());
    EXPECT_EQ(std::string(buffer.data()), expected);
    // Eleven bytes leave room for ten characters and the closing zero. The returned count leaves
    // the zero out, so it is 10.
    char small[11];
    EXPECT_EQ(BuildStyleSheetText(small, sizeof small), 10u);
    EXPECT_EQ(std::string(small), expected.substr(0, 10));
}

TEST_F(PageFiles, ColoursAreRedGreenBlueInUpperCaseHex)
{
    WCHAR text[8] = {};
    // A COLORREF keeps red in its lowest byte, so this colour is the number 0x0FAB12 and its
    // digits cannot be printed straight through. The blue 0F also shows that a leading zero is
    // kept.
    FormatHexDigits(RGB(0x12, 0xAB, 0x0F), WideSpan(text));
    EXPECT_EQ(std::u16string(text), u"#12AB0F");
    const std::string path = folder_ + "colour_test.txt";
    FileRecord* file = OpenPrivateFile(WideView(WidePath(path)), true, false);
    WriteCssColour(file, RGB(0xFE, 0x01, 0x80));
    // Closed before the file is read back, so that everything written is on the disk.
    CloseDiskFile(file);
    EXPECT_EQ(qvtest::ReadFile(path), "#FE0180");
    std::filesystem::remove(path);
}

TEST_F(PageFiles, FontHeightsArePointsAtTheDevicesResolution)
{
    HDC screen = GetDC(nullptr);
    // Falls back to 96 dots per inch where no screen is available.
    const int32_t dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    // A LOGFONT's height is negative; its size in points is positive.
    EXPECT_EQ(FontHeightToPoints(-dpi / 6), 12);
    // A sixth of an inch is 12 points at any resolution. At 96 dots per inch that is 16 pixels,
    // and 16 * 72 / 96 = 12.
    EXPECT_EQ(FontHeightToPoints(dpi / 6), 12);
    EXPECT_EQ(FontHeightToPoints(0), 0);
}

// A saved page: the head up to the link, the sheet inlined, the body
// without its footer.
class SavedPages : public PageFiles {
protected:
    // Needs a page whose tail has been written, because it copies from the finished files using
    // the positions kept in the writer's state. The output is removed again, so a test can save
    // the same page twice.
    std::string Save(bool word, bool dialog)
    {
        const PageWriterState& state = CurrentPageFiles();
        const std::string out = folder_ + "saved_test.html";
        FileRecord* output = OpenPrivateFile(WideView(WidePath(out)), true, false);
        EXPECT_TRUE(CopySavedPage(WideView(state.PagePath), WideView(state.StylePath), state.LinkStart, state.LinkEnd,
                                  state.FooterStart, state.FooterEnd, output, word, dialog));
        CloseDiskFile(output);
        const std::string saved = qvtest::ReadFile(out);
        std::filesystem::remove(out);
        return saved;
    }
};

TEST_F(SavedPages, TheFooterOnABlockBoundaryIsLeftOutAndEverythingAfterItKept)
{
    ASSERT_TRUE(WriteReportPageHead(false, true, 0, WideView(u"Arial"), -16, -1));
    // Fills the page so that the footer begins at byte 4096 exactly. The copy works in blocks of
    // 2048 bytes, so this is the edge between the second block and the third, where a cut could
    // lose or repeat bytes.
    std::string filler(4096 - PageFilePosition(), 'a');
    WritePageBytes(AnsiView(std::string_view(filler)));
    ASSERT_EQ(PageFilePosition(), 4096u);
    MarkPageFooterStart();
    WritePageBytes(AnsiView("<!--FOOTER-->footer<!--/FOOTER-->"));
    MarkPageFooterEnd();
    WritePageBytes(AnsiView("<p>after</p>"));
    ASSERT_TRUE(WritePageTail());
    const std::string page = qvtest::ReadFile(PagePath());
    const std::string sheet = qvtest::ReadFile(StylePath());
    const PageWriterState& state = CurrentPageFiles();
    const std::string saved = Save(false, false);
    // The link gives way to the sheet inside a STYLE element. From the end of the link the page
    // runs on to byte 4096, and then straight to the text after the footer.
    const std::string expected = page.substr(0, state.LinkStart) + "<STYLE>\r\n" + sheet + "</STYLE>\r\n" +
                                 page.substr(state.LinkEnd, 4096 - state.LinkEnd) + "<p>after</p></body></html>";
    EXPECT_EQ(saved, expected);
    EXPECT_EQ(qvtest::CommandOutput("xmllint --html --noout " + ShellWord(PagePath()) + " 2>&1"), "");
}

TEST_F(SavedPages, APageWithoutAFooterIsCopiedWholeAndADialogPageGetsItsFourRules)
{
    ASSERT_TRUE(WriteReportPageHead(false, true, 0, WideView(u"Arial"), -16, 0));
    WritePageBytes(AnsiView("<p>body</p>"));
    ASSERT_TRUE(WritePageTail());
    const std::string page = qvtest::ReadFile(PagePath());
    const std::string sheet = qvtest::ReadFile(StylePath());
    const PageWriterState& state = CurrentPageFiles();
    const std::string rest = page.substr(state.LinkEnd);
    EXPECT_EQ(Save(false, false), page.substr(0, state.LinkStart) + "<STYLE>\r\n" + sheet + "</STYLE>\r\n" + rest);
    // With both flags set, the Word line comes before the STYLE element, and the four rules come
    // at the end of the sheet, where they win over earlier rules of the same weight. The border
    // colour A3A3A3 is the last of the lent test colours.
    EXPECT_EQ(Save(true, true), page.substr(0, state.LinkStart) +
                                    "<meta name=ProgId content=Word.Document>\r\n<STYLE>\r\n" + sheet +
                                    "@media screen { .screenhidden { display: block; } } \r\n"
                                    "body { margin:8px; font-size: 10pt;  }\r\n"
                                    "p, td, th, .normal { font-size: 10pt; }\r\n"
                                    " .bordered, .ftests { border: 1px solid #A3A3A3; border-collapse: collapse; "
                                    "margin-top:0.5em; }\r\n</STYLE>\r\n" +
                                    rest);
}

TEST_F(SavedPages, AShortWriteEndsTheCopyWithFalse)
{
    ASSERT_TRUE(WriteReportPageHead(false, true, 0, WideView(u"Arial"), -16, -1));
    // 5000 bytes and the head take at least three blocks of 2048, so a failure at the second write
    // falls in the middle of the copy.
    WritePageBytes(AnsiView(std::string_view(std::string(5000, 'b'))));
    ASSERT_TRUE(WritePageTail());
    FileRecord* page = OpenDiskFile(WideView(CurrentPageFiles().PagePath), 0, false);
    const std::string out = folder_ + "short_test.html";
    FileRecord* output = OpenPrivateFile(WideView(WidePath(out)), true, false);
    // Makes the second write fail. The first block has been written by then and stays in the file,
    // which is why 2048 bytes are expected below.
    QvFailFileCall(QV_FAULT_WRITEFILE, 2);
    EXPECT_FALSE(CopyPageBody(page, output, 0, 0));
    // The fault setting is global, so it is taken back before the files are closed and other tests
    // write.
    QvFailFileCall(QV_FAULT_WRITEFILE, 0);
    CloseDiskFile(page);
    CloseDiskFile(output);
    EXPECT_EQ(qvtest::ReadFile(out).size(), 2048u);
    std::filesystem::remove(out);
}

} // namespace
} // namespace page_files_test
