// The one-variable dialog over a real worksheet, the formula machine and the
// English templates, driven through the dialog manager's test answers and
// the messages a user's input sends: the kinds it refuses, the copies in
// and out, the checks of each kind, the exclusive boxes, the Box-Cox
// estimate, F7 from the one-variable memory, the record's bytes and the
// three small dialogs.
#include "app/framework/one_variable_dialog.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "app/base/messages.h"
#include "tests/app/framework/procedure_dialog_fixture.h"
#include "lang/base_ids.h"
#include "lang/worksheet_ids.h"
#include "lang/framework_ids.h"

namespace framework_test {
namespace {

namespace F = ProcedureField;
namespace M = OneVariableMemoryField;

// Takes the array by reference so that N is deduced from it. The comparison then works on text
// instead of on pointers, and a failure prints both strings.
template <size_t N>
std::u16string TextOf(const WCHAR (&text)[N])
{
    return std::u16string(WideView(text).view());
}
// Hands the array's full size to CopyString through WideSpan, so a longer text is bounded by the
// destination and not by the source.
template <size_t N>
void Put(WCHAR (&text)[N], std::u16string_view value)
{
    CopyString(WideSpan(text), WideView(value));
}
// Reads a text field of the record itself, not of a control, so a test can tell what the dialog
// stored from what it shows. The zeroed buffer turns into a string up to its terminator.
std::u16string RecordText(uint16_t tag)
{
    WCHAR text[kNameCapacity] = {};
    GetDialogText(tag, WideSpan(text));
    return text;
}

// Builds the caller's side of a call with every choice left to the record: -1 in Choice or in an
// option means "keep what the record holds". Options 4 and 5 start at 0 instead, so a test that
// wants another value there sets it itself.
OneVariableEntries Entries(std::u16string_view variable = u"Weight", std::u16string_view criterion = u"")
{
    OneVariableEntries e{};
    Put(e.Variable, variable);
    Put(e.Criterion, criterion);
    e.Choice = -1;
    for (int32_t& option : e.Options) option = -1;
    e.Options[4] = e.Options[5] = 0;
    return e;
}

// The answers are only queued here; they run later, inside RunOneVariableDialog. A test therefore
// registers its answer first, then calls the dialog, and whatever the lambdas capture by reference
// has to live until that call returns.
class OneVariableDialog : public ProcedureDialogTest {
protected:
    // Registers the answer for the kind's template: the calls, then OK (or
    // Cancel).
    static void Answer(UINT templateId, std::vector<std::function<void(HWND)>> calls, bool ok = true)
    {
        QvAnswerDialog(templateId);
        // Each call runs in the order given while the dialog is open, before the closing OK or
        // Cancel, so a later call sees what an earlier one changed.
        for (auto& call : calls) Inside(std::move(call));
        if (ok)
            QvAnswerPress(IDOK);
        else
            QvAnswerCancel();
    }
    // Sends only the notification a click produces. It leaves the button's check mark as it is,
    // which suits push buttons; boxes go through Click.
    static void Press(HWND dialog, int id) { SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // Sets the state before notifying, because the handler reads the box when WM_COMMAND arrives.
    // In the other order the dialog would act on the old state and the exclusive boxes would not
    // react.
    static void Click(HWND dialog, int id, bool on)
    {
        CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
        Press(dialog, id);
    }
    // Replaces the whole text of the control instead of adding to it, so typing an empty string
    // clears the field.
    static void Type(HWND dialog, int id, std::u16string text)
    {
        text.push_back(0);
        SetDlgItemTextW(dialog, id, text.data());
    }
    // Sends the dialog's own F7 message straight to its window, so no key message, focus or
    // message loop is involved.
    static void F7(HWND dialog) { SendMessageW(dialog, kDialogF7Message, 0, 0); }
};

// No answer is registered, since no dialog may open. The copy into the record happens before the
// refusal: the kind and the variable are there afterwards although the call returned false.
TEST_F(OneVariableDialog, RefusedKindsShowNothingAndKeepWhatWasCopiedIn)
{
    // 5, 10, 11 and 14 are refused as single numbers; 0 and -1 lie below them and 15 lies above.
    for (int32_t kind : {5, 10, 11, 14, 0, -1, 15}) {
        SCOPED_TRACE(kind);
        OneVariableEntries e = Entries(u"Height");
        EXPECT_FALSE(RunOneVariableDialog(kind, e));
        EXPECT_EQ(GetDialogInt(F::DialogKind), kind);
        EXPECT_EQ(RecordText(F::Name1), u"Height");
    }
    EXPECT_EQ(g_accepted, 0);
}

TEST_F(OneVariableDialog, CallerValuesGoInAndComeBackAndMinusOneKeepsTheRecords)
{
    // Values the record holds beforehand. Option(2) counts from one and belongs to Options[1],
    // which Entries leaves at -1, so 44 has to come back there, just as 3 comes back in Choice.
    SetDialogInt(F::Choice, 3);
    SetDialogInt(F::Option(2), 44);
    OneVariableEntries e = Entries(u"Weight", u"Group=1");
    Put(e.Subgroup, u"Group");
    e.Flags[1] = 1;
    // Options that are not -1 overwrite the record: 12 and 5 go in and must return unchanged, next
    // to the 44 that the record supplied.
    e.Options[0] = 12;
    e.Options[4] = 5;
    Answer(IDD_SUMMARY_STATISTICS, {[](HWND d) {
               EXPECT_EQ(ItemText(d, IDC_PROC_VARIABLE), u"Weight");
               EXPECT_EQ(ItemText(d, IDC_PROC_CRITERION), u"Group=1");
               // Flags[1] is the box of IDC_PROC_OPTION_2: the array counts from zero, the control
               // ids from one.
               EXPECT_TRUE(IsChecked(d, IDC_PROC_OPTION_2));
           }});
    ASSERT_TRUE(RunOneVariableDialog(kSummaryStatisticsKind, e));
    EXPECT_EQ(g_accepted, 1);
    EXPECT_EQ(g_helpId, 158) << "the procedure dialog leaves its help id set";
    EXPECT_EQ(e.Choice, 3);
    EXPECT_EQ(e.Options[0], 12);
    EXPECT_EQ(e.Options[1], 44);
    EXPECT_EQ(e.Options[4], 5);
    EXPECT_EQ(TextOf(e.Subgroup), u"Group");
    // Accepting the dialog also fills the memory that F7 reads, and this byte marks that there is
    // something in it.
    EXPECT_EQ(GetOptionByte(ProcedureOptions, M::Remembered), 1);
}

// While g_recalling is set the record wins over the caller: the dialog shows Height although
// Weight was passed in. The flag is used up by one dialog, whether it ends with OK or Cancel, so
// the next ordinary command copies the caller's values in again.
TEST_F(OneVariableDialog, ARepeatedCommandShowsTheRestoredRecordAndEndsWithTheDialog)
{
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        // Set again in each pass, because a record left over from the pass before would make the
        // second result depend on the first.
        SetDialogText(F::Name1, WideView(u"Height"));
        g_recalling = true;
        OneVariableEntries e = Entries(u"Weight");
        Answer(IDD_HISTOGRAM, {[](HWND d) { EXPECT_EQ(ItemText(d, IDC_PROC_VARIABLE), u"Height"); }}, ok);
        EXPECT_EQ(RunOneVariableDialog(kHistogramKind, e), ok);
        EXPECT_FALSE(g_recalling);
        EXPECT_EQ(TextOf(e.Variable), ok ? u"Height" : u"Weight") << "a cancelled dialog leaves the caller's values";
    }
}

// A check that fails keeps the dialog open with its balloon; the test then
// mends the field and accepts.
struct Refusal {
    // Only names the case in the failure trace.
    const char* what;
    int32_t kind;
    UINT templateId;
    // Brings the open dialog into the state OK has to refuse. It may do nothing where the freshly
    // opened dialog already fails its check, as with kind 3.
    std::function<void(HWND)> wrong;
    // The control the balloon has to point at, which is not always the one that was changed: kind
    // 3 has no wrong box, so its balloon sits at the first of the choices it expects.
    int control;
    uint32_t stringId;
    // Has to satisfy every check of the kind and not just the one that failed, because the second
    // OK must close the dialog.
    std::function<void(HWND)> mend;
};

TEST_F(OneVariableDialog, FailedChecksKeepTheDialogOpenWithTheirBalloon)
{
    const Refusal cases[] = {
        {"an empty variable", kHistogramKind, IDD_HISTOGRAM, [](HWND d) { Type(d, IDC_PROC_VARIABLE, u""); },
         IDC_PROC_VARIABLE, IDS_ERROR_238, [](HWND d) { Type(d, IDC_PROC_VARIABLE, u"Weight"); }},
        {"kind 3 with no box checked", kCumulativeDistributionKind, IDD_CUMULATIVE_DISTRIBUTION, [](HWND) {},
         IDC_PROC_OPTION_2, IDS_PROC_NO_OPTION_CHECKED, [](HWND d) { Click(d, IDC_PROC_OPTION_3, true); }},
        {"kind 8, a test value that is no number", kOneSampleTTestKind, IDD_ONE_SAMPLE_T_TEST,
         [](HWND d) { Type(d, IDC_PROC_OPTION_1, u"abc"); }, IDC_PROC_OPTION_1, IDS_PROC_NO_TEST_VALUE,
         [](HWND d) { Type(d, IDC_PROC_OPTION_1, u"3"); }},
        {"kind 8, a test value of 0 with the logarithm", kOneSampleTTestKind, IDD_ONE_SAMPLE_T_TEST,
         [](HWND d) {
             // 0 has no logarithm, so the value is refused only together with the box. The mend
             // clears the box and keeps the 0, which shows that the value alone is accepted.
             Type(d, IDC_PROC_OPTION_1, u"0");
             Click(d, IDC_PROC_OPTION_2, true);
         },
         IDC_PROC_OPTION_1, IDS_PROC_TEST_VALUE_NOT_POSITIVE, [](HWND d) { Click(d, IDC_PROC_OPTION_2, false); }},
        {"kind 9, an empty test value", kSignedRankKind, IDD_SIGNED_RANK_TEST,
         [](HWND d) { Type(d, IDC_PROC_OPTION_1, u""); }, IDC_PROC_OPTION_1, IDS_PROC_NO_TEST_VALUE,
         [](HWND d) { Type(d, IDC_PROC_OPTION_1, u"1e2"); }},
        {"kind 7, a transformation without lambda", kReferenceIntervalKind, IDD_REFERENCE_INTERVAL,
         [](HWND d) {
             // Lambda is checked only for a chosen transformation, so the box comes first. The
             // text "nan" is one that common number parsers accept, and the dialog still has to
             // refuse it.
             Click(d, IDC_PROC_TRANSFORM, true);
             Type(d, IDC_PROC_NUMBER_1, u"nan");
         },
         IDC_PROC_NUMBER_1, IDS_ERROR_240,
         [](HWND d) {
             Type(d, IDC_PROC_NUMBER_1, u"0.5");
             // The shift is given as a sum on purpose: OK has to accept an expression here, not
             // just a plain number.
             Type(d, IDC_PROC_NUMBER_2, u"1+1");
         }},
        {"kind 13, none of the model boxes", kCovariateReferenceKind, IDD_COVARIATE_REFERENCE_INTERVALS,
         [](HWND d) {
             // The covariate is filled in first so that the missing model is the check that fails;
             // an empty covariate has a balloon of its own, tested in the next case.
             Type(d, IDC_PROC_SECOND_VARIABLE, u"Height");
             // Runs over the control ids, so the boxes of the group need consecutive ids from
             // first to last.
             for (int id = IDC_PROC_GROUP_A_FIRST; id <= IDC_PROC_GROUP_A_LAST; ++id) Click(d, id, false);
         },
         IDC_PROC_GROUP_A_FIRST, IDS_PROC_NONE_OF_GROUP,
         [](HWND d) {
             // One box in each of the three groups is needed; with only the first group mended the
             // second OK would be refused again.
             Click(d, IDC_PROC_GROUP_A_FIRST, true);
             Click(d, IDC_PROC_GROUP_B_FIRST, true);
             Click(d, IDC_PROC_GROUP_C_FIRST, true);
         }},
        {"kind 13, an empty covariate", kCovariateReferenceKind, IDD_COVARIATE_REFERENCE_INTERVALS,
         [](HWND d) { Type(d, IDC_PROC_SECOND_VARIABLE, u""); }, IDC_PROC_SECOND_VARIABLE, IDS_ERROR_238,
         [](HWND d) {
             Type(d, IDC_PROC_SECOND_VARIABLE, u"Height");
             Click(d, IDC_PROC_GROUP_A_FIRST, true);
             Click(d, IDC_PROC_GROUP_B_FIRST, true);
             Click(d, IDC_PROC_GROUP_C_FIRST, true);
         }},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from a fresh record. Settings accepted in the case before would
        // otherwise be kept by the -1 options and could satisfy or break a check here.
        ASSERT_TRUE(InitProcedureOptions());
        OneVariableEntries e = Entries(u"Weight");
        SeenBalloon seen;
        // Becomes true only if the script gets past the first OK with the dialog still open, so an
        // OK that was wrongly accepted shows up even when the call returns true.
        bool stayedOpen = false;
        QvAnswerDialog(c.templateId);
        Inside(c.wrong);
        QvAnswerPress(IDOK);
        Inside([&](HWND d) {
            stayedOpen = true;
            // The balloon has to be taken before the mend, while the refused state is still on
            // screen.
            seen = TakeBalloon(d, c.control, c.stringId);
        });
        Inside(c.mend);
        QvAnswerPress(IDOK);
        // True here comes from the second OK, after the mend.
        EXPECT_TRUE(RunOneVariableDialog(c.kind, e));
        EXPECT_TRUE(stayedOpen);
        EXPECT_TRUE(seen.shown);
        EXPECT_TRUE(seen.matches) << "the balloon is the string's at its control";
    }
}

// Values[0] holds the number and Options[0] the count of decimals typed: "12.50" gives 12.5 and 2.
// The second dialog opens on the same entries and shows "12.5", so the trailing zero is not kept
// in the text.
TEST_F(OneVariableDialog, ATestValueKeepsTheDecimalsItWasTypedWith)
{
    OneVariableEntries e = Entries();
    Answer(IDD_ONE_SAMPLE_T_TEST, {[](HWND d) { Type(d, IDC_PROC_OPTION_1, u"12.50"); }});
    ASSERT_TRUE(RunOneVariableDialog(kOneSampleTTestKind, e));
    EXPECT_EQ(e.Values[0], 12.5);
    EXPECT_EQ(e.Options[0], 2);
    // Without the logarithm 0 is a test value like any other.
    std::u16string shown;
    Answer(IDD_ONE_SAMPLE_T_TEST, {[&](HWND d) {
               shown = ItemText(d, IDC_PROC_OPTION_1);
               Type(d, IDC_PROC_OPTION_1, u"0");
           }});
    ASSERT_TRUE(RunOneVariableDialog(kOneSampleTTestKind, e));
    EXPECT_EQ(shown, u"12.5");
    EXPECT_EQ(e.Values[0], 0.0);
}

// Option 2 and the transformation may both be off but never both on; checking one clears the
// other. The two number fields and the estimate button are enabled only while the transformation
// is checked, also when it is cleared by the other box and not by a click of its own.
TEST_F(OneVariableDialog, TheTwoTransformationBoxesExcludeEachOther)
{
    OneVariableEntries e = Entries();
    Answer(IDD_REFERENCE_INTERVAL, {[](HWND d) {
               Click(d, IDC_PROC_OPTION_2, true);
               EXPECT_FALSE(IsEnabled(d, IDC_PROC_NUMBER_1));
               Click(d, IDC_PROC_TRANSFORM, true);
               EXPECT_FALSE(IsChecked(d, IDC_PROC_OPTION_2));
               for (int id : {IDC_PROC_NUMBER_1, IDC_PROC_NUMBER_2, IDC_PROC_ESTIMATE}) EXPECT_TRUE(IsEnabled(d, id));
               Click(d, IDC_PROC_OPTION_2, true);
               EXPECT_FALSE(IsChecked(d, IDC_PROC_TRANSFORM));
               for (int id : {IDC_PROC_NUMBER_1, IDC_PROC_NUMBER_2, IDC_PROC_ESTIMATE}) EXPECT_FALSE(IsEnabled(d, id));
           }});
    ASSERT_TRUE(RunOneVariableDialog(kReferenceIntervalKind, e));
    // The last click left option 2 checked, so its flag comes back as 1 and the transformation's,
    // Flags[3], as 0.
    EXPECT_EQ(e.Flags[1], 1);
    EXPECT_EQ(e.Flags[3], 0);
}

TEST_F(OneVariableDialog, OutlierTestsExcludeEachOtherAndEnableTheirFields)
{
    OneVariableEntries e = Entries();
    // The boxes are addressed by their distance from the first of the group: 1 and 2 for the two
    // Grubbs sides, 4 for Tukey and 5 for ESD. The same distances are the bit numbers in
    // Options[3].
    const int grubbsLeft = IDC_PROC_GROUP_A_FIRST + 1, grubbsRight = grubbsLeft + 1, tukey = grubbsLeft + 3,
              esd = grubbsLeft + 4;
    Answer(IDD_OUTLIER_DETECTION, {[&](HWND d) {
               Click(d, grubbsLeft, true);
               Click(d, grubbsRight, true);
               EXPECT_FALSE(IsChecked(d, grubbsLeft));
               // Leaves Tukey as the only test once it is checked, since another checked test
               // could keep the significance level enabled.
               Click(d, grubbsRight, false);
               Click(d, tukey, true);
               EXPECT_FALSE(IsEnabled(d, IDC_PROC_LEVEL)) << "Tukey's test has no significance level";
               EXPECT_FALSE(IsEnabled(d, IDC_PROC_WHOLE_NUMBER));
               Click(d, esd, true);
               EXPECT_TRUE(IsEnabled(d, IDC_PROC_LEVEL));
               EXPECT_TRUE(IsEnabled(d, IDC_PROC_WHOLE_NUMBER));
               Type(d, IDC_PROC_WHOLE_NUMBER, u"3");
           }});
    ASSERT_TRUE(RunOneVariableDialog(kOutlierDetectionKind, e));
    // One bit for each checked box: Tukey and ESD give 16 + 32 = 48. Both being set shows that
    // Tukey and ESD may stand together, unlike the two Grubbs sides.
    EXPECT_EQ(e.Options[3], (1 << 4) | (1 << 5));
    EXPECT_EQ(e.Options[1], 3);
}

TEST_F(OneVariableDialog, StoredValuesOutOfRangeAreLimitedToTheLists)
{
    OneVariableEntries e = Entries();
    // One value above its list, one below zero and one at the largest int32_t, where adding
    // anything before the limit is applied would overflow.
    e.Options[0] = 9;
    e.Options[1] = -3;
    e.Options[3] = 2147483647;
    e.Choice = 99;
    // -2 is neither a list index nor CB_ERR, so a value that was never read cannot pass for a
    // selection.
    int shownChoice = -2, shownMethod = -2, shownLevel = -2;
    Answer(IDD_REFERENCE_INTERVAL, {[&](HWND d) {
               shownChoice = GetComboSelection(d, IDC_PROC_FIVE_CHOICE);
               shownMethod = GetComboSelection(d, IDC_PROC_OPTION_4);
               shownLevel = GetComboSelection(d, IDC_PROC_OPTION_5);
           }});
    ASSERT_TRUE(RunOneVariableDialog(kReferenceIntervalKind, e));
    EXPECT_GE(shownChoice, 0);
    EXPECT_EQ(shownMethod, 4);
    EXPECT_EQ(shownLevel, 0);
    // The limited values also reach the caller: 9 comes back as 4 and -3 as 0, so accepting the
    // dialog does not hand the bad numbers on.
    EXPECT_EQ(e.Options[0], 4);
    EXPECT_EQ(e.Options[1], 0);
    EXPECT_EQ(e.Options[3], 2) << "the outlier method is limited to its three entries";
}

// The export filter refuses an empty criterion with a message of its own;
// a balloon of string 0 would say nothing.
TEST_F(OneVariableDialog, AnEmptyExportFilterIsRefusedWithItsOwnMessage)
{
    WCHAR criterion[kNameCapacity] = {};
    SeenBalloon seen;
    QvAnswerDialog(IDD_EXPORT_FILTER);
    QvAnswerPress(IDOK);
    Inside([&](HWND d) { seen = TakeBalloon(d, IDC_PROC_VARIABLE, IDS_EXPORT_FILTER_EMPTY); });
    QvAnswerSetText(IDC_PROC_VARIABLE, u"Weight>60");
    QvAnswerPress(IDOK);
    // May follow the registered answers because they have not run yet. The dialog uses its
    // variable control for the criterion, and this text shows whether the record's own variable
    // survives that.
    SetDialogText(F::Name1, WideView(u"kept"));
    ASSERT_TRUE(RunExportFilterDialog(nullptr, WideSpan(criterion)));
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.matches);
    EXPECT_EQ(TextOf(criterion), u"Weight>60");
    EXPECT_EQ(RecordText(F::Name1), u"kept") << "the record's variable comes back";
}

TEST_F(OneVariableDialog, TheCaseIdentificationDialogEditsTheProgramsText)
{
    WCHAR variable[kNameCapacity] = {};
    Put(variable, u"Group");
    // The record holds another name than the caller's buffer, so the test can tell which of the
    // two the dialog shows and which it changes.
    SetDialogText(F::Name1, WideView(u"Weight"));
    QvAnswerDialog(IDD_CASE_IDENTIFICATION);
    Inside([](HWND d) {
        EXPECT_EQ(ItemText(d, IDC_PROC_VARIABLE), u"Group");
        EXPECT_EQ(g_helpId, 80);
    });
    QvAnswerSetText(IDC_PROC_VARIABLE, u"Height");
    QvAnswerPress(IDOK);
    ASSERT_TRUE(RunCaseIdentificationDialog(WideSpan(variable)));
    EXPECT_EQ(TextOf(variable), u"Height");
    EXPECT_EQ(RecordText(F::Name1), u"Weight");
    // This dialog puts the help id back to 7 when it closes, whereas the one-variable dialog
    // leaves its own id set.
    EXPECT_EQ(g_helpId, 7);
    // The second run types a name and cancels; the buffer has to keep Height from the first run.
    QvAnswerDialog(IDD_CASE_IDENTIFICATION);
    QvAnswerSetText(IDC_PROC_VARIABLE, u"Other");
    QvAnswerCancel();
    EXPECT_FALSE(RunCaseIdentificationDialog(WideSpan(variable)));
    EXPECT_EQ(TextOf(variable), u"Height");
}

TEST_F(OneVariableDialog, TheSubgroupDialogShowsItsOptionOnlyWhenAsked)
{
    WCHAR name[kNameCapacity] = {};
    // Gives the record a kind of its own, so that the subgroup kind seen inside the dialog and the
    // return to this one afterwards can both be noticed.
    SetDialogInt(F::DialogKind, kSummaryStatisticsKind);
    // Without an option the label and the combo are gone.
    bool combo = true, label = true;
    QvAnswerDialog(IDD_SUBGROUP_VARIABLE);
    Inside([&](HWND d) {
        combo = GetDlgItem(d, IDC_SUBGROUP_OPTION) != nullptr;
        // GetDlgItem finds hidden controls too, so a null result means that the control does not
        // exist, not merely that it cannot be seen.
        label = GetDlgItem(d, IDC_SUBGROUP_OPTION_LABEL) != nullptr;
        EXPECT_EQ(g_helpId, 81);
        EXPECT_EQ(GetDialogInt(F::DialogKind), kSubgroupKind);
    });
    QvAnswerSetText(IDC_PROC_VARIABLE, u"Group");
    QvAnswerPress(IDOK);
    // A null option pointer is how the caller asks for the dialog without its option.
    ASSERT_TRUE(RunSubgroupDialog(nullptr, WideSpan(name), nullptr));
    EXPECT_FALSE(combo);
    EXPECT_FALSE(label);
    EXPECT_EQ(TextOf(name), u"Group");
    EXPECT_EQ(GetDialogInt(F::DialogKind), kSummaryStatisticsKind);
    EXPECT_EQ(GetDialogInt(F::CallerDialogKind), 0);
    EXPECT_EQ(g_helpId, 7);
    // With an option and no name: option 0, disabled until a name is typed.
    name[0] = 0;
    // A stored 2 that must not show: without a subgroup name the combo starts at 0.
    int32_t option = 2;
    QvAnswerDialog(IDD_SUBGROUP_VARIABLE);
    Inside([](HWND d) {
        EXPECT_EQ(GetComboSelection(d, IDC_SUBGROUP_OPTION), 0);
        EXPECT_FALSE(IsEnabled(d, IDC_SUBGROUP_OPTION));
        SetDlgItemTextW(d, IDC_PROC_VARIABLE, u"Group");
        // The notification that typing in the combo's edit field produces, sent by hand right
        // after the text. The option's enabled state is refreshed in answer to it.
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDC_PROC_VARIABLE, CBN_EDITCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_PROC_VARIABLE)));
        EXPECT_TRUE(IsEnabled(d, IDC_SUBGROUP_OPTION));
    });
    QvAnswerChooseItem(IDC_SUBGROUP_OPTION, 1);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(RunSubgroupDialog(nullptr, WideSpan(name), &option));
    EXPECT_EQ(option, 1);
}

