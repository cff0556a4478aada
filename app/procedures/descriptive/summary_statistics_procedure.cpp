/*
 * Describes one numeric variable, as a whole and by category, or the numbers of a block of cells,
 * and writes the result as report sections. Two procedure specs near the end connect option tables
 * with the compute, write, name and release steps, and the entry points only start the framework
 * on one of them. Section 0, the whole sample, must be computed first: it saves the row numbers,
 * the analysed values and the extremes that the category sections reuse. The parameter record
 * holds the results of one section at a time, so a section is written before the next is computed.
 */
#include "app/procedures/descriptive/summary_statistics_procedure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/small_utilities.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/framework/analysis_types.h"
#include "app/framework/one_variable_dialog.h"
#include "app/framework/percentile_dialogs.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/short_reports.h"
#include "app/probability/mean_intervals.h"
#include "app/procedures/common/normality_tests.h"
#include "app/probability/probability.h"
#include "app/procedures/common/summary_statistics.h"
#include "app/statsupport/category_table.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/order_statistics.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/worksheet_ids.h"
#include "lang/framework_ids.h"
#include "lang/procedures_common_ids.h"
#include "lang/descriptive_ids.h"

// The index is the bit number in the percentile set, so a new order would change the meaning of
// existing sets. Bits 8 and 11, a set of 256 + 2048 = 2304, select the 25th and 75th percentiles.
const double kPercentileOfBit[kPercentileSetSize] = {0.1, 0.25, 0.5, 1,  2.5, 5,  10,   20,    25,   40,
                                                     60,  75,   80,  90, 95,  97.5, 99, 99.5, 99.75, 99.9};

namespace {

// Elements count from 1. Vectors 1 and 2 stay in reading order, parallel to SavedRowNumbers and
// the group bytes; vector 3 is refilled and sorted for each section, so its positions no longer
// match rows.
constexpr int32_t kValuesVector = 1;
constexpr int32_t kAnalysedVector = 2;
constexpr int32_t kPassVector = 3;
constexpr int32_t kDigits = 4;

// The two flags work once: the step that finds one set clears it and takes its failure path. The
// observer stays installed until it is replaced.
bool g_failGroupBytes = false;
bool g_failLinkContext = false;
void (*g_sectionObserver)(int32_t category) = nullptr;

// The group bytes go with the record.
void ReleaseGroupBytes(SummaryStatisticsParams& p)
{
    // Freeing null does nothing, so a run without categories passes through here too; clearing the
    // pointer keeps a second release from freeing the block twice.
    std::free(p.groupOfValue);
    p.groupOfValue = nullptr;
}

// One byte per value for elements 1..n, hence n + 1 bytes with byte 0 unused. They start at zero,
// which the later steps read as "in no category". Null when memory runs out or the test flag is
// set.
uint8_t* AllocateGroupBytes(int32_t n)
{
    if (g_failGroupBytes) {
        g_failGroupBytes = false;
        return nullptr;
    }
    return static_cast<uint8_t*>(std::calloc(static_cast<size_t>(n) + 1, 1));
}

bool Cancelled() { return LongOperation.CancelRequested; }

// Leaves the value cell open; the caller writes the value and must close cell and row with EndRow.
void WriteLabelCell(uint32_t labelId)
{
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
}

void EndRow() { WriteHtml("</td></tr>"); }

// With antilog set, x is a base-10 logarithm from a log-transformed run and is to be shown in the
// original units.
void WriteNumberRow(uint32_t labelId, bool antilog, double x)
{
    WriteLabelCell(labelId);
    WriteFormattedNumberNowrap(antilog, x, kDigits);
    EndRow();
}

void WriteIntervalRow(uint32_t labelId, bool antilog, double low, double high)
{
    WriteLabelCell(labelId);
    WriteConfidenceInterval(antilog, low, high, kDigits);
    EndRow();
}

// The skewness or kurtosis row: the cell shaded for a significant test,
// the statistic and, when the test was made, its P value.
void WriteShapeRow(uint32_t labelId, double statistic, double p)
{
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th>");
    WriteRightCell(kSignificanceLevel, p);
    WriteFormattedNumberNowrap(false, statistic, kDigits);
    if (p != kMissingReal) {
        WriteHtml(" ");
        WriteValueText(true, false, p, kDigits, true);
    }
    EndRow();
}

// The geometric or harmonic mean row with its interval; "(*)" when a value
// is not positive.
void WriteOtherMeanRows(const SummaryStatisticsParams& p, int32_t g, uint32_t meanLabel, uint32_t intervalLabel,
                        double mean, double low, double high, bool& starNote)
{
    // The section's own minimum decides: a category of positive values keeps its mean even when
    // the whole sample contains a zero. A mean that could not be computed drops its interval row
    // as well.
    if (p.minimum[g] > 0.0) {
        WriteNumberRow(meanLabel, false, mean);
        if (mean != kMissingReal) WriteIntervalRow(intervalLabel, false, low, high);
        return;
    }
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, meanLabel);
    WriteHtml("</th><td class='r'>(*)");
    EndRow();
    // Only ever set, never cleared here, so the geometric and the harmonic row share one footnote
    // below the table.
    starNote = true;
}

