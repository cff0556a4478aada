/*
 * Draws a scatter plot with regression lines and bands, and optionally a second window with the
 * residuals, from a menu, script, report link or saved item. Each road prepares a record, settles
 * its settings, copies it for the residual plot, computes, and then hands records, graphs and
 * items to OpenWindows. One set of functions serves both windows, and the record's mode tells them
 * apart. Fit 0 covers the whole data and fits from 1 up are the subgroups; points and rows are
 * also counted from 1. Both saved items carry both graph records.
 */
#include "app/procedures/distplots/regression_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_arguments.h"
#include "app/framework/script_settings.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/fit_lines.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/markers.h"
#include "app/graphs/shared_routines.h"
#include "app/graphs/xy_frame.h"
#include "app/probability/p_value_text.h"
#include "app/probability/probability.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/descriptive_ids.h"
#include "lang/distplots_ids.h"
#include "lang/framework_ids.h"
#include "platform/gdi.h"

namespace {

using R = RegressionRecord;
namespace K = RegressionPlotBlock;

// The pens and colours of the all-data line and its bands, of the line of
// equality and of the residual plot's zero line: style, width, colour.
struct PenCodes {
    int32_t style, width, colour;
};
constexpr PenCodes kAllDataLine = {59, 60, -58};
constexpr PenCodes kAllDataConfidence = {63, 64, -62};
constexpr PenCodes kAllDataPrediction = {67, 68, -66};
constexpr PenCodes kEqualityLine = {47, 48, -46};
constexpr PenCodes kZeroLine = {72, 73, -71};
// A subgroup's pens and colours are these plus k = g mod 33.
constexpr PenCodes kGroupLine = {899, 299, 699};
constexpr PenCodes kGroupConfidence = {932, 332, 732};
constexpr PenCodes kGroupPrediction = {965, 365, 765};
// The three group tables start 33 codes apart (899, 932, 965 for styles), so a remainder below 33
// keeps lines, confidence bands and prediction bands in separate ranges. Group 1 takes line style
// 900 and group 33 takes 899; group 34 comes round to 900 again. A larger round would run line
// codes into band codes.
constexpr int32_t kGroupStyleRound = 33;
constexpr int32_t kSeriesPenKind = 3;
constexpr int32_t kMarkerSymbol = 500;
constexpr int32_t kMarkerColour = 600;
// Both limits count characters without the terminator, which is why the spans built from them are
// one longer.
constexpr int32_t kLegendTextLimit = 263;
constexpr int32_t kLegendTitleLimit = 47;

// The graph window hands its callbacks the record as an untyped pointer, so each callback that
// goes through here must have been registered with a RegressionRecord.
R& Of(void* record) { return *static_cast<R*>(record); }

bool IsParabola(const R& r) { return r.model == kRegressionParabola; }
bool IsResidualPlot(const R& r) { return r.mode == kResidualPlotMode; }

// OpenWindows sets both handles after a computed run, and the residual handle is null when that
// run opened no residual plot.
HWND g_lastPlot = nullptr;
HWND g_lastResidual = nullptr;

// --- the settings ---------------------------------------------------------

void PrepareRecord(R& r, ProcedureRoad, int32_t)
{
    r.mode = kRegressionPlotMode;
    r.dialogKind = kRegressionPlotDialogKind;
    // Row 0 later means that a click found no point, so -1 stands apart from it until the first
    // popup request.
    r.popupRow = -1;
    // The option table gives the model no script field, so a script run keeps the model read here.
    // A dialog, a saved block or a report link can still replace it.
    r.model = static_cast<int32_t>(ReadScriptSetting(ScriptSetting::RegressionModel));
}

// The line of equality is not kept in the block: a re-run draws none.
// Settings from another document outside their ranges are the defaults.
void AfterLoad(R& r, SavedAnalysis&)
{
    r.lineOfEquality = 0;
    // The value picks the lines that DrawLines draws: 0 for the all-data line, 1 for the subgroup
    // lines, 2 for both.
    if (r.subgroupLines < 0 || r.subgroupLines > 2) r.subgroupLines = 0;
    if (r.model < kRegressionParabola || r.model > kRegressionLogXLogY) r.model = kRegressionLine;
}

// Passes no second record and asks for no residual plot, so this road computes the regression
// record alone. The runs below call ComputeRegression themselves when they need both.
bool ComputeStep(R& r) { return ComputeRegression(r, nullptr, false); }

void ReleaseArrays(R& r) { FreeRegressionRecords(r); }

using B = RegressionRecord;
// Each row ties a record field to the places it is read from or written to. Script variable 1 is X
// and variable 2 is Y, the reverse of the dialog's order. A field without Stored is not kept in
// the item's block: includeConstant has a dialog flag but no block field, while throughOrigin has
// a block field and no dialog flag. A new setting that must survive a re-run needs a Stored entry.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&B::variableY>().Dialog(DialogSlot::Name1).Stored(K::VariableY).Script(ScriptField::Variable2),
    Option<&B::variableX>().Dialog(DialogSlot::Name2).Stored(K::VariableX).Script(ScriptField::Variable1),
    Option<&B::weights>().Dialog(DialogSlot::Name3).Stored(K::Weights).Script(ScriptField::Weights),
    Option<&B::filter>().Dialog(DialogSlot::Name9).Stored(K::Filter).Script(ScriptField::Filter1),
    Option<&B::subgroups>().Dialog(DialogSlot::Name11).Stored(K::Subgroups),
    Option<&B::model>().Dialog(DialogSlot::Choice).Stored(K::Model),
    Option<&B::confidenceBand>()
        .Dialog(DialogSlot::Flag1)
        .Stored(K::ConfidenceBand)
        .Remembered(ScriptSetting::RegressionConfidenceBand),
    Option<&B::predictionBand>()
        .Dialog(DialogSlot::Flag2)
        .Stored(K::PredictionBand)
        .Remembered(ScriptSetting::RegressionPredictionBand),
    Option<&B::lineOfEquality>().Dialog(DialogSlot::Flag3).Remembered(ScriptSetting::LineOfEquality),
    Option<&B::includeConstant>().Dialog(DialogSlot::Flag4),
    Option<&B::residualPlot>()
        .Dialog(DialogSlot::Flag5)
        .Stored(K::ResidualPlot)
        .Remembered(ScriptSetting::RegressionResidualPlot),
    Option<&B::subgroupLines>()
        .Dialog(DialogSlot::Option1)
        .Stored(K::SubgroupLines)
        .Remembered(ScriptSetting::RegressionSubgroupLines),
    Option<&B::throughOrigin>().Stored(K::ThroughOrigin),
};

} // namespace

