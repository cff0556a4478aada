/*
 * Describes multiple regression to the shared procedure framework and leaves the computing and the
 * report to the two functions named in its spec. The spec joins a table of options, which ties
 * fields of the record to block offsets, script fields and remembered settings, with hooks that
 * prepare the record, repair a loaded block, run the dialog and compose the item's name. The
 * public functions only hand this one spec to the framework, so running, storing and rerunning
 * share the same option table. A change to an offset in that table therefore changes how saved
 * analyses are read.
 */
#include "app/procedures/regression/multiple_regression.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/framework/multi_variables_dialog.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/analysis_types.h"
#include "app/framework/recall_registry.h"
#include "app/framework/script_arguments.h"
#include "app/framework/script_settings.h"
#include "app/procedures/regression/binary_response_fit.h"
#include "app/procedures/regression/multiple_regression_report.h"
#include "lang/distplots_ids.h"
#include "lang/regression_ids.h"

namespace {

using P = MultipleRegressionParameters;
namespace B = MultipleRegressionBlock;

// The pair that TakeBlock falls back on when the thresholds of a block cannot be used.
constexpr double kDefaultPEnter = 0.05;
constexpr double kDefaultPRemove = 0.1;

// The remembered thresholds themselves are set right when one is 0 or they
// are out of order, before a run reads them.
void PrepareRecord(P& p, ProcedureRoad road, int32_t)
{
    // A rerun is left out because its thresholds are stored with the saved analysis, and TakeBlock
    // checks those.
    if (road != ProcedureRoad::Rerun) {
        double enter = ReadScriptSetting(ScriptSetting::PEnter);
        double remove = ReadScriptSetting(ScriptSetting::PRemove);
        ValidateStepwiseThresholds(enter, remove);
        WriteScriptSetting(ScriptSetting::PEnter, enter);
        WriteScriptSetting(ScriptSetting::PRemove, remove);
    }
    // The option table gives the independent variables no script field, so a script's list has to
    // be copied here.
    if (road == ProcedureRoad::Script) CopyScriptVariableList(p.independentNames, kMultipleRegressionMaxVariables);
}

// The block's layout: the older one is read by its own offsets. Then what
// a block may hold that no run can take is set right.
void TakeBlock(P& p, SavedAnalysis& item)
{
    const uint8_t* block = item.blob;
    const uint32_t size = item.blobSize;
    // Blocks stored through the option table carry the constant 1 at LayoutMark, so a 0 there
    // tells the older layout.
    if (block != nullptr && ReadBlobByte(block, size, B::LayoutMark) == 0) {
        // By now the options have been read at the newer offsets, which hold other things in an
        // older block. The names are cleared before they are read again, so that none of that
        // stays behind in slots past OlderVariables. The weight is cleared and not read again,
        // while dependentName is kept as loaded.
        std::memset(p.independentNames, 0, sizeof p.independentNames);
        p.weightName[0] = 0;
        for (int32_t v = 0; v < B::OlderVariables; ++v)
            ReadBlobName(block, size, B::VariableStride * static_cast<uint32_t>(v + 1),
                         WideSpan(p.independentNames[v], kNameCapacity));
        ReadBlobName(block, size, B::OlderFilter, WideSpan(p.filterText, kNameCapacity));
    }
    if (p.selectionMethod < kSelectEnter || p.selectionMethod > kSelectStepwise) p.selectionMethod = kSelectEnter;
    // The negated range tests refuse a NaN as well. Both thresholds are replaced together, since a
    // single default could still be out of order with the other: 0.10 to enter and 0.05 to remove
    // become 0.05 and 0.1.
    if (!(p.pEnter >= 0.0 && p.pEnter <= 1.0) || !(p.pRemove >= 0.0 && p.pRemove <= 1.0) || p.pRemove <= p.pEnter) {
        p.pEnter = kDefaultPEnter;
        p.pRemove = kDefaultPRemove;
    }
}

bool AskDialog(P& p, bool)
{
    double enter = 0.0, remove = 0.0;
    GetStepwiseThresholds(enter, remove);
    // A threshold of 0 counts as not set, and each one is filled in separately.
    if (p.pEnter == 0.0) p.pEnter = enter;
    if (p.pRemove == 0.0) p.pRemove = remove;
    WideSpan list[kMultipleRegressionMaxVariables];
    // The spans point into the record's own names, which is why only the options are copied back
    // after the dialog. The list array must outlive the call, since entries only refers to it.
    for (int32_t v = 0; v < kMultipleRegressionMaxVariables; ++v) list[v] = WideSpan(p.independentNames[v], kNameCapacity);
    MultiVariablesEntries entries;
    entries.LastName = 0;
    entries.Main = WideSpan(p.dependentName, kNameCapacity);
    entries.List = list;
    // The index of the last entry, not the number of entries.
    entries.LastListed = kMultipleRegressionMaxVariables - 1;
    entries.Filter = WideSpan(p.filterText, kNameCapacity);
    entries.Extra = WideSpan(p.weightName, kNameCapacity);
    entries.Method = p.selectionMethod;
    entries.Flags[0] = p.showVif;
    entries.Flags[1] = p.showCorrelations;
    entries.Options[1] = p.normalityTest;
    entries.Reals[0] = p.pEnter;
    entries.Reals[1] = p.pRemove;
    // Leaves before the options are copied back, so a dialog that is not accepted does not change
    // them.
    if (!RunMultiVariablesDialog(kMultipleRegressionDialogKind, entries)) return false;
    p.selectionMethod = entries.Method;
    p.showVif = entries.Flags[0] != 0 ? 1 : 0;
    p.showCorrelations = entries.Flags[1] != 0 ? 1 : 0;
    p.normalityTest = entries.Options[1];
    p.pEnter = entries.Reals[0];
    p.pRemove = entries.Reals[1];
    // The lifecycle writes the remembered options back from the record.
    return true;
}

void ComposeName(const P& p, WideSpan name)
{
    NameString dependent;
    GetVariableOrFilterLabel(kVariablesList, true, WideView(p.dependentName), dependent);
    NameString filter;
    // Without a filter the string stays empty, and the title is composed from the dependent
    // variable alone.
    if (p.filterText[0] != 0) GetVariableOrFilterLabel(kFiltersList, true, WideView(p.filterText), filter);
    NameString composed;
    ComposeCriterionTitle(composed, WideView(dependent), WideView(filter));
    if (p.hasWeights) AppendUiString(composed, IDS_REGRESSION_WEIGHTED_SUFFIX);
    CopyString(WideSpan(name.data(), std::min<uint32_t>(name.capacity(), kSavedAnalysisNameCapacity)),
               WideView(composed));
}

// The option rows reach a field through a function from record to address. C++ has no member
// pointer to a single array element, so each index gets a function of its own. The record passed
// in must be a MultipleRegressionParameters.
template <int I>
void* VariableSlot(void* record)
{
    return static_cast<P*>(record)->independentNames[I];
}

template <int I>
constexpr ProcedureOptionRow VariableOption()
{
    // Borrows the row of filterText for its kind and size and then redirects it to the variable's
    // slot. This holds only while an independent name has the same type and capacity as
    // filterText.
    ProcedureOptionRow row = Option<&P::filterText>();
    row.member = VariableSlot<I>;
    return row.Stored(B::FirstVariable + B::VariableStride * I);
}

template <size_t... I>
constexpr auto MakeOptions(std::index_sequence<I...>)
{
    // The 10 counts the fixed rows ahead of the variables. Raise it with each row added: too small
    // a size does not compile, while too large a one leaves an empty row at the end.
    return std::array<ProcedureOptionRow, sizeof...(I) + 10>{
        Option<&P::dependentName>().Stored(B::Dependent).Script(ScriptField::Variable2),
        Option<&P::filterText>().Stored(B::Filter).Script(ScriptField::Filter1),
        Option<&P::weightName>().Stored(B::Weights).Script(ScriptField::Weights),
        Option<&P::pEnter>().Stored(B::PEnter).Remembered(ScriptSetting::PEnter),
        Option<&P::pRemove>().Stored(B::PRemove).Remembered(ScriptSetting::PRemove),
        Option<&P::selectionMethod>().Stored(B::Method).Remembered(ScriptSetting::SelectionMethod),
        Option<&P::normalityTest>().Stored(B::Normality).Remembered(ScriptSetting::NormalityTest),
        Option<&P::showVif>().Stored(B::ShowVif).Remembered(ScriptSetting::ReportVif),
        Option<&P::showCorrelations>().Stored(B::ShowCorrelations).Remembered(ScriptSetting::ZeroOrderCorrelations),
        StoredConstant(BlockField::Byte, B::LayoutMark, 1),
        VariableOption<static_cast<int>(I)>()...};
}

// The spec keeps a pointer to these rows, so they need static storage.
constexpr auto kOptions = MakeOptions(std::make_index_sequence<kMultipleRegressionMaxVariables>{});

} // namespace

