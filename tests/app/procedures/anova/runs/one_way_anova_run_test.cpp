// The One-way analysis of variance run headless as script lines, a menu
// command and re-runs of its saved items: the report cells against R's
// values (tests/app/procedures/anova/r/one_way_anova.R) in the report's
// digit rule, the three post-hoc methods, the groups' order, the pages of
// bad input, the save-residuals link and Esc.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/framework/results_window.h"
#include "app/procedures/anova/one_way_anova.h"
#include "app/procedures/anova/one_way_anova_groups.h"
#include "app/shell/options_area.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "lang/worksheet_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;

// Sheet A of the R script: G the factor, Y the data, T the factor as
// weekday names in mixed case with blanks (1.5 Monday, 2 Tuesday, 7
// Wednesday, 10 Sunday).
const std::vector<double> kG = {10, 2, 7, 1.5, 10, 2, 7, 1.5, 10, 2, 7, 1.5, 10, 2, 7, 1.5, 10, 2, 7, 10, 7, 7};
const std::vector<double> kY = {11.75, 14.2, 12.8, 15.6, 13.05, 15.1, 13.9, 14.8, 11.45, 13.8, 13.1,
                                16.4,  12.55, 14.9, 12.5, 15.5, 12.65, 15.3, 14.0, 11.85, 13.3, 12.9};

std::u16string DayOf(double g)
{
    if (g == 1.5) return u"monday";
    if (g == 2) return u" Tuesday";
    if (g == 7) return u"WEDNESDAY ";
    return u"Sunday";
}

std::vector<Column> SheetA()
{
    std::vector<std::u16string> days;
    for (double g : kG) days.push_back(DayOf(g));
    return {NumberColumn(u"G", kG), NumberColumn(u"Y", kY), TextColumn(u"T", days)};
}

// P as the page writes it with 3 digits, blanks kept.
std::u16string P3(double p) { return PValueCell(true, p, 3); }

std::u16string Cell(const ParsedPage& page, const std::u16string& label, size_t column)
{
    const auto rows = RowsOf(page, label);
    if (rows.empty() || column >= rows[0].size()) return u"(none)";
    return rows[0][column];
}

// The groups table: the rows whose first cell starts with "(".
std::vector<std::vector<std::u16string>> GroupRows(const ParsedPage& page)
{
    std::vector<std::vector<std::u16string>> rows;
    for (const PageTable& table : page.tables)
        for (const auto& row : table.rows)
            if (!row.empty() && !row[0].empty() && row[0][0] == u'(') rows.push_back(row);
    return rows;
}

// The comparison column's heading, or empty when the table has none.
std::u16string ComparisonHeading(const ParsedPage& page)
{
    for (const PageTable& table : page.tables)
        for (const auto& row : table.rows)
            if (row.size() >= 4 && row[0] == u"Factor" && row.back().rfind(u"Different", 0) == 0) return row.back();
    return u"";
}

class OneWayAnovaRun : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        Options.NormalityTest = 0;
        Options.AnovaValue = 2;
        Options.AnovaAlpha = 0.05;
    }
    const CapturedPage& Line(const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(u"ANOVA", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        return LastCapturedPage();
    }
};

const std::vector<Parameter> kLineA = {{u"VARIABLE", u"Y"}, {u"FACTOR", u"G"}};

