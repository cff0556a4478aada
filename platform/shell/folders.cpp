// The user's folders by number and by known-folder id, mapped to the XDG
// folders (or, when QV_CONFIG_HOME is set, to folders below it, so that tests
// never reach a real user's documents).
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/shell.h"
#include "platform/testing.h"

// Answers where a user's standard folders are, and under which name the user is connected to the
// network. SHGetKnownFolderPath turns an id into a folder number, and both it and
// SHGetSpecialFolderPathW go through SHGetFolderPathW, so Resolve is the one place that decides on
// paths. Resolve also says who owns a folder, which settles whether it is created on the way. The
// user's name is separate: WNetGetUserW takes it from the system unless QvSetNetworkUser has
// replaced it, with a mutex guarding the replacement.
QV_EXTERN_C const KNOWNFOLDERID FOLDERID_Documents = {0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};
QV_EXTERN_C const KNOWNFOLDERID FOLDERID_Desktop = {0xB4BFCC3A, 0xDB2C, 0x424C, {0xB0, 0x29, 0x7F, 0xE9, 0x9A, 0x87, 0xC6, 0x41}};
QV_EXTERN_C const KNOWNFOLDERID FOLDERID_RoamingAppData = {0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};
QV_EXTERN_C const KNOWNFOLDERID FOLDERID_LocalAppData = {0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};
QV_EXTERN_C const KNOWNFOLDERID FOLDERID_ProgramData = {0x62AB5D82, 0xFDC1, 0x4DC3, {0xA9, 0xDD, 0x07, 0x0D, 0x1D, 0x49, 0x5D, 0x97}};
QV_EXTERN_C const KNOWNFOLDERID FOLDERID_Profile = {0x5E6C858F, 0x0E22, 0x4760, {0x9A, 0xFE, 0xEA, 0x33, 0x17, 0xB6, 0x71, 0x73}};

namespace {

// An empty variable counts as unset, so an empty XDG_CONFIG_HOME leads to the default below the
// home folder.
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : std::string();
}

// Tries HOME, then the password entry of the effective user, then /tmp, so the result is never
// empty.
std::string Home()
{
    std::string home = Environment("HOME");
    if (home.empty()) {
        if (const passwd* entry = getpwuid(geteuid())) home = entry->pw_dir;
    }
    return home.empty() ? std::string("/tmp") : home;
}

// A folder of the user's user-dirs.dirs ("XDG_DOCUMENTS_DIR" and the like),
// or the fallback when the file does not name it.
std::string UserDir(const std::string& home, const std::string& configHome, const char* key, const char* fallback)
{
    std::ifstream in(configHome + "/user-dirs.dirs");
    std::string line;
    const std::string prefix = std::string(key) + "=\"";
    while (std::getline(in, line)) {
        // The prefix is compared first, so back() is not reached for an empty line.
        if (line.rfind(prefix, 0) != 0 || line.back() != '"') continue;
        // Takes the text between the quotes. A line that is only the prefix makes the length wrap
        // round to the largest value, but nothing follows the prefix, so the value is empty and is
        // passed over below.
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        // Five is the length of "$HOME": with the home folder "/h", "$HOME/Docs" becomes
        // "/h/Docs".
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        // A value that is not an absolute path is ignored and the search goes on to later lines.
        if (!value.empty() && value[0] == '/') return value;
    }
    return home + "/" + fallback;
}

// Creates the parents before the folder itself: "/a/b" makes "/a" and then "/a/b". Starting at 1
// skips the empty name before the first slash. Results are ignored because most parents already
// exist; SHGetFolderPathW checks the outcome with stat.
void MakeFolders(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0700);
    }
}

// User folders are created whenever they are asked for, Shared ones only with CSIDL_FLAG_CREATE,
// and None marks a number that is known but has no folder here.
enum class Owner { User, Shared, None };

struct Folder {
    std::string path;
    Owner owner;
};

bool Resolve(int csidl, Folder& out)
{
    // When isolated, the XDG variables and HOME are not consulted: "home" and "common" below the
    // configured folder stand in for the user's home and the shared folder.
    const bool isolated = !Environment("QV_CONFIG_HOME").empty();
    const std::string own = isolated ? qvplatform::ConfigHome() : std::string();
    const std::string home = isolated ? own + "/home" : Home();
    std::string configHome = isolated ? home + "/.config" : Environment("XDG_CONFIG_HOME");
    if (configHome.empty()) configHome = home + "/.config";
    std::string dataHome = isolated ? home + "/.local/share" : Environment("XDG_DATA_HOME");
    if (dataHome.empty()) dataHome = home + "/.local/share";
    std::string shared = isolated ? own + "/common" : std::string("/usr/local/share");
    switch (csidl) {
    case CSIDL_PERSONAL: out = {UserDir(home, configHome, "XDG_DOCUMENTS_DIR", "Documents"), Owner::User}; return true;
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: out = {UserDir(home, configHome, "XDG_DESKTOP_DIR", "Desktop"), Owner::User}; return true;
    case CSIDL_APPDATA: out = {configHome, Owner::User}; return true;
    case CSIDL_LOCAL_APPDATA: out = {dataHome, Owner::User}; return true;
    case CSIDL_PROGRAMS: out = {dataHome + "/applications", Owner::User}; return true;
    case CSIDL_FONTS: out = {dataHome + "/fonts", Owner::User}; return true;
    case CSIDL_RECENT: out = {dataHome + "/recent", Owner::User}; return true;
    case CSIDL_PROFILE: out = {home, Owner::User}; return true;
    case CSIDL_COMMON_APPDATA: out = {shared, Owner::Shared}; return true;
    case CSIDL_COMMON_PROGRAMS: out = {shared + "/applications", Owner::Shared}; return true;
    case CSIDL_COMMON_DESKTOPDIRECTORY: out = {std::string(), Owner::None}; return true;
    default: return false;
    }
}

} // namespace

