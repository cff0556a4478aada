#include "app/procedures/statgraphs/multiple_line_graph.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/formula/math_error.h"
#include "app/framework/analysis_types.h"
#include "app/framework/multi_variables_dialog.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/recall_registry.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_arguments.h"
#include "app/framework/short_reports.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/markers.h"
#include "app/graphs/ticks.h"
#include "app/graphs/xy_frame.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/document_ids.h"
#include "lang/framework_ids.h"
#include "lang/statgraphs_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using R = MultipleLineGraphRecord;
namespace B = MultipleLineGraphBlock;

constexpr int32_t kCurveXVector = 29;
constexpr int32_t kCurveYVector = 28;
constexpr int32_t kSeriesPenKind = 3;
constexpr int32_t kSeriesWidthCode = 201;
// Points handed to one polyline of a series.
constexpr int32_t kLineBatch = 1000;

R& Of(void* record) { return *static_cast<R*>(record); }

int32_t RememberedWindow() { return static_cast<int32_t>(ReadScriptSetting(ScriptSetting::ScatterWindow)); }
int32_t RememberedSpan() { return static_cast<int32_t>(ReadScriptSetting(ScriptSetting::ScatterSpan)); }

// --- settings ---

// The menu and a re-run start from the remembered smoothing; a script line
// draws none. Its variables fill the list in order.
void StartRecord(R& r, ProcedureRoad road, int32_t)
{
    r.smoothing = road == ProcedureRoad::Script
                      ? 0
                      : static_cast<uint8_t>(ReadScriptSetting(ScriptSetting::MultipleLineSmoothing) != 0);
    if (road == ProcedureRoad::Script) CopyScriptVariableList(r.variables, kMultipleLineSeries);
}

// A stored block is outside input: a window or span it cannot use (an
// older item stored 0) is the remembered one; a method the paint does not
// know draws no curve.
void CheckStoredSettings(R& r, SavedAnalysis&)
{
    if (r.window < 2 || r.window > 999) r.window = RememberedWindow();
    if (r.span < 1 || r.span > 99) r.span = RememberedSpan();
}

bool AskStep(R& r, bool) { return AskMultipleLineGraphVariables(r); }

bool ComputeStep(R& r) { return ComputeMultipleLineGraph(r); }

void ComposeName(const R& r, WideSpan name)
{
    if (r.category[0] != 0) {
        ComposeVariableTitle(name, WideView(r.category), r.logScale != 0, WideView(r.filter));
        return;
    }
    WCHAR list[257] = {};
    for (int32_t i = 0; i < kMultipleLineSeries; ++i) {
        if (r.variables[i][0] == 0) continue;
        NameString label;
        GetVariableOrFilterLabel(kVariablesList, true, WideView(r.variables[i]), label);
        if (list[0] != 0) AppendString(WideSpan(list), WideView(u", "));
        AppendString(WideSpan(list), WideView(label));
    }
    WCHAR title[kNameCapacity] = {};
    ComposeCriterionTitle(WideSpan(title), WideView(list), WideView(r.filter));
    if (r.logScale) {
        NameString suffix;
        LoadUiString(IDS_TITLE_LOG_SUFFIX, suffix);
        AppendString(WideSpan(title), WideView(suffix));
    }
    CopyString(name, WideView(title));
}

void FreeLabels(R& r)
{
    for (PointLabel* label = r.labels; label;) {
        PointLabel* next = label->next;
        if (label->text) std::free(label->text - 4);
        std::free(label);
        label = next;
    }
    r.labels = nullptr;
}

void ReleaseArrays(R& r)
{
    FreeLabels(r);
    std::free(r.rows);
    r.rows = nullptr;
    for (LineSeries& s : r.series) {
        std::free(s.values);
        s.values = nullptr;
        FreeIsotonicCache(s.isotonic);
    }
    r.popup = nullptr;
}

