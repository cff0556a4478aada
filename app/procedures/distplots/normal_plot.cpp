/*
 * Draws the sorted values of one variable against the normal quantiles of their ranks, with a
 * straight line showing where normally distributed values would fall. ComputeNormalPlot reads and
 * sorts the values in a shared work vector, then derives the mean, standard deviation, axis ranges
 * and points and keeps them in the record for the axis, paint, click and information page
 * callbacks. The order matters, because ranks and row numbers need the sorted vector and the Q-Q
 * variant needs the mean and standard deviation before any value can be standardised. An optional
 * normality test comes last and adds a legend and a report row; its failure does not prevent the
 * plot.
 */
#include "app/procedures/distplots/normal_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/framework/analysis_types.h"
#include "app/framework/one_variable_dialog.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/recall_registry.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/short_reports.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/markers.h"
#include "app/graphs/shared_routines.h"
#include "app/graphs/xy_frame.h"
#include "app/probability/probability.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/common/normality_table.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/descriptive_ids.h"
#include "lang/distplots_ids.h"
#include "lang/framework_ids.h"
#include "lang/procedures_common_ids.h"
#include "lang/worksheet_ids.h"
#include "platform/gdi.h"

namespace {

using R = NormalPlotRecord;
namespace B = NormalPlotBlock;

constexpr int32_t kValuesVector = 1;
// The reference line's style, width and colour elements; the markers'.
constexpr int32_t kLineStyle = 198;
constexpr int32_t kLineWidth = 199;
constexpr int32_t kLineColour = 197;
constexpr int32_t kMarkerSymbol = 500;
constexpr int32_t kMarkerColour = 600;
// The score axis reaches at least this far either side of 0.
constexpr double kScoreAxisReach = 1.9;

R& Of(void* record) { return *static_cast<R*>(record); }

// --- settings ---

void StartRecord(R& r, ProcedureRoad, int32_t) { r.popupRow = -1; }

void ComposeNormalPlotName(const R& r, WideSpan name)
{
    ComposeVariableTitle(name, WideView(r.variable), false, WideView(r.filter));
}

bool ComputeStep(R& r) { return ComputeNormalPlot(r); }

// Both pointers may be null, after a run that stopped early or a failed allocation. They are set
// to null afterwards so that a second release does nothing and the paint and click code see that
// there are no points.
void ReleaseArrays(R& r)
{
    std::free(r.points);
    std::free(r.rows);
    r.points = nullptr;
    r.rows = nullptr;
    // The window closes its pop-up itself.
    r.popup = nullptr;
}

// A test choice from another document outside 0..5 runs no test.
void ClampTestChoice(R& r)
{
    if (r.normalityTest < 0 || r.normalityTest > 5) r.normalityTest = 0;
    // Any non-zero flag means the Q-Q variant and is stored as 1.
    r.qq = r.qq != 0 ? 1 : 0;
}

// Ties each field to its dialog slot and its offset in the stored block. The variable and filter
// can come from a script line; the variant and the test have no script field and are remembered
// settings instead.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&R::variable>().Dialog(DialogSlot::Name1).Stored(B::Variable).Script(ScriptField::Variable1),
    Option<&R::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(ScriptField::Filter1),
    // The dialog's check box is its choice; the test list its first option.
    Option<&R::qq>().Dialog(DialogSlot::Choice).Stored(B::QqPlot).Remembered(ScriptSetting::NormalPlotQq),
    Option<&R::normalityTest>()
        .Dialog(DialogSlot::Option1)
        .Stored(B::NormalityTest)
        .Remembered(ScriptSetting::NormalPlotTest),
};

// --- the computation ---

template <typename T>
T* NewCounted(int32_t n)
{
    // Allocates one element beyond n so that the arrays can be indexed 1..n like the work vector;
    // element 0 stays zero. Null when memory runs out.
    return static_cast<T*>(std::calloc(static_cast<size_t>(n) + 1, sizeof(T)));
}

