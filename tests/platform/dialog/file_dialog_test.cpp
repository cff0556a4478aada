// The Open and Save dialogs on the headless host: answered through the
// dialog test hook on their documented controls, checked as their flags
// ask, with the program's hook as their child.
#include <filesystem>
#include <fstream>
#include <string>

#include "common/test_folder.h"
#include "platform/common_dialogs.h"
#include "platform/dialog/dialog_fixture.h"

namespace {

using qvtest::DialogTest;

// Each byte becomes one UTF-16 unit without decoding, so the result is right for ASCII text only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Label and pattern pairs, each string ended by a null. The literal's own closing null follows the
// last \0 and gives the double null that ends the list.
const char16_t kFilters[] = u"Quorvel file (*.qv1)\0*.qv1\0Text file (*.prn;*.csv;*.txt)\0*.prn;*.csv;*.txt\0"
                            u"All files (*.*)\0*.*\0";

class FileDialogTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        folder_ = qvtest::ConfigFolder();
        // The unnamed stream closes at the end of the statement, so the file is on disk before a
        // dialog looks for it.
        std::ofstream(folder_ + "/data.csv") << "a,b\n";
        ofn_.lStructSize = sizeof ofn_;
        ofn_.lpstrFilter = kFilters;
        ofn_.nFilterIndex = 1;
        ofn_.lpstrFile = file_;
        ofn_.nMaxFile = 260;
        folderWide_ = Wide(folder_);
        // The structure holds a bare pointer, which is why the wide folder is a member and not a
        // temporary.
        ofn_.lpstrInitialDir = folderWide_.c_str();
        ofn_.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_EXPLORER;
    }

    std::string folder_;
    std::u16string folderWide_;
    WCHAR file_[261] = {};
    OPENFILENAMEW ofn_{};
};

TEST_F(FileDialogTest, TheOpenDialogAnswersTheChosenPathAndFilter)
{
    ofn_.Flags |= OFN_FILEMUSTEXIST;
    // The answers are queued before the call, because GetOpenFileNameW returns only once the
    // dialog has closed.
    QvAnswerDialog(QV_DIALOG_OPEN_FILE);
    QvAnswerSetText(edt1, u"data.csv");
    // Combo items count from 0 but nFilterIndex from 1, so item 1 comes back as filter 2.
    QvAnswerChooseItem(cmb1, 1);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(GetOpenFileNameW(&ofn_));
    const std::u16string path = Wide(folder_ + "/data.csv");
    EXPECT_EQ(std::u16string(file_), path);
    EXPECT_EQ(ofn_.nFilterIndex, 2u);
    // "data.csv" has 8 characters and "csv" 3. For /tmp/t/data.csv, 15 long, the name starts at 7
    // and the extension, after its dot, at 12.
    EXPECT_EQ(ofn_.nFileOffset, path.size() - 8);
    EXPECT_EQ(ofn_.nFileExtension, path.size() - 3);
}

TEST_F(FileDialogTest, CancellingAnswersFalseAndLeavesTheRecordAsItWas)
{
    std::copy_n(u"proposed.qv1", 13, file_);
    QvAnswerDialog(QV_DIALOG_OPEN_FILE);
    // Changing the filter first would leave 3 in nFilterIndex if a cancelled dialog still wrote
    // its choices back.
    QvAnswerChooseItem(cmb1, 2);
    QvAnswerCancel();
    EXPECT_FALSE(GetOpenFileNameW(&ofn_));
    // Zero tells a cancelled dialog from one that failed, as both return FALSE.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(std::u16string(file_), u"proposed.qv1");
    EXPECT_EQ(ofn_.nFilterIndex, 1u);
}

TEST_F(FileDialogTest, ADialogThatNobodyAnswersIsRecordedAndCountsAsCancelled)
{
    EXPECT_FALSE(GetSaveFileNameW(&ofn_));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    UINT ids[2];
    ASSERT_EQ(QvTakeFailedDialogs(ids, 2), 1u);
    EXPECT_EQ(ids[0], QV_DIALOG_SAVE_FILE);
}

TEST_F(FileDialogTest, SavingAddsTheDefaultExtensionToANameWithoutOne)
{
    ofn_.lpstrDefExt = u"txt";
    struct Case {
        const char16_t* typed;
        std::string expected;
    } cases[] = {{u"report", "/report.txt"}, {u"report.rtf", "/report.rtf"}, {u"out.d/report", "/out.d/report.txt"}};
    // OFN_PATHMUSTEXIST is set, so the third case needs its folder. The folder's dot must not be
    // taken for the start of an extension.
    std::filesystem::create_directory(folder_ + "/out.d");
    for (const Case& c : cases) {
        QvAnswerDialog(QV_DIALOG_SAVE_FILE);
        QvAnswerSetText(edt1, c.typed);
        QvAnswerPress(IDOK);
        ASSERT_TRUE(GetSaveFileNameW(&ofn_)) << std::string(c.expected);
        EXPECT_EQ(std::u16string(file_), Wide(folder_ + c.expected));
        // Only rtf differs from the default txt. The record is reused, so the third round also
        // shows that the flag set by the second is cleared.
        EXPECT_EQ((ofn_.Flags & OFN_EXTENSIONDIFFERENT) != 0, c.expected.ends_with(".rtf")) << c.expected;
    }
}

