#include "app/procedures/statgraphs/scatter_diagram.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/math_error.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/recall_registry.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/short_reports.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/info_box.h"
#include "app/graphs/markers.h"
#include "app/graphs/xy_frame.h"
#include "app/probability/mean_intervals.h"
#include "app/probability/p_value_text.h"
#include "app/procedures/common/correlation.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/common/vector_means.h"
#include "app/statsupport/category_table.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "lang/statgraphs_ids.h"

namespace {

using R = ScatterDiagramRecord;
namespace B = ScatterDiagramBlock;

constexpr int32_t kXVector = 1;
constexpr int32_t kYVector = 2;
constexpr int32_t kGroupXVector = 3;
constexpr int32_t kGroupYVector = 4;
constexpr int32_t kCurveXVector = 29;
constexpr int32_t kCurveYVector = 28;
constexpr int32_t kIsotonicRowCost = 30;
// The digits of the segment ends, as the report writes a number by default.
constexpr int32_t kSegmentDigits = 4;

R& Of(void* record) { return *static_cast<R*>(record); }
const R& Of(const void* record) { return *static_cast<const R*>(record); }

bool Cancelled() { return LongOperation.CancelRequested; }

// --- settings ---

bool IsLineKind(int32_t kind) { return kind >= kMovingAverageLine && kind <= kIsotonicLine; }

void StartRecord(R& r, ProcedureRoad, int32_t)
{
    r.popupRow = -1;
}

// A stored block is outside input: a kind it does not know draws LOESS,
// and a window or span it cannot use (an older item stored 0) is the
// remembered one.
void CheckStoredSettings(R& r, SavedAnalysis&)
{
    if (!IsLineKind(r.lineKind)) r.lineKind = kLoessLine;
    if (r.window < 2 || r.window > 999) r.window = static_cast<int32_t>(ReadScriptSetting(ScriptSetting::ScatterWindow));
    if (r.span < 1 || r.span > 99) r.span = static_cast<int32_t>(ReadScriptSetting(ScriptSetting::ScatterSpan));
}

void BeforeDialog(R& r, bool)
{
    if (!IsLineKind(r.lineKind)) r.lineKind = kLoessLine;
}

void ComposeScatterName(const R& r, WideSpan name)
{
    ComposeVariablePairTitle(name, WideView(r.variableY), r.logY != 0, WideView(r.variableX), r.logX != 0,
                             WideView(), WideView(r.filter));
}

bool ComputeStep(R& r) { return ComputeScatterDiagram(r); }

void ReleaseArrays(R& r)
{
    std::free(r.rows);
    std::free(r.points);
    delete[] r.groupNames;
    std::free(r.groupOfPoint);
    if (r.groups)
        for (int32_t g = 0; g <= r.groupCount; ++g) FreeIsotonicCache(r.groups[g].isotonic);
    std::free(r.groups);
    r.rows = nullptr;
    r.points = nullptr;
    r.groupNames = nullptr;
    r.groupOfPoint = nullptr;
    r.groups = nullptr;
    r.popup = nullptr;
}

constexpr ProcedureOptionRow kOptions[] = {
    // The dialog asks for Y first, as every dialog of its family does, and
    // its first log flag is Y's.
    Option<&R::variableY>().Dialog(DialogSlot::Name1).Stored(B::VariableY).Script(ScriptField::Variable2),
    Option<&R::variableX>().Dialog(DialogSlot::Name2).Stored(B::VariableX).Script(ScriptField::Variable1),
    Option<&R::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(ScriptField::Filter1),
    Option<&R::subgroup>().Dialog(DialogSlot::Name11).Stored(B::Subgroup),
    Option<&R::lineKind>().Dialog(DialogSlot::Choice).Stored(B::LineKind).Remembered(ScriptSetting::ScatterLineKind),
    Option<&R::window>().Dialog(DialogSlot::Option1).Stored(B::Window).Remembered(ScriptSetting::ScatterWindow),
    Option<&R::span>().Dialog(DialogSlot::Option2).Stored(B::Span).Remembered(ScriptSetting::ScatterSpan),
    Option<&R::logY>().Dialog(DialogSlot::Flag1).Stored(B::LogY).Script(ScriptField::LogY),
    Option<&R::logX>().Dialog(DialogSlot::Flag2).Stored(B::LogX).Script(ScriptField::LogX),
    Option<&R::lineOfEquality>()
        .Dialog(DialogSlot::Flag3)
        .Stored(B::LineOfEquality)
        .Remembered(ScriptSetting::LineOfEquality),
    Option<&R::drawLines>().Dialog(DialogSlot::Flag4).Stored(B::DrawLines).Remembered(ScriptSetting::ScatterDrawLines),
};

// --- the computation ---

template <typename T>
T* NewArray(int64_t count)
{
    return static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
}

bool ReadPoints(R& r)
{
    if (!ReadVariablePairByGroups(WideView(r.variableX), WideView(r.variableY), WideView(), WideView(r.filter),
                                  WideView(), WideView(r.subgroup), kNoGroupLimit, kXVector, kYVector, 0, r.n,
                                  r.rowsAccepted))
        return false;
    if (r.n < 1) {
        ShortReportRow rows[8] = {};
        rows[0] = {WideView(r.variableY), IDS_LABEL_VARIABLE_Y};
        rows[1] = {WideView(r.variableX), IDS_LABEL_VARIABLE_X};
        WriteNoDataReport(kScatterDiagramReportId, IDS_VARS_TITLE_SCATTER, r.n, false, 0, rows,
                          ShortReportRow{WideView(r.filter), IDS_LABEL_FILTER}, ShortReportRow{});
        return false;
    }
    return true;
}

// The subgroups' names and each point's subgroup; when either cannot be
// had the diagram is drawn without subgroups.
void TakeSubgroups(R& r)
{
    if (r.groupCount == 0) r.subgroups = 0;
    if (!r.subgroups) {
        r.groupCount = 0;
        return;
    }
    r.groupNames = new (std::nothrow) NameString[static_cast<size_t>(r.groupCount) + 1];
    r.groupOfPoint = NewArray<uint8_t>(static_cast<int64_t>(r.n) + 1);
    if (!r.groupNames || !r.groupOfPoint) {
        delete[] r.groupNames;
        std::free(r.groupOfPoint);
        r.groupNames = nullptr;
        r.groupOfPoint = nullptr;
        r.subgroups = 0;
        r.groupCount = 0;
        return;
    }
    CopyCategoryNames(r.groupNames, r.groupCount + 1);
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.subgroup), r.groupNames[0]);
    CopyGroupBytesMapped(r.n, r.groupOfPoint, r.n + 1);
}

