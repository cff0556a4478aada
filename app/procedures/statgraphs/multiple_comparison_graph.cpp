#include "app/procedures/statgraphs/multiple_comparison_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/string_compare.h"
#include "app/base/text_fields.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/framework/analysis_types.h"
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
#include "app/graphs/info_box.h"
#include "app/graphs/xy_frame.h"
#include "app/procedures/common/factor_groups.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/document_ids.h"
#include "lang/framework_ids.h"
#include "lang/statgraphs_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using R = MultipleComparisonGraphRecord;
namespace B = MultipleComparisonBlock;

constexpr int32_t kValueVector = 1;
constexpr int32_t kGroupVector = 2;
constexpr int32_t kGroupValuesVector = 3;
constexpr int32_t kLabelDecimals = 6;
constexpr int32_t kInfoDigits = 5;

R& Of(void* record) { return *static_cast<R*>(record); }
const R& Of(const void* record) { return *static_cast<const R*>(record); }

uint16_t StyleOf(const R& r) { return static_cast<uint16_t>(r.style & 0xFFFF); }

// --- settings ---

void StartRecord(R& r, ProcedureRoad road, int32_t)
{
    r.popupRow = -1;
    r.style = static_cast<uint16_t>(static_cast<uint32_t>(ReadScriptSetting(ScriptSetting::MultipleGraphStyle)) & 0xFFFF);
    r.keepEmpty = ReadScriptSetting(ScriptSetting::MultipleComparisonKeepEmpty) != 0 ? 1 : 0;
    if (road == ProcedureRoad::Script)
        if (const ScriptArguments* arguments = CurrentScriptArguments()) r.notched = arguments->Notched ? 1 : 0;
}

void BeforeDialog(R& r, bool) { r.style = StyleForDialog(StyleOf(r)); }

// The mask is remembered as chosen; the record draws the notched box
// through the plain one.
void AfterDialog(R& r)
{
    WriteScriptSetting(ScriptSetting::MultipleGraphStyle, static_cast<uint32_t>(StyleOf(r)));
    WriteScriptSetting(ScriptSetting::MultipleComparisonKeepEmpty, r.keepEmpty ? 1 : 0);
    r.notched = 0;
    r.style = NormaliseGraphStyle(StyleOf(r), r.notched);
}

// A stored block is outside input: a kind past the list draws no error
// bar, and any flag byte that is not 0 is set.
void CheckStoredSettings(R& r, SavedAnalysis&)
{
    if (r.errorBars < ErrorBarNone || r.errorBars > ErrorBarSpread5) r.errorBars = ErrorBarNone;
    if (r.centre != CentreMean) r.centre = CentreMedian;
    r.logarithmic = r.logarithmic ? 1 : 0;
    r.notched = r.notched ? 1 : 0;
    r.keepEmpty = r.keepEmpty ? 1 : 0;
    r.style = static_cast<uint16_t>(r.style & 0xFFFF);
}

// Rebuilt each time from the labels (the graph title, empty while the item
// is made, adds nothing), so an edit never adds a second copy of them.
void ComposeName(const R& r, WideSpan name)
{
    WCHAR label[kNameCapacity] = {};
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.variable), WideSpan(label, kNameCapacity - 1));
    CopyString(name, WideView(label));
    if (r.logarithmic) AppendUiString(name, IDS_TITLE_LOG_SUFFIX);
    AppendString(name, WideView(u", "));
    std::memset(label, 0, sizeof label);
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.grouping), WideSpan(label, kNameCapacity - 1));
    AppendString(name, WideView(label));
    WCHAR title[kSavedAnalysisNameCapacity] = {};
    ComposeCriterionTitle(WideSpan(title), WideView(name.data()), WideView(r.filter));
    CopyString(name, WideView(title));
}

void FreeGroups(R& r)
{
    for (ComparisonGroup* g = r.groups; g;) {
        ComparisonGroup* next = g->next;
        std::free(g->rawText);
        std::free(g->label);
        std::free(g->key);
        std::free(g);
        g = next;
    }
    r.groups = nullptr;
    r.groupCount = 0;
    r.longestLabel = 0;
}

