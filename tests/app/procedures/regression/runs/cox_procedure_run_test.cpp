// The Cox regression procedure run headless: the report cells against R's
// (../r/cox_report.R, survival 3.5), the selection's sections, the pages
// without a model, the script words, the menu with its dialog, the saved
// block and the re-run of both layouts, the save link and Esc.
//
// Fitted values: "written out" is the iteration in base R as the fit does
// it (cox_regression.R), whose printed digits the cells must equal;
// coxph(..., ties = "breslow", control = coxph.control(eps = 1e-12,
// iter.max = 100)) is met at the computation's bounds (coefficients 1e-6
// relative, standard errors 1e-4).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <fstream>
#include <string>
#include <vector>

#include "app/document/variables_list.h"
#include "app/framework/script_settings.h"
#include "app/procedures/regression/cox_fit.h"
#include "app/procedures/regression/cox_regression.h"
#include "app/procedures/regression/cox_report.h"
#include "lang/framework_ids.h"
#include "lang/worksheet_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;
namespace B = CoxRegressionBlock;

const std::vector<double> kTime = {2, 3, 5, 5, 5, 7, 8, 9, 11, 12};
const std::vector<double> kStatus = {1, 0, 1, 0, 1, 1, 0, 1, 1, 1};
const std::vector<double> kX = {1.2, 0.5, 2.3, 1.1, 0.7, 3.1, 2.2, 0.4, 1.9, 2.8};
const std::vector<std::u16string> kG = {u"A", u"B", u"C", u"B", u"B", u"A", u"C", u"B", u"A", u"C"};

// hand, x + g (reference B). Written out: coef, se, Wald, P; exp(coef)
// and exp(coef -/+ 1.96 se).
struct Row {
    const char16_t* label;
    double b, se, wald, p, hr, low, high;
    double rb, rse; // coxph: coef, se(coef)
};
const Row kHandRows[] = {
    {u"X", -0.82130078575695842, 1.1174407919028100, 0.540201062935459775, 0.46234941140324870,
     0.4398591197361707, 0.049218547841076765, 3.9309580168801292, -0.82130080576502518, 1.1175112088155339},
    {u"G=\"A\"", 1.46475672196438356, 1.8889762605071825, 0.601281718163189871, 0.43808940999881563,
     4.3264905721329416, 0.106710390103017805, 175.4142277306308415, 1.46475674445614734, 1.8890043090130517},
    {u"G=\"C\"", 0.59752046335598563, 2.4853971270942710, 0.057798155944374235, 0.81001051164628091,
     1.8176063867146224, 0.013927946666551356, 237.1988532207527101, 0.59752032026309165, 2.4856032224329287},
};
// written out: -2LL (null, fitted), chi2, pchisq(chi2, 3, lower.tail = FALSE)
constexpr double kHandFit[] = {19.72533111603174660, 17.73565101099302765, 1.98968010503871895,
                               0.57455139802549038};
// -2 * fitg$loglik
constexpr double kHandCoxphFitted = 17.735650471831015;
// baseline table written out: time, H0, H0 * meanRisk, S at the means (the
// row of time 12, whose survival is 0, is left out)
constexpr double kHandBaseline[5][4] = {{2, 0.19535597318448469, 0.09587059185032118, 0.90858158632318586},
                                        {5, 0.73718884467402135, 0.36177409726607707, 0.69643967769994330},
                                        {7, 1.17683622178113878, 0.57753025543021463, 0.56128288151123995},
                                        {9, 1.88081920695984373, 0.92300863697887015, 0.39732184382976460},
                                        {11, 3.84954051015529108, 1.88915506930445831, 0.15119950798575613}};
// predict(fitg, type = "lp", reference = "zero")
constexpr double kHandLinearPredictor[10] = {0.479195777538117151,  -0.410650402882512588, -1.291471532996466109,
                                             -0.903430886341527795, -0.574910564035517546, -1.081275753415430696,
                                             -1.209341452419963936, -0.328520322306010082, -0.095714786497400395,
                                             -1.702121935878978531};

// The fixed-decimals form the report gives hazard ratios and the baseline
// table.
std::u16string Fixed(double x, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, x);
    return FromUtf8(text);
}

