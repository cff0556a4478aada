// The Mann-Whitney and Wilcoxon tests run headless as script lines, menu
// commands with their dialogs answered and re-runs of their saved items:
// the report cells against R's values written with the report's digit rule
// (tests/app/procedures/descriptive/r/rank_and_f_tests.R), the exact and
// the approximate P with their labels, ties, zero differences, the pages
// of bad input, the graph links and samples of half a million values.
#include "app/base/number_format.h"
#include "app/document/recent_commands.h"
#include "app/framework/report_text.h"
#include "app/framework/results_window.h"
#include "app/framework/procedure_items.h"
#include "app/procedures/common/rank_sum_kernels.h"
#include "app/procedures/common/rank_sum_table.h"
#include "app/procedures/descriptive/two_sample_rank_tests.h"
#include "app/procedures/descriptive/two_sample_tests.h"
#include "lang/framework_ids.h"
#include "lang/descriptive_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace procedure_harness;

// A P value as the reports write it, blanks run together as the parser
// leaves them.
std::u16string PText(double p, int32_t digits = 4) { return PValueCell(true, p, digits); }
std::u16string Count(int32_t n)
{
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

const std::u16string kExactP = u"Two-tailed probability (exact)";
const std::u16string kP = u"Two-tailed probability";
const std::u16string kLargeZ = u"z statistic (large sample approximation)";
const std::u16string kTiesZ = u"z statistic (corrected for ties)";

// M1: no ties, sizes 7 and 9 (the exact table).
const std::vector<double> kM1x = {12.4, 8.1, 15.3, 10.7, 9.2, 13.8, 11.5};
const std::vector<double> kM1y = {14.9, 16.2, 11.9, 18.4, 13.1, 17.6, 15.8, 19.3, 12.6};
// M2: ties, one variable W under two filters (x where G is "a").
const std::vector<double> kM2x = {3, 5, 5, 7, 8, 2, 6, 4};
const std::vector<double> kM2y = {6, 9, 7, 10, 8, 11, 5, 12, 9, 13};
// M3: no ties, sizes 22 and 25: round(40 + 10 sin((1:22) 1.3), 3) and
// round(44 + 11 cos((1:25) 0.7), 3).
const std::vector<double> kM3x = {49.636, 45.155, 33.122, 31.165, 42.151, 49.985, 43.191, 31.722,
                                  32.380, 44.202, 49.868, 41.078, 30.709, 33.952, 46.055, 49.288,
                                  38.914, 30.131, 35.806, 47.626, 48.273, 36.801};
const std::vector<double> kM3y = {52.413, 45.870, 38.447, 33.636, 33.699, 38.607, 46.052,
                                  52.531, 54.998, 52.293, 45.687, 38.288, 33.575, 33.765,
                                  38.769, 46.233, 52.647, 54.994, 52.170, 45.504, 38.131,
                                  33.518, 33.835, 38.933, 46.414};
// W1: 10 pairs, no ties among the differences, none zero.
const std::vector<double> kW1x = {102, 84, 120, 99, 111, 75, 100, 93, 88, 116};
const std::vector<double> kW1y = {110, 91, 125, 90, 124, 86, 97, 99, 102, 120};
// W3: 25 pairs whose absolute differences are 1..25; I numbers them.
std::vector<double> W3x()
{
    std::vector<double> x;
    for (int i = 1; i <= 25; ++i)
        x.push_back(50 + (i * 7) % 23);
    return x;
}
std::vector<double> W3y()
{
    const double d[25] = {3,  -5, 8,  12, -1, 7,   15, -10, 2,   20, 6,  -14, 9,
                          11, -4, 17, 13, 22, -18, 16, 19,  -21, 24, 25, 23};
    std::vector<double> y = W3x();
    for (int i = 0; i < 25; ++i)
        y[i] += d[i];
    return y;
}

// W6: 24 pairs whose differences are tied in runs.
std::vector<double> W6x()
{
    std::vector<double> x;
    for (int i = 1; i <= 24; ++i)
        x.push_back(100 + i);
    return x;
}
std::vector<double> W6y()
{
    const double d[24] = {1, 1, 2, 2,  3,   -3, 4,  5,  5,  6,   -6, 7,
                          8, 8, 9, 10, -10, 11, 12, 12, 13, -14, 15, 16};
    std::vector<double> y = W6x();
    for (int i = 0; i < 24; ++i)
        y[i] += d[i];
    return y;
}

std::vector<Column> Sheet()
{
    Column w{u"W", {}}, g{u"G", {}};
    for (double v : kM2x) {
        w.cells.push_back(Cell::Number(v));
        g.cells.push_back(Cell::Text(u"a"));
    }
    for (double v : kM2y) {
        w.cells.push_back(Cell::Number(v));
        g.cells.push_back(Cell::Text(u"b"));
    }
    std::vector<double> index;
    for (int i = 1; i <= 25; ++i)
        index.push_back(i);
    return {NumberColumn(u"A", kM1x), NumberColumn(u"B", kM1y), w, g, NumberColumn(u"C", kM3x),
            NumberColumn(u"D", kM3y), NumberColumn(u"X1", kW1x), NumberColumn(u"Y1", kW1y),
            // Differences 1, 1, 2, -3, 0, 0.
            NumberColumn(u"X2", {10, 20, 30, 40, 50, 60}),
            NumberColumn(u"Y2", {11, 21, 32, 37, 50, 60}), NumberColumn(u"X3", W3x()),
            NumberColumn(u"Y3", W3y()), NumberColumn(u"I", index),
            // Differences 1, -1, 2, -2: equal rank sums.
            NumberColumn(u"X4", {5, 6, 7, 8}), NumberColumn(u"Y4", {6, 5, 9, 6}),
            // Two of five differences non-zero.
            NumberColumn(u"X5", {4, 4, 4, 4, 4}), NumberColumn(u"Y5", {4, 6, 4, 3, 4}),
            NumberColumn(u"X6", W6x()), NumberColumn(u"Y6", W6y()), NumberColumn(u"T1", {3, 3, 3}),
            NumberColumn(u"T2", {3, 3}), NumberColumn(u"S1", {5}),
            TextColumn(u"Words", {u"one", u"two", u"three"})};
}

class RankTestRun : public ProcedureTest
{
protected:
    void TearDown() override
    {
        SetRankTestCapacityForTests(0);
        SetRankSumTableFolder(WideView());
        ProcedureTest::TearDown();
    }
    const CapturedPage& Line(const std::u16string& keyword,
                             const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(keyword, parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        return LastCapturedPage();
    }
};

std::vector<Parameter> Pair(const char16_t* first, const char16_t* second)
{
    return {{u"VARIABLE1", first}, {u"VARIABLE2", second}};
}

TEST_F(RankTestRun, MannWhitneyOfSmallSamplesWithoutTiesIsExact)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const CapturedPage& page = Line(u"MANN-WHITNEY", Pair(u"A", u"B"));
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    EXPECT_EQ(p.FindRow(u"Sample size")->at(1), u"7");
    EXPECT_EQ(p.FindRow(u"Sample size")->at(2), u"9");
    // The distribution-free summary: no means.
    EXPECT_NE(p.FindRow(u"Interquartile range"), nullptr);
    EXPECT_EQ(p.FindRow(u"Arithmetic mean"), nullptr);
    // d <- outer(y, x, "-"): median(d), sort(d)[13], sort(d)[63 - 13 + 1],
    // equal to wilcox.test(y, x, conf.int = TRUE, exact = TRUE)$conf.int.
    EXPECT_EQ(p.ValueOf(u"Hodges-Lehmann median difference"), Fmt(3.9000000000000004));
    EXPECT_EQ(p.ValueOf(u"95% CI"), Interval(0.89999999999999858, 6.9000000000000021));
    // rank(c(x, y)); wilcox.test(y, x, exact = TRUE): W, the p.value.
    EXPECT_EQ(p.ValueOf(u"Average rank of first group"), Fmt(5.1428571428571432));
    EXPECT_EQ(p.ValueOf(u"Average rank of second group"), Fmt(11.111111111111111));
    EXPECT_EQ(p.ValueOf(u"Mann-Whitney U"), Fmt(8, 2));
    // The rank sum of the sample with the lower mean rank.
    EXPECT_EQ(p.ValueOf(u"Rank sum (exact test)"), Fmt(36, 3));
    EXPECT_EQ(p.ValueOf(kExactP), PText(0.011538461538461539));
    EXPECT_EQ(p.FindRow(kP), nullptr);
    EXPECT_TRUE(p.HasLink(u"cmd:DATACOMPPLOT"));
    EXPECT_TRUE(p.HasLink(u"cmd:SHOWXMINMAX?2")) << "the lowest value of sample 1 in row 2";
    // The blob at its offsets, and the item named sample 2 - sample 1.
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->typeId, 325u);
    EXPECT_EQ(std::u16string(page.item->name), u"B - A");
    ASSERT_EQ(page.blob.size(), 33112u);
    EXPECT_EQ(page.blob[0], 'A');
    EXPECT_EQ(page.blob[528], 'B');
    EXPECT_EQ(page.blob[33048], 2);
    EXPECT_EQ(page.blob[33092], 0);
}

