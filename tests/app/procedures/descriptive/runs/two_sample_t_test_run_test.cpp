// The independent-samples and paired t-tests run headless as script lines,
// menu commands and re-runs of their saved items: the report cells against
// R's values written with the report's digit rule, the variants, the
// intervals at 90 and 95%, the normality of residuals and differences, the
// save links, the pages of bad input and the blobs the runs leave.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/dialog_keyboard.h"
#include "app/base/number_format.h"
#include "app/document/recent_commands.h"
#include "app/framework/report_text.h"
#include "app/framework/results_window.h"
#include "app/framework/procedure_items.h"
#include "app/procedures/descriptive/two_sample_t_tests.h"
#include "app/procedures/descriptive/two_sample_tests.h"
#include "app/shell/command_dispatcher.h"
#include "app/shell/options_area.h"
#include "common/balloons.h"
#include "lang/worksheet_ids.h"
#include "lang/framework_ids.h"
#include "lang/descriptive_ids.h"
#include "platform/dialog_testing.h"
#include "platform/menu.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;

// A P value as the reports write it: the letter and a fixed number of
// decimals.
std::u16string P(double p, int32_t decimals = 4)
{
    char text[64] = {};
    // The precision comes from the decimals argument: P(0.017061305673452359) gives "P = 0.0171",
    // and the F-test's P(0.62344760403043864, 3) gives "P = 0.623".
    std::snprintf(text, sizeof text, "P = %.*f", decimals, p);
    // Each char is widened on its own to char16_t, which is right only because the formatted text
    // is plain ASCII.
    return std::u16string(text, text + std::strlen(text));
}

// Reads one cell of the row that carries the label. Column 1 is the first value beside the label,
// and which picks among rows that repeat a label, counted from 0 in page order: with both variance
// tables on the page, 0 reads the pooled one and 1 Welch's.
std::u16string Cell(const ParsedPage& page, const std::u16string& label, size_t column, size_t which = 0)
{
    const auto rows = RowsOf(page, label);
    // A missing row or a short one yields a text that no expected cell equals, so the comparison
    // fails with a readable message instead of an index out of range.
    if (which >= rows.size() || column >= rows[which].size()) return u"(none)";
    return rows[which][column];
}

// x <- c(2.1, -3.5, 4.4, 4.4, 0.7, 5.2, 1.9)            (W where G is "a")
// y <- c(6.3, 2.2, 8.9, 5.5, 5.5, 7.1, 3.0, 9.8, 4.6)   (W where G is "b")
// interleaved a, b, a, b, ... from row 1, the last two of y in rows 15, 16;
// X1, Y1 the pairs of the paired test, in rows 1..8.
const std::vector<double> kX = {2.1, -3.5, 4.4, 4.4, 0.7, 5.2, 1.9};
const std::vector<double> kY = {6.3, 2.2, 8.9, 5.5, 5.5, 7.1, 3.0, 9.8, 4.6};
const std::vector<double> kX1 = {10.2, 8.4, 12.0, 9.9, 11.1, 7.5, 10.0, 9.3};
const std::vector<double> kY1 = {11.0, 9.1, 12.5, 9.0, 12.4, 8.8, 10.9, 9.3};

// Builds the worksheet most tests share. W, G, X1 and Y1 take columns 1 to 4, so the first column
// a run adds is column 5; the tests that save results, or check that nothing was written, count on
// that.
std::vector<Column> Sheet()
{
    Column w{u"W", {}}, g{u"G", {}};
    size_t i = 0, j = 0;
    // Runs until both samples are used up. kX has 7 values and kY 9, so the first seven passes
    // write two rows each (rows 1 to 14) and the last two write one y each (rows 15 and 16).
    while (i < kX.size() || j < kY.size()) {
        if (i < kX.size()) {
            w.cells.push_back(Cell::Number(kX[i++]));
            g.cells.push_back(Cell::Text(u"a"));
        }
        if (j < kY.size()) {
            w.cells.push_back(Cell::Number(kY[j++]));
            g.cells.push_back(Cell::Text(u"b"));
        }
    }
    return {w, g, NumberColumn(u"X1", kX1), NumberColumn(u"Y1", kY1)};
}
// Worksheet row of x[i] and y[j] (0-based).
int32_t RowOfX(size_t i) { return static_cast<int32_t>(2 * i + 1); }
// Must agree with the interleaving in Sheet(). While x still has values, y[j] stands in an even
// row: y[6] is in row 14. After that the y values follow one another: y[7] is in row 15 and y[8]
// in row 16. The 7 is the size of kX, so changing that sample means changing this line too.
int32_t RowOfY(size_t j) { return j < 7 ? static_cast<int32_t>(2 * j + 2) : static_cast<int32_t>(j + 8); }

// Both samples come from the same variable W and only the filters tell them apart. That is the
// case in which the report offers to save residuals, since each residual has a row of its own in
// one column; two different variables get no such link.
const std::vector<Parameter> kOneVariableTwoFilters = {
    {u"VARIABLE1", u"W"}, {u"VARIABLE2", u"W"}, {u"FILTER", u"G=\"a\""}, {u"FILTER2", u"G=\"b\""}};

// Appends and does not replace, so a parameter already in base then stands twice on the line. The
// bad-input cases use this to override a filter and expect the later entry to win.
std::vector<Parameter> With(std::vector<Parameter> base, std::vector<Parameter> more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// Puts the shared settings in a known state around each test. Options is global and a run writes
// to it, so without the reset a test would depend on which tests ran before it.
class TwoSampleRun : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        // The starting value gives the pooled table alone. A line without EQUALVARIANCE takes its
        // variant from here.
        Options.TTestFlag = 0;
        Options.NormalityTest = 3;
        // 0 stands for the normal capacity, under which the 16 residuals of Sheet() fit. One test
        // lowers it to 15.
        SetTTestResidualCapacityForTests(0);
    }
    void TearDown() override
    {
        // Undone here as well, so that a lowered capacity does not outlive the fixture and reach
        // tests of other classes in the same program.
        SetTTestResidualCapacityForTests(0);
        ProcedureTest::TearDown();
    }
    // Runs one script line and hands back the last page of the fixture's own capture. Callers
    // first assert that page.window is not null, because a run that shows nothing has no cells to
    // read. Tests that need the item and blob for later re-runs take a copy instead of the
    // reference.
    const CapturedPage& Line(const std::u16string& keyword, const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(keyword, parameters);
        // A script line has to run without asking anything. This is an EXPECT, so the page is
        // still returned and the caller's own checks run too.
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        return LastCapturedPage();
    }
};

