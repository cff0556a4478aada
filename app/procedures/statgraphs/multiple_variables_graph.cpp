#include "app/procedures/statgraphs/multiple_variables_graph.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/memory_fill.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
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
#include "app/graphs/format_dialog.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/markers.h"
#include "app/graphs/text_drawing.h"
#include "app/graphs/ticks.h"
#include "app/graphs/xy_frame.h"
#include "app/procedures/common/factor_groups.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/common/vector_means.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/distplots_ids.h"
#include "lang/document_ids.h"
#include "lang/framework_ids.h"
#include "lang/statgraphs_ids.h"
#include "lang/worksheet_ids.h"

const MultipleVariablesMode SetMultipleVariablesMode = {200, 48, IDS_MULTIPLE_VARIABLES_TITLE, 15,
                                                        static_cast<int32_t>(kMultipleVariablesGraphAnalysisType)};
const MultipleVariablesMode SetDotPlotMode = {1875, 720, IDS_DOT_PLOT_TITLE, 37,
                                              static_cast<int32_t>(kDotPlotAnalysisType)};

namespace {

using R = MultipleVariablesRecord;
namespace B = MultipleVariablesBlock;

constexpr int32_t kNoDataReportId = 200;
constexpr int32_t kFrameKind = 200;
constexpr int32_t kSeriesPenKind = 3;
constexpr int32_t kCumulativeWidthCode = 55;
constexpr int32_t kCumulativeLegendStyle = 55;
constexpr int32_t kGridStyle = 33, kGridWidth = 34, kGridColour = 32;
constexpr uint8_t kGridBit = 1;
constexpr int32_t kCategoryLabelColour = 247;
// Element style entries (1-based) of the case lines.
constexpr int32_t kCaseMarkerEntry = 281, kCaseLineEntry = 282;
constexpr int32_t kCaseSeriesCount = 99;

R& Of(void* record) { return *static_cast<R*>(record); }
const R& Of(const void* record) { return *static_cast<const R*>(record); }

uint16_t StyleOf(const R& r) { return static_cast<uint16_t>(r.style & 0xFFFF); }

uint8_t& StyleEntry(GraphRecord& g, int32_t entry) { return GraphStyleTable(g)[entry - 1]; }
uint8_t StyleEntry(const GraphRecord& g, int32_t entry) { return GraphStyleTable(g)[entry - 1]; }

// --- settings ---

void StartMode(R& r, ProcedureRoad road, int32_t mode)
{
    r.popupRow = -1;
    r.mode = mode;
    r.constants = mode == 1 ? SetDotPlotMode : SetMultipleVariablesMode;
    if (road == ProcedureRoad::Rerun) return;
    const auto read = [](ScriptSetting s) { return static_cast<int32_t>(ReadScriptSetting(s)); };
    if (mode == 1) {
        r.style = static_cast<uint16_t>(static_cast<uint32_t>(ReadScriptSetting(ScriptSetting::DotPlotStyle)) & 0xFFFF);
        r.centre = read(ScriptSetting::DotPlotCentre);
        r.errorBars = read(ScriptSetting::DotPlotErrorBars);
        return;
    }
    r.style = static_cast<uint16_t>(static_cast<uint32_t>(ReadScriptSetting(ScriptSetting::MultipleGraphStyle)) & 0xFFFF);
    r.centre = read(ScriptSetting::MultipleGraphCentre);
    r.errorBars = read(ScriptSetting::MultipleGraphErrorBars);
    r.completeCases = read(ScriptSetting::MultipleVariablesCompleteCases) != 0 ? 1 : 0;
    if (road != ProcedureRoad::Script) return;
    // The script's names in order, up to the first it did not give.
    WCHAR names[kMultipleVariablesSlots][kNameCapacity] = {};
    CopyScriptVariableList(names, kMultipleVariablesSlots);
    for (int32_t i = 0; i < kMultipleVariablesSlots && names[i][0] != 0; ++i)
        CopyString(WideSpan(r.variables[i]), WideView(names[i]));
    if (const ScriptArguments* arguments = CurrentScriptArguments()) r.notched = arguments->Notched ? 1 : 0;
}

void StartGraph(R& r, ProcedureRoad road, int32_t) { StartMode(r, road, 0); }
void StartDotPlot(R& r, ProcedureRoad road, int32_t) { StartMode(r, road, 1); }

bool AskStep(R& r, bool) { return AskMultipleVariablesGraphVariables(r); }

// A stored block is outside input: a mode other than 1 is mode 0, a kind
// past the list draws no error bar, and any flag byte that is not 0 is set.
// A block of the older layout keeps six names and the filter elsewhere.
void CheckStoredSettings(R& r, SavedAnalysis& item)
{
    if (item.blob && item.blobSize > B::Format && item.blob[B::Format] == 0) {
        for (WCHAR(&name)[kNameCapacity] : r.variables) std::memset(name, 0, sizeof name);
        const auto readName = [&](uint32_t offset, WCHAR* out) {
            for (int32_t i = 0; i < kNameLength; ++i) {
                WCHAR c = 0;
                std::memcpy(&c, item.blob + offset + 2 * static_cast<uint32_t>(i), sizeof c);
                out[i] = c;
                if (c == 0) break;
            }
        };
        for (int32_t i = 0; i < B::OldVariables; ++i) readName(B::VariableStride * static_cast<uint32_t>(i), r.variables[i]);
        std::memset(r.filter, 0, sizeof r.filter);
        readName(B::OldFilter, r.filter);
    }
    if (r.mode != 1) r.mode = 0;
    r.constants = r.mode == 1 ? SetDotPlotMode : SetMultipleVariablesMode;
    if (r.errorBars < ErrorBarNone || r.errorBars > ErrorBarSpread5) r.errorBars = ErrorBarNone;
    if (r.centre != CentreMean) r.centre = CentreMedian;
    r.logarithmic = r.logarithmic ? 1 : 0;
    r.completeCases = r.completeCases ? 1 : 0;
    r.cumulative = r.cumulative ? 1 : 0;
    r.style = static_cast<uint16_t>(r.style & 0xFFFF);
    r.notched = (r.style & StyleNotchedBox) ? 1 : 0;
}

void ComposeName(const R& r, WideSpan name)
{
    ComposeVariablesGraphName(r.variables, kMultipleVariablesSlots, WideView(r.filter), r.logarithmic != 0, name);
}

void ReleaseArrays(R& r)
{
    for (VariableCategory& c : r.categories) {
        std::free(c.rows);
        FreeWorkVectorArray(c.values);
        c.rows = nullptr;
    }
    r.popup = nullptr;
}

bool ComputeStep(R& r) { return ComputeMultipleVariablesGraph(r); }

template <size_t... I>
constexpr std::array<ProcedureOptionRow, 10 + sizeof...(I)> MakeOptions(std::index_sequence<I...>)
{
    return {{
        Option<&R::filter>().Stored(B::Filter).Script(ScriptField::Filter1),
        Option<&R::style>().StoredAs(BlockField::Int16, B::Style),
        Option<&R::centre>().Stored(B::Centre),
        Option<&R::errorBars>().Stored(B::ErrorBars),
        Option<&R::mode>().Stored(B::Mode),
        Option<&R::logarithmic>().Stored(B::Logarithmic).Script(ScriptField::LogX),
        Option<&R::completeCases>().Stored(B::CompleteCases),
        Option<&R::cumulative>().Stored(B::Cumulative),
        Option<&R::notched>().Stored(B::Notched),
        StoredConstant(BlockField::Byte, B::Format, 1),
        OptionAt<&R::variables, I>().Stored(B::FirstVariable + B::VariableStride * static_cast<uint32_t>(I))...,
    }};
}
constexpr auto kOptions = MakeOptions(std::make_index_sequence<kMultipleVariablesSlots>());

// --- reading ---

bool KeepsRows(uint16_t style) { return KeepsCategoryValues(style, StyleCaseLines); }

void WriteNoData(const R& r)
{
    // The last row says whether only complete cases were read.
    WCHAR flag[kNameCapacity] = {};
    LoadUiString(r.completeCases ? IDS_MULTIPLE_VARIABLES_COMPLETE_YES : IDS_MULTIPLE_VARIABLES_COMPLETE_NO,
                 WideSpan(flag, kNameCapacity - 1));
    WriteNoDataModelReport(kNoDataReportId, static_cast<uint32_t>(r.constants.titleId), 0, false, ShortReportRow{},
                           r.variables, kMultipleVariablesSlots - 1, IDS_NO_DATA_VARIABLE, ShortReportRow{},
                           ShortReportRow{}, ShortReportRow{WideView(r.filter), IDS_NO_DATA_FILTER},
                           ShortReportRow{WideView(flag), IDS_MULTIPLE_VARIABLES_COMPLETE_CASES});
}

struct SlotReader {
    int32_t slot;
    std::unique_ptr<FactorExpression> expression;
    // Where the values read go, and how many went.
    double* vector = nullptr;
    int32_t* rows = nullptr;
    int32_t n = 0;
    // The block's values when it is taken whole.
    const double* block = nullptr;
};

// The lower and the higher of a running extreme and a value, as std::fmin
// and std::fmax give them here: a NaN passed over, and of two equal values
// (0 and -0) the running one kept. Written out rather than left to the
// calls, whose choice between 0 and -0 the compiler may settle differently
// from one place to another.
double LowerOf(double low, double x) { return x < low ? x : low == low ? low : x; }
double HigherOf(double high, double x) { return x > high ? x : high == high ? high : x; }

// The range of x[0..n) folded into low and high as LowerOf and HigherOf
// fold it value by value, but for the sign of a zero at an end (the caller
// folds again in order then): the lowest and highest of a set are the same
// whatever the order, and a NaN is passed over by both. Four lows and
// highs apart, so that no step waits for the one before.
void FoldRange(const double* x, int32_t n, double& low, double& high)
{
    double lows[4] = {low, low, low, low}, highs[4] = {high, high, high, high};
    int32_t k = 0;
    for (; k + 4 <= n; k += 4)
        for (int32_t j = 0; j < 4; ++j) {
            lows[j] = x[k + j] < lows[j] ? x[k + j] : lows[j];
            highs[j] = x[k + j] > highs[j] ? x[k + j] : highs[j];
        }
    for (; k < n; ++k) {
        lows[0] = x[k] < lows[0] ? x[k] : lows[0];
        highs[0] = x[k] > highs[0] ? x[k] : highs[0];
    }
    for (int32_t j = 0; j < 4; ++j) {
        low = LowerOf(low, lows[j]);
        high = HigherOf(high, highs[j]);
    }
}

} // namespace

