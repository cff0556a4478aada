#include "app/procedures/statgraphs/clustered_variables_graph.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/base/text_fields.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/framework/analysis_types.h"
#include "app/framework/multi_variables_dialog.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/recall_registry.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_arguments.h"
#include "app/framework/script_settings.h"
#include "app/framework/short_reports.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/category_elements.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/markers.h"
#include "app/graphs/text_drawing.h"
#include "app/graphs/ticks.h"
#include "app/graphs/xy_frame.h"
#include "app/procedures/common/factor_groups.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/document_ids.h"
#include "lang/framework_ids.h"
#include "lang/statgraphs_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using R = ClusteredMultipleVariablesGraphRecord;
namespace B = ClusteredVariablesBlock;

constexpr int32_t kCategoryLabelColour = 247;
constexpr int32_t kGridStyle = 33, kGridWidth = 34, kGridColour = 32;
constexpr uint8_t kGridBit = 1;
// The series codes of member m are these plus m - 1.
constexpr int32_t kSeriesLineStyle = 900, kSeriesLineColour = 700, kSeriesMarkerSymbol = 500,
                  kSeriesMarkerColour = 600, kSeriesErrorColour = 1100;
constexpr int32_t kJoinWidthCode = 202, kLevelWidthCode = 203, kSeriesPenKind = 3;
constexpr int32_t kDefaultErrorColour = 15;
constexpr int32_t kCaseLineStyle = 178, kCaseLineWidth = 179, kCaseLineColour = -177;
constexpr int32_t kGroupDecimals = 2;

R& Of(void* record) { return *static_cast<R*>(record); }

uint16_t StyleOf(const R& r) { return static_cast<uint16_t>(r.style & 0xFFFF); }

bool IsMissing(double v) { return v == kMissingReal || !std::isfinite(v); }

ClusteredVariablesAllocator g_allocate = std::calloc;

template <typename T>
T* TakeArray(size_t count)
{
    return static_cast<T*>(g_allocate(count, sizeof(T)));
}

ClusteredVariablesPaintCounts g_lastPaint = {};

// The arrays of a variable the compute fills: with boxes or points the
// rows too; with case lines the values keep the missing ones.
bool KeepsValues(uint16_t style) { return KeepsCategoryValues(style, StyleCaseLines); }
bool KeepsRows(uint16_t style) { return (style & (StyleBoxWhisker | StyleDataPoints)) != 0; }

// --- settings ---

void StartRecord(R& r, ProcedureRoad road, int32_t)
{
    r.popupRow = 0;
    if (road == ProcedureRoad::Rerun) return;
    const auto read = [](ScriptSetting s) { return static_cast<int32_t>(ReadScriptSetting(s)); };
    r.style = static_cast<uint16_t>(static_cast<uint32_t>(ReadScriptSetting(ScriptSetting::MultipleGraphStyle)) & 0xFFFF);
    r.centreStatistic = read(ScriptSetting::MultipleGraphCentre);
    r.errorBarKind = read(ScriptSetting::MultipleGraphErrorBars);
    r.completeCases = read(ScriptSetting::MultipleVariablesCompleteCases) != 0 ? 1 : 0;
    r.groupsOnAxis = read(ScriptSetting::MultipleVariablesClusterLayout) != 0 ? 1 : 0;
    if (road != ProcedureRoad::Script) return;
    // Each name the script gives goes to its own slot; the reading packs
    // them.
    WCHAR names[kClusteredVariablesSlots][kNameCapacity] = {};
    CopyScriptVariableList(names, kClusteredVariablesSlots);
    for (int32_t i = 0; i < kClusteredVariablesSlots; ++i) CopyString(WideSpan(r.variables[i]), WideView(names[i]));
    if (const ScriptArguments* arguments = CurrentScriptArguments()) r.notched = arguments->Notched ? 1 : 0;
}

bool AskStep(R& r, bool) { return AskClusteredMultipleVariablesGraphVariables(r); }

void ReadOldName(const SavedAnalysis& item, uint32_t offset, WCHAR* out)
{
    std::memset(out, 0, sizeof(WCHAR) * kNameCapacity);
    for (uint32_t i = 0; i < kNameLength; ++i) {
        WCHAR c = 0;
        std::memcpy(&c, item.blob + offset + 2 * i, sizeof c);
        out[i] = c;
        if (c == 0) break;
    }
}

// A stored block is outside input: a layout version other than 0 reads as
// the current one, a kind past the list draws no error bar, a centre other
// than the mean is the median, a flag byte not 0 is set. Layout 0 keeps
// six names, the filter and the grouping variable elsewhere.
void CheckStoredSettings(R& r, SavedAnalysis& item)
{
    if (item.blob && item.blobSize > B::LayoutVersion && item.blob[B::LayoutVersion] == 0) {
        for (WCHAR(&name)[kNameCapacity] : r.variables) std::memset(name, 0, sizeof name);
        for (int32_t i = 0; i < B::OldVariables; ++i)
            ReadOldName(item, B::NameStride * static_cast<uint32_t>(i), r.variables[i]);
        ReadOldName(item, B::OldFilter, r.filter);
        ReadOldName(item, B::OldGrouping, r.grouping);
    }
    if (r.errorBarKind < ErrorBarNone || r.errorBarKind > ErrorBarSpread5) r.errorBarKind = ErrorBarNone;
    if (r.centreStatistic != CentreMean) r.centreStatistic = CentreMedian;
    r.logarithmic = r.logarithmic ? 1 : 0;
    r.completeCases = r.completeCases ? 1 : 0;
    r.groupsOnAxis = r.groupsOnAxis ? 1 : 0;
    r.style = static_cast<uint16_t>(r.style & 0xFFFF);
    r.notched = (r.style & StyleNotchedBox) ? 1 : 0;
}

void ComposeName(const R& r, WideSpan name)
{
    ComposeVariablesGraphName(r.variables, kClusteredVariablesSlots, WideView(r.filter), r.logarithmic != 0, name);
}

void ReleaseArrays(R& r)
{
    FreeClusterGroupArrays(r);
    for (VariableBlock& b : r.blocks) {
        std::free(b.values);
        b.values = nullptr;
    }
    r.popupWindow = nullptr;
}

bool ComputeStep(R& r) { return ComputeClusteredMultipleVariablesGraph(r); }

