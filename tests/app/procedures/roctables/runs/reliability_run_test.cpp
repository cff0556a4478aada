// Cochran's Q test and Cronbach's alpha run headless as script lines, menu
// commands and re-runs of their saved items: the records and the report
// cells against R (tests/app/procedures/roctables/r/reliability.R), the
// pages without a test and the stored blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/procedures/roctables/cochran_q_test.h"
#include "app/procedures/roctables/cronbach_alpha.h"
#include "app/shell/options_area.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;

// The tolerance is relative, ten significant digits, so a tail probability such as 2.476e-78 is
// really compared: a fixed tolerance would accept 0 for it. The added 1e-300 keeps the tolerance
// above zero when the expected value is 0.
void ExpectNear(double actual, double expected)
{
    EXPECT_NEAR(actual, expected, 1e-10 * std::fabs(expected) + 1e-300) << "expected " << expected;
}

// Searches the text of the page's parsed cells joined together, so a phrase is found whatever
// table or row it stands in.
bool Shows(const CapturedPage& page, const char* text) { return page.parsed.CellsText().find(text) != std::string::npos; }

// Numbers the variables from 1 in the order given: A and B become COVARIATE1=A and COVARIATE2=B.
// The order decides the order of the rows that the tests index on the page.
std::vector<Parameter> Covariates(const std::vector<const char16_t*>& names)
{
    std::vector<Parameter> line;
    for (size_t i = 0; i < names.size(); ++i)
        line.push_back({u"COVARIATE" + FromUtf8(std::to_string(i + 1)), names[i]});
    return line;
}

// Both lists are taken by value, so the caller's base line stays as it was. The additions go to
// the end and nothing is replaced: a keyword present in both lists would stand in the line twice.
std::vector<Parameter> With(std::vector<Parameter> base, std::vector<Parameter> more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// Puts the extra cells below the numbers. The columns of one sheet need equally many numbers and
// equally many extras, or the cells meant as one incomplete row would no longer stand side by
// side.
Column WithRows(const char16_t* name, const std::vector<double>& values, std::vector<Cell> more)
{
    Column column = NumberColumn(name, values);
    for (const Cell& cell : more) column.cells.push_back(cell);
    return column;
}

// Sheet Q of the R script: four dichotomous variables on twelve cases,
// then a row with a blank, one with a text and one with a 2, each left out.
const std::vector<double> kA = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1};
// Row by row the four variables hold 3, 3, 1, 3, 3, 3, 1, 2, 3, 1, 3 and 1 ones, 27 together; the
// squares of these totals add up to 71. The expected sums below rest on these numbers, so a
// changed cell changes nearly all of them.
const std::vector<double> kB = {1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 0};
const std::vector<double> kC = {0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
const std::vector<double> kD = {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0};

// The extra cells read across the columns: row 13 is (blank, 1, 0, 1), row 14 is (1, x, 0, 1) and
// row 15 is (1, 0, 2, 1). Each has one unusable cell in a different variable, so 15 rows give 12
// cases.
std::vector<Column> SheetQ()
{
    return {WithRows(u"A", kA, {Cell::Text(u""), Cell::Number(1), Cell::Number(1)}),
            WithRows(u"B", kB, {Cell::Number(1), Cell::Text(u"x"), Cell::Number(0)}),
            WithRows(u"C", kC, {Cell::Number(0), Cell::Number(0), Cell::Number(2)}),
            WithRows(u"D", kD, {Cell::Number(1), Cell::Number(1), Cell::Number(1)})};
}

// The comparison rows (first cell "(i) name"), two cells each.
std::vector<std::vector<std::u16string>> ComparisonRows(const ParsedPage& page)
{
    // Rows are gathered from all tables in page order, so entry j belongs to the j-th variable
    // compared. An empty result is how CochranEdgeCases recognizes a page without the comparison.
    std::vector<std::vector<std::u16string>> rows;
    for (const PageTable& table : page.tables)
        for (const auto& row : table.rows)
            if (row.size() == 2 && !row[0].empty() && row[0][0] == u'(') rows.push_back(row);
    return rows;
}

class ReliabilityRun : public ProcedureTest {
protected:
    // Options is shared state that the menu tests change: CochranFromTheMenu ends with an alpha of
    // 0.005 and CronbachFromTheMenu starts by clearing the flag. Setting both values before each
    // test keeps the results independent of the order of the tests.
    void SetUp() override
    {
        ProcedureTest::SetUp();
        Options.CochranAlpha = 0.05;
        Options.CronbachFlag = 1;
    }
    // Runs one script line and hands back its page. The tests that need the item or the block
    // afterwards copy them out before they close the results windows.
    const CapturedPage& Line(const char16_t* keyword, const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(keyword, parameters);
        // A dialog that nobody answered means the line did not run unattended. This has to be an
        // EXPECT, because the ASSERT macros return without a value and so cannot stand in a
        // function that returns one.
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        return LastCapturedPage();
    }
};

// --- Cochran's Q test ------------------------------------------------------

TEST_F(ReliabilityRun, TheCochranRecordOfSheetQHoldsRsValues)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetQ()));
    // The braces zero the record, so the name slots that are not filled below are empty strings.
    CochranQTestRecord r{};
    const char16_t* names[] = {u"A", u"B", u"C", u"D"};
    // Four bytes are one UTF-16 unit and its terminator. The names go to slots 0, 3, 6 and 9 with
    // empty slots between them, so the computation has to skip the gaps and still remember where
    // each variable came from.
    for (int i = 0; i < 4; ++i) std::memcpy(r.names[i * 3], names[i], 4);
    r.alpha = 0.05;
    ASSERT_TRUE(ComputeCochranQTest(r));
    // The computation is called directly here and not through a script line, so the test ends the
    // long operation itself.
    EndLongOperation();
    EXPECT_EQ(r.k, 4);
    EXPECT_EQ(r.n, 12);
    EXPECT_EQ(r.rows, 15);
    // No filter is set, so the selected rows include the three incomplete ones; they are missing
    // from n alone.
    EXPECT_EQ(r.selectedRows, 15);
    // colSums(x); sum(x); sum(rowSums(x)^2); sum(colSums(x)^2)
    const double ones[] = {11, 9, 3, 4};
    // The items are packed to indexes 0 to 3 while slot keeps the place in the names, so item 2,
    // variable C, reports slot 6.
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(r.items[j].ones, ones[j]);
        EXPECT_EQ(r.items[j].slot, j * 3);
        ExpectNear(r.items[j].proportion, ones[j] / 12);
    }
    // 11 + 9 + 3 + 4 = 27, and the squares of the same four totals, 121 + 81 + 9 + 16, give the
    // 227 below. Q is then 3 * (4 * 227 - 729) / (4 * 27 - 71) = 537 / 37 = 14.5135.
    EXPECT_EQ(r.grandTotal, 27);
    EXPECT_EQ(r.sumRowTotalsSquared, 71);
    EXPECT_EQ(r.sumColumnTotalsSquared, 227);
    // (k - 1) * (k * sum(colSums(x)^2) - N^2) / (k * N - sum(rowSums(x)^2));
    // pchisq(Q, k - 1, lower.tail = FALSE); rstatix::cochran_qtest agrees
    ExpectNear(r.q, 14.513513513513514);
    ExpectNear(r.p, 0.0022833164164571098);
    // abs(qnorm(alpha / m / 2)) * sqrt(2 * (k * N - sum(R^2)) / (n^2 * k * (k - 1)))
    ExpectNear(r.criticalDifference, 0.54596038949446191);
    EXPECT_EQ(r.outcome, CochranOutcome::Tested);
}

