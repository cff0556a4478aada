/*
 * Keeps one program-wide record of a failed file operation and turns it into text. SetFileError
 * stores the kind and code together, because the kind decides how FormatLastFileError reads the
 * code. A system code is given to FormatMessageW; a code of another kind is looked up in a table
 * of interface strings.
 */
#include "app/base/file_error.h"

#include <climits>

#include "app/base/ui_strings.h"
#include "lang/base_ids.h"
#include "platform/core.h"

FileLayerError LastFileError{kNoFileError, 0};

namespace {

struct StorageText {
    uint32_t code;
    uint32_t id;
};

// Matched by the whole 32-bit code; 0x80030021, for example, gives IDS_STORAGE_LOCKED.
constexpr StorageText kStorageTexts[] = {
    {0x80030002u, IDS_STORAGE_FILE_NOT_FOUND},    // file not found
    {0x800300FCu, IDS_STORAGE_INVALID_NAME},      // invalid name
    {0x80030021u, IDS_STORAGE_LOCKED},            // lock violation
    {0x80030008u, IDS_STORAGE_OUT_OF_MEMORY},     // not enough memory
    {0x80030005u, IDS_STORAGE_ACCESS_DENIED},     // access denied
    {0x80030004u, IDS_STORAGE_TOO_MANY_FILES},    // too many open files
    {0x80030013u, IDS_STORAGE_WRITE_PROTECTED},   // write-protected disk
    {0x80030020u, IDS_STORAGE_SHARING_VIOLATION}, // share violation
};
constexpr uint32_t kOtherStorageText = IDS_STORAGE_NOT_A_DATA_FILE;

} // namespace

void InitFileLayerError()
{
    SetFileError(kNoFileError, 0);
}

void SetFileError(uint8_t kind, uint32_t code)
{
    LastFileError.Kind = kind;
    LastFileError.Code = code;
}

void FormatLastFileError(WideSpan destination)
{
    // Without room for even a terminator nothing can be stored.
    if (destination.capacity() == 0) return;
    destination.put(0, 0);
    if (LastFileError.Code == 0) return;
    if (LastFileError.Kind == kSystemFileError) {
        const DWORD size = destination.capacity() > INT_MAX ? INT_MAX : destination.capacity();
        const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                       LastFileError.Code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                       destination.data(), size, nullptr);
        // FormatMessageW returns the length without the terminator, and 0 on failure, which leaves
        // the text empty.
        destination.terminate(n < destination.capacity() ? n : destination.capacity() - 1);
        return;
    }
    // Stands unless the table holds the code.
    uint32_t id = kOtherStorageText;
    for (const StorageText& text : kStorageTexts) {
        if (text.code == LastFileError.Code) id = text.id;
    }
    LoadUiString(id, destination);
}