int32_t ReadMultipleVariablesGraphData(R& r)
{
    r.rowsRead = std::min<int32_t>(LastUsedRow, kWorkRows - 1);
    r.variablesInUse = 0;
    r.longestName = 0;
    const uint16_t style = StyleOf(r);
    const bool caseLines = (style & StyleCaseLines) != 0;
    std::vector<SlotReader> slots;
    for (int32_t i = 0; i < kMultipleVariablesSlots; ++i) {
        VariableCategory& c = r.categories[i];
        c.statistics = GroupStatistics{};
        c.inUse = r.variables[i][0] != 0 ? 1 : 0;
        if (!c.inUse) continue;
        AddVariableOrFilter(kVariablesList, WideView(r.variables[i]));
        ++r.variablesInUse;
        r.longestName = std::max(r.longestName, static_cast<int32_t>(WideView(r.variables[i]).view().size()));
        if (KeepsRows(style)) {
            std::free(c.rows);
            c.rows = static_cast<int32_t*>(std::calloc(static_cast<size_t>(r.rowsRead) + 2, sizeof(int32_t)));
            if (!c.rows) {
                ShowOutOfMemoryError(LongOperationWindow);
                return -1;
            }
            PrepareBlockForWriting(c.rows + 1, sizeof(int32_t) * static_cast<size_t>(r.rowsRead));
        }
        slots.push_back(SlotReader{i, std::make_unique<FactorExpression>()});
    }
    AddVariableOrFilter(kFiltersList, WideView(r.filter));
    r.dataMinimum = kMissingReal;
    r.dataMaximum = -kMissingReal;
    if (slots.empty()) return 1;
    auto filter = std::make_unique<FactorExpression>();
    // A text that does not compile reads no value: the page for no data.
    if (!CompileFactorExpression(WideView(r.filter), *filter)) return 1;
    for (SlotReader& s : slots)
        if (!IsFactorTextUsed(WideView(r.variables[s.slot])) ||
            !CompileFactorExpression(WideView(r.variables[s.slot]), *s.expression))
            s.expression.reset();
    std::vector<double> values(slots.size());
    for (SlotReader& s : slots) {
        s.vector = GetWorkVector(s.slot + 1);
        s.rows = r.categories[s.slot].rows;
        if (s.expression) PrepareBlockForWriting(s.vector + 1, sizeof(double) * static_cast<size_t>(r.rowsRead));
    }
    double low = kMissingReal;
    double high = -kMissingReal;
    // The counts and the range go to the record whatever ends the reading.
    const auto stored = [&](int32_t answer) {
        for (const SlotReader& s : slots) r.categories[s.slot].statistics.n = s.n;
        r.dataMinimum = low;
        r.dataMaximum = high;
        return answer;
    };
    // What the row-by-row reading leaves when it was stopped after row i
    // of a block taken whole: the filter asked, then every value when a
    // row was taken.
    const auto settle = [&](uint32_t i, bool asked) {
        filter->rows.Settle(i, false);
        for (SlotReader& s : slots)
            if (s.expression) s.expression->rows.Settle(i, asked);
    };
    // The values of a row that met the filter, in values: 0 taken, else
    // the answer for the invalid-row page.
    const size_t count = slots.size();
    const auto take = [&](int32_t row) -> int32_t {
        if (r.completeCases)
            for (size_t k = 0; k < count; ++k)
                if (values[k] == kMissingReal) return 0;
        for (size_t k = 0; k < count; ++k) {
            double x = values[k];
            SlotReader& s = slots[k];
            if (x != kMissingReal) {
                if (r.logarithmic && !TakeLogarithmOfReadValue(x, kNoDataReportId,
                                                               static_cast<uint32_t>(r.constants.titleId),
                                                               WideView(r.variables[s.slot]), row))
                    return 5;
                low = LowerOf(low, x);
                high = HigherOf(high, x);
            } else if (!caseLines) {
                continue;
            }
            const int32_t n = ++s.n;
            s.vector[n] = x;
            if (s.rows) s.rows[n] = row;
        }
        return 0;
    };
    // Rows a..b - 1 of a block taken whole (first its first row) that met
    // the filter, a variable at a time: what take leaves row by row, the
    // running range included (the fold comes out the same whatever the
    // order, but for the sign of a zero at an end, for which the rows are
    // taken again in row order). True when a row met the filter.
    std::vector<uint32_t> rowsTaken;
    const auto takeColumns = [&](int32_t first, uint32_t a, uint32_t b, std::vector<uint32_t>& taken) {
        taken.clear();
        for (uint32_t i = a; i < b; ++i)
            if (filter->rows.Passes(i)) taken.push_back(i);
        if (taken.empty()) return false;
        bool complete = true;
        for (const SlotReader& s : slots) {
            if (!s.block) {
                complete = false;
                continue;
            }
            for (uint32_t i : taken)
                if (s.block[i] == kMissingReal) complete = false;
        }
        // A missing value among them: row by row.
        if (!complete) {
            for (uint32_t i : taken) {
                for (size_t k = 0; k < count; ++k) values[k] = slots[k].block ? slots[k].block[i] : kMissingReal;
                take(first + static_cast<int32_t>(i));
            }
            return true;
        }
        const double lowBefore = low, highBefore = high;
        for (SlotReader& s : slots) {
            double* vector = s.vector + s.n;
            int32_t* rowsOut = s.rows ? s.rows + s.n : nullptr;
            int32_t n = 0;
            for (uint32_t i : taken) vector[++n] = s.block[i];
            if (rowsOut)
                for (int32_t k = 1; k <= n; ++k) rowsOut[k] = first + static_cast<int32_t>(taken[size_t(k - 1)]);
            FoldRange(vector + 1, n, low, high);
            s.n += n;
        }
        if (low == 0.0 || high == 0.0) {
            low = lowBefore;
            high = highBefore;
            for (uint32_t i : taken)
                for (const SlotReader& s : slots) {
                    low = LowerOf(low, s.block[i]);
                    high = HigherOf(high, s.block[i]);
                }
        }
        return true;
    };
    WCHAR text[kNameCapacity] = {};
    for (int32_t first = 1; first <= r.rowsRead; first += static_cast<int32_t>(kRowBlockSize)) {
        const uint32_t rows = static_cast<uint32_t>(std::min<int64_t>(kRowBlockSize, int64_t{r.rowsRead} - first + 1));
        filter->rows.Read(first, rows);
        bool whole = filter->rows.Whole();
        for (SlotReader& s : slots)
            if (s.expression) {
                s.expression->rows.Read(first, rows);
                whole = whole && s.expression->rows.Whole();
            }
        if (whole) {
            // Every expression gave a number on every row of the block: the
            // values are taken straight from the block's.
            for (SlotReader& s : slots) s.block = s.expression ? s.expression->rows.Values() : nullptr;
            bool asked = false;
            if (!r.logarithmic) {
                // No row can stop the reading but a poll: the rows up to
                // the next that polls go in a variable at a time.
                for (uint32_t i = 0; i < rows;) {
                    uint32_t end = i;
                    for (; end < rows && !PollThrottleStepPolls(); ++end) PollThrottleStep();
                    if (end > i) asked = takeColumns(first, i, end, rowsTaken) || asked;
                    if (end == rows) break;
                    if (PollThrottleStep()) {
                        if (end > 0) settle(end - 1, asked);
                        return stored(-1);
                    }
                    asked = takeColumns(first, end, end + 1, rowsTaken) || asked;
                    i = end + 1;
                }
                settle(rows - 1, asked);
                continue;
            }
            for (uint32_t i = 0; i < rows; ++i) {
                if (PollThrottleStep()) {
                    if (i > 0) settle(i - 1, asked);
                    return stored(-1);
                }
                if (!filter->rows.Passes(i)) continue;
                asked = true;
                for (size_t k = 0; k < count; ++k) values[k] = slots[k].block ? slots[k].block[i] : kMissingReal;
                if (const int32_t stop = take(first + static_cast<int32_t>(i)); stop != 0) {
                    settle(i, true);
                    return stored(stop);
                }
            }
            settle(rows - 1, asked);
            continue;
        }
        for (uint32_t i = 0; i < rows; ++i) {
            if (PollThrottleStep()) return stored(-1);
            if (!filter->rows.Condition(i)) continue;
            for (size_t k = 0; k < count; ++k) {
                double x = 0.0;
                if (!slots[k].expression || !slots[k].expression->rows.Number(i, x, WideSpan(text, kNameCapacity)))
                    x = kMissingReal;
                values[k] = x;
            }
            if (const int32_t stop = take(first + static_cast<int32_t>(i)); stop != 0) return stored(stop);
        }
    }
    stored(0);
    return r.dataMinimum == kMissingReal ? 1 : 0;
}

