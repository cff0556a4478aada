// The Responsiveness procedure run headless as script lines, a menu command
// with its dialog and bootstrap options answered and re-runs of its saved
// item: the three indices and the sample rows against R's values
// (tests/app/procedures/descriptive/r/responsiveness.R), paired and
// independent samples, both directions of the difference, the indices
// that do not exist, the seed's reproducible intervals, the footnote and
// the pages of bad input. The BCa limits themselves are the bootstrap
// engine's, measured against R in its own tests.
#include "app/base/number_format.h"
#include "app/document/recent_commands.h"
#include "app/framework/report_text.h"
#include "app/framework/results_window.h"
#include "app/framework/procedure_items.h"
#include "app/procedures/descriptive/responsiveness_procedure.h"
#include "app/shell/options_area.h"
#include "app/statsupport/bootstrap.h"
#include "lang/framework_ids.h"
#include "lang/descriptive_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace procedure_harness;

const std::u16string kEffectSize = u"Effect size";
const std::u16string kSmd = u"Standardized mean difference";
const std::u16string kSrm = u"Standardized response mean";
const std::u16string kSdDifferences = u"Standard deviation of the paired differences";
// The cell shown for an index that cannot be computed. It is distinct from a missing row, which
// FindRow reports as null.
const std::u16string kDash = std::u16string(1, u'\u2014');

// The worksheet most of the tests share. P and Q are ten pairs with means 14.5 and 17. R has
// twelve values, so it is longer than P in the independent runs. K and K7 are constant, V varies
// against K, and P3 is P plus exactly 3 in each row. Two and Words give too few numbers for an
// analysis. The expected values in the tests are tied to these columns, so changing a number here
// means recomputing them in R.
std::vector<Column> Sheet()
{
    return {NumberColumn(u"P", {12, 15, 11, 18, 14, 16, 13, 17, 10, 19}),
            NumberColumn(u"Q", {14, 18, 12, 21, 15, 20, 16, 19, 13, 22}),
            NumberColumn(u"R",
                         {15.5, 18.2, 13.1, 20.4, 16.8, 19.9, 14.7, 17.3, 21.6, 12.9, 18.8, 16.1}),
            NumberColumn(u"K", {5, 5, 5, 5, 5, 5}), NumberColumn(u"V", {6, 9, 7, 11, 8, 10}),
            NumberColumn(u"K7", {7, 7, 7, 7, 7, 7}),
            NumberColumn(u"P3", {15, 18, 14, 21, 17, 19, 16, 20, 13, 22}),
            NumberColumn(u"Two", {1, 2}),
            // b - a is 0.3 to a few units in the last place: sd(b - a) is
            // 2.0e-16 in R, which would make a standardized response mean
            // of 1.5e15.
            NumberColumn(u"A", {1.1, 2.7, 3.3, 4.9, 5.2}),
            NumberColumn(u"B", {1.4, 3.0, 3.6, 5.2, 5.5}),
            TextColumn(u"Words", {u"one", u"two", u"three", u"four"})};
}

// The cells of an index row: estimate, interval.
struct IndexCells
{
    // Both are kept as the page's text, because an index that does not exist has a dash as its
    // estimate and an empty interval.
    std::u16string estimate, interval;
};
IndexCells Index(const ParsedPage& p, const std::u16string& label)
{
    // A missing or short row gives "(none)", which matches neither a number, nor the dash, nor the
    // empty interval. A lost row therefore fails the comparison instead of dereferencing null.
    const auto* row = p.FindRow(label);
    if (!row || row->size() < 3) return {u"(none)", u"(none)"};
    return {(*row)[1], (*row)[2]};
}
// The two limits of an interval cell "low to high".
bool Limits(const std::u16string& interval, double& low, double& high)
{
    // The separator is four characters long: in "0.5 to 0.9" it is found at 3, so the low limit is
    // the text before 3 and the high limit starts at 7. Without a separator the result is false
    // and both outputs stay untouched. std::stod throws when a part does not start with a number.
    const size_t at = interval.find(u" to ");
    if (at == std::u16string::npos) return false;
    low = std::stod(Utf8(interval.substr(0, at)));
    high = std::stod(Utf8(interval.substr(at + 4)));
    return true;
}

