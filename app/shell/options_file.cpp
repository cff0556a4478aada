/*
 * Turns the program's settings into one options file and back. The file is a short header followed
 * by tagged records and closed by an end record. Saving walks the option catalogue and lets
 * WriteRecord lay out each row by its form; loading walks the bytes and has ApplyRecord look the
 * tag up in the same catalogue and fill the row's field, with the parts of colour schemes taken
 * out first. A record that is unknown or has an unfitting length is passed over, but a break in
 * the chain of records makes the whole file damaged. The load then moves that file aside and
 * leaves a notice in g_damage, which stays until ReportDamagedOptionsFile shows it or another load
 * begins.
 */
#include "app/shell/options_file.h"

#include "app/base/code_page.h"
#include "app/base/date_time.h"
#include "app/base/dialog_keyboard.h"
#include "app/base/file_layer.h"
#include "app/base/fonts.h"
#include "app/base/number_format.h"
#include "app/base/page_setup.h"
#include "app/base/program_folders.h"
#include "app/base/program_version.h"
#include "app/base/sorting.h"
#include "app/base/temp_paths.h"
#include "app/base/ui_strings.h"
#include "app/document/recent_commands.h"
#include "app/graphs/colour_schemes.h"
#include "app/shell/application_record.h"
#include "app/shell/frame_window.h"
#include "app/shell/history_lists.h"
#include "app/shell/old_style_table.h"
#include "app/shell/option_defaults.h"
#include "app/shell/options_catalogue.h"
#include "app/shell/colours.h"
#include "app/shell/user_settings.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/shell_ids.h"
#include "platform/dialog.h"
#include "platform/files.h"

#include <algorithm>
#include <cstring>

namespace {

// A record header is a u16 data length followed by a u16 tag; the length does not count these four
// bytes. The file header is a u16 signature and a u16 format number.
constexpr uint32_t kRecordHeaderSize = 4;
constexpr uint32_t kFileHeaderSize = 4;
// Eleven 32-bit fields: length, flags, show command, and the eight coordinates of two points and a
// rectangle, 11 * 4 = 44.
constexpr uint32_t kStoredPlacementSize = 44;
// Four 32-bit margins, the option byte, then 4 + 2 + 1 + 1 further bytes that the loader does not
// read: 16 + 1 + 8 = 25.
constexpr uint32_t kPageSetupRecordSize = 25;
constexpr uint32_t kRecentCommandRecordSize = 8;
// A numbered text: its u32 value, then the characters.
constexpr uint32_t kNumberPrefixSize = 4;
// The texts of the history lists and of the older 8-bit records.
constexpr uint32_t kEntryTextCapacity = 260;
// These limits count the terminator: ReadAnsiText keeps one byte less, so 260 characters of a text
// and 80 of a scheme name.
constexpr uint32_t kAnsiTextLimit = 261;
constexpr uint32_t kOldSchemeNameLimit = 81;
// A real options file is a few dozen kilobytes; anything read past this is
// not one, and the read stops there (which leaves the file damaged).
constexpr uint32_t kOptionsFileReadLimit = 16u << 20;
// The saver hands the file layer its bytes in pieces of this size.
constexpr uint32_t kWritePiece = 4096;
constexpr CursorKind kHourglassCursor = 2;

constexpr uint16_t kTagSchemeStart = 7020;
constexpr uint16_t kTagSchemeName = 7024;
constexpr uint16_t kTagOldSchemeName = 7025;
constexpr uint16_t kTagOldSchemeStyle = 7026;
constexpr uint16_t kTagSchemeStyle = 7027;
constexpr uint16_t kTagSchemeEnd = 7299;
// The id of a history list is added to these bases, so tag 4305 belongs to list 5 and the older
// tag 4205 to the same list.
constexpr uint16_t kTagHistoryBase = 4300;
constexpr uint16_t kTagOldHistoryBase = 4200;
constexpr uint16_t kTagRecentCommand = 5500;

// The damage the last load found, until it is told.
struct DamageNotice {
    bool Pending;
    // Full path under which the damaged file can be found now: the aside copy, or the original
    // path if the move failed. Meaningful only while Pending is set.
    WCHAR KeptAs[kPathCapacity + 1];
};
DamageNotice g_damage = {};

// The load's state across records: the colour scheme being read and how
// many entries each history list took.
struct LoadState {
    // Set between a scheme's start and end records. While it is clear, name, style and end records
    // have no scheme to go to and are ignored.
    bool SchemeOpen;
    ColourSchemeEntry Scheme;
    // Indexed directly by list id, hence the extra element. It counts what this load added, not
    // what the list held before.
    uint32_t HistoryEntries[kLastSavedHistoryList + 1];
};

// --- Little-endian fields -------------------------------------------------

uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Fields are put together byte by byte because a record may start at any offset; after a 25-byte
// page setup the following ones lie at odd addresses. Each byte is widened to unsigned before its
// shift, so that a top byte of 0x80 or more does not run into the sign bit of int.
uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }
double GetF64(const uint8_t* p)
{
    // The low half comes first, as ByteWriter::F64 writes it. The bits go into the double through
    // memcpy, since reading them through a cast pointer would break the aliasing rules.
    const uint64_t bits = GetU32(p) | (static_cast<uint64_t>(GetU32(p + 4)) << 32);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Appends little-endian fields to a vector it does not own, so the vector must outlive the writer.
// Its field order must stay matched to the Get functions and to ApplyRecord.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}
    void U8(uint8_t v) { out_.push_back(v); }
    void U16(uint16_t v)
    {
        out_.push_back(static_cast<uint8_t>(v));
        out_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void F64(double value)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        U32(static_cast<uint32_t>(bits));
        U32(static_cast<uint32_t>(bits >> 32));
    }
    void Bytes(const uint8_t* data, uint32_t count) { out_.insert(out_.end(), data, data + count); }
    // The length goes before the tag and is kept in 16 bits, so the data of one record must not
    // exceed 65535 bytes. The caller must then append exactly that many bytes, or the loader takes
    // the next header from the wrong place.
    void Header(uint16_t tag, uint32_t length)
    {
        U16(static_cast<uint16_t>(length));
        U16(tag);
    }
    void Chars(const WCHAR* text, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i) U16(text[i]);
    }