bool ReadValues(R& r)
{
    // The reader hands this back, but nothing here uses it: values of either sign can be plotted.
    int32_t firstNonPositive = -1;
    if (!ReadVariableByGroups(WideView(r.variable), WideView(r.filter), WideView(), kNoGroupLimit, kValuesVector, r.n,
                              firstNonPositive, r.selected, true))
        return false;
    // The standard deviation divides by n - 1, so a single value would give 0 / 0. Stopping here
    // lets all later steps count on at least two values.
    if (r.n < 2) {
        ShortReportRow rows[8] = {};
        rows[0] = {WideView(r.variable), IDS_LABEL_VARIABLE};
        WriteNoDataReport(kNormalPlotReportId, IDS_NORMAL_PLOT_TITLE, r.n, false, 0, rows,
                          ShortReportRow{WideView(r.filter), IDS_LABEL_FILTER}, ShortReportRow{});
        return false;
    }
    return true;
}

// Mean and standard deviation (divisor n - 1) in two passes; false on a
// stop.
bool MeanAndSd(R& r, const double* x)
{
    double sum = 0;
    for (int32_t i = 1; i <= r.n; ++i) {
        if (PollThrottleStep()) return false;
        sum += x[i];
    }
    // The mean has to be complete before deviations from it can be summed, hence the second pass.
    // The values 2, 4, 6 give a mean of 4, squares of 4 + 0 + 4 = 8 and a standard deviation of
    // sqrt(8 / 2) = 2.
    r.mean = sum / r.n;
    double squares = 0;
    for (int32_t i = 1; i <= r.n; ++i) {
        if (PollThrottleStep()) return false;
        const double d = x[i] - r.mean;
        squares += d * d;
    }
    // An error left by an earlier calculation would otherwise be taken for a failure of this
    // square root. The second clearing keeps an error raised here from reaching later code.
    ClearMathError();
    r.sd = CheckedSqrt(squares / (r.n - 1));
    // A standard deviation that cannot be used becomes 0, the same as for constant data. Plotted,
    // the axis range and the reference line all test for 0 before they divide.
    if (!IsMathOk() || !std::isfinite(r.sd)) r.sd = 0;
    ClearMathError();
    return true;
}

// The plotted value of x: x itself, or standardised in the Q-Q variant
// (0 for every value when the standard deviation is 0).
double Plotted(const R& r, double x)
{
    if (!r.qq) return x;
    // With a mean of 4 and a standard deviation of 2 the value 6 is plotted at 1.
    return r.sd != 0 ? (x - r.mean) / r.sd : 0.0;
}

// The points and the rows; a failed allocation leaves either none. False
// on a stop.
bool KeepPoints(R& r, const double* x)
{
    r.points = NewCounted<NormalPlotPoint>(r.n);
    if (r.points) {
        for (int32_t i = 1; i <= r.n; ++i) {
            if (PollThrottleStep()) return false;
            // Index i is the rank, since x is already sorted. Equal values have different ranks
            // and so different scores, and appear stacked above each other.
            r.points[i] = NormalPlotPoint{Plotted(r, x[i]), NormalScore(i, r.n)};
        }
    }
    // Taken after the sort, so that entry i names the worksheet row of the i-th smallest value.
    // Without this array the plot is still drawn, but clicks find no case.
    r.rows = NewCounted<int32_t>(r.n);
    if (r.rows) std::memcpy(r.rows, WorkRowNumbers, (static_cast<size_t>(r.n) + 1) * sizeof(int32_t));
    return true;
}

} // namespace

double NormalScore(int32_t i, int32_t n)
{
    bool ok = true;
    // Dividing by n + 1 keeps the probability strictly between 0 and 1, where the quantile is
    // finite. For n = 3 the ranks give 0.25, 0.5 and 0.75, so scores of about -0.674, 0 and 0.674.
    // The conversion to double comes before the addition, so n + 1 cannot overflow.
    const double z = NormalQuantile(static_cast<double>(i) / (static_cast<double>(n) + 1), ok);
    return ok ? z : kMissingReal;
}

