// Dialogs by template id from a language library built from lang/.
#include <string>

#include <gtest/gtest.h>

#include "lang/shell_ids.h"
#include "platform/core.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"

namespace {

// Claims every command as handled but ends the dialog for IDOK alone, so a result of IDOK from
// DialogBoxParamW shows that the OK button was pressed.
INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) EndDialog(dialog, IDOK);
        return TRUE;
    default: return FALSE;
    }
}

TEST(DialogResources, ADialogOpensFromTheEnglishLibraryByItsId)
{
    const std::string path = QV_BIN_DIR "/lang/quorvel_en64.dll";
    // Widening the path char by char keeps it intact only while it is plain ASCII.
    HMODULE english = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    ASSERT_NE(english, nullptr) << GetLastError();

    QvClearDialogAnswers();
    QvAnswerDialog(IDD_ABOUT);
    QvAnswerPress(IDOK);
    EXPECT_EQ(DialogBoxParamW(english, MAKEINTRESOURCEW(IDD_ABOUT), nullptr, AboutProc, 0), IDOK)
        << GetLastError();
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);

    // A template the library does not have fails, and says so.
    SetLastError(0);
    // No answer is queued for this call: the lookup fails before there is a dialog that could use
    // one up.
    EXPECT_EQ(DialogBoxParamW(english, MAKEINTRESOURCEW(9999), nullptr, AboutProc, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    FreeLibrary(english);
}

} // namespace
