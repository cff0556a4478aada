/*
 * Writes the option snapshots of recent commands to a document stream as tagged records and reads
 * them back. Writing fetches each slot's snapshot into one working buffer and emits command,
 * title, the fields of the sections in use and an end record. Reading rebuilds a snapshot in such
 * a buffer field by field and hands it over at the end record. Both directions take tags, offsets
 * and widths from the same procedure option table, so a change to that table changes the stream.
 */
#include "app/document/saved_selections.h"

#include "app/base/storage_stream.h"
#include "app/document/document_streams.h"
#include "app/document/procedure_options.h"
#include "app/document/recent_commands.h"
#include "support/memory.h"

#include <algorithm>
#include <cstring>

namespace {

// Run's switch takes the framing tags before any option lookup, so a procedure option given one of
// these numbers would never be read as a field.
constexpr uint16_t kTagFormat = 1;
constexpr uint16_t kTagCommand = 100;
constexpr uint16_t kTagTitle = 110;
constexpr uint16_t kTagSnapshotEnd = 9990;
constexpr uint16_t kTagEnd = 9999;
// Older files name the text after section 1's list of 24 texts 1145.
constexpr uint16_t kTagOlderListText = 1145;
constexpr uint16_t kTagListText = 1144;
constexpr uint32_t kFormat = 1;
constexpr uint32_t kHeaderBytes = 4;
// The widest text field: 264 units.
constexpr uint32_t kTextBufferUnits = 264;

const WCHAR* StreamName()
{
    return DocumentStreamName(DocumentStream::SavedSelections);
}

// Writer and reader both branch on this, so a type moved between text and raw bytes changes how
// its records are stored and read alike.
bool IsCharacterText(OptionType type)
{
    return type == OptionType::Text || type == OptionType::ShortText;
}

class SelectionWriter
{
public:
    explicit SelectionWriter(StorageStream* stream) : stream_(stream) {}

    void WriteSelectionBytes(const void* bytes, uint32_t count)
    {
        // One short write clears ok_ for good, and nothing sets it again; a zero count makes no
        // call at all.
        if (count > 0 && WriteStreamBytes(stream_, bytes, count) != count) ok_ = false;
    }
    void WriteSelectionRecord(uint16_t tag, const uint8_t* data, uint16_t n)
    {
        // Length comes before tag, low byte first: a word under tag 100 starts 04 00 64 00.
        const uint8_t header[kHeaderBytes] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                                              static_cast<uint8_t>(tag),
                                              static_cast<uint8_t>(tag >> 8)};
        WriteSelectionBytes(header, kHeaderBytes);
        WriteSelectionBytes(data, n);
    }
    void WriteSelectionWord(uint16_t tag, uint32_t value)
    {
        const uint8_t data[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                 static_cast<uint8_t>(value >> 16),
                                 static_cast<uint8_t>(value >> 24)};
        WriteSelectionRecord(tag, data, 4);
    }
    // A text as its characters and a terminator; an empty text writes
    // nothing. The record's units are little-endian already.
    void WriteSelectionText(uint16_t tag, const uint8_t* field, uint32_t units)
    {
        uint32_t length = 0;
        // Stopping one unit short of the capacity leaves room for the terminator even when the
        // field has none. "AB" gives length 2 and a record of 6 bytes, the last two coming from
        // the zeroed buffer.
        while (length + 1 < units && (field[2 * length] | field[2 * length + 1]) != 0)
            ++length;
        if (length == 0) return;
        uint8_t buffer[2 * kTextBufferUnits] = {};
        std::memcpy(buffer, field, 2 * length);
        WriteSelectionRecord(tag, buffer, static_cast<uint16_t>(2 * (length + 1)));
    }
    // The fields of one snapshot in ascending tag order, the sections not in
    // use left out.
    void WriteSnapshotFields(const uint8_t* record)
    {
        for (uint32_t i = 0; i < StoredProcedureOptionCount(); ++i) {
            const ProcedureOptionField& field = StoredProcedureOptionAt(i);
            if (!ProcedureOptionSectionInUse(record, field.section)) continue;
            if (IsCharacterText(field.type))
                WriteSelectionText(field.tag, record + field.offset, field.width / 2u);
            else
                WriteSelectionRecord(field.tag, record + field.offset, field.width);
        }
    }
    bool ok() const { return ok_; }

private:
    StorageStream* stream_;
    bool ok_ = true;
};

class SelectionReader : public StreamRecordReader
{
public:
    SelectionReader(StorageStream* stream, uint8_t* working) : StreamRecordReader(stream), working_(working) {}