template <size_t... I>
constexpr std::array<ProcedureOptionRow, 11 + sizeof...(I)> MakeOptions(std::index_sequence<I...>)
{
    return {{
        Option<&R::filter>().Stored(B::Filter).Script(ScriptField::Filter1),
        Option<&R::category>().Stored(B::Category).Script(ScriptField::Variable1),
        Option<&R::optionWord>().Stored(B::OptionWord).Remembered(ScriptSetting::MultipleLineType),
        Option<&R::window>().Stored(B::Window).Remembered(ScriptSetting::ScatterWindow),
        Option<&R::method>().Stored(B::Method).Remembered(ScriptSetting::MultipleLineMethod),
        Option<&R::span>().Stored(B::Span).Remembered(ScriptSetting::ScatterSpan),
        Option<&R::logScale>().Stored(B::LogScale).Script(ScriptField::LogX),
        Option<&R::completeCases>().Stored(B::CompleteCases).Remembered(ScriptSetting::MultipleLineCompleteCases),
        Option<&R::smoothing>().Stored(B::Smoothing),
        StoredConstant(BlockField::Byte, B::LayoutMark, 1),
        OptionAt<&R::variables, 0>().Stored(B::FirstVariable),
        OptionAt<&R::variables, I + 1>().Stored(B::FirstVariable + B::VariableStride * static_cast<uint32_t>(I + 1))...,
    }};
}
constexpr auto kOptions = MakeOptions(std::make_index_sequence<kMultipleLineSeries - 1>());

// --- reading ---

template <typename T>
T* NewArray(int64_t count)
{
    return static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
}

// The label node of a case; none when memory ran out (the case stays,
// unlabelled).
PointLabel* NewPointLabel(WideView text)
{
    auto* label = static_cast<PointLabel*>(std::calloc(1, sizeof(PointLabel)));
    if (!label) return nullptr;
    const uint32_t length = text.length() + 1;
    // The count word in front of the text.
    auto* block = static_cast<WCHAR*>(std::calloc(static_cast<size_t>(length) + 1 + 4, sizeof(WCHAR)));
    if (!block) {
        std::free(label);
        return nullptr;
    }
    std::memcpy(block, &length, sizeof length);
    label->text = block + 4;
    for (uint32_t i = 0; i < text.length(); ++i) label->text[i] = text.at(i);
    label->length = length;
    return label;
}

struct Compiled {
    uint8_t code[kFormulaCodeCapacity];
    uint16_t length;
};

void Compile(WideView text, Compiled& compiled)
{
    compiled.length = 0;
    compiled.code[0] = 0;
    if (text.length() == 0) return;
    CompileFormula(0, -1, -1, text, compiled.code, kFormulaCodeCapacity, compiled.length);
}

void WriteNoData(const R& r)
{
    WriteNoDataModelReport(kMultipleLineGraphReportId, IDS_MLINE_TITLE, r.n, false,
                           ShortReportRow{WideView(r.category), IDS_MLINE_CATEGORY}, r.variables,
                           kMultipleLineSeries - 1, IDS_NO_DATA_VARIABLE, ShortReportRow{}, ShortReportRow{},
                           ShortReportRow{WideView(r.filter), IDS_NO_DATA_FILTER}, ShortReportRow{});
}

} // namespace

constexpr ProcedureSpec kMultipleLineGraphSpec = ProcedureSpecOf<MultipleLineGraphRecord>()
                                                     .Type(kMultipleLineGraphType)
                                                     .Dialog(ProcedureDialog::Own, kMultipleLineGraphDialogKind)
                                                     .Report(kMultipleLineGraphReportId, IDS_MLINE_TITLE,
                                                             kMultipleLineGraphHelpId)
                                                     .Block(kGraphBlobSize)
                                                     .Options(kOptions.data(), static_cast<uint32_t>(kOptions.size()))
                                                     .Prepares<StartRecord>()
                                                     .Asks<AskStep>()
                                                     .AfterLoad<CheckStoredSettings>()
                                                     .Computes<ComputeStep>()
                                                     .Names<ComposeName>()
                                                     .Releases<ReleaseArrays>();

namespace {

void RestoreScales(void* record, GraphRecord& graph);

} // namespace

