/*
 * Exercises the worksheet store on the fixture's freshly built sheet: its limits, the bytes its
 * cells take, stale results, the used extent, clearing, change sets and the replacement of the
 * whole sheet. Cells are written and read back through the fixture's helpers, and Record() shows
 * what the document and the journal were told. Memory failures are provoked by countdowns, where n
 * makes the nth allocation from then on fail; a table countdown has to be set back to 0 before the
 * next ordinary write. Two tests build an MDI frame whose child records messages, and they reset
 * WorksheetMdiClient once the frame is gone.
 */
#include <cmath>
#include <vector>

#include "app/worksheet/cell_heap.h"
#include "app/worksheet/row_operations.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "worksheet_fixture.h"

namespace worksheet_test {
namespace {

using Store = WorksheetTest;

// The last column is 16383 (2^14 - 1) and the last row 1048575 (2^20 - 1). The loop steps over
// each of the four edges in turn, and the flag is cleared before each write so that every call has
// to raise it itself.
TEST_F(Store, TheCornersOfTheSheetHoldCellsAndOneStepBeyondOnlySetsTheOutOfRangeFlag)
{
    Number(16383, 1048575, 4.5, 1);
    EXPECT_EQ(Value(16383, 1048575), 4.5);
    EXPECT_EQ(LastUsedColumn, 16383);
    EXPECT_EQ(LastUsedRow, 1048575);
    EXPECT_FALSE(DataOutOfRange);

    struct Outside {
        int32_t column;
        int32_t row;
    };
    for (Outside p : {Outside{16384, 1}, Outside{1, 1048576}, Outside{-1, 1}, Outside{1, -1}}) {
        DataOutOfRange = false;
        Number(p.column, p.row, 1.0);
        EXPECT_TRUE(DataOutOfRange) << p.column << "," << p.row;
        DataOutOfRange = false;
        Text(p.column, p.row, u"x");
        EXPECT_TRUE(DataOutOfRange);
        DataOutOfRange = false;
        uint8_t code[kNumberConstantLength];
        // PutCellRecord answers true although nothing is stored, so here the flag and not the
        // result tells that the cell lay outside.
        EXPECT_TRUE(PutCellRecord(p.column, p.row, code, BuildNumberConstant(1.0, 0, code)));
        EXPECT_TRUE(DataOutOfRange);
        CellNode* node = nullptr;
        EXPECT_FALSE(FindCellNode(p.column, p.row, node));
        uint16_t word = 7;
        // Two of the four points have the valid row 1, where reading the row's attributes may
        // succeed. The second operand lets those pass and demands a refusal just for rows -1 and
        // 1048576.
        EXPECT_FALSE(GetRowAttributes(p.row, word) && (p.row < 0 || p.row > 1048575));
    }
    EXPECT_EQ(LastUsedColumn, 16383);
    EXPECT_EQ(LastUsedRow, 1048575);
}

TEST_F(Store, AWriteAtRow65536AllocatesOnlyTheColumnsPageTableAndItsSecondPage)
{
    // Row 65536 is slot 0 of page 1, since a page spans 65,536 rows. A single write there must
    // leave page 0 of column 5 and the tables of the other columns unallocated.
    Number(5, 65536, 1.0);
    for (int32_t c = 0; c < kSheetColumns; ++c)
        EXPECT_EQ(ColumnPageTableEntry(c) != nullptr, c == 5) << c;
    const CellPageTable* table = ColumnPageTableEntry(5);
    for (int32_t p = 0; p < kPagesPerColumn; ++p) EXPECT_EQ(table->pages[p] != nullptr, p == 1) << p;
    EXPECT_EQ(LastUsedRow, 65536);
    EXPECT_EQ(LastUsedColumn, 5);
}

TEST_F(Store, NumberCellsTakeThirteenByteNodesAndFullNodesFitTheirCode)
{
    Number(0, 1, 2.0);
    EXPECT_EQ(CellHeapUsedBytes(), 13u);
    // A text takes a full node of 40 bytes plus its code. With two bytes a character, the code is
    // 1 + 3 * 2 + 2 + 1 = 10 bytes.
    Text(0, 2, u"abc");
    // 250, three characters, their zero and 0: 10 bytes of code.
    EXPECT_EQ(CellHeapUsedBytes(), 13u + 40u + 10u);
}

// Nodes freed side by side in one go are cut again for the nodes of a
// batch, and only for those; what is left of them goes on a list.
TEST_F(Store, NodesFreedSideBySideAreCutAgainForTheNodesOfABatch)
{
    // Allocates nodes one at a time and checks that they lie back to back. The expectations
    // further down rely on it, since they compute addresses from the first node of a run.
    auto singles = [](uint32_t count, uint32_t size) {
        std::vector<uint8_t*> nodes(count);
        for (uint8_t*& node : nodes) node = AllocateCellNode(size);
        for (uint32_t i = 1; i < count; ++i) EXPECT_EQ(nodes[i], nodes[i - 1] + size) << "one after another";
        return nodes;
    };
    // Asks for all nodes in one call, the path that may cut them from a freed run; single
    // allocations do not use it.
    auto batch = [](uint32_t count, uint32_t size) {
        std::vector<uint32_t> sizes(count, size);
        std::vector<uint8_t*> nodes(count);
        EXPECT_EQ(AllocateCellNodes(sizes.data(), count, nodes.data()), count);
        return nodes;
    };
    ASSERT_EQ(CellHeapUsedBytes(), 0u);
    const std::vector<uint8_t*> numbers = singles(100, 13);
    // 100 nodes of 13 bytes form a run of 1,300, which is long enough to be kept whole as the
    // spare run for later batches.
    FreeCellNodesOfSize(numbers.data(), 100, 13);
    EXPECT_EQ(CellHeapUsedBytes(), 0u);
    // 20 nodes of 62 bytes fill 1,240 of the 1,300; the 21st does not fit.
    const std::vector<uint8_t*> texts = batch(21, 62);
    for (uint32_t j = 0; j < 20; ++j) EXPECT_EQ(texts[j], numbers[0] + 62 * j) << j;
    // After 20 nodes 1,300 - 1,240 = 60 bytes are left, too few for 62, so the last node has to
    // come from elsewhere.
    EXPECT_TRUE(texts[20] < numbers[0] || texts[20] >= numbers[0] + 1300);
    EXPECT_EQ(CellHeapUsedBytes(), 21u * 62);
    EXPECT_NE(AllocateCellNode(13), numbers[0] + 1240) << "a single node is never cut from it";

    // The next run takes the place; the 60 bytes left go on their list.
    const std::vector<uint8_t*> more = singles(40, 13);
    // These 40 nodes make a run of 520 bytes. It replaces the old spare run, whose remaining 60
    // bytes become a free node of that size, which the next line gets back.
    FreeCellNodesOfSize(more.data(), 40, 13);
    EXPECT_EQ(AllocateCellNode(60), numbers[0] + 1240);
    // Cutting 500 of the 520 bytes leaves 20, which turn up again further down.
    EXPECT_EQ(batch(1, 500)[0], more[0]);
    // A run of fewer than 256 bytes, and nodes apart, go on their list.
    const std::vector<uint8_t*> few = singles(10, 13);
    // 10 * 13 = 130 bytes are below the 256 a spare run needs, so the nodes go on the free list
    // one by one. The list hands out the node freed last first, hence few[9] and then few[8].
    FreeCellNodesOfSize(few.data(), 10, 13);
    EXPECT_EQ(AllocateCellNode(13), few[9]);
    EXPECT_EQ(AllocateCellNode(13), few[8]);
    // The null entry is skipped. Here few[8] is freed last, so it comes back first, the reverse of
    // the order above.
    uint8_t* apart[3] = {few[9], nullptr, few[8]};
    FreeCellNodesOfSize(apart, 3, 13);
    EXPECT_EQ(AllocateCellNode(13), few[8]);
    EXPECT_EQ(AllocateCellNode(13), few[9]);
    // While the spare run has room for the largest node, a new run goes on
    // the list.
    const std::vector<uint8_t*> large = singles(200, 14);
    // 200 * 14 = 2,800 bytes take over as the spare run, because the old one has just 20 bytes
    // left. Those 20 go on their own list.
    FreeCellNodesOfSize(large.data(), 200, 14);
    EXPECT_EQ(AllocateCellNode(20), more[0] + 500) << "the 20 bytes left of the run before";
    const std::vector<uint8_t*> later = singles(100, 14);
    FreeCellNodesOfSize(later.data(), 100, 14);
    // The spare run of 2,800 bytes is still untouched, so the 1,400 bytes freed just now went on
    // the list, and its last node is handed out first.
    EXPECT_EQ(AllocateCellNode(14), later[99]);
    EXPECT_EQ(batch(1, 40)[0], large[0]);

    // A failure to come counts the nodes cut from the spare run too.
    const uint64_t used = CellHeapUsedBytes();
    // The second of the three nodes fails. The batch stops there, returns 1 and leaves the
    // remaining entries null, and the heap counts just the 40 bytes of the first node.
    FailCellHeapAllocation(2);
    const uint32_t sizes[3] = {40, 40, 40};
    uint8_t* nodes[3] = {};
    EXPECT_EQ(AllocateCellNodes(sizes, 3, nodes), 1u);
    EXPECT_EQ(nodes[0], large[0] + 40);
    EXPECT_EQ(nodes[1], nullptr);
    EXPECT_EQ(nodes[2], nullptr);
    EXPECT_EQ(CellHeapUsedBytes(), used + 40);

    // Emptied, the heap forgets the spare run with its chunks.
    ReleaseAllCells();
    // Emptying the heap gives back its chunks, and the spare run lies inside them. Had it been
    // kept, the next batch would cut nodes from released memory.
    EXPECT_EQ(CellHeapReservedBytes(), 0u);
    batch(1, 62);
    EXPECT_EQ(CellHeapReservedBytes(), 1u << 20) << "the node came from a new chunk";
    EXPECT_EQ(CellHeapUsedBytes(), 62u);
}

TEST_F(Store, TheCounterRunsFrom1To249AndWrapsWhileTheGenerationKeepsGrowing)
{
    ASSERT_EQ(ChangeCounter, 1);
    const uint64_t start = ChangeGeneration;
    for (int i = 0; i < 600; ++i) {
        BumpChangeCounter();
        ASSERT_GE(ChangeCounter, 1);
        ASSERT_LE(ChangeCounter, 249);
    }
    EXPECT_EQ(ChangeGeneration, start + 600);
    ChangeCounter = 1;
    // The counter has 249 values, so from 1 it reaches 249 after 248 bumps and is back at 1 after
    // one more.
    for (int i = 0; i < 249; ++i) BumpChangeCounter();
    EXPECT_EQ(ChangeCounter, 1);
}

// A cached result stored at one counter value must not come back as current
// when the counter wraps round to that value again.
TEST_F(Store, ACachedResultIsStaleAfter249And498Bumps)
{
    Text(0, 1, u"=1+1");
    // These are one and two full rounds of the counter. Both bring it back to the stored stamp, so
    // a comparison of stamps alone would take the old result for a current one.
    for (int bumps : {249, 498}) {
        StoreCellResultNumber(0, 1, ChangeCounter, true, 2.0);
        ASSERT_TRUE(IsCellResultCurrent(0, 1));
        ASSERT_TRUE(IsCellExcluded(0, 1)) << "excluded through a reference while current";
        const uint8_t counter = ChangeCounter;
        for (int i = 0; i < bumps; ++i) BumpChangeCounter();
        EXPECT_EQ(ChangeCounter, counter);
        EXPECT_FALSE(IsCellResultCurrent(0, 1)) << bumps;
        // An exclusion that came through a reference is part of the cached result, so it lapses
        // together with it.
        EXPECT_FALSE(IsCellExcluded(0, 1)) << bumps;
        CellRecord record;
        ASSERT_TRUE(ReadCellRecord(0, 1, record, false));
        // The stamp in the record still equals the counter, which proves that the result is found
        // stale by something other than the stamp.
        EXPECT_EQ(record.stamp, counter);
        EXPECT_FALSE(IsCachedResultCurrent(record)) << bumps;
    }
}

TEST_F(Store, AFailedOrNeverComputedResultIsNeverCurrent)
{
    Text(0, 1, u"=1+1");
    EXPECT_FALSE(IsCellResultCurrent(0, 1));
    // The failure stamp takes the place of the counter value, so the stored 0.0 cannot pass for a
    // result.
    StoreCellResultNumber(0, 1, kStampFailed, false, 0.0);
    EXPECT_FALSE(IsCellResultCurrent(0, 1));
    Number(1, 1, 3.0);
    EXPECT_TRUE(IsCellResultCurrent(1, 1)) << "a number is its own result";
}

TEST_F(Store, DataChangeStampsAre64BitAndAnEqualTickIsNotNewer)
{
    // Past 2^32 milliseconds a 32-bit tick would have wrapped round.
    QvSetTestClock(0x1'0000'0000ull + 5, nullptr);
    StampDataChange();
    EXPECT_EQ(DataChangeTick, 0x1'0000'0000ull + 5);
    // The comparison is strict: a result made in the same millisecond as the change counts as not
    // newer, because it may have been made before it.
    EXPECT_FALSE(IsNewerThanDataChange(DataChangeTick));
    EXPECT_TRUE(IsNewerThanDataChange(DataChangeTick + 1));
    EXPECT_FALSE(IsNewerThanDataChange(4)) << "an old 32-bit-sized tick is older";
    // Without this the clock would stand still for the tests that follow.
    QvReleaseTestClock();
}

TEST_F(Store, SetRowAttributesTurnsTheOldExcludedBitIntoBit0)
{
    SetRowAttributes(7, 0x8000);
    EXPECT_EQ(RowWord(7), 0x0001);
    // Bit 15 is moved to bit 0 and the other bits stay: 0x8004 loses 0x8000, gains 0x0001 and
    // keeps 0x0004, giving 0x0005.
    SetRowAttributes(7, 0x8004);
    EXPECT_EQ(RowWord(7), 0x0005);
    SetRowAttributes(1048576, 1);
    // The 9 shows that a failed read still writes: the caller gets 0 and not what the variable
    // held before.
    uint16_t word = 9;
    EXPECT_FALSE(GetRowAttributes(1048576, word));
    EXPECT_EQ(word, 0);
}

TEST_F(Store, UpdateUsedExtentDeletesTrailingAttributeOnlyCellsOfRowsAndColumns)
{
    Number(0, 1, 1.0);
    Number(1, 2, 2.0);
    SetCellAttributes(1, 3, kAttrBold);  // an attribute-only cell in a trailing row
    SetCellAttributes(4, 1, kAttrItalic); // and one in a trailing column
    ASSERT_EQ(LastUsedRow, 3);
    ASSERT_EQ(LastUsedColumn, 4);
    const uint64_t generation = ChangeGeneration;
    Record().modifiedTrue = 0;
    // Row 3 holds nothing but an attribute, so the extent shrinks to row 2, where column 1 has a
    // number. Column 4 goes for the same reason, although its cell lies in row 1, inside the rows
    // that remain.
    UpdateUsedExtent();
    EXPECT_EQ(LastUsedRow, 2);
    EXPECT_EQ(LastUsedColumn, 1);
    CellNode* node = nullptr;
    EXPECT_FALSE(FindCellNode(1, 3, node));
    EXPECT_FALSE(FindCellNode(4, 1, node)) << "no cell may stay beyond the extent";
    // Deleting cells is a change like any other: the generation moves on and the document is
    // marked as modified.
    EXPECT_GT(ChangeGeneration, generation);
    EXPECT_GT(Record().modifiedTrue, 0);

    // Asked again with nothing to delete, it changes nothing at all.
    const uint64_t again = ChangeGeneration;
    Record().modifiedTrue = 0;
    UpdateUsedExtent();
    EXPECT_EQ(ChangeGeneration, again);
    EXPECT_EQ(Record().modifiedTrue, 0);
    EXPECT_EQ(LastUsedRow, 2);
    EXPECT_EQ(LastUsedColumn, 1);
}

TEST_F(Store, UpdateUsedExtentStopsAtTextsAndLeavesAnEmptySheetAtRow1)
{
    Text(2, 4, u"word");
    SetCellAttributes(2, 6, kAttrBold);
    // The bold cell in row 6 goes, and the search ends at the text in row 4.
    UpdateUsedExtent();
    EXPECT_EQ(LastUsedRow, 4);
    EXPECT_EQ(LastUsedColumn, 2);

    ClearWorksheet(true);
    // The extent is set by hand, since an empty sheet would not reach row 5 by itself. The update
    // ends at row 1 and not at the 0 that ClearWorksheet leaves.
    LastUsedRow = 5;
    LastUsedColumn = 0;
    const uint64_t generation = ChangeGeneration;
    UpdateUsedExtent();
    EXPECT_EQ(LastUsedRow, 1);
    EXPECT_EQ(LastUsedColumn, 0);
    EXPECT_EQ(ChangeGeneration, generation) << "nothing was deleted";
}

TEST_F(Store, AColumnFormulaKeepsItsColumnInTheExtent)
{
    Number(0, 1, 1.0);
    Number(0, 2, 1.0);
    // The code of a one-letter text: the constant's byte, the letter as two bytes with the low one
    // first, the two-byte zero and a closing 0.
    const uint8_t code[] = {kTextConstant, 'a', 0, 0, 0, 0};
    // Column 6 gets a formula but no cell, and that alone must raise the extent and keep
    // UpdateUsedExtent from lowering it.
    StoreColumnFormulaCode(6, code, sizeof code);
    EXPECT_EQ(LastUsedColumn, 6);
    UpdateUsedExtent();
    EXPECT_EQ(LastUsedColumn, 6);
    EXPECT_TRUE(IsColumnUsed(6));
    EXPECT_FALSE(IsColumnUsed(5));
}

TEST_F(Store, RowAndColumnOccupancyCountsAttributeOnlyCells)
{
    SetCellAttributes(3, 9, kAttrBold);
    EXPECT_TRUE(IsRowUsed(9));
    EXPECT_FALSE(IsRowUsed(8));
    // Rows and columns outside the sheet count as unused, so a caller may ask about them without a
    // range check of its own.
    EXPECT_FALSE(IsRowUsed(-1));
    EXPECT_TRUE(IsColumnUsed(3));
    EXPECT_FALSE(IsColumnUsed(16384));
    EXPECT_FALSE(IsColumnUsed(-1));
}

// Notes the two broadcasts as negated message numbers in the vector that also takes the cleared
// list kinds, which are positive. One comparison then checks the order of both.
LRESULT CALLBACK RecordingChild(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == kMessageWorksheetClearing || m == kMessageDocumentOpened)
        Record().clearedLists.push_back(-static_cast<int32_t>(m));
    return DefMDIChildProcW(w, m, wp, lp);
}

TEST_F(Store, ClearingBroadcastsBeforeAndAfterAndAFullClearClosesNotesAndTheNavigator)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordingChild;
    wc.lpszClassName = u"QvTestWorksheetChild";
    RegisterClassW(&wc);
    WNDCLASSW fc{};
    fc.lpfnWndProc = DefWindowProcW;
    fc.lpszClassName = u"QvTestWorksheetFrame";
    RegisterClassW(&fc);
    HWND frame = CreateWindowExW(0, u"QvTestWorksheetFrame", u"", WS_OVERLAPPEDWINDOW, 0, 0, 800,
                                 600, nullptr, nullptr, nullptr, nullptr);
    CLIENTCREATESTRUCT ccs{nullptr, 2200};
    WorksheetMdiClient = CreateWindowExW(0, u"MDICLIENT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 800,
                                         600, frame, nullptr, nullptr, &ccs);
    ASSERT_NE(WorksheetMdiClient, nullptr);
    MDICREATESTRUCTW mcs{u"QvTestWorksheetChild", u"data", nullptr, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
    ASSERT_NE(SendMessageW(WorksheetMdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)), 0);

