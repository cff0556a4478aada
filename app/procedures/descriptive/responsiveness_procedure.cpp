#include "app/procedures/descriptive/responsiveness_procedure.h"

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/framework/analysis_types.h"
#include "app/framework/dialog_controls.h"
#include "app/framework/option_dialogs.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_arguments.h"
#include "app/framework/short_reports.h"
#include "app/framework/variables_dialog.h"
#include "app/procedures/descriptive/mean_intervals.h"
#include "app/procedures/descriptive/procedure_items.h"
#include "app/statsupport/bootstrap.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/work_vectors.h"
#include "lang/resource_ids.h"

#include <cmath>
#include <limits>

namespace {

constexpr int32_t kFirstVector = 1;
constexpr int32_t kSecondVector = 2;
constexpr int32_t kDigits = 4;
constexpr double kLevel = 95.0;
// Fewer values (pairs, or values of either sample) give the no-data page.
constexpr int32_t kFewestValues = 3;

uint8_t g_ownPaired = 1;
uint32_t g_ownBootstrap[2] = {1000, 978};
uint8_t g_ownFirstMinusSecond = 0;
ResponsivenessSettings g_settings{&g_ownPaired, g_ownBootstrap, &g_ownFirstMinusSecond};
bool g_dialogConfirmed = false;

bool Cancelled()
{
    return LongOperation.CancelRequested;
}

int32_t IndexCount(const ResponsivenessParams& p)
{
    return p.pairedSamples ? 3 : 2;
}

ResponsivenessParams* NewParams()
{
    ResponsivenessParams* p = NewProcedureParams<ResponsivenessParams>();
    if (!p) return nullptr;
    for (int32_t j = 0; j < 4; ++j)
        p->estimates[j] = p->centres[j] = p->lowerLimits[j] = p->upperLimits[j] = kMissingReal;
    p->mean1 = p->variance1 = p->sd1 = p->mean2 = p->variance2 = p->sd2 = kMissingReal;
    p->meanDifference = p->pooledSd = p->sdDifferences = kMissingReal;
    return p;
}

void CopyRemembered(ResponsivenessParams& p)
{
    p.pairedSamples = *g_settings.paired != 0;
    p.bootstrapReplications = static_cast<int32_t>(g_settings.bootstrap[0]);
    p.bootstrapSeed = static_cast<int32_t>(g_settings.bootstrap[1]);
    p.firstMinusSecond = *g_settings.firstMinusSecond != 0;
}

void WriteNoData(const ResponsivenessParams& p, int32_t count, bool first, bool second)
{
    ShortReportRow rows[8] = {};
    int32_t k = 0;
    if (first) rows[k++] = {WideView(p.variable1), IDS_RESPONSIVENESS_VARIABLE_1};
    if (second) rows[k++] = {WideView(p.variable2), IDS_RESPONSIVENESS_VARIABLE_2};
    WriteNoDataReport(kResponsivenessReportId, IDS_ADVANCED_TITLE_RESPONSIVENESS, count, false, 0,
                      rows, ShortReportRow{WideView(p.filter), IDS_LABEL_FILTER}, ShortReportRow{});
}

void BeginRow(uint32_t labelId, const char* head = "<tr><th scope='row' class='thll'>")
{
    WriteHtml(head);
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
}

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

HWND ShowReport(ResponsivenessParams& p, SavedAnalysis* item)
{
    if (!BeginReport(kResponsivenessReportId, kResponsivenessHelpId,
                     IDS_ADVANCED_TITLE_RESPONSIVENESS, item))
        return nullptr;
    WriteResponsivenessReport(p);
    ReportFiles files{};
    CopyString(files.Path[1], WideView(p.linkContextPath));
    return EndReport(kResponsivenessWidth, files);
}

// The SD of the differences e(i) = y(i) - x(i) (or x(i) - y(i)) about
// their mean d; a spread of a few units in the last place of the
// differences is none (equal differences come out of the subtraction
// that way). False when the user stopped.
bool SdOfDifferences(const double* x, const double* y, uint32_t n, bool firstMinusSecond, double d,
                     double& sd)
{
    sd = kMissingReal;
    if (n < 2) return true;
    long double squares = 0.0L;
    double largest = 0.0;
    for (uint32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        const double e = firstMinusSecond ? x[i] - y[i] : y[i] - x[i];
        largest = std::fmax(largest, std::fabs(e));
        const long double deviation = e - d;
        squares += deviation * deviation;
    }
    sd = std::sqrt(static_cast<double>(squares / (n - 1)));
    if (sd <= 64.0 * std::numeric_limits<double>::epsilon() * largest) sd = 0.0;
    return true;
}

} // namespace

