// The script editor of the script window: its tabs, their close buttons,
// the untitled names, opening and saving script files (their bytes, their
// line ends, what a failed save or read leaves), closing with questions,
// and running the editor's text with Run, Stop, Esc and a window closed
// during the run.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/script/script_commands.h"
#include "app/script/script_interpreter.h"
#include "app/script/script_stop.h"
#include "app/script/script_variables.h"
#include "script_window_fixture.h"

namespace {

using namespace script_window_test;

class ScriptEditor : public ScriptWindowTest {
protected:
    void SetUp() override
    {
        ScriptWindowTest::SetUp();
        window_ = OpenWindow();
        ASSERT_NE(window_, nullptr);
    }
    // Selects the tab as a click on it would.
    static void PickTab(int tab)
    {
        RECT r{};
        SendMessageW(ScriptEditorTabs(), TCM_GETITEMRECT, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&r));
        const POINT at = ScreenPoint(ScriptEditorTabs(), r.left + 3, (r.top + r.bottom) / 2);
        QvHostClick(QV_MOUSE_LEFT, at.x, at.y);
        QvHostRunPending();
    }
    static POINT CloseButtonOf(int tab)
    {
        const RECT box = TabCloseButtonRect(tab);
        return ScreenPoint(ScriptEditorTabs(), (box.left + box.right) / 2, (box.top + box.bottom) / 2);
    }
    bool Open(const std::string& name) const { return OpenScriptPath(WideView(std::u16string_view(WidePath(name)))); }
    static bool Save(bool asNew = false) { return SaveScript(nullptr, asNew); }

    HWND window_ = nullptr;
};

// The first script is Untitled; a new one takes the first free name, the
// names compared without regard to case.
TEST_F(ScriptEditor, UntitledNamesSkipThoseInUseWhateverTheirCase)
{
    EXPECT_EQ(TabNames(), (std::vector<std::u16string>{u"Untitled", u""}));
    EXPECT_EQ(TabText(0), u"Untitled       ");
    EXPECT_EQ(EditorShows(), std::u16string(kScriptExampleText));
    EXPECT_FALSE(GetCurrentScript()->modified);
    NewScript(WideView(std::u16string_view(u"untitled1")));
    NewScript(WideView());
    EXPECT_EQ(TabNames(), (std::vector<std::u16string>{u"Untitled", u"untitled1", u"Untitled2", u""}));
    EXPECT_EQ(SelectedTab(), 2);
}

// Selecting the placeholder starts a new script before it; closing the
// last script starts a fresh one; a close button pressed and let go
// elsewhere closes nothing.
TEST_F(ScriptEditor, ThePlaceholderAndTheCloseButtons)
{
    PickTab(1);
    EXPECT_EQ(TabNames(), (std::vector<std::u16string>{u"Untitled", u"Untitled1", u""}));
    EXPECT_EQ(SelectedTab(), 1);
    EXPECT_EQ(EditorShows(), u"");

    // Pressed on the button, let go beside the tabs.
    const POINT button = CloseButtonOf(1);
    QvHostMouseMove(button.x, button.y);
    QvHostMouseButton(QV_MOUSE_LEFT, TRUE);
    QvHostRunPending();
    EXPECT_TRUE(GetCurrentScript()->closePressed);
    const POINT away = ScreenPoint(ScriptEditorControl(), 40, 40);
    QvHostMouseMove(away.x, away.y);
    QvHostMouseButton(QV_MOUSE_LEFT, FALSE);
    QvHostRunPending();
    EXPECT_EQ(TabCount(), 3);

    // Pressed and let go on it: the tab closes, the one before is shown.
    QvHostMouseMove(button.x, button.y);
    QvHostRunPending();
    EXPECT_TRUE(DocumentOfTab(1)->closeHot);
    QvHostMouseButton(QV_MOUSE_LEFT, TRUE);
    QvHostMouseButton(QV_MOUSE_LEFT, FALSE);
    QvHostRunPending();
    EXPECT_EQ(TabNames(), (std::vector<std::u16string>{u"Untitled", u""}));
    EXPECT_EQ(SelectedTab(), 0);

    // The last script closed: a new one in its place.
    const POINT first = CloseButtonOf(0);
    QvHostClick(QV_MOUSE_LEFT, first.x, first.y);
    QvHostRunPending();
    EXPECT_EQ(TabNames(), (std::vector<std::u16string>{u"Untitled", u""}));
    EXPECT_EQ(SelectedTab(), 0);
    EXPECT_EQ(EditorShows(), u"");
    EXPECT_TRUE(TabCloseButtonRect(1).right == 0) << "the placeholder has no close button";
}