std::vector<Parameter> With(std::vector<Parameter> base, std::vector<Parameter> more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

TEST_F(OneWayAnovaRun, TheTablesOfSheetAEqualR)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetA()));
    const CapturedPage& page = Line(With(kLineA, {{u"ANOVAPOSTHOCTEST", u"TUKEYKRAMER"}}));
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    EXPECT_EQ(p.ValueOf(u"Sample size"), u"22");
    // car::leveneTest(y ~ factor(g), center = mean): F, df, P
    EXPECT_EQ(p.ValueOf(u"Levene statistic"), Fmt(0.19397810163178159, 3));
    EXPECT_EQ(p.ValueOf(u"DF 1"), u"3");
    EXPECT_EQ(p.ValueOf(u"DF 2"), u"18");
    const auto significance = RowsOf(p, u"Significance level");
    ASSERT_EQ(significance.size(), 2u);
    EXPECT_EQ(significance[0][1], P3(0.89912054337329106));
    // anova(lm(y ~ factor(g))): SS, df, MS; F and P
    const auto between = RowsOf(p, u"Between groups (influence of the factor)");
    ASSERT_EQ(between.size(), 1u);
    EXPECT_EQ(between[0][1], Fmt(33.523595238095247));
    EXPECT_EQ(between[0][2], u"3");
    EXPECT_EQ(between[0][3], Fmt(11.174531746031748));
    const auto within = RowsOf(p, u"Within groups (other variation)");
    ASSERT_EQ(within.size(), 1u);
    EXPECT_EQ(within[0][1], Fmt(6.721404761904779));
    EXPECT_EQ(within[0][2], u"18");
    EXPECT_EQ(within[0][3], Fmt(0.37341137566137661));
    EXPECT_EQ(Cell(p, u"Total", 1), Fmt(40.24499999999999));
    EXPECT_EQ(Cell(p, u"Total", 2), u"21");
    EXPECT_EQ(p.ValueOf(u"F-ratio"), Fmt(29.92552577231935, 3));
    EXPECT_EQ(significance[1][1], P3(3.283785322924917e-07));
    // tapply(y, g, length / mean / sd), in the order of the keys.
    const auto rows = GroupRows(p);
    ASSERT_EQ(rows.size(), 4u);
    const struct {
        const char16_t* label;
        const char16_t* n;
        double mean, sd;
    } groups[] = {{u"(1) 1.5", u"4", 15.574999999999999, 0.65510813356778397},
                  {u"(2) 2", u"5", 14.66, 0.63482280992415518},
                  {u"(3) 7", u"7", 13.214285714285715, 0.56103645582252915},
                  {u"(4) 10", u"6", 12.216666666666667, 0.62182527020592149}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i][0], groups[i].label);
        EXPECT_EQ(rows[i][1], groups[i].n);
        EXPECT_EQ(rows[i][2], Fmt(groups[i].mean));
        EXPECT_EQ(rows[i][3], Fmt(groups[i].sd));
    }
    EXPECT_TRUE(Has(page, "Tukey-Kramer test for all pairwise comparisons"));
    EXPECT_TRUE(p.HasLink(u"cmd:SAVERESIDUALS"));
    EXPECT_TRUE(p.HasLink(u"cmd:MULTCOMPPLOT"));
    // The block at its offsets.
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->typeId, 380u);
    ASSERT_EQ(page.blob.size(), 33112u);
    EXPECT_EQ(page.blob[0], 'Y');
    EXPECT_EQ(page.blob[528], 'G');
    EXPECT_EQ(BlobReal(page.blob, 32976), 0.05);
    EXPECT_EQ(BlobInt32(page.blob, 33048), 1);
    EXPECT_EQ(BlobInt32(page.blob, 33052), 0);
    EXPECT_EQ(page.blob[33092], 0);
    EXPECT_EQ(std::u16string(page.item->name), u"Y - G");
}

