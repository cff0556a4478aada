// Summary statistics run headless as a script line, a menu command, the
// data window's selection command and a re-run of its saved items: every
// cell of the report checked against R's values written with the report's
// digit rule, the pages of bad input, the faults that must not come back
// (a failed category section, shape rows without spread, a relative SD
// without an SD) and the blobs the runs leave.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/base/number_format.h"
#include "app/framework/report_text.h"
#include "app/procedures/common/normality_tests.h"
#include "app/framework/procedure_items.h"
#include "app/procedures/descriptive/summary_statistics_procedure.h"
#include "app/base/long_operation.h"
#include "app/worksheet/worksheet_store.h"
#include "app/document/document_save.h"
#include "app/document/recent_commands.h"
#include "app/document/saved_analyses.h"
#include "app/framework/results_window.h"
#include "app/shell/command_dispatcher.h"
#include "platform/menu.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/descriptive/summary_thousands_fixture.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;

// x <- c(12.5, -3.25, 7, 7, 0, 15.75, 4.5, -1, 9.25, 7, 22, 3.5, 11, -6.5, 8)
// in column X with a text after the third value and an empty cell after
// the seventh, so value k stands in row k, k + 1 (k = 4..7) or k + 2.
const std::vector<double> kMixed = {12.5, -3.25, 7, 7, 0, 15.75, 4.5, -1, 9.25, 7, 22, 3.5, 11, -6.5, 8};
const char16_t* const kGroup[3] = {u"b", u"a", u"c"}; // g <- rep(c("b", "a", "c"), 5)

std::vector<Column> MixedSheet()
{
    Column x{u"X", {}}, g{u"G", {}};
    for (size_t k = 0; k < kMixed.size(); ++k) {
        if (k == 3) {
            x.cells.push_back(Cell::Text(u"n/a"));
            g.cells.push_back(Cell::Text(u"a"));
        }
        if (k == 7) {
            x.cells.push_back(Cell::Empty());
            g.cells.push_back(Cell::Text(u"c"));
        }
        x.cells.push_back(Cell::Number(kMixed[k]));
        g.cells.push_back(Cell::Text(kGroup[k % 3]));
    }
    return {x, g};
}

size_t CountRows(const ParsedPage& page, const std::u16string& label)
{
    size_t count = 0;
    for (const PageTable& table : page.tables)
        for (const auto& row : table.rows) count += !row.empty() && row[0] == label;
    return count;
}

class SummaryStatisticsRun : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        *GetSummaryStatisticsSettings().normalityTest = 3;
        *GetSummaryStatisticsSettings().trimmedMeanOn = 0;
        *GetSummaryStatisticsSettings().trimPercent = 10;
        *GetSummaryStatisticsSettings().geometricMeanOn = 0;
        *GetSummaryStatisticsSettings().harmonicMeanOn = 0;
        *GetSummaryStatisticsSettings().percentileSet = 0xE970;
    }
    const CapturedPage& Line(const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(u"SUMMARYSTATS", parameters);
        ReadMissedPages(capture);
        return LastCapturedPage();
    }
};

