// Compound files of the program and buffered streams in them. A
// StorageStream keeps its data either as written or as a sequence of
// compressed blocks: a 4-byte little-endian length L and L bytes of one zlib
// stream, which inflates to at most 65,535 bytes. A writer puts 8,000 bytes
// into every block but the last.
//
// Storages are transacted: a file changes only when CloseCompoundFile
// commits it, and a failed commit leaves the previous file as it was.
// Every operation clears the file layer's last error as it starts and sets
// it when it fails.
#pragma once

#include <cstdint>

#include "platform/storage.h"

struct StorageStream;

bool IsCompoundFile(LPCWSTR name);
// Replaces an existing file at the commit of CloseCompoundFile.
IStorage* CreateCompoundFile(LPCWSTR name);
// None, with isCompoundFile false and no error recorded, for a file that is
// not a compound file.
IStorage* OpenCompoundFile(LPCWSTR name, bool& isCompoundFile);
// Commits and releases the storage; false, with the storage error
// recorded, when the commit failed. The reference becomes none either way.
bool CloseCompoundFile(IStorage*& storage);
// A foreign compound file, opened only to read it: read access, others
// may read it too, not transacted, its attributes left as they are, so a
// read-only file or medium can be read and the file is never changed.
// None, with isCompoundFile false and no error recorded, for a file that
// is not a compound file.
IStorage* OpenCompoundFileForReading(LPCWSTR name, bool& isCompoundFile);
// A stream of such a file, read as it stands (never as blocks).
StorageStream* OpenStorageStreamForReading(IStorage* storage, LPCWSTR name);
// Lets go of a storage opened for reading; nothing is committed. The
// reference becomes none.
void ReleaseCompoundFile(IStorage*& storage);
bool WriteClassId(IStorage* storage, REFCLSID clsid);
bool ReadClassId(IStorage* storage, CLSID& clsid);

StorageStream* CreateStorageStream(IStorage* storage, LPCWSTR name, bool compressed);
StorageStream* OpenStorageStream(IStorage* storage, LPCWSTR name, bool compressed);
// Writes out what waits in the buffer and releases the stream; false when
// any write of this stream failed.
bool CloseStorageStream(StorageStream*& stream);
// n, or 0 once a write of this stream has failed.
uint32_t WriteStreamBytes(StorageStream* stream, const void* bytes, uint32_t n);
// Up to n bytes; fewer at the end of the stream; 0 when a block cannot be
// read whole or does not inflate (the stream then counts as damaged and the
// storage error STG_E_DOCFILECORRUPT is recorded).
uint32_t ReadStreamBytes(StorageStream* stream, void* buffer, uint32_t n);
uint32_t SkipStreamBytes(StorageStream* stream, int32_t n);
// Origin 0 start, 1 current, 2 end; the stream moves only forward, by
// reading: see the .cpp.
uint32_t SeekStorageStream(StorageStream* stream, int32_t offset, int origin);
// True once a write failed or damaged data were met.
bool StorageStreamFailed(const StorageStream* stream);

// The tagged records of a stream: a 2-byte little-endian length, a 2-byte
// tag, then that many bytes. A reader of such a stream derives from it.
class StreamRecordReader {
public:
    explicit StreamRecordReader(StorageStream* stream) : stream_(stream) {}

protected:
    // The next record's length and tag; false at the end of the stream
    // (fewer than 4 bytes left).
    bool ReadRecordHeader();
    void SkipRecordBytes(uint32_t n);
    // Up to room bytes of the record; the rest of it is skipped. Answers
    // how many were read (a cut record keeps what could be read).
    uint32_t ReadRecordBytes(uint8_t* bytes, uint32_t room);

    StorageStream* stream_;
    uint32_t length_ = 0;
    uint16_t tag_ = 0;
};
