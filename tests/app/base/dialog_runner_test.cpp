// The dialog runner on the headless host: nesting on the open-dialog
// stack, where dialogs open and what they remember, and the runner's state
// after dialogs that fail or end early.
#include "dialog_runner_fixture.h"

#include "app/base/settings_key.h"

namespace {

using qvtest::DialogRunnerTest;
using qvtest::World;

// Opens dialogs through the fixture's Run, whose callback looks at the runner's globals while the
// dialog is up: CurrentDialogWindow, OpenDialogStack, DialogPositionTable and the two placement
// flags. Once Run returns, the tests look at the same globals again, for what closing put back or
// stored. A case is set up by writing those globals or the fields of World() beforehand, so the
// order of writes and runs inside a test matters. Open dialogs are entered in the stack from index
// 1 on, so the top one stands at the index equal to the depth.
constexpr int32_t kPlain = 3001;
constexpr int32_t kQuarters = 3208;

TEST_F(DialogRunnerTest, ANestedDialogTakesTheNextEntryAndHandsTheTopBack)
{
    HWND first = nullptr;
    Run(kPlain, [&](HWND a) {
        first = a;
        EXPECT_EQ(CurrentDialogWindow, a);
        EXPECT_EQ(OpenDialogStack.depth, 1);
        EXPECT_EQ(OpenDialogStack.entries[1].window, a);
        EXPECT_EQ(OpenDialogStack.entries[1].templateId, static_cast<uint32_t>(kPlain));
        // The second dialog runs inside the first one's callback, so the first is still open and
        // keeps entry 1.
        Run(kQuarters, [&](HWND b) {
            EXPECT_EQ(CurrentDialogWindow, b);
            EXPECT_EQ(OpenDialogStack.depth, 2);
            EXPECT_EQ(OpenDialogStack.entries[2].window, b);
            EXPECT_EQ(FindOpenDialogEntry(b), &OpenDialogStack.entries[2]);
        });
        EXPECT_EQ(CurrentDialogWindow, a) << "the first dialog is on top again";
        // Closing empties the entry as well as lowering the depth, so no stale window handle stays
        // above the top.
        EXPECT_EQ(OpenDialogStack.entries[2].window, nullptr);
    });
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(CurrentDialogWindow, nullptr);
    EXPECT_EQ(OpenDialogStack.depth, 0);
    EXPECT_EQ(OpenDialogStack.entries[1].window, nullptr);
}

TEST_F(DialogRunnerTest, ADialogOpensBesideTheMainWindowThenWhereItWasLeft)
{
    // No position yet: 160 right of the main window's client origin (100),
    // 24 below the MDI client's top (140).
    Run(kPlain, [](HWND d) {
        EXPECT_EQ(WindowRect(d).left, 260);
        EXPECT_EQ(WindowRect(d).top, 164);
        // The move happens while the dialog is open, so closing has a new place to store;
        // SWP_NOSIZE makes the zero sizes count for nothing.
        SetWindowPos(d, nullptr, 400, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    });
    // Positions are stored relative to the main window, not to the screen: 400 - 100 = 300 across
    // and 300 - 100 = 200 down.
    EXPECT_EQ(DialogPositionTable[21].x, 300);
    EXPECT_EQ(DialogPositionTable[21].y, 200);
    Run(kPlain, [](HWND d) {
        EXPECT_EQ(WindowRect(d).left, 400);
        EXPECT_EQ(WindowRect(d).top, 300);
    });
    // One more toolbar row: the dialog opens lower by its height, and is
    // stored counted from the toolbars' lower edge.
    World().toolbars = 25;
    // 100 + 25 + 200 = 325 on the screen. Closing takes the same 125 off again, so the stored 200
    // does not creep with the toolbars.
    Run(kPlain, [](HWND d) { EXPECT_EQ(WindowRect(d).top, 325); });
    EXPECT_EQ(DialogPositionTable[21].y, 200);
}

TEST_F(DialogRunnerTest, ADialogAtARequestedPointIsKeptBelow60AndNotRemembered)
{
    // The slot gets a place of its own first; had the dialog used it, its left edge would be 300 +
    // 100 = 400 instead of 500.
    DialogPositionTable[21] = DialogPosition{300, 200};
    PlaceNextDialogAtPoint = 1;
    NextDialogPoint = POINT{500, 20};
    Run(kPlain, [](HWND d) {
        EXPECT_EQ(WindowRect(d).left, 500);
        EXPECT_EQ(WindowRect(d).top, 60);
        // The request is gone as soon as the dialog is open, while DialogPlacedAtPoint stays 1
        // until it has closed, and the slot's stored place is left alone.
        EXPECT_EQ(PlaceNextDialogAtPoint, 0) << "the request is used once";
        EXPECT_EQ(DialogPlacedAtPoint, 1);
    });
    EXPECT_EQ(DialogPlacedAtPoint, 0);
    EXPECT_EQ(DialogPositionTable[21].x, 300);
    EXPECT_EQ(DialogPositionTable[21].y, 200);
    Run(kPlain, [](HWND d) { EXPECT_EQ(WindowRect(d).left, 400) << "the slot's place again"; });
}

TEST_F(DialogRunnerTest, SlotsOutsideTheTableAndFarPositions)
{
    struct Case {
        const char* name;
        int32_t slot;
        bool registered;
    };
    // Slots 0 and 101 put the dialog on the stack but give it no remembered place; slot -1 keeps
    // it off the stack too.
    const Case cases[] = {{"slot 0", 0, true}, {"slot 101", 101, true}, {"slot -1", -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World().slot = c.slot;
        Run(kPlain, [&](HWND d) {
            EXPECT_EQ(CurrentDialogWindow == d, c.registered);
            EXPECT_EQ(FindOpenDialogEntry(d) != nullptr, c.registered);
            EXPECT_NE(GetDlgItem(d, kSizeGripId), nullptr) << "every placed dialog has a grip";
            EXPECT_EQ(WindowRect(d).left, 260) << "the default place";
            if (!c.registered) {
                // Proposes a width 50 smaller. A layout with a minimum size could push the edge
                // back out, so an unchanged right edge shows that none was applied.
                RECT r = WindowRect(d);
                r.right -= 50;
                RECT asked = r;
                EXPECT_FALSE(LayoutDialogControls(d, WMSZ_RIGHT, r)) << "no layout, no minimum size";
                EXPECT_EQ(r.right, asked.right);
            }
        });
        // Checked after the dialog has closed: closing wrote to no entry, not even to index 0,
        // which exists in the table.
        for (const DialogPosition& p : DialogPositionTable) EXPECT_EQ(p.x, kNoDialogPosition);
    }
    // A remembered place far off the screen is brought back onto it.
    World().slot = 22;
    DialogPositionTable[22] = DialogPosition{5000, 5000};
    Run(kPlain, [](HWND d) {
        const RECT r = WindowRect(d);
        // The screen is 1600 by 1000, matching the centre of 800 and 500 in the next test; the
        // right and bottom edges may reach one past it.
        EXPECT_LE(r.right, 1601);
        EXPECT_LE(r.bottom, 1001);
        EXPECT_GE(r.left, 0);
    });
}

TEST_F(DialogRunnerTest, BeforeTheMainWindowADialogIsCentredAndNotLaidOut)
{
    World().main = nullptr;
    Run(kPlain, [](HWND d) {
        const RECT r = WindowRect(d);
        // Both edges count towards the size here. With right - left = 200 the width is 201, half
        // of it is 100, and the left edge is expected at 700.
        const int32_t width = r.right - r.left + 1;
        const int32_t height = r.bottom - r.top + 1;
        EXPECT_EQ(r.left, 800 - width / 2);
        EXPECT_EQ(r.top, 500 - height / 2 - 80);
        EXPECT_EQ(GetDlgItem(d, kSizeGripId), nullptr);
        RECT proposed = r;
        proposed.right += 20;
        EXPECT_FALSE(LayoutDialogControls(d, WMSZ_RIGHT, proposed));
    });
}

TEST_F(DialogRunnerTest, AFailedOrShortDialogLeavesTheRunnerSound)
{
    // A template the library lacks: the failure value, with the stack and
    // the status text put back.
    EXPECT_EQ(RunDialog(World().main, qvtest::RunnerTestDialog, 3999, 1, 0), -1);
    EXPECT_EQ(OpenDialogStack.depth, 0);
    EXPECT_EQ(CurrentDialogWindow, nullptr);
    // An ASSERT, because the next lines index both entries.
    ASSERT_EQ(World().status.size(), 2u);
    EXPECT_EQ(World().status[0], (std::pair<uint32_t, int32_t>{0, 1}));
    EXPECT_EQ(World().status[1], (std::pair<uint32_t, int32_t>{1600, 7})) << "the state it replaced";

    // A dialog that ends inside its own WM_INITDIALOG.
    World().endAtInit = true;
    QvAnswerDialog(kPlain);
    QvAnswerCancel();
    EXPECT_EQ(RunDialog(World().main, qvtest::RunnerTestDialog, kPlain, 0, 0), 7);
    // Answers that are still queued would otherwise reach the next dialog that runs.
    QvClearDialogAnswers();
    EXPECT_EQ(OpenDialogStack.depth, 0);
    EXPECT_EQ(CurrentDialogWindow, nullptr);
    EXPECT_EQ(OpenDialogStack.entries[1].window, nullptr);
    // The default place of 260, 164 less the origin of 100, 100. Ending during initialization
    // still goes through the storing step.
    EXPECT_EQ(DialogPositionTable[21].x, 160) << "stored where it was placed";
    EXPECT_EQ(DialogPositionTable[21].y, 64);
}

TEST_F(DialogRunnerTest, NestingPastFifteenLevelsOnlyLosesTheLayout)
{
    // Sets the depth by hand instead of opening fifteen dialogs, so entries 1 to 15 hold no
    // windows.
    OpenDialogStack.depth = 15;
    Run(kPlain, [](HWND d) {
        EXPECT_EQ(OpenDialogStack.depth, 16);
        EXPECT_EQ(CurrentDialogWindow, d);
        // Level 16 has no entry to be found in, yet CurrentDialogWindow still names the dialog.
        EXPECT_EQ(FindOpenDialogEntry(d), nullptr);
        EXPECT_EQ(WindowRect(d).left, 260) << "placed as usual";
    });
    EXPECT_EQ(OpenDialogStack.depth, 15);
    EXPECT_EQ(CurrentDialogWindow, nullptr) << "entry 15 holds no window";
    // The depth was raised by hand, so no closing dialog brings it back to 0.
    OpenDialogStack.depth = 0;
}

TEST_F(DialogRunnerTest, TheStartUpResetsClearTheStackThePlacementAndThePositions)
{
    OpenDialogStack.depth = 3;
    OpenDialogStack.entries[2].window = World().main;
    OpenDialogStack.entries[2].firstLayout = 1;
    CurrentDialogWindow = World().main;
    PlaceNextDialogAtPoint = 1;
    DialogPlacedAtPoint = 1;
    // Marks the entries at 0 and 100, so a reset that skips either end of that range shows.
    DialogPositionTable[0] = DialogPosition{1, 2};
    DialogPositionTable[100] = DialogPosition{3, 4};
    InitControlsModule();
    EXPECT_EQ(OpenDialogStack.depth, 0);
    EXPECT_EQ(CurrentDialogWindow, nullptr);
    EXPECT_EQ(PlaceNextDialogAtPoint, 0);
    EXPECT_EQ(DialogPlacedAtPoint, 0);
    InstallDialogMessageHook();
    // Positions and stack entries are looked at after the hook is installed, the depth and
    // placement flags already after InitControlsModule.
    for (const DialogPosition& p : DialogPositionTable) {
        EXPECT_EQ(p.x, kNoDialogPosition);
        EXPECT_EQ(p.y, kNoDialogPosition);
    }
    EXPECT_EQ(OpenDialogStack.entries[2].window, nullptr);
    EXPECT_EQ(OpenDialogStack.entries[2].firstLayout, 0);
    ExitControlsModule();
}

TEST_F(DialogRunnerTest, AStartUpWindowIsCentredOverTheMainWindowsLastPlace)
{
    HWND splash = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    struct Case {
        const char* name;
        int32_t windowx, windoww; // -1: not stored
        bool shift;
        int32_t x;
    };
    // With a stored place the splash is centred over it: 300 + 800 / 2 - 400 / 2 = 500. Otherwise
    // it is centred on the screen: (1600 - 400) / 2 = 600. In the last case 1500 + 400 - 200 =
    // 1700 is pulled back to 1600 - 400 = 1200.
    const Case cases[] = {
        {"nothing stored", -1, -1, false, 600},
        {"the main window's last place", 300, 800, false, 500},
        {"Shift held", 300, 800, true, 600},
        {"only the left edge known", 300, -1, false, 600},
        {"off the screen", 1500, 800, false, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings are written in each case, -1 included, so the values of the case before do
        // not carry over.
        WriteSettingInt(WideView(u"windowx"), c.windowx);
        WriteSettingInt(WideView(u"windoww"), c.windoww);
        if (c.shift) QvHostKey(VK_SHIFT, TRUE);
        RestoreMainWindowPosition(splash);
        // Released at once, or the following cases would run with Shift held.
        if (c.shift) QvHostKey(VK_SHIFT, FALSE);
        EXPECT_EQ(WindowRect(splash).left, c.x);
        EXPECT_EQ(WindowRect(splash).top, 350);
    }
    DestroyWindow(splash);
}

} // namespace
