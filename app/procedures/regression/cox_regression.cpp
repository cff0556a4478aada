/*
 * Runs a Cox regression from the menu, a script line or a saved item, and lays down where its
 * settings live in the saved block. A new run creates a record, fills it from the script or the
 * dialog, computes, makes two saved items, then shows the report and the graph. A re-run loads the
 * record from the item's block instead and writes the block back only after a confirmed dialog.
 * The option table covers the plain fields; the end point's coding is not in it, so each path that
 * stores or loads a block handles it separately. Items and record change owner along the way, so
 * copies and reads come before the hand-over.
 */
#include "app/procedures/regression/cox_regression.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

#include "app/base/messages.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/framework/analysis_types.h"
#include "app/framework/multi_variables_dialog.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/recall_registry.h"
#include "app/framework/script_arguments.h"
#include "app/framework/script_settings.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_window.h"
#include "app/procedures/common/value_coding_block.h"
#include "app/procedures/regression/binary_response_fit.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/regression/cox_computation.h"
#include "app/procedures/regression/cox_graph.h"
#include "app/procedures/regression/cox_report.h"
#include "lang/framework_ids.h"
#include "lang/procedures_common_ids.h"
#include "lang/regression_ids.h"

namespace {

using P = CoxParameters;
namespace B = CoxRegressionBlock;

// The remembered thresholds are set right when one is 0 or they are out of
// order before a run reads them; a re-run takes the stored ones as they
// are. A script's covariates come from its list (COVARIATE1..24).
void PrepareRecord(P& p, ProcedureRoad road, int32_t)
{
    // Both thresholds are read, corrected as a pair and written back, so that what is remembered
    // is in order before the record is used.
    if (road != ProcedureRoad::Rerun) {
        double enter = ReadScriptSetting(ScriptSetting::PEnter);
        double remove = ReadScriptSetting(ScriptSetting::PRemove);
        ValidateStepwiseThresholds(enter, remove);
        WriteScriptSetting(ScriptSetting::PEnter, enter);
        WriteScriptSetting(ScriptSetting::PRemove, remove);
    }
    // Covariates are numbered from 1 in the record: the script's first name goes to
    // covariateNames[1], its 24th to covariateNames[24].
    if (road == ProcedureRoad::Script) CopyScriptVariableList(&p.covariateNames[1], kCoxCovariateSlots);
}

// The coding, which is no option of the table; in the older layout the
// names by their own offsets.
void TakeBlock(P& p, SavedAnalysis& item)
{
    const uint8_t* block = item.blob;
    const uint32_t size = item.blobSize;
    p.endpointCoding = LoadValueCoding(block, size, B::EndpointCoding);
    // A mark of 0 means the names lie elsewhere than the option table expects. Older covariate 1
    // sits at 528 * 2 = 1056, which is the filter's place in the current layout, so the filter and
    // curve factor must be read again too.
    if (block != nullptr && ReadBlobByte(block, size, B::LayoutMark) == 0) {
        // The older layout fills slots 1 to 6 only; without the clearing, slots 7 to 24 could keep
        // text read from offsets that hold no covariate there.
        std::memset(p.covariateNames, 0, sizeof p.covariateNames);
        for (int32_t i = 1; i <= B::OlderCovariates; ++i)
            ReadBlobName(block, size, B::NameStride * static_cast<uint32_t>(i + 1),
                         WideSpan(p.covariateNames[i], kNameCapacity));
        ReadBlobName(block, size, B::OlderFilter, WideSpan(p.filterText, kNameCapacity));
        ReadBlobName(block, size, B::OlderCurveFactor, WideSpan(p.curveFactorName, kNameCapacity));
    }
}

// The dialog of kind 31: the time as the first name, the end point as the
// named variable, the covariates as the list, the curve factor as the
// extra name; flag 1 the reference level, flag 3 100 minus survival.
bool AskDialog(P& p, bool)
{
    double enter = 0.0, remove = 0.0;
    GetStepwiseThresholds(enter, remove);
    // A threshold of 0 counts as not set and takes the remembered value; a stored one that is not
    // 0 stays as it is.
    if (p.pEnter == 0.0) p.pEnter = enter;
    if (p.pRemove == 0.0) p.pRemove = remove;
    WideSpan list[kCoxCovariateSlots];
    // The spans cover the record's own buffers, so names need no copying back after the dialog.
    // Entry v stands for covariate v + 1: entry 0 is covariateNames[1].
    for (int32_t v = 0; v < kCoxCovariateSlots; ++v) list[v] = WideSpan(p.covariateNames[v + 1], kNameCapacity);
    MultiVariablesEntries entries;
    entries.Names[0] = WideSpan(p.timeName, kNameCapacity);
    // LastName and LastListed are the highest index in use, not counts: 0 for the single name, 23
    // for the 24 covariates.
    entries.LastName = 0;
    entries.Main = WideSpan(p.endpointName, kNameCapacity);
    entries.List = list;
    entries.LastListed = kCoxCovariateSlots - 1;
    entries.Filter = WideSpan(p.filterText, kNameCapacity);
    entries.Extra = WideSpan(p.curveFactorName, kNameCapacity);
    entries.Method = p.selectionMethod;
    entries.Flags[0] = p.referenceIsFirst;
    entries.Flags[2] = p.plotHundredMinusSurvival;
    entries.Reals[0] = p.pEnter;
    entries.Reals[1] = p.pRemove;
    if (!RunMultiVariablesDialog(kCoxRegressionDialogKind, entries)) return false;
    // Method, flags and thresholds were passed by value, so they reach the record only here, after
    // OK; a cancel leaves the record's method and flags as they were.
    p.selectionMethod = entries.Method;
    p.referenceIsFirst = entries.Flags[0] != 0 ? 1 : 0;
    p.plotHundredMinusSurvival = entries.Flags[2] != 0 ? 1 : 0;
    p.pEnter = entries.Reals[0];
    p.pRemove = entries.Reals[1];
    // Looked up after the dialog, because the coding belongs to the end point variable chosen
    // there, which may differ from the one before.
    p.endpointCoding = ValueCodingOfVariable(WideView(p.endpointName));
    // The lifecycle writes the remembered options back from the record.
    return true;
}

// The end point's label, " (" the time's label ")", then ", " and the
// filter's label.
void ComposeName(const P& p, WideSpan name)
{
    NameString endpoint;
    GetVariableOrFilterLabel(kVariablesList, true, WideView(p.endpointName), endpoint);
    NameString title;
    CopyString(title, WideView(endpoint));
    if (p.timeName[0] != 0) {
        NameString time;
        GetVariableOrFilterLabel(kVariablesList, true, WideView(p.timeName), time);
        // A time without a label adds no empty parentheses. With end point "Status", time "Months"
        // and filter "Male" the name becomes "Status (Months), Male".
        if (WideView(time).length() > 0) {
            AppendUiString(title, IDS_SURVIVAL_NAME_OPEN);
            AppendString(title, WideView(time));
            AppendUiString(title, IDS_CLOSE_PARENTHESIS);
        }
    }
    NameString filter;
    if (p.filterText[0] != 0) GetVariableOrFilterLabel(kFiltersList, true, WideView(p.filterText), filter);
    NameString composed;
    ComposeCriterionTitle(composed, WideView(title), WideView(filter));
    // The copy is bounded by the smaller of the caller's buffer and the capacity of a saved item's
    // name, so a larger buffer cannot yield a name the item has no room for.
    CopyString(WideSpan(name.data(), std::min<uint32_t>(name.capacity(), kSavedAnalysisNameCapacity)),
               WideView(composed));
}

void ReleaseRecord(P& p) { ReleaseCoxParameterArrays(p); }

template <int I>
constexpr ProcedureOptionRow CovariateOption()
{
    return OptionAt<&P::covariateNames, static_cast<size_t>(I + 1)>().Stored(B::FirstCovariate +
                                                                              B::NameStride * I);
}

// Builds the table of fixed rows followed by one row per covariate. The 10 is the number of fixed
// rows, the layout mark included, and must change with them: too small does not compile, too large
// leaves blank rows at the end. The constant row writes 1 at LayoutMark, which is how TakeBlock
// later tells a block in the current layout from an older one.
template <size_t... I>
constexpr auto MakeOptions(std::index_sequence<I...>)
{
    return std::array<ProcedureOptionRow, sizeof...(I) + 10>{
        Option<&P::timeName>().Stored(B::Time).Script(ScriptField::Variable1),
        Option<&P::endpointName>().Stored(B::Endpoint).Script(ScriptField::Variable2),
        Option<&P::filterText>().Stored(B::Filter).Script(ScriptField::Filter1),
        Option<&P::curveFactorName>().Stored(B::CurveFactor).Script(ScriptField::Factor1),
        Option<&P::pEnter>().Stored(B::PEnter).Remembered(ScriptSetting::PEnter),
        Option<&P::pRemove>().Stored(B::PRemove).Remembered(ScriptSetting::PRemove),
        Option<&P::selectionMethod>().Stored(B::Method).Remembered(ScriptSetting::SelectionMethod),
        Option<&P::referenceIsFirst>().Stored(B::ReferenceIsFirst),
        Option<&P::plotHundredMinusSurvival>()
            .Stored(B::PlotHundredMinusSurvival)
            .Remembered(ScriptSetting::HundredMinusSurvival),
        StoredConstant(BlockField::Byte, B::LayoutMark, 1),
        CovariateOption<static_cast<int>(I)>()...};
}

// Kept as a namespace constant because the descriptor below stores only a pointer to the rows and
// their count; the array has to live as long as the descriptor.
constexpr auto kOptions = MakeOptions(std::make_index_sequence<kCoxCovariateSlots>{});

constexpr GraphAfterReportSteps kGraphSteps{UntypedGraphWindowStep<P, CreateCoxRegressionWindow>,
                                            UntypedGraphWindowStep<P, OpenRecalledCoxRegressionWindow>};

} // namespace

