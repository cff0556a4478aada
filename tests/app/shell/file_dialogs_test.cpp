// The one routine that chooses every file name, over a started program on
// the headless host: the Open and Save dialogs are answered through the
// dialog test hook on their controls, as a user's typing and clicks would.
#include "app/shell/application_record.h"
#include "app/shell/export_dialogs.h"
#include "app/shell/file_dialogs.h"
#include "app/document/procedure_options.h"
#include "app/shell/options_area.h"
#include "common/test_folder.h"
#include "lang/framework_ids.h"
#include "lang/shell_ids.h"
#include "platform/common_dialogs.h"
#include "platform/controls.h"
#include "shell_fixture.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using qvtest::StartedProgram;

// Widens one byte to one UTF-16 unit with no decoding, so the text must be plain ASCII. The
// scratch folder's path goes through here too, and any other character in it would come out as a
// different name.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
void Put(WideSpan destination, std::u16string_view text) { CopyString(destination, WideView(text)); }

// What the dialog showed when it opened.
struct Seen {
    std::u16string name;
    std::u16string title;
    std::u16string help;
    bool helpVisible = false;
    // Zero-based list position. -1 is also what CB_GETCURSEL returns when nothing is selected.
    int selected = -1;
    // Starts at -1 rather than 0, because 0 is a real result: some kinds open with an empty type
    // list.
    int filters = -1;
    int32_t kindShown = 0;
};
// Runs inside the open dialog, with the caller's Seen as context. The controls and the shown kind
// have to be read here: once the dialog has closed its controls are gone and FileDialogKindShown
// is back to 0.
void LookAtDialog(HWND dialog, void* context)
{
    auto* seen = static_cast<Seen*>(context);
    // One buffer serves all three reads, so each text is copied into its string before the next
    // read overwrites it.
    WCHAR text[1100] = {};
    GetDlgItemTextW(dialog, edt1, text, 1100);
    seen->name = text;
    GetWindowTextW(dialog, text, 1100);
    seen->title = text;
    GetDlgItemTextW(dialog, pshHelp, text, 1100);
    seen->help = text;
    seen->helpVisible = IsWindowVisible(GetDlgItem(dialog, pshHelp)) != FALSE;
    seen->selected = static_cast<int>(SendDlgItemMessageW(dialog, cmb1, CB_GETCURSEL, 0, 0));
    seen->filters = static_cast<int>(SendDlgItemMessageW(dialog, cmb1, CB_GETCOUNT, 0, 0));
    seen->kindShown = FileDialogKindShown();
}

// Tells which scripted dialog a kind will raise. Any kind not listed counts as a save, including
// the unknown 99 in the filter test, so a new open kind must be added here or its answers would be
// queued for the wrong dialog.
bool IsSaveKind(int32_t kind)
{
    return kind != kOpenDataFile && kind != kMergeDataFile && kind != kChooseBrowser && kind != kOpenPicture &&
           kind != kOpenScript;
}

// Opens the kind's dialog, looks at it and cancels it.
Seen OpenAndCancel(int32_t kind, WideSpan folder, WideSpan name, uint32_t& filterIndex)
{
    // The answers are queued first because RunFileDialog returns only after the dialog has closed.
    // The callback writes into this local through its pointer, which is sound because the dialog
    // is over before the function returns.
    Seen seen;
    QvAnswerDialog(IsSaveKind(kind) ? QV_DIALOG_SAVE_FILE : QV_DIALOG_OPEN_FILE);
    QvAnswerCall(LookAtDialog, &seen);
    QvAnswerCancel();
    EXPECT_FALSE(RunFileDialog(MainWindow, kind, folder, name, filterIndex));
    return seen;
}

class FileDialogs : public StartedProgram {
protected:
    void SetUp() override
    {
        // The program has to be running before anything else here, so the base set-up goes first.
        // The two old files are what the overwrite test later saves onto.
        StartedProgram::SetUp();
        linuxFolder_ = qvtest::ConfigFolder();
        std::ofstream(linuxFolder_ + "/old.docx") << "old";
        std::ofstream(linuxFolder_ + "/old.qv1") << "old";
        Put(WideSpan(folder_), Wide(linuxFolder_ + "/"));
    }

