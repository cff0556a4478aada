/*
 * Describes the record of procedure options as a table of tagged, typed fields and gives access to
 * them by tag. The catalogue rows are expanded at compile time into kLayout, which holds each
 * field's offset, each section's extent and an index sorted by tag. The getters and setters find a
 * field through that index, check its type and then read or write little-endian bytes in a
 * caller's record, which is a flat block without a C++ struct behind it. InitProcedureOptions has
 * to make the shared record, ProcedureOptions, before that one can be used. Callers keep a
 * section's in-use flag through the section functions.
 */
#include "app/document/procedure_options.h"

#include "app/base/module_exit.h"
#include "app/base/number_format.h"
#include "support/memory.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

using T = OptionType;
using D = OptionDefault;

constexpr uint16_t kTextBytes = 528;
constexpr uint16_t kShortTextBytes = 128;
// 24 * 528 = 12,672 bytes, which still fits the 16-bit width of a catalogue row.
constexpr uint16_t kTextListBytes = 24 * kTextBytes;
constexpr uint32_t kTextUnits = kTextBytes / 2;
constexpr uint32_t kTextListCount = 24;

// One row of the catalogue: `count` fields of one type whose tags start at
// `tag` and go up by `step`. Rows stand in record order; a tag placed out of
// sequence (1144, 1812, 2350, 2425, 2512, 2762, 2912) stands where its
// field lies.
struct CatalogueRow
{
    // 0 marks a field that is not stored: it takes up room in the record but gets no place in the
    // tag index, so a lookup by tag does not reach it.
    uint16_t tag;
    uint8_t section;
    OptionType type;
    // The bytes of one field, not of the whole row: a row with count 6 and width 528 takes 3,168
    // bytes.
    uint16_t width;
    OptionDefault byDefault;
    uint8_t count = 1;
    // The row {1550, ..., 3, 1} stands for tags 1550, 1551 and 1552; with the default step, {1040,
    // ..., 8} stands for 1040, 1050 and so on up to 1110.
    uint8_t step = 10;
};

