// The File menu's document commands over a started program on the headless
// host. The dispatch by file type holds test readers and writers that note
// what they were asked; the file dialogs and message boxes are answered
// through the dialog test hook.
#include "app/shell/document_commands.h"

#include <fstream>
#include <string>
#include <vector>

#include "app/base/data_file_type.h"
#include "app/document/document_save.h"
#include "app/document/modified_flags.h"
#include "app/shell/application_record.h"
#include "app/shell/file_dialogs.h"
#include "app/shell/frame_window.h"
#include "app/shell/options_area.h"
#include "app/shell/user_settings.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/base_ids.h"
#include "lang/shell_ids.h"
#include "platform/common_dialogs.h"
#include "platform/controls.h"
#include "common/test_folder.h"
#include "shell_fixture.h"

namespace {

using qvtest::AnswerBox;
using qvtest::SeenBoxes;
using qvtest::StartedProgram;

// One call into a test reader or writer. The first field is the routine's kind, open, import, save
// or export, so a test can tell which routine the dispatch by file type picked and with which
// path.
struct Call {
    std::u16string what;
    std::u16string path;
};
// The readers and writers are plain functions without access to the fixture, so the list is a
// static. It outlives a test, which is why SetUp and the tests clear it.
std::vector<Call>& Calls()
{
    static std::vector<Call> calls;
    return calls;
}
// Read by ReadImport alone: the sheet is cleared before the result is returned. Together with
// g_readerFails it plays an import that breaks off after the old content is gone.
bool g_readerEmpties = false;
// Makes both ReadOwn and ReadImport report failure. It has to be off while OpenOwnDocument runs,
// which asserts that the opening succeeds.
bool g_readerFails = false;

// The path is copied by pointer and length, so the record stays good after the caller's buffer is
// gone. The constant true lets WriteForeign pass it on as its own success.
bool Note(const char16_t* what, WideView path)
{
    Calls().push_back({what, std::u16string(path.data(), path.length())});
    return true;
}
// Loads no cells. The own-file flag is set on success alone, since that flag is what lets a plain
// Save write in place later.
bool ReadOwn(WideView path)
{
    Note(u"open", path);
    if (g_readerFails) return false;
    DocumentHasOwnFile = true;
    return true;
}
// Serves the .xls and the text import. It leaves DocumentHasOwnFile alone, so an imported sheet
// still has to be given a name on Save.
bool ReadImport(WideView path)
{
    Note(u"import", path);
    if (g_readerEmpties) ClearWorksheet(true);
    return !g_readerFails;
}
// Clears the modified flag and marks the own file itself, as part of the writer's job here.
// Nothing reaches the disk, and the first argument is ignored.
bool WriteOwn(bool, WideView path)
{
    Note(u"save", path);
    SetDocumentModified(false);
    DocumentHasOwnFile = true;
    return true;
}
// Changes no document state: if the path, the modified flag or the recent files differ after an
// export, the commands under test did it.
bool WriteForeign(WideView path) { return Note(u"export", path); }

// What a file dialog showed: kind, proposed name and selected filter.
struct Seen {
    int32_t kind = 0;
    std::u16string name;
    // Counted from 1, as in the tables of the tests; -1 means not looked at yet.
    int filter = -1;
};
std::vector<Seen>& SeenDialogs()
{
    static std::vector<Seen> seen;
    return seen;
}
// Runs as a scripted step while the dialog is up, before the step that types a name, so it sees
// what the program proposed.
void LookAtDialog(HWND dialog, void*)
{
    Seen seen;
    seen.kind = FileDialogKindShown();
    WCHAR text[600] = {};
    GetDlgItemTextW(dialog, edt1, text, 600);
    seen.name = text;
    // The combo box counts from 0 and the filter index from 1. With nothing selected CB_GETCURSEL
    // gives -1, which shows up here as 0.
    seen.filter = static_cast<int>(SendDlgItemMessageW(dialog, cmb1, CB_GETCURSEL, 0, 0)) + 1;
    SeenDialogs().push_back(seen);
}
// The next save dialog: looked at, then the name typed and OK pressed (an
// empty name cancels).
void AnswerSave(const std::u16string& name, UINT dialog = QV_DIALOG_SAVE_FILE)
{
    // The answers are queued before the command that opens the dialog, because that command does
    // not return until the dialog has ended.
    QvAnswerDialog(dialog);
    QvAnswerCall(LookAtDialog, nullptr);
    if (name.empty()) {
        QvAnswerCancel();
        return;
    }
    QvAnswerSetText(edt1, name.c_str());
    QvAnswerPress(IDOK);
}

// Each byte becomes one UTF-16 unit, which is right for ASCII names such as the ones used here.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// A bare pointer carries no length, so the capacity is stated here: the field passed in must hold
// kPathField characters.
void SetPath(WCHAR* field, const std::u16string& text) { CopyString(WideSpan(field, kPathField), WideView(text)); }
// Slot 0 is the file used last. Returning a string makes the comparisons go by text, not by
// address.
std::u16string Recent(uint32_t slot) { return AppRecord.RecentFiles[slot]; }

class DocumentCommands : public StartedProgram {
protected:
    void SetUp() override
    {
        StartedProgram::SetUp();
        Calls().clear();
        SeenDialogs().clear();
        g_readerEmpties = false;
        g_readerFails = false;
        // Members not assigned below keep their initial value. No writer for .dta or .dbf is among
        // the assigned ones, and the format limits test expects these two to be refused.
        DataFileFormats formats{};
        formats.OpenDocumentFile = ReadOwn;
        formats.ImportXlsFile = ReadImport;
        formats.ImportTextFile = ReadImport;
        formats.SaveDocument = WriteOwn;
        formats.ExportXlsFile = WriteForeign;
        formats.ExportXlsxFile = WriteForeign;
        formats.ExportSpssFile = WriteForeign;
        formats.ExportLotusFile = WriteForeign;
        formats.ExportSylkFile = WriteForeign;
        formats.ExportDifFile = WriteForeign;
        formats.ExportTextFile = WriteForeign;
        formats.ExportHtmlFile = WriteForeign;
        formats.ExportOdsFile = WriteForeign;
        SetDataFileFormats(formats);
        // Ends in a slash, so the tests append bare file names to it.
        folder_ = Wide(qvtest::ConfigFolder() + "/");
        SetPath(AppRecord.DocumentFolder, folder_);
        // An empty first character is enough to make a slot empty; the rest of its old text is not
        // read.
        for (auto& slot : AppRecord.RecentFiles) slot[0] = 0;
        ShowDataWindowAfterOpen = false;
    }
    // A document of the own format opened from folder/name, then changed.
    void OpenOwnDocument(const std::u16string& name, bool modified)
    {
        // An ASSERT in a helper leaves the helper, not the test: if the opening fails, the test
        // body still goes on after the call.
        ASSERT_TRUE(OpenDocumentByPath(WideView(folder_ + name)));
        // ReadOwn brings no content, so one cell is set. The modified flag comes after it and thus
        // ends as the caller asked, whatever setting a cell does to it.
        SetCellNumber(0, 1, 3.5, -1);
        SetDocumentModified(modified);
        // Drops the record of the opening, so a test counts just the calls made by its own
        // command.
        Calls().clear();
    }
    std::u16string folder_;
};

TEST_F(DocumentCommands, TheRecentFilesMoveUpDropTheTwentyFirstAndFollowTheRegistry)
{
    // Twenty-one files for twenty slots: f20, added last, lands in slot 0, f1 in slot 19, and f0
    // has no place left.
    for (int i = 0; i < 21; ++i) AddRecentFile(WideView(u"/d/f" + Wide(std::to_string(i)) + u".qv1"));
    EXPECT_EQ(Recent(0), u"/d/f20.qv1");
    EXPECT_EQ(Recent(19), u"/d/f1.qv1") << "the oldest, f0, dropped";
    // f5 stood in slot 15. Moving it to the top pushes slots 0 to 14 down by one, so f6 goes from
    // 14 to 15, while f4 in slot 16 does not move.
    AddRecentFile(WideView(u"/d/f5.qv1"));
    EXPECT_EQ(Recent(0), u"/d/f5.qv1");
    EXPECT_EQ(Recent(1), u"/d/f20.qv1");
    EXPECT_EQ(Recent(16), u"/d/f4.qv1");
    EXPECT_EQ(Recent(15), u"/d/f6.qv1") << "the ones below the moved entry stay";
    // The settings key holds the same list.
    for (auto& slot : AppRecord.RecentFiles) slot[0] = 0;
    // The slots in memory were just emptied, so what appears in them now can come only from the
    // stored list.
    LoadRecentFiles();
    EXPECT_EQ(Recent(0), u"/d/f5.qv1");
    EXPECT_EQ(Recent(19), u"/d/f1.qv1");
}

// Two spellings that differ in case are two files here: both stay, each
// opens its own file.
TEST_F(DocumentCommands, PathsThatDifferInCaseAreTwoRecentFiles)
{
    AddRecentFile(WideView(u"/d/A.qv1"));
    AddRecentFile(WideView(u"/d/a.qv1"));
    ASSERT_EQ(Recent(0), u"/d/a.qv1");
    ASSERT_EQ(Recent(1), u"/d/A.qv1");
    // Opening slot 1 moves that file to the top and the other one down to slot 1. The same call
    // further down therefore opens the other spelling.
    OpenRecentFile(1);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].path, u"/d/A.qv1");
    EXPECT_EQ(Recent(0), u"/d/A.qv1") << "the entry keeps its own spelling";
    EXPECT_EQ(Recent(1), u"/d/a.qv1");
    Calls().clear();
    OpenRecentFile(1);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].path, u"/d/a.qv1");
    EXPECT_EQ(std::u16string(AppRecord.DocumentPath), u"/d/a.qv1");
    // An empty slot opens nothing.
    Calls().clear();
    OpenRecentFile(7);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(DocumentCommands, SaveOfAnOwnDocumentWritesItInPlaceWithoutADialog)
{
    OpenOwnDocument(u"kept.qv1", true);
    // With the second argument false, a document that has its own file is written straight to its
    // path; with true, as in the tests below, the dialog comes up.
    EXPECT_TRUE(SaveOrExportDocument(false, false));
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].what, u"save");
    EXPECT_EQ(Calls()[0].path, folder_ + u"kept.qv1");
    EXPECT_TRUE(SeenDialogs().empty());
    EXPECT_FALSE(IsDataModified());
}

