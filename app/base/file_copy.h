// Copying one file into another through the file layer, and copying a file
// whose source another program may still hold locked for a while.
#pragma once

#include "app/base/bounded_strings.h"
#include "app/base/file_layer.h"

// Reads the source block by block and writes each block to the target until
// a read finds the end of the data. False when a write falls short, and when
// a read fails (a damaged source is no finished copy).
bool CopyFileContents(FileRecord* source, FileRecord* target);
// Copies the source file over the target (8-bit, replacing it). A source
// that cannot be opened for reading is tried again every 500 ms for a little
// over 10 seconds (GetTickCount), as another program may still be saving
// it. True only when the whole copy was written and put in place; on any
// failure the old target stays as it was, and the file layer's last error
// holds the reason of a failed open or create.
bool CopyFileWithRetry(WideView source, WideView target);