// The values the computation leaves in the record, at 1e-10 relative (the
// sum of squares between groups relative to the total).
TEST_F(OneWayAnovaRun, TheRecordHoldsRsValues)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetA()));
    OneWayAnovaParameters p;
    std::memset(&p, 0, sizeof p);
    std::memcpy(p.dataVariable, u"Y", 4);
    std::memcpy(p.factor, u"G", 4);
    p.alpha = 0.05;
    p.postHocMethod = 1;
    ASSERT_TRUE(ComputeOneWayAnova(p));
    EndLongOperation();
    const auto near = [](double x, double r, double scale) { EXPECT_NEAR(x, r, 1e-10 * std::fabs(scale)); };
    // anova(lm(y ~ factor(g))), sum((y - mean(y))^2), sigma(fit)
    near(p.ssTotal, 40.24499999999999, 40.24499999999999);
    near(p.ssBetween, 33.523595238095247, 40.24499999999999);
    near(p.ssWithin, 6.721404761904779, 6.721404761904779);
    near(p.msBetween, 11.174531746031748, 11.174531746031748);
    near(p.msWithin, 0.37341137566137661, 0.37341137566137661);
    near(p.f, 29.92552577231935, 29.92552577231935);
    near(p.p, 3.283785322924917e-07, 3.283785322924917e-07);
    near(p.residualSd, 0.61107395269425169, 0.61107395269425169);
    // car::leveneTest(y ~ factor(g), center = mean)
    near(p.leveneF, 0.19397810163178159, 0.19397810163178159);
    near(p.leveneP, 0.89912054337329106, 0.89912054337329106);
    EXPECT_EQ(p.k, 4);
    EXPECT_EQ(p.n, 22);
    // tapply(y, g, mean / length / sd) by the order of first appearance:
    // 10, 2, 7, 1.5.
    const struct {
        double key, mean, sd;
        int32_t count;
    } groups[] = {{10, 12.216666666666667, 0.62182527020592149, 6},
                  {2, 14.66, 0.63482280992415518, 5},
                  {7, 13.214285714285715, 0.56103645582252915, 7},
                  {1.5, 15.574999999999999, 0.65510813356778397, 4}};
    for (int32_t g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(p.groups[g].key, groups[g].key);
        EXPECT_EQ(p.groups[g].count, groups[g].count);
        near(p.groups[g].mean, groups[g].mean, groups[g].mean);
        near(std::sqrt(p.groups[g].ss / (p.groups[g].count - 1)), groups[g].sd, groups[g].sd);
    }
    FreeOneWayAnovaRecords(p);
}

// Each method's comparison column against R: TukeyHSD(aov(y ~ factor(g)),
// conf.level = 1 - alpha) with p adj < alpha; Student-Newman-Keuls with
// qtukey(1 - alpha, r, n - k) for each pair's span r; Scheffe with
// qf(1 - alpha, k - 1, n - k) (the R script prints every pair's margin).
TEST_F(OneWayAnovaRun, EachPostHocMethodMarksThePairsRMarks)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetA()));
    const struct {
        const char16_t* method;
        const char16_t* alpha;
        const char* heading;
        std::vector<std::u16string> column; // (1) 1.5, (2) 2, (3) 7, (4) 10
        bool footnote;
    } cases[] = {
        {u"SNK", u"0.05", "Student-Newman-Keuls", {u"(2)(3)(4)", u"(1)(3)(4)", u"(1)(2)(4)", u"(1)(2)(3)"}, false},
        {u"TUKEYKRAMER", u"0.05", "Tukey-Kramer", {u"(3)(4)", u"(3)(4)", u"(1)(2)(4)", u"(1)(2)(3)"}, false},
        {u"SCHEFFE", u"0.05", "Scheff&#233;", {u"(3)(4)", u"(3)(4)", u"(1)(2)", u"(1)(2)"}, false},
        {u"SNK", u"0.01", "Student-Newman-Keuls", {u"(3)(4)", u"(3)(4)", u"(1)(2)(4)", u"(1)(2)(3)"}, false},
        {u"TUKEYKRAMER", u"0.01", "Tukey-Kramer", {u"(3)(4)", u"(3)(4)", u"(1)(2)", u"(1)(2)"}, false},
        {u"SCHEFFE", u"0.01", "Scheff&#233;", {u"(3)(4)", u"(3)(4)", u"(1)(2)", u"(1)(2)"}, false},
        // Below 0.01: footnote a.
        {u"SCHEFFE", u"0.005", "Scheff&#233;", {}, true},
        // Outside (0, 0.5]: the run takes 0.05.
        {u"TUKEYKRAMER", u"0.6", "Tukey-Kramer", {u"(3)(4)", u"(3)(4)", u"(1)(2)(4)", u"(1)(2)(3)"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(std::u16string(c.method) + u" " + c.alpha));
        const CapturedPage& page = Line(With(kLineA, {{u"ANOVAPOSTHOCTEST", c.method}, {u"ALPHA", c.alpha}}));
        ASSERT_NE(page.window, nullptr);
        EXPECT_TRUE(Has(page, c.heading));
        const auto rows = GroupRows(page.parsed);
        ASSERT_EQ(rows.size(), 4u);
        for (size_t i = 0; i < c.column.size(); ++i) {
            ASSERT_EQ(rows[i].size(), 5u);
            EXPECT_EQ(rows[i][4], c.column[i]) << "row " << i;
        }
        const std::string shown = std::u16string(c.alpha) == u"0.6" ? "0.05" : Utf8(c.alpha);
        EXPECT_EQ(Utf8(ComparisonHeading(page.parsed)),
                  "Different (P<" + shown + ")" + (c.footnote ? "a" : "") + " from factor nr");
        EXPECT_EQ(Has(page, "<sup>a</sup>"), c.footnote);
        EXPECT_EQ(Has(page, "are approximate"), c.footnote);
        harness().CloseResultsWindows();
    }
}

