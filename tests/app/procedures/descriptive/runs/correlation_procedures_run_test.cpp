// Correlation, Rank correlation, Concordance correlation and the
// Coefficient of variation from duplicates run headless as script lines,
// menu commands with their dialogs answered and re-runs of their saved
// items: the report cells against R's values in the report's digit rule
// (r/correlation_procedures.R), the pages of bad input, the coefficients
// that do not exist without spread, and the blobs the runs leave.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/base/number_format.h"
#include "app/document/recent_commands.h"
#include "app/framework/report_text.h"
#include "app/framework/results_window.h"
#include "app/procedures/descriptive/concordance_correlation_procedure.h"
#include "app/procedures/descriptive/correlation_procedure.h"
#include "app/procedures/descriptive/cv_duplicates_procedure.h"
#include "app/procedures/descriptive/rank_correlation_procedure.h"
#include "app/shell/language.h"
#include "lang/framework_ids.h"
#include "lang/descriptive_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;

// Expected P cells are built with the application's own formatter, so a test fixes the value from
// R and leaves the wording and rounding of the text to PValueText.
std::u16string PText(double p) { return PValueText(false, false, p); }

// x and y of r/correlation_procedures.R in rows 1..8, then a row whose X
// is a text (not a case).
const std::vector<double> kX = {2.1, -0.4, 3.7, 1.2, 5.9, -1.8, 0.3, 4.4};
// The eight Y values are positive, so log10(y) exists for each case. X holds -0.4 and -1.8, which
// have no logarithm; the test that takes the logarithm of both variables therefore puts these Y
// values in the X column.
const std::vector<double> kY = {1.0, 0.2, 2.9, 2.2, 4.1, 0.7, 1.5, 3.3};

// Builds the nine-row sheet that most tests share. Row 9 pairs the text n/a with a Y of 9; if that
// pair were counted, the sample size would be 9 instead of 8 and the coefficients would move away
// from R's.
std::vector<Column> PairSheet()
{
    Column x = NumberColumn(u"X", kX), y = NumberColumn(u"Y", kY);
    x.cells.push_back(Cell::Text(u"n/a"));
    y.cells.push_back(Cell::Number(9));
    return {x, y};
}

