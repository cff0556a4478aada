/*
 * Measures how far a second measurement has moved from a first, by dividing the mean difference by
 * up to three different spreads, and reports each ratio with a 95% bootstrap interval.
 * ComputeResponsiveness reads the data into work vectors 1 and 2 and hands them to RunBootstrap,
 * which calls back ComputeResponsivenessStatistics for the ratios. WriteResponsivenessReport then
 * prints what the run left behind. All results travel in one ResponsivenessParams record, whose
 * means and SDs are filled only by the phase 0 call of the statistic routine, so the report must
 * come after the computation. kResponsivenessSpec names these steps for the shared procedure code.
 */
#include "app/procedures/descriptive/responsiveness_procedure.h"

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/short_reports.h"
#include "app/probability/mean_intervals.h"
#include "app/framework/procedure_items.h"
#include "app/statsupport/bootstrap.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/work_vectors.h"
#include "lang/worksheet_ids.h"
#include "lang/document_ids.h"
#include "lang/framework_ids.h"
#include "lang/descriptive_ids.h"

#include <cmath>
#include <limits>

namespace {

// The readers fill these two vectors and RunBootstrap is given the same two, so both sides must
// keep using the same numbers.
constexpr int32_t kFirstVector = 1;
constexpr int32_t kSecondVector = 2;
constexpr int32_t kDigits = 4;
// A percentage, not a fraction.
constexpr double kLevel = 95.0;
// Fewer values (pairs, or values of either sample) give the no-data page.
constexpr int32_t kFewestValues = 3;

// Asked inside the statistic routine, to leave a resample early, and at the end of
// ComputeResponsiveness, to turn a stopped run into false.
bool Cancelled()
{
    return LongOperation.CancelRequested;
}

// The number of statistics RunBootstrap is told to expect. It must agree with
// ComputeResponsivenessStatistics, which touches statistics[2] only for paired samples.
int32_t IndexCount(const ResponsivenessParams& p)
{
    return p.pairedSamples ? 3 : 2;
}

// Every statistic starts missing, until the computation gives it.
void StartParams(ResponsivenessParams& p, ProcedureRoad, int32_t)
{
    for (int32_t j = 0; j < 4; ++j) p.estimates[j] = p.centres[j] = p.lowerLimits[j] = p.upperLimits[j] = kMissingReal;
    p.mean1 = p.variance1 = p.sd1 = p.mean2 = p.variance2 = p.sd2 = kMissingReal;
    p.meanDifference = p.pooledSd = p.sdDifferences = kMissingReal;
}

// The flags choose which variables the page names: both for pairs, where the count belongs to the
// two together, and just the short one for independent samples. Rows are packed from the front, so
// with only the second flag set variable2 lands in rows[0].
void WriteNoData(const ResponsivenessParams& p, int32_t count, bool first, bool second)
{
    ShortReportRow rows[8] = {};
    int32_t k = 0;
    if (first) rows[k++] = {WideView(p.variable1), IDS_RESPONSIVENESS_VARIABLE_1};
    if (second) rows[k++] = {WideView(p.variable2), IDS_RESPONSIVENESS_VARIABLE_2};
    WriteNoDataReport(kResponsivenessReportId, IDS_ADVANCED_TITLE_RESPONSIVENESS, count, false, 0,
                      rows, ShortReportRow{WideView(p.filter), IDS_LABEL_FILTER}, ShortReportRow{});
}

// Leaves the value cell open: the caller writes the value and then closes both the cell and the
// row. A different head must still open a row and one th element, because the th is closed here.
void BeginRow(uint32_t labelId, const char* head = "<tr><th scope='row' class='thll'>")
{
    WriteHtml(head);
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
}

// The values must come in the column order of the table's heading, first variable and then second.
void WriteSampleRow(uint32_t labelId, double value1, double value2)
{
    BeginRow(labelId);
    WriteNumberNowrap(value1, kDigits);
    WriteHtml("</td><td class='r'>");
    WriteNumberNowrap(value2, kDigits);
    WriteHtml("</td></tr>");
}

void WriteValueRow(uint32_t labelId, double value)
{
    BeginRow(labelId);
    WriteNumberNowrap(value, kDigits);
    WriteHtml("</td></tr>");
}

// An index row: the estimate and its interval, or a dash and an empty
// interval cell when the index does not exist.
void WriteIndexRow(uint32_t labelId, double estimate, double low, double high, bool exists)
{
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
    // Two separate reasons for a dash. A missing estimate means the bootstrap gave nothing, while
    // exists covers an estimate that is a number but has no meaning, such as the 0 carried for a
    // constant first measurement, which the missing test alone would let through.
    if (!exists || estimate == kMissingReal) {
        const WCHAR dash[2] = {GetLabelDashChar(), 0};
        WriteReportText(kResultText, WideView(dash));
        WriteHtml("</td><td class='r'>&nbsp;</td></tr>");
        return;
    }
    WriteNumberNowrap(estimate, kDigits);
    WriteHtml("</td><td class='r'>");
    WriteConfidenceInterval(false, low, high, kDigits);
    WriteHtml("</td></tr>");
}

// The SD of the differences e(i) = y(i) - x(i) (or x(i) - y(i)) about
// their mean d; a spread of a few units in the last place of the
// differences is none (equal differences come out of the subtraction
// that way). False when the user stopped.
bool SdOfDifferences(const double* x, const double* y, uint32_t n, bool firstMinusSecond, double d,
                     double& sd)
{
    sd = kMissingReal;
    // One difference has no spread, and n - 1 would be 0 below. The SD stays missing but the
    // result is true, since false is kept for a stop by the user.
    if (n < 2) return true;
    long double squares = 0.0L;
    double largest = 0.0;
    // The arrays count from 1, as work vectors do; element 0 is not read.
    for (uint32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        const double e = firstMinusSecond ? x[i] - y[i] : y[i] - x[i];
        largest = std::fmax(largest, std::fabs(e));
        const long double deviation = e - d;
        squares += deviation * deviation;
    }
    sd = std::sqrt(static_cast<double>(squares / (n - 1)));
    // The limit scales with the largest difference. For the pairs 0.2 - 0.1 and 0.3 - 0.2 the
    // differences disagree only in their last bits, giving an SD near 1e-17, while the limit is
    // about 64 * 2.2e-16 * 0.1 = 1.4e-15, so the SD becomes exactly 0. The caller compares with
    // 0.0 and would otherwise divide by that residue and get an enormous index.
    if (sd <= 64.0 * std::numeric_limits<double>::epsilon() * largest) sd = 0.0;
    return true;
}

// A block from before the bootstrap settings: the remembered pair.
void ReadOlderBlock(ResponsivenessParams& p, SavedAnalysis&)
{
    // The test is on the replications and not on the seed, because 0 is a valid seed. Both are
    // replaced together, so a stored seed is never combined with a remembered replication count.
    if (p.bootstrapReplications > 0) return;
    p.bootstrapReplications = static_cast<int32_t>(ReadScriptSetting(ScriptSetting::ResponsivenessBootstrapLoops));
    p.bootstrapSeed = static_cast<int32_t>(ReadScriptSetting(ScriptSetting::ResponsivenessBootstrapSeed));
}

// The pair is handed over with the second variable ahead of the first, the reverse of the order
// used for reading and for the report rows.
void ComposeResponsivenessName(const ResponsivenessParams& p, WideSpan name)
{
    ComposeVariablePairTitle(name, WideView(p.variable2), false, WideView(p.variable1), false, WideView(),
                             WideView(p.filter));
}

using P = ResponsivenessParams;
namespace B = ResponsivenessBlob;
using S = ScriptSetting;
// Each row ties one field to its dialog slot, its place in the saved blob and either a script
// field or a remembered setting. The names come from the script; the flags and the bootstrap pair
// fall under the remembered settings. A changed Stored offset would make analyses that are already
// saved load the wrong bytes.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&P::variable1>().Dialog(DialogSlot::Name1).Stored(B::Variable1).Script(ScriptField::Variable1),
    Option<&P::variable2>().Dialog(DialogSlot::Name2).Stored(B::Variable2).Script(ScriptField::Variable2),
    Option<&P::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(ScriptField::Filter1),
    Option<&P::pairedSamples>().Dialog(DialogSlot::Flag1).Stored(B::Paired).Remembered(S::ResponsivenessPaired),
    Option<&P::firstMinusSecond>()
        .Dialog(DialogSlot::Flag2)
        .Stored(B::FirstMinusSecond)
        .Remembered(S::ResponsivenessFirstMinusSecond),
    Option<&P::bootstrapReplications>()
        .Dialog(DialogSlot::BootstrapReplications)
        .Stored(B::Replications)
        .Remembered(S::ResponsivenessBootstrapLoops),
    Option<&P::bootstrapSeed>()
        .Dialog(DialogSlot::BootstrapSeed)
        .Stored(B::Seed)
        .Remembered(S::ResponsivenessBootstrapSeed),
};

} // namespace