constexpr ProcedureSpec kMultipleRegressionSpec =
    ProcedureSpecOf<MultipleRegressionParameters>()
        .Type(kMultipleRegressionType)
        .Dialog(ProcedureDialog::Own, kMultipleRegressionDialogKind)
        .Report(kMultipleRegressionReportId, IDS_TITLE_MULTIPLE_REGRESSION, kMultipleRegressionHelpId)
        .Width<&MultipleRegressionParameters::pageWidth>()
        .ValuesFile<&MultipleRegressionParameters::linkFilePath>()
        .Options(kOptions.data(), static_cast<uint32_t>(kOptions.size()))
        .Prepares<PrepareRecord>()
        .AfterLoad<TakeBlock>()
        .Asks<AskDialog>()
        .Computes<ComputeMultipleRegression>()
        .Writes<WriteMultipleRegressionReport>()
        .Names<ComposeName>();

void RunMultipleRegression(bool fromScript) { RunProcedure(kMultipleRegressionSpec, fromScript); }

bool AskMultipleRegressionVariables(MultipleRegressionParameters& p)
{
    return AskProcedureSettings(kMultipleRegressionSpec, &p, false);
}

void NewMultipleRegressionSavedAnalysis(const MultipleRegressionParameters& p, SavedAnalysis*& item)
{
    item = NewProcedureItem(kMultipleRegressionSpec, &p);
}

void StoreMultipleRegressionSettings(WideSpan title, uint8_t* block, const MultipleRegressionParameters& p)
{
    // The size passed on is fixed, so block must have room for kParameterAreaSize bytes.
    StoreProcedureSettings(kMultipleRegressionSpec, title, block, kParameterAreaSize, &p);
}

HWND RerunMultipleRegression(SavedAnalysis*& item, bool ask) { return RerunProcedure(kMultipleRegressionSpec, item, ask); }

// Ties the saved analysis type to its rerun function, and must have run before an item of this
// type is recalled.
void RegisterMultipleRegression() { RegisterRecallProc(kMultipleRegressionType, RerunMultipleRegression); }