bool ComputeNormalPlot(NormalPlotRecord& r)
{
    BeginLongOperation(-1, true);
    // Done at the start of each computation, so it covers the settings from the dialog, a script
    // line and a stored item alike.
    ClampTestChoice(r);
    if (!ReadValues(r)) return false;
    // The click handler compares this stamp with later data changes, because the stored row
    // numbers hold only for the data as read.
    r.dataStamp = TakeDataStamp();
    // Everything below relies on ascending order: the extremes are read from the ends and each
    // index serves as a rank.
    if (!SortWorkVector(kValuesVector, r.n)) return false;
    const double* x = GetWorkVector(kValuesVector);
    if (!MeanAndSd(r, x)) return false;
    // Both extremes are in plotted units, so in the Q-Q variant they are standardised values.
    r.minimum = Plotted(r, x[1]);
    r.maximum = Plotted(r, x[r.n]);
    // The axis gets copies, which FixAxisRange may change; the minimum and maximum themselves stay
    // as found.
    r.valueAxisMinimum = r.minimum;
    r.valueAxisMaximum = r.maximum;
    FixAxisRange(r.valueAxisMinimum, r.valueAxisMaximum);
    // For 3 values the lowest score is about -0.674, so the axis starts from -1.9 instead. For 100
    // values it is about -2.33 and the axis follows the score.
    r.scoreAxisMinimum = std::fmin(NormalScore(1, r.n), -kScoreAxisReach);
    r.scoreAxisMaximum = std::fmax(NormalScore(r.n, r.n), kScoreAxisReach);
    // The reference line has the height (x - mean) / sd, so the axis is widened until it includes
    // that height at the smallest and the largest value. A largest value 3.5 standard deviations
    // above the mean raises the upper end to at least 3.5.
    if (r.sd != 0) {
        r.scoreAxisMinimum = std::fmin(r.scoreAxisMinimum, (x[1] - r.mean) / r.sd);
        r.scoreAxisMaximum = std::fmax(r.scoreAxisMaximum, (x[r.n] - r.mean) / r.sd);
    }
    if (!KeepPoints(r, x)) return false;
    // Set beforehand so that no test chosen and a test without a result look the same to the
    // legend and the information page.
    r.testP = kMissingReal;
    if (r.normalityTest != 0 &&
        !TestVectorNormality(r.normalityTest, kValuesVector, r.n, r.testP, WideSpan(r.testText1),
                             WideSpan(r.testText2))) {
        // A test that fails gives up its result, but the plot goes on without it. Only a cancelled
        // operation ends the computation. The P value is reset in case the test had already
        // written to it.
        r.testP = kMissingReal;
        if (LongOperation.CancelRequested) return false;
    }
    return true;
}

// --- axes ---

namespace {

// The legend and the information page both ask this function, so they agree on whether there is a
// result to show.
bool HasTestResult(const R& r) { return r.normalityTest >= 1 && r.normalityTest <= 5 && r.testP != kMissingReal; }

} // namespace

void SetNormalPlotAxes(void* record, GraphRecord* graph)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    WCHAR title[kLabelTextCapacity] = {};
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.variable), WideSpan(title, kLabelTextCapacity - 1));
    AppendFilterLabel(WideSpan(title, kLabelTextCapacity - 1), WideView(r.filter));
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView(title));
    WCHAR axis[kLabelTextCapacity] = {};
    LoadUiString(IDS_NORMAL_PLOT_SCORE_AXIS, WideSpan(axis, kLabelTextCapacity - 1));
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView(axis));
    // The buffer still holds the score axis text and is cleared before the next one is loaded.
    std::memset(axis, 0, sizeof axis);
    // The value axis is named according to the variant, as the Q-Q variant plots standardised
    // values.
    LoadUiString(r.qq ? IDS_NORMAL_PLOT_STANDARDISED_AXIS : IDS_NORMAL_PLOT_VALUE_AXIS,
                 WideSpan(axis, kLabelTextCapacity - 1));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(axis));
    double low = r.valueAxisMinimum, high = r.valueAxisMaximum;
    ChooseNiceAxisScale(kNormalPlotGraphTypeCode, kAxisArgumentX, false, false, -1, low, high, g);
    low = r.scoreAxisMinimum;
    high = r.scoreAxisMaximum;
    ChooseNiceAxisScale(kNormalPlotGraphTypeCode, kAxisArgumentY, false, false, -1, low, high, g);
    // The legend holds nothing but the test result, so without one the axes are all there is to
    // set.
    if (!HasTestResult(r)) return;
    WCHAR text[kLegendFreeTextCapacity] = {};
    ComposeNormalityLegend(r.normalityTest, WideView(r.testText1), WideView(r.testText2),
                           WideSpan(text, kLegendFreeTextCapacity - 1));
    // The corner used when the points could not be kept and there is nothing to choose by.
    int32_t corner = kAnchorTopLeft;
    // The points are passed as LegendPoint without copying. The assertion checks just that the
    // sizes agree, so the order and type of the fields must be kept alike by hand. Adding 1 skips
    // the unused element 0.
    if (r.points) {
        static_assert(sizeof(NormalPlotPoint) == sizeof(LegendPoint));
        corner = PickLegendCorner(r.n, r.valueAxisMinimum, r.valueAxisMaximum, r.scoreAxisMinimum,
                                  r.scoreAxisMaximum, reinterpret_cast<const LegendPoint*>(r.points + 1));
    }
    InitLegendSpec(g, WideView(text), kInfoBoxFree, static_cast<uint8_t>(corner));
}

