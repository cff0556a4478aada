// The procedure option dialogs through the dialog manager's test answers:
// the control-chart limits and subgroup size, its rules and their run
// length, F7 from the control-chart memory, the bootstrap replications of
// the three bootstrap dialogs, the ROC options kept at a click, and the
// advanced settings chosen by the opener's help id.
#include "app/framework/option_dialogs.h"

#include <cfloat>
#include <cstring>

#include "tests/app/framework/procedure_dialog_fixture.h"
#include "lang/base_ids.h"
#include "lang/framework_ids.h"

namespace framework_test {
namespace {

namespace F = ProcedureField;

// M marks a limit or value that was left empty. It has to be told apart from 0, which would be a
// number the user really gave.
constexpr double M = kMissingReal;

// Writes all five limits every time, the missing ones too, so that nothing from the case before
// stays behind in the indexed field.
void SetLimits(const double (&limits)[5])
{
    for (uint32_t i = 0; i < 5; ++i) SetDialogReal(F::LimitValues, limits[i], i);
}

TEST(ControlLimits, TheFirstFailingRuleNamesItsField)
{
    // The index counts from the top, so 0 is upper 2, 2 is the centre line and 4 is lower 2.
    // Result 0 accepts the limits, 1 means a needed limit is missing, and 2 means two limits do
    // not decrease.
    struct Case {
        const char* what;
        double limits[5]; // upper 2, upper 1, centre, lower 1, lower 2
        int32_t result, index;
    };
    // For example, 14, 12, 10, M, 6 gives 1 and index 3, because upper 1 has no partner. 14, 12,
    // 10, 8, 9 gives 2 and index 3: of lower 1 and lower 2 the upper one is named. A clash with
    // the centre line is laid to the other limit, as in the row where upper 1 equals 10 and index
    // 1 is expected.
    const Case cases[] = {
        {"only the centre line", {M, M, 10, M, M}, 1, 0},
        {"one pair around the centre", {M, 12, 10, 8, M}, 0, 0},
        {"both pairs", {14, 12, 10, 8, 6}, 0, 0},
        {"upper 1 on the centre line", {M, 10, 10, 8, M}, 2, 1},
        {"upper 2 without lower 2", {14, M, 10, M, M}, 1, 4},
        {"lower 2 without upper 2", {M, M, 10, M, 6}, 1, 0},
        {"lower 1 without upper 1", {M, M, 10, 8, M}, 1, 1},
        {"no centre line", {14, 12, M, 8, 6}, 1, 2},
        {"upper 1 without lower 1", {14, 12, 10, M, 6}, 1, 3},
        {"upper 2 below upper 1", {11, 12, 10, 8, 6}, 2, 0},
        {"lower 1 above the centre", {14, 12, 10, 11, 6}, 2, 3},
        {"lower 2 above lower 1", {14, 12, 10, 8, 9}, 2, 3},
        {"lower 2 on the centre line", {14, M, 10, M, 10}, 2, 4},
    };
    ASSERT_TRUE(InitProcedureOptions());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLimits(c.limits);
        // Starts outside 0 to 4, so a failing check that forgets to set the index cannot match by
        // chance.
        int32_t index = -1;
        EXPECT_EQ(CheckControlLimits(index), c.result);
        // The index has a meaning only when a rule failed, so the accepted rows leave it
        // unchecked.
        if (c.result != 0) { EXPECT_EQ(index, c.index); }
    }
}

// Each test first queues its answers, naming a dialog and then the steps to take in it, and only
// then calls the Run function that opens the dialog and plays them. Code given to Inside therefore
// runs later than the line it stands on, and whatever it captures by reference must live until the
// Run call returns.
class OptionDialogs : public ProcedureDialogTest {
protected:
    // The smallest entries that a chart of type 1 accepts: a subgroup variable, and everything
    // else empty. Rules 4 and 5 are on at indexes 3 and 4, and the run length 9 differs from the
    // default 10, so a test can tell whether a stored run length came from here.
    static ControlChartEntries Chart(int32_t type)
    {
        ControlChartEntries e{};
        CopyString(WideSpan(e.Subgroups), WideView(u"Weight"));
        e.ChartType = type;
        // The zeros from the initialisation would count as entered numbers, so the two values and
        // the five limits are set to missing one by one.
        e.Values[0] = e.Values[1] = M;
        for (double& limit : e.Limits) limit = M;
        e.RuleFlags[3] = e.RuleFlags[4] = 1;
        e.RunLength = 9;
        return e;
    }
    static void Type(HWND dialog, int id, const char16_t* text) { SetDlgItemTextW(dialog, id, text); }
    // CheckDlgButton changes the mark without telling the dialog, so the click notification is
    // sent by hand afterwards. Without it the dialog's own reaction to a choice would not run.
    static void Click(HWND dialog, int id, bool on)
    {
        CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    // OK pressed once: whether it closed the dialog, and the balloon it
    // left when it did not.
    struct Outcome {
        bool accepted = false;
        SeenBalloon balloon;
    };
    // Queues three steps: an OK that should be refused, a look at the balloon while the dialog is
    // still open, and a Cancel that ends it. The Run call then returns false through the Cancel.
    static void PressOkAndLook(Outcome& outcome, int control, uint32_t stringId)
    {
        QvAnswerPress(IDOK);
        // The control and the string id are copied because this function has returned by the time
        // the step runs. The outcome is a reference into the test, which must keep it alive until
        // the dialog has closed.
        Inside([&outcome, control, stringId](HWND d) { outcome.balloon = TakeBalloon(d, control, stringId); });
        QvAnswerCancel();
    }
};

TEST_F(OptionDialogs, AChartTypeOutOfRangeOpensAsTheFirst)
{
    // The chart types run from 1 to 3, so these values lie just below, above and far below the
    // range. OK then writes the corrected type 1 back into the entries.
    for (int32_t type : {0, 7, -1}) {
        SCOPED_TRACE(type);
        ControlChartEntries e = Chart(type);
        QvAnswerDialog(IDD_CONTROL_CHART);
        Inside([](HWND d) {
            EXPECT_TRUE(IsChecked(d, IDC_PROC_OPTION_1));
            EXPECT_FALSE(IsChecked(d, IDC_PROC_OPTION_2));
            EXPECT_EQ(g_helpId, 203);
        });
        QvAnswerPress(IDOK);
        ASSERT_TRUE(RunControlChartDialog(e));
        EXPECT_EQ(e.ChartType, 1);
    }
}

// The two fields are filled in one after the other in the same dialog, which shows that the choice
// moves on from type 2 to type 3 and does not stay with the first field typed in.
TEST_F(OptionDialogs, TypingAFieldChoosesItsChartType)
{
    ControlChartEntries e = Chart(1);
    QvAnswerDialog(IDD_CONTROL_CHART);
    QvAnswerSetText(IDC_PROC_NUMBER_1, u"10");
    Inside([](HWND d) { EXPECT_TRUE(IsChecked(d, IDC_PROC_OPTION_2)); });
    // Two places after the first limit is the centre line, in the same top to bottom order as the
    // limits array.
    QvAnswerSetText(IDC_PROC_LIMIT_FIRST + 2, u"10");
    Inside([](HWND d) { EXPECT_TRUE(IsChecked(d, IDC_PROC_OPTION_3)); });
    QvAnswerCancel();
    EXPECT_FALSE(RunControlChartDialog(e));
}

TEST_F(OptionDialogs, TheChartsFieldsAreCheckedByType)
{
    // The control and the string say where the balloon must stand and what it must read. Accepted
    // rows leave both at 0 because no balloon is looked for.
    struct Case {
        const char* what;
        int32_t type;
        std::vector<std::pair<int, const char16_t*>> typed;
        bool accepted;
        int control;
        uint32_t stringId;
    };
    const int L = IDC_PROC_LIMIT_FIRST;
    // A refused limit is shown at the first limit's control plus the index from
    // CheckControlLimits. With 14, 12, 10, 8 and no lower 2 that is index 4, so L + 4. A missing
    // partner gives the not-a-number text, a wrong order the not-decreasing text. The SD row shows
    // that an expression such as 2*1.5 is accepted, and an empty subgroup size is allowed while -2
    // is not.
    const Case cases[] = {
        {"limits 12, 10, 8", 3, {{L + 1, u"12"}, {L + 2, u"10"}, {L + 3, u"8"}}, true, 0, 0},
        {"only the centre", 3, {{L + 2, u"10"}}, false, L, IDS_PROC_NOT_A_NUMBER},
        {"upper 1 on the centre", 3, {{L + 1, u"10"}, {L + 2, u"10"}, {L + 3, u"8"}}, false, L + 1,
         IDS_PROC_LIMITS_NOT_DECREASING},
        {"upper 2 without lower 2", 3, {{L, u"14"}, {L + 1, u"12"}, {L + 2, u"10"}, {L + 3, u"8"}}, false, L + 4,
         IDS_PROC_NOT_A_NUMBER},
        {"mean and SD", 2, {{IDC_PROC_NUMBER_1, u"10"}, {IDC_PROC_NUMBER_2, u"2*1.5"}}, true, 0, 0},
        {"an SD that is no number", 2, {{IDC_PROC_NUMBER_1, u"10"}, {IDC_PROC_NUMBER_2, u"1e400x"}}, false,
         IDC_PROC_NUMBER_2, IDS_PROC_NOT_A_NUMBER},
        {"subgroups of 32767", 1, {{IDC_PROC_SUBGROUP_SIZE, u"32767"}}, true, 0, 0},
        {"subgroups of 70000", 1, {{IDC_PROC_SUBGROUP_SIZE, u"70000"}}, false, IDC_PROC_SUBGROUP_SIZE,
         IDS_PROC_NOT_A_NUMBER},
        {"subgroups of -2", 1, {{IDC_PROC_SUBGROUP_SIZE, u"-2"}}, false, IDC_PROC_SUBGROUP_SIZE,
         IDS_PROC_NOT_A_NUMBER},
        {"no subgroup size", 1, {{IDC_PROC_SUBGROUP_SIZE, u""}}, true, 0, 0},
        {"no data", 1, {{IDC_PROC_SECOND_VARIABLE, u""}}, false, IDC_PROC_SECOND_VARIABLE, IDS_CHART_NO_SUBGROUPS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh options for each case, so that limits or sizes accepted in an earlier row cannot
        // fill a field that this row leaves empty.
        ASSERT_TRUE(InitProcedureOptions());
        ControlChartEntries e = Chart(c.type);
        Outcome outcome;
        QvAnswerDialog(IDD_CONTROL_CHART);
        Inside([&](HWND d) {
            // The option buttons are numbered in a row from the first, so type 3 is the first id
            // plus 2.
            Click(d, IDC_PROC_OPTION_1 + c.type - 1, true);
            for (const auto& [id, text] : c.typed) Type(d, id, text);
            // Typing into a field can choose another chart type by itself, so the wanted type is
            // clicked again before OK is pressed.
            Click(d, IDC_PROC_OPTION_1 + c.type - 1, true);
        });
        if (c.accepted) {
            QvAnswerPress(IDOK);
        } else {
            PressOkAndLook(outcome, c.control, c.stringId);
        }
        EXPECT_EQ(RunControlChartDialog(e), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(e.ChartType, c.type);
            continue;
        }
        // Checked apart from the match, so that a failure tells a balloon that never came from one
        // with the wrong place or text.
        EXPECT_TRUE(outcome.balloon.shown);
        EXPECT_TRUE(outcome.balloon.matches);
    }
}

// Each accepted chart replaces the remembered one. The limits chart is accepted, then a type 1
// chart takes its place, then the limits chart is accepted again, so F7 must bring back the third
// and not the second.
TEST_F(OptionDialogs, F7PutsBackTheLastAcceptedChart)
{
    ControlChartEntries e = Chart(3);
    CopyString(WideSpan(e.Variable), WideView(u"Group"));
    CopyString(WideSpan(e.Criterion), WideView(u"Height>1"));
    const double limits[5] = {14, 12, 10, 8, 6};
    std::memcpy(e.Limits, limits, sizeof limits);
    e.ChartFlag = 1;
    QvAnswerDialog(IDD_CONTROL_CHART);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(RunControlChartDialog(e));
    EXPECT_EQ(g_accepted, 1);
    // A subgroup size the memory's 16 bits hold comes back whole.
    ControlChartEntries sized = Chart(1);
    // 32767 is the largest value a signed 16-bit field holds, so it is the last size that can come
    // back unchanged.
    sized.SubgroupSize = 32767;
    QvAnswerDialog(IDD_CONTROL_CHART);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(RunControlChartDialog(sized));
    EXPECT_EQ(GetOptionWord(ProcedureOptions, ChartMemoryField::Subgroup), 32767);
    // Accept the limits again, then open afresh and recall them.
    QvAnswerDialog(IDD_CONTROL_CHART);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(RunControlChartDialog(e));
    ControlChartEntries fresh = Chart(1);
    QvAnswerDialog(IDD_CONTROL_CHART);
    Inside([](HWND d) {
        // The message is sent and not posted, so the recall has finished before the next line
        // reads the fields.
        SendMessageW(d, kDialogF7Message, 0, 0);
        EXPECT_EQ(ItemText(d, IDC_PROC_CHART_VARIABLE), u"Group");
        EXPECT_EQ(ItemText(d, IDC_PROC_CHART_CRITERION), u"Height>1");
        EXPECT_TRUE(IsChecked(d, IDC_PROC_OPTION_3));
        EXPECT_TRUE(IsChecked(d, IDC_CHART_FLAG));
        EXPECT_EQ(ItemText(d, IDC_PROC_LIMIT_FIRST), u"14");
        EXPECT_EQ(ItemText(d, IDC_PROC_LIMIT_FIRST + 4), u"6");
    });
    QvAnswerPress(IDOK);
    ASSERT_TRUE(RunControlChartDialog(fresh));
    // The fresh entries began as type 1 with missing limits, so type 3 and the 12 can only have
    // come from the memory, by way of the dialog's fields and OK.
    EXPECT_EQ(fresh.ChartType, 3);
    EXPECT_EQ(fresh.Limits[1], 12.0);
    EXPECT_EQ(ControlChartRuleSettings.RunLength, 9);
}

// The run length goes on into a 16-bit setting: only 1..32,767 is a run
// length; with rule 5 off anything else leaves the earlier one.
TEST_F(OptionDialogs, TheRunLengthIsAWholeNumberThatFitsItsSetting)
{
    // The stored value is what the setting holds after the dialog closes, whether it was accepted
    // or not. A 10 means that the earlier run length was left alone.
    struct Case {
        const char16_t* typed;
        bool rule5;
        bool accepted;
        int32_t stored;
    };
    // Every bad number except the last two rows' texts is tried with rule 5 on, where it is
    // refused, and off, where OK goes through and keeps 10. 70000 matters because its low 16 bits
    // are 4464, which would pass for a real run length if it were cut down before the check.
    const Case cases[] = {
        {u"50", true, true, 50},        {u"50", false, true, 50},       {u"32767", true, true, 32767},
        {u"32767", false, true, 32767}, {u"32768", true, false, 10},    {u"32768", false, true, 10},
        {u"0", true, false, 10},        {u"0", false, true, 10},        {u"-5", true, false, 10},
        {u"-5", false, true, 10},       {u"70000", true, false, 10},    {u"70000", false, true, 10},
        {u"", false, true, 10},         {u"abc", true, false, 10},
    };
    for (const Case& c : cases) {
        // Copies the text unit by unit into a narrow string for the trace, which works because the
        // texts typed here are plain ASCII.
        SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)) +
                     (c.rule5 ? " rule 5" : ""));
        // Set again for each case, since an accepted row such as 50 would otherwise become the
        // earlier value of the next one.
        SetDialogInt(F::RuleRunLength, 10);
        SetDialogFlag(static_cast<uint16_t>(F::RuleFlags + 40), 0);
        Outcome outcome;
        QvAnswerDialog(IDD_CONTROL_CHART_RULES);
        QvAnswerSetText(IDC_CHART_RUN_LENGTH, c.typed);
        QvAnswerSetCheck(IDC_CHART_RULE_5, c.rule5 ? BST_CHECKED : BST_UNCHECKED);
        if (c.accepted)
            QvAnswerPress(IDOK);
        else
            PressOkAndLook(outcome, IDC_CHART_RUN_LENGTH, IDS_CHART_RUN_NOT_WHOLE);
        EXPECT_EQ(RunControlChartRulesDialog(nullptr), c.accepted);
        EXPECT_EQ(GetDialogInt(F::RuleRunLength), c.stored);
        if (!c.accepted) { EXPECT_TRUE(outcome.balloon.matches); }
    }
}

