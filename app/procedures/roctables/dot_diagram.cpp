/*
 * Ties the interactive dot diagram to the shared procedure and graph machinery. Two constant
 * specifications carry the wiring: one names the settings, their dialog slots, block offsets and
 * step functions, the other the window's callbacks, and most public functions pass one of them on.
 * The coding of the classification has no row in the settings table, so it takes its own path:
 * TakeCoding reads it after the dialog, ReadBlock after a load, and separate calls write it to the
 * block.
 */
#include "app/procedures/roctables/dot_diagram.h"

#include "app/base/bounded_strings.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/analysis_types.h"
#include "app/framework/recall_registry.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/graph_record.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/common/value_coding_block.h"
#include "app/procedures/roctables/classified_values.h"
#include "app/procedures/roctables/dot_diagram_graph.h"
#include "lang/roctables_ids.h"

namespace {

using P = DotDiagramParams;
namespace B = DotDiagramBlob;

P& Of(void* record) { return *static_cast<P*>(record); }

// No remembered settings: the dialog starts from empty fields.
void StartRecord(P& p, ProcedureRoad, int32_t) { p.cutoffLineY = -1; }

// The classification's coding as the dialog leaves the variable.
void TakeCoding(P& p) { p.classificationCoding = ValueCodingOfVariable(WideView(p.classificationName)); }

// The coding the block keeps; a block without one (every count 0) takes
// the variable's present coding.
void ReadBlock(P& p, SavedAnalysis& item)
{
    p.classificationCoding = LoadValueCoding(item.blob, item.blobSize, B::Coding);
    if (p.classificationCoding.valueCount == 0 && p.classificationCoding.textCount == 0) TakeCoding(p);
    p.logTransform = p.logTransform != 0 ? 1 : 0;
    // No line is on the screen for a record just loaded; -1 keeps TrackDotDiagramCutoff from
    // erasing texts that were never drawn.
    p.cutoffLineY = -1;
}

bool Compute(P& p) { return ComputeInteractiveDotDiagram(p); }

void Release(P& p) { FreeInteractiveDotDiagramArrays(p); }

void ComposeName(const P& p, WideSpan name)
{
    ComposeClassifiedName(WideView(p.variableName), WideView(p.classificationName), WideView(p.filterText), name);
}

// A row with a dialog slot is asked for, one with a block offset is saved. The optimal criterion
// has only an offset, because the computation sets it and not the user.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&P::variableName>().Dialog(DialogSlot::Name1).Stored(B::Variable),
    Option<&P::classificationName>().Dialog(DialogSlot::Name7).Stored(B::Classification),
    Option<&P::filterText>().Dialog(DialogSlot::Name9).Stored(B::Filter),
    Option<&P::logTransform>().Dialog(DialogSlot::Flag1).Stored(B::LogTransform),
    Option<&P::optimalCriterion>().Stored(B::OptimalCriterion),
};

// A re-run without edit: the line back at the optimal criterion, the
// stored axis while the data fit it.
void RestoreScales(void* record, GraphRecord& graph)
{
    P& p = Of(record);
    SetRecordDouble(graph, kElement181ValueOffset, p.optimalCriterion);
    CheckInteractiveDotDiagramAxis(graph, p);
}

// The coding goes into the block of the item the window keeps.
void StoreCodingOfWindow(HWND window, const P* p) { StoreRecordCodingOfWindow(window, B::Coding, p); }

} // namespace

// The block has room for the graph record behind the settings: 44,744 bytes less the offset 33,112
// leaves 11,632 for the graph.
constexpr ProcedureSpec kDotDiagramSpec = ProcedureSpecOf<DotDiagramParams>()
                                              .Type(kDotDiagramType)
                                              .Dialog(ProcedureDialog::Variables, kDotDiagramDialogKind)
                                              .Report(kDotDiagramGraphType, IDS_DOT_DIAGRAM_TITLE, kDotDiagramHelpId)
                                              .Block(kGraphBlobSize)
                                              .Options(kOptions)
                                              .Prepares<StartRecord>()
                                              .AfterDialog<TakeCoding>()
                                              .AfterLoad<ReadBlock>()
                                              .Computes<Compute>()
                                              .Names<ComposeName>()
                                              .Releases<Release>();