namespace {

// A slot's value array is its work vector itself, handed over (elements
// 0..n as a copy would hold them), a fresh vector taking its place.
bool TakeValues(VariableCategory& c, int32_t vector, int32_t n)
{
    c.values = DetachWorkVector(vector, n);
    if (c.values) return true;
    ShowOutOfMemoryError(nullptr);
    return false;
}

} // namespace

bool ComputeMultipleVariablesGraph(R& r)
{
    BeginLongOperation(-1, true);
    // The curves draw no elements: an edit of such a graph starts without.
    if (r.cumulative) {
        r.style = 0;
        r.notched = 0;
    }
    r.style = NormaliseGraphStyle(StyleOf(r), r.notched);
    if (r.centre != CentreMean) r.centre = CentreMedian;
    ReleaseArrays(r);
    const int32_t read = ReadMultipleVariablesGraphData(r);
    if (read == 1) WriteNoData(r);
    if (read != 0) return false;
    r.dataStamp = TakeDataStamp();
    FixAxisRange(r.dataMinimum, r.dataMaximum);
    const uint16_t style = StyleOf(r);
    const bool caseLines = (style & StyleCaseLines) != 0;
    StartDisplayRange(KeepsRows(style) || r.cumulative, r.dataMinimum, r.dataMaximum, r.displayMinimum,
                      r.displayMaximum);
    r.largestCount = 0;
    for (const VariableCategory& c : r.categories)
        if (c.inUse) r.largestCount = std::max(r.largestCount, c.statistics.n);
    if (caseLines || r.cumulative) {
        for (int32_t i = 0; i < kMultipleVariablesSlots; ++i) {
            VariableCategory& c = r.categories[i];
            if (!c.inUse || c.statistics.n < 1) continue;
            if (r.cumulative && !SortWorkVectorValuesOnly(i + 1, c.statistics.n)) return false;
            if (!TakeValues(c, i + 1, c.statistics.n)) return false;
        }
        if (r.cumulative) {
            FixAxisRange(r.displayMinimum, r.displayMaximum);
            return !PollThrottleStep();
        }
    }
    const CategoryStatisticsOptions options{style, r.centre, r.errorBars, r.notched != 0};
    for (int32_t i = 0; i < kMultipleVariablesSlots; ++i) {
        VariableCategory& c = r.categories[i];
        if (!c.inUse || c.statistics.n < 1) continue;
        if (PollThrottleStep()) return false;
        const int32_t v = i + 1;
        int32_t n = c.statistics.n;
        double* w = GetWorkVector(v);
        if (caseLines) {
            // The present values of the cases, in case order, to the
            // vector that took the place of the value array.
            const double* cases = c.values;
            int32_t present = 0;
            for (int32_t k = 1; k <= n; ++k)
                if (cases[k] != kMissingReal) w[++present] = cases[k];
            n = present;
            if (n > 0 && !SortWorkVectorValuesOnly(v, n)) return false;
        } else {
            if (c.rows ? !SortWorkVectorWithRows(v, c.rows, n) : !SortWorkVector(v, n)) return false;
        }
        // With case lines the value array keeps all largestCount cases;
        // the figures count the present values.
        if (n < 1) {
            c.statistics = GroupStatistics{};
            continue;
        }
        c.statistics.n = n;
        c.statistics.start = 0;
    }
    // The figures once every vector is sorted, the means and spreads of a
    // few vectors side by side (the same sums, the same steps).
    int32_t slots[kMostVectorsAtOnce], vectors[kMostVectorsAtOnce], counts[kMostVectorsAtOnce];
    VectorMeanAndSd figures[kMostVectorsAtOnce];
    for (int32_t i = 0; i < kMultipleVariablesSlots;) {
        int32_t k = 0;
        for (; i < kMultipleVariablesSlots && k < kMostVectorsAtOnce; ++i) {
            const VariableCategory& c = r.categories[i];
            if (!c.inUse || c.statistics.n < 1) continue;
            slots[k] = i;
            vectors[k] = i + 1;
            counts[k++] = c.statistics.n;
        }
        if (k > 0 && !ComputeVectorsMeanAndSd(vectors, counts, k, figures)) return false;
        for (int32_t j = 0; j < k; ++j) {
            VariableCategory& c = r.categories[slots[j]];
            if (!ComputeCategoryStatistics(vectors[j], counts[j], options, c.statistics, r.displayMinimum,
                                           r.displayMaximum, &figures[j]))
                return false;
        }
    }
    if (r.displayMinimum > r.displayMaximum) r.displayMinimum = r.displayMaximum = 0;
    FixAxisRange(r.displayMinimum, r.displayMaximum);
    if ((style & (StyleBoxWhisker | StyleDataPoints)) && !caseLines) {
        for (int32_t i = 0; i < kMultipleVariablesSlots; ++i) {
            VariableCategory& c = r.categories[i];
            if (!c.inUse || c.statistics.n < 1) continue;
            if (!TakeValues(c, i + 1, c.statistics.n)) return false;
        }
    }
    return !PollThrottleStep();
}

