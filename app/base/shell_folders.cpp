#include "app/base/shell_folders.h"

#include "platform/shell.h"

bool GetSpecialFolderPath(int csidl, WideSpan destination)
{
    destination.terminate(0);
    WCHAR folder[MAX_PATH] = {};
    const HRESULT result = SHGetFolderPathW(nullptr, csidl, nullptr, 0, folder);
    if (SUCCEEDED(result)) CopyString(destination, WideView(folder));
    return true;
}
