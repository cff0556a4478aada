#include "app/document/document_save.h"

#include <cstring>

#include "app/base/messages.h"
#include "app/base/scratch_path.h"
#include "app/document/document_file.h"
#include "app/document/document_streams.h"
#include "app/document/modified_flags.h"
#include "app/document/recent_commands.h"
#include "app/document/recovery_file.h"
#include "app/document/undo_journal.h"
#include "app/formula/script_calls.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/base_ids.h"
#include "lang/document_ids.h"
#include "platform/files.h"
#include "support/compound_storage.h"

bool DocumentHasOwnFile = false;

namespace {

constexpr int32_t kUndoOverlayMerge = 14;
constexpr int32_t kUndoAppendColumns = 15;
constexpr int32_t kUndoAppendRows = 16;

DocumentFileHandle g_held = {};
// True while the document is written; a recovery copy waits for it.
bool g_writing = false;
bool g_recoveryFailureShown = false;
// The storage result of the last commit of a save that failed (0 when the
// layer kept the reason itself).
HRESULT g_commitFailure = 0;
RecoveryOwnerProbe g_ownerProbe = nullptr;

// The streams without a writer live in the document's own file: taken from
// the held file, or from the file at the document's name when none is held.
// False when that file is there but could not be read whole, as saving on
// would lose what it holds.
bool TakeOwnStreams(CarriedStreams& carried)
{
    TakeCarriedStreams(nullptr, carried);
    if (!DocumentHasOwnFile) return true;
    if (g_held.storage) return TakeCarriedStreams(g_held.storage, carried);
    if (g_held.file) return true;
    WCHAR name[kPathCapacity + 1] = {};
    CopyString(WideSpan(name), WideView(DocumentFileName()));
    if (name[0] == 0 || !DiskFileExists(WideView(name))) return true;
    BYTE isStorage = 0;
    IStorage* own = OpenStorage(name, &isStorage);
    if (own) {
        const bool ok = TakeCarriedStreams(own, carried);
        QvEndStorageSave(&own, FALSE);
        return ok;
    }
    // Only a file seen to be plain has nothing to carry; one that could not
    // be read at all may be a compound file.
    FileRecord* file = OpenDiskFile(WideView(name), 0, false);
    if (!file) return false;
    static constexpr uint8_t kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    uint8_t head[8] = {};
    const uint32_t got = ReadFileBytes(file, head, 8);
    const bool plain = (got < 8 && IsEndOfFile(file)) || (got == 8 && std::memcmp(head, kCompoundSignature, 8) != 0);
    AbandonDiskFile(file);
    return plain;
}

// Writes the whole document into a new or reused compound file at path and
// commits it only when every part was written. carried null: the reused
// file is the document's own and keeps its streams without a writer. With
// hold, the committed storage becomes the held file, so that the file just
// written is not read again to be held.
// created: whether the file was made (false when the target could not be
// made at all, as a read-only file or folder cannot).
bool WriteWholeDocument(bool restartCopy, bool replace, WideView path, const CarriedStreams* carried,
                        bool hold = false, bool* created = nullptr)
{
    DocumentFileHandle handle{};
    g_commitFailure = 0;
    if (created != nullptr) *created = false;
    if (!CreateDocumentStream(replace, path, handle)) return false;
    if (created != nullptr) *created = true;
    g_writing = true;
    const bool written = WriteDocumentBody(restartCopy, handle, carried);
    bool committed = false;
    if (written && hold) {
        CloseStream(&handle.stream);
        const HRESULT result = QvCommitStorageSave(handle.storage);
        committed = SUCCEEDED(result);
        if (!committed) g_commitFailure = result;
        if (committed) {
            g_held = handle;
            ClearDocumentFileHandle(handle);
        } else {
            CloseDocumentFileHandle(handle, false);
        }
    } else {
        committed = CloseDocumentFileHandle(handle, written);
    }
    g_writing = false;
    return written && committed;
}

bool WriteRecoveryCopy(WideView path)
{
    CarriedStreams carried;
    return TakeOwnStreams(carried) && WriteWholeDocument(false, false, path, &carried);
}

bool SameText(WideView left, WideView right)
{
    const std::u16string_view a = left.view();
    const std::u16string_view b = right.view();
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        WCHAR x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z') x = static_cast<WCHAR>(x - 32);
        if (y >= u'a' && y <= u'z') y = static_cast<WCHAR>(y - 32);
        if (x != y) return false;
    }
    return true;
}

bool SaveDocumentForFormats(bool replace, WideView path) { return SaveDocument(false, replace, path); }