QV_EXTERN_C HRESULT WINAPI SHGetFolderPathW(HWND /*owner*/, int folder, HANDLE /*token*/, DWORD /*flags*/, LPWSTR path)
{
    if (!path) return E_INVALIDARG;
    path[0] = 0;
    Folder found;
    // The low byte is the folder's number; flags such as CSIDL_FLAG_CREATE sit above it and are
    // read from the unmasked value below.
    if (!Resolve(folder & 0xFF, found)) return E_INVALIDARG;
    if (found.owner == Owner::None) return E_FAIL;
    if (found.owner == Owner::User || (folder & CSIDL_FLAG_CREATE)) MakeFolders(found.path);
    const qvplatform::WString wide = qvplatform::FromLinuxPath(found.path);
    if (!qvplatform::CopyToBuffer(wide, path, MAX_PATH)) return E_FAIL;
    struct stat st {};
    // S_FALSE means that the path is known and already in the buffer, but no folder is there.
    return stat(found.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? S_OK : S_FALSE;
}

QV_EXTERN_C BOOL WINAPI SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int folder, BOOL create)
{
    // Only S_OK counts, so a folder that does not exist gives FALSE even though its path has been
    // written.
    return SHGetFolderPathW(owner, folder | (create ? CSIDL_FLAG_CREATE : 0), nullptr, 0, path) == S_OK;
}

QV_EXTERN_C HRESULT WINAPI SHGetKnownFolderPath(REFKNOWNFOLDERID folder, DWORD flags, HANDLE token, PWSTR* path)
{
    if (!path) return E_INVALIDARG;
    *path = nullptr;
    // Stays negative for an id that is not in the list, which is then refused.
    int csidl = -1;
    if (IsEqualGUID(folder, FOLDERID_Documents)) csidl = CSIDL_PERSONAL;
    else if (IsEqualGUID(folder, FOLDERID_Desktop)) csidl = CSIDL_DESKTOPDIRECTORY;
    else if (IsEqualGUID(folder, FOLDERID_RoamingAppData)) csidl = CSIDL_APPDATA;
    else if (IsEqualGUID(folder, FOLDERID_LocalAppData)) csidl = CSIDL_LOCAL_APPDATA;
    else if (IsEqualGUID(folder, FOLDERID_ProgramData)) csidl = CSIDL_COMMON_APPDATA;
    else if (IsEqualGUID(folder, FOLDERID_Profile)) csidl = CSIDL_PROFILE;
    if (csidl < 0) return E_INVALIDARG;
    WCHAR buffer[MAX_PATH];
    const HRESULT hr = SHGetFolderPathW(nullptr, csidl | ((flags & KF_FLAG_CREATE) ? CSIDL_FLAG_CREATE : 0), token, 0, buffer);
    // S_FALSE passes the SUCCEEDED test, so it is turned into a real error; otherwise the caller
    // would see success together with a null path.
    if (hr != S_OK) return hr == S_FALSE ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) : hr;
    const size_t length = qvplatform::WideLength(buffer);
    *path = static_cast<PWSTR>(CoTaskMemAlloc((length + 1) * sizeof(WCHAR)));
    // On success the string belongs to the caller, who frees it with CoTaskMemFree.
    if (!*path) return E_OUTOFMEMORY;
    qvplatform::CopyToBuffer(qvplatform::WStringView(buffer, length), *path, length + 1);
    return S_OK;
}

// Accepts the notification and does nothing with it.
QV_EXTERN_C void WINAPI SHChangeNotify(LONG /*event*/, UINT /*flags*/, LPCVOID /*item1*/, LPCVOID /*item2*/) {}

namespace {

// The name a test put in place of the login name.
std::mutex g_networkUserLock;
// Kept apart from the name because an empty name is a replacement too: it makes WNetGetUserW
// report ERROR_NO_NETWORK. Passing null to QvSetNetworkUser brings the login name back.
bool g_networkUserSet = false;
qvplatform::WString g_networkUser;

} // namespace

QV_EXTERN_C void QvSetNetworkUser(LPCWSTR user)
{
    const std::lock_guard<std::mutex> hold(g_networkUserLock);
    g_networkUserSet = user != nullptr;
    g_networkUser = user ? qvplatform::WString(qvplatform::WideView(user)) : qvplatform::WString();
}

QV_EXTERN_C DWORD WINAPI WNetGetUserW(LPCWSTR /*name*/, LPWSTR user, LPDWORD size)
{
    if (!size) return ERROR_INVALID_PARAMETER;
    qvplatform::WString wide;
    bool replaced = false;
    {
        // The name is copied under the lock, so the lookup and the copy to the caller run without
        // holding it.
        const std::lock_guard<std::mutex> hold(g_networkUserLock);
        replaced = g_networkUserSet;
        if (replaced) wide = g_networkUser;
    }
    if (!replaced) {
        // Every connection of this system is made as the user who runs it.
        std::string name;
        if (const passwd* entry = getpwuid(geteuid())) name = entry->pw_name;
        // USER is only asked when the password entry is missing or has no name.
        if (name.empty()) name = Environment("USER");
        wide = qvplatform::FromUtf8(name);
    }
    if (wide.empty()) return ERROR_NO_NETWORK;
    // The size counts units with the terminating zero. If the name does not fit, the size needed
    // is handed back: 6 for "guest".
    if (!qvplatform::CopyToBuffer(wide, user, *size)) {
        *size = static_cast<DWORD>(wide.size() + 1);
        return ERROR_MORE_DATA;
    }
    return NO_ERROR;
}
