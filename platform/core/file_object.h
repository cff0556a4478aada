// The kernel object of an open file, for the layer's modules that work on
// the descriptor behind a file handle (mappings, compound files), and the
// fault hook that lets tests fail the n-th write, flush or move.
#pragma once

#include <functional>
#include <string>

#include "platform/core/handles.h"

namespace qvplatform {

class FileObject : public KernelObject {
public:
    FileObject(int fd, std::string path, DWORD access, bool deleteOnClose);
    ~FileObject() override;
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    void setPath(std::string path) { path_ = std::move(path); }
    bool canRead() const;
    bool canWrite() const;
    // The permissions a replacement takes when it is put in place; -1 keeps
    // those it was made with.
    int commitMode() const { return commitMode_; }
    void setCommitMode(int mode) { commitMode_ = mode; }

private:
    int fd_;
    std::string path_;
    DWORD access_;
    bool deleteOnClose_;
    int commitMode_ = -1;
};

// Descriptor of a file handle, or -1 (with the last error set) when the
// handle is not an open file.
int FileDescriptorOf(HANDLE file);

enum class FaultCall { WriteFile = 1, FlushFileBuffers = 2, MoveFileEx = 3, ReadFile = 4 };
// True when the test hook makes this call fail; the caller then fails with
// ERROR_DISK_FULL (ERROR_READ_FAULT for a read).
bool InjectedFault(FaultCall call);

// The error of a path that does not exist: ERROR_FILE_NOT_FOUND when its
// folder exists, else ERROR_PATH_NOT_FOUND.
DWORD MissingFileError(const std::string& path);

// The one way the layer replaces a file: `write` fills a new temporary file
// in the target's folder (opened for reading and writing with `share`), which
// is flushed and then moved over the target in one step. A failure at any
// point leaves the target as it was and removes the temporary file. On
// success the answer is the still open handle of the new file, now under the
// target's name (the caller closes it); else INVALID_HANDLE_VALUE with the
// last error.
HANDLE ReplaceFileSafely(LPCWSTR target, DWORD share, const std::function<bool(HANDLE)>& write);

// Removes the file unless a handle of some live process has it open for
// reading or writing; true when it was removed.
bool RemoveUnlessHeld(const std::string& path);

// Splits access rights into the two that sharing checks: reading and writing.
bool AccessReads(DWORD access);
bool AccessWrites(DWORD access);

} // namespace qvplatform
