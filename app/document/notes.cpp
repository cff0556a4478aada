/*
 * Keeps the document's notes in a singly linked list and moves them to and from a storage stream
 * of tagged records. InitNotesModule registers the stream handlers through which the document file
 * reaches the writer and the reader. WriteNotesStream walks the list and writes a begin record,
 * the fields and an end record for each note; NotesReader rebuilds a note from the same tags and
 * appends it only at its end record, so a cut stream adds no half-read note. Changes are kept in
 * each note's flag and, for removals, in g_listChanged. FreeNote releases a note's window, text
 * and record together.
 */
#include "app/document/notes.h"
#include "app/base/messages.h"

#include "app/base/code_page.h"
#include "app/base/storage_stream.h"
#include "app/base/string_compare.h"
#include "app/base/ui_strings.h"
#include "app/document/document_file.h"
#include "app/document/document_streams.h"
#include "app/document/document_windows.h"
#include "lang/document_ids.h"
#include "platform/user.h"
#include "support/memory.h"
#include "support/zip_archive.h"

#include <cstring>
#include <vector>

PageSetup NotesPageSetup = DefaultPageSetup(kPageSetupNotes);

namespace {

NotesItem* g_head = nullptr;
// The note NextNotesItem gives next, not the one it gave last, so a walk may delete the note it
// was just given. There is one cursor for all callers: a walk started inside another one moves the
// outer one too.
NotesItem* g_cursor = nullptr;
// A note taken out of the list is a change no note's flag can carry.
bool g_listChanged = false;
NotesFrameworkHooks g_framework = {};

constexpr const WCHAR* kStreamName = u"QuorvelNotes";
constexpr int32_t kMaxNameLength = kNoteNameCapacity - 1;
// A stream never inflates past this ratio (deflate's best case), so a
// declared text size beyond it cannot be filled by the bytes that follow.
constexpr uint64_t kMaxInflateRatio = 1032;

// These numbers are the stream's format and must keep their values. The writer does not use
// kTagAnsiName and kTagOldPageSetup; the reader still takes them. Other tags below 0x8000 that the
// reader does not know are passed over by their length.
enum : uint16_t
{
    kTagEndOfStream = 0,
    kTagBegin = 1,
    kTagAnsiName = 100,
    kTagName = 101,
    kTagTextSize = 110,
    kTagLeft = 120,
    kTagTop = 121,
    kTagWidth = 122,
    kTagHeight = 123,
    kTagMaximised = 130,
    kTagOldPageSetup = 135,
    kTagIsRtf = 140,
    kTagMarginLeft = 150,
    kTagMarginTop = 151,
    kTagMarginRight = 152,
    kTagMarginBottom = 153,
    kTagPageOption = 154,
    kTagPageOwner = 155,
    kTagTextBuffer = 160,
    kTagZippedText = 165,
    kTagPlainText = 170,
    kTagEnd = 999,
};
// Apply reads this record up to byte 23, so the size may not drop below 24.
constexpr uint32_t kOldPageSetupSize = 25;

// The window goes first: it was made with the note's pointer and may still use it while it is
// destroyed. IsWindow guards against a handle whose window is already gone. The reader counts on
// the reference being cleared, since its destructor may call this again on the same pointer.
void FreeNote(NotesItem*& item)
{
    if (!item) return;
    if (item->window && IsWindow(item->window)) DestroyWindow(item->window);
    Deallocate(item->text);
    Deallocate(item);
}

void AddNavigatorEntry(NotesItem* item)
{
    if (g_framework.InsertNavigatorTreeItem) g_framework.InsertNavigatorTreeItem(item);
}

// The stream writer's records: u16 tag, u32 length, the data.
struct NotesWriter
{
    StorageStream* stream;
    void Record(uint16_t tag, const void* data, uint32_t n)
    {
        // Tag and length are copied into six bytes one by one; a struct of the two would carry two
        // bytes of padding between them.
        uint8_t head[6];
        std::memcpy(head, &tag, 2);
        std::memcpy(head + 2, &n, 4);
        WriteStreamBytes(stream, head, 6);
        if (n > 0) WriteStreamBytes(stream, data, n);
    }
    template <typename T>
    void Value(uint16_t tag, T v)
    {
        Record(tag, &v, sizeof v);
    }
};

void WriteNote(NotesWriter& out, NotesItem* note)
{
    // The window puts its current text into the note first.
    if (note->window && IsWindow(note->window))
        SendMessageW(note->window, kNotesStoreTextMessage, 0, 0);
    out.Value<uint32_t>(kTagBegin, 1);
    const uint32_t nameLength = WideView(note->name).length();
    std::vector<WCHAR> name(note->name, note->name + nameLength);
    // The terminator is stored with the name, so a name of 4 characters gives a record of 10 bytes
    // and an empty one a record of 2.
    name.push_back(0);
    out.Record(kTagName, name.data(), static_cast<uint32_t>(name.size() * 2));
    out.Value<uint32_t>(kTagTextSize, note->textSize);
    out.Value<int32_t>(kTagLeft, note->windowLeft);
    out.Value<int32_t>(kTagTop, note->windowTop);
    out.Value<int32_t>(kTagWidth, note->windowWidth);
    out.Value<int32_t>(kTagHeight, note->windowHeight);
    out.Value<uint8_t>(kTagMaximised, note->maximised ? 1 : 0);
    out.Value<uint8_t>(kTagIsRtf, note->isRtf ? 1 : 0);
    out.Value<uint32_t>(kTagMarginLeft, note->pageSetup.left);
    out.Value<uint32_t>(kTagMarginTop, note->pageSetup.top);
    out.Value<uint32_t>(kTagMarginRight, note->pageSetup.right);
    out.Value<uint32_t>(kTagMarginBottom, note->pageSetup.bottom);
    out.Value<uint8_t>(kTagPageOption, note->pageSetup.option);
    out.Value<uint8_t>(kTagPageOwner, note->pageSetup.ownerKind);
    // Has to stand before the text record: the reader allocates the text on this tag and passes
    // over a text that finds no buffer.
    out.Value<uint32_t>(kTagTextBuffer, note->textSize);
    if (note->textSize > 0 && note->text) {
        // Room for data that does not shrink: 5,000 bytes of text get 5 + 5,000 + 12 = 5,017. The
        // sum is made in 64 bits so that a size near the 32-bit limit cannot wrap before the test
        // below.
        const uint64_t room = uint64_t{note->textSize} / 1000 + note->textSize + 12;
        uint8_t* packed = nullptr;
        DWORD size = static_cast<DWORD>(room);
        // Whichever of the three conditions fails, the text is written plain, so a failed packing
        // costs space and not the text.
        if (room <= 0x7FFFFFFF && Allocate(packed, static_cast<int32_t>(room)) &&
            Zip(packed, &size, note->text, note->textSize) == 0) {
            out.Record(kTagZippedText, packed, size);
        } else {
            out.Record(kTagPlainText, note->text, note->textSize);
        }
        Deallocate(packed);
    }
    out.Value<uint32_t>(kTagEnd, 1);
}

// The reader of the stream's bytes. Every length is checked against the
// bytes left before it is used; a field record with no note open is passed
// over; a note's text is always its buffer's size and ends with a zero.
class NotesReader
{
public:
    NotesReader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
    // Frees a note that was begun but had no end record; finished notes belong to the list by
    // then.
    ~NotesReader() { FreeNote(current_); }

