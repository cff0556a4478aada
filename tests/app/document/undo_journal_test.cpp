// The undo journal: each family of operation codes recorded, applied to a
// small sheet and undone; the 128-step limit; failures of the step's file
// (not made, a write refused) that must leave nothing offered for undo;
// and journal files that never show in the work folder, so none can
// outlive the journal or a killed process.
#include "app/base/temp_paths.h"
#include "app/document/data_selection.h"
#include "app/worksheet/cell_formatting.h"
#include "app/worksheet/data_window.h"
#include "platform/testing.h"
#include "tests/app/document/document_fixture.h"

#include <dirent.h>
#include <functional>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace document_test {
namespace {

// The names in the work folder.
std::set<std::string> WorkFolderFiles()
{
    // Used as a before-and-after probe: the tests compare two of these sets, so a folder that
    // cannot be opened would give an empty set both times.
    WCHAR folder[kPathCapacity] = {};
    GetTempFolder(WideSpan(folder));
    std::string path;
    // The folder comes as a wide Windows path while opendir wants slashes and bytes. The cast
    // keeps one byte of each character, so an ASCII path passes through unchanged.
    for (const WCHAR* p = folder; *p; ++p)
        path += *p == u'\\' ? '/' : static_cast<char>(*p);
    std::set<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir))
            names.insert(entry->d_name);
        closedir(dir);
    }
    return names;
}

// Files this process holds open whose names are gone.
int OpenUnnamedFiles()
{
    // Linux lists each open descriptor as a link under this folder, and the link of a file whose
    // name was removed ends in " (deleted)". Tests use the difference between two counts, since
    // the process may hold other such files.
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(dir)) {
            char target[4096] = {};
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            // readlink writes no terminator, so the text is built from the returned length. It
            // fails for the "." and ".." entries, and n > 0 skips them.
            const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
            if (n > 0 &&
                std::string(target, static_cast<size_t>(n)).find(" (deleted)") != std::string::npos)
                ++count;
        }
        closedir(dir);
    }
    return count;
}

// Fixture for the journal tests. MakeSheet puts content of many kinds on the sheet, so that a
// record that drops an attribute, a formula or a column property shows as a difference between two
// Whole snapshots.
class UndoJournal : public DocumentTest
{
protected:
    // Names, numbers, a formula, an excluded row, a bold cell and column
    // properties.
    void MakeSheet()
    {
        FillSheet(6, 9);
        Text(2, 3, u"=A2+B$2");
        SetRowExcluded(4, true);
        SetCellAttributes(1, 5, kAttrBold);
        // The longest cell text: its record is the largest there is.
        Text(1, 2, std::u16string(kCellTextMax, u'x'));
        SetColumnWidth(3, 22);
        SetColumnDecimals(3, 2);
        SetColumnAlignment(3, kAlignCentre);
        SetColumnType(3, kColumnDate);
        SetColumnFillFormula(3, WideView(u"A1*2"));
        SetColumnFormula(4, WideView(u"A1+1"));
        SetDocumentModified(false);
    }
    // Larger than the 6 by 9 cells that MakeSheet fills, so that cells an operation writes or
    // pushes outside the filled area are compared too.
    static Snapshot Whole() { return Snap(12, 16); }
};

// One family of operations: the edit records and applies it, and the test then undoes it and
// compares the sheet.
struct FamilyRow
{
    const char* name;
    // The code GetUndoOperation must report, which can differ from the one recorded: the cell edit
    // records -1 and reads back as 1.
    int32_t code;
    // Must leave exactly one step in the journal. Where the edit records the step itself, it does
    // so before changing anything, because the step copies the old contents.
    std::function<void()> edit;
};

// Writes without recording the cell, for steps that already know from their own arguments what to
// restore.
void Number(int32_t column, int32_t row, double value)
{
    SetCellNumber(column, row, value, -1);
}

// For steps opened without an area. The old cell must go into the open step before the write, or
// undo would put the new value back. A failed ASSERT leaves just this helper, not the calling
// test.
void Edit(int32_t column, int32_t row, double value)
{
    ASSERT_TRUE(RecordCellForUndo(column, row));
    SetCellNumber(column, row, value, -1);
}

