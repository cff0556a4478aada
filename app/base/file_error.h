// Why the last open or create of a file or compound file failed. Every file
// and storage operation clears the record as it starts, so a caller reads
// it right after the failure, before any other file operation.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

enum FileErrorKind : uint8_t {
    kSystemFileError = 0,  // a system error code
    kStorageFileError = 1, // a structured-storage result code
    kNoFileError = 2,
};

struct FileLayerError {
    uint8_t Kind;
    uint32_t Code; // 0 when there is no error
};
extern FileLayerError LastFileError;

void InitFileLayerError();
void SetFileError(uint8_t kind, uint32_t code);
// The text of the stored error: empty for code 0, the system's own words
// for a system error, the interface string of a storage error.
void FormatLastFileError(WideSpan destination);