// The size without the sign decides: -0.98765 keeps three decimals and becomes -0.988, while
// 1.2345 keeps two and becomes 1.23. -1.005 gives -1.0 because the stored double lies slightly
// nearer to zero than the written number.
TEST(BoxCoxForDialog, LambdaIsRoundedToThreeDecimalsBelowOneAndTwoAbove)
{
    const struct {
        double lambda, shown;
    } cases[] = {{0.12345, 0.123}, {1.2345, 1.23}, {-0.98765, -0.988}, {-1.005, -1.0}, {0.0, 0.0}, {3.2917, 3.29}};
    // Compared with a tolerance because most decimal fractions have no exact double.
    for (const auto& c : cases) EXPECT_NEAR(RoundBoxCoxLambda(c.lambda), c.shown, 1e-12) << c.lambda;
}

// Inherits the fixture and its helpers, so the button is pressed in the real reference-interval
// dialog and the results are read from its fields.
class BoxCoxButton : public OneVariableDialog {
protected:
    // Presses the estimate button in a reference-interval dialog and
    // answers what the fields show, then cancels.
    std::pair<std::u16string, std::u16string> Estimate(std::u16string_view variable)
    {
        std::pair<std::u16string, std::u16string> shown;
        OneVariableEntries e = Entries(variable);
        // Flags[3] opens the dialog with the transformation checked; without it the estimate
        // button would be disabled.
        e.Flags[3] = 1;
        // Missing values leave both number fields empty at the start, so any text read after the
        // press was put there by the estimate.
        e.Values[0] = e.Values[1] = kMissingReal;
        QvAnswerDialog(IDD_REFERENCE_INTERVAL);
        Inside([&](HWND d) {
            Press(d, IDC_PROC_ESTIMATE);
            // Read inside the dialog, since the controls are gone once Cancel has closed it.
            shown = {ItemText(d, IDC_PROC_NUMBER_1), ItemText(d, IDC_PROC_NUMBER_2)};
        });
        QvAnswerCancel();
        EXPECT_FALSE(RunOneVariableDialog(kReferenceIntervalKind, e));
        return shown;
    }
};