TEST_F(RankTestRun, MannWhitneyApproximationsAndTheirLabels)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const struct
    {
        const char* what;
        std::vector<Parameter> line;
        bool withoutTable;
        std::u16string zLabel;
        double meanRank1, meanRank2, U, z, p, hl, low, high;
    } cases[] = {
        // wilcox.test(y, x, exact = FALSE, correct = FALSE); z written out:
        // (R1 - n1 (N + 1) / 2) / sqrt(V), V with the tie correction.
        {"M2, ties",
         {{u"VARIABLE1", u"W"},
          {u"VARIABLE2", u"W"},
          {u"FILTER", u"G=\"a\""},
          {u"FILTER2", u"G=\"b\""}},
         false,
         kTiesZ,
         5.5625,
         12.65,
         8.5,
         -2.8104740361747673,
         0.0049468580089249061,
         4,
         1,
         7},
        // Sizes above 20: |R1 - n1 (N + 1) / 2| / sqrt(n1 n2 (N + 1) / 12).
        {"M3, 22 and 25", Pair(u"C", u"D"), false, kLargeZ, 21.181818181818183, 26.48, 213,
         1.3218444414047845, 0.18621995619014339, 2.7279999999999944, -2.2879999999999967,
         7.1229999999999976},
        // M1 without the table file: the approximation, labelled so.
        {"M1, no table", Pair(u"A", u"B"), true, kLargeZ, 5.1428571428571432, 11.111111111111111, 8,
         2.4875037829173268, 0.012864308543025667, 3.9000000000000004, 0.89999999999999858,
         6.9000000000000021},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetRankSumTableFolder(c.withoutTable ? WideView(u"/nonexistent/") : WideView());
        const CapturedPage& page = Line(u"MANN-WHITNEY", c.line);
        ASSERT_NE(page.window, nullptr);
        const ParsedPage& p = page.parsed;
        EXPECT_EQ(p.ValueOf(u"Average rank of first group"), Fmt(c.meanRank1));
        EXPECT_EQ(p.ValueOf(u"Average rank of second group"), Fmt(c.meanRank2));
        EXPECT_EQ(p.ValueOf(u"Mann-Whitney U"), Fmt(c.U, 2));
        EXPECT_EQ(p.ValueOf(c.zLabel), Fmt(c.z, 3));
        EXPECT_EQ(p.ValueOf(kP), PText(c.p));
        EXPECT_EQ(p.FindRow(kExactP), nullptr) << "474 only when the table gave P";
        EXPECT_EQ(p.ValueOf(u"Hodges-Lehmann median difference"), Fmt(c.hl));
        EXPECT_EQ(p.ValueOf(u"95% CI"), Interval(c.low, c.high));
        harness().CloseResultsWindows();
    }
}