    // False when the stream was cut, damaged or memory ran out.
    bool Read()
    {
        // Fewer than four bytes count as a stream without notes, not as damage. The four header
        // bytes are passed over without a look at their value.
        if (!Take(4)) return true;
        at_ += 4;
        for (;;) {
            if (!Take(2)) return Cut();
            uint16_t tag = 0;
            std::memcpy(&tag, bytes_ + at_, 2);
            at_ += 2;
            // Tested before the length is asked for, so a stream that stops right behind this tag
            // is still complete.
            if (tag == kTagEndOfStream) break;
            if (tag >= 0x8000) {
                ShowDocumentError(IDS_MESSAGE_2955);
                complete_ = false;
                break;
            }
            if (!Take(4)) return Cut();
            uint32_t n = 0;
            std::memcpy(&n, bytes_ + at_, 4);
            at_ += 4;
            // The stored length of this record is not used; 25 bytes are taken whatever it says,
            // and the check below still applies to them.
            if (tag == kTagOldPageSetup) n = kOldPageSetupSize;
            if (!Take(n)) return Cut();
            const uint8_t* data = bytes_ + at_;
            at_ += n;
            // Apply answers false only when memory ran out; other trouble clears complete_ and
            // lets the reading go on with the next record.
            if (!Apply(tag, data, n)) break;
        }
        if (outOfMemory_) ShowDocumentError(kNotesNotReadMessage);
        return complete_;
    }

private:
    // at_ moves only by amounts this has agreed to, so it stays at or below size_ and the
    // subtraction cannot wrap.
    bool Take(uint64_t n) const { return n <= size_ - at_; }
    bool Cut()
    {
        complete_ = false;
        return false;
    }
    // Copies a record into the start of its field; longer is skipped whole.
    template <typename T>
    static void Fill(T& field, const uint8_t* data, uint32_t n)
    {
        // A shorter record replaces just the first bytes: two bytes for an int32 field change its
        // low half and leave the high half as it was.
        if (n <= sizeof field) std::memcpy(&field, data, n);
    }
    // False when the reading stops.
    bool Apply(uint16_t tag, const uint8_t* data, uint32_t n)
    {
        if (tag == kTagBegin) {
            // A note not closed by its end record is not added.
            FreeNote(current_);
            current_ = NewNotesItem();
            if (!current_) return OutOfMemory();
            // NewNotesItem sets the flag; left so, opening a document would make it count as
            // modified.
            current_->modified = false;
            return true;
        }
        NotesItem* note = current_;
        if (!note) return true;
        switch (tag) {
        case kTagAnsiName:
            if (n <= kNoteNameCapacity) {
                // One byte longer than the longest record taken and zeroed, so a name of 264 bytes
                // without a terminator still ends.
                char ansi[kNoteNameCapacity + 1] = {};
                std::memcpy(ansi, data, n);
                std::memset(note->name, 0, sizeof note->name);
                AnsiToWide(AnsiView(ansi), WideSpan(note->name, kMaxNameLength + 1));
                note->name[kMaxNameLength] = 0;
            }
            return true;
        case kTagName:
            if (n <= sizeof note->name) {
                std::memset(note->name, 0, sizeof note->name);
                std::memcpy(note->name, data, n);
                note->name[kMaxNameLength] = 0;
            }
            return true;
        case kTagTextSize:
            // Once the buffer exists its size is the text's size.
            if (!note->text) Fill(note->textSize, data, n);
            return true;
        case kTagLeft: Fill(note->windowLeft, data, n); return true;
        case kTagTop: Fill(note->windowTop, data, n); return true;
        case kTagWidth: Fill(note->windowWidth, data, n); return true;
        case kTagHeight: Fill(note->windowHeight, data, n); return true;
        case kTagMaximised: FillFlag(note->maximised, data, n); return true;
        case kTagIsRtf: FillFlag(note->isRtf, data, n); return true;
        case kTagOldPageSetup:
            std::memcpy(&note->pageSetup.left, data, 4);
            std::memcpy(&note->pageSetup.top, data + 4, 4);
            std::memcpy(&note->pageSetup.right, data + 8, 4);
            std::memcpy(&note->pageSetup.bottom, data + 12, 4);
            note->pageSetup.option = data[16];
            note->pageSetup.ownerKind = data[23];
            return true;
        case kTagMarginLeft: Fill(note->pageSetup.left, data, n); return true;
        case kTagMarginTop: Fill(note->pageSetup.top, data, n); return true;
        case kTagMarginRight: Fill(note->pageSetup.right, data, n); return true;
        case kTagMarginBottom: Fill(note->pageSetup.bottom, data, n); return true;
        case kTagPageOption: Fill(note->pageSetup.option, data, n); return true;
        case kTagPageOwner: Fill(note->pageSetup.ownerKind, data, n); return true;
        case kTagTextBuffer: return AllocateText(note, data, n);
        case kTagZippedText: {
            // Reached when the declared size was 0 or refused; AllocateText has already marked the
            // refused one as incomplete.
            if (!note->text) return true;
            // Goes in as the room in the buffer. What comes back in it is not used: textSize stays
            // the buffer's size.
            DWORD size = note->textSize;
            if (UnZip(note->text, &size, data, n) != 0) {
                // The note stays, without the text that cannot be had.
                Deallocate(note->text);
                note->textSize = 0;
                complete_ = false;
                return true;
            }
            // textSize is at least 1 here, since AllocateText makes no buffer for size 0.
            note->text[note->textSize - 1] = 0;
            return true;
        }
        case kTagPlainText:
            if (note->text && n <= note->textSize) {
                std::memcpy(note->text, data, n);
                note->text[note->textSize - 1] = 0;
            }
            return true;
        case kTagEnd:
            // A size record without a text behind it must not leave a size that promises bytes.
            if (!note->text) note->textSize = 0;
            AppendNotesItem(note);
            // The list owns the note from here on; kept in current_, it would be freed by the next
            // begin record or the destructor.
            current_ = nullptr;
            AddNavigatorEntry(note);
            return true;
        default: return true;
        }
    }
    static void FillFlag(bool& flag, const uint8_t* data, uint32_t n)
    {
        if (n == 1) flag = data[0] != 0;
    }
    bool AllocateText(NotesItem* note, const uint8_t* data, uint32_t n)
    {
        if (n > 4) return true;
        uint32_t size = 0;
        std::memcpy(&size, data, n);
        // A second buffer record in the same note replaces the first buffer together with any text
        // in it.
        Deallocate(note->text);
        note->textSize = 0;
        if (size == 0) return true;
        // No text of this size can follow in the bytes left.
        if (size > 0x7FFFFFFF || size > (uint64_t{size_ - at_} + 1) * kMaxInflateRatio) {
            // With 10 bytes left the limit is 11 * 1032 = 11,352. A larger size costs the note its
            // text and marks the read incomplete, but does not end it.
            complete_ = false;
            return true;
        }
        if (!Allocate(note->text, static_cast<int32_t>(size))) {
            // Frees what `note` points to as well, so nothing may touch `note` after this.
            FreeNote(current_);
            return OutOfMemory();
        }
        std::memset(note->text, 0, size);
        note->textSize = size;
        return true;
    }
    bool OutOfMemory()
    {
        outOfMemory_ = true;
        complete_ = false;
        return false;
    }

