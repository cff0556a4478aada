/*
 * Turns the two samples left in the work vectors into a summary record each and writes the tables
 * that describe them side by side. Both records are computed before the first table is begun, so a
 * stop during the calculation leaves the report untouched. The records go back to the caller,
 * which builds its test on them. The row writers take the log option and the link state from the
 * shared module record, so the samples must be read and the link context registered beforehand.
 */
#include "app/procedures/descriptive/two_sample_summary_section.h"

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/procedures/descriptive/two_sample_tests.h"
#include "app/statsupport/work_vectors.h"
#include "lang/worksheet_ids.h"
#include "lang/framework_ids.h"
#include "lang/descriptive_ids.h"

namespace {

constexpr int32_t kSample1Vector = 1;
constexpr int32_t kSample2Vector = 2;
constexpr int32_t kSortVector = 3;
constexpr int32_t kDigits = 4;

bool Stopped() { return LongOperation.CancelRequested; }

// Leaves the row open inside its first value cell; the caller writes the value and closes both
// cell and row.
void BeginRow(uint32_t labelId)
{
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
}

// Each sample's cell holds either its interval or, when its blank flag is set, a non-breaking
// space that keeps the column in place.
void WriteIntervalRow(uint32_t labelId, bool antilog, double low1, double high1, double low2, double high2,
                      bool blank1 = false, bool blank2 = false)
{
    BeginRow(labelId);
    if (blank1)
        WriteHtml("&nbsp;");
    else
        WriteConfidenceInterval(antilog, low1, high1, kDigits);
    WriteHtml("</td><td class='r'>");
    if (blank2)
        WriteHtml("&nbsp;");
    else
        WriteConfidenceInterval(antilog, low2, high2, kDigits);
    WriteHtml("</td></tr>");
}

void WriteSampleBlock(uint32_t headingId, WideView variable, WideView filter)
{
    WriteHtml("<tr><th class='thtl' colspan=2>");
    WriteUiLabel(kNormalText, headingId);
    WriteHtml("</th></tr>");
    WriteVariableRows(-1, IDS_LABEL_VARIABLE, variable, false, 0, WideView(), false, IDS_LABEL_FILTER, filter);
}

} // namespace