// The rules dialog is opened from inside the chart dialog, because whether rule 4 can be chosen
// depends on the chart type there: it can for types 1 and 2 and cannot for type 3.
TEST_F(OptionDialogs, RuleFourIsOffForGivenLimits)
{
    for (int32_t type : {1, 2, 3}) {
        SCOPED_TRACE(type);
        ControlChartEntries e = Chart(type);
        bool enabled = false;
        QvAnswerDialog(IDD_CONTROL_CHART);
        QvAnswerPress(IDC_CHART_RULES);
        // This Cancel belongs to the chart dialog. It is queued before the rules dialog's answers
        // but takes effect only after that dialog has closed and control is back in the chart.
        QvAnswerCancel();
        QvAnswerDialog(IDD_CONTROL_CHART_RULES);
        Inside([&](HWND d) {
            enabled = IsEnabled(d, IDC_CHART_RULE_4);
            EXPECT_EQ(g_helpId, 204);
        });
        QvAnswerCancel();
        EXPECT_FALSE(RunControlChartDialog(e));
        EXPECT_EQ(enabled, type != 3);
    }
}

TEST_F(OptionDialogs, BootstrapReplicationsLieBetween100And1048576)
{
    struct Case {
        const char16_t* replications;
        bool first, second;
        bool accepted;
        uint32_t stringId;
    };
    // 100 and 1048576, which is 2 to the 20th, are themselves allowed, and one step outside either
    // is refused. 12.5 gets the too-few text. The last row has both boxes off, and then even 99
    // passes because the field is not read.
    const Case cases[] = {
        {u"99", true, false, false, IDS_TOO_FEW_REPLICATIONS},
        {u"100", true, false, true, 0},
        {u"1048576", false, true, true, 0},
        {u"1048577", true, false, false, IDS_TOO_MANY_REPLICATIONS},
        {u"12.5", true, false, false, IDS_TOO_FEW_REPLICATIONS},
        {u"99", false, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.replications, c.replications + std::char_traits<char16_t>::length(c.replications)));
        ASSERT_TRUE(InitProcedureOptions());
        Outcome outcome;
        QvAnswerDialog(IDD_PASSING_BABLOK_BOOTSTRAP);
        QvAnswerSetCheck(IDC_PROC_CHOICE_1, c.first ? BST_CHECKED : BST_UNCHECKED);
        QvAnswerSetCheck(IDC_PROC_CHOICE_2, c.second ? BST_CHECKED : BST_UNCHECKED);
        QvAnswerSetText(IDC_PROC_REPLICATIONS, c.replications);
        QvAnswerSetText(IDC_PROC_SEED, u"-1");
        QvAnswerSetText(IDC_PROC_NUMBER_1, u"3");
        if (c.accepted)
            QvAnswerPress(IDOK);
        else
            PressOkAndLook(outcome, IDC_PROC_REPLICATIONS, c.stringId);
        EXPECT_EQ(RunPassingBablokBootstrapDialog(nullptr), c.accepted);
        if (!c.accepted) {
            EXPECT_TRUE(outcome.balloon.matches);
            continue;
        }
        uint8_t* record = ProcedureOptions;
        EXPECT_EQ(GetOptionByte(record, BootstrapField::Remembered), 1);
        // Either box alone is enough for the seed and the replications to be read and stored.
        if (c.first || c.second) {
            EXPECT_EQ(GetOptionInt(record, BootstrapField::RandomSeed), -1);
            const std::u16string typed(c.replications);
            // The typed digits are turned into a number here, so the table needs no second column
            // for the expected value.
            EXPECT_EQ(GetOptionInt(record, BootstrapField::Replications), std::stoi(std::string(typed.begin(), typed.end())));
        } else {
            EXPECT_EQ(GetOptionInt(record, BootstrapField::Replications), 0) << "neither field is read";
        }
        // The value 3 is typed in every row but looked for only with the second box on.
        if (c.second) { EXPECT_EQ(GetOptionReal(record, BootstrapField::RememberedValue(1)), 3.0); }
    }
}

