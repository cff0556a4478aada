#include "app/base/program_folders.h"

#include "platform/core.h"

void GetProgramFolder(WideSpan destination)
{
    if (destination.capacity() == 0) return;
    WCHAR name[kPathCapacity * 4] = {};
    const DWORD n = GetModuleFileNameW(nullptr, name, kPathCapacity * 4);
    if (n == 0 || n >= kPathCapacity * 4) {
        destination.put(0, 0);
        return;
    }
    // The layer answers forward slashes; names given by the program use
    // backslashes.
    DWORD end = n;
    while (end > 0 && name[end - 1] != u'\\' && name[end - 1] != u'/') --end;
    name[end] = 0;
    CopyString(destination, WideView(name));
    if (end >= destination.capacity()) destination.put(0, 0); // a cut folder would name another
}