// --- the window ---

CategorySlot MultipleVariablesCategoryPosition(int32_t left, int32_t width, int32_t count, int32_t k)
{
    if (count <= 1) return CategorySlot{ClampDeviceUnits(int64_t{left} + width / 2), width / 2};
    const double s = static_cast<double>(width) / count;
    const int32_t w = width / count;
    return CategorySlot{ClampDeviceUnits(int64_t{left} + (3 * int64_t{w}) / 2 + static_cast<int64_t>((k - 2) * s)), w};
}

namespace {

void Label(const R& r, int32_t slot, WideSpan out)
{
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.variables[slot]), out);
}

CategoryDrawing DrawingOf(const R& r, int32_t slot, uint16_t style)
{
    return CategoryDrawing{style, r.errorBars, r.notched != 0, true, r.categories[slot].values, slot};
}

void RestoreScales(void* record, GraphRecord& g)
{
    R& r = Of(record);
    double low = r.displayMinimum, high = r.displayMaximum;
    if (!r.cumulative) {
        RestoreAxisScales(kAxisArgumentY, r.logarithmic != 0, (StyleOf(r) & StyleBar) != 0, -1, low, high, g);
        return;
    }
    // A stored percentage axis that was never set up runs from 0 to 100.
    GraphAxisFields y = ReadGraphAxis(g, GraphAxis::Y);
    if (y.scaleKind == 0 || (y.dataMinimum == 0.0 && y.dataMaximum == 0.0)) {
        y.dataMinimum = y.start = 0.0;
        y.dataMaximum = y.end = 100.0;
        y.step = 20.0;
        y.tickCount = 6;
        y.decimals = 0;
        y.minorTickCode = 3;
        y.scaleKind = kScaleLinear;
        WriteGraphAxis(g, GraphAxis::Y, y);
    }
    RestoreAxisScales(kAxisArgumentX, r.logarithmic != 0, false, -1, low, high, g);
}

