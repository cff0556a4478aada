// Waiting on the display host: the tests handle the layer's messages (and
// so the display's events) until what they wait for has happened.
#pragma once

#include <chrono>
#include <functional>

#include "platform/user.h"

namespace qvtest {

// What a test's loop does with a message before the usual translation and
// dispatch (the frame's accelerators, say): answers true when it handled
// the message itself.
using MessageHook = std::function<bool(MSG&)>;

// Handles the layer's messages until `done` says so or `ms` milliseconds
// are up; a timer keeps the loop waking to ask. Answers whether `done` was
// reached.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 5000, const MessageHook& hook = {})
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    const UINT_PTR tick = SetTimer(nullptr, 0, 10, nullptr);
    bool ok = false;
    while (!(ok = done()) && std::chrono::steady_clock::now() < end) {
        MSG msg;
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
        if (hook && hook(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    KillTimer(nullptr, tick);
    return ok;
}

} // namespace qvtest
