// Test helpers for the window manager: a window class whose procedure
// records every message it gets, and a fixture that leaves no window,
// hook or test clock behind.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host.h"
#include "platform/testing.h"
#include "platform/user.h"

namespace qvtest {

// One call of the recording procedure. The parameters are kept as raw numbers, so a pointer in
// lParam may no longer be valid when the log is read. Look at what it points to from a reaction
// instead.
struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// As a static of an inline function the log is one object for all source files that include this
// header.
inline std::vector<Received>& Log()
{
    static std::vector<Received> log;
    return log;
}

// Optional per-window reactions: return true to answer with *result
// instead of the default procedure.
using Reaction = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
inline Reaction& React()
{
    static Reaction reaction;
    return reaction;
}

inline LRESULT CALLBACK RecordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // Recorded before anything handles the message, so messages sent during the handling follow it
    // in the log.
    Log().push_back({w, m, wp, lp});
    LRESULT result = 0;
    if (React() && React()(w, m, wp, lp, &result)) return result;
    return DefWindowProcW(w, m, wp, lp);
}

inline LPCWSTR RecordingClass()
{
    // The initialiser runs once, so the class is registered on the first call and later calls only
    // return its name.
    static const ATOM atom = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = RecordingProc;
        wc.cbWndExtra = 16;
        wc.cbClsExtra = 8;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = u"QvTestRecording";
        return RegisterClassExW(&wc);
    }();
    (void)atom;
    return u"QvTestRecording";
}

// The messages of the log that are among `wanted`, as (window, message).
inline std::vector<std::pair<HWND, UINT>> Filtered(const std::vector<UINT>& wanted)
{
    std::vector<std::pair<HWND, UINT>> out;
    for (const Received& r : Log()) {
        for (UINT m : wanted) {
            if (r.message == m) out.emplace_back(r.window, r.message);
        }
    }
    return out;
}

inline int Count(HWND window, UINT message)
{
    int n = 0;
    for (const Received& r : Log()) n += (r.window == window && r.message == message);
    return n;
}

// Null when there is no such message. The pointer leads into the log's own storage, which the next
// recorded message may move, so use it before making further window calls.
inline const Received* Last(HWND window, UINT message)
{
    const Received* found = nullptr;
    for (const Received& r : Log()) {
        if (r.window == window && r.message == message) found = &r;
    }
    return found;
}

class WindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        Log().clear();
        React() = nullptr;
        RecordingClass();
    }
    void TearDown() override
    {
        // Reactions often hold references to locals of the test, which are gone by now, and
        // destroying the windows below would still call them.
        React() = nullptr;
        std::vector<HWND> tops;
        EnumWindows(
            [](HWND w, LPARAM l) {
                reinterpret_cast<std::vector<HWND>*>(l)->push_back(w);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&tops));
        // The handles were collected first so that the enumeration does not walk a list that is
        // changing. An owned window may already have gone with its owner; destroying it again
        // merely fails.
        for (HWND w : tops) DestroyWindow(w);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        ReleaseCapture();
        SetFocus(nullptr);
        QvReleaseTestClock();
        // The high bit means the key is down now. Releasing keys can queue new input, hence the
        // second draining loop.
        for (int vk = 0; vk < 256; ++vk) {
            if (GetAsyncKeyState(vk) & 0x8000) QvHostKey(static_cast<UINT>(vk), FALSE);
        }
        BYTE keys[256] = {};
        SetKeyboardState(keys);
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        Log().clear();
    }

    static HWND TopLevel(int x = 100, int y = 100, int cx = 400, int cy = 300,
                         DWORD style = WS_OVERLAPPEDWINDOW, DWORD exStyle = 0)
    {
        return CreateWindowExW(exStyle, RecordingClass(), u"top", style, x, y, cx, cy, nullptr,
                               nullptr, nullptr, nullptr);
    }
    static HWND Child(HWND parent, int id, int x, int y, int cx, int cy,
                      DWORD style = WS_CHILD | WS_VISIBLE, DWORD exStyle = 0)
    {
        // For a child window the menu argument carries its id.
        return CreateWindowExW(exStyle, RecordingClass(), u"child", style, x, y, cx, cy, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                               nullptr);
    }
};

} // namespace qvtest