// Apart from the extremes, which are kept per section, the numbers come from the fields shared by
// the sections. ComputeSummaryStatisticsOfGroup must therefore have succeeded for this same g just
// before, with its sorted values still in vector 3 for the median's interval.
void WriteStatisticsTable(SummaryStatisticsParams& p, int32_t g)
{
    const bool antilog = p.logTransform;
    BeginReportTable(p.tableWidth);
    WriteLabelCell(IDS_LABEL_SAMPLE_SIZE);
    WriteUiText(p.n);
    EndRow();
    WriteLabelCell(IDS_SUMMARY_LOWEST_VALUE);
    // The extremes are taken from the values as read, not from their logarithms, so they need no
    // antilog even under the log option.
    WriteMinMaxLink(1, p.minimum[g], kDigits, p.linksAvailable, p.minimumRow[g]);
    EndRow();
    WriteLabelCell(IDS_SUMMARY_HIGHEST_VALUE);
    WriteMinMaxLink(1, p.maximum[g], kDigits, p.linksAvailable, p.maximumRow[g]);
    EndRow();
    // The mean of logarithms turned back is the geometric mean: 1, 10 and 100 have logarithms 0, 1
    // and 2, mean 1, shown as 10. Hence the other label.
    WriteNumberRow(antilog ? IDS_SUMMARY_GEOMETRIC_MEAN : IDS_SUMMARY_ARITHMETIC_MEAN, antilog, p.mean);
    WriteLabelCell(antilog ? IDS_LABEL_CI_GEOMETRIC_MEAN : IDS_LABEL_CI_MEAN);
    // The standard error stays missing for a sample without spread, and t needs at least one
    // degree of freedom; the row then keeps an empty cell instead of limits built from the marker.
    if (IsInvalidReal(p.se) || p.n < 2) {
        WriteHtml("&nbsp;");
    } else {
        const double t = TCriticalValue95(p.n - 1);
        // The limits are formed on the analysed scale and only then turned back. With mean 1 and t
        // * se = 0.5 in logarithms they are 0.5 and 1.5, shown as about 3.16 and 31.6 around 10,
        // not symmetric.
        WriteConfidenceInterval(antilog, p.mean - t * p.se, p.mean + t * p.se, kDigits);
    }
    EndRow();
    bool starNote = false;
    // A log run already shows the geometric mean as its main mean, so the optional means belong to
    // untransformed runs only.
    if (!antilog && p.geometricMeanOn)
        WriteOtherMeanRows(p, g, IDS_SUMMARY_GEOMETRIC_MEAN, IDS_LABEL_CI_GEOMETRIC_MEAN, p.geometricMean,
                           p.geometricLow, p.geometricHigh, starNote);
    if (!antilog && p.harmonicMeanOn)
        WriteOtherMeanRows(p, g, IDS_SUMMARY_HARMONIC_MEAN, IDS_LABEL_CI_HARMONIC_MEAN, p.harmonicMean,
                           p.harmonicLow, p.harmonicHigh, starNote);
    WriteNumberRow(IDS_SUMMARY_MEDIAN, antilog, p.median);
    // The median is treated as the 50th percentile of the sorted vector 3; when no interval can be
    // given the row is left out.
    double low = kMissingReal, high = kMissingReal;
    if (ComputePercentileCI(kPassVector, 95, 50.0, p.n, true, low, high))
        WriteIntervalRow(IDS_LABEL_CI_MEDIAN, antilog, low, high);
    // Measures of spread taken from logarithms do not turn back into the units of the data, so a
    // log run omits these rows.
    if (!antilog) {
        WriteNumberRow(IDS_SUMMARY_VARIANCE, false, p.variance);
        WriteNumberRow(IDS_SUMMARY_STANDARD_DEVIATION, false, p.sd);
        WriteLabelCell(IDS_SUMMARY_RELATIVE_SD);
        // Without a computed SD there is no relative SD: the missing marker
        // divided by a huge mean would pass for a number.
        if (p.sd != kMissingReal && !IsAlmostZero(p.mean) && std::fabs(p.sd / p.mean) < 1e11) {
            // Shown first as a ratio, then as a percentage with 2 decimals: SD 2 and mean 8 give
            // 0.25 and 25.
            WriteFormattedNumberNowrap(false, p.sd / p.mean, kDigits);
            WriteHtml(" ");
            WriteOptionalNumberNowrap(100.0 * p.sd / p.mean, 2, true);
        }
        EndRow();
        WriteNumberRow(IDS_SUMMARY_STANDARD_ERROR, false, p.se);
    }
    // Skewness and kurtosis are undefined without spread: no rows rather
    // than zeros that look like results.
    if (p.sd != kMissingReal && !IsAlmostZero(p.sd) && p.n > 2) {
        WriteShapeRow(IDS_SUMMARY_SKEWNESS, p.skewness, p.skewnessP);
        // Kurtosis asks for one value more than skewness, the same limits under which the compute
        // step fills the two fields.
        if (p.n > 3) WriteShapeRow(IDS_SUMMARY_KURTOSIS, p.kurtosis, p.kurtosisP);
    }
    // The range check protects the label arithmetic below: test 1 takes the first title and test 5
    // the one four ids later, so the title ids must stay consecutive and in the order of the test
    // numbers.
    if (p.normalityTest > 0 && p.normalityTest <= 5) {
        WriteHtml("<tr><th scope='row' class='thll'>");
        WriteUiLabel(kNormalText, static_cast<uint32_t>(IDS_NORMALITY_TITLE_CHI_SQUARED + p.normalityTest - 1));
        if (p.normalityTest == 2) WriteHtml("<sup>a</sup>");
        WriteHtml("<br>");
        WriteUiLabel(kNormalText, IDS_SUMMARY_NORMALITY);
        WriteHtml("</th>");
        WriteRightCell(kSignificanceLevel, p.normalityP);
        WriteReportText(kResultText, WideView(p.normalityText1));
        if (p.normalityText2[0] != 0) {
            WriteHtml("<br>");
            WriteReportText(kResultText, WideView(p.normalityText2));
        }
        EndRow();
    }
    // Only section 0 computes a trimmed mean; in the categories the field is reset to missing and
    // both rows disappear.
    if (p.trimmedMean != kMissingReal) {
        WCHAR format[kNameCapacity] = {};
        WCHAR label[kNameCapacity] = {};
        LoadUiString(IDS_SUMMARY_TRIMMED_MEAN, format);
        FormatWithTwoInts(label, WideView(format), p.trimPercent, p.trimmedCount);
        WriteHtml("<tr><th scope='row' class='thll'>");
        WriteReportText(kNormalText, WideView(label));
        WriteHtml("</th><td class='r'>");
        WriteFormattedNumberNowrap(antilog, p.trimmedMean, kDigits);
        EndRow();
        WriteIntervalRow(IDS_LABEL_CI_TRIMMED_MEAN, antilog, p.trimmedLow, p.trimmedHigh);
    }
    EndReportTable();
    // The footnotes are paragraphs, so they have to wait until the table is closed.
    if (starNote) {
        WriteHtml("<p class='small'>&nbsp;*&nbsp;");
        WriteUiStringHtml(IDS_SUMMARY_POSITIVE_VALUES_NOTE);
        WriteHtml("</p>");
    }
    if (p.normalityTest == 2) {
        WriteHtml("<p class='small'>&nbsp;<sup>a</sup>");
        WriteUiLabel(kNormalText, IDS_LILLIEFORS_NOTE);
        WriteHtml("</p>");
    }
}

