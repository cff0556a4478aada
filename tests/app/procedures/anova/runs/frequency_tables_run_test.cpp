// The chi-squared test of a frequency table run headless as script lines,
// a menu command with its dialog answered and re-runs of its saved item:
// the statistic, degrees of freedom and P with the trend test or the
// contingency coefficient against R (r/frequency_tables.R) in the report's
// digit rule and, left in the record, at 1e-10; the cross table's counts and
// percentages; the pages of bad input; the category rules and the sort; the
// frame of the four procedures whose bodies are not built yet.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/number_format.h"
#include "app/document/recent_commands.h"
#include "app/document/variables_list.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/procedure_spec.h"
#include "app/procedures/anova/chi_squared_table.h"
#include "app/procedures/anova/frequency_tables.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;

// The statistic as the page writes it: general format, three decimals.
std::u16string Real3(double x)
{
    WCHAR text[64] = {};
    FormatReal(2, x, 3, text);
    return std::u16string(text);
}

std::u16string PCell(double p) { return AsCell(PValueText(true, false, p)); }

// The cases of a table of counts: counts[i][j] cases with the i-th value
// of X and the j-th of Y, written row by row of the table.
std::vector<Column> TableSheet(const std::vector<std::vector<int>>& counts, const std::vector<Cell>& xs,
                               const std::vector<Cell>& ys, const char16_t* xName = u"X", const char16_t* yName = u"Y")
{
    Column x{xName, {}}, y{yName, {}};
    for (size_t j = 0; j < ys.size(); ++j)
        for (size_t i = 0; i < xs.size(); ++i)
            for (int k = 0; k < counts[i][j]; ++k) {
                x.cells.push_back(xs[i]);
                y.cells.push_back(ys[j]);
            }
    return {x, y};
}

std::vector<Cell> Numbers(std::initializer_list<double> values)
{
    std::vector<Cell> cells;
    for (double v : values) cells.push_back(Cell::Number(v));
    return cells;
}

// a = 10, b = 20, c = 30, d = 40: X = 1, 2 the rows, Y = 1, 2 the columns.
std::vector<Column> TwoByTwo() { return TableSheet({{10, 20}, {30, 40}}, Numbers({1, 2}), Numbers({1, 2})); }

// Treatment A, B, C by Response 1..4.
const std::vector<std::vector<int>> k3x4 = {{12, 5, 8, 9}, {7, 14, 6, 3}, {4, 9, 15, 11}};
std::vector<Column> ThreeByFour()
{
    return TableSheet(k3x4, {Cell::Text(u"A"), Cell::Text(u"B"), Cell::Text(u"C")}, Numbers({1, 2, 3, 4}),
                      u"Treatment", u"Response");
}