// Built once and shared. The codes run from 1 to 24 without 11 and 13. A new entry needs an edit
// that changes something inside the Whole snapshot, as the test refuses one that does not.
const std::vector<FamilyRow>& Families()
{
    static const std::vector<FamilyRow> rows = {
        {"cell edit", 1,
         [] {
             RecordUndoStep(-1, 2, 1, 1, 0, 0, 0);
             Number(1, 3, 99);
         }},
        {"data tool", 2,
         [] {
             // The arguments are the corners of the area, first column and row and then last:
             // column 7, rows 0 to 12. The column lies outside the filled cells, so undo has to
             // empty it again.
             RecordUndoStep(2, 7, 0, 7, 12, 0, 0);
             for (int r = 0; r <= 12; ++r)
                 Number(7, r, r);
         }},
        {"insert rows", 3,
         [] {
             // Position and count, not corners: three rows at row 2. Undo deletes the inserted
             // rows, so this step needs no copy of any cell.
             RecordUndoStep(3, 2, 3, 0, 0, 0, 0);
             InsertRows(2, 3, true);
         }},
        {"insert columns", 4,
         [] {
             RecordUndoStep(4, 1, 2, 0, 0, 0, 0);
             InsertColumns(1, 2, true);
         }},
        {"delete rows", 5,
         [] {
             // The same position and count as for inserting, but here the old rows have to be
             // copied, since the deletion destroys them.
             RecordUndoStep(5, 2, 3, 0, 0, 0, 0);
             DeleteRows(2, 3, true);
         }},
        {"delete columns", 6,
         [] {
             RecordUndoStep(6, 0, 4, 0, 0, 0, 0);
             DeleteColumns(0, 4, true);
         }},
        {"delete cells", 7,
         [] {
             // The selection and the step name the same area, columns 1 to 3 and rows 2 to 4. This
             // EditSelection call records no step of its own; if it did, one would remain after
             // the single undo.
             SetSelection(0, 1, 2, 3, 4);
             RecordUndoStep(7, 1, 2, 3, 4, 0, 0);
             EditSelection(0, 0, 0);
         }},
        {"cut whole rows", 8,
         [] {
             // Whole rows 2 and 3: the area spans column 0 to kLastColumn, and the selection's
             // first argument is 2 where a block of cells has 0.
             SetSelection(2, 0, 2, kLastColumn, 3);
             RecordUndoStep(8, 0, 2, kLastColumn, 3, 0, 0);
             EditSelection(0, 0, 0);
         }},
        {"paste", 9,
         [] {
             // No step is recorded here because the paste records its own, with code 9. The source
             // selection is cleared first, so that the paste works from what the first
             // EditSelection call took.
             SetSelection(0, 0, 1, 2, 3);
             EditSelection(1, 0, 0);
             ClearSelection();
             EditSelection(3, 3, 5);
         }},
        {"fill column", 10,
         [] {
             // With zero arguments the step names no area, so each cell is recorded by Edit just
             // before it is written.
             RecordUndoStep(10, 0, 0, 0, 0, 0, 0);
             for (int r = 1; r <= 10; ++r)
                 Edit(5, r, -r);
         }},
        {"column width", 12,
         [] {
             RecordUndoStep(12, 1, 3, 0, 0, 0, 0);
             for (int c = 1; c <= 3; ++c)
                 SetColumnWidth(c, 40);
         }},
        {"merge", 14,
         [] {
             // The two cells lie far apart and (9, 9) is outside the fill, so both restoring an
             // old value and emptying a new cell are covered.
             RecordUndoStep(14, 0, 0, 0, 0, 0, 0);
             Edit(0, 1, 7);
             Edit(9, 9, 8);
         }},
        {"merge columns", 15,
         [] {
             RecordUndoStep(15, 6, 7, 0, 0, 0, 0);
             Number(6, 2, 1);
             Number(7, 3, 1);
         }},
        {"merge rows", 16,
         [] {
             // This code stays offered even when the journal's file cannot be made, so its undo
             // works from the row range 9 to 10 and not from copied cells.
             RecordUndoStep(16, 9, 10, 0, 0, 0, 0);
             Number(0, 9, 1);
             Number(2, 10, 1);
         }},
        {"replace", 17,
         [] {
             RecordUndoStep(17, 0, 0, 0, 0, 0, 0);
             Edit(2, 2, 0);
             Edit(2, 6, 0);
         }},
        {"sort rows", 18, [] { SortRows(1, 1, 8, kSortDescending); }},
        {"fill series", 19,
         [] {
             RecordUndoStep(19, 1, 10, 2, 12, 0, 0);
             Number(1, 10, 1);
             Number(2, 12, 2);
         }},
        {"exclude rows", 20,
         [] {
             RecordUndoStep(20, 0, 1, 5, 2, 0, 0);
             SetRowExcluded(1, true);
             SetCellExcluded(2, 2, true);
         }},
        {"include rows", 21,
         [] {
             // MakeSheet excluded row 4, which is why including it changes the sheet.
             RecordUndoStep(21, 0, 4, 5, 4, 0, 0);
             SetRowExcluded(4, false);
         }},
        {"exclude cells", 22,
         [] {
             RecordUndoStep(22, 1, 1, 2, 3, 0, 0);
             SetCellExcluded(1, 1, true);
             SetCellExcluded(2, 3, true);
         }},
        {"include cells", 23,
         [] {
             // Clearing the cell's attributes removes the bold MakeSheet gave it, and the step has
             // to bring that back.
             RecordUndoStep(23, 1, 5, 1, 5, 0, 0);
             SetCellAttributes(1, 5, 0);
         }},
        {"format cells", 24,
         [] {
             RecordUndoStep(24, 0, 1, 3, 2, 0, 0);
             SetCellAttributes(0, 1, kAttrItalic);
             SetCellAttributes(3, 2, kAttrBold);
         }},
    };
    return rows;
}

