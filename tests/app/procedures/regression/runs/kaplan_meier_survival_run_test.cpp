// Kaplan-Meier survival analysis as a procedure, headless: the script line
// "KAPLAN-MEIER" with and without factor and criterion, the test for trend,
// the graph keywords, an end point the script cannot code, the menu with
// the dialog of kind 13, the two saved items and their block, the re-run of
// block bytes with and without the dialog, a block too short, the hazard
// ratios whose exponential overflows, and Esc. The computation itself is
// checked against R in kaplan_meier_run_test.cpp.
//
// Every expected cell text is printed by ../r/kaplan_meier_report.R, which
// also wrote the fixture ../data/km_three.csv: survfit(Surv(Time, Status) ~
// 1) per group, summary(fit, rmean = "individual")$table, table(event),
// survdiff(Surv(Time, Status) ~ Arm), the trend and hazard ratios written
// out in base R, each formatted in the page's digit rule.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/document_save.h"
#include "app/document/saved_analyses.h"
#include "app/document/variables_list.h"
#include "app/framework/procedure_items.h"
#include "app/framework/saved_analyses.h"
#include "app/framework/script_settings.h"
#include "app/procedures/regression/kaplan_meier.h"
#include "app/procedures/regression/kaplan_meier_comparison.h"
#include "app/procedures/regression/kaplan_meier_tables.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"
#include "common/test_folder.h"