    Number(2, 3, 1.0);
    SetRowExcluded(3, true);
    const int32_t generation = WorksheetGeneration;
    const uint8_t counter = ChangeCounter;
    // Creating the window and writing the cell may have left entries, and the comparison below
    // expects those of the clear alone.
    Record().clearedLists.clear();
    ClearWorksheet(false);
    // The negative entries are the two messages, one before and one after variable lists 1 and 2
    // are cleared.
    EXPECT_EQ(Record().clearedLists,
              (std::vector<int32_t>{-32796, 1, 2, -32771})) << "broadcast, lists, broadcast";
    EXPECT_EQ(Record().notesClosed, 0);
    EXPECT_EQ(Record().navigatorRebuilt, 0);
    EXPECT_EQ(Record().graphObjectsFreed, 1);
    EXPECT_EQ(WorksheetGeneration, generation + 1);
    EXPECT_EQ(ChangeCounter, counter) << "the counter keeps running";
    EXPECT_EQ(LastUsedRow, 0);
    EXPECT_EQ(LastUsedColumn, 0);
    EXPECT_EQ(RowWord(3), 0);
    EXPECT_EQ(ColumnPageTableEntry(2), nullptr);
    EXPECT_EQ(CellHeapUsedBytes(), 0u);
    ASSERT_FALSE(Record().steps.empty());
    // The reset is the last step recorded, so no step from before the clear follows it in the
    // journal.
    EXPECT_EQ(Record().steps.back().operation, kUndoReset);