constexpr GraphProcedureSpec kMultipleLineGraphGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kMultipleLineGraphSpec;
    g.graphType = kMultipleLineGraphGraphType;
    g.helpId = kMultipleLineGraphHelpId;
    g.titleId = IDS_MLINE_WINDOW_TITLE;
    g.paint = DrawMultipleLineGraph;
    g.freeRecords = FreeMultipleLineGraphRecords;
    g.clickGraph = ShowMultipleLineGraphPopup;
    g.writeGraphInfo = WriteMultipleLineGraphInfo;
    g.resetScales = InInterfaceLanguage<ApplyMultipleLineGraphDefaults>;
    g.restoreScales = RestoreScales;
    return g;
}();

namespace {

// With a category variable the X axis is fixed on the cases: 1 to n, at
// least to 2 so that one case has an axis of its own width.
void FixCategoryAxis(const R& r, GraphRecord& g)
{
    const double last = r.n > 2 ? r.n : 2;
    SetRecordInt32(g, kXScaleKindOffset, kScaleLinear);
    SetRecordDouble(g, kXStartOffset, 1.0);
    SetRecordDouble(g, kXEndOffset, last);
    SetRecordDouble(g, kXStepOffset, 1.0);
    SetRecordInt32(g, kXTickCountOffset, static_cast<int32_t>(last));
}

void RestoreScales(void* record, GraphRecord& graph)
{
    const R& r = Of(record);
    double low = r.xMinimum, high = r.xMaximum;
    if (r.category[0] == 0)
        RestoreAxisScales(kAxisArgumentX, false, false, -1, low, high, graph);
    else
        FixCategoryAxis(r, graph);
    low = r.yMinimum;
    high = r.yMaximum;
    RestoreAxisScales(kAxisArgumentY, r.logScale != 0, false, -1, low, high, graph);
}

} // namespace

void RunMultipleLineGraph(bool fromScript) { RunGraphProcedure(kMultipleLineGraphGraph, fromScript, nullptr); }

void RunMultipleLineGraphEntry(bool fromScript, int32_t) { RunMultipleLineGraph(fromScript); }

HWND RerunMultipleLineGraph(SavedAnalysis*& item, bool withDialog)
{
    return RerunGraphProcedure(kMultipleLineGraphGraph, item, withDialog);
}

void RegisterMultipleLineGraph() { RegisterRecallProc(kMultipleLineGraphType, RerunMultipleLineGraph); }

bool AskMultipleLineGraphVariables(MultipleLineGraphRecord& r)
{
    // The dialog's Y slot and second name are not this graph's.
    WCHAR scratch[kNameCapacity] = {};
    MultiVariablesEntries entries;
    WideSpan list[kMultipleLineSeries];
    for (int32_t i = 0; i < kMultipleLineSeries; ++i) list[i] = WideSpan(r.variables[i]);
    entries.Names[0] = WideSpan(scratch);
    entries.LastName = 0;
    entries.Main = WideSpan(r.category);
    entries.List = list;
    entries.LastListed = kMultipleLineSeries - 1;
    entries.Filter = WideSpan(r.filter);
    entries.Method = r.optionWord;
    entries.Flags[0] = r.logScale;
    entries.Flags[1] = r.completeCases;
    entries.Flags[2] = r.smoothing;
    entries.Options[0] = r.window;
    entries.Options[1] = r.span;
    entries.Options[2] = r.method;
    if (!RunMultiVariablesDialog(kMultipleLineGraphDialogKind, entries)) return false;
    r.optionWord = entries.Method;
    r.logScale = entries.Flags[0] ? 1 : 0;
    r.completeCases = entries.Flags[1] ? 1 : 0;
    r.smoothing = entries.Flags[2] ? 1 : 0;
    r.window = std::clamp(entries.Options[0], 2, 999);
    r.span = std::clamp(entries.Options[1], 1, 99);
    r.method = entries.Options[2];
    // The lifecycle writes the remembered rows back; the smoothing flag is
    // remembered here, as the script road starts without it.
    WriteScriptSetting(ScriptSetting::MultipleLineSmoothing, r.smoothing);
    return true;
}