// Sheet Q 25 times over (300 rows, whole blocks of numbers read straight
// from the block), then its three rows that are left out, in a block of
// their own kind: the counts are 25 times sheet Q's.
TEST_F(ReliabilityRun, BlocksOfNumbersAndBlocksWithGapsCountAlike)
{
    std::vector<double> a, b, c, d;
    // Repeating whole copies of the twelve cases keeps the proportions, so the expected values can
    // be derived from those of sheet Q.
    for (int32_t t = 0; t < 25; ++t) {
        a.insert(a.end(), kA.begin(), kA.end());
        b.insert(b.end(), kB.begin(), kB.end());
        c.insert(c.end(), kC.begin(), kC.end());
        d.insert(d.end(), kD.begin(), kD.end());
    }
    ASSERT_TRUE(harness().BuildWorksheet({WithRows(u"A", a, {Cell::Text(u""), Cell::Number(1), Cell::Number(1)}),
                                          WithRows(u"B", b, {Cell::Number(1), Cell::Text(u"x"), Cell::Number(0)}),
                                          WithRows(u"C", c, {Cell::Number(0), Cell::Number(0), Cell::Number(2)}),
                                          WithRows(u"D", d, {Cell::Number(1), Cell::Number(1), Cell::Number(1)})}));
    CochranQTestRecord r{};
    const char16_t* names[] = {u"A", u"B", u"C", u"D"};
    // This time the names fill slots 0 to 3 without gaps.
    for (int i = 0; i < 4; ++i) std::memcpy(r.names[i], names[i], 4);
    r.alpha = 0.05;
    ASSERT_TRUE(ComputeCochranQTest(r));
    EndLongOperation();
    EXPECT_EQ(r.n, 300);
    // 300 complete rows and the three incomplete ones at the end.
    EXPECT_EQ(r.selectedRows, 303);
    const double ones[] = {275, 225, 75, 100};
    for (int j = 0; j < 4; ++j) EXPECT_EQ(r.items[j].ones, ones[j]);
    // x <- x[rep(1:12, 25), ]: sum(x); sum(rowSums(x)^2); Q and its P as above
    EXPECT_EQ(r.grandTotal, 675);
    // A sum over the cases grows 25 times, 25 * 71 = 1775, while the squared column totals grow
    // 625 times. Q therefore grows 25 times as well: 25 * 14.5135 = 362.8378.
    EXPECT_EQ(r.sumRowTotalsSquared, 1775);
    ExpectNear(r.q, 362.83783783783781);
    ExpectNear(r.p, 2.4760133172486929e-78);
}