    const uint8_t* bytes_;
    size_t size_;
    size_t at_ = 0;
    NotesItem* current_ = nullptr;
    bool complete_ = true;
    bool outOfMemory_ = false;
};

void MarkNotesSaved()
{
    SetNotesModified(false);
}

} // namespace

void InitNotesModule()
{
    // The list is dropped here, not freed; CloseAllNotes is the call that empties a filled one.
    g_head = nullptr;
    g_cursor = nullptr;
    g_listChanged = false;
    SetDocumentStreamHandlers(DocumentStream::Notes,
                              {WriteNotesStream, ReadNotesStream, MarkNotesSaved});
}

NotesItem* NewNotesItem()
{
    NotesItem* item = nullptr;
    if (!Allocate(item, static_cast<int32_t>(sizeof(NotesItem)))) return nullptr;
    std::memset(item, 0, sizeof(NotesItem));
    item->windowLeft = 100;
    item->windowTop = 32;
    item->windowWidth = 480;
    item->windowHeight = 400;
    item->pageSetup = NotesPageSetup;
    // A note made by the user counts as a change until a save; both readers clear the flag again.
    item->modified = true;
    item->isRtf = true;
    return item;
}

void AppendNotesItem(NotesItem* item)
{
    if (!item) return;
    item->next = nullptr;
    // Walking the links instead of the notes makes the empty list no special case: the loop then
    // stops at g_head itself.
    NotesItem** link = &g_head;
    while (*link)
        link = &(*link)->next;
    *link = item;
}

