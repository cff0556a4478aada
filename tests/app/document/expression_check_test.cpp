// The check of typed expressions and its problem dialog, driven through the
// dialog manager's test answers.
#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/document/expression_check.h"
#include "app/document/variable_dialog_services.h"
#include "app/document/variables_list.h"
#include "common/english_bundle.h"
#include "common/window_picture.h"
#include "doubles/seam_doubles.h"
#include "lang/document_ids.h"
#include "platform/controls.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// The control id of the owner's edit field. SetUp creates the field with it and Validate passes
// the same id, so the check finds the field through the owner window.
constexpr int32_t kField = 100;
constexpr int32_t kAlert = 21420;

struct ValidCase {
    int32_t kind;
    const char16_t* text;
    bool valid;
};

// An empty text is valid only as a filter; the other three kinds need an expression. X is tried on
// both sides: "X^2+1" passes as a plotted curve and fails as a variable.
TEST(IsValidExpression, AnswersForEachKind)
{
    const ValidCase cases[] = {
        {kExpressionFilter, u"", true},
        {kExpressionVariable, u"", false},
        {kExpressionModel, u"", false},
        {kExpressionPlot, u"", false},
        {kExpressionVariable, u"1+2", true},
        {kExpressionFilter, u"AGE>(", false},
        {kExpressionVariable, u"AGE>(", false},
        {kExpressionFilter, u"3>2", true},
        // Models and plotted curves know X as their variable; the other
        // kinds do not.
        {kExpressionModel, u"2*EXP(0.5*X)", true},
        {kExpressionModel, u"2*EXP(0.5*X", false},
        {kExpressionPlot, u"X^2+1", true},
        {kExpressionVariable, u"X^2+1", false},
        {kExpressionPlot, u"SIN(", false},
    };
    // The message narrows the text one unit at a time, which is enough because the rows hold only
    // ASCII.
    for (const ValidCase& c : cases)
        EXPECT_EQ(IsValidExpression(c.kind, WideView(std::u16string_view(c.text))), c.valid)
            << "kind " << c.kind << " text " << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
}

// Globals, because the lambdas handed to the services and to the dialog answers capture nothing
// and so cannot see a test's locals. The -1 in g_helpIdInDialog means that no dialog was looked
// at.
int32_t g_helpId = 0;
int32_t g_helpIdInDialog = -1;
int32_t g_editorCalls = 0;

// Gives each test a visible owner with a real edit field, English strings and a help id that the
// lambdas keep in g_helpId. A test queues its dialog answers first and then calls Validate, since
// the dialog opens and ends inside that call.
class ExpressionCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        owner_ = CreateWindowExW(0, u"STATIC", u"Owner", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                                 nullptr, nullptr, nullptr);
        field_ = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 10, 10, 200, 20, owner_,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(kField)), nullptr, nullptr);
        VariableDialogServices services{};
        services.CurrentHelpId = [] { return g_helpId; };
        services.SetCurrentHelpId = [](int32_t id) { g_helpId = id; };
        SetVariableDialogServices(services);
        // The number 7 is the help id in force before any dialog; finding it again afterwards
        // shows that the dialog put it back. The globals outlive the fixture, so each test has to
        // set them anew.
        g_helpId = 7;
        g_helpIdInDialog = -1;
        g_editorCalls = 0;
        ResetDialogRunner();
        QvClearDialogAnswers();
    }
    void TearDown() override
    {
        // Answers left over by a failed test would be played into the next one's dialog. The lists
        // are emptied because an edited expression is added to them, and the strings leave the
        // bundle before it is unloaded.
        QvClearDialogAnswers();
        SetVariableDialogServices({});
        SetDialogShellServices({});
        ClearVariablesOrFilters(kVariablesList);
        ClearVariablesOrFilters(kFiltersList);
        DestroyWindow(owner_);
        UseTestStrings();
        FreeLibrary(english_);
    }
    std::u16string FieldText()
    {
        WCHAR text[600] = {};
        GetWindowTextW(field_, text, 600);
        return text;
    }
    // The text is passed in and changed in place: trimmed, or replaced by what the dialog returns.
    // The edit field is not the source of the text; a test may leave the field empty and still
    // have its expression checked.
    bool Validate(int32_t kind, bool allowEmpty, WCHAR* text, uint32_t capacity)
    {
        return ValidateExpressionField(owner_, kind, kField, allowEmpty, kAlert, -1, WideSpan(text, capacity));
    }

    HMODULE english_ = nullptr;
    HWND owner_ = nullptr;
    HWND field_ = nullptr;
};

// Three spaces count as empty. The same buffer serves both calls, so only allowEmpty decides
// between them. Refusing it must not open the problem dialog, and the help id stays at 7.
TEST_F(ExpressionCheck, EmptyFieldsAreRefusedByABalloonUnlessAllowed)
{
    WCHAR blank[kNameCapacity] = u"   ";
    EXPECT_TRUE(Validate(kExpressionVariable, true, blank, kNameCapacity));
    EXPECT_FALSE(Validate(kExpressionVariable, false, blank, kNameCapacity));
    UINT failed[4] = {};
    EXPECT_EQ(QvTakeFailedDialogs(failed, 4), 0u) << "no problem dialog for an empty field";
    EXPECT_EQ(g_helpId, 7);
}

