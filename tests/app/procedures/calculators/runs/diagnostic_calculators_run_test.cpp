// The calculators of diagnostic accuracy run headless from their menu
// commands: the dialog answered by typing into its fields and pressing its
// buttons, the page of its report view read back and parsed. The numbers
// are R's (tests/app/procedures/calculators/r/diagnostic_calculators.R),
// each cell in the page's digit rule.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "app/base/input_alerts.h"
#include "app/base/number_format.h"
#include "app/document/procedure_options.h"
#include "app/document/recent_commands.h"
#include "app/framework/dialog_report_view.h"
#include "app/procedures/calculators/calculator_inputs.h"
#include "app/procedures/calculators/summary_data_dialog.h"
#include "app/shell/command_dispatcher.h"
#include "common/balloons.h"
#include "lang/resource_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;

constexpr double kNone = kMissingReal;

std::string PageHtml(HWND dialog)
{
    auto* record = reinterpret_cast<CalculatorDialogRecord*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!record || !record->view) return {};
    ResultsWindowState* view = DialogReportViewOf(record->view);
    return view ? ReadPageFile(std::u16string(view->PagePath)) : std::string();
}

std::u16string TextOf(HWND dialog, int32_t item)
{
    WCHAR text[300] = {};
    GetDlgItemTextW(dialog, item, text, 300);
    return text;
}

// A number with its decimals kept, as the diagnostic rows write it.
std::u16string Fixed(double x, int32_t decimals)
{
    WCHAR text[64] = {};
    FormatReal(2, x, decimals, WideSpan(text));
    return AsCell(text);
}
// A number as the calculator rows write it, trailing zeros removed when trim.
std::u16string Cell(double x, int32_t decimals, bool trim)
{
    WCHAR text[64] = {};
    FormatSignificant(x, decimals, WideSpan(text));
    if (trim) TrimTrailingZeros(WideSpan(text));
    return AsCell(text);
}

const std::vector<int32_t> kTableItems = {IDC_CALC_CELL_11, IDC_CALC_CELL_12, IDC_CALC_CELL_21, IDC_CALC_CELL_22,
                                          IDC_CALC_PREVALENCE};
const std::vector<int32_t> kPredictiveItems = {IDC_CALC_FIELD_1, IDC_CALC_FIELD_4, IDC_CALC_FIELD_2,
                                               IDC_CALC_FIELD_3, IDC_CALC_FIELD_6};
const std::vector<int32_t> kRocItems = {IDC_CALC_FIELD_1, IDC_CALC_FIELD_3, IDC_CALC_FIELD_4, IDC_CALC_FIELD_6};

class DiagnosticCalculators : public ProcedureTest
{
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        qvtest::DropBalloons();
        SetCalcDiagnosticOrientation(false);
    }
    void TearDown() override
    {
        SetCalcDiagnosticOrientation(false);
        qvtest::DropBalloons();
        QvClearDialogAnswers();
        ProcedureTest::TearDown();
    }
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
    static ParsedPage Calculate(HWND dialog, const std::vector<int32_t>& items,
                                const std::vector<std::u16string>& texts)
    {
        for (size_t i = 0; i < items.size() && i < texts.size(); ++i)
            SetDlgItemTextW(dialog, items[i], texts[i].c_str());
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        return ParsePage(PageHtml(dialog));
    }
    struct Refused {
        std::vector<std::u16string> typed;
        int32_t item;
        int32_t alert;
    };
    // Each typed set refused with its alert on its item and no page.
    void ExpectRefused(uint32_t command, uint32_t templateId, const std::vector<int32_t>& items,
                       const std::vector<Refused>& cases)
    {
        for (const Refused& c : cases) {
            Open(command, templateId, [&](HWND dialog) {
                std::string at;
                for (const auto& t : c.typed) at += Utf8(t) + "/";
                const ParsedPage page = Calculate(dialog, items, c.typed);
                const qvtest::SeenBalloon seen =
                    qvtest::TakeBalloon([&] { AlertDialogItem(dialog, c.item, c.alert, c.item); });
                EXPECT_TRUE(seen.shown) << at;
                EXPECT_TRUE(seen.matches) << at << ": another alert or another item";
                EXPECT_EQ(GetFocus(), GetDlgItem(dialog, c.item)) << at;
                EXPECT_TRUE(page.tables.empty()) << at << "\n" << page.CellsText();
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_CALC_REPORT))) << at;
            });
        }
    }
};

// value, lower, upper of one diagnostic row; kNone: a blank cell.
struct Estimate {
    double value, lower, upper;
};
constexpr Estimate kBlank{kNone, kNone, kNone};