template <size_t... I>
constexpr std::array<ProcedureOptionRow, 10 + sizeof...(I)> MakeOptions(std::index_sequence<I...>)
{
    return {{
        Option<&R::filter>().Stored(B::Filter).Script(ScriptField::Filter1),
        Option<&R::grouping>().Stored(B::Grouping).Script(ScriptField::Factor1),
        Option<&R::style>().StoredAs(BlockField::Int16, B::Style),
        Option<&R::centreStatistic>().Stored(B::Centre),
        Option<&R::errorBarKind>().Stored(B::ErrorBars),
        Option<&R::logarithmic>().Stored(B::Logarithmic).Script(ScriptField::LogX),
        Option<&R::completeCases>().Stored(B::CompleteCases),
        Option<&R::groupsOnAxis>().Stored(B::GroupsOnAxis),
        StoredConstant(BlockField::Byte, B::LayoutVersion, 1),
        Option<&R::notched>(),
        OptionAt<&R::variables, I>().Stored(B::VariableBase + B::NameStride * static_cast<uint32_t>(I + 1))...,
    }};
}
constexpr auto kOptions = MakeOptions(std::make_index_sequence<kClusteredVariablesSlots>());

// --- reading ---

void WriteNoData(const R& r)
{
    // The last row says whether only complete cases were read, as the
    // multiple variables graph's does.
    WCHAR flag[16] = {};
    LoadUiString(r.completeCases ? IDS_MULTIPLE_VARIABLES_COMPLETE_YES : IDS_MULTIPLE_VARIABLES_COMPLETE_NO,
                 WideSpan(flag, 15));
    WriteNoDataModelReport(kClusteredVariablesGraphTypeCode, IDS_CLUSTERED_VARIABLES_TITLE, 0, false, ShortReportRow{},
                           r.variables, kClusteredVariablesSlots - 1, IDS_NO_DATA_VARIABLE, ShortReportRow{},
                           ShortReportRow{WideView(r.grouping), IDS_LABEL_GROUPING_VARIABLE},
                           ShortReportRow{WideView(r.filter), IDS_NO_DATA_FILTER},
                           ShortReportRow{WideView(flag), IDS_MULTIPLE_VARIABLES_COMPLETE_CASES});
}

// Slots 1..k hold the names in the order given, the rest empty.
void PackVariableNames(R& r)
{
    int32_t k = 0;
    for (int32_t i = 0; i < kClusteredVariablesSlots; ++i) {
        if (r.variables[i][0] == 0) continue;
        if (i != k) {
            std::memcpy(r.variables[k], r.variables[i], sizeof r.variables[i]);
            std::memset(r.variables[i], 0, sizeof r.variables[i]);
        }
        ++k;
    }
}

struct RowSources {
    FactorExpression filter, grouping;
    std::unique_ptr<FactorExpression> slots[kClusteredVariablesSlots];
    const ListEntry* groupingEntry = nullptr;
};

// The group of a row: 0 to skip it (no number and an empty text).
int32_t GroupOfRow(R& r, RowSources& s, uint32_t i, int32_t& counter)
{
    WCHAR text[kNameCapacity] = {};
    double key = 0.0;
    const bool numeric = s.grouping.rows.Number(i, key, WideSpan(text, kNameCapacity));
    if (!numeric) {
        text[kNameLength] = 0;
        TrimSpaces(WideSpan(text, kNameCapacity));
        if (text[0] == 0) return -1;
    }
    return FindOrAddClusterGroup(r, s.groupingEntry, numeric, WideView(text), key, counter);
}

ClusteredVariablesReadResult ReadRow(R& r, RowSources& s, uint32_t i, int32_t row, int32_t& counter)
{
    if (!s.filter.rows.Condition(i)) return ClusteredVariablesRead;
    const int32_t g = GroupOfRow(r, s, i, counter);
    if (g < 0) return ClusteredVariablesRead;
    if (g == 0) {
        ShowOutOfMemoryError(LongOperationWindow);
        return ClusteredVariablesNoMemory;
    }
    if (g > kClusteredVariablesMaxGroups) {
        WriteMessageReport(kClusteredVariablesGraphTypeCode, IDS_CLUSTERED_VARIABLES_TITLE,
                           IDS_CLUSTERED_VARIABLES_GROUP_LIMIT, WideView(r.grouping), kClusteredVariablesMaxGroups);
        return ClusteredVariablesTooManyGroups;
    }
    double values[kClusteredVariablesSlots];
    bool complete = true;
    WCHAR text[kNameCapacity] = {};
    for (int32_t k = 0; k < r.variableCount; ++k) {
        double x = 0.0;
        if (!s.slots[k] || !s.slots[k]->rows.Number(i, x, WideSpan(text, kNameCapacity)) || !std::isfinite(x))
            x = kMissingReal;
        values[k] = x;
        if (x == kMissingReal) complete = false;
    }
    const bool caseLines = (StyleOf(r) & StyleCaseLines) != 0;
    for (int32_t k = 0; k < r.variableCount; ++k) {
        double v = values[k];
        if (!caseLines && ((r.completeCases && !complete) || v == kMissingReal)) continue;
        VariableBlock& b = r.blocks[k];
        if (v != kMissingReal) {
            if (r.logarithmic && !TakeLogarithmOfReadValue(v, kClusteredVariablesGraphTypeCode,
                                                           IDS_CLUSTERED_VARIABLES_TITLE, WideView(r.variables[k]), row))
                return ClusteredVariablesInvalidLogarithm;
            r.dataMinimum = std::fmin(r.dataMinimum, v);
            r.dataMaximum = std::fmax(r.dataMaximum, v);
        }
        const int32_t n = ++b.n;
        ++b.cellCases[g];
        GetWorkVector(k + 1)[n] = v;
        b.groupNumbers[n] = static_cast<uint8_t>(g);
        if (b.rows) b.rows[n] = row;
    }
    return ClusteredVariablesRead;
}

} // namespace

void SetClusteredVariablesAllocator(ClusteredVariablesAllocator allocator)
{
    g_allocate = allocator ? allocator : std::calloc;
}

int32_t FindOrAddClusterGroup(R& r, const ListEntry* entry, bool isNumber, WideView text, double number,
                              int32_t& counter)
{
    return FindOrAddComparisonCategory(r.groups, kClusteredVariablesMaxGroups, entry, isNumber, text,
                                       isNumber ? number : kMissingReal, counter);
}

