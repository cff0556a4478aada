// The program's work folder for temporary files, the names made in it, the
// scratch files and the path of the options file.
//
// The work folder is private to the user: the layer's own temporary folder
// (owner-only, one per user) + "quorvel\", else the user's local data
// folder + "quorvel\temp\", else the layer's temporary folder itself. A
// folder shared by all users would let one user read another's work files,
// or plant a link where the program writes, so a candidate counts only when
// it is a real folder (no link) owned by the user and closed to others
// (0700), and a test file can be made and removed in it.
#pragma once

#include "app/base/bounded_strings.h"
#include "app/base/file_layer.h"

// The work folder, with its final separator; found once per run and kept.
// Never fails: the last resort is the layer's temporary folder.
void GetTempFolder(WideSpan destination);
// A new empty file in the work folder under a name the system chose ("QV",
// unpredictable digits, ".tmp"), made exclusively; its path, or the empty
// text when none could be made.
void GetTempFileNameInFolder(WideSpan destination);
// The work folder + prefix + n + extension for the first n = 1, 2, 3 ...
// whose file does not exist; nothing is made. No other user can enter the
// folder, so the name stays free until the caller uses it. The empty text
// when such a name would not fit a path.
void MakeUniqueTempPath(WideView prefix, WideView extension, WideSpan destination);
// A work file, made for reading and writing under the name (a system-made
// name in the work folder when it is empty), marked temporary and, when
// asked, removed by the system when it is closed. None when it cannot be
// made.
FileRecord* CreateScratchFile(WideView name, bool deleteOnClose, bool utf16);
// A work file without a name: made as CreateScratchFile makes one, its
// name removed at once, so that it goes when it is closed and also with a
// process that is killed, and nobody can open it by its name meanwhile.
FileRecord* CreateUnlinkedScratchFile(bool utf16);
// Where the options file is: "Quorvel Options2.dat" in the user's
// application-data folder + "Quorvel Software\Quorvel\" (the program folder
// when that is unknown); for reading, the older "Quorvel Options.dat" of the
// same folder when only that exists. Under Wine the documents folder +
// "Quorvel\options.dat". The folder is not made here.
void GetOptionsFilePath(bool forReading, WideSpan destination);
