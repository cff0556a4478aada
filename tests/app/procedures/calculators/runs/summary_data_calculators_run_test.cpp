// The calculators on summary data run headless from their menu commands:
// the dialog answered by typing into its fields and pressing its buttons,
// the page of its report view read back and parsed. The numbers are R's
// (tests/app/procedures/calculators/r/summary_data_calculators.R), each
// cell in the page's digit rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/base/input_alerts.h"
#include "app/base/number_format.h"
#include "app/document/procedure_options.h"
#include "app/document/recent_commands.h"
#include "app/framework/dialog_report_view.h"
#include "app/framework/report_text.h"
#include "app/procedures/calculators/calculator_inputs.h"
#include "app/procedures/calculators/calculator_page.h"
#include "app/procedures/calculators/summary_data_dialog.h"
#include "app/shell/command_dispatcher.h"
#include "common/balloons.h"
#include "common/test_folder.h"
#include "lang/resource_ids.h"
#include "platform/common_dialogs.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;

CalculatorDialogRecord* Record(HWND dialog)
{
    return reinterpret_cast<CalculatorDialogRecord*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// The page the dialog's view shows now.
std::string PageHtml(HWND dialog)
{
    CalculatorDialogRecord* record = Record(dialog);
    if (!record || !record->view) return {};
    ResultsWindowState* view = DialogReportViewOf(record->view);
    if (!view) return {};
    return ReadPageFile(std::u16string(view->PagePath));
}

// The page's markup without the line breaks and the paragraphs the writer
// puts into every cell.
std::string Flat(std::string html)
{
    for (const char* drop : {"\r", "\n", "<p>", "</p>"})
        for (size_t at = html.find(drop); at != std::string::npos; at = html.find(drop)) html.erase(at, std::strlen(drop));
    return html;
}

void Type(HWND dialog, int32_t item, const std::u16string& text) { SetDlgItemTextW(dialog, item, text.c_str()); }
void Press(HWND dialog, int32_t id) { SendMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0); }
std::u16string TextOf(HWND dialog, int32_t item)
{
    WCHAR text[300] = {};
    GetDlgItemTextW(dialog, item, text, 300);
    return text;
}

// A number as the result rows write it: FormatSignificant with the
// decimals, trailing zeros removed when trim.
std::u16string Cell(double x, int32_t decimals, bool trim)
{
    WCHAR text[64] = {};
    FormatSignificant(x, decimals, WideSpan(text));
    if (trim) TrimTrailingZeros(WideSpan(text));
    return AsCell(text);
}
std::u16string IntervalCell(double low, double high, int32_t decimals)
{
    return Cell(low, decimals, true) + u" to " + Cell(high, decimals, true);
}

const int32_t kOneMeanItems[] = {IDC_CALC_FIELD_1, IDC_CALC_FIELD_2, IDC_CALC_FIELD_3, IDC_CALC_FIELD_4};
const int32_t kTwoMeansItems[] = {IDC_CALC_FIELD_1, IDC_CALC_FIELD_2, IDC_CALC_FIELD_3,
                                  IDC_CALC_FIELD_4, IDC_CALC_FIELD_5, IDC_CALC_FIELD_6};

class SummaryDataCalculators : public ProcedureTest
{
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        qvtest::DropBalloons();
    }
    void TearDown() override
    {
        qvtest::DropBalloons();
        QvClearDialogAnswers();
        ProcedureTest::TearDown();
    }
    // The calculator's menu command with the action inside its dialog,
    // then Close.
    void Open(uint32_t command, uint32_t templateId, const std::function<void(HWND)>& action)
    {
        RunCapture run;
        bool ran = false;
        harness().RunMenuCommand(
            command, templateId, run,
            [&](HWND dialog) {
                ran = true;
                action(dialog);
            },
            true);
        EXPECT_TRUE(ran) << "the dialog " << templateId << " did not open";
        EXPECT_TRUE(run.unansweredDialogs.empty());
    }
    // Typed into the fields in their order, then Calculate; the page parsed.
    template <size_t N>
    static ParsedPage Calculate(HWND dialog, const int32_t (&items)[N], const std::vector<std::u16string>& texts)
    {
        for (size_t i = 0; i < N && i < texts.size(); ++i) Type(dialog, items[i], texts[i]);
        Press(dialog, IDOK);
        return ParsePage(PageHtml(dialog));
    }
};

TEST_F(SummaryDataCalculators, OneMeanCellsEqualR)
{
    const struct {
        std::vector<std::u16string> typed; // mean, SD, n, test value
        int32_t decimals;
        double lower, upper, difference, t;
        int32_t df;
        double p;
    } cases[] = {
        // t.test(x, mu = 9), x with mean 10, SD 2, n 16: typed without
        // decimals, the results get one.
        {{u"10", u"2", u"16", u"9"}, 1, 8.9342752272201125, 11.065724772779888, 1, 2, 15, 0.063945007284720204},
        // mean 12.5, SD 3.25, n 30, mu 14: three decimals; |t|.
        {{u"12.5", u"3.25", u"30", u"14"},
         3, 11.286430055536176, 13.713569944463824, -1.5, 2.5279502654084589, 29, 0.017176434312301495},
        // n = 2: df 1.
        {{u"5", u"1", u"2", u"4"}, 1, -3.9846435320937585, 13.984643532093758, 1, 1.4142135623730943, 1,
         0.39182655203060729},
        // A formula counts 4 decimals: 5 in the results (mean 100, SD 15,
        // n 200, mu 97.5 typed as 195/2).
        {{u"100", u"15", u"200", u"195/2"},
         5, 97.908424233031596, 102.0915757669684, 2.5, 2.3570226039551585, 199, 0.019393255429515789},
        // n = 10.5: qt(0.975, 9) and 2 * pt(-abs(t), 9); the df row shows 9.
        {{u"10", u"2", u"10.5", u"9"}, 2, 8.6037662865579829, 11.396233713442017, 1, 1.6201851746019651, 9,
         0.1396441436194075},
    };
    for (const auto& c : cases) {
        Open(ID_TESTS_TEST_FOR_ONE_MEAN, IDD_CALC_ONE_MEAN, [&](HWND dialog) {
            const ParsedPage page = Calculate(dialog, kOneMeanItems, c.typed);
            const std::string at = Utf8(c.typed[0] + u"/" + c.typed[2]);
            EXPECT_EQ(page.ValueOf(u"95% CI of the mean"), IntervalCell(c.lower, c.upper, c.decimals)) << at;
            EXPECT_EQ(page.ValueOf(u"Difference"), Cell(c.difference, c.decimals, true)) << at;
            EXPECT_EQ(page.ValueOf(u"Degrees of freedom (DF)"), Cell(c.df, 0, false)) << at;
            EXPECT_EQ(page.ValueOf(u"Test statistic t"), Cell(c.t, 3, false)) << at;
            EXPECT_EQ(page.ValueOf(u"Significance level"), PValueCell(true, c.p)) << at;
            // The typed data, under the captions without mnemonic or colon.
            EXPECT_EQ(page.ValueOf(u"Sample mean"), c.typed[0]) << at;
            EXPECT_EQ(page.ValueOf(u"Test value"), c.typed[3]) << at;
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_CALC_REPORT)));
        });
    }
}

