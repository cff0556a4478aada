// The records of the options file: one table in the order the saver writes
// them, which the loader searches by tag, and one table of the tags only
// older files hold, which the loader converts and the saver never writes.
// Each row binds a tag to the variable it carries where that variable
// lives: a field of Options or AppRecord, or a module's own global (the
// recovery and new-column defaults, the number and date symbols, the data
// window's settings, the dialog positions). The table knows widths and
// targets; the options file does the reading and writing, field by field,
// little-endian.
//
// A record whose owner is not built yet (the graph framework's style
// blocks, a remembered setting no field carries) is held
// as it was read and written back unchanged, so no run drops a setting; the
// owner takes its rows over when it lands.
#pragma once

#include "app/base/bounded_strings.h"
#include "app/graphs/element_style_table.h"

#include <cstdint>
#include <span>

// How a record's data is laid out and what the loader does with it.
enum class OptionForm : uint8_t
{
    // Count elements of one width, back to back (Length = Count x width).
    // Bool: a C++ bool held as one byte 0/1 (any non-zero byte reads as
    // true).
    Byte,   // uint8_t
    Bool,   // bool
    Int16,  // int16_t or uint16_t
    Char16, // WCHAR
    Int32,  // int32_t or uint32_t
    Colour, // COLORREF, 0x00BBGGRR
    Real,   // double

    // An int32 (or uint32) variable stored in two bytes: sign-extended on
    // reading, its low 16 bits on writing (its range keeps it within them).
    ShortInt32,
    // An int32 kept independent of the screen's resolution: stored as
    // value x 100 / ScreenScalePercent, read back as stored x percent / 100
    // (both rounded as MulDiv).
    ScaledInt32,
    // UTF-16 without terminator, L = 2 x n, into a WCHAR array of Count
    // units with its terminator (Count - 1 characters at most).
    Text,
    // A text the user fixed in the Options dialog: as Text, and a
    // non-empty one also replaces the text at Second (same capacity).
    FixedFolderText,
    StoredFont, // the 92-byte StoredFont at Field

    // The 92-byte StoredFont of a font held as a LOGFONTW at Field
    // (StoredFontToLogFont on reading, LogFontToStoredFont on writing).
    LogFont,
    // A uint32 kept by its module behind GetValue and SetValue.
    Int32Accessor,
    Placement, // the 44-byte WINDOWPLACEMENT at Field
    PageSetup, // the 25-byte page setup at Field; Value is its kind

    // Bytes the options file copies as they are (Length of them), from and
    // into the byte array at Field: a block whose owner keeps it as bytes
    // (the graph style blocks, once the graph framework takes them over).
    Block,
    // Special records the options file handles itself; Field is unused.
    Version,        // 100: OptionsVersionNumber against ProgramVersionNumber
    HistoryLists,   // 4301-4310: one numbered text per entry, lists 1-10
    RecentCommands, // 5500: one record per used slot, oldest first
    ColourSchemes,  // 7000, then per scheme 7020, 7024, 7027, 7299

    // Held: no owner reads it yet. The bytes as read (any length up to
    // kHeldRecordCapacity) are kept in the held-record store and written
    // back under the same tag; nothing is written when none were read.
    Held,
    // Forms of the older tags only.
    // 8-bit text of the system code page into the WCHAR array at Field
    // (Count units); an empty one changes nothing.
    OldText,
    OldFixedFolderText, // as OldText, then the copy of FixedFolderText

    // A 60-byte StoredFont with an 8-bit face, into the StoredFont at Field
    // or, the next form, into the LOGFONTW at Field.
    OldStoredFont,
    OldLogFont,
    // A 1,024-byte old style table converted into the 3,001-byte block at
    // Field, or, while Field is null, held as 3,001 bytes under tag Value.
    OldBlock,
    OldChar8, // one byte widened into the WCHAR at Field
    OldInt16, // i16 sign-extended into the int32 at Field

    // 802: a non-zero byte widened into the decimal symbol in effect.
    OldDecimalSeparator,
    // An i16 standard-colour index turned into the COLORREF at Field
    // (GetStandardColor).
    OldStandardColour,
    // A byte: into the Bool or Byte at Field when Field is set; a non-zero
    // one also stores Value into the int32 at Second.
    OldFlagSets,
    OldHistoryText,      // 4200-4210: an entry of list (tag - 4200), value 0
    OldRecentFilesClear, // 8000: empties the twenty recent-file slots
    OldRecentFile,       // 8010: an 8-bit path into the first empty slot
};

// What happens to a value read outside Min..Max (the forms Byte, Int16,
// Int32 and ShortInt32 with Count 1).
enum class OptionRange : uint8_t
{
    Any,   // every value is taken
    Clamp, // brought to the nearer end
    ToMin, // replaced by Min
};

struct OptionRecord
{
    uint16_t Tag;
    // The last tag of a row that stands for a run of tags (the history
    // lists); Tag otherwise.
    uint16_t LastTag;
    OptionForm Form;
    // Data length in bytes of a fixed-length form; the largest accepted for
    // a text (2 x characters); 0 where the form decides.
    uint16_t Length;
    // Elements of a value form; WCHAR units (with the terminator) of a text.
    uint16_t Count;
    void* Field;
    // The second variable a record feeds: the current folder of a fixed
    // folder, the int32 set by OldFlagSets.
    void* Second;
    int32_t Value; // the page setup's kind, the value OldFlagSets stores,
                   // the tag an OldBlock without Field is held under
    OptionRange Range;
    int32_t Min;
    int32_t Max;
    uint32_t (*GetValue)();
    void (*SetValue)(uint32_t);
};

// Every record the saver writes, in its order (the end record 9999 is the
// options file's own and not listed).
std::span<const OptionRecord> OptionRecordCatalogue();
// The tags of older files.
std::span<const OptionRecord> OlderOptionRecords();
// The row of a tag (catalogue first, then the older tags; a run of tags
// matches each of its tags); null for a tag no table lists.
const OptionRecord* FindOptionRecord(uint16_t tag);
// Bytes of one value of a plain value form (byte, flag, 16- and 32-bit
// numbers, characters, colours, reals); 0 for every other form.
uint32_t OptionValueWidth(OptionForm form);

// The held-record store: the data of held records exactly as read, by tag,
// for the saver to write back. Storing a tag again replaces its data.
constexpr uint32_t kHeldRecordCapacity = 4198;
// False, with what was held kept, for data longer than kHeldRecordCapacity
// or when there is no memory for a copy.
bool HoldOptionRecord(uint16_t tag, const uint8_t* data, uint32_t length);
// The held data of the tag; an empty span (and false) when none is held.
bool FindHeldOptionRecord(uint16_t tag, std::span<const uint8_t>& data);
// Forgets every held record.
void ForgetHeldOptionRecords();

// The named colour schemes of graphs (records 7000..7299) are the graph
// formatting module's list: the options file reads and writes them through
// AddColourScheme, GetColourSchemeAt and FreeColourSchemeList of
// app/graphs/colour_schemes.h.
