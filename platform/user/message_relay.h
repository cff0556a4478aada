// Windows that watch the mouse messages dispatched to other windows: a
// tooltip watches its tools this way, without taking the tool's window
// procedure, so the tool's own subclasses stay as they are.
#pragma once

#include "platform/user.h"

namespace qvplatform {

using MessageRelay = void (*)(HWND watcher, const MSG& message);

void AddMessageRelay(HWND watched, HWND watcher, MessageRelay relay);
void RemoveMessageRelay(HWND watched, HWND watcher);
// Hands a mouse message about to be dispatched to the watchers of its
// window.
void RelayDispatchedMessage(const MSG& message);

} // namespace qvplatform
