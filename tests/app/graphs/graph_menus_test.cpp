// The graph window's context menus without a display: the element table
// and its write-back, the element menu's items, right clicks on a line, the
// legend, an object and a series with the menu answered through the
// layer's hook, the general menu of empty space and of the keyboard, and
// which of its items a graph allows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/graphs/graph_menus.h"
#include "app/graphs/graph_object_drawing.h"
#include "app/graphs/info_box.h"
#include "app/graphs/info_box_edit.h"
#include "tests/app/graphs/graph_editing_fixture.h"
#include "lang/graphs_ids.h"

namespace graph_editing_test {
namespace {

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

std::u16string Caption(const ElementRequest& r) { return std::u16string(r.caption); }

std::u16string ItemText(HMENU menu, int position)
{
    WCHAR text[256] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), text, 256, MF_BYPOSITION);
    return text;
}

using GraphMenus = GraphEditing;

// The element table names the element and gives its codes: a marker series
// takes its symbol and fill from the blocks below it, an axis its block only
// when it has a scale, a series line its width from the rendering.
TEST_F(GraphMenus, TheElementTableGivesEachElementItsNameCodesAndValues)
{
    HWND window = Open();
    GraphWindowState* state = State(window);
    auto request = std::make_unique<ElementRequest>();
    WCHAR second[kElementTextCapacity] = {};
    const auto describe = [&](int32_t code) {
        InitElementRequest(*request, *state);
        return DescribeGraphElement(code, *state, *request, WideSpan(second));
    };

    ASSERT_TRUE(describe(612));
    EXPECT_EQ(Caption(*request), u"Markers");
    EXPECT_EQ(request->elementKind, 8);
    EXPECT_EQ(request->lineColour, 612);
    EXPECT_EQ(request->markerSymbol, 512);
    EXPECT_EQ(request->fillColour, 412);
    EXPECT_EQ(request->lineStyle, kElementNotOffered);

    ASSERT_TRUE(describe(248));
    EXPECT_EQ(Caption(*request), u"Y axis");
    EXPECT_EQ(request->pageKind, 2);
    EXPECT_EQ(request->axis.end, ReadGraphAxis(Graph(window), GraphAxis::Y).end);
    SetRecordInt32(Graph(window), kYScaleKindOffset, kScaleNotSet);
    ASSERT_TRUE(describe(248));
    EXPECT_EQ(Caption(*request), u"Axis") << "without a Y scale the generic name";
    EXPECT_EQ(request->pageKind, 0);
    EXPECT_EQ(request->axis.end, 0) << "and no axis values";
    SetRecordInt32(Graph(window), kYScaleKindOffset, kScaleLinear);

    state->view.hitSeries = 0;
    ASSERT_TRUE(describe(705));
    EXPECT_EQ(request->lineStyle, 905);
    EXPECT_EQ(request->lineWidth, 305);
    state->view.hitSeries = 203;
    ASSERT_TRUE(describe(705));
    EXPECT_EQ(request->lineWidth, 203) << "the width the rendering named";
    EXPECT_EQ(request->markerSize, 175);

    ASSERT_TRUE(describe(kGridLinesElement));
    EXPECT_EQ(std::u16string(second), (GraphStyleTable(Graph(window))[1] & kFrameGridLinesBit) ? u"&Hide grid lines"
                                                                                               : u"&Show grid lines");
    EXPECT_FALSE(describe(5)) << "a code without a row";
    EXPECT_FALSE(describe(3500));
}

