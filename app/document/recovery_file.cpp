/*
 * Names, tracks and deletes the one recovery copy this instance writes, and marks it as owned
 * through a second file beside it. g_recoveryPath is the name the next copy goes to, made from a
 * GUID on first use, while RecoveryFileName names a copy that exists. The marker is a handle kept
 * open without sharing, so a sharing violation tells other instances that the owner lives.
 * HoldRecoveryCopyOwnership works from RecoveryFileName, which must therefore be set before it is
 * called.
 */
#include "app/document/recovery_file.h"

#include "app/base/file_layer.h"
#include "app/base/program_folders.h"
#include "app/base/string_compare.h"
#include "app/document/modified_flags.h"
#include "platform/com.h"
#include "platform/files.h"

WCHAR RecoveryFileName[kPathCapacity + 1] = {};

namespace {

// The name the next recovery copy is written under: the frame's field once
// it is bound, this module's own until then.
WCHAR g_ownRecoveryPath[kPathCapacity + 1] = {};
WideSpan g_recoveryPath{g_ownRecoveryPath};

// "{" 36 characters "}" and the terminator.
constexpr int kGuidTextCapacity = 39;

constexpr WideView kOwnerMarkerEnding = u".owner";
HANDLE g_ownerMarker = INVALID_HANDLE_VALUE;
WCHAR g_ownerMarkerName[kPathCapacity + 1] = {};

bool OwnerMarkerName(WideView copyPath, WideSpan name)
{
    // The ending takes 6 characters, so the longest copy path that gets a marker has kPathCapacity
    // - 7.
    if (copyPath.length() == 0 || copyPath.length() + kOwnerMarkerEnding.length() >= kPathCapacity) return false;
    ConcatStrings(name, copyPath, kOwnerMarkerEnding);
    return true;
}

// Opened for this process alone: another open of it fails with a sharing
// violation while this handle lives.
HANDLE OpenOwnerMarker(WideView name, DWORD disposition)
{
    return CreateFileW(reinterpret_cast<LPCWSTR>(name.data()), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void ReleaseOwnerMarker(bool remove)
{
    // The handle must go first: it was opened without sharing, so the marker cannot be deleted
    // while it is open.
    if (g_ownerMarker != INVALID_HANDLE_VALUE) CloseHandle(g_ownerMarker);
    g_ownerMarker = INVALID_HANDLE_VALUE;
    if (remove && g_ownerMarkerName[0] != 0) DeleteDiskFile(WideView(g_ownerMarkerName));
    g_ownerMarkerName[0] = 0;
}

} // namespace

void DeleteRecoveryFile()
{
    if (RecoveryFileName[0] != 0) DeleteDiskFile(WideView(RecoveryFileName));
    RecoveryFileName[0] = 0;
    // The marker goes after the copy; until then another instance still finds the copy owned.
    ReleaseOwnerMarker(true);
}

int32_t RecoveryCopyOwned(WideView copyPath)
{
    WCHAR name[kPathCapacity + 1] = {};
    if (!OwnerMarkerName(copyPath, WideSpan(name))) return 0;
    if (g_ownerMarker != INVALID_HANDLE_VALUE && StringsEqual(WideView(name), WideView(g_ownerMarkerName)))
        return 1;
    HANDLE marker = OpenOwnerMarker(WideView(name), OPEN_EXISTING);
    // Other errors, such as a marker that does not exist, count as free.
    if (marker == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION ? 1 : 0;
    // A marker nobody holds is left by an instance that ended.
    CloseHandle(marker);
    DeleteDiskFile(WideView(name));
    return 0;
}

bool HoldRecoveryCopyOwnership()
{
    WCHAR name[kPathCapacity + 1] = {};
    if (!OwnerMarkerName(WideView(RecoveryFileName), WideSpan(name))) return false;
    if (g_ownerMarker != INVALID_HANDLE_VALUE && StringsEqual(WideView(name), WideView(g_ownerMarkerName)))
        return true;
    ReleaseOwnerMarker(true);
    // OPEN_ALWAYS makes the marker or takes over one left on disk; only a failed open means it
    // cannot be had.
    HANDLE marker = OpenOwnerMarker(WideView(name), OPEN_ALWAYS);
    if (marker == INVALID_HANDLE_VALUE) return false;
    g_ownerMarker = marker;
    CopyString(WideSpan(g_ownerMarkerName), WideView(name));
    return true;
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

void BindRecoveryPath(WideSpan field)
{
    g_recoveryPath = field.capacity() > 0 ? field : WideSpan(g_ownRecoveryPath);
}

void GetRecoveryPath(WideSpan path)
{
    // When no name can be made the field stays empty, so the caller gets the empty text and the
    // next call tries again.
    if (g_recoveryPath.at(0) == 0) MakeRecoveryFileName(g_recoveryPath);
    CopyString(path, WideView(g_recoveryPath));
}

bool SaveRecoveryCopy(bool (*write)(WideView path))
{
    if (!BeginRecoveryCopy()) return false;
    WCHAR path[kPathCapacity + 1] = {};
    GetRecoveryPath(WideSpan(path));
    const bool written = path[0] != 0 && write != nullptr && write(WideView(path));
    // Called after a failed write too, so that a copy begun with BeginRecoveryCopy is also ended.
    EndRecoveryCopy(written, WideView(path));
    return written;
}
