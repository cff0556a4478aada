#include "app/base/long_operation.h"

#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/base/bounded_strings.h"
#include "platform/core.h"
#include "platform/user.h"

LongOperationState LongOperation = {false, false, false, 0, false, {1, 1}};
HWND LongOperationWindow = nullptr;

namespace {

LongOperationDisplay g_display = {};
uint64_t g_pollCount = 0;
uint64_t g_escAtPoll = 0;

// The tree-view control's notification and message range.
constexpr UINT kTreeViewFirst = 4352;
constexpr UINT kTreeViewLast = 4432;

// A press on the Stop button reaches the button, which then sends its
// command: the one click a running computation listens to.
bool IsStopButtonClick(const MSG& msg)
{
    if (msg.message != WM_LBUTTONDOWN && msg.message != WM_LBUTTONUP && msg.message != WM_MOUSEMOVE) return false;
    return msg.hwnd != nullptr && static_cast<uint32_t>(GetDlgCtrlID(msg.hwnd)) == kStopCommand &&
           IsWindowEnabled(msg.hwnd);
}

// Messages that keep the windows painted, movable and sized while a
// computation runs.
bool IsServedDuringPoll(const MSG& msg)
{
    if (msg.message >= kTreeViewFirst && msg.message <= kTreeViewLast) return true;
    if (IsStopButtonClick(msg)) return true;
    switch (msg.message) {
    case WM_NCLBUTTONUP: case WM_WINDOWPOSCHANGING: case WM_WINDOWPOSCHANGED:
    case WM_MOUSEHOVER: case WM_MOUSELEAVE: case WM_NCMOUSEMOVE: case WM_PARENTNOTIFY:
    case WM_SHOWWINDOW: case WM_NCCALCSIZE: case WM_NCHITTEST: case WM_NCPAINT:
    case WM_NCACTIVATE: case WM_GETMINMAXINFO: case WM_ENABLE: case WM_ERASEBKGND:
    case WM_NOTIFY: case WM_DRAWITEM: case WM_MOVE: case WM_SIZE: case WM_ACTIVATE:
    case WM_SETFOCUS: case WM_KILLFOCUS: case WM_PAINT:
        return true;
    case WM_SYSCOMMAND:
        // A close from the window manager would reach the frame, which may
        // free the data under the running loop: it waits like the close
        // button. Moving, minimising and maximising still work.
        return (msg.wParam & 0xFFF0) != SC_CLOSE;
    case WM_NCLBUTTONDOWN:
        return msg.wParam == HTCAPTION || msg.wParam == HTMINBUTTON || msg.wParam == HTMAXBUTTON;
    default:
        return false;
    }
}

void ShowStopHint()
{
    if (!g_display.AppendStatusHint) return;
    NameString hint;
    LoadUiString(kStopHintString, hint);
    g_display.AppendStatusHint(hint.data());
}

} // namespace

void SetLongOperationDisplay(const LongOperationDisplay& display) { g_display = display; }

void BeginLongOperation(int32_t kind, bool stopAllowed)
{
    if (kind != kNoBusyIndication) {
        SetCursorKind(2);
        if (g_display.ShowBusyStatus) g_display.ShowBusyStatus(kind);
    }
    LongOperation.CancelRequested = false;
    LongOperation.StopHintPending = true;
    LongOperation.StartTick = GetTickCount();
    LongOperation.StopAllowed = stopAllowed;
    LongOperation.KeepHourglass = kind != 26 && kind != 27;
    LongOperation.PollThrottle[0] = 1;
    LongOperation.PollThrottle[1] = 1;
}

bool PollCancel(HWND window)
{
    ++g_pollCount;
    if (g_escAtPoll != 0 && --g_escAtPoll == 0) {
        LongOperation.CancelRequested = true;
        return true;
    }
    MSG msg;
    if (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_COMMAND) {
            if (LOWORD(msg.wParam) == kStopCommand && g_display.RequestStop) g_display.RequestStop();
        } else if (msg.message == WM_KEYDOWN) {
            if (msg.wParam == VK_ESCAPE) {
                LongOperation.CancelRequested = true;
                return true;
            }
        } else if (IsServedDuringPoll(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Everything else (clicks, characters, timers, menu commands) is
        // dropped: removed and not handled.
    }
    if (LongOperation.StopAllowed && LongOperation.StopHintPending &&
        GetTickCount() - LongOperation.StartTick > 10000u) {
        ShowStopHint();
        LongOperation.StopHintPending = false;
    }
    if (LongOperation.KeepHourglass) SetCursorKind(1);
    return false;
}

void EndLongOperation()
{
    LongOperation.CancelRequested = false;
    LongOperation.StopAllowed = false;
    LongOperation.StopHintPending = false;
    LongOperation.KeepHourglass = false;
    if (g_display.ShowIdleStatus) g_display.ShowIdleStatus();
    SetCursorKind(0);
}

void InitLongOperationModule()
{
    LongOperation.CancelRequested = false;
    LongOperation.PollThrottle[0] = 1;
    LongOperation.PollThrottle[1] = 1;
}

uint64_t LongOperationPollCount() { return g_pollCount; }

void PressEscAtPoll(uint64_t poll) { g_escAtPoll = poll; }
