// Scrolling and keyboard navigation of the data window: the row bar's
// scale, the thumb dragged and released, the one band a one-row scroll
// leaves to paint, the origin, current cell and selection kept in the sheet
// by every key and scroll, the key table with its edge cases, the hit test
// of any point, and Go to cell, which ends editing before it moves.
#include "app/worksheet/cell_editors.h"
#include "app/worksheet/entry_bar.h"
#include "app/worksheet/grid_keys.h"
#include "app/worksheet/grid_scroll.h"
#include "platform/controls.h"
#include "tests/app/worksheet/window_parts_fixture.h"

#include <climits>

namespace worksheet_test {
namespace {

struct Anchor {
    int32_t column = 0, row = 0;
};
Anchor g_anchor;
bool g_rightToLeft = false;

class GridNavigation : public WindowPartsTest {
protected:
    void SetUp() override
    {
        WindowPartsTest::SetUp();
        g_rightToLeft = false;
        // A copy of the current table, so the services not replaced below keep what the base
        // fixture gave them.
        DataWindowServices services = DataWindowServicesTable();
        services.SetSelection = [](int32_t kind, int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
            g_anchor = {c1, r1};
            SelectionStandIn() = {true, kind, std::min(c1, c2), std::min(r1, r2), std::max(c1, c2),
                                  std::max(r1, r2)};
        };
        services.ClearSelection = [] { SelectionStandIn() = {}; };
        services.GetSelectionAnchor = [](int32_t& c, int32_t& r) {
            c = g_anchor.column;
            r = g_anchor.row;
            return SelectionStandIn().present;
        };
        services.RightToLeftUi = [] { return g_rightToLeft; };
        SetDataWindowServices(services);
        DataWindowSettings.showEntryBar = true;
        DataWindowSettings.enterMovesDown = true;
        ASSERT_NE(Open(), nullptr);
        // Needs the pane that Open creates, so it comes after the assertion.
        Measure();
    }
    void TearDown() override
    {
        // The keyboard state belongs to the thread and outlives the window. A test that ends early
        // with Shift or Control down would otherwise pass it on to the next test.
        Hold(VK_SHIFT, false);
        Hold(VK_CONTROL, false);
        WindowPartsTest::TearDown();
    }
    // The grid's metrics as a paint measures them.
    static void Measure()
    {
        HDC dc = nullptr;
        BeginGridMetrics(false, DataWin.leftPane, dc);
        EndGridMetrics(false, DataWin.leftPane, dc);
    }
    // A sent key message does not change the key state, so modifiers are written into the thread's
    // table, where the high bit 0x80 means down. The table is read first and one entry changed, so
    // Shift and Control can be held together.
    static void Hold(int key, bool down)
    {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[key] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    }
    // Puts column A at the left edge and stores the current cell as offsets: Place(3, 7) gives row
    // offset 6 and column offset 3. With firstRow 1, row 0 gets offset -1. The selection is left
    // as it was.
    static void Place(int32_t column, int32_t row, int32_t firstRow = 1)
    {
        DataWin.view.firstRow = firstRow;
        DataWin.view.rowOffset = row - firstRow;
        SetPaneOrigin(DataWin.leftPane, 0, column);
    }
    // The thumb travels in the high word of wParam, so 65,535 is the largest position a message
    // can carry, fewer than the sheet has rows. Hence the scale between bar positions and rows.
    static void VScroll(int code, int thumb = 0)
    {
        SendMessageW(DataWin.dataWindow, WM_VSCROLL, MAKEWPARAM(code, thumb), 0);
    }
    static int32_t Rows()
    {
        int32_t vr = 0;
        GetVisibleRowCount(vr);
        return vr;
    }
    // In bar units, not rows: the first row divided by the scroll step.
    static int BarPosition() { return GetScrollPos(DataWin.vScrollBar, SB_CTL); }
    // One number in column A is enough to make lastRow the end of the used rows, as long as no
    // later row is in use. With 0 nothing is written and just the extent is brought up to date.
    static void UseRows(int32_t lastRow)
    {
        if (lastRow > 0) Number(0, lastRow, 1);
        UpdateUsedExtent();
    }
};

// Rows in use pick the scale s; a thumb position p released means row s x p.
TEST_F(GridNavigation, TheRowBarIsScaledByTheUsedRows)
{
    struct Case {
        int32_t lastRow;
        int thumb;
        int32_t firstRow;
    };
    // The cases sit in pairs on both sides of a change of scale: thumb 500 means row 4,000 with
    // 199,999 rows in use and row 8,000 with 200,000.
    const Case cases[] = {
        {10, 100, 100},          // under 16,000: one to one
        {15999, 500, 500},       //
        {16000, 500, 4000},      // 8
        {199999, 500, 4000},     //
        {200000, 500, 8000},     // 16: thumb p is row 16 x p
        {399999, 1000, 16000},   //
        {400000, 1000, 32000},   // 32
        {1048575, 32767, 1048544},   // the last thumb position
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.lastRow);
        // Each case gets a new store, so the row used by the case before does not count toward
        // this one's extent.
        FreeWorksheetStore();
        InitWorksheetStoreModule();
        ASSERT_TRUE(InitWorksheetStore());
        LendSheetToCompiler();
        UseRows(k.lastRow);
        Place(0, 1);
        VScroll(SB_THUMBPOSITION, k.thumb);
        EXPECT_EQ(DataWin.view.firstRow, k.firstRow);
        // The origin moves away from row 1 while the offset takes up the difference: with firstRow
        // 4,000 it is 1 - 4,000 = -3,999.
        EXPECT_EQ(CurrentRow(), 1) << "the current cell stays the same cell";
        EXPECT_EQ(BarPosition(), k.firstRow / GetRowScrollStep());
        int minimum = -1, maximum = -1;
        GetScrollRange(DataWin.vScrollBar, SB_CTL, &minimum, &maximum);
        EXPECT_EQ(minimum, 0);
        const int32_t page = Rows();
        // The range ends a page past the origin or the last used row, whichever is further, and is
        // at least two pages long. With 200,000 rows in use, step 16 and a page of 20 rows, the
        // largest term is 200,020; divided by 16 that is 12,501, less one 12,500.
        EXPECT_EQ(maximum, std::max(k.firstRow + page, std::max(k.lastRow + page, 2 * page)) /
                               GetRowScrollStep() - 1);
    }
}

TEST_F(GridNavigation, TheBarsEndIsTwoPagesOnAnEmptySheetAndGrowsWithTheOrigin)
{
    const int32_t vr = Rows();
    VScroll(SB_BOTTOM);
    // With no rows in use the two-page minimum decides; further down, 5,000 used rows give 5,000
    // plus one page instead.
    EXPECT_EQ(DataWin.view.firstRow, 2 * vr);
    VScroll(SB_TOP);
    EXPECT_EQ(DataWin.view.firstRow, 1);
    // Paging down is not held at the end that SB_BOTTOM goes to: five pages pass the two-page
    // mark, and the range has to grow with them.
    for (int i = 0; i < 5; ++i) VScroll(SB_PAGEDOWN);
    EXPECT_EQ(DataWin.view.firstRow, 1 + 5 * vr);
    int minimum = 0, maximum = 0;
    GetScrollRange(DataWin.vScrollBar, SB_CTL, &minimum, &maximum);
    // The origin 1 + 5 * vr plus one page, less one, at step 1. For a page of 20 rows that is 101
    // + 20 - 1 = 120.
    EXPECT_EQ(maximum, 1 + 6 * vr - 1) << "the range follows the origin past the used rows";
    UseRows(5000);
    VScroll(SB_BOTTOM);
    EXPECT_EQ(DataWin.view.firstRow, 5000 + vr);
}

TEST_F(GridNavigation, ADraggedThumbLeavesTheBarUntilItIsReleased)
{
    UseRows(200000); // scale 16
    const int before = BarPosition();
    VScroll(SB_THUMBTRACK, 300);
    // 300 x 16 = 4,800. The bar still shows its old position, so a handler that works out the row
    // from the bar instead of from the message would fail here.
    EXPECT_EQ(DataWin.view.firstRow, 4800) << "the view follows the drag";
    EXPECT_EQ(BarPosition(), before);
    VScroll(SB_THUMBTRACK, 400);
    EXPECT_EQ(DataWin.view.firstRow, 6400);
    EXPECT_EQ(BarPosition(), before);
    VScroll(SB_THUMBPOSITION, 400);
    EXPECT_EQ(BarPosition(), 400);
    // Windows sends this code after the button is released; it must not move the view again.
    VScroll(SB_ENDSCROLL);
    EXPECT_EQ(DataWin.view.firstRow, 6400);
}

// Only the strip the move uncovered waits to be painted: one band of rowH
// at the bottom for a line down, below the heading row for a line up.
TEST_F(GridNavigation, AOneRowScrollInvalidatesOneBand)
{
    HWND pane = DataWin.leftPane;
    RECT client{};
    GetClientRect(pane, &client);
    const int32_t rowH = DataWin.metrics.rowHeight;
    const int32_t T = GetEntryBarHeight();
    ASSERT_GT(rowH, 0);
    // Empties the update region, so what GetUpdateRect reports next comes from the scroll alone.
    // No message loop runs in between, so no paint message clears it.
    ValidateRect(pane, nullptr);
    VScroll(SB_LINEDOWN);
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(pane, &update, FALSE));
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.right, client.right);
    EXPECT_EQ(update.bottom, client.bottom);
    // Rows that were already visible are moved, not painted again; a full repaint would make this
    // rectangle taller than one row.
    EXPECT_EQ(update.bottom - update.top, rowH);
    ValidateRect(pane, nullptr);
    VScroll(SB_LINEUP);
    ASSERT_TRUE(GetUpdateRect(pane, &update, FALSE));
    // The letter band and the heading row take the first two row heights below the entry bar and
    // stay in place, so the uncovered row starts under them.
    EXPECT_EQ(update.top, T + 2 * rowH);
    EXPECT_EQ(update.bottom - update.top, rowH);
    // A column scroll moves the letters with the cells, not the row numbers.
    ValidateRect(pane, nullptr);
    SendMessageW(DataWin.dataWindow, WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    ASSERT_TRUE(GetUpdateRect(pane, &update, FALSE));
    EXPECT_EQ(DataWin.view.left.firstColumn, 1);
    EXPECT_EQ(update.top, T);
    // The cells move left by the width of the column that left the view, column 0, so the strip
    // uncovered at the right is as wide as that column and not as the one that appears.
    EXPECT_EQ(update.right - update.left, GetColumnPixelWidth(0));
    EXPECT_EQ(update.right, client.right);
    // A scroll that moves nothing leaves nothing to paint.
    ValidateRect(pane, nullptr);
    // Brings the origin to row 1 first and then drops whatever those scrolls left to paint, so
    // that the last line up is measured alone.
    VScroll(SB_TOP);
    VScroll(SB_LINEUP);
    VScroll(SB_TOP);
    ValidateRect(pane, nullptr);
    VScroll(SB_LINEUP);
    EXPECT_FALSE(GetUpdateRect(pane, &update, FALSE));
}

