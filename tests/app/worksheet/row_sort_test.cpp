/*
 * Sorts small sheets by a key column and checks where cells, row marks and undo records end up.
 * Several tests run twice, because FailSortKeyTable switches between sorting through a table of
 * keys and sorting in place, and both paths must give the same result. The undo journal set here
 * copies the permutation out while a sort is recorded, and RestoreRowOrder is later fed that copy
 * to bring the old order back. For stopped sorts the evaluator is replaced by one that posts an
 * Esc after a chosen number of key reads.
 */
#include "app/base/long_operation.h"
#include "app/worksheet/row_sort.h"
#include "platform/user.h"
#include "worksheet_fixture.h"

namespace worksheet_test {
namespace {

class Sorting : public WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        // Set after the base SetUp, so that this journal, with RecordSortStep as its step
        // callback, is the one in force.
        SetWorksheetUndoJournal({RecordSortStep, RecordCell, RecordFormula, DropStep});
        FailSortKeyTable(false);
        InitLongOperationModule();
    }
    void TearDown() override
    {
        FailSortKeyTable(false);
        // The stopped-sort test installs its own evaluator, which must not reach the next test.
        SetWorksheetEvaluator(ConstantOnlyEvaluator());
        MSG msg;
        // Empties the thread's message queue, since an Esc left in it could stop a sort in a later
        // test.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {}
        WorksheetTest::TearDown();
    }
    // The undo step of a sort keeps the permutation.
    static bool RecordSortStep(int32_t operation, const int32_t (&values)[6])
    {
        // The step must be stored first, because the permutation is attached to the last recorded
        // step.
        if (!RecordStep(operation, values)) return false;
        const uint32_t* permutation = nullptr;
        uint32_t bytes = 0;
        GetSortPermutation(permutation, bytes);
        // Copied during the callback, as the permutation can't be had once the sort is over. The
        // size comes in bytes, so 48 bytes make 12 entries.
        if (permutation != nullptr)
            Record().steps.back().permutation.assign(permutation, permutation + bytes / 4);
        return true;
    }
    static std::vector<std::u16string> ColumnTexts(int32_t column, int32_t first, int32_t last)
    {
        std::vector<std::u16string> out;
        for (int32_t r = first; r <= last; ++r) out.push_back(Entered(column, r));
        return out;
    }
};

TEST_F(Sorting, RowsMoveWholeOnANumericKeyBothWays)
{
    Number(0, 1, 3.0);
    Number(0, 2, 1.0);
    Number(0, 3, 2.0);
    Text(1, 1, u"three");
    Text(1, 2, u"one");
    Text(1, 3, u"two");
    SetRowAttributes(2, kAttrExcluded);
    // The second round starts from the descending order 3, 2, 1 that the first one left, so both
    // paths have rows to move. The mark belongs to the row "one": row 1 when ascending, row 3 when
    // descending.
    for (bool keyTable : {true, false}) {
        FailSortKeyTable(!keyTable);
        SortRows(0, 1, 3, 1);
        EXPECT_EQ(ColumnTexts(0, 1, 3), (std::vector<std::u16string>{u"1", u"2", u"3"}));
        EXPECT_EQ(ColumnTexts(1, 1, 3), (std::vector<std::u16string>{u"one", u"two", u"three"}));
        EXPECT_EQ(RowWord(1), kAttrExcluded) << "the row word moves with its row";
        SortRows(0, 3, 1, kSortDescending); // the range is put in order
        EXPECT_EQ(ColumnTexts(1, 1, 3), (std::vector<std::u16string>{u"three", u"two", u"one"}));
        EXPECT_EQ(RowWord(3), kAttrExcluded);
    }
}

TEST_F(Sorting, ATextKeyIsComparedWithANumberThroughTheShownTexts)
{
    Text(0, 1, u"b");
    Number(0, 2, 10.0);
    Text(0, 3, u"A");
    Number(0, 4, 9.0);
    SortRows(0, 1, 4, 1);
    // "10" < "9" < "A" < "b" as texts; 9 < 10 as numbers is kept only
    // between two numbers, and the text order ignores case.
    const std::vector<std::u16string> sorted = ColumnTexts(0, 1, 4);
    // Only the places of the two texts are checked; the order of 9 and 10 above them is left open.
    EXPECT_EQ(sorted[2], u"A");
    EXPECT_EQ(sorted[3], u"b");
}

