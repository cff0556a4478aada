// The Friedman test run headless as script lines, a menu command and
// re-runs of its saved items: the record's values and the report cells
// against R's (tests/app/procedures/anova/r/friedman_test.R) in the
// report's digit rule, the ties, the chi-squared form, the pages of too
// few cases or variables and Esc.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/procedures/anova/friedman_test.h"
#include "app/shell/options_area.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;

// Sheet F of the R script: four variables on ten cases, with ties within
// cases 1, 3 and 9, and an eleventh row whose text in B leaves it out.
const std::vector<double> kA = {10, 12, 11, 13, 9, 14, 10, 12, 11, 13};
const std::vector<double> kB = {12, 14, 11, 15, 11, 15, 13, 14, 12, 15};
const std::vector<double> kC = {15, 16, 14, 17, 13, 18, 15, 16, 14, 19};
const std::vector<double> kD = {12, 13, 11, 14, 10, 16, 12, 13, 12, 15};

Column WithRow(const char16_t* name, const std::vector<double>& values, Cell last)
{
    Column column = NumberColumn(name, values);
    column.cells.push_back(last);
    return column;
}

std::vector<Column> SheetF()
{
    return {WithRow(u"A", kA, Cell::Number(1)), WithRow(u"B", kB, Cell::Text(u"x")),
            WithRow(u"C", kC, Cell::Number(3)), WithRow(u"D", kD, Cell::Number(4))};
}

const std::vector<Parameter> kLineF = {
    {u"COVARIATE1", u"A"}, {u"COVARIATE2", u"B"}, {u"COVARIATE3", u"C"}, {u"COVARIATE4", u"D"}};

std::vector<Parameter> With(std::vector<Parameter> base, std::vector<Parameter> more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

bool Shows(const CapturedPage& page, const char* text) { return page.parsed.CellsText().find(text) != std::string::npos; }

// The comparison table's rows (first cell "(j) name"): mean rank and the
// differing variables.
std::vector<std::vector<std::u16string>> ComparisonRows(const ParsedPage& page)
{
    std::vector<std::vector<std::u16string>> rows;
    for (const PageTable& table : page.tables)
        for (const auto& row : table.rows)
            if (row.size() == 3 && !row[0].empty() && row[0][0] == u'(') rows.push_back(row);
    return rows;
}

void ExpectNear(double actual, double expected)
{
    EXPECT_NEAR(actual, expected, 1e-10 * std::fabs(expected) + 1e-300) << "expected " << expected;
}

class FriedmanRun : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        Options.FriedmanAlpha = 0.05;
    }
    const CapturedPage& Line(const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(u"FRIEDMAN", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        return LastCapturedPage();
    }
};

// The record the computation leaves equals R's to 1e-10.
TEST_F(FriedmanRun, TheRecordOfSheetFHoldsRsValues)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetF()));
    FriedmanParameters p{};
    const char16_t* names[] = {u"A", u"B", u"C", u"D"};
    for (int i = 0; i < 4; ++i) std::memcpy(p.names[i * 2], names[i], 4);
    p.alpha = 0.05;
    ASSERT_TRUE(ComputeFriedmanTest(p));
    EndLongOperation();
    EXPECT_EQ(p.k, 4);
    EXPECT_EQ(p.n, 10);
    EXPECT_EQ(p.rows, 11);
    EXPECT_EQ(p.selectedRows, 11);
    // r <- t(apply(m, 1, rank)); colSums(r); sum(r^2)
    const double rankSums[] = {11, 26.5, 40, 22.5};
    for (int j = 0; j < 4; ++j) EXPECT_EQ(p.variables[j].rankSum, rankSums[j]);
    EXPECT_EQ(p.a, 296.5);
    EXPECT_EQ(p.c, 250);
    EXPECT_EQ(p.b, 429.5);
    // friedman.test(m)$statistic
    ExpectNear(p.t1, 27.70967741935484);
    // (n - 1) * T1 / (n * (k - 1) - T1); pf(T2, 3, 27, lower.tail = FALSE)
    ExpectNear(p.t2, 108.88732394366204);
    ExpectNear(p.p, 3.3950929520417069e-15);
    // qt(0.975, 27) * sqrt(2 * (n * A - sum(R^2)) / ((n - 1) * (k - 1)))
    ExpectNear(p.criticalDifference, 3.3272756136801265);
    // min, quantile(x, c(.25, .5, .75), type = 5), max of each variable
    const double summaries[4][5] = {
        {9, 10, 11.5, 13, 14}, {11, 12, 13.5, 15, 15}, {13, 14, 15.5, 17, 19}, {10, 12, 12.5, 14, 16}};
    for (int j = 0; j < 4; ++j) {
        const FriedmanVariable& v = p.variables[j];
        EXPECT_EQ(v.slot, j * 2);
        const double got[] = {v.minimum, v.p25, v.median, v.p75, v.maximum};
        for (int q = 0; q < 5; ++q) ExpectNear(got[q], summaries[j][q]);
    }
}