TEST_F(TwoSampleRun, OneVariableUnderTwoFiltersEqualsR)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    // BOTH puts the pooled table and Welch's on one page, so labels the two share are read with an
    // explicit index below: 0 for pooled, 1 for Welch.
    const CapturedPage& page = Line(u"T-TEST", With(kOneVariableTwoFilters, {{u"EQUALVARIANCE", u"BOTH"},
                                                                             {u"NORMALITYTEST", u"SHAPIROWILK"}}));
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    // Two header blocks, each with the variable and its own filter.
    EXPECT_EQ(RowsOf(p, u"Filter").size(), 2u);
    // Each sample as Summary statistics describes it: n, mean, mean -/+
    // qt(0.975, n - 1) * sd / sqrt(n), var, sd, sd / sqrt(n).
    EXPECT_EQ(Cell(p, u"Sample size", 1), u"7");
    EXPECT_EQ(Cell(p, u"Sample size", 2), u"9");
    EXPECT_EQ(Cell(p, u"Arithmetic mean", 1), Fmt(2.1714285714285717));
    EXPECT_EQ(Cell(p, u"Arithmetic mean", 2), Fmt(5.8777777777777782));
    EXPECT_EQ(Cell(p, u"95% CI for the mean", 1), Interval(-0.59060240989382962, 4.933459552750973));
    // The interval uses the sample's own degrees of freedom, here 8, not those of the pooled test.
    EXPECT_EQ(Cell(p, u"95% CI for the mean", 2), Interval(3.9577310944959594, 7.797824461059597));
    EXPECT_EQ(Cell(p, u"Variance", 1), Fmt(8.9190476190476193));
    EXPECT_EQ(Cell(p, u"Variance", 2), Fmt(6.2394444444444455));
    EXPECT_EQ(Cell(p, u"Standard deviation", 1), Fmt(2.9864774599932309));
    EXPECT_EQ(Cell(p, u"Standard deviation", 2), Fmt(2.4978879967773664));
    EXPECT_EQ(Cell(p, u"Standard error of the mean", 1), Fmt(1.1287823793202769));
    EXPECT_EQ(Cell(p, u"Standard error of the mean", 2), Fmt(0.83262933225912217));
    // var.test(x, y)$p.value
    EXPECT_EQ(Cell(p, u"F-test for equal variances", 1), P(0.62344760403043864, 3));
    // Variant 3: the pooled table, then Welch's.
    // t.test(y, x, var.equal = TRUE)
    EXPECT_EQ(Cell(p, u"Difference", 1, 0), Fmt(5.8777777777777782 - 2.1714285714285717));
    // The variances are weighted by n - 1: (6 * 8.9190 + 8 * 6.2394) / 14 = 7.3879, whose square
    // root is 2.7181. Times sqrt(1/7 + 1/9) = 0.5040 this gives the standard error 1.3698, and
    // 3.7063 / 1.3698 is the t of 2.706.
    EXPECT_EQ(Cell(p, u"Pooled standard deviation", 1), Fmt(2.7180591982126998));
    EXPECT_EQ(Cell(p, u"Standard error of the difference", 1, 0), Fmt(1.3697730832804609));
    EXPECT_EQ(Cell(p, u"95% CI of the difference", 1, 0), Interval(0.76847813186114877, 6.6442202808372643));
    EXPECT_EQ(Cell(p, u"Test statistic t", 1), Fmt(2.705812555078754, 3));
    // 7 + 9 - 2. The pooled table writes a whole number, Welch's one decimal.
    EXPECT_EQ(Cell(p, u"Degrees of freedom (DF)", 1, 0), u"14");
    EXPECT_EQ(Cell(p, u"Two-tailed probability", 1, 0), P(0.017061305673452359));
    // t.test(y, x): t, the unrounded df with 1 decimal, the stderr; P and
    // interval at floor(df + 0.5) = 12 degrees of freedom.
    EXPECT_EQ(Cell(p, u"Standard error of the difference", 1, 1), Fmt(1.4026479475628291));
    // The standard error is sqrt(8.9190 / 7 + 6.2394 / 9) = 1.4026. The Welch degrees of freedom
    // are 11.706, shown as 11.7 but rounded to 12 for the quantile, so R's own interval and P at
    // 11.706 would differ slightly from these.
    EXPECT_EQ(Cell(p, u"95% CI of the difference", 1, 1), Interval(0.65024186269290851, 6.7624565500055045));
    EXPECT_EQ(Cell(p, u"Test statistic t (Welch)", 1), Fmt(2.6423944887875632, 3));
    EXPECT_EQ(Cell(p, u"Degrees of freedom (DF)", 1, 1), u"11.7");
    EXPECT_EQ(Cell(p, u"Two-tailed probability", 1, 1), P(0.021478589127736897));
    // shapiro.test(c(x - mean(x), y - mean(y)))$p.value
    EXPECT_NE(page.html.find(Utf8(u"P=" + Fmt(0.71987648389767067))), std::string::npos);
    EXPECT_TRUE(p.HasLink(u"cmd:SAVERESIDUALS"));
    EXPECT_TRUE(p.HasLink(u"cmd:DATACOMPPLOT"));
    // The blob at its offsets, and the item named sample 2 - sample 1.
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->typeId, 305u);
    // The size is asserted first because the checks below index the bytes directly. The names of
    // the variables start at 0 and 528 and the filters at 1056 and 1584. The numbers follow: kind
    // at 33048, variant at 33052, normality test at 33056, level at 33060 and log flag at 33092.
    // Saved items are re-run from these offsets, so moving a field would break items already
    // stored.
    ASSERT_EQ(page.blob.size(), 33112u);
    EXPECT_EQ(page.blob[0], 'W');
    EXPECT_EQ(page.blob[1056], 'G');
    EXPECT_EQ(page.blob[1584], 'G');
    EXPECT_EQ(page.blob[33048], 0);
    // 3 is the number kept for BOTH, the same one the run leaves in Options.TTestFlag.
    EXPECT_EQ(page.blob[33052], 3);
    EXPECT_EQ(page.blob[33056], 4);
    EXPECT_EQ(page.blob[33060], 95);
    EXPECT_EQ(page.blob[33092], 0);
}

// Runs both tests under several NORMALITYTEST words and checks which parts of the section appear.
// The heading, the statistic and the footnote are checked separately, because a footnote belongs
// to the Kolmogorov-Smirnov result alone among these cases.
TEST_F(TwoSampleRun, TheNormalityTestOfResidualsAndDifferences)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    // library(nortest); lillie.test(c(x - mean(x), y - mean(y)))$statistic
    // and lillie.test(Y1 - X1)$statistic; both P above 0.10.
    const struct {
        const char16_t* keyword;
        const char16_t* test;
        bool section;
        // Null where the case checks only whether the section is there and not its number.
        const char* statistic;
        bool footnote;
    } cases[] = {
        {u"T-TEST", u"NONE", false, nullptr, false},
        {u"T-TEST", u"KOLMOGOROVSMIRNOV", true, "D=0.1303", true},
        {u"T-TEST", u"DAGOSTINOPEARSON", true, nullptr, false},
        {u"PAIRED-T-TEST", u"NONE", false, nullptr, false},
        {u"PAIRED-T-TEST", u"KOLMOGOROVSMIRNOV", true, "D=0.2091", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(std::u16string(c.keyword) + u" " + c.test));
        const bool paired = std::u16string(c.keyword) == u"PAIRED-T-TEST";
        // The paired test takes two columns without filters; the independent one takes W under its
        // two filters. The normality word is added to either.
        std::vector<Parameter> line = paired ? std::vector<Parameter>{{u"VARIABLE1", u"X1"}, {u"VARIABLE2", u"Y1"}}
                                             : kOneVariableTwoFilters;
        line.push_back({u"NORMALITYTEST", c.test});
        const CapturedPage& page = Line(c.keyword, line);
        ASSERT_NE(page.window, nullptr);
        const char* heading = paired ? "Normality of the differences" : "Normal distribution of residuals";
        EXPECT_EQ(Has(page, heading), c.section);
        if (c.statistic) {
            EXPECT_TRUE(Has(page, c.statistic));
        }
        // The footnote mark and the text that names the Lilliefors correction must come and go
        // together.
        EXPECT_EQ(Has(page, "<sup>a</sup>"), c.footnote);
        EXPECT_EQ(Has(page, "Lilliefors"), c.footnote);
        // The save link does not depend on the normality test: it is expected even for NONE, where
        // the section itself is left out.
        EXPECT_TRUE(page.parsed.HasLink(paired ? u"cmd:SAVEDIFFERENCES" : u"cmd:SAVERESIDUALS"));
        harness().CloseResultsWindows();
    }
}