// The order of the rows is the layout: moving, adding or widening one shifts the fields behind it,
// and stored offsets and snapshots with them. The rows of a section must stand together and the
// sections in ascending order, because BuildLayout takes each section as one unbroken run.
constexpr CatalogueRow kCatalogue[] = {
    // Section 1: every shared dialog: its kind, names, criterion and option
    // block.
    {1010, 1, T::I32, 4, D::Zero},
    {1020, 1, T::I32, 4, D::Zero},
    {1030, 1, T::I32, 4, D::Zero},
    {1040, 1, T::F64, 8, D::Zero, 8},
    {1120, 1, T::F64Array, 40, D::Zero},
    {1130, 1, T::I32, 4, D::Zero},
    {1140, 1, T::Text, kTextBytes, D::Zero, 6},
    {1200, 1, T::Text, kTextBytes, D::Zero, 2},
    {1220, 1, T::TextList, kTextListBytes, D::Zero},
    {1144, 1, T::Text, kTextBytes, D::Zero},
    {1250, 1, T::Text, kTextBytes, D::Zero},
    {1251, 1, T::Text, kTextBytes, D::Zero},
    {1260, 1, T::Text, kTextBytes, D::Zero},
    {1270, 1, T::I32, 4, D::Zero},
    {1280, 1, T::U8, 1, D::Zero, 9},
    {1370, 1, T::I32, 4, D::Zero, 8},
    {1450, 1, T::U8, 1, D::Zero, 6},
    {1510, 1, T::Block, 1032, D::Zero},
    // Section 2: the data tools that create columns; its flag is not stored.
    {0, 2, T::U8, 1, D::Zero},
    {1530, 2, T::I32, 4, D::Zero},
    {1540, 2, T::Text, kTextBytes, D::Zero},
    {1550, 2, T::I32, 4, D::Zero, 3, 1},
    {1570, 2, T::Text, kTextBytes, D::Zero, 3, 1},
    {1590, 2, T::F64, 8, D::Zero, 4},
    {1630, 2, T::I32, 4, D::Zero, 2},
    {1650, 2, T::U8, 1, D::Zero, 3},
    {1680, 2, T::Text, kTextBytes, D::Zero, 4},
    {1720, 2, T::ShortText, kShortTextBytes, D::Zero},
    {1730, 2, T::Block, 5600, D::Zero},
    // Section 3: the one-variable dialog.
    {1760, 3, T::U8, 1, D::Zero},
    {1770, 3, T::WholeText, kTextBytes, D::Zero},
    {1780, 3, T::Text, kTextBytes, D::Zero, 2},
    {1800, 3, T::I32, 4, D::MinusOne},
    {1810, 3, T::U8, 1, D::Zero, 5},
    {1860, 3, T::I32, 4, D::Zero, 2},
    {1880, 3, T::F64, 8, D::Zero},
    {1890, 3, T::I32, 4, D::Zero, 3},
    {1920, 3, T::U8, 1, D::Zero},
    {1930, 3, T::F64, 8, D::Zero, 2},
    {1950, 3, T::I32, 4, D::Zero},
    {1960, 3, T::U8, 1, D::Zero, 2},
    {1980, 3, T::Text, kTextBytes, D::Zero},
    {1990, 3, T::U8, 1, D::Zero},
    {2000, 3, T::I32, 4, D::Zero, 10},
    {1812, 3, T::I32, 4, D::Zero},
    {2100, 3, T::U8, 1, D::Zero, 9},
    {2182, 3, T::U8, 1, D::Zero, 2, 2},
    {2190, 3, T::U8, 1, D::Zero, 2},
    // Section 4: the control-chart dialog.
    {2230, 4, T::U8, 1, D::Zero},
    {2240, 4, T::U8, 1, D::Zero},
    {2250, 4, T::Text, kTextBytes, D::Zero, 3},
    {2280, 4, T::U16, 2, D::Zero, 2},
    {2300, 4, T::F64, 8, D::Zero, 2},
    {2320, 4, T::Block, 40, D::Zero},
    // Section 5: single-variable kinds 1, 2, 3, 5, 6 and nonlinear
    // regression; its flag stands after the texts.
    {2360, 5, T::Text, kTextBytes, D::Zero, 6},
    {2420, 5, T::U16, 2, D::AllOnes},
    {2430, 5, T::U16, 2, D::Zero},
    {2440, 5, T::U8, 1, D::Zero, 4},
    {2350, 5, T::U8, 1, D::Zero},
    {2480, 5, T::U8, 1, D::Zero},
    {2490, 5, T::I32, 4, D::Zero},
    {2425, 5, T::I32, 4, D::Zero},
    {2500, 5, T::I32, 4, D::Zero, 3},
    {2530, 5, T::F64, 8, D::Zero},
    {2512, 5, T::I32, 4, D::Zero},
    // Section 6: single-variable kinds 4, 18, 25, 36, 38, 39, 40.
    {2560, 6, T::U8, 1, D::Zero},
    {2570, 6, T::Text, kTextBytes, D::Zero, 6},
    {2762, 6, T::F64, 8, D::LargestAtInit},
    {2630, 6, T::I32, 4, D::MinusOne},
    {2640, 6, T::I32, 4, D::Zero},
    {2650, 6, T::U8, 1, D::Zero, 10},
    {2750, 6, T::I32, 4, D::MinusOne},
    {2760, 6, T::U8, 1, D::Zero, 2, 1},
    {2764, 6, T::U8, 1, D::Zero},
    // Section 7: single-variable kinds 7, 8, 9, 12, 26.
    {2790, 7, T::U8, 1, D::Zero},
    {2800, 7, T::Text, kTextBytes, D::Zero, 4},
    {2840, 7, T::U8, 1, D::Zero, 4},
    {2880, 7, T::I32, 4, D::Zero, 3},
    {2902, 7, T::I32, 4, D::Zero},
    {2910, 7, T::I32, 4, D::MinusOne},
    {2920, 7, T::F64, 8, D::Zero},
    {2912, 7, T::I32, 4, D::Zero},
    // Section 8: single-variable kind 51 and multi-variable kinds 14, 15,
    // 22, 27, 32 to 36, 38 to 40.
    {2950, 8, T::U8, 1, D::Zero},
    {2960, 8, T::Text, kTextBytes, D::Zero, 3},
    {2990, 8, T::TextList, kTextListBytes, D::Zero},
    {3000, 8, T::Text, kTextBytes, D::Zero, 5},
    {3050, 8, T::I32, 4, D::Zero, 4},
    {3090, 8, T::I32, 4, D::MinusOne},
    {3100, 8, T::I32, 4, D::Zero},
    {3110, 8, T::F64, 8, D::Zero, 4},
    {3150, 8, T::U8, 1, D::Zero, 12},
    {3270, 8, T::I32, 4, D::Zero, 3},
    {3292, 8, T::U8, 1, D::Zero},
    {3294, 8, T::I32, 4, D::Zero},
    {3296, 8, T::U8, 1, D::Zero, 2, 1},
    // Section 9: single-variable kinds 10, 20, 21, 23, 24, 49.
    {3320, 9, T::U8, 1, D::Zero},
    {3330, 9, T::U8, 1, D::Zero},
    {3340, 9, T::Text, kTextBytes, D::Zero, 3},
    {3370, 9, T::I32, 4, D::MinusOne},
    {3380, 9, T::I32, 4, D::Zero},
    {3390, 9, T::U8, 1, D::Zero, 3},
    {3411, 9, T::U8, 1, D::Zero, 3, 1},
    // Section 10: single-variable kinds 16, 17, 34, 35, 37, 52.
    {3440, 10, T::U8, 1, D::Zero},
    {3450, 10, T::U8, 1, D::Zero},
    {3460, 10, T::I32, 4, D::Zero, 5},
    {3510, 10, T::Text, kTextBytes, D::Zero, 8},
    {3585, 10, T::Text, kTextBytes, D::Zero},
    {3590, 10, T::U8, 1, D::Zero, 11},
    {3700, 10, T::F64, 8, D::Zero, 8},
    // Section 11: single-variable kind 13 and multi-variable kind 31.
    {3800, 11, T::U8, 1, D::Zero},
    {3810, 11, T::Text, kTextBytes, D::Zero, 4},
    {3850, 11, T::TextList, kTextListBytes, D::Zero},
    {3860, 11, T::I32, 4, D::Zero},
    {3870, 11, T::F64, 8, D::Zero, 2},
    {3890, 11, T::U8, 1, D::Zero, 5},
    // Section 12: single-variable kind 19.
    {3960, 12, T::U8, 1, D::Zero},
    {3970, 12, T::F64, 8, D::Zero},
    {3980, 12, T::I32, 4, D::Zero},
    {3990, 12, T::Text, kTextBytes, D::Zero, 5},
    {4040, 12, T::I32, 4, D::Zero, 3},
    {4065, 12, T::I32, 4, D::Zero},
    {4070, 12, T::U8, 1, D::Zero},
    // Section 13: single-variable kind 28.
    {4100, 13, T::U8, 1, D::Zero},
    {4110, 13, T::Text, kTextBytes, D::Zero, 4},
    {4150, 13, T::I32, 4, D::Zero, 3},
    {4180, 13, T::U8, 1, D::Zero, 3},
    // Section 14: single-variable kinds 29, 30, 41 to 46, 50.
    {4230, 14, T::U8, 1, D::Zero},
    {4240, 14, T::Text, kTextBytes, D::Zero, 18},
    {4420, 14, T::I32, 4, D::Zero},
    {4430, 14, T::U8, 1, D::Zero, 8},
    // Section 15: single-variable kind 47.
    {4530, 15, T::U8, 1, D::Zero},
    {4540, 15, T::Text, kTextBytes, D::Zero, 3},
    {4570, 15, T::I32, 4, D::Zero, 2},
    {4590, 15, T::U8, 1, D::Zero, 2},
    // Section 16: single-variable kind 48.
    {4630, 16, T::U8, 1, D::Zero},
    {4640, 16, T::Text, kTextBytes, D::Zero, 6},
    {4700, 16, T::F64, 8, D::Zero, 4},
    {4740, 16, T::U8, 1, D::Zero},
    // Section 17: the multi-variable tables.
    {4760, 17, T::U8, 1, D::Zero},
    {4761, 17, T::I32, 4, D::Zero, 2, 1},
    {4763, 17, T::U8, 1, D::Zero, 2, 1},
    {4765, 17, T::Text, kTextBytes, D::Zero, 2, 1},
    // Section 18: the predictive-values plot, kept across initialisation.
    {4780, 18, T::U8, 1, D::Zero},
    {4790, 18, T::U8, 1, D::Zero},
    {4800, 18, T::I32, 4, D::Zero},
    {4810, 18, T::F64, 8, D::Zero, 2},
    {4831, 18, T::I32, 4, D::Zero, 2, 1},
    // Section 19: the calculators on summary data, kept across
    // initialisation.
    {4860, 19, T::U8, 1, D::Zero},
    {4870, 19, T::I32, 4, D::Zero},
    {4880, 19, T::F64Array, 960, D::Zero},
    {4890, 19, T::F64, 8, D::Zero, 7},
    {4961, 19, T::I32, 4, D::Zero, 2, 1},
    {4970, 19, T::I32, 4, D::Zero},
    {4980, 19, T::U8, 1, D::Zero, 4},
    // Section 20: the bootstrap and advanced settings; no flag.
    {5075, 20, T::U8, 1, D::Zero},
    {5080, 20, T::I32, 4, D::Zero, 3, 1},
    {5083, 20, T::U8, 1, D::Zero, 2, 1},
    {5085, 20, T::F64, 8, D::Zero, 4, 1},
    {5090, 20, T::F64, 8, D::Zero, 4, 1},
};