private:
    std::vector<uint8_t>& out_;
};

// --- Record readers ---------------------------------------------------------

// UTF-16 record data into a text array of `units`: a record of more units
// than the array is skipped; one that fills it is cut to leave room for the
// terminator. False when skipped.
bool ReadText(const uint8_t* data, uint32_t length, WCHAR* text, uint32_t units)
{
    // With an array of 4 units, a record of 10 bytes is refused, while one of 8 bytes gives three
    // characters and the terminator. An empty record is accepted and makes the text empty, so a
    // text the user cleared stays cleared after a load.
    if (units == 0 || length > 2 * units) return false;
    const uint32_t n = std::min(length / 2, units - 1);
    for (uint32_t i = 0; i < n; ++i) text[i] = GetU16(data + 2 * i);
    text[n] = 0;
    return true;
}

// 8-bit text of the system code page into a text array: at most 261 bytes,
// cut to 260 characters; an empty one leaves the text alone. False when
// nothing was taken.
bool ReadAnsiText(const uint8_t* data, uint32_t length, uint32_t limit, WCHAR* text, uint32_t units)
{
    if (length > limit || units == 0) return false;
    char ansi[kAnsiTextLimit + 1] = {};
    const uint32_t n = std::min(length, limit - 1);
    std::memcpy(ansi, data, n);
    // The buffer starts zeroed and is one byte longer than the largest limit, so this always finds
    // an end. The text stops at its first zero byte, and a terminator stored in the record does no
    // harm.
    const uint32_t used = static_cast<uint32_t>(std::strlen(ansi));
    if (used == 0) return false;
    AnsiToWide(AnsiView(ansi, used + 1), WideSpan(text, units));
    // Guarantees an end even if the converted text filled the whole array.
    text[units - 1] = 0;
    return true;
}

// Takes the values as they stand, without checking them against the present screens. The caller
// has already made sure that 44 bytes are there.
void ReadPlacement(const uint8_t* p, WINDOWPLACEMENT& placement)
{
    placement.length = GetU32(p);
    placement.flags = GetU32(p + 4);
    placement.showCmd = GetU32(p + 8);
    placement.ptMinPosition.x = GetI32(p + 12);
    placement.ptMinPosition.y = GetI32(p + 16);
    placement.ptMaxPosition.x = GetI32(p + 20);
    placement.ptMaxPosition.y = GetI32(p + 24);
    placement.rcNormalPosition.left = GetI32(p + 28);
    placement.rcNormalPosition.top = GetI32(p + 32);
    placement.rcNormalPosition.right = GetI32(p + 36);
    placement.rcNormalPosition.bottom = GetI32(p + 40);
}

// The order must mirror ReadPlacement: three unsigned fields, then the minimised point, the
// maximised point and the normal rectangle.
void WritePlacement(ByteWriter& out, const WINDOWPLACEMENT& placement)
{
    out.U32(placement.length);
    out.U32(placement.flags);
    out.U32(placement.showCmd);
    const int32_t values[8] = {placement.ptMinPosition.x,       placement.ptMinPosition.y,
                               placement.ptMaxPosition.x,       placement.ptMaxPosition.y,
                               placement.rcNormalPosition.left, placement.rcNormalPosition.top,
                               placement.rcNormalPosition.right, placement.rcNormalPosition.bottom};
    for (int32_t v : values) out.U32(static_cast<uint32_t>(v));
}

// A font as the screen makes it.
void ReadScreenFont(const uint8_t* data, LOGFONTW& field)
{
    uint8_t bytes[kStoredFontSize];
    std::memcpy(bytes, data, kStoredFontSize);
    StoredFont stored;
    ReadStoredFont(bytes, stored);
    StoredFontToLogFont(stored, field);
}

// A font read from a file is taken through the description the program
// makes fonts from, so that a face the system lacks or an empty one comes
// back as a font that can be made.
void ReadFont(const uint8_t* data, StoredFont& field)
{
    LOGFONTW logFont{};
    ReadScreenFont(data, logFont);
    LogFontToStoredFont(logFont, field);
}

// Reads the older 8-bit layout, then goes through a LOGFONTW to the current description just as
// ReadFont does, so both kinds of record give fields of the same form.
void ReadOldFont(const uint8_t* data, StoredFont& field)
{
    uint8_t bytes[kAnsiStoredFontSize];
    std::memcpy(bytes, data, kAnsiStoredFontSize);
    AnsiStoredFont stored;
    ReadAnsiStoredFont(bytes, stored);
    LOGFONTW logFont{};
    AnsiStoredFontToLogFont(stored, logFont);
    LogFontToStoredFont(logFont, field);
}

