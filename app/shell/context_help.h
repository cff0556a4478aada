// Context help of the dialogs and the frame. A help id names a topic page
// of the help folder (Help button, Help command, F1 after the Help
// command) and selects the table of its dialog's control descriptions
// (right-click or F1 on a control shows the control's in a balloon at the
// mouse cursor). The pages are shown by the platform help, bound at run
// time from the system's help control library.
//
// Dialog procedures use three handlers: WM_HELP -> HandleDialogHelp
// (lParam, CurrentHelpId), WM_CONTEXTMENU -> HandleDialogContextMenu
// (dialog, CurrentHelpId), and the Help button (control 3) ->
// ShowHelpTopic (CurrentHelpId).
#pragma once

#include "app/base/dialog_keyboard.h"
#include "platform/user.h"

#include <cstdint>

// The help id of the dialog being opened: every opener sets it just before
// it runs its dialog, and it keeps its value after the dialog closes until
// the next opener sets it.
extern int32_t CurrentHelpId;

// The child control under the mouse cursor, searched through all
// descendants: a control whose window rectangle holds the cursor strictly
// inside, group boxes only when no other control does (so a group box
// answers on its frame and caption, the controls inside it for
// themselves). Null when the cursor is over no control.
HWND FindControlAtCursor(HWND dialog);

// WM_CONTEXTMENU of the dialogs: the description of the control under the
// cursor in a balloon. Nothing for help id 0, no control there, or a
// control without a description. Answers the interface string shown (0:
// none), for the callers that want to know.
uint32_t HandleDialogContextMenu(HWND dialog, int32_t helpId);
// WM_HELP of the dialogs: after a request for the topic (F1 in a dialog,
// the frame's Help command) the topic of the help id (600 for help ids
// above 32000) and the request is consumed; otherwise the description of
// the control that asked. Answers the interface string shown (0: none,
// also when the topic was opened).
uint32_t HandleDialogHelp(const HELPINFO* info, int32_t helpId);

// Opens the help id's topic page in the help window over the owner. A
// help id without a topic, or a topic whose page the help folder lacks,
// opens the start page "index.htm". Nothing when the help control cannot
// be bound.
void OpenHtmlHelpTopic(HWND owner, int32_t helpId);
// OpenHtmlHelpTopic over the frame window (-1 and unknown ids: the start
// page).
void ShowHelpTopic(int32_t helpId);

// Start-up, once the frame window exists: initialises the help control.
void InitHtmlHelp();
// Module initialiser: clears the module's state and registers
// CloseHtmlHelp as its exit step.
void InitOnLineHelpModule();
// Exit step: ends the help control's session when it was initialised.
void CloseHtmlHelp();

// The dialog runner's help entries: the two handlers, the help id (read
// and set) and the Help buttons' topic.
void AddContextHelpServices(DialogShellServices& services);