// The page of sheet Q at alpha 0.05 and 0.005 (marker a).
TEST_F(ReliabilityRun, TheCochranTablesOfSheetQEqualR)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetQ()));
    const struct {
        const char16_t* alpha;
        // The second cell of each comparison row, in the order A, B, C, D. The proportions are
        // 0.9167, 0.75, 0.25 and 0.3333, so A and C differ by 0.6667 and A and D by 0.5833.
        // Against 0.5460 both pairs are apart, against 0.6506 only A and C, against 0.6915
        // neither.
        std::vector<std::u16string> differ;
        // The page gives the critical difference in percent, so 0.54596 is looked for as 54.5960.
        const char* criticalDifference;
        // Whether the marker a is expected; its absence is checked just as strictly as its
        // presence.
        bool footnote;
    } cases[] = {
        // CD 0.54596038949446191: A apart from C and D.
        {u"0.05", {u"(3) (4)", u"", u"(1)", u"(1)"}, "54.5960", false},
        // CD 0.69148493237062481: no pair apart.
        // CD 0.65061460053481468: A and C apart; 0.01 is no longer marked.
        {u"0.01", {u"(3)", u"", u"(1)", u""}, "65.0615", false},
        {u"0.005", {u"", u"", u"", u""}, "69.1485", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.alpha));
        const CapturedPage& page = Line(u"COCHRANQ", With(Covariates({u"A", u"B", u"C", u"D"}), {{u"ALPHA", c.alpha}}));
        ASSERT_NE(page.window, nullptr);
        const ParsedPage& parsed = page.parsed;
        EXPECT_EQ(parsed.ValueOf(u"Rows in the worksheet"), u"15");
        // 15 rows less the 12 complete cases.
        EXPECT_EQ(parsed.ValueOf(u"Rows not used"), u"3");
        EXPECT_EQ(parsed.ValueOf(u"Cases used"), u"12");
        const auto* a = parsed.FindRow(u"A");
        ASSERT_NE(a, nullptr);
        // The cells after the name are the number of zeros, the number of ones and the percentage
        // of ones: 1, 11 and 11 / 12 = 91.67.
        EXPECT_EQ(*a, (std::vector<std::u16string>{u"A", u"1", u"11", u"91.67"}));
        const auto* cRow = parsed.FindRow(u"C");
        ASSERT_NE(cRow, nullptr);
        EXPECT_EQ(*cRow, (std::vector<std::u16string>{u"C", u"9", u"3", u"25.00"}));
        EXPECT_EQ(parsed.ValueOf(u"n"), u"12");
        EXPECT_EQ(parsed.ValueOf(u"Cochran's Q"), u"14.5135");
        EXPECT_EQ(parsed.ValueOf(u"DF"), u"3");
        // The expected cell is formatted from R's value by the harness, so the number stands here
        // in full precision and not as rounded text.
        EXPECT_EQ(parsed.ValueOf(u"P"), PValueCell(false, 0.0022833164164571098, 3));
        const auto rows = ComparisonRows(parsed);
        // Fatal, because the loop below indexes four rows.
        ASSERT_EQ(rows.size(), 4u);
        // A pair that is apart appears in both of its rows: C is listed as (3) in the row of A,
        // and A as (1) in the row of C.
        for (size_t j = 0; j < 4; ++j) EXPECT_EQ(rows[j][1], c.differ[j]) << j;
        EXPECT_TRUE(Has(page, c.criticalDifference)) << page.html;
        EXPECT_EQ(Has(page, "<sup>a</sup>"), c.footnote);
        EXPECT_TRUE(Has(page, "Multiple comparisons (Bonferroni)"));
        harness().CloseResultsWindows();
    }
}

// The worked example and the pages without a test, as one table.
TEST_F(ReliabilityRun, CochranEdgeCases)
{
    const struct {
        const char* name;
        std::vector<std::vector<double>> columns;
        std::vector<Parameter> line;
        // Null stands for a page on which neither Q nor P has a value. For the worked example the
        // column totals are 3, 2 and 1 and the case totals 2, 1, 3 and 0, so Q = 2 * (3 * 14 - 36)
        // / (3 * 6 - 14) = 12 / 4 = 3. When every case answers alike, the same denominator is 18 -
        // 18 = 0.
        const char16_t* q; // or none
        double p;
        // Whether the comparison rows are expected. The two cases around 1.1 alpha have the same
        // data and the same Q, so nothing but the threshold can change this.
        bool compared;
        // A phrase the page must contain, or null when none is looked for.
        const char* text;
    } cases[] = {
        // The worked example: pchisq(3, 2, lower.tail = FALSE) 0.22313016014842982.
        {"(1,1,0), (1,0,0), (1,1,1), (0,0,0)",
         {{1, 1, 1, 0}, {1, 0, 1, 0}, {0, 0, 1, 0}},
         Covariates({u"X", u"Y", u"Z"}), u"3.0000", 0.22313016014842982, false, nullptr},
        // P 0.2231 runs the comparison at alpha 0.21 (0.2231 < 0.231)...
        {"P just below 1.1 alpha",
         {{1, 1, 1, 0}, {1, 0, 1, 0}, {0, 0, 1, 0}},
         With(Covariates({u"X", u"Y", u"Z"}), {{u"ALPHA", u"0.21"}}), u"3.0000", 0.22313016014842982, true, nullptr},
        // ...and not at 0.2 (0.2231 > 0.22).
        {"P just above 1.1 alpha",
         {{1, 1, 1, 0}, {1, 0, 1, 0}, {0, 0, 1, 0}},
         With(Covariates({u"X", u"Y", u"Z"}), {{u"ALPHA", u"0.2"}}), u"3.0000", 0.22313016014842982, false, nullptr},
        {"every case answers alike: Q not defined",
         {{1, 0, 1}, {1, 0, 1}, {1, 0, 1}},
         Covariates({u"X", u"Y", u"Z"}), nullptr, 0, false, "Q is not defined"},
        {"one variable", {{1, 0, 1}}, Covariates({u"X"}), nullptr, 0, false, "At least two variables"},
        {"a filter that selects nothing",
         {{1, 0, 1}, {1, 1, 0}},
         With(Covariates({u"X", u"Y"}), {{u"FILTER", u"X>5"}}), nullptr, 0, false, "fewer than 2"},
    };
    const char16_t* names[] = {u"X", u"Y", u"Z"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Column> sheet;
        // The columns take the names X, Y, Z in this order, so the line of a case must refer to
        // those names.
        for (size_t j = 0; j < c.columns.size(); ++j) sheet.push_back(NumberColumn(names[j], c.columns[j]));
        ASSERT_TRUE(harness().BuildWorksheet(sheet));
        const CapturedPage& page = Line(u"COCHRANQ", c.line);
        ASSERT_NE(page.window, nullptr);
        if (c.q) {
            EXPECT_EQ(page.parsed.ValueOf(u"Cochran's Q"), c.q);
            EXPECT_EQ(page.parsed.ValueOf(u"P"), PValueCell(false, c.p, 3));
        } else {
            EXPECT_EQ(page.parsed.ValueOf(u"Cochran's Q"), u"");
            EXPECT_EQ(page.parsed.ValueOf(u"P"), u"");
        }
        EXPECT_EQ(!ComparisonRows(page.parsed).empty(), c.compared);
        if (c.text) EXPECT_TRUE(Shows(page, c.text)) << page.parsed.CellsText();
        harness().CloseResultsWindows();
    }
}

