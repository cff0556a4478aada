// The Signed rank sum test run headless as a script line, a menu command
// with its dialog answered and a re-run of its saved item: the cells of
// the report against R's values (tests/app/procedures/descriptive/r/
// one_sample_tests.R), the exact and the large-sample test, ties, too
// few differences, the no-data page, and the test value the one-variable
// dialog remembers between this test and the one-sample t-test.
#include "app/base/dialog_keyboard.h"
#include "app/base/number_format.h"
#include "app/framework/report_text.h"
#include "app/procedures/descriptive/signed_rank_sum_test.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace procedure_harness;

std::u16string PText(double p) { return PValueCell(true, p); }

// s <- c(1.83, 0.50, 1.62, 2.48, 1.68, 1.88, 1.55, 3.06, 1.30, 2.91)
const std::vector<double> kTen = {1.83, 0.50, 1.62, 2.48, 1.68, 1.88, 1.55, 3.06, 1.30, 2.91};
// l: thirty values, no two equally far from 11.
const std::vector<double> kThirty = {12.1, 9.8,  15.3, 11.2, 8.7,  14.6, 10.4,  13.9,  7.5,  16.2,
                                     11.8, 9.1,  12.7, 10.9, 14.1, 8.2,  13.35, 15.8,  9.5,  12.4,
                                     11.5, 10.1, 13.6, 7.85, 14.9, 16.7, 8.9,   12.95, 10.6, 11.05};