TEST_F(OneWayAnovaRun, LogFilterTextKeysAndNormalityOfResidualsEqualR)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetA()));
    // anova(lm(log10(y) ~ factor(g))) and 10^tapply(log10(y), g, mean)
    {
        const CapturedPage& page = Line(With(kLineA, {{u"LOG", u"1"}}));
        ASSERT_NE(page.window, nullptr);
        EXPECT_TRUE(Has(page, "Analysis of variance of the base-10 logarithms"));
        EXPECT_EQ(Cell(page.parsed, u"Total", 1), Fmt(0.040246823371510032));
        EXPECT_EQ(page.parsed.ValueOf(u"F-ratio"), Fmt(29.029748484885644, 3));
        EXPECT_EQ(page.parsed.ValueOf(u"Levene statistic"), Fmt(0.54701884749044283, 3));
        const auto rows = GroupRows(page.parsed);
        ASSERT_EQ(rows.size(), 4u);
        const double geometric[] = {15.564689630016012, 14.648879800182973, 13.204160078441177, 12.203500157919649};
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(rows[i][2], Fmt(geometric[i])) << i;
        EXPECT_TRUE(Has(page, "Geometric mean"));
        EXPECT_EQ(page.blob[33092], 1);
        harness().CloseResultsWindows();
    }
    // FILTER Y<15.4: R's subset y[y < 15.4]; the group of one case shows
    // its SD as "?".
    {
        const CapturedPage& page = Line(With(kLineA, {{u"FILTER", u"Y<15.4"}}));
        ASSERT_NE(page.window, nullptr);
        EXPECT_EQ(page.parsed.ValueOf(u"Sample size"), u"19");
        EXPECT_EQ(page.parsed.ValueOf(u"F-ratio"), Fmt(17.036833157451941, 3));
        EXPECT_EQ(page.parsed.ValueOf(u"Levene statistic"), Fmt(1.4041590176022114, 3));
        const auto rows = GroupRows(page.parsed);
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[0][3], u"?");
        // Scheffe, the remembered default: 7-10 short of significance.
        EXPECT_EQ(rows[0][4], u"(4)");
        EXPECT_EQ(rows[2][4], u"(2)");
        harness().CloseResultsWindows();
    }
    // Text keys upper-cased and trimmed, weekdays in calendar order; the
    // same groups as the numbers, so the same numbers.
    {
        const CapturedPage& page = Line({{u"VARIABLE", u"Y"}, {u"FACTOR", u"T"}, {u"NORMALITYTEST", u"SHAPIROWILK"}});
        ASSERT_NE(page.window, nullptr);
        const auto rows = GroupRows(page.parsed);
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[0][0], u"(1) MONDAY");
        EXPECT_EQ(rows[1][0], u"(2) TUESDAY");
        EXPECT_EQ(rows[2][0], u"(3) WEDNESDAY");
        EXPECT_EQ(rows[3][0], u"(4) SUNDAY");
        EXPECT_EQ(rows[3][2], Fmt(12.216666666666667));
        EXPECT_EQ(page.parsed.ValueOf(u"F-ratio"), Fmt(29.92552577231935, 3));
        // shapiro.test(residuals(fit)): W 0.93341, P 0.14449 (the residuals
        // do not change when every group moves by its own constant).
        EXPECT_TRUE(Has(page, Utf8(u"P=" + Fmt(0.14449482844260148)).c_str())) << page.html;
        harness().CloseResultsWindows();
    }
}