void ReleaseArrays(R& r)
{
    FreeGroups(r);
    std::free(r.values);
    std::free(r.rows);
    r.values = nullptr;
    r.rows = nullptr;
    r.popup = nullptr;
}

bool ComputeStep(R& r) { return ComputeMultipleComparisonGraph(r); }

constexpr ProcedureOptionRow kOptions[] = {
    Option<&R::variable>().Dialog(DialogSlot::Name1).Stored(B::Variable).Script(ScriptField::Variable1),
    Option<&R::grouping>().Dialog(DialogSlot::Name2).Stored(B::Grouping).Script(ScriptField::Factor1),
    Option<&R::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(ScriptField::Filter1),
    Option<&R::style>().Dialog(DialogSlot::Choice).StoredAs(BlockField::Int16, B::Style),
    Option<&R::logarithmic>().Dialog(DialogSlot::Flag1).Stored(B::Logarithmic).Script(ScriptField::LogX),
    Option<&R::keepEmpty>().Dialog(DialogSlot::Flag4).Stored(B::KeepEmpty),
    Option<&R::notched>().Stored(B::Notched),
    Option<&R::centre>().Dialog(DialogSlot::Option1).Stored(B::Centre).Remembered(ScriptSetting::MultipleGraphCentre),
    Option<&R::errorBars>()
        .Dialog(DialogSlot::Option2)
        .Stored(B::ErrorBars)
        .Remembered(ScriptSetting::MultipleGraphErrorBars),
};

// --- reading ---

WCHAR* CopyText(WideView text) { return text.view().empty() ? nullptr : CopyGroupLabel(text.view()); }

// The index from the keys to the groups, and the list's tail, while a
// read lasts.
struct GroupReader {
    FactorGroupIndex index;
    std::vector<ComparisonGroup*> byNumber; // 1-based
    ComparisonGroup* tail = nullptr;
};

// The read under way: AddComparisonGroup appends at its tail in constant
// time (without one it walks the list).
GroupReader* g_reader = nullptr;

ComparisonGroup* Remember(GroupReader& reader, ComparisonGroup* g, bool numeric)
{
    reader.byNumber.push_back(g);
    if (numeric)
        reader.index.AddNumber(g->value, g->number);
    else
        reader.index.AddText(g->key, g->number);
    return g;
}

// The groups of the value labels, in the labels' order; the sort-groups
// flag is cleared when there were any.
bool AddLabelGroups(R& r, GroupReader& reader)
{
    ListEntry* entry = FindVariable(WideView(r.grouping));
    if (!entry || !entry->valueLabels) return true;
    r.sortGroups = 0;
    for (ValueLabel* v = entry->valueLabels; v; v = v->next) {
        const bool numeric = v->value != kTextCodeValue;
        WCHAR text[kNameCapacity] = {};
        if (numeric) {
            FormatReal(2, v->value, 9, WideSpan(text, kNameCapacity));
            TrimTrailingZeros(WideSpan(text, kNameCapacity));
        } else {
            CopyString(WideSpan(text, kNameCapacity), TextOf(v->text));
        }
        if (numeric ? reader.index.FindNumber(v->value) >= 0
                    : (UpperString(WideSpan(text, kNameCapacity)), reader.index.FindText(WideView(text).view()) >= 0))
            continue;
        if (!numeric) CopyString(WideSpan(text, kNameCapacity), TextOf(v->text));
        ComparisonGroup* g = AddComparisonGroup(r, numeric ? v->value : kMissingReal, WideView(text), TextOf(v->label));
        if (!g) return false;
        Remember(reader, g, numeric);
    }
    return true;
}