TEST_F(SummaryStatisticsRun, EveryCellOfAllValuesEqualsR)
{
    ASSERT_TRUE(harness().BuildWorksheet(MixedSheet()));
    const CapturedPage& page = Line({{u"VARIABLE", u"X"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    // length, min, max, mean, mean -+ qt(0.975, n - 1) * sd(x) / sqrt(n),
    // median, var, sd, sd / mean (and * 100), sd / sqrt(n)
    EXPECT_EQ(p.ValueOf(u"Sample size"), u"15");
    EXPECT_EQ(p.ValueOf(u"Lowest value"), Fmt(-6.5));
    EXPECT_EQ(p.ValueOf(u"Highest value"), Fmt(22));
    EXPECT_EQ(p.ValueOf(u"Arithmetic mean"), Fmt(6.45));
    EXPECT_EQ(p.ValueOf(u"95% CI for the mean"), Interval(2.3479828145442436, 10.552017185455757));
    EXPECT_EQ(p.ValueOf(u"Median"), Fmt(7));
    // percentile_interval(x, 0.5) (r/percentile_interval.R): between the
    // order statistics at the ranks 4.26 and 11.74, inside the whole-rank
    // interval sort(x)[c(4, 12)] of 0 to 11
    EXPECT_EQ(p.ValueOf(u"95% CI for the median"), Interval(0.92722498093274419, 10.536387509533624));
    EXPECT_EQ(p.ValueOf(u"Variance"), Fmt(54.867857142857140));
    EXPECT_EQ(p.ValueOf(u"Standard deviation"), Fmt(7.4072840598195731));
    EXPECT_EQ(p.ValueOf(u"Relative standard deviation"),
              Fmt(1.1484161333053602) + u" (" + Fmt(114.84161333053602, 2) + u"%)");
    EXPECT_EQ(p.ValueOf(u"Standard error of the mean"), Fmt(1.9125525202872580));
    // G1 and G2 written out (see the compute test) lead their cells.
    EXPECT_EQ(p.ValueOf(u"Skewness").rfind(Fmt(0.22445926018774764), 0), 0u) << Utf8(p.ValueOf(u"Skewness"));
    EXPECT_EQ(p.ValueOf(u"Kurtosis").rfind(Fmt(0.23375611236032423), 0), 0u) << Utf8(p.ValueOf(u"Kurtosis"));
    // quantile(x, c(2.5, 5, 10, 25, 75, 90, 95, 97.5) / 100, type = 5)
    const struct {
        const char16_t* label;
        double value;
    } percentiles[] = {{u"2.5", -6.5}, {u"5", -5.6875}, {u"10", -3.25}, {u"25", 0.875},
                       {u"75", 10.5625}, {u"90", 15.75}, {u"95", 20.4375}, {u"97.5", 22}};
    for (const auto& row : percentiles) EXPECT_EQ(p.ValueOf(row.label), Fmt(row.value)) << Utf8(row.label);
    // percentile_interval(x, q): only the quartiles have one at n = 15.
    const auto intervalOf = [&p](const std::u16string& label) -> std::u16string {
        const auto rows = RowsOf(p, label);
        return rows.size() == 1 && rows[0].size() > 2 ? rows[0][2] : u"(none)";
    };
    EXPECT_EQ(intervalOf(u"25"), Interval(-5.561154254801588, 7));
    EXPECT_EQ(intervalOf(u"75"), Interval(7, 20.194527413079982));
    for (const char16_t* label : {u"2.5", u"5", u"10", u"90", u"95", u"97.5"})
        EXPECT_EQ(intervalOf(label), u"") << Utf8(label);
    // The extremes link to their worksheet rows (which.min 14, which.max 11,
    // shifted by the text and the empty cell), and the box plot is offered.
    EXPECT_TRUE(p.HasLink(u"cmd:SHOWXMINMAX?16"));
    EXPECT_TRUE(p.HasLink(u"cmd:SHOWXMINMAX?13"));
    EXPECT_TRUE(p.HasLink(u"cmd:BOXWHISKERPLOT"));
    // The saved item is of type 20 and names the variable.
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->typeId, kSummaryStatisticsType);
}

// Without its link context a type-20 report keeps its values but shows
// neither the extremes' links nor the box-and-whisker link, in any section.
TEST_F(SummaryStatisticsRun, WithoutALinkContextTheReportHasNoLinks)
{
    ASSERT_TRUE(harness().BuildWorksheet(MixedSheet()));
    FailNextSummaryLinkContext();
    const CapturedPage& page = Line({{u"VARIABLE", u"X"}, {u"SUBGROUPS", u"G"}});
    ASSERT_NE(page.window, nullptr);
    EXPECT_EQ(CountRows(page.parsed, u"Sample size"), 4u);
    EXPECT_EQ(page.parsed.ValueOf(u"Lowest value"), Fmt(-6.5));
    EXPECT_EQ(page.parsed.ValueOf(u"Highest value"), Fmt(22));
    for (const std::u16string& link : page.parsed.links) {
        EXPECT_EQ(link.rfind(u"cmd:SHOWXMINMAX", 0), std::u16string::npos) << Utf8(link);
        EXPECT_NE(link, u"cmd:BOXWHISKERPLOT");
    }
    // The next run writes its context again.
    const CapturedPage& again = Line({{u"VARIABLE", u"X"}});
    EXPECT_TRUE(again.parsed.HasLink(u"cmd:BOXWHISKERPLOT"));
}

TEST_F(SummaryStatisticsRun, EachSubgroupSectionEqualsTapply)
{
    ASSERT_TRUE(harness().BuildWorksheet(MixedSheet()));
    const CapturedPage& page = Line({{u"VARIABLE", u"X"}, {u"SUBGROUPS", u"G"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    // tapply(x, g, function(v) c(length(v), mean(v), median(v), sd(v)))
    ASSERT_EQ(CountRows(p, u"Sample size"), 4u);
    std::vector<std::u16string> means, sds;
    for (const PageTable& table : p.tables)
        for (const auto& row : table.rows) {
            if (row.size() < 2) continue;
            if (row[0] == u"Arithmetic mean") means.push_back(row[1]);
            if (row[0] == u"Standard deviation") sds.push_back(row[1]);
        }
    ASSERT_EQ(means.size(), 4u);
    EXPECT_EQ(means[1], Fmt(2.25));
    EXPECT_EQ(means[2], Fmt(8.4));
    EXPECT_EQ(means[3], Fmt(8.7));
    ASSERT_EQ(sds.size(), 4u);
    EXPECT_EQ(sds[1], Fmt(11.319231422671772));
    EXPECT_EQ(sds[2], Fmt(3.2672618505409083));
    EXPECT_EQ(sds[3], Fmt(4.4839993309544548));
}

// --- a worksheet of a few thousand rows, every cell of every section ---

// The sheet of the shared fixture: numbers, texts and empty cells in X,
// the categories in G.
std::vector<Column> ThousandsSheet()
{
    Column x{u"X", {}}, g{u"G", {}};
    for (const summary_thousands::Row& row : summary_thousands::Rows()) {
        if (row.kind == summary_thousands::Row::kText)
            x.cells.push_back(Cell::Text(u"n/a"));
        else if (row.kind == summary_thousands::Row::kEmpty)
            x.cells.push_back(Cell::Empty());
        else
            x.cells.push_back(Cell::Number(row.value));
        g.cells.push_back(Cell::Text(std::u16string(1, static_cast<char16_t>(row.category))));
    }
    return {x, g};
}

std::u16string PText(double p) { return PValueText(true, false, p); }

std::u16string Conclusion(double p)
{
    WCHAR text[kNameCapacity] = {};
    FormatNormalityConclusion(p, WideView(), text);
    std::u16string s;
    // The page makes each run of blanks one.
    for (WCHAR c : std::u16string(text))
        if (c != u' ' || s.empty() || s.back() != u' ') s.push_back(c);
    return s;
}

using summary_thousands::ExpectedSection;
using summary_thousands::kThousands;

TEST_F(SummaryStatisticsRun, EveryCellOfAFewThousandRowsInFourSectionsEqualsR)
{
    ASSERT_TRUE(harness().BuildWorksheet(ThousandsSheet()));
    const CapturedPage& page = Line({{u"VARIABLE", u"X"}, {u"SUBGROUPS", u"G"}, {u"TRIMMEDMEANPERCENTAGE", u"10"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    auto cell = [&p](const std::u16string& label, size_t section, size_t column = 1) -> std::u16string {
        const auto rows = RowsOf(p, label);
        if (section >= rows.size() || column >= rows[section].size()) return u"(none)";
        return rows[section][column];
    };
    ASSERT_EQ(RowsOf(p, u"Sample size").size(), 4u);
    const std::u16string percentLabel[8] = {u"2.5", u"5", u"10", u"25", u"75", u"90", u"95", u"97.5"};
    for (size_t s = 0; s < 4; ++s) {
        const ExpectedSection& e = kThousands[s];
        SCOPED_TRACE(e.what);
        EXPECT_EQ(cell(u"Sample size", s), qvtest::Wide(std::to_string(e.n)));
        EXPECT_EQ(cell(u"Lowest value", s), Fmt(e.minimum));
        EXPECT_EQ(cell(u"Highest value", s), Fmt(e.maximum));
        EXPECT_EQ(cell(u"Arithmetic mean", s), Fmt(e.mean));
        EXPECT_EQ(cell(u"95% CI for the mean", s), Interval(e.meanLow, e.meanHigh));
        EXPECT_EQ(cell(u"Median", s), Fmt(e.median));
        EXPECT_EQ(cell(u"95% CI for the median", s), Interval(e.medianLow, e.medianHigh));
        EXPECT_EQ(cell(u"Variance", s), Fmt(e.variance));
        EXPECT_EQ(cell(u"Standard deviation", s), Fmt(e.sd));
        EXPECT_EQ(cell(u"Relative standard deviation", s),
                  Fmt(e.relativeSd) + u" (" + Fmt(100 * e.relativeSd, 2) + u"%)");
        EXPECT_EQ(cell(u"Standard error of the mean", s), Fmt(e.se));
        EXPECT_EQ(cell(u"Skewness", s), Fmt(e.skewness) + u" (" + PText(e.skewnessP) + u")");
        EXPECT_EQ(cell(u"Kurtosis", s), Fmt(e.kurtosis) + u" (" + PText(e.kurtosisP) + u")");
        EXPECT_EQ(cell(u"D'Agostino-Pearson test for Normal distribution", s), Conclusion(e.normalityP));
        for (size_t k = 0; k < 8; ++k) {
            SCOPED_TRACE(Utf8(percentLabel[k]));
            EXPECT_EQ(cell(percentLabel[k], s, 1), Fmt(e.percentile[k]));
            EXPECT_EQ(cell(percentLabel[k], s, 2), Interval(e.percentileLow[k], e.percentileHigh[k]));
        }
        // The extremes link to the first of their equal values' rows.
        EXPECT_TRUE(p.HasLink(u"cmd:SHOWXMINMAX?" + qvtest::Wide(std::to_string(e.minimumRow))));
        EXPECT_TRUE(p.HasLink(u"cmd:SHOWXMINMAX?" + qvtest::Wide(std::to_string(e.maximumRow))));
    }
    // The trimmed mean describes all values only.
    const summary_thousands::Trimmed& t = summary_thousands::kTrimmed10;
    const auto trimmed = RowsOf(p, u"10% trimmed mean (" + qvtest::Wide(std::to_string(t.kept)) + u" values)");
    ASSERT_EQ(trimmed.size(), 1u);
    EXPECT_EQ(trimmed[0][1], Fmt(t.mean));
    EXPECT_EQ(RowsOf(p, u"95% CI for the trimmed mean").size(), 1u);
    EXPECT_EQ(cell(u"95% CI for the trimmed mean", 0), Interval(t.low, t.high));
    // The sections are headed by their categories.
    for (const char* category : {"a", "b", "c"}) {
        const std::string heading = std::string("<span class='result'>G</span><span class='result'> = </span>") +
                                    "<span class='result'>" + category + "</span></h2>";
        EXPECT_NE(page.html.find(heading), std::string::npos) << heading;
    }
}

// The expression X+40 keeps every value above 0: the geometric and the
// harmonic mean with their intervals (r/summary_statistics_report.R:
// 10^(mean(ly) -+ t sd(ly) / sqrt(n)) and 1 / (mean(iy) +- t sd(iy) /
// sqrt(n)) of ly <- log10(x + 40), iy <- 1 / (x + 40)).
TEST_F(SummaryStatisticsRun, GeometricAndHarmonicMeansOfAFewThousandRowsEqualR)
{
    ASSERT_TRUE(harness().BuildWorksheet(ThousandsSheet()));
    const CapturedPage& page =
        Line({{u"VARIABLE", u"X+40"}, {u"GEOMETRICMEAN", u"YES"}, {u"HARMONICMEAN", u"YES"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    EXPECT_EQ(p.ValueOf(u"Sample size"), u"2350");
    EXPECT_EQ(p.ValueOf(u"Geometric mean"), Fmt(38.439727451856143));
    EXPECT_EQ(p.ValueOf(u"95% CI for the geometric mean"), Interval(38.023164835670755, 38.860853717962655));
    EXPECT_EQ(p.ValueOf(u"Harmonic mean"), Fmt(36.951134414471625));
    EXPECT_EQ(p.ValueOf(u"95% CI for the harmonic mean"), Interval(36.483185158131803, 37.431243885844111));
    // The same values with their negatives: no geometric or harmonic mean,
    // the star and its note instead.
    const CapturedPage& raw = Line({{u"VARIABLE", u"X"}, {u"GEOMETRICMEAN", u"YES"}, {u"HARMONICMEAN", u"YES"}});
    ASSERT_NE(raw.window, nullptr);
    EXPECT_EQ(raw.parsed.ValueOf(u"Geometric mean"), u"(*)");
    EXPECT_EQ(raw.parsed.ValueOf(u"Harmonic mean"), u"(*)");
    EXPECT_EQ(raw.parsed.FindRow(u"95% CI for the geometric mean"), nullptr);
    EXPECT_NE(raw.html.find("*&nbsp;"), std::string::npos) << "the star's note";
}

TEST_F(SummaryStatisticsRun, AFailedCategoryComputeWritesNoSection)
{
    ASSERT_TRUE(harness().BuildWorksheet(MixedSheet()));
    FailNextGroupBytesAllocation();
    const CapturedPage& page = Line({{u"VARIABLE", u"X"}, {u"SUBGROUPS", u"G"}});
    ASSERT_NE(page.window, nullptr);
    EXPECT_EQ(CountRows(page.parsed, u"Sample size"), 1u);
    EXPECT_EQ(page.parsed.ValueOf(u"Sample size"), u"15");
}

TEST_F(SummaryStatisticsRun, SamplesWithoutSpreadShowNoShapeAndNoRelativeSd)
{
    struct Case {
        const char* what;
        std::vector<double> x;
    };
    const Case cases[] = {{"all equal", {5, 5, 5}}, {"one huge value", {1e300}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", c.x)}));
        const CapturedPage& page = Line({{u"VARIABLE", u"X"}});
        ASSERT_NE(page.window, nullptr);
        const ParsedPage& p = page.parsed;
        EXPECT_EQ(p.FindRow(u"Skewness"), nullptr);
        EXPECT_EQ(p.FindRow(u"Kurtosis"), nullptr);
        EXPECT_EQ(p.ValueOf(u"Variance"), u"");
        EXPECT_EQ(p.ValueOf(u"Standard deviation"), u"");
        EXPECT_EQ(p.ValueOf(u"Standard error of the mean"), u"");
        EXPECT_NE(p.FindRow(u"Relative standard deviation"), nullptr);
        EXPECT_EQ(p.ValueOf(u"Relative standard deviation"), u"");
        EXPECT_EQ(p.ValueOf(u"Arithmetic mean"), Fmt(c.x[0]));
        harness().CloseResultsWindows();
    }
}

// Every cell of the first columns as the data window shows it, headings
// included.
std::vector<std::u16string> SheetTexts(Harness& harness)
{
    std::vector<std::u16string> texts;
    for (int32_t column = 1; column <= 3; ++column)
        for (int32_t row = 0; row <= 20; ++row) texts.push_back(harness.CellText(column, row));
    return texts;
}

TEST_F(SummaryStatisticsRun, InputWithoutNumbersGivesTheNoDataPage)
{
    const struct {
        const char* what;
        Column x;
        std::u16string variable, filter;
    } cases[] = {
        {"empty column", Column{u"X", {Cell::Empty(), Cell::Empty()}}, u"X", u""},
        {"texts", TextColumn(u"X", {u"a", u"b"}), u"X", u""},
        {"all missing", NumberColumn(u"X", {1, -2, 4}), u"SQRT(X-10)", u""},
        {"filter selects nothing", NumberColumn(u"X", {1, 2, 3}), u"X", u"X>10"},
        // The reader reads nothing of a text that does not compile.
        {"filter does not compile", NumberColumn(u"X", {1, 2, 3}), u"X", u"X>("},
        {"variable does not compile", NumberColumn(u"X", {1, 2, 3}), u"X+*2", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet({c.x, TextColumn(u"T", {u"t1", u"t2"})}));
        const std::vector<std::u16string> before = SheetTexts(harness());
        std::vector<Parameter> line = {{u"VARIABLE", c.variable}};
        if (!c.filter.empty()) line.push_back({u"FILTER", c.filter});
        const CapturedPage& page = Line(line);
        ASSERT_NE(page.window, nullptr);
        const ParsedPage& p = page.parsed;
        EXPECT_EQ(p.FindRow(u"Arithmetic mean"), nullptr);
        EXPECT_EQ(p.ValueOf(u"Variable"), c.variable);
        if (c.filter.empty()) {
            EXPECT_EQ(p.FindRow(u"Filter"), nullptr);
            EXPECT_EQ(p.ValueOf(u"Cases with usable data:"), u"0");
        } else {
            EXPECT_EQ(p.ValueOf(u"Filter"), c.filter);
            EXPECT_EQ(p.ValueOf(u"Cases with usable data that meet the filter:"), u"0");
        }
        EXPECT_FALSE(page.item.has_value());
        EXPECT_TRUE(capture.messageBoxes.empty());
        EXPECT_EQ(SheetTexts(harness()), before) << "the worksheet is left as it was";
        harness().CloseResultsWindows();
    }
}

// One value: its extremes, mean, median and percentiles; no interval of
// the mean, and blank spread with no shape rows.
TEST_F(SummaryStatisticsRun, OneValueGivesTheReportOfOneValue)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {1, -2, 0, 4})}));
    const CapturedPage& page = Line({{u"VARIABLE", u"X"}, {u"FILTER", u"X>3"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    EXPECT_EQ(p.ValueOf(u"Sample size"), u"1");
    for (const char16_t* label : {u"Lowest value", u"Highest value", u"Arithmetic mean", u"Median", u"2.5", u"97.5"})
        EXPECT_EQ(p.ValueOf(label), Fmt(4)) << Utf8(label);
    EXPECT_TRUE(p.HasLink(u"cmd:SHOWXMINMAX?4"));
    ASSERT_NE(p.FindRow(u"95% CI for the mean"), nullptr);
    EXPECT_EQ(p.ValueOf(u"95% CI for the mean"), u"");
    for (const char16_t* label : {u"Variance", u"Standard deviation", u"Relative standard deviation",
                                  u"Standard error of the mean"}) {
        ASSERT_NE(p.FindRow(label), nullptr) << Utf8(label);
        EXPECT_EQ(p.ValueOf(label), u"") << Utf8(label);
    }
    EXPECT_EQ(p.FindRow(u"Skewness"), nullptr);
    EXPECT_EQ(p.FindRow(u"Kurtosis"), nullptr);
    EXPECT_EQ(p.FindRow(u"95% CI for the median"), nullptr);
}

// Under the log option the first value the logarithm cannot take names
// itself by its worksheet row; nothing is reported and nothing kept.
TEST_F(SummaryStatisticsRun, LogOfANonPositiveValueGivesTheInvalidValuePage)
{
    const struct {
        const char* what;
        std::vector<double> x;
        const char16_t* row;
    } cases[] = {
        {"zero in row 3", {3, 4, 0, 5}, u"3"},
        {"the first of two, row 2", {3, -1, 0, 5}, u"2"},
        {"in the last row", {3, 4, 5, -0.5}, u"4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", c.x)}));
        const CapturedPage& page = Line({{u"VARIABLE", u"X"}, {u"LOG", u"YES"}});
        ASSERT_NE(page.window, nullptr);
        EXPECT_EQ(page.parsed.FindRow(u"Sample size"), nullptr);
        EXPECT_EQ(page.parsed.ValueOf(u"Variable:"), u"X");
        EXPECT_EQ(page.parsed.ValueOf(u"Row:"), c.row);
        EXPECT_NE(page.html.find("logarithmic transformation needs values greater than 0"), std::string::npos);
        EXPECT_FALSE(page.item.has_value());
        harness().CloseResultsWindows();
    }
}

TEST_F(SummaryStatisticsRun, LogOptionShowsBackTransformedLocation)
{
    // ly <- log10(y); 10^mean(ly), 10^median(ly), 10^quantile(ly, 0.25, type = 5)
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Y", {2.5, 3.1, 4.7, 1.2, 8.9, 3.1, 5.5, 2.2, 6.4, 7.3})}));
    const CapturedPage& page = Line({{u"VARIABLE", u"Y"}, {u"LOG", u"YES"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    EXPECT_EQ(p.ValueOf(u"Geometric mean"), Fmt(3.8314403723405741));
    EXPECT_EQ(p.ValueOf(u"95% CI for the geometric mean"), Interval(2.4542778734637958, 5.9813664481614071));
    EXPECT_EQ(p.ValueOf(u"Median"), Fmt(std::pow(10.0, 0.58172977588499508)));
    EXPECT_EQ(p.ValueOf(u"25"), Fmt(std::pow(10.0, 0.39794000867203760)));
    EXPECT_EQ(p.FindRow(u"Variance"), nullptr);
    EXPECT_EQ(p.FindRow(u"Standard deviation"), nullptr);
}

TEST_F(SummaryStatisticsRun, ScriptSettingsReachTheReportAndAreRemembered)
{
    ASSERT_TRUE(harness().BuildWorksheet(MixedSheet()));
    const CapturedPage& page =
        Line({{u"VARIABLE", u"X"}, {u"TRIMMEDMEANPERCENTAGE", u"20"}, {u"NORMALITYTEST", u"SHAPIROWILK"}});
    ASSERT_NE(page.window, nullptr);
    EXPECT_EQ(*GetSummaryStatisticsSettings().trimPercent, 20u);
    EXPECT_EQ(*GetSummaryStatisticsSettings().trimmedMeanOn, 1);
    EXPECT_EQ(*GetSummaryStatisticsSettings().normalityTest, 4);
    // mean(x, trim = 20 / 200) with Yuen's interval (see the compute test).
    EXPECT_EQ(page.parsed.ValueOf(u"20% trimmed mean (13 values)"), Fmt(6.25));
    EXPECT_EQ(page.parsed.ValueOf(u"95% CI for the trimmed mean"), Interval(2.2014372189418472, 10.298562781058152));
    EXPECT_NE(page.html.find("Shapiro-Wilk"), std::string::npos);
    // The blob keeps what ran.
    ASSERT_EQ(page.blob.size(), 33112u);
    EXPECT_EQ(page.blob[33048], 4);
    EXPECT_EQ(page.blob[33052], 20);
    EXPECT_EQ(page.blob[33093], 1);
}

// What a script line remembered, the next menu run's percentiles dialog
// shows (the trimmed mean, its percentage and the other two means), and
// what is chosen there is what the report runs with and what is kept.
struct PercentilesShown {
    bool open = false, trimmed = false, geometric = false, harmonic = false, meansEnabled = false;
    std::u16string percentage;
};
void LookAtPercentiles(HWND dialog, void* context)
{
    auto& shown = *static_cast<PercentilesShown*>(context);
    shown.open = true;
    shown.trimmed = IsDlgButtonChecked(dialog, IDC_PCT_TRIMMED_MEAN) == BST_CHECKED;
    shown.geometric = IsDlgButtonChecked(dialog, IDC_PCT_GEOMETRIC_MEAN) == BST_CHECKED;
    shown.harmonic = IsDlgButtonChecked(dialog, IDC_PCT_HARMONIC_MEAN) == BST_CHECKED;
    shown.meansEnabled = IsWindowEnabled(GetDlgItem(dialog, IDC_PCT_GEOMETRIC_MEAN)) &&
                         IsWindowEnabled(GetDlgItem(dialog, IDC_PCT_HARMONIC_MEAN));
    WCHAR text[64] = {};
    GetDlgItemTextW(dialog, IDC_PCT_TRIM_PERCENTAGE, text, 64);
    shown.percentage = text;
}

TEST_F(SummaryStatisticsRun, AScriptsSettingsShowInTheNextMenuDialogAndItsChoicesRun)
{
    ASSERT_TRUE(harness().BuildWorksheet(MixedSheet()));
    const CapturedPage& line =
        Line({{u"VARIABLE", u"X"}, {u"TRIMMEDMEANPERCENTAGE", u"20"}, {u"GEOMETRICMEAN", u"YES"}});
    ASSERT_NE(line.window, nullptr);
    harness().CloseResultsWindows();

    PercentilesShown shown;
    QvAnswerDialog(IDD_PERCENTILES);
    QvAnswerCall(LookAtPercentiles, &shown);
    QvAnswerChooseItem(IDC_PCT_TRIM_PERCENTAGE, 6); // "40%"
    QvAnswerSetCheck(IDC_PCT_GEOMETRIC_MEAN, BST_UNCHECKED);
    QvAnswerSetCheck(IDC_PCT_HARMONIC_MEAN, BST_CHECKED);
    QvAnswerPress(IDOK);
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_SUMMARY_STATISTICS, IDD_SUMMARY_STATISTICS, menu, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_PROC_VARIABLE, u"X");
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_PROC_PERCENTILES, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_PROC_PERCENTILES)));
    });
    ReadMissedPages(menu);
    ASSERT_TRUE(shown.open);
    EXPECT_TRUE(shown.trimmed);
    EXPECT_EQ(shown.percentage, u"20%");
    EXPECT_TRUE(shown.geometric);
    EXPECT_FALSE(shown.harmonic);
    EXPECT_TRUE(shown.meansEnabled) << "without the log transformation";
    ASSERT_NE(menu.LastPage(), nullptr);
    const ParsedPage& p = menu.LastPage()->parsed;
    // x as in MixedSheet: mean(x, trim = 40 / 200), h = 9, Yuen's interval
    // from the winsorized sample and qt(0.975, h - 1).
    EXPECT_EQ(p.ValueOf(u"40% trimmed mean (9 values)"), Fmt(6.3611111111111107));
    EXPECT_EQ(p.ValueOf(u"95% CI for the trimmed mean"), Interval(1.8950709406940218, 10.827151281528199));
    EXPECT_EQ(p.FindRow(u"Geometric mean"), nullptr);
    EXPECT_EQ(p.ValueOf(u"Harmonic mean"), u"(*)") << "the data hold values below 0";
    EXPECT_EQ(*GetSummaryStatisticsSettings().trimPercent, 40u);
    EXPECT_EQ(*GetSummaryStatisticsSettings().trimmedMeanOn, 1);
    EXPECT_EQ(*GetSummaryStatisticsSettings().geometricMeanOn, 0);
    EXPECT_EQ(*GetSummaryStatisticsSettings().harmonicMeanOn, 1);
    ASSERT_EQ(menu.LastPage()->blob.size(), 33112u);
    EXPECT_EQ(menu.LastPage()->blob[SummaryBlob::TrimPercent], 40);
}

// The same settings as the line above, set by assignments of a script
// before its procedure line; one of them computed by an expression.
TEST_F(SummaryStatisticsRun, AScriptsParameterAssignmentsReachTheProcedureItRuns)
{
    ASSERT_TRUE(harness().BuildWorksheet(MixedSheet()));
    capture = RunCapture{};
    harness().RunScript(u"P.VARIABLE = \"X\"; P.TRIMMEDMEANPERCENTAGE = 10 * 2;\nproc=SUMMARYSTATS;\n", capture);
    ReadMissedPages(capture);
    ASSERT_NE(capture.LastPage(), nullptr);
    EXPECT_TRUE(capture.unansweredDialogs.empty());
    const ParsedPage& p = capture.LastPage()->parsed;
    EXPECT_EQ(p.ValueOf(u"Variable"), u"X");
    EXPECT_EQ(p.ValueOf(u"Sample size"), u"15");
    EXPECT_EQ(*GetSummaryStatisticsSettings().trimPercent, 20u);
    // mean(x, trim = 20 / 200) with Yuen's interval (see the compute test).
    EXPECT_EQ(p.ValueOf(u"20% trimmed mean (13 values)"), Fmt(6.25));
    EXPECT_EQ(p.ValueOf(u"95% CI for the trimmed mean"), Interval(2.2014372189418472, 10.298562781058152));
}

// A variable and a filter of the 263 characters a name slot holds, each
// one number long enough to fill it (so the compiled code stays small) in
// parentheses: cut by a character either no longer compiles, so 15 values
// say that the whole text arrived; the filter keeps every value.
TEST_F(SummaryStatisticsRun, TextsOfTheLongestLengthSurviveEveryRoadWhole)
{
    const std::u16string variable = u"(X+0." + std::u16string(256, u'0') + u"1)";
    const std::u16string filter = u"(X>=-990." + std::u16string(252, u'0') + u"1)";
    ASSERT_EQ(variable.size(), 263u);
    ASSERT_EQ(filter.size(), 263u);
    ASSERT_TRUE(harness().BuildWorksheet(MixedSheet()));
    auto expectWhole = [&](const CapturedPage* page, const char* road) {
        ASSERT_NE(page, nullptr) << road;
        EXPECT_EQ(page->parsed.ValueOf(u"Sample size"), u"15") << road;
        EXPECT_EQ(page->parsed.ValueOf(u"Variable"), variable) << road;
        ASSERT_EQ(page->blob.size(), 33112u) << road;
        WCHAR slot[kNameCapacity] = {};
        ReadBlobName(page->blob.data(), 33112u, SummaryBlob::Variable, WideSpan(slot));
        EXPECT_EQ(std::u16string(slot), variable) << road;
        ReadBlobName(page->blob.data(), 33112u, SummaryBlob::Filter, WideSpan(slot));
        EXPECT_EQ(std::u16string(slot), filter) << road;
    };

    const CapturedPage& line = Line({{u"VARIABLE", variable}, {u"FILTER", filter}});
    expectWhole(&line, "script parameter");

    RunCapture rerun;
    ASSERT_TRUE(line.item.has_value());
    ASSERT_TRUE(harness().Rerun(*line.item, line.blob, false, rerun));
    ReadMissedPages(rerun);
    expectWhole(rerun.LastPage(), "re-run of the blob");
    harness().CloseResultsWindows();

    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_SUMMARY_STATISTICS, IDD_SUMMARY_STATISTICS, menu, [&](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_PROC_VARIABLE, variable.c_str());
        SetDlgItemTextW(dialog, IDC_PROC_CRITERION, filter.c_str());
    });
    ReadMissedPages(menu);
    expectWhole(menu.LastPage(), "dialog");
}

// The item a script line left, kept in the document, saved and opened
// again: the blob that comes back re-runs to the same report.
TEST_F(SummaryStatisticsRun, AKeptItemRerunsAfterTheDocumentIsSavedAndOpened)
{
    ASSERT_TRUE(harness().BuildWorksheet(MixedSheet()));
    const CapturedPage& page = Line({{u"VARIABLE", u"X"}, {u"SUBGROUPS", u"G"}, {u"TRIMMEDMEANPERCENTAGE", u"20"}});
    ASSERT_TRUE(page.item.has_value());
    SavedAnalysis kept = *page.item;
    std::vector<uint8_t> bytes = page.blob;
    kept.blob = bytes.data();
    kept.blobSize = static_cast<uint32_t>(bytes.size());
    kept.packed = false;
    FreeSavedAnalysisList();
    ASSERT_TRUE(AddLoadedSavedAnalysis(true, true, kept));
    harness().CloseResultsWindows();

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qv-summary-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "kept.qv1").string();
    const std::u16string path(file.begin(), file.end());
    ASSERT_TRUE(SaveDocument(false, true, WideView(path)));
    CloseDocumentFile();
    FreeSavedAnalysisList();
    ClearWorksheet(true);
    ASSERT_TRUE(OpenDocumentFile(WideView(path)));
    CloseDocumentFile();
    std::filesystem::remove_all(folder);

    const SavedAnalysisNode* node = FindSavedAnalysisWithId(kept.id);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->item, nullptr);
    // The list holds it packed; the list is freed below.
    ASSERT_TRUE(UnpackSavedAnalysisBlob(*node->item));
    const SavedAnalysis opened = *node->item;
    const std::vector<uint8_t> openedBytes(opened.blob, opened.blob + opened.blobSize);
    EXPECT_EQ(opened.typeId, kept.typeId);
    EXPECT_EQ(openedBytes, bytes);

    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(opened, openedBytes, false, rerun));
    ReadMissedPages(rerun);
    FreeSavedAnalysisList();
    ASSERT_NE(rerun.LastPage(), nullptr);
    const ParsedPage& p = rerun.LastPage()->parsed;
    EXPECT_EQ(CountRows(p, u"Sample size"), 4u);
    EXPECT_EQ(p.ValueOf(u"Sample size"), u"15");
    EXPECT_EQ(p.ValueOf(u"20% trimmed mean (13 values)"), Fmt(6.25));
}