// Reads the section's values from vector 3, which must still be sorted and hold p.n elements. An
// empty set writes neither the panel nor a table heading.
void WritePercentileTable(const SummaryStatisticsParams& p)
{
    const int32_t set = GetPercentileSet();
    if (set == 0) return;
    BeginRightPanel();
    BeginReportTable(p.tableWidth);
    WriteHtml("<tr><th scope='row' class='thtl' align='left'>");
    WriteUiLabel(kNormalText, IDS_SUMMARY_PERCENTILES);
    WriteHtml("</th><th class='thtl'>&nbsp;</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_SUMMARY_CI_95);
    WriteHtml("</th></tr>");
    for (int32_t bit = 0; bit < kPercentileSetSize; ++bit) {
        // The rows follow the bit order, which is also the ascending order of the percentages.
        if (!(set & (1 << bit))) continue;
        const double percent = kPercentileOfBit[bit];
        WCHAR text[32] = {};
        FormatSignificant(percent, -1, text);
        WriteHtml("<tr><th scope='row' class='thll'>");
        WriteReportText(kNormalText, WideView(text));
        WriteHtml("</th><td class='r'>");
        double value = kMissingReal;
        // A value counts as found when the call succeeds or when it filled in a number in spite of
        // returning false. Otherwise both cells of the row stay blank, so the columns keep their
        // places.
        if (WorkVectorPercentile(kPassVector, p.n, percent, value) || value != kMissingReal) {
            WriteFormattedNumberNowrap(p.logTransform, value, kDigits);
            WriteHtml("</td><td class='r'>");
            double low = kMissingReal, high = kMissingReal;
            if (ComputePercentileCI(kPassVector, 95, percent, p.n, true, low, high))
                WriteConfidenceInterval(p.logTransform, low, high, kDigits);
            else
                WriteHtml("&nbsp;");
            WriteHtml("</td>");
        } else {
            WriteHtml("&nbsp;</td><td class='r'>&nbsp;</td>");
        }
        WriteHtml("</tr>");
    }
    EndReportTable();
}

void WriteNoData(const SummaryStatisticsParams& p)
{
    ShortReportRow rows[8] = {};
    rows[0] = {WideView(p.variable), IDS_LABEL_VARIABLE};
    const ShortReportRow filter{WideView(p.filter), IDS_LABEL_FILTER};
    WriteNoDataReport(kSummaryStatisticsReportId, IDS_TITLE_SUMMARY_STATISTICS, p.n, false, 0, rows, filter,
                      ShortReportRow{});
}

// Elements 1..n of vector 2 from vector 1, as logarithms under the log
// option; false after the invalid-value page for the first value the
// logarithm cannot take.
bool PrepareAnalysedValues(SummaryStatisticsParams& p)
{
    const double* values = GetWorkVector(kValuesVector);
    double* analysed = GetWorkVector(kAnalysedVector);
    // The plain values are copied too, so that the later steps can read vector 2 without asking
    // about the log option.
    if (!p.logTransform) {
        CopyWorkVector(kValuesVector, kAnalysedVector, p.n);
        return true;
    }
    for (int32_t i = 1; i <= p.n; ++i) {
        // A stop by the user also returns false, but without writing a page.
        if (PollThrottleStep()) return false;
        // Cleared before each logarithm, so that an error found afterwards belongs to this value
        // and not to an earlier calculation.
        ClearMathError();
        analysed[i] = CheckedLog10(values[i]);
        // The negated comparison refuses zero and negative values and also a NaN, for which x > 0
        // is false. The page names the worksheet row, so SaveRowNumbers must have run before.
        if (!IsMathOk() || !(values[i] > 0.0)) {
            ClearMathError();
            WriteInvalidRowReportFor(1, kSummaryStatisticsReportId, IDS_TITLE_SUMMARY_STATISTICS, WideView(p.variable),
                                     WideView(), SavedRowNumbers[i]);
            return false;
        }
    }
    return true;
}

// One pass over the values as read fills the extremes of the whole sample, index 0, and of the
// categories, so that the category sections need not search again.
void FindExtremes(SummaryStatisticsParams& p)
{
    for (int32_t g = 0; g <= kSummaryMaxGroups; ++g) {
        // The missing marker and its negative serve as starting points that real values replace. A
        // category without values keeps them, with row 0.
        p.minimum[g] = kMissingReal;
        p.maximum[g] = -kMissingReal;
        p.minimumRow[g] = p.maximumRow[g] = 0;
    }
    const double* values = GetWorkVector(kValuesVector);
    for (int32_t i = 1; i <= p.n; ++i) {
        const double x = values[i];
        const int32_t row = SavedRowNumbers[i];
        const int32_t c = p.groupOfValue ? p.groupOfValue[i] : 0;
        // A value counts for the whole sample and then for its own category. Category 2 updates
        // indexes 0 and 2; for a value in no category c is 0, and the break below ends the loop
        // before index 0 is visited twice.
        for (int32_t g : {0, c}) {
            // The strict comparison keeps the first of equal values: with 5, 3, 3 in rows 1, 2, 3
            // the minimum links to row 2.
            if (x < p.minimum[g]) {
                p.minimum[g] = x;
                p.minimumRow[g] = row;
            }
            if (x > p.maximum[g]) {
                p.maximum[g] = x;
                p.maximumRow[g] = row;
            }
            if (c == 0) break;
        }
    }
}

// Runs the chosen test on the current section and leaves its P value and up to two lines of text
// in the record. It needs the sorted vector 3 and the mean, SD and Z values already copied there.
void RunNormalityTest(SummaryStatisticsParams& p, const SummaryStatisticsRecord& record, int32_t g)
{
    p.normalityP = kMissingReal;
    p.normalityText1[0] = p.normalityText2[0] = 0;
    // Without spread p.sd holds the missing marker, a number the tests could take for a real SD;
    // they are given 0 instead.
    const double sd = p.dispersionDone ? p.sd : 0.0;
    double prob = kMissingReal;
    switch (p.normalityTest) {
    case kNormalityChiSquared: {
        double low = p.minimum[g], high = p.maximum[g];
        if (p.logTransform) {
            // The saved extremes are in the original units while the mean, the SD and vector 3 are
            // logarithms, so they are brought to the same scale. PrepareAnalysedValues has already
            // refused values without a logarithm.
            low = CheckedLog10(low);
            high = CheckedLog10(high);
        }
        TestNormalityChiSquared(kPassVector, p.n, p.mean, sd, low, high, prob, p.normalityText1,
                                p.normalityText2);
        break;
    }
    case kNormalityKolmogorovSmirnov:
        TestNormalityKolmogorovSmirnov(kPassVector, true, p.n, p.mean, sd, prob, p.normalityText1,
                                       p.normalityText2);
        break;
    case kNormalityDAgostinoPearson:
        // This test works from the two Z values instead of the data; one that was not made enters
        // as 0.
        TestNormalityDAgostinoPearson(p.n, sd, record.skewnessTestDone ? p.skewnessZ : 0.0,
                                      record.kurtosisTestDone ? p.kurtosisZ : 0.0, prob, p.normalityText1,
                                      p.normalityText2);
        break;
    case kNormalityShapiroWilk:
        TestNormalityShapiroWilk(kPassVector, true, p.n, sd, prob, p.normalityText1, p.normalityText2);
        break;
    case kNormalityShapiroFrancia:
        TestNormalityShapiroFrancia(kPassVector, true, p.n, sd, prob, p.normalityText1, p.normalityText2);
        break;
    default:
        // Test 0 means none: P stays missing and both texts stay empty.
        return;
    }
    p.normalityP = prob;
}

// The first section of a block's page, for the selection entry and its
// re-run alike.
void WriteSelectionPage(SummaryStatisticsParams& p)
{
    WriteSummaryStatisticsReport(p, 0);
    BeginReportFooter(p.tableWidth);
    EndReportFooter(-1);
}

// The block's title: a whole column is named by its heading, any other
// block by its corner cells.
void ComposeBlockTitle(int32_t c1, int32_t r1, int32_t c2, int32_t r2, int32_t lastRow, WideSpan title)
{
    // Row 0 is the heading row, so a single column taken from its heading down to the last used
    // row or beyond counts as a whole column. The same column starting at row 1 is named by its
    // corners.
    if (c1 == c2 && r1 == 0 && r2 >= lastRow) {
        uint16_t attributes = 0;
        GetCellText(c1, 0, title, attributes);
        return;
    }
    WCHAR first[16] = {}, second[16] = {}, text[kNameCapacity] = {};
    FormatCellName(c1, r1, first);
    FormatCellName(c2, r2, second);
    LoadUiString(IDS_BLOCK_TITLE, text);
    AppendString(text, WideView(first));
    AppendUiString(text, IDS_BLOCK_TO);
    AppendString(text, WideView(second));
    CopyString(title, WideView(text));
}

// The page of a type-20 run: every section whose compute succeeded, and
// the box-and-whisker link.
void WriteSummaryStatisticsPage(SummaryStatisticsParams& p)
{
    const WideView none;
    // The link context is settled before the first section because the rows of the extremes
    // already depend on linksAvailable. Without it they are written without links and the plot
    // link below is left out.
    p.linksAvailable = false;
    if (g_failLinkContext)
        g_failLinkContext = false;
    else
        p.linksAvailable = RegisterReportLinkContext(p.linkContextPath, WideView(p.variable), none, nullptr,
                                                     WideView(p.filter), none, WideView(p.groupVariable), 0, -1, -1,
                                                     -1, p.logTransform, false);
    // Section 0 was computed by the compute step and is still in the record, so it is written
    // before the loop overwrites the shared fields.
    WriteSummaryStatisticsReport(p, 0);
    // A category whose pass failed (no group bytes, a stop) gets no
    // section: it would show the previous section's numbers.
    for (int32_t g = 1; g <= p.groupCount && !Cancelled(); ++g) {
        // Called before the category is computed, so an observer can still ask for a stop that
        // affects this very section.
        if (g_sectionObserver) g_sectionObserver(g);
        if (ComputeSummaryStatisticsOfGroup(p, g)) WriteSummaryStatisticsReport(p, g);
    }
    BeginReportFooter(p.tableWidth);
    if (p.linksAvailable) {
        WriteHtml("<p><a href='cmd:BOXWHISKERPLOT'>");
        WriteUiStringHtml(IDS_LINK_BOX_AND_WHISKER);
        WriteHtml("</a></p>");
    }
    EndReportFooter(-1);
}

// The type-20 compute step: the values by the categories of the grouping
// variable, then the section of all values.
bool ReadSummaryStatistics(SummaryStatisticsParams& p)
{
    BeginLongOperation(-1, true);
    int32_t firstNonPositive = -1;
    if (!ReadVariableByGroups(WideView(p.variable), WideView(p.filter), WideView(p.groupVariable), kSummaryMaxGroups,
                              kValuesVector, p.n, firstNonPositive, p.nSelected, true))
        return false;
    // Categories are counted only when a grouping variable is named. More of them than the record
    // has room for sets the count to 0, and the report then shows the whole sample alone.
    p.groupCount = p.groupVariable[0] != 0 ? CountCategories() : 0;
    if (p.groupCount > kSummaryMaxGroups) p.groupCount = 0;
    if (p.n > 0 && p.groupCount > 0) {
        NameString names[kSummaryMaxGroups + 1] = {};
        CopyCategoryNames(names, kSummaryMaxGroups + 1);
        // Index 0 is copied along with the categories because the subgroup headings use it as the
        // name on the left of the equals sign.
        for (int32_t g = 0; g <= p.groupCount; ++g) CopyString(p.groupNames[g], WideView(names[g].units));
        // Running out of memory here does not end the run: section 0 works without the bytes, and
        // each category section then declines to compute.
        p.groupOfValue = AllocateGroupBytes(p.n);
        // The last argument is the size of the buffer, one more than the number of values because
        // element 0 is unused.
        if (p.groupOfValue) CopyGroupBytesMapped(p.n, p.groupOfValue, p.n + 1);
    }
    return ComputeSummaryStatisticsOfGroup(p, 0);
}

// The type-25 compute step: the numbers of the block. The entry reads with
// Esc allowed and says nothing of a block it was stopped in; the re-run
// reads without and names every failure.
bool ReadSelectionSummary(SummaryStatisticsParams& p)
{
    const bool rerun = p.blockFromItem;
    if (!rerun) SetCursorKind(1);
    BeginLongOperation(-1, !rerun);
    const bool read = ReadCellBlockValues(p.firstColumn, p.firstRow, p.lastColumn, p.lastRow, kValuesVector, p.n);
    // An entry stopped after a successful read with no values is not a failure here and ends
    // silently at the last return. If the read itself returned false after the stop, the branch is
    // taken but the message is held back. A re-run shows the message in both cases.
    const bool failed = rerun ? !read || Cancelled() || p.n < 1 : !read || (p.n < 1 && !Cancelled());
    if (failed) {
        if (rerun || !Cancelled()) ShowErrorMessage(nullptr, kSelectionSummaryFailedMessage);
        return false;
    }
    return !Cancelled() && ComputeSummaryStatisticsOfGroup(p, 0);
}

// Notes which road started the run; ReadSelectionSummary takes its rules for Esc and messages from
// it.
void StartSelection(SummaryStatisticsParams& p, ProcedureRoad road, int32_t) { p.blockFromItem = road == ProcedureRoad::Rerun; }

// Brings any number into 0..5, where 0 is no test: 9 becomes 5 and -1 becomes 0.
void ClampNormalityTest(SummaryStatisticsParams& p) { p.normalityTest = std::clamp(p.normalityTest, 0, 5); }

// An analysis saved before the option existed stored a percentage of 0;
// its block is mended to hold the 10 it runs with.
void ReadOlderPercentage(SummaryStatisticsParams& p, SavedAnalysis& item)
{
    if (p.trimPercent != 0) return;
    WriteBlobInt32(item.blob, item.blobSize, SummaryBlob::TrimPercent, kDefaultTrimPercent);
    p.trimPercent = kDefaultTrimPercent;
}

void ComposeSummaryName(const SummaryStatisticsParams& p, WideSpan name)
{
    ComposeVariableTitle(name, WideView(p.variable), p.logTransform, WideView(p.filter));
}

// A block is named by its title.
void ComposeSelectionName(const SummaryStatisticsParams& p, WideSpan name) { CopyString(name, WideView(p.variable)); }

using P = SummaryStatisticsParams;
namespace B = SummaryBlob;
using S = ScriptSetting;
// Each row ties one parameter to the places it is exchanged with: a dialog slot, a blob offset, a
// script field or a remembered setting. The offsets are the format of saved analyses, so moving
// one would make older items read wrongly.
constexpr ProcedureOptionRow kSummaryOptions[] = {
    Option<&P::variable>().Dialog(DialogSlot::Name1).Stored(B::Variable).Script(ScriptField::Variable1),
    Option<&P::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(ScriptField::Filter1),
    Option<&P::groupVariable>().Dialog(DialogSlot::Name11).Stored(B::GroupVariable).Script(ScriptField::Factor1),
    Option<&P::logTransform>().Dialog(DialogSlot::Flag2).Stored(B::LogTransform).Script(ScriptField::LogX),
    Option<&P::trimmedMeanOn>().Dialog(DialogSlot::Flag4).Stored(B::TrimmedMeanOn).Remembered(S::TrimmedMean),
    Option<&P::geometricMeanOn>().Dialog(DialogSlot::Flag5).Stored(B::GeometricMeanOn).Remembered(S::GeometricMean),
    Option<&P::harmonicMeanOn>().Dialog(DialogSlot::Flag6).Stored(B::HarmonicMeanOn).Remembered(S::HarmonicMean),
    // The dialog's normality list shows and returns the choice slot; its
    // percentiles dialog shows the percentage trimmed as Option3 and the
    // three means' switches as Flag4..Flag6.
    Option<&P::normalityTest>().Dialog(DialogSlot::Choice).Stored(B::NormalityTest).Remembered(S::NormalityTest),
    Option<&P::normalityTest>().DialogIn(DialogSlot::Option1),
    Option<&P::trimPercent>().Dialog(DialogSlot::Option3).Stored(B::TrimPercent).Remembered(S::TrimPercent),
    DialogConstant(DialogSlot::Option2, -1),
    DialogConstant(DialogSlot::Option4, -1),
    DialogConstant(DialogSlot::Option5, 0),
    DialogConstant(DialogSlot::Option6, 0),
};

// A block keeps no grouping variable, no trimmed mean and no percentage:
// its re-run takes the remembered percentage.
constexpr ProcedureOptionRow kSelectionOptions[] = {
    Option<&P::variable>().Stored(B::Variable),
    Option<&P::filter>().Stored(B::Filter),
    Option<&P::normalityTest>().Stored(B::NormalityTest).Remembered(S::NormalityTest),
    Option<&P::firstColumn>().Stored(B::FirstColumn),
    Option<&P::firstRow>().Stored(B::FirstRow),
    Option<&P::lastColumn>().Stored(B::LastColumn),
    Option<&P::lastRow>().Stored(B::LastRow),
    Option<&P::logTransform>().Stored(B::LogTransform),
    Option<&P::geometricMeanOn>().Stored(B::GeometricMeanOn).Remembered(S::GeometricMean),
    Option<&P::harmonicMeanOn>().Stored(B::HarmonicMeanOn).Remembered(S::HarmonicMean),
    Option<&P::trimPercent>().Remembered(S::TrimPercent),
};

} // namespace