namespace {

// A re-run without edit: the stored scales stay while the data fit.
void RestoreNormalPlotScales(void* record, GraphRecord& g)
{
    // Both axes are restored against the new data here, since the scores depend on the number of
    // values and on their spread.
    R& r = Of(record);
    double low = r.valueAxisMinimum, high = r.valueAxisMaximum;
    RestoreAxisScales(kAxisArgumentX, false, false, -1, low, high, g);
    low = r.scoreAxisMinimum;
    high = r.scoreAxisMaximum;
    RestoreAxisScales(kAxisArgumentY, false, false, -1, low, high, g);
}

// --- the paint ---

struct PlotFrame {
    RECT plot;
    double xStart, yStart, xScale, yScale;
};

PlotFrame FrameOf(const DrawContext* context, const GraphRecord& g)
{
    return PlotFrame{RECT{context->clipLeft, context->clipTop, context->clipRight, context->clipBottom},
                     GetRecordDouble(g, kXStartOffset), GetRecordDouble(g, kYStartOffset), context->xScale,
                     context->yScale};
}

// Converts plot coordinates through the same function as the click handler, so that markers are
// drawn where clicks look for them.
POINT At(const PlotFrame& f, double u, double v)
{
    return NormalPlotDevicePoint(f.plot, f.xStart, f.yStart, f.xScale, f.yScale, NormalPlotPoint{u, v});
}

void DrawReferenceLine(DrawContext* context, const R& r, const GraphRecord& g, const PlotFrame& f)
{
    // Without spread the line has no slope to compute, and the divisions below would be by 0.
    if (r.sd == 0) return;
    SetElementPen(context, kLineStyle, kLineWidth);
    double u1 = r.valueAxisMinimum, u2 = r.valueAxisMaximum;
    double v1, v2;
    if (r.qq) {
        // The line of identity, its ends moved along it onto the Y axis.
        const double yLow = f.yStart;
        // The top of the axis follows from its ticks: a start of -3 with 7 ticks of step 1 ends at
        // -3 + 6 * 1 = 3.
        const double yHigh =
            f.yStart + (GetRecordInt32(g, kYTickCountOffset) - 1) * GetRecordDouble(g, kYStepOffset);
        // On the line of identity both coordinates are equal, so limiting one and copying it to
        // the other shortens the line without tilting it: ends of -4 and 2.5 on an axis from -3 to
        // 3 become -3 and 2.5. The fmax keeps the upper limit from falling below the lower one,
        // which std::clamp does not allow.
        u1 = std::clamp(u1, yLow, std::fmax(yLow, yHigh));
        u2 = std::clamp(u2, yLow, std::fmax(yLow, yHigh));
        v1 = u1;
        v2 = u2;
    } else {
        // The line through (mean, 0) that rises by 1 for each standard deviation. With a mean of
        // 10 and a standard deviation of 2 a value of 6 gets the height -2.
        v1 = (u1 - r.mean) / r.sd;
        v2 = (u2 - r.mean) / r.sd;
    }
    const POINT a = At(f, u1, v1), b = At(f, u2, v2);
    DrawLine(context, a.x, a.y, b.x, b.y, kLineColour);
}

// The markers of all points in one call; Esc ends the paint without them.
// It begins no long operation: the paint may come during another
// procedure's computation, whose state it must leave alone.
void DrawNormalPlotPoints(DrawContext* context, const R& r, const PlotFrame& f)
{
    if (!r.points || r.n < 1) return;
    POINT* at = static_cast<POINT*>(std::malloc(static_cast<size_t>(r.n) * sizeof(POINT)));
    // Without memory for the device points the markers are left out, while the frame and the
    // reference line remain.
    if (!at) return;
    bool stopped = false;
    for (int32_t i = 1; i <= r.n && !stopped; ++i) {
        stopped = PollThrottleStep();
        at[i - 1] = At(f, r.points[i].value, r.points[i].score);
    }
    if (!stopped) DrawMarkers(context, at, r.n, kMarkerSymbol, kMarkerColour);
    std::free(at);
}

} // namespace

