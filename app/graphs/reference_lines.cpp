/*
 * Keeps a graph's reference lines, which are values stored in fixed slots of the graph record for
 * each axis, and converts between those values and plot pixels. Hit testing or adding a line
 * selects an axis and slot in one global, and the drag, drop, delete and set-value calls then act
 * on that selection, so a selecting call has to come first. A selected slot may still be empty:
 * that is a new line being pulled in from the margin, and dropping it stores its value. Changes to
 * the record push the whole record for undo beforehand. Where a window is given, the cached
 * picture is discarded and the strip around the line is repainted.
 */
#include "app/graphs/reference_lines.h"

#include <algorithm>
#include <cmath>

#include "app/formula/checked_math.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_undo.h"
#include "app/graphs/graph_window.h"
#include "platform/user.h"

namespace {

constexpr int32_t kHistogramGraphType = 10;
// A coordinate with this value means there is no point to use; AddReferenceLine then picks a
// default place in the plot.
constexpr int32_t kMissingPoint = 2147483647;
// A hit lies within a third of the line width, but never closer than this.
constexpr int32_t kLeastTolerance = 3;
// The margin beside the plot from which new lines are drawn: a 54th of the
// plot width, at least 2 pixels.
constexpr int32_t kMarginDivisor = 54;
constexpr int32_t kLeastMargin = 2;
// Decimals beyond the axis labels' that a value from a pixel keeps.
constexpr int32_t kLinearExtraDecimals = 2;
constexpr int32_t kLogarithmicExtraDecimals = 4;

// One selection for all graphs, not one for each. Slot -1 means none.
CurrentReferenceLine g_current{ReferenceAxis::X, -1};

// Slots are consecutive 8-byte doubles, so slot 3 lies 24 bytes after the start of its axis's
// block.
uint32_t SlotOffset(ReferenceAxis axis, int32_t slot)
{
    return (axis == ReferenceAxis::X ? kXReferenceValuesOffset : kYReferenceValuesOffset) +
           8u * static_cast<uint32_t>(slot);
}

double SlotValue(const GraphRecord& graph, ReferenceAxis axis, int32_t slot)
{
    return GetRecordDouble(graph, SlotOffset(axis, slot));
}

// An empty slot is marked by the missing value itself, with no separate flag or count. That value
// must therefore not be stored as a real position.
bool SlotSet(const GraphRecord& graph, ReferenceAxis axis, int32_t slot)
{
    return SlotValue(graph, axis, slot) != kGraphMissingValue;
}

// Removing a line leaves a gap that the next new line fills, so slot order says nothing about age
// or position. Returns -1 when the axis is full.
int32_t FirstEmptySlot(const GraphRecord& graph, ReferenceAxis axis)
{
    for (int32_t slot = 0; slot < static_cast<int32_t>(kReferenceValueSlots); ++slot)
        if (!SlotSet(graph, axis, slot)) return slot;
    return -1;
}

// Checks just that the slot number is in range. The slot itself may be empty, so callers that need
// an existing line ask SlotSet as well.
bool HasCurrent() { return g_current.slot >= 0 && g_current.slot < static_cast<int32_t>(kReferenceValueSlots); }

GraphAxis AxisOf(ReferenceAxis axis) { return axis == ReferenceAxis::X ? GraphAxis::X : GraphAxis::Y; }

// A plot 1080 pixels wide gives 20; one of 60 gives 1, which is raised to 2. The width also sets
// the margin above and below the plot.
int32_t MarginOf(const RECT& plot)
{
    return std::max(kLeastMargin, static_cast<int32_t>((int64_t(plot.right) - plot.left) / kMarginDivisor));
}

// Half the height of the strip a line occupies: the wider of the frame's
// and the reference line's pen, and a pixel for the smoothing.
int32_t StripHalfWidth(const GraphViewState& view)
{
    return std::max({view.frameLineWidth, view.referenceLineWidth, 1}) + 1;
}

// The strip of a line at the position, with the cached picture (which the
// frame painted the lines into) thrown away first.
void InvalidateStrip(HWND window, const GraphViewState& view, ReferenceAxis axis, int32_t position)
{
    if (!window) return;
    SendMessageW(window, kDiscardCacheMessage, 1, 0);
    // A half width of 3 around position 200 gives 197 to 204. The far edge of a rectangle is
    // exclusive, so pixels 197 to 203 are repainted, and the other edges get one more pixel for
    // the same reason.
    const int32_t w = StripHalfWidth(view);
    RECT strip = axis == ReferenceAxis::X
                     ? RECT{ClampDeviceUnits(int64_t(position) - w), view.plot.top, ClampDeviceUnits(int64_t(position) + w + 1),
                            view.plot.bottom + 1}
                     : RECT{view.plot.left, ClampDeviceUnits(int64_t(position) - w), view.plot.right + 1,
                            ClampDeviceUnits(int64_t(position) + w + 1)};
    MirrorClientRect(window, strip);
    InvalidateRect(window, &strip, FALSE);
}

// Must run before the record is changed, since it hands over the record as it stands. Without an
// undo stack the change simply goes unrecorded.
void Push(GraphUndoStack* undo, const GraphRecord& graph)
{
    if (undo) PushGraphUndo(undo, kUndoWholeRecord, nullptr, &graph);
}

// The value's offset from the axis start in pixels, as the frame draws it;
// false for a value a logarithmic axis cannot show.
bool ValueToOffset(const GraphRecord& graph, ReferenceAxis axis, double scale, double value, int32_t& offset)
{
    const GraphAxisFields fields = ReadGraphAxis(graph, AxisOf(axis));
    double v = value;
    if (fields.scaleKind == kScaleLogarithmic) {
        if (!(v > 0)) return false;
        v = std::log10(v);
    }
    // A logarithmic axis holds its start as a power of ten, which is why the logarithm is taken
    // first. With start 0 and 100 pixels to a decade, the value 100 gives 0.5 + 2 x 100 = 200.5
    // before the conversion. The offset is written even when the function then returns false, so
    // it must not be used in that case.
    offset = DeviceUnits(0.5 + (v - fields.start) * scale);
    return std::isfinite(v);
}

} // namespace

