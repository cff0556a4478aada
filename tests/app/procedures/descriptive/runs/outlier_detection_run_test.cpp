// Outlier detection run headless as a script line, a menu command with its
// dialog answered and a re-run of its saved item: the report's cells
// against R's values in the report's digit rule, the listed values as
// links to their rows, and the pages of bad input.
//
// x <- c(3.0, 2.4, 9.8, 2.7, 3.3, 2.1, 3.6, 4.2, 2.8, 5.9, 3.1, 2.5, 3.9, 3.2, 3.5)
// in column X, rows 1..15: 9.8 stands in row 3, 5.9 in row 10, 2.1 in row 6.
// length(x), min, max, mean(x), median(x), sd(x);
// G1 <- n/((n-1)*(n-2)) * sum(d^3)/sd(x)^3 and
// G2 <- n*(n+1)/((n-1)*(n-2)*(n-3)) * sum(d^4)/sd(x)^4 - 3*(n-1)^2/((n-2)*(n-3));
// quantile(x, c(0.25, 0.75), type = 5) = 2.725, 3.825 for the fences;
// Grubbs and the ESD steps as in outlier_detection_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/base/number_format.h"
#include "app/framework/report_text.h"
#include "app/procedures/descriptive/outlier_detection_procedure.h"
#include "app/framework/procedure_items.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;

const std::vector<double> kX = {3.0, 2.4, 9.8, 2.7, 3.3, 2.1, 3.6, 4.2, 2.8, 5.9, 3.1, 2.5, 3.9, 3.2, 3.5};

// The cell under the heading of a method's table (the first row of its
// table), or the row of a label.
std::u16string MethodCell(const ParsedPage& p, const std::u16string& heading, size_t row = 1)
{
    for (const PageTable& t : p.tables)
        if (!t.rows.empty() && !t.rows[0].empty() && t.rows[0][0] == heading && t.rows.size() > row)
            return t.rows[row].back();
    return u"<no table " + heading + u">";
}

bool HasTable(const ParsedPage& p, const std::u16string& heading)
{
    return MethodCell(p, heading).rfind(u"<no table", 0) != 0;
}

bool StartsWith(const std::u16string& s, const std::u16string& prefix) { return s.rfind(prefix, 0) == 0; }

std::u16string PText(double p) { return PValueText(true, false, p); }

class OutlierDetectionRun : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        const OutlierDetectionSettings s = GetOutlierDetectionSettings();
        *s.normalityTest = 0;
        *s.outlierMethods = 16;
        *s.levelIndex = 1;
        *s.maxOutliers = 10;
    }
    const CapturedPage& Line(const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(u"OUTLIERS", parameters);
        return LastCapturedPage();
    }
};

const std::u16string kGrubbs2 = u"Grubbs test, two-sided (alpha = 0.05)";
const std::u16string kEsd05 = u"Generalized ESD test (alpha = 0.05)";