// The check boxes write to the ROC options at the moment of the click, while the replications and
// the seed wait for OK. Three runs share the options: one cancelled, one refused, one accepted.
TEST_F(OptionDialogs, AClickOnARocBoxIsKeptThroughCancel)
{
    QvAnswerDialog(IDD_ADVANCED_ROC);
    Inside([](HWND d) {
        // With both boxes off the replications cannot be edited, though the field already shows
        // the default of 1000.
        EXPECT_FALSE(IsEnabled(d, IDC_PROC_SUBGROUP_SIZE));
        EXPECT_EQ(ItemText(d, IDC_PROC_SUBGROUP_SIZE), u"1000");
        EXPECT_EQ(ItemText(d, IDC_PROC_SEED), u"978");
    });
    QvAnswerSetCheck(IDC_PROC_OPTION_1, BST_CHECKED);
    Inside([](HWND d) { EXPECT_TRUE(IsEnabled(d, IDC_PROC_SUBGROUP_SIZE)); });
    QvAnswerCancel();
    EXPECT_FALSE(RunAdvancedRocDialog(nullptr));
    // The run was cancelled, yet the flag is 1, because the click had already stored it.
    EXPECT_EQ(AdvancedRocOptions.Flags[0], 1);
    EXPECT_EQ(AdvancedRocOptions.Replications, 1000);
    Outcome outcome;
    // The box is still on from the cancelled run, so it is not clicked again. 1048577 is one above
    // the highest count allowed.
    QvAnswerDialog(IDD_ADVANCED_ROC);
    QvAnswerSetText(IDC_PROC_SUBGROUP_SIZE, u"1048577");
    PressOkAndLook(outcome, IDC_PROC_SUBGROUP_SIZE, IDS_TOO_MANY_REPLICATIONS);
    EXPECT_FALSE(RunAdvancedRocDialog(nullptr));
    EXPECT_TRUE(outcome.balloon.matches);
    QvAnswerDialog(IDD_ADVANCED_ROC);
    QvAnswerSetText(IDC_PROC_SUBGROUP_SIZE, u"2000");
    QvAnswerSetText(IDC_PROC_SEED, u"5");
    QvAnswerPress(IDOK);
    EXPECT_TRUE(RunAdvancedRocDialog(nullptr));
    EXPECT_EQ(AdvancedRocOptions.Replications, 2000);
    EXPECT_EQ(AdvancedRocOptions.Seed, 5);
}

