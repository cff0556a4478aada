#include "app/base/long_operation.h"
#include "app/worksheet/row_operations.h"
#include "app/worksheet/row_sort.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "worksheet_fixture.h"

namespace worksheet_test {
namespace {

class Arrangement : public WorksheetTest {
protected:
    void TearDown() override
    {
        QvClearDialogAnswers();
        WorksheetTest::TearDown();
    }
    static void FillRows(int32_t first, int32_t last)
    {
        for (int32_t r = first; r <= last; ++r) Number(0, r, r);
    }
    static std::vector<std::u16string> ColumnTexts(int32_t column, int32_t first, int32_t last)
    {
        std::vector<std::u16string> out;
        for (int32_t r = first; r <= last; ++r) out.push_back(Entered(column, r));
        return out;
    }
    // Answers the warning box and tells whether one was shown.
    static void ExpectWarning() { QvAnswerDialog(QV_DIALOG_MESSAGE_BOX), QvAnswerPress(IDOK); }
};

TEST_F(Arrangement, InsertingARowMovesTheRowsBelowAndTheReferencesToThem)
{
    FillRows(1, 10);
    Text(2, 1, u"=A5");  // a reference into the moved rows, from a moved cell
    Text(2, 12, u"=A3"); // the same from a cell below
    SetRowAttributes(4, kAttrExcluded);
    InsertRows(1, 1, false);
    EXPECT_EQ(ColumnTexts(0, 1, 3), (std::vector<std::u16string>{u"", u"1", u"2"}));
    EXPECT_EQ(Entered(0, 11), u"10");
    EXPECT_EQ(LastUsedRow, 13);
    EXPECT_EQ(Entered(2, 2), u"=A6");
    EXPECT_EQ(Entered(2, 13), u"=A4");
    EXPECT_EQ(RowWord(5), kAttrExcluded);
    EXPECT_EQ(RowWord(4), 0);
    EXPECT_EQ(RowWord(1), 0);
}

TEST_F(Arrangement, InsertionsOutsideTheDataOrWithoutACountDoNothing)
{
    FillRows(1, 10);
    const Snapshot before = Snap();
    InsertRows(11, 1, false);
    InsertRows(0, 1, false);
    InsertRows(3, 0, false);
    InsertRows(3, -2, false);
    DeleteRows(0, 1, false);
    DeleteRows(3, 0, false);
    InsertColumns(16384, 1, false);
    InsertColumns(0, 0, false);
    DeleteColumns(-1, 1, false);
    DeleteColumns(0, -1, false);
    EXPECT_EQ(Snap(), before);
}

TEST_F(Arrangement, AnInsertionThatWouldPushUsedRowsOutOfTheSheetIsRefused)
{
    FillRows(1, 3);
    Number(1, 1048574, 1.0); // not the last row, but within the last two
    const Snapshot before = Snap();
    ExpectWarning();
    InsertRows(1, 2, false);
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "string 21386 was shown";
    EXPECT_EQ(Snap(), before);
    InsertRows(1, 1, false);
    EXPECT_EQ(Entered(1, 1048575), u"1");
    ExpectWarning();
    InsertRows(1, 1, false);
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    EXPECT_EQ(Entered(1, 1048575), u"1");
}

TEST_F(Arrangement, AnInsertionThatWouldPushUsedColumnsOutIsRefused)
{
    Number(16382, 1, 1.0);
    Number(0, 1, 1.0);
    const Snapshot before = Snap();
    ExpectWarning();
    InsertColumns(0, 2, false);
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "string 21387 was shown";
    EXPECT_EQ(Snap(), before);
    InsertColumns(0, 1, false);
    EXPECT_EQ(Entered(16383, 1), u"1");
}

TEST_F(Arrangement, DeletedRowsTakeTheirMarksAndTheRowsBelowBringTheirs)
{
    FillRows(1, 10);
    for (int32_t r = 8; r <= 10; ++r) SetRowExcluded(r, true);
    DeleteRows(2, 3, false);
    EXPECT_EQ(ColumnTexts(0, 1, 7),
              (std::vector<std::u16string>{u"1", u"5", u"6", u"7", u"8", u"9", u"10"}));
    EXPECT_EQ(LastUsedRow, 7);
    for (int32_t r = 5; r <= 7; ++r) EXPECT_TRUE(IsRowExcluded(r)) << r;
    for (int32_t r = 1; r <= 4; ++r) EXPECT_FALSE(IsRowExcluded(r)) << r;
    for (int32_t r = 8; r <= 10; ++r) EXPECT_EQ(RowWord(r), 0) << r;
}

TEST_F(Arrangement, DeletingARowBeyondTheDataEmptiesOnlyThatRow)
{
    FillRows(1, 5);
    SetRowAttributes(9, kAttrExcluded);
    DeleteRows(9, 1, false);
    EXPECT_EQ(LastUsedRow, 5);
    EXPECT_EQ(RowWord(9), 0);
    EXPECT_EQ(ColumnTexts(0, 1, 5), (std::vector<std::u16string>{u"1", u"2", u"3", u"4", u"5"}));
}

// References after deleting rows 3 to 5 of A1:A10. LibreOffice Calc 7.4,
// headless (bench/worksheet_store_timing.py), lists the same cells as
// =A#REF!, =SUM(A1:A7), =SUM(A#REF!:A#REF!), =A5 and =A2+A6; our listing
// writes "+ERR" for a formula with a deleted reference.
TEST_F(Arrangement, ReferencesIntoDeletedRowsBecomeInvalidAndRangesShrink)
{
    FillRows(1, 10);
    Text(1, 1, u"=A4");
    Text(1, 2, u"=SUM(A1:A10)");
    Text(1, 6, u"=SUM(A3:A5)");
    Text(1, 10, u"=A8");
    Text(1, 11, u"=A2+A9");
    DeleteRows(3, 3, true);
    EXPECT_EQ(Entered(1, 1), u"+ERR");
    EXPECT_EQ(Entered(1, 2), u"=SUM(A1:A7)");
    EXPECT_EQ(Entered(1, 3), u"+ERR") << "was row 6";
    EXPECT_EQ(Entered(1, 7), u"=A5") << "was =A8 in row 10";
    EXPECT_EQ(Entered(1, 8), u"=A2+A6");
    // Undo gets the former code of every formula the move rewrote, at the
    // place the cell had before.
    std::vector<std::pair<int32_t, int32_t>> places;
    for (const Recorder::Formula& f : Record().formulas) places.emplace_back(f.column, f.row);
    std::sort(places.begin(), places.end());
    // =A8 moved with its cell and kept its code.
    EXPECT_EQ(places, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {1, 2}, {1, 6}, {1, 11}}));
}