TEST_F(UndoJournal, EachOperationUndoneLeavesTheSheetAsItWas)
{
    for (const FamilyRow& row : Families()) {
        // Each family starts from an empty journal and a rebuilt sheet, so a step left by one
        // cannot satisfy the checks of the next.
        ClearUndoJournal();
        ClearWorksheet(true);
        MakeSheet();
        const Snapshot before = Whole();
        row.edit();
        int32_t code = 0;
        ASSERT_TRUE(GetUndoOperation(code)) << row.name;
        EXPECT_EQ(code, row.code) << row.name;
        // Guards the test itself: an edit without effect would pass the comparison after undo for
        // the wrong reason.
        EXPECT_NE(Whole(), before) << row.name << " changed nothing";
        UndoLastStep();
        EXPECT_EQ(Whole(), before) << row.name;
        EXPECT_FALSE(UndoOffered()) << row.name;
    }
}

TEST_F(UndoJournal, UndoingACellEditGivesTheDataWindowItsCursorBackFromMemory)
{
    MakeSheet();
    const int before = OpenUnnamedFiles();
    // The edited cell is not named as such: the step finds column 3, row 5 from the six data
    // window numbers. The same six come back from GetDataWindowCursorState after the undo.
    ASSERT_TRUE(RecordUndoStep(1, 3, 2, 0, 0, 2, 1));
    EXPECT_EQ(OpenUnnamedFiles(), before) << "a single-cell step opens no file";
    EXPECT_TRUE(RecordCellForUndo(-1, 4)) << "a negative column records nothing";
    Number(3, 5, 42);
    UndoLastStep();
    EXPECT_EQ(Entered(3, 5), u"503");
    int32_t cursor[6] = {};
    GetDataWindowCursorState(cursor);
    EXPECT_EQ(std::vector<int32_t>(cursor, cursor + 6), (std::vector<int32_t>{3, 2, 0, 0, 2, 1}));

    UndoLastStep(); // an empty journal: nothing happens
    EXPECT_EQ(Entered(3, 5), u"503");
    EXPECT_FALSE(RecordCellForUndo(0, 1)) << "no step to record in";
}

// Bold on whole columns: undo gives the cells their words back, while the
// columns keep the bold flag, which is no part of the step.
TEST_F(UndoJournal, UndoingAFormatRestoresTheCellsWordsOnly)
{
    MakeSheet();
    DataWindowServices services{};
    // The format command asks for the selection through this service, so it must be connected
    // before the command runs. The last line of the test resets it, as the services outlive the
    // test.
    services.GetSelection = GetSelection;
    SetDataWindowServices(services);
    // Columns 1 and 2 from row 0 to the last row, which makes them whole columns and so brings in
    // the column flags checked below.
    SetSelection(1, 1, 0, 2, kSheetRows - 1);
    const Snapshot before = Whole();
    FormatRequest bold{};
    bold.setBold = true;
    bold.bold = true;
    ApplyFormatToSelection(bold);
    int32_t code = 0;
    ASSERT_TRUE(GetUndoOperation(code));
    EXPECT_EQ(code, 24);
    EXPECT_NE(Whole().attributes, before.attributes);
    UndoLastStep();
    const Snapshot after = Whole();
    EXPECT_EQ(after.attributes, before.attributes);
    EXPECT_EQ(after.codes, before.codes);
    uint8_t flags = 0;
    ASSERT_TRUE(GetColumnFlags(1, flags));
    EXPECT_EQ(flags & kAttrBold, kAttrBold);
    ClearSelection();
    SetDataWindowServices(DataWindowServices{});
}

