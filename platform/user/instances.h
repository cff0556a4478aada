// The exchange of registered messages with the user's other running
// instances, over a local socket in the user's runtime folder.
#pragma once

#include "platform/user.h"

namespace qvplatform {

// The descriptor the message loop waits on (-1 while there is none).
int InstanceChannelDescriptor();
// Serves what other instances sent: posted messages go to the queue, sent
// ones are answered at once.
void ServeOtherInstances();
// Opens the channel (at the first window), so other instances can reach us.
void OpenInstanceChannel();

bool PostToOtherInstance(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool SendToOtherInstance(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                         UINT timeoutMs, LRESULT& result);
void BroadcastToOtherInstances(UINT message, WPARAM wParam, LPARAM lParam, bool send,
                               UINT timeoutMs);
// True while a message sent by another instance is being handled.
bool HandlingOtherInstanceSend();
bool ReplyToOtherInstance(LRESULT result);

} // namespace qvplatform
