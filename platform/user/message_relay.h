// Windows that watch the mouse and key messages dispatched to other
// windows: a tooltip watches its tools this way, and an up-down the arrow
// keys of its buddy, without taking the watched window's procedure, so its
// own subclasses stay as they are.
#pragma once

#include "platform/user.h"

namespace qvplatform {

// Answers true when the watcher took the message for itself: it then goes
// no further.
using MessageRelay = bool (*)(HWND watcher, const MSG& message);

void AddMessageRelay(HWND watched, HWND watcher, MessageRelay relay);
void RemoveMessageRelay(HWND watched, HWND watcher);
// Hands a mouse or key message about to be dispatched to the watchers of
// its window; true when one of them took it.
bool RelayDispatchedMessage(const MSG& message);

} // namespace qvplatform
