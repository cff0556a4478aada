// The descriptor of a statistical procedure: what the shared lifecycle
// (app/framework/procedure_lifecycle.h) needs to run it from the menu, a
// script line or a saved analysis, and nothing of its statistics.
//
// A procedure module keeps a typed parameter record (plain data: names in
// WCHAR[kNameCapacity], flags in uint8_t or bool, integers in int32_t,
// reals in double) and describes it here once:
// - its analysis type, dialog, report, title and help ids, block size;
// - one option table, each row binding one member of the record to its
//   named dialog slot, its place in the stored block, its script argument
//   and its remembered setting (any of them may be absent);
// - its steps: compute, report body and item name, and the few hooks where
//   the procedure departs from the common road (a clamp after the dialog,
//   an older block read with defaults, a dialog of its own).
//
//     constexpr ProcedureOptionRow kOptions[] = {
//         Option<&CorrelationParams::variableY>()
//             .Dialog(DialogSlot::Name1).Stored(CorrelationBlob::VariableY).Script(ScriptField::Variable2),
//         ...
//     };
//     constexpr ProcedureSpec kSpec = ProcedureSpecOf<CorrelationParams>()
//         .Type(kCorrelationType).Dialog(ProcedureDialog::Variables, kCorrelationDialogKind)
//         .Report(kCorrelationReportId, IDS_VARS_TITLE_CORRELATION, kCorrelationHelpId)
//         .Width(kCorrelationWidth).LinkContext<&CorrelationParams::linkContextPath>()
//         .Options(kOptions).Computes<ComputeCorrelation>().Writes<WriteCorrelationReport>()
//         .Names<ComposeCorrelationName>();
//
// The block is a stored format: each row names its offset and field type,
// and the lifecycle reads and writes it field by field, little-endian
// (app/framework/procedure_items.h). CheckProcedureSpec refuses a table
// whose fields leave the block or overlap, or name a slot the dialog does
// not have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/framework/script_settings.h"
#include "platform/types.h"
#include "lang/framework_ids.h"

// How a procedure asks for its settings on the menu road and in an edited
// re-run.
enum class ProcedureDialog : uint8_t {
    None,        // no dialog: the procedure runs at once
    Variables,   // the variables dialog (RunVariablesDialog) of the kind
    OneVariable, // the one-variable dialog (RunOneVariableDialog) of the kind
    Own,         // a dialog of the module's own (the descriptor's ask step)
};

// The named places of the shared dialogs' entries. The variables dialog has
// Name1..Name11, Flag1..Flag9, Option1..Option4, Value1..Value8 and Choice;
// the one-variable dialog Name1 (the variable), Name2, Name9 (the filter),
// Name11 (the subgroups), Flag1..Flag6, Option1..Option6, Value1..Value2 and
// Choice. The bootstrap fields are those of the procedure options record
// that the bootstrap options of either dialog edit.
enum class DialogSlot : uint8_t {
    None,
    Name1, Name2, Name3, Name4, Name5, Name6, Name7, Name8, Name9, Name10, Name11,
    Flag1, Flag2, Flag3, Flag4, Flag5, Flag6, Flag7, Flag8, Flag9,
    Option1, Option2, Option3, Option4, Option5, Option6,
    Value1, Value2, Value3, Value4, Value5, Value6, Value7, Value8,
    Choice,
    BootstrapReplications,
    BootstrapSeed,
};

// Which way a dialog slot goes: filled from the member before the dialog,
// read back into it after OK, or both.
enum class DialogFlow : uint8_t { Both, In, Out };

// The field of the script argument record (app/framework/script_arguments.h)
// that a script line's value comes from.
enum class ScriptField : uint8_t {
    None,
    // Texts.
    Variable1, Variable2, Variable3, Filter1, Filter2, Factor1, Factor2, Formula, Weights,
    // Values.
    LogX, LogY, AutoY, GraphType, XMin, XMax, YMin, YMax, TestValue, Prevalence, Lambda, Shift, Legend,
};

