// The modal loop of dialogs, message boxes and menus: the owner is
// disabled while the loop runs, every message is offered to the thread's
// message filter first, and the owner hears WM_ENTERIDLE when the queue
// runs dry.
#pragma once

#include <functional>

#include "platform/user.h"

namespace qvplatform {

struct ModalLoop {
    HWND owner = nullptr;  // disabled while the loop runs (may be null)
    HWND window = nullptr; // the dialog or box; the loop ends when it is gone
    int filterCode = MSGF_DIALOGBOX;
    bool sendIdle = true;
    // Gives a message to the window's own keyboard handling (the dialog
    // manager's) before it is translated and dispatched; true: handled.
    std::function<bool(MSG&)> preTranslate;
    // Called whenever the queue runs dry, before the owner hears
    // WM_ENTERIDLE; true when it did something, so that the loop looks at
    // the queue again instead of waiting.
    std::function<bool()> idle;
};

// Runs until `ended` is set (by the window's own code), the window is
// destroyed or WM_QUIT arrives. A WM_QUIT is posted again, so that the
// loop outside ends too. Answers false when the loop ended by WM_QUIT.
bool RunModalLoop(const ModalLoop& loop, const bool& ended);

} // namespace qvplatform
