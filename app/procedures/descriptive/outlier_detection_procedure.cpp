/*
 * Describes one variable and lists the values that Grubbs' test, Tukey's fences or the generalized
 * ESD test mark as outliers. The compute step sorts the data and keeps the raw values in a second
 * work vector beside the saved row numbers, before the first vector may be turned into logarithms.
 * Everything after that speaks of a value by its 1-based sorted position, which is the same in all
 * three arrays. The tests run while the report is written, on the analysed values, and their
 * positions lead back to the raw value and its row. Both vectors and the row numbers must
 * therefore stay untouched until the report ends.
 */
#include "app/procedures/descriptive/outlier_detection_procedure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/small_utilities.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/document/procedure_options.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/framework/analysis_types.h"
#include "app/framework/one_variable_dialog.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/short_reports.h"
#include "app/procedures/common/normality_tests.h"
#include "app/procedures/common/outlier_tests.h"
#include "app/probability/probability.h"
#include "app/procedures/common/summary_statistics.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/order_statistics.h"
#include "app/statsupport/work_vectors.h"
#include "lang/worksheet_ids.h"
#include "lang/framework_ids.h"
#include "lang/procedures_common_ids.h"
#include "lang/descriptive_ids.h"

namespace {

constexpr int32_t kValuesVector = 1;
// Keeps the sorted values in the units of the data, since vector 1 holds logarithms under the log
// option and the report lists outliers as the user entered them.
constexpr int32_t kRawSortedVector = 9;
constexpr int32_t kDigits = 4;
// The three Grubbs bits are treated as one method with one table; the mask separates them from the
// Tukey and ESD bits.
constexpr int32_t kGrubbsBits = OutlierMethod::GrubbsSmallest | OutlierMethod::GrubbsLargest |
                                OutlierMethod::GrubbsTwoSided;

// Read and cleared by the next page written, so it affects a single report.
bool g_failLinkContext = false;

// Combines the throttled poll with the flag itself, so a stop already requested is seen even on a
// step where the poll reports nothing.
bool Stopped() { return PollThrottleStep() || LongOperation.CancelRequested; }

void EndRow() { WriteHtml("</td></tr>"); }

void WriteNoData(const OutlierDetectionParams& p)
{
    ShortReportRow rows[8] = {};
    rows[0] = {WideView(p.variable), IDS_LABEL_VARIABLE};
    const ShortReportRow filter{WideView(p.filter), IDS_LABEL_FILTER};
    WriteNoDataReport(kOutlierDetectionReportId, IDS_TITLE_OUTLIER_DETECTION, p.n, false, 0, rows, filter,
                      ShortReportRow{});
}

// Runs the chosen test on the analysed values. It needs vector 1 sorted and the mean, SD and shape
// statistics already in the record, so it comes last in the compute step.
void RunNormalityTest(OutlierDetectionParams& p, bool skewnessTested, bool kurtosisTested)
{
    // Reset first, so that with no test chosen the default branch leaves a missing P and empty
    // texts.
    p.normalityP = kMissingReal;
    p.normalityText1[0] = p.normalityText2[0] = 0;
    double prob = kMissingReal;
    switch (p.normalityTest) {
    case kNormalityChiSquared: {
        double low = p.minimum, high = p.maximum;
        // The record holds the extremes in the units of the data, while the vector, mean and SD
        // are of logarithms; the extremes are brought to that scale too. They are known to be
        // positive by now.
        if (p.logTransform) {
            low = CheckedLog10(low);
            high = CheckedLog10(high);
        }
        TestNormalityChiSquared(kValuesVector, p.n, p.mean, p.sd, low, high, prob, p.normalityText1,
                                p.normalityText2);
        break;
    }
    case kNormalityKolmogorovSmirnov:
        TestNormalityKolmogorovSmirnov(kValuesVector, true, p.n, p.mean, p.sd, prob, p.normalityText1,
                                       p.normalityText2);
        break;
    case kNormalityDAgostinoPearson:
        // A z score that could not be computed is passed as 0 in place of a leftover number.
        TestNormalityDAgostinoPearson(p.n, p.sd, skewnessTested ? p.skewnessZ : 0.0,
                                      kurtosisTested ? p.kurtosisZ : 0.0, prob, p.normalityText1,
                                      p.normalityText2);
        break;
    case kNormalityShapiroWilk:
        TestNormalityShapiroWilk(kValuesVector, true, p.n, p.sd, prob, p.normalityText1, p.normalityText2);
        break;
    case kNormalityShapiroFrancia:
        TestNormalityShapiroFrancia(kValuesVector, true, p.n, p.sd, prob, p.normalityText1, p.normalityText2);
        break;
    default: return;
    }
    p.normalityP = prob;
}

void WriteShapeRow(uint32_t labelId, double statistic, double p)
{
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th>");
    WriteRightCell(kSignificanceLevel, p);
    WriteNumberNowrap(statistic, kDigits);
    // The statistic can exist without a test of it; a missing P then leaves the statistic alone in
    // the cell.
    if (p != kMissingReal) {
        WriteHtml(" ");
        WriteValueText(true, false, p, kDigits, true);
    }
    EndRow();
}

void WriteNone() { WriteUiLabel(kResultText, IDS_OUTLIER_NONE); }

// The rows shown depend on the data: equal values stop the table after the mean, and the log
// option drops the SD, which would be that of logarithms.
void WriteSampleTable(OutlierDetectionParams& p)
{
    const bool antilog = p.logTransform;
    BeginReportTable(kOutlierReportWidth);
    WriteOutlierStatisticRow(IDS_LABEL_SAMPLE_SIZE);
    WriteUiText(p.n);
    EndRow();
    WriteOutlierStatisticRow(IDS_SUMMARY_LOWEST_VALUE);
    WriteMinMaxLink(1, p.minimum, kDigits, p.linksAvailable, p.minimumRow);
    EndRow();
    WriteOutlierStatisticRow(IDS_SUMMARY_HIGHEST_VALUE);
    WriteMinMaxLink(1, p.maximum, kDigits, p.linksAvailable, p.maximumRow);
    EndRow();
    WriteOutlierStatisticRow(antilog ? IDS_SUMMARY_GEOMETRIC_MEAN : IDS_SUMMARY_ARITHMETIC_MEAN);
    WriteFormattedNumberNowrap(antilog, p.mean, kDigits);
    EndRow();
    // The compute step returns at this same condition, before it has a median, spread or normality
    // result, so the rows below would show only their starting values.
    if (p.maximum == p.minimum) {
        EndReportTable();
        return;
    }
    WriteOutlierStatisticRow(IDS_SUMMARY_MEDIAN);
    WriteFormattedNumberNowrap(antilog, p.median, kDigits);
    EndRow();
    if (!antilog) {
        WriteOutlierStatisticRow(IDS_SUMMARY_STANDARD_DEVIATION);
        WriteNumberNowrap(p.sd, kDigits);
        EndRow();
    }
    // Skewness needs three values and kurtosis four, the same limits the compute step uses when it
    // copies them: a sample of 3 shows skewness only.
    if (!IsAlmostZero(p.sd) && p.n > 2) {
        WriteShapeRow(IDS_SUMMARY_SKEWNESS, p.skewness, p.skewnessP);
        if (p.n > 3) WriteShapeRow(IDS_SUMMARY_KURTOSIS, p.kurtosis, p.kurtosisP);
    }
    if (p.normalityTest > 0 && p.normalityTest <= 5) {
        WriteHtml("<tr><th scope='row' class='thll'>");
        // The five titles must keep consecutive string numbers in the order of the tests: test 3
        // takes the first number plus 2.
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
    EndReportTable();
    // Goes with the superscript written in the table for the same test number; the two conditions
    // must change together.
    if (p.normalityTest == 2) {
        WriteHtml("<p class='small'>&nbsp;<sup>a</sup> ");
        WriteUiStringHtml(IDS_LILLIEFORS_NOTE);
        WriteHtml("</p>");
    }
}

// The page: the link context of its follow-up graph, then the report.
void WriteOutlierDetectionPage(OutlierDetectionParams& p)
{
    const WideView none;
    // Settled before the report is written, because the extremes, the listed outliers and the
    // graph link all depend on it.
    p.linksAvailable = false;
    if (g_failLinkContext)
        g_failLinkContext = false;
    else
        p.linksAvailable = RegisterReportLinkContext(p.linkContextPath, WideView(p.variable), none, nullptr,
                                                     WideView(p.filter), none, none, 0, -1, -1, -1,
                                                     p.logTransform, false);
    WriteOutlierDetectionReport(p);
}

// The dialog opens with the outlier options last confirmed in it; the
// remembered settings serve until it was first confirmed. A re-run's
// shows its item's own, which OK would otherwise replace unseen.
void ShowConfirmedOptions(OutlierDetectionParams& p, bool ofItem)
{
    namespace M = OneVariableMemoryField;
    // A stored method mask of 0 counts as nothing remembered, so the settings already in the
    // record stay.
    if (ofItem || GetOptionByte(ProcedureOptions, M::Remembered) == 0 ||
        GetOptionInt(ProcedureOptions, M::OutlierOption4) == 0)
        return;
    p.outlierMethods = GetOptionInt(ProcedureOptions, M::OutlierOption4);
    p.outlierLevelIndex = GetOptionInt(ProcedureOptions, M::OutlierOption1);
    p.maxOutliers = GetOptionInt(ProcedureOptions, M::OutlierOption2);
}

// Runs after the dialog. Both numbers later pick a string by offset, so they are held to the
// ranges 0 to 5 and 0 to 7. The maximum number of outliers is left as typed; the ESD writer deals
// with one that is not positive.
void ClampChoices(OutlierDetectionParams& p)
{
    p.normalityTest = std::clamp(p.normalityTest, 0, 5);
    p.outlierLevelIndex = std::clamp(p.outlierLevelIndex, 0, 7);
}

void ComposeOutlierDetectionName(const OutlierDetectionParams& p, WideSpan name)
{
    ComposeVariableTitle(name, WideView(p.variable), p.logTransform, WideView(p.filter));
}

using P = OutlierDetectionParams;
namespace B = OutlierBlob;
using S = ScriptSetting;
// Besides dialog slot and blob offset, the test choices name a remembered setting, which the
// variable, filter and log option do not have. The offsets are the layout of saved analyses and
// cannot move without breaking them.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&P::variable>().Dialog(DialogSlot::Name1).Stored(B::Variable).Script(ScriptField::Variable1),
    Option<&P::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(ScriptField::Filter1),
    Option<&P::logTransform>().Dialog(DialogSlot::Flag2).Stored(B::LogTransform).Script(ScriptField::LogX),
    Option<&P::normalityTest>().Dialog(DialogSlot::Choice).Stored(B::NormalityTest).Remembered(S::NormalityTest),
    Option<&P::outlierMethods>().Dialog(DialogSlot::Option4).Stored(B::Methods).Remembered(S::OutlierMethods),
    Option<&P::outlierLevelIndex>()
        .Dialog(DialogSlot::Option1)
        .Stored(B::LevelIndex)
        .Remembered(S::OutlierLevelIndex),
    // The options keep the count as it was typed, a negative one too.
    Option<&P::maxOutliers>().Dialog(DialogSlot::Option2).Stored(B::MaxOutliers).Remembered(S::MaxOutliers),
    DialogConstant(DialogSlot::Option3, -1),
};

} // namespace

