// The script window on the headless host, driven by the layer's input and
// by messages: where the panes and splitters go at two scales, dragging
// and releasing the splitters, the smallest sizes, the frame's edit
// commands reaching the pane that had the keyboard last, the pane menus,
// closing with modified scripts, the workspace list and the font.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/fonts.h"
#include "app/base/window_kinds.h"
#include "app/script/script_interpreter.h"
#include "app/script/script_variables.h"
#include "platform/clipboard.h"
#include "platform/memory.h"
#include "script_window_fixture.h"

namespace {

using namespace script_window_test;

class ScriptWindowLayout : public ScriptWindowTest {
protected:
    static RECT Pane(HWND w) { return InParent(w); }
    static HWND Splitter(int kind)
    {
        for (HWND child = GetWindow(ScriptWindow(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            WCHAR name[64] = {};
            GetClassNameW(child, name, 64);
            const std::u16string cls(name);
            const bool splitter = cls == kVerticalSplitterClass || cls == kHorizontalSplitterClass;
            if (splitter && GetWindowLongPtrW(child, GWLP_USERDATA) == kind) return child;
        }
        return nullptr;
    }
    // Presses the splitter grab pixels from its left (top) edge, moves the
    // pointer by each step in turn and, with release, lets go.
    static void Drag(int kind, int grab, const std::vector<int>& steps, bool release = true)
    {
        HWND splitter = Splitter(kind);
        RECT r{};
        GetWindowRect(splitter, &r);
        const bool across = kind == kHorizontalSplitter;
        POINT at{across ? r.left + 20 : r.left + grab, across ? r.top + grab : r.top + 20};
        QvHostMouseMove(at.x, at.y);
        QvHostMouseButton(QV_MOUSE_LEFT, TRUE);
        QvHostRunPending();
        for (int step : steps) {
            (across ? at.y : at.x) += step;
            QvHostMouseMove(at.x, at.y);
            QvHostRunPending();
        }
        if (release) {
            QvHostMouseButton(QV_MOUSE_LEFT, FALSE);
            QvHostRunPending();
        }
    }
};

// The default proportions in an 800 x 600 client area: each pane in its
// cell under a caption strip of height T, the splitters S thick.
TEST_F(ScriptWindowLayout, TheDefaultProportionsPlaceThePanesAtBothScales)
{
    struct Case {
        UINT dpi;
        int splitter;
    } cases[] = {{96, 4}, {144, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        QvHostSetScreen(1280, 1024, c.dpi);
        InitScriptWindowModule();
        HWND window = OpenWindow();
        ASSERT_NE(window, nullptr);
        const ScriptLayout layout = CurrentScriptLayout();
        EXPECT_EQ(layout.left, 200);
        EXPECT_EQ(layout.right, 200);
        EXPECT_EQ(layout.middle, 310);
        EXPECT_EQ(layout.splitter, c.splitter);
        const int s = c.splitter, t = layout.caption, m = kButtonBandHeight;
        EXPECT_GT(t, 0);
        const RECT left = InParent(Splitter(kLeftSplitter));
        const RECT across = InParent(Splitter(kHorizontalSplitter));
        const RECT right = InParent(Splitter(kRightSplitter));
        EXPECT_EQ(left.left, 200);
        EXPECT_EQ(left.right - left.left, s);
        EXPECT_EQ(left.top, m);
        EXPECT_EQ(left.bottom, 600);
        EXPECT_EQ(across.left, 200 + s);
        EXPECT_EQ(across.top, 309);
        EXPECT_EQ(across.bottom - across.top, s);
        EXPECT_EQ(across.right - across.left, 400);
        EXPECT_EQ(right.left, 600);
        const RECT files = Pane(ScriptFileListPane());
        const RECT editor = Pane(ScriptEditorPane());
        const RECT console = Pane(ConsoleWindow());
        const RECT workspace = Pane(WorkspaceListView());
        EXPECT_EQ(files.left, s / 2 + 1);
        EXPECT_EQ(files.right, 200 - 1);
        EXPECT_EQ(editor.left, 200 + s + 1);
        EXPECT_EQ(editor.right - editor.left, 800 - 400 - s - 2);
        EXPECT_EQ(editor.top, m + s / 2 + t);
        EXPECT_EQ(editor.bottom - editor.top, 310 - t - s - m);
        EXPECT_EQ(console.top, 310 + s + t);
        EXPECT_EQ(console.bottom - console.top, 600 - 310 - 2 * s - t + 1);
        EXPECT_EQ(workspace.left, 600 + s + 1);
        EXPECT_LE(workspace.right, 800);
        // Every pane's caption strip lies above it, inside the window.
        for (const RECT& pane : {files, editor, console, workspace}) EXPECT_GE(pane.top - t, m - 1);
        DestroyWindow(window);
    }
    QvHostSetScreen(1024, 768, 96);
}

// The first move takes the splitter by the pointer's movement; from then on
// the pointer sits at its edge, so the next move adds the grab offset.
TEST_F(ScriptWindowLayout, ASplitterFollowsThePointerThenItsEdge)
{
    ASSERT_NE(OpenWindow(), nullptr);
    struct Kind {
        int kind;
        int32_t ScriptLayout::*place;
        int sign; // the right column narrows as its splitter moves right
    } kinds[] = {
        {kLeftSplitter, &ScriptLayout::left, 1},
        {kHorizontalSplitter, &ScriptLayout::middle, 1},
        {kRightSplitter, &ScriptLayout::right, -1},
    };
    struct Moves {
        std::vector<int> steps;
        int moved; // with a grab of 3 pixels, which the second move adds
    } moves[] = {{{10}, 10}, {{10, 10}, 23}, {{10, 10, 10}, 33}, {{-10, -10}, -17}};
    for (const Kind& k : kinds) {
        for (const Moves& m : moves) {
            SCOPED_TRACE(testing::Message() << "splitter " << k.kind << ", moved " << m.moved);
            const int before = CurrentScriptLayout().*k.place;
            Drag(k.kind, 3, m.steps);
            EXPECT_EQ(CurrentScriptLayout().*k.place, before + k.sign * m.moved);
        }
    }
}

// Releasing stores the proportion of the moved splitter, rounded half away
// from zero: X1 = 333 of 800 is 41.625 %, stored as 42.
TEST_F(ScriptWindowLayout, ReleasingStoresTheRoundedProportion)
{
    ASSERT_NE(OpenWindow(), nullptr);
    Drag(kLeftSplitter, 0, {133});
    EXPECT_EQ(CurrentScriptLayout().left, 333);
    EXPECT_EQ(Record().proportions[0], 42u);
    Drag(kHorizontalSplitter, 0, {-10});
    EXPECT_EQ(CurrentScriptLayout().middle, 300);
    EXPECT_EQ(Record().proportions[1], 50u); // 300 of 600
    Drag(kRightSplitter, 0, {-100});
    EXPECT_EQ(CurrentScriptLayout().right, 300);
    EXPECT_EQ(Record().proportions[2], 38u); // 37.5
    // The stored proportions lay out the next window.
    DestroyWindow(ScriptWindow());
    ASSERT_NE(OpenWindow(), nullptr);
    EXPECT_EQ(CurrentScriptLayout().left, 336);
    EXPECT_EQ(CurrentScriptLayout().right, 304);

    uint32_t proportion = 7;
    EXPECT_TRUE(ProportionOf(333, 800, proportion));
    EXPECT_EQ(proportion, 42u);
    EXPECT_TRUE(ProportionOf(5, 1000, proportion));
    EXPECT_EQ(proportion, 1u); // 0.5 rounds up
    EXPECT_FALSE(ProportionOf(333, 0, proportion));
}

// No column and no splitter goes below 50 pixels, the middle column
// included; the horizontal splitter stays 50 pixels from either end.
TEST_F(ScriptWindowLayout, TheSplittersStopAtFiftyPixels)
{
    ASSERT_NE(OpenWindow(), nullptr);
    const int s = CurrentScriptLayout().splitter;
    Drag(kLeftSplitter, 0, {-500});
    EXPECT_EQ(CurrentScriptLayout().left, 50);
    Drag(kLeftSplitter, 0, {900});
    EXPECT_EQ(CurrentScriptLayout().left, 800 - 200 - s - 50);
    EXPECT_GE(InParent(ScriptEditorPane()).right - InParent(ScriptEditorPane()).left, 50 - 2);
    Drag(kRightSplitter, 0, {900});
    EXPECT_EQ(CurrentScriptLayout().right, 50);
    Drag(kHorizontalSplitter, 0, {-900});
    EXPECT_EQ(CurrentScriptLayout().middle, 50);
    Drag(kHorizontalSplitter, 0, {900});
    EXPECT_EQ(CurrentScriptLayout().middle, 600 - 50);
}

// A window too small to hold the panes keeps them where they were, and a
// splitter let go while the client area is empty stores nothing.
TEST_F(ScriptWindowLayout, ATinyWindowIsNotLaidOutAndAnEmptyOneStoresNothing)
{
    ASSERT_NE(OpenWindow(), nullptr);
    const RECT editor = InParent(ScriptEditorPane());
    const ScriptLayout before = CurrentScriptLayout();
    for (const SIZE size : {SIZE{40, 300}, SIZE{300, 15}}) {
        Resize(size.cx, size.cy);
        QvHostRunPending();
        const RECT now = InParent(ScriptEditorPane());
        EXPECT_EQ(now.left, editor.left);
        EXPECT_EQ(now.right, editor.right);
        EXPECT_EQ(CurrentScriptLayout().left, before.left);
    }
    Resize(800, 600);
    QvHostRunPending();
    Drag(kLeftSplitter, 0, {40}, false);
    Resize(0, 0);
    QvHostMouseButton(QV_MOUSE_LEFT, FALSE);
    QvHostRunPending();
    EXPECT_EQ(Record().proportions[0], 25u);
}

// The frame sends its edit commands to the focus after focusing the
// window: they reach the pane control that had the keyboard last, also
// after a click on one of the window's buttons took it.
TEST_F(ScriptWindowLayout, EditCommandsReachTheLastFocusedPane)
{
    HWND window = OpenWindow();
    ASSERT_NE(window, nullptr);
    FocusConsoleInput();
    QvHostTypeText(u"6*7");
    QvHostRunPending();
    ClickButton(kScriptHelpButton);
    EXPECT_EQ(Record().webLinks, std::vector<int32_t>{kScriptHelpLink});
    EXPECT_NE(GetFocus(), ConsoleInputLine());
    // The frame's road: focus the active child, then send to the focus.
    SetFocus(window);
    EXPECT_EQ(GetFocus(), ConsoleInputLine());
    EXPECT_EQ(SendMessageW(window, kCanClearMessage, 0, 0), 1);
    SendMessageW(window, kSelectAllMessage, 0, 0);
    SendMessageW(window, WM_COPY, 0, 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(data))), u"6*7");
    GlobalUnlock(data);
    CloseClipboard();
    SendMessageW(window, WM_CUT, 0, 0);
    EXPECT_EQ(TextOf(ConsoleInputLine()), u"");
    SendMessageW(window, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(ConsoleInputLine()), u"6*7");

    // The file list: select all selects every row; it cannot cut or paste.
    AddScriptFileItem(WideView(std::u16string_view(u"/x/")), WideView(std::u16string_view(u"a.qvrs")));
    AddScriptFileItem(WideView(std::u16string_view(u"/x/")), WideView(std::u16string_view(u"b.qvrs")));
    SetFocus(ScriptFileListPane());
    ClickButton(kScriptHelpButton);
    SetFocus(window);
    EXPECT_EQ(GetFocus(), ScriptFileListPane());
    EXPECT_EQ(SendMessageW(window, kCanCutMessage, 0, 0), 0);
    EXPECT_EQ(SendMessageW(window, kCanSelectAllMessage, 0, 0), 0);
    SendMessageW(window, kSelectAllMessage, 0, 0);
    EXPECT_EQ(SelectedScriptFileCount(), 2);
    EXPECT_EQ(SendMessageW(window, kCanSelectAllMessage, 0, 0), 1);
    // The workspace list answers no edit question.
    SetFocus(WorkspaceListView());
    EXPECT_EQ(SendMessageW(window, kCanClearMessage, 0, 0), 0);
    EXPECT_EQ(SendMessageW(window, kWindowKindMessage, 0, 0), kScriptWindowKind);
}

// A click on a caption strip gives its pane the keyboard.
TEST_F(ScriptWindowLayout, AClickOnACaptionFocusesItsPane)
{
    HWND window = OpenWindow();
    ASSERT_NE(window, nullptr);
    const int t = CurrentScriptLayout().caption;
    struct Case {
        HWND pane;
        HWND focused;
    } cases[] = {
        {ScriptFileListPane(), ScriptFileListPane()},
        {ScriptEditorPane(), ScriptEditorControl()},
        {ConsoleWindow(), ConsoleInputLine()},
        {WorkspaceListView(), WorkspaceListView()},
    };
    for (const Case& c : cases) {
        const RECT r = InParent(c.pane);
        const POINT at = ScreenPoint(window, r.left + 10, r.top - t / 2);
        QvHostClick(QV_MOUSE_LEFT, at.x, at.y);
        QvHostRunPending();
        EXPECT_EQ(GetFocus(), c.focused);
    }
}

// A click inside either list gives it the keyboard, and it becomes the
// pane the frame's edit commands go to.
TEST_F(ScriptWindowLayout, AClickInAListFocusesIt)
{
    HWND window = OpenWindow();
    ASSERT_NE(window, nullptr);
    for (HWND list : {ScriptFileListPane(), WorkspaceListView()}) {
        FocusConsoleInput();
        QvHostRunPending();
        ASSERT_NE(GetFocus(), list);
        // Below the column headings.
        const RECT r = InParent(list);
        const POINT at = ScreenPoint(window, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        QvHostClick(QV_MOUSE_LEFT, at.x, at.y);
        QvHostRunPending();
        EXPECT_EQ(GetFocus(), list);
        EXPECT_EQ(LastFocusedScriptControl, list);
    }
}

// The pane menu buttons show their pane's menu under themselves; the file
// list's entries are grey while no row is selected; a chosen entry goes to
// its pane.
TEST_F(ScriptWindowLayout, ThePaneMenusOfferTheirEntriesAndSendTheChoice)
{
    HWND window = OpenWindow();
    ASSERT_NE(window, nullptr);
    RunConsoleLine(WideView(std::u16string_view(u"?1")));
    ASSERT_NE(ConsoleShows(), u"");
    Record().menuChoices = {kClearConsoleCommand};
    ClickButton(kConsoleMenuButton);
    ASSERT_EQ(Record().menus.size(), 1u);
    EXPECT_EQ(Record().menus[0].texts, std::vector<std::u16string>{u"Clear"});
    EXPECT_TRUE(Record().menus[0].flags & TPM_RIGHTALIGN);
    RECT button{};
    GetWindowRect(GetDlgItem(window, kConsoleMenuButton), &button);
    EXPECT_EQ(Record().menus[0].at.x, button.right + 8);
    EXPECT_EQ(Record().menus[0].at.y, button.bottom);
    EXPECT_EQ(ConsoleShows(), u"");

    Record().menus.clear();
    ShowScriptPaneMenu(kFileListPane, true, ScriptFileListPane(), ScriptFileListPane(), 0);
    ASSERT_EQ(Record().menus.size(), 1u);
    EXPECT_EQ(Record().menus[0].texts, (std::vector<std::u16string>{u"Open", u"Delete"}));
    EXPECT_EQ(Record().menus[0].enabled, (std::vector<bool>{false, false}));
    ShowScriptPaneMenu(kWorkspacePane, false, WorkspaceListView(), WorkspaceListView(), 0);
    EXPECT_EQ(Record().menus.size(), 1u) << "the workspace has no menu";

    // The editor's menu closes every script and starts afresh.
    TypeIntoEditor(u"x");
    NewScript(WideView());
    Record().menus.clear();
    Record().menuChoices = {static_cast<int32_t>(kCloseAllScriptsCommand)};
    AnswerBox(IDNO);
    ClickButton(kEditorMenuButton);
    EXPECT_EQ(Record().menus[0].texts, std::vector<std::u16string>{u"Close all scripts"});
    EXPECT_EQ(TabNames(), (std::vector<std::u16string>{u"Untitled", u""}));
}

// Closing the window asks once for each modified script; Cancel keeps the
// window with the scripts not yet closed. Closed, it stores its placement
// and tells the frame.
TEST_F(ScriptWindowLayout, ClosingAsksForEachModifiedScriptAndCancelKeepsTheWindow)
{
    HWND window = OpenWindow();
    ASSERT_NE(window, nullptr);
    TypeIntoEditor(u"first");
    NewScript(WideView());
    ShowCurrentScript();
    TypeIntoEditor(u"second");
    ASSERT_EQ(TabNames(), (std::vector<std::u16string>{u"Untitled", u"Untitled1", u""}));
    AnswerBox(IDNO);
    AnswerBox(IDCANCEL);
    SendMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_EQ(SeenBoxes().size(), 2u);
    EXPECT_NE(SeenBoxes()[0].find(u"Untitled has been changed"), std::u16string::npos);
    EXPECT_NE(SeenBoxes()[1].find(u"Untitled1 has been changed"), std::u16string::npos);
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(TabNames(), (std::vector<std::u16string>{u"Untitled1", u""}));

    AnswerBox(IDNO);
    Record().activations.clear();
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(ScriptWindow(), nullptr);
    EXPECT_NE(Record().placement.length, 0u);
    ASSERT_FALSE(Record().activations.empty());
    EXPECT_EQ(Record().activations.back(), (std::pair<WPARAM, LPARAM>{0, 0}));
}

// The command opens one window and brings it back; the placement stored
// at its close places the next one.
TEST_F(ScriptWindowLayout, TheCommandOpensOneWindowAndItsPlacementIsKept)
{
    HWND window = OpenWindow(500, 400);
    ASSERT_NE(window, nullptr);
    SetWindowPos(window, nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_TRUE(HandleScriptWindowCommand(frame_));
    EXPECT_EQ(ScriptWindow(), window);
    const RECT was = InParent(window);
    SendMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_FALSE(IsWindow(window));
    EXPECT_TRUE(HandleScriptWindowCommand(frame_));
    const RECT now = InParent(ScriptWindow());
    EXPECT_EQ(now.left, was.left);
    EXPECT_EQ(now.top, was.top);
    EXPECT_EQ(now.right - now.left, was.right - was.left);
    // The activation told the frame the window kind.
    bool told = false;
    for (const auto& [activated, kind] : Record().activations) told = told || (activated == 1 && kind == 15);
    EXPECT_TRUE(told);
}

// Without a registered class there is no window (the stand-in of the
// services registers none).
TEST_F(ScriptWindowLayout, WithoutTheFramesClassesNoWindowIsMade)
{
    SetScriptWindowServices({});
    AnswerBox(IDOK);
    EXPECT_FALSE(HandleScriptWindowCommand(frame_));
    EXPECT_EQ(ScriptWindow(), nullptr);
    ASSERT_EQ(SeenBoxes().size(), 1u);
}

// The workspace list follows every variable: a changed value, an empty one
// after clear, no row after delete; variables made while the window was
// closed appear, newest first, when it opens.
TEST_F(ScriptWindowLayout, TheWorkspaceListShowsTheVariablesAsTheyChange)
{
    Run(u"old = 1; older = \"t\"; oldest = {1,2};");
    ASSERT_NE(OpenWindow(), nullptr);
    HWND list = WorkspaceListView();
    EXPECT_EQ(Rows(list, 0), (std::vector<std::u16string>{u"oldest", u"older", u"old"}));
    EXPECT_EQ(Rows(list, 1), (std::vector<std::u16string>{u"{1,2}", u"t", u"1"}));
    struct Case {
        const char16_t* script;
        std::vector<std::u16string> names;
        std::vector<std::u16string> values;
    } cases[] = {
        {u"a = 2.5;", {u"a", u"oldest", u"older", u"old"}, {u"2.5", u"{1,2}", u"t", u"1"}},
        {u"a = \"text\";", {u"a", u"oldest", u"older", u"old"}, {u"text", u"{1,2}", u"t", u"1"}},
        {u"a = 1+2i;", {u"a", u"oldest", u"older", u"old"}, {u"1+2i", u"{1,2}", u"t", u"1"}},
        {u"clear a;", {u"a", u"oldest", u"older", u"old"}, {u"", u"{1,2}", u"t", u"1"}},
        {u"delete older;", {u"a", u"oldest", u"old"}, {u"", u"{1,2}", u"1"}},
        {u"old = old + 1;", {u"a", u"oldest", u"old"}, {u"", u"{1,2}", u"2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.script));
        Run(c.script);
        EXPECT_EQ(Rows(list, 0), c.names);
        EXPECT_EQ(Rows(list, 1), c.values);
    }
    Run(u"clear ALL;");
    DestroyWindow(ScriptWindow());
    // Closed, changes touch no window.
    Run(u"b = 3;");
    EXPECT_EQ(WorkspaceListView(), nullptr);
}

// The font keys of the frame step the script font by a point within 4 to
// 28 and show it on the format toolbar; the toolbar's boxes set it.
TEST_F(ScriptWindowLayout, TheScriptFontStepsAndFollowsTheToolbar)
{
    HWND window = OpenWindow();
    ASSERT_NE(window, nullptr);
    StoredFont& font = ScriptFontSetting();
    const StoredFont kept = font;
    font.points = 27;
    SendMessageW(window, kScriptMenuCommandMessage, kLargerFontCommand, 0);
    EXPECT_EQ(font.points, 28);
    SendMessageW(window, kScriptMenuCommandMessage, kLargerFontCommand, 0);
    EXPECT_EQ(font.points, 28);
    SendMessageW(window, kScriptMenuCommandMessage, kSmallerFontCommand, 0);
    EXPECT_EQ(font.points, 27);
    ASSERT_FALSE(Record().toolbarFonts.empty());
    EXPECT_EQ(Record().toolbarFonts.back().second, 27);
    SendMessageW(window, kScriptFormatToolbarMessage, kToolbarSizeCommand, 12);
    const std::u16string face = u"Liberation Mono";
    SendMessageW(window, kScriptFormatToolbarMessage, kToolbarFaceCommand, reinterpret_cast<LPARAM>(face.c_str()));
    EXPECT_EQ(font.points, 12);
    EXPECT_EQ(std::u16string(font.face), face);
    EXPECT_EQ(Record().toolbarFonts.back(), (std::pair<std::u16string, int32_t>{face, 12}));
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    SendMessageW(ScriptEditorControl(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    EXPECT_EQ(std::u16string(format.szFaceName), face);
    EXPECT_EQ(format.yHeight, 12 * 20);
    // The font dialog cancelled leaves the font.
    SendMessageW(window, kScriptMenuCommandMessage, kFontDialogCommand, 0);
    EXPECT_EQ(font.points, 12);
    font = kept;
}

} // namespace
