// Whether a folder is the user's own: a real folder (no link that could send
// the program's files elsewhere), owned by the user who runs the program,
// closed to everybody else.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/last_error.h"
#include "platform/core/paths.h"
#include "platform/files.h"

namespace {

std::string WithoutFinalSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

} // namespace

QV_EXTERN_C BOOL WINAPI QvIsLink(LPCWSTR name)
{
    if (!name || !*name) return FALSE;
    struct stat st {};
    return lstat(WithoutFinalSlash(qvplatform::ToLinuxPath(qvplatform::WideView(name))).c_str(), &st) == 0 &&
           S_ISLNK(st.st_mode);
}

QV_EXTERN_C BOOL WINAPI QvSecurePrivateFolder(LPCWSTR name)
{
    using qvplatform::FailWith;
    if (!name || !*name) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const std::string path = WithoutFinalSlash(qvplatform::ToLinuxPath(qvplatform::WideView(name)));
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return FailWith(ERROR_PATH_NOT_FOUND, FALSE);
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return FailWith(ERROR_ACCESS_DENIED, FALSE);
    if ((st.st_mode & 0777) != 0700 && chmod(path.c_str(), 0700) != 0) return qvplatform::FailWithErrno(FALSE);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
