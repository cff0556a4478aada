/*
 * Chooses a work folder, makes temporary names and scratch files in it, and works out where the
 * options file is. The first request runs FindWorkFolder, which leaves its choice in g_workFolder
 * for later requests to copy. Both ways of making a name start from that folder, and the scratch
 * files without a given name build on GetTempFileNameInFolder. Failure to make a name or file
 * shows as the empty text or a null record, which callers must test. The options path does not
 * depend on the work folder.
 */
#include "app/base/temp_paths.h"

#include "app/base/environment.h"
#include "app/base/number_format.h"
#include "app/base/path_names.h"
#include "app/base/program_folders.h"
#include "app/base/shell_folders.h"
#include "platform/files.h"
#include "platform/shell.h"

namespace {

// Empty until the first request; the folder then stays for the run.
WCHAR g_workFolder[kPathCapacity] = {};

// Bounds the search in MakeUniqueTempPath: when all these numbers are taken, it gives up with the
// empty text.
constexpr uint32_t kUniqueNameLimit = 1000000;

void LayerTempFolder(WideSpan destination)
{
    WCHAR folder[kPathCapacity] = {};
    const DWORD n = GetTempPathW(kPathCapacity - 1, folder);
    // GetTempPathW answers 0 on failure and the size it needs when the buffer is too small. Both
    // become the empty text, so that no partial path is used.
    if (n == 0 || n >= kPathCapacity - 1) folder[0] = 0;
    CopyString(destination, WideView(folder));
}

// A candidate counts when it can be made, is the user's own and closed to
// others, and takes a file.
bool UsableWorkFolder(WideView folder)
{
    if (!CreateFolderPath(folder)) return false;
    WCHAR terminated[kPathCapacity] = {};
    CopyString(WideSpan(terminated), folder);
    if (!QvSecurePrivateFolder(terminated)) return false;
    WCHAR test[kPathCapacity] = {};
    // With 0 as the number the system picks a free name and also makes an empty file under it.
    // That file is opened again and removed below.
    if (GetTempFileNameW(terminated, u"QV", 0, test) == 0) return false;
    FileRecord* file = CreateDiskFile(WideView(test), false);
    const bool written = CloseDiskFile(file);
    DeleteDiskFile(WideView(test));
    return written;
}

void FindWorkFolder()
{
    WCHAR candidate[kPathCapacity] = {};
    LayerTempFolder(WideSpan(candidate));
    // Without this check, a failed lookup would leave the appended folder name standing alone, as
    // a path that depends on the current folder or drive.
    if (candidate[0] != 0) {
        EnsureTrailingBackslash(WideSpan(candidate));
        AppendString(WideSpan(candidate), u"quorvel\\");
        if (UsableWorkFolder(WideView(candidate))) {
            // Stored only after the candidate has passed, so a refused folder never reaches
            // g_workFolder.
            CopyString(WideSpan(g_workFolder), WideView(candidate));
            return;
        }
    }
    GetSpecialFolderPath(CSIDL_LOCAL_APPDATA, WideSpan(candidate));
    if (candidate[0] != 0) {
        EnsureTrailingBackslash(WideSpan(candidate));
        AppendString(WideSpan(candidate), u"quorvel\\temp\\");
        if (UsableWorkFolder(WideView(candidate))) {
            CopyString(WideSpan(g_workFolder), WideView(candidate));
            return;
        }
    }
    // The last resort gets no subfolder and no usability test. GetTempPathW ends its path with a
    // backslash, so none is added.
    LayerTempFolder(WideSpan(g_workFolder));
}

} // namespace

void GetTempFolder(WideSpan destination)
{
    // The empty text doubles as "not searched yet". If even the last resort gave nothing, the
    // search runs again at the next request.
    if (g_workFolder[0] == 0) FindWorkFolder();
    CopyString(destination, WideView(g_workFolder));
}

void GetTempFileNameInFolder(WideSpan destination)
{
    WCHAR folder[kPathCapacity] = {};
    GetTempFolder(WideSpan(folder));
    WCHAR name[kPathCapacity] = {};
    if (GetTempFileNameW(folder, u"QV", 0, name) == 0) name[0] = 0;
    CopyString(destination, WideView(name));
}

