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
    // the package never becomes a path. A file already there is replaced
    // only by the whole part.
    WCHAR tempName[MAX_PATH + 1];
    HANDLE file = QvCreateReplacement(target, 0, tempName, MAX_PATH + 1);
    if (file == INVALID_HANDLE_VALUE) return 0;
    if (!WriteAll(file, bytes.data(), bytes.size())) {
        QvAbandonReplacement(file, tempName);
        return 0;
    }
    if (!QvCommitReplacement(file, tempName, target)) return 0;
    CloseHandle(file);
    return 1;
}