// Names the steps in the order they act: options before the dialog, clamping after it, then the
// computation and the page. The run, re-run and storage functions at the end of the code all pass
// this one descriptor.
constexpr ProcedureSpec kOutlierDetectionSpec =
    ProcedureSpecOf<OutlierDetectionParams>()
        .Type(kOutlierDetectionType)
        .Dialog(ProcedureDialog::OneVariable, kOutlierDetectionKind)
        .Report(kOutlierDetectionReportId, IDS_TITLE_OUTLIER_DETECTION, kOutlierDetectionHelpId)
        .Width(kOutlierReportWidth)
        .LinkContext<&OutlierDetectionParams::linkContextPath>()
        .Options(kOptions)
        .BeforeDialog<ShowConfirmedOptions>()
        .AfterDialog<ClampChoices>()
        .Computes<ComputeOutlierDetection>()
        .Writes<WriteOutlierDetectionPage>()
        .Names<ComposeOutlierDetectionName>();

// Exposes the same four settings the option rows remember. The normality test is kept in 16 bits,
// the others in 32.
OutlierDetectionSettings GetOutlierDetectionSettings()
{
    return {ScriptSettingField<uint16_t>(S::NormalityTest), ScriptSettingField<uint32_t>(S::OutlierMethods),
            ScriptSettingField<uint32_t>(S::OutlierLevelIndex), ScriptSettingField<uint32_t>(S::MaxOutliers)};
}

