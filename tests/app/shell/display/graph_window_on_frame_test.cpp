// A graph window in the program's own frame on a real X server (run under
// Xvfb): the frame is started on the desktop host, the test graph opens in
// its MDI client, and another X client (xdotool) drives it as a user would:
// the frame resized, the wheel over the graph for larger text, the View
// menu's larger and smaller text by the keyboard, Bold on the format
// toolbar clicked, then Ctrl+Z until nothing is left to undo. The graph's
// client area is taken from the screen by ImageMagick's import at each step
// into the build folder for review; the last picture, at the first size
// again, equals the first.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_fonts.h"
#include "app/graphs/graph_undo.h"
#include "app/graphs/graph_window.h"
#include "app/shell/frame_window.h"
#include "app/shell/splash_screen.h"
#include "app/shell/toolbars.h"
#include "lang/shell_ids.h"
#include "platform/host.h"
#include "app/graphs/graph_mouse.h"
#include "app/graphs/graph_objects.h"
#include "app/graphs/info_box.h"
#include "app/shell/status_bar.h"
#include "tests/app/graphs/scatter_test_graph.h"
#include "tests/app/graphs/test_graph_procedure.h"
#include "tests/app/shell/shell_fixture.h"
#include "tests/platform/display/desktop_program.h"
#include "tests/platform/display/pump_until.h"

namespace {

// The program's own loop: the frame's accelerators and the MDI keys first.
bool LoopKeys(MSG& msg) { return PreTranslateLoopMessage(&msg); }

void Pump(int ms) { qvtest::PumpUntil([] { return false; }, ms, LoopKeys); }

bool RunProgram(const std::vector<std::string>& argv)
{
    return qvtest::RunDesktopProgram(argv, 10000, nullptr, LoopKeys).Succeeded();
}

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QvHostFlush();
        Pump(60);
    }
}

// The graph window's client area on the screen.
std::string Shot(HWND graph, const std::string& name)
{
    Settle();
    const std::string path = std::string(QV_PICTURE_DIR) + "/" + name + ".png";
    EXPECT_TRUE(qvtest::ImportClientArea(graph, path, LoopKeys)) << name;
    return path;
}

// The whole frame on the screen, for a look by eye.
void FrameShot(const std::string& name)
{
    Settle();
    RECT r{};
    GetWindowRect(MainWindow, &r);
    EXPECT_TRUE(qvtest::ImportScreenArea(r, std::string(QV_PICTURE_DIR) + "/" + name + ".png", LoopKeys)) << name;
}

std::string Pixels(const std::string& path) { return qvtest::PicturePixels(path, LoopKeys); }

// The centre of a window on the screen, as xdotool's arguments.
std::vector<std::string> CentreOf(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return {std::to_string((r.left + r.right) / 2), std::to_string((r.top + r.bottom) / 2)};
}

class GraphWindowOnFrame : public qvtest::StartedProgram {
protected:
    static void SetUpTestSuite() { started_ = QvStartDisplayHost() != FALSE; }
    void SetUp() override
    {
        if (!started_) GTEST_SKIP() << "no display (run under run-under-xvfb)";
        StartedProgram::SetUp();
        CloseSplashScreen(false);
        ShowWindow(MainWindow, SW_SHOW);
        SetWindowTextW(MainWindow, u"Quorvel graph window on the frame");
        Settle();
    }
    void ResizeFrame(int width, int height)
    {
        EXPECT_TRUE(RunProgram({"xdotool", "search", "--sync", "--name", "Quorvel graph window on the frame",
                                "windowsize", std::to_string(width), std::to_string(height)}));
        Pump(400);
    }
    static bool started_;
};
bool GraphWindowOnFrame::started_ = false;