NotesItem* AddNotesItem(WideView name)
{
    NotesItem* item = NewNotesItem();
    if (!item) return nullptr;
    CopyString(WideSpan(item->name, kMaxNameLength + 1), name);
    AppendNotesItem(item);
    return item;
}

void DeleteNotesItem(NotesItem* item)
{
    if (!item) return;
    for (NotesItem** link = &g_head; *link; link = &(*link)->next) {
        if (*link != item) continue;
        *link = item->next;
        // Must come before FreeNote, both to read item->next and to keep a running walk off freed
        // memory.
        if (g_cursor == item) g_cursor = item->next;
        FreeNote(item);
        g_listChanged = true;
        return;
    }
}

void CloseAllNotes()
{
    while (g_head) {
        NotesItem* item = g_head;
        // Unlinked before it is freed, so code that runs while its window is destroyed no longer
        // finds the note in the list.
        g_head = item->next;
        FreeNote(item);
    }
    g_cursor = nullptr;
    g_listChanged = false;
}

bool NextNotesItem(bool restart, NotesItem*& item)
{
    if (restart) g_cursor = g_head;
    if (!g_cursor) return false;
    item = g_cursor;
    g_cursor = g_cursor->next;
    return true;
}

bool IsNotesWindow(HWND window)
{
    // A note without a window holds null, so a null argument must be kept from matching it.
    for (NotesItem* note = g_head; note; note = note->next)
        if (window && note->window == window) return true;
    return false;
}

bool HasNotes()
{
    return g_head != nullptr;
}

bool AreNotesModified()
{
    if (g_listChanged) return true;
    for (NotesItem* note = g_head; note; note = note->next)
        if (note->modified) return true;
    return false;
}

void SetNotesModified(bool modified)
{
    // With true the notes' own flags stay as they are; the list's flag alone is enough for
    // AreNotesModified.
    g_listChanged = modified;
    if (modified) return;
    for (NotesItem* note = g_head; note; note = note->next)
        note->modified = false;
}