// A report link names two variables (the paired tests) or a list (the
// repeated measures, the intraclass correlation), its filter, log flag,
// style mask and, where given, centre, error bars and complete cases.
void TakeLinkContext(void* record, const ReportLinkContext& context)
{
    R& r = Of(record);
    for (WCHAR(&name)[kNameCapacity] : r.variables) std::memset(name, 0, sizeof name);
    if (context.FirstVariable[0] != 0 || context.SecondVariable[0] != 0) {
        CopyString(WideSpan(r.variables[0]), WideView(context.FirstVariable, kLinkNameUnits - 1));
        CopyString(WideSpan(r.variables[1]), WideView(context.SecondVariable, kLinkNameUnits - 1));
    } else {
        for (int32_t i = 0; i < kMultipleVariablesSlots && i < kLinkListNames; ++i)
            CopyString(WideSpan(r.variables[i]), WideView(context.VariableList[i], kLinkNameUnits - 1));
    }
    CopyString(WideSpan(r.filter), WideView(context.Criterion, kLinkNameUnits - 1));
    r.logarithmic = context.OptionFlag1 != 0 ? 1 : 0;
    r.style = static_cast<uint16_t>(static_cast<uint32_t>(context.OptionNumber[0]) & 0xFFFF);
    if (context.OptionNumber[1] != -1) r.centre = context.OptionNumber[1];
    if (context.OptionNumber[2] != -1) r.errorBars = context.OptionNumber[2];
    if (context.OptionNumber[3] != -1) r.completeCases = context.OptionNumber[3] != 0 ? 1 : 0;
    if (r.style == StyleCaseLines) r.completeCases = 1;
}

} // namespace

void PrepareCaseSeriesStyles(GraphRecord& g) { PrepareCaseSeriesStyles(GraphStyleTable(g)); }

void PrepareCaseSeriesStyles(uint8_t* table)
{
    // Entry e of the table is its byte e - 1.
    const auto entry = [table](int32_t e) -> uint8_t& { return table[e - 1]; };
    for (int32_t k = 1; k <= kCaseSeriesCount; ++k) {
        entry(600 + k) = static_cast<uint8_t>((k - 1) % 42);
        entry(500 + k) = static_cast<uint8_t>((k - 1) % 25);
        entry(400 + k) = static_cast<uint8_t>(k % 42);
        entry(700 + k) = static_cast<uint8_t>((k - 1) % 42);
        entry(900 + k) = static_cast<uint8_t>((k - 1) % 4);
        entry(300 + k) = 1;
    }
    if (entry(kCaseMarkerEntry) != 2) entry(kCaseMarkerEntry) = 1;
    if (entry(kCaseLineEntry) != 2) entry(kCaseLineEntry) = 1;
}

void SetMultipleVariablesGraphTitles(void* record, GraphRecord* graph)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    if (StyleOf(r) & StyleCaseLines) PrepareCaseSeriesStyles(g);
    WCHAR title[kLabelTextCapacity] = {};
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView());
    GetVariableOrFilterLabel(kFiltersList, true, WideView(r.filter), WideSpan(title, kLabelTextCapacity - 1));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(title));
    double low = r.displayMinimum, high = r.displayMaximum;
    if (r.cumulative) {
        LoadUiString(IDS_CUMULATIVE_PERCENT_AXIS, WideSpan(title, kLabelTextCapacity - 1));
        SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView(title));
        ChooseNiceAxisScale(kFrameKind, kAxisArgumentX, r.logarithmic != 0, false, -1, low, high, g);
        const RememberedAxisSettings kept = RememberedCumulativeYAxis();
        GraphAxisFields y = ReadGraphAxis(g, GraphAxis::Y);
        y.dataMinimum = y.start = 0.0;
        y.dataMaximum = y.end = 100.0;
        y.step = kept.step;
        y.decimals = kept.decimals;
        y.tickCount = kept.tickCount;
        y.minorTickCode = kept.minorTickCode;
        y.scaleKind = kScaleLinear;
        WriteGraphAxis(g, GraphAxis::Y, y);
        return;
    }
    std::memset(title, 0, sizeof title);
    if (r.variablesInUse == 1)
        for (int32_t i = 0; i < kMultipleVariablesSlots; ++i)
            if (r.categories[i].inUse) Label(r, i, WideSpan(title, kLabelTextCapacity - 1));
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView(title));
    ChooseNiceAxisScale(kFrameKind, kAxisArgumentY, r.logarithmic != 0, (StyleOf(r) & StyleBar) != 0, -1, low, high,
                        g);
}

void DrawCumulativeCurves(DrawContext* context, R& r, GraphRecord& g)
{
    SetRecordInt32(g, kLegendWidthEntryOffset, kCumulativeLegendStyle);
    const int32_t width = context->clipRight - context->clipLeft;
    int32_t room = std::max(width / 2 + 2, r.largestCount) + 1;
    std::vector<POINT> points(static_cast<size_t>(room));
    const double xStart = GetRecordDouble(g, kXStartOffset);
    for (int32_t i = 0; i < kMultipleVariablesSlots; ++i) {
        const VariableCategory& c = r.categories[i];
        if (!c.inUse || !c.values || c.statistics.n < 1) continue;
        SetSeriesPen(context, kSeriesPenKind, 899 + i + 1, kCumulativeWidthCode);
        const int32_t n = c.statistics.n;
        int32_t count = 0;
        for (int32_t k = 1; k <= n; ++k) {
            if ((k & 4095) == 0 && PollThrottleStep()) return;
            const POINT p{ClampDeviceUnits(int64_t{context->clipLeft} +
                                           DeviceUnits((c.values[k] - xStart) * context->xScale + 0.5)),
                          CategoryValueY(context, g, 100.0 * k / n)};
            if (count > 0 && points[static_cast<size_t>(count) - 1].x == p.x &&
                points[static_cast<size_t>(count) - 1].y == p.y)
                continue;
            if (count == room) {
                DrawClippedPolyline(context, points.data(), count, 699 + i + 1);
                points[0] = points[static_cast<size_t>(count) - 1];
                count = 1;
            }
            points[static_cast<size_t>(count++)] = p;
        }
        if (count >= 2) DrawClippedPolyline(context, points.data(), count, 699 + i + 1);
    }
}