// Checks both what the page shows and what is stored. Go by the table and not by the sense of the
// word: NO gives the pooled table and YES gives Welch's. AUTO gives the pooled one here because
// the F-test's P of 0.623 shows no difference in variances.
TEST_F(TwoSampleRun, TheEqualVarianceWordChoosesTheTables)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const struct {
        const char16_t* word;
        // MAYBE, a word the test does not know, ends as 2 like AUTO. It runs straight after BOTH,
        // which leaves 3, so the 2 cannot be a leftover.
        uint32_t stored;
        size_t pooled, welch;
    } cases[] = {
        {u"NO", 0, 1, 0}, {u"YES", 1, 0, 1}, {u"AUTO", 2, 1, 0}, {u"BOTH", 3, 1, 1}, {u"MAYBE", 2, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.word));
        const CapturedPage& page = Line(u"T-TEST", With(kOneVariableTwoFilters, {{u"EQUALVARIANCE", c.word}}));
        ASSERT_NE(page.window, nullptr);
        // The run writes the chosen variant back to the global options, so it also becomes the
        // setting of later lines that name none.
        EXPECT_EQ(Options.TTestFlag, c.stored);
        EXPECT_EQ(RowsOf(page.parsed, u"Pooled standard deviation").size(), c.pooled);
        EXPECT_EQ(RowsOf(page.parsed, u"Test statistic t (Welch)").size(), c.welch);
        harness().CloseResultsWindows();
    }
}

TEST_F(TwoSampleRun, TheAutomaticVariantPicksWelchWhenTheVariancesDiffer)
{
    // a <- c(1, 2, 3, 4, 5); b <- c(10, 30, -20, 50, 0, 45)
    ASSERT_TRUE(harness().BuildWorksheet(
        {NumberColumn(u"A", {1, 2, 3, 4, 5}), NumberColumn(u"B", {10, 30, -20, 50, 0, 45})}));
    // Set through the options, with no EQUALVARIANCE on the line, so this also checks that the
    // stored variant is used.
    Options.TTestFlag = 2;
    const CapturedPage& page = Line(u"T-TEST", {{u"VARIABLE1", u"A"}, {u"VARIABLE2", u"B"}});
    ASSERT_NE(page.window, nullptr);
    // var.test(a, b)$p.value is 6.27e-5; t.test(b, a): t, df.
    EXPECT_EQ(RowsOf(page.parsed, u"Pooled standard deviation").size(), 0u);
    // The means are 3 and 19.1667 and the variances 2.5 and 744.17. The standard error is sqrt(2.5
    // / 5 + 744.17 / 6) = 11.159, so t = 16.1667 / 11.159 = 1.449. Nearly all of the error comes
    // from B, which pulls the degrees of freedom down to 5.04, close to B's own 5.
    EXPECT_EQ(Cell(page.parsed, u"Test statistic t (Welch)", 1), Fmt(1.4487297042467884, 3));
    EXPECT_EQ(Cell(page.parsed, u"Degrees of freedom (DF)", 1), u"5.0");
    // Two different variables: no residuals to save.
    EXPECT_FALSE(page.parsed.HasLink(u"cmd:SAVERESIDUALS"));
    EXPECT_TRUE(page.parsed.HasLink(u"cmd:DATACOMPPLOT"));
}

