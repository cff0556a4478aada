/*
 * Binds the criterion plot to the shared procedure and graph framework. Two constant tables
 * describe it: the procedure spec lists its settings and step callbacks, and the graph spec wraps
 * that and adds the paint, free and scale callbacks. The public functions hand one or the other to
 * the framework for the menu run, the dialog, the window and the re-run. The classification's
 * coding has no row in the option table, so each road that keeps a saved item writes it to the
 * block separately, after the framework has stored the rest.
 */
#include "app/procedures/roctables/criterion_plot.h"

#include "app/base/bounded_strings.h"
#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/recall_registry.h"
#include "app/framework/script_settings.h"
#include "app/graphs/graph_record.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/common/value_coding_block.h"
#include "app/procedures/roctables/classified_values.h"
#include "app/procedures/roctables/criterion_plot_graph.h"
#include "lang/roctables_ids.h"

namespace {

using P = CriterionPlotParams;
using S = ScriptSetting;
namespace B = CriterionPlotBlob;

// The framework passes records as void*; the cast holds only because the graph spec below is tied
// to a procedure spec for this record type.
P& Of(void* record) { return *static_cast<P*>(record); }

// Every run starts with costs 1, 1, 0, 0 and no prevalences; a re-run's
// block then puts its own in place.
void StartRecord(P& p, ProcedureRoad, int32_t)
{
    p.falsePositiveCost = 1.0;
    p.falseNegativeCost = 1.0;
    p.truePositiveCost = 0.0;
    p.trueNegativeCost = 0.0;
    // Covers all five slots, including the last one, which no option row fills.
    for (double& v : p.prevalences) v = kMissingReal;
}

// Prevalences of 0 or below show as empty fields.
void BeforeAsking(P& p, bool) { NormalizeCriterionPlotPrevalences(p); }

// The classification's coding as the dialog leaves the variable; the
// prevalences in order, empty ones last.
void TakeCoding(P& p)
{
    // Looks the coding up by the classification's name, so this must run after the dialog has put
    // the chosen name into the record.
    p.classificationCoding = ValueCodingOfVariable(WideView(p.classificationName));
    NormalizeCriterionPlotPrevalences(p);
}

// A stored false-positive or false-negative cost of 0 would divide by 0
// or cost nothing: it is read as 1. The fifth slot is never stored.
void ReadBlock(P& p, SavedAnalysis& item)
{
    // The coding saved with the item comes first, so a re-run groups the cases as the saved plot
    // did even if the variable's own coding has changed since.
    p.classificationCoding = LoadValueCoding(item.blob, item.blobSize, B::Coding);
    // A block that holds neither number codes nor text codes gives nothing to classify with, so
    // the variable's present coding is taken instead.
    if (p.classificationCoding.valueCount == 0 && p.classificationCoding.textCount == 0)
        p.classificationCoding = ValueCodingOfVariable(WideView(p.classificationName));
    if (p.falsePositiveCost == 0.0) p.falsePositiveCost = 1.0;
    if (p.falseNegativeCost == 0.0) p.falseNegativeCost = 1.0;
    p.prevalences[kCriterionPlotSlots - 1] = 0.0;
    // Any nonzero stored byte counts as on, and the record then holds exactly 0 or 1.
    p.logTransform = p.logTransform != 0 ? 1 : 0;
}

bool Compute(P& p) { return ComputeCriterionValuesPlot(p); }

void Release(P& p) { FreeCriterionValuesPlotArrays(p); }

// The caption is picked from the record's settings, so items made from the same variable with
// different plot kinds get different names.
void ComposeName(const P& p, WideSpan name)
{
    WCHAR caption[kNameCapacity] = {};
    LoadUiString(CriterionPlotCaptionId(p), WideSpan(caption));
    ComposeVariableItemName(WideView(p.variableName), WideView(caption), WideView(p.filterText), name);
}

// Each row ties one record field to its dialog slot, its offset in the saved block and, where
// given, the setting that remembers it between runs. The first prevalence sits in Value1 but the
// other three in Value6 to Value8, because the costs take Value2 to Value5. The offsets are the
// format of items already saved: moving one makes old blocks load into the wrong field.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&P::variableName>().Dialog(DialogSlot::Name1).Stored(B::Variable),
    Option<&P::classificationName>().Dialog(DialogSlot::Name7).Stored(B::Classification),
    Option<&P::filterText>().Dialog(DialogSlot::Name9).Stored(B::Filter),
    Option<&P::confidenceDisplay>()
        .Dialog(DialogSlot::Choice)
        .Stored(B::ConfidenceDisplay)
        .Remembered(S::CriterionPlotConfidence),
    Option<&P::plotKind>().Dialog(DialogSlot::Option1).Stored(B::PlotKind).Remembered(S::CriterionPlotKind),
    Option<&P::logTransform>().Dialog(DialogSlot::Flag1).Stored(B::LogTransform),
    Option<&P::relativeCosts>()
        .Dialog(DialogSlot::Flag2)
        .Stored(B::RelativeCosts)
        .Remembered(S::CriterionPlotRelativeCosts),
    Option<&P::includeSamplePrevalence>()
        .Dialog(DialogSlot::Flag3)
        .Stored(B::IncludeSamplePrevalence)
        .Remembered(S::CriterionPlotSamplePrevalence),
    OptionAt<&P::prevalences, 0>().Dialog(DialogSlot::Value1).Stored(B::Prevalence1),
    Option<&P::falsePositiveCost>().Dialog(DialogSlot::Value2).Stored(B::FalsePositiveCost),
    Option<&P::falseNegativeCost>().Dialog(DialogSlot::Value3).Stored(B::FalseNegativeCost),
    Option<&P::truePositiveCost>().Dialog(DialogSlot::Value4).Stored(B::TruePositiveCost),
    Option<&P::trueNegativeCost>().Dialog(DialogSlot::Value5).Stored(B::TrueNegativeCost),
    OptionAt<&P::prevalences, 1>().Dialog(DialogSlot::Value6).Stored(B::Prevalence2),
    OptionAt<&P::prevalences, 2>().Dialog(DialogSlot::Value7).Stored(B::Prevalence3),
    OptionAt<&P::prevalences, 3>().Dialog(DialogSlot::Value8).Stored(B::Prevalence4),
};

