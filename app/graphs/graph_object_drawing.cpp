/*
 * Lays out, paints, hit-tests and edits the lines, range bars, brackets, ellipses and text boxes
 * laid over a graph. An object keeps two points in graph coordinates, which are turned into device
 * points whenever it is laid out or drawn. A screen drawing or layout writes the device rectangle
 * and the text box back into the object, and later hit tests, drags and invalidations read them,
 * so those need a layout first. The objects sit in one live list shared by the windows, and the
 * walks here pick theirs by owner. Edits push the old state for undo before they change an object,
 * while creation pushes the finished one.
 */
#include "app/graphs/graph_object_drawing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/graphs/colour_schemes.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/gdiplus_output.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_fonts.h"
#include "app/graphs/line_ends.h"
#include "app/graphs/lines.h"
#include "app/graphs/rich_text.h"
#include "app/graphs/shapes.h"
#include "platform/user.h"

namespace {

constexpr int32_t kBackgroundCode = 7;
constexpr int32_t kHandleRadius = 3;
// Half the side of the square repainted round a handle; it must stay above kHandleRadius, or the
// rim of a handle would be left behind.
constexpr int32_t kHandleSquareHalf = 4;
constexpr int32_t kBoldWeight = 700;
constexpr int32_t kNormalWeight = 400;

// The object the off-screen line and range-bar procedures draw: set just
// before each off-screen drawing, read only by it.
const GraphObject* g_current = nullptr;

const GraphWindowServices& Services() { return GetGraphWindowServices(); }

// The callback may be unset, which counts as left to right.
bool RightToLeft() { return Services().RightToLeftUi && Services().RightToLeftUi(); }

void Grow(RECT& r, int32_t by)
{
    r.left -= by;
    r.top -= by;
    r.right += by;
    r.bottom += by;
}

void Shift(RECT& r, int32_t dx, int32_t dy)
{
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

RECT Ordered(const RECT& r)
{
    // Object rectangles may hold their two points in either order, so {30, 5, 10, 20} comes out as
    // {10, 5, 30, 20}.
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
}

int32_t GraphTextSize(HWND window)
{
    const GraphWindowState* state = GetGraphWindowState(window);
    // A window without graph state, or a state without a graph, gets the default size.
    return state && state->graph ? GetRecordInt32(*state->graph, kTextSizeOffset) : kDefaultGraphTextSize;
}

// What an object paints reaches past its bounds by up to its pen width
// (drawn centred on the outline) and the anti-aliasing beside it: the
// invalidated area takes that in, so no stale pixel stays behind.
void InvalidateBounds(HWND window, const RECT& bounds, int32_t lineWidth)
{
    // Ordering comes first because growing a reversed rectangle would shrink it. The slack runs
    // from 4 to 259 pixels, as the width is clamped to 0 to 255.
    RECT r = Ordered(bounds);
    const int32_t slack = 4 + std::clamp(lineWidth, 0, 255);
    Grow(r, slack);
    InvalidateRect(window, &r, TRUE);
}

// The fields stand in the order in which GraphToDevice and DeviceToGraph take them, not in that of
// a RECT, and the structure is filled by position: reordering them would swap edges without a
// compile error.
struct Plot {
    int32_t left, right, bottom, top;
};

Plot ScreenPlot(const GraphViewState& view) { return Plot{view.plot.left, view.plot.right, view.plot.bottom, view.plot.top}; }

// An object's device points lie within a quarter of the device coordinate
// range: far off any drawing still, and with room for every sum, margin
// and text offset its layout adds to them.
constexpr int32_t kObjectPointLimit = kDeviceCoordinateLimit / 4;

// The points keep their stored order, so x1 may lie right of x2 and y1 below y2. Callers that need
// a proper rectangle order it themselves; lines and brackets depend on the order.
void DevicePoints(const GraphRecord& graph, const Plot& p, const GraphObject& o, int32_t& x1, int32_t& y1, int32_t& x2,
                  int32_t& y2)
{
    GraphToDevice(graph, p.left, p.right, p.bottom, p.top, o.x1, o.y1, x1, y1);
    GraphToDevice(graph, p.left, p.right, p.bottom, p.top, o.x2, o.y2, x2, y2);
    for (int32_t* v : {&x1, &y1, &x2, &y2}) *v = std::clamp(*v, -kObjectPointLimit, kObjectPointLimit);
}

// Style table entries are bytes, so only the low eight bits survive: 256 becomes 0 and -1 becomes
// 255.
uint8_t Low(int32_t v) { return static_cast<uint8_t>(v & 0xFF); }

void DrawHandle(DrawContext* context, int32_t x, int32_t y)
{
    DrawCircleGdiplus(context->graphics, x, y, kHandleRadius, 1, 1, RGB(0, 0, 0), RGB(255, 255, 255));
}

// The right and bottom of a RECT lie one past its last pixel, so those handles are centred one
// pixel further in. The box must be ordered, or the correction would go outwards.
void DrawCornerHandles(DrawContext* context, const RECT& box)
{
    DrawHandle(context, box.left, box.top);
    DrawHandle(context, box.right - 1, box.top);
    DrawHandle(context, box.left, box.bottom - 1);
    DrawHandle(context, box.right - 1, box.bottom - 1);
}

// Whether the rectangle reaches into the drawing (or the few pixels round
// it that a pen or a handle may still paint into).
bool MeetsDrawing(const DrawContext* c, const RECT& r)
{
    constexpr int32_t kReach = 64;
    // A box touching the margin counts as meeting the drawing: with a reach of 64, one whose right
    // edge is at -64 still does, one at -65 does not.
    const RECT o = Ordered(r);
    return o.right >= -kReach && o.bottom >= -kReach && o.left <= c->drawingWidth + kReach &&
           o.top <= c->drawingHeight + kReach;
}

// The drawing state an object changes on a context it shares with the
// graph, put back once the object is drawn.
struct SavedDrawingState {
    LOGFONTW font;
    int32_t sizeCode;
    int32_t rotation;
    int32_t startArrow;
    int32_t endArrow;
};

SavedDrawingState Save(const DrawContext* c)
{
    return SavedDrawingState{c->fontDescription, c->fontSizeCode, c->rotation, c->startArrow, c->endArrow};
}

void Restore(DrawContext* c, const SavedDrawingState& s)
{
    // The font is rebuilt only if the object changed its description, size or rotation, which
    // spares the work for lines and range bars. The style table is not put back: the drawing
    // routines set the object entries they use from the object first.
    const bool fontChanged = std::memcmp(&c->fontDescription, &s.font, sizeof(LOGFONTW)) != 0 ||
                             c->fontSizeCode != s.sizeCode || c->rotation != s.rotation;
    c->startArrow = s.startArrow;
    c->endArrow = s.endArrow;
    if (!fontChanged) return;
    c->fontDescription = s.font;
    c->rotation = s.rotation;
    // The saved size code and rotation are handed over so that the rebuilt font matches what the
    // graph was using before the object.
    RecreateDrawFont(c, s.sizeCode, s.rotation);
}

// Entries 152 and 153 hold a colour index + 1: 0 is none (-1), else the
// entry becomes the index and its code is drawn.
int32_t ColourOrNone(DrawContext* c, int32_t code)
{
    uint8_t& entry = c->styleTable[code];
    if (entry == 0) return -1;
    // The entry is changed in place, so 5 becomes 4. A second call without setting the entry again
    // would shift the colour once more; DrawTextObject therefore fills both entries anew before it
    // calls this.
    entry = static_cast<uint8_t>(entry - 1);
    return code;
}

void SetLineEntries(DrawContext* c, const GraphObject& o)
{
    // Lines and range bars use the stored outline colour as the index itself, without the offset
    // by one that ColourOrNone takes off for text objects.
    c->styleTable[kObjectOutlineCode] = Low(o.outlineColour);
    c->styleTable[kObjectWidthCode] = Low(o.lineWidth);
    c->styleTable[kObjectStyleCode] = Low(o.lineStyle);
}

// The values carry the text pointer, its length, alignment, size code, and the anchor's x and y,
// as LabelInkBox packs them. The text must outlive the off-screen call, as only its address is
// passed.
void DrawLabelInk(DrawContext* context, const intptr_t (&values)[8], int32_t code)
{
    DrawLabelText(context, static_cast<int32_t>(values[2]), static_cast<int32_t>(values[3]),
                  static_cast<int32_t>(values[4]), static_cast<int32_t>(values[5]),
                  WideView(reinterpret_cast<const WCHAR*>(values[0]), static_cast<uint32_t>(values[1])), code);
}

// The ink box of the label at (x, y), as GetLabelInkBox gives it, found on
// a bitmap only as large as the label can reach from its anchor at any
// rotation and alignment, not one of the whole drawing: every object's
// layout takes one, so their cost is what drawing many objects costs.
RECT LabelInkBox(DrawContext* c, int32_t alignment, int32_t sizeCode, WideView text, int32_t x, int32_t y)
{
    RECT box{x, y, x, y};
    // Without text the box has no size and sits at the anchor, which SelectGraphObjectAt later
    // recognises as nothing to hit.
    if (text.length() == 0 || CountLabelTextLines(text) < 1) return box;
    int32_t w = 0, h = 0;
    MeasureLabelText(c, sizeCode, text, w, h);
    // Width plus height is at least the diagonal, so it covers any rotation; the line heights and
    // 8 pixels allow for the offset of the anchor. A text of 100 by 20 with a line height of 16
    // gives 160. The sum is taken in 64 bits so that it cannot overflow.
    const int64_t reach = int64_t(std::max(0, w)) + std::max(0, h) + 2 * int64_t(GetTextLineHeight(c)) + 8;
    // When the square's side would reach the drawing's width and height together, the square is
    // the larger bitmap, and the whole drawing is used instead. It also keeps the reach small
    // enough for the 32-bit sizes below.
    if (2 * reach >= int64_t(c->drawingWidth) + c->drawingHeight) {
        GetLabelInkBox(c, alignment, sizeCode, text, x, y, box);
        return box;
    }
    const int32_t r = static_cast<int32_t>(reach);
    const intptr_t values[8] = {reinterpret_cast<intptr_t>(text.data()), static_cast<intptr_t>(text.capacity()),
                                alignment, sizeCode, r, r, r, r};
    // The anchor sits at the centre (r, r) of a square of 2r + 1 pixels. With a reach of 160 that
    // is 321 pixels, and the box found is then moved by x - 160 and y - 160 back to the real
    // anchor.
    DrawOffscreenInkBox(c, 2 * r + 1, 2 * r + 1, DrawLabelInk, values, box);
    Shift(box, x - r, y - r);
    return box;
}

// Serves text boxes, ellipses and brackets. It estimates an anchor from line heights, measures the
// ink there, corrects the anchor by what it found, and derives the box from it. Size code, margin
// and alignment are written back on any output, the rectangles only on the screen.
void DrawTextObject(DrawContext* c, const GraphRecord& graph, GraphObject& o, bool screen, bool layoutOnly,
                    int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    uint8_t* t = c->styleTable;
    t[kObjectTextCode] = Low(o.textColour);
    t[kObjectOutlineCode] = Low(o.outlineColour);
    t[kObjectFillCode] = Low(o.fillColour);
    t[kObjectPatternCode] = Low(o.fillPattern);
    t[kObjectWidthCode] = Low(o.lineWidth);
    t[kObjectStyleCode] = Low(o.lineStyle);
    c->fontDescription = o.font;
    // The face name is ended by force, since the array in the object may be full and the name is
    // read below as a terminated string.
    c->fontDescription.lfFaceName[LF_FACESIZE - 1] = 0;
    // Zero stands for the graph's text size. The size found is stored in the object, so from then
    // on the object keeps it even if the graph's size changes.
    if (o.sizeCode == 0) o.sizeCode = GetRecordInt32(graph, kTextSizeOffset);
    SetTextRotation(c, o.rotation);
    // The font must be in place before the line height and the ink are measured, and the rotation
    // before the font, which takes it as an argument.
    SetDrawFont(c, c->fontDescription.lfFaceName, o.sizeCode, c->rotation);
    const int32_t m = ScaleToDevice(c, 6.0);
    o.margin = m;
    const WideView text = GraphObjectText(o);
    const int32_t n = CountLabelTextLines(text);
    const int32_t lh = GetTextLineHeight(c);
    const bool bracket = o.kind == kObjectBracket;
    // A bracket keeps the order of its points because that order says which way it opens and on
    // which side its text goes. For the other kinds the order means nothing here.
    if (!bracket) {
        if (x1 > x2) std::swap(x1, x2);
        if (y1 > y2) std::swap(y1, y2);
    }
    // An alignment out of range is turned into centre and stored, so that the later comparisons
    // can treat whatever is neither left nor centre as right.
    if (o.alignment < kObjectAlignLeft || o.alignment > kObjectAlignRight) o.alignment = kObjectAlignCentre;
    const int32_t a = o.alignment;
    const bool upright = o.rotation == 0;
    int32_t tx = 0, ty = 0;
    if (upright) {
        tx = a == kObjectAlignLeft ? x1 + m : a == kObjectAlignCentre ? (x1 + x2) / 2 : x2 - m;
        if (bracket)
            ty = y1 <= y2 ? y1 - (n - 1) * lh - ScaleToDevice(c, 2.0) : y1 + lh + ScaleToDevice(c, 3.0);
        else
            ty = (y1 + y2) / 2 - ((n - 2) * lh) / 2;
    } else {
        // Turned text runs up the drawing, so left alignment starts from the bottom edge and right
        // alignment ends at the top, while successive lines advance along x.
        ty = a == kObjectAlignLeft ? y2 - m : a == kObjectAlignCentre ? (y1 + y2) / 2 : y1 + m;
        if (bracket)
            tx = x1 <= x2 ? x2 + lh + ScaleToDevice(c, 3.0) : x2 - (n - 1) * lh - ScaleToDevice(c, 2.0);
        else
            tx = (x1 + x2) / 2 - ((n - 2) * lh) / 2;
    }
    RECT ink = LabelInkBox(c, a, o.sizeCode, text, tx, ty);
    // The ink moves with the anchor: each shift below moves both.
    const auto shift = [&](int32_t ddx, int32_t ddy) {
        tx += ddx;
        ty += ddy;
        Shift(ink, ddx, ddy);
    };
    // An upright bracket's text was placed by line height; now that the ink is known, its bottom
    // is set 2 scaled units above y1, or its top 3 units below.
    if (bracket && upright)
        shift(0, y1 <= y2 ? (y1 - ScaleToDevice(c, 2.0)) - ink.bottom : (y1 + ScaleToDevice(c, 3.0)) - ink.top);
    // The ink, not the character cells, is what lines up with the anchor.
    if (c->outputKind != kOutputSvg && n > 0) {
        // The whole label moves by the gap between anchor and ink. Left-aligned at 110 with ink
        // starting at 112, it shifts by -2, so the ink starts at 110 and the anchor becomes 108.
        // Turned text does the same along y, with bottom and top as its left and right.
        if (upright) {
            const int32_t edge = a == kObjectAlignLeft ? ink.left
                                 : a == kObjectAlignCentre ? (ink.left + ink.right) / 2
                                                            : ink.right;
            shift(tx - edge, 0);
        } else {
            const int32_t edge = a == kObjectAlignLeft ? ink.bottom
                                 : a == kObjectAlignCentre ? (ink.top + ink.bottom) / 2
                                                            : ink.top;
            shift(0, ty - edge);
        }
    }
    RECT box{};
    // A fitted box is the ink plus the margin: ink {110, 140, 190, 160} with a margin of 6 gives
    // {104, 134, 196, 166}. SVG output builds it from the stored points instead, with one margin
    // more on the right.
    if (o.fitToText) {
        box = c->outputKind == kOutputSvg ? RECT{x1, y1, x2 + m, y2} : ink;
        Grow(box, m);
        // Hit tests and drags work in window pixels, so coordinates of another output must not get
        // into these fields.
        if (screen) {
            o.textBox = ink;
            o.deviceRect = box;
            o.bounds = box;
        }
    } else {
        box = RECT{x1, y1, x2, y2};
        if (screen) {
            o.textBox = ink;
            o.deviceRect = box;
            // Text may overhang a box of fixed size, and a bracket's text lies outside it, so the
            // bounds take in both or the overhang would not be repainted.
            o.bounds = UniteObjectRects(box, ink);
        }
    }
    // The rectangles are already stored at this point, so a layout ends before pen or drawing is
    // touched.
    if (layoutOnly) return;
    // What lies wholly off the drawing is not drawn: text so far off
    // would not stay there on every output.
    const bool shapeShows = MeetsDrawing(c, box);
    SetElementPen(c, kObjectStyleCode, kObjectWidthCode);
    // These calls take the offset of one off both entries, so they must run before the drawing
    // below uses them, and once only.
    const int32_t fill = ColourOrNone(c, kObjectFillCode);
    const int32_t outline = ColourOrNone(c, kObjectOutlineCode);
    // A bracket without an outline colour shows its text only.
    if (shapeShows && bracket && outline != -1) {
        SetArrowStyles(c, o.startArrow, o.endArrow);
        POINT points[4];
        // The box is passed with its points in their order: a reversed top and bottom is what
        // turns an upright bracket upside down.
        BracketPoints(o.rotation, box, points);
        DrawPolyline(c, points, 4, kObjectOutlineCode);
        // The arrow heads belong to this bracket alone and are cleared so that no later stroke on
        // the context picks them up.
        SetArrowStyles(c, 0, 0);
    } else if (shapeShows && !bracket) {
        DrawStyledShape(c, o.kind == kObjectEllipse, box.left, box.top, box.right, box.bottom, kObjectStyleCode, outline,
                        kObjectPatternCode, fill, kObjectWidthCode);
    }
    // The text is tested apart from the shape because a bracket's label, or text overflowing its
    // box, can show while the shape does not.
    if (MeetsDrawing(c, ink)) DrawLabelText(c, a, o.sizeCode, tx, ty, text, kObjectTextCode);
    if (shapeShows && o.selected && c->outputKind != kOutputSvg) DrawCornerHandles(c, Ordered(box));
}

void DrawLineObject(DrawContext* c, GraphObject& o, bool screen, bool layoutOnly, int32_t x1, int32_t y1, int32_t x2,
                    int32_t y2)
{
    SetLineEntries(c, o);
    SetArrowStyles(c, o.startArrow, o.endArrow);
    SetElementPen(c, kObjectStyleCode, kObjectWidthCode);
    if (screen) {
        // This draws the line off-screen and leaves the result in the object's bounds, so the
        // returned copy is dropped. It also runs for a layout, as width and arrow heads count
        // towards the area to repaint.
        LineInkBounds(c->window, c, c->drawingWidth, c->drawingHeight, x1, y1, x2, y2, o);
        // The first point goes into left and top and the second into right and bottom, unordered:
        // handles and drag outlines of a line treat these corners as its end points.
        o.deviceRect = RECT{x1, y1, x2, y2};
    }
    if (!layoutOnly) {
        DrawLine(c, x1, y1, x2, y2, kObjectOutlineCode);
        if (o.selected && c->outputKind != kOutputSvg) {
            DrawHandle(c, x1, y1);
            DrawHandle(c, x2, y2);
        }
    }
    SetArrowStyles(c, 0, 0);
}

void DrawRangeBarObject(DrawContext* c, GraphObject& o, bool screen, bool layoutOnly, int32_t x1, int32_t y1, int32_t x2,
                        int32_t y2)
{
    SetLineEntries(c, o);
    SetArrowStyles(c, 0, 0);
    const RECT box = Ordered(RECT{x1, y1, x2, y2});
    SetElementPen(c, kObjectStyleCode, kObjectWidthCode);
    // Its bounds change only when it is created or moved.
    if (screen) o.deviceRect = box;
    if (layoutOnly) return;
    POINT points[6];
    // The points form one continuous stroke, so a single polyline paints both caps and the stem.
    RangeBarPoints(o.rotation, box, points);
    DrawPolyline(c, points, 6, kObjectOutlineCode);
    if (o.selected && c->outputKind != kOutputSvg) DrawCornerHandles(c, box);
}

// Replays an object's line on the measuring bitmap. Width, line style and arrow heads are set
// again because they decide how far the ink reaches; selection handles are not part of the bounds.
void DrawLineOffscreen(DrawContext* context, const intptr_t (&values)[8], int32_t code)
{
    const GraphObject* o = g_current;
    if (!o) return;
    // Drawn in black whatever the object's colour: the bounds are where it
    // paints, also for a line as light as the bitmap.
    context->styleTable[kObjectWidthCode] = Low(o->lineWidth);
    context->styleTable[kObjectStyleCode] = Low(o->lineStyle);
    SetArrowStyles(context, o->startArrow, o->endArrow);
    SetElementPen(context, kObjectStyleCode, kObjectWidthCode);
    DrawLine(context, static_cast<int32_t>(values[0]), static_cast<int32_t>(values[1]), static_cast<int32_t>(values[2]),
             static_cast<int32_t>(values[3]), code);
    SetArrowStyles(context, 0, 0);
}

void DrawRangeBarOffscreen(DrawContext* context, const intptr_t (&values)[8], int32_t code)
{
    const GraphObject* o = g_current;
    if (!o) return;
    context->styleTable[kObjectWidthCode] = Low(o->lineWidth);
    context->styleTable[kObjectStyleCode] = Low(o->lineStyle);
    SetArrowStyles(context, 0, 0);
    SetElementPen(context, kObjectStyleCode, kObjectWidthCode);
    // The values arrive in stored point order, and RangeBarPoints gets the same ordered box as on
    // the screen, so both produce the same shape.
    const RECT box = Ordered(RECT{static_cast<LONG>(values[0]), static_cast<LONG>(values[1]),
                                  static_cast<LONG>(values[2]), static_cast<LONG>(values[3])});
    POINT points[6];
    RangeBarPoints(o->rotation, box, points);
    DrawPolyline(context, points, 6, code);
}

RECT OffscreenBounds(const DrawContext* source, int32_t width, int32_t height, OffscreenDrawProc procedure, int32_t x1,
                     int32_t y1, int32_t x2, int32_t y2, GraphObject& object)
{
    // The procedure receives only eight integers, so the object travels through this pointer for
    // the length of the call. One measurement must therefore end before another begins.
    g_current = &object;
    // The array needs eight entries; the two procedures used here read the first four, and the
    // rest repeat them.
    const intptr_t values[8] = {x1, y1, x2, y2, x1, y1, x2, y2};
    RECT box{};
    DrawOffscreenInkBox(source, width, height, procedure, values, box);
    g_current = nullptr;
    object.bounds = box;
    return box;
}

// The stored x and y that a corner handle moves: the handles name corners
// of the device rectangle as it shows, whichever point lies there.
void CornerTargets(const GraphRecord& graph, const Plot& p, GraphObject& o, int32_t handle, double*& x, double*& y)
{
    int32_t dx1, dy1, dx2, dy2;
    DevicePoints(graph, p, o, dx1, dy1, dx2, dy2);
    // The comparison is made on device points because an axis may run against the device
    // direction. If x1 shows at 200 and x2 at 100, the left handles 1 and 3 must move x2. Equal
    // positions count as the first point being left or top.
    const bool leftIsFirst = dx1 <= dx2;
    const bool topIsFirst = dy1 <= dy2;
    const bool left = handle == 1 || handle == 3;
    const bool top = handle == 1 || handle == 2;
    x = left == leftIsFirst ? &o.x1 : &o.x2;
    y = top == topIsFirst ? &o.y1 : &o.y2;
}

} // namespace

// Gives the two legs and the bar as one open path. Upright {10, 20, 50, 40} yields (10,40),
// (10,20), (50,20), (50,40), open below; turned, the bar is at the right and the legs run left. A
// reversed rectangle flips the opening, so callers must not order it first.
void BracketPoints(int32_t rotation, const RECT& r, POINT (&points)[4])
{
    if (rotation == 0) {
        points[0] = POINT{r.left, r.bottom};
        points[1] = POINT{r.left, r.top};
        points[2] = POINT{r.right, r.top};
        points[3] = POINT{r.right, r.bottom};
    } else {
        points[0] = POINT{r.left, r.top};
        points[1] = POINT{r.right, r.top};
        points[2] = POINT{r.right, r.bottom};
        points[3] = POINT{r.left, r.bottom};
    }
}

// Gives three strokes as pairs: points 0 and 1 are a cap, 2 and 3 the stem, 4 and 5 the other cap.
// They can be joined into one polyline, which runs back over half a cap, or drawn pair by pair as
// the drag outline does. Either use depends on this order.
void RangeBarPoints(int32_t rotation, const RECT& r, POINT (&points)[6])
{
    if (rotation == 0) {
        // The sum is taken in 64 bits so that two large coordinates cannot overflow; edges 10 and
        // 50 put the stem at 30.
        const LONG mx = static_cast<LONG>((int64_t(r.left) + r.right) / 2);
        points[0] = POINT{r.left, r.bottom};
        points[1] = POINT{r.right, r.bottom};
        points[2] = POINT{mx, r.bottom};
        points[3] = POINT{mx, r.top};
        points[4] = POINT{r.left, r.top};
        points[5] = POINT{r.right, r.top};
    } else {
        const LONG my = static_cast<LONG>((int64_t(r.top) + r.bottom) / 2);
        points[0] = POINT{r.left, r.bottom};
        points[1] = POINT{r.left, r.top};
        points[2] = POINT{r.left, my};
        points[3] = POINT{r.right, my};
        points[4] = POINT{r.right, r.top};
        points[5] = POINT{r.right, r.bottom};
    }
}

RECT UniteObjectRects(const RECT& a, const RECT& b)
{
    // Unlike the Win32 UnionRect, an empty rectangle still counts here, so the zero-sized ink box
    // of an empty text stretches the result to its anchor.
    const RECT p = Ordered(a), q = Ordered(b);
    return RECT{std::min(p.left, q.left), std::min(p.top, q.top), std::max(p.right, q.right),
                std::max(p.bottom, q.bottom)};
}

void DrawGraphObjectLayer(DrawContext* context, HDC dc, const GraphRecord& graph, const GraphViewState& view,
                          bool behind)
{
    if (!context) return;
    // The caller runs one pass per layer. Within a pass, list order is painting order: later
    // objects cover earlier ones, which is why SelectGraphObjectAt searches from the end.
    const uint8_t flag = behind ? 1 : 0;
    // No poll for Stop here: a message served in the middle of the walk
    // could free the objects it is walking.
    for (GraphObject* o = LiveGraphObjects(); o; o = o->next)
        if (o->owner == context->window && o->behindGraph == flag) DrawGraphObject(context, dc, graph, view, *o, false);
}

void DrawGraphObject(DrawContext* context, HDC dc, const GraphRecord& graph, const GraphViewState& view,
                     GraphObject& object, bool layoutOnly)
{
    if (!context) return;
    // This comes before anything reads the stored points, since it may rewrite the coordinates in
    // the object.
    UpgradeObjectCoordinates(graph, object);
    const bool screen = context->outputKind == kOutputScreen;
    DrawContext* c = context;
    DrawContext* second = nullptr;
    // Other outputs place the plot by the context's own clip edges; a screen drawing replaces this
    // below with the view's plot in window pixels.
    Plot plot{context->clipLeft, context->clipRight, context->clipBottom, context->clipTop};
    if (screen) {
        // A caller may want the object on another DC than the graph's, which takes a context of
        // its own. The flags are copied by hand because they are not among the arguments that
        // create it. If it cannot be made, the object is left undrawn.
        if (dc != nullptr && context->dc != dc) {
            CreateDrawContext(context->window, second, dc, context->styleTable, context->drawingWidth,
                              context->drawingHeight);
            if (!second) return;
            second->colourFlag = context->colourFlag;
            second->textShadowFlag = context->textShadowFlag;
            second->outputKind = kOutputScreen;
            c = second;
        }
        HDC target = c->dc;
        if (target) {
            // The DC may come with another raster mode or background mode, so both are set for
            // plain, opaque painting.
            SetROP2(target, R2_COPYPEN);
            SetBkColor(target, GetElementColour(c, kBackgroundCode));
            SetBkMode(target, OPAQUE);
        }
        plot = ScreenPlot(view);
    }
    // Taken after the context is chosen and before a drawing routine changes its font, rotation or
    // arrow heads.
    const SavedDrawingState saved = Save(c);
    int32_t x1, y1, x2, y2;
    DevicePoints(graph, plot, object, x1, y1, x2, y2);
    switch (object.kind) {
    case kObjectLine: DrawLineObject(c, object, screen, layoutOnly, x1, y1, x2, y2); break;
    case kObjectRangeBar: DrawRangeBarObject(c, object, screen, layoutOnly, x1, y1, x2, y2); break;
    default: DrawTextObject(c, graph, object, screen, layoutOnly, x1, y1, x2, y2); break;
    }
    // A context made for this object is simply discarded; a shared one must get back the state the
    // graph was drawing with.
    if (second) FreeDrawContext(second);
    else Restore(c, saved);
}

// Computes an object's rectangles without painting it. With atPoint the box is built from the text
// around (x, y), for an object that has no graph coordinates yet; otherwise x and y are ignored
// and the stored points decide. If no context can be made, the object stays as it was.
void LayoutGraphObject(HWND window, const GraphRecord& graph, const GraphViewState& view, int32_t clientWidth,
                       int32_t clientHeight, int32_t x, int32_t y, GraphObject& object, bool atPoint)
{
    HDC dc = GetDC(window);
    DrawContext* c = nullptr;
    CreateDrawContext(window, c, dc, DefaultStyleTables[ContrastMode != 0], clientWidth, clientHeight);
    if (!c) {
        ReleaseDC(window, dc);
        return;
    }
    // DrawGraphObject stores rectangles only for screen output, so this must be set before the
    // layout runs.
    c->outputKind = kOutputScreen;
    if (object.sizeCode == 0) object.sizeCode = GetRecordInt32(graph, kTextSizeOffset);
    c->fontDescription = object.font;
    c->fontDescription.lfFaceName[LF_FACESIZE - 1] = 0;
    SetTextRotation(c, object.rotation);
    SetDrawFont(c, c->fontDescription.lfFaceName, object.sizeCode, c->rotation);
    object.margin = ScaleToDevice(c, 6.0);
    if (atPoint) {
        if (object.alignment < kObjectAlignLeft || object.alignment > kObjectAlignRight)
            object.alignment = kObjectAlignCentre;
        RECT ink = LabelInkBox(c, object.alignment, object.sizeCode, GraphObjectText(object), x, y);
        // The text box keeps the bare ink, so it is stored before the margin is added for the
        // other two rectangles.
        object.textBox = ink;
        Grow(ink, object.margin);
        object.deviceRect = ink;
        object.bounds = ink;
    } else {
        DrawGraphObject(c, dc, graph, view, object, true);
    }
    // The context draws on this DC, so it goes before the DC is released.
    FreeDrawContext(c);
    ReleaseDC(window, dc);
}

// Measures where the line really paints, arrow heads and pen width included, and stores it in the
// object's bounds. The source context may be null, as when an object is created or moved outside a
// drawing.
RECT LineInkBounds(HWND, const DrawContext* source, int32_t clientWidth, int32_t clientHeight, int32_t x1, int32_t y1,
                   int32_t x2, int32_t y2, GraphObject& object)
{
    return OffscreenBounds(source, clientWidth, clientHeight, DrawLineOffscreen, x1, y1, x2, y2, object);
}

RECT RangeBarInkBounds(HWND, const DrawContext* source, int32_t clientWidth, int32_t clientHeight, int32_t x1,
                       int32_t y1, int32_t x2, int32_t y2, GraphObject& object)
{
    return OffscreenBounds(source, clientWidth, clientHeight, DrawRangeBarOffscreen, x1, y1, x2, y2, object);
}

bool SelectGraphObjectAt(HWND window, const GraphRecord&, const GraphViewState&, int32_t x, int32_t y, bool toggle,
                         GraphObjectHit& hit)
{
    GraphObject* last = nullptr;
    // The back links are rebuilt for each search, so code that changes the list need not keep them
    // up. The search then runs from the end and meets the object painted last first.
    for (GraphObject* o = LiveGraphObjects(); o; o = o->next) {
        o->previous = last;
        last = o;
    }
    GraphObject* found = nullptr;
    int32_t handle = 0;
    for (GraphObject* o = last; o && !found; o = o->previous) {
        if (o->owner != window) continue;
        const RECT& d = o->deviceRect;
        int32_t h = 0;
        // A line is passed with its points in their order, so the handle reported refers to its
        // real end points.
        if (o->kind == kObjectLine) {
            if (HitTestLine(nullptr, x, y, d.left, d.top, d.right, d.bottom, h)) found = o;
        } else if (o->kind == kObjectRangeBar) {
            const RECT r = Ordered(d);
            bool on = false;
            // The three strokes are tested one by one, so a click in the space between the caps
            // does not select the bar.
            if (o->rotation == 0) {
                const int32_t mx = static_cast<int32_t>((int64_t(r.left) + r.right) / 2);
                on = HitTestLine(nullptr, x, y, r.left, r.top, r.right, r.top) ||
                     HitTestLine(nullptr, x, y, r.left, r.bottom, r.right, r.bottom) ||
                     HitTestLine(nullptr, x, y, mx, r.top, mx, r.bottom);
            } else {
                const int32_t my = static_cast<int32_t>((int64_t(r.top) + r.bottom) / 2);
                on = HitTestLine(nullptr, x, y, r.left, my, r.right, my) ||
                     HitTestLine(nullptr, x, y, r.left, r.top, r.left, r.bottom) ||
                     HitTestLine(nullptr, x, y, r.right, r.top, r.right, r.bottom);
            }
            if (on) {
                // The corner test only supplies the handle number; a hit elsewhere on the strokes
                // counts as 0, which moves the whole bar.
                if (!HitTestRectangle(nullptr, x, y, r.left, r.top, r.right, r.bottom, h)) h = 0;
                found = o;
            }
        } else {
            const RECT r = Ordered(d);
            const RECT text = Ordered(o->textBox);
            const auto inside = [&](const RECT& b) { return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom; };
            // The frame and its handles are tried first, then the inside, then the text. The
            // inside of a bracket is skipped so that what lies under it can still be reached.
            if (HitTestRectangle(nullptr, x, y, r.left, r.top, r.right, r.bottom, h)) {
                found = o;
            } else if (o->kind != kObjectBracket && inside(r)) {
                h = 0;
                // A text box without any size comes from empty text and must not catch a click at
                // its anchor.
                found = o;
            } else if (inside(text) && (text.right > text.left || text.bottom > text.top)) {
                h = 0;
                found = o;
            }
        }
        if (found) handle = h;
    }
    if (!found) {
        SetGraphObjectsSelected(window, nullptr, false);
        return false;
    }
    hit.id = found->id;
    hit.kind = found->kind;
    hit.rotation = found->rotation;
    hit.handle = handle;
    if (toggle) {
        // Clicking an object that is already selected, without toggling, changes nothing, so a
        // group stays together for a drag. An unselected one replaces the selection.
        found->selected = found->selected ? 0 : 1;
    } else if (!found->selected) {
        SetGraphObjectsSelected(window, found, false);
        found->selected = 1;
    }
    InvalidateObjectHandles(window, *found);
    // The repaint must come before the mirroring below: it lays the object out again and would
    // overwrite the mirrored rectangle.
    UpdateWindow(window);
    if (RightToLeft()) {
        // Mirrors the rectangle about the clicked x, so that x keeps its place in it on the other
        // side: with x at 100, edges 80 and 150 become 50 and 120. The change stays in the object
        // until its next screen layout.
        RECT& d = found->deviceRect;
        const LONG left = 2 * x - d.right;
        const LONG right = 2 * x - d.left;
        d.left = left;
        d.right = right;
    }
    hit.rectangle = found->deviceRect;
    return true;
}

GraphObject* CreateGraphObject(HWND window, GraphUndoStack* undo, const GraphRecord& graph,
                               const GraphViewState& view, uint8_t kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // A line between equal points has no length and is refused; other kinds may start without
    // size.
    if (kind == kObjectLine && x1 == x2 && y1 == y2) return nullptr;
    GraphObject* o = NewGraphObject();
    if (!o) return nullptr;
    SetGraphObjectsSelected(window, nullptr, false);
    SetGraphObjectDefaults(*o, window, graph, kind);
    // The object must be in the list before the window is updated below, as the paint finds it by
    // walking that list.
    AppendLiveGraphObject(o);
    const Plot p = ScreenPlot(view);
    int32_t width = 0, height = 0;
    GetGraphClientSize(window, width, height);
    if (o->kind == kObjectTextBox) {
        // A new text box takes its size from its text, not from the second point. Its graph
        // coordinates are therefore worked back from the box just laid out.
        LayoutGraphObject(window, graph, view, width, height, x1, y1, *o, true);
        DeviceToGraph(graph, p.left, p.right, p.bottom, p.top, o->deviceRect.left, o->deviceRect.top, o->x1, o->y1);
        DeviceToGraph(graph, p.left, p.right, p.bottom, p.top, o->deviceRect.right, o->deviceRect.bottom, o->x2, o->y2);
    } else {
        o->deviceRect = RECT{x1, y1, x2, y2};
        // For brackets and ellipses these bounds are provisional, good enough to repaint the area;
        // the paint that follows stores the measured ones.
        o->bounds = Ordered(o->deviceRect);
        DeviceToGraph(graph, p.left, p.right, p.bottom, p.top, x1, y1, o->x1, o->y1);
        DeviceToGraph(graph, p.left, p.right, p.bottom, p.top, x2, y2, o->x2, o->y2);
        // A line's arrow heads and width reach past its two points.
        if (o->kind == kObjectLine) LineInkBounds(window, nullptr, width, height, x1, y1, x2, y2, *o);
        else if (o->kind == kObjectRangeBar) RangeBarInkBounds(window, nullptr, width, height, x1, y1, x2, y2, *o);
    }
    InvalidateBounds(window, o->bounds, o->lineWidth);
    UpdateWindow(window);
    uint8_t bytes[kGraphObjectRecordBytes];
    // Written last, so that the record also holds the coordinates and whatever the first paint
    // stored in the object.
    WriteGraphObjectRecord(*o, GraphObjectBytes::Undo, 0, bytes);
    PushGraphUndo(undo, kUndoObjectCreated, bytes, nullptr);
    return o;
}

void MoveGraphObject(HWND window, GraphUndoStack* undo, const GraphRecord& graph, const GraphViewState& view,
                     const GUID& id, int32_t handle, int32_t dx, int32_t dy)
{
    // A drag that ends where it began must not leave an empty step on the undo stack.
    if (dx == 0 && dy == 0) return;
    GraphObject* o = FindLiveGraphObject(id);
    if (!o) return;
    uint8_t bytes[kGraphObjectRecordBytes];
    // The record is written before a coordinate changes, or undo would bring back the moved
    // position.
    WriteGraphObjectRecord(*o, GraphObjectBytes::Undo, 0, bytes);
    PushGraphUndo(undo, kUndoObjectChanged, bytes, nullptr);
    HWND owner = o->owner ? o->owner : window;
    // An object behind the graph is part of the cached picture.
    if (o->behindGraph) SendMessageW(owner, kDiscardCacheMessage, 1, 0);
    // The old place is invalidated before the new bounds overwrite it, otherwise the object's
    // former image would stay on the screen.
    RECT old = o->bounds;
    MirrorClientRect(owner, old);
    InvalidateBounds(owner, old, o->lineWidth);
    const Plot p = ScreenPlot(view);
    // Only the distance is converted and added, so the stored coordinates keep their fractions
    // instead of being rounded to pixels at each move.
    const double gx = DeviceDeltaToGraphX(graph, p.left, p.right, dx);
    const double gy = DeviceDeltaToGraphY(graph, p.bottom, p.top, dy);
    // Handles 1 to 4 are top left, top right, bottom left and bottom right, so each moves one x
    // and one y. Any other value shifts both points alike.
    if (handle >= 1 && handle <= 4) {
        double* x = nullptr;
        double* y = nullptr;
        // On a line, handle 1 is the first point and 4 the second wherever they lie; the other
        // kinds look up which stored value shows at that corner.
        if (o->kind == kObjectLine) {
            x = handle == 1 || handle == 3 ? &o->x1 : &o->x2;
            y = handle == 1 || handle == 2 ? &o->y1 : &o->y2;
        } else {
            CornerTargets(graph, p, *o, handle, x, y);
        }
        *x += gx;
        *y += gy;
    } else {
        o->x1 += gx;
        o->x2 += gx;
        o->y1 += gy;
        o->y2 += gy;
    }
    int32_t width = 0, height = 0;
    GetGraphClientSize(owner, width, height);
    int32_t x1, y1, x2, y2;
    DevicePoints(graph, p, *o, x1, y1, x2, y2);
    switch (o->kind) {
    case kObjectLine:
        // The ink is measured here because the paint does not renew a range bar's bounds, and the
        // invalidation below needs the new ones at once.
        LineInkBounds(owner, nullptr, width, height, x1, y1, x2, y2, *o);
        o->deviceRect = RECT{x1, y1, x2, y2};
        break;
    case kObjectRangeBar:
        RangeBarInkBounds(owner, nullptr, width, height, x1, y1, x2, y2, *o);
        o->deviceRect = RECT{x1, y1, x2, y2};
        break;
    default:
        // Pulling a handle sets a size by hand, so fitting ends; otherwise the layout would shrink
        // the box back to its text.
        if (handle != 0) o->fitToText = 0;
        LayoutGraphObject(owner, graph, view, width, height, 0, 0, *o, false);
        break;
    }
    RECT now = o->bounds;
    InvalidateBounds(owner, now, o->lineWidth);
    if (RightToLeft()) {
        RECT client{};
        GetClientRect(owner, &client);
        RECT band{0, std::min(old.top, old.bottom), client.right, std::max(old.top, old.bottom)};
        InvalidateRect(owner, &band, TRUE);
    }
}

void MoveSelectedGraphObjects(HWND window, GraphUndoStack* undo, const GraphRecord& graph,
                              const GraphViewState& view, int32_t handle, int32_t dx, int32_t dy)
{
    // Moving changes no list: the walk may go on from each object.
    for (GraphObject* o = LiveGraphObjects(); o; o = o->next)
        if (o->owner == window && o->selected) MoveGraphObject(window, undo, graph, view, o->id, handle, dx, dy);
    // The moves only mark areas as invalid, so the window is painted once for the whole group.
    UpdateWindow(window);
}

// Moves the device rectangles by one step and strokes their outlines with whatever pen, brush and
// raster mode the DC holds. The changes add up from call to call, while the graph coordinates stay
// untouched until the real move.
void DrawGraphObjectDragOutlines(HWND window, HDC dc, int32_t handle, int32_t dx, int32_t dy)
{
    for (GraphObject* o = LiveGraphObjects(); o; o = o->next) {
        if (o->owner != window || !o->selected) continue;
        // The step is taken away: with dx = 5, an edge at 100 goes to 95.
        RECT& r = o->deviceRect;
        if (handle >= 1 && handle <= 4) {
            // A line's handles are its points; other kinds' handles are
            // corners as they show, whichever field holds them.
            const bool line = o->kind == kObjectLine;
            // Picks the field that shows as the left edge. In a box stored with left 90 and right
            // 40, handle 1 changes the field named right. The same holds for top and bottom.
            LONG* left = line || r.left <= r.right ? &r.left : &r.right;
            LONG* right = left == &r.left ? &r.right : &r.left;
            LONG* top = line || r.top <= r.bottom ? &r.top : &r.bottom;
            LONG* bottom = top == &r.top ? &r.bottom : &r.top;
            *(handle == 1 || handle == 3 ? left : right) -= dx;
            *(handle == 1 || handle == 2 ? top : bottom) -= dy;
        } else {
            Shift(r, -dx, -dy);
        }
        switch (o->kind) {
        case kObjectLine:
            MoveToEx(dc, r.left, r.top, nullptr);
            LineTo(dc, r.right, r.bottom);
            break;
        case kObjectEllipse: Ellipse(dc, r.left, r.top, r.right, r.bottom); break;
        case kObjectBracket: {
            POINT points[4];
            BracketPoints(o->rotation, r, points);
            Polyline(dc, points, 4);
            // The label's frame follows only when the whole bracket moves; during a resize its
            // place is not known before the next layout.
            if (handle == 0 && GraphObjectText(*o).length() > 0) {
                Shift(o->textBox, -dx, -dy);
                Rectangle(dc, o->textBox.left, o->textBox.top, o->textBox.right, o->textBox.bottom);
            }
            break;
        }
        case kObjectRangeBar: {
            POINT points[6];
            RangeBarPoints(o->rotation, Ordered(r), points);
            // The strokes are drawn pair by pair so that no stretch is drawn twice; under an
            // inverting raster mode a doubled stretch would cancel itself.
            MoveToEx(dc, points[0].x, points[0].y, nullptr);
            LineTo(dc, points[1].x, points[1].y);
            MoveToEx(dc, points[2].x, points[2].y, nullptr);
            LineTo(dc, points[3].x, points[3].y);
            MoveToEx(dc, points[4].x, points[4].y, nullptr);
            LineTo(dc, points[5].x, points[5].y);
            break;
        }
        default: Rectangle(dc, r.left, r.top, r.right, r.bottom); break;
        }
    }
}

void InvalidateObjectHandles(HWND window, const GraphObject& object)
{
    // The handles of an object behind the graph are in the cached picture too, so without this the
    // old ones would be painted again.
    if (object.behindGraph) SendMessageW(window, kDiscardCacheMessage, 1, 0);
    const RECT& d = object.deviceRect;
    const auto square = [&](LONG x, LONG y) {
        // Mirroring the centre rather than the finished rectangle keeps left below right. A centre
        // at 50 gives a square from 46 to 55, nine pixels wide.
        const LONG mx = MirrorClientX(window, x);
        RECT r{mx - kHandleSquareHalf, y - kHandleSquareHalf, mx + kHandleSquareHalf + 1, y + kHandleSquareHalf + 1};
        InvalidateRect(window, &r, FALSE);
    };
    square(d.left, d.top);
    square(d.right, d.bottom);
    // A line has handles at its two points only; the remaining kinds show four corners.
    if (object.kind != kObjectLine) {
        square(d.left, d.bottom);
        square(d.right, d.top);
    }
}

// Swaps the box's width and height about its centre; the object's rotation is left to the caller.
// A line is defined by its points and has nothing to turn.
void TurnGraphObjectBox(HWND, const GraphRecord& graph, const GraphViewState& view, bool turn, GraphObject& o)
{
    if (!turn || o.kind == kObjectLine) return;
    const Plot p = ScreenPlot(view);
    int32_t x1, y1, x2, y2;
    DevicePoints(graph, p, o, x1, y1, x2, y2);
    // Differences and sums are taken in 64 bits. For (100,100) to (300,200), w is 200, h is 100,
    // and the sums are 400 and 300, so the new corners are (150,50) and (250,250). They come out
    // top left first, whatever order the points had.
    const int64_t w = std::llabs(int64_t(x2) - x1), h = std::llabs(int64_t(y2) - y1);
    const int64_t sx = int64_t(x1) + x2, sy = int64_t(y1) + y2;
    const auto device = [](int64_t v) { return DeviceUnits(static_cast<double>(v)); };
    DeviceToGraph(graph, p.left, p.right, p.bottom, p.top, device((sx - h) / 2), device((sy - w) / 2), o.x1, o.y1);
    DeviceToGraph(graph, p.left, p.right, p.bottom, p.top, device((sx + h) / 2), device((sy + w) / 2), o.x2, o.y2);
}

bool StepGraphObjectTextSize(HWND window, GraphUndoStack* undo, int32_t step)
{
    bool changed = false;
    const int32_t graphSize = GraphTextSize(window);
    // Only the selected objects: the others keep their sizes.
    for (GraphObject* o = LiveGraphObjects(); o; o = o->next) {
        if (o->owner != window || !o->selected || o->kind == kObjectLine) continue;
        uint8_t bytes[kGraphObjectRecordBytes];
        WriteGraphObjectRecord(*o, GraphObjectBytes::Undo, 0, bytes);
        PushGraphUndo(undo, kUndoObjectChanged, bytes, nullptr);
        // Zero stands for the graph's size, which must be looked up before there is a number to
        // step from. After a successful step the object has a size of its own.
        int32_t size = o->sizeCode == 0 ? graphSize : o->sizeCode;
        if (StepFontSize(window, false, size, step)) {
            o->sizeCode = size;
            changed = true;
        }
    }
    return changed;
}

// With several objects selected, the last in the list speaks for them. The size code is handed out
// as stored, so it may be 0 for the graph's size, and without a selection the outputs stay
// untouched.
bool GetSelectedObjectFont(HWND window, LOGFONTW& font, int32_t& sizeCode)
{
    const GraphObject* last = nullptr;
    for (const GraphObject* o = LiveGraphObjects(); o; o = o->next)
        if (o->owner == window && o->selected) last = o;
    if (!last) return false;
    font = last->font;
    font.lfFaceName[LF_FACESIZE - 1] = 0;
    sizeCode = last->sizeCode;
    return true;
}

bool SetSelectedObjectFont(HWND window, GraphUndoStack* undo, const LOGFONTW& font, int32_t sizeCode)
{
    bool any = false;
    for (GraphObject* o = LiveGraphObjects(); o; o = o->next) {
        if (o->owner != window || !o->selected) continue;
        uint8_t bytes[kGraphObjectRecordBytes];
        WriteGraphObjectRecord(*o, GraphObjectBytes::Undo, 0, bytes);
        PushGraphUndo(undo, kUndoObjectChanged, bytes, nullptr);
        // The whole description is replaced, so weight, italics and underline change along with
        // the face. Nothing is repainted here; the result tells the caller whether an object was
        // changed.
        o->font = font;
        o->font.lfFaceName[LF_FACESIZE - 1] = 0;
        o->sizeCode = sizeCode;
        any = true;
    }
    return any;
}

bool GetSelectedObjectFormat(HWND window, SelectedObjectFormat& format)
{
    const GraphObject* last = nullptr;
    for (const GraphObject* o = LiveGraphObjects(); o; o = o->next)
        if (o->owner == window && o->selected) last = o;
    if (!last) return false;
    format = SelectedObjectFormat{};
    // Copies as many bytes as the target holds, so that array must not be larger than lfFaceName.
    std::memcpy(format.face, last->font.lfFaceName, sizeof(format.face));
    format.face[LF_FACESIZE - 1] = 0;
    // Unlike GetSelectedObjectFont, this resolves 0 to the graph's size, so the toolbar has a real
    // size to show.
    format.sizeCode = last->sizeCode == 0 ? GraphTextSize(window) : last->sizeCode;
    // The toolbar counts left, right, centre.
    format.alignment = last->alignment == kObjectAlignLeft ? 1 : last->alignment == kObjectAlignRight ? 2 : 3;
    // Bold means exactly 700, the weight ApplyFormatCommand writes; a font of weight 600 or 800
    // reads as not bold.
    format.bold = last->font.lfWeight == kBoldWeight;
    format.italic = last->font.lfItalic != 0;
    format.underline = last->font.lfUnderline != 0;
    return true;
}

// What value means depends on the command: 1 or anything else for on and off, a pointer to a
// terminated name for the face, and a size in points for the size. The alignment commands ignore
// it.
bool ApplyFormatCommand(HWND window, GraphUndoStack* undo, uint32_t command, intptr_t value)
{
    bool any = false;
    for (GraphObject* o = LiveGraphObjects(); o; o = o->next) {
        if (o->owner != window || !o->selected) continue;
        uint8_t bytes[kGraphObjectRecordBytes];
        WriteGraphObjectRecord(*o, GraphObjectBytes::Undo, 0, bytes);
        PushGraphUndo(undo, kUndoObjectChanged, bytes, nullptr);
        any = true;
        switch (command) {
        case kFormatBold: o->font.lfWeight = value == 1 ? kBoldWeight : kNormalWeight; break;
        case kFormatItalic: o->font.lfItalic = value == 1 ? 1 : 0; break;
        case kFormatUnderline: o->font.lfUnderline = value == 1 ? 1 : 0; break;
        case kFormatAlignLeft: o->alignment = kObjectAlignLeft; break;
        case kFormatAlignCentre: o->alignment = kObjectAlignCentre; break;
        case kFormatAlignRight: o->alignment = kObjectAlignRight; break;
        case kFormatFace: {
            const auto* face = reinterpret_cast<const WCHAR*>(value);
            if (!face) break;
            // The name is cleared first and at most LF_FACESIZE - 1 characters are copied, so a
            // longer name is cut and still ends in a zero.
            std::memset(o->font.lfFaceName, 0, sizeof(o->font.lfFaceName));
            for (uint32_t i = 0; i + 1 < LF_FACESIZE && face[i] != 0; ++i) o->font.lfFaceName[i] = face[i];
            break;
        }
        case kFormatSize:
            o->sizeCode = FontHeightToSizeCode(nullptr, window, PointsToFontHeight(nullptr, static_cast<int32_t>(value)));
            break;
        default: break;
        }
        InvalidateBounds(window, o->bounds, o->lineWidth);
    }
    // Updating after the walk paints the changed objects together and keeps a paint from running
    // in the middle of it.
    if (any) UpdateWindow(window);
    return any;
}