ClusteredVariablesReadResult ReadClusteredMultipleVariablesGraphData(R& r)
{
    r.rowCount = std::min<int32_t>(LastUsedRow, kWorkRows - 2);
    r.variableCount = 0;
    FreeClusterGroupArrays(r);
    PackVariableNames(r);
    const uint16_t style = StyleOf(r);
    for (int32_t i = 0; i < kClusteredVariablesSlots; ++i) {
        VariableBlock& b = r.blocks[i];
        std::free(b.values);
        b = VariableBlock{};
        if (r.variables[i][0] != 0) ++r.variableCount;
    }
    r.dataMinimum = kMissingReal;
    r.dataMaximum = -kMissingReal;
    AddVariableOrFilter(kVariablesList, WideView(r.grouping));
    AddVariableOrFilter(kFiltersList, WideView(r.filter));
    if (r.variableCount == 0) return ClusteredVariablesNoData;
    auto sources = std::make_unique<RowSources>();
    const size_t room = static_cast<size_t>(r.rowCount) + 2;
    for (int32_t i = 0; i < r.variableCount; ++i) {
        VariableBlock& b = r.blocks[i];
        AddVariableOrFilter(kVariablesList, WideView(r.variables[i]));
        b.used = 1;
        // Without the group numbers nothing can be drawn; without the rows
        // the pop-up offers nothing for the variable.
        b.groupNumbers = TakeArray<uint8_t>(room);
        if (!b.groupNumbers) {
            ShowOutOfMemoryError(LongOperationWindow);
            return ClusteredVariablesNoMemory;
        }
        if (KeepsRows(style)) b.rows = TakeArray<int32_t>(room);
        sources->slots[i] = std::make_unique<FactorExpression>();
        // A text that does not compile reads no value.
        if (!IsFactorTextUsed(WideView(r.variables[i])) ||
            !CompileFactorExpression(WideView(r.variables[i]), *sources->slots[i]))
            sources->slots[i].reset();
    }
    if (!IsFactorTextUsed(WideView(r.grouping)) || !CompileFactorExpression(WideView(r.grouping), sources->grouping) ||
        !CompileFactorExpression(WideView(r.filter), sources->filter))
        return ClusteredVariablesNoData;
    sources->groupingEntry = FindVariable(WideView(r.grouping));
    int32_t counter = 0;
    for (int32_t first = 1; first <= r.rowCount; first += static_cast<int32_t>(kRowBlockSize)) {
        const uint32_t count = static_cast<uint32_t>(std::min<int64_t>(kRowBlockSize, int64_t{r.rowCount} - first + 1));
        sources->filter.rows.Read(first, count);
        sources->grouping.rows.Read(first, count);
        for (int32_t k = 0; k < r.variableCount; ++k)
            if (sources->slots[k]) sources->slots[k]->rows.Read(first, count);
        for (uint32_t i = 0; i < count; ++i) {
            if (PollThrottleStep()) return ClusteredVariablesStopped;
            const ClusteredVariablesReadResult result =
                ReadRow(r, *sources, i, first + static_cast<int32_t>(i), counter);
            if (result != ClusteredVariablesRead) return result;
        }
    }
    r.groupCount = counter;
    return r.dataMinimum == kMissingReal ? ClusteredVariablesNoData : ClusteredVariablesRead;
}

namespace {

// The values of vector v (and the rows) placed cell by cell in the order of
// the group numbers, keeping the reading order within each cell; each
// cell's start set.
void PlaceByGroup(VariableBlock& b, int32_t v, int32_t groupCount)
{
    int32_t next[kClusteredVariablesMaxGroups + 2] = {};
    int32_t offset = 0;
    for (int32_t g = 1; g <= groupCount; ++g) {
        b.cells[g].start = offset;
        next[g] = offset;
        offset += b.cellCases[g];
    }
    double* read = GetWorkVector(v);
    double* placed = GetWorkVector(kClusteredVariablesCellVector);
    for (int32_t k = 1; k <= b.n; ++k) {
        const int32_t at = ++next[b.groupNumbers[k]];
        placed[at] = read[k];
        if (b.rows) WorkRowNumbers[at] = b.rows[k];
    }
    std::memcpy(read + 1, placed + 1, sizeof(double) * static_cast<size_t>(b.n));
    if (b.rows) std::memcpy(b.rows + 1, WorkRowNumbers + 1, sizeof(int32_t) * static_cast<size_t>(b.n));
}

// One cell's figures from its values sorted in vector 29; without case
// lines the sorted values (and their rows) go back into the variable's
// place, with them the variable keeps its case order.
bool ComputeCell(R& r, VariableBlock& b, int32_t v, int32_t g, const CategoryStatisticsOptions& options)
{
    GroupStatistics& s = b.cells[g];
    const int32_t start = s.start, cases = b.cellCases[g];
    double* values = GetWorkVector(v);
    double* one = GetWorkVector(kClusteredVariablesCellVector);
    const bool caseLines = (StyleOf(r) & StyleCaseLines) != 0;
    int32_t n = 0;
    if (caseLines) {
        for (int32_t k = 1; k <= cases; ++k)
            if (values[start + k] != kMissingReal) one[++n] = values[start + k];
        if (n > 0 && !SortWorkVectorValuesOnly(kClusteredVariablesCellVector, n)) return false;
    } else {
        n = cases;
        for (int32_t k = 1; k <= n; ++k) {
            one[k] = values[start + k];
            WorkRowNumbers[k] = b.rows ? b.rows[start + k] : 0;
        }
        if (!SortWorkVector(kClusteredVariablesCellVector, n)) return false;
        for (int32_t k = 1; k <= n; ++k) {
            values[start + k] = one[k];
            if (b.rows) b.rows[start + k] = WorkRowNumbers[k];
        }
    }
    if (n < 1) {
        s = GroupStatistics{};
        s.start = start;
        s.centre = s.errorLow = s.errorHigh = kMissingReal;
        return true;
    }
    return ComputeCategoryStatistics(kClusteredVariablesCellVector, n, options, s, r.displayMinimum,
                                     r.displayMaximum);
}

// A group met only in rows that gave no value (complete cases, a missing
// value in every variable) is dropped: no empty cluster and no legend
// entry. The later groups move down, their numbers in the arrays with them.
void DropGroupsWithoutValues(R& r)
{
    uint8_t remap[kClusteredVariablesMaxGroups + 1] = {};
    int32_t kept = 0;
    for (int32_t g = 1; g <= r.groupCount; ++g) {
        bool any = false;
        for (int32_t i = 0; i < r.variableCount && !any; ++i) any = r.blocks[i].cellCases[g] > 0;
        if (!any) {
            FreeComparisonCategory(r.groups[g]);
            continue;
        }
        remap[g] = static_cast<uint8_t>(++kept);
        if (kept == g) continue;
        r.groups[kept] = r.groups[g];
        r.groups[g] = nullptr;
        for (VariableBlock& b : r.blocks) {
            b.cells[kept] = b.cells[g];
            b.cellCases[kept] = b.cellCases[g];
            b.cellCases[g] = 0;
        }
    }
    if (kept == r.groupCount) return;
    r.groupCount = kept;
    for (int32_t i = 0; i < r.variableCount; ++i) {
        VariableBlock& b = r.blocks[i];
        for (int32_t k = 1; k <= b.n; ++k) b.groupNumbers[k] = remap[b.groupNumbers[k]];
    }
}

// The module's record for the group order (the sort's comparison reads it).
R* g_ordering = nullptr;

} // namespace

