/*
 * Draws the survival curves of a finished analysis, with optional confidence bands, censor ticks
 * and a number-at-risk table, and writes the graph's information report. Setup or restore first
 * brings the ranges in the record up to date and fixes the axes; a paint then lays out the frame,
 * takes a mapping from time and percent to device units, and turns each group's rows into
 * polylines. The survival results are read from the parameters record, while titles, axis limits
 * and legend texts live in the graph record. Opening a window passes the parameters record on, and
 * the caller's pointer is cleared before the call.
 */
#include "app/procedures/regression/kaplan_meier_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/rich_text.h"
#include "app/graphs/text_drawing.h"
#include "app/graphs/xy_frame.h"
#include "app/probability/probability.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/regression/kaplan_meier.h"
#include "app/procedures/regression/kaplan_meier_parameters.h"
#include "app/procedures/regression/kaplan_meier_tables.h"
#include "lang/anova_ids.h"
#include "lang/framework_ids.h"
#include "lang/regression_ids.h"

namespace {

using P = KaplanMeierParameters;

P& Of(void* record) { return *static_cast<P*>(record); }

// Style entries of the graph: group g's curve and censor ticks in element
// 699 + g, its pens from entry 899 + g.
constexpr int32_t kGroupElement = 699;
constexpr int32_t kGroupPen = 899;
constexpr int32_t kSeriesKind = 3;
constexpr int32_t kCurveWidthCode = 206;
constexpr int32_t kBandWidthCode = 207;
constexpr int32_t kHeadingElement = 262;
constexpr int32_t kRowLabelElement = 263;
constexpr int32_t kNumberElement = 9;
constexpr double kZ95 = 1.96;
constexpr double kLowest = std::numeric_limits<double>::lowest();
// Also the mark for a missing value: minimumTime and logrankChiSquared are compared with it before
// use.
constexpr double kLargest = std::numeric_limits<double>::max();

// Groups that fail this test get no curve, no risk-table row and no line in the report, but keep
// their number, so the styles of the other groups do not shift.
bool HasCases(const P& p, int32_t g) { return p.caseCount[g] > 0; }

// The clamp gives one curve even when groupCount is 0, and keeps the group loops within the slots
// of the record.
int32_t GroupsShown(const P& p) { return std::clamp(p.groupCount, 1, kKaplanMeierMaximumGroups); }

// The search starts at 0, so the result is never negative, even when each last observation time
// is.
double XMaximum(const P& p)
{
    double most = 0.0;
    for (int32_t g = 1; g <= GroupsShown(p); ++g) most = std::max(most, p.lastObservationTime[g]);
    return most;
}

// One buffer serves all the texts in turn, so each is copied into the graph record before the next
// is loaded. The filter label is appended to the time title and therefore has to follow its load.
void SetTitles(const P& p, GraphRecord& g)
{
    WCHAR text[kLabelTextCapacity] = {};
    const WideSpan title(text, kLabelTextCapacity - 1);
    GetVariableOrFilterLabel(kVariablesList, true, WideView(p.endpointName), title);
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView(text));
    LoadUiString(IDS_SURVIVAL_GRAPH_TIME, title);
    AppendFilterLabel(title, WideView(p.filterText));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(text));
    LoadUiString(p.plotHundredMinusSurvival ? IDS_SURVIVAL_GRAPH_HUNDRED_MINUS : IDS_SURVIVAL_GRAPH_PERCENT, title);
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView(text));
    LoadUiString(IDS_SURVIVAL_AT_RISK_HEADING, title);
    SetRecordText(g, kElement262TextOffset, kShortTextCapacity, WideView(text));
    LoadUiString(IDS_SURVIVAL_AT_RISK_PREFIX, title);
    SetRecordText(g, kElement263TextOffset, kShortTextCapacity, WideView(text));
}

void SetRanges(P& p)
{
    p.highestPercent = 100.0;
    // A lowest survival of 100 would leave an axis from 100 to 100 with no height, so it is opened
    // down to 0. The 100 minus survival plot starts at 0 as well.
    if (p.lowestPercent >= 100.0 || p.plotHundredMinusSurvival) p.lowestPercent = 0.0;
    p.xMaximum = XMaximum(p);
}