// Row and column operations skip the formula pass on a sheet the store
// counts no formula in; the count follows every way a cell comes and goes.
TEST_F(Arrangement, TheStoreCountsTheCellsThatMayHoldReferences)
{
    FillRows(1, 10);
    Text(0, 0, u"Weight");
    Text(2, 3, u"a text");
    EXPECT_EQ(FormulaCellCount(), 0u) << "numbers, texts and names hold no reference";
    Text(1, 1, u"=A4");
    Text(1, 2, u"=A5+1");
    EXPECT_EQ(FormulaCellCount(), 2u);
    Text(1, 2, u"=A6"); // replaced
    EXPECT_EQ(FormulaCellCount(), 2u);
    DeleteRows(3, 3, false); // rows 3 to 5
    EXPECT_EQ(Entered(1, 1), u"+ERR");
    EXPECT_EQ(Entered(1, 2), u"=A3") << "the formula pass still runs";
    EXPECT_EQ(FormulaCellCount(), 2u);
    Number(1, 1, 5.0);
    Text(1, 2, u"now a text");
    EXPECT_EQ(FormulaCellCount(), 0u);
    Text(1, 5, u"=A1");
    DeleteColumns(1, 1, false);
    EXPECT_EQ(FormulaCellCount(), 0u) << "the formula went with its column";
    Text(1, 5, u"=A1");
    ClearWorksheet(true);
    EXPECT_EQ(FormulaCellCount(), 0u);
}

