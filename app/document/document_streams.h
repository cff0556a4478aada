// The streams of a document file beside its main stream, in the order they
// are written and read: notes, saved analyses, graph objects, saved
// selections, variables and filters. Each stream's module fills its row of
// the table at start-up with its writer, its reader and the call that
// follows a committed save. A stream whose row has no writer yet is not held
// in memory at all: it lives in the document's own file, and every file the
// document is saved to takes it from there.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/storage.h"

enum class DocumentStream : uint8_t {
    Notes,
    SavedAnalyses,
    GraphObjects,
    SavedSelections,
    Variables,
};
constexpr int32_t kDocumentStreamCount = 5;

// The stream's name in the compound file.
const WCHAR* DocumentStreamName(DocumentStream stream);

// A writer answers false when any write failed, so the save is not
// committed. A reader answers false when what it read was cut or refused;
// merge says the stream is added to the open document instead of
// replacing what it holds. Saved is called only after a save (not a
// recovery or restart copy) was committed, so the stream's items can be
// marked as saved.
struct DocumentStreamHandlers {
    bool (*write)(IStorage* storage);
    bool (*read)(IStorage* storage, bool merge);
    void (*saved)();
};

void SetDocumentStreamHandlers(DocumentStream stream, const DocumentStreamHandlers& handlers);
DocumentStreamHandlers GetDocumentStreamHandlers(DocumentStream stream);

// The streams without a writer as the document's own file holds them,
// taken before a save releases or replaces that file.
struct CarriedStreams {
    bool present[kDocumentStreamCount];
    std::vector<uint8_t> bytes[kDocumentStreamCount];
};
// Reads every stream without a writer that from holds, whole. False when
// one of them could not be read; a stream from lacks is not present.
bool TakeCarriedStreams(IStorage* from, CarriedStreams& carried);

// Writes every stream that has a writer into storage. Each stream without
// one is written from carried when carried holds it, and removed from
// storage when not (a reused file of another document must not keep its
// streams); with carried null they stay as storage holds them (the reused
// file is the document's own). False when any writer or copy failed.
bool WriteDocumentStreams(IStorage* storage, const CarriedStreams* carried);
// Reads every stream that has a reader and exists in storage. False when
// any reader answered false.
bool ReadDocumentStreams(IStorage* storage, bool merge);
// Tells every stream that the document was saved.
void MarkDocumentStreamsSaved();

// For tests: the carry-over fails while taking the streams (point 1) or
// while writing them into the new file (point 2); 0 clears it.
void FailCarriedStreams(int32_t point);