TEST_F(SummaryDataCalculators, TheEdgeCaseOfTheOneMeanTestReadsAsTheTableGivesIt)
{
    Open(ID_TESTS_TEST_FOR_ONE_MEAN, IDD_CALC_ONE_MEAN, [&](HWND dialog) {
        const ParsedPage page = Calculate(dialog, kOneMeanItems, {u"10", u"2", u"16", u"9"});
        EXPECT_EQ(page.ValueOf(u"95% CI of the mean"), u"8.9 to 11.1");
        EXPECT_EQ(page.ValueOf(u"Test statistic t"), u"2.000");
        EXPECT_EQ(page.ValueOf(u"Degrees of freedom (DF)"), u"15");
        EXPECT_EQ(page.ValueOf(u"Significance level"), u"P = 0.0639");
    });
}

TEST_F(SummaryDataCalculators, TwoMeansCellsEqualR)
{
    const struct {
        std::vector<std::u16string> typed; // mean, SD, n of sample 1, then of sample 2
        int32_t decimals;
        double difference, pooledSd, se, lower, upper, t;
        int32_t df;
        double p;
    } cases[] = {
        // t.test(y, x, var.equal = TRUE): sample 2 minus sample 1;
        // sp <- sqrt(((n1 - 1) * s1^2 + (n2 - 1) * s2^2) / (n1 + n2 - 2)),
        // se <- sp * sqrt(1 / n1 + 1 / n2).
        {{u"10", u"2", u"20", u"12", u"3", u"25"},
         1, 2, 2.6058967121546863, 0.78176901364640583, 0.42341252858126283, 3.5765874714187369, 2.5583004251746919,
         43, 0.014123664883800902},
        // The samples exchanged: the signs of d, t and the interval turn.
        {{u"12", u"3", u"25", u"10", u"2", u"20"},
         1, -2, 2.6058967121546863, 0.78176901364640583, -3.5765874714187369, -0.42341252858126283,
         -2.5583004251746919, 43, 0.014123664883800902},
        {{u"5.5", u"1.2", u"8", u"4.25", u"0.9", u"11"},
         3, -1.25, 1.034123669928255, 0.48051609954832286, -2.2638003522267565, -0.23619964777324398,
         -2.6013696547836367, 17, 0.018627214300323762},
    };
    for (const auto& c : cases) {
        Open(ID_TESTS_COMPARISON_OF_MEANS, IDD_CALC_MEAN_COMPARISON, [&](HWND dialog) {
            const ParsedPage page = Calculate(dialog, kTwoMeansItems, c.typed);
            const std::string at = Utf8(c.typed[0] + u"/" + c.typed[3]);
            EXPECT_EQ(page.ValueOf(u"Difference"), Cell(c.difference, c.decimals, true)) << at;
            EXPECT_EQ(page.ValueOf(u"Pooled standard deviation"), Cell(c.pooledSd, c.decimals, true)) << at;
            EXPECT_EQ(page.ValueOf(u"Standard error"), Cell(c.se, c.decimals, true)) << at;
            EXPECT_EQ(page.ValueOf(u"95% confidence interval"), IntervalCell(c.lower, c.upper, c.decimals)) << at;
            EXPECT_EQ(page.ValueOf(u"Test statistic t"), Cell(c.t, 3, false)) << at;
            EXPECT_EQ(page.ValueOf(u"Degrees of freedom (DF)"), Cell(c.df, 0, false)) << at;
            EXPECT_EQ(page.ValueOf(u"Significance level"), PValueCell(true, c.p)) << at;
        });
    }
    // The edge case as the table gives it.
    Open(ID_TESTS_COMPARISON_OF_MEANS, IDD_CALC_MEAN_COMPARISON, [&](HWND dialog) {
        const ParsedPage page = Calculate(dialog, kTwoMeansItems, {u"10", u"2", u"20", u"12", u"3", u"25"});
        EXPECT_EQ(page.ValueOf(u"Test statistic t"), u"2.558");
        EXPECT_EQ(page.ValueOf(u"Significance level"), u"P = 0.0141");
    });
}

