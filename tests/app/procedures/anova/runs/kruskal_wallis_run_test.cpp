// The Kruskal-Wallis test run headless as script lines, a menu command and
// re-runs of its saved items: the report cells against R's values
// (tests/app/procedures/anova/r/kruskal_wallis.R) in the report's digit
// rule, Conover's and Dunn's comparisons, the Jonckheere-Terpstra trend
// test, the groups' order, the pages of bad input and Esc.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/procedures/anova/kruskal_wallis.h"
#include "app/procedures/anova/one_way_anova_groups.h"
#include "app/shell/options_area.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;

// Sheet K of the R script: G the factor, Y the data (ties at 14, 15, 18,
// 19, 20, 22).
const std::vector<double> kG = {3, 1, 2, 4, 3, 1, 2, 4, 3, 1, 2, 4, 3, 1, 2, 4, 1, 2, 3, 2};
const std::vector<double> kY = {19, 12, 15, 22, 20, 14, 17, 25, 21, 14, 18, 26, 22, 15, 18, 27, 16, 19, 24, 20};
// Sheet W: three groups of six, P 0.0516.
const std::vector<double> kGW = {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3};
const std::vector<double> kYW = {7, 15, 9, 16, 6, 1, 31, 10, 25, 39, 28, 4, 36, 22, 23, 26, 8, 27};

const std::vector<Parameter> kLine = {{u"VARIABLE", u"Y"}, {u"FACTOR", u"G"}};

std::vector<Parameter> With(std::vector<Parameter> base, std::vector<Parameter> more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// The rows of a table whose first cell starts with "(": the mean ranks.
std::vector<std::vector<std::u16string>> RankRows(const ParsedPage& page)
{
    std::vector<std::vector<std::u16string>> rows;
    for (const PageTable& table : page.tables)
        for (const auto& row : table.rows)
            if (!row.empty() && !row[0].empty() && row[0][0] == u'(') rows.push_back(row);
    return rows;
}

// The first cells of the descriptive table's rows, in page order.
std::vector<std::u16string> DescriptiveLabels(const ParsedPage& page)
{
    for (const PageTable& table : page.tables) {
        if (table.rows.empty() || table.rows[0].size() != 7 || table.rows[0][1] != u"n") continue;
        std::vector<std::u16string> labels;
        for (size_t i = 1; i < table.rows.size(); ++i) labels.push_back(table.rows[i][0]);
        return labels;
    }
    return {};
}

// Whether a cell of the page holds the text.
bool Shows(const CapturedPage& page, const char* text) { return page.parsed.CellsText().find(text) != std::string::npos; }

std::vector<std::u16string> DifferColumn(const ParsedPage& page)
{
    std::vector<std::u16string> cells;
    for (const auto& row : RankRows(page)) cells.push_back(row.size() > 3 ? row[3] : u"-");
    return cells;
}

void ExpectNear(double actual, double expected)
{
    EXPECT_NEAR(actual, expected, 1e-10 * std::fabs(expected) + 1e-300) << "expected " << expected;
}

class KruskalWallisRun : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        Options.KruskalWallisAlpha = 0.05;
        Options.KruskalWallisValue = 0;
        Options.KruskalWallisFlag = 0;
    }
    const CapturedPage& Line(const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(u"KRUSKAL-WALLIS", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        return LastCapturedPage();
    }
};