CurrentReferenceLine GetCurrentReferenceLine() { return g_current; }

void ClearCurrentReferenceLine() { g_current = CurrentReferenceLine{ReferenceAxis::X, -1}; }

// A histogram accepts vertical lines even when its X scale kind is not set.
bool VerticalReferenceLinesPossible(int32_t graphType, const GraphRecord& graph)
{
    return GetRecordInt32(graph, kXScaleKindOffset) != kScaleNotSet || graphType == kHistogramGraphType;
}

bool HorizontalReferenceLinesPossible(const GraphRecord& graph)
{
    return GetRecordInt32(graph, kYScaleKindOffset) != kScaleNotSet;
}

// The inverse of ValueToOffset, with rounding added. The output is written only on success, so a
// caller's earlier value survives a failure.
bool ReferencePixelToValue(const GraphRecord& graph, const GraphViewState& view, ReferenceAxis axis, int32_t pixel,
                           double& value)
{
    const GraphAxisFields fields = ReadGraphAxis(graph, AxisOf(axis));
    const double scale = axis == ReferenceAxis::X ? view.xScale : view.yScale;
    // A collapsed plot has no scale: its pixels stand for no value.
    if (!std::isfinite(scale) || scale <= 0) return false;
    // Y offsets are counted up from the bottom, because pixel rows grow downward. For X, pixel 150
    // with the plot's left at 50, a scale of 4 and a start of 10 gives 100 / 4 + 10 = 35.
    const double offset = axis == ReferenceAxis::X ? double(pixel) - view.plot.left : double(view.plot.bottom) - pixel;
    double v = offset / scale + fields.start;
    // The record's decimals are clamped before use. An axis showing 1 decimal keeps 3 for a linear
    // value and 5 for a logarithmic one.
    const int32_t decimals = std::clamp(fields.decimals, 0, kMaximumAxisDecimals);
    if (fields.scaleKind == kScaleLogarithmic) {
        // Beyond 10^308 no double holds the value.
        if (!(std::fabs(v) < 308)) return false;
        v = CheckedPower(10.0, v);
        v = RoundToDecimals(v, decimals + kLogarithmicExtraDecimals);
    } else {
        v = RoundToDecimals(v, decimals + kLinearExtraDecimals);
    }
    // The missing value would mark the slot as empty, so a pixel that happens to yield it is
    // refused.
    if (!std::isfinite(v) || v == kGraphMissingValue || v == -kGraphMissingValue) return false;
    value = v;
    return true;
}