// The group of a row's key, made when new; none when memory ran out or
// the user stopped (stopped set).
ComparisonGroup* GroupOf(R& r, GroupReader& reader, bool numeric, double key, WideView raw, bool& stopped)
{
    if (numeric) {
        const int32_t found = reader.index.FindNumber(key);
        if (found > 0) return reader.byNumber[static_cast<size_t>(found) - 1];
        ComparisonGroup* g = AddComparisonGroup(r, key, WideView(), WideView());
        return g ? Remember(reader, g, true) : nullptr;
    }
    WCHAR upper[kNameCapacity] = {};
    CopyString(WideSpan(upper, kNameCapacity), raw);
    UpperString(WideSpan(upper, kNameCapacity));
    const int32_t found = reader.index.FindText(WideView(upper).view());
    if (found == -2) {
        stopped = true;
        return nullptr;
    }
    if (found > 0) return reader.byNumber[static_cast<size_t>(found) - 1];
    ComparisonGroup* g = AddComparisonGroup(r, kMissingReal, raw, WideView());
    return g ? Remember(reader, g, false) : nullptr;
}

enum class RowOutcome { Next, Stop };

RowOutcome ReadRow(R& r, GroupReader& reader, uint32_t i, int32_t row, FactorExpression& filter,
                   FactorExpression& value, FactorExpression& factor)
{
    WCHAR text[kNameCapacity] = {};
    if (!filter.rows.Condition(i)) return RowOutcome::Next;
    double key = 0.0;
    const bool numeric = factor.rows.Number(i, key, WideSpan(text, kNameCapacity));
    if (!numeric) {
        text[kNameLength] = 0;
        TrimSpaces(WideSpan(text, kNameCapacity));
        if (text[0] == 0) return RowOutcome::Next;
    }
    bool stopped = false;
    ComparisonGroup* g = GroupOf(r, reader, numeric, key, WideView(text), stopped);
    if (!g) {
        if (!stopped) ShowOutOfMemoryError(LongOperationWindow);
        return RowOutcome::Stop;
    }
    WCHAR unused[kNameCapacity] = {};
    double x = 0.0;
    if (!value.rows.Number(i, x, WideSpan(unused, kNameCapacity))) return RowOutcome::Next;
    if (r.logarithmic && !TakeLogarithmOfReadValue(x, kMultipleComparisonGraphTypeCode, IDS_MULTIPLE_COMPARISON_TITLE,
                                                   WideView(r.variable), row))
        return RowOutcome::Stop;
    ++g->statistics.n;
    ++r.totalCount;
    GetWorkVector(kValueVector)[r.totalCount] = x;
    GetWorkVector(kGroupVector)[r.totalCount] = g->number;
    WorkRowNumbers[r.totalCount] = row;
    r.dataMinimum = std::fmin(r.dataMinimum, x);
    r.dataMaximum = std::fmax(r.dataMaximum, x);
    return RowOutcome::Next;
}

bool ReadRows(R& r, GroupReader& reader, FactorExpression& filter, FactorExpression& value, FactorExpression& factor)
{
    for (int32_t first = 1; first <= LastUsedRow; first += static_cast<int32_t>(kRowBlockSize)) {
        const uint32_t count =
            static_cast<uint32_t>(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
        filter.rows.Read(first, count);
        value.rows.Read(first, count);
        factor.rows.Read(first, count);
        for (uint32_t i = 0; i < count; ++i) {
            if (PollThrottleStep()) return false;
            if (r.totalCount >= kWorkRows - 1) return true;
            if (ReadRow(r, reader, i, first + static_cast<int32_t>(i), filter, value, factor) == RowOutcome::Stop)
                return false;
        }
    }
    return true;
}

// Groups with no value leave the list unless kept; the numbers stay.
void DropEmptyGroups(R& r)
{
    ComparisonGroup** link = &r.groups;
    while (*link) {
        ComparisonGroup* g = *link;
        if (g->statistics.n > 0) {
            link = &g->next;
            continue;
        }
        *link = g->next;
        std::free(g->rawText);
        std::free(g->label);
        std::free(g->key);
        std::free(g);
        --r.groupCount;
    }
}

void WriteNoGroups(const R& r)
{
    ShortReportRow rows[8] = {};
    rows[0] = {WideView(r.variable), IDS_NO_DATA_VARIABLE};
    rows[1] = {WideView(r.grouping), IDS_ONE_WAY_GROUPS_FACTOR};
    WriteNoDataReport(kMultipleComparisonGraphTypeCode, IDS_MULTIPLE_COMPARISON_TITLE, r.totalCount, false, 0, rows,
                      ShortReportRow{WideView(r.filter), IDS_NO_DATA_FILTER}, ShortReportRow{});
}

// --- ordering ---

bool LabelLess(const ComparisonGroup* a, const ComparisonGroup* b)
{
    return CompareStringsNoCase(WideView(a->label), WideView(b->label)) == kCompareLess;
}

} // namespace

