/*
 * Describes two analyses, two-way analysis of variance and analysis of covariance, as tables that
 * the shared procedure framework runs. Computing, reporting, naming and releasing are the same
 * functions for both, so twoWay and the ids derived from it tell the two apart. No option row
 * stores twoWay, which is why the prepare step and the after-load step both set it. The public
 * functions choose a specification by a flag, by the record or by the type of a saved item, and
 * hand over to the framework.
 */
#include "app/procedures/regression/general_linear_model.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/base/messages.h"
#include "app/document/variables_list.h"
#include "app/framework/analysis_types.h"
#include "app/framework/multi_variables_dialog.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/recall_registry.h"
#include "app/framework/script_arguments.h"
#include "app/framework/script_settings.h"
#include "app/procedures/regression/glm_fit.h"
#include "app/procedures/regression/glm_report.h"
#include "app/statsupport/column_store.h"
#include "lang/regression_ids.h"

namespace {

using P = GeneralLinearModelParameters;
namespace B = GeneralLinearModelBlock;

void Ids(P& p, bool twoWay)
{
    p.twoWay = twoWay ? 1 : 0;
    SetGeneralLinearModelIds(p);
}

void PrepareTwoWay(P& p, ProcedureRoad, int32_t) { Ids(p, true); }

// Only analysis of covariance takes covariates from a script line.
void PrepareAncova(P& p, ProcedureRoad road, int32_t)
{
    Ids(p, false);
    // Slot 0 is left out, since the covariates are numbered from 1 in the record.
    if (road == ProcedureRoad::Script) CopyScriptVariableList(p.covariateNames + 1, kGlmMaxCovariates);
}

// The block keeps names only; the ids come from the type.
void TakeTwoWayBlock(P& p, SavedAnalysis&) { Ids(p, true); }
void TakeAncovaBlock(P& p, SavedAnalysis&) { Ids(p, false); }

bool AskAncovaDialog(P& p, bool)
{
    WideSpan list[kGlmMaxCovariates];
    // The dialog's list counts from 0 and the record's slots from 1, so list[0] is slot 1 and
    // list[23] slot 24. The spans point into the record itself, so the names need no copying back.
    for (int32_t v = 0; v < kGlmMaxCovariates; ++v) list[v] = WideSpan(p.covariateNames[v + 1], kNameCapacity);
    MultiVariablesEntries entries;
    entries.Names[0] = WideSpan(p.factorNames[0], kNameCapacity);
    entries.Names[1] = WideSpan(p.factorNames[1], kNameCapacity);
    entries.LastName = 1;
    entries.Main = WideSpan(p.dependentName, kNameCapacity);
    entries.List = list;
    // LastName and LastListed are highest indexes, not counts: 1 for two factors, 23 for 24
    // covariates.
    entries.LastListed = kGlmMaxCovariates - 1;
    entries.Filter = WideSpan(p.filterText, kNameCapacity);
    entries.Options[1] = p.normalityTest;
    entries.Reals[0] = 0.05;
    entries.Reals[1] = 0.1;
    if (!RunMultiVariablesDialog(kAncovaDialogKind, entries)) return false;
    // The lifecycle writes the remembered test back from the record.
    p.normalityTest = entries.Options[1];
    return true;
}

void ComposeName(const P& p, WideSpan name)
{
    NameString composed;
    ComposeVariablePairTitle(composed, WideView(p.dependentName), false, WideView(p.factorNames[0]), false,
                             WideView(p.factorNames[1]), WideView(p.filterText));
    // The copy is bounded by the smaller of the caller's room and the room of a saved item's name.
    CopyString(WideSpan(name.data(), std::min<uint32_t>(name.capacity(), kSavedAnalysisNameCapacity)),
               WideView(composed));
}

// What the record holds beyond itself; the record is the lifecycle's.
void ReleaseRecords(P& p)
{
    // A design build that stops or runs out of memory frees neither its arrays in the record nor a
    // column store it has opened, so both are given up here.
    FreeGeneralLinearModelArrays(p);
    CloseColumnStore();
}

template <size_t I>
constexpr ProcedureOptionRow CovariateOption()
{
    return OptionAt<&P::covariateNames, I + 1>().Stored(B::FirstCovariate + B::CovariateStride * I);
}

// These rows name dialog slots because the framework's variables dialog serves this analysis. The
// covariate names are stored here too, so both types share one block layout.
template <size_t... I>
constexpr auto TwoWayOptions(std::index_sequence<I...>)
{
    // The 6 counts the fixed rows ahead of the covariates, which makes 30 rows with 24 covariates.
    // A fixed row added without raising it does not compile.
    return std::array<ProcedureOptionRow, sizeof...(I) + 6>{
        Option<&P::dependentName>().Dialog(DialogSlot::Name1).Stored(B::Dependent).Script(ScriptField::Variable1),
        OptionAt<&P::factorNames, 0>().Dialog(DialogSlot::Name2).Stored(B::Factor1).Script(ScriptField::Factor1),
        OptionAt<&P::factorNames, 1>().Dialog(DialogSlot::Name3).Stored(B::Factor2).Script(ScriptField::Factor2),
        Option<&P::filterText>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(ScriptField::Filter1),
        Option<&P::normalityTest>()
            .Dialog(DialogSlot::Option2)
            .Stored(B::NormalityTest)
            .Remembered(ScriptSetting::NormalityTest),
        StoredConstant(BlockField::Byte, B::LayoutMark, 1),
        CovariateOption<I>()...};
}

// No row names a dialog slot, because AskAncovaDialog moves the values between record and dialog
// itself. The offsets are those of the two-way table.
template <size_t... I>
constexpr auto AncovaOptions(std::index_sequence<I...>)
{
    return std::array<ProcedureOptionRow, sizeof...(I) + 6>{
        Option<&P::dependentName>().Stored(B::Dependent).Script(ScriptField::Variable1),
        OptionAt<&P::factorNames, 0>().Stored(B::Factor1).Script(ScriptField::Factor1),
        OptionAt<&P::factorNames, 1>().Stored(B::Factor2).Script(ScriptField::Factor2),
        Option<&P::filterText>().Stored(B::Filter).Script(ScriptField::Filter1),
        Option<&P::normalityTest>().Stored(B::NormalityTest).Remembered(ScriptSetting::NormalityTest),
        StoredConstant(BlockField::Byte, B::LayoutMark, 1),
        CovariateOption<I>()...};
}

// The specifications are given only a pointer and a count, so the tables must live as long as the
// program.
constexpr auto kTwoWayOptions = TwoWayOptions(std::make_index_sequence<kGlmMaxCovariates>{});
constexpr auto kAncovaOptions = AncovaOptions(std::make_index_sequence<kGlmMaxCovariates>{});

} // namespace