TEST_F(SummaryStatisticsRun, MoreThanThirtyTwoCategoriesKeepTheOverallSection)
{
    std::vector<double> x, g;
    for (int i = 1; i <= 40; ++i) {
        x.push_back(i);
        g.push_back(i);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"G", g)}));
    const CapturedPage& page = Line({{u"VARIABLE", u"X"}, {u"SUBGROUPS", u"G"}});
    ASSERT_NE(page.window, nullptr);
    EXPECT_FALSE(capture.messageBoxes.empty());
    EXPECT_EQ(CountRows(page.parsed, u"Sample size"), 1u);
    EXPECT_EQ(page.parsed.ValueOf(u"Sample size"), u"40");
}

TEST_F(SummaryStatisticsRun, AStoredPercentageOfZeroRerunsWithTen)
{
    ASSERT_TRUE(harness().BuildWorksheet(MixedSheet()));
    const CapturedPage& page = Line({{u"VARIABLE", u"X"}});
    ASSERT_TRUE(page.item.has_value());
    std::vector<uint8_t> blob = page.blob;
    std::memset(&blob[33052], 0, 4);
    blob[33093] = 1; // trimmed mean on
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(*page.item, blob, false, rerun));
    ReadMissedPages(rerun);
    ASSERT_NE(rerun.LastPage(), nullptr);
    // The item the re-run keeps reads 10 where 0 was stored.
    EXPECT_EQ(rerun.LastPage()->blob[33052], 10);
    EXPECT_EQ(rerun.LastPage()->parsed.ValueOf(u"Sample size"), u"15");
}

