// Partial correlation run headless on worksheets built by the harness: the
// statistics against R on the fixture (0, 1, 3 and 24 controls, a filter,
// the log options, texts and empty cells mixed in), data near 10^8,
// collinear controls, a perfect fit, the pages of bad input, the script
// line without arguments, the menu with its dialog, the block and its
// re-runs, and Esc.
//
// Every expected number is R's, printed by ../r/partial_correlation.R,
// which also wrote ../data/partial.csv: r is
// cor(resid(lm(x ~ Z)), resid(lm(y ~ Z))) (cor(x, y) with no control), and
// t, P, the coefficient and df are y's row of summary(lm(x ~ y + Z)).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/framework/report_text.h"
#include "app/procedures/comparisons/partial_correlation.h"
#include "lang/framework_ids.h"
#include "platform/user.h"
#include "tests/app/procedures/comparisons/runs/family_fixtures.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;
using R = PartialCorrelationRecord;

// ../r/partial_correlation.R: 25 cases near 10^8 with unit spread.
const std::vector<double> kBigX = {100000000.70127669, 99999999.778926894, 100000000.91979827, 99999999.781756833, 100000000.77014714, 100000000.97113685, 99999999.418280795, 99999998.334408015, 99999996.612509459, 100000000.80615093, 100000000.26794446, 100000000.50887963, 99999998.24058263, 99999998.159779906, 99999999.91195412, 99999998.58522594, 100000000.15545069, 100000001.55849791, 100000001.17519963, 99999998.455150977, 99999998.650743678, 100000000.83586633, 100000000.64792173, 99999999.615611061, 100000000.86051528};
const std::vector<double> kBigY = {99999998.8505328, 99999999.359710589, 100000001.71941994, 100000000.32728924, 99999998.347410724, 100000001.45273484, 100000000.8785665, 99999997.901942745, 99999997.720831797, 100000000.96419078, 100000000.04855888, 100000000.99060848, 99999999.511548743, 99999999.287893176, 100000000.50562619, 99999999.956981391, 100000000.14087062, 100000000.09314485, 100000000.51707014, 100000000.49388106, 99999998.683948949, 99999999.331747696, 100000000.08374614, 100000000.27971077, 100000000.23127896};
const std::vector<double> kBigZ = {99999999.915413931, 100000000.84040013, 99999999.536517233, 99999999.449165002, 100000000.73604043, 99999999.892118603, 99999999.829710856, 99999998.911668286, 99999996.98894833, 99999999.406825662, 99999999.240206197, 100000000.29204987, 100000000.42139859, 99999998.705510914, 100000000.06928509, 99999999.186961517, 100000001.51085307, 99999999.728391126, 100000001.55825393, 99999999.762650132, 100000001.28312288, 99999999.990510359, 99999999.599917218, 100000000.02198562, 100000001.74276738};

std::u16string Significant4(double x)
{
    WCHAR text[kNameCapacity] = {};
    FormatSignificant(x, 4, WideSpan(text, kNameCapacity));
    return text;
}

std::u16string PCell(double p) { return AsCell(PValueText(false, false, p)); }

std::vector<std::u16string> Controls(int32_t count)
{
    std::vector<std::u16string> names;
    for (int32_t k = 1; k <= count; ++k) names.push_back(u"z" + FromUtf8(std::to_string(k)));
    return names;
}

void SetName(WCHAR (&slot)[kNameCapacity], std::u16string_view text)
{
    CopyString(WideSpan(slot, kNameCapacity), WideView(std::u16string(text)));
}