void MakeUniqueTempPath(WideView prefix, WideView extension, WideSpan destination)
{
    destination.terminate(0);
    WCHAR folder[kPathCapacity] = {};
    GetTempFolder(WideSpan(folder));
    // One unit more than a path holds: a cut name would be the same for
    // every number and the search would never end.
    WCHAR path[kPathCapacity + 1] = {};
    // With prefix "a" and extension ".txt", when a1.txt and a2.txt exist, the third round returns
    // a3.txt in the work folder.
    for (uint32_t n = 1; n <= kUniqueNameLimit; ++n) {
        WCHAR number[16] = {};
        IntegerToText(static_cast<int32_t>(n), WideSpan(number));
        CopyString(WideSpan(path), WideView(folder));
        AppendString(WideSpan(path), prefix);
        AppendString(WideSpan(path), WideView(number));
        AppendString(WideSpan(path), extension);
        // Later numbers are never shorter, so once a name is too long, going on could not help.
        // The destination is still empty from the start.
        if (StringLength(WideView(path)) >= kPathCapacity) return;
        if (!DiskFileExists(WideView(path))) {
            CopyString(destination, WideView(path));
            return;
        }
    }
}

FileRecord* CreateScratchFile(WideView name, bool deleteOnClose, bool utf16)
{
    WCHAR path[kPathCapacity] = {};
    if (name.length() == 0) {
        GetTempFileNameInFolder(WideSpan(path));
        if (path[0] == 0) return nullptr;
    } else {
        // A given name is used as it stands; the work folder is not put in front of it.
        CopyString(WideSpan(path), name);
    }
    uint32_t flags = FILE_ATTRIBUTE_TEMPORARY;
    if (deleteOnClose) flags |= FILE_FLAG_DELETE_ON_CLOSE;
    return CreateWorkFile(WideView(path), flags, utf16);
}

FileRecord* CreateUnlinkedScratchFile(bool utf16)
{
    WCHAR path[kPathCapacity] = {};
    GetTempFileNameInFolder(WideSpan(path));
    if (path[0] == 0) return nullptr;
    // Without delete-on-close: the name is gone before the close, and a
    // later file that took it must not be removed by this one's close.
    FileRecord* file = CreateWorkFile(WideView(path), FILE_ATTRIBUTE_TEMPORARY, utf16);
    // GetTempFileNameInFolder has already made an empty file under this name, so it must be
    // removed when the record cannot be made.
    if (!file) {
        DeleteDiskFile(WideView(path));
        return nullptr;
    }
    // A file whose name cannot be removed is not handed out. The record is given up first and the
    // removal tried once more, since an open handle can be what blocked it.
    if (!DeleteDiskFile(WideView(path))) {
        AbandonDiskFile(file);
        DeleteDiskFile(WideView(path));
        return nullptr;
    }
    return file;
}

void GetOptionsFilePath(bool forReading, WideSpan destination)
{
    WCHAR folder[kPathCapacity] = {};
    if (RunningUnderWine) {
        GetSpecialFolderPath(CSIDL_PERSONAL, WideSpan(folder));
        if (folder[0] == 0) {
            CopyString(destination, u"z:\\Users\\Shared\\qvr.dat");
            return;
        }
        EnsureTrailingBackslash(WideSpan(folder));
        AppendString(WideSpan(folder), u"Quorvel\\options.dat");
        CopyString(destination, WideView(folder));
        return;
    }
    GetSpecialFolderPath(CSIDL_APPDATA, WideSpan(folder));
    if (folder[0] != 0) {
        EnsureTrailingBackslash(WideSpan(folder));
        AppendString(WideSpan(folder), u"Quorvel Software\\Quorvel\\");
    } else {
        GetProgramFolder(WideSpan(folder));
    }
    WCHAR path[kPathCapacity] = {};
    ConcatStrings(WideSpan(path), WideView(folder), u"Quorvel Options2.dat");
    // Only reading falls back to the older name; writing always gets the newer one. The older file
    // is not tested, so when neither exists the reader gets a path that does not open.
    if (forReading && !DiskFileExists(WideView(path))) {
        ConcatStrings(WideSpan(path), WideView(folder), u"Quorvel Options.dat");
    }
    CopyString(destination, WideView(path));
}