// Fixture for the script-line, menu and re-run tests. The procedures remember their last choices
// in settings that outlive a run, so the fixture puts those settings back before each test;
// otherwise the result of a test would depend on which one ran before it.
class CorrelationRuns : public ProcedureTest {
protected:
    // The base fixture is set up first, then the remembered settings get known values. The
    // coefficients value works as two bits: 1 is Spearman, 2 is Kendall and 3 is both. 500 loops
    // and seed 978 are the values that the menu test looks for in its page, and CV method 1 is the
    // logarithmic one.
    void SetUp() override
    {
        ProcedureTest::SetUp();
        *GetRankCorrelationSettings().coefficients = 1;
        GetRankCorrelationSettings().bootstrap[0] = 500;
        GetRankCorrelationSettings().bootstrap[1] = 978;
        *GetCvDuplicatesMethodSetting() = 1;
    }
    // Runs one script line and returns the last page it produced. A script line must not stop at a
    // dialog, so an unanswered one fails the test. The page belongs to the fixture's capture,
    // which the next run fills anew; copy the item and the blob before calling this again if they
    // are still needed, as the re-run tests do.
    const CapturedPage& Line(const std::u16string& keyword, const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(keyword, parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        // This has to come before the page is taken, and the tests that use their own RunCapture
        // keep the same order: ReadMissedPages first, then LastPage.
        ReadMissedPages(capture);
        return LastCapturedPage();
    }
};

// --- Correlation ---

TEST_F(CorrelationRuns, CorrelationLineEqualsCorTest)
{
    // Nine rows go in and eight cases come out, because the text in row 9 removes that pair.
    ASSERT_TRUE(harness().BuildWorksheet(PairSheet()));
    const CapturedPage& page = Line(u"CORRELATION", {{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    // cor.test(x, y); tanh(atanh(r) + c(-1, 1) * 1.96 / sqrt(n - 3))
    EXPECT_EQ(p.ValueOf(u"Variable Y"), u"Y");
    EXPECT_EQ(p.ValueOf(u"Variable X"), u"X");
    EXPECT_EQ(p.ValueOf(u"Sample size"), u"8");
    EXPECT_EQ(p.ValueOf(u"Correlation coefficient r"), Fmt(0.90778110168604997, 4));
    EXPECT_EQ(p.ValueOf(u"Significance level"), PText(0.0018275432017242823));
    // Worked through: atanh(0.90778) is 1.5148 and 1.96 / sqrt(5) is 0.8765, so the ends are
    // tanh(0.6383) = 0.5637 and tanh(2.3913) = 0.9834.
    EXPECT_EQ(p.ValueOf(u"95% confidence interval for r"), Interval(0.56369104118519442, 0.98339083141475547, 4));
    EXPECT_TRUE(p.HasLink(u"cmd:SCATTERPLOT"));
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->typeId, kCorrelationType);
    // The item's name puts Y before X, whatever the order of the parameters on the script line.
    // The blob has it the other way round, with X's name at the start and Y's at byte 528.
    EXPECT_EQ(std::u16string(page.item->name), u"Y - X");
    // The offsets are part of the saved format: 33112 bytes in total, the log flag of X at 33092
    // and that of Y at 33093. If the layout moves, items that were saved earlier can no longer be
    // read back in the same way, so these numbers should change only together with a conversion.
    ASSERT_EQ(page.blob.size(), 33112u);
    EXPECT_EQ(page.blob[0], 'X');
    EXPECT_EQ(page.blob[528], 'Y');
    EXPECT_EQ(page.blob[33092], 0);
}

// The log flag must reach three places: the computed values, byte 33093 of the blob and the name
// of the item. The flag of X at 33092 stays 0, which shows that the two are not exchanged.
TEST_F(CorrelationRuns, CorrelationOfTheLogarithmOfY)
{
    ASSERT_TRUE(harness().BuildWorksheet(PairSheet()));
    const CapturedPage& page =
        Line(u"CORRELATION", {{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}, {u"LOGY", u"YES"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    // cor.test(x, log10(y))
    EXPECT_EQ(p.ValueOf(u"Correlation coefficient r"), Fmt(0.78318527182677378, 4));
    EXPECT_EQ(p.ValueOf(u"Significance level"), PText(0.021516680662294393));
    EXPECT_EQ(p.ValueOf(u"95% confidence interval for r"), Interval(0.17519192300170935, 0.95874110858636563, 4));
    ASSERT_EQ(page.blob.size(), 33112u);
    EXPECT_EQ(page.blob[33092], 0);
    EXPECT_EQ(page.blob[33093], 1);
    EXPECT_NE(std::u16string(page.item->name).find(u"(log)"), std::u16string::npos);
}

// Two kinds of degenerate input that must not be confused. A constant variable gives 0 / 0 for r,
// so there is a warning and no coefficient row. An exact line has r = 1, which is reported, but
// atanh(1) is infinite and the interval formula has no finite ends, so P and interval are left out
// without a warning.
TEST_F(CorrelationRuns, CorrelationWithoutSpreadOrWithAPerfectLine)
{
    const struct {
        const char* what;
        std::vector<double> x, y;
        bool warning;
        const char16_t* r;
    } cases[] = {
        // No r exists: n and the warning, no r of 0 with a P of 1.
        {"constant Y", {1, 2, 3, 4, 5}, {6, 6, 6, 6, 6}, true, u""},
        {"constant X", {2, 2, 2, 2}, {1, 5, 2, 7}, true, u""},
        // Y = 2X + 1: r = 1 without P and interval.
        {"perfect", {1, 2, 3, 4, 5}, {3, 5, 7, 9, 11}, false, u"1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", c.x), NumberColumn(u"Y", c.y)}));
        const CapturedPage& page = Line(u"CORRELATION", {{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}});
        ASSERT_NE(page.window, nullptr);
        const ParsedPage& p = page.parsed;
        // The expected count is built as a single character, '0' plus the number of values, so it
        // works for up to nine cases. The rows here have 5, 4 and 5.
        EXPECT_EQ(p.ValueOf(u"Sample size"), std::u16string(1, static_cast<char16_t>(u'0' + c.x.size())));
        EXPECT_EQ(p.FindRow(u"Significance level"), nullptr);
        EXPECT_EQ(p.FindRow(u"95% confidence interval for r"), nullptr);
        // The warning is searched in the raw HTML and not as a table row, since the test needs
        // only its presence or absence.
        const bool warned = page.html.find("r cannot be computed because a variable does not vary") != std::string::npos;
        EXPECT_EQ(warned, c.warning);
        if (c.warning)
            EXPECT_EQ(p.FindRow(u"Correlation coefficient r"), nullptr);
        else
            EXPECT_EQ(p.ValueOf(u"Correlation coefficient r"), Fmt(1.0, 4));
        harness().CloseResultsWindows();
    }
}

// Runs four kinds of unusable input through four procedures, sixteen pages in total. Each must
// still show a page with the count of usable pairs, but must not save an item that could be re-run
// later.
TEST_F(CorrelationRuns, TooFewPairsGiveTheNoDataPage)
{
    const struct {
        const char* what;
        Column x;
        std::u16string filter;
        const char* n;
    } cases[] = {
        {"two pairs", NumberColumn(u"X", {1, 2}), u"", "2"},
        {"empty", Column{u"X", {Cell::Empty(), Cell::Empty(), Cell::Empty()}}, u"", "0"},
        {"texts", TextColumn(u"X", {u"a", u"b", u"c"}), u"", "0"},
        {"filter selects nothing", NumberColumn(u"X", {1, 2, 3}), u"X>10", "0"},
    };
    for (const std::u16string keyword : {u"CORRELATION", u"RANKCORRELATION", u"CONCORDANCE", u"CVFROMDUPLICATES"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(Utf8(keyword) + ": " + c.what);
            ASSERT_TRUE(harness().BuildWorksheet({c.x, NumberColumn(u"Y", {4, 1, 3})}));
            std::vector<Parameter> line = {{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}};
            // The parameter is added only when there is a filter, so the other cases run as lines
            // without any FILTER.
            if (!c.filter.empty()) line.push_back({u"FILTER", c.filter});
            const CapturedPage& page = Line(keyword, line);
            ASSERT_NE(page.window, nullptr);
            EXPECT_FALSE(page.item.has_value());
            EXPECT_EQ(page.parsed.FindRow(u"Correlation coefficient r"), nullptr);
            // The count is looked for as the whole content of an element, with the tag brackets
            // around it, so that a 2 or 0 inside a longer number does not match.
            EXPECT_NE(page.html.find(std::string(">") + c.n + "<"), std::string::npos);
            if (!c.filter.empty()) {
                // The page has to repeat the filter so the reader sees why nothing was selected.
                // The greater-than sign is escaped in HTML, hence the entity in the search text.
                EXPECT_NE(page.html.find("X&gt;10"), std::string::npos);
            }
            harness().CloseResultsWindows();
        }
    }
}

// Both pages refuse the run and save no item, but they report differently. With X = 1, 2, 0, 4,
// -1, 6 the bad rows are 3 and 5: the Correlation page names 3 and must not mention 5, the
// Concordance page names both.
TEST_F(CorrelationRuns, ALogarithmOfANonPositiveValueNamesItsRow)
{
    // Rows 1..6; X is 0 on row 3 and -1 on row 5.
    ASSERT_TRUE(harness().BuildWorksheet(
        {NumberColumn(u"X", {1, 2, 0, 4, -1, 6}), NumberColumn(u"Y", {2, 1, 4, 3, 6, 5})}));
    const CapturedPage& page =
        Line(u"CORRELATION", {{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}, {u"LOGX", u"YES"}});
    ASSERT_NE(page.window, nullptr);
    EXPECT_FALSE(page.item.has_value());
    EXPECT_EQ(page.parsed.FindRow(u"Sample size"), nullptr);
    // Correlation stops at the first row; Concordance lists every row.
    EXPECT_NE(page.html.find(">3<"), std::string::npos);
    // The absence of row 5 is the actual check for stopping early; finding row 3 alone would also
    // hold for a page that lists both rows.
    EXPECT_EQ(page.html.find(">5<"), std::string::npos);
    harness().CloseResultsWindows();
    const CapturedPage& all =
        Line(u"CONCORDANCE", {{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}, {u"LOGX", u"YES"}, {u"LOGY", u"YES"}});
    ASSERT_NE(all.window, nullptr);
    EXPECT_FALSE(all.item.has_value());
    // The two rows must share one page. The count also shows that the capture starts afresh with
    // each run, because the Correlation page from above is no longer in it. LOGY adds no rows
    // here, as the Y values are all positive.
    EXPECT_EQ(capture.pages.size(), 1u);
    EXPECT_NE(all.html.find(">3<"), std::string::npos);
    EXPECT_NE(all.html.find(">5<"), std::string::npos);
}

// Follows one item through its life: created from the menu, run again unchanged, then run again
// with its dialog. The values of the log and the plain analysis differ (0.7832 against 0.9078), so
// each step shows which flag was really used.
TEST_F(CorrelationRuns, CorrelationFromTheMenuReRunAndChangedInTheDialog)
{
    ASSERT_TRUE(harness().BuildWorksheet(PairSheet()));
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_CORRELATION, IDD_VARS_CORRELATION, menu, [](HWND dialog) {
        // The dialog asks for Y in the first name field and X in the second, the reverse of the
        // script parameters used above. Exchanging them would leave r the same, but would put the
        // log on the wrong variable.
        SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"Y");
        SetDlgItemTextW(dialog, IDC_VARS_NAME_2, u"X");
        CheckDlgButton(dialog, IDC_VARS_BOX_7040, BST_CHECKED); // log Y
    });
    ReadMissedPages(menu);
    ASSERT_NE(menu.LastPage(), nullptr);
    const CapturedPage& page = *menu.LastPage();
    EXPECT_EQ(page.parsed.ValueOf(u"Correlation coefficient r"), Fmt(0.78318527182677378, 4));
    int32_t code = 0, title = 0;
    // Entry 0 of the recent commands must be the command that was just run from the menu.
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, static_cast<int32_t>(ID_STATISTICS_CORRELATION));
    ASSERT_TRUE(page.item.has_value());
    // Item and blob are copied because both re-runs start from them after the windows of the first
    // run are closed.
    const SavedAnalysis item = *page.item;
    const std::vector<uint8_t> blob = page.blob;
    EXPECT_EQ(blob[33093], 1);
    harness().CloseResultsWindows();

