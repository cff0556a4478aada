#include "app/base/file_error.h"

#include <climits>

#include "app/base/ui_strings.h"
#include "platform/core.h"

FileLayerError LastFileError{kNoFileError, 0};

namespace {

struct StorageText {
    uint32_t code;
    uint32_t id;
};

constexpr StorageText kStorageTexts[] = {
    {0x80030002u, 25101}, // file not found
    {0x800300FCu, 25102}, // invalid name
    {0x80030021u, 25103}, // lock violation
    {0x80030008u, 25104}, // not enough memory
    {0x80030005u, 25105}, // access denied
    {0x80030004u, 25106}, // too many open files
    {0x80030013u, 25107}, // write-protected disk
    {0x80030020u, 25108}, // share violation
};
constexpr uint32_t kOtherStorageText = 25109;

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
    if (destination.capacity() == 0) return;
    destination.put(0, 0);
    if (LastFileError.Code == 0) return;
    if (LastFileError.Kind == kSystemFileError) {
        const DWORD size = destination.capacity() > INT_MAX ? INT_MAX : destination.capacity();
        const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                       LastFileError.Code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                       destination.data(), size, nullptr);
        destination.terminate(n < destination.capacity() ? n : destination.capacity() - 1);
        return;
    }
    uint32_t id = kOtherStorageText;
    for (const StorageText& text : kStorageTexts) {
        if (text.code == LastFileError.Code) id = text.id;
    }
    LoadUiString(id, destination);
}
