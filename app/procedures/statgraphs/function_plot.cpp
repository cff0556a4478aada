/*
 * Plots formulas in x as curves and runs the plot as a procedure: settings come from a script line
 * or the remembered values, pass through the dialog and go into a saved block. The compute step
 * just counts the formulas, because the curves are worked out while painting. Scales must be in
 * the graph record before the paint: ApplyFunctionPlotDefaults chooses them anew, with
 * ComputeFunctionPlotYRange for an automatic Y range, and RestoreScales takes them back from a
 * stored graph. DrawFunctionPlot then compiles a formula, samples it across the plot and hands the
 * points on in pieces, through one buffer that the formulas use in turn.
 */
#include "app/procedures/statgraphs/function_plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/base/small_utilities.h"
#include "app/formula/formula_compiler.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/recall_registry.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_arguments.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/xy_frame.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/statgraphs/statgraphs_registry.h"
#include "lang/framework_ids.h"
#include "lang/statgraphs_ids.h"

namespace {

using R = FunctionPlotRecord;
namespace B = FunctionPlotBlock;

// The formula history of the formula fields.
constexpr int32_t kFormulaHistoryList = 1;
// Each is put at the front, so the list offers the last one first.
constexpr const char16_t* kExampleFormulas[] = {
    u"sin(x)",
    u"exp(-x^2/2)/sqrt(2*pi())",
    u"sin(x)/(2^((x-(pi()/2))/pi()))",
    u"exp(x)-3*x",
    u"(x-1)^2*(x-3)",
    u"(x+1)^3/x^2",
    u"(x^2-6*x-1)/(x^2+2*x+3)",
};

// A plot 500 pixels wide over x from 0 to 10 steps by 10 / (10 * 500) = 0.002. A larger number
// finds narrower gaps and poles but costs as many more evaluations at every paint.
constexpr int32_t kSamplesPerPixel = 10;
// Samples before the axis start and past the plot's right edge.
constexpr int32_t kLeadSamples = 20;
// The lead above is counted in samples, two columns' worth, but this is counted in pixel columns:
// DrawFormulaCurve compares it with a position measured from the plot's left edge.
constexpr int32_t kPastRightEdge = 10;
// Rows stay far from the integer limits (2^31 div 3).
constexpr int32_t kRowLimit = 715827882;
// Counted in rows. From the second point of a piece on, a jump beyond this breaks the curve even
// when both samples lie on the same side of the plot.
constexpr int64_t kPoleJump = 10000000;
constexpr int32_t kPieceCapacity = 1000;
// The cap of the bisection. With a step of 0.002 the midpoints move by less than the tolerance
// from the 35th halving on (0.002 / 2^35 is about 5.8e-14), so the cap matters just when no
// midpoint with a value meets the tolerance.
constexpr int32_t kDomainHalvings = 101;
constexpr double kDomainTolerance = 9.999999999999999e-14;
constexpr double kRangeCut = 4.99;

// Shared by all plots and null until SetFunctionPlotPieceHook sets it, so FlushCurveSegment tests
// it before the call.
FunctionPlotPieceHook g_pieceHook = nullptr;

R& Of(void* record) { return *static_cast<R*>(record); }

int32_t CountFormulas(const R& r)
{
    // Slots may have gaps: formulas in the first and third slot give 2, so the count must not be
    // used as the index of the last filled slot.
    int32_t count = 0;
    for (const auto& formula : r.formulas)
        if (formula[0] != 0) ++count;
    return count;
}

// A range whose start is not below its end is put in order; equal bounds
// become start .. start + 1.
void OrderRange(double& from, double& to)
{
    OrderReals(from, to);
    if (from == to) to = from + 1.0;
}

void TakeRemembered(R& r)
{
    // The remembered Y bounds go into the range in force and into the entered pair as well,
    // because the dialog edits the entered pair alone and AfterDialog copies it back. The formulas
    // are not remembered here; their fields offer the history list instead.
    r.xFrom = ReadScriptSetting(ScriptSetting::FunctionPlotXFrom);
    r.xTo = ReadScriptSetting(ScriptSetting::FunctionPlotXTo);
    r.yFrom = ReadScriptSetting(ScriptSetting::FunctionPlotYFrom);
    r.yTo = ReadScriptSetting(ScriptSetting::FunctionPlotYTo);
    r.enteredYFrom = r.yFrom;
    r.enteredYTo = r.yTo;
    r.automaticY = ReadScriptSetting(ScriptSetting::FunctionPlotAutomaticY) != 0 ? 1 : 0;
}

// A script line's formula and ranges; nothing of the remembered settings.
void TakeScriptArguments(R& r, const ScriptArguments& a)
{
    CopyScriptText(WideSpan(r.formulas[0]), a.Formula);
    r.xFrom = std::isfinite(a.XMin) ? a.XMin : -1.0;
    r.xTo = std::isfinite(a.XMax) ? a.XMax : 1.0;
    // Missing bounds are filled in before the ordering. XMin 3 without a finite XMax gives 3 and
    // 1, which become 1 to 3; XMin and XMax both 5 become 5 to 6.
    OrderRange(r.xFrom, r.xTo);
    // A fixed Y range takes two finite bounds that differ, with AutoY off. Equal bounds, such as 0
    // and 0, count as automatic because they leave no height to draw in.
    r.automaticY = (a.YMin == a.YMax || a.AutoY != 0 || !std::isfinite(a.YMin) || !std::isfinite(a.YMax)) ? 1 : 0;
    if (r.automaticY) {
        r.yFrom = kMissingReal;
        r.yTo = kMissingReal;
    } else {
        r.yFrom = a.YMin;
        r.yTo = a.YMax;
        OrderReals(r.yFrom, r.yTo);
    }
    // The entered pair holds what was typed in the dialog; a script's bounds stay in yFrom and yTo
    // alone.
    r.enteredYFrom = kMissingReal;
    r.enteredYTo = kMissingReal;
}

void StartRecord(R& r, ProcedureRoad road, int32_t)
{
    const ScriptArguments* arguments = CurrentScriptArguments();
    // A script run without arguments at hand falls back to the remembered settings, like a run
    // from the dialog.
    if (road == ProcedureRoad::Script && arguments)
        TakeScriptArguments(r, *arguments);
    else
        TakeRemembered(r);
}

void BeforeDialog(R&, bool) { SeedFunctionPlotHistory(); }

void AfterDialog(R& r)
{
    // X is put in order before it is written, so the settings hold an ordered range. The entered Y
    // bounds are remembered even while Y is automatic, so the next dialog can show them again.
    OrderRange(r.xFrom, r.xTo);
    WriteScriptSetting(ScriptSetting::FunctionPlotXFrom, r.xFrom);
    WriteScriptSetting(ScriptSetting::FunctionPlotXTo, r.xTo);
    WriteScriptSetting(ScriptSetting::FunctionPlotYFrom, r.enteredYFrom);
    WriteScriptSetting(ScriptSetting::FunctionPlotYTo, r.enteredYTo);
    WriteScriptSetting(ScriptSetting::FunctionPlotAutomaticY, r.automaticY);
    // With automatic Y the range in force is left alone here; ApplyFunctionPlotDefaults computes
    // it when it sets the scales.
    if (!r.automaticY) {
        r.yFrom = r.enteredYFrom;
        r.yTo = r.enteredYTo;
    }
}

// Nothing is read: the curves are sampled at every paint.
bool ComputeStep(R& r)
{
    r.count = CountFormulas(r);
    return true;
}

void ComposeName(const R& r, WideSpan name) { CopyString(name, WideView(r.formulas[0])); }

template <size_t... I>
constexpr std::array<ProcedureOptionRow, 7 + sizeof...(I)> MakeOptions(std::index_sequence<I...>)
{
    // Seven fixed rows, then one for each formula slot from the index pack: index 2 goes to the
    // third name field and to block offset 2 * 528 = 1056. yFrom and yTo have no dialog field,
    // since the dialog works on the entered pair. The offsets are the layout of saved blocks, so
    // changing one makes older saved items read wrongly.
    return {{
        Option<&R::xFrom>().Dialog(DialogSlot::Value1).Stored(B::XFrom),
        Option<&R::xTo>().Dialog(DialogSlot::Value2).Stored(B::XTo),
        Option<&R::yFrom>().Stored(B::YFrom),
        Option<&R::yTo>().Stored(B::YTo),
        Option<&R::enteredYFrom>().Dialog(DialogSlot::Value3).Stored(B::EnteredYFrom),
        Option<&R::enteredYTo>().Dialog(DialogSlot::Value4).Stored(B::EnteredYTo),
        Option<&R::automaticY>().Dialog(DialogSlot::Flag1).Stored(B::AutomaticY),
        OptionAt<&R::formulas, I>()
            .Dialog(static_cast<DialogSlot>(static_cast<int>(DialogSlot::Name1) + static_cast<int>(I)))
            .Stored(B::FirstFormula + B::FormulaStride * static_cast<uint32_t>(I))...,
    }};
}
constexpr auto kOptions = MakeOptions(std::make_index_sequence<kFunctionPlotFormulas>());

// A length of 0 is the sign for no usable code, both for an empty text and for one that fails to
// compile. The outputs are cleared first so that nothing of an earlier formula is left in them.
bool Compile(WideView text, FormulaCode& code, uint16_t& length)
{
    length = 0;
    code[0] = 0;
    if (text.length() == 0) return false;
    CompileFormula(kCompileXMode, 1, 1, text, code, kFormulaCodeCapacity, length);
    return length != 0;
}

// A result that is not a number counts as no value, but an infinite one passes. Callers that need
// a finite value, such as the Y range search, test for it themselves.
bool Evaluate(const FormulaCode& code, uint16_t length, double x, double& y)
{
    return EvaluatePlotFunction(x, false, false, code, length, y) && !std::isnan(y);
}

// The bisection of both edge searches: bad has no value, good has one.
bool FindDomainEdge(const FormulaCode& code, uint16_t length, double bad, double& x, double& y)
{
    // The start is kept to tell at the end whether any midpoint had a value. For a square root
    // sampled at 0.001 and without a value at -0.001, the first midpoint 0 has one and becomes
    // good; the later midpoints are negative and fail, so x ends at 0.
    const double start = x;
    double good = x, previous = x;
    for (int32_t i = 0; i < kDomainHalvings; ++i) {
        const double m = (good + bad) / 2;
        double value = 0;
        if (Evaluate(code, length, m, value)) {
            // Compared with the midpoint before, with or without a value, and acted on just when
            // this one has a value, so the search stops on a point that can be drawn.
            const bool close = std::fabs(m - previous) < kDomainTolerance;
            good = m;
            if (close) break;
        } else {
            bad = m;
        }
        previous = m;
    }
    // No midpoint had a value: x and y stay untouched and the caller keeps its own sample.
    if (good == start) return false;
    double value = 0;
    if (!Evaluate(code, length, good, value)) return false;
    x = good;
    y = value;
    return true;
}

} // namespace