// The block size leaves room for two graph records beside the parameters, and CopyAsResidualItem
// allocates the residual item with the same size. The hooks named here are the functions that the
// shared procedure code works with, so their signatures must fit it.
constexpr ProcedureSpec kRegressionPlotSpec = ProcedureSpecOf<RegressionRecord>()
                                                  .Type(kRegressionPlotType)
                                                  .Dialog(ProcedureDialog::Variables, kRegressionPlotDialogKind)
                                                  .Report(kRegressionPlotReportId, IDS_VARS_TITLE_SCATTER,
                                                          kRegressionPlotHelpId)
                                                  .Block(kTwoGraphBlobSize)
                                                  .Options(kOptions)
                                                  .Prepares<PrepareRecord>()
                                                  .AfterLoad<AfterLoad>()
                                                  .BeforeDialog<ShowRegressionIncludeConstant>()
                                                  .AfterDialog<TakeRegressionIncludeConstant>()
                                                  .Computes<ComputeStep>()
                                                  .Names<ComposeRegressionName>()
                                                  .Releases<ReleaseArrays>();

// --- axes and legend -----------------------------------------------------------

void ComposeRegressionLegend(const RegressionRecord& r, WideSpan text)
{
    // The legend describes fit 0, the fit over the whole data; SetRegressionGraphDefaults asks for
    // this text when there are no subgroups.
    const RegressionFit& f = r.fits[0];
    WCHAR part[kNameCapacity] = {};
    FormatRegressionEquation(r.model, f.slope, f.intercept, f.quadratic, WideSpan(part));
    CopyString(text, WideView(part));
    AppendString(text, WideView(u"\r\nn = "));
    IntegerToText(f.n, WideSpan(part));
    AppendString(text, WideView(part));
    // The largest double marks an R² that could not be computed. The equation and n are already in
    // the text by then, so a failed fit still gives a legend of those two parts.
    if (!f.ok || f.rSquared == std::numeric_limits<double>::max()) return;
    bool separated = false;
    if (IsParabola(r)) {
        AppendString(text, WideView(u"\r\nR\u00b2 = "));
        FormatReal(0, f.rSquared, 2, WideSpan(part));
        AppendString(text, WideView(part));
        separated = true;
    } else if (f.rSquared >= 0.0) {
        // r carries the slope's sign: a falling line has a negative r.
        // Through the origin R² may be below 0, and then there is no r.
        const double rr = std::sqrt(f.rSquared);
        // With R² = 0.81 and a slope of -2 the root is 0.9 and the legend shows it as -0.9. A
        // parabola has no single direction, so it shows R² instead.
        AppendString(text, WideView(u"\r\nr = "));
        FormatReal(0, f.slope < 0.0 ? -rr : rr, 2, WideSpan(part));
        AppendString(text, WideView(part));
        separated = true;
    }
    // A perfect fit has a residual sum of squares of 0, and F would divide by it; without residual
    // degrees of freedom F is undefined. In both cases the legend ends without a p-value.
    if (f.ssResidual == 0.0 || f.df <= 0) return;
    const int32_t modelDf = IsParabola(r) ? 2 : 1;
    // F is the regression mean square over the residual mean square. For a line with sums of
    // squares 80 and 20 and 10 residual degrees of freedom it is (80 / 1) / (20 / 10) = 40. The
    // parabola spends two degrees of freedom, one each on its linear and quadratic terms.
    const double F = (f.ssRegression / modelDf) / (f.ssResidual / f.df);
    double p = kMissingReal;
    if (!std::isfinite(F) || F < 0.0 || !FProbability(false, modelDf, f.df, F, p)) return;
    // The p-value follows r or R² on the same line after a semicolon. When neither was written it
    // starts a line of its own, so that it does not run into n.
    AppendString(text, WideView(separated ? u"; " : u"\r\n"));
    FormatPValue(true, true, p, 3, WideSpan(part));
    AppendString(text, WideView(part));
}

