/*
 * Turns a graph record into a painted frame and leaves the context ready for the data that goes
 * inside it. Each pass rebuilds the tick tables, has the layout fix the plot rectangle in the
 * context's clip fields, and then works outwards and inwards from that rectangle with 64-bit
 * positions that are clamped when handed on. The context is both input and output: its clip bottom
 * carries a request on entry, holds the frame rectangle while the frame is drawn, and ends as the
 * bottom of the data area. Ticks, labels and reference lines of an axis share one mapping, so a
 * change to that mapping moves them together. The two helpers outside the unnamed namespace hold
 * the rules for unusable tick tables and reference values.
 */
#include "app/graphs/xy_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "app/graphs/axis_scale.h"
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

// Style entries and colour codes of the frame's elements.
constexpr int32_t kFrameLine = 20;
constexpr int32_t kGridStyleEntry = 33;
constexpr int32_t kGridWidthEntry = 34;
constexpr int32_t kGridColour = -32;
constexpr int32_t kMajorTickWidthEntry = 242;
constexpr int32_t kMajorTickColour = -13;
constexpr int32_t kMinorTickWidthEntry = 241;
constexpr int32_t kMinorTickColour = -240;
constexpr int32_t kYTickLabelColour = 248;

// A reversed Y label this close to 0 shows 0.
constexpr double kReversedZero = 2e-15;
// Upper bound for the minor tick code read from the record; the lower bound is 0, so the divisor
// code + 1 stays between 1 and 10.
constexpr int32_t kMostMinorTicks = 9;

// Rounds a position by adding a half before the conversion: 2.4 gives 2 and 2.5 gives 3.
int32_t Round(double value) { return DeviceUnits(value + 0.5); }

// Accepts the bounds in either order, ends included, so an axis whose start lies above its end
// works too. NaN fails both comparisons.
bool Between(double v, double a, double b) { return (a <= v && v <= b) || (b <= v && v <= a); }

// Extends the rectangle to cover the given edges and never shrinks it. LONG is named explicitly
// because its type differs from int32_t and std::min could not deduce one common type.
void Grow(RECT& r, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    r.left = std::min<LONG>(r.left, left);
    r.top = std::min<LONG>(r.top, top);
    r.right = std::max<LONG>(r.right, right);
    r.bottom = std::max<LONG>(r.bottom, bottom);
}

// Only crossed edges count as empty; a rectangle of zero width or height does not.
bool IsEmpty(const RECT& r) { return r.left > r.right || r.top > r.bottom; }

// The line counts are kept beside the texts because both passes need them for layout. A count of 0
// is how the painter recognises an absent title.
struct Titles {
    FixedString<kLabelTextCapacity> graph, x, y;
    int32_t graphLines, xLines, yLines;
};

// The second and third texts are the axis titles, except in a data comparison graph, where the
// painter uses them as the two category labels.
void ReadTitles(const GraphRecord& record, Titles& titles)
{
    GetRecordText(record, kLabelText1Offset, kLabelTextCapacity, titles.graph);
    GetRecordText(record, kLabelText2Offset, kLabelTextCapacity, titles.x);
    GetRecordText(record, kLabelText3Offset, kLabelTextCapacity, titles.y);
    titles.graphLines = CountLabelTextLines(titles.graph);
    titles.xLines = CountLabelTextLines(titles.x);
    titles.yLines = CountLabelTextLines(titles.y);
}

// Hands back the result of the measuring call; the separate width and height it also fills are
// dropped here.
int32_t LabelWidth(DrawContext* context, int32_t textSize, WideView text)
{
    int32_t width = 0, height = 0;
    return MeasureLabelText(context, textSize, text, width, height);
}

// The widest of the forest plot's row labels, plus a character.
int32_t WidestRowLabel(DrawContext* context, const FrameLayoutArguments& layout)
{
    int32_t widest = 0;
    if (layout.infoBoxLabels == nullptr) return 0;
    const int32_t w = GetAverageCharWidth(context);
    // The count is the last index, not the number of labels: a count of 4 reads five labels, 0 to
    // 4. A negative count reads none and gives 0.
    for (int32_t i = 0; i <= layout.infoBoxCount; ++i) {
        int32_t width = 0, height = 0;
        MeasureText(context, WideView(layout.infoBoxLabels[i], kInfoBoxLabelCapacity), width, height);
        widest = std::max(widest, width + w);
    }
    return widest;
}

// Every k-th label of count along a band of the length: k = count x size /
// |length| + 1, every label where the band or the size gives nothing to
// divide by.
int32_t LabelStride(int32_t count, int32_t size, int32_t length)
{
    // Widened before taking the absolute value, because the smallest 32-bit number has no positive
    // counterpart in 32 bits.
    const int64_t band = std::llabs(static_cast<int64_t>(length));
    if (band <= 0 || size <= 0) return 1;
    // For 20 labels of 50 units on a band of 400 this gives 1000 / 400 + 1 = 3, so every third
    // label is shown. The product is formed in 64 bits and the result capped to fit the return
    // type.
    return static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(count) * size / band + 1, INT32_MAX));
}

} // namespace