// The three cells of a diagnostic row: label, value, interval.
std::vector<std::u16string> DiagnosticRow(const std::u16string& label, const Estimate& e, const std::u16string& unit)
{
    const std::u16string value = e.value == kNone ? u"" : Fixed(e.value, 3) + unit;
    const std::u16string interval = e.lower == kNone || e.upper == kNone
                                        ? u""
                                        : Fixed(e.lower, 3) + unit + u" to " + Fixed(e.upper, 3) + unit;
    return {label, value, interval};
}

std::vector<std::u16string> RowOf(const ParsedPage& page, const std::u16string& label)
{
    const std::vector<std::u16string>* row = page.FindRow(label);
    if (!row) return {};
    std::vector<std::u16string> cells;
    for (const auto& cell : *row) cells.push_back(AsCell(cell == u"\u00a0" ? u"" : cell));
    return cells;
}

std::u16string RowNumber(int32_t n)
{
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

struct DiagnosticCase {
    std::vector<std::u16string> typed; // a, b / c, d, prevalence
    Estimate sensitivity, specificity, area, positiveRatio, negativeRatio, prevalence, ppv, npv;
    bool hasArea, hasPredictiveValues;
};

// Sensitivity, specificity and the computed prevalence: binom.test(x,
// n)$conf.int; the area: Clopper-Pearson of x = area N with qbeta; the
// likelihood ratios: the log method of Simel, Samsa and Matchar (points
// also epiR::epi.tests); predictive values: the logit intervals of
// Mercaldo, Lau and Zhou, all with 1.96 as the page uses it.
const DiagnosticCase kDiagnosticCases[] = {
    {{u"90", u"20", u"10", u"80", u""},
     {90, 82.377740225997726, 95.09953107785141},
     {80, 70.815731091137195, 87.334444789804408},
     {0.85, 0.7928412963314494, 0.89645047647813747},
     {4.5, 3.0242715265035418, 6.6958273496730909},
     {0.125, 0.06886878375114501, 0.22688073099214867},
     {50, 42.865843090683214, 57.134156909316779},
     {81.818181818181813, 75.15078211263635, 87.005945500551306},
     {88.8888888888889, 81.507515338620109, 93.556853301538737},
     true,
     true},
    // A typed prevalence: no interval of its own, the predictive values at it.
    {{u"90", u"20", u"10", u"80", u"10"},
     {90, 82.377740225997726, 95.09953107785141},
     {80, 70.815731091137195, 87.334444789804408},
     {0.85, 0.7928412963314494, 0.89645047647813747},
     {4.5, 3.0242715265035418, 6.6958273496730909},
     {0.125, 0.06886878375114501, 0.22688073099214867},
     {10, kNone, kNone},
     {33.333333333333343, 25.151390833428316, 42.65991973855747},
     {98.630136986301366, 97.541089588054604, 99.24060226922083},
     true,
     true},
    // An area whose x = area N is not whole.
    {{u"37", u"8", u"5", u"50", u""},
     {88.095238095238088, 74.368332239362218, 96.01944710573116},
     {86.206896551724128, 74.61902447235218, 93.852033703426457},
     {0.87151067323481113, 0.78973485787116027, 0.93006912070469627},
     {6.3869047619047592, 3.3244804720179917, 12.270354054111863},
     {0.13809523809523813, 0.060268948413131886, 0.31641990256503832},
     {42, 32.198553935479694, 52.28808042760862},
     {82.222222222222214, 70.651958616716087, 89.884100928206266},
     {90.909090909090907, 81.358249711175347, 95.818203131946092},
     true,
     true},
    // Specificity 100%: no positive ratio, a positive predictive value of
    // exactly 100% without an interval.
    {{u"45", u"0", u"5", u"50", u""},
     {90, 78.186463356579765, 96.672490641097752},
     {100, 92.887826353580238, 100},
     {0.95, 0.88716508889453727, 0.98356812081794787},
     kBlank,
     {0.1, 0.043537063565769009, 0.22968935387416642},
     {50, 39.832112950330099, 60.167887049669901},
     {100, kNone, kNone},
     {90.909090909090907, 81.3213513518252, 95.827933181692387},
     true,
     true},
    // Sensitivity 100%: a negative ratio of 0 without an interval (c = 0),
    // a negative predictive value of 100% without one.
    {{u"12", u"30", u"0", u"58", u""},
     {100, 73.535153060294888, 100},
     {65.909090909090907, 55.030222796521542, 75.683329438133768},
     {0.82954545454545459, 0.74130905125006108, 0.89737128850647752},
     {2.9333333333333331, 2.1937770486906474, 3.9222055174567498},
     {0, kNone, kNone},
     {12, 6.3568902561159293, 20.02356836199688},
     {28.571428571428569, 23.026678192266228, 34.84689244514874},
     {100, kNone, kNone},
     true,
     true},
    // No case with the disease: only specificity and the prevalence of 0%
    // (binom.test(0, 10)$conf.int); no area row, blank predictive values.
    {{u"0", u"5", u"0", u"5", u""},
     kBlank,
     {50, 18.708602844739858, 81.291397155260148},
     kBlank,
     kBlank,
     kBlank,
     {0, 0, 30.849710781876083},
     kBlank,
     kBlank,
     false,
     true},
    // An empty table: blank rows, no area, no predictive values.
    {{u"0", u"0", u"0", u"0", u""}, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, false, false},
};

void ExpectDiagnosticPage(const ParsedPage& page, const DiagnosticCase& c, const std::string& at)
{
    EXPECT_EQ(RowOf(page, u"Sensitivity"), DiagnosticRow(u"Sensitivity", c.sensitivity, u"%"))
        << at << "\n" << page.CellsText();
    EXPECT_EQ(RowOf(page, u"Specificity"), DiagnosticRow(u"Specificity", c.specificity, u"%")) << at;
    if (c.hasArea)
        EXPECT_EQ(RowOf(page, u"Area under the ROC curve"), DiagnosticRow(u"Area under the ROC curve", c.area, u""))
            << at;
    else
        EXPECT_EQ(page.FindRow(u"Area under the ROC curve"), nullptr) << at;
    EXPECT_EQ(RowOf(page, u"Positive likelihood ratio"),
              DiagnosticRow(u"Positive likelihood ratio", c.positiveRatio, u""))
        << at;
    EXPECT_EQ(RowOf(page, u"Negative likelihood ratio"),
              DiagnosticRow(u"Negative likelihood ratio", c.negativeRatio, u""))
        << at;
    EXPECT_EQ(RowOf(page, u"Prevalence"), DiagnosticRow(u"Prevalence", c.prevalence, u"%")) << at;
    if (c.hasPredictiveValues) {
        EXPECT_EQ(RowOf(page, u"Positive predictive value"), DiagnosticRow(u"Positive predictive value", c.ppv, u"%"))
            << at;
        EXPECT_EQ(RowOf(page, u"Negative predictive value"), DiagnosticRow(u"Negative predictive value", c.npv, u"%"))
            << at;
    } else {
        EXPECT_EQ(page.FindRow(u"Positive predictive value"), nullptr) << at;
    }
}

std::string TypedText(const std::vector<std::u16string>& typed)
{
    std::string at;
    for (const auto& t : typed) at += Utf8(t) + "/";
    return at;
}

TEST_F(DiagnosticCalculators, DiagnosticTestCellsEqualR)
{
    for (const DiagnosticCase& c : kDiagnosticCases) {
        Open(ID_TESTS_DIAGNOSTIC_TEST, IDD_CALC_DIAGNOSTIC_TEST, [&](HWND dialog) {
            const ParsedPage page = Calculate(dialog, kTableItems, c.typed);
            ExpectDiagnosticPage(page, c, TypedText(c.typed));
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_CALC_REPORT)));
        });
    }
    // The table the documentation gives, as its cells read.
    Open(ID_TESTS_DIAGNOSTIC_TEST, IDD_CALC_DIAGNOSTIC_TEST, [&](HWND dialog) {
        const ParsedPage page = Calculate(dialog, kTableItems, {u"90", u"20", u"10", u"80"});
        EXPECT_EQ(RowOf(page, u"Positive likelihood ratio"),
                  (std::vector<std::u16string>{u"Positive likelihood ratio", u"4.500", u"3.024 to 6.696"}));
        EXPECT_EQ(RowOf(page, u"Sensitivity"),
                  (std::vector<std::u16string>{u"Sensitivity", u"90.000%", u"82.378% to 95.100%"}));
        // The margins beside their rows and columns, and in the Data table.
        EXPECT_EQ(TextOf(dialog, IDC_CALC_MARGIN_COLUMN_1), u"100");
        EXPECT_EQ(TextOf(dialog, IDC_CALC_MARGIN_ROW_1), u"110");
        EXPECT_EQ(TextOf(dialog, IDC_CALC_MARGIN_ROW_2), u"90");
        ASSERT_FALSE(page.tables.empty());
        EXPECT_EQ(page.tables[0].rows.size(), 4u) << page.CellsText();
    });
}