// The header declares this constant extern, which gives it external linkage; a constexpr constant
// without that would be private to one source file.
constexpr ProcedureSpec kFunctionPlotSpec = ProcedureSpecOf<FunctionPlotRecord>()
                                                .Type(kFunctionPlotType)
                                                .Dialog(ProcedureDialog::Variables, kFunctionPlotDialogKind)
                                                .Report(kFunctionPlotGraphType, IDS_FPLOT_TITLE, kFunctionPlotHelpId)
                                                .Block(kGraphBlobSize)
                                                .Options(kOptions.data(), static_cast<uint32_t>(kOptions.size()))
                                                .Prepares<StartRecord>()
                                                .BeforeDialog<BeforeDialog>()
                                                .AfterDialog<AfterDialog>()
                                                .Computes<ComputeStep>()
                                                .Names<ComposeName>();

namespace {

// A re-run without edit shows the axes as stored, the user's changes in
// the format dialog included.
void RestoreScales(void* record, GraphRecord& g)
{
    // The axes win over the record: the stored bounds are copied back into it, so the ranges agree
    // with what is drawn.
    R& r = Of(record);
    r.xFrom = GetRecordDouble(g, kXStartOffset);
    r.xTo = GetRecordDouble(g, kXEndOffset);
    r.yFrom = GetRecordDouble(g, kYStartOffset);
    r.yTo = GetRecordDouble(g, kYEndOffset);
    double low = r.xFrom, high = r.xTo;
    RestoreAxisScales(kAxisArgumentX, false, false, -1, low, high, g);
    // Minimum above maximum is the empty state of a range that grows by fmin and fmax. This plot
    // has no data points to widen it, so it is left empty, here and in the other places that set
    // the scales or paint.
    SetRecordDouble(g, kXDataMinimumOffset, kMissingReal);
    SetRecordDouble(g, kXDataMaximumOffset, -kMissingReal);
    SetRecordDouble(g, kYDataMinimumOffset, kMissingReal);
    SetRecordDouble(g, kYDataMaximumOffset, -kMissingReal);
}

} // namespace