    // Kept without a trailing slash, whereas folder_ gets one; tests that build a path from this
    // add the slash themselves.
    std::string linuxFolder_;
    WCHAR folder_[kPathField] = {};
    WCHAR name_[kPathField] = {};
    // Passed by reference and written back by the dialog, so the value left by one call is what
    // the next call in the same test starts with.
    uint32_t filterIndex_ = 1;
};

TEST_F(FileDialogs, TheDialogStartsInTheProposedNamesFolderOrTheStoredOneAndShowsTheName)
{
    struct Case {
        int32_t kind;
        const WCHAR* folder;
        const WCHAR* proposed;
        const WCHAR* startFolder;
        const WCHAR* shownName;
    } cases[] = {
        {kOpenDataFile, u"D:\\", u"C:\\data\\x.qv1", u"C:\\data\\", u"x.qv1"},
        {kSaveOwnDataFile, u"D:\\work", u"x_matched.qv1", u"D:\\work\\", u"x_matched.qv1"},
        {kOpenDataFile, u"C:\\", u"", u"C:\\", u""},
        {kOpenDataFile, u"C:\\data\\", u"", u"C:\\data\\", u""},
        {kOpenDataFile, u"", u"", u"", u""},
        {kOpenDataFile, u"/home/user/", u"", u"/home/user/", u""},
        // The whole-name kinds show the proposed name in full.
        {kSaveWordDocument, u"D:\\", u"C:\\out\\r.docx", u"C:\\out\\", u"C:\\out\\r.docx"},
        {kSaveTextFile, u"D:\\", u"C:\\out\\r.txt", u"C:\\out\\", u"C:\\out\\r.txt"},
        {kExportGraphFile, u"D:\\", u"C:\\out\\g.png", u"C:\\out\\", u"g.png"},
    };
    for (const Case& c : cases) {
        WCHAR folder[kPathField] = {};
        WCHAR name[kPathField] = {};
        Put(WideSpan(folder), c.folder);
        Put(WideSpan(name), c.proposed);
        // A one-character expression is planted before every dialog, so that finding it empty
        // afterwards proves this call cleared it.
        AppRecord.ExportSelectionExpression[0] = u'x';
        uint32_t index = 1;
        const Seen seen = OpenAndCancel(c.kind, WideSpan(folder), WideSpan(name), index);
        // The start folder is written back to the caller's buffer even though the dialog was
        // cancelled; only the name is left alone.
        EXPECT_EQ(std::u16string(folder), c.startFolder) << c.kind;
        EXPECT_EQ(seen.name, c.shownName);
        EXPECT_EQ(std::u16string(name), c.proposed) << "cancel leaves the name";
        EXPECT_EQ(AppRecord.ExportSelectionExpression[0], 0) << "the row selection is cleared";
        EXPECT_EQ(seen.kindShown, c.kind);
    }
    EXPECT_EQ(FileDialogKindShown(), 0);
}

TEST_F(FileDialogs, TheFilterIndexIsCorrectedToTheKindsRangeBeforeTheDialogOpens)
{
    // The permitted range is not simply the list length. kOpenDataFile lists 11 types, yet 10 and
    // 11 fall back to 1 while 9 is kept; kSaveWorkbook lists one type and still keeps 3. The
    // fallback also differs by kind: graph export turns 0 and 12 into 4. The unknown kind 99 keeps
    // its 5 and shows no types.
    struct Case {
        int32_t kind;
        uint32_t given;
        uint32_t corrected;
        int filters; // the entries of the file type list
    } cases[] = {
        {kOpenDataFile, 10, 1, 11}, {kOpenDataFile, 11, 1, 11}, {kOpenDataFile, 9, 9, 11},
        {kExportGraphFile, 0, 4, 11}, {kExportGraphFile, 12, 4, 11}, {kExportGraphFile, 11, 11, 11},
        {kSaveTextFile, 2, 1, 1}, {kOpenPicture, 8, 1, 8}, {kSaveWorkbook, 3, 3, 1},
        {kExportDataWithOptions, 9, 9, 9}, {kPlainSaveFile, 7, 7, 0}, {99, 5, 5, 0},
    };
    for (const Case& c : cases) {
        uint32_t index = c.given;
        const Seen seen = OpenAndCancel(c.kind, WideSpan(folder_), WideSpan(name_), index);
        EXPECT_EQ(index, c.corrected) << "kind " << c.kind << " index " << c.given;
        EXPECT_EQ(seen.filters, c.filters) << "kind " << c.kind;
        // An index beyond a short list shows its first entry.
        if (c.filters > 0 && c.corrected <= static_cast<uint32_t>(c.filters)) {
            // The filter index counts from 1 and the list from 0, so a corrected index of 4 must
            // show as item 3.
            EXPECT_EQ(seen.selected, static_cast<int>(c.corrected) - 1) << "kind " << c.kind;
        }
    }
}

