// The One-sample t-test run headless as a script line, a menu command
// with its dialog answered and a re-run of its saved item: the cells of
// the report against R's values (tests/app/procedures/descriptive/r/
// one_sample_tests.R) in the report's digit rule, the degenerate and
// refused inputs, and the blob the runs leave.
#include "app/base/number_format.h"
#include "app/document/recent_commands.h"
#include "app/framework/report_text.h"
#include "app/procedures/descriptive/one_sample_t_test.h"
#include "app/procedures/common/rank_sum_kernels.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace procedure_harness;

// Expected P cells go through the program's own formatter, so a test compares the number R gave
// and leaves the wording of the cell to PValueCell.
std::u16string PText(double p) { return PValueCell(false, p); }

// x <- c(4.2, 5.1, 3.8, 6.0, 5.5, 4.9, 7.2, 3.1, 5.8, 4.4), after a text
// in row 3, so value k (k >= 3) stands in row k + 1.
std::vector<Column> Sheet()
{
    Column x{u"X", {}};
    const double values[] = {4.2, 5.1, 3.8, 6.0, 5.5, 4.9, 7.2, 3.1, 5.8, 4.4};
    for (size_t k = 0; k < 10; ++k) {
        // The text is pushed before the third number, so 4.2 and 5.1 stay in rows 1 and 2 and 3.8
        // moves to row 4. The column then has 11 cells but 10 numbers, and the sample size of 10
        // shows that the text is skipped.
        if (k == 2) x.cells.push_back(Cell::Text(u"none"));
        x.cells.push_back(Cell::Number(values[k]));
    }
    return {x};
}

// Runs the script command for each test and hands back the page it produced. The tests check that
// the page has a window before they read its parsed rows.
class OneSampleTTestRun : public ProcedureTest
{
protected:
    const CapturedPage& Line(const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(u"ONESAMPLE-T-TEST", parameters);
        // A script line has to run without asking anything, so a dialog left unanswered counts as
        // a failure. It must be EXPECT here: gtest's ASSERT macros need a function that returns
        // void.
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        return LastCapturedPage();
    }
};