class PartialCorrelationRuns : public ProcedureTest
{
protected:
    static void BuildFixture() { ASSERT_TRUE(harness().BuildWorksheetFromCsv(ReadFixture("partial.csv"))); }
    static std::unique_ptr<R> Record(std::u16string_view x, std::u16string_view y,
                                     const std::vector<std::u16string>& controls, std::u16string_view filter = u"")
    {
        auto r = std::make_unique<R>();
        std::memset(r.get(), 0, sizeof(R));
        SetName(r->variableX, x);
        SetName(r->variableY, y);
        SetName(r->filter, filter);
        for (size_t k = 0; k < controls.size(); ++k) SetName(r->controls[k], controls[k]);
        return r;
    }
    static bool Compute(R& r, RunCapture& run)
    {
        bool answer = false;
        harness().CaptureAction([&] { answer = ComputePartialCorrelation(r); }, run);
        EndLongOperation();
        return answer;
    }
    const CapturedPage& Line(const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(u"PARTIALCORRELATION", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        return LastCapturedPage();
    }
};

void ExpectNear(double actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, 1e-10 * std::fabs(expected)) << what;
}

// The statistics of the fixture's runs equal R's to 1e-10, and so do the
// report's cells in their digits.
TEST_F(PartialCorrelationRuns, StatisticsEqualR)
{
    struct Case {
        const char* what;
        int32_t controls;
        const char16_t* filter;
        bool logs;
        double r, t, p, coefficient;
        int32_t n, df;
    };
    const Case cases[] = {
        // ../r/partial_correlation.R: cor(x, y) and summary(lm(x ~ y))
        // (the row whose z1 is empty is a case here)
        {"no control", 0, u"", false, 0.54540656470377746, 4.9981974715260149, 5.4843367107584195e-06,
         0.69699103076586533, 61, 59},
        // summary(lm(x ~ y + Z)) and cor(resid(lm(x ~ Z)), resid(lm(y ~ Z)))
        {"one control", 1, u"", false, 0.36242228963155304, 2.9358231760604796, 0.0047897004775147934,
         0.4135524451896137, 60, 57},
        // psych::partial.r gives 0.29292488691062712 for it too.
        {"three controls", 3, u"", false, 0.29292488691062724, 2.272051610493167, 0.027015648776206734,
         0.3561363517371417, 60, 55},
        {"24 controls", 24, u"", false, 0.30053580234404659, 1.8373494920356424, 0.074911515894545422,
         0.37234053150344215, 60, 34},
        {"filter x > 40", 2, u"x>40", false, 0.17456452922358123, 1.2410064453326559, 0.2205120706625778,
         0.20566798547138457, 53, 49},
        // log10(x) on log10(y) + z1 + z2
        {"log x and log y", 2, u"", true, 0.26475261292381669, 2.054540614733928, 0.044600980810633059,
         0.1880013467290329, 60, 56},
    };
    BuildFixture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = Record(u"x", u"y", Controls(c.controls), c.filter);
        r->logX = r->logY = c.logs ? 1 : 0;
        RunCapture run;
        ASSERT_TRUE(Compute(*r, run));
        EXPECT_TRUE(run.pages.empty());
        EXPECT_EQ(r->caseCount, c.n);
        EXPECT_EQ(r->modelVariableCount, c.controls + 1);
        const PartialCorrelationStatistics& s = r->statistics;
        EXPECT_EQ(s.df, c.df);
        ExpectNear(s.r, c.r, "r");
        ExpectNear(s.t, c.t, "t");
        ExpectNear(s.p, c.p, "P");
        ExpectNear(s.coefficient, c.coefficient, "coefficient");

        std::vector<Parameter> line = {{u"VARIABLE", u"x"}, {u"VARIABLEY", u"y"}};
        if (c.filter[0] != 0) line.push_back({u"FILTER", c.filter});
        if (c.logs) {
            line.push_back({u"LOGX", u"1"});
            line.push_back({u"LOGY", u"1"});
        }
        const std::vector<std::u16string> controls = Controls(c.controls);
        for (size_t k = 0; k < controls.size(); ++k)
            line.push_back({u"COVARIATE" + FromUtf8(std::to_string(k + 1)), controls[k]});
        const CapturedPage& page = Line(line);
        ASSERT_NE(page.window, nullptr);
        EXPECT_EQ(page.parsed.ValueOf(u"Sample size"), FromUtf8(std::to_string(c.n))) << page.parsed.CellsText();
        EXPECT_EQ(page.parsed.ValueOf(u"Correlation coefficient r"), Significant4(c.r));
        EXPECT_EQ(page.parsed.ValueOf(u"Significance level"), PCell(c.p));
        const auto* controlsRow = page.parsed.FindRow(u"Control variables");
        EXPECT_NE(controlsRow, nullptr);
        if (c.controls > 0) EXPECT_NE(page.parsed.CellsText().find("z" + std::to_string(c.controls)), std::string::npos);
        harness().CloseResultsWindows();
    }
}