// The kind of the record member an option binds.
enum class OptionKind : uint8_t { None, Name, Flag, Bool, Integer, Real };

// How an option is kept in the stored block.
enum class BlockField : uint8_t { None, Name, Byte, Int16, Int32, Real };

constexpr uint32_t kNoBlockOffset = 0xFFFFFFFFu;

// The roads into a run, for the steps that start a record differently.
enum class ProcedureRoad : uint8_t { Menu, Script, Rerun };

namespace procedure_spec_detail {

template <typename T>
struct MemberPointer;
template <typename R, typename T>
struct MemberPointer<T R::*>
{
    using Record = R;
    using Type = T;
};

// One object per record type: its address tells the rows of one record from
// those of another.
template <typename R>
struct RecordTag
{
    static constexpr char tag = 0;
};

template <auto Member>
void* MemberAddress(void* record)
{
    using M = MemberPointer<decltype(Member)>;
    return &(static_cast<typename M::Record*>(record)->*Member);
}

template <auto Member, size_t I>
void* ElementAddress(void* record)
{
    using M = MemberPointer<decltype(Member)>;
    return &(static_cast<typename M::Record*>(record)->*Member)[I];
}

template <typename T>
constexpr OptionKind KindOf()
{
    if constexpr (std::is_same_v<T, WCHAR[kNameCapacity]>)
        return OptionKind::Name;
    else if constexpr (std::is_same_v<T, bool>)
        return OptionKind::Bool;
    else if constexpr (std::is_same_v<T, uint8_t>)
        return OptionKind::Flag;
    else if constexpr (std::is_same_v<T, int32_t>)
        return OptionKind::Integer;
    else if constexpr (std::is_same_v<T, double>)
        return OptionKind::Real;
    else
        static_assert(!sizeof(T), "an option is a name, a flag, an int32_t or a double");
}

constexpr BlockField DefaultBlockField(OptionKind kind)
{
    switch (kind) {
    case OptionKind::Name: return BlockField::Name;
    case OptionKind::Flag:
    case OptionKind::Bool: return BlockField::Byte;
    case OptionKind::Integer: return BlockField::Int32;
    case OptionKind::Real: return BlockField::Real;
    case OptionKind::None: break;
    }
    return BlockField::None;
}

// The record type of a step, from its first parameter (R& or const R&).
template <typename F>
struct StepRecord;
template <typename Ret, typename A, typename... Rest>
struct StepRecord<Ret (*)(A, Rest...)>
{
    using Type = std::remove_cvref_t<A>;
};

template <auto F>
using RecordOfStep = typename StepRecord<decltype(F)>::Type;

template <auto F>
bool Compute(void* record)
{
    return F(*static_cast<RecordOfStep<F>*>(record));
}
template <auto F>
void Write(void* record)
{
    F(*static_cast<RecordOfStep<F>*>(record));
}
template <auto F>
void Name(const void* record, WideSpan name)
{
    F(*static_cast<const RecordOfStep<F>*>(record), name);
}
template <auto F>
void Prepare(void* record, ProcedureRoad road, int32_t variant)
{
    F(*static_cast<RecordOfStep<F>*>(record), road, variant);
}
template <auto F>
void BeforeDialog(void* record, bool ofItem)
{
    F(*static_cast<RecordOfStep<F>*>(record), ofItem);
}
template <auto F>
void AfterDialog(void* record)
{
    F(*static_cast<RecordOfStep<F>*>(record));
}
template <auto F>
void AfterLoad(void* record, SavedAnalysis& item)
{
    F(*static_cast<RecordOfStep<F>*>(record), item);
}
template <auto F>
bool Ask(void* record, bool ofItem)
{
    return F(*static_cast<RecordOfStep<F>*>(record), ofItem);
}
template <auto F>
void Release(void* record)
{
    F(*static_cast<RecordOfStep<F>*>(record));
}

} // namespace procedure_spec_detail