namespace {

using namespace procedure_harness;
using P = KaplanMeierParameters;
namespace B = KaplanMeierStoredBlock;
using Row = std::vector<std::u16string>;

std::string ReadFixture(const char* name)
{
    std::string folder = QV_TEST_DATA_DIR;
    folder.erase(folder.rfind("/runs/data"));
    std::ifstream in(folder + "/data/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::u16string TextAt(const std::vector<uint8_t>& b, uint32_t at)
{
    std::u16string s;
    for (uint32_t i = at; i + 1 < b.size() && (b[i] != 0 || b[i + 1] != 0); i += 2)
        s.push_back(static_cast<char16_t>(b[i] | b[i + 1] << 8));
    return s;
}

bool AllZero(const std::vector<uint8_t>& b, uint32_t from, uint32_t to)
{
    for (uint32_t i = from; i < to; ++i)
        if (b[i] != 0) return false;
    return true;
}

// The rows in this order, in one table of the page, from the first's place.
void ExpectRows(const ParsedPage& page, const std::vector<Row>& rows)
{
    ASSERT_FALSE(rows.empty());
    for (const PageTable& table : page.tables) {
        for (size_t at = 0; at < table.rows.size(); ++at) {
            if (table.rows[at] != rows[0]) continue;
            ASSERT_LE(at + rows.size(), table.rows.size()) << page.CellsText();
            for (size_t i = 0; i < rows.size(); ++i)
                EXPECT_EQ(table.rows[at + i], rows[i]) << "row " << i << "\n" << page.CellsText();
            return;
        }
    }
    ADD_FAILURE() << "no row " << Utf8(rows[0][0]) << "\n" << page.CellsText();
}

bool HasCellsText(const CapturedPage& page, const char* text)
{
    return page.parsed.CellsText().find(text) != std::string::npos;
}

// Without a factor or a filter: the case summary, the mean and median, and
// every time of the survival table.
const Row kAllSummary = {u"29", u"80.56", u"7", u"19.44", u"36"};
const Row kAllMean = {u"14.178", u"1.285", u"11.659 to 16.698", u"15.000", u"9.000 to 18.000"};
const std::vector<Row> kAllSurvival = {
    {u"3", u"0.917", u"0.0461"},  {u"4", u"0.861", u"0.0576"},  {u"5", u"0.832", u"0.0625"},
    {u"6", u"0.804", u"0.0666"},  {u"7", u"0.718", u"0.0758"},  {u"9", u"0.660", u"0.0798"},
    {u"10", u"0.630", u"0.0817"}, {u"11", u"0.570", u"0.0842"}, {u"13", u"0.538", u"0.0853"},
    {u"14", u"0.505", u"0.0863"}, {u"15", u"0.471", u"0.0869"}, {u"16", u"0.404", u"0.0865"},
    {u"17", u"0.370", u"0.0856"}, {u"18", u"0.337", u"0.0842"}, {u"20", u"0.269", u"0.0797"},
    {u"21", u"0.236", u"0.0765"}, {u"23", u"0.196", u"0.0731"}, {u"24", u"0.0785", u"0.0520"},
};

// Arm as the factor under the criterion Keep=1: groups 1, 2, 3, then all
// cases. R gives NaN as the standard error where group 3 falls to 0 (time
// 11); the page shows 0 there. At time 5 all cases have 0.8125 exactly,
// which R's sprintf rounds to 0.812 and the page to 0.813.
const std::vector<Row> kArmSummary = {
    {u"1", u"9", u"81.82", u"2", u"18.18", u"11"},
    {u"2", u"8", u"72.73", u"3", u"27.27", u"11"},
    {u"3", u"10", u"100.00", u"0", u"0.00", u"10"},
    // 27 of 32 is 84.375% exactly: R's sprintf rounds the tie to even, the
    // page's formatter gives 84.37 and 15.63.
    {u"All cases", u"27", u"84.37", u"5", u"15.63", u"32"},
};
const std::vector<Row> kArmMean = {
    {u"1", u"19.600", u"1.202", u"17.244 to 21.956", u"20.000", u"14.000 to 24.000"},
    {u"2", u"14.564", u"2.316", u"10.025 to 19.102", u"16.000", u"4.000 to 23.000"},
    {u"3", u"7.000", u"1.000", u"5.040 to 8.960", u"7.000", u"3.000 to 10.000"},
    {u"All cases", u"13.876", u"1.327", u"11.275 to 16.477", u"14.000", u"9.000 to 18.000"},
};
const std::vector<Row> kArmSurvival = {
    {u"3", u"-", u"-", u"0.909", u"0.0867", u"0.800", u"0.126", u"0.906", u"0.0515"},
    {u"4", u"-", u"-", u"0.818", u"0.116", u"0.700", u"0.145", u"0.844", u"0.0642"},
    {u"5", u"-", u"-", u"-", u"-", u"0.600", u"0.155", u"0.813", u"0.0690"},
    {u"7", u"-", u"-", u"0.727", u"0.134", u"0.400", u"0.155", u"0.719", u"0.0795"},
    {u"9", u"-", u"-", u"0.636", u"0.145", u"0.300", u"0.145", u"0.656", u"0.0840"},
    {u"10", u"-", u"-", u"-", u"-", u"0.200", u"0.126", u"0.623", u"0.0859"},
    {u"11", u"-", u"-", u"-", u"-", u"0.000", u"0.000", u"0.558", u"0.0885"},
    {u"13", u"-", u"-", u"0.545", u"0.150", u"-", u"-", u"0.525", u"0.0892"},
    {u"14", u"0.900", u"0.0949", u"-", u"-", u"-", u"-", u"0.490", u"0.0899"},
    {u"15", u"0.800", u"0.126", u"-", u"-", u"-", u"-", u"0.455", u"0.0900"},
    {u"16", u"0.700", u"0.145", u"0.436", u"0.155", u"-", u"-", u"0.385", u"0.0887"},
    {u"17", u"-", u"-", u"0.327", u"0.150", u"-", u"-", u"0.350", u"0.0873"},
    {u"18", u"0.600", u"0.155", u"-", u"-", u"-", u"-", u"0.315", u"0.0853"},
    {u"20", u"0.400", u"0.155", u"-", u"-", u"-", u"-", u"0.245", u"0.0794"},
    {u"21", u"0.300", u"0.145", u"-", u"-", u"-", u"-", u"0.210", u"0.0754"},
    {u"23", u"-", u"-", u"0.164", u"0.138", u"-", u"-", u"0.168", u"0.0711"},
    {u"24", u"0.1000", u"0.0949", u"-", u"-", u"-", u"-", u"0.0840", u"0.0550"},
    {u"Observed", u"9.0", u"8.0", u"10.0", u""},
    {u"Expected", u"14.4", u"9.4", u"3.1", u""},
    {u"O/E", u"0.6230", u"0.8506", u"3.1755", u""},
};
// survdiff: chisq 21.4394 on 2 DF, pchisq 2.2e-05.
const std::vector<Row> kArmLogrank = {{u"Chi-squared", u"21.4394"}, {u"DF", u"2"}, {u"P", u"<0.0001"}};
const std::vector<Row> kArmTrend = {{u"Chi-squared (trend)", u"11.7494"}, {u"DF", u"1"}, {u"P", u"0.0006"}};
const std::vector<Row> kArmHazards = {
    {u"1", u"-", u"1.3652 0.6005 to 3.1034", u"5.0967 1.5063 to 17.2454"},
    {u"2", u"0.7325 0.3222 to 1.6652", u"-", u"3.7334 1.0421 to 13.3748"},
    {u"3", u"0.1962 0.05799 to 0.6639", u"0.2679 0.07477 to 0.9596", u"-"},
};

const std::vector<Parameter> kArmLine = {
    {u"TIME", u"Time"}, {u"ENDPOINT", u"Status"}, {u"FACTOR", u"Arm"}, {u"FILTER", u"Keep=1"}};

class KaplanMeierSurvival : public ProcedureTest
{
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        // The fixture, with the end point coded 2 (event) and 1 too, and
        // the arm as a text.
        std::string csv = ReadFixture("km_three.csv");
        std::string out = "Time,Status,Arm,Keep,Status2,ArmText\n";
        std::istringstream lines(csv.substr(csv.find('\n') + 1));
        for (std::string line; std::getline(lines, line);) {
            if (line.empty()) continue;
            std::istringstream fields(line);
            std::string time, status, arm, keep;
            std::getline(fields, time, ',');
            std::getline(fields, status, ',');
            std::getline(fields, arm, ',');
            std::getline(fields, keep, ',');
            out += line + "," + (status == "1" ? "2" : "1") + ",arm" + arm + "\n";
        }
        ASSERT_TRUE(harness().BuildWorksheetFromCsv(out));
        WriteScriptSetting(ScriptSetting::HundredMinusSurvival, 0);
        WriteScriptSetting(ScriptSetting::SurvivalConfidenceBand, 0);
        WriteScriptSetting(ScriptSetting::MarkCensored, 0);
        WriteScriptSetting(ScriptSetting::NumberAtRiskTable, 0);
    }
    const CapturedPage& Line(const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(u"KAPLAN-MEIER", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        ReadMissedPages(capture);
        return LastCapturedPage();
    }
    std::string Rerun(const SavedAnalysis& item, const std::vector<uint8_t>& blob, bool withDialog = false)
    {
        RunCapture run;
        EXPECT_TRUE(harness().Rerun(item, blob, withDialog, run));
        ReadMissedPages(run);
        EXPECT_EQ(run.pages.size(), 1u);
        std::string cells = run.LastPage() ? run.LastPage()->parsed.CellsText() : std::string();
        harness().CloseResultsWindows();
        return cells;
    }
};

// One group: no label column, no comparison sections; the page's cells are
// R's, the item holds the names at their offsets and the graph record the
// survival graph started with.
TEST_F(KaplanMeierSurvival, ScriptLineWithoutFactorOrFilter)
{
    const CapturedPage& page = Line({{u"TIME", u"Time"}, {u"ENDPOINT", u"Status"}});
    ASSERT_FALSE(page.html.empty());
    EXPECT_EQ(page.parsed.ValueOf(u"Survival time"), u"Time");
    EXPECT_EQ(page.parsed.ValueOf(u"Endpoint"), u"Status");
    EXPECT_EQ(page.parsed.FindRow(u"Filter"), nullptr);
    ExpectRows(page.parsed, {kAllSummary});
    ExpectRows(page.parsed, {kAllMean});
    ExpectRows(page.parsed, kAllSurvival);
    EXPECT_FALSE(HasCellsText(page, "All cases"));
    EXPECT_FALSE(HasCellsText(page, "Observed"));
    EXPECT_FALSE(HasCellsText(page, "Chi-squared"));
    EXPECT_FALSE(Has(page, "Hazard ratios"));
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->typeId, kKaplanMeierSurvivalType);
    EXPECT_EQ(std::u16string(page.item->name), u"Status");
    ASSERT_EQ(page.blob.size(), 44744u);
    EXPECT_EQ(TextAt(page.blob, B::Time), u"Time");
    EXPECT_EQ(TextAt(page.blob, B::Endpoint), u"Status");
    EXPECT_EQ(TextAt(page.blob, B::Factor), u"");
    EXPECT_TRUE(AllZero(page.blob, B::Coding, B::Coding + B::CodingSize)) << "a script line has no coding";
    EXPECT_FALSE(AllZero(page.blob, B::Graph, 44744u)) << "the report's item keeps the graph's record";
    EXPECT_EQ(capture.graphs.size(), 1u);
}

// Factor and criterion: the groups in order with all cases last, the
// observed and expected events, the logrank test, the hazard ratios and no
// trend section unless asked for; the item's name and block.
TEST_F(KaplanMeierSurvival, ScriptLineWithFactorAndFilter)
{
    const CapturedPage& page = Line(kArmLine);
    ASSERT_FALSE(page.html.empty());
    EXPECT_EQ(page.parsed.ValueOf(u"Factor"), u"Arm");
    EXPECT_EQ(page.parsed.ValueOf(u"Filter"), u"Keep=1");
    ExpectRows(page.parsed, kArmSummary);
    ExpectRows(page.parsed, kArmMean);
    ExpectRows(page.parsed, kArmSurvival);
    ExpectRows(page.parsed, kArmLogrank);
    ExpectRows(page.parsed, kArmHazards);
    EXPECT_FALSE(HasCellsText(page, "Chi-squared (trend)"));
    EXPECT_TRUE(Has(page, "id='table1'") || Has(page, "id=\"table1\"")) << "the collapsible survival table";
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(std::u16string(page.item->name), u"Status (Arm); Keep=1");
    EXPECT_EQ(TextAt(page.blob, B::Factor), u"Arm");
    EXPECT_EQ(TextAt(page.blob, B::Filter), u"Keep=1");
    EXPECT_EQ(page.blob[B::TrendTest], 0);
}

// The test for trend: its statistic with three numbered groups, the
// message alone with two groups, and with a text factor the message naming
// it. Asked for by the line, it is not remembered for the next dialog.
TEST_F(KaplanMeierSurvival, TestForTrend)
{
    std::vector<Parameter> line = kArmLine;
    line.push_back({u"LINEARTREND", u"1"});
    const CapturedPage& page = Line(line);
    ExpectRows(page.parsed, kArmTrend);
    EXPECT_EQ(page.blob[B::TrendTest], 1);
    harness().CloseResultsWindows();

    const CapturedPage& two = Line({{u"TIME", u"Time"}, {u"ENDPOINT", u"Status"}, {u"FACTOR", u"Arm"},
                                    {u"FILTER", u"(Keep=1) AND (Arm<3)"}, {u"LINEARTREND", u"1"}});
    EXPECT_TRUE(HasCellsText(two, "The test for trend needs three or more groups.")) << two.parsed.CellsText();
    EXPECT_FALSE(HasCellsText(two, "Chi-squared (trend)"));
    // Two groups: the two-group form of the hazard ratio, exp((O2 - E2) / V).
    ExpectRows(two.parsed, {{u"1", u"-", u"1.5533 0.5595 to 4.3129"}});
    ExpectRows(two.parsed, {{u"Chi-squared", u"0.7145"}, {u"DF", u"1"}, {u"P", u"0.3979"}});
    harness().CloseResultsWindows();

    const CapturedPage& text = Line({{u"TIME", u"Time"}, {u"ENDPOINT", u"Status"}, {u"FACTOR", u"ArmText"},
                                     {u"FILTER", u"Keep=1"}, {u"LINEARTREND", u"1"}});
    EXPECT_TRUE(HasCellsText(text, "The test for trend needs numbers as the values of ArmText."))
        << text.parsed.CellsText();
    ExpectRows(text.parsed, kArmLogrank);
    harness().CloseResultsWindows();

    RunCapture menu;
    bool trendBoxChecked = true;
    harness().RunMenuCommand(ID_STATISTICS_KAPLAN_MEIER_SURVIVAL_ANALYSIS, IDD_VARS_SURVIVAL, menu, [&](HWND d) {
        trendBoxChecked = IsDlgButtonChecked(d, IDC_VARS_BOX_7040) == BST_CHECKED;
        SetDlgItemTextW(d, IDC_VARS_NAME_1, u"Time");
        SetDlgItemTextW(d, IDC_VARS_NAME_7, u"Status");
    });
    EXPECT_FALSE(trendBoxChecked);
    ReadMissedPages(menu);
    ASSERT_NE(menu.LastPage(), nullptr);
    EXPECT_EQ(menu.LastPage()->blob[B::TrendTest], 0);
}

// SURVIVALGRAPH NONE shows the report alone; 100_SURVIVAL and the other
// graph keywords go into the remembered options, which the next dialog
// shows and its run keeps in its block.
TEST_F(KaplanMeierSurvival, GraphKeywordsAndRememberedOptions)
{
    const CapturedPage& none = Line({{u"TIME", u"Time"}, {u"ENDPOINT", u"Status"}, {u"SURVIVALGRAPH", u"NONE"}});
    EXPECT_FALSE(none.html.empty());
    EXPECT_EQ(capture.pages.size(), 1u);
    harness().CloseResultsWindows();

    Line({{u"TIME", u"Time"}, {u"ENDPOINT", u"Status"}, {u"SURVIVALGRAPH", u"100_SURVIVAL"},
          {u"MARKCENSOREDDATA", u"1"}, {u"NUMBERATRISKTABLE", u"1"}});
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::HundredMinusSurvival), 1.0);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::MarkCensored), 1.0);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::NumberAtRiskTable), 1.0);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::SurvivalConfidenceBand), 0.0);
    ASSERT_NE(capture.LastPage(), nullptr);
    EXPECT_EQ(capture.LastPage()->blob[B::HundredMinusSurvival], 1);
    EXPECT_EQ(capture.LastPage()->blob[B::MarkCensored], 1);
    EXPECT_EQ(capture.LastPage()->blob[B::NumberAtRiskTable], 1);
    harness().CloseResultsWindows();

    RunCapture menu;
    bool incidence = false;
    harness().RunMenuCommand(ID_STATISTICS_KAPLAN_MEIER_SURVIVAL_ANALYSIS, IDD_VARS_SURVIVAL, menu, [&](HWND d) {
        incidence = IsDlgButtonChecked(d, IDC_VARS_BOX_7050) == BST_CHECKED;
        SetDlgItemTextW(d, IDC_VARS_NAME_1, u"Time");
        SetDlgItemTextW(d, IDC_VARS_NAME_7, u"Status");
    });
    EXPECT_TRUE(incidence);
    ReadMissedPages(menu);
    ASSERT_NE(menu.LastPage(), nullptr);
    EXPECT_EQ(menu.LastPage()->blob[B::HundredMinusSurvival], 1);
}