double Number(const std::u16string& cell) { return std::stod(Utf8(cell)); }

// The page's text without its markup, "&nbsp;" a blank: for the footnotes,
// which are no table.
std::string PageText(const CapturedPage& page)
{
    std::string text;
    bool inTag = false;
    for (char c : page.html) {
        if (c == '<') inTag = true;
        else if (c == '>') inTag = false;
        else if (!inTag) text.push_back(c);
    }
    for (size_t at = text.find("&nbsp;"); at != std::string::npos; at = text.find("&nbsp;", at))
        text.replace(at, 6, " ");
    return text;
}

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

void PutName(std::vector<uint8_t>& blob, uint32_t offset, const std::u16string& name)
{
    for (size_t i = 0; i < name.size(); ++i) {
        blob[offset + 2 * i] = static_cast<uint8_t>(name[i] & 0xFF);
        blob[offset + 2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
    }
}

void PutReal(std::vector<uint8_t>& blob, uint32_t offset, double x)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &x, 8);
    for (int k = 0; k < 8; ++k) blob[offset + k] = static_cast<uint8_t>(bits >> (8 * k));
}

std::u16string BlobName(const std::vector<uint8_t>& blob, uint32_t offset)
{
    std::u16string name;
    for (uint32_t i = offset; i + 1 < blob.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(blob[i] | (blob[i + 1] << 8));
        if (c == 0) break;
        name.push_back(c);
    }
    return name;
}

class CoxProcedureRun : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        WriteScriptSetting(ScriptSetting::SelectionMethod, 0);
        WriteScriptSetting(ScriptSetting::PEnter, 0.05);
        WriteScriptSetting(ScriptSetting::PRemove, 0.1);
        WriteScriptSetting(ScriptSetting::HundredMinusSurvival, 0);
    }
    static void BuildHand()
    {
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Time", kTime), NumberColumn(u"Status", kStatus),
                                              NumberColumn(u"X", kX), TextColumn(u"G", kG)}));
        SetVariableOrFilterLabel(1, WideView(u"G"), WideView(u""), 1);
    }
    // The veteran data with adeno, celltype "adeno" as a 0/1 column.
    static void BuildVeteran()
    {
        std::istringstream in(ReadFixture("veteran.csv"));
        std::string line, csv = "Trt,Celltype,Time,Status,Karno,Diagtime,Age,Prior,Adeno\n";
        std::getline(in, line);
        while (std::getline(in, line))
            if (!line.empty()) csv += line + (line.find(",adeno,") != std::string::npos ? ",1\n" : ",0\n");
        ASSERT_TRUE(harness().BuildWorksheetFromCsv(csv));
    }
    const CapturedPage& Line(std::vector<Parameter> parameters)
    {
        RunIntoCapture(u"COXREGRESSION", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        return LastCapturedPage();
    }
};

std::vector<Parameter> HandLine(std::vector<Parameter> more = {})
{
    std::vector<Parameter> line = {{u"TIME", u"Time"}, {u"ENDPOINT", u"Status"}, {u"COVARIATE1", u"X"},
                                   {u"COVARIATE2", u"G"}};
    line.insert(line.end(), more.begin(), more.end());
    return line;
}