    RunCapture rerun;
    // With false as the third argument the item runs from its blob alone, without a dialog; with
    // true, as further down, its dialog opens first and needs answers.
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ReadMissedPages(rerun);
    ASSERT_NE(rerun.LastPage(), nullptr);
    EXPECT_EQ(rerun.LastPage()->parsed.ValueOf(u"Correlation coefficient r"), Fmt(0.78318527182677378, 4));
    harness().CloseResultsWindows();

    // The dialog of a re-run clears the log: the same item now holds it.
    RunCapture changed;
    // The answers are queued before the call because the dialog opens inside Rerun. Only the log
    // box is changed, so the names of the variables have to come from the saved item; the result
    // and the name Y - X at the end depend on that.
    QvAnswerDialog(IDD_VARS_CORRELATION);
    QvAnswerSetCheck(IDC_VARS_BOX_7040, BST_UNCHECKED);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(harness().Rerun(item, blob, true, changed));
    ReadMissedPages(changed);
    ASSERT_NE(changed.LastPage(), nullptr);
    EXPECT_EQ(changed.LastPage()->parsed.ValueOf(u"Correlation coefficient r"), Fmt(0.90778110168604997, 4));
    ASSERT_EQ(changed.LastPage()->blob.size(), 33112u);
    EXPECT_EQ(changed.LastPage()->blob[33093], 0);
    EXPECT_EQ(std::u16string(changed.LastPage()->item->name), u"Y - X");
}

// The link of every correlation report opens the scatter diagram's dialog
// filled in with the report's pair (Y first, as the dialog asks) and its
// log flags; Cancel there shows nothing.
std::u16string g_shownY, g_shownX;
// Kept at namespace level because the dialog callback is a plain function: it copies what it sees
// here, and the test compares it after the dialog has closed.
UINT g_shownLogY = 0;
// Called while the scatter dialog is open. It only reads the two name fields and the log box; the
// Cancel queued after it then closes the dialog.
void ReadScatterDialog(HWND dialog, void*)
{
    WCHAR text[kNameCapacity] = {};
    GetDlgItemTextW(dialog, IDC_VARS_NAME_1, text, kNameCapacity);
    g_shownY = text;
    GetDlgItemTextW(dialog, IDC_VARS_NAME_2, text, kNameCapacity);
    g_shownX = text;
    g_shownLogY = IsDlgButtonChecked(dialog, IDC_VARS_BOX_7040);
}

// Checks the same link from three different reports. Each one has to hand over its variables in a
// form the scatter diagram understands, although the procedures are separate.
TEST_F(CorrelationRuns, TheScatterLinkOpensTheDiagramsDialogFilledIn)
{
    ASSERT_TRUE(harness().BuildWorksheet(PairSheet()));
    for (const std::u16string keyword : {u"CORRELATION", u"RANKCORRELATION", u"CONCORDANCE"}) {
        SCOPED_TRACE(Utf8(keyword));
        const CapturedPage& page = Line(keyword, {{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}});
        ASSERT_NE(page.window, nullptr);
        ResultsWindowState* state = GetResultsWindowState(page.window);
        ASSERT_NE(state, nullptr);
        // The link reads its variables from an extra file that belongs to the results window.
        // Without a file name here the click would have nothing to fill the dialog with, so this
        // stops the test with a clearer message.
        ASSERT_NE(state->ExtraFile[1][0], 0) << "the link context was written";
        // Cleared for each report. If the dialog does not open, the names stay empty and the
        // comparison fails, instead of passing on what the previous report left.
        g_shownY.clear();
        g_shownX.clear();
        QvAnswerDialog(IDD_VARS_SCATTER);
        QvAnswerCall(ReadScatterDialog, nullptr);
        QvAnswerCancel();
        ClickPageLink(page, u"cmd:SCATTERPLOT");
        // Answers that the click did not use are dropped, so they cannot be taken by a dialog of
        // the next round.
        QvClearDialogAnswers();
        EXPECT_EQ(g_shownY, u"Y");
        EXPECT_EQ(g_shownX, u"X");
        EXPECT_EQ(g_shownLogY, static_cast<UINT>(BST_UNCHECKED));
        harness().CloseResultsWindows();
    }
}