TEST_F(SummaryStatisticsRun, TheMenuCommandAsksThenRunsAndItsRepeatRunsAgain)
{
    ASSERT_TRUE(harness().BuildWorksheet(MixedSheet()));
    // A script line's settings preset the dialog.
    *GetSummaryStatisticsSettings().trimmedMeanOn = 1;
    *GetSummaryStatisticsSettings().trimPercent = 20;
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_SUMMARY_STATISTICS, IDD_SUMMARY_STATISTICS, menu, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_PROC_VARIABLE, u"X");
    });
    ReadMissedPages(menu);
    ASSERT_NE(menu.LastPage(), nullptr);
    const ParsedPage& p = menu.LastPage()->parsed;
    EXPECT_EQ(p.ValueOf(u"Sample size"), u"15");
    EXPECT_EQ(p.ValueOf(u"20% trimmed mean (13 values)"), Fmt(6.25));
    int32_t code = 0, title = 0;
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, static_cast<int32_t>(ID_STATISTICS_SUMMARY_STATISTICS));
    harness().CloseResultsWindows();

    RunCapture repeat;
    QvTestAnswerPopupMenu(ID_STATISTICS_SUMMARY_STATISTICS);
    harness().RunMenuCommand(kRecentCommandsMenuCommand, IDD_SUMMARY_STATISTICS, repeat);
    ReadMissedPages(repeat);
    ASSERT_NE(repeat.LastPage(), nullptr);
    EXPECT_EQ(repeat.LastPage()->parsed.ValueOf(u"Arithmetic mean"), Fmt(6.45));
    EXPECT_EQ(repeat.LastPage()->parsed.ValueOf(u"Sample size"), u"15");
}