// Every cell of the hand table's page, x + g with g categorical: the
// written-out iteration's digits, coxph at the fit's bounds.
TEST_F(CoxProcedureRun, ReportCellsEqualR)
{
    BuildHand();
    const CapturedPage& page = Line(HandLine());
    const ParsedPage& pp = page.parsed;
    ASSERT_FALSE(page.html.empty());
    EXPECT_EQ(pp.ValueOf(u"Survival time"), u"Time");
    EXPECT_EQ(pp.ValueOf(u"Endpoint"), u"Status");
    EXPECT_EQ(pp.ValueOf(u"Method"), u"Enter");
    EXPECT_EQ(pp.FindRow(u"Enter variable if P<"), nullptr);
    // table(hand$status): 3 censored, 7 events
    const auto* events = pp.FindRow(u"Number of events a");
    ASSERT_NE(events, nullptr) << pp.CellsText();
    EXPECT_EQ((*events)[1], u"7");
    EXPECT_EQ((*events)[2], u"70.00%");
    const auto* censored = pp.FindRow(u"Number censored b");
    ASSERT_NE(censored, nullptr);
    EXPECT_EQ((*censored)[1], u"3");
    EXPECT_EQ(pp.ValueOf(u"Total number of cases"), u"10");
    EXPECT_NE(PageText(page).find("a Status = 1"), std::string::npos) << "without a coding the footnotes read 1";
    EXPECT_NE(PageText(page).find("b Status = 0"), std::string::npos);

    EXPECT_EQ(pp.ValueOf(u"Null model -2 log likelihood"), Fmt(kHandFit[0], 3));
    EXPECT_EQ(pp.ValueOf(u"Full model -2 log likelihood"), Fmt(kHandFit[1], 3));
    EXPECT_NEAR(Number(pp.ValueOf(u"Full model -2 log likelihood")), kHandCoxphFitted, 1e-3);
    EXPECT_EQ(pp.ValueOf(u"Chi-squared"), Fmt(kHandFit[2], 3));
    EXPECT_EQ(pp.ValueOf(u"DF"), u"3");
    EXPECT_EQ(pp.ValueOf(u"Significance level"), AsCell(PValueText(true, true, kHandFit[3])));

    for (const Row& r : kHandRows) {
        SCOPED_TRACE(Utf8(r.label));
        const auto* row = pp.FindRow(r.label);
        ASSERT_NE(row, nullptr) << pp.CellsText();
        ASSERT_EQ(row->size(), 7u);
        EXPECT_EQ((*row)[1], Fmt(r.b));
        EXPECT_EQ((*row)[2], Fmt(r.se));
        EXPECT_EQ((*row)[3], Fmt(r.wald));
        EXPECT_EQ((*row)[4], PValueCell(false, r.p));
        EXPECT_EQ((*row)[5], Fixed(r.hr, 4));
        EXPECT_EQ((*row)[6], Fixed(r.low, 4) + u" to " + Fixed(r.high, 4));
        EXPECT_NEAR(Number((*row)[1]), r.rb, 5e-5 + 1e-6 * std::fabs(r.rb));
        EXPECT_NEAR(Number((*row)[2]), r.rse, 5e-5 + 1e-4 * r.rse);
    }
    EXPECT_EQ(pp.FindRow(u"Terms not in the model"), nullptr);

    for (const auto& b : kHandBaseline) {
        const auto* row = pp.FindRow(Fmt(b[0], -1));
        ASSERT_NE(row, nullptr) << b[0];
        ASSERT_EQ(row->size(), 4u);
        for (int c = 1; c < 4; ++c) EXPECT_EQ((*row)[c], Fixed(b[c], 3)) << b[0] << " " << c;
    }
    EXPECT_EQ(pp.FindRow(u"12"), nullptr) << "the row whose survival reached 0";
    EXPECT_TRUE(pp.HasLink(u"cmd:SAVEPREDICTED"));

    // The saved item: the end point's label and the time's in parentheses.
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(std::u16string(page.item->name), u"Status (Time)");
    EXPECT_EQ(page.item->typeId, kCoxRegressionType);
    ASSERT_EQ(page.blob.size(), kCoxRegressionBlockSize);
    EXPECT_EQ(page.blob[B::LayoutMark], 1);
    EXPECT_EQ(BlobName(page.blob, B::Time), u"Time");
    EXPECT_EQ(BlobName(page.blob, B::Endpoint), u"Status");
    EXPECT_EQ(BlobName(page.blob, B::FirstCovariate + B::NameStride), u"G");
    EXPECT_EQ(BlobReal(page.blob, B::PEnter), 0.05);
    EXPECT_EQ(BlobReal(page.blob, B::PRemove), 0.1);
    // The survival window opened: the block keeps the graph record it
    // started with.
    bool zero = true;
    for (uint32_t i = B::Graph; i < kCoxRegressionBlockSize; ++i) zero = zero && page.blob[i] == 0;
    EXPECT_FALSE(zero);
    EXPECT_EQ(capture.graphs.size(), 1u);
}