// The edge cases, one small sheet each.
TEST_F(OneWayAnovaRun, EdgeCases)
{
    const auto num = [](std::vector<double> v) { return v; };
    const struct {
        const char* name;
        std::vector<Column> sheet;
        std::vector<Parameter> extra;
        bool report;                  // a report page, not a short page
        const char16_t* sampleSize;   // the page's sample size, or none
        std::vector<std::u16string> labels; // the groups table's first cells
        bool levene;
        bool notComputed;
        bool compared;
        const char* text;             // a text the page holds
    } cases[] = {
        {"a, A, a form one group",
         {TextColumn(u"F", {u"a", u" A ", u"a", u"b", u"b"}), NumberColumn(u"Y", num({1, 2, 3, 7, 9}))},
         {},
         true, u"5", {u"(1) A", u"(2) B"}, true, false, true, nullptr},
        {"1, 1.0 and 1.50",
         {NumberColumn(u"F", num({1, 1.0, 1.50, 1.5})), NumberColumn(u"Y", num({1, 2, 5, 6}))},
         {},
         true, u"4", {u"(1) 1", u"(2) 1.5"}, false, false, true, nullptr},
        {"empty text factor and text data are not counted",
         {TextColumn(u"F", {u"a", u"", u"b", u"b", u"a", u"a"}),
          Column{u"Y", {Cell::Number(1), Cell::Number(5), Cell::Number(6), Cell::Text(u"x"), Cell::Number(2),
                        Cell::Number(3)}}},
         {},
         true, u"4", {u"(1) A", u"(2) B"}, true, false, false, nullptr},
        {"one accepted case",
         {NumberColumn(u"F", num({1})), NumberColumn(u"Y", num({4}))}, {}, false, nullptr, {}, false, false, false,
         nullptr},
        {"all filtered out",
         {NumberColumn(u"F", num({1, 2})), NumberColumn(u"Y", num({4, 5}))}, {{u"FILTER", u"Y>10"}}, false, nullptr,
         {}, false, false, false, nullptr},
        {"one group",
         {NumberColumn(u"F", num({3, 3, 3})), NumberColumn(u"Y", num({4, 5, 7}))}, {}, true, u"3", {u"(1) 3"}, false,
         true, false, nullptr},
        {"n = k",
         {NumberColumn(u"F", num({1, 2, 3})), NumberColumn(u"Y", num({4, 5, 7}))}, {}, true, u"3",
         {u"(1) 1", u"(2) 2", u"(3) 3"}, false, true, false, nullptr},
        {"all values equal",
         {NumberColumn(u"F", num({1, 1, 2, 2})), NumberColumn(u"Y", num({4, 4, 4, 4}))}, {}, true, u"4",
         {u"(1) 1", u"(2) 2"}, false, true, false, nullptr},
        // Two groups 0, 1, 2.5 and 2.58, 4.08, 4.58: anova P 0.052092726066815365.
        {"P 0.052 with alpha 0.05 compares",
         {NumberColumn(u"F", num({1, 1, 1, 2, 2, 2})), NumberColumn(u"Y", num({0, 1, 2.5, 2.58, 4.08, 4.58}))},
         {{u"ANOVAPOSTHOCTEST", u"TUKEYKRAMER"}},
         true, u"6", {u"(1) 1", u"(2) 2"}, true, false, true, nullptr},
        {"2 before 10, \"10\" before \"2\"",
         {TextColumn(u"F", {u"2", u"10", u"2", u"10"}), NumberColumn(u"Y", num({1, 2, 3, 5}))}, {}, true, u"4",
         {u"(1) 10", u"(2) 2"}, false, false, false, nullptr},
        {"a data expression that does not compile",
         {NumberColumn(u"F", num({1, 2})), NumberColumn(u"Y", num({4, 5}))}, {{u"VARIABLE", u"Y+"}}, false, nullptr,
         {}, false, false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(harness().BuildWorksheet(c.sheet));
        std::vector<Parameter> line = {{u"VARIABLE", u"Y"}, {u"FACTOR", u"F"}};
        for (const Parameter& extra : c.extra) {
            bool replaced = false;
            for (Parameter& p : line)
                if (p.name == extra.name) p.value = extra.value, replaced = true;
            if (!replaced) line.push_back(extra);
        }
        const CapturedPage& page = Line(line);
        ASSERT_NE(page.window, nullptr);
        if (!c.report) {
            EXPECT_FALSE(Has(page, "Analysis of variance")) << page.parsed.CellsText();
            EXPECT_FALSE(page.item.has_value());
            harness().CloseResultsWindows();
            continue;
        }
        EXPECT_EQ(page.parsed.ValueOf(u"Sample size"), c.sampleSize);
        std::vector<std::u16string> labels;
        for (const auto& row : GroupRows(page.parsed)) labels.push_back(row[0]);
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(Has(page, "Levene"), c.levene) << page.parsed.CellsText();
        EXPECT_EQ(page.parsed.ValueOf(u"F-ratio") == u"Not computed", c.notComputed);
        EXPECT_EQ(!ComparisonHeading(page.parsed).empty(), c.compared);
        if (c.text) EXPECT_TRUE(Has(page, c.text));
        harness().CloseResultsWindows();
    }
}

// A data variable or factor of blanks alone: no page at all.
TEST_F(OneWayAnovaRun, AnEmptyVariableOrFactorGivesNoPage)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetA()));
    for (const std::vector<Parameter>& line : {std::vector<Parameter>{{u"VARIABLE", u" "}, {u"FACTOR", u"G"}},
                                               std::vector<Parameter>{{u"VARIABLE", u"Y"}, {u"FACTOR", u" "}}}) {
        RunIntoCapture(u"ANOVA", line);
        EXPECT_TRUE(capture.pages.empty());
        EXPECT_TRUE(capture.messageBoxes.empty());
    }
}