TEST_F(OutlierDetectionRun, AllThreeMethodsEqualR)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX)}));
    const CapturedPage& page = Line({{u"VARIABLE", u"X"},
                                     {u"GRUBBS", u"DOUBLE"},
                                     {u"OUTLIERSTUKEY", u"YES"},
                                     {u"GENERALIZEDESDTEST", u"YES"},
                                     {u"MAXOUTLIERS", u"5"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    EXPECT_EQ(p.ValueOf(u"Sample size"), u"15");
    EXPECT_EQ(p.ValueOf(u"Lowest value"), Fmt(2.1));
    EXPECT_EQ(p.ValueOf(u"Highest value"), Fmt(9.8));
    EXPECT_EQ(p.ValueOf(u"Arithmetic mean"), Fmt(3.7333333333333334));
    EXPECT_EQ(p.ValueOf(u"Median"), Fmt(3.2));
    EXPECT_EQ(p.ValueOf(u"Standard deviation"), Fmt(1.9111203395864305));
    EXPECT_TRUE(StartsWith(p.ValueOf(u"Skewness"), Fmt(2.6229179610382563))) << Utf8(p.ValueOf(u"Skewness"));
    EXPECT_TRUE(StartsWith(p.ValueOf(u"Kurtosis"), Fmt(7.6952963594423816))) << Utf8(p.ValueOf(u"Kurtosis"));
    EXPECT_EQ(MethodCell(p, kGrubbs2), u"9.8");
    EXPECT_EQ(p.ValueOf(u"Outside"), u"5.9");
    EXPECT_EQ(p.ValueOf(u"Far out"), u"9.8");
    EXPECT_EQ(MethodCell(p, kEsd05), u"5.9 9.8");
    // Every listed value links to its row; the extremes to theirs.
    EXPECT_TRUE(p.HasLink(u"cmd:SHOWXMINMAX?3"));
    EXPECT_TRUE(p.HasLink(u"cmd:SHOWXMINMAX?10"));
    EXPECT_TRUE(p.HasLink(u"cmd:SHOWXMINMAX?6"));
    EXPECT_TRUE(p.HasLink(u"cmd:BOXWHISKERPLOT"));
    EXPECT_EQ(*GetOutlierDetectionSettings().maxOutliers, 5u);
    // The blob keeps the settings at its offsets.
    ASSERT_TRUE(page.item.has_value());
    ASSERT_EQ(page.blob.size(), 33112u);
    EXPECT_EQ(page.item->typeId, 30u);
    EXPECT_EQ(ReadBlobInt32(page.blob.data(), 33112u, OutlierBlob::Methods), 8 | 16 | 32);
    EXPECT_EQ(ReadBlobInt32(page.blob.data(), 33112u, OutlierBlob::MaxOutliers), 5);
    EXPECT_EQ(ReadBlobInt32(page.blob.data(), 33112u, OutlierBlob::LevelIndex), 1);
}

TEST_F(OutlierDetectionRun, EachMethodAndLevel)
{
    // The ESD count and Grubbs at each level: from R on x as above.
    struct Case {
        const char16_t* grubbs;
        const char16_t* alpha;
        const char16_t* grubbsHeading;
        const char16_t* grubbsCell;
        const char16_t* esdHeading;
        const char16_t* esdCell;
    };
    const Case cases[] = {
        {u"DOUBLE", u"0", u"Grubbs test, two-sided (alpha = 0.10)", u"9.8", u"Generalized ESD test (alpha = 0.10)",
         u"5.9 9.8"},
        {u"DOUBLE", u"3", u"Grubbs test, two-sided (alpha = 0.01)", u"9.8", u"Generalized ESD test (alpha = 0.01)",
         u"9.8"},
        {u"DOUBLE", u"7", u"Grubbs test, two-sided (alpha = 0.0001)", u"No outliers found",
         u"Generalized ESD test (alpha = 0.0001)", u"No outliers found"},
        {u"LEFT", u"1", u"Grubbs test for the smallest value (alpha = 0.05)", u"No outliers found",
         u"Generalized ESD test (alpha = 0.05)", u"5.9 9.8"},
        {u"RIGHT", u"1", u"Grubbs test for the largest value (alpha = 0.05)", u"9.8",
         u"Generalized ESD test (alpha = 0.05)", u"5.9 9.8"},
    };
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX)}));
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.grubbsHeading));
        *GetOutlierDetectionSettings().outlierMethods = 0;
        const CapturedPage& page = Line(
            {{u"VARIABLE", u"X"}, {u"GRUBBS", c.grubbs}, {u"GRUBBSALPHA", c.alpha}, {u"GENERALIZEDESDTEST", u"YES"}});
        ASSERT_NE(page.window, nullptr);
        EXPECT_EQ(MethodCell(page.parsed, c.grubbsHeading), c.grubbsCell);
        EXPECT_EQ(MethodCell(page.parsed, c.esdHeading), c.esdCell);
        EXPECT_FALSE(HasTable(page.parsed, u"Tukey fences"));
        harness().CloseResultsWindows();
    }
}

TEST_F(OutlierDetectionRun, TukeyFencesAtTheirEdges)
{
    // y <- c(-9, 2, 4, 5, 5, 6, 6, 8, 14, 20): quantile(y, c(.25, .75),
    // type = 5) = 4, 8; 14 lies exactly at 1.5 IQR (not listed), 20 exactly
    // at 3 IQR (outside, not far out), -9 beyond 3 IQR.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Y", {5, -9, 2, 20, 4, 6, 14, 5, 6, 8})}));
    const CapturedPage& page = Line({{u"VARIABLE", u"Y"}});
    ASSERT_NE(page.window, nullptr);
    EXPECT_EQ(page.parsed.ValueOf(u"Outside"), u"20");
    EXPECT_EQ(page.parsed.ValueOf(u"Far out"), u"-9");
    EXPECT_TRUE(page.parsed.HasLink(u"cmd:SHOWXMINMAX?4"));
    EXPECT_TRUE(page.parsed.HasLink(u"cmd:SHOWXMINMAX?2"));
}

