/*
 * Keeps the status text, its state and the busy kind in memory without a window. SetStatusText
 * loads the string, the busy and idle calls go through it, and AppendStatusHint extends what it
 * left. ConnectLongOperationDisplay hands these functions to the long-operation code.
 */
#include "app/shell/status_text.h"

#include "app/base/bounded_strings.h"
#include "app/base/long_operation.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/script/script_stop.h"

WCHAR StatusText[kStatusTextCapacity] = {};
int32_t StatusBusyKind = -1;

void ShowBusyStatus(int32_t kind)
{
    SetCursorKind(2);
    const uint32_t id = kind >= 1 && kind <= 27 ? kBusyStatusString + static_cast<uint32_t>(kind)
                                                : kBusyStatusString;
    SetStatusText(id, 0);
    StatusBusyKind = kind;
}

void ShowIdleStatus()
{
    SetStatusText(kIdleStatusString, 0);
    StatusBusyKind = -1;
}

int32_t StatusTextState = 0;

int32_t SetStatusText(uint32_t id, int32_t state)
{
    const int32_t previous = StatusTextState;
    StatusTextState = state;
    // Only id 0 in state 0 becomes the idle text; in another state id 0 goes to LoadUiString
    // unchanged.
    if (id == 0 && state == 0) id = kIdleStatusString;
    LoadUiString(id, WideSpan(StatusText));
    return previous;
}

void UpdateKeyIndicators(bool /*force*/)
{
}

void ShowMenuItemHint(WPARAM /*wParam*/, LPARAM /*lParam*/, int32_t /*kind*/)
{
}

void AppendStatusHint(const WCHAR* text)
{
    WideSpan status(StatusText);
    AppendString(status, u" ");
    AppendString(status, WideView(text, kStatusTextCapacity));
}

void ConnectLongOperationDisplay()
{
    SetLongOperationDisplay({ShowBusyStatus, ShowIdleStatus, AppendStatusHint, RequestScriptStop});
}