TEST_F(DiagnosticCalculators, DiagnosticTestRefusesInputsInTheirOrder)
{
    ExpectRefused(ID_TESTS_DIAGNOSTIC_TEST, IDD_CALC_DIAGNOSTIC_TEST, kTableItems,
                  {
                      {{u"", u"20", u"x", u"80", u""}, IDC_CALC_CELL_11, 232},
                      {{u"90", u"many", u"10", u"80", u""}, IDC_CALC_CELL_12, 240},
                      {{u"90", u"20", u"-1", u"80", u""}, IDC_CALC_CELL_21, 236},
                      {{u"90", u"20", u"10", u"2.5", u""}, IDC_CALC_CELL_22, 237},
                      {{u"90", u"20", u"10", u"1e999", u""}, IDC_CALC_CELL_22, 240},
                      {{u"90", u"3000000000", u"10", u"80", u""}, IDC_CALC_CELL_12, IDS_CALC_COUNT_TOO_LARGE},
                      {{u"2000000000", u"200000000", u"10", u"80", u""}, IDC_CALC_CELL_12,
                       IDS_CALC_COUNT_TOO_LARGE},
                      {{u"90", u"20", u"10", u"80", u"ten"}, IDC_CALC_PREVALENCE, 240},
                      // A prevalence outside the open range 0..100 has no
                      // predictive values.
                      {{u"90", u"20", u"10", u"80", u"0"}, IDC_CALC_PREVALENCE, 246},
                      {{u"90", u"20", u"10", u"80", u"100"}, IDC_CALC_PREVALENCE, 246},
                      {{u"90", u"20", u"10", u"80", u"150"}, IDC_CALC_PREVALENCE, 246},
                      {{u"90", u"20", u"10", u"80", u"-5"}, IDC_CALC_PREVALENCE, 246},
                  });
}

