#include "app/procedures/distplots/passing_bablok_report.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/document/variables_list.h"
#include "app/framework/analysis_types.h"
#include "app/framework/dialog_controls.h"
#include "app/framework/option_dialogs.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/recall_registry.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_arguments.h"
#include "app/framework/script_settings.h"
#include "app/graphs/graph_record.h"
#include "app/probability/p_value_text.h"
#include "app/procedures/distplots/passing_bablok.h"
#include "app/procedures/distplots/passing_bablok_graphs.h"
#include "lang/descriptive_ids.h"
#include "lang/distplots_ids.h"
#include "lang/framework_ids.h"
#include "lang/graphs_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using R = PassingBablokRecord;
namespace B = PassingBablokBlock;
using S = ScriptSetting;

constexpr int32_t kDigits = 4;
constexpr int32_t kCoefficientDigits = 6;
constexpr int32_t kRhoDigits = 3;
constexpr int32_t kRelativeDigits = 2;

HWND g_lastReport = nullptr;
HWND g_lastScatter = nullptr;
HWND g_lastResiduals = nullptr;

bool IsMissing(double v) { return v == kMissingReal || v == -kMissingReal || !std::isfinite(v); }

void ClearPredictions(R& r)
{
    for (PassingBablokPrediction& t : r.predictions) t = {kMissingReal, kMissingReal, kMissingReal};
}

// Residuals by rank and perpendicular residuals come from their remembered
// bytes on every new run (a script line's keywords set them); the dialog
// does not write them back.
void StartRecord(R& r, ProcedureRoad road, int32_t)
{
    r.pointedRow = -1;
    r.logDisplay = 0;
    ClearPredictions(r);
    if (road == ProcedureRoad::Rerun) return;
    r.residualsByRank = ReadScriptSetting(S::PassingBablokByRank) != 0 ? 1 : 0;
    r.perpendicular = ReadScriptSetting(S::PassingBablokPerpendicular) != 0 ? 1 : 0;
}

int32_t BlockVersion(const SavedAnalysis& item)
{
    return ReadBlobInt32(item.blob, item.blobSize, B::Version) == 1 ? 1 : kPassingBablokBlockVersion;
}

// A block of version 1 keeps no bootstrap settings and no prediction X.
void ReadOlderBlock(R& r, SavedAnalysis& item)
{
    r.pointedRow = -1;
    ClearPredictions(r);
    if (BlockVersion(item) == 1) {
        r.replications = kPassingBablokDefaultReplications;
        r.seed = kPassingBablokDefaultSeed;
        return;
    }
    for (int32_t t = 0; t < kPassingBablokPredictions; ++t) {
        const double x = ReadBlobReal(item.blob, item.blobSize, B::PredictionX + 8u * static_cast<uint32_t>(t));
        r.predictions[t].x = IsMissing(x) ? kMissingReal : x;
    }
}

void ComposeName(const R& r, WideSpan name)
{
    ComposeVariablePairTitle(name, WideView(r.variableX), r.logDisplay != 0, WideView(r.variableY),
                             r.logDisplay != 0, WideView(), WideView(r.filter));
}

// The compute step of the shared road is not used: a run computes with
// its residual record itself.
bool ComputeNothing(R&) { return false; }

void ReleaseArrays(R& r) { ReleasePassingBablokArrays(r); }

