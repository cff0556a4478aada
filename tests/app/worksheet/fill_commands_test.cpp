// The fill commands: Fill down copies the stored code, Fill right enters
// the text again, Fill series writes numbers, letters and dates column by
// column, Fill column writes formulas or values over a row range; each is
// one undo step, and what must do nothing changes nothing.
#include "worksheet_fixture.h"
#include "store_faults.h"

#include "app/base/date_time.h"
#include "app/base/long_operation.h"
#include "app/base/ui_strings.h"
#include "app/formula/compile_error.h"
#include "app/formula/machine_services.h"
#include "app/formula/math_error.h"
#include "app/formula/numeric_program.h"
#include "app/formula/value_stack.h"
#include "app/formula/text_functions.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/fill_commands.h"
#include "app/worksheet/formula_cells.h"
#include "app/worksheet/row_operations.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/base_ids.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"

namespace {

using worksheet_test::Record;

// Holds what the tests script in advance (the selection and the dialogs' replies) next to what the
// service functions observe when a command calls them: seriesOpened, seriesStartText,
// offeredFormula and offeredLastRow. A test sets the first group before it runs a command and
// reads the second group afterwards.
struct Answers {
    bool selected = false;
    // Both corners belong to the selection. Columns count from 0; row 0 holds the column names and
    // data starts at row 1, so 0, 1, 2, 5 means three columns by five rows.
    int32_t kind = 0, c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    // Fill series.
    double start = 0, increment = 1;
    int32_t seriesKind = kSeriesOfNumbers;
    std::u16string seriesStartText;
    int seriesOpened = 0;
    // Fill column.
    int32_t column = 0, firstRow = 1, lastRow = 1;
    std::u16string formula;
    std::u16string offeredFormula;
    int32_t offeredLastRow = 0;
    bool valuesOnly = false, emptyOnly = false;
    // What both dialogs return: false plays a user who cancels.
    bool accept = true;
};
// The service functions installed in SetUp capture nothing, so they reach the test's data through
// this one static object. SetUp assigns a fresh Answers to it, which keeps one test's replies out
// of the next.
Answers& A()
{
    static Answers a;
    return a;
}

// Connects the formula machine to the worksheet and replaces the data window's services, so that
// fill commands take their selection and dialog input from Answers instead of from a user.
class Fill : public worksheet_test::WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        ConnectFormulaMachine();
        SetFormulaMachineSheet(WorksheetMachineSheet());
        SetTextFunctionServices(WorksheetTextFunctionServices());
        InitLongOperationModule();
        A() = Answers{};
        // The column fill remembers its "values only" and "empty only" choices between runs, so a
        // choice left by an earlier test would otherwise carry over.
        ResetFillColumnChoices();
        DataWindowServices services{};
        services.GetSelection = [](int32_t& kind, int32_t& c1, int32_t& r1, int32_t& c2, int32_t& r2) {
            // Without a selection the kind is set to -1 as well as false being returned, while the
            // corners are still copied. The "no selection" case therefore hands over a plausible
            // block that must be ignored.
            kind = A().selected ? A().kind : -1;
            c1 = A().c1, r1 = A().r1, c2 = A().c2, r2 = A().r2;
            return A().selected;
        };
        services.RunFillSeriesDialog = [](WideView startText, double& start, double& increment, int32_t& kind) {
            // Counted on entry, before the reply is known, so a cancelled dialog counts as opened
            // too.
            A().seriesOpened++;
            A().seriesStartText = std::u16string(startText.view());
            start = A().start, increment = A().increment, kind = A().seriesKind;
            return A().accept;
        };
        services.RunFillColumnDialog = [](int32_t& column, int32_t& first, int32_t& last, WideSpan formula,
                                          bool& valuesOnly, bool& emptyOnly) {
            // The arguments carry the offer in and the reply out. The offered formula and last row
            // have to be saved before the lines below overwrite them with the scripted reply.
            A().offeredFormula = std::u16string(WideView(formula).view());
            A().offeredLastRow = last;
            column = A().column, first = A().firstRow, last = A().lastRow;
            CopyString(formula, WideView(std::u16string_view(A().formula)));
            valuesOnly = A().valuesOnly, emptyOnly = A().emptyOnly;
            return A().accept;
        };
        SetDataWindowServices(services);
        DataWin.view = ViewOrigin{1, 0, {0, 0}, {0, 0}};
        QvClearDialogAnswers();
    }
    void TearDown() override
    {
        SetDataWindowServices(DataWindowServices{});
        QvClearDialogAnswers();
        WorksheetTest::TearDown();
    }
    // Sets just the selection; the dialog replies keep their values. The tests pass kind 0 for a
    // block of cells and kind 1 for whole columns.
    static void Select(int32_t kind, int32_t c1, int32_t r1, int32_t c2, int32_t r2)
    {
        A().selected = true;
        A().kind = kind, A().c1 = c1, A().r1 = r1, A().c2 = c2, A().r2 = r2;
    }
    // Sets the dialog's reply, which is independent of what the first cell holds. Tests that want
    // the series to continue from the cell must give the same start in both places.
    static void Series(double start, double increment, int32_t kind)
    {
        A().start = start, A().increment = increment, A().seriesKind = kind;
    }
    // Lets the date tests type a start date in whatever form FormatDate produces, so they don't
    // depend on a particular date layout.
    static std::u16string DateText(double serial)
    {
        WCHAR text[kNameCapacity] = {};
        FormatDate(serial, WideSpan(text));
        return std::u16string(text);
    }
    // Goes the opposite way to DateText: the cell's shown text is parsed back to a day serial,
    // which checks the display as well as the stored number.
    static double SerialIn(int32_t column, int32_t row)
    {
        const std::u16string text = Entered(column, row);
        return TextToDate(WideView(std::u16string_view(text)));
    }
};

