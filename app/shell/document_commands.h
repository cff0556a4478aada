// The frame's commands on the document's file that are built so far:
// opening a file by its path as the document, and bringing the windows up
// to date after the document was replaced. The other commands of the File
// menu (new, open, save, merge) still wait in app/shell/pending.
#pragma once

#include "app/base/bounded_strings.h"

// Whether the data window opens after a document was opened (an option of
// the options file, on until that file is read).
extern bool ShowDataWindowAfterOpen;

// Opens the file by the type of its extension: the program's own format
// becomes the document, a foreign one is imported into an emptied sheet.
// On success the document is named after the path, unmodified, and the
// caption shows it. False when the file could not be read; its reader has
// said why.
bool OpenDocumentByPath(WideView path);

// The caption, the broadcast to the modeless dialogs and document windows,
// the data window when asked, the command states and the navigator.
void RefreshAfterDocumentChange(bool showDataWindow);