// The procedure writes its settings back into the global Options, so a run would otherwise change
// the defaults of the tests after it. The fixture sets the same state before and after each test:
// paired, 1000 replications, seed 978, second minus first.
class ResponsivenessRun : public ProcedureTest
{
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        Remembered(1, 1000, 978, 0);
    }
    void TearDown() override
    {
        Remembered(1, 1000, 978, 0);
        ProcedureTest::TearDown();
    }
    // Sets what the procedure remembers between runs. Element 0 of the bootstrap array holds the
    // replications and element 1 the seed.
    static void Remembered(uint8_t paired, uint32_t replications, uint32_t seed,
                           uint8_t firstMinusSecond)
    {
        Options.ResponsivenessFlag = paired;
        Options.ResponsivenessBootstrap[0] = replications;
        Options.ResponsivenessBootstrap[1] = seed;
        Options.ResponsivenessBootstrapFlag = firstMinusSecond;
    }
    // Runs one script line and returns its last page. An unanswered dialog is reported here, since
    // a script line is expected to run without asking anything. The result is a reference to the
    // captured page, so a test that needs it beyond the next run takes a copy.
    const CapturedPage& Line(const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(u"RESPONSIVENESS", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        return LastCapturedPage();
    }
};

// Builds the parameters of a line: the two variables first, then whatever the test adds. What is
// left out falls to the remembered settings of the fixture.
std::vector<Parameter> Pair(const char16_t* first, const char16_t* second,
                            std::vector<Parameter> more = {})
{
    std::vector<Parameter> line = {{u"VARIABLE1", first}, {u"VARIABLE2", second}};
    line.insert(line.end(), more.begin(), more.end());
    return line;
}