// With no case selected the proportion would be 0 / 0. The counts still show 0, but the percentage
// cell has to be blank and not a number.
TEST_F(ReliabilityRun, TheEmptyFilterLeavesTheProportionBlank)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {1, 0, 1}), NumberColumn(u"Y", {1, 1, 0})}));
    const CapturedPage& page = Line(u"COCHRANQ", With(Covariates({u"X", u"Y"}), {{u"FILTER", u"X>5"}}));
    const auto* x = page.parsed.FindRow(u"X");
    ASSERT_NE(x, nullptr);
    // Fatal, since the last of the four cells is read below.
    ASSERT_EQ(x->size(), 4u);
    EXPECT_EQ((*x)[1], u"0");
    EXPECT_EQ((*x)[3], AsCell(u""));
}

// A stored block with alpha 0.6 re-runs at 0.05, with its own slots.
TEST_F(ReliabilityRun, CochranReRunsFromTheBlock)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetQ()));
    const CapturedPage& page = Line(u"COCHRANQ", With(Covariates({u"A", u"B", u"C", u"D"}), {{u"ALPHA", u"0.005"}}));
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->typeId, kCochranQTestType);
    EXPECT_EQ(Utf8(std::u16string(WideView(page.item->name).view())), "A, B, C, D");
    const SavedAnalysis item = *page.item;
    // The item and the block are copied because the test goes on using them after the results
    // window is closed.
    std::vector<uint8_t> blob = page.blob;
    harness().CloseResultsWindows();
    ASSERT_EQ(blob.size(), 33112u);
    EXPECT_EQ(blob[33105], 1);
    // A name takes 264 UTF-16 units, 528 bytes, so the fourth name starts at 6336 + 3 * 528 =
    // 7920.
    EXPECT_EQ(blob[6336 + 528 * 3], 'D');
    double stored = 0;
    // The block is a plain byte vector, so the double is copied out and back in with memcpy
    // instead of being read through a cast pointer.
    std::memcpy(&stored, blob.data() + 32976, 8);
    EXPECT_EQ(stored, 0.005);
    const double alpha = 0.6;
    std::memcpy(blob.data() + 32976, &alpha, 8);
    RunCapture rerun;
    // The false asks for a re-run without the dialog; EditedReRunsKeepTheItem passes true and
    // answers the dialog.
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ReadMissedPages(rerun);
    ASSERT_NE(rerun.LastPage(), nullptr);
    // 54.5960 is the critical difference at alpha 0.05. Had the re-run kept the 0.005 of the first
    // run, it would be 69.1485, so this number shows which alpha was used.
    EXPECT_TRUE(Has(*rerun.LastPage(), "54.5960"));
    harness().CloseResultsWindows();

    // A name without its terminator: "D" and blanks to the end of its 264
    // units, read as its first 263.
    std::vector<uint8_t> unterminated = blob;
    // Starts at unit 1 to keep the D and runs through unit 263, the last one, so no terminator is
    // left in the slot. Only the low byte of each unit is written, which makes a blank where the
    // high byte is 0.
    for (uint32_t i = 1; i < 264; ++i) unterminated[6336 + 528 * 3 + 2 * i] = ' ';
    RunCapture cut;
    ASSERT_TRUE(harness().Rerun(item, unterminated, false, cut));
    ReadMissedPages(cut);
    ASSERT_NE(cut.LastPage(), nullptr);
    // The same Q as before shows that the blanks after the D do not stop the variable from being
    // found.
    EXPECT_EQ(cut.LastPage()->parsed.ValueOf(u"Cochran's Q"), u"14.5135") << cut.LastPage()->parsed.CellsText();
}