class SignedRankSumTestRun : public ProcedureTest
{
protected:
    const CapturedPage& Line(const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(u"SIGNEDRANKSUMTEST", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        return LastCapturedPage();
    }
};

TEST_F(SignedRankSumTestRun, TheExactTestEqualsR)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"S", kTen)}));
    const CapturedPage& page = Line({{u"VARIABLE", u"S"}, {u"TESTVALUE", u"1.5"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    EXPECT_EQ(p.ValueOf(u"Sample size"), u"10");
    EXPECT_EQ(p.ValueOf(u"Lowest value"), Fmt(0.5));
    EXPECT_EQ(p.ValueOf(u"Highest value"), Fmt(3.06));
    EXPECT_EQ(p.ValueOf(u"Arithmetic mean"), Fmt(1.881));
    EXPECT_EQ(p.ValueOf(u"95% CI for the mean"), Interval(1.3334369784529096, 2.4285630215470904));
    EXPECT_EQ(p.ValueOf(u"Median"), Fmt(1.7549999999999999));
    // percentile_interval(s, 0.5) (whole ranks: 1.3 to 2.91)
    EXPECT_EQ(p.ValueOf(u"95% CI for the median"), Interval(1.4187478728398948, 2.7057536587153814));
    // w <- outer(s, s, "+") / 2; median(w[upper.tri(w, diag = TRUE)]);
    // wilcox.test(s, conf.int = TRUE, exact = TRUE)$conf.int
    EXPECT_EQ(p.ValueOf(u"Hodges-Lehmann median"), Fmt(1.78));
    EXPECT_EQ(p.ValueOf(u"95% CI"), Interval(1.425, 2.395));
    // wilcox.test(s, mu = 1.5, exact = TRUE): V = 43, W = min(V, 55 - V)
    EXPECT_EQ(p.ValueOf(u"Test value"), u"1.5");
    EXPECT_EQ(p.ValueOf(u"Number of positive differences"), u"8");
    EXPECT_EQ(p.ValueOf(u"Number of negative differences"), u"2");
    EXPECT_EQ(p.ValueOf(u"Smaller total of ranks"), Fmt(12, 2));
    EXPECT_EQ(p.ValueOf(u"Two-tailed probability"), PText(0.130859375));
    EXPECT_EQ(p.FindRow(u"z statistic (large sample approximation)"), nullptr);
    // which.min(s) 2, which.max(s) 8
    EXPECT_TRUE(p.HasLink(u"cmd:SHOWXMINMAX?2"));
    EXPECT_TRUE(p.HasLink(u"cmd:SHOWXMINMAX?8"));
    EXPECT_TRUE(p.HasLink(u"cmd:BOXWHISKERPLOT"));
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->typeId, kSignedRankSumTestType);
    ASSERT_EQ(page.blob.size(), 33112u);
    EXPECT_EQ(BlobReal(page.blob, SignedRankSumTestBlob::TestValue), 1.5);
    EXPECT_EQ(BlobInt32(page.blob, SignedRankSumTestBlob::TestValueDigits), -1);
}

TEST_F(SignedRankSumTestRun, TheLargeSampleTestEqualsR)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"L", kThirty)}));
    const CapturedPage& page = Line({{u"VARIABLE", u"L"}, {u"TESTVALUE", u"11"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    EXPECT_EQ(p.ValueOf(u"Sample size"), u"30");
    // quantile(l, 0.5, type = 5); percentile_interval(l, 0.5), the ranks
    // 10.17 and 20.83 (whole ranks: 10.4 to 13.35)
    EXPECT_EQ(p.ValueOf(u"Median"), Fmt(11.65));
    EXPECT_EQ(p.ValueOf(u"95% CI for the median"), Interval(10.434997437116975, 13.280005125766046));
    EXPECT_EQ(p.ValueOf(u"Hodges-Lehmann median"), Fmt(11.824999999999999));
    EXPECT_EQ(p.ValueOf(u"95% CI"), Interval(10.8, 12.85));
    // wilcox.test(l, mu = 11, exact = FALSE, correct = FALSE): z of R-
    EXPECT_EQ(p.FindRow(u"Smaller total of ranks"), nullptr);
    EXPECT_EQ(p.ValueOf(u"z statistic (large sample approximation)"), Fmt(-1.5734779606493989, 6));
    EXPECT_EQ(p.ValueOf(u"Two-tailed probability"), PText(0.11560818762398355));
}

TEST_F(SignedRankSumTestRun, DifferencesAndTheirTests)
{
    std::vector<double> one25;
    for (int i = 1; i <= 25; ++i)
        one25.push_back(i);
    const struct
    {
        const char* what;
        std::vector<double> x;
        const char16_t* testValue;
        const char16_t* positive;
        const char16_t* negative;
        const char16_t* statisticLabel; // none: no test
        std::u16string statistic;
        double p;
    } cases[] = {
        // 1..10 against 0: W = 0, 2 / 1024
        {"all above",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         u"0",
         u"10",
         u"0",
         u"Smaller total of ranks",
         Fmt(0, 2),
         0.001953125},
        // 1..25 against 13: the zero dropped, k = 24, R+ = R- = 150, z = 0
        {"centred", one25, u"13", u"12", u"12", u"z statistic (large sample approximation)",
         Fmt(0, 6), 1},
        // c(2, 3, 3, 4, 5, 5, 6, 7) against 4: tied ranks, R- = 10.5;
        // 2 * psignrank(ceiling(max(W, 28 - W)) - 1, 7, lower.tail = FALSE)
        {"ties",
         {2, 3, 3, 4, 5, 5, 6, 7},
         u"4",
         u"4",
         u"3",
         u"Smaller total of ranks",
         Fmt(10.5, 2),
         0.57812500000000011},
        // Thirty values against 11, three of them equal to it, and ties among
        // the rest: k = 27, the untied z of the mean ranks, (R- - mu) /
        // sigma with mu = k(k + 1)/4 and sigma = sqrt(k(k + 1)(2k + 1)/24),
        // and 2 * pnorm(-abs(z)) (one_sample_tests.R, S6)
        {"ties, large sample",
         {12.5, 9, 15, 11, 8.5, 14.5, 10, 14, 7.5, 16, 12, 9, 12.5, 10, 14, 8, 13.5, 15.5, 9.5, 12.5,
          11.5, 10, 13.5, 8, 15, 16.5, 9, 13, 11, 11},
         u"11",
         u"16",
         u"11",
         u"z statistic (large sample approximation)",
         Fmt(-1.5135749373285392, 6),
         0.13013368168806846},
        // differences 1, -1, 2: fewer than four
        {"three differences", {5, 3, 6}, u"4", u"2", u"1", nullptr, u"", 0},
        // no difference at all
        {"none differs", {4, 4, 4}, u"4", u"0", u"0", nullptr, u"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", c.x)}));
        const CapturedPage& page = Line({{u"VARIABLE", u"X"}, {u"TESTVALUE", c.testValue}});
        ASSERT_NE(page.window, nullptr);
        const ParsedPage& p = page.parsed;
        EXPECT_EQ(p.ValueOf(u"Number of positive differences"), c.positive);
        EXPECT_EQ(p.ValueOf(u"Number of negative differences"), c.negative);
        if (c.statisticLabel) {
            EXPECT_EQ(p.ValueOf(c.statisticLabel), c.statistic);
            EXPECT_EQ(p.ValueOf(u"Two-tailed probability"), PText(c.p));
        } else {
            EXPECT_EQ(p.FindRow(u"Two-tailed probability"), nullptr);
            EXPECT_EQ(p.FindRow(u"Smaller total of ranks"), nullptr);
        }
        const bool fewer = std::string(c.what) == "three differences";
        EXPECT_EQ(p.FindRow(u"Fewer than 4 values differ from the test value: no test is made.") !=
                      nullptr,
                  fewer);
        harness().CloseResultsWindows();
    }
}

