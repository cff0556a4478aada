// The grid's mouse in a started program, played through the host's input
// calls and the test clock: the size hint's texts, sizing a column (1 to 80
// characters, no undo step for the old edge, several selected columns at
// once), the auto-scroll delays and ticks, the headers' selections (the
// names' row starts no drag), plain clicks and drags, and pointers far off
// the grid that never put the selection outside the sheet.
#include "app/base/sheet_dimensions.h"
#include "app/document/data_selection.h"
#include "app/shell/status_bar.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/entry_bar.h"
#include "app/worksheet/grid_mouse.h"
#include "platform/testing.h"
#include "tests/app/worksheet/window/cell_editing_fixture.h"

namespace editing_test {
namespace {

class GridMouse : public CellEditingTest
{
protected:
    void SetUp() override
    {
        CellEditingTest::SetUp();
        // Wide enough for a column of 80 characters beside the row numbers.
        SetWindowPos(window_, nullptr, 0, 0, 1500, 500, SWP_NOZORDER | SWP_NOMOVE);
        QvHostRunPending();
        QvSetTestClock(1000, nullptr);
        charW_ = DataWin.metrics.charWidth;
        rowH_ = DataWin.metrics.rowHeight;
        top_ = GetEntryBarHeight();
        numbers_ = GetRowHeaderWidth(pane_);
        RECT client{};
        GetClientRect(pane_, &client);
        width_ = client.right;
        height_ = client.bottom;
        ASSERT_GT(charW_, 0);
        ASSERT_GT(width_, numbers_ + 82 * charW_);
    }
    void TearDown() override
    {
        QvHostMouseButton(QV_MOUSE_LEFT, FALSE);
        QvHostRunPending();
        QvReleaseTestClock();
        CellEditingTest::TearDown();
    }
    // Pane client points, played as the user's pointer.
    void MoveTo(int32_t x, int32_t y)
    {
        POINT p{x, y};
        ClientToScreen(pane_, &p);
        QvHostMouseMove(p.x, p.y);
        QvHostRunPending();
    }
    // The clock stands still: a press follows the last one after the double
    // click time, so that it is a press of its own.
    void Press(int32_t x, int32_t y)
    {
        Wait(1000);
        MoveTo(x, y);
        QvHostMouseButton(QV_MOUSE_LEFT, TRUE);
        QvHostRunPending();
    }
    void Release()
    {
        QvHostMouseButton(QV_MOUSE_LEFT, FALSE);
        QvHostRunPending();
    }
    void Wait(ULONGLONG ms)
    {
        QvAdvanceTestClock(ms);
        QvHostRunPending();
    }
    // The middle of a cell shown from the first column and row 1.
    int32_t CellX(int32_t column) const
    {
        int32_t x = numbers_;
        for (int32_t c = 0; c < column; ++c)
            x += GetColumnPixelWidth(c);
        return x + GetColumnPixelWidth(column) / 2;
    }
    int32_t CellY(int32_t row) const { return top_ + (row + 1) * rowH_ + rowH_ / 2; }
    int32_t LettersY() const { return top_ + rowH_ / 2; }
    static std::vector<int32_t> Selection()
    {
        int32_t kind = 0, c1 = 0, r1 = 0, c2 = 0, r2 = 0;
        if (!GetSelection(kind, c1, r1, c2, r2)) return {};
        return {kind, c1, r1, c2, r2};
    }
    static std::u16string Status() { return StatusText; }

    int32_t charW_ = 0;
    int32_t rowH_ = 0;
    int32_t top_ = 0;
    int32_t numbers_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

TEST_F(GridMouse, TheSizeHintNamesTheDraggedColumnsRowsOrCells)
{
    struct Case
    {
        int32_t kind;
        int32_t anchorColumn, anchorRow, column, row;
        std::u16string shown;
    };
    const Case cases[] = {
        {kDragColumns, 2, 0, 2, kLastRow, u" 1 column"},
        {kDragColumns, 2, 0, 5, kLastRow, u" 4 columns"},
        {kDragRows, 0, 7, kSheetColumns, 5, u" 3 rows"},
        {kDragRows, 0, 7, kSheetColumns, 7, u" 1 row"},
        {kDragCells, 3, 9, 3, 6, u" dx=1, dy=4"},
    };
    DragSelectionState& m = DataWin.mouse;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown.begin(), c.shown.end()));
        m.dragKind = c.kind;
        m.anchorColumn = c.anchorColumn;
        m.anchorRow = c.anchorRow;
        m.currentColumn = c.column;
        m.currentRow = c.row;
        m.lastHintColumns = m.lastHintRows = -1;
        ShowDragSizeHint();
        EXPECT_EQ(Status(), c.shown);
        // The same size again is not shown again.
        StatusText[0] = 0;
        ShowDragSizeHint();
        EXPECT_EQ(Status(), u"");
    }
}