// --- Rank correlation ---

TEST_F(CorrelationRuns, RankCorrelationWithBothCoefficients)
{
    ASSERT_TRUE(harness().BuildWorksheet(PairSheet()));
    const std::vector<Parameter> line = {{u"VARIABLEX", u"X"},
                                         {u"VARIABLEY", u"Y"},
                                         {u"RANKCOEFFICIENTS", u"BOTH"},
                                         {u"BOOTSTRAPLOOPS", u"600"},
                                         {u"RANDOMNRSEED", u"31"}};
    const CapturedPage& page = Line(u"RANKCORRELATION", line);
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    // The choices given on a script line are also remembered as settings: BOTH becomes 3, and the
    // loops and the seed replace the 500 and 978 from SetUp.
    EXPECT_EQ(*GetRankCorrelationSettings().coefficients, 3);
    EXPECT_EQ(GetRankCorrelationSettings().bootstrap[0], 600u);
    EXPECT_EQ(GetRankCorrelationSettings().bootstrap[1], 31u);
    // cor(rank(x), rank(y)); cor.test(x, y, method = "spearman", exact =
    // FALSE)$p.value; the interval as for Pearson on rho.
    EXPECT_EQ(p.ValueOf(u"Spearman's coefficient of rank correlation (rho)"), Fmt(0.90476190476190499, 3));
    EXPECT_EQ(p.ValueOf(u"95% confidence interval for rho"), Interval(0.55205162738928615, 0.98282477066385598, 3));
    // cor.test(x, y, method = "kendall", exact = FALSE, continuity = TRUE)
    EXPECT_EQ(p.ValueOf(u"Kendall's tau"), Fmt(0.7857142857142857, 3));
    // With both coefficients the page has two rows with this label, and a lookup by label cannot
    // tell them apart. They are collected in page order, Spearman's first and Kendall's second.
    std::vector<std::u16string> ps;
    for (const PageTable& table : p.tables)
        for (const auto& row : table.rows)
            if (row.size() > 1 && row[0] == u"Significance level") ps.push_back(row[1]);
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_EQ(ps[0], PText(0.0020082755054294543));
    EXPECT_EQ(ps[1], PText(0.0093747684594348863));
    // This interval comes from random resampling, so there is no value from R to compare with. The
    // test asks only that it exists and, further down, that the same seed repeats it exactly.
    const std::u16string tauInterval = p.ValueOf(u"95% confidence interval for taua");
    EXPECT_FALSE(tauInterval.empty());
    EXPECT_NE(page.html.find("600 replications, random-number seed 31"), std::string::npos);
    EXPECT_TRUE(p.HasLink(u"cmd:SCATTERPLOT"));
    ASSERT_EQ(page.blob.size(), 33112u);
    // The rank settings inside the blob: coefficients at 33048, loops at 33052, seed at 33056, and
    // at 33084 a version number that tells whether loops and seed are to be believed.
    EXPECT_EQ(BlobInt32(page.blob, 33048), 3);
    EXPECT_EQ(BlobInt32(page.blob, 33052), 600);
    EXPECT_EQ(BlobInt32(page.blob, 33056), 31);
    EXPECT_EQ(BlobInt32(page.blob, 33084), 2);
    const SavedAnalysis item = *page.item;
    std::vector<uint8_t> blob = page.blob;
    harness().CloseResultsWindows();

    // The same seed gives the same interval.
    const CapturedPage& again = Line(u"RANKCORRELATION", line);
    ASSERT_NE(again.window, nullptr);
    EXPECT_EQ(again.parsed.ValueOf(u"95% confidence interval for taua"), tauInterval);
    harness().CloseResultsWindows();

    // A blob from before the bootstrap settings re-runs with 500 and 978.
    for (int32_t version : {0, 1}) {
        SCOPED_TRACE(version);
        // Only the version is overwritten; the blob still holds 600 and 31, and the remembered
        // settings hold them too when the loop starts. The 500 and 978 expected below can
        // therefore come from neither and must be the defaults for old items. The choice of
        // coefficients is still read from the blob, as Kendall's tau appears.
        std::memcpy(&blob[33084], &version, 4);
        RunCapture rerun;
        ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
        ReadMissedPages(rerun);
        ASSERT_NE(rerun.LastPage(), nullptr);
        EXPECT_NE(rerun.LastPage()->html.find("500 replications, random-number seed 978"), std::string::npos);
        EXPECT_EQ(rerun.LastPage()->parsed.ValueOf(u"Kendall's tau"), Fmt(0.7857142857142857, 3));
        harness().CloseResultsWindows();
    }
}