TEST_F(Fill, DownCopiesTheStoredCodeOfEachTopCell)
{
    // A 3 x 5 block: a number with its decimals, a formula, an empty top
    // cell over cells that hold something.
    Number(0, 1, 7.5, 2);
    Text(1, 1, u"=2+3");
    for (int32_t r = 2; r <= 5; ++r) Text(2, r, u"old");
    // Row 3 lies among the cells to be filled, so the bold bit checked at the end shows that
    // filling replaces a cell's content without touching its attributes.
    SetCellAttributes(0, 3, kAttrBold);
    // Column 3 is the first one outside the selection of columns 0 to 2; its text must survive.
    Text(3, 2, u"beside");
    Select(0, 0, 1, 2, 5);
    FillSelection(kFillDown);
    for (int32_t r = 2; r <= 5; ++r) {
        EXPECT_EQ(CodeOf(0, r), CodeOf(0, 1)) << r;
        EXPECT_EQ(Entered(0, r), u"7.50");
        EXPECT_EQ(CodeOf(1, r), CodeOf(1, 1)) << "the same compiled formula";
        EXPECT_EQ(Entered(1, r), u"=2+3");
        EXPECT_TRUE(IsCellEmpty(2, r)) << "an empty top cell empties the cells below it";
    }
    uint16_t word = 0;
    ASSERT_TRUE(GetCellAttributes(0, 3, word));
    EXPECT_EQ(word & kAttrBold, kAttrBold) << "the target's attribute word stays";
    EXPECT_EQ(Entered(3, 2), u"beside");
    ASSERT_EQ(Record().steps.size(), 1u);
    EXPECT_EQ(Record().steps[0].operation, kUndoFillBlock);
    // The step's values begin with the block as c1, r1, c2, r2. The recorded block is the whole
    // selection, source row 1 included, although the fill writes from row 2 on.
    const int32_t block[6] = {0, 1, 2, 5, 0, 0};
    EXPECT_TRUE(std::equal(block, block + 6, Record().steps[0].values));
    EXPECT_GT(Record().modifiedTrue, 0);
}

TEST_F(Fill, WholeColumnsStartAtTheNamesAndStopAtTheLastUsedRow)
{
    Text(0, 0, u"height");
    Number(0, 1, 1);
    // Column 0 ends at row 1, so this cell in another column is what makes row 4 the last used row
    // of the sheet. The fill of column 0 has to follow the sheet's extent, not the column's own.
    Number(1, 4, 2);
    Select(1, 0, 0, 0, kLastRow);
    FillSelection(kFillDown);
    // With whole columns selected the source is row 0, so the name itself is copied down and
    // replaces the number in row 1.
    for (int32_t r = 1; r <= 4; ++r) EXPECT_EQ(Entered(0, r), u"height") << r;
    EXPECT_TRUE(IsCellEmpty(0, 5));
    EXPECT_EQ(Record().steps.back().values[3], 4) << "the block reaches the last used row";
}

