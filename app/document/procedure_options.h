// The procedure options: one record, held for the whole run, in which the
// procedures' dialogs keep what the user chose (variable names and
// expressions, the selection criterion, and the options of each family of
// dialogs), so that every dialog opens with what was chosen before.
//
// The record is a plain block of bytes that holds no pointers: it is
// compressed, copied and restored as bytes. Its fields fall into 20
// sections, each laid out as a nested record: a section starts at the
// alignment of its widest member and is padded to a multiple of it, and
// within a section every field sits at its natural alignment. The
// catalogue (procedure_options.cpp) lists every field once, in record
// order, with its stream tag, section, type, width and default; all
// offsets follow from it. Fields are read and written by offset,
// little-endian, and named by their stream tag.
//
// A section with a flag byte is in use when its flag is not 0: the dialog
// that owns it sets the flag when the user confirms it. Sections 1 and 20
// have no flag and are always in use; the flag of section 2 has no tag and
// is never stored.
#pragma once

#include "app/base/bounded_strings.h"

#include <cstdint>

// The whole record, and the part of it that holds fields (the last 50
// bytes hold none and are left out of snapshots).
constexpr uint32_t kProcedureOptionsSize = 102456;
constexpr uint32_t kProcedureOptionsFieldBytes = 102406;
constexpr uint32_t kProcedureOptionSections = 20;

enum class OptionType : uint8_t
{
    U8,
    U16,
    I32,
    F64,
    Text,      // 264 UTF-16 units; the stream holds the characters
    ShortText, // 64 UTF-16 units; the stream holds the characters
    WholeText, // 264 UTF-16 units that the stream holds whole
    TextList,  // 24 texts of 264 units, stored whole
    F64Array,
    Block, // bytes that belong to the dialog owning them
};

enum class OptionDefault : uint8_t
{
    Zero,
    MinusOne,     // an i32 of -1
    AllOnes,      // a u16 of 65535
    LargestAtInit // the missing real, set at initialisation only
};

struct ProcedureOptionField
{
    uint16_t tag; // 0: not stored
    uint8_t section;
    OptionType type;
    uint16_t width; // bytes
    OptionDefault byDefault;
    uint32_t offset;
};

struct ProcedureOptionSection
{
    uint32_t offset;
    uint32_t size;
    int32_t flag; // index of the flag field in record order, or -1
};

// The catalogue in record order, and in ascending tag order (the order of
// the stream; the tag-less flag of section 2 is not in it).
uint32_t ProcedureOptionFieldCount();
const ProcedureOptionField& ProcedureOptionFieldAt(uint32_t index);
uint32_t StoredProcedureOptionCount();
const ProcedureOptionField& StoredProcedureOptionAt(uint32_t index);
// The field of a tag, or null.
const ProcedureOptionField* FindProcedureOption(uint16_t tag);
// Sections 1 to 20.
const ProcedureOptionSection& ProcedureOptionSectionOf(uint32_t section);
// True for a section without a flag or with its flag set.
bool ProcedureOptionSectionInUse(const uint8_t* record, uint32_t section);
// Sets or clears the flag of a section that has one.
void SetProcedureOptionSectionInUse(uint8_t* record, uint32_t section, bool inUse);

// The record of the run; null only when it could not be allocated, and
// then every accessor below reads 0 and writes nothing.
extern uint8_t* ProcedureOptions;

// Allocates the record when there is none, then zeroes it and sets the
// defaults, keeping sections 18 (the predictive-values plot) and 19 (the
// calculators on summary data). False when the record could not be had.
bool InitProcedureOptions();
// Zeroes the whole record and sets the -1 and 65535 defaults; the missing
// real is not set, and no section is kept. Nothing for null.
void ResetProcedureOptions(uint8_t* record);
// Exit step: frees the record.
void FreeProcedureOptions();
// Module start-up: registers the exit step and initialises the record.
void InitProcedureOptionsModule();

// Fields by tag on any record of kProcedureOptionsSize bytes. A tag not in
// the catalogue, a field of another type or a null record reads 0 (texts
// empty) and writes nothing. A text is cut to its field's capacity, with
// its terminator.
uint8_t GetOptionByte(const uint8_t* record, uint16_t tag);
void SetOptionByte(uint8_t* record, uint16_t tag, uint8_t value);
uint16_t GetOptionWord(const uint8_t* record, uint16_t tag);
void SetOptionWord(uint8_t* record, uint16_t tag, uint16_t value);
int32_t GetOptionInt(const uint8_t* record, uint16_t tag);
void SetOptionInt(uint8_t* record, uint16_t tag, int32_t value);
// A real, or element `index` of an array of reals.
double GetOptionReal(const uint8_t* record, uint16_t tag, uint32_t index = 0);
void SetOptionReal(uint8_t* record, uint16_t tag, double value, uint32_t index = 0);
// A text, or text `index` of a list of 24.
void GetOptionText(const uint8_t* record, uint16_t tag, WideSpan text, uint32_t index = 0);
void SetOptionText(uint8_t* record, uint16_t tag, WideView text, uint32_t index = 0);
// The bytes of a block field and their count, or null.
uint8_t* OptionBlock(uint8_t* record, uint16_t tag, uint32_t& width);
