// The analysis-of-variance section and the statistic row written into a
// page of the running program and read back cell by cell. The sums of
// squares, F and P come from R on the regression fixture:
//   x <- c(1.2, 2.5, 3.1, 4.8, 5.0, 6.7, 7.3, 8.9, 9.4, 10.2)
//   y <- c(2.9, 5.1, 7.4, 9.0, 11.8, 12.1, 15.6, 16.0, 19.9, 20.3)
//   a <- anova(lm(y ~ x)); a$`Sum Sq`; a$Df; a$`F value`
//   pf(a$`F value`[1], 1, 8, lower.tail = FALSE)
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/base/number_format.h"
#include "app/document/saved_analyses.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/results_window.h"
#include "app/procedures/common/anova_table.h"
#include "app/probability/probability.h"
#include "lang/procedures_common_ids.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;

class AnovaTableRun : public ProcedureTest {
protected:
    // The page file of a page holding what the writer wrote.
    static std::string PageHtml(const std::function<void()>& write)
    {
        SavedAnalysis* none = nullptr;
        if (!BeginReport(1150, 749, IDS_ANOVA_HEADING, none)) return {};
        write();
        ReportFiles files{};
        HWND window = EndReport(400, files);
        if (!window) return {};
        ResultsWindowState* state = GetResultsWindowState(window);
        const std::string html = ReadPageFile(std::u16string(WideView(state->PagePath).view()));
        DestroyWindow(window);
        return html;
    }
    static ParsedPage Page(const std::function<void()>& write) { return ParsePage(PageHtml(write)); }
};