// Values near 10^8 with unit spread keep their digits (the cross-products
// are centred); R's answer is lm's on the centred values.
TEST_F(PartialCorrelationRuns, DataFarFromZeroKeepTheirDigits)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"x", kBigX), NumberColumn(u"y", kBigY), NumberColumn(u"z", kBigZ)}));
    auto r = Record(u"x", u"y", {u"z"});
    RunCapture run;
    ASSERT_TRUE(Compute(*r, run));
    // summary(lm(x ~ y + z, data = centred))
    ExpectNear(r->statistics.r, 0.48752852576215805, "r");
    ExpectNear(r->statistics.t, 2.6190505011820124, "t");
    ExpectNear(r->statistics.p, 0.015669271956293356, "P");
    EXPECT_EQ(r->statistics.df, 22);
}

// Collinear controls, X or Y without spread: the cases and no r, never a
// number made of rounding; X an exact combination of Y and a control: r of
// 1 in size and no P row.
TEST_F(PartialCorrelationRuns, NoRWithoutOneAndOneForAPerfectFit)
{
    BuildFixture();
    struct Case {
        const char* what;
        std::u16string x, y;
        std::vector<std::u16string> controls;
        int32_t n;
    };
    // A constant X or Y takes in the row whose x or y is no number.
    const Case none[] = {
        {"a control copied (decimals)", u"x", u"y", {u"z1", u"z2", u"z1"}, 60},
        {"a control that is a combination of two others", u"x", u"y", {u"z1", u"z2", u"z1*0.3+z2*0.7"}, 60},
        {"X constant", u"5", u"y", {u"z1"}, 61},
        {"Y constant", u"x", u"7.5", {u"z1"}, 61},
    };
    for (const Case& c : none) {
        SCOPED_TRACE(c.what);
        auto r = Record(c.x, c.y, c.controls);
        RunCapture run;
        ASSERT_TRUE(Compute(*r, run));
        EXPECT_EQ(r->caseCount, c.n);
        EXPECT_EQ(r->statistics.r, kMissingReal);
        std::vector<Parameter> line = {{u"VARIABLE", c.x}, {u"VARIABLEY", c.y}};
        for (size_t k = 0; k < c.controls.size(); ++k)
            line.push_back({u"COVARIATE" + FromUtf8(std::to_string(k + 1)), c.controls[k]});
        const CapturedPage& page = Line(line);
        EXPECT_EQ(page.parsed.ValueOf(u"Sample size"), FromUtf8(std::to_string(c.n)));
        EXPECT_EQ(page.parsed.FindRow(u"Correlation coefficient r"), nullptr) << page.parsed.CellsText();
        EXPECT_EQ(page.parsed.FindRow(u"Significance level"), nullptr);
        harness().CloseResultsWindows();
    }
    // x = 2 y - z: the partial correlation is 1.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"x", {3, 6, 2, 10, 7, 11}), NumberColumn(u"y", {2, 4, 3, 6, 5, 7}),
                                          NumberColumn(u"z", {1, 2, 4, 2, 3, 3})}));
    const CapturedPage& page = Line({{u"VARIABLE", u"x"}, {u"VARIABLEY", u"y"}, {u"COVARIATE1", u"z"}});
    EXPECT_EQ(page.parsed.ValueOf(u"Correlation coefficient r"), Significant4(1.0)) << page.parsed.CellsText();
    EXPECT_EQ(page.parsed.FindRow(u"Significance level"), nullptr);
}