namespace {

// Lets the legend code read the points without a copy. Element 0 is unused, so the first point is
// at points + 1. The cast relies on both structures having the same layout, and the assert stops
// the build if their sizes drift apart; change them together.
LegendPoint* LegendPoints(const R& r)
{
    static_assert(sizeof(RegressionPoint) == sizeof(LegendPoint));
    return r.points ? reinterpret_cast<LegendPoint*>(r.points + 1) : nullptr;
}

void SetAxisTitles(const R& r, GraphRecord& g)
{
    // Text 1 is emptied, text 2 becomes the X title with the filter's label added, and text 3 the
    // Y title. Both titles are built in one buffer, which is cleared in between.
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView());
    WCHAR title[kLabelTextCapacity] = {};
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.variableX), WideSpan(title, kLabelTextCapacity - 1));
    AppendFilterLabel(WideSpan(title, kLabelTextCapacity - 1), WideView(r.filter));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(title));
    std::memset(title, 0, sizeof title);
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.variableY), WideSpan(title, kLabelTextCapacity - 1));
    if (IsResidualPlot(r)) AppendUiString(WideSpan(title, kLabelTextCapacity - 1), IDS_REGRESSION_RESIDUALS_AXIS);
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView(title));
}

void StoreYDataRange(const R& r, GraphRecord& g)
{
    // This is the range of the Y data, kept apart from yAxisMinimum and yAxisMaximum, which the
    // axis scaling uses. Defaults and restored axes both store it, so a recalled graph has the
    // range of the current data.
    SetRecordDouble(g, kYDataMinimumOffset, r.yMinimum);
    SetRecordDouble(g, kYDataMaximumOffset, r.yMaximum);
}

} // namespace

void SetRegressionGraphDefaults(void* record, GraphRecord* graph)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    ApplyFirstSeriesLineWidth(GraphStyleTable(g));
    const int32_t type = IsResidualPlot(r) ? kResidualGraphType : kRegressionGraphType;
    double low = r.xMinimum, high = r.xMaximum;
    // The limits go in through local copies, so the record's own ranges stay as computed whatever
    // the scaling does with them.
    ChooseNiceAxisScale(type, kAxisArgumentX, r.logX != 0, false, -1, low, high, g);
    low = r.yAxisMinimum;
    high = r.yAxisMaximum;
    // Residuals can be zero or negative and have no logarithm, so the residual plot keeps a linear
    // Y axis even when the model takes the log of Y. The same test recurs in RestoreRegressionAxes
    // and PaintFrame, and the three must agree.
    ChooseNiceAxisScale(type, kAxisArgumentY, r.logY != 0 && !IsResidualPlot(r), false, -1, low, high, g);
    StoreYDataRange(r, g);
    SetAxisTitles(r, g);
    // Axes and titles are complete at this point. A residual plot has no legend, and without fits
    // there is nothing to put in one.
    if (IsResidualPlot(r) || !r.fits) return;
    if (r.categories == 0) {
        WCHAR text[kLegendFreeTextCapacity] = {};
        ComposeRegressionLegend(r, WideSpan(text, kLegendTextLimit + 1));
        const int32_t corner = PickLegendCorner(r.n, r.xMinimum, r.xMaximum, r.yMinimum, r.yMaximum, LegendPoints(r));
        InitLegendSpec(g, WideView(text), kInfoBoxFree, static_cast<uint8_t>(corner));
        return;
    }
    // With subgroups the legend names the series; its title is the
    // subgroup variable's label, which the paint hands the frame.
    const int32_t corner =
        PickLegendCorner(r.n, r.xMinimum, r.xMaximum, r.yAxisMinimum, r.yAxisMaximum, LegendPoints(r));
    InitLegendSpec(g, WideView(), kInfoBoxFree, static_cast<uint8_t>(corner));
}

// Used for a recalled graph in place of the defaults: it works on the axis scales and the Y data
// range and leaves titles and legend as they were read from the block.
void RestoreRegressionAxes(void* record, GraphRecord& g)
{
    R& r = Of(record);
    double low = r.xMinimum, high = r.xMaximum;
    RestoreAxisScales(kAxisArgumentX, r.logX != 0, false, -1, low, high, g);
    low = r.yAxisMinimum;
    high = r.yAxisMaximum;
    RestoreAxisScales(kAxisArgumentY, r.logY != 0 && !IsResidualPlot(r), false, -1, low, high, g);
    StoreYDataRange(r, g);
}

// --- the paint -----------------------------------------------------------------