TEST_F(Arrangement, AFailedUndoRecordingResetsTheJournalAndTheMoveGoesOn)
{
    FillRows(1, 10);
    Text(1, 9, u"=$A$7");
    Text(1, 10, u"=$A$8");
    Record().formulasAllowed = 1;
    DeleteRows(3, 1, true);
    EXPECT_EQ(Entered(1, 8), u"=$A$6");
    EXPECT_EQ(Entered(1, 9), u"=$A$7");
    ASSERT_FALSE(Record().steps.empty());
    EXPECT_EQ(Record().steps.back().operation, kUndoReset);
    EXPECT_EQ(Record().formulas.size(), 1u);
}

TEST_F(Arrangement, InsertedColumnsAreEmptyAndTheOldColumnsKeepTheirProperties)
{
    Number(0, 1, 7.0);
    SetColumnWidth(0, 25);
    const uint8_t formula[] = {30, 204, 3, 0, 0};
    StoreColumnFormulaCode(0, formula, sizeof formula);
    Text(3, 1, u"=A1");
    InsertColumns(0, 2, false);
    EXPECT_EQ(Entered(2, 1), u"7");
    EXPECT_EQ(GetColumnWidth(2), 25);
    EXPECT_TRUE(HasColumnFormula(2));
    for (int32_t c : {0, 1}) {
        EXPECT_EQ(ColumnPropertiesEntry(c), nullptr);
        EXPECT_TRUE(IsCellEmpty(c, 1));
    }
    EXPECT_EQ(Entered(5, 1), u"=C1");
}

TEST_F(Arrangement, DeletingAColumnMovesTheNextOneWithItsProperties)
{
    for (int32_t c = 0; c <= 5; ++c) Number(c, 1, c);
    SetColumnWidth(4, 33);
    SetColumnWidth(3, 20);
    Text(6, 1, u"=E1+D1");
    Text(7, 1, u"=E1");
    DeleteColumns(3, 1, false);
    EXPECT_EQ(Entered(3, 1), u"4");
    EXPECT_EQ(GetColumnWidth(3), 33);
    EXPECT_EQ(LastUsedColumn, 6);
    EXPECT_EQ(Entered(5, 1), u"+ERR") << "D1 was deleted";
    EXPECT_EQ(Entered(6, 1), u"=D1");
}

TEST_F(Arrangement, ClearingAColumnSyncsItsNameOnlyWithoutProperties)
{
    Text(2, 0, u"Age");
    Number(2, 1, 30.0);
    Record().syncs.clear();
    ClearColumn(false, 2);
    ASSERT_EQ(Record().syncs.size(), 1u);
    EXPECT_EQ(Record().syncs[0].first, u"Age");
    EXPECT_TRUE(IsCellEmpty(2, 1));
    Text(3, 0, u"Weight");
    SetColumnWidth(3, 30);
    Record().syncs.clear();
    ClearColumn(true, 3);
    EXPECT_TRUE(Record().syncs.empty());
    EXPECT_EQ(ColumnPropertiesEntry(3), nullptr);
    EXPECT_EQ(ColumnPageTableEntry(3), nullptr);
}

TEST_F(Arrangement, ClearRowsFromEmptiesOneRowAndItsMark)
{
    FillRows(1, 3);
    Number(4, 2, 1.0);
    SetRowExcluded(2, true);
    const uint64_t generation = ChangeGeneration;
    ClearRowsFrom(2);
    EXPECT_TRUE(IsCellEmpty(0, 2));
    EXPECT_TRUE(IsCellEmpty(4, 2));
    EXPECT_EQ(RowWord(2), 0);
    EXPECT_EQ(Entered(0, 3), u"3");
    EXPECT_GT(ChangeGeneration, generation);
}