TEST_F(OneSampleTTestRun, EveryCellEqualsR)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const CapturedPage& page = Line({{u"VARIABLE", u"X"}, {u"TESTVALUE", u"4.5"}});
    // A fatal check, so that a run without a page ends the test here instead of going on to read
    // cells.
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    EXPECT_EQ(p.ValueOf(u"Sample size"), u"10");
    EXPECT_EQ(p.ValueOf(u"Lowest value"), Fmt(3.1));
    EXPECT_EQ(p.ValueOf(u"Highest value"), Fmt(7.2));
    // mean(x), mean(x) -+ qt(0.975, 9) * sd(x) / sqrt(10)
    EXPECT_EQ(p.ValueOf(u"Arithmetic mean"), Fmt(5));
    // The half width is 2.2622 * 0.37712 = 0.8531, taken from and added to the mean 5.
    EXPECT_EQ(p.ValueOf(u"95% CI for the mean"), Interval(4.1468871093736901, 5.8531128906263099));
    // quantile(x, 0.5, type = 5); percentile_interval(x, 0.5), between the
    // order statistics at the ranks 2.47 and 8.53 (whole ranks: 3.8 to 6)
    EXPECT_EQ(p.ValueOf(u"Median"), Fmt(5));
    // The ranks are interpolated. In the sorted sample, ranks 2 and 3 hold 3.8 and 4.2, so the
    // lower limit is 3.8 + 0.475 * 0.4 = 3.99; ranks 8 and 9 hold 5.8 and 6.0, so the upper limit
    // is 5.8 + 0.525 * 0.2 = 5.905.
    EXPECT_EQ(p.ValueOf(u"95% CI for the median"), Interval(3.9899965965438313, 5.905001701728084));
    // The squared deviations from 5 add up to 12.8, and 12.8 / 9 = 1.4222.
    EXPECT_EQ(p.ValueOf(u"Variance"), Fmt(1.4222222222222223));
    EXPECT_EQ(p.ValueOf(u"Standard deviation"), Fmt(1.1925695879998879));
    EXPECT_EQ(p.ValueOf(u"Standard error of the mean"), Fmt(0.37712361663282534));
    // t.test(x, mu = 4.5): the test value in the automatic format, then
    // mean - tv, conf.int - tv, parameter, abs(statistic), p.value
    EXPECT_EQ(p.ValueOf(u"Test value"), u"4.5");
    EXPECT_EQ(p.ValueOf(u"Difference"), Fmt(0.5));
    // The interval for the mean shifted by the test value: 4.1469 - 4.5 = -0.3531 and 5.8531 - 4.5
    // = 1.3531. It contains 0, in agreement with a P above 0.05.
    EXPECT_EQ(p.ValueOf(u"95% CI"), Interval(-0.35311289062630991, 1.3531128906263099));
    EXPECT_EQ(p.ValueOf(u"Degrees of freedom (DF)"), u"9");
    // Difference over standard error: 0.5 / 0.37712 = 1.3258.
    EXPECT_EQ(p.ValueOf(u"Test statistic t"), Fmt(1.3258252147247767, 5));
    EXPECT_EQ(p.ValueOf(u"Significance level"), PText(0.2175611783450834));
    // The ratio row belongs to the log option, so a plain run must not show it.
    EXPECT_EQ(p.FindRow(u"Ratio to the test value"), nullptr);
    // which.min(x) 8 and which.max(x) 7, one row down for the text.
    EXPECT_TRUE(p.HasLink(u"cmd:SHOWXMINMAX?9"));
    EXPECT_TRUE(p.HasLink(u"cmd:SHOWXMINMAX?8"));
    EXPECT_TRUE(p.HasLink(u"cmd:BOXWHISKERPLOT"));
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->typeId, kOneSampleTTestType);
    // Fatal, because the reads below take their values from fixed offsets in the blob and mean
    // nothing if its size differs.
    ASSERT_EQ(page.blob.size(), 33112u);
    EXPECT_EQ(BlobReal(page.blob, OneSampleTTestBlob::TestValue), 4.5);
    // A test value given by the script line is stored with -1 digits and printed in the automatic
    // format. A value typed in the dialog stores its number of decimals instead, as the menu test
    // below checks.
    EXPECT_EQ(BlobInt32(page.blob, OneSampleTTestBlob::TestValueDigits), -1);
    EXPECT_EQ(page.blob[OneSampleTTestBlob::LogTransform], 0);
}