// The legend: the factor's label as its title, the groups' labels below.
std::unique_ptr<InfoBoxLabel[]> NewLegendNames(const P& p)
{
    // Without a factor there is nothing to name. The caller treats this and a failed allocation
    // alike: the frame is painted without legend entries.
    if (p.factorName[0] == 0) return nullptr;
    std::unique_ptr<InfoBoxLabel[]> names(new (std::nothrow) InfoBoxLabel[kKaplanMeierMaximumGroups + 1]{});
    if (!names) return nullptr;
    GetVariableOrFilterLabel(kVariablesList, true, WideView(p.factorName), WideSpan(names[0], kInfoBoxLabelCapacity - 1));
    for (int32_t g = 1; g <= GroupsShown(p); ++g)
        CopyString(WideSpan(names[g], kInfoBoxLabelCapacity - 1), WideView(p.groups[g].label));
    return names;
}

// Room for the starting point, two points for each row and the closing point: 3 rows need 8. The
// band arrays follow the same count. The caller frees the block.
POINT* NewPoints(const P& p)
{
    const size_t n = 2 * static_cast<size_t>(std::max(p.timeRowCount, 0)) + 2;
    return static_cast<POINT*>(std::malloc(n * sizeof(POINT)));
}

// Frees the arrays on each way out of the paint. A null pointer is allowed, which is the state of
// the band arrays when no band is drawn.
struct PaintArrays {
    POINT* curve = nullptr;
    POINT* lower = nullptr;
    POINT* upper = nullptr;
    ~PaintArrays()
    {
        std::free(curve);
        std::free(lower);
        std::free(upper);
    }
};

// Records the data extents the paint reached, for the Format dialog.
void ResetExtents(const P& p, GraphRecord& g)
{
    // The extents start at impossible values so that the first group replaces them. One end of the
    // percent range is fixed instead: 0 for 100 minus survival, 100 for survival.
    SetRecordDouble(g, kXDataMaximumOffset, kLowest);
    SetRecordDouble(g, kYDataMinimumOffset, p.plotHundredMinusSurvival ? 0.0 : kLargest);
    SetRecordDouble(g, kYDataMaximumOffset, p.plotHundredMinusSurvival ? kLowest : 100.0);
}

// Widens the extents by one group, so it must run after ResetExtents. Rows without an event in the
// group are passed over, since the curve makes no step there. A survival of 0.85 counts as 85, or
// as 15 in the 100 minus plot.
void NoteExtents(const P& p, int32_t group, GraphRecord& g)
{
    SetRecordDouble(g, kXDataMaximumOffset, std::max(GetRecordDouble(g, kXDataMaximumOffset), p.lastObservationTime[group]));
    for (int32_t t = 1; t <= p.timeRowCount; ++t) {
        const KaplanMeierTimeRow& row = p.timeRows[t];
        if (row.events[group] == 0) continue;
        const double v = p.plotHundredMinusSurvival ? 100.0 - 100.0 * row.survival[group] : 100.0 * row.survival[group];
        SetRecordDouble(g, kYDataMinimumOffset, std::min(GetRecordDouble(g, kYDataMinimumOffset), v));
        SetRecordDouble(g, kYDataMaximumOffset, std::max(GetRecordDouble(g, kYDataMaximumOffset), v));
    }
}

void DrawCensorTicks(DrawContext* context, const P& p, int32_t group, const SurvivalPlotMapping& m)
{
    // A tick is one hundredth of the drawing width: 15 units on a width of 1500.
    const int32_t length = context->drawingWidth / 100;
    int32_t height = m.OfSurvival(1.0);
    const bool downward = m.yStart > m.yEnd;
    SetPenStyleWidth(context, 0, 1);
    for (int32_t t = 1; t <= p.timeRowCount; ++t) {
        const KaplanMeierTimeRow& row = p.timeRows[t];
        // A row with events but no censored case still moves the height on, because later ticks
        // are held to it by the same rule as the curve.
        if (row.events[group] + row.censored[group] == 0) continue;
        height = KeepCurveMonotone(m.OfSurvival(row.survival[group]), height, m.hundredMinus, downward);
        if (row.censored[group] == 0) continue;
        const int32_t x = m.X(row.time);
        // Device y grows downward, so ticks end on the curve from above in the 100 minus plot and
        // hang below it in the survival plot.
        if (m.hundredMinus)
            DrawClippedLine(context, x, height - length, x, height, kGroupElement + group);
        else
            DrawClippedLine(context, x, height, x, height + length, kGroupElement + group);
    }
}