// The bounds on the test number are applied after the dialog and the older percentage is mended
// after a load, so both corrections come before the compute step uses the values.
constexpr ProcedureSpec kSummaryStatisticsSpec =
    ProcedureSpecOf<SummaryStatisticsParams>()
        .Type(kSummaryStatisticsType)
        .Dialog(ProcedureDialog::OneVariable, kSummaryStatisticsKind)
        .Report(kSummaryStatisticsReportId, IDS_TITLE_SUMMARY_STATISTICS, kSummaryStatisticsHelpId)
        .Width<&SummaryStatisticsParams::tableWidth>()
        .LinkContext<&SummaryStatisticsParams::linkContextPath>()
        .Options(kSummaryOptions)
        .AfterDialog<ClampNormalityTest>()
        .AfterLoad<ReadOlderPercentage>()
        .Computes<ReadSummaryStatistics>()
        .Writes<WriteSummaryStatisticsPage>()
        .Names<ComposeSummaryName>()
        .Releases<ReleaseGroupBytes>();

// A block has no dialog; its coordinates come from the caller or from the saved item.
// StartSelection has to run before the compute step, which reads the flag it sets.
constexpr ProcedureSpec kSelectionSummarySpec =
    ProcedureSpecOf<SummaryStatisticsParams>()
        .Type(kSelectionSummaryType)
        .Report(kSummaryStatisticsReportId, IDS_TITLE_SUMMARY_STATISTICS, kSummaryStatisticsHelpId)
        .Width<&SummaryStatisticsParams::tableWidth>()
        .Options(kSelectionOptions)
        .Prepares<StartSelection>()
        .Computes<ReadSelectionSummary>()
        .Writes<WriteSelectionPage>()
        .Names<ComposeSelectionName>()
        .Releases<ReleaseGroupBytes>();