// Spaces go from both ends and the result is written back to the caller's buffer, "  1+2 "
// becoming "1+2".
TEST_F(ExpressionCheck, AValidTextIsTrimmedAndPasses)
{
    WCHAR text[kNameCapacity] = u"  1+2 ";
    EXPECT_TRUE(Validate(kExpressionVariable, false, text, kNameCapacity));
    EXPECT_EQ(std::u16string(text), u"1+2");
}

// The answers are played in the order they are queued: the call inspects the dialog while it still
// shows the faulty text, then the text is replaced, then OK is pressed. The corrected text must
// come back both in the caller's buffer and in the owner's field, which was empty until then.
TEST_F(ExpressionCheck, AFilterThatDoesNotCompileOpensTheProblemDialogWithItsHelpId)
{
    WCHAR text[kNameCapacity] = u"AGE>(";
    QvAnswerDialog(IDD_EXPRESSION_PROBLEM);
    QvAnswerCall(
        [](HWND dialog, void*) {
            // Has to be read while the dialog is open, because the earlier id is restored by the
            // time Validate returns.
            g_helpIdInDialog = g_helpId;
            WCHAR shown[600] = {};
            GetDlgItemTextW(dialog, IDC_EXPRESSION_PROBLEM_TEXT, shown, 600);
            EXPECT_EQ(std::u16string(shown), u"AGE>(");
            GetDlgItemTextW(dialog, IDC_EXPRESSION_PROBLEM_PROMPT, shown, 600);
            EXPECT_EQ(std::u16string(shown), qvtest::UiText(IDS_PROBLEM_FILTER_PROMPT));
            GetDlgItemTextW(dialog, IDC_EXPRESSION_PROBLEM_EDITOR, shown, 600);
            EXPECT_EQ(std::u16string(shown), qvtest::UiText(IDS_PROBLEM_FILTER_EDITOR));
            // The error text: the expression with its mark, then the
            // description on the next line.
            GetDlgItemTextW(dialog, IDC_EXPRESSION_PROBLEM_ERROR, shown, 600);
            const std::u16string error(shown);
            EXPECT_NE(error.find(u"\r\n"), std::u16string::npos) << std::string(error.begin(), error.end());
            EXPECT_NE(error.find(u"AGE>("), std::u16string::npos);
            // The expression and the line break alone are 5 + 2 = 7 characters, so a longer text
            // proves that something follows them.
            EXPECT_GT(error.size(), std::u16string(u"AGE>(\r\n").size());
        },
        nullptr);
    QvAnswerSetText(IDC_EXPRESSION_PROBLEM_TEXT, u"AGE>3");
    QvAnswerPress(IDOK);
    EXPECT_FALSE(Validate(kExpressionFilter, false, text, kNameCapacity)) << "the caller checks again";
    EXPECT_EQ(g_helpIdInDialog, kFilterProblemHelpId);
    EXPECT_EQ(g_helpId, 7) << "the earlier help id is back";
    EXPECT_EQ(std::u16string(text), u"AGE>3");
    EXPECT_EQ(FieldText(), u"AGE>3");
    UINT failed[4] = {};
    EXPECT_EQ(QvTakeFailedDialogs(failed, 4), 0u);
}

// The field is filled beforehand so that a change made in spite of the cancel would show. The
// plotted curve stands for the kinds that are not filters.
TEST_F(ExpressionCheck, CancelKeepsTheFieldAndOtherKindsUseTheVariableHelpId)
{
    WCHAR text[kNameCapacity] = u"SIN(";
    SetWindowTextW(field_, u"SIN(");
    QvAnswerDialog(IDD_EXPRESSION_PROBLEM);
    QvAnswerCall([](HWND, void*) { g_helpIdInDialog = g_helpId; }, nullptr);
    QvAnswerCancel();
    EXPECT_FALSE(Validate(kExpressionPlot, false, text, kNameCapacity));
    EXPECT_EQ(g_helpIdInDialog, kVariableProblemHelpId);
    EXPECT_EQ(std::u16string(text), u"SIN(");
    EXPECT_EQ(FieldText(), u"SIN(");
}

// The dialog's field takes a whole expression: a filter of 263 characters,
// the most any field holds, opens the dialog and comes back without losing
// its end, and the field lets the user type that many.
TEST_F(ExpressionCheck, ALongestFilterComesBackWhole)
{
    // One bracket and then pairs of "1+": for 263 characters that is 1 + 131 * 2, which fits
    // exactly. For an even length the loop would run one over and the resize would cut it back.
    // The open bracket and the dangling plus sign keep the text from compiling, which is what
    // makes the dialog open.
    std::u16string longest = u"(";
    while (longest.size() < kNameLength) longest += u"1+";
    longest.resize(kNameLength);
    ASSERT_EQ(longest.size(), kNameLength);
    ASSERT_FALSE(IsValidExpression(kExpressionFilter, WideView(longest)));
    WCHAR text[kNameCapacity] = {};
    CopyString(WideSpan(text), WideView(longest));
    QvAnswerDialog(IDD_EXPRESSION_PROBLEM);
    QvAnswerCall(
        [](HWND dialog, void*) {
            // Looks at the field's own limit, since setting text from code does not go through the
            // limit that typing meets.
            EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_EXPRESSION_PROBLEM_TEXT, EM_GETLIMITTEXT, 0, 0),
                      static_cast<LRESULT>(kNameLength));
        },
        nullptr);
    QvAnswerPress(IDOK);
    EXPECT_FALSE(Validate(kExpressionFilter, false, text, kNameCapacity));
    EXPECT_EQ(std::u16string(text), longest);
}