// A constexpr object would be private to its source file by default; the extern declaration in the
// header gives this one external linkage. AfterLoad and Releases hook in the two jobs the option
// table cannot do: the coding with the older layout, and the record's arrays.
constexpr ProcedureSpec kCoxRegressionSpec = ProcedureSpecOf<CoxParameters>()
                                                 .Type(kCoxRegressionType)
                                                 .Dialog(ProcedureDialog::Own, kCoxRegressionDialogKind)
                                                 .Report(kCoxReportId, IDS_COX_REGRESSION_TITLE, kCoxRegressionHelpId)
                                                 .Block(kCoxRegressionBlockSize)
                                                 .Width(kCoxRegressionReportWidth)
                                                 .ValuesFile<&CoxParameters::linkFilePath>()
                                                 .Options(kOptions.data(), static_cast<uint32_t>(kOptions.size()))
                                                 .Prepares<PrepareRecord>()
                                                 .AfterLoad<TakeBlock>()
                                                 .Asks<AskDialog>()
                                                 .Computes<ComputeCoxRegression>()
                                                 .Writes<WriteCoxRegressionReport>()
                                                 .Names<ComposeName>()
                                                 .Releases<ReleaseRecord>();

bool AskCoxRegressionVariables(CoxParameters& p) { return AskProcedureSettings(kCoxRegressionSpec, &p, false); }