// A step that copies only the cells its operation changes: a packed run of
// numbers and single cells go back on undo, the rest of the sheet is not
// touched; codes undone another way, an over-long run and a run without a
// step are refused.
TEST_F(UndoJournal, AStepOfChangedCellsPutsBackItsRunsAndCells)
{
    MakeSheet();
    const Snapshot before = Whole();
    // The area is columns 1 to 2, rows 1 to 8, but it copies nothing. Each cell changed below has
    // to be recorded first, or undo could not restore it.
    ASSERT_TRUE(RecordUndoStepOfChangedCells(2, 1, 1, 2, 8, 0, 0));
    EXPECT_EQ(NewestUndoStepBytes(), 0u) << "nothing is copied when the step opens";
    double values[4] = {};
    uint8_t decimals[4] = {};
    uint16_t words[4] = {};
    // Column B, rows 5..8: the bold number of row 5 and three more.
    for (int32_t r = 5; r <= 8; ++r) {
        uint16_t word = 0;
        ASSERT_TRUE(ReadCellNumber(1, r, values[r - 5], decimals[r - 5], word));
        words[r - 5] = word;
    }
    ASSERT_TRUE(RecordNumberRunForUndo(1, 5, 4, values, decimals, words));
    // 4 + 10 + 4 * 11 = 58 bytes. The 11 bytes per cell match an 8-byte number, one byte of
    // decimals and a 2-byte word.
    EXPECT_EQ(NewestUndoStepBytes(), 4u + 10u + 4u * 11u);
    // Both the contents and the words of the recorded rows change, so undo has to restore the type
    // of the cell, its number and its attributes.
    for (int32_t r = 5; r <= 8; ++r) Text(1, r, u"gone");
    SetCellAttributes(1, 5, 0);
    SetCellAttributes(1, 7, kAttrItalic);
    // The formula and the long text, one by one.
    ASSERT_TRUE(RecordCellForUndo(2, 3));
    Number(2, 3, 5);
    ASSERT_TRUE(RecordCellForUndo(1, 2));
    Number(1, 2, 6);
    int32_t code = 0;
    ASSERT_TRUE(GetUndoOperation(code));
    EXPECT_EQ(code, 2);
    UndoLastStep();
    EXPECT_EQ(Whole(), before);
    EXPECT_FALSE(UndoOffered());

    EXPECT_FALSE(RecordNumberRunForUndo(1, 6, 1, values, decimals, words)) << "no step to record in";
    EXPECT_FALSE(RecordUndoStepOfChangedCells(12, 0, 1, 0, 0, 0, 0)) << "widths are undone another way";
    EXPECT_FALSE(RecordUndoStepOfChangedCells(3, 1, 1, 0, 0, 0, 0)) << "inserted rows are deleted on undo";
    ASSERT_TRUE(RecordUndoStepOfChangedCells(17, 0, 0, 0, 0, 0, 0));
    // One cell over the limit. The refusal must not spoil the open step, which still takes a run
    // of exactly the limit afterwards.
    std::vector<double> many(kUndoNumberRunLimit + 1, 1.0);
    std::vector<uint8_t> manyDecimals(many.size(), 0);
    std::vector<uint16_t> manyWords(many.size(), 0);
    EXPECT_FALSE(RecordNumberRunForUndo(1, 1, kUndoNumberRunLimit + 1, many.data(), manyDecimals.data(),
                                        manyWords.data()));
    EXPECT_TRUE(RecordNumberRunForUndo(1, 1, kUndoNumberRunLimit, many.data(), manyDecimals.data(),
                                       manyWords.data()));
}