ComparisonGroup* AddComparisonGroup(R& r, double value, WideView rawText, WideView label)
{
    auto* g = static_cast<ComparisonGroup*>(std::calloc(1, sizeof(ComparisonGroup)));
    if (!g) return nullptr;
    g->value = value;
    WCHAR text[kNameCapacity] = {};
    if (!label.view().empty()) {
        CopyString(WideSpan(text, kNameCapacity), label);
    } else if (value == kMissingReal) {
        CopyString(WideSpan(text, kNameCapacity), rawText);
    } else {
        FormatReal(2, value, kLabelDecimals, WideSpan(text, kNameCapacity));
        TrimTrailingZeros(WideSpan(text, kNameCapacity));
    }
    g->rawText = CopyText(rawText);
    g->label = CopyText(WideView(text));
    if (value == kMissingReal) {
        WCHAR upper[kNameCapacity] = {};
        CopyString(WideSpan(upper, kNameCapacity), rawText);
        UpperString(WideSpan(upper, kNameCapacity));
        g->key = CopyGroupLabel(WideView(upper).view());
    }
    const bool failed = (!rawText.view().empty() && !g->rawText) || (text[0] && !g->label) || (value == kMissingReal && !g->key);
    if (failed) {
        std::free(g->rawText);
        std::free(g->label);
        std::free(g->key);
        std::free(g);
        return nullptr;
    }
    r.longestLabel = std::max(r.longestLabel, static_cast<int32_t>(WideView(text).view().size()));
    g->number = ++r.groupCount;
    if (g_reader) {
        if (g_reader->tail)
            g_reader->tail->next = g;
        else
            r.groups = g;
        g_reader->tail = g;
    } else {
        ComparisonGroup** link = &r.groups;
        while (*link) link = &(*link)->next;
        *link = g;
    }
    return g;
}