void SetResponsivenessSettings(const ResponsivenessSettings& settings)
{
    g_settings.paired = settings.paired ? settings.paired : &g_ownPaired;
    g_settings.bootstrap = settings.bootstrap ? settings.bootstrap : g_ownBootstrap;
    g_settings.firstMinusSecond =
        settings.firstMinusSecond ? settings.firstMinusSecond : &g_ownFirstMinusSecond;
}

ResponsivenessSettings GetResponsivenessSettings()
{
    return g_settings;
}

void FreeResponsivenessRecords(ResponsivenessParams*& params)
{
    FreeProcedureParams(params);
}

bool LastResponsivenessDialogConfirmed()
{
    return g_dialogConfirmed;
}

bool AskResponsivenessVariables(ResponsivenessParams& p)
{
    // The dialog's bootstrap options edit these fields of the record.
    SetDialogInt(BootstrapField::RandomSeed, p.bootstrapSeed);
    SetDialogInt(BootstrapField::Replications, p.bootstrapReplications);
    VariablesDialogEntries entries{};
    entries.Names[0] = WideSpan(p.variable1);
    entries.Names[1] = WideSpan(p.variable2);
    entries.Names[8] = WideSpan(p.filter);
    entries.Flags[0] = p.pairedSamples ? 1 : 0;
    entries.Flags[1] = p.firstMinusSecond ? 1 : 0;
    if (!RunVariablesDialog(kResponsivenessDialogKind, entries)) return false;
    p.pairedSamples = entries.Flags[0] != 0;
    p.firstMinusSecond = entries.Flags[1] != 0;
    p.bootstrapSeed = GetDialogInt(BootstrapField::RandomSeed);
    p.bootstrapReplications = GetDialogInt(BootstrapField::Replications);
    *g_settings.paired = p.pairedSamples ? 1 : 0;
    *g_settings.firstMinusSecond = p.firstMinusSecond ? 1 : 0;
    g_settings.bootstrap[0] = static_cast<uint32_t>(p.bootstrapReplications);
    g_settings.bootstrap[1] = static_cast<uint32_t>(p.bootstrapSeed);
    return true;
}