bool AddReferenceLine(HWND window, GraphUndoStack* undo, GraphRecord& graph, const GraphViewState& view,
                      bool horizontal, int32_t x, int32_t y)
{
    const ReferenceAxis axis = horizontal ? ReferenceAxis::Y : ReferenceAxis::X;
    const int32_t slot = FirstEmptySlot(graph, axis);
    // With all slots of the axis taken nothing is changed, not even the selection.
    if (slot < 0) return false;
    const RECT& p = view.plot;
    int32_t position = 0;
    if (horizontal) {
        // Without a usable point the line goes a fifth of the way up: with top 100 and bottom 600
        // that is 500. The vertical case below goes a fifth in from the left edge.
        position = (y == kMissingPoint || y < p.top || y > p.bottom)
                       ? ClampDeviceUnits(int64_t(p.bottom) - (int64_t(p.bottom) - p.top) / 5)
                       : y;
    } else {
        position = (x == kMissingPoint || x < p.left || x > p.right)
                       ? ClampDeviceUnits(int64_t(p.left) + (int64_t(p.right) - p.left) / 5)
                       : x;
    }
    double value = 0;
    // Converted before anything is changed, so a failure leaves no undo step and keeps the earlier
    // selection.
    if (!ReferencePixelToValue(graph, view, axis, position, value)) return false;
    g_current = CurrentReferenceLine{axis, slot};
    Push(undo, graph);
    SetRecordDouble(graph, SlotOffset(axis, slot), value);
    InvalidateStrip(window, view, axis, position);
    if (window) UpdateWindow(window);
    return true;
}

// Finds what a click picks: an existing line, or a new one when the click lies in the margin
// beside the plot. On an existing line x or y is moved onto the line, so that a drag starts from
// its exact position. A new line gets an empty slot selected but nothing stored, and the value
// stays missing.
bool HitTestReferenceLine(int32_t graphType, const GraphRecord& graph, const RECT& plot, double xScale,
                          double yScale, int32_t lineWidth, int32_t& x, int32_t& y, RECT& outRect, double& value,
                          bool& isNew)
{
    value = kGraphMissingValue;
    isNew = false;
    if (GetRecordByte(graph, kNoInsertionOffset) != 0) return false;
    // A line width of 15 gives 5 pixels; a width of 6 would give 2 and is raised to 3.
    const int32_t tolerance = std::max(kLeastTolerance, lineWidth / 3);
    const int32_t m = MarginOf(plot);
    if (int64_t(x) < int64_t(plot.left) - m || int64_t(x) > int64_t(plot.right) + m ||
        int64_t(y) < int64_t(plot.top) - m || int64_t(y) > int64_t(plot.bottom) + m)
        return false;
    // The refusals above come before this, so they leave the earlier selection standing. From here
    // on a miss means nothing is selected.
    ClearCurrentReferenceLine();
    const bool vertical = VerticalReferenceLinesPossible(graphType, graph);
    const bool horizontal = HorizontalReferenceLinesPossible(graph);

    // The side margins are tested first, so in a corner a vertical line wins where both kinds are
    // possible. If its slots are full the search ends there and does not try a horizontal one.
    if ((x < plot.left || x > plot.right) && vertical) {
        const int32_t slot = FirstEmptySlot(graph, ReferenceAxis::X);
        if (slot < 0) return false;
        g_current = CurrentReferenceLine{ReferenceAxis::X, slot};
        // A rectangle of no width that stands for the line. Users of it must widen it before
        // invalidating, as DeleteReferenceLine does.
        outRect = RECT{x, plot.top, x, plot.bottom};
        isNew = true;
        return true;
    }
    if ((y < plot.top || y > plot.bottom) && horizontal) {
        const int32_t slot = FirstEmptySlot(graph, ReferenceAxis::Y);
        if (slot < 0) return false;
        g_current = CurrentReferenceLine{ReferenceAxis::Y, slot};
        outRect = RECT{plot.left, y, plot.right, y};
        isNew = true;
        return true;
    }
    // Vertical lines are tried before horizontal ones, and lower slots before higher ones. At a
    // crossing, or where lines overlap, the first within tolerance is taken and not the nearest.
    if (vertical) {
        for (int32_t slot = 0; slot < static_cast<int32_t>(kReferenceValueSlots); ++slot) {
            if (!SlotSet(graph, ReferenceAxis::X, slot)) continue;
            const double v = SlotValue(graph, ReferenceAxis::X, slot);
            int32_t p = 0;
            if (!ValueToOffset(graph, ReferenceAxis::X, xScale, v, p)) continue;
            // With the plot's left at 50 and a line offset of 100, a click at x = 152 is 2 pixels
            // away and hits; x then becomes 150.
            if (std::llabs(int64_t(p) - (int64_t(x) - plot.left)) > tolerance) continue;
            value = v;
            x = ClampDeviceUnits(int64_t(plot.left) + p);
            g_current = CurrentReferenceLine{ReferenceAxis::X, slot};
            outRect = RECT{x, plot.top, x, plot.bottom};
            return true;
        }
    }
    if (horizontal) {
        for (int32_t slot = 0; slot < static_cast<int32_t>(kReferenceValueSlots); ++slot) {
            if (!SlotSet(graph, ReferenceAxis::Y, slot)) continue;
            const double v = SlotValue(graph, ReferenceAxis::Y, slot);
            int32_t p = 0;
            if (!ValueToOffset(graph, ReferenceAxis::Y, yScale, v, p)) continue;
            if (std::llabs(int64_t(p) - (int64_t(plot.bottom) - y)) > tolerance) continue;
            value = v;
            y = ClampDeviceUnits(int64_t(plot.bottom) - p);
            g_current = CurrentReferenceLine{ReferenceAxis::Y, slot};
            outRect = RECT{plot.left, y, plot.right, y};
            return true;
        }
    }
    return false;
}