// Brings a loaded number into the limits of its row. With limits 1 to 5, a 9 becomes 1 in a ToMin
// row and 5 in a row that clamps, while a 0 becomes 1 in both. An Any row takes every value.
int32_t KeepInRange(const OptionRecord& row, int32_t value)
{
    if (row.Range == OptionRange::Any || (value >= row.Min && value <= row.Max)) return value;
    if (row.Range == OptionRange::ToMin) return row.Min;
    return value < row.Min ? row.Min : row.Max;
}

// Count elements of one width from the data into the field.
void ReadValues(const OptionRecord& row, const uint8_t* data)
{
    // The caller has checked that the data hold exactly Count elements of the form's width and
    // that Field is not null; nothing is checked again here.
    uint8_t* field = static_cast<uint8_t*>(row.Field);
    for (uint32_t i = 0; i < row.Count; ++i) {
        switch (row.Form) {
        case OptionForm::Byte: {
            const uint8_t v = data[i];
            // The limits of a row apply only to a single value. Elements of an array are stored as
            // they come.
            field[i] = row.Count == 1 ? static_cast<uint8_t>(KeepInRange(row, v)) : v;
            break;
        }
        case OptionForm::Bool:
            // Compared with zero rather than copied, because a bool object may hold no byte other
            // than 0 or 1.
            static_cast<bool*>(row.Field)[i] = data[i] != 0;
            break;
        case OptionForm::Int16: {
            const uint16_t v = GetU16(data + 2 * i);
            // The sign is extended before the range check, so 0xFFFF is judged as -1 and not as
            // 65535.
            const uint16_t kept =
                row.Count == 1 ? static_cast<uint16_t>(KeepInRange(row, static_cast<int16_t>(v))) : v;
            std::memcpy(field + 2 * i, &kept, 2);
            break;
        }
        case OptionForm::Char16:
            static_cast<WCHAR*>(row.Field)[i] = GetU16(data + 2 * i);
            break;
        case OptionForm::Int32:
        case OptionForm::Colour: {
            const uint32_t v = GetU32(data + 4 * i);
            // A colour shares the four-byte path but is never brought into a range, even when it
            // is a single value.
            const uint32_t kept =
                row.Count == 1 && row.Form == OptionForm::Int32
                    ? static_cast<uint32_t>(KeepInRange(row, static_cast<int32_t>(v)))
                    : v;
            std::memcpy(field + 4 * i, &kept, 4);
            break;
        }
        case OptionForm::Real:
            static_cast<double*>(row.Field)[i] = GetF64(data + 8 * i);
            break;
        default:
            return;
        }
    }
}

// The counterpart of ReadValues, with the same widths element by element. WriteRecord has already
// written a header announcing OptionValueWidth times Count bytes, so this must append just that
// many.
void WriteValues(ByteWriter& out, const OptionRecord& row)
{
    const uint8_t* field = static_cast<const uint8_t*>(row.Field);
    for (uint32_t i = 0; i < row.Count; ++i) {
        switch (row.Form) {
        case OptionForm::Byte: out.U8(field[i]); break;
        case OptionForm::Bool: out.U8(static_cast<const bool*>(row.Field)[i] ? 1 : 0); break;
        case OptionForm::Int16: {
            uint16_t v;
            std::memcpy(&v, field + 2 * i, 2);
            out.U16(v);
            break;
        }
        case OptionForm::Char16: out.U16(static_cast<const WCHAR*>(row.Field)[i]); break;
        case OptionForm::Int32:
        case OptionForm::Colour: {
            uint32_t v;
            std::memcpy(&v, field + 4 * i, 4);
            out.U32(v);
            break;
        }
        case OptionForm::Real: out.F64(static_cast<const double*>(row.Field)[i]); break;
        default: return;
        }
    }
}

// Used as a factor when loading and as a divisor when saving, so a scale not above zero counts as
// 100, which leaves the values unchanged.
int32_t ScalePercent() { return ScreenScalePercent > 0 ? ScreenScalePercent : 100; }

// --- Special records ------------------------------------------------------

void AddLoadedHistoryEntry(LoadState& state, int32_t id, int32_t value, const uint8_t* text, uint32_t length)
{
    // The id comes from a tag in the file and indexes HistoryEntries, so it is checked before
    // anything else.
    if (id < 0 || id > kLastSavedHistoryList) return;
    // Entries past the number the saver writes for one list are dropped, so a file cannot make a
    // list grow beyond it.
    if (state.HistoryEntries[id] >= static_cast<uint32_t>(kSavedHistoryEntries)) return;
    WCHAR entry[kEntryTextCapacity + 1];
    if (!ReadText(text, length, entry, kEntryTextCapacity + 1)) return;
    // The lists keep their file order: each entry goes to the end.
    if (!CreateHistoryList(id, true)) return;
    AddHistoryEntry(id, WideView(entry), value, true);
    ++state.HistoryEntries[id];
}