// The flag tag of each section; -1 for sections 1 and 20, which have none
// (section 2's flag is its tag-less field).
constexpr int32_t kSectionFlagTags[kProcedureOptionSections + 1] = {
    -1,   -1,   0,    1760, 2230, 2350, 2560, 2790, 2950, 3320, 3440,
    3800, 3960, 4100, 4230, 4530, 4630, 4760, 4780, 4860, -1,
};

constexpr uint32_t FieldCount()
{
    uint32_t n = 0;
    for (const CatalogueRow& row : kCatalogue)
        n += row.count;
    return n;
}
constexpr uint32_t kFieldCount = FieldCount();

// Gives the alignment each type would have as a struct member. Texts are arrays of 2-byte units
// and blocks are plain bytes, so their large widths do not count here.
constexpr uint32_t AlignmentOf(OptionType type)
{
    switch (type) {
    case T::U8:
    case T::Block: return 1;
    case T::U16:
    case T::Text:
    case T::ShortText:
    case T::WholeText:
    case T::TextList: return 2;
    case T::I32: return 4;
    case T::F64:
    case T::F64Array: return 8;
    }
    return 1;
}

constexpr uint32_t AlignUp(uint32_t at, uint32_t alignment)
{
    // With at 13 and alignment 8: (13 + 7) / 8 = 2, times 8 gives 16. A value already aligned
    // stays as it is.
    return (at + alignment - 1) / alignment * alignment;
}

