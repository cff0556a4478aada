// The info box drawn: where it is placed (by its fractions from its anchor
// corner, centred, docked beside the frame, in a right-to-left interface,
// never at a negative position), what each symbol kind draws beside an
// entry, the order of reversed entries, and the marks of a selected box.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/graphs/axis_scale.h"
#include "app/graphs/graph_window.h"
#include "app/graphs/info_box.h"
#include "app/graphs/markers.h"
#include "app/graphs/plot_layout.h"
#include "app/graphs/shared_routines.h"
#include "frame_fixtures.h"

namespace {

using frame_fixtures::g_graph;
using frame_fixtures::SvgElement;
using graph_pictures::Canvas;

// Checks where the info box lands and what it draws. A test fills the globals for labels, kind and
// count and edits the record g_graph; BoxScene then reads all of these, lays the box out, places
// it, keeps its rectangle in g_box and draws it. Place runs that scene on a bitmap context for the
// position tests, and Draw runs it into SVG for counting elements. Layout keeps what it finds in
// the record's legend block, so tests that loop over cases clear or set up that block again before
// drawing.
InfoBoxLabel g_labels[4];
uint8_t g_kind = 0;
int32_t g_count = 0;
GraphViewState g_view{};
RECT g_box{};

void SetLabels(std::initializer_list<std::u16string> texts)
{
    // Counts from 0: the first text lands in slot 0, the title, and entry j in slot j. At most
    // four texts fit. Slots past the list keep the text of an earlier test, so g_count must not
    // reach beyond the texts given.
    int i = 0;
    for (const std::u16string& text : texts) {
        // Clearing the whole slot first ends a shorter text with zeros and leaves no tail of a
        // longer one from before.
        for (auto& unit : g_labels[i]) unit = 0;
        for (size_t k = 0; k < text.size(); ++k) g_labels[i][k] = text[k];
        ++i;
    }
}

// A plot area as a frame would leave it, the box laid out and drawn.
void BoxScene(DrawContext* context)
{
    context->colourFlag = 1;
    int32_t right = 0, bottom = 0, left = 0, top = 0;
    LayoutGraphInfoBox(context, g_graph, g_kind, g_count, g_labels, right, bottom, left, top);
    // The plot area is set before placing, which measures from it: 250 wide (250 to 500) and 300
    // high (50 to 350). The frame reaches further, to 200 on the left and 380 at the bottom. The
    // positions expected in the tests are worked out from these numbers.
    context->clipLeft = 250;
    context->clipRight = 500;
    context->clipTop = 50;
    context->clipBottom = 350;
    context->frameLeftExtent = 200;
    context->frameBottomExtent = 380;
    context->frameRightEdge = 500;
    int32_t x = 0, y = 0;
    PlaceGraphInfoBox(context, g_graph, x, y);
    // Taken from the position just returned and the size held in the context, so the tests compare
    // against the box this run placed.
    g_box = RECT{x, y, x + context->infoBoxWidth, y + context->infoBoxHeight};
    DrawGraphInfoBox(context, g_graph, &g_view);
}

class InfoBox : public frame_fixtures::FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The view is a global that outlives a test, so it starts afresh here.
        g_view = GraphViewState{};
        ClearHitRectangles(g_view);
        // Entries 1 to 3 take their markers from slots 500 to 502 and 1800 to 1802. A filled
        // circle comes out as an SVG ellipse, which the element counts rely on.
        for (int32_t j = 1; j <= 3; ++j) {
            GraphStyleTable(g_graph)[499 + j] = kMarkerFilledCircle;
            GraphStyleTable(g_graph)[1799 + j] = kMarkerFilledCircle;
        }
        // A border and a fill.
        GraphStyleTable(g_graph)[26] = 1;
        GraphStyleTable(g_graph)[27] = 2;
    }
    std::vector<SvgElement> Draw(const std::string& name) { return frame_fixtures::DrawSvg(BoxScene, 640, 440, name); }
    // Lays the box out and places it on a bitmap context; the metrics of its
    // font come back too.
    RECT Place(int32_t& lineHeight, int32_t& margin)
    {
        Canvas canvas(640, 440);
        DrawContext* context = frame_fixtures::MakeContext(canvas);
        EXPECT_NE(context, nullptr);
        // ASSERT_NE cannot be used in a function that returns a value, so the null context is
        // reported above and left here.
        if (context == nullptr) return RECT{};
        lineHeight = GetTextLineHeight(context);
        // Measured on the context that draws the box, so the docking test can work out its gaps
        // without assuming a font size.
        margin = 3 * GetAverageCharWidth(context);
        BoxScene(context);
        FreeDrawContext(context);
        return g_box;
    }
};