namespace {

// The scales are device units per axis unit, and the starts are the axis values at the plot's left
// and bottom edges. The paint takes a PlotFrame after PaintFrame has run, so that it sees the
// context as the frame left it.
struct PlotFrame {
    RECT plot;
    double xStart, xEnd, yStart, xScale, yScale;
    int32_t drawingWidth;
};

PlotFrame FrameOf(const DrawContext* context, const GraphRecord& g)
{
    return PlotFrame{RECT{context->clipLeft, context->clipTop, context->clipRight, context->clipBottom},
                     GetRecordDouble(g, kXStartOffset),
                     GetRecordDouble(g, kXEndOffset),
                     GetRecordDouble(g, kYStartOffset),
                     context->xScale,
                     context->yScale,
                     context->drawingWidth};
}

POINT DevicePoint(const RECT& plot, double xStart, double yStart, double xScale, double yScale, double x, double y)
{
    // Device y grows downwards, so y is subtracted from the bottom edge while x is added to the
    // left one. The sums are made in 64 bits and then clamped, so a point far outside the axes
    // cannot overflow. The popup uses this same mapping, which is what makes a click match the
    // drawn marker.
    return POINT{ClampDeviceUnits(static_cast<int64_t>(plot.left) + DeviceUnits((x - xStart) * xScale + 0.5)),
                 ClampDeviceUnits(static_cast<int64_t>(plot.bottom) - DeviceUnits((y - yStart) * yScale + 0.5))};
}

// Slot 0 holds the legend's title and slots from 1 up the subgroup names. The array is shared by
// the plot windows and filled again by each paint that has subgroups, so its content belongs to
// the paint in progress.
InfoBoxLabel g_labels[kRegressionMaximumSubgroups + 1];

void PaintFrame(DrawContext* context, R& r, GraphRecord& g, GraphViewState* view)
{
    const bool series = r.categories > 0 && r.categoryNames;
    if (series) {
        for (int32_t k = 0; k <= r.categories && k <= kRegressionMaximumSubgroups; ++k)
            CopyString(WideSpan(g_labels[k], k == 0 ? kLegendTitleLimit + 1 : kInfoBoxLabelCapacity),
                       WideView(r.categoryNames[k]));
    }
    // Legend entries show a line through the marker only if subgroup lines are asked for; a
    // residual plot draws no such lines and shows markers alone.
    const uint8_t kind = IsResidualPlot(r) || r.subgroupLines == 0 ? kInfoBoxMarker : kInfoBoxLineWithMarkers;
    const FrameLayoutArguments layout{0, 0.0, 0.0, kind, series ? r.categories : 0, series ? g_labels : nullptr, 0};
    PaintGraphFrame(IsResidualPlot(r) ? kResidualGraphType : kRegressionGraphType, context, g, view,
                    {true, true, r.logX != 0}, {true, true, r.logY != 0 && !IsResidualPlot(r)}, layout);
}

void DrawPoints(DrawContext* context, const R& r, const PlotFrame& f)
{
    if (!r.points) return;
    for (int32_t i = 1; i <= r.n; ++i) {
        // A true result ends the points early, but the caller goes on with the lines and the info
        // box and still restores the throttle.
        if (PollThrottleStep()) return;
        const POINT at = DevicePoint(f.plot, f.xStart, f.yStart, f.xScale, f.yScale, r.points[i].x, r.points[i].y);
        // The series legend shows subgroup g with the marker of series
        // g - 1, as the subgroup lines take their colours.
        const int32_t s = r.categories > 0 && r.groupNumbers && r.groupNumbers[i] > 0 ? r.groupNumbers[i] - 1 : 0;
        // Subgroup 3 has s = 2 and is drawn with symbol 502 and colour 602. Points without a
        // subgroup take s = 0, the same codes as subgroup 1.
        DrawMarker(context, at.x, at.y, kMarkerSymbol + s, kMarkerColour + s);
    }
}

void DrawZeroLine(DrawContext* context, const PlotFrame& f)
{
    // Only the y of this point is used, so the x given is arbitrary. The line stops one unit short
    // of each side and leaves the frame's edges uncovered.
    const POINT at = DevicePoint(f.plot, f.xStart, f.yStart, f.xScale, f.yScale, 0.0, 0.0);
    SetElementPen(context, kZeroLine.style, kZeroLine.width);
    DrawLine(context, f.plot.left + 1, at.y, f.plot.right - 1, at.y, kZeroLine.colour);
}

// Sets the pen of the line or band of group g and gives its colour code.
int32_t SetGroupPen(DrawContext* context, int32_t g, const PenCodes& allData, const PenCodes& group)
{
    if (g == 0) {
        SetElementPen(context, allData.style, allData.width);
        return allData.colour;
    }
    const int32_t k = g % kGroupStyleRound;
    SetSeriesPen(context, kSeriesPenKind, group.style + k, group.width + k);
    return group.colour + k;
}

void DrawGroupLine(DrawContext* context, const R& r, const GraphRecord& g, int32_t group)
{
    const RegressionFit& f = r.fits[group];
    const int32_t colour = SetGroupPen(context, group, kAllDataLine, kGroupLine);
    if (IsParabola(r)) {
        DrawRegressionCurve(context, r, g, group, kRegressionNoBand, colour);
    } else {
        // The option byte chooses between the whole X axis and the range of the X data.
        // DrawRegressionCurve makes the same choice, so the straight line and its bands end at the
        // same x values.
        const bool axisExtent = GetRecordByte(g, kGraphTypeOptionOffset) != 0;
        const double x1 = axisExtent ? GetRecordDouble(g, kXStartOffset) : r.xMinimum;
        const double x2 = axisExtent ? GetRecordDouble(g, kXEndOffset) : r.xMaximum;
        DrawLinearFitLine(context, g, x1, x2, f.slope, f.intercept, colour);
    }
    // Bands are built from the residual spread, so a spread of zero or a missing one leaves
    // nothing to draw. A fit through the origin gets its line without bands.
    if (f.residualSd == 0.0 || f.residualSd == kMissingReal || r.throughOrigin) return;
    const struct {
        bool asked;
        int32_t band;
        PenCodes allData, group;
    } bands[2] = {{r.confidenceBand != 0, kRegressionConfidenceBand, kAllDataConfidence, kGroupConfidence},
                  {r.predictionBand != 0, kRegressionPredictionBand, kAllDataPrediction, kGroupPrediction}};
    for (const auto& b : bands) {
        if (!b.asked) continue;
        const int32_t bandColour = SetGroupPen(context, group, b.allData, b.group);
        DrawRegressionCurve(context, r, g, group, b.band, bandColour);
        // The band code with its sign reversed gives the curve on the other side of the line,
        // drawn with the same pen.
        DrawRegressionCurve(context, r, g, group, -b.band, bandColour);
    }
}

void DrawLines(DrawContext* context, R& r, const GraphRecord& g)
{
    // Without subgroups a setting of 1 would skip group 0 below and leave the plot with no line.
    // The reset is written to the record itself, which is why it is not const here.
    if (r.categories == 0) r.subgroupLines = 0;
    if (!r.fits || r.model < kRegressionParabola || r.model > kRegressionLogXLogY) return;
    for (int32_t group = 0; group <= r.categories; ++group) {
        if (!r.fits[group].ok) continue;
        if (group == 0 && r.subgroupLines == 1) continue;
        if (group >= 1 && r.subgroupLines == 0) continue;
        DrawGroupLine(context, r, g, group);
    }
}

void DrawEqualityLine(DrawContext* context, const GraphRecord& g)
{
    // Draws y = x as a fit line with slope 1 and intercept 0 over the whole X axis, whatever
    // extent the regression line uses.
    SetElementPen(context, kEqualityLine.style, kEqualityLine.width);
    DrawLinearFitLine(context, g, GetRecordDouble(g, kXStartOffset), GetRecordDouble(g, kXEndOffset), 1.0, 0.0,
                      kEqualityLine.colour);
}

} // namespace