// Builds the points once, then draws ticks, curve and band in that order. The ticks select a pen
// of their own, so the series pen is set after them.
void DrawGroup(DrawContext* context, const P& p, int32_t group, const SurvivalPlotMapping& m, PaintArrays& a)
{
    const SurvivalCurvePoints n = BuildKaplanMeierCurvePoints(p, group, m, a.curve, a.lower, a.upper);
    if (p.markCensored) DrawCensorTicks(context, p, group, m);
    SetSeriesPen(context, kSeriesKind, kGroupPen + group, kCurveWidthCode);
    DrawClippedPolyline(context, a.curve, n.curve, kGroupElement + group);
    // The first two band points are the flat run up to the first event, where both limits still
    // lie on the curve. They are left out, and a group without events, which has just two band
    // points, gets no band.
    if (a.lower && a.upper && n.band > 2) {
        SetSeriesPen(context, kSeriesKind, kGroupPen + group, kBandWidthCode);
        DrawClippedPolyline(context, a.lower + 2, n.band - 2, kGroupElement + group);
        DrawClippedPolyline(context, a.upper + 2, n.band - 2, kGroupElement + group);
    }
}

// One heading line, then a label line and a number line per group: 3 groups need 7 lines. A single
// group has no label line, hence 2. Groups without cases are counted too, so this is an upper
// bound on the lines drawn.
int32_t RiskTableLines(const P& p)
{
    if (!p.numberAtRiskTable) return 0;
    const int32_t k = GroupsShown(p);
    return k > 1 ? 2 * k + 1 : 2;
}

void DrawRiskTable(DrawContext* context, const P& p, GraphRecord& g, const SurvivalPlotMapping& m)
{
    SelectGraphTextFont(context, g);
    const int32_t L = GetTextLineHeight(context);
    WCHAR prefix[kShortTextCapacity + 1] = {};
    GetRecordText(g, kElement263TextOffset, kShortTextCapacity, WideSpan(prefix, kShortTextCapacity - 1));
    const WideView shown(prefix);
    // The prefix is joined directly to a group's label below, so a missing space is added. The
    // array is longer than the text read from the record, which leaves room for it.
    if (shown.length() > 0 && shown.data()[shown.length() - 1] != u' ') AppendString(WideSpan(prefix, kShortTextCapacity), WideView(u" "));
    WCHAR xTitle[kLabelTextCapacity] = {};
    GetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideSpan(xTitle, kLabelTextCapacity - 1));
    // The table begins below the axis numbers and the time title; a title of two lines pushes it
    // down by one line more.
    int32_t y = context->clipBottom + 3 * L + CountLabelTextLines(WideView(xTitle)) * L;
    const int32_t x = GetAverageCharWidth(context);
    WCHAR heading[kShortTextCapacity] = {};
    GetRecordText(g, kElement262TextOffset, kShortTextCapacity, WideSpan(heading, kShortTextCapacity - 1));
    DrawTextAt(context, kTextAlignLeft, x, y, WideView(heading), kHeadingElement);

    const GraphAxisFields axis = ReadGraphAxis(g, GraphAxis::X);
    // The stored tick count is clamped before it sizes the arrays, and the extra place leaves room
    // for one tick even when the count is 0.
    const int32_t capacity = std::clamp(axis.tickCount, 0, kMaximumTickCount) + 1;
    std::unique_ptr<double[]> ticks(new (std::nothrow) double[static_cast<size_t>(capacity)]);
    std::unique_ptr<int32_t[]> atRisk(new (std::nothrow) int32_t[static_cast<size_t>(capacity)]);
    // When either array could not be had, the count is 0 and the table shows its heading and
    // labels without numbers.
    const int32_t count = ticks && atRisk ? KaplanMeierRiskTicks(axis.start, axis.end, axis.step, p.xMaximum,
                                                                 ticks.get(), capacity)
                                          : 0;
    const int32_t k = GroupsShown(p);
    // Row labels come from the legend texts in the graph record, not from the group labels of the
    // analysis. If the specification cannot be allocated, a row shows the prefix alone.
    LegendSpec* legend = k > 1 ? new (std::nothrow) LegendSpec{} : nullptr;
    if (legend) ReadLegendSpec(g, *legend);
    for (int32_t group = 1; group <= k; ++group) {
        if (!HasCases(p, group)) continue;
        y += L;
        if (k > 1) {
            WCHAR label[kShortTextCapacity + kLegendEntryCapacity] = {};
            CopyString(WideSpan(label), WideView(prefix));
            if (legend) AppendString(WideSpan(label), WideView(legend->entries[group]));
            DrawTextAt(context, kTextAlignLeft, x, y, WideView(label), kRowLabelElement);
            y += L;
        }
        // With a count of 0 this returns before touching the arrays, which may then be null.
        CountKaplanMeierAtRisk(p, group, ticks.get(), count, atRisk.get());
        for (int32_t i = 0; i < count; ++i) {
            WCHAR number[16] = {};
            IntegerToText(atRisk[i], WideSpan(number));
            DrawTextAt(context, kTextAlignCentre, m.X(ticks[i]), y, WideView(number), kNumberElement);
        }
    }
    delete legend;
}

} // namespace

