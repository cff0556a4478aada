/*
 * Checks the status line at two levels. The first group loads only the English strings and
 * connects the program's hooks, then reads the stored text. The second starts the whole program,
 * sends the bar the messages a user's actions would cause and reads its panes back from the
 * control. Expected texts are looked up by string id, so the tests pin which text is chosen and
 * not its wording. Options, key toggles, screen scale and full screen mode are globals that
 * outlive a test, so the fixture puts them back. The bar's drawing is compared with reference
 * pictures last.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/long_operation.h"
#include "app/base/sorting.h"
#include "app/script/script_stop.h"
#include "app/shell/program_wiring.h"
#include "app/shell/language.h"
#include "app/shell/status_bar.h"
#include "app/base/enhanced_edit.h"
#include "app/shell/application_record.h"
#include "app/shell/options_area.h"
#include "app/worksheet/data_window.h"
#include "common/window_picture.h"
#include "platform/common_controls.h"
#include "platform/gdi.h"
#include "shell_fixture.h"
#include "common/english_bundle.h"
#include "platform/core.h"
#include "lang/framework_ids.h"
#include "lang/shell_ids.h"

namespace {

// Works without starting the program. The string library has to be in place before a status text
// is looked up, and a failed load ends SetUp, which makes the test body be skipped.
class StatusTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        UiStringLibrary = english_;
        ConnectProgram();
        ConnectLongOperationDisplay();
    }
    void TearDown() override
    {
        // The global is cleared before the module is freed, so that no lookup can reach an
        // unloaded library.
        UiStringLibrary = nullptr;
        FreeLibrary(english_);
    }
    static std::u16string Status() { return std::u16string(StatusText); }
    HMODULE english_ = nullptr;
};

TEST_F(StatusTexts, LongOperationsShowTheirBusyTextAndTheStopHint)
{
    // A busy kind with its own text uses string 1600 + kind, so kind 27 shows 1600 + 27 = 1627.
    BeginLongOperation(27, true);
    EXPECT_EQ(StatusBusyKind, 27);
    EXPECT_EQ(Status(), qvtest::UiText(1627));
    EXPECT_FALSE(Status().empty());
    EXPECT_EQ(CurrentCursorKind(), 2);

    // The Stop button during a poll reaches the script runner's flag.
    StopRequested = false;
    // The flag was cleared just before, so a true value after this call can only come from the
    // request.
    RequestScriptStop();
    EXPECT_TRUE(StopRequested);

    // The hint is added after the busy text with one space between them; the busy text itself
    // stays.
    AppendStatusHint(u"Press Esc to stop.");
    EXPECT_EQ(Status(), qvtest::UiText(1627) + u" Press Esc to stop.");
    EndLongOperation();
    // With no operation running the kind is -1, and the text goes back to string 21, the idle
    // text.
    EXPECT_EQ(StatusBusyKind, -1);
    EXPECT_EQ(Status(), qvtest::UiText(21));
    EXPECT_FALSE(Status().empty());
}

TEST_F(StatusTexts, KindsOutsideTheTableShowTheGeneralText)
{
    // Kind 28 lies one past kind 27, which has its own text, and kind 0 lies below the table's
    // entries; both fall back to string 1600. Kind 2 has a text of its own.
    ShowBusyStatus(28);
    EXPECT_EQ(Status(), qvtest::UiText(1600));
    ShowBusyStatus(0);
    EXPECT_EQ(Status(), qvtest::UiText(1600));
    ShowBusyStatus(2);
    EXPECT_NE(Status(), qvtest::UiText(1600));
    // The hint never runs past the 260 characters of the status text.
    for (int i = 0; i < 40; ++i) AppendStatusHint(u"Press Esc to stop.");
    // Each hint is 18 characters and a space, so 40 of them would add 760. The size is exactly 260
    // because the last hint is cut to fit instead of being left out whole.
    EXPECT_EQ(Status().size(), 260u);
}

} // namespace

// The status bar of a started program: its panes, its texts and its key
// indicators, read back from the control as the user would see them.

namespace {

// What HintChild answers to kEditModeMessage. A test can change it between status updates without
// making a new child window.
LRESULT g_hintAnswer = 0;

// An MDI child that answers the edit mode question with a value chosen by the test. Everything
// else must go to DefMDIChildProcW, which does the activating and maximising the tests rely on.
LRESULT CALLBACK HintChild(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kEditModeMessage) return g_hintAnswer;
    return DefMDIChildProcW(window, message, wParam, lParam);
}

// Sets the toggle state of the three keys for the calling thread. The low bit of a key's byte is
// its toggle and the high bit means held down, so 1 is switched on but not pressed. The whole
// table is read first because SetKeyboardState replaces all 256 entries.
void SetToggles(bool num, bool caps, bool insert)
{
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_NUMLOCK] = num ? 1 : 0;
    keys[VK_CAPITAL] = caps ? 1 : 0;
    keys[VK_INSERT] = insert ? 1 : 0;
    SetKeyboardState(keys);
}

class StatusBar : public qvtest::StartedProgram {
protected:
    void SetUp() override
    {
        qvtest::StartedProgram::SetUp();
        ASSERT_NE(StatusBarWindow(), nullptr);
    }
    void TearDown() override
    {
        // These go back before the base class ends the program. Entry 0 of ShowStatusBar is for
        // the normal window and entry 1 for full screen.
        ScreenScalePercent = 100;
        Options.ShowStatusBar[0] = 1;
        Options.ShowStatusBar[1] = 0;
        FullScreenMode = 0;
        SetToggles(false, false, false);
        qvtest::StartedProgram::TearDown();
    }
    // SB_GETTEXTW takes no buffer size, so the buffer must be larger than any text a pane can
    // hold. The status text stops at 260 characters, and the pane adds a leading space.
    static std::u16string Pane(int pane)
    {
        WCHAR text[600] = {};
        SendMessageW(StatusBarWindow(), SB_GETTEXTW, static_cast<WPARAM>(pane), reinterpret_cast<LPARAM>(text));
        return text;
    }
    // The bar shows its text after one space, which StatusText itself does not contain.
    // Comparisons with Pane(0) therefore need this form.
    static std::u16string Shown(uint32_t id) { return u" " + qvtest::Ui(id); }
    // Sends what the menu loop would send. For a popup the item is its position, for a command its
    // id; flags of 0xFFFF with a null menu mean that the menu has closed.
    static void MenuSelect(UINT item, UINT flags, HMENU menu)
    {
        SendMessageW(MainWindow, WM_MENUSELECT, MAKEWPARAM(item, flags), reinterpret_cast<LPARAM>(menu));
    }
    // The answer is set before the window exists, so a question asked while it is being activated
    // already gets it. More than one test registers the same class name, and the result of the
    // registration is not used.
    static HWND OpenChild(LRESULT answer)
    {
        g_hintAnswer = answer;
        WNDCLASSW wc{};
        wc.lpfnWndProc = HintChild;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = u"QvStatusHintChild";
        RegisterClassW(&wc);
        return CreateMDIWindowW(u"QvStatusHintChild", u"document", WS_VISIBLE, 0, 0, 200, 100, MdiClientWindow,
                                GetModuleHandleW(nullptr), 0);
    }
    // SB_GETPARTS returns the number of panes, which trims the vector. Each value is a pane's
    // right edge, and -1 means that the pane runs to the end of the bar.
    static std::vector<int> Edges()
    {
        std::vector<int> edges(8, 0);
        const int count = static_cast<int>(
            SendMessageW(StatusBarWindow(), SB_GETPARTS, 8, reinterpret_cast<LPARAM>(edges.data())));
        edges.resize(static_cast<size_t>(count));
        return edges;
    }
    // The panes' edges after a layout at the scale.
    static std::vector<int> EdgesAt(int32_t percent)
    {
        ScreenScalePercent = percent;
        RECT rc{};
        GetClientRect(StatusBarWindow(), &rc);
        // The size sent is the one the bar already has. The message only makes it lay out its
        // panes again, so a difference between two results comes from the scale alone.
        SendMessageW(StatusBarWindow(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
        return Edges();
    }
    // The unit in which the indicator panes grow, measured on the bar's own device context.
    static int SpaceWidth()
    {
        HDC dc = GetDC(StatusBarWindow());
        SIZE size{};
        GetTextExtentPoint32W(dc, u" ", 1, &size);
        ReleaseDC(StatusBarWindow(), dc);
        return size.cx;
    }
};

TEST_F(StatusBar, StartsReadyAndGivesTheFrameItsHeight)
{
    EXPECT_EQ(Pane(0), Shown(IDS_STATUS_IDLE));
    RECT bar{}, client{}, frame{};
    GetWindowRect(StatusBarWindow(), &bar);
    GetWindowRect(MdiClientWindow, &client);
    GetClientRect(MainWindow, &frame);
    // Both sides are heights in pixels: the function must report the window's full outer height,
    // not its client area.
    EXPECT_EQ(GetStatusBarHeight(), bar.bottom - bar.top);
    // The workspace ends where the bar begins, overlapping its top line.
    EXPECT_EQ(client.bottom, bar.top + 1);
    // A client rectangle starts at 0, so frame.right is the frame's inner width and the bar must
    // span all of it.
    EXPECT_EQ(bar.right - bar.left, frame.right);
}

TEST_F(StatusBar, WithTheOptionOffTextsChangeNothing)
{
    // The second argument becomes StatusTextState and the return value is the state before. This
    // leaves state 2 for the checks that follow.
    SetStatusText(0, 2);
    Options.ShowStatusBar[0] = 0;
    // With the bar switched off the call returns 0 instead of the earlier state 2, and it does not
    // store state 1.
    EXPECT_EQ(SetStatusText(IDS_STATUS_IDLE_DIALOG, 1), 0);
    EXPECT_EQ(StatusTextState, 2);
    Options.ShowStatusBar[0] = 1;
    // Getting 2 back shows that the refused call left the state untouched.
    EXPECT_EQ(SetStatusText(0, 0), 2);
}

TEST_F(StatusBar, IndicatorPanesWidenWithTheScreenScale)
{
    const std::vector<int> at100 = EdgesAt(100);
    ASSERT_EQ(at100.size(), 5u);
    RECT rc{};
    GetClientRect(StatusBarWindow(), &rc);
    EXPECT_EQ(at100[3], rc.right - GetSystemMetrics(SM_CXVSCROLL)) << "the size grip's pane";
    EXPECT_EQ(at100[4], -1);
    const int space = SpaceWidth();
    ASSERT_GT(space, 0);
    // How much wider each of the three indicator panes is than at 100 %.
    const struct
    {
        int32_t percent;
        // The extra width counted in spaces. Nothing is added below 150 %, then 2 spaces at 150, 4
        // at 175 and 6 at 200, with no more at 400.
        int spaces;
    } cases[] = {{125, 0}, {149, 0}, {150, 2}, {175, 4}, {200, 6}, {400, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        const std::vector<int> edges = EdgesAt(c.percent);
        ASSERT_EQ(edges.size(), 5u);
        // The right end of the last indicator stays put, so the panes grow to the left at the cost
        // of pane 0. At 200 % pane 0 ends 3 * 6 = 18 spaces earlier than at 100 %.
        EXPECT_EQ(edges[3], at100[3]);
        for (int pane = 0; pane < 3; ++pane) {
            // edges[0] is where pane 0 ends, so this difference is the width of pane + 1, and the
            // loop covers panes 1 to 3.
            const int width = edges[pane + 1] - edges[pane];
            const int width100 = at100[pane + 1] - at100[pane];
            EXPECT_EQ(width - width100, c.spaces * space) << "pane " << pane + 1;
        }
    }
}

TEST_F(StatusBar, MenuHighlightsShowTheirHints)
{
    HMENU bar = GetMenu(MainWindow);
    ASSERT_NE(bar, nullptr);
    HMENU file = GetSubMenu(bar, 0);
    const struct
    {
        // A popup on the bar shows string 1776 + its position, so position 2 gives 1778. A command
        // shows the string with its own id, but 2200, 2300 and 2455 share 1792 while 2456 is
        // already outside and blank. Unknown ids, separators and popups inside a menu give a blank
        // pane, which is a lone space.
        UINT item, flags;
        HMENU menu;
        std::u16string shown;
    } cases[] = {
        {2, MF_POPUP | MF_HILITE, bar, Shown(1778)},
        {0, MF_POPUP | MF_HILITE, bar, Shown(1776)},
        {ID_FILE_NEW, MF_HILITE, file, Shown(ID_FILE_NEW)},
        {2300, MF_HILITE, file, Shown(1792)},
        {2200, MF_HILITE, file, Shown(1792)},
        {2455, MF_HILITE, file, Shown(1792)},
        {2456, MF_HILITE, file, u" "},
        {1699, MF_HILITE, file, u" "},
        {0, MF_SEPARATOR | MF_HILITE, file, u" "},
        {0, MF_POPUP | MF_HILITE, file, u" "},
        {0, MF_POPUP | MF_SYSMENU | MF_HILITE, file, Shown(1793)},
        {0, 0xFFFF, nullptr, Shown(IDS_STATUS_IDLE)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // Another hint is put up first, so that a case fails if the highlight leaves the pane as
        // it was.
        SetStatusText(ID_FILE_OPEN, 0);
        MenuSelect(c.item, c.flags, c.menu);
        EXPECT_EQ(Pane(0), c.shown);
    }
    // A dialog's menus keep the dialog's state.
    ShowMenuItemHint(MAKEWPARAM(ID_FILE_SAVE, MF_HILITE), reinterpret_cast<LPARAM>(file), 1);
    EXPECT_EQ(Pane(0), Shown(ID_FILE_SAVE));
    // The state is the third argument, 1 here; the highlights sent through the frame do not pass
    // through this path.
    EXPECT_EQ(StatusTextState, 1);
}

TEST_F(StatusBar, EveryCommandOfTheMenuBarHasAHint)
{
    HMENU bar = GetMenu(MainWindow);
    int commands = 0;
    for (int top = 0; top < GetMenuItemCount(bar); ++top) {
        // Submenus are put on a stack and taken off until it is empty, so commands are found at
        // any depth without recursion.
        std::vector<HMENU> menus{GetSubMenu(bar, top)};
        while (!menus.empty()) {
            HMENU menu = menus.back();
            menus.pop_back();
            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                if (HMENU sub = GetSubMenu(menu, i)) {
                    menus.push_back(sub);
                    continue;
                }
                const UINT id = GetMenuItemID(menu, i);
                // Separators have id 0, and GetMenuItemID gives -1 for an item without an id.
                if (id == 0 || id == static_cast<UINT>(-1)) continue;
                ++commands;
                EXPECT_FALSE(qvtest::Ui(id).empty()) << "command " << id;
            }
        }
    }
    // The lower bound keeps the test from passing when the walk finds few or no commands.
    EXPECT_GT(commands, 200);
    // Other tests expect several of these as popup, system menu or idle texts. If one were empty,
    // Shown would give a lone space and match a blank pane.
    for (uint32_t id : {1776u, 1786u, 1792u, 1793u, 895u, 896u, 901u, 20214u, 20215u})
        EXPECT_FALSE(qvtest::Ui(id).empty()) << id;
}

TEST_F(StatusBar, TheIdleTextFollowsTheStateAndTheActiveWindow)
{
    const struct
    {
        // States 1, 2 and 3 have their own texts, whatever the window answers. State 0 asks the
        // active child: 1 gives 20214, 2 gives 20215, and other answers give the idle text 21.
        // State 5 has no text of its own, so it asks the window too, yet it is stored as given.
        int32_t state;
        LRESULT answer;
        uint32_t shown;
    } cases[] = {
        {1, 1, 895}, {2, 1, 896}, {3, 1, 901}, {0, 1, 20214}, {0, 2, 20215}, {0, 0, 21}, {0, 7, 21}, {5, 2, 20215},
    };
    ASSERT_NE(OpenChild(0), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        g_hintAnswer = c.answer;
        SetStatusText(0, c.state);
        EXPECT_EQ(Pane(0), Shown(c.shown));
        EXPECT_EQ(StatusTextState, c.state);
    }
    // The menu closing asks the window too.
    g_hintAnswer = 1;
    // The last case left state 5, which names no text, so the child's answer decides.
    MenuSelect(0, 0xFFFF, nullptr);
    EXPECT_EQ(Pane(0), Shown(20214));
}

TEST_F(StatusBar, AMaximisedChildShiftsThePopupHints)
{
    HWND child = OpenChild(0);
    ASSERT_NE(child, nullptr);
    SendMessageW(MdiClientWindow, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child), 0);
    QvHostRunPending();
    ASSERT_TRUE(IsZoomed(child));
    HMENU bar = GetMenu(MainWindow);
    // The maximised child puts its system menu at position 0, which moves the program's popups one
    // place right. Position 3 is then the third popup, 1776 + 3 - 1 = 1778.
    MenuSelect(3, MF_POPUP | MF_HILITE, bar);
    EXPECT_EQ(Pane(0), Shown(1778));
    MenuSelect(2, MF_POPUP | MF_HILITE, bar);
    EXPECT_EQ(Pane(0), Shown(1777));
    // The child's own system menu comes first.
    MenuSelect(0, MF_POPUP | MF_HILITE, bar);
    EXPECT_EQ(Pane(0), Shown(1793));
}

// The hints the user sees while the menu loop highlights the bar's popups:
// the frame's procedure is wrapped so that the status text is read as each
// highlight has been handled.
WNDPROC g_frameProcedure = nullptr;
// One entry for each popup highlighted on the bar: its position and the text in pane 0 afterwards.
std::vector<std::pair<UINT, std::u16string>> g_barHints;

// The original procedure runs first because it is what sets the hint; reading the pane earlier
// would give the previous text.
LRESULT CALLBACK HintReadingFrame(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CallWindowProcW(g_frameProcedure, window, message, wParam, lParam);
    // Only highlights on the bar itself count, not items inside an open popup. The closing message
    // also has the MF_POPUP bit set in 0xFFFF, but its null menu keeps it out.
    if (message == WM_MENUSELECT && reinterpret_cast<HMENU>(lParam) == GetMenu(window) &&
        (HIWORD(wParam) & MF_POPUP)) {
        WCHAR text[600] = {};
        SendMessageW(StatusBarWindow(), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
        g_barHints.emplace_back(LOWORD(wParam), text);
    }
    return result;
}

TEST_F(StatusBar, AMaximisedDataWindowKeepsEachPopupHintOnItsMenu)
{
    HWND data = ShowDataWindow(WideView(u""), true);
    ASSERT_NE(data, nullptr);
    SendMessageW(MdiClientWindow, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(data), 0);
    QvHostRunPending();
    ASSERT_TRUE(IsZoomed(data));
    HMENU bar = GetMenu(MainWindow);
    ASSERT_EQ(GetSubMenu(bar, 0), GetSystemMenu(data, FALSE)) << "the data window's menu comes first on the bar";
    g_frameProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(MainWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HintReadingFrame)));
    const struct {
        UINT key;
        // Positions count the data window's menu as 0, so the hint offset is position - 1: 'E'
        // opens position 2 and gets IDS_POPUP_HINT_FIRST + 1.
        UINT position;
        uint32_t hint;
    } cases[] = {
        {'E', 2, IDS_POPUP_HINT_FIRST + 1},
        {'F', 1, IDS_POPUP_HINT_FIRST},
        {'V', 3, IDS_POPUP_HINT_FIRST + 2},
        {VK_OEM_MINUS, 0, IDS_SYSTEM_MENU_HINT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hint);
        g_barHints.clear();
        QvHostPressKey(c.key, 0x100);
        // The first Escape closes the popup and the second leaves the bar, so the next key starts
        // from no menu at all.
        QvHostPressKey(VK_ESCAPE, 0);
        QvHostPressKey(VK_ESCAPE, 0);
        QvHostRunPending();
        // Exactly one entry means that the bar was highlighted once, with no passing highlight of
        // a neighbouring popup.
        ASSERT_EQ(g_barHints.size(), 1u);
        EXPECT_EQ(g_barHints[0].first, c.position);
        EXPECT_EQ(g_barHints[0].second, Shown(c.hint));
    }
    // The frame gets its own procedure back before the fixture ends the program.
    SetWindowLongPtrW(MainWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_frameProcedure));
    EXPECT_TRUE(IsZoomed(data));
}

TEST_F(StatusBar, BusyAndLiteralTexts)
{
    ShowBusyStatus(27);
    EXPECT_EQ(Pane(0), Shown(1627));
    ShowBusyStatus(28);
    EXPECT_EQ(Pane(0), Shown(1600));
    AppendStatusHint(u"Press Esc to stop.");
    EXPECT_EQ(Pane(0), Shown(1600) + u" Press Esc to stop.");
    ShowIdleStatus();
    EXPECT_EQ(Pane(0), Shown(21));

    // State 1 is set so that the check for 0 below shows that a literal text resets the state.
    SetStatusText(0, 1);
    SetStatusTextString(WideView(u"B7"));
    EXPECT_EQ(Pane(0), u" B7");
    EXPECT_EQ(std::u16string(StatusText), u"B7");
    EXPECT_EQ(StatusTextState, 0);
    const std::u16string longText(300, u'x');
    SetStatusTextString(WideView(longText));
    // A text of 300 characters is cut to the 260 that the status text holds.
    EXPECT_EQ(std::u16string(StatusText).size(), 260u);

    // A graph's coordinates, then its idle text: the pane is ready again.
    SetStatusText(0, 0);
    ShowStatusMessage(WideView(u"x = 1.5, y = 2"));
    EXPECT_EQ(Pane(0), u" x = 1.5, y = 2");
    // An empty message does not blank the pane; it brings back the idle text.
    ShowStatusMessage(WideView(u""));
    EXPECT_EQ(Pane(0), Shown(21));
    // Already idle: nothing is sent again.
    SendMessageW(StatusBarWindow(), SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(u"kept"));
    ShowStatusMessage(WideView(u""));
    EXPECT_EQ(Pane(0), u"kept");
    // The id -1 is the way to empty the pane, which still keeps its leading space.
    SetStatusText(static_cast<uint32_t>(-1), 0);
    EXPECT_EQ(Pane(0), u" ");
}

TEST_F(StatusBar, KeyIndicatorsFollowTheToggles)
{
    SetToggles(false, true, false);
    // False updates only the panes whose toggle changed. Pane 1 is for Insert, pane 2 for Caps
    // Lock and pane 3 for Num Lock, and a toggle that is off leaves its pane empty, without even a
    // space.
    UpdateKeyIndicators(false);
    EXPECT_EQ(Pane(2), u" CAPS ");
    EXPECT_EQ(Pane(3), u"");
    EXPECT_EQ(Pane(1), u"");
    SetToggles(true, true, true);
    UpdateKeyIndicators(false);
    EXPECT_EQ(Pane(3), u" NUM ");
    EXPECT_EQ(Pane(1), u" OVR ");
    EXPECT_TRUE(OverwriteMode);

    // Unchanged toggles leave the panes alone unless forced.
    for (int pane = 1; pane <= 3; ++pane)
        SendMessageW(StatusBarWindow(), SB_SETTEXTW, static_cast<WPARAM>(pane), reinterpret_cast<LPARAM>(u"?"));
    UpdateKeyIndicators(false);
    // The three marks survive because no toggle changed since the last call; the forced call below
    // replaces them all.
    EXPECT_EQ(Pane(1) + Pane(2) + Pane(3), u"???");
    UpdateKeyIndicators(true);
    EXPECT_EQ(Pane(1), u" OVR ");
    EXPECT_EQ(Pane(2), u" CAPS ");
    EXPECT_EQ(Pane(3), u" NUM ");
}

TEST_F(StatusBar, FullScreenWithItsOptionOffRemovesTheBar)
{
    Options.ShowStatusBar[1] = 0;
    SetStatusText(0, 0);
    // The call switches between the two modes. The same argument is used to enter here and to
    // leave below, so false does not mean the normal window.
    SetFullScreenMode(false);
    QvHostRunPending();
    ASSERT_EQ(FullScreenMode, 1);
    EXPECT_EQ(StatusBarWindow(), nullptr);
    EXPECT_EQ(GetStatusBarHeight(), 0);
    // Without a bar the call returns 0 and does not store the state 2 it was given.
    EXPECT_EQ(SetStatusText(0, 2), 0);
    EXPECT_EQ(StatusTextState, 0);
    // These must cope with having no bar window, and none of them may bring it back.
    ShowBusyStatus(3);
    ShowMenuItemHint(MAKEWPARAM(ID_FILE_NEW, MF_HILITE), 0, 0);
    UpdateKeyIndicators(true);
    EXPECT_EQ(StatusBarWindow(), nullptr);
    // Back to the normal window: the bar is made again, ready.
    SetFullScreenMode(false);
    QvHostRunPending();
    ASSERT_NE(StatusBarWindow(), nullptr);
    EXPECT_EQ(Pane(0), Shown(21));
}

TEST_F(StatusBar, AModeOutsideTheRangeCountsAsTheNormalWindow)
{
    // A mode outside 0..1 is the normal window.
    FullScreenMode = 7;
    // Setting a text is what puts the mode right: 7 becomes 0 before the option for the normal
    // window is used.
    EXPECT_EQ(SetStatusText(ID_FILE_NEW, 0), 0);
    EXPECT_EQ(FullScreenMode, 0);
    EXPECT_EQ(Pane(0), Shown(ID_FILE_NEW));
}

// The bar as drawn at 100 % and 200 %: the idle text on the left, Caps Lock
// and Num Lock shown, the size grip at the right end.
class StatusBarPicture : public StatusBar,
                         public ::testing::WithParamInterface<int32_t> {};

TEST_P(StatusBarPicture, DrawsItsPanes)
{
    ShowWindow(MainWindow, SW_SHOWNORMAL);
    MoveWindow(MainWindow, 0, 0, 560, 150, TRUE);
    // The order matters: the scale has to be set before WM_SIZE lays out the panes, and the
    // toggles before the forced update writes the indicators. The window has its final size
    // already, so the rectangle read below is the one drawn.
    ScreenScalePercent = GetParam();
    SetToggles(true, true, false);
    RECT rc{};
    GetClientRect(StatusBarWindow(), &rc);
    SendMessageW(StatusBarWindow(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
    SetStatusText(0, 0);
    UpdateKeyIndicators(true);
    UpdateWindow(MainWindow);
    QvHostRunPending();
    qvtest::ExpectWindowMatchesReference(StatusBarWindow(), QV_TEST_DATA_DIR "/status_bar_" +
                                                                std::to_string(GetParam()) + ".png");
}

// Each scale needs its own picture, status_bar_100.png and status_bar_200.png, in the test data
// directory.
INSTANTIATE_TEST_SUITE_P(Scales, StatusBarPicture, ::testing::Values(100, 200));

} // namespace
