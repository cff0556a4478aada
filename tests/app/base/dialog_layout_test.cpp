// The layout of resizable dialogs of the test templates: item rectangles
// after sizing steps, checked against what the rules promise.
#include "dialog_runner_fixture.h"

#include "platform/common_controls.h"

namespace {

using qvtest::DialogRunnerTest;
using qvtest::World;

// Opens dialogs from the test templates, sizes them and compares their items with a snapshot taken
// at opening. Most of the work happens in a lambda that the fixture calls while the dialog is
// open: take the outer rectangle and the items, size the dialog with Step, SetWindowPos or the
// mouse, then call ExpectChanges. The snapshot is not renewed between steps, so expected numbers
// are totals since the opening and not the effect of the last step. The mirroring test makes its
// own plain windows and calls the item functions directly.
constexpr int32_t kPlain = 3001;
constexpr int32_t kQuarters = 3208;
constexpr int32_t kHalves = 3400;
constexpr int32_t kDivider = 3401;
constexpr int32_t kTabs = 3249;
// Used for a page created inside the kTabs dialog, not for a dialog that is run by itself.
constexpr int32_t kPage = 3500;

// An item's rectangle in its dialog's client coordinates.
RECT ItemOf(HWND dialog, int id)
{
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    // A RECT has the layout of two POINTs, so a count of 2 converts both corners from screen
    // coordinates in one call.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Differences from the snapshot, with size kept apart from position: an item that only moves by 30
// is {id, 30, 0, 0, 0}. A row of zeros is a check too, that the item stays as it was.
struct Change {
    int id;
    int dx, dy, dwidth, dheight; // of the item's rectangle
};

void ExpectChanges(HWND dialog, const std::vector<std::pair<int, RECT>>& before, const std::vector<Change>& changes)
{
    for (const Change& c : changes) {
        SCOPED_TRACE(testing::Message() << "item " << c.id);
        // Stays all zero when the id is not in the snapshot, so each id in the changes must also
        // be given to Items.
        RECT was{};
        for (const auto& [id, r] : before)
            if (id == c.id) was = r;
        RECT r = ItemOf(dialog, c.id);
        EXPECT_EQ(r.left - was.left, c.dx);
        EXPECT_EQ(r.top - was.top, c.dy);
        EXPECT_EQ((r.right - r.left) - (was.right - was.left), c.dwidth);
        EXPECT_EQ((r.bottom - r.top) - (was.bottom - was.top), c.dheight);
    }
}

// In screen coordinates and with the frame, which is the form WM_SIZING proposes and SetWindowPos
// takes.
RECT Outer(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

class DialogLayoutTest : public DialogRunnerTest {
protected:
    static std::vector<std::pair<int, RECT>> Items(HWND dialog, std::vector<int> ids)
    {
        std::vector<std::pair<int, RECT>> found;
        for (int id : ids) found.push_back({id, ItemRect(dialog, id)});
        return found;
    }
};

TEST_F(DialogLayoutTest, TheDialogKeepsItsOpeningSizeAndItsControlsComeBack)
{
    Run(kPlain, [](HWND d) {
        const RECT opening = Outer(d);
        const auto before = Items(d, {1, 2, 7305, kSizeGripId});
        Step(d, WMSZ_BOTTOMRIGHT, Wider(opening, 30, 12));
        ExpectChanges(d, before, {{1, 30, 12, 0, 0}, {2, 30, 12, 0, 0}, {kSizeGripId, 30, 12, 0, 0}});
        // Dragged inward past the opening size: the opening edges come back.
        const RECT kept = Step(d, WMSZ_BOTTOMRIGHT, Wider(opening, -40, -20));
        // Step returns the rectangle as the layout left it. The proposal was 40 narrower and 20
        // lower in height than the opening, and both edges have been put back.
        EXPECT_EQ(kept.right, opening.right);
        EXPECT_EQ(kept.bottom, opening.bottom);
        ExpectChanges(d, before, {{1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {7305, 0, 0, 0, 0}});
        // From the left edge the growth counts the same way.
        RECT fromLeft = opening;
        fromLeft.left -= 10;
        Step(d, WMSZ_LEFT, fromLeft);
        // Positions are in client coordinates, whose origin moved left with the edge. The width
        // grew by 10, so item 1 again lies 10 further from the origin and 7305 is 10 wider, as in
        // a drag of the right edge.
        ExpectChanges(d, before, {{1, 10, 0, 0, 0}, {7305, 0, 0, 10, 0}});
    });
}

TEST_F(DialogLayoutTest, QuartersAndHalvesGrowOnlyByEvenSteps)
{
    Run(kQuarters, [](HWND d) {
        const RECT opening = Outer(d);
        const auto before = Items(d, {1, 7165, 8622, 32005, 32006, 7195, 7166});
        const RECT refused = Step(d, WMSZ_RIGHT, Wider(opening, 1));
        EXPECT_EQ(refused.right, opening.right) << "a one-pixel step is refused";
        ExpectChanges(d, before, {{1, 0, 0, 0, 0}});
        Step(d, WMSZ_RIGHT, Wider(opening, 4));
        EXPECT_EQ(Outer(d).right, opening.right + 4);
        // Of the 4 pixels a quarter is 1 and a half is 2. Item 7165 grows by one quarter, 8622
        // moves by one and grows by one, and 7195 moves by a half and grows by the other half, so
        // its right edge travels the full 4 with item 1.
        ExpectChanges(d, before,
                      {{1, 4, 0, 0, 0},
                       {7165, 0, 0, 1, 0},
                       {8622, 1, 0, 1, 0},
                       {32006, 1, 0, 0, 0},
                       {32005, 2, 0, 0, 0},
                       {7195, 2, 0, 2, 0},
                       {7166, 2, 0, 2, 0}});
        // A drag's odd pixel waits for the next one.
        EXPECT_EQ(Step(d, WMSZ_RIGHT, Wider(opening, 5)).right, opening.right + 4);
        // The dialog stands at the opening width plus 4, because the step to plus 5 was refused.
        // Plus 6 is therefore an even step of 2 and goes through, for a total of 6.
        Step(d, WMSZ_RIGHT, Wider(opening, 6));
        ExpectChanges(d, before, {{1, 6, 0, 0, 0}});
    });
}

TEST_F(DialogLayoutTest, TheHeightIsSharedBetweenTheTwoParts)
{
    Run(kHalves, [](HWND d) {
        const RECT opening = Outer(d);
        const auto before = Items(d, {7024, 8548, 8506, 1});
        // The change is refused as a whole and not rounded down to 6: the bottom edge returns to
        // the opening one.
        const RECT refused = Step(d, WMSZ_BOTTOM, Wider(opening, 0, 7));
        EXPECT_EQ(refused.bottom, opening.bottom) << "an odd height change is refused";
        // Each part gets 5 of the 10 pixels. Item 7024 grows by 5, 8548 moves down by 5, and 8506
        // moves by 5 and grows by 5, so its bottom edge keeps pace with item 1, which moves by 10.
        Step(d, WMSZ_BOTTOM, Wider(opening, 0, 10));
        ExpectChanges(d, before,
                      {{7024, 0, 0, 0, 5}, {8548, 0, 5, 0, 0}, {8506, 0, 5, 0, 5}, {1, 0, 10, 0, 0}});
    });
}

TEST_F(DialogLayoutTest, ItemsRightOfTheDividerAndAboveItsEndFollowTheWidth)
{
    Run(kDivider, [](HWND d) {
        const RECT opening = Outer(d);
        const auto before = Items(d, {9001, 9002, 9003, 8531, 1});
        Step(d, WMSZ_BOTTOMRIGHT, Wider(opening, 10, 6));
        // Items 9001 and 8531 take the 10 pixels of width as a move, while 9002 and 9003 stay. The
        // 6 pixels of height lengthen 8531 and move item 1 down, so their lower edges travel
        // alike.
        ExpectChanges(d, before,
                      {{9001, 10, 0, 0, 0}, {9002, 0, 0, 0, 0}, {9003, 0, 0, 0, 0}, {8531, 10, 0, 0, 6},
                       {1, 10, 6, 0, 0}});
    });
}

TEST_F(DialogLayoutTest, AMaximisedOrMovedDialogIsLaidOutByItsSizeChangeAlone)
{
    Run(kPlain, [](HWND d) {
        const RECT opening = Outer(d);
        const auto before = Items(d, {1, 7305});
        // Moved only: nothing to lay out; the next step counts from the new
        // place.
        SetWindowPos(d, nullptr, opening.left + 50, opening.top + 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // Read again after the move: a step built on the opening rectangle would propose going
        // back to the old place as well as growing.
        RECT moved = Outer(d);
        Step(d, WMSZ_RIGHT, Wider(moved, 6));
        ExpectChanges(d, before, {{1, 6, 0, 0, 0}});
        // All edges at once, as a maximise reports it through WM_SIZE.
        SetWindowPos(d, nullptr, 0, 0, 900, 700, SWP_NOZORDER);
        // Counted from the opening size although the dialog is already 6 wider, because the
        // snapshot holds the opening positions.
        const int32_t dx = 900 - (opening.right - opening.left);
        const int32_t dy = 700 - (opening.bottom - opening.top);
        ExpectChanges(d, before, {{1, dx, dy, 0, 0}});
    });
}

TEST_F(DialogLayoutTest, ATabPageGrowsWithItsDialogAndIsToldToLayItselfOut)
{
    Run(kTabs, [](HWND d) {
        HWND page = CreateLanguageTabbedDialog(d, kPage, 7306, qvtest::RunnerTestPage);
        ASSERT_NE(page, nullptr);
        // Makes the page the current one, as the next line checks, before any sizing takes place.
        InitTabPage(page, GetDlgItem(d, 7306), false);
        EXPECT_EQ(CurrentTabPage, page);
        const RECT opening = Outer(d);
        RECT pageBefore = Outer(page);
        const RECT edit = ItemOf(page, 7093);
        const RECT note = ItemOf(page, 8538);
        Step(d, WMSZ_BOTTOMRIGHT, Wider(opening, 20, 8));
        const RECT pageAfter = Outer(page);
        // The drag leaves the dialog's left and top edges in place, so a shift of the page's right
        // edge by 20 on the screen is growth by 20.
        EXPECT_EQ(pageAfter.right - pageBefore.right, 20);
        EXPECT_EQ(pageAfter.bottom - pageBefore.bottom, 8);
        EXPECT_EQ(ItemOf(page, 7093).right - edit.right, 20);
        EXPECT_EQ(ItemOf(page, 8538).top - note.top, 8);
        // Told once for the step, although Step first sends WM_SIZING and then applies the
        // rectangle with SetWindowPos, which reports a size change of its own.
        EXPECT_EQ(World().pageHeard.size(), 1u);
    });
}

TEST_F(DialogLayoutTest, AGripDraggedWithTheMouseLaysTheDialogOut)
{
    Run(kPlain, [](HWND d) {
        const RECT opening = Outer(d);
        const auto before = Items(d, {1});
        const RECT grip = Outer(GetDlgItem(d, kSizeGripId));
        // Its corner, clear of the buttons beside it.
        const POINT at{grip.right - 3, grip.bottom - 3};
        QvHostMouseMove(at.x, at.y);
        QvHostMouseButton(QV_MOUSE_LEFT, TRUE);
        // The button press has to be dealt with before the pointer moves, so that the moves below
        // belong to a sizing drag.
        QvHostRunPending();
        QvHostMouseMove(at.x + 30, at.y + 10);
        EXPECT_EQ(Outer(d).right, opening.right + 30);
        // Inward past the opening size: the layout writes the opening
        // rectangle back in WM_SIZING and the loop applies it.
        QvHostMouseMove(at.x - 60, at.y - 40);
        const RECT kept = Outer(d);
        EXPECT_EQ(kept.right, opening.right);
        EXPECT_EQ(kept.bottom, opening.bottom);
        // Pointer positions are counted from the point of the grab, not from the last move. After
        // the pull to -60 this one gives the opening width plus 20.
        QvHostMouseMove(at.x + 20, at.y + 10);
        QvHostMouseButton(QV_MOUSE_LEFT, FALSE);
        QvHostRunPending();
        EXPECT_EQ(Outer(d).right, opening.right + 20);
        ExpectChanges(d, before, {{1, 20, 10, 0, 0}});
    });
}

TEST_F(DialogLayoutTest, ADialogDestroyedDuringItsOwnLayoutLeavesTheRunnerSound)
{
    // Set before the dialog runs; the page's procedure reads it when it gets the layout message
    // and then destroys its parent.
    World().pageDestroysDialog = true;
    Run(kTabs, [](HWND d) {
        HWND page = CreateLanguageTabbedDialog(d, kPage, 7306, qvtest::RunnerTestPage);
        ASSERT_NE(page, nullptr);
        InitTabPage(page, GetDlgItem(d, 7306), false);
        SetWindowPos(d, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        RECT proposed = Wider(Outer(d), 20, 8);
        // Called directly and not through Step, which would go on using the dialog after it is
        // gone. False is the answer when the dialog did not survive its layout.
        EXPECT_FALSE(LayoutDialogControls(d, WMSZ_BOTTOMRIGHT, proposed));
        EXPECT_FALSE(IsWindow(d));
    });
    // The dialog vanished before the queued cancel could be used, so that answer is still waiting
    // and has to be dropped.
    QvClearDialogAnswers();
    EXPECT_EQ(OpenDialogStack.depth, 0);
    EXPECT_EQ(CurrentDialogWindow, nullptr);
    EXPECT_EQ(OpenDialogStack.entries[1].window, nullptr);
    // The dialog stood at (300, 200) and the main window is at (100, 100), so the stored place is
    // (200, 100). Index 21 is the slot the fixture gives its dialog procedure.
    EXPECT_EQ(DialogPositionTable[21].x, 200) << "stored as it went";
    EXPECT_EQ(DialogPositionTable[21].y, 100);
}

TEST_F(DialogLayoutTest, InAMirroredDialogItemsMoveAwayFromTheMirroredOrigin)
{
    struct Case {
        const char* name;
        DWORD exStyle;
        int screenShift; // of the item's left edge, for a move by 10
    };
    const Case cases[] = {{"left to right", 0, 10}, {"right to left", WS_EX_LAYOUTRTL, -10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND dialog = CreateWindowExW(c.exStyle, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                                      nullptr, nullptr, nullptr);
        // In a mirrored parent the x of 20 counts from the right edge, which is why the same move
        // shows the opposite sign on the screen.
        HWND item = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 20, 30, 60, 20, dialog,
                                    reinterpret_cast<HMENU>(9001), nullptr, nullptr);
        const RECT before = Outer(item);
        MoveDialogItemBy(dialog, 10, 5, 9001, kMoveAcross | kMoveDown);
        GrowDialogItem(dialog, 4, 2, 9001);
        const RECT after = Outer(item);
        // Left to right the left edge shifts by 10 and growth leaves it alone. Right to left the
        // move gives -10 and the 4 pixels of growth also go left, so the shift is -14.
        EXPECT_EQ(after.left - before.left, c.screenShift - (c.exStyle ? 4 : 0)) << "grown toward the reading end";
        EXPECT_EQ(after.top - before.top, 5);
        // The item started 60 wide and 20 high; growth by 4 and 2 makes it 64 by 22 in both
        // directions.
        EXPECT_EQ(after.right - after.left, 64);
        EXPECT_EQ(after.bottom - after.top, 22);
        MoveDialogItemBy(dialog, 10, 5, 9002, kMoveAcross) /* no such item: nothing happens */;
        DestroyWindow(dialog);
    }
}

} // namespace