// The callbacks through which the shared graph window reaches this graph. Resetting the scales
// goes through the interface language wrapper because the setup also loads the titles; restoring
// them loads no text.
constexpr GraphProcedureSpec kKaplanMeierSurvivalGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kKaplanMeierSurvivalSpec;
    g.graphType = kKaplanMeierSurvivalGraphType;
    g.helpId = kKaplanMeierSurvivalHelpId;
    g.titleId = IDS_KAPLAN_MEIER_TITLE;
    g.paint = DrawKaplanMeierSurvival;
    g.freeRecords = FreeKaplanMeierSurvivalGraphRecord;
    g.writeGraphInfo = WriteKaplanMeierSurvivalGraphInfo;
    g.resetScales = InInterfaceLanguage<SetupKaplanMeierSurvivalGraph>;
    g.restoreScales = RestoreKaplanMeierSurvivalScales;
    return g;
}();

// With left = 100, xStart = 0 and xScale = 2.5, a time of 12 gives 100 + DeviceUnits(30.5).
int32_t SurvivalPlotMapping::X(double time) const { return left + DeviceUnits((time - xStart) * xScale + 0.5); }

int32_t SurvivalPlotMapping::Y(double percent) const
{
    // Subtracted from the bottom edge because device y grows downward: a higher percent gets a
    // smaller y.
    return bottom - DeviceUnits((percent - yStart) * yScale + 0.5);
}

// Takes survival as a fraction: 0.85 is plotted at 85, or at 15 in the 100 minus plot.
int32_t SurvivalPlotMapping::OfSurvival(double s) const { return Y(hundredMinus ? 100.0 - 100.0 * s : 100.0 * s); }

// Keeps a line from stepping back against its direction on the screen. Where it falls, device y
// may only grow, so a new height of 195 after 200 stays at 200. This matters most for the band
// limits, since a growing standard error can lift the upper limit again. Turning the plot over and
// reversing the axis each swap the direction.
int32_t KeepCurveMonotone(int32_t height, int32_t previous, bool hundredMinus, bool downward)
{
    const bool falls = hundredMinus == downward;
    return falls ? std::max(height, previous) : std::min(height, previous);
}