TEST_F(ResponsivenessRun, PairedIndicesInBothDirectionsEqualR)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    // d <- mean(q) - mean(p) (or mean(p) - mean(q)); d / sd(p),
    // d / sqrt((var(p) + var(q)) / 2), d / sd(q - p).
    const struct
    {
        // The label names the direction in the report, and the sign is applied to the expected
        // difference and to each of the three indices. Means, variances and standard deviations
        // carry no sign.
        const char* what;
        const char16_t* direction;
        const char16_t* label;
        double sign;
    } cases[] = {{"second minus first", u"NO", u"Difference (X2 \u2212 X1)", 1.0},
                 {"first minus second", u"YES", u"Difference (X1 \u2212 X2)", -1.0}};
    // The interval texts of both directions, by case and index, kept past the closing of their
    // windows for the comparison after the loop.
    std::u16string intervals[2][3];
    for (size_t k = 0; k < 2; ++k) {
        const auto& c = cases[k];
        SCOPED_TRACE(c.what);
        const CapturedPage& page = Line(Pair(u"P", u"Q", {{u"FIRSTMINUSSECOND", c.direction}}));
        ASSERT_NE(page.window, nullptr);
        const ParsedPage& p = page.parsed;
        EXPECT_EQ(p.FindRow(u"Sample size")->at(1), u"10");
        EXPECT_EQ(p.FindRow(u"Sample size")->at(2), u"10");
        EXPECT_EQ(p.FindRow(u"Arithmetic mean")->at(1), Fmt(14.5));
        EXPECT_EQ(p.FindRow(u"Arithmetic mean")->at(2), Fmt(17));
        EXPECT_EQ(p.FindRow(u"Variance")->at(1), Fmt(9.1666666666666661));
        EXPECT_EQ(p.FindRow(u"Variance")->at(2), Fmt(12.222222222222221));
        EXPECT_EQ(p.FindRow(u"Standard deviation")->at(1), Fmt(3.0276503540974917));
        EXPECT_EQ(p.FindRow(u"Standard deviation")->at(2), Fmt(3.496029493900505));
        EXPECT_EQ(p.ValueOf(c.label), Fmt(c.sign * 2.5));
        // The root of the mean of the two variances: sqrt((9.1667 + 12.2222) / 2) = 3.2702. The
        // standardized mean difference is then 2.5 / 3.2702 = 0.7645.
        EXPECT_EQ(p.ValueOf(u"Pooled standard deviation"), Fmt(3.2702361450580968));
        EXPECT_EQ(p.ValueOf(kSdDifferences), Fmt(0.97182531580755005))
            << "the same in both directions";
        EXPECT_EQ(Index(p, kEffectSize).estimate, Fmt(c.sign * 0.82572282384477047));
        EXPECT_EQ(Index(p, kSmd).estimate, Fmt(c.sign * 0.76447078715643846));
        EXPECT_EQ(Index(p, kSrm).estimate, Fmt(c.sign * 2.5724787771376327));
        // A bootstrap interval has no fixed R value here, so only its place is checked: the
        // estimate has to lie strictly between the limits.
        for (size_t j = 0; j < 3; ++j) {
            const std::u16string& label = j == 0 ? kEffectSize : j == 1 ? kSmd : kSrm;
            intervals[k][j] = Index(p, label).interval;
            double low = 0, high = 0;
            const double estimate = std::stod(Utf8(Index(p, label).estimate));
            ASSERT_TRUE(Limits(intervals[k][j], low, high)) << Utf8(label);
            EXPECT_LT(low, estimate) << Utf8(label);
            EXPECT_GT(high, estimate) << Utf8(label);
        }
        // The line named neither replications nor seed, so these are the values the fixture put
        // into Options.
        EXPECT_TRUE(Has(page, "1000 replications, random-number seed 978"));
        EXPECT_TRUE(p.HasLink(u"cmd:SCATTERPLOT"));
        ASSERT_TRUE(page.item.has_value());
        EXPECT_EQ(page.item->typeId, 535u);
        // The name is the same in both directions: it does not follow the sign of the difference.
        EXPECT_EQ(std::u16string(page.item->name), u"Q - P");
        ASSERT_EQ(page.blob.size(), 33112u);
        // Byte offsets within the saved settings: replications at 33048 and seed at 33052, four
        // bytes each, then single bytes for paired at 33092 and for first minus second at 33093.
        // The re-run test below edits the same places.
        EXPECT_EQ(BlobInt32(page.blob, 33048), 1000);
        EXPECT_EQ(BlobInt32(page.blob, 33052), 978);
        EXPECT_EQ(page.blob[33092], 1);
        EXPECT_EQ(page.blob[33093], c.sign < 0 ? 1 : 0);
        EXPECT_EQ(Options.ResponsivenessBootstrapFlag, c.sign < 0 ? 1 : 0)
            << "the direction is remembered";
        harness().CloseResultsWindows();
    }
    // The same seed draws the same resamples, whose indices change sign
    // with the direction: each interval turns into its negation.
    for (size_t j = 0; j < 3; ++j) {
        double low0 = 0, high0 = 0, low1 = 0, high1 = 0;
        ASSERT_TRUE(Limits(intervals[0][j], low0, high0));
        ASSERT_TRUE(Limits(intervals[1][j], low1, high1));
        // Negation also swaps the limits: an interval of 0.5 to 0.9 becomes -0.9 to -0.5, so the
        // new low is compared with the old high. The limits were parsed from rounded cells, hence
        // the formatting of both sides before they are compared.
        EXPECT_EQ(Fmt(low1), Fmt(-high0)) << j;
        EXPECT_EQ(Fmt(high1), Fmt(-low0)) << j;
    }
}

TEST_F(ResponsivenessRun, IndependentSamplesHaveTwoIndices)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    // Samples of different size, 10 and 12, which could not be matched as complete pairs.
    const CapturedPage& page = Line(Pair(u"P", u"R", {{u"PAIRED", u"NO"}}));
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    EXPECT_EQ(Options.ResponsivenessFlag, 0) << "the script's choice is remembered";
    EXPECT_EQ(p.FindRow(u"Sample size")->at(1), u"10");
    EXPECT_EQ(p.FindRow(u"Sample size")->at(2), u"12");
    EXPECT_EQ(p.FindRow(u"Arithmetic mean")->at(2), Fmt(17.108333333333334));
    EXPECT_EQ(p.ValueOf(u"Difference (X2 \u2212 X1)"), Fmt(2.6083333333333343));
    // The two variances count equally, whatever the sample sizes: sqrt((9.1667 + 7.8335) / 2) =
    // 2.9155. Weighting them by degrees of freedom would give 2.9040, so this value tells the two
    // formulas apart.
    EXPECT_EQ(p.ValueOf(u"Pooled standard deviation"), Fmt(2.9154954358330998));
    EXPECT_EQ(Index(p, kEffectSize).estimate, Fmt(0.8615041462113775));
    EXPECT_EQ(Index(p, kSmd).estimate, Fmt(0.89464497226626793));
    double low = 0, high = 0;
    EXPECT_TRUE(Limits(Index(p, kSmd).interval, low, high));
    // Without pairs there are no differences to take a standard deviation of, so both rows are
    // left out altogether instead of showing a dash.
    EXPECT_EQ(p.FindRow(kSrm), nullptr);
    EXPECT_EQ(p.FindRow(kSdDifferences), nullptr);
    EXPECT_EQ(page.blob[33092], 0);
}

