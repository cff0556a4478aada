// Notes streams come from stored files: any bytes must give notes whose
// texts lie within their buffers and end with a zero, whose names are
// terminated, or no notes at all, without reading past the stream.
#include "app/document/document_file.h"
#include "app/document/notes.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        // What the reader would tell the user is counted, not shown.
        QuietDocumentMessages(true);
        return true;
    }();
    (void)ready;
    ReadNotesFromBytes(data, size);
    NotesItem* note = nullptr;
    for (bool first = true; NextNotesItem(first, note); first = false) {
        if ((note->text == nullptr) != (note->textSize == 0)) abort();
        if (note->text && note->text[note->textSize - 1] != 0) abort();
        if (note->name[kNoteNameCapacity - 1] != 0) abort();
        if (note->modified || note->window) abort();
    }
    CloseAllNotes();
    return 0;
}
