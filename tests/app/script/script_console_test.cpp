// The command console on the headless host, driven by the layer's input and
// by messages: the layout of its two controls, Enter with its echo and the
// interpreter's output, the history that Up and Down walk, the output
// pane's refusal of edits, the frame's questions, the input line's limit,
// and a console destroyed while its line runs.
#include "app/base/edit_messages.h"
#include "app/base/enhanced_edit.h"
#include "app/base/window_kinds.h"
#include "app/script/console_services.h"
#include "app/script/script_colouring.h"
#include "app/script/script_console.h"
#include "app/script/script_frame_services.h"
#include "app/script/script_window_shared.h"
#include "lang/script_ids.h"
#include "platform/clipboard.h"
#include "platform/gdiplus.h"
#include "platform/host.h"
#include "platform/memory.h"
#include "platform/richedit.h"
#include "script_fixture.h"
#include "script_window_classes.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Drives a live console window and checks it from outside, through its text, selection, focus,
// history and the calls it makes to its frame. For each test the fixture registers a stub frame
// and a parent window class, opens a console inside that parent and then clears the recorded
// calls. Keys go through the host's queue and need a run of pending messages before their effect
// can be read, while sent messages act before they return. The stub frame reports through globals,
// so a test sees what has piled up since the fixture cleared them.
constexpr int kWidth = 420;
constexpr int kHeight = 300;
// Posted to the parent: it destroys itself (the close of the script window
// that a run's polling dispatches). WM_SIZE is among the messages a poll
// serves.
constexpr WPARAM kDestroyYourself = 0x5A5A;

// The stub services below capture nothing, so these globals are the only way for their calls to
// reach a test. SetUp resets them after the console is made.
int gCommandStates = 0;
// Starts at -1 because 0 is a topic that a test expects; a 0 here therefore shows that the service
// was called.
int gHelpTopic = -1;
// What the Stop button of the window that holds the console was told.
std::vector<bool> gStopButton;

LRESULT CALLBACK TestParentProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    // An ordinary WM_SIZE carries a small size code in wParam, so the marker value keeps real
    // resizes on the default path.
    if (message == WM_SIZE && wParam == kDestroyYourself) {
        DestroyWindow(w);
        return 0;
    }
    return DefWindowProcW(w, message, wParam, lParam);
}

// Builds the frame the console talks to. Zero-initialising it first leaves any service not set
// here empty instead of indeterminate.
ScriptFrameServices TestFrame()
{
    ScriptFrameServices frame{};
    frame.RegisterWindowClass = script_test::RegisterArrowWindowClassOnce;
    frame.ApplyCommandStates = [](bool) { ++gCommandStates; };
    frame.ShowHelpTopic = [](int32_t topic) { gHelpTopic = topic; };
    // Keeps the sequence and not just the last state, so that a test can tell "enabled, then
    // disabled" from "enabled and never disabled".
    frame.EnableStopButton = [](bool enable) { gStopButton.push_back(enable); };
    return frame;
}