SummaryStatisticsSettings GetSummaryStatisticsSettings()
{
    return {ScriptSettingField<uint16_t>(S::NormalityTest), ScriptSettingField<uint8_t>(S::TrimmedMean),
            ScriptSettingField<uint32_t>(S::TrimPercent),   ScriptSettingField<uint8_t>(S::GeometricMean),
            ScriptSettingField<uint8_t>(S::HarmonicMean),   PercentileSetField()};
}

void FailNextGroupBytesAllocation() { g_failGroupBytes = true; }

void FailNextSummaryLinkContext() { g_failLinkContext = true; }

void SetSummarySectionObserver(void (*observer)(int32_t category)) { g_sectionObserver = observer; }

bool LastSummaryDialogConfirmed() { return LastProcedureDialogConfirmed(kSummaryStatisticsSpec); }

// A window of the variable procedure takes precedence; the block procedure's window is returned
// only when there is none.
HWND LastSummaryStatisticsWindow()
{
    const HWND window = LastProcedureWindow(kSummaryStatisticsSpec);
    return window ? window : LastProcedureWindow(kSelectionSummarySpec);
}

// Fills the shared result fields for section g. Section 0 prepares what the others need; a
// category then only picks its values out of vector 2. False means there were no values, a step
// failed or the user stopped, and the section must not be written, since the fields may be half
// filled.
bool ComputeSummaryStatisticsOfGroup(SummaryStatisticsParams& p, int32_t g)
{
    SetCursorKind(1);
    // Reset first, so that a statistic this section cannot have does not show the number of the
    // section before.
    p.mean = p.median = 0.0;
    p.variance = p.sd = p.se = p.geometricMean = p.harmonicMean = kMissingReal;
    p.geometricLow = p.geometricHigh = p.harmonicLow = p.harmonicHigh = kMissingReal;
    p.skewness = p.kurtosis = p.skewnessZ = p.kurtosisZ = 0.0;
    p.skewnessP = p.kurtosisP = kMissingReal;
    p.dispersionDone = false;
    if (g == 0) {
        // A separate copy of the row numbers is needed because the category passes refill
        // WorkRowNumbers with their own.
        SaveRowNumbers(p.n);
        // From here on p.n is the size of the current section; totalN keeps the length of vectors
        // 1 and 2 for the category passes.
        p.totalN = p.n;
        if (p.n < 1) {
            WriteNoData(p);
            return false;
        }
        if (!PrepareAnalysedValues(p)) return false;
        // Sorting happens in a copy: vector 2 must keep the reading order, or the group bytes
        // would no longer belong to its elements.
        CopyWorkVector(kAnalysedVector, kPassVector, p.n);
        FindExtremes(p);
    } else {
        // Categories need the group bytes, and g is checked against the size of the arrays it
        // indexes.
        if (!p.groupOfValue || g > kSummaryMaxGroups) return false;
        const double* analysed = GetWorkVector(kAnalysedVector);
        double* pass = GetWorkVector(kPassVector);
        int32_t n = 0;
        for (int32_t i = 1; i <= p.totalN; ++i) {
            if (PollThrottleStep()) return false;
            // Packs the members to the front of vector 3: group bytes 1, 2, 1 with g = 1 put
            // elements 1 and 3 at positions 1 and 2, and n becomes 2.
            if (p.groupOfValue[i] != g) continue;
            ++n;
            pass[n] = analysed[i];
            WorkRowNumbers[n] = SavedRowNumbers[i];
        }
        p.n = n;
        if (n < 1) return false;
    }
    if (Cancelled()) return false;
    // The percentiles, the trimmed mean and several of the normality tests below expect ascending
    // values.
    if (!SortWorkVector(kPassVector, p.n)) return false;
    // The summary record over the sorted analysed values (already
    // logarithms under the log option, so no transform here).
    SummaryStatisticsRecord record{};
    if (!ComputeSummaryStatistics(false, false, kPassVector, p.n, record)) return false;
    p.workSum = record.workSum;
    p.mean = record.mean;
    p.median = record.median;
    const double* pass = GetWorkVector(kPassVector);
    // These means need positive values in the original units. In a log run vector 3 holds
    // logarithms, so neither is computed there.
    if (!p.logTransform && p.minimum[g] > 0.0) {
        if (p.geometricMeanOn &&
            !ComputeMeanWithInterval(kGeometricMean, pass, p.n, p.geometricMean, p.geometricLow, p.geometricHigh))
            return false;
        if (p.harmonicMeanOn &&
            !ComputeMeanWithInterval(kHarmonicMean, pass, p.n, p.harmonicMean, p.harmonicLow, p.harmonicHigh))
            return false;
    }
    // Equal extremes count as no spread whatever the record says. Variance, SD and standard error
    // then stay missing, and the report drops the rows that depend on them.
    if (record.dispersionDone && p.maximum[g] != p.minimum[g] && p.n > 1) {
        p.dispersionDone = true;
        p.variance = record.variance;
        p.sd = record.sd;
        p.se = record.se;
        if (p.sd > 0.0) {
            if (p.n > 2) p.skewness = record.skewness;
            if (p.n > 3) p.kurtosis = record.kurtosis;
            // A shape statistic can exist without its test; P then stays missing and the row shows
            // the statistic alone.
            if (record.skewnessTestDone) {
                p.skewnessZ = record.skewnessZ;
                p.skewnessP = record.skewnessP;
            }
            if (record.kurtosisTestDone) {
                p.kurtosisZ = record.kurtosisZ;
                p.kurtosisP = record.kurtosisP;
            }
        }
    }
    // Has to follow the block above, because it reads the SD, the Z values and dispersionDone from
    // the record.
    RunNormalityTest(p, record, g);
    if (Cancelled()) return false;
    p.trimmedMean = p.trimmedSe = p.trimmedLow = p.trimmedHigh = kMissingReal;
    p.trimmedCount = 0;
    // The percentage must lie in 1..99 and reaches the calculation as a fraction: 10 becomes 0.1.
    // Categories are skipped, and the fields reset just above keep their rows out of the report.
    if (g == 0 && p.trimmedMeanOn && p.trimPercent > 0 && p.trimPercent < 100 && p.n > 2) {
        TrimmedMeanResult trimmed{};
        if (!ComputeTrimmedMean(pass, p.n, p.trimPercent / 100.0, 95.0, trimmed)) return false;
        p.trimmedCount = trimmed.count;
        p.trimmedMean = trimmed.mean;
        p.trimmedSe = trimmed.standardError;
        p.trimmedLow = trimmed.low;
        p.trimmedHigh = trimmed.high;
    }
    // A stop during the last step still discards the section.
    return !Cancelled();
}