// Base-10 logarithms where asked, X before Y for each point in X order,
// and the ranges; false after the page naming the first value the
// logarithm cannot take, or on a stop.
bool TransformPoints(R& r)
{
    double* x = GetWorkVector(kXVector);
    double* y = GetWorkVector(kYVector);
    for (int32_t i = 1; i <= r.n; ++i) {
        if (PollThrottleStep()) return false;
        const struct {
            bool on;
            double* value;
            const WCHAR* name;
        } axes[2] = {{r.logX != 0, &x[i], r.variableX}, {r.logY != 0, &y[i], r.variableY}};
        for (const auto& axis : axes) {
            if (!axis.on) continue;
            ClearMathError();
            const double value = *axis.value;
            *axis.value = CheckedLog10(value);
            if (!IsMathOk() || !(value > 0.0)) {
                ClearMathError();
                WriteInvalidRowReportFor(1, kScatterDiagramReportId, IDS_VARS_TITLE_SCATTER, WideView(axis.name),
                                         WideView(), WorkRowNumbers[i]);
                return false;
            }
        }
        if (i == 1 || x[i] < r.xMinimum) r.xMinimum = x[i];
        if (i == 1 || x[i] > r.xMaximum) r.xMaximum = x[i];
        if (i == 1 || y[i] < r.yMinimum) r.yMinimum = y[i];
        if (i == 1 || y[i] > r.yMaximum) r.yMaximum = y[i];
    }
    return true;
}