TEST_F(TwoSampleRun, LogTransformedSamplesGiveTheRatioOfGeometricMeans)
{
    // lx <- log10(c(2.1, 3.5, 4.4, 4.4, 0.7, 5.2, 1.9)); ly <- log10(y)
    // t.test(ly, lx, var.equal = TRUE): estimate difference, 10^ of it and
    // of conf.int, statistic, p.value.
    std::vector<double> positive = kX;
    // -3.5 has no logarithm and would lead to the invalid-value page, so it is replaced by a
    // positive value.
    positive[1] = 3.5;
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", positive), NumberColumn(u"B", kY)}));
    const CapturedPage& page =
        Line(u"T-TEST", {{u"VARIABLE1", u"A"}, {u"VARIABLE2", u"B"}, {u"LOG", u"YES"}, {u"EQUALVARIANCE", u"NO"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    // The difference stays on the log scale, while the ratio is the same number raised back:
    // 10^0.30067 = 1.9983. Like the difference, the ratio is sample 2 over sample 1.
    EXPECT_EQ(Cell(p, u"Difference", 1), Fmt(0.30067088566869637));
    EXPECT_EQ(Cell(p, u"Test statistic t", 1), Fmt(2.3308899716653144, 3));
    EXPECT_EQ(Cell(p, u"Two-tailed probability", 1), P(0.035222075116434375));
    EXPECT_EQ(Cell(p, u"Ratio of geometric means", 1), Fmt(1.9983469209005282));
    EXPECT_EQ(Cell(p, u"95% CI of the ratio", 1), Interval(1.056832626035402, 3.7786403616752562));
    // On the log option the summary changes its rows: the geometric mean and the variance of the
    // logarithms appear and the plain standard deviation goes.
    EXPECT_NE(p.FindRow(u"Geometric mean"), nullptr);
    EXPECT_NE(p.FindRow(u"Variance of the logarithms"), nullptr);
    EXPECT_EQ(p.FindRow(u"Standard deviation"), nullptr);
    EXPECT_EQ(page.blob[33092], 1);
}

TEST_F(TwoSampleRun, PairedTestEqualsR)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    // 4 selects Shapiro-Wilk, the number the blob keeps for that word. The line names no normality
    // test, so the option decides.
    Options.NormalityTest = 4;
    const CapturedPage& page = Line(u"PAIRED-T-TEST", {{u"VARIABLE1", u"X1"}, {u"VARIABLE2", u"Y1"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    // One header block: both variables and the one filter row.
    EXPECT_NE(p.FindRow(u"Sample 1"), nullptr);
    EXPECT_EQ(RowsOf(p, u"Filter").size(), 0u) << "no filter, no filter row";
    // d <- Y1 - X1; t.test(Y1, X1, paired = TRUE)
    EXPECT_EQ(Cell(p, u"Mean difference", 1), Fmt(0.57500000000000018));
    EXPECT_EQ(Cell(p, u"Standard deviation of the differences", 1), Fmt(0.73045973781682794));
    // 0.73046 / sqrt(8) = 0.25826, with the number of pairs and not of values. From it t = 0.575 /
    // 0.25826 = 2.226 at 8 - 1 = 7 degrees of freedom.
    EXPECT_EQ(Cell(p, u"Standard error of the mean difference", 1), Fmt(0.2582565169970133));
    EXPECT_EQ(Cell(p, u"95% CI of the difference", 1), Interval(-0.035679623223021636, 1.185679623223022));
    EXPECT_EQ(Cell(p, u"Test statistic t", 1), Fmt(2.2264684999474764, 3));
    EXPECT_EQ(Cell(p, u"Degrees of freedom (DF)", 1), u"7");
    EXPECT_EQ(Cell(p, u"Two-tailed probability", 1), P(0.061289418069403398));
    // shapiro.test(d)$p.value, with the English wording of differences.
    EXPECT_TRUE(Has(page, "Normal&nbsp;distribution&nbsp;of&nbsp;differences"));
    EXPECT_NE(page.html.find(Utf8(u"P=" + Fmt(0.20975358558148186))), std::string::npos);
    EXPECT_TRUE(p.HasLink(u"cmd:SAVEDIFFERENCES"));
    EXPECT_TRUE(p.HasLink(u"cmd:MULTVARPLOT"));
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->typeId, 310u);
    // The two t-tests share one blob layout, and this kind is what tells them apart on a re-run.
    EXPECT_EQ(page.blob[33048], 1);
    EXPECT_EQ(page.blob[33052], 0) << "the variant is kept for the independent test only";
}

TEST_F(TwoSampleRun, PairedTestOnLogarithms)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const CapturedPage& page =
        Line(u"PAIRED-T-TEST", {{u"VARIABLE1", u"X1"}, {u"VARIABLE2", u"Y1"}, {u"LOG", u"YES"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    // t.test(log10(Y1), log10(X1), paired = TRUE): estimate, 10^estimate,
    // 10^conf.int, statistic, p.value.
    EXPECT_EQ(Cell(p, u"Mean difference", 1), Fmt(0.024854664316549466));
    EXPECT_EQ(Cell(p, u"Test statistic t", 1), Fmt(2.0922207977225149, 3));
    EXPECT_EQ(Cell(p, u"Two-tailed probability", 1), P(0.074724600092623883));
    // The mean of the log differences raised back: 10^0.024855 = 1.0589, so Y1 is on average about
    // 6% above X1.
    EXPECT_EQ(Cell(p, u"Geometric mean of the ratios", 1), Fmt(1.058899307577454));
    EXPECT_EQ(Cell(p, u"95% CI of the ratio of geometric means", 1), Interval(0.99257644939142231, 1.1296537856358508));
}

TEST_F(TwoSampleRun, PairedTestUnderTwoCriteriaShowsTwoBlocks)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    // A pair counts only if its row passes both filters. X1>8 drops row 6 (7.5), and Y1<12 drops
    // rows 3 and 5 (12.5 and 12.4), which leaves rows 1, 2, 4, 7 and 8.
    const CapturedPage& page = Line(u"PAIRED-T-TEST", {{u"VARIABLE1", u"X1"},
                                                       {u"VARIABLE2", u"Y1"},
                                                       {u"FILTER", u"X1>8"},
                                                       {u"FILTER2", u"Y1<12"}});
    ASSERT_NE(page.window, nullptr);
    // k <- X1 > 8 & Y1 < 12; t.test(Y1[k], X1[k], paired = TRUE)
    EXPECT_EQ(RowsOf(page.parsed, u"Filter").size(), 2u);
    EXPECT_EQ(Cell(page.parsed, u"Sample size", 1), u"5");
    EXPECT_EQ(Cell(page.parsed, u"Test statistic t", 1), Fmt(0.88465173692938248, 3));
    EXPECT_EQ(Cell(page.parsed, u"Two-tailed probability", 1), P(0.4263172079403687));
}

TEST_F(TwoSampleRun, PairedDifferencesAllEqualCollapseTheInterval)
{
    // Every pair has the ratio 2: the logarithms' differences are equal.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", {1, 2, 4, 5}), NumberColumn(u"B", {2, 4, 8, 10})}));
    const CapturedPage& page =
        Line(u"PAIRED-T-TEST", {{u"VARIABLE1", u"A"}, {u"VARIABLE2", u"B"}, {u"LOG", u"YES"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    const double d = std::log10(2.0);
    // With no spread both limits fall on the mean difference, log10(2) = 0.3010, and the ratio's
    // limits on 2.
    EXPECT_EQ(Cell(p, u"95% CI of the difference", 1), Interval(d, d));
    EXPECT_EQ(Cell(p, u"95% CI of the ratio of geometric means", 1), Interval(2, 2));
    // t would divide by a standard error of zero, so its rows are left out instead of showing an
    // infinite or undefined value.
    EXPECT_EQ(p.FindRow(u"Test statistic t"), nullptr);
    EXPECT_EQ(p.FindRow(u"Degrees of freedom (DF)"), nullptr);
    EXPECT_EQ(p.FindRow(u"Two-tailed probability"), nullptr);
}

// Without a usable spread in each sample the test cannot be made, but the samples can still be
// described. The page therefore keeps its summary and puts the warning where the result tables
// would stand. A constant sample gets the same warning however many values it has.
TEST_F(TwoSampleRun, TooFewOrConstantValuesGiveTheWarning)
{
    const struct {
        const char* what;
        std::vector<double> a, b;
    } cases[] = {
        {"one value in sample 1", {4}, {1, 2, 3}},
        {"a constant sample 2", {1, 2, 3}, {5, 5, 5, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", c.a), NumberColumn(u"B", c.b)}));
        const CapturedPage& page = Line(u"T-TEST", {{u"VARIABLE1", u"A"}, {u"VARIABLE2", u"B"}});
        ASSERT_NE(page.window, nullptr);
        EXPECT_NE(page.parsed.FindRow(u"Sample size"), nullptr) << "the summary section stays";
        EXPECT_TRUE(Has(page, "at least two values"));
        EXPECT_EQ(page.parsed.FindRow(u"Difference"), nullptr);
        // The graph link goes with the test tables.
        EXPECT_FALSE(page.parsed.HasLink(u"cmd:DATACOMPPLOT"));
        harness().CloseResultsWindows();
    }
}

TEST_F(TwoSampleRun, BadInputGivesTheNoDataOrInvalidValuePage)
{
    const struct {
        const char* what;
        const char16_t* keyword;
        std::vector<Parameter> line;
        // Searched for in the raw page source, so special characters stand as the page escapes
        // them. In the logarithm case the fragment ties the label to its value: the offending -3.5
        // is x[1], which RowOfX(1) puts in row 3.
        const char* named; // the page names this
        const char* notNamed;
    } cases[] = {
        {"sample 2 empty under its filter", u"T-TEST",
         With(kOneVariableTwoFilters, {{u"FILTER2", u"G=\"c\""}}), "G=\"c\"", nullptr},
        {"texts only", u"T-TEST", {{u"VARIABLE1", u"G"}, {u"VARIABLE2", u"W"}}, "G", nullptr},
        {"filter does not compile", u"T-TEST", With(kOneVariableTwoFilters, {{u"FILTER", u"G=("}}), "W", nullptr},
        {"log of a negative value in sample 1", u"T-TEST",
         With(kOneVariableTwoFilters, {{u"LOG", u"YES"}}), "Row:</span></p></th><td class='l'><p><span class='result'>3<",
         nullptr},
        {"no pairs", u"PAIRED-T-TEST", {{u"VARIABLE1", u"X1"}, {u"VARIABLE2", u"Y1"}, {u"FILTER", u"X1>100"}},
         "X1&gt;100", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so a column written by one case could not hide in the next
        // one's check.
        ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
        const CapturedPage& page = Line(c.keyword, c.line);
        ASSERT_NE(page.window, nullptr);
        EXPECT_EQ(page.parsed.FindRow(u"Arithmetic mean"), nullptr);
        EXPECT_TRUE(Has(page, c.named)) << page.html;
        // A page that only reports bad input must leave nothing to re-run.
        EXPECT_FALSE(page.item.has_value());
        EXPECT_EQ(harness().CellText(5, 1), u"") << "the worksheet keeps its columns";
        harness().CloseResultsWindows();
    }
}

// Under the log option the invalid-value page names the first value 0 or
// below: of sample 1 before any of sample 2, and for the paired test the
// first pair that holds one (rows 1, 3, 5, 7 pass the filter K=1).
TEST_F(TwoSampleRun, LogOfAValueNotAboveZeroNamesTheVariableAndTheFirstRow)
{
    // Passes the odd rows. It is used by the paired cases only; the 9s in their even rows are
    // fillers that the filter drops.
    const std::vector<double> k = {1, 0, 1, 0, 1, 0, 1, 0};
    const struct {
        const char* what;
        const char16_t* keyword;
        // The samples may differ in length for the independent test. In its first case B has a 0
        // in row 1 and A a -1 in row 3, and A is still named, because sample 1 is checked to its
        // end before sample 2. The paired cases go row by row instead: B's 0 in row 5 is named
        // before A's -4 in row 7.
        std::vector<double> a, b;
        const char16_t* variable;
        const char16_t* row;
    } cases[] = {
        {"sample 1 before an earlier row of sample 2", u"T-TEST", {1, 2, -1, 4, 0}, {0, 3, 4}, u"A", u"3"},
        {"sample 2 alone, its first", u"T-TEST", {1, 2, 3}, {4, 0, -2}, u"B", u"2"},
        {"the pair of row 5", u"PAIRED-T-TEST", {1, 9, 2, 9, 3, 9, 4, 9}, {5, 9, 6, 9, 0, 9, 8, 9}, u"B", u"5"},
        {"the first pair, whichever side", u"PAIRED-T-TEST", {1, 9, 2, 9, 3, 9, -4, 9}, {5, 9, 6, 9, 0, 9, 8, 9},
         u"B", u"5"},
        {"the first pair, sample 1's side", u"PAIRED-T-TEST", {1, 9, 0, 9, 3, 9, 4, 9}, {5, 9, 6, 9, 0, 9, 8, 9},
         u"A", u"3"},
        // Rows 2, 4, 6, 8 fail the filter: their zeros are not read.
        {"a zero the filter leaves out", u"PAIRED-T-TEST", {1, 0, 2, 0, 3, 0, -4, 0}, {5, 0, 6, 0, 7, 0, 8, 0},
         u"A", u"7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", c.a), NumberColumn(u"B", c.b), NumberColumn(u"K", k)}));
        std::vector<Parameter> line = {{u"VARIABLE1", u"A"}, {u"VARIABLE2", u"B"}, {u"LOG", u"YES"}};
        // The independent cases take no filter, so their short columns are read whole.
        if (std::u16string(c.keyword) == u"PAIRED-T-TEST") line.push_back({u"FILTER", u"K=1"});
        const CapturedPage& page = Line(c.keyword, line);
        ASSERT_NE(page.window, nullptr);
        // The check comes before any description of the samples, so not even the summary is shown.
        EXPECT_EQ(page.parsed.FindRow(u"Sample size"), nullptr);
        EXPECT_EQ(page.parsed.ValueOf(u"Variable:"), c.variable);
        EXPECT_EQ(page.parsed.ValueOf(u"Row:"), c.row);
        EXPECT_TRUE(Has(page, "logarithmic transformation needs values greater than 0"));
        EXPECT_FALSE(page.item.has_value());
        harness().CloseResultsWindows();
    }
}

TEST_F(TwoSampleRun, SavedItemsReRunAtTheirStoredSettings)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    // A copy, because its item and blob are the starting point of all the re-runs below.
    const CapturedPage line = Line(u"T-TEST", kOneVariableTwoFilters);
    ASSERT_TRUE(line.item.has_value());
    const struct {
        const char* what;
        // The level put into the blob. Of the two tried, 90 is used as it is, while 99 falls back
        // to 95.
        int32_t level;
        const char16_t* label;
        double low, high;
    } levels[] = {
        // t.test(y, x, var.equal = TRUE, conf.level = 0.90)$conf.int
        {"90", 90, u"90% CI of the difference", 1.2937539910557061, 6.1189444216427082},
        {"99 runs at 95", 99, u"95% CI of the difference", 0.76847813186114877, 6.6442202808372643},
    };
    for (const auto& c : levels) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> blob = line.blob;
        // The level is a 4-byte integer inside a byte vector; memcpy writes it whole without an
        // aligned pointer. Only this field changes, so a different interval can come from the
        // level alone.
        std::memcpy(&blob[33060], &c.level, 4);
        RunCapture rerun;
        // With false the re-run opens no dialog and takes its settings from the blob.
        ASSERT_TRUE(harness().Rerun(*line.item, blob, false, rerun));
        ASSERT_NE(rerun.LastPage(), nullptr);
        const ParsedPage& p = rerun.LastPage()->parsed;
        EXPECT_EQ(Cell(p, c.label, 1), Interval(c.low, c.high));
        EXPECT_EQ(Cell(p, u"Test statistic t", 1), Fmt(2.705812555078754, 3)) << "the level leaves t alone";
        harness().CloseResultsWindows();
    }
    // The saved kind picks the test, and a kind this module does not know
    // re-runs to nothing.
    const struct {
        int32_t kind;
        // The item type that belongs to the kind. The page of the re-run must carry the same one,
        // so that re-running its new item leads to the same test again.
        uint32_t type;
        bool shows;
        const char* title;
    } kinds[] = {{0, 305, true, "Independent samples t-test"},
                 {1, 310, true, "Paired samples t-test"},
                 {2, 325, true, "Mann-Whitney test (independent samples)"},
                 {3, 330, true, "Wilcoxon test (paired samples)"},
                 {4, 340, true, "F-test for two variances"},
                 {7, 305, false, nullptr}};
    // The pairs of X1 and Y1 suit every kind.
    std::vector<uint8_t> pairs = line.blob;
    const uint32_t size = static_cast<uint32_t>(pairs.size());
    // The names are overwritten in place at their fixed offsets, 528 bytes apart.
    WriteBlobName(pairs.data(), size, 0, WideView(u"X1"));
    WriteBlobName(pairs.data(), size, 528, WideView(u"Y1"));
    // Both filters have to be emptied: the blob was saved with G="a" and G="b", and no row meets
    // both, so a paired test would find no pairs.
    WriteBlobName(pairs.data(), size, 1056, WideView(u""));
    WriteBlobName(pairs.data(), size, 1584, WideView(u""));
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        std::vector<uint8_t> blob = pairs;
        std::memcpy(&blob[33048], &k.kind, 4);
        SavedAnalysis item = *line.item;
        item.typeId = k.type;
        RunCapture rerun;
        // For kind 7 the return value is the whole check: false, with no page to look at.
        EXPECT_EQ(harness().Rerun(item, blob, false, rerun), k.shows);
        if (k.title) {
            ASSERT_NE(rerun.LastPage(), nullptr);
            EXPECT_TRUE(Has(*rerun.LastPage(), k.title));
            ASSERT_TRUE(rerun.LastPage()->item.has_value());
            EXPECT_EQ(rerun.LastPage()->item->typeId, k.type);
        }
        harness().CloseResultsWindows();
    }
}

TEST_F(TwoSampleRun, AReRunWithTheDialogKeepsWhatItsOkConfirmed)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const CapturedPage line = Line(u"T-TEST", kOneVariableTwoFilters);
    ASSERT_TRUE(line.item.has_value());
    // "90" heads the level list.
    QvAnswerDialog(IDD_TWOSAMPLE_TTEST);
    QvAnswerChooseItem(IDC_TWOSAMPLE_LEVEL, 0);
    QvAnswerPress(IDOK);
    RunCapture rerun;
    // True opens the dialog first. The blob passed in still says 95, so a 90 on the page can only
    // come from the answer.
    ASSERT_TRUE(harness().Rerun(*line.item, line.blob, true, rerun));
    ASSERT_NE(rerun.LastPage(), nullptr);
    EXPECT_EQ(Cell(rerun.LastPage()->parsed, u"90% CI of the difference", 1),
              Interval(1.2937539910557061, 6.1189444216427082));
    ASSERT_EQ(rerun.LastPage()->blob.size(), 33112u);
    // The new item must store what OK confirmed and not the blob it started from, or a later
    // re-run would go back to 95.
    EXPECT_EQ(rerun.LastPage()->blob[33060], 90) << "the item keeps the confirmed level";
    harness().CloseResultsWindows();
    // Cancelled, the re-run shows nothing.
    QvAnswerDialog(IDD_TWOSAMPLE_TTEST);
    QvAnswerCancel();
    RunCapture cancelled;
    // A cancelled dialog is reported as false, the same result as an unknown kind.
    EXPECT_FALSE(harness().Rerun(*line.item, line.blob, true, cancelled));
}

// Clicks each save link twice. The second click must make a new column with the next number in its
// name and not overwrite the first.
TEST_F(TwoSampleRun, TheSaveLinksWriteResidualsAndDifferencesIntoNewColumns)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const struct {
        const char16_t* keyword;
        std::vector<Parameter> line;
        const char16_t* link;
        const char16_t* first;
        const char16_t* second;
    } cases[] = {
        {u"T-TEST", kOneVariableTwoFilters, u"cmd:SAVERESIDUALS", u"TTEST_Resid1", u"TTEST_Resid2"},
        {u"PAIRED-T-TEST", {{u"VARIABLE1", u"X1"}, {u"VARIABLE2", u"Y1"}}, u"cmd:SAVEDIFFERENCES", u"PAIREDT_Diff1",
         u"PAIREDT_Diff2"},
    };
    // Runs on across both cases: the residuals go to columns 5 and 6, the differences to 7 and 8.
    // The checks at the end rely on this order.
    int32_t column = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.keyword));
        const CapturedPage& page = Line(c.keyword, c.line);
        ASSERT_NE(page.window, nullptr);
        ASSERT_NE(GetResultsWindowState(page.window), nullptr);
        for (const char16_t* name : {c.first, c.second}) {
            // Each click asks for a target column, so an answer is queued for every click; OK
            // takes the column the dialog proposes.
            QvAnswerDialog(IDD_ASK_TARGET_COLUMN);
            QvAnswerPress(IDOK);
            ClickPageLink(page, c.link);
            EXPECT_EQ(harness().CellText(column, 0), name);
            ++column;
        }
        harness().CloseResultsWindows();
    }
    // Each residual in the row of its value: x[i] - mean(x), y[j] - mean(y).
    const double meanX = 2.1714285714285717, meanY = 5.8777777777777782;
    for (size_t i = 0; i < kX.size(); ++i) {
        // Read back from the cell's text, hence the parsing and the small tolerance. RowOfX and
        // RowOfY make this a check of placement too: a residual in its neighbour's row would fail.
        EXPECT_NEAR(std::stod(Utf8(harness().CellText(5, RowOfX(i)))), kX[i] - meanX, 1e-8) << i;
    }
    for (size_t j = 0; j < kY.size(); ++j)
        EXPECT_NEAR(std::stod(Utf8(harness().CellText(5, RowOfY(j)))), kY[j] - meanY, 1e-8) << j;
    // Each difference in its pair's row.
    for (size_t k = 0; k < kX1.size(); ++k)
        EXPECT_NEAR(std::stod(Utf8(harness().CellText(7, static_cast<int32_t>(k + 1)))), kY1[k] - kX1[k], 1e-8) << k;
}