TEST_F(FileDialogs, EachKindHasItsTitleAndOnlyTheExportKindsAnOptionsButton)
{
    // kExportDataFile shows that exporting alone does not bring the button: only the graph export
    // and the export with options have it.
    struct Case {
        int32_t kind;
        uint32_t title;
        bool options;
    } cases[] = {
        {kOpenDataFile, IDS_FILE_DIALOG_OPEN_DATA, false},
        {kExportGraphFile, IDS_FILE_DIALOG_EXPORT_GRAPH, true},
        {kExportDataWithOptions, IDS_FILE_DIALOG_EXPORT_WITH_OPTIONS, true},
        {kExportDataFile, IDS_FILE_DIALOG_EXPORT_DATA, false},
        {kSaveWordDocument, IDS_FILE_DIALOG_WORD_DOCUMENT, false},
        {kOpenScript, IDS_FILE_DIALOG_OPEN_SCRIPT, false},
    };
    for (const Case& c : cases) {
        uint32_t index = 1;
        const Seen seen = OpenAndCancel(c.kind, WideSpan(folder_), WideSpan(name_), index);
        EXPECT_EQ(seen.title, qvtest::Ui(c.title)) << c.kind;
        EXPECT_EQ(seen.helpVisible, c.options) << c.kind;
        if (c.options) {
            // The dialog's Help button serves as the options button, with a caption of its own for
            // each of the two kinds.
            EXPECT_EQ(seen.help, qvtest::Ui(c.kind == kExportGraphFile ? IDS_FILE_DIALOG_GRAPH_OPTIONS
                                                                       : IDS_FILE_DIALOG_DATA_OPTIONS));
        }
    }
}

TEST_F(FileDialogs, AChoiceGivesThePathTheFilterAndTheFolderThatFollowsTheUser)
{
    // A subfolder of the starting folder, so that a folder_ that failed to follow the choice would
    // be noticed.
    const std::string out = linuxFolder_ + "/out";
    std::filesystem::create_directories(out);
    QvAnswerDialog(QV_DIALOG_SAVE_FILE);
    QvAnswerSetText(edt1, Wide(out + "/r.docx").c_str());
    // Item 0 is filter index 1. The call starts from 2, so the 1 expected afterwards can only come
    // from this choice.
    QvAnswerChooseItem(cmb1, 0);
    QvAnswerPress(IDOK);
    filterIndex_ = 2;
    ASSERT_TRUE(RunFileDialog(MainWindow, kSaveRichText, WideSpan(folder_), WideSpan(name_), filterIndex_));
    EXPECT_EQ(std::u16string(name_), Wide(out + "/r.docx"));
    EXPECT_EQ(std::u16string(folder_), Wide(out + "/"));
    EXPECT_EQ(filterIndex_, 1u);
    // The next dialog of the kind starts there.
    QvAnswerDialog(QV_DIALOG_OPEN_FILE);
    // Text typed before a cancel must not move the folder, which stays at the one from the
    // accepted save.
    QvAnswerSetText(edt1, u"missing-but-cancelled");
    QvAnswerCancel();
    EXPECT_FALSE(RunFileDialog(MainWindow, kOpenDataFile, WideSpan(folder_), WideSpan(name_), filterIndex_));
    EXPECT_EQ(std::u16string(folder_), Wide(out + "/"));
}

