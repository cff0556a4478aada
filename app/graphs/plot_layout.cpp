/*
 * Works out the rectangle a graph's data are plotted in by taking the room for tick labels, titles
 * and a docked info box off the drawing. LayoutPlotArea measures the labels, lets
 * LayoutGraphInfoBox fix the right and bottom limits, computes the edges from a zero origin,
 * shrinks them where the plot wants a fixed aspect, and last shifts them by the box's offsets.
 * PlotAreaMeasures carries label widths and limits between these steps and back to the caller.
 */
#include "app/graphs/plot_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/graphs/axis_scale.h"
#include "app/graphs/markers.h"
#include "app/graphs/rich_text.h"
#include "app/graphs/text_drawing.h"

namespace {

// More shrinking steps than any drawing has units: a safety net under the
// loops, which end by their own rule long before.
constexpr int64_t kMostAspectSteps = int64_t(1) << 22;

struct PlotEdges {
    int64_t left, right, top, bottom;
};

int32_t RoundToUnits(double value) { return DeviceUnits(value + 0.5); }

// Shrinks the rectangle, one unit at a time, until one step measured by
// lengthAcross and lengthUp differs by less than one unit; the scales are
// left in xScale and yScale. Horizontal shrinking alternates left edge,
// right edge; vertical bottom edge, top edge.
template <typename Lengths>
void ShrinkToAspect(PlotEdges& e, double xRange, double yRange, double& xScale, double& yScale, Lengths lengths)
{
    // A range that can't be divided by leaves the edges and the caller's scales as they came.
    if (!std::isfinite(xRange) || !std::isfinite(yRange) || xRange == 0 || yRange == 0) return;
    bool leftNext = true;
    bool bottomNext = true;
    for (int64_t step = 0; step < kMostAspectSteps; ++step) {
        // Recomputed at the top of each step, so on every return inside the loop the scales belong
        // to the edges as they stand.
        xScale = static_cast<double>(e.right - e.left) / xRange;
        yScale = static_cast<double>(e.bottom - e.top) / yRange;
        int32_t a = 0, b = 0;
        lengths(xScale, yScale, a, b);
        if (std::llabs(static_cast<int64_t>(a) - b) < 1) return;
        // The longer direction gives way. With range 10 and step 2 on both axes, a 200 by 100
        // rectangle has scales 20 and 10 and lengths 40 and 20, so the left edge moves in, then
        // the right, which keeps the centre within half a unit of its place.
        if (a > b) {
            if (e.right - e.left <= 1) return;
            if (leftNext)
                ++e.left;
            else
                --e.right;
            leftNext = !leftNext;
        } else {
            if (e.bottom - e.top <= 1) return;
            if (bottomNext)
                --e.bottom;
            else
                ++e.top;
            bottomNext = !bottomNext;
        }
    }
}

// Keeps the widest Y label. The maximum starts from the value passed in, so an earlier width acts
// as a floor; a missing table or an unusable tick count leaves the measures untouched.
void MeasureYLabels(DrawContext* context, const GraphRecord& graph, const TickTableEntry* table,
                    PlotAreaMeasures& measures)
{
    const GraphAxisFields y = ReadGraphAxis(graph, GraphAxis::Y);
    if (table == nullptr || !IsUsableTickCount(y.tickCount)) return;
    FixedString<kTickLabelBuffer> text;
    for (int32_t i = 1; i <= y.tickCount; ++i) {
        const int32_t width = FormatTickLabel(false, kTickLabelYAxis, context, graph, kTextAlignRight, 0, 0,
                                              y.decimals, table[i].value, 0, text, table[i].exponent);
        measures.widestYLabel = std::max(measures.widestYLabel, width);
    }
}

void MeasureXLabels(DrawContext* context, const GraphRecord& graph, const TickTableEntry* table,
                    PlotAreaMeasures& measures)
{
    const GraphAxisFields x = ReadGraphAxis(graph, GraphAxis::X);
    if (table == nullptr || !IsUsableTickCount(x.tickCount)) return;
    const int32_t rotation = GetRecordInt32(graph, kXLabelRotationOffset);
    const int32_t textSize = GetRecordInt32(graph, kTextSizeOffset);
    FixedString<kTickLabelBuffer> text;
    for (int32_t i = 1; i <= x.tickCount; ++i) {
        // Only the text is wanted from this call, hence no context; the measuring follows
        // separately because the height is needed as well as the width.
        FormatTickLabel(false, kTickLabelXAxis, nullptr, graph, kTextAlignCentre, 0, 0, x.decimals, table[i].value,
                        0, text, table[i].exponent);
        int32_t width = 0, height = 0;
        MeasureLabelText(context, textSize, text, width, height);
        measures.widestXLabel = std::max(measures.widestXLabel, width);
        // A turned label reaches further down than a level one: 60 wide and 15 high asks for 45
        // more units.
        if (rotation != 0) measures.extraSpace = std::max(measures.extraSpace, width - height);
    }
}

} // namespace

