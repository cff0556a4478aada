// The reference lines on a record and the view of a last rendering, without
// a window: adding, the hit test with its margin and tolerance, dragging
// out, dropping, deleting and typing a value, each with its one undo step
// or none, the rounding of values made from pixels, and a collapsed plot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "app/graphs/graph_record.h"
#include "app/graphs/graph_undo.h"
#include "app/graphs/graph_window.h"
#include "app/graphs/reference_lines.h"

namespace {

constexpr double kMissing = kGraphMissingValue;

class ReferenceLines : public testing::Test {
protected:
    void SetUp() override
    {
        graph_ = GraphRecord{};
        for (uint32_t slot = 0; slot < 2 * kReferenceValueSlots; ++slot)
            SetRecordDouble(graph_, kXReferenceValuesOffset + 8 * slot, kMissing);
        // Both axes 0..10 over a plot of 300 x 260 pixels, two label
        // decimals.
        const GraphAxisFields axis{0, 10, 2, 0, 10, 2, 6, 1, kScaleLinear};
        WriteGraphAxis(graph_, GraphAxis::X, axis);
        WriteGraphAxis(graph_, GraphAxis::Y, axis);
        view_ = GraphViewState{};
        view_.plot = RECT{50, 40, 350, 300};
        view_.xScale = 30;
        view_.yScale = 26;
        view_.frameLineWidth = 1;
        view_.referenceLineWidth = 9;
        undo_ = CreateGraphUndoStack();
        ASSERT_NE(undo_, nullptr);
        ClearCurrentReferenceLine();
    }
    void TearDown() override { FreeGraphUndoStack(undo_); }

    double X(int32_t slot) const { return GetRecordDouble(graph_, kXReferenceValuesOffset + 8 * slot); }
    double Y(int32_t slot) const { return GetRecordDouble(graph_, kYReferenceValuesOffset + 8 * slot); }
    void SetX(int32_t slot, double v) { SetRecordDouble(graph_, kXReferenceValuesOffset + 8 * slot, v); }
    void SetY(int32_t slot, double v) { SetRecordDouble(graph_, kYReferenceValuesOffset + 8 * slot, v); }
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(graph_.bytes, graph_.bytes + kGraphRecordBytes); }
    bool Hit(int32_t& x, int32_t& y, RECT& r, double& value, bool& isNew, int32_t graphType = 1)
    {
        return HitTestReferenceLine(graphType, graph_, view_.plot, view_.xScale, view_.yScale,
                                    view_.referenceLineWidth, x, y, r, value, isNew);
    }
    // One step undone: true when there was one.
    bool PopOne() { return PopGraphUndo(undo_, &graph_); }

    GraphRecord graph_{};
    GraphViewState view_{};
    GraphUndoStack* undo_ = nullptr;
};

// A value made from a pixel keeps the axis label decimals and two more on
// a linear axis, four more on a logarithmic one (after 10 to its power).
TEST_F(ReferenceLines, AValueFromAPixelIsRoundedToTheAxisDecimalsAndTwoOrFourMore)
{
    struct Case {
        const char* name;
        bool logarithmicY;
        double start;
        double scale;
        int32_t pixel;
        double expected;
    } cases[] = {
        // R: round(100 / 30, 4)
        {"linear X", false, 0, 30, 150, 3.3333},
        // R: round(10^((300 - 237) / 50 - 1), 6)
        {"log Y", true, -1, 50, 237, 1.819701},
        // R: round(10^((300 - 120) / 50 - 1), 6)
        {"log Y above one", true, -1, 50, 120, 398.107171},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReferenceAxis axis = c.logarithmicY ? ReferenceAxis::Y : ReferenceAxis::X;
        GraphAxisFields fields = ReadGraphAxis(graph_, c.logarithmicY ? GraphAxis::Y : GraphAxis::X);
        fields.scaleKind = c.logarithmicY ? kScaleLogarithmic : kScaleLinear;
        fields.start = c.start;
        WriteGraphAxis(graph_, c.logarithmicY ? GraphAxis::Y : GraphAxis::X, fields);
        (c.logarithmicY ? view_.yScale : view_.xScale) = c.scale;
        double value = 0;
        ASSERT_TRUE(ReferencePixelToValue(graph_, view_, axis, c.pixel, value));
        EXPECT_NEAR(value, c.expected, 1e-9);
    }
}