// Each refused input: the item's alert at the item, the view left empty
// and disabled, nothing computed; the remembered block changes all the
// same.
TEST_F(SummaryDataCalculators, RefusedInputsAlertOnTheirItemAndComputeNothing)
{
    const struct {
        uint32_t command;
        uint32_t templateId;
        std::vector<std::u16string> typed;
        int32_t item;
        int32_t alert;
    } cases[] = {
        {ID_TESTS_TEST_FOR_ONE_MEAN, IDD_CALC_ONE_MEAN, {u"", u"2", u"16", u"9"}, IDC_CALC_FIELD_1, 220},
        {ID_TESTS_TEST_FOR_ONE_MEAN, IDD_CALC_ONE_MEAN, {u"10", u"two", u"16", u"9"}, IDC_CALC_FIELD_2, 221},
        {ID_TESTS_TEST_FOR_ONE_MEAN, IDD_CALC_ONE_MEAN, {u"10", u"2", u"", u"9"}, IDC_CALC_FIELD_3, 232},
        {ID_TESTS_TEST_FOR_ONE_MEAN, IDD_CALC_ONE_MEAN, {u"10", u"2", u"16", u"x"}, IDC_CALC_FIELD_4, 222},
        {ID_TESTS_TEST_FOR_ONE_MEAN, IDD_CALC_ONE_MEAN, {u"1e999", u"2", u"16", u"9"}, IDC_CALC_FIELD_1, 220},
        {ID_TESTS_TEST_FOR_ONE_MEAN,
         IDD_CALC_ONE_MEAN,
         {u"1.7976931348623157e308", u"2", u"16", u"9"},
         IDC_CALC_FIELD_1,
         220},
        {ID_TESTS_TEST_FOR_ONE_MEAN, IDD_CALC_ONE_MEAN, {u"10", u"0", u"16", u"9"}, IDC_CALC_FIELD_2, 226},
        {ID_TESTS_TEST_FOR_ONE_MEAN, IDD_CALC_ONE_MEAN, {u"10", u"-2", u"16", u"9"}, IDC_CALC_FIELD_2, 226},
        {ID_TESTS_TEST_FOR_ONE_MEAN, IDD_CALC_ONE_MEAN, {u"10", u"2", u"1", u"9"}, IDC_CALC_FIELD_3, 233},
        {ID_TESTS_TEST_FOR_ONE_MEAN, IDD_CALC_ONE_MEAN, {u"10", u"2", u"0", u"9"}, IDC_CALC_FIELD_3, 233},
        {ID_TESTS_TEST_FOR_ONE_MEAN, IDD_CALC_ONE_MEAN, {u"10", u"2", u"-4", u"9"}, IDC_CALC_FIELD_3, 233},
        {ID_TESTS_COMPARISON_OF_MEANS,
         IDD_CALC_MEAN_COMPARISON,
         {u"10", u"2", u"20", u"", u"3", u"25"},
         IDC_CALC_FIELD_4,
         220},
        {ID_TESTS_COMPARISON_OF_MEANS,
         IDD_CALC_MEAN_COMPARISON,
         {u"10", u"2", u"20", u"12", u"0", u"25"},
         IDC_CALC_FIELD_5,
         226},
        {ID_TESTS_COMPARISON_OF_MEANS,
         IDD_CALC_MEAN_COMPARISON,
         {u"10", u"2", u"1", u"12", u"3", u"25"},
         IDC_CALC_FIELD_3,
         233},
        {ID_TESTS_COMPARISON_OF_MEANS,
         IDD_CALC_MEAN_COMPARISON,
         {u"10", u"2", u"20", u"12", u"3", u"1"},
         IDC_CALC_FIELD_6,
         233},
    };
    for (const auto& c : cases) {
        SetOptionInt(ProcedureOptions, 4870, -1);
        Open(c.command, c.templateId, [&](HWND dialog) {
            const std::string at = Utf8(c.typed[0] + u"/" + c.typed[1] + u"/" + c.typed[2]);
            const ParsedPage page = c.typed.size() == 4 ? Calculate(dialog, kOneMeanItems, c.typed)
                                                        : Calculate(dialog, kTwoMeansItems, c.typed);
            const qvtest::SeenBalloon seen =
                qvtest::TakeBalloon([&] { AlertDialogItem(dialog, c.item, c.alert, c.item); });
            EXPECT_TRUE(seen.shown) << at;
            EXPECT_TRUE(seen.matches) << at << ": another alert or another item";
            EXPECT_EQ(GetFocus(), GetDlgItem(dialog, c.item)) << at;
            EXPECT_TRUE(page.tables.empty()) << at << "\n" << page.CellsText();
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_CALC_REPORT))) << at;
        });
        EXPECT_EQ(GetOptionByte(ProcedureOptions, 4860), 1);
        EXPECT_EQ(GetOptionInt(ProcedureOptions, 4870), c.typed.size() == 4 ? 0 : 1);
    }
}

TEST_F(SummaryDataCalculators, TheHiddenSectionsAndTheCommentAreInThePage)
{
    Open(ID_TESTS_COMPARISON_OF_MEANS, IDD_CALC_MEAN_COMPARISON, [&](HWND dialog) {
        Type(dialog, IDC_CALC_COMMENT, u"A & B: 3 < 4:\r\nsecond line\r\nthird");
        Calculate(dialog, kTwoMeansItems, {u"10", u"2", u"20", u"12", u"3", u"25"});
        const std::string html = Flat(PageHtml(dialog));
        // The Data section hides its heading and its table; the Results
        // section only its heading.
        EXPECT_NE(html.find("<div class='screenhidden'><h2>Data</h2><table class='ftests' "
                            "style='margin-bottom:12px'>"),
                  std::string::npos)
            << html;
        EXPECT_NE(html.find("<div class='screenhidden'><h2>Results</h2></div><table class='ftests' "
                            "style='margin-bottom:12px'>"),
                  std::string::npos);
        EXPECT_NE(html.find("<div class='screenhidden'><h2>Comment</h2>"), std::string::npos);
        const ParsedPage page = ParsePage(html);
        // The group captions head the Data rows, in bold.
        ASSERT_NE(page.FindRow(u"Sample 1"), nullptr);
        EXPECT_EQ(page.FindRow(u"Sample 1")->size(), 1u);
        EXPECT_NE(html.find("<b><span class='normal'>Sample&nbsp;2</span></b>"), std::string::npos);
        // The comment as typed, its lines in one cell.
        bool found = false;
        for (const PageTable& table : page.tables)
            for (const auto& row : table.rows)
                if (!row.empty() && row[0] == u"A & B: 3 < 4:second linethird") found = true;
        EXPECT_TRUE(found) << page.CellsText();
        EXPECT_NE(html.find("A &amp; B: 3 &lt; 4:</span><br>"), std::string::npos);
        EXPECT_NE(html.find("third</span><br></td></tr></table></div>"), std::string::npos);
    });
    // An empty comment: no Comment section.
    Open(ID_TESTS_COMPARISON_OF_MEANS, IDD_CALC_MEAN_COMPARISON, [&](HWND dialog) {
        Calculate(dialog, kTwoMeansItems, {u"10", u"2", u"20", u"12", u"3", u"25"});
        EXPECT_EQ(PageHtml(dialog).find("<h2>Comment</h2>"), std::string::npos);
    });
}