TEST_F(ReliabilityRun, CochranFromTheMenu)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetQ()));
    RunCapture menu;
    // The callback fills the open dialog as a user would. The variable rows have consecutive
    // control ids, so row i is IDC_MULTI_ROW_1 + i - 1.
    harness().RunMenuCommand(ID_STATISTICS_COCHRANS_Q_TEST, IDD_MULTI_COCHRAN, menu, [&](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_MULTI_ROW_1, u"A");
        SetDlgItemTextW(dialog, IDC_MULTI_ROW_1 + 1, u"B");
        SetDlgItemTextW(dialog, IDC_MULTI_ROW_1 + 2, u"C");
        SetDlgItemTextW(dialog, IDC_MULTI_ROW_1 + 3, u"D");
        SetDlgItemTextW(dialog, IDC_MULTI_ALPHA, u"0.005");
    });
    ReadMissedPages(menu);
    ASSERT_NE(menu.LastPage(), nullptr);
    EXPECT_EQ(menu.LastPage()->parsed.ValueOf(u"Cochran's Q"), u"14.5135");
    EXPECT_TRUE(LastCochranQTestDialogConfirmed());
    // SetUp put 0.05 here, so 0.005 can only have come from the confirmed dialog.
    EXPECT_EQ(Options.CochranAlpha, 0.005);
}

// --- Cronbach's alpha ------------------------------------------------------

// Sheet S of the R script: four items, 2 to 4 negative with item 1.
const std::vector<double> kI1 = {3, 4, 2, 5, 4, 3, 5, 2, 4, 3};
// Items 2 to 4 run together and against item 1, so turning the single item 1 is enough to make all
// four agree.
const std::vector<double> kI2 = {2, 2, 3, 1, 2, 3, 1, 4, 2, 2};
const std::vector<double> kI3 = {3, 2, 4, 1, 2, 4, 2, 5, 3, 3};
const std::vector<double> kI4 = {1, 2, 3, 2, 1, 3, 1, 4, 2, 2};

// The eleventh row is (1, blank, 2, no): two bad cells in one row, which still counts as a single
// row not used.
std::vector<Column> SheetS()
{
    return {WithRows(u"I1", kI1, {Cell::Number(1)}), WithRows(u"I2", kI2, {Cell::Text(u"")}),
            WithRows(u"I3", kI3, {Cell::Number(2)}), WithRows(u"I4", kI4, {Cell::Text(u"no")})};
}