class FrequencyTableRuns : public ProcedureTest {
protected:
    const CapturedPage& Line(const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(u"CHI2TEST", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        ReadMissedPages(capture);
        return LastCapturedPage();
    }
    static std::vector<Parameter> XY() { return {{u"FACTOR1", u"X"}, {u"FACTOR2", u"Y"}}; }
};

// A record of the descriptor as a script line starts it, its names set.
struct Record {
    explicit Record(int32_t mode, const char16_t* first, const char16_t* second = u"")
        : spec(kFrequencyTableSpecs[mode - 1])
    {
        memory = NewProcedureRecord(spec, ProcedureRoad::Script, 0);
        p = static_cast<FrequencyTableParameters*>(memory);
        CopyString(p->firstVariable, WideView(first));
        CopyString(p->secondVariable, WideView(second));
    }
    ~Record() { FreeProcedureRecord(spec, memory); }
    const ProcedureSpec& spec;
    void* memory = nullptr;
    FrequencyTableParameters* p = nullptr;
};

std::u16string CategoryText(const frequency_tables::CategoryEntry* c)
{
    WCHAR text[kNameCapacity] = {};
    GetCategoryText(c, WideSpan(text));
    return std::u16string(text);
}

// --- the statistics against R ---

TEST_F(FrequencyTableRuns, ChiSquaredLinesEqualR)
{
    struct Case {
        const char* what;
        std::vector<Column> sheet;
        std::vector<Parameter> line;
        double statistic;
        int df;
        double p;
        // The trend test (statistic and P, none: 0 and 0) or the contingency
        // coefficient (none: -1).
        double trend, trendP;
        double contingency;
    };
    std::vector<Column> labelled = TableSheet({{4, 9, 17}, {16, 16, 13}}, Numbers({1, 2}), Numbers({1, 2, 3}));
    labelled[1].name = u"Dose";
    const Case cases[] = {
        // chisq.test(t, correct = FALSE)$statistic * (n - 1) / n;
        // pchisq(stat, 1, lower.tail = FALSE); sqrt(X2 / (X2 + n)): the
        // Part's 10/20/30/40, 0.786.
        {"2 x 2", TwoByTwo(), XY(), 0.7857142857142857, 1, 0.37539918556594049, 0, 0, 0.088294334133699623},
        // chisq.test(table(x)) of 10, 20, 30: 10 with 2 df, no coefficient.
        {"one variable",
         {NumberColumn(u"X", std::vector<double>(10, 1.0)), NumberColumn(u"Y", {})},
         {{u"FACTOR1", u"X"}},
         10,
         2,
         0.006737946999085467,
         0,
         0,
         -1},
        // chisq.test(t, correct = FALSE); prop.trend.test(c(10, 30, 20),
        // c(50, 50, 50)): 16.667 and trend 4.167.
        {"3 x 2, numeric rows", TableSheet({{10, 40}, {30, 20}, {20, 30}}, Numbers({1, 2, 3}), Numbers({1, 2})),
         XY(), 16.666666666666668, 2, 0.00024036947641951407, 4.1666666666666687, 0.041226833337163545, -1},
        // prop.trend.test(c(10, 20, 30), c(50, 50, 50)): the trend equals
        // the table's statistic.
        {"3 x 2, a straight trend",
         TableSheet({{10, 40}, {20, 30}, {30, 20}}, Numbers({1, 2, 3}), Numbers({1, 2})), XY(), 16.666666666666668,
         2, 0.00024036947641951407, 16.666666666666668, 4.4557090604056125e-05, -1},
        // prop.trend.test(c(4, 9, 17), c(20, 25, 30)) over the columns.
        {"2 x 3, numeric columns",
         TableSheet({{4, 9, 17}, {16, 16, 13}}, Numbers({1, 2}), Numbers({1, 2, 3})), XY(), 6.9722222222222223, 2,
         0.030619717612684508, 6.9349315068493107, 0.0084528299926136408, -1},
        // The same with value labels on the columns: sqrt(X2 / (X2 + n)).
        {"2 x 3, labelled columns", labelled, {{u"FACTOR1", u"X"}, {u"FACTOR2", u"Dose"}}, 6.9722222222222223, 2,
         0.030619717612684508, 0, 0, 0.29164346941041874},
        // chisq.test(t, correct = FALSE) of Treatment by Response.
        {"3 x 4", ThreeByFour(), {{u"FACTOR1", u"Treatment"}, {u"FACTOR2", u"Response"}}, 16.841506210372515, 6,
         0.009883726176448282, 0, 0, 0.37487530793379126},
    };
    // The one-variable case counts 10, 20 and 30.
    Case& one = const_cast<Case&>(cases[1]);
    one.sheet[0].cells.clear();
    for (double v : {1.0, 2.0, 3.0})
        for (int k = 0; k < 10 * static_cast<int>(v); ++k) one.sheet[0].cells.push_back(Cell::Number(v));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet(c.sheet));
        if (std::string(c.what) == "2 x 3, labelled columns") {
            AddVariableOrFilter(kVariablesList, u"Dose");
            ListEntry* dose = FindVariable(u"Dose");
            ASSERT_NE(dose, nullptr);
            ASSERT_TRUE(SetValueLabel(dose, 1, WideView(), u"low"));
            ASSERT_TRUE(SetValueLabel(dose, 2, WideView(), u"middle"));
            ASSERT_TRUE(SetValueLabel(dose, 3, WideView(), u"high"));
        }
        const CapturedPage& page = Line(c.line);
        ASSERT_NE(page.window, nullptr);
        const ParsedPage& p = page.parsed;
        EXPECT_EQ(p.ValueOf(u"Chi-squared"), Real3(c.statistic)) << p.CellsText();
        const auto df = RowsOf(p, u"Degrees of freedom");
        const auto ps = RowsOf(p, u"Significance level");
        ASSERT_FALSE(df.empty());
        ASSERT_FALSE(ps.empty());
        EXPECT_EQ(df[0][1], std::u16string(1, static_cast<char16_t>(u'0' + c.df)));
        EXPECT_EQ(ps[0][1], PCell(c.p));
        if (c.trend != 0) {
            EXPECT_EQ(p.ValueOf(u"Chi-squared (trend)"), Real3(c.trend));
            ASSERT_EQ(df.size(), 2u);
            EXPECT_EQ(df[1][1], u"1");
            ASSERT_EQ(ps.size(), 2u);
            EXPECT_EQ(ps[1][1], PCell(c.trendP));
            EXPECT_TRUE(Has(page, "Chi-squared&nbsp;test&nbsp;for&nbsp;trend"));
        } else {
            EXPECT_EQ(p.FindRow(u"Chi-squared (trend)"), nullptr);
        }
        if (c.contingency >= 0)
            EXPECT_EQ(p.ValueOf(u"Contingency coefficient"), Real3(c.contingency));
        else
            EXPECT_EQ(p.FindRow(u"Contingency coefficient"), nullptr);
        // P below 0.05 on the highlight background, else not.
        EXPECT_EQ(Has(page, "background-color:#CCFFCC"), c.p < 0.05 || (c.trend != 0 && c.trendP < 0.05));
        ASSERT_TRUE(page.item.has_value());
        EXPECT_EQ(page.item->typeId, 440u);
        harness().CloseResultsWindows();
    }
}