// No scroll code or thumb, however wild, puts the origin outside the sheet,
// and the current cell stays where it was.
TEST_F(GridNavigation, ScrollsKeepTheOriginInTheSheet)
{
    Place(3, 7);
    // The horizontal codes have the same values as the vertical ones, so one list serves both
    // bars. 99 is no scroll code at all, and 65,535 below is the largest thumb a message can hold.
    const int codes[] = {SB_LINEUP, SB_PAGEUP, SB_TOP, SB_THUMBPOSITION, SB_THUMBTRACK,
                         SB_BOTTOM, SB_LINEDOWN, SB_PAGEDOWN, 99};
    for (int thumb : {0, 1, 32767, 65535}) {
        for (int code : codes) {
            SCOPED_TRACE(testing::Message() << code << " " << thumb);
            VScroll(code, thumb);
            SendMessageW(DataWin.dataWindow, WM_HSCROLL, MAKEWPARAM(code, thumb), 0);
            EXPECT_GE(DataWin.view.firstRow, 1);
            EXPECT_LE(DataWin.view.firstRow, kLastOriginRow);
            EXPECT_GE(DataWin.view.left.firstColumn, 0);
            EXPECT_LE(DataWin.view.left.firstColumn, kLastGridColumn);
            EXPECT_EQ(CurrentRow(), 7);
            EXPECT_EQ(CurrentColumn(), 3);
        }
    }
    // A positive 120 is one wheel notch away from the user, which scrolls toward row 1, so the
    // lower bound is the one to check.
    for (int i = 0; i < 3; ++i) SendMessageW(DataWin.dataWindow, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_GE(DataWin.view.firstRow, 1);
}

// One table of key moves: start cell (and selection), the keys with Shift
// or Control, then the current cell, the selection and firstRow.
TEST_F(GridNavigation, TheKeyTable)
{
    // The order must match the codes array in the loop below, which is indexed by this enum.
    enum Key { Down, Up, Right, Left, Home, End, PgDn, PgUp, Enter, Tab, Back };
    struct Case {
        const char* name;
        int32_t column, row, firstRow;
        bool selected;
        int32_t s1c, s1r, s2c, s2r; // anchor first
        std::vector<Key> keys;
        bool shift, control, rightToLeft;
        int32_t endColumn, endRow;
        bool selectedAfter;
        int32_t a1c, a1r, a2c, a2r; // normalised
        int32_t endFirstRow;        // 0: not checked
    };
    const int32_t vr = Rows();
    // Enter over B2:C4 goes B2, B3, B4, C2, so three presses end at column 2, row 2, and six come
    // back to B2. Tab goes B2, C2, B3. At the ends of the sheet the page keys leave the current
    // row alone when firstRow cannot move: Page Up from row 2 with firstRow 1 changes neither.
    const Case cases[] = {
        {"Up from row 1 reaches the headings", 0, 1, 1, false, 0, 0, 0, 0, {Up}, false, false, false, 0, 0, false, 0, 0, 0, 0, 1},
        {"Up from row 0 stays", 0, 0, 1, false, 0, 0, 0, 0, {Up, Up}, false, false, false, 0, 0, false, 0, 0, 0, 0, 1},
        {"Shift+Down thrice from B2", 1, 2, 1, false, 0, 0, 0, 0, {Down, Down, Down}, true, false, false, 1, 5, true, 1, 2, 1, 5, 1},
        {"Shift+Up past the anchor", 1, 5, 1, true, 1, 5, 1, 5, {Up, Up}, true, false, false, 1, 3, true, 1, 3, 1, 5, 1},
        {"a plain arrow clears the selection", 1, 5, 1, true, 1, 2, 1, 5, {Down}, false, false, false, 1, 6, false, 0, 0, 0, 0, 1},
        {"Enter walks a 2 x 3 block column by column", 1, 2, 1, true, 1, 2, 2, 4, {Enter, Enter, Enter}, false, false, false, 2, 2, true, 1, 2, 2, 4, 1},
        {"Enter wraps from the last cell to the first", 1, 2, 1, true, 1, 2, 2, 4, {Enter, Enter, Enter, Enter, Enter, Enter}, false, false, false, 1, 2, true, 1, 2, 2, 4, 1},
        {"Shift+Enter goes the other way", 1, 2, 1, true, 1, 2, 2, 4, {Enter}, true, false, false, 2, 4, true, 1, 2, 2, 4, 1},
        {"Tab walks the block row by row", 1, 2, 1, true, 1, 2, 2, 4, {Tab, Tab}, false, false, false, 1, 3, true, 1, 2, 2, 4, 1},
        {"Enter outside a selection steps and clears it", 0, 1, 1, true, 1, 2, 2, 4, {Enter}, false, false, false, 0, 2, false, 0, 0, 0, 0, 1},
        {"Home goes to column A of the row", 3, 4, 1, false, 0, 0, 0, 0, {Home}, false, false, false, 0, 4, false, 0, 0, 0, 0, 1},
        {"Control+Home goes to A1, not the headings", 3, 40, 30, false, 0, 0, 0, 0, {Home}, false, true, false, 0, 1, false, 0, 0, 0, 0, 1},
        {"End goes to the last used column of the row", 0, 3, 1, false, 0, 0, 0, 0, {End}, false, false, false, 4, 3, false, 0, 0, 0, 0, 1},
        {"Control+End goes to the last used cell", 0, 3, 1, false, 0, 0, 0, 0, {End}, false, true, false, 4, 6, false, 0, 0, 0, 0, 1},
        {"Page Down moves a page of rows", 0, 3, 1, false, 0, 0, 0, 0, {PgDn}, false, false, false, 0, 3 + vr, false, 0, 0, 0, 0, 1 + vr},
        {"Page Up from row 2 stops at the top", 0, 2, 1, false, 0, 0, 0, 0, {PgUp}, false, false, false, 0, 2, false, 0, 0, 0, 0, 1},
        {"Page Down on the last screen keeps firstRow at its end", 0, kLastOriginRow, kLastOriginRow, false, 0, 0, 0, 0, {PgDn}, false, false, false, 0, kLastOriginRow, false, 0, 0, 0, 0, kLastOriginRow},
        {"Page Down thrice near the end stops at the last row", 0, kLastRow - 5, kLastRow - 10, false, 0, 0, 0, 0, {PgDn, PgDn, PgDn}, false, false, false, 0, kLastRow, false, 0, 0, 0, 0, kLastOriginRow},
        {"Down reaches the last row and stops", 2, kLastRow - 1, kLastRow - vr, false, 0, 0, 0, 0, {Down, Down, Down}, false, false, false, 2, kLastRow, false, 0, 0, 0, 0, kLastRow - vr + 1},
        {"Page Up from a cell scrolled far above", 0, 5, 1000, false, 0, 0, 0, 0, {PgUp}, false, false, false, 0, 0, false, 0, 0, 0, 0, 1000 - vr},
        {"Left at column A stays", 0, 3, 1, false, 0, 0, 0, 0, {Left, Back}, false, false, false, 0, 3, false, 0, 0, 0, 0, 1},
        {"Backspace steps left", 2, 3, 1, false, 0, 0, 0, 0, {Back}, false, false, false, 1, 3, false, 0, 0, 0, 0, 1},
        {"Right to left: Right goes to the previous column", 2, 3, 1, false, 0, 0, 0, 0, {Right}, false, false, true, 1, 3, false, 0, 0, 0, 0, 1},
        {"Down below the view scrolls one row", 0, vr, 1, false, 0, 0, 0, 0, {Down}, false, false, false, 0, vr + 1, false, 0, 0, 0, 0, 2},
        {"Up above the view scrolls one row", 0, 10, 10, false, 0, 0, 0, 0, {Up}, false, false, false, 0, 9, false, 0, 0, 0, 0, 9},
    };
    // This is the one cell the test writes. End pressed in row 3, where the test writes nothing,
    // is still expected in column 4, so the column comes from the sheet's used extent and not from
    // the row's own cells.
    Number(4, 6, 1); // the last used cell: E6
    UpdateUsedExtent();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The cases share one window, so the selection is cleared first. g_anchor may still hold
        // an earlier case's corner, but GetSelectionAnchor returns false while no selection is
        // present.
        SelectionStandIn() = {};
        if (k.selected) {
            // Goes through the service so that the anchor is set along with the rectangle; the
            // Shift cases extend from it.
            DataWindowServicesTable().SetSelection(0, k.s1c, k.s1r, k.s2c, k.s2r);
        }
        DataWin.view.firstRow = k.firstRow;
        // May be negative: row 5 with firstRow 1,000 gives -995, a current cell far above the
        // view.
        DataWin.view.rowOffset = k.row - k.firstRow;
        SetPaneOrigin(DataWin.leftPane, 0, k.column);
        g_rightToLeft = k.rightToLeft;
        Hold(VK_SHIFT, k.shift);
        Hold(VK_CONTROL, k.control);
        for (Key key : k.keys) {
            // These three are sent as characters, the others as key presses. The virtual key codes
            // of Enter, Tab and Backspace equal their character codes, so one array holds both
            // kinds.
            const bool isChar = key == Enter || key == Tab || key == Back;
            const WPARAM codes[] = {VK_DOWN, VK_UP, VK_RIGHT, VK_LEFT, VK_HOME, VK_END,
                                    VK_NEXT, VK_PRIOR, VK_RETURN, VK_TAB, VK_BACK};
            SendMessageW(DataWin.dataWindow, isChar ? WM_CHAR : WM_KEYDOWN, codes[key], 1);
        }
        Hold(VK_SHIFT, false);
        Hold(VK_CONTROL, false);
        EXPECT_EQ(CurrentColumn(), k.endColumn);
        EXPECT_EQ(CurrentRow(), k.endRow);
        const TestSelection& s = SelectionStandIn();
        EXPECT_EQ(s.present, k.selectedAfter);
        if (k.selectedAfter) {
            EXPECT_EQ(std::vector<int32_t>({s.c1, s.r1, s.c2, s.r2}),
                      std::vector<int32_t>({k.a1c, k.a1r, k.a2c, k.a2r}));
        }
        if (k.endFirstRow != 0) { EXPECT_EQ(DataWin.view.firstRow, k.endFirstRow); }
        EXPECT_GE(DataWin.view.firstRow, 1);
        EXPECT_LE(DataWin.view.firstRow, kLastOriginRow);
    }
}

