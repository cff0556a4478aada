// The folder browser on the headless host: answered through the dialog
// test hook; the caller's callback chooses where it starts; the answer is
// an item list that names the folder.
#include <sys/stat.h>

#include <string>

#include "common/test_folder.h"
#include "platform/common_dialogs.h"
#include "platform/dialog/dialog_fixture.h"
#include "platform/shell.h"

namespace {

using qvtest::DialogTest;

// Each byte becomes one UTF-16 unit with no decoding, so the result is right for ASCII paths only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The browser hands back the caller's lParam as data, here the text of start_. TRUE in the
// selection message marks that value as a path string rather than an item list.
int CALLBACK StartAt(HWND browser, UINT message, LPARAM, LPARAM data)
{
    if (message == BFFM_INITIALIZED) SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

class FolderBrowserTest : public DialogTest {
protected:
    // info_ keeps bare pointers into start_ and name_, so both are members that last through the
    // browse call, and start_ must not be reassigned once its pointer is stored.
    void SetUp() override
    {
        DialogTest::SetUp();
        folder_ = qvtest::ConfigFolder() + "/chosen folder";
        mkdir(folder_.c_str(), 0700);
        start_ = Wide(qvtest::ConfigFolder());
        info_.pszDisplayName = name_;
        info_.lpszTitle = u"Select a folder:";
        info_.ulFlags = BIF_RETURNONLYFSDIRS;
        info_.lpfn = StartAt;
        info_.lParam = reinterpret_cast<LPARAM>(start_.c_str());
    }
    std::string folder_;
    std::u16string start_;
    // The preset text lets a test tell that a cancelled browse left the buffer alone.
    WCHAR name_[MAX_PATH] = u"unchanged";
    BROWSEINFOW info_{};
};

TEST_F(FolderBrowserTest, TheChosenFolderComesBackAsAnItemListOfItsPath)
{
    // Static because a lambda without captures cannot reach an automatic local.
    static std::u16string shown;
    // The answers are set up before the browse call, which returns only once the dialog is closed.
    // The edit field is read before it is overwritten, so shown holds the starting folder.
    QvAnswerDialog(QV_DIALOG_BROWSE_FOLDER);
    QvAnswerCall([](HWND d, void*) {
        WCHAR text[MAX_PATH];
        GetDlgItemTextW(d, edt1, text, MAX_PATH);
        shown = text;
    }, nullptr);
    // The typed path ends in a slash, yet the path and display name expected below have none.
    QvAnswerSetText(edt1, Wide(folder_ + "/").c_str());
    QvAnswerPress(IDOK);
    PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info_);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(shown, start_);
    WCHAR path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListW(list, path));
    EXPECT_EQ(std::u16string(path), Wide(folder_));
    EXPECT_EQ(std::u16string(name_), u"chosen folder");
    // The caller owns the returned list and frees it.
    CoTaskMemFree(list);
    EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path));
    EXPECT_EQ(path[0], 0);
}

TEST_F(FolderBrowserTest, AFolderThatIsNotThereIsRefusedAndCancellingAnswersNull)
{
    QvAnswerDialog(QV_DIALOG_BROWSE_FOLDER);
    QvAnswerSetText(edt1, Wide(folder_ + "/missing").c_str());
    QvAnswerPress(IDOK); // the box says the folder is not there
    // The refusal leaves the browser open, so it needs a second answer to close.
    QvAnswerCancel();
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDOK);
    EXPECT_EQ(SHBrowseForFolderW(&info_), nullptr);
    EXPECT_EQ(std::u16string(name_), u"unchanged");
    // Nobody answers: null at once, and the dialog is recorded.
    EXPECT_EQ(SHBrowseForFolderW(&info_), nullptr);
    UINT ids[2];
    ASSERT_EQ(QvTakeFailedDialogs(ids, 2), 1u);
    EXPECT_EQ(ids[0], QV_DIALOG_BROWSE_FOLDER);
}

} // namespace