bool ReadMultipleComparisonGraphData(R& r)
{
    AddVariableOrFilter(kVariablesList, WideView(r.variable));
    AddVariableOrFilter(kVariablesList, WideView(r.grouping));
    AddVariableOrFilter(kFiltersList, WideView(r.filter));
    FreeGroups(r);
    r.totalCount = 0;
    r.sortGroups = 1;
    r.dataMinimum = kMissingReal;
    r.dataMaximum = -kMissingReal;
    if (!IsFactorTextUsed(WideView(r.variable)) || !IsFactorTextUsed(WideView(r.grouping))) return false;
    auto filter = std::make_unique<FactorExpression>();
    auto value = std::make_unique<FactorExpression>();
    auto factor = std::make_unique<FactorExpression>();
    // A text that does not compile reads no row: the page for no data.
    if (!CompileFactorExpression(WideView(r.variable), *value) ||
        !CompileFactorExpression(WideView(r.grouping), *factor) || !CompileFactorExpression(WideView(r.filter), *filter))
        return true;
    try {
        GroupReader reader;
        g_reader = &reader;
        const bool read = AddLabelGroups(r, reader) && ReadRows(r, reader, *filter, *value, *factor);
        g_reader = nullptr;
        if (!read) return false;
    } catch (const std::bad_alloc&) {
        g_reader = nullptr;
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    if (!r.keepEmpty) DropEmptyGroups(r);
    return true;
}

bool OrderComparisonGroups(R& r, bool numeric)
{
    std::vector<ComparisonGroup*> list;
    list.reserve(static_cast<size_t>(std::max(0, r.groupCount)));
    for (ComparisonGroup* g = r.groups; g; g = g->next) list.push_back(g);
    int64_t compared = 0;
    bool stopped = false;
    // Esc is polled through the comparisons, once every thousand.
    auto less = [&](const ComparisonGroup* a, const ComparisonGroup* b) {
        if (stopped) return false;
        if ((++compared & 1023) == 0 && PollThrottleStep()) stopped = true;
        return numeric ? a->value < b->value : LabelLess(a, b);
    };
    std::stable_sort(list.begin(), list.end(), less);
    if (stopped) return false;
    for (size_t i = 0; i < list.size(); ++i) list[i]->next = i + 1 < list.size() ? list[i + 1] : nullptr;
    r.groups = list.empty() ? nullptr : list.front();
    return true;
}

bool ComputeMultipleComparisonGraph(R& r)
{
    BeginLongOperation(-1, true);
    r.style = NormaliseGraphStyle(StyleOf(r), r.notched);
    if (r.centre != CentreMean) r.centre = CentreMedian;
    if (!ReadMultipleComparisonGraphData(r)) return false;
    r.dataStamp = TakeDataStamp();
    r.hasGroups = r.groupCount > 0 && r.totalCount > 0 ? 1 : 0;
    if (!r.hasGroups) {
        WriteNoGroups(r);
        return false;
    }
    FixAxisRange(r.dataMinimum, r.dataMaximum);
    const uint16_t style = StyleOf(r);
    const bool keeps = KeepsCategoryValues(style);
    StartDisplayRange(keeps, r.dataMinimum, r.dataMaximum, r.displayMinimum, r.displayMaximum);
    // Group by group in group-number order, the rows moving along.
    if (!SortWorkVectorPair(kGroupVector, kValueVector, r.totalCount, false)) return false;
    r.rows = static_cast<int32_t*>(std::calloc(static_cast<size_t>(r.totalCount) + 1, sizeof(int32_t)));
    if (!r.rows) {
        ShowOutOfMemoryError(nullptr);
        return false;
    }
    std::memcpy(r.rows, WorkRowNumbers, (static_cast<size_t>(r.totalCount) + 1) * sizeof(int32_t));
    // The offset of each group number's run of values (the numbers of
    // dropped empty groups have none).
    int32_t highest = 0;
    for (const ComparisonGroup* g = r.groups; g; g = g->next) highest = std::max(highest, g->number);
    std::vector<int32_t> start(static_cast<size_t>(highest) + 2, 0);
    for (const ComparisonGroup* g = r.groups; g; g = g->next) start[static_cast<size_t>(g->number) + 1] = g->statistics.n;
    for (int32_t k = 1; k <= highest; ++k) start[static_cast<size_t>(k) + 1] += start[static_cast<size_t>(k)];
    const CategoryStatisticsOptions options{style, r.centre, r.errorBars, r.notched != 0};
    bool numeric = true;
    for (ComparisonGroup* g = r.groups; g; g = g->next) {
        if (PollThrottleStep()) return false;
        if (g->value == kMissingReal) numeric = false;
        GroupStatistics& s = g->statistics;
        const int32_t n = s.n;
        s.start = start[static_cast<size_t>(g->number)];
        if (n < 1) {
            ComputeCategoryStatistics(kGroupValuesVector, 0, options, s, r.displayMinimum, r.displayMaximum);
            continue;
        }
        // The values of the group into vector 3, sorted with their rows.
        double* all = GetWorkVector(kValueVector);
        double* one = GetWorkVector(kGroupValuesVector);
        for (int32_t i = 1; i <= n; ++i) {
            one[i] = all[s.start + i];
            WorkRowNumbers[i] = r.rows[s.start + i];
        }
        if (!SortWorkVector(kGroupValuesVector, n)) return false;
        for (int32_t i = 1; i <= n; ++i) {
            all[s.start + i] = one[i];
            r.rows[s.start + i] = WorkRowNumbers[i];
        }
        if (!ComputeCategoryStatistics(kGroupValuesVector, n, options, s, r.displayMinimum, r.displayMaximum))
            return false;
    }
    if (r.displayMinimum > r.displayMaximum) r.displayMinimum = r.displayMaximum = 0;
    FixAxisRange(r.displayMinimum, r.displayMaximum);
    if (r.sortGroups && !OrderComparisonGroups(r, numeric)) return false;
    if (keeps) {
        r.values = static_cast<double*>(std::calloc(static_cast<size_t>(r.totalCount) + 1, sizeof(double)));
        if (!r.values) {
            ShowOutOfMemoryError(nullptr);
            return false;
        }
        CopyWorkVectorOut(kValueVector, r.values, r.totalCount);
    }
    return !PollThrottleStep();
}

// --- the window ---

namespace {

void RestoreScales(void* record, GraphRecord& g)
{
    R& r = Of(record);
    double low = r.displayMinimum, high = r.displayMaximum;
    RestoreAxisScales(kAxisArgumentY, r.logarithmic != 0, (StyleOf(r) & StyleBar) != 0, -1, low, high, g);
}

// The analysis of variance and the Kruskal-Wallis test hand over their
// variable (as the first name, or the second when the first is empty),
// grouping variable, filter and log flag; the dialog still opens.
void TakeLinkContext(void* record, const ReportLinkContext& context)
{
    R& r = Of(record);
    const WCHAR* variable = context.FirstVariable[0] ? context.FirstVariable : context.SecondVariable;
    CopyString(WideSpan(r.variable), WideView(variable, kLinkNameUnits - 1));
    CopyString(WideSpan(r.grouping), WideView(context.OptionText1, kLinkNameUnits - 1));
    CopyString(WideSpan(r.filter), WideView(context.Criterion, kLinkNameUnits - 1));
    r.logarithmic = context.OptionFlag1 != 0 ? 1 : 0;
}

CategoryDrawing DrawingOf(const R& r)
{
    return CategoryDrawing{StyleOf(r), r.errorBars, r.notched != 0, false, r.values, kDefaultBoxSeries};
}

using GroupList = std::vector<const ComparisonGroup*>;

GroupList ListGroups(const R& r)
{
    GroupList list;
    list.reserve(static_cast<size_t>(std::max(0, r.groupCount)));
    for (const ComparisonGroup* g = r.groups; g; g = g->next) list.push_back(g);
    return list;
}

void GroupLabel(const void* owner, int32_t k, WideSpan out)
{
    const ComparisonGroup* g = (*static_cast<const GroupList*>(owner))[static_cast<size_t>(k) - 1];
    if (g->label) CopyString(out, WideView(g->label));
}

} // namespace

void SetMultipleComparisonGraphTitles(void* record, GraphRecord* graph)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    if (r.hasGroups) {
        SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView());
        WCHAR title[kLabelTextCapacity] = {};
        GetVariableOrFilterLabel(kVariablesList, true, WideView(r.grouping), WideSpan(title, kLabelTextCapacity - 1));
        AppendFilterLabel(WideSpan(title, kLabelTextCapacity - 1), WideView(r.filter));
        SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(title));
        std::memset(title, 0, sizeof title);
        GetVariableOrFilterLabel(kVariablesList, true, WideView(r.variable), WideSpan(title, kLabelTextCapacity - 1));
        SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView(title));
    }
    double low = r.displayMinimum, high = r.displayMaximum;
    ChooseNiceAxisScale(kMultipleComparisonGraphTypeCode, kAxisArgumentY, r.logarithmic != 0,
                        (StyleOf(r) & StyleBar) != 0, -1, low, high, g);
}

