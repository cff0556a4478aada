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
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_arguments.h"
#include "app/framework/short_reports.h"
#include "app/procedures/descriptive/mean_intervals.h"
#include "app/procedures/descriptive/normality_tests.h"
#include "app/procedures/descriptive/probability.h"
#include "app/procedures/descriptive/procedure_items.h"
#include "app/procedures/descriptive/summary_statistics.h"
#include "app/statsupport/category_table.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/order_statistics.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/resource_ids.h"

const double kPercentileOfBit[kPercentileSetSize] = {0.1, 0.25, 0.5, 1,  2.5, 5,  10,   20,    25,   40,
                                                     60,  75,   80,  90, 95,  97.5, 99, 99.5, 99.75, 99.9};

namespace {

constexpr int32_t kValuesVector = 1;
constexpr int32_t kAnalysedVector = 2;
constexpr int32_t kPassVector = 3;
constexpr int32_t kDigits = 4;

// The module's own copies of the remembered settings, used until the
// program lends its options.
uint16_t g_ownNormalityTest = 3;
uint8_t g_ownTrimmedMeanOn = 0;
uint32_t g_ownTrimPercent = kDefaultTrimPercent;
uint8_t g_ownGeometricMeanOn = 0;
uint8_t g_ownHarmonicMeanOn = 0;
int32_t g_ownPercentileSet = 0xE970;
SummaryStatisticsSettings g_settings{&g_ownNormalityTest, &g_ownTrimmedMeanOn, &g_ownTrimPercent,
                                     &g_ownGeometricMeanOn, &g_ownHarmonicMeanOn, &g_ownPercentileSet};
bool g_failGroupBytes = false;
bool g_failLinkContext = false;
void (*g_sectionObserver)(int32_t category) = nullptr;
bool g_dialogConfirmed = false;

SummaryStatisticsParams* NewParams() { return NewProcedureParams<SummaryStatisticsParams>(); }

void FreeParams(SummaryStatisticsParams*& params)
{
    if (!params) return;
    std::free(params->groupOfValue);
    std::free(params);
    params = nullptr;
}

uint8_t* AllocateGroupBytes(int32_t n)
{
    if (g_failGroupBytes) {
        g_failGroupBytes = false;
        return nullptr;
    }
    return static_cast<uint8_t*>(std::calloc(static_cast<size_t>(n) + 1, 1));
}

bool Cancelled() { return LongOperation.CancelRequested; }

int32_t RememberedTrimPercent() { return static_cast<int32_t>(*g_settings.trimPercent); }

void WriteLabelCell(uint32_t labelId)
{
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
}

void EndRow() { WriteHtml("</td></tr>"); }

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
    if (p.minimum[g] > 0.0) {
        WriteNumberRow(meanLabel, false, mean);
        if (mean != kMissingReal) WriteIntervalRow(intervalLabel, false, low, high);
        return;
    }
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, meanLabel);
    WriteHtml("</th><td class='r'>(*)");
    EndRow();
    starNote = true;
}

