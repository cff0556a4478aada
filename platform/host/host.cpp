// The host: the headless host, which is the default, the installing of a
// display host, and the input calls through which a host or a test plays
// the user.
#include <poll.h>

#include "platform/host/host_driver.h"
#include "platform/user/input.h"
#include "platform/user/system_values.h"
#include "platform/user/window_store.h"

namespace {

void HeadlessWindowChanged(HWND, UINT) {}
void HeadlessCursorChanged(HCURSOR) {}

// Nothing comes from outside but what the layer's own descriptors bring.
void HeadlessWait(const int* descriptors, int count, DWORD timeoutMs)
{
    pollfd fds[8];
    const int n = count < 8 ? count : 8;
    for (int i = 0; i < n; ++i) fds[i] = pollfd{descriptors[i], POLLIN, 0};
    // INFINITE becomes -1, which poll takes as no time limit. With a count of 0 this is a plain
    // sleep. The result is dropped, so the caller cannot tell a ready descriptor from a timeout.
    poll(fds, static_cast<nfds_t>(n), timeoutMs == INFINITE ? -1 : static_cast<int>(timeoutMs));
}

// Nobody hears a bell without a display.
const QvHostDriver kHeadless = {"headless", HeadlessWindowChanged, HeadlessCursorChanged,
                                HeadlessWait, nullptr};
// Never null, so callers test only the single hooks. The driver is kept by pointer, not copied,
// and must outlive its time as the installed host.
const QvHostDriver* g_driver = &kHeadless;

// The MK_ flags have none for Alt. This bit is clear of MK_SHIFT and MK_CONTROL, so all three
// combine in one modifiers value.
constexpr UINT kAltModifier = 0x100;

} // namespace

namespace qvplatform {

void HostWindowChanged(HWND window, UINT what)
{
    if (g_driver->WindowChanged) g_driver->WindowChanged(window, what);
}

void HostCursorChanged(HCURSOR cursor)
{
    if (g_driver->CursorChanged) g_driver->CursorChanged(cursor);
}

void HostWait(const int* descriptors, int count, DWORD timeoutMs)
{
    // A driver may leave Wait null; the wait then still sleeps on the descriptors instead of
    // returning at once.
    if (g_driver->Wait) {
        g_driver->Wait(descriptors, count, timeoutMs);
    } else {
        HeadlessWait(descriptors, count, timeoutMs);
    }
}

void HostPoll()
{
    // No descriptors and a zero timeout: the driver handles what has already come in and should
    // not block.
    if (g_driver != &kHeadless && g_driver->Wait) g_driver->Wait(nullptr, 0, 0);
}

} // namespace qvplatform

// The host's bell stands for the tone; its pitch and length are not
// the display's to choose.
QV_EXTERN_C BOOL WINAPI Beep(DWORD, DWORD)
{
    // Bell is optional, and the headless host has none; the answer is TRUE either way.
    if (g_driver->Bell) g_driver->Bell();
    return TRUE;
}

QV_EXTERN_C void QvInstallHost(const QvHostDriver* driver)
{
    // Null brings the headless host back.
    g_driver = driver ? driver : &kHeadless;
}

QV_EXTERN_C const char* QvHostName(void)
{
    return g_driver->name ? g_driver->name : "";
}

QV_EXTERN_C void QvHostMouseMove(int x, int y)
{
    qvplatform::InjectMouseMove(x, y);
}

QV_EXTERN_C void QvHostMouseLeave(void)
{
    qvplatform::InjectMouseLeft();
}

QV_EXTERN_C void QvHostMouseButton(int button, BOOL down)
{
    qvplatform::InjectMouseButton(button, down != FALSE);
}

QV_EXTERN_C void QvHostClick(int button, int x, int y)
{
    // The move comes first so that the press and the release both happen at (x, y); the pointer
    // stays there afterwards.
    qvplatform::InjectMouseMove(x, y);
    qvplatform::InjectMouseButton(button, true);
    qvplatform::InjectMouseButton(button, false);
}

QV_EXTERN_C void QvHostMouseWheel(int delta, BOOL horizontal)
{
    qvplatform::InjectMouseWheel(delta, horizontal != FALSE);
}

QV_EXTERN_C void QvHostKey(UINT virtualKey, BOOL down)
{
    qvplatform::InjectKey(virtualKey, down != FALSE);
}

QV_EXTERN_C void QvHostPressKey(UINT virtualKey, UINT modifiers)
{
    // Modifiers go down before the key and up after it in reverse order, so the key is seen with
    // them held. Those named end up released, even if an earlier QvHostKey was holding them.
    if (modifiers & MK_SHIFT) qvplatform::InjectKey(VK_SHIFT, true);
    if (modifiers & MK_CONTROL) qvplatform::InjectKey(VK_CONTROL, true);
    if (modifiers & kAltModifier) qvplatform::InjectKey(VK_MENU, true);
    qvplatform::InjectKey(virtualKey, true);
    qvplatform::InjectKey(virtualKey, false);
    if (modifiers & kAltModifier) qvplatform::InjectKey(VK_MENU, false);
    if (modifiers & MK_CONTROL) qvplatform::InjectKey(VK_CONTROL, false);
    if (modifiers & MK_SHIFT) qvplatform::InjectKey(VK_SHIFT, false);
}