// Too few cases, a filter that selects nothing: the no-data page; a value
// the logarithm cannot take: the invalid-row page naming the variable and
// its row; an error some earlier work left does not stop a sound run.
TEST_F(PartialCorrelationRuns, BadInputPages)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"x", {1, 2, 3, 4, 5, 6, 0, 8}),
                                          NumberColumn(u"y", {2, 1, 4, 3, 6, 5, 8, -7}),
                                          NumberColumn(u"z", {1, 1, 2, 2, 3, 3, 4, 4})}));
    struct Case {
        const char* what;
        std::vector<Parameter> line;
        const char* shows;
    };
    const Case cases[] = {
        {"one control and three cases", {{u"VARIABLE", u"x"}, {u"VARIABLEY", u"y"}, {u"COVARIATE1", u"z"}, {u"FILTER", u"x<=2"}},
         "too few"},
        {"a filter that selects nothing", {{u"VARIABLE", u"x"}, {u"VARIABLEY", u"y"}, {u"FILTER", u"x>100"}}, "too few"},
        {"log X of 0 in row 7", {{u"VARIABLE", u"x"}, {u"VARIABLEY", u"y"}, {u"LOGX", u"1"}}, "x"},
        {"log Y of -7 in row 8", {{u"VARIABLE", u"x"}, {u"VARIABLEY", u"y"}, {u"LOGY", u"1"}, {u"FILTER", u"x>0"}}, "y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CapturedPage& page = Line(c.line);
        ASSERT_NE(page.window, nullptr);
        const std::string text = page.parsed.CellsText();
        EXPECT_FALSE(page.item.has_value()) << text;
        EXPECT_EQ(page.parsed.FindRow(u"Correlation coefficient r"), nullptr);
        if (std::string(c.shows) == "too few") {
            EXPECT_NE(text.find("too few data"), std::string::npos) << text;
        } else {
            EXPECT_EQ(page.parsed.ValueOf(u"Variable:"), FromUtf8(c.shows)) << text;
            EXPECT_EQ(page.parsed.ValueOf(u"Row:"), std::string(c.shows) == "x" ? u"7" : u"8");
        }
        harness().CloseResultsWindows();
    }
    // A maths error left behind by earlier work.
    ClearMathError();
    CheckedLn(-1.0);
    ASSERT_FALSE(IsMathOk());
    const CapturedPage& page = Line({{u"VARIABLE", u"x"}, {u"VARIABLEY", u"z"}, {u"LOGY", u"1"}});
    EXPECT_EQ(page.parsed.ValueOf(u"Sample size"), u"8") << page.parsed.CellsText();
    EXPECT_NE(page.parsed.FindRow(u"Correlation coefficient r"), nullptr);
}

// A script line without any parameter opens no dialog and reports 0 cases.
TEST_F(PartialCorrelationRuns, AScriptLineWithoutParametersReportsNoCase)
{
    BuildFixture();
    const CapturedPage& page = Line({});
    ASSERT_NE(page.window, nullptr);
    EXPECT_EQ(page.parsed.ValueOf(u"Sample size"), u"0") << page.parsed.CellsText();
}

