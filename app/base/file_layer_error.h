// The program-wide reason of the last failed file or storage operation. The
// file and compound-file layers clear it as each operation starts and set it
// when an open or create fails; the caller reads it right after the failure.
#pragma once

#include "platform/types.h"

enum FileErrorKind : BYTE {
    kFileErrorSystem = 0,  // a system error code
    kFileErrorStorage = 1, // a structured-storage result code
    kFileErrorNone = 2,
};

struct FileLayerError {
    BYTE kind = kFileErrorNone;
    DWORD code = 0;
};

void InitFileLayerError();
void SetFileError(BYTE kind, DWORD code);
// The record as the last operation left it.
FileLayerError LastFileError();