// Builds a staircase from the rows in which the group has an event. The arrays must hold 2 *
// timeRowCount + 2 points, and both band arrays are needed for a band. Two event rows give 1 + 2 *
// 2 + 1 = 6 points.
SurvivalCurvePoints BuildKaplanMeierCurvePoints(const P& p, int32_t group, const SurvivalPlotMapping& m,
                                                POINT* curve, POINT* lower, POINT* upper)
{
    const bool band = lower != nullptr && upper != nullptr;
    const bool downward = m.yStart > m.yEnd;
    // The curve starts at time 0, or at the left edge when the axis begins later than that.
    const int32_t x0 = m.xStart > 0.0 ? m.left : m.X(0.0);
    const int32_t y0 = m.hundredMinus ? m.Y(std::max(0.0, m.yStart)) : m.Y(100.0);
    int32_t n = 0, nb = 0;
    int32_t now = y0, low = y0, high = y0;
    curve[n++] = POINT{x0, y0};
    if (band) {
        lower[nb] = upper[nb] = POINT{x0, y0};
        ++nb;
    }
    for (int32_t t = 1; t <= p.timeRowCount; ++t) {
        const KaplanMeierTimeRow& row = p.timeRows[t];
        if (row.events[group] == 0) continue;
        const int32_t x = m.X(row.time);
        const double s = row.survival[group];
        const int32_t next = KeepCurveMonotone(m.OfSurvival(s), now, m.hundredMinus, downward);
        // Two points make one step: along at the old height up to the event time, then straight to
        // the new height. A single point would give a slanted line.
        curve[n++] = POINT{x, now};
        curve[n++] = POINT{x, next};
        now = next;
        if (!band) continue;
        double sl = s - kZ95 * row.standardError[group];
        double su = s + kZ95 * row.standardError[group];
        // NaN is replaced before the clamp, which would let it through, and gives the widest
        // limit, 0 or 1. With s = 0.9 and a standard error of 0.08 the limits are 0.74 and 1.06,
        // the latter cut to 1.
        sl = std::clamp(std::isnan(sl) ? 0.0 : sl, 0.0, 1.0);
        su = std::clamp(std::isnan(su) ? 1.0 : su, 0.0, 1.0);
        const int32_t nextLow = KeepCurveMonotone(m.OfSurvival(sl), low, m.hundredMinus, downward);
        const int32_t nextHigh = KeepCurveMonotone(m.OfSurvival(su), high, m.hundredMinus, downward);
        lower[nb] = POINT{x, low};
        upper[nb] = POINT{x, high};
        ++nb;
        lower[nb] = POINT{x, nextLow};
        upper[nb] = POINT{x, nextHigh};
        ++nb;
        low = nextLow;
        high = nextHigh;
    }
    // The last run is level and reaches the group's last observation, so cases censored after the
    // last event still lengthen the curve.
    const int32_t xEnd = m.X(p.lastObservationTime[group]);
    curve[n++] = POINT{xEnd, now};
    if (band) {
        lower[nb] = POINT{xEnd, low};
        upper[nb] = POINT{xEnd, high};
        ++nb;
    }
    return SurvivalCurvePoints{n, band ? nb : 0};
}

int32_t KaplanMeierRiskTicks(double start, double end, double step, double xMaximum, double* ticks,
                             int32_t capacity)
{
    // A step of 0 (or one that points away from the end) never reaches
    // the end: such an axis gets no table row rather than a paint that
    // never returns.
    if (!std::isfinite(step) || !std::isfinite(start) || !std::isfinite(end) || step == 0.0) return 0;
    if ((end - start) * step < 0.0) return 0;
    const bool rising = step > 0.0;
    // The slack of a billionth of a step keeps the tick at the end of the axis when rounding puts
    // it slightly past the end.
    const double slack = std::fabs(step) * 1e-9;
    int32_t count = 0;
    for (int32_t i = 0; count < capacity; ++i) {
        // Each tick is computed from the start rather than from the tick before, so rounding
        // errors do not add up.
        const double tau = start + i * step;
        if (rising ? tau > end + slack : tau < end - slack) break;
        ticks[count++] = tau;
        // On a rising axis the first tick past the last observation is kept and ends the list: 0
        // to 100 by 20 with a maximum of 50 gives 0, 20, 40 and 60.
        if (tau > xMaximum) break;
    }
    return count;
}

// Relies on time rows in ascending order. While the ticks ascend, the row position only moves
// forward, so the rows are read once for the whole table.
void CountKaplanMeierAtRisk(const P& p, int32_t group, const double* ticks, int32_t count, int32_t* atRisk)
{
    if (count <= 0) return;
    // Ticks ascend on a left-to-right axis; a mirrored one gives them
    // descending, and each is then counted from the start.
    int32_t leaving = 0;
    int32_t t = 1;
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0 && ticks[i] < ticks[i - 1]) {
            leaving = 0;
            t = 1;
        }
        // Cases that leave exactly at a tick are already taken off there: of 10 cases with one
        // event at time 5, the tick at 5 shows 9.
        while (t <= p.timeRowCount && p.timeRows[t].time <= ticks[i]) {
            leaving += p.timeRows[t].events[group] + p.timeRows[t].censored[group];
            ++t;
        }
        atRisk[i] = p.caseCount[group] - leaving;
    }
}