// What the run leaves in its record: the counts with their totals
// (addmargins(table(x, y))), the statistic, degrees of freedom and P of
// chisq.test(t, correct = FALSE) and prop.trend.test at 1e-10.
TEST_F(FrequencyTableRuns, TheRecordHoldsRsCountsAndStatistics)
{
    ASSERT_TRUE(harness().BuildWorksheet(ThreeByFour()));
    {
        Record r(kChiSquaredMode, u"Treatment", u"Response");
        ASSERT_TRUE(ComputeFrequencyTable(*r.p));
        const FrequencyTableParameters& t = *r.p;
        ASSERT_EQ(t.rowCount, 3);
        ASSERT_EQ(t.columnCount, 4);
        EXPECT_EQ(t.caseCount, 103);
        // Categories in the order first met: A, B, C and 1..4.
        for (int i = 1; i <= 3; ++i) {
            int rowTotal = 0;
            for (int j = 1; j <= 4; ++j) {
                EXPECT_EQ(t.counts[i][j], k3x4[i - 1][j - 1]) << i << "," << j;
                rowTotal += k3x4[i - 1][j - 1];
            }
            EXPECT_EQ(t.counts[i][0], rowTotal);
        }
        // addmargins(t): the column totals 23 28 29 23.
        const int columnTotals[] = {23, 28, 29, 23};
        for (int j = 1; j <= 4; ++j) EXPECT_EQ(t.counts[0][j], columnTotals[j - 1]);
        EXPECT_EQ(t.counts[0][0], 0);
        double p = 0;
        ASSERT_TRUE(ComputeChiSquaredStatistic(*r.p, p));
        EXPECT_NEAR(t.statistic, 16.841506210372515, 16.841506210372515 * 1e-10);
        EXPECT_EQ(t.degreesOfFreedom, 6);
        EXPECT_NEAR(p, 0.009883726176448282, 0.009883726176448282 * 1e-10);
        EXPECT_EQ(ChiSquaredTrendDirection(t), 0);
    }
    ASSERT_TRUE(harness().BuildWorksheet(
        TableSheet({{10, 40}, {30, 20}, {20, 30}}, Numbers({1, 2, 3}), Numbers({1, 2}))));
    Record r(kChiSquaredMode, u"X", u"Y");
    ASSERT_TRUE(ComputeFrequencyTable(*r.p));
    double p = 0, trend = 0, trendP = 0;
    ASSERT_TRUE(ComputeChiSquaredStatistic(*r.p, p));
    EXPECT_NEAR(r.p->statistic, 16.666666666666668, 16.666666666666668 * 1e-10);
    EXPECT_NEAR(p, 0.00024036947641951407, 0.00024036947641951407 * 1e-10);
    ASSERT_EQ(ChiSquaredTrendDirection(*r.p), kTrendOverRows);
    ASSERT_TRUE(ComputeChiSquaredTrend(*r.p, kTrendOverRows, trend, trendP));
    EXPECT_NEAR(trend, 4.1666666666666687, 4.1666666666666687 * 1e-10);
    EXPECT_NEAR(trendP, 0.041226833337163545, 0.041226833337163545 * 1e-10);
}

// --- the cross table ---

std::u16string Count(int n) { return FromUtf8(std::to_string(n)); }

// A count with its hidden shares of the table row (red), the table column
// (green) and all cases (black), as the parsed cell reads.
std::u16string CountCell(int n, double red, double green, double black)
{
    return Count(n) + u" " + Fmt(100 * red, 1) + u"% of row " + Fmt(100 * green, 1) + u"% of column " +
           Fmt(100 * black, 1) + u"% of total";
}
std::u16string TotalCell(int n, double share) { return Count(n) + u" (" + Fmt(100 * share, 1) + u"%)"; }

using Rows = std::vector<std::vector<std::u16string>>;