constexpr ProcedureOptionRow kOptions[] = {
    Option<&R::variableX>().Dialog(DialogSlot::Name1).Stored(B::VariableX).Script(ScriptField::Variable1),
    Option<&R::variableY>().Dialog(DialogSlot::Name2).Stored(B::VariableY).Script(ScriptField::Variable2),
    Option<&R::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(ScriptField::Filter1),
    Option<&R::subgroupVariable>().Dialog(DialogSlot::Name11).Stored(B::Subgroup),
    Option<&R::scatterWanted>().Dialog(DialogSlot::Flag1).Stored(B::Scatter).Remembered(S::PassingBablokScatter),
    Option<&R::residualWanted>().Dialog(DialogSlot::Flag2).Stored(B::Residuals).Remembered(S::PassingBablokResiduals),
    Option<&R::perpendicular>().Dialog(DialogSlot::Flag3).Stored(B::Perpendicular),
    Option<&R::residualsByRank>().Dialog(DialogSlot::Flag4).Stored(B::ByRank),
    Option<&R::logDisplay>().Dialog(DialogSlot::Flag5).Stored(B::LogDisplay),
    Option<&R::spearmanWanted>().Dialog(DialogSlot::Flag6).Stored(B::Spearman).Remembered(S::PassingBablokSpearman),
    Option<&R::bootstrapCoefficients>().Stored(B::BootstrapLimits).Remembered(S::PassingBablokBootstrapLimits),
    Option<&R::bootstrapPredictions>()
        .Stored(B::BootstrapPredictions)
        .Remembered(S::PassingBablokBootstrapPredictions),
    Option<&R::replications>()
        .Dialog(DialogSlot::BootstrapReplications)
        .Stored(B::Replications)
        .Remembered(S::PassingBablokReplications),
    Option<&R::seed>().Dialog(DialogSlot::BootstrapSeed).Stored(B::Seed).Remembered(S::PassingBablokSeed),
    StoredConstant(BlockField::Int32, B::Version, kPassingBablokBlockVersion),
};

// The bootstrap sub-dialog edits its options and the four X in the shared
// option fields: filled before the dialog, read after OK.
void BeforeDialog(R& r, bool)
{
    SetDialogFlag(BootstrapField::Flag1, r.bootstrapCoefficients);
    SetDialogFlag(BootstrapField::Flag2, r.bootstrapPredictions);
    for (int32_t t = 0; t < kPassingBablokPredictions; ++t)
        SetDialogReal(BootstrapField::Value(t + 1), r.predictions[t].x);
}

void AfterDialog(R& r)
{
    r.bootstrapCoefficients = GetDialogFlag(BootstrapField::Flag1) != 0 ? 1 : 0;
    r.bootstrapPredictions = GetDialogFlag(BootstrapField::Flag2) != 0 ? 1 : 0;
    for (int32_t t = 0; t < kPassingBablokPredictions; ++t) {
        const double x = GetDialogReal(BootstrapField::Value(t + 1));
        r.predictions[t] = {IsMissing(x) ? kMissingReal : x, kMissingReal, kMissingReal};
    }
}

R* NewRecord(ProcedureRoad road);

} // namespace

constexpr ProcedureSpec kPassingBablokSpec = ProcedureSpecOf<PassingBablokRecord>()
                                                 .Type(kPassingBablokType)
                                                 .Dialog(ProcedureDialog::Variables, kPassingBablokDialogKind)
                                                 .Report(kPassingBablokReportCode, IDS_VARS_TITLE_PASSING_BABLOK,
                                                         kPassingBablokHelpId)
                                                 .Block(kTwoGraphBlobSize)
                                                 .Width<&PassingBablokRecord::reportWidth>()
                                                 .ValuesFile<&PassingBablokRecord::valuesFile>()
                                                 .Options(kOptions)
                                                 .Prepares<StartRecord>()
                                                 .BeforeDialog<BeforeDialog>()
                                                 .AfterDialog<AfterDialog>()
                                                 .AfterLoad<ReadOlderBlock>()
                                                 .Computes<ComputeNothing>()
                                                 .Writes<WritePassingBablokRegressionReport>()
                                                 .Names<ComposeName>()
                                                 .Releases<ReleaseArrays>();

// --- the report -------------------------------------------------------------

