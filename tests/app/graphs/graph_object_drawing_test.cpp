// Drawing and editing graph objects in a graph window on the headless
// host: the layout of text boxes and brackets, hit testing and the
// selection, moving and resizing, drag outlines, turning a box, and the
// font, size and alignment commands on the selected objects only; and the
// renderer keeping objects in front of the graph out of its cached picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_fonts.h"
#include "app/graphs/rich_text.h"
#include "tests/app/graphs/graph_object_fixture.h"

namespace graph_objects_test {
namespace {

using GraphObjectDrawing = GraphObjectWindows;

RECT Inner(const RECT& r, int32_t by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

TEST_F(GraphObjectDrawing, ANewTextBoxFitsItsTwoCentredLinesWithAMarginAllRound)
{
    HWND window = Open();
    GraphObject* box = Create(window, kObjectTextBox, 240, 150, 240, 150);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->fitToText, 1);
    EXPECT_EQ(box->selected, 1);
    EXPECT_EQ(CountLabelTextLines(GraphObjectText(*box)), 2);
    Paint(window);
    const int32_t m = Scaled(window, 6.0);
    EXPECT_EQ(box->margin, m);
    const RECT d = box->deviceRect;
    const RECT t = box->textBox;
    EXPECT_EQ(d.left, t.left - m);
    EXPECT_EQ(d.top, t.top - m);
    EXPECT_EQ(d.right, t.right + m);
    EXPECT_EQ(d.bottom, t.bottom + m);
    // Inside the outline: two bands of ink, each centred in the box.
    const Pixels p = Picture(window);
    const RECT inside = Inner(d, 3);
    struct Band {
        int32_t left = 1 << 30, right = -1;
    };
    std::vector<Band> bands;
    bool inBand = false;
    for (int32_t y = inside.top; y < inside.bottom; ++y) {
        Band row;
        for (int32_t x = inside.left; x < inside.right; ++x)
            if (p.ink(x, y)) {
                row.left = std::min(row.left, x);
                row.right = std::max(row.right, x);
            }
        if (row.right < 0) {
            inBand = false;
            continue;
        }
        if (!inBand) bands.push_back(row);
        inBand = true;
        bands.back().left = std::min(bands.back().left, row.left);
        bands.back().right = std::max(bands.back().right, row.right);
    }
    ASSERT_EQ(bands.size(), 2u) << "Double-click / to edit";
    const int32_t centre = (d.left + d.right) / 2;
    for (const Band& b : bands) EXPECT_LE(std::abs((b.left + b.right) / 2 - centre), 2);
    EXPECT_GT(bands[0].right - bands[0].left, bands[1].right - bands[1].left) << "the longer line first";
}

TEST_F(GraphObjectDrawing, ABracketsTextStandsOnTheSideOfItsFirstPoint)
{
    HWND window = Open();
    struct Case {
        const char* name;
        int32_t y1, y2;
        bool above;
    };
    for (const Case c : {Case{"first point above", 200, 260, true}, Case{"first point below", 260, 200, false}}) {
        SCOPED_TRACE(c.name);
        GraphObject* bracket = Create(window, kObjectBracket, 150, c.y1, 300, c.y2);
        ASSERT_NE(bracket, nullptr);
        SetText(*bracket, u"Label");
        Paint(window);
        if (c.above)
            EXPECT_EQ(bracket->textBox.bottom, c.y1 - Scaled(window, 2.0)) << "the ink ends just above the bar";
        else
            EXPECT_EQ(bracket->textBox.top, c.y1 + Scaled(window, 3.0)) << "the ink starts just below the bar";
        EXPECT_LE(std::abs((bracket->textBox.left + bracket->textBox.right) / 2 - 225), 2) << "centred";
    }
}

TEST_F(GraphObjectDrawing, ResizingAFittedBoxFixesItAndMovingItKeepsItFitted)
{
    HWND window = Open();
    GraphObject* box = Create(window, kObjectTextBox, 200, 150, 200, 150);
    ASSERT_NE(box, nullptr);
    Paint(window);
    const RECT before = box->deviceRect;
    GraphWindowState* s = State(window);
    MoveGraphObject(window, s->undo, *s->graph, s->view, box->id, 0, 30, 20);
    Paint(window);
    EXPECT_EQ(box->fitToText, 1);
    EXPECT_EQ(box->deviceRect.right - box->deviceRect.left, before.right - before.left);
    EXPECT_NEAR(box->deviceRect.left, before.left + 30, 1);
    EXPECT_NEAR(box->deviceRect.top, before.top + 20, 1);
    const RECT moved = box->deviceRect;
    MoveGraphObject(window, s->undo, *s->graph, s->view, box->id, 4, 40, 25);
    Paint(window);
    EXPECT_EQ(box->fitToText, 0);
    EXPECT_NEAR(box->deviceRect.right, moved.right + 40, 1);
    EXPECT_NEAR(box->deviceRect.bottom, moved.bottom + 25, 1);
    EXPECT_NEAR(box->deviceRect.left, moved.left, 1) << "the opposite corner stays";
}

// A corner handle moves the corner it shows at, whichever of the two
// points lies there.
TEST_F(GraphObjectDrawing, ACornerHandleMovesThatCornerWhicheverWayTheShapeWasDrawn)
{
    HWND window = Open();
    GraphObject* e = Create(window, kObjectEllipse, 300, 260, 200, 180);
    ASSERT_NE(e, nullptr);
    Paint(window);
    EXPECT_EQ(e->deviceRect.left, 200);
    EXPECT_EQ(e->deviceRect.top, 180);
    GraphWindowState* s = State(window);
    MoveGraphObject(window, s->undo, *s->graph, s->view, e->id, 1, -20, -10);
    Paint(window);
    EXPECT_NEAR(e->deviceRect.left, 180, 1);
    EXPECT_NEAR(e->deviceRect.top, 170, 1);
    EXPECT_NEAR(e->deviceRect.right, 300, 1);
    EXPECT_NEAR(e->deviceRect.bottom, 260, 1);
}

TEST_F(GraphObjectDrawing, ABracketIsHitOnItsSidesAndTextARectangleAllOver)
{
    HWND window = Open();
    GraphObject* bracket = Create(window, kObjectBracket, 150, 200, 300, 260);
    SetText(*bracket, u"Label");
    HWND other = Open();
    Create(other, kObjectRectangle, 150, 200, 300, 260);
    Paint(window);
    Paint(other);
    struct Case {
        const char* name;
        HWND window;
        int32_t x, y;
        bool hit;
        int32_t handle;
    };
    const Case cases[] = {
        {"inside the bracket, away from its sides", window, 225, 240, false, 0},
        {"on the bracket's side", window, 150, 230, true, 0},
        {"on the bracket's text", window, (bracket->textBox.left + bracket->textBox.right) / 2,
         (bracket->textBox.top + bracket->textBox.bottom) / 2, true, 0},
        {"inside the rectangle", other, 225, 240, true, 0},
        {"the rectangle's bottom-right corner", other, 300, 260, true, 4},
        {"outside both", other, 100, 100, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphObjectHit hit{};
        const bool found = SelectGraphObjectAt(c.window, Graph(c.window), View(c.window), c.x, c.y, false, hit);
        EXPECT_EQ(found, c.hit);
        if (found) { EXPECT_EQ(hit.handle, c.handle); }
        EXPECT_EQ(GraphWindowHasObjects(c.window, true), c.hit) << "a miss deselects";
    }
}

TEST_F(GraphObjectDrawing, APlainClickSelectsOnlyTheObjectAndToggleFlipsOnlyIt)
{
    HWND window = Open();
    GraphObject* a = Create(window, kObjectRectangle, 100, 100, 150, 150);
    GraphObject* b = Create(window, kObjectRectangle, 200, 100, 250, 150);
    Paint(window);
    GraphObjectHit hit{};
    const auto click = [&](int32_t x, bool toggle) {
        SelectGraphObjectAt(window, Graph(window), View(window), x, 125, toggle, hit);
        return std::to_string(a->selected) + std::to_string(b->selected);
    };
    EXPECT_EQ(click(125, false), "10");
    EXPECT_EQ(click(225, true), "11");
    EXPECT_EQ(click(225, false), "11") << "a selected object stays with the others";
    EXPECT_EQ(click(125, true), "01");
    EXPECT_EQ(click(125, false), "10");
}

TEST_F(GraphObjectDrawing, TheFormatOfTheLastSelectedObjectInTheToolbarsCoding)
{
    HWND window = Open();
    GraphObject* first = Create(window, kObjectRectangle, 100, 100, 150, 150);
    GraphObject* last = Create(window, kObjectTextBox, 200, 100, 200, 100);
    first->selected = 1;
    SelectedObjectFormat format{};
    struct Case {
        int32_t alignment;
        int32_t toolbar;
    };
    for (const Case c : {Case{1, 1}, Case{2, 3}, Case{3, 2}, Case{9, 3}}) {
        last->alignment = c.alignment;
        ASSERT_TRUE(GetSelectedObjectFormat(window, format));
        EXPECT_EQ(format.alignment, c.toolbar) << c.alignment;
    }
    last->font.lfWeight = 700;
    last->font.lfItalic = 1;
    last->sizeCode = 0;
    ASSERT_TRUE(GetSelectedObjectFormat(window, format));
    EXPECT_TRUE(format.bold);
    EXPECT_TRUE(format.italic);
    EXPECT_FALSE(format.underline);
    EXPECT_EQ(format.sizeCode, GetRecordInt32(Graph(window), kTextSizeOffset)) << "0 is the graph's size";
    SetGraphObjectsSelected(window, nullptr, false);
    EXPECT_FALSE(GetSelectedObjectFormat(window, format));
}

TEST_F(GraphObjectDrawing, MovingByNothingPushesNoSnapshot)
{
    HWND window = Open();
    Create(window, kObjectLine, 100, 100, 200, 150);
    GraphWindowState* s = State(window);
    FreeGraphUndoStack(s->undo);
    s->undo = CreateGraphUndoStack();
    MoveSelectedGraphObjects(window, s->undo, *s->graph, s->view, 0, 0, 0);
    EXPECT_FALSE(CanUndoGraph(s->undo));
    MoveSelectedGraphObjects(window, s->undo, *s->graph, s->view, 0, 1, 0);
    EXPECT_TRUE(CanUndoGraph(s->undo));
}

TEST_F(GraphObjectDrawing, ASizeCodeOfZeroIsDrawnAtTheGraphsSizeAndBecomesIt)
{
    HWND window = Open();
    GraphObject* box = Create(window, kObjectRectangle, 100, 100, 250, 160);
    SetText(*box, u"Text");
    box->sizeCode = 0;
    Paint(window);
    EXPECT_EQ(box->sizeCode, GetRecordInt32(Graph(window), kTextSizeOffset));
}

// The text size, font and toolbar commands act on the selected objects
// only, each with its snapshot; the graph's own font stays.
TEST_F(GraphObjectDrawing, TextCommandsChangeOnlyTheSelectedObjects)
{
    HWND window = Open();
    GraphObject* chosen = Create(window, kObjectTextBox, 150, 120, 150, 120);
    GraphObject* left = Create(window, kObjectTextBox, 300, 250, 300, 250);
    SetGraphObjectsSelected(window, nullptr, false);
    chosen->selected = 1;
    const int32_t graphSize = GetRecordInt32(Graph(window), kTextSizeOffset);
    const int32_t size = chosen->sizeCode;
    ASSERT_EQ(left->sizeCode, size);
    SendMessageW(window, kGraphCommandMessage, kCmdLargerText, 0);
    EXPECT_LT(chosen->sizeCode, size) << "a larger text has a smaller code";
    EXPECT_EQ(left->sizeCode, size);
    EXPECT_EQ(GetRecordInt32(Graph(window), kTextSizeOffset), graphSize);
    SendMessageW(window, kGraphFormatToolbarMessage, kFormatBold, 1);
    SendMessageW(window, kGraphFormatToolbarMessage, kFormatAlignRight, 0);
    SendMessageW(window, kGraphFormatToolbarMessage, kFormatFace, reinterpret_cast<LPARAM>(u"Courier New"));
    EXPECT_EQ(chosen->font.lfWeight, 700);
    EXPECT_EQ(chosen->alignment, kObjectAlignRight);
    EXPECT_EQ(std::u16string(chosen->font.lfFaceName), u"Courier New");
    EXPECT_EQ(left->font.lfWeight, 400);
    EXPECT_EQ(left->alignment, kObjectAlignCentre);
    LOGFONTW graphFont{};
    GetRecordFont(Graph(window), kGraphFontOffset, graphFont);
    EXPECT_NE(graphFont.lfWeight, 700);
    // Each command is one step back.
    for (int i = 0; i < 4; ++i) SendMessageW(window, WM_UNDO, 0, 0);
    EXPECT_EQ(chosen->sizeCode, size);
    EXPECT_EQ(chosen->font.lfWeight, 400);
    EXPECT_EQ(chosen->alignment, kObjectAlignCentre);
}

TEST_F(GraphObjectDrawing, DragOutlinesInvertAndContinueFromTheLastShift)
{
    HWND window = Open();
    GraphObject* r = Create(window, kObjectRectangle, 100, 100, 160, 140);
    Paint(window);
    const RECT start = r->deviceRect;
    HDC screen = GetDC(window);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 400, 300);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 400, 300};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetROP2(dc, R2_NOT);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    const COLORREF untouched = GetPixel(dc, 200, 150);
    // Handle 4 follows the pointer: a move of (-dx, -dy).
    DrawGraphObjectDragOutlines(window, dc, 4, -10, -5);
    EXPECT_EQ(r->deviceRect.right, start.right + 10);
    EXPECT_EQ(r->deviceRect.bottom, start.bottom + 5);
    EXPECT_EQ(r->deviceRect.left, start.left);
    // The outline's right edge lies one pixel inside its rectangle.
    const int32_t edgeX = start.right + 10 - 1, edgeY = (start.top + start.bottom) / 2;
    EXPECT_NE(GetPixel(dc, edgeX, edgeY), untouched) << "drawn";
    DrawGraphObjectDragOutlines(window, dc, 4, 0, 0);
    EXPECT_EQ(GetPixel(dc, edgeX, edgeY), untouched) << "drawn again, gone";
    DrawGraphObjectDragOutlines(window, dc, 0, -5, 0);
    EXPECT_EQ(r->deviceRect.left, start.left + 5) << "the body moves on from the shifted rectangle";
    EXPECT_EQ(r->deviceRect.right, start.right + 15);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(window, screen);
}

TEST_F(GraphObjectDrawing, TurningABoxExchangesItsWidthAndHeightAroundItsCentre)
{
    HWND window = Open();
    GraphObject* r = Create(window, kObjectRectangle, 100, 100, 200, 140);
    GraphObject* line = Create(window, kObjectLine, 100, 100, 200, 140);
    const double lineX1 = line->x1;
    TurnGraphObjectBox(window, Graph(window), View(window), true, *r);
    TurnGraphObjectBox(window, Graph(window), View(window), true, *line);
    Paint(window);
    EXPECT_EQ(r->deviceRect.left, 130);
    EXPECT_EQ(r->deviceRect.top, 70);
    EXPECT_EQ(r->deviceRect.right, 170);
    EXPECT_EQ(r->deviceRect.bottom, 170);
    EXPECT_EQ(line->x1, lineX1) << "a line does not turn";
}

// Points from a document or the clipboard may lie anywhere: the object is
// laid out far off the picture, never wrapped round onto it.
TEST_F(GraphObjectDrawing, AnObjectFarOffTheGraphStaysFarOff)
{
    HWND window = Open();
    const Pixels blank = Picture(window);
    for (uint8_t kind : {kObjectTextBox, kObjectBracket, kObjectRangeBar, kObjectLine}) {
        SCOPED_TRACE(int(kind));
        GraphObject* o = NewGraphObject();
        SetGraphObjectDefaults(*o, window, Graph(window), kind);
        o->x1 = -1e300;
        o->y1 = 1e12;
        o->x2 = -1e299;
        o->y2 = -1e12;
        o->selected = 0;
        AppendLiveGraphObject(o);
        const Pixels p = Picture(window);
        int32_t changed = 0, firstX = -1, firstY = -1;
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width; ++x)
                if (p.at(x, y) != blank.at(x, y) && changed++ == 0) {
                    firstX = x;
                    firstY = y;
                }
        EXPECT_EQ(changed, 0) << "nothing of it on the picture, yet at " << firstX << "," << firstY;
        EXPECT_LT(o->deviceRect.right, 0);
        FreeWindowGraphObjects(window);
    }
}

