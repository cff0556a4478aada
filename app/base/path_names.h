// The texts of paths that the file dialogs, menus and title bar show:
// extensions, the file name of a path, folder and name apart, a shortened
// form for display, the final separator and the kind of a drive.
//
// Paths separate at "\" and "/" alike (the layer answers forward slashes,
// the program builds backslashes); a colon counts only as the mark of a
// drive, right after a leading letter, so a name such as "run 10:30.qv1"
// keeps its whole name. Every routine takes any text, cuts paths at 260
// units and writes only within its destination.
#pragma once

#include "app/base/bounded_strings.h"

// The extension with its dot (from the last dot of the name part), empty
// when the name has none.
void GetFileExtension(WideView path, WideSpan destination);
// The path's extension equals the given one (with its dot), ignoring case.
bool HasFileExtension(WideView path, WideView extension);
// Drive and folder (ending in its separator) into folder, name and
// extension into name.
void SplitFolderAndName(WideView path, WideSpan folder, WideSpan name);
// The part after the last separator or drive mark; without extension, the
// text from the last dot of that part on is dropped first.
void GetFileNameFromPath(WideView path, bool withoutExtension, WideSpan destination);
// A path of at most maximum characters whole; a longer one as its file
// name (GetFileNameFromPath), preceded by "X:" when the path begins with a
// drive: C:\folder\sub\data.qv1 shows as C:data.qv1.
void ShortenPathForDisplay(uint32_t maximum, WideView path, bool withoutExtension, WideSpan destination);
// Appends a backslash unless the path ends in a separator already; the
// empty path becomes a single backslash.
void EnsureTrailingBackslash(WideSpan path);
// Whether the drive of the path keeps files that stay (fixed, remote or RAM
// disk): a path without a drive letter answers true with an empty kind;
// otherwise the kind is the drive type's name ("UNKNOWN", "REMOVABLE",
// "FIXED", "REMOTE", "CDROM", "RAMDISK", or empty without a root folder).
bool IsFixedOrRemoteDrive(WideView path, WideSpan kind);