void SetupKaplanMeierSurvivalGraph(void* record, GraphRecord* graph)
{
    P& p = Of(record);
    GraphRecord& g = *graph;
    // Must come first, because the limits read below are set by it.
    SetRanges(p);
    double low = p.minimumTime, high = p.xMaximum;
    // The time axis starts at 0 unless there are negative times: a minimum of 3 becomes 0, while
    // -2 is kept. A missing minimum also becomes 0.
    if (!std::isfinite(low) || low == kLargest || low > 0.0) low = 0.0;
    ChooseNiceAxisScale(kKaplanMeierSurvivalGraphType, kAxisArgumentX, false, false, -1, low, high, g);
    double bottom = p.lowestPercent, top = p.highestPercent;
    ChooseNiceAxisScale(kKaplanMeierSurvivalGraphType, kAxisArgumentY, false, false, -1, bottom, top, g);
    SetTitles(p, g);
}

// Uses the same data limits as the setup but leaves the titles in the graph record alone. The
// ranges are computed again because the risk table needs xMaximum in the record.
void RestoreKaplanMeierSurvivalScales(void* record, GraphRecord& g)
{
    P& p = Of(record);
    SetRanges(p);
    double low = p.minimumTime, high = p.xMaximum;
    if (!std::isfinite(low) || low == kLargest || low > 0.0) low = 0.0;
    RestoreAxisScales(kAxisArgumentX, false, false, -1, low, high, g);
    double bottom = p.lowestPercent, top = p.highestPercent;
    RestoreAxisScales(kAxisArgumentY, false, false, -1, bottom, top, g);
}

void DrawKaplanMeierSurvival(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    P& p = Of(record);
    GraphRecord& g = *graph;
    if (!p.timeRows || p.timeRowCount < 0) return;
    ResetExtents(p, g);
    PaintArrays a;
    a.curve = NewPoints(p);
    if (!a.curve) return;
    if (p.showConfidenceBand) {
        a.lower = NewPoints(p);
        a.upper = a.lower ? NewPoints(p) : nullptr;
        // A band needs both arrays. If the second fails, the first is freed and its pointer
        // cleared, so that the destructor does not free it twice and the curve is drawn without a
        // band.
        if (!a.upper) {
            std::free(a.lower);
            a.lower = nullptr;
        }
    }
    const int32_t lines = RiskTableLines(p);
    if (lines > 0) {
        SelectGraphTextFont(context, g);
        // Reserves the height of the risk table before the frame is laid out. The font is selected
        // first because the line height is measured with it.
        context->clipBottom = lines * GetTextLineHeight(context);
    }
    const int32_t k = GroupsShown(p);
    const std::unique_ptr<InfoBoxLabel[]> names = NewLegendNames(p);
    SetRecordInt32(g, kLegendWidthEntryOffset, kCurveWidthCode);
    const FrameLayoutArguments layout{0, 0.0, 0.0, names ? uint8_t{kInfoBoxLine} : uint8_t{kInfoBoxNoSymbol},
                                      names ? k : 0, names.get(), 0};
    PaintGraphFrame(kKaplanMeierSurvivalGraphType, context, g, view, {true, true, false}, {true, true, false}, layout);
    // Taken after the frame is painted, when clipBottom stands for the lower edge of the plot and
    // no longer for the height reserved above.
    const SurvivalPlotMapping m{context->clipLeft,
                                context->clipBottom,
                                GetRecordDouble(g, kXStartOffset),
                                GetRecordDouble(g, kYStartOffset),
                                GetRecordDouble(g, kYEndOffset),
                                context->xScale,
                                context->yScale,
                                p.plotHundredMinusSurvival != 0};
    // The same point arrays are filled again for each group, so a group has to be drawn before the
    // next one is built.
    for (int32_t group = 1; group <= k; ++group) {
        if (!HasCases(p, group)) continue;
        DrawGroup(context, p, group, m, a);
        NoteExtents(p, group, g);
    }
    if (p.numberAtRiskTable) DrawRiskTable(context, p, g, m);
    // Drawn last, so that it lies over the curves and the table.
    DrawGraphInfoBox(context, g, view);
}