class ScriptConsole : public script_test::ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        InitEditModule();
        // Must come before OpenConsole: without the frame's class registration CreateConsoleWindow
        // returns null, as a later test shows.
        SetScriptFrameServices(TestFrame());
        InitConsoleModule();
        Gdiplus::GdiplusStartupInput input{};
        input.GdiplusVersion = 1;
        GdiplusStartup(&gdiplus_, &input, nullptr);
        WNDCLASSW wc{};
        wc.lpfnWndProc = TestParentProc;
        wc.lpszClassName = u"ConsoleTestParent";
        RegisterClassW(&wc);
        OpenConsole();
        // Cleared only after the console is open, so that calls made while it was created and took
        // the focus do not count in a test.
        gCommandStates = 0;
        gHelpTopic = -1;
        gStopButton.clear();
    }
    void TearDown() override
    {
        // A test may have destroyed the parent already, or replaced it by a second OpenConsole;
        // parent_ names the latest one.
        if (IsWindow(parent_)) DestroyWindow(parent_);
        MSG msg;
        // Takes what is left in the queue and drops it without dispatching, so no message posted
        // by this test is served during the next.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        SetFocus(nullptr);
        // Comes after the windows are destroyed, so that no window is still painting when GDI+
        // goes away.
        GdiplusShutdown(gdiplus_);
        SetScriptFrameServices({});
        ScriptTest::TearDown();
    }

    void OpenConsole()
    {
        parent_ = CreateWindowExW(0, u"ConsoleTestParent", u"Script", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                                  nullptr, nullptr, nullptr, nullptr);
        console_ = CreateConsoleWindow(parent_, WideView(std::u16string_view(u"Command console")));
        ASSERT_NE(console_, nullptr);
        // The explicit size makes the console lay out its controls for kWidth by kHeight, the
        // numbers the layout test counts from.
        SetWindowPos(console_, nullptr, 0, 0, kWidth, kHeight, SWP_NOZORDER);
        QvHostRunPending();
    }
    static HWND Output() { return ConsoleOutputPane(); }
    static HWND Input() { return ConsoleInputLine(); }
    // Asks for one unit more than the length, for the terminating zero, then cuts it off. The
    // panes give a line end as a single CR, which is why expected texts hold \r and not \r\n.
    static std::u16string TextOf(HWND w)
    {
        const int n = GetWindowTextLengthW(w);
        std::u16string text(static_cast<size_t>(n) + 1, u'\0');
        GetWindowTextW(w, text.data(), n + 1);
        text.resize(static_cast<size_t>(n));
        return text;
    }
    // Types into whichever window has the focus, not into a given control; the output pane test
    // depends on that.
    static void Type(const std::u16string& text)
    {
        QvHostTypeText(text.c_str());
        QvHostRunPending();
    }
    static void Press(UINT key)
    {
        QvHostPressKey(key, 0);
        QvHostRunPending();
    }
    static void Enter(const std::u16string& line)
    {
        Type(line);
        Press(VK_RETURN);
    }
    static RECT InParent(HWND w)
    {
        RECT r{};
        GetWindowRect(w, &r);
        // GetWindowRect gives screen coordinates. A RECT is two POINTs in a row, so a count of 2
        // maps both corners to the parent's client area.
        MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    static void PutOnClipboard(const std::u16string& text)
    {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
        auto* units = static_cast<char16_t*>(GlobalLock(block));
        std::copy(text.begin(), text.end(), units);
        units[text.size()] = 0;
        GlobalUnlock(block);
        // Once this succeeds the clipboard owns the block, so it is not freed here. It had to be
        // allocated as moveable and be unlocked by now.
        SetClipboardData(CF_UNICODETEXT, block);
        CloseClipboard();
    }
    static std::u16string Clipboard()
    {
        std::u16string text;
        if (!OpenClipboard(nullptr)) return text;
        if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
            // The block belongs to the clipboard, so its text is copied out before the unlock and
            // the block is not freed.
            text = static_cast<const char16_t*>(GlobalLock(block));
            GlobalUnlock(block);
        }
        CloseClipboard();
        return text;
    }

    HWND parent_ = nullptr;
    HWND console_ = nullptr;
    ULONG_PTR gdiplus_ = 0;
};