// A descending axis keeps its sign, so 10 to 0 gives -10. Equal bounds are widened on local copies
// and the axis itself stays as it is. NaN, as from two equal infinities, becomes 1; an infinite
// range is returned unchanged, and ShrinkToAspect refuses it.
double UsableAxisRange(double start, double end)
{
    const double range = end - start;
    if (std::isnan(range)) return 1.0;
    if (range != 0) return range;
    double low = start, high = end;
    FixAxisRange(low, high);
    return high - low;
}

void LayoutPlotArea(int32_t graphType, DrawContext* context, GraphRecord& graph, bool measureXLabels,
                    bool measureYLabels, const TickTableEntry* xTable, const TickTableEntry* yTable,
                    int32_t aspectMode, double aspectLength1, double aspectLength2, uint8_t infoBoxKind,
                    int32_t infoBoxCount, const InfoBoxLabel* infoBoxLabels, int32_t titleLines, int32_t xTitleLines,
                    int32_t yTitleLines, int32_t variant, PlotAreaMeasures& measures)
{
    // Line height, character width and labels are measured before LayoutGraphInfoBox runs, because
    // that call changes the current font.
    const int64_t L = GetTextLineHeight(context);
    const int64_t W = GetAverageCharWidth(context);
    if (measureYLabels) MeasureYLabels(context, graph, yTable, measures);
    if (measureXLabels) MeasureXLabels(context, graph, xTable, measures);

    const bool forest = IsForestPlot(graphType);
    LayoutGraphInfoBox(context, graph, infoBoxKind, forest ? 0 : infoBoxCount, forest ? nullptr : infoBoxLabels,
                       measures.rightLimit, measures.bottomLimit, measures.leftOffset, measures.topOffset);
    const int64_t R = measures.rightLimit;
    const int64_t B = measures.bottomLimit;
    const GraphAxisFields xAxis = ReadGraphAxis(graph, GraphAxis::X);
    const GraphAxisFields yAxis = ReadGraphAxis(graph, GraphAxis::Y);

    PlotEdges e{};
    // With B 800, L 15, no extra space and one line for each title, the bottom goes 800 - 20 - 15
    // - 5 = 760, then 745, then 742; the top starts at 20 + 3 = 23 and ends at 38.
    e.bottom = B - B / 40 - L - L / 3;
    // Multiplied before dividing to lose less to truncation: 45 becomes 315 / 10 = 31. The reduced
    // value goes back to the caller, and PaintPolarFrame places its X title by it.
    if (GetRecordInt32(graph, kXLabelRotationOffset) == 450) measures.extraSpace = measures.extraSpace * 7 / 10;
    e.bottom -= measures.extraSpace;
    // These graphs have no X tick labels in the usual place: their line is
    // given back.
    if ((graphType == kBoxWhiskerGraphType && xAxis.scaleKind == kScaleNotSet) ||
        (graphType == kFrequencyChartGraphType && variant == 2) ||
        (graphType == kMultipleVariablesGraphType && variant == 1))
        e.bottom += L;
    e.top = B / 40 + L / 4;
    // The data comparison graph gives its titles no height here; its title lines widen the left
    // margin further down instead.
    if (graphType != kDataComparisonGraphType) {
        e.top += L * titleLines;
        e.bottom -= L * xTitleLines;
    }
    e.bottom -= L / 4;

    if (graphType == kRocCurveGraphType || graphType == kRocComparisonGraphType) {
        // A square plot area.
        const int64_t a = measures.widestYLabel + L * yTitleLines;
        const int64_t b = L * xTitleLines;
        // In a wide drawing the height sets the side. With R 1000, a side of 600 and labels 40
        // wide, left is 200 + 40 = 240 and right 840.
        if (R > B) {
            e.bottom -= L / 2;
            e.top += L / 2;
            const int64_t s = e.bottom - e.top;
            e.left = (R - s) / 2 + a - L * yTitleLines;
            e.right = e.left + s;
        } else {
            // Otherwise the width sets the side, and the top and bottom found above are replaced.
            // With R 600, B 800, L 15, labels 40 wide and one line per title, s is 600 - 55 - 60 =
            // 485, left 57 + 40 = 97 and top 157 - 15 = 142.
            const int64_t s = R - a - 4 * L;
            e.left = (R - s) / 2 + a - L * yTitleLines;
            e.right = e.left + s;
            e.top = (B - s) / 2 - b;
            e.bottom = e.top + s;
        }
    } else {
        e.right = graphType == kControlChartGraphType ? R - 9 * W
                  : graphType == kDotDiagramGraphType ? R - 17 * W
                                                      : R - 3 * W;
        // With W 8, labels 40 wide and one Y title line of 15, left is 20 + 48 + 15 = 83; a forest
        // plot has one W less, 75.
        e.left = 2 * W + W / 2 + (forest ? measures.widestYLabel : W + measures.widestYLabel);
        e.left += L * (graphType == kDataComparisonGraphType ? titleLines : yTitleLines);

        if (graphType == kPolarPlotGraphType) {
            e.top += L / 2;
            e.right -= 2 * W;
            // Both scales from the X range: one X step as long across as up.
            const double range = UsableAxisRange(xAxis.start, xAxis.end);
            // The context's scales end up as those of the shrunk rectangle; PaintPolarFrame
            // replaces them after taking off its own inset.
            ShrinkToAspect(e, range, range, context->xScale, context->yScale,
                           [&](double sx, double sy, int32_t& a, int32_t& b) {
                               a = RoundToUnits(xAxis.step * sx);
                               b = RoundToUnits(xAxis.step * sy);
                           });
        } else if (graphType == kCoverageEllipseGraphType && aspectMode == kAspectEqualSteps) {
            ShrinkToAspect(e, UsableAxisRange(xAxis.start, xAxis.end), UsableAxisRange(yAxis.start, yAxis.end),
                           context->xScale, context->yScale, [&](double sx, double sy, int32_t& a, int32_t& b) {
                               a = RoundToUnits(xAxis.step * sx);
                               b = RoundToUnits(xAxis.step * sy);
                           });
        } else if (graphType == kCoverageEllipseGraphType && aspectMode == kAspectEqualLengths) {
            // The scales come by reference here, so their absolute values also stay in the
            // context, and a descending axis still compares two magnitudes.
            ShrinkToAspect(e, UsableAxisRange(xAxis.start, xAxis.end), UsableAxisRange(yAxis.start, yAxis.end),
                           context->xScale, context->yScale, [&](double& sx, double& sy, int32_t& a, int32_t& b) {
                               sx = std::fabs(sx);
                               sy = std::fabs(sy);
                               a = RoundToUnits(sx * aspectLength1);
                               b = RoundToUnits(sy * aspectLength2);
                           });
        }
    }

    // The limits already leave out a box docked on the left or at the top. Moving opposite edges
    // by the same offset clears the box without changing the plot's size.
    e.left += measures.leftOffset;
    e.right += measures.leftOffset;
    e.top += measures.topOffset;
    e.bottom += measures.topOffset;
    context->clipLeft = ClampDeviceUnits(e.left);
    context->clipRight = ClampDeviceUnits(e.right);
    context->clipTop = ClampDeviceUnits(e.top);
    context->clipBottom = ClampDeviceUnits(e.bottom);
}