TEST_F(SignedRankSumTestRun, EqualValuesLeaveOutTheIntervalRows)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {5, 5, 5, 5, 5})}));
    const CapturedPage& page = Line({{u"VARIABLE", u"X"}, {u"TESTVALUE", u"4"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    EXPECT_EQ(p.ValueOf(u"Arithmetic mean"), Fmt(5));
    for (const char16_t* label : {u"95% CI for the mean", u"Median", u"95% CI for the median",
                                  u"Hodges-Lehmann median", u"95% CI"})
        EXPECT_EQ(p.FindRow(label), nullptr) << Utf8(label);
    // Five differences of +1: all tied, W = 0, 2 * psignrank(14, 5, lower.tail = FALSE)
    EXPECT_EQ(p.ValueOf(u"Number of positive differences"), u"5");
    EXPECT_EQ(p.ValueOf(u"Smaller total of ranks"), Fmt(0, 2));
    EXPECT_EQ(p.ValueOf(u"Two-tailed probability"), PText(0.0625));
}

TEST_F(SignedRankSumTestRun, TooFewNumbersGiveTheNoDataPage)
{
    const struct
    {
        const char* what;
        Column x;
    } cases[] = {
        {"empty column", Column{u"X", {Cell::Empty(), Cell::Empty()}}},
        {"all missing", NumberColumn(u"X", {kMissingReal, kMissingReal})},
        {"texts", TextColumn(u"X", {u"a", u"b"})},
        {"one value", NumberColumn(u"X", {7})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet({c.x}));
        const CapturedPage& page = Line({{u"VARIABLE", u"X"}, {u"TESTVALUE", u"1"}});
        ASSERT_NE(page.window, nullptr);
        EXPECT_EQ(page.parsed.FindRow(u"Number of positive differences"), nullptr);
        EXPECT_FALSE(page.item.has_value());
        harness().CloseResultsWindows();
    }
}

// The test value typed in the t-test's dialog is what F7 puts back in the
// signed rank test's: kinds 8 and 9 share their memory of it.
TEST_F(SignedRankSumTestRun, TheMenuCommandRecallsTheTestValueOfTheTTest)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"S", kTen)}));
    RunCapture ttest;
    harness().RunMenuCommand(ID_STATISTICS_ONE_SAMPLE_T_TEST, IDD_ONE_SAMPLE_T_TEST, ttest,
                             [](HWND dialog) {
                                 SetDlgItemTextW(dialog, IDC_PROC_VARIABLE, u"S");
                                 SetDlgItemTextW(dialog, IDC_PROC_OPTION_1, u"1.25");
                             });
    ASSERT_NE(ttest.LastPage(), nullptr);
    harness().CloseResultsWindows();

    RunCapture menu;
    std::u16string recalled;
    harness().RunMenuCommand(ID_STATISTICS_SIGNED_RANK_SUM_TEST, IDD_SIGNED_RANK_TEST, menu,
                             [&](HWND dialog) {
                                 SendMessageW(dialog, kDialogF7Message, 0, 0);
                                 WCHAR text[64] = {};
                                 GetDlgItemTextW(dialog, IDC_PROC_OPTION_1, text, 64);
                                 recalled = text;
                             });
    EXPECT_EQ(recalled, u"1.25");
    ASSERT_NE(menu.LastPage(), nullptr);
    const CapturedPage& page = *menu.LastPage();
    EXPECT_EQ(page.parsed.ValueOf(u"Test value"), u"1.25");
    // wilcox.test(s, mu = 1.25, exact = TRUE)$p.value
    EXPECT_EQ(page.parsed.ValueOf(u"Two-tailed probability"), PText(0.037109375));
    EXPECT_EQ(BlobInt32(page.blob, SignedRankSumTestBlob::TestValueDigits), 2);
    EXPECT_TRUE(LastSignedRankSumTestDialogConfirmed());
}