TEST_F(OneSampleTTestRun, LogOptionTestsTheLogarithmsAndShowsTheRatio)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const CapturedPage& page =
        Line({{u"VARIABLE", u"X"}, {u"TESTVALUE", u"4.5"}, {u"LOG", u"YES"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    // lx <- log10(x); t.test(lx, mu = log10(4.5)); the location rows
    // back-transformed, the extremes as read.
    EXPECT_EQ(p.ValueOf(u"Lowest value"), Fmt(3.1));
    // The extremes stay in the units of the worksheet: they are the values read, not powers of 10
    // of rounded logarithms.
    EXPECT_EQ(p.ValueOf(u"Highest value"), Fmt(7.2));
    // The log option changes the label of the mean row, so the arithmetic label must be gone and
    // not merely joined by the geometric one.
    EXPECT_EQ(p.FindRow(u"Arithmetic mean"), nullptr);
    // 10^0.68749 is about 4.87, below the arithmetic mean 5 of the same values.
    EXPECT_EQ(p.ValueOf(u"Geometric mean"), Fmt(std::pow(10.0, 0.6874887943333714)));
    EXPECT_EQ(p.ValueOf(u"95% CI for the mean"),
              Interval(std::pow(10.0, 0.6112691622680444), std::pow(10.0, 0.7637084263986984)));
    // The two middle values are averaged as logarithms, so the result is sqrt(4.9 * 5.1) = 4.999
    // and not the 5 of the plain run. Taking the median first and the logarithm afterwards would
    // fail here.
    EXPECT_EQ(p.ValueOf(u"Median"), Fmt(std::pow(10.0, 0.69888312806322506)));
    // percentile_interval(lx, 0.5), back-transformed
    EXPECT_EQ(p.ValueOf(u"95% CI for the median"),
              Interval(std::pow(10.0, 0.60042943132886895), std::pow(10.0, 0.7711578286687063)));
    // Variance and standard deviation would be those of the logarithms, which do not transform
    // back to the units of the data, so both rows are left out.
    EXPECT_EQ(p.FindRow(u"Variance"), nullptr);
    EXPECT_EQ(p.FindRow(u"Standard deviation"), nullptr);
    EXPECT_NE(p.FindRow(u"Logarithmic transformation"), nullptr);
    EXPECT_EQ(p.ValueOf(u"Test value"), u"4.5");
    EXPECT_EQ(p.ValueOf(u"Logarithm of the test value"), Fmt(0.65321251377534373));
    EXPECT_EQ(p.ValueOf(u"Mean of the logarithms"), Fmt(0.6874887943333714));
    // The test is made on the log scale: 0.68749 - 0.65321 = 0.03428. This row and its interval
    // are not back-transformed; the ratio rows further down are.
    EXPECT_EQ(p.ValueOf(u"Difference"), Fmt(0.034276280558027672));
    EXPECT_EQ(p.ValueOf(u"95% CI"), Interval(-0.041943351507299331, 0.11049591262335468));
    EXPECT_EQ(p.ValueOf(u"Degrees of freedom (DF)"), u"9");
    EXPECT_EQ(p.ValueOf(u"Test statistic t"), Fmt(1.0173013366420589, 5));
    EXPECT_EQ(p.ValueOf(u"Significance level"), PText(0.3355763649948616));
    // 10^d, 10^(conf.int - log10(4.5))
    EXPECT_NE(p.FindRow(u"Back-transformed results"), nullptr);
    // A difference of logarithms becomes a quotient: 10^0.03428 = 1.0821, the same as the
    // geometric mean 4.8696 divided by 4.5.
    EXPECT_EQ(p.ValueOf(u"Ratio to the test value"), Fmt(1.0821221346475982));
    // The limits of the difference raised as powers of 10, from -0.04194 to 0.908 and from 0.11050
    // to 1.290. No difference is a ratio of 1 here, and the interval contains it.
    EXPECT_EQ(p.ValueOf(u"95% CI of the ratio"), Interval(0.90793895217284881, 1.2897214195865316));
    EXPECT_EQ(page.blob[OneSampleTTestBlob::LogTransform], 1);
}

TEST_F(OneSampleTTestRun, EdgeSamplesGiveTheirTests)
{
    const struct
    {
        const char* what;
        std::vector<double> x;
        // Kept as text because it is passed on unchanged as the parameter of the script line.
        const char16_t* testValue;
        double difference;
        const char16_t* df;
        // For 3 and 5 against 1, the mean is 4, the standard deviation sqrt(2) and the standard
        // error sqrt(2) / sqrt(2) = 1, so t = 3 / 1 with a single degree of freedom.
        double t;
        double p;
        double mean; // the mean row's value
    } cases[] = {
        // t.test(c(3, 5), mu = 1): d 3, abs(statistic) 3, p.value
        {"n = 2", {3, 5}, u"1", 3, u"1", 3, 0.20483276469913345, 4},
        // mu = mean(x): t 0, P 1
        {"test value at the mean", {3, 5, 7}, u"5", 0, u"2", 0, 1, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", c.x)}));
        const CapturedPage& page = Line({{u"VARIABLE", u"X"}, {u"TESTVALUE", c.testValue}});
        ASSERT_NE(page.window, nullptr);
        const ParsedPage& p = page.parsed;
        EXPECT_EQ(p.ValueOf(u"Arithmetic mean"), Fmt(c.mean));
        EXPECT_EQ(p.ValueOf(u"Difference"), Fmt(c.difference));
        EXPECT_EQ(p.ValueOf(u"Degrees of freedom (DF)"), c.df);
        EXPECT_EQ(p.ValueOf(u"Test statistic t"), Fmt(c.t, 5));
        EXPECT_EQ(p.ValueOf(u"Significance level"), PText(c.p));
        // Each pass closes its results window, so the next worksheet starts without the page of
        // the previous case.
        harness().CloseResultsWindows();
    }
}

// log10 of 10, 100 and 1000 has the mean 2 = log10(100): the ratio is 1
// and the mean row 100. The program's logarithm divides by a stored ln 10,
// so the difference is 0 only to the last bits.
TEST_F(OneSampleTTestRun, LogarithmsCentredOnTheTestValueGiveTheRatioOne)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {10, 100, 1000})}));
    const CapturedPage& page =
        Line({{u"VARIABLE", u"X"}, {u"TESTVALUE", u"100"}, {u"LOG", u"YES"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    EXPECT_EQ(p.ValueOf(u"Geometric mean"), Fmt(100));
    EXPECT_EQ(p.ValueOf(u"Logarithm of the test value"), Fmt(2));
    // The cell is read back as a number and compared with a tolerance, since its text may show a
    // tiny remainder instead of 0. The other rows can be compared as text because the remainder
    // disappears in their rounding.
    EXPECT_LT(std::fabs(std::stod(Utf8(p.ValueOf(u"Difference")))), 1e-14);
    EXPECT_EQ(p.ValueOf(u"Degrees of freedom (DF)"), u"2");
    EXPECT_EQ(p.ValueOf(u"Significance level"), PText(1));
    EXPECT_EQ(p.ValueOf(u"Ratio to the test value"), Fmt(1));
}

// With three equal values the standard error is 0, so t would be 1 / 0. The difference 5 - 4 = 1
// is still defined, and its interval shrinks to that single point.
TEST_F(OneSampleTTestRun, EqualValuesGiveTheDegenerateIntervalAndNoTest)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {5, 5, 5})}));
    const CapturedPage& page = Line({{u"VARIABLE", u"X"}, {u"TESTVALUE", u"4"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    EXPECT_EQ(p.ValueOf(u"Difference"), Fmt(1));
    EXPECT_EQ(p.ValueOf(u"95% CI"), Interval(1, 1));
    // The message stands where a row's label would, so it is looked up like a label.
    EXPECT_NE(p.FindRow(u"All values are equal: no t-test can be made."), nullptr);
    EXPECT_EQ(p.FindRow(u"Degrees of freedom (DF)"), nullptr);
    EXPECT_EQ(p.FindRow(u"Test statistic t"), nullptr);
    EXPECT_EQ(p.FindRow(u"Significance level"), nullptr);
}

// Under the log option a test value of 0 or below has no logarithm: the
// table names the value and says so, and shows no test against a stand-in.
TEST_F(OneSampleTTestRun, LogOptionRefusesATestValueNotAboveZero)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    // 0 is the limit itself and -5 lies beyond it, so a check for negative values alone would not
    // pass.
    for (const char16_t* value : {u"-5", u"0"}) {
        SCOPED_TRACE(Utf8(value));
        const CapturedPage& page =
            Line({{u"VARIABLE", u"X"}, {u"TESTVALUE", value}, {u"LOG", u"YES"}});
        ASSERT_NE(page.window, nullptr);
        const ParsedPage& p = page.parsed;
        // The refused value is still printed as it was given, so that the reader can see what the
        // message refers to.
        EXPECT_EQ(p.ValueOf(u"Test value"), value);
        EXPECT_NE(
            p.FindRow(
                u"With log-transformed data the test value must be above 0: no t-test is made."),
            nullptr);
        // None of the rows that depend on the logarithm of the test value may appear. The label is
        // added to the failure text because one line checks them all.
        for (const char16_t* label :
             {u"Difference", u"95% CI", u"Degrees of freedom (DF)", u"Test statistic t",
              u"Significance level", u"Logarithm of the test value", u"Ratio to the test value"})
            EXPECT_EQ(p.FindRow(label), nullptr) << Utf8(label);
        // The sample is still described.
        EXPECT_EQ(p.ValueOf(u"Sample size"), u"10");
        harness().CloseResultsWindows();
    }
}

// A single number is as unusable as none: the variance divides by n - 1, which is 0 for one value.
// Each of these columns must still open a page, but one without statistics.
TEST_F(OneSampleTTestRun, TooFewNumbersGiveTheNoDataPage)
{
    const struct
    {
        const char* what;
        Column x;
    } cases[] = {
        {"empty column", Column{u"X", {Cell::Empty(), Cell::Empty()}}},
        {"all missing", NumberColumn(u"X", {kMissingReal, kMissingReal})},
        {"texts", TextColumn(u"X", {u"a", u"b"})},
        {"one value", NumberColumn(u"X", {7})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet({c.x}));
        const CapturedPage& page = Line({{u"VARIABLE", u"X"}, {u"TESTVALUE", u"1"}});
        ASSERT_NE(page.window, nullptr);
        EXPECT_EQ(page.parsed.FindRow(u"Difference"), nullptr);
        EXPECT_EQ(page.parsed.FindRow(u"Arithmetic mean"), nullptr);
        EXPECT_NE(page.html.find("X"), std::string::npos);
        // A run without results must not leave a saved item, as there would be no analysis to
        // re-run.
        EXPECT_FALSE(page.item.has_value());
        harness().CloseResultsWindows();
    }
}

// One value without a logarithm refuses the whole run instead of being dropped from the sample:
// neither the sample size row nor a saved item may appear. The -2 is the fifth value and stands in
// row 5.
TEST_F(OneSampleTTestRun, LogOfANonPositiveValueNamesItsRow)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {3, 4, 5, 6, -2, 7})}));
    const CapturedPage& page = Line({{u"VARIABLE", u"X"}, {u"TESTVALUE", u"4"}, {u"LOG", u"YES"}});
    ASSERT_NE(page.window, nullptr);
    EXPECT_EQ(page.parsed.FindRow(u"Sample size"), nullptr);
    EXPECT_NE(page.html.find("5"), std::string::npos) << "names worksheet row 5";
    EXPECT_FALSE(page.item.has_value());
}