// The run, re-run, dialog, store and new-item functions below all pass this one descriptor on, so
// a step exchanged here changes for all of them.
constexpr ProcedureSpec kResponsivenessSpec =
    ProcedureSpecOf<ResponsivenessParams>()
        .Type(kResponsivenessType)
        .Dialog(ProcedureDialog::Variables, kResponsivenessDialogKind)
        .Report(kResponsivenessReportId, IDS_ADVANCED_TITLE_RESPONSIVENESS, kResponsivenessHelpId)
        .Width(kResponsivenessWidth)
        .LinkContext<&ResponsivenessParams::linkContextPath>()
        .Options(kOptions)
        .Prepares<StartParams>()
        .AfterLoad<ReadOlderBlock>()
        .Computes<ComputeResponsiveness>()
        .Writes<WriteResponsivenessReport>()
        .Names<ComposeResponsivenessName>();

// Hands out pointers to the settings themselves, so a write through them changes what is
// remembered. The bootstrap pointer is that of the replications; reading the seed as its element 1
// relies on the seed setting lying directly behind it.
ResponsivenessSettings GetResponsivenessSettings()
{
    return {ScriptSettingField<uint8_t>(ScriptSetting::ResponsivenessPaired),
            ScriptSettingField<uint32_t>(ScriptSetting::ResponsivenessBootstrapLoops),
            ScriptSettingField<uint8_t>(ScriptSetting::ResponsivenessFirstMinusSecond)};
}