void DrawCaseLines(DrawContext* context, const R& r, const GraphRecord& g)
{
    const bool onePen = StyleEntry(g, kCaseLineEntry) == 1;
    for (int32_t i = 1; i <= r.largestCount; ++i) {
        if ((i & 1023) == 0 && PollThrottleStep()) return;
        if (onePen)
            SetElementPen(context, 288, 289);
        else
            SetSeriesPen(context, kSeriesPenKind, 899 + i, 299 + i);
        const int32_t colour = onePen ? -287 : 699 + i;
        bool has = false;
        int32_t px = 0, py = 0;
        for (int32_t s = 0; s < kMultipleVariablesSlots; ++s) {
            const VariableCategory& c = r.categories[s];
            // A slot without a value array reads as all missing.
            if (!c.inUse || !c.values || i > r.largestCount) continue;
            const double v = c.values[i];
            if (v == kMissingReal) continue;
            const int32_t x = r.positions[s], y = CategoryValueY(context, g, v);
            if (has) DrawLine(context, px, py, x, y, colour);
            has = true;
            px = x;
            py = y;
        }
    }
    const bool oneMarker = StyleEntry(g, kCaseMarkerEntry) == 1;
    for (int32_t i = 1; i <= r.largestCount; ++i) {
        if ((i & 1023) == 0 && PollThrottleStep()) return;
        for (int32_t s = 0; s < kMultipleVariablesSlots; ++s) {
            const VariableCategory& c = r.categories[s];
            if (!c.inUse || !c.values || c.values[i] == kMissingReal) continue;
            const int32_t y = CategoryValueY(context, g, c.values[i]);
            if (oneMarker)
                DrawMarker(context, r.positions[s], y, 284, 283);
            else
                DrawMarker(context, r.positions[s], y, 500 + (i - 1) % 25, 599 + i);
        }
    }
}

void DrawVariableCentreElements(DrawContext* context, const R& r, const GraphRecord& g)
{
    // The level line and the joining line only; an empty data-point bit
    // with no values keeps the column painter from the grid line.
    const uint16_t style = static_cast<uint16_t>((StyleOf(r) & (StyleLevelLine | StyleLine)) | StyleDataPoints);
    CategoryDrawState state;
    for (int32_t s = 0; s < kMultipleVariablesSlots; ++s) {
        const VariableCategory& c = r.categories[s];
        if (!c.inUse || c.statistics.n < 1) continue;
        CategoryDrawing d = DrawingOf(r, s, style);
        d.values = nullptr;
        d.errorBars = 0;
        const CategorySlot slot{r.positions[s], r.slotWidth};
        DrawCategoryColumn(context, g, slot, c.statistics, d, state);
    }
    for (int32_t s = 0; s < kMultipleVariablesSlots; ++s) {
        const VariableCategory& c = r.categories[s];
        if (!c.inUse || c.statistics.n < 1) continue;
        CategoryDrawing d = DrawingOf(r, s, StyleOf(r));
        d.series = 0;
        DrawCentreMarker(context, g, CategorySlot{r.positions[s], r.slotWidth}, c.statistics, d);
    }
}

namespace {

void PaintCumulative(DrawContext* context, R& r, GraphRecord& g, GraphViewState* view)
{
    std::vector<InfoBoxLabel> names(static_cast<size_t>(r.variablesInUse) + 1);
    int32_t k = 0;
    for (int32_t i = 0; i < kMultipleVariablesSlots; ++i)
        if (r.categories[i].inUse) Label(r, i, WideSpan(names[static_cast<size_t>(++k)], kInfoBoxLabelCapacity - 1));
    const FrameLayoutArguments layout{0, 0.0, 0.0, kInfoBoxLine, r.variablesInUse, names.data(), 0};
    PaintGraphFrame(kFrameKind, context, g, view, {true, false, r.logarithmic != 0}, {true, true, false}, layout);
    DrawCumulativeCurves(context, r, g);
    DrawGraphInfoBox(context, g, view);
}

} // namespace