struct Layout
{
    // In record order, so offsets ascend with the index; byTag and the sections' flags refer to
    // fields by this index.
    std::array<ProcedureOptionField, kFieldCount> fields{};
    // Indexed by the section's number from 1. Slot 0 belongs to no section and is what
    // ProcedureOptionSectionOf answers for a number out of range.
    std::array<ProcedureOptionSection, kProcedureOptionSections + 1> sections{};
    std::array<uint16_t, kFieldCount> byTag{}; // indices into fields, ascending tags
    // How many entries of byTag are filled; the array has room for all fields, but the tag-less
    // one is left out.
    uint32_t stored = 0;
    uint32_t end = 0;
};

// Each section is a nested record: it starts at its widest member's
// alignment and its size is padded to a multiple of it.
constexpr Layout BuildLayout()
{
    Layout layout;
    uint32_t n = 0;
    // First pass: each row becomes `count` fields with their tags worked out. The offsets stay 0
    // until the sections are laid out below.
    for (const CatalogueRow& row : kCatalogue)
        for (uint32_t k = 0; k < row.count; ++k)
            layout.fields[n++] = {static_cast<uint16_t>(row.tag ? row.tag + k * row.step : 0),
                                  row.section,
                                  row.type,
                                  row.width,
                                  row.byDefault,
                                  0};
    uint32_t at = 0;
    uint32_t first = 0;
    for (uint32_t section = 1; section <= kProcedureOptionSections; ++section) {
        uint32_t last = first;
        uint32_t widest = 1;
        // Finds the end of the section's run and its widest alignment together, since the start
        // cannot be fixed before the widest member is known.
        while (last < kFieldCount && layout.fields[last].section == section) {
            if (AlignmentOf(layout.fields[last].type) > widest)
                widest = AlignmentOf(layout.fields[last].type);
            ++last;
        }
        at = AlignUp(at, widest);
        const uint32_t start = at;
        int32_t flag = -1;
        for (uint32_t i = first; i < last; ++i) {
            ProcedureOptionField& field = layout.fields[i];
            // In section 1 three 4-byte fields end at 12, so the first double goes to 16 and the
            // four bytes between stay unused.
            at = AlignUp(at, AlignmentOf(field.type));
            field.offset = at;
            at += field.width;
            // Section 2's flag tag is 0, which matches its tag-less field; testing for >= 0 lets
            // that through while -1 matches nothing. What is kept is the field's index, not its
            // offset.
            if (kSectionFlagTags[section] >= 0 && field.tag == kSectionFlagTags[section])
                flag = static_cast<int32_t>(i);
        }
        // The padding at the end counts into the section's size, as it would in a nested struct.
        at = AlignUp(at, widest);
        layout.sections[section] = {start, at - start, flag};
        first = last;
    }
    layout.end = at;
    for (uint32_t i = 0; i < kFieldCount; ++i)
        if (layout.fields[i].tag != 0) layout.byTag[layout.stored++] = static_cast<uint16_t>(i);
    // Insertion sort: the catalogue is nearly in tag order already.
    for (uint32_t i = 1; i < layout.stored; ++i) {
        const uint16_t index = layout.byTag[i];
        uint32_t j = i;
        // Tag 1144 stands behind 1220 in the record; here it moves left past eight tags, 1150 to
        // 1220, and comes to rest behind 1140.
        while (j > 0 && layout.fields[layout.byTag[j - 1]].tag > layout.fields[index].tag) {
            layout.byTag[j] = layout.byTag[j - 1];
            --j;
        }
        layout.byTag[j] = index;
    }
    return layout;
}