TEST_F(OneWayAnovaRun, TheLogOfAValueBelowOneNamesItsRow)
{
    ASSERT_TRUE(harness().BuildWorksheet(
        {NumberColumn(u"F", {1, 1, 2, 2}), NumberColumn(u"Y", {4, 5, 0, 6}), NumberColumn(u"Z", {-1, 2, 3, 4})}));
    const CapturedPage& page = Line({{u"VARIABLE", u"Y"}, {u"FACTOR", u"F"}, {u"LOG", u"1"}});
    ASSERT_NE(page.window, nullptr);
    EXPECT_FALSE(Has(page, "Analysis of variance"));
    EXPECT_NE(page.parsed.CellsText().find("3"), std::string::npos) << page.parsed.CellsText();
    EXPECT_FALSE(page.item.has_value());
}

TEST_F(OneWayAnovaRun, FromTheMenuTheRememberedSettingsShowInTheNextDialog)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetA()));
    RunCapture menu;
    std::vector<std::u16string> methods;
    harness().RunMenuCommand(ID_STATISTICS_ONE_WAY_ANALYSIS_OF_VARIANCE, IDD_VARS_ANOVA, menu, [&](HWND dialog) {
        // The list names the methods in the order of their codes.
        for (int32_t i = 0; i < 3; ++i) {
            WCHAR text[64] = {};
            SendDlgItemMessageW(dialog, IDC_VARS_CHOICE_LIST, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            methods.push_back(text);
        }
        SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"Y");
        SetDlgItemTextW(dialog, IDC_VARS_NAME_2, u"G");
        SendDlgItemMessageW(dialog, IDC_VARS_CHOICE_LIST, CB_SETCURSEL, 1, 0); // Tukey-Kramer
    });
    ReadMissedPages(menu);
    ASSERT_NE(menu.LastPage(), nullptr);
    const CapturedPage& page = *menu.LastPage();
    EXPECT_EQ(methods, (std::vector<std::u16string>{u"Student-Newman-Keuls", u"Tukey-Kramer", u"Scheff\u00e9"}));
    EXPECT_TRUE(Has(page, "Tukey-Kramer"));
    EXPECT_EQ(Options.AnovaValue, 1u);
    EXPECT_TRUE(LastOneWayAnovaDialogConfirmed());
    harness().CloseResultsWindows();
    RunCapture again;
    int32_t shown = -1;
    harness().RunMenuCommand(ID_STATISTICS_ONE_WAY_ANALYSIS_OF_VARIANCE, IDD_VARS_ANOVA, again,
                             [&](HWND dialog) {
                                 shown = static_cast<int32_t>(
                                     SendDlgItemMessageW(dialog, IDC_VARS_CHOICE_LIST, CB_GETCURSEL, 0, 0));
                             },
                             true);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(again.pages.empty());
}

