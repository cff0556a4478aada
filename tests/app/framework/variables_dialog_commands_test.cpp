// The single-variable dialog's commands and checks, driven through the
// dialog manager's test answers: OK's read-back and the checks of each
// kind in their order, with the balloon each refusal shows; the enabling
// timer of the survival kind; the buttons that open the status, subgroup
// and bootstrap dialogs. A control that a kind's template lacks is made
// inside the open dialog where a case needs it.
#include "app/framework/variables_dialog_commands.h"

#include <cfloat>
#include <string>
#include <vector>

#include "app/base/environment.h"
#include "app/document/define_status.h"
#include "app/framework/variables_dialog.h"
#include "app/framework/variables_dialog_setup.h"
#include "common/balloons.h"
#include "platform/testing.h"
#include "tests/app/framework/procedure_dialog_fixture.h"
#include "lang/base_ids.h"
#include "lang/document_ids.h"
#include "lang/framework_ids.h"
#include "lang/descriptive_ids.h"

namespace framework_test {
namespace {

namespace F = ProcedureField;

// Reads a text of the record back by its tag. The buffer starts zeroed and has the capacity of a
// name, and the string made from it ends at the first zero unit, so an empty field gives an empty
// string.
std::u16string RecordText(uint16_t tag)
{
    WCHAR text[kNameCapacity] = {};
    GetDialogText(tag, WideSpan(text));
    return text;
}

// Sets a control's text. A case that depends on a combo box's change notification sends that
// message itself, as the status link case does.
void Type(HWND dialog, int id, std::u16string text)
{
    text.push_back(0);
    SetDlgItemTextW(dialog, id, text.data());
}
// CheckDlgButton changes the box without notifying the dialog, so the click message follows it and
// the dialog's handler finds the new state when it reads the box. Cases that want the state alone
// call CheckDlgButton directly.
void Click(HWND dialog, int id, bool on)
{
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}
// SendMessageW returns once the dialog has handled the press, so the outcome of the checks can be
// examined on the very next line of a case.
void PressOk(HWND dialog) { SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

// A control of a later kind's template, made in the open dialog.
void Add(HWND dialog, int id, const WCHAR* cls = WC_EDITW)
{
    // A combo box and a check box need a type bit beside the common ones; without CBS_DROPDOWN or
    // BS_AUTOCHECKBOX the class would make another sort of control.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    if (cls == std::u16string_view(WC_COMBOBOXW)) style |= CBS_DROPDOWN;
    if (cls == std::u16string_view(WC_BUTTONW)) style |= BS_AUTOCHECKBOX;
    // For a child window the menu parameter carries the control's id, which is what lets
    // GetDlgItem and the other item calls find the new control.
    CreateWindowExW(0, cls, u"", style, 0, 0, 80, 20, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                    nullptr, nullptr);
}

// Where a refusal went: the balloon's control and string, 0 for none.
struct Refusal {
    // Zero marks an accepted entry, so a default Refusal{} in a table means that OK must close the
    // dialog.
    int control = 0;
    uint32_t stringId = 0;
};

// Most cases run the dialog procedure directly instead of through RunVariablesDialog, so they
// prepare the record themselves and look at what OK reads into it.
class VariablesCommands : public ProcedureDialogTest {
protected:
    void TearDown() override
    {
        // The switch is a global that the significance level case turns on. Left on, it would
        // change which levels are accepted in the tests that run later.
        PostHocUserAlpha = false;
        ProcedureDialogTest::TearDown();
    }
    // Opens the dialog of the template as the kind and runs the calls in
    // it; with ok the dialog must then accept on OK, else it is cancelled.
    // The answer of RunDialog.
    static int32_t Run(int32_t kind, UINT templateId, std::function<void(HWND)> inside, bool ok)
    {
        // The procedure is given the template but not the kind, so the kind has to be in the
        // record before the dialog opens. Several kinds share a template and differ in their
        // checks, as kinds 1 and 36 do.
        SetDialogInt(F::DialogKind, kind);
        // All answers are queued before RunDialog, because that call returns only when the dialog
        // has closed: first the template, then the code to run inside it, then the press that ends
        // it.
        QvAnswerDialog(templateId);
        Inside(std::move(inside));
        if (ok)
            QvAnswerPress(IDOK);
        else
            QvAnswerCancel();
        return RunDialog(nullptr, VariablesDialogProc, static_cast<int32_t>(templateId), 0, 0);
    }
    // OK once inside the dialog: whether it accepted, else which balloon
    // the refusal showed (checked against the one its string makes there).
    static void ExpectRefusal(int32_t kind, UINT templateId, std::function<void(HWND)> fill, Refusal expected)
    {
        // Filled from within the dialog, since the balloon has to be looked at while its control
        // still exists, and examined after the dialog has closed.
        SeenBalloon seen;
        // The last argument of Run follows the expectation. A refused dialog stays open and needs
        // the queued Cancel to end it; where no refusal is expected the dialog must end through
        // OK.
        const int32_t answer = Run(kind, templateId, [&](HWND d) {
            fill(d);
            PressOk(d);
            seen = TakeBalloon(d, expected.control, expected.stringId);
        }, expected.control == 0);
        if (expected.control == 0) {
            EXPECT_FALSE(seen.shown) << "no balloon on a sound entry";
            EXPECT_EQ(answer, 1);
            return;
        }
        // Zero means that Cancel ended the dialog, so the OK pressed before it did not accept.
        EXPECT_EQ(answer, 0);
        EXPECT_TRUE(seen.shown) << "no balloon";
        EXPECT_TRUE(seen.matches) << "the balloon is not string " << expected.stringId << " on " << expected.control;
    }
};

// --- the names: required fields, same variable, trimming ---

TEST_F(VariablesCommands, NameChecksRefuseInTheKindsOrder)
{
    // Each row types the first two names and leaves the other fields alone. That is why kind 39
    // gets past its two differing names and is refused at the third. Names are compared without
    // regard to case or outer blanks: "Weight" and "WEIGHT " are the same variable. Which of the
    // two fields gets the balloon depends on the kind, for instance the first in kind 1 and the
    // second in kind 4.
    const struct {
        int32_t kind;
        UINT templateId;
        const char16_t *name1, *name2;
        Refusal refusal;
    } cases[] = {
        // The second variable is checked first in the correlation kinds.
        {1, IDD_VARS_CORRELATION, u"", u"", {IDC_VARS_NAME_2, IDS_VARS_NEED_SECOND}},
        {1, IDD_VARS_CORRELATION, u"", u"Height", {IDC_VARS_NAME_1, IDS_VARS_NEED_FIRST}},
        {1, IDD_VARS_CORRELATION, u"Weight", u"weight", {IDC_VARS_NAME_1, IDS_VARS_SAME_VARIABLE}},
        {1, IDD_VARS_CORRELATION, u"Weight", u"WEIGHT ", {IDC_VARS_NAME_1, IDS_VARS_SAME_VARIABLE}},
        {1, IDD_VARS_CORRELATION, u"Weight", u"Height", {}},
        {36, IDD_VARS_CORRELATION, u"", u"", {}}, // closes with empty fields
        {36, IDD_VARS_CORRELATION, u"Weight", u"weight", {}},
        {4, IDD_VARS_BLAND_ALTMAN, u"", u"Height", {IDC_VARS_NAME_1, IDS_VARS_NEED_METHOD_1}},
        {4, IDD_VARS_BLAND_ALTMAN, u"Weight", u"", {IDC_VARS_NAME_2, IDS_VARS_NEED_METHOD_2}},
        {4, IDD_VARS_BLAND_ALTMAN, u"Weight", u"weight", {IDC_VARS_NAME_2, IDS_VARS_SAME_VARIABLE}},
        {39, IDD_VARS_BLAND_ALTMAN_MULTIPLE, u"Weight", u"Height", {IDC_VARS_NAME_3, IDS_VARS_NEED_SUBJECT}},
        {38, IDD_VARS_DUPLICATES_CV, u"Weight", u"", {IDC_VARS_NAME_2, IDS_ERROR_211}},
        {38, IDD_VARS_DUPLICATES_CV, u"Weight", u"Weight", {IDC_VARS_NAME_2, IDS_VARS_SAME_VARIABLE}},
        {40, IDD_VARS_RESPONSIVENESS, u"", u"Height", {IDC_VARS_NAME_1, IDS_VARS_NEED_SAMPLE_1}},
        {40, IDD_VARS_RESPONSIVENESS, u"Height", u"height", {IDC_VARS_NAME_1, IDS_VARS_SAME_VARIABLE}},
        {47, IDD_VARS_POLAR_PLOT, u"Weight", u"", {IDC_VARS_NAME_2, IDS_VARS_NEED_ANGLE}},
        {28, IDD_VARS_YOUDEN_PLOT, u"Weight", u"Weight", {IDC_VARS_NAME_1, IDS_VARS_SAME_VARIABLE}},
    };
    for (const auto& c : cases) {
        // The row's number is its distance from the start of the array, so a failure can be found
        // by counting rows from 0.
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " case " << (&c - cases));
        // A refused OK has already read its names into the record, so each row starts from a
        // freshly initialised one.
        InitProcedureOptions();
        ExpectRefusal(c.kind, c.templateId, [&](HWND d) {
            Type(d, IDC_VARS_NAME_1, c.name1);
            Type(d, IDC_VARS_NAME_2, c.name2);
        }, c.refusal);
        // An answer left over from this row could otherwise be played to the dialog of the next
        // one.
        QvClearDialogAnswers();
    }
}

// Both dialogs get two sound and different names first, so the name checks pass and the missing
// choice is what stops OK.
TEST_F(VariablesCommands, ChoicesThatMustBeMadeAreRefusedUnmade)
{
    // The rank correlation without either coefficient.
    ExpectRefusal(2, IDD_VARS_RANK_CORRELATION, [](HWND d) {
        Type(d, IDC_VARS_NAME_1, u"Weight");
        Type(d, IDC_VARS_NAME_2, u"Height");
        // Both boxes are clicked off, whatever the set-up checked. The balloon stands on the first
        // of the two.
        Click(d, IDC_VARS_BOX_7040, false);
        Click(d, IDC_VARS_BOX_7041, false);
    }, {IDC_VARS_BOX_7040, IDS_VARS_NO_RANK_CORRELATION});
    // The regression without an equation.
    ExpectRefusal(5, IDD_VARS_REGRESSION, [](HWND d) {
        Type(d, IDC_VARS_NAME_1, u"Weight");
        Type(d, IDC_VARS_NAME_2, u"Height");
        // The five equation buttons are cleared without a click, a state that a user's click on a
        // radio button would not produce. The balloon goes to 7102, not to the first button.
        for (int id = IDC_VARS_RADIO_7101; id <= IDC_VARS_RADIO_7105; ++id) CheckDlgButton(d, id, BST_UNCHECKED);
    }, {IDC_VARS_RADIO_7102, IDS_VARS_NO_EQUATION});
}

TEST_F(VariablesCommands, RefusedOkLeavesTrimmedTextsAndReadValuesInTheRecord)
{
    // The record starts with another name, so finding "Weight" there at the end shows that the
    // refused OK wrote it.
    SetDialogText(F::Name1, WideView(u"Group"));
    const int32_t answer = Run(1, IDD_VARS_CORRELATION, [](HWND d) {
        Type(d, IDC_VARS_NAME_1, u"  Weight ");
        Type(d, IDC_VARS_NAME_2, u" weight");
        Type(d, IDC_VARS_CRITERION, u"  Group=1 ");
        Click(d, IDC_VARS_BOX_7041, true);
        // Refused because both entries are the same variable once the blanks are cut and case is
        // ignored.
        PressOk(d);
        EXPECT_TRUE(TakeBalloon(d, IDC_VARS_NAME_1, IDS_VARS_SAME_VARIABLE).matches);
        // The fields show what the check made of them.
        EXPECT_EQ(ItemText(d, IDC_VARS_NAME_1), u"Weight");
        // Trimming removes the blanks but keeps the case as typed, although the comparison ignored
        // it.
        EXPECT_EQ(ItemText(d, IDC_VARS_NAME_2), u"weight");
        EXPECT_EQ(ItemText(d, IDC_VARS_CRITERION), u"Group=1");
    }, false);
    EXPECT_EQ(answer, 0);
    // Cancel after the refusal keeps what OK read.
    EXPECT_EQ(RecordText(F::Name1), u"Weight");
    EXPECT_EQ(RecordText(F::Name9), u"Group=1");
    // Flag 2 comes from box 7041, so the read-back covers the boxes as well as the texts, even
    // when the names are refused.
    EXPECT_EQ(GetDialogFlag(F::Flag(2)), 1);
}

// Two dialogs are nested here: the OK pressed inside the first opens the problem dialog, which has
// to be answered before PressOk returns.
TEST_F(VariablesCommands, AnExpressionThatDoesNotCompileOpensTheProblemDialog)
{
    SetDialogInt(F::DialogKind, 1);
    QvAnswerDialog(IDD_VARS_CORRELATION);
    Inside([](HWND d) {
        Type(d, IDC_VARS_NAME_1, u"Weight+");
        Type(d, IDC_VARS_NAME_2, u"Height");
        PressOk(d);
        // An expression that does not compile is reported by the problem dialog alone, with no
        // balloon beside it.
        EXPECT_EQ(qvtest::FindBalloon(), nullptr);
        EXPECT_TRUE(IsWindow(d)) << "the dialog stays";
    });
    // This Cancel belongs to the variables dialog. It is played after the problem dialog has
    // closed, although it is queued before that dialog's answers.
    QvAnswerCancel();
    // Corrected in the problem dialog: the field shows the correction and
    // the next OK checks it again.
    QvAnswerDialog(IDD_EXPRESSION_PROBLEM);
    QvAnswerSetText(IDC_EXPRESSION_PROBLEM_TEXT, u"Weight+1");
    QvAnswerPress(IDOK);
    // The answer is 0 because OK is not pressed again after the correction, yet the corrected text
    // has reached the record.
    EXPECT_EQ(RunDialog(nullptr, VariablesDialogProc, IDD_VARS_CORRELATION, 0, 0), 0);
    EXPECT_EQ(RecordText(F::Name1), u"Weight+1");
}

// The entry for automatic weights is accepted exactly as kAutoWeightEntry spells it. In small
// letters it is treated as an expression and fails to compile. Blanks alone count as no weight,
// and a plain variable is accepted.
TEST_F(VariablesCommands, TheWeightsEntryIsComparedWithCase)
{
    const struct {
        const char16_t* weight;
        bool problemDialog;
    } cases[] = {{kAutoWeightEntry, false}, {u"*** autoweight 1/sd^2 ***", true}, {u"  ", false}, {u"Group", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        InitProcedureOptions();
        // An equation has to be chosen or OK would be refused before the weights matter. Flag 4
        // goes with it, since without it the first form is greyed and the choice moves to the
        // second.
        SetDialogInt(F::Choice, 1);
        SetDialogFlag(F::Flag(4), 1);
        if (c.problemDialog) {
            // Queued ahead of the regression dialog's own answers, although it opens later and
            // from within that dialog.
            QvAnswerDialog(IDD_EXPRESSION_PROBLEM);
            QvAnswerCancel();
        }
        const int32_t answer = Run(5, IDD_VARS_REGRESSION, [&](HWND d) {
            Type(d, IDC_VARS_NAME_1, u"Weight");
            Type(d, IDC_VARS_NAME_2, u"Height");
            Type(d, IDC_VARS_NAME_3, c.weight);
            // The unsound row presses OK here and then ends by Cancel. The others are accepted by
            // the OK that Run queues.
            if (c.problemDialog) PressOk(d);
        }, !c.problemDialog);
        EXPECT_EQ(answer, c.problemDialog ? 0 : 1);
        QvClearDialogAnswers();
    }
}

// --- kinds whose fields are made in the correlation template ---

TEST_F(VariablesCommands, SignificanceLevelFollowsThePostHocSwitch)
{
    // With the switch off, the rows accept 0.001, 0.05 and 0.2 and refuse 0.0005 and 0.5, so both
    // ends of the range belong to it. With it on, 0.0005 and 0.5 pass while 0 and 1 are refused,
    // so the ends are outside. A value such as 1e400, too large for a double, gets the message
    // about the range; "nan", a word and an empty edit get the one about not being a number.
    const struct {
        const char16_t* text;
        bool userAlpha;
        uint32_t refusal; // 0: accepted
    } cases[] = {
        {u"0.05", false, 0},
        {u"0.5", false, IDS_VARS_ALPHA_RANGE},
        {u"0.5", true, 0},
        {u"0.0005", false, IDS_VARS_ALPHA_RANGE},
        {u"0.0005", true, 0},
        {u"0.001", false, 0},
        {u"0.2", false, 0},
        {u"1", true, IDS_VARS_ALPHA_USER},
        {u"0", true, IDS_VARS_ALPHA_USER},
        {u"0", false, IDS_VARS_ALPHA_RANGE},
        {u"1e400", true, IDS_VARS_ALPHA_USER},
        {u"1e400", false, IDS_VARS_ALPHA_RANGE},
        {u"nan", true, IDS_PROC_NOT_A_NUMBER},
        {u"five", false, IDS_PROC_NOT_A_NUMBER},
        {u"", true, IDS_PROC_NOT_A_NUMBER},
    };
    for (int32_t kind : {7, 9}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " case " << (&c - cases));
            InitProcedureOptions();
            // Set before the dialog opens, because the switch decides both the range and the
            // string of the refusal.
            PostHocUserAlpha = c.userAlpha;
            ExpectRefusal(kind, kind == 7 ? IDD_VARS_ANOVA : IDD_VARS_KRUSKAL_WALLIS, [&](HWND d) {
                Type(d, IDC_VARS_NAME_1, u"Weight");
                Type(d, IDC_VARS_NAME_2, u"Group");
                Type(d, 8571, c.text);
            }, c.refusal ? Refusal{8571, c.refusal} : Refusal{});
            QvClearDialogAnswers();
        }
    }
}

TEST_F(VariablesCommands, LaterKindsRefuseTheirOwnEntries)
{
    // A row types just the controls it lists. A plotted range needs its end above its start: 5 to
    // 5 is refused like 3 to 2, with the balloon on the end. A coefficient of variation lies
    // strictly between 0 and 100, so 99.5 passes and 100 does not. An emptied 7007 is refused, but
    // the row that names a variable in 7095 and types nothing in 7007 is accepted.
    const struct {
        int32_t kind;
        std::vector<std::pair<int, const char16_t*>> typed; // edits made and filled
        Refusal refusal;
    } cases[] = {
        // Several variables: two are needed, the first empty one is named.
        {16, {{7092, u"Weight"}}, {7093, IDS_VARS_NEED_TWO_VARIABLES}},
        {16, {{7092, u"Weight"}, {7094, u"Height"}, {7098, u""}}, {7098, IDS_VARS_NEED_CLASSIFICATION}},
        {16, {{7092, u"Weight"}, {7094, u"Height"}, {7098, u"Group"}}, {}},
        // The function plot: a function, then a range that is not empty.
        {48, {{7094, u""}, {7044, u"0"}, {7045, u"1"}}, {7092, IDS_VARS_NO_FUNCTION}},
        {48, {{7092, u"x^2"}, {7044, u"5"}, {7045, u"5"}}, {7045, IDS_VARS_RANGE_EMPTY}},
        {48, {{7092, u"x^2"}, {7044, u"0"}, {7045, u"four"}}, {7045, IDS_PROC_NOT_A_NUMBER}},
        {48, {{7093, u"x+"}, {7044, u"0"}, {7045, u"1"}}, {7093, IDS_VARS_NOT_A_FUNCTION}},
        {48, {{7092, u"x^2"}, {7044, u"0"}, {7045, u"1"}, {7128, u"3"}, {7129, u"2"}}, {7129, IDS_VARS_RANGE_EMPTY}},
        {48, {{7092, u"x^2"}, {7044, u"0"}, {7045, u"1"}, {7128, u"0"}, {7129, u"2"}}, {}},
        // Deming regression: a coefficient of variation is a percentage.
        {32, {{7092, u"Weight"}, {7093, u"Height"}, {7007, u"150"}, {7010, u"5"}}, {7007, IDS_VARS_CV_RANGE}},
        {32, {{7092, u"Weight"}, {7093, u"Height"}, {7007, u"0"}, {7010, u"5"}}, {7007, IDS_VARS_CV_RANGE}},
        {32, {{7092, u"Weight"}, {7093, u"Height"}, {7007, u"1e400"}, {7010, u"5"}}, {7007, IDS_VARS_CV_RANGE}},
        {32, {{7092, u"Weight"}, {7093, u"Height"}, {7007, u""}, {7010, u"5"}}, {7007, IDS_VARS_NEED_CV}},
        {32, {{7092, u"Weight"}, {7093, u"Height"}, {7007, u"5"}, {7010, u"100"}}, {7010, IDS_VARS_CV_RANGE}},
        {32, {{7092, u"Weight"}, {7093, u"Height"}, {7095, u"Group"}, {7010, u"5"}}, {}},
        {32, {{7092, u"Weight"}, {7093, u"Height"}, {7094, u"height"}, {7007, u"5"}}, {7094, IDS_VARS_SAME_VARIABLE}},
        {32, {{7092, u"Weight"}, {7093, u"Height"}, {7007, u"5"}, {7010, u"99.5"}}, {}},
        // Mountain plot: one of the two other fields.
        {25, {{7092, u"Weight"}, {7093, u""}, {7094, u" "}}, {7093, IDS_VARS_NEED_METHOD_2}},
        {25, {{7092, u"Weight"}, {7093, u""}, {7094, u"Height"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " case " << (&c - cases));
        InitProcedureOptions();
        // The last branch stands for kind 25, the one kind of the table not named before it. A row
        // of a new kind needs its own branch or it would open the mountain plot's template.
        const UINT templateId = c.kind == 16   ? IDD_VARS_ROC_COMPARISON
                                : c.kind == 48 ? IDD_VARS_FUNCTION_PLOT
                                : c.kind == 32 ? IDD_VARS_DEMING
                                               : IDD_VARS_MOUNTAIN;
        ExpectRefusal(c.kind, templateId, [&](HWND d) {
            for (const auto& [id, text] : c.typed) Type(d, id, text);
        }, c.refusal);
        QvClearDialogAnswers();
    }
}

// The ROC curve's prevalence and costs, and the criterion plot's
// prevalences: given, and percentages strictly between 0 and 100.
TEST_F(VariablesCommands, RocAndCriterionPlotNumbersFollowTheirChoices)
{
    // The four costs stand in 7045, 7128, 7129 and 7130. The outer two must differ, and so must
    // the inner two. The costs 1, 3, 2, 4 are refused because 1 - 4 is negative and 3 - 2
    // positive, while 1, 2, 3, 4 give two negative differences and pass. In kind 35 an empty
    // prevalence is refused with 7050 checked but accepted when 7051 is checked too.
    const struct {
        int32_t kind;
        std::vector<int> checked;
        std::vector<std::pair<int, const char16_t*>> typed;
        Refusal refusal;
    } cases[] = {
        {17, {8583}, {{7044, u"150"}}, {}}, // no costs: the edits are not read
        {17, {8585}, {{7044, u""}}, {7044, IDS_VARS_NEED_PREVALENCE}},
        {17, {8585}, {{7044, u"100"}}, {7044, IDS_VARS_PREVALENCE_RANGE}},
        {17, {8585}, {{7044, u"1e400"}}, {7044, IDS_VARS_PREVALENCE_RANGE}},
        {17, {8585}, {{7044, u"0"}}, {7044, IDS_VARS_PREVALENCE_RANGE}},
        {17, {8585}, {{7044, u"12.5"}}, {}},
        {17, {8584, 7157}, {{7045, u""}, {7128, u"2"}, {7129, u"3"}, {7130, u"4"}}, {7045, IDS_VARS_NEED_COST_1}},
        {17, {8584, 7157}, {{7045, u"1"}, {7128, u"2"}, {7129, u"3"}, {7130, u""}}, {7130, IDS_VARS_NEED_COST_4}},
        {17, {8584, 7157}, {{7045, u"1"}, {7128, u"2"}, {7129, u"3"}, {7130, u"1"}}, {7045, IDS_VARS_COSTS_EQUAL_1}},
        {17, {8584, 7157}, {{7045, u"1"}, {7128, u"2"}, {7129, u"2"}, {7130, u"4"}}, {7128, IDS_VARS_COSTS_EQUAL_2}},
        {17, {8584, 7157}, {{7045, u"1"}, {7128, u"3"}, {7129, u"2"}, {7130, u"4"}}, {7130, IDS_VARS_COSTS_ORDER_1}},
        {17, {8584, 7157}, {{7045, u"1"}, {7128, u"2"}, {7129, u"3"}, {7130, u"4"}}, {}},
        {17, {8584}, {{7045, u""}}, {}}, // costs without the cost ratio's box
        {35, {7041}, {{7045, u""}, {7128, u"1"}, {7044, u"5"}}, {7045, IDS_VARS_NEED_COST_1}},
        {35, {7041, 7050}, {{7045, u"0"}, {7128, u"1"}, {7044, u"5"}}, {7045, IDS_ERROR_1}},
        {35, {7041, 7050}, {{7045, u"2"}, {7128, u"1"}, {7044, u""}}, {7044, IDS_VARS_NEED_PREVALENCE}},
        {35, {7041, 7050, 7051}, {{7045, u"2"}, {7128, u"1"}, {7044, u""}}, {}},
        {35, {7042}, {{7131, u"101"}}, {7131, IDS_VARS_PREVALENCE_RANGE}},
        {35, {7042}, {{7132, u"20"}}, {}},
        {35, {7040}, {}, {}}, // the criterion values alone need nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " case " << (&c - cases));
        InitProcedureOptions();
        ExpectRefusal(c.kind, c.kind == 17 ? IDD_VARS_ROC_CURVE : IDD_VARS_CRITERION_PLOT, [&](HWND d) {
            Type(d, IDC_VARS_NAME_1, u"Weight");
            Type(d, IDC_VARS_NAME_7, u"Group");
            // Clears what the set-up checked, so that the row's own choices are the ones in force.
            // The two templates do not have the same controls, hence the test for each id.
            for (int id : {7040, 7041, 7042, 7043, 7050, 7051, 7157, 7381, 8583, 8584, 8585})
                if (GetDlgItem(d, id)) CheckDlgButton(d, id, BST_UNCHECKED);
            // The edits are emptied for the same reason: a number shown by the set-up could
            // satisfy a check that the row expects to fail.
            for (int id : {7044, 7045, 7128, 7129, 7130, 7131, 7132, 7133})
                if (GetDlgItem(d, id)) Type(d, id, u"");
            // No click is sent, so the row tests what OK reads from the boxes and not how the
            // dialog reacts to a click.
            for (int id : c.checked) CheckDlgButton(d, id, BST_CHECKED);
            for (const auto& [id, text] : c.typed) Type(d, id, text);
        }, c.refusal);
        QvClearDialogAnswers();
    }
}

// A global because the service below is a lambda without captures, which cannot reach a local
// variable of the test.
std::vector<std::u16string> g_typedEquations;

TEST_F(VariablesCommands, AcceptedFunctionsGoToTheHistoryFirstFunctionInFront)
{
    // Each reported function goes in front of the earlier ones, as in a list with the newest
    // first. The expected order therefore means that sin(x) was reported before x^2.
    SetTypedEquationServices({[](WideView text) { g_typedEquations.insert(g_typedEquations.begin(), std::u16string(text.view())); }});
    g_typedEquations.clear();
    const int32_t answer = Run(48, IDD_VARS_FUNCTION_PLOT, [](HWND d) {
        Type(d, IDC_VARS_NAME_1, u" x^2 ");
        // The second field stays empty, so the case also shows that a gap between the functions is
        // passed over.
        Type(d, IDC_VARS_NAME_3, u"sin(x)");
        Type(d, IDC_VARS_NUMBER_7044, u"0");
        Type(d, IDC_VARS_NUMBER_7045, u"1");
        CheckDlgButton(d, IDC_VARS_BOX_7049, BST_CHECKED);
    }, true);
    // The service is taken away before the checks, so that a failure does not leave it in place
    // for later tests.
    SetTypedEquationServices({});
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(g_typedEquations, (std::vector<std::u16string>{u"x^2", u"sin(x)"}));
    EXPECT_EQ(GetDialogFlag(F::Flag(1)), 1);
    // The end of the range typed in 7045 is stored as the second value.
    EXPECT_EQ(GetDialogReal(F::Value(2)), 1.0);
}

// --- the survival kind's timer ---

TEST_F(VariablesCommands, TimerEnablesTheTimeBoxWithinATenthOfASecond)
{
    // The test moves the clock itself, so the timer falls due at known moments and the case does
    // not wait in real time.
    QvSetTestClock(1000000, nullptr);
    // Moving the clock is not enough: the timer's message must also be taken from the queue and
    // dispatched before the dialog can act on it.
    auto pump = [](ULONGLONG ms) {
        QvAdvanceTestClock(ms);
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    };
    const int32_t answer = Run(13, IDD_VARS_SURVIVAL, [&](HWND d) {
        EXPECT_NE(GetDialogInt(F::DialogTimer), 0);
        Type(d, 7099, u"");
        pump(kVariablesDialogTimerMs);
        EXPECT_FALSE(IsEnabled(d, IDC_VARS_BOX_7040)) << "no text, no box";
        Type(d, 7099, u"Group=1");
        // The previous pump ended on a full period, so half a period stays short of the next tick
        // and the second half reaches it. This needs an even period, as the halves are whole
        // numbers.
        pump(kVariablesDialogTimerMs / 2);
        EXPECT_FALSE(IsEnabled(d, IDC_VARS_BOX_7040)) << "not before the timer";
        pump(kVariablesDialogTimerMs / 2);
        EXPECT_TRUE(IsEnabled(d, IDC_VARS_BOX_7040));
        // The same tick that enables the box has copied the text into the record.
        EXPECT_EQ(RecordText(F::Name10), u"Group=1");
        Type(d, 7099, u"");
        pump(kVariablesDialogTimerMs);
        EXPECT_FALSE(IsEnabled(d, IDC_VARS_BOX_7040));
    }, false);
    QvReleaseTestClock();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(GetDialogInt(F::DialogTimer), 0) << "the timer ends with the dialog";

    // Other kinds run no timer.
    Run(1, IDD_VARS_CORRELATION, [](HWND) { EXPECT_EQ(GetDialogInt(F::DialogTimer), 0); }, false);
}

// --- the buttons of the sub-dialogs ---

TEST_F(VariablesCommands, StatusLinkFollowsTheClassificationFieldAndDefinesItsCodes)
{
    // The answers for the define-status dialog are prepared first; the click on 8587 near the end
    // of the other dialog's call is what opens it.
    QvAnswerDialog(IDD_DEFINE_STATUS);
    Inside([](HWND d) {
        EXPECT_EQ(ItemText(d, IDC_STATUS_NAME).find(u"Group") != std::u16string::npos, true);
    });
    QvAnswerSetText(IDC_STATUS_POSITIVE_FIRST, u"2");
    QvAnswerSetText(IDC_STATUS_NEGATIVE_FIRST, u"7");
    QvAnswerPress(IDOK);
    Run(16, IDD_VARS_ROC_COMPARISON, [&](HWND d) {
        // Greyed by hand first, so that finding it enabled afterwards proves that the notification
        // did it.
        EnableWindow(GetDlgItem(d, 8587), FALSE);
        Type(d, 7098, u"Group");
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(7098, CBN_EDITCHANGE), 0);
        EXPECT_TRUE(IsEnabled(d, 8587));
        Type(d, 7098, u"");
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(7098, CBN_EDITCHANGE), 0);
        EXPECT_FALSE(IsEnabled(d, 8587));
        // The selection of the list decides on a list change, even before
        // the edit shows it.
        SendDlgItemMessageW(d, 7098, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Group"));
        // The list has a selection while the edit is emptied, so the link can be enabled only from
        // the selection.
        SendDlgItemMessageW(d, 7098, CB_SETCURSEL, 0, 0);
        Type(d, 7098, u"");
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(7098, CBN_SELCHANGE), 0);
        EXPECT_TRUE(IsEnabled(d, 8587));
        // Not the status field of this kind: nothing.
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDC_VARS_NAME_2, CBN_EDITCHANGE), 0);
        EXPECT_TRUE(IsEnabled(d, 8587));
        // The name is typed again because the edit was emptied above, and the status dialog is
        // expected to show it.
        Type(d, 7098, u"Group");
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(8587, BN_CLICKED), 0);
    }, false);
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "the define-status dialog opened";
    // The codes typed in the dialog are in the record's status
    // properties: 2 positive, 7 negative.
    uint32_t width = 0;
    // The properties are read as raw bytes of the record. They are there although the outer dialog
    // was cancelled, since the status dialog's own OK stored them.
    const uint8_t* block = OptionBlock(ProcedureOptions, F::StatusProperties, width);
    ASSERT_NE(block, nullptr);
    VariableProperties properties{};
    // Copies the smaller of the two sizes, so neither the block nor the structure is overrun.
    std::memcpy(&properties, block, sizeof(properties) < width ? sizeof(properties) : width);
    // An assertion that ends the test, because the entries compared next are meaningful only if
    // both exist.
    ASSERT_EQ(properties.numericCount, 2u);
    EXPECT_EQ(properties.numericCodes[0], 2.0);
    EXPECT_EQ(properties.numericFlags[0], 1);
    EXPECT_EQ(properties.numericCodes[1], 7.0);
    EXPECT_EQ(properties.numericFlags[1], 0);
    EXPECT_EQ(g_helpId, 7) << "the dialog's help id is back";
}

