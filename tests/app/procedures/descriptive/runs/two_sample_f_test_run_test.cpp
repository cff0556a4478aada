// The F-test for two variances run headless as script lines, a menu
// command with its dialog answered and re-runs of its saved item: the ratio
// and its P against R's var.test (tests/app/procedures/descriptive/r/
// rank_and_f_tests.R), either order of the samples, the log option, and the
// pages of bad input.
#include "app/base/number_format.h"
#include "app/document/recent_commands.h"
#include "app/framework/report_text.h"
#include "app/framework/procedure_items.h"
#include "app/procedures/descriptive/two_sample_tests.h"
#include "lang/framework_ids.h"
#include "lang/descriptive_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace procedure_harness;

std::u16string PText(double p, int32_t digits) { return PValueCell(true, p, digits); }
// The ratio as the report writes it: fixed with 4 decimals.
std::u16string Ratio(double f)
{
    WCHAR text[64] = {};
    FormatReal(2, f, 4, text);
    return text;
}

const std::u16string kRatio = u"F-ratio";
const std::u16string kLogRatio = u"F-ratio of the variances of the logarithms";
const std::u16string kP = u"Significance level";

std::vector<Column> Sheet()
{
    return {NumberColumn(u"X", {2.1, -3.5, 4.4, 4.4, 0.7, 5.2, 1.9}),
            NumberColumn(u"Y", {6.3, 2.2, 8.9, 5.5, 5.5, 7.1, 3.0, 9.8, 4.6}),
            NumberColumn(u"A", {4, 8, 1, 6, 3, 9, 5, 2, 7, 10}),
            NumberColumn(u"B", {5.5, 6,    5, 6.5, 5.25, 5.75, 6.25, 4.75, 5.5, 6,
                                4.5, 6.75, 5, 6,   5.5,  5.25, 5.75, 4.25, 6.5, 5}),
            NumberColumn(u"L", {2.1, 3.5, 4.4, 4.4, 0.7, 5.2, 1.9}),
            NumberColumn(u"K", {7, 7, 7, 7}),
            NumberColumn(u"S", {5})};
}

class FTestRun : public ProcedureTest
{
protected:
    const CapturedPage& Line(const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(u"F-TEST", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        return LastCapturedPage();
    }
};

std::vector<Parameter> Pair(const char16_t* first, const char16_t* second, bool log = false)
{
    std::vector<Parameter> line = {{u"VARIABLE1", first}, {u"VARIABLE2", second}};
    if (log) line.push_back({u"LOG", u"YES"});
    return line;
}

TEST_F(FTestRun, TheRatioOfTheLargerVarianceAndItsPEqualR)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    // var.test(x, y): F = max(var(x), var(y)) / min(...), p.value; either
    // order of the samples gives the same.
    const struct
    {
        const char* what;
        std::vector<Parameter> line;
        const std::u16string& label;
        double F, p;
    } cases[] = {
        {"x, y", Pair(u"X", u"Y"), kRatio, 1.4294618212345929, 0.62344760403043864},
        {"y, x", Pair(u"Y", u"X"), kRatio, 1.4294618212345929, 0.62344760403043864},
        // Sizes 10 and 20 with var 9.17 and 0.47: numerator df 9, 19.
        {"a, b", Pair(u"A", u"B"), kRatio, 19.459962756052139, 1.7605094138062327e-07},
        {"b, a", Pair(u"B", u"A"), kRatio, 19.459962756052139, 1.7605094138062327e-07},
        // var.test(log10(x), log10(y))
        {"log", Pair(u"L", u"Y", true), kLogRatio, 2.1141144510328425, 0.32280944587905958},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CapturedPage& page = Line(c.line);
        ASSERT_NE(page.window, nullptr);
        const ParsedPage& p = page.parsed;
        EXPECT_EQ(p.ValueOf(c.label), Ratio(c.F));
        EXPECT_EQ(p.ValueOf(kP), PText(c.p, 3));
        EXPECT_TRUE(p.HasLink(u"cmd:DATACOMPPLOT"));
        harness().CloseResultsWindows();
    }
}

