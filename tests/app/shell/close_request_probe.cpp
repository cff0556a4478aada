// An installer's side of the close request: sends "QV_SU_RQCL_1956" to the
// window given (in hexadecimal), prints the answer, then waits up to two
// seconds for the broadcast that a refusal sends and prints whether it came.
#include <cstdio>
#include <cstdlib>

#include "platform/testing.h"
#include "platform/user.h"

namespace {

UINT g_cancelled = 0;
bool g_heard = false;

LRESULT CALLBACK Listener(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_cancelled != 0 && message == g_cancelled) g_heard = true;
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int main(int argc, char** argv)
{
    QvProcessStart(argc, argv);
    if (argc < 2) return 2;
    HWND target = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(argv[1], nullptr, 16)));
    const UINT request = RegisterWindowMessageW(u"QV_SU_RQCL_1956");
    g_cancelled = RegisterWindowMessageW(u"QV_SU_RQCL_CANCEL_1956");
    WNDCLASSW wc{};
    wc.lpfnWndProc = Listener;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"QvInstallerProbe";
    RegisterClassW(&wc);
    CreateWindowExW(0, u"QvInstallerProbe", u"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                    GetModuleHandleW(nullptr), nullptr);
    DWORD_PTR answer = 0;
    const LRESULT sent = SendMessageTimeoutW(target, request, 0, 0, SMTO_NORMAL, 10000, &answer);
    std::printf("%d %lld\n", sent ? 1 : 0, static_cast<long long>(static_cast<LRESULT>(answer)));
    std::fflush(stdout);
    const DWORD until = GetTickCount() + 2000;
    while (!g_heard && GetTickCount() < until) {
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(5);
    }
    std::printf("%d\n", g_heard ? 1 : 0);
    return 0;
}