TEST_F(FrequencyTableRuns, TheCrossTableShowsRsCountsAndPercentages)
{
    ASSERT_TRUE(harness().BuildWorksheet(TwoByTwo()));
    const CapturedPage& page = Line(XY());
    ASSERT_NE(page.window, nullptr);
    ASSERT_GE(page.parsed.tables.size(), 2u);
    // t <- table(x, y); the table's columns are X, its rows Y. Red:
    // prop.table(t, 2) = 0.25 0.75 | 0.3333 0.6667; green: prop.table(t, 1)
    // = 0.3333 0.6667 | 0.4286 0.5714 (x = 1 | x = 2); black: prop.table(t)
    // = 0.1 0.2 0.3 0.4 (x1y1 x1y2 x2y1 x2y2); addmargins(t): rows 10 20 30,
    // 30 40 70, 40 60 100.
    const Rows expected = {
        {u"", u"X", u""},
        {u"Y", u"1", u"2", u""},
        {u"1", CountCell(10, 0.25, 0.33333333333333331, 0.10000000000000001),
         CountCell(30, 0.75, 0.42857142857142855, 0.29999999999999999), TotalCell(40, 0.4)},
        {u"2", CountCell(20, 0.33333333333333331, 0.66666666666666663, 0.20000000000000001),
         CountCell(40, 0.66666666666666663, 0.5714285714285714, 0.40000000000000002), TotalCell(60, 0.6)},
        {u"", TotalCell(30, 0.3), TotalCell(70, 0.7), u"100"},
    };
    EXPECT_EQ(page.parsed.tables[1].rows, expected) << page.parsed.CellsText();
}

TEST_F(FrequencyTableRuns, OneVariableCountsEachCategoryAgainstTheTotal)
{
    Column x{u"X", {}};
    for (double v : {2.0, 1.0, 3.0})
        for (int k = 0; k < 10 * static_cast<int>(v); ++k) x.cells.push_back(Cell::Number(v));
    ASSERT_TRUE(harness().BuildWorksheet({x}));
    // VARIABLEX is not read by the frequency tables.
    const CapturedPage& page = Line({{u"FACTOR1", u"X"}, {u"VARIABLEX", u"X"}});
    ASSERT_NE(page.window, nullptr);
    ASSERT_GE(page.parsed.tables.size(), 2u);
    EXPECT_EQ(page.parsed.FindRow(u"Codes Y"), nullptr);
    // prop.table(table(x)) = 1/6, 2/6, 3/6; the total always 100.0%.
    const Rows expected = {
        {u"1", u"10", Fmt(100 * 0.16666666666666666, 1) + u"%"},
        {u"2", u"20", Fmt(100 * 0.33333333333333331, 1) + u"%"},
        {u"3", u"30", Fmt(100 * 0.5, 1) + u"%"},
        {u"Total", u"60", u"100.0%"},
    };
    EXPECT_EQ(page.parsed.tables[1].rows, expected) << page.parsed.CellsText();
    EXPECT_FALSE(Has(page, "slpercentages")) << "no switch for one variable";
    EXPECT_FALSE(Has(page, "id='perc"));
}

// The legend is perc0 and the four cells perc1..perc4; the page's script
// walks the ids from perc0 until one is missing, so the box shows and
// hides all five together.
TEST_F(FrequencyTableRuns, TheSpansOfATwoByTwoTableAndTheirScript)
{
    ASSERT_TRUE(harness().BuildWorksheet(TwoByTwo()));
    const CapturedPage& page = Line(XY());
    ASSERT_NE(page.window, nullptr);
    for (int k = 0; k <= 4; ++k) {
        const std::string id = "id='perc" + std::to_string(k) + "'";
        EXPECT_NE(page.html.find("style='display: none;  ' " + id), std::string::npos) << id;
    }
    EXPECT_FALSE(Has(page, "id='perc5'"));
    EXPECT_TRUE(Has(page, "<script type=\"text/javascript\">function showpercentages(){ var myselect = "
                          "document.getElementById(\"slpercentages\"); var v=\"display:none\"; if (myselect.checked) "
                          "{ v=\"display:block\"; }; var i=0;while (document.getElementById(\"perc\"+i)) "
                          "{document.getElementById(\"perc\"+i).style.cssText=v;i=i+1;}}</script> "));
    EXPECT_TRUE(Has(page, "<input type='checkbox' id='slpercentages' value='percentages' "
                          "onclick='showpercentages()'>Show all percentages"));
    // The frequency chart is not built yet: its link says so.
    ASSERT_TRUE(page.parsed.HasLink(u"cmd:FREQUENCYCHART"));
    const std::vector<std::u16string> boxes = ClickPageLinkAnsweringBox(page, u"cmd:FREQUENCYCHART");
    QvClearDialogAnswers();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(u"not"), std::u16string::npos) << Utf8(boxes[0]);
}

// --- the roads in ---