TEST_F(FTestRun, TheParametricSummaryAndTheBlob)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const CapturedPage& page = Line(Pair(u"X", u"Y"));
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    // mean, sd, sd / sqrt(n) of each sample
    const auto* mean = p.FindRow(u"Arithmetic mean");
    ASSERT_NE(mean, nullptr);
    EXPECT_EQ(mean->at(1), Fmt(2.1714285714285717));
    EXPECT_EQ(mean->at(2), Fmt(5.8777777777777782));
    EXPECT_EQ(p.FindRow(u"Variance")->at(1), Fmt(8.9190476190476193));
    EXPECT_EQ(p.FindRow(u"Standard deviation")->at(2), Fmt(2.4978879967773664));
    EXPECT_EQ(p.FindRow(u"Standard error of the mean")->at(1), Fmt(1.1287823793202769));
    EXPECT_EQ(p.FindRow(u"Median"), nullptr);
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->typeId, 340u);
    EXPECT_EQ(std::u16string(page.item->name), u"Y - X");
    ASSERT_EQ(page.blob.size(), 33112u);
    EXPECT_EQ(page.blob[33048], 4);
    EXPECT_EQ(page.blob[33092], 0);
    harness().CloseResultsWindows();
    // With the log option: geometric means (10^mean(log10)), the variance of
    // the logarithms, no SD or SE rows; the option stored at 33092.
    const CapturedPage& logs = Line(Pair(u"L", u"Y", true));
    ASSERT_NE(logs.window, nullptr);
    const auto* geometric = logs.parsed.FindRow(u"Geometric mean");
    ASSERT_NE(geometric, nullptr);
    EXPECT_EQ(geometric->at(1), Fmt(2.6765677419003797));
    EXPECT_EQ(geometric->at(2), Fmt(5.3487109056083035));
    EXPECT_EQ(logs.parsed.FindRow(u"Variance of the logarithms")->at(1), Fmt(0.093749153915216876));
    EXPECT_EQ(logs.parsed.FindRow(u"Standard deviation"), nullptr);
    EXPECT_EQ(logs.blob[33092], 1);
}

TEST_F(FTestRun, PagesOfBadInput)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    // A zero variance, in either sample, and a sample of one value: the
    // summary, the heading and warning 180, a footer without the link.
    for (const std::vector<Parameter>& line :
         {Pair(u"X", u"K"), Pair(u"K", u"X"), Pair(u"S", u"X")}) {
        const CapturedPage& page = Line(line);
        ASSERT_NE(page.window, nullptr);
        EXPECT_NE(page.parsed.FindRow(u"Sample size"), nullptr);
        EXPECT_TRUE(Has(page, "F-test for two variances"));
        EXPECT_TRUE(Has(page, "Each sample needs at least two values"));
        EXPECT_EQ(page.parsed.FindRow(kRatio), nullptr);
        EXPECT_EQ(page.parsed.FindRow(kP), nullptr);
        EXPECT_FALSE(page.parsed.HasLink(u"cmd:DATACOMPPLOT"));
        harness().CloseResultsWindows();
    }
    // The log option with a value at or below 0 (row 2 of X): the
    // invalid-value page, no saved analysis.
    {
        const CapturedPage& page = Line(Pair(u"X", u"Y", true));
        ASSERT_NE(page.window, nullptr);
        EXPECT_EQ(page.parsed.FindRow(kLogRatio), nullptr);
        EXPECT_FALSE(page.item.has_value());
        EXPECT_TRUE(Has(page, "needs values greater than 0"));
        EXPECT_NE(page.html.find(">2<"), std::string::npos) << "the row of -3.5";
        harness().CloseResultsWindows();
    }
    // No values: the no-data page.
    {
        const CapturedPage& page = Line(Pair(u"X", u"Nothing"));
        ASSERT_NE(page.window, nullptr);
        EXPECT_FALSE(page.item.has_value());
        EXPECT_EQ(page.parsed.FindRow(kRatio), nullptr);
    }
}

TEST_F(FTestRun, TheMenuDialogRunsTheTestAndItsItemReRuns)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_F_TEST, IDD_TWOSAMPLE_FTEST, menu, [](HWND d) {
        SetDlgItemTextW(d, IDC_TWOSAMPLE_VARIABLE1, u"L");
        SetDlgItemTextW(d, IDC_TWOSAMPLE_VARIABLE2, u"Y");
        CheckDlgButton(d, IDC_TWOSAMPLE_LOG, BST_CHECKED);
    });
    ASSERT_NE(menu.LastPage(), nullptr);
    EXPECT_EQ(menu.LastPage()->parsed.ValueOf(kLogRatio), Ratio(2.1141144510328425));
    EXPECT_TRUE(TwoSampleMemory().logTransform) << "the log flag is remembered";
    int32_t code = 0, title = 0;
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, static_cast<int32_t>(ID_STATISTICS_F_TEST));
    const SavedAnalysis item = *menu.LastPage()->item;
    std::vector<uint8_t> blob = menu.LastPage()->blob;
    harness().CloseResultsWindows();
    // The blob re-runs at its settings; the log byte cleared, the values.
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    EXPECT_EQ(rerun.LastPage()->parsed.ValueOf(kLogRatio), Ratio(2.1141144510328425));
    harness().CloseResultsWindows();
    blob[33092] = 0;
    WriteBlobName(blob.data(), static_cast<uint32_t>(blob.size()), 0, WideView(u"X"));
    RunCapture plain;
    ASSERT_TRUE(harness().Rerun(item, blob, false, plain));
    EXPECT_EQ(plain.LastPage()->parsed.ValueOf(kRatio), Ratio(1.4294618212345929));
}

} // namespace