TEST_F(RankTestRun, MannWhitneyPagesOfBadInput)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    // Every value tied: the rank statistics, z and P empty (R gives NaN).
    {
        const CapturedPage& page = Line(u"MANN-WHITNEY", Pair(u"T1", u"T2"));
        ASSERT_NE(page.window, nullptr);
        const ParsedPage& p = page.parsed;
        EXPECT_EQ(p.ValueOf(u"Average rank of first group"), Fmt(3));
        EXPECT_EQ(p.ValueOf(u"Mann-Whitney U"), Fmt(3, 2));
        EXPECT_EQ(p.ValueOf(kTiesZ), u"");
        EXPECT_EQ(p.ValueOf(kP), u"");
        EXPECT_FALSE(Has(page, "P ="));
        harness().CloseResultsWindows();
    }
    // One value in sample 1: the summary and the warning, a footer without
    // the link.
    {
        const CapturedPage& page = Line(u"MANN-WHITNEY", Pair(u"S1", u"B"));
        ASSERT_NE(page.window, nullptr);
        EXPECT_NE(page.parsed.FindRow(u"Sample size"), nullptr);
        EXPECT_TRUE(Has(page, "Each sample needs at least two values"));
        EXPECT_EQ(page.parsed.FindRow(u"Mann-Whitney U"), nullptr);
        EXPECT_FALSE(page.parsed.HasLink(u"cmd:DATACOMPPLOT"));
        ASSERT_TRUE(page.item.has_value()) << "a report, so a saved analysis";
        harness().CloseResultsWindows();
    }
    // Empty, text-only or missing samples: the no-data page of the module,
    // naming the empty sample; no saved analysis.
    for (const std::vector<Parameter>& line : {Pair(u"A", u"Words"), Pair(u"Nowhere", u"B"),
                                               std::vector<Parameter>{{u"VARIABLE1", u"A"}}}) {
        const CapturedPage& page = Line(u"MANN-WHITNEY", line);
        ASSERT_NE(page.window, nullptr);
        EXPECT_EQ(page.parsed.FindRow(u"Mann-Whitney U"), nullptr);
        EXPECT_FALSE(page.item.has_value());
        EXPECT_TRUE(Has(page, "Mann-Whitney test (independent samples)"));
        harness().CloseResultsWindows();
    }
}

