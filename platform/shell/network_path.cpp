/*
 * Decides whether a path lies on a network file system by finding the mount that holds it and
 * comparing that mount's type with a fixed list. PathIsNetworkPathW answers TRUE at once for a
 * path that names a server; another path is converted to a Linux path, made absolute, resolved and
 * then looked up in /proc/self/mountinfo. Resolving has to come before the lookup, because a
 * symbolic link can lead to a different mount than its spelling suggests. The two functions in
 * qvplatform work on the text they are given and keep no state.
 */
#include "platform/network_path.h"

#include <climits>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/core/paths.h"
#include "platform/shell/network_path.h"

namespace {

// Mount points escape blanks, tabs, newlines and backslashes as octal.
std::string Unescape(std::string_view field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // Three characters must follow the backslash, so "\040" becomes a blank (octal 40 is 32),
        // while a backslash too near the end is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits(field.substr(i + 1, 3));
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool IsUnder(const std::string& path, const std::string& mountPoint)
{
    // The root needs its own test: the general one would look for a slash at path[1] and refuse
    // "/home".
    if (mountPoint == "/") return !path.empty() && path[0] == '/';
    // The character after the prefix must be a slash or the end, so "/mnt/a" holds "/mnt/a/x" but
    // not "/mnt/ab".
    return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

// The path resolved, or its nearest existing folder when it does not exist.
std::string ResolveExisting(std::string path)
{
    while (!path.empty()) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved)) return resolved;
        const size_t slash = path.find_last_of('/');
        if (slash == std::string::npos) return "";
        // Drops the last name and tries again: for a new file "/mnt/a/new.txt" the answer comes
        // from "/mnt/a", whose mount would hold it.
        path = slash == 0 ? "/" : path.substr(0, slash);
        if (path == "/") return path;
    }
    return "";
}

} // namespace

std::string qvplatform::MountTypeOf(std::string_view mountInfo, std::string_view path)
{
    const std::string target(path);
    std::istringstream lines{std::string(mountInfo)};
    std::string line;
    size_t bestLength = 0;
    std::string bestType;
    while (std::getline(lines, line)) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        std::istringstream fields(line);
        std::vector<std::string> parts;
        std::string part;
        while (fields >> part) parts.push_back(part);
        if (parts.size() < 7) continue;
        // The optional fields vary in number, so the type is found from the lone "-" and not by a
        // fixed index.
        size_t dash = 6;
        while (dash < parts.size() && parts[dash] != "-") ++dash;
        if (dash + 1 >= parts.size()) continue;
        const std::string mountPoint = Unescape(parts[4]);
        // Later mounts on the same point hide earlier ones.
        if (IsUnder(target, mountPoint) && mountPoint.size() >= bestLength) {
            bestLength = mountPoint.size();
            bestType = parts[dash + 1];
        }
    }
    return bestType;
}

bool qvplatform::IsNetworkFileSystemType(std::string_view type)
{
    // Types are compared whole and with case, so a plain "fuse" does not match.
    static const std::string_view kNetwork[] = {"nfs",  "nfs4",      "cifs",       "smb3",    "smbfs",
                                                "9p",   "afs",       "ceph",       "glusterfs", "fuse.sshfs",
                                                "fuse.glusterfs", "fuse.ceph", "fuse.smbnetfs", "davfs", "fuse.davfs2"};
    for (std::string_view known : kNetwork) {
        if (type == known) return true;
    }
    return false;
}

QV_EXTERN_C BOOL WINAPI PathIsNetworkPathW(LPCWSTR path)
{
    if (!path || path[0] == 0) return FALSE;
    const auto separator = [](WCHAR c) { return c == u'\\' || c == u'/'; };
    // \\server\share: a share named by its server.
    if (separator(path[0]) && separator(path[1]) && path[2] != 0 && path[2] != u'?' && path[2] != u'.') return TRUE;
    std::string linux = qvplatform::ToLinuxPath(path);
    if (linux.empty() || linux[0] != '/') {
        char here[PATH_MAX];
        if (!getcwd(here, sizeof here)) return FALSE;
        linux = std::string(here) + "/" + linux;
    }
    const std::string resolved = ResolveExisting(linux);
    if (resolved.empty()) return FALSE;
    // An unreadable table leaves the text empty; no mount is then found and the answer is FALSE.
    std::ifstream file("/proc/self/mountinfo");
    std::stringstream text;
    text << file.rdbuf();
    return qvplatform::IsNetworkFileSystemType(qvplatform::MountTypeOf(text.str(), resolved)) ? TRUE : FALSE;
}