TEST_F(ReliabilityRun, TheCronbachRecordsEqualPsych)
{
    const struct {
        const char* name;
        std::vector<std::vector<double>> columns;
        // Switches the correction for negatively correlated items on or off; the first two cases
        // have the same data and differ in this alone.
        uint8_t reverse;
        double raw, standardized;
        // Entry j is alpha with item j left out. The first entry is 0.9317 in both four-item
        // cases, because without item 1 nothing is left to reverse.
        std::vector<double> rawWithout, standardizedWithout;
        // The limit uses n - 1 and (n - 1) * (k - 1) degrees of freedom, 9 and 27 for ten cases
        // and four items. A raw limit of kMissingReal says that none is computed, and the
        // standardized limit in that case is then not compared.
        double rawLower, standardizedLower;
        int32_t reversed;
        // One mark for each item, 1 where the item was turned; their sum is the reversed count.
        std::vector<uint8_t> marks;
    } cases[] = {
        // psych::alpha(s4, keys = c("I1")); the lower limits
        // 1 - (1 - a) * qf(0.95, 9, 27).
        {"four items, item 1 reversed",
         {kI1, kI2, kI3, kI4}, 1, 0.94810523775042221, 0.95140167225226302,
         {0.93170103092783507, 0.91272727272727283, 0.91810344827586199, 0.96180555555555558},
         {0.93917085377343823, 0.91261563013731617, 0.92229981002463324, 0.96769396492716619},
         0.88322996196027648, 0.89064737299540531, 1, {1, 0, 0, 0}},
        // psych::alpha(s4, check.keys = FALSE): alpha below 0, no limit.
        {"four items, no reversal",
         {kI1, kI2, kI3, kI4}, 0, -0.062992125984252148, 0.027284781238122204,
         {0.93170103092783507, -1.84137931034482794, -1.99137931034482674, -2.25},
         {0.93917085377343823, -1.80218942166689522, -1.46492876650493331, -2.06345489900764356},
         kMissingReal, 0, 0, {0, 0, 0, 0}},
        // psych::alpha(s3, keys = c("J2")); qf(0.95, 7, 14).
        {"three items, item 2 reversed",
         {{1, 2, 3, 4, 5, 2, 3, 4}, {5, 3, 4, 2, 1, 4, 4, 2}, {2, 2, 4, 3, 5, 1, 3, 5}}, 1,
         0.91544117647058831, 0.91825462635271826,
         {0.79347826086956519, 0.90025575447570327, 0.93866666666666676},
         {0.79472504466972760, 0.90310543912213093, 0.93897503529651249},
         0.76626256284596317, 0.77403949891912938, 1, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Column> sheet;
        const char16_t* names[] = {u"P", u"Q", u"R", u"S"};
        for (size_t j = 0; j < c.columns.size(); ++j) sheet.push_back(NumberColumn(names[j], c.columns[j]));
        ASSERT_TRUE(harness().BuildWorksheet(sheet));
        CronbachAlphaRecord r{};
        // Two bytes copy the letter without a terminator. The zeroed record supplies it, so the
        // braces on the declaration are needed here.
        for (size_t j = 0; j < c.columns.size(); ++j) std::memcpy(r.names[j], names[j], 2);
        r.reverseItems = c.reverse;
        ASSERT_TRUE(ComputeCronbachAlpha(r));
        EndLongOperation();
        ExpectNear(r.raw.alpha, c.raw);
        ExpectNear(r.standardized.alpha, c.standardized);
        for (size_t j = 0; j < c.rawWithout.size(); ++j) {
            ExpectNear(r.raw.without[j], c.rawWithout[j]);
            ExpectNear(r.standardized.without[j], c.standardizedWithout[j]);
            EXPECT_EQ(r.items[j].reversed, c.marks[j]) << j;
        }
        if (c.rawLower == kMissingReal) {
            // kMissingReal is a marker and not a measured value, so it is compared exactly.
            EXPECT_EQ(r.raw.lowerLimit, kMissingReal);
        } else {
            // The limits are held to an absolute 1e-9, unlike the alphas, which go through the
            // relative ExpectNear.
            EXPECT_NEAR(r.raw.lowerLimit, c.rawLower, 1e-9);
            EXPECT_NEAR(r.standardized.lowerLimit, c.standardizedLower, 1e-9);
        }
        EXPECT_EQ(r.reversedCount, c.reversed);
        // The work vectors hold the standardized items: summed afresh over
        // the included items each alpha is the one the pass formed.
        for (int32_t j = -1; j < r.k; ++j)
            ExpectNear(CronbachAlphaWithout(r, j), j < 0 ? r.standardized.alpha : r.standardized.without[j]);
    }
}

TEST_F(ReliabilityRun, TheCronbachPageOfSheetS)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetS()));
    const CapturedPage& page = Line(u"CRONBACHALPHA", Covariates({u"I1", u"I2", u"I3", u"I4"}));
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& parsed = page.parsed;
    EXPECT_EQ(parsed.ValueOf(u"Rows in the worksheet"), u"11");
    EXPECT_EQ(parsed.ValueOf(u"Rows not used"), u"1");
    EXPECT_EQ(parsed.ValueOf(u"Cases used"), u"10");
    EXPECT_TRUE(Shows(page, "This item correlates negatively")) << parsed.CellsText();
    const auto alphas = RowsOf(parsed, u"Cronbach's alpha");
    // The raw alpha comes first and the standardized one second; the limits below follow the same
    // order.
    ASSERT_EQ(alphas.size(), 2u);
    EXPECT_EQ(alphas[0][1], u"0.9481");
    EXPECT_EQ(alphas[1][1], u"0.9514");
    const auto limits = RowsOf(parsed, u"Lower confidence limit (one-sided 95%)");
    ASSERT_EQ(limits.size(), 2u);
    EXPECT_EQ(limits[0][1], u"0.8832");
    EXPECT_EQ(limits[1][1], u"0.8906");
    const auto i4 = RowsOf(parsed, u"I4");
    // I4 has rows in more than one table. The first of them holds the alpha without the item and
    // the change from the full alpha.
    ASSERT_GE(i4.size(), 2u);
    // 0.96180555555555558 - 0.94810523775042221
    EXPECT_EQ(i4[0], (std::vector<std::u16string>{u"I4", u"0.9618", u"0.01370"}));
}

TEST_F(ReliabilityRun, CronbachEdgeCases)
{
    const struct {
        const char* name;
        std::vector<std::vector<double>> columns;
        // Each case passes 0, so no item is turned. The case with constant totals depends on it:
        // 1, 2, 3 and 3, 2, 1 add up to 4 in each row only while both keep their direction.
        const char16_t* flag;
        // A "-" is a row that is present but has no value, whereas null means that no value is
        // compared.
        const char16_t* rawAlpha; // the first alpha row, or none
        const char16_t* dropped;  // the first item's alpha without it
        bool lowerLimit;
        const char* text;
    } cases[] = {
        // 2 x (1 - (10/3) / (19/3)) = 18/19; an item dropped from two: "-".
        {"(1, 2), (2, 3), (3, 5)", {{1, 2, 3}, {2, 3, 5}}, u"0", u"0.9474", u"-", true, nullptr},
        // Totals 4, 4, 4: V = 0.
        {"totals without variance", {{1, 2, 3}, {3, 2, 1}}, u"0", u"-", u"-", false, nullptr},
        {"a constant item", {{1, 2, 3, 4}, {2, 2, 2, 2}, {1, 3, 2, 4}}, u"0", nullptr, nullptr, true,
         "this item has a variance of 0"},
        {"one item", {{1, 2, 3}}, u"0", nullptr, nullptr, false, "At least two variables"},
        {"one complete case", {{1, 2}, {2, kMissingReal}}, u"0", nullptr, nullptr, false, "fewer than 2"},
    };
    const char16_t* names[] = {u"X", u"Y", u"Z"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Column> sheet;
        std::vector<const char16_t*> line;
        for (size_t j = 0; j < c.columns.size(); ++j) {
            // kMissingReal in the table of cases stands for a blank cell, which leaves the second
            // row of "one complete case" incomplete.
            Column column{names[j], {}};
            for (double v : c.columns[j]) column.cells.push_back(v == kMissingReal ? Cell::Text(u"") : Cell::Number(v));
            sheet.push_back(column);
            line.push_back(names[j]);
        }
        ASSERT_TRUE(harness().BuildWorksheet(sheet));
        const CapturedPage& page =
            Line(u"CRONBACHALPHA", With(Covariates(line), {{u"CORRECTFORSCALEREVERSAL", c.flag}}));
        ASSERT_NE(page.window, nullptr);
        const auto alphas = RowsOf(page.parsed, u"Cronbach's alpha");
        if (c.rawAlpha) {
            ASSERT_FALSE(alphas.empty());
            EXPECT_EQ(alphas[0][1], c.rawAlpha);
            const auto x = RowsOf(page.parsed, u"X");
            ASSERT_FALSE(x.empty());
            EXPECT_EQ(x[0][1], c.dropped);
        } else if (!c.lowerLimit) {
            // Reached by the pages without an analysis. The constant item has no expected alpha
            // either, but it does have a lower limit, so its alpha rows are left unchecked.
            EXPECT_TRUE(alphas.empty());
        }
        EXPECT_EQ(!RowsOf(page.parsed, u"Lower confidence limit (one-sided 95%)").empty(), c.lowerLimit);
        if (c.text) EXPECT_TRUE(Shows(page, c.text)) << page.parsed.CellsText();
        harness().CloseResultsWindows();
    }
}