TEST_F(FileDialogs, OnlyTheWordDocumentIsSavedOverAnExistingFileWithoutAQuestion)
{
    struct Case {
        int32_t kind;
        const char* file;
        bool asks;
    } cases[] = {
        {kSaveWordDocument, "old.docx", false}, {kSaveRichText, "old.docx", true},
        {kExportDataFile, "old.qv1", true},     {kSaveOwnDataFile, "old.qv1", true},
        {kPlainSaveFile, "old.qv1", true},
    };
    for (const Case& c : cases) {
        // Boxes pile up across the loop, so the list is emptied to make the count below belong to
        // this case alone.
        qvtest::SeenBoxes().clear();
        QvAnswerDialog(QV_DIALOG_SAVE_FILE);
        // Only the bare file name is typed; the dialog resolves it against folder_, which is why
        // the result is expected as a full path.
        QvAnswerSetText(edt1, Wide(c.file).c_str());
        QvAnswerPress(IDOK);
        // An answer is queued only where a question is expected, so the overwrite box is the one
        // thing that differs between the cases.
        if (c.asks) qvtest::AnswerBox(IDYES);
        // The previous case left its full path here, and a proposed name's folder would override
        // folder_, so both are reset.
        name_[0] = 0;
        Put(WideSpan(folder_), Wide(linuxFolder_ + "/"));
        EXPECT_TRUE(RunFileDialog(MainWindow, c.kind, WideSpan(folder_), WideSpan(name_), filterIndex_)) << c.kind;
        EXPECT_EQ(qvtest::SeenBoxes().size(), c.asks ? 1u : 0u) << c.kind;
        EXPECT_EQ(std::u16string(name_), Wide(linuxFolder_ + "/" + c.file)) << c.kind;
    }
}

// A script saved under a bare name is a script file; a name typed with an
// extension of its own keeps it.
TEST_F(FileDialogs, AScriptNameWithoutAnExtensionBecomesAScriptFile)
{
    // Typing "mine" yields mine.qvrs, while "mine.txt" stays as typed and does not become
    // mine.txt.qvrs.
    const std::pair<const char16_t*, const char*> cases[] = {{u"mine", "mine.qvrs"}, {u"mine.txt", "mine.txt"}};
    for (const auto& [typed, saved] : cases) {
        QvAnswerDialog(QV_DIALOG_SAVE_FILE);
        QvAnswerSetText(edt1, typed);
        QvAnswerPress(IDOK);
        name_[0] = 0;
        Put(WideSpan(folder_), Wide(linuxFolder_ + "/"));
        ASSERT_TRUE(RunFileDialog(MainWindow, kSaveScript, WideSpan(folder_), WideSpan(name_), filterIndex_));
        EXPECT_EQ(std::u16string(name_), Wide(linuxFolder_ + "/" + saved));
    }
}

TEST_F(FileDialogs, APathLongerThanAFieldIsRefusedWithAMessageNeverCut)
{
    // Just beyond 260 characters, and beyond any buffer the dialog is given.
    for (const size_t depth : {250u, 1200u}) {
        // Length is built from nested 40-character folders, since a single path component may not
        // be that long. Each round adds 41 characters, and the file name adds 36 with its slash,
        // so a depth of 250 gives at least 286 characters.
        std::string deep = linuxFolder_;
        while (deep.size() < depth) deep += "/" + std::string(40, 'd');
        // The folders really exist, which leaves the length as the reason for the refusal.
        std::filesystem::create_directories(deep);
        const std::u16string chosen = Wide(deep + "/" + std::string(30, 'n') + ".docx");
        ASSERT_GT(chosen.size(), 260u);
        qvtest::SeenBoxes().clear();
        // Known values go into both buffers so that the checks below can show a refused path
        // changed neither of them.
        Put(WideSpan(name_), u"kept.docx");
        Put(WideSpan(folder_), Wide(linuxFolder_ + "/"));
        QvAnswerDialog(QV_DIALOG_SAVE_FILE);
        QvAnswerSetText(edt1, chosen.c_str());
        QvAnswerPress(IDOK);
        qvtest::AnswerBox(IDOK);
        EXPECT_FALSE(
            RunFileDialog(MainWindow, kSaveWordDocument, WideSpan(folder_), WideSpan(name_), filterIndex_));
        // An assertion rather than an expectation, because the next line indexes the first box.
        ASSERT_EQ(qvtest::SeenBoxes().size(), 1u) << depth;
        EXPECT_NE(qvtest::SeenBoxes()[0].find(u"260"), std::u16string::npos) << "the message names the limit";
        EXPECT_EQ(std::u16string(name_), u"kept.docx");
        EXPECT_EQ(std::u16string(folder_), Wide(linuxFolder_ + "/"));
    }
}