POINT NormalPlotDevicePoint(const RECT& plot, double xStart, double yStart, double xScale, double yScale,
                            const NormalPlotPoint& p)
{
    // Device y grows downwards, so the score is subtracted from the bottom edge. With the bottom
    // at 400, an axis start of -3 and 50 units per score unit, a score of 1 lies 4 * 50 = 200
    // units above it. Clamping comes after the 64-bit sum, so distant points do not wrap round.
    return POINT{ClampDeviceUnits(static_cast<int64_t>(plot.left) + DeviceUnits(0.5 + (p.value - xStart) * xScale)),
                 ClampDeviceUnits(static_cast<int64_t>(plot.bottom) - DeviceUnits(0.5 + (p.score - yStart) * yScale))};
}

void DrawNormalPlot(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    // The paint polls on a throttle of its own; a computation it came
    // during goes on with its own phase.
    const uint64_t throttle[2] = {LongOperation.PollThrottle[0], LongOperation.PollThrottle[1]};
    LongOperation.PollThrottle[0] = 1;
    LongOperation.PollThrottle[1] = 1;
    const FrameLayoutArguments layout{0, 0.0, 0.0, 0, 0, nullptr, 0};
    const FrameAxisSwitches axis{true, true, false};
    PaintGraphFrame(kNormalPlotGraphTypeCode, context, g, view, axis, axis, layout);
    // Read once the frame has been painted, so that the line and the markers use the axis starts
    // and scales the context and graph record then hold.
    const PlotFrame f = FrameOf(context, g);
    // Drawn before the points so that the markers lie on top of the line.
    DrawReferenceLine(context, r, g, f);
    DrawNormalPlotPoints(context, r, f);
    DrawGraphInfoBox(context, g, view);
    // No path returns between saving and restoring, so an interrupted marker pass cannot leave the
    // throttle changed.
    LongOperation.PollThrottle[0] = throttle[0];
    LongOperation.PollThrottle[1] = throttle[1];
}

bool ShowNormalPlotPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x, int32_t y)
{
    R& r = Of(record);
    // The pair -1, -1 asks for the case found by the last click, so it must be answered before
    // popupRow is cleared below.
    if (x == -1 && y == -1) return ShowPointedCase(r.dataStamp, r.popupRow, WideView(r.variable));
    r.popupRow = 0;
    CloseGraphPopup(r.popup);
    // A click needs the points to test against and the rows to name the case. After a change of
    // the data the rows may no longer match, so the search is not made.
    if (!r.points || !r.rows || !view || !IsNewerThanDataChange(r.dataStamp)) return false;
    const RECT& plot = view->plot;
    if (!IsNearPlot(*view, x, y)) return false;
    const double xStart = GetRecordDouble(*graph, kXStartOffset);
    const double yStart = GetRecordDouble(*graph, kYStartOffset);
    const int32_t tolerance = GraphHitTolerance(*view);
    // Goes through the points from the smallest value up and takes the first one near the click,
    // so of overlapping markers the lowest ranked is reported.
    for (int32_t i = 1; i <= r.n; ++i) {
        const POINT p = NormalPlotDevicePoint(plot, xStart, yStart, view->xScale, view->yScale, r.points[i]);
        if (!IsNearClick(x, y, p.x, p.y, tolerance)) continue;
        r.popupRow = r.rows[i];
        ShowCasePopup(window, x, y, r.popupRow, r.popup);
        return true;
    }
    return false;
}

HWND WriteNormalPlotGraphInfo(HWND window, void* record)
{
    const R& r = Of(record);
    if (!BeginGraphReport(IDS_NORMAL_PLOT_TITLE)) return nullptr;
    WriteLabelValueRow(false, IDS_LABEL_VARIABLE, WideView(r.variable));
    WriteLabelValueRow(false, IDS_LABEL_FILTER, WideView(r.filter));
    WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, r.n);
    WriteLabelNumberRow(IDS_SUMMARY_LOWEST_VALUE, r.minimum);
    WriteLabelNumberRow(IDS_SUMMARY_HIGHEST_VALUE, r.maximum);
    WriteLabelNumberRow(IDS_SUMMARY_ARITHMETIC_MEAN, r.mean);
    if (r.n > 1) WriteLabelNumberRow(IDS_SUMMARY_STANDARD_DEVIATION, r.sd);
    if (HasTestResult(r)) {
        WriteNormalityTestRow(kNormalPlotReportId, true, r.normalityTest, r.testP, WideView(r.testText1),
                              WideView(r.testText2));
        // This test alone has a footnote, which has to stand outside the table; that is why the
        // table is closed by hand here.
        if (r.normalityTest == kNormalityKolmogorovSmirnov) {
            WriteHtml("</table><p class='small'>&nbsp;<sup>a</sup> ");
            WriteUiStringHtml(IDS_LILLIEFORS_NOTE);
            WriteHtml("</p>");
            // The page's end closes a table of its own.
            BeginGraphInfoTable();
        }
    }
    return EndGraphReport(window);
}