// The orientation button turns the shown table end for end: every count
// stays under its headings, the margins follow, the statistics stay; run
// again from the recent commands the dialog opens turned, with the counts
// where they were typed.
TEST_F(DiagnosticCalculators, TheOrientationTurnsTheTableAndKeepsTheStatistics)
{
    const DiagnosticCase& c = kDiagnosticCases[2]; // 37, 8 / 5, 50
    ClearRecentCommands();
    Open(ID_TESTS_DIAGNOSTIC_TEST, IDD_CALC_DIAGNOSTIC_TEST, [&](HWND dialog) {
        for (size_t i = 0; i < 4; ++i) SetDlgItemTextW(dialog, kTableItems[i], c.typed[i].c_str());
        const std::u16string present = TextOf(dialog, IDC_CALC_LABEL_1);
        const std::u16string positive = TextOf(dialog, IDC_CALC_ROW_HEADING_1);
        SendMessageW(dialog, WM_COMMAND, IDC_CALC_ORIENTATION, 0);
        EXPECT_TRUE(CalcDiagnosticOrientation());
        EXPECT_EQ(TextOf(dialog, IDC_CALC_LABEL_2), present);
        EXPECT_EQ(TextOf(dialog, IDC_CALC_ROW_HEADING_2), positive);
        EXPECT_EQ(TextOf(dialog, IDC_CALC_CELL_11), u"50");
        EXPECT_EQ(TextOf(dialog, IDC_CALC_CELL_12), u"5");
        EXPECT_EQ(TextOf(dialog, IDC_CALC_CELL_21), u"8");
        EXPECT_EQ(TextOf(dialog, IDC_CALC_CELL_22), u"37");
        const ParsedPage page = Calculate(dialog, {}, {});
        ExpectDiagnosticPage(page, c, "turned");
        // Diseased 42 and healthy 58 under their columns, now 2 and 1;
        // positive 45 and negative 55 beside their rows, now 2 and 1.
        EXPECT_EQ(TextOf(dialog, IDC_CALC_MARGIN_COLUMN_2), u"42");
        EXPECT_EQ(TextOf(dialog, IDC_CALC_MARGIN_COLUMN_1), u"58");
        EXPECT_EQ(TextOf(dialog, IDC_CALC_MARGIN_ROW_2), u"45");
        EXPECT_EQ(TextOf(dialog, IDC_CALC_MARGIN_ROW_1), u"55");
        // The Data table shows the table as the dialog does.
        ASSERT_FALSE(page.tables.empty());
        ASSERT_EQ(page.tables[0].rows.size(), 4u) << page.CellsText();
        EXPECT_EQ(page.tables[0].rows[1][1], u"50") << page.CellsText();
    });
    // The remembered cells keep the canonical layout.
    EXPECT_EQ(RememberedTableCell(1, 1), 37.0);
    EXPECT_EQ(RememberedTableCell(1, 2), 8.0);
    EXPECT_EQ(RememberedTableCell(2, 1), 5.0);
    EXPECT_EQ(RememberedTableCell(2, 2), 50.0);
    EXPECT_EQ(GetOptionInt(ProcedureOptions, 4870), 14);
    Open(kRepeatLastCommand, IDD_CALC_DIAGNOSTIC_TEST, [&](HWND dialog) {
        EXPECT_EQ(TextOf(dialog, IDC_CALC_CELL_11), u"50");
        EXPECT_EQ(TextOf(dialog, IDC_CALC_CELL_22), u"37");
        EXPECT_EQ(TextOf(dialog, IDC_CALC_PREVALENCE), u"");
        ExpectDiagnosticPage(Calculate(dialog, {}, {}), c, "reopened turned");
        // Turned back, the counts follow their headings again.
        SendMessageW(dialog, WM_COMMAND, IDC_CALC_ORIENTATION, 0);
        EXPECT_FALSE(CalcDiagnosticOrientation());
        EXPECT_EQ(TextOf(dialog, IDC_CALC_CELL_11), u"37");
        ExpectDiagnosticPage(Calculate(dialog, {}, {}), c, "turned back");
        EXPECT_EQ(TextOf(dialog, IDC_CALC_MARGIN_COLUMN_1), u"42");
    });
}

