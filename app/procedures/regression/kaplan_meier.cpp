/*
 * Connects the Kaplan-Meier survival analysis to the shared procedure framework. An option table
 * ties each setting to its places in the dialog, the stored block and the script, and the spec
 * joins it with the steps that compute, write, name and release. A new run fills a record from a
 * script or the dialog, computes, and makes two saved items with separate blocks, one for the
 * report and one for the graph. A rerun rebuilds the record from a saved item, optionally lets the
 * user edit it, and then shows report and graph in the same order. The record must last until both
 * have been handled.
 */
#include "app/procedures/regression/kaplan_meier.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/base/bounded_strings.h"
#include "app/base/messages.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/recall_registry.h"
#include "app/framework/script_arguments.h"
#include "app/framework/script_settings.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_window.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/common/value_coding_block.h"
#include "app/procedures/regression/kaplan_meier_graph.h"
#include "app/procedures/regression/kaplan_meier_report.h"
#include "app/procedures/regression/kaplan_meier_tables.h"
#include "lang/framework_ids.h"
#include "lang/procedures_common_ids.h"
#include "lang/regression_ids.h"

namespace {

using P = KaplanMeierParameters;
namespace B = KaplanMeierStoredBlock;
using S = ScriptSetting;

// --- the steps ---------------------------------------------------------------

// The test for trend is asked for afresh by every run: the dialog's box
// starts cleared, and a script line sets it for its own run only.
void StartRecord(P& p, ProcedureRoad road, int32_t)
{
    // The option table gives this field no script argument, which is why a script's value is read
    // here. Any nonzero LinearTrend is stored as 1.
    p.trendTest = 0;
    if (road != ProcedureRoad::Script) return;
    if (const ScriptArguments* a = CurrentScriptArguments()) p.trendTest = a->LinearTrend != 0 ? 1 : 0;
}

// After the dialog the coding comes from the chosen variable, whereas ReadBlock takes the one
// saved in the block, so an analysis reopened without editing keeps the coding it was stored with.
void TakeCoding(P& p) { p.endpointCoding = ValueCodingOfVariable(WideView(p.endpointName)); }

void ReadBlock(P& p, SavedAnalysis& item) { p.endpointCoding = LoadValueCoding(item.blob, item.blobSize, B::Coding); }

void ReleaseRecord(P& p) { ReleaseKaplanMeierSurvivalArrays(p); }

// The end point's label, " (" the factor's label ")" when there is a
// factor, then "; " and the criterion's label when there is one.
void ComposeName(const P& p, WideSpan name)
{
    NameString title;
    GetVariableOrFilterLabel(kVariablesList, true, WideView(p.endpointName), title);
    NameString factor;
    GetVariableOrFilterLabel(kVariablesList, true, WideView(p.factorName), factor);
    // An empty factor label drops the parentheses as well. End point Status, factor Group and
    // criterion Age>50 give "Status (Group); Age>50".
    if (factor.length() > 0) {
        AppendUiString(title, IDS_SURVIVAL_NAME_OPEN);
        AppendString(title, WideView(factor));
        AppendUiString(title, IDS_CLOSE_PARENTHESIS);
    }
    NameString composed;
    ComposeCriterionTitle(composed, WideView(title), WideView(p.filterText));
    // The smaller of the caller's buffer and the saved name capacity sets the limit, so a large
    // buffer does not receive more than a saved item's name may hold.
    CopyString(WideSpan(name.data(), std::min<uint32_t>(name.capacity(), kSavedAnalysisNameCapacity)),
               WideView(composed));
}

// The trend test is stored but not remembered, in keeping with StartRecord, while the four display
// flags after it are both. The end point coding has no row, so code that writes a block must store
// it separately.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&P::timeName>().Dialog(DialogSlot::Name1).Stored(B::Time).Script(ScriptField::Variable1),
    Option<&P::endpointName>().Dialog(DialogSlot::Name7).Stored(B::Endpoint).Script(ScriptField::Variable2),
    Option<&P::filterText>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(ScriptField::Filter1),
    Option<&P::factorName>().Dialog(DialogSlot::Name10).Stored(B::Factor).Script(ScriptField::Factor1),
    Option<&P::trendTest>().Dialog(DialogSlot::Flag1).Stored(B::TrendTest),
    Option<&P::showConfidenceBand>().Dialog(DialogSlot::Flag2).Stored(B::ConfidenceBand).Remembered(S::SurvivalConfidenceBand),
    Option<&P::plotHundredMinusSurvival>()
        .Dialog(DialogSlot::Flag3)
        .Stored(B::HundredMinusSurvival)
        .Remembered(S::HundredMinusSurvival),
    Option<&P::markCensored>().Dialog(DialogSlot::Flag4).Stored(B::MarkCensored).Remembered(S::MarkCensored),
    Option<&P::numberAtRiskTable>().Dialog(DialogSlot::Flag5).Stored(B::NumberAtRiskTable).Remembered(S::NumberAtRiskTable),
};

} // namespace

