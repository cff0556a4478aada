/*
 * Carries a statistical procedure from an empty parameter record to its report window, driven by
 * the option rows of its descriptor. One row ties a member of the record to a remembered setting,
 * a script field, a dialog slot and a field of the stored block, and the loops here copy along
 * those ties in either direction. Names are copied as text; other members pass through MemberValue
 * and SetMemberValue as doubles. The record must be filled before compute and freed after the
 * report, whose body reads it. g_outcome is shared by all procedures and describes the latest run
 * alone.
 */
#include "app/framework/procedure_lifecycle.h"

#include <cstdlib>
#include <cstring>

#include "app/base/messages.h"
#include "app/base/sorting.h"
#include "app/framework/dialog_controls.h"
#include "app/framework/one_variable_dialog.h"
#include "app/framework/option_dialogs.h"
#include "app/framework/procedure_items.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_arguments.h"
#include "app/framework/variables_dialog.h"

namespace {

// Holds the descriptor by address, so a descriptor has to outlive the queries made about its run.
ProcedureRunOutcome g_outcome;

// Needs the slots of one group to be consecutive enumerators. A slot before first would wrap to a
// huge index, so callers test the range with InSlots beforehand.
uint32_t SlotIndex(DialogSlot slot, DialogSlot first)
{
    return static_cast<uint32_t>(slot) - static_cast<uint32_t>(first);
}

// Both ends belong to the range.
bool InSlots(DialogSlot slot, DialogSlot first, DialogSlot last)
{
    return static_cast<uint8_t>(slot) >= static_cast<uint8_t>(first) &&
           static_cast<uint8_t>(slot) <= static_cast<uint8_t>(last);
}

// --- the members ---

WideSpan NameOf(const ProcedureOptionRow& row, void* record)
{
    // The row must have a member, and that member must have room for kNameCapacity characters;
    // neither is tested here.
    return WideSpan(static_cast<WCHAR*>(row.member(record)), kNameCapacity);
}

// A member as a number (a flag 1 or 0); a constant row's value.
double MemberValue(const ProcedureOptionRow& row, const void* record)
{
    // A row without a member can still feed a fixed number to a dialog slot, a setting or the
    // block.
    if (!row.member) return row.constant;
    void* at = row.member(const_cast<void*>(record));
    switch (row.kind) {
    case OptionKind::Flag: return *static_cast<uint8_t*>(at);
    case OptionKind::Bool: return *static_cast<bool*>(at) ? 1 : 0;
    // A double holds every 32-bit integer exactly, so the detour through double loses nothing.
    case OptionKind::Integer: return *static_cast<int32_t*>(at);
    case OptionKind::Real: return *static_cast<double*>(at);
    case OptionKind::Name:
    case OptionKind::None: break;
    }
    return 0;
}

// An integer member keeps the low 32 bits of the number, as the setting's
// own field keeps the low bits of a member written to it.
int32_t LowBits(double value)
{
    // NaN is the one value unequal to itself. The range test keeps the conversion to int64_t
    // defined: the upper literal rounds to 2^63, which is the first value too large. Within the
    // range the fraction is dropped and the high bits are cut: -1.7 gives -1, 4294967298 gives 2
    // and 3000000000 gives -1294967296.
    if (!(value == value) || value >= 9223372036854775807.0 || value <= -9223372036854775808.0) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(value)));
}

void SetMemberValue(const ProcedureOptionRow& row, void* record, double value)
{
    // A constant row has nowhere to store a number, so callers may pass it without a test of their
    // own.
    if (!row.member) return;
    void* at = row.member(record);
    switch (row.kind) {
    // Any nonzero number becomes 1, so a 5 from a dialog slot is not kept as 5.
    case OptionKind::Flag: *static_cast<uint8_t*>(at) = value != 0 ? 1 : 0; break;
    case OptionKind::Bool: *static_cast<bool*>(at) = value != 0; break;
    case OptionKind::Integer: *static_cast<int32_t*>(at) = LowBits(value); break;
    case OptionKind::Real: *static_cast<double*>(at) = value; break;
    case OptionKind::Name:
    case OptionKind::None: break;
    }
}