// The counterpart of TakeBlock: the table writes the options and the layout mark, then the coding
// is added. The block must have room for all 44,744 bytes.
void StoreCoxRegressionSettings(WideSpan name, uint8_t* block, const CoxParameters& p)
{
    StoreProcedureSettings(kCoxRegressionSpec, name, block, kCoxRegressionBlockSize, &p);
    StoreValueCoding(block, kCoxRegressionBlockSize, B::EndpointCoding, p.endpointCoding);
}

void CreateCoxSavedAnalyses(const CoxParameters& p, SavedAnalysis*& first, SavedAnalysis*& second)
{
    // Cleared first so that the caller gets a defined pointer from every early return.
    second = nullptr;
    first = NewProcedureItem(kCoxRegressionSpec, &p);
    if (first == nullptr) return;
    // The coding has to be in the first block before the copy below, which is how the second item
    // gets it.
    StoreValueCoding(first->blob, first->blobSize, B::EndpointCoding, p.endpointCoding);
    second = NewProcedureAnalysis(kCoxRegressionType, kCoxRegressionBlockSize);
    if (second == nullptr) return;
    // The copy takes first->blobSize bytes, so a second block that is absent or of another size is
    // given up; the first item remains usable for the report.
    if (second->blob == nullptr || second->blobSize != first->blobSize) {
        FreeSavedAnalysis(second);
        return;
    }
    std::memcpy(second->blob, first->blob, first->blobSize);
    // Kind and name are held outside the block, so copying the bytes does not carry them over.
    second->kind = first->kind;
    SetProcedureAnalysisName(*second, WideView(first->name));
}