namespace {

void Number(double x, int32_t digits, bool antilog)
{
    if (IsMissing(x)) return;
    if (antilog)
        WriteFormattedNumberNowrap(true, x, digits);
    else
        WriteNumberNowrap(x, digits);
}

void Interval(double low, double high, int32_t digits, bool antilog)
{
    if (IsMissing(low) || IsMissing(high)) {
        WriteHtml("&nbsp;");
        return;
    }
    WriteConfidenceInterval(antilog, low, high, digits);
}

void SummaryRow(uint32_t label, double x, double y, bool antilog)
{
    WriteHtml("<tr><th class='thll'>");
    WriteUiLabel(kNormalText, label);
    WriteHtml("</th><td class='r'>");
    Number(x, kDigits, antilog);
    WriteHtml("</td><td class='r'>");
    Number(y, kDigits, antilog);
    WriteHtml("</td></tr>");
}

void MessageTable(const R& r, uint32_t message)
{
    BeginReportTable(r.reportWidth);
    WriteHtml("<tr><td class='l'>");
    WriteUiLabel(kWarningText, message);
    WriteHtml("</td></tr>");
    EndReportTable();
}

void Footer(const R& r, bool links)
{
    BeginReportFooter(r.reportWidth);
    if (links && r.valuesFile[0] != 0) {
        WriteHtml("<p><a href='cmd:SAVEPREDICTED'>");
        WriteUiStringHtml(IDS_REGRESSION_SAVE_PREDICTED);
        WriteHtml("</a> - <a href='cmd:SAVERESIDUALS'>");
        WriteUiStringHtml(IDS_TTEST_SAVE_RESIDUALS);
        WriteHtml("</a></p>");
    }
    EndReportFooter(0);
    AddReportLineCount(3);
}

void GroupRow(uint32_t label)
{
    WriteHtml("<tr><th class='thtl' colspan=2>");
    BeginEmphasis();
    WriteUiLabel(kNormalText, label);
    EndEmphasis();
    WriteHtml("</th></tr>");
}

void ValueRow(uint32_t label, bool mark)
{
    WriteHtml("<tr><th class='thll'>");
    WriteUiLabel(kNormalText, label);
    if (mark) WriteHtml(" <sup>a</sup>");
    WriteHtml("</th><td class='r'>");
}

// A group of the coefficient table: its heading, the value and the
// interval below it (an empty cell when a limit is missing).
void EstimateRows(uint32_t group, uint32_t label, double value, uint32_t intervalLabel, bool mark, double low,
                  double high)
{
    GroupRow(group);
    ValueRow(label, false);
    WriteNumberNowrap(value, kDigits);
    WriteHtml("</td></tr>");
    ValueRow(intervalLabel, mark);
    Interval(low, high, kDigits, false);
    WriteHtml("</td></tr>");
}

void CoefficientTable(const R& r)
{
    const bool log = r.logDisplay != 0;
    const bool mark = r.bootstrapCoefficients != 0;
    BeginHeading(2);
    WriteUiLabel(kNormalText, IDS_REGRESSION_EQUATION_HEADING);
    EndHeading();
    BeginReportTable(r.reportWidth);
    WriteHtml("<tr><td class=bordered colspan=2>");
    WriteUiLabel(kNormalText, log ? IDS_GRAPH_EQUATION_LOG_Y : IDS_GRAPH_EQUATION_Y);
    WriteNumberNowrap(r.intercept, kCoefficientDigits);
    WriteHtml("  +  ");
    WriteNumberNowrap(r.slope, kCoefficientDigits);
    WriteUiLabel(kNormalText, log ? IDS_GRAPH_EQUATION_LOG_X : IDS_GRAPH_EQUATION_X);
    WriteHtml("</td></tr>");
    EstimateRows(IDS_PB_INTERCEPT_GROUP, IDS_PB_INTERCEPT, r.intercept, IDS_LABEL_CI, mark, r.interceptLow,
                 r.interceptHigh);
    EstimateRows(IDS_PB_SLOPE_GROUP, IDS_PB_SLOPE, r.slope, IDS_LABEL_CI, mark, r.slopeLow, r.slopeHigh);
    EstimateRows(IDS_PB_RESIDUALS_GROUP, IDS_REGRESSION_RESIDUAL_SD, r.residualSd, IDS_PB_RESIDUAL_INTERVAL, false,
                 -1.96 * r.residualSd, 1.96 * r.residualSd);
    GroupRow(IDS_PB_LINEARITY_GROUP);
    ValueRow(IDS_PB_CUSUM_TEST, false);
    if (IsMissing(r.linearityP)) {
        WriteHtml("&nbsp;");
    } else {
        WriteUiLabel(kResultText, r.linearityP >= 0.05 ? IDS_PB_LINEAR : IDS_PB_NOT_LINEAR);
        WCHAR text[64] = {};
        FormatPValue(true, false, r.linearityP, 2, WideSpan(text));
        WriteReportText(kResultText, WideView(u" ("));
        WriteReportText(kResultText, WideView(text));
        WriteReportText(kResultText, WideView(u")"));
    }
    WriteHtml("</td></tr>");
    EndReportTable();
}

void BootstrapFootnote(const R& r) { WriteFootnoteParagraph(u'a', false, r.replications, r.seed); }

// A value and its limits below it in one cell; an empty cell part for
// what is missing.
void PredictionCell(double value, double low, double high, int32_t digits, const char* unit)
{
    Number(value, digits, false);
    WriteHtml("<br>");
    if (!IsMissing(low) && !IsMissing(high)) WriteConfidenceInterval(false, low, high, digits);
    WriteHtml(unit);
    WriteHtml("&nbsp;<sup>a</sup>");
}

void PredictionTable(const R& r)
{
    BeginHeading(2);
    WriteUiLabel(kNormalText, IDS_PB_PREDICTIONS_HEADING);
    EndHeading();
    BeginReportTable(r.reportWidth);
    WriteHtml("<tr><th class='thll'>");
    WriteUiLabel(kNormalText, IDS_PB_PREDICTION_X);
    WriteHtml("</th><th class='thll c'>");
    WriteUiLabel(kNormalText, IDS_PB_PREDICTION_Y);
    WriteHtml("</th><th class='thll c'>");
    WriteUiLabel(kNormalText, IDS_PB_PREDICTION_DIFFERENCE);
    WriteHtml("</th><th class='thll c'>");
    WriteUiLabel(kNormalText, IDS_PB_PREDICTION_RELATIVE);
    WriteHtml("</tr>");
    for (const PassingBablokPrediction& t : r.predictions) {
        if (t.x == kMissingReal) continue;
        const double x = t.x, yp = r.intercept + r.slope * x;
        const bool limits = !IsMissing(t.lower) && !IsMissing(t.upper);
        WriteHtml("<tr><td class='l'>");
        WriteNumberNowrap(x, kDigits);
        WriteHtml("</td><td class='c'>");
        PredictionCell(yp, t.lower, t.upper, kDigits, "");
        WriteHtml("</td><td class='c'>");
        PredictionCell(yp - x, limits ? t.lower - x : kMissingReal, limits ? t.upper - x : kMissingReal, kDigits, "");
        WriteHtml("</td><td class='c'>");
        if (x == 0) {
            WriteHtml("&nbsp;");
        } else {
            // For a negative X the lower limit gives the larger relative
            // difference: the pair is shown as it comes.
            PredictionCell(100.0 * (yp - x) / x, limits ? 100.0 * (t.lower - x) / x : kMissingReal,
                           limits ? 100.0 * (t.upper - x) / x : kMissingReal, kRelativeDigits, "%");
        }
        WriteHtml("</td></tr>");
    }
    EndReportTable();
    BootstrapFootnote(r);
}

} // namespace