// The paired t-test's graph link draws the multiple variables graph of its
// two variables; the worksheet is unchanged.
TEST_F(TwoSampleRun, ThePairedGraphLinkDrawsTheMultipleVariablesGraph)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const CapturedPage& page = Line(u"PAIRED-T-TEST", {{u"VARIABLE1", u"X1"}, {u"VARIABLE2", u"Y1"}});
    ASSERT_NE(page.window, nullptr);
    ASSERT_TRUE(page.parsed.HasLink(u"cmd:MULTVARPLOT"));
    // The heading and first row of column 5, the first free one. A link that saved data would fill
    // them.
    const std::vector<std::u16string> before = {harness().CellText(5, 0), harness().CellText(5, 1)};
    RunCapture linked;
    QvAnswerDialog(IDD_MULTI_VARIABLES_GRAPH);
    QvAnswerPress(IDOK);
    // The click is not a script line or a menu command, so it is wrapped to collect the graph it
    // draws.
    harness().CaptureAction([&] { ClickPageLink(page, u"cmd:MULTVARPLOT"); }, linked);
    // Drops any answer the link did not use, so that it cannot reach a dialog of a later test.
    QvClearDialogAnswers();
    EXPECT_EQ(linked.graphs.size(), 1u);
    EXPECT_EQ((std::vector<std::u16string>{harness().CellText(5, 0), harness().CellText(5, 1)}), before);
    harness().CloseResultsWindows();
}