// Called with the selected line's current drag rectangle. True means the drag goes on, with the
// rectangle stretched over the full plot so that movement along the line has no effect. False ends
// it, and removed tells whether a stored line was erased on the way.
bool DragReferenceLine(HWND window, GraphUndoStack* undo, GraphRecord& graph, const GraphViewState& view,
                       int32_t startX, int32_t startY, RECT& dragRectangle, bool& removed)
{
    removed = false;
    if (!HasCurrent()) return false;
    const RECT& p = view.plot;
    const int32_t m = MarginOf(p);
    bool out = false;
    if (g_current.axis == ReferenceAxis::X) {
        const int64_t l = dragRectangle.left, r = dragRectangle.right;
        // Being beyond the margin is not enough: the edge must also lie farther out than the start
        // point, so a drag that began out there is not cancelled before it has moved outward.
        out = (l < int64_t(p.left) - m && l < startX) || (r > int64_t(p.right) + m && r > startX);
        if (!out) {
            dragRectangle.top = p.top;
            dragRectangle.bottom = p.bottom;
            return true;
        }
    } else {
        out = int64_t(dragRectangle.top) < int64_t(p.top) - m || int64_t(dragRectangle.bottom) > int64_t(p.bottom) + m;
        if (!out) {
            dragRectangle.left = p.left;
            dragRectangle.right = p.right;
            return true;
        }
    }
    // A new line pulled back out has nothing stored, so it ends without an undo step or a repaint.
    if (SlotSet(graph, g_current.axis, g_current.slot)) {
        Push(undo, graph);
        SetRecordDouble(graph, SlotOffset(g_current.axis, g_current.slot), kGraphMissingValue);
        // The strip is the one at the start point, since the picture still shows the line where it
        // was picked up.
        InvalidateStrip(window, view, g_current.axis, g_current.axis == ReferenceAxis::X ? startX : startY);
        removed = true;
    }
    return false;
}