// resetScales rewrites the titles and chooses a new axis; restoreScales leaves the titles and a
// fitting axis alone. Fields not set here keep the defaults of GraphProcedureSpec.
constexpr GraphProcedureSpec kDotDiagramGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kDotDiagramSpec;
    g.graphType = kDotDiagramGraphType;
    g.helpId = kDotDiagramHelpId;
    g.titleId = IDS_DOT_DIAGRAM_TITLE;
    g.paint = DrawInteractiveDotDiagram;
    g.freeRecords = FreeInteractiveDotDiagramRecords;
    g.paintAtPoint = TrackDotDiagramCutoff;
    g.writeGraphInfo = WriteInteractiveDotDiagramGraphInfo;
    g.resetScales = InInterfaceLanguage<SetInteractiveDotDiagramDefaults>;
    g.restoreScales = RestoreScales;
    return g;
}();

void NewInteractiveDotDiagramRecord(P*& p)
{
    p = static_cast<P*>(NewProcedureRecord(kDotDiagramSpec, ProcedureRoad::Menu, 0));
}

// This is itself the freeRecords callback of the specification it passes on, so
// FreeGraphProcedureRecord must not free through that callback.
void FreeInteractiveDotDiagramRecords(void* p) { FreeGraphProcedureRecord(kDotDiagramGraph, p); }

void RunInteractiveDotDiagram()
{
    RunGraphProcedure(kDotDiagramGraph, false, nullptr);
    StoreCodingOfWindow(LastGraphProcedureWindow(kDotDiagramGraph), nullptr);
}

bool AskInteractiveDotDiagramVariables(P& p) { return AskProcedureSettings(kDotDiagramSpec, &p, false); }

HWND CreateInteractiveDotDiagramWindow(P*& p, GraphRecord*& graph)
{
    if (!p || !p->computed || !graph) return nullptr;
    // CreateGraphProcedureWindow takes the record over and clears p, so its address is kept for
    // storing the coding afterwards.
    const P* record = p;
    const HWND window = CreateGraphProcedureWindow(kDotDiagramGraph, p, graph);
    if (window) StoreCodingOfWindow(window, record);
    return window;
}

void NewInteractiveDotDiagramSavedItem(const P& p, SavedAnalysis*& item)
{
    item = NewProcedureItem(kDotDiagramSpec, &p);
    if (item && item->blob) StoreValueCoding(item->blob, item->blobSize, B::Coding, p.classificationCoding);
}

void StoreInteractiveDotDiagramBlob(WideSpan name, uint8_t* block, const P& p)
{
    StoreProcedureSettings(kDotDiagramSpec, name, block, kParameterAreaSize, &p);
    // The coding fills offsets 31,944 to 32,975 and the optimal criterion starts at 32,976, so a
    // larger coding would overwrite it.
    StoreValueCoding(block, kParameterAreaSize, B::Coding, p.classificationCoding);
}

void CheckInteractiveDotDiagramAxis(GraphRecord& graph, P& p)
{
    const GraphAxisFields axis = ReadGraphAxis(graph, GraphAxis::Y);
    // The position of the last tick: a start of 0, a step of 20 and 6 ticks end at 100.
    const double end = axis.start + axis.step * (axis.tickCount - 1);
    // Written as a negation, the step test also rejects a step that is not a number. On an axis of
    // 0 to 100, values from 3 to 95 keep it, while a highest value of 104 forces a new one.
    if (p.overallMinimum < axis.start || p.overallMaximum > end || !(axis.step > 0.0) || axis.tickCount < 2) {
        double low = p.overallMinimum, high = p.overallMaximum;
        ChooseNiceAxisScale(0, kAxisArgumentY, p.logTransform != 0, false, -1, low, high, graph);
    }
}

HWND RerunInteractiveDotDiagram(SavedAnalysis*& item, bool withDialog)
{
    const HWND window = RerunGraphProcedure(kDotDiagramGraph, item, withDialog);
    // The dialog can bring another classification, so its coding has to go into the block again;
    // without the dialog it is not rewritten here.
    if (window && withDialog) StoreCodingOfWindow(window, nullptr);
    return window;
}

void RegisterInteractiveDotDiagram() { RegisterRecallProc(kDotDiagramType, RerunInteractiveDotDiagram); }