TEST_F(OneSampleTTestRun, TheMenuCommandAsksAndKeepsTheTypedDigits)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    RunCapture menu;
    std::u16string shownValue;
    // The callback works on the open dialog. It reads the initial test value before it overwrites
    // the field, as afterwards only the typed text could be seen.
    harness().RunMenuCommand(ID_STATISTICS_ONE_SAMPLE_T_TEST, IDD_ONE_SAMPLE_T_TEST, menu,
                             [&](HWND dialog) {
                                 WCHAR text[64] = {};
                                 GetDlgItemTextW(dialog, IDC_PROC_OPTION_1, text, 64);
                                 shownValue = text;
                                 SetDlgItemTextW(dialog, IDC_PROC_VARIABLE, u"X");
                                 // The trailing zero matters: 4.50 equals 4.5 as a number, so only
                                 // the stored digit count of 2 lets the report print it as typed.
                                 SetDlgItemTextW(dialog, IDC_PROC_OPTION_1, u"4.50");
                             });
    // Compared as a number, so the check does not depend on how many decimals the field shows for
    // 0.
    EXPECT_EQ(std::stod(Utf8(shownValue)), 0.0) << "the menu starts at the test value 0";
    ASSERT_NE(menu.LastPage(), nullptr);
    const CapturedPage& page = *menu.LastPage();
    EXPECT_EQ(page.parsed.ValueOf(u"Test value"), u"4.50");
    EXPECT_EQ(page.parsed.ValueOf(u"Difference"), Fmt(0.5));
    EXPECT_EQ(BlobInt32(page.blob, OneSampleTTestBlob::TestValueDigits), 2);
    int32_t code = 0, title = 0;
    // Position 0 of the recent commands must hold the menu command just run. The title is filled
    // in by the same call but is not checked.
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, static_cast<int32_t>(ID_STATISTICS_ONE_SAMPLE_T_TEST));
    EXPECT_TRUE(LastOneSampleTTestDialogConfirmed());
}