// Copies the points of group g (0: all) in X order into the two vectors;
// their count, or -1 on a stop.
int32_t CopyGroup(const R& r, int32_t g, const double* x, const double* y, int32_t xVector, int32_t yVector)
{
    double* gx = GetWorkVector(xVector);
    double* gy = GetWorkVector(yVector);
    int32_t m = 0;
    for (int32_t i = 1; i <= r.n; ++i) {
        if (PollThrottleStep()) return -1;
        if (g != 0 && r.groupOfPoint[i] != g) continue;
        ++m;
        gx[m] = x[i];
        gy[m] = y[i];
    }
    return m;
}

// n, means, SDs and, from three points on, r with its interval and P. Y
// is in X order, not ascending, so its mean and SD come from the array
// routine, which makes no use of its extremes.
bool ComputeGroupStatistics(R& r, int32_t g)
{
    ScatterGroupStatistics& s = r.groups[g];
    const int32_t m = CopyGroup(r, g, GetWorkVector(kXVector), GetWorkVector(kYVector), kGroupXVector, kGroupYVector);
    if (m < 0) return false;
    s.n = m;
    s.r = 0;
    s.low = kMissingReal;
    s.high = kMissingReal;
    s.p = kMissingReal;
    s.valid = 0;
    if (m >= 3) {
        s.valid = ComputePearsonCorrelation(kGroupXVector, kGroupYVector, m, s.r, s.p, s.low, s.high) ? 1 : 0;
        if (Cancelled()) return false;
        if (!s.valid) {
            s.r = 0;
            s.p = kMissingReal;
            s.low = kMissingReal;
            s.high = kMissingReal;
        }
        s.df = m - 2;
    }
    double se = 0, first = 0, last = 0, variance = 0, minimum = 0, maximum = 0;
    if (!ComputeVectorMeanAndSd(kGroupXVector, m, s.meanX, s.sdX, se, first, last)) return false;
    if (!ComputeArrayMeanAndSd(GetWorkVector(kGroupYVector), m, s.meanY, variance, s.sdY, se, minimum, maximum))
        return false;
    return !Cancelled();
}

// --- drawing ---

InfoBoxLabel g_labels[kScatterMaximumSubgroups + 1];

void CopyLegendLabels(const R& r)
{
    for (int32_t k = 0; k <= r.groupCount && k <= kScatterMaximumSubgroups; ++k)
        CopyString(WideSpan(g_labels[k]), WideView(r.groupNames[k]));
}

void PaintFrame(DrawContext* context, R& r, GraphRecord& graph, GraphViewState* view)
{
    const bool legend = r.subgroups && r.groupNames;
    if (legend) CopyLegendLabels(r);
    const FrameLayoutArguments layout{0, 0, 0, kInfoBoxMarker, legend ? r.groupCount : 0, legend ? g_labels : nullptr,
                                      0};
    PaintGraphFrame(kScatterDiagramGraphType, context, graph, view, {true, true, r.logX != 0},
                    {true, true, r.logY != 0}, layout);
}

RECT PlotOf(const DrawContext* context)
{
    return RECT{context->clipLeft, context->clipTop, context->clipRight, context->clipBottom};
}

void DrawLineOfEquality(DrawContext* context, const GraphRecord& graph)
{
    SetElementPen(context, 47, 48);
    DrawLinearFitLine(context, graph, GetRecordDouble(graph, kXStartOffset), GetRecordDouble(graph, kXEndOffset), 1.0,
                      0.0, -46);
}