// The global help id tells RunAdvancedOptionsDialog which procedure is asking, and so which dialog
// to open. While that dialog is open the help id may be its own, and the opener's must be back
// when it closes.
TEST_F(OptionDialogs, TheAdvancedSettingsFollowTheOpenersHelpId)
{
    // No answer is queued here, because for this opener no dialog is to open at all.
    g_helpId = 158;
    EXPECT_FALSE(RunAdvancedOptionsDialog(nullptr)) << "summary statistics has no advanced settings";
    EXPECT_EQ(g_helpId, 158);
    // Matching settings: a count below 1 is 1, without an alert.
    g_helpId = 830;
    QvAnswerDialog(IDD_ADVANCED_MATCHING);
    // The dialog shows its own help id 831 while it is open, and the check after the run expects
    // the opener's 830 again.
    Inside([](HWND) { EXPECT_EQ(g_helpId, 831); });
    QvAnswerSetText(IDC_PROC_REPLICATIONS, u"0");
    QvAnswerPress(IDOK);
    EXPECT_TRUE(RunAdvancedOptionsDialog(nullptr));
    EXPECT_EQ(GetOptionInt(ProcedureOptions, BootstrapField::Replications), 1);
    EXPECT_EQ(g_helpId, 830);
    // The reference interval's bootstrap takes its title from the opener.
    g_helpId = 159;
    std::u16string title;
    QvAnswerDialog(IDD_ADVANCED_BOOTSTRAP);
    Inside([&](HWND d) {
        // The title is copied while the dialog is open, because the window is gone once the Run
        // call returns.
        WCHAR text[256] = {};
        GetWindowTextW(d, text, 256);
        title = text;
    });
    QvAnswerSetText(IDC_PROC_REPLICATIONS, u"500");
    QvAnswerPress(IDOK);
    EXPECT_TRUE(RunAdvancedOptionsDialog(nullptr));
    EXPECT_EQ(title, qvtest::UiText(IDS_ADVANCED_TITLE_REFERENCE_INTERVAL));
    // The covariate intervals: the first choice disables the fields, yet
    // the replications are checked all the same.
    g_helpId = 813;
    Outcome outcome;
    QvAnswerDialog(IDD_ADVANCED_COVARIATE_BOOTSTRAP);
    // Item 0 is the first choice. The text is then set by the test directly, which works on a
    // disabled field too, so the check of 99 can be reached.
    QvAnswerChooseItem(IDC_PROC_FIVE_CHOICE, 0);
    Inside([](HWND d) { EXPECT_FALSE(IsEnabled(d, IDC_PROC_REPLICATIONS)); });
    QvAnswerSetText(IDC_PROC_REPLICATIONS, u"99");
    PressOkAndLook(outcome, IDC_PROC_REPLICATIONS, IDS_TOO_FEW_REPLICATIONS);
    EXPECT_FALSE(RunAdvancedOptionsDialog(nullptr));
    EXPECT_TRUE(outcome.balloon.matches);
    QvAnswerDialog(IDD_ADVANCED_COVARIATE_BOOTSTRAP);
    QvAnswerChooseItem(IDC_PROC_FIVE_CHOICE, 2);
    QvAnswerSetText(IDC_PROC_REPLICATIONS, u"2000");
    QvAnswerPress(IDOK);
    EXPECT_TRUE(RunAdvancedOptionsDialog(nullptr));
    // The choice is stored as the item's index counted from 0, so item 2 is kept as 2.
    EXPECT_EQ(GetOptionInt(ProcedureOptions, BootstrapField::Choice), 2);
}