// A stored block with alpha 0.6 and method 5 re-runs at 0.05 with
// Student-Newman-Keuls; a remembered method 5 runs as Scheffe.
TEST_F(OneWayAnovaRun, ReRunsFromTheBlockAndOutOfRangeSettings)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetA()));
    const CapturedPage& page = Line(With(kLineA, {{u"ANOVAPOSTHOCTEST", u"TUKEYKRAMER"}}));
    ASSERT_TRUE(page.item.has_value());
    const SavedAnalysis item = *page.item;
    std::vector<uint8_t> blob = page.blob;
    harness().CloseResultsWindows();
    const double alpha = 0.6;
    const int32_t method = 5;
    std::memcpy(blob.data() + 32976, &alpha, 8);
    std::memcpy(blob.data() + 33048, &method, 4);
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ReadMissedPages(rerun);
    ASSERT_NE(rerun.LastPage(), nullptr);
    EXPECT_TRUE(Has(*rerun.LastPage(), "Student-Newman-Keuls"));
    EXPECT_EQ(ComparisonHeading(rerun.LastPage()->parsed), u"Different (P<0.05) from factor nr");
    EXPECT_EQ(GroupRows(rerun.LastPage()->parsed)[0][4], u"(2)(3)(4)");
    harness().CloseResultsWindows();

    Options.AnovaValue = 5;
    const CapturedPage& fresh = Line(kLineA);
    EXPECT_TRUE(Has(fresh, "Scheff&#233;"));
}

TEST_F(OneWayAnovaRun, TheSaveLinkWritesEachResidualInItsRow)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetA()));
    const CapturedPage& page = Line(kLineA);
    ASSERT_NE(page.window, nullptr);
    ASSERT_TRUE(page.parsed.HasLink(u"cmd:SAVERESIDUALS"));
    QvAnswerDialog(IDD_ASK_TARGET_COLUMN);
    QvAnswerPress(IDOK);
    ClickPageLink(page, u"cmd:SAVERESIDUALS");
    EXPECT_EQ(harness().CellText(4, 0), u"ANOVA_Resid1");
    // residuals(fit), in row order.
    const double residuals[] = {
        -0.46666666666668211, -0.46000000000000141, -0.41428571428571298, 0.024999999999998815,
        0.83333333333333703, 0.43999999999999972, 0.68571428571428561, -0.7749999999999988,
        -0.7666666666666645, -0.85999999999999921, -0.11428571428571499, 0.82499999999999929,
        0.33333333333333709, 0.24000000000000032, -0.71428571428571475, -0.074999999999999178,
        0.43333333333333668, 0.64000000000000079, 0.78571428571428525, -0.36666666666666409,
        0.08571428571428609, -0.31428571428571428,
    };
    for (size_t i = 0; i < 22; ++i)
        EXPECT_NEAR(std::stod(Utf8(harness().CellText(4, static_cast<int32_t>(i + 1)))), residuals[i], 1e-9) << i;
    // The graph's link opens its dialog prefilled and draws the groups; the
    // worksheet stays as it is.
    RunCapture graph;
    QvAnswerDialog(IDD_VARS_MULTIPLE_COMPARISON);
    QvAnswerPress(IDOK);
    harness().CaptureAction([&] { ClickPageLink(page, u"cmd:MULTCOMPPLOT"); }, graph);
    EXPECT_EQ(graph.graphs.size(), 1u);
    EXPECT_TRUE(graph.messageBoxes.empty());
    EXPECT_EQ(harness().CellText(5, 0), u"");
}

// Every poll of a run of three groups is made before its page begins
// (reading, the sums of squares, Levene's test): Esc at any gives no report.
TEST_F(OneWayAnovaRun, EscDuringReadingGivesNoReport)
{
    std::vector<double> f, y;
    for (int32_t i = 0; i < 30000; ++i) {
        f.push_back(i % 3);
        y.push_back((i * 37) % 101);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"G", f), NumberColumn(u"Y", y)}));
    const int32_t polls = harness().CountLinePolls(u"ANOVA", kLineA);
    ASSERT_GT(polls, 10);
    ExpectEscStopsAtPolls(u"ANOVA", kLineA, polls, PollsToStopAt(polls));
    ExpectEscBeforeTheEntryStopsIt(u"ANOVA", kLineA);
}