// One option of a procedure: a member of its record (or, for a constant
// row, a value) and the places it goes to.
struct ProcedureOptionRow
{
    void* (*member)(void* record) = nullptr; // none: a constant row
    const void* recordTag = nullptr;
    OptionKind kind = OptionKind::None;
    DialogSlot slot = DialogSlot::None;
    DialogFlow flow = DialogFlow::Both;
    BlockField blockField = BlockField::None;
    uint32_t blockOffset = kNoBlockOffset;
    ScriptField script = ScriptField::None;
    bool remembered = false;
    ScriptSetting setting = ScriptSetting::Count;
    // The value of a constant row.
    int32_t constant = 0;

    // Both ways through the dialog slot.
    constexpr ProcedureOptionRow Dialog(DialogSlot s) const { return WithSlot(s, DialogFlow::Both); }
    // Into the dialog only (the slot shows the member; what the user leaves
    // there is read by another row or not at all).
    constexpr ProcedureOptionRow DialogIn(DialogSlot s) const { return WithSlot(s, DialogFlow::In); }
    // Kept in the block at the offset, in the member's own field type.
    constexpr ProcedureOptionRow Stored(uint32_t offset) const
    {
        return StoredAs(procedure_spec_detail::DefaultBlockField(kind), offset);
    }
    constexpr ProcedureOptionRow StoredAs(BlockField field, uint32_t offset) const
    {
        ProcedureOptionRow row = *this;
        row.blockField = field;
        row.blockOffset = offset;
        return row;
    }
    // Taken from the script argument record on the script road.
    constexpr ProcedureOptionRow Script(ScriptField field) const
    {
        ProcedureOptionRow row = *this;
        row.script = field;
        return row;
    }
    // Starts from the remembered setting on the menu and script roads (and
    // in a re-run when the block does not keep it), and is written back to
    // it when the dialog is confirmed.
    constexpr ProcedureOptionRow Remembered(ScriptSetting s) const
    {
        ProcedureOptionRow row = *this;
        row.remembered = true;
        row.setting = s;
        return row;
    }

private:
    constexpr ProcedureOptionRow WithSlot(DialogSlot s, DialogFlow f) const
    {
        ProcedureOptionRow row = *this;
        row.slot = s;
        row.flow = f;
        return row;
    }
};

// The row of a record member.
template <auto Member>
constexpr ProcedureOptionRow Option()
{
    using M = procedure_spec_detail::MemberPointer<decltype(Member)>;
    ProcedureOptionRow row;
    row.member = procedure_spec_detail::MemberAddress<Member>;
    row.recordTag = &procedure_spec_detail::RecordTag<typename M::Record>::tag;
    row.kind = procedure_spec_detail::KindOf<typename M::Type>();
    return row;
}

// The row of element I of a record member that is an array (the names of
// a procedure's list of variables, one row per slot).
template <auto Member, size_t I>
constexpr ProcedureOptionRow OptionAt()
{
    using M = procedure_spec_detail::MemberPointer<decltype(Member)>;
    static_assert(I < std::extent_v<typename M::Type>, "the element lies in the array");
    ProcedureOptionRow row;
    row.member = procedure_spec_detail::ElementAddress<Member, I>;
    row.recordTag = &procedure_spec_detail::RecordTag<typename M::Record>::tag;
    row.kind = procedure_spec_detail::KindOf<std::remove_extent_t<typename M::Type>>();
    return row;
}

// Room for N option rows, count of them in use: the table a procedure of
// several kinds builds for each kind in a constant expression.
template <size_t N>
struct ProcedureOptionTable
{
    ProcedureOptionRow rows[N];
    uint32_t count;
};

// A value the dialog slot is given before the dialog, whatever the record
// holds (the slots of other kinds that the dialog must not show as set).
constexpr ProcedureOptionRow DialogConstant(DialogSlot slot, int32_t value)
{
    ProcedureOptionRow row;
    row.kind = OptionKind::Integer;
    row.slot = slot;
    row.flow = DialogFlow::In;
    row.constant = value;
    return row;
}

