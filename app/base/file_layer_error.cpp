// The one FileLayerError of the program.
#include "app/base/file_layer_error.h"

namespace {

FileLayerError lastError;

} // namespace

void InitFileLayerError() { lastError = FileLayerError{}; }

void SetFileError(BYTE kind, DWORD code)
{
    lastError.kind = kind;
    lastError.code = code;
}

FileLayerError LastFileError() { return lastError; }