constexpr GraphProcedureSpec kFunctionPlotGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kFunctionPlotSpec;
    g.graphType = kFunctionPlotGraphType;
    g.helpId = kFunctionPlotHelpId;
    g.titleId = IDS_FPLOT_TITLE;
    g.paint = DrawFunctionPlot;
    g.freeRecords = FreeFunctionPlotRecords;
    g.clickGraph = ShowFunctionPlotPopup;
    g.writeGraphInfo = WriteFunctionPlotGraphInfo;
    // The two ways to the axes: resetScales chooses titles and scales afresh, while restoreScales
    // keeps those already in the graph record.
    g.resetScales = InInterfaceLanguage<ApplyFunctionPlotDefaults>;
    g.restoreScales = RestoreScales;
    return g;
}();

void RunFunctionPlot(bool fromScript) { RunGraphProcedure(kFunctionPlotGraph, fromScript, nullptr); }

void RunFunctionPlotEntry(bool fromScript, int32_t) { RunFunctionPlot(fromScript); }

HWND RerunFunctionPlot(SavedAnalysis*& item, bool withDialog)
{
    return RerunGraphProcedure(kFunctionPlotGraph, item, withDialog);
}

void RegisterFunctionPlot() { RegisterRecallProc(kFunctionPlotType, RerunFunctionPlot); }