// The page of sheet F at alpha 0.05 and 0.005 (footnote a), in the digit
// rule of each cell.
TEST_F(FriedmanRun, TheTablesOfSheetFEqualR)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetF()));
    const struct {
        const char16_t* alpha;
        std::vector<std::u16string> differ; // each variable's list
        const char* criticalDifference;
        bool footnote;
    } cases[] = {
        // D / n: 0.33272756136801263, all six pairs apart.
        {u"0.05", {u"(2) (3) (4)", u"(1) (3) (4)", u"(1) (2) (4)", u"(1) (2) (3)"}, "0.3327", false},
        // D / n: 0.4956493598880013; pair 2-4 within it (margin -0.1930).
        {u"0.005", {u"(2) (3) (4)", u"(1) (3)", u"(1) (2) (4)", u"(1) (3)"}, "0.4956", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.alpha));
        const CapturedPage& page = Line(With(kLineF, {{u"ALPHA", c.alpha}}));
        ASSERT_NE(page.window, nullptr);
        const ParsedPage& parsed = page.parsed;
        EXPECT_EQ(parsed.ValueOf(u"Rows in the worksheet"), u"11");
        EXPECT_EQ(parsed.ValueOf(u"Rows not used"), u"1");
        EXPECT_EQ(parsed.ValueOf(u"Cases used"), u"10");
        const auto* a = parsed.FindRow(u"A");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(*a, (std::vector<std::u16string>{u"A", u"10", u"9.0000", u"10.000", u"11.500", u"13.000", u"14.000"}));
        EXPECT_EQ(parsed.ValueOf(u"F"), u"108.8873");
        EXPECT_EQ(parsed.ValueOf(u"DF 1"), u"3");
        EXPECT_EQ(parsed.ValueOf(u"DF 2"), u"27");
        EXPECT_EQ(parsed.ValueOf(u"P"), PValueCell(false, 3.3950929520417069e-15, 5));
        const auto rows = ComparisonRows(parsed);
        ASSERT_EQ(rows.size(), 4u);
        // R / n: 1.1, 2.65, 4, 2.25
        const std::u16string meanRanks[] = {u"1.1000", u"2.6500", u"4.0000", u"2.2500"};
        for (size_t j = 0; j < 4; ++j) {
            EXPECT_EQ(rows[j][1], meanRanks[j]);
            EXPECT_EQ(rows[j][2], c.differ[j]) << j;
        }
        EXPECT_TRUE(Has(page, c.criticalDifference));
        EXPECT_EQ(Has(page, "approximate"), c.footnote);
        harness().CloseResultsWindows();
    }
}

// The worked example, ties within cases, the chi-squared form and
// the pages without a test, as one table.
TEST_F(FriedmanRun, EdgeCases)
{
    const struct {
        const char* name;
        std::vector<std::vector<double>> columns;
        std::vector<Parameter> line;
        const char16_t* statistic; // the first row's label and value, or none
        const char16_t* value;
        double p;        // with the digits of its form: 5 for F, 4 for chi-squared
        int32_t pDigits;
        bool compared;
        const char* text;
    } cases[] = {
        // friedman.test: T1 0.5; T2 0.2 on 2 and 6 df,
        // pf(0.2, 2, 6, lower.tail = FALSE) 0.823974609375.
        {"rank sums 7, 9, 8",
         {{1, 2, 3, 1}, {2, 3, 1, 3}, {3, 1, 2, 2}},
         {{u"COVARIATE1", u"X"}, {u"COVARIATE2", u"Y"}, {u"COVARIATE3", u"Z"}},
         u"F", u"0.2000", 0.823974609375, 5, false, nullptr},
        // Ranks (1.5, 1.5, 3) and (1, 2, 3): friedman.test T1
        // 3.7142857142857144; T2 = 1 * T1 / (2 * 2 - T1) = 13 on 2 and 2
        // df, pf(13, 2, 2, lower.tail = FALSE) 0.071428571428571411, above
        // 1.1 x alpha: no comparison.
        {"ties (5, 5, 7) share 1.5",
         {{5, 1}, {5, 2}, {7, 3}},
         {{u"COVARIATE1", u"X"}, {u"COVARIATE2", u"Y"}, {u"COVARIATE3", u"Z"}},
         u"F", u"13.0000", 0.071428571428571411, 5, false, nullptr},
        // Every case ranks X < Y < Z: T1 = n(k - 1) = 6, no F form;
        // pchisq(6, 2, lower.tail = FALSE) 0.049787068367863944.
        {"the same ranks in every case: the chi-squared form",
         {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}},
         {{u"COVARIATE1", u"X"}, {u"COVARIATE2", u"Y"}, {u"COVARIATE3", u"Z"}},
         u"Chi-squared", u"6.0000", 0.049787068367863944, 4, true, nullptr},
        {"every case constant: no test",
         {{5, 3}, {5, 3}, {5, 3}},
         {{u"COVARIATE1", u"X"}, {u"COVARIATE2", u"Y"}, {u"COVARIATE3", u"Z"}},
         nullptr, nullptr, 0, 0, false, "not all equal"},
        {"an empty slot between variables is dropped",
         {{1, 2, 3, 1}, {2, 3, 1, 3}, {3, 1, 2, 2}},
         {{u"COVARIATE1", u"X"}, {u"COVARIATE2", u"Y"}, {u"COVARIATE4", u"Z"}},
         u"F", u"0.2000", 0.823974609375, 5, false, nullptr},
        {"one variable",
         {{1, 2, 3, 1}},
         {{u"COVARIATE1", u"X"}},
         nullptr, nullptr, 0, 0, false, "at least two variables"},
        {"one complete case",
         {{1, 2}, {2, kMissingReal}},
         {{u"COVARIATE1", u"X"}, {u"COVARIATE2", u"Y"}},
         nullptr, nullptr, 0, 0, false, "at least two variables"},
    };
    const char16_t* names[] = {u"X", u"Y", u"Z"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Column> sheet;
        for (size_t j = 0; j < c.columns.size(); ++j) {
            Column column{names[j], {}};
            for (double v : c.columns[j]) column.cells.push_back(v == kMissingReal ? Cell::Text(u"") : Cell::Number(v));
            sheet.push_back(column);
        }
        ASSERT_TRUE(harness().BuildWorksheet(sheet));
        const CapturedPage& page = Line(c.line);
        ASSERT_NE(page.window, nullptr);
        if (c.statistic) {
            EXPECT_EQ(page.parsed.ValueOf(c.statistic), c.value) << page.parsed.CellsText();
            EXPECT_EQ(page.parsed.ValueOf(u"P"), PValueCell(false, c.p, c.pDigits));
        } else {
            EXPECT_EQ(page.parsed.ValueOf(u"F"), u"");
        }
        EXPECT_EQ(!ComparisonRows(page.parsed).empty(), c.compared);
        if (c.text) EXPECT_TRUE(Shows(page, c.text)) << page.parsed.CellsText();
        harness().CloseResultsWindows();
    }
}