void DrawMultipleComparisonGraph(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    if (HasVerticalCategoryLabels(g)) context->clipBottom -= r.longestLabel * GetAverageCharWidth(context);
    const FrameLayoutArguments layout{0, 0.0, 0.0, 0, 0, nullptr, 0};
    PaintGraphFrame(kMultipleComparisonGraphTypeCode, context, g, view, {false, false, false},
                    {true, true, r.logarithmic != 0}, layout);
    const GroupList groups = ListGroups(r);
    const int32_t count = static_cast<int32_t>(groups.size());
    DrawCategoryLabels(context, g, count, &groups, GroupLabel);
    const CategoryDrawing d = DrawingOf(r);
    CategoryDrawState state;
    const int32_t left = context->clipLeft, right = context->clipRight;
    for (int32_t k = 1; k <= count; ++k)
        DrawCategoryColumn(context, g, CategoryPosition(left, right, count, k), groups[static_cast<size_t>(k) - 1]->statistics,
                           d, state);
    for (int32_t k = 1; k <= count; ++k)
        DrawCentreMarker(context, g, CategoryPosition(left, right, count, k), groups[static_cast<size_t>(k) - 1]->statistics, d);
    DrawGraphInfoBox(context, g, view);
}

namespace {

double Shown(const R& r, double v) { return r.logarithmic ? std::pow(10.0, v) : v; }

// Decimals that give a number of at least 1 its significant digits; below
// 1 the report's rule adds one for each leading zero.
int32_t DecimalsFor(double v, int32_t digits)
{
    const double a = std::fabs(v);
    if (!(a >= 1.0) || !std::isfinite(a)) return digits - 1;
    return std::max(0, digits - 1 - static_cast<int32_t>(std::floor(std::log10(a))));
}

void WriteCell(double v, bool number)
{
    WriteHtml("<td class='r'>");
    if (number) {
        WCHAR text[kShortTextCapacity] = {};
        FormatSignificant(v, DecimalsFor(v, kInfoDigits), WideSpan(text));
        WriteReportText(kNormalText, WideView(text));
    } else {
        WriteHtml("&nbsp;");
    }
    WriteHtml("</td>");
}

} // namespace