void WritePassingBablokSpearmanTable(double rho, double p, double low, double high)
{
    BeginHeading(2);
    WriteUiLabel(kNormalText, IDS_PB_SPEARMAN_HEADING);
    EndHeading();
    BeginReportTable(-1);
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, IDS_PB_SPEARMAN_RHO);
    WriteHtml("</th><td class='r'>");
    // A rho that was not computed (the user stopped the ranking) is an
    // empty cell, never 0.
    if (!IsMissing(rho)) WriteNumberNowrap(rho, kRhoDigits);
    WriteHtml("</td></tr><tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, IDS_LABEL_SIGNIFICANCE_LEVEL);
    WriteHtml("</th>");
    WriteNumberCell(kSignificanceLevel, true, false, IsMissing(rho) ? kMissingReal : p, kDigits, false, 1);
    WriteHtml("</tr>");
    if (!IsMissing(rho) && std::fabs(rho) < 1 && !IsMissing(low)) {
        WriteHtml("<tr><th scope='row' class='thll'>");
        WriteUiLabel(kNormalText, IDS_LABEL_CI);
        WriteHtml("</th><td class='r'>");
        WriteConfidenceInterval(false, low, high, kRhoDigits);
        WriteHtml("</td></tr>");
    }
    EndReportTable();
}