// --- the remembered settings ---

void CopyRememberedSettings(const ProcedureSpec& spec, void* record, bool onlyUnstored)
{
    for (uint32_t i = 0; i < spec.optionCount; ++i) {
        const ProcedureOptionRow& row = spec.options[i];
        if (!row.remembered) continue;
        // On a re-run these members belong to the item: LoadProcedureSettings fills them from the
        // block, and the user's current setting must not stand in for them.
        if (onlyUnstored && row.blockField != BlockField::None) continue;
        SetMemberValue(row, record, ReadScriptSetting(row.setting));
    }
}

void WriteRememberedSettings(const ProcedureSpec& spec, const void* record)
{
    for (uint32_t i = 0; i < spec.optionCount; ++i) {
        const ProcedureOptionRow& row = spec.options[i];
        // Names have no numeric value, so a remembered row is expected to be a number or a flag.
        if (row.remembered) WriteScriptSetting(row.setting, MemberValue(row, record));
    }
}

// --- the script road ---

const ScriptText* ScriptTextOf(const ScriptArguments& a, ScriptField field)
{
    // CopyProcedureScriptArguments chooses between this and ScriptValueOf by the row's kind, so a
    // Name row has to point to one of the texts listed here; other fields give null.
    switch (field) {
    case ScriptField::Variable1: return a.Variable1;
    case ScriptField::Variable2: return a.Variable2;
    case ScriptField::Variable3: return a.Variable3;
    case ScriptField::Filter1: return a.Filter1;
    case ScriptField::Filter2: return a.Filter2;
    case ScriptField::Factor1: return a.Factor1;
    case ScriptField::Factor2: return a.Factor2;
    case ScriptField::Formula: return a.Formula;
    case ScriptField::Weights: return a.Weights;
    default: return nullptr;
    }
}

double ScriptValueOf(const ScriptArguments& a, ScriptField field)
{
    // The counterpart for numbers and flags. A text field named by a numeric row ends in the
    // default and gives 0.
    switch (field) {
    case ScriptField::LogX: return a.LogX;
    case ScriptField::LogY: return a.LogY;
    case ScriptField::AutoY: return a.AutoY;
    case ScriptField::GraphType: return a.GraphType;
    case ScriptField::XMin: return a.XMin;
    case ScriptField::XMax: return a.XMax;
    case ScriptField::YMin: return a.YMin;
    case ScriptField::YMax: return a.YMax;
    case ScriptField::TestValue: return a.TestValue;
    case ScriptField::Prevalence: return a.Prevalence;
    case ScriptField::Lambda: return a.Lambda;
    case ScriptField::Shift: return a.Shift;
    case ScriptField::Legend: return a.Legend;
    default: return 0;
    }
}


// --- the dialogs ---

bool GoesIn(const ProcedureOptionRow& row) { return row.flow != DialogFlow::Out; }
// A constant row may go into a dialog but has no member to receive the answer, hence the extra
// test that GoesIn does without.
bool ComesOut(const ProcedureOptionRow& row) { return row.member && row.flow != DialogFlow::In; }

// The bootstrap fields live in the procedure options record either dialog
// edits; they are filled before and read after it.
bool FillBootstrapSlot(const ProcedureOptionRow& row, const void* record)
{
    // The result tells the caller whether the row was dealt with here; on true the shared dialog
    // loop skips its own slots for that row.
    if (row.slot == DialogSlot::BootstrapReplications)
        SetDialogInt(BootstrapField::Replications, LowBits(MemberValue(row, record)));
    else if (row.slot == DialogSlot::BootstrapSeed)
        SetDialogInt(BootstrapField::RandomSeed, LowBits(MemberValue(row, record)));
    else
        return false;
    return true;
}

