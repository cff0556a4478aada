#include "app/document/document_streams.h"

#include <vector>

#include "support/compound_storage.h"

namespace {

constexpr const WCHAR* kStreamNames[kDocumentStreamCount] = {
    u"QuorvelNotes", u"SavedStats", u"GraphObjects1", u"SavedSelections", u"Variables",
};

DocumentStreamHandlers g_handlers[kDocumentStreamCount] = {};

int32_t Index(DocumentStream stream) { return static_cast<int32_t>(stream); }

// Copies one stream whole from the file replaced into the new one; a
// stream the old file lacks is nothing to copy.
bool CarryStreamOver(IStorage* previous, IStorage* storage, const WCHAR* name)
{
    if (!previous) return true;
    IStream* from = OpenStream(previous, name);
    if (!from) return true;
    IStream* to = CreateStream(storage, name);
    bool ok = to != nullptr;
    std::vector<uint8_t> buffer(64 * 1024);
    while (ok) {
        const DWORD got = FIOLERead(from, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (got == 0) break;
        ok = FIOLEWrite(to, buffer.data(), got) == got;
    }
    CloseStream(&from);
    if (to) ok = CloseStream(&to) != FALSE && ok;
    return ok;
}

} // namespace

const WCHAR* DocumentStreamName(DocumentStream stream) { return kStreamNames[Index(stream)]; }

void SetDocumentStreamHandlers(DocumentStream stream, const DocumentStreamHandlers& handlers)
{
    g_handlers[Index(stream)] = handlers;
}

DocumentStreamHandlers GetDocumentStreamHandlers(DocumentStream stream) { return g_handlers[Index(stream)]; }

bool WriteDocumentStreams(IStorage* storage, IStorage* previous)
{
    bool ok = storage != nullptr;
    for (int32_t i = 0; i < kDocumentStreamCount && storage; ++i) {
        // Every stream is written even after a failure, as the main stream
        // is, so the file is whole or not committed at all.
        if (g_handlers[i].write) ok = g_handlers[i].write(storage) && ok;
        else ok = CarryStreamOver(previous, storage, kStreamNames[i]) && ok;
    }
    return ok;
}

bool ReadDocumentStreams(IStorage* storage, bool merge)
{
    bool ok = true;
    for (int32_t i = 0; i < kDocumentStreamCount && storage; ++i)
        if (g_handlers[i].read) ok = g_handlers[i].read(storage, merge) && ok;
    return ok;
}

void MarkDocumentStreamsSaved()
{
    for (const DocumentStreamHandlers& handlers : g_handlers)
        if (handlers.saved) handlers.saved();
}