// Stepwise over trt, karno, age and adeno keeps karno and adeno; trt and
// age are listed as left out, in design-column order.
TEST_F(CoxProcedureRun, StepwiseKeepsTwoOfFourAndListsTheOthers)
{
    BuildVeteran();
    const CapturedPage& page =
        Line({{u"TIME", u"Time"}, {u"ENDPOINT", u"Status"}, {u"COVARIATE1", u"Trt"}, {u"COVARIATE2", u"Karno"},
              {u"COVARIATE3", u"Age"}, {u"COVARIATE4", u"Adeno"}, {u"SELECTMETHOD", u"STEPWISE"}});
    const ParsedPage& pp = page.parsed;
    EXPECT_EQ(pp.ValueOf(u"Method"), u"Stepwise");
    EXPECT_EQ(pp.ValueOf(u"Enter variable if P<"), u"0.05");
    EXPECT_EQ(pp.ValueOf(u"Remove variable if P>"), u"0.1");
    // written out, veteran stepwise final: coef, se, Wald, P
    const struct {
        const char16_t* label;
        double b, se, wald, p;
    } rows[] = {{u"Karno", -0.033307295961225822, 0.0049411862171381063, 45.4376968333675464, 1.5757223200223916e-11},
                {u"Adeno", 0.739165055535445870, 0.2340219718867708187, 9.9763019534247643, 1.5856783271798215e-03}};
    for (const auto& r : rows) {
        const auto* row = pp.FindRow(r.label);
        ASSERT_NE(row, nullptr) << pp.CellsText();
        EXPECT_EQ((*row)[1], Fmt(r.b));
        EXPECT_EQ((*row)[2], Fmt(r.se));
        EXPECT_EQ((*row)[3], Fmt(r.wald));
        EXPECT_EQ((*row)[4], PValueCell(false, r.p));
    }
    // written out: -2LL null and fitted
    EXPECT_EQ(pp.ValueOf(u"Full model -2 log likelihood"), Fmt(9.6125825924704247e+02, 3));
    EXPECT_EQ(pp.ValueOf(u"DF"), u"2");
    const std::string cells = pp.CellsText();
    const size_t out = cells.find("Terms not in the model");
    ASSERT_NE(out, std::string::npos) << cells;
    const size_t trt = cells.find("Trt", out);
    const size_t age = cells.find("Age", out);
    EXPECT_NE(trt, std::string::npos);
    EXPECT_NE(age, std::string::npos);
    EXPECT_LT(trt, age);
}

// The pages without a model and the one that stops for too few cases.
TEST_F(CoxProcedureRun, PagesWithoutAModelSayWhy)
{
    BuildHand();
    // Forward selection that enters nothing: label 2700, not 2502.
    const CapturedPage& none = Line(HandLine({{u"SELECTMETHOD", u"FORWARD"}, {u"P_ENTER", u"0.001"},
                                              {u"P_REMOVE", u"0.002"}}));
    EXPECT_TRUE(Has(none, "No variable entered the model.")) << none.parsed.CellsText();
    EXPECT_EQ(none.parsed.FindRow(u"Chi-squared"), nullptr);
    EXPECT_FALSE(none.parsed.HasLink(u"cmd:SAVEPREDICTED"));
    EXPECT_NE(none.parsed.FindRow(u"Model terms"), nullptr);

    // A covariate that orders the events perfectly: the fit fails and
    // the page says why, naming it.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Time", {1, 2, 3, 4, 5, 6}),
                                          NumberColumn(u"Status", {1, 1, 1, 1, 1, 1}),
                                          NumberColumn(u"Dose", {60, 50, 40, 30, 20, 10})}));
    WriteScriptSetting(ScriptSetting::SelectionMethod, 0);
    const CapturedPage& failed =
        Line({{u"TIME", u"Time"}, {u"ENDPOINT", u"Status"}, {u"COVARIATE1", u"Dose"}, {u"SELECTMETHOD", u"ENTER"}});
    const std::string text = failed.parsed.CellsText();
    EXPECT_NE(text.find("coefficient of Dose grows without bound"), std::string::npos) << text;
    EXPECT_EQ(failed.parsed.FindRow(u"Chi-squared"), nullptr);
    EXPECT_EQ(failed.parsed.FindRow(u"Dose"), nullptr) << "no coefficient row";

    // 3 cases and 2 design columns: 3 - 2 - 1 = 0, the page stops with
    // label 2500 although the fit ran.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Time", {1, 2, 3}), NumberColumn(u"Status", {1, 0, 1}),
                                          NumberColumn(u"X", {1, 3, 2}), NumberColumn(u"Z", {0, 1, 1})}));
    const CapturedPage& few = Line({{u"TIME", u"Time"}, {u"ENDPOINT", u"Status"}, {u"COVARIATE1", u"X"},
                                    {u"COVARIATE2", u"Z"}});
    EXPECT_EQ(few.parsed.ValueOf(u"Sample size").substr(0, 1), u"3") << few.parsed.CellsText();
    EXPECT_EQ(few.parsed.FindRow(u"Method"), nullptr);
    EXPECT_EQ(few.parsed.FindRow(u"Total number of cases"), nullptr);
}

