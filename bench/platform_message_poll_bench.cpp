// The empty poll: PeekMessageW with nothing waiting, as a long computation
// asks it every 4,096 steps, over the windows the program shows while it
// computes (a frame, a data window with its grid, bars and buttons, a few
// hidden windows), all painted. Each poll still looks at every queue, every
// window's update area and every timer: what is measured is the cost of
// finding that nothing is there.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/host.h"
#include "platform/user.h"

namespace {

LPCWSTR PollClass()
{
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = u"QvBenchPoll";
        return RegisterClassExW(&wc) != 0;
    }();
    return registered ? u"QvBenchPoll" : nullptr;
}

HWND Make(DWORD style, int x, int y, int w, int h, HWND parent)
{
    return CreateWindowExW(0, PollClass(), u"", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
}

// A frame with a client area holding a data window of 40 children (cells,
// headers, scroll bars, buttons), a status bar and a tool bar of 8 buttons,
// and two hidden tool windows with a child each: 57 windows, 53 of them
// shown (the program computing the multiple variables graph has 57, 52).
std::vector<HWND> ProgramWindows()
{
    std::vector<HWND> tops;
    const DWORD child = WS_CHILD | WS_VISIBLE;
    HWND frame = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1200, 900, nullptr);
    tops.push_back(frame);
    HWND client = Make(child, 0, 40, 1200, 820, frame);
    HWND data = Make(child, 0, 0, 1180, 800, client);
    for (int i = 0; i < 40; ++i) Make(child, (i % 10) * 110, (i / 10) * 30, 100, 24, data);
    Make(child, 0, 860, 1200, 20, frame);
    HWND tools = Make(child, 0, 0, 1200, 40, frame);
    for (int i = 0; i < 8; ++i) Make(child, i * 40, 4, 32, 32, tools);
    for (int i = 0; i < 2; ++i) {
        HWND hidden = Make(WS_POPUP, 100, 100, 300, 200, nullptr);
        Make(WS_CHILD, 0, 0, 100, 20, hidden);
        tops.push_back(hidden);
    }
    QvHostRunPending();
    return tops;
}

// Polls with nothing waiting that passes the filter, the windows made
// outside the timing.
void TimeEmptyPolls(benchmark::State& state, UINT filterMin, UINT filterMax)
{
    const std::vector<HWND> tops = ProgramWindows();
    MSG msg;
    for (auto _ : state)
        if (PeekMessageW(&msg, nullptr, filterMin, filterMax, PM_REMOVE)) {
            state.SkipWithError("a message was waiting");
            break;
        }
    for (HWND w : tops) DestroyWindow(w);
    QvHostRunPending();
}

void BM_EmptyPoll(benchmark::State& state) { TimeEmptyPolls(state, 0, 0); }
BENCHMARK(BM_EmptyPoll)->Unit(benchmark::kMicrosecond);

// The floor of that poll: the queues' own look (posted, input, quit) and
// the service of the other instances' datagrams, which every poll owes,
// answered by a filter that leaves out WM_PAINT and WM_TIMER, so that no
// window and no timer is looked at.
void BM_EmptyPollFloor(benchmark::State& state) { TimeEmptyPolls(state, WM_USER + 1, WM_USER + 1); }
BENCHMARK(BM_EmptyPollFloor)->Unit(benchmark::kMicrosecond);

} // namespace