    uint32_t ReadSelectionWord()
    {
        uint8_t data[4] = {};
        ReadRecordBytes(data, 4);
        // The top byte is widened before its shift, since 128 or more shifted by 24 would not fit
        // a signed int.
        return static_cast<uint32_t>(data[0] | data[1] << 8 | data[2] << 16) |
               static_cast<uint32_t>(data[3]) << 24;
    }
    // The field's first bytes; a shorter record leaves the others at their
    // reset values.
    void ReadSelectionField(const ProcedureOptionField& field)
    {
        ReadRecordBytes(working_ + field.offset, field.width);
    }
    // Every character the field can hold, up to the terminator or the
    // field's capacity less its terminator.
    void ReadSelectionText(const ProcedureOptionField& field)
    {
        uint8_t bytes[2 * kTextBufferUnits] = {};
        ReadRecordBytes(bytes, field.width);
        WCHAR text[kTextBufferUnits] = {};
        // The view spans the field's full capacity while only the units present are filled. A
        // 7-byte record for a 20-byte field fills 3 of 10 units and the rest stay zero.
        const uint32_t units = field.width / 2u;
        // Only whole units: an odd last byte is no character.
        const uint32_t whole = std::min(length_, static_cast<uint32_t>(field.width)) / 2u;
        for (uint32_t i = 0; i < whole; ++i)
            text[i] = static_cast<WCHAR>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        SetOptionText(working_, field.tag, WideView(text, units));
    }

    void Run()
    {
        ResetProcedureOptions(working_);
        int32_t command = 0;
        int32_t title = 0;
        while (ReadRecordHeader()) {
            switch (tag_) {
            case kTagFormat: SkipRecordBytes(length_); break;
            case kTagCommand:
                // Sections not in use and empty texts have no records, so without this reset a
                // snapshot would inherit those fields from the one before it.
                ResetProcedureOptions(working_);
                command = static_cast<int32_t>(ReadSelectionWord());
                break;
            case kTagTitle: title = static_cast<int32_t>(ReadSelectionWord()); break;
            case kTagSnapshotEnd:
                SkipRecordBytes(length_);
                // A snapshot counts only with its own command record.
                if (command != 0) ReplaceRecentCommandSnapshot(command, title, working_);
                // Zero means no command is pending, so a second end record without a new command
                // record adds nothing. A snapshot cut off before its end record is never handed
                // over.
                command = 0;
                break;
            case kTagEnd: SkipRecordBytes(length_); return;
            default: ReadFieldRecord(); break;
            }
        }
    }

private:
    void ReadFieldRecord()
    {
        // The older tag is mapped before the lookup, so both numbers fill the same field. A tag
        // the table does not know is skipped by its length and reading goes on.
        const ProcedureOptionField* field =
            FindProcedureOption(tag_ == kTagOlderListText ? kTagListText : tag_);
        if (!field)
            SkipRecordBytes(length_);
        else if (IsCharacterText(field->type))
            ReadSelectionText(*field);
        else
            ReadSelectionField(*field);
    }

    // Borrowed from ReadSavedSelections, which frees it after Run returns.
    uint8_t* working_;
};

} // namespace

bool WriteSavedSelections(IStorage* storage)
{
    StorageStream* stream = CreateStorageStream(storage, StreamName(), true);
    if (!stream) return false;
    uint8_t* working = nullptr;
    if (!Allocate(working, static_cast<int32_t>(kProcedureOptionsSize))) {
        CloseStorageStream(stream);
        return false;
    }
    SelectionWriter out(stream);
    out.WriteSelectionWord(kTagFormat, kFormat);
    // A failed write ends the loop early, and a slot that yields no snapshot is passed over
    // without a record.
    for (uint32_t i = 0; i < kRecentCommandSlots && out.ok(); ++i) {
        int32_t command = 0;
        int32_t title = 0;
        if (!GetRecentCommandSnapshot(i, command, title, working)) continue;
        out.WriteSelectionWord(kTagCommand, static_cast<uint32_t>(command));
        out.WriteSelectionWord(kTagTitle, static_cast<uint32_t>(title));
        out.WriteSnapshotFields(working);
        out.WriteSelectionWord(kTagSnapshotEnd, 0);
    }
    out.WriteSelectionWord(kTagEnd, 0);
    Deallocate(working);
    // The stream remembers a failed write: the save then fails whole.
    const bool closed = CloseStorageStream(stream);
    // The stream is closed whatever ok() says; success needs both a good close and no short write.
    return closed && out.ok();
}

bool ReadSavedSelections(IStorage* storage, bool /*merge*/)
{
    StorageStream* stream = OpenStorageStream(storage, StreamName(), true);
    // A stream that does not open counts as nothing to read, not as a failed load.
    if (!stream) return true;
    uint8_t* working = nullptr;
    if (!Allocate(working, static_cast<int32_t>(kProcedureOptionsSize))) {
        CloseStorageStream(stream);
        return false;
    }
    SelectionReader in(stream, working);
    in.Run();
    // The failure state has to be asked for before the stream is closed. Snapshots completed
    // before the damage have already been handed over and are not taken back when this returns
    // false.
    const bool damaged = StorageStreamFailed(stream);
    Deallocate(working);
    CloseStorageStream(stream);
    return !damaged;
}
