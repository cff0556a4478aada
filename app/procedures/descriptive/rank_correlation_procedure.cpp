#include "app/procedures/descriptive/rank_correlation_procedure.h"

#include <cmath>
#include <cstdlib>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/document/variables_list.h"
#include "app/framework/analysis_types.h"
#include "app/framework/dialog_controls.h"
#include "app/framework/option_dialogs.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_arguments.h"
#include "app/framework/short_reports.h"
#include "app/framework/variables_dialog.h"
#include "app/procedures/descriptive/correlation.h"
#include "app/procedures/descriptive/procedure_items.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/work_vectors.h"
#include "lang/resource_ids.h"

namespace {

constexpr int32_t kXVector = 1;
constexpr int32_t kYVector = 2;
constexpr int32_t kDigits = 3;
constexpr int32_t kPDigits = 4;
constexpr double kSignificance = 0.05;

uint16_t g_ownCoefficients = kRankSpearman;
uint32_t g_ownBootstrap[2] = {kDefaultRankReplications, kDefaultRankSeed};
RankCorrelationSettings g_settings{&g_ownCoefficients, g_ownBootstrap};
bool g_dialogConfirmed = false;

RankCorrelationParams* NewParams() { return NewProcedureParams<RankCorrelationParams>(); }

void FreeParams(RankCorrelationParams*& params) { FreeProcedureParams(params); }

bool Cancelled() { return LongOperation.CancelRequested; }

bool KnownChoice(int32_t c) { return c == kRankSpearman || c == kRankKendall || c == kRankBoth; }

void CopyRemembered(RankCorrelationParams& p)
{
    p.coefficients = *g_settings.coefficients;
    p.bootstrapReplications = static_cast<int32_t>(g_settings.bootstrap[0]);
    p.randomSeed = static_cast<int32_t>(g_settings.bootstrap[1]);
}

void WriteLabel(uint32_t labelId)
{
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
}

void WriteWarningRow(uint32_t labelId, uint32_t warningId)
{
    WriteLabel(labelId);
    WriteUiLabel(kWarningText, warningId);
    WriteHtml("</td></tr>");
}

void WritePRow(double p)
{
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, IDS_LABEL_SIGNIFICANCE_LEVEL);
    WriteHtml("</th>");
    WriteNumberCell(kSignificance, false, false, p, kPDigits, false, 0);
    WriteHtml("</tr>");
}

HWND ShowReport(RankCorrelationParams& p, SavedAnalysis* item)
{
    if (!BeginReport(kRankCorrelationReportId, kRankCorrelationHelpId, IDS_ADVANCED_TITLE_RANK_CORRELATION, item))
        return nullptr;
    WriteRankCorrelationReport(p);
    ReportFiles files{};
    CopyString(files.Path[1], WideView(p.linkContextPath));
    return EndReport(p.reportWidth, files);
}

} // namespace

void SetRankCorrelationSettings(const RankCorrelationSettings& settings)
{
    g_settings.coefficients = settings.coefficients ? settings.coefficients : &g_ownCoefficients;
    g_settings.bootstrap = settings.bootstrap ? settings.bootstrap : g_ownBootstrap;
}

RankCorrelationSettings GetRankCorrelationSettings() { return g_settings; }

bool AskRankCorrelationVariables(RankCorrelationParams& p)
{
    // The dialog's bootstrap options edit these fields of the record.
    SetDialogInt(BootstrapField::RandomSeed, p.randomSeed);
    SetDialogInt(BootstrapField::Replications, p.bootstrapReplications);
    VariablesDialogEntries entries{};
    // The dialog asks for Y first, as every dialog of its family does.
    entries.Names[0] = WideSpan(p.variableY);
    entries.Names[1] = WideSpan(p.variableX);
    entries.Names[8] = WideSpan(p.filter);
    entries.Choice = KnownChoice(p.coefficients) ? p.coefficients : kRankSpearman;
    if (!RunVariablesDialog(kRankCorrelationDialogKind, entries)) return false;
    p.coefficients = entries.Choice;
    p.randomSeed = GetDialogInt(BootstrapField::RandomSeed);
    p.bootstrapReplications = GetDialogInt(BootstrapField::Replications);
    g_settings.bootstrap[0] = static_cast<uint32_t>(p.bootstrapReplications);
    g_settings.bootstrap[1] = static_cast<uint32_t>(p.randomSeed);
    *g_settings.coefficients = static_cast<uint16_t>(p.coefficients);
    return true;
}