// Confirmed, the request goes back into the record: the style table, and
// with the option on a marker series' three entries become the shared
// ones; an axis takes its new range but keeps its kind of scale.
TEST_F(GraphMenus, AConfirmedRequestIsWrittenBackByTheElementsRules)
{
    HWND window = Open();
    GraphWindowState* state = State(window);
    GraphRecord& graph = Graph(window);
    auto request = std::make_unique<ElementRequest>();
    WCHAR second[kElementTextCapacity] = {};
    InitElementRequest(*request, *state);
    ASSERT_TRUE(DescribeGraphElement(612, *state, *request, WideSpan(second)));
    request->styleTable[612] = 5;
    request->styleTable[512] = 7;
    request->styleTable[412] = 9;
    request->optionState = 1;
    ApplyElementRequest(612, *request, *state);
    const uint8_t* table = GraphStyleTable(graph);
    EXPECT_EQ(table[283], 5);
    EXPECT_EQ(table[284], 7);
    EXPECT_EQ(table[282], 9);
    EXPECT_EQ(table[280], 1);

    InitElementRequest(*request, *state);
    ASSERT_TRUE(DescribeGraphElement(247, *state, *request, WideSpan(second)));
    EXPECT_EQ(std::u16string(request->text1), u"Tick labels");
    request->axis.start = 2;
    request->axis.end = 8;
    request->axis.scaleKind = kScaleLogarithmic;
    request->rotation = 450;
    ApplyElementRequest(247, *request, *state);
    const GraphAxisFields x = ReadGraphAxis(graph, GraphAxis::X);
    EXPECT_EQ(x.start, 2);
    EXPECT_EQ(x.end, 8);
    EXPECT_EQ(x.scaleKind, kScaleLinear) << "the dialog never changes the kind of scale";
    EXPECT_EQ(GetRecordInt32(graph, kXLabelRotationOffset), 450);

    InitElementRequest(*request, *state);
    ASSERT_TRUE(DescribeGraphElement(262, *state, *request, WideSpan(second)));
    std::memcpy(request->text2, u"Median", 14);
    request->styleTable[262] = 4;
    ApplyElementRequest(262, *request, *state);
    WCHAR text[kShortTextCapacity] = {};
    GetRecordText(graph, kElement262TextOffset, kShortTextCapacity, WideSpan(text));
    EXPECT_EQ(std::u16string(text), u"Median");
    EXPECT_EQ(GraphStyleTable(graph)[263], 4) << "the two texts share one style";
}

// On a reversed Y axis a horizontal line's value is shown as the labels
// count it, and written back the same way.
TEST_F(GraphMenus, AReferenceLinesValueFollowsAReversedYAxis)
{
    HWND window = Open();
    GraphWindowState* state = State(window);
    GraphRecord& graph = Graph(window);
    SetRecordByte(graph, kYAxisReversedOffset, 1);
    SetRecordDouble(graph, kYReferenceValuesOffset, 3.0);
    DiscardGraphCache(state);
    Repaint(window);
    const RECT plot = Plot(window);
    int32_t x = (plot.left + plot.right) / 2;
    int32_t y = plot.bottom - static_cast<int32_t>(std::trunc(0.5 + 3.0 * View(window).yScale));
    RECT r{};
    double value = 0;
    bool isNew = false;
    ASSERT_TRUE(HitTestReferenceLine(state->graphType, graph, plot, View(window).xScale, View(window).yScale,
                                     View(window).referenceLineWidth, x, y, r, value, isNew));
    auto request = std::make_unique<ElementRequest>();
    WCHAR second[kElementTextCapacity] = {};
    InitElementRequest(*request, *state);
    ASSERT_TRUE(DescribeGraphElement(kReferenceLineElement, *state, *request, WideSpan(second)));
    const double end = GetRecordDouble(graph, kYEndOffset);
    EXPECT_EQ(request->value, end - 3.0);
    EXPECT_EQ(std::u16string(second), u"&Delete reference line");
    request->value = end - 6.5;
    ApplyElementRequest(kReferenceLineElement, *request, *state);
    EXPECT_DOUBLE_EQ(GetRecordDouble(graph, kYReferenceValuesOffset), 6.5);
}

// The element menu: the second action and a separator, for an object Copy
// and the order, and last the Format item naming the element.
TEST_F(GraphMenus, TheElementMenuNamesTheElementInItsFormatItem)
{
    HMENU menu = BuildElementMenu(2, WideView(u"line"), WideView(u"&Delete line"), true);
    ASSERT_NE(menu, nullptr);
    const std::vector<std::pair<UINT, std::u16string>> expected = {
        {kElementSecondAction, u"&Delete line"}, {0, u""}, {kElementCopyObjects, u"&Copy"}, {0, u""},
        {kElementToFront, u"Bring to &front"},   {kElementToBack, u"Send to &back"},      {0, u""},
        {kElementFormat, u"F&ormat line..."},
    };
    ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(GetMenuItemID(menu, static_cast<int>(i)), expected[i].first) << i;
        if (expected[i].first != 0) {
            EXPECT_EQ(ItemText(menu, static_cast<int>(i)), expected[i].second) << i;
        }
    }
    DestroyMenu(menu);
    // The name reads in the sentence as in running text.
    HMENU plain = BuildElementMenu(7, WideView(u"Background"), WideView(u""), false);
    ASSERT_EQ(GetMenuItemCount(plain), 1);
    EXPECT_EQ(ItemText(plain, 0), u"F&ormat background...");
    DestroyMenu(plain);
    HMENU axis = BuildElementMenu(1, WideView(u"Y axis"), WideView(u""), false);
    EXPECT_EQ(ItemText(axis, 0), u"F&ormat Y axis...");
    DestroyMenu(axis);
}