TEST_F(OutlierDetectionRun, LogOptionJudgesLogsAndListsTheValues)
{
    // On log10(x): Grubbs G = 2.7310 > 2.5483, the ESD stops after one
    // step, the fences of the logs hold 9.8 inside 3 IQR; the mean row is
    // 10^mean(log10(x)).
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX)}));
    const CapturedPage& page = Line({{u"VARIABLE", u"X"},
                                     {u"LOG", u"YES"},
                                     {u"GRUBBS", u"DOUBLE"},
                                     {u"GENERALIZEDESDTEST", u"YES"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    EXPECT_EQ(p.ValueOf(u"Geometric mean"), Fmt(std::pow(10.0, 0.5365201158164733)));
    EXPECT_EQ(p.ValueOf(u"Median"), Fmt(std::pow(10.0, 0.50514997831990605)));
    EXPECT_EQ(p.FindRow(u"Standard deviation"), nullptr);
    EXPECT_TRUE(StartsWith(p.ValueOf(u"Skewness"), Fmt(1.5922453477670007)));
    EXPECT_EQ(MethodCell(p, kGrubbs2), u"9.8");
    EXPECT_EQ(MethodCell(p, kEsd05), u"9.8");
    EXPECT_EQ(p.ValueOf(u"Outside"), u"9.8");
    EXPECT_EQ(p.ValueOf(u"Far out"), u"No outliers found");
    EXPECT_NE(p.FindRow(u"Logarithmic transformation"), nullptr);
}

TEST_F(OutlierDetectionRun, BadInput)
{
    struct Case {
        const char* what;
        Column x;
        bool log;
    };
    const Case noData[] = {
        {"empty", Column{u"X", {Cell::Empty(), Cell::Empty()}}, false},
        {"texts", TextColumn(u"X", {u"a", u"b"}), false},
        {"one value", NumberColumn(u"X", {4}), false},
    };
    for (const Case& c : noData) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet({c.x}));
        const CapturedPage& page = Line({{u"VARIABLE", u"X"}});
        ASSERT_NE(page.window, nullptr);
        EXPECT_EQ(page.parsed.FindRow(u"Arithmetic mean"), nullptr);
        EXPECT_FALSE(page.item.has_value());
        harness().CloseResultsWindows();
    }
    // A value the logarithm cannot take: the invalid-value page naming its row.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {3, 4, -2, 5})}));
    const CapturedPage& invalid = Line({{u"VARIABLE", u"X"}, {u"LOG", u"YES"}});
    ASSERT_NE(invalid.window, nullptr);
    EXPECT_EQ(invalid.parsed.FindRow(u"Sample size"), nullptr);
    EXPECT_NE(invalid.html.find("3"), std::string::npos);
    EXPECT_FALSE(invalid.item.has_value());
    harness().CloseResultsWindows();
}