// Unlike the Pearson report, which drops the row of r, this one keeps both coefficient rows and
// puts the reason in the value cell. No P rows follow, and the bootstrap note is missing because
// there is no tau to resample.
TEST_F(CorrelationRuns, RankCoefficientsWithoutSpreadAreWarnings)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {3, 3, 3, 3, 3}), NumberColumn(u"Y", {1, 4, 2, 5, 3})}));
    const CapturedPage& page = Line(
        u"RANKCORRELATION", {{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}, {u"RANKCOEFFICIENTS", u"BOTH"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    EXPECT_EQ(p.ValueOf(u"Sample size"), u"5");
    EXPECT_EQ(p.ValueOf(u"Spearman's coefficient of rank correlation (rho)"),
              u"rho cannot be computed because a variable does not vary");
    EXPECT_EQ(p.ValueOf(u"Kendall's tau"), u"tau cannot be computed because a variable does not vary");
    EXPECT_EQ(p.FindRow(u"Significance level"), nullptr);
    EXPECT_EQ(page.html.find("replications"), std::string::npos);
}

// 0 has neither the Spearman nor the Kendall bit set. The line gives no RANKCOEFFICIENTS, so the
// remembered 0 is what the procedure gets, and it must fall back to Spearman rather than print a
// report without a coefficient.
TEST_F(CorrelationRuns, AChoiceOfZeroRunsAsSpearman)
{
    ASSERT_TRUE(harness().BuildWorksheet(PairSheet()));
    *GetRankCorrelationSettings().coefficients = 0;
    const CapturedPage& page = Line(u"RANKCORRELATION", {{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}});
    ASSERT_NE(page.window, nullptr);
    EXPECT_EQ(page.parsed.ValueOf(u"Spearman's coefficient of rank correlation (rho)"), Fmt(0.90476190476190499, 3));
    EXPECT_EQ(page.parsed.FindRow(u"Kendall's tau"), nullptr);
}

TEST_F(CorrelationRuns, RankCorrelationFromTheMenu)
{
    ASSERT_TRUE(harness().BuildWorksheet(PairSheet()));
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_RANK_CORRELATION, IDD_VARS_RANK_CORRELATION, menu, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"Y");
        SetDlgItemTextW(dialog, IDC_VARS_NAME_2, u"X");
        // Box 7040 is Spearman in this dialog, while the same number is the log of Y in the
        // correlation dialog. What a box number means depends on the dialog it is in.
        CheckDlgButton(dialog, IDC_VARS_BOX_7040, BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_VARS_BOX_7041, BST_CHECKED); // Kendall only
    });
    ReadMissedPages(menu);
    ASSERT_NE(menu.LastPage(), nullptr);
    const ParsedPage& p = menu.LastPage()->parsed;
    EXPECT_EQ(p.FindRow(u"Spearman's coefficient of rank correlation (rho)"), nullptr);
    EXPECT_EQ(p.ValueOf(u"Kendall's tau"), Fmt(0.7857142857142857, 3));
    // SetUp left 1 here, so the 2 shows that the dialog's choice was stored. Loops and seed were
    // not touched in the dialog and stay at SetUp's 500 and 978.
    EXPECT_EQ(*GetRankCorrelationSettings().coefficients, 2);
    EXPECT_NE(menu.LastPage()->html.find("500 replications, random-number seed 978"), std::string::npos);
}

// A re-run through the dialog opens it with the item's coefficients and
// bootstrap settings and writes what was confirmed into the same item.
TEST_F(CorrelationRuns, RankCorrelationReRunsDialogWritesIntoTheItem)
{
    ASSERT_TRUE(harness().BuildWorksheet(PairSheet()));
    const CapturedPage& page = Line(u"RANKCORRELATION", {{u"VARIABLEX", u"X"},
                                                         {u"VARIABLEY", u"Y"},
                                                         {u"RANKCOEFFICIENTS", u"BOTH"},
                                                         {u"BOOTSTRAPLOOPS", u"600"},
                                                         {u"RANDOMNRSEED", u"31"}});
    ASSERT_TRUE(page.item.has_value());
    const SavedAnalysis item = *page.item;
    const std::vector<uint8_t> blob = page.blob;
    harness().CloseResultsWindows();
    // Other remembered settings, which the re-run must not take.
    *GetRankCorrelationSettings().coefficients = 2;
    // These differ from the item's 3, 600 and 31 in each value, so a re-run that took a remembered
    // setting by mistake would show up in the dialog or in the new blob.
    GetRankCorrelationSettings().bootstrap[0] = 500;
    GetRankCorrelationSettings().bootstrap[1] = 978;

    // Static because the lambda below captures nothing and can still reach a static variable. It
    // is set again on the next line since it keeps its value when the test is repeated in one
    // process.
    static bool bothShown = false;
    bothShown = false;
    QvAnswerDialog(IDD_VARS_RANK_CORRELATION);
    // The order of the answers matters: the state of both boxes is read first, and Kendall's box
    // is cleared after that. The other way round bothShown would be false.
    QvAnswerCall(
        [](HWND dialog, void*) {
            bothShown = IsDlgButtonChecked(dialog, IDC_VARS_BOX_7040) == BST_CHECKED &&
                        IsDlgButtonChecked(dialog, IDC_VARS_BOX_7041) == BST_CHECKED;
        },
        nullptr);
    QvAnswerSetCheck(IDC_VARS_BOX_7041, BST_UNCHECKED); // Spearman only
    QvAnswerPress(IDOK);
    RunCapture changed;
    ASSERT_TRUE(harness().Rerun(item, blob, true, changed));
    QvClearDialogAnswers();
    EXPECT_TRUE(bothShown);
    ReadMissedPages(changed);
    ASSERT_NE(changed.LastPage(), nullptr);
    const CapturedPage& rerun = *changed.LastPage();
    EXPECT_EQ(rerun.parsed.ValueOf(u"Spearman's coefficient of rank correlation (rho)"), Fmt(0.90476190476190499, 3));
    EXPECT_EQ(rerun.parsed.FindRow(u"Kendall's tau"), nullptr);
    ASSERT_EQ(rerun.blob.size(), 33112u);
    // The new choice replaces 3 by 1, while loops and seed keep the item's own values. The id
    // compared below shows that the item was updated in place and no second one was made.
    EXPECT_EQ(BlobInt32(rerun.blob, 33048), 1);
    EXPECT_EQ(BlobInt32(rerun.blob, 33052), 600);
    EXPECT_EQ(BlobInt32(rerun.blob, 33056), 31);
    EXPECT_EQ(BlobInt32(rerun.blob, 33084), 2);
    EXPECT_EQ(rerun.item->id, item.id);
}

// --- Concordance correlation ---