// The dialog's normality list shows the remembered test, and the test
// chosen there is the one the report runs and the one remembered.
TEST_F(SummaryStatisticsRun, TheDialogsNormalityChoiceIsTheTestThatRuns)
{
    ASSERT_TRUE(harness().BuildWorksheet(MixedSheet()));
    *GetSummaryStatisticsSettings().normalityTest = 3;
    int shown = -1;
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_SUMMARY_STATISTICS, IDD_SUMMARY_STATISTICS, menu, [&shown](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_PROC_VARIABLE, u"X");
        shown = static_cast<int>(SendDlgItemMessageW(dialog, IDC_PROC_FIVE_CHOICE, CB_GETCURSEL, 0, 0));
        // Shapiro-Wilk heads the list.
        SendDlgItemMessageW(dialog, IDC_PROC_FIVE_CHOICE, CB_SETCURSEL, 0, 0);
    });
    ReadMissedPages(menu);
    EXPECT_EQ(shown, 2) << "D'Agostino-Pearson is third in the list";
    ASSERT_NE(menu.LastPage(), nullptr);
    EXPECT_NE(menu.LastPage()->html.find("Shapiro-Wilk"), std::string::npos);
    EXPECT_EQ(menu.LastPage()->html.find("D'Agostino"), std::string::npos);
    EXPECT_EQ(*GetSummaryStatisticsSettings().normalityTest, 4);
}