// The menu: the dialog of kind 13 answered, the end point's stored coding
// (2 the event, 1 censored) reaching the computation and footnotes a and
// b and kept in the block; Cancel computes nothing and leaves the
// remembered options.
TEST_F(KaplanMeierSurvival, MenuRunWithTheDialog)
{
    VariableProperties coding{};
    coding.numericCount = 2;
    coding.numericCodes[0] = 2;
    coding.numericFlags[0] = 1;
    coding.numericCodes[1] = 1;
    coding.numericFlags[1] = 0;
    AddVariableOrFilter(kVariablesList, WideView(u"Status2"));
    SetVariableProperties(WideView(u"Status2"), coding);
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_KAPLAN_MEIER_SURVIVAL_ANALYSIS, IDD_VARS_SURVIVAL, menu, [](HWND d) {
        SetDlgItemTextW(d, IDC_VARS_NAME_1, u"Time");
        SetDlgItemTextW(d, IDC_VARS_NAME_7, u"Status2");
        SetDlgItemTextW(d, IDC_VARS_CRITERION, u"Keep=1");
        SetDlgItemTextW(d, IDC_VARS_NAME_10, u"Arm");
    });
    EXPECT_TRUE(menu.unansweredDialogs.empty());
    ReadMissedPages(menu);
    ASSERT_EQ(menu.pages.size(), 1u);
    const CapturedPage& page = menu.pages[0];
    ExpectRows(page.parsed, kArmSummary);
    ExpectRows(page.parsed, kArmLogrank);
    const size_t a = page.html.find("<sup>a</sup> <span class='normal'>Status2");
    const size_t b = page.html.find("<sup>b</sup> <span class='normal'>Status2");
    ASSERT_NE(a, std::string::npos) << page.html;
    ASSERT_NE(b, std::string::npos);
    EXPECT_NE(page.html.substr(a, b - a).find("class='result'>2</span>"), std::string::npos) << "footnote a: 2";
    EXPECT_NE(page.html.substr(b, 200).find("class='result'>1</span>"), std::string::npos) << "footnote b: 1";
    EXPECT_EQ(BlobReal(page.blob, B::Coding), 2.0);
    EXPECT_EQ(BlobReal(page.blob, B::Coding + 8), 1.0);
    EXPECT_EQ(BlobInt32(page.blob, B::CodingValueCount), 2);
    EXPECT_EQ(page.blob[B::CodingValueCodes], 1);
    EXPECT_EQ(page.blob[B::CodingValueCodes + 1], 0);
    EXPECT_EQ(std::u16string(page.item->name), u"Status2 (Arm); Keep=1");
    harness().CloseResultsWindows();

    RunCapture cancelled;
    harness().RunMenuCommand(
        ID_STATISTICS_KAPLAN_MEIER_SURVIVAL_ANALYSIS, IDD_VARS_SURVIVAL, cancelled,
        [](HWND d) {
            SetDlgItemTextW(d, IDC_VARS_NAME_1, u"Time");
            SetDlgItemTextW(d, IDC_VARS_NAME_7, u"Status");
            SendMessageW(GetDlgItem(d, IDC_VARS_BOX_7041), BM_SETCHECK, BST_CHECKED, 0);
        },
        true);
    EXPECT_TRUE(cancelled.pages.empty());
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::SurvivalConfidenceBand), 0.0);
}