// The row forms no kind of this dialog writes yet, written into the open
// dialog's page over its own items: the 2x2 table with and without totals,
// the option section's three answers, a unit interval.
TEST_F(SummaryDataCalculators, TheTableOptionAndUnitRowsHaveTheirMarkup)
{
    Open(ID_TESTS_COMPARISON_OF_MEANS, IDD_CALC_MEAN_COMPARISON, [&](HWND dialog) {
        CalculatorDialogRecord* record = Record(dialog);
        ASSERT_NE(record, nullptr);
        const int32_t items[] = {IDC_CALC_FIELD_1, IDC_CALC_FIELD_2, IDC_CALC_FIELD_3, IDC_CALC_FIELD_4,
                                 IDC_CALC_FIELD_5, IDC_CALC_FIELD_6, IDC_CALC_COMMENT};
        const char16_t* texts[] = {u"a", u"b", u"1", u"2", u"3", u"4", u"T"};
        for (size_t i = 0; i < 7; ++i) Type(dialog, items[i], texts[i]);
        ASSERT_TRUE(StartSummaryDataPage(dialog, *record));
        BeginCalculatorSection(CalculatorSection::Table);
        const DialogItemTable plain{IDC_CALC_FIELD_1, IDC_CALC_FIELD_2, IDC_CALC_FIELD_1, IDC_CALC_FIELD_2,
                                    IDC_CALC_FIELD_3, IDC_CALC_FIELD_4, IDC_CALC_FIELD_5, IDC_CALC_FIELD_6,
                                    0, 0, 0, 0};
        WriteDialogItemTable(dialog, plain);
        EndCalculatorSection(CalculatorSection::Table);
        BeginCalculatorSection(CalculatorSection::Table);
        DialogItemTable totals = plain;
        totals.colTotal1 = IDC_CALC_COMMENT;
        totals.colTotal2 = IDC_CALC_COMMENT;
        totals.rowTotal1 = IDC_CALC_COMMENT;
        totals.rowTotal2 = IDC_CALC_COMMENT;
        WriteDialogItemTable(dialog, totals);
        EndCalculatorSection(CalculatorSection::Table);
        // The check box of the options: a caption the dialog has.
        CheckDlgButton(dialog, IDC_CALC_LABEL_1, BST_UNCHECKED);
        WriteCalculatorOptionSection(dialog, IDC_CALC_LABEL_1, 0, 0);
        BeginCalculatorSection(CalculatorSection::Results);
        WriteCalculatorIntervalRow(IDS_CALC_MEAN_CI, 12.5, 37.25, 2, WideView(u"%"));
        EndCalculatorSection(CalculatorSection::Results);
        LoadDialogReportView(DialogReportViewOf(record->view));
        const std::string html = Flat(PageHtml(dialog));
        // The corner and margin cells hold the entity as written, without
        // its semicolon (the HTML parser of the tests leaves it as text).
        EXPECT_NE(html.find("<div class='screenhidden'><h2>Table</h2></div><table class='bordered' "
                            "style='margin-bottom:12px'><tr><td class='l'>&nbsp</td><th scope='col' class='c'>"),
                  std::string::npos)
            << html;
        const ParsedPage page = ParsePage(html);
        ASSERT_GE(page.tables.size(), 4u) << page.CellsText();
        const auto& plainRows = page.tables[0].rows;
        ASSERT_EQ(plainRows.size(), 3u);
        EXPECT_EQ(plainRows[0], (std::vector<std::u16string>{u"&nbsp", u"a", u"b"}));
        EXPECT_EQ(plainRows[1], (std::vector<std::u16string>{u"a", u"1", u"2"}));
        EXPECT_EQ(plainRows[2], (std::vector<std::u16string>{u"b", u"3", u"4"}));
        const auto& totalRows = page.tables[1].rows;
        ASSERT_EQ(totalRows.size(), 4u);
        EXPECT_EQ(totalRows[1], (std::vector<std::u16string>{u"a", u"1", u"2", u"T"}));
        EXPECT_EQ(totalRows[3], (std::vector<std::u16string>{u"&nbsp", u"T", u"T", u"&nbsp"}));
        EXPECT_EQ(page.tables[2].rows[0], (std::vector<std::u16string>{u"Mean", u"No"}));
        EXPECT_EQ(page.ValueOf(u"95% CI of the mean"), u"12.5% to 37.25%");
    });
}

TEST_F(SummaryDataCalculators, ClearEmptiesTheFieldsTheCommentAndThePage)
{
    Open(ID_TESTS_COMPARISON_OF_MEANS, IDD_CALC_MEAN_COMPARISON, [&](HWND dialog) {
        Type(dialog, IDC_CALC_COMMENT, u"note");
        ASSERT_FALSE(Calculate(dialog, kTwoMeansItems, {u"10", u"2", u"20", u"12", u"3", u"25"}).tables.empty());
        Press(dialog, IDC_CALC_CLEAR);
        for (int32_t item : kTwoMeansItems) EXPECT_EQ(TextOf(dialog, item), u"") << item;
        EXPECT_EQ(TextOf(dialog, IDC_CALC_COMMENT), u"");
        EXPECT_TRUE(ParsePage(PageHtml(dialog)).tables.empty());
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_CALC_REPORT)));
    });
}

TEST_F(SummaryDataCalculators, ThePageIsSavedAsAWebPageAndAsAPageForWord)
{
    const struct {
        int32_t filterItem;
        const char* name;
        const char* shown;
    } cases[] = {
        {2, "calculator page.html", ".screenhidden { display: none; }"},
        {0, "calculator page.doc", ".screenhidden { display: block; }"},
    };
    for (const auto& c : cases) {
        const std::string target = qvtest::ConfigFolder() + "/" + c.name;
        std::filesystem::remove(target);
        Open(ID_TESTS_COMPARISON_OF_MEANS, IDD_CALC_MEAN_COMPARISON, [&](HWND dialog) {
            for (size_t i = 0; i < 6; ++i) Type(dialog, kTwoMeansItems[i], std::vector<std::u16string>{u"10", u"2", u"20", u"12", u"3", u"25"}[i]);
            QvAnswerDialog(QV_DIALOG_SAVE_FILE);
            QvAnswerSetText(edt1, FromUtf8(target).c_str());
            QvAnswerChooseItem(cmb1, c.filterItem);
            QvAnswerPress(IDOK);
            // The frame's Save command recomputes the page first.
            SendMessageW(dialog, WM_COMMAND, 1798, 0);
        });
        std::ifstream in(target, std::ios::binary);
        ASSERT_TRUE(in.good()) << target;
        const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(saved.find(c.shown), std::string::npos) << c.name;
        EXPECT_NE(saved.find("<h2>Data</h2>"), std::string::npos);
        EXPECT_NE(saved.find("2.558"), std::string::npos);
    }
    // Invalid inputs save nothing: no file dialog opens.
    Open(ID_TESTS_COMPARISON_OF_MEANS, IDD_CALC_MEAN_COMPARISON, [&](HWND dialog) {
        QvAnswerDialog(QV_DIALOG_SAVE_FILE);
        QvAnswerCancel();
        const UINT pending = QvPendingDialogAnswers();
        SendMessageW(dialog, WM_COMMAND, 1798, 0);
        EXPECT_EQ(QvPendingDialogAnswers(), pending) << "the save dialog opened for invalid inputs";
        qvtest::DropBalloons();
    });
}