TEST_F(DocumentCommands, AnImportedSheetProposesItsNameAsTheOwnFormat)
{
    ASSERT_TRUE(OpenDocumentByPath(WideView(folder_ + u"people.xls")));
    // This flag is what makes the plain Save below ask for a name, although the document does have
    // a path.
    ASSERT_FALSE(DocumentHasOwnFile);
    AnswerSave(u"");
    EXPECT_FALSE(SaveOrExportDocument(false, false));
    ASSERT_EQ(SeenDialogs().size(), 1u);
    EXPECT_EQ(SeenDialogs()[0].kind, kExportDataFile);
    EXPECT_EQ(SeenDialogs()[0].name, u"people");
    EXPECT_EQ(SeenDialogs()[0].filter, 1);
    // Named, it becomes the document's file.
    AnswerSave(folder_ + u"people.qv1");
    EXPECT_TRUE(SaveOrExportDocument(false, false));
    EXPECT_EQ(std::u16string(AppRecord.DocumentPath), folder_ + u"people.qv1");
    EXPECT_EQ(Recent(0), folder_ + u"people.qv1");
}

// Save as opens on the filter of the document's type.
TEST_F(DocumentCommands, SaveAsOpensOnTheFilterOfTheDocumentsType)
{
    struct Row {
        const char16_t* name;
        int filter;
    };
    // Several text extensions share filter 6. Types without a filter of their own, such as .wk1,
    // .dbf, .dta and an unknown one, fall back to filter 1.
    const Row rows[] = {{u"a.qv1", 1}, {u"a.xls", 2},  {u"a.xlsx", 3}, {u"a.sav", 4}, {u"a.ods", 5},
                        {u"a.csv", 6}, {u"a.txt", 6},  {u"a.prn", 6},  {u"a.htm", 7}, {u"a.slk", 8},
                        {u"a.dif", 9}, {u"a.wk1", 1},  {u"a.dbf", 1},  {u"a.dta", 1}, {u"a.zzz", 1}};
    for (const Row& row : rows) {
        SeenDialogs().clear();
        // No file is opened here: the path alone is set, so the filter has to follow from its
        // extension.
        SetPath(AppRecord.DocumentPath, folder_ + row.name);
        AnswerSave(u"");
        EXPECT_FALSE(SaveOrExportDocument(false, true)) << std::string(row.name, row.name + 5);
        ASSERT_EQ(SeenDialogs().size(), 1u);
        EXPECT_EQ(SeenDialogs()[0].filter, row.filter) << std::string(row.name, row.name + 5);
        // The mapping is also asked directly, so it and the filter shown in the dialog cannot
        // drift apart.
        EXPECT_EQ(SaveFilterForFileType(GetFileTypeFromExtension(WideView(row.name))),
                  static_cast<uint32_t>(row.filter));
    }
}