TEST_F(BoxCoxButton, TheFieldShowsTheProfileLikelihoodPowerRounded)
{
    // R: library(MASS); b <- boxcox(x ~ 1, lambda = seq(-3, 5, 1e-4),
    //    plotit = FALSE); b$x[which.max(b$y)]   (x + shift for the shifted set)
    struct Case {
        const char* name;
        std::vector<double> x;
        double lambda;
        // What is added to each value before the power is estimated. Positive series need none;
        // with a smallest value of -5 the shift is 5.001, which makes the smallest 0.001.
        double shift;
        // Decimals the field shows, 3 for a lambda below 1 in size and 2 otherwise. It also sets
        // the tolerance: 0.0025 + 0.0005 = 0.003 for three decimals and 0.0025 + 0.005 = 0.0075
        // for two.
        double decimals;
    };
    const Case cases[] = {
        {"right-skewed", {1.2, 1.9, 2.1, 2.6, 3.3, 3.8, 4.4, 5.9, 7.5, 9.8, 13.1, 18.4, 26.0, 41.7}, -0.1733, 0.0, 3},
        {"negative values", {-5, -3.5, -2, -1, 0, 0.5, 1.5, 4, 7, 12, 20}, 0.3986, 5.001, 3},
        {"left-skewed", {3, 6, 7.5, 8.2, 8.8, 9.1, 9.4, 9.6, 9.8, 9.9}, 3.2917, 0.0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the rows of the case before. The series have 14, 11 and 10 values, so the tail
        // of a longer one would otherwise be read as part of the next.
        for (int32_t row = 1; row <= 20; ++row) Text(0, row, u"");
        Column(0, c.x);
        const auto [lambdaText, shiftText] = Estimate(u"Weight");
        // Copying unit by unit is enough for digits, sign and point. An empty field would make
        // stod throw, so a missing estimate fails the test here.
        const double lambda = std::stod(std::string(lambdaText.begin(), lambdaText.end()));
        // The estimate lies within 0.0025 of the maximiser, the rounding
        // half a unit of the last decimal shown further.
        EXPECT_NEAR(lambda, c.lambda, 0.0025 + 0.5 * std::pow(10.0, -c.decimals));
        // Checks that the shown text really is rounded: 3.29 times 100 is the whole number 329,
        // while an unrounded 3.2917 would leave 0.17 over.
        EXPECT_NEAR(lambda * std::pow(10.0, c.decimals), std::round(lambda * std::pow(10.0, c.decimals)), 1e-9);
        EXPECT_EQ(shiftText, c.shift == 0 ? u"0" : u"5.001");
        // The record holds the rounded value from the field and not the finer estimate, and it
        // does so although the dialog was cancelled.
        EXPECT_EQ(GetDialogReal(F::Value(1)), lambda);
    }
}

TEST_F(BoxCoxButton, TwoValuesAreTooFewForAnEstimate)
{
    Column(0, {2.0, 3.0});
    std::u16string message;
    // The message box opens while the reference-interval dialog is still up, so its answer has to
    // be registered before Estimate is called.
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    Inside([&](HWND box) {
        WCHAR text[1024] = {};
        // 0xFFFF is the id of the text control in a standard message box.
        GetDlgItemTextW(box, 0xFFFF, text, 1024);
        message = text;
    });
    QvAnswerPress(IDOK);
    const auto shown = Estimate(u"Weight");
    EXPECT_EQ(message, qvtest::UiText(IDS_FEWER_THAN_3_VALUES));
    // After the message the field stays as empty as it was opened.
    EXPECT_EQ(shown.first, u"");
}

// A window procedure that does nothing of its own; the test needs a window only as the target of a
// posted key.
LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

// A read the user stops leaves the work vector half written; estimating
// from it would show the earlier series' power as this variable's.
TEST_F(BoxCoxButton, AStoppedReadAfterASuccessfulOneChangesNothing)
{
    Column(0, {1.2, 1.9, 2.1, 2.6, 3.3, 3.8, 4.4, 5.9, 7.5, 9.8, 13.1, 18.4, 26.0, 41.7});
    // A long second series, so that its read is still under way when the stop is noticed. The
    // values run from 1 to 97 and are all positive, so a completed read would give an estimate of
    // its own and overwrite the fields.
    for (int32_t row = 1; row <= 20000; ++row) Number(1, row, row % 97 + 1);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = u"QvTestBoxCoxFrame";
    RegisterClassExW(&wc);
    // Never shown; it exists to own the message queue entry for Escape.
    HWND frame = CreateWindowExW(0, u"QvTestBoxCoxFrame", u"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    // The long operation has to know its window before it begins, because the key that stops it is
    // posted to that window.
    LongOperationWindow = frame;
    BeginLongOperation(1, false);
    OneVariableEntries e = Entries(u"Weight");
    e.Flags[3] = 1;
    std::u16string before, beforeShift, after, afterShift;
    double value1 = 0, value2 = 0;
    QvAnswerDialog(IDD_REFERENCE_INTERVAL);
    Inside([&](HWND d) {
        Press(d, IDC_PROC_ESTIMATE);
        // The first, undisturbed estimate fills the work vector and the fields. These four values
        // are what the stopped attempt must leave alone.
        before = ItemText(d, IDC_PROC_NUMBER_1);
        beforeShift = ItemText(d, IDC_PROC_NUMBER_2);
        value1 = GetDialogReal(F::Value(1));
        value2 = GetDialogReal(F::Value(2));
        SetDlgItemTextW(d, IDC_PROC_VARIABLE, u"Height");
        // Posted, not sent: the key waits in the queue until the second read looks for it. A sent
        // message would go to PlainProc at once and be gone before the read starts.
        PostMessageW(frame, WM_KEYDOWN, VK_ESCAPE, 0);
        Press(d, IDC_PROC_ESTIMATE);
        after = ItemText(d, IDC_PROC_NUMBER_1);
        afterShift = ItemText(d, IDC_PROC_NUMBER_2);
    });
    QvAnswerCancel();
    EXPECT_FALSE(RunOneVariableDialog(kReferenceIntervalKind, e));
    // Ends the operation and clears the pointer before the window is destroyed, so that later
    // tests do not find a handle to a dead window.
    EndLongOperation();
    LongOperationWindow = nullptr;
    DestroyWindow(frame);
    // Without a first estimate the comparisons below would hold for two empty texts and prove
    // nothing.
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(after, before);
    EXPECT_EQ(afterShift, beforeShift);
    EXPECT_EQ(GetDialogReal(F::Value(1)), value1);
    EXPECT_EQ(GetDialogReal(F::Value(2)), value2);
}

// --- F7 ---

// A kind's dialog accepted with distinct values, then the same kind opened
// on cleared fields: F7 puts back what the memory's table restores.
struct Recall {
    int32_t kind;
    UINT templateId;
    // Sets values that differ from the cleared fields of the second dialog, so that a field F7
    // misses can be seen.
    std::function<void(HWND)> enter;
    // Runs in the second dialog, after F7 and before Cancel.
    std::function<void(HWND)> check;
};

TEST_F(OneVariableDialog, F7PutsBackWhatTheKindRemembers)
{
    const Recall cases[] = {
        {kSummaryStatisticsKind, IDD_SUMMARY_STATISTICS,
         [](HWND d) {
             Click(d, IDC_PROC_OPTION_2, true);
             SendDlgItemMessageW(d, IDC_PROC_FIVE_CHOICE, CB_SETCURSEL, 1, 0);
         },
         [](HWND d) {
             EXPECT_TRUE(IsChecked(d, IDC_PROC_OPTION_2));
             // The helper returns the code of the choice and not its place in the list: place 1
             // was selected and the code is 5. In the normal plot's case place 2 gives 3.
             EXPECT_EQ(GetFiveChoiceCombo(d, IDC_PROC_FIVE_CHOICE), 5);
         }},
        {kHistogramKind, IDD_HISTOGRAM,
         [](HWND d) {
             Click(d, IDC_PROC_OPTION_1, true);
             Click(d, IDC_PROC_OPTION_5, true);
         },
         [](HWND d) {
             EXPECT_TRUE(IsChecked(d, IDC_PROC_OPTION_1));
             EXPECT_TRUE(IsChecked(d, IDC_PROC_OPTION_5));
         }},
        {kCumulativeDistributionKind, IDD_CUMULATIVE_DISTRIBUTION,
         [](HWND d) {
             Click(d, IDC_PROC_OPTION_1, true);
             Click(d, IDC_PROC_OPTION_3, true);
         },
         [](HWND d) {
             EXPECT_TRUE(IsChecked(d, IDC_PROC_OPTION_1));
             EXPECT_FALSE(IsChecked(d, IDC_PROC_OPTION_2));
             EXPECT_TRUE(IsChecked(d, IDC_PROC_OPTION_3));
         }},
        {kBoxAndWhiskerKind, IDD_BOX_AND_WHISKER,
         [](HWND d) {
             Click(d, IDC_PROC_CHOICE_1, true);
             Click(d, IDC_PROC_OPTION_3, true);
         },
         [](HWND d) {
             EXPECT_TRUE(IsChecked(d, IDC_PROC_CHOICE_1));
             EXPECT_TRUE(IsChecked(d, IDC_PROC_OPTION_3));
         }},
        {kNormalPlotKind, IDD_NORMAL_PLOT,
         [](HWND d) {
             Click(d, IDC_PROC_OPTION_1, true);
             SendDlgItemMessageW(d, IDC_PROC_SECOND_FIVE_CHOICE, CB_SETCURSEL, 2, 0);
         },
         [](HWND d) {
             EXPECT_TRUE(IsChecked(d, IDC_PROC_OPTION_1));
             EXPECT_EQ(GetFiveChoiceCombo(d, IDC_PROC_SECOND_FIVE_CHOICE), 3);
         }},
        {kReferenceIntervalKind, IDD_REFERENCE_INTERVAL,
         [](HWND d) {
             SendDlgItemMessageW(d, IDC_PROC_OPTION_4, CB_SETCURSEL, 3, 0);
             SendDlgItemMessageW(d, IDC_PROC_OPTION_5, CB_SETCURSEL, 2, 0);
             SendDlgItemMessageW(d, IDC_PROC_METHOD, CB_SETCURSEL, 1, 0);
             Click(d, IDC_PROC_OPTION_3, true);
             Click(d, IDC_PROC_TRANSFORM, true);
             Type(d, IDC_PROC_NUMBER_1, u"0.25");
             Type(d, IDC_PROC_NUMBER_2, u"2");
         },
         [](HWND d) {
             EXPECT_EQ(GetComboSelection(d, IDC_PROC_OPTION_4), 3);
             EXPECT_EQ(GetComboSelection(d, IDC_PROC_OPTION_5), 2);
             EXPECT_EQ(GetComboSelection(d, IDC_PROC_METHOD), 1);
             EXPECT_TRUE(IsChecked(d, IDC_PROC_OPTION_3));
             // The transformation's box follows the procedures' own
             // setting (off here); its values come back with it.
             EXPECT_FALSE(IsChecked(d, IDC_PROC_TRANSFORM));
             EXPECT_EQ(ItemText(d, IDC_PROC_NUMBER_1), u"0.25");
             EXPECT_EQ(ItemText(d, IDC_PROC_NUMBER_2), u"2");
         }},
        {kOneSampleTTestKind, IDD_ONE_SAMPLE_T_TEST,
         [](HWND d) {
             Type(d, IDC_PROC_OPTION_1, u"7.250");
             Click(d, IDC_PROC_OPTION_2, true);
         },
         [](HWND d) {
             // The number comes back from the memory as a value, so "7.250" is shown as "7.25".
             EXPECT_EQ(ItemText(d, IDC_PROC_OPTION_1), u"7.25");
             EXPECT_TRUE(IsChecked(d, IDC_PROC_OPTION_2));
         }},
        {kSignedRankKind, IDD_SIGNED_RANK_TEST, [](HWND d) { Type(d, IDC_PROC_OPTION_1, u"-3.5"); },
         [](HWND d) { EXPECT_EQ(ItemText(d, IDC_PROC_OPTION_1), u"-3.5"); }},
        {kOutlierDetectionKind, IDD_OUTLIER_DETECTION,
         [](HWND d) {
             // The fifth box after the first, the one that enables the whole-number field filled
             // in below.
             Click(d, IDC_PROC_GROUP_A_FIRST + 5, true);
             SendDlgItemMessageW(d, IDC_PROC_LEVEL, CB_SETCURSEL, 6, 0);
             Type(d, IDC_PROC_WHOLE_NUMBER, u"4");
         },
         [](HWND d) {
             EXPECT_TRUE(IsChecked(d, IDC_PROC_GROUP_A_FIRST + 5));
             EXPECT_EQ(GetComboSelection(d, IDC_PROC_LEVEL), 6);
             EXPECT_EQ(ItemText(d, IDC_PROC_WHOLE_NUMBER), u"4");
         }},
        {kCovariateReferenceKind, IDD_COVARIATE_REFERENCE_INTERVALS,
         [](HWND d) {
             Type(d, IDC_PROC_SECOND_VARIABLE, u"Height");
             // One box from each group, at a different distance in each, so that the first OK is
             // accepted and mixed-up groups would show.
             Click(d, IDC_PROC_GROUP_A_FIRST + 1, true);
             Click(d, IDC_PROC_GROUP_B_FIRST + 2, true);
             Click(d, IDC_PROC_GROUP_C_FIRST + 3, true);
             Click(d, IDC_PROC_OPTION_6, true);
         },
         [](HWND d) {
             EXPECT_EQ(ItemText(d, IDC_PROC_SECOND_VARIABLE), u"Height");
             EXPECT_TRUE(IsChecked(d, IDC_PROC_GROUP_A_FIRST + 1));
             EXPECT_TRUE(IsChecked(d, IDC_PROC_GROUP_B_FIRST + 2));
             EXPECT_TRUE(IsChecked(d, IDC_PROC_GROUP_C_FIRST + 3));
             EXPECT_TRUE(IsChecked(d, IDC_PROC_OPTION_6));
             // F7 has to bring the state of dependent controls up to date as well, not only the
             // check marks.
             EXPECT_TRUE(IsEnabled(d, IDC_PROC_ADVANCED));
         }},
    };
    for (const Recall& c : cases) {
        SCOPED_TRACE(c.kind);
        // Empties the memory too, so each kind recalls only what its own first dialog stored.
        ASSERT_TRUE(InitProcedureOptions());
        OneVariableEntries e = Entries(u"Weight", u"Group=2");
        Answer(c.templateId, {c.enter});
        ASSERT_TRUE(RunOneVariableDialog(c.kind, e));
        // The same kind opened for another variable with every option
        // cleared; F7 fills it again.
        OneVariableEntries cleared = Entries(u"Height", u"");
        // 0 and not -1: with -1 the dialog would take the options still in the record from the
        // first run, and the checks would pass even if F7 did nothing.
        cleared.Choice = 0;
        for (int32_t& option : cleared.Options) option = 0;
        cleared.Values[0] = cleared.Values[1] = kMissingReal;
        Answer(c.templateId, {[&](HWND d) {
                                  F7(d);
                                  EXPECT_EQ(ItemText(d, IDC_PROC_VARIABLE), u"Weight");
                                  EXPECT_EQ(ItemText(d, IDC_PROC_CRITERION), u"Group=2");
                                  c.check(d);
                              }},
               false);
        EXPECT_FALSE(RunOneVariableDialog(c.kind, cleared));
    }
}

// The guard against copying an empty memory over the fields: nothing has been accepted yet, so
// name, criterion and box must stay as the caller gave them.
TEST_F(OneVariableDialog, F7WithNothingRememberedChangesNothing)
{
    OneVariableEntries e = Entries(u"Height", u"Group=1");
    e.Flags[1] = 1;
    Answer(IDD_SUMMARY_STATISTICS, {[](HWND d) {
               F7(d);
               EXPECT_EQ(ItemText(d, IDC_PROC_VARIABLE), u"Height");
               EXPECT_EQ(ItemText(d, IDC_PROC_CRITERION), u"Group=1");
               EXPECT_TRUE(IsChecked(d, IDC_PROC_OPTION_2));
           }},
           false);
    EXPECT_FALSE(RunOneVariableDialog(kSummaryStatisticsKind, e));
}

// A kind whose own copies were never written keeps its fields: only the
// variable and the criterion come from another kind's acceptance.
TEST_F(OneVariableDialog, F7LeavesAKindsOwnFieldsUntilThatKindWasAccepted)
{
    OneVariableEntries e = Entries(u"Weight", u"Group=4");
    Answer(IDD_HISTOGRAM, {[](HWND d) { Click(d, IDC_PROC_OPTION_1, true); }});
    ASSERT_TRUE(RunOneVariableDialog(kHistogramKind, e));
    OneVariableEntries test = Entries(u"Height", u"");
    // Together with one decimal in Options[0] this shows as "4.5". The signed-rank test has never
    // been accepted, so F7 may not replace it.
    test.Values[0] = 4.5;
    test.Options[0] = 1;
    test.Flags[1] = 1;
    test.Flags[0] = 0;
    Answer(IDD_SIGNED_RANK_TEST, {[](HWND d) {
               F7(d);
               EXPECT_EQ(ItemText(d, IDC_PROC_VARIABLE), u"Weight");
               EXPECT_EQ(ItemText(d, IDC_PROC_OPTION_1), u"4.5");
           }});
    // Accepted this time, so the values after F7 also travel back to the caller and can be checked
    // there.
    ASSERT_TRUE(RunOneVariableDialog(kSignedRankKind, test));
    EXPECT_EQ(test.Values[0], 4.5);
    EXPECT_EQ(test.Flags[0], 0) << "the histogram's box is no field of the signed-rank test";
}

// The two kinds share one remembered copy of option 2, so a setting made in one appears in the
// other, in contrast to the fields that a kind keeps for itself.
TEST_F(OneVariableDialog, ABoxPlotsSettingReachesSummaryStatisticsByF7)
{
    OneVariableEntries e = Entries(u"Weight", u"Group=3");
    Answer(IDD_BOX_AND_WHISKER, {[](HWND d) { Click(d, IDC_PROC_OPTION_2, true); }});
    ASSERT_TRUE(RunOneVariableDialog(kBoxAndWhiskerKind, e));
    // The variable is empty on purpose: OK would be refused without a name, so the dialog can
    // close only because F7 supplied Weight.
    OneVariableEntries summary = Entries(u"", u"");
    Answer(IDD_SUMMARY_STATISTICS, {[](HWND d) {
               EXPECT_FALSE(IsChecked(d, IDC_PROC_OPTION_2));
               F7(d);
               EXPECT_TRUE(IsChecked(d, IDC_PROC_OPTION_2));
               EXPECT_EQ(ItemText(d, IDC_PROC_VARIABLE), u"Weight");
               EXPECT_EQ(ItemText(d, IDC_PROC_CRITERION), u"Group=3");
           }});
    summary.Flags[1] = 0;
    ASSERT_TRUE(RunOneVariableDialog(kSummaryStatisticsKind, summary));
    EXPECT_EQ(summary.Flags[1], 1);
}

// --- the record's bytes ---

// Bytes of the record at an offset, as the layout of the procedure options
// fixes them.
struct Bytes {
    // Counted in bytes from the start of ProcedureOptions.
    uint32_t offset;
    std::vector<uint8_t> bytes;
};
// Low byte first, then two zero bytes for the terminator: "Weight" becomes 14 bytes beginning 57
// 00. The terminator belongs to the comparison, so a leftover tail of a longer name would be
// noticed.
std::vector<uint8_t> Utf16(std::u16string_view text)
{
    std::vector<uint8_t> out;
    for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}
// Shifts the unsigned form, which is well defined for negative numbers too. 7 becomes 07 00 00 00.
std::vector<uint8_t> Le32(int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}
std::vector<uint8_t> Le64(double v)
{
    uint64_t u = 0;
    std::memcpy(&u, &v, 8);
    std::vector<uint8_t> out;
    for (int i = 0; i < 8; ++i) out.push_back(uint8_t(u >> (8 * i)));
    return out;
}

TEST_F(OneVariableDialog, AnAcceptedReferenceIntervalWritesTheRecordsBytes)
{
    OneVariableEntries e = Entries(u"Weight", u"Group=2");
    Answer(IDD_REFERENCE_INTERVAL, {[](HWND d) {
               SendDlgItemMessageW(d, IDC_PROC_OPTION_4, CB_SETCURSEL, 3, 0);
               SendDlgItemMessageW(d, IDC_PROC_OPTION_5, CB_SETCURSEL, 1, 0);
               SendDlgItemMessageW(d, IDC_PROC_METHOD, CB_SETCURSEL, 2, 0);
               // Option 1 and the transformation are the first and fourth flags, which gives the
               // 1, 0, 0, 1, 0, 0 expected among the record's bytes.
               Click(d, IDC_PROC_OPTION_1, true);
               Click(d, IDC_PROC_TRANSFORM, true);
               Type(d, IDC_PROC_NUMBER_1, u"0.5");
               Type(d, IDC_PROC_NUMBER_2, u"1.25");
           }});
    ASSERT_TRUE(RunOneVariableDialog(kReferenceIntervalKind, e));
    // Written by hand from the layout: the dialog fields of section 1 and
    // the memory of section 3.
    const Bytes expected[] = {
        {0, Le32(7)},                       // DialogKind
        {16, Le64(0.5)},                    // Value1
        {24, Le64(1.25)},                   // Value2
        {124, Utf16(u"Weight")},            // Name1
        {17548, Utf16(u"Group=2")},         // Name9
        {19136, {1, 0, 0, 1, 0, 0}},        // Flag1 to Flag6
        {19148, Le32(3)},                   // Option1
        {19152, Le32(1)},                   // Option2
        {19160, Le32(2)},                   // Option4
        {30248, {1}},                       // remembered
        {30250, Utf16(u"Weight")},          // Name1 copy
        {30778, Utf16(u"Group=2")},         // Name9 copy
        {31841, {0}},                       // Flag2 copy
        {31848, Le32(3)},                   // kind 7's Option1
        {31852, Le32(1)},                   // kind 7's Option2
        {31872, Le32(2)},                   // Option4
        {31876, {1}},                       // transformation
        {31880, Le64(0.5)},                 // Value1
        {31888, Le64(1.25)},                // Value2
        {31900, {1, 0}},                    // kind 7's Flag1 and Flag3
        {32476, {1, 0, 1, 0, 0, 0, 1, 0}},  // valid: Choice, Flag2, kind-7 integers
    };
    for (const Bytes& b : expected) {
        SCOPED_TRACE(b.offset);
        // The length comes from the expected bytes, so only the listed ranges are compared and
        // whatever lies between them is left open.
        EXPECT_EQ(std::vector<uint8_t>(ProcedureOptions + b.offset, ProcedureOptions + b.offset + b.bytes.size()),
                  b.bytes);
    }
}

TEST_F(OneVariableDialog, LongNamesAreKeptToTheirCapacity)
{
    const std::u16string longName(400, u'x');
    OneVariableEntries e = Entries();
    Answer(IDD_HISTOGRAM, {[&](HWND d) {
               // Longer than a name can be; the dialog has to take the text and still close
               // normally on Cancel.
               SetDlgItemTextW(d, IDC_PROC_CRITERION, longName.c_str());
               Type(d, IDC_PROC_VARIABLE, u"Weight");
           }},
           false);
    EXPECT_FALSE(RunOneVariableDialog(kHistogramKind, e));
    OneVariableEntries copied = Entries(std::u16string(300, u'y'));
    // Kind 5 is refused, but the variable is copied into the record before that, so the length
    // limit can be checked without opening a dialog.
    EXPECT_FALSE(RunOneVariableDialog(5, copied));
    EXPECT_EQ(RecordText(F::Name1).size(), kNameLength);
}

} // namespace
} // namespace framework_test