TEST_F(Fill, RightEntersTheTextAgain)
{
    // The reference must stay as typed: column 3 receives =B1+1 too, with no shift to the right.
    Text(0, 1, u"=B1+1");
    Number(0, 2, 1.25, 2);
    Text(0, 3, u"word");
    Select(0, 0, 1, 3, 3);
    FillSelection(kFillRight);
    for (int32_t c = 1; c <= 3; ++c) {
        EXPECT_EQ(Entered(c, 1), u"=B1+1") << "the formula text, compiled for each cell";
        EXPECT_EQ(Entered(c, 2), u"1.25") << "a number as its text";
        EXPECT_EQ(Decimals(c, 2), 2) << "with its own decimals";
        EXPECT_EQ(Entered(c, 3), u"word");
    }
    EXPECT_EQ(Record().steps.back().operation, kUndoFillBlock);
}

// Each case leaves either no block to fill, an unknown mode, no target cells beyond the source, or
// no start value. One snapshot taken before the loop serves all of them, because no case may alter
// the sheet.
TEST_F(Fill, WhatMustDoNothingChangesNothing)
{
    Number(0, 1, 3);
    Number(1, 1, 4);
    struct Case {
        const char* what;
        bool selected;
        int32_t c1, r1, c2, r2;
        int32_t mode;
    } cases[] = {
        {"no selection", false, 0, 1, 1, 3, kFillDown},
        {"a single cell", true, 0, 1, 0, 1, kFillDown},
        {"a single cell, series", true, 0, 1, 0, 1, kFillSeries},
        {"mode 0", true, 0, 1, 1, 3, 0},
        {"mode 4", true, 0, 1, 1, 3, 4},
        {"down on one row", true, 0, 1, 1, 1, kFillDown},
        {"right on one column", true, 0, 1, 0, 3, kFillRight},
        {"series from an empty cell", true, 2, 1, 2, 3, kFillSeries},
    };
    const Snapshot before = Snap();
    for (const Case& c : cases) {
        A().selected = c.selected;
        A().kind = 0, A().c1 = c.c1, A().r1 = c.r1, A().c2 = c.c2, A().r2 = c.r2;
        FillSelection(c.mode);
        EXPECT_TRUE(Snap() == before) << c.what;
        EXPECT_TRUE(Record().steps.empty()) << c.what;
    }
    // The table has two series cases, a single cell and an empty first cell in column 2. Both must
    // be turned away before the dialog opens.
    EXPECT_EQ(A().seriesOpened, 0) << "nothing to start from: no dialog";

    // A cancelled series dialog leaves no step either.
    A().accept = false;
    // This selection is valid and starts at a filled cell, so the dialog does open, and the
    // cancelled reply is the sole reason for nothing to happen.
    Select(0, 0, 1, 0, 3);
    FillSelection(kFillSeries);
    EXPECT_EQ(A().seriesOpened, 1);
    EXPECT_TRUE(Snap() == before);
    EXPECT_TRUE(Record().steps.empty());
}

TEST_F(Fill, SeriesOfNumbersAndLettersRunsDownEachColumnThenOn)
{
    Number(0, 1, 1);
    Series(1, 1, kSeriesOfNumbers);
    Select(0, 0, 1, 1, 3);
    FillSelection(kFillSeries);
    EXPECT_EQ(A().seriesStartText, u"1");
    // The count carries on from the foot of one column to the top of the next. With three rows,
    // the cell in column c and row r gets start + increment * (3 * c + r - 1); column 1, row 2
    // gives 1 + 1 * (3 + 1) = 5.
    const double expected[2][3] = {{1, 2, 3}, {4, 5, 6}};
    for (int32_t c = 0; c < 2; ++c)
        for (int32_t r = 1; r <= 3; ++r) EXPECT_EQ(Value(c, r), expected[c][r - 1]) << c << "," << r;
    EXPECT_EQ(Record().steps.back().operation, kUndoFillBlock);

    Text(3, 1, u"A");
    // A series of letters takes its start as a character code held in a double; adding 1 three
    // times to the code of A gives the code of D in row 4.
    Series(u'A', 1, kSeriesOfLetters);
    Select(0, 3, 1, 3, 4);
    FillSelection(kFillSeries);
    const char16_t* letters[] = {u"A", u"B", u"C", u"D"};
    for (int32_t r = 1; r <= 4; ++r) EXPECT_EQ(Entered(3, r), letters[r - 1]);

    // A step below one: 0.25 apart, numbers with automatic decimals.
    Number(4, 1, 0);
    Series(0, 0.25, kSeriesOfNumbers);
    Select(0, 4, 1, 4, 3);
    FillSelection(kFillSeries);
    // Row 3 is two steps from the start, 0 + 2 * 0.25, and shows as 0.5 without a padded zero.
    EXPECT_EQ(Entered(4, 3), u"0.5");
}