bool NoteNameExists(WideView name)
{
    for (NotesItem* note = g_head; note; note = note->next)
        if (StringsEqualNoCase(WideView(note->name), name)) return true;
    return false;
}

void MakeUniqueNoteName(WideSpan name)
{
    // Kept apart from `name`, so each try puts its number behind the bare name: with "Note" and
    // "Note (1)" taken the result is "Note (2)", not "Note (1) (2)".
    WCHAR base[kNoteNameCapacity] = {};
    LoadUiString(IDS_NEW_NOTE_NAME, WideSpan(base));
    CopyString(name, WideView(base));
    for (int32_t n = 1; NoteNameExists(WideView(name)); ++n) {
        WCHAR number[16] = {};
        FormatWithInt(WideSpan(number), WideView(u" (%i)"), n);
        ConcatStrings(name, WideView(base), WideView(number));
    }
}

void ShowNotesWindow(NotesItem* item)
{
    if (!item) return;
    if (item->window && IsWindow(item->window)) {
        if (IsIconic(item->window)) ShowWindow(item->window, SW_SHOWNORMAL);
        BringWindowToTop(item->window);
        SetFocus(item->window);
        return;
    }
    // Drops a handle whose window is gone, so that the note has none if no hook is set to make a
    // new one.
    item->window = nullptr;
    if (g_framework.CreateRichTextWindow)
        item->window = g_framework.CreateRichTextWindow(GetDocumentMdiClient(), 0, 212, item, 0, 0);
}

bool WriteNotesStream(IStorage* storage)
{
    StorageStream* stream = CreateStorageStream(storage, kStreamName, false);
    if (!stream) return false;
    NotesWriter out{stream};
    const uint32_t header = 1;
    WriteStreamBytes(stream, &header, 4);
    for (NotesItem* note = g_head; note; note = note->next)
        WriteNote(out, note);
    out.Value<uint32_t>(kTagEndOfStream, 1);
    return CloseStorageStream(stream);
}

bool ReadNotesFromBytes(const uint8_t* bytes, size_t size)
{
    NotesReader reader(bytes, size);
    return reader.Read();
}

bool ReadNotesStream(IStorage* storage, bool)
{
    StorageStream* stream = OpenStorageStream(storage, kStreamName, false);
    // A document without this stream simply has no notes.
    if (!stream) return true;
    std::vector<uint8_t> bytes;
    uint8_t chunk[1 << 16];
    for (uint32_t got; (got = ReadStreamBytes(stream, chunk, sizeof chunk)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + got);
    // Asked before the close, which ends the use of the stream.
    const bool whole = !StorageStreamFailed(stream);
    CloseStorageStream(stream);
    // The parsing stands left of the && so that the bytes that did arrive are read even after a
    // failed stream.
    return ReadNotesFromBytes(bytes.data(), bytes.size()) && whole;
}

bool ReadLegacyNote(const LegacyNoteSource& source)
{
    uint8_t head[2] = {};
    if (source.read(source.context, head, 2) != 2) return false;
    // Low byte first: 5 and 1 give 5 + 256 = 261.
    const uint32_t length = head[0] | (uint32_t{head[1]} << 8);
    if (length == 0) return true;
    WCHAR name[kNoteNameCapacity] = {};
    LoadUiString(IDS_OLD_NOTE_NAME, WideSpan(name));
    NotesItem* note = AddNotesItem(WideView(name));
    if (!note) return false;
    note->modified = false;
    note->isRtf = false;
    note->windowLeft = 50;
    note->windowTop = 32;
    note->windowWidth = 480;
    note->windowHeight = 400;
    // The last byte stored is where the terminator goes.
    if (Allocate(note->text, static_cast<int32_t>(length + 1))) {
        std::memset(note->text, 0, length + 1);
        if (source.read(source.context, note->text, length) == length) {
            note->text[length - 1] = 0;
            // For a length of 5, bytes 0 to 4 are read, byte 4 is overwritten with zero and byte 5
            // is zero from the memset; the size is 6.
            note->textSize = length + 1;
            AddNavigatorEntry(note);
            return true;
        }
    }
    // Unlinked by hand because DeleteNotesItem would set g_listChanged and so make a document that
    // was only read count as modified.
    for (NotesItem** link = &g_head; *link; link = &(*link)->next) {
        if (*link != note) continue;
        *link = note->next;
        break;
    }
    FreeNote(note);
    return false;
}

void SetNotesFrameworkHooks(const NotesFrameworkHooks& hooks)
{
    g_framework = hooks;
}