TEST_F(ResponsivenessRun, IndicesThatDoNotExistShowADash)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    // A constant first measurement: no effect size (not 0), the other two
    // as R gives them: d / sqrt(var(v) / 2) and d / sd(v - k).
    {
        const CapturedPage& page = Line(Pair(u"K", u"V"));
        ASSERT_NE(page.window, nullptr);
        const ParsedPage& p = page.parsed;
        EXPECT_EQ(p.FindRow(u"Standard deviation")->at(1), Fmt(0));
        EXPECT_EQ(Index(p, kEffectSize).estimate, kDash);
        EXPECT_EQ(Index(p, kEffectSize).interval, u"");
        // The difference is 8.5 - 5 = 3.5 and the variance of V is 3.5 too, while K adds 0: 3.5 /
        // sqrt(3.5 / 2) = 2.6458. The differences V - K vary just as V does, which gives 3.5 /
        // 1.8708 = 1.8708 below.
        EXPECT_EQ(Index(p, kSmd).estimate, Fmt(2.6457513110645903));
        EXPECT_EQ(Index(p, kSrm).estimate, Fmt(1.8708286933869707));
        double low = 0, high = 0;
        EXPECT_TRUE(Limits(Index(p, kSmd).interval, low, high));
        EXPECT_TRUE(Limits(Index(p, kSrm).interval, low, high));
        harness().CloseResultsWindows();
    }
    // Both SDs 0, or every difference the same (also when the subtraction
    // leaves them a few units in the last place apart): no index at all.
    for (const std::vector<Parameter>& line :
         {Pair(u"K", u"K7"), Pair(u"P", u"P3"), Pair(u"A", u"B")}) {
        const CapturedPage& page = Line(line);
        ASSERT_NE(page.window, nullptr);
        const ParsedPage& p = page.parsed;
        // The descriptive rows are still there, so this is the normal report with dashes and not
        // the no-data page.
        EXPECT_NE(p.FindRow(u"Arithmetic mean"), nullptr);
        for (const std::u16string& label : {kEffectSize, kSmd, kSrm}) {
            // For P and P3 the standard deviations of the samples are not 0, so two of the ratios
            // could be calculated. The constant difference of 3 still turns all three indices into
            // dashes.
            EXPECT_EQ(Index(p, label).estimate, kDash) << Utf8(label);
            EXPECT_EQ(Index(p, label).interval, u"") << Utf8(label);
        }
        harness().CloseResultsWindows();
    }
}

TEST_F(ResponsivenessRun, FewerThanThreeValuesGiveTheNoDataPage)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const struct
    {
        const char* what;
        std::vector<Parameter> line;
        // Whether the page lists the row of Variable 1 and of Variable 2. A paired run lists both,
        // since the shortage is one of complete pairs. An independent run lists just the sample
        // that has fewer than three values.
        bool first, second;
    } cases[] = {
        {"two pairs", Pair(u"Two", u"P"), true, true},
        {"text only", Pair(u"Words", u"P"), true, true},
        {"second sample of two values", Pair(u"P", u"Two", {{u"PAIRED", u"NO"}}), false, true},
        {"first sample of text", Pair(u"Words", u"P", {{u"PAIRED", u"NO"}}), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CapturedPage& page = Line(c.line);
        ASSERT_NE(page.window, nullptr);
        // A page without results leaves no item to save or re-run.
        EXPECT_FALSE(page.item.has_value());
        EXPECT_EQ(page.parsed.FindRow(kSmd), nullptr);
        EXPECT_EQ(page.parsed.FindRow(u"Variable 1") != nullptr, c.first);
        EXPECT_EQ(page.parsed.FindRow(u"Variable 2") != nullptr, c.second);
        harness().CloseResultsWindows();
    }
}