TEST_F(RankTestRun, SamplesTooManyForTheRankTestGetTheWarningAndNoTest)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    // The capacity shrunk below the 16 values of M1 stands for two samples
    // that would overrun the vector the kernel ranks.
    SetRankTestCapacityForTests(15);
    const CapturedPage& page = Line(u"MANN-WHITNEY", Pair(u"A", u"B"));
    ASSERT_NE(page.window, nullptr);
    EXPECT_EQ(page.parsed.FindRow(u"Sample size")->at(2), u"9");
    EXPECT_TRUE(Has(page, "more than 15 values, too many for the rank test"));
    for (const char16_t* row : {u"Hodges-Lehmann median difference", u"Mann-Whitney U",
                                u"Two-tailed probability (exact)"})
        EXPECT_EQ(page.parsed.FindRow(row), nullptr) << Utf8(row);
    SetRankTestCapacityForTests(16);
    const CapturedPage& fits = Line(u"MANN-WHITNEY", Pair(u"A", u"B"));
    EXPECT_EQ(fits.parsed.ValueOf(kExactP), PText(0.011538461538461539));
}

// Two samples of 600,000 and 500,000 values, more than one worksheet column
// together: both are ranked in the one vector, which holds two columns end
// to end, and nothing is written past it. x <- rep(1:50, times = 12000),
// y <- rep(1:40, times = 12500) + 0.5; rank(c(x, y)); wilcox.test(y, x,
// exact = FALSE, correct = FALSE), the tie-corrected z written out; the
// differences y - x counted by their values (rank_and_f_tests.R).
TEST_F(RankTestRun, SamplesOfSixAndFiveHundredThousandValues)
{
    const int32_t n1 = 600000, n2 = 500000;
    std::vector<double> x(n1), y(n2);
    for (int32_t i = 0; i < n1; ++i)
        x[i] = i % 50 + 1;
    for (int32_t j = 0; j < n2; ++j)
        y[j] = j % 40 + 1.5;
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y)}));
    const CapturedPage& page = Line(u"MANN-WHITNEY", Pair(u"X", u"Y"));
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    EXPECT_EQ(p.FindRow(u"Sample size")->at(1), u"600000");
    EXPECT_EQ(p.FindRow(u"Sample size")->at(2), u"500000");
    EXPECT_EQ(p.ValueOf(u"Average rank of first group"), Fmt(595000.5));
    EXPECT_EQ(p.ValueOf(u"Average rank of second group"), Fmt(496000.5));
    EXPECT_EQ(p.ValueOf(u"Mann-Whitney U"), Fmt(123000000000.0, 2));
    EXPECT_EQ(p.ValueOf(kTiesZ), Fmt(162.82611584924649, 3));
    EXPECT_EQ(p.ValueOf(kP), PText(0));
    EXPECT_EQ(p.ValueOf(u"Hodges-Lehmann median difference"), Fmt(-4.5));
    EXPECT_EQ(p.ValueOf(u"95% CI"), Interval(-4.5, -4.5));
}

