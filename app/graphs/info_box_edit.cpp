/*
 * Turns presses and drags on the painted info box into changes of the graph record. The hit test
 * works on the rectangle the last paint left in the view; a drag reads the same rectangle, shifts
 * it, and from where it lands derives placement, anchor and fractions, which go into the record as
 * bytes and doubles. Repainting follows one order throughout: write the record, discard the
 * window's cached picture, then invalidate, since a paint that ran earlier would show the old
 * state. Coordinates are widened to 64 bits for sums and clamped back to device units.
 */
#include "app/graphs/info_box_edit.h"

#include <algorithm>

#include "app/graphs/draw_context.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_undo.h"
#include "app/graphs/graph_window.h"
#include "app/graphs/info_box.h"
#include "platform/user.h"

namespace {

// Indices into the graph's style table, where 0 means no colour. info_box_sheet.h has the same two
// numbers under its own names, so change them together.
constexpr int32_t kBorderColourEntry = 26;
constexpr int32_t kFillColourEntry = 27;
// An edge is hit from this close (|distance| < 4).
constexpr int32_t kEdgeTolerance = 4;
// The selection marks reach this far beyond the box when invalidated.
constexpr int32_t kMarkReach = 20;
// A free box's old and new places are repainted this much wider.
constexpr int32_t kMoveReach = 5;
// The docking distance: 8 x max(2, box width / 108) beyond an edge.
constexpr int32_t kDockUnits = 8;
// The division truncates, so the step leaves its floor of 2 only from a box width of 324, where it
// becomes 3 and the distance 24. A box 100 wide docks beyond 16, one 540 wide beyond 40.
constexpr int32_t kDockDivisor = 108;
constexpr int32_t kLeastDockStep = 2;

// The service is optional: without it the interface counts as left-to-right.
bool RightToLeft()
{
    const GraphWindowServices& s = GetGraphWindowServices();
    return s.RightToLeftUi && s.RightToLeftUi();
}

// A rectangle of zero width or height still counts as painted; only an inverted one does not.
bool Painted(const RECT& r) { return r.left <= r.right && r.top <= r.bottom; }

RECT Widened(const RECT& r, int32_t by)
{
    return RECT{ClampDeviceUnits(int64_t(r.left) - by), ClampDeviceUnits(int64_t(r.top) - by),
                ClampDeviceUnits(int64_t(r.right) + by), ClampDeviceUnits(int64_t(r.bottom) + by)};
}

// Takes the rectangle by value because mirroring changes it; callers go on using their own
// unmirrored one.
void Invalidate(HWND window, RECT r, bool erase)
{
    MirrorClientRect(window, r);
    InvalidateRect(window, &r, erase ? TRUE : FALSE);
}

// Sent, not posted, so the cache is gone before the caller's next invalidation can lead to a
// paint.
void DiscardCache(HWND window) { SendMessageW(window, kDiscardCacheMessage, 1, 0); }

} // namespace

bool HitTestInfoBox(const GraphRecord& graph, const GraphViewState& layout, int32_t x, int32_t y, RECT& outRect)
{
    if (GetRecordByte(graph, kLegendPresentOffset) == 0 || GetRecordByte(graph, kLegendHiddenOffset) != 0) return false;
    const RECT& box = layout.hitRectangles[kHitInfoBox];
    if (!Painted(box)) return false;
    outRect = box;
    if (RightToLeft()) {
        // Example: box 100 to 200 and x = 120 give left = 240 - 200 = 40 and right = 140. The
        // right edge is rebuilt from the width, so the size stays the same unless clamping steps
        // in. The tests below still use the unreflected box.
        const int64_t width = int64_t(box.right) - box.left;
        outRect.left = ClampDeviceUnits(2 * int64_t(x) - box.right);
        outRect.right = ClampDeviceUnits(int64_t(outRect.left) + width);
    }
    // Compares both differences instead of taking an absolute value: distance 3 hits, distance 4
    // does not.
    const auto near = [](int64_t a, int64_t b) { return a - b < kEdgeTolerance && b - a < kEdgeTolerance; };
    const bool acrossX = x >= box.left && x <= box.right;
    const bool acrossY = y >= box.top && y <= box.bottom;
    // Each edge counts only along its own length, so a point diagonally outside a corner misses
    // even when it is near both edges.
    if ((near(y, box.top) || near(y, box.bottom)) && acrossX) return true;
    if ((near(x, box.left) || near(x, box.right)) && acrossY) return true;
    return acrossX && acrossY;
}

bool IsInfoBoxSelected(const GraphRecord& graph) { return GetRecordByte(graph, kLegendSelectedOffset) != 0; }

// The flag is written before the invalidation, which for a bordered box paints at once and must
// find the new value. Without a window only the record changes, and the answer is still true.
bool SetInfoBoxSelected(HWND window, GraphRecord& graph, const GraphViewState& layout, bool selected)
{
    if (IsInfoBoxSelected(graph) == selected) return false;
    SetRecordByte(graph, kLegendSelectedOffset, selected ? 1 : 0);
    if (window) {
        DiscardCache(window);
        InvalidateInfoBoxSelection(window, layout, graph);
    }
    return true;
}

void InvalidateInfoBoxSelection(HWND window, const GraphViewState& layout, const GraphRecord& graph)
{
    const RECT& box = layout.hitRectangles[kHitInfoBox];
    if (!window || !Painted(box)) return;
    // Without a border the dashed outline runs along the whole box.
    if (GraphStyleTable(graph)[kBorderColourEntry] == 0) {
        Invalidate(window, Widened(box, kMarkReach), false);
        return;
    }
    // Each corner is a rectangle of no size before widening: a corner at (100, 50) invalidates 80
    // to 120 by 30 to 70.
    const POINT corners[4] = {{box.left, box.top}, {box.right, box.top}, {box.left, box.bottom}, {box.right, box.bottom}};
    for (const POINT& c : corners) Invalidate(window, Widened(RECT{c.x, c.y, c.x, c.y}, kMarkReach), false);
    UpdateWindow(window);
}