// A script line's end point must hold 0 and 1 itself: coded 1 and 2 no case
// is usable and the no-data page shows, without an item; a seventh factor
// value shows its message page, without an item too.
TEST_F(KaplanMeierSurvival, PagesOfBadInputKeepNoItem)
{
    const CapturedPage& page = Line({{u"TIME", u"Time"}, {u"ENDPOINT", u"Status2"}});
    EXPECT_EQ(page.parsed.ValueOf(u"Endpoint"), u"Status2") << page.parsed.CellsText();
    EXPECT_FALSE(page.item.has_value());
    harness().CloseResultsWindows();
    const CapturedPage& seven = Line({{u"TIME", u"Time"}, {u"ENDPOINT", u"Status"}, {u"FACTOR", u"Time"}});
    EXPECT_TRUE(HasCellsText(seven, "may not exceed 6")) << seven.parsed.CellsText();
    EXPECT_FALSE(seven.item.has_value());
}

// The report item and the graph item of one result: one id, one name, each
// its own block of the same bytes, which hold the names, the coding and
// the option bytes at their offsets and zero elsewhere.
TEST_F(KaplanMeierSurvival, TwoItemsOneIdAndNameAndTheirBlock)
{
    P* p = NewKaplanMeierParameters();
    ASSERT_NE(p, nullptr);
    CopyString(WideSpan(p->timeName, kNameCapacity), WideView(u"Time"));
    CopyString(WideSpan(p->endpointName, kNameCapacity), WideView(u"Status"));
    CopyString(WideSpan(p->factorName, kNameCapacity), WideView(u"Arm"));
    CopyString(WideSpan(p->filterText, kNameCapacity), WideView(u"Keep=1"));
    p->endpointCoding.valueCount = 2;
    p->endpointCoding.values[0] = 2;
    p->endpointCoding.valueCodes[0] = 1;
    p->endpointCoding.values[1] = 1;
    p->endpointCoding.textCount = 1;
    CopyString(WideSpan(p->endpointCoding.texts[0]), WideView(u"dead"));
    p->endpointCoding.textCodes[0] = 1;
    p->trendTest = 1;
    p->plotHundredMinusSurvival = 1;
    p->numberAtRiskTable = 1;
    SavedAnalysis* report = nullptr;
    SavedAnalysis* graph = nullptr;
    CreateKaplanMeierSurvivalItems(*p, report, graph);
    FreeKaplanMeierSurvivalRecords(p);
    ASSERT_NE(report, nullptr);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(report->id, graph->id);
    EXPECT_NE(report->id, 0u);
    EXPECT_EQ(std::u16string(report->name), u"Status (Arm); Keep=1");
    EXPECT_EQ(std::u16string(graph->name), std::u16string(report->name));
    EXPECT_EQ(report->typeId, 453u);
    EXPECT_EQ(graph->typeId, 453u);
    EXPECT_EQ(report->kind, 1);
    EXPECT_EQ(graph->kind, 1);
    ASSERT_EQ(report->blobSize, 44744u);
    ASSERT_EQ(graph->blobSize, 44744u);
    EXPECT_NE(report->blob, graph->blob);

    std::vector<uint8_t> expected(44744, 0);
    const auto name = [&](uint32_t at, const std::u16string& s) {
        for (size_t i = 0; i < s.size(); ++i) {
            expected[at + 2 * i] = static_cast<uint8_t>(s[i] & 0xFF);
            expected[at + 2 * i + 1] = static_cast<uint8_t>(s[i] >> 8);
        }
    };
    const auto real = [&](uint32_t at, double v) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i) expected[at + i] = static_cast<uint8_t>(bits >> (8 * i));
    };
    name(0, u"Time");
    name(528, u"Status");
    name(1056, u"Arm");
    name(1584, u"Keep=1");
    real(31944, 2.0);
    real(31952, 1.0);
    name(31944 + 48, u"dead");
    expected[31944 + 1008] = 2; // the value count
    expected[31944 + 1012] = 1; // the text count
    expected[31944 + 1016] = 1; // the first value's code
    expected[31944 + 1022] = 1; // the first text's code
    expected[33092] = 1;        // the test for trend
    expected[33094] = 1;        // 100 minus survival
    expected[33096] = 1;        // the number-at-risk table
    const std::vector<uint8_t> reportBytes(report->blob, report->blob + report->blobSize);
    const std::vector<uint8_t> graphBytes(graph->blob, graph->blob + graph->blobSize);
    for (size_t i = 0; i < expected.size(); ++i)
        if (reportBytes[i] != expected[i]) {
            ADD_FAILURE() << "byte " << i << ": " << int(reportBytes[i]) << ", expected " << int(expected[i]);
            break;
        }
    EXPECT_EQ(graphBytes, reportBytes);
    FreeSavedAnalysis(report);
    FreeSavedAnalysis(graph);
}