bool ReadBootstrapSlot(const ProcedureOptionRow& row, void* record)
{
    // Mirrors FillBootstrapSlot, with the same meaning of the result. The number comes from the
    // dialog field, so this has to run after the dialog was confirmed.
    if (row.slot == DialogSlot::BootstrapReplications)
        SetMemberValue(row, record, GetDialogInt(BootstrapField::Replications));
    else if (row.slot == DialogSlot::BootstrapSeed)
        SetMemberValue(row, record, GetDialogInt(BootstrapField::RandomSeed));
    else
        return false;
    return true;
}

// The entries of the two shared dialogs by slot: the variables dialog
// edits the names in the record itself, the one-variable dialog holds
// copies of its four.
struct VariablesEntries
{
    VariablesDialogEntries e{};
    // These limits guard the array accesses in FlagSlot, IntegerSlot and ValueSlot, so they must
    // agree with the array lengths of VariablesDialogEntries.
    static constexpr DialogSlot kLastFlag = DialogSlot::Flag9;
    static constexpr DialogSlot kLastOption = DialogSlot::Option4;
    static constexpr DialogSlot kLastValue = DialogSlot::Value8;
    // Hands over the span and not its characters: the dialog works directly on the record, which
    // therefore has to stay alive while it runs. NameOut has nothing left to copy for the same
    // reason.
    void NameIn(DialogSlot slot, WideSpan name) { e.Names[SlotIndex(slot, DialogSlot::Name1)] = name; }
    void NameOut(DialogSlot, WideSpan) {}
    uint8_t* Flags() { return e.Flags; }
    int32_t* Options() { return e.Options; }
    double* Values() { return e.Values; }
    int32_t& Choice() { return e.Choice; }
    bool Run(int32_t kind) { return RunVariablesDialog(kind, e); }
};

struct OneVariableEntriesOf
{
    OneVariableEntries e{};
    // The limits differ from those of the variables dialog: fewer flags and values, but more
    // options. They must agree with the arrays of OneVariableEntries.
    static constexpr DialogSlot kLastFlag = DialogSlot::Flag6;
    static constexpr DialogSlot kLastOption = DialogSlot::Option6;
    static constexpr DialogSlot kLastValue = DialogSlot::Value2;
    WideSpan Name(DialogSlot slot)
    {
        // The name slots this dialog has are not consecutive, so they are matched one by one
        // instead of being indexed.
        switch (slot) {
        case DialogSlot::Name1: return e.Variable;
        case DialogSlot::Name2: return e.Second;
        case DialogSlot::Name9: return e.Criterion;
        case DialogSlot::Name11: return e.Subgroup;
        default: return WideSpan();
        }
    }
    // The dialog edits its own copy, so the record's name changes only when NameOut runs after OK.
    void NameIn(DialogSlot slot, WideSpan name) { CopyString(Name(slot), WideView(name)); }
    void NameOut(DialogSlot slot, WideSpan name) { CopyString(name, WideView(Name(slot))); }
    uint8_t* Flags() { return e.Flags; }
    int32_t* Options() { return e.Options; }
    double* Values() { return e.Values; }
    int32_t& Choice() { return e.Choice; }
    bool Run(int32_t kind) { return RunOneVariableDialog(kind, e); }
};

// The slot's number, or none for a slot the dialog has not.
template <typename Entries>
double* ValueSlot(Entries& entries, DialogSlot slot)
{
    // Value3 is in range for the variables dialog and gives the third number; for the one-variable
    // dialog, whose last is Value2, it gives null.
    return InSlots(slot, DialogSlot::Value1, Entries::kLastValue) ? &entries.Values()[SlotIndex(slot, DialogSlot::Value1)]
                                                                  : nullptr;
}
template <typename Entries>
int32_t* IntegerSlot(Entries& entries, DialogSlot slot)
{
    // Choice is a field of its own outside the Options array, so it is answered before the range
    // test.
    if (slot == DialogSlot::Choice) return &entries.Choice();
    return InSlots(slot, DialogSlot::Option1, Entries::kLastOption)
               ? &entries.Options()[SlotIndex(slot, DialogSlot::Option1)]
               : nullptr;
}
template <typename Entries>
uint8_t* FlagSlot(Entries& entries, DialogSlot slot)
{
    // A null result makes RunSharedDialog try the next group of slots, and a row that fits no
    // group is passed over without a message.
    return InSlots(slot, DialogSlot::Flag1, Entries::kLastFlag) ? &entries.Flags()[SlotIndex(slot, DialogSlot::Flag1)]
                                                                : nullptr;
}