bool WriteTwoSampleSummarySection(bool parametric, int32_t headerStyleId, SummaryStatisticsRecord& stats1,
                                  SummaryStatisticsRecord& stats2)
{
    TwoSampleTestRecord& r = *TwoSampleRecord();
    // Sample 2 goes first because the current row numbers are still those of the sample read last.
    // Its extreme rows must be found before sample 1's numbers are put back.
    CopyWorkVector(kSample2Vector, kSortVector, r.count2);
    stats2 = SummaryStatisticsRecord{};
    ComputeSummaryStatistics(true, r.logTransform, kSortVector, r.count2, stats2);
    if (Stopped()) return false;
    // Brings back the row numbers saved after sample 1 was read; without this, the rows of its
    // minimum and maximum would be looked up among sample 2's.
    RestoreRowNumbers(r.count1);
    CopyWorkVector(kSample1Vector, kSortVector, r.count1);
    stats1 = SummaryStatisticsRecord{};
    ComputeSummaryStatistics(true, r.logTransform, kSortVector, r.count1, stats1);
    if (Stopped()) return false;

    BeginReportTable(r.tableWidth);
    const bool paired = headerStyleId == kWilcoxonHeaderStyle || headerStyleId == kPairedTTestHeaderStyle;
    // A paired test gets the single block when one filter describes both samples, that is when the
    // second is empty or has exactly the text of the first. With filters A and B, each sample gets
    // its own block even in a paired test.
    if (paired && (r.filter2[0] == 0 || WideView(r.filter2).view() == WideView(r.filter1).view())) {
        WriteVariableRows(-1, IDS_TWOSAMPLE_SAMPLE_1, WideView(r.variable1), false, IDS_TWOSAMPLE_SAMPLE_2,
                          WideView(r.variable2), false, IDS_LABEL_FILTER, WideView(r.filter1));
    } else {
        WriteSampleBlock(IDS_TWOSAMPLE_SAMPLE_1, WideView(r.variable1), WideView(r.filter1));
        WriteSampleBlock(IDS_TWOSAMPLE_SAMPLE_2, WideView(r.variable2), WideView(r.filter2));
    }
    EndReportTable();

    BeginReportTable(r.tableWidth);
    if (r.logTransform) {
        WriteHtml("<tr><td class='thtl' colspan=3>");
        WriteUiLabel(kNormalText, IDS_SUMMARY_LOG_TRANSFORMATION);
        WriteHtml("</td></tr>");
    }
    WriteHtml("<tr><th scope='row' class='thtr'>&nbsp;</th><th class='thtr'>");
    WriteUiStringHtml(IDS_TWOSAMPLE_SAMPLE_1);
    WriteHtml("</th><th class='thtr'>");
    WriteUiStringHtml(IDS_TWOSAMPLE_SAMPLE_2);
    WriteHtml("</th></tr>");
    WriteHtml("<tr><th scope='row' class='thll' width=180>");
    WriteUiLabel(kNormalText, IDS_LABEL_SAMPLE_SIZE);
    WriteHtml("</th><td class='r'>");
    WriteUiText(stats1.n);
    WriteHtml("</td><td class='r'>");
    WriteUiText(stats2.n);
    WriteHtml("</td></tr>");
    const bool antilog = r.logTransform;
    if (!parametric) {
        WriteTwoSampleExtremeRow(IDS_SUMMARY_LOWEST_VALUE, stats1, stats2);
        WriteTwoSampleExtremeRow(IDS_SUMMARY_HIGHEST_VALUE, stats1, stats2);
        WriteTwoSampleStatisticRow(IDS_SUMMARY_MEDIAN, stats1.median, stats2.median);
        WriteIntervalRow(IDS_LABEL_CI_MEDIAN, antilog, stats1.medianLow, stats1.medianHigh, stats2.medianLow,
                         stats2.medianHigh);
        // The quartile cell is blank for a sample of fewer than four values. With sizes 3 and 10,
        // the first cell is empty and the second shows its interval.
        WriteIntervalRow(IDS_TWOSAMPLE_INTERQUARTILE, antilog, stats1.p25, stats1.p75, stats2.p25, stats2.p75,
                         stats1.n < 4, stats2.n < 4);
    } else {
        WriteTwoSampleStatisticRow(antilog ? IDS_SUMMARY_GEOMETRIC_MEAN : IDS_SUMMARY_ARITHMETIC_MEAN, stats1.mean,
                                   stats2.mean);
        WriteIntervalRow(IDS_LABEL_CI_MEAN, antilog, stats1.meanLow, stats1.meanHigh, stats2.meanLow,
                         stats2.meanHigh);
        // The label does more than name the row: WriteTwoSampleStatisticRow recognises the log
        // variance by it and then leaves the value on the log scale.
        WriteTwoSampleStatisticRow(antilog ? IDS_TWOSAMPLE_LOG_VARIANCE : IDS_SUMMARY_VARIANCE, stats1.variance,
                                   stats2.variance);
        // Under the log option the SD and SE rows are left out, as the row writer would take the
        // antilog of both.
        if (!antilog) {
            WriteTwoSampleStatisticRow(IDS_SUMMARY_STANDARD_DEVIATION, stats1.sd, stats2.sd);
            WriteTwoSampleStatisticRow(IDS_SUMMARY_STANDARD_ERROR, stats1.se, stats2.se);
        }
    }
    EndReportTable();
    return true;
}

void WriteTwoSampleStatisticRow(uint32_t labelId, double value1, double value2)
{
    // The variance of the logarithms stays on their scale: its antilog
    // would mean nothing.
    const bool antilog = TwoSampleRecord()->logTransform && labelId != IDS_TWOSAMPLE_LOG_VARIANCE;
    BeginRow(labelId);
    WriteFormattedNumberNowrap(antilog, value1, kDigits);
    WriteHtml("</td><td class='r'>");
    WriteFormattedNumberNowrap(antilog, value2, kDigits);
    WriteHtml("</td></tr>");
}

void WriteTwoSampleExtremeRow(uint32_t labelId, const SummaryStatisticsRecord& stats1,
                              const SummaryStatisticsRecord& stats2)
{
    const TwoSampleTestRecord& r = *TwoSampleRecord();
    // Any label other than the lowest-value one selects the maximum, together with the row it was
    // found in.
    const bool lowest = labelId == IDS_SUMMARY_LOWEST_VALUE;
    BeginRow(labelId);
    WriteMinMaxLink(1, lowest ? stats1.minimum : stats1.maximum, kDigits, r.linkContextWritten,
                    lowest ? stats1.minimumRow : stats1.maximumRow);
    WriteHtml("</td><td class='r'>");
    WriteMinMaxLink(2, lowest ? stats2.minimum : stats2.maximum, kDigits, r.linkContextWritten,
                    lowest ? stats2.minimumRow : stats2.maximumRow);
    WriteHtml("</td></tr>");
}

void WriteTwoSampleValueRow(uint32_t labelId, double value)
{
    WriteHtml("<tr><th class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
    WriteNumberNowrap(value, kDigits);
    WriteHtml("</td></tr>");
}
