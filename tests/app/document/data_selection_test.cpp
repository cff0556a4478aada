// The data selection and its editing: the stored corners, delete, block
// copy and paste (empty cells, the header row, whole columns, formulas in
// their new place), damaged and foreign block files, the trust of pasted
// scripts, and the clipboard text, read back as a tab-separated file.
#include "app/base/file_layer.h"
#include "app/formula/function_library.h"
#include "app/formula/script_calls.h"
#include "common/test_folder.h"
#include "common/utf8.h"
#include "platform/dialog.h"
#include "platform/memory.h"
#include "tests/app/document/document_fixture.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace document_test {
namespace {

using qvtest::Utf8;

// Checks the selection by what an edit leaves behind: a test fills the sheet, sets corners, runs
// an edit and reads cells, undo steps or text back. Copy and paste meet in a block file on disk,
// so the fixture deletes that file around each test, and some tests rewrite its bytes in between.
// Script calls end in a counter, g_scriptRuns, which SetUp zeroes and the trust test zeroes again
// before its second paste. Clipboard text goes another way, through a global memory block that the
// test frees.
int g_scriptRuns = 0;

// Takes the place of the script engine: it answers 5 whatever the script says, so =SCRIPT{y = 5}+1
// shows 6, and the counter tells whether a script was run at all.
bool CountScriptRun(WideView, int32_t, UserFunctionValue& result)
{
    ++g_scriptRuns;
    result.kind = kVmNumber;
    result.number = 5;
    return true;
}

// Narrows each UTF-16 unit to one char, which holds for ASCII paths; backslashes become slashes so
// that the C and POSIX calls find the same file.
std::string LinuxPath(const std::u16string& path)
{
    std::string out;
    for (char16_t c : path)
        out += c == u'\\' ? '/' : static_cast<char>(c);
    return out;
}

// Gives each test script calls that are counted, trusted scripts and no block file on disk.
class Selection : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        RegisterFormulaFunctions();
        ScriptVariableServices services{};
        services.RunScriptText = CountScriptRun;
        SetScriptVariableServices(services);
        // Trust is global and the paste from another process ends it, so it is set here and again
        // in TearDown.
        SetDocumentScriptsTrusted(true);
        g_scriptRuns = 0;
        WCHAR path[kPathCapacity] = {};
        GetBlockFilePath(WideSpan(path));
        blockFile_ = path;
        // A block file left by an earlier run would make the symlink call of the link test fail.
        DeleteDiskFile(WideView(blockFile_));
    }
    void TearDown() override
    {
        SetScriptVariableServices({});
        SetDocumentScriptsTrusted(true);
        DeleteDiskFile(WideView(blockFile_));
        DocumentTest::TearDown();
    }
    // The caller of SelectionToClipboardText owns the block, so it is unlocked and freed here once
    // copied. A null block gives "(none)", which can't be mistaken for an empty text.
    static std::u16string ClipboardText()
    {
        HGLOBAL block = SelectionToClipboardText();
        if (block == nullptr) return u"(none)";
        const SIZE_T size = GlobalSize(block);
        const auto* units = static_cast<const char16_t*>(GlobalLock(block));
        // GlobalSize counts bytes, two to a unit; the terminating null stays in the string so that
        // tests can check it.
        std::u16string text(units, size / 2);
        GlobalUnlock(block);
        GlobalFree(block);
        return text;
    }
    std::string BlockBytes() const
    {
        std::ifstream in(LinuxPath(blockFile_), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Truncates first, so that a shortened version keeps no tail of the longer file before it.
    void WriteBlockBytes(const std::string& bytes) const
    {
        std::ofstream out(LinuxPath(blockFile_), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::u16string blockFile_;
};

// The anchor stays the corner given first, (5, 9), while the corners come back sorted as 2, 3 to
// 5, 9.
TEST_F(Selection, TheSelectionKeepsItsAnchorAndOrdersAndClampsItsCorners)
{
    int32_t kind = 0, c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    EXPECT_FALSE(GetSelection(kind, c1, r1, c2, r2));
    EXPECT_EQ(kind, -1);
    SetSelection(0, 5, 9, 2, 3);
    ASSERT_TRUE(GetSelection(kind, c1, r1, c2, r2));
    EXPECT_EQ(std::vector<int32_t>({kind, c1, r1, c2, r2}), std::vector<int32_t>({0, 2, 3, 5, 9}));
    int32_t column = 0, row = 0;
    ASSERT_TRUE(GetSelectionAnchor(column, row));
    EXPECT_EQ(column, 5);
    EXPECT_EQ(row, 9);
    // The corners belong to the selection: column 2 and row 9 are its edges, column 6 is one
    // beyond.
    EXPECT_TRUE(IsCellInSelection(2, 9));
    EXPECT_FALSE(IsCellInSelection(6, 9));
    SetSelection(2, 0, 4, kSheetColumns, 6);
    GetSelection(kind, c1, r1, c2, r2);
    EXPECT_EQ(c2, kLastColumn);
    // Clearing the worksheet drops the selection through the hook.
    ClearWorksheet(true);
    EXPECT_FALSE(GetSelection(kind, c1, r1, c2, r2));
    EXPECT_FALSE(IsCellInSelection(0, 4));
}

// An undo step must grow with the used cells and not with the selected area, which here reaches up
// to the whole sheet.
TEST_F(Selection, ClearingWholeColumnsOrAllRecordsOnlyTheUsedCells)
{
    FillSheet(10, 10);
    uint64_t used = 0;
    for (int32_t c = 0; c < 10; ++c) {
        for (int32_t r = 0; r < 10; ++r) {
            CellRecord record;
            ASSERT_TRUE(ReadCellRecord(c, r, record, false));
            // A used cell is expected to cost 16 bytes beside its code, so one with 10 bytes of
            // code adds 26.
            used += 4 + 12 + record.codeLength;
        }
    }
    // Whole columns, the whole sheet as a block and whole rows; each takes in the same hundred
    // filled cells, so one total fits the three.
    const struct
    {
        int32_t kind, c1, r1, c2, r2;
    } selections[] = {
        {1, 0, 0, 9, kLastRow}, {0, 0, 0, kLastColumn, kLastRow}, {2, 0, 0, kLastColumn, 9}};
    for (const auto& s : selections) {
        ClearWorksheet(true);
        FillSheet(10, 10);
        const Snapshot before = Snap();
        SetSelection(s.kind, s.c1, s.r1, s.c2, s.r2);
        ASSERT_TRUE(RecordUndoStep(kUndoDeleteCells, s.c1, s.r1, s.c2, s.r2, 0, 0));
        EXPECT_EQ(NewestUndoStepBytes(), used) << s.kind;
        bool record = false;
        // With record false the cells go without being recorded here; the step made above already
        // holds them.
        ClearSelectedCells(record);
        EXPECT_TRUE(IsCellEmpty(9, 9));
        ASSERT_TRUE(RecordUndoStep(kUndoPaste, 0, 0, 0, 0, 0, 0));
        record = true;
        FillSheet(10, 10);
        // Now the clear records what it removes itself, and the newest step must hold the same
        // number of bytes.
        ClearSelectedCells(record);
        EXPECT_TRUE(record);
        EXPECT_EQ(NewestUndoStepBytes(), used) << s.kind;
        UndoLastStep();
        UndoLastStep();
        EXPECT_EQ(Snap(), before);
    }
}

TEST_F(Selection, DeletingContentsEmptiesTheBlockAndLeavesTheRest)
{
    // FillSheet gives a data cell the number row * 100 + column, so (0, 2) holds 200 and (3, 3)
    // holds 303.
    FillSheet(4, 6);
    SetSelection(0, 1, 2, 2, 3);
    ASSERT_TRUE(EditSelection(kEditDeleteContents, 0, 0));
    EXPECT_TRUE(IsCellEmpty(1, 2));
    EXPECT_TRUE(IsCellEmpty(2, 3));
    EXPECT_EQ(Entered(0, 2), u"200");
    EXPECT_EQ(Entered(3, 3), u"303");
    // A whole column takes its header row along, so the name in row 0 goes too.
    SetSelection(1, 3, 0, 3, kLastRow);
    EditSelection(kEditDeleteContents, 0, 0);
    EXPECT_TRUE(IsCellEmpty(3, 0));
    EXPECT_TRUE(IsCellEmpty(3, 5));
    ClearSelection();
    EXPECT_FALSE(EditSelection(kEditDeleteContents, 0, 0));
}

struct PasteRow
{
    const char* name;
    int32_t kind, c1, r1, c2, r2; // the copied selection
    int32_t column, row;          // where it goes
    // Column, row and the text Entered must give there after the paste.
    std::vector<std::tuple<int32_t, int32_t, std::u16string>> expected;
};

// The sheet is rebuilt for each table row, so no case sees what another pasted.
TEST_F(Selection, CopyAndPasteCarryCellsNamesAndEmptyCells)
{
    // In the first case the block moves from (0, 7) to (3, 1), three columns right and six rows
    // up, so the 800 of (0, 8) arrives in (3, 2).
    const PasteRow rows[] = {
        {"empty source cells clear their targets",
         0,
         0,
         7,
         1,
         8,
         3,
         1,
         {{3, 1, u""}, {4, 1, u""}, {3, 2, u"800"}, {4, 2, u""}}},
        {"names into a data row are values as entered",
         0,
         0,
         0,
         1,
         1,
         2,
         5,
         {{2, 5, u"va"}, {3, 5, u"vb"}, {2, 6, u"100"}, {3, 6, u"101"}}},
        {"data into the header row become names",
         0,
         1,
         2,
         2,
         2,
         5,
         0,
         {{5, 0, u"201"}, {6, 0, u"202"}, {5, 1, u""}}},
        {"whole columns clear the target columns first",
         1,
         0,
         0,
         0,
         kLastRow,
         4,
         0,
         {{4, 0, u"va"}, {4, 3, u"300"}, {4, 9, u""}}},
    };
    for (const PasteRow& row : rows) {
        ClearWorksheet(true);
        FillSheet(5, 6);
        ClearCell(1, 8); // row 7 and 8 of column 1: (1, 7) empty, (1, 8) empty
        Number(0, 8, 800);
        Number(2, 1, 9);
        Number(4, 1, 77);  // overwritten by an empty cell
        Number(4, 9, 999); // below the copied rows: whole columns clear it
        SetSelection(row.kind, row.c1, row.r1, row.c2, row.r2);
        ASSERT_TRUE(EditSelection(kEditCopyBlock, 0, 0)) << row.name;
        // A paste deletes the selected cells first; without this the copied source would be
        // emptied.
        ClearSelection();
        ASSERT_TRUE(EditSelection(kEditPasteBlock, row.column, row.row)) << row.name;
        for (const auto& [c, r, text] : row.expected)
            EXPECT_EQ(Entered(c, r), text) << row.name << " " << c << "," << r;
        int32_t code = 0;
        EXPECT_TRUE(GetUndoOperation(code));
        EXPECT_EQ(code, kUndoPaste);
    }
    struct stat st
    {
    };
    ASSERT_EQ(stat(LinuxPath(blockFile_).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the block file is the user's alone";
}

// The formula moves from (2, 3) to (4, 5), two columns and two rows on: A1 becomes C3, while B$2
// becomes D$2 because its row is fixed.
TEST_F(Selection, APastedFormulaIsListedForItsNewPlace)
{
    FillSheet(3, 4);
    Text(2, 3, u"=A1+B$2");
    SetSelection(0, 2, 3, 2, 3);
    ASSERT_TRUE(EditSelection(kEditCopyBlock, 0, 0));
    // A paste replaces the selection: the target is selected now.
    SetSelection(0, 4, 5, 5, 6);
    // Inside the target selection but outside the single pasted cell, so only the deletion of the
    // selection can empty it.
    Number(5, 6, 1);
    ASSERT_TRUE(EditSelection(kEditPasteBlock, 4, 5));
    EXPECT_EQ(Entered(4, 5), u"=C3+D$2");
    EXPECT_EQ(Entered(2, 3), u"=A1+B$2");
    EXPECT_TRUE(IsCellEmpty(5, 6)) << "the selection's cells go first";
    int32_t kind = 0, c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    ASSERT_TRUE(GetSelection(kind, c1, r1, c2, r2)) << "the selection is put back";
    EXPECT_EQ(std::vector<int32_t>({c1, r1, c2, r2}), std::vector<int32_t>({4, 5, 5, 6}));
    // One undo takes back both the deletion and the paste.
    UndoLastStep();
    EXPECT_EQ(Entered(5, 6), u"1");
    EXPECT_TRUE(IsCellEmpty(4, 5));
}

// Each damaged file must be refused with a message, leave the sheet as it was and be deleted.
TEST_F(Selection, ACutOrDamagedBlockFileChangesNothingAndGoes)
{
    FillSheet(4, 5);
    Text(3, 3, u"=A1*2");
    SetSelection(0, 0, 1, 3, 4);
    ASSERT_TRUE(EditSelection(kEditCopyBlock, 0, 0));
    const std::string good = BlockBytes();
    // The byte offsets patched below reach 23, so the file has to be longer than that.
    ASSERT_GT(good.size(), 40u);
    // Twelve columns and rows take in the target as well: a 4 by 4 block pasted at (6, 6) ends at
    // (9, 9).
    const Snapshot before = Snap(12, 12);
    auto with = [&](size_t at, uint8_t byte) {
        std::string b = good;
        b[at] = static_cast<char>(byte);
        return b;
    };
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"cut after the header", good.substr(0, 14)},
        {"cut in a cell", good.substr(0, good.size() / 2)},
        {"no end marker", good.substr(0, good.size() - 4)},
        {"bytes after the end", good + "x"},
        {"unknown kind", with(0, 7)},
        {"column beyond the sheet", with(7, 0x80)},
        {"length beyond the file", with(23, 0x7F)},
        {"row offset beyond the sheet", with(15, 0x40)},
    };
    for (const auto& [name, bytes] : damaged) {
        WriteBlockBytes(bytes);
        // The answer is queued before the paste; one still pending afterwards would mean that no
        // message box came.
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerPress(IDOK);
        EXPECT_FALSE(EditSelection(kEditPasteBlock, 6, 6)) << name;
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << name << ": the user is told";
        EXPECT_EQ(Snap(12, 12), before) << name;
        EXPECT_FALSE(DiskFileExists(WideView(blockFile_))) << name;
    }
    EXPECT_FALSE(UndoOffered());
    EXPECT_FALSE(EditSelection(kEditPasteBlock, 6, 6)) << "no file: nothing to paste";
}

// The block file's path is a link to a file that does not exist, so a copy that followed it would
// create that file.
TEST_F(Selection, AForeignOrLinkedBlockFileIsRefused)
{
    FillSheet(2, 3);
    SetSelection(0, 0, 0, 1, 2);
    const std::string elsewhere = LinuxPath(blockFile_) + ".target";
    // A target left by an earlier run would spoil the check that nothing was created.
    std::remove(elsewhere.c_str());
    ASSERT_EQ(symlink(elsewhere.c_str(), LinuxPath(blockFile_).c_str()), 0);
    EXPECT_FALSE(EditSelection(kEditCopyBlock, 0, 0)) << "a link is never followed";
    struct stat st
    {
    };
    EXPECT_NE(stat(elsewhere.c_str(), &st), 0) << "nothing was written where the link points";
    EXPECT_FALSE(EditSelection(kEditPasteBlock, 5, 5));
    EXPECT_TRUE(IsCellEmpty(5, 5));
    unlink(LinuxPath(blockFile_).c_str());
}

TEST_F(Selection, ScriptsPastedFromAnotherInstanceAreNoLongerTrusted)
{
    FillSheet(2, 3);
    Text(1, 2, u"=SCRIPT{y = 5}+1");
    SetSelection(0, 0, 1, 1, 2);
    // Written here: the document keeps its trust and the script runs.
    ASSERT_TRUE(EditSelection(kEditCopyBlock, 0, 0));
    ASSERT_TRUE(EditSelection(kEditPasteBlock, 3, 1));
    EXPECT_TRUE(DocumentScriptsTrusted());
    EXPECT_EQ(Shown(4, 2), u"6");
    // One run, since only the pasted cell is shown and the source cell is not.
    EXPECT_EQ(g_scriptRuns, 1);

    // Written by a second process: the same cells, pasted unchanged, but
    // their script is not run.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child changes its own copy of the sheet, so y = 6 can reach the parent through the block
    // file alone. _exit keeps the child from running the test program's cleanup.
    if (child == 0) {
        Text(1, 2, u"=SCRIPT{y = 6}+1");
        _exit(EditSelection(kEditCopyBlock, 0, 0) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    g_scriptRuns = 0;
    ASSERT_TRUE(EditSelection(kEditPasteBlock, 6, 1));
    EXPECT_FALSE(DocumentScriptsTrusted());
    EXPECT_EQ(Entered(7, 2), u"=SCRIPT{y = 6}+1");
    // Asks for the value to give the script its chance to run; what is shown does not matter, only
    // the counter.
    Shown(7, 2);
    EXPECT_EQ(g_scriptRuns, 0);
}

TEST_F(Selection, TheClipboardTextOfATwoByTwoBlock)
{
    Text(0, 1, u"a");
    Text(1, 1, u"b");
    Text(0, 2, u"c");
    Text(1, 2, u"d");
    SetSelection(0, 0, 1, 1, 2);
    // The explicit length keeps the final null: two lines of five units and the null make 11. The
    // last row ends with a line break too.
    EXPECT_EQ(ClipboardText(), std::u16string(u"a\tb\r\nc\td\r\n\0", 11));
    // Whole columns stop at the last used row.
    SetSelection(1, 0, 0, 1, kLastRow);
    // Row 0 holds no names, so the text opens with a line of a single tab: 3 + 10 + 1 units.
    EXPECT_EQ(ClipboardText(), std::u16string(u"\t\r\na\tb\r\nc\td\r\n\0", 14));
    ClearSelection();
    EXPECT_EQ(ClipboardText(), u"(none)");
}

// Commas, quotes and several scripts go through a reader that shares no code with the writer.
TEST_F(Selection, PythonsCsvReaderReadsTheClipboardTextAsShown)
{
    const char16_t* pieces[] = {u"a,b",    u"say \"hi\"", u"Grüße", u"Ελλάδα",
                                u"日本語", u"\"quoted\"", u"x;y",   u"مرحبا"};
    for (int32_t c = 0; c < 20; ++c)
        for (int32_t r = 0; r < 50; ++r)
            Text(c, r + 1,
                 std::u16string(pieces[(c + r) % 8]) + u" " + static_cast<char16_t>(u'0' + c % 10));
    SetSelection(0, 0, 1, 19, 50);
    // Includes the terminating null, which is dropped before writing because the reader would take
    // it as data.
    const std::u16string text = ClipboardText();
    ASSERT_EQ(text.back(), u'\0');
    const std::string file = qvtest::ConfigFolder() + "/clip.tsv";
    {
        std::ofstream out(file, std::ios::binary);
        out << Utf8(text.substr(0, text.size() - 1));
    }
    const std::string script =
        "import csv,sys\n"
        "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8'),dialect='excel-tab'))\n"
        "sys.stdout.write('\\n'.join('\\x1f'.join(r) for r in rows))\n";
    const std::string command = "python3 -c \"$QV_CSV_SCRIPT\" " + file;
    // Passed through the environment, the script needs no escaping of its quotes for the shell.
    setenv("QV_CSV_SCRIPT", script.c_str(), 1);
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string read;
    char chunk[4096];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe))
        read.append(chunk, n);
    // A failing Python ends with another status, which stops the test before the texts are
    // compared.
    ASSERT_EQ(pclose(pipe), 0);
    std::string expected;
    for (int32_t r = 1; r <= 50; ++r) {
        if (r > 1) expected += '\n';
        for (int32_t c = 0; c < 20; ++c) {
            // The unit separator occurs in no cell, so a field split or joined wrongly can't look
            // right.
            if (c > 0) expected += '\x1f';
            expected += Utf8(Shown(c, r));
        }
    }
    EXPECT_EQ(read, expected);
}

} // namespace
} // namespace document_test