TEST_F(ResponsivenessRun, AFixedSeedRepeatsItsIntervalsAndSeedZeroDrawsNewOnes)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    // Runs the same pair with the given seed and returns two of its intervals as one text, copied
    // before the window closes. Two intervals together make it less likely that different
    // resamples happen to print the same text.
    auto interval = [&](const char16_t* seed) {
        const CapturedPage& page =
            Line(Pair(u"P", u"Q", {{u"BOOTSTRAPLOOPS", u"400"}, {u"RANDOMNRSEED", seed}}));
        EXPECT_NE(page.window, nullptr);
        const std::u16string text =
            Index(page.parsed, kSrm).interval + u" " + Index(page.parsed, kSmd).interval;
        // The expected footnote is chosen by the first character, so the lambda serves the seeds
        // "0" and "31" and no others. With seed 0 the footnote still says 0.
        const bool named = Has(page, seed[0] == u'0' ? "400 replications, random-number seed 0"
                                                     : "400 replications, random-number seed 31");
        EXPECT_TRUE(named);
        harness().CloseResultsWindows();
        return text;
    };
    const std::u16string a = interval(u"31"), b = interval(u"31");
    EXPECT_EQ(a, b);
    const std::u16string c = interval(u"0"), d = interval(u"0");
    EXPECT_NE(c, d);
    // Replications given on a script line are remembered like those of a dialog.
    EXPECT_EQ(Options.ResponsivenessBootstrap[0], 400u);
}

TEST_F(ResponsivenessRun, EscDuringTheBootstrapGivesNoReportAndEndsAHugeCount)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    // 2^31 - 1 replications would never end (nor fit in memory at once):
    // Esc ends them; the jackknife before them ran to its end.
    static int32_t jackknifeSeen = 0;
    // The counter is static so that the inspector, a lambda without captures, can reach it. It
    // therefore keeps its value when the test is repeated in one process and has to be reset here.
    jackknifeSeen = 0;
    SetBootstrapInspectorForTesting([](const BootstrapInspection& i) {
        if (i.Phase == 1) ++jackknifeSeen;
    });
    // The key reaches the procedure's bootstrap.
    ExpectEscBeforeTheEntryStopsIt(u"RESPONSIVENESS", Pair(u"P", u"Q", {{u"BOOTSTRAPLOOPS", u"2147483647"}}));
    // Removed before the check, so that the bootstraps of later tests do not go on counting.
    SetBootstrapInspectorForTesting(nullptr);
    EXPECT_EQ(jackknifeSeen, 3) << "the three indices reached the resamples";
}

// Esc at any poll of a run, paired or not, gives no report and no poll
// follows it: the reads, the statistics of the data, the jackknife and the
// resamples all stop there. Behind the last poll the run shows its report.
TEST_F(ResponsivenessRun, EscAtThePollsOfARunGivesNoReport)
{
    // Made-up but repeatable data: the remainders scatter x between 50 and 150.8 and put y up to
    // 11.2 above it. For i = 1 they are 856 and 91, so x is 135.6 and y is 144.7. Neither the
    // samples nor the differences are constant, so the bootstrap has work to do.
    std::vector<double> x(400), y(400);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = 50.0 + static_cast<double>((i * 7919) % 1009) / 10.0;
        y[i] = x[i] + static_cast<double>((i * 104729) % 113) / 10.0;
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y)}));
    for (const char16_t* paired : {u"YES", u"NO"}) {
        SCOPED_TRACE(Utf8(paired));
        const std::vector<Parameter> line =
            Pair(u"X", u"Y", {{u"PAIRED", paired}, {u"BOOTSTRAPLOOPS", u"100"}});
        // An undisturbed run counts the polls first, and the positions for Esc are derived from
        // that count. It is taken anew for paired and independent, whose work differs.
        const int32_t polls = harness().CountLinePolls(u"RESPONSIVENESS", line);
        ASSERT_GT(polls, 100);
        std::vector<int32_t> at;
        // Twenty positions spread from the first poll towards the end. With 205 polls they are 1,
        // 11, 21 and so on to 191, and the loop below adds 201 to 205. The product is formed in 64
        // bits so that a large count cannot overflow it.
        for (int32_t k = 0; k < 20; ++k)
            at.push_back(1 + static_cast<int32_t>(int64_t(k) * (polls - 5) / 20));
        // The last five polls one by one, where a stop is closest to the finished report.
        for (int32_t k = polls - 4; k <= polls; ++k)
            at.push_back(k);
        // A fatal failure inside a helper only leaves the helper. The macro ends this test as
        // well, so the second setting is not run after a broken first one.
        ASSERT_NO_FATAL_FAILURE(ExpectEscStopsAtPolls(u"RESPONSIVENESS", line, polls, at));
    }
}