TEST_F(RankTestRun, WilcoxonOfTenPairsIsExact)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const CapturedPage& page = Line(u"WILCOXON", Pair(u"X1", u"Y1"));
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    // One header block: both variables.
    EXPECT_NE(p.FindRow(u"Sample 1"), nullptr);
    EXPECT_NE(p.FindRow(u"Interquartile range"), nullptr);
    // d <- Y1 - X1; the Walsh averages of d: median, sort(w)[9] and
    // [55 - 9 + 1], equal to wilcox.test(y, x, paired = TRUE, conf.int =
    // TRUE, exact = TRUE)$conf.int.
    EXPECT_EQ(p.ValueOf(u"Hodges-Lehmann median difference"), Fmt(6));
    EXPECT_EQ(p.ValueOf(u"95% CI"), Interval(0.5, 10.5));
    EXPECT_EQ(p.ValueOf(u"Number of positive differences"), u"8");
    EXPECT_EQ(p.ValueOf(u"Number of negative differences"), u"2");
    // wilcox.test(y, x, paired = TRUE, exact = TRUE): V = 47, W = min(V,
    // 55 - V), p.value.
    EXPECT_EQ(p.ValueOf(u"Smaller total of ranks"), Fmt(8, 2));
    EXPECT_EQ(p.ValueOf(kP), PText(0.048828125));
    EXPECT_TRUE(p.HasLink(u"cmd:MULTVARPLOT"));
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->typeId, 330u);
    EXPECT_EQ(page.blob[33048], 3);
}