// Commands 2005 and 2006: a line at the point, or a fifth into the plot for
// a point outside it; nothing, and no undo step, once all 16 slots are set.
TEST_F(ReferenceLines, AddingTakesTheFirstFreeSlotAtThePointOrAFifthIntoThePlot)
{
    ASSERT_TRUE(AddReferenceLine(nullptr, undo_, graph_, view_, false, 150, 100));
    EXPECT_NEAR(X(0), 3.3333, 1e-12);
    ASSERT_TRUE(AddReferenceLine(nullptr, undo_, graph_, view_, true, 150, 10));
    // 300 - 260 / 5 = 248, (300 - 248) / 26 = 2
    EXPECT_EQ(Y(0), 2.0);
    ASSERT_TRUE(AddReferenceLine(nullptr, undo_, graph_, view_, false, 2147483647, 2147483647));
    // 50 + 300 / 5 = 110, 60 / 30 = 2
    EXPECT_EQ(X(1), 2.0);
    EXPECT_TRUE(PopOne());
    EXPECT_EQ(X(1), kMissing) << "each addition is one step";

    for (int32_t slot = 0; slot < static_cast<int32_t>(kReferenceValueSlots); ++slot) SetX(slot, slot * 0.5);
    while (PopOne()) {
    }
    for (int32_t slot = 0; slot < static_cast<int32_t>(kReferenceValueSlots); ++slot) SetX(slot, slot * 0.5);
    const std::vector<uint8_t> full = Bytes();
    EXPECT_FALSE(AddReferenceLine(nullptr, undo_, graph_, view_, false, 150, 100));
    EXPECT_EQ(Bytes(), full);
    EXPECT_FALSE(CanUndoGraph(undo_)) << "a refused addition pushes nothing";
}

