// The toolbars in a started program: which toolbars the options make, how
// they stack in the pane, where the Help button shows, the strip chosen by
// the screen's scale, the tooltips asked of the frame, and the pictures.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/dialog_keyboard.h"
#include "app/base/icon_buttons.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/shell/application_record.h"
#include "app/shell/colours.h"
#include "app/shell/language.h"
#include "app/shell/menu_states.h"
#include "app/shell/options_area.h"
#include "app/shell/toolbar_pane.h"
#include "app/shell/toolbars.h"
#include "app/shell/tooltips.h"
#include "common/window_picture.h"
#include "lang/shell_ids.h"
#include "platform/common_controls.h"
#include "platform/host.h"
#include "platform/testing.h"
#include "shell_fixture.h"

namespace {

// Each strip serves from its own percentage up to just below the next one: 124 still gets 16
// pixels and 125 gets 20. Scales under 100, even 0, take the smallest strip, and those above 400
// the largest.
TEST(ToolbarStrip, FollowsTheScreenScale)
{
    const struct { int32_t percent, id, size; } cases[] = {
        {100, 8010, 16}, {124, 8010, 16}, {125, 8011, 20}, {149, 8011, 20}, {150, 8012, 24}, {199, 8012, 24},
        {200, 8013, 32}, {249, 8013, 32}, {250, 8014, 40}, {300, 8015, 48}, {399, 8015, 48}, {400, 8016, 64},
        {1000, 8016, 64}, {0, 8010, 16},
    };
    for (const auto& c : cases) {
        const ToolbarStrip strip = ToolbarStripFor(c.percent);
        EXPECT_EQ(strip.resourceId, c.id) << c.percent;
        EXPECT_EQ(strip.size, c.size) << c.percent;
    }
}

// IsWindowVisible is also false when a parent is hidden, so the frame has to be shown before this
// can be true.
bool Visible(HWND panel, int id)
{
    HWND item = GetDlgItem(panel, id);
    return item && IsWindowVisible(item);
}

// A window's rectangle in its parent's client coordinates. The 2 makes both corners of the
// rectangle be converted.
RECT InParent(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Tells which of the three toolbar windows exist, not whether they can be seen.
struct Shown
{
    bool standard, format, row;
};
Shown Kinds()
{
    return {ToolbarSlotOf(kStandardToolbarKind).window != nullptr, ToolbarSlotOf(kFormatToolbarKind).window != nullptr,
            ToolbarSlotOf(kCombinedToolbarKind).window != nullptr};
}

class Toolbars : public qvtest::StartedProgram {
protected:
    void TearDown() override
    {
        // The flags, the row setting of both colour schemes, the profile index and the scale are
        // globals, so they go back to their defaults for the next test.
        Options.ShowStandardToolbar[0] = 1;
        Options.ShowFormatToolbar[0] = 1;
        DisplayColourSchemes[0].SingleRowToolbars[0] = 0;
        DisplayColourSchemes[1].SingleRowToolbars[0] = 0;
        DisplayProfileIndex = 0;
        ScreenScalePercent = 100;
        qvtest::StartedProgram::TearDown();
    }
    // Gives the frame a fixed size so that positions and pictures can be repeated. The window
    // passed in is only the one painted at once.
    static void Show(HWND window, int width = 700)
    {
        ShowWindow(MainWindow, SW_SHOWNORMAL);
        MoveWindow(MainWindow, 0, 0, width, 200, TRUE);
        UpdateWindow(window);
        QvHostRunPending();
    }
};

TEST_F(Toolbars, TwoToolbarsStackOverlappingByAPixel)
{
    ASSERT_NE(ToolbarPaneWindow(), nullptr);
    const ToolbarSlot& standard = ToolbarSlotOf(kStandardToolbarKind);
    const ToolbarSlot& format = ToolbarSlotOf(kFormatToolbarKind);
    ASSERT_NE(standard.window, nullptr);
    ASSERT_NE(format.window, nullptr);
    EXPECT_EQ(ToolbarSlotOf(kCombinedToolbarKind).window, nullptr);
    EXPECT_EQ(standard.top, 1);
    // The second toolbar starts on the last line of the first: with a first height of 30, its top
    // is 1 + 30 - 1 = 30.
    EXPECT_EQ(format.top, 1 + standard.height - 1);
    // The pixel above the first toolbar and the pixel they share cancel out, which leaves the
    // plain sum of the heights.
    EXPECT_EQ(GetToolbarsHeight(), standard.height + format.height);
    EXPECT_EQ(InParent(format.window).top, format.top);
    // Each toolbar is its panel and five pixels.
    RECT panel{};
    GetWindowRect(StandardToolbarPanel(), &panel);
    EXPECT_EQ(standard.height, panel.bottom - panel.top + 5);
    // The pane answers the y below the toolbars, and dialogs are placed
    // below them.
    EXPECT_EQ(SendMessageW(ToolbarPaneWindow(), kFitToolbarPaneMessage, 0, 0), GetToolbarsHeight());
    ASSERT_NE(GetDialogShellServices().GetToolbarsHeight, nullptr);
    EXPECT_EQ(GetDialogShellServices().GetToolbarsHeight(), GetToolbarsHeight());
    EXPECT_EQ(GetParent(standard.window), ToolbarPaneWindow());
}

TEST_F(Toolbars, TheHelpButtonShowsOnceAtTheRightEnd)
{
    Show(MainWindow);
    EXPECT_TRUE(Visible(StandardToolbarPanel(), ID_HELP_CONTENTS_AND_INDEX));
    EXPECT_FALSE(Visible(FormatToolbarPanel(), ID_HELP_CONTENTS_AND_INDEX));
    RECT pane{};
    GetClientRect(ToolbarPaneWindow(), &pane);
    const RECT help = InParent(GetDlgItem(StandardToolbarPanel(), ID_HELP_CONTENTS_AND_INDEX));
    const int bw = help.right - help.left;
    // The button's left edge is one and a half button widths before the pixel past the pane's end.
    // With a width of 24 in a pane 700 wide that is 701 - 24 - 12 = 665.
    EXPECT_EQ(help.left, pane.right + 1 - bw - bw / 2);
    EXPECT_EQ(help.top, 1);

    // Without the standard toolbar, on the format toolbar.
    ShowToolbar(kStandardToolbarKind, false);
    // Makes the pane lay out its toolbars now, so that the Help button and the tops are up to date
    // when they are read.
    SendMessageW(ToolbarPaneWindow(), kFitToolbarPaneMessage, 0, 0);
    EXPECT_TRUE(Visible(FormatToolbarPanel(), ID_HELP_CONTENTS_AND_INDEX));
    EXPECT_EQ(ToolbarSlotOf(kFormatToolbarKind).top, 1);
    // For a single toolbar the total is its height alone, without the pixel above it.
    EXPECT_EQ(GetToolbarsHeight(), ToolbarSlotOf(kFormatToolbarKind).height);

    // The one row: on its format panel only.
    ShowToolbar(kCombinedToolbarKind, true);
    SendMessageW(ToolbarPaneWindow(), kFitToolbarPaneMessage, 0, 0);
    // The row has both a standard and a format panel, so the same two functions now return the
    // panels of the row.
    EXPECT_FALSE(Visible(StandardToolbarPanel(), ID_HELP_CONTENTS_AND_INDEX));
    EXPECT_TRUE(Visible(FormatToolbarPanel(), ID_HELP_CONTENTS_AND_INDEX));
    // Its format panel starts 36 pixels before the standard panel ends.
    RECT standard{};
    GetWindowRect(StandardToolbarPanel(), &standard);
    EXPECT_EQ(InParent(FormatToolbarPanel()).left, standard.right - standard.left - 36);
}

TEST_F(Toolbars, TheOneRowReplacesBothAndGivesBackThoseTheFlagsShow)
{
    ShowToolbar(kCombinedToolbarKind, true);
    Shown now = Kinds();
    EXPECT_FALSE(now.standard);
    EXPECT_FALSE(now.format);
    EXPECT_TRUE(now.row);
    EXPECT_EQ(ToolbarSlotOf(kCombinedToolbarKind).top, 1);
    EXPECT_EQ(GetToolbarsHeight(), ToolbarSlotOf(kCombinedToolbarKind).height);

    // The four pairs are all the combinations. The flags are changed while the row is up, so what
    // comes back follows their values at the moment the row goes.
    const struct { uint8_t standard, format; } flags[] = {{1, 0}, {0, 1}, {1, 1}, {0, 0}};
    for (const auto& f : flags) {
        ShowToolbar(kCombinedToolbarKind, true);
        Options.ShowStandardToolbar[0] = f.standard;
        Options.ShowFormatToolbar[0] = f.format;
        ShowToolbar(kCombinedToolbarKind, false);
        now = Kinds();
        EXPECT_EQ(now.standard, f.standard != 0);
        EXPECT_EQ(now.format, f.format != 0);
        EXPECT_FALSE(now.row);
        // The panel must be null when its toolbar is gone, since the row that also had one has
        // been destroyed.
        EXPECT_EQ(StandardToolbarPanel() != nullptr, f.standard != 0);
    }
    // The last pair shows neither toolbar, so nothing is left to take up height.
    EXPECT_EQ(GetToolbarsHeight(), 0);
}

TEST_F(Toolbars, TheViewCommandsToggleTheFlagsAndTheToolbars)
{
    // Sent to the frame as a menu choice would be, so flag and toolbars change through the
    // program's own command handling.
    auto command = [](int id) { SendMessageW(MainWindow, WM_COMMAND, MAKEWPARAM(id, 0), 0); };
    command(ID_VIEW_STANDARD_TOOLBAR);
    EXPECT_EQ(Options.ShowStandardToolbar[0], 0);
    EXPECT_FALSE(Kinds().standard);
    EXPECT_TRUE(Kinds().format);
    // This command switches the single row setting of the current colour scheme, on here and off
    // again at the end.
    command(ID_VIEW_LARGE_TOOLBAR);
    EXPECT_EQ(DisplayColourSchemes[0].SingleRowToolbars[0], 1);
    EXPECT_TRUE(Kinds().row);
    // Under the row, the standard toolbar's command only sets its flag.
    command(ID_VIEW_STANDARD_TOOLBAR);
    EXPECT_EQ(Options.ShowStandardToolbar[0], 1);
    Shown now = Kinds();
    EXPECT_TRUE(now.row);
    EXPECT_FALSE(now.standard || now.format);
    command(ID_VIEW_LARGE_TOOLBAR);
    now = Kinds();
    EXPECT_TRUE(now.standard && now.format);
    EXPECT_FALSE(now.row);
    EXPECT_EQ(ToolbarSlotOf(kFormatToolbarKind).top, ToolbarSlotOf(kStandardToolbarKind).height);
}

TEST_F(Toolbars, TheRowFlagOfTheHighContrastSchemeIsTheOneRead)
{
    DisplayColourSchemes[0].SingleRowToolbars[0] = 0;
    // Only scheme 1 asks for the row, so a row can appear only if the profile index is used to
    // pick the scheme.
    DisplayColourSchemes[1].SingleRowToolbars[0] = 1;
    DisplayProfileIndex = 1;
    RecreateToolbars();
    Shown now = Kinds();
    EXPECT_TRUE(now.row);
    EXPECT_FALSE(now.standard || now.format);
    EXPECT_EQ(DisplayColourSchemes[0].SingleRowToolbars[0], 0);
    // Back on the normal display, the two toolbars the flags show, and no
    // row beside them.
    DisplayProfileIndex = 0;
    RecreateToolbars();
    now = Kinds();
    EXPECT_TRUE(now.standard && now.format);
    EXPECT_FALSE(now.row);
    // An index out of range is taken as the normal display.
    DisplayProfileIndex = 7;
    RecreateToolbars();
    // The index is written back as 0, not just read as 0.
    EXPECT_EQ(DisplayProfileIndex, 0);
    EXPECT_FALSE(Kinds().row);
}

TEST_F(Toolbars, ThePicturesComeAtTheSizeOfTheScreenScale)
{
    // The scales run downwards from 150 because the program starts at 100; each step then needs
    // pictures of another size.
    const struct { int32_t percent, size; } cases[] = {{150, 24}, {125, 20}, {100, 16}};
    for (const auto& c : cases) {
        ScreenScalePercent = c.percent;
        RecreateToolbars();
        int32_t width = 0, height = 0;
        GetIconSize(width, height);
        EXPECT_EQ(width, c.size) << c.percent;
        EXPECT_EQ(height, c.size) << c.percent;
    }
}

TEST_F(Toolbars, DestroyingAToolbarClearsWhatItGaveAway)
{
    HWND recent = RecentCommandsButton();
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(GetDlgCtrlID(recent), ID_TOOLS_RECENT_COMMANDS);
    // Counted before anything is destroyed, so the later check can compare with the exact number
    // removed.
    const int tools = static_cast<int>(SendMessageW(TooltipWindow(), TTM_GETTOOLCOUNT, 0, 0));
    EXPECT_GE(tools, 13 + 15 + 2);
    ShowToolbar(kStandardToolbarKind, false);
    ShowToolbar(kFormatToolbarKind, false);
    EXPECT_EQ(RecentCommandsButton(), nullptr);
    EXPECT_EQ(StandardToolbarPanel(), nullptr);
    EXPECT_EQ(FormatToolbarPanel(), nullptr);
    // Destroying the two toolbars must take away exactly the 30 tools counted for them and leave
    // any others alone.
    EXPECT_EQ(SendMessageW(TooltipWindow(), TTM_GETTOOLCOUNT, 0, 0), tools - (13 + 15 + 2));
    EXPECT_EQ(GetToolbarsHeight(), 0);
    // With no toolbar left, the y the pane answers is 0.
    EXPECT_EQ(SendMessageW(ToolbarPaneWindow(), kFitToolbarPaneMessage, 0, 0), 0);
}

// The frame's window procedure, with the tooltip requests it is sent
// noted on the way.
WNDPROC g_frameProc = nullptr;
std::vector<LPARAM> g_askedIds;
// Notes the value each tooltip request carries and passes every message on, so the frame still
// supplies the text.
LRESULT CALLBACK NotingFrame(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // A tooltip sends other notifications too, and only this code comes with the larger
        // structure read below.
        if (header->code == TTN_GETDISPINFOW)
            g_askedIds.push_back(reinterpret_cast<const NMTTDISPINFOW*>(lParam)->lParam);
    }
    return CallWindowProcW(g_frameProc, window, message, wParam, lParam);
}

// Moves the test clock in steps of 50 ms and runs pending work after each, so that timers fire
// along the way and not all at the end. A time that is no multiple of 50 is rounded up.
void Wait(ULONGLONG ms)
{
    for (ULONGLONG done = 0; done < ms; done += 50) {
        QvAdvanceTestClock(50);
        QvHostRunPending();
    }
}

TEST_F(Toolbars, AHoveredButtonsTipIsAskedOfTheFrameWithItsCommand)
{
    Show(MainWindow);
    // The clock is taken over before the pointer moves, so the tip's delay does not depend on the
    // speed of the machine.
    QvSetTestClock(1000, nullptr);
    g_askedIds.clear();
    g_frameProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(MainWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NotingFrame)));
    // Enabled buttons: a disabled one gets no pointer messages, so no tip.
    const int commands[] = {ID_FILE_OPEN, ID_HELP_CONTENTS_AND_INDEX};
    for (int command : commands) {
        HWND panel = StandardToolbarPanel();
        HWND button = GetDlgItem(panel, command);
        ASSERT_NE(button, nullptr);
        RECT r{};
        GetWindowRect(button, &r);
        // The middle of the button in screen coordinates, as GetWindowRect gives them.
        QvHostMouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        QvHostRunPending();
        // The delay is asked of the control, and 100 ms more are waited so that the tip is surely
        // due.
        const UINT initial = static_cast<UINT>(SendMessageW(TooltipWindow(), TTM_GETDELAYTIME, TTDT_INITIAL, 0));
        Wait(initial + 100);
        ASSERT_FALSE(g_askedIds.empty()) << command;
        EXPECT_EQ(g_askedIds.back(), command);
        EXPECT_TRUE(IsWindowVisible(TooltipWindow()));
        WCHAR expected[256] = {}, shown[256] = {};
        ASSERT_TRUE(GetToolbarTipText(static_cast<uint32_t>(command), WideSpan(expected)));
        GetWindowTextW(TooltipWindow(), shown, 256);
        EXPECT_EQ(std::u16string(shown), std::u16string(expected));
        // Moves the pointer well off the button, so that the tip for the next one starts afresh.
        QvHostMouseMove(r.right + 400, r.bottom + 120);
        Wait(200);
    }
    // The frame's procedure is put back while the window still exists, and then the clock is
    // released.
    SetWindowLongPtrW(MainWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_frameProc));
    QvReleaseTestClock();
}