// A tab left without editing shows its script as it was loaded; the
// example text of the first tab, never edited, is not kept.
TEST_F(ScriptEditor, SwitchingTabsShowsEachScriptAsLoadedOrEdited)
{
    Write("a.qvrs", "x = 1;\ny = 2;\n");
    Write("b.qvrs", "z = 3;");
    ASSERT_TRUE(Open("a.qvrs"));
    ASSERT_TRUE(Open("b.qvrs"));
    EXPECT_EQ(TabNames(), (std::vector<std::u16string>{u"Untitled", u"a", u"b", u""}));
    TypeIntoEditor(u"w = 4; ");
    PickTab(1);
    EXPECT_EQ(EditorShows(), u"x = 1;\ry = 2;\r");
    EXPECT_FALSE(GetCurrentScript()->modified);
    PickTab(2);
    EXPECT_EQ(EditorShows(), u"w = 4; z = 3;");
    EXPECT_TRUE(GetCurrentScript()->modified);
    PickTab(0);
    EXPECT_EQ(EditorShows(), u"");
}

// A path open in a tab, in another letter case, selects that tab.
TEST_F(ScriptEditor, APathAlreadyOpenSelectsItsTabInAnyCase)
{
    Write("Case.qvrs", "x = 1;");
    ASSERT_TRUE(Open("Case.qvrs"));
    PickTab(0);
    std::u16string other = WidePath("case.QVRS");
    EXPECT_TRUE(OpenScriptPath(WideView(std::u16string_view(other))));
    EXPECT_EQ(TabCount(), 3);
    EXPECT_EQ(SelectedTab(), 1);
    EXPECT_EQ(EditorShows(), u"x = 1;");
}