TEST_F(UndoJournal, The129thStepDropsTheOldest)
{
    // Step i saves the width set by step i - 1: step 1 saves 20 and step 2 saves 21. Of 130 steps
    // the first two are dropped, so undoing the rest ends with step 2 and width 21.
    for (int i = 0; i < 130; ++i) {
        ASSERT_TRUE(RecordUndoStep(12, 0, 0, 0, 0, 0, 0));
        SetColumnWidth(0, static_cast<int16_t>(20 + i % 50));
    }
    EXPECT_EQ(UndoStepCount(), kUndoStepLimit);
    while (UndoOffered())
        UndoLastStep();
    EXPECT_EQ(GetColumnWidth(0), 21)
        << "the first two steps went; the third restores the second's width";
    EXPECT_EQ(UndoStepCount(), 0u);
    ASSERT_TRUE(RecordUndoStep(3, 1, 1, 0, 0, 0, 0));
    EXPECT_TRUE(RecordUndoStep(0, 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(UndoOffered()) << "code 0 empties the journal";
}

struct FailedFileRow
{
    int32_t code;
    // Also the expected result of RecordUndoStep itself.
    bool offered;
};

TEST_F(UndoJournal, ASavingCodeWithoutItsFileOffersNoUndo)
{
    // The codes that only move cells need no file and stay offered.
    const FailedFileRow rows[] = {{22, false}, {20, false}, {24, false}, {12, false}, {9, false},
                                  {7, false},  {5, false},  {18, false}, {3, true},   {16, true}};
    MakeSheet();
    for (const FailedFileRow& row : rows) {
        // Code 4 needs no file, so it is safely in the journal before the failure is armed.
        RecordUndoStep(4, 1, 1, 0, 0, 0, 0); // an older step, which must go too
        FailUndoJournalFile(1);
        EXPECT_EQ(RecordUndoStep(row.code, 1, 1, 2, 3, 0, 0), row.offered) << row.code;
        EXPECT_EQ(UndoOffered(), row.offered) << row.code;
        // Two steps are the older one and the new one. When the new one cannot be saved both must
        // go, because the older step would otherwise be undone on a sheet holding a later change
        // that the journal does not know.
        EXPECT_EQ(UndoStepCount(), row.offered ? 2u : 0u) << row.code;
        ClearUndoJournal();
    }
}

TEST_F(UndoJournal, AWriteRefusedWhileRowsOrColumnsAreDeletedOffersNoUndo)
{
    // A small step is written when it is first needed; a large one (more
    // than the write buffer) while it is recorded.
    const struct
    {
        int32_t rows;
        int32_t code;
    } cases[] = {{9, 5}, {3000, 6}};
    for (const auto& c : cases) {
        ClearWorksheet(true);
        FillSheet(6, c.rows);
        const Snapshot before = Whole();
        // Arms the failure before anything is recorded. Passing 0 below disarms it again, so that
        // it cannot reach later writes.
        QvFailFileCall(QV_FAULT_WRITEFILE, 1);
        if (c.code == 5) {
            // The result is not checked here: the small step is still in the buffer, and the
            // refused write shows up when DeleteRows needs it.
            RecordUndoStep(5, 2, 3, 0, 0, 0, 0);
            DeleteRows(2, 3, true);
        } else {
            // With 3000 rows the copy outgrows the buffer, so the write is refused during
            // recording and the call itself reports it.
            EXPECT_FALSE(RecordUndoStep(6, 1, 2, 0, 0, 0, 0));
            DeleteColumns(1, 2, true);
        }
        EXPECT_FALSE(UndoOffered()) << c.rows;
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        // The journal is empty, so this must leave the sheet in its changed state and not restore
        // some of the deleted cells.
        UndoLastStep();
        EXPECT_NE(Whole(), before) << "nothing was undone in part";
    }
}

TEST_F(UndoJournal, JournalFilesHaveNoNameAndGoWithTheJournalOrAKilledProcess)
{
    MakeSheet();
    // Both baselines are taken after the sheet is made and before the first step, so the
    // differences below belong to the journal.
    const std::set<std::string> names = WorkFolderFiles();
    const int unnamed = OpenUnnamedFiles();
    ASSERT_TRUE(RecordUndoStep(5, 1, 2, 0, 0, 0, 0));
    ASSERT_TRUE(RecordUndoStep(22, 0, 0, 3, 3, 0, 0));
    EXPECT_EQ(WorkFolderFiles(), names);
    // Each of the two steps holds a file of its own.
    EXPECT_EQ(OpenUnnamedFiles(), unnamed + 2);
    ClearUndoJournal();
    EXPECT_EQ(OpenUnnamedFiles(), unnamed);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGKILL cannot be caught and runs no cleanup code, so whatever the child's files leave
        // behind would stay in the folder. The _exit call just keeps the child from running on
        // into the test if the signal were not delivered.
        RecordUndoStep(5, 1, 2, 0, 0, 0, 0);
        RecordUndoStep(6, 0, 3, 0, 0, 0, 0);
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WorkFolderFiles(), names);
}

} // namespace
} // namespace document_test