// The extern declaration in the header gives this constant external linkage; a constexpr at
// namespace scope would otherwise be local to the file.
constexpr ProcedureSpec kTwoWayAnovaSpec =
    ProcedureSpecOf<GeneralLinearModelParameters>()
        .Type(kTwoWayAnovaType)
        .Dialog(ProcedureDialog::Variables, kTwoWayAnovaDialogKind)
        .Report(kGlmTwoWayReportCode, IDS_TITLE_TWO_WAY_ANOVA, kTwoWayAnovaHelpId)
        .Block(B::Size)
        .Width<&GeneralLinearModelParameters::pageWidth>()
        .ValuesFile<&GeneralLinearModelParameters::linkFilePath>()
        .LinkContext<&GeneralLinearModelParameters::linkContextText>()
        .Options(kTwoWayOptions.data(), static_cast<uint32_t>(kTwoWayOptions.size()))
        .Prepares<PrepareTwoWay>()
        .AfterLoad<TakeTwoWayBlock>()
        .Computes<ComputeGeneralLinearModel>()
        .Writes<WriteGeneralLinearModelReport>()
        .Names<ComposeName>()
        .Releases<ReleaseRecords>();

// Differs from the two-way specification in its ids, option table, prepare and after-load steps,
// and in bringing its own dialog function.
constexpr ProcedureSpec kAncovaSpec =
    ProcedureSpecOf<GeneralLinearModelParameters>()
        .Type(kAncovaType)
        .Dialog(ProcedureDialog::Own, kAncovaDialogKind)
        .Report(kGlmCovarianceReportCode, IDS_TITLE_ANCOVA, kAncovaHelpId)
        .Block(B::Size)
        .Width<&GeneralLinearModelParameters::pageWidth>()
        .ValuesFile<&GeneralLinearModelParameters::linkFilePath>()
        .LinkContext<&GeneralLinearModelParameters::linkContextText>()
        .Options(kAncovaOptions.data(), static_cast<uint32_t>(kAncovaOptions.size()))
        .Prepares<PrepareAncova>()
        .AfterLoad<TakeAncovaBlock>()
        .Asks<AskAncovaDialog>()
        .Computes<ComputeGeneralLinearModel>()
        .Writes<WriteGeneralLinearModelReport>()
        .Names<ComposeName>()
        .Releases<ReleaseRecords>();

