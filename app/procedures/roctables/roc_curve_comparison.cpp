/*
 * Connects the comparison of ROC curves to the framework's shared handling of procedures that
 * produce a report and a graph. kRocCurveComparisonSpec names the functions for each step, from
 * preparing the record through the dialog, computation and report to its release, and kOptions
 * ties record fields to their places in the saved block, script fields and remembered settings.
 * kRoad adds what the graph window and its stored block need. The public functions at the end are
 * thin calls that hand one of these descriptions to the framework. Run and re-run share
 * g_lastGraph.
 */
#include "app/procedures/roctables/roc_curve_comparison.h"

#include <array>
#include <cstdlib>
#include <utility>

#include "app/base/bounded_strings.h"
#include "app/base/sorting.h"
#include "app/document/variables_list.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/script_arguments.h"
#include "app/framework/script_settings.h"
#include "app/framework/variables_dialog.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_window.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/common/value_coding_block.h"
#include "app/procedures/roctables/roc_curve_comparison_graph.h"
#include "app/procedures/roctables/roc_curve_comparison_report.h"
#include "lang/descriptive_ids.h"
#include "platform/user.h"

namespace {

using P = RocComparisonParameters;
namespace B = RocCurveComparisonBlob;
using S = ScriptSetting;

// The script road: COVARIATE1..6 into the six slots (further ones are not
// read); FACTOR and FILTER come through the option table.
void StartRecord(P& p, ProcedureRoad road, int32_t)
{
    if (road == ProcedureRoad::Script) CopyScriptVariableList(p.variableNames, kRocComparisonSlots);
}

// The coding is not in the option table, so it is loaded separately here; StoreCoding is the
// counterpart and must use the same offset.
void ReadBlock(P& p, SavedAnalysis& item) { p.classCoding = LoadValueCoding(item.blob, item.blobSize, B::Coding); }

// The dialog of kind 16. The slots this procedure does not read get
// scratch values; what comes back in them is ignored.
bool AskDialog(P& p, bool)
{
    WCHAR scratch[11][kNameCapacity] = {};
    VariablesDialogEntries e;
    // All eleven entries get scratch space first, then the record's own fields replace entries 0
    // to 5, 6 and 8. Reversing the order would cut the record off from the dialog. Entries 7, 9
    // and 10 stay scratch.
    for (int32_t i = 0; i < 11; ++i) e.Names[i] = WideSpan(scratch[i]);
    for (int32_t s = 0; s < kRocComparisonSlots; ++s) e.Names[s] = WideSpan(p.variableNames[s]);
    e.Names[6] = WideSpan(p.classificationName);
    e.Names[8] = WideSpan(p.filterText);
    e.Flags[0] = p.showGraph != 0 ? 1 : 0;
    e.Flags[1] = p.markPoints != 0 ? 1 : 0;
    e.Options[0] = p.standardErrorMethod;
    e.Options[1] = p.intervalMethod;
    // On a cancel the flags, options and coding in the record keep their earlier values. The names
    // need no copying back, as the dialog works on the record's own buffers.
    if (!RunVariablesDialog(kRocCurveComparisonDialogKind, e)) return false;
    p.showGraph = e.Flags[0] != 0 ? 1 : 0;
    p.markPoints = e.Flags[1] != 0 ? 1 : 0;
    p.standardErrorMethod = e.Options[0] == kRocComparisonHanleyMcNeil ? kRocComparisonHanleyMcNeil
                                                                        : kRocComparisonDeLong;
    p.intervalMethod = e.Options[1] == 1 ? 1 : 0;
    // The dialog may have changed the classification variable, so the coding is taken afresh from
    // the variable now named.
    p.classCoding = ValueCodingOfVariable(WideView(p.classificationName));
    return true;
}

// The curve records first; a method other than Hanley and McNeil's is
// DeLong's, whatever a block or a setting holds.
bool Compute(P& p)
{
    if (p.standardErrorMethod != kRocComparisonHanleyMcNeil) p.standardErrorMethod = kRocComparisonDeLong;
    if (p.intervalMethod != 1) p.intervalMethod = 0;
    // A script line, or a block that kept none, codes the classification
    // by its variable's properties.
    if (p.classCoding.valueCount == 0 && p.classCoding.textCount == 0)
        p.classCoding = ValueCodingOfVariable(WideView(p.classificationName));
    if (!PrepareRocComparisonCurves(p)) return false;
    return ComputeRocCurveComparison(p);
}

// The loop goes through the whole curves array, not just the first curveCount entries. The order
// arrays are released with std::free, so they must come from malloc or its relatives; clearing the
// pointers keeps a second call from freeing them twice.
void ReleaseRecord(P& p)
{
    for (RocCurveResult*& curve : p.curves) FreeRocCurveResult(curve);
    std::free(p.positiveOrder);
    std::free(p.negativeOrder);
    p.positiveOrder = p.negativeOrder = nullptr;
    p.curveCount = 0;
}

void AppendLabel(WideSpan name, int32_t list, WideView text)
{
    WCHAR label[kNameCapacity] = {};
    GetVariableOrFilterLabel(list, true, text, WideSpan(label));
    AppendString(name, WideView(label));
}

// The variables in slot order ", ", then " - " the classification and,
// with a filter, ", " the filter, each by its label when it has one.
void ComposeName(const P& p, WideSpan name)
{
    // Everything after this appends, so the name has to start empty.
    CopyString(name, WideView());
    bool first = true;
    for (const auto& variable : p.variableNames) {
        // Empty slots may lie between used ones, which is why a flag and not the slot number
        // decides on the comma. Slots A, empty, B with classification D and filter F give "A, B -
        // D, F" when none has a label.
        if (variable[0] == 0) continue;
        if (!first) AppendString(name, WideView(u", "));
        first = false;
        AppendLabel(name, kVariablesList, WideView(variable));
    }
    AppendString(name, WideView(u" - "));
    AppendLabel(name, kVariablesList, WideView(p.classificationName));
    if (p.filterText[0] != 0) {
        AppendString(name, WideView(u", "));
        AppendLabel(name, kFiltersList, WideView(p.filterText));
    }
}

// Expands to one row per variable slot, each one stride further in the block (slot 2 at 528 x 2 =
// 1056), followed by the six single fields. The 6 in the array size must follow the number of
// those rows: too small does not compile, too large leaves an empty row at the end. The slots name
// no script field because StartRecord fills them.
template <size_t... I>
constexpr auto MakeOptions(std::index_sequence<I...>)
{
    return std::array<ProcedureOptionRow, sizeof...(I) + 6>{
        OptionAt<&P::variableNames, I>().Stored(B::FirstVariable + B::VariableStride * static_cast<uint32_t>(I))...,
        Option<&P::filterText>().Stored(B::Filter).Script(ScriptField::Filter1),
        Option<&P::classificationName>().Stored(B::Classification).Script(ScriptField::Factor1),
        Option<&P::standardErrorMethod>().Stored(B::StandardErrorMethod).Remembered(S::RocMethod),
        Option<&P::intervalMethod>().Stored(B::IntervalMethod).Remembered(S::RocCiMethod),
        Option<&P::showGraph>().Stored(B::ShowGraph).Remembered(S::RocComparisonShowGraph),
        Option<&P::markPoints>().Stored(B::MarkPoints).Remembered(S::RocMarkPoints),
    };
}

// Must have static storage, since the spec below keeps a pointer to these rows.
constexpr auto kOptions = MakeOptions(std::make_index_sequence<kRocComparisonSlots>());

// The switch alone is not enough: a record without a computed result opens no window.
bool OpensGraph(const void* record)
{
    const P& p = *static_cast<const P*>(record);
    return p.computed != 0 && p.showGraph != 0;
}

// The coding is no option of the table: it follows the other fields.
void StoreCoding(uint8_t* block, uint32_t size, const void* record)
{
    StoreValueCoding(block, size, B::Coding, static_cast<const P*>(record)->classCoding);
}

// Running, re-running, storing and item creation are all given this one object, so they agree on
// block size, graph offset and stored mark.
const ReportGraphProcedureSpec kRoad = [] {
    ReportGraphProcedureSpec road;
    road.graph = &kRocCurveComparisonGraph;
    road.blockSize = kRocCurveComparisonBlockSize;
    road.graphOffset = kGraphRecordBlockOffset;
    road.wantsGraph = OpensGraph;
    road.storeBlock = StoreCoding;
    road.storedMark = B::GraphStoredMark;
    return road;
}();

// Passed to both the run and the re-run, and returned by LastRocCurveComparisonGraph; null until a
// graph has been opened.
HWND g_lastGraph = nullptr;

} // namespace