TEST_F(DiagnosticCalculators, TheRecentCommandRestoresTheTypedPrevalence)
{
    ClearRecentCommands();
    Open(ID_TESTS_DIAGNOSTIC_TEST, IDD_CALC_DIAGNOSTIC_TEST,
         [&](HWND dialog) { Calculate(dialog, kTableItems, kDiagnosticCases[1].typed); });
    Open(kRepeatLastCommand, IDD_CALC_DIAGNOSTIC_TEST, [&](HWND dialog) {
        EXPECT_EQ(TextOf(dialog, IDC_CALC_PREVALENCE), u"10");
        EXPECT_EQ(TextOf(dialog, IDC_CALC_CELL_12), u"20");
        ExpectDiagnosticPage(Calculate(dialog, {}, {}), kDiagnosticCases[1], "reopened");
        SendMessageW(dialog, WM_COMMAND, IDC_CALC_CLEAR, 0);
        for (int32_t item : kTableItems) EXPECT_EQ(TextOf(dialog, item), u"") << item;
    });
}

TEST_F(DiagnosticCalculators, PredictiveValuesCellsEqualR)
{
    const struct {
        std::vector<std::u16string> typed; // sensitivity, specificity, prevalence %, diseased, non-diseased
        int32_t decimals;                  // of the values; the intervals one fewer
        Estimate ppv, npv;                 // in percent; kNone: no interval row
    } cases[] = {
        // Bayes' rule; logit intervals of Mercaldo, Lau and Zhou with 1.96.
        {{u"90", u"80", u"10", u"100", u"200"},
         2,
         {33.333333333333343, 27.330299232105869, 39.930404040951416},
         {98.630136986301366, 97.550764254648797, 99.237550419485459}},
        {{u"90", u"80", u"10", u"", u""}, 2, {33.333333333333343, kNone, kNone}, {98.630136986301366, kNone, kNone}},
        // One number alone gives no interval either.
        {{u"90", u"80", u"10", u"100", u""}, 2, {33.333333333333343, kNone, kNone}, {98.630136986301366, kNone, kNone}},
        // Sensitivity 100% is accepted: an NPV of exactly 100% has no interval.
        {{u"100", u"80", u"10", u"100", u"200"},
         2,
         {35.714285714285722, 29.630149108620301, 42.296809555161005},
         {100, kNone, kNone}},
        {{u"72.5", u"91.25", u"3.5", u"40", u"160"},
         4,
         {23.107569721115535, 14.959233680196309, 33.923787233650224},
         {98.918767113669873, 98.220230319945045, 99.344965595091466}},
    };
    for (const auto& c : cases) {
        Open(ID_TESTS_PREDICTIVE_VALUES, IDD_CALC_PREDICTIVE_VALUES, [&](HWND dialog) {
            const ParsedPage page = Calculate(dialog, kPredictiveItems, c.typed);
            const std::string at = TypedText(c.typed);
            const auto rows = page.tables.size() >= 2 ? page.tables[1].rows : std::vector<std::vector<std::u16string>>{};
            std::vector<std::vector<std::u16string>> expected;
            for (const auto& [label, e] : {std::pair{u"Positive predictive value", c.ppv},
                                           std::pair{u"Negative predictive value", c.npv}}) {
                expected.push_back({label, Cell(e.value, c.decimals, false)});
                if (e.lower != kNone)
                    expected.push_back({u"95% confidence interval", Cell(e.lower, c.decimals - 1, true) + u" to " +
                                                                        Cell(e.upper, c.decimals - 1, true)});
            }
            EXPECT_EQ(rows, expected) << at << "\n" << page.CellsText();
            EXPECT_EQ(page.ValueOf(u"Sensitivity (%)"), c.typed[0]) << at;
        });
    }
    Open(ID_TESTS_PREDICTIVE_VALUES, IDD_CALC_PREDICTIVE_VALUES, [&](HWND dialog) {
        const ParsedPage page = Calculate(dialog, kPredictiveItems, {u"90", u"80", u"10", u"100", u"200"});
        EXPECT_EQ(page.ValueOf(u"Positive predictive value"), u"33.33") << page.CellsText();
        EXPECT_EQ(page.ValueOf(u"Negative predictive value"), u"98.63");
        EXPECT_EQ(RowsOf(page, u"95% confidence interval").size(), 2u);
        EXPECT_EQ(RowsOf(page, u"95% confidence interval")[0][1], u"27.3 to 39.9");
        EXPECT_EQ(RowsOf(page, u"95% confidence interval")[1][1], u"97.6 to 99.2");
    });
}