// Dragging the edge of column A: under one character gives 1, beyond 80
// gives 80, both one undo step; a release at the old edge keeps the width
// and records nothing.
TEST_F(GridMouse, SizingAColumnGivesOneToEightyCharactersAndTheOldEdgeNoStep)
{
    const int32_t old = GetColumnWidth(0);
    const int32_t left = numbers_;
    const int32_t oldEdge = left + (old + 1) * charW_;
    struct Case
    {
        const char* name;
        int32_t releaseX;
        int32_t width;
        bool step;
    };
    const Case cases[] = {
        {"under one character", left + charW_ / 2, 1, true},
        {"back to the old edge", oldEdge, old, true},
        {"the old edge again", oldEdge, old, false},
        {"beyond 80", left + 95 * charW_, 80, true},
        {"past the pane", width_ + 300, 80, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t widthNow = GetColumnWidth(0);
        const int32_t edge = left + (widthNow + 1) * charW_;
        const uint32_t steps = UndoStepCount();
        MoveTo(edge, LettersY());
        ASSERT_TRUE(DataWin.mouse.overBorder);
        Press(edge, LettersY());
        EXPECT_TRUE(DataWin.mouse.sizing);
        MoveTo(c.releaseX, LettersY());
        Release();
        EXPECT_FALSE(DataWin.mouse.sizing);
        EXPECT_EQ(GetColumnWidth(0), c.width);
        EXPECT_EQ(UndoStepCount(), steps + (c.step ? 1u : 0u));
        if (c.step) {
            int32_t code = 0;
            EXPECT_TRUE(GetUndoOperation(code));
            EXPECT_EQ(code, 12);
        }
    }
    EXPECT_EQ(SizedColumnWidth(-5000, 0, 8, 600), 1);
    EXPECT_EQ(SizedColumnWidth(100, 0, 0, 600), 1) << "no font measured";
}

// Sizing one of several selected whole columns sets all of them in one
// step; a column outside the selection changes alone.
TEST_F(GridMouse, SizingOneOfTheSelectedColumnsSizesThemAll)
{
    SetSelection(kSelectionColumns, 1, 0, 3, kLastRow);
    const int32_t left = numbers_ + GetColumnPixelWidth(0) + GetColumnPixelWidth(1);
    const int32_t edge = left + GetColumnPixelWidth(2);
    MoveTo(edge, LettersY());
    ASSERT_TRUE(DataWin.mouse.overBorder);
    ASSERT_EQ(DataWin.mouse.sizedColumn, 2);
    const uint32_t steps = UndoStepCount();
    Press(edge, LettersY());
    MoveTo(left + 20 * charW_, LettersY());
    Release();
    EXPECT_EQ(UndoStepCount(), steps + 1);
    for (int32_t c = 1; c <= 3; ++c)
        EXPECT_EQ(GetColumnWidth(c), 19) << c;
    EXPECT_NE(GetColumnWidth(0), 19);
    EXPECT_NE(GetColumnWidth(4), 19);
}

// 40000 / d^2.5 ms within 1..350, d the overshoot in characters (the mean
// of both when both overshoot; rows count twice).
TEST_F(GridMouse, TheAutoScrollDelayFallsWithTheDistance)
{
    struct Case
    {
        int32_t ox, oy;
        UINT delay;
    };
    const int32_t w = 8;
    const Case cases[] = {
        {0, 2 * w, 350},  // one character below the grid
        {0, 40 * w, 3},   // twenty below
        {10 * w, 0, 126}, // ten right: 40000 / 10^2.5 = 126.5
        {40 * w, 40 * w, 3}, {4 * w, 4 * w, 350}, {0, 0, 0}, {1000 * w, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutoScrollDelay(c.ox, c.oy, w), c.delay) << c.ox << " " << c.oy;
}

// A drag below the grid starts timer 1 at 100 ms; each tick scrolls one row
// and sets the next delay from the distance: 3 ms twenty characters below
// (which the window timers' floor of 10 ms raises), 350 ms one character
// below.
TEST_F(GridMouse, TicksBelowTheGridScrollFasterTheFurtherThePointerIs)
{
    Press(CellX(1), CellY(2));
    ASSERT_TRUE(DataWin.mouse.dragInProgress);
    EXPECT_EQ(DataWin.view.firstRow, 1);
    MoveTo(CellX(1), height_ + 20 * charW_);
    EXPECT_NE(DataWin.mouse.autoScrollTimer, 0u);
    Wait(99);
    EXPECT_EQ(DataWin.view.firstRow, 1) << "not before 100 ms";
    Wait(1);
    EXPECT_EQ(DataWin.view.firstRow, 2);
    Wait(10);
    EXPECT_EQ(DataWin.view.firstRow, 3);
    MoveTo(CellX(1), height_ + charW_);
    Wait(10);
    EXPECT_EQ(DataWin.view.firstRow, 4) << "the tick set before the move";
    Wait(349);
    EXPECT_EQ(DataWin.view.firstRow, 4);
    Wait(1);
    EXPECT_EQ(DataWin.view.firstRow, 5);
    const std::vector<int32_t> selection = Selection();
    ASSERT_EQ(selection.size(), 5u);
    EXPECT_EQ(selection[0], kSelectionCells);
    EXPECT_EQ(selection[1], 1);
    EXPECT_EQ(selection[2], 2);
    EXPECT_GT(selection[4], 2);
    // Back inside: the timer stops.
    MoveTo(CellX(2), CellY(3));
    EXPECT_EQ(DataWin.mouse.autoScrollTimer, 0u);
    Wait(1000);
    EXPECT_EQ(DataWin.view.firstRow, 5);
    Release();
    EXPECT_FALSE(DataWin.mouse.dragInProgress);
}

// A column letter selects the whole column, a row number the whole row
// and a drag goes on from there; row 0's number selects that row and
// starts no drag.
TEST_F(GridMouse, TheHeadersSelectWholeColumnsAndRowsAndRowZeroStartsNoDrag)
{
    Press(CellX(2), LettersY());
    EXPECT_TRUE(DataWin.mouse.dragInProgress);
    EXPECT_EQ(Selection(), (std::vector<int32_t>{kSelectionColumns, 2, 0, 2, kLastRow}));
    MoveTo(CellX(4), CellY(5));
    EXPECT_EQ(Status(), u" 3 columns");
    Release();
    EXPECT_EQ(Selection(), (std::vector<int32_t>{kSelectionColumns, 2, 0, 4, kLastRow}));

    Press(numbers_ / 2, CellY(3));
    EXPECT_TRUE(DataWin.mouse.dragInProgress);
    EXPECT_EQ(CurrentRow(), 3);
    MoveTo(CellX(1), CellY(5));
    EXPECT_EQ(Status(), u" 3 rows");
    Release();
    const std::vector<int32_t> rows = Selection();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], kSelectionRows);
    EXPECT_EQ(rows[2], 3);
    EXPECT_EQ(rows[4], 5);

    Press(numbers_ / 2, CellY(0));
    EXPECT_FALSE(DataWin.mouse.dragInProgress) << "the names' row starts no drag";
    const std::vector<int32_t> names = Selection();
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], kSelectionRows);
    EXPECT_EQ(names[2], 0);
    EXPECT_EQ(names[4], 0);
    MoveTo(CellX(1), CellY(4));
    EXPECT_EQ(Selection(), names) << "moving on selects nothing more";
    Release();
}