// A constexpr variable at namespace scope is normally private to its source file; the extern
// declaration in the header is what makes this one visible to others.
constexpr ProcedureSpec kRocCurveComparisonSpec =
    ProcedureSpecOf<RocComparisonParameters>()
        .Type(kRocCurveComparisonType)
        .Dialog(ProcedureDialog::Own, kRocCurveComparisonDialogKind)
        .Report(kRocComparisonReportId, IDS_VARS_TITLE_ROC_COMPARISON, kRocCurveComparisonHelpId)
        .Block(kRocCurveComparisonBlockSize)
        .Width<&P::reportWidth>()
        .Options(kOptions.data(), static_cast<uint32_t>(kOptions.size()))
        .Prepares<StartRecord>()
        .AfterLoad<ReadBlock>()
        .Asks<AskDialog>()
        .Computes<Compute>()
        .Writes<WriteRocCurveComparisonReport>()
        .Names<ComposeName>()
        .Releases<ReleaseRecord>();

// The caller's pointer is cleared as well, so a repeated call finds null and does nothing.
void FreeRocCurveComparisonRecords(P*& p)
{
    void* record = p;
    if (record) FreeProcedureRecord(kRocCurveComparisonSpec, record);
    p = nullptr;
}

void FreeRocCurveComparisonGraphRecord(void* record) { FreeGraphProcedureRecord(kRocCurveComparisonGraph, record); }

bool AskRocCurveComparisonVariables(P& p) { return AskProcedureSettings(kRocCurveComparisonSpec, &p, false); }

void StoreRocCurveComparisonSettings(WideSpan name, uint8_t* block, const P& p)
{
    StoreReportGraphSettings(kRoad, name, block, &p);
}

void CreateRocCurveComparisonItems(const P& p, SavedAnalysis*& first, SavedAnalysis*& second)
{
    MakeReportGraphItems(kRoad, &p, first, second);
}

HWND LastRocCurveComparisonGraph() { return g_lastGraph; }

void RunRocCurveComparison(bool fromScript) { RunReportGraphProcedure(kRoad, g_lastGraph, fromScript); }

HWND RerunRocCurveComparison(SavedAnalysis*& item, bool withDialog)
{
    return RerunReportGraphProcedure(kRoad, item, withDialog, g_lastGraph);
}

void RegisterRocCurveComparison() { RegisterRecallProc(kRocCurveComparisonType, RerunRocCurveComparison); }

bool LastRocCurveComparisonDialogConfirmed() { return LastProcedureDialogConfirmed(kRocCurveComparisonSpec); }