// Built by the compiler, so the table is ready before any code runs and a layout mistake shows up
// in the assertions below.
constexpr Layout kLayout = BuildLayout();

// Holds both ways: a section with a flag tag must have a field for it, and one without must have
// none. A mistyped flag tag would otherwise make its section count as always in use.
constexpr bool EveryFlagFound()
{
    for (uint32_t s = 1; s <= kProcedureOptionSections; ++s)
        if ((kSectionFlagTags[s] >= 0) != (kLayout.sections[s].flag >= 0)) return false;
    return true;
}
constexpr bool TagsUnique()
{
    // Comparing neighbours is enough because byTag is sorted. With a tag used twice the binary
    // search would reach just one of the two fields.
    for (uint32_t i = 1; i < kLayout.stored; ++i)
        if (kLayout.fields[kLayout.byTag[i - 1]].tag == kLayout.fields[kLayout.byTag[i]].tag)
            return false;
    return true;
}

// What the stored documents and snapshots rely on: the fields end at byte
// 102,400, before the snapshot area ends; the kept sections have the sizes
// their copies take.
static_assert(kLayout.end == 102400);
static_assert(kLayout.end <= kProcedureOptionsFieldBytes);
// Two flag bytes at 0 and 1, an integer at 4, two doubles at 8 and 16 and two integers at 24 and
// 28 make 32.
static_assert(kLayout.sections[18].size == 32);
static_assert(kLayout.sections[19].size == 1040);
// The one field between the two counts is section 2's flag, which has no tag.
static_assert(kFieldCount == 412 && kLayout.stored == 411);
static_assert(EveryFlagFound());
static_assert(TagsUnique());