TEST_F(SummaryDataCalculators, PrintWaitsForItsTimerAndASecondPressIsTheSamePrint)
{
    Open(ID_TESTS_TEST_FOR_ONE_MEAN, IDD_CALC_ONE_MEAN, [&](HWND dialog) {
        CalculatorDialogRecord* record = Record(dialog);
        ASSERT_NE(record, nullptr);
        Press(dialog, IDC_DIALOG_PRINT);
        EXPECT_EQ(record->printTimer, 0u) << "a print started for invalid inputs";
        qvtest::DropBalloons();
        for (size_t i = 0; i < 4; ++i) Type(dialog, kOneMeanItems[i], std::vector<std::u16string>{u"10", u"2", u"16", u"9"}[i]);
        Press(dialog, IDC_DIALOG_PRINT);
        const UINT_PTR timer = record->printTimer;
        EXPECT_NE(timer, 0u);
        Press(dialog, IDC_DIALOG_PRINT);
        SendMessageW(dialog, 32770, 1801, 0);
        EXPECT_EQ(record->printTimer, timer);
        // The timer's tick prints once (its print dialog, cancelled) and
        // clears it.
        QvAnswerDialog(QV_DIALOG_PRINT);
        QvAnswerCancel();
        const UINT pending = QvPendingDialogAnswers();
        SendMessageW(dialog, WM_TIMER, kSummaryDataPrintTimer, 0);
        EXPECT_EQ(QvPendingDialogAnswers(), pending - 1) << "no print";
        EXPECT_EQ(record->printTimer, 0u);
        // A print pending when the dialog closes goes with it.
        Press(dialog, IDC_DIALOG_PRINT);
        EXPECT_NE(record->printTimer, 0u);
    });
}

// Calculate files the command as a recent one; run again from there the
// dialog opens with the last inputs of its own kind only.
TEST_F(SummaryDataCalculators, TheRecentCommandRestoresTheInputsOfItsOwnKind)
{
    ClearRecentCommands();
    Open(ID_TESTS_TEST_FOR_ONE_MEAN, IDD_CALC_ONE_MEAN, [&](HWND dialog) {
        Calculate(dialog, kOneMeanItems, {u"10.25", u"2", u"16", u"9"});
    });
    int32_t code = 0, title = 0;
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, static_cast<int32_t>(ID_TESTS_TEST_FOR_ONE_MEAN));
    // The block in the procedure options, by its stream tags.
    EXPECT_EQ(GetOptionByte(ProcedureOptions, 4860), 1);
    EXPECT_EQ(GetOptionInt(ProcedureOptions, 4870), 0);
    EXPECT_EQ(GetOptionReal(ProcedureOptions, 4890), 10.25); // ValueA, the mean
    EXPECT_EQ(GetOptionReal(ProcedureOptions, 4900), 9.0);   // ValueB, the test value
    EXPECT_EQ(GetOptionReal(ProcedureOptions, 4910), 2.0);   // ValueC, the SD
    EXPECT_EQ(GetOptionReal(ProcedureOptions, 4930), 16.0);  // ValueE, the size

    Open(kRepeatLastCommand, IDD_CALC_ONE_MEAN, [&](HWND dialog) {
        EXPECT_EQ(TextOf(dialog, IDC_CALC_FIELD_1), u"10.25");
        EXPECT_EQ(TextOf(dialog, IDC_CALC_FIELD_2), u"2");
        EXPECT_EQ(TextOf(dialog, IDC_CALC_FIELD_3), u"16");
        EXPECT_EQ(TextOf(dialog, IDC_CALC_FIELD_4), u"9");
    });
    // Chosen from the menu, not as a recent command: empty.
    Open(ID_TESTS_TEST_FOR_ONE_MEAN, IDD_CALC_ONE_MEAN,
         [&](HWND dialog) { EXPECT_EQ(TextOf(dialog, IDC_CALC_FIELD_1), u""); });

    // The two-means calculator after it: its own inputs, not the one mean's.
    Open(ID_TESTS_COMPARISON_OF_MEANS, IDD_CALC_MEAN_COMPARISON, [&](HWND dialog) {
        Calculate(dialog, kTwoMeansItems, {u"10", u"2", u"20", u"12", u"3", u"25"});
    });
    Open(kRepeatLastCommand, IDD_CALC_MEAN_COMPARISON, [&](HWND dialog) {
        const char16_t* expected[] = {u"10", u"2", u"20", u"12", u"3", u"25"};
        for (size_t i = 0; i < 6; ++i) EXPECT_EQ(TextOf(dialog, kTwoMeansItems[i]), expected[i]) << i;
    });
    // Kind 18 puts its four fields back as the two-sample kinds do.
    Open(ID_TESTS_COMPARISON_OF_MEANS, IDD_CALC_MEAN_COMPARISON, [&](HWND dialog) {
        RestoreSummaryDataInputs(dialog, 18);
        EXPECT_EQ(TextOf(dialog, IDC_CALC_FIELD_1), u"10");
        EXPECT_EQ(TextOf(dialog, IDC_CALC_FIELD_3), u"20");
        EXPECT_EQ(TextOf(dialog, IDC_CALC_FIELD_4), u"12");
        EXPECT_EQ(TextOf(dialog, IDC_CALC_FIELD_6), u"25");
        EXPECT_EQ(TextOf(dialog, IDC_CALC_FIELD_2), u"") << "not a field of kind 18";
    });
}

const int32_t kTwoSampleItems[] = {IDC_CALC_FIELD_1, IDC_CALC_FIELD_3, IDC_CALC_FIELD_4, IDC_CALC_FIELD_6};