namespace {

const ProcedureSpec& SpecOf(bool twoWay) { return twoWay ? kTwoWayAnovaSpec : kAncovaSpec; }

} // namespace

void RunGeneralLinearModel(bool fromScript, bool twoWay) { RunProcedure(SpecOf(twoWay), fromScript); }

void RunTwoWayAnova(bool fromScript) { RunGeneralLinearModel(fromScript, true); }

void RunAncova(bool fromScript) { RunGeneralLinearModel(fromScript, false); }

bool AskGeneralLinearModelVariables(P& p) { return AskProcedureSettings(SpecOf(p.twoWay != 0), &p, false); }

void SetGeneralLinearModelIds(P& p)
{
    if (p.twoWay) {
        p.reportCode = kGlmTwoWayReportCode;
        p.helpId = kTwoWayAnovaHelpId;
        p.titleStringId = IDS_TITLE_TWO_WAY_ANOVA;
    } else {
        p.reportCode = kGlmCovarianceReportCode;
        p.helpId = kAncovaHelpId;
        p.titleStringId = IDS_TITLE_ANCOVA;
    }
}

void CreateGeneralLinearModelItem(const P& p, SavedAnalysis*& item)
{
    item = NewProcedureItem(SpecOf(p.twoWay != 0), &p);
}

void StoreGeneralLinearModelSettings(WideSpan name, uint8_t* block, const P& p)
{
    // The caller's block must hold at least 33,112 bytes, because the size passed on is the
    // constant and is not measured.
    StoreProcedureSettings(SpecOf(p.twoWay != 0), name, block, B::Size, &p);
}

HWND RerunGeneralLinearModel(SavedAnalysis*& item, bool withDialog)
{
    if (item == nullptr) return nullptr;
    // A type other than 400 takes the covariance specification, which is enough while the function
    // is registered for 400 and 395 alone.
    const ProcedureSpec& spec = SpecOf(item->typeId == kTwoWayAnovaType);
    // The options lie at fixed offsets, the layout marker at 33105 being the last, so a shorter
    // block is turned away before the framework gets it.
    if (item->blob == nullptr || item->blobSize < B::Size) {
        BeginProcedureOutcome(spec);
        ShowErrorMessage(nullptr, IDS_GLM_BLOCK_DAMAGED);
        return nullptr;
    }
    return RerunProcedure(spec, item, withDialog);
}

void RegisterGeneralLinearModel()
{
    RegisterRecallProc(kTwoWayAnovaType, RerunGeneralLinearModel);
    RegisterRecallProc(kAncovaType, RerunGeneralLinearModel);
}