    ClearWorksheet(true);
    EXPECT_EQ(Record().notesClosed, 1);
    EXPECT_EQ(Record().navigatorRebuilt, 1);
    // The MDI client goes with its frame. The global is set to null at once, since a later clear
    // would otherwise broadcast to a destroyed window.
    DestroyWindow(frame);
    WorksheetMdiClient = nullptr;
}

TEST_F(Store, AResetTakesTheDefaultsFromTheSettings)
{
    DefaultColumnWidth = 14;
    DefaultGlobalPrecision = 3;
    // This switch is no default from the settings: the clear turns it back on whatever it was.
    ShowFormulaResults = false;
    ClearWorksheet(true);
    EXPECT_EQ(StoreDefaultColumnWidth, 14);
    EXPECT_EQ(StoreDefaultDecimals, 3);
    EXPECT_TRUE(ShowFormulaResults);
    // A clear reads the settings anew each time, so the 3 from before does not linger; 99 is
    // stored as -1.
    DefaultGlobalPrecision = 99;
    ClearWorksheet(true);
    EXPECT_EQ(StoreDefaultDecimals, -1) << "99 is automatic";
}

TEST_F(Store, ATableThatCannotBeAllocatedFailsTheStart)
{
    FreeWorksheetStore();
    InitWorksheetStoreModule();
    // The second table allocation fails, so the first one has already succeeded when
    // InitWorksheetStore gives up. The store must report itself as not ready and still start
    // normally on the next attempt.
    FailWorksheetTableAllocation(2);
    EXPECT_FALSE(InitWorksheetStore());
    EXPECT_FALSE(IsWorksheetStoreReady());
    FailWorksheetTableAllocation(0);
    EXPECT_TRUE(InitWorksheetStore());
    EXPECT_TRUE(IsWorksheetStoreReady());
}