TEST_F(Fill, SeriesOfDates)
{
    // Day serials count from 1 January 1801 (serial 1); the R values are
    // as.numeric(d - as.Date("1800-12-31")).
    struct Case {
        const char* what;
        double start;
        double increment;
        int32_t kind;
        // The expected serials by row, with the start first. A zero in the fourth place marks a
        // case of three rows, which works because 0 is not a serial expected from any of these
        // series.
        double serials[6];
    } cases[] = {
        // d <- seq(as.Date("2021-01-31"), by = "month", length.out = 6):
        // "2021-01-31" "2021-03-03" "2021-03-31" "2021-05-01" "2021-05-31" "2021-07-01"
        {"months from 31 January", 80385, 1, kSeriesOfMonths, {80385, 80416, 80444, 80475, 80505, 80536}},
        // seq(as.Date("2020-12-15"), by = "month", length.out = 3)
        {"December runs on into January", 80338, 1, kSeriesOfMonths, {80338, 80369, 80400, 0, 0, 0}},
        // seq(as.Date("2021-01-31"), by = "10 days", length.out = 6): weeks of 1.5
        {"weeks of 1.5 are 10 days", 80385, 1.5, kSeriesOfWeeks, {80385, 80395, 80405, 80415, 80425, 80435}},
        // seq(as.Date("2021-01-31"), by = "-2 days", length.out = 6)
        {"days going back", 80385, -2, kSeriesOfDays, {80385, 80383, 80381, 80379, 80377, 80375}},
        // seq(as.Date("2020-02-29"), by = "year", length.out = 3):
        // "2020-02-29" "2021-03-01" "2022-03-01"
        {"years from 29 February", 80048, 1, kSeriesOfYears, {80048, 80414, 80779, 0, 0, 0}},
    };
    // Dates are kept as dates in a date column; elsewhere a date text is
    // read as typed.
    SetColumnType(0, kColumnDate);
    // Month steps count from the start date, not from the previous result: 31 January plus one
    // month runs over to 3 March (80416), yet plus two months is 31 March (80444). Weeks turn into
    // whole days before they are repeated: 1.5 weeks is 10 days, so row 3 is 80385 + 20 = 80405,
    // where repeating 10.5 days would give 80406.
    for (const Case& c : cases) {
        const int32_t rows = c.serials[3] == 0 ? 3 : 6;
        const std::u16string start = DateText(c.start);
        Text(0, 1, start);
        Series(c.start, c.increment, c.kind);
        Select(0, 0, 1, 0, rows);
        FillSelection(kFillSeries);
        // The cases share column 0, and a case of three rows leaves rows 4 to 6 of the one before
        // in place, so the check stops at the rows this case filled.
        for (int32_t r = 1; r <= rows; ++r) {
            EXPECT_EQ(Value(0, r), c.serials[r - 1]) << c.what << ", row " << r;
            EXPECT_EQ(SerialIn(0, r), c.serials[r - 1]) << c.what << ", row " << r;
        }
    }
}

// Month and day may lie outside their usual ranges and are carried over into the neighbouring
// month or year. This carrying is what the month and year series rely on when the start day does
// not exist in the target month.
TEST_F(Fill, SeriesDateSerialRunsPastTheMonthEnd)
{
    // as.numeric(as.Date(c("2021-03-03", "2022-02-01", "2020-12-15")) - as.Date("1800-12-31"))
    EXPECT_EQ(SeriesDateSerial(2021, 2, 31), 80416.0);  // 31 February is 3 March
    EXPECT_EQ(SeriesDateSerial(2021, 14, 1), 80751.0);  // month 14 is February of the next year
    EXPECT_EQ(SeriesDateSerial(2021, 0, 15), 80338.0);  // month 0 is December of the year before
    // A date beyond either end of the range gives 0. The lower end is tight: 31 December 1800 is
    // the day just before serial 1.
    EXPECT_EQ(SeriesDateSerial(3001, 1, 1), 0.0);
    EXPECT_EQ(SeriesDateSerial(1800, 12, 31), 0.0);
}