std::unique_ptr<TickTableEntry[]> MakeFrameTickTable(const GraphAxisFields& axis, bool logarithmic)
{
    if (!IsUsableTickCount(axis.tickCount)) return nullptr;
    // The painter reads entries 1 to tickCount, which is why one more than the count is allocated.
    // The nothrow form turns lack of memory into a null pointer instead of an exception in the
    // middle of a paint.
    std::unique_ptr<TickTableEntry[]> table(new (std::nothrow) TickTableEntry[axis.tickCount + 1]);
    // A table that could not be built is freed here, so callers have a single failure to test for:
    // a null pointer.
    if (table && !BuildTickTable(table.get(), logarithmic, axis.start, axis.step, axis.tickCount, axis.decimals))
        table.reset();
    return table;
}

// The value is written before it is checked, so the caller may use it only when the result is
// true.
bool ReferenceLinePosition(const GraphRecord& graph, uint32_t offset, bool logarithmic, double& value)
{
    value = GetRecordDouble(graph, offset);
    // The empty-slot marker is tested before the logarithm is taken; afterwards it could no longer
    // be recognised.
    if (value == kGraphMissingValue || !std::isfinite(value)) return false;
    if (logarithmic) {
        // Zero and negative values have no logarithm. A value of 1000 passes and becomes 3.
        if (!(value > 0)) return false;
        value = std::log10(value);
    }
    return true;
}