// Brings the stored legend up to date with the labels, writes it back, then measures it. The
// limits start as the whole drawing, so a box with nothing to show costs the plot no room. Labels,
// when given, must run from 0 to the limited count, since entry 0 is the title.
void LayoutGraphInfoBox(DrawContext* context, GraphRecord& graph, uint8_t kind, int32_t count,
                        const InfoBoxLabel* labels, int32_t& rightLimit, int32_t& bottomLimit, int32_t& leftOffset,
                        int32_t& topOffset)
{
    SelectInfoBoxFont(context, graph);
    rightLimit = context->drawingWidth;
    bottomLimit = context->drawingHeight;
    leftOffset = 0;
    topOffset = 0;
    const int32_t lh = GetTextLineHeight(context);
    const int32_t aw = GetAverageCharWidth(context);

    LegendSpec spec;
    ReadLegendSpec(graph, spec);
    const bool wasInitialised = spec.initialised != 0;
    // Defaults for a box not set up before: without a kind, a count and labels to list, it starts
    // in text mode.
    if (!wasInitialised) {
        spec.xFraction = kGraphMissingValue;
        spec.yFraction = kGraphMissingValue;
        spec.hash = 0;
        spec.textMode = !(kind != 0 && count != 0 && labels != nullptr);
        spec.selected = 0;
    }
    spec.symbolKind = kind <= kLegendMaximumSymbolKind ? kind : static_cast<uint8_t>(kInfoBoxNoSymbol);
    spec.reversed = count < 0;
    // Widened before the absolute value, since the lowest 32-bit integer has no positive
    // counterpart in 32 bits.
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(std::llabs(static_cast<int64_t>(count)),
                                                             kLegendMaximumEntries));
    spec.count = n;
    // The title is taken from the labels once; later label changes renew entries 1 to n and leave
    // it as stored.
    if (!wasInitialised && labels != nullptr)
        CopyStringTerminated(WideSpan(spec.entries[0]), WideView(labels[0], kInfoBoxLabelCapacity));
    uint32_t hash = 0;
    HashLegendLabels(n, labels, hash);
    if (hash != spec.hash) {
        if (n > 0 && labels != nullptr)
            for (int32_t i = 1; i <= n; ++i)
                CopyStringTerminated(WideSpan(spec.entries[i]), WideView(labels[i], kInfoBoxLabelCapacity));
        spec.hash = hash;
    }
    spec.initialised = 1;

    const WideView title(spec.entries[0], kLegendEntryCapacity);
    const bool hasTitle = title.length() > 0;
    if (spec.textMode != 0)
        spec.present = WideView(spec.freeText, kLegendFreeTextCapacity).length() > 0 || hasTitle;
    else
        spec.present = kind != 0 && n != 0 && labels != nullptr;
    // Stored ahead of the early return, so a hidden or empty box keeps its refreshed entries too.
    // That return leaves the context's info box size as it was.
    WriteLegendSpec(graph, spec);
    if (spec.present == 0 || spec.hidden != 0) {
        SelectGraphTextFont(context, graph);
        return;
    }

    int32_t width = 0, height = 0;
    int64_t content = MeasureText(context, title, width, height) + aw;
    int32_t rows = 0;
    int32_t symbolWidth = 0;
    if (spec.textMode != 0) {
        FixedString<kInfoBoxTextLineLength + 1> line;
        for (; GetInfoBoxTextLine(spec, rows, line); ++rows)
            content = std::max<int64_t>(content, MeasureText(context, line, width, height) + aw);
        // The gap of one character belongs between a symbol and its text; text mode has no
        // symbols, so it comes off again.
        content -= aw;
    } else {
        switch (kind) {
        case kInfoBoxLine:
        case kInfoBoxSeriesLine:
        case kInfoBoxSeriesLineWithMarker: symbolWidth = 4 * aw; break;
        case kInfoBoxBar: symbolWidth = lh; break;
        case kInfoBoxMarker:
        case kInfoBoxCategoryMarker: symbolWidth = DeviceUnits(GetMarkerExtent(context) + 0.5); break;
        case kInfoBoxLineWithMarkers:
        case kInfoBoxLineWithCategoryMarkers: symbolWidth = 7 * aw; break;
        default: break;
        }
        // Starts at 0 to take in the title, which has no symbol beside it. With aw 8, an entry 60
        // wide behind a line sample of 32 needs 60 + 8 + 32 = 100.
        for (int32_t i = 0; i <= n; ++i) {
            const WideView entry(spec.entries[i], kLegendEntryCapacity);
            content = std::max<int64_t>(content, MeasureText(context, entry, width, height) + aw +
                                                     (i > 0 ? symbolWidth : 0));
        }
        rows = n;
    }
    const int64_t margin = 3 * static_cast<int64_t>(aw);
    // A content of 100 with aw 8 makes the box 124 wide; docked on the right of a 1000-unit
    // drawing with its margin of 24, it leaves a right limit of 852.
    const int64_t boxWidth = content + 3 * static_cast<int64_t>(aw);
    // Three rows at lh 15 take 15 * 5 - 7 = 68 with a title and 15 * 4 - 7 = 53 without.
    const int64_t boxHeight = static_cast<int64_t>(lh) * (rows + (hasTitle ? 2 : 1)) - lh / 2;
    switch (spec.placement) {
    case kInfoBoxRight: rightLimit = ClampDeviceUnits(context->drawingWidth - boxWidth - margin); break;
    case kInfoBoxLeft:
        leftOffset = ClampDeviceUnits(boxWidth + margin);
        rightLimit = ClampDeviceUnits(context->drawingWidth - boxWidth - margin);
        break;
    case kInfoBoxTop:
        topOffset = ClampDeviceUnits(boxHeight + margin);
        bottomLimit = ClampDeviceUnits(context->drawingHeight - boxHeight - margin);
        break;
    case kInfoBoxBottom: bottomLimit = ClampDeviceUnits(context->drawingHeight - boxHeight - margin); break;
    // Any other placement reserves nothing, so the plot keeps the whole drawing.
    default: break;
    }
    context->infoBoxWidth = ClampDeviceUnits(boxWidth);
    context->infoBoxHeight = ClampDeviceUnits(boxHeight);
    context->infoBoxSymbolWidth = symbolWidth;
    SelectGraphTextFont(context, graph);
}