// A type that cannot hold the sheet, or has no writer, is refused with its
// message and the dialog comes back.
TEST_F(DocumentCommands, TheFormatLimitsRefuseWithTheirMessageAndAskAgain)
{
    struct Row {
        int32_t column, row;
        const char16_t* name;
        uint32_t message; // 0: written
    };
    // The rows probe both sides of the limits: .wk1 is written with row 8191 and refused with row
    // 8192, and .xls is written with column 254 and refused with column 299 or row 65536. 292 to
    // 295 are labels of this table, turned into string ids in the comparison below.
    const Row rows[] = {
        {299, 1, u"wide.xls", 292},   {254, 1, u"edge.xls", 0},     {0, 65536, u"long.xls", 293},
        {0, 8192, u"long.wk1", 295},  {0, 8191, u"edge.wk1", 0},    {255, 1, u"wide.wk1", 294},
        {0, 1, u"stata.dta", IDS_EXPORT_FAILED}, {0, 1, u"base.dbf", IDS_EXPORT_FAILED},
    };
    for (const Row& row : rows) {
        const std::string label(row.name, row.name + 8);
        ClearWorksheet(true);
        // A single cell at the far edge stands in for a full sheet; the extent is then updated to
        // reach it.
        SetCellNumber(row.column, row.row, 1, -1);
        UpdateUsedExtent();
        SeenBoxes().clear();
        SeenDialogs().clear();
        Calls().clear();
        AnswerSave(folder_ + row.name, QV_DIALOG_SAVE_FILE);
        // A refusal needs two more answers, in this order: the message box, then the dialog that
        // comes back and is cancelled. That cancel is what finally makes the call return false.
        if (row.message != 0) {
            AnswerBox(IDOK);
            AnswerSave(u"");
        }
        const bool written = SaveOrExportDocument(true, true);
        EXPECT_EQ(written, row.message == 0) << label;
        if (row.message == 0) {
            ASSERT_EQ(Calls().size(), 1u) << label;
            EXPECT_EQ(Calls()[0].path, folder_ + row.name);
            continue;
        }
        EXPECT_TRUE(Calls().empty()) << label;
        ASSERT_EQ(SeenBoxes().size(), 1u) << label;
        // Comparing the first twelve characters tells the messages apart without depending on what
        // follows later in the text.
        EXPECT_EQ(SeenBoxes()[0].substr(0, 12), qvtest::Ui(row.message == IDS_EXPORT_FAILED
                                                               ? IDS_EXPORT_FAILED
                                                               : row.message == 292 ? IDS_TOO_MANY_COLUMNS_FOR_FILE_TYPE
                                                               : row.message == 293 ? IDS_TOO_MANY_ROWS_FOR_FILE_TYPE
                                                               : row.message == 294 ? IDS_TOO_MANY_COLUMNS_FOR_OLD_FILE_TYPE
                                                                                    : IDS_TOO_MANY_ROWS_FOR_OLD_FILE_TYPE)
                                                      .substr(0, 12))
            << label;
        EXPECT_EQ(SeenDialogs().size(), 2u) << "the dialog comes back: " << label;
    }
}