TEST_F(CorrelationRuns, ConcordanceEqualsLin)
{
    // The columns are tied together by rho_c = r * C_b; for the first case 0.90778 * 0.82308 =
    // 0.74718. For the shifted case the variance of X, divided by n, is 5.9444, so rho_c = 2 *
    // 5.9444 / (2 * 5.9444 + 25) = 0.3223: the points lie on a line, and the coefficient falls
    // only because of the distance of 5 between the means.
    const struct {
        const char* what;
        std::vector<double> x, y;
        double rhoC, low, high, r, cb; // kMissingReal: no row or an empty cell
    } cases[] = {
        // epiR::epi.ccc(x, y, ci = "z-transform"); r by cor, C_b = rho_c / r.
        {"pairs", kX, kY, 0.74717944494770638, 0.50033766112063027, 0.88169288223684528, 0.90778110168604997,
         0.82308327807215509},
        // Y = X + 5: r = 1, C_b = rho_c (Lin's limits written out).
        {"shifted", kX, {7.1, 4.6, 8.7, 6.2, 10.9, 3.2, 5.3, 9.4}, 0.32228660499474776, 0.058324125763406981,
         0.54412915517482907, 1.0, 0.32228660499474776},
        // y = x^2 on symmetric x: r = 0, rho_c = 0; no C_b and no interval.
        {"r zero", {-2, -1, 0, 1, 2}, {4, 1, 0, 1, 4}, 0.0, kMissingReal, kMissingReal, 0.0, kMissingReal},
        // Perfect agreement: no interval, the rest kept.
        {"equal", {1, 2, 3, 4}, {1, 2, 3, 4}, 1.0, kMissingReal, kMissingReal, 1.0, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", c.x), NumberColumn(u"Y", c.y)}));
        const CapturedPage& page = Line(u"CONCORDANCE", {{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}});
        ASSERT_NE(page.window, nullptr);
        const ParsedPage& p = page.parsed;
        EXPECT_EQ(p.ValueOf(u"Concordance Correlation Coefficient"), Fmt(c.rhoC, 4));
        // The marker for a missing value is compared exactly; it was put into the table as it is
        // and no arithmetic has touched it. A rho_c of 0 or 1 still has its own row, only the
        // interval is left out.
        if (c.low == kMissingReal)
            EXPECT_EQ(p.FindRow(u"95% CI"), nullptr);
        else
            EXPECT_EQ(p.ValueOf(u"95% CI"), Interval(c.low, c.high, 4));
        EXPECT_EQ(p.ValueOf(u"Pearson r (precision)"), Fmt(c.r, 4));
        // When r and rho_c are both 0, C_b would be 0 / 0, so the expected text is empty rather
        // than a number.
        EXPECT_EQ(p.ValueOf(u"Bias correction factor Cb (accuracy)"), c.cb == kMissingReal ? u"" : Fmt(c.cb, 4));
        EXPECT_TRUE(p.HasLink(u"cmd:SCATTERPLOT"));
        ASSERT_TRUE(page.item.has_value());
        EXPECT_EQ(page.item->typeId, kConcordanceCorrelationType);
        harness().CloseResultsWindows();
    }
}

// A variable without variance has no rho_c: the report shows the
// variables and n only, without footer or link.
TEST_F(CorrelationRuns, ConcordanceWithoutSpreadShowsTheCountOnly)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {1, 2, 3, 4}), NumberColumn(u"Y", {5, 5, 5, 5})}));
    const CapturedPage& page = Line(u"CONCORDANCE", {{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    EXPECT_EQ(p.ValueOf(u"Sample size"), u"4");
    EXPECT_EQ(p.FindRow(u"Concordance Correlation Coefficient"), nullptr);
    EXPECT_EQ(p.FindRow(u"Pearson r (precision)"), nullptr);
    EXPECT_FALSE(p.HasLink(u"cmd:SCATTERPLOT"));
}

TEST_F(CorrelationRuns, ConcordanceOfTheLogarithmsOfBoth)
{
    // Y is a linear function of X before the logarithm, 0.2 becoming 0.52 for example. After it
    // the relation is slightly curved, which is why r is 0.9941 and not 1. The added 0.3 and the
    // positive input keep both logarithms defined.
    std::vector<double> y;
    for (double v : kY) y.push_back(v * 1.1 + 0.3);
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kY), NumberColumn(u"Y", y)}));
    const CapturedPage& page = Line(
        u"CONCORDANCE", {{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}, {u"LOGX", u"YES"}, {u"LOGY", u"YES"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    // Lin's coefficient of log10(x) and log10(1.1 x + 0.3), written out in
    // r/correlation_procedures.R.
    EXPECT_EQ(p.ValueOf(u"Concordance Correlation Coefficient"), Fmt(0.8813404090189515, 4));
    EXPECT_EQ(p.ValueOf(u"95% CI"), Interval(0.69565882280435465, 0.95663312912281206, 4));
    EXPECT_EQ(p.ValueOf(u"Pearson r (precision)"), Fmt(0.9940777021066296, 4));
    EXPECT_EQ(p.ValueOf(u"Bias correction factor Cb (accuracy)"), Fmt(0.88659106541795729, 4));
    ASSERT_EQ(page.blob.size(), 33112u);
    EXPECT_EQ(page.blob[33092], 1);
    EXPECT_EQ(page.blob[33093], 1);
}

TEST_F(CorrelationRuns, ConcordanceFromTheMenuAndReRun)
{
    ASSERT_TRUE(harness().BuildWorksheet(PairSheet()));
    RunCapture menu;
    // Concordance shares its dialog with Correlation. Both log boxes are cleared explicitly, so
    // the result does not depend on how the dialog opens.
    harness().RunMenuCommand(ID_STATISTICS_CONCORDANCE_CORRELATION_COEFFICIENT, IDD_VARS_CORRELATION, menu,
                             [](HWND dialog) {
                                 SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"Y");
                                 SetDlgItemTextW(dialog, IDC_VARS_NAME_2, u"X");
                                 CheckDlgButton(dialog, IDC_VARS_BOX_7040, BST_UNCHECKED);
                                 CheckDlgButton(dialog, IDC_VARS_BOX_7041, BST_UNCHECKED);
                             });
    ReadMissedPages(menu);
    ASSERT_NE(menu.LastPage(), nullptr);
    EXPECT_EQ(menu.LastPage()->parsed.ValueOf(u"Concordance Correlation Coefficient"), Fmt(0.74717944494770638, 4));
    ASSERT_TRUE(menu.LastPage()->item.has_value());
    const SavedAnalysis item = *menu.LastPage()->item;
    const std::vector<uint8_t> blob = menu.LastPage()->blob;
    harness().CloseResultsWindows();
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ReadMissedPages(rerun);
    ASSERT_NE(rerun.LastPage(), nullptr);
    EXPECT_EQ(rerun.LastPage()->parsed.ValueOf(u"95% CI"), Interval(0.50033766112063027, 0.88169288223684528, 4));
}

// The dialog of a re-run takes the logarithm of Y: the same item keeps
// the flag and its name says so.
TEST_F(CorrelationRuns, ConcordanceReRunsDialogWritesIntoTheItem)
{
    ASSERT_TRUE(harness().BuildWorksheet(PairSheet()));
    const CapturedPage& page = Line(u"CONCORDANCE", {{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}});
    ASSERT_TRUE(page.item.has_value());
    const SavedAnalysis item = *page.item;
    const std::vector<uint8_t> blob = page.blob;
    harness().CloseResultsWindows();
    QvAnswerDialog(IDD_VARS_CORRELATION);
    // Only this box is answered; names and the other flag have to come from the item. That is why
    // byte 33092 is still 0 below while 33093 has become 1.
    QvAnswerSetCheck(IDC_VARS_BOX_7040, BST_CHECKED); // log Y
    QvAnswerPress(IDOK);
    RunCapture changed;
    ASSERT_TRUE(harness().Rerun(item, blob, true, changed));
    QvClearDialogAnswers();
    ReadMissedPages(changed);
    ASSERT_NE(changed.LastPage(), nullptr);
    const CapturedPage& rerun = *changed.LastPage();
    const ParsedPage& p = rerun.parsed;
    // Lin's coefficient of x and log10(y) with the 1.959964 point
    // (r/correlation_procedures.R); epiR::epi.ccc(x, log10(y)) agrees in
    // these digits.
    EXPECT_EQ(p.ValueOf(u"Concordance Correlation Coefficient"), Fmt(0.16805837099993867, 4));
    // The lower limit is just below zero, so this also checks that a negative limit is printed and
    // not cut off at 0.
    EXPECT_EQ(p.ValueOf(u"95% CI"), Interval(-0.00035319565236932956, 0.32719976512165477, 4));
    EXPECT_EQ(p.ValueOf(u"Pearson r (precision)"), Fmt(0.78318527182677378, 4));
    EXPECT_EQ(p.ValueOf(u"Bias correction factor Cb (accuracy)"), Fmt(0.21458316064593985, 4));
    ASSERT_EQ(rerun.blob.size(), 33112u);
    EXPECT_EQ(rerun.blob[33092], 0);
    EXPECT_EQ(rerun.blob[33093], 1);
    EXPECT_EQ(rerun.item->id, item.id);
    EXPECT_NE(std::u16string(rerun.item->name).find(u"(log)"), std::u16string::npos);
}

// The report language sets the tables' width (in 1/13 em): Rank
// correlation 510 in Spanish, else 480; Concordance 480 in Russian, else
// 440. Only the language's code counts, so its library need not exist.
TEST_F(CorrelationRuns, TheReportLanguageSetsTheTableWidths)
{
    ASSERT_TRUE(harness().BuildWorksheet(PairSheet()));
    // Finds the index of a language by its code, so the test does not depend on the order of the
    // list. It returns 0 when the code is not found; the checks for more than 1 catch that, and
    // also a match with language 1, which serves as the ordinary case.
    auto languageOf = [](const char16_t* wanted) {
        for (uint32_t index = 1; index <= 14; ++index) {
            WCHAR code[kLanguageCodeCapacity] = {};
            GetLanguageCode(index, WideSpan(code));
            if (std::u16string(code) == wanted) return static_cast<int32_t>(index);
        }
        return 0;
    };
    const int32_t spanish = languageOf(u"es"), russian = languageOf(u"ru");
    ASSERT_GT(spanish, 1);
    ASSERT_GT(russian, 1);
    const int32_t kept = ReportLanguage;
    const struct {
        const char16_t* keyword;
        int32_t language;
        const char* width;
    } cases[] = {
        {u"RANKCORRELATION", spanish, "width: 39em"}, {u"RANKCORRELATION", russian, "width: 36em"},
        {u"RANKCORRELATION", 1, "width: 36em"},       {u"CONCORDANCE", russian, "width: 36em"},
        {u"CONCORDANCE", spanish, "width: 33em"},     {u"CONCORDANCE", 1, "width: 33em"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.keyword) + " " + std::to_string(c.language));
        ReportLanguage = c.language;
        const CapturedPage& page = Line(c.keyword, {{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}});
        // The language is a global, so it is put back straight after the run. It has to happen
        // before the next ASSERT, which leaves the function on failure and would otherwise pass
        // the changed language on to later tests.
        ReportLanguage = kept;
        ASSERT_NE(page.window, nullptr);
        EXPECT_NE(page.html.find(c.width), std::string::npos);
        harness().CloseResultsWindows();
    }
}