// The flags and the run length are changed away from both Chart's values and the defaults, so the
// settings can match only if OK copied them from these entries.
TEST_F(OptionDialogs, AnAcceptedChartKeepsItsRulesWithTheOptions)
{
    ControlChartEntries e = Chart(1);
    e.RuleFlags[0] = 1;
    e.RuleFlags[3] = 0;
    e.RunLength = 12;
    QvAnswerDialog(IDD_CONTROL_CHART);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(RunControlChartDialog(e));
    EXPECT_EQ(ControlChartRuleSettings.RuleFlags[0], 1);
    EXPECT_EQ(ControlChartRuleSettings.RuleFlags[3], 0);
    EXPECT_EQ(ControlChartRuleSettings.RuleFlags[4], 1);
    EXPECT_EQ(ControlChartRuleSettings.RunLength, 12);
    // The defaults: rules 4 and 5, run length 10; the ROC bootstrap off with
    // 1,000 replications and seed 978.
    SetOptionDialogDefaults();
    const uint8_t rules[5] = {0, 0, 0, 1, 1};
    EXPECT_EQ(std::memcmp(ControlChartRuleSettings.RuleFlags, rules, 5), 0);
    EXPECT_EQ(ControlChartRuleSettings.RunLength, 10);
    EXPECT_EQ(AdvancedRocOptions.Replications, 1000);
    EXPECT_EQ(AdvancedRocOptions.Seed, 978);
    EXPECT_EQ(AdvancedRocOptions.Flags[0] + AdvancedRocOptions.Flags[1], 0);
}

