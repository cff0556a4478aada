/*
 * Converts paths between the program's form and Linux's, and locates the configuration and program
 * folders. Nothing is cached: each call reads the environment or /proc/self/exe again.
 */
#include "platform/core/paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvplatform {

std::string ToLinuxPath(WStringView path)
{
    // Must precede the drive test, which looks at the first two units: "\\?\C:\a" becomes "C:\a",
    // then "/a".
    if (path.starts_with(u"\\\\?\\")) path.remove_prefix(4);
    if (path.size() >= 2 && path[1] == u':' &&
        ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'))) {
        path.remove_prefix(2);
    }
    WString unixPath(path);
    for (char16_t& c : unixPath) {
        if (c == u'\\') c = u'/';
    }
    return ToUtf8(unixPath);
}

WString FromLinuxPath(std::string_view path)
{
    return FromUtf8(path);
}

bool IsBareFileName(WStringView path)
{
    // The colon counts too, so "C:a.txt" is not bare.
    return path.find_first_of(u"\\/:") == WStringView::npos;
}

namespace {

void MakeFolders(const std::string& path)
{
    // Starts at 1 to skip the empty prefix of an absolute path: "/a/b" makes "/a", then "/a/b".
    // Results are ignored, as existing folders fail with EEXIST.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            mkdir(path.substr(0, i).c_str(), 0700);
        }
    }
}

} // namespace

std::string ConfigHome()
{
    std::string home;
    // A variable set to an empty string counts as unset.
    if (const char* own = std::getenv("QV_CONFIG_HOME"); own && *own) {
        home = own;
    } else if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        home = std::string(xdg) + "/quorvel";
    } else if (const char* user = std::getenv("HOME"); user && *user) {
        home = std::string(user) + "/.config/quorvel";
    } else {
        home = "/tmp/quorvel-" + std::to_string(getuid());
    }
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    MakeFolders(home);
    return home;
}

std::string ProgramFolder()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    // readlink writes no terminating zero, so the length comes from n.
    std::string path(buffer, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace qvplatform