TEST_F(OutlierDetectionRun, AllValuesEqualShowOnlyCountExtremesAndMean)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {7, 7, 7, 7})}));
    const CapturedPage& page = Line({{u"VARIABLE", u"X"}, {u"GRUBBS", u"DOUBLE"}, {u"GENERALIZEDESDTEST", u"YES"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    EXPECT_EQ(p.ValueOf(u"Sample size"), u"4");
    EXPECT_EQ(p.ValueOf(u"Arithmetic mean"), Fmt(7));
    EXPECT_EQ(p.FindRow(u"Median"), nullptr);
    EXPECT_FALSE(HasTable(p, kGrubbs2));
    EXPECT_FALSE(HasTable(p, u"Tukey fences"));
    EXPECT_FALSE(p.HasLink(u"cmd:BOXWHISKERPLOT"));
}

TEST_F(OutlierDetectionRun, TwoValuesAndOutOfRangeCounts)
{
    // n = 2: median and SD, no shape rows; the Grubbs cell stays empty and
    // the other methods find nothing.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {1, 3})}));
    const CapturedPage& two =
        Line({{u"VARIABLE", u"X"}, {u"GRUBBS", u"DOUBLE"}, {u"GENERALIZEDESDTEST", u"YES"}});
    ASSERT_NE(two.window, nullptr);
    EXPECT_EQ(two.parsed.ValueOf(u"Median"), Fmt(2));
    EXPECT_EQ(two.parsed.ValueOf(u"Standard deviation"), Fmt(std::sqrt(2.0)));
    EXPECT_EQ(two.parsed.FindRow(u"Skewness"), nullptr);
    EXPECT_EQ(MethodCell(two.parsed, kGrubbs2), u"");
    EXPECT_EQ(MethodCell(two.parsed, kEsd05), u"No outliers found");
    EXPECT_EQ(two.parsed.ValueOf(u"Outside"), u"No outliers found");
    harness().CloseResultsWindows();

    // The largest count typed on 20 values, and counts of 0 or below. With
    // y <- c(10 + (1:19 %% 5) * 0.1, 30) Rosner's steps written out in R
    // (as in outlier_detection_test.cpp) for k = 18 = n - 2 find the last
    // significant step at 16: the first 16 candidates are listed.
    std::vector<double> y;
    for (int32_t i = 1; i <= 19; ++i) y.push_back(10 + (i % 5) * 0.1);
    y.push_back(30);
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Y", y)}));
    const struct {
        const char16_t* count;
        const char16_t* cell;
    } counts[] = {{u"2147483647", u"10 10 10 10.2 10.2 10.2 10.2 10.3 10.3 10.3 10.3 10.4 10.4 10.4 10.4 30"}, {u"0", u"No outliers found"}, {u"-4", u"No outliers found"}};
    for (const auto& c : counts) {
        const CapturedPage& page = Line({{u"VARIABLE", u"Y"}, {u"GENERALIZEDESDTEST", u"YES"}, {u"MAXOUTLIERS", c.count}});
        ASSERT_NE(page.window, nullptr) << Utf8(c.count);
        EXPECT_EQ(MethodCell(page.parsed, kEsd05), c.cell) << Utf8(c.count);
        EXPECT_TRUE(capture.messageBoxes.empty()) << Utf8(c.count);
        harness().CloseResultsWindows();
    }
}

TEST_F(OutlierDetectionRun, AFailedEsdAllocationSaysSoAndShowsNone)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX)}));
    FailNextEsdAllocation();
    const CapturedPage& page = Line({{u"VARIABLE", u"X"}, {u"GENERALIZEDESDTEST", u"YES"}});
    ASSERT_NE(page.window, nullptr);
    EXPECT_EQ(MethodCell(page.parsed, kEsd05), u"No outliers found");
    EXPECT_EQ(capture.messageBoxes.size(), 1u);
    EXPECT_EQ(page.parsed.ValueOf(u"Far out"), u"9.8") << "the other methods still report";
}

TEST_F(OutlierDetectionRun, MenuDialogAndRerun)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX)}));
    *GetOutlierDetectionSettings().outlierMethods = 32;
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_OUTLIER_DETECTION, IDD_OUTLIER_DETECTION, menu, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_PROC_VARIABLE, u"X");
        // The two-sided Grubbs box and the Tukey box on as well.
        SendDlgItemMessageW(dialog, IDC_PROC_GROUP_A_FIRST + 3, BM_SETCHECK, BST_CHECKED, 0);
        SendDlgItemMessageW(dialog, IDC_PROC_GROUP_A_FIRST + 4, BM_SETCHECK, BST_CHECKED, 0);
    });
    ASSERT_NE(menu.LastPage(), nullptr);
    const CapturedPage& page = *menu.LastPage();
    EXPECT_EQ(MethodCell(page.parsed, kGrubbs2), u"9.8");
    EXPECT_EQ(page.parsed.ValueOf(u"Far out"), u"9.8");
    EXPECT_EQ(MethodCell(page.parsed, kEsd05), u"5.9 9.8");
    EXPECT_EQ(*GetOutlierDetectionSettings().outlierMethods, 8u | 16u | 32u);
    ASSERT_TRUE(page.item.has_value());

    // The dialog opens again with what was confirmed in it, whatever a
    // script has set since.
    *GetOutlierDetectionSettings().outlierMethods = 16;
    int32_t shownMethods = 0;
    RunCapture again;
    harness().RunMenuCommand(ID_STATISTICS_OUTLIER_DETECTION, IDD_OUTLIER_DETECTION, again, [&](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_PROC_VARIABLE, u"X");
        for (int32_t k = 1; k <= 5; ++k)
            if (SendDlgItemMessageW(dialog, IDC_PROC_GROUP_A_FIRST + k, BM_GETCHECK, 0, 0) == BST_CHECKED)
                shownMethods |= 1 << k;
    });
    EXPECT_EQ(shownMethods, 8 | 16 | 32);
    EXPECT_TRUE(again.unansweredDialogs.empty());

    // The re-run of the blob gives the same page.
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(*page.item, page.blob, false, rerun));
    ASSERT_NE(rerun.LastPage(), nullptr);
    const std::vector<PageTable>& first = page.parsed.tables;
    const std::vector<PageTable>& second = rerun.LastPage()->parsed.tables;
    ASSERT_EQ(second.size(), first.size());
    for (size_t t = 0; t < first.size(); ++t) EXPECT_EQ(second[t].rows, first[t].rows) << "table " << t;
}