bool AskFunctionPlotVariables(FunctionPlotRecord& r) { return AskProcedureSettings(kFunctionPlotSpec, &r, false); }

void SeedFunctionPlotHistory()
{
    // The examples go in just when the list is empty, so formulas from the user's own history are
    // not mixed with them.
    if (!IsStatisticalGraphServicesFilled()) return;
    const StatisticalGraphServices& s = GetStatisticalGraphServices();
    if (!s.IsHistoryListEmpty(kFormulaHistoryList)) return;
    if (!s.CreateHistoryList(kFormulaHistoryList, false)) return;
    for (const char16_t* formula : kExampleFormulas) s.AddHistoryEntry(kFormulaHistoryList, WideView(formula), 0, false);
}

void ComputeFunctionPlotYRange(FunctionPlotRecord& r)
{
    BeginLongOperation(-1, true);
    r.yFrom = kMissingReal;
    r.yTo = -kMissingReal;
    // 501 samples span 500 steps, so 0 to 10 is walked in steps of 0.02. A step of 0 is replaced
    // by 1, which takes x past the end after the first sample.
    double step = (r.xTo - r.xFrom) / (kFunctionPlotRangeSamples - 1);
    if (step == 0) step = 1;
    for (const auto& formula : r.formulas) {
        if (formula[0] == 0) continue;
        FormulaCode code = {};
        uint16_t length = 0;
        Compile(WideView(formula), code, length);
        double x = r.xFrom;
        // At most 501 samples, also where a bound is no number or the step
        // too small to move x.
        for (int32_t i = 0; i < kFunctionPlotRangeSamples; ++i) {
            // After Esc the half-found range is thrown away for a fixed -2 to 2, so the axis never
            // depends on how far the search had come.
            if (PollThrottleStep()) {
                r.yFrom = -2;
                r.yTo = 2;
                return;
            }
            if (x > r.xTo) break;
            double y = 0;
            // Infinite values are left out here although Evaluate accepts them: one of them would
            // make the axis endless.
            if (length != 0 && Evaluate(code, length, x, y) && std::isfinite(y)) {
                r.yFrom = std::fmin(r.yFrom, y);
                r.yTo = std::fmax(r.yTo, y);
            }
            x += step;
        }
    }
    if (r.yFrom == kMissingReal) {
        r.yFrom = 0;
        r.yTo = 1;
    }
    // Cuts a wide range so that a pole does not flatten the rest of the curve. Values from -1000
    // to 1000 give -4.99 to 4.99, and 0.5 to 100 gives 0.5 to 4.99. A range such as 30 to 100,
    // which lies wholly beyond the cut, stays as it is.
    if (r.yTo - r.yFrom > 20) {
        if (r.yTo > 1 && r.yFrom < kRangeCut) r.yTo = kRangeCut;
        if (r.yFrom < -1 && r.yTo > -kRangeCut) r.yFrom = -kRangeCut;
    }
}

