// The streams of a document file beside its main stream, in the order they
// are written and read: notes, saved analyses, graph objects, saved
// selections, variables and filters. Each stream's module fills its row of
// the table at start-up with its writer, its reader and the call that
// follows a committed save; a row left empty is not written, and a save over
// an existing file carries that stream over from the file it replaces.
#pragma once

#include <cstdint>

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

// Writes every stream that has a writer into storage. A stream without one
// is copied from previous (the file being replaced; may be null). False
// when any writer or copy failed.
bool WriteDocumentStreams(IStorage* storage, IStorage* previous);
// Reads every stream that has a reader and exists in storage. False when
// any reader answered false.
bool ReadDocumentStreams(IStorage* storage, bool merge);
// Tells every stream that the document was saved.
void MarkDocumentStreamsSaved();
