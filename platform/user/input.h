// Focus, activation, capture, the keyboard state and the turning of raw
// input (from the host or a test) into input messages.
#pragma once

#include "platform/user/window_store.h"

namespace qvplatform {

Window* FocusRecord();
Window* ActiveRecord();
Window* CaptureRecord();

// Makes a top-level window the active one (null: none), with the messages
// of a change of activation. Answers false when a hook refused it.
bool ActivateWindow(Window* window, WORD how, bool mouse);
// A window is being hidden or destroyed: focus, capture and activation
// leave it and its descendants.
void LeaveWindow(Window* window, bool destroying);

POINT CursorPosition();
void SetCursorPosition(POINT point);
// The keyboard as the thread sees it (GetKeyState), and as it is now.
BYTE* KeyStates();
const BYTE* AsyncKeyStates();
// The thread takes an input message: the keyboard it sees becomes the one
// recorded with the message.
void TakeKeyStates(const BYTE* state);
WPARAM MouseKeyFlags();
// The character a key makes with the current keyboard state (0: none).
WCHAR CharacterOfKey(UINT virtualKey);
UINT ScanCodeOfKey(UINT virtualKey);

void InjectMouseMove(int x, int y);
// The pointer left the program's windows for the desktop.
void InjectMouseLeft();
void InjectMouseButton(int button, bool down);
void InjectMouseWheel(int delta, bool horizontal);
void InjectKey(UINT virtualKey, bool down);
void InjectCharacter(WCHAR character);

} // namespace qvplatform
