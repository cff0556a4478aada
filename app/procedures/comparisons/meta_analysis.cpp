#include "app/procedures/comparisons/meta_analysis.h"

#include "app/base/number_format.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/formula_compiler.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/procedure_spec.h"
#include "app/procedures/common/factor_groups.h"
#include "app/procedures/comparisons/meta_analysis_binary.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

using R = MetaAnalysisRecord;
using S = ScriptSetting;
namespace B = MetaAnalysisBlob;

// 1.96 as the limits of I-squared are written.
constexpr double kCritical = 1.96;

// A text into code; an empty text is no code. False when the text does
// not compile.
bool CompileText(WideView text, uint8_t* code, uint16_t& length)
{
    length = 0;
    code[0] = 0;
    if (!IsFactorTextUsed(text)) return true;
    return CompileFormula(0, -1, -1, text, code, kFormulaCodeCapacity, length);
}

using KindRoutine = bool (*)(R&);
constexpr KindRoutine kKindRoutines[kMetaKindCount] = {
    ComputeMetaOddsRatio,      ComputeMetaContinuousMeasure, ComputeMetaCorrelation,
    ComputeMetaProportion,     ComputeMetaRelativeRisk,      ComputeMetaRiskDifference,
    ComputeMetaAreaUnderCurve, ComputeMetaGeneric,
};

void ComposeName(const R& r, WideSpan name)
{
    WCHAR title[kNameCapacity] = {};
    ComposeVariableTitle(WideSpan(title), WideView(r.StudyVariable), false, WideView(r.Filter));
    CopyString(name, WideView(title));
}

template <size_t... I>
constexpr auto NameRows(std::index_sequence<I...>)
{
    return std::array<ProcedureOptionRow, sizeof...(I)>{{OptionAt<&R::DataVariables, I>().Stored(
        B::FirstDataVariable + B::NameStride * static_cast<uint32_t>(I))...}};
}

// Names: the study variable and data slots 1..slots, then the filter at
// filterOffset; the kind and the options.
template <size_t Slots>
constexpr ProcedureOptionTable<Slots + 10> MetaOptions(uint32_t filterOffset)
{
    ProcedureOptionTable<Slots + 10> table{};
    table.count = 0;
    table.rows[table.count++] = Option<&R::StudyVariable>().Stored(B::StudyVariable);
    for (const ProcedureOptionRow& row : NameRows(std::make_index_sequence<Slots>()))
        table.rows[table.count++] = row;
    table.rows[table.count++] = Option<&R::Filter>().Stored(filterOffset);
    table.rows[table.count++] = Option<&R::MetaKind>().Stored(B::MetaKind);
    table.rows[table.count++] =
        Option<&R::PooledRowsShown>().Stored(B::PooledRowsShown).Remembered(S::PooledEffects);
    table.rows[table.count++] =
        Option<&R::ShowForestPlot>().Stored(B::ShowForestPlot).Remembered(S::ForestPlot);
    table.rows[table.count++] = Option<&R::MarkerSizeByWeight>()
                                    .Stored(B::MarkerSizeByWeight)
                                    .Remembered(S::ForestMarkerSizeByWeight);
    table.rows[table.count++] =
        Option<&R::PooledAsDiamonds>().Stored(B::PooledAsDiamonds).Remembered(S::ForestDiamonds);
    table.rows[table.count++] = Option<&R::LogEstimates>().Stored(B::LogEstimates);
    table.rows[table.count++] =
        Option<&R::ShowFunnelPlot>().Stored(B::ShowFunnelPlot).Remembered(S::FunnelPlot);
    table.rows[table.count++] = Option<&R::MarkerRandomWeights>()
                                    .Stored(B::MarkerRandomWeights)
                                    .Remembered(S::ForestRandomWeights);
    return table;
}

constexpr auto kOddsRatioOptions = MetaOptions<4>(B::OddsRatioFilter);
constexpr auto kOtherKindOptions = MetaOptions<kMetaDataSlots>(B::Filter);

// The pieces the two descriptors share.
constexpr ProcedureSpec MetaSpecBase()
{
    return ProcedureSpecOf<R>()
        .Type(MetaKindDefaults[0].AnalysisTypeId)
        .Report(kMetaAnalysisReportId, static_cast<uint32_t>(MetaKindDefaults[0].TitleStringId),
                MetaKindDefaults[0].HelpId)
        .Block(kMetaAnalysisBlockSize)
        .Computes<ComputeMetaAnalysis>()
        .Names<ComposeName>();
}

// A copy of the report item as the item of another window.
SavedAnalysis* CopyItemAs(const SavedAnalysis& report, uint16_t kind)
{
    SavedAnalysis* item = NewProcedureAnalysis(report.typeId, report.blobSize);
    if (item == nullptr) return nullptr;
    std::memcpy(item->blob, report.blob, report.blobSize);
    std::memcpy(item->name, report.name, sizeof item->name);
    item->id = report.id;
    item->kind = kind;
    return item;
}

} // namespace