TEST_F(InfoBox, ItIsPlacedByItsFractionsFromItsAnchorCorner)
{
    SetLabels({u"", u"One line"});
    g_kind = kInfoBoxLine;
    g_count = 1;
    struct Case {
        const char* what;
        uint8_t placement, anchor;
        double fx, fy;
        // Expected left and top; -1 where it follows from the box's size.
        int32_t left, top;
    };
    // A fraction is a share of the plot area added to its corner: 10 % in gives 250 + 0.1 * 250 =
    // 275 and 50 + 0.1 * 300 = 80. With -5 the sums are -1000 and -1450, and both are held at 0.
    const Case cases[] = {
        {"top left, fractions 0", kInfoBoxFree, kAnchorTopLeft, 0, 0, 250, 50},
        {"top left, 10 % in", kInfoBoxFree, kAnchorTopLeft, 0.1, 0.1, 275, 80},
        {"bottom left, 0", kInfoBoxFree, kAnchorBottomLeft, 0, 0, 250, -1},
        {"top right: the right edge on the plot's", kInfoBoxFree, kAnchorTopRight, 0, 0, -1, 50},
        {"far off to the left and up: never negative", kInfoBoxFree, kAnchorTopLeft, -5, -5, 0, 0},
    };
    for (const Case& c : cases) {
        InitLegendSpec(g_graph, WideView(std::u16string_view(u"")), c.placement, c.anchor);
        // Written after InitLegendSpec, so that the case's fractions are the ones in force
        // whatever the call left there.
        SetRecordDouble(g_graph, kLegendXFractionOffset, c.fx);
        SetRecordDouble(g_graph, kLegendYFractionOffset, c.fy);
        int32_t lineHeight = 0, margin = 0;
        const RECT box = Place(lineHeight, margin);
        const int32_t w = box.right - box.left, h = box.bottom - box.top;
        // A box anchored at the right ends on 500 and one anchored at the bottom ends on 350, so
        // the expected corner is that edge less the box's own size.
        EXPECT_EQ(box.left, c.left >= 0 ? c.left : 500 - w) << c.what;
        EXPECT_EQ(box.top, c.top >= 0 ? c.top : 350 - h) << c.what;
    }
}

TEST_F(InfoBox, ItIsCentredOrDockedBesideTheFrame)
{
    SetLabels({u"", u"Entry"});
    g_kind = kInfoBoxLine;
    g_count = 1;
    struct Case {
        const char* what;
        uint8_t placement;
        bool rightToLeft;
    };
    const Case cases[] = {
        {"centred", kInfoBoxFree, false},       {"right of the frame", kInfoBoxRight, false},
        {"left of the frame", kInfoBoxLeft, false}, {"above", kInfoBoxTop, false},
        {"below", kInfoBoxBottom, false},        {"right, read right to left", kInfoBoxRight, true},
        {"left, read right to left", kInfoBoxLeft, true},
    };
    for (const Case& c : cases) {
        // The plus sign turns the lambda into a plain function pointer, a type the nullptr of the
        // other branch converts to.
        SetAxisRightToLeftSource(c.rightToLeft ? +[] { return true; } : nullptr);
        // A zeroed block: the first layout centres the box.
        for (uint32_t i = kLegendSpecOffset; i < kGraphRecordBytes; ++i) SetRecordByte(g_graph, i, 0);
        SetRecordByte(g_graph, kLegendPlacementOffset, c.placement);
        int32_t L = 0, m = 0;
        const RECT box = Place(L, m);
        const int32_t w = box.right - box.left, h = box.bottom - box.top;
        // Half of the free space goes before the box. A box 100 by 40 would stand at 250 + 75 =
        // 325 and 50 + 130 = 180.
        const int32_t centredX = 250 + (250 - w) / 2, centredY = 50 + (300 - h) / 2;
        RECT expected{centredX, centredY, 0, 0};
        // Docking moves the box along one axis and leaves it centred on the other. With a margin
        // of 18 and a line height of 15, right gives 518, top 9 and bottom 387. Read right to left
        // the sides swap: right is measured back from the plot's left edge at 250, and left goes
        // to 200 + 15 + 18 = 233.
        switch (c.placement) {
        case kInfoBoxRight: expected.left = c.rightToLeft ? 250 - w - m : 500 + m; break;
        case kInfoBoxLeft: expected.left = c.rightToLeft ? 200 + L + m : 200 - w - m; break;
        case kInfoBoxTop: expected.top = m / 2; break;
        case kInfoBoxBottom: expected.top = 380 + L / 2; break;
        default: break;
        }
        EXPECT_EQ(box.left, expected.left) << c.what;
        EXPECT_EQ(box.top, expected.top) << c.what;
    }
}