TEST_F(Store, NameDelimitersFollowTheFullWidthBracketOption)
{
    EXPECT_TRUE(IsNameDelimiterChar(u'('));
    EXPECT_TRUE(IsNameDelimiterChar(0xFF08));
    EXPECT_FALSE(IsNameDelimiterChar(u'a'));
    AcceptFullWidthBrackets = true;
    // The store is initialised again so that the delimiters take up the changed option. At the end
    // InitIdentifierTerminators does the same after the option is put back.
    ASSERT_TRUE(InitWorksheetStore());
    EXPECT_FALSE(IsNameDelimiterChar(0xFF08));
    EXPECT_TRUE(IsColumnNameReservedChar(0xFF08)) << "never allowed in a column name";
    AcceptFullWidthBrackets = false;
    InitIdentifierTerminators();
}

// --- What a column costs ---------------------------------------------------------------

// A column costs the slots of the rows it holds, not a page of 65,536
// slots for its first cell: two rows over many columns, one cell far down
// a column, and a full column of a million rows (8 bytes a row and a
// little for the block lists). The addressing stays 16 pages of 65,536.
TEST_F(Store, AColumnCostsTheSlotsOfTheRowsItHolds)
{
    constexpr int32_t kColumns = 300;
    for (int32_t c = 0; c < kColumns; ++c) {
        Text(c, 0, u"name");
        Number(c, 1, c);
    }
    const uint64_t wide = WorksheetSlotBytes();
    // 800 bytes a column is far below a full page, which would take 65,536 * 8 = 524,288 bytes.
    EXPECT_LE(wide, kColumns * uint64_t{800}) << wide / kColumns << " bytes a column";
    EXPECT_EQ(Value(kColumns - 1, 1), kColumns - 1);

    ClearWorksheet(true);
    EXPECT_EQ(WorksheetSlotBytes(), 0u) << "a cleared sheet holds no slot";
    Number(3, 1000000, 2.5);
    EXPECT_LE(WorksheetSlotBytes(), uint64_t{10000}) << "one cell far down a column";
    EXPECT_EQ(Value(3, 1000000), 2.5);
    CellNode* node = nullptr;
    // Slots exist around the one cell, and an empty slot among them must not be reported as a
    // cell, neither one row nor 64 rows above it.
    EXPECT_FALSE(FindCellNode(3, 999999, node));
    EXPECT_FALSE(FindCellNode(3, 1000000 - 64, node));

    ClearWorksheet(true);
    for (int32_t r = 1; r <= 1000000; ++r) Number(0, r, r);
    const double perRow = static_cast<double>(WorksheetSlotBytes()) / 1e6;
    // The slots alone take 8 bytes a row, so 8.2 leaves 200,000 bytes for the block lists of a
    // million rows.
    EXPECT_LE(perRow, 8.2) << "a full column, bytes a row";
    EXPECT_EQ(Value(0, 65536), 65536);
    EXPECT_EQ(Value(0, 1000000), 1000000);
    ClearColumn(true, 0);
    EXPECT_EQ(WorksheetSlotBytes(), 0u) << "a cleared column gives its blocks back";
}