// The report's exponentials do not cap: beyond e^700 a cell stays empty,
// and no report sets the fits' overflow flag.
TEST(CoxReportCells, ExponentsBeyond700LeaveTheCellEmpty)
{
    const struct {
        double x;
        bool written;
    } cases[] = {{0.0, true}, {700.0, true}, {700.5, false}, {1e308, false}, {-800.0, true}, {std::nan(""), false}};
    for (const auto& c : cases) {
        double v = -1.0;
        EXPECT_EQ(CoxReportExp(c.x, v), c.written) << c.x;
        if (c.written) EXPECT_EQ(v, std::exp(c.x)) << c.x;
    }
    ClearCoxOverflowFlag();
    double v = 0.0;
    CoxReportExp(701.0, v);
    EXPECT_FALSE(CoxOverflowFlag());
}

// A script that names COVARIATE3 only: slot 1 after the reading.
// SURVIVALGRAPH: "100_SURVIVAL" plots 100 minus survival, kept in the
// block and remembered for the next dialog; "NONE" runs to its report.
TEST_F(CoxProcedureRun, ScriptWordsAreTaken)
{
    BuildHand();
    // A remembered threshold of 0 is reset when the entry starts.
    WriteScriptSetting(ScriptSetting::PEnter, 0.0);
    const CapturedPage& third = Line({{u"TIME", u"Time"}, {u"ENDPOINT", u"Status"}, {u"COVARIATE3", u"X"},
                                      {u"SURVIVALGRAPH", u"100_SURVIVAL"}});
    const auto* x = third.parsed.FindRow(u"X");
    ASSERT_NE(x, nullptr) << third.parsed.CellsText();
    EXPECT_EQ(x->size(), 7u);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::HundredMinusSurvival), 1);
    ASSERT_EQ(third.blob.size(), kCoxRegressionBlockSize);
    EXPECT_EQ(third.blob[B::PlotHundredMinusSurvival], 1);
    EXPECT_EQ(BlobReal(third.blob, B::PEnter), 0.05);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::PEnter), 0.05);
    // The gap closed: the block keeps the covariate where it ran.
    EXPECT_EQ(BlobName(third.blob, B::FirstCovariate), u"X");

    const CapturedPage& plain = Line(HandLine({{u"SURVIVALGRAPH", u"NONE"}}));
    EXPECT_NE(plain.parsed.FindRow(u"X"), nullptr);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::HundredMinusSurvival), 0);
    const char16_t* methods[][2] = {{u"ENTER", u"Enter"}, {u"FORWARD", u"Forward"}, {u"BACKWARD", u"Backward"},
                                    {u"STEPWISE", u"Stepwise"}, {u"SIDEWAYS", u"Enter"}};
    for (const auto& m : methods) {
        const CapturedPage& page = Line(HandLine({{u"SELECTMETHOD", m[0]}}));
        EXPECT_EQ(page.parsed.ValueOf(u"Method"), m[1]) << Utf8(m[0]);
    }
}