TEST_F(Fill, ColumnAsFormulasOverRowsGivenBackwards)
{
    Text(0, 0, u"A");
    for (int32_t r = 1; r <= 6; ++r) Number(0, r, r);
    DataWin.view = ViewOrigin{2, 0, {1, 0}, {1, 0}};
    A().column = 1;
    A().formula = u"A*2";
    // The rows are given as 5 to 3 and must be put in order, so that rows 3, 4 and 5 are filled
    // and their neighbours 2 and 6 stay empty.
    A().firstRow = 5;
    A().lastRow = 3;
    FillColumnCommand(nullptr);
    EXPECT_EQ(A().offeredLastRow, 6) << "the rows offered reach the last used row";
    EXPECT_TRUE(IsCellEmpty(1, 2));
    EXPECT_TRUE(IsCellEmpty(1, 6));
    for (int32_t r = 3; r <= 5; ++r) {
        EXPECT_EQ(Entered(1, r), u"A*2") << r;
        EXPECT_EQ(CodeOf(1, r), CodeOf(1, 3)) << "compiled once, the same code in every row";
    }
    ASSERT_EQ(Record().steps.size(), 1u);
    // The column fill has its own undo operation, unlike the kUndoFillBlock recorded by the
    // selection fills.
    EXPECT_EQ(Record().steps[0].operation, kUndoFillColumnCells);

    // The column remembers its expression and offers it next time.
    A().formula = u"A*3";
    FillColumnCommand(nullptr);
    // The second run offers the first run's formula: the dialog function saves the offer before
    // replacing it with A*3.
    EXPECT_EQ(A().offeredFormula, u"A*2");
}

TEST_F(Fill, ColumnAsValuesAndOnlyIntoEmptyCells)
{
    Text(0, 0, u"A");
    for (int32_t r = 1; r <= 5; ++r) Number(0, r, r);
    // Rows 2 to 4 hold a text, a number and a formula. Each kind counts as filled, so just rows 1
    // and 5 may receive a value.
    Text(1, 2, u"kept");
    Number(1, 3, 9);
    Text(1, 4, u"=1+1");
    A().column = 1;
    A().formula = u"A*2";
    A().firstRow = 1;
    A().lastRow = 5;
    A().valuesOnly = true;
    A().emptyOnly = true;
    FillColumnCommand(nullptr);
    // With values only, the cell keeps the result, 1 * 2 = 2, where the fill as formulas would
    // leave A*2 as its text.
    EXPECT_EQ(Entered(1, 1), u"2");
    EXPECT_EQ(Entered(1, 2), u"kept");
    EXPECT_EQ(Entered(1, 3), u"9");
    EXPECT_EQ(Entered(1, 4), u"=1+1");
    EXPECT_EQ(Entered(1, 5), u"10");
    EXPECT_TRUE(FillColumnChoices().valuesOnly && FillColumnChoices().emptyOnly) << "the choices are remembered";
}

TEST_F(Fill, ColumnRowsAreHeldInsideTheSheet)
{
    // Rows outside the sheet are pulled to its nearest data row, and the pair is put in order as
    // well. -5 to 3 becomes 1 to 3; 2000000 to kLastRow - 5 becomes kLastRow - 5 to kLastRow.
    struct Case {
        int32_t first, last;
        int32_t filledFirst, filledLast;
    } cases[] = {
        {-5, 3, 1, 3},
        {0, 1, 1, 1},
        {2000000, kLastRow - 5, kLastRow - 5, kLastRow},
    };
    Text(2, 0, u"name");
    for (const Case& c : cases) {
        // The cases fill the same column, so the cells of the previous one are removed first;
        // otherwise the checks of the neighbouring rows would find them.
        ClearColumn(true, 2);
        Text(2, 0, u"name");
        A().column = 2;
        A().formula = u"7";
        A().firstRow = c.first;
        A().lastRow = c.last;
        FillColumnCommand(nullptr);
        EXPECT_EQ(Entered(2, 0), u"name") << "the names row is never filled";
        EXPECT_EQ(Entered(2, c.filledFirst), u"7");
        EXPECT_EQ(Entered(2, c.filledLast), u"7");
        // When the fill begins at row 1 the cell above is the name, and when it ends at kLastRow
        // there is no cell below, so both neighbour checks are conditional.
        if (c.filledFirst > 1) { EXPECT_TRUE(IsCellEmpty(2, c.filledFirst - 1)); }
        if (c.filledLast < kLastRow) { EXPECT_TRUE(IsCellEmpty(2, c.filledLast + 1)); }
    }
    EXPECT_FALSE(DataOutOfRange);
}

