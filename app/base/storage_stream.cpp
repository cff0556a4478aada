// Compound files and StorageStreams over the platform's structured storage
// (with its one save lifecycle, QvBeginStorageSave and QvEndStorageSave) and
// the support library's zlib blocks.
#include "app/base/storage_stream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "app/base/file_error.h"
#include "platform/files.h"
#include "support/zip_archive.h"

namespace {

// Moves bytes between callers and structured storage through one buffer per stream. When writing,
// bytes gather in the buffer and FlushBuffer sends them out, raw or as a length word and a
// compressed block. When reading, Refill loads the next piece and ReadStreamBytes hands it on,
// with skipping, seeking and the record reader built on top. Failures are recorded as the file
// layer's last error, and a failed write or damaged data also mark the stream for good. Close the
// streams first and the storage last, because closing a written stream sends out its final bytes.
constexpr DWORD kStorageMode = STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr DWORD kStreamMode = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr uint32_t kCompressedWriteBuffer = 8000;
constexpr uint32_t kBufferSize = 65535;
constexpr uint32_t kSkipPiece = 256;
constexpr uint32_t kLengthWord = 4;

enum class Mode : uint8_t { Reading, Writing };

void ClearError() { SetFileError(kNoFileError, 0); }

// Success, including codes such as S_FALSE, leaves the last error untouched, so public functions
// call ClearError before their first Record.
bool Record(HRESULT hr)
{
    if (FAILED(hr)) {
        SetFileError(kStorageFileError, static_cast<DWORD>(hr));
        return false;
    }
    return true;
}

} // namespace

// Owns the stream reference and both buffers, and the destructor lets go of them. The buffer
// serves one direction at a time, which is why position has a different meaning in each mode.
struct StorageStream {
    IStream* stream = nullptr;
    uint8_t* buffer = nullptr;
    uint8_t* scratch = nullptr; // compressed blocks on their way in or out
    uint32_t filled = 0;        // reading: valid bytes in the buffer
    uint32_t position = 0;      // reading: next byte to deliver; writing: bytes waiting
    Mode mode = Mode::Reading;
    bool compressed = false;
    bool failed = false; // sticky: a write failed or damaged data were met
    uint32_t bufferSize = 0;
    uint32_t blockCapacity = 0;

    ~StorageStream()
    {
        delete[] buffer;
        delete[] scratch;
        if (stream) stream->Release();
    }
};