// The members into the dialog's slots, the dialog, and after OK the slots
// back into the members.
template <typename Entries>
bool RunSharedDialog(const ProcedureSpec& spec, void* record)
{
    // Slots that no row fills keep the initial values given by e{}.
    Entries entries;
    for (uint32_t i = 0; i < spec.optionCount; ++i) {
        const ProcedureOptionRow& row = spec.options[i];
        // The order of the tests matters: FillBootstrapSlot writes to the dialog fields as it
        // tests, so it must come last, after rows without a slot and rows that only come out have
        // been dropped.
        if (row.slot == DialogSlot::None || !GoesIn(row) || FillBootstrapSlot(row, record)) continue;
        // Names are sorted out first because MemberValue would give 0 for them.
        if (InSlots(row.slot, DialogSlot::Name1, DialogSlot::Name11))
            entries.NameIn(row.slot, NameOf(row, record));
        else if (uint8_t* flag = FlagSlot(entries, row.slot))
            *flag = static_cast<uint8_t>(MemberValue(row, record));
        else if (double* value = ValueSlot(entries, row.slot))
            *value = MemberValue(row, record);
        else if (int32_t* integer = IntegerSlot(entries, row.slot))
            *integer = LowBits(MemberValue(row, record));
    }
    // On Cancel no slot is read back. RunProcedure and RerunProcedure then free the record, so a
    // half-edited one is not computed.
    if (!entries.Run(spec.dialogKind)) return false;
    for (uint32_t i = 0; i < spec.optionCount; ++i) {
        const ProcedureOptionRow& row = spec.options[i];
        // ReadBootstrapSlot is again last, so an input-only row leaves its member untouched even
        // when it names a bootstrap slot.
        if (row.slot == DialogSlot::None || !ComesOut(row) || ReadBootstrapSlot(row, record)) continue;
        if (InSlots(row.slot, DialogSlot::Name1, DialogSlot::Name11))
            entries.NameOut(row.slot, NameOf(row, record));
        else if (uint8_t* flag = FlagSlot(entries, row.slot))
            SetMemberValue(row, record, *flag);
        else if (double* value = ValueSlot(entries, row.slot))
            SetMemberValue(row, record, *value);
        else if (int32_t* integer = IntegerSlot(entries, row.slot))
            SetMemberValue(row, record, *integer);
    }
    return true;
}

// --- the block ---

void StoreField(const ProcedureOptionRow& row, uint8_t* block, uint32_t size, const void* record)
{
    const uint32_t at = row.blockOffset;
    // For a Name row this is 0 and stays unused.
    const double value = MemberValue(row, record);
    switch (row.blockField) {
    case BlockField::Name:
        WriteBlobName(block, size, at, WideView(NameOf(row, const_cast<void*>(record))));
        break;
    case BlockField::Byte:
        // An Integer member keeps its low 8 bits, so 258 is stored as 2; other kinds are reduced
        // to 1 or 0.
        WriteBlobByte(block, size, at,
                      row.kind == OptionKind::Integer ? static_cast<uint8_t>(LowBits(value)) : value != 0 ? 1 : 0);
        break;
    // Cut to the low 16 bits: 70000 is stored as 4464, and 40000 reads back as -25536.
    case BlockField::Int16: WriteBlobInt16(block, size, at, static_cast<int16_t>(LowBits(value))); break;
    case BlockField::Int32: WriteBlobInt32(block, size, at, LowBits(value)); break;
    case BlockField::Real: WriteBlobReal(block, size, at, value); break;
    case BlockField::None: break;
    }
}