bool ComputeClusteredMultipleVariablesGraph(R& r)
{
    BeginLongOperation(-1, true);
    r.style = NormaliseGraphStyle(StyleOf(r), r.notched);
    if (r.centreStatistic != CentreMean) r.centreStatistic = CentreMedian;
    if (r.errorBarKind < ErrorBarNone || r.errorBarKind > ErrorBarSpread5) r.errorBarKind = ErrorBarNone;
    ReleaseArrays(r);
    const ClusteredVariablesReadResult read = ReadClusteredMultipleVariablesGraphData(r);
    if (read == ClusteredVariablesNoData) WriteNoData(r);
    if (read != ClusteredVariablesRead) return false;
    r.dataStamp = TakeDataStamp();
    DropGroupsWithoutValues(r);
    FixAxisRange(r.dataMinimum, r.dataMaximum);
    const uint16_t style = StyleOf(r);
    StartDisplayRange(KeepsValues(style), r.dataMinimum, r.dataMaximum, r.displayMinimum, r.displayMaximum);
    const CategoryStatisticsOptions options{style, r.centreStatistic, r.errorBarKind, r.notched != 0};
    for (int32_t i = 0; i < r.variableCount; ++i) {
        VariableBlock& b = r.blocks[i];
        if (b.n < 1) continue;
        if (PollThrottleStep()) return false;
        PlaceByGroup(b, i + 1, r.groupCount);
        for (int32_t g = 1; g <= r.groupCount; ++g)
            if (b.cellCases[g] > 0 && !ComputeCell(r, b, i + 1, g, options)) return false;
    }
    if (KeepsValues(style))
        for (int32_t i = 0; i < r.variableCount; ++i) {
            VariableBlock& b = r.blocks[i];
            if (b.n < 1) continue;
            b.values = TakeArray<double>(static_cast<size_t>(b.n) + 1);
            if (!b.values) {
                ShowOutOfMemoryError(nullptr);
                return false;
            }
            CopyWorkVectorOut(i + 1, b.values, b.n);
        }
    if (r.displayMinimum > r.displayMaximum) r.displayMinimum = r.displayMaximum = 0;
    FixAxisRange(r.displayMinimum, r.displayMaximum);
    g_ordering = &r;
    const bool ordered = HeapSortIndexed(static_cast<uint32_t>(r.groupCount), ClusterGroupLess, SwapClusterGroups, &r);
    g_ordering = nullptr;
    return ordered && !PollThrottleStep();
}

bool ClusterGroupLess(void* context, uint32_t i, uint32_t j)
{
    const R& r = context ? Of(context) : *g_ordering;
    return ComparisonCategoryAscending(*r.groups[i], *r.groups[j]);
}

void SwapClusterGroups(void* context, uint32_t i, uint32_t j)
{
    R& r = context ? Of(context) : *g_ordering;
    std::swap(r.groups[i], r.groups[j]);
    for (VariableBlock& b : r.blocks) {
        std::swap(b.cells[i], b.cells[j]);
        std::swap(b.cellCases[i], b.cellCases[j]);
    }
}

void FreeClusterGroupArrays(R& r)
{
    for (VariableBlock& b : r.blocks) {
        std::free(b.rows);
        std::free(b.groupNumbers);
        b.rows = nullptr;
        b.groupNumbers = nullptr;
    }
    for (ClusterGroup*& g : r.groups) FreeComparisonCategory(g);
    r.groupCount = 0;
}

// --- layout ---

ClusterLayout ComputeClusterLayout(int32_t plotWidth, int32_t minimumGap, int32_t categories, int32_t members)
{
    ClusterLayout l{};
    const int32_t k = std::max(1, categories), m = std::max(1, members);
    const int32_t u = std::max(2, categories) * std::max(2, members) * 3 / 2;
    l.gap = std::max(plotWidth / std::min(64, u), minimumGap);
    l.categoryWidth = static_cast<int32_t>((int64_t{plotWidth} - int64_t{l.gap} * (k + 1)) / k);
    l.innerGap = 0;
    l.elementWidth = l.categoryWidth / m;
    return l;
}

int32_t ClusterElementCentre(const ClusterLayout& l, int32_t plotLeft, int32_t k, int32_t m)
{
    const int64_t start = int64_t{plotLeft} + l.gap + int64_t{k - 1} * (l.categoryWidth + l.gap);
    return ClampDeviceUnits(start + int64_t{m - 1} * l.elementWidth + l.elementWidth / 2);
}

int32_t ClusterLinePointX(int32_t plotLeft, int32_t plotRight, int32_t categories, int32_t members, int32_t spacing,
                          int32_t k, int32_t m)
{
    const int32_t w = (plotRight - plotLeft) / std::max(1, categories);
    const int64_t centre = int64_t{plotLeft} + int64_t{k - 1} * w + w / 2;
    return ClampDeviceUnits(centre + (int64_t{2 * m - 1 - members} * spacing) / 2);
}

uint8_t ClusteredVariablesLegendSymbolKind(uint16_t style)
{
    // The first row the style matches.
    static constexpr struct {
        uint16_t bits;
        uint8_t kind;
    } kRows[] = {
        {StyleNotchedBox, kInfoBoxLine},      {StyleBar, kInfoBoxBar},        {StyleLine, kInfoBoxLineWithMarkers},
        {StyleDataPoints, kInfoBoxMarker},    {StyleCaseLines, kInfoBoxMarker},
    };
    uint8_t kind = kInfoBoxNoSymbol;
    if (style & StyleBoxWhisker) {
        kind = (style & StyleDataPoints) ? kInfoBoxSeriesLineWithMarker : kInfoBoxSeriesLine;
    } else {
        for (const auto& row : kRows)
            if (style & row.bits) {
                kind = row.kind;
                break;
            }
        if (kind == kInfoBoxNoSymbol && style == StyleCentreMarker) kind = kInfoBoxCategoryMarker;
        if (kind == kInfoBoxNoSymbol && (style & StyleLevelLine)) kind = kInfoBoxLine;
    }
    if (kind == kInfoBoxLine && (style & (StyleDataPoints | StyleCentreMarker | StyleCaseLines)))
        kind = kInfoBoxLineWithMarkers;
    if (kind == kInfoBoxLineWithMarkers && !(style & (StyleDataPoints | StyleLine | StyleCaseLines)))
        kind = kInfoBoxLineWithCategoryMarkers;
    if (kind == kInfoBoxNoSymbol) kind = kInfoBoxLine;
    return kind;
}

void GetClusterGroupLabel(const ClusterGroup& group, WideSpan out)
{
    if (group.label) {
        CopyString(out, WideView(group.label));
        return;
    }
    if (group.text) {
        CopyString(out, WideView(group.text));
        return;
    }
    FormatReal(2, group.number, kGroupDecimals, out);
    TrimTrailingZeros(out);
}