void ComputeResponsivenessStatistics(uint8_t phase, void* context, const double* x, const double* y,
                                     uint32_t n1, uint32_t n2, bool& ok, double* statistics)
{
    ResponsivenessParams& p = *static_cast<ResponsivenessParams*>(context);
    ok = true;
    const bool paired = p.pairedSamples;
    statistics[0] = statistics[1] = 0.0;
    if (paired) statistics[2] = 0.0;
    if (Cancelled()) {
        ok = false;
        return;
    }
    double mean1 = 0, variance1 = 0, sd1 = 0, mean2 = 0, variance2 = 0, sd2 = 0, se = 0, low = 0,
           high = 0;
    if (!ComputeArrayMeanAndSd(x, static_cast<int32_t>(n1), mean1, variance1, sd1, se, low, high) ||
        !ComputeArrayMeanAndSd(y, static_cast<int32_t>(n2), mean2, variance2, sd2, se, low, high) ||
        mean1 == kMissingReal || mean2 == kMissingReal || sd1 == kMissingReal ||
        sd2 == kMissingReal) {
        ok = false;
        return;
    }
    const double d = p.firstMinusSecond ? mean1 - mean2 : mean2 - mean1;
    const double sp = std::sqrt((sd1 * sd1 + sd2 * sd2) / 2.0);
    // A constant first measurement gives 0 here, which keeps the other
    // indices' resamples; the report shows no effect size for it.
    statistics[kEffectSizeIndex] = sd1 == 0.0 ? 0.0 : d / sd1;
    if (sp == 0.0) {
        statistics[kStandardizedMeanDifferenceIndex] = kMissingReal;
        ok = false;
    } else {
        statistics[kStandardizedMeanDifferenceIndex] = d / sp;
    }
    double sdDifferences = kMissingReal;
    if (paired) {
        if (!SdOfDifferences(x, y, n1, p.firstMinusSecond, d, sdDifferences)) {
            ok = false;
            return;
        }
        if (sdDifferences == 0.0 || sdDifferences == kMissingReal) {
            statistics[kStandardizedResponseMeanIndex] = kMissingReal;
            ok = false;
        } else {
            statistics[kStandardizedResponseMeanIndex] = d / sdDifferences;
        }
    }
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
        p.n2 = p.n1;
        if (p.n1 < kFewestValues) {
            WriteNoData(p, p.n1, true, true);
            return false;
        }
    } else {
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
    for (int32_t j = 0; j < 4; ++j)
        p.estimates[j] = p.centres[j] = p.lowerLimits[j] = p.upperLimits[j] = kMissingReal;
    // A count stored below 0 runs no resamples.
    const uint32_t replications =
        p.bootstrapReplications > 0 ? static_cast<uint32_t>(p.bootstrapReplications) : 0u;
    if (!RunBootstrap(kLevel, replications, static_cast<uint32_t>(p.bootstrapSeed),
                      ComputeResponsivenessStatistics, &p, GetWorkVector(kFirstVector),
                      GetWorkVector(kSecondVector), p.pairedSamples, static_cast<uint32_t>(p.n1),
                      static_cast<uint32_t>(p.n2), static_cast<uint32_t>(k), p.estimates, p.centres,
                      p.lowerLimits, p.upperLimits)) {
        // Statistics the observed data do not give: every index a dash.
        for (int32_t j = 0; j < 4; ++j)
            p.estimates[j] = p.centres[j] = p.lowerLimits[j] = p.upperLimits[j] = kMissingReal;
    }
    return !Cancelled();
}

void WriteResponsivenessReport(ResponsivenessParams& p)
{
    const int32_t width = kResponsivenessWidth;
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
    WriteIndexRow(IDS_RESPONSIVENESS_SMD, p.estimates[kStandardizedMeanDifferenceIndex],
                  p.lowerLimits[kStandardizedMeanDifferenceIndex],
                  p.upperLimits[kStandardizedMeanDifferenceIndex], true);
    if (p.pairedSamples)
        WriteIndexRow(IDS_RESPONSIVENESS_SRM, p.estimates[kStandardizedResponseMeanIndex],
                      p.lowerLimits[kStandardizedResponseMeanIndex],
                      p.upperLimits[kStandardizedResponseMeanIndex], true);
    EndReportTable();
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
    const uint32_t size = kParameterAreaSize;
    WriteBlobName(blob, size, ResponsivenessBlob::Variable1, WideView(p.variable1));
    WriteBlobName(blob, size, ResponsivenessBlob::Variable2, WideView(p.variable2));
    WriteBlobName(blob, size, ResponsivenessBlob::Filter, WideView(p.filter));
    WriteBlobInt32(blob, size, ResponsivenessBlob::Replications, p.bootstrapReplications);
    WriteBlobInt32(blob, size, ResponsivenessBlob::Seed, p.bootstrapSeed);
    WriteBlobByte(blob, size, ResponsivenessBlob::Paired, p.pairedSamples ? 1 : 0);
    WriteBlobByte(blob, size, ResponsivenessBlob::FirstMinusSecond, p.firstMinusSecond ? 1 : 0);
    ComposeVariablePairTitle(name, WideView(p.variable2), false, WideView(p.variable1), false,
                             WideView(), WideView(p.filter));
}