namespace {

// Takes over the caller's reference to the stream, also on failure: each path that returns null
// has released it, so callers must not release it again.
StorageStream* NewStorageStream(IStream* stream, Mode mode, bool compressed)
{
    auto* record = new (std::nothrow) StorageStream;
    if (!record) {
        stream->Release();
        SetFileError(kStorageFileError, static_cast<DWORD>(STG_E_INSUFFICIENTMEMORY));
        return nullptr;
    }
    record->stream = stream;
    record->mode = mode;
    record->compressed = compressed;
    // A compressing writer makes blocks of 8,000 bytes, but a reader must hold whatever one block
    // inflates to, so it takes the larger size.
    record->bufferSize = compressed && mode == Mode::Writing ? kCompressedWriteBuffer : kBufferSize;
    // Data that does not compress grows slightly under zlib, so the scratch buffer gets a tenth
    // more: 8,800 bytes for a compressing writer, 72,088 for a reader.
    record->blockCapacity = record->bufferSize + record->bufferSize / 10;
    record->buffer = new (std::nothrow) uint8_t[record->bufferSize];
    if (compressed) record->scratch = new (std::nothrow) uint8_t[record->blockCapacity];
    if (!record->buffer || (compressed && !record->scratch)) {
        // The destructor copes with a partly built record: deleting a null buffer does nothing,
        // and the stream is released there.
        delete record;
        SetFileError(kStorageFileError, static_cast<DWORD>(STG_E_INSUFFICIENTMEMORY));
        return nullptr;
    }
    return record;
}

bool WriteWhole(StorageStream* s, const void* bytes, ULONG n)
{
    ULONG written = 0;
    const HRESULT hr = s->stream->Write(bytes, n, &written);
    // A write that succeeds but takes fewer bytes than asked is a failure too, since the missing
    // bytes would leave a gap in the data or cut a block.
    if (FAILED(hr) || written != n) {
        Record(FAILED(hr) ? hr : STG_E_WRITEFAULT);
        return false;
    }
    return true;
}

// Writes the waiting bytes out, as they are or as one compressed block.
bool FlushBuffer(StorageStream* s)
{
    const uint32_t k = s->position;
    // Emptied before the write is tried, so bytes whose write fails are dropped and not sent
    // again. The failed flag then stops further writes.
    s->position = 0;
    if (k == 0 || s->failed) return !s->failed;
    bool ok = false;
    if (!s->compressed) {
        ok = WriteWhole(s, s->buffer, k);
    } else {
        // Goes in as the room in scratch and comes back as the compressed size, which becomes the
        // block's length word.
        DWORD length = s->blockCapacity;
        if (Zip(s->scratch, &length, s->buffer, k) == 0) {
            // Built byte by byte, lowest first, so the layout does not depend on the processor: a
            // length of 300 is stored as 44, 1, 0, 0.
            const uint8_t word[kLengthWord] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                                               static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
            ok = WriteWhole(s, word, kLengthWord) && WriteWhole(s, s->scratch, length);
        } else {
            Record(STG_E_INSUFFICIENTMEMORY);
        }
    }
    if (!ok) s->failed = true;
    return ok;
}

// Reads up to n bytes of the underlying stream; the count, or -1 when the
// read failed.
int64_t ReadRaw(StorageStream* s, void* buffer, ULONG n)
{
    ULONG read = 0;
    const HRESULT hr = s->stream->Read(buffer, n, &read);
    if (FAILED(hr)) {
        Record(hr);
        return -1;
    }
    return read;
}

// Returns false so that Refill can mark the stream and leave in one statement. It replaces the
// error ReadRaw may have recorded with STG_E_DOCFILECORRUPT.
bool Damaged(StorageStream* s)
{
    s->failed = true;
    Record(STG_E_DOCFILECORRUPT);
    return false;
}

// Fills the buffer again: true with filled 0 at a clean end of the stream,
// false for damaged or unreadable data.
bool Refill(StorageStream* s)
{
    s->position = 0;
    s->filled = 0;
    if (s->failed) return false;
    if (!s->compressed) {
        const int64_t read = ReadRaw(s, s->buffer, s->bufferSize);
        if (read < 0) return Damaged(s);
        s->filled = static_cast<uint32_t>(read);
        return true;
    }
    uint8_t word[kLengthWord];
    const int64_t got = ReadRaw(s, word, kLengthWord);
    if (got == 0) return true; // the end, after the last block
    // One to three bytes are a cut length word, and -1 is a failed read. Only exactly 0 bytes
    // count as a proper end.
    if (got != kLengthWord) return Damaged(s);
    const uint32_t length = static_cast<uint32_t>(word[0]) | static_cast<uint32_t>(word[1]) << 8 |
                            static_cast<uint32_t>(word[2]) << 16 | static_cast<uint32_t>(word[3]) << 24;
    // Must come before the read: the length is taken from the file, and a larger one would run
    // past the end of scratch.
    if (length > s->blockCapacity) return Damaged(s);
    if (ReadRaw(s, s->scratch, length) != length) return Damaged(s);
    // Room in the buffer on the way in, the number of bytes inflated on the way out.
    DWORD inflated = s->bufferSize;
    if (UnZip(s->buffer, &inflated, s->scratch, length) != 0) return Damaged(s);
    s->filled = inflated;
    return true;
}

bool FinishStorage(IStorage*& storage, bool commit)
{
    const HRESULT hr = QvEndStorageSave(&storage, commit ? TRUE : FALSE);
    return commit && Record(hr);
}

} // namespace

bool IsCompoundFile(LPCWSTR name) { return name && StgIsStorageFile(name) == S_OK; }

IStorage* CreateCompoundFile(LPCWSTR name)
{
    ClearError();
    if (!name) {
        Record(STG_E_INVALIDNAME);
        return nullptr;
    }
    IStorage* storage = nullptr;
    if (!Record(QvBeginStorageSave(name, &storage))) return nullptr;
    return storage;
}

