/*
 * Builds a per-user path in the work folder from a user part and a suffix.
 * DetectNetworkInstallation has to run first, because the flag it sets decides whether the network
 * user name is asked for at all.
 */
#include "app/base/scratch_path.h"

#include "app/base/program_folders.h"
#include "app/base/temp_paths.h"
#include "app/base/ui_strings.h"
#include "platform/shell.h"
#include "support/shell_utils.h"

bool NetworkInstallation = false;

namespace {

constexpr uint32_t kUserPartString = 1;

} // namespace

void DetectNetworkInstallation()
{
    WCHAR folder[kPathCapacity] = {};
    GetProgramFolder(WideSpan(folder));
    // An unknown program folder counts as a local installation.
    NetworkInstallation = folder[0] != 0 && IsNetworkPath(folder) != 0;
}

void GetNetworkUserName(WideSpan destination)
{
    if (destination.capacity() == 0) return;
    DWORD size = destination.capacity();
    // The buffer is emptied on failure so that callers can take an empty text as having no name.
    if (WNetGetUserW(nullptr, destination.data(), &size) != NO_ERROR) destination.put(0, 0);
}

void MakeFileNameSafe(WideSpan text)
{
    const uint32_t n = text.length();
    for (uint32_t i = 0; i < n; ++i) {
        switch (text.at(i)) {
        case u'.': case u'/': case u'\\': case u'|': case u'<': case u'>':
        case u'?': case u'"': case u'*': case u':':
            text.put(i, u'_');
            break;
        default: break;
        }
    }
}

void MakeUserScratchPath(WideView suffix, WideSpan destination)
{
    WCHAR path[kPathCapacity] = {};
    GetTempFolder(WideSpan(path));
    NameString user;
    if (NetworkInstallation) {
        GetNetworkUserName(user);
        // Done before the name joins the path, whose own separators must stay as they are.
        MakeFileNameSafe(user);
    }
    if (user.units[0] == 0) LoadUiString(kUserPartString, user);
    AppendString(WideSpan(path), user);
    AppendString(WideSpan(path), suffix);
    CopyString(destination, WideView(path));
}