// The normality test chosen by the script line heads a row of its own:
// the test's title over "Result", the conclusion and its P, shaded below
// 0.05; the Kolmogorov-Smirnov title carries the mark of the Lilliefors
// note under the table.
TEST_F(OutlierDetectionRun, TheNormalityTestOfTheScriptLine)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX)}));
    const struct {
        const char16_t* test;
        bool log;
        const char16_t* label;
        double w, p; // kMissingReal: not checked here
        bool note;
    } cases[] = {
        // shapiro.test(x), shapiro.test(log10(x)): W and P
        {u"SHAPIROWILK", false, u"Shapiro-Wilk test for Normal distribution", 0.68848260226686508,
         0.00018765454298250281, false},
        {u"SHAPIROWILK", true, u"Shapiro-Wilk test for Normal distribution", 0.87205446855146629,
         0.0361720980995461, false},
        {u"KOLMOGOROVSMIRNOV", false, u"Kolmogorov-Smirnov testa for Normal distribution", kMissingReal,
         kMissingReal, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.test) + (c.log ? " log" : ""));
        std::vector<Parameter> line = {{u"VARIABLE", u"X"}, {u"NORMALITYTEST", c.test}};
        if (c.log) line.push_back({u"LOG", u"YES"});
        const CapturedPage& page = Line(line);
        ASSERT_NE(page.window, nullptr);
        const ParsedPage& p = page.parsed;
        ASSERT_NE(p.FindRow(c.label), nullptr);
        const std::u16string cell = p.ValueOf(c.label);
        if (c.p != kMissingReal) {
            EXPECT_EQ(cell, u"W=" + Fmt(c.w) + u" reject Normality (" + PText(c.p) + u")");
        }
        EXPECT_EQ(page.html.find("Lilliefors significance correction") != std::string::npos, c.note);
        // Remembered as the procedures' shared test, and kept in the blob.
        EXPECT_EQ(*GetOutlierDetectionSettings().normalityTest, c.note ? 2 : 4);
        EXPECT_EQ(ReadBlobInt32(page.blob.data(), 33112u, OutlierBlob::NormalityTest), c.note ? 2 : 4);
        harness().CloseResultsWindows();
    }
}

// Few values: the skewness row from n = 3 without its test (D'Agostino's
// needs 8), the kurtosis row from n = 4 with Anscombe and Glynn's.
TEST_F(OutlierDetectionRun, TheShapeRowsOfSmallSamples)
{
    const struct {
        std::vector<double> x;
        double g1, g2, kurtosisP; // kMissingReal: no row
    } cases[] = {
        // G1 <- n/((n-1)*(n-2)) * sum(d^3)/sd(x)^3;
        // G2 <- n*(n+1)/((n-1)*(n-2)*(n-3)) * sum(d^4)/sd(x)^4 - 3*(n-1)^2/((n-2)*(n-3));
        // the Anscombe-Glynn z of G2 written out, P = 2 * pnorm(-abs(z)).
        {{2.0, 3.5, 8.4}, 1.3490011341807999, kMissingReal, kMissingReal},
        {{2.0, 3.5, 3.1, 8.4, 4.2}, 1.6510769345784051, 3.1811394477259611, 0.12538101102871665},
        {{2.0, 3.5, 3.1, 8.4, 4.2, 3.8, 2.9}, 2.0020552555618885, 4.6991720814598086, 0.021789118813241831},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x.size());
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", c.x)}));
        const CapturedPage& page = Line({{u"VARIABLE", u"X"}});
        ASSERT_NE(page.window, nullptr);
        const ParsedPage& p = page.parsed;
        EXPECT_EQ(p.ValueOf(u"Skewness"), Fmt(c.g1));
        if (c.g2 == kMissingReal) {
            EXPECT_EQ(p.FindRow(u"Kurtosis"), nullptr);
        } else {
            EXPECT_EQ(p.ValueOf(u"Kurtosis"), Fmt(c.g2) + u" (" + PText(c.kurtosisP) + u")");
        }
        harness().CloseResultsWindows();
    }
}