// The header alone: what the file is, without touching the document.
bool ReadHeaderOnly(WideView path, DocumentHeader& header, DocumentReadResult& result)
{
    DocumentFileHandle handle{};
    if (!OpenDocumentStream(path, handle)) return false;
    DocumentReadMode mode{};
    mode.headerOnly = true;
    result = ReadDocumentBody(handle, mode, header);
    CloseDocumentFileHandle(handle, false);
    return true;
}

} // namespace

void InitDocumentFileModule()
{
    ClearDocumentFileHandle(g_held);
    DataFileFormats formats = GetDataFileFormats();
    formats.OpenDocumentFile = OpenDocumentFile;
    formats.SaveDocument = SaveDocumentForFormats;
    SetDataFileFormats(formats);
}

bool SaveDocument(bool recovery, bool replace, WideView path)
{
    if (recovery) {
        if (g_writing || DocumentLoading) return false;
        WCHAR target[kPathCapacity + 1] = {};
        GetRecoveryPath(WideSpan(target));
        if (target[0] == 0) return false;
        if (!BeginRecoveryCopy()) return true;
        const bool written = WriteRecoveryCopy(WideView(target));
        // A failed copy stays due, so the next tick tries again; the user
        // hears of it once.
        EndRecoveryCopy(written, WideView(target));
        if (!written && !g_recoveryFailureShown) {
            g_recoveryFailureShown = true;
            ShowDocumentError(IDS_RECOVERY_COPY_FAILED);
        }
        if (written) g_recoveryFailureShown = false;
        return written;
    }
    WCHAR target[kPathCapacity + 1] = {};
    CopyString(WideSpan(target), path);
    const bool wasHeld = IsDocumentFileHeld();
    // Over the document's own file reused, its streams without a writer
    // stay where they are; every other save takes them along from it.
    const bool ownFileReused = !replace && DocumentHasOwnFile && SameText(path, WideView(DocumentFileName()));
    CarriedStreams carried;
    if (!ownFileReused && !TakeOwnStreams(carried)) {
        ShowDocumentWriteError(IDS_TEXT_NOT_WRITTEN, path);
        return false;
    }
    // The held file may be the target: the save needs it to itself.
    CloseDocumentFile();
    DocumentSummary before = DocumentProperties;
    WCHAR user[264] = {};
    GetNetworkUserName(WideSpan(user));
    CopyString(WideSpan(DocumentProperties.LastAuthor), WideView(user));
    if (DocumentProperties.Author[0] == 0)
        CopyString(WideSpan(DocumentProperties.Author), WideView(DocumentProperties.LastAuthor));
    GetSystemTimeAsFileTime(&DocumentProperties.Saved);
    WCHAR oldName[kPathCapacity + 1] = {};
    CopyString(WideSpan(oldName), WideView(DocumentFileName()));
    // The file names itself as the document it now is.
    CopyString(DocumentFileName(), WideView(target));
    bool created = false;
    const bool ok =
        WriteWholeDocument(false, replace, WideView(target), ownFileReused ? nullptr : &carried, true, &created);
    if (!ok) {
        // Nothing was committed: the document keeps its name, its held
        // file and its modified flags, the file on disk is the old one.
        DocumentProperties = before;
        CopyString(DocumentFileName(), WideView(oldName));
        if (wasHeld && oldName[0] != 0) HoldDocumentFile(WideView(oldName));
        // A target that could not be made is told as such; one that was
        // made but not written whole (a full disk) as not written. Both
        // with the reason the storage layer gave.
        ShowDocumentWriteError(created ? IDS_TEXT_NOT_WRITTEN : IDS_FILE_NOT_CREATED, WideView(target),
                               g_commitFailure);
        return false;
    }
    if (!IsDocumentFileHeld()) HoldDocumentFile(WideView(target));
    MarkDocumentStreamsSaved();
    SetDocumentModified(false);
    DocumentHasOwnFile = true;
    return true;
}

bool WriteDocumentFile(WideView path)
{
    CarriedStreams carried;
    const bool taken = TakeOwnStreams(carried);
    CloseDocumentFile();
    return taken && WriteWholeDocument(true, true, path, &carried);
}