TEST_F(SummaryStatisticsRun, ACancelledDialogRunsNothing)
{
    ASSERT_TRUE(harness().BuildWorksheet(MixedSheet()));
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_SUMMARY_STATISTICS, IDD_SUMMARY_STATISTICS, menu, {}, true);
    EXPECT_EQ(menu.LastPage(), nullptr);
    EXPECT_FALSE(LastSummaryDialogConfirmed());
}

TEST_F(SummaryStatisticsRun, EscWhileTheValuesAreReadGivesNoReport)
{
    // Enough rows for the reader to look at the keyboard.
    std::vector<double> x(10000);
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i % 97);
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x)}));
    // The key reaches the procedure's reader.
    ExpectEscBeforeTheEntryStopsIt(u"SUMMARYSTATS", {{u"VARIABLE", u"X"}});
}

int32_t g_escCategory = 0;
int32_t g_lastSection = 0;
void PressEscInSection(int32_t category)
{
    g_lastSection = category;
    if (category == g_escCategory) PostMessageW(LongOperationWindow, WM_KEYDOWN, VK_ESCAPE, 0);
}

// Esc pressed as the first, a middle or the last category's section is
// computed: the sections already written are thrown away with the page.
TEST_F(SummaryStatisticsRun, EscDuringAnyCategorySectionGivesNoReport)
{
    // Enough rows for each section's pass over the values to poll.
    std::vector<double> x(12000), g(12000);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<double>(i % 97);
        g[i] = static_cast<double>(i % 3 + 1);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"G", g)}));
    SetSummarySectionObserver(PressEscInSection);
    struct Unhook {
        ~Unhook() { SetSummarySectionObserver(nullptr); }
    } unhook;
    for (int32_t category : {1, 2, 3}) {
        g_escCategory = category;
        g_lastSection = 0;
        // The key stops the procedure, and then the script that ran it.
        RunCapture stopped;
        EXPECT_FALSE(harness().RunLine(u"SUMMARYSTATS", {{u"VARIABLE", u"X"}, {u"SUBGROUPS", u"G"}}, stopped));
        EXPECT_NE(stopped.console.find(u"[Esc] pressed"), std::u16string::npos) << Utf8(stopped.console);
        EXPECT_TRUE(stopped.pages.empty()) << "Esc in category " << category;
        EXPECT_EQ(LastSummaryStatisticsWindow(), nullptr) << "Esc in category " << category;
        EXPECT_EQ(g_lastSection, category) << "no section after the one Esc stopped";
        LongOperation.CancelRequested = false;
    }
    // Without Esc the same run shows its three sections.
    g_escCategory = 0;
    const CapturedPage& page = Line({{u"VARIABLE", u"X"}, {u"SUBGROUPS", u"G"}});
    ASSERT_NE(page.window, nullptr);
    EXPECT_EQ(CountRows(page.parsed, u"Sample size"), 4u);
}

