// The split view: the band of accepted split positions, the command that
// splits after the first two visible columns and closes again, the right
// pane's first column and the unchanged current cell, the drag of the
// splitter box (kept within the window, its track drawn reversibly, a click
// without moving), a stored position that this window cannot show, and the
// picture of a split window.
#include "app/worksheet/column_properties.h"
#include "app/worksheet/entry_bar.h"
#include "app/worksheet/split_view.h"
#include "common/window_picture.h"
#include "tests/app/worksheet/window_parts_fixture.h"

namespace worksheet_test {
namespace {

class SplitView : public WindowPartsTest {
protected:
    static int32_t Cw() { return DataWin.metrics.charWidth; }
    static int32_t W0() { return GetRowHeaderWidth(DataWin.leftPane); }
    static int32_t Cx() { return GetSystemMetrics(SM_CXVSCROLL); }
    static void Press(int32_t x) { SendMessageW(DataWin.splitterBox, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 2)); }
    static void Move(int32_t x)
    {
        SendMessageW(DataWin.splitterBox, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(x), 2));
    }
    static void Release(int32_t x)
    {
        SendMessageW(DataWin.splitterBox, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(x), 2));
    }
    static void Drag(int32_t from, int32_t to)
    {
        Press(from);
        Move(to);
        Release(to);
    }
};

TEST_F(SplitView, OnlyPositionsWithinTheBandSplit)
{
    ASSERT_NE(Open(), nullptr);
    int32_t low = 0, high = 0;
    ASSERT_TRUE(GetSplitBand(low, high));
    ASSERT_GT(Cw(), 0);
    EXPECT_EQ(low, W0() + Cw());
    EXPECT_EQ(high, ClientWidth() - Cx() - 4 - Cw());
    struct Case {
        int32_t x;
        bool split;
    };
    const Case cases[] = {{-1, false}, {low - 1, false}, {low, true}, {(low + high) / 2, true},
                          {high, true}, {high + 1, false}, {32000, false}};
    for (const Case& k : cases) {
        SetSplitPosition(k.x);
        EXPECT_EQ(DataWin.rightPane != nullptr, k.split) << k.x;
        EXPECT_EQ(DocumentSplitOn, k.split) << k.x;
        EXPECT_EQ(DocumentSplitPosition, k.split ? k.x : ClientWidth() - Cx()) << k.x;
        EXPECT_TRUE(DataWin.leftPaneActive);
        SetSplitPosition(-1);
    }
}

TEST_F(SplitView, TheCommandSplitsAfterTwoColumnsKeepingTheCurrentCellAndClosesAgain)
{
    ASSERT_NE(Open(), nullptr);
    DataWin.view.left = {3, 4};
    DataWin.view.right = {0, 7};
    SetColumnWidth(3, 6);
    SetColumnWidth(4, 8);
    SendMessageW(DataWin.dataWindow, kSplitMessage, 0, 0);
    ASSERT_NE(DataWin.rightPane, nullptr);
    const int32_t x = (6 + 8 + 2) * Cw() + W0();
    EXPECT_EQ(DocumentSplitPosition, x);
    // Column 5 is the first whose left edge lies at or right of the split.
    EXPECT_EQ(DataWin.view.right.firstColumn, 5);
    EXPECT_EQ(DataWin.view.right.firstColumn + DataWin.view.right.columnOffset, 7);
    EXPECT_EQ(CurrentCellColumn(), 7);
    // The panes meet at the splitter box.
    EXPECT_EQ(ChildRect(DataWin.leftPane).right, x);
    EXPECT_EQ(ChildRect(DataWin.splitterBox).left, x);
    EXPECT_EQ(ChildRect(DataWin.rightPane).left, x + 4);
    DataWin.leftPaneActive = false;
    SendMessageW(DataWin.splitterBox, WM_LBUTTONDBLCLK, 0, 0);
    EXPECT_EQ(DataWin.rightPane, nullptr);
    EXPECT_FALSE(DocumentSplitOn);
    EXPECT_TRUE(DataWin.leftPaneActive);
    EXPECT_EQ(DocumentSplitPosition, ClientWidth() - Cx());
    EXPECT_EQ(CurrentCellColumn(), 7);
}

TEST_F(SplitView, TwoColumnsWiderThanTheBandLeaveTheViewUnsplit)
{
    ASSERT_NE(Open(), nullptr);
    SetColumnWidth(0, 80);
    SetColumnWidth(1, 80);
    ToggleSplitView();
    EXPECT_EQ(DataWin.rightPane, nullptr);
    EXPECT_FALSE(DocumentSplitOn);
}