TEST_F(Fill, ColumnFormulaThatDoesNotCompileWritesNothing)
{
    Number(1, 1, 5);
    Text(1, 2, u"text");
    // An expression that does compile is remembered beforehand. The failing one must not take its
    // place, which the end of the loop checks.
    SetColumnFillFormula(1, WideView(u"A+1"));
    // Filling with formulas and filling with values are both tried, since either way the compile
    // error has to be found before the first cell is written. Rows 1 and 2 hold content that an
    // early write would destroy.
    for (bool valuesOnly : {false, true}) {
        const Snapshot before = Snap();
        const size_t steps = Record().steps.size();
        A().column = 1;
        A().formula = u"=1+";
        A().firstRow = 1;
        A().lastRow = 4;
        A().valuesOnly = valuesOnly;
        // The reply to the message box is queued before the command runs, as the box would
        // otherwise wait for a user. An empty queue afterwards proves that the box appeared.
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerPress(IDOK);
        FillColumnCommand(nullptr);
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "the compiler's message was shown";
        EXPECT_TRUE(Snap() == before) << "values only " << valuesOnly;
        EXPECT_EQ(Record().steps.size(), steps) << "no undo step";
        WCHAR remembered[kNameCapacity] = {};
        GetColumnFillFormula(1, WideSpan(remembered));
        EXPECT_EQ(std::u16string_view(remembered), u"A+1");
    }
}

// Memory that runs out while a fill stores its cells: at each allocation
// of the store in turn the whole fill is taken back (the sheet, the
// column's fill formula and the undo journal as they were) and the
// out-of-memory message is shown; the run in which memory lasts fills the
// block. Fill down, a series and the column fill alike.
TEST_F(Fill, MemoryThatRunsOutTakesTheFillBackWhole)
{
    Number(0, 1, 7.5, 2);
    Text(1, 1, u"abc");
    for (int32_t r = 2; r <= 30; ++r) Text(2, r, u"old");
    Number(5, 60, 1);
    SetColumnFillFormula(3, WideView(u"A1"));
    // The reference for each failed run and for the start of each round, so the sheet has to be
    // rebuilt to exactly this state after a fill that succeeds.
    const Snapshot before = Snap();
    WCHAR outOfMemory[kNameCapacity] = {};
    LoadUiString(IDS_OUT_OF_MEMORY, WideSpan(outOfMemory));
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below capture nothing and pass their input
        // through Answers.
        void (*fill)();
        int32_t column;
        int32_t row;
        const char16_t* entered;
    };
    const Case cases[] = {
        {"down", [] {
             Select(0, 0, 1, 2, 30);
             FillSelection(kFillDown);
         }, 1, 30, u"abc"},
        {"a series across a block's end", [] {
             // Rows 60 to 75 are 16 cells in each of two columns. Column 5 takes 1 to 16 and
             // column 6 goes on from 17, so its last cell, row 75, holds 32.
             Select(0, 5, 60, 6, 75);
             Series(1, 1, kSeriesOfNumbers);
             A().accept = true;
             FillSelection(kFillSeries);
         }, 6, 75, u"32"},
        {"the column", [] {
             A().column = 3, A().firstRow = 1, A().lastRow = 40;
             // ROW*2 gives each row a different value; in row 40, the last one, it is 80.
             A().formula = u"ROW*2";
             A().valuesOnly = true, A().emptyOnly = false, A().accept = true;
             FillColumnCommand(nullptr);
         }, 3, 40, u"80"},
    };
    for (const Case& c : cases) {
        for (const qvtest::FaultPoint& point : worksheet_test::kStoreFaults) {
            SCOPED_TRACE(std::string(c.what) + ", " + point.name);
            const size_t steps = Record().steps.size();
            const uint32_t runs = qvtest::FailEachCallInTurn(
                point,
                [&] {
                    qvtest::AnswerNextMessageBox();
                    c.fill();
                    // The fill commands' results are not looked at here: a run counts as
                    // successful when it showed no message.
                    return qvtest::ShownMessageTexts().empty();
                },
                [&](const qvtest::FaultRun& run) {
                    EXPECT_FALSE(run.succeeded);
                    // Comparing with a list of one text also rules out a second message for the
                    // same failure.
                    EXPECT_EQ(qvtest::TakeShownMessages(), std::vector<std::u16string>{outOfMemory});
                    EXPECT_EQ(Snap(), before);
                    EXPECT_EQ(Record().steps.size(), steps) << "the fill's undo step was dropped";
                    WCHAR formula[kNameCapacity] = {};
                    GetColumnFillFormula(3, WideSpan(formula));
                    // This matters most for the column case, because a column fill that succeeds
                    // replaces the remembered formula with its own.
                    EXPECT_EQ(std::u16string(formula), u"A1");
                });
            EXPECT_GE(runs, 1u);
            qvtest::TakeShownMessages();
            EXPECT_EQ(Entered(c.column, c.row), c.entered);
            // The next round starts from the same sheet.
            Record().steps.resize(steps);
            for (int32_t column = 0; column <= 40; ++column) ClearColumn(false, column);
            Number(0, 1, 7.5, 2);
            Text(1, 1, u"abc");
            for (int32_t r = 2; r <= 30; ++r) Text(2, r, u"old");
            Number(5, 60, 1);
            SetColumnFillFormula(3, WideView(u"A1"));
            UpdateUsedExtent();
            // Ends the test at once if the rebuilding is incomplete, since later rounds would then
            // blame the fill for a difference it did not cause.
            ASSERT_EQ(Snap(), before);
        }
    }
}