TEST_F(VariablesCommands, SubgroupButtonSetsTheSubgroupVariable)
{
    QvAnswerDialog(IDD_SUBGROUP_VARIABLE);
    QvAnswerSetText(7038, u"Group");
    QvAnswerPress(IDOK);
    Run(3, IDD_VARS_SCATTER, [](HWND d) {
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(7332, BN_CLICKED), 0);
    }, false);
    // The subgroup dialog's OK writes the name to the record itself, so cancelling the outer
    // dialog does not take it back.
    EXPECT_EQ(RecordText(F::Name11), u"Group");
}

TEST_F(VariablesCommands, BootstrapButtonOfPassingBablokKeepsTheHelpId)
{
    // A value set by the test, so that any change left behind by the sub-dialog would show.
    g_helpId = 198;
    QvAnswerDialog(IDD_PASSING_BABLOK_BOOTSTRAP);
    QvAnswerCancel();
    Run(18, IDD_VARS_PASSING_BABLOK, [](HWND d) {
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(8560, BN_CLICKED), 0);
    }, false);
    EXPECT_EQ(g_helpId, 198);
    // In a kind without the button's sub-dialog nothing opens.
    Run(1, IDD_VARS_CORRELATION, [](HWND d) {
        // The correlation template has no such button. It is made here to send the same command to
        // a kind that has nothing to open for it.
        Add(d, 8560, WC_BUTTONW);
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(8560, BN_CLICKED), 0);
    }, false);
}

