// The shell's folders of the user and of the machine.
#pragma once

#include "app/base/bounded_strings.h"

// The folder of the CSIDL number as the shell reports it, in the
// destination; true when the shell's folder service answered (the
// destination then holds the folder, or stays empty when the shell has
// none of that kind).
bool GetSpecialFolderPath(int csidl, WideSpan destination);

// The folders for the program's shortcuts and documents: the programs menu
// folder for shortcuts, the user's own programs menu folder, the desktop
// folder for shortcuts and the documents folder. A system whose major
// number is at least 5 and whose minor number is above 0 (such as 6.1)
// takes the all-users menu and desktop where they exist; any other (10.0,
// 6.0) the user's own. True when the
// shell's folder service answered.
bool GetStandardFolders(WideSpan programs, WideSpan userPrograms, WideSpan desktop, WideSpan documents);
// The same for a system of the given version.
bool GetStandardFoldersForVersion(uint32_t major, uint32_t minor, WideSpan programs, WideSpan userPrograms,
                                  WideSpan desktop, WideSpan documents);

// The folders of the setup tools' launchers: the machine's applications
// menu folder (the user's own where the shell has none), the user's own,
// and the desktop (the user's, as the machine has no shared one). Tried in
// that order by the caller, so the machine's folder is always asked for,
// whatever the system's version: the rule above is for the program's own
// menu entries. True when the shell's folder service answered.
bool GetSetupShellFolders(WideSpan documents, WideSpan desktop, WideSpan userPrograms, WideSpan programs);

// The two setup choices kept beside the program's uninstall entry (the
// machine's key): a choice number and a yes/no choice, 3 and yes when they
// were never written. Both leave the support library's current registry key
// on the uninstall entry.
void WriteSetupOptions(uint8_t choice, bool yes);
void ReadSetupOptions(uint8_t& choice, bool& yes);