// The record of a colour scheme being read; a part without its start is
// dropped.
void ReadSchemeRecord(LoadState& state, uint16_t tag, const uint8_t* data, uint32_t length)
{
    // A start record always begins afresh. If the scheme before it had no end record, it is thrown
    // away without being added.
    if (tag == kTagSchemeStart) {
        state.SchemeOpen = true;
        std::memset(&state.Scheme, 0, sizeof state.Scheme);
        return;
    }
    if (!state.SchemeOpen) return;
    ColourSchemeEntry& scheme = state.Scheme;
    switch (tag) {
    case kTagSchemeName:
        ReadText(data, length, scheme.Name, kColourSchemeNameCapacity);
        break;
    case kTagOldSchemeName:
        ReadAnsiText(data, length, kOldSchemeNameLimit, scheme.Name, kColourSchemeNameCapacity);
        break;
    case kTagSchemeStyle:
        // A shorter table is accepted and its missing tail stays zero; a longer one is refused and
        // leaves the table as it was.
        if (length <= kElementStyleTableSize) {
            std::memset(scheme.Table, 0, sizeof scheme.Table);
            std::memcpy(scheme.Table, data, length);
        }
        break;
    case kTagOldSchemeStyle:
        if (length <= kOldStyleTableSize) {
            // The conversion reads a whole old table, so a short record is first padded with zeros
            // to the full size.
            uint8_t old[kOldStyleTableSize] = {};
            std::memcpy(old, data, length);
            std::memset(scheme.Table, 0, sizeof scheme.Table);
            ConvertOldStyleTable(old, scheme.Table);
        }
        break;
    // Only here does the scheme reach the list, so a scheme cut off by the end of a damaged file
    // is never added half read.
    case kTagSchemeEnd:
        AddColourScheme(scheme);
        state.SchemeOpen = false;
        break;
    default:
        break;
    }
}

bool IsSchemePart(uint16_t tag)
{
    return tag == kTagSchemeStart || tag == kTagSchemeName || tag == kTagOldSchemeName ||
           tag == kTagOldSchemeStyle || tag == kTagSchemeStyle || tag == kTagSchemeEnd;
}

void ReadOldBlock(const OptionRecord& row, const uint8_t* data, uint32_t length)
{
    if (length > kOldStyleTableSize) return;
    uint8_t old[kOldStyleTableSize] = {};
    std::memcpy(old, data, length);
    // The conversion works on the field as it stands; unlike the table of a scheme, it is not
    // cleared first, so whatever the conversion does not write keeps its value.
    if (row.Field) {
        ConvertOldStyleTable(old, *static_cast<uint8_t(*)[kElementStyleTableSize]>(row.Field));
        return;
    }
    // The block's owner is not there yet: the converted block is held under
    // the tag of the current record, over what that holds.
    uint8_t current[kElementStyleTableSize] = {};
    // The held bytes are copied out before the conversion, so the span is no longer needed when
    // HoldOptionRecord stores a new record under the same tag.
    std::span<const uint8_t> held;
    if (FindHeldOptionRecord(static_cast<uint16_t>(row.Value), held))
        std::memcpy(current, held.data(), std::min<size_t>(held.size(), sizeof current));
    ConvertOldStyleTable(old, current);
    HoldOptionRecord(static_cast<uint16_t>(row.Value), current, kElementStyleTableSize);
}