void NewResponsivenessAnalysis(const ResponsivenessParams& p, SavedAnalysis*& item)
{
    item = NewProcedureAnalysis(kResponsivenessType, kParameterAreaSize);
    if (!item) return;
    WCHAR name[kSavedAnalysisNameCapacity] = {};
    StoreResponsivenessSettings(name, item->blob, p);
    SetProcedureAnalysisName(*item, WideView(name));
}

void RunResponsiveness(bool fromScript)
{
    g_dialogConfirmed = false;
    ResponsivenessParams* p = NewParams();
    if (!p) return;
    CopyRemembered(*p);
    if (fromScript) {
        if (const ScriptArguments* arguments = CurrentScriptArguments()) {
            CopyScriptText(p->variable1, arguments->Variable1);
            CopyScriptText(p->variable2, arguments->Variable2);
            CopyScriptText(p->filter, arguments->Filter1);
        }
    } else {
        if (!AskResponsivenessVariables(*p)) {
            FreeResponsivenessRecords(p);
            SetCursorKind(0);
            return;
        }
        g_dialogConfirmed = true;
    }
    if (ComputeResponsiveness(*p)) {
        SavedAnalysis* item = nullptr;
        NewResponsivenessAnalysis(*p, item);
        ShowReport(*p, item);
    }
    FreeResponsivenessRecords(p);
    SetCursorKind(0);
}

HWND RerunResponsiveness(SavedAnalysis*& item, bool withDialog)
{
    g_dialogConfirmed = false;
    if (!item || !item->blob) return nullptr;
    ResponsivenessParams* p = NewParams();
    if (!p) return nullptr;
    const uint8_t* blob = item->blob;
    const uint32_t size = item->blobSize;
    ReadBlobName(blob, size, ResponsivenessBlob::Variable1, p->variable1);
    ReadBlobName(blob, size, ResponsivenessBlob::Variable2, p->variable2);
    ReadBlobName(blob, size, ResponsivenessBlob::Filter, p->filter);
    p->pairedSamples = ReadBlobFlag(blob, size, ResponsivenessBlob::Paired);
    p->firstMinusSecond = ReadBlobFlag(blob, size, ResponsivenessBlob::FirstMinusSecond);
    p->bootstrapReplications = ReadBlobInt32(blob, size, ResponsivenessBlob::Replications);
    p->bootstrapSeed = ReadBlobInt32(blob, size, ResponsivenessBlob::Seed);
    // A blob from before the bootstrap settings: the remembered pair.
    if (p->bootstrapReplications <= 0) {
        p->bootstrapReplications = static_cast<int32_t>(g_settings.bootstrap[0]);
        p->bootstrapSeed = static_cast<int32_t>(g_settings.bootstrap[1]);
    }
    if (withDialog && !AskResponsivenessVariables(*p)) {
        FreeResponsivenessRecords(p);
        return nullptr;
    }
    g_dialogConfirmed = withDialog;
    HWND window = nullptr;
    if (ComputeResponsiveness(*p)) {
        if (withDialog && item->blobSize >= kParameterAreaSize) {
            WCHAR name[kSavedAnalysisNameCapacity] = {};
            StoreResponsivenessSettings(name, item->blob, *p);
            SetProcedureAnalysisName(*item, WideView(name));
        }
        SavedAnalysis* handed = item;
        item = nullptr;
        window = ShowReport(*p, handed);
    }
    FreeResponsivenessRecords(p);
    SetCursorKind(0);
    return window;
}

void RegisterResponsiveness()
{
    RegisterRecallProc(kResponsivenessType, RerunResponsiveness);
}