// Groups of two cases a whole unit apart, each group's mean 10 above the
// last one's, so that every pair differs: the column of a group lists every
// other group.
std::vector<Column> SpreadGroupsSheet(int32_t groups)
{
    std::vector<double> f, y;
    for (int32_t i = 0; i < groups; ++i) {
        f.push_back(i);
        f.push_back(i);
        y.push_back(i * 10.0);
        y.push_back(i * 10.0 + 1.0);
    }
    return {NumberColumn(u"F", f), NumberColumn(u"Y", y)};
}

// The comparison column names every other group that differs, so it grows
// with the square of the groups (50,000 groups once filled the disk with
// 13 GB of page). Up to kMostComparedGroups groups it is written in full;
// beyond, the table goes without it, the method's heading says what was
// asked for and a note says why the column is missing, and the page grows
// with the groups alone.
TEST_F(OneWayAnovaRun, TheComparisonColumnIsLeftOutBeyondItsGroupLimit)
{
    const struct {
        int32_t groups;
        bool column;
    } cases[] = {{kMostComparedGroups, true}, {kMostComparedGroups + 1, false}, {3000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.groups);
        ASSERT_TRUE(harness().BuildWorksheet(SpreadGroupsSheet(c.groups)));
        const CapturedPage& page =
            Line({{u"VARIABLE", u"Y"}, {u"FACTOR", u"F"}, {u"ANOVAPOSTHOCTEST", u"TUKEYKRAMER"}});
        const auto rows = GroupRows(page.parsed);
        ASSERT_EQ(rows.size(), static_cast<size_t>(c.groups));
        EXPECT_TRUE(Has(page, "Tukey-Kramer test for all pairwise comparisons"));
        EXPECT_EQ(!ComparisonHeading(page.parsed).empty(), c.column);
        EXPECT_EQ(Has(page, "The pairwise comparisons are listed for at most 100 groups."), !c.column);
        if (c.column) {
            // Group (1) differs from each of the others.
            std::u16string others;
            for (int32_t j = 2; j <= c.groups; ++j) others += u"(" + FromUtf8(std::to_string(j)) + u")";
            EXPECT_EQ(rows[0].back(), others);
        } else {
            EXPECT_EQ(rows[0].size(), 4u);
            // A row of about 410 bytes per group.
            EXPECT_LT(page.html.size(), 500u * static_cast<size_t>(c.groups) + 20000u);
            // The rest of the page follows the table.
            EXPECT_TRUE(page.parsed.HasLink(u"cmd:SAVERESIDUALS"));
        }
        harness().CloseResultsWindows();
    }
}

// Esc during the pair tests of the most groups that are compared ends the
// page where it stands, without the rest of the comparison column, the
// normality table or the links.
TEST_F(OneWayAnovaRun, EscDuringThePairsFinishesThePage)
{
    ASSERT_TRUE(harness().BuildWorksheet(SpreadGroupsSheet(kMostComparedGroups)));
    const std::vector<Parameter> line = {{u"VARIABLE", u"Y"}, {u"FACTOR", u"F"}, {u"ANOVAPOSTHOCTEST", u"SCHEFFE"}};
    // The 200 rows and the sorts of 100 groups make no poll of their own:
    // the last polls are those of the 10,000 pair tests.
    const int32_t polls = harness().CountLinePolls(u"ANOVA", line);
    ASSERT_GE(polls, 2);
    RunCapture stopped;
    int32_t after = 0;
    harness().RunLineWithEscAtPoll(u"ANOVA", line, polls, stopped, after);
    ReadMissedPages(stopped);
    ASSERT_NE(stopped.LastPage(), nullptr);
    const CapturedPage& page = *stopped.LastPage();
    const auto rows = GroupRows(page.parsed);
    EXPECT_GT(rows.size(), 10u);
    EXPECT_LT(rows.size(), static_cast<size_t>(kMostComparedGroups));
    EXPECT_TRUE(Has(page, "Scheff&#233;"));
    EXPECT_FALSE(page.parsed.HasLink(u"cmd:SAVERESIDUALS"));
    EXPECT_EQ(after, 0);
    LongOperation.CancelRequested = false;
}

} // namespace