class RightClicks : public GraphEditing {
protected:
    void RightClick(HWND window, POINT client, UINT answer)
    {
        POINT screen = client;
        ClientToScreen(window, &screen);
        QvTestAnswerPopupMenu(answer);
        SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(screen.x, screen.y));
        Pump();
        Repaint(window);
    }
};

// Delete from a line's menu removes it, Hide from the legend's hides it,
// Delete from an object's deletes it; each is one undo step.
TEST_F(RightClicks, TheSecondActionOfAnElementIsOneUndoStep)
{
    HWND window = Open();
    GraphWindowState* state = State(window);
    GraphRecord& graph = Graph(window);
    SetRecordDouble(graph, kXReferenceValuesOffset, 6.0);
    DiscardGraphCache(state);
    Repaint(window);
    const std::vector<uint8_t> start = Bytes(window);
    const RECT plot = Plot(window);
    const int32_t lineX = plot.left + static_cast<int32_t>(std::trunc(0.5 + 6.0 * View(window).xScale));

    RightClick(window, POINT{lineX, plot.top + 30}, kElementSecondAction);
    EXPECT_EQ(GetRecordDouble(graph, kXReferenceValuesOffset), kGraphMissingValue);
    EXPECT_EQ(state->changedSinceStored, 1);
    EXPECT_TRUE(Undo(window));
    EXPECT_EQ(Bytes(window), start);
    EXPECT_FALSE(CanUndoGraph(state->undo));

    RightClick(window, Centre(InfoBox(window)), kElementSecondAction);
    EXPECT_EQ(GetRecordByte(graph, kLegendHiddenOffset), 1);
    EXPECT_TRUE(Undo(window));
    EXPECT_EQ(Bytes(window), start);

    CreateGraphObject(window, nullptr, graph, state->view, kObjectRectangle, plot.left + 20, plot.top + 20,
                      plot.left + 80, plot.top + 60);
    Repaint(window);
    RightClick(window, POINT{plot.left + 50, plot.top + 40}, kElementSecondAction);
    EXPECT_EQ(CountWindowGraphObjects(window), 0u);
    EXPECT_TRUE(Undo(window));
    EXPECT_EQ(CountWindowGraphObjects(window), 1u) << "the object's own step brings it back";
    EXPECT_FALSE(CanUndoGraph(state->undo)) << "and no whole-record step was left";
}

// A reference line's value typed in its dialog: on the axis the line moves
// there; off the axis, or no number, the line goes; each is one undo step.
TEST_F(RightClicks, AValueTypedForAReferenceLineMovesItOrOffTheAxisRemovesIt)
{
    struct Case {
        const char* typed;
        double stored;
    } cases[] = {
        {"7.25", 7.25},
        {"12", kGraphMissingValue},
        {"-1", kGraphMissingValue},
        {"many", kGraphMissingValue},
    };
    HWND window = Open();
    GraphWindowState* state = State(window);
    GraphRecord& graph = Graph(window);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetRecordDouble(graph, kXReferenceValuesOffset, 3.0);
        DiscardGraphCache(state);
        Repaint(window);
        const std::vector<uint8_t> before = Bytes(window);
        const RECT plot = Plot(window);
        const int32_t lineX = plot.left + static_cast<int32_t>(std::trunc(0.5 + 3.0 * View(window).xScale));
        const std::string typed = c.typed;
        AnswerDialog(IDD_ELEMENT_PROPERTIES, [typed](HWND) {
            const ElementDialogState* open = OpenElementDialogState();
            ASSERT_NE(open, nullptr);
            EXPECT_EQ(std::u16string(open->request.caption), u"Reference line");
            const std::u16string text(typed.begin(), typed.end());
            SetDlgItemTextW(open->page, IDC_ELEMENT_VALUE, text.c_str());
        }, true);
        RightClick(window, POINT{lineX, plot.top + 40}, kElementFormat);
        EXPECT_EQ(GetRecordDouble(graph, kXReferenceValuesOffset), c.stored);
        EXPECT_TRUE(Undo(window));
        EXPECT_EQ(Bytes(window), before) << "one step";
        EXPECT_FALSE(CanUndoGraph(state->undo));
    }
}