TEST_F(ResponsivenessRun, TheMenuDialogWithItsBootstrapOptions)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    RunCapture menu;
    harness().RunMenuCommand(
        ID_STATISTICS_RESPONSIVENESS, IDD_VARS_RESPONSIVENESS, menu, [](HWND d) {
            SetDlgItemTextW(d, IDC_VARS_NAME_1, u"P");
            SetDlgItemTextW(d, IDC_VARS_NAME_2, u"Q");
            EXPECT_EQ(IsDlgButtonChecked(d, IDC_VARS_BOX_7049), BST_CHECKED)
                << "paired, as remembered";
            EXPECT_EQ(IsDlgButtonChecked(d, IDC_VARS_BOX_7041), BST_CHECKED)
                << "second minus first";
            // CheckDlgButton sets one button and does not clear the others, so the old direction
            // is unchecked and the new one checked explicitly.
            CheckDlgButton(d, IDC_VARS_BOX_7041, BST_UNCHECKED);
            CheckDlgButton(d, IDC_VARS_BOX_7040, BST_CHECKED);
            // The bootstrap options, edited in their own dialog.
            QvAnswerDialog(IDD_ADVANCED_BOOTSTRAP);
            QvAnswerSetText(IDC_PROC_REPLICATIONS, u"600");
            QvAnswerSetText(IDC_PROC_SEED, u"12");
            QvAnswerPress(IDOK);
            // Sends the message a click on the button would send. SendMessageW returns only after
            // the dialog has handled it, so the answers for the options dialog have to be queued
            // before this call.
            SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDC_PROC_ADVANCED, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_PROC_ADVANCED)));
        });
    ASSERT_NE(menu.LastPage(), nullptr);
    const CapturedPage& page = *menu.LastPage();
    // The negative sign shows that the direction chosen in the dialog reached the calculation.
    EXPECT_EQ(Index(page.parsed, kSrm).estimate, Fmt(-2.5724787771376327));
    EXPECT_TRUE(Has(page, "600 replications, random-number seed 12"));
    EXPECT_TRUE(LastResponsivenessDialogConfirmed());
    EXPECT_EQ(Options.ResponsivenessBootstrap[0], 600u);
    EXPECT_EQ(Options.ResponsivenessBootstrap[1], 12u);
    EXPECT_EQ(Options.ResponsivenessBootstrapFlag, 1);
    int32_t code = 0, title = 0;
    // Index 0 of the recent commands has to be the command just run.
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, static_cast<int32_t>(ID_STATISTICS_RESPONSIVENESS));
    harness().CloseResultsWindows();
    // Cancelled, nothing runs.
    RunCapture cancelled;
    harness().RunMenuCommand(ID_STATISTICS_RESPONSIVENESS, IDD_VARS_RESPONSIVENESS, cancelled, {},
                             true);
    EXPECT_EQ(cancelled.LastPage(), nullptr);
    // The confirmation of the first run must not survive a cancelled dialog.
    EXPECT_FALSE(LastResponsivenessDialogConfirmed());
}

