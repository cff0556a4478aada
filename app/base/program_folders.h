// The folder of the program file, the folder of recovery copies, making
// folders and copying the files of one folder into another.
#pragma once

#include "app/base/bounded_strings.h"

// The full name of the program file cut after its last separator, so the
// folder ends with one; the empty text when the name cannot be had.
void GetProgramFolder(WideSpan destination);
// The same as an 8-bit text.
void GetProgramFolderAnsi(AnsiSpan destination);

// Makes every missing folder along the path up to its last separator ("\"
// or "/"); a last part without a separator after it is a file name and is
// not made. False when a folder cannot be made.
bool CreateFolderPath(WideView path);
// Makes the one folder (a final separator is dropped); true when it was
// made.
bool CreateSingleFolder(WideView path);
bool FolderExists(WideView path);

// Where recovery copies are kept: the user's application-data folder (the
// program folder when it is unknown) with "Quorvel Software\Quorvel\recover\".
// The folder is not created here.
void GetRecoveryFolder(WideSpan destination);

// Copies every file of the source folder that matches the pattern (not a
// folder, neither hidden nor system) into the target folder, which is
// created; with subfolders the same for every visible subfolder. Without
// overwrite a file that exists in the target is kept as it is. Nothing
// happens when either folder is empty; a file that cannot be copied is
// skipped. A link to a folder is never followed, so a link that leads back
// up cannot make the copy run on without end.
void CopyFolderFiles(WideView source, WideView target, WideView pattern, bool subfolders,
                     bool overwrite);