TEST_F(OneSampleTTestRun, ACancelledDialogRunsNothing)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    RunCapture menu;
    // Nothing is filled in, and the last argument makes the harness cancel the dialog. The result
    // must be no page at all and a dialog that does not count as confirmed.
    harness().RunMenuCommand(ID_STATISTICS_ONE_SAMPLE_T_TEST, IDD_ONE_SAMPLE_T_TEST, menu, {},
                             true);
    EXPECT_EQ(menu.LastPage(), nullptr);
    EXPECT_FALSE(LastOneSampleTTestDialogConfirmed());
}

TEST_F(OneSampleTTestRun, ASavedItemRerunsFromItsBlobAndTheDialogRewritesIt)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const CapturedPage& first =
        Line({{u"VARIABLE", u"X"}, {u"TESTVALUE", u"4.5"}, {u"LOG", u"YES"}});
    ASSERT_TRUE(first.item.has_value());
    // Item, blob and ratio are copied before anything else runs, because first is only a reference
    // to the captured page.
    const SavedAnalysis item = *first.item;
    const std::vector<uint8_t> blob = first.blob;
    const std::u16string ratio = first.parsed.ValueOf(u"Ratio to the test value");

    RunCapture rerun;
    // With false the re-run goes straight from the blob, without a dialog. The ratio appears only
    // if the log option was restored along with the test value.
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ASSERT_NE(rerun.LastPage(), nullptr);
    EXPECT_EQ(rerun.LastPage()->parsed.ValueOf(u"Ratio to the test value"), ratio);
    EXPECT_EQ(rerun.LastPage()->parsed.ValueOf(u"Test value"), u"4.5");

    // The dialog of a re-run shows the kept settings and writes the
    // changed ones back into the same item.
    std::u16string shown;
    // The answers are queued before the re-run that opens the dialog. Their order counts: the call
    // that records the shown text comes before the one that replaces it, so it sees the kept 4.5.
    QvAnswerDialog(IDD_ONE_SAMPLE_T_TEST);
    QvAnswerCall(
        [](HWND dialog, void* context) {
            WCHAR text[64] = {};
            GetDlgItemTextW(dialog, IDC_PROC_OPTION_1, text, 64);
            *static_cast<std::u16string*>(context) = text;
        },
        &shown);
    QvAnswerSetText(IDC_PROC_OPTION_1, u"5.25");
    // Turning the log option off brings back the plain difference, 5 - 5.25 = -0.25, and clears
    // the flag in the blob.
    QvAnswerSetCheck(IDC_PROC_OPTION_2, BST_UNCHECKED);
    QvAnswerPress(IDOK);
    RunCapture changed;
    // The original blob is passed again, now with true to open the dialog, so the 4.5 shown comes
    // from the item and not from an earlier dialog.
    ASSERT_TRUE(harness().Rerun(item, blob, true, changed));
    EXPECT_EQ(shown, u"4.5");
    ASSERT_NE(changed.LastPage(), nullptr);
    const CapturedPage& page = *changed.LastPage();
    EXPECT_EQ(page.parsed.ValueOf(u"Test value"), u"5.25");
    EXPECT_EQ(page.parsed.ValueOf(u"Difference"), Fmt(-0.25));
    ASSERT_TRUE(page.item.has_value());
    // The same id shows that the changed settings replaced those of the item instead of adding a
    // second one.
    EXPECT_EQ(page.item->id, item.id);
    EXPECT_EQ(BlobReal(page.blob, OneSampleTTestBlob::TestValue), 5.25);
    EXPECT_EQ(BlobInt32(page.blob, OneSampleTTestBlob::TestValueDigits), 2);
    EXPECT_EQ(page.blob[OneSampleTTestBlob::LogTransform], 0);
}

} // namespace