// Without an editor the button changes nothing; with one, the edited text
// that compiles ends the dialog as confirmed.
TEST_F(ExpressionCheck, TheEditorButtonTakesTheEditedText)
{
    WCHAR text[kNameCapacity] = u"AGE>(";
    QvAnswerDialog(IDD_EXPRESSION_PROBLEM);
    // No editor service is set yet, so the press must leave the dialog open and the text as it
    // was. The cancel queued after it is what ends the dialog.
    QvAnswerPress(IDC_EXPRESSION_PROBLEM_EDITOR);
    QvAnswerCancel();
    EXPECT_FALSE(Validate(kExpressionFilter, false, text, kNameCapacity));
    EXPECT_EQ(std::u16string(text), u"AGE>(");

    DialogShellServices shell{};
    // Plays the editor: it checks that it was given the kind and the faulty text, writes the new
    // expression through the span it received and returns true to have it taken.
    shell.OpenVariableEditor = [](HWND, int32_t kind, WideSpan edited) {
        ++g_editorCalls;
        EXPECT_EQ(kind, kExpressionFilter);
        EXPECT_EQ(std::u16string(edited.view()), u"AGE>(");
        CopyString(edited, WideView(u"2>1"));
        return true;
    };
    SetDialogShellServices(shell);
    // Only the editor button is queued, with no OK or cancel after it. The dialog must therefore
    // close on its own once the edited text compiles; if it did not, it would be reported as a
    // failed dialog below.
    QvAnswerDialog(IDD_EXPRESSION_PROBLEM);
    QvAnswerPress(IDC_EXPRESSION_PROBLEM_EDITOR);
    EXPECT_FALSE(Validate(kExpressionFilter, false, text, kNameCapacity));
    EXPECT_EQ(g_editorCalls, 1);
    EXPECT_EQ(std::u16string(text), u"2>1");
    // The edited text joins the filters list.
    ASSERT_NE(FirstListEntry(kFiltersList), nullptr);
    EXPECT_EQ(std::u16string(TextOf(FirstListEntry(kFiltersList)->name).view()), u"2>1");
    UINT failed[4] = {};
    EXPECT_EQ(QvTakeFailedDialogs(failed, 4), 0u) << "the dialog ended by itself";
}

TEST_F(ExpressionCheck, LooksAsReviewed)
{
    WCHAR text[kNameCapacity] = u"AGE>(";
    QvAnswerDialog(IDD_EXPRESSION_PROBLEM);
    QvAnswerCall(
        [](HWND dialog, void*) {
            // Paints what is still pending, so that the picture is compared with a finished
            // window.
            UpdateWindow(dialog);
            qvtest::ExpectWindowMatchesReference(dialog, QV_TEST_DATA_DIR "/expression_problem_dialog.png");
        },
        nullptr);
    QvAnswerCancel();
    EXPECT_FALSE(Validate(kExpressionFilter, false, text, kNameCapacity));
}

// Each help page names the buttons of its kind as the dialog shows them.
TEST_F(ExpressionCheck, ItsHelpPagesNameTheButtonsTheDialogShows)
{
    // Pairs a help page with the string ids of the two buttons it has to mention, so that
    // rewording a button without its page makes the test fail.
    struct Page {
        const char* file;
        uint32_t editor;
        uint32_t about;
    };
    for (const Page& page : {Page{"problem_with_filter-dialog.htm", IDS_PROBLEM_FILTER_EDITOR, IDS_PROBLEM_ABOUT_FILTERS},
                             Page{"problem_with_variable-dialog.htm", IDS_PROBLEM_VARIABLE_EDITOR,
                                  IDS_PROBLEM_ABOUT_VARIABLES}}) {
        std::ifstream in(std::string(QV_HELP_FOLDER "/en/") + page.file, std::ios::binary);
        ASSERT_TRUE(in) << page.file;
        const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The label is stripped of the ampersand that marks the access key and of all full stops,
        // then looked for in bold. A button text "&Edit..." would be searched for as <b>Edit</b>.
        for (const uint32_t id : {page.editor, page.about}) {
            std::string label;
            for (const char16_t c : qvtest::UiText(id))
                if (c != u'&' && c != u'.') label += static_cast<char>(c);
            EXPECT_NE(html.find("<b>" + label + "</b>"), std::string::npos) << page.file << ": " << label;
        }
    }
}

} // namespace
