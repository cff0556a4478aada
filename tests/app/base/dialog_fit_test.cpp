// Dialogs that open where they can be seen whole and without holes: a
// dialog opened at a clicked point near the main window's right or bottom
// edge comes back inside the main window, and a dialog whose row of
// controls was taken away closes the band up and keeps its new size as the
// least it can be made.
#include "dialog_runner_fixture.h"

#include <algorithm>

namespace {

using qvtest::DialogRunnerTest;
using qvtest::World;

constexpr int32_t kPlain = 3001;
constexpr int kPlainEdit = 7305;

// The main window of the fixture spans (100, 100) to (1100, 800).
TEST_F(DialogRunnerTest, ADialogOpenedAtAPointStaysInsideTheMainWindow)
{
    const struct
    {
        const char* name;
        POINT point;
        bool movedLeft, movedUp;
    } cases[] = {
        {"well inside", {300, 400}, false, false},
        {"near the right edge", {1050, 400}, true, false},
        {"near the bottom right corner", {1090, 795}, true, true},
        {"right of the main window", {1400, 400}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceNextDialogAtPoint = 1;
        NextDialogPoint = c.point;
        Run(kPlain, [&](HWND d) {
            const RECT r = WindowRect(d);
            EXPECT_GE(r.left, 100);
            EXPECT_LE(r.right, 1100) << "no part of it beyond the frame's right edge";
            EXPECT_LE(r.bottom, 800) << "nor below its bottom edge";
            EXPECT_EQ(r.left == c.point.x, !c.movedLeft);
            const int height = r.bottom - r.top;
            EXPECT_EQ(r.top == std::max<LONG>(60, c.point.y - height - 1 + 60), !c.movedUp);
        });
    }
    // A dialog placed by its slot or by default is not moved by this.
    DialogPositionTable[21] = DialogPosition{1100, 200};
    Run(kPlain,
        [](HWND d) { EXPECT_EQ(WindowRect(d).left, 1200) << "the slot's place, on the screen"; });
}

TEST_F(DialogRunnerTest, AClosedBandMovesTheControlsBelowItUpAndShortensTheDialog)
{
    Run(kPlain, [this](HWND d) {
        const RECT before = WindowRect(d);
        const RECT edit = ItemRect(d, kPlainEdit);
        const RECT ok = ItemRect(d, IDOK);
        const RECT grip = ItemRect(d, kSizeGripId);
        const int band = 20;
        CloseDialogBand(d, edit.bottom + 2, band);
        const RECT after = WindowRect(d);
        EXPECT_EQ(after.top, before.top);
        EXPECT_EQ(after.bottom, before.bottom - band);
        EXPECT_EQ(ItemRect(d, kPlainEdit).top, edit.top) << "above the band nothing moves";
        EXPECT_EQ(ItemRect(d, IDOK).top, ok.top - band);
        EXPECT_EQ(ItemRect(d, IDCANCEL).top, ok.top - band);
        EXPECT_EQ(ItemRect(d, kSizeGripId).bottom, grip.bottom - band)
            << "the grip stays in the corner";
        RECT client{};
        GetClientRect(d, &client);
        EXPECT_LE(ItemRect(d, IDOK).bottom, client.bottom);
        // The new size is the least the dialog keeps to, and growing from it
        // moves the buttons along.
        RECT smaller = after;
        smaller.bottom -= 30;
        EXPECT_EQ(Step(d, WMSZ_BOTTOM, smaller).bottom, after.bottom);
        Step(d, WMSZ_BOTTOM, Wider(after, 0, 10));
        EXPECT_EQ(ItemRect(d, IDOK).top, ok.top - band + 10);
        // No band, nothing changes.
        const RECT now = WindowRect(d);
        CloseDialogBand(d, 0, 0);
        EXPECT_EQ(WindowRect(d).bottom, now.bottom);
    });
}

} // namespace
