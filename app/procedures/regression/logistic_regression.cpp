/*
 * Takes a logistic or probit regression from a menu command, a script line or a saved analysis to
 * its report and, where it applies, its graph window. Both kinds share one record type and the
 * same run and re-run routines; a constant descriptor for each supplies the steps that differ. A
 * run prepares the record, fills it from the dialog, script or saved block, computes, creates the
 * saved items, shows the report and then opens the graph. The record is freed at the end, while
 * the saved items pass on to the windows. The dependent variable's coding travels beside the
 * option tables through its own store and load pair.
 */
#include "app/procedures/regression/logistic_regression.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "app/base/messages.h"
#include "app/base/sorting.h"
#include "app/document/variables_list.h"
#include "app/framework/analysis_types.h"
#include "app/framework/multi_variables_dialog.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/recall_registry.h"
#include "app/framework/script_arguments.h"
#include "app/framework/script_settings.h"
#include "app/framework/variables_dialog.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_window.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/regression/binary_response_fit.h"
#include "app/procedures/regression/dose_response_graph.h"
#include "app/procedures/regression/logistic_computation.h"
#include "app/procedures/regression/logistic_data.h"
#include "app/procedures/regression/logistic_report.h"
#include "app/statsupport/column_store.h"
#include "lang/framework_ids.h"
#include "lang/regression_ids.h"
#include "platform/user.h"