// Only the own format becomes the document's file: a copy in another type
// leaves the path and the modified flag, and closing still asks.
TEST_F(DocumentCommands, SavingAsAForeignTypeKeepsTheDocumentAndClosingAsksAgain)
{
    OpenOwnDocument(u"study.qv1", true);
    // Puts another file on top of the list, so a copy that wrongly entered the recent files would
    // show in slot 0.
    AddRecentFile(WideView(u"/d/other.qv1"));
    AnswerSave(folder_ + u"study.csv");
    EXPECT_TRUE(SaveOrExportDocument(false, true));
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].what, u"export");
    EXPECT_EQ(std::u16string(AppRecord.DocumentPath), folder_ + u"study.qv1");
    EXPECT_TRUE(IsDataModified());
    EXPECT_EQ(Recent(0), u"/d/other.qv1") << "a copy enters no recent files";
    // A web page likewise.
    AnswerSave(folder_ + u"study.htm");
    EXPECT_TRUE(SaveOrExportDocument(false, true));
    EXPECT_EQ(std::u16string(AppRecord.DocumentPath), folder_ + u"study.qv1");
    EXPECT_EQ(Recent(0), u"/d/other.qv1");

    // Untitled and modified: Yes, saved as .csv, and the question returns.
    ClearWorksheet(true);
    // Without a path the document is untitled, so Yes has to ask for a name first.
    AppRecord.DocumentPath[0] = 0;
    SetCellNumber(0, 1, 1, -1);
    SetDocumentModified(true);
    SeenBoxes().clear();
    // Yes, the copy as .csv, then Cancel. The export leaves the modified flag set, so the question
    // comes a second time, and cancelling it stops the close.
    AnswerBox(IDYES);
    AnswerSave(folder_ + u"copy.csv");
    AnswerBox(IDCANCEL);
    EXPECT_FALSE(QuerySaveDocument(true));
    EXPECT_EQ(SeenBoxes().size(), 2u);
    // Yes again, saved as .qv1 this time: the close goes on.
    SeenBoxes().clear();
    AnswerBox(IDYES);
    // WriteOwn clears the modified flag, so nothing is left to ask and one box is enough.
    AnswerSave(folder_ + u"copy.qv1");
    EXPECT_TRUE(QuerySaveDocument(true));
    EXPECT_EQ(SeenBoxes().size(), 1u);
    EXPECT_EQ(std::u16string(AppRecord.DocumentPath), folder_ + u"copy.qv1");
}