void WriteSummaryStatisticsReport(SummaryStatisticsParams& p, int32_t g)
{
    p.tableWidth = ReportValueForLanguage(420, WideView(u"ru:520"));
    if (g == 0) {
        BeginReportTable(p.tableWidth);
        WriteVariableRows(100, IDS_LABEL_VARIABLE, WideView(p.variable), false, 0, WideView(), false,
                          IDS_LABEL_FILTER, WideView(p.filter));
        EndReportTable();
        if (p.logTransform) {
            BeginReportTable(p.tableWidth);
            WriteHtml("<tr><td class='l'>");
            WriteUiLabel(kNormalText, IDS_SUMMARY_LOG_TRANSFORMATION);
            WriteHtml("</td></tr>");
            EndReportTable();
        }
        // The heading for all values is needed only to set this section apart from the category
        // sections that follow.
        if (p.groupCount > 0) {
            WriteHtml("<div style='clear:both'></div>");
            BeginHeading(2);
            WriteUiStringHtml(IDS_SUMMARY_ALL_VALUES_HEADING);
            EndHeading();
        }
    } else {
        // Closes the division still open from the section before and clears its floating panels,
        // so that the heading starts below them.
        WriteHtml("</div><div style='clear:both'></div>");
        BeginHeading(2);
        WriteUiStringHtml(IDS_SUMMARY_SUBGROUP_HEADING);
        WriteHtml("&nbsp;");
        WriteReportText(kResultText, WideView(p.groupNames[0]));
        WriteReportText(kResultText, WideView(u" = "));
        WriteReportText(kResultText, WideView(p.groupNames[g]));
        EndHeading();
    }
    // The statistics go into the left panel; the percentile table opens the right one itself, and
    // only when percentiles are chosen.
    BeginLeftPanel();
    WriteStatisticsTable(p, g);
    WritePercentileTable(p);
    AddReportLineCount(2);
}