void DrawPoints(DrawContext* context, const R& r, const GraphRecord& graph)
{
    const RECT plot = PlotOf(context);
    for (int32_t i = 1; i <= r.n; ++i) {
        const POINT at = ScatterDevicePoint(graph, plot, context->xScale, context->yScale, r.points[i].x,
                                            r.points[i].y);
        const int32_t s = r.subgroups && r.groupOfPoint ? r.groupOfPoint[i] - 1 : 0;
        DrawMarker(context, at.x, at.y, 500 + s, 600 + s);
    }
}

void DrawGroupLine(DrawContext* context, R& r, const GraphRecord& graph, int32_t g, int32_t k)
{
    ScatterGroupStatistics& s = r.groups[g];
    if (r.lineKind == kReducedMajorAxisLine) {
        if (s.sdX == 0 || s.sdX == kMissingReal) return;
        const double sign = s.r > 0 ? 1.0 : s.r < 0 ? -1.0 : 0.0;
        const double slope = sign * s.sdY / s.sdX;
        const double intercept = s.meanY - s.meanX * slope;
        SetSeriesPen(context, 2, 1499 + k, 254);
        DrawLinearFitLine(context, graph, GetRecordDouble(graph, kXStartOffset), GetRecordDouble(graph, kXEndOffset),
                          slope, intercept, -(1599 + k));
        return;
    }
    double* x = GetWorkVector(kCurveXVector);
    double* y = GetWorkVector(kCurveYVector);
    int32_t m = 0;
    for (int32_t i = 1; i <= r.n; ++i) {
        if (g != 0 && r.groupOfPoint[i] != g) continue;
        ++m;
        x[m] = r.points[i].x;
        y[m] = r.points[i].y;
    }
    const int32_t parameter = GetRecordInt32(graph, kSliderValueOffset);
    switch (r.lineKind) {
    case kMovingAverageLine:
        DrawMovingAverageCurve(context, graph, k, kCurveXVector, kCurveYVector, m, parameter > 0 ? parameter : r.window,
                               false);
        break;
    case kLoessLine:
        DrawLoessCurve(context, graph, k, kCurveXVector, kCurveYVector, m, parameter > 0 ? parameter : r.span);
        break;
    case kIsotonicLine: DrawIsotonicCurve(context, graph, k, kCurveXVector, kCurveYVector, m, s.isotonic); break;
    default: break;
    }
}

void DrawGroupLines(DrawContext* context, R& r, const GraphRecord& graph)
{
    if (!r.drawLines || !r.groups) return;
    if (r.subgroups && r.groupOfPoint) {
        for (int32_t g = 1; g <= r.groupCount; ++g) DrawGroupLine(context, r, graph, g, g);
    } else {
        DrawGroupLine(context, r, graph, 0, 1);
    }
}

// The curve of the user's formula in X; a text that does not compile
// draws nothing.
void DrawUserFunction(DrawContext* context, const R& r, const GraphRecord& graph)
{
    WCHAR text[kShortTextCapacity] = {};
    GetRecordText(graph, kExpressionTextOffset, kShortTextCapacity, WideSpan(text));
    if (text[0] == 0) return;
    FormulaCode code = {};
    uint16_t length = 0;
    if (!CompileFormula(kCompileXMode, 1, 1, WideView(text), code, kFormulaCodeCapacity, length)) return;
    SetElementPen(context, 900, 300);
    DrawFunctionCurve(context, graph, 700, r.logX != 0, r.logY != 0, code, length);
}

// --- the info page ---