int32_t ClusteredVariablesLegend(const R& r, InfoBoxLabel* texts)
{
    for (int32_t i = 0; i <= kClusteredVariablesMaxGroups; ++i) texts[i][0] = 0;
    if (r.groupsOnAxis) {
        for (int32_t v = 1; v <= r.variableCount; ++v)
            GetVariableOrFilterLabel(kVariablesList, true, WideView(r.variables[v - 1]),
                                     WideSpan(texts[v], kInfoBoxLabelCapacity - 1));
        return r.variableCount;
    }
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.grouping), WideSpan(texts[0], kInfoBoxLabelCapacity - 1));
    for (int32_t g = 1; g <= r.groupCount; ++g)
        GetClusterGroupLabel(*r.groups[g], WideSpan(texts[g], kInfoBoxLabelCapacity - 1));
    return r.groupCount;
}

ClusteredVariablesPaintCounts LastClusteredVariablesPaint() { return g_lastPaint; }

// --- the window ---

namespace {

int32_t Categories(const R& r) { return r.groupsOnAxis ? r.groupCount : r.variableCount; }
int32_t Members(const R& r) { return r.groupsOnAxis ? r.variableCount : r.groupCount; }

// The variable slot (0-based) and group entry of member m in category k.
struct CellAt {
    int32_t slot;
    int32_t group;
};
CellAt CellOf(const R& r, int32_t k, int32_t m)
{
    return r.groupsOnAxis ? CellAt{m - 1, k} : CellAt{k - 1, m};
}

const GroupStatistics* CellWithData(const R& r, int32_t k, int32_t m)
{
    const CellAt at = CellOf(r, k, m);
    const VariableBlock& b = r.blocks[at.slot];
    if (!b.used || b.cellCases[at.group] < 1) return nullptr;
    return &b.cells[at.group];
}

void CategoryLabel(const R& r, int32_t k, WideSpan out)
{
    CopyString(out, WideView());
    if (r.groupsOnAxis)
        GetClusterGroupLabel(*r.groups[k], out);
    else
        GetVariableOrFilterLabel(kVariablesList, true, WideView(r.variables[k - 1]), out);
}

int32_t ValueY(const DrawContext* context, const GraphRecord& g, double v) { return CategoryValueY(context, g, v); }

// The label of each category centred under its tick; one that would
// overlap the previous drawn label is left out, except in an export.
void DrawCategoryTicksAndLabels(DrawContext* context, const GraphRecord& g, const R& r,
                                const std::vector<int32_t>& centres, bool clusterLayout)
{
    const bool every = IsExportOutput(context);
    const bool rotated = HasVerticalCategoryLabels(g);
    const int32_t average = std::max(1, GetAverageCharWidth(context));
    int32_t previousRight = 0;
    WCHAR text[kNameCapacity] = {};
    for (int32_t k = 1; k <= Categories(r); ++k) {
        const int32_t c = centres[static_cast<size_t>(k)];
        DrawXAxisTick(context, g, c);
        CategoryLabel(r, k, WideSpan(text, kNameCapacity - 1));
        const int32_t length = static_cast<int32_t>(WideView(text).view().size());
        int32_t right = previousRight;
        if (!FitsAfterPreviousLabel(c, length, average, right) && !every) continue;
        previousRight = rotated ? ((clusterLayout && r.groupsOnAxis) ? 0 : INT32_MIN)
                                : ClampDeviceUnits(c - int64_t{length} * average / 2 + int64_t{length} * average);
        DrawTextAt(context, kTextAlignCentre, c, context->tickLabelLine, WideView(text), kCategoryLabelColour);
    }
}

void DrawClusterErrorBar(DrawContext* context, const GraphRecord& g, int32_t x, int32_t capHalfWidth,
                         const GroupStatistics& s, int32_t colour)
{
    if (IsMissing(s.errorLow) || IsMissing(s.errorHigh) || IsMissing(s.centre)) return;
    DrawErrorBar(context, x, ValueY(context, g, s.centre), ValueY(context, g, s.errorLow),
                 ValueY(context, g, s.errorHigh), capHalfWidth, colour, 0);
}

// One line per member joining its cells' centre values across the
// categories (a cell without a value breaks it), then the markers of all
// members on top. Groups across the variables, or variables across the
// groups.
void DrawCentreLines(DrawContext* context, const GraphRecord& g, const R& r, int32_t spacing)
{
    const int32_t K = Categories(r), L = Members(r);
    const int32_t left = context->clipLeft, right = context->clipRight;
    for (int32_t m = 1; m <= L; ++m) {
        SetSeriesPen(context, kSeriesPenKind, kSeriesLineStyle + m - 1, kJoinWidthCode);
        bool has = false;
        int32_t px = 0, py = 0;
        for (int32_t k = 1; k <= K; ++k) {
            const GroupStatistics* s = CellWithData(r, k, m);
            if (!s || s->n < 1 || IsMissing(s->centre)) {
                has = false;
                continue;
            }
            const int32_t x = ClusterLinePointX(left, right, K, L, spacing, k, m), y = ValueY(context, g, s->centre);
            if (has) DrawLine(context, px, py, x, y, kSeriesLineColour + m - 1);
            has = true;
            px = x;
            py = y;
        }
    }
}

void DrawLineMarkers(DrawContext* context, const GraphRecord& g, const R& r, int32_t spacing)
{
    const int32_t K = Categories(r), L = Members(r);
    for (int32_t m = 1; m <= L; ++m)
        for (int32_t k = 1; k <= K; ++k)
            if (const GroupStatistics* s = CellWithData(r, k, m); s && s->n > 0 && !IsMissing(s->centre))
                DrawMarker(context, ClusterLinePointX(context->clipLeft, context->clipRight, K, L, spacing, k, m),
                           ValueY(context, g, s->centre), kSeriesMarkerSymbol + m - 1, kSeriesMarkerColour + m - 1);
}

void DrawLinesLayout(DrawContext* context, GraphRecord& g, const R& r, int32_t spacing)
{
    const int32_t K = Categories(r), L = Members(r);
    const int32_t left = context->clipLeft;
    const int32_t w = (context->clipRight - left) / std::max(1, K);
    std::vector<int32_t> centres(static_cast<size_t>(K) + 1, 0);
    for (int32_t k = 1; k <= K; ++k) centres[static_cast<size_t>(k)] = left + (k - 1) * w + w / 2;
    if (GraphStyleTable(g)[1] & kGridBit)
        for (int32_t k = 1; k <= K; ++k) {
            SetElementPen(context, kGridStyle, kGridWidth);
            DrawLine(context, centres[static_cast<size_t>(k)], context->clipBottom - 1,
                     centres[static_cast<size_t>(k)], context->clipTop + 1, kGridColour);
        }
    DrawCategoryTicksAndLabels(context, g, r, centres, false);
    if (r.errorBarKind > 0) {
        // The error bars take their series' line colour.
        for (int32_t m = 1; m <= L; ++m) {
            const size_t to = static_cast<size_t>(kSeriesErrorColour + m - 2),
                         from = static_cast<size_t>(kSeriesLineColour + m - 2);
            GraphStyleTable(g)[to] = GraphStyleTable(g)[from];
            context->styleTable[to] = context->styleTable[from];
        }
        for (int32_t k = 1; k <= K; ++k)
            for (int32_t m = 1; m <= L; ++m)
                if (const GroupStatistics* s = CellWithData(r, k, m); s && s->n > 0)
                    DrawClusterErrorBar(context, g,
                                        ClusterLinePointX(left, context->clipRight, K, L, spacing, k, m), w / 6, *s,
                                        kSeriesErrorColour + m - 1);
    }
    DrawCentreLines(context, g, r, spacing);
    DrawLineMarkers(context, g, r, spacing);
}

// The case lines of one group: each case a polyline across the variables
// (a missing value leaves out the two segments that touch it), each
// variable's markers on top of the lines that meet them.
void DrawCaseMarkers(DrawContext* context, const GraphRecord& g, const VariableBlock& b, int32_t e, int32_t start,
                     int32_t count, int32_t series)
{
    if (!b.values) return;
    for (int32_t k = 1; k <= count; ++k) {
        const double v = b.values[start + k];
        if (v == kMissingReal) continue;
        DrawMarker(context, e, ValueY(context, g, v), kSeriesMarkerSymbol + series, kSeriesMarkerColour + series);
        ++g_lastPaint.caseMarkers;
    }
}

struct CaseLineMember {
    const VariableBlock* block = nullptr;
    int32_t x = 0, start = 0, series = 0;
};

void DrawCaseLineSegments(DrawContext* context, const GraphRecord& g, const CaseLineMember& previous,
                          const VariableBlock& b, int32_t e, int32_t start, int32_t count)
{
    if (!previous.block->values || !b.values) return;
    SetElementPen(context, kCaseLineStyle, kCaseLineWidth);
    for (int32_t k = 1; k <= count; ++k) {
        const double v0 = previous.block->values[previous.start + k], v1 = b.values[start + k];
        if (v0 == kMissingReal || v1 == kMissingReal) continue;
        DrawLine(context, previous.x, ValueY(context, g, v0), e, ValueY(context, g, v1), kCaseLineColour);
        ++g_lastPaint.caseSegments;
    }
}

void DrawClusterCaseLines(DrawContext* context, const GraphRecord& g, const R& r, int32_t group, int32_t m,
                          int32_t e, CaseLineMember& previous)
{
    const VariableBlock& b = r.blocks[m - 1];
    const int32_t start = b.cells[group].start, count = b.cellCases[group];
    if (m > 1 && previous.block) {
        DrawCaseLineSegments(context, g, previous, b, e, start, count);
        DrawCaseMarkers(context, g, *previous.block, previous.x, previous.start, count, previous.series);
    }
    previous = CaseLineMember{&b, e, start, m - 1};
    if (m == r.variableCount) DrawCaseMarkers(context, g, b, e, start, count, m - 1);
}

void DrawClusterCell(DrawContext* context, const GraphRecord& g, const R& r, const VariableBlock& b,
                     const GroupStatistics& s, int32_t e, int32_t ew, int32_t series)
{
    const uint16_t style = StyleOf(r);
    const bool centre = s.n > 0 && !IsMissing(s.centre);
    if ((style & StyleBar) && centre) {
        DrawBoxOrBar(context, g, 1, e, ew, s.centre, series);
        ++g_lastPaint.bars;
    } else if ((style & StyleLevelLine) && centre) {
        SetSeriesPen(context, kSeriesPenKind, kSeriesLineStyle + series, kLevelWidthCode);
        DrawHorizontalTick(context, e, ValueY(context, g, s.centre), (ew - ScaleMarkerSize(context, 2)) / 2,
                           kSeriesLineColour + series);
    }
    if ((style & StyleBoxWhisker) && s.n > 0)
        DrawBoxWhiskerElement(context, g, e, ew, r.notched != 0, s.lowerWhisker, s.upperWhisker, s.notchLow,
                              s.notchHigh, s.q1, s.median, s.q3, series);
    // With case lines the values stay in case order: no stacked points
    // and no outside values, which need them sorted.
    if ((style & (StyleBoxWhisker | StyleDataPoints)) && !(style & StyleCaseLines) && b.values && s.n > 0) {
        DrawStackedMarkers(context, g, s.start, s.n, e, ew, b.values, (style & StyleDataPoints) != 0,
                           (style & StyleBoxWhisker) != 0, s.lowerWhiskerPosition, s.upperWhiskerPosition,
                           s.lowerFence, s.upperFence, series);
        ++g_lastPaint.stackedMarkerCells;
    }
    if ((style & (StyleBar | StyleCentreMarker | StyleLevelLine)) && r.errorBarKind > 0 && centre)
        DrawClusterErrorBar(context, g, e, ew / 6, s, kDefaultErrorColour);
    if ((style & StyleCentreMarker) && centre) DrawCategoryMarker(context, e, ValueY(context, g, s.centre), series);
}

void DrawClusterLayout(DrawContext* context, const GraphRecord& g, const R& r, int32_t markerSize)
{
    const int32_t K = Categories(r), L = Members(r);
    const int32_t left = context->clipLeft;
    const ClusterLayout l = ComputeClusterLayout(context->clipRight - left, markerSize, K, L);
    std::vector<int32_t> centres(static_cast<size_t>(K) + 1, 0);
    for (int32_t k = 1; k <= K; ++k)
        centres[static_cast<size_t>(k)] = ClampDeviceUnits(int64_t{left} + l.gap +
                                                           int64_t{k - 1} * (l.categoryWidth + l.gap) +
                                                           l.categoryWidth / 2);
    DrawCategoryTicksAndLabels(context, g, r, centres, true);
    const bool caseLines = (StyleOf(r) & StyleCaseLines) != 0;
    for (int32_t k = 1; k <= K; ++k) {
        CaseLineMember previous;
        for (int32_t m = 1; m <= L; ++m) {
            const CellAt at = CellOf(r, k, m);
            const VariableBlock& b = r.blocks[at.slot];
            if (!b.used || b.cellCases[at.group] < 1) continue;
            const int32_t e = ClusterElementCentre(l, left, k, m);
            if (r.groupsOnAxis && caseLines) {
                DrawClusterCaseLines(context, g, r, at.group, m, e, previous);
                continue;
            }
            DrawClusterCell(context, g, r, b, b.cells[at.group], e, l.elementWidth, m - 1);
        }
    }
}

} // namespace