void DrawRegressionCurve(DrawContext* context, const RegressionRecord& r, const GraphRecord& g, int32_t group,
                         int32_t band, int32_t colour)
{
    // A curve in the background's colour would not show, so its evaluation is skipped.
    if (!ElementDiffersFromBackground(context, colour)) return;
    const PlotFrame f = FrameOf(context, g);
    const bool axisExtent = GetRecordByte(g, kGraphTypeOptionOffset) != 0;
    const double x1 = axisExtent ? f.xStart : r.xMinimum;
    const double x2 = axisExtent ? f.xEnd : r.xMaximum;
    // p1 and p2 are offsets from the plot's left edge in device units; the loop steps through
    // these offsets and turns each one back into an x.
    const int32_t p1 = DeviceUnits((x1 - f.xStart) * f.xScale + 0.5);
    const int32_t p2 = DeviceUnits((x2 - f.xStart) * f.xScale + 0.5);
    // The loop divides by xScale. Written as a negated comparison, the test turns away NaN as well
    // as zero and negative scales.
    if (!(f.xScale > 0.0) || p2 < p1) return;
    // One point per hundredth of the drawing width, but at least 4 units apart: a width of 1000
    // gives steps of 10, a width of 300 gives 4 rather than 3. The reserve below covers this
    // smallest step, so the vector does not grow while points are added.
    const int32_t step = std::max(4, f.drawingWidth / 100);
    std::vector<POINT> line;
    line.reserve(static_cast<size_t>((p2 - p1) / 2 + 3));
    const auto flush = [&] {
        // A polyline needs two points, so a shorter piece is dropped. Clearing the vector lets the
        // next piece start without a stroke joining it to this one.
        if (line.size() >= 2) DrawPolyline(context, line.data(), static_cast<int32_t>(line.size()), colour);
        line.clear();
    };
    bool started = false;
    POINT previous{};
    for (int32_t p = p1; p <= p2; p += step) {
        // Inverts the rounding used for p1. With xScale 2 and xStart 10, p = 41 gives x = 30.25,
        // and (30.25 - 10) * 2 + 0.5 is 41 again.
        const double x = (p - 0.5) / f.xScale + f.xStart;
        const double y = EvaluateRegressionCurve(r, group, x, band);
        // Where the curve has no value the piece ends. Resetting started keeps the next point from
        // being joined across the gap.
        if (y == kMissingReal || !std::isfinite(y)) {
            flush();
            started = false;
            continue;
        }
        const int32_t q = DeviceUnits((y - f.yStart) * f.yScale + 0.5);
        const POINT at{ClampDeviceUnits(static_cast<int64_t>(f.plot.left) + p),
                       ClampDeviceUnits(static_cast<int64_t>(f.plot.bottom) - q)};
        const bool inside = p > 0 && q > 0 && at.y > f.plot.top;
        if (inside && started) {
            // A new piece begins with the point before it, even if that one lay outside the plot,
            // so the curve reaches the edge instead of starting one step inside.
            if (line.empty()) line.push_back(previous);
            line.push_back(at);
        } else {
            flush();
        }
        // The next piece starts on the plot's edge where this one left it.
        previous = POINT{at.x, std::clamp(at.y, f.plot.top, f.plot.bottom)};
        started = true;
    }
    flush();
}

void DrawRegressionPlot(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    // The paint polls on a throttle of its own; a computation it came
    // during goes on with its own phase.
    const uint64_t throttle[2] = {LongOperation.PollThrottle[0], LongOperation.PollThrottle[1]};
    LongOperation.PollThrottle[0] = 1;
    LongOperation.PollThrottle[1] = 1;
    // The order of painting decides what covers what: frame, points, lines, and the info box last,
    // on top of the data. The function has no early return, so the throttle saved above is put
    // back at the end.
    PaintFrame(context, r, g, view);
    const PlotFrame f = FrameOf(context, g);
    DrawPoints(context, r, f);
    if (IsResidualPlot(r)) {
        DrawZeroLine(context, f);
    } else {
        DrawLines(context, r, g);
        if (r.lineOfEquality) DrawEqualityLine(context, g);
    }
    DrawGraphInfoBox(context, g, view);
    LongOperation.PollThrottle[0] = throttle[0];
    LongOperation.PollThrottle[1] = throttle[1];
}