TEST_F(SplitView, TheRightPanesFirstColumnStaysInTheSheet)
{
    ASSERT_NE(Open(), nullptr);
    DataWin.view.left = {kSheetColumns - 2, 1};
    DataWin.view.right = {0, kSheetColumns - 1};
    int32_t low = 0, high = 0;
    ASSERT_TRUE(GetSplitBand(low, high));
    SetSplitPosition(high);
    ASSERT_NE(DataWin.rightPane, nullptr);
    EXPECT_GE(DataWin.view.right.firstColumn, 0);
    EXPECT_LE(DataWin.view.right.firstColumn, kSheetColumns - 1);
    EXPECT_EQ(DataWin.view.right.firstColumn + DataWin.view.right.columnOffset, kSheetColumns - 1);
}

// A document's position may come from a wider window or a damaged file.
TEST_F(SplitView, AStoredPositionOutsideTheBandOpensTheViewUnsplit)
{
    const int16_t positions[] = {-300, 0, 5, 630, 32767};
    for (int16_t position : positions) {
        DocumentSplitPosition = position;
        DocumentSplitOn = true;
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(DataWin.rightPane, nullptr) << position;
        EXPECT_FALSE(DocumentSplitOn) << position;
        RECT left = ChildRect(DataWin.leftPane);
        EXPECT_GT(left.right - left.left, W0()) << position;
        DestroyWindow(DataWin.dataWindow);
    }
    DocumentSplitPosition = 300;
    DocumentSplitOn = true;
    ASSERT_NE(Open(), nullptr);
    ASSERT_NE(DataWin.rightPane, nullptr);
    EXPECT_EQ(ChildRect(DataWin.leftPane).right, 300);
    // The document's next open applies its own split again.
    DocumentSplitOn = false;
    SendMessageW(DataWin.dataWindow, 32771, 0, 0);
    EXPECT_EQ(DataWin.rightPane, nullptr);
}

TEST_F(SplitView, ADragIsKeptWithinTheWindowAndDecidesBySplitOrNot)
{
    ASSERT_NE(Open(), nullptr);
    const int32_t right = ClientWidth() - Cx() - 3;
    // Unsplit, the drag starts at the right edge; left by at most a character
    // the position is outside the band, so the view stays unsplit.
    Drag(2, 2 - Cw());
    EXPECT_EQ(DataWin.rightPane, nullptr);
    EXPECT_EQ(DocumentSplitPosition, ClientWidth() - Cx());
    Drag(2, -250);
    ASSERT_NE(DataWin.rightPane, nullptr);
    EXPECT_EQ(DocumentSplitPosition, right - 250);
    EXPECT_EQ(ChildRect(DataWin.leftPane).right, right - 250);
    // Far to the left the drag stops beside the row numbers, which is
    // outside the band: the split closes.
    Press(0);
    Move(-5000);
    EXPECT_EQ(SplitterDragBase() + SplitterDragDelta(), W0() + 1);
    Move(5000);
    EXPECT_EQ(SplitterDragBase() + SplitterDragDelta(), right);
    Move(-5000);
    Release(-5000);
    EXPECT_EQ(DataWin.rightPane, nullptr);
    EXPECT_FALSE(IsSplitterDragging());
}

TEST_F(SplitView, AClickWithoutMovingPutsTheSplitUnderThePointer)
{
    ASSERT_NE(Open(), nullptr);
    SetSplitPosition(300);
    ASSERT_NE(DataWin.rightPane, nullptr);
    Press(3);
    Release(3);
    EXPECT_EQ(DocumentSplitPosition, 303);
    Press(0);
    Release(0);
    EXPECT_EQ(DocumentSplitPosition, 303);
    ASSERT_NE(DataWin.rightPane, nullptr);
}

TEST_F(SplitView, TheDragTrackIsDrawnAndTakenAwayByInversion)
{
    ASSERT_NE(Open(), nullptr);
    SetSplitPosition(300);
    LayoutDataWindow(DataWin.dataWindow);
    UpdateWindow(DataWin.dataWindow);
    HDC dc = GetDC(DataWin.dataWindow);
    const int32_t y = GetEntryBarHeight() + 40;
    const COLORREF before = GetPixel(dc, 301, y);
    Press(1);
    EXPECT_NE(GetPixel(dc, 301, y), before);
    Release(1);
    EXPECT_EQ(GetPixel(dc, 301, y), before);
    ReleaseDC(DataWin.dataWindow, dc);
}

// Reviewed by eye: two panes with the splitter bar between them, one row
// scroll bar at the right, the left pane's column scroll bar below it.
TEST_F(SplitView, TheSplitWindowsPicture)
{
    DataWindowSettings.width = 420;
    DataWindowSettings.height = 260;
    DocumentSplitPosition = 200;
    DocumentSplitOn = true;
    ASSERT_NE(Open(), nullptr);
    ASSERT_NE(DataWin.rightPane, nullptr);
    UpdateWindow(DataWin.dataWindow);
    qvtest::ExpectWindowMatchesReference(DataWin.dataWindow, QV_TEST_DATA_DIR "/data_window_split.png");
}

} // namespace
} // namespace worksheet_test