// Bytes of the record at an offset, as the layout of the procedure options
// fixes them, written by hand.
struct Bytes {
    uint32_t offset;
    std::vector<uint8_t> bytes;
};
// Spells out each unit low byte first and adds the closing zero unit. "Group" gives 12 bytes: 47
// 00, four more pairs, and 00 00.
std::vector<uint8_t> Utf16(std::u16string_view text)
{
    std::vector<uint8_t> out;
    for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    out.insert(out.end(), {0, 0});
    return out;
}
// Puts the lowest byte first, so 5 in a width of 4 becomes 05 00 00 00. The width may be at most
// 8, since the shift must stay below 64 bits.
std::vector<uint8_t> Le(uint64_t u, int width)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < width; ++i) out.push_back(uint8_t(u >> (8 * i)));
    return out;
}
// Takes the number's bit pattern, so the comparison is exact to the last bit, for the missing
// marker as well as for ordinary values.
std::vector<uint8_t> Real(double v)
{
    uint64_t u = 0;
    std::memcpy(&u, &v, 8);
    return Le(u, 8);
}
// Compares only as many bytes as each entry lists. Each offset plus its length must lie inside the
// options record, because nothing here checks it.
void ExpectBytes(const std::vector<Bytes>& expected)
{
    for (const Bytes& b : expected) {
        SCOPED_TRACE(b.offset);
        EXPECT_EQ(std::vector<uint8_t>(ProcedureOptions + b.offset, ProcedureOptions + b.offset + b.bytes.size()),
                  b.bytes);
    }
}