void FailNextOutlierLinkContext() { g_failLinkContext = true; }

bool LastOutlierDialogConfirmed() { return LastProcedureDialogConfirmed(kOutlierDetectionSpec); }

HWND LastOutlierDetectionWindow() { return LastProcedureWindow(kOutlierDetectionSpec); }

bool AskOutlierDetectionVariables(OutlierDetectionParams& p)
{
    return AskProcedureSettings(kOutlierDetectionSpec, &p, false);
}

// Fills the record from the data. A false return means the user stopped, the read failed or a page
// of its own was written; true with equal extremes means only the count, the extremes, their rows
// and the mean are of use.
bool ComputeOutlierDetection(OutlierDetectionParams& p)
{
    BeginLongOperation(-1, true);
    int32_t firstNonPositive = -1, selected = 0;
    if (!ReadVariableByGroups(WideView(p.variable), WideView(p.filter), WideView(), 32, kValuesVector, p.n,
                              firstNonPositive, selected, true))
        return false;
    // Zeros for the statistics and missing for the P values are what the early return for equal
    // values leaves behind.
    p.median = p.minimum = p.maximum = p.p25 = p.p75 = 0.0;
    p.variance = p.mean = p.sd = p.skewness = p.kurtosis = p.skewnessZ = p.kurtosisZ = 0.0;
    p.skewnessP = p.kurtosisP = p.normalityP = kMissingReal;
    if (p.n < 2) {
        WriteNoData(p);
        return false;
    }
    if (!SortWorkVector(kValuesVector, p.n) || LongOperation.CancelRequested) return false;
    // The row numbers and raw values are saved straight after the sort and before the logarithms
    // overwrite vector 1. A copy taken later would list logarithms as the outlying values.
    SaveRowNumbers(p.n);
    CopyWorkVector(kValuesVector, kRawSortedVector, p.n);
    double* x = GetWorkVector(kValuesVector);
    const int32_t n = p.n;
    p.minimum = x[1];
    p.maximum = x[n];
    p.minimumRow = SavedRowNumbers[1];
    p.maximumRow = SavedRowNumbers[n];
    // The logarithm is increasing, so vector 1 stays sorted and position i still means the same
    // case in vector 9 and in SavedRowNumbers.
    if (p.logTransform) {
        for (int32_t i = 1; i <= n; ++i) {
            if (Stopped()) return false;
            ClearMathError();
            const double value = x[i];
            x[i] = CheckedLog10(value);
            // The values are ascending here, so if one is zero or negative the smallest is met
            // first, and the page names its row.
            if (!IsMathOk() || !(value > 0.0)) {
                ClearMathError();
                WriteInvalidRowReportFor(1, kOutlierDetectionReportId, IDS_TITLE_OUTLIER_DETECTION,
                                         WideView(p.variable), WideView(), SavedRowNumbers[i]);
                return false;
            }
        }
    }
    double sum = 0.0;
    for (int32_t i = 1; i <= n; ++i) sum += x[i];
    p.mean = sum / n;
    // Without spread there is no scale to judge an outlier by; this is a normal result, not a
    // failure.
    if (p.maximum == p.minimum) return true;
    double s2 = 0.0, s3 = 0.0, s4 = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
        if (Stopped()) return false;
        const double d = x[i] - p.mean;
        // For the analysed values 1, 2 and 6 the mean is 3 and the deviations are -2, -1 and 3,
        // which gives s2 = 14, s3 = 18, s4 = 98 and a variance of 14 / 2 = 7.
        s2 += d * d;
        s3 += d * d * d;
        s4 += d * d * d * d;
    }
    p.variance = s2 / (n - 1);
    p.sd = CheckedSqrt(p.variance);
    bool skewnessTested = false, kurtosisTested = false;
    if (p.sd > 0.0) {
        SummaryStatisticsRecord record{};
        record.n = n;
        // The record carries values both ways: the power sums go in through workSum, skewness and
        // kurtosis, and the two test functions put the finished coefficients in the last two
        // fields.
        record.workSum = s2;
        record.skewness = s3;
        record.kurtosis = s4;
        record.skewnessP = record.kurtosisP = kMissingReal;
        ComputeSkewnessTest(record);
        ComputeKurtosisTest(record);
        if (n >= 3) p.skewness = record.skewness;
        if (n >= 4) p.kurtosis = record.kurtosis;
        skewnessTested = record.skewnessTestDone;
        kurtosisTested = record.kurtosisTestDone;
        // The z score and P are taken only when the test was done; otherwise z stays 0 and P
        // missing, and the report omits the P.
        if (skewnessTested) {
            p.skewnessZ = record.skewnessZ;
            p.skewnessP = record.skewnessP;
        }
        if (kurtosisTested) {
            p.kurtosisZ = record.kurtosisZ;
            p.kurtosisP = record.kurtosisP;
        }
    }
    // The quartiles are of the analysed values, so under the log option Tukey's fences are set on
    // the log scale.
    WorkVectorPercentile(kValuesVector, n, 25.0, p.p25);
    WorkVectorPercentile(kValuesVector, n, 75.0, p.p75);
    WorkVectorPercentile(kValuesVector, n, 50.0, p.median);
    RunNormalityTest(p, skewnessTested, kurtosisTested);
    return !LongOperation.CancelRequested;
}

