// Editing the info box on a record and the view of a last rendering: the
// hit test at and around the edges, the selected flag, and the move that
// docks the box beyond an edge of the plot or leaves it free at its nearest
// corner, with one undo step, or none for a move of nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/graphs/graph_record.h"
#include "app/graphs/graph_undo.h"
#include "app/graphs/graph_window.h"
#include "app/graphs/info_box.h"
#include "app/graphs/info_box_edit.h"

namespace {

bool g_rightToLeft = false;

class InfoBoxEditing : public testing::Test {
protected:
    void SetUp() override
    {
        Reset();
        GraphWindowServices s{};
        s.RightToLeftUi = [] { return g_rightToLeft; };
        SetGraphWindowServices(s);
        undo_ = CreateGraphUndoStack();
        ASSERT_NE(undo_, nullptr);
    }
    // A free box with a border, 200 x 100 in a plot of 400 x 300.
    void Reset()
    {
        graph_ = GraphRecord{};
        SetRecordByte(graph_, kLegendPresentOffset, 1);
        SetRecordByte(graph_, kLegendPlacementOffset, kInfoBoxFree);
        // A border: the docking test takes the box as it stands.
        GraphStyleTable(graph_)[26] = 1;
        view_ = GraphViewState{};
        view_.plot = RECT{50, 40, 450, 340};
        view_.hitRectangles[kHitInfoBox] = RECT{150, 100, 350, 200};
        view_.textLineHeight = 20;
        view_.averageCharWidth = 8;
        g_rightToLeft = false;
    }
    void TearDown() override
    {
        FreeGraphUndoStack(undo_);
        SetGraphWindowServices({});
    }
    bool Hit(int32_t x, int32_t y)
    {
        RECT r{};
        return HitTestInfoBox(graph_, view_, x, y, r);
    }