void ApplyFunctionPlotDefaults(void* record, GraphRecord* graph)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    r.count = CountFormulas(r);
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView());
    // A single formula serves as the graph's title. With two or more the title stays empty, and
    // the legend made by DrawFunctionPlot names the curves.
    if (r.count == 1)
        for (const auto& formula : r.formulas)
            if (formula[0] != 0) SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView(formula));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView());
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView());
    double low = r.xFrom, high = r.xTo;
    ChooseNiceAxisScale(kFunctionPlotGraphType, kAxisArgumentX, false, false, -1, low, high, g);
    if (r.automaticY) {
        ComputeFunctionPlotYRange(r);
        // A constant function has no height of its own: 3 gives 3 to 4, and -2 gives -2 to 2.
        if (r.yFrom == r.yTo) r.yTo = r.yFrom < 0 ? std::fabs(r.yFrom) : r.yFrom + 1;
        // One percent of its size is taken off the lower bound, so that the lowest stretch of the
        // curve does not lie on the axis: 3 becomes 2.97 and -2 becomes -2.02. A bound of 0 stays
        // 0.
        low = r.yFrom - std::fabs(r.yFrom) * 0.01;
        high = r.yTo;
    } else {
        low = r.yFrom;
        high = r.yTo;
    }
    ChooseNiceAxisScale(kFunctionPlotGraphType, kAxisArgumentY, false, false, -1, low, high, g);
    SetRecordDouble(g, kXDataMinimumOffset, kMissingReal);
    SetRecordDouble(g, kXDataMaximumOffset, -kMissingReal);
    SetRecordDouble(g, kYDataMinimumOffset, kMissingReal);
    SetRecordDouble(g, kYDataMaximumOffset, -kMissingReal);
}

void MakeFunctionPlotItem(const FunctionPlotRecord& r, SavedAnalysis*& item)
{
    item = NewProcedureItem(kFunctionPlotSpec, &r);
}

void StoreFunctionPlotSettings(WideSpan name, uint8_t* block, const FunctionPlotRecord& r)
{
    StoreProcedureSettings(kFunctionPlotSpec, name, block, kParameterAreaSize, &r);
}

void FreeFunctionPlotRecords(void* record) { FreeGraphProcedureRecord(kFunctionPlotGraph, record); }

bool FindDomainStart(const FormulaCode& code, uint16_t length, double dx, double& x, double& y)
{
    return FindDomainEdge(code, length, x - dx, x, y);
}