// Leaves the value cell open; each use is followed by the value and EndRow.
void WriteOutlierStatisticRow(uint32_t labelId)
{
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
}

void WriteOutlierTestHeading(uint32_t methodStringId, int32_t levelIndex)
{
    WriteUiLabel(kNormalText, methodStringId);
    WriteHtml(" ");
    // An index outside 0 to 7 falls back to 1, so the string number below stays within the eight
    // consecutive level texts.
    const int32_t index = levelIndex >= 0 && levelIndex < 8 ? levelIndex : 1;
    WriteUiLabel(kNormalText, static_cast<uint32_t>(IDS_OUTLIER_LEVEL_FIRST + index));
}

// The position is 1-based in sorted order, and the same index picks the raw value and its row
// number. It is valid only while vector 9 and the saved row numbers belong to this run.
void WriteOutlierValue(const OutlierDetectionParams& p, int32_t position)
{
    WriteOutlierValueOfRow(GetWorkValue(kRawSortedVector, position), SavedRowNumbers[position], p.linksAvailable);
}

void WriteGrubbsOutlier(OutlierDetectionParams& p)
{
    GrubbsResult result{};
    const double alpha = OutlierSignificanceLevel(p.outlierLevelIndex);
    // Tests the analysed values against the mean and SD already in the record. If it gives no
    // result the cell stays empty, which differs from the word written when the test ran and found
    // nothing.
    if (!ComputeGrubbsOutlier(GetWorkVector(kValuesVector), p.n, p.mean, p.sd, p.outlierMethods & kGrubbsBits, alpha,
                              result))
        return;
    if (result.position > 0) WriteOutlierValue(p, result.position);
    else WriteNone();
}