// --- Coefficient of variation from duplicates ---

TEST_F(CorrelationRuns, CvFromDuplicatesByEachMethod)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", {10, 20, 30}), NumberColumn(u"B", {12, 18, 33})}));
    const struct {
        const char16_t* method;
        double cv, low, high; // kMissingReal: no interval row
        bool sdRow;
    } cases[] = {
        // r/correlation_procedures.R: the three methods in base R with
        // qt(0.975, n - 1).
        {u"0", 8.210979624684617, kMissingReal, kMissingReal, true},
        {u"1", 9.8958366541131539, -6.8901520096096398, 29.708029543276314, false},
        // The lower limit's radicand is negative: 0.
        {u"2", 9.4170482312861896, 0.0, 15.936206049706955, false},
        // A method byte past the three runs as the last.
        {u"5", 9.4170482312861896, 0.0, 15.936206049706955, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.method));
        const CapturedPage& page = Line(
            u"CVFROMDUPLICATES", {{u"VARIABLE1", u"A"}, {u"VARIABLE2", u"B"}, {u"CVFROMDUPLICATES", c.method}});
        ASSERT_NE(page.window, nullptr);
        const ParsedPage& p = page.parsed;
        EXPECT_EQ(p.ValueOf(u"Sample size"), u"3");
        EXPECT_EQ(p.ValueOf(u"Overall mean"), Fmt(20.5, 4));
        EXPECT_EQ(p.FindRow(u"Within-subject standard deviation") != nullptr, c.sdRow);
        if (c.sdRow) {
            EXPECT_EQ(p.ValueOf(u"Within-subject standard deviation"), Fmt(1.6832508230603465, 4));
        }
        EXPECT_EQ(p.ValueOf(u"Within-subject coefficient of variation a"), Fmt(c.cv, 4) + u"%");
        if (c.low == kMissingReal)
            EXPECT_EQ(p.FindRow(u"95% CI"), nullptr);
        else
            EXPECT_EQ(p.ValueOf(u"95% CI"), Interval(c.low, c.high, 4));
        ASSERT_EQ(page.blob.size(), 33112u);
        // The blob holds the method that was really run, so 5 is saved as 2 and a later re-run
        // meets a known method.
        EXPECT_EQ(BlobInt32(page.blob, 33048), c.method[0] == u'0' ? 0 : c.method[0] == u'1' ? 1 : 2);
        harness().CloseResultsWindows();
    }
    // The remembered setting, in contrast, keeps the number from the script line as it was given.
    EXPECT_EQ(*GetCvDuplicatesMethodSetting(), 5);
}

