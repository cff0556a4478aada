// SHFileOperationW: deleting, copying, moving and renaming files and whole
// folders by lists of names with wildcards, without any user interface.
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/core/last_error.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/files.h"
#include "platform/shell.h"

namespace {

using qvplatform::WString;
using qvplatform::WStringView;

// Carries out a file operation described by lists of names packed into one buffer.
// SHFileOperationW splits both lists, lets Expand turn a source name into existing Linux paths,
// and then removes, copies or renames those paths one by one. The target is worked out again for
// each entry, so the matches of a pattern land in the target folder under their own names. A
// failing entry does not stop the rest: the first error code is kept as the return value, while an
// invalid argument ends the call at once.
std::vector<WString> SplitList(LPCWSTR list)
{
    std::vector<WString> names;
    if (!list) return names;
    // A zero ends each name and an empty name ends the list, so "a\0b\0\0" gives a and b. The step
    // of length plus one lands on the next name or on the closing zero, which the caller must
    // supply.
    for (const WCHAR* p = list; *p; p += qvplatform::WideLength(p) + 1) names.emplace_back(p);
    return names;
}

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entries a name stands for: itself, or every match of its pattern.
DWORD Expand(const WString& name, std::vector<std::string>& out, bool& wildcard)
{
    const std::string path = qvplatform::ToLinuxPath(name);
    // Only the last part of the path can be a pattern; a star in a folder's name is taken
    // literally.
    wildcard = HasWildcard(BaseName(path));
    if (!wildcard) {
        struct stat st {};
        // lstat looks at a link itself, so a link whose target is gone can still be deleted or
        // moved.
        if (lstat(path.c_str(), &st) != 0) return ERROR_FILE_NOT_FOUND;
        out.push_back(path);
        return NO_ERROR;
    }
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(name.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
        // A pattern that matches nothing counts as success with no entries; only a missing folder
        // is reported.
        return GetLastError() == ERROR_PATH_NOT_FOUND ? static_cast<DWORD>(ERROR_PATH_NOT_FOUND) : NO_ERROR;
    }
    const std::string folder = FolderOf(path);
    do {
        const std::string entry = qvplatform::ToUtf8(qvplatform::WideView(data.cFileName));
        // The search gives bare names, so the pattern's folder goes back in front: "*.txt" yields
        // "./a.txt".
        if (entry != "." && entry != "..") out.push_back(folder + "/" + entry);
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return NO_ERROR;
}

DWORD RemoveTree(const std::string& path)
{
    // FTW_DEPTH visits the contents before their folder, because remove only takes empty folders.
    // FTW_PHYS keeps the walk from following links, so a link is removed and what it points to
    // stays. The first nonzero result of remove stops the walk, with the reason in errno.
    const int rc = nftw(
        path.c_str(), [](const char* name, const struct stat*, int, struct FTW*) { return remove(name); }, 16,
        FTW_DEPTH | FTW_PHYS);
    return rc == 0 ? NO_ERROR : qvplatform::ErrorFromErrno(errno);
}

DWORD CopyTree(const std::string& from, const std::string& to, bool recursive)
{
    if (!IsFolder(from)) {
        const WString source = qvplatform::FromLinuxPath(from), target = qvplatform::FromLinuxPath(to);
        return CopyFileW(source.c_str(), target.c_str(), FALSE) ? NO_ERROR : GetLastError();
    }
    // A target folder that is already there is filled further, so copying onto it merges the two
    // trees.
    if (mkdir(to.c_str(), 0777) != 0 && errno != EEXIST) return qvplatform::ErrorFromErrno(errno);
    DIR* dir = opendir(from.c_str());
    if (!dir) return qvplatform::ErrorFromErrno(errno);
    DWORD result = NO_ERROR;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (!recursive && IsFolder(from + "/" + name)) continue;
        const DWORD rc = CopyTree(from + "/" + name, to + "/" + name, recursive);
        // Later entries are still copied after a failure, but the first error is the one returned.
        if (rc != NO_ERROR && result == NO_ERROR) result = rc;
    }
    closedir(dir);
    return result;
}

} // namespace

QV_EXTERN_C int WINAPI SHFileOperationW(LPSHFILEOPSTRUCTW operation)
{
    if (!operation) return ERROR_INVALID_PARAMETER;
    operation->fAnyOperationsAborted = FALSE;
    const std::vector<WString> sources = SplitList(operation->pFrom);
    const std::vector<WString> targets = SplitList(operation->pTo);
    if (sources.empty()) return ERROR_INVALID_PARAMETER;
    const FILEOP_FLAGS flags = operation->fFlags;
    // With a pattern, these flags keep the operation to the files of the folder.
    const bool filesOnly = (flags & (FOF_FILESONLY | FOF_NORECURSION)) != 0;
    DWORD result = NO_ERROR;
    for (size_t i = 0; i < sources.size(); ++i) {
        std::vector<std::string> entries;
        bool wildcard = false;
        const DWORD found = Expand(sources[i], entries, wildcard);
        if (found != NO_ERROR) {
            if (result == NO_ERROR) result = found;
            continue;
        }
        for (const std::string& entry : entries) {
            const bool folder = IsFolder(entry);
            if (wildcard && filesOnly && folder) continue;
            DWORD rc = NO_ERROR;
            if (operation->wFunc == FO_DELETE) {
                rc = RemoveTree(entry);
            } else {
                if (targets.empty()) return ERROR_INVALID_PARAMETER;
                // With FOF_MULTIDESTFILES the source at index i takes the target at the same
                // index; a source beyond the end of the target list falls back to the first
                // target.
                const WString& targetName = (flags & FOF_MULTIDESTFILES) && i < targets.size() ? targets[i] : targets[0];
                // Trailing slashes are dropped so that "out/" and "out" act alike, but a lone "/"
                // stays the root.
                std::string target = qvplatform::ToLinuxPath(targetName);
                while (target.size() > 1 && target.back() == '/') target.pop_back();
                // For a single plain source the target decides: "a.txt" to an existing folder "b"
                // becomes "b/a.txt", while a "b" that is no folder is the new name itself.
                const bool intoFolder = wildcard || sources.size() > 1 || IsFolder(target);
                if (intoFolder) {
                    if (!IsFolder(target) && mkdir(target.c_str(), 0777) != 0 && errno != EEXIST) {
                        rc = qvplatform::ErrorFromErrno(errno);
                    }
                    target += "/" + BaseName(entry);
                }
                if (rc == NO_ERROR) {
                    if (operation->wFunc == FO_COPY) {
                        rc = CopyTree(entry, target, !(flags & FOF_NORECURSION) || !wildcard);
                    } else if (operation->wFunc == FO_MOVE || operation->wFunc == FO_RENAME) {
                        rc = rename(entry.c_str(), target.c_str()) == 0 ? NO_ERROR : qvplatform::ErrorFromErrno(errno);
                    } else {
                        return ERROR_INVALID_PARAMETER;
                    }
                }
            }
            if (rc != NO_ERROR && result == NO_ERROR) result = rc;
        }
    }
    if (result != NO_ERROR) operation->fAnyOperationsAborted = TRUE;
    return static_cast<int>(result);
}