TEST_F(KruskalWallisRun, SheetKEqualsRWithConoverAndTheTrendTest)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"G", kG), NumberColumn(u"Y", kY)}));
    const CapturedPage& page = Line(With(kLine, {{u"JONCKHEERE", u"1"}}));
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    EXPECT_EQ(p.ValueOf(u"Sample size"), u"20");
    // tapply(y, g, min / max) and quantile(type = 5) by tapply.
    const struct {
        const char16_t* label;
        const char16_t* n;
        double minimum, p25, median, p75, maximum;
    } groups[] = {{u"1", u"5", 12, 13.5, 14, 15.25, 16},
                  {u"2", u"6", 15, 17, 18, 19, 20},
                  {u"3", u"5", 19, 19.75, 21, 22.5, 24},
                  {u"4", u"4", 22, 23.5, 25.5, 26.5, 27}};
    for (const auto& g : groups) {
        const auto rows = RowsOf(p, g.label);
        ASSERT_FALSE(rows.empty()) << Utf8(g.label);
        ASSERT_EQ(rows[0].size(), 7u);
        EXPECT_EQ(rows[0][1], g.n);
        EXPECT_EQ(rows[0][2], Fmt(g.minimum, 4));
        EXPECT_EQ(rows[0][3], Fmt(g.p25, 3));
        EXPECT_EQ(rows[0][4], Fmt(g.median, 3));
        EXPECT_EQ(rows[0][5], Fmt(g.p75, 3));
        EXPECT_EQ(rows[0][6], Fmt(g.maximum, 3));
    }
    // H from rank(y): 12 sum(R^2/n) / (N(N+1)) - 3(N+1); tie sum 36.
    EXPECT_EQ(p.ValueOf(u"Test statistic"), Fmt(16.331547619047626, 4));
    // kruskal.test(y ~ factor(g)): statistic, parameter, p.value
    EXPECT_EQ(p.ValueOf(u"Corrected for ties Ht"), Fmt(16.40555765357503, 4));
    EXPECT_EQ(p.ValueOf(u"Degrees of freedom (DF)"), u"3");
    EXPECT_EQ(RowsOf(p, u"Significance level")[0][1], PValueCell(true, 0.00093627918096161574, 6));
    EXPECT_TRUE(Has(page, "Post-hoc analysis&nbsp;(Conover)"));
    // tapply(rank(y), g, mean); Conover by formula: every pair differs.
    const auto rows = RankRows(p);
    ASSERT_EQ(rows.size(), 4u);
    const double meanRanks[] = {3.2999999999999998, 8.5833333333333339, 13.9, 18.125};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(rows[i][2], Fmt(meanRanks[i], 2)) << i;
    EXPECT_EQ(DifferColumn(p), (std::vector<std::u16string>{u"(2)(3)(4)", u"(1)(3)(4)", u"(1)(2)(4)", u"(1)(2)(3)"}));
    // The pairwise count over the group pairs; E, SD, z and 2 * pnorm(-abs(z)).
    const auto trend = RowsOf(p, u"Standard deviation of J");
    ASSERT_FALSE(trend.empty());
    EXPECT_EQ(trend[0][1], Fmt(14.829587542027818, 3));
    EXPECT_EQ(p.ValueOf(u"z"), Fmt(4.6865767374199319, 3));
    EXPECT_EQ(RowsOf(p, u"Two-sided P")[0][1], PValueCell(true, 2.7781268299637545e-06, 5));
    const auto statistic = RowsOf(p, u"Test statistic");
    ASSERT_EQ(statistic.size(), 2u);
    EXPECT_EQ(statistic[1][1], Fmt(144, 3));
    EXPECT_TRUE(p.HasLink(u"cmd:MULTCOMPPLOT"));
    // The block at its offsets.
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->typeId, 420u);
    ASSERT_EQ(page.blob.size(), 33112u);
    EXPECT_EQ(page.blob[0], 'Y');
    EXPECT_EQ(page.blob[528], 'G');
    EXPECT_EQ(BlobReal(page.blob, 32976), 0.05);
    EXPECT_EQ(BlobInt32(page.blob, 33048), 0);
    EXPECT_EQ(page.blob[33092], 1);
    EXPECT_EQ(std::u16string(page.item->name), u"Y - G");
}