// One record whose L bytes all arrived.
void ApplyRecord(LoadState& state, uint16_t tag, const uint8_t* data, uint32_t length, bool& olderVersion)
{
    // These tags are handled before the catalogue is asked, because they belong to the scheme
    // being read and not to a row of their own.
    if (IsSchemePart(tag)) {
        ReadSchemeRecord(state, tag, data, length);
        return;
    }
    const OptionRecord* found = FindOptionRecord(tag);
    // A tag the catalogue does not know is skipped without harm to the rest of the file. The same
    // holds for a wrong length in the cases below: the setting simply keeps the value it had.
    if (!found) return;
    const OptionRecord& row = *found;
    switch (row.Form) {
    case OptionForm::Byte:
    case OptionForm::Bool:
    case OptionForm::Int16:
    case OptionForm::Char16:
    case OptionForm::Int32:
    case OptionForm::Colour:
    case OptionForm::Real:
        // The length must fit exactly: an Int32 row with a count of 3 takes a record of 12 bytes
        // and no other.
        if (length == OptionValueWidth(row.Form) * row.Count && row.Field) ReadValues(row, data);
        break;
    // Stored in two bytes but kept in a 32-bit field. The sign is extended on loading, and
    // WriteRecord keeps only the low 16 bits, so just values from -32768 to 32767 come back
    // unchanged.
    case OptionForm::ShortInt32:
        if (length == 2 && row.Field) {
            const int32_t value = KeepInRange(row, static_cast<int16_t>(GetU16(data)));
            std::memcpy(row.Field, &value, 4);
        }
        break;
    case OptionForm::Int32Accessor:
        if (length == 4 && row.SetValue) row.SetValue(GetU32(data));
        break;
    // The file holds the value for a scale of 100 percent, so it fits a screen of another scale.
    // At 150 percent a stored 200 becomes 300 in the field, and saving turns the 300 back into
    // 200.
    case OptionForm::ScaledInt32:
        if (length == 4 && row.Field) {
            const int32_t value = MulDiv(GetI32(data), ScalePercent(), 100);
            std::memcpy(row.Field, &value, 4);
        }
        break;
    case OptionForm::Text:
        ReadText(data, length, static_cast<WCHAR*>(row.Field), row.Count);
        break;
    case OptionForm::FixedFolderText: {
        WCHAR* fixed = static_cast<WCHAR*>(row.Field);
        // Second receives the folder only when the record names one. An empty record still empties
        // the first field but leaves Second alone.
        if (ReadText(data, length, fixed, row.Count) && fixed[0] != 0 && row.Second)
            std::memcpy(row.Second, fixed, sizeof(WCHAR) * row.Count);
        break;
    }
    case OptionForm::StoredFont:
        if (length == kStoredFontSize && row.Field) ReadFont(data, *static_cast<StoredFont*>(row.Field));
        break;
    case OptionForm::LogFont:
        if (length == kStoredFontSize && row.Field) ReadScreenFont(data, *static_cast<LOGFONTW*>(row.Field));
        break;
    case OptionForm::Placement:
        if (length == kStoredPlacementSize && row.Field)
            ReadPlacement(data, *static_cast<WINDOWPLACEMENT*>(row.Field));
        break;
    case OptionForm::PageSetup:
        if (length == kPageSetupRecordSize && row.Field) {
            // The four margins and the portrait flag; the kind is the
            // record's own, whatever the file says.
            PageSetup& setup = *static_cast<PageSetup*>(row.Field);
            setup.left = GetU32(data);
            setup.top = GetU32(data + 4);
            setup.right = GetU32(data + 8);
            setup.bottom = GetU32(data + 12);
            setup.option = data[16];
            setup.ownerKind = static_cast<uint8_t>(row.Value);
        }
        break;
    case OptionForm::Block:
        // A block that is shorter than the field is taken with zeros behind it; a longer one is
        // skipped as a whole.
        if (length <= row.Length && row.Field) {
            std::memset(row.Field, 0, row.Length);
            std::memcpy(row.Field, data, length);
        }
        break;
    case OptionForm::Version:
        if (length == 4) {
            // A file without this record leaves olderVersion false, since ApplyOptionsBytes clears
            // it once the header is accepted.
            OptionsVersionNumber = GetI32(data);
            if (OptionsVersionNumber < ProgramVersionNumber) olderVersion = true;
        }
        break;
    case OptionForm::HistoryLists:
        // Guards the subtraction below from wrapping around. A record of exactly four bytes is an
        // entry with a number and an empty text. The list comes from the record's own tag, as one
        // form serves all the lists.
        if (length >= kNumberPrefixSize)
            AddLoadedHistoryEntry(state, tag - kTagHistoryBase, GetI32(data), data + kNumberPrefixSize,
                                  length - kNumberPrefixSize);
        break;
    case OptionForm::RecentCommands:
        if (length == kRecentCommandRecordSize) {
            const int32_t code = GetI32(data);
            if (code > 0) PushRecentCommand(code, GetI32(data + 4), true);
        }
        break;
    case OptionForm::ColourSchemes:
        // Written ahead of the schemes, this record empties the list first, so the schemes in the
        // file replace those in memory instead of being added to them. A file without it leaves
        // the present schemes in place.
        FreeColourSchemeList();
        state.SchemeOpen = false;
        break;
    case OptionForm::Held:
        // The bytes are kept unread under their tag, and WriteRecord puts them back into the next
        // file, so they survive a load and a save even when nothing has used them.
        HoldOptionRecord(tag, data, length);
        break;
    case OptionForm::OldText:
        ReadAnsiText(data, length, kAnsiTextLimit, static_cast<WCHAR*>(row.Field), row.Count);
        break;
    case OptionForm::OldFixedFolderText: {
        WCHAR* fixed = static_cast<WCHAR*>(row.Field);
        if (ReadAnsiText(data, length, kAnsiTextLimit, fixed, row.Count) && row.Second)
            std::memcpy(row.Second, fixed, sizeof(WCHAR) * row.Count);
        break;
    }
    case OptionForm::OldStoredFont:
        if (length == kAnsiStoredFontSize && row.Field) ReadOldFont(data, *static_cast<StoredFont*>(row.Field));
        break;
    case OptionForm::OldLogFont:
        if (length == kAnsiStoredFontSize && row.Field) {
            StoredFont stored;
            // The font passes through the stored description before it becomes a LOGFONTW, so an
            // old record gets the same treatment of its face as a StoredFont field.
            ReadOldFont(data, stored);
            StoredFontToLogFont(stored, *static_cast<LOGFONTW*>(row.Field));
        }
        break;
    case OptionForm::OldBlock:
        ReadOldBlock(row, data, length);
        break;
    case OptionForm::OldChar8:
        if (length == 1 && row.Field) *static_cast<WCHAR*>(row.Field) = data[0];
        break;
    case OptionForm::OldStandardColour:
        if (length == 2 && row.Field)
            *static_cast<COLORREF*>(row.Field) = GetStandardColor(static_cast<int16_t>(GetU16(data)));
        break;
    case OptionForm::OldInt16:
        if (length == 2 && row.Field) *static_cast<int32_t*>(row.Field) = static_cast<int16_t>(GetU16(data));
        break;
    case OptionForm::OldFlagSets:
        if (length == 1) {
            if (row.Field) *static_cast<uint8_t*>(row.Field) = data[0] != 0 ? 1 : 0;
            // A set flag also puts the row's value into the second field; a clear flag leaves that
            // field untouched.
            if (data[0] != 0 && row.Second) *static_cast<int32_t*>(row.Second) = row.Value;
        }
        break;
    case OptionForm::OldHistoryText:
        // This older form has no number before its text, so the entry gets the value 0.
        AddLoadedHistoryEntry(state, tag - kTagOldHistoryBase, 0, data, length);
        break;
    case OptionForm::OldRecentFilesClear:
        for (auto& slot : AppRecord.RecentFiles) slot[0] = 0;
        break;
    case OptionForm::OldRecentFile:
        // The first empty slot takes the name and the loop ends. If no text is taken the slot
        // stays empty for the next record, and when every slot is full the name is dropped.
        for (auto& slot : AppRecord.RecentFiles) {
            if (slot[0] != 0) continue;
            ReadAnsiText(data, length, kAnsiTextLimit, slot, kPathField);
            break;
        }
        break;
    case OptionForm::OldDecimalSeparator:
        // The start-up works the symbol out again from the number-format
        // settings, so this only matters until then.
        if (length == 1 && data[0] != 0) NumberFormat.DecimalSymbol = data[0];
        break;
    }
}

