// The start-up recovery dialog on the headless host: which copies of the
// recovery folder it offers, how it sorts them, deleting one, and a copy
// that cannot be read, which stays for the next start.
#include "app/base/dialog_runner.h"
#include "app/base/file_layer.h"
#include "app/base/program_folders.h"
#include "app/document/document_windows.h"
#include "app/document/recovery_dialog.h"
#include "app/document/recovery_file.h"
#include "app/worksheet/document_hooks.h"
#include "common/english_bundle.h"
#include "common/window_picture.h"
#include "doubles/seam_doubles.h"
#include "lang/document_ids.h"
#include "platform/common_controls.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"

#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// What the document file would read from each copy's header.
struct CopyHeader
{
    // The full path of the document the copy was made from. Empty means it was never named, and
    // the list then shows "[unnamed file]".
    std::u16string documentName;
    // A count in days with the time as a fraction: 46355 is 1 December 1927 and 46387 is 2 January
    // 1928, 32 days later.
    double date;
    bool free; // its writer has ended
};
// Keyed by the bare file name, without the folder. The fixture also uses the keys to know which
// files to delete.
std::map<std::u16string, CopyHeader> g_headers;

// Answers the dialog's question from g_headers instead of from the file. The name and date are
// filled in only when the result is true, so a caller must not use them after false.
bool FakeIsRecoveryFileFree(WideView path, WideSpan documentName, double& date)
{
    for (const auto& [name, header] : g_headers) {
        // The path is a full one and the keys are bare names, so only the ends are compared. The
        // length test comes first because the unsigned subtraction would wrap for a path shorter
        // than the name.
        if (path.view().size() < name.size() ||
            path.view().substr(path.view().size() - name.size()) != name)
            continue;
        if (!header.free) return false;
        CopyString(documentName, WideView(std::u16string_view(header.documentName)));
        date = header.date;
        return true;
    }
    // A file with no entry in the map counts as not free, so a stray file in the folder is not
    // offered by the dialog.
    return false;
}

// The tests append a file name directly to this result, so it has to end in a separator.
std::u16string Folder()
{
    WCHAR folder[kPathCapacity + 1] = {};
    GetRecoveryFolder(WideSpan(folder));
    return folder;
}

// Asks the list for one cell through a buffer of 300 units, so a longer text would come back cut
// off.
std::u16string CellText(HWND list, int item, int column)
{
    WCHAR text[300] = {};
    LVITEMW it{};
    it.iSubItem = column;
    it.pszText = text;
    it.cchTextMax = 300;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
    return text;
}

// Sends the dialog the notification a list view sends when a column header is clicked. The item is
// -1 because a header click belongs to no row.
void ClickColumn(HWND dialog, int column)
{
    NMLISTVIEW note{};
    note.hdr.hwndFrom = GetDlgItem(dialog, IDC_RECOVERY_LIST);
    note.hdr.idFrom = IDC_RECOVERY_LIST;
    note.hdr.code = LVN_COLUMNCLICK;
    note.iItem = -1;
    note.iSubItem = column;
    SendMessageW(dialog, WM_NOTIFY, IDC_RECOVERY_LIST, reinterpret_cast<LPARAM>(&note));
}

// The mask names the state bits to change and the state gives their new values. Without the mask
// the message would change nothing.
void SelectRow(HWND dialog, int item)
{
    LVITEMW it{};
    it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    it.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(GetDlgItem(dialog, IDC_RECOVERY_LIST), LVM_SETITEMSTATE, static_cast<WPARAM>(item),
                 reinterpret_cast<LPARAM>(&it));
}

bool Enabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

class RecoveryDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        english_ = qvtest::LoadEnglishBundle();
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_NE(english_, nullptr);
        // The source is the address of the member, so TearDown has to switch to other strings
        // before the library is freed and the fixture goes away.
        SetUiStringLibrarySource(&english_);
        frame_ = CreateWindowExW(0, u"STATIC", u"Quorvel", WS_POPUP | WS_VISIBLE, 100, 100, 800,
                                 600, nullptr, nullptr, nullptr, nullptr);
        WorksheetMainWindow = frame_;
        // The document's path and title now live in the fixture's own buffers, so a test can see
        // whether the dialog changed them.
        SetDocumentCaptionSource(WideSpan(path_), WideSpan(title_));
        RecoveryDialogServices services{};
        // This is the one service set. The others keep the null that the braces gave them.
        services.IsRecoveryFileFree = FakeIsRecoveryFileFree;
        SetRecoveryDialogServices(services);
        ResetDialogRunner();
        QvClearDialogAnswers();
        RecoveryFileName[0] = 0;
        // RemoveCopies finds the files through g_headers, so it has to run before the map is
        // cleared. The other way round it would delete nothing.
        RemoveCopies();
        g_headers.clear();
        CreateFolderPath(WideView(std::u16string_view(folder_)));
    }
    void TearDown() override
    {
        RemoveCopies();
        QvClearDialogAnswers();
        SetRecoveryDialogServices({});
        // The buffers belong to this fixture and end with it, so the caption must stop pointing at
        // them.
        SetDocumentCaptionSource(WideSpan(), WideSpan());
        WorksheetMainWindow = nullptr;
        DestroyWindow(frame_);
        // The strings are switched away from the English bundle before the bundle is unloaded in
        // the next line.
        UseTestStrings();
        FreeLibrary(english_);
    }
    void RemoveCopies()
    {
        for (const auto& [name, header] : g_headers)
            DeleteDiskFile(WideView(std::u16string_view(folder_ + name)));
    }
    // A copy on disk (its bytes are no document: only the header fake
    // reads it) and what its header says.
    void AddCopy(const std::u16string& name, const CopyHeader& header)
    {
        // The entry is made before the file, so RemoveCopies knows the name even if a later step
        // fails.
        g_headers[name] = header;
        FileRecord* file = CreateDiskFile(WideView(std::u16string_view(folder_ + name)), false);
        ASSERT_NE(file, nullptr);
        WriteFileBytes(file, reinterpret_cast<const uint8_t*>("not a document"), 14);
        CloseDiskFile(file);
    }
    bool CopyExists(const std::u16string& name)
    {
        return DiskFileExists(WideView(std::u16string_view(folder_ + name)));
    }

    HMODULE english_ = nullptr;
    HWND frame_ = nullptr;
    // Worked out when the fixture is constructed, so it is ready before SetUp first uses it.
    std::u16string folder_ = Folder();
    WCHAR path_[kPathCapacity + 1] = {};
    WCHAR title_[kNameCapacity] = {};
};

TEST_F(RecoveryDialog, NoCopyShowsNoDialog)
{
    EXPECT_FALSE(HasRecoveryFiles());
    EXPECT_EQ(ShowStartupDialog(), 0);
    UINT failed[4] = {};
    EXPECT_EQ(QvTakeFailedDialogs(failed, 4), 0u) << "no dialog was even tried";
}

TEST_F(RecoveryDialog, CopiesOfRunningInstancesAreNotOfferedAndTheDialogClosesAtOnce)
{
    AddCopy(u"{running}.qv1", {u"C:\\Data\\busy.qv1", 46000.0, false});
    // This goes by the files present, not by who owns them. A running instance's copy is enough
    // for true, and the dialog itself sorts it out later.
    EXPECT_TRUE(HasRecoveryFiles());
    // The callback is passed as a plain function pointer and so cannot capture. A static can be
    // used without capturing, but it keeps its value between runs and is reset here.
    static bool shown;
    shown = false;
    // Answers are queued before the dialog is started, because ShowStartupDialog returns only when
    // the dialog has ended.
    QvAnswerDialog(IDD_RECOVERY);
    QvAnswerCall([](HWND, void*) { shown = true; }, nullptr);
    QvAnswerCancel();
    EXPECT_EQ(ShowStartupDialog(), 0);
    // The dialog closed before the queued callback could run. TearDown clears the answers that
    // were left over.
    EXPECT_FALSE(shown);
    EXPECT_TRUE(CopyExists(u"{running}.qv1"));
}