// Memory for an item that cannot be had: the report item's item or block
// (no item at all, the page shows all the same), or the graph item's (the
// report item alone).
TEST_F(KaplanMeierSurvival, ItemsWhoseMemoryCannotBeHad)
{
    struct Case {
        uint32_t failing;
        bool report, graph;
    };
    for (const Case& c : {Case{1, false, false}, Case{2, false, false}, Case{3, true, false}, Case{4, true, false}}) {
        SCOPED_TRACE(c.failing);
        P p{};
        CopyString(WideSpan(p.endpointName, kNameCapacity), WideView(u"Status"));
        SavedAnalysis* report = nullptr;
        SavedAnalysis* graph = nullptr;
        FailProcedureAllocationAt(c.failing);
        CreateKaplanMeierSurvivalItems(p, report, graph);
        FailProcedureAllocationAt(0);
        EXPECT_EQ(report != nullptr, c.report);
        EXPECT_EQ(graph != nullptr, c.graph);
        FreeSavedAnalysis(report);
        FreeSavedAnalysis(graph);
    }
    FailProcedureAllocationAt(1);
    const CapturedPage& page = Line(kArmLine);
    FailProcedureAllocationAt(0);
    ExpectRows(page.parsed, kArmLogrank);
    EXPECT_FALSE(page.item.has_value());
}