void LoadField(const ProcedureOptionRow& row, const uint8_t* block, uint32_t size, void* record)
{
    // A constant row is written to the block by StoreField but ignored on reading, since its value
    // is fixed by the table.
    if (!row.member) return;
    const uint32_t at = row.blockOffset;
    switch (row.blockField) {
    case BlockField::Name: ReadBlobName(block, size, at, NameOf(row, record)); break;
    case BlockField::Byte:
        // Makes the same distinction as StoreField. The byte is read unsigned: an Integer member
        // of -1 was stored as 255 and comes back as 255.
        SetMemberValue(row, record,
                       row.kind == OptionKind::Integer ? ReadBlobByte(block, size, at) : ReadBlobFlag(block, size, at));
        break;
    case BlockField::Int16: SetMemberValue(row, record, ReadBlobInt16(block, size, at)); break;
    case BlockField::Int32: SetMemberValue(row, record, ReadBlobInt32(block, size, at)); break;
    case BlockField::Real: SetMemberValue(row, record, ReadBlobReal(block, size, at)); break;
    case BlockField::None: break;
    }
}

void BeginOutcome(const ProcedureSpec& spec)
{
    // Clearing everything first means that a run which ends early does not report the window or
    // the confirmed dialog of the run before it.
    g_outcome = ProcedureRunOutcome{};
    g_outcome.spec = &spec;
}

} // namespace

void CopyProcedureScriptArguments(const ProcedureSpec& spec, const ScriptArguments& a, void* record)
{
    for (uint32_t i = 0; i < spec.optionCount; ++i) {
        const ProcedureOptionRow& row = spec.options[i];
        if (row.script == ScriptField::None || !row.member) continue;
        // Runs after the remembered settings were copied, so a number from the script arguments
        // replaces them without any test whether the line gave it.
        if (row.kind == OptionKind::Name)
            CopyScriptText(NameOf(row, record), ScriptTextOf(a, row.script));
        else
            SetMemberValue(row, record, ScriptValueOf(a, row.script));
    }
}

void* NewProcedureRecord(const ProcedureSpec& spec, ProcedureRoad road, int32_t variant)
{
    void* record = nullptr;
    // The module's record is storage the module keeps between runs. Zeroing it drops whatever it
    // still points to, so the previous run must have passed through FreeProcedureRecord, which
    // calls the release step.
    if (spec.moduleRecord) {
        record = spec.moduleRecord();
        if (!record) {
            // The message is shown here because this branch does not go through
            // AllocateProcedureRecord, which shows its own.
            ShowOutOfMemoryError(nullptr);
            return nullptr;
        }
        std::memset(record, 0, spec.recordSize);
    } else {
        record = AllocateProcedureRecord(spec.recordSize);
        if (!record) return nullptr;
    }
    // The prepare step comes before the settings, so a remembered setting overrides a default that
    // the step gave the same member.
    if (spec.prepare) spec.prepare(record, road, variant);
    CopyRememberedSettings(spec, record, road == ProcedureRoad::Rerun);
    return record;
}

void FreeProcedureRecord(const ProcedureSpec& spec, void*& record)
{
    // An empty pointer is accepted, and since the pointer is cleared below, a second call does
    // nothing.
    if (!record) return;
    // Must precede the free, as the step still needs the members to find what they hold.
    if (spec.release) spec.release(record);
    // Only memory from AllocateProcedureRecord goes to free; a module's own storage must not.
    if (!spec.moduleRecord) std::free(record);
    record = nullptr;
}