// A value the block always holds at the offset (a layout version, a kind).
constexpr ProcedureOptionRow StoredConstant(BlockField field, uint32_t offset, int32_t value)
{
    ProcedureOptionRow row;
    row.kind = OptionKind::Integer;
    row.blockField = field;
    row.blockOffset = offset;
    row.constant = value;
    return row;
}

struct ProcedureSpec
{
    uint32_t typeId = 0;
    ProcedureDialog dialog = ProcedureDialog::None;
    int32_t dialogKind = 0;
    int32_t reportId = 0;
    uint32_t titleId = 0;
    int32_t helpId = 0;
    uint32_t blockSize = kParameterAreaSize;
    size_t recordSize = 0;
    const void* recordTag = nullptr;
    const ProcedureOptionRow* options = nullptr;
    uint32_t optionCount = 0;
    // The page's width: a constant, or a member the compute step sets.
    int32_t reportWidth = 0;
    void* (*widthMember)(void* record) = nullptr;
    // The report's files: the link context and the values a link saves.
    void* (*linkContextMember)(void* record) = nullptr;
    void* (*valuesFileMember)(void* record) = nullptr;
    // A script line without any script parameters set runs nothing.
    bool needsScriptArguments = false;

    // The steps. compute reads and computes (false when it wrote a page of
    // its own, or the user stopped); write is the report's body between
    // BeginReport and EndReport; name composes the saved item's name.
    bool (*compute)(void* record) = nullptr;
    void (*write)(void* record) = nullptr;
    void (*name)(const void* record, WideSpan name) = nullptr;
    // The hooks where a procedure departs from the common road: prepare
    // after the record was zeroed (before the remembered settings), before
    // and after the dialog, after the block was read, the module's own
    // dialog, and the release of what the record holds beyond itself.
    void (*prepare)(void* record, ProcedureRoad road, int32_t variant) = nullptr;
    void (*beforeDialog)(void* record, bool ofItem) = nullptr;
    void (*afterDialog)(void* record) = nullptr;
    void (*afterLoad)(void* record, SavedAnalysis& item) = nullptr;
    bool (*ask)(void* record, bool ofItem) = nullptr;
    void (*release)(void* record) = nullptr;
    // A record the module keeps for the whole program (zeroed by each run)
    // in place of one allocated per run.
    void* (*moduleRecord)() = nullptr;

private:
    // Defined ahead of the builders that call it: clang evaluates a member
    // template in a constant expression only once it has seen its body.
    template <typename Change>
    constexpr ProcedureSpec With(Change change) const
    {
        ProcedureSpec spec = *this;
        change(spec);
        return spec;
    }

public:
    constexpr ProcedureSpec Type(uint32_t id) const { return With([&](ProcedureSpec& s) { s.typeId = id; }); }
    constexpr ProcedureSpec Dialog(ProcedureDialog d, int32_t kind = 0) const
    {
        return With([&](ProcedureSpec& s) {
            s.dialog = d;
            s.dialogKind = kind;
        });
    }
    constexpr ProcedureSpec Report(int32_t report, uint32_t title, int32_t help) const
    {
        return With([&](ProcedureSpec& s) {
            s.reportId = report;
            s.titleId = title;
            s.helpId = help;
        });
    }
    constexpr ProcedureSpec Block(uint32_t size) const { return With([&](ProcedureSpec& s) { s.blockSize = size; }); }
    constexpr ProcedureSpec Width(int32_t width) const
    {
        return With([&](ProcedureSpec& s) { s.reportWidth = width; });
    }
    template <auto Member>
    constexpr ProcedureSpec Width() const
    {
        return With([&](ProcedureSpec& s) { s.widthMember = procedure_spec_detail::MemberAddress<Member>; });
    }
    template <auto Member>
    constexpr ProcedureSpec LinkContext() const
    {
        return With([&](ProcedureSpec& s) { s.linkContextMember = procedure_spec_detail::MemberAddress<Member>; });
    }
    template <auto Member>
    constexpr ProcedureSpec ValuesFile() const
    {
        return With([&](ProcedureSpec& s) { s.valuesFileMember = procedure_spec_detail::MemberAddress<Member>; });
    }
    template <size_t N>
    constexpr ProcedureSpec Options(const ProcedureOptionRow (&rows)[N]) const
    {
        return With([&](ProcedureSpec& s) {
            s.options = rows;
            s.optionCount = static_cast<uint32_t>(N);
        });
    }
    constexpr ProcedureSpec Options(const ProcedureOptionRow* rows, uint32_t count) const
    {
        return With([&](ProcedureSpec& s) {
            s.options = rows;
            s.optionCount = count;
        });
    }
    constexpr ProcedureSpec NeedsScriptArguments() const
    {
        return With([&](ProcedureSpec& s) { s.needsScriptArguments = true; });
    }
    template <auto F>
    constexpr ProcedureSpec Computes() const
    {
        return With([&](ProcedureSpec& s) { s.compute = procedure_spec_detail::Compute<F>; });
    }
    template <auto F>
    constexpr ProcedureSpec Writes() const
    {
        return With([&](ProcedureSpec& s) { s.write = procedure_spec_detail::Write<F>; });
    }
    template <auto F>
    constexpr ProcedureSpec Names() const
    {
        return With([&](ProcedureSpec& s) { s.name = procedure_spec_detail::Name<F>; });
    }
    template <auto F>
    constexpr ProcedureSpec Prepares() const
    {
        return With([&](ProcedureSpec& s) { s.prepare = procedure_spec_detail::Prepare<F>; });
    }
    template <auto F>
    constexpr ProcedureSpec BeforeDialog() const
    {
        return With([&](ProcedureSpec& s) { s.beforeDialog = procedure_spec_detail::BeforeDialog<F>; });
    }
    template <auto F>
    constexpr ProcedureSpec AfterDialog() const
    {
        return With([&](ProcedureSpec& s) { s.afterDialog = procedure_spec_detail::AfterDialog<F>; });
    }
    template <auto F>
    constexpr ProcedureSpec AfterLoad() const
    {
        return With([&](ProcedureSpec& s) { s.afterLoad = procedure_spec_detail::AfterLoad<F>; });
    }
    template <auto F>
    constexpr ProcedureSpec Asks() const
    {
        return With([&](ProcedureSpec& s) { s.ask = procedure_spec_detail::Ask<F>; });
    }
    template <auto F>
    constexpr ProcedureSpec Releases() const
    {
        return With([&](ProcedureSpec& s) { s.release = procedure_spec_detail::Release<F>; });
    }
    constexpr ProcedureSpec ModuleRecord(void* (*record)()) const
    {
        return With([&](ProcedureSpec& s) { s.moduleRecord = record; });
    }

};

// The descriptor of a procedure over the record type, to be filled in.
template <typename Record>
constexpr ProcedureSpec ProcedureSpecOf()
{
    static_assert(std::is_trivially_copyable_v<Record>, "a parameter record is plain data");
    ProcedureSpec spec;
    spec.recordSize = sizeof(Record);
    spec.recordTag = &procedure_spec_detail::RecordTag<Record>::tag;
    return spec;
}

// Whether the dialog has the slot.
bool DialogHasSlot(ProcedureDialog dialog, DialogSlot slot);

// The faults of a descriptor, one text each (none: it may run): an option
// of another record, a field that leaves the block or overlaps another, a
// slot the dialog does not have or of another kind than its member, a
// script field or remembered setting the member cannot take, a missing
// step. name names the procedure in the texts.
std::vector<std::string> CheckProcedureSpec(const ProcedureSpec& spec, const char* name);