// --- Record writers ---------------------------------------------------------

void WriteText(ByteWriter& out, uint16_t tag, const WCHAR* text, uint32_t units)
{
    // Stops at the terminator or at the end of the array, whichever comes first. The terminator is
    // not stored: "abc" makes a record of 6 data bytes, and ReadText adds the end again.
    uint32_t n = 0;
    while (n < units && text[n] != 0) ++n;
    out.Header(tag, 2 * n);
    out.Chars(text, n);
}

void WriteHistoryLists(ByteWriter& out)
{
    for (int32_t id = kFirstSavedHistoryList; id <= kLastSavedHistoryList; ++id) {
        WCHAR text[kEntryTextCapacity + 1];
        int32_t value = 0;
        bool first = true;
        for (int32_t entry = 0; entry < kSavedHistoryEntries; ++entry) {
            // The flag makes the first call start at the head of the list and the later ones go on
            // from there. The entries are written in that order, which the loader keeps by
            // appending.
            if (!NextHistoryEntry(id, first, WideSpan(text), value)) break;
            first = false;
            const uint32_t n = StringLength(WideView(text));
            // An entry "abc" takes 4 + 2 * 3 = 10 bytes of data, the number first.
            out.Header(static_cast<uint16_t>(kTagHistoryBase + id), kNumberPrefixSize + 2 * n);
            out.U32(static_cast<uint32_t>(value));
            out.Chars(text, n);
        }
    }
}

void WriteRecentCommands(ByteWriter& out)
{
    // Oldest first: the loader pushes each to the front.
    for (int32_t index = kRecentCommandSlots - 1; index >= 0; --index) {
        int32_t code = 0;
        int32_t title = 0;
        // Empty slots and codes not above zero are left out; the loader would ignore such codes
        // anyway.
        if (!GetRecentCommand(static_cast<uint32_t>(index), code, title) || code <= 0) continue;
        out.Header(kTagRecentCommand, kRecentCommandRecordSize);
        out.U32(static_cast<uint32_t>(code));
        out.U32(static_cast<uint32_t>(title));
    }
}

void WriteColourSchemes(ByteWriter& out, uint16_t tag)
{
    // This record must come before the schemes, because loading it empties the list. Its two zero
    // bytes carry nothing; the tag alone matters.
    out.Header(tag, 2);
    out.U16(0);
    ColourSchemeEntry scheme;
    for (uint32_t i = 0; GetColourSchemeAt(i, scheme); ++i) {
        out.Header(kTagSchemeStart, 2);
        out.U16(0);
        WriteText(out, kTagSchemeName, scheme.Name, kColourSchemeNameCapacity);
        out.Header(kTagSchemeStyle, kElementStyleTableSize);
        out.Bytes(scheme.Table, kElementStyleTableSize);
        out.Header(kTagSchemeEnd, 2);
        out.U16(0);
    }
}