// A plain click leaves only the current cell; a drag selects its block and
// tells its size; a drag back to its first cell keeps that one cell.
TEST_F(GridMouse, AClickSelectsNothingAndADragSelectsItsBlock)
{
    SetSelection(kSelectionCells, 0, 1, 1, 2);
    Press(CellX(1), CellY(2));
    Release();
    EXPECT_TRUE(Selection().empty());
    EXPECT_EQ(CurrentColumn(), 1);
    EXPECT_EQ(CurrentRow(), 2);

    Press(CellX(0), CellY(1));
    MoveTo(CellX(1), CellY(2));
    MoveTo(CellX(1), CellY(3));
    EXPECT_EQ(Status(), u" dx=2, dy=3");
    Release();
    EXPECT_EQ(Selection(), (std::vector<int32_t>{kSelectionCells, 0, 1, 1, 3}));
    EXPECT_EQ(CurrentColumn(), 0) << "the current cell stays where the drag began";
    EXPECT_EQ(CurrentRow(), 1);

    Press(CellX(2), CellY(2));
    MoveTo(CellX(3), CellY(2));
    MoveTo(CellX(2), CellY(2));
    Release();
    EXPECT_EQ(Selection(), (std::vector<int32_t>{kSelectionCells, 2, 2, 2, 2}));
}