void WriteTukeyOutliers(OutlierDetectionParams& p)
{
    const double* x = GetWorkVector(kValuesVector);
    const double iqr = p.p75 - p.p25;
    // With quartiles 10 and 20 the range is 10, the inner fences are -5 and 35 and the outer ones
    // -20 and 50. A value of 40 is outside, 60 is far out, and 35 itself is neither because the
    // comparisons are strict.
    const double innerLow = p.p25 - 1.5 * iqr, innerHigh = p.p75 + 1.5 * iqr;
    const double outerLow = p.p25 - 3.0 * iqr, outerHigh = p.p75 + 3.0 * iqr;
    for (int32_t row = 0; row < 2; ++row) {
        WriteHtml(row == 0 ? "<tr><th class='thll' width=50>" : "<tr><th class='thll'>");
        WriteUiLabel(kNormalText, row == 0 ? IDS_OUTLIER_TUKEY_OUTSIDE : IDS_OUTLIER_TUKEY_FAR_OUT);
        WriteHtml("</th><td class='l'>");
        bool any = false;
        for (int32_t i = 1; i <= p.n; ++i) {
            const bool farOut = x[i] < outerLow || x[i] > outerHigh;
            // A far out value also lies beyond the inner fences; it is excluded here so that it
            // appears in the second row only.
            const bool outside = (x[i] < innerLow || x[i] > innerHigh) && !farOut;
            if (row == 0 ? outside : farOut) {
                WriteOutlierValue(p, i);
                any = true;
            }
        }
        if (!any) WriteNone();
        EndRow();
    }
}

