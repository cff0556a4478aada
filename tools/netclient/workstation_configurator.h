// The workstation configurator: prepares a workstation for the program on
// a network server (the data file type registered for the user, launchers
// in the applications menu and on the desktop) or removes that
// configuration again, with one dialog or quietly under "/AUTO" or "/QN".
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

namespace setup {

// Bit 0: the launcher in the applications menu; bit 1: on the desktop.
extern uint8_t ShortcutFlags;

// Where the dialog's template and icons come from: the bundle beside the
// configurator (qvsetup64.dll), or the one a test hands in.
void UseSetupResources(HMODULE resources);

// Called before the dialog opens in an interactive run: opens the display
// and answers whether there is one. Without such a call (in tests) the
// layer's host in use shows the dialog.
void SetConfiguratorDisplay(bool (*openDisplay)());

// The whole run; the process's exit code: 0 after a configuration, a
// removal or Cancel, 1 when OLE cannot be initialised (also in a quiet
// run) or an interactive run finds no display.
int ConfigureWorkstation();

INT_PTR CALLBACK WorkstationDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The launchers ShortcutFlags asks for; a failure sets the run's failure
// flag.
void CreateWorkstationShortcuts();
// The launcher in one folder; with showMessage the message is shown when it
// fails (never in a quiet run).
bool CreateProgramShortcut(bool showMessage, WideView message, WideView folder);
void DeleteProgramShortcut(WideView folder);
// The configurator's own folder with its final separator.
void GetOwnFolder(WideSpan destination);
// 1: the hourglass; anything else: the arrow.
void SetConfiguratorCursor(int kind);
void ShowSetupError(WideView text, HWND parent);

} // namespace setup