// Appends the record of one row, or several for the lists. A row without a field or accessor
// returns before its header is written, so a header never stands without its data. A new form
// needs a case both here and in ApplyRecord, with the same layout.
void WriteRecord(ByteWriter& out, const OptionRecord& row)
{
    switch (row.Form) {
    case OptionForm::Byte:
    case OptionForm::Bool:
    case OptionForm::Int16:
    case OptionForm::Char16:
    case OptionForm::Int32:
    case OptionForm::Colour:
    case OptionForm::Real:
        if (!row.Field) return;
        out.Header(row.Tag, OptionValueWidth(row.Form) * row.Count);
        WriteValues(out, row);
        break;
    case OptionForm::ShortInt32: {
        if (!row.Field) return;
        int32_t value;
        std::memcpy(&value, row.Field, 4);
        out.Header(row.Tag, 2);
        out.U16(static_cast<uint16_t>(value));
        break;
    }
    case OptionForm::Int32Accessor:
        if (!row.GetValue) return;
        out.Header(row.Tag, 4);
        out.U32(row.GetValue());
        break;
    case OptionForm::ScaledInt32:
        if (!row.Field) return;
        out.Header(row.Tag, 4);
        out.U32(static_cast<uint32_t>(MulDiv(*static_cast<const int32_t*>(row.Field), 100, ScalePercent())));
        break;
    case OptionForm::Text:
    case OptionForm::FixedFolderText:
        if (row.Field) WriteText(out, row.Tag, static_cast<const WCHAR*>(row.Field), row.Count);
        break;
    case OptionForm::StoredFont: {
        if (!row.Field) return;
        uint8_t bytes[kStoredFontSize];
        WriteStoredFont(*static_cast<const StoredFont*>(row.Field), bytes);
        out.Header(row.Tag, kStoredFontSize);
        out.Bytes(bytes, kStoredFontSize);
        break;
    }
    case OptionForm::LogFont: {
        if (!row.Field) return;
        StoredFont stored;
        // Goes through the stored description so that both kinds of font fields share one layout
        // in the file.
        LogFontToStoredFont(*static_cast<const LOGFONTW*>(row.Field), stored);
        uint8_t bytes[kStoredFontSize];
        WriteStoredFont(stored, bytes);
        out.Header(row.Tag, kStoredFontSize);
        out.Bytes(bytes, kStoredFontSize);
        break;
    }
    case OptionForm::Placement:
        if (!row.Field) return;
        out.Header(row.Tag, kStoredPlacementSize);
        WritePlacement(out, *static_cast<const WINDOWPLACEMENT*>(row.Field));
        break;
    case OptionForm::PageSetup: {
        if (!row.Field) return;
        const PageSetup& setup = *static_cast<const PageSetup*>(row.Field);
        out.Header(row.Tag, kPageSetupRecordSize);
        out.U32(setup.left);
        out.U32(setup.top);
        out.U32(setup.right);
        out.U32(setup.bottom);
        out.U8(setup.option);
        // The last eight bytes are there to complete the 25-byte layout; the loader takes only the
        // first 17 and sets the kind from the catalogue row.
        out.U32(0);
        out.U16(0xFFFF);
        out.U8(static_cast<uint8_t>(row.Value));
        out.U8(0);
        break;
    }
    case OptionForm::Block:
        if (!row.Field) return;
        out.Header(row.Tag, row.Length);
        out.Bytes(static_cast<const uint8_t*>(row.Field), row.Length);
        break;
    case OptionForm::Version:
        out.Header(row.Tag, 4);
        // Writes the version of the running program, not the number last loaded, so a file saved
        // now does not count as older when the same version reads it.
        out.U32(static_cast<uint32_t>(ProgramVersionNumber));
        break;
    case OptionForm::HistoryLists: WriteHistoryLists(out); break;
    case OptionForm::RecentCommands: WriteRecentCommands(out); break;
    case OptionForm::ColourSchemes: WriteColourSchemes(out, row.Tag); break;
    case OptionForm::Held: {
        std::span<const uint8_t> held;
        // With nothing held under the tag no record is written, rather than an empty one.
        if (!FindHeldOptionRecord(row.Tag, held)) return;
        out.Header(row.Tag, static_cast<uint32_t>(held.size()));
        out.Bytes(held.data(), static_cast<uint32_t>(held.size()));
        break;
    }
    default:
        // The forms of older files are never written.
        break;
    }
}

// --- The file -----------------------------------------------------------------

// The file's folder with the fixed name of a damaged copy.
void DamagedCopyPath(WideView path, WideSpan destination)
{
    const std::u16string_view text = path.view();
    // Both kinds of slash count, and the last one stays with the folder, so the fixed name can be
    // joined directly. A path without a slash gives the bare name.
    const size_t slash = text.find_last_of(u"\\/");
    const std::u16string_view folder = slash == std::u16string_view::npos ? std::u16string_view() : text.substr(0, slash + 1);
    ConcatStrings(destination, WideView(folder.data(), static_cast<uint32_t>(folder.size())),
                  WideView(kDamagedOptionsFileName));
}

// Moves the damaged file out of the way of the next start (which is then a
// first run and says nothing) and notes what to tell the user.
void SetDamagedFileAside(WideView path)
{
    WCHAR aside[kPathCapacity + 1] = {};
    DamagedCopyPath(path, WideSpan(aside));
    // MoveFileExW needs a terminated string, which a view does not promise, so the path is copied
    // first.
    WCHAR from[kPathCapacity + 1] = {};
    CopyString(WideSpan(from), path);
    g_damage.Pending = true;
    // An earlier damaged copy is replaced, so at most one is kept in the folder. If the move
    // fails, the notice names the file where it still lies.
    if (MoveFileExW(from, aside, MOVEFILE_REPLACE_EXISTING)) CopyString(WideSpan(g_damage.KeptAs), WideView(aside));
    else CopyString(WideSpan(g_damage.KeptAs), WideView(from));
}

} // namespace

// Builds the complete file in memory: header, the catalogue's records in catalogue order, end
// record. The end record is what tells the loader that nothing was cut off, so it must come last.
std::vector<uint8_t> BuildOptionsBytes()
{
    std::vector<uint8_t> bytes;
    bytes.reserve(64 << 10);
    ByteWriter out(bytes);
    out.U16(kOptionsFileSignature);
    out.U16(kOptionsFileFormat);
    for (const OptionRecord& row : OptionRecordCatalogue()) WriteRecord(out, row);
    out.Header(kOptionsEndTag, 2);
    out.U16(0);
    return bytes;
}