namespace {

using namespace procedure_harness;

class OneSampleTTestEdges : public ProcedureTest {
protected:
    const CapturedPage& Line(const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(u"ONESAMPLE-T-TEST", parameters);
        return LastCapturedPage();
    }
};

TEST_F(OneSampleTTestEdges, WithoutALinkContextTheReportHasNoLinks)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {4.2, 5.1, 3.8, 6.0})}));
    // Set directly before the run, since it applies to the next link context made. The report must
    // lose its links but keep its numbers.
    FailNextOneSampleTTestLinkContext();
    const CapturedPage& page = Line({{u"VARIABLE", u"X"}, {u"TESTVALUE", u"4"}});
    ASSERT_NE(page.window, nullptr);
    EXPECT_EQ(page.parsed.ValueOf(u"Lowest value"), Fmt(3.8));
    EXPECT_EQ(page.parsed.ValueOf(u"Highest value"), Fmt(6));
    for (const std::u16string& link : page.parsed.links) {
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix whatever row number follows it.
        EXPECT_EQ(link.rfind(u"cmd:SHOWXMINMAX", 0), std::u16string::npos) << Utf8(link);
        EXPECT_NE(link, u"cmd:BOXWHISKERPLOT");
    }
}

TEST_F(OneSampleTTestEdges, EscWhileTheValuesAreReadGivesNoReport)
{
    std::vector<double> x(10000);
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i % 89);
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x)}));
    // The key reaches the procedure's reader.
    ExpectEscBeforeTheEntryStopsIt(u"ONESAMPLE-T-TEST", {{u"VARIABLE", u"X"}, {u"TESTVALUE", u"40"}});
}