TEST_F(AnovaTableRun, SectionCellsEqualR)
{
    struct Case {
        const char* call;
        double modelSs, residualSs, f, p;
        int32_t digits;
        const char16_t* pText;
    };
    const Case cases[] = {
        {"anova(lm(y ~ x))", 309.671357860895228, 11.217642139104713, 220.84595248862897, 4.1419994104994174e-07, 4,
         u"P<0.0001"},
        // y2 <- y * 1000: the digits follow the magnitude (L = 8: 2 digits).
        {"anova(lm(y2 ~ x))", 309671357.860895157, 11217642.139104709, 220.845952488629, 4.1419994104994174e-07,
         2, u"P<0.0001"},
        // yw <- c(5.1, 3.2, 6.8, 4.0, 5.5, 3.9, 6.1, 4.4, 5.0, 5.8)
        {"anova(lm(yw ~ x))", 0.1477925660170766, 11.0082074339829230, 0.10740536415462745, 0.7515297480173786, 4,
         u"P=0.7515"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const ParsedPage p = Page([&] {
            WriteAnalysisOfVarianceTable(1150, kAnovaNoTotals, 400, c.modelSs, c.residualSs, 1, 8, 0.0);
        });
        ASSERT_GE(p.tables.size(), 2u);
        const PageTable& sources = p.tables[p.tables.size() - 2];
        ASSERT_EQ(sources.rows.size(), 3u); // the header and two sources
        EXPECT_EQ(sources.rows[0], (std::vector<std::u16string>{u"Source", u"DF", u"Sum of squares", u"Mean square"}));
        EXPECT_EQ(sources.rows[1],
                  (std::vector<std::u16string>{u"Regression", u"1", Fmt(c.modelSs, c.digits), Fmt(c.modelSs, c.digits)}));
        EXPECT_EQ(sources.rows[2], (std::vector<std::u16string>{u"Residual", u"8", Fmt(c.residualSs, c.digits),
                                                                 Fmt(c.residualSs / 8, c.digits)}));
        EXPECT_EQ(p.ValueOf(u"F-ratio"), Fmt(c.f, c.digits));
        EXPECT_EQ(p.ValueOf(u"Significance level"), c.pText);
        // The cell shows 4 digits; the upper tail it is written from is
        // pf(F, 1, 8, lower.tail = FALSE) to 1e-8.
        double upper = 0.0;
        ASSERT_TRUE(FProbability(false, 1, 8, (c.modelSs / 1) / (c.residualSs / 8), upper));
        EXPECT_NEAR(upper, c.p, 1e-8 * c.p);
    }
}

TEST_F(AnovaTableRun, ShadingOfTheP)
{
    // Below 0.05 the P cell is shaded light green; above it is not.
    for (double residual : {11.217642139104713, 1e6}) {
        const std::string html = PageHtml([&] {
            WriteAnalysisOfVarianceTable(1150, kAnovaNoTotals, 400, 309.671357860895228, residual, 1, 8, 0.0);
        });
        ASSERT_NE(html.find("F-ratio"), std::string::npos);
        EXPECT_EQ(html.find("#CCFFCC") != std::string::npos, residual < 100) << residual;
    }
}

TEST_F(AnovaTableRun, TotalsRows)
{
    // Kind 1: total and uncorrected total (df + 1); kind 2: the sum of both
    // sources and the corrected total (df - 1).
    struct Case {
        int32_t kind;
        const char16_t* first;
        const char16_t* second;
        const char16_t* secondDf;
    };
    const Case cases[] = {{kAnovaTotalAndUncorrected, u"Total", u"Total (uncorrected)", u"10"},
                          {kAnovaTotalAndCorrected, u"Regression and residual", u"Total (corrected)", u"8"}};
    for (const Case& c : cases) {
        const ParsedPage p = Page([&] {
            WriteAnalysisOfVarianceTable(1890, c.kind, 400, 309.671357860895228, 11.217642139104713, 1, 8, 2000.5);
        });
        ASSERT_GE(p.tables.size(), 2u);
        const PageTable& sources = p.tables[p.tables.size() - 2];
        ASSERT_EQ(sources.rows.size(), 5u);
        EXPECT_EQ(sources.rows[3], (std::vector<std::u16string>{c.first, u"9", Fmt(320.889, 4), u""}));
        EXPECT_EQ(sources.rows[4], (std::vector<std::u16string>{c.second, c.secondDf, Fmt(2000.5, 4), u""}));
    }
}

TEST_F(AnovaTableRun, WithoutAnFRatio)
{
    // Model df 0: no mean square, the not-computed text for F.
    ParsedPage p = Page([] { WriteAnalysisOfVarianceTable(1150, kAnovaNoTotals, 400, 5.0, 3.0, 0, 8, 0.0); });
    const auto* model = p.FindRow(u"Regression");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->size(), 4u);
    EXPECT_EQ((*model)[3], u"");
    EXPECT_EQ(p.ValueOf(u"F-ratio"), u"Not computed");
    EXPECT_EQ(p.FindRow(u"Significance level"), nullptr);
    // A residual SS of 0: the same.
    p = Page([] { WriteAnalysisOfVarianceTable(1150, kAnovaNoTotals, 400, 5.0, 0.0, 1, 8, 0.0); });
    EXPECT_EQ(p.ValueOf(u"F-ratio"), u"Not computed");
    // A negative, infinite or missing sum of squares: no F table at all.
    for (double bad : {-1.0, double(INFINITY), std::nan(""), kMissingReal}) {
        p = Page([&] { WriteAnalysisOfVarianceTable(1150, kAnovaNoTotals, 400, bad, 3.0, 1, 8, 0.0); });
        EXPECT_EQ(p.FindRow(u"F-ratio"), nullptr) << bad;
        EXPECT_NE(p.FindRow(u"Residual"), nullptr) << bad;
    }
}

TEST_F(AnovaTableRun, DigitRule)
{
    // {value, digits}: L is the integer part of log10 of the magnitude.
    const struct {
        double value;
        int32_t digits;
    } cases[] = {{123456, 5},   {99999, 4},      {1234567, 4}, {12345678, 3}, {-123456, 5}, {1e10, 0},
                 {1e12, 0},     {-50, 4},        {0, 4},       {0.001, 4},    {1e9, 1},     {100000, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(AnovaDigits(c.value, 0.0), c.digits) << c.value;
        const ParsedPage p = Page([&] {
            BeginReportTable(400);
            WriteStatisticRow(IDS_ANOVA_F_RATIO, c.value);
            EndReportTable();
        });
        EXPECT_EQ(p.ValueOf(u"F-ratio"), Fmt(c.value, c.digits)) << c.value;
    }
    // The table takes the larger of the two sums.
    EXPECT_EQ(AnovaDigits(10.0, 2e6), 4);
    EXPECT_EQ(AnovaDigits(-3e7, 2.0), 3);
}

} // namespace