// Each sheet has four rows with one bad pair. The other three would be enough for a result, so the
// refusal is caused by the bad value and not by too few pairs; the procedure must not quietly skip
// row 2 and compute the rest.
TEST_F(CorrelationRuns, CvFromDuplicatesRefusesValuesItsMethodCannotTake)
{
    const struct {
        const char16_t* method;
        std::vector<double> a, b;
    } cases[] = {
        {u"1", {10, 0, 30, 4}, {12, 18, 33, 5}},  // a logarithm of 0 on row 2
        {u"2", {10, -7, 30, 4}, {12, 7, 33, 5}},  // a pair summing to 0 on row 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.method));
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", c.a), NumberColumn(u"B", c.b)}));
        const CapturedPage& page = Line(
            u"CVFROMDUPLICATES", {{u"VARIABLE1", u"A"}, {u"VARIABLE2", u"B"}, {u"CVFROMDUPLICATES", c.method}});
        ASSERT_NE(page.window, nullptr);
        EXPECT_FALSE(page.item.has_value());
        EXPECT_EQ(page.parsed.FindRow(u"Overall mean"), nullptr);
        // The page names both variables along with the row, so the user can find the cell.
        EXPECT_NE(page.html.find(">A<"), std::string::npos);
        EXPECT_NE(page.html.find(">B<"), std::string::npos);
        EXPECT_NE(page.html.find(">2<"), std::string::npos) << "names worksheet row 2";
        harness().CloseResultsWindows();
    }
}

TEST_F(CorrelationRuns, CvFromDuplicatesFromTheMenuAndReRun)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", {10, 20, 30}), NumberColumn(u"B", {12, 18, 33})}));
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_COEFFICIENT_OF_VARIATION_FROM_DUPLICATES, IDD_VARS_DUPLICATES_CV, menu,
                             [](HWND dialog) {
                                 SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"A");
                                 SetDlgItemTextW(dialog, IDC_VARS_NAME_2, u"B");
                                 // Each radio button is labelled with the method it runs.
                                 WCHAR label[64] = {};
                                 // The order of the buttons is not the order of the method
                                 // numbers: 7049 runs method 1, 7050 is labelled as the root mean
                                 // square and 7051 runs method 0. A label on the wrong button
                                 // would let the user pick one method and get another.
                                 GetDlgItemTextW(dialog, IDC_VARS_BOX_7049, label, 64);
                                 EXPECT_EQ(std::u16string(label), u"&Logarithmic");
                                 GetDlgItemTextW(dialog, IDC_VARS_BOX_7050, label, 64);
                                 EXPECT_EQ(std::u16string(label), u"&Root mean square");
                                 // The standard deviation of the differences.
                                 CheckRadioButton(dialog, IDC_VARS_BOX_7049, IDC_VARS_BOX_7051, IDC_VARS_BOX_7051);
                             });
    ReadMissedPages(menu);
    ASSERT_NE(menu.LastPage(), nullptr);
    EXPECT_EQ(menu.LastPage()->parsed.ValueOf(u"Within-subject coefficient of variation a"),
              Fmt(8.210979624684617, 4) + u"%");
    // SetUp left method 1, so the 0 shows that the choice of the third button was stored.
    EXPECT_EQ(*GetCvDuplicatesMethodSetting(), 0);
    ASSERT_TRUE(menu.LastPage()->item.has_value());
    const SavedAnalysis item = *menu.LastPage()->item;
    const std::vector<uint8_t> blob = menu.LastPage()->blob;
    harness().CloseResultsWindows();
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ReadMissedPages(rerun);
    ASSERT_NE(rerun.LastPage(), nullptr);
    EXPECT_EQ(rerun.LastPage()->parsed.ValueOf(u"Within-subject coefficient of variation a"),
              Fmt(8.210979624684617, 4) + u"%");
    harness().CloseResultsWindows();

    // The method chosen in the re-run's dialog (the logarithmic one, the
    // first radio button) is written into the item.
    RunCapture changed;
    QvAnswerDialog(IDD_VARS_DUPLICATES_CV);
    // The item opens with 7051 checked. It is cleared before 7049 is set, so that one button of
    // the group remains checked when OK reads them.
    QvAnswerSetCheck(IDC_VARS_BOX_7051, BST_UNCHECKED);
    QvAnswerSetCheck(IDC_VARS_BOX_7049, BST_CHECKED);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(harness().Rerun(item, blob, true, changed));
    ReadMissedPages(changed);
    ASSERT_NE(changed.LastPage(), nullptr);
    EXPECT_EQ(changed.LastPage()->parsed.ValueOf(u"Within-subject coefficient of variation a"),
              Fmt(9.8958366541131539, 4) + u"%");
    ASSERT_EQ(changed.LastPage()->blob.size(), 33112u);
    // Offset 33048 holds the method here and the choice of coefficients in a rank correlation
    // item; the meaning of these bytes depends on the type of the item.
    EXPECT_EQ(changed.LastPage()->blob[33048], 1);
}

} // namespace