int32_t ReadMultipleLineGraphData(MultipleLineGraphRecord& r)
{
    r.rowsScanned = LastUsedRow;
    FreeLabels(r);
    std::free(r.rows);
    r.rows = NewArray<int32_t>(static_cast<int64_t>(r.rowsScanned) + 1);
    r.seriesCount = 0;
    for (int32_t i = 0; i < kMultipleLineSeries; ++i) {
        r.series[i].used = r.variables[i][0] != 0 ? 1 : 0;
        if (!r.series[i].used) continue;
        ++r.seriesCount;
        AddVariableOrFilter(1, WideView(r.variables[i]));
    }
    AddVariableOrFilter(1, WideView(r.category));
    AddVariableOrFilter(2, WideView(r.filter));
    if (r.seriesCount == 0) return 1;
    for (int32_t i = 0; i < kMultipleLineSeries; ++i) {
        LineSeries& s = r.series[i];
        s.codeLength = 0;
        if (s.used) CompileFormula(0, -1, -1, WideView(r.variables[i]), s.code, kFormulaCodeCapacity, s.codeLength);
    }
    Compiled filter{}, category{};
    Compile(WideView(r.filter), filter);
    Compile(WideView(r.category), category);
    const bool labelled = r.category[0] != 0;
    const uint8_t labelType = static_cast<uint8_t>(GetColumnTypeByName(WideView(r.category)));
    r.yMinimum = kMissingReal;
    r.yMaximum = -kMissingReal;
    r.longestLabel = 0;
    r.n = 0;
    PointLabel** tail = &r.labels;
    bool anyValue = false;
    double values[kMultipleLineSeries] = {};
    for (int32_t row = 1; row <= r.rowsScanned; ++row) {
        if (PollThrottleStep()) return -1;
        if (filter.length != 0 && !EvaluateCondition(row, filter.length, filter.code, kFormulaCodeCapacity)) continue;
        bool all = true, any = false;
        for (int32_t i = 0; i < kMultipleLineSeries; ++i) {
            const LineSeries& s = r.series[i];
            if (!s.used) continue;
            WCHAR text[kNameCapacity] = {};
            double value = 0;
            if (s.codeLength != 0 &&
                EvaluateNumber(row, s.codeLength, s.code, kFormulaCodeCapacity, value, WideSpan(text))) {
                values[i] = value;
                any = true;
            } else {
                values[i] = kMissingReal;
                all = false;
            }
        }
        WCHAR label[kNameCapacity] = {};
        if (labelled) {
            if (category.length != 0)
                EvaluateToText(labelType, row, category.length, category.code, kFormulaCodeCapacity,
                               WideSpan(label, kNameCapacity - 1));
            if (label[0] == 0)
                all = false;
            else
                any = true;
        }
        if (!(r.completeCases ? all : any)) continue;
        ++r.n;
        if (r.rows) r.rows[r.n] = row;
        if (labelled) {
            // A node that cannot be had ends the labels; the cases stay.
            if (tail) {
                PointLabel* node = NewPointLabel(WideView(label));
                *tail = node;
                tail = node ? &node->next : nullptr;
                if (node && static_cast<int32_t>(node->length) > r.longestLabel)
                    r.longestLabel = static_cast<int32_t>(node->length);
            }
        }
        for (int32_t i = 0; i < kMultipleLineSeries; ++i) {
            if (!r.series[i].used) continue;
            double value = values[i];
            if (value != kMissingReal) {
                if (r.logScale) {
                    const double original = value;
                    ClearMathError();
                    value = CheckedLog10(original);
                    if (!IsMathOk() || !(original > 0.0)) {
                        ClearMathError();
                        WriteInvalidRowReportFor(1, kMultipleLineGraphReportId, IDS_MLINE_TITLE,
                                                 WideView(r.variables[i]), WideView(), row);
                        return 5;
                    }
                }
                anyValue = true;
                r.yMinimum = std::fmin(r.yMinimum, value);
                r.yMaximum = std::fmax(r.yMaximum, value);
            }
            GetWorkVector(i + 1)[r.n] = value;
        }
    }
    return anyValue ? 0 : 1;
}