// A million values run to their report: x = 1..10^6, mean (n + 1) / 2,
// sd sqrt(n (n + 1) / 12).
TEST_F(OneSampleTTestEdges, AMillionValuesRunToTheirReport)
{
    // The test value 500000.5 is exactly the mean, (1000000 + 1) / 2, so the difference must be 0
    // and P must be 1.
    const int32_t n = 1000000;
    std::vector<double> x(n);
    for (int32_t i = 0; i < n; ++i) x[i] = i + 1;
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x)}));
    const CapturedPage& page = Line({{u"VARIABLE", u"X"}, {u"TESTVALUE", u"500000.5"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    EXPECT_EQ(p.ValueOf(u"Sample size"), u"1000000");
    EXPECT_EQ(p.ValueOf(u"Arithmetic mean"), Fmt(500000.5));
    // The product is formed in doubles: n (n + 1) is about 10^12 and would overflow a 32-bit
    // integer. The result is about 288675.28.
    EXPECT_EQ(p.ValueOf(u"Standard deviation"), Fmt(std::sqrt(1e6 * 1000001.0 / 12.0)));
    EXPECT_EQ(p.ValueOf(u"Difference"), Fmt(0));
    EXPECT_EQ(p.ValueOf(u"Significance level"), PText(1));
}

} // namespace

namespace {

using namespace procedure_harness;

class OneSampleEsc : public ProcedureTest {};

// Esc at any poll of either test's run, with and without the log option,
// gives no report, and no poll follows it: every loop of the read, the
// logarithms, the sort, the sums, the Hodges-Lehmann estimate (in work
// vector 3 at 700 values, in an array of its own at 1,450, and by
// selection) and the ranks of the differences stops there, and nothing
// after it starts. Behind the last poll the line runs to its report.
TEST_F(OneSampleEsc, EscAtThePollsOfARunGivesNoReport)
{
    const struct {
        const char16_t* keyword;
        size_t n;
        bool selection; // the Hodges-Lehmann estimate by selection
        std::vector<Parameter> line;
    } lines[] = {
        {u"ONESAMPLE-T-TEST", 12000, false, {{u"VARIABLE", u"X"}, {u"TESTVALUE", u"40"}}},
        {u"ONESAMPLE-T-TEST", 12000, false, {{u"VARIABLE", u"X"}, {u"TESTVALUE", u"40"}, {u"LOG", u"YES"}}},
        {u"SIGNEDRANKSUMTEST", 700, false, {{u"VARIABLE", u"X"}, {u"TESTVALUE", u"40"}}},
        {u"SIGNEDRANKSUMTEST", 1450, false, {{u"VARIABLE", u"X"}, {u"TESTVALUE", u"40"}}},
        {u"SIGNEDRANKSUMTEST", 700, true, {{u"VARIABLE", u"X"}, {u"TESTVALUE", u"40"}}},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(Utf8(l.keyword) + " " + std::to_string(l.n) + (l.line.size() > 2 ? " LOG" : "") +
                     (l.selection ? " selection" : ""));
        // Set for each case, also to false, so every run has its choice made before its polls are
        // counted. The count and the stopped runs must take the same path.
        ForceHodgesLehmannSelection(l.selection);
        // The destructor also runs when a fatal check returns early, so forced selection cannot
        // carry over into later tests.
        struct Unforce {
            ~Unforce() { ForceHodgesLehmannSelection(false); }
        } unforce;
        std::vector<double> x(l.n);
        // 1009 is prime and does not divide 7919, so the first 1009 values are all different and
        // in mixed order; longer columns repeat them and have ties. They run from 1.0 to 101.8,
        // all above 0, so the log option accepts them.
        for (size_t i = 0; i < x.size(); ++i) x[i] = 1.0 + static_cast<double>((i * 7919) % 1009) / 10.0;
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x)}));
        // The polls of a complete run are counted first; the number then decides at which polls
        // the later runs are stopped.
        const int32_t polls = harness().CountLinePolls(l.keyword, l.line);
        // With hardly any polls the stops would prove little, so a run must poll more than 5 times
        // to count as a test.
        ASSERT_GT(polls, 5);
        // A fatal failure inside a helper returns only from that helper. The wrapper passes it on,
        // so the remaining cases do not run after it.
        ASSERT_NO_FATAL_FAILURE(ExpectEscStopsAtPolls(l.keyword, l.line, polls, PollsToStopAt(polls)));
    }
}

} // namespace