// Mind the parameter order: both x values come first, then both y values. The work runs in three
// stages: the docking test against the plot edges, the anchor and fractions from the moved box,
// and the smallest repaint that covers the change.
bool MoveGraphInfoBox(HWND window, GraphUndoStack* undo, GraphRecord& graph, const GraphViewState& layout,
                      int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    const int64_t dx = int64_t(x1) - x0;
    const int64_t dy = int64_t(y1) - y0;
    // A click on the box is no move: nothing to undo, nothing changed.
    if (dx == 0 && dy == 0) return false;
    const RECT& stored = layout.hitRectangles[kHitInfoBox];
    if (!Painted(stored)) return false;
    // Pushed after the early exits and before the first write, so the snapshot holds the old
    // position and a refused move leaves no undo step.
    PushGraphUndo(undo, kUndoWholeRecord, nullptr, &graph);

    const RECT old = stored;
    const RECT box{ClampDeviceUnits(old.left + dx), ClampDeviceUnits(old.top + dy), ClampDeviceUnits(old.right + dx),
                   ClampDeviceUnits(old.bottom + dy)};
    const uint8_t oldPlacement = GetRecordByte(graph, kLegendPlacementOffset);
    const uint8_t* table = GraphStyleTable(graph);
    // A free box without fill or border shows only its text: the docking
    // test uses the text's extent, not the empty margins around it.
    RECT test = box;
    if (oldPlacement == kInfoBoxFree && table[kFillColourEntry] == 0 && table[kBorderColourEntry] == 0) {
        test.top += layout.textLineHeight / 2;
        test.bottom -= layout.textLineHeight / 2;
        test.left += layout.averageCharWidth;
        test.right -= 2 * layout.averageCharWidth;
    }
    const RECT& p = layout.plot;
    const int64_t d = kDockUnits * std::max<int64_t>(kLeastDockStep, (int64_t(old.right) - old.left) / kDockDivisor);
    const bool rightToLeft = RightToLeft();
    uint8_t placement = kInfoBoxFree;
    // The order decides for a box dragged out past a corner: top and bottom win over the sides. In
    // a right-to-left interface the side stored is the opposite of the one crossed.
    if (test.top < p.top - d) placement = kInfoBoxTop;
    else if (test.bottom > p.bottom + d) placement = kInfoBoxBottom;
    else if (test.left < p.left - d) placement = rightToLeft ? kInfoBoxRight : kInfoBoxLeft;
    else if (test.right > p.right + d) placement = rightToLeft ? kInfoBoxLeft : kInfoBoxRight;

    const int64_t cx = (int64_t(p.left) + p.right) / 2;
    const int64_t cy = (int64_t(p.top) + p.bottom) / 2;
    // The box is anchored on the side of the plot's centre it reaches further into; a tie goes to
    // the right and to the bottom.
    const bool left = cx - box.left > box.right - cx;
    const bool up = cy - box.top > box.bottom - cy;
    const uint8_t anchor = left ? (up ? kAnchorTopLeft : kAnchorBottomLeft) : (up ? kAnchorTopRight : kAnchorBottomRight);
    // A plot collapsed to nothing is taken as one pixel, as the objects'
    // coordinates take it.
    const double width = std::max<int64_t>(1, int64_t(p.right) - p.left);
    const double height = std::max<int64_t>(1, int64_t(p.bottom) - p.top);
    // The fraction runs from the plot edge on the anchor's side to the same edge of the box. In a
    // plot from 100 to 500, a box at 150 to 250 gives (150 - 100) / 400 = 0.125, and one at 380 to
    // 480 gives (480 - 500) / 400 = -0.05. Fractions are stored for a docked box too.
    const double xFraction = left ? (double(box.left) - p.left) / width : (double(box.right) - p.right) / width;
    const double yFraction = up ? (double(box.top) - p.top) / height : (double(box.bottom) - p.bottom) / height;
    SetRecordByte(graph, kLegendAnchorOffset, anchor);
    SetRecordDouble(graph, kLegendXFractionOffset, xFraction);
    SetRecordDouble(graph, kLegendYFractionOffset, yFraction);
    SetRecordByte(graph, kLegendPlacementOffset, placement);

    if (!window) return true;
    DiscardCache(window);
    if (placement != oldPlacement || rightToLeft) {
        // Docking or freeing the box lays the plot out anew.
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
        return true;
    }
    if (placement == kInfoBoxFree) {
        Invalidate(window, Widened(box, kMoveReach), true);
        Invalidate(window, Widened(old, kMoveReach), true);
    } else {
        // The box stays docked at the same side, so the strip from that side of the plot or frame
        // to the client edge is repainted. Right-to-left windows have returned above, which is why
        // no mirroring is done here.
        RECT client{};
        GetClientRect(window, &client);
        RECT beyond = client;
        switch (placement) {
        case kInfoBoxRight: beyond.left = p.right; break;
        case kInfoBoxLeft: beyond.right = layout.frameLeftExtent; break;
        case kInfoBoxTop: beyond.bottom = p.top; break;
        default: beyond.top = layout.frameBottomExtent; break;
        }
        InvalidateRect(window, &beyond, TRUE);
    }
    UpdateWindow(window);
    return true;
}
