/*
 * Asks the shell for the user's and the machine's folders and keeps two setup choices in the
 * registry. All folder lookups go through GetSpecialFolderPath, which empties the destination
 * first, so an empty text is the sign that a folder was not found and a fallback is needed.
 */
#include "app/base/shell_folders.h"

#include "platform/shell.h"
#include "platform/registry.h"
#include "support/registry_access.h"
#include "support/system_utils.h"

namespace {

constexpr const WCHAR* kUninstallKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvel";
constexpr uint8_t kDefaultSetupChoice = 3;

// The folder of the first number, or of the second when the shell has none
// of the first.
void FolderOrFallback(int csidl, int fallback, WideSpan destination)
{
    GetSpecialFolderPath(csidl, destination);
    if (destination.at(0) == 0) GetSpecialFolderPath(fallback, destination);
}

} // namespace

bool GetSpecialFolderPath(int csidl, WideSpan destination)
{
    destination.terminate(0);
    // SHGetFolderPathW is given no size and expects room for MAX_PATH characters.
    WCHAR folder[MAX_PATH] = {};
    const HRESULT result = SHGetFolderPathW(nullptr, csidl, nullptr, 0, folder);
    if (SUCCEEDED(result)) CopyString(destination, WideView(folder));
    return true;
}

bool GetStandardFoldersForVersion(uint32_t major, uint32_t minor, WideSpan programs, WideSpan userPrograms,
                                  WideSpan desktop, WideSpan documents)
{
    bool answered = GetSpecialFolderPath(CSIDL_PERSONAL, documents);
    if (major >= 5 && minor > 0) {
        FolderOrFallback(CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS, programs);
        FolderOrFallback(CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_DESKTOPDIRECTORY, desktop);
    } else {
        // The call stands to the left of && so that it runs in every case; the other way round, a
        // false answered would leave the folder unfilled.
        answered = GetSpecialFolderPath(CSIDL_PROGRAMS, programs) && answered;
        answered = GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY, desktop) && answered;
    }
    return GetSpecialFolderPath(CSIDL_PROGRAMS, userPrograms) && answered;
}

bool GetStandardFolders(WideSpan programs, WideSpan userPrograms, WideSpan desktop, WideSpan documents)
{
    DWORD major = 0, minor = 0;
    GetWindowsVersion(&major, &minor, nullptr);
    return GetStandardFoldersForVersion(major, minor, programs, userPrograms, desktop, documents);
}

// The order of the arguments differs from GetStandardFolders, and as all four have one type the
// compiler will not notice a mix-up.
bool GetSetupShellFolders(WideSpan documents, WideSpan desktop, WideSpan userPrograms, WideSpan programs)
{
    bool answered = GetSpecialFolderPath(CSIDL_PERSONAL, documents);
    FolderOrFallback(CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS, programs);
    FolderOrFallback(CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_DESKTOPDIRECTORY, desktop);
    return GetSpecialFolderPath(CSIDL_PROGRAMS, userPrograms) && answered;
}

void WriteSetupOptions(uint8_t choice, bool yes)
{
    // Selects the key that the two writes below go to, as they name only a value.
    InitRegistry(HKEY_LOCAL_MACHINE, kUninstallKey, 1);
    WriteRegBin(u"sop1", &choice, 1);
    WriteRegBool(u"sop2", yes ? 1 : 0);
}

void ReadSetupOptions(uint8_t& choice, bool& yes)
{
    InitRegistry(HKEY_LOCAL_MACHINE, kUninstallKey, 1);
    uint8_t stored = 0;
    // stored counts only when the read succeeds, so a stored 0 remains distinct from a missing
    // value, which gives 3.
    choice = ReadRegBin(u"sop1", &stored, 1) ? stored : kDefaultSetupChoice;
    INT flag = 1;
    yes = ReadRegBool(u"sop2", &flag) ? flag != 0 : true;
}