void SetClusteredMultipleVariablesGraphTitles(void* record, GraphRecord* graph)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView());
    WCHAR title[kLabelTextCapacity] = {};
    if (r.groupsOnAxis) {
        GetVariableOrFilterLabel(kVariablesList, true, WideView(r.grouping), WideSpan(title, kLabelTextCapacity - 1));
        AppendFilterLabel(WideSpan(title, kLabelTextCapacity - 1), WideView(r.filter));
    } else if (r.filter[0] != 0) {
        GetVariableOrFilterLabel(kFiltersList, true, WideView(r.filter), WideSpan(title, kLabelTextCapacity - 1));
    }
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(title));
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView());
    double low = r.displayMinimum, high = r.displayMaximum;
    ChooseNiceAxisScale(kClusteredVariablesGraphTypeCode, kAxisArgumentY, r.logarithmic != 0,
                        (StyleOf(r) & StyleBar) != 0, -1, low, high, g);
}

void DrawClusteredMultipleVariablesGraph(DrawContext* context, void* record, GraphRecord* graph,
                                         GraphViewState* view)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    g_lastPaint = {};
    if (HasVerticalCategoryLabels(g)) {
        WCHAR text[kNameCapacity] = {};
        int32_t longest = 0;
        for (int32_t k = 1; k <= Categories(r); ++k) {
            CategoryLabel(r, k, WideSpan(text, kNameCapacity - 1));
            longest = std::max(longest, static_cast<int32_t>(WideView(text).view().size()));
        }
        context->clipBottom -= longest * GetAverageCharWidth(context);
    }
    const int32_t spacing = r.errorBarKind > 0 ? ScaleToDevice(context, 6.0) : 0;
    std::unique_ptr<InfoBoxLabel[]> legend(new (std::nothrow) InfoBoxLabel[kClusteredVariablesMaxGroups + 1]);
    const int32_t entries = legend ? ClusteredVariablesLegend(r, legend.get()) : 0;
    const FrameLayoutArguments layout{0, 0.0, 0.0, ClusteredVariablesLegendSymbolKind(StyleOf(r)), entries,
                                      legend.get(), 0};
    PaintGraphFrame(kClusteredVariablesGraphTypeCode, context, g, view, {false, false, false},
                    {true, true, r.logarithmic != 0}, layout);
    legend.reset();
    const int32_t markerSize = ScaleMarkerSize(context, 3);
    if (context->outputKind == 0) r.screenMarkerSize = markerSize;
    if (StyleOf(r) & StyleLine)
        DrawLinesLayout(context, g, r, spacing);
    else
        DrawClusterLayout(context, g, r, markerSize);
    DrawGraphInfoBox(context, g, view);
}