// Pointers far off every edge, with ticks between, and clicks there: the
// selection and the current cell stay on the sheet.
TEST_F(GridMouse, NoClickOrDragPutsTheSelectionOutsideTheSheet)
{
    auto onSheet = [](const std::vector<int32_t>& s) {
        return s.empty() || (s[1] >= 0 && s[2] >= 0 && s[3] <= kSheetColumns && s[4] <= kLastRow &&
                             s[1] <= s[3] && s[2] <= s[4]);
    };
    const POINT far[] = {{-30000, -30000}, {30000, 30000}, {-30000, 30000},
                         {30000, -30000},  {5, -200},      {-200, 5}};
    for (int32_t start = 0; start < 3; ++start) {
        Press(start == 0   ? CellX(1)
              : start == 1 ? CellX(1)
                           : numbers_ / 2,
              start == 1 ? LettersY() : CellY(2));
        for (const POINT& p : far) {
            MoveTo(p.x, p.y);
            for (int tick = 0; tick < 5; ++tick)
                Wait(400);
            EXPECT_TRUE(onSheet(Selection())) << p.x << " " << p.y;
        }
        Release();
        EXPECT_TRUE(onSheet(Selection()));
    }
    for (const POINT& p : far) {
        Press(p.x, p.y);
        Release();
        EXPECT_TRUE(onSheet(Selection()));
        EXPECT_GE(CurrentColumn(), 0);
        EXPECT_LE(CurrentColumn(), kLastColumn);
        EXPECT_GE(CurrentRow(), 0);
        EXPECT_LE(CurrentRow(), kLastRow);
    }
}

// Select all, and a click in the corner box, select the used area.
TEST_F(GridMouse, SelectAllAndTheCornerBoxSelectTheUsedArea)
{
    Put(2, 4, u"x");
    UpdateUsedExtent();
    SendMessageW(window_, kSelectAllMessage, 0, 0);
    EXPECT_EQ(Selection(), (std::vector<int32_t>{kSelectionCells, 0, 0, 2, 4}));
    ClearSelection();
    Press(numbers_ / 2, LettersY());
    Release();
    EXPECT_EQ(Selection(), (std::vector<int32_t>{kSelectionCells, 0, 0, 2, 4}));
}

// A double click on a cell opens the editor there with the cell's text.
TEST_F(GridMouse, ADoubleClickOpensTheEditorWithTheCellsText)
{
    Put(1, 2, u"abc");
    Press(CellX(1), CellY(2));
    Release();
    QvHostMouseButton(QV_MOUSE_LEFT, TRUE);
    QvHostMouseButton(QV_MOUSE_LEFT, FALSE);
    QvHostRunPending();
    ASSERT_NE(DataWin.cellEditor, nullptr);
    WCHAR text[16] = {};
    GetWindowTextW(DataWin.cellEditor, text, 16);
    EXPECT_EQ(std::u16string(text), u"abc");
    EndCellEditing();
}

} // namespace
} // namespace editing_test