void WriteGeneralizedEsdOutliers(OutlierDetectionParams& p)
{
    EsdResult result;
    // A maximum of 0 or less skips the computation, so the count as typed can be kept in the
    // options.
    if (p.maxOutliers > 0 &&
        !ComputeGeneralizedEsd(GetWorkVector(kValuesVector), p.n, OutlierSignificanceLevel(p.outlierLevelIndex),
                               p.maxOutliers, result)) {
        // A user's stop is not an error, so the memory message is for other failures. The count is
        // then zeroed so that no partly filled steps are listed.
        if (!LongOperation.CancelRequested) ShowOutOfMemoryError(nullptr);
        result.count = 0;
    }
    if (result.count == 0) {
        WriteNone();
        return;
    }
    // The steps come in the order the test took them, which may jump between the two ends. Sorting
    // turns positions 20, 1 and 19 into 1, 19 and 20, so the values are listed in ascending order.
    std::vector<int32_t> positions;
    for (int32_t i = 0; i < result.count; ++i) positions.push_back(result.steps[static_cast<size_t>(i)].position);
    std::sort(positions.begin(), positions.end());
    for (int32_t position : positions) WriteOutlierValue(p, position);
}

void WriteOutlierTestsSection(OutlierDetectionParams& p)
{
    BeginHeading(2);
    WriteUiStringHtml(IDS_OUTLIER_TESTS_HEADING);
    EndHeading();
    // The methods are bits and independent of each other: a mask with Tukey and ESD set writes two
    // tables, and a mask of 0 writes the heading alone.
    const int32_t methods = p.outlierMethods;
    if (methods & kGrubbsBits) {
        // One heading serves the whole Grubbs group; if several of its bits are set, smallest wins
        // over largest and largest over two-sided.
        const uint32_t heading = (methods & OutlierMethod::GrubbsSmallest)  ? IDS_OUTLIER_GRUBBS_SMALLEST
                                 : (methods & OutlierMethod::GrubbsLargest) ? IDS_OUTLIER_GRUBBS_LARGEST
                                                                            : IDS_OUTLIER_GRUBBS_TWO_SIDED;
        BeginReportTable(kOutlierReportWidth);
        WriteHtml("<tr><th class='thtl'>");
        WriteOutlierTestHeading(heading, p.outlierLevelIndex);
        WriteHtml("</th></tr><tr><td>");
        WriteGrubbsOutlier(p);
        EndRow();
        EndReportTable();
    }
    if (methods & OutlierMethod::Tukey) {
        BeginReportTable(kOutlierReportWidth);
        WriteHtml("<tr><th class='thtl' colspan=2>");
        // Tukey's fences use no significance level, so this heading is the plain label without the
        // level the other two carry.
        WriteUiLabel(kNormalText, IDS_OUTLIER_TUKEY);
        WriteHtml("</th></tr>");
        WriteTukeyOutliers(p);
        EndReportTable();
    }
    if (methods & OutlierMethod::GeneralizedEsd) {
        BeginReportTable(kOutlierReportWidth);
        WriteHtml("<tr><th class='thtl'>");
        WriteOutlierTestHeading(IDS_OUTLIER_ESD, p.outlierLevelIndex);
        WriteHtml("</th></tr><tr><td>");
        WriteGeneralizedEsdOutliers(p);
        EndRow();
        EndReportTable();
    }
}