TEST_F(ScriptConsole, SizeLaysOutTheOutputPaneAboveTheInputLine)
{
    // With a line height h of 20, the output pane would end at 300 - 20 - 8 = 272 and the input
    // line run from 276 to 296, leaving 4 pixels above and below it. Across, it starts at 20 and
    // is 420 - 24 = 396 wide, which leaves 4 at the right.
    const int h = ConsoleLineHeight();
    EXPECT_EQ(h, GetControlLineHeight(Input()) + 4);
    EXPECT_GT(h, 8);
    const RECT output = InParent(Output());
    EXPECT_EQ(output.left, 0);
    EXPECT_EQ(output.top, 0);
    EXPECT_EQ(output.right, kWidth);
    EXPECT_EQ(output.bottom, kHeight - h - 8);
    const RECT input = InParent(Input());
    EXPECT_EQ(input.left, 20);
    EXPECT_EQ(input.top, kHeight - h - 4);
    EXPECT_EQ(input.right - input.left, kWidth - 24);
    EXPECT_EQ(input.bottom - input.top, h);
    RECT format{};
    // The formatting rectangle starts 2 pixels down, half of the 4 that the control's height adds
    // to its text line.
    SendMessageW(Input(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    EXPECT_EQ(format.left, 4);
    EXPECT_EQ(format.top, 2);
    EXPECT_EQ(GetFocus(), Input()) << "a new console takes the focus into its input line";
}

TEST_F(ScriptConsole, EnterEchoesTheLineRunsItAndEmptiesTheInput)
{
    Enter(u"x = 6*7; ?x");
    EXPECT_EQ(TextOf(Output()), u"> x = 6*7; ?x\r42\r");
    // Compared before the next Enter, since each further run appends its own pair.
    EXPECT_EQ(gStopButton, (std::vector<bool>{true, false})) << "Stop is enabled while the line runs";
    EXPECT_EQ(TextOf(Input()), u"");
    EXPECT_TRUE(IsWindowEnabled(Input()));
    EXPECT_EQ(GetFocus(), Input());
    ASSERT_NE(NewestConsoleHistoryEntry(), nullptr);
    EXPECT_EQ(NewestConsoleHistoryEntry()->text, u"x = 6*7; ?x");
    Enter(u"for (i=1; i<=3; i++) print i;");
    // The three prints join into 123 because print ends no line; the CR after them is added when
    // the run ends.
    EXPECT_EQ(TextOf(Output()), u"> x = 6*7; ?x\r42\r> for (i=1; i<=3; i++) print i;\r123\r");
    // A line that fails writes its error and leaves the console usable.
    Enter(u"y = (;");
    EXPECT_NE(TextOf(Output()).find(u"[Error"), std::u16string::npos);
    EXPECT_EQ(TextOf(Output()).back(), u'\r');
    EXPECT_TRUE(IsWindowEnabled(Input()));
}

TEST_F(ScriptConsole, AnEmptyLineEchoesThePromptAndAddsNoHistory)
{
    Press(VK_RETURN);
    EXPECT_EQ(TextOf(Output()), u"> \r");
    EXPECT_EQ(NewestConsoleHistoryEntry(), nullptr);
    // Up on an empty history changes nothing.
    Type(u"abc");
    Press(VK_UP);
    EXPECT_EQ(TextOf(Input()), u"abc");
    Press(VK_DOWN);
    EXPECT_EQ(TextOf(Input()), u"abc");
}

TEST_F(ScriptConsole, UpAndDownWalkTheHistoryPassingOverTheLineShown)
{
    Enter(u"a = 1;");
    Enter(u"b = 2;");
    struct Step {
        UINT key;
        const char16_t* shown;
    };
    // The walk stops at both ends: a third Up stays on the oldest line, and a Down from the newest
    // keeps it and does not empty the input.
    const Step steps[] = {
        {VK_UP, u"b = 2;"}, {VK_UP, u"a = 1;"}, {VK_UP, u"a = 1;"}, {VK_DOWN, u"b = 2;"}, {VK_DOWN, u"b = 2;"},
    };
    for (const Step& step : steps) {
        Press(step.key);
        EXPECT_EQ(TextOf(Input()), step.shown);
    }
    // Entered twice, kept twice, shown once.
    SetWindowTextW(Input(), u"");
    Enter(u"c = 3;");
    Enter(u"c = 3;");
    int kept = 0;
    for (const ConsoleHistoryEntry* e = NewestConsoleHistoryEntry(); e != nullptr; e = e->older) kept += e->text == u"c = 3;";
    EXPECT_EQ(kept, 2);
    Press(VK_UP);
    EXPECT_EQ(TextOf(Input()), u"c = 3;");
    // The older "c = 3;" equals the line shown, so this one press passes over it and reaches "b =
    // 2;".
    Press(VK_UP);
    EXPECT_EQ(TextOf(Input()), u"b = 2;");
}

TEST_F(ScriptConsole, ARunThatClearsAfterOpenOutputEndsWithALineEnd)
{
    Enter(u"print 1; cls;");
    // print leaves its line open and cls then removes the echo and the 1, yet the end of the run
    // still closes the line, so a lone CR remains.
    EXPECT_EQ(TextOf(Output()), u"\r");
    // Output that ends its line gets no second line end.
    Enter(u"?2");
    EXPECT_EQ(TextOf(Output()), u"\r> ?2\r2\r");
}

TEST_F(ScriptConsole, TypingIntoTheOutputPaneTypesIntoTheInputLine)
{
    SetFocus(Output());
    EXPECT_EQ(LastFocusedScriptControl, Output());
    Type(u"print 5");
    EXPECT_EQ(TextOf(Input()), u"print 5");
    EXPECT_EQ(GetFocus(), Input());
    EXPECT_EQ(LastFocusedScriptControl, Input());
    EXPECT_EQ(TextOf(Output()), u"");
}

TEST_F(ScriptConsole, TheOutputPaneRefusesEditsButCopies)
{
    Enter(u"print 12;");
    const std::u16string shown = TextOf(Output());
    EXPECT_EQ(SendMessageW(Output(), kSelectAllMessage, 0, 0), 1);
    CHARRANGE all{};
    SendMessageW(Output(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&all));
    EXPECT_EQ(all.cpMin, 0);
    // The text is "> print 12;", CR, "12", CR: 11 + 1 + 2 + 1 = 15 characters, and the selection
    // must end at 15.
    EXPECT_EQ(all.cpMax, static_cast<LONG>(shown.size()));
    PutOnClipboard(u"pasted");
    // The whole text is still selected here, so a cut or clear that was obeyed would empty the
    // pane and a paste would replace it.
    for (UINT message : {WM_PASTE, WM_CUT, WM_CLEAR}) {
        SendMessageW(Output(), message, 0, 0);
        EXPECT_EQ(TextOf(Output()), shown) << message;
    }
    EXPECT_EQ(Clipboard(), u"pasted") << "cut put nothing on the clipboard";
    SendMessageW(Output(), WM_COPY, 0, 0);
    // The copy turns each CR of the pane into CR LF, the line end of clipboard text.
    EXPECT_EQ(Clipboard(), u"> print 12;\r\n12\r\n");
}

TEST_F(ScriptConsole, AnswersTheFramesQuestions)
{
    struct Question {
        // A function and not a handle, so the window is looked up when the question is asked.
        HWND (*target)();
        UINT message;
        LRESULT answer;
    };
    const Question questions[] = {
        {ConsoleOutputPane, kCanCutMessage, 0},      {ConsoleOutputPane, kCanPasteMessage, 0},
        {ConsoleOutputPane, kCanUndoMessage, 0},     {ConsoleOutputPane, kCanSelectAllMessage, 0},
        {ConsoleOutputPane, kCanClearMessage, 0},    {ConsoleOutputPane, kUndoOperationMessage, 49},
        {ConsoleInputLine, kUndoOperationMessage, 49}, {ConsoleWindow, kWindowKindMessage, kScriptWindowKind},
        {ConsoleWindow, 32809, 0},
    };
    for (const Question& q : questions) EXPECT_EQ(SendMessageW(q.target(), q.message, 0, 0), q.answer) << q.message;
    Enter(u"print 1;");
    // The same question was answered 0 above, while the pane was empty.
    EXPECT_EQ(SendMessageW(Output(), kCanClearMessage, 0, 0), 1) << "holds text";
    EXPECT_EQ(SendMessageW(console_, 32787, 0, 0), 1);
    EXPECT_EQ(gHelpTopic, 0);
    SendMessageW(console_, WM_APP + 2, ID_SCRIPT_CONSOLE_CLEAR, 0);
    EXPECT_EQ(TextOf(Output()), u"");
    EXPECT_GT(gCommandStates, 0) << "typing and focus changes refresh the command states";
}

TEST_F(ScriptConsole, TheInputLineHoldsOnlyWhatEnterRuns)
{
    std::u16string line = u"print \"";
    // The opening takes 7 characters and the closing quote and semicolon 2, so 291 z's bring the
    // line to 300.
    line += std::u16string(300 - line.size() - 2, u'z');
    line += u"\";";
    PutOnClipboard(line);
    SendMessageW(Input(), WM_PASTE, 0, 0);
    const std::u16string held = TextOf(Input());
    EXPECT_EQ(held, line.substr(0, kConsoleInputLimit));
    Press(VK_RETURN);
    // Compares the prompt's 2 characters, the held line and its CR. What the run writes after that
    // is left open, since a line cut at the limit may have lost its closing quote.
    EXPECT_EQ(TextOf(Output()).substr(0, 2 + held.size() + 1), u"> " + held + u"\r");
    EXPECT_EQ(NewestConsoleHistoryEntry()->text, held);
    // Typed, it stops at the limit too.
    Type(std::u16string(300, u'y'));
    EXPECT_EQ(TextOf(Input()).size(), static_cast<size_t>(kConsoleInputLimit));
}

TEST_F(ScriptConsole, AnyTextTypedRunsWithoutHarm)
{
    // Lone surrogates and control characters go in as characters.
    for (WCHAR c : {WCHAR(0xD800), WCHAR(u'a'), WCHAR(0xDC00), WCHAR(0xFFFF), WCHAR(u'"'), WCHAR(7)})
        SendMessageW(Input(), WM_CHAR, c, 0);
    // The history is compared with what the control kept, not with what was sent, so the test
    // holds whatever the control does with an odd character.
    const std::u16string typed = TextOf(Input());
    SendMessageW(Input(), WM_CHAR, 13, 0);
    ASSERT_NE(NewestConsoleHistoryEntry(), nullptr);
    EXPECT_EQ(NewestConsoleHistoryEntry()->text, typed);
    EXPECT_TRUE(IsWindowEnabled(Input()));
}

TEST_F(ScriptConsole, TheInputLineIsColouredAsItIsTyped)
{
    Type(u"print \"a\" // b");
    CHARFORMAT2W f{};
    f.cbSize = sizeof(f);
    // The end of a CHARRANGE is exclusive: 0 to 5 covers "print", and 10 to 14 further down covers
    // "// b", the last four of the 14 characters.
    const CHARRANGE keyword{0, 5};
    SendMessageW(Input(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&keyword));
    SendMessageW(Input(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
    EXPECT_EQ(f.crTextColor, kKeywordScriptColour);
    const CHARRANGE comment{10, 14};
    SendMessageW(Input(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&comment));
    SendMessageW(Input(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
    EXPECT_EQ(f.crTextColor, kCommentScriptColour);
}

TEST_F(ScriptConsole, DestroyedWhileItsLineRunsTheConsoleIsLeftAlone)
{
    SetWindowTextW(Input(), u"loop { x++; }");
    // The close arrives while the loop runs, at its first poll; nothing
    // else ends the loop.
    PostMessageW(parent_, WM_SIZE, kDestroyYourself, 0);
    SendMessageW(Input(), WM_CHAR, 13, 0);
    EXPECT_TRUE(ConsoleClosed);
    EXPECT_FALSE(IsWindow(parent_));
    EXPECT_EQ(ConsoleWindow(), nullptr);
    EXPECT_FALSE(ConsoleExists());
    // Only the enabling call is recorded: a run that finds its console gone skips the disabling
    // one.
    EXPECT_EQ(gStopButton, std::vector<bool>{true}) << "the destroyed window's Stop button is left alone";
    ASSERT_NE(NewestConsoleHistoryEntry(), nullptr);
    // The line is in the history although its run never came to a normal end.
    EXPECT_EQ(NewestConsoleHistoryEntry()->text, u"loop { x++; }");

    // A console made later starts with the history.
    OpenConsole();
    EXPECT_FALSE(ConsoleClosed);
    Press(VK_UP);
    EXPECT_EQ(TextOf(Input()), u"loop { x++; }");
}

TEST_F(ScriptConsole, WithoutAConsoleTheOutputGoesNowhere)
{
    // Destroying the parent destroys the console as its child. The calls below must then return
    // without a window to work on.
    DestroyWindow(parent_);
    EXPECT_FALSE(ConsoleExists());
    WriteConsoleText(WideView(std::u16string_view(u"lost")));
    WriteConsoleLineEnd();
    ClearConsoleOutput();
    FixedString<16> line;
    EXPECT_FALSE(ReadConsoleLine(line));
    FocusConsoleInput();
    // Without the frame's class registration no console is made.
    SetScriptFrameServices({});
    EXPECT_EQ(CreateConsoleWindow(nullptr, WideView(std::u16string_view(u"x"))), nullptr);
    EXPECT_FALSE(ConsoleExists());
}

TEST_F(ScriptConsole, OutputWrittenInPiecesArrivesWholeAndInOrder)
{
    std::u16string expected;
    for (int i = 0; i < 3000; ++i) {
        // Each piece is 8 characters, so 3000 make 24,000; the letter runs from a to z and round
        // again, which makes a lost or swapped piece show.
        const std::u16string piece = u"piece " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u";";
        WriteConsoleText(WideView(std::u16string_view(piece)));
        expected += piece;
        // True for i = 999, 1999 and 2999, so three line ends fall between the pieces.
        if (i % 1000 == 999) {
            WriteConsoleLineEnd();
            expected += u"\r";
        }
    }
    WriteConsoleText(WideView(std::u16string_view(u"end")));
    // Read without running pending messages first: text written so far must be in what the pane
    // returns at once.
    EXPECT_EQ(TextOf(Output()), expected + u"end");
    ClearConsoleOutput();
    WriteConsoleText(WideView(std::u16string_view(u"after")));
    // Nothing written before the clear may turn up after it.
    EXPECT_EQ(TextOf(Output()), u"after");
}

// A line that fails writes its error with the line it stopped on; a long
// one breaks at the pane's width instead of running off its right edge, and
// so does any long output. A narrower pane breaks it again.
TEST_F(ScriptConsole, ALongErrorLineWrapsInsideThePane)
{
    std::u16string line = u"total = 1";
    // Adds 24 terms, from " + cvalue" to " + zvalue", of 9 characters each. With the 9 before them
    // and the 5 after, the line has 230 characters, far more than the pane shows in one row.
    for (int i = 2; i <= 25; ++i)
        line += u" + " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u"value";
    line += u" + (;";
    Enter(line);
    const std::u16string shown = TextOf(Output());
    ASSERT_NE(shown.find(u"[Error"), std::u16string::npos);
    // Leaves off the last two characters, "(;", and looks for the rest in one piece. Wrapping puts
    // no line end into the text, so the search succeeds across rows.
    EXPECT_NE(shown.find(line.substr(0, line.size() - 2)), std::u16string::npos) << "the echo holds the line whole";
    // The second pass halves the pane without running the line again, so the text already there
    // has to be wrapped anew. Its indexes stay valid because only the rows change.
    for (const int width : {kWidth, kWidth / 2}) {
        SCOPED_TRACE(width);
        SetWindowPos(console_, nullptr, 0, 0, width, kHeight, SWP_NOZORDER);
        QvHostRunPending();
        RECT format{};
        SendMessageW(Output(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
        ASSERT_GT(format.right, format.left);
        int rightmost = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            POINTL at{};
            // A rich edit control writes the position through wParam and takes the character index
            // in lParam. The position is where the character starts, so the check is on starts and
            // not on right edges.
            SendMessageW(Output(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at),
                         static_cast<LPARAM>(i));
            rightmost = std::max(rightmost, static_cast<int>(at.x));
        }
        EXPECT_LT(rightmost, format.right) << "every character starts inside the pane";
        // The count is of rows as wrapped, not of line ends in the text.
        EXPECT_GT(SendMessageW(Output(), EM_GETLINECOUNT, 0, 0), 3)
            << "the echo and the error break into lines";
        EXPECT_EQ(GetWindowLongW(Output(), GWL_STYLE) & WS_HSCROLL, 0)
            << "no bar to scroll sideways with";
    }
}

TEST_F(ScriptConsole, ReadConsoleLineNeverOffersALine)
{
    FixedString<16> line;
    // Even with a console open the call returns false at once and leaves the line empty; it does
    // not wait for input.
    EXPECT_FALSE(ReadConsoleLine(line));
    EXPECT_EQ(line.length(), 0u);
}

} // namespace