// Both run functions pass this spec to the framework and call the compute step through it. The
// block size given here is also the least that a rerun accepts.
constexpr ProcedureSpec kKaplanMeierSurvivalSpec =
    ProcedureSpecOf<KaplanMeierParameters>()
        .Type(kKaplanMeierSurvivalType)
        .Dialog(ProcedureDialog::Variables, kKaplanMeierSurvivalDialogKind)
        .Report(kKaplanMeierReportId, IDS_KAPLAN_MEIER_TITLE, kKaplanMeierSurvivalHelpId)
        .Block(kKaplanMeierSurvivalBlockSize)
        .Width<&P::reportWidth>()
        .Options(kOptions)
        .Prepares<StartRecord>()
        .AfterDialog<TakeCoding>()
        .AfterLoad<ReadBlock>()
        .Computes<ComputeKaplanMeierSurvival>()
        .Writes<WriteKaplanMeierSurvivalReport>()
        .Names<ComposeName>()
        .Releases<ReleaseRecord>();

namespace {

// The graph item: a copy of the report item (its id and name), its own
// block, of the graph kind whatever the report made of the item's; none
// when memory ran out.
SavedAnalysis* CopyItem(const SavedAnalysis& item)
{
    // The size comes from the source item, so a block longer than the settings alone is copied
    // whole.
    SavedAnalysis* copy = NewProcedureAnalysis(item.typeId, item.blobSize);
    if (copy == nullptr) return nullptr;
    std::memcpy(copy->blob, item.blob, item.blobSize);
    copy->id = item.id;
    SetProcedureAnalysisName(*copy, WideView(item.name));
    return copy;
}

constexpr GraphAfterReportSteps kGraphSteps{UntypedGraphWindowStep<P, CreateKaplanMeierSurvivalWindow>,
                                            UntypedGraphWindowStep<P, OpenRecalledKaplanMeierSurvivalWindow>};

// Once a run holds a record, it finishes here. References into the record are dead afterwards, so
// the report and graph must have been dealt with before.
void EndRun(void*& record)
{
    FreeProcedureRecord(kKaplanMeierSurvivalSpec, record);
    SetCursorKind(0);
}

} // namespace

bool AskKaplanMeierSurvivalVariables(P& p) { return AskProcedureSettings(kKaplanMeierSurvivalSpec, &p, false); }

void StoreKaplanMeierSurvivalSettings(WideSpan name, uint8_t* block, const P& p)
{
    StoreProcedureSettings(kKaplanMeierSurvivalSpec, name, block, kKaplanMeierSurvivalBlockSize, &p);
    // Adds the one setting the option rows do not cover. Without it, ReadBlock would later find a
    // coding that need not match the stored end point.
    StoreValueCoding(block, kKaplanMeierSurvivalBlockSize, B::Coding, p.endpointCoding);
}

void CreateKaplanMeierSurvivalItems(const P& p, SavedAnalysis*& reportItem, SavedAnalysis*& graphItem)
{
    // Cleared first so that the caller gets a null graph item, too, when the report item could not
    // be made.
    graphItem = nullptr;
    reportItem = NewProcedureItem(kKaplanMeierSurvivalSpec, &p);
    if (reportItem == nullptr) return;
    // The coding has to be in the block before the copy is made, because the graph item takes its
    // bytes from the report item.
    StoreValueCoding(reportItem->blob, reportItem->blobSize, B::Coding, p.endpointCoding);
    graphItem = CopyItem(*reportItem);
}