bool FindDomainEnd(const FormulaCode& code, uint16_t length, double dx, double& x, double& y)
{
    return FindDomainEdge(code, length, x + dx, x, y);
}

bool IsMidValueBetween(double middle, double a, double b) { return IsBetweenEndpoints(middle, a, b); }

void SetFunctionPlotPieceHook(FunctionPlotPieceHook hook) { g_pieceHook = hook; }

namespace {

// The plot's mapping and the sampling step of one paint.
struct Sampling {
    // Taken from the drawing context after the frame is painted. dx is set last, once the axis
    // range is known to be usable, and 0 means that nothing is sampled.
    int32_t left, top, bottom, width;
    double xStart, yStart, xScale, yScale, dx;

    // Pixels from the plot's left edge, not from the drawing's, with half a pixel added for
    // rounding.
    double Column(double x) const { return (x - xStart) * xScale + 0.5; }
    int32_t ColumnAt(double x) const
    {
        return ClampDeviceUnits(static_cast<int64_t>(left) + DeviceUnits(Column(x)));
    }
    int32_t Row(double y) const
    {
        // Rows count downward while y grows upward, hence the subtraction. With bottom 400, yStart
        // 0 and yScale 50, y = 2 gives py = 100.5 and row 300.
        const double py = (y - yStart) * yScale + 0.5;
        const double row = bottom - py;
        // The clamp has to come before the cast: an infinite or huge value does not fit an
        // int32_t, and the conversion would be undefined.
        if (row > kRowLimit) return kRowLimit;
        if (row < -kRowLimit) return -kRowLimit;
        return bottom - static_cast<int32_t>(std::trunc(py));
    }
};

// The points of the curve not yet drawn. The buffer belongs to DrawFunctionPlot, which lends it to
// one formula after the other.
struct Piece {
    POINT* points; // kPieceCapacity + 1: a single point is doubled
    int32_t count;
    int32_t style;
    int32_t colour;
};

void FlushCurveSegment(DrawContext* context, Piece& piece)
{
    if (piece.count <= 0) return;
    // The hook runs before the drawing, so it sees the points and their count as AddPoint left
    // them.
    if (g_pieceHook) g_pieceHook(piece.style, piece.colour, piece.points, piece.count);
    FlushFunctionCurve(context, piece.points, piece.count, piece.colour);
}

void AddPoint(DrawContext* context, Piece& piece, POINT p)
{
    // Ten samples per column often fall on the same pixel, and a repeated pixel adds nothing to
    // the line. There is always room for the new point, because a piece that reaches the capacity
    // is handed on below before the next call.
    if (piece.count > 0 && piece.points[piece.count - 1].x == p.x && piece.points[piece.count - 1].y == p.y) return;
    piece.points[piece.count++] = p;
    if (piece.count < kPieceCapacity) return;
    // A full buffer is drawn; the next piece starts at its last point, so
    // the curve stays joined.
    const POINT last = piece.points[piece.count - 1];
    FlushCurveSegment(context, piece);
    piece.points[0] = last;
    piece.count = 1;
}

// One formula's curve; false when the user stopped.
bool DrawFormulaCurve(DrawContext* context, const Sampling& s, const FormulaCode& code, uint16_t length, Piece& piece)
{
    // Points left from the formula before must not join this curve.
    piece.count = 0;
    double x = s.xStart - kLeadSamples * s.dx;
    bool previousDefined = false;
    double previousX = 0, previousY = 0;
    int32_t previousRow = 0;
    // Ten samples per column, the lead and the overrun: the bound of a
    // range too narrow for its step to move x.
    const int64_t most = static_cast<int64_t>(kSamplesPerPixel) * (static_cast<int64_t>(s.width) + 32);
    for (int64_t sample = 0; sample < most; ++sample) {
        if (PollThrottleStep()) {
            // Points gathered but not yet drawn are dropped, while pieces already handed on stay
            // visible.
            piece.count = 0;
            return false;
        }
        double px = s.Column(x);
        double y = 0;
        if (Evaluate(code, length, x, y)) {
            // The first sample with a value after a gap is moved back to the edge of the domain.
            // Sampling then goes on from the edge in steps of dx, so the later samples shift with
            // it.
            if (!previousDefined) {
                double moved = x, value = y;
                if (FindDomainStart(code, length, s.dx, moved, value)) {
                    x = moved;
                    y = value;
                    px = s.Column(x);
                }
            }
            const int32_t column = s.ColumnAt(x);
            const int32_t row = s.Row(y);
            bool broken = false;
            if (piece.count > 0 && previousDefined) {
                const int64_t jump = std::llabs(static_cast<int64_t>(row) - previousRow);
                // Row numbers grow downward: a sample below the bottom after one above the top, or
                // the reverse, has crossed the whole plot in a single step, as the tangent does at
                // its pole.
                if (piece.count >= 2 &&
                    ((row > s.bottom && previousRow < s.top) || (row < s.top && previousRow > s.bottom) ||
                     jump > kPoleJump))
                    broken = true;
                // The extra evaluation halfway back is spent just on jumps of more than two rows.
                // A steep but unbroken curve has its middle value between the two samples; a step
                // or a pole usually has not.
                if (!broken && jump > 2) {
                    double middle = 0;
                    if (!Evaluate(code, length, x - s.dx / 2, middle) || !IsMidValueBetween(middle, previousY, y))
                        broken = true;
                }
            }
            if (broken)
                FlushCurveSegment(context, piece);
            else
                AddPoint(context, piece, POINT{column, row});
            previousDefined = true;
            previousX = x;
            previousY = y;
            previousRow = row;
        } else {
            // The curve is carried on to the last point with a value before the piece is closed.
            // previousX is the last good sample and the current x, one dx further, is the bad end
            // of the search.
            if (previousDefined) {
                double edge = previousX, value = previousY;
                if (FindDomainEnd(code, length, s.dx, edge, value))
                    AddPoint(context, piece, POINT{s.ColumnAt(edge), s.Row(value)});
            }
            FlushCurveSegment(context, piece);
            previousDefined = false;
        }
        if (std::trunc(px) > s.width + kPastRightEdge) break;
        const double next = x + s.dx;
        // Where dx is too small to change x, or x is no number, the loop would repeat the same
        // sample, so it ends.
        if (!(next > x)) break;
        x = next;
    }
    FlushCurveSegment(context, piece);
    return true;
}

void DrawZeroLines(DrawContext* context, const Sampling& s, const GraphRecord& g, int32_t right)
{
    const double xEnd = GetRecordDouble(g, kXEndOffset);
    const double yEnd = GetRecordDouble(g, kYEndOffset);
    SetElementPen(context, 266, 267);
    // Strictly inside: with an axis from 0 to 4 the line would fall on the frame, so none is
    // drawn, but from -1 to 4 it is. Taking the smaller and larger end first lets the test work
    // for a reversed axis too.
    if (IsStrictlyBetween(0, std::fmin(s.xStart, xEnd), std::fmax(s.xStart, xEnd))) {
        const int32_t column = s.ColumnAt(0);
        DrawLine(context, column, s.bottom, column, s.top, -265);
    }
    if (IsStrictlyBetween(0, std::fmin(s.yStart, yEnd), std::fmax(s.yStart, yEnd))) {
        const int32_t row = ClampDeviceUnits(static_cast<int64_t>(s.bottom) - DeviceUnits((0 - s.yStart) * s.yScale + 0.5));
        DrawLine(context, s.left, row, right, row, -265);
    }
}

} // namespace