void DrawMultipleVariablesGraph(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    if (r.cumulative) {
        PaintCumulative(context, r, g, view);
        return;
    }
    const int32_t count = r.variablesInUse;
    if (HasVerticalCategoryLabels(g)) context->clipBottom -= r.longestName * GetAverageCharWidth(context);
    const FrameLayoutArguments layout{0, 0.0, 0.0, 0, 0, nullptr, count == 1 ? 1 : 0};
    PaintGraphFrame(kFrameKind, context, g, view, {false, false, false}, {true, true, r.logarithmic != 0}, layout);
    const uint16_t style = StyleOf(r);
    const bool caseLines = (style & StyleCaseLines) != 0;
    const bool everyLabel = IsExportOutput(context) || context->outputKind == kOutputBitmap ||
                            HasVerticalCategoryLabels(g);
    const int32_t average = std::max(1, GetAverageCharWidth(context));
    const bool grid = (GraphStyleTable(g)[1] & kGridBit) != 0;
    // The columns without their joining and level lines, which are drawn
    // over the case lines; points only with their own series each.
    uint16_t columnStyle = static_cast<uint16_t>(style & ~(StyleLine | StyleLevelLine | StyleCentreMarker));
    if (caseLines) columnStyle = static_cast<uint16_t>(columnStyle & ~StyleDataPoints);
    int32_t previousRight = INT32_MIN;
    int32_t k = 0;
    CategoryDrawState state;
    WCHAR text[kNameCapacity] = {};
    for (int32_t s = 0; s < kMultipleVariablesSlots; ++s) {
        VariableCategory& c = r.categories[s];
        if (!c.inUse) continue;
        const CategorySlot slot =
            MultipleVariablesCategoryPosition(context->clipLeft, context->clipRight - context->clipLeft, count, ++k);
        r.positions[s] = slot.x;
        r.slotWidth = slot.width;
        if (count > 1) {
            text[0] = 0;
            Label(r, s, WideSpan(text, kNameCapacity - 1));
            const int32_t length = static_cast<int32_t>(WideView(text).view().size());
            if (everyLabel || k == 1 || FitsAfterPreviousLabel(slot.x, length, average, previousRight)) {
                if (k == 1) FitsAfterPreviousLabel(slot.x, length, average, previousRight);
                DrawTextAt(context, kTextAlignCentre, slot.x, context->tickLabelLine, WideView(text),
                           kCategoryLabelColour);
            }
        }
        if (r.mode == 0) DrawXAxisTick(context, g, slot.x);
        if (grid) {
            SetElementPen(context, kGridStyle, kGridWidth);
            DrawLine(context, slot.x, context->clipBottom - 1, slot.x, context->clipTop + 1, kGridColour);
        }
        if (c.statistics.n < 1) continue;
        CategoryDrawing d = DrawingOf(r, s, columnStyle);
        // Boxes in the default colours; each variable's points in its own
        // series marker.
        d.series = (columnStyle & StyleBoxWhisker) ? kDefaultBoxSeries : s;
        d.pointSeries = s;
        if (caseLines) d.values = nullptr;
        DrawCategoryColumn(context, g, slot, c.statistics, d, state);
    }
    if (caseLines) {
        // A new graph gets the default table after its titles were set, so
        // the first paint that finds the case styles unset prepares them,
        // in the graph and in the table this paint draws with.
        if (StyleEntry(g, kCaseLineEntry) == 0 || StyleEntry(g, kCaseMarkerEntry) == 0) {
            PrepareCaseSeriesStyles(g);
            PrepareCaseSeriesStyles(context->styleTable);
        }
        DrawCaseLines(context, r, g);
    }
    DrawVariableCentreElements(context, r, g);
    DrawGraphInfoBox(context, g, view);
}

bool ShowCaseLinePopup(HWND window, R& r, const GraphRecord& g, const GraphViewState& view, int32_t x, int32_t y)
{
    const int32_t tolerance = std::max(3, GraphHitTolerance(view) / 2);
    const double yStart = GetRecordDouble(g, kYStartOffset);
    for (int32_t i = 1; i <= r.largestCount; ++i) {
        for (int32_t s = 0; s < kMultipleVariablesSlots; ++s) {
            const VariableCategory& c = r.categories[s];
            if (!c.inUse || !c.values || !c.rows || c.values[i] == kMissingReal) continue;
            const int32_t py = ClampDeviceUnits(int64_t{view.plot.bottom} -
                                                DeviceUnits((c.values[i] - yStart) * view.yScale + 0.5));
            if (std::abs(x - r.positions[s]) > tolerance || std::abs(y - py) > tolerance) continue;
            r.popupRow = c.rows[i];
            ShowCasePopup(window, x, y + 1, r.popupRow, r.popup);
            return true;
        }
    }
    return false;
}

bool ShowMultipleVariablesGraphPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x,
                                     int32_t y)
{
    R& r = Of(record);
    if (x == -1 && y == -1) return ShowPointedCase(r.dataStamp, r.popupRow, WideView());
    r.popupRow = 0;
    CloseGraphPopup(r.popup);
    const uint16_t style = StyleOf(r);
    if (!(style & (StyleBoxWhisker | StyleDataPoints | StyleCaseLines)) || !view ||
        !IsNewerThanDataChange(r.dataStamp) || !IsNearPlot(*view, x, y))
        return false;
    if (style & StyleCaseLines) return ShowCaseLinePopup(window, r, *graph, *view, x, y);
    for (int32_t s = 0; s < kMultipleVariablesSlots; ++s) {
        const VariableCategory& c = r.categories[s];
        if (!c.inUse || c.statistics.n < 1 || !c.values || !c.rows) continue;
        const CategoryDrawing d = DrawingOf(r, s, style);
        if (ShowCategoryPointPopup(window, *graph, *view, CategorySlot{r.positions[s], r.slotWidth}, c.statistics, d,
                                   c.rows, x, y, r.popupRow, r.popup))
            return true;
    }
    return false;
}

HWND WriteMultipleVariablesGraphInfo(HWND window, void* record)
{
    const R& r = Of(record);
    if (!BeginGraphReport(r.constants.titleId)) return nullptr;
    for (int32_t s = 0; s < kMultipleVariablesSlots; ++s) {
        const VariableCategory& c = r.categories[s];
        if (!c.inUse) continue;
        WriteLabelValueRow(false, IDS_LABEL_VARIABLE, WideView(r.variables[s]));
        WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, c.statistics.n);
    }
    WriteLabelValueRow(false, IDS_LABEL_FILTER, WideView(r.filter));
    return EndGraphReport(window);
}

namespace {

template <auto Start>
constexpr ProcedureSpec SpecOf(uint32_t type, int32_t dialogKind, int32_t titleId, int32_t helpId)
{
    return ProcedureSpecOf<MultipleVariablesRecord>()
        .Type(type)
        .Dialog(ProcedureDialog::Own, dialogKind)
        .Report(kNoDataReportId, static_cast<uint32_t>(titleId), helpId)
        .Block(kGraphBlobSize)
        .Options(kOptions.data(), static_cast<uint32_t>(kOptions.size()))
        .template Prepares<Start>()
        .template Asks<AskStep>()
        .template AfterLoad<CheckStoredSettings>()
        .template Computes<ComputeStep>()
        .template Names<ComposeName>()
        .template Releases<ReleaseArrays>();
}

constexpr GraphProcedureSpec GraphOf(const ProcedureSpec* procedure, const MultipleVariablesMode& m)
{
    GraphProcedureSpec g;
    g.procedure = procedure;
    g.graphType = m.graphType;
    g.helpId = m.helpId;
    g.titleId = m.titleId;
    g.paint = DrawMultipleVariablesGraph;
    g.freeRecords = FreeMultipleVariablesGraphRecords;
    g.clickGraph = ShowMultipleVariablesGraphPopup;
    g.writeGraphInfo = WriteMultipleVariablesGraphInfo;
    g.resetScales = InInterfaceLanguage<SetMultipleVariablesGraphTitles>;
    g.restoreScales = RestoreScales;
    g.fromLink = TakeLinkContext;
    return g;
}

} // namespace