// The menu command with dialog kind 31 answered: the end point's coding
// (its properties) reaches the footnotes, the options are remembered only
// after OK; Cancel computes nothing and changes nothing.
TEST_F(CoxProcedureRun, MenuRunWithTheDialogAnswered)
{
    // The end point coded 2 (event) and 1 (censored), told through its
    // properties: the same fit as the 0/1 coding.
    std::vector<double> coded = kStatus;
    for (double& v : coded) v += 1.0;
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Time", kTime), NumberColumn(u"Status", coded),
                                          NumberColumn(u"X", kX), TextColumn(u"G", kG)}));
    SetVariableOrFilterLabel(1, WideView(u"G"), WideView(u""), 1);
    VariableProperties coding{};
    coding.numericCount = 2;
    coding.numericCodes[0] = 2;
    coding.numericFlags[0] = 1;
    coding.numericCodes[1] = 1;
    coding.numericFlags[1] = 0;
    SetVariableProperties(WideView(u"Status"), coding);
    harness().RunMenuCommand(ID_STATISTICS_COX_PROPORTIONAL_HAZARDS_REGRESSION, IDD_MULTI_COX, capture,
                             [](HWND dialog) {
                                 SetDlgItemTextW(dialog, IDC_MULTI_SECOND, u"Time");
                                 SetDlgItemTextW(dialog, IDC_MULTI_MAIN, u"Status");
                                 SetDlgItemTextW(dialog, IDC_MULTI_ROW_1, u"X");
                                 SetDlgItemTextW(dialog, IDC_MULTI_ROW_1 + 1, u"G");
                                 SendDlgItemMessageW(dialog, IDC_MULTI_METHOD, CB_SETCURSEL, 2, 0);
                             });
    ASSERT_NE(capture.LastPage(), nullptr);
    const CapturedPage& page = *capture.LastPage();
    EXPECT_EQ(page.parsed.ValueOf(u"Method"), u"Backward") << page.parsed.CellsText();
    EXPECT_NE(PageText(page).find("a Status = 2"), std::string::npos) << PageText(page);
    EXPECT_NE(PageText(page).find("b Status = 1"), std::string::npos);
    const auto* events = page.parsed.FindRow(u"Number of events a");
    ASSERT_NE(events, nullptr);
    EXPECT_EQ((*events)[1], u"7");
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::SelectionMethod), 2);
    ASSERT_EQ(page.blob.size(), kCoxRegressionBlockSize);
    EXPECT_EQ(BlobInt32(page.blob, B::Method), 2);
    // The coding in the block: its first value, and the number of values
    // after the values and texts.
    EXPECT_EQ(BlobReal(page.blob, B::EndpointCoding), 2.0);
    EXPECT_EQ(BlobInt32(page.blob, B::EndpointCoding + 48 + 960), 2);
    // Its re-run reads the coding back from the block.
    ASSERT_TRUE(page.item.has_value());
    RunCapture again;
    ASSERT_TRUE(harness().Rerun(*page.item, page.blob, false, again));
    EXPECT_NE(PageText(*again.LastPage()).find("a Status = 2"), std::string::npos);
    EXPECT_EQ(again.LastPage()->parsed.ValueOf(u"Method"), u"Backward");

    harness().CloseResultsWindows();
    RunCapture cancelled;
    harness().RunMenuCommand(ID_STATISTICS_COX_PROPORTIONAL_HAZARDS_REGRESSION, IDD_MULTI_COX, cancelled,
                             [](HWND dialog) { SendDlgItemMessageW(dialog, IDC_MULTI_METHOD, CB_SETCURSEL, 3, 0); },
                             true);
    EXPECT_EQ(cancelled.LastPage(), nullptr);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::SelectionMethod), 2);
}

