// The other instance of the tests of the exchange between instances: it
// makes a top-level window, announces it with a registered broadcast and
// answers the test's registered messages until told to end.
#include <chrono>
#include <thread>

#include "platform/testing.h"
#include "platform/user.h"

namespace {

UINT g_ready, g_ask, g_hello, g_helloBack, g_stall, g_quit;

LRESULT CALLBACK PeerProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == g_ask) return static_cast<LRESULT>(wp) * lp + (InSendMessage() ? 1000 : 0);
    if (m == g_hello) {
        PostMessageW(HWND_BROADCAST, g_helloBack, wp + 1, 0);
        return 0;
    }
    if (m == g_stall) {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return 1;
    }
    if (m == g_quit) {
        PostQuitMessage(0);
        return 0;
    }
    if (m == WM_TIMER) PostQuitMessage(3); // nobody came: give up
    return DefWindowProcW(w, m, wp, lp);
}

} // namespace

int main(int argc, char** argv)
{
    QvProcessStart(argc, argv);
    g_ready = RegisterWindowMessageW(u"QvTest.Ready");
    g_ask = RegisterWindowMessageW(u"QvTest.Ask");
    g_hello = RegisterWindowMessageW(u"QvTest.Hello");
    g_helloBack = RegisterWindowMessageW(u"QvTest.HelloBack");
    g_stall = RegisterWindowMessageW(u"QvTest.Stall");
    g_quit = RegisterWindowMessageW(u"QvTest.Quit");
    WNDCLASSW wc{};
    wc.lpfnWndProc = PeerProc;
    wc.lpszClassName = u"QvTestPeer";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, u"QvTestPeer", u"peer", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             nullptr, nullptr);
    if (!w) return 2;
    SetTimer(w, 1, 15000, nullptr);
    PostMessageW(HWND_BROADCAST, g_ready, reinterpret_cast<WPARAM>(w), 0);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    DestroyWindow(w);
    return static_cast<int>(msg.wParam);
}