    GraphRecord graph_{};
    GraphViewState view_{};
    GraphUndoStack* undo_ = nullptr;
};

// Within 3 pixels outside an edge the box is hit, but not beyond a corner;
// a hidden box, an absent one, or one not painted is never hit.
TEST_F(InfoBoxEditing, TheHitTestTakesThreePixelsAroundTheEdgesButNotTheCorners)
{
    struct Case {
        const char* name;
        POINT at;
        bool hit;
    } cases[] = {
        {"inside", {200, 150}, true},
        {"3 left of the left edge", {147, 150}, true},
        {"4 left of the left edge", {146, 150}, false},
        {"3 below the bottom edge", {250, 203}, true},
        {"3 right of the right edge", {353, 120}, true},
        {"3 beyond the top-left corner", {147, 97}, false},
        {"3 beyond the bottom-right corner", {353, 203}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Hit(c.at.x, c.at.y), c.hit) << c.name;
    SetRecordByte(graph_, kLegendHiddenOffset, 1);
    EXPECT_FALSE(Hit(200, 150)) << "hidden";
    SetRecordByte(graph_, kLegendHiddenOffset, 0);
    SetRecordByte(graph_, kLegendPresentOffset, 0);
    EXPECT_FALSE(Hit(200, 150)) << "absent";
    SetRecordByte(graph_, kLegendPresentOffset, 1);
    ClearHitRectangles(view_);
    EXPECT_FALSE(Hit(200, 150)) << "not painted";
}

// In a right-to-left interface the rectangle given back is reflected about
// the vertical line through the point, its width kept.
TEST_F(InfoBoxEditing, ARightToLeftInterfaceGetsTheRectangleReflectedAboutThePoint)
{
    g_rightToLeft = true;
    RECT r{};
    ASSERT_TRUE(HitTestInfoBox(graph_, view_, 180, 150, r));
    EXPECT_EQ(r.left, 2 * 180 - 350);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.bottom, 200);
}

TEST_F(InfoBoxEditing, SelectingASelectedBoxAnswersFalseAndChangesNothing)
{
    EXPECT_FALSE(IsInfoBoxSelected(graph_));
    EXPECT_TRUE(SetInfoBoxSelected(nullptr, graph_, view_, true));
    EXPECT_TRUE(IsInfoBoxSelected(graph_));
    EXPECT_FALSE(SetInfoBoxSelected(nullptr, graph_, view_, true));
    EXPECT_TRUE(SetInfoBoxSelected(nullptr, graph_, view_, false));
    EXPECT_FALSE(IsInfoBoxSelected(graph_));
}

// A free box 200 pixels wide docks 16 pixels beyond an edge (8 x max(2,
// 200 / 108)); closer it stays free, at the corner it leans to, by
// fractions of the plot (negative beyond the plot's edge).
TEST_F(InfoBoxEditing, AMovedBoxDocksBeyondAnEdgeAndElseStandsFreeAtItsNearestCorner)
{
    struct Case {
        const char* name;
        int32_t dx;
        int32_t dy;
        bool rightToLeft;
        bool plain;  // no border, no fill: the text's extent decides
        uint8_t placement;
        uint8_t anchor;
        double xFraction;
        double yFraction;
    } cases[] = {
        // Top 30 above the plot's top: docked there.
        {"30 above the top", 0, -90, false, false, kInfoBoxTop, kAnchorTopRight, (350.0 - 450) / 400, -30.0 / 300},
        // Top 10 above: free, at a top corner, a negative y fraction.
        {"10 above the top", 0, -70, false, false, kInfoBoxFree, kAnchorTopRight, (350.0 - 450) / 400, -10.0 / 300},
        {"bottom 30 below", 0, 170, false, false, kInfoBoxBottom, kAnchorBottomRight, (350.0 - 450) / 400,
         (370.0 - 340) / 300},
        {"left 30 beyond", -130, 0, false, false, kInfoBoxLeft, kAnchorTopLeft, (20.0 - 50) / 400, (100.0 - 40) / 300},
        {"right 30 beyond", 130, 0, false, false, kInfoBoxRight, kAnchorTopRight, (480.0 - 450) / 400,
         (100.0 - 40) / 300},
        {"left beyond, right to left", -130, 0, true, false, kInfoBoxRight, kAnchorTopLeft, (20.0 - 50) / 400,
         (100.0 - 40) / 300},
        {"right beyond, right to left", 130, 0, true, false, kInfoBoxLeft, kAnchorTopRight, (480.0 - 450) / 400,
         (100.0 - 40) / 300},
        {"down and left into the plot", -80, 120, false, false, kInfoBoxFree, kAnchorBottomLeft, (70.0 - 50) / 400,
         (320.0 - 340) / 300},
        // 20 above: a bordered box docks, a plain one is 10 pixels shorter
        // at the top for the test and stays free.
        {"20 above, bordered", 0, -80, false, false, kInfoBoxTop, kAnchorTopRight, (350.0 - 450) / 400, -20.0 / 300},
        {"20 above, plain", 0, -80, false, true, kInfoBoxFree, kAnchorTopRight, (350.0 - 450) / 400, -20.0 / 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        g_rightToLeft = c.rightToLeft;
        if (c.plain) GraphStyleTable(graph_)[26] = 0;
        const std::vector<uint8_t> before(graph_.bytes, graph_.bytes + kGraphRecordBytes);
        ASSERT_TRUE(MoveGraphInfoBox(nullptr, undo_, graph_, view_, 200, 200 + c.dx, 150, 150 + c.dy));
        EXPECT_EQ(GetRecordByte(graph_, kLegendPlacementOffset), c.placement);
        EXPECT_EQ(GetRecordByte(graph_, kLegendAnchorOffset), c.anchor);
        EXPECT_DOUBLE_EQ(GetRecordDouble(graph_, kLegendXFractionOffset), c.xFraction);
        EXPECT_DOUBLE_EQ(GetRecordDouble(graph_, kLegendYFractionOffset), c.yFraction);
        ASSERT_TRUE(PopGraphUndo(undo_, &graph_));
        EXPECT_TRUE(std::equal(before.begin(), before.end(), graph_.bytes)) << "one step undoes the move";
        EXPECT_FALSE(CanUndoGraph(undo_));
    }
}

// A press and release at one point is no move: nothing changes and nothing
// goes on the undo stack.
TEST_F(InfoBoxEditing, AMoveOfNothingChangesNothingAndPushesNothing)
{
    const std::vector<uint8_t> before(graph_.bytes, graph_.bytes + kGraphRecordBytes);
    EXPECT_FALSE(MoveGraphInfoBox(nullptr, undo_, graph_, view_, 210, 210, 160, 160));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), graph_.bytes));
    EXPECT_FALSE(CanUndoGraph(undo_));
}

// A box in a plot collapsed to nothing still gets finite fractions.
TEST_F(InfoBoxEditing, ACollapsedPlotStillGivesFiniteFractions)
{
    view_.plot = RECT{60, 60, 60, 60};
    ASSERT_TRUE(MoveGraphInfoBox(nullptr, undo_, graph_, view_, 200, 190, 150, 140));
    EXPECT_TRUE(std::isfinite(GetRecordDouble(graph_, kLegendXFractionOffset)));
    EXPECT_TRUE(std::isfinite(GetRecordDouble(graph_, kLegendYFractionOffset)));
}

} // namespace