TEST_F(FrequencyTableRuns, FromTheMenuAndReRunFromItsBlock)
{
    ASSERT_TRUE(harness().BuildWorksheet(TwoByTwo()));
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_CHI_SQUARED_TEST, IDD_VARS_FREQUENCY_TABLE, menu, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"X");
        SetDlgItemTextW(dialog, IDC_VARS_NAME_2, u"Y");
        SetDlgItemTextW(dialog, IDC_VARS_CRITERION, u"X<3");
    });
    ReadMissedPages(menu);
    ASSERT_NE(menu.LastPage(), nullptr);
    const CapturedPage& page = *menu.LastPage();
    EXPECT_EQ(page.parsed.ValueOf(u"Chi-squared"), Real3(0.7857142857142857));
    int32_t code = 0, title = 0;
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, static_cast<int32_t>(ID_STATISTICS_CHI_SQUARED_TEST));
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->typeId, 440u);
    ASSERT_EQ(page.blob.size(), 33112u);
    // The block, at its offsets.
    EXPECT_EQ(page.blob[0], 'X');
    EXPECT_EQ(page.blob[528], 'Y');
    EXPECT_EQ(std::memcmp(&page.blob[1056], u"X<3", 8), 0);
    EXPECT_EQ(BlobInt32(page.blob, 33048), 1);
    EXPECT_EQ(BlobInt32(page.blob, 33052), 10);
    for (size_t at : {33056u, 33092u, 33093u, 33094u}) EXPECT_EQ(page.blob[at], 0) << at;
    EXPECT_EQ(std::u16string(page.item->name).substr(0, 5), u"X - Y");
    const SavedAnalysis item = *page.item;
    std::vector<uint8_t> blob = page.blob;
    harness().CloseResultsWindows();

    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ReadMissedPages(rerun);
    ASSERT_NE(rerun.LastPage(), nullptr);
    EXPECT_EQ(rerun.LastPage()->parsed.ValueOf(u"Chi-squared"), Real3(0.7857142857142857));
    EXPECT_EQ(rerun.LastPage()->parsed.ValueOf(u"Filter"), u"X<3");
    harness().CloseResultsWindows();

    // A mode the module does not know re-runs to nothing.
    blob[33048] = 9;
    RunCapture unknown;
    EXPECT_FALSE(harness().Rerun(item, blob, false, unknown));
    EXPECT_TRUE(unknown.pages.empty());
    EXPECT_TRUE(unknown.messageBoxes.empty());
}