constexpr ProcedureSpec kMultipleVariablesGraphSpec =
    SpecOf<StartGraph>(kMultipleVariablesGraphAnalysisType, 15, IDS_MULTIPLE_VARIABLES_TITLE, 48);
constexpr ProcedureSpec kDotPlotSpec = SpecOf<StartDotPlot>(kDotPlotAnalysisType, 37, IDS_DOT_PLOT_TITLE, 720);
const GraphProcedureSpec kMultipleVariablesGraph = GraphOf(&kMultipleVariablesGraphSpec, SetMultipleVariablesMode);
const GraphProcedureSpec kDotPlotGraph = GraphOf(&kDotPlotSpec, SetDotPlotMode);

bool AskMultipleVariablesGraphVariables(R& r)
{
    WCHAR scratch[2][kNameCapacity] = {};
    WCHAR main[kNameCapacity] = {};
    MultiVariablesEntries entries;
    WideSpan list[kMultipleVariablesSlots];
    for (int32_t i = 0; i < kMultipleVariablesSlots; ++i) list[i] = WideSpan(r.variables[i]);
    entries.Names[0] = WideSpan(scratch[0]);
    entries.Names[1] = WideSpan(scratch[1]);
    entries.LastName = 0;
    entries.Main = WideSpan(main);
    entries.List = list;
    entries.LastListed = kMultipleVariablesSlots - 1;
    entries.Filter = WideSpan(r.filter);
    entries.Method = StyleForDialog(StyleOf(r));
    entries.Flags[0] = r.logarithmic;
    entries.Flags[1] = r.completeCases;
    entries.Flags[2] = r.cumulative;
    entries.Options[0] = r.centre;
    entries.Options[1] = r.errorBars;
    if (!RunMultiVariablesDialog(r.constants.dialogKind, entries)) return false;
    const uint16_t chosen = static_cast<uint16_t>(static_cast<uint32_t>(entries.Method) & 0xFFFF);
    r.style = chosen;
    r.logarithmic = entries.Flags[0] ? 1 : 0;
    r.completeCases = entries.Flags[1] ? 1 : 0;
    r.cumulative = entries.Flags[2] ? 1 : 0;
    r.centre = entries.Options[0];
    r.errorBars = entries.Options[1];
    if (r.mode == 1) {
        // The dot plot remembers the choice as made and always shows its
        // points.
        r.style = static_cast<uint16_t>(chosen | StyleDataPoints);
        WriteScriptSetting(ScriptSetting::DotPlotStyle, chosen);
        WriteScriptSetting(ScriptSetting::DotPlotCentre, static_cast<uint32_t>(r.centre));
        WriteScriptSetting(ScriptSetting::DotPlotErrorBars, static_cast<uint32_t>(r.errorBars));
        r.notched = 0;
    } else {
        WriteScriptSetting(ScriptSetting::MultipleGraphStyle, chosen);
        WriteScriptSetting(ScriptSetting::MultipleGraphCentre, static_cast<uint32_t>(r.centre));
        WriteScriptSetting(ScriptSetting::MultipleGraphErrorBars, static_cast<uint32_t>(r.errorBars));
        WriteScriptSetting(ScriptSetting::MultipleVariablesCompleteCases, r.completeCases);
        r.notched = (chosen & StyleNotchedBox) ? 1 : 0;
    }
    if (r.notched) r.style = static_cast<uint16_t>(StyleOf(r) | StyleBoxWhisker);
    return true;
}

void RunMultipleVariablesGraph(bool fromScript, int32_t mode, const ReportLinkContext* prefilled)
{
    if (mode == 1 && !fromScript && !prefilled) {
        RunGraphProcedure(kDotPlotGraph, false, nullptr);
        return;
    }
    if (!prefilled) {
        RunGraphProcedure(kMultipleVariablesGraph, fromScript, nullptr);
        return;
    }
    // A link never changes the remembered mask word and complete-cases byte.
    const double style = ReadScriptSetting(ScriptSetting::MultipleGraphStyle);
    const double completeCases = ReadScriptSetting(ScriptSetting::MultipleVariablesCompleteCases);
    RunGraphProcedure(kMultipleVariablesGraph, false, prefilled);
    WriteScriptSetting(ScriptSetting::MultipleGraphStyle, style);
    WriteScriptSetting(ScriptSetting::MultipleVariablesCompleteCases, completeCases);
}

void RunMultipleVariablesGraphEntry(bool fromScript, int32_t variant)
{
    RunMultipleVariablesGraph(fromScript, fromScript ? 0 : variant, nullptr);
}

void RunMultipleVariablesGraphFromLink(ReportLinkContext& context) { RunMultipleVariablesGraph(false, 0, &context); }

HWND RerunMultipleVariablesGraph(SavedAnalysis*& item, bool edit)
{
    if (!item) return nullptr;
    return RerunGraphProcedure(item->typeId == kDotPlotAnalysisType ? kDotPlotGraph : kMultipleVariablesGraph, item,
                               edit);
}

void RegisterMultipleVariablesGraph()
{
    RegisterRecallProc(kMultipleVariablesGraphAnalysisType, RerunMultipleVariablesGraph);
    RegisterRecallProc(kDotPlotAnalysisType, RerunMultipleVariablesGraph);
}

void StoreMultipleVariablesGraphAnalysis(WideSpan name, uint8_t* block, const R& r)
{
    StoreProcedureSettings(r.mode == 1 ? kDotPlotSpec : kMultipleVariablesGraphSpec, name, block, kParameterAreaSize,
                           &r);
}

void CreateMultipleVariablesGraphItem(const R& r, SavedAnalysis*& item)
{
    item = NewProcedureItem(r.mode == 1 ? kDotPlotSpec : kMultipleVariablesGraphSpec, &r);
}

HWND CreateMultipleVariablesGraphWindow(R*& r, GraphRecord*& graph)
{
    const GraphProcedureSpec& spec = r && r->mode == 1 ? kDotPlotGraph : kMultipleVariablesGraph;
    return CreateGraphProcedureWindow(spec, r, graph);
}

void FreeMultipleVariablesGraphRecords(void* record)
{
    const R* r = static_cast<const R*>(record);
    FreeGraphProcedureRecord(r && r->mode == 1 ? kDotPlotGraph : kMultipleVariablesGraph, record);
}