// The block holds the control variables alone, all 24 of them; its
// re-run, and that of a block written the earlier way (Y in slot 1, the
// controls after it), give the same r.
TEST_F(PartialCorrelationRuns, TheBlockAndItsReruns)
{
    BuildFixture();
    std::vector<Parameter> line = {{u"VARIABLE", u"x"}, {u"VARIABLEY", u"y"}, {u"LOGY", u"1"}};
    const std::vector<std::u16string> controls = Controls(24);
    for (size_t k = 0; k < controls.size(); ++k)
        line.push_back({u"COVARIATE" + FromUtf8(std::to_string(k + 1)), controls[k]});
    const CapturedPage& page = Line(line);
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->typeId, kPartialCorrelationType);
    const SavedAnalysis item = *page.item;
    const std::vector<uint8_t> blob = page.blob;
    const std::u16string r = page.parsed.ValueOf(u"Correlation coefficient r");
    harness().CloseResultsWindows();
    ASSERT_EQ(blob.size(), 33112u);
    auto text = [&](uint32_t offset) {
        std::u16string s;
        for (uint32_t i = offset; blob[i] != 0 || blob[i + 1] != 0; i += 2)
            s.push_back(static_cast<char16_t>(blob[i] | blob[i + 1] << 8));
        return s;
    };
    EXPECT_EQ(text(0), u"y");
    EXPECT_EQ(text(528), u"x");
    for (uint32_t k = 0; k < 24; ++k) EXPECT_EQ(text(6336 + 528 * k), controls[k]) << k;
    EXPECT_EQ(blob[33092], 1);
    EXPECT_EQ(blob[33093], 0);
    EXPECT_EQ(blob[33105], 1);

    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ReadMissedPages(rerun);
    ASSERT_NE(rerun.LastPage(), nullptr);
    EXPECT_EQ(rerun.LastPage()->parsed.ValueOf(u"Correlation coefficient r"), r);
    harness().CloseResultsWindows();

    // The earlier form: y in slot 1, then z1..z23.
    std::vector<uint8_t> earlier = blob;
    std::memset(earlier.data() + 6336, 0, 528 * 24);
    auto put = [&](uint32_t offset, std::u16string_view s) {
        for (size_t i = 0; i < s.size(); ++i) {
            earlier[offset + 2 * i] = static_cast<uint8_t>(s[i] & 0xFF);
            earlier[offset + 2 * i + 1] = static_cast<uint8_t>(s[i] >> 8);
        }
    };
    put(6336, u"y");
    for (uint32_t k = 0; k < 3; ++k) put(6336 + 528 * (k + 1), controls[k]);
    RunCapture old;
    ASSERT_TRUE(harness().Rerun(item, earlier, false, old));
    ReadMissedPages(old);
    ASSERT_NE(old.LastPage(), nullptr);
    const std::string cells = old.LastPage()->parsed.CellsText();
    EXPECT_EQ(cells.find("| y\n"), std::string::npos) << "y is no control: " << cells;
    auto three = Record(u"x", u"y", Controls(3));
    three->logY = 1;
    RunCapture direct;
    ASSERT_TRUE(Compute(*three, direct));
    EXPECT_EQ(old.LastPage()->parsed.ValueOf(u"Correlation coefficient r"), Significant4(three->statistics.r)) << cells;
}

// From the menu: the names and a log option set in the kind-40 dialog.
TEST_F(PartialCorrelationRuns, FromTheMenu)
{
    BuildFixture();
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_PARTIAL_CORRELATION, IDD_MULTI_PARTIAL_CORRELATION, menu, [&](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_MULTI_MAIN, u"y");
        SetDlgItemTextW(dialog, IDC_MULTI_SECOND, u"x");
        // A gap in the list: the run closes it.
        SetDlgItemTextW(dialog, IDC_MULTI_ROW_1 + 1, u"z1");
    });
    ReadMissedPages(menu);
    ASSERT_NE(menu.LastPage(), nullptr);
    EXPECT_TRUE(LastPartialCorrelationDialogConfirmed());
    // summary(lm(x ~ y + z1)): the one-control case.
    EXPECT_EQ(menu.LastPage()->parsed.ValueOf(u"Correlation coefficient r"), Significant4(0.36242228963155304))
        << menu.LastPage()->parsed.CellsText();
}

// Esc at any poll gives no page.
TEST_F(PartialCorrelationRuns, EscAtAnyPollReportsNothing)
{
    std::vector<double> x, y, z;
    for (int32_t i = 0; i < 20000; ++i) {
        x.push_back((i * 37) % 101);
        y.push_back((i * 53) % 97);
        z.push_back((i * 71) % 89);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"x", x), NumberColumn(u"y", y), NumberColumn(u"z", z)}));
    const std::vector<Parameter> line = {{u"VARIABLE", u"x"}, {u"VARIABLEY", u"y"}, {u"COVARIATE1", u"z"}};
    const int32_t polls = harness().CountLinePolls(u"PARTIALCORRELATION", line);
    ASSERT_GT(polls, 3);
    ExpectEscStopsAtPolls(u"PARTIALCORRELATION", line, polls, {1, polls / 2, polls});
}

} // namespace