// What a fill of values leaves where anything else can look: at each poll
// (a message served then) and at the end. A poll sees the rows stored so
// far, the rows recorded for undo, the maths error state, the kind of the
// last result, the cell in evaluation and the compiler's error.
struct FillWitness {
    int32_t column = 0, lastRow = 0;
    std::vector<int32_t> undoRows;
    std::vector<std::string> seen;
};
FillWitness& Witness()
{
    static FillWitness w;
    return w;
}

std::string FillStateNow()
{
    int32_t stored = 0;
    for (int32_t r = 1; r <= Witness().lastRow; ++r) stored += IsCellEmpty(Witness().column, r) ? 0 : 1;
    // The starting value -9 keeps the text the same from run to run should the call leave its
    // outputs unset.
    int32_t column = -9, row = -9;
    GetCellInEvaluation(1, column, row);
    // The state is joined into a single string so that two passes can be compared with one
    // equality, and a mismatch prints in readable form.
    return "stored " + std::to_string(stored) + " undo " + std::to_string(Witness().undoRows.size()) +
           " ok " + std::to_string(IsMathOk()) + " code " + std::to_string(GetMathErrorCode()) + " kind " +
           std::to_string(VmResultKind) + " cell " + std::to_string(column) + "," + std::to_string(row) +
           " compile " + std::to_string(CompileError.Failed) + "," + std::to_string(CompileError.Number);
}

LRESULT CALLBACK FillWitnessProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // WM_SIZE is merely a marker here: the test posts it to the window, and when a poll within the
    // fill dispatches it, the state at that moment is noted.
    if (m == WM_SIZE) Witness().seen.push_back(FillStateNow());
    return DefWindowProcW(w, m, wp, lp);
}

