// The modal loop.
#include "platform/user/modal_loop.h"

#include "platform/user/message_queue.h"

namespace qvplatform {

bool RunModalLoop(const ModalLoop& loop, const bool& ended)
{
    // An owner that was already disabled on entry is left alone at the end too, so a loop nested
    // over the same owner doesn't enable it while the outer loop still runs.
    const bool disabledOwner = loop.owner && IsWindow(loop.owner) && IsWindowEnabled(loop.owner);
    if (disabledOwner) EnableWindow(loop.owner, FALSE);
    bool quit = false;
    bool idleSent = false;
    while (!ended && IsWindow(loop.window)) {
        MSG msg;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (loop.idle && loop.idle()) continue;
            if (loop.sendIdle && !idleSent && loop.owner && IsWindow(loop.owner)) {
                // Set before the send and cleared by the next message taken, so the owner hears
                // WM_ENTERIDLE once per dry spell. Without it the continue below would send again
                // and again and never reach the wait.
                idleSent = true;
                SendMessageW(loop.owner, WM_ENTERIDLE, static_cast<WPARAM>(loop.filterCode),
                             reinterpret_cast<LPARAM>(loop.window));
                continue;
            }
            WaitForInput(INFINITE);
            continue;
        }
        idleSent = false;
        if (msg.message == WM_QUIT) {
            quit = true;
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (CallMsgFilterW(&msg, loop.filterCode)) continue;
        if (loop.preTranslate && loop.preTranslate(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The owner comes back before the window goes, so that activation
    // returns to it.
    if (disabledOwner && IsWindow(loop.owner)) EnableWindow(loop.owner, TRUE);
    return !quit;
}

} // namespace qvplatform
