/*
 * Paints the frame of a polar plot: circle, grid rings, crossing axes, radius labels, reference
 * lines and titles. The same steps run twice, first to compute and then to compute again and draw.
 * Each pass takes its rectangle from LayoutPlotArea, enlarges it if it is too small, derives
 * centre and radius from the X axis, and ends by storing the inset rectangle and one common scale
 * in the context. On a screen paint the view receives the frame's extents, and in the second pass
 * the scales and plot rectangle too.
 */
#include "app/graphs/polar_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "app/graphs/element_styles.h"
#include "app/graphs/graph_object_drawing.h"
#include "app/graphs/graph_window.h"
#include "app/graphs/lines.h"
#include "app/graphs/markers.h"
#include "app/graphs/plot_layout.h"
#include "app/graphs/rich_text.h"
#include "app/graphs/shapes.h"
#include "app/graphs/text_drawing.h"
#include "app/graphs/ticks.h"

namespace {

constexpr int32_t kCircleOutline = 20;
constexpr int32_t kRingStyleEntry = 33;
constexpr int32_t kRingWidthEntry = 34;
constexpr int32_t kRingColour = 32;
constexpr int32_t kAxisStyleEntry = 266;
constexpr int32_t kAxisWidthEntry = 267;
constexpr int32_t kAxisColour = -265;
constexpr int32_t kRadiusLabelColour = 247;
// Entry 1: the grid rings, and ticks close to the axis.
constexpr uint8_t kRingsBit = 1;
constexpr uint8_t kCloseTicksBit = 4;

int32_t Round(double value) { return DeviceUnits(value + 0.5); }

// Takes the bounds in either order and includes both, so a descending axis works as well.
bool Between(double v, double a, double b) { return (a <= v && v <= b) || (b <= v && v <= a); }

} // namespace