void RunCoxRegression(bool fromScript)
{
    BeginProcedureOutcome(kCoxRegressionSpec);
    void* record = NewProcedureRecord(kCoxRegressionSpec, fromScript ? ProcedureRoad::Script : ProcedureRoad::Menu, 0);
    if (record == nullptr) return;
    P& p = *static_cast<P*>(record);
    // A script run with no current arguments takes neither branch below and computes from the
    // record as it was created.
    const ScriptArguments* arguments = fromScript ? CurrentScriptArguments() : nullptr;
    if (arguments != nullptr) {
        CopyProcedureScriptArguments(kCoxRegressionSpec, *arguments, record);
    } else if (!fromScript) {
        if (!AskCoxRegressionVariables(p)) {
            FreeProcedureRecord(kCoxRegressionSpec, record);
            SetCursorKind(0);
            return;
        }
        SetProcedureDialogConfirmed();
    }
    if (kCoxRegressionSpec.compute(record)) {
        SavedAnalysis* first = nullptr;
        SavedAnalysis* second = nullptr;
        CreateCoxSavedAnalyses(p, first, second);
        // The report step is given first, so the item's address is kept apart for the graph step,
        // which needs to know the page's item.
        SavedAnalysis* page = first;
        HWND window = ShowProcedureReport(kCoxRegressionSpec, record, first);
        const bool noGraph = arguments != nullptr && arguments->NoGraph != 0;
        // This test has to follow the report, since WriteNoModel sets fitFailed when the selection
        // kept no covariate. Equal first and last times, say all cases at 12, leave no time span
        // to draw a curve over.
        if (noGraph || p.fitFailed || p.minTime == p.maxTime) FreeSavedAnalysis(second);
        window = OpenGraphAfterReport(kCoxRegressionGraph, kGraphSteps, record, nullptr, false, second, page, window);
        SetProcedureOutcomeWindow(window);
    }
    // The graph window takes the record over and clears the pointer; a record still here was not
    // taken and is freed by this run.
    if (record != nullptr) FreeProcedureRecord(kCoxRegressionSpec, record);
    SetCursorKind(0);
}

HWND RerunCoxRegression(SavedAnalysis*& item, bool withDialog)
{
    BeginProcedureOutcome(kCoxRegressionSpec);
    if (item == nullptr) return nullptr;
    // Checked before anything is loaded: settings are read, and after an edit written, at fixed
    // offsets up to the full block size.
    if (item->blob == nullptr || item->blobSize < kCoxRegressionBlockSize) {
        ShowUiStringMessage(nullptr, IDS_SAVED_ANALYSIS_DAMAGED, MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    void* record = NewProcedureRecord(kCoxRegressionSpec, ProcedureRoad::Rerun, 0);
    if (record == nullptr) return nullptr;
    P& p = *static_cast<P*>(record);
    // The settings come from the block, and the thresholds with them: PrepareRecord leaves the
    // remembered ones alone on this road.
    LoadProcedureSettings(kCoxRegressionSpec, *item, record);
    bool go = true;
    if (withDialog) {
        go = AskProcedureSettings(kCoxRegressionSpec, record, true);
        if (go) SetProcedureDialogConfirmed();
    }
    // Cancelled or nothing to show: the record goes, the item (the
    // navigator's working copy) is left with the caller, who releases it.
    if (!go || !kCoxRegressionSpec.compute(record)) {
        FreeProcedureRecord(kCoxRegressionSpec, record);
        SetCursorKind(0);
        return nullptr;
    }
    // Without the dialog the block keeps its bytes, even in the older layout. After an edit it is
    // rewritten in the current layout, and the name is composed again because variables or filter
    // may have changed.
    if (withDialog) {
        WCHAR name[kSavedAnalysisNameCapacity] = {};
        StoreCoxRegressionSettings(WideSpan(name), item->blob, p);
        SetProcedureAnalysisName(*item, WideView(name));
    }
    // A block whose graph part was never written starts the graph afresh.
    GraphRecord* stored = ReadStoredGraphRecord(*item);
    // The stored graph and the graph's own copy are both taken from the item while this function
    // still holds it, before the report receives it.
    SavedAnalysis* graphItem = CopyAsGraphItem(*item, kCoxRegressionType, kCoxRegressionBlockSize);
    if (p.fitFailed) FreeSavedAnalysis(graphItem);
    SavedAnalysis* page = item;
    // Two further pointers to the same item: one is handed to the report, the other tells the
    // graph step which page it belongs to, while the caller's own is cleared.
    SavedAnalysis* handed = item;
    item = nullptr; // the page owns it from here, or it was freed
    HWND window = ShowProcedureReport(kCoxRegressionSpec, record, handed);
    window = OpenGraphAfterReport(kCoxRegressionGraph, kGraphSteps, record, stored, withDialog, graphItem, page, window);
    SetProcedureOutcomeWindow(window);
    FreeProcedureRecord(kCoxRegressionSpec, record);
    SetCursorKind(0);
    return window;
}

void RegisterCoxRegression() { RegisterRecallProc(kCoxRegressionType, RerunCoxRegression); }