// The comparisons of two correlation coefficients, two standard deviations
// and two coefficients of variation from their menu commands: the result
// cells (r/summary_data_calculators.R: corr(), sds(), cvs()), the typed data
// in the typed order, each refusal on its item, and the recent command
// putting each kind's own four fields back.
TEST_F(SummaryDataCalculators, TheTwoSampleComparisonsOfCoefficientsAndSpreads)
{
    const struct {
        uint32_t command;
        uint32_t templateId;
        std::vector<std::u16string> typed;
        const char16_t* label;
        std::u16string statistic;
        std::u16string p;
    } cases[] = {
        // 1.1513 log10((1 + r) / (1 - r)): z 1.7590, P 0.0786; exchanged: -1.7590.
        {ID_TESTS_COMPARISON_OF_CORRELATION_COEFFICIENTS, IDD_CALC_CORRELATION_COMPARISON,
         {u"0.5", u"50", u"0.2", u"60"}, u"z statistic", u"1.7590", PValueCell(true, 0.078576046901604288)},
        {ID_TESTS_COMPARISON_OF_CORRELATION_COEFFICIENTS, IDD_CALC_CORRELATION_COMPARISON,
         {u"0.2", u"60", u"0.5", u"50"}, u"z statistic", u"-1.7590", PValueCell(true, 0.078576046901604288)},
        // var.test: F 2.25 on 19 and 24 df, P 0.062 in three digits; exchanged alike.
        {ID_TESTS_COMPARISON_OF_STANDARD_DEVIATIONS, IDD_CALC_SD_COMPARISON, {u"3", u"20", u"2", u"25"},
         u"F statistic", u"2.2500", u"P = 0.062"},
        {ID_TESTS_COMPARISON_OF_STANDARD_DEVIATIONS, IDD_CALC_SD_COMPARISON, {u"2", u"25", u"3", u"20"},
         u"F statistic", u"2.2500", u"P = 0.062"},
        {ID_TESTS_COMPARISON_OF_STANDARD_DEVIATIONS, IDD_CALC_SD_COMPARISON, {u"2", u"10", u"2", u"10"},
         u"F statistic", u"1.0000", u"P = 1.000"},
        // A size of 2.9 has 1 degree of freedom: pf(2.25, 1, 11).
        {ID_TESTS_COMPARISON_OF_STANDARD_DEVIATIONS, IDD_CALC_SD_COMPARISON, {u"1.5", u"2.9", u"1", u"12"},
         u"F statistic", u"2.2500", u"P = 0.324"},
        // Forkman's F 3.8877 with 29 and 19 df, P 0.0031; exchanged alike.
        {ID_TESTS_COMPARISON_OF_COEFFICIENTS_OF_VARIATION, IDD_CALC_CV_COMPARISON, {u"20", u"30", u"10", u"20"},
         u"F statistic", u"3.8877", PValueCell(true, 0.0031254580472668465)},
        {ID_TESTS_COMPARISON_OF_COEFFICIENTS_OF_VARIATION, IDD_CALC_CV_COMPARISON, {u"10", u"20", u"20", u"30"},
         u"F statistic", u"3.8877", PValueCell(true, 0.0031254580472668465)},
    };
    for (const auto& c : cases) {
        Open(c.command, c.templateId, [&](HWND dialog) {
            const std::string at = Utf8(c.typed[0] + u"/" + c.typed[1] + u"/" + c.typed[2] + u"/" + c.typed[3]);
            const ParsedPage page = Calculate(dialog, kTwoSampleItems, c.typed);
            EXPECT_EQ(page.ValueOf(c.label), c.statistic) << at << "\n" << page.CellsText();
            EXPECT_EQ(page.ValueOf(u"Significance level"), c.p) << at;
            EXPECT_EQ(page.ValueOf(u"Sample size"), c.typed[1]) << at;
        });
    }

    const struct {
        uint32_t command;
        uint32_t templateId;
        std::vector<std::u16string> typed;
        int32_t item;
        int32_t alert;
    } refused[] = {
        {ID_TESTS_COMPARISON_OF_CORRELATION_COEFFICIENTS, IDD_CALC_CORRELATION_COMPARISON,
         {u"1", u"50", u"0.2", u"60"}, IDC_CALC_FIELD_1, 235},
        {ID_TESTS_COMPARISON_OF_CORRELATION_COEFFICIENTS, IDD_CALC_CORRELATION_COMPARISON,
         {u"0.5", u"3", u"0.2", u"60"}, IDC_CALC_FIELD_3, 248},
        {ID_TESTS_COMPARISON_OF_CORRELATION_COEFFICIENTS, IDD_CALC_CORRELATION_COMPARISON,
         {u"0.5", u"50", u"-1", u"60"}, IDC_CALC_FIELD_4, 235},
        {ID_TESTS_COMPARISON_OF_STANDARD_DEVIATIONS, IDD_CALC_SD_COMPARISON, {u"0", u"20", u"2", u"25"},
         IDC_CALC_FIELD_1, 226},
        // The degrees of freedom come from the whole part: 1.5 is refused.
        {ID_TESTS_COMPARISON_OF_STANDARD_DEVIATIONS, IDD_CALC_SD_COMPARISON, {u"3", u"1.5", u"2", u"25"},
         IDC_CALC_FIELD_3, 233},
        {ID_TESTS_COMPARISON_OF_STANDARD_DEVIATIONS, IDD_CALC_SD_COMPARISON, {u"3", u"20", u"2", u"1"},
         IDC_CALC_FIELD_6, 233},
        {ID_TESTS_COMPARISON_OF_COEFFICIENTS_OF_VARIATION, IDD_CALC_CV_COMPARISON, {u"0", u"30", u"10", u"20"},
         IDC_CALC_FIELD_1, 942},
        {ID_TESTS_COMPARISON_OF_COEFFICIENTS_OF_VARIATION, IDD_CALC_CV_COMPARISON, {u"20", u"1", u"10", u"20"},
         IDC_CALC_FIELD_3, 858},
        {ID_TESTS_COMPARISON_OF_COEFFICIENTS_OF_VARIATION, IDD_CALC_CV_COMPARISON, {u"20", u"30", u"x", u"20"},
         IDC_CALC_FIELD_4, 942},
    };
    for (const auto& c : refused) {
        Open(c.command, c.templateId, [&](HWND dialog) {
            const std::string at = Utf8(c.typed[0] + u"/" + c.typed[1] + u"/" + c.typed[2] + u"/" + c.typed[3]);
            const ParsedPage page = Calculate(dialog, kTwoSampleItems, c.typed);
            const qvtest::SeenBalloon seen =
                qvtest::TakeBalloon([&] { AlertDialogItem(dialog, c.item, c.alert, c.item); });
            EXPECT_TRUE(seen.shown) << at;
            EXPECT_TRUE(seen.matches) << at << ": another alert or another item";
            EXPECT_TRUE(page.tables.empty()) << at;
        });
    }

    ClearRecentCommands();
    for (const auto& c : {cases[0], cases[2], cases[6]}) {
        Open(c.command, c.templateId, [&](HWND dialog) { Calculate(dialog, kTwoSampleItems, c.typed); });
        Open(kRepeatLastCommand, c.templateId, [&](HWND dialog) {
            for (size_t i = 0; i < 4; ++i) EXPECT_EQ(TextOf(dialog, kTwoSampleItems[i]), c.typed[i]) << i;
        });
    }
}

