// The quantile and random group tools and the user-defined groups on a
// worksheet, their dialogs driven through the test hook.
#include <map>

#include "app/formula/random_numbers.h"
#include "app/worksheet/group_tools.h"
#include "app/worksheet/user_groups.h"
#include "platform/controls.h"
#include "tests/app/worksheet/tool_run_fixture.h"
#include "lang/base_ids.h"
#include "lang/worksheet_ids.h"

namespace worksheet_test {
namespace {

// The quantile and random tools are answered through the same four controls, so one helper serves
// both. Answers are queued before the tool is called and used up while its dialog is open, so a
// test must lay out the whole conversation first.
class GroupTools : public ToolRunTest {
protected:
    // A test may have put its own source of uniform numbers in place; it is taken out here so that
    // later tests do not draw from it.
    void TearDown() override
    {
        SetUniformSourceForTesting(nullptr);
        ToolRunTest::TearDown();
    }
    // Queues the texts but not the press of OK, which each test adds itself. The views are copied
    // into strings because a view need not end in a zero, and the hook takes a bare pointer.
    static void AcceptGroups(UINT templateId, std::u16string_view variable, std::u16string_view groups,
                             std::u16string_view filter = u"")
    {
        QvAnswerDialog(templateId);
        QvAnswerSetText(kToolVariableCombo, std::u16string(variable).c_str());
        QvAnswerSetText(kToolFilterCombo, std::u16string(filter).c_str());
        QvAnswerSetText(kToolHeaderEdit, u"G");
        QvAnswerSetText(kToolWholeNumberEdit, std::u16string(groups).c_str());
    }
};

// Worked case: for 1 to 10 in four groups the type 5 cut points are 3, 5.5 and 8. The values 3 and
// 8 equal a cut point and go into the lower group, which gives sizes 3, 2, 3 and 2 rather than the
// most even split.
TEST_F(GroupTools, QuantileGroupsPutEqualValuesTogetherAndCutPointsIntoTheLowerGroup)
{
    // findInterval(x, quantile(x, seq_len(k - 1) / k, type = 5), left.open = TRUE) + 1
    const std::vector<double> ties = {3.5, 1, 2, 2, 7, 7, 7, 4, 10, 2, 5, 6};
    // Ties can leave a group empty. With seven groups the first two cut points of the tied data
    // are both 2, so every 2 lands in group 1 and group 2 does not occur; group 6 is lost to the
    // 7s in the same way.
    struct {
        std::vector<double> x;
        std::u16string k;
        std::vector<double> groups;
    } const cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, u"4", {1, 1, 1, 2, 2, 3, 3, 3, 4, 4}},
        {{1, 1, 1, 1, 2}, u"2", {1, 1, 1, 1, 2}},
        {ties, u"1", std::vector<double>(12, 1)},
        {ties, u"3", {2, 1, 1, 1, 3, 3, 3, 2, 3, 1, 2, 2}},
        {ties, u"5", {2, 1, 1, 1, 4, 4, 4, 3, 5, 1, 3, 4}},
        {ties, u"7", {3, 1, 1, 1, 5, 5, 5, 4, 7, 1, 4, 5}},
        {{0.25, -1.5, 0.25, 8, -1.5, 0.25, 3}, u"3", {2, 1, 2, 3, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh sheet: the results are read from column 1, and exactly one
        // recorded step is expected.
        Restart();
        Column(0, u"X", c.x);
        AcceptGroups(IDD_GROUPS_FROM_QUANTILES, u"X", c.k);
        QvAnswerPress(IDOK);
        ASSERT_TRUE(CreateGroupsFromQuantiles());
        const int32_t n = static_cast<int32_t>(c.x.size());
        EXPECT_EQ(Values(1, 1, n), c.groups);
        EXPECT_EQ(Decimals(1, 1), 0);
        EXPECT_EQ(Entered(1, 0), u"G");
        ASSERT_EQ(Record().steps.size(), 1u);
        EXPECT_EQ(Record().steps[0].operation, 2);
        // The accepted number is kept in the tool options. Narrowing the characters one by one
        // loses nothing because the strings hold only digits.
        EXPECT_EQ(ToolOptions.GroupCount, std::stoi(std::string(c.k.begin(), c.k.end())));
    }
}

// The draws are not fixed here, so only the group sizes are compared, not which row got which
// group. Ten cases in three groups give 4, 3 and 3, the extra case going to group 1; three cases
// in five groups leave groups 4 and 5 out of the map altogether.
TEST_F(GroupTools, RandomGroupsHaveSizesThatDifferByAtMostOne)
{
    struct {
        int32_t cases;
        std::u16string k;
        std::map<double, int> sizes;
    } const cases[] = {
        {10, u"3", {{1, 4}, {2, 3}, {3, 3}}},
        {3, u"5", {{1, 1}, {2, 1}, {3, 1}}},
    };
    for (const auto& c : cases) {
        Restart();
        std::vector<double> values;
        for (int32_t i = 1; i <= c.cases; ++i) values.push_back(i);
        Column(0, u"X", values);
        AcceptGroups(IDD_RANDOM_GROUPS, u"X", c.k);
        QvAnswerPress(IDOK);
        ASSERT_TRUE(CreateRandomGroups());
        std::map<double, int> sizes;
        for (double g : Values(1, 1, c.cases)) sizes[g]++;
        EXPECT_EQ(sizes, c.sizes) << c.cases;
        ASSERT_EQ(Record().steps.size(), 1u);
    }
}

TEST_F(GroupTools, RandomGroupsFollowTheKeysAndTakeRowsWithTexts)
{
    // Keys that fall with each draw: the three sorts reverse the dealt
    // groups 1, 2, 3, 1 three times, which leaves them reversed.
    static double next = 1.0;
    // The initialiser of a static runs only once, so a repeated run of the test in one process
    // would otherwise go on from the last key.
    next = 1.0;
    // The variable is static so that the lambda can change it without a capture. The first draw is
    // 0.99, and each later one is 0.01 lower.
    SetUniformSourceForTesting([] { return next -= 0.01; });
    Text(0, 0, u"X");
    Text(0, 1, u"a");
    Number(0, 2, 5);
    Text(0, 3, u"b");
    Number(0, 4, 7);
    Number(0, 5, 1); // fails the filter
    // The filter column: rows 1 to 4 pass F=1, row 5 does not.
    Number(2, 1, 1), Number(2, 2, 1), Number(2, 3, 1), Number(2, 4, 1), Number(2, 5, 0);
    Text(2, 0, u"F");
    // Already in the target column, in the row that the filter leaves out; it has to survive the
    // run.
    Number(1, 5, 42);
    QvAnswerDialog(IDD_RANDOM_GROUPS);
    // Column 1 is not empty because of the 42, so the restriction to empty columns is lifted
    // before that column is chosen as the target.
    QvAnswerSetCheck(kToolEmptyOnlyCheck, BST_UNCHECKED);
    QvAnswerChooseItem(kToolTargetCombo, 1);
    QvAnswerSetCheck(kToolClearFirstCheck, BST_UNCHECKED);
    QvAnswerSetText(kToolVariableCombo, u"X");
    QvAnswerSetText(kToolFilterCombo, u"F=1");
    QvAnswerSetText(kToolWholeNumberEdit, u"3");
    QvAnswerPress(IDOK);
    ASSERT_TRUE(CreateRandomGroups());
    // The dealt 1, 2, 3, 1 reversed is 1, 3, 2, 1. Rows 1 and 3 hold texts and still get a group;
    // row 5 keeps its 42.
    EXPECT_EQ(Values(1, 1, 5), (std::vector<double>{1, 3, 2, 1, 42}));
}

// Two ways to fail after OK: a single value is too few and brings a message, while a read stopped
// by stopAfter ends the tool with no message expected. In both the sheet, the steps and the
// modified count must stay as they were.
TEST_F(GroupTools, TooFewCasesAndAStoppedReadChangeNothing)
{
    struct {
        bool (*tool)();
        UINT templateId;
        int32_t stopAfter;
        bool message;
    } const cases[] = {
        {CreateGroupsFromQuantiles, IDD_GROUPS_FROM_QUANTILES, -1, true},
        {CreateRandomGroups, IDD_RANDOM_GROUPS, -1, true},
        {CreateGroupsFromQuantiles, IDD_GROUPS_FROM_QUANTILES, 3, false},
    };
    for (const auto& c : cases) {
        Restart();
        if (c.message) Column(0, u"X", {4});
        else Column(0, u"X", {4, 5, 6, 7, 8});
        Statistics().stopAfter = c.stopAfter;
        const Snapshot before = Snap();
        const int modified = Record().modifiedTrue;
        AcceptGroups(c.templateId, u"X", u"2");
        QvAnswerPress(IDOK);
        std::u16string shown;
        // Has to be arranged before the tool runs, since the box opens and closes inside that
        // call.
        if (c.message) CaptureMessageBox(shown);
        EXPECT_FALSE(c.tool());
        if (c.message) {
            EXPECT_NE(shown.find(qvtest::UiText(IDS_NO_USABLE_DATA)), std::u16string::npos);
        }
        // Nothing left in the queue shows that the dialog did open and took its answers, so the
        // failure came after it and not before.
        EXPECT_EQ(QvPendingDialogAnswers(), 0u);
        EXPECT_EQ(Snap(), before);
        EXPECT_TRUE(Record().steps.empty());
        EXPECT_EQ(Record().modifiedTrue, modified);
    }
}

TEST_F(GroupTools, ANumberOfGroupsOutside1To100IsRefused)
{
    // Just below and just above the range, a fraction, an empty box and a word.
    for (const char16_t* groups : {u"0", u"101", u"2.5", u"", u"many"}) {
        for (UINT templateId : {IDD_GROUPS_FROM_QUANTILES, IDD_RANDOM_GROUPS}) {
            Restart();
            Column(0, u"X", {1, 2, 3});
            const Snapshot before = Snap();
            const int modified = Record().modifiedTrue;
            AcceptGroups(templateId, u"X", groups);
            QvAnswerPress(IDOK);
            Refusal refusal;
            // Queued after the press of OK, so it sees what that press led to: the dialog still
            // open, with a balloon.
            NoteRefusal(refusal);
            EXPECT_FALSE(templateId == IDD_RANDOM_GROUPS ? CreateRandomGroups() : CreateGroupsFromQuantiles());
            EXPECT_TRUE(refusal.open && refusal.balloon);
            EXPECT_EQ(Snap(), before);
            EXPECT_TRUE(Record().steps.empty());
            EXPECT_EQ(Record().modifiedTrue, modified) << "a refusal leaves the document unmodified";
        }
    }
    // 100 is the largest accepted.
    Restart();
    // Three cases are fewer than the hundred groups asked for, and that alone is no reason to
    // refuse.
    Column(0, u"X", {1, 2, 3});
    AcceptGroups(IDD_GROUPS_FROM_QUANTILES, u"X", u"100");
    QvAnswerPress(IDOK);
    EXPECT_TRUE(CreateGroupsFromQuantiles());
}

// --- User-defined groups --------------------------------------------------

class UserGroups : public ToolRunTest {
protected:
    // One row of the dialog's rule table, as the test types it.
    struct Rule {
        std::u16string expression;
        int op; // index of the operator combo, -1 for none
        std::u16string value, code;
    };
    // Unlike AcceptGroups this also presses OK. Each row's controls are reached by adding the
    // row's index to the first row's id; rows past the given rules are left as the dialog shows
    // them.
    static void Accept(const std::vector<Rule>& rules, std::u16string_view other)
    {
        QvAnswerDialog(IDD_USER_GROUPS);
        QvAnswerSetText(kToolHeaderEdit, u"CODE");
        for (size_t i = 0; i < rules.size(); ++i) {
            const int id = static_cast<int>(i);
            QvAnswerSetText(IDC_RULE_EXPRESSION_FIRST + id, rules[i].expression.c_str());
            // With -1 the combo is not touched, so it keeps whatever it showed when the dialog
            // opened.
            if (rules[i].op >= 0) QvAnswerChooseItem(IDC_RULE_OPERATOR_FIRST + id, rules[i].op);
            QvAnswerSetText(IDC_RULE_VALUE_FIRST + id, rules[i].value.c_str());
            QvAnswerSetText(IDC_RULE_CODE_FIRST + id, rules[i].code.c_str());
        }
        QvAnswerSetText(IDC_RULE_OTHER_CODE, std::u16string(other).c_str());
        QvAnswerPress(IDOK);
    }
    // Reads the cells as entered text, so a number 1 and a text "1" look the same here; a test
    // that must tell them apart uses Value.
    static std::vector<std::u16string> Codes(int32_t column, int32_t first, int32_t last)
    {
        std::vector<std::u16string> out;
        for (int32_t r = first; r <= last; ++r) out.push_back(Entered(column, r));
        return out;
    }
};

TEST_F(UserGroups, TheFirstRuleThatHoldsGivesTheCode)
{
    // Below 65 code 1, below 80 code 2, else "high"; row 4 has no value.
    Column(0, u"SCORE", {50, 70, 90});
    // Leaves row 4 empty between used rows. The 65 tests the strict comparison: it is not below
    // 65, so the second rule gives it code 2.
    Number(0, 5, 65);
    // 50 satisfies both rules and gets 1, so the order of the rules decides.
    Accept({{u"SCORE", kRuleLess, u"65", u"1"}, {u"SCORE", kRuleLess, u"80", u"2"}}, u"high");
    ASSERT_TRUE(CreateUserDefinedGroups());
    EXPECT_EQ(Codes(1, 1, 5), (std::vector<std::u16string>{u"1", u"2", u"high", u"", u"2"}));
    EXPECT_EQ(Value(1, 1), 1.0) << "a numeric code is stored as a number";
    EXPECT_TRUE(std::isnan(Value(1, 3))) << "other codes are texts";
    EXPECT_EQ(Entered(1, 0), u"CODE");
    ASSERT_EQ(Record().steps.size(), 1u);
    EXPECT_EQ(Record().steps[0].operation, 2);
}

TEST_F(UserGroups, TextsCompareIgnoringCaseAndNeverWithNumbers)
{
    Text(0, 0, u"SEX");
    Text(0, 1, u"Male");
    Text(0, 2, u"MALE");
    Text(0, 3, u"female");
    Number(0, 4, 1);
    // The second rule's value reads as a number, so it matches the number in row 4, which the
    // first rule's text did not. "female" matches neither and gets the other code.
    Accept({{u"SEX", kRuleEqual, u"male", u"M"}, {u"SEX", kRuleEqual, u"1", u"one"}}, u"other");
    ASSERT_TRUE(CreateUserDefinedGroups());
    EXPECT_EQ(Codes(1, 1, 4), (std::vector<std::u16string>{u"M", u"M", u"other", u"one"}));
}

TEST_F(UserGroups, EachOperatorAndARuleWithoutOne)
{
    // x = 1, 2, 3 against the value 2 by each operator.
    const std::vector<std::vector<std::u16string>> expected = {
        {u"n", u"y", u"n"}, {u"y", u"n", u"n"}, {u"y", u"y", u"n"},
        {u"n", u"n", u"y"}, {u"n", u"y", u"y"}, {u"y", u"n", u"y"},
    };
    // The rows of the table follow the operator combo's order, so op serves both as the item to
    // choose and as the index of the expected codes. Without an operator the rule holds for no
    // row, and all get the other code.
    for (int op = -1; op < 6; ++op) {
        Restart();
        Column(0, u"X", {1, 2, 3});
        Accept({{u"X", op, u"2", u"y"}}, u"n");
        ASSERT_TRUE(CreateUserDefinedGroups());
        const std::vector<std::u16string> want = op < 0 ? std::vector<std::u16string>{u"n", u"n", u"n"}
                                                        : expected[static_cast<size_t>(op)];
        EXPECT_EQ(Codes(1, 1, 3), want) << op;
        EXPECT_EQ(ToolOptions.Rules[0].Operator, op);
    }
}

TEST_F(UserGroups, EveryRowUpToTheLastUsedOneIsWritten)
{
    Column(0, u"X", {1, 2});
    // One row longer than X, so the last used row is 3 and comes from the target column itself.
    Column(1, u"OLD", {9, 9, 9});
    QvAnswerDialog(IDD_USER_GROUPS);
    QvAnswerSetCheck(kToolEmptyOnlyCheck, BST_UNCHECKED);
    QvAnswerChooseItem(kToolTargetCombo, 1);
    QvAnswerSetText(IDC_RULE_EXPRESSION_FIRST, u"X");
    QvAnswerChooseItem(IDC_RULE_OPERATOR_FIRST, kRuleEqual);
    QvAnswerSetText(IDC_RULE_VALUE_FIRST, u"1");
    QvAnswerSetText(IDC_RULE_CODE_FIRST, u"one");
    QvAnswerSetText(IDC_RULE_OTHER_CODE, u"");
    QvAnswerPress(IDOK);
    ASSERT_TRUE(CreateUserDefinedGroups());
    // Row 2 gets the empty other code and row 3 has no value: both emptied.
    EXPECT_EQ(Codes(1, 1, 3), (std::vector<std::u16string>{u"one", u"", u""}));
    EXPECT_EQ(Entered(1, 0), u"OLD") << "the header box showed the column's header";
}

TEST_F(UserGroups, ReopeningTheDialogShowsEachRulesOperator)
{
    Column(0, u"X", {1, 2});
    // The middle rule is left blank to show that a gap keeps its place and the third rule does not
    // move up.
    Accept({{u"X", kRuleGreater, u"1", u"a"}, {u"X", -1, u"", u""}, {u"X", kRuleNotEqual, u"b", u"c"}}, u"");
    ASSERT_TRUE(CreateUserDefinedGroups());
    std::vector<int> shown;
    QvAnswerDialog(IDD_USER_GROUPS);
    // Runs while the second dialog is open. The lambda captures nothing, so the vector is handed
    // over as the context pointer and must outlive the call to the tool.
    QvAnswerCall(
        [](HWND dialog, void* context) {
            auto& out = *static_cast<std::vector<int>*>(context);
            for (int i = 0; i < 3; ++i)
                out.push_back(static_cast<int>(
                    SendDlgItemMessageW(dialog, IDC_RULE_OPERATOR_FIRST + i, CB_GETCURSEL, 0, 0)));
        },
        &shown);
    QvAnswerCancel();
    EXPECT_FALSE(CreateUserDefinedGroups());
    // CB_GETCURSEL gives CB_ERR, which is -1, for a combo with no selection, the same number that
    // stands for no operator.
    EXPECT_EQ(shown, (std::vector<int>{kRuleGreater, -1, kRuleNotEqual}));
}

TEST_F(UserGroups, CancelChangesNothing)
{
    Column(0, u"X", {1, 2});
    const Snapshot before = Snap();
    QvAnswerDialog(IDD_USER_GROUPS);
    // Something is typed before cancelling, so the test covers a dialog with changes in it and not
    // just an untouched one.
    QvAnswerSetText(IDC_RULE_EXPRESSION_FIRST, u"X");
    QvAnswerCancel();
    EXPECT_FALSE(CreateUserDefinedGroups());
    EXPECT_EQ(Snap(), before);
    EXPECT_TRUE(Record().steps.empty());
    EXPECT_FALSE(DataToolCommandAccepted);
}

// Calls the comparison directly, without a dialog or a sheet. Against "at least 2" the number 2
// holds and 1.5 does not; the text "3" fails although it spells a larger number, and an operand
// with nothing in it fails too.
TEST_F(UserGroups, RuleHoldsComparesOnlyLikeWithLike)
{
    DataToolRule rule{};
    rule.Operator = kRuleGreaterOrEqual;
    rule.Value = 2;
    rule.ValueIsNumber = 1;
    EXPECT_TRUE(RuleHolds(rule, {RuleOperand::kNumber, 2, WideView()}));
    EXPECT_FALSE(RuleHolds(rule, {RuleOperand::kNumber, 1.5, WideView()}));
    EXPECT_FALSE(RuleHolds(rule, {RuleOperand::kText, 0, WideView(u"3")}));
    EXPECT_FALSE(RuleHolds(rule, {RuleOperand::kNothing, 0, WideView()}));
    // Month names order by the calendar.
    CopyString(WideSpan(rule.ValueText), WideView(u"April"));
    rule.ValueIsNumber = 0;
    rule.Operator = kRuleLess;
    // March comes before April in the calendar but after it in the alphabet, so a plain text
    // comparison would give false here. The differing case of the first letters does not matter.
    EXPECT_TRUE(RuleHolds(rule, {RuleOperand::kText, 0, WideView(u"march")}));
}

} // namespace
} // namespace worksheet_test