TEST_F(RankTestRun, WilcoxonExactUpToTwentyDifferencesAndTheNormalZAbove)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const struct
    {
        const char* what;
        std::vector<Parameter> line;
        int32_t positives, negatives;
        const char16_t* statisticLabel;
        double statistic;
        int32_t digits;
        double p, hl, low, high;
    } cases[] = {
        // Differences 1, 1, 2, -3, 0, 0: ranks 1.5, 1.5, 3, 4, W = 4;
        // 2 * psignrank(ceiling(max(W, 10 - W)) - 1, 4, lower.tail = FALSE)
        // written out (R refuses the exact test with ties and zeros). The
        // median of the Walsh averages keeps the zeros.
        {"ties and zeros", Pair(u"X2", u"Y2"), 3, 1, u"Smaller total of ranks", 4, 2, 0.875, 0.5,
         -3, 2},
        // wilcox.test(y, x, paired = TRUE, exact = TRUE) on the first 20.
        {"20 differences",
         {{u"VARIABLE1", u"X3"}, {u"VARIABLE2", u"Y3"}, {u"FILTER", u"I<=20"}},
         14,
         6,
         u"Smaller total of ranks",
         52,
         2,
         0.048440933227539062,
         6,
         0.5,
         11.5},
        // exact = FALSE, correct = FALSE on the first 21, z = (R- - mu) /
        // sigma, 6 decimals.
        {"21 differences",
         {{u"VARIABLE1", u"X3"}, {u"VARIABLE2", u"Y3"}, {u"FILTER", u"I<=21"}},
         15,
         6,
         kLargeZ.c_str(),
         -2.2071107730155322,
         6,
         0.027306321327889564,
         7,
         1,
         12},
        {"25 differences", Pair(u"X3", u"Y3"), 18, 7, kLargeZ.c_str(), -2.4081686025067985, 6,
         0.016032774821640516, 8, 1.5, 13.5},
        // Ties above 20 differences: the untied z on the averaged ranks,
        // written out; 2 * pnorm(-abs(z)).
        {"24 tied differences", Pair(u"X6", u"Y6"), 20, 4, kLargeZ.c_str(), -2.7285714285714286, 6,
         0.0063609312666151165, 5.5, 2, 8.5},
        // Differences 1, -1, 2, -2: equal rank sums, P capped at 1 (the
        // numeric library's sum over the sign patterns gives 1.125); no
        // interval for 4 pairs.
        {"equal rank sums", Pair(u"X4", u"Y4"), 2, 2, u"Smaller total of ranks", 5, 2, 1, 0,
         kMissingReal, kMissingReal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CapturedPage& page = Line(u"WILCOXON", c.line);
        ASSERT_NE(page.window, nullptr);
        const ParsedPage& p = page.parsed;
        EXPECT_EQ(p.ValueOf(u"Number of positive differences"), Count(c.positives));
        EXPECT_EQ(p.ValueOf(u"Number of negative differences"), Count(c.negatives));
        EXPECT_EQ(p.ValueOf(c.statisticLabel), Fmt(c.statistic, c.digits));
        EXPECT_EQ(p.ValueOf(kP), PText(c.p));
        EXPECT_EQ(p.ValueOf(u"Hodges-Lehmann median difference"), Fmt(c.hl));
        if (c.low == kMissingReal)
            EXPECT_EQ(p.FindRow(u"95% CI"), nullptr);
        else
            EXPECT_EQ(p.ValueOf(u"95% CI"), Interval(c.low, c.high));
        harness().CloseResultsWindows();
    }
}

TEST_F(RankTestRun, WilcoxonPagesOfBadInput)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    // Every difference zero: the Hodges-Lehmann rows, the counts 0 and 0,
    // nothing else and no footer.
    {
        const CapturedPage& page = Line(u"WILCOXON", Pair(u"X1", u"X1"));
        ASSERT_NE(page.window, nullptr);
        const ParsedPage& p = page.parsed;
        EXPECT_EQ(p.ValueOf(u"Hodges-Lehmann median difference"), Fmt(0));
        EXPECT_EQ(p.ValueOf(u"Number of positive differences"), u"0");
        EXPECT_EQ(p.ValueOf(u"Number of negative differences"), u"0");
        EXPECT_EQ(p.FindRow(kP), nullptr);
        EXPECT_FALSE(p.HasLink(u"cmd:MULTVARPLOT"));
        harness().CloseResultsWindows();
    }
    // Two non-zero differences of five: the counts and warning 500.
    {
        const CapturedPage& page = Line(u"WILCOXON", Pair(u"X5", u"Y5"));
        ASSERT_NE(page.window, nullptr);
        EXPECT_EQ(page.parsed.ValueOf(u"Number of positive differences"), u"1");
        EXPECT_EQ(page.parsed.ValueOf(u"Number of negative differences"), u"1");
        EXPECT_TRUE(Has(page, "Fewer than 4 values differ"));
        EXPECT_EQ(page.parsed.FindRow(kP), nullptr);
        EXPECT_EQ(page.parsed.FindRow(u"Smaller total of ranks"), nullptr);
        EXPECT_FALSE(page.parsed.HasLink(u"cmd:MULTVARPLOT"));
        harness().CloseResultsWindows();
    }
    // One pair: the summary and warning 180, no footer.
    {
        const CapturedPage& page = Line(u"WILCOXON", Pair(u"S1", u"X1"));
        ASSERT_NE(page.window, nullptr);
        EXPECT_EQ(page.parsed.FindRow(u"Sample size")->at(1), u"1");
        EXPECT_TRUE(Has(page, "Each sample needs at least two values"));
        EXPECT_EQ(page.parsed.FindRow(u"Number of positive differences"), nullptr);
        EXPECT_FALSE(page.parsed.HasLink(u"cmd:MULTVARPLOT"));
        harness().CloseResultsWindows();
    }
    // No pairs: the no-data page naming both variables.
    {
        const CapturedPage& page = Line(u"WILCOXON", Pair(u"Words", u"X1"));
        ASSERT_NE(page.window, nullptr);
        EXPECT_FALSE(page.item.has_value());
        EXPECT_NE(page.parsed.FindRow(u"First variable"), nullptr);
        EXPECT_NE(page.parsed.FindRow(u"Second variable"), nullptr);
        harness().CloseResultsWindows();
    }
}