TEST_F(FileDialogTest, SavingOverAFileAsksFirstWhenTheFlagSaysSo)
{
    struct Case {
        DWORD flags;
        bool asks;
        int answer;
        bool chosen;
    } cases[] = {{OFN_OVERWRITEPROMPT, true, IDNO, false}, {OFN_OVERWRITEPROMPT, true, IDYES, true}, {0, false, 0, true}};
    for (const Case& c : cases) {
        // Assigned, not added, so that the prompt flag of the earlier rounds is gone in the third.
        ofn_.Flags = OFN_PATHMUSTEXIST | c.flags;
        QvAnswerDialog(QV_DIALOG_SAVE_FILE);
        QvAnswerSetText(edt1, u"data.csv");
        QvAnswerPress(IDOK);
        if (!c.chosen) QvAnswerCancel(); // the dialog stays open after a No
        if (c.asks) {
            // This box opens between the OK and the Cancel queued above; the presses queued after
            // a QvAnswerDialog belong to that dialog.
            QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
            QvAnswerPress(c.answer);
        }
        EXPECT_EQ(GetSaveFileNameW(&ofn_) != FALSE, c.chosen) << c.flags << " " << c.answer;
        // An answer left over would mean that an expected question was never asked.
        EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    }
}

TEST_F(FileDialogTest, OpeningAFileThatIsNotThereSaysSoAndKeepsTheDialogOpen)
{
    ofn_.Flags |= OFN_FILEMUSTEXIST;
    QvAnswerDialog(QV_DIALOG_OPEN_FILE);
    QvAnswerSetText(edt1, u"missing.qv1");
    QvAnswerPress(IDOK);
    QvAnswerCancel();
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDOK);
    EXPECT_FALSE(GetOpenFileNameW(&ofn_));
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
}

TEST_F(FileDialogTest, APathLongerThanTheCallersBufferFailsWithItsSize)
{
    ofn_.nMaxFile = 8;
    QvAnswerDialog(QV_DIALOG_SAVE_FILE);
    QvAnswerSetText(edt1, u"data.csv");
    QvAnswerPress(IDOK);
    EXPECT_FALSE(GetSaveFileNameW(&ofn_));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    // The first unit holds the size needed, not a character: the folder, 9 for "/data.csv" and 1
    // for the null. A folder of 20 characters gives 30.
    EXPECT_EQ(file_[0], folder_.size() + 10);
}

TEST_F(FileDialogTest, TheStructureMustHaveAKnownSize)
{
    ofn_.lStructSize = 40;
    // No answer is queued, since the call has to fail before a dialog opens.
    EXPECT_FALSE(GetOpenFileNameW(&ofn_));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

// The program's hook: it relabels the Help button as its options button,
// and counts what it hears.
struct HookLog {
    int initDialogs = 0;
    int initDone = 0;
    int helps = 0;
    int typeChanges = 0;
    int fileOks = 0;
    std::u16string folder;
    std::u16string label;
} g_hook;

// The hook window is a child of the dialog, so controls are reached through its parent. Returning
// 0 leaves the handling to the dialog; for CDN_FILEOK that accepts the file.
UINT_PTR CALLBACK OptionsHook(HWND hook, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        ++g_hook.initDialogs;
        EXPECT_EQ(reinterpret_cast<LPOPENFILENAMEW>(lParam)->lpfnHook, &OptionsHook);
        SendMessageW(GetParent(hook), CDM_SETCONTROLTEXT, pshHelp, reinterpret_cast<LPARAM>(u"&Options..."));
    } else if (message == WM_NOTIFY) {
        const auto* n = reinterpret_cast<const OFNOTIFYW*>(lParam);
        if (n->hdr.code == CDN_INITDONE) {
            ++g_hook.initDone;
            WCHAR folder[300] = {};
            SendMessageW(n->hdr.hwndFrom, CDM_GETFOLDERPATH, 300, reinterpret_cast<LPARAM>(folder));
            g_hook.folder = folder;
        }
        if (n->hdr.code == CDN_HELP) ++g_hook.helps;
        if (n->hdr.code == CDN_TYPECHANGE) ++g_hook.typeChanges;
        if (n->hdr.code == CDN_FILEOK) ++g_hook.fileOks;
    }
    return 0;
}

void ReadLabel(HWND dialog, void*)
{
    WCHAR text[64] = {};
    GetDlgItemTextW(dialog, pshHelp, text, 64);
    g_hook.label = text;
}

TEST_F(FileDialogTest, TheProgramsHookRelabelsTheHelpButtonAndHearsItPressed)
{
    g_hook = HookLog{};
    ofn_.Flags |= OFN_ENABLEHOOK | OFN_SHOWHELP;
    ofn_.lpfnHook = OptionsHook;
    QvAnswerDialog(QV_DIALOG_SAVE_FILE);
    // Runs while the dialog is open, as the button is gone once the call returns.
    QvAnswerCall(ReadLabel, nullptr);
    QvAnswerPress(pshHelp);
    QvAnswerChooseItem(cmb1, 2);
    QvAnswerSetText(edt1, u"saved.txt");
    QvAnswerPress(IDOK);
    ASSERT_TRUE(GetSaveFileNameW(&ofn_));
    EXPECT_EQ(g_hook.initDialogs, 1);
    EXPECT_EQ(g_hook.initDone, 1);
    EXPECT_EQ(g_hook.folder, folderWide_);
    EXPECT_EQ(g_hook.label, u"&Options...");
    EXPECT_EQ(g_hook.helps, 1);
    EXPECT_EQ(g_hook.typeChanges, 1);
    EXPECT_EQ(g_hook.fileOks, 1);
    EXPECT_EQ(ofn_.nFilterIndex, 3u);
}

} // namespace
