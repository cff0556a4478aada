#include "app/document/recovery_file.h"

#include "app/base/file_layer.h"
#include "app/base/program_folders.h"
#include "app/document/modified_flags.h"
#include "platform/com.h"

WCHAR RecoveryFileName[kPathCapacity + 1] = {};

namespace {

WCHAR g_recoveryPath[kPathCapacity + 1] = {};

// "{" 36 characters "}" and the terminator.
constexpr int kGuidTextCapacity = 39;

} // namespace

void DeleteRecoveryFile()
{
    if (RecoveryFileName[0] != 0) DeleteDiskFile(WideView(RecoveryFileName));
    RecoveryFileName[0] = 0;
}

bool MakeRecoveryFileName(WideSpan path)
{
    path.terminate(0);
    WCHAR folder[kPathCapacity + 1] = {};
    GetRecoveryFolder(WideSpan(folder));
    if (folder[0] == 0 || !CreateFolderPath(WideView(folder))) return false;
    GUID guid{};
    WCHAR text[kGuidTextCapacity] = {};
    if (CoCreateGuid(&guid) != S_OK || StringFromGUID2(guid, text, kGuidTextCapacity) == 0)
        return false;
    WCHAR name[kPathCapacity + 1] = {};
    ConcatStrings(WideSpan(name), WideView(folder), WideView(text));
    AppendString(WideSpan(name), u".qv1");
    if (StringLength(WideView(name)) >= kPathCapacity) return false;
    CopyString(path, WideView(name));
    return true;
}

void GetRecoveryPath(WideSpan path)
{
    if (g_recoveryPath[0] == 0) MakeRecoveryFileName(WideSpan(g_recoveryPath));
    CopyString(path, WideView(g_recoveryPath));
}

bool SaveRecoveryCopy(bool (*write)(WideView path))
{
    if (!BeginRecoveryCopy()) return false;
    WCHAR path[kPathCapacity + 1] = {};
    GetRecoveryPath(WideSpan(path));
    const bool written = path[0] != 0 && write != nullptr && write(WideView(path));
    EndRecoveryCopy(written, WideView(path));
    return written;
}