void PaintGraphFrame(int32_t graphType, DrawContext* context, GraphRecord& graph, GraphViewState* view,
                     FrameAxisSwitches xSwitches, FrameAxisSwitches ySwitches, const FrameLayoutArguments& layout)
{
    // Without a view, the hit rectangles go into this local state and vanish with it, so the code
    // below can write to v without testing for null.
    GraphViewState scratch{};
    GraphViewState& v = view != nullptr ? *view : scratch;
    const bool screen = context->outputKind == kOutputScreen && view != nullptr;
    // Saved because the painter overwrites the clip bottom in the first pass, and the second must
    // start from the caller's value.
    const int32_t entryBottom = context->clipBottom;
    const uint8_t frameFlags = GraphStyleTable(graph)[1];
    const bool gridAllowed = (frameFlags & kFrameGridLinesBit) != 0;
    const bool openAxes = (frameFlags & kFrameOpenAxesBit) != 0;
    const bool inset = (frameFlags & kFrameInsetBit) != 0;
    const bool rightToLeft = IsAxisRightToLeft();
    const bool forest = IsForestPlot(graphType);
    const bool dataComparison = graphType == kDataComparisonGraphType;
    const int32_t textSize = GetRecordInt32(graph, kTextSizeOffset);
    const int32_t rotation = GetRecordInt32(graph, kXLabelRotationOffset);
    const GraphAxisFields xAxis = ReadGraphAxis(graph, GraphAxis::X);
    const GraphAxisFields yAxis = ReadGraphAxis(graph, GraphAxis::Y);
    // These ranges are divisors for the scales below, so they must come from the widening function
    // and not straight from end minus start.
    const double xRange = UsableAxisRange(xAxis.start, xAxis.end);
    const double yRange = UsableAxisRange(yAxis.start, yAxis.end);
    const int32_t xMinor = std::clamp(xAxis.minorTickCode, 0, kMostMinorTicks);
    const int32_t yMinor = std::clamp(yAxis.minorTickCode, 0, kMostMinorTicks);
    // Line height and average character width are the units for nearly all spacing around the
    // plot, so the margins follow the font.
    const int32_t L = GetTextLineHeight(context);
    const int32_t W = GetAverageCharWidth(context);
    const int32_t widestRows = forest ? WidestRowLabel(context, layout) : 0;

    Titles titles;
    ReadTitles(graph, titles);

    // Both passes run the same arithmetic; only drawing differs. A value that later code needs
    // must therefore be computed outside the drawing conditions.
    for (int32_t pass = 1; pass <= 2; ++pass) {
        const bool drawing = pass == 2;
        // The first pass left the bottom of the data area here and its own axis inset. Both are
        // put back so that the layout gets the same input in each pass.
        context->clipBottom = entryBottom;
        context->axisInset = 0;
        ClearHitRectangles(v);
        // Drawn before the rest of the frame, so the frame paints over it. At this point the
        // context still has the scales and frame edges stored by the first pass.
        if (drawing && context->hitTestFlag == 0) DrawGraphObjectLayer(context, context->dc, graph, v, true);

        // Graph type 220 wants whole lines under its X title; the others
        // extra room below the labels.
        int32_t extraXTitleLines = 0;
        int32_t extraRoom = entryBottom;
        if (graphType == kKaplanMeierGraphType) {
            // An entry value of 45 with a line height of 15 asks for three more lines. The test
            // avoids dividing by a line height of 0.
            extraXTitleLines = L > 0 ? entryBottom / L : 0;
            extraRoom = 0;
        }

        std::unique_ptr<TickTableEntry[]> xTable, yTable;
        if (xSwitches.show) xTable = MakeFrameTickTable(xAxis, xSwitches.logarithmic);
        if (ySwitches.show) {
            yTable = MakeFrameTickTable(yAxis, ySwitches.logarithmic);
            // Only the label values are reversed. Tick positions come from the index and the step,
            // so the marks stay where they are.
            if (yTable && GetRecordByte(graph, kYAxisReversedOffset) != 0)
                for (int32_t i = 1; i <= yAxis.tickCount; ++i) {
                    // On an axis that ends at 10, the tick for 2 is labelled 8. Subtraction can
                    // leave a tiny remainder, such as 0.3 - 3 x 0.1, which would print as a stray
                    // number instead of 0.
                    double r = yAxis.end - yTable[i].value;
                    if (std::fabs(r) < kReversedZero) r = 0;
                    yTable[i].value = r;
                }
        }

        PlotAreaMeasures measures{};
        // These two members go into the layout as requests. The forest plots start with the width
        // of their row labels, the others with 0.
        measures.widestYLabel = widestRows;
        measures.extraSpace = extraRoom;
        LayoutPlotArea(graphType, context, graph, xSwitches.show, ySwitches.show, xTable.get(), yTable.get(),
                       layout.aspectMode, layout.aspectLength1, layout.aspectLength2, layout.infoBoxKind,
                       layout.infoBoxCount, layout.infoBoxLabels, titles.graphLines,
                       titles.xLines + extraXTitleLines, titles.yLines, layout.variant, measures);
        // The layout's rectangle is taken from the clip fields and carried in 64 bits, so that
        // adding margins to extreme positions cannot overflow before they are clamped.
        int64_t l = context->clipLeft, r = context->clipRight, t = context->clipTop, b = context->clipBottom;
        if (rightToLeft) {
            // Mirrors the plot within the drawing: with a width of 1000, edges 150 and 900 become
            // 100 and 850. The temporary is needed because r changes before l is set.
            const int64_t mirroredLeft = context->drawingWidth - r;
            r = context->drawingWidth - l;
            l = mirroredLeft;
        }
        const int32_t widestY = measures.widestYLabel;

        // The tick unit: major ticks are about 2u long and minor ticks u. A right limit of 1080
        // gives 10, and small drawings keep at least 2.
        int32_t u = std::max(2, measures.rightLimit / 108);
        // Extra distance between the axis lines and the data, used only with the inset frame and
        // when the record asks for it. A right limit of 1080 gives 18.
        const int32_t o =
            inset && GetRecordByte(graph, kAxisOffsetOffset) != 0 ? std::max(1, measures.rightLimit / 60) : 0;
        context->axisInset = o;

        // L0, T0, R0 and B0 are the box that is drawn, while l, t, r and b stay the outer plot
        // rectangle. They differ only for the inset frame.
        int64_t L0 = l, T0 = t, R0 = r, B0 = b;
        int64_t frameLeft = rightToLeft ? r - L : l;
        int64_t frameBottom = b;
        if (forest) frameLeft -= widestY;
        if (screen) {
            v.frameLeftExtent = ClampDeviceUnits(l);
            v.frameBottomExtent = ClampDeviceUnits(b);
        }
        // Moving the box in by 2u leaves a gap in which the ticks stand outside it. Without the
        // inset, box and plot edge coincide and the ticks point inwards.
        if (inset) {
            L0 += 2 * u;
            T0 += 2 * u;
            R0 -= 2 * u;
            B0 -= 2 * u;
        }
        // A rectangle that is too narrow, or even crossed, is widened to the right. The tick unit
        // falls to 2 so that the margins of 2u on both sides take little of the small width. The
        // height is treated alike below.
        if (r < l + kSmallestPlot) {
            r = l + kSmallestPlot;
            R0 = L0 + kSmallestPlot;
            u = 2;
        }
        if (b < t + kSmallestPlot) {
            b = t + kSmallestPlot;
            B0 = T0 + kSmallestPlot;
            u = 2;
        }
        // Stored only after the corrections above, so that code reading it later sees the same
        // unit as the frame.
        context->tickUnit = u;
        // The primitives clip to the plot rectangle while the frame draws.
        context->clipLeft = ClampDeviceUnits(l);
        context->clipRight = ClampDeviceUnits(r);
        context->clipTop = ClampDeviceUnits(t);
        context->clipBottom = ClampDeviceUnits(b);

        // Filled only when it would differ from the graph's own background, and only for a closed
        // box.
        if (drawing && !openAxes && GraphStyleTable(graph)[kPlotBackground] != GraphStyleTable(graph)[kGraphBackground])
            DrawRectangle(context, ClampDeviceUnits(L0), ClampDeviceUnits(T0), ClampDeviceUnits(R0), ClampDeviceUnits(B0), kPlotBackground, -1);

        // The graph title.
        if (titles.graphLines > 0) {
            const int32_t w = LabelWidth(context, textSize, titles.graph);
            if (dataComparison) {
                // The title stands upright left of the axis. Further lines run to the right, so
                // the start moves one line height left for each of them: 32 units for three lines
                // of 16.
                const int64_t x = l - (W + widestY) - L / 2 - static_cast<int64_t>(L) * (titles.graphLines - 1);
                const int64_t y = (t + b) / 2;
                frameLeft = x - L;
                // Covers at least the height of the plot, so a short title is still easy to hit.
                v.hitRectangles[kHitGraphTitle] =
                    RECT{L / 4, ClampDeviceUnits(std::min<int64_t>(t, y - w / 2)), ClampDeviceUnits(L / 2 + int64_t(L) * titles.graphLines),
                         ClampDeviceUnits(std::max<int64_t>(b, y + w / 2))};
                if (drawing) {
                    SetTextRotation(context, kRotationUp);
                    DrawLabelText(context, kTextAlignCentre, textSize, ClampDeviceUnits(x), ClampDeviceUnits(y), titles.graph,
                                  kYTitleColour);
                    // The rotation is state of the context and would otherwise apply to the tick
                    // labels drawn next.
                    SetTextRotation(context, 0);
                }
            } else {
                const int64_t x = (l + r) / 2;
                // The last line ends a quarter line above the plot. With L = 16 and two lines, y
                // is t - 20 and the second line stands at t - 4, which is also the bottom of the
                // hit rectangle.
                const int64_t y = t - L / 4 - static_cast<int64_t>(L) * (titles.graphLines - 1);
                v.hitRectangles[kHitGraphTitle] = RECT{ClampDeviceUnits(x - w / 2 - W), ClampDeviceUnits(y - L), ClampDeviceUnits(x + w / 2 + W),
                                                       ClampDeviceUnits(y - L + int64_t(L) * titles.graphLines)};
                if (drawing)
                    DrawLabelText(context, kTextAlignCentre, textSize, ClampDeviceUnits(x), ClampDeviceUnits(y), titles.graph,
                                  kTitleColour);
            }
        }

        // The line on which the X tick labels stand, kept in the context too. The category labels
        // of a data comparison use the same line.
        const int64_t baseline = b + L + L / 4;
        context->tickLabelLine = ClampDeviceUnits(baseline);
        const int64_t anchorX = rightToLeft ? r + W / 2 : l - W / 2;
        // The plot rectangle less the axis offset. Both axis mappings start from these edges, and
        // the data area is derived from them at the end.
        const int64_t lo = l + o, ro = r - o, to = t + o, bo = b - o;

        // A histogram in class mode centres each class between two ticks.
        int64_t c = 0;
        if (graphType == kHistogramGraphType && layout.aspectMode == kAspectEqualSteps) {
            // One class or none: the one class spans the whole axis.
            c = xAxis.tickCount > 1 ? Round(static_cast<double>(ro - lo - 4 * u) / (xAxis.tickCount - 1))
                                    : ro - lo - 4 * u;
        }

        // The X axis.
        const double sx = static_cast<double>(ro - lo - 4 * u - c) / xRange;
        c /= 2;
        // Takes an offset from the axis start, not an axis value. It reads c by reference, so it
        // works with the halved margin.
        auto xAt = [&](double offset) { return lo + Round(offset * sx) + 2 * u + c; };
        if (xSwitches.show && xTable) {
            const int32_t count = xAxis.tickCount;
            const bool grid = xSwitches.gridLines && gridAllowed;
            for (int32_t i = 1; i <= count; ++i) {
                int64_t x = xAt((i - 1) * xAxis.step);
                // In the inset layout the first and last tick are tied to the box, so neither
                // rounding nor a last step that misses the axis end can shift them against it. The
                // label loop repeats this to keep the labels under their ticks.
                if (inset && i == 1) x = L0 + o + c;
                if (inset && i == count) x = R0 - o;
                if (!drawing) continue;
                // Leaves out grid lines that would run along the sides of the box. With an axis
                // offset they lie clear of it, and with open axes the last one has no closed box
                // to coincide with.
                const bool skipGrid = inset && o == 0 && (i == 1 || (i == count && !openAxes));
                if (grid && !skipGrid) {
                    SetElementPen(context, kGridStyleEntry, kGridWidthEntry);
                    DrawLine(context, ClampDeviceUnits(x), ClampDeviceUnits(b - 2 * u + 1), ClampDeviceUnits(x), ClampDeviceUnits(t + 1 + (inset ? 2 * u : 0)),
                             kGridColour);
                }
                // The pen must be chosen again for each tick, since the grid line before it and
                // the minor ticks after it set their own.
                SetElementPen(context, 0, kMajorTickWidthEntry);
                DrawLine(context, ClampDeviceUnits(x), ClampDeviceUnits(b - 1), ClampDeviceUnits(x), ClampDeviceUnits(b - 2 * u + (inset ? 0 : u / 3)),
                         kMajorTickColour);
                // Minor ticks fill the space up to the next major tick, so the last one has none.
                // Axes of 100 units or less are too short for them.
                if (i < count && ro - lo > 100) {
                    const int32_t minors = xSwitches.logarithmic ? 8 : xMinor;
                    for (int32_t j = 1; j <= minors; ++j) {
                        // On a logarithmic axis the eight ticks stand for 2 to 9 times the major
                        // value, at 0.301 to 0.954 of the step. On a linear axis a step of 10 with
                        // four minor ticks puts them at 2, 4, 6 and 8.
                        const double at = xSwitches.logarithmic ? (i - 1) * xAxis.step + std::log10(j + 1.0) * xAxis.step
                                                                : (i - 1) * xAxis.step + j * xAxis.step / (xMinor + 1);
                        const int64_t xm = xAt(at);
                        SetElementPen(context, 0, kMinorTickWidthEntry);
                        DrawLine(context, ClampDeviceUnits(xm), ClampDeviceUnits(inset ? B0 : b - 1), ClampDeviceUnits(xm), ClampDeviceUnits(b - u),
                                 kMinorTickColour);
                        // Logarithmic axes get a grid line at the minor ticks as well; linear axes
                        // only at the major ones.
                        if (xSwitches.logarithmic && grid) {
                            SetElementPen(context, kGridStyleEntry, kGridWidthEntry);
                            DrawLine(context, ClampDeviceUnits(xm), ClampDeviceUnits(inset ? B0 - 1 : b - u - 1), ClampDeviceUnits(xm),
                                     ClampDeviceUnits(to + 1), kGridColour);
                        }
                    }
                }
            }
            // The labels, thinned so that none overlap.
            if (!(graphType == kControlChartGraphType && layout.variant > 0)) {
                // Horizontal labels take up their width along the axis, while turned ones need
                // only about the text height. Slanted labels are not thinned at all.
                const int32_t stride =
                    rotation == kRotationSlant
                        ? 1
                        : LabelStride(count, rotation == 0 ? measures.widestXLabel : GetTextAscent(context),
                                      ClampDeviceUnits(ro - lo));
                // The clickable band starts as a strip under the axis and is then grown by each
                // label shown, so long labels at the ends stay inside it.
                RECT band{ClampDeviceUnits(lo), ClampDeviceUnits(bo + 4 * L / 5 - (inset ? 0 : L / 4 + u)), ClampDeviceUnits(ro), ClampDeviceUnits(baseline)};
                FixedString<kTickLabelBuffer> text;
                for (int32_t i = 1; i <= count; i += stride) {
                    int64_t x = xAt((i - 1) * xAxis.step);
                    if (inset && i == 1) x = L0 + o + c;
                    if (inset && i == count) x = R0 - o;
                    // This call has no context and only fills the text. The width must be known in
                    // both passes, before anything is drawn.
                    FormatTickLabel(false, kTickLabelXAxis, nullptr, graph, kTextAlignCentre, 0, 0, xAxis.decimals,
                                    xTable[i].value, 0, text, xTable[i].exponent);
                    int32_t w = 0, h = 0;
                    MeasureLabelText(context, textSize, text, w, h);
                    // A horizontal label is centred on its tick. For a turned one the band is
                    // grown by the full text width both to the left and downwards, which covers
                    // the slanted and the upright case alike.
                    if (rotation == 0)
                        Grow(band, ClampDeviceUnits(x - w / 2), ClampDeviceUnits(baseline - h), ClampDeviceUnits(x + w / 2), ClampDeviceUnits(baseline));
                    else
                        Grow(band, ClampDeviceUnits(x - w), ClampDeviceUnits(baseline - h), ClampDeviceUnits(x + h), ClampDeviceUnits(baseline + w));
                    if (drawing)
                        FormatTickLabel(true, kTickLabelXAxis, context, graph, kTextAlignCentre, ClampDeviceUnits(x),
                                        ClampDeviceUnits(baseline), xAxis.decimals, xTable[i].value, kXTickLabelElement, text,
                                        xTable[i].exponent);
                }
                band.left -= W / 2;
                band.right += W / 2;
                v.hitRectangles[kHitXTickBand] = band;
            }
        }
        // This depends on the switch alone and not on the tick table, so an axis without ticks
        // still gets its frame bottom and reference lines.
        if (xSwitches.show) {
            frameBottom = bo + L + L / 4;
            if (screen) v.frameBottomExtent = ClampDeviceUnits(frameBottom);
            if (drawing)
                for (uint32_t slot = 0; slot < kReferenceValueSlots; ++slot) {
                    double value = 0;
                    // The value is compared in the form the helper returns, so on a logarithmic
                    // axis the start and end are logarithms too. Values outside the axis are
                    // skipped, not moved to its edge.
                    if (!ReferenceLinePosition(graph, kXReferenceValuesOffset + 8 * slot, xSwitches.logarithmic, value) ||
                        !Between(value, xAxis.start, xAxis.end))
                        continue;
                    const int64_t x = lo + Round((value - xAxis.start) * sx) + 2 * u;
                    SetElementPen(context, kReferenceStyleEntry, kReferenceWidthEntry);
                    DrawLine(context, ClampDeviceUnits(x), ClampDeviceUnits(bo - 2 * u), ClampDeviceUnits(x), ClampDeviceUnits(to + 1 + 2 * u),
                             kReferenceColour);
                }
        }

        // The Y axis.
        const double sy = static_cast<double>(bo - to - 4 * u) / yRange;
        // Device positions grow downwards, so offsets are subtracted from the bottom. With bo =
        // 500, u = 5 and a scale of 4, an offset of 25 lies at 500 - 100 - 10 = 390.
        auto yAt = [&](double offset) { return bo - Round(offset * sy) - 2 * u; };
        if (ySwitches.show && yTable) {
            const int32_t count = yAxis.tickCount;
            const bool grid = ySwitches.gridLines && gridAllowed;
            // Y labels are stacked, so their height decides how many fit, not their width.
            const int32_t stride = LabelStride(count, GetTextAscent(context), ClampDeviceUnits(bo - to));
            int32_t widest = 0;
            for (int32_t i = count; i >= 1; --i) {
                int64_t y = yAt((i - 1) * yAxis.step);
                // Puts the lowest tick on the bottom line of the inset box, which is drawn one
                // unit above B0. With an axis offset the tick is measured up from the box by that
                // offset instead.
                if (inset && i == 1) y = o != 0 ? B0 - o + 1 : B0 - 1;
                if (drawing) {
                    const bool skipGrid = inset && o == 0 && (i == 1 || (i == count && !openAxes));
                    if (grid && !skipGrid) {
                        const int64_t x2 = rightToLeft ? r - 2 * u + 1 : inset ? r - 2 * u - 1 : r - 1;
                        SetElementPen(context, kGridStyleEntry, kGridWidthEntry);
                        DrawLine(context, ClampDeviceUnits(l + 2 * u - 1), ClampDeviceUnits(y), ClampDeviceUnits(x2), ClampDeviceUnits(y), kGridColour);
                    }
                    SetElementPen(context, 0, kMajorTickWidthEntry);
                    // A right-to-left axis stands at the right edge, so its ticks are the mirror
                    // image of those at the left.
                    if (rightToLeft)
                        DrawLine(context, ClampDeviceUnits(inset ? r - 2 : r - 1), ClampDeviceUnits(y), ClampDeviceUnits(r - 2 * u), ClampDeviceUnits(y),
                                 kMajorTickColour);
                    else
                        DrawLine(context, ClampDeviceUnits(l), ClampDeviceUnits(y), ClampDeviceUnits(l + 2 * u - (inset ? 0 : 1)), ClampDeviceUnits(y),
                                 kMajorTickColour);
                    if (i < count && bo - to > 80) {
                        const int32_t minors = ySwitches.logarithmic ? 8 : yMinor;
                        for (int32_t j = 1; j <= minors; ++j) {
                            const double at = ySwitches.logarithmic
                                                  ? (i - 1) * yAxis.step + std::log10(j + 1.0) * yAxis.step
                                                  : (i - 1) * yAxis.step + j * yAxis.step / (yMinor + 1);
                            const int64_t ym = yAt(at);
                            SetElementPen(context, 0, kMinorTickWidthEntry);
                            if (rightToLeft)
                                DrawLine(context, ClampDeviceUnits(inset ? R0 : r - u), ClampDeviceUnits(ym), ClampDeviceUnits(inset ? R0 + u : r),
                                         ClampDeviceUnits(ym), kMinorTickColour);
                            else
                                DrawLine(context, ClampDeviceUnits(inset ? L0 : l), ClampDeviceUnits(ym), ClampDeviceUnits(l + u), ClampDeviceUnits(ym),
                                         kMinorTickColour);
                            if (ySwitches.logarithmic && grid) {
                                SetElementPen(context, kGridStyleEntry, kGridWidthEntry);
                                DrawLine(context, ClampDeviceUnits(inset ? L0 + 1 : l + u + 1), ClampDeviceUnits(ym), ClampDeviceUnits(ro - 1),
                                         ClampDeviceUnits(ym), kGridColour);
                            }
                        }
                    }
                }
                // Thinning drops labels only; the tick marks above have been drawn by now.
                // Counting from the first tick keeps the lowest one labelled: a stride of 3 shows
                // 1, 4, 7 and so on.
                if ((i - 1) % stride != 0) continue;
                const int32_t alignment = rightToLeft ? kTextAlignLeft : kTextAlignRight;
                // Runs in both passes because its result gives the label width; the first argument
                // decides whether it draws. Half a line is added to y to centre the text on its
                // tick.
                const int32_t w = DrawTickLabel(drawing, kTickLabelYAxis, context, graph, alignment, ClampDeviceUnits(anchorX),
                                                ClampDeviceUnits(y + L / 2), yAxis.decimals, yTable[i].value,
                                                kYTickLabelColour);
                widest = std::max(widest, w);
            }
            // The band lies on the side where the labels stand and is as wide as the widest label
            // shown, so it can only be set after the loop.
            v.hitRectangles[kHitYTickBand] =
                rightToLeft ? RECT{ClampDeviceUnits(anchorX), ClampDeviceUnits(to), ClampDeviceUnits(anchorX + widest), ClampDeviceUnits(bo)}
                            : RECT{ClampDeviceUnits(anchorX - widest), ClampDeviceUnits(to), ClampDeviceUnits(anchorX), ClampDeviceUnits(bo)};
            frameLeft = lo - widest;
            if (screen) v.frameLeftExtent = ClampDeviceUnits(frameLeft);
        }
        if (ySwitches.show && drawing)
            for (uint32_t slot = 0; slot < kReferenceValueSlots; ++slot) {
                double value = 0;
                if (!ReferenceLinePosition(graph, kYReferenceValuesOffset + 8 * slot, ySwitches.logarithmic, value) ||
                    !Between(value, yAxis.start, yAxis.end))
                    continue;
                // The mapping wants the distance from the axis start, and the helper has already
                // turned the value into a logarithm where needed.
                const int64_t y = yAt(value - yAxis.start);
                SetElementPen(context, kReferenceStyleEntry, kReferenceWidthEntry);
                DrawLine(context, ClampDeviceUnits(lo + 2 * u), ClampDeviceUnits(y), ClampDeviceUnits(ro - 2 * u), ClampDeviceUnits(y), kReferenceColour);
            }

        // The frame: a box, or the two open axis lines.
        if (drawing) {
            SetElementPen(context, 0, kFrameWidthEntry);
            if (openAxes) {
                // Half the pen width lengthens the horizontal line at both ends, so that two
                // separate thick lines meet without a notch in the corner.
                const int32_t h = GetDeviceLineWidth(context) / 2;
                const int64_t axisX = rightToLeft ? R0 : L0;
                const int64_t top = inset ? T0 - u : T0;
                const int64_t farEnd = rightToLeft ? L0 : (inset ? R0 + u : R0);
                // In a metafile the two axes are one connected path, from the top through the
                // corner to the far end, so the corner is a join and not two line ends.
                if (context->outputKind == kOutputWmf || context->outputKind == kOutputEmf) {
                    POINT corner[3] = {{ClampDeviceUnits(axisX), ClampDeviceUnits(top)},
                                       {ClampDeviceUnits(axisX), ClampDeviceUnits(B0 - 1)},
                                       {ClampDeviceUnits(farEnd), ClampDeviceUnits(B0 - 1)}};
                    DrawPolyline(context, corner, -3, kFrameLine);
                } else {
                    DrawLine(context, ClampDeviceUnits(axisX), ClampDeviceUnits(top), ClampDeviceUnits(axisX), ClampDeviceUnits(B0 - 1), -kFrameLine);
                    DrawLine(context, ClampDeviceUnits(L0 - h), ClampDeviceUnits(B0 - 1),
                             ClampDeviceUnits((inset && !rightToLeft ? R0 + u : R0) + h), ClampDeviceUnits(B0 - 1), -kFrameLine);
                }
            } else {
                DrawRectangle(context, ClampDeviceUnits(L0), ClampDeviceUnits(T0), ClampDeviceUnits(R0), ClampDeviceUnits(B0), -1, kFrameLine);
            }
        }
        if (graphType == kClusteredMultipleVariablesGraphType ||
            (graphType == kMultipleVariablesGraphType && layout.variant > 1))
            frameBottom += L;

        if (!dataComparison) {
            // The X-axis title.
            int64_t x = (lo + ro) / 2;
            // Two and a half line heights below the plot, past the tick labels, plus any extra
            // space from the layout. The cases that follow move the title up by one line.
            int64_t y = b + L / 2 + 2 * L + measures.extraSpace;
            if ((graphType == kBoxWhiskerGraphType && xAxis.scaleKind == kScaleNotSet) ||
                (graphType == kFrequencyChartGraphType && layout.variant == 2) ||
                (graphType == kMultipleVariablesGraphType && layout.variant == 1))
                y -= L;
            if (titles.xLines > 0) {
                const int32_t w = LabelWidth(context, textSize, titles.x);
                if (drawing)
                    DrawLabelText(context, kTextAlignCentre, textSize, ClampDeviceUnits(x), ClampDeviceUnits(y), titles.x, kXTitleColour);
                // Reduces to y plus one line height for each line after the first, which is where
                // the last line of the title stands.
                frameBottom = y + static_cast<int64_t>(L) * (titles.xLines + 1) - 2 * L;
                v.hitRectangles[kHitXAxisTitle] =
                    RECT{ClampDeviceUnits(std::min<int64_t>(lo, x - w / 2)), ClampDeviceUnits(y - L), ClampDeviceUnits(std::max<int64_t>(ro, x + w / 2)),
                         ClampDeviceUnits(y - L + int64_t(L) * titles.xLines)};
            } else {
                // Without a title a narrow strip is still recorded, so the place where it would
                // stand can be clicked.
                v.hitRectangles[kHitXAxisTitle] =
                    RECT{ClampDeviceUnits(lo), ClampDeviceUnits(y - 2 * L + 2 * L / 3), ClampDeviceUnits(ro), ClampDeviceUnits(y - 2 * L + 5 * L / 4)};
            }

            // The Y-axis title, upright along the axis.
            const int32_t lines = titles.yLines;
            // Clears the widest tick label and one character. At the left, a title of several
            // lines starts further out because its lines run towards the axis.
            x = rightToLeft ? ro + W + widestY + L / 2 + L
                            : l - (W + widestY) - L / 2 - static_cast<int64_t>(L) * (lines - 1);
            y = (to + bo) / 2;
            frameLeft = rightToLeft ? x - 2 * L + W : x;
            // A width of 0 makes the hit rectangle below fall back to the full height of the axis.
            const int32_t w = titles.yLines > 0 ? LabelWidth(context, textSize, titles.y) : 0;
            SetTextRotation(context, kRotationUp);
            if (titles.yLines > 0) {
                if (drawing)
                    DrawLabelText(context, kTextAlignCentre, textSize, ClampDeviceUnits(x), ClampDeviceUnits(y), titles.y, kYTitleColour);
                frameLeft = x - L;
            }
            RECT hit{ClampDeviceUnits(x - L), ClampDeviceUnits(std::min<int64_t>(to, y - w / 2)),
                     ClampDeviceUnits(x + static_cast<int64_t>(L) * (lines - 1)), ClampDeviceUnits(std::max<int64_t>(bo, y + w / 2))};
            // With no lines, both sides of the rectangle lie at x - L. This opens it to three
            // quarters of a line: 4 + 8 = 12 units for L = 16.
            if (titles.yLines == 0) {
                hit.left -= L / 4;
                hit.right += L / 2;
            }
            v.hitRectangles[kHitYAxisTitle] = hit;
            // Undone whether or not a title was drawn, as it was set before that test.
            SetTextRotation(context, 0);
        } else if (rightToLeft) {
            frameLeft = ro + widestY;
        }

        // The inner data area and its scales.
        const int64_t ld = lo + 2 * u, td = to + 2 * u, rd = ro - 2 * u, bd = bo - 2 * u;
        context->clipLeft = ClampDeviceUnits(ld);
        context->clipTop = ClampDeviceUnits(td);
        context->clipRight = ClampDeviceUnits(rd);
        context->clipBottom = ClampDeviceUnits(bd);
        // Equals the scale used for the ticks except in a histogram in class mode, where the ticks
        // gave up one class width. The Y scale has no such difference.
        context->xScale = static_cast<double>(rd - ld) / xRange;
        context->yScale = static_cast<double>(bd - td) / yRange;
        int64_t frameRight = rd;
        // Room to the right of the data area that counts as part of the frame for these graph
        // types.
        if (graphType == kDotDiagramGraphType) frameRight += 14 * W;
        if (graphType == kControlChartGraphType) frameRight += 8 * W;

        if (dataComparison) {
            // The two titles stand as category labels under the X axis.
            const int64_t x1 = ld + 2 * (rd - ld) / 7;
            const int64_t x2 = rd - 2 * (rd - ld) / 7;
            if (drawing) {
                DrawRichLabel(context, graph, view, ClampDeviceUnits(x1), ClampDeviceUnits(baseline), titles.x);
                DrawXAxisTick(context, graph, ClampDeviceUnits(x1));
                DrawRichLabel(context, graph, view, ClampDeviceUnits(x2), ClampDeviceUnits(baseline), titles.y);
                DrawXAxisTick(context, graph, ClampDeviceUnits(x2));
            }
            int32_t w = 0, h1 = 0, h2 = 0;
            // Measured in both passes, since the frame bottom has to be right even when nothing is
            // drawn. Only the heights are used.
            MeasureLabelText(context, textSize, titles.x, w, h1);
            MeasureLabelText(context, textSize, titles.y, w, h2);
            // The first line already stands on the baseline, so only the height beyond one line
            // pushes the frame down.
            frameBottom = std::max<int64_t>(frameBottom, baseline + std::max(h1, h2) - L);
        }

        context->frameLeftExtent = ClampDeviceUnits(frameLeft);
        context->frameBottomExtent = ClampDeviceUnits(frameBottom);
        context->frameRightEdge = ClampDeviceUnits(frameRight);

        // The view is filled only after the second pass has finished its positions, and only for
        // the screen, so printing or exporting leaves these values alone.
        if (screen && drawing) {
            v.xScale = context->xScale;
            v.yScale = context->yScale;
            v.markerExtent = GetMarkerExtent(context);
            v.markerExtentInt = DeviceUnits(v.markerExtent);
            // The pen is set here only so that its device width can be read; nothing is drawn.
            // Each width must be read before the next pen replaces it.
            SetElementPen(context, 0, kFrameWidthEntry);
            v.frameLineWidth = std::max(1, GetDeviceLineWidth(context));
            SetElementPen(context, kReferenceStyleEntry, kReferenceWidthEntry);
            // At least 3 units, against 1 for the frame line.
            v.referenceLineWidth = std::max(3, GetDeviceLineWidth(context));
            v.plot = RECT{context->clipLeft, context->clipTop, context->clipRight, context->clipBottom};
            RECT& title = v.hitRectangles[kHitGraphTitle];
            if (dataComparison) {
                // A missing title still gets a strip beside the axis that can be clicked.
                if (IsEmpty(title)) title = RECT{L / 2, context->clipTop, L, context->clipBottom};
            } else {
                // An unchanged top means that no title was laid out. The rectangle then takes the
                // space above the plot, ending a quarter line before it.
                if (title.top == kEmptyHitLow) {
                    title.top = L / 4;
                    title.bottom = ClampDeviceUnits(td - 2 * u - L / 4);
                }
                // Makes the title's rectangle at least as wide as the data area, so a short title
                // can be hit anywhere above the plot.
                title.left = std::min<LONG>(title.left, context->clipLeft);
                title.right = std::max<LONG>(title.right, context->clipRight);
            }
        }
    }
}
