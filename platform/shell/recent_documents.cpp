// The desktop's list of recently used files: recently-used.xbel in the
// user's data folder, the list the file choosers of the desktop show. It is
// read and written with GLib's bookmark file, as the desktop's own programs
// do, and replaced atomically, so a crash never leaves half a list.
#include <glib.h>
#include <gio/gio.h>
#include <string>
#include <sys/stat.h>

#include "platform/core/last_error.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/shell.h"

using qvplatform::FailWith;

namespace {

// The type our own registration gives data files; anything else is what
// the desktop's type guess makes of the name.
std::string MimeTypeOf(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
        g_ascii_strcasecmp(path.c_str() + dot, ".qv1") == 0) {
        return "application/x-quorvel-data";
    }
    gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, nullptr);
    gchar* mime = type ? g_content_type_get_mime_type(type) : nullptr;
    std::string answer = mime ? mime : "application/octet-stream";
    g_free(mime);
    g_free(type);
    return answer;
}

std::string RecentListPath()
{
    WCHAR folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, folder)) || folder[0] == 0) return {};
    return qvplatform::ToLinuxPath(qvplatform::WideView(folder)) + "/recently-used.xbel";
}

} // namespace

QV_EXTERN_C BOOL WINAPI SHAddToRecentDocs(UINT flags, LPCVOID item)
{
    if (flags != SHARD_PATHW || !item) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    std::string path = qvplatform::ToLinuxPath(qvplatform::WideView(static_cast<LPCWSTR>(item)));
    if (path.empty()) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    char* full = realpath(path.c_str(), nullptr);
    if (!full) return FailWith(ERROR_FILE_NOT_FOUND, FALSE);
    path = full;
    free(full);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return FailWith(ERROR_FILE_NOT_FOUND, FALSE);
    const std::string list = RecentListPath();
    if (list.empty()) return FailWith(ERROR_PATH_NOT_FOUND, FALSE);

    GBookmarkFile* bookmarks = g_bookmark_file_new();
    GError* error = nullptr;
    struct stat listState {};
    if (stat(list.c_str(), &listState) == 0 && !g_bookmark_file_load_from_file(bookmarks, list.c_str(), &error)) {
        // A list we cannot read is kept as it is: writing ours over it would
        // lose every entry it still holds.
        g_error_free(error);
        g_bookmark_file_free(bookmarks);
        return FailWith(ERROR_INVALID_DATA, FALSE);
    }
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) {
        g_bookmark_file_free(bookmarks);
        return FailWith(ERROR_INVALID_NAME, FALSE);
    }
    g_bookmark_file_set_mime_type(bookmarks, uri, MimeTypeOf(path).c_str());
    g_bookmark_file_add_application(bookmarks, uri, "Quorvel", "quorvel %f");
    gsize length = 0;
    gchar* data = g_bookmark_file_to_data(bookmarks, &length, nullptr);
    g_free(uri);
    g_bookmark_file_free(bookmarks);
    if (!data) return FailWith(ERROR_WRITE_FAULT, FALSE);
    const bool written = qvplatform::WriteFileAtomically(list, std::string_view(data, length));
    g_free(data);
    if (!written) return FailWith(ERROR_WRITE_FAULT, FALSE);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