bool ComputeRankCorrelation(RankCorrelationParams& p)
{
    BeginLongOperation(-1, true);
    if (!KnownChoice(p.coefficients)) p.coefficients = kRankSpearman;
    if (!ReadVariablePairByGroups(WideView(p.variableX), WideView(p.variableY), WideView(), WideView(p.filter),
                                  WideView(), WideView(), kNoGroupLimit, kXVector, kYVector, 0, p.n, p.nSelected))
        return false;
    if (p.n < 3) {
        ShortReportRow rows[8] = {};
        rows[0] = {WideView(p.variableY), IDS_LABEL_VARIABLE_Y};
        rows[1] = {WideView(p.variableX), IDS_LABEL_VARIABLE_X};
        WriteNoDataReport(kRankCorrelationReportId, IDS_ADVANCED_TITLE_RANK_CORRELATION, p.n, false, 0, rows,
                          ShortReportRow{WideView(p.filter), IDS_LABEL_FILTER}, ShortReportRow{});
        return false;
    }
    p.rhoLow = p.rhoHigh = kMissingReal;
    p.tau = p.tauP = p.tauLow = p.tauHigh = kMissingReal;
    if (p.coefficients != kRankKendall) {
        if (!ComputeSpearmanCorrelation(kXVector, kYVector, p.n, p.rho, p.rhoP, p.rhoLow, p.rhoHigh)) {
            if (Cancelled()) return false;
            // Ranks without spread: rho does not exist (it is not 0).
            p.rho = kMissingReal;
            p.noSpread = 1;
        }
        if (Cancelled()) return false;
    }
    if (p.coefficients != kRankSpearman) {
        double z = 0.0;
        p.kendallOk = ComputeKendallTauBootstrap(p.bootstrapReplications, p.randomSeed, kXVector, kYVector, p.n,
                                                 p.tau, z, p.tauP, p.tauLow, p.tauHigh)
                          ? 1
                          : 0;
        if (Cancelled()) return false;
        if (!p.kendallOk && !p.noSpread) {
            // Tell a missing spread from a failed bootstrap.
            const double* x = GetWorkVector(kXVector);
            const double* y = GetWorkVector(kYVector);
            bool spreadX = false, spreadY = false;
            for (int32_t i = 2; i <= p.n; ++i) {
                spreadX = spreadX || x[i] != x[1];
                spreadY = spreadY || y[i] != y[1];
            }
            p.noSpread = !spreadX || !spreadY ? 1 : 0;
        }
    }
    return true;
}

void WriteRankCorrelationReport(RankCorrelationParams& p)
{
    p.reportWidth = ReportValueForLanguage(480, WideView(u"es:510"));
    BeginReportTable(p.reportWidth);
    WriteVariableRows(120, IDS_LABEL_VARIABLE_Y, WideView(p.variableY), false, IDS_LABEL_VARIABLE_X,
                      WideView(p.variableX), false, IDS_LABEL_FILTER, WideView(p.filter));
    EndReportTable();

    BeginReportTable(p.reportWidth);
    WriteLabel(IDS_LABEL_SAMPLE_SIZE);
    WriteUiText(p.n);
    WriteHtml("</td></tr>");
    if (p.coefficients != kRankKendall) {
        if (p.rho == kMissingReal) {
            WriteWarningRow(IDS_RANK_RHO, IDS_RANK_RHO_NO_SPREAD);
        } else {
            WriteLabel(IDS_RANK_RHO);
            WriteNumberNowrap(p.rho, kDigits);
            WriteHtml("</td></tr>");
            WritePRow(p.rhoP);
            if (std::fabs(p.rho) < 1.0 && p.rhoLow != kMissingReal) {
                WriteLabel(IDS_RANK_CI_RHO);
                WriteConfidenceInterval(false, p.rhoLow, p.rhoHigh, kDigits);
                WriteHtml("</td></tr>");
            }
        }
    }
    bool footnote = false;
    if (p.coefficients != kRankSpearman) {
        if (!p.kendallOk) {
            WriteWarningRow(IDS_RANK_TAU, p.noSpread ? IDS_RANK_TAU_NO_SPREAD : IDS_RANK_TAU_BOOTSTRAP_FAILED);
        } else {
            WriteLabel(IDS_RANK_TAU);
            WriteNumberNowrap(p.tau, kDigits);
            WriteHtml("</td></tr>");
            WritePRow(p.tauP);
            if (p.n > 3 && std::fabs(p.tau) < 1.0 && p.tauLow != kMissingReal) {
                WriteHtml("<tr><th scope='row' class='thll'>");
                WriteUiLabel(kNormalText, IDS_RANK_CI_TAU);
                WriteHtml("<sup>a</sup></th><td class='r'>");
                WriteConfidenceInterval(false, p.tauLow, p.tauHigh, kDigits);
                WriteHtml("</td></tr>");
                footnote = true;
            }
        }
    }
    EndReportTable();
    if (footnote) WriteFootnoteParagraph(u'a', true, p.bootstrapReplications, p.randomSeed);

    BeginReportFooter(p.reportWidth);
    if (RegisterReportLinkContext(p.linkContextPath, WideView(p.variableX), WideView(p.variableY), nullptr,
                                  WideView(p.filter), WideView(), WideView(), 0, 0, 0, -1, false, false)) {
        WriteHtml("<p><a href='cmd:SCATTERPLOT'>");
        WriteUiStringHtml(IDS_VARS_TITLE_SCATTER);
        WriteHtml("</a></p>");
    }
    EndReportFooter(-1);
}