bool OpenDocumentFile(WideView path)
{
    if (SameText(path, WideView(DocumentFileName()))) CloseDocumentFile();
    DocumentFileHandle handle{};
    if (!OpenDocumentStream(path, handle)) return false;
    // The header alone first: a file of a newer format is known before the
    // sheet is cleared, and the open document stays.
    DocumentHeader header{};
    DocumentReadMode headerOnly{};
    headerOnly.headerOnly = true;
    if (ReadDocumentBody(handle, headerOnly, header) == DocumentReadResult::Newer) {
        CloseDocumentFileHandle(handle, false);
        ShowDocumentError(kDocumentDamagedOrNewerMessage);
        return false;
    }
    // Back to the first record: in a compound file behind the start word;
    // a plain file is opened again, as its start word may lie anywhere.
    if (handle.isCompound) {
        if (FIOLESeek(handle.stream, 2, 0) != 2) {
            CloseDocumentFileHandle(handle, false);
            ShowDocumentError(kFileDamagedMessage);
            return false;
        }
    } else {
        CloseDocumentFileHandle(handle, false);
        if (!OpenDocumentStream(path, handle)) return false;
    }
    CloseDocumentFile();
    ClearWorksheet(true);
    ClearRecentCommands();
    // A file's script blocks never run unasked.
    SetDocumentScriptsTrusted(false);
    DocumentReadMode mode{};
    const DocumentReadResult result = ReadDocumentBody(handle, mode, header);
    DocumentHasOwnFile = result == DocumentReadResult::Complete;
    if (!DocumentHasOwnFile) {
        CloseDocumentFileHandle(handle, false);
        // What was read stays, marked modified, without a file of its own
        // and unnamed: a save must not put it over the file it came from.
        SetDocumentModified(true);
        DocumentFileName().terminate(0);
        return false;
    }
    if (handle.isCompound) {
        // The storage just read is held as it is: the file is not read a
        // second time to be held.
        CloseStream(&handle.stream);
        WCHAR name[kPathCapacity + 1] = {};
        CopyString(WideSpan(name), path);
        QvRemoveStaleReplacements(name);
        g_held = handle;
        return true;
    }
    CloseDocumentFileHandle(handle, false);
    HoldDocumentFile(path);
    return true;
}

bool MergeDocumentFile(int32_t mode, WideView path)
{
    if (mode < 1 || mode > 3) return false;
    DocumentFileHandle handle{};
    if (!OpenDocumentStream(path, handle)) return false;
    UpdateUsedExtent();
    DocumentReadMode read{};
    read.merge = true;
    const int32_t firstRow = LastUsedRow + 2;
    const int32_t firstColumn = LastUsedColumn + 1;
    if (mode == 1) {
        read.undo = RecordUndoStep(kUndoOverlayMerge, 0, 0, 0, 0, 0, 0);
    } else if (mode == 2) {
        read.rowOffset = firstRow;
    } else {
        read.columnOffset = firstColumn;
    }
    SetDocumentScriptsTrusted(false);
    DocumentHeader header{};
    const DocumentReadResult result = ReadDocumentBody(handle, read, header);
    CloseDocumentFileHandle(handle, false);
    UpdateUsedExtent();
    bool stepped = read.undo;
    if (mode == 2 && LastUsedRow >= firstRow)
        stepped = RecordUndoStep(kUndoAppendRows, firstRow, LastUsedRow, 0, 0, 0, 0);
    if (mode == 3 && LastUsedColumn >= firstColumn)
        stepped = RecordUndoStep(kUndoAppendColumns, firstColumn, LastUsedColumn, 0, 0, 0, 0);
    if (result != DocumentReadResult::Complete) {
        // The sheet goes back to what it was before the merge.
        if (stepped) UndoLastStep();
        return false;
    }
    return true;
}

void HoldDocumentFile(WideView path)
{
    CloseDocumentFile();
    WCHAR name[kPathCapacity + 1] = {};
    CopyString(WideSpan(name), path);
    // A save of this file that was killed left its temporary copy beside
    // it; every later save removes such copies, and so does the open, so
    // that they never outstay the file's next use. A copy that another
    // process is still writing stays.
    QvRemoveStaleReplacements(name);
    BYTE isStorage = 0;
    g_held.storage = OpenStorage(name, &isStorage);
    if (g_held.storage) {
        g_held.isCompound = 1;
        return;
    }
    g_held.file = OpenDiskFile(path, 3, false);
    if (!g_held.file) ClearDocumentFileHandle(g_held);
}

void CloseDocumentFile() { CloseDocumentFileHandle(g_held, false); }
bool IsDocumentFileHeld() { return g_held.storage != nullptr || g_held.file != nullptr; }

bool RestoredDataWindowOpen() { return RestoredDataWindowFlag; }
bool RestoredDocumentModified() { return RestoredModifiedFlag; }

void SetRecoveryOwnerProbe(RecoveryOwnerProbe probe) { g_ownerProbe = probe; }

bool IsRecoveryFileFree(WideView path, WideSpan documentName, double& date)
{
    documentName.terminate(0);
    date = 0.0;
    DocumentHeader header{};
    DocumentReadResult result = DocumentReadResult::Damaged;
    if (!ReadHeaderOnly(path, header, result) || result != DocumentReadResult::Complete) return false;
    CopyString(documentName, WideView(header.name));
    date = header.date;
    // No probe, or no answer in time, counts as owned: a running
    // instance's copy must never be offered to another.
    if (!g_ownerProbe) return false;
    return g_ownerProbe(header.window, path) == 0;
}