TEST_F(SignedRankSumTestRun, ASavedItemRerunsFromItsBlobAndTheDialogRewritesIt)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"S", kTen)}));
    const CapturedPage& first = Line({{u"VARIABLE", u"S"}, {u"TESTVALUE", u"1.5"}});
    ASSERT_TRUE(first.item.has_value());
    const SavedAnalysis item = *first.item;
    const std::vector<uint8_t> blob = first.blob;

    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ASSERT_NE(rerun.LastPage(), nullptr);
    EXPECT_EQ(rerun.LastPage()->parsed.ValueOf(u"Two-tailed probability"), PText(0.130859375));

    QvAnswerDialog(IDD_SIGNED_RANK_TEST);
    QvAnswerSetText(IDC_PROC_OPTION_1, u"0");
    QvAnswerPress(IDOK);
    RunCapture changed;
    ASSERT_TRUE(harness().Rerun(item, blob, true, changed));
    ASSERT_NE(changed.LastPage(), nullptr);
    const CapturedPage& page = *changed.LastPage();
    // Every value above 0: W = 0, 2 / 1024.
    EXPECT_EQ(page.parsed.ValueOf(u"Two-tailed probability"), PText(0.001953125));
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->id, item.id);
    EXPECT_EQ(BlobReal(page.blob, SignedRankSumTestBlob::TestValue), 0.0);
    EXPECT_EQ(BlobInt32(page.blob, SignedRankSumTestBlob::TestValueDigits), 0);
}

} // namespace

namespace {

using namespace procedure_harness;

class SignedRankSumTestEdges : public ProcedureTest {
protected:
    const CapturedPage& Line(const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(u"SIGNEDRANKSUMTEST", parameters);
        return LastCapturedPage();
    }
};

TEST_F(SignedRankSumTestEdges, WithoutALinkContextTheReportHasNoLinks)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"S", kTen)}));
    FailNextSignedRankLinkContext();
    const CapturedPage& page = Line({{u"VARIABLE", u"S"}, {u"TESTVALUE", u"1.5"}});
    ASSERT_NE(page.window, nullptr);
    EXPECT_EQ(page.parsed.ValueOf(u"Lowest value"), Fmt(0.5));
    EXPECT_EQ(page.parsed.ValueOf(u"Highest value"), Fmt(3.06));
    for (const std::u16string& link : page.parsed.links) {
        EXPECT_EQ(link.rfind(u"cmd:SHOWXMINMAX", 0), std::u16string::npos) << Utf8(link);
        EXPECT_NE(link, u"cmd:BOXWHISKERPLOT");
    }
}

TEST_F(SignedRankSumTestEdges, EscWhileTheValuesAreReadGivesNoReport)
{
    std::vector<double> x(10000);
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i % 89);
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x)}));
    // The key reaches the procedure's reader.
    ExpectEscBeforeTheEntryStopsIt(u"SIGNEDRANKSUMTEST", {{u"VARIABLE", u"X"}, {u"TESTVALUE", u"40"}});
}

// 200,000 values give 2 * 10^10 Walsh averages, far more than any buffer
// holds: the estimate and its interval still come out. For x = 1..n the
// k-th smallest average follows from counting the pairs i <= j with
// i + j <= s (see one_sample_tests.R): C = 9949443758, the median
// 100000.5, the interval 99747 to 100254.
TEST_F(SignedRankSumTestEdges, TwoHundredThousandValuesGiveTheHodgesLehmannInterval)
{
    const int32_t n = 200000;
    std::vector<double> x(n);
    for (int32_t i = 0; i < n; ++i) x[i] = i + 1;
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x)}));
    const CapturedPage& page = Line({{u"VARIABLE", u"X"}, {u"TESTVALUE", u"0"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    EXPECT_EQ(p.ValueOf(u"Hodges-Lehmann median"), Fmt(100000.5));
    EXPECT_EQ(p.ValueOf(u"95% CI"), Interval(99747, 100254));
    EXPECT_EQ(p.ValueOf(u"Number of positive differences"), u"200000");
    EXPECT_NE(p.FindRow(u"z statistic (large sample approximation)"), nullptr);
}

} // namespace