TEST_F(DiagnosticCalculators, PredictiveValuesRefuseInputsInTheirOrder)
{
    ExpectRefused(ID_TESTS_PREDICTIVE_VALUES, IDD_CALC_PREDICTIVE_VALUES, kPredictiveItems,
                  {
                      {{u"", u"80", u"10", u"", u""}, IDC_CALC_FIELD_1, 241},
                      {{u"90", u"x", u"10", u"", u""}, IDC_CALC_FIELD_4, 242},
                      {{u"90", u"80", u"", u"", u""}, IDC_CALC_FIELD_2, 243},
                      {{u"90", u"80", u"10", u"0", u""}, IDC_CALC_FIELD_3, 233},
                      {{u"0", u"80", u"10", u"", u""}, IDC_CALC_FIELD_1, 244},
                      {{u"100.5", u"80", u"10", u"", u""}, IDC_CALC_FIELD_1, 244},
                      {{u"90", u"0", u"10", u"", u""}, IDC_CALC_FIELD_4, 245},
                      {{u"90", u"101", u"10", u"", u""}, IDC_CALC_FIELD_4, 245},
                      {{u"90", u"80", u"0", u"", u""}, IDC_CALC_FIELD_2, 246},
                      {{u"90", u"80", u"100", u"", u""}, IDC_CALC_FIELD_2, 246},
                  });
}

TEST_F(DiagnosticCalculators, TheRecentCommandRestoresThePredictiveValuesInputs)
{
    ClearRecentCommands();
    Open(ID_TESTS_PREDICTIVE_VALUES, IDD_CALC_PREDICTIVE_VALUES,
         [&](HWND dialog) { Calculate(dialog, kPredictiveItems, {u"90", u"80", u"10", u"100", u"200"}); });
    Open(kRepeatLastCommand, IDD_CALC_PREDICTIVE_VALUES, [&](HWND dialog) {
        const char16_t* expected[] = {u"90", u"80", u"10", u"100", u"200"};
        for (size_t i = 0; i < 5; ++i) EXPECT_EQ(TextOf(dialog, kPredictiveItems[i]), expected[i]) << i;
    });
}

TEST_F(DiagnosticCalculators, IntervalLikelihoodRatiosCellsEqualR)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Row {
        int32_t number;
        double p, q, ratio, lower, upper;
    };
    const struct {
        std::vector<std::pair<int32_t, std::pair<const char16_t*, const char16_t*>>> typed; // row: positive, negative
        std::vector<Row> rows;
    } cases[] = {
        // The log method with zero counts as 0.5 and a row holding every
        // case half a case less on each side, 1.96 as the page uses it.
        {{{1, {u"40", u"10"}}, {2, {u"10", u"40"}}},
         {{1, 40, 10, 4, 2.2588618391297635, 7.0832132018149769},
          {2, 10, 40, 0.25, 0.14117886494561022, 0.44270082511343606}}},
        {{{1, {u"7", u"3"}}}, {{1, 7, 3, 1, 0.64534186817952999, 1.9239920951724307}}},
        // Rows left empty between filled rows keep the dialog's numbers; a
        // row with no cases runs from 0 to infinity.
        {{{2, {u"5", u"0"}}, {5, {u"0", u"0"}}, {12, {u"20", u"30"}}},
         {{2, 5, 0, kInf, 0.68840357841372601, kInf},
          {5, 0, 0, kInf, 0, kInf},
          {12, 20, 30, 0.80000000000000004, 0.6576097877425493, 0.97322152426745301}}},
        {{{1, {u"2", u"40"}}, {2, {u"3", u"15"}}, {3, {u"5", u"5"}}, {4, {u"10", u"3"}}},
         {{1, 2, 40, 0.1575, 0.041735447535118105, 0.59436885106184378},
          {2, 3, 15, 0.63, 0.20291089505593116, 1.9560309952336314},
          {3, 5, 5, 3.15, 1.0145544752796556, 9.780154976168161},
          {4, 10, 3, 10.5, 3.2003256009711585, 34.449619740736374}}},
    };
    const auto limit = [](double x) { return x == kInf ? std::u16string(u"\u221e") : Cell(x, 3, false); };
    for (const auto& c : cases) {
        Open(ID_TESTS_LIKELIHOOD_RATIOS, IDD_CALC_LIKELIHOOD_RATIOS, [&](HWND dialog) {
            for (const auto& [row, counts] : c.typed) {
                SetDlgItemTextW(dialog, 12 + 2 * (row - 1), counts.first);
                SetDlgItemTextW(dialog, 13 + 2 * (row - 1), counts.second);
            }
            SendMessageW(dialog, WM_COMMAND, IDOK, 0);
            const ParsedPage page = ParsePage(PageHtml(dialog));
            ASSERT_FALSE(page.tables.empty()) << page.CellsText();
            const auto& rows = page.tables[0].rows;
            ASSERT_EQ(rows.size(), c.rows.size() + 1) << page.CellsText();
            EXPECT_EQ(rows[0], (std::vector<std::u16string>{u"Test value", u"Positive", u"Negative",
                                                            u"Likelihood ratio", u"95% CI"}));
            for (size_t i = 0; i < c.rows.size(); ++i) {
                const Row& r = c.rows[i];
                const std::u16string lower = r.p == 0 && r.q == 0 ? u"0" : limit(r.lower);
                EXPECT_EQ(rows[i + 1], (std::vector<std::u16string>{
                                           RowNumber(r.number), Cell(r.p, 0, false), Cell(r.q, 0, false),
                                           limit(r.ratio), lower + u" to " + limit(r.upper)}))
                    << r.number << "\n" << page.CellsText();
            }
        });
    }
}