// Objects in front of the graph are drawn over the cached picture; those
// behind it are part of it.
TEST_F(GraphObjectDrawing, OnlyObjectsBehindTheGraphReachTheCachedPicture)
{
    HWND window = Open();
    GraphObject* front = Create(window, kObjectRectangle, 100, 100, 200, 150);
    GraphObject* behind = Create(window, kObjectRectangle, 250, 200, 350, 250);
    behind->behindGraph = 1;
    SetGraphObjectsSelected(window, nullptr, false);
    SendMessageW(window, kDiscardCacheMessage, 0, 0);
    Paint(window);
    const uint32_t paints = GraphFullPaintCount();
    GraphObjectHit hit{};
    ASSERT_TRUE(SelectGraphObjectAt(window, Graph(window), View(window), 150, 125, false, hit));
    Paint(window);
    EXPECT_EQ(GraphFullPaintCount(), paints) << "selecting in front keeps the cache";
    Pixels p = Picture(window);
    EXPECT_TRUE(p.ink(front->deviceRect.left, front->deviceRect.top + 20)) << "drawn over the copy";
    ASSERT_TRUE(SelectGraphObjectAt(window, Graph(window), View(window), 300, 225, false, hit));
    Paint(window);
    EXPECT_GT(GraphFullPaintCount(), paints) << "selecting behind discards it";
    p = Picture(window);
    EXPECT_TRUE(p.ink(behind->deviceRect.left, behind->deviceRect.top + 20));
}

} // namespace
} // namespace graph_objects_test