TEST_F(TwoSampleRun, MoreResidualsThanAColumnHoldsGiveTheTestsAndANote)
{
    // The capacity shrunk to the fixture's size minus one stands for two
    // full columns of residuals.
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    // The samples have 7 + 9 = 16 residuals, one more than fits.
    SetTTestResidualCapacityForTests(15);
    const CapturedPage& page =
        Line(u"T-TEST", With(kOneVariableTwoFilters, {{u"NORMALITYTEST", u"SHAPIROWILK"}}));
    ASSERT_NE(page.window, nullptr);
    // The t-test needs no column of residuals, so its P is the same as without the limit. What
    // falls away is the normality section and the save link.
    EXPECT_EQ(Cell(page.parsed, u"Two-tailed probability", 1), P(0.017061305673452359));
    EXPECT_TRUE(Has(page, "more residuals"));
    EXPECT_FALSE(Has(page, "Normal distribution of residuals"));
    EXPECT_FALSE(page.parsed.HasLink(u"cmd:SAVERESIDUALS"));
}

TEST_F(TwoSampleRun, TwoSamplesOf600000ValuesGiveTheFullTablesAndTheNote)
{
    std::vector<double> a(600000), b(600000);
    for (size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<double>(i % 1000);
        // 7 divides 1001, so B steps through the multiples of 7 from 0 to 994 and starts again
        // every 143 rows. Both columns vary and have no negative value, so the filters below keep
        // all 600000 rows of each.
        b[i] = static_cast<double>((i * 7) % 1001);
    }
    // 1,200,000 rows do not fit one worksheet: the two samples stand in two
    // columns, A under one criterion, B under another.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", a), NumberColumn(u"B", b)}));
    const CapturedPage& page = Line(u"T-TEST", {{u"VARIABLE1", u"A"}, {u"VARIABLE2", u"B"}, {u"FILTER", u"A>=0"},
                                                {u"FILTER2", u"B>=0"}, {u"EQUALVARIANCE", u"BOTH"}});
    ASSERT_NE(page.window, nullptr);
    EXPECT_EQ(Cell(page.parsed, u"Sample size", 1), u"600000");
    EXPECT_EQ(Cell(page.parsed, u"Sample size", 2), u"600000");
    // One row from the pooled table and one from Welch's: BOTH still gives its two tables at this
    // size.
    EXPECT_EQ(RowsOf(page.parsed, u"Two-tailed probability").size(), 2u);
    EXPECT_TRUE(Has(page, "more residuals"));
    EXPECT_FALSE(Has(page, "Normal distribution of residuals"));
}