// The re-run of the block bytes: without the dialog the same page; with it
// the page of what the dialog changed (the factor cleared), and block and
// name rewritten; block bytes of another factor give that factor's page.
TEST_F(KaplanMeierSurvival, RerunOfBlockBytes)
{
    const CapturedPage& page = Line(kArmLine);
    ASSERT_TRUE(page.item.has_value());
    const SavedAnalysis item = *page.item;
    const std::vector<uint8_t> blob = page.blob;
    const std::string cells = page.parsed.CellsText();
    harness().CloseResultsWindows();
    EXPECT_EQ(Rerun(item, blob), cells);

    std::vector<uint8_t> text = blob;
    const std::u16string armText = u"ArmText";
    std::memset(text.data() + B::Factor, 0, 528);
    for (size_t i = 0; i < armText.size(); ++i) text[B::Factor + 2 * i] = static_cast<uint8_t>(armText[i]);
    const std::string textCells = Rerun(item, text);
    EXPECT_NE(textCells.find("arm1"), std::string::npos) << textCells;

    // A name without its terminator: the criterion's 264 units, "Keep=1"
    // and blanks to the end of its field, read as its first 263.
    std::vector<uint8_t> unterminated = blob;
    for (uint32_t i = 6; i < 264; ++i) unterminated[B::Filter + 2 * i] = ' ';
    RunCapture cut;
    ASSERT_TRUE(harness().Rerun(item, unterminated, false, cut));
    ReadMissedPages(cut);
    ASSERT_NE(cut.LastPage(), nullptr);
    ExpectRows(cut.LastPage()->parsed, kArmSummary);
    harness().CloseResultsWindows();

    QvAnswerDialog(IDD_VARS_SURVIVAL);
    QvAnswerSetText(IDC_VARS_NAME_10, u"");
    QvAnswerPress(IDOK);
    RunCapture edited;
    ASSERT_TRUE(harness().Rerun(item, blob, true, edited));
    ReadMissedPages(edited);
    ASSERT_EQ(edited.pages.size(), 1u);
    const CapturedPage& one = edited.pages[0];
    EXPECT_EQ(one.parsed.FindRow(u"Factor"), nullptr) << one.parsed.CellsText();
    EXPECT_FALSE(HasCellsText(one, "All cases"));
    ASSERT_TRUE(one.item.has_value());
    EXPECT_EQ(one.item->id, item.id);
    EXPECT_EQ(std::u16string(one.item->name), u"Status; Keep=1");
    EXPECT_EQ(TextAt(one.blob, B::Factor), u"");
}