// A slot block or page that cannot be had: the write fails, says so, and
// the cell keeps what it held; the one after it succeeds.
TEST_F(Store, AWriteWhoseSlotsCannotBeHadFailsAndKeepsTheCell)
{
    Number(0, 1, 7);
    // The lambdas capture nothing and so convert to plain function pointers, which lets one loop
    // run all three kinds of write.
    struct Write {
        const char* what;
        bool (*write)();
    };
    const Write writes[] = {
        {"a number", [] { return SetCellNumber(4, 70000, 1.5, 1); }},
        {"a text", [] {
             FixedString<16> text;
             CopyString(text, WideView(u"abc"));
             return SetCellText(4, 70000, text);
         }},
        {"attributes", [] { return SetCellAttributes(4, 70000, kAttrBold); }},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        for (uint32_t nth = 1; nth <= 3; ++nth) {
            // Emptying the column first makes every round allocate from the start; otherwise
            // memory kept from an earlier round could let the countdown miss its target.
            ClearColumn(true, 4);
            const int32_t lastColumn = LastUsedColumn;
            CellsNotStored = false;
            FailWorksheetTableAllocation(nth);
            EXPECT_FALSE(w.write()) << "the table, the page, the block list or the block " << nth;
            // Switching the countdown off returns what was left of it. Zero means that the planned
            // failure did happen during the write.
            EXPECT_EQ(FailWorksheetTableAllocation(0), 0u);
            EXPECT_TRUE(CellsNotStored);
            EXPECT_TRUE(IsCellEmpty(4, 70000));
            // A failed write must not widen the extent, or the sheet would reach to a column that
            // holds nothing.
            EXPECT_EQ(LastUsedColumn, lastColumn);
        }
        CellsNotStored = false;
        EXPECT_TRUE(w.write());
        EXPECT_FALSE(CellsNotStored);
    }
    // A node that cannot be had keeps the cell's old content.
    FailCellHeapAllocation(1);
    // The new node is obtained before the old one is given up, so the cell still reads 7.
    EXPECT_FALSE(SetCellNumber(0, 1, 8, 0));
    EXPECT_EQ(Value(0, 1), 7);
    EXPECT_TRUE(CellsNotStored);
    CellsNotStored = false;
}