void StoreSummaryStatisticsSettings(WideSpan name, uint8_t* blob, const SummaryStatisticsParams& p)
{
    StoreProcedureSettings(kSummaryStatisticsSpec, name, blob, kParameterAreaSize, &p);
}

void NewSummaryStatisticsAnalysis(const SummaryStatisticsParams& p, SavedAnalysis*& item)
{
    item = NewProcedureItem(kSummaryStatisticsSpec, &p);
}

// Builds the item from a private copy, since the caller's record is constant and the block's
// corners have to be added. The item stays null when the copy cannot be allocated.
void NewSelectionSummaryAnalysis(const SummaryStatisticsParams& p, int32_t c1, int32_t r1, int32_t c2, int32_t r2,
                                 SavedAnalysis*& item)
{
    SummaryStatisticsParams* block = NewProcedureParams<SummaryStatisticsParams>();
    item = nullptr;
    if (!block) return;
    *block = p;
    // The group bytes belong to the caller's record; dropping the pointer keeps the copy from
    // sharing a buffer that will be freed elsewhere.
    block->groupOfValue = nullptr;
    block->firstColumn = c1;
    block->firstRow = r1;
    block->lastColumn = c2;
    block->lastRow = r2;
    item = NewProcedureItem(kSelectionSummarySpec, block);
    FreeProcedureParams(block);
}

