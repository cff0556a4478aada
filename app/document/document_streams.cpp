/*
 * Moves the document's side streams between a compound file and memory, driven by one table of
 * handlers indexed by stream. A save first calls TakeCarriedStreams, which copies the raw bytes of
 * streams without a writer, then WriteDocumentStreams, which calls the writers and puts those
 * bytes into the target. Both decide by the same table, so a row must not gain or lose its writer
 * between the two calls. MarkDocumentStreamsSaved comes last, after the commit.
 */
#include "app/document/document_streams.h"

#include <new>

#include "support/compound_storage.h"

namespace {

// In the order of DocumentStream, since the enum value indexes this table and the handlers alike.
// Files are searched by these names, so a changed name would leave the stream in existing files
// unfound.
constexpr const WCHAR* kStreamNames[kDocumentStreamCount] = {
    u"QuorvelNotes", u"SavedStats", u"GraphObjects1", u"SavedSelections", u"Variables",
};

DocumentStreamHandlers g_handlers[kDocumentStreamCount] = {};

int32_t Index(DocumentStream stream) { return static_cast<int32_t>(stream); }

int32_t g_failPoint = 0;

// The whole stream, or false when it could not be read to its end.
bool ReadWholeStream(IStream* from, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (g_failPoint == 1) return false;
    const DWORD size = FIOLEFileSize(from);
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    FIOLESeek(from, 0, 0);
    // A short read counts as failure. An empty stream succeeds without a read and is carried on as
    // present with no bytes.
    return size == 0 || FIOLERead(from, bytes.data(), size) == size;
}

bool WriteWholeStream(IStorage* storage, const WCHAR* name, const std::vector<uint8_t>& bytes)
{
    if (g_failPoint == 2) return false;
    IStream* to = CreateStream(storage, name);
    if (!to) return false;
    const DWORD size = static_cast<DWORD>(bytes.size());
    const bool ok = size == 0 || FIOLEWrite(to, bytes.data(), size) == size;
    // The close comes first in the test, so the stream is released even after a failed write.
    return CloseStream(&to) != FALSE && ok;
}

// Takes the stream out of a reused file; a stream it lacks is no failure.
bool RemoveStream(IStorage* storage, const WCHAR* name)
{
    IStream* existing = OpenStream(storage, name);
    if (!existing) return true;
    CloseStream(&existing);
    return SUCCEEDED(storage->DestroyElement(name));
}

} // namespace

const WCHAR* DocumentStreamName(DocumentStream stream) { return kStreamNames[Index(stream)]; }

void SetDocumentStreamHandlers(DocumentStream stream, const DocumentStreamHandlers& handlers)
{
    g_handlers[Index(stream)] = handlers;
}

DocumentStreamHandlers GetDocumentStreamHandlers(DocumentStream stream) { return g_handlers[Index(stream)]; }

bool TakeCarriedStreams(IStorage* from, CarriedStreams& carried)
{
    bool ok = true;
    for (int32_t i = 0; i < kDocumentStreamCount; ++i) {
        // Cleared before the skip, so a null storage yields an empty set and true.
        carried.present[i] = false;
        carried.bytes[i].clear();
        if (g_handlers[i].write || !from) continue;
        IStream* stream = OpenStream(from, kStreamNames[i]);
        if (!stream) continue;
        carried.present[i] = ReadWholeStream(stream, carried.bytes[i]);
        ok = carried.present[i] && ok;
        CloseStream(&stream);
    }
    return ok;
}

bool WriteDocumentStreams(IStorage* storage, const CarriedStreams* carried)
{
    bool ok = storage != nullptr;
    for (int32_t i = 0; i < kDocumentStreamCount && storage; ++i) {
        // Every stream is written even after a failure, as the main stream
        // is, so the file is whole or not committed at all.
        if (g_handlers[i].write) ok = g_handlers[i].write(storage) && ok;
        else if (!carried) continue;
        else if (carried->present[i]) ok = WriteWholeStream(storage, kStreamNames[i], carried->bytes[i]) && ok;
        else ok = RemoveStream(storage, kStreamNames[i]) && ok;
    }
    return ok;
}

bool ReadDocumentStreams(IStorage* storage, bool merge)
{
    // A null storage reads nothing and answers true, whereas WriteDocumentStreams answers false
    // for one. Each reader is called before ok is tested, so one failure does not keep later
    // streams from loading.
    bool ok = true;
    for (int32_t i = 0; i < kDocumentStreamCount && storage; ++i)
        if (g_handlers[i].read) ok = g_handlers[i].read(storage, merge) && ok;
    return ok;
}

void FailCarriedStreams(int32_t point) { g_failPoint = point; }

void MarkDocumentStreamsSaved()
{
    for (const DocumentStreamHandlers& handlers : g_handlers)
        if (handlers.saved) handlers.saved();
}