// The record the computation leaves equals R's to 1e-10 (r/kruskal_wallis.R,
// sheet K).
TEST_F(KruskalWallisRun, TheRecordOfSheetKHoldsRsValues)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"G", kG), NumberColumn(u"Y", kY)}));
    KruskalWallisParams p{};
    std::memcpy(p.variable, u"Y", 4);
    std::memcpy(p.factor, u"G", 4);
    p.alpha = 0.05;
    p.jonckheereOption = 1;
    ASSERT_TRUE(ComputeKruskalWallis(p));
    EndLongOperation();
    EXPECT_EQ(p.n, 20);
    EXPECT_EQ(p.g, 4);
    // H from rank(y), the tie sum, kruskal.test(y ~ factor(g)) statistic and p.value
    ExpectNear(p.h, 16.331547619047626);
    EXPECT_EQ(p.tieSum, 36);
    ExpectNear(p.correctedH, 16.40555765357503);
    ExpectNear(p.p, 0.00093627918096161574);
    // tapply n, min, quantile(type = 5) and max; tapply(rank(y), g, mean) * n
    const double rows[4][7] = {{5, 12, 13.5, 14, 15.25, 16, 3.2999999999999998 * 5},
                               {6, 15, 17, 18, 19, 20, 8.5833333333333339 * 6},
                               {5, 19, 19.75, 21, 22.5, 24, 13.9 * 5},
                               {4, 22, 23.5, 25.5, 26.5, 27, 18.125 * 4}};
    for (int32_t k = 0; k < 4; ++k) {
        const KruskalWallisGroup& g = *p.ordered[k];
        EXPECT_EQ(g.count, rows[k][0]) << k;
        const double got[] = {g.minimum, g.p25, g.median, g.p75, g.maximum, g.rankSum};
        for (int q = 0; q < 6; ++q) ExpectNear(got[q], rows[k][q + 1]);
    }
    // J by the pairwise outer() count, E, SD, z and 2 * pnorm(-abs(z))
    EXPECT_EQ(p.jonckheere, 144);
    ExpectNear(p.jonckheereMean, 74.5);
    ExpectNear(p.jonckheereSd, 14.829587542027818);
    ExpectNear(p.jonckheereZ, 4.6865767374199319);
    ExpectNear(p.jonckheereP, 2.7781268299637545e-06);
    FreeKruskalWallisRecords(p);
}

// Dunn at alpha 0.005: only 1-4 stands apart (margin 0.12), Conover at
// 0.005 all but 3-4 (margin -0.19); both with footnote a.
TEST_F(KruskalWallisRun, DunnAndConoverAtAlpha0005MarkTheFootnote)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"G", kG), NumberColumn(u"Y", kY)}));
    Options.KruskalWallisValue = 1;
    const CapturedPage& dunn = Line(With(kLine, {{u"ALPHA", u"0.005"}}));
    EXPECT_TRUE(Has(dunn, "(Dunn)"));
    EXPECT_EQ(DifferColumn(dunn.parsed), (std::vector<std::u16string>{u"(4)", u"", u"", u"(1)"}));
    EXPECT_TRUE(Has(dunn, "<sup>a</sup>"));
    EXPECT_FALSE(Has(dunn, "Jonckheere"));
    harness().CloseResultsWindows();
    Options.KruskalWallisValue = 0;
    const CapturedPage& conover = Line(With(kLine, {{u"ALPHA", u"0.005"}}));
    EXPECT_EQ(DifferColumn(conover.parsed),
              (std::vector<std::u16string>{u"(2)(3)(4)", u"(1)(3)(4)", u"(1)(2)", u"(1)(2)"}));
}

// kruskal.test P 0.0516 at alpha 0.05 still compares (below 1.1 alpha);
// Conover by formula: 1-2 and 1-3 differ.
TEST_F(KruskalWallisRun, APJustAboveAlphaStillCompares)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"G", kGW), NumberColumn(u"Y", kYW)}));
    const CapturedPage& page = Line(kLine);
    EXPECT_EQ(RowsOf(page.parsed, u"Significance level")[0][1], PValueCell(true, 0.05156499229166997, 6));
    EXPECT_EQ(DifferColumn(page.parsed), (std::vector<std::u16string>{u"(2)(3)", u"(1)", u"(1)"}));
}