// Re-runs from block bytes: the current layout (stored thresholds of 0
// taken as they are: nothing enters), the older one (six covariates, the
// filter after them), and a block too short, which re-runs nothing and
// says so.
TEST_F(CoxProcedureRun, RerunOfBothLayouts)
{
    BuildHand();
    const CapturedPage& page = Line(HandLine());
    ASSERT_TRUE(page.item.has_value());
    const SavedAnalysis item = *page.item;

    std::vector<uint8_t> current(kCoxRegressionBlockSize, 0);
    PutName(current, B::Time, u"Time");
    PutName(current, B::Endpoint, u"Status");
    PutName(current, B::FirstCovariate, u"X");
    PutName(current, B::FirstCovariate + B::NameStride, u"G");
    current[B::Method] = 1;
    current[B::LayoutMark] = 1;
    RunCapture zero;
    ASSERT_TRUE(harness().Rerun(item, current, false, zero));
    EXPECT_EQ(zero.LastPage()->parsed.ValueOf(u"Method"), u"Forward");
    EXPECT_TRUE(Has(*zero.LastPage(), "No variable entered the model."));

    PutReal(current, B::PEnter, 0.05);
    PutReal(current, B::PRemove, 0.1);
    current[B::Method] = 0;
    RunCapture full;
    ASSERT_TRUE(harness().Rerun(item, current, false, full));
    const auto* x = full.LastPage()->parsed.FindRow(u"X");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ((*x)[1], Fmt(kHandRows[0].b));

    std::vector<uint8_t> older(kCoxRegressionBlockSize, 0);
    PutName(older, 0, u"Time");
    PutName(older, 528, u"Status");
    PutName(older, 528 * 2, u"X");
    PutName(older, 528 * 3, u"G");
    PutName(older, B::OlderFilter, u"X<3");
    PutName(older, B::FirstCovariate, u"Z9"); // no slot of this layout
    RunCapture old;
    ASSERT_TRUE(harness().Rerun(item, older, false, old));
    const ParsedPage& op = old.LastPage()->parsed;
    EXPECT_NE(op.FindRow(u"G=\"A\""), nullptr) << op.CellsText();
    EXPECT_EQ(op.ValueOf(u"Total number of cases"), u"9") << "the filter X<3 leaves out the case of 3.1";

    // A name without its terminator is cut at 263 characters (no such
    // variable: the no-data page names it).
    std::vector<uint8_t> unterminated = current;
    for (uint32_t i = 0; i < B::NameStride; i += 2) unterminated[B::Time + i] = 'T';
    RunCapture cut;
    harness().Rerun(item, unterminated, false, cut);
    ASSERT_NE(cut.LastPage(), nullptr);
    EXPECT_EQ(cut.LastPage()->parsed.ValueOf(u"Survival time"), std::u16string(263, u'T'));

    std::vector<uint8_t> shorter(current.begin(), current.begin() + kParameterAreaSize);
    RunCapture none;
    EXPECT_FALSE(harness().Rerun(item, shorter, false, none));
    EXPECT_EQ(none.LastPage(), nullptr);
    EXPECT_FALSE(none.messageBoxes.empty());
}

// The save link writes the linear predictor into the cases' rows.
TEST_F(CoxProcedureRun, SaveLinkWritesTheLinearPredictor)
{
    BuildHand();
    const CapturedPage& page = Line(HandLine());
    ASSERT_NE(page.window, nullptr);
    QvAnswerDialog(IDD_ASK_TARGET_COLUMN);
    QvAnswerPress(IDOK);
    ClickPageLink(page, u"cmd:SAVEPREDICTED");
    const int32_t column = 5;
    EXPECT_EQ(harness().CellText(column, 0).substr(0, 5), u"COXPH");
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_NEAR(Number(harness().CellText(column, i + 1)), kHandLinearPredictor[i], 1e-6) << i;
}

// Esc at any poll gives no report.
TEST_F(CoxProcedureRun, EscStopsTheRun)
{
    std::vector<double> t, s, x, z;
    for (int32_t i = 0; i < 6000; ++i) {
        t.push_back(1 + (i * 37) % 997);
        s.push_back(i % 3 == 0 ? 0 : 1);
        x.push_back(std::sin(i * 0.7));
        z.push_back((i * 13) % 7);
    }
    ASSERT_TRUE(harness().BuildWorksheet(
        {NumberColumn(u"Time", t), NumberColumn(u"Status", s), NumberColumn(u"X", x), NumberColumn(u"Z", z)}));
    const std::vector<Parameter> line = {{u"TIME", u"Time"}, {u"ENDPOINT", u"Status"}, {u"COVARIATE1", u"X"},
                                         {u"COVARIATE2", u"Z"}, {u"SELECTMETHOD", u"STEPWISE"}};
    const int32_t polls = harness().CountLinePolls(u"COXREGRESSION", line);
    ASSERT_GT(polls, 10);
    ExpectEscStopsAtPolls(u"COXREGRESSION", line, polls, {1, 2, polls / 3, polls / 2, polls - 1});
    ExpectEscBeforeTheEntryStopsIt(u"COXREGRESSION", line);
}

} // namespace