bool ShowRegressionPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x, int32_t y)
{
    R& r = Of(record);
    CloseGraphPopup(r.popup);
    // Coordinates of -1, -1 are not a click but a request to show the case of the last popup, so
    // popupRow must still hold that row and is reset only afterwards.
    if (x == -1 && y == -1) return ShowPointedCase(r.dataStamp, r.popupRow, WideView(r.variableX));
    r.popupRow = 0;
    // The rows point into the worksheet as it was when the plot was computed. After a data change
    // they could name other cases, so no popup is offered.
    if (!r.points || !r.rows || !view || !IsNewerThanDataChange(r.dataStamp)) return false;
    if (!IsNearPlot(*view, x, y)) return false;
    const double xStart = GetRecordDouble(*graph, kXStartOffset);
    const double yStart = GetRecordDouble(*graph, kYStartOffset);
    const int32_t tolerance = GraphHitTolerance(*view);
    for (int32_t i = 1; i <= r.n; ++i) {
        const POINT p = DevicePoint(view->plot, xStart, yStart, view->xScale, view->yScale, r.points[i].x,
                                    r.points[i].y);
        // The search stops at the first match, so where several points lie within the tolerance
        // the one with the lowest index gives the row.
        if (!IsNearClick(x, y, p.x, p.y, tolerance)) continue;
        r.popupRow = r.rows[i];
        ShowCasePopup(window, x, y, r.popupRow, r.popup);
        return true;
    }
    return false;
}

// --- the information pages -------------------------------------------------------

namespace {

void WriteVariableRows(const R& r)
{
    WriteLabelValueRow(false, IDS_LABEL_VARIABLE_Y, WideView(r.variableY));
    WriteLabelValueRow(false, IDS_LABEL_VARIABLE_X, WideView(r.variableX));
    if (r.weighted) WriteLabelValueRow(false, IDS_LABEL_WEIGHTS, WideView(r.weights));
    WriteLabelValueRow(false, IDS_LABEL_FILTER, WideView(r.filter));
}

void WriteGroupInfo(const R& r, int32_t g)
{
    EndGraphInfoTable();
    if (g == 0 && r.categories > 0) WriteSpanningLabelRow(IDS_SUMMARY_ALL_VALUES_HEADING);
    if (g >= 1) {
        // The heading joins a loaded word, the subgroup variable's name and the category's name,
        // hence room for three names.
        WCHAR text[kNameCapacity * 3] = {};
        LoadUiString(IDS_SUMMARY_SUBGROUP_HEADING, WideSpan(text));
        AppendString(WideSpan(text), WideView(u" "));
        AppendString(WideSpan(text), WideView(r.subgroups));
        AppendString(WideSpan(text), WideView(u" = "));
        AppendString(WideSpan(text), WideView(r.categoryNames[g]));
        WriteSpanningTextRow(WideView(text));
    }
    const RegressionFit& f = r.fits[g];
    WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, f.n);
    // Two points or fewer, or a failed fit, leave the sample size as the group's only result.
    if (f.n <= 2 || !f.ok) return;
    if (!r.throughOrigin) WriteLabelNumberRow(IDS_LABEL_R_SQUARED, f.rSquared);
    // The equation is a block of its own and not a table row, so the table is closed before it.
    WriteHtml("</table><div style='margin-left: 3px'>");
    WriteRegressionEquation(r, g, false);
    WriteHtml("</div>");
    // The page's end closes a table of its own.
    BeginGraphInfoTable();
}

} // namespace

HWND WriteRegressionGraphInfo(HWND window, void* record)
{
    const R& r = Of(record);
    if (!BeginGraphReport(IDS_VARS_TITLE_SCATTER)) return nullptr;
    WriteVariableRows(r);
    // Group 0 comes first and then the subgroups in order. Without fits the page ends after the
    // variable rows.
    if (r.fits)
        for (int32_t g = 0; g <= r.categories; ++g) WriteGroupInfo(r, g);
    return EndGraphReport(window);
}

HWND WriteResidualGraphInfo(HWND window, void* record)
{
    const R& r = Of(record);
    if (!BeginGraphReport(IDS_REGRESSION_RESIDUAL_PLOT_TITLE)) return nullptr;
    WriteVariableRows(r);
    return EndGraphReport(window);
}

// --- items, windows and the roads ------------------------------------------------

void StoreRegressionPlotParameters(WideSpan name, uint8_t* block, const RegressionRecord& r)
{
    StoreProcedureSettings(kRegressionPlotSpec, name, block, kParameterAreaSize, &r);
}