TEST_F(DiagnosticCalculators, IntervalLikelihoodRatiosRefuseInputsInTheirOrder)
{
    const struct {
        std::vector<std::pair<int32_t, const char16_t*>> typed; // item: text
        int32_t item;
        int32_t alert;
    } cases[] = {
        {{}, 12, 232},
        {{{12, u"4"}, {13, u"5"}, {15, u"3"}}, 14, 232},
        {{{12, u"4"}, {13, u"5"}, {14, u"3"}}, 15, 232},
        {{{12, u"4"}, {13, u"five"}}, 13, 240},
        {{{12, u"-4"}, {13, u"5"}}, 12, 236},
        {{{12, u"4"}, {13, u"5.5"}}, 13, 237},
        {{{12, u"4"}, {13, u"3000000000"}}, 13, IDS_CALC_COUNT_TOO_LARGE},
        {{{12, u"0"}, {13, u"0"}, {16, u"0"}, {17, u"0"}}, 17, IDS_CALC_ILR_NO_CASES},
        {{{12, u"0"}, {13, u"4"}, {16, u"0"}, {17, u"2"}}, 16, IDS_CALC_ILR_NO_POSITIVE},
        {{{12, u"3"}, {13, u"0"}, {16, u"1"}, {17, u"0"}}, 17, IDS_CALC_ILR_NO_NEGATIVE},
    };
    for (const auto& c : cases) {
        Open(ID_TESTS_LIKELIHOOD_RATIOS, IDD_CALC_LIKELIHOOD_RATIOS, [&](HWND dialog) {
            for (const auto& [item, text] : c.typed) SetDlgItemTextW(dialog, item, text);
            SendMessageW(dialog, WM_COMMAND, IDOK, 0);
            const ParsedPage page = ParsePage(PageHtml(dialog));
            const qvtest::SeenBalloon seen =
                qvtest::TakeBalloon([&] { AlertDialogItem(dialog, c.item, c.alert, c.item); });
            EXPECT_TRUE(seen.shown) << c.item << " " << c.alert;
            EXPECT_TRUE(seen.matches) << c.item << " " << c.alert;
            EXPECT_TRUE(page.tables.empty()) << page.CellsText();
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_CALC_REPORT)));
        });
    }
}