// Rows with equal keys keep the order they had, both ways and whether the
// keys are all numbers or numbers among texts ("b" and "B" are equal keys).
TEST_F(Sorting, EqualKeysKeepTheirOrder)
{
    struct Case {
        bool texts;
        int32_t order;
        std::vector<std::u16string> expected;
    };
    // Key 1 is in rows 2 and 5, key 2 in rows 1, 4 and 7, key 3 in rows 3 and 6. Descending order
    // swaps these groups but not the rows inside them, so it isn't the ascending list reversed.
    const Case cases[] = {
        {false, 1, {u"r2", u"r5", u"r1", u"r4", u"r7", u"r3", u"r6"}},
        {false, kSortDescending, {u"r3", u"r6", u"r1", u"r4", u"r7", u"r2", u"r5"}},
        {true, 1, {u"r2", u"r5", u"r1", u"r4", u"r7", u"r3", u"r6"}},
        {true, kSortDescending, {u"r3", u"r6", u"r1", u"r4", u"r7", u"r2", u"r5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        // Keys 2 1 3 2 1 3 2 (numbers), or a B 1 A b 1 A (texts and numbers).
        const double numbers[] = {2, 1, 3, 2, 1, 3, 2};
        const char16_t* texts[] = {u"B", u"1", u"c", u"b", u"1", u"C", u"B"};
        for (int32_t r = 1; r <= 7; ++r) {
            // Rows 2 and 5 stay numbers in the text cases too, so numbers meet texts in one key
            // column.
            if (c.texts && r % 3 != 2) Text(0, r, texts[r - 1]);
            else Number(0, r, numbers[r - 1]);
            // The label keeps the row's starting place; a single digit is enough for seven rows.
            const std::u16string label = u"r" + std::u16string(1, char16_t(u'0' + r));
            Text(1, r, label);
        }
        SortRows(0, 1, 7, c.order);
        EXPECT_EQ(ColumnTexts(1, 1, 7), c.expected);
    }
    // Many ties: within each key the rows' former numbers still rise.
        for (int32_t r = 1; r <= 60; ++r) {
        // Gives the keys 3, 2, 1, 0 in turn, 15 rows for each, while column 1 keeps the former row
        // number.
        Number(0, r, static_cast<double>((r * 7) % 4));
        Number(1, r, r);
    }
    SortRows(0, 1, 60, 1);
    for (int32_t r = 1; r < 60; ++r) {
        ASSERT_LE(Value(0, r), Value(0, r + 1)) << r;
        if (Value(0, r) == Value(0, r + 1)) { EXPECT_LT(Value(1, r), Value(1, r + 1)) << r; }
    }
}

TEST_F(Sorting, TheColumnNamesNeverMoveAndARangeBeyondTheDataSortsNothing)
{
    Text(0, 0, u"zzz");
    Number(0, 1, 5.0);
    Number(0, 2, 4.0);
    // The range starts at the names in row 0, yet only rows 1 and 2 may change places.
    SortRows(0, 0, 2, 1);
    EXPECT_EQ(Entered(0, 0), u"zzz");
    EXPECT_EQ(ColumnTexts(0, 1, 2), (std::vector<std::u16string>{u"4", u"5"}));
    const Snapshot before = Snap();
    const size_t steps = Record().steps.size();
    SortRows(0, 10, 20, 1);
    EXPECT_EQ(Snap(), before);
    EXPECT_EQ(Record().steps.size(), steps);
    SortRows(7, 1, 2, 1); // a key column without cells
    EXPECT_EQ(Snap(), before);
}

TEST_F(Sorting, UndoPutsBackEveryColumnAndRowMark)
{
    // Ten different keys allow just one sorted order. Columns 1 and 3 stay empty and column 4 has
    // gaps, so missing cells must return to their places as well.
    const double keys[] = {4, 9, 1, 7, 3, 8, 2, 6, 5, 0};
    for (int32_t i = 0; i < 10; ++i) {
        Number(0, i + 1, keys[i]);
        Number(2, i + 1, 100 + i);
        if (i % 3 == 0) Text(4, i + 1, u"x");
        if (i % 4 == 1) SetRowExcluded(i + 1, true);
    }
    SetCellAttributes(2, 5, kAttrBold);
    for (bool keyTable : {true, false}) {
        FailSortKeyTable(!keyTable);
        const Snapshot before = Snap();
        Record().steps.clear();
        SortRows(0, 1, 10, 1);
        ASSERT_EQ(Record().steps.size(), 1u);
        const Recorder::Step& step = Record().steps[0];
        EXPECT_EQ(step.operation, kUndoSortRows);
        EXPECT_EQ(step.values[0], 1);
        EXPECT_EQ(step.values[1], 10);
        // The third value is the permutation's size in bytes: 12 entries of 4 bytes, two more than
        // the rows sorted.
        EXPECT_EQ(step.values[2], 4 * 12);
        ASSERT_EQ(step.permutation.size(), 12u);
        EXPECT_NE(Snap(), before);
        RestoreRowOrder(step.permutation.data(), 1, 10);
        EXPECT_EQ(Snap(), before) << (keyTable ? "key table" : "in place");
    }
    const uint32_t* permutation = nullptr;
    // Starts at 1 so that the 0 expected below shows the call wrote it.
    uint32_t bytes = 1;
    GetSortPermutation(permutation, bytes);
    EXPECT_EQ(permutation, nullptr);
    EXPECT_EQ(bytes, 0u) << "none outside a sort";
}

// Esc arrives once the evaluator has been asked for k keys; the throttled
// poll of the sort sees it at its next turn.
int gEvaluationsBeforeEsc = 0;
uint8_t EscAfterK(bool display, bool topLevel, int32_t column, int32_t row, bool& excluded,
                  bool& fromColumnFormula, double& value, WideSpan text)
{
    // Posts once, on the call that brings the counter to 0; later calls take it below 0. The key
    // is still evaluated normally.
    if (--gEvaluationsBeforeEsc == 0) PostMessageW(nullptr, WM_KEYDOWN, VK_ESCAPE, 0);
    return ConstantOnlyEvaluator().EvaluateCell(display, topLevel, column, row, excluded,
                                                fromColumnFormula, value, text);
}

TEST_F(Sorting, AStoppedSortChangesNothingOnEitherPath)
{
    constexpr int32_t n = 6000; // beyond the 4,096 steps between two polls
    for (int32_t r = 1; r <= n; ++r) {
        // 7919 and 6000 share no factor, so the keys are 0 to 5999, each once, in scattered order:
        // 1919, 3838, 5757, 1676 and so on.
        Number(0, r, static_cast<double>((r * 7919) % n));
        Number(1, r, r);
    }
    SetRowExcluded(17, true);
    WorksheetEvaluator evaluator = ConstantOnlyEvaluator();
    evaluator.EvaluateCell = EscAfterK;
    SetWorksheetEvaluator(evaluator);
    struct Stop {
        bool keyTable;
        int k;
    };
    // While the keys are read, during the heap sort of the permutation, and
    // twice during the in-place sort.
    for (Stop s : {Stop{true, 100}, Stop{true, n}, Stop{false, 50}, Stop{false, 30000}}) {
        FailSortKeyTable(!s.keyTable);
        const Snapshot before = Snap();
        Record().steps.clear();
        gEvaluationsBeforeEsc = s.k;
        SortRows(0, 1, n, 1);
        EXPECT_EQ(Snap(), before) << s.keyTable << " " << s.k;
        EXPECT_TRUE(Record().steps.empty());
        // Without this, a sort that read fewer than k keys would not have been sent the Esc this
        // round is about.
        EXPECT_LE(gEvaluationsBeforeEsc, 0) << "the stop came while it ran";
    }
    // Unstopped, it sorts.
    gEvaluationsBeforeEsc = -1;
    FailSortKeyTable(false);
    SortRows(0, 1, n, 1);
    for (int32_t r = 1; r < n; ++r) ASSERT_LE(Value(0, r), Value(0, r + 1)) << r;
}

} // namespace
} // namespace worksheet_test