namespace {

// A copy of the item with its own block, of kind 2; none without memory.
SavedAnalysis* CopyAsResidualItem(const SavedAnalysis& item)
{
    SavedAnalysis* copy = NewProcedureAnalysis(kRegressionPlotType, kTwoGraphBlobSize);
    if (!copy) return nullptr;
    // The two blocks may differ in size, for example when the saved one is shorter, so the smaller
    // size bounds the copy.
    std::memcpy(copy->blob, item.blob, std::min(item.blobSize, copy->blobSize));
    SetProcedureAnalysisName(*copy, WideView(item.name));
    // Both items keep the same name and id; kind is what distinguishes them, 1 for the regression
    // plot and 2 for the residual plot.
    copy->id = item.id;
    copy->kind = 2;
    return copy;
}

void WriteGraphInto(SavedAnalysis* item, uint32_t offset, const GraphRecord& graph)
{
    // A packed block or one too short for the record is left untouched, so the write cannot run
    // past the block's end.
    if (item && item->blob && !item->packed && item->blobSize >= offset + kGraphRecordSize)
        WriteGraphRecordBytes(graph, item->blob + offset);
}

// Both items' blocks receive both windows' graph records.
void StoreGraphsInItems(HWND plot, HWND residual)
{
    GraphWindowState* first = plot ? GetGraphWindowState(plot) : nullptr;
    GraphWindowState* second = residual ? GetGraphWindowState(residual) : nullptr;
    // With two windows this makes four writes, two per item, so either item can later restore both
    // graphs. A window that was not opened is skipped both as owner and as source.
    for (GraphWindowState* owner : {first, second}) {
        if (!owner) continue;
        if (first && first->graph) WriteGraphInto(owner->savedAnalysis, K::RegressionGraph, *first->graph);
        if (second && second->graph) WriteGraphInto(owner->savedAnalysis, K::ResidualGraph, *second->graph);
    }
}

R* NewRecordCopy(const R& r)
{
    R* copy = NewProcedureParams<R>();
    // Both roads copy before ComputeRegression, while the record holds settings and no results.
    // Keep that order: a later copy would take over the array pointers, and both records would
    // then release the same arrays.
    if (copy) *copy = r;
    return copy;
}

void FreeRecord(R*& r)
{
    void* record = r;
    FreeProcedureRecord(kRegressionPlotSpec, record);
    r = nullptr;
}

void TakeLinkContext(R& r, const ReportLinkContext& context)
{
    // The link's first variable is X and its second is Y. A model number out of range leaves the
    // record's model as it was.
    CopyString(WideSpan(r.variableX), WideView(context.FirstVariable, kLinkNameUnits - 1));
    CopyString(WideSpan(r.variableY), WideView(context.SecondVariable, kLinkNameUnits - 1));
    CopyString(WideSpan(r.filter), WideView(context.Criterion, kLinkNameUnits - 1));
    CopyString(WideSpan(r.subgroups), WideView(context.OptionText2, kLinkNameUnits - 1));
    if (context.OptionNumber[0] >= kRegressionParabola && context.OptionNumber[0] <= kRegressionLogXLogY)
        r.model = context.OptionNumber[0];
}

} // namespace

void NewRegressionPlotItems(const RegressionRecord& r, SavedAnalysis*& first, SavedAnalysis*& second)
{
    // second stays null when either item cannot be made, and OpenWindows then opens no residual
    // plot.
    second = nullptr;
    first = NewProcedureItem(kRegressionPlotSpec, &r);
    if (!first) return;
    first->kind = 1;
    second = CopyAsResidualItem(*first);
}

HWND CreateRegressionWindow(RegressionRecord*& record, GraphRecord*& graph, SavedAnalysis*& item, bool recalled)
{
    // This function takes over record, graph and item on both paths. A record with nothing to draw
    // has all three released here, so the caller must not free them again.
    if (!record->drawable) {
        FreeRecord(record);
        delete graph;
        graph = nullptr;
        FreeSavedAnalysis(item);
        return nullptr;
    }
    // A recalled graph has been prepared by RerunRegressionPlot, and setting the defaults here
    // would discard its stored scales and titles.
    if (!recalled) {
        UseInterfaceLanguageForGraph();
        SetRegressionGraphDefaults(record, graph);
    }
    const bool residual = IsResidualPlot(*record);
    void* handed = record;
    // The caller's pointer is cleared before the window is made, so ownership has passed on and a
    // later cleanup cannot free the record a second time.
    record = nullptr;
    return CreateGraphWindow(residual ? kResidualGraphType : kRegressionGraphType, kRegressionPlotHelpId,
                             residual ? IDS_REGRESSION_RESIDUAL_PLOT_TITLE : IDS_VARS_TITLE_SCATTER,
                             DrawRegressionPlot, &handed, &graph, FreeRegressionPlotRecords, nullptr,
                             ShowRegressionPopup, residual ? WriteResidualGraphInfo : WriteRegressionGraphInfo,
                             InInterfaceLanguage<SetRegressionGraphDefaults>, &item, recalled);
}

void FreeRegressionPlotRecords(void* record) { FreeProcedureRecord(kRegressionPlotSpec, record); }

namespace {

// The residual plot's record beside the first; none, after the message,
// when memory ran out.
bool NewSecondRecord(const R& r, R*& second)
{
    second = nullptr;
    if (!r.residualPlot) return true;
    second = NewRecordCopy(r);
    return second != nullptr;
}

// What a computed run opens: the residual plot first, so that the
// regression plot comes on top; then both blocks get both graph records.
HWND OpenWindows(R*& first, GraphRecord*& graph, R*& second, GraphRecord*& secondGraph, SavedAnalysis*& item,
                 SavedAnalysis*& secondItem, bool recalled)
{
    g_lastResidual = nullptr;
    // The residual plot needs its record, graph and item together. If one is missing the others
    // are released, and the regression plot still opens.
    if (second && first->residualPlot && secondGraph && secondItem) {
        g_lastResidual = CreateRegressionWindow(second, secondGraph, secondItem, recalled);
    } else {
        FreeSavedAnalysis(secondItem);
        if (second) FreeRecord(second);
        delete secondGraph;
        secondGraph = nullptr;
    }
    g_lastPlot = CreateRegressionWindow(first, graph, item, recalled);
    // The graph records are copied only now because both windows must exist for either item to
    // receive the pair.
    StoreGraphsInItems(g_lastPlot, g_lastResidual);
    SetProcedureOutcomeWindow(g_lastPlot);
    SetCursorKind(0);
    return g_lastPlot;
}

// Covers the two records and the first graph, and sets the cursor back. The second graph and the
// items are not included, so a caller that holds them must release them itself.
void FreeRun(R*& first, GraphRecord*& graph, R*& second)
{
    if (first) FreeRecord(first);
    if (second) FreeRecord(second);
    delete graph;
    graph = nullptr;
    SetCursorKind(0);
}

} // namespace