// A re-run without edit keeps the stored vertical scale while the values
// fit it; the horizontal axis keeps its stored scale.
void RestoreScales(void* record, GraphRecord& graph) { CheckCriterionValuesPlotAxis(graph, Of(record)); }

// The coding goes into the block of the item the window keeps.
void StoreCodingOfWindow(HWND window, const P* p) { StoreRecordCodingOfWindow(window, B::Coding, p); }

} // namespace

// The header declares this extern, which gives the constexpr object external linkage; without that
// declaration it would be private to this source. The steps named here run around the framework's
// own handling of kOptions: StartRecord fills a fresh record, ReadBlock corrects one loaded from a
// block, and TakeCoding follows the dialog.
constexpr ProcedureSpec kCriterionPlotSpec = ProcedureSpecOf<CriterionPlotParams>()
                                                 .Type(kCriterionPlotType)
                                                 .Dialog(ProcedureDialog::Variables, kCriterionPlotDialogKind)
                                                 .Report(kCriterionPlotGraphType, IDS_CRITERION_PLOT_TITLE,
                                                         kCriterionPlotHelpId)
                                                 .Block(kGraphBlobSize)
                                                 .Options(kOptions)
                                                 .Prepares<StartRecord>()
                                                 .BeforeDialog<BeforeAsking>()
                                                 .AfterDialog<TakeCoding>()
                                                 .AfterLoad<ReadBlock>()
                                                 .Computes<Compute>()
                                                 .Names<ComposeName>()
                                                 .Releases<Release>();

// Built by a lambda so that fields can be set by name while the result stays a compile-time
// constant. It keeps a pointer to kCriterionPlotSpec, which is valid for the whole run because
// both are static objects.
constexpr GraphProcedureSpec kCriterionPlotGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kCriterionPlotSpec;
    g.graphType = kCriterionPlotGraphType;
    g.helpId = kCriterionPlotHelpId;
    g.titleId = IDS_CRITERION_PLOT_TITLE;
    g.paint = DrawCriterionValuesPlot;
    g.freeRecords = FreeCriterionValuesPlotRecords;
    g.writeGraphInfo = WriteCriterionValuesPlotGraphInfo;
    g.resetScales = InInterfaceLanguage<SetCriterionValuesPlotDefaults>;
    g.restoreScales = RestoreScales;
    return g;
}();

void NewCriterionValuesPlotRecord(P*& p)
{
    p = static_cast<P*>(NewProcedureRecord(kCriterionPlotSpec, ProcedureRoad::Menu, 0));
}

void FreeCriterionValuesPlotRecords(void* p) { FreeGraphProcedureRecord(kCriterionPlotGraph, p); }

// The coding can be stored only once there is a window, since the saved item is reached through
// it. No record is passed here, because the framework created it and this function never holds a
// pointer to it.
void RunCriterionValuesPlot()
{
    RunGraphProcedure(kCriterionPlotGraph, false, nullptr);
    StoreCodingOfWindow(LastGraphProcedureWindow(kCriterionPlotGraph), nullptr);
}

bool AskCriterionValuesPlotVariables(P& p) { return AskProcedureSettings(kCriterionPlotSpec, &p, false); }

HWND CreateCriterionValuesPlotWindow(P*& p, GraphRecord*& graph)
{
    // An uncomputed record has no usable points or value range, so it is refused before anything
    // takes ownership.
    if (!p || !p->computed || !graph) return nullptr;
    // The creation call takes p by reference and clears it when the window takes over the record,
    // so a second pointer is kept for storing the coding afterwards.
    const P* record = p;
    const HWND window = CreateGraphProcedureWindow(kCriterionPlotGraph, p, graph);
    if (window) StoreCodingOfWindow(window, record);
    return window;
}

void NewCriterionValuesPlotSavedItem(const P& p, SavedAnalysis*& item)
{
    item = NewProcedureItem(kCriterionPlotSpec, &p);
    // The framework writes just the fields in kOptions. The coding is added here, and only if both
    // the item and its block could be allocated.
    if (item && item->blob) StoreValueCoding(item->blob, item->blobSize, B::Coding, p.classificationCoding);
}

// The coding fills bytes 31,944 to 32,975 and the first prevalence starts at 32,976, so the two
// writes adjoin without overlapping. A larger coding block would overwrite the prevalences.
void StoreCriterionValuesPlotBlob(WideSpan name, uint8_t* block, const P& p)
{
    StoreProcedureSettings(kCriterionPlotSpec, name, block, kParameterAreaSize, &p);
    StoreValueCoding(block, kParameterAreaSize, B::Coding, p.classificationCoding);
}

HWND RerunCriterionValuesPlot(SavedAnalysis*& item, bool withDialog)
{
    const HWND window = RerunGraphProcedure(kCriterionPlotGraph, item, withDialog);
    // Only the dialog can change the classification, so only then is the coding written again; a
    // plain re-run leaves the one in the item as it was.
    if (window && withDialog) StoreCodingOfWindow(window, nullptr);
    return window;
}

void RegisterCriterionValuesPlot() { RegisterRecallProc(kCriterionPlotType, RerunCriterionValuesPlot); }
