// The plot-area layout: where the plot rectangle goes for the graph types
// the layout treats apart, worked out by hand from the line height L = 16
// and the character width W = 7; the room a docked info box takes; the
// equal-aspect rules of the polar and coverage-ellipse plots, which must end
// for any axis range; and the info box's own layout (defaults, entries the
// user edited, the label hash).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "app/graphs/info_box.h"
#include "app/graphs/plot_layout.h"
#include "app/graphs/shared_routines.h"
#include "app/graphs/text_drawing.h"
#include "frame_fixtures.h"
#include "support/encodings.h"

namespace {

using frame_fixtures::g_graph;
using graph_pictures::Canvas;

// Pinned for the plot tests, so that an expected edge is plain integer arithmetic: L / 4 = 4, L /
// 3 = 5, W / 2 = 3. The info box is measured in the real font, so its expected sizes use metrics
// read back from the context.
constexpr int32_t kL = 16;
constexpr int32_t kW = 7;
constexpr int32_t kWidestY = 30;

// Layout works on the shared g_graph, so a test writes the record's fields first and calls it
// after. The drawing context is freed before it returns; what the tests need of it is copied into
// the members, which hold the results of the last call only.
class PlotLayout : public frame_fixtures::FrameTest {
protected:
    // The layout of the record on a drawing of the size, with the frame's
    // font metrics pinned to L and W (the box, when there is one, measures
    // in the real font).
    RECT Layout(int32_t graphType, int32_t width, int32_t height, int32_t titleLines, int32_t xTitleLines,
                int32_t yTitleLines, int32_t variant = 0, int32_t extra = 0, int32_t aspectMode = 0,
                double length1 = 0, double length2 = 0)
    {
        Canvas canvas(width, height);
        DrawContext* context = frame_fixtures::MakeContext(canvas);
        // An empty rectangle makes the caller's expectations fail; a function that returns a value
        // cannot use ASSERT.
        if (context == nullptr) return RECT{};
        context->lineHeight = kL;
        context->averageCharWidth = kW;
        // Zeroed on each call, so that no offset or limit of an earlier case is carried over.
        // widestYLabel and extraSpace go in, and the offsets and limits come back in the same
        // struct.
        measures_ = PlotAreaMeasures{};
        measures_.widestYLabel = kWidestY;
        measures_.extraSpace = extra;
        LayoutPlotArea(graphType, context, g_graph, false, false, nullptr, nullptr, aspectMode, length1, length2, 0,
                       0, nullptr, titleLines, xTitleLines, yTitleLines, variant, measures_);
        const RECT plot{context->clipLeft, context->clipTop, context->clipRight, context->clipBottom};
        xScale_ = context->xScale;
        yScale_ = context->yScale;
        boxWidth_ = context->infoBoxWidth;
        boxHeight_ = context->infoBoxHeight;
        // Taken from the font and not from the pinned fields, because the box is sized with them.
        // They need the context, so they are read before it is freed.
        lineHeight_ = GetTextLineHeight(context);
        charWidth_ = GetAverageCharWidth(context);
        int32_t h = 0;
        MeasureText(context, WideView(std::u16string_view(u"Box")), boxText_, h);
        FreeDrawContext(context);
        return plot;
    }
    PlotAreaMeasures measures_{};
    double xScale_ = 0, yScale_ = 0;
    int32_t boxWidth_ = 0, boxHeight_ = 0, lineHeight_ = 0, charWidth_ = 0, boxText_ = 0;
};

TEST_F(PlotLayout, PlotRectanglesOfTheGraphTypesAsWorkedOutByHand)
{
    // The rows vary the first one. A title line moves its edge by L = 16: left 54 to 70, top 19 to
    // 35, bottom 560 to 544. Slanted labels of extent 50 take 0.7 x 50 = 35 from the bottom. The
    // control chart's panel takes 6W = 42 from the right and the dot diagram's 14W = 98. Rotation
    // is in tenths of a degree, so 450 is a slant of 45 degrees.
    struct Case {
        const char* what;
        int32_t type, width, height, titles, xTitles, yTitles, variant, extra, rotation, xScaleKind;
        RECT plot;
    };
    // Without a box the room is the drawing: B = 600 gives bottom = 600 -
    // 15 - 16 - 5 - 4 = 560 and top = 15 + 4 = 19; left = 2W + W/2 + W +
    // 30 = 54, right = 1000 - 3W = 979.
    const Case cases[] = {
        {"no titles", 0, 1000, 600, 0, 0, 0, 0, 0, 0, 1, {54, 19, 979, 560}},
        {"one line of each title", 0, 1000, 600, 1, 1, 1, 0, 0, 0, 1, {70, 35, 979, 544}},
        {"two-line graph and Y titles", 0, 1000, 600, 2, 0, 2, 0, 0, 0, 1, {86, 51, 979, 560}},
        {"slanted labels keep 70 % of their extent", 0, 1000, 600, 0, 0, 0, 0, 50, 450, 1, {54, 19, 979, 525}},
        {"upright labels keep all of it", 0, 1000, 600, 0, 0, 0, 0, 50, 900, 1, {54, 19, 979, 510}},
        {"control chart: a side panel", 230, 1000, 600, 0, 0, 0, 0, 0, 0, 1, {54, 19, 937, 560}},
        {"dot diagram: a wider panel", 150, 1000, 600, 0, 0, 0, 0, 0, 0, 1, {54, 19, 881, 560}},
        {"forest plot: the row labels, no extra W", 1830, 1000, 600, 0, 0, 0, 0, 0, 0, 1, {47, 19, 979, 560}},
        {"data comparison: title at the left", 170, 1000, 600, 2, 1, 1, 0, 0, 0, 1, {86, 19, 979, 560}},
        {"box plot of categories gives a line back", 40, 1000, 600, 0, 0, 0, 0, 0, 0, 0, {54, 19, 979, 576}},
        {"box plot on a numeric axis does not", 40, 1000, 600, 0, 0, 0, 0, 0, 0, 1, {54, 19, 979, 560}},
        {"frequency chart variant 2", 80, 1000, 600, 0, 0, 0, 2, 0, 0, 1, {54, 19, 979, 576}},
        {"frequency chart variant 1", 80, 1000, 600, 0, 0, 0, 1, 0, 0, 1, {54, 19, 979, 560}},
        {"multiple variables variant 1", 200, 1000, 600, 0, 0, 0, 1, 0, 0, 1, {54, 19, 979, 576}},
        // Square, landscape: bottom 560 - 16 - 8 = 536, top 19 + 8 = 27, s =
        // 509, left = (1000 - 509)/2 + 46 - 16 = 275.
        {"ROC curve, landscape", 140, 1000, 600, 0, 1, 1, 0, 0, 0, 1, {275, 27, 784, 536}},
        // Square, portrait: s = 600 - 30 - 64 = 506, left = 47 + 30, top =
        // (1000 - 506)/2.
        {"ROC comparison, portrait", 160, 600, 1000, 0, 0, 0, 0, 0, 0, 1, {77, 247, 583, 753}},
    };
    for (const Case& c : cases) {
        // g_graph outlives a case, so both fields are written for each one; otherwise the 900 of
        // the upright labels would still apply to the cases after it.
        SetRecordInt32(g_graph, kXLabelRotationOffset, c.rotation);
        SetRecordInt32(g_graph, kXScaleKindOffset, c.xScaleKind);
        const RECT plot = Layout(c.type, c.width, c.height, c.titles, c.xTitles, c.yTitles, c.variant, c.extra);
        EXPECT_EQ(plot.left, c.plot.left) << c.what;
        EXPECT_EQ(plot.top, c.plot.top) << c.what;
        EXPECT_EQ(plot.right, c.plot.right) << c.what;
        EXPECT_EQ(plot.bottom, c.plot.bottom) << c.what;
        EXPECT_EQ(measures_.rightLimit, c.width) << c.what;
        EXPECT_EQ(measures_.bottomLimit, c.height) << c.what;
    }
}

TEST_F(PlotLayout, ADockedInfoBoxTakesItsRoomOnItsSide)
{
    for (const uint8_t placement : {kInfoBoxRight, kInfoBoxLeft, kInfoBoxTop, kInfoBoxBottom, kInfoBoxFree}) {
        InitLegendSpec(g_graph, WideView(std::u16string_view(u"Box")), placement, kAnchorTopLeft);
        const RECT plot = Layout(0, 1000, 600, 0, 0, 0);
        // One line of free text and no title: the text's width and a margin
        // of 3 characters; 1 + 1 lines less half a line.
        const int32_t m = 3 * charWidth_;
        // Asserted, since the expected edges below are built from these two sizes. The halving is
        // in whole pixels: a line height of 15 gives 30 - 7 = 23.
        ASSERT_EQ(boxWidth_, boxText_ + m) << int(placement);
        ASSERT_EQ(boxHeight_, 2 * lineHeight_ - lineHeight_ / 2) << int(placement);
        // The width and height left once the box and its margin are taken. The rules for a graph
        // without a box then use these in place of 1000 and 600.
        const int32_t right = 1000 - boxWidth_ - m;
        const int32_t below = 600 - boxHeight_ - m;
        switch (placement) {
        case kInfoBoxRight:
            EXPECT_EQ(plot.right, right - 3 * kW);
            EXPECT_EQ(plot.left, 54);
            break;
        case kInfoBoxLeft:
            // The room is taken on both sides, so the plot keeps its right.
            EXPECT_EQ(measures_.leftOffset, boxWidth_ + m);
            EXPECT_EQ(plot.left, 54 + boxWidth_ + m);
            EXPECT_EQ(plot.right, 979);
            break;
        case kInfoBoxTop:
            EXPECT_EQ(measures_.topOffset, boxHeight_ + m);
            // The margins come from the height that is left, then the plot moves down by the box
            // and its margin. If those take 50, below is 550 and 550 / 40 = 13, so top = 13 + 4 +
            // 50 = 67 and bottom = 550 - 13 - 16 - 5 - 4 + 50 = 562.
            EXPECT_EQ(plot.top, below / 40 + kL / 4 + boxHeight_ + m);
            EXPECT_EQ(plot.bottom, below - below / 40 - kL - kL / 3 - kL / 4 + boxHeight_ + m);
            break;
        case kInfoBoxBottom:
            EXPECT_EQ(measures_.bottomLimit, below);
            EXPECT_EQ(plot.bottom, below - below / 40 - kL - kL / 3 - kL / 4);
            break;
        default:
            // A freely placed box takes no room, so these are the edges of a graph without one.
            EXPECT_EQ(plot.left, 54);
            EXPECT_EQ(plot.right, 979);
            EXPECT_EQ(plot.bottom, 560);
            break;
        }
    }
}

TEST_F(PlotLayout, EqualAspectRulesEndWithOneStepEquallyLongBothWays)
{
    // In mode 1 one X step must be equally long across and up. In mode 2 length1 across must match
    // length2 up: with 10 and 30, an X unit is drawn three times as long as a Y unit.
    struct Case {
        const char* what;
        int32_t type, width, height, mode;
        double xStart, xEnd, xStep, yStart, yEnd, length1, length2;
    };
    const Case cases[] = {
        {"polar, wide", 1886, 1000, 600, 1, -10, 10, 5, 0, 1, 0, 0},
        {"polar, tall", 1886, 500, 900, 1, -3, 3, 1, 0, 1, 0, 0},
        {"coverage ellipse, equal steps", 260, 1000, 600, 1, 0, 40, 5, 0, 120, 0, 0},
        {"coverage ellipse, tall", 260, 400, 900, 1, 0, 10, 2, -50, 50, 0, 0},
        {"coverage ellipse, equal lengths", 260, 1000, 600, 2, 0, 40, 5, 0, 120, 10, 30},
        {"mirrored X axis", 1886, 800, 700, 1, 10, -10, -5, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        WriteGraphAxis(g_graph, GraphAxis::X, GraphAxisFields{0, 0, c.xStep, c.xStart, c.xEnd, 0, 5, 0, kScaleLinear});
        WriteGraphAxis(g_graph, GraphAxis::Y, GraphAxisFields{0, 0, 1, c.yStart, c.yEnd, 0, 5, 0, kScaleLinear});
        const RECT plot = Layout(c.type, c.width, c.height, 0, 0, 0, 0, 0, c.mode, c.length1, c.length2);
        ASSERT_GT(plot.right, plot.left) << c.what;
        ASSERT_GT(plot.bottom, plot.top) << c.what;
        int32_t a = 0, b = 0;
        if (c.mode == 2) {
            // The scales are pixels per axis unit; adding 0.5 and truncating rounds a positive
            // length to the nearest pixel.
            a = static_cast<int32_t>(std::trunc(0.5 + xScale_ * c.length1));
            b = static_cast<int32_t>(std::trunc(0.5 + yScale_ * c.length2));
        } else {
            a = static_cast<int32_t>(std::trunc(c.xStep * xScale_ + 0.5));
            b = static_cast<int32_t>(std::trunc(c.xStep * yScale_ + 0.5));
        }
        // Both are whole numbers, so a difference below 1 means they are equal. The check on a
        // rules out that they agree only because both are 0.
        EXPECT_LT(std::abs(a - b), 1) << c.what << ": " << a << " across, " << b << " up";
        EXPECT_GT(a, 0) << c.what;
    }
}

TEST_F(PlotLayout, TheAspectLoopsEndForRangesTheyCannotDivideBy)
{
    // Ordered comparisons with NaN are false, so a loop that waits for one to come true would not
    // end. The zero ranges would make a scale a division by zero.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        int32_t type, mode;
        double start, end, step;
    };
    const Case cases[] = {
        {"polar, zero range", 1886, 1, 5, 5, 1},
        {"polar, zero range at 0", 1886, 1, 0, 0, 0},
        {"coverage ellipse, zero ranges", 260, 1, 3, 3, 1},
        {"coverage ellipse, zero ranges, lengths", 260, 2, 3, 3, 1},
        {"polar, range no number", 1886, 1, nan, 1, 1},
        {"polar, infinite range", 1886, 1, -inf, inf, 1},
        {"polar, a step far larger than the plot", 1886, 1, 0, 1, 1e300},
    };
    for (const Case& c : cases) {
        WriteGraphAxis(g_graph, GraphAxis::X, GraphAxisFields{0, 0, c.step, c.start, c.end, 0, 5, 0, kScaleLinear});
        WriteGraphAxis(g_graph, GraphAxis::Y, GraphAxisFields{0, 0, c.step, c.start, c.end, 0, 5, 0, kScaleLinear});
        // Returning at all is the first thing tested here. The lengths 1e300 and 1 are too far
        // apart for a plot to show them equally long.
        const RECT plot = Layout(c.type, 800, 600, 0, 0, 0, 0, 0, c.mode, 1e300, 1);
        // Ended, with a rectangle inside the drawing.
        EXPECT_GE(plot.left, 0) << c.what;
        EXPECT_LE(plot.right, 800) << c.what;
        EXPECT_LE(plot.bottom, 600) << c.what;
        // An empty rectangle is accepted: for a range that cannot be scaled, the edges need only
        // be in order.
        EXPECT_LE(plot.left, plot.right) << c.what;
        EXPECT_LE(plot.top, plot.bottom) << c.what;
    }
}

// --- the info box's layout ---------------------------------------------

InfoBoxLabel g_labels[4];

// The title goes to index 0 and the entries to 1 to 3, the same places they have in the stored
// legend. Each text must be shorter than a label, as no length is checked.
void SetLabels(const std::u16string& title, const std::u16string& a, const std::u16string& b, const std::u16string& c)
{
    const std::u16string* texts[] = {&title, &a, &b, &c};
    for (int i = 0; i < 4; ++i) {
        // The whole label is cleared, so a shorter text ends in a zero and is not followed by the
        // rest of an earlier one.
        for (auto& unit : g_labels[i]) unit = 0;
        for (size_t k = 0; k < texts[i]->size(); ++k) g_labels[i][k] = (*texts[i])[k];
    }
}

// Entry 0 is the title. The text is copied into a string because the view points into spec, which
// ends with this function.
std::u16string EntryOf(int32_t i)
{
    LegendSpec spec;
    ReadLegendSpec(g_graph, spec);
    return std::u16string(WideView(spec.entries[i], kLegendEntryCapacity).view());
}

// g_graph is kept between calls in a test, so a second LayoutBox works on the record the first one
// left, including edits made in between. The right, bottom, left and top members receive the edges
// the box leaves in a drawing of 600 by 400.
class InfoBoxLayout : public frame_fixtures::FrameTest {
protected:
    void LayoutBox(uint8_t kind, int32_t count, const InfoBoxLabel* labels)
    {
        Canvas canvas(600, 400);
        DrawContext* context = frame_fixtures::MakeContext(canvas);
        // In a helper the ASSERT leaves only LayoutBox; the test goes on with the members as they
        // were.
        ASSERT_NE(context, nullptr);
        LayoutGraphInfoBox(context, g_graph, kind, count, labels, right_, bottom_, left_, top_);
        width_ = context->infoBoxWidth;
        height_ = context->infoBoxHeight;
        lineHeight_ = GetTextLineHeight(context);
        charWidth_ = GetAverageCharWidth(context);
        FreeDrawContext(context);
    }
    int32_t right_ = 0, bottom_ = 0, left_ = 0, top_ = 0, width_ = 0, height_ = 0, lineHeight_ = 0, charWidth_ = 0;
};

TEST_F(InfoBoxLayout, TheFirstLayoutSetsTheDefaultsAndCopiesTheLabels)
{
    SetLabels(u"Groups", u"First", u"Second", u"Third");
    LayoutBox(kInfoBoxMarker, -3, g_labels);
    LegendSpec spec;
    ReadLegendSpec(g_graph, spec);
    EXPECT_EQ(spec.initialised, 1);
    EXPECT_EQ(spec.present, 1);
    EXPECT_EQ(spec.textMode, 0);
    EXPECT_EQ(spec.reversed, 1) << "a negative count lists the entries from the last";
    EXPECT_EQ(spec.count, 3);
    EXPECT_EQ(spec.xFraction, kGraphMissingValue);
    EXPECT_EQ(spec.yFraction, kGraphMissingValue);
    // The entries are stored in the order of the labels even for the negative count: the reversal
    // is kept only as the flag.
    EXPECT_EQ(EntryOf(0), u"Groups");
    EXPECT_EQ(EntryOf(1), u"First");
    EXPECT_EQ(EntryOf(3), u"Third");
    // Title and three rows, each a line, less half a line.
    EXPECT_EQ(height_, lineHeight_ * 5 - lineHeight_ / 2);
    // Placed right of the plot by default (placement 0 in a zeroed block),
    // with a margin of three characters.
    EXPECT_EQ(right_, 600 - width_ - 3 * charWidth_);
    EXPECT_EQ(bottom_, 400);
}

TEST_F(InfoBoxLayout, EditedEntriesLastUntilTheProcedureHandsOverOtherLabels)
{
    SetLabels(u"", u"Alpha", u"Beta", u"Gamma");
    LayoutBox(kInfoBoxLine, 3, g_labels);
    ASSERT_EQ(EntryOf(2), u"Beta");
    // The user renames an entry on the property sheet.
    SetRecordText(g_graph, kLegendEntriesOffset + kLegendEntryBytes * 2, kLegendEntryCapacity,
                  WideView(std::u16string_view(u"Renamed")));
    LayoutBox(kInfoBoxLine, 3, g_labels);
    EXPECT_EQ(EntryOf(2), u"Renamed") << "the same labels leave the user's entry alone";
    EXPECT_EQ(EntryOf(1), u"Alpha");
    // Only the third label changes, yet the rename of the second is lost, because a set that
    // differs is copied as a whole.
    SetLabels(u"", u"Alpha", u"Beta", u"Delta");
    LayoutBox(kInfoBoxLine, 3, g_labels);
    EXPECT_EQ(EntryOf(2), u"Beta") << "a new label set replaces every entry";
    EXPECT_EQ(EntryOf(3), u"Delta");
}

TEST_F(InfoBoxLayout, ABoxWithNothingToShowTakesNoRoom)
{
    // A null freeText leaves the record without a free-text legend. For rows, CR LF is one break
    // and a closing CR adds nothing, so the fourth case has 2; an empty line in between does
    // count, so the last has 3.
    struct Case {
        const char* what;
        const char16_t* freeText;
        uint8_t kind;
        int32_t count;
        bool labels;
        bool present;
        int32_t rows;
    };
    const Case cases[] = {
        {"text mode, empty title and free text", u"", 0, 0, false, false, 0},
        {"entries without labels", nullptr, kInfoBoxLine, 2, false, false, 0},
        {"entries of kind 0", nullptr, 0, 2, true, false, 0},
        {"free text with a closing carriage return", u"One\r\nTwo\r", 0, 0, false, true, 2},
        {"free text of three lines, one empty", u"One\r\rThree", 0, 0, false, true, 3},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh record, so a legend set up for one case cannot make the
        // next one's box present.
        frame_fixtures::PrepareGraph(g_graph, scheme_, 0, 1, 0, 1);
        if (c.freeText != nullptr) InitLegendSpec(g_graph, WideView(std::u16string_view(c.freeText)), kInfoBoxRight, 1);
        SetLabels(u"", u"a", u"b", u"c");
        LayoutBox(c.kind, c.count, c.labels ? g_labels : nullptr);
        EXPECT_EQ(GetRecordByte(g_graph, kLegendPresentOffset), c.present ? 1 : 0) << c.what;
        if (!c.present) {
            EXPECT_EQ(right_, 600) << c.what;
            EXPECT_EQ(bottom_, 400) << c.what;
        } else {
            // One line more than the rows, less half a line: with a line height of 16, two rows
            // give 48 - 8 = 40.
            EXPECT_EQ(height_, lineHeight_ * (c.rows + 1) - lineHeight_ / 2) << c.what;
            EXPECT_LT(right_, 600) << c.what;
        }
    }
}

TEST_F(InfoBoxLayout, TheLabelHashCoversTheFirst1024Characters)
{
    // An empty set hashes the opening mark alone.
    const char16_t mark[] = {0x00DF};
    uint32_t none = 0;
    HashLegendLabels(0, nullptr, none);
    EXPECT_EQ(none, RSHash(mark, 1));
    // "a" and "b": the mark, each label, the mark after each.
    SetLabels(u"", u"a", u"b", u"");
    const char16_t ab[] = {0x00DF, u'a', 0x00DF, u'b', 0x00DF};
    uint32_t two = 0;
    // The expected hash is taken over one run of 5 units, so the marks between labels count:
    // moving a character from one label to the next changes the run.
    HashLegendLabels(2, g_labels, two);
    EXPECT_EQ(two, RSHash(ab, 5));
    // Labels of 263 characters: the fourth one starts past 1,024 characters
    // (1 + 3 x 264 = 793, then 231 of it), so what it holds past that is
    // not hashed.
    static InfoBoxLabel longLabels[5];
    // Static storage starts as zeros and the inner loop stops one short of the capacity, so each
    // label keeps its terminator. Index 0, the title's place, stays empty.
    for (int i = 1; i <= 4; ++i)
        for (uint32_t k = 0; k < kInfoBoxLabelCapacity - 1; ++k) longLabels[i][k] = u'a' + i;
    uint32_t first = 0, second = 0;
    HashLegendLabels(4, longLabels, first);
    // The fourth label starts at position 793, so index 240 is position 1033, past the last hashed
    // one, 1023.
    longLabels[4][240] = u'z';
    HashLegendLabels(4, longLabels, second);
    EXPECT_EQ(first, second);
    // Index 200 is position 993, inside the hashed part, so this change must show. The earlier one
    // at 240 stays in place but has no effect.
    longLabels[4][200] = u'z';
    HashLegendLabels(4, longLabels, second);
    EXPECT_NE(first, second);
}

} // namespace