TEST_F(RankTestRun, EscWhileTheDifferencesAreFormedGivesNoReport)
{
    std::vector<double> x(20000), y(20000);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<double>(i % 97);
        y[i] = static_cast<double>((i * 7) % 101);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y)}));
    for (const char16_t* keyword : {u"MANN-WHITNEY", u"WILCOXON"}) {
        SCOPED_TRACE(Utf8(keyword));
        // The key reaches the procedure's reader.
        ExpectEscBeforeTheEntryStopsIt(keyword, Pair(u"X", u"Y"));
    }
}

// Esc at any poll of the three tests gives no report, and no poll follows
// it: the reads, the summary section, the combined sample and its ranks,
// the Hodges-Lehmann estimates (stored and by selection), the differences
// and their signed ranks all stop there. Behind the last poll the line
// runs to its report.
TEST_F(RankTestRun, EscAtThePollsOfEachTestGivesNoReport)
{
    // 300 values each: 90,000 differences in the value buffer, and a
    // thousand polls.
    std::vector<double> x(300), y(300);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = 1.0 + static_cast<double>((i * 7919) % 1009) / 10.0;
        y[i] = 2.0 + static_cast<double>((i * 104729) % 1013) / 10.0;
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y)}));
    const struct
    {
        const char16_t* keyword;
        bool selection;
    } lines[] = {{u"MANN-WHITNEY", false},
                 {u"MANN-WHITNEY", true},
                 {u"WILCOXON", false},
                 {u"WILCOXON", true},
                 {u"F-TEST", false}};
    for (const auto& l : lines) {
        SCOPED_TRACE(Utf8(l.keyword) + (l.selection ? " selection" : ""));
        ForceHodgesLehmannSelection(l.selection);
        struct Unforce
        {
            ~Unforce() { ForceHodgesLehmannSelection(false); }
        } unforce;
        const int32_t polls = harness().CountLinePolls(l.keyword, Pair(u"X", u"Y"));
        ASSERT_GT(polls, 0);
        ASSERT_NO_FATAL_FAILURE(ExpectEscStopsAtPolls(l.keyword, Pair(u"X", u"Y"), polls, PollsToStopAt(polls)));
    }
}

// The Wilcoxon report's graph link opens the multiple variables graph's
// dialog with the two variables and draws it.
TEST_F(RankTestRun, TheGraphLinkOpensTheMultipleVariablesGraph)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const CapturedPage& page = Line(u"WILCOXON", Pair(u"A", u"B"));
    ASSERT_NE(page.window, nullptr);
    ASSERT_TRUE(page.parsed.HasLink(u"cmd:MULTVARPLOT"));
    RunCapture linked;
    QvAnswerDialog(IDD_MULTI_VARIABLES_GRAPH);
    QvAnswerPress(IDOK);
    harness().CaptureAction([&] { ClickPageLink(page, u"cmd:MULTVARPLOT"); }, linked);
    QvClearDialogAnswers();
    EXPECT_EQ(linked.graphs.size(), 1u);
    harness().CloseResultsWindows();
}

// --- menu commands and saved analyses ---

