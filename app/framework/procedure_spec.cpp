/*
 * Checks a procedure's descriptor and returns its faults as texts, without calling any of its
 * steps. CheckProcedureSpec tests the descriptor as a whole first, then walks the option table,
 * holding each row against the descriptor and against the rows before it. The helpers above it
 * answer which slots a dialog has, which member kinds a slot or a block field takes, and how many
 * bytes a field fills. A fault does not end the check, so one call can report several, and no
 * state is kept between calls.
 */
#include "app/framework/procedure_spec.h"

#include "app/framework/procedure_items.h"

namespace {

using S = DialogSlot;

// Compares by declaration order, both ends included, so the slots of a group must stay next to
// each other in DialogSlot; a slot inserted inside a run joins that group.
bool Between(DialogSlot slot, DialogSlot first, DialogSlot last)
{
    return static_cast<uint8_t>(slot) >= static_cast<uint8_t>(first) &&
           static_cast<uint8_t>(slot) <= static_cast<uint8_t>(last);
}

bool IsNameSlot(DialogSlot slot) { return Between(slot, S::Name1, S::Name11); }
bool IsFlagSlot(DialogSlot slot) { return Between(slot, S::Flag1, S::Flag9); }
bool IsValueSlot(DialogSlot slot) { return Between(slot, S::Value1, S::Value8); }
bool IsFlagKind(OptionKind kind) { return kind == OptionKind::Flag || kind == OptionKind::Bool; }

// Relies on the texts standing together in ScriptField, from Variable1 to Weights; a new text
// field belongs inside that run, a new value after it.
bool IsTextField(ScriptField field)
{
    return static_cast<uint8_t>(field) >= static_cast<uint8_t>(ScriptField::Variable1) &&
           static_cast<uint8_t>(field) <= static_cast<uint8_t>(ScriptField::Weights);
}

// Bytes the field fills in the stored block. 0 means no field, which the callers test for.
uint32_t FieldWidth(BlockField field)
{
    switch (field) {
    case BlockField::Name: return kBlobNameSlotSize;
    case BlockField::Byte: return 1;
    case BlockField::Int16: return 2;
    case BlockField::Int32: return 4;
    case BlockField::Real: return 8;
    case BlockField::None: break;
    }
    return 0;
}

// Whether the member kind fits the slot.
bool SlotTakes(DialogSlot slot, OptionKind kind)
{
    if (IsNameSlot(slot)) return kind == OptionKind::Name;
    if (IsFlagSlot(slot)) return IsFlagKind(kind);
    if (IsValueSlot(slot)) return kind == OptionKind::Real;
    return kind == OptionKind::Integer;
}

// Looser than the slots: a flag may be stored in a wider integer field and an integer in a
// narrower one, while names and reals fit only their own field.
bool BlockTakes(BlockField field, OptionKind kind)
{
    switch (field) {
    case BlockField::Name: return kind == OptionKind::Name;
    case BlockField::Byte: return IsFlagKind(kind) || kind == OptionKind::Integer;
    case BlockField::Int16:
    case BlockField::Int32: return kind == OptionKind::Integer || IsFlagKind(kind);
    case BlockField::Real: return kind == OptionKind::Real;
    case BlockField::None: break;
    }
    return false;
}

// Rows are counted from 1 in the texts: row 0 reads "option 1".
std::string RowText(const char* name, uint32_t row)
{
    return std::string(name) + ": option " + std::to_string(row + 1);
}

} // namespace

// None and Own have no shared slots, so under them a row that names a slot is a fault.
bool DialogHasSlot(ProcedureDialog dialog, DialogSlot slot)
{
    switch (dialog) {
    case ProcedureDialog::Variables:
        return IsNameSlot(slot) || IsFlagSlot(slot) || Between(slot, S::Option1, S::Option4) ||
               IsValueSlot(slot) || slot == S::Choice || slot == S::BootstrapReplications ||
               slot == S::BootstrapSeed;
    case ProcedureDialog::OneVariable:
        return slot == S::Name1 || slot == S::Name2 || slot == S::Name9 || slot == S::Name11 ||
               Between(slot, S::Flag1, S::Flag6) || Between(slot, S::Option1, S::Option6) ||
               Between(slot, S::Value1, S::Value2) || slot == S::Choice ||
               slot == S::BootstrapReplications || slot == S::BootstrapSeed;
    case ProcedureDialog::None:
    case ProcedureDialog::Own: break;
    }
    return false;
}