TEST_F(KruskalWallisRun, EdgeCases)
{
    const auto num = [](std::vector<double> v) { return v; };
    const struct {
        const char* name;
        std::vector<Column> factor;
        std::vector<double> y;
        bool report;                        // a report page, not the no-data page
        std::vector<std::u16string> labels; // the descriptive table's first cells
        const char* text;                   // a text the page holds
        bool compared;
    } cases[] = {
        {"a and \" A \" are one group A", {TextColumn(u"G", {u"a", u" A ", u"b", u"b"})}, {1, 2, 3, 4}, true,
         {u"A", u"B"}, "Corrected for ties", false},
        {"2 and \"2\" are two groups, ordered as texts",
         {Column{u"G", {Cell::Number(2), Cell::Text(u"2"), Cell::Number(10), Cell::Text(u"2")}}}, {1, 2, 3, 4}, true,
         {u"10", u"2", u"2"}, nullptr, false},
        {"month names in calendar order", {TextColumn(u"G", {u"march", u"January", u"FEBRUARY", u"january"})},
         {4, 1, 2, 3}, true, {u"JANUARY", u"FEBRUARY", u"MARCH"}, nullptr, false},
        {"one group", {NumberColumn(u"G", num({3, 3, 3}))}, {4, 5, 7}, true, {}, "only one group", false},
        {"all values equal", {NumberColumn(u"G", num({1, 1, 2, 2, 3}))}, {4, 4, 4, 4, 4}, true, {u"1", u"2", u"3"},
         "not all equal", false},
        {"one case", {NumberColumn(u"G", num({1}))}, {4}, false, {}, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Column> sheet = c.factor;
        sheet.push_back(NumberColumn(u"Y", c.y));
        ASSERT_TRUE(harness().BuildWorksheet(sheet));
        const CapturedPage& page = Line(kLine);
        ASSERT_NE(page.window, nullptr);
        EXPECT_EQ(page.item.has_value(), c.report);
        if (!c.report) {
            EXPECT_FALSE(Has(page, "Test statistic"));
            harness().CloseResultsWindows();
            continue;
        }
        EXPECT_EQ(DescriptiveLabels(page.parsed), c.labels) << page.parsed.CellsText();
        if (c.text) {
            EXPECT_TRUE(Shows(page, c.text)) << page.parsed.CellsText();
        }
        EXPECT_EQ(Has(page, "Post-hoc"), c.compared);
        harness().CloseResultsWindows();
    }
}

TEST_F(KruskalWallisRun, AnEmptyVariableOrFactorGivesNoPage)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"G", kG), NumberColumn(u"Y", kY)}));
    for (const std::vector<Parameter>& line : {std::vector<Parameter>{{u"VARIABLE", u" "}, {u"FACTOR", u"G"}},
                                               std::vector<Parameter>{{u"VARIABLE", u"Y"}, {u"FACTOR", u""}}}) {
        RunIntoCapture(u"KRUSKAL-WALLIS", line);
        EXPECT_TRUE(capture.pages.empty());
    }
}

// A stored block with alpha 0.6 re-runs at 0.05, with the block's method
// and trend option whatever the remembered settings say.
TEST_F(KruskalWallisRun, ReRunsFromTheBlock)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"G", kG), NumberColumn(u"Y", kY)}));
    const CapturedPage& page = Line(kLine);
    ASSERT_TRUE(page.item.has_value());
    const SavedAnalysis item = *page.item;
    std::vector<uint8_t> blob = page.blob;
    harness().CloseResultsWindows();
    const double alpha = 0.6;
    const int32_t dunn = 1;
    std::memcpy(blob.data() + 32976, &alpha, 8);
    std::memcpy(blob.data() + 33048, &dunn, 4);
    blob[33092] = 1;
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ReadMissedPages(rerun);
    ASSERT_NE(rerun.LastPage(), nullptr);
    EXPECT_TRUE(Has(*rerun.LastPage(), "(Dunn)"));
    EXPECT_TRUE(Shows(*rerun.LastPage(), "Different (P<0.05) from factor nr"));
    EXPECT_TRUE(Has(*rerun.LastPage(), "Jonckheere"));
    EXPECT_EQ(DifferColumn(rerun.LastPage()->parsed),
              (std::vector<std::u16string>{u"(3)(4)", u"", u"(1)", u"(1)"}));
}

// From the menu the dialog's trend choice lasts for the run only; the
// method and alpha are remembered.
TEST_F(KruskalWallisRun, FromTheMenu)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"G", kG), NumberColumn(u"Y", kY)}));
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_KRUSKAL_WALLIS_TEST, IDD_VARS_KRUSKAL_WALLIS, menu, [&](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"Y");
        SetDlgItemTextW(dialog, IDC_VARS_NAME_2, u"G");
    });
    ReadMissedPages(menu);
    ASSERT_NE(menu.LastPage(), nullptr);
    EXPECT_TRUE(Shows(*menu.LastPage(), "Corrected for ties"));
    EXPECT_TRUE(LastKruskalWallisDialogConfirmed());
    EXPECT_EQ(Options.KruskalWallisFlag, 0);
}