// The formula index: row and column operations visit only the cells the
// store lists as formulas. Its marks must follow the formulas wherever rows
// and columns take them, across the pages of 65,536 rows too; the pass over
// every cell (taken when the list cannot be had) is what it must agree with,
// in the codes and in the order undo is told of them.
class FormulaIndex : public Arrangement {
protected:
    void SetUp() override
    {
        Arrangement::SetUp();
        InitLongOperationModule(); // the sorts run as long operations
    }
    void TearDown() override
    {
        FailFormulaCellList(false);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {}
        Arrangement::TearDown();
    }
    static void FillAcrossPages()
    {
        for (int32_t r : {1, 2, 3, 8, 9, 10, 11, 12, 65530, 65535, 65540, 131066, 131072})
            Number(0, r, r);
        Text(1, 3, u"=A65540");
        Text(1, 7, u"a text");
        Text(1, 65536, u"=A10+A131072");    // the first row of page 1
        Text(2, 65535, u"=SUM(A1:A65540)"); // the last row of page 0
        Text(3, 131073, u"=$A$10*2");
        Text(4, 131080, u"=B3+D131073");
        Text(0, 131081, u"=A65535"); // a formula among the numbers
    }
    static void MoveRowsAndColumns()
    {
        DeleteRows(2, 5, true);
        InsertRows(65000, 1000, true); // page 0's formula goes to page 1
        SortRows(0, 1, 131000, kSortDescending);
        DeleteColumns(2, 1, true);
        DeleteRows(60000, 10000, true);
        InsertColumns(0, 2, true);
        DeleteRows(1, 3, true);
    }
    struct Outcome {
        Snapshot sheet;
        std::vector<std::tuple<int32_t, int32_t, std::vector<uint8_t>>> undone;
        bool operator==(const Outcome&) const = default;
    };
    static Outcome Run()
    {
        Record().formulas.clear();
        FillAcrossPages();
        MoveRowsAndColumns();
        Outcome o{Snap(), {}};
        for (const Recorder::Formula& f : Record().formulas) o.undone.emplace_back(f.column, f.row, f.code);
        return o;
    }
};

TEST_F(FormulaIndex, MovesGiveWhatThePassOverEveryCellGives)
{
    const Outcome listed = Run();
    ClearWorksheet(true);
    FailFormulaCellList(true);
    const Outcome scanned = Run();
    FailFormulaCellList(false);
    EXPECT_FALSE(listed.undone.empty());
    EXPECT_TRUE(listed == scanned);
    EXPECT_EQ(listed.undone, scanned.undone) << "undo hears of the formulas in the same order";
}

TEST_F(FormulaIndex, AFormulaMovedAcrossPagesIsStillAdjusted)
{
    FillAcrossPages();
    DeleteRows(2, 5, false);
    EXPECT_EQ(Entered(1, 65531), u"=A5+A131067") << "moved from page 1 to page 0";
    EXPECT_EQ(Entered(2, 65530), u"=SUM(A1:A65535)");
    InsertRows(65000, 1000, false);
    EXPECT_EQ(Entered(2, 66530), u"=SUM(A1:A66535)") << "moved from page 0 to page 1";
    EXPECT_EQ(Entered(1, 66531), u"=A5+A132067");
    InsertColumns(0, 1, false); // the formulas' columns move right
    DeleteRows(66000, 10, false);
    EXPECT_EQ(Entered(3, 66520), u"=SUM(B1:B66525)");
    EXPECT_EQ(Entered(4, 132058), u"=$B$5*2") << "was D131073";
}

TEST_F(FormulaIndex, ASortCarriesTheFormulasWithTheirRows)
{
    FillAcrossPages();
    for (int32_t r = 65530; r <= 65545; ++r) Number(0, r, r);
    Text(5, 65545, u"=$A$11");
    // Descending on A: row 65545 holds the largest key and goes to the top.
    SortRows(0, 65530, 65545, kSortDescending);
    ASSERT_EQ(Entered(5, 65530), u"=$A$11") << "the formula's row went to page 0";
    InsertRows(1, 1, false);
    EXPECT_EQ(Entered(5, 65531), u"=$A$12");
}

} // namespace
} // namespace worksheet_test
