/*
 * Keeps one list of watcher callbacks and offers them mouse and key messages before dispatch.
 * Adding a relay first removes the same pair of windows, so a pair is listed at most once.
 * Dispatch works from a copy of the matching entries, in the order they were added, and offers
 * nothing further once a callback answers true.
 */
#include "platform/user/message_relay.h"

#include <algorithm>
#include <vector>

namespace {

struct Relay
{
    HWND watched;
    HWND watcher;
    qvplatform::MessageRelay relay;
};

std::vector<Relay>& Relays()
{
    static auto* relays =
        new std::vector<Relay>; // never deleted: windows outlive static destruction
    return *relays;
}

bool IsWatchedMessage(UINT message)
{
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_MOUSELEAVE ||
           message == WM_KEYDOWN || message == WM_KEYUP;
}

} // namespace

namespace qvplatform {

void AddMessageRelay(HWND watched, HWND watcher, MessageRelay relay)
{
    RemoveMessageRelay(watched, watcher);
    Relays().push_back(Relay{watched, watcher, relay});
}

void RemoveMessageRelay(HWND watched, HWND watcher)
{
    auto& relays = Relays();
    relays.erase(std::remove_if(
                     relays.begin(), relays.end(),
                     [&](const Relay& r) { return r.watched == watched && r.watcher == watcher; }),
                 relays.end());
}

bool RelayDispatchedMessage(const MSG& message)
{
    if (!message.hwnd || !IsWatchedMessage(message.message) || Relays().empty()) return false;
    // A watcher may add or drop relays while it is told.
    std::vector<Relay> told;
    for (const Relay& r : Relays())
        if (r.watched == message.hwnd) told.push_back(r);
    bool taken = false;
    // The watcher is checked right before its call, because an earlier callback in this loop may
    // have destroyed it.
    for (const Relay& r : told)
        if (!taken && IsWindow(r.watcher)) taken = r.relay(r.watcher, message);
    return taken;
}

} // namespace qvplatform
