// The balloons the program's alerts open at a control, as the tests find
// and close them.
#pragma once

#include <functional>

#include "platform/user.h"

namespace qvtest {

// The alert window's class, as the support library registers it.
constexpr const WCHAR* kBalloonClass = u"{83E87AB0-0807-47D4-8688-1D1723AFF496}";

// The balloon that is open, if any.
inline HWND FindBalloon() { return FindWindowExW(nullptr, nullptr, kBalloonClass, nullptr); }

// Closes every balloon that is open.
inline void DropBalloons()
{
    while (HWND balloon = FindBalloon()) DestroyWindow(balloon);
}

struct SeenBalloon {
    bool shown = false;
    bool matches = false;
};
// The balloon that is open, taken away: whether there was one, and whether
// it stands where the one `showExpected` opens stands (the same place and
// size); with no `showExpected`, only whether there was one.
inline SeenBalloon TakeBalloon(const std::function<void()>& showExpected)
{
    SeenBalloon seen;
    HWND balloon = FindBalloon();
    seen.shown = balloon != nullptr;
    if (!balloon) return seen;
    RECT at{};
    GetWindowRect(balloon, &at);
    DestroyWindow(balloon);
    if (!showExpected) return seen;
    showExpected();
    HWND expected = FindBalloon();
    if (!expected) return seen;
    RECT place{};
    GetWindowRect(expected, &place);
    DestroyWindow(expected);
    seen.matches = at.left == place.left && at.top == place.top && at.right == place.right && at.bottom == place.bottom;
    return seen;
}

} // namespace qvtest