HWND WriteMultipleComparisonGraphInfo(HWND window, void* record)
{
    const R& r = Of(record);
    if (!BeginGraphReport(IDS_MULTIPLE_COMPARISON_TITLE)) return nullptr;
    WriteLabelValueRow(false, IDS_LABEL_VARIABLE, WideView(r.variable));
    WriteLabelValueRow(false, IDS_LABEL_FACTOR, WideView(r.grouping));
    WriteLabelValueRow(false, IDS_LABEL_FILTER, WideView(r.filter));
    WriteLabelTextRow(IDS_LABEL_NUMBER_OF_CASES, r.totalCount);
    EndGraphInfoTable();
    if (r.logarithmic) {
        BeginGraphInfoTable();
        WriteSpanningLabelRow(IDS_SUMMARY_LOG_TRANSFORMATION);
        EndGraphInfoTable();
    }
    BeginGraphInfoTable();
    WriteHtml("<tr>");
    for (uint32_t id : {IDS_LABEL_FACTOR, IDS_LABEL_N, IDS_BA_MULTIPLE_MEAN_LINE, IDS_SUMMARY_MEDIAN}) {
        WriteHtml(id == IDS_LABEL_FACTOR ? "<th class='l'>" : "<th class='r'>");
        WriteUiLabel(kNormalText, id);
        WriteHtml("</th>");
    }
    WriteHtml("</tr>");
    for (const ComparisonGroup* g = r.groups; g; g = g->next) {
        if (PollThrottleStep()) break;
        WriteHtml("<tr><td>");
        WriteReportText(kNormalText, WideView(g->label));
        WriteHtml("</td><td class='r'>");
        NameString count;
        IntegerToText(g->statistics.n, count);
        WriteReportText(kNormalText, WideView(count));
        WriteHtml("</td>");
        const bool has = g->statistics.n > 0;
        WriteCell(Shown(r, g->statistics.mean), has);
        WriteCell(Shown(r, g->statistics.median), has);
        WriteHtml("</tr>");
    }
    return EndGraphReport(window);
}

bool ShowMultipleComparisonGraphPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x,
                                      int32_t y)
{
    R& r = Of(record);
    if (x == -1 && y == -1) return ShowPointedCase(r.dataStamp, r.popupRow, WideView(r.variable));
    r.popupRow = 0;
    CloseGraphPopup(r.popup);
    if (!r.values || !r.rows || !view || !IsNewerThanDataChange(r.dataStamp) || !IsNearPlot(*view, x, y)) return false;
    const CategoryDrawing d = DrawingOf(r);
    int32_t k = 0;
    for (const ComparisonGroup* g = r.groups; g; g = g->next) {
        const CategorySlot slot = CategoryPosition(view->plot.left, view->plot.right, r.groupCount, ++k);
        if (ShowCategoryPointPopup(window, *graph, *view, slot, g->statistics, d, r.rows, x, y, r.popupRow, r.popup))
            return true;
    }
    return false;
}

constexpr ProcedureSpec kMultipleComparisonGraphSpec =
    ProcedureSpecOf<MultipleComparisonGraphRecord>()
        .Type(kMultipleComparisonGraphType)
        .Dialog(ProcedureDialog::Variables, kMultipleComparisonDialogKind)
        .Report(kMultipleComparisonGraphTypeCode, IDS_MULTIPLE_COMPARISON_TITLE, kMultipleComparisonHelpId)
        .Block(kGraphBlobSize)
        .Options(kOptions)
        .Prepares<StartRecord>()
        .BeforeDialog<BeforeDialog>()
        .AfterDialog<AfterDialog>()
        .AfterLoad<CheckStoredSettings>()
        .Computes<ComputeStep>()
        .Names<ComposeName>()
        .Releases<ReleaseArrays>();

constexpr GraphProcedureSpec kMultipleComparisonGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kMultipleComparisonGraphSpec;
    g.graphType = kMultipleComparisonGraphTypeCode;
    g.helpId = kMultipleComparisonHelpId;
    g.titleId = IDS_MULTIPLE_COMPARISON_TITLE;
    g.paint = DrawMultipleComparisonGraph;
    g.freeRecords = FreeMultipleComparisonGraphRecords;
    g.clickGraph = ShowMultipleComparisonGraphPopup;
    g.writeGraphInfo = WriteMultipleComparisonGraphInfo;
    g.resetScales = InInterfaceLanguage<SetMultipleComparisonGraphTitles>;
    g.restoreScales = RestoreScales;
    g.fromLink = TakeLinkContext;
    return g;
}();

void RunMultipleComparisonGraph(bool fromScript, const ReportLinkContext* prefilled)
{
    RunGraphProcedure(kMultipleComparisonGraph, fromScript, prefilled);
}

void RunMultipleComparisonGraphEntry(bool fromScript, int32_t) { RunMultipleComparisonGraph(fromScript, nullptr); }

void RunMultipleComparisonGraphFromLink(ReportLinkContext& context) { RunMultipleComparisonGraph(false, &context); }

HWND RerunMultipleComparisonGraph(SavedAnalysis*& item, bool edit)
{
    return RerunGraphProcedure(kMultipleComparisonGraph, item, edit);
}

void RegisterMultipleComparisonGraph()
{
    RegisterRecallProc(kMultipleComparisonGraphType, RerunMultipleComparisonGraph);
}

bool AskMultipleComparisonGraphVariables(R& r) { return AskProcedureSettings(kMultipleComparisonGraphSpec, &r, false); }

void StoreMultipleComparisonGraphAnalysis(WideSpan name, uint8_t* block, const R& r)
{
    StoreProcedureSettings(kMultipleComparisonGraphSpec, name, block, kParameterAreaSize, &r);
}

void CreateMultipleComparisonGraphItem(const R& r, SavedAnalysis*& item)
{
    item = NewProcedureItem(kMultipleComparisonGraphSpec, &r);
}

HWND CreateMultipleComparisonGraphWindow(R*& r, GraphRecord*& graph)
{
    return CreateGraphProcedureWindow(kMultipleComparisonGraph, r, graph);
}

void FreeMultipleComparisonGraphRecords(void* record) { FreeGraphProcedureRecord(kMultipleComparisonGraph, record); }