// Turns each UTF-16 unit into a key stroke where a key is found for it, otherwise into a bare
// character. "Hi" becomes Shift with 0x48, then 0x49 alone.
QV_EXTERN_C void QvHostTypeText(LPCWSTR text)
{
    if (!text) return;
    for (; *text; ++text) {
        const WCHAR c = *text;
        UINT vk = 0;
        bool shift = false;
        if (c >= u'a' && c <= u'z') {
            // Letter keys carry the upper-case code: 'c' gives 0x63 - 0x61 + 0x41 = 0x43.
            vk = c - u'a' + 'A';
        } else if (c >= u'A' && c <= u'Z') {
            vk = c;
            shift = true;
        } else if (c >= u'0' && c <= u'9') {
            vk = c;
        } else if (c == u' ') {
            vk = VK_SPACE;
        } else if (c == u'\r' || c == u'\n') {
            vk = VK_RETURN;
        } else if (c == u'\t') {
            vk = VK_TAB;
        } else {
            static const UINT kCandidates[] = {VK_OEM_1, VK_OEM_PLUS, VK_OEM_COMMA, VK_OEM_MINUS, VK_OEM_PERIOD,
                                   VK_OEM_2, VK_OEM_3, VK_OEM_4, VK_OEM_5, VK_OEM_6, VK_OEM_7,
                                   0x31u, 0x32u, 0x33u, 0x34u, 0x35u, 0x36u, 0x37u, 0x38u, 0x39u, 0x30u};
            for (UINT candidate : kCandidates) {
                // Tries each key without and with Shift by setting the Shift byte in the shared
                // key table, where 0x80 means down. The saved value goes back before either test
                // can leave the loop, so the search leaves no trace. If key 0x31 gives '1' plain
                // and '!' shifted, '!' ends as 0x31 with Shift.
                BYTE saved = qvplatform::KeyStates()[VK_SHIFT];
                qvplatform::KeyStates()[VK_SHIFT] = 0;
                const WCHAR plain = qvplatform::CharacterOfKey(candidate);
                qvplatform::KeyStates()[VK_SHIFT] = 0x80;
                const WCHAR shifted = qvplatform::CharacterOfKey(candidate);
                qvplatform::KeyStates()[VK_SHIFT] = saved;
                if (plain == c) {
                    vk = candidate;
                    break;
                }
                if (shifted == c) {
                    vk = candidate;
                    shift = true;
                    break;
                }
            }
        }
        // No key makes this character, so it goes in without key strokes; a surrogate pair arrives
        // as two calls.
        if (!vk) {
            qvplatform::InjectCharacter(c);
            continue;
        }
        QvHostPressKey(vk, shift ? MK_SHIFT : 0);
    }
}

QV_EXTERN_C int QvHostRunPending(void)
{
    int handled = 0;
    MSG msg;
    // Runs until the queue is empty, so messages posted by the handlers meanwhile are handled and
    // counted too.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // PM_REMOVE has already taken the quit out, hence the reposting with the same exit code.
        // Without the break the loop would fetch it again for ever. It is not counted.
        if (msg.message == WM_QUIT) {
            // The quit request stays for the program's own loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // Translating first queues the WM_CHAR of a key press, which a later turn of this loop
        // dispatches.
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        ++handled;
    }
    return handled;
}

QV_EXTERN_C void QvHostGetInputState(QvHostInputState* state)
{
    if (!state) return;
    state->focus = GetFocus();
    state->active = GetActiveWindow();
    state->capture = GetCapture();
    state->cursor = qvplatform::CursorPosition();
    state->cursorShape = GetCursor();
}

namespace {

// The top-level windows hear of a change of the screen or of the system's
// settings, as the program's frame expects.
void TellTopLevels(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Posted, not sent: no window procedure runs inside this call, and the windows hear of the
    // change once messages are pumped, as by QvHostRunPending.
    for (HWND w : qvplatform::TopLevelHandles()) PostMessageW(w, message, wParam, lParam);
}

} // namespace

QV_EXTERN_C void QvHostSetScreen(int width, int height, UINT dpi)
{
    // The new size is set before the windows are told, so a handler that asks for it gets the new
    // one. The message packs width low and height high: 1920 by 1080 gives 0x04380780.
    qvplatform::SetScreen(width, height, dpi);
    TellTopLevels(WM_DISPLAYCHANGE, 32, MAKELPARAM(width, height));
}

QV_EXTERN_C BOOL QvHostSetVirtualScreen(const RECT* extent, int monitors)
{
    // A null or refused extent answers FALSE and no window is told.
    if (!extent || !qvplatform::SetVirtualScreen(*extent, monitors)) return FALSE;
    // The message carries the right and bottom of ScreenRect, not the extent passed in.
    const RECT screen = qvplatform::ScreenRect();
    TellTopLevels(WM_DISPLAYCHANGE, 32, MAKELPARAM(screen.right, screen.bottom));
    return TRUE;
}

QV_EXTERN_C void QvHostSetWorkArea(const RECT* area)
{
    if (!area) return;
    qvplatform::SetWorkArea(*area);
    TellTopLevels(WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
}

QV_EXTERN_C void QvHostSetHighContrast(BOOL on)
{
    qvplatform::SetHighContrast(on != FALSE);
    TellTopLevels(WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
    // A second message, after the settings one, for windows that keep system colours and must
    // fetch them again.
    TellTopLevels(WM_SYSCOLORCHANGE, 0, 0);
}