void WriteIsotonicTable(const R& r, const ScatterGroupStatistics& s)
{
    WriteHtml("<tr><td colspan=2; style='padding-top:3px'>");
    AddTableRowCount(-40);
    WriteUiLabel(kNormalText, IDS_SCATTER_ISOTONIC_TABLE);
    WriteHtml(":");
    BeginReportTable(-1);
    WriteHtml("<tr><th class='bordered' colspan=2>");
    WriteUiLabel(kNormalText, IDS_SCATTER_SEGMENT_X);
    WriteHtml("</th><th class='bordered r' style='vertical-align:middle; border-bottom-style:solid' rowspan=2>");
    WriteUiLabel(kNormalText, IDS_SCATTER_INTERCEPT);
    WriteHtml("</th><th class='bordered r' style='vertical-align:middle; border-bottom-style:solid' rowspan=2>");
    WriteUiLabel(kNormalText, IDS_SCATTER_SLOPE);
    WriteHtml("</th></tr><tr><th class='bordered'>");
    WriteUiLabel(kNormalText, IDS_SCATTER_SEGMENT_FROM);
    AddTableRowCount(-kIsotonicRowCost);
    WriteHtml("</th><th class='bordered'>");
    WriteUiLabel(kNormalText, IDS_SCATTER_SEGMENT_TO);
    AddTableRowCount(-kIsotonicRowCost);
    WriteHtml("</th></tr>");
    const IsotonicPoint* curve = s.isotonic;
    for (int32_t i = 1; curve[i - 1].x != kGraphMissingValue && curve[i].x != kGraphMissingValue; ++i) {
        const IsotonicPoint& a = curve[i - 1];
        const IsotonicPoint& b = curve[i];
        if (b.x != a.x) {
            const double slope = (b.y - a.y) / (b.x - a.x);
            const double intercept = a.y - a.x * slope;
            WriteHtml("<tr><td class='c'>");
            WriteNumberNowrap(a.x, kSegmentDigits);
            WriteHtml("</td><td class='c'>");
            WriteNumberNowrap(b.x, kSegmentDigits);
            WriteHtml("</td><td class='r'>");
            WriteNumberNowrap(intercept, 5);
            WriteHtml("</td><td class='r'>");
            WriteNumberNowrap(slope, 5);
            WriteHtml("</td></tr>");
            AddTableRowCount(-4 * kIsotonicRowCost);
        }
        if (b.x >= r.xMaximum) break;
    }
    EndReportTable();
    WriteHtml("</td></tr>");
}

void WriteGroupInfo(const R& r, int32_t g)
{
    const ScatterGroupStatistics& s = r.groups[g];
    if (g == 0) {
        if (r.subgroups) WriteSpanningLabelRow(IDS_SUMMARY_ALL_VALUES_HEADING);
    } else {
        NameString text;
        LoadUiString(IDS_SUMMARY_SUBGROUP_HEADING, text);
        AppendString(text, WideView(u" "));
        AppendString(text, WideView(r.subgroup));
        AppendString(text, WideView(u" = "));
        AppendString(text, WideView(r.groupNames[g]));
        WriteSpanningTextRow(text);
    }
    WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, s.n);
    if (s.n <= 2) return;
    if (r.lineKind == kIsotonicLine) {
        if (s.isotonic) WriteIsotonicTable(r, s);
        return;
    }
    if (s.r == kMissingReal || !s.valid) return;
    WriteLabelNumberRow(IDS_SCATTER_CORRELATION_R, s.r);
    if (std::fabs(s.r) < 1.0) {
        if (s.n > 3 && s.low != kMissingReal) WriteConfidenceIntervalRow(s.low, s.high);
        WritePValueRow(s.p);
    }
}

} // namespace

constexpr ProcedureSpec kScatterDiagramSpec = ProcedureSpecOf<ScatterDiagramRecord>()
                                                  .Type(kScatterDiagramType)
                                                  .Dialog(ProcedureDialog::Variables, kScatterDiagramDialogKind)
                                                  .Report(kScatterDiagramReportId, IDS_VARS_TITLE_SCATTER,
                                                          kScatterDiagramHelpId)
                                                  .Block(kGraphBlobSize)
                                                  .Options(kOptions)
                                                  .Prepares<StartRecord>()
                                                  .BeforeDialog<BeforeDialog>()
                                                  .AfterLoad<CheckStoredSettings>()
                                                  .Computes<ComputeStep>()
                                                  .Names<ComposeScatterName>()
                                                  .Releases<ReleaseArrays>();