TEST_F(ReliabilityRun, CronbachReRunsFromTheBlock)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetS()));
    const CapturedPage& page = Line(u"CRONBACHALPHA", Covariates({u"I1", u"I2", u"I3", u"I4"}));
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->typeId, kCronbachAlphaType);
    const SavedAnalysis item = *page.item;
    std::vector<uint8_t> blob = page.blob;
    harness().CloseResultsWindows();
    ASSERT_EQ(blob.size(), 33112u);
    EXPECT_EQ(blob[33105], 1);
    // This byte holds the choice to correct for reversed items, as the re-run below shows.
    EXPECT_EQ(blob[33092], 1);
    EXPECT_EQ(blob[6336 + 528 * 3], 'I');
    // Clearing the choice in the block must outweigh Options.CronbachFlag, which is still 1 from
    // SetUp.
    blob[33092] = 0;
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ReadMissedPages(rerun);
    ASSERT_NE(rerun.LastPage(), nullptr);
    const auto alphas = RowsOf(rerun.LastPage()->parsed, u"Cronbach's alpha");
    ASSERT_EQ(alphas.size(), 2u);
    // The raw alpha without reversal, -0.062992 in TheCronbachRecordsEqualPsych; with reversal it
    // would be 0.9481.
    EXPECT_EQ(alphas[0][1], u"-0.06299");
}

TEST_F(ReliabilityRun, CronbachFromTheMenu)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetS()));
    // Starts from the opposite of what the dialog will choose, so the 1 at the end shows that the
    // ticked box was stored.
    Options.CronbachFlag = 0;
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_CRONBACHS_ALPHA, IDD_MULTI_CRONBACH, menu, [&](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_MULTI_ROW_1, u"I1");
        SetDlgItemTextW(dialog, IDC_MULTI_ROW_1 + 1, u"I2");
        SetDlgItemTextW(dialog, IDC_MULTI_ROW_1 + 2, u"I3");
        SetDlgItemTextW(dialog, IDC_MULTI_ROW_1 + 3, u"I4");
        CheckDlgButton(dialog, IDC_MULTI_BOX_7049, BST_CHECKED);
    });
    ReadMissedPages(menu);
    ASSERT_NE(menu.LastPage(), nullptr);
    const auto alphas = RowsOf(menu.LastPage()->parsed, u"Cronbach's alpha");
    ASSERT_EQ(alphas.size(), 2u);
    EXPECT_EQ(alphas[0][1], u"0.9481");
    EXPECT_TRUE(LastCronbachAlphaDialogConfirmed());
    EXPECT_EQ(Options.CronbachFlag, 1);
}