bool AskProcedureSettings(const ProcedureSpec& spec, void* record, bool ofItem)
{
    // Runs for every dialog kind, and also when the dialog is then cancelled.
    if (spec.beforeDialog) spec.beforeDialog(record, ofItem);
    // Stays false for an Own dialog without an ask routine, which therefore counts as cancelled.
    bool confirmed = false;
    switch (spec.dialog) {
    case ProcedureDialog::Variables: confirmed = RunSharedDialog<VariablesEntries>(spec, record); break;
    case ProcedureDialog::OneVariable: confirmed = RunSharedDialog<OneVariableEntriesOf>(spec, record); break;
    case ProcedureDialog::Own: confirmed = spec.ask && spec.ask(record, ofItem); break;
    // Without a dialog the step counts as confirmed, so the after-dialog step and the writing of
    // the settings still take place.
    case ProcedureDialog::None: confirmed = true; break;
    }
    if (!confirmed) return false;
    // Comes before the settings are written, so corrections it makes to the record are remembered
    // too.
    if (spec.afterDialog) spec.afterDialog(record);
    WriteRememberedSettings(spec, record);
    return true;
}

void StoreProcedureSettings(const ProcedureSpec& spec, WideSpan name, uint8_t* block, uint32_t blockSize,
                            const void* record)
{
    for (uint32_t i = 0; i < spec.optionCount; ++i) {
        const ProcedureOptionRow& row = spec.options[i];
        if (row.blockField != BlockField::None) StoreField(row, block, blockSize, record);
    }
    // Without a name routine the buffer stays as the caller passed it; NewProcedureItem and
    // RerunProcedure pass a zeroed one, which gives an empty name.
    if (spec.name) spec.name(record, name);
}

void LoadProcedureSettings(const ProcedureSpec& spec, SavedAnalysis& item, void* record)
{
    for (uint32_t i = 0; i < spec.optionCount; ++i) {
        const ProcedureOptionRow& row = spec.options[i];
        if (row.blockField != BlockField::None) LoadField(row, item.blob, item.blobSize, record);
    }
    // Runs last so that it can derive members from the ones just loaded.
    if (spec.afterLoad) spec.afterLoad(record, item);
}

SavedAnalysis* NewProcedureItem(const ProcedureSpec& spec, const void* record)
{
    // The blob arrives zeroed, so bytes that no row covers are stored as 0.
    SavedAnalysis* item = NewProcedureAnalysis(spec.typeId, spec.blockSize);
    if (!item) return nullptr;
    WCHAR name[kSavedAnalysisNameCapacity] = {};
    StoreProcedureSettings(spec, name, item->blob, item->blobSize, record);
    SetProcedureAnalysisName(*item, WideView(name));
    return item;
}

HWND ShowProcedureReport(const ProcedureSpec& spec, void* record, SavedAnalysis* item)
{
    // The item may be none. After this call it is no longer the caller's, even when no report
    // could be started, so callers must not use or free it.
    if (!BeginReport(spec.reportId, spec.helpId, static_cast<int32_t>(spec.titleId), item)) return nullptr;
    spec.write(record);
    ReportFiles files{};
    // The paths and the width are taken from the record after the body was written, so values that
    // spec.write puts there take effect. A path without a member stays empty.
    if (spec.valuesFileMember)
        CopyString(files.Path[0], WideView(static_cast<const WCHAR*>(spec.valuesFileMember(record)), kPathCapacity + 1));
    if (spec.linkContextMember)
        CopyString(files.Path[1], WideView(static_cast<const WCHAR*>(spec.linkContextMember(record)), kPathCapacity + 1));
    // The member, when named, must be a 32-bit integer; it replaces the fixed width of the
    // descriptor.
    const int32_t width = spec.widthMember ? *static_cast<int32_t*>(spec.widthMember(record)) : spec.reportWidth;
    return EndReport(width, files);
}