TEST_F(FileDialogs, ThePowerPointTypeOfTheGraphExportSetsTheSlideSize)
{
    // Chosen while the dialog is open...
    GraphRecordedSize[0] = 1000;
    GraphRecordedSize[1] = 700;
    QvAnswerDialog(QV_DIALOG_SAVE_FILE);
    // kSlideFilterIndex counts from 1, the list from 0. The dialog opens on type 7, so this is a
    // real change of selection.
    QvAnswerChooseItem(cmb1, kSlideFilterIndex - 1);
    QvAnswerCancel();
    filterIndex_ = 7;
    EXPECT_FALSE(RunFileDialog(MainWindow, kExportGraphFile, WideSpan(folder_), WideSpan(name_), filterIndex_));
    // The slide size is applied as soon as the type is selected, and cancelling does not take it
    // back.
    EXPECT_EQ(GraphRecordedSize[0], kSlideWidth);
    EXPECT_EQ(GraphRecordedSize[1], kSlideHeight);

    // ...or shown first: the export size options follow too.
    GraphRecordedSize[0] = 1000;
    // Values unlike the expected 800 by 600, so the check below proves that they were overwritten.
    Options.ExportGraphPixels[0] = 1200;
    Options.ExportGraphPixels[1] = 900;
    QvAnswerDialog(QV_DIALOG_SAVE_FILE);
    QvAnswerCancel();
    // No item is chosen this time: opening with this index already selected must be enough to set
    // the size.
    filterIndex_ = kSlideFilterIndex;
    EXPECT_FALSE(RunFileDialog(MainWindow, kExportGraphFile, WideSpan(folder_), WideSpan(name_), filterIndex_));
    EXPECT_EQ(GraphRecordedSize[0], kSlideWidth);
    EXPECT_EQ(Options.ExportGraphPixels[0], 800u);
    EXPECT_EQ(Options.ExportGraphPixels[1], 600u);

    // Another type leaves the size alone.
    GraphRecordedSize[0] = 1000;
    filterIndex_ = 1;
    QvAnswerDialog(QV_DIALOG_SAVE_FILE);
    // Item 6 is filter index 7, a change of type away from 1 that must not touch the recorded
    // size.
    QvAnswerChooseItem(cmb1, 6);
    QvAnswerCancel();
    EXPECT_FALSE(RunFileDialog(MainWindow, kExportGraphFile, WideSpan(folder_), WideSpan(name_), filterIndex_));
    EXPECT_EQ(GraphRecordedSize[0], 1000);
}