void WriteStatisticsTable(SummaryStatisticsParams& p, int32_t g)
{
    const bool antilog = p.logTransform;
    BeginReportTable(p.tableWidth);
    WriteLabelCell(IDS_LABEL_SAMPLE_SIZE);
    WriteUiText(p.n);
    EndRow();
    WriteLabelCell(IDS_SUMMARY_LOWEST_VALUE);
    WriteMinMaxLink(1, p.minimum[g], kDigits, p.linksAvailable, p.minimumRow[g]);
    EndRow();
    WriteLabelCell(IDS_SUMMARY_HIGHEST_VALUE);
    WriteMinMaxLink(1, p.maximum[g], kDigits, p.linksAvailable, p.maximumRow[g]);
    EndRow();
    WriteNumberRow(antilog ? IDS_SUMMARY_GEOMETRIC_MEAN : IDS_SUMMARY_ARITHMETIC_MEAN, antilog, p.mean);
    WriteLabelCell(antilog ? IDS_LABEL_CI_GEOMETRIC_MEAN : IDS_LABEL_CI_MEAN);
    if (IsInvalidReal(p.se) || p.n < 2) {
        WriteHtml("&nbsp;");
    } else {
        const double t = TCriticalValue95(p.n - 1);
        WriteConfidenceInterval(antilog, p.mean - t * p.se, p.mean + t * p.se, kDigits);
    }
    EndRow();
    bool starNote = false;
    if (!antilog && p.geometricMeanOn)
        WriteOtherMeanRows(p, g, IDS_SUMMARY_GEOMETRIC_MEAN, IDS_LABEL_CI_GEOMETRIC_MEAN, p.geometricMean,
                           p.geometricLow, p.geometricHigh, starNote);
    if (!antilog && p.harmonicMeanOn)
        WriteOtherMeanRows(p, g, IDS_SUMMARY_HARMONIC_MEAN, IDS_LABEL_CI_HARMONIC_MEAN, p.harmonicMean,
                           p.harmonicLow, p.harmonicHigh, starNote);
    WriteNumberRow(IDS_SUMMARY_MEDIAN, antilog, p.median);
    double low = kMissingReal, high = kMissingReal;
    if (ComputePercentileCI(kPassVector, 95, 50.0, p.n, true, low, high))
        WriteIntervalRow(IDS_LABEL_CI_MEDIAN, antilog, low, high);
    if (!antilog) {
        WriteNumberRow(IDS_SUMMARY_VARIANCE, false, p.variance);
        WriteNumberRow(IDS_SUMMARY_STANDARD_DEVIATION, false, p.sd);
        WriteLabelCell(IDS_SUMMARY_RELATIVE_SD);
        // Without a computed SD there is no relative SD: the missing marker
        // divided by a huge mean would pass for a number.
        if (p.sd != kMissingReal && !IsAlmostZero(p.mean) && std::fabs(p.sd / p.mean) < 1e11) {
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
        if (p.n > 3) WriteShapeRow(IDS_SUMMARY_KURTOSIS, p.kurtosis, p.kurtosisP);
    }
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

void WritePercentileTable(const SummaryStatisticsParams& p)
{
    const int32_t set = *g_settings.percentileSet;
    if (set == 0) return;
    BeginRightPanel();
    BeginReportTable(p.tableWidth);
    WriteHtml("<tr><th scope='row' class='thtl' align='left'>");
    WriteUiLabel(kNormalText, IDS_SUMMARY_PERCENTILES);
    WriteHtml("</th><th class='thtl'>&nbsp;</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_SUMMARY_CI_95);
    WriteHtml("</th></tr>");
    for (int32_t bit = 0; bit < kPercentileSetSize; ++bit) {
        if (!(set & (1 << bit))) continue;
        const double percent = kPercentileOfBit[bit];
        WCHAR text[32] = {};
        FormatSignificant(percent, -1, text);
        WriteHtml("<tr><th scope='row' class='thll'>");
        WriteReportText(kNormalText, WideView(text));
        WriteHtml("</th><td class='r'>");
        double value = kMissingReal;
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
    if (!p.logTransform) {
        CopyWorkVector(kValuesVector, kAnalysedVector, p.n);
        return true;
    }
    for (int32_t i = 1; i <= p.n; ++i) {
        if (PollThrottleStep()) return false;
        ClearMathError();
        analysed[i] = CheckedLog10(values[i]);
        if (!IsMathOk() || !(values[i] > 0.0)) {
            ClearMathError();
            WriteInvalidRowReportFor(1, kSummaryStatisticsReportId, IDS_TITLE_SUMMARY_STATISTICS, WideView(p.variable),
                                     WideView(), SavedRowNumbers[i]);
            return false;
        }
    }
    return true;
}

void FindExtremes(SummaryStatisticsParams& p)
{
    for (int32_t g = 0; g <= kSummaryMaxGroups; ++g) {
        p.minimum[g] = kMissingReal;
        p.maximum[g] = -kMissingReal;
        p.minimumRow[g] = p.maximumRow[g] = 0;
    }
    const double* values = GetWorkVector(kValuesVector);
    for (int32_t i = 1; i <= p.n; ++i) {
        const double x = values[i];
        const int32_t row = SavedRowNumbers[i];
        const int32_t c = p.groupOfValue ? p.groupOfValue[i] : 0;
        for (int32_t g : {0, c}) {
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

void RunNormalityTest(SummaryStatisticsParams& p, const SummaryStatisticsRecord& record, int32_t g)
{
    p.normalityP = kMissingReal;
    p.normalityText1[0] = p.normalityText2[0] = 0;
    const double sd = p.dispersionDone ? p.sd : 0.0;
    double prob = kMissingReal;
    switch (p.normalityTest) {
    case kNormalityChiSquared: {
        double low = p.minimum[g], high = p.maximum[g];
        if (p.logTransform) {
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
        return;
    }
    p.normalityP = prob;
}

void LoadBlobNames(const SavedAnalysis& item, SummaryStatisticsParams& p, bool withGroup)
{
    ReadBlobName(item.blob, item.blobSize, SummaryBlob::Variable, p.variable);
    ReadBlobName(item.blob, item.blobSize, SummaryBlob::Filter, p.filter);
    if (withGroup) ReadBlobName(item.blob, item.blobSize, SummaryBlob::GroupVariable, p.groupVariable);
}

// The first section of a block's page, shared by the selection entry and
// its re-run.
HWND WriteSelectionPage(SummaryStatisticsParams& p, SavedAnalysis* item)
{
    if (!BeginReport(kSummaryStatisticsReportId, kSummaryStatisticsHelpId, IDS_TITLE_SUMMARY_STATISTICS, item))
        return nullptr;
    WriteSummaryStatisticsReport(p, 0);
    BeginReportFooter(p.tableWidth);
    EndReportFooter(-1);
    ReportFiles files{};
    return EndReport(p.tableWidth, files);
}

// The block's title: a whole column is named by its heading, any other
// block by its corner cells.
void ComposeBlockTitle(int32_t c1, int32_t r1, int32_t c2, int32_t r2, int32_t lastRow, WideSpan title)
{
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

HWND g_lastWindow = nullptr;

} // namespace

void SetSummaryStatisticsSettings(const SummaryStatisticsSettings& settings)
{
    g_settings.normalityTest = settings.normalityTest ? settings.normalityTest : &g_ownNormalityTest;
    g_settings.trimmedMeanOn = settings.trimmedMeanOn ? settings.trimmedMeanOn : &g_ownTrimmedMeanOn;
    g_settings.trimPercent = settings.trimPercent ? settings.trimPercent : &g_ownTrimPercent;
    g_settings.geometricMeanOn = settings.geometricMeanOn ? settings.geometricMeanOn : &g_ownGeometricMeanOn;
    g_settings.harmonicMeanOn = settings.harmonicMeanOn ? settings.harmonicMeanOn : &g_ownHarmonicMeanOn;
    g_settings.percentileSet = settings.percentileSet ? settings.percentileSet : &g_ownPercentileSet;
}

SummaryStatisticsSettings GetSummaryStatisticsSettings() { return g_settings; }

void FailNextGroupBytesAllocation() { g_failGroupBytes = true; }

void FailNextSummaryLinkContext() { g_failLinkContext = true; }

void SetSummarySectionObserver(void (*observer)(int32_t category)) { g_sectionObserver = observer; }

bool LastSummaryDialogConfirmed() { return g_dialogConfirmed; }

HWND LastSummaryStatisticsWindow() { return g_lastWindow; }

bool ComputeSummaryStatisticsOfGroup(SummaryStatisticsParams& p, int32_t g)
{
    SetCursorKind(1);
    p.mean = p.median = 0.0;
    p.variance = p.sd = p.se = p.geometricMean = p.harmonicMean = kMissingReal;
    p.geometricLow = p.geometricHigh = p.harmonicLow = p.harmonicHigh = kMissingReal;
    p.skewness = p.kurtosis = p.skewnessZ = p.kurtosisZ = 0.0;
    p.skewnessP = p.kurtosisP = kMissingReal;
    p.dispersionDone = false;
    if (g == 0) {
        SaveRowNumbers(p.n);
        p.totalN = p.n;
        if (p.n < 1) {
            WriteNoData(p);
            return false;
        }
        if (!PrepareAnalysedValues(p)) return false;
        CopyWorkVector(kAnalysedVector, kPassVector, p.n);
        FindExtremes(p);
    } else {
        if (!p.groupOfValue || g > kSummaryMaxGroups) return false;
        const double* analysed = GetWorkVector(kAnalysedVector);
        double* pass = GetWorkVector(kPassVector);
        int32_t n = 0;
        for (int32_t i = 1; i <= p.totalN; ++i) {
            if (PollThrottleStep()) return false;
            if (p.groupOfValue[i] != g) continue;
            ++n;
            pass[n] = analysed[i];
            WorkRowNumbers[n] = SavedRowNumbers[i];
        }
        p.n = n;
        if (n < 1) return false;
    }
    if (Cancelled()) return false;
    if (!SortWorkVector(kPassVector, p.n)) return false;
    // The summary record over the sorted analysed values (already
    // logarithms under the log option, so no transform here).
    SummaryStatisticsRecord record{};
    if (!ComputeSummaryStatistics(false, false, kPassVector, p.n, record)) return false;
    p.workSum = record.workSum;
    p.mean = record.mean;
    p.median = record.median;
    const double* pass = GetWorkVector(kPassVector);
    if (!p.logTransform && p.minimum[g] > 0.0) {
        if (p.geometricMeanOn &&
            !ComputeMeanWithInterval(kGeometricMean, pass, p.n, p.geometricMean, p.geometricLow, p.geometricHigh))
            return false;
        if (p.harmonicMeanOn &&
            !ComputeMeanWithInterval(kHarmonicMean, pass, p.n, p.harmonicMean, p.harmonicLow, p.harmonicHigh))
            return false;
    }
    if (record.dispersionDone && p.maximum[g] != p.minimum[g] && p.n > 1) {
        p.dispersionDone = true;
        p.variance = record.variance;
        p.sd = record.sd;
        p.se = record.se;
        if (p.sd > 0.0) {
            if (p.n > 2) p.skewness = record.skewness;
            if (p.n > 3) p.kurtosis = record.kurtosis;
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
    RunNormalityTest(p, record, g);
    if (Cancelled()) return false;
    p.trimmedMean = p.trimmedSe = p.trimmedLow = p.trimmedHigh = kMissingReal;
    p.trimmedCount = 0;
    if (g == 0 && p.trimmedMeanOn && p.trimPercent > 0 && p.trimPercent < 100 && p.n > 2) {
        TrimmedMeanResult trimmed{};
        if (!ComputeTrimmedMean(pass, p.n, p.trimPercent / 100.0, 95.0, trimmed)) return false;
        p.trimmedCount = trimmed.count;
        p.trimmedMean = trimmed.mean;
        p.trimmedSe = trimmed.standardError;
        p.trimmedLow = trimmed.low;
        p.trimmedHigh = trimmed.high;
    }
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
        if (p.groupCount > 0) {
            WriteHtml("<div style='clear:both'></div>");
            BeginHeading(2);
            WriteUiStringHtml(IDS_SUMMARY_ALL_VALUES_HEADING);
            EndHeading();
        }
    } else {
        WriteHtml("</div><div style='clear:both'></div>");
        BeginHeading(2);
        WriteUiStringHtml(IDS_SUMMARY_SUBGROUP_HEADING);
        WriteHtml("&nbsp;");
        WriteReportText(kResultText, WideView(p.groupNames[0]));
        WriteReportText(kResultText, WideView(u" = "));
        WriteReportText(kResultText, WideView(p.groupNames[g]));
        EndHeading();
    }
    BeginLeftPanel();
    WriteStatisticsTable(p, g);
    WritePercentileTable(p);
    AddReportLineCount(2);
}

void StoreSummaryStatisticsSettings(WideSpan name, uint8_t* blob, const SummaryStatisticsParams& p)
{
    const uint32_t size = kParameterAreaSize;
    WriteBlobName(blob, size, SummaryBlob::Variable, WideView(p.variable));
    WriteBlobName(blob, size, SummaryBlob::Filter, WideView(p.filter));
    WriteBlobName(blob, size, SummaryBlob::GroupVariable, WideView(p.groupVariable));
    WriteBlobInt32(blob, size, SummaryBlob::NormalityTest, p.normalityTest);
    WriteBlobInt32(blob, size, SummaryBlob::TrimPercent, p.trimPercent);
    WriteBlobByte(blob, size, SummaryBlob::LogTransform, p.logTransform ? 1 : 0);
    WriteBlobByte(blob, size, SummaryBlob::TrimmedMeanOn, p.trimmedMeanOn ? 1 : 0);
    WriteBlobByte(blob, size, SummaryBlob::GeometricMeanOn, p.geometricMeanOn ? 1 : 0);
    WriteBlobByte(blob, size, SummaryBlob::HarmonicMeanOn, p.harmonicMeanOn ? 1 : 0);
    ComposeVariableTitle(name, WideView(p.variable), p.logTransform, WideView(p.filter));
}

void NewSummaryStatisticsAnalysis(const SummaryStatisticsParams& p, SavedAnalysis*& item)
{
    item = NewProcedureAnalysis(kSummaryStatisticsType, kParameterAreaSize);
    if (!item) return;
    WCHAR name[kSavedAnalysisNameCapacity] = {};
    StoreSummaryStatisticsSettings(name, item->blob, p);
    SetProcedureAnalysisName(*item, WideView(name));
}

void NewSelectionSummaryAnalysis(const SummaryStatisticsParams& p, int32_t c1, int32_t r1, int32_t c2, int32_t r2,
                                 SavedAnalysis*& item)
{
    item = NewProcedureAnalysis(kSelectionSummaryType, kParameterAreaSize);
    if (!item) return;
    const uint32_t size = kParameterAreaSize;
    uint8_t* blob = item->blob;
    WriteBlobName(blob, size, SummaryBlob::Variable, WideView(p.variable));
    WriteBlobName(blob, size, SummaryBlob::Filter, WideView(p.filter));
    WriteBlobInt32(blob, size, SummaryBlob::NormalityTest, p.normalityTest);
    WriteBlobInt32(blob, size, SummaryBlob::FirstColumn, c1);
    WriteBlobInt32(blob, size, SummaryBlob::FirstRow, r1);
    WriteBlobInt32(blob, size, SummaryBlob::LastColumn, c2);
    WriteBlobInt32(blob, size, SummaryBlob::LastRow, r2);
    WriteBlobByte(blob, size, SummaryBlob::LogTransform, p.logTransform ? 1 : 0);
    WriteBlobByte(blob, size, SummaryBlob::GeometricMeanOn, p.geometricMeanOn ? 1 : 0);
    WriteBlobByte(blob, size, SummaryBlob::HarmonicMeanOn, p.harmonicMeanOn ? 1 : 0);
    SetProcedureAnalysisName(*item, WideView(p.variable));
}

bool ExecuteSummaryStatistics(bool showDialog, WideView variable, WideView filter, WideView groupVariable,
                              bool logTransform, int32_t normalityTest, bool geometricMeanOn, bool harmonicMeanOn,
                              bool trimmedMeanOn, int32_t trimPercent, SavedAnalysis* item)
{
    g_lastWindow = nullptr;
    SummaryStatisticsParams* p = NewParams();
    if (!p) {
        FreeSavedAnalysis(item);
        return true;
    }
    p->normalityTest = normalityTest < 0 ? *g_settings.normalityTest : normalityTest;
    CopyString(p->variable, variable);
    CopyString(p->filter, filter);
    CopyString(p->groupVariable, groupVariable);
    p->logTransform = logTransform;
    p->geometricMeanOn = geometricMeanOn;
    p->harmonicMeanOn = harmonicMeanOn;
    p->trimmedMeanOn = trimmedMeanOn;
    p->trimPercent = trimPercent;
    if (showDialog) {
        OneVariableEntries entries{};
        CopyString(entries.Variable, WideView(p->variable));
        CopyString(entries.Criterion, WideView(p->filter));
        CopyString(entries.Subgroup, WideView(p->groupVariable));
        entries.Flags[1] = p->logTransform;
        entries.Flags[3] = p->trimmedMeanOn;
        entries.Flags[4] = p->geometricMeanOn;
        entries.Flags[5] = p->harmonicMeanOn;
        // The dialog's normality list shows and returns the choice slot;
        // its percentiles dialog shows the percentage trimmed as Option3
        // and the three means' switches as Flag4..Flag6.
        entries.Choice = p->normalityTest;
        entries.Options[0] = p->normalityTest;
        entries.Options[1] = entries.Options[3] = -1;
        entries.Options[2] = p->trimPercent;
        entries.Options[4] = entries.Options[5] = 0;
        if (!RunOneVariableDialog(kSummaryStatisticsKind, entries)) {
            FreeParams(p);
            FreeSavedAnalysis(item);
            return false;
        }
        g_dialogConfirmed = true;
        CopyString(p->variable, WideView(entries.Variable));
        CopyString(p->filter, WideView(entries.Criterion));
        CopyString(p->groupVariable, WideView(entries.Subgroup));
        p->logTransform = entries.Flags[1] != 0;
        p->trimmedMeanOn = entries.Flags[3] != 0;
        p->geometricMeanOn = entries.Flags[4] != 0;
        p->harmonicMeanOn = entries.Flags[5] != 0;
        p->normalityTest = std::clamp(entries.Choice, 0, 5);
        p->trimPercent = entries.Options[2];
        *g_settings.normalityTest = static_cast<uint16_t>(p->normalityTest);
        *g_settings.trimmedMeanOn = p->trimmedMeanOn ? 1 : 0;
        *g_settings.trimPercent = static_cast<uint32_t>(p->trimPercent);
        *g_settings.geometricMeanOn = p->geometricMeanOn ? 1 : 0;
        *g_settings.harmonicMeanOn = p->harmonicMeanOn ? 1 : 0;
        if (item) {
            WCHAR name[kSavedAnalysisNameCapacity] = {};
            StoreSummaryStatisticsSettings(name, item->blob, *p);
            SetProcedureAnalysisName(*item, WideView(name));
        }
    }
    BeginLongOperation(-1, true);
    int32_t firstNonPositive = -1;
    if (!ReadVariableByGroups(WideView(p->variable), WideView(p->filter), WideView(p->groupVariable),
                              kSummaryMaxGroups, kValuesVector, p->n, firstNonPositive, p->nSelected, true)) {
        FreeParams(p);
        FreeSavedAnalysis(item);
        SetCursorKind(0);
        return true;
    }
    p->groupCount = p->groupVariable[0] != 0 ? CountCategories() : 0;
    if (p->groupCount > kSummaryMaxGroups) p->groupCount = 0;
    if (p->n > 0 && p->groupCount > 0) {
        NameString names[kSummaryMaxGroups + 1] = {};
        CopyCategoryNames(names, kSummaryMaxGroups + 1);
        for (int32_t g = 0; g <= p->groupCount; ++g) CopyString(p->groupNames[g], WideView(names[g].units));
        p->groupOfValue = AllocateGroupBytes(p->n);
        if (p->groupOfValue) CopyGroupBytesMapped(p->n, p->groupOfValue, p->n + 1);
    }
    bool result = false;
    if (ComputeSummaryStatisticsOfGroup(*p, 0)) {
        if (!item) NewSummaryStatisticsAnalysis(*p, item);
        if (BeginReport(kSummaryStatisticsReportId, kSummaryStatisticsHelpId, IDS_TITLE_SUMMARY_STATISTICS, item)) {
            const WideView none;
            p->linksAvailable = false;
            if (g_failLinkContext)
                g_failLinkContext = false;
            else
                p->linksAvailable = RegisterReportLinkContext(p->linkContextPath, WideView(p->variable), none,
                                                              nullptr, WideView(p->filter), none,
                                                              WideView(p->groupVariable), 0, -1, -1, -1,
                                                              p->logTransform, false);
            WriteSummaryStatisticsReport(*p, 0);
            // A category whose pass failed (no group bytes, a stop) gets no
            // section: it would show the previous section's numbers.
            for (int32_t g = 1; g <= p->groupCount && !Cancelled(); ++g) {
                if (g_sectionObserver) g_sectionObserver(g);
                if (ComputeSummaryStatisticsOfGroup(*p, g)) WriteSummaryStatisticsReport(*p, g);
            }
            BeginReportFooter(p->tableWidth);
            if (p->linksAvailable) {
                WriteHtml("<p><a href='cmd:BOXWHISKERPLOT'>");
                WriteUiStringHtml(IDS_LINK_BOX_AND_WHISKER);
                WriteHtml("</a></p>");
            }
            EndReportFooter(-1);
            ReportFiles files{};
            CopyString(files.Path[1], WideView(p->linkContextPath));
            g_lastWindow = EndReport(p->tableWidth, files);
            result = g_lastWindow != nullptr;
        }
    } else {
        FreeSavedAnalysis(item);
    }
    FreeParams(p);
    SetCursorKind(0);
    return result;
}

void RunSummaryStatistics(bool fromScript)
{
    g_dialogConfirmed = false;
    WCHAR variable[kNameCapacity] = {}, filter[kNameCapacity] = {}, group[kNameCapacity] = {};
    bool logTransform = false;
    const ScriptArguments* arguments = fromScript ? CurrentScriptArguments() : nullptr;
    if (arguments) {
        CopyScriptText(variable, arguments->Variable1);
        CopyScriptText(filter, arguments->Filter1);
        CopyScriptText(group, arguments->Factor1);
        logTransform = arguments->LogX != 0;
    }
    ExecuteSummaryStatistics(!fromScript, WideView(variable), WideView(filter), WideView(group), logTransform, -1,
                             *g_settings.geometricMeanOn != 0, *g_settings.harmonicMeanOn != 0,
                             *g_settings.trimmedMeanOn != 0, RememberedTrimPercent(), nullptr);
}

void RunSelectionSummaryStatistics(int32_t c1, int32_t r1, int32_t c2, int32_t r2)
{
    g_lastWindow = nullptr;
    SummaryStatisticsParams* p = NewParams();
    if (!p) return;
    p->normalityTest = *g_settings.normalityTest;
    NormalizeCellBlock(c1, c2, r1, r2);
    if (r2 > LastUsedRow) r2 = LastUsedRow;
    ComposeBlockTitle(c1, r1, c2, r2, LastUsedRow, p->variable);
    p->trimPercent = RememberedTrimPercent();
    p->geometricMeanOn = *g_settings.geometricMeanOn != 0;
    p->harmonicMeanOn = *g_settings.harmonicMeanOn != 0;
    SetCursorKind(1);
    BeginLongOperation(-1, true);
    const bool read = ReadCellBlockValues(c1, r1, c2, r2, kValuesVector, p->n);
    if (!read || (p->n < 1 && !Cancelled())) {
        if (!Cancelled()) ShowErrorMessage(nullptr, kSelectionSummaryError);
    } else if (!Cancelled() && ComputeSummaryStatisticsOfGroup(*p, 0)) {
        SavedAnalysis* item = nullptr;
        NewSelectionSummaryAnalysis(*p, c1, r1, c2, r2, item);
        g_lastWindow = WriteSelectionPage(*p, item);
    }
    FreeParams(p);
    SetCursorKind(0);
}

HWND RerunSummaryStatistics(SavedAnalysis*& item, bool withDialog)
{
    g_dialogConfirmed = false;
    if (!item || !item->blob || item->blobSize < kParameterAreaSize) return nullptr;
    const uint8_t* blob = item->blob;
    const uint32_t size = item->blobSize;
    if (ReadBlobInt32(blob, size, SummaryBlob::TrimPercent) == 0)
        WriteBlobInt32(item->blob, size, SummaryBlob::TrimPercent, kDefaultTrimPercent);
    WCHAR variable[kNameCapacity] = {}, filter[kNameCapacity] = {}, group[kNameCapacity] = {};
    ReadBlobName(blob, size, SummaryBlob::Variable, variable);
    ReadBlobName(blob, size, SummaryBlob::Filter, filter);
    ReadBlobName(blob, size, SummaryBlob::GroupVariable, group);
    SavedAnalysis* handed = item;
    item = nullptr; // the report owns it from here, or it is freed
    ExecuteSummaryStatistics(withDialog, WideView(variable), WideView(filter), WideView(group),
                             ReadBlobFlag(blob, size, SummaryBlob::LogTransform),
                             ReadBlobInt32(blob, size, SummaryBlob::NormalityTest),
                             ReadBlobFlag(blob, size, SummaryBlob::GeometricMeanOn),
                             ReadBlobFlag(blob, size, SummaryBlob::HarmonicMeanOn),
                             ReadBlobFlag(blob, size, SummaryBlob::TrimmedMeanOn),
                             ReadBlobInt32(blob, size, SummaryBlob::TrimPercent), handed);
    return g_lastWindow;
}

HWND RerunSelectionSummaryStatistics(SavedAnalysis*& item, bool)
{
    g_lastWindow = nullptr;
    if (!item || !item->blob || item->blobSize < kParameterAreaSize) return nullptr;
    SummaryStatisticsParams* p = NewParams();
    if (!p) return nullptr;
    const uint8_t* blob = item->blob;
    const uint32_t size = item->blobSize;
    LoadBlobNames(*item, *p, false);
    p->normalityTest = ReadBlobInt32(blob, size, SummaryBlob::NormalityTest);
    p->logTransform = ReadBlobFlag(blob, size, SummaryBlob::LogTransform);
    p->trimmedMeanOn = ReadBlobFlag(blob, size, SummaryBlob::TrimmedMeanOn);
    p->geometricMeanOn = ReadBlobFlag(blob, size, SummaryBlob::GeometricMeanOn);
    p->harmonicMeanOn = ReadBlobFlag(blob, size, SummaryBlob::HarmonicMeanOn);
    p->trimPercent = RememberedTrimPercent();
    BeginLongOperation(-1, false);
    const bool read = ReadCellBlockValues(ReadBlobInt32(blob, size, SummaryBlob::FirstColumn),
                                          ReadBlobInt32(blob, size, SummaryBlob::FirstRow),
                                          ReadBlobInt32(blob, size, SummaryBlob::LastColumn),
                                          ReadBlobInt32(blob, size, SummaryBlob::LastRow), kValuesVector, p->n);
    if (!read || Cancelled() || p->n < 1) {
        ShowErrorMessage(nullptr, kSelectionSummaryError);
    } else if (ComputeSummaryStatisticsOfGroup(*p, 0)) {
        SavedAnalysis* handed = item;
        item = nullptr;
        g_lastWindow = WriteSelectionPage(*p, handed);
    }
    FreeParams(p);
    SetCursorKind(0);
    return g_lastWindow;
}

void RegisterSummaryStatistics()
{
    RegisterRecallProc(kSummaryStatisticsType, RerunSummaryStatistics);
    RegisterRecallProc(kSelectionSummaryType, RerunSelectionSummaryStatistics);
}