TEST_F(InfoBox, EachSymbolKindDrawsItsSample)
{
    SetLabels({u"", u"a", u"b", u"c"});
    g_count = 3;
    struct Case {
        uint8_t kind;
        // Totals over the three entries. Six ellipses mean a marker at both ends of each sample
        // line, three mean one marker per entry, and the four rectangles of the bar kind are three
        // bars and the box.
        size_t lines, ellipses, rects;
    };
    // The box itself is one rectangle.
    const Case cases[] = {
        {kInfoBoxLine, 3, 0, 1},
        {kInfoBoxBar, 0, 0, 4},
        {kInfoBoxMarker, 0, 3, 1},
        {kInfoBoxLineWithMarkers, 3, 6, 1},
        {kInfoBoxCategoryMarker, 0, 3, 1},
        {kInfoBoxLineWithCategoryMarkers, 3, 6, 1},
        {kInfoBoxSeriesLine, 3, 0, 1},
        {kInfoBoxSeriesLineWithMarker, 3, 3, 1},
    };
    for (const Case& c : cases) {
        // Without this the block would still hold what the layout of the previous kind left in it.
        for (uint32_t i = kLegendSpecOffset; i < kGraphRecordBytes; ++i) SetRecordByte(g_graph, i, 0);
        g_kind = c.kind;
        const auto all = Draw("info-box-kinds");
        EXPECT_EQ(frame_fixtures::Only(all, "line").size(), c.lines) << int(c.kind);
        EXPECT_EQ(frame_fixtures::Only(all, "ellipse").size(), c.ellipses) << int(c.kind);
        EXPECT_EQ(frame_fixtures::Only(all, "rect").size(), c.rects) << int(c.kind);
        EXPECT_EQ(frame_fixtures::Texts(all), (std::vector<std::string>{"a", "b", "c"})) << int(c.kind);
    }
    // A line in the background colour gives way to one marker.
    for (uint32_t i = kLegendSpecOffset; i < kGraphRecordBytes; ++i) SetRecordByte(g_graph, i, 0);
    g_kind = kInfoBoxLineWithMarkers;
    // The line colours of entries 1 to 3 are in slots 700 to 702. With the background colour of
    // slot 21 in them the sample lines vanish, and the six markers counted above become three.
    for (int32_t j = 1; j <= 3; ++j) GraphStyleTable(g_graph)[699 + j] = GraphStyleTable(g_graph)[21];
    const auto all = Draw("info-box-background-line");
    EXPECT_EQ(frame_fixtures::Only(all, "line").size(), 0u);
    EXPECT_EQ(frame_fixtures::Only(all, "ellipse").size(), 3u);
}