// The bytes of a file as the editor shows them: UTF-8 decoded, a
// byte-order mark kept as U+FEFF, a bad sequence as U+FFFD, the text
// ending at a zero byte, each of CR, LF and CR LF one line end.
TEST_F(ScriptEditor, AFileOpensAsItsTextWithItsLines)
{
    struct Case {
        std::string bytes;
        std::u16string shown;
    } cases[] = {
        {"", u""},
        {"\xEF\xBB\xBF", u"\uFEFF"},
        {"\xEF\xBB\xBF?1;", u"\uFEFF?1;"},
        {"a\xFF" "b", u"a\uFFFDb"},
        {"?1;\x00?2;", u"?1;"},
        {"a\rb\r", u"a\rb\r"},
        {"a\nb\n", u"a\rb\r"},
        {"a\r\nb\r\n", u"a\rb\r"},
        {"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", u"\u00E9\u4E2D\U0001F600"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "case" + std::to_string(++n) + ".qvrs";
        Write(name, c.bytes);
        SCOPED_TRACE(name);
        ASSERT_TRUE(Open(name));
        EXPECT_EQ(EditorShows(), c.shown);
        EXPECT_FALSE(GetCurrentScript()->modified);
    }
}

// Saved, a script's bytes are its UTF-8 text with an LF for each line end
// and no byte-order mark, whichever of CR, LF and CR LF the file had.
TEST_F(ScriptEditor, SavingWritesUtf8WithLfLineEnds)
{
    // The bytes iconv gives for the text:
    //   printf 'x="\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80";\n?x;\n' | iconv -f UTF-8 -t UTF-8 | xxd
    const std::string expected = "x=\"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\";\n?x;\n";
    ReplaceEditorText(u"x=\"\u00E9\u4E2D\U0001F600\";\r?x;\r");
    Record().dialogAnswers = {WidePath("chars.qvrs")};
    ASSERT_TRUE(Save());
    EXPECT_EQ(Read("chars.qvrs"), expected);
    ASSERT_TRUE(Open("chars.qvrs"));
    EXPECT_EQ(EditorShows(), u"x=\"\u00E9\u4E2D\U0001F600\";\r?x;\r");

    for (const char* ends : {"\r", "\n", "\r\n"}) {
        const std::string name = ends[0] == '\n' ? "lf.qvrs" : ends[1] ? "crlf.qvrs" : "cr.qvrs";
        SCOPED_TRACE(name);
        Write(name, std::string("a = 1;") + ends + "?a;" + ends + "b = 2;");
        ASSERT_TRUE(Open(name));
        EXPECT_EQ(EditorShows(), u"a = 1;\r?a;\rb = 2;");
        ASSERT_TRUE(Save());
        EXPECT_EQ(Read(name), "a = 1;\n?a;\nb = 2;");
    }
}

// The example text of a new window is saved as it shows, though never
// edited.
TEST_F(ScriptEditor, TheUneditedExampleIsSavedAsItShows)
{
    Record().dialogAnswers = {WidePath("example.qvrs")};
    ASSERT_TRUE(Save());
    EXPECT_EQ(Read("example.qvrs"), "//example\na=magic(4);\n?a;\n");
    EXPECT_EQ(Record().dialogKinds, std::vector<int32_t>{16});
    EXPECT_EQ(Record().dialogFolders, std::vector<std::u16string>{Wide(folder_)});
}

// Saved under a new name, the tab takes the name and the file list a row
// at its top, also for a file outside the scripts folder and for a name it
// lists already; a cancelled dialog changes nothing.
TEST_F(ScriptEditor, SaveAsRenamesTheTabAndAddsAFileListRow)
{
    const std::string outside = folder_ + "elsewhere/";
    std::filesystem::create_directories(outside);
    Record().dialogAnswers = {Wide(outside + "far.qvrs"), WidePath("d.qvrs"), WidePath("d.qvrs"), std::nullopt};
    ASSERT_TRUE(Save());
    EXPECT_EQ(TabNames()[0], u"far");
    EXPECT_EQ(TabText(0), u"far       ");
    EXPECT_EQ(Rows(ScriptFileListPane()), std::vector<std::u16string>{u"far.qvrs"});
    WCHAR path[kPathCapacity + 1] = {};
    ASSERT_TRUE(ListedScriptPath(0, WideSpan(path)));
    EXPECT_EQ(std::u16string(path), Wide(outside + "far.qvrs"));
    for (int i = 0; i < 2; ++i) {
        NewScript(WideView());
        ShowCurrentScript();
        TypeIntoEditor(u"?1;");
        ASSERT_TRUE(Save());
    }
    EXPECT_EQ(Rows(ScriptFileListPane()), (std::vector<std::u16string>{u"d.qvrs", u"d.qvrs", u"far.qvrs"}));
    EXPECT_EQ(TabNames(), (std::vector<std::u16string>{u"far", u"d", u"d", u""}));
    TypeIntoEditor(u"x");
    EXPECT_FALSE(Save(true)); // cancelled
    EXPECT_TRUE(GetCurrentScript()->modified);
    EXPECT_EQ(TabNames()[2], u"d");
}

// A save that fails at its write, its flush or its move into place, or in
// a folder that cannot be written, leaves the old file as it was, tells
// the user the path and keeps the script modified, so that closing it
// asks again.
TEST_F(ScriptEditor, AFailedSaveKeepsTheOldFileAndTheScriptModified)
{
    Write("kept.qvrs", "old = 1;");
    ASSERT_TRUE(Open("kept.qvrs"));
    struct Case {
        UINT call;
        const char* what;
    } cases[] = {{QV_FAULT_WRITEFILE, "write"}, {QV_FAULT_FLUSHFILEBUFFERS, "flush"}, {QV_FAULT_MOVEFILEEX, "move"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplaceEditorText(u"new = 2;");
        SeenBoxes().clear();
        AnswerBox(IDOK);
        QvFailFileCall(c.call, 1);
        EXPECT_FALSE(Save());
        QvFailFileCall(0, 0);
        EXPECT_EQ(Read("kept.qvrs"), "old = 1;");
        EXPECT_TRUE(GetCurrentScript()->modified);
        ASSERT_EQ(SeenBoxes().size(), 1u);
        EXPECT_NE(SeenBoxes()[0].find(WidePath("kept.qvrs")), std::u16string::npos) << Narrow(SeenBoxes()[0]);
    }
    // Closing the tab asks; Yes with the save failing again keeps it.
    AnswerBox(IDYES);
    AnswerBox(IDOK);
    QvFailFileCall(QV_FAULT_MOVEFILEEX, 1);
    const POINT button = CloseButtonOf(1);
    QvHostClick(QV_MOUSE_LEFT, button.x, button.y);
    QvHostRunPending();
    QvFailFileCall(QV_FAULT_MOVEFILEEX, 0);
    EXPECT_EQ(TabNames(), (std::vector<std::u16string>{u"Untitled", u"kept", u""}));
    EXPECT_EQ(Read("kept.qvrs"), "old = 1;");
    ASSERT_TRUE(Save());
    EXPECT_EQ(Read("kept.qvrs"), "new = 2;");
    EXPECT_FALSE(GetCurrentScript()->modified);
}

// In a folder the user may not write, the save is refused with a message
// and the old file stays.
TEST_F(ScriptEditor, ASaveIntoAReadOnlyFolderIsRefused)
{
    const std::string folder = ReadOnlyFolderWith("kept.qvrs", "old = 1;");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(OpenScriptPath(WideView(std::u16string_view(Wide(folder + "kept.qvrs")))));
    ReplaceEditorText(u"new = 2;");
    AnswerBox(IDOK);
    EXPECT_FALSE(WithUserRights([] { return SaveScript(nullptr, false); }));
    ASSERT_EQ(SeenBoxes().size(), 1u);
    EXPECT_NE(SeenBoxes()[0].find(Wide(folder + "kept.qvrs")), std::u16string::npos) << Narrow(SeenBoxes()[0]);
    EXPECT_TRUE(GetCurrentScript()->modified);
    EXPECT_EQ(ReadFile(folder + "kept.qvrs"), "old = 1;");
    GetCurrentScript()->modified = false;
    RemoveFolder(folder);
}

// A file that cannot be read opens no tab (so no later save can write over
// it what was typed into an empty one); the user is told.
TEST_F(ScriptEditor, AFileThatCannotBeReadOpensNoTab)
{
    Write("unread.qvrs", "x = 1;");
    AnswerBox(IDOK);
    QvFailFileCall(QV_FAULT_READFILE, 1);
    EXPECT_FALSE(Open("unread.qvrs"));
    QvFailFileCall(0, 0);
    EXPECT_EQ(TabCount(), 2);
    AnswerBox(IDOK);
    EXPECT_FALSE(Open("missing.qvrs"));
    EXPECT_EQ(TabCount(), 2);
    ASSERT_EQ(SeenBoxes().size(), 2u);
    EXPECT_NE(SeenBoxes()[1].find(u"missing.qvrs"), std::u16string::npos);
    // A path longer than 260 characters is never cut to another.
    AnswerBox(IDOK);
    const std::u16string longPath = WidePath(std::string(255, 'n') + ".qvrs");
    EXPECT_FALSE(OpenScriptPath(WideView(std::u16string_view(longPath))));
    EXPECT_EQ(TabCount(), 2);
}

// A large script opens whole and saves back whole, its line ends as LF.
TEST_F(ScriptEditor, ALargeScriptOpensAndSavesWhole)
{
    const size_t kScriptBytes = std::getenv("QV_SCRIPT_BYTES") ? std::stoul(std::getenv("QV_SCRIPT_BYTES")) : 1u << 18;
    std::string line = "x = x + 1; // 0123456789012345678901234567890123456789\r";
    std::string bytes;
    while (bytes.size() < kScriptBytes) bytes += line;
    Write("big.qvrs", bytes);
    ASSERT_TRUE(Open("big.qvrs"));
    EXPECT_EQ(EditorText().size(), bytes.size());
    ASSERT_TRUE(Save());
    std::string saved = bytes;
    std::replace(saved.begin(), saved.end(), '\r', '\n');
    EXPECT_TRUE(Read("big.qvrs") == saved);
}

// The document closing (the frame's message, which a script's clear ALL
// may send) asks without Cancel: Yes with the save dialog cancelled keeps
// the script, and the window goes on with a placeholder.
TEST_F(ScriptEditor, TheDocumentClosingKeepsAScriptWhoseSaveWasNotMade)
{
    TypeIntoEditor(u"keep = 1;");
    NewScript(WideView());
    ShowCurrentScript();
    AnswerBox(IDYES);
    Record().dialogAnswers = {std::nullopt};
    SendMessageW(window_, kScriptDocumentClosingMessage, 0, 0);
    ASSERT_EQ(SeenBoxes().size(), 1u);
    EXPECT_EQ(TabNames(), (std::vector<std::u16string>{u"Untitled", u""}));
    EXPECT_TRUE(DocumentOfTab(0)->modified);
    EXPECT_NE(EditorShows().find(u"keep = 1;"), std::u16string::npos);
    // With nothing modified every script goes and a new one starts.
    DocumentOfTab(0)->modified = false;
    SendMessageW(window_, kScriptDocumentClosingMessage, 0, 0);
    EXPECT_EQ(TabNames(), (std::vector<std::u16string>{u"Untitled", u""}));
    EXPECT_EQ(EditorShows(), u"");
}

// clear ALL from the editor, when the frame's new document closes the
// scripts under the running one, leaves a window that runs the next script.
TEST_F(ScriptEditor, ClearAllFromTheEditorLeavesAWorkingWindow)
{
    ScriptCommandServices commands = GetScriptCommandServices();
    commands.NewDocumentFromScript = [] {
        SendMessageW(ScriptWindow(), kScriptDocumentClosingMessage, 0, 0);
        return true;
    };
    SetScriptCommandServices(commands);
    ReplaceEditorText(u"a = 1; clear ALL; b = 2;");
    AnswerBox(IDNO);
    ClickButton(kRunScriptButton);
    EXPECT_EQ(FindScriptVariable(WideView(u"a")), nullptr);
    EXPECT_NE(FindScriptVariable(WideView(u"b")), nullptr);
    ASSERT_EQ(TabNames(), (std::vector<std::u16string>{u"Untitled", u""}));
    ReplaceEditorText(u"?6*7;");
    ClickButton(kRunScriptButton);
    EXPECT_NE(ConsoleShows().find(u"> Untitled\r42\r"), std::u16string::npos) << Narrow(ConsoleShows());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window_, kStopScriptButton)));
    SetScriptCommandServices({});
}