// A storm of keys from the sheet's corners never leaves the sheet.
TEST_F(GridNavigation, NoKeyLeavesTheSheet)
{
    const WPARAM keys[] = {VK_DOWN, VK_RIGHT, VK_NEXT, VK_END, VK_UP, VK_LEFT, VK_PRIOR, VK_HOME};
    for (int32_t start : {0, 1}) {
        // The first start is the heading row, one above the origin, at column A. The second is one
        // row below the last allowed origin, in the last column.
        if (start == 0) {
            Place(0, 0);
        } else {
            DataWin.view.firstRow = kLastOriginRow;
            DataWin.view.rowOffset = 1;
            SetPaneOrigin(DataWin.leftPane, kLastGridColumn, 0);
        }
        for (bool shift : {false, true}) {
            Hold(VK_SHIFT, shift);
            for (WPARAM key : keys) {
                // The position carries over from key to key and from the plain pass into the Shift
                // pass, so later keys also start from where earlier ones stopped.
                for (int i = 0; i < 3; ++i) SendMessageW(DataWin.dataWindow, WM_KEYDOWN, key, 1);
                SCOPED_TRACE(key);
                EXPECT_GE(CurrentRow(), 0);
                EXPECT_LE(CurrentRow(), kLastRow);
                EXPECT_GE(CurrentColumn(), 0);
                EXPECT_LE(CurrentColumn(), kLastGridColumn);
                const TestSelection& s = SelectionStandIn();
                if (s.present) {
                    EXPECT_GE(s.r1, 0);
                    EXPECT_LE(s.r2, kLastRow);
                    EXPECT_GE(s.c1, 0);
                    EXPECT_LE(s.c2, kLastGridColumn);
                }
            }
        }
        Hold(VK_SHIFT, false);
    }
}