namespace {

void RestoreScatterScales(void* record, GraphRecord& graph)
{
    R& r = Of(record);
    double low = r.xMinimum, high = r.xMaximum;
    RestoreAxisScales(kAxisArgumentX, r.logX != 0, false, -1, low, high, graph);
    low = r.yMinimum;
    high = r.yMaximum;
    RestoreAxisScales(kAxisArgumentY, r.logY != 0, false, -1, low, high, graph);
}

// The correlation reports hand over their pair, filter and log flags; the
// line kind is left for the dialog to choose.
void TakeLinkContext(void* record, const ReportLinkContext& context)
{
    R& r = Of(record);
    CopyString(WideSpan(r.variableX), WideView(context.FirstVariable, kLinkNameUnits));
    CopyString(WideSpan(r.variableY), WideView(context.SecondVariable, kLinkNameUnits));
    CopyString(WideSpan(r.filter), WideView(context.Criterion, kLinkNameUnits));
    r.logX = context.OptionFlag1 ? 1 : 0;
    r.logY = context.OptionFlag2 ? 1 : 0;
    r.lineOfEquality = context.OptionNumber[1] == 1 ? 1 : 0;
    r.lineKind = 0;
}

} // namespace

constexpr GraphProcedureSpec kScatterDiagramGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kScatterDiagramSpec;
    g.graphType = kScatterDiagramGraphType;
    g.helpId = kScatterDiagramHelpId;
    g.titleId = IDS_VARS_TITLE_SCATTER;
    g.paint = DrawScatterDiagram;
    g.freeRecords = FreeScatterDiagramRecords;
    g.clickGraph = ShowScatterDiagramPopup;
    g.writeGraphInfo = WriteScatterDiagramGraphInfo;
    g.resetScales = InInterfaceLanguage<ApplyScatterDiagramDefaults>;
    g.restoreScales = RestoreScatterScales;
    g.fromLink = TakeLinkContext;
    return g;
}();

void RunScatterDiagram(bool fromScript, const ReportLinkContext* context)
{
    RunGraphProcedure(kScatterDiagramGraph, fromScript, context);
}

void RunScatterDiagramEntry(bool fromScript, int32_t) { RunScatterDiagram(fromScript, nullptr); }

void RunScatterDiagramFromLink(ReportLinkContext& context) { RunScatterDiagram(false, &context); }

HWND RerunScatterDiagram(SavedAnalysis*& item, bool withDialog)
{
    return RerunGraphProcedure(kScatterDiagramGraph, item, withDialog);
}

void RegisterScatterDiagram() { RegisterRecallProc(kScatterDiagramType, RerunScatterDiagram); }

bool AskScatterDiagramVariables(ScatterDiagramRecord& r) { return AskProcedureSettings(kScatterDiagramSpec, &r, false); }

bool ComputeScatterDiagram(ScatterDiagramRecord& r)
{
    BeginLongOperation(-1, true);
    if (!ReadPoints(r)) return false;
    r.subgroups = r.subgroup[0] != 0 ? 1 : 0;
    r.groupCount = r.subgroups ? CountCategories() : 0;
    if (r.groupCount > kScatterMaximumSubgroups) {
        WriteMessageReport(kScatterDiagramReportId, IDS_VARS_TITLE_SCATTER, IDS_SCATTER_SUBGROUPS_LIMIT,
                           WideView(r.subgroup), kScatterMaximumSubgroups);
        r.groupCount = 0;
        return false;
    }
    r.dataStamp = TakeDataStamp();
    r.points = NewArray<ScatterPoint>(static_cast<int64_t>(r.n) + 1);
    if (!r.points) {
        ShowOutOfMemoryError(nullptr);
        return false;
    }
    if (!SortWorkVectorPair(kXVector, kYVector, r.n, r.subgroups != 0)) return false;
    TakeSubgroups(r);
    r.groups = NewArray<ScatterGroupStatistics>(static_cast<int64_t>(r.groupCount) + 1);
    if (!r.groups) {
        ShowOutOfMemoryError(nullptr);
        return false;
    }
    if (!TransformPoints(r)) return false;
    for (int32_t g = 0; g <= r.groupCount; ++g)
        if (!ComputeGroupStatistics(r, g)) return false;
    FixAxisRange(r.xMinimum, r.xMaximum);
    FixAxisRange(r.yMinimum, r.yMaximum);
    const double* x = GetWorkVector(kXVector);
    const double* y = GetWorkVector(kYVector);
    for (int32_t i = 1; i <= r.n; ++i) {
        if (PollThrottleStep()) return false;
        r.points[i] = ScatterPoint{x[i], y[i]};
    }
    // Without row numbers the pop-up finds no rows; the diagram is drawn.
    r.rows = NewArray<int32_t>(static_cast<int64_t>(r.n) + 1);
    if (r.rows) std::memcpy(r.rows + 1, WorkRowNumbers + 1, static_cast<size_t>(r.n) * sizeof(int32_t));
    return true;
}