namespace {

using P = LogisticParameters;
namespace B = LogisticRegressionBlock;
using S = ScriptSetting;

// These stand in for thresholds in a saved logistic block that fail the checks in
// TakeLogisticBlock.
constexpr double kDefaultPEnter = 0.05;
constexpr double kDefaultPRemove = 0.1;
// These must agree with the array sizes of ValueCodingTable: LoadCoding limits the counts to
// kCodes and ends each text at index kCodeText - 1, which is 79.
constexpr int32_t kCodes = 6;
constexpr int32_t kCodeText = 80;

// --- the dependent variable's coding in the block --------------------------

void StoreCoding(uint8_t* block, uint32_t size, const ValueCodingTable& c)
{
    // The offset runs on through all the writes below, so their order is the stored format.
    // LoadCoding must read the same fields in the same order and widths.
    uint32_t at = B::Coding;
    const auto bytes = [&](uint64_t value, uint32_t count) {
        // The low byte goes first, whatever the machine's byte order: a count of 2 is stored as 02
        // 00 00 00.
        for (uint32_t i = 0; i < count; ++i, ++at) WriteBlobByte(block, size, at, static_cast<uint8_t>(value >> (8 * i)));
    };
    for (double v : c.values) {
        // The double is copied bit for bit through an integer, so the value read back is exactly
        // the one stored.
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        bytes(bits, 8);
    }
    bytes(static_cast<uint32_t>(c.valueCount), 4);
    bytes(static_cast<uint32_t>(c.textCount), 4);
    for (uint8_t code : c.valueCodes) bytes(code, 1);
    for (uint8_t code : c.textCodes) bytes(code, 1);
    // The values take 48 bytes, the counts 8, the codes 12 and the texts 6 * 80 * 2 = 960, which
    // makes 1,028. The loop after the texts zeroes the remaining 4, so no old bytes stay in the
    // area.
    for (const auto& text : c.texts)
        for (WCHAR unit : text) bytes(static_cast<uint16_t>(unit), 2);
    while (at < B::Coding + B::CodingSize) bytes(0, 1);
}

void LoadCoding(const uint8_t* block, uint32_t size, ValueCodingTable& c)
{
    // Starts from an empty table, so nothing of an earlier coding survives the load.
    c = ValueCodingTable{};
    uint32_t at = B::Coding;
    const auto bytes = [&](uint32_t count) {
        uint64_t value = 0;
        for (uint32_t i = 0; i < count; ++i, ++at)
            value |= static_cast<uint64_t>(ReadBlobByte(block, size, at)) << (8 * i);
        return value;
    };
    for (double& v : c.values) {
        const uint64_t bits = bytes(8);
        std::memcpy(&v, &bits, sizeof v);
    }
    // The counts come from a stored block and later serve as bounds for the arrays, so they are
    // forced into 0..6: a stored 9 becomes 6, and FF FF FF FF reads as -1 and becomes 0.
    c.valueCount = std::clamp(static_cast<int32_t>(static_cast<uint32_t>(bytes(4))), 0, kCodes);
    c.textCount = std::clamp(static_cast<int32_t>(static_cast<uint32_t>(bytes(4))), 0, kCodes);
    for (uint8_t& code : c.valueCodes) code = static_cast<uint8_t>(bytes(1));
    for (uint8_t& code : c.textCodes) code = static_cast<uint8_t>(bytes(1));
    for (auto& text : c.texts) {
        for (WCHAR& unit : text) unit = static_cast<WCHAR>(bytes(2));
        // A text without its terminator is read to its capacity.
        text[kCodeText - 1] = 0;
    }
}

// Builds the coding from the variable's current properties. A variable whose properties can't be
// fetched gives an empty table with both counts 0.
ValueCodingTable CodingOfVariable(WideView name)
{
    VariableProperties properties{};
    ValueCodingTable coding{};
    if (!GetVariableProperties(name, properties)) return coding;
    // The minimum is taken while the counts are still unsigned, so a huge count is cut to
    // kPropertyCodeCount and can't turn negative in the cast.
    coding.valueCount = static_cast<int32_t>(std::min<uint32_t>(properties.numericCount, kPropertyCodeCount));
    coding.textCount = static_cast<int32_t>(std::min<uint32_t>(properties.textCount, kPropertyCodeCount));
    for (int32_t i = 0; i < coding.valueCount; ++i) {
        coding.values[i] = properties.numericCodes[i];
        coding.valueCodes[i] = properties.numericFlags[i];
    }
    for (int32_t i = 0; i < coding.textCount; ++i) {
        CopyString(WideSpan(coding.texts[i]), WideView(properties.textCodes[i]));
        coding.textCodes[i] = properties.textFlags[i];
    }
    return coding;
}

// --- the record -------------------------------------------------------------

void StartRecord(P& p, bool probit, ProcedureRoad road)
{
    p.isProbit = p.probitLink = probit ? 1 : 0;
    p.titleId = probit ? kProbitTitleId : kLogisticTitleId;
    // Compute drops the graph of a logistic run for a choice below 2, so starting at 2 leaves the
    // graph setting in force when no dialog or saved block changes it.
    p.dialogChoice = 2;
    p.caseData = 1;
    // A re-run takes its thresholds from the saved block, so the remembered ones are neither read
    // nor rewritten here.
    if (road == ProcedureRoad::Rerun) return;
    // The remembered thresholds themselves are set right before a run
    // reads them.
    double enter = ReadScriptSetting(S::PEnter);
    double remove = ReadScriptSetting(S::PRemove);
    ValidateStepwiseThresholds(enter, remove);
    WriteScriptSetting(S::PEnter, enter);
    WriteScriptSetting(S::PRemove, remove);
}

void PrepareLogistic(P& p, ProcedureRoad road, int32_t)
{
    StartRecord(p, false, road);
    // The script's variable list goes to slots 1 to 24, since element 0 is unused. Probit needs no
    // such copy: its single dose variable arrives through the Variable1 row of its option table.
    if (road == ProcedureRoad::Script) CopyScriptVariableList(&p.independentNames[1], kLogisticNameSlots);
}

void PrepareProbit(P& p, ProcedureRoad road, int32_t) { StartRecord(p, true, road); }

// What a block may hold that no run can take is set right; the older
// layout is read by its own offsets.
void TakeLogisticBlock(P& p, SavedAnalysis& item)
{
    const uint8_t* block = item.blob;
    const uint32_t size = item.blobSize;
    // In the older layout offset 528 holds variable 1, where the current layout has the filter, so
    // names loaded by the current offsets are wrong for such a block. All the slots are cleared
    // first, which leaves 7 to 24 empty, then variables 1 to 6 are read from 528 to 3168 and the
    // filter from 3696.
    if (ReadBlobByte(block, size, B::LayoutMark) == 0) {
        std::memset(p.independentNames, 0, sizeof p.independentNames);
        for (int32_t v = 1; v <= B::OlderVariables; ++v)
            ReadBlobName(block, size, B::VariableStride * static_cast<uint32_t>(v), WideSpan(p.independentNames[v]));
        ReadBlobName(block, size, B::OlderFilter, WideSpan(p.filterText));
    }
    LoadCoding(block, size, p.dependentCoding);
    // The procedure's type decides these fields, not the block, so a stored value can't turn a
    // logistic re-run into a probit one.
    p.isProbit = p.probitLink = 0;
    p.logDose = 0;
    p.caseData = 1;
    if (p.selectionMethod < 0 || p.selectionMethod > 3) p.selectionMethod = 0;
    // The comparisons are written so that NaN fails them too. Removal must lie above entry, or a
    // stepwise selection could enter and drop the same variable over and over. Both values are
    // replaced together: entry 0.2 with removal 0.1 becomes 0.05 and 0.1, as does an equal pair.
    if (!(p.pEnter > 0.0 && p.pEnter < 1.0) || !(p.pRemove > 0.0 && p.pRemove < 1.0) || p.pRemove <= p.pEnter) {
        p.pEnter = kDefaultPEnter;
        p.pRemove = kDefaultPRemove;
    }
}

// Unlike the logistic version this keeps logDose and caseData as loaded, because probit takes both
// grouped rows and a logarithmic dose. It has no variable selection, so the method is forced to 0.
void TakeProbitBlock(P& p, SavedAnalysis& item)
{
    LoadCoding(item.blob, item.blobSize, p.dependentCoding);
    p.isProbit = p.probitLink = 1;
    p.selectionMethod = 0;
}

// The flags are cleared in the record before the items of a new run are created, so its saved
// block holds the cleared values as well.
bool Compute(P& p)
{
    // The choice below 2 leaves the graph out of this run only.
    if (!p.isProbit && p.dialogChoice < 2) p.showGraph = p.keepPlotData = 0;
    return ComputeLogisticRegression(p);
}

// Frees what the record owns but not the record itself, which FreeProcedureRecord disposes of.
void ReleaseRecord(P& p)
{
    CloseColumnStore();
    FreeLogisticParameterArrays(p);
}

void ComposeName(const P& p, WideSpan name)
{
    NameString dependent;
    GetVariableOrFilterLabel(kVariablesList, true, WideView(p.dependentName), dependent);
    NameString filter;
    // Without a filter the label stays empty and the title is composed from the dependent variable
    // alone.
    if (p.filterText[0] != 0) GetVariableOrFilterLabel(kFiltersList, true, WideView(p.filterText), filter);
    NameString composed;
    ComposeCriterionTitle(composed, WideView(dependent), WideView(filter));
    // The length is limited twice, by the caller's buffer and by the name field of a saved
    // analysis less one, so a larger buffer doesn't yield a longer name.
    CopyString(WideSpan(name.data(), std::min<uint32_t>(name.capacity(), kSavedAnalysisNameCapacity - 1)),
               WideView(composed));
}

bool AskLogistic(P& p, bool)
{
    // A cutoff of 0 from a zeroed record, a value outside the open range 0 to 1, or NaN becomes
    // 0.5 before the dialog shows it.
    if (!(p.classificationCutoff > 0.0 && p.classificationCutoff < 1.0)) p.classificationCutoff = 0.5;
    double enter = 0.0, remove = 0.0;
    GetStepwiseThresholds(enter, remove);
    // Zero means not set yet; thresholds that came from the settings or a saved block are kept.
    if (p.pEnter == 0.0) p.pEnter = enter;
    if (p.pRemove == 0.0) p.pRemove = remove;
    // These two only give the dialog's unused name fields somewhere to point; their contents are
    // dropped on return.
    WCHAR single[kNameCapacity] = {};
    WCHAR extra[kNameCapacity] = {};
    WideSpan list[kLogisticNameSlots];
    // The spans point into the record, so the dialog edits the names in place and nothing is
    // copied back after OK. List entry 0 is slot 1 and entry 23 is slot 24.
    for (int32_t v = 0; v < kLogisticNameSlots; ++v) list[v] = WideSpan(p.independentNames[v + 1]);
    MultiVariablesEntries e;
    e.Names[0] = WideSpan(single);
    e.LastName = 0;
    e.Main = WideSpan(p.dependentName);
    e.List = list;
    e.LastListed = kLogisticNameSlots - 1;
    e.Filter = WideSpan(p.filterText);
    e.Extra = WideSpan(extra);
    e.Method = p.selectionMethod;
    e.Flags[0] = p.referenceIsFirst;
    e.Flags[1] = p.showGraph;
    e.Flags[2] = p.keepPlotData;
    e.Options[0] = p.dialogChoice;
    e.Reals[0] = p.pEnter;
    e.Reals[1] = p.pRemove;
    e.Reals[2] = p.classificationCutoff;
    // The method, flags, options and reals are held in e by value, so a cancel leaves those fields
    // of the record as they were.
    if (!RunMultiVariablesDialog(kLogisticDialogKind, e)) return false;
    p.selectionMethod = std::clamp(e.Method, 0, 3);
    p.referenceIsFirst = e.Flags[0] != 0 ? 1 : 0;
    p.showGraph = e.Flags[1] != 0 ? 1 : 0;
    p.keepPlotData = e.Flags[2] != 0 ? 1 : 0;
    p.dialogChoice = e.Options[0];
    p.pEnter = e.Reals[0];
    p.pRemove = e.Reals[1];
    p.classificationCutoff = e.Reals[2];
    // Looked up after the dialog because the user may have picked another dependent variable,
    // whose coding differs.
    p.dependentCoding = CodingOfVariable(WideView(p.dependentName));
    // The lifecycle writes the remembered settings back from the record;
    // the run itself drops the graph for a choice below 2.
    return true;
}

// The dialog's second box is the response: the 0/1 variable of case data,
// the number of responses of grouped rows; its third is the number of
// cases of a grouped row.
bool AskProbit(P& p, bool)
{
    // Scratch space for the boxes; entries 0 and 8 are then pointed straight at the record's dose
    // and filter names.
    WCHAR names[11][kNameCapacity] = {};
    VariablesDialogEntries e;
    for (int32_t i = 0; i < 11; ++i) e.Names[i] = WideSpan(names[i]);
    e.Names[0] = WideSpan(p.independentNames[1]);
    e.Names[8] = WideSpan(p.filterText);
    // The two names trade boxes with the data form: case data shows dependentName in box 1 and
    // responsesName in box 2 (counted from 0), grouped rows the other way round.
    CopyString(WideSpan(names[1]), WideView(p.caseData ? p.dependentName : p.responsesName));
    CopyString(WideSpan(names[2]), WideView(p.caseData ? p.responsesName : p.dependentName));
    e.Flags[0] = p.logDose;
    e.Flags[1] = p.showGraph;
    e.Flags[2] = p.caseData;
    e.Flags[3] = p.keepPlotData;
    if (!RunVariablesDialog(kProbitDialogKind, e)) return false;
    p.logDose = e.Flags[0] != 0 ? 1 : 0;
    p.showGraph = e.Flags[1] != 0 ? 1 : 0;
    p.caseData = e.Flags[2] != 0 ? 1 : 0;
    p.keepPlotData = e.Flags[3] != 0 ? 1 : 0;
    // The mapping is undone with the caseData just chosen, not the one the boxes were filled with.
    // If the user switches from case data to grouped rows, the name standing in box 1 therefore
    // moves from dependentName to responsesName, matching what the box now means.
    CopyString(WideSpan(p.dependentName), WideView(p.caseData ? names[1] : names[2]));
    CopyString(WideSpan(p.responsesName), WideView(p.caseData ? names[2] : names[1]));
    p.dependentCoding = CodingOfVariable(WideView(p.dependentName));
    return true;
}

// The index counts from 0 while the slots count from 1: index 0 is slot 1 at offset 6336, and
// index 23 is slot 24 at 6336 + 528 * 23 = 18480.
template <size_t I>
constexpr ProcedureOptionRow VariableOption()
{
    return OptionAt<&P::independentNames, I + 1>().Stored(B::FirstVariable + B::VariableStride * I);
}

template <size_t... I>
constexpr auto LogisticOptions(std::index_sequence<I...>)
{
    // The 16 counts the rows written out below, and the variables add one each. Change it along
    // with the rows: a number too small doesn't compile, while one too large leaves an empty row
    // at the end. The LayoutMark constant of 1 keeps TakeLogisticBlock from reading a new block by
    // the older offsets.
    return std::array<ProcedureOptionRow, sizeof...(I) + 16>{
        Option<&P::dependentName>().Stored(B::Dependent).Script(ScriptField::Variable2),
        Option<&P::filterText>().Stored(B::Filter).Script(ScriptField::Filter1),
        Option<&P::responsesName>().Stored(B::Responses),
        Option<&P::pEnter>().Stored(B::PEnter).Remembered(S::PEnter),
        Option<&P::pRemove>().Stored(B::PRemove).Remembered(S::PRemove),
        Option<&P::classificationCutoff>().Stored(B::Cutoff).Remembered(S::ClassificationCutoff),
        Option<&P::selectionMethod>().Stored(B::Method).Remembered(S::SelectionMethod),
        StoredConstant(BlockField::Int32, B::IsProbit, 0),
        StoredConstant(BlockField::Int32, B::ProbitLink, 0),
        Option<&P::dialogChoice>().Stored(B::DialogChoice),
        Option<&P::referenceIsFirst>().Stored(B::ReferenceIsFirst).Remembered(S::CategoricalReferenceFirst),
        Option<&P::showGraph>().Stored(B::ShowGraph).Remembered(S::LogisticGraph),
        Option<&P::logDose>().Stored(B::LogDose),
        Option<&P::caseData>().Stored(B::CaseData),
        Option<&P::keepPlotData>().Stored(B::KeepPlotData).Remembered(S::LogisticDataPoints),
        StoredConstant(BlockField::Byte, B::LayoutMark, 1),
        VariableOption<I>()...};
}

template <size_t... I>
constexpr auto ProbitOptions(std::index_sequence<I...>)
{
    // There are 17 rows here because slot 1, the dose, has its own row to take a script argument.
    // The variable rows therefore start at index 1, which is slot 2 at offset 6864. The selection
    // method is stored but not remembered, so a probit run doesn't disturb the logistic choice.
    return std::array<ProcedureOptionRow, sizeof...(I) + 17>{
        Option<&P::dependentName>().Stored(B::Dependent).Script(ScriptField::Variable2),
        Option<&P::filterText>().Stored(B::Filter).Script(ScriptField::Filter1),
        Option<&P::responsesName>().Stored(B::Responses).Script(ScriptField::Variable3),
        OptionAt<&P::independentNames, 1>().Stored(B::FirstVariable).Script(ScriptField::Variable1),
        Option<&P::pEnter>().Stored(B::PEnter).Remembered(S::PEnter),
        Option<&P::pRemove>().Stored(B::PRemove).Remembered(S::PRemove),
        Option<&P::classificationCutoff>().Stored(B::Cutoff).Remembered(S::ClassificationCutoff),
        Option<&P::selectionMethod>().Stored(B::Method),
        StoredConstant(BlockField::Int32, B::IsProbit, 1),
        StoredConstant(BlockField::Int32, B::ProbitLink, 1),
        Option<&P::dialogChoice>().Stored(B::DialogChoice),
        Option<&P::referenceIsFirst>().Stored(B::ReferenceIsFirst).Remembered(S::CategoricalReferenceFirst),
        Option<&P::showGraph>().Stored(B::ShowGraph).Remembered(S::DoseResponsePlot),
        Option<&P::logDose>().Stored(B::LogDose).Script(ScriptField::LogX),
        Option<&P::caseData>().Stored(B::CaseData).Remembered(S::ProbitBinaryData),
        Option<&P::keepPlotData>().Stored(B::KeepPlotData).Remembered(S::DoseResponsePlotMarkers),
        StoredConstant(BlockField::Byte, B::LayoutMark, 1),
        VariableOption<I + 1>()...};
}

// The descriptors below hold pointers into these two tables, so they need static storage. Each
// comes to 40 rows: 16 + 24 for logistic and 17 + 23 for probit.
constexpr auto kLogisticOptions = LogisticOptions(std::make_index_sequence<kLogisticNameSlots>{});
constexpr auto kProbitOptions = ProbitOptions(std::make_index_sequence<kLogisticNameSlots - 1>{});

// --- the run ----------------------------------------------------------------

const ProcedureSpec& SpecOf(const P& p) { return p.isProbit ? kProbitRegressionSpec : kLogisticRegressionSpec; }

constexpr GraphAfterReportSteps kGraphSteps{UntypedGraphWindowStep<P, CreateLogisticRegressionWindow>,
                                            UntypedGraphWindowStep<P, OpenRecalledLogisticRegressionWindow>};

const GraphProcedureSpec& GraphSpecOf(const P& p)
{
    return p.isProbit ? kProbitDoseResponseGraph : kLogisticDoseResponseGraph;
}

// Runs a new analysis. A cancelled dialog and a failed computation create no saved items, and both
// paths still free the record.
void Run(const ProcedureSpec& spec, bool fromScript)
{
    BeginProcedureOutcome(spec);
    void* record = NewProcedureRecord(spec, fromScript ? ProcedureRoad::Script : ProcedureRoad::Menu, 0);
    if (!record) return;
    P& p = *static_cast<P*>(record);
    if (fromScript) {
        if (const ScriptArguments* arguments = CurrentScriptArguments()) {
            CopyProcedureScriptArguments(spec, *arguments, record);
            // Applied after the arguments are copied, so the script's wish overrides the
            // remembered graph setting.
            if (arguments->NoGraph) p.showGraph = 0;
        }
        // The dialog steps fetch the coding themselves; a script run skips them and must do it
        // here, before the computation.
        p.dependentCoding = CodingOfVariable(WideView(p.dependentName));
    } else if (!AskProcedureSettings(spec, record, false)) {
        FreeProcedureRecord(spec, record);
        SetCursorKind(0);
        return;
    } else {
        SetProcedureDialogConfirmed();
    }
    if (spec.compute(record)) {
        SavedAnalysis* first = nullptr;
        SavedAnalysis* second = nullptr;
        // Two items are made because the report and the graph window each take one.
        CreateLogisticRegressionItems(2, p, first, second);
        SavedAnalysis* page = first;
        HWND window = ShowProcedureReport(spec, record, first);
        window = OpenGraphAfterReport(GraphSpecOf(p), kGraphSteps, record, nullptr, false, second, page, window);
        SetProcedureOutcomeWindow(window);
    }
    FreeProcedureRecord(spec, record);
    SetCursorKind(0);
}

// Ownership of the item follows the reference: it is set to null only when the item is handed to
// the report. After a damaged block, a cancel or a failed computation the caller still holds the
// item.
HWND Rerun(const ProcedureSpec& spec, SavedAnalysis*& item, bool withDialog)
{
    BeginProcedureOutcome(spec);
    if (!item) return nullptr;
    // The size is checked before anything is read, because the settings are later written back
    // into this same block as kLogisticBlockSize bytes.
    if (!item->blob || item->blobSize < kLogisticBlockSize) {
        ShowUiStringMessage(nullptr, IDS_SAVED_ANALYSIS_DAMAGED, MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    void* record = NewProcedureRecord(spec, ProcedureRoad::Rerun, 0);
    if (!record) return nullptr;
    P& p = *static_cast<P*>(record);
    LoadProcedureSettings(spec, *item, record);
    HWND window = nullptr;
    bool go = true;
    if (withDialog) {
        go = AskProcedureSettings(spec, record, true);
        if (go) SetProcedureDialogConfirmed();
    }
    if (go && spec.compute(record)) {
        // The edited settings and name replace the stored ones only after the computation has
        // succeeded, so a cancelled or failed edit leaves the saved analysis as it was.
        if (withDialog) {
            WCHAR name[kSavedAnalysisNameCapacity] = {};
            StoreLogisticRegressionSettings(WideSpan(name), item->blob, p);
            SetProcedureAnalysisName(*item, WideView(name));
        }
        // A block whose graph part was never written starts the graph
        // afresh.
        GraphRecord* stored = ReadStoredGraphRecord(*item);
        // The copy, like the stored graph record above, must be taken before the report is shown,
        // since the item may be freed there. It follows the write-back, so it carries the edited
        // settings.
        SavedAnalysis* graphItem = CopyAsGraphItem(*item, spec.typeId, kLogisticBlockSize);
        SavedAnalysis* page = item;
        SavedAnalysis* handed = item;
        item = nullptr; // the page owns it from here, or it was freed
        window = ShowProcedureReport(spec, record, handed);
        window = OpenGraphAfterReport(GraphSpecOf(p), kGraphSteps, record, stored, withDialog, graphItem, page, window);
        SetProcedureOutcomeWindow(window);
    }
    FreeProcedureRecord(spec, record);
    SetCursorKind(0);
    return window;
}

} // namespace

// The extern declaration in the header gives this constant external linkage; a constexpr object at
// namespace scope would otherwise be private to its file.
constexpr ProcedureSpec kLogisticRegressionSpec =
    ProcedureSpecOf<LogisticParameters>()
        .Type(kLogisticRegressionType)
        .Dialog(ProcedureDialog::Own, kLogisticDialogKind)
        .Report(kLogisticReportId, IDS_TITLE_LOGISTIC_REGRESSION, kLogisticHelpId)
        .Block(kLogisticBlockSize)
        .Width(kLogisticReportWidth)
        .ValuesFile<&LogisticParameters::linkValuesPath>()
        .Options(kLogisticOptions.data(), static_cast<uint32_t>(kLogisticOptions.size()))
        .Prepares<PrepareLogistic>()
        .AfterLoad<TakeLogisticBlock>()
        .Asks<AskLogistic>()
        .Computes<Compute>()
        .Writes<WriteLogisticRegressionReport>()
        .Names<ComposeName>()
        .Releases<ReleaseRecord>();

// Shares the block size, computation, report writer, naming and release with the logistic
// descriptor, so a change to any of those routines affects both procedures and must look at
// isProbit where they differ.
constexpr ProcedureSpec kProbitRegressionSpec =
    ProcedureSpecOf<LogisticParameters>()
        .Type(kProbitRegressionType)
        .Dialog(ProcedureDialog::Own, kProbitDialogKind)
        .Report(kLogisticReportId, IDS_TITLE_PROBIT_REGRESSION, kProbitHelpId)
        .Block(kLogisticBlockSize)
        .Width(kLogisticReportWidth)
        .ValuesFile<&LogisticParameters::linkValuesPath>()
        .Options(kProbitOptions.data(), static_cast<uint32_t>(kProbitOptions.size()))
        .Prepares<PrepareProbit>()
        .AfterLoad<TakeProbitBlock>()
        .Asks<AskProbit>()
        .Computes<Compute>()
        .Writes<WriteLogisticRegressionReport>()
        .Names<ComposeName>()
        .Releases<ReleaseRecord>();

void RunLogisticRegression(bool fromScript) { Run(kLogisticRegressionSpec, fromScript); }

void RunProbitRegression(bool fromScript) { Run(kProbitRegressionSpec, fromScript); }

bool AskLogisticRegressionVariables(LogisticParameters& p)
{
    return AskProcedureSettings(kLogisticRegressionSpec, &p, false);
}

bool AskProbitRegressionVariables(LogisticParameters& p)
{
    return AskProcedureSettings(kProbitRegressionSpec, &p, false);
}

void CreateLogisticRegressionItems(int32_t count, const LogisticParameters& p, SavedAnalysis*& first,
                                   SavedAnalysis*& second)
{
    const ProcedureSpec& spec = SpecOf(p);
    // Set first so that the caller gets null, not a stale pointer, on each early return.
    second = nullptr;
    first = NewProcedureItem(spec, &p);
    if (!first) return;
    // The coding has no row in the option tables, so it must be written separately after the item
    // is built from them.
    StoreCoding(first->blob, first->blobSize, p.dependentCoding);
    if (count < 2) return;
    // If this allocation fails, the first item stays valid and the run can go on with the report
    // alone.
    second = NewProcedureAnalysis(spec.typeId, first->blobSize);
    if (!second) return;
    // Copied after the coding is stored, so both items hold the same settings. They also share
    // name and id, and kind 1 sets the second apart.
    std::memcpy(second->blob, first->blob, first->blobSize);
    std::memcpy(second->name, first->name, sizeof second->name);
    second->id = first->id;
    second->kind = 1;
}

// The block must have room for kLogisticBlockSize bytes, as the size is assumed here and not
// passed in.
void StoreLogisticRegressionSettings(WideSpan name, uint8_t* block, const LogisticParameters& p)
{
    StoreProcedureSettings(SpecOf(p), name, block, kLogisticBlockSize, &p);
    StoreCoding(block, kLogisticBlockSize, p.dependentCoding);
}

HWND RerunLogisticRegression(SavedAnalysis*& item, bool withDialog)
{
    return Rerun(kLogisticRegressionSpec, item, withDialog);
}

HWND RerunProbitRegression(SavedAnalysis*& item, bool withDialog)
{
    return Rerun(kProbitRegressionSpec, item, withDialog);
}

void RegisterLogisticRegression()
{
    RegisterRecallProc(kLogisticRegressionType, RerunLogisticRegression);
    RegisterRecallProc(kProbitRegressionType, RerunProbitRegression);
}

bool WantsLogisticRegressionGraph(const LogisticParameters& p)
{
    // A selection may leave no column in the model, and then there is no curve to draw. For
    // logistic regression columnCount counts design columns once the data is read, so one
    // categorical variable coded in two columns gets no graph. Probit is exempt from that test.
    return p.modelFitted && p.modelColumnCount > 0 && p.showGraph && (p.isProbit || p.columnCount == 1);
}