TEST_F(KruskalWallisRun, EscDuringReadingSortingOrRankingGivesNoReport)
{
    std::vector<double> g, y;
    for (int32_t i = 0; i < 30000; ++i) {
        g.push_back(i % 7);
        y.push_back((i * 37) % 101);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"G", g), NumberColumn(u"Y", y)}));
    const std::vector<Parameter> line = With(kLine, {{u"JONCKHEERE", u"1"}});
    const int32_t polls = harness().CountLinePolls(u"KRUSKAL-WALLIS", line);
    ASSERT_GT(polls, 10);
    ExpectEscStopsAtPolls(u"KRUSKAL-WALLIS", line, polls, PollsToStopAt(polls));
    ExpectEscBeforeTheEntryStopsIt(u"KRUSKAL-WALLIS", line);
}

// 50,000 groups of two cases (no pair compared: H is far from
// significant): the groups are found through the index, gathered in one
// pass and counted for the trend in n log g steps, so the run finishes;
// Esc at any poll of it gives no page.
TEST_F(KruskalWallisRun, FiftyThousandGroupsOfTwoFinishAndEscStopsThem)
{
    std::vector<double> g, y;
    std::minstd_rand draws(133);
    for (int32_t i = 0; i < 100000; ++i) {
        g.push_back(i / 2);
        y.push_back(static_cast<double>(draws() % 100000));
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"G", g), NumberColumn(u"Y", y)}));
    const std::vector<Parameter> line = With(kLine, {{u"JONCKHEERE", u"1"}});
    const CapturedPage& page = Line(line);
    ASSERT_NE(page.window, nullptr);
    EXPECT_EQ(page.parsed.ValueOf(u"Sample size"), u"100000");
    EXPECT_EQ(RankRows(page.parsed).size(), 50000u);
    EXPECT_FALSE(Shows(page, "Post-hoc"));
    harness().CloseResultsWindows();
    const int32_t polls = harness().CountLinePolls(u"KRUSKAL-WALLIS", line);
    ExpectEscStopsAtPolls(u"KRUSKAL-WALLIS", line, polls, {polls / 3, polls - 1});
}

// Groups of two cases whose values lie above every value of the group
// before: H is near its largest and every pair differs. The comparison
// column, which grows with the square of the groups, is written up to
// kMostComparedGroups groups; beyond, a note stands in its place and the
// page grows with the groups alone.
TEST_F(KruskalWallisRun, TheComparisonColumnIsLeftOutBeyondItsGroupLimit)
{
    for (const int32_t groups : {kMostComparedGroups, kMostComparedGroups + 1, 3000}) {
        SCOPED_TRACE(groups);
        std::vector<double> g, y;
        for (int32_t i = 0; i < groups; ++i) {
            g.insert(g.end(), {double(i), double(i)});
            y.insert(y.end(), {i * 10.0, i * 10.0 + 1.0});
        }
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"G", g), NumberColumn(u"Y", y)}));
        const CapturedPage& page = Line(kLine);
        ASSERT_EQ(RankRows(page.parsed).size(), static_cast<size_t>(groups));
        EXPECT_TRUE(Has(page, "Post-hoc"));
        const bool column = groups <= kMostComparedGroups;
        EXPECT_EQ(Has(page, "The pairwise comparisons are listed for at most 100 groups."), !column);
        const std::vector<std::u16string> differ = DifferColumn(page.parsed);
        if (column) {
            std::u16string others;
            for (int32_t j = 2; j <= groups; ++j) others += u"(" + FromUtf8(std::to_string(j)) + u")";
            EXPECT_EQ(differ[0], others);
        } else {
            EXPECT_EQ(differ[0], u"-");
            // Two tables of a row per group, about 950 bytes.
            EXPECT_LT(page.html.size(), 1200u * static_cast<size_t>(groups) + 20000u);
        }
        harness().CloseResultsWindows();
    }
}

} // namespace
