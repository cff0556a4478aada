// The folder of the program file, the folder of recovery copies and copying
// the files of one folder into another.
#pragma once

#include "app/base/bounded_strings.h"

// The full name of the program file cut after its last separator, so the
// folder ends with one; the empty text when the name cannot be had.
void GetProgramFolder(WideSpan destination);

// Where recovery copies are kept: the user's application-data folder (the
// program folder when it is unknown) with "Quorvel Software\Quorvel\recover\".
// The folder is not created here.
void GetRecoveryFolder(WideSpan destination);

// Copies every file of the source folder that matches the pattern (not a
// folder, neither hidden nor system) into the target folder, which is
// created; with subfolders the same for every visible subfolder. Without
// overwrite a file that exists in the target is kept as it is. Nothing
// happens when either folder is empty; a file that cannot be copied is
// skipped.
void CopyFolderFiles(WideView source, WideView target, WideView pattern, bool subfolders,
                     bool overwrite);