IStorage* OpenCompoundFile(LPCWSTR name, bool& isCompoundFile)
{
    ClearError();
    isCompoundFile = false;
    if (!name) return nullptr;
    // A read-only file could not be opened for reading and writing, so its attributes are reset
    // first. This happens before the format check, so a file that turns out not to be a compound
    // file loses them too.
    SetFileAttributesW(name, FILE_ATTRIBUTE_NORMAL);
    if (StgIsStorageFile(name) != S_OK) {
        ClearError();
        return nullptr;
    }
    // Set before the open, so a caller can tell the two null results apart: true means a compound
    // file that could not be opened, with the error recorded.
    isCompoundFile = true;
    IStorage* storage = nullptr;
    if (!Record(StgOpenStorage(name, nullptr, kStorageMode, nullptr, 0, &storage))) return nullptr;
    return storage;
}

IStorage* OpenCompoundFileForReading(LPCWSTR name, bool& isCompoundFile)
{
    ClearError();
    isCompoundFile = false;
    if (!name) return nullptr;
    if (StgIsStorageFile(name) != S_OK) {
        ClearError();
        return nullptr;
    }
    isCompoundFile = true;
    IStorage* storage = nullptr;
    if (!Record(StgOpenStorage(name, nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &storage)))
        return nullptr;
    return storage;
}

StorageStream* OpenStorageStreamForReading(IStorage* storage, LPCWSTR name)
{
    ClearError();
    if (!storage || !name) return nullptr;
    IStream* stream = nullptr;
    // Structured storage accepts only exclusive sharing for a stream, even one that is just read.
    if (!Record(storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) return nullptr;
    return NewStorageStream(stream, Mode::Reading, false);
}

void ReleaseCompoundFile(IStorage*& storage)
{
    if (storage) storage->Release();
    storage = nullptr;
}

// Close the streams of this storage before calling this: bytes still waiting in a StorageStream
// buffer are not part of the commit.
bool CloseCompoundFile(IStorage*& storage)
{
    ClearError();
    if (!storage) return false;
    return FinishStorage(storage, true);
}

// Answers by its result alone: like ReadClassId, it neither clears nor records the file layer's
// last error.
bool WriteClassId(IStorage* storage, REFCLSID clsid) { return storage && SUCCEEDED(WriteClassStg(storage, clsid)); }

bool ReadClassId(IStorage* storage, CLSID& clsid) { return storage && SUCCEEDED(ReadClassStg(storage, &clsid)); }

StorageStream* CreateStorageStream(IStorage* storage, LPCWSTR name, bool compressed)
{
    ClearError();
    if (!storage || !name) return nullptr;
    IStream* stream = nullptr;
    // STGM_CREATE replaces a stream of the same name instead of failing on it.
    if (!Record(storage->CreateStream(name, STGM_CREATE | kStreamMode, 0, 0, &stream))) return nullptr;
    return NewStorageStream(stream, Mode::Writing, compressed);
}

StorageStream* OpenStorageStream(IStorage* storage, LPCWSTR name, bool compressed)
{
    ClearError();
    if (!storage || !name) return nullptr;
    IStream* stream = nullptr;
    if (!Record(storage->OpenStream(name, nullptr, kStreamMode, 0, &stream))) return nullptr;
    // Nothing in the stream says whether it holds blocks, so compressed must match the value given
    // when it was created. Otherwise length words are delivered as data, or data are taken for a
    // length word.
    return NewStorageStream(stream, Mode::Reading, compressed);
}

bool CloseStorageStream(StorageStream*& stream)
{
    ClearError();
    if (!stream) return false;
    bool ok = true;
    // An earlier failed write also gives false here, because FlushBuffer answers for the whole
    // stream. A stream that was read closes with true even after damage; ask StorageStreamFailed
    // before closing.
    if (stream->mode == Mode::Writing) ok = FlushBuffer(stream) && !stream->failed;
    delete stream;
    stream = nullptr;
    return ok;
}

// A result of n means the bytes were accepted, not that they were written: some may wait in the
// buffer, and their failure shows in a later write or in CloseStorageStream.
uint32_t WriteStreamBytes(StorageStream* stream, const void* bytes, uint32_t n)
{
    ClearError();
    if (!stream || (!bytes && n > 0) || stream->failed) return 0;
    const auto* from = static_cast<const uint8_t*>(bytes);
    uint32_t done = 0;
    while (done < n) {
        // A full buffer goes out only when a further byte arrives, so that
        // every block but the last holds exactly the buffer's size.
        if (stream->position == stream->bufferSize && !FlushBuffer(stream)) return 0;
        // With an empty buffer of 8,000 bytes, 10,000 bytes go in as a run of 8,000, a flush, and
        // a run of 2,000 that stays waiting.
        const uint32_t run = std::min(n - done, stream->bufferSize - stream->position);
        memcpy(stream->buffer + stream->position, from + done, run);
        stream->position += run;
        done += run;
    }
    return n;
}

uint32_t ReadStreamBytes(StorageStream* stream, void* buffer, uint32_t n)
{
    ClearError();
    if (!stream || (!buffer && n > 0)) return 0;
    auto* to = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < n) {
        if (stream->position >= stream->filled) {
            // Damage gives 0 even when earlier bytes of this call were already copied, so the
            // caller must not use the buffer's contents then.
            if (!Refill(stream)) return 0;
            if (stream->filled == 0) break;
        }
        const uint32_t run = std::min(n - done, stream->filled - stream->position);
        memcpy(to + done, stream->buffer + stream->position, run);
        stream->position += run;
        done += run;
    }
    return done;
}

