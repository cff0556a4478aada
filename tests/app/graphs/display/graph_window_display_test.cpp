// The graph window on a real X server (run under Xvfb): the test graph is
// opened in a frame and driven by another X client (xdotool) as a user
// would drive it: the frame resized, the wheel for larger text, the larger
// and smaller commands, bold from the format toolbar, then Ctrl+Z until
// nothing is left to undo. Screenshots of each step are taken with
// ImageMagick's import and kept for a look by eye (QV_SCREENSHOT_DIR, else
// the test's folder); the last one, at the first size again, equals the
// first.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/ui_strings.h"
#include "app/document/document_windows.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_fonts.h"
#include "app/graphs/graph_render.h"
#include "app/graphs/graph_undo.h"
#include "app/graphs/graph_window.h"
#include "common/test_folder.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"
#include "platform/host.h"
#include "platform/user.h"
#include "tests/app/graphs/graph_test_frame.h"
#include "tests/app/graphs/test_graph_procedure.h"
#include "tests/platform/display/desktop_program.h"
#include "tests/platform/display/pump_until.h"

namespace {

constexpr char16_t kFrameTitle[] = u"Quorvel graph window display test";
HWND g_graph = nullptr;

// Ctrl+Z becomes the Undo the frame's accelerators would send to the
// active graph window.
bool UndoKey(MSG& msg)
{
    if (msg.message != WM_KEYDOWN || msg.wParam != 'Z' || !(GetKeyState(VK_CONTROL) & 0x8000) || !g_graph) return false;
    SendMessageW(g_graph, WM_UNDO, 0, 0);
    return true;
}

// Handles the layer's messages for a while.
void Pump(int ms) { qvtest::PumpUntil([] { return false; }, ms, UndoKey); }

// Runs a program to its end while the layer's messages are handled.
bool RunProgram(const std::vector<std::string>& argv)
{
    return qvtest::RunDesktopProgram(argv, 10000, nullptr, UndoKey).Succeeded();
}

// The graph window's client area on the screen, taken by import.
std::string Shot(const std::string& name)
{
    QvHostFlush();
    Pump(150);
    QvHostFlush();
    const std::string path = qvtest::KeptPicturePath(name + ".png");
    EXPECT_TRUE(qvtest::ImportClientArea(g_graph, path, UndoKey)) << name;
    return path;
}

std::string Pixels(const std::string& path) { return qvtest::PicturePixels(path, UndoKey); }

class GraphWindowOnDisplay : public testing::Test {
protected:
    static void SetUpTestSuite() { started_ = QvStartDisplayHost() != FALSE; }

    void SetUp() override
    {
        if (!started_) GTEST_SKIP() << "no display (run under run-under-xvfb)";
        Gdiplus::GdiplusStartupInput input;
        GdiplusStartup(&token_, &input, nullptr);
        GraphWindowServices s = qvtest::OpenGraphTestFrame({u"STATIC", kFrameTitle, true, 640, 520, 0, 0});
        SetGraphWindowServices(s);
        InitGraphWindowModule();
        ResetGraphFormattingDefaults();
        ResetGraphRecordDefaults();
    }
    void TearDown() override
    {
        if (!started_) return;
        qvtest::CloseGraphTestFrame();
        g_graph = nullptr;
        SetGraphWindowServices({});
        GdiplusShutdown(token_);
    }
    // The frame resized from outside, the graph window following it.
    static void ResizeFrame(int width, int height)
    {
        EXPECT_TRUE(RunProgram({"xdotool", "search", "--sync", "--name", "Quorvel graph window display test",
                                "windowsize", std::to_string(width), std::to_string(height)}));
        Pump(300);
        RECT inside{};
        GetClientRect(qvtest::GraphTestFrameWindow(), &inside);
        MoveWindow(qvtest::GraphTestClient(), 0, 0, inside.right, inside.bottom, TRUE);
        Pump(100);
    }

    static bool started_;
    ULONG_PTR token_ = 0;
};

bool GraphWindowOnDisplay::started_ = false;

TEST_F(GraphWindowOnDisplay, DrivenByAUserItGoesBackToItsFirstPictureByUndo)
{
    TestGraphParameters* parameters = nullptr;
    g_graph = OpenTestGraph(parameters);
    ASSERT_NE(g_graph, nullptr);
    GraphWindowState* state = GetGraphWindowState(g_graph);
    SendMessageW(qvtest::GraphTestClient(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(g_graph), 0);
    Pump(300);
    const std::string first = Shot("graph_window_1_opened");

    ResizeFrame(760, 600);
    const std::string resized = Shot("graph_window_2_resized");
    EXPECT_NE(Pixels(resized), Pixels(first));

    RECT client{};
    GetClientRect(g_graph, &client);
    POINT centre{client.right / 2, client.bottom / 2};
    ClientToScreen(g_graph, &centre);
    const int32_t size = GetRecordInt32(*state->graph, kTextSizeOffset);
    RunProgram({"xdotool", "mousemove", std::to_string(centre.x), std::to_string(centre.y), "click", "4"});
    Pump(200);
    EXPECT_LT(GetRecordInt32(*state->graph, kTextSizeOffset), size) << "the wheel forward makes the text larger";
    Shot("graph_window_3_wheel");

    PostMessageW(g_graph, kGraphCommandMessage, kCmdLargerText, 0);
    PostMessageW(g_graph, kGraphCommandMessage, kCmdLargerText, 0);
    PostMessageW(g_graph, kGraphCommandMessage, kCmdSmallerText, 0);
    Pump(200);
    Shot("graph_window_4_larger");

    PostMessageW(g_graph, kGraphFormatToolbarMessage, kFormatBold, 1);
    Pump(200);
    EXPECT_EQ(state->changedSinceStored, 1);
    Shot("graph_window_5_bold");

    ResizeFrame(640, 520);
    SetFocus(g_graph);
    for (int i = 0; i < 8 && CanUndoGraph(state->undo); ++i) {
        RunProgram({"xdotool", "key", "--clearmodifiers", "ctrl+z"});
        Pump(150);
    }
    EXPECT_FALSE(CanUndoGraph(state->undo)) << "every step was undone";
    const std::string last = Shot("graph_window_6_undone");
    EXPECT_EQ(Pixels(last), Pixels(first)) << "the last picture equals the first";
}

} // namespace