void RunProcedure(const ProcedureSpec& spec, bool fromScript, int32_t variant)
{
    // Comes before the record is requested, so that a run stopped by lack of memory still replaces
    // the previous outcome.
    BeginOutcome(spec);
    void* record = NewProcedureRecord(spec, fromScript ? ProcedureRoad::Script : ProcedureRoad::Menu, variant);
    if (!record) return;
    if (fromScript) {
        const ScriptArguments* arguments = CurrentScriptArguments();
        // Without script arguments the run goes on with the prepared defaults and remembered
        // settings, unless the descriptor insists on having them.
        if (arguments) {
            CopyProcedureScriptArguments(spec, *arguments, record);
        } else if (spec.needsScriptArguments) {
            FreeProcedureRecord(spec, record);
            SetCursorKind(0);
            return;
        }
    } else {
        if (!AskProcedureSettings(spec, record, false)) {
            FreeProcedureRecord(spec, record);
            SetCursorKind(0);
            return;
        }
        // A script run leaves this false.
        g_outcome.dialogConfirmed = true;
    }
    FinishProcedureRun(spec, record);
}

void FinishProcedureRun(const ProcedureSpec& spec, void*& record)
{
    // The item is created only after compute succeeds and is handed straight to the report, so no
    // path here has to free it.
    if (spec.compute(record)) g_outcome.window = ShowProcedureReport(spec, record, NewProcedureItem(spec, record));
    FreeProcedureRecord(spec, record);
    SetCursorKind(0);
}

HWND RerunProcedure(const ProcedureSpec& spec, SavedAnalysis*& item, bool withDialog)
{
    BeginOutcome(spec);
    // Tested after the outcome was begun: a refused re-run counts as the last one, with no window.
    if (!item || !item->blob) return nullptr;
    // The variant of the original run is not known here and is passed as 0; a procedure that
    // depends on it must recover it from the loaded settings.
    void* record = NewProcedureRecord(spec, ProcedureRoad::Rerun, 0);
    if (!record) return nullptr;
    // Comes before the dialog, which is to show the settings of the item.
    LoadProcedureSettings(spec, *item, record);
    if (withDialog) {
        // Nothing has been written to the item yet, so after Cancel it stays with the caller as it
        // was.
        if (!AskProcedureSettings(spec, record, true)) {
            FreeProcedureRecord(spec, record);
            SetCursorKind(0);
            return nullptr;
        }
        g_outcome.dialogConfirmed = true;
    }
    if (spec.compute(record)) {
        // The block is rewritten only once compute has succeeded, so a failed edit leaves the
        // stored settings intact, although AskProcedureSettings has already updated the remembered
        // ones. Without a dialog there is nothing new to store.
        if (withDialog) {
            WCHAR name[kSavedAnalysisNameCapacity] = {};
            StoreProcedureSettings(spec, name, item->blob, item->blobSize, record);
            SetProcedureAnalysisName(*item, WideView(name));
        }
        // The caller's pointer is cleared before the report starts, so the caller cannot free the
        // item a second time even when no window results.
        SavedAnalysis* handed = item;
        item = nullptr; // the page owns it from here, or it was freed
        g_outcome.window = ShowProcedureReport(spec, record, handed);
    }
    FreeProcedureRecord(spec, record);
    SetCursorKind(0);
    // None when compute answered false, because BeginOutcome cleared the window.
    return g_outcome.window;
}

const ProcedureRunOutcome& LastProcedureRun() { return g_outcome; }

void BeginProcedureOutcome(const ProcedureSpec& spec) { BeginOutcome(spec); }

// Sets the window of whichever descriptor began last, so an entry must call BeginProcedureOutcome
// first or the window is credited to another procedure.
void SetProcedureOutcomeWindow(HWND window) { g_outcome.window = window; }

void SetProcedureDialogConfirmed() { g_outcome.dialogConfirmed = true; }

bool LastProcedureDialogConfirmed(const ProcedureSpec& spec)
{
    // Descriptors are compared by address, not by content; a later run of another procedure makes
    // this false.
    return g_outcome.spec == &spec && g_outcome.dialogConfirmed;
}

HWND LastProcedureWindow(const ProcedureSpec& spec) { return g_outcome.spec == &spec ? g_outcome.window : nullptr; }