// The rate and the comparison of two rates from their menu commands
// (r/summary_data_calculators.R: poisson.test, rates()): the result cells,
// the 1:N box, an empty exposure, and each refused count or exposure on
// its item.
TEST_F(SummaryDataCalculators, TheRateAndTheComparisonOfTwoRates)
{
    const int32_t rateItems[] = {IDC_CALC_FIELD_1, IDC_CALC_FIELD_3};
    Open(ID_TESTS_RATE, IDD_CALC_RATE, [&](HWND dialog) {
        ParsedPage page = Calculate(dialog, rateItems, {u"10", u"1000"});
        EXPECT_EQ(page.ValueOf(u"95% CI of the number of events"), u"4.7954 to 18.3904") << page.CellsText();
        EXPECT_EQ(page.ValueOf(u"Incidence rate"), u"0.01");
        EXPECT_EQ(page.ValueOf(u"95% confidence interval"), u"0.004795 to 0.01839");
        CheckDlgButton(dialog, IDC_CALC_OPTION, BST_CHECKED);
        page = Calculate(dialog, rateItems, {u"10", u"1000"});
        EXPECT_EQ(page.ValueOf(u"Incidence rate"), u"1:100");
        // No exposure: the count's interval alone; K 0 from 0.
        CheckDlgButton(dialog, IDC_CALC_OPTION, BST_UNCHECKED);
        page = Calculate(dialog, rateItems, {u"0", u""});
        EXPECT_EQ(page.ValueOf(u"95% CI of the number of events"), u"0 to 3.6889");
        EXPECT_TRUE(page.ValueOf(u"Incidence rate").empty());
    });
    const int32_t pairItems[] = {IDC_CALC_FIELD_1, IDC_CALC_FIELD_3, IDC_CALC_FIELD_4, IDC_CALC_FIELD_6};
    Open(ID_TESTS_COMPARISON_OF_TWO_RATES, IDD_CALC_RATE_COMPARISON, [&](HWND dialog) {
        const ParsedPage page = Calculate(dialog, pairItems, {u"20", u"1000", u"10", u"1000"});
        EXPECT_EQ(page.ValueOf(u"Incidence rate, group 1"), u"0.02") << page.CellsText();
        EXPECT_EQ(page.ValueOf(u"Difference of the rates"), u"0.01");
        EXPECT_EQ(page.ValueOf(u"Significance level of the difference"), PValueCell(true, 0.067889154861829101));
        EXPECT_EQ(page.ValueOf(u"Rate ratio"), u"2");
    });
    const struct {
        uint32_t command;
        uint32_t templateId;
        std::vector<std::u16string> typed;
        int32_t item;
        int32_t alert;
    } refused[] = {
        {ID_TESTS_RATE, IDD_CALC_RATE, {u"-1", u"1000"}, IDC_CALC_FIELD_1, 236},
        {ID_TESTS_RATE, IDD_CALC_RATE, {u"2.5", u"1000"}, IDC_CALC_FIELD_1, 237},
        {ID_TESTS_RATE, IDD_CALC_RATE, {u"3e9", u"1000"}, IDC_CALC_FIELD_1, IDS_CALC_COUNT_TOO_LARGE},
        {ID_TESTS_RATE, IDD_CALC_RATE, {u"10", u"0"}, IDC_CALC_FIELD_3, 236},
        {ID_TESTS_RATE, IDD_CALC_RATE, {u"", u"1000"}, IDC_CALC_FIELD_1, IDS_CALC_EVENTS_NOT_NUMBER},
        {ID_TESTS_COMPARISON_OF_TWO_RATES, IDD_CALC_RATE_COMPARISON, {u"20", u"-5", u"10", u"1000"},
         IDC_CALC_FIELD_3, 236},
        {ID_TESTS_COMPARISON_OF_TWO_RATES, IDD_CALC_RATE_COMPARISON, {u"20", u"1000", u"1.5", u"1000"},
         IDC_CALC_FIELD_4, 237},
        {ID_TESTS_COMPARISON_OF_TWO_RATES, IDD_CALC_RATE_COMPARISON, {u"20", u"1000", u"10", u""},
         IDC_CALC_FIELD_6, IDS_CALC_EXPOSURE_NOT_NUMBER},
    };
    for (const auto& c : refused) {
        Open(c.command, c.templateId, [&](HWND dialog) {
            const std::string at = Utf8(c.typed[0] + u"/" + c.typed[1]);
            const ParsedPage page = c.typed.size() == 2 ? Calculate(dialog, rateItems, c.typed)
                                                        : Calculate(dialog, pairItems, c.typed);
            const qvtest::SeenBalloon seen =
                qvtest::TakeBalloon([&] { AlertDialogItem(dialog, c.item, c.alert, c.item); });
            EXPECT_TRUE(seen.shown) << at;
            EXPECT_TRUE(seen.matches) << at << ": another alert or another item";
            EXPECT_TRUE(page.tables.empty()) << at;
        });
    }
}

int32_t GridItem(int32_t r, int32_t c) { return 12 + 6 * (r - 1) + (c - 1); }

// Typed into the grid by rows from its first cell; then Calculate.
ParsedPage CalculateGrid(HWND dialog, const std::vector<std::vector<std::u16string>>& rows)
{
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            Type(dialog, GridItem(int32_t(r + 1), int32_t(c + 1)), rows[r][c]);
    Press(dialog, IDOK);
    return ParsePage(PageHtml(dialog));
}