void FreeResponsivenessRecords(ResponsivenessParams*& params)
{
    FreeProcedureParams(params);
}

bool LastResponsivenessDialogConfirmed() { return LastProcedureDialogConfirmed(kResponsivenessSpec); }

bool AskResponsivenessVariables(ResponsivenessParams& p)
{
    return AskProcedureSettings(kResponsivenessSpec, &p, false);
}

// Works on whichever data it is given, observed or resampled. With mean1 10, sd1 2, mean2 13 and
// sd2 4, d is 3, the effect size 3 / 2 = 1.5, the pooled SD sqrt((4 + 16) / 2) = 3.162 and the
// standardized mean difference 0.949. Under firstMinusSecond the same data give -1.5 and -0.949. A
// false ok says that the indices could not all be formed.
void ComputeResponsivenessStatistics(uint8_t phase, void* context, const double* x, const double* y,
                                     uint32_t n1, uint32_t n2, bool& ok, double* statistics)
{
    ResponsivenessParams& p = *static_cast<ResponsivenessParams*>(context);
    ok = true;
    const bool paired = p.pairedSamples;
    // Set before the first exit, so that an early return also leaves defined numbers in the slots.
    statistics[0] = statistics[1] = 0.0;
    if (paired) statistics[2] = 0.0;
    if (Cancelled()) {
        ok = false;
        return;
    }
    double mean1 = 0, variance1 = 0, sd1 = 0, mean2 = 0, variance2 = 0, sd2 = 0, se = 0, low = 0,
           high = 0;
    // Only the means, variances and SDs are used. The standard error and limits are required
    // outputs that the second call simply overwrites.
    if (!ComputeArrayMeanAndSd(x, static_cast<int32_t>(n1), mean1, variance1, sd1, se, low, high) ||
        !ComputeArrayMeanAndSd(y, static_cast<int32_t>(n2), mean2, variance2, sd2, se, low, high) ||
        mean1 == kMissingReal || mean2 == kMissingReal || sd1 == kMissingReal ||
        sd2 == kMissingReal) {
        ok = false;
        return;
    }
    // For pairs the difference of the means equals the mean of the differences, which lets
    // SdOfDifferences take d as its centre. Both must therefore follow the same direction flag.
    const double d = p.firstMinusSecond ? mean1 - mean2 : mean2 - mean1;
    const double sp = std::sqrt((sd1 * sd1 + sd2 * sd2) / 2.0);
    // A constant first measurement gives 0 here, which keeps the other
    // indices' resamples; the report shows no effect size for it.
    statistics[kEffectSizeIndex] = sd1 == 0.0 ? 0.0 : d / sd1;
    // The pooled SD is 0 when both SDs are 0. One constant sample is not enough: SDs of 0 and 4
    // still give 2.83.
    if (sp == 0.0) {
        statistics[kStandardizedMeanDifferenceIndex] = kMissingReal;
        ok = false;
    } else {
        statistics[kStandardizedMeanDifferenceIndex] = d / sp;
    }
    // Stays missing for independent samples and is stored that way; the report then leaves out its
    // row.
    double sdDifferences = kMissingReal;
    if (paired) {
        if (!SdOfDifferences(x, y, n1, p.firstMinusSecond, d, sdDifferences)) {
            ok = false;
            return;
        }
        // Comparing with exactly 0 is enough here because SdOfDifferences has already turned
        // rounding residue into 0.
        if (sdDifferences == 0.0 || sdDifferences == kMissingReal) {
            statistics[kStandardizedResponseMeanIndex] = kMissingReal;
            ok = false;
        } else {
            statistics[kStandardizedResponseMeanIndex] = d / sdDifferences;
        }
    }
    // Only the observed data may reach the record; otherwise the report would show the means of
    // some resample. A zero spread clears ok without returning, so the means and SDs are still
    // stored and can be printed beside indices that are only dashes.
    if (phase == 0) {
        p.mean1 = mean1;
        p.variance1 = variance1;
        p.sd1 = sd1;
        p.mean2 = mean2;
        p.variance2 = variance2;
        p.sd2 = sd2;
        p.meanDifference = d;
        p.pooledSd = sp;
        p.sdDifferences = sdDifferences;
    }
}

