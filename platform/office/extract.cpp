// Taking one part out of a package into a file of its own.
#include "platform/office/office_library.h"
#include "platform/office/package.h"

#include "platform/core/text.h"

INT qvplatform::office::extractFileFromPackage(LPCWSTR package, LPCWSTR partName, LPCWSTR target)
{
    if (!package || !partName || !target) return 0;
    PackageReader reader;
    if (reader.Open(package) != QV_OFFICE_OK) return 0;
    std::string bytes;
    if (reader.Read(ToUtf8(WideView(partName)), bytes) != QV_OFFICE_OK) return 0;
    // The part goes to the target named and nowhere else: its own name in
    // the package never becomes a path.
    HANDLE file = CreateFileW(target, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    const bool written = WriteAll(file, bytes.data(), bytes.size());
    const bool closed = CloseHandle(file);
    if (!written || !closed) {
        DeleteFileW(target);
        return 0;
    }
    return 1;
}
