// The graph's copy and its pop-up box on a real X server (run under Xvfb):
// the copy is offered to the desktop's other programs, whose clipboard
// (xclip) lists an enhanced metafile and a picture and hands over both at
// the copy's size; the box over the graph is pictured with ImageMagick's
// import for a look by eye (QV_SCREENSHOT_DIR, else the test's folder).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/document_windows.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/graph_export.h"
#include "app/graphs/graph_fonts.h"
#include "app/graphs/graph_window.h"
#include "app/graphs/popup_text.h"
#include "platform/gdi.h"
#include "platform/gdi_files.h"
#include "platform/gdiplus.h"
#include "platform/host.h"
#include "platform/metafile.h"
#include "platform/user.h"
#include "tests/app/graphs/metafile_frame.h"
#include "tests/app/graphs/scatter_test_graph.h"

extern char** environ;

namespace {

HWND g_frame = nullptr;
HWND g_client = nullptr;

void Pump(int ms)
{
    const DWORD end = GetTickCount() + static_cast<DWORD>(ms);
    const UINT_PTR tick = SetTimer(nullptr, 0, 10, nullptr);
    while (static_cast<int32_t>(end - GetTickCount()) > 0) {
        MSG msg;
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    KillTimer(nullptr, tick);
}

// Runs a program to its end while the layer's messages are handled (the
// program's clipboard answers through them), and answers what it wrote.
std::string Capture(const std::vector<std::string>& argv)
{
    int out[2];
    if (pipe(out) != 0) return {};
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    if (spawned != 0) {
        close(out[0]);
        return text;
    }
    int status = 0;
    char buffer[65536];
    for (int i = 0; i < 1000; ++i) {
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        Pump(10);
    }
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    return text;
}

std::string Folder()
{
    const char* keep = getenv("QV_SCREENSHOT_DIR");
    return keep ? keep : testing::TempDir();
}

class GraphOutputOnDisplay : public testing::Test {
protected:
    static void SetUpTestSuite() { started_ = QvStartDisplayHost() != FALSE; }

    void SetUp() override
    {
        if (!started_) GTEST_SKIP() << "no display (run under run-under-xvfb)";
        Gdiplus::GdiplusStartupInput input;
        GdiplusStartup(&token_, &input, nullptr);
        g_frame = CreateWindowExW(0, u"STATIC", u"Quorvel graph output display test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  0, 0, 640, 520, nullptr, nullptr, nullptr, nullptr);
        CLIENTCREATESTRUCT data{};
        RECT inside{};
        GetClientRect(g_frame, &inside);
        g_client = CreateWindowExW(0, u"MDICLIENT", u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, inside.right,
                                   inside.bottom, g_frame, nullptr, nullptr, &data);
        SetDocumentMdiClient(g_client);
        GraphWindowServices windows{};
        windows.FrameWindow = [] { return g_frame; };
        windows.MdiClient = [] { return g_client; };
        SetGraphWindowServices(windows);
        // No Office is installed here: a copy is 800 x 600.
        GraphExportServices exports{};
        exports.GetOfficeVersion = [] { return 0; };
        exports.GetClipboardPictureSize = [] { return uint32_t{0}; };
        SetGraphExportServices(exports);
        InitGraphWindowModule();
        ResetGraphFormattingDefaults();
        ResetGraphRecordDefaults();
    }
    void TearDown() override
    {
        if (!started_) return;
        DestroyWindow(g_frame);
        g_frame = g_client = nullptr;
        SetDocumentMdiClient(nullptr);
        SetGraphWindowServices({});
        SetGraphExportServices({});
        GdiplusShutdown(token_);
    }
    static bool started_;
    ULONG_PTR token_ = 0;
};

bool GraphOutputOnDisplay::started_ = false;

TEST_F(GraphOutputOnDisplay, ACopyIsOfferedToTheDesktopAsAMetafileAndAPicture)
{
    HWND graph = OpenScatterTestGraph();
    ASSERT_NE(graph, nullptr);
    Pump(200);
    SendMessageW(graph, WM_COPY, 0, 0);
    Pump(200);
    const std::string targets = Capture({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"});
    for (const char* target : {"image/emf", "image/x-emf", "image/png"})
        EXPECT_NE(targets.find(std::string(target) + "\n"), std::string::npos) << target << " in\n" << targets;

    const std::string png = Capture({"xclip", "-o", "-selection", "clipboard", "-t", "image/png"});
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    const std::string kept = Folder() + "/graph_copy_from_desktop.png";
    FILE* file = fopen(kept.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(png.data(), 1, png.size(), file);
    fclose(file);
    HBITMAP picture = QvLoadBitmapFile(std::u16string(kept.begin(), kept.end()).c_str());
    ASSERT_NE(picture, nullptr);
    BITMAP b{};
    GetObjectW(picture, sizeof b, &b);
    EXPECT_EQ(b.bmWidth, 800);
    EXPECT_EQ(b.bmHeight, 600);
    DeleteObject(picture);

    const std::string emf = Capture({"xclip", "-o", "-selection", "clipboard", "-t", "image/emf"});
    HENHMETAFILE metafile =
        SetEnhMetaFileBits(static_cast<UINT>(emf.size()), reinterpret_cast<const BYTE*>(emf.data()));
    ASSERT_NE(metafile, nullptr) << emf.size() << " bytes";
    ENHMETAHEADER header{};
    GetEnhMetaFileHeader(metafile, sizeof header, &header);
    EXPECT_EQ(MetafileFramePixels(header).cx, 800);
    EXPECT_EQ(MetafileFramePixels(header).cy, 600);
    DeleteEnhMetaFile(metafile);
}

TEST_F(GraphOutputOnDisplay, ThePopupBoxStandsOverTheGraph)
{
    HWND graph = OpenScatterTestGraph();
    ASSERT_NE(graph, nullptr);
    SendMessageW(g_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(graph), 0);
    Pump(300);
    RECT client{};
    GetClientRect(graph, &client);
    HWND popup = CreatePopupTextWindow(graph, client.right - 20, client.bottom / 3,
                                       WideView(u"Case 12\rX: 4.25\rY: 6.50"));
    ASSERT_NE(popup, nullptr);
    QvHostFlush();
    Pump(300);
    QvHostFlush();
    RECT box{};
    GetWindowRect(popup, &box);
    POINT origin{0, 0};
    ClientToScreen(graph, &origin);
    EXPECT_LE(box.right, origin.x + client.right) << "near the right edge it ends at the point";
    const std::string crop = std::to_string(client.right) + "x" + std::to_string(client.bottom) + "+" +
                             std::to_string(origin.x) + "+" + std::to_string(origin.y);
    Capture({"import", "-window", "root", "-crop", crop, "+repage", Folder() + "/graph_popup_on_display.png"});
    DestroyPopupTextWindow(popup);
}

} // namespace