TEST_F(RecoveryDialog, ListsFreeCopiesAndSortsTheirDatesByTime)
{
    // Dates whose texts sort the other way round from their times: the
    // month comes first in the default date order.
    AddCopy(u"{named}.qv1", {u"C:\\Data\\knees.qv1", 46387.75, true}); // 2 January 1928
    AddCopy(u"{unnamed}.qv1", {u"", 46355.25, true});                  // 1 December 1927
    // This copy is in the folder but not free, so it must appear in neither of the two orders
    // below.
    AddCopy(u"{running}.qv1", {u"C:\\Data\\busy.qv1", 46000.0, false});
    static std::vector<std::vector<std::u16string>> seen;
    seen.clear();
    QvAnswerDialog(IDD_RECOVERY);
    QvAnswerCall(
        [](HWND dialog, void*) {
            HWND list = GetDlgItem(dialog, IDC_RECOVERY_LIST);
            // Reads each row as name and folder joined by a bar. The date in column 0 is left out
            // because its text depends on the date format.
            auto rows = [&] {
                std::vector<std::u16string> texts;
                const int n = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
                for (int i = 0; i < n; ++i)
                    texts.push_back(CellText(list, i, 1) + u"|" + CellText(list, i, 2));
                return texts;
            };
            EXPECT_FALSE(Enabled(dialog, IDOK)) << "nothing selected yet";
            EXPECT_FALSE(Enabled(dialog, IDC_RECOVERY_DELETE));
            ClickColumn(dialog, 0);
            seen.push_back(rows());
            ClickColumn(dialog, 0);
            seen.push_back(rows());
        },
        nullptr);
    QvAnswerCancel();
    EXPECT_EQ(ShowStartupDialog(), 0);
    ASSERT_EQ(seen.size(), 2u);
    // 46355.25 is before 46387.75, so the unnamed copy comes first. By text, a January date would
    // come before a December one and give the opposite order. The path "C:\\Data\\knees.qv1" is
    // split into its name and its folder.
    const std::vector<std::u16string> ascending = {u"[unnamed file]|", u"knees.qv1|C:\\Data\\"};
    const std::vector<std::u16string> descending = {u"knees.qv1|C:\\Data\\", u"[unnamed file]|"};
    EXPECT_EQ(seen[0], ascending) << "the first click sorts ascending";
    EXPECT_EQ(seen[1], descending);
    EXPECT_TRUE(CopyExists(u"{named}.qv1")) << "cancel keeps the copies for the next start";
    EXPECT_TRUE(CopyExists(u"{unnamed}.qv1"));
}

TEST_F(RecoveryDialog, LooksAsReviewed)
{
    AddCopy(u"{named}.qv1", {u"C:\\Data\\knees.qv1", 46387.75, true});
    AddCopy(u"{unnamed}.qv1", {u"", 46355.25, true});
    QvAnswerDialog(IDD_RECOVERY);
    QvAnswerCall(
        [](HWND dialog, void*) {
            // Sorting first fixes the row order whatever order the folder was read in. Row 1 is
            // then the later copy, knees.qv1.
            ClickColumn(dialog, 0);
            SelectRow(dialog, 1);
            // Paints what is still pending, so the picture shows the new order and the selection.
            UpdateWindow(dialog);
            qvtest::ExpectWindowMatchesReference(dialog, QV_TEST_DATA_DIR "/recovery_dialog.png");
        },
        nullptr);
    QvAnswerCancel();
    EXPECT_EQ(ShowStartupDialog(), 0);
}