// The chi-squared test of a typed grid from its menu command
// (r/summary_data_calculators.R chi(), prop.trend.test): the result cells,
// an all-zero middle row left out of the Data table, the trend option, a
// cell that is not a count, and the recent command putting the grid and
// the option back.
TEST_F(SummaryDataCalculators, TheChiSquaredTestOfATypedTable)
{
    ClearRecentCommands();
    Open(ID_TESTS_CHI_SQUARED_TEST, IDD_CALC_CHI_SQUARED, [&](HWND dialog) {
        ParsedPage page = CalculateGrid(dialog, {{u"12", u"5"}, {u"0", u"0"}, {u"7", u"9"}, {u"3", u"14"}});
        EXPECT_EQ(page.ValueOf(u"Chi-squared"), u"9.669") << page.CellsText();
        EXPECT_EQ(page.ValueOf(u"Degrees of freedom"), u"2");
        EXPECT_EQ(page.ValueOf(u"Significance level"), PValueCell(true, 0.007949720513300871));
        EXPECT_EQ(page.ValueOf(u"Contingency coefficient"), u"0.403");
        // The tested rows under their own headings: 1, 3 and 4.
        EXPECT_NE(page.FindRow(u"4"), nullptr);
        EXPECT_EQ(page.FindRow(u"2"), nullptr) << page.CellsText();
        // A cell of 2.5: the alert on it, no page.
        Type(dialog, GridItem(1, 2), u"2.5");
        page = CalculateGrid(dialog, {});
        const qvtest::SeenBalloon seen =
            qvtest::TakeBalloon([&] { AlertDialogItem(dialog, GridItem(1, 2), 258, GridItem(1, 2)); });
        EXPECT_TRUE(seen.shown && seen.matches);
        EXPECT_TRUE(page.tables.empty());
    });
    Open(ID_TESTS_CHI_SQUARED_TEST, IDD_CALC_CHI_SQUARED, [&](HWND dialog) {
        CheckDlgButton(dialog, IDC_CALC_OPTION, BST_CHECKED);
        ParsedPage page = CalculateGrid(dialog, {{u"5", u"9", u"14", u"20", u"25"}, {u"35", u"31", u"26", u"20", u"15"}});
        EXPECT_EQ(page.ValueOf(u"Chi-squared (trend)"), u"28.055") << page.CellsText();
        EXPECT_EQ(page.ValueOf(u"Degrees of freedom"), u"1");
        EXPECT_TRUE(page.ValueOf(u"Contingency coefficient").empty());
    });
    // The trend option with a 3 x 3 table: the alert on the last cell, and
    // neither a page nor a print after it.
    Open(ID_TESTS_CHI_SQUARED_TEST, IDD_CALC_CHI_SQUARED, [&](HWND dialog) {
        CheckDlgButton(dialog, IDC_CALC_OPTION, BST_CHECKED);
        const ParsedPage page = CalculateGrid(dialog, {{u"1", u"2", u"3"}, {u"4", u"5", u"6"}, {u"7", u"8", u"9"}});
        const qvtest::SeenBalloon seen =
            qvtest::TakeBalloon([&] { AlertDialogItem(dialog, GridItem(3, 3), 276, GridItem(3, 3)); });
        EXPECT_TRUE(seen.shown && seen.matches);
        EXPECT_TRUE(page.tables.empty());
        qvtest::DropBalloons();
        Press(dialog, IDC_DIALOG_PRINT);
        EXPECT_EQ(Record(dialog)->printTimer, 0u) << "a print of an empty page started";
    });
    Open(kRepeatLastCommand, IDD_CALC_CHI_SQUARED, [&](HWND dialog) {
        EXPECT_EQ(TextOf(dialog, GridItem(1, 1)), u"1");
        EXPECT_EQ(TextOf(dialog, GridItem(3, 3)), u"9");
        EXPECT_EQ(TextOf(dialog, GridItem(4, 1)), u"");
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_CALC_OPTION), BST_CHECKED);
    });
}

// Inter-rater agreement from its menu command (r/summary_data_calculators.R
// kap(), psych::cohen.kappa): kappa, the weighted kappa with linear and with
// quadratic weights, a table that is not square, and the recent command.
TEST_F(SummaryDataCalculators, InterRaterAgreementOfATypedTable)
{
    const std::vector<std::vector<std::u16string>> m3 = {{u"22", u"5", u"1"}, {u"4", u"18", u"3"}, {u"2", u"6", u"14"}};
    ClearRecentCommands();
    Open(ID_TESTS_INTER_RATER_AGREEMENT, IDD_CALC_AGREEMENT, [&](HWND dialog) {
        CheckDlgButton(dialog, IDC_CALC_OPTION, BST_UNCHECKED);
        ParsedPage page = CalculateGrid(dialog, m3);
        EXPECT_EQ(page.ValueOf(u"Kappa"), Cell(0.57661290322580638, 5, false)) << page.CellsText();
        EXPECT_EQ(page.ValueOf(u"Standard error"), Cell(0.078034426071116644, 5, false));
        EXPECT_EQ(page.ValueOf(u"95% CI"), IntervalCell(0.42366542812641778, 0.72956037832519494, 5));
        CheckDlgButton(dialog, IDC_CALC_OPTION, BST_CHECKED);
        CheckDlgButton(dialog, IDC_CALC_OPTION_A, BST_CHECKED);
        CheckDlgButton(dialog, IDC_CALC_OPTION_B, BST_UNCHECKED);
        page = CalculateGrid(dialog, {});
        EXPECT_EQ(page.ValueOf(u"Weighted kappa"), Cell(0.62809917355371891, 5, false)) << page.CellsText();
        EXPECT_EQ(page.ValueOf(u"Use weights (weighted kappa)"), u"Linear weights");
        CheckDlgButton(dialog, IDC_CALC_OPTION_A, BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_CALC_OPTION_B, BST_CHECKED);
        page = CalculateGrid(dialog, {});
        EXPECT_EQ(page.ValueOf(u"Weighted kappa"), Cell(0.68220338983050854, 5, false));
        EXPECT_EQ(page.ValueOf(u"Standard error"), Cell(0.079260989583464406, 5, false));
    });
    Open(kRepeatLastCommand, IDD_CALC_AGREEMENT, [&](HWND dialog) {
        EXPECT_EQ(TextOf(dialog, GridItem(3, 3)), u"14");
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_CALC_OPTION), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_CALC_OPTION_B), BST_CHECKED);
        // Rows 1..3 and columns 1..2 are no square: no page.
        Type(dialog, GridItem(1, 3), u"");
        Type(dialog, GridItem(2, 3), u"");
        Type(dialog, GridItem(3, 3), u"");
        EXPECT_TRUE(CalculateGrid(dialog, {}).tables.empty());
    });
}

// A page that cannot be begun (here: its view has no placeholder to stand
// over): Print and Save do nothing instead of printing or saving nothing,
// and the inputs are still remembered.
TEST_F(SummaryDataCalculators, WithoutAPageNeitherPrintNorSaveStarts)
{
    Open(ID_TESTS_TEST_FOR_ONE_MEAN, IDD_CALC_ONE_MEAN, [&](HWND dialog) {
        CalculatorDialogRecord* record = Record(dialog);
        ASSERT_NE(record, nullptr);
        const std::vector<std::u16string> typed = {u"7.5", u"2", u"16", u"9"};
        for (size_t i = 0; i < 4; ++i) Type(dialog, kOneMeanItems[i], typed[i]);
        SetOptionReal(ProcedureOptions, 4890, 0.0);
        DestroyWindow(GetDlgItem(dialog, IDC_CALC_REPORT));
        SummaryDataInputs inputs{};
        EXPECT_FALSE(UpdateSummaryDataResults(dialog, *record, inputs));
        EXPECT_TRUE(inputs.Valid);
        EXPECT_EQ(record->view, nullptr);
        EXPECT_EQ(GetOptionReal(ProcedureOptions, 4890), 7.5) << "the inputs were not remembered";
        Press(dialog, IDC_DIALOG_PRINT);
        EXPECT_EQ(record->printTimer, 0u) << "a print started without a page";
        QvAnswerDialog(QV_DIALOG_SAVE_FILE);
        QvAnswerCancel();
        const UINT pending = QvPendingDialogAnswers();
        SendMessageW(dialog, WM_COMMAND, 1798, 0);
        EXPECT_EQ(QvPendingDialogAnswers(), pending) << "the save dialog opened without a page";
    });
}

} // namespace