// --- Change sets ---------------------------------------------------------------------

// Taken back, a change set leaves every cell, attribute word and the
// extent as they were when it opened; kept, the changes stay. A set inside
// another leaves its changes to the outer one.
TEST_F(Store, AChangeSetTakenBackLeavesTheSheetAsItWas)
{
    Text(0, 0, u"A");
    Number(0, 1, 1);
    Number(0, 2, 2);
    Text(1, 1, u"x");
    SetCellAttributes(1, 1, kAttrItalic);
    Number(2, 3, 3);
    const Snapshot before = Snap();

    ASSERT_TRUE(OpenCellChangeSet());
    Number(0, 1, 10);
    Number(0, 1, 11); // the same cell twice
    // The changes cover different ways back: a cell written twice must return to its first
    // content, 1 and not 10, and a deleted cell, changed attributes and a cleared column must all
    // reappear.
    ClearCell(0, 2);
    Text(1, 1, u"y");
    SetCellAttributes(1, 1, kAttrBold);
    // This raises the last row from 3 to 900000, so taking the set back has to restore the extent
    // as well.
    Number(5, 900000, 5);
    ClearColumn(false, 2);
    ASSERT_TRUE(OpenCellChangeSet());
    Number(6, 1, 6);
    KeepCellChanges(); // the inner set: its change stays with the outer one
    EXPECT_TRUE(IsCellChangeSetOpen());
    EXPECT_EQ(Value(0, 1), 11);
    EXPECT_EQ(LastUsedRow, 900000);
    // Keeping the inner set did not make its change final: cell (6, 1) goes with the outer set.
    TakeBackCellChanges();
    EXPECT_FALSE(IsCellChangeSetOpen());
    EXPECT_EQ(Snap(), before);
    EXPECT_TRUE(IsCellEmpty(6, 1));
    EXPECT_EQ(Value(2, 3), 3) << "a cleared column's cells come back";

    const uint64_t used = CellHeapUsedBytes();
    ASSERT_TRUE(OpenCellChangeSet());
    Number(0, 1, 12);
    ClearCell(1, 1);
    KeepCellChanges();
    EXPECT_EQ(Value(0, 1), 12);
    EXPECT_TRUE(IsCellEmpty(1, 1));
    // The number replaces one 13-byte node by another and changes nothing in the sum. The cleared
    // text "x" gives back 40 bytes and its code of 1 + 2 + 2 + 1 = 6.
    EXPECT_EQ(CellHeapUsedBytes(), used - (40 + 6)) << "the kept nodes went back to the heap";
}