// The Fill column command's values over rows enough for several polls,
// with and without the blocks of rows: the same cells, the same undo rows
// in the same order, the same state at each poll and after. A holds
// numbers whose shown text is plain, numbers shown otherwise (too large,
// too small), negatives and zeros for the logarithms' errors, texts and
// empty rows; C holds cells the fill replaces.
TEST_F(Fill, ColumnValuesAreTheSameWithAndWithoutBlocksAtEachPoll)
{
    constexpr int32_t kRows = 13000; // past three polls
    WNDCLASSW wc{};
    wc.lpfnWndProc = FillWitnessProc;
    wc.lpszClassName = u"QvTestFillWitness";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, u"QvTestFillWitness", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Of these journal functions just the second records something: the row numbers, in the order
    // in which the fill reports them. The others accept what they are given and keep nothing.
    SetWorksheetUndoJournal({[](int32_t, const int32_t (&)[6]) { return true; },
                             [](int32_t, int32_t row) {
                                 Witness().undoRows.push_back(row);
                                 return true;
                             },
                             [](int32_t, int32_t, uint16_t, const uint8_t*, uint16_t) { return true; }, [] {}});
    // Builds the sheet anew for each pass, because a fill overwrites its target and two of the
    // formulas write into column C itself.
    const auto fillSheet = [] {
        for (int32_t column = 0; column <= 3; ++column) ClearColumn(false, column);
        Text(0, 0, u"A");
        Text(1, 0, u"B");
        Text(2, 0, u"C");
        const double kinds[] = {2.5, -1.0, 0.0, 1e15, 3e-9, 0.125, 7.0, -0.0, 1234567.891, 1e-20};
        for (int32_t r = 1; r <= kRows; ++r) {
            // Each 997th row is a text and each remaining 1301st row stays empty. Of the others,
            // each seventh takes a special number, such as -0.0 in row 49, and the rest follow r *
            // 0.37 - 40, which is negative up to row 108 and positive from row 109.
            if (r % 997 == 0) {
                Text(0, r, u"text");
            } else if (r % 1301 != 0) {
                Number(0, r, r % 7 == 0 ? kinds[(r / 7) % 10] : r * 0.37 - 40);
            }
            if (r % 5 == 0) Number(2, r, r);
        }
    };
    struct Case {
        // LOG(A) meets zeros and negatives and so raises maths errors, while the IF form steps
        // around them. Together they show whether the error state agrees in both modes.
        const char16_t* formula;
        int32_t column;
    } cases[] = {{u"A*2+1", 1}, {u"IF(A>0,LOG(A),0)", 1}, {u"LOG(A)", 2}, {u"A/ROW", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.formula, c.formula + std::char_traits<char16_t>::length(c.formula)));
        std::vector<std::vector<uint8_t>> cells[2];
        std::vector<int32_t> undoRows[2];
        std::vector<std::string> seen[2];
        // Pass 0 runs with numeric programs switched off and pass 1 with them on; everything else
        // is set up alike.
        for (int pass = 0; pass < 2; ++pass) {
            fillSheet();
            EnableNumericPrograms(pass == 1);
            // Without this the error left by the previous pass would show up in the state noted at
            // the first poll.
            ClearMathError();
            Witness() = FillWitness{c.column, kRows, {}, {}};
            // Posted messages wait in this thread's queue until something fetches them, so they
            // are ready when the fill polls.
            for (int k = 0; k < 6; ++k) PostMessageW(window, WM_SIZE, 0, 0);
            // From row 30, so that the polls fall inside slot blocks.
            A().column = c.column, A().firstRow = 30, A().lastRow = kRows;
            A().formula = c.formula;
            A().valuesOnly = true, A().emptyOnly = false;
            FillColumnCommand(nullptr);
            MSG left;
            // Messages the fill did not serve are removed without being dispatched. Left in the
            // queue, they would be served during the next pass and add entries there.
            while (PeekMessageW(&left, window, 0, 0, PM_REMOVE)) {}
            // The state after the fill becomes the last entry, which is why the check below for at
            // least 4 entries asks for three noted during the fill.
            Witness().seen.push_back(FillStateNow());
            for (int32_t r = 1; r <= kRows; ++r) cells[pass].push_back(CodeOf(c.column, r));
            undoRows[pass] = Witness().undoRows;
            seen[pass] = Witness().seen;
        }
        // The switch outlives the test, so it is turned on again before the checks, where a failed
        // ASSERT would leave the function.
        EnableNumericPrograms(true);
        EXPECT_GE(seen[1].size(), 4u) << "polls served the witness";
        EXPECT_EQ(seen[0], seen[1]);
        EXPECT_EQ(undoRows[0], undoRows[1]);
        // The stored bytes are compared, not the shown text, so a difference too small to display
        // is found too. Rows 1 to 29 are included although the fill starts at row 30.
        for (int32_t r = 0; r < kRows; ++r) ASSERT_EQ(cells[0][r], cells[1][r]) << "row " << r + 1;
    }
    DestroyWindow(window);
}

} // namespace
