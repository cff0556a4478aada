/*
 * Computes a variance ratio and its P from two samples and writes them as report tables.
 * ReadFTestSamples has to succeed first, since WriteFTestReport takes the sample counts from the
 * shared record. The summary section then fills the two file-level statistics records, and the
 * test works from their variances alone without going back to the samples. A stop in that section
 * ends the report before the test's own table.
 */
#include "app/procedures/descriptive/two_sample_f_test.h"

#include "app/base/bounded_strings.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/formula/checked_math.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/probability.h"
#include "app/procedures/common/summary_statistics.h"
#include "app/procedures/descriptive/two_sample_summary_section.h"
#include "app/procedures/descriptive/two_sample_tests.h"
#include "lang/framework_ids.h"
#include "lang/descriptive_ids.h"

#include <utility>

namespace {

constexpr int32_t kRatioDecimals = 4;
constexpr int32_t kPDigits = 3;

SummaryStatisticsRecord g_stats1{};
SummaryStatisticsRecord g_stats2{};

void WriteFooter(const TwoSampleTestRecord& r, bool withLink)
{
    BeginReportFooter(r.tableWidth);
    if (withLink && r.linkContextWritten) {
        WriteHtml("<p><a href='cmd:DATACOMPPLOT'>");
        WriteUiStringHtml(IDS_TTEST_DATA_COMPARISON_LINK);
        WriteHtml("</a></p>");
    }
    EndReportFooter(-1);
}

} // namespace

bool ReadFTestSamples(TwoSampleTestRecord& r)
{
    r.valuesFilePath[0] = r.linkContextPath[0] = 0;
    return ReadIndependentSamples(kFTestReportId, IDS_TITLE_FTEST, true, false);
}

void WriteFTestReport(TwoSampleTestRecord& r)
{
    RegisterTwoSampleLinkContext(2, -1, -1, 0);
    // The variances below are valid only after this call has returned true; until then the records
    // hold zeros or the previous report's figures.
    if (!WriteTwoSampleSummarySection(true, IDS_TITLE_FTEST, g_stats1, g_stats2)) return;
    // The variances of the logarithms under the log option.
    double var1 = g_stats1.variance, var2 = g_stats2.variance;
    int32_t n1 = r.count1, n2 = r.count2;
    BeginHeading(2);
    WriteUiStringHtml(IDS_TITLE_FTEST);
    EndHeading();
    BeginReportTable(r.tableWidth);
    // Either variance can become the divisor after the swap below, so both are checked here,
    // before any division.
    if (n1 < 2 || n2 < 2 || IsAlmostZero(var1) || var2 == 0.0 || var1 == kMissingReal ||
        var2 == kMissingReal) {
        WriteHtml("<tr><td class='l'>");
        WriteUiLabel(kWarningText, IDS_TWOSAMPLE_TOO_FEW_VALUES);
        WriteHtml("</td></tr>");
        EndReportTable();
        WriteFooter(r, false);
        return;
    }
    WriteHtml("<tr><th class='thll' width=180>");
    WriteUiLabel(kNormalText, r.logTransform ? IDS_FTEST_LOG_RATIO : IDS_FTEST_RATIO);
    WriteHtml("</th><td class='r'>");
    // The larger variance over the smaller, with the degrees of freedom
    // of its own sample first.
    if (var1 > var2) {
        // The counts move with the variances. With variances 9 and 4 from 10 and 15 values, the
        // swap leaves F = 9/4 = 2.25 on 9 and 14 degrees of freedom.
        std::swap(var1, var2);
        std::swap(n1, n2);
    }
    const double F = var2 / var1;
    WCHAR text[64] = {};
    FormatReal(2, F, kRatioDecimals, text);
    WriteReportText(kResultText, WideView(text));
    WriteHtml("</td></tr>");
    double p = kMissingReal;
    // A failed computation puts p back to missing, so nothing it may have left there is printed.
    if (!FProbability(true, n2 - 1, n1 - 1, F, p)) p = kMissingReal;
    WriteHtml("<tr><th class='thll'>");
    WriteUiLabel(kNormalText, IDS_LABEL_SIGNIFICANCE_LEVEL);
    WriteHtml("</th>");
    WriteNumberCell(kSignificanceLevel, true, true, p, kPDigits, false, 1);
    WriteHtml("</tr>");
    EndReportTable();
    WriteFooter(r, true);
}