bool ComputeResponsiveness(ResponsivenessParams& p)
{
    BeginLongOperation(kNoBusyIndication, true);
    int32_t selected = 0;
    if (p.pairedSamples) {
        if (!ReadVariablePairByGroups(WideView(p.variable1), WideView(p.variable2), WideView(),
                                      WideView(p.filter), WideView(), WideView(), kNoGroupLimit,
                                      kFirstVector, kSecondVector, 0, p.n1, selected))
            return false;
        // Pairs have one count. It is copied because the bootstrap call and the sample size row
        // use both.
        p.n2 = p.n1;
        if (p.n1 < kFewestValues) {
            WriteNoData(p, p.n1, true, true);
            return false;
        }
    } else {
        // Each sample is read and checked before the next one, so a first sample of 2 values ends
        // the run on the no-data page without reading the second.
        int32_t nonPositive = -1;
        if (!ReadVariableByGroups(WideView(p.variable1), WideView(p.filter), WideView(),
                                  kNoGroupLimit, kFirstVector, p.n1, nonPositive, selected, true))
            return false;
        if (p.n1 < kFewestValues) {
            WriteNoData(p, p.n1, true, false);
            return false;
        }
        if (!ReadVariableByGroups(WideView(p.variable2), WideView(p.filter), WideView(),
                                  kNoGroupLimit, kSecondVector, p.n2, nonPositive, selected, true))
            return false;
        if (p.n2 < kFewestValues) {
            WriteNoData(p, p.n2, false, true);
            return false;
        }
    }
    const int32_t k = IndexCount(p);
    // All four entries are cleared, not just the k in use, so the outcome does not depend on
    // StartParams having run on this record.
    for (int32_t j = 0; j < 4; ++j)
        p.estimates[j] = p.centres[j] = p.lowerLimits[j] = p.upperLimits[j] = kMissingReal;
    // A count stored below 0 runs no resamples.
    const uint32_t replications =
        p.bootstrapReplications > 0 ? static_cast<uint32_t>(p.bootstrapReplications) : 0u;
    // The record goes along as the context pointer, through which the statistic routine reads the
    // options and stores the observed means.
    if (!RunBootstrap(kLevel, replications, static_cast<uint32_t>(p.bootstrapSeed),
                      ComputeResponsivenessStatistics, &p, GetWorkVector(kFirstVector),
                      GetWorkVector(kSecondVector), p.pairedSamples, static_cast<uint32_t>(p.n1),
                      static_cast<uint32_t>(p.n2), static_cast<uint32_t>(k), p.estimates, p.centres,
                      p.lowerLimits, p.upperLimits)) {
        // Statistics the observed data do not give: every index a dash.
        for (int32_t j = 0; j < 4; ++j)
            p.estimates[j] = p.centres[j] = p.lowerLimits[j] = p.upperLimits[j] = kMissingReal;
    }
    // A bootstrap that failed without a stop still returns true: the report is written, with its
    // means and SDs but with dashes for the indices.
    return !Cancelled();
}