bool ComputeMultipleLineGraph(MultipleLineGraphRecord& r)
{
    BeginLongOperation(-1, true);
    const int32_t result = ReadMultipleLineGraphData(r);
    if (result == -1 || result == 5) return false;
    if (result == 1) {
        WriteNoData(r);
        return false;
    }
    r.dataStamp = TakeDataStamp();
    FixAxisRange(r.yMinimum, r.yMaximum);
    r.xMinimum = 1.0;
    r.xMaximum = r.n > 1 ? r.n : 2.0;
    for (int32_t i = 0; i < kMultipleLineSeries; ++i) {
        LineSeries& s = r.series[i];
        if (!s.used) continue;
        std::free(s.values);
        s.values = NewArray<double>(static_cast<int64_t>(r.n) + 1);
        if (!s.values) {
            ShowOutOfMemoryError(nullptr);
            return false;
        }
        std::memcpy(s.values + 1, GetWorkVector(i + 1) + 1, static_cast<size_t>(r.n) * sizeof(double));
    }
    return true;
}

HWND CreateMultipleLineGraphWindow(MultipleLineGraphRecord*& record, GraphRecord*& graph)
{
    return CreateGraphProcedureWindow(kMultipleLineGraphGraph, record, graph);
}

void MakeMultipleLineGraphItem(const MultipleLineGraphRecord& r, SavedAnalysis*& item)
{
    item = NewProcedureItem(kMultipleLineGraphSpec, &r);
}

void StoreMultipleLineGraphSettings(WideSpan name, uint8_t* block, const MultipleLineGraphRecord& r)
{
    StoreProcedureSettings(kMultipleLineGraphSpec, name, block, kParameterAreaSize, &r);
}

void FreeMultipleLineGraphRecords(void* record) { FreeGraphProcedureRecord(kMultipleLineGraphGraph, record); }

void ApplyMultipleLineGraphDefaults(void* record, GraphRecord* graph)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    if (r.smoothing) {
        switch (r.method) {
        case kLineMovingAverage:
            SetRecordInt32(g, kSliderKindOffset, 1);
            SetRecordInt32(g, kSliderValueOffset, r.window);
            break;
        case kLineLoess:
            SetRecordInt32(g, kSliderKindOffset, 2);
            SetRecordInt32(g, kSliderValueOffset, r.span);
            break;
        default: SetRecordInt32(g, kSliderKindOffset, 0); break;
        }
    }
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView());
    WCHAR title[kLabelTextCapacity] = {};
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.category), WideSpan(title, kLabelTextCapacity - 1));
    AppendFilterLabel(WideSpan(title, kLabelTextCapacity - 1), WideView(r.filter));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(title));
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView());
    double low = r.xMinimum, high = r.xMaximum;
    if (r.category[0] == 0) {
        ChooseNiceAxisScale(kMultipleLineGraphGraphType, kAxisArgumentX, false, false, -1, low, high, g);
    } else {
        ChooseNiceAxisScale(kMultipleLineGraphGraphType, kAxisArgumentX, false, false, -1, low, high, g);
        FixCategoryAxis(r, g);
    }
    low = r.yMinimum;
    high = r.yMaximum;
    ChooseNiceAxisScale(kMultipleLineGraphGraphType, kAxisArgumentY, r.logScale != 0, false, -1, low, high, g);
}

POINT MultipleLineDevicePoint(const GraphRecord& graph, const RECT& plot, double xScale, double yScale, int32_t j,
                              double value)
{
    const double xStart = GetRecordDouble(graph, kXStartOffset);
    const double yStart = GetRecordDouble(graph, kYStartOffset);
    return POINT{ClampDeviceUnits(static_cast<int64_t>(plot.left) + DeviceUnits((j - xStart) * xScale + 0.5)),
                 ClampDeviceUnits(static_cast<int64_t>(plot.bottom) - DeviceUnits((value - yStart) * yScale + 0.5))};
}