// Run echoes the script's name and runs the editor's whole text; an empty
// editor runs nothing and never enables Stop.
TEST_F(ScriptEditor, RunEchoesTheNameAndRunsTheWholeText)
{
    ReplaceEditorText(u"");
    ClickButton(kRunScriptButton);
    EXPECT_EQ(ConsoleShows(), u"");
    ReplaceEditorText(u"function sq(a) { return a*a; }\rs = 0; for (i=1; i<=10; i++) s = s + sq(i); ?s;");
    SendMessageW(ScriptEditorControl(), EM_SETSEL, 0, 3);
    ClickButton(kRunScriptButton);
    EXPECT_EQ(ConsoleShows(), u"> Untitled\r385\r");
    EXPECT_EQ(GetFocus(), ConsoleInputLine());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window_, kStopScriptButton)));
}

// A child of the frame whose WM_SIZE (served by the run's polling) plays
// the user during a run: a click on Stop, Esc, or the window's close.
enum class During { Stop, Escape, Close };
During gDuring = During::Stop;
bool gPlayed = false;
bool gStopEnabled = false;
LRESULT CALLBACK PlayerProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE && wParam == 0x5A5A && !gPlayed) {
        gPlayed = true;
        HWND stop = GetDlgItem(ScriptWindow(), kStopScriptButton);
        gStopEnabled = IsWindowEnabled(stop) != FALSE;
        switch (gDuring) {
        case During::Stop: {
            RECT r{};
            GetWindowRect(stop, &r);
            QvHostClick(QV_MOUSE_LEFT, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
            break;
        }
        case During::Escape: QvHostPressKey(VK_ESCAPE, 0); break;
        case During::Close: SendMessageW(ScriptWindow(), WM_CLOSE, 0, 0); break;
        }
        return 0;
    }
    return DefWindowProcW(w, message, wParam, lParam);
}