// The selection entry is the data window's; its page is read from the
// results window it reports.
ParsedPage SelectionPage(int32_t c1, int32_t r1, int32_t c2, int32_t r2, std::string* html = nullptr)
{
    RunSelectionSummaryStatistics(c1, r1, c2, r2);
    HWND window = LastSummaryStatisticsWindow();
    if (!window) return {};
    const ResultsWindowState* state = GetResultsWindowState(window);
    if (!state) return {};
    const std::string bytes = ReadPageFile(std::u16string(WideView(state->PagePath).view()));
    if (html) *html = bytes;
    ParsedPage page = ParsePage(bytes);
    DestroyWindow(window);
    return page;
}

TEST_F(SummaryStatisticsRun, SelectionOfAWholeColumnIsNamedByItsHeading)
{
    ASSERT_TRUE(harness().BuildWorksheet(MixedSheet()));
    // The block reaches beyond the used rows and is cut to them.
    std::string html;
    const ParsedPage p = SelectionPage(1, 0, 1, 5000, &html);
    EXPECT_EQ(p.ValueOf(u"Variable"), u"X");
    EXPECT_EQ(p.ValueOf(u"Sample size"), u"15");
    EXPECT_EQ(p.ValueOf(u"Arithmetic mean"), Fmt(6.45));
    // No link context: neither the extremes nor the box plot link.
    EXPECT_FALSE(p.HasLink(u"cmd:BOXWHISKERPLOT"));
    EXPECT_EQ(html.find("SHOWXMINMAX"), std::string::npos);
}