// The pane as drawn: both toolbars, and the one row.
class ToolbarPicture : public Toolbars, public ::testing::WithParamInterface<bool> {};

TEST_P(ToolbarPicture, DrawsThePane)
{
    // Both toolbars are there from the start, so only the row has to be asked for.
    if (GetParam()) ShowToolbar(kCombinedToolbarKind, true);
    Show(ToolbarPaneWindow(), 760);
    qvtest::ExpectWindowMatchesReference(ToolbarPaneWindow(), QV_TEST_DATA_DIR "/toolbars_" +
                                                                  std::string(GetParam() ? "row" : "both") +
                                                                  "_96.png");
}

// False compares with toolbars_both_96.png and true with toolbars_row_96.png.
INSTANTIATE_TEST_SUITE_P(Layouts, ToolbarPicture, ::testing::Values(false, true));

// At 144 dots per inch: a screen of that resolution before the start.
class LargeToolbarPicture : public ToolbarPicture {
protected:
    void SetUp() override
    {
        // The screen must be set before the base class starts the program, whose toolbars are made
        // for the scale found then.
        QvHostSetScreen(1920, 1080, 144);
        ToolbarPicture::SetUp();
    }
    void TearDown() override
    {
        ToolbarPicture::TearDown();
        // The screen belongs to the host and outlives the program, so the later tests need 96 dots
        // per inch back.
        QvHostSetScreen(1280, 800, 96);
    }
};

TEST_P(LargeToolbarPicture, DrawsThePaneAtTheLargerScale)
{
    // 144 dots per inch against the usual 96 make 150 %, the scale at which the 24 pixel pictures
    // begin.
    EXPECT_EQ(ScreenScalePercent, 150);
    int32_t width = 0, height = 0;
    GetIconSize(width, height);
    EXPECT_EQ(width, 24);
    if (GetParam()) ShowToolbar(kCombinedToolbarKind, true);
    Show(ToolbarPaneWindow(), 1100);
    qvtest::ExpectWindowMatchesReference(ToolbarPaneWindow(), QV_TEST_DATA_DIR "/toolbars_" +
                                                                  std::string(GetParam() ? "row" : "both") +
                                                                  "_144.png");
}

INSTANTIATE_TEST_SUITE_P(Layouts, LargeToolbarPicture, ::testing::Values(false, true));

} // namespace