// Reads and throws away, because in a compressed stream a distance in data says nothing about the
// distance in the file. Skipping 600 bytes takes pieces of 256, 256 and 88; zero or a negative n
// skips nothing.
uint32_t SkipStreamBytes(StorageStream* stream, int32_t n)
{
    uint32_t skipped = 0;
    uint8_t piece[kSkipPiece];
    while (n > 0) {
        const uint32_t want = std::min<uint32_t>(static_cast<uint32_t>(n), kSkipPiece);
        const uint32_t got = ReadStreamBytes(stream, piece, want);
        if (got == 0) break;
        skipped += got;
        n -= static_cast<int32_t>(got);
    }
    return skipped;
}

// A stream is positioned only forward, by reading: moving back means going
// to the start and skipping forward, and the end cannot be reached.
uint32_t SeekStorageStream(StorageStream* stream, int32_t offset, int origin)
{
    ClearError();
    if (!stream) return 0;
    // Waiting bytes belong at the present place in the stream, so they must go out before it
    // moves.
    if (stream->mode == Mode::Writing) FlushBuffer(stream);
    if (origin == STREAM_SEEK_CUR) return offset > 0 ? SkipStreamBytes(stream, offset) : 0;
    if (origin == STREAM_SEEK_END) return 0;
    LARGE_INTEGER start{};
    if (!Record(stream->stream->Seek(start, STREAM_SEEK_SET, nullptr))) return 0;
    // Dropping the buffered bytes makes the next read call Refill at the start, where a compressed
    // stream has its first length word. The failed flag stays set, so going back does not revive a
    // damaged stream.
    stream->filled = 0;
    stream->position = 0;
    return offset > 0 ? SkipStreamBytes(stream, offset) : 0;
}

bool StorageStreamFailed(const StorageStream* stream) { return stream && stream->failed; }

// Must be called at a record boundary, with the previous record read or skipped. The length leaves
// out the header itself: bytes 5, 0, 2, 0 give length_ 5 and tag_ 2.
bool StreamRecordReader::ReadRecordHeader()
{
    uint8_t header[4] = {};
    if (ReadStreamBytes(stream_, header, 4) < 4) return false;
    length_ = static_cast<uint32_t>(header[0] | header[1] << 8);
    tag_ = static_cast<uint16_t>(header[2] | header[3] << 8);
    return true;
}

void StreamRecordReader::SkipRecordBytes(uint32_t n)
{
    if (n > 0) SkipStreamBytes(stream_, static_cast<int32_t>(n));
}

uint32_t StreamRecordReader::ReadRecordBytes(uint8_t* bytes, uint32_t room)
{
    // For a record of 10 bytes and room for 4, this reads 4, skips 6 and returns 4. length_ is not
    // reduced, so a second call for the same record would take bytes of the next one.
    const uint32_t take = std::min(length_, room);
    const uint32_t got = take > 0 ? ReadStreamBytes(stream_, bytes, take) : 0;
    // A short read means the stream ended or is damaged, so there is nothing left to skip.
    if (got == take) SkipRecordBytes(length_ - take);
    return got;
}