// Writes only the defaults that differ from zero, so the caller must have cleared the record
// first.
void SetDefaults(uint8_t* record, bool atInit)
{
    for (const ProcedureOptionField& field : kLayout.fields) {
        switch (field.byDefault) {
        case D::Zero: break;
        case D::MinusOne: SetOptionInt(record, field.tag, -1); break;
        case D::AllOnes: SetOptionWord(record, field.tag, 65535); break;
        case D::LargestAtInit:
            // Applies to tag 2762 alone: after InitProcedureOptions it holds kMissingReal, after
            // ResetProcedureOptions it stays 0.
            if (atInit) SetOptionReal(record, field.tag, kMissingReal);
            break;
        }
    }
}

// Puts the value together byte by byte, so neither the address's alignment nor the machine's byte
// order matters: 34 12 (hex) gives 0x1234. The width may be at most 8, since a larger one would
// shift past the 64 bits.
uint64_t LoadLittleEndian(const uint8_t* bytes, uint32_t width)
{
    uint64_t value = 0;
    for (uint32_t i = 0; i < width; ++i)
        value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return value;
}

// The counterpart of LoadLittleEndian; bits above `width` bytes are dropped.
void StoreLittleEndian(uint8_t* bytes, uint64_t value, uint32_t width)
{
    for (uint32_t i = 0; i < width; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The field of the tag when it has the type, or null.
const ProcedureOptionField* FieldOfType(const uint8_t* record, uint16_t tag, OptionType type)
{
    if (!record) return nullptr;
    const ProcedureOptionField* field = FindProcedureOption(tag);
    // A tag of another type is treated like an unknown one: the getters built on this answer 0 and
    // the setters change nothing, so a wrong call cannot write over a neighbouring field.
    return field && field->type == type ? field : nullptr;
}

bool IsTextType(OptionType type)
{
    return type == T::Text || type == T::ShortText || type == T::WholeText || type == T::TextList;
}

// Where text `index` of a text field starts and how many units it holds.
const ProcedureOptionField* TextField(const uint8_t* record, uint16_t tag, uint32_t index,
                                      uint32_t& offset, uint32_t& units)
{
    if (!record) return nullptr;
    const ProcedureOptionField* field = FindProcedureOption(tag);
    if (!field || !IsTextType(field->type)) return nullptr;
    const uint32_t count = field->type == T::TextList ? kTextListCount : 1;
    if (index >= count) return nullptr;
    // A list's width covers all 24 texts, so its units come from the single text instead; a short
    // text of 128 bytes has 64 units.
    units = field->type == T::TextList ? kTextUnits : field->width / 2u;
    // Text 3 of a list starts 3 * 264 * 2 = 1,584 bytes behind the field's start. The two outputs
    // are set only when the answer is not null.
    offset = field->offset + index * units * 2;
    return field;
}

} // namespace

// The shared record, null until InitProcedureOptions has allocated it and released by
// FreeProcedureOptions. Other records of the same size work with the accessors too, as they take
// the record as an argument.
uint8_t* ProcedureOptions = nullptr;

uint32_t ProcedureOptionFieldCount()
{
    return kFieldCount;
}
const ProcedureOptionField& ProcedureOptionFieldAt(uint32_t index)
{
    // Not range-checked: the index must be below ProcedureOptionFieldCount.
    return kLayout.fields[index];
}
uint32_t StoredProcedureOptionCount()
{
    return kLayout.stored;
}
const ProcedureOptionField& StoredProcedureOptionAt(uint32_t index)
{
    // Goes through byTag, so counting the index up from 0 gives the fields in ascending tag order
    // and leaves out the tag-less one. The index must be below StoredProcedureOptionCount.
    return kLayout.fields[kLayout.byTag[index]];
}

const ProcedureOptionField* FindProcedureOption(uint16_t tag)
{
    // 0 is the mark of a field without a tag, not a tag to look for.
    if (tag == 0) return nullptr;
    uint32_t low = 0;
    uint32_t high = kLayout.stored;
    // The tag, if there is one, lies in [low, high); with 411 entries nine probes at most settle
    // it. The pointer given back is into kLayout and stays valid for the whole run.
    while (low < high) {
        const uint32_t middle = (low + high) / 2;
        const ProcedureOptionField& field = kLayout.fields[kLayout.byTag[middle]];
        if (field.tag == tag) return &field;
        if (field.tag < tag)
            low = middle + 1;
        else
            high = middle;
    }
    return nullptr;
}

const ProcedureOptionSection& ProcedureOptionSectionOf(uint32_t section)
{
    return kLayout.sections[section >= 1 && section <= kProcedureOptionSections ? section : 0];
}

bool ProcedureOptionSectionInUse(const uint8_t* record, uint32_t section)
{
    const int32_t flag = ProcedureOptionSectionOf(section).flag;
    // A section without a flag counts as in use, even when the record is null; for a section with
    // one, a null record gives false.
    if (flag < 0) return true;
    return record && record[kLayout.fields[static_cast<uint32_t>(flag)].offset] != 0;
}

void SetProcedureOptionSectionInUse(uint8_t* record, uint32_t section, bool inUse)
{
    // Sections without a flag are passed over silently. For section 2 this is the only setter that
    // works, because its flag has no tag for SetOptionByte.
    const int32_t flag = ProcedureOptionSectionOf(section).flag;
    if (record && flag >= 0)
        record[kLayout.fields[static_cast<uint32_t>(flag)].offset] = inUse ? 1 : 0;
}

// The first call allocates the record; later ones clear the same block again, so pointers into it
// stay good. Sections 18 and 19 come through with their contents, the others go back to their
// defaults. False means that the allocation failed.
bool InitProcedureOptions()
{
    if (!ProcedureOptions) {
        if (!Allocate(ProcedureOptions, static_cast<int32_t>(kProcedureOptionsSize))) return false;
        // A new block is not cleared: the kept sections start empty.
        std::memset(ProcedureOptions, 0, kProcedureOptionsSize);
    }
    // The two kept sections wait on the stack, so keeping them cannot fail.
    const ProcedureOptionSection& plot = kLayout.sections[18];
    const ProcedureOptionSection& calculators = kLayout.sections[19];
    // The sizes are compile-time constants, 32 bytes here and 1,040 below, so both are plain
    // arrays.
    uint8_t keptPlot[kLayout.sections[18].size];
    uint8_t keptCalculators[kLayout.sections[19].size];
    std::memcpy(keptPlot, ProcedureOptions + plot.offset, plot.size);
    std::memcpy(keptCalculators, ProcedureOptions + calculators.offset, calculators.size);
    std::memset(ProcedureOptions, 0, kProcedureOptionsSize);
    std::memcpy(ProcedureOptions + plot.offset, keptPlot, plot.size);
    std::memcpy(ProcedureOptions + calculators.offset, keptCalculators, calculators.size);
    // Comes after the clearing, which would wipe the defaults. It leaves the two restored sections
    // alone, as all their fields default to zero.
    SetDefaults(ProcedureOptions, true);
    return true;
}

// Clears the whole block, sections 18 and 19 included, unlike InitProcedureOptions. The record
// must therefore be kProcedureOptionsSize bytes long, not just as long as its fields.
void ResetProcedureOptions(uint8_t* record)
{
    if (!record) return;
    std::memset(record, 0, kProcedureOptionsSize);
    SetDefaults(record, false);
}

void FreeProcedureOptions()
{
    Deallocate(ProcedureOptions);
}

void InitProcedureOptionsModule()
{
    // Registered at every start-up: the list empties when it runs, and
    // freeing twice is harmless.
    RegisterModuleExit(FreeProcedureOptions);
    InitProcedureOptions();
}

uint8_t GetOptionByte(const uint8_t* record, uint16_t tag)
{
    const ProcedureOptionField* field = FieldOfType(record, tag, T::U8);
    return field ? record[field->offset] : 0;
}

void SetOptionByte(uint8_t* record, uint16_t tag, uint8_t value)
{
    if (const ProcedureOptionField* field = FieldOfType(record, tag, T::U8))
        record[field->offset] = value;
}

uint16_t GetOptionWord(const uint8_t* record, uint16_t tag)
{
    const ProcedureOptionField* field = FieldOfType(record, tag, T::U16);
    return field ? static_cast<uint16_t>(LoadLittleEndian(record + field->offset, 2)) : 0;
}

void SetOptionWord(uint8_t* record, uint16_t tag, uint16_t value)
{
    if (const ProcedureOptionField* field = FieldOfType(record, tag, T::U16))
        StoreLittleEndian(record + field->offset, value, 2);
}

int32_t GetOptionInt(const uint8_t* record, uint16_t tag)
{
    const ProcedureOptionField* field = FieldOfType(record, tag, T::I32);
    // The unsigned step keeps the bit pattern: four bytes of 255 come back as -1, the default of
    // tag 1800.
    return field ? static_cast<int32_t>(
                       static_cast<uint32_t>(LoadLittleEndian(record + field->offset, 4)))
                 : 0;
}

void SetOptionInt(uint8_t* record, uint16_t tag, int32_t value)
{
    if (const ProcedureOptionField* field = FieldOfType(record, tag, T::I32))
        StoreLittleEndian(record + field->offset, static_cast<uint32_t>(value), 4);
}

double GetOptionReal(const uint8_t* record, uint16_t tag, uint32_t index)
{
    // Looks the field up directly because FieldOfType takes one type and two are allowed here. The
    // width bounds the index: 0 alone for a single double, 0 to 4 for the 40 bytes of tag 1120, 0
    // to 119 for the 960 of tag 4880.
    const ProcedureOptionField* field = FindProcedureOption(tag);
    if (!record || !field || (field->type != T::F64 && field->type != T::F64Array) ||
        index >= field->width / 8u)
        return 0.0;
    // Carries the bits over unchanged, with no numeric conversion, so special values survive
    // storing and loading.
    return std::bit_cast<double>(LoadLittleEndian(record + field->offset + index * 8, 8));
}

void SetOptionReal(uint8_t* record, uint16_t tag, double value, uint32_t index)
{
    const ProcedureOptionField* field = FindProcedureOption(tag);
    if (!record || !field || (field->type != T::F64 && field->type != T::F64Array) ||
        index >= field->width / 8u)
        return;
    StoreLittleEndian(record + field->offset + index * 8, std::bit_cast<uint64_t>(value), 8);
}

void GetOptionText(const uint8_t* record, uint16_t tag, WideSpan text, uint32_t index)
{
    uint32_t offset = 0;
    uint32_t units = 0;
    // Emptied before the lookup, so an unknown tag, a wrong type or an index out of range gives an
    // empty text and not the caller's old one.
    text.terminate(0);
    if (!TextField(record, tag, index, offset, units)) return;
    uint32_t n = 0;
    // The field's last unit is its terminator's room: a text never fills it.
    while (n + 1 < units && n + 1 < text.capacity()) {
        const WCHAR c = static_cast<WCHAR>(LoadLittleEndian(record + offset + n * 2, 2));
        if (c == 0) break;
        text.put(n++, c);
    }
    text.terminate(n);
}

void SetOptionText(uint8_t* record, uint16_t tag, WideView text, uint32_t index)
{
    uint32_t offset = 0;
    uint32_t units = 0;
    if (!TextField(record, tag, index, offset, units)) return;
    // Cuts at one unit less than the field holds: 300 characters put into a 264-unit field keep
    // the first 263.
    const uint32_t length = text.length() < units - 1 ? text.length() : units - 1;
    // Runs over the whole field, not just the text, so the terminator is there and nothing of a
    // longer earlier text stays behind it in the record.
    for (uint32_t i = 0; i < units; ++i)
        StoreLittleEndian(record + offset + i * 2, i < length ? text.at(i) : 0, 2);
}

uint8_t* OptionBlock(uint8_t* record, uint16_t tag, uint32_t& width)
{
    // Set first, so a caller that gets null also sees a width of 0.
    width = 0;
    const ProcedureOptionField* field = FieldOfType(record, tag, T::Block);
    if (!field) return nullptr;
    width = field->width;
    // Points into the record itself: writes through it change the option at once, and it is good
    // only as long as the record is.
    return record + field->offset;
}
