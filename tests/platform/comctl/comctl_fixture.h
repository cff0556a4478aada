// A top-level window for the common-control tests that records what its
// controls tell it (WM_NOTIFY codes, scroll codes with their positions and
// senders) and answers notifications as a test asks, with the layer's clock
// held still so that delays move only when a test moves them.
#pragma once

#include "common/test_window_class.h"
#include "common/window_picture.h"
#include "platform/common_controls.h"
#include "platform/host.h"
#include "platform/testing.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qvtest {

struct Told
{
    UINT message; // WM_NOTIFY, WM_HSCROLL or WM_VSCROLL
    UINT code;    // the notification or scroll code
    int position; // the scroll position; for UDN_DELTAPOS the step
    HWND from;
};

struct ComctlLog
{
    std::vector<Told> told;
    // Answers a notification; none: 0.
    std::function<LRESULT(NMHDR*)> answer;
    std::vector<UINT> Codes(UINT message) const
    {
        std::vector<UINT> codes;
        for (const Told& t : told)
            if (t.message == message) codes.push_back(t.code);
        return codes;
    }
};

inline ComctlLog& Log()
{
    static ComctlLog log;
    return log;
}

inline LRESULT CALLBACK ComctlParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lp);
        int extra = 0;
        if (header->code == UDN_DELTAPOS) extra = reinterpret_cast<NMUPDOWN*>(lp)->iDelta;
        Log().told.push_back({m, header->code, extra, header->hwndFrom});
        return Log().answer ? Log().answer(header) : 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        Log().told.push_back(
            {m, LOWORD(wp), static_cast<SHORT>(HIWORD(wp)), reinterpret_cast<HWND>(lp)});
        return 0;
    default: return DefWindowProcW(w, m, wp, lp);
    }
}

inline void RunPending()
{
    QvHostRunPending();
}

// Moves the test clock in steps, handling what falls due on the way.
inline void Wait(ULONGLONG ms, ULONGLONG step = 50)
{
    for (ULONGLONG done = 0; done < ms; done += step) {
        QvAdvanceTestClock(std::min(step, ms - done));
        RunPending();
    }
}

class ComctlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        qvtest::TestWindowClass(u"QvTestComctlParent", ComctlParentProc, GetSysColorBrush(COLOR_3DFACE));
        QvSetTestClock(100000, nullptr);
        Log() = ComctlLog{};
        QvHostMouseMove(1000, 1000);
        parent_ = CreateWindowExW(0, u"QvTestComctlParent", u"parent", WS_POPUP | WS_VISIBLE, 0, 0,
                                  400, 300, nullptr, nullptr, nullptr, nullptr);
        SetActiveWindow(parent_);
        RunPending();
    }
    // The answers may capture a test's locals: they go before the windows
    // whose destruction tells the deletions.
    void TearDown() override
    {
        Log().answer = nullptr;
        if (IsWindow(parent_)) DestroyWindow(parent_);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        SetFocus(nullptr);
        Log() = ComctlLog{};
        QvReleaseTestClock();
    }
    // How many times the parent heard a notification code.
    static size_t Heard(UINT code)
    {
        const auto codes = Log().Codes(WM_NOTIFY);
        return static_cast<size_t>(std::count(codes.begin(), codes.end(), code));
    }
    HWND Make(const char16_t* className, DWORD style, int id, RECT r, const char16_t* text = u"",
              HWND parent = nullptr)
    {
        return CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, parent ? parent : parent_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    static POINT ScreenPoint(HWND w, int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(w, &p);
        return p;
    }
    static void MoveTo(HWND w, int x, int y)
    {
        const POINT p = ScreenPoint(w, x, y);
        QvHostMouseMove(p.x, p.y);
        RunPending();
    }
    static void ClickAt(HWND w, int x, int y)
    {
        const POINT p = ScreenPoint(w, x, y);
        QvHostClick(QV_MOUSE_LEFT, p.x, p.y);
        RunPending();
    }
    HWND parent_ = nullptr;
};

} // namespace qvtest