namespace {

RECT PlotOf(const DrawContext* context)
{
    return RECT{context->clipLeft, context->clipTop, context->clipRight, context->clipBottom};
}

// The labels under the X axis: as many as lines of text fit across the
// plot, each from a case whose label is not empty.
void DrawCategoryLabels(DrawContext* context, const R& r, const GraphRecord& g, GraphViewState* view)
{
    const double perUnit = context->xScale;
    const int32_t lineHeight = std::max(GetTextLineHeight(context), 1);
    const double across = std::round(r.n * perUnit);
    int64_t fit = across > 0 && across < 4e18 ? static_cast<int64_t>(across) / lineHeight : 1;
    if (fit < 1) fit = 1;
    const int64_t step = r.n / fit + 1;
    const PointLabel* node = r.labels;
    int64_t j = 1;
    while (node && j <= r.n) {
        if (node->text && node->text[0] != 0) {
            const int32_t x = ClampDeviceUnits(context->clipLeft +
                                               static_cast<int64_t>(std::llround((j - 1) * perUnit)));
            DrawXAxisTick(context, g, x);
            DrawRichLabel(context, g, view, x, context->tickLabelLine, WideView(node->text, node->length - 1));
        }
        int64_t passed = 0;
        while (node) {
            const bool empty = !node->text || node->text[0] == 0;
            node = node->next;
            ++passed;
            if (empty || passed >= step) break;
        }
        j += passed;
    }
}

// The polyline of one series through its valid points; false on a stop.
bool DrawSeriesLine(DrawContext* context, const R& r, const LineSeries& s, int32_t k, const GraphRecord& g,
                    POINT* buffer)
{
    const RECT plot = PlotOf(context);
    SetSeriesPen(context, kSeriesPenKind, 899 + k, kSeriesWidthCode);
    int32_t count = 0;
    for (int32_t j = 1; j <= r.n; ++j) {
        if (PollThrottleStep()) return false;
        const double v = s.values[j];
        if (v == kMissingReal) continue;
        const POINT p = MultipleLineDevicePoint(g, plot, context->xScale, context->yScale, j, v);
        if (count > 0 && buffer[count - 1].x == p.x && buffer[count - 1].y == p.y) continue;
        buffer[count++] = p;
        if (count == kLineBatch) {
            DrawClippedPolyline(context, buffer, count, 699 + k);
            buffer[0] = buffer[count - 1];
            count = 1;
        }
    }
    if (count >= 2) DrawClippedPolyline(context, buffer, count, 699 + k);
    return true;
}

void DrawSeriesCurve(DrawContext* context, R& r, LineSeries& s, int32_t k, const GraphRecord& g)
{
    double* x = GetWorkVector(kCurveXVector);
    double* y = GetWorkVector(kCurveYVector);
    int32_t m = 0;
    for (int32_t j = 1; j <= r.n; ++j) {
        if (s.values[j] == kMissingReal) continue;
        ++m;
        x[m] = j;
        y[m] = s.values[j];
    }
    const int32_t parameter = GetRecordInt32(g, kSliderValueOffset);
    switch (r.method) {
    case kLineMovingAverage:
        DrawMovingAverageCurve(context, g, k, kCurveXVector, kCurveYVector, m, parameter > 0 ? parameter : r.window,
                               false);
        break;
    case kLineLoess:
        DrawLoessCurve(context, g, k, kCurveXVector, kCurveYVector, m, parameter > 0 ? parameter : r.span);
        break;
    case kLineIsotonic: DrawIsotonicCurve(context, g, k, kCurveXVector, kCurveYVector, m, s.isotonic); break;
    default: break;
    }
}

} // namespace

void DrawMultipleLineGraphMarkers(DrawContext* context, const MultipleLineGraphRecord& r, int32_t series,
                                  const GraphRecord& g)
{
    if ((r.optionWord & kMultipleLineMarkers) == 0) return;
    const LineSeries& s = r.series[series];
    int32_t k = 0;
    for (int32_t i = 0; i <= series; ++i)
        if (r.series[i].used) ++k;
    const RECT plot = PlotOf(context);
    for (int32_t j = 1; j <= r.n; ++j) {
        if (PollThrottleStep()) return;
        if (s.values[j] == kMissingReal) continue;
        const POINT p = MultipleLineDevicePoint(g, plot, context->xScale, context->yScale, j, s.values[j]);
        DrawMarker(context, p.x, p.y, 499 + k, 599 + k);
    }
}

