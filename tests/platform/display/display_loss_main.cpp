// A lost display: the program runs on an X server of its own, which then
// goes away. The message loop must end (with the program told that the
// session ends, so that it writes its recovery copy) rather than the
// process crashing or being cut off. Exit status: 0 passed, 1 failed, 77
// skipped (no Xvfb).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/gdi.h"
#include "platform/host.h"
#include "platform/testing.h"
#include "platform/user.h"

extern char** environ;

// GTK and the libraries under it keep what they load for the life of the
// process; the leak checker is told so.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libpango\nleak:libglib\nleak:libgobject\nleak:libcairo.so\n"
           "leak:libharfbuzz\nleak:libfreetype\nleak:libpixman\nleak:libgtk-3.so\nleak:libgdk-3.so\n"
           "leak:libgio\nleak:libX11.so\nleak:libatk\nleak:libgdk_pixbuf\nleak:libepoxy\nleak:libXi.so\n"
           "leak:libdbus\n";
}

namespace {

std::string g_recovery;

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ENDSESSION && wParam) {
        std::ofstream(g_recovery) << "recovered\n";
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int Fail(const char* why)
{
    std::fprintf(stderr, "display loss: %s\n", why);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QvProcessStart(argc, argv);
    char folder[] = "/tmp/qvloss-XXXXXX";
    if (!mkdtemp(folder)) return Fail("no temporary folder");
    setenv("QV_CONFIG_HOME", folder, 1);
    g_recovery = std::string(folder) + "/recovery";

    // A server of our own, which says its display number when it is ready.
    int ready[2];
    if (pipe(ready) != 0) return Fail("no pipe");
    // The write end becomes the server's descriptor 3, whatever its number here.
    const std::string fd = "3";
    char* args[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"), const_cast<char*>(fd.c_str()),
                    const_cast<char*>("-screen"), const_cast<char*>("0"), const_cast<char*>("640x480x24"),
                    const_cast<char*>("-nolisten"), const_cast<char*>("tcp"), nullptr};
    pid_t server = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    const int spawned = posix_spawnp(&server, "Xvfb", &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    if (spawned != 0) {
        std::fprintf(stderr, "display loss: Xvfb is not installed: skipped\n");
        return 77;
    }
    char number[16] = {};
    const ssize_t n = read(ready[0], number, sizeof number - 1);
    close(ready[0]);
    if (n <= 0) return Fail("Xvfb did not start");
    const std::string display = ":" + std::string(number, static_cast<size_t>(n - (number[n - 1] == '\n')));
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QV_HEADLESS");
    if (!QvChooseProgramHost()) return Fail("the display host did not start");

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = u"QvLossFrame";
    RegisterClassExW(&wc);
    HWND frame = CreateWindowExW(0, u"QvLossFrame", u"Loss", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 150,
                                 nullptr, nullptr, nullptr, nullptr);
    if (!frame) return Fail("no window");
    QvHostFlush();

    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
    // The program's loop, as its wWinMain runs it; a timer keeps it turning
    // in case the loss is found only when the display is next used.
    SetTimer(frame, 1, 20, nullptr);
    MSG msg;
    int quitCode = -1;
    for (int turns = 0; turns < 100000; ++turns) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            quitCode = static_cast<int>(msg.wParam);
            break;
        }
        if (got < 0) break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (msg.message == WM_TIMER) InvalidateRect(frame, nullptr, TRUE);
    }
    DestroyWindow(frame);
    std::ifstream recovery(g_recovery);
    std::string line;
    std::getline(recovery, line);
    unlink(g_recovery.c_str());
    rmdir(folder);
    if (quitCode != 1) return Fail("the loop did not end with status 1");
    if (line != "recovered") return Fail("the recovery copy was not written");
    std::fprintf(stderr, "display loss: passed\n");
    return 0;
}