// Copy, an empty choice and a cancelled element dialog change nothing and
// leave no undo step.
TEST_F(RightClicks, CopyAnEmptyChoiceAndACancelledDialogChangeNothing)
{
    HWND window = Open();
    GraphWindowState* state = State(window);
    const RECT plot = Plot(window);
    CreateGraphObject(window, nullptr, Graph(window), state->view, kObjectRectangle, plot.left + 20, plot.top + 20,
                      plot.left + 80, plot.top + 60);
    Repaint(window);
    const std::vector<uint8_t> start = Bytes(window);
    RightClick(window, POINT{plot.left + 50, plot.top + 40}, kElementCopyObjects);
    RightClick(window, POINT{plot.left + 50, plot.top + 40}, 0);
    AnswerDialog(IDD_ELEMENT_PROPERTIES, nullptr, false);
    RightClick(window, ScatterPoint(state, 0, 6), kElementFormat);
    EXPECT_TRUE(TakeUnansweredDialogs().empty()) << "the element dialog opened and was cancelled";
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    EXPECT_EQ(Bytes(window), start);
    EXPECT_FALSE(CanUndoGraph(state->undo));
    EXPECT_EQ(state->changedSinceStored, 0);
}

// Confirmed, the element dialog's choice goes into the graph as one undo
// step: a marker series' colour.
TEST_F(RightClicks, AConfirmedElementDialogIsOneUndoStep)
{
    HWND window = Open();
    GraphWindowState* state = State(window);
    const std::vector<uint8_t> start = Bytes(window);
    const POINT marker = ScatterPoint(state, 0, 6);
    const int32_t code = HitTestGraph(window, state, marker.x, marker.y);
    ASSERT_TRUE(code >= 600 && code <= 699) << code;
    AnswerDialog(IDD_ELEMENT_PROPERTIES, [](HWND) {
        ElementDialogState* open = OpenElementDialogState();
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(std::u16string(open->request.caption), u"Markers");
        SendDlgItemMessageW(open->page, IDC_ELEMENT_LINE_COLOUR, CB_SETCURSEL, 5, 0);
        SendMessageW(open->page, WM_COMMAND, MAKEWPARAM(IDC_ELEMENT_LINE_COLOUR, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(open->page, IDC_ELEMENT_LINE_COLOUR)));
    }, true);
    RightClick(window, marker, kElementFormat);
    EXPECT_EQ(GraphStyleTable(Graph(window))[code], 5);
    EXPECT_EQ(state->changedSinceStored, 1);
    EXPECT_TRUE(Undo(window));
    EXPECT_EQ(Bytes(window), start);
    EXPECT_FALSE(CanUndoGraph(state->undo));
}

// A right click on the Y axis's labels opens the axis's own menu, whose
// Format item opens the element dialog on the Y axis with its axis page
// (over empty space the same answer reaches the general menu, which has no
// such item).
TEST_F(RightClicks, TheYAxisLabelsOpenTheAxisMenu)
{
    HWND window = Open();
    GraphWindowState* state = State(window);
    const RECT plot = Plot(window);
    const RECT labels = View(window).hitRectangles[kHitYTickBand];
    const POINT six{(labels.left + labels.right) / 2,
                    plot.bottom - static_cast<LONG>((6.0 - GetRecordDouble(Graph(window), kYStartOffset)) *
                                                        View(window).yScale + 0.5)};
    EXPECT_EQ(HitTestGraph(window, state, six.x, six.y), 248);
    bool opened = false;
    AnswerDialog(IDD_ELEMENT_PROPERTIES, [&opened](HWND) {
        const ElementDialogState* open = OpenElementDialogState();
        ASSERT_NE(open, nullptr);
        opened = true;
        EXPECT_EQ(std::u16string(open->request.caption), u"Y axis");
        EXPECT_EQ(open->request.pageKind, 2);
    }, false);
    RightClick(window, six, kElementFormat);
    EXPECT_TRUE(opened) << "the Y axis's dialog";
    QvClearDialogAnswers();
    RightClick(window, POINT{plot.right - 20, plot.top + 12}, kElementFormat);
    EXPECT_TRUE(TakeUnansweredDialogs().empty()) << "the general menu opens no dialog";
    EXPECT_FALSE(CanUndoGraph(state->undo));
}