HWND WriteClusteredMultipleVariablesGraphInfo(HWND window, void* record)
{
    const R& r = Of(record);
    if (!BeginGraphReport(IDS_CLUSTERED_VARIABLES_TITLE)) return nullptr;
    for (const VariableBlock& b : r.blocks) {
        if (!b.used) continue;
        const size_t slot = static_cast<size_t>(&b - r.blocks);
        WriteLabelValueRow(false, IDS_LABEL_VARIABLE, WideView(r.variables[slot]));
        WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, b.n);
    }
    EndGraphInfoTable();
    WriteLabelValueRow(false, IDS_LABEL_GROUPING_VARIABLE, WideView(r.grouping));
    WriteLabelValueRow(false, IDS_LABEL_FILTER, WideView(r.filter));
    return EndGraphReport(window);
}

namespace {

// With case lines and the groups on the axis the markers stand in case
// order, which the point search cannot read.
bool RejectCaseLinePopup(const R& r) { return (StyleOf(r) & StyleCaseLines) != 0; }

bool ShowClusterCellPopup(HWND window, R& r, const GraphRecord& g, const GraphViewState& view,
                          const VariableBlock& b, const GroupStatistics& s, int32_t e, int32_t ew, int32_t x,
                          int32_t y)
{
    const uint16_t style = StyleOf(r);
    return ShowPointInfoPopup(window, g, view, s.start, s.n, e, ew, b.values, (style & StyleDataPoints) != 0,
                              (style & StyleBoxWhisker) != 0, s.lowerWhiskerPosition, s.upperWhiskerPosition, x, y,
                              b.rows, r.popupRow, r.popupWindow);
}

} // namespace

bool ShowClusteredMultipleVariablesPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view,
                                         int32_t x, int32_t y)
{
    R& r = Of(record);
    if (x == -1 && y == -1) return ShowPointedCase(r.dataStamp, r.popupRow, WideView());
    r.popupRow = 0;
    CloseGraphPopup(r.popupWindow);
    const uint16_t style = StyleOf(r);
    // The lines layout draws no data points.
    if (!(style & (StyleBoxWhisker | StyleDataPoints | StyleCaseLines)) || (style & StyleLine) || !view ||
        !IsNewerThanDataChange(r.dataStamp) || !IsNearPlot(*view, x, y))
        return false;
    if (RejectCaseLinePopup(r)) return false;
    const int32_t K = Categories(r), L = Members(r);
    const int32_t left = view->plot.left;
    const ClusterLayout l = ComputeClusterLayout(view->plot.right - left, r.screenMarkerSize, K, L);
    for (int32_t k = 1; k <= K; ++k)
        for (int32_t m = 1; m <= L; ++m) {
            const CellAt at = CellOf(r, k, m);
            const VariableBlock& b = r.blocks[at.slot];
            const GroupStatistics& s = b.cells[at.group];
            if (!b.used || b.cellCases[at.group] < 1 || s.n < 1 || !b.values || !b.rows) continue;
            if (ShowClusterCellPopup(window, r, *graph, *view, b, s, ClusterElementCentre(l, left, k, m),
                                     l.elementWidth, x, y))
                return true;
        }
    return false;
}

namespace {

void RestoreScales(void* record, GraphRecord& g)
{
    R& r = Of(record);
    double low = r.displayMinimum, high = r.displayMaximum;
    RestoreAxisScales(kAxisArgumentY, r.logarithmic != 0, (StyleOf(r) & StyleBar) != 0, -1, low, high, g);
}

// A report link names its list, the filter, the grouping variable (its
// third name), the log flag, the style mask and, where given, centre,
// error bars and complete cases; the variables lie on the axis.
void TakeLinkContext(void* record, const ReportLinkContext& context)
{
    R& r = Of(record);
    for (int32_t i = 0; i < kClusteredVariablesSlots; ++i) {
        std::memset(r.variables[i], 0, sizeof r.variables[i]);
        if (static_cast<uint32_t>(i) < kLinkListNames) CopyString(WideSpan(r.variables[i]), WideView(context.VariableList[i], kLinkNameUnits - 1));
    }
    CopyString(WideSpan(r.filter), WideView(context.Criterion, kLinkNameUnits - 1));
    CopyString(WideSpan(r.grouping), WideView(context.OptionText1, kLinkNameUnits - 1));
    r.logarithmic = context.OptionFlag1 != 0 ? 1 : 0;
    r.style = static_cast<uint16_t>(static_cast<uint32_t>(context.OptionNumber[0]) & 0xFFFF);
    if (context.OptionNumber[1] != -1) r.centreStatistic = context.OptionNumber[1];
    if (context.OptionNumber[2] != -1) r.errorBarKind = context.OptionNumber[2];
    if (context.OptionNumber[3] != -1) r.completeCases = context.OptionNumber[3] != 0 ? 1 : 0;
    r.groupsOnAxis = 0;
}

} // namespace