// Has no step after loading, because ComputeNormalPlot itself corrects the test choice and the
// variant flag.
constexpr ProcedureSpec kNormalPlotSpec = ProcedureSpecOf<NormalPlotRecord>()
                                              .Type(kNormalPlotType)
                                              .Dialog(ProcedureDialog::OneVariable, kNormalPlotKind)
                                              .Report(kNormalPlotReportId, IDS_NORMAL_PLOT_TITLE, kNormalPlotHelpId)
                                              .Block(kGraphBlobSize)
                                              .Options(kOptions)
                                              .Prepares<StartRecord>()
                                              .Computes<ComputeStep>()
                                              .Names<ComposeNormalPlotName>()
                                              .Releases<ReleaseArrays>();

constexpr GraphProcedureSpec kNormalPlotGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kNormalPlotSpec;
    g.graphType = kNormalPlotGraphTypeCode;
    g.helpId = kNormalPlotHelpId;
    g.titleId = IDS_NORMAL_PLOT_TITLE;
    g.paint = DrawNormalPlot;
    g.freeRecords = FreeNormalPlotRecords;
    g.clickGraph = ShowNormalPlotPopup;
    g.writeGraphInfo = WriteNormalPlotGraphInfo;
    // Wrapped because SetNormalPlotAxes loads interface texts; the restoring function changes
    // scales alone and needs no wrapper.
    g.resetScales = InInterfaceLanguage<SetNormalPlotAxes>;
    g.restoreScales = RestoreNormalPlotScales;
    return g;
}();

void RunNormalPlot(bool fromScript) { RunGraphProcedure(kNormalPlotGraph, fromScript, nullptr); }

void RunNormalPlotEntry(bool fromScript, int32_t) { RunNormalPlot(fromScript); }

HWND RerunNormalPlot(SavedAnalysis*& item, bool withDialog)
{
    return RerunGraphProcedure(kNormalPlotGraph, item, withDialog);
}

void RegisterNormalPlot() { RegisterRecallProc(kNormalPlotType, RerunNormalPlot); }

bool AskNormalPlotVariables(NormalPlotRecord& r) { return AskProcedureSettings(kNormalPlotSpec, &r, false); }

void StoreNormalPlotSettings(WideSpan name, uint8_t* block, const NormalPlotRecord& r)
{
    StoreProcedureSettings(kNormalPlotSpec, name, block, kParameterAreaSize, &r);
}

void CreateNormalPlotItem(const NormalPlotRecord& r, SavedAnalysis*& item) { item = NewProcedureItem(kNormalPlotSpec, &r); }

HWND CreateNormalPlotWindow(NormalPlotRecord*& record, GraphRecord*& graph)
{
    // The scales and labels go into the graph record first, since the window paints from it.
    kNormalPlotGraph.resetScales(record, graph);
    SavedAnalysis* item = nullptr;
    CreateNormalPlotItem(*record, item);
    // The record passes to the window, which gets FreeNormalPlotRecords to release it. Clearing
    // the caller's pointer keeps the caller from using or freeing it as well. The saved item must
    // be made before this, while record still points to the settings.
    void* handed = record;
    record = nullptr;
    return CreateGraphWindow(kNormalPlotGraphTypeCode, kNormalPlotHelpId, IDS_NORMAL_PLOT_TITLE, DrawNormalPlot,
                             &handed, &graph, FreeNormalPlotRecords, nullptr, ShowNormalPlotPopup,
                             WriteNormalPlotGraphInfo, kNormalPlotGraph.resetScales, &item, false);
}

void FreeNormalPlotRecords(void* record) { FreeGraphProcedureRecord(kNormalPlotGraph, record); }