TEST_F(OptionDialogs, AcceptedDialogsWriteTheRecordsBytes)
{
    ControlChartEntries e = Chart(2);
    CopyString(WideSpan(e.Variable), WideView(u"Group"));
    CopyString(WideSpan(e.Criterion), WideView(u"Height>1"));
    e.Values[0] = 10.5;
    e.Values[1] = 2.25;
    e.SubgroupSize = 5;
    e.ChartFlag = 1;
    QvAnswerDialog(IDD_CONTROL_CHART);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(RunControlChartDialog(e));
    // An accepted chart is written twice, once into the fields the procedure works from and once
    // into the memory that F7 reads. The subgroup size 5 takes four bytes in the first and two in
    // the second. The names in the memory stand 528 bytes apart, at 32498, 33026 and 33554, which
    // puts the chart type at 34082.
    ExpectBytes({
        {16, Real(10.5)},               // Value1
        {24, Real(2.25)},               // Value2
        {120, Le(2, 4)},                // Choice: the chart type
        {124, Utf16(u"Group")},         // Name1
        {652, Utf16(u"Weight")},        // Name2
        {17548, Utf16(u"Height>1")},    // Name9
        {19148, Le(5, 4)},              // Option1: the subgroup size as given
        {19176, Le(9, 4)},              // RuleRunLength
        {19180, {1, 0, 0, 0, 1, 1}},    // ChartFlag, RuleFlags 1 to 5
        {32496, {1, 1}},                // memory: remembered, ChartFlag
        {32498, Utf16(u"Height>1")},    // Name9
        {33026, Utf16(u"Group")},       // Name1
        {33554, Utf16(u"Weight")},      // Name2
        {34082, Le(2, 2)},              // chart type, 16 bits
        {34084, Le(5, 2)},              // subgroup size, 16 bits
        {34088, Real(10.5)},            // Value1
        {34096, Real(2.25)},            // Value2
        {34104, Real(M)},               // the first limit, missing
    });
    QvAnswerDialog(IDD_PASSING_BABLOK_BOOTSTRAP);
    QvAnswerSetCheck(IDC_PROC_CHOICE_2, BST_CHECKED);
    QvAnswerSetText(IDC_PROC_REPLICATIONS, u"2500");
    QvAnswerSetText(IDC_PROC_SEED, u"42");
    // Only the second number is typed. The first stays empty and must be stored as 0, while 7.5
    // appears in its own place and again in the remembered copy.
    QvAnswerSetText(IDC_PROC_NUMBER_2, u"7.5");
    QvAnswerPress(IDOK);
    ASSERT_TRUE(RunPassingBablokBootstrapDialog(nullptr));
    ExpectBytes({
        {102312, {1}},           // BootstrapRemembered
        {102316, Le(42, 4)},     // RandomSeed
        {102320, Le(2500, 4)},   // Replications
        {102328, {0, 1}},        // BootstrapFlag1, BootstrapFlag2
        {102336, Real(0)},       // BootstrapValues: the first empty keeps 0
        {102344, Real(7.5)},
        {102376, Real(7.5)},     // and the remembered copy
    });
}

} // namespace
} // namespace framework_test