TEST_F(ResponsivenessRun, ASavedItemReRunsFromItsBlob)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    // A copy, unlike in the other tests: its blob is the starting point of three re-runs, after
    // the window has closed and other pages have been captured.
    const CapturedPage line = Line(Pair(u"P", u"R", {{u"PAIRED", u"NO"}}));
    ASSERT_TRUE(line.item.has_value());
    const SavedAnalysis item = *line.item;
    harness().CloseResultsWindows();
    // Different from both the saved settings and those patched in below, so the footnote shows
    // which source a re-run took.
    Remembered(1, 700, 31, 0);
    // The blob's own settings hold, whatever is remembered now.
    {
        std::vector<uint8_t> blob = line.blob;
        const int32_t replications = 500, seed = 44;
        // The settings are patched as raw bytes at their offsets; memcpy does this without needing
        // the address to be aligned for an int32_t.
        std::memcpy(&blob[33048], &replications, 4);
        std::memcpy(&blob[33052], &seed, 4);
        blob[33093] = 1;
        RunCapture rerun;
        ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
        const ParsedPage& p = rerun.LastPage()->parsed;
        // The stored direction byte was set to 1, so the value of the independent run, 0.8946,
        // comes back negated.
        EXPECT_EQ(Index(p, kSmd).estimate, Fmt(-0.89464497226626793));
        EXPECT_EQ(p.FindRow(kSrm), nullptr) << "independent, as stored";
        EXPECT_TRUE(Has(*rerun.LastPage(), "500 replications, random-number seed 44"));
        harness().CloseResultsWindows();
    }
    // Stored replications 0 (a blob from before the bootstrap settings):
    // the remembered replications and seed.
    {
        std::vector<uint8_t> blob = line.blob;
        // Eight bytes clear both the replications and the seed.
        std::memset(&blob[33048], 0, 8);
        RunCapture rerun;
        ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
        EXPECT_TRUE(Has(*rerun.LastPage(), "700 replications, random-number seed 31"));
        harness().CloseResultsWindows();
    }
    // With the dialog: its OK writes the changed settings into the item.
    {
        // The answers are queued before the re-run that opens the dialog. The first variable is
        // not touched, so P comes from the blob; the edits make the run paired and replace R by Q.
        QvAnswerDialog(IDD_VARS_RESPONSIVENESS);
        QvAnswerSetCheck(IDC_VARS_BOX_7049, BST_CHECKED);
        QvAnswerSetText(IDC_VARS_NAME_2, u"Q");
        QvAnswerPress(IDOK);
        RunCapture edited;
        ASSERT_TRUE(harness().Rerun(item, line.blob, true, edited));
        ASSERT_NE(edited.LastPage(), nullptr);
        // Positive, because the saved direction, second minus first, was not edited.
        EXPECT_EQ(Index(edited.LastPage()->parsed, kSrm).estimate, Fmt(2.5724787771376327));
        EXPECT_EQ(edited.LastPage()->blob[33092], 1);
        // The item's name follows the changed pair, not the one it was saved with.
        EXPECT_EQ(std::u16string(edited.LastPage()->item->name), u"Q - P");
    }
}

// The link opens the scatter diagram's dialog with the report's pair.
std::u16string g_linkedY;
// Called while the scatter dialog is open. It copies the text of the first name field into the
// global, which outlives the dialog.
void ReadLinkedY(HWND dialog, void*)
{
    WCHAR text[kNameCapacity] = {};
    GetDlgItemTextW(dialog, IDC_VARS_NAME_1, text, kNameCapacity);
    g_linkedY = text;
}

TEST_F(ResponsivenessRun, TheScatterLinkOpensTheDiagramsDialog)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const CapturedPage& page = Line(Pair(u"P", u"Q"));
    ASSERT_NE(page.window, nullptr);
    ASSERT_NE(GetResultsWindowState(page.window), nullptr);
    // Emptied first, so that a text found afterwards can only come from this dialog.
    g_linkedY.clear();
    // Queued before the click that opens the dialog: the field is read, then the dialog is
    // cancelled, so no diagram has to be drawn.
    QvAnswerDialog(IDD_VARS_SCATTER);
    QvAnswerCall(ReadLinkedY, nullptr);
    QvAnswerCancel();
    ClickPageLink(page, u"cmd:SCATTERPLOT");
    // Drops answers that were not used, for instance when the link opened no dialog, before they
    // reach a later test.
    QvClearDialogAnswers();
    EXPECT_FALSE(g_linkedY.empty());
}

} // namespace