TEST_F(DiagnosticCalculators, TheRecentCommandRestoresTheIntervalRows)
{
    ClearRecentCommands();
    Open(ID_TESTS_LIKELIHOOD_RATIOS, IDD_CALC_LIKELIHOOD_RATIOS, [&](HWND dialog) {
        SetDlgItemTextW(dialog, 14, u"40");
        SetDlgItemTextW(dialog, 15, u"10");
        SetDlgItemTextW(dialog, 20, u"10");
        SetDlgItemTextW(dialog, 21, u"40");
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    Open(kRepeatLastCommand, IDD_CALC_LIKELIHOOD_RATIOS, [&](HWND dialog) {
        EXPECT_EQ(TextOf(dialog, 12), u"");
        EXPECT_EQ(TextOf(dialog, 14), u"40");
        EXPECT_EQ(TextOf(dialog, 15), u"10");
        EXPECT_EQ(TextOf(dialog, 20), u"10");
        EXPECT_EQ(TextOf(dialog, 21), u"40");
        EXPECT_EQ(TextOf(dialog, 35), u"");
    });
}

TEST_F(DiagnosticCalculators, RocCurveComparisonCellsEqualR)
{
    const struct {
        std::vector<std::u16string> typed; // A1, S1, A2, S2
        double difference, se, z, p;
    } cases[] = {
        // Hanley and McNeil: 2 * pnorm(-abs((A1 - A2) / sqrt(S1^2 + S2^2))).
        {{u"0.85", u"0.03", u"0.75", u"0.04"}, 0.099999999999999978, 0.050000000000000003, 1.9999999999999996,
         0.045500263896358466},
        // Swapped: a negative difference and z, the same P.
        {{u"0.75", u"0.04", u"0.85", u"0.03"}, -0.099999999999999978, 0.050000000000000003, -1.9999999999999996,
         0.045500263896358466},
        // The bounds 0.5 and 1 are accepted, one standard error may be 0.
        {{u"0.5", u"0", u"1", u"0.1"}, -0.5, 0.10000000000000001, -5, 5.7330314375838782e-07},
        {{u"0.912", u"0.021", u"0.874", u"0.033"}, 0.038000000000000034, 0.039115214431215892, 0.97148898587333676,
         0.33130483521613524},
    };
    for (const auto& c : cases) {
        Open(ID_TESTS_COMPARISON_OF_TWO_ROC_CURVES, IDD_CALC_ROC_COMPARISON, [&](HWND dialog) {
            const ParsedPage page = Calculate(dialog, kRocItems, c.typed);
            const std::string at = TypedText(c.typed);
            EXPECT_EQ(page.ValueOf(u"Difference between the areas"), Cell(c.difference, kAutomaticDecimals, false))
                << at << "\n" << page.CellsText();
            EXPECT_EQ(page.ValueOf(u"Standard error of the difference"), Cell(c.se, 3, false)) << at;
            EXPECT_EQ(page.ValueOf(u"z"), Cell(c.z, 3, false)) << at;
            EXPECT_EQ(page.ValueOf(u"Significance level"), PValueCell(true, c.p)) << at;
            EXPECT_EQ(page.ValueOf(u"Area under the curve"), c.typed[0]) << at;
        });
    }
    Open(ID_TESTS_COMPARISON_OF_TWO_ROC_CURVES, IDD_CALC_ROC_COMPARISON, [&](HWND dialog) {
        const ParsedPage page = Calculate(dialog, kRocItems, {u"0.85", u"0.03", u"0.75", u"0.04"});
        EXPECT_EQ(page.ValueOf(u"Difference between the areas"), u"0.1") << page.CellsText();
        EXPECT_EQ(page.ValueOf(u"z"), u"2.000");
        EXPECT_EQ(page.ValueOf(u"Significance level"), u"P = 0.0455");
    });
}

TEST_F(DiagnosticCalculators, RocCurveComparisonRefusesInputsInTheirOrder)
{
    ExpectRefused(ID_TESTS_COMPARISON_OF_TWO_ROC_CURVES, IDD_CALC_ROC_COMPARISON, kRocItems,
                  {
                      {{u"", u"0.03", u"0.75", u"0.04"}, IDC_CALC_FIELD_1, IDS_CALC_ROC_NOT_NUMBER},
                      {{u"0.85", u"x", u"0.75", u"0.04"}, IDC_CALC_FIELD_3, IDS_CALC_ROC_SE_NOT_NUMBER},
                      {{u"0.85", u"0.03", u"1e999", u"0.04"}, IDC_CALC_FIELD_4, IDS_CALC_ROC_NOT_NUMBER},
                      {{u"0.45", u"0.03", u"0.75", u"0.04"}, IDC_CALC_FIELD_1, IDS_CALC_ROC_AREA_RANGE},
                      {{u"0.85", u"-0.01", u"1.2", u"0.04"}, IDC_CALC_FIELD_3, IDS_CALC_ROC_SE_NEGATIVE},
                      {{u"0.85", u"0.03", u"1.01", u"0.04"}, IDC_CALC_FIELD_4, IDS_CALC_ROC_AREA_RANGE},
                      {{u"0.85", u"0.03", u"0.75", u"-0.04"}, IDC_CALC_FIELD_6, IDS_CALC_ROC_SE_NEGATIVE},
                      {{u"0.85", u"0", u"0.75", u"0"}, IDC_CALC_FIELD_6, IDS_CALC_ROC_SE_BOTH_ZERO},
                  });
}

} // namespace