// Applies each record as it is reached, so when damage turns up later the settings read before it
// stay in force. Only the signature is checked; the format number in the header is not looked at.
OptionsFileState ApplyOptionsBytes(const uint8_t* data, size_t size, bool readFault, bool& olderVersion)
{
    // Data that do not begin with the signature are reported as older as well as damaged. The
    // length is tested first, so an empty buffer is never read.
    olderVersion = true;
    if (size < 2 || GetU16(data) != kOptionsFileSignature) return OptionsFileState::kDamaged;
    if (size < kFileHeaderSize) return OptionsFileState::kDamaged;
    olderVersion = false;
    LoadState state = {};
    size_t position = kFileHeaderSize;
    uint32_t records = 0;
    while (true) {
        const size_t left = size - position;
        // The bare header is a file with no records, not a damaged one.
        if (left == 0) return records == 0 && !readFault ? OptionsFileState::kWhole : OptionsFileState::kDamaged;
        if (left < kRecordHeaderSize) return OptionsFileState::kDamaged;
        const uint32_t length = GetU16(data + position);
        const uint16_t tag = GetU16(data + position + 2);
        // A record is taken only when all of its data are there.
        if (left - kRecordHeaderSize < length) return OptionsFileState::kDamaged;
        const uint8_t* recordData = data + position + kRecordHeaderSize;
        // The end record needs its own data present too, and whatever follows it is ignored. After
        // a read fault even a file with an end record counts as damaged.
        if (tag == kOptionsEndTag) return readFault ? OptionsFileState::kDamaged : OptionsFileState::kWhole;
        ApplyRecord(state, tag, recordData, length, olderVersion);
        ++records;
        position += kRecordHeaderSize + length;
    }
}

// Returns true only for a whole file. False means either that there was no file to open or that it
// was damaged; IsDamagedOptionsFilePending tells the two apart.
bool LoadOptionsFile(bool& olderVersion)
{
    // Called before the file is opened, so it also takes place when there is no options file.
    LoadRecentFiles();
    olderVersion = true;
    g_damage.Pending = false;
    WCHAR path[kPathCapacity + 1] = {};
    GetOptionsFilePath(true, WideSpan(path));
    FileRecord* file = OpenDiskFile(WideView(path), 0, false);
    if (!file) return false;
    const CursorKind before = SetCursorKind(kHourglassCursor);
    // The whole file at once; one larger than any options file is read
    // only up to the limit, which leaves it without its end record.
    const uint32_t size = std::min(GetDiskFileSize(file), kOptionsFileReadLimit);
    std::vector<uint8_t> bytes(size);
    const uint32_t got = ReadFileBytes(file, bytes.data(), size);
    // Fewer bytes than the file promised count as a fault. The buffer is then cut to what arrived,
    // so that zeros left from its creation are not taken for records.
    const bool readFault = got < size;
    bytes.resize(got);
    CloseDiskFile(file);
    const OptionsFileState state = ApplyOptionsBytes(bytes.data(), bytes.size(), readFault, olderVersion);
    // These follow a damaged file as well, because its leading records may already have changed
    // the settings.
    LoadDateFormatSettings();
    PassGraphOptions();
    BumpChangeCounter();
    SetCursorKind(before);
    // The file is closed by now; an open handle could keep Windows from moving it.
    if (state == OptionsFileState::kDamaged) SetDamagedFileAside(WideView(path));
    return state == OptionsFileState::kWhole;
}

// Returns true only when the new file was written and closed without failure. The recent files are
// saved first and on their own, so they are not held back when the options file cannot be written.
bool SaveOptionsFile()
{
    SaveRecentFiles();
    WCHAR path[kPathCapacity + 1] = {};
    GetOptionsFilePath(false, WideSpan(path));
    if (path[0] == 0 || !CreateFolderPath(WideView(path))) return false;
    // The bytes are complete before the file is created, so no half-built content can reach the
    // disk.
    const std::vector<uint8_t> bytes = BuildOptionsBytes();
    FileRecord* file = CreatePrivateDiskFile(WideView(path), false);
    if (!file) return false;
    const CursorKind before = SetCursorKind(kHourglassCursor);
    // A file of 10000 bytes goes out as 4096, 4096 and 1808. The loop stops at the first piece
    // that is not written in full.
    for (size_t at = 0; at < bytes.size(); at += kWritePiece) {
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(kWritePiece, bytes.size() - at));
        if (WriteFileBytes(file, bytes.data() + at, count) != count) break;
    }
    // A failed write leaves the file marked: the close then drops the new
    // file and keeps the old one.
    const bool saved = CloseDiskFile(file);
    SetCursorKind(before);
    return saved;
}

bool IsDamagedOptionsFilePending() { return g_damage.Pending; }

void ReportDamagedOptionsFile()
{
    if (!g_damage.Pending) return;
    // Cleared before the message is shown, so a call that arrives while the box is open finds
    // nothing to tell and the user sees it once.
    g_damage.Pending = false;
    WCHAR format[kPathCapacity * 2] = {};
    LoadUiString(IDS_OPTIONS_FILE_DAMAGED, WideSpan(format));
    WCHAR text[kPathCapacity * 3] = {};
    FormatWithText(WideSpan(text), WideView(format), WideView(g_damage.KeptAs));
    ShowMessageBox(MainWindow, WideView(text), MB_OK | MB_ICONWARNING);
}