void PaintPolarFrame(int32_t graphType, DrawContext* context, GraphRecord& graph, GraphViewState* view,
                     FrameAxisSwitches xSwitches, FrameAxisSwitches ySwitches, const FrameLayoutArguments& layout)
{
    // Without a view, an all-zero one stands in for drawing the objects. Writes go through the
    // pointer and depend on the screen flag, which is false for a null view.
    GraphViewState scratch{};
    const GraphViewState& v = view != nullptr ? *view : scratch;
    const bool screen = context->outputKind == kOutputScreen && view != nullptr;
    const uint8_t flags = GraphStyleTable(graph)[1];
    const int32_t textSize = GetRecordInt32(graph, kTextSizeOffset);
    const int32_t rotation = GetRecordInt32(graph, kXLabelRotationOffset);
    const GraphAxisFields xAxis = ReadGraphAxis(graph, GraphAxis::X);
    const GraphAxisFields yAxis = ReadGraphAxis(graph, GraphAxis::Y);
    // The circle is measured on the X axis both ways.
    const double range = UsableAxisRange(xAxis.start, xAxis.end);
    const int32_t L = GetTextLineHeight(context);
    const int32_t W = GetAverageCharWidth(context);
    const int32_t ascent = GetTextAscent(context);

    FixedString<kLabelTextCapacity> title, xTitle, yTitle;
    GetRecordText(graph, kLabelText1Offset, kLabelTextCapacity, title);
    GetRecordText(graph, kLabelText2Offset, kLabelTextCapacity, xTitle);
    GetRecordText(graph, kLabelText3Offset, kLabelTextCapacity, yTitle);
    const int32_t titleLines = CountLabelTextLines(title);
    const int32_t xTitleLines = CountLabelTextLines(xTitle);
    const int32_t yTitleLines = CountLabelTextLines(yTitle);

    for (int32_t pass = 1; pass <= 2; ++pass) {
        const bool drawing = pass == 2;
        // This layer goes down before the frame, so circle, lines and text come out on top of it;
        // a hit-test run leaves it out.
        if (drawing && context->hitTestFlag == 0) DrawGraphObjectLayer(context, context->dc, graph, v, true);
        SetTextRotation(context, 0);

        std::unique_ptr<TickTableEntry[]> xTable, yTable;
        if (xSwitches.show) xTable = MakeFrameTickTable(xAxis, xSwitches.logarithmic);
        if (ySwitches.show) yTable = MakeFrameTickTable(yAxis, ySwitches.logarithmic);

        // Starts from zero in each pass, because the layout raises label widths and extra space
        // instead of setting them.
        PlotAreaMeasures measures{};
        LayoutPlotArea(graphType, context, graph, xSwitches.show, ySwitches.show, xTable.get(), yTable.get(),
                       layout.aspectMode, layout.aspectLength1, layout.aspectLength2, layout.infoBoxKind,
                       layout.infoBoxCount, layout.infoBoxLabels, titleLines, xTitleLines, yTitleLines,
                       layout.variant, measures);
        int64_t pl = context->clipLeft, pr = context->clipRight, pt = context->clipTop, pb = context->clipBottom;
        const int32_t A = measures.rightLimit;

        // Twice t stays free inside each edge: with A 540, t is 5 and the inset 10 units a side.
        int32_t t = std::max(2, A / 108);
        // As the polar plot has always had it: an inset of at most one unit.
        context->axisInset = (flags & kCloseTicksBit) != 0 ? std::min(1, A / 60) : 0;
        int64_t frameLeft = pl;
        int64_t frameBottom = pb;
        if (screen) {
            view->frameLeftExtent = ClampDeviceUnits(pl);
            view->frameBottomExtent = ClampDeviceUnits(pb);
        }
        // A plot under 40 units grows to 40, to the right here and downward below, even past the
        // layout's limits. With t cut to 2, 40 - 8 = 32 units remain for the scale.
        if (pr < pl + kSmallestPlot) {
            pr = pl + kSmallestPlot;
            t = 2;
        }
        if (pb < pt + kSmallestPlot) {
            pb = pt + kSmallestPlot;
            t = 2;
        }
        context->tickUnit = t;
        context->clipLeft = ClampDeviceUnits(pl);
        context->clipRight = ClampDeviceUnits(pr);
        context->clipTop = ClampDeviceUnits(pt);
        context->clipBottom = ClampDeviceUnits(pb);

        // The starting height moves up one line for each further title line, 30 units for three
        // lines at L 15.
        if (titleLines > 0 && drawing)
            DrawLabelText(context, kTextAlignCentre, textSize, ClampDeviceUnits(pl + (pr - pl) / 2),
                          ClampDeviceUnits(pt - L / 4 - static_cast<int64_t>(L) * (titleLines - 1)), title, kTitleColour);

        // Taking off 4 * t leaves the width between the insets, so this equals the scale stored in
        // the context at the end of the pass. A width of 420 with t 5 and range 20 gives 400 / 20
        // = 20.
        const double scale = static_cast<double>(pr - pl - 4 * t) / range;
        // Radius labels run along the horizontal axis, not under the circle: this line lies 2 * t
        // + L / 2 below the centre.
        context->tickLabelLine = ClampDeviceUnits(pb - DeviceUnits(0.5 - xAxis.start * scale) + L / 2);
        // The place of zero on the X axis gives the centre, equally far from the left and the
        // bottom. For -10 to 10 at scale 20 and t 5, P is 200 + 10 = 210, the middle of a 420-unit
        // width, and the radius is 200. An axis not symmetric about zero puts the centre off the
        // middle.
        const int64_t P = Round(scale * (0 - xAxis.start)) + 2 * t;
        const int64_t Q = Round(scale * (0 - xAxis.start)) + 2 * t;
        const int64_t cx = pl + P, cy = pb - Q;
        const int64_t radius = P - 2 * t;

        if (drawing) {
            SetElementPen(context, 0, kFrameWidthEntry);
            // With both backgrounds alike the circle is left unfilled, so objects drawn beneath it
            // stay visible.
            const bool filled = GraphStyleTable(graph)[kPlotBackground] != GraphStyleTable(graph)[kGraphBackground];
            DrawCircle(context, ClampDeviceUnits(cx), ClampDeviceUnits(cy), ClampDeviceUnits(radius), kCircleOutline, filled ? kPlotBackground : -1);
            if ((flags & kRingsBit) != 0 && xAxis.tickCount > 1 && IsUsableTickCount(xAxis.tickCount)) {
                SetElementPen(context, kRingStyleEntry, kRingWidthEntry);
                const int32_t lineWidth = GetDeviceLineWidth(context);
                for (int32_t i = 1; i <= xAxis.tickCount - 1; ++i) {
                    // Rings lie half a step apart, each drawn in by the pen's width: step 5 at
                    // scale 20 gives 50, 100 and 150 for i 2, 3 and 4. With five ticks the next
                    // would be 200, the outer circle already drawn.
                    const int64_t ring = Round(scale * (i - 1) * xAxis.step / 2) - lineWidth;
                    DrawCircle(context, ClampDeviceUnits(cx), ClampDeviceUnits(cy), ClampDeviceUnits(ring), kRingColour, -1);
                }
            }
            SetElementPen(context, kAxisStyleEntry, kAxisWidthEntry);
            DrawLine(context, ClampDeviceUnits(cx), ClampDeviceUnits(pb - 2 * t), ClampDeviceUnits(cx), ClampDeviceUnits(pt + 2 * t), kAxisColour);
            DrawLine(context, ClampDeviceUnits(pl + 2 * t), ClampDeviceUnits(cy), ClampDeviceUnits(pr - 2 * t), ClampDeviceUnits(cy), kAxisColour);
        }

        if (xSwitches.show && xTable) {
            const int64_t band = std::llabs(pr - pl);
            int32_t stride = 1;
            // Level labels take up their width along the axis, upright ones their ascent. Eleven
            // ticks 50 wide in a band of 420 give 550 / 420 + 1 = 2, so every second label is
            // printed. Slanted labels keep a stride of 1.
            if (rotation != kRotationSlant) {
                const int64_t w = rotation == 0 ? measures.widestXLabel : ascent;
                stride = band > 0 && w > 0 ? static_cast<int32_t>(std::min<int64_t>(xAxis.tickCount * w / band + 1,
                                                                                    INT32_MAX))
                                           : 1;
            }
            for (int32_t i = 1; i <= xAxis.tickCount; i += stride) {
                // The position comes from index and step, the text from the table. The absolute
                // value turns the left half into distances from the centre, so -10 reads 10.
                const int64_t x = pl + Round((i - 1) * xAxis.step * scale) + 2 * t;
                DrawTickLabel(drawing, kTickLabelXAxis, context, graph, kTextAlignCentre, ClampDeviceUnits(x),
                              context->tickLabelLine, xAxis.decimals, std::fabs(xTable[i].value), kRadiusLabelColour);
            }
        }
        frameBottom = pb + L + L / 4;
        if (screen) view->frameBottomExtent = ClampDeviceUnits(frameBottom);

        if (drawing && xSwitches.show)
            for (uint32_t slot = 0; slot < kReferenceValueSlots; ++slot) {
                double v = 0;
                // A slot without a position, or with one off the axis, is passed over. This v
                // hides the view reference of the same name.
                if (!ReferenceLinePosition(graph, kXReferenceValuesOffset + 8 * slot, xSwitches.logarithmic, v) ||
                    !Between(v, xAxis.start, xAxis.end))
                    continue;
                const int64_t x = pl + Round((v - xAxis.start) * scale) + 2 * t;
                SetElementPen(context, kReferenceStyleEntry, kReferenceWidthEntry);
                DrawLine(context, ClampDeviceUnits(x), ClampDeviceUnits(pb - 2 * t), ClampDeviceUnits(x), ClampDeviceUnits(pt + 2 * t + 1), kReferenceColour);
            }
        if (ySwitches.show) {
            // Height over the X range, since that range measures the circle both ways.
            const double yScale = static_cast<double>(pb - pt - 4 * t) / range;
            if (drawing)
                for (uint32_t slot = 0; slot < kReferenceValueSlots; ++slot) {
                    double v = 0;
                    if (!ReferenceLinePosition(graph, kYReferenceValuesOffset + 8 * slot, ySwitches.logarithmic, v) ||
                        !Between(v, yAxis.start, yAxis.end))
                        continue;
                    const int64_t y = pb - Round((v - yAxis.start) * yScale) - 2 * t;
                    SetElementPen(context, kReferenceStyleEntry, kReferenceWidthEntry);
                    DrawLine(context, ClampDeviceUnits(pl + 2 * t), ClampDeviceUnits(y), ClampDeviceUnits(pr - 2 * t), ClampDeviceUnits(y),
                             kReferenceColour);
                }
            frameLeft = pl;
            if (screen) view->frameLeftExtent = ClampDeviceUnits(pl);
        }

        if (xTitleLines > 0) {
            // With L 15 and no extra space the title starts 7 + 30 = 37 units below the plot; the
            // frame's bottom then moves to the title's last line.
            const int64_t y = pb + L / 2 + 2 * L + measures.extraSpace;
            if (drawing)
                DrawLabelText(context, kTextAlignCentre, textSize, ClampDeviceUnits((pl + pr) / 2), ClampDeviceUnits(y), xTitle,
                              kXTitleColour);
            frameBottom = y + static_cast<int64_t>(L) * (xTitleLines - 1);
        }
        SetTextRotation(context, kRotationUp);
        if (yTitleLines > 0) {
            // Each further line starts the title one line height more to the left, away from the
            // plot.
            const int64_t x = pl - W - measures.widestYLabel - static_cast<int64_t>(L) * (yTitleLines - 1);
            if (drawing)
                DrawLabelText(context, kTextAlignCentre, textSize, ClampDeviceUnits(x), ClampDeviceUnits((pt + pb) / 2), yTitle,
                              kYTitleColour);
            frameLeft = x - L;
        }
        // Text drawn after this would otherwise come out turned like the Y title.
        SetTextRotation(context, 0);

        // From here the rectangle excludes the inset, and the context's clip rectangle is narrowed
        // to match; the next pass gets a fresh one from the layout.
        pl += 2 * t;
        pr -= 2 * t;
        pt += 2 * t;
        pb -= 2 * t;
        context->clipLeft = ClampDeviceUnits(pl);
        context->clipRight = ClampDeviceUnits(pr);
        context->clipTop = ClampDeviceUnits(pt);
        context->clipBottom = ClampDeviceUnits(pb);
        context->xScale = static_cast<double>(pr - pl) / range;
        // One scale for both directions keeps equal radii equally long across and up.
        context->yScale = context->xScale;
        context->frameLeftExtent = ClampDeviceUnits(frameLeft);
        context->frameBottomExtent = ClampDeviceUnits(frameBottom);
        context->frameRightEdge = ClampDeviceUnits(pr);

        if (screen && drawing) {
            view->xScale = context->xScale;
            view->yScale = context->yScale;
            view->markerExtent = GetMarkerExtent(context);
            view->markerExtentInt = DeviceUnits(view->markerExtent);
            // Pens are selected here just to read their widths; the view gets at least 1 and 3
            // units, however thin the pens are.
            SetElementPen(context, 0, kFrameWidthEntry);
            view->frameLineWidth = std::max(1, GetDeviceLineWidth(context));
            SetElementPen(context, kReferenceStyleEntry, kReferenceWidthEntry);
            view->referenceLineWidth = std::max(3, GetDeviceLineWidth(context));
            view->plot = RECT{context->clipLeft, context->clipTop, context->clipRight, context->clipBottom};
        }
    }
}