void StoreScatterDiagramSettings(WideSpan name, uint8_t* block, const ScatterDiagramRecord& r)
{
    StoreProcedureSettings(kScatterDiagramSpec, name, block, kParameterAreaSize, &r);
}

void MakeScatterDiagramItem(const ScatterDiagramRecord& r, SavedAnalysis*& item)
{
    item = NewProcedureItem(kScatterDiagramSpec, &r);
}

HWND CreateScatterDiagramWindow(ScatterDiagramRecord*& record, GraphRecord*& graph)
{
    return CreateGraphProcedureWindow(kScatterDiagramGraph, record, graph);
}

void FreeScatterDiagramRecords(void* record) { FreeGraphProcedureRecord(kScatterDiagramGraph, record); }

void FormatScatterInfoText(const ScatterGroupStatistics& all, WideSpan text)
{
    NameString part;
    CopyString(text, WideView(u"r = "));
    FormatReal(0, all.r, 2, part);
    AppendString(text, WideView(part));
    if (std::fabs(all.r) != 1.0) {
        AppendString(text, WideView(u"; "));
        FormatPValue(true, true, all.p, 3, part);
        AppendString(text, WideView(part));
    }
    AppendString(text, WideView(u"\r\nn = "));
    IntegerToText(all.n, part);
    AppendString(text, WideView(part));
}

void ApplyScatterDiagramDefaults(void* record, GraphRecord* graph)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    if (r.drawLines) {
        switch (r.lineKind) {
        case kMovingAverageLine:
            SetRecordInt32(g, kSliderKindOffset, 1);
            SetRecordInt32(g, kSliderValueOffset, r.window);
            break;
        case kLoessLine:
            SetRecordInt32(g, kSliderKindOffset, 2);
            SetRecordInt32(g, kSliderValueOffset, r.span);
            break;
        default: SetRecordInt32(g, kSliderKindOffset, 0); break;
        }
    }
    double xLow = r.xMinimum, xHigh = r.xMaximum, yLow = r.yMinimum, yHigh = r.yMaximum;
    ChooseNiceAxisScale(0, kAxisArgumentX, r.logX != 0, false, -1, xLow, xHigh, g);
    ChooseNiceAxisScale(0, kAxisArgumentY, r.logY != 0, false, -1, yLow, yHigh, g);
    if (r.lineOfEquality) {
        // One scale for both axes, over both ranges, with the same number of
        // intervals (the default counts of the two axes differ); each axis
        // keeps its own data bounds.
        const GraphAxisFields xOwn = ReadGraphAxis(g, GraphAxis::X);
        const GraphAxisFields yOwn = ReadGraphAxis(g, GraphAxis::Y);
        double low = std::fmin(r.xMinimum, r.yMinimum), high = std::fmax(r.xMaximum, r.yMaximum);
        ChooseNiceAxisScale(0, kAxisArgumentX, r.logX != 0, false, kDefaultXIntervals, low, high, g);
        low = std::fmin(r.xMinimum, r.yMinimum);
        high = std::fmax(r.xMaximum, r.yMaximum);
        ChooseNiceAxisScale(0, kAxisArgumentY, r.logY != 0, false, kDefaultXIntervals, low, high, g);
        SetRecordDouble(g, kXDataMinimumOffset, xOwn.dataMinimum);
        SetRecordDouble(g, kXDataMaximumOffset, xOwn.dataMaximum);
        SetRecordDouble(g, kYDataMinimumOffset, yOwn.dataMinimum);
        SetRecordDouble(g, kYDataMaximumOffset, yOwn.dataMaximum);
    }
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView());
    WCHAR title[kLabelTextCapacity] = {};
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.variableY), WideSpan(title, kLabelTextCapacity - 1));
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView(title));
    std::memset(title, 0, sizeof title);
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.variableX), WideSpan(title, kLabelTextCapacity - 1));
    AppendFilterLabel(WideSpan(title, kLabelTextCapacity - 1), WideView(r.filter));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(title));
    if (!r.subgroups && r.groups && r.groups[0].valid) {
        WCHAR text[kLegendFreeTextCapacity] = {};
        FormatScatterInfoText(r.groups[0], WideSpan(text));
        const int32_t corner =
            PickLegendCorner(r.n, r.xMinimum, r.xMaximum, r.yMinimum, r.yMaximum, r.points ? r.points + 1 : nullptr);
        InitLegendSpec(g, WideView(text), kInfoBoxFree, static_cast<uint8_t>(corner));
    }
}