// The report's item kept in a document re-runs from the navigator, after
// the document was saved and opened, to the page of the run that made it.
TEST_F(KaplanMeierSurvival, ASavedItemReRunsAfterTheDocumentIsSavedAndOpened)
{
    const CapturedPage& page = Line(kArmLine);
    ASSERT_TRUE(page.item.has_value());
    const std::string cells = page.parsed.CellsText();
    SavedAnalysis copy = *page.item;
    std::vector<uint8_t> blob = page.blob;
    copy.blob = blob.data();
    copy.blobSize = static_cast<uint32_t>(blob.size());
    copy.packed = false;
    AddSavedAnalysis(&copy);
    harness().CloseResultsWindows();
    const std::string document = qvtest::ConfigFolder() + "/kaplan_meier_saved.qv1";
    ASSERT_TRUE(SaveDocument(false, true, WideView(FromUtf8(document))));
    RunCapture open;
    ASSERT_TRUE(harness().OpenDocument(FromUtf8(document), open));
    const SavedAnalysis* stored = nullptr;
    for (SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next)
        if (node->item && node->title == 0 && node->item->typeId == kKaplanMeierSurvivalType) stored = node->item;
    ASSERT_NE(stored, nullptr);
    RunCapture rerun;
    harness().CaptureAction([&] { RecallSavedAnalysis(true, stored, false); }, rerun);
    ReadMissedPages(rerun);
    ASSERT_NE(rerun.LastPage(), nullptr);
    EXPECT_EQ(rerun.LastPage()->parsed.CellsText(), cells);
    harness().CloseResultsWindows();
}