void WritePassingBablokRegressionReport(PassingBablokRecord& r)
{
    r.reportWidth = ReportValueForLanguage(kPassingBablokReportWidth, WideView(u"ru:530"));
    const bool log = r.logDisplay != 0;
    BeginReportTable(r.reportWidth);
    WriteVariableRows(-1, IDS_PB_METHOD_X, WideView(r.variableX), log, IDS_PB_METHOD_Y, WideView(r.variableY), log,
                      IDS_LABEL_FILTER, WideView(r.filter));
    EndReportTable();
    BeginReportTable(r.reportWidth);
    WriteHtml("<tr><th scope='row' class='thll' width=120>");
    WriteUiLabel(kNormalText, IDS_LABEL_SAMPLE_SIZE);
    WriteHtml("</th><td class='l'>");
    WCHAR count[24] = {};
    const std::string digits = std::to_string(r.n);
    for (size_t i = 0; i < digits.size() && i + 1 < 24; ++i) count[i] = static_cast<WCHAR>(digits[i]);
    WriteReportText(kResultText, WideView(count));
    WriteHtml("</td></tr>");
    EndReportTable();
    const auto spearman = [&r] {
        WritePassingBablokSpearmanTable(r.spearmanRho, r.spearmanP, r.spearmanLow, r.spearmanHigh);
    };
    if (r.notComputable) {
        MessageTable(r, IDS_PB_NOT_COMPUTABLE);
        spearman();
        Footer(r, false);
        return;
    }
    if (log) MessageTable(r, IDS_PB_LOG_DISPLAY);
    BeginReportTable(r.reportWidth);
    WriteHtml("<tr><th class='thtl'>&nbsp;</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_PB_METHOD_X);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_PB_METHOD_Y);
    WriteHtml("</th></tr>");
    SummaryRow(IDS_SUMMARY_LOWEST_VALUE, r.xDataMin, r.yDataMin, log);
    SummaryRow(IDS_SUMMARY_HIGHEST_VALUE, r.xDataMax, r.yDataMax, log);
    SummaryRow(IDS_SUMMARY_ARITHMETIC_MEAN, r.meanX, r.meanY, log);
    SummaryRow(IDS_SUMMARY_MEDIAN, r.medianX, r.medianY, log);
    if (!log) {
        SummaryRow(IDS_SUMMARY_STANDARD_DEVIATION, r.sdX, r.sdY, false);
        SummaryRow(IDS_SUMMARY_STANDARD_ERROR, r.semX, r.semY, false);
    }
    EndReportTable();
    if (r.overflow) {
        MessageTable(r, IDS_PB_TOO_MANY_SLOPES);
        Footer(r, false);
        return;
    }
    if (!r.fitOk) {
        MessageTable(r, IDS_PB_TOO_FEW_SLOPES);
        Footer(r, false);
        return;
    }
    CoefficientTable(r);
    if (r.bootstrapCoefficients) BootstrapFootnote(r);
    if (r.bootstrapPredictions) PredictionTable(r);
    if (r.spearmanWanted) spearman();
    Footer(r, true);
}

// --- records, items and blocks ------------------------------------------------

namespace {

R* NewRecord(ProcedureRoad road)
{
    return static_cast<R*>(NewProcedureRecord(kPassingBablokSpec, road, 0));
}

SavedAnalysis* CopyItem(const SavedAnalysis& item, uint16_t kind)
{
    SavedAnalysis* copy = NewProcedureAnalysis(kPassingBablokType, kTwoGraphBlobSize);
    if (!copy) return nullptr;
    if (!item.packed && item.blob) std::memcpy(copy->blob, item.blob, std::min(item.blobSize, copy->blobSize));
    SetProcedureAnalysisName(*copy, WideView(item.name));
    copy->id = item.id;
    copy->kind = kind;
    return copy;
}

void WriteGraphs(SavedAnalysis* item, const GraphRecord* scatter, const GraphRecord* residuals)
{
    if (!item || !item->blob || item->packed || item->blobSize < kTwoGraphBlobSize) return;
    if (scatter) WriteGraphRecordBytes(*scatter, item->blob + B::ScatterGraph);
    if (residuals) WriteGraphRecordBytes(*residuals, item->blob + B::ResidualGraph);
}

bool StoredGraphPresent(const SavedAnalysis& item, uint32_t offset)
{
    if (!item.blob || item.packed || item.blobSize < offset + kGraphRecordSize) return false;
    return ReadBlobInt32(item.blob, item.blobSize, offset + B::GraphPresentField) != 0;
}

// The numbers the page reads, without the arrays: the windows own the
// record by the time the page is written.
R* CopyForPage(const R& r)
{
    R* page = NewRecord(ProcedureRoad::Rerun);
    if (!page) return nullptr;
    std::memcpy(page, &r, sizeof(R));
    page->points = nullptr;
    page->caseRows = nullptr;
    page->subgroupNames = nullptr;
    page->caseSubgroups = nullptr;
    page->popup = nullptr;
    return page;
}

void FreeRecord(R*& r)
{
    void* record = r;
    FreeProcedureRecord(kPassingBablokSpec, record);
    r = nullptr;
}

void FreeGraph(GraphRecord*& g)
{
    delete g;
    g = nullptr;
}

} // namespace

PassingBablokRecord* NewPassingBablokRecord() { return NewRecord(ProcedureRoad::Rerun); }

void FreePassingBablokRegressionRecords(void* record)
{
    FreeProcedureRecord(kPassingBablokSpec, record);
}

void StorePassingBablokSettings(WideSpan name, uint8_t* block, uint32_t blockSize, const PassingBablokRecord& r)
{
    StoreProcedureSettings(kPassingBablokSpec, name, block, std::min(blockSize, kParameterAreaSize), &r);
    for (int32_t t = 0; t < kPassingBablokPredictions; ++t)
        WriteBlobReal(block, blockSize, B::PredictionX + 8u * static_cast<uint32_t>(t), r.predictions[t].x);
}

void CreatePassingBablokItems(const PassingBablokRecord& r, SavedAnalysis*& reportItem, SavedAnalysis*& scatterItem,
                              SavedAnalysis*& residualItem)
{
    reportItem = scatterItem = residualItem = nullptr;
    reportItem = NewProcedureAnalysis(kPassingBablokType, kTwoGraphBlobSize);
    if (!reportItem) return;
    reportItem->kind = 0;
    WCHAR name[kSavedAnalysisNameCapacity] = {};
    StorePassingBablokSettings(WideSpan(name), reportItem->blob, reportItem->blobSize, r);
    SetProcedureAnalysisName(*reportItem, WideView(name));
    scatterItem = CopyItem(*reportItem, 1);
    if (scatterItem) residualItem = CopyItem(*reportItem, 2);
}

bool AskPassingBablokRegressionVariables(PassingBablokRecord& r, bool ofItem)
{
    return AskProcedureSettings(kPassingBablokSpec, &r, ofItem);
}

// --- the run and the re-run -------------------------------------------------

namespace {

HWND ShowReport(R& r, SavedAnalysis*& item)
{
    SavedAnalysis* handed = item;
    item = nullptr;
    const HWND window = ShowProcedureReport(kPassingBablokSpec, &r, handed);
    g_lastReport = window;
    SetProcedureOutcomeWindow(window);
    return window;
}

// The windows of a computed run over its records, graph records and
// items; what a window takes is cleared, the rest stays with the caller.
// stored: the graph records came from the block (kept scales).
void OpenWindows(R*& record, R*& residual, GraphRecord*& scatterGraph, GraphRecord*& residualGraph,
                 SavedAnalysis*& scatterItem, SavedAnalysis*& residualItem, bool storedScatter, bool storedResiduals)
{
    if (!record->fitOk) return;
    if (record->residualWanted && residual && residual->points && residualGraph && residualItem)
        g_lastResiduals = CreatePassingBablokRegressionWindow(residual, residualGraph, residualItem, storedResiduals);
    if (record->scatterWanted && record->points && scatterGraph && scatterItem)
        g_lastScatter = CreatePassingBablokRegressionWindow(record, scatterGraph, scatterItem, storedScatter);
}

// Every item of the run keeps both graph records as the windows prepared
// them: the report's, and each window's own.
void ShareGraphRecords(SavedAnalysis* reportItem)
{
    GraphWindowState* scatter = g_lastScatter ? GetGraphWindowState(g_lastScatter) : nullptr;
    GraphWindowState* residuals = g_lastResiduals ? GetGraphWindowState(g_lastResiduals) : nullptr;
    const GraphRecord* first = scatter ? scatter->graph : nullptr;
    const GraphRecord* second = residuals ? residuals->graph : nullptr;
    WriteGraphs(reportItem, first, second);
    if (scatter) WriteGraphs(scatter->savedAnalysis, first, second);
    if (residuals) WriteGraphs(residuals->savedAnalysis, first, second);
}

} // namespace

void RunPassingBablokRegression(bool fromScript)
{
    BeginProcedureOutcome(kPassingBablokSpec);
    g_lastReport = g_lastScatter = g_lastResiduals = nullptr;
    R* r = NewRecord(fromScript ? ProcedureRoad::Script : ProcedureRoad::Menu);
    if (!r) return;
    if (fromScript) {
        // A script line names X, Y and the filter; no subgroups, no dialog.
        if (const ScriptArguments* arguments = CurrentScriptArguments())
            CopyProcedureScriptArguments(kPassingBablokSpec, *arguments, r);
        r->subgroupVariable[0] = 0;
    } else {
        if (!AskPassingBablokRegressionVariables(*r, false)) {
            FreeRecord(r);
            SetCursorKind(0);
            return;
        }
        SetProcedureDialogConfirmed();
    }
    SetCursorKind(2);
    GraphRecord* scatterGraph = r->scatterWanted ? NewGraphRecord() : nullptr;
    GraphRecord* residualGraph = nullptr;
    R* residual = nullptr;
    if (r->residualWanted) {
        residual = NewRecord(ProcedureRoad::Rerun);
        residualGraph = residual ? NewGraphRecord() : nullptr;
        if (!residual || !residualGraph) {
            FreeRecord(r);
            FreeRecord(residual);
            FreeGraph(scatterGraph);
            ShowOutOfMemoryError(nullptr);
            SetCursorKind(0);
            return;
        }
    }
    if (!ComputePassingBablokRegression(*r, residual, r->scatterWanted != 0, r->residualWanted != 0)) {
        FreeRecord(r);
        FreeRecord(residual);
        FreeGraph(scatterGraph);
        FreeGraph(residualGraph);
        SetCursorKind(0);
        return;
    }
    SavedAnalysis *reportItem = nullptr, *scatterItem = nullptr, *residualItem = nullptr;
    CreatePassingBablokItems(*r, reportItem, scatterItem, residualItem);
    R* page = CopyForPage(*r);
    OpenWindows(r, residual, scatterGraph, residualGraph, scatterItem, residualItem, false, false);
    ShareGraphRecords(reportItem);
    FreeSavedAnalysis(scatterItem);
    FreeSavedAnalysis(residualItem);
    if (page) ShowReport(*page, reportItem);
    FreeSavedAnalysis(reportItem);
    FreeRecord(page);
    FreeRecord(r);
    FreeRecord(residual);
    FreeGraph(scatterGraph);
    FreeGraph(residualGraph);
    SetCursorKind(0);
}

void RunPassingBablokRegressionEntry(bool fromScript, int32_t) { RunPassingBablokRegression(fromScript); }

HWND RerunPassingBablokRegression(SavedAnalysis*& item, bool edit)
{
    BeginProcedureOutcome(kPassingBablokSpec);
    g_lastReport = g_lastScatter = g_lastResiduals = nullptr;
    if (!item || !item->blob) return nullptr;
    R* r = NewRecord(ProcedureRoad::Rerun);
    if (!r) return nullptr;
    LoadProcedureSettings(kPassingBablokSpec, *item, r);
    if (edit) {
        if (!AskPassingBablokRegressionVariables(*r, true)) {
            FreeRecord(r);
            FreeSavedAnalysis(item);
            SetCursorKind(0);
            return nullptr;
        }
        SetProcedureDialogConfirmed();
        WCHAR name[kSavedAnalysisNameCapacity] = {};
        if (!item->packed && item->blobSize >= kParameterAreaSize) {
            StorePassingBablokSettings(WideSpan(name), item->blob, item->blobSize, *r);
            SetProcedureAnalysisName(*item, WideView(name));
        }
    }
    SetCursorKind(2);
    R* residual = r->residualWanted ? NewRecord(ProcedureRoad::Rerun) : nullptr;
    if (r->residualWanted && !residual) {
        FreeRecord(r);
        ShowOutOfMemoryError(nullptr);
        SetCursorKind(0);
        return nullptr;
    }
    if (!ComputePassingBablokRegression(*r, residual, r->scatterWanted != 0, r->residualWanted != 0)) {
        FreeRecord(r);
        FreeRecord(residual);
        FreeSavedAnalysis(item);
        SetCursorKind(0);
        return nullptr;
    }
    SavedAnalysis* reportItem = CopyItem(*item, 0);
    SavedAnalysis* scatterItem = CopyItem(*item, 1);
    SavedAnalysis* residualItem = CopyItem(*item, 2);
    // Stored graph settings are kept unless the dialog changed the run.
    auto storedGraph = [&](uint32_t offset, bool& stored) -> GraphRecord* {
        GraphRecord* g = NewGraphRecord();
        stored = false;
        if (g && StoredGraphPresent(*item, offset) && ReadGraphRecordBytes(item->blob + offset, kGraphRecordSize, *g))
            stored = true;
        else if (g)
            *g = GraphRecord{};
        return g;
    };
    bool storedScatter = false, storedResiduals = false;
    GraphRecord* scatterGraph = r->scatterWanted ? storedGraph(B::ScatterGraph, storedScatter) : nullptr;
    GraphRecord* residualGraph = r->residualWanted ? storedGraph(B::ResidualGraph, storedResiduals) : nullptr;
    if (edit) storedScatter = storedResiduals = false;
    FreeSavedAnalysis(item);
    R* page = CopyForPage(*r);
    OpenWindows(r, residual, scatterGraph, residualGraph, scatterItem, residualItem, storedScatter, storedResiduals);
    ShareGraphRecords(reportItem);
    HWND result = g_lastScatter ? g_lastScatter : g_lastResiduals;
    if (page) {
        const HWND window = ShowReport(*page, reportItem);
        if (window) result = window;
    }
    FreeSavedAnalysis(reportItem);
    FreeSavedAnalysis(scatterItem);
    FreeSavedAnalysis(residualItem);
    FreeRecord(page);
    FreeRecord(r);
    FreeRecord(residual);
    FreeGraph(scatterGraph);
    FreeGraph(residualGraph);
    SetCursorKind(0);
    return result;
}

void RegisterPassingBablokRegression() { RegisterRecallProc(kPassingBablokType, RerunPassingBablokRegression); }

HWND LastPassingBablokReport() { return g_lastReport; }
HWND LastPassingBablokScatter() { return g_lastScatter; }
HWND LastPassingBablokResiduals() { return g_lastResiduals; }