// A stored block with alpha 0.6 re-runs at 0.05 whatever the remembered
// setting, with its own slots (the second left empty).
TEST_F(FriedmanRun, ReRunsFromTheBlock)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetF()));
    const CapturedPage& page = Line(With(kLineF, {{u"ALPHA", u"0.005"}}));
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->typeId, kFriedmanType);
    EXPECT_EQ(Utf8(std::u16string(WideView(page.item->name).view())), "A, B, C, D");
    const SavedAnalysis item = *page.item;
    std::vector<uint8_t> blob = page.blob;
    harness().CloseResultsWindows();
    ASSERT_EQ(blob.size(), 33112u);
    EXPECT_EQ(blob[33105], 1);
    EXPECT_EQ(blob[6336 + 528 * 3], 'D');
    const double alpha = 0.6;
    std::memcpy(blob.data() + 32976, &alpha, 8);
    Options.FriedmanAlpha = 0.005;
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ReadMissedPages(rerun);
    ASSERT_NE(rerun.LastPage(), nullptr);
    EXPECT_TRUE(Shows(*rerun.LastPage(), "Different (P<0.05) from variable nr"));
    EXPECT_TRUE(Has(*rerun.LastPage(), "0.3327"));
}

// From the menu: the variables and alpha typed in the dialog; alpha is
// remembered.
TEST_F(FriedmanRun, FromTheMenu)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetF()));
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_FRIEDMAN_TEST, IDD_MULTI_FRIEDMAN, menu, [&](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_MULTI_ROW_1, u"A");
        SetDlgItemTextW(dialog, IDC_MULTI_ROW_1 + 1, u"B");
        SetDlgItemTextW(dialog, IDC_MULTI_ROW_1 + 2, u"C");
        SetDlgItemTextW(dialog, IDC_MULTI_ROW_1 + 3, u"D");
        SetDlgItemTextW(dialog, IDC_MULTI_ALPHA, u"0.005");
    });
    ReadMissedPages(menu);
    ASSERT_NE(menu.LastPage(), nullptr);
    EXPECT_EQ(menu.LastPage()->parsed.ValueOf(u"F"), u"108.8873");
    EXPECT_TRUE(LastFriedmanDialogConfirmed());
    EXPECT_EQ(Options.FriedmanAlpha, 0.005);
}

TEST_F(FriedmanRun, EscDuringReadingSummingOrRankingGivesNoReport)
{
    std::vector<double> x, y, z;
    for (int32_t i = 0; i < 30000; ++i) {
        x.push_back((i * 37) % 101);
        y.push_back((i * 53) % 97);
        z.push_back((i * 71) % 89);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y), NumberColumn(u"Z", z)}));
    const std::vector<Parameter> line = {{u"COVARIATE1", u"X"}, {u"COVARIATE2", u"Y"}, {u"COVARIATE3", u"Z"}};
    const int32_t polls = harness().CountLinePolls(u"FRIEDMAN", line);
    ASSERT_GT(polls, 10);
    ExpectEscStopsAtPolls(u"FRIEDMAN", line, polls, PollsToStopAt(polls));
    ExpectEscBeforeTheEntryStopsIt(u"FRIEDMAN", line);
}

} // namespace