TEST_F(DocumentCommands, AnImportThatFailsAfterEmptyingTheSheetLeavesItUntitled)
{
    OpenOwnDocument(u"old.qv1", false);
    g_readerEmpties = true;
    g_readerFails = true;
    // ReadImport clears the sheet and then fails. The old content is gone, so keeping the old path
    // would let a Save put an empty sheet over old.qv1.
    EXPECT_FALSE(OpenDocumentByPath(WideView(folder_ + u"broken.csv")));
    EXPECT_EQ(AppRecord.DocumentPath[0], 0);
    EXPECT_FALSE(DocumentHasOwnFile);
    // Save now asks for a name instead of writing over old.qv1.
    Calls().clear();
    AnswerSave(u"");
    EXPECT_FALSE(SaveOrExportDocument(false, false));
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(SeenDialogs().size(), 1u);
    // A reader that fails before touching the sheet leaves the document.
    g_readerFails = false;
    OpenOwnDocument(u"old.qv1", false);
    g_readerEmpties = false;
    g_readerFails = true;
    EXPECT_FALSE(OpenDocumentByPath(WideView(folder_ + u"missing.csv")));
    EXPECT_EQ(std::u16string(AppRecord.DocumentPath), folder_ + u"old.qv1");
}

TEST_F(DocumentCommands, NewFromTheScriptEmptiesWithoutAskingAndNewFromTheMenuAsks)
{
    OpenOwnDocument(u"old.qv1", true);
    // The last parameter tells the callers apart: 123456 counts as the script, which empties
    // without a question, and 0 as the menu, which asks about a modified document.
    SendMessageW(MainWindow, WM_COMMAND, ID_FILE_NEW, 123456);
    EXPECT_TRUE(SeenBoxes().empty());
    EXPECT_EQ(AppRecord.DocumentPath[0], 0);
    EXPECT_TRUE(IsCellEmpty(0, 1));
    EXPECT_FALSE(IsDataModified());

    OpenOwnDocument(u"old.qv1", true);
    AnswerBox(IDCANCEL);
    SendMessageW(MainWindow, WM_COMMAND, ID_FILE_NEW, 0);
    EXPECT_EQ(SeenBoxes().size(), 1u);
    EXPECT_EQ(std::u16string(AppRecord.DocumentPath), folder_ + u"old.qv1") << "cancelled: kept";
}

TEST_F(DocumentCommands, OpenRemembersTheFilterAndOpensTheChosenFile)
{
    // ReadImport needs no file on disk; this one is for the open dialog in front of it.
    std::ofstream(qvtest::ConfigFolder() + "/people.csv") << "a\n1\n";
    Options.OpenFilterIndex = 3;
    QvAnswerDialog(QV_DIALOG_OPEN_FILE);
    QvAnswerCall(LookAtDialog, nullptr);
    QvAnswerSetText(edt1, (folder_ + u"people.csv").c_str());
    // The item is counted from 0, so 4 is the fifth filter and is remembered as 5. The dialog had
    // opened on 3, the index stored before.
    QvAnswerChooseItem(cmb1, 4);
    QvAnswerPress(IDOK);
    SendMessageW(MainWindow, WM_COMMAND, ID_FILE_OPEN, 0);
    ASSERT_EQ(SeenDialogs().size(), 1u);
    EXPECT_EQ(SeenDialogs()[0].filter, 3);
    EXPECT_EQ(Options.OpenFilterIndex, 5u);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].what, u"import");
    EXPECT_EQ(std::u16string(AppRecord.DocumentPath), folder_ + u"people.csv");
    EXPECT_EQ(Recent(0), folder_ + u"people.csv");
}

} // namespace