// A change that the set cannot keep fails as memory running out does,
// and the set taken back still leaves the sheet as it was.
TEST_F(Store, AChangeTheSetCannotKeepFailsAndIsTakenBack)
{
    for (int32_t r = 1; r <= 300; ++r) Number(0, r, r);
    const Snapshot before = Snap();
    for (uint32_t nth = 1; nth <= 3; ++nth) {
        SCOPED_TRACE(nth);
        ASSERT_TRUE(OpenCellChangeSet());
        CellsNotStored = false;
        // The set's first record, then its growths at 256 and 512 changes.
        FailWorksheetTableAllocation(nth);
        // Stops at the first failure, so the set is taken back with part of the column changed, or
        // with none of it when the very first record fails.
        for (int32_t r = 1; r <= 300 && !CellsNotStored; ++r) Number(0, r, -r);
        FailWorksheetTableAllocation(0);
        // The first failure strikes at change 1 and the second at the growth after 256. The third
        // would need 512 changes, so with 300 rows all writes succeed.
        EXPECT_EQ(CellsNotStored, nth <= 2) << "300 changes grow the record once";
        TakeBackCellChanges();
        EXPECT_EQ(Snap(), before);
    }
    CellsNotStored = false;
}

// --- Replacing the sheet -------------------------------------------------------------