// Over empty space the general menu opens, and its reference-line commands
// start where it was opened; from the keyboard they start a fifth into the
// plot.
TEST_F(RightClicks, TheGeneralMenuAddsReferenceLinesWhereItWasOpened)
{
    HWND window = Open();
    GraphRecord& graph = Graph(window);
    const RECT plot = Plot(window);
    // Inside the plot, where nothing is drawn.
    const POINT empty{plot.left + (plot.right - plot.left) * 7 / 10, plot.top + 12};
    RightClick(window, empty, kCmdAddVerticalLine);
    // Rounded to the axis label decimals and two more.
    const auto rounded = [&](double v, GraphAxis axis) {
        const double f = std::pow(10.0, ReadGraphAxis(graph, axis).decimals + 2);
        return std::floor(v * f + 0.5) / f;
    };
    const double expected = rounded((empty.x - plot.left) / View(window).xScale, GraphAxis::X);
    EXPECT_DOUBLE_EQ(GetRecordDouble(graph, kXReferenceValuesOffset), expected);
    EXPECT_EQ(State(window)->changedSinceStored, 1);

    QvTestAnswerPopupMenu(kCmdAddHorizontalLine);
    SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(0xFFFF, 0xFFFF));
    Pump();
    // A fifth of the plot height above its bottom.
    const double fifth = rounded(((plot.bottom - plot.top) / 5) / View(window).yScale, GraphAxis::Y);
    EXPECT_DOUBLE_EQ(GetRecordDouble(graph, kYReferenceValuesOffset), fifth);
}

// The general menu: its twelve fixed items, then those of the graph type,
// the Youden printing, and the graph information (grey without a page);
// the insertion items grey where the graph allows none, the reference
// lines where an axis has no scale.
TEST_F(GraphMenus, TheGeneralMenuOffersWhatTheGraphAllows)
{
    struct Case {
        const char* name;
        int32_t graphType;
        int32_t xScale;
        uint8_t noInsertion;
        uint8_t option;
        std::vector<UINT> after;  // the items after the fixed twelve
        bool insertion;
        bool vertical;
        bool checked;
    } cases[] = {
        {"a plain graph", 1, kScaleLinear, 0, 0, {0, kCmdGraphInformation}, true, true, false},
        {"a ROC curve, option on", 140, kScaleLinear, 0, 1, {kCmdGraphTypeOption, 0, kCmdGraphInformation}, true,
         true, true},
        {"a function plot", 50, kScaleLinear, 0, 0, {0, kCmdGraphTypeOption, 0, kCmdGraphInformation}, true, true,
         false},
        {"a Youden plot", 260, kScaleLinear, 0, 0, {0, kCmdPrintYoudenPlots, 0, kCmdGraphInformation}, true, true,
         false},
        {"no X scale", 1, kScaleNotSet, 0, 0, {0, kCmdGraphInformation}, true, false, false},
        {"no insertion", 1, kScaleLinear, 1, 0, {0, kCmdGraphInformation}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = Open(ScatterTestOptions{c.graphType, false, nullptr});
        GraphRecord& graph = Graph(window);
        SetRecordInt32(graph, kXScaleKindOffset, c.xScale);
        SetRecordByte(graph, kNoInsertionOffset, c.noInsertion);
        SetRecordByte(graph, kGraphTypeOptionOffset, c.option);
        // Built twice: the items of the graph type are not added twice.
        BuildGraphContextMenu(window);
        HMENU menu = BuildGraphContextMenu(window);
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(12 + c.after.size()));
        for (size_t i = 0; i < c.after.size(); ++i)
            EXPECT_EQ(GetMenuItemID(menu, static_cast<int>(12 + i)), c.after[i]) << i;
        const auto enabled = [&](UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) == 0; };
        for (UINT id : {kCmdInsertTextBox, kCmdInsertLine, kCmdInsertEllipse, kCmdInsertRectangle, kCmdInsertBracket,
                        kCmdInsertRangeBar})
            EXPECT_EQ(enabled(id), c.insertion) << id;
        EXPECT_EQ(enabled(kCmdAddVerticalLine), c.vertical);
        EXPECT_EQ(enabled(kCmdAddHorizontalLine), c.insertion);
        EXPECT_FALSE(enabled(kCmdGraphInformation)) << "the test graph writes no information page";
        if (c.checked) {
            EXPECT_TRUE(GetMenuState(menu, kCmdGraphTypeOption, MF_BYCOMMAND) & MF_CHECKED);
        }
        DestroyWindow(window);
    }
}

} // namespace
} // namespace graph_editing_test
