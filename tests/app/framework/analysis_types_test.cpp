// The analysis-type table: its fixed rows and lookups, the registry of
// recall procedures, and the start-up table of registrars held against it:
// every non-folder row is filed by exactly one registrar, and every id a
// registrar files is a row.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "app/framework/analysis_types.h"
#include "app/framework/recall_registry.h"

namespace {

// Holds the table of analysis types to its rules: lookup by id, the shape of the folder tree, the
// recall procedures stored in the rows and the tree items attached to them. The last two tests
// turn to the start-up registrars, first comparing the ids they declare with the rows, then
// running them to see what reaches the table. The table is global and tests write to it, so it is
// rebuilt around them. The two recall stubs are never run; they only supply two different
// addresses to compare.
HWND RecallOne(SavedAnalysis*&, bool) { return nullptr; }
HWND RecallTwo(SavedAnalysis*&, bool) { return nullptr; }

class AnalysisTypes : public ::testing::Test
{
protected:
    // A rebuild also empties the recall and treeItem fields, so nothing a test stored in the rows
    // reaches the next one.
    void SetUp() override { BuildAnalysisTypeTable(); }
    void TearDown() override { BuildAnalysisTypeTable(); }
};

TEST_F(AnalysisTypes, LookupsTakeTheFirstRowWithTheId)
{
    struct Case {
        uint32_t typeId;
        bool found;
        uint32_t row;
    };
    const Case cases[] = {
        {0, false, 0},    // 0 is the top level as a parent, no type
        {700, false, 0},  // no analysis type
        {20, true, 1},    {25, true, 2},  {860, true, 99}, {1140, true, 20},
        {40, true, 4},    // a folder
        {0xFFFFFFFFu, false, 0},
    };
    for (const Case& c : cases) {
        // Starts at a value that is no expected row, which proves that a miss writes 0 to it and
        // does not leave it untouched.
        uint32_t row = 1234;
        EXPECT_EQ(FindAnalysisType(c.typeId, row), c.found) << c.typeId;
        EXPECT_EQ(row, c.row) << c.typeId;
    }
}

TEST_F(AnalysisTypes, TheRowsFormFoldersOverTestsAndGraphs)
{
    std::map<uint32_t, uint32_t> kinds;
    std::set<uint32_t> seen;
    // Rows count from 1, because row 0 is the answer for "not found"; the loop therefore includes
    // kAnalysisTypeCount itself.
    for (uint32_t row = 1; row <= kAnalysisTypeCount; ++row) {
        const AnalysisTypeEntry& e = AnalysisTypeTable[row];
        ++kinds[e.kind];
        EXPECT_TRUE(seen.insert(e.typeId).second) << "type " << e.typeId << " twice";
        EXPECT_NE(e.title, 0u) << e.typeId;
        EXPECT_EQ(e.recall, nullptr);
        EXPECT_EQ(e.typeNode, nullptr);
        if (e.kind == kAnalysisKindFolder) {
            EXPECT_EQ(e.parentId, 0u) << "folders are at the top level";
            EXPECT_EQ(e.menuCommand, 0u);
        } else {
            EXPECT_NE(e.menuCommand, 0u) << e.typeId;
        }
        // A parent must be a folder and folders have parent 0, so the tree is at most two levels
        // deep. The strict order lets a reader of the table create each folder before its
        // children, and it rules out a row that is its own parent.
        if (e.parentId != 0) {
            uint32_t parent = 0;
            ASSERT_TRUE(FindAnalysisType(e.parentId, parent)) << e.typeId;
            EXPECT_LT(parent, row) << "parents come first";
            EXPECT_EQ(AnalysisTypeTable[parent].kind, kAnalysisKindFolder) << e.typeId;
        }
    }
    // 14 + 43 + 42 = 99 rows, which agrees with type 860 being found at row 99.
    EXPECT_EQ(kinds[kAnalysisKindFolder], 14u);
    EXPECT_EQ(kinds[kAnalysisKindTest], 43u);
    EXPECT_EQ(kinds[kAnalysisKindGraph], 42u);
    // One procedure runs both summary statistics.
    EXPECT_EQ(AnalysisTypeTable[1].title, AnalysisTypeTable[2].title);
    EXPECT_EQ(AnalysisTypeTable[1].menuCommand, AnalysisTypeTable[2].menuCommand);
}

TEST_F(AnalysisTypes, RegisteringReplacesAndIgnoresUnknownIds)
{
    RegisterRecallProc(505, RecallOne);
    RegisterRecallProc(505, RecallTwo);
    RegisterRecallProc(40, RecallOne); // a folder: stored, never called
    RegisterRecallProc(700, RecallOne);
    RegisterRecallProc(0, RecallOne);
    uint32_t row = 0;
    ASSERT_TRUE(FindAnalysisType(505, row));
    EXPECT_EQ(AnalysisTypeTable[row].recall, RecallTwo);
    ASSERT_TRUE(FindAnalysisType(40, row));
    EXPECT_EQ(AnalysisTypeTable[row].recall, RecallOne);
    uint32_t filled = 0;
    for (uint32_t r = 1; r <= kAnalysisTypeCount; ++r) filled += AnalysisTypeTable[r].recall != nullptr;
    // Five calls fill two rows: the second filing for 505 replaces the first, 40 fills its own
    // row, and 700 and 0 match no row and are dropped.
    EXPECT_EQ(filled, 2u);
}

TEST_F(AnalysisTypes, TreeItemsAreFoundByRowAndCleared)
{
    // Makes distinct handles out of plain numbers; no tree view exists here, as the lookup only
    // has to compare them.
    const auto item = [](uintptr_t n) { return reinterpret_cast<HTREEITEM>(n); };
    EXPECT_EQ(FindTypeByTreeItem(nullptr), 0u) << "rows without an item do not match none";
    AnalysisTypeTable[5].treeItem = item(0x50);
    AnalysisTypeTable[99].treeItem = item(0x990);
    EXPECT_EQ(FindTypeByTreeItem(item(0x50)), 5u);
    EXPECT_EQ(FindTypeByTreeItem(item(0x990)), 99u);
    EXPECT_EQ(FindTypeByTreeItem(item(0x51)), 0u);
    ClearTypeTreeItems();
    EXPECT_EQ(FindTypeByTreeItem(item(0x50)), 0u);
    EXPECT_EQ(AnalysisTypeTable[99].treeItem, nullptr);
}

TEST(RecallRegistry, EveryNonFolderRowIsFiledByExactlyOneRegistrar)
{
    BuildAnalysisTypeTable();
    std::map<uint32_t, int> filings;
    std::set<std::string> names;
    for (const RecallRegistrarEntry& entry : RecallRegistrars) {
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name << " twice";
        ASSERT_GE(entry.idCount, 1u) << entry.name;
        // The count bounds the loop over ids below, so a bad one ends the test before anything is
        // read past the array.
        ASSERT_LE(entry.idCount, kRecallRegistrarMaxIds) << entry.name;
        for (uint32_t i = 0; i < entry.idCount; ++i) {
            uint32_t row = 0;
            EXPECT_TRUE(FindAnalysisType(entry.ids[i], row)) << entry.name << " files " << entry.ids[i];
            // After a miss row is still 0, which is no type; that failure is already reported
            // above.
            if (row) {
                EXPECT_NE(AnalysisTypeTable[row].kind, kAnalysisKindFolder) << entry.ids[i];
            }
            ++filings[entry.ids[i]];
        }
    }
    uint32_t nonFolders = 0;
    for (uint32_t row = 1; row <= kAnalysisTypeCount; ++row) {
        const AnalysisTypeEntry& e = AnalysisTypeTable[row];
        if (e.kind == kAnalysisKindFolder) {
            // Uses count and not the index operator, which would add an empty entry for each
            // folder and spoil the size checked at the end.
            EXPECT_EQ(filings.count(e.typeId), 0u) << "folder " << e.typeId;
            continue;
        }
        ++nonFolders;
        EXPECT_EQ(filings[e.typeId], 1) << "type " << e.typeId;
    }
    EXPECT_EQ(nonFolders, 85u);
    // With each of the 85 non-folder types filed once, an equal number of distinct ids leaves no
    // room for a stray one.
    EXPECT_EQ(filings.size(), 85u);
}

// A registrar takes no arguments, so its calls are counted in a global, which the test sets to 0
// before the run it measures.
int g_calls = 0;
void FileTheHistogram()
{
    ++g_calls;
    RegisterRecallProc(60, RecallOne);
}

TEST(RecallRegistry, OnlyFilledRegistrarsAreCalled)
{
    BuildAnalysisTypeTable();
    EXPECT_FALSE(SetRecallRegistrar("RegisterNoSuchModule", FileTheHistogram));
    EXPECT_FALSE(SetRecallRegistrar(nullptr, FileTheHistogram));
    RegisterAllRecallProcs(); // every slot empty: nothing filed
    for (uint32_t row = 1; row <= kAnalysisTypeCount; ++row) EXPECT_EQ(AnalysisTypeTable[row].recall, nullptr);
    ASSERT_TRUE(SetRecallRegistrar("RegisterHistogram", FileTheHistogram));
    g_calls = 0;
    RegisterAllRecallProcs();
    EXPECT_EQ(g_calls, 1);
    uint32_t row = 0;
    ASSERT_TRUE(FindAnalysisType(60, row));
    EXPECT_EQ(AnalysisTypeTable[row].recall, RecallOne);
    // The registrar slots outlive the test just as the table does: the slot is emptied and the
    // table rebuilt, so that the histogram stub is not called later on.
    SetRecallRegistrar("RegisterHistogram", nullptr);
    BuildAnalysisTypeTable();
}

} // namespace