constexpr ProcedureSpec kMetaOddsRatioSpec =
    MetaSpecBase().Options(kOddsRatioOptions.rows, kOddsRatioOptions.count);
constexpr ProcedureSpec kMetaAnalysisSpec =
    MetaSpecBase().Options(kOtherKindOptions.rows, kOtherKindOptions.count);

const ProcedureSpec& MetaAnalysisSpecFor(int32_t kind)
{
    return kind == kMetaOddsRatio ? kMetaOddsRatioSpec : kMetaAnalysisSpec;
}

void ComputeMetaHeterogeneity(R& r)
{
    const double q = r.QStatistic;
    if (!(q > 0.0)) return;
    const double df = r.StudyCount - 1.0;
    const double i2 = 100.0 * (q - df) / q;
    r.ISquared = i2 > 0.0 ? i2 : 0.0;
    // The standard error of ln H. Below Q = df + 1 the published form is the
    // product (1 / (2d)) (1 - 1 / (3 d^2)), d = k - 2; with two studies d
    // is 0 and H has no interval.
    double b = 0.0;
    if (q > df + 1.0) {
        b = 0.5 * (CheckedLn(q) - CheckedLn(df)) /
            (CheckedSqrt(2.0 * q) - CheckedSqrt(2.0 * df - 1.0));
    } else {
        const double d = df - 1.0;
        if (!(d > 0.0)) {
            r.ISquaredLower = r.ISquaredUpper = kMissingReal;
            return;
        }
        b = CheckedSqrt(1.0 / (2.0 * d) * (1.0 - 1.0 / (3.0 * d * d)));
    }
    const double lnH = 0.5 * CheckedLn(q / df);
    const double l = CheckedExp(lnH - kCritical * b);
    const double u = CheckedExp(lnH + kCritical * b);
    const double lower = 100.0 * (l * l - 1.0) / (l * l);
    const double upper = 100.0 * (u * u - 1.0) / (u * u);
    r.ISquaredLower = lower > 0.0 ? lower : 0.0;
    r.ISquaredUpper = upper > 0.0 ? upper : 0.0;
}

bool ComputeMetaAnalysis(R& r)
{
    AddVariableOrFilter(kVariablesList, WideView(r.StudyVariable));
    for (const auto& name : r.DataVariables)
        AddVariableOrFilter(kVariablesList, WideView(name));
    AddVariableOrFilter(kFiltersList, WideView(r.Filter));
    if (!IsFactorTextUsed(WideView(r.StudyVariable))) return false;

    bool compiled = CompileText(WideView(r.StudyVariable), r.StudyCode, r.StudyCodeLength);
    compiled = CompileText(WideView(r.Filter), r.FilterCode, r.FilterCodeLength) && compiled;
    int32_t used = 0;
    for (int32_t s = 0; s < kMetaDataSlots; ++s) {
        if (!IsFactorTextUsed(WideView(r.DataVariables[s]))) {
            r.DataCodeLength[s] = 0;
            r.DataCode[s][0] = 0;
            continue;
        }
        ++used;
        compiled = CompileText(WideView(r.DataVariables[s]), r.DataCode[s], r.DataCodeLength[s]) &&
                   compiled;
    }
    if (used < r.RequiredVariables) return false;

    r.StudyCount = 0;
    r.AxisMaximum = -kMissingReal;
    r.AxisMinimum = kMissingReal;
    r.FixedZ = kMissingReal;
    r.RandomZ = kMissingReal;
    // A text that does not compile reads no rows: no study, nothing pooled.
    if (!compiled) return true;
    if (r.MetaKind < 1 || r.MetaKind > kMetaKindCount) return true;
    if (!kKindRoutines[r.MetaKind - 1](r)) return false;
    ComputeMetaHeterogeneity(r);
    return true;
}

void StoreMetaAnalysisParameters(WideSpan name, uint8_t* block, const R& r)
{
    StoreProcedureSettings(MetaAnalysisSpecFor(r.MetaKind), name, block, kMetaAnalysisBlockSize,
                           &r);
}

void CreateMetaAnalysisSavedItems(const R& r, SavedAnalysis*& report, SavedAnalysis*& forest,
                                  SavedAnalysis*& funnel)
{
    report = forest = funnel = nullptr;
    report = NewProcedureAnalysis(static_cast<uint32_t>(r.AnalysisTypeId), kMetaAnalysisBlockSize);
    if (report == nullptr) return;
    report->kind = 0;
    WCHAR name[kSavedAnalysisNameCapacity] = {};
    StoreMetaAnalysisParameters(WideSpan(name), report->blob, r);
    SetProcedureAnalysisName(*report, WideView(name));
    forest = CopyItemAs(*report, 1);
    if (forest == nullptr) return;
    funnel = CopyItemAs(*report, 2);
}