TEST_F(TwoSampleRun, WithoutItsRecordEachEntrySaysMemoryRanOut)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    // The record freed stands for a start-up allocation that failed.
    ExitTwoSampleTestsModule();
    ASSERT_EQ(TwoSampleRecord(), nullptr);
    RunCapture line;
    harness().RunLine(u"T-TEST", kOneVariableTwoFilters, line);
    RunCapture menu;
    // The dialog id is 0 because none should open: the missing record has to be noticed before the
    // dialog is.
    harness().RunMenuCommand(ID_STATISTICS_PAIRED_SAMPLES_T_TEST, 0, menu);
    // The record is set up again before the checks, so later tests have it even if one of them
    // fails.
    InitTwoSampleTestsModule();
    EXPECT_EQ(line.LastPage(), nullptr);
    EXPECT_EQ(line.messageBoxes.size(), 1u);
    EXPECT_EQ(menu.LastPage(), nullptr);
    EXPECT_EQ(menu.messageBoxes.size(), 1u);
    EXPECT_TRUE(menu.unansweredDialogs.empty()) << "no dialog without a record";
}

// --- the menu commands ---

TEST_F(TwoSampleRun, TheMenuDialogRunsTheTestAndRemembersItsChoices)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    RunCapture menu;
    // The function only fills in the controls while the dialog is open; the harness confirms it
    // afterwards.
    harness().RunMenuCommand(ID_STATISTICS_INDEPENDENT_SAMPLES_T_TEST, IDD_TWOSAMPLE_TTEST, menu, [](HWND d) {
        SetDlgItemTextW(d, IDC_TWOSAMPLE_VARIABLE1, u"W");
        SetDlgItemTextW(d, IDC_TWOSAMPLE_VARIABLE2, u"W");
        SetDlgItemTextW(d, IDC_TWOSAMPLE_FILTER1, u"G=\"a\"");
        SetDlgItemTextW(d, IDC_TWOSAMPLE_FILTER2, u"G=\"b\"");
        // Index 3 is the variant that shows both tables. CB_SETCURSEL sends the dialog no
        // CBN_SELCHANGE, so the choice has to be read from the list itself.
        SendDlgItemMessageW(d, IDC_TWOSAMPLE_VARIANT, CB_SETCURSEL, 3, 0);
        // "90" is first in the level list.
        SendDlgItemMessageW(d, IDC_TWOSAMPLE_LEVEL, CB_SETCURSEL, 0, 0);
    });
    ASSERT_NE(menu.LastPage(), nullptr);
    const ParsedPage& p = menu.LastPage()->parsed;
    EXPECT_EQ(Cell(p, u"90% CI of the difference", 1, 0), Interval(1.2937539910557061, 6.1189444216427082));
    EXPECT_EQ(RowsOf(p, u"Test statistic t (Welch)").size(), 1u);
    // The dialog stores its variant in the same option as the script word BOTH does.
    EXPECT_EQ(Options.TTestFlag, 3u);
    EXPECT_TRUE(LastTwoSampleDialogConfirmed());
    int32_t code = 0, title = 0;
    // Index 0 is the newest entry, so the command must have been recorded by this run.
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, static_cast<int32_t>(ID_STATISTICS_INDEPENDENT_SAMPLES_T_TEST));
}

TEST_F(TwoSampleRun, EmptyNamesKeepTheDialogOpenWithTheirBalloonsAndF7RestoresThem)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    bool first = false, second = false, open = false;
    std::u16string restored1, restored2;
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_PAIRED_SAMPLES_T_TEST, IDD_TWOSAMPLE_PAIRED_TTEST, menu, [&](HWND d) {
        // Reports whether a balloon is up and removes it. Without the removal the first balloon
        // would still be found at the second check and pass for a new one.
        auto balloon = [] {
            HWND b = qvtest::FindBalloon();
            if (b) DestroyWindow(b);
            return b != nullptr;
        };
        // The dialog shows the samples an earlier test entered: they are
        // emptied, as a user empties them.
        SetDlgItemTextW(d, IDC_TWOSAMPLE_VARIABLE1, u"");
        SetDlgItemTextW(d, IDC_TWOSAMPLE_VARIABLE2, u"");
        // A filter left from an earlier test would silently drop pairs and change the mean
        // difference checked below.
        SetDlgItemTextW(d, IDC_TWOSAMPLE_FILTER1, u"");
        // SendMessage returns only after the dialog has handled OK, so the balloon is already
        // there, or missing, when it is looked for.
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        first = balloon();
        SetDlgItemTextW(d, IDC_TWOSAMPLE_VARIABLE1, u"X1");
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        second = balloon();
        // Both presses of OK must have been refused; otherwise the rest of this function would
        // talk to a destroyed window.
        open = IsWindow(d) != FALSE;
        // F7 gives back the names of that OK.
        SetDlgItemTextW(d, IDC_TWOSAMPLE_VARIABLE1, u"other");
        // The second OK was refused for want of the other variable, yet it had already remembered
        // X1. F7 must bring that back over "other".
        SendMessageW(d, kDialogF7Message, 0, 0);
        WCHAR text[64] = {};
        GetDlgItemTextW(d, IDC_TWOSAMPLE_VARIABLE1, text, 64);
        restored1 = text;
        // Now the dialog is complete, and the harness's own OK after this function runs the test.
        SetDlgItemTextW(d, IDC_TWOSAMPLE_VARIABLE2, u"Y1");
        CheckDlgButton(d, IDC_TWOSAMPLE_LOG, BST_CHECKED);
    });
    EXPECT_TRUE(first) << "balloon of the first variable";
    EXPECT_TRUE(second) << "balloon of the second variable";
    EXPECT_TRUE(open);
    EXPECT_EQ(restored1, u"X1");
    ASSERT_NE(menu.LastPage(), nullptr);
    EXPECT_EQ(Cell(menu.LastPage()->parsed, u"Mean difference", 1), Fmt(0.024854664316549466));
    harness().CloseResultsWindows();

    // The recent command replays the names and the log flag.
    std::u16string shown1, shown2;
    bool logShown = false;
    RunCapture repeat;
    // Answers the popup of recent commands in advance; the menu command below opens it and the
    // paired test is picked.
    QvTestAnswerPopupMenu(ID_STATISTICS_PAIRED_SAMPLES_T_TEST);
    // This function only reads, so what it sees is what the dialog filled in by itself.
    harness().RunMenuCommand(kRecentCommandsMenuCommand, IDD_TWOSAMPLE_PAIRED_TTEST, repeat, [&](HWND d) {
        WCHAR text[64] = {};
        GetDlgItemTextW(d, IDC_TWOSAMPLE_VARIABLE1, text, 64);
        shown1 = text;
        GetDlgItemTextW(d, IDC_TWOSAMPLE_VARIABLE2, text, 64);
        shown2 = text;
        logShown = IsDlgButtonChecked(d, IDC_TWOSAMPLE_LOG) == BST_CHECKED;
    });
    EXPECT_EQ(shown1, u"X1");
    EXPECT_EQ(shown2, u"Y1");
    EXPECT_TRUE(logShown);
    ASSERT_NE(repeat.LastPage(), nullptr);
}