void RunKaplanMeierSurvival(bool fromScript)
{
    const ProcedureSpec& spec = kKaplanMeierSurvivalSpec;
    BeginProcedureOutcome(spec);
    // The road tells StartRecord whether to look at the script arguments.
    void* record = NewProcedureRecord(spec, fromScript ? ProcedureRoad::Script : ProcedureRoad::Menu, 0);
    if (record == nullptr) return;
    P& p = *static_cast<P*>(record);
    bool noGraph = false;
    if (fromScript) {
        if (const ScriptArguments* arguments = CurrentScriptArguments()) {
            CopyProcedureScriptArguments(spec, *arguments, record);
            noGraph = arguments->NoGraph != 0;
        }
    } else if (!AskKaplanMeierSurvivalVariables(p)) {
        // A cancelled dialog ends the run before anything is computed or any item is made.
        EndRun(record);
        return;
    } else {
        SetProcedureDialogConfirmed();
    }
    if (spec.compute(record)) {
        SavedAnalysis* reportItem = nullptr;
        SavedAnalysis* graphItem = nullptr;
        CreateKaplanMeierSurvivalItems(p, reportItem, graphItem);
        SavedAnalysis* page = reportItem;
        HWND window = ShowProcedureReport(spec, record, reportItem);
        // The graph item has its own block, so a script that asks for no graph can drop it without
        // touching the item behind the report.
        if (noGraph) FreeSavedAnalysis(graphItem);
        window = OpenGraphAfterReport(kKaplanMeierSurvivalGraph, kGraphSteps, record, nullptr, false, graphItem, page,
                                      window);
        SetProcedureOutcomeWindow(window);
    }
    EndRun(record);
}

// Takes the item over from the caller: past the null check, each path either frees it or hands it
// to the report. The caller must not go on using a copy of the old pointer.
HWND RerunKaplanMeierSurvival(SavedAnalysis*& item, bool edit)
{
    const ProcedureSpec& spec = kKaplanMeierSurvivalSpec;
    BeginProcedureOutcome(spec);
    if (item == nullptr) return nullptr;
    // The settings are read at fixed places in the block, so a shorter one would be read past its
    // end. A longer block passes.
    if (item->blob == nullptr || item->packed || item->blobSize < kKaplanMeierSurvivalBlockSize) {
        ShowUiStringMessage(nullptr, IDS_SAVED_ANALYSIS_DAMAGED, MB_OK | MB_ICONEXCLAMATION);
        FreeSavedAnalysis(item);
        return nullptr;
    }
    void* record = NewProcedureRecord(spec, ProcedureRoad::Rerun, 0);
    if (record == nullptr) {
        FreeSavedAnalysis(item);
        EndRun(record);
        return nullptr;
    }
    P& p = *static_cast<P*>(record);
    // Loaded before the dialog opens, so that editing starts from the saved values.
    LoadProcedureSettings(spec, *item, record);
    bool go = true;
    if (edit) {
        go = AskProcedureSettings(spec, record, true);
        if (go) SetProcedureDialogConfirmed();
    }
    // A cancelled dialog skips the computation and ends like a failed one: the item is freed and
    // no window is returned.
    if (!go || !spec.compute(record)) {
        FreeSavedAnalysis(item);
        EndRun(record);
        return nullptr;
    }
    // An edit rewrites the item's block and name in place. This has to precede CopyItem, or the
    // graph item would carry the old settings.
    if (edit) {
        WCHAR name[kSavedAnalysisNameCapacity] = {};
        StoreKaplanMeierSurvivalSettings(WideSpan(name), item->blob, p);
        SetProcedureAnalysisName(*item, WideView(name));
    }
    // A block whose graph part was never written starts the graph afresh.
    GraphRecord* stored = ReadStoredGraphRecord(*item);
    // Copied while the item is still held here, since the report call below takes it away.
    SavedAnalysis* graphItem = CopyItem(*item);
    SavedAnalysis* page = item;
    SavedAnalysis* handed = item;
    item = nullptr; // the page owns it from here, or it was freed
    HWND window = ShowProcedureReport(spec, record, handed);
    window = OpenGraphAfterReport(kKaplanMeierSurvivalGraph, kGraphSteps, record, stored, edit, graphItem, page, window);
    SetProcedureOutcomeWindow(window);
    EndRun(record);
    return window;
}

// Links the analysis type to the rerun function, so it has to be called before a saved item of
// this type is reopened.
void RegisterKaplanMeierSurvival() { RegisterRecallProc(kKaplanMeierSurvivalType, RerunKaplanMeierSurvival); }