// A drop inside the plot stores the value at the end pixel, for a new line as for a moved one. A
// drop outside erases a stored line, because the value stays missing, and does nothing for a new
// one.
bool DropReferenceLine(HWND window, GraphUndoStack* undo, GraphRecord& graph, const GraphViewState& view,
                       int32_t startX, int32_t endX, int32_t startY, int32_t endY)
{
    if (!HasCurrent()) return false;
    const ReferenceAxis axis = g_current.axis;
    const RECT& p = view.plot;
    const bool vertical = axis == ReferenceAxis::X;
    const int32_t start = vertical ? startX : startY;
    const int32_t end = vertical ? endX : endY;
    const bool inside = vertical ? (end >= p.left && end <= p.right) : (end >= p.top && end <= p.bottom);
    const bool wasSet = SlotSet(graph, axis, g_current.slot);
    double value = kGraphMissingValue;
    if (inside) {
        // A line put down where it was picked up keeps its value: the pixel
        // would give it back only rounded.
        if (wasSet && end == start) return false;
        // A pixel that stands for no value leaves the stored line as it was, with no undo step.
        if (!ReferencePixelToValue(graph, view, axis, end, value)) return false;
    }
    if (!wasSet && value == kGraphMissingValue) return false;
    Push(undo, graph);
    // Two strips are needed, one to wipe the line at its old place and one to show it at the new.
    // They are merely marked here; UpdateWindow paints after the new value is in the record.
    InvalidateStrip(window, view, axis, start);
    SetRecordDouble(graph, SlotOffset(axis, g_current.slot), value);
    InvalidateStrip(window, view, axis, end);
    if (window) UpdateWindow(window);
    return true;
}

bool DeleteReferenceLine(HWND window, GraphUndoStack* undo, GraphRecord& graph, const GraphViewState& view,
                         const RECT& lineRectangle)
{
    if (!HasCurrent() || !SlotSet(graph, g_current.axis, g_current.slot)) return false;
    Push(undo, graph);
    SetRecordDouble(graph, SlotOffset(g_current.axis, g_current.slot), kGraphMissingValue);
    if (window) {
        SendMessageW(window, kDiscardCacheMessage, 1, 0);
        const int32_t w = StripHalfWidth(view);
        RECT r = lineRectangle;
        // Widened only across the line, since the rectangle from the hit test has no extent there
        // and an empty rectangle would repaint nothing.
        if (g_current.axis == ReferenceAxis::X) {
            r.left = ClampDeviceUnits(int64_t(r.left) - w);
            r.right = ClampDeviceUnits(int64_t(r.right) + w + 1);
        } else {
            r.top = ClampDeviceUnits(int64_t(r.top) - w);
            r.bottom = ClampDeviceUnits(int64_t(r.bottom) + w + 1);
        }
        MirrorClientRect(window, r);
        InvalidateRect(window, &r, FALSE);
        UpdateWindow(window);
    }
    return true;
}

// Takes no window and marks nothing for repainting, which is left to the caller. True means that a
// line was selected, also when the value was refused and the slot emptied.
bool SetReferenceLineValue(GraphUndoStack* undo, GraphRecord& graph, double value)
{
    if (!HasCurrent()) return false;
    Push(undo, graph);
    const GraphAxisFields fields = ReadGraphAxis(graph, AxisOf(g_current.axis));
    // Ordered by size because an axis may run from high to low.
    double low = std::min(fields.start, fields.end);
    double high = std::max(fields.start, fields.end);
    if (fields.scaleKind == kScaleLogarithmic) {
        // The limits of a logarithmic axis are powers of ten: 0 and 3 become 1 and 1000, which can
        // be compared with the plain value.
        low = std::pow(10.0, low);
        high = std::pow(10.0, high);
    }
    // A value that is no number, or lies off the axis, cannot be shown: the
    // line goes.
    const bool onAxis = std::isfinite(value) && value >= low && value <= high;
    SetRecordDouble(graph, SlotOffset(g_current.axis, g_current.slot), onAxis ? value : kGraphMissingValue);
    return true;
}

// The missing value comes back both when nothing is selected and when the selected slot is still
// empty, so the result does not tell these apart.
double CurrentReferenceLineValue(const GraphRecord& graph)
{
    if (!HasCurrent()) return kGraphMissingValue;
    return SlotValue(graph, g_current.axis, g_current.slot);
}