TEST_F(TwoSampleRun, ARepeatedPairedTestTakesNoSecondFilterItsDialogCannotShow)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    RunCapture paired;
    harness().RunMenuCommand(ID_STATISTICS_PAIRED_SAMPLES_T_TEST, IDD_TWOSAMPLE_PAIRED_TTEST, paired, [](HWND d) {
        SetDlgItemTextW(d, IDC_TWOSAMPLE_VARIABLE1, u"X1");
        SetDlgItemTextW(d, IDC_TWOSAMPLE_VARIABLE2, u"Y1");
    });
    ASSERT_NE(paired.LastPage(), nullptr);
    harness().CloseResultsWindows();
    // The independent test's dialog leaves a second filter in the memory.
    RunCapture independent;
    harness().RunMenuCommand(ID_STATISTICS_INDEPENDENT_SAMPLES_T_TEST, IDD_TWOSAMPLE_TTEST, independent, [](HWND d) {
        SetDlgItemTextW(d, IDC_TWOSAMPLE_VARIABLE1, u"X1");
        SetDlgItemTextW(d, IDC_TWOSAMPLE_VARIABLE2, u"Y1");
        SetDlgItemTextW(d, IDC_TWOSAMPLE_FILTER1, u"X1>8");
        // The two filters exclude each other. If the paired test took both, no pair would be left,
        // so a wrong carry-over shows at once.
        SetDlgItemTextW(d, IDC_TWOSAMPLE_FILTER2, u"X1<=8");
    });
    ASSERT_NE(independent.LastPage(), nullptr);
    harness().CloseResultsWindows();
    // Repeating the paired test shows the names and the first filter; the
    // pairs are those of X1>8 alone (7 of them), not of both filters (none).
    RunCapture repeat;
    QvTestAnswerPopupMenu(ID_STATISTICS_PAIRED_SAMPLES_T_TEST);
    harness().RunMenuCommand(kRecentCommandsMenuCommand, IDD_TWOSAMPLE_PAIRED_TTEST, repeat);
    ASSERT_NE(repeat.LastPage(), nullptr);
    // Only row 6, with 7.5, fails X1>8.
    EXPECT_EQ(Cell(repeat.LastPage()->parsed, u"Sample size", 1), u"7");
}

TEST_F(TwoSampleRun, TheDialogsOfTheRankTestsAndTheFTestOpenAndRemember)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const struct {
        const char* what;
        // The entry functions are called directly and not through a menu command, so the dialog
        // answers are queued by hand. The lambdas capture nothing and therefore convert to a plain
        // function pointer.
        void (*run)();
        uint32_t templateId;
        // Which controls the dialog should have: the paired Wilcoxon test has one filter for its
        // pairs, and of these three only the F-test offers logarithms.
        bool secondFilter, logBox;
    } cases[] = {
        {"Mann-Whitney", [] { RunMannWhitneyWilcoxonTest(false, false); }, IDD_TWOSAMPLE_MANN_WHITNEY, true, false},
        {"Wilcoxon", [] { RunMannWhitneyWilcoxonTest(false, true); }, IDD_TWOSAMPLE_WILCOXON, false, false},
        {"F-test", [] { RunFTest(false); }, IDD_TWOSAMPLE_FTEST, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case with an empty queue, so an answer left over from one dialog is not
        // given to the next.
        QvClearDialogAnswers();
        struct Seen {
            bool secondFilter = false, logBox = false;
        } seen;
        QvAnswerDialog(c.templateId);
        QvAnswerSetText(IDC_TWOSAMPLE_VARIABLE1, u"X1");
        QvAnswerSetText(IDC_TWOSAMPLE_VARIABLE2, u"Y1");
        // The callback has its place in the queue before the press of OK, while the controls still
        // exist. It is a plain function, so the results go out through the context pointer; seen
        // must live until run() returns.
        QvAnswerCall(
            [](HWND d, void* context) {
                auto* s = static_cast<Seen*>(context);
                s->secondFilter = GetDlgItem(d, IDC_TWOSAMPLE_FILTER2) != nullptr;
                s->logBox = GetDlgItem(d, IDC_TWOSAMPLE_LOG) != nullptr;
            },
            &seen);
        QvAnswerPress(IDOK);
        c.run();
        UINT failed[4] = {};
        // Counts dialogs that could not be opened; without this check a broken template might look
        // like a test that simply did nothing.
        EXPECT_EQ(QvTakeFailedDialogs(failed, 4), 0u);
        EXPECT_EQ(seen.secondFilter, c.secondFilter);
        EXPECT_EQ(seen.logBox, c.logBox);
        EXPECT_TRUE(LastTwoSampleDialogConfirmed());
        // The OK ran the test's report.
        HWND window = LastTwoSampleReportWindow();
        EXPECT_NE(window, nullptr);
        // No harness capture surrounds these runs, so the test destroys the report window itself.
        if (window) DestroyWindow(window);
        EXPECT_EQ(std::u16string(TwoSampleMemory().variable2), u"Y1");
    }
}

TEST_F(TwoSampleRun, ACancelledDialogRunsNothing)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const struct {
        uint32_t command, templateId;
    } cases[] = {{ID_STATISTICS_INDEPENDENT_SAMPLES_T_TEST, IDD_TWOSAMPLE_TTEST},
                 {ID_STATISTICS_MANN_WHITNEY_TEST_INDEPENDENT_SAMPLES, IDD_TWOSAMPLE_MANN_WHITNEY},
                 {ID_STATISTICS_WILCOXON_TEST_PAIRED_SAMPLES, IDD_TWOSAMPLE_WILCOXON},
                 {ID_STATISTICS_F_TEST, IDD_TWOSAMPLE_FTEST}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        RunCapture menu;
        // No function fills the dialog in, and the last argument makes the harness cancel it.
        harness().RunMenuCommand(c.command, c.templateId, menu, {}, true);
        EXPECT_EQ(menu.LastPage(), nullptr);
        EXPECT_TRUE(menu.messageBoxes.empty());
        EXPECT_TRUE(menu.unansweredDialogs.empty());
        // The flag must be false after a cancel even though earlier dialogs in the same program
        // were confirmed.
        EXPECT_FALSE(LastTwoSampleDialogConfirmed());
    }
}

} // namespace