TEST_F(FileDialogs, AShortcutNameLeftInTheFieldIsClearedWhenTheFolderChanges)
{
    struct Case {
        const WCHAR* name;
        const WCHAR* after;
    } cases[] = {{u"Docs.lnk", u""}, {u"a.LNK", u""}, {u".lnk", u".lnk"}, {u"x.lnkk", u"x.lnkk"}};
    for (const Case& c : cases) {
        // The callback is a plain function pointer, so its lambda can capture nothing; statics
        // carry the typed name in and the result out. They outlive each round, so typed is set
        // again every time.
        static std::u16string after;
        static const WCHAR* typed;
        typed = c.name;
        QvAnswerDialog(QV_DIALOG_SAVE_FILE);
        QvAnswerCall(
            [](HWND dialog, void*) {
                SetDlgItemTextW(dialog, edt1, typed);
                // The layer's dialog tells no folder change of its own: the
                // notice goes to the hook as the desktop's chooser would
                // send it (any child of the dialog stands for the hook).
                OFNOTIFYW notice{};
                notice.hdr.hwndFrom = dialog;
                notice.hdr.code = CDN_FOLDERCHANGE;
                FileDialogHookProc(GetDlgItem(dialog, stc3), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
                WCHAR text[64] = {};
                // Read back while the dialog is still open, as the edit field disappears with the
                // cancel that follows.
                GetDlgItemTextW(dialog, edt1, text, 64);
                after = text;
            },
            nullptr);
        QvAnswerCancel();
        EXPECT_FALSE(RunFileDialog(MainWindow, kExportGraphFile, WideSpan(folder_), WideSpan(name_), filterIndex_));
        EXPECT_EQ(after, c.after);
    }
}

// The options button of the data export asks for the criterion of the rows
// to export, which the export then applies once.
TEST_F(FileDialogs, TheOptionsButtonOfTheDataExportAsksForTheRowsToExport)
{
    // Remembers whether the record existed before, so that the end of the test frees it only if
    // the test itself created it.
    const bool hadRecord = ProcedureOptions != nullptr;
    ASSERT_TRUE(InitProcedureOptions());
    AppRecord.ExportSelectionExpression[0] = 0;
    QvAnswerDialog(QV_DIALOG_SAVE_FILE);
    QvAnswerPress(pshHelp);
    QvAnswerCancel();
    // A second dialog, raised by the button press while the save dialog is still open. Its script
    // is queued after the whole script of the outer one, although it is answered before the outer
    // cancel.
    QvAnswerDialog(IDD_EXPORT_FILTER);
    QvAnswerSetText(IDC_PROC_VARIABLE, u"1");
    QvAnswerPress(IDOK);
    EXPECT_FALSE(
        RunFileDialog(MainWindow, kExportDataWithOptions, WideSpan(folder_), WideSpan(name_), filterIndex_));
    // The criterion is kept although the save dialog was cancelled afterwards, since accepting the
    // inner dialog is what stores it.
    EXPECT_EQ(std::u16string(AppRecord.ExportSelectionExpression), u"1");
    // The application record is global, so the criterion is removed again rather than left for a
    // later export to apply.
    AppRecord.ExportSelectionExpression[0] = 0;
    if (!hadRecord) FreeProcedureOptions();
}

TEST_F(FileDialogs, TheFontPickerTakesTheChosenFontAndColour)
{
    struct Case {
        int32_t kind;
        bool effects;
    } cases[] = {{3, true}, {kScriptFontKind, false}};
    for (const Case& c : cases) {
        LOGFONTW font{};
        font.lfHeight = -12;
        CopyString(WideSpan(font.lfFaceName), u"DejaVu Sans");
        COLORREF colour = static_cast<COLORREF>(-1);
        // Static for the same reason as in the shortcut test: the lambda has no captures. It is
        // written afresh for each case.
        static bool hasEffects;
        QvAnswerDialog(QV_DIALOG_CHOOSE_FONT);
        QvAnswerCall([](HWND dialog, void*) { hasEffects = GetDlgItem(dialog, chx2) != nullptr &&
                                                           IsWindowVisible(GetDlgItem(dialog, chx2)); },
                     nullptr);
        // chx2 is the underline box. It is ticked only where the effects are shown, so lfUnderline
        // ends up set for kind 3 and stays zero for the script font.
        if (c.effects) QvAnswerSetCheck(chx2, BST_CHECKED);
        QvAnswerPress(IDOK);
        ASSERT_TRUE(ChooseFontDialog(c.kind, font, colour)) << c.kind;
        EXPECT_EQ(hasEffects, c.effects) << c.kind;
        EXPECT_EQ(font.lfUnderline != 0, c.effects) << c.kind;
        EXPECT_EQ(colour, GetSysColor(COLOR_WINDOWTEXT)) << "-1 stands for the window-text colour";
    }
    // Cancelled: the font stays.
    LOGFONTW font{};
    font.lfHeight = -12;
    // An ordinary colour instead of -1, so that a replacement by the window-text colour on cancel
    // would show.
    COLORREF colour = RGB(1, 2, 3);
    QvAnswerDialog(QV_DIALOG_CHOOSE_FONT);
    QvAnswerCancel();
    EXPECT_FALSE(ChooseFontDialog(3, font, colour));
    EXPECT_EQ(colour, RGB(1, 2, 3));
}

} // namespace
