// The data window's commands on the sheet and the block: delete and cut,
// insert and delete rows and columns, exclusion, transposition with its
// bounds and what moves how, sorting rows, go to cell, the context menu's
// added items and where the keyboard opens it, the grid font, and the
// answers to the frame's questions.
#include <bit>
#include <cstring>

#include "app/worksheet/data_window_commands.h"
#include "app/worksheet/grid_marks.h"
#include "app/worksheet/grid_paint.h"
#include "platform/clipboard.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/menu.h"
#include "tests/app/worksheet/window_parts_fixture.h"

namespace worksheet_test {
namespace {

// Each test sets up a sheet, a selection and a current cell, runs one command by a direct call or
// a window message, and then checks the cells, the last undo step and the selection left behind.
// Doubles replace what the commands reach outside the sheet: the selection services write to
// SelectionStandIn(), and the sort and go-to dialogs answer from the one DialogDouble. Message
// boxes take their buttons from a queue that must be filled before the command runs. SetUp puts
// the doubles in place and resets the state that outlives a command, and TearDown takes them out
// again.
struct DialogDouble {
    int calls = 0;
    bool answer = false;
    int32_t column = 0, firstRow = 0, lastRow = 0, order = 0; // as the dialog was given them
    int32_t setFirst = -1, setLast = -1;                        // what it gives back (-1 keeps)
    int32_t goRow = 0, goColumn = 0;
    int statusIdle = 0;
};
// The services are plain function pointers and lambdas without captures, so they cannot carry
// state and reach the shared double through this function. SetUp assigns it a fresh value for each
// test.
DialogDouble& Dialog()
{
    static DialogDouble d;
    return d;
}

bool SortDialog(int32_t& column, int32_t& firstRow, int32_t& lastRow, int32_t& order)
{
    // The arguments are recorded before they are overwritten, so a test sees what the command
    // proposed, even when the dialog is cancelled.
    DialogDouble& d = Dialog();
    d.calls++;
    d.column = column, d.firstRow = firstRow, d.lastRow = lastRow, d.order = order;
    if (d.setFirst >= 0) firstRow = d.setFirst;
    if (d.setLast >= 0) lastRow = d.setLast;
    return d.answer;
}

bool GoToDialog(int32_t& row, int32_t& column)
{
    // Both outputs are filled even when the answer is false, so a test can show that the caller
    // ignores them after a cancel.
    DialogDouble& d = Dialog();
    d.calls++;
    row = d.goRow;
    column = d.goColumn;
    return d.answer;
}

// A formula gives 3; constants are read as the program reads them.
uint8_t FormulasGiveThree(bool display, bool topLevel, int32_t column, int32_t row, bool& excluded,
                          bool& fromColumnFormula, double& value, WideSpan text)
{
    const uint8_t type =
        ConstantOnlyEvaluator().EvaluateCell(display, topLevel, column, row, excluded, fromColumnFormula, value, text);
    // Whatever the constant evaluator can read keeps its own result; the fixed 3 stands in where
    // it gives kResultNone. Value and text are set together so that both forms of the result
    // agree.
    if (type != kResultNone) return type;
    value = 3.0;
    CopyString(text, WideView(u"3"));
    return kResultNumber;
}

class DataWindowCommands : public WindowPartsTest {
protected:
    // The base fixture goes first, because the services set here replace entries of the table and
    // must not be overwritten by it. Entries not assigned below stay as DataWindowServicesTable()
    // gives them.
    void SetUp() override
    {
        WindowPartsTest::SetUp();
        Dialog() = DialogDouble{};
        DataWindowServices services = DataWindowServicesTable();
        services.SetSelection = [](int32_t kind, int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
            SelectionStandIn() = {true, kind, c1, r1, c2, r2};
        };
        services.ClearSelection = [] { SelectionStandIn() = {}; };
        // The comparison adds 1 for text id 0 and 0 for other ids, so the counter tells how often
        // the idle text was put back.
        services.SetStatusText = [](uint32_t id) { Dialog().statusIdle += id == 0; };
        SetDataWindowServices(services);
        SetDataCommandServices({SortDialog, GoToDialog, nullptr});
        // The sort order is kept from one command to the next, so a header sort in one test would
        // otherwise become the dialog's starting order in another.
        ResetSortOrder();
        DataWin.mouse = DragSelectionState{};
        QvClearDialogAnswers();
        At(0, 1);
    }
    void TearDown() override
    {
        SetDataCommandServices({});
        // A queued clipboard failure or dialog answer that a test did not use up would otherwise
        // strike the next test.
        QvFailNextClipboardCall(QV_CLIPBOARD_FAIL_NONE);
        QvClearDialogAnswers();
        WindowPartsTest::TearDown();
    }
    // The current cell is the view's first row or column plus an offset. With offsets of 0 and
    // both panes alike, it is (column, row) whichever pane is active.
    static void At(int32_t column, int32_t row) { DataWin.view = ViewOrigin{row, 0, {column, 0}, {column, 0}}; }
    // Kind 0 is a block of cells, kind 1 whole columns with rows 0 to kLastRow, and kind 2 whole
    // rows with columns 0 to kLastColumn + 1. The commands have to cut these far ends down to the
    // used part.
    static void Select(int32_t kind, int32_t c1, int32_t r1, int32_t c2, int32_t r2)
    {
        SelectionStandIn() = {true, kind, c1, r1, c2, r2};
    }
    // Null when no step was recorded. The pointer leads into the vector, so it holds only until
    // another step is added or the steps are cleared.
    static const Recorder::Step* Last() { return Record().steps.empty() ? nullptr : &Record().steps.back(); }
    // Answers the next message boxes with these buttons, in order.
    static void AnswerBoxes(std::initializer_list<int> buttons)
    {
        // Each box takes a pair of entries, one that expects the box and one that presses its
        // button. A test then checks that QvPendingDialogAnswers() is 0 to prove that every
        // expected box really appeared.
        for (int b : buttons) {
            QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
            QvAnswerPress(b);
        }
    }
    // A sheet of 5 columns (0..4) and 7 data rows, named a..e, cell (c, r)
    // holding 10 c + r.
    static void FillSheet()
    {
        // The value names the cell's origin: 47 can only come from column 4, row 7. After a move,
        // the value found in a cell therefore tells where it came from.
        for (int32_t c = 0; c <= 4; ++c) {
            const char16_t name[2] = {static_cast<char16_t>(u'a' + c), 0};
            SetColumnName(c, WideView(name));
            for (int32_t r = 1; r <= 7; ++r) Number(c, r, 10.0 * c + r);
        }
        // The commands limit themselves to the used extent, which is now column 4 and row 7.
        UpdateUsedExtent();
    }
};

// --- Delete, cut, insert and delete ---

TEST_F(DataWindowCommands, DeleteTakesTheCurrentCellOrTheUsedPartOfTheBlock)
{
    FillSheet();
    At(1, 2);
    DeleteCellContents(nullptr, kUndoClear);
    EXPECT_TRUE(IsCellEmpty(1, 2));
    ASSERT_NE(Last(), nullptr);
    EXPECT_EQ(Last()->operation, kUndoClear);
    EXPECT_EQ((std::array<int32_t, 4>{Last()->values[0], Last()->values[1], Last()->values[2], Last()->values[3]}),
              (std::array<int32_t, 4>{1, 2, 1, 2}));

    // A block reaching past the used part records only the used part.
    Select(0, 3, 5, 100, 5000);
    DeleteCellContents(nullptr, kUndoCut);
    EXPECT_EQ(Last()->operation, kUndoCut);
    EXPECT_EQ((std::array<int32_t, 4>{Last()->values[0], Last()->values[1], Last()->values[2], Last()->values[3]}),
              (std::array<int32_t, 4>{3, 5, 4, 7}));
    EXPECT_TRUE(IsCellEmpty(4, 7));
    // These two cells lie just outside the block, one column to the left and one row above, and
    // must survive.
    EXPECT_FALSE(IsCellEmpty(2, 7));
    EXPECT_FALSE(IsCellEmpty(3, 4));
}

// Cut has to copy first and delete only after the copy succeeded; in the other order a clipboard
// failure would lose the cells. Both stages are tried, opening the clipboard and setting its data.
TEST_F(DataWindowCommands, CutKeepsTheCellsWhenTheClipboardRefusesTheCopy)
{
    ASSERT_NE(Open(), nullptr);
    Number(0, 1, 5);
    At(0, 1);
    for (UINT failure : {QV_CLIPBOARD_FAIL_OPEN, QV_CLIPBOARD_FAIL_SET}) {
        QvFailNextClipboardCall(failure);
        SendMessageW(DataWin.dataWindow, WM_CUT, 0, 0);
        EXPECT_EQ(Value(0, 1), 5.0) << "failure " << failure;
        EXPECT_EQ(Last(), nullptr);
    }
    // The failure applied to one call, so this cut goes through without a reset and shows that the
    // same cell can still be cut.
    SendMessageW(DataWin.dataWindow, WM_CUT, 0, 0);
    EXPECT_TRUE(IsCellEmpty(0, 1));
    ASSERT_NE(Last(), nullptr);
    EXPECT_EQ(Last()->operation, kUndoCut);
}

TEST_F(DataWindowCommands, InsertAndDeleteTakeTheirCountFromTheSelection)
{
    struct Case {
        bool selected;
        int32_t kind, c1, r1, c2, r2;
        int32_t command;
        bool changed;
        // The expected undo step, with a as the first row or column and b as the count. The block
        // (1, 2) to (2, 4) gives rows 2 and 4 - 2 + 1 = 3, or columns 1 and 2 - 1 + 1 = 2. Without
        // a selection, the current row 1 gives 1 and 1.
        int32_t step, a, b;
    };
    const Case cases[] = {
        // Row commands on whole columns and column commands on whole rows
        // do nothing.
        {true, 1, 1, 0, 2, kLastRow, kInsertRowsCommand, false, -1, 0, 0},
        {true, 1, 1, 0, 2, kLastRow, kDeleteRowsCommand, false, -1, 0, 0},
        {true, 2, 0, 3, kLastColumn + 1, 4, kInsertColumnsCommand, false, -1, 0, 0},
        {true, 2, 0, 3, kLastColumn + 1, 4, kDeleteColumnsCommand, false, -1, 0, 0},
        {true, 0, 1, 2, 2, 4, kInsertRowsCommand, true, kUndoStepInsertRows, 2, 3},
        {true, 0, 1, 2, 2, 4, kInsertColumnsCommand, true, kUndoStepInsertColumns, 1, 2},
        {true, 2, 0, 3, kLastColumn + 1, 4, kDeleteRowsCommand, true, kUndoStepDeleteRows, 3, 2},
        {true, 1, 1, 0, 2, kLastRow, kDeleteColumnsCommand, true, kUndoStepDeleteColumns, 1, 2},
        {false, 0, 0, 0, 0, 0, kDeleteRowsCommand, true, kUndoStepDeleteRows, 1, 1},
        // Past all the sheet holds there is nothing to delete.
        {true, 0, 0, 500, 0, 501, kDeleteRowsCommand, false, -1, 0, 0},
        {true, 0, 30, 1, 31, 1, kDeleteColumnsCommand, false, -1, 0, 0},
    };
    // The sheet is filled once and the cases change it in turn. The two cases beyond its contents
    // use row 500 and column 30, far past what the earlier inserts can add.
    FillSheet();
    for (const Case& c : cases) {
        // Without this, the step of the previous case would hide that a refused command recorded
        // nothing.
        Record().steps.clear();
        SelectionStandIn() = {c.selected, c.kind, c.c1, c.r1, c.c2, c.r2};
        At(0, 1);
        EXPECT_EQ(InsertDeleteCommand(nullptr, c.command), c.changed) << c.command << " kind " << c.kind;
        if (!c.changed) {
            EXPECT_EQ(Last(), nullptr);
            continue;
        }
        ASSERT_NE(Last(), nullptr);
        EXPECT_EQ(Last()->operation, c.step);
        EXPECT_EQ(Last()->values[0], c.a);
        EXPECT_EQ(Last()->values[1], c.b);
    }
}

TEST_F(DataWindowCommands, InsertedRowsMoveTheCellsBelowThem)
{
    FillSheet();
    // Rows 2 to 4 make a count of 3, so the 2 in row 2 moves to row 5 and the 47 in row 7 moves to
    // row 10.
    Select(0, 0, 2, 0, 4);
    ASSERT_TRUE(InsertDeleteCommand(nullptr, kInsertRowsCommand));
    EXPECT_TRUE(IsCellEmpty(0, 2));
    EXPECT_EQ(Value(0, 5), 2.0);
    EXPECT_EQ(Value(4, 10), 47.0);
}

// --- Exclusion ---

TEST_F(DataWindowCommands, ExclusionByCellRowsAndCells)
{
    FillSheet();
    // Without a selection, the case of the current cell: its row and the
    // row's cells up to the last used column, as when the row is selected.
    At(2, 3);
    SetExclusionMark(nullptr, true);
    EXPECT_TRUE(IsRowExcluded(3));
    for (int32_t c = 0; c <= 4; ++c) EXPECT_TRUE(IsCellExcluded(c, 3)) << c;
    EXPECT_FALSE(IsRowExcluded(2));
    EXPECT_FALSE(IsRowExcluded(4));
    EXPECT_EQ(Last()->operation, kUndoStepExcludeRows);
    // Steps hold first column, first row, last column, last row. Here that is columns 0 to 4 of
    // row 3, although the current cell is in column 2.
    EXPECT_EQ((std::array<int32_t, 4>{Last()->values[0], Last()->values[1], Last()->values[2], Last()->values[3]}),
              (std::array<int32_t, 4>{0, 3, 4, 3}));
    SetExclusionMark(nullptr, false);
    EXPECT_FALSE(IsRowExcluded(3));
    for (int32_t c = 0; c <= 4; ++c) EXPECT_FALSE(IsCellExcluded(c, 3)) << c;
    EXPECT_EQ(Last()->operation, kUndoStepIncludeRows);

    // Whole columns: nothing at all.
    Record().steps.clear();
    Select(1, 1, 0, 2, kLastRow);
    SetExclusionMark(nullptr, true);
    EXPECT_EQ(Last(), nullptr);
    EXPECT_FALSE(IsCellExcluded(1, 1));

    // Whole rows: the rows and their cells up to the last used column.
    Select(2, 0, 2, kLastColumn + 1, 3);
    SetExclusionMark(nullptr, true);
    ASSERT_NE(Last(), nullptr);
    EXPECT_EQ(Last()->operation, kUndoStepExcludeRows);
    EXPECT_EQ((std::array<int32_t, 4>{Last()->values[0], Last()->values[1], Last()->values[2], Last()->values[3]}),
              (std::array<int32_t, 4>{0, 2, 4, 3}));
    for (int32_t c = 0; c <= 4; ++c) {
        EXPECT_TRUE(IsCellExcluded(c, 2)) << c;
        EXPECT_TRUE(IsCellExcluded(c, 3)) << c;
        EXPECT_FALSE(IsCellExcluded(c, 4)) << c;
    }
    EXPECT_TRUE(IsRowExcluded(2));
    EXPECT_FALSE(IsRowExcluded(1));

    // A block of cells: those cells only, and no row.
    Select(0, 3, 5, 4, 6);
    SetExclusionMark(nullptr, true);
    EXPECT_EQ(Last()->operation, kUndoStepExcludeCells);
    EXPECT_TRUE(IsCellExcluded(3, 5));
    EXPECT_TRUE(IsCellExcluded(4, 6));
    EXPECT_FALSE(IsCellExcluded(2, 5));
    EXPECT_FALSE(IsRowExcluded(5));
    // The selection still stands, so this call takes the mark off the same four cells and records
    // the step for cells, not the one for rows.
    SetExclusionMark(nullptr, false);
    EXPECT_EQ(Last()->operation, kUndoStepIncludeCells);
    EXPECT_FALSE(IsCellExcluded(3, 5));
}

// --- Transpose ---

TEST_F(DataWindowCommands, TransposeRefusesABlockThatIsNotSquare)
{
    FillSheet();
    const Snapshot before = Snap();
    Select(0, 0, 1, 2, 2); // 3 columns, 2 rows
    // One answer is enough because the size check comes before the question: the only box is the
    // error.
    AnswerBoxes({IDOK});
    EXPECT_FALSE(TransposeCells(nullptr));
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "error 37 was shown";
    EXPECT_TRUE(Snap() == before);
}

TEST_F(DataWindowCommands, TransposeDeclinedChangesNothing)
{
    FillSheet();
    const Snapshot before = Snap();
    for (int answer : {IDNO, IDCANCEL}) {
        SelectionStandIn() = {};
        AnswerBoxes({answer});
        EXPECT_FALSE(TransposeCells(nullptr));
        // This block is 2 by 2, so it passes the size check and reaches the question, as the call
        // without a selection does. Cancel must count as No in both.
        Select(0, 1, 1, 2, 2);
        AnswerBoxes({answer});
        EXPECT_FALSE(TransposeCells(nullptr));
    }
    EXPECT_TRUE(Snap() == before);
}

TEST_F(DataWindowCommands, TransposeOfTheUsedPartSquaresItAndMovesNamesAsText)
{
    FillSheet();
    Text(2, 3, u"=1+2");
    WorksheetEvaluator evaluator = ConstantOnlyEvaluator();
    // The constant evaluator alone has no result for =1+2, and the transposition needs one to put
    // in the formula's place.
    evaluator.EvaluateCell = FormulasGiveThree;
    SetWorksheetEvaluator(evaluator);
    AnswerBoxes({IDYES});
    ASSERT_TRUE(TransposeCells(nullptr));
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    // Last used column 4 and row 7: the square (0, 0)..(7, 7).
    UpdateUsedExtent();
    // The longer side sets the square: the larger of 4 and 7 is 7. Cell (c, r) goes to (r, c), so
    // the 47 at (4, 7) lands at (7, 4) and the used part becomes 8 columns by 4 data rows.
    EXPECT_EQ(LastUsedColumn, 7);
    EXPECT_EQ(LastUsedRow, 4);
    EXPECT_EQ(Value(7, 4), 47.0);
    EXPECT_EQ(Value(1, 2), 21.0);
    EXPECT_EQ(Value(1, 1), 11.0) << "the diagonal stays";
    // Column names come down into column 0 as texts that keep their
    // apostrophe; column 0's data goes up as names.
    EXPECT_EQ(Entered(0, 1), u"'b'");
    EXPECT_EQ(Entered(0, 4), u"'e'");
    // NaN is how a cell holding text answers when asked for a number.
    EXPECT_TRUE(std::isnan(Value(0, 4)));
    EXPECT_EQ(Entered(7, 0), u"7");
    // The corner lies on the diagonal, so it remains a column name and gets no apostrophes.
    EXPECT_EQ(Entered(0, 0), u"a");
    // The formula moved as its result, a number.
    EXPECT_EQ(Value(3, 2), 3.0);
    // The length of a number constant shows that the stored code is the result itself and no
    // longer a formula.
    EXPECT_EQ(CodeOf(3, 2).size(), kNumberConstantLength);
    SetWorksheetEvaluator(ConstantOnlyEvaluator());
}

TEST_F(DataWindowCommands, TransposeMovesNumbersAndTextsExactly)
{
    // With two decimals shown in column 1, a copy made from the displayed text would turn x into
    // 0.12. The exact comparisons below would catch that.
    SetColumnDecimals(1, 2);
    SetColumnDecimals(0, 0);
    const double x = 0.123456789012345;
    Number(1, 1, x);     // goes to (0, 2)
    Number(0, 2, 2.5, 3); // goes to (1, 1)
    uint8_t text[kTextConstantMax];
    // The text constant is built directly, so 007 is stored as text and not as the number 7.
    PutCellRecord(2, 1, text, BuildTextConstant(WideView(u"007"), text)); // goes to (0, 3)
    const std::vector<uint8_t> xCode = CodeOf(1, 1), yCode = CodeOf(0, 2), tCode = CodeOf(2, 1);
    // A block is transposed about its own top left corner: (c, r) goes to (r - 1, c + 1) here, so
    // (1, 1) goes to (0, 2) and (2, 1) to (0, 3).
    Select(0, 0, 1, 2, 3);
    AnswerBoxes({IDYES});
    ASSERT_TRUE(TransposeCells(nullptr));
    EXPECT_EQ(CodeOf(0, 2), xCode);
    EXPECT_EQ(std::bit_cast<uint64_t>(Value(0, 2)), std::bit_cast<uint64_t>(x));
    EXPECT_EQ(CodeOf(1, 1), yCode);
    EXPECT_EQ(Decimals(1, 1), 3);
    EXPECT_EQ(CodeOf(0, 3), tCode);
    EXPECT_TRUE(std::isnan(Value(0, 3))) << "a text that reads as a number stays text";
    EXPECT_TRUE(IsCellEmpty(2, 1));
}

TEST_F(DataWindowCommands, TransposeKeepsTheSquareInsideTheSheet)
{
    // 16,384 used rows square to column 16,384, one past the last.
    Number(0, 16384, 1);
    UpdateUsedExtent();
    const Snapshot before = Snap();
    // Two boxes are expected: Yes to the question, then OK to the error. The bounds check follows
    // the question but must come before the first cell moves, as the equal snapshots show.
    AnswerBoxes({IDYES, IDOK});
    EXPECT_FALSE(TransposeCells(nullptr));
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "error 40 was shown";
    EXPECT_TRUE(Snap() == before);

    struct Case {
        int32_t c1, r1, c2, r2;
        bool fits;
    };
    // Both squares end exactly on the last column, and the second also on the last row, so a limit
    // that is one too strict would refuse them.
    const Case cases[] = {
        {kLastColumn - 2, 1, kLastColumn, 3, true},
        {kLastColumn - 1, kLastRow - 1, kLastColumn, kLastRow, true},
    };
    for (const Case& c : cases) {
        // The number sits in the square's top right corner, which the transposition takes to the
        // bottom left corner, (c1, r2).
        Number(c.c2, c.r1, 9);
        Select(0, c.c1, c.r1, c.c2, c.r2);
        AnswerBoxes({IDYES});
        EXPECT_EQ(TransposeCells(nullptr), c.fits);
        EXPECT_EQ(QvPendingDialogAnswers(), 0u);
        EXPECT_EQ(Value(c.c1, c.r2), 9.0);
    }
}

// --- Sort ---

TEST_F(DataWindowCommands, SortOfRowZeroAloneSortsRowOne)
{
    FillSheet();
    Select(0, 0, 0, 0, 0);
    DataWin.mouse.headerColumn = 2;
    // Argument 1 sorts ascending and 2 descending by the column under the pointer, while 0 asks
    // the dialog. Row 0 holds the names and cannot be sorted, so both ends of the range are raised
    // to row 1.
    ASSERT_TRUE(SortRowsCommand(nullptr, 1));
    ASSERT_NE(Last(), nullptr);
    EXPECT_EQ(Last()->operation, kUndoSortRows);
    EXPECT_EQ(Last()->values[0], 1);
    EXPECT_EQ(Last()->values[1], 1);
    EXPECT_TRUE(SelectionStandIn().present);
    EXPECT_EQ(SelectionStandIn().kind, 2);
    EXPECT_EQ(SelectionStandIn().r1, 1);
    EXPECT_EQ(SelectionStandIn().r2, 1);
    EXPECT_EQ(SelectionStandIn().c2, 4);
}

TEST_F(DataWindowCommands, HeaderSortsUseTheColumnUnderThePointerAndSetTheOrder)
{
    FillSheet();
    // This replaces 32 with the largest value of column 3, so a descending sort brings row 2 to
    // the top, and the 2 from column 0 must come along. The 31 of row 1 ends in row 7.
    Number(3, 2, 100);
    DataWin.mouse.headerColumn = 3;
    ASSERT_TRUE(SortRowsCommand(nullptr, 2));
    EXPECT_EQ(Value(3, 1), 100.0);
    EXPECT_EQ(Value(0, 1), 2.0) << "whole rows moved";
    EXPECT_EQ(Value(3, 7), 31.0);
    // The dialog starts from the order the header set.
    Dialog().answer = false;
    // The sort left its rows selected. Clearing that makes the dialog start from all the data
    // rows, 1 to 7.
    SelectionStandIn() = {};
    EXPECT_FALSE(SortRowsCommand(nullptr, 0));
    EXPECT_EQ(Dialog().order, 2);
    EXPECT_EQ(Dialog().firstRow, 1);
    EXPECT_EQ(Dialog().lastRow, 7);
    EXPECT_FALSE(SelectionStandIn().present) << "a cancelled sort leaves no selection";
    ResetSortOrder();
    EXPECT_FALSE(SortRowsCommand(nullptr, 0));
    EXPECT_EQ(Dialog().order, 1);
}

TEST_F(DataWindowCommands, TheDialogSortsTheRowsItReturns)
{
    FillSheet();
    Number(0, 3, 99);
    Select(0, 0, 1, 0, 7);
    At(0, 1);
    Dialog().answer = true;
    Dialog().setFirst = 3;
    Dialog().setLast = 4;
    // The block proposes rows 1 to 7 but the dialog gives back 3 to 4. Ascending order swaps 99
    // and 4 within these two rows, and the new selection covers them instead of the block.
    ASSERT_TRUE(SortRowsCommand(nullptr, 0));
    EXPECT_EQ(Dialog().column, 0);
    EXPECT_EQ(Value(0, 3), 4.0);
    EXPECT_EQ(Value(0, 4), 99.0);
    EXPECT_EQ(SelectionStandIn().r1, 3);
    EXPECT_EQ(SelectionStandIn().r2, 4);
}

// --- Go to cell ---

TEST_F(DataWindowCommands, GoToCellLimitsTheRow)
{
    ASSERT_NE(Open(), nullptr);
    Dialog().answer = true;
    Dialog().goRow = 2000000;
    Dialog().goColumn = 5;
    GoToCellCommand(DataWin.leftPane);
    EXPECT_EQ(CurrentRow(), kLastRow);
    EXPECT_EQ(CurrentColumn(), 5);
    EXPECT_GE(Dialog().statusIdle, 1);
    Dialog().answer = false;
    // Row 7 would be a valid target, so staying at kLastRow can only come from the cancel.
    Dialog().goRow = 7;
    GoToCellCommand(DataWin.leftPane);
    EXPECT_EQ(CurrentRow(), kLastRow) << "a cancelled dialog does not move";
}

// --- The context menu ---

TEST_F(DataWindowCommands, ContextMenuAddsSortAndSummaryItems)
{
    FillSheet();
    HMENU menu = CreatePopupMenu();
    for (uint32_t i = 0; i < kGridMenuFixedItems; ++i) AppendMenuW(menu, MF_STRING, 3000 + i, u"item");
    // Items past the fixed ones are those added for the current state. A separator reports id 0,
    // hence the constant below.
    auto ids = [menu] {
        std::vector<uint32_t> out;
        for (int i = kGridMenuFixedItems; i < GetMenuItemCount(menu); ++i) out.push_back(GetMenuItemID(menu, i));
        return out;
    };
    const uint32_t separator = 0;
    struct Case {
        bool overLetter;
        int32_t column;
        bool selected;
        std::vector<uint32_t> added;
    };
    const Case cases[] = {
        {false, 0, false, {}},
        {true, 2, false, {separator, kGridMenuSortAscending, kGridMenuSortDescending}},
        {true, 5, false, {}}, // beyond the last used column
        {false, 0, true, {separator, kGridMenuSummary}},
        {true, 4, true, {separator, kGridMenuSortAscending, kGridMenuSortDescending, separator, kGridMenuSummary}},
        {false, 0, false, {}},
    };
    for (const Case& c : cases) {
        DataWin.mouse.hoverZoneColumn = c.overLetter;
        DataWin.mouse.headerColumn = c.column;
        SelectionStandIn() = {c.selected, 0, 1, 1, 2, 2};
        // The same menu is prepared again for each case, so the items of the previous opening must
        // be removed first or they would pile up. The last case, with nothing to add, checks this
        // after the longest list.
        PrepareGridContextMenu(menu);
        EXPECT_EQ(ids(), c.added) << c.overLetter << " " << c.column << " " << c.selected;
    }
    DestroyMenu(menu);
}

TEST_F(DataWindowCommands, KeyboardMenuOpensInsideTheRightEdge)
{
    DataWindowSettings.width = 400;
    DataWindowSettings.showEntryBar = true;
    ASSERT_NE(Open(), nullptr);
    // A column wider than the window puts the frame's right edge past it.
    SetColumnWidth(0, 80);
    At(0, 1);
    RefreshGridPanes(kRefreshAll);
    // UpdateWindow paints at once, and the frame position read below comes from that painting.
    UpdateWindow(DataWin.leftPane);
    HWND framed = nullptr;
    int32_t right = 0, bottom = 0;
    ASSERT_TRUE(GetLastFramePosition(framed, right, bottom));
    POINT edge{right, bottom};
    // The frame position is in the client coordinates of the framed pane, while menus open at
    // screen coordinates.
    ClientToScreen(framed, &edge);
    RECT window{};
    GetWindowRect(DataWin.dataWindow, &window);
    // Makes sure that the frame's edge really lies beyond the limit; otherwise the check of at.x
    // would not test the limiting.
    ASSERT_GT(edge.x, window.right - kGridMenuRightMargin);
    POINT at{};
    // Windows sends -1, -1 as the position when the menu is opened from the keyboard. Only x is
    // then limited; y stays at the frame's bottom.
    ASSERT_TRUE(GetGridContextMenuPoint(DataWin.dataWindow, -1, -1, at));
    EXPECT_EQ(at.x, window.right - kGridMenuRightMargin);
    EXPECT_EQ(at.y, edge.y);

    // The mouse over the entry bar gets no menu; over the grid, its point.
    POINT top{5, 0};
    ClientToScreen(DataWin.leftPane, &top);
    EXPECT_FALSE(GetGridContextMenuPoint(DataWin.leftPane, top.x, top.y, at));
    POINT grid{40, 200};
    ClientToScreen(DataWin.leftPane, &grid);
    ASSERT_TRUE(GetGridContextMenuPoint(DataWin.leftPane, grid.x, grid.y, at));
    EXPECT_EQ(at.x, grid.x);
    EXPECT_EQ(at.y, grid.y);
}

// --- The font and the frame's questions ---

TEST_F(DataWindowCommands, RecreatedFontTakesTheNewSize)
{
    ASSERT_NE(Open(), nullptr);
    RefreshGridPanes(kRefreshAll);
    UpdateWindow(DataWin.leftPane);
    const int32_t before = DataWin.metrics.rowHeight;
    // Doubling enlarges the font whether lfHeight is positive or negative, since the sign only
    // chooses between cell height and character height.
    DataWindowSettings.font.lfHeight *= 2;
    RecreateGridFont(DataWin.dataWindow);
    UpdateWindow(DataWin.leftPane);
    EXPECT_GT(DataWin.metrics.rowHeight, before);
    EXPECT_EQ(GetFocus(), DataWin.dataWindow);
}

TEST_F(DataWindowCommands, TheFrameQuestionsAreAnswered)
{
    ASSERT_NE(Open(), nullptr);
    Number(0, 1, 5);
    Text(1, 1, u"x");
    auto ask = [](UINT message) { return SendMessageW(DataWin.dataWindow, message, 0, 0); };
    for (UINT message : {kCanCutMessage, kCanCopyMessage, kCanClearMessage}) EXPECT_EQ(ask(message), 1) << message;

    struct Case {
        bool selected;
        int32_t kind, c1, r1, c2, r2;
        int32_t column; // the current cell in row 1
        // Shape is 0 for one cell or no block, 1 for one column, 2 for one row and 3 for anything
        // larger; a single column or row adds 16 when it starts at a filled cell, as in 1 + 16 =
        // 17. The kind code is numbered differently from the selection's kind: 0 for whole
        // columns, 1 for whole rows, 2 for a block, 3 for none.
        LRESULT shape, kindCode;
    };
    const Case cases[] = {
        {false, 0, 0, 0, 0, 0, 0, 0, 3},
        {true, 0, 0, 1, 0, 1, 0, 0, 2},             // one cell
        {true, 0, 0, 1, 0, 4, 0, 1 + 16, 2},        // one column from a number
        {true, 0, 1, 1, 1, 4, 1, 1 + 16, 2},        // from a letter
        {true, 0, 2, 1, 2, 4, 2, 1, 2},             // from an empty cell
        {true, 0, 0, 1, 3, 1, 0, 2 + 16, 2},        // one row
        {true, 0, 0, 1, 3, 4, 0, 3, 2},             // larger
        {true, 1, 0, 0, 0, kLastRow, 0, 1 + 16, 0}, // one whole column
        {true, 2, 0, 1, kLastColumn + 1, 2, 0, 3, 1},
        {true, 0, -1, 1, 2, 2, 0, 0, 3}, // a negative corner is no block
    };
    for (const Case& c : cases) {
        SelectionStandIn() = {c.selected, c.kind, c.c1, c.r1, c.c2, c.r2};
        At(c.column, 1);
        EXPECT_EQ(ask(kSelectionShapeMessage), c.shape) << c.kind << " " << c.c1 << " " << c.r2;
        EXPECT_EQ(ask(kSelectionKindMessage), c.kindCode) << c.kind << " " << c.c1;
    }
    SelectionStandIn() = {};
    At(0, 1);
    EXPECT_EQ(ask(kCurrentCellExcludedMessage), 0);
    SetCellExcluded(0, 1, true);
    EXPECT_EQ(ask(kCurrentCellExcludedMessage), 1);
}

} // namespace
} // namespace worksheet_test
