// Registering the program's data file (.qv1) for the user, run by the "/CF"
// switch: the document class in the registry's machine tree (which the
// layer keeps in the user's configuration folder), and for the desktop a
// hidden application entry, the data file's MIME type and the program as
// its default handler, all in the user's own data and configuration
// folders. Nothing outside them is written: a machine-wide registration is
// the system packaging's.
#pragma once

#include <string>

#include "app/base/bounded_strings.h"

// The MIME type of the program's data files.
constexpr const char* kDataFileMimeType = "application/x-quorvel-data";

// Writes the registration for the program in programFolder (with its final
// separator). The files are replaced atomically and come out the same on
// every run. The help-from-intranet flag is taken and ignored: lowering the
// machine's help security zone is no business of a per-user registration.
// The desktop's tools (xdg-mime, update-mime-database,
// update-desktop-database) run when they are there and are skipped when
// not. Nothing is reported; a write that fails leaves the old file.
void RegisterDataFileType(bool allowIntranetHelp, WideView programFolder);

// Takes back what RegisterDataFileType wrote for the desktop: the hidden
// application entry, the MIME package and the icon, and the program as the
// data file type's default handler while the desktop's list still names it
// first (a handler the user has chosen since stays). The desktop's
// databases are brought up to date as the registration does. The registry
// keys are the caller's; a file that is not there is no error.
void UnregisterDataFileType();

// The Exec line's value of the desktop entry for the program file: the path
// quoted and escaped so that no character of it can change the command,
// followed by " %f".
std::string DesktopEntryExec(WideView programPath);