HWND WriteKaplanMeierSurvivalGraphInfo(HWND window, void* record)
{
    const P& p = Of(record);
    if (!BeginGraphReport(IDS_KAPLAN_MEIER_TITLE)) return nullptr;
    // Names that are empty, such as an unused factor or filter, get no row.
    const auto row = [](uint32_t label, const WCHAR* name) {
        if (name[0] != 0) WriteLabelValueRow(false, label, WideView(name));
    };
    row(IDS_LABEL_SURVIVAL_TIME, p.timeName);
    row(IDS_LABEL_ENDPOINT, p.endpointName);
    row(IDS_LABEL_FACTOR, p.factorName);
    row(IDS_LABEL_FILTER, p.filterText);
    const int32_t k = GroupsShown(p);
    // Without a factor the only sample size is that of group 1; otherwise a small table lists the
    // size of each group that has cases.
    if (p.factorName[0] == 0) {
        WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, p.caseCount[1]);
    } else {
        EndGraphInfoTable();
        WriteHtml("<tr><td class='l'>");
        WriteUiLabel(kNormalText, IDS_LABEL_FACTOR);
        WriteHtml("</td><td class='r'>");
        WriteUiLabel(kNormalText, IDS_LABEL_SAMPLE_SIZE);
        WriteHtml("</td></tr>");
        for (int32_t g = 1; g <= k; ++g) {
            if (!HasCases(p, g)) continue;
            WriteHtml("<tr><td class='l'>");
            WriteReportText(kResultText, WideView(p.groups[g].label));
            WriteHtml("</td><td class='r'>");
            WriteUiText(p.caseCount[g]);
            WriteHtml("</td></tr>");
        }
    }
    // The test is written only when there are groups to compare and a statistic was found. Three
    // groups give 2 degrees of freedom.
    if (k > 1 && p.logrankChiSquared != kLargest && std::isfinite(p.logrankChiSquared)) {
        EndGraphInfoTable();
        WriteSpanningLabelRow(IDS_KAPLAN_MEIER_LOGRANK);
        WriteSpanningLabelRow(IDS_SURVIVAL_GRAPH_LOGRANK_NOTE);
        AddTableRowCount(-40);
        WriteLabelNumberRow(IDS_FRIEDMAN_CHI_SQUARED, p.logrankChiSquared);
        WriteLabelTextRow(IDS_LABEL_DF_CHI_SQUARED, k - 1);
        double probability = 0.0;
        // If the tail probability cannot be computed, the statistic stays in the report without a
        // P value.
        if (ChiSquaredUpperTail(k - 1, p.logrankChiSquared, probability)) WritePValueRow(probability);
    }
    return EndGraphReport(window);
}

void FreeKaplanMeierSurvivalGraphRecord(void* record)
{
    FreeGraphProcedureRecord(kKaplanMeierSurvivalGraph, record);
}

// Opens a new graph with freshly chosen scales. The language is set before the setup, which loads
// the titles. With a null record or graph nothing is changed, and the caller still holds both.
HWND CreateKaplanMeierSurvivalWindow(P*& p, GraphRecord*& graph, SavedAnalysis*& item)
{
    if (!p || !graph) return nullptr;
    UseInterfaceLanguageForGraph();
    SetupKaplanMeierSurvivalGraph(p, graph);
    void* handed = p;
    // Cleared before the window is opened, so the caller cannot release a record that has been
    // handed over.
    p = nullptr;
    return OpenGraphProcedureWindow(kKaplanMeierSurvivalGraph, handed, graph, item, false);
}

// Opens a stored graph without running the setup, which would replace its scales and titles; the
// last argument marks it as recalled. The parameters record is handed over as for a new graph.
HWND OpenRecalledKaplanMeierSurvivalWindow(P*& p, GraphRecord*& graph, SavedAnalysis*& item)
{
    if (!p || !graph) return nullptr;
    void* handed = p;
    p = nullptr;
    return OpenGraphProcedureWindow(kKaplanMeierSurvivalGraph, handed, graph, item, true);
}