void DrawMultipleLineGraph(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    // A paint of 24 series over a million cases takes a while: the busy
    // status and Esc for its time, ended with it (a repaint, a slider move
    // or a reset has no caller that would end it).
    BeginLongOperation(-1, true);
    const bool labelled = r.category[0] != 0;
    if (labelled) FixCategoryAxis(r, g);
    // The legend: one entry per used series (a names array that cannot be
    // had leaves the legend out).
    auto* names = static_cast<InfoBoxLabel*>(std::calloc(static_cast<size_t>(r.seriesCount) + 1, sizeof(InfoBoxLabel)));
    if (names) {
        int32_t k = 0;
        for (int32_t i = 0; i < kMultipleLineSeries; ++i) {
            if (!r.series[i].used) continue;
            ++k;
            GetVariableOrFilterLabel(kVariablesList, true, WideView(r.variables[i]),
                                     WideSpan(names[k], kInfoBoxLabelCapacity - 1));
        }
    }
    SetRecordInt32(g, kLegendWidthEntryOffset, kSeriesWidthCode);
    const uint8_t sample = (r.optionWord & kMultipleLineMarkers) ? kInfoBoxLineWithMarkers : kInfoBoxLine;
    const int32_t rotation = GetRecordInt32(g, kXLabelRotationOffset);
    context->clipBottom = rotation != 0 ? GetAverageCharWidth(context) * r.longestLabel : 0;
    SetRecordInt32(g, kXMinorTickCodeOffset, 0);
    const FrameLayoutArguments layout{0, 0.0, 0.0, names ? sample : uint8_t{kInfoBoxNoSymbol},
                                      names ? r.seriesCount : 0, names, 0};
    PaintGraphFrame(kMultipleLineGraphGraphType, context, g, view, {!labelled, false, false},
                    {true, true, r.logScale != 0}, layout);
    std::free(names);
    if (labelled) DrawCategoryLabels(context, r, g, view);
    auto* buffer = static_cast<POINT*>(std::malloc(sizeof(POINT) * kLineBatch));
    int32_t k = 0;
    bool stopped = false;
    for (int32_t i = 0; i < kMultipleLineSeries && !stopped; ++i) {
        LineSeries& s = r.series[i];
        if (!s.used || !s.values) continue;
        ++k;
        // A point buffer that cannot be had leaves out the lines.
        if (buffer && !DrawSeriesLine(context, r, s, k, g, buffer)) stopped = true;
        if (!stopped) DrawMultipleLineGraphMarkers(context, r, i, g);
        if (LongOperation.CancelRequested) stopped = true;
    }
    std::free(buffer);
    if (!stopped && r.smoothing) {
        k = 0;
        for (int32_t i = 0; i < kMultipleLineSeries && !LongOperation.CancelRequested; ++i) {
            LineSeries& s = r.series[i];
            if (!s.used || !s.values) continue;
            ++k;
            DrawSeriesCurve(context, r, s, k, g);
        }
    }
    DrawGraphInfoBox(context, g, view);
    EndLongOperation();
}

bool ShowMultipleLineGraphPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x,
                                int32_t y)
{
    R& r = Of(record);
    if (x == -1 && y == -1) return ShowPointedCase(r.dataStamp, r.popupRow, WideView());
    r.popupRow = 0;
    CloseGraphPopup(r.popup);
    if (!IsNewerThanDataChange(r.dataStamp) || !r.rows || !view) return false;
    if (!IsNearPlot(*view, x, y)) return false;
    const int32_t tolerance = GraphHitTolerance(*view);
    for (const LineSeries& s : r.series) {
        if (!s.used || !s.values) continue;
        for (int32_t j = 1; j <= r.n; ++j) {
            if (s.values[j] == kMissingReal) continue;
            const POINT at = MultipleLineDevicePoint(*graph, view->plot, view->xScale, view->yScale, j, s.values[j]);
            if (!IsNearClick(x, y, at.x, at.y, tolerance)) continue;
            r.popupRow = r.rows[j];
            ShowCasePopup(window, x, y, r.popupRow, r.popup);
            return false;
        }
    }
    return false;
}

HWND WriteMultipleLineGraphInfo(HWND window, void* record)
{
    const R& r = Of(record);
    if (!BeginGraphReport(IDS_MLINE_TITLE)) return nullptr;
    for (int32_t i = 0; i < kMultipleLineSeries; ++i)
        if (r.variables[i][0] != 0) WriteLabelValueRow(false, IDS_LABEL_VARIABLE, WideView(r.variables[i]));
    if (r.filter[0] != 0) WriteLabelValueRow(false, IDS_LABEL_FILTER, WideView(r.filter));
    return EndGraphReport(window);
}