TEST_F(GraphWindowOnFrame, DrivenByAUserItGoesBackToItsFirstPictureByUndo)
{
    ResizeFrame(800, 620);
    TestGraphParameters* parameters = nullptr;
    HWND graph = OpenTestGraph(parameters);
    ASSERT_NE(graph, nullptr);
    GraphWindowState* state = GetGraphWindowState(graph);
    SendMessageW(MdiClientWindow, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(graph), 0);
    Settle();
    const GraphRecord start = *state->graph;
    const std::string first = Shot(graph, "graph_on_frame_1_opened");
    FrameShot("graph_on_frame_0_frame");

    ResizeFrame(900, 700);
    const std::string resized = Shot(graph, "graph_on_frame_2_resized");
    EXPECT_NE(Pixels(resized), Pixels(first)) << "the graph follows the frame";

    // The wheel forward over the graph: larger text, a smaller size code.
    const int32_t size = GetRecordInt32(*state->graph, kTextSizeOffset);
    std::vector<std::string> wheel{"xdotool", "mousemove"};
    for (const std::string& a : CentreOf(graph)) wheel.push_back(a);
    wheel.insert(wheel.end(), {"click", "4"});
    RunProgram(wheel);
    Pump(300);
    const int32_t afterWheel = GetRecordInt32(*state->graph, kTextSizeOffset);
    EXPECT_LT(afterWheel, size) << "the wheel forward makes the text larger";
    Shot(graph, "graph_on_frame_3_wheel");

    // The View menu from the keyboard: larger text twice (its item's
    // letter G), then smaller text once (its item's letter X).
    const std::vector<std::vector<std::string>> menuKeys = {{"alt+v", "g"}, {"alt+v", "g"}, {"alt+v", "x"}};
    for (const auto& keys : menuKeys) {
        // One client sends all the keys: the menu runs a loop of its own
        // until its item is chosen.
        std::vector<std::string> argv{"xdotool", "key", "--clearmodifiers", "--delay", "150"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        RunProgram(argv);
        Pump(300);
    }
    const int32_t afterMenu = GetRecordInt32(*state->graph, kTextSizeOffset);
    EXPECT_LT(afterMenu, afterWheel) << "two steps larger and one smaller";
    Shot(graph, "graph_on_frame_4_menu");

    // Bold on the format toolbar, clicked.
    HWND bold = GetDlgItem(FormatToolbarPanel(), ID_FORMAT_BOLD);
    ASSERT_NE(bold, nullptr) << "the format toolbar shows its Bold button";
    std::vector<std::string> click{"xdotool", "mousemove"};
    for (const std::string& a : CentreOf(bold)) click.push_back(a);
    click.insert(click.end(), {"click", "1"});
    RunProgram(click);
    Pump(300);
    LOGFONTW font{};
    GetRecordFont(*state->graph, kGraphFontOffset, font);
    EXPECT_EQ(font.lfWeight, 700) << "the graph's font became bold";
    EXPECT_EQ(state->changedSinceStored, 1);
    Shot(graph, "graph_on_frame_5_bold");

    // Back to the first size, then Ctrl+Z until nothing is left to undo.
    ResizeFrame(800, 620);
    SetFocus(graph);
    for (int i = 0; i < 10 && CanUndoGraph(state->undo); ++i) {
        RunProgram({"xdotool", "key", "--clearmodifiers", "ctrl+z"});
        Pump(250);
    }
    EXPECT_FALSE(CanUndoGraph(state->undo)) << "every step was undone";
    EXPECT_EQ(std::memcmp(start.bytes, state->graph->bytes, kGraphRecordBytes), 0) << "the record is the first";
    const std::string last = Shot(graph, "graph_on_frame_6_undone");
    EXPECT_EQ(Pixels(last), Pixels(first)) << "the last picture equals the first";
    DestroyWindow(graph);
}

// The user's editing, on the scatter test graph in the program's frame,
// each step by xdotool's mouse and keys as a user does it, and each
// undone by Ctrl+Z: the legend dragged beyond the top of the plot (docked
// there) and into the middle (free), a reference line drawn from the left
// margin and dragged out again, a line drawn with the line tool of the
// general context menu and given an arrow in its format sheet, the Y
// axis's element menu and its dialog, and the wheel for larger text. The pointer coordinates over a data point
// stand in the status bar. The pictures go to the build folder; after the
// last undo the picture is the first again.
TEST_F(GraphWindowOnFrame, EditedWithTheMouseItGoesBackToItsFirstPictureByUndo)
{
    ResizeFrame(820, 640);
    HWND graph = OpenScatterTestGraph();
    ASSERT_NE(graph, nullptr);
    GraphWindowState* state = GetGraphWindowState(graph);
    SendMessageW(MdiClientWindow, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(graph), 0);
    Settle();
    const GraphRecord start = *state->graph;
    const std::string first = Shot(graph, "graph_editing_01_opened");
    const auto screen = [&](POINT p) {
        ClientToScreen(graph, &p);
        return std::vector<std::string>{std::to_string(p.x), std::to_string(p.y)};
    };
    const auto xdotool = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        EXPECT_TRUE(RunProgram(args));
        Pump(300);
    };
    // Press, three moves on the way, release, as a hand drags.
    const auto drag = [&](POINT from, POINT to) {
        std::vector<std::string> args{"mousemove"};
        for (const std::string& a : screen(from)) args.push_back(a);
        args.insert(args.end(), {"mousedown", "1"});
        for (int i = 1; i <= 3; ++i) {
            args.insert(args.end(), {"sleep", "0.1", "mousemove"});
            for (const std::string& a : screen(POINT{from.x + (to.x - from.x) * i / 3, from.y + (to.y - from.y) * i / 3}))
                args.push_back(a);
        }
        args.insert(args.end(), {"sleep", "0.1", "mouseup", "1"});
        xdotool(args);
    };
    const auto click = [&](POINT at, const char* button) {
        std::vector<std::string> args{"mousemove"};
        for (const std::string& a : screen(at)) args.push_back(a);
        args.insert(args.end(), {"click", button});
        xdotool(args);
    };
    const auto undo = [&] {
        SetFocus(graph);
        xdotool({"key", "--clearmodifiers", "ctrl+z"});
    };
    const auto same = [&](const char* what) {
        GraphRecord now = *state->graph;
        SetRecordByte(now, kLegendSelectedOffset, 0);
        GraphRecord then = start;
        SetRecordByte(then, kLegendSelectedOffset, 0);
        EXPECT_EQ(std::memcmp(now.bytes, then.bytes, kGraphRecordBytes), 0) << what << " is undone";
    };
    const auto centre = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };

    // The pointer over a data point: its values in the status bar.
    const POINT point = ScatterPoint(state, 0, 6);
    xdotool(std::vector<std::string>{"mousemove", screen(point)[0], screen(point)[1]});
    const std::u16string coordinates(StatusText);
    EXPECT_EQ(coordinates.substr(0, 2), u"x=") << std::string(coordinates.begin(), coordinates.end());
    FrameShot("graph_editing_02_coordinates");

    // The legend beyond the top of the plot: docked there.
    RECT box = state->view.hitRectangles[kHitInfoBox];
    RECT plot = state->view.plot;
    drag(centre(box), POINT{plot.left + 60, std::max<LONG>(4, plot.top - (box.bottom - box.top) / 2 - 30)});
    EXPECT_EQ(GetRecordByte(*state->graph, kLegendPlacementOffset), kInfoBoxTop);
    Shot(graph, "graph_editing_03_legend_docked_top");
    undo();
    same("docking the legend");

    // Into the middle of the plot: free.
    box = state->view.hitRectangles[kHitInfoBox];
    plot = state->view.plot;
    drag(centre(box), centre(plot));
    EXPECT_EQ(GetRecordByte(*state->graph, kLegendPlacementOffset), kInfoBoxFree);
    Shot(graph, "graph_editing_04_legend_free");
    undo();
    same("freeing the legend");

    // Several clients in one run, for what happens while a button is held
    // or a menu runs its own loop.
    const auto at = [&](POINT p) { return screen(p)[0] + " " + screen(p)[1]; };
    const std::string pictures = std::string(QV_PICTURE_DIR) + "/";
    const auto frameCrop = [&] {
        RECT r{};
        GetWindowRect(MainWindow, &r);
        return qvtest::ScreenCrop(r);
    };
    const auto graphCrop = [&] { return qvtest::ScreenCrop(qvtest::ClientAreaOnScreen(graph)); };
    const auto script = [&](const std::string& commands) {
        EXPECT_TRUE(RunProgram({"sh", "-c", commands})) << commands;
        Pump(300);
    };

    // A reference line from the left margin into the plot, then out again.
    plot = state->view.plot;
    const int32_t middle = (plot.top + plot.bottom) / 2;
    const int32_t lineX = plot.left + (plot.right - plot.left) * 3 / 5;
    // The line is drawn as the user drags it, with its value beside it:
    // pictured with the button still down.
    script("xdotool mousemove " + at(POINT{plot.left - 1, middle}) + " mousedown 1 sleep 0.1 mousemove " +
           at(POINT{(plot.left + lineX) / 2, middle}) + " sleep 0.1 mousemove " + at(POINT{lineX, middle}) +
           " sleep 0.4; import -window root -crop " + graphCrop() + " +repage " + pictures +
           "graph_editing_05a_reference_line_dragged.png; xdotool mouseup 1");
    EXPECT_NE(GetRecordDouble(*state->graph, kXReferenceValuesOffset), kGraphMissingValue) << "a line was drawn";
    Shot(graph, "graph_editing_05_reference_line");
    drag(POINT{lineX, middle - 40}, POINT{plot.left - 60, middle - 40});
    EXPECT_EQ(GetRecordDouble(*state->graph, kXReferenceValuesOffset), kGraphMissingValue) << "dragged out";
    Shot(graph, "graph_editing_06_reference_line_dragged_out");
    undo();
    EXPECT_NE(GetRecordDouble(*state->graph, kXReferenceValuesOffset), kGraphMissingValue) << "back";
    undo();
    same("the reference line");

    // The line tool from the general context menu (its letter W), then the
    // line drawn across the plot. The menu runs a loop of its own until its
    // item is chosen: one client clicks and types.
    script("xdotool mousemove " + at(POINT{plot.right - 20, plot.top + 12}) + " click 3 sleep 0.6 key w");
    EXPECT_EQ(state->insertionTool, kToolLine);
    const POINT lineStart{plot.left + 40, plot.bottom - 40};
    const POINT lineEnd{plot.left + 200, plot.top + 60};
    drag(lineStart, lineEnd);
    ASSERT_EQ(CountWindowGraphObjects(graph), 1u);
    Shot(graph, "graph_editing_07_line");
    // A double click on the line opens its format sheet: an arrow at its
    // end (the End list, letter E, one item down), then OK.
    const POINT lineMiddle{(lineStart.x + lineEnd.x) / 2, (lineStart.y + lineEnd.y) / 2};
    script("xdotool mousemove " + at(lineMiddle) + " click --repeat 2 --delay 90 1 sleep 0.8; import -window root " +
           "-crop " + frameCrop() + " +repage " + pictures + "graph_editing_07a_line_sheet.png; " +
           "xdotool key alt+e sleep 0.2 key Down sleep 0.3 key Return");
    GraphObject* line = nullptr;
    for (GraphObject* o = LiveGraphObjects(); o; o = o->next)
        if (o->owner == graph) line = o;
    ASSERT_NE(line, nullptr);
    EXPECT_NE(line->endArrow, 0) << "the line has an arrow at its end";
    Shot(graph, "graph_editing_07b_line_with_arrow");
    undo();
    EXPECT_EQ(line->endArrow, 0) << "the arrow is undone";
    undo();
    EXPECT_EQ(CountWindowGraphObjects(graph), 0u);

    // The Y axis's menu (a right click on its labels) and its Format item
    // (letter O), which opens the element dialog; Escape leaves it.
    const RECT labels = state->view.hitRectangles[kHitYTickBand];
    const POINT six{(labels.left + labels.right) / 2,
                    plot.bottom - static_cast<LONG>((6.0 - GetRecordDouble(*state->graph, kYStartOffset)) *
                                                        state->view.yScale + 0.5)};
    script("xdotool mousemove " + at(six) + " click 3 sleep 0.6; import -window root -crop " +
           frameCrop() + " +repage " + pictures + "graph_editing_08_y_axis_menu.png; xdotool key o sleep 0.8; " +
           "import -window root -crop " + frameCrop() + " +repage " + pictures +
           "graph_editing_09_y_axis_dialog.png; xdotool key Escape");
    same("the Y axis's dialog, left");
    EXPECT_FALSE(CanUndoGraph(state->undo)) << "a dialog left leaves no step";

    // A click on empty space leaves nothing selected; then the wheel.
    click(POINT{plot.right - 20, plot.top + 12}, "1");
    const int32_t size = GetRecordInt32(*state->graph, kTextSizeOffset);
    click(centre(plot), "4");
    EXPECT_LT(GetRecordInt32(*state->graph, kTextSizeOffset), size) << "the wheel makes the text larger";
    Shot(graph, "graph_editing_10_wheel");
    undo();
    same("the wheel");
    EXPECT_FALSE(CanUndoGraph(state->undo)) << "every step was undone";
    xdotool({"mousemove", "0", "0"});
    const std::string last = Shot(graph, "graph_editing_11_undone");
    EXPECT_EQ(Pixels(last), Pixels(first)) << "the last picture equals the first";
    DestroyWindow(graph);
}

} // namespace