// A loop runs until the user stops it: Stop and Esc end it with their
// notes; a close during the run ends it too, and nothing of the closed
// window is touched afterwards.
TEST_F(ScriptEditor, ALoopEndsWithStopEscOrTheWindowsClose)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlayerProc;
    wc.lpszClassName = u"ScriptRunPlayer";
    RegisterClassW(&wc);
    HWND player = CreateWindowExW(0, u"ScriptRunPlayer", u"", WS_CHILD, 0, 0, 1, 1, frame_, nullptr, nullptr, nullptr);
    struct Case {
        During during;
        const char16_t* note;
    } cases[] = {{During::Stop, u"[Stop] button pressed"}, {During::Escape, u"[Esc] pressed"}, {During::Close, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.during));
        gDuring = c.during;
        gPlayed = false;
        gStopEnabled = false;
        if (ScriptWindow() == nullptr) window_ = OpenWindow();
        // Bounded, so that a stop that fails ends the test rather than
        // running on.
        ReplaceEditorText(u"x = 0; while (x < 1000000) { x++; }");
        if (c.during == During::Close) AnswerBox(IDNO);
        // A click on Run: the player's message is posted as the button is
        // let go, so that it waits for the run's polling (the queue's posted
        // messages would otherwise go before the click).
        HWND run = GetDlgItem(window_, kRunScriptButton);
        RECT r{};
        GetWindowRect(run, &r);
        QvHostClick(QV_MOUSE_LEFT, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
            if (msg.message == WM_LBUTTONUP) PostMessageW(player, WM_SIZE, 0x5A5A, 0);
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        QvHostRunPending();
        EXPECT_TRUE(gPlayed);
        EXPECT_TRUE(gStopEnabled);
        const double x = Number(u"x");
        EXPECT_GT(x, 0.0);
        EXPECT_LT(x, 1000000.0);
        if (c.note != nullptr) {
            EXPECT_NE(ConsoleShows().find(c.note), std::u16string::npos) << Narrow(ConsoleShows());
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window_, kStopScriptButton)));
        } else {
            EXPECT_EQ(ScriptWindow(), nullptr);
            EXPECT_EQ(ConsoleWindow(), nullptr);
        }
        if (ScriptWindow() != nullptr) ClearConsoleOutput();
    }
    DestroyWindow(player);
}

// Two modified scripts closed from the editor's menu: No to the first,
// Yes to the second with a name; both tabs go, a fresh one starts.
TEST_F(ScriptEditor, ClosingAllFromTheMenuAsksForEachModifiedScript)
{
    TypeIntoEditor(u"one");
    NewScript(WideView());
    ShowCurrentScript();
    TypeIntoEditor(u"?2;");
    AnswerBox(IDNO);
    AnswerBox(IDYES);
    Record().dialogAnswers = {WidePath("two.qvrs")};
    SendMessageW(ScriptEditorTabs(), kScriptMenuCommandMessage, kCloseAllScriptsCommand, 0);
    EXPECT_EQ(Read("two.qvrs"), "?2;");
    EXPECT_EQ(TabNames(), (std::vector<std::u16string>{u"Untitled", u""}));
}

} // namespace