// Both keywords with a filter and all 24 slots: V1..V24 over 30 rows, the
// filter keeping rows 1..20 (of which row 7 holds a 2 in V5, left out by
// Cochran's Q only); alpha 0.7 is read as 0.05.
TEST_F(ReliabilityRun, TwentyFourVariablesAndAFilter)
{
    std::vector<Column> sheet;
    std::vector<std::u16string> names;
    for (int32_t j = 1; j <= 24; ++j) {
        std::vector<double> x;
        // A pattern that differs between variables but needs no random numbers: V1 in row 3 has 12
        // % 11 = 1, below 6, and so holds 1. In V8 and V19 the factor j + 3 is a multiple of 11,
        // so these two are 1 in every row.
        for (int32_t i = 1; i <= 30; ++i) x.push_back(((i * (j + 3)) % 11) < 5 + j % 3 ? 1.0 : 0.0);
        // Index 6 is row 7, inside the filter. Cochran's Q loses that case and uses 19 of the 20
        // rows, while Cronbach's alpha takes the 2 as an ordinary number and uses all 20.
        if (j == 5) x[6] = 2;
        names.push_back(u"V" + FromUtf8(std::to_string(j)));
        sheet.push_back(NumberColumn(names.back().c_str(), x));
    }
    std::vector<double> row;
    for (int32_t i = 1; i <= 30; ++i) row.push_back(i);
    sheet.push_back(NumberColumn(u"ROW", row));
    ASSERT_TRUE(harness().BuildWorksheet(sheet));
    std::vector<const char16_t*> line;
    // The pointers are collected after the list of names is complete. Short strings keep their
    // text inside the object, so a vector that still grew could move them and leave earlier
    // pointers dangling.
    for (const auto& name : names) line.push_back(name.c_str());
    const struct {
        const char16_t* keyword;
        const char16_t* used;
        // Counts the rows the filter drops as well as the incomplete ones: 10 + 1 for Cochran's Q
        // and 10 for Cronbach's alpha.
        const char16_t* notUsed;
    } cases[] = {{u"COCHRANQ", u"19", u"11"}, {u"CRONBACHALPHA", u"20", u"10"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.keyword));
        const CapturedPage& page =
            Line(c.keyword, With(Covariates(line), {{u"FILTER", u"ROW<=20"}, {u"ALPHA", u"0.7"}}));
        ASSERT_NE(page.window, nullptr);
        EXPECT_EQ(page.parsed.ValueOf(u"Rows in the worksheet"), u"30");
        EXPECT_EQ(page.parsed.ValueOf(u"Cases used"), c.used);
        EXPECT_EQ(page.parsed.ValueOf(u"Rows not used"), c.notUsed);
        EXPECT_NE(page.parsed.FindRow(u"V24"), nullptr);
        ASSERT_EQ(page.blob.size(), 33112u);
        EXPECT_EQ(page.blob[0], 'R');
        // The last of the 24 slots, index 23; two bytes further is the second unit of V24.
        EXPECT_EQ(page.blob[6336 + 528 * 23 + 2], '2');
        // The keyword is a pointer, so one side is made a string to compare the text and not the
        // addresses.
        if (c.keyword == std::u16string(u"COCHRANQ")) {
            double alpha = 0;
            std::memcpy(&alpha, page.blob.data() + 32976, 8);
            EXPECT_EQ(alpha, 0.05);
        }
        harness().CloseResultsWindows();
    }
}

// A re-run with the dialog takes the edited choices into the same item.
TEST_F(ReliabilityRun, EditedReRunsKeepTheItem)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetS()));
    const CapturedPage& page = Line(u"CRONBACHALPHA", Covariates({u"I1", u"I2", u"I3", u"I4"}));
    ASSERT_TRUE(page.item.has_value());
    const SavedAnalysis item = *page.item;
    const std::vector<uint8_t> blob = page.blob;
    harness().CloseResultsWindows();
    // The answers are queued before the re-run, because the dialog opens inside that call and has
    // to find them waiting.
    QvAnswerDialog(IDD_MULTI_CRONBACH);
    // Emptying the fourth row removes I4, which must then be gone from the item's name and from
    // the page.
    QvAnswerSetText(IDC_MULTI_ROW_1 + 3, u"");
    QvAnswerPress(IDOK);
    RunCapture edited;
    ASSERT_TRUE(harness().Rerun(item, blob, true, edited));
    ReadMissedPages(edited);
    ASSERT_EQ(edited.pages.size(), 1u);
    const CapturedPage& one = edited.pages[0];
    ASSERT_TRUE(one.item.has_value());
    // The id stays while the name is rebuilt from the three remaining variables: the edit updates
    // the saved item and does not add a second one.
    EXPECT_EQ(one.item->id, item.id);
    EXPECT_EQ(Utf8(std::u16string(WideView(one.item->name).view())), "I1, I2, I3");
    EXPECT_EQ(one.parsed.FindRow(u"I4"), nullptr);

    // Cancelling the same dialog must make the re-run report failure and produce no page at all.
    QvAnswerDialog(IDD_MULTI_CRONBACH);
    QvAnswerCancel();
    RunCapture cancelled;
    EXPECT_FALSE(harness().Rerun(item, blob, true, cancelled));
    EXPECT_TRUE(cancelled.pages.empty());
}

TEST_F(ReliabilityRun, EscDuringReadingGivesNoReport)
{
    std::vector<double> x, y, z;
    // 30,000 rows make the reading long enough to poll for Esc more than five times, which the
    // check below requires. The three columns change at different rates, every 1, 3 and 7 rows.
    for (int32_t i = 0; i < 30000; ++i) {
        x.push_back(i % 2);
        y.push_back((i / 3) % 2);
        z.push_back((i / 7) % 2);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y), NumberColumn(u"Z", z)}));
    const std::vector<Parameter> line = Covariates({u"X", u"Y", u"Z"});
    for (const char16_t* keyword : {u"COCHRANQ", u"CRONBACHALPHA"}) {
        SCOPED_TRACE(Utf8(keyword));
        // The number of polls is counted first for each keyword, since the points at which Esc is
        // then tried are chosen from that count.
        const int32_t polls = harness().CountLinePolls(keyword, line);
        ASSERT_GT(polls, 5);
        ExpectEscStopsAtPolls(keyword, line, polls, PollsToStopAt(polls));
        // Covers the other end: Esc that is already there before the procedure is entered.
        ExpectEscBeforeTheEntryStopsIt(keyword, line);
    }
}

} // namespace