void StoreRankCorrelationSettings(WideSpan name, uint8_t* blob, const RankCorrelationParams& p)
{
    const uint32_t size = kParameterAreaSize;
    WriteBlobName(blob, size, RankCorrelationBlob::VariableX, WideView(p.variableX));
    WriteBlobName(blob, size, RankCorrelationBlob::VariableY, WideView(p.variableY));
    WriteBlobName(blob, size, RankCorrelationBlob::Filter, WideView(p.filter));
    WriteBlobInt32(blob, size, RankCorrelationBlob::Coefficients, p.coefficients);
    WriteBlobInt32(blob, size, RankCorrelationBlob::Replications, p.bootstrapReplications);
    WriteBlobInt32(blob, size, RankCorrelationBlob::Seed, p.randomSeed);
    WriteBlobInt32(blob, size, RankCorrelationBlob::Version, kRankBlobVersion);
    ComposeVariablePairTitle(name, WideView(p.variableY), false, WideView(p.variableX), false, WideView(),
                             WideView(p.filter));
}

void NewRankCorrelationAnalysis(const RankCorrelationParams& p, SavedAnalysis*& item)
{
    item = NewProcedureAnalysis(kRankCorrelationType, kParameterAreaSize);
    if (!item) return;
    WCHAR name[kSavedAnalysisNameCapacity] = {};
    StoreRankCorrelationSettings(name, item->blob, p);
    SetProcedureAnalysisName(*item, WideView(name));
}

void RunRankCorrelation(bool fromScript)
{
    g_dialogConfirmed = false;
    RankCorrelationParams* p = NewParams();
    if (!p) return;
    CopyRemembered(*p);
    if (fromScript) {
        if (const ScriptArguments* arguments = CurrentScriptArguments()) {
            CopyScriptText(p->variableX, arguments->Variable1);
            CopyScriptText(p->variableY, arguments->Variable2);
            CopyScriptText(p->filter, arguments->Filter1);
        }
    } else {
        if (!AskRankCorrelationVariables(*p)) {
            FreeParams(p);
            SetCursorKind(0);
            return;
        }
        g_dialogConfirmed = true;
    }
    if (ComputeRankCorrelation(*p)) {
        SavedAnalysis* item = nullptr;
        NewRankCorrelationAnalysis(*p, item);
        ShowReport(*p, item);
    }
    FreeParams(p);
    SetCursorKind(0);
}

HWND RerunRankCorrelation(SavedAnalysis*& item, bool withDialog)
{
    g_dialogConfirmed = false;
    if (!item || !item->blob) return nullptr;
    RankCorrelationParams* p = NewParams();
    if (!p) return nullptr;
    const uint8_t* blob = item->blob;
    const uint32_t size = item->blobSize;
    ReadBlobName(blob, size, RankCorrelationBlob::VariableX, p->variableX);
    ReadBlobName(blob, size, RankCorrelationBlob::VariableY, p->variableY);
    ReadBlobName(blob, size, RankCorrelationBlob::Filter, p->filter);
    p->coefficients = ReadBlobInt32(blob, size, RankCorrelationBlob::Coefficients);
    if (ReadBlobInt32(blob, size, RankCorrelationBlob::Version) > 1) {
        p->bootstrapReplications = ReadBlobInt32(blob, size, RankCorrelationBlob::Replications);
        p->randomSeed = ReadBlobInt32(blob, size, RankCorrelationBlob::Seed);
    } else {
        p->bootstrapReplications = kDefaultRankReplications;
        p->randomSeed = kDefaultRankSeed;
    }
    if (withDialog && !AskRankCorrelationVariables(*p)) {
        FreeParams(p);
        return nullptr;
    }
    g_dialogConfirmed = withDialog;
    HWND window = nullptr;
    if (ComputeRankCorrelation(*p)) {
        if (withDialog && item->blobSize >= kParameterAreaSize) {
            WCHAR name[kSavedAnalysisNameCapacity] = {};
            StoreRankCorrelationSettings(name, item->blob, *p);
            SetProcedureAnalysisName(*item, WideView(name));
        }
        SavedAnalysis* handed = item;
        item = nullptr;
        window = ShowReport(*p, handed);
    }
    FreeParams(p);
    SetCursorKind(0);
    return window;
}

void RegisterRankCorrelation() { RegisterRecallProc(kRankCorrelationType, RerunRankCorrelation); }

bool LastRankCorrelationDialogConfirmed() { return g_dialogConfirmed; }