// --- the re-run from the recent-commands list ---

TEST_F(VariablesCommands, RerunOpensWithTheSnapshotAndARefusalStillChecks)
{
    // The two names differ in case alone, so the first OK is refused and the checks are seen to
    // run on recalled values too.
    SetDialogText(F::Name1, WideView(u"Weight"));
    SetDialogText(F::Name(2), WideView(u"weight"));
    // Choice 3 stands for both coefficients, which shows as two checked boxes.
    SetDialogInt(F::Choice, 3);
    // While this is set the record counts and the caller's entries do not: "Group" below is never
    // shown and is overwritten by the accepted name.
    g_recalling = true;
    WCHAR names[11][kNameCapacity] = {};
    VariablesDialogEntries entries;
    // The entries hold views of these local arrays, which must therefore outlive the run.
    for (int i = 0; i < 11; ++i) entries.Names[i] = WideSpan(names[i]);
    CopyString(WideSpan(names[0]), WideView(u"Group"));
    QvAnswerDialog(IDD_VARS_RANK_CORRELATION);
    Inside([](HWND d) {
        EXPECT_EQ(ItemText(d, IDC_VARS_NAME_2), u"weight");
        EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7040));
        EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7041));
        PressOk(d);
        EXPECT_TRUE(TakeBalloon(d, IDC_VARS_NAME_1, IDS_VARS_SAME_VARIABLE).matches);
        // Corrects the refused name, so that the OK queued after this call is accepted.
        Type(d, IDC_VARS_NAME_2, u"Height");
    });
    QvAnswerPress(IDOK);
    EXPECT_TRUE(RunVariablesDialog(2, entries));
    EXPECT_EQ(std::u16string(names[0]), u"Weight");
    EXPECT_EQ(std::u16string(names[1]), u"Height");
    EXPECT_EQ(entries.Choice, 3);
    EXPECT_FALSE(g_recalling);
}

} // namespace
} // namespace framework_test