// Without a link context the values the methods list are plain numbers:
// no row links, no box-and-whisker link.
TEST_F(OutlierDetectionRun, WithoutALinkContextTheValuesAreNotLinks)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX)}));
    FailNextOutlierLinkContext();
    const CapturedPage& page = Line({{u"VARIABLE", u"X"}, {u"GRUBBS", u"DOUBLE"}, {u"GENERALIZEDESDTEST", u"YES"}});
    ASSERT_NE(page.window, nullptr);
    EXPECT_EQ(MethodCell(page.parsed, kGrubbs2), u"9.8");
    EXPECT_EQ(MethodCell(page.parsed, kEsd05), u"5.9 9.8");
    EXPECT_EQ(page.parsed.ValueOf(u"Far out"), u"9.8");
    for (const std::u16string& link : page.parsed.links) {
        EXPECT_EQ(link.rfind(u"cmd:SHOWXMINMAX", 0), std::u16string::npos) << Utf8(link);
        EXPECT_NE(link, u"cmd:BOXWHISKERPLOT");
    }
}

// A re-run through the dialog opens it with the item's own options and
// writes what was confirmed back into the same item, renamed.
TEST_F(OutlierDetectionRun, AReRunsDialogWritesItsChangesIntoTheItem)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX), NumberColumn(u"Y", {5, -9, 2, 20, 4, 6, 14, 5, 6, 8})}));
    const CapturedPage& first =
        Line({{u"VARIABLE", u"X"}, {u"GRUBBS", u"DOUBLE"}, {u"GENERALIZEDESDTEST", u"YES"}, {u"MAXOUTLIERS", u"5"}});
    ASSERT_TRUE(first.item.has_value());
    const SavedAnalysis item = *first.item;
    const std::vector<uint8_t> blob = first.blob;
    harness().CloseResultsWindows();
    // The dialog last confirmed other options: Tukey alone, 7 at most.
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_OUTLIER_DETECTION, IDD_OUTLIER_DETECTION, menu, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_PROC_VARIABLE, u"X");
        for (int32_t k = 1; k <= 5; ++k)
            SendDlgItemMessageW(dialog, IDC_PROC_GROUP_A_FIRST + k, BM_SETCHECK, k == 4 ? BST_CHECKED : BST_UNCHECKED,
                                0);
        SetDlgItemTextW(dialog, IDC_PROC_WHOLE_NUMBER, u"7");
    });
    ASSERT_NE(menu.LastPage(), nullptr);
    harness().CloseResultsWindows();

    static int32_t shown = 0;
    static std::u16string shownCount;
    shown = 0;
    shownCount.clear();
    QvAnswerDialog(IDD_OUTLIER_DETECTION);
    QvAnswerCall(
        [](HWND dialog, void*) {
            for (int32_t k = 1; k <= 5; ++k)
                if (SendDlgItemMessageW(dialog, IDC_PROC_GROUP_A_FIRST + k, BM_GETCHECK, 0, 0) == BST_CHECKED)
                    shown |= 1 << k;
            WCHAR text[32] = {};
            GetDlgItemTextW(dialog, IDC_PROC_WHOLE_NUMBER, text, 32);
            shownCount = text;
        },
        nullptr);
    QvAnswerSetText(IDC_PROC_VARIABLE, u"Y");
    QvAnswerSetCheck(IDC_PROC_GROUP_A_FIRST + 3, BST_UNCHECKED); // Grubbs off
    QvAnswerPress(IDOK);
    RunCapture changed;
    ASSERT_TRUE(harness().Rerun(item, blob, true, changed));
    QvClearDialogAnswers();
    EXPECT_EQ(shown, 8 | 16 | 32);
    EXPECT_EQ(shownCount, u"5");
    ASSERT_NE(changed.LastPage(), nullptr);
    const CapturedPage& page = *changed.LastPage();
    EXPECT_EQ(page.parsed.ValueOf(u"Far out"), u"-9");
    EXPECT_FALSE(HasTable(page.parsed, kGrubbs2));
    ASSERT_EQ(page.blob.size(), 33112u);
    EXPECT_EQ(ReadBlobInt32(page.blob.data(), 33112u, OutlierBlob::Methods), 16 | 32);
    EXPECT_EQ(ReadBlobInt32(page.blob.data(), 33112u, OutlierBlob::MaxOutliers), 5);
    EXPECT_EQ(page.blob[0], 'Y');
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(std::u16string(page.item->name), u"Y");
}

} // namespace