// The hit test: a line within a third of its width (at least 3 pixels), a
// new line from the margin beside or above the plot, nothing beyond the
// margin or where insertion is off.
TEST_F(ReferenceLines, TheHitTestFindsLinesAndTheMarginWhereNewOnesStart)
{
    SetX(2, 4.0);  // at 50 + 120 = 170
    SetY(5, 5.0);  // at 300 - 130 = 170
    struct Case {
        const char* name;
        POINT at;
        bool hit;
        bool isNew;
        ReferenceAxis axis;
        int32_t slot;
        POINT snapped;
        double value;
    } cases[] = {
        {"one pixel left of the plot", {49, 120}, true, true, ReferenceAxis::X, 0, {49, 120}, kMissing},
        {"beyond the margin (5 pixels)", {44, 120}, false, false, ReferenceAxis::X, -1, {44, 120}, kMissing},
        {"on the vertical line, 2 off", {172, 120}, true, false, ReferenceAxis::X, 2, {170, 120}, 4.0},
        {"3 off: the tolerance", {167, 120}, true, false, ReferenceAxis::X, 2, {170, 120}, 4.0},
        {"4 off: missed", {174, 120}, false, false, ReferenceAxis::X, -1, {174, 120}, kMissing},
        {"on the horizontal line", {300, 171}, true, false, ReferenceAxis::Y, 5, {300, 170}, 5.0},
        {"below the plot", {200, 303}, true, true, ReferenceAxis::Y, 0, {200, 303}, kMissing},
        {"inside, on nothing", {250, 80}, false, false, ReferenceAxis::X, -1, {250, 80}, kMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t x = c.at.x, y = c.at.y;
        RECT r{};
        double value = 0;
        bool isNew = false;
        EXPECT_EQ(Hit(x, y, r, value, isNew), c.hit);
        if (!c.hit) continue;
        EXPECT_EQ(GetCurrentReferenceLine().slot, c.slot);
        EXPECT_EQ(GetCurrentReferenceLine().axis, c.axis);
        EXPECT_EQ(isNew, c.isNew);
        EXPECT_EQ(x, c.snapped.x);
        EXPECT_EQ(y, c.snapped.y);
        EXPECT_EQ(value, c.value);
        if (c.axis == ReferenceAxis::X) EXPECT_TRUE(r.left == x && r.right == x && r.top == 40 && r.bottom == 300);
        else EXPECT_TRUE(r.top == y && r.bottom == y && r.left == 50 && r.right == 350);
    }
    SetRecordByte(graph_, kNoInsertionOffset, 1);
    int32_t x = 172, y = 120;
    RECT r{};
    double value = 0;
    bool isNew = false;
    EXPECT_FALSE(Hit(x, y, r, value, isNew)) << "no insertion: no line is picked up";
}

// Without a Y scale no horizontal line is possible; without an X scale no
// vertical one, except on a histogram; a logarithmic axis skips values it
// cannot show.
TEST_F(ReferenceLines, WhichLinesAreThereFollowsTheScalesOfTheAxes)
{
    SetRecordInt32(graph_, kYScaleKindOffset, kScaleNotSet);
    int32_t x = 200, y = 303;
    RECT r{};
    double value = 0;
    bool isNew = false;
    EXPECT_FALSE(Hit(x, y, r, value, isNew)) << "below the plot, without a Y scale";
    SetRecordInt32(graph_, kXScaleKindOffset, kScaleNotSet);
    x = 49;
    y = 120;
    EXPECT_FALSE(Hit(x, y, r, value, isNew));
    x = 49;
    EXPECT_TRUE(Hit(x, y, r, value, isNew, 10)) << "a histogram always has vertical lines";

    SetRecordInt32(graph_, kXScaleKindOffset, kScaleLogarithmic);
    GraphAxisFields fields = ReadGraphAxis(graph_, GraphAxis::X);
    fields.start = -1;
    WriteGraphAxis(graph_, GraphAxis::X, fields);
    SetX(0, -3.0);  // no logarithm: skipped
    SetX(1, 10.0);  // log 1: 50 + trunc(0.5 + 2 x 30) = 110
    x = 111;
    y = 120;
    ASSERT_TRUE(Hit(x, y, r, value, isNew));
    EXPECT_EQ(GetCurrentReferenceLine().slot, 1);
    EXPECT_EQ(value, 10.0);
}

// Dragged beyond the margin the line is removed (one step), and the drag
// ends; a new line from the margin has nothing stored to remove.
TEST_F(ReferenceLines, ALineDraggedOutIsRemovedWithOneStep)
{
    SetX(0, 4.0);
    int32_t x = 170, y = 120;
    RECT r{};
    double value = 0;
    bool isNew = false;
    ASSERT_TRUE(Hit(x, y, r, value, isNew));
    const std::vector<uint8_t> before = Bytes();
    bool removed = false;
    RECT inside{60, 10, 60, 330};
    EXPECT_TRUE(DragReferenceLine(nullptr, undo_, graph_, view_, 170, 120, inside, removed));
    EXPECT_EQ(inside.top, 40);
    EXPECT_EQ(inside.bottom, 300) << "the line is held to the plot";
    EXPECT_FALSE(CanUndoGraph(undo_));
    RECT out{44, 40, 44, 300};
    EXPECT_FALSE(DragReferenceLine(nullptr, undo_, graph_, view_, 170, 120, out, removed));
    EXPECT_TRUE(removed);
    EXPECT_EQ(X(0), kMissing);
    EXPECT_TRUE(PopOne());
    EXPECT_EQ(Bytes(), before);

    x = 49;
    y = 120;
    ASSERT_TRUE(Hit(x, y, r, value, isNew));
    ASSERT_TRUE(isNew);
    RECT left{30, 40, 30, 300};
    EXPECT_FALSE(DragReferenceLine(nullptr, undo_, graph_, view_, 49, 120, left, removed));
    EXPECT_FALSE(removed);
    EXPECT_FALSE(CanUndoGraph(undo_)) << "nothing was removed, nothing is pushed";
}

// The release: inside the plot the line takes the value there, outside it
// goes; a release at the press point and a new line released outside
// change nothing and push nothing.
TEST_F(ReferenceLines, TheReleasePutsTheLineAtItsValueOrRemovesIt)
{
    SetY(0, 5.0);
    const auto pick = [&](int32_t x, int32_t y) {
        RECT r{};
        double value = 0;
        bool isNew = false;
        return Hit(x, y, r, value, isNew);
    };
    ASSERT_TRUE(pick(200, 170));
    EXPECT_FALSE(DropReferenceLine(nullptr, undo_, graph_, view_, 200, 200, 170, 170));
    EXPECT_EQ(Y(0), 5.0);
    EXPECT_FALSE(CanUndoGraph(undo_));

    ASSERT_TRUE(pick(200, 170));
    EXPECT_TRUE(DropReferenceLine(nullptr, undo_, graph_, view_, 200, 230, 170, 92));
    // R: round((300 - 92) / 26, 4)
    EXPECT_EQ(Y(0), 8.0);
    ASSERT_TRUE(pick(230, 92));
    EXPECT_TRUE(DropReferenceLine(nullptr, undo_, graph_, view_, 230, 230, 92, 320));
    EXPECT_EQ(Y(0), kMissing) << "released below the plot";
    EXPECT_TRUE(PopOne());
    EXPECT_EQ(Y(0), 8.0);
    EXPECT_TRUE(PopOne());
    EXPECT_EQ(Y(0), 5.0);

    ASSERT_TRUE(pick(200, 10 + 25));
    ASSERT_EQ(GetCurrentReferenceLine().slot, 1) << "a new line above the plot";
    EXPECT_FALSE(DropReferenceLine(nullptr, undo_, graph_, view_, 200, 200, 35, 20));
    EXPECT_FALSE(CanUndoGraph(undo_));
}

// A typed value: on the axis (either end included, either direction, as
// axis values on a logarithmic axis) the line takes it; off the axis, or
// no number, the line goes.
TEST_F(ReferenceLines, ATypedValueOffTheAxisRemovesTheLine)
{
    struct Case {
        const char* name;
        int32_t scaleKind;
        double start;
        double end;
        double typed;
        bool kept;
    } cases[] = {
        {"inside", kScaleLinear, 0, 10, 5, true},
        {"at the end", kScaleLinear, 0, 10, 10, true},
        {"above", kScaleLinear, 0, 10, 10.5, false},
        {"below", kScaleLinear, 0, 10, -0.1, false},
        {"mirrored axis", kScaleLinear, 10, 0, 7, true},
        {"no number", kScaleLinear, 0, 10, std::numeric_limits<double>::quiet_NaN(), false},
        {"the missing value", kScaleLinear, 0, 10, kMissing, false},
        {"infinite", kScaleLinear, 0, 10, std::numeric_limits<double>::infinity(), false},
        {"log inside", kScaleLogarithmic, -1, 1, 3, true},
        {"log below", kScaleLogarithmic, -1, 1, 0.05, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphAxisFields fields = ReadGraphAxis(graph_, GraphAxis::X);
        fields.scaleKind = c.scaleKind;
        fields.start = c.start;
        fields.end = c.end;
        WriteGraphAxis(graph_, GraphAxis::X, fields);
        view_.xScale = 300.0 / std::fabs(c.end - c.start);
        // The line the element menu found.
        for (int32_t slot = 0; slot < static_cast<int32_t>(kReferenceValueSlots); ++slot) SetX(slot, kMissing);
        ASSERT_TRUE(AddReferenceLine(nullptr, nullptr, graph_, view_, false, 150, 100));
        EXPECT_TRUE(SetReferenceLineValue(undo_, graph_, c.typed));
        const double stored = X(GetCurrentReferenceLine().slot);
        if (c.kept) EXPECT_EQ(stored, c.typed);
        else EXPECT_EQ(stored, kMissing);
        EXPECT_TRUE(PopOne()) << "one step";
        EXPECT_FALSE(CanUndoGraph(undo_));
    }
}

// The element menu's Delete empties the current line with one step;
// without a current line it does nothing.
TEST_F(ReferenceLines, DeleteEmptiesTheCurrentLine)
{
    EXPECT_FALSE(DeleteReferenceLine(nullptr, undo_, graph_, view_, RECT{}));
    SetX(3, 6.0);
    int32_t x = 50 + 180, y = 100;
    RECT r{};
    double value = 0;
    bool isNew = false;
    ASSERT_TRUE(Hit(x, y, r, value, isNew));
    EXPECT_TRUE(DeleteReferenceLine(nullptr, undo_, graph_, view_, r));
    EXPECT_EQ(X(3), kMissing);
    EXPECT_FALSE(DeleteReferenceLine(nullptr, undo_, graph_, view_, r)) << "already empty";
    EXPECT_TRUE(PopOne());
    EXPECT_EQ(X(3), 6.0);
    EXPECT_FALSE(CanUndoGraph(undo_));
}

// A plot collapsed to nothing (a window shrunk to no room) has no scale:
// no pixel gives a value, so nothing is added or put down, and no number
// made of a division by zero reaches the record.
TEST_F(ReferenceLines, ACollapsedPlotGivesNoValuesAndStoresNone)
{
    view_.plot = RECT{50, 40, 50, 40};
    view_.xScale = 0;
    view_.yScale = std::numeric_limits<double>::infinity();
    double value = 0;
    EXPECT_FALSE(ReferencePixelToValue(graph_, view_, ReferenceAxis::X, 50, value));
    EXPECT_FALSE(ReferencePixelToValue(graph_, view_, ReferenceAxis::Y, 40, value));
    const std::vector<uint8_t> before = Bytes();
    EXPECT_FALSE(AddReferenceLine(nullptr, undo_, graph_, view_, false, 50, 40));
    EXPECT_FALSE(AddReferenceLine(nullptr, undo_, graph_, view_, true, 50, 40));
    int32_t x = 49, y = 40;
    RECT r{};
    bool isNew = false;
    if (Hit(x, y, r, value, isNew)) {
        EXPECT_FALSE(DropReferenceLine(nullptr, undo_, graph_, view_, 49, 50, 40, 40));
    }
    EXPECT_EQ(Bytes(), before);
    EXPECT_FALSE(CanUndoGraph(undo_));
}

} // namespace