// A block shorter than its 44,744 bytes re-runs nothing and says so; a
// dialog cancelled in a re-run shows nothing.
TEST_F(KaplanMeierSurvival, ShortBlockAndCancelledRerun)
{
    const CapturedPage& page = Line(kArmLine);
    ASSERT_TRUE(page.item.has_value());
    const SavedAnalysis item = *page.item;
    std::vector<uint8_t> blob = page.blob;
    harness().CloseResultsWindows();
    std::vector<uint8_t> shortBlob(blob.begin(), blob.end() - 1);
    RunCapture run;
    EXPECT_FALSE(harness().Rerun(item, shortBlob, false, run));
    EXPECT_TRUE(run.pages.empty());
    ASSERT_EQ(run.messageBoxes.size(), 1u);
    EXPECT_NE(run.messageBoxes[0].find(u"damaged"), std::u16string::npos);

    QvAnswerDialog(IDD_VARS_SURVIVAL);
    QvAnswerCancel();
    RunCapture cancelled;
    EXPECT_FALSE(harness().Rerun(item, blob, true, cancelled));
    EXPECT_TRUE(cancelled.pages.empty());
}

// Two groups whose hazard ratio's exponential overflows: group 1 one case
// with the event at time 1, group 2 1000 cases, one event at time 2 and the
// others censored then. survdiff gives (O2 - E2) / var = -1001 exactly, so
// exp(-1001) underflows to 0 and exp(1001) overflows: both cells "-", never
// a ratio of 0.
TEST_F(KaplanMeierSurvival, HazardRatioWhoseExponentialOverflowsIsNotAvailable)
{
    std::vector<double> time = {1}, status = {1}, arm = {1};
    for (int i = 0; i < 1000; ++i) {
        time.push_back(2);
        status.push_back(i == 0 ? 1 : 0);
        arm.push_back(2);
    }
    ASSERT_TRUE(harness().BuildWorksheet(
        {NumberColumn(u"Time", time), NumberColumn(u"Status", status), NumberColumn(u"Arm", arm)}));
    const CapturedPage& page = Line({{u"TIME", u"Time"}, {u"ENDPOINT", u"Status"}, {u"FACTOR", u"Arm"}});
    ExpectRows(page.parsed, {{u"1", u"-", u"-"}, {u"2", u"-", u"-"}});
}

// Esc at any poll of the run gives no report and no poll after it: the
// fixture's cases 300 times over, for the throttled polls.
TEST_F(KaplanMeierSurvival, EscAtAnyPollShowsNothing)
{
    std::vector<double> time, status, arm;
    for (int k = 0; k < 300; ++k)
        for (int i = 0; i < 36; ++i) {
            time.push_back(1 + (i * 7 + k) % 24);
            status.push_back((i + k) % 4 == 0 ? 0 : 1);
            arm.push_back(1 + i % 3);
        }
    ASSERT_TRUE(harness().BuildWorksheet(
        {NumberColumn(u"Time", time), NumberColumn(u"Status", status), NumberColumn(u"Arm", arm)}));
    // The polls of the computation: a graph's paint polls too, and Esc
    // there ends the drawing, not the run whose report is already shown.
    const std::vector<Parameter> line = {{u"TIME", u"Time"}, {u"ENDPOINT", u"Status"}, {u"FACTOR", u"Arm"},
                                         {u"SURVIVALGRAPH", u"NONE"}};
    const int32_t polls = harness().CountLinePolls(u"KAPLAN-MEIER", line);
    ASSERT_GT(polls, 0);
    ExpectEscStopsAtPolls(u"KAPLAN-MEIER", line, polls, PollsToStopAt(polls));
}

} // namespace