constexpr ProcedureSpec kClusteredVariablesGraphSpec =
    ProcedureSpecOf<ClusteredMultipleVariablesGraphRecord>()
        .Type(kClusteredVariablesAnalysisType)
        .Dialog(ProcedureDialog::Own, kClusteredVariablesDialogKind)
        .Report(kClusteredVariablesGraphTypeCode, IDS_CLUSTERED_VARIABLES_TITLE, kClusteredVariablesHelpId)
        .Block(kGraphBlobSize)
        .Options(kOptions.data(), static_cast<uint32_t>(kOptions.size()))
        .Prepares<StartRecord>()
        .Asks<AskStep>()
        .AfterLoad<CheckStoredSettings>()
        .Computes<ComputeStep>()
        .Names<ComposeName>()
        .Releases<ReleaseArrays>();

const GraphProcedureSpec kClusteredVariablesGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kClusteredVariablesGraphSpec;
    g.graphType = kClusteredVariablesGraphTypeCode;
    g.helpId = kClusteredVariablesHelpId;
    g.titleId = IDS_CLUSTERED_VARIABLES_TITLE;
    g.paint = DrawClusteredMultipleVariablesGraph;
    g.freeRecords = FreeClusteredMultipleVariablesGraphRecords;
    g.clickGraph = ShowClusteredMultipleVariablesPopup;
    g.writeGraphInfo = WriteClusteredMultipleVariablesGraphInfo;
    g.resetScales = InInterfaceLanguage<SetClusteredMultipleVariablesGraphTitles>;
    g.restoreScales = RestoreScales;
    g.fromLink = TakeLinkContext;
    return g;
}();

bool AskClusteredMultipleVariablesGraphVariables(R& r)
{
    const uint16_t shown = StyleForDialog(StyleOf(r));
    WCHAR scratch[2][kNameCapacity] = {};
    MultiVariablesEntries entries;
    WideSpan list[kClusteredVariablesSlots];
    for (int32_t i = 0; i < kClusteredVariablesSlots; ++i) list[i] = WideSpan(r.variables[i]);
    entries.Names[0] = WideSpan(scratch[0]);
    entries.Names[1] = WideSpan(scratch[1]);
    entries.LastName = 0;
    entries.Main = WideSpan(r.grouping);
    entries.List = list;
    entries.LastListed = kClusteredVariablesSlots - 1;
    entries.Filter = WideSpan(r.filter);
    entries.Method = shown;
    entries.Flags[0] = r.logarithmic;
    entries.Flags[1] = r.completeCases;
    entries.Flags[2] = r.groupsOnAxis;
    entries.Options[0] = r.centreStatistic;
    entries.Options[1] = r.errorBarKind;
    if (!RunMultiVariablesDialog(kClusteredVariablesDialogKind, entries)) return false;
    const uint32_t mask = static_cast<uint32_t>(entries.Method);
    r.logarithmic = entries.Flags[0] ? 1 : 0;
    r.completeCases = entries.Flags[1] ? 1 : 0;
    r.groupsOnAxis = entries.Flags[2] ? 1 : 0;
    r.centreStatistic = entries.Options[0];
    r.errorBarKind = entries.Options[1];
    WriteScriptSetting(ScriptSetting::MultipleGraphStyle, mask);
    WriteScriptSetting(ScriptSetting::MultipleGraphCentre, static_cast<uint32_t>(r.centreStatistic));
    WriteScriptSetting(ScriptSetting::MultipleGraphErrorBars, static_cast<uint32_t>(r.errorBarKind));
    WriteScriptSetting(ScriptSetting::MultipleVariablesCompleteCases, r.completeCases);
    WriteScriptSetting(ScriptSetting::MultipleVariablesClusterLayout, r.groupsOnAxis);
    r.style = static_cast<uint16_t>(mask & 0xFFFF);
    r.notched = (r.style & StyleNotchedBox) ? 1 : 0;
    if (r.notched) r.style = static_cast<uint16_t>(StyleOf(r) | StyleBoxWhisker);
    return true;
}

void RunClusteredMultipleVariablesGraph(bool fromScript, const ReportLinkContext* context)
{
    if (!context) {
        RunGraphProcedure(kClusteredVariablesGraph, fromScript, nullptr);
        return;
    }
    // A link never changes the remembered mask word, complete-cases and
    // cluster-layout bytes.
    const double style = ReadScriptSetting(ScriptSetting::MultipleGraphStyle);
    const double completeCases = ReadScriptSetting(ScriptSetting::MultipleVariablesCompleteCases);
    const double layout = ReadScriptSetting(ScriptSetting::MultipleVariablesClusterLayout);
    RunGraphProcedure(kClusteredVariablesGraph, false, context);
    WriteScriptSetting(ScriptSetting::MultipleGraphStyle, style);
    WriteScriptSetting(ScriptSetting::MultipleVariablesCompleteCases, completeCases);
    WriteScriptSetting(ScriptSetting::MultipleVariablesClusterLayout, layout);
}

void RunClusteredMultipleVariablesGraphEntry(bool fromScript, int32_t)
{
    RunClusteredMultipleVariablesGraph(fromScript, nullptr);
}

void RunClusteredMultipleVariablesGraphFromLink(ReportLinkContext& context)
{
    RunClusteredMultipleVariablesGraph(false, &context);
}

HWND RerunClusteredMultipleVariablesGraph(SavedAnalysis*& item, bool ask)
{
    return RerunGraphProcedure(kClusteredVariablesGraph, item, ask);
}

void RegisterClusteredMultipleVariablesGraph()
{
    RegisterRecallProc(kClusteredVariablesAnalysisType, RerunClusteredMultipleVariablesGraph);
}

void StoreClusteredMultipleVariablesGraphAnalysis(WideSpan name, uint8_t* block, const R& r)
{
    StoreProcedureSettings(kClusteredVariablesGraphSpec, name, block, kParameterAreaSize, &r);
}

void CreateClusteredMultipleVariablesGraphItem(const R& r, SavedAnalysis*& item)
{
    item = NewProcedureItem(kClusteredVariablesGraphSpec, &r);
}

HWND CreateClusteredMultipleVariablesGraphWindow(R*& r, GraphRecord*& graph)
{
    return CreateGraphProcedureWindow(kClusteredVariablesGraph, r, graph);
}

void FreeClusteredMultipleVariablesGraphRecords(void* record)
{
    FreeGraphProcedureRecord(kClusteredVariablesGraph, record);
}