void WriteResponsivenessReport(ResponsivenessParams& p)
{
    const int32_t width = kResponsivenessWidth;
    // Must come before the footer, where the result decides whether the scatterplot link is
    // written.
    p.linksAvailable = RegisterReportLinkContext(p.linkContextPath, WideView(p.variable1),
                                                 WideView(p.variable2), nullptr, WideView(p.filter),
                                                 WideView(), WideView(), 0, 0, 0, -1, false, false);
    BeginReportTable(width);
    WriteVariableRows(-1, IDS_RESPONSIVENESS_VARIABLE_1, WideView(p.variable1), false,
                      IDS_RESPONSIVENESS_VARIABLE_2, WideView(p.variable2), false, IDS_LABEL_FILTER,
                      WideView(p.filter));
    EndReportTable();

    BeginReportTable(width);
    WriteHtml("<tr><th scope='row' class='thtr'>&nbsp;</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_RESPONSIVENESS_VARIABLE_1);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_RESPONSIVENESS_VARIABLE_2);
    WriteHtml("</th></tr>");
    BeginRow(IDS_LABEL_SAMPLE_SIZE, "<tr><th scope='row' class='thll' width=180>");
    WriteUiText(p.n1);
    WriteHtml("</td><td class='r'>");
    WriteUiText(p.n2);
    WriteHtml("</td></tr>");
    WriteSampleRow(IDS_SUMMARY_ARITHMETIC_MEAN, p.mean1, p.mean2);
    WriteSampleRow(IDS_SUMMARY_VARIANCE, p.variance1, p.variance2);
    WriteSampleRow(IDS_SUMMARY_STANDARD_DEVIATION, p.sd1, p.sd2);
    EndReportTable();

    BeginReportTable(width);
    WriteHtml("<tr><th class='thll' width=300>");
    WriteUiLabel(kNormalText, IDS_TTEST_DIFFERENCE);
    // The wording has to follow the same flag as d in the statistic routine, or the printed sign
    // would contradict its label.
    WriteHtml(p.firstMinusSecond ? " (X<sub>1</sub> &#8722; X<sub>2</sub>)"
                                 : " (X<sub>2</sub> &#8722; X<sub>1</sub>)");
    WriteHtml("</th><td class='r'>");
    WriteNumberNowrap(p.meanDifference, kDigits);
    WriteHtml("</td></tr>");
    WriteValueRow(IDS_TTEST_POOLED_SD, p.pooledSd);
    if (p.pairedSamples) WriteValueRow(IDS_RESPONSIVENESS_SD_DIFFERENCES, p.sdDifferences);
    EndReportTable();

    BeginReportTable(width);
    WriteHtml("<tr><th class='thtl'>");
    WriteUiLabel(kNormalText, IDS_ADVANCED_LABEL_RESPONSIVENESS);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_VALUE_COLUMN);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_LABEL_CI);
    WriteHtml(" <sup>a</sup></th></tr>");
    // A first measurement without spread has no effect size: the 0 its
    // resamples carried is no estimate.
    WriteIndexRow(IDS_RESPONSIVENESS_EFFECT_SIZE, p.estimates[kEffectSizeIndex],
                  p.lowerLimits[kEffectSizeIndex], p.upperLimits[kEffectSizeIndex], p.sd1 != 0.0);
    // No extra condition is needed here: a pooled SD of 0 makes this index missing, and
    // WriteIndexRow turns that into a dash.
    WriteIndexRow(IDS_RESPONSIVENESS_SMD, p.estimates[kStandardizedMeanDifferenceIndex],
                  p.lowerLimits[kStandardizedMeanDifferenceIndex],
                  p.upperLimits[kStandardizedMeanDifferenceIndex], true);
    if (p.pairedSamples)
        WriteIndexRow(IDS_RESPONSIVENESS_SRM, p.estimates[kStandardizedResponseMeanIndex],
                      p.lowerLimits[kStandardizedResponseMeanIndex],
                      p.upperLimits[kStandardizedResponseMeanIndex], true);
    EndReportTable();
    // Belongs to the superscript a in the heading of the interval column.
    WriteFootnoteParagraph(u'a', true, p.bootstrapReplications, p.bootstrapSeed);

    BeginReportFooter(width);
    if (p.linksAvailable) {
        WriteHtml("<p><a href='cmd:SCATTERPLOT'>");
        WriteUiStringHtml(IDS_VARS_TITLE_SCATTER);
        WriteHtml("</a></p>");
    }
    EndReportFooter(-1);
}

void StoreResponsivenessSettings(WideSpan name, uint8_t* blob, const ResponsivenessParams& p)
{
    StoreProcedureSettings(kResponsivenessSpec, name, blob, kParameterAreaSize, &p);
}

void NewResponsivenessAnalysis(const ResponsivenessParams& p, SavedAnalysis*& item)
{
    item = NewProcedureItem(kResponsivenessSpec, &p);
}

void RunResponsiveness(bool fromScript) { RunProcedure(kResponsivenessSpec, fromScript); }

// The item is passed by reference, so the shared code can change the caller's pointer.
HWND RerunResponsiveness(SavedAnalysis*& item, bool withDialog)
{
    return RerunProcedure(kResponsivenessSpec, item, withDialog);
}

// The type number must be the one given in the descriptor, since it is what links a saved analysis
// to this re-run function.
void RegisterResponsiveness()
{
    RegisterRecallProc(kResponsivenessType, RerunResponsiveness);
}