void RunSummaryStatistics(bool fromScript) { RunProcedure(kSummaryStatisticsSpec, fromScript); }

void RunSelectionSummaryStatistics(int32_t c1, int32_t r1, int32_t c2, int32_t r2)
{
    BeginProcedureOutcome(kSelectionSummarySpec);
    void* record = NewProcedureRecord(kSelectionSummarySpec, ProcedureRoad::Menu, 0);
    if (!record) return;
    SummaryStatisticsParams& p = *static_cast<SummaryStatisticsParams*>(record);
    // The corners may come in any order and are sorted first, so that r2 is the lower edge when it
    // is cut to the used rows. With 50 used rows, a block of rows 1 to 1000 is read as 1 to 50.
    NormalizeCellBlock(c1, c2, r1, r2);
    if (r2 > LastUsedRow) r2 = LastUsedRow;
    // Composed after the cut, so the title names the rows really read. A whole column still
    // qualifies, because its r2 now equals LastUsedRow.
    ComposeBlockTitle(c1, r1, c2, r2, LastUsedRow, p.variable);
    p.firstColumn = c1;
    p.firstRow = r1;
    p.lastColumn = c2;
    p.lastRow = r2;
    FinishProcedureRun(kSelectionSummarySpec, record);
}

HWND RerunSummaryStatistics(SavedAnalysis*& item, bool withDialog)
{
    return RerunProcedure(kSummaryStatisticsSpec, item, withDialog);
}

// The dialog request is ignored because the block procedure has no dialog.
HWND RerunSelectionSummaryStatistics(SavedAnalysis*& item, bool)
{
    return RerunProcedure(kSelectionSummarySpec, item, false);
}

// Saved items are re-run through the handler filed under their type, so both types must be
// registered before such an item is recalled.
void RegisterSummaryStatistics()
{
    RegisterRecallProc(kSummaryStatisticsType, RerunSummaryStatistics);
    RegisterRecallProc(kSelectionSummaryType, RerunSelectionSummaryStatistics);
}
