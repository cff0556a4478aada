// The status text of the main window and the busy kind it shows. The
// status bar itself is drawn by the frame; until it exists the text is
// kept here, where the frame and tests read it.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "lang/resource_ids.h"
#include "platform/types.h"

constexpr uint32_t kStatusTextCapacity = kMessageCapacity;
constexpr uint32_t kBusyStatusString = IDS_BUSY; // IDS_BUSY + 1..27 name the operation kinds
constexpr uint32_t kIdleStatusString = IDS_STATUS_IDLE;

extern WCHAR StatusText[kStatusTextCapacity];
// The kind of the operation shown as busy; -1 when idle.
extern int32_t StatusBusyKind;

// The busy cursor and the busy text of an operation kind.
void ShowBusyStatus(int32_t kind);
void ShowIdleStatus();
// The state of the message pane: 0 idle, 2 a message box is open.
extern int32_t StatusTextState;
// The interface string of the id in the message pane (id 0: the idle text,
// "Ready" in state 0 and nothing in the others); answers the state it
// replaced.
int32_t SetStatusText(uint32_t id, int32_t state);
// The status bar is not built yet: neither has anything to show, so both
// do nothing.
void UpdateKeyIndicators(bool force);
void ShowMenuItemHint(WPARAM wParam, LPARAM lParam, int32_t kind);
// Appends a blank and the text to the status text.
void AppendStatusHint(const WCHAR* text);

// Hands the long-operation state its display: this module's status text
// and the script runner's Stop flag. Called by the program entry.
void ConnectLongOperationDisplay();
