// The text file type dialog driven through the dialog hook: what it shows
// for the importer's guess, what OK answers, when OK keeps it open, and
// that Cancel leaves the importer's values as they were.
#include <gtest/gtest.h>

#include <string>

#include "app/base/ui_strings.h"
#include "app/shell/context_help.h"
#include "app/shell/text_file_type_dialog.h"
#include "common/english_bundle.h"
#include "lang/shell_ids.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"

namespace {

// The buttons checked and the edit's text when the dialog opened, and
// whether it was still open at the end of its answer.
struct Look {
    // The names of the checked buttons in the order of kButtons, joined by spaces, such as "fixed
    // tab".
    std::u16string checked;
    std::u16string edit;
    int32_t helpId = 0;
    // The edit's own limit on typed characters, read from the control.
    LRESULT limit = 0;
};
// The one record shared by the callback, which fills it while the dialog is open, and the test,
// which reads it after the dialog has ended. It has to be reset before each case, because the
// checked names are appended.
Look& Seen()
{
    static Look look;
    return look;
}

struct NamedButton {
    int id;
    const char16_t* name;
};
// The two kinds come before the separators, which fixes the word order in the expected strings.
constexpr NamedButton kButtons[] = {
    {IDC_TEXT_FILE_SEPARATED, u"separated"}, {IDC_TEXT_FILE_FIXED, u"fixed"},
    {IDC_TEXT_SEPARATOR_COMMA, u"comma"},    {IDC_TEXT_SEPARATOR_SEMICOLON, u"semicolon"},
    {IDC_TEXT_SEPARATOR_TAB, u"tab"},        {IDC_TEXT_SEPARATOR_SPACE, u"space"},
    {IDC_TEXT_SEPARATOR_OTHER, u"other"},
};

// Queued ahead of the user's actions, so it sees the dialog as it was set up from the guess.
void LookAtOpening(HWND dialog, void*)
{
    for (const NamedButton& button : kButtons) {
        if (IsDlgButtonChecked(dialog, button.id) != BST_CHECKED) continue;
        if (!Seen().checked.empty()) Seen().checked += u" ";
        Seen().checked += button.name;
    }
    // Room for more than one character, so that a longer text in the edit would show up in the
    // comparison.
    WCHAR text[8] = {};
    GetDlgItemTextW(dialog, IDC_TEXT_SEPARATOR_CHAR, text, 8);
    Seen().edit = text;
    Seen().helpId = CurrentHelpId;
    Seen().limit = SendDlgItemMessageW(dialog, IDC_TEXT_SEPARATOR_CHAR, EM_GETLIMITTEXT, 0, 0);
}

// What the user does after looking.
enum class Act { Ok, Cancel, ClearOtherThenOk, PickOtherBarThenOk, PickTabThenOk };

// Queues the actions before the dialog exists; they are carried out once RunTextFileTypeDialog
// opens it.
void Answer(Act act)
{
    switch (act) {
    case Act::Ok: break;
    // Returns at once, because the OK press after the switch must not follow a Cancel.
    case Act::Cancel: QvAnswerCancel(); return;
    case Act::ClearOtherThenOk:
        QvAnswerSetCheck(IDC_TEXT_SEPARATOR_OTHER, BST_CHECKED);
        QvAnswerSetText(IDC_TEXT_SEPARATOR_CHAR, u"");
        break;
    case Act::PickOtherBarThenOk:
        QvAnswerSetCheck(IDC_TEXT_SEPARATOR_OTHER, BST_CHECKED);
        QvAnswerSetText(IDC_TEXT_SEPARATOR_CHAR, u"|");
        break;
    case Act::PickTabThenOk: QvAnswerSetCheck(IDC_TEXT_SEPARATOR_TAB, BST_CHECKED); break;
    }
    QvAnswerPress(IDOK);
}

TEST(TextFileTypeDialog, ShowsTheGuessAndAnswersTheChoice)
{
    HMODULE english = qvtest::LoadEnglishBundle();
    ASSERT_NE(english, nullptr);
    // The address of a local variable is handed over, so the source must be set back to null
    // before this function returns.
    SetUiStringLibrarySource(&english);
    struct Case {
        const char* what;
        int32_t kind;
        WCHAR separator;
        Act act;
        const char16_t* checked; // at the opening
        const char16_t* edit;    // at the opening
        bool closes;             // OK ended the dialog (or Cancel did)
        // The return value expected from the dialog function. It differs from closes for Cancel,
        // which ends the dialog but answers false.
        bool answered;
        int32_t answeredKind;
        // Stays at the guess unless OK is accepted. It is 0 when the fixed kind is accepted with
        // "other" checked and an empty edit, while the separated kind refuses that.
        WCHAR answeredSeparator;
    };
    const Case cases[] = {
        {"kind 2 with tab", 2, u'\t', Act::Ok, u"fixed tab", u"", true, true, 2, u'\t'},
        {"a vertical bar round trip", 1, u'|', Act::Ok, u"separated other", u"|", true, true, 1, u'|'},
        {"comma", 1, u',', Act::Ok, u"separated comma", u"", true, true, 1, u','},
        {"semicolon", 1, u';', Act::Ok, u"separated semicolon", u"", true, true, 1, u';'},
        {"space", 1, u' ', Act::Ok, u"separated space", u"", true, true, 1, u' '},
        {"other typed over a named one", 1, u',', Act::PickOtherBarThenOk, u"separated comma", u"", true,
         true, 1, u'|'},
        {"a named one over other", 1, u'|', Act::PickTabThenOk, u"separated other", u"|", true, true, 1,
         u'\t'},
        {"kind 1, other, empty edit stays open", 1, u'|', Act::ClearOtherThenOk, u"separated other", u"|",
         false, false, 1, u'|'},
        {"kind 2, other, empty edit closes without separator", 2, u'|', Act::ClearOtherThenOk,
         u"fixed other", u"|", true, true, 2, 0},
        {"an unknown kind checks neither and OK stays open", 0, u',', Act::Ok, u"comma", u"", false, false,
         0, u','},
        {"cancel leaves the guess", 1, u';', Act::Cancel, u"separated semicolon", u"", true, false, 1,
         u';'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Seen() = Look{};
        // Answers or failures left from one case would otherwise be used or counted in the next.
        QvClearDialogAnswers();
        QvAnswerDialog(IDD_TEXT_FILE_TYPE);
        QvAnswerCall(LookAtOpening, nullptr);
        Answer(c.act);
        // A mark standing for the help id of whatever was active before; the dialog must set its
        // own and then bring this one back.
        CurrentHelpId = 5;
        // Copies, because the dialog function changes its arguments and the table must stay as it
        // is.
        int32_t kind = c.kind;
        WCHAR separator = c.separator;
        EXPECT_EQ(RunTextFileTypeDialog(kind, separator), c.answered);
        EXPECT_EQ(Seen().checked, std::u16string(c.checked));
        EXPECT_EQ(Seen().edit, std::u16string(c.edit));
        EXPECT_EQ(Seen().helpId, kTextFileTypeHelpId);
        EXPECT_EQ(Seen().limit, 1) << "the edit takes one character";
        EXPECT_EQ(CurrentHelpId, 5) << "the earlier help id is back";
        EXPECT_EQ(kind, c.answeredKind);
        EXPECT_EQ(separator, c.answeredSeparator);
        // A dialog still open when its answer ran out is recorded.
        UINT failed[2] = {};
        // The function gives the number of dialogs recorded, so a refused OK counts as 1 and a
        // dialog that closed as 0.
        EXPECT_EQ(QvTakeFailedDialogs(failed, 2), c.closes ? 0u : 1u);
    }
    QvClearDialogAnswers();
    SetUiStringLibrarySource(nullptr);
    FreeLibrary(english);
}

} // namespace
