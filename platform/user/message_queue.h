// The thread's message queue: posted messages, input messages and the quit
// request, and the waiting for them.
#pragma once

#include "platform/user/window_store.h"

namespace qvplatform {

bool PostToQueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Drops the waiting messages of a window that is destroyed.
void PurgeWindowMessages(HWND window);
// True when a message within the filter is waiting (input, posted, quit or
// a due timer).
bool HasWaitingMessage();
// Waits until something may have arrived: a message, a due timer or a
// message from another instance; at most timeoutMs (INFINITE: no limit).
void WaitForInput(uint64_t timeoutMs);
// Counts every message posted to the queue (posted, input, quit), so that a
// host waiting for outside events can tell that one of its callbacks (a web
// view's note, say) posted something and stop waiting.
uint64_t QueueSerial();

// Registered message names, for the exchange with other instances.
WString RegisteredMessageName(UINT message);
UINT FindRegisteredMessage(WStringView name);

} // namespace qvplatform
