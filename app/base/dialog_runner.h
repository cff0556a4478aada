// The dialog runner: every modal dialog of the program runs through
// RunDialog from a template of the interface-language library, and every
// dialog procedure starts with the common message routine below. Dialogs
// nest on an open-dialog stack (one entry per level, 15 levels), open where
// they were left (a position per slot, relative to the main window's client
// area and the toolbars' lower edge), get a size grip and keep what the
// resizing layout needs.
#pragma once

#include <cstdint>

#include "platform/controls.h"
#include "platform/dialog.h"

// One level of nesting. The rectangles are window rectangles in screen
// coordinates: the opening one is the dialog's minimum size, the last one
// what its controls are laid out for.
struct OpenDialogEntry {
    HWND window;         // null until InitDialogWindow and after closing
    uint32_t templateId;
    RECT opening;
    RECT last;
    uint8_t firstLayout; // set by RunDialog, cleared by the first layout
};

constexpr int32_t kOpenDialogLevels = 16; // entries 1..15 serve levels 1..15
struct OpenDialogStackRecord {
    int32_t depth; // 0: no dialog open
    OpenDialogEntry entries[kOpenDialogLevels];
};
extern OpenDialogStackRecord OpenDialogStack;

// The dialog on top, null when none; the frame's edit commands and menu
// states go to it.
extern HWND CurrentDialogWindow;

// Positions by slot (1..100): the top-left corner in the main window's
// client coordinates, y counted from the toolbars' lower edge. x of
// kNoDialogPosition: nothing remembered. The options file keeps the table.
constexpr int32_t kDialogSlots = 101;
constexpr int32_t kNoDialogPosition = -32000;
struct DialogPosition {
    int32_t x;
    int32_t y;
};
extern DialogPosition DialogPositionTable[kDialogSlots];

// A one-shot request that the next dialog opens at a screen point; set by
// the caller right before running the dialog.
extern uint8_t PlaceNextDialogAtPoint;
extern POINT NextDialogPoint;
// Set while the dialog that took the request is open: its position is not
// remembered.
extern uint8_t DialogPlacedAtPoint;
// The tab page InitTabPage prepared last; the layout grows it.
extern HWND CurrentTabPage;

constexpr int32_t kSizeGripId = 8564;

// Runs the dialog of the template from the active interface-language
// library, modal over the parent. A status state above 0 shows that
// state's idle text while the dialog is open and puts the earlier state
// back afterwards. Answers the value given to EndDialog, or -1 when the
// dialog could not be made; the stack, the cursor and the status are put
// back in every case.
int32_t RunDialog(HWND parent, DLGPROC procedure, int32_t templateId, int32_t statusState, LPARAM parameter);

// The first call of every WM_INITDIALOG: registers the dialog on the stack
// (slot 0 or more), places it (at the requested point, at the slot's
// remembered position, or beside the main window), adds the size grip and
// records its opening rectangle. Slot -1 neither registers the dialog nor
// changes CurrentDialogWindow.
void InitDialogWindow(HWND dialog, int32_t slot);
// WM_NCDESTROY: stores the dialog's position in its slot (1..100).
void RememberDialogPosition(HWND dialog, int32_t slot);

// The entry of an open dialog; null when it has none (slot -1, or nested
// deeper than 15 levels).
OpenDialogEntry* FindOpenDialogEntry(HWND dialog);

// The common part of every dialog procedure, called before its own
// handling. Answers true when the message is done and the procedure returns
// result; false for a message the procedure handles itself. WM_INITDIALOG
// runs InitDialogWindow and answers false: the procedure then does its own
// set-up and returns TRUE.
bool RouteCommonDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, int32_t slot,
                              INT_PTR& result);

// Tab pages: the page becomes CurrentTabPage and is laid over the tab
// control's display area; a page made from a template of the
// interface-language library.
void InitTabPage(HWND page, HWND tabControl, bool themed);
HWND CreateLanguageTabbedDialog(HWND dialog, int32_t templateId, int32_t tabControlId, DLGPROC procedure);

// Centres the window on the primary screen, 80 pixels above the centre,
// without fitting it on the screen.
void CentreDialogOnScreen(HWND window);
// Places a window shown around start-up: centred vertically, and centred
// horizontally over the main window's last place ("windowx", "windoww")
// unless Shift is held or that place is unknown; kept on the screen.
void RestoreMainWindowPosition(HWND window);

// Start-up resets: the depth, the top dialog and the placement requests
// (module initialiser); the position table and every stack entry (before
// the options file is loaded).
void ResetDialogRunner();
void ClearDialogPositions();