POINT ScatterDevicePoint(const GraphRecord& graph, const RECT& plot, double xScale, double yScale, double x, double y)
{
    const double xStart = GetRecordDouble(graph, kXStartOffset);
    const double yStart = GetRecordDouble(graph, kYStartOffset);
    return POINT{plot.left + DeviceUnits((x - xStart) * xScale + 0.5),
                 plot.bottom - DeviceUnits((y - yStart) * yScale + 0.5)};
}

void DrawScatterDiagram(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    R& r = Of(record);
    PaintFrame(context, r, *graph, view);
    if (r.lineOfEquality) DrawLineOfEquality(context, *graph);
    if (r.points) DrawPoints(context, r, *graph);
    DrawGroupLines(context, r, *graph);
    DrawUserFunction(context, r, *graph);
    DrawGraphInfoBox(context, *graph, view);
}

HWND WriteScatterDiagramGraphInfo(HWND window, void* record)
{
    const R& r = Of(record);
    if (!BeginGraphReport(IDS_VARS_TITLE_SCATTER)) return nullptr;
    WriteLabelValueRowWithSuffix(IDS_LABEL_VARIABLE_Y, WideView(r.variableY), r.logY != 0);
    WriteLabelValueRowWithSuffix(IDS_LABEL_VARIABLE_X, WideView(r.variableX), r.logX != 0);
    WriteLabelValueRow(false, IDS_LABEL_FILTER, WideView(r.filter));
    if (r.groups)
        for (int32_t g = 0; g <= r.groupCount; ++g) WriteGroupInfo(r, g);
    return EndGraphReport(window);
}

bool ShowScatterDiagramPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x,
                             int32_t y)
{
    R& r = Of(record);
    if (x == -1 && y == -1) return ShowPointedCase(r.dataStamp, r.popupRow, WideView(r.variableX));
    r.popupRow = 0;
    CloseGraphPopup(r.popup);
    if (!r.points || !r.rows || !IsNewerThanDataChange(r.dataStamp) || !view) return false;
    const RECT& plot = view->plot;
    if (!IsNearPlot(*view, x, y)) return false;
    const int32_t tolerance = GraphHitTolerance(*view);
    for (int32_t i = 1; i <= r.n; ++i) {
        const POINT at = ScatterDevicePoint(*graph, plot, view->xScale, view->yScale, r.points[i].x, r.points[i].y);
        if (!IsNearClick(x, y, at.x, at.y, tolerance)) continue;
        r.popupRow = r.rows[i];
        ShowCasePopup(window, x, y, r.popupRow, r.popup);
        return true;
    }
    return false;
}
