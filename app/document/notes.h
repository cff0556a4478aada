// The document's notes: named rich-text (or plain 8-bit) texts kept in a
// list in insertion order, saved in the compound file's plain stream
// "QuorvelNotes" as records of a u16 tag, a u32 length and the data, and
// read back from it or from the single note record that older main streams
// end with.
//
// Each note keeps its own modified flag: set at creation and by edits in its
// window, cleared when the note is loaded and when a save of the document
// was committed. Writing the stream marks nothing, so a recovery copy or a
// failed save never makes an edited note count as saved.
#pragma once

#include "app/base/bounded_strings.h"
#include "app/base/page_setup.h"
#include "platform/common_controls.h"
#include "platform/storage.h"

#include <cstdint>

// The page setup a new note starts with; a note window's page-setup
// command makes the note's its new value.
extern PageSetup NotesPageSetup;

constexpr int32_t kNoteNameCapacity = 264;

struct NotesItem
{
    NotesItem* next;
    HWND window;
    HTREEITEM navigatorEntry;
    // Owned; textSize bytes, the last of them a terminating zero.
    uint8_t* text;
    uint32_t textSize;
    int32_t windowLeft;
    int32_t windowTop;
    int32_t windowWidth;
    int32_t windowHeight;
    PageSetup pageSetup;
    WCHAR name[kNoteNameCapacity];
    bool modified;
    bool isRtf;
    bool maximised;
};

// The private message a note's window answers by putting its control's
// current RTF into the note (when the note is modified).
constexpr UINT kNotesStoreTextMessage = 32825;

// Empties the list and registers the notes stream with the document file.
void InitNotesModule();

// A record with the defaults (not yet in the list); null when memory is
// exhausted.
NotesItem* NewNotesItem();
void AppendNotesItem(NotesItem* item);
// NewNotesItem with the name (cut at 263 characters), appended; null on failure.
NotesItem* AddNotesItem(WideView name);
// Unlinks the note, destroys its window and frees it; the list's change
// counts as a modification of the notes. A note not in the list is ignored.
void DeleteNotesItem(NotesItem* item);
// Destroys every note with its window; the list ends empty and unmodified.
void CloseAllNotes();
// Walks the list: restart goes back to the head; false past the tail.
bool NextNotesItem(bool restart, NotesItem*& item);
bool IsNotesWindow(HWND window);

bool HasNotes();
// True when any note, or the list itself (a deleted note), changed since
// the last load or committed save.
bool AreNotesModified();
// With true the list counts as changed; with false every note and the list
// count as saved.
void SetNotesModified(bool modified);
// Compared ignoring case.
bool NoteNameExists(WideView name);
// The new-note name, with " (n)" behind it for the first n not yet taken.
void MakeUniqueNoteName(WideSpan name);
// Brings the note's window forward, or has the framework make one.
void ShowNotesWindow(NotesItem* item);

// The stream's writer and reader as the document file calls them. The
// writer answers false when any write failed. The reader appends the notes
// it reads; false when the stream was cut, damaged or memory ran out (what
// was read whole stays).
bool WriteNotesStream(IStorage* storage);
bool ReadNotesStream(IStorage* storage, bool merge);
// The reader over the stream's bytes, for the stream and the fuzz target.
bool ReadNotesFromBytes(const uint8_t* bytes, size_t size);

// Where the old note record's bytes come from: the main stream's reader,
// positioned behind the record's header.
struct LegacyNoteSource
{
    void* context;
    uint32_t (*read)(void* context, uint8_t* out, uint32_t count);
};
// A u16 length L and L bytes of plain text, the last replaced by the
// terminator; L = 0 is no note. False when the note could not be kept or
// the record was cut.
bool ReadLegacyNote(const LegacyNoteSource& source);

// What the framework lends the notes until it lands: the rich-text window
// of a note and the navigator's entry for it. Without them no window is
// made and no entry added.
struct NotesFrameworkHooks
{
    HWND (*CreateRichTextWindow)
    (HWND mdiClient, int32_t mode, int32_t value, NotesItem* note, int32_t, int32_t);
    void (*InsertNavigatorTreeItem)(NotesItem* note);
};
void SetNotesFrameworkHooks(const NotesFrameworkHooks& hooks);