// A replacement fills a sheet of its own: the document's cells, column
// properties, extent and defaults are set aside untouched; abandoned, the
// document's sheet is back as it was; completed, the document is cleared
// and the new sheet is in its place with its own defaults.
TEST_F(Store, ASheetReplacementKeepsTheDocumentUntilItIsComplete)
{
    Text(0, 0, u"Old");
    Number(0, 1, 1.5, 1);
    SetColumnWidth(0, 22);
    SetRowAttributes(1, kAttrExcluded);
    // Differs from the settings' 10, so the test can tell the document's own default from the one
    // a new sheet starts with.
    StoreDefaultColumnWidth = 13;
    const Snapshot before = Snap();
    const uint64_t slots = WorksheetSlotBytes();

    WorksheetSetAside* aside = BeginSheetReplacement();
    ASSERT_NE(aside, nullptr);
    EXPECT_TRUE(IsSheetReplacementUnderWay());
    EXPECT_EQ(LastUsedRow, 0);
    EXPECT_TRUE(IsCellEmpty(0, 1));
    EXPECT_EQ(StoreDefaultColumnWidth, 10) << "the settings' default";
    EXPECT_EQ(RowWord(1), 0);
    // Taken after the replacement began: writes to the new sheet must leave this count alone,
    // while completing it below must raise it.
    const int modified = Record().modifiedTrue;
    Text(0, 0, u"New");
    Number(3, 5, 2);
    SetColumnWidth(3, 9);
    EXPECT_EQ(Record().modifiedTrue, modified) << "the new sheet is not the document's yet";
    // The pointer is taken by reference and set to null, so the sheet set aside cannot be given
    // back twice.
    AbandonSheetReplacement(aside);
    EXPECT_EQ(aside, nullptr);
    EXPECT_FALSE(IsSheetReplacementUnderWay());
    EXPECT_EQ(Snap(), before);
    EXPECT_EQ(GetColumnWidth(0), 22);
    EXPECT_EQ(StoreDefaultColumnWidth, 13);
    // The same number of slot bytes shows that the abandoned sheet's slots were released and the
    // document's own kept.
    EXPECT_EQ(WorksheetSlotBytes(), slots);

    aside = BeginSheetReplacement();
    ASSERT_NE(aside, nullptr);
    Text(0, 0, u"New");
    Number(3, 5, 2);
    StoreDefaultColumnWidth = 15;
    // The callback captures nothing, so its flag has to be static. It is reset separately because
    // a static is initialised once, and the test may run repeatedly.
    static bool cleared;
    cleared = false;
    // The callback runs while the old sheet is in place again, so its ClearWorksheet empties that
    // one. The new sheet moves in afterwards and is not touched by the clear.
    CompleteSheetReplacement(aside, [] {
        EXPECT_EQ(Entered(0, 0), u"Old") << "the document's sheet is the one cleared";
        ClearWorksheet(true);
        cleared = true;
    });
    EXPECT_TRUE(cleared);
    EXPECT_EQ(aside, nullptr);
    EXPECT_EQ(Entered(0, 0), u"New");
    EXPECT_EQ(Value(3, 5), 2);
    EXPECT_TRUE(IsCellEmpty(0, 1));
    EXPECT_EQ(RowWord(1), 0);
    // Column 0 was 22 wide in the old sheet. The new one set no width for it, so it shows the new
    // default of 15.
    EXPECT_EQ(GetColumnWidth(0), 15) << "no property of the old column";
    EXPECT_EQ(LastUsedRow, 5);
    EXPECT_EQ(LastUsedColumn, 3);
    EXPECT_EQ(StoreDefaultColumnWidth, 15);
    EXPECT_GT(Record().modifiedTrue, modified);

    // Memory for the new sheet's tables that cannot be had changes nothing.
    const Snapshot now = Snap();
    for (uint32_t nth = 1; nth <= 3; ++nth) {
        FailWorksheetTableAllocation(nth);
        // Whichever of the first three allocations fails, the call returns null before the
        // document's sheet is set aside, so the caller has nothing to abandon.
        EXPECT_EQ(BeginSheetReplacement(), nullptr);
        FailWorksheetTableAllocation(0);
        EXPECT_EQ(Snap(), now);
        EXPECT_FALSE(IsSheetReplacementUnderWay());
    }
}

} // namespace
} // namespace worksheet_test

namespace worksheet_test {
namespace {

// A window procedure has no access to the test's variables, so the messages are collected here;
// the test empties the vector before it starts.
std::vector<std::pair<WPARAM, LPARAM>> gShowCase;
LRESULT CALLBACK CaseChild(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == kMessageShowCase) gShowCase.emplace_back(wp, lp);
    return DefMDIChildProcW(w, m, wp, lp);
}

TEST_F(Store, ShowingACaseSendsItsRowAndTheNamedColumnToTheActiveChild)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = CaseChild;
    wc.lpszClassName = u"QvTestCaseChild";
    RegisterClassW(&wc);
    WNDCLASSW fc{};
    fc.lpfnWndProc = DefWindowProcW;
    fc.lpszClassName = u"QvTestCaseFrame";
    RegisterClassW(&fc);
    HWND frame = CreateWindowExW(0, u"QvTestCaseFrame", u"", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600,
                                 nullptr, nullptr, nullptr, nullptr);
    CLIENTCREATESTRUCT ccs{nullptr, 2200};
    WorksheetMdiClient = CreateWindowExW(0, u"MDICLIENT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 800,
                                         600, frame, nullptr, nullptr, &ccs);
    MDICREATESTRUCTW mcs{u"QvTestCaseChild", u"data", nullptr, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
    ASSERT_NE(SendMessageW(WorksheetMdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)), 0);
    Text(0, 0, u"Id");
    Text(3, 0, u"Weight");
    gShowCase.clear();
    // Column names stand in row 0 and are found whatever their case: "weight" matches "Weight" in
    // column 3. An unknown name still sends the row, with column 0. The row travels as wParam and
    // the column as lParam.
    ShowCaseInDataWindow(17, WideView(std::u16string_view(u"weight")));
    ShowCaseInDataWindow(5, WideView(std::u16string_view(u"unknown")));
    EXPECT_EQ(gShowCase, (std::vector<std::pair<WPARAM, LPARAM>>{{17, 3}, {5, 0}}));
    DestroyWindow(frame);
    WorksheetMdiClient = nullptr;
}

} // namespace
} // namespace worksheet_test