TEST_F(RecoveryDialog, DeletingTheLastRowLeavesRecoverAndDeleteDisabled)
{
    AddCopy(u"{named}.qv1", {u"C:\\Data\\knees.qv1", 46031.75, true});
    static bool selectedEnables;
    static bool emptyDisables;
    selectedEnables = emptyDisables = false;
    QvAnswerDialog(IDD_RECOVERY);
    QvAnswerCall([](HWND dialog, void*) { SelectRow(dialog, 0); }, nullptr);
    QvAnswerCall(
        [](HWND dialog, void*) {
            selectedEnables = Enabled(dialog, IDOK) && Enabled(dialog, IDC_RECOVERY_DELETE);
        },
        nullptr);
    QvAnswerPress(IDC_RECOVERY_DELETE);
    QvAnswerCall(
        [](HWND dialog, void*) {
            // Removing the last row also removes the selection, so both buttons have to go back to
            // disabled along with the empty list.
            emptyDisables =
                SendMessageW(GetDlgItem(dialog, IDC_RECOVERY_LIST), LVM_GETITEMCOUNT, 0, 0) == 0 &&
                !Enabled(dialog, IDOK) && !Enabled(dialog, IDC_RECOVERY_DELETE);
        },
        nullptr);
    QvAnswerCancel();
    EXPECT_EQ(ShowStartupDialog(), 0);
    EXPECT_TRUE(selectedEnables);
    EXPECT_TRUE(emptyDisables);
    EXPECT_FALSE(CopyExists(u"{named}.qv1"));
}

TEST_F(RecoveryDialog, ACopyThatCannotBeReadStaysForTheNextStart)
{
    AddCopy(u"{named}.qv1", {u"C:\\Data\\knees.qv1", 46031.75, true});
    QvAnswerDialog(IDD_RECOVERY);
    QvAnswerCall([](HWND dialog, void*) { SelectRow(dialog, 0); }, nullptr);
    // The header fake calls this copy free, but the bytes on disk are "not a document", so the
    // failure comes only when recovery really reads the file.
    QvAnswerPress(IDOK);
    // The reader's message about the file.
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDOK);
    EXPECT_EQ(ShowStartupDialog(), 0) << "the dialog closes, nothing was taken back";
    EXPECT_TRUE(CopyExists(u"{named}.qv1"));
    EXPECT_EQ(RecoveryFileName[0], 0) << "an unread copy is not this instance's recovery copy";
    EXPECT_EQ(path_[0], 0) << "the document's name is not taken from a copy that was not read";
}

// The page of the dialog's help topic names the dialog and its buttons as
// the user sees them.
TEST_F(RecoveryDialog, ItsHelpPageNamesTheDialogAndItsButtons)
{
    std::ifstream in(QV_HELP_FOLDER "/en/autorecover.htm", std::ios::binary);
    ASSERT_TRUE(in.good()) << "the page of help topic " << kRecoveryHelpId;
    const std::string page((std::istreambuf_iterator<char>(in)), {});
    AddCopy(u"{named}.qv1", {u"C:\\Data\\knees.qv1", 46387.75, true});
    static std::vector<std::string> texts;
    texts.clear();
    QvAnswerDialog(IDD_RECOVERY);
    QvAnswerCall(
        [](HWND dialog, void*) {
            // The 0 stands for the dialog itself, whose window text is its caption. The other
            // three are button ids.
            for (int id : {0, IDOK, IDC_RECOVERY_DELETE, IDCANCEL}) {
                WCHAR text[128] = {};
                GetWindowTextW(id ? GetDlgItem(dialog, id) : dialog, text, 128);
                std::string plain;
                // An ampersand in a button text marks its shortcut key and is not shown, so it is
                // dropped before the text is looked up in the page.
                for (const WCHAR* c = text; *c; ++c)
                    if (*c != u'&') plain += static_cast<char>(*c);
                texts.push_back(plain);
            }
        },
        nullptr);
    QvAnswerCancel();
    EXPECT_EQ(ShowStartupDialog(), 0);
    // Four texts show that the callback ran to its end. Without this check, a dialog that never
    // opened would leave the loop below with nothing to test.
    ASSERT_EQ(texts.size(), 4u);
    for (const std::string& text : texts) {
        // An empty text would turn the search into one for an empty bold tag, which says nothing
        // about the button.
        ASSERT_FALSE(text.empty());
        EXPECT_NE(page.find("<b>" + text + "</b>"), std::string::npos) << text;
    }
}

} // namespace