TEST_F(RankTestRun, TheMenuDialogsRunTheTestsAndTheRecentCommandKeepsTheirIds)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const struct
    {
        uint32_t command, templateId;
        const char16_t *first, *second;
        const char16_t* row;
        std::u16string value;
    } cases[] = {
        {ID_STATISTICS_MANN_WHITNEY_TEST_INDEPENDENT_SAMPLES, IDD_TWOSAMPLE_MANN_WHITNEY, u"A",
         u"B", u"Mann-Whitney U", Fmt(8, 2)},
        {ID_STATISTICS_WILCOXON_TEST_PAIRED_SAMPLES, IDD_TWOSAMPLE_WILCOXON, u"X1", u"Y1",
         u"Smaller total of ranks", Fmt(8, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        RunCapture menu;
        harness().RunMenuCommand(c.command, c.templateId, menu, [&](HWND d) {
            SetDlgItemTextW(d, IDC_TWOSAMPLE_VARIABLE1, c.first);
            SetDlgItemTextW(d, IDC_TWOSAMPLE_VARIABLE2, c.second);
        });
        ASSERT_NE(menu.LastPage(), nullptr);
        EXPECT_EQ(menu.LastPage()->parsed.ValueOf(c.row), c.value);
        EXPECT_TRUE(LastTwoSampleDialogConfirmed());
        int32_t code = 0, title = 0;
        ASSERT_TRUE(GetRecentCommand(0, code, title));
        EXPECT_EQ(code, static_cast<int32_t>(c.command));
        harness().CloseResultsWindows();
    }
    // The menu's commands run the tests their items name: 1976 the
    // Mann-Whitney test, 1827 the Wilcoxon test.
    EXPECT_EQ(ID_STATISTICS_MANN_WHITNEY_TEST_INDEPENDENT_SAMPLES, 1976u);
    EXPECT_EQ(ID_STATISTICS_WILCOXON_TEST_PAIRED_SAMPLES, 1827u);
}

TEST_F(RankTestRun, SavedItemsReRunFromTheirBlobsWithAndWithoutTheDialog)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const CapturedPage line = Line(u"MANN-WHITNEY", Pair(u"A", u"B"));
    ASSERT_TRUE(line.item.has_value());
    harness().CloseResultsWindows();
    // The blob's bytes alone: the names at 0 and 528, the kind at 33048.
    std::vector<uint8_t> blob(33112, 0);
    WriteBlobName(blob.data(), 33112, 0, WideView(u"C"));
    WriteBlobName(blob.data(), 33112, 528, WideView(u"D"));
    const int32_t kind = 2;
    std::memcpy(&blob[33048], &kind, 4);
    SavedAnalysis item = *line.item;
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    EXPECT_EQ(rerun.LastPage()->parsed.ValueOf(u"Mann-Whitney U"), Fmt(213, 2));
    harness().CloseResultsWindows();
    // With the dialog: the names it shows are the blob's, and its OK writes
    // the changed ones back into the same item.
    std::u16string shown;
    QvAnswerDialog(IDD_TWOSAMPLE_MANN_WHITNEY);
    QvAnswerCall(
        [](HWND d, void* context) {
            WCHAR text[64] = {};
            GetDlgItemTextW(d, IDC_TWOSAMPLE_VARIABLE1, text, 64);
            *static_cast<std::u16string*>(context) = text;
            SetDlgItemTextW(d, IDC_TWOSAMPLE_VARIABLE1, u"A");
            SetDlgItemTextW(d, IDC_TWOSAMPLE_VARIABLE2, u"B");
        },
        &shown);
    QvAnswerPress(IDOK);
    RunCapture edited;
    ASSERT_TRUE(harness().Rerun(item, blob, true, edited));
    EXPECT_EQ(shown, u"C");
    ASSERT_NE(edited.LastPage(), nullptr);
    EXPECT_EQ(edited.LastPage()->parsed.ValueOf(kExactP), PText(0.011538461538461539));
    EXPECT_EQ(edited.LastPage()->blob[0], 'A');
    EXPECT_EQ(std::u16string(edited.LastPage()->item->name), u"B - A");
}

} // namespace