void WriteOutlierDetectionReport(OutlierDetectionParams& p)
{
    BeginReportTable(kOutlierReportWidth);
    WriteVariableRows(100, IDS_LABEL_VARIABLE, WideView(p.variable), false, 0, WideView(), false, IDS_LABEL_FILTER,
                      WideView(p.filter));
    EndReportTable();
    if (p.logTransform) {
        BeginReportTable(kOutlierReportWidth);
        WriteHtml("<tr><td class='l'>");
        WriteUiLabel(kNormalText, IDS_SUMMARY_LOG_TRANSFORMATION);
        WriteHtml("</td></tr>");
        EndReportTable();
    }
    WriteSampleTable(p);
    const bool allEqual = p.maximum == p.minimum;
    // Equal values have an SD of 0 and no quartiles in the record, so the tests and the graph link
    // are both left out.
    if (!allEqual) WriteOutlierTestsSection(p);
    BeginReportFooter(kOutlierReportWidth);
    if (p.linksAvailable && !allEqual) {
        WriteHtml("<p><a href='cmd:BOXWHISKERPLOT'>");
        WriteUiStringHtml(IDS_LINK_BOX_AND_WHISKER);
        WriteHtml("</a></p>");
    }
    EndReportFooter(-1);
}

void FreeOutlierDetectionRecords(OutlierDetectionParams*& p)
{
    // The record must come from the C allocator. The pointer is taken by reference and cleared, so
    // a second call does nothing.
    std::free(p);
    p = nullptr;
}

void StoreOutlierDetectionSettings(WideSpan name, uint8_t* blob, const OutlierDetectionParams& p)
{
    // Writes the blob through the option rows, so a field without a stored offset is not kept in a
    // saved analysis.
    StoreProcedureSettings(kOutlierDetectionSpec, name, blob, kParameterAreaSize, &p);
}

void NewOutlierDetectionAnalysis(const OutlierDetectionParams& p, SavedAnalysis*& item)
{
    item = NewProcedureItem(kOutlierDetectionSpec, &p);
}

void RunOutlierDetection(bool fromScript) { RunProcedure(kOutlierDetectionSpec, fromScript); }

HWND RerunOutlierDetection(SavedAnalysis*& item, bool withDialog)
{
    return RerunProcedure(kOutlierDetectionSpec, item, withDialog);
}

// Must use the type number of the descriptor, by which a saved item finds its re-run handler.
void RegisterOutlierDetection() { RegisterRecallProc(kOutlierDetectionType, RerunOutlierDetection); }