TEST_F(GridNavigation, TheHitTestAnswersForEveryPoint)
{
    HWND pane = DataWin.leftPane;
    const int32_t W0 = GetRowHeaderWidth(pane);
    const int32_t T = GetEntryBarHeight();
    const int32_t rowH = DataWin.metrics.rowHeight;
    const int32_t w = GetColumnPixelWidth(0);
    struct Case {
        const char* name;
        int32_t firstColumn, x, y;
        int32_t columnOffset, rowOffset;
    };
    // Offsets count from the first visible cell: row -1 is the heading row and -2 the letter band.
    // A column's right border still belongs to it, so x = W0 + w gives 0 and one pixel more gives
    // 1. The INT_MAX and INT_MIN points must be clamped without overflow: from origin row 1,
    // offset kLastRow - 1 is the last row.
    const Case cases[] = {
        {"the letter band", 0, W0 + 1, T + 1, 0, -2},
        {"the heading row", 0, W0 + 1, T + rowH, 0, -1},
        {"the first data row", 0, W0 + 1, T + 2 * rowH, 0, 0},
        {"on the first column's right border", 0, W0 + w, T + 2 * rowH, 0, 0},
        {"just past it", 0, W0 + w + 1, T + 2 * rowH, 1, 0},
        {"the row numbers with the pane at column A", 0, 2, T + 3 * rowH, 0, 1},
        {"the row numbers with the pane scrolled", 5, 2, T + 3 * rowH, -1, 1},
        {"above the pane", 0, W0 + 1, -500, 0, -2},
        {"far below the sheet", 0, W0 + 1, INT_MAX, 0, kLastRow - 1},
        {"far right of the sheet", 16000, INT_MAX, T + 2 * rowH, kLastGridColumn - 16000, 0},
        {"far left and above", 3, INT_MIN, INT_MIN, -1, -2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetPaneOrigin(pane, k.firstColumn, 0);
        // Start values that would show up in the comparison if HitTestCell left an output
        // unwritten.
        int32_t co = 99, ro = 99;
        HitTestCell(pane, k.x, k.y, co, ro);
        EXPECT_EQ(co, k.columnOffset);
        EXPECT_EQ(ro, k.rowOffset);
    }
}

TEST_F(GridNavigation, AClickMakesTheCellCurrentAndAShiftClickExtendsFromIt)
{
    HWND pane = DataWin.leftPane;
    const int32_t W0 = GetRowHeaderWidth(pane);
    const int32_t T = GetEntryBarHeight();
    const int32_t rowH = DataWin.metrics.rowHeight;
    const int32_t w = GetColumnPixelWidth(0);
    Place(0, 1);
    // One column width past the row numbers is column offset 1, and four row heights less the two
    // heading bands is row offset 2. From the origin at column 0, row 1 that is column 1, row 3.
    EXPECT_TRUE(ClickCell(pane, false, W0 + w + 3, T + 4 * rowH + 1));
    EXPECT_EQ(CurrentColumn(), 1);
    EXPECT_EQ(CurrentRow(), 3);
    // This point is column 2, row 5. The selection runs there from the current cell, which serves
    // as the anchor because nothing was selected before.
    EXPECT_FALSE(ClickCell(pane, true, W0 + 2 * w + 3, T + 6 * rowH + 1));
    EXPECT_EQ(CurrentColumn(), 1) << "a Shift-click does not move the current cell";
    EXPECT_EQ(CurrentRow(), 3);
    const TestSelection& s = SelectionStandIn();
    ASSERT_TRUE(s.present);
    EXPECT_EQ(std::vector<int32_t>({s.c1, s.r1, s.c2, s.r2}), std::vector<int32_t>({1, 3, 2, 5}));
    EXPECT_TRUE(ClickCell(pane, false, W0 + w + 3, T + 4 * rowH + 1));
    EXPECT_FALSE(SelectionStandIn().present) << "a click on the current cell only unselects";
    EXPECT_TRUE(ClickCell(pane, false, INT_MAX, INT_MAX));
    EXPECT_LE(CurrentColumn(), kLastGridColumn);
    EXPECT_LE(CurrentRow(), kLastRow);
}

// Go to cell (the show-case message: row in wParam, column in lParam) stores
// what is being typed into the cell it leaves, never into the cell it
// reaches; the row is selected and shown.
TEST_F(GridNavigation, GoToCellEndsEditingFirst)
{
    for (bool inCell : {false, true}) {
        SCOPED_TRACE(inCell ? "in-cell editor" : "entry bar");
        // Both passes type the same text into the same cell, so without a new store the first
        // pass's "abc" would hide a failure in the second.
        FreeWorksheetStore();
        InitWorksheetStoreModule();
        ASSERT_TRUE(InitWorksheetStore());
        LendSheetToCompiler();
        Place(1, 2);
        if (inCell) {
            OpenCellEditor(DataWin.leftPane, false, true);
            ASSERT_NE(DataWin.cellEditor, nullptr);
            for (char16_t ch : std::u16string_view(u"abc")) SendMessageW(DataWin.cellEditor, WM_CHAR, ch, 1);
        } else {
            SendMessageW(DataWin.entryEdit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
            for (char16_t ch : std::u16string_view(u"abc")) SendMessageW(DataWin.entryEdit, WM_CHAR, ch, 1);
        }
        SendMessageW(DataWin.dataWindow, kMessageShowCase, 5, 2);
        EXPECT_EQ(Entered(1, 2), u"abc");
        EXPECT_EQ(Entered(2, 5), u"");
        EXPECT_EQ(CurrentColumn(), 2);
        EXPECT_EQ(CurrentRow(), 5);
        EXPECT_FALSE(DataWin.entryEditing);
        // Either outcome counts as closed: a cleared handle, or a handle whose window has been
        // destroyed.
        EXPECT_FALSE(DataWin.cellEditor != nullptr && IsWindow(DataWin.cellEditor));
        const TestSelection& s = SelectionStandIn();
        EXPECT_TRUE(s.present);
        EXPECT_EQ(s.kind, 2);
        EXPECT_EQ(s.r1, 5);
        EXPECT_EQ(s.r2, 5);
    }
    // Far cells become visible, clamped to the sheet.
    SendMessageW(DataWin.dataWindow, kMessageShowCase, kLastRow, kLastGridColumn);
    EXPECT_EQ(CurrentRow(), kLastRow);
    EXPECT_EQ(CurrentColumn(), kLastGridColumn);
    EXPECT_LE(DataWin.view.firstRow, kLastOriginRow);
    // WPARAM is unsigned, so -7 arrives as a huge number. The handler has to read it as signed to
    // end at row 0 and not at the last row. The origin still stops at 1, since row 0 is the
    // heading row.
    SendMessageW(DataWin.dataWindow, kMessageShowCase, static_cast<WPARAM>(-7), static_cast<LPARAM>(-3));
    EXPECT_EQ(CurrentRow(), 0);
    EXPECT_EQ(CurrentColumn(), 0);
    EXPECT_EQ(DataWin.view.firstRow, 1);
}

// Page Down three times from row 1,048,570 and a typed 7 land in the last
// row, with no write outside the sheet.
TEST_F(GridNavigation, PageDownNearTheEndKeepsTheCurrentRowInTheSheet)
{
    GoToCell(DataWin.leftPane, 0, kLastRow - 5, false);
    ASSERT_EQ(CurrentRow(), kLastRow - 5);
    for (int i = 0; i < 3; ++i) SendMessageW(DataWin.dataWindow, WM_KEYDOWN, VK_NEXT, 1);
    EXPECT_EQ(CurrentRow(), kLastRow);
    SendMessageW(DataWin.dataWindow, WM_CHAR, u'7', 1);
    ASSERT_NE(DataWin.cellEditor, nullptr);
    // The fixture has Enter move down, and there is no row below this one; the 7 must still be
    // stored in the last row.
    SendMessageW(DataWin.cellEditor, WM_CHAR, VK_RETURN, 1);
    EXPECT_EQ(Entered(0, kLastRow), u"7");
    EXPECT_FALSE(DataOutOfRange);
}

// The entry bar's Enter stores and moves on, and the bar then shows the
// new cell; moving back brings the stored value into the bar.
TEST_F(GridNavigation, TheEntryBarsEnterMovesToTheNextRow)
{
    Place(0, 1);
    // Starts the bar empty, so that the text stored later is just the typed "12".
    SetEntryBarText(WideView(u""));
    SendMessageW(DataWin.entryEdit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    for (char16_t ch : std::u16string_view(u"12")) SendMessageW(DataWin.entryEdit, WM_CHAR, ch, 1);
    SendMessageW(DataWin.entryEdit, WM_CHAR, VK_RETURN, 1);
    EXPECT_EQ(Entered(0, 1), u"12");
    EXPECT_EQ(CurrentRow(), 2);
    WCHAR text[64] = {};
    GetWindowTextW(DataWin.entryEdit, text, 64);
    EXPECT_EQ(std::u16string(text), u"");
    // Sent to the data window, not to the edit control, so it moves the current cell and makes the
    // bar load row 1 again.
    SendMessageW(DataWin.dataWindow, WM_KEYDOWN, VK_UP, 1);
    EXPECT_EQ(CurrentRow(), 1);
    GetWindowTextW(DataWin.entryEdit, text, 64);
    EXPECT_EQ(std::u16string(text), u"12");
}

} // namespace
} // namespace worksheet_test