TEST_F(InfoBox, ReversedEntriesAreListedFromTheLastAndEmptyOnesTakeNoLine)
{
    SetLabels({u"Title", u"first", u"second", u"third"});
    g_kind = kInfoBoxMarker;
    // The sign gives the order and the size gives the number: -3 lists three entries from the last
    // to the first, with the title still on top.
    g_count = -3;
    auto all = Draw("info-box-reversed");
    EXPECT_EQ(frame_fixtures::Texts(all), (std::vector<std::string>{"Title", "third", "second", "first"}));
    // The user empties the middle entry: the others close up.
    SetRecordText(g_graph, kLegendEntriesOffset + kLegendEntryBytes * 2, kLegendEntryCapacity,
                  WideView(std::u16string_view(u"")));
    // The block is not cleared this time. g_labels still holds "second", so the entry stays empty
    // just because layout respects what the record already has.
    all = Draw("info-box-emptied");
    const auto texts = frame_fixtures::Only(all, "text");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[2].text, "first");
    // The step from "third" to "first" equals the step from the title to "third", so the emptied
    // entry leaves no gap.
    EXPECT_EQ(texts[2].numbers[1] - texts[1].numbers[1], texts[1].numbers[1] - texts[0].numbers[1]);
    // Hidden by the user: nothing.
    SetRecordByte(g_graph, kLegendHiddenOffset, 1);
    EXPECT_TRUE(Draw("info-box-hidden").empty());
}

TEST_F(InfoBox, OnTheScreenItsRectangleIsTheHitRectangle)
{
    SetLabels({u"", u"Entry"});
    g_kind = kInfoBoxLine;
    g_count = 1;
    Canvas canvas(640, 440);
    DrawContext* context = frame_fixtures::MakeContext(canvas, kOutputScreen);
    ASSERT_NE(context, nullptr);
    BoxScene(context);
    FreeDrawContext(context);
    // SetUp cleared the hit rectangles, so these values come from the drawing just made on a
    // screen context.
    const RECT& hit = g_view.hitRectangles[kHitInfoBox];
    EXPECT_EQ(hit.left, g_box.left);
    EXPECT_EQ(hit.top, g_box.top);
    EXPECT_EQ(hit.right, g_box.right);
    EXPECT_EQ(hit.bottom, g_box.bottom);
}

TEST_F(InfoBox, ASelectedBoxShowsCornerSquaresAndWithoutABorderADashedOutline)
{
    SetLabels({u"", u"Entry"});
    g_kind = kInfoBoxLine;
    g_count = 1;
    for (const bool bordered : {true, false}) {
        for (uint32_t i = kLegendSpecOffset; i < kGraphRecordBytes; ++i) SetRecordByte(g_graph, i, 0);
        // Puts the box at the plot's top left corner, away from the picture's edges, so the pixels
        // outside its corners can be read.
        InitLegendSpec(g_graph, WideView(std::u16string_view(u"")), kInfoBoxFree, kAnchorTopLeft);
        SetRecordByte(g_graph, kLegendSelectedOffset, 1);
        GraphStyleTable(g_graph)[26] = bordered ? 1 : 0;
        GraphStyleTable(g_graph)[27] = 0;
        Canvas canvas(640, 440);
        DrawContext* context = frame_fixtures::MakeContext(canvas);
        ASSERT_NE(context, nullptr);
        BoxScene(context);
        FreeDrawContext(context);
        // The corner square is black, 5 x 5 round the corner.
        EXPECT_EQ(GetPixel(canvas.dc, g_box.left - 2, g_box.top - 2), RGB(0, 0, 0)) << bordered;
        EXPECT_EQ(GetPixel(canvas.dc, g_box.right + 2, g_box.bottom + 2), RGB(0, 0, 0)) << bordered;
        // The square reaches two pixels out from the corner; the third must still be paper.
        EXPECT_EQ(GetPixel(canvas.dc, g_box.left - 3, g_box.top - 3), RGB(255, 255, 255)) << bordered;
        // Along the top edge: grey dashes without a border.
        int32_t grey = 0;
        // Starts and stops four pixels in, clear of the corner squares, which reach two pixels
        // inwards.
        for (int32_t x = g_box.left + 4; x < g_box.right - 4; ++x)
            if (GetPixel(canvas.dc, x, g_box.top) == RGB(128, 128, 128)) ++grey;
        if (bordered) {
            EXPECT_EQ(grey, 0);
        } else {
            EXPECT_GT(grey, 4);
        }
    }
}

} // namespace