// The block of each mode at its offsets; every descriptor passes the
// lifecycle's check.
TEST_F(FrequencyTableRuns, EachModeStoresItsBlockAtItsOffsets)
{
    const struct {
        int32_t mode;
        int32_t kind;
        bool kappaWeighted;
        int32_t kappaWeights;
        bool risk, odds, nnt;
        uint8_t flags[3];
        int32_t weights;
    } cases[] = {
        {kChiSquaredMode, 10, true, 1, true, true, true, {0, 0, 0}, 0},
        {kKappaMode, 20, true, 1, false, false, false, {1, 0, 0}, 1},
        {kFisherMode, 23, true, 1, true, true, true, {0, 0, 0}, 0},
        {kMcNemarMode, 24, false, 0, false, false, false, {0, 0, 0}, 0},
        {kRelativeRiskMode, 49, true, 1, true, false, true, {1, 0, 1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_TRUE(CheckProcedureSpec(kFrequencyTableSpecs[c.mode - 1], "frequency table").empty());
        Record r(c.mode, u"First", u"Second");
        CopyString(r.p->filter, WideView(u"F>1"));
        r.p->kappaWeighted = c.kappaWeighted;
        r.p->kappaWeights = c.kappaWeights;
        r.p->showRelativeRisk = c.risk;
        r.p->showOddsRatio = c.odds;
        r.p->showNumberNeededToTreat = c.nnt;
        std::vector<uint8_t> blob(33112, 0);
        WCHAR name[256] = {};
        StoreFrequencyTableParameters(WideSpan(name), blob.data(), *r.p);
        EXPECT_EQ(std::memcmp(&blob[0], u"First", 12), 0);
        EXPECT_EQ(std::memcmp(&blob[528], u"Second", 14), 0);
        EXPECT_EQ(std::memcmp(&blob[1056], u"F>1", 8), 0);
        EXPECT_EQ(BlobInt32(blob, 33048), c.mode);
        EXPECT_EQ(BlobInt32(blob, 33052), c.kind);
        EXPECT_EQ(BlobInt32(blob, 33056), c.weights);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(blob[33092 + k], c.flags[k]) << k;
        EXPECT_EQ(std::u16string(name).substr(0, 14), u"First - Second");
        // Nothing else is written.
        size_t written = 0;
        for (uint8_t b : blob) written += b != 0;
        EXPECT_LE(written, 5u + 6u + 3u + 4u + 3u);
    }
}

// The other four procedures have no report body yet: their commands,
// keywords and saved analyses say so and no run gives a page.
TEST_F(FrequencyTableRuns, TheProceduresNotBuiltYetSaySo)
{
    ASSERT_TRUE(harness().BuildWorksheet(TwoByTwo()));
    for (uint32_t command : {ID_STATISTICS_INTER_RATER_AGREEMENT_KAPPA, ID_STATISTICS_FISHERS_EXACT_TEST,
                             ID_STATISTICS_MCNEMAR_TEST, ID_STATISTICS_RELATIVE_RISK_AND_ODDS_RATIO}) {
        SCOPED_TRACE(command);
        RunCapture menu;
        harness().RunMenuCommand(command, 0, menu);
        EXPECT_TRUE(menu.pages.empty());
        EXPECT_EQ(menu.messageBoxes.size(), 1u);
    }
    for (const std::u16string keyword : {u"KAPPA", u"FISHER", u"MCNEMAR", u"RELATIVERISK"}) {
        RunCapture line;
        EXPECT_FALSE(harness().RunLine(keyword, XY(), line)) << Utf8(keyword);
        EXPECT_TRUE(line.pages.empty());
    }
    const CapturedPage& page = Line(XY());
    ASSERT_TRUE(page.item.has_value());
    SavedAnalysis item = *page.item;
    std::vector<uint8_t> blob = page.blob;
    harness().CloseResultsWindows();
    const struct {
        uint32_t type;
        int32_t mode;
    } types[] = {{520, 2}, {443, 3}, {446, 4}, {1110, 5}};
    for (const auto& t : types) {
        SCOPED_TRACE(t.type);
        item.typeId = t.type;
        blob[33048] = static_cast<uint8_t>(t.mode);
        RunCapture rerun;
        EXPECT_FALSE(harness().Rerun(item, blob, false, rerun));
        EXPECT_TRUE(rerun.pages.empty());
        EXPECT_EQ(rerun.messageBoxes.size(), 1u);
    }
}

// --- bad input ---

TEST_F(FrequencyTableRuns, BadInputGivesItsPage)
{
    Column many{u"Many", {}}, wide{u"Wide", {}};
    for (int k = 1; k <= 201; ++k) many.cells.push_back(Cell::Number(k));
    for (int k = 1; k <= 201; ++k) wide.cells.push_back(Cell::Number(k <= 101 ? k : 1));
    Column blanks{u"Blank", std::vector<Cell>(5, Cell::Text(u"   "))};
    Column zeros = NumberColumn(u"Zero", {0, 0, 0, -1, 0});
    const struct {
        const char* what;
        std::vector<Parameter> line;
        bool page;
        const char* holds; // what the page says
    } cases[] = {
        {"no first variable", {{u"FACTOR2", u"Y"}}, false, ""},
        {"a blank first variable", {{u"FACTOR1", u"  "}, {u"FACTOR2", u"Y"}}, false, ""},
        {"all filtered", {{u"FACTOR1", u"X"}, {u"FACTOR2", u"Y"}, {u"FILTER", u"X>10"}}, true, "too few data"},
        {"all blank texts", {{u"FACTOR1", u"Blank"}}, true, "too few data"},
        {"failed evaluations", {{u"FACTOR1", u"LOG(Zero)"}}, true, "too few data"},
        {"a formula that does not compile", {{u"FACTOR1", u"X+*"}}, true, "too few data"},
        {"201 row categories", {{u"FACTOR1", u"Many"}}, true, "Many&nbsp;has&nbsp;more&nbsp;than&nbsp;200&nbsp;categories"},
        {"101 column categories", {{u"FACTOR1", u"X"}, {u"FACTOR2", u"Wide"}}, true,
         "Wide&nbsp;has&nbsp;more&nbsp;than&nbsp;100&nbsp;categories"},
    };
    std::vector<Column> sheet = {NumberColumn(u"X", std::vector<double>(201, 1)),
                                 NumberColumn(u"Y", std::vector<double>(201, 2)), many, wide, blanks, zeros};
    ASSERT_TRUE(harness().BuildWorksheet(sheet));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunIntoCapture(u"CHI2TEST", c.line);
        ReadMissedPages(capture);
        ASSERT_EQ(capture.pages.size(), c.page ? 1u : 0u);
        EXPECT_TRUE(capture.messageBoxes.empty());
        if (c.page) {
            const CapturedPage& page = LastCapturedPage();
            EXPECT_FALSE(page.item.has_value());
            EXPECT_EQ(page.parsed.FindRow(u"Chi-squared"), nullptr);
            EXPECT_TRUE(Has(page, c.holds)) << page.html;
        }
        harness().CloseResultsWindows();
    }
    // Nothing in the worksheet changed.
    EXPECT_EQ(harness().CellText(5, 1), u"   ");
    EXPECT_EQ(harness().CellText(3, 201), u"201");
}

// 200 row and 100 column categories are within the limits.
TEST_F(FrequencyTableRuns, TheLimitsThemselvesAreAccepted)
{
    Column rows{u"R", {}}, columns{u"C", {}};
    for (int k = 1; k <= 200; ++k) {
        rows.cells.push_back(Cell::Number(k));
        columns.cells.push_back(Cell::Number(k <= 100 ? k : 1));
    }
    ASSERT_TRUE(harness().BuildWorksheet({rows, columns}));
    Record r(kChiSquaredMode, u"R", u"C");
    ASSERT_TRUE(ComputeFrequencyTable(*r.p));
    EXPECT_EQ(r.p->rowCount, 200);
    EXPECT_EQ(r.p->columnCount, 100);
    EXPECT_EQ(r.p->reportWidth, 350 + 50 * 200);
}

// --- categories and their order ---

TEST_F(FrequencyTableRuns, NumbersAndTextsAreCategoriesOfTheirOwn)
{
    const std::u16string long263(263, u'w');
    Column x{u"X",
             {Cell::Number(1), Cell::Text(u"1"), Cell::Text(u"a"), Cell::Text(u" A "), Cell::Number(1),
              Cell::Text(long263)}};
    ASSERT_TRUE(harness().BuildWorksheet({x}));
    Record r(kChiSquaredMode, u"X");
    ASSERT_TRUE(ComputeFrequencyTable(*r.p));
    ASSERT_EQ(r.p->rowCount, 4);
    // Numbers match numbers, texts ignore case and keep the case first
    // met, trimmed.
    EXPECT_EQ(CategoryText(r.p->rowCategories[1]), u"1");
    EXPECT_EQ(r.p->rowCategories[1]->text, nullptr);
    EXPECT_EQ(r.p->counts[1][0], 2);
    EXPECT_EQ(CategoryText(r.p->rowCategories[2]), u"1");
    EXPECT_NE(r.p->rowCategories[2]->text, nullptr);
    EXPECT_EQ(CategoryText(r.p->rowCategories[3]), u"a");
    EXPECT_EQ(r.p->counts[3][0], 2);
    EXPECT_EQ(CategoryText(r.p->rowCategories[4]), long263);
    EXPECT_EQ(harness().CellText(1, 4), u" A ") << "the worksheet is not changed";

    // A variable of 263 characters survives the script and the block.
    const CapturedPage& page = Line({{u"FACTOR1", u"X+0" + std::u16string(260, u' ')}});
    ASSERT_NE(page.window, nullptr);
    ASSERT_EQ(page.blob.size(), 33112u);
    std::u16string stored(263, 0);
    std::memcpy(stored.data(), &page.blob[0], 263 * 2);
    EXPECT_EQ(stored, u"X+0" + std::u16string(260, u' '));
    EXPECT_EQ(page.blob[526], 0);
}

TEST_F(FrequencyTableRuns, TheSortRulesOrderTheCategoriesAndMoveTheirCounts)
{
    const struct {
        const char* what;
        std::vector<Cell> values; // in the order met; value k counted k times
        bool labels;              // Code 5 "five" first, 9 "nine" second
        std::vector<std::u16string> sorted;
    } cases[] = {
        {"numbers ascending", Numbers({3, 1, 2, -4.5}), false, {u"-4.5", u"1", u"2", u"3"}},
        {"numbers before texts",
         {Cell::Text(u"b"), Cell::Number(2), Cell::Text(u"A"), Cell::Number(1)},
         false,
         {u"1", u"2", u"A", u"b"}},
        {"months in calendar order",
         {Cell::Text(u"March"), Cell::Text(u"January"), Cell::Text(u"December"), Cell::Text(u"February")},
         false,
         {u"January", u"February", u"March", u"December"}},
        {"labelled first, in label order", Numbers({1, 9, 5, 0}), true, {u"five", u"nine", u"0", u"1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Column code{u"Code", {}};
        for (size_t k = 0; k < c.values.size(); ++k)
            for (size_t n = 0; n <= k; ++n) code.cells.push_back(c.values[k]);
        ASSERT_TRUE(harness().BuildWorksheet({code}));
        AddVariableOrFilter(kVariablesList, u"Code");
        if (c.labels) {
            ListEntry* entry = FindVariable(u"Code");
            ASSERT_NE(entry, nullptr);
            ASSERT_TRUE(SetValueLabel(entry, 5, WideView(), u"five"));
            ASSERT_TRUE(SetValueLabel(entry, 9, WideView(), u"nine"));
        }
        Record r(kChiSquaredMode, u"Code");
        ASSERT_TRUE(ComputeFrequencyTable(*r.p));
        ApplyValueLabelsToCategories(u"Code", r.p->rowCategories, kFrequencyRowLimit, r.p->rowCount);
        ASSERT_TRUE(SortFrequencyCategories(*r.p, true));
        std::vector<std::u16string> sorted;
        for (int k = 1; k <= r.p->rowCount; ++k) {
            sorted.push_back(CategoryText(r.p->rowCategories[k]));
            // The count of the category met n-th is n.
            EXPECT_EQ(r.p->counts[k][1], r.p->rowCategories[k]->index);
            EXPECT_EQ(r.p->counts[k][0], r.p->rowCategories[k]->index);
        }
        EXPECT_EQ(sorted, c.sorted);
    }
}

// --- the frame of the procedures to come ---

// Kappa and McNemar given one variable (a script that names FACTOR1 alone)
// have no second side to square with: the page shows the header rows, the
// cross table and the warning that one category cannot be tested.
TEST_F(FrequencyTableRuns, KappaAndMcNemarWithOneVariableShowTheOneCategoryPage)
{
    ASSERT_TRUE(harness().BuildWorksheet(TwoByTwo()));
    for (int32_t mode : {kKappaMode, kMcNemarMode}) {
        SCOPED_TRACE(mode);
        RunCapture run;
        harness().CaptureAction(
            [&] {
                const ProcedureSpec& spec = kFrequencyTableSpecs[mode - 1];
                void* record = NewProcedureRecord(spec, ProcedureRoad::Script, 0);
                ASSERT_NE(record, nullptr);
                CopyString(static_cast<FrequencyTableParameters*>(record)->firstVariable, WideView(u"X"));
                FinishProcedureRun(spec, record);
            },
            run);
        ReadMissedPages(run);
        ASSERT_EQ(run.pages.size(), 1u);
        const CapturedPage& page = run.pages[0];
        EXPECT_TRUE(Has(page, "A test needs at least two categories")) << page.html;
        ASSERT_GE(page.parsed.tables.size(), 3u);
        EXPECT_EQ(page.parsed.tables[1].rows.back(), (std::vector<std::u16string>{u"Total", u"100", u"100.0%"}));
        EXPECT_FALSE(Has(page, "id='perc"));
        harness().CloseResultsWindows();
    }
}

// The squaring of kappa and McNemar: a category only one side used joins
// the other with zero counts.
TEST_F(FrequencyTableRuns, KappaAndMcNemarTablesAreSquare)
{
    ASSERT_TRUE(harness().BuildWorksheet(TableSheet({{3, 4}, {5, 6}}, Numbers({1, 2}), Numbers({2, 3}))));
    for (int32_t mode : {kKappaMode, kMcNemarMode}) {
        SCOPED_TRACE(mode);
        Record r(mode, u"X", u"Y");
        ASSERT_TRUE(ComputeFrequencyTable(*r.p));
        EXPECT_EQ(r.p->rowCount, 3);
        EXPECT_EQ(r.p->columnCount, 3);
        EXPECT_EQ(r.p->caseCount, 18);
        // McNemar counts Y in the row role.
        const int32_t added = 3;
        EXPECT_EQ(r.p->counts[added][0], 0);
        EXPECT_EQ(r.p->counts[0][added], 0);
        EXPECT_EQ(CategoryText(r.p->rowCategories[added]), mode == kMcNemarMode ? u"1" : u"3");
        EXPECT_EQ(CategoryText(r.p->columnCategories[added]), mode == kMcNemarMode ? u"3" : u"1");
    }
}

// --- Esc ---

TEST_F(FrequencyTableRuns, EscWhileReadingShowsNothing)
{
    // Enough rows for the throttled polls of the reading loop.
    ASSERT_TRUE(harness().BuildWorksheet(
        TableSheet({{6000, 4000}, {5000, 7000}}, Numbers({2, 1}), Numbers({2, 1}))));
    const int32_t polls = harness().CountLinePolls(u"CHI2TEST", XY());
    ASSERT_GT(polls, 4);
    ASSERT_NO_FATAL_FAILURE(ExpectEscStopsAtPolls(u"CHI2TEST", XY(), polls, PollsToStopAt(polls)));
    ASSERT_NO_FATAL_FAILURE(ExpectEscBeforeTheEntryStopsIt(u"CHI2TEST", XY()));
}

// The polls come once every 4,096 steps of the run, one a row read and
// one an exchange of the sort: with 4,094 rows the first falls in the sort
// of the categories. Esc there stops the page as well: a report stopped by
// Esc is never shown.
TEST_F(FrequencyTableRuns, EscWhileSortingShowsNothing)
{
    std::vector<double> x(4094), y(4094);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = 1 + i % 2;
        y[i] = 1 + (i / 2) % 2;
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y)}));
    ASSERT_EQ(harness().CountLinePolls(u"CHI2TEST", XY()), 1);
    harness().CloseResultsWindows();
    // Two rows fewer read without a poll: it is the sort's.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", std::vector<double>(x.begin(), x.end() - 2)),
                                          NumberColumn(u"Y", std::vector<double>(y.begin(), y.end() - 2))}));
    ASSERT_EQ(harness().CountLinePolls(u"CHI2TEST", XY()), 0);
    harness().CloseResultsWindows();
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y)}));
    RunCapture run;
    int32_t after = 0;
    harness().RunLineWithEscAtPoll(u"CHI2TEST", XY(), 1, run, after);
    EXPECT_TRUE(run.pages.empty());
    EXPECT_EQ(after, 0);
}

} // namespace
