// The main window's status bar: one wide message pane on the left (a menu
// command's hint, a busy text, the idle text of the active document window
// or a text another window puts there) and three narrow panes on the right
// for Insert (OVR), Caps Lock and Num Lock. The bar is a status-bar common
// control subclassed here; it exists only while the status-bar option of
// the current screen mode is on. The rest of the program calls this module
// freely: with the option off every call does nothing, and before the
// frame has made the bar the text and the state are kept without showing.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "lang/framework_ids.h"
#include "lang/shell_ids.h"
#include "platform/types.h"

constexpr uint32_t kStatusTextCapacity = kMessageCapacity;
constexpr uint32_t kBusyStatusString = IDS_BUSY; // IDS_BUSY + 1..27 name the operation kinds
constexpr uint32_t kIdleStatusString = IDS_STATUS_IDLE;
// The status bar's control id in the frame.
constexpr int32_t kStatusBarControlId = 1;

// The message pane's text, without the leading space it is shown with.
extern WCHAR StatusText[kStatusTextCapacity];
// The kind of the operation shown as busy; -1 when idle.
extern int32_t StatusBusyKind;
// The state last given to SetStatusText: 0 ordinary, 1 a dialog is open,
// 2 a message box is open.
extern int32_t StatusTextState;

// Start-up: no status bar, no toggles shown, state 0.
void InitStatusBarModule();
// The frame's layout: with the option on, shows the bar (making it first
// when there is none) and answers its height; with the option off destroys
// any bar and answers 0.
int32_t UpdateStatusBarWindow(HWND frame);
// The bar's window; null while there is none.
HWND StatusBarWindow();
// The bar's window height while the option is on and it exists, else 0.
int32_t GetStatusBarHeight();

// Shows interface string `id` in the message pane (0: the idle text of the
// state and the active window; the window list's commands share one hint; -1 the
// empty text) and keeps the state; answers the state it replaced, or 0
// with nothing changed while the option is off.
int32_t SetStatusText(uint32_t id, int32_t state);
// A literal text, cut at the pane's capacity, as the message text; state 0.
void SetStatusTextString(WideView text);
// A literal text shown without touching the state or the kept text; the
// empty text stands for the idle text and is not sent again while the
// idle text already stands there.
void ShowStatusMessage(WideView text);
// WM_MENUSELECT of the frame (state 0) and of dialogs (state 1 or 2): the
// highlighted command's hint, a popup's hint or nothing.
void ShowMenuItemHint(WPARAM wParam, LPARAM lParam, int32_t state);
// The busy cursor and the busy text of an operation kind.
void ShowBusyStatus(int32_t kind);
void ShowIdleStatus();
// Appends a blank and the text to the message text and shows it.
void AppendStatusHint(const WCHAR* text);
// Num Lock, Caps Lock and Insert: a pane changes only when its toggle did,
// or always when forced.
void UpdateKeyIndicators(bool force);

// Hands the long-operation state its display: this module's status text
// and the script runner's Stop flag. Called by the program entry.
void ConnectLongOperationDisplay();