TEST_F(SummaryStatisticsRun, SelectionOfABlockIsNamedByItsCorners)
{
    ASSERT_TRUE(harness().BuildWorksheet(MixedSheet()));
    // Corners in any order: rows 1..3 of X hold 12.5, -3.25, 7.
    const ParsedPage p = SelectionPage(1, 3, 1, 1);
    // UI string 586, the corner names as the data window's headers and row
    // numbers give them (X stands in column 1, B), and UI string 51.
    EXPECT_EQ(p.ValueOf(u"Variable"), u"Cells B1 to B3");
    EXPECT_EQ(p.ValueOf(u"Sample size"), u"3");
    // mean(c(12.5, -3.25, 7))
    EXPECT_EQ(p.ValueOf(u"Arithmetic mean"), Fmt(5.4166666666666667));
}

std::vector<std::u16string> g_boxes;
void SeeBox(HWND box, void*)
{
    WCHAR text[1024] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 1024);
    g_boxes.push_back(text);
}

TEST_F(SummaryStatisticsRun, ABlockWithoutNumbersSaysSo)
{
    ASSERT_TRUE(harness().BuildWorksheet({TextColumn(u"T", {u"a", u"b"})}));
    g_boxes.clear();
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(SeeBox, nullptr);
    QvAnswerPress(IDOK);
    RunSelectionSummaryStatistics(1, 1, 1, 2);
    EXPECT_EQ(LastSummaryStatisticsWindow(), nullptr);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].find(u"could not be calculated"), std::u16string::npos) << Utf8(g_boxes[0]);
}

TEST_F(SummaryStatisticsRun, ABlockItemRerunsFromItsBlob)
{
    ASSERT_TRUE(harness().BuildWorksheet(MixedSheet()));
    RunSelectionSummaryStatistics(1, 0, 1, 100);
    HWND window = LastSummaryStatisticsWindow();
    ASSERT_NE(window, nullptr);
    const ResultsWindowState* state = GetResultsWindowState(window);
    ASSERT_TRUE(state && state->Report && state->Report->Analysis);
    const SavedAnalysis& item = *state->Report->Analysis;
    ASSERT_EQ(item.typeId, kSelectionSummaryType);
    ASSERT_FALSE(item.packed);
    const std::vector<uint8_t> blob(item.blob, item.blob + item.blobSize);
    EXPECT_EQ(blob[33052], 1); // first column
    EXPECT_EQ(blob[33056], 0); // first row
    EXPECT_EQ(blob[33060], 1); // last column
    EXPECT_EQ(blob[33064], 17); // last row, cut to the used rows
    const SavedAnalysis copy = item;
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(copy, blob, false, rerun));
    ReadMissedPages(rerun);
    DestroyWindow(window);
    ASSERT_NE(rerun.LastPage(), nullptr);
    EXPECT_EQ(rerun.LastPage()->parsed.ValueOf(u"Sample size"), u"15");
    EXPECT_EQ(rerun.LastPage()->parsed.ValueOf(u"Variable"), u"X");
}

} // namespace