void RunRegressionPlot(bool fromScript, const ReportLinkContext* context)
{
    BeginProcedureOutcome(kRegressionPlotSpec);
    R* r = static_cast<R*>(
        NewProcedureRecord(kRegressionPlotSpec, fromScript ? ProcedureRoad::Script : ProcedureRoad::Menu, 0));
    if (!r) return;
    GraphRecord* graph = NewGraphRecord();
    R* second = nullptr;
    if (!graph) {
        ShowOutOfMemoryError(nullptr);
        FreeRun(r, graph, second);
        return;
    }
    // The link's choices go in before the dialog is asked, so they are already in the record it
    // works on.
    if (context) TakeLinkContext(*r, *context);
    if (fromScript) {
        if (const ScriptArguments* arguments = CurrentScriptArguments())
            CopyProcedureScriptArguments(kRegressionPlotSpec, *arguments, r);
        // A script's plot always comes with its residual plot.
        r->residualPlot = 1;
    } else if (!AskProcedureSettings(kRegressionPlotSpec, r, false)) {
        FreeRun(r, graph, second);
        return;
    } else {
        SetProcedureDialogConfirmed();
    }
    SetCursorKind(1);
    if (!NewSecondRecord(*r, second)) {
        FreeRun(r, graph, second);
        return;
    }
    GraphRecord* secondGraph = second ? NewGraphRecord() : nullptr;
    // Without a second graph record the residual part is not asked for. The run goes on, and
    // OpenWindows releases the unused second record.
    if (!ComputeRegression(*r, second, second && secondGraph)) {
        delete secondGraph;
        FreeRun(r, graph, second);
        return;
    }
    SavedAnalysis* item = nullptr;
    SavedAnalysis* secondItem = nullptr;
    NewRegressionPlotItems(*r, item, secondItem);
    OpenWindows(r, graph, second, secondGraph, item, secondItem, false);
}

void RunRegressionPlotEntry(bool fromScript, int32_t) { RunRegressionPlot(fromScript, nullptr); }

// A link run takes the menu road, so the user still confirms the dialog.
void RunRegressionPlotFromLink(ReportLinkContext& context) { RunRegressionPlot(false, &context); }

HWND RerunRegressionPlot(SavedAnalysis*& item, bool withDialog)
{
    BeginProcedureOutcome(kRegressionPlotSpec);
    // Cleared first, so that a re-run that fails does not leave the handles of an earlier run
    // behind.
    g_lastPlot = g_lastResidual = nullptr;
    if (!item || !item->blob) return nullptr;
    R* r = static_cast<R*>(NewProcedureRecord(kRegressionPlotSpec, ProcedureRoad::Rerun, 0));
    if (!r) return nullptr;
    GraphRecord* graph = NewGraphRecord();
    R* second = nullptr;
    // Every failure from here on ends the item as well: it is freed and the caller's pointer set
    // to null. The returns above leave the item with the caller.
    const auto drop = [&] {
        FreeRun(r, graph, second);
        FreeSavedAnalysis(item);
        item = nullptr;
        return nullptr;
    };
    if (!graph) {
        ShowOutOfMemoryError(nullptr);
        return drop();
    }
    LoadProcedureSettings(kRegressionPlotSpec, *item, r);
    if (withDialog) {
        if (!AskProcedureSettings(kRegressionPlotSpec, r, true)) return drop();
        SetProcedureDialogConfirmed();
        WCHAR name[kSavedAnalysisNameCapacity] = {};
        // The confirmed settings go into the block before the residual item is copied from it, so
        // both items carry them. The size is bounded by the actual block as well as by the
        // parameter area.
        StoreProcedureSettings(kRegressionPlotSpec, name, item->blob, std::min(item->blobSize, kParameterAreaSize), r);
        SetProcedureAnalysisName(*item, WideView(name));
    }
    SetCursorKind(1);
    if (!NewSecondRecord(*r, second)) return drop();
    GraphRecord* secondGraph = second ? NewGraphRecord() : nullptr;
    if (!ComputeRegression(*r, second, second && secondGraph)) {
        delete secondGraph;
        return drop();
    }
    const auto prepare = [&](R& record, GraphRecord& g, uint32_t offset) {
        // A graph record that was never prepared has no text size.
        const bool stored = ReadBlobInt32(item->blob, item->blobSize, offset + kTextSizeOffset) != 0;
        // A block saved without a residual plot gives that graph the
        // regression plot's settings, then its own defaults.
        const uint32_t from = stored ? offset : K::RegressionGraph;
        if (item->blobSize >= from + kGraphRecordSize)
            ReadGraphRecordBytes(item->blob + from, kGraphRecordSize, g);
        UseInterfaceLanguageForGraph();
        // A confirmed dialog may have changed variables or model, so stored scales and titles no
        // longer apply and the defaults are made anew. Otherwise the user's stored graph settings
        // are kept.
        if (withDialog || !stored) SetRegressionGraphDefaults(&record, &g);
        else RestoreRegressionAxes(&record, g);
    };
    SavedAnalysis* secondItem = nullptr;
    if (second && r->residualPlot && secondGraph) {
        prepare(*second, *secondGraph, K::ResidualGraph);
        secondItem = CopyAsResidualItem(*item);
    }
    item->kind = 1;
    prepare(*r, *graph, K::RegressionGraph);
    // Passing true for recalled keeps CreateRegressionWindow from replacing the graphs just
    // prepared.
    return OpenWindows(r, graph, second, secondGraph, item, secondItem, true);
}

HWND LastRegressionPlotWindow() { return g_lastPlot; }
HWND LastResidualPlotWindow() { return g_lastResidual; }