void DrawFunctionPlot(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    SetRecordDouble(g, kXDataMinimumOffset, kMissingReal);
    SetRecordDouble(g, kXDataMaximumOffset, -kMissingReal);
    SetRecordDouble(g, kYDataMinimumOffset, kMissingReal);
    SetRecordDouble(g, kYDataMaximumOffset, -kMissingReal);
    r.count = CountFormulas(r);
    // The legend of two formulas or more; a names array that cannot be had
    // leaves it out.
    InfoBoxLabel* names = nullptr;
    if (r.count > 1) {
        // Labels are stored from index 1, hence one entry more than there are formulas; entry 0
        // stays zeroed. The array serves the frame call and is freed right after it.
        names = static_cast<InfoBoxLabel*>(std::calloc(static_cast<size_t>(r.count) + 1, sizeof(InfoBoxLabel)));
        if (names) {
            int32_t k = 0;
            for (const auto& formula : r.formulas)
                if (formula[0] != 0) CopyString(WideSpan(names[++k], kInfoBoxLabelCapacity - 1), WideView(formula));
        }
    }
    const FrameLayoutArguments layout{0, 0.0, 0.0, names ? uint8_t{kInfoBoxLine} : uint8_t{kInfoBoxNoSymbol},
                                      names ? r.count : 0, names, 0};
    PaintGraphFrame(kFunctionPlotGraphType, context, g, view, {true, true, false}, {true, true, false}, layout);
    std::free(names);
    // These edges are read after PaintGraphFrame, which settles where the plot lies within the
    // drawing.
    const int32_t right = context->clipRight;
    Sampling s{context->clipLeft,
               context->clipTop,
               context->clipBottom,
               context->clipRight - context->clipLeft,
               GetRecordDouble(g, kXStartOffset),
               GetRecordDouble(g, kYStartOffset),
               context->xScale,
               context->yScale,
               0};
    // The clip keeps far-off points of steep curves out of the margins. It is widened again to the
    // whole drawing before the info box, which would otherwise be cut.
    SetGdiplusClipRect(context, s.left - 1, s.top - 2, right + 20, s.bottom + 3);
    DrawZeroLines(context, s, g, right);
    // No curve over an axis range that is no positive number, or over a
    // plot narrower than a pixel: the sampling would not move on.
    const double range = GetRecordDouble(g, kXEndOffset) - s.xStart;
    const bool sampled = std::isfinite(range) && range > 0 && s.width >= 1 && std::isfinite(s.xScale);
    s.dx = sampled ? range / (static_cast<double>(kSamplesPerPixel) * s.width) : 0;
    auto* buffer = sampled ? static_cast<POINT*>(std::malloc(sizeof(POINT) * (kPieceCapacity + 1))) : nullptr;
    if (buffer && s.dx > 0) {
        // Counts filled slots, not slot numbers, and also moves on for a formula that does not
        // compile. That keeps pens and colours in step with the legend, which names such a formula
        // too.
        int32_t k = 0;
        for (const auto& formula : r.formulas) {
            if (formula[0] == 0) continue;
            FormulaCode code = {};
            uint16_t length = 0;
            const bool compiled = Compile(WideView(formula), code, length);
            SetElementPen(context, 900 + k, 300 + k);
            Piece piece{buffer, 0, 900 + k, 700 + k};
            // A formula that does not compile has no value anywhere.
            if (compiled && !DrawFormulaCurve(context, s, code, length, piece)) {
                // Esc: this curve ends here; the later ones at their poll.
            }
            ++k;
        }
    }
    std::free(buffer);
    SetGdiplusClipRect(context, 0, 0, context->drawingWidth, context->drawingHeight);
    DrawGraphInfoBox(context, g, view);
}

// Curves have no cases behind them, so a click shows nothing.
bool ShowFunctionPlotPopup(HWND, void*, GraphRecord*, GraphViewState*, int32_t, int32_t) { return false; }

HWND WriteFunctionPlotGraphInfo(HWND window, void* record)
{
    const R& r = Of(record);
    if (!BeginGraphReport(IDS_FPLOT_TITLE)) return nullptr;
    for (const auto& formula : r.formulas)
        if (formula[0] != 0) WriteLabelValueRow(true, IDS_FPLOT_FORMULA, WideView(formula));
    return EndGraphReport(window);
}