std::vector<std::string> CheckProcedureSpec(const ProcedureSpec& spec, const char* name)
{
    std::vector<std::string> faults;
    auto fault = [&](std::string text) { faults.push_back(std::move(text)); };
    if (spec.typeId == 0) fault(std::string(name) + ": no analysis type");
    if (spec.recordSize == 0 && !spec.moduleRecord) fault(std::string(name) + ": no parameter record");
    if (spec.blockSize == 0) fault(std::string(name) + ": no stored block");
    // A graph's result is its window, which the graph skeleton opens: it
    // has no report body.
    const bool graph = spec.blockSize > kParameterAreaSize;
    if (!spec.compute || (!spec.write && !graph) || !spec.name)
        fault(std::string(name) + ": a compute, report or name step is missing");
    if (spec.dialog == ProcedureDialog::Own && !spec.ask) fault(std::string(name) + ": its own dialog has no ask step");
    if (spec.optionCount > 0 && !spec.options) fault(std::string(name) + ": no option table");
    // The table is tested again here because a count without a table has been reported but not
    // returned on.
    for (uint32_t i = 0; i < spec.optionCount && spec.options; ++i) {
        const ProcedureOptionRow& row = spec.options[i];
        const std::string at = RowText(name, i);
        const bool constant = row.member == nullptr;
        // Tags are compared by address, one per record type. A constant row binds no member and
        // carries no tag, so it is exempt.
        if (!constant && row.recordTag != spec.recordTag) fault(at + " binds a member of another record");
        if (row.slot != S::None) {
            if (!DialogHasSlot(spec.dialog, row.slot))
                fault(at + " names a dialog slot its dialog does not have");
            else if (!SlotTakes(row.slot, row.kind))
                fault(at + " binds a dialog slot of another kind than its member");
            else if (constant && row.flow != DialogFlow::In)
                fault(at + " writes a constant back from the dialog");
            else if (spec.dialog == ProcedureDialog::Variables && IsNameSlot(row.slot) && row.flow != DialogFlow::Both)
                fault(at + " passes a name slot of the variables dialog one way");
            // Two rows may share a slot only when one goes in and the other comes out, as when one
            // member is shown and another receives the answer. A Both row clashes with any other
            // row on its slot. Looking only at earlier rows reports each pair once.
            for (uint32_t j = 0; j < i; ++j) {
                const ProcedureOptionRow& other = spec.options[j];
                if (other.slot != row.slot) continue;
                const bool bothIn = other.flow != DialogFlow::Out && row.flow != DialogFlow::Out;
                const bool bothOut = other.flow != DialogFlow::In && row.flow != DialogFlow::In;
                if (bothIn || bothOut) fault(at + " and option " + std::to_string(j + 1) + " share a dialog slot");
            }
        }
        // Either half alone counts as stored, so a field without an offset, or an offset without a
        // field, is reported below.
        if (row.blockField != BlockField::None || row.blockOffset != kNoBlockOffset) {
            const uint32_t width = FieldWidth(row.blockField);
            // The offset is compared with the block size before the subtraction, which is unsigned
            // and would wrap. In a block of 100 bytes a Real at 92 just fits (8 left), while one
            // at 96 is refused (4 left).
            if (width == 0 || row.blockOffset == kNoBlockOffset || row.blockOffset > spec.blockSize ||
                width > spec.blockSize - row.blockOffset) {
                fault(at + " lies outside the stored block");
            } else if (!BlockTakes(row.blockField, row.kind)) {
                fault(at + " is stored as another kind of field than its member");
            } else {
                for (uint32_t j = 0; j < i; ++j) {
                    const ProcedureOptionRow& other = spec.options[j];
                    const uint32_t otherWidth = FieldWidth(other.blockField);
                    if (otherWidth == 0 || other.blockOffset == kNoBlockOffset) continue;
                    // Each field covers its offset up to, but not including, offset plus width. An
                    // Int32 at 8 ends before 12, so a field at 12 is free of it, but an Int16 at
                    // 10 overlaps.
                    if (row.blockOffset < other.blockOffset + otherWidth && other.blockOffset < row.blockOffset + width)
                        fault(at + " and option " + std::to_string(j + 1) + " share bytes of the stored block");
                }
            }
        }
        // Text arguments go to name members and value arguments to the other kinds; a mismatch
        // either way is a fault.
        if (row.script != ScriptField::None) {
            if (constant)
                fault(at + " takes a script argument into no member");
            else if (IsTextField(row.script) != (row.kind == OptionKind::Name))
                fault(at + " takes a script argument of another kind than its member");
        }
        // Count, the default setting of a row, stands for no setting and is refused along with
        // names and constants.
        if (row.remembered) {
            if (constant || row.kind == OptionKind::Name || row.setting >= ScriptSetting::Count)
                fault(at + " names a remembered setting its member cannot hold");
        }
    }
    return faults;
}
