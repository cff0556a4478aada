/*
 * Runs the variable-selection dialogs, one procedure for the many kinds listed in a table, with
 * the procedure options record as the meeting place of caller, dialog and memory.
 * RunVariablesDialog loads the caller's entries into the record's dialog fields, offers the names
 * last accepted in the same family when the caller gave none, and runs the dialog. On acceptance
 * the fields go back to the caller and also into the family's own block of the record, which is
 * where the next offer comes from. The two-sample family keeps its selection outside the record,
 * in a structure reached through a service. Tags name the record's fields throughout, and storing
 * and offering must use the same tags to find each other.
 */
#include "app/framework/variables_dialog.h"

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/service_record.h"
#include "app/document/procedure_options.h"
#include "app/document/variable_dialog_services.h"
#include "app/framework/dialog_controls.h"
#include "app/framework/procedure_dialog_services.h"
#include "app/framework/variables_dialog_setup.h"

#include <cstring>

namespace {

namespace F = ProcedureField;
namespace B = FamilyField;
using Fam = VariablesFamily;

constexpr int32_t kProcedureDialogStatus = 1;
// The title strings that are ours to name; the others are the numbers the
// language library holds them under.
constexpr VariablesDialogKind kKinds[] = {
    {1, 3014, 164, 264, Fam::A},    {2, 3015, 236, 265, Fam::A},    {3, 3103, 35, 262, Fam::A},
    {4, 3016, 42, 300, Fam::B},     {5, 3018, 167, 266, Fam::A},    {6, 3019, 36, 267, Fam::A},
    {7, 3020, 241, 0, Fam::C},      {8, 3021, 242, 0, Fam::C},      {9, 3122, 181, 0, Fam::C},
    {10, 3022, 188, 321, Fam::D},   {11, 3023, 45, 324, Fam::M},    {12, 3024, 194, 326, Fam::C},
    {13, 3035, 247, 0, Fam::F},     {16, 3038, 249, 334, Fam::E},   {17, 3039, 38, 338, Fam::E},
    {18, 3055, 198, 280, Fam::B},   {19, 3061, 202, 0, Fam::G},     {20, 3065, 155, 311, Fam::D},
    {21, 3068, 185, 650, Fam::D},   {23, 3022, 186, 2538, Fam::D},  {24, 3022, 187, 2539, Fam::D},
    {25, 3077, 199, 2551, Fam::B},  {26, 3101, 193, 2602, Fam::C},  {28, 3111, 564, 0, Fam::H},
    {29, 3112, 569, 0, Fam::I},     {30, 3114, 570, 0, Fam::I},     {32, 3116, 576, 0, Fam::None},
    {34, 3129, 250, 0, Fam::E},     {35, 3130, 593, 0, Fam::E},     {36, 3014, 828, 485, Fam::B},
    {37, 3167, 616, 0, Fam::E},     {38, 3199, 744, 0, Fam::B},     {39, 3200, 747, 0, Fam::B},
    {40, 3203, 751, 0, Fam::B},     {41, 3218, 783, 0, Fam::I},     {42, 3112, 786, 20394, Fam::I},
    {43, 3221, 787, 0, Fam::I},     {44, 3222, 788, 0, Fam::I},     {45, 3112, 795, 20408, Fam::I},
    {46, 3223, 798, 0, Fam::I},     {47, 3226, 804, 0, Fam::J},     {48, 3227, 802, 0, Fam::K},
    {49, 3229, 810, 0, Fam::D},     {50, 3238, 824, 0, Fam::I},     {51, 3239, 825, 0, Fam::L},
    {52, 3270, 251, 0, Fam::E},
};
// The kind numbers have gaps (14, 15 and 22 have no row), so this count is neither the highest
// kind nor a way to index by kind. A row added or removed has to change the 46 as well.
static_assert(sizeof(kKinds) / sizeof(kKinds[0]) == 46);

// constinit makes the initial value a compile-time one, so a Set made during another file's static
// initialisation cannot be overwritten by a later constructor here.
constinit ServiceRecord<TwoSampleSelectionServices> g_twoSampleRecord{};

// Fetched anew at each use instead of being kept; it may be null, which StoreFamilySelection
// checks before it calls any of the family functions.
uint8_t* Record() { return ProcedureOptions; }

// A whole 264-unit name from one field to another, bytes and all, so that
// the block holds exactly what the dialog field held.
void CopyName(uint16_t to, uint16_t from, uint32_t toIndex = 0)
{
    uint8_t* record = Record();
    const ProcedureOptionField* target = FindProcedureOption(to);
    const ProcedureOptionField* source = FindProcedureOption(from);
    // An unknown tag or an absent record makes the copy a silent no-op, so the target keeps its
    // former name.
    if (!record || !target || !source) return;
    constexpr uint32_t kBytes = kNameCapacity * 2;
    // toIndex picks one name in a field that holds several in a row. A name is 264 * 2 = 528
    // bytes, so index 2 starts 1056 bytes into the field and needs a width of at least 1584.
    const uint32_t at = target->offset + toIndex * kBytes;
    if (source->width < kBytes || target->width < (toIndex + 1) * kBytes) return;
    // memmove, because source and target lie in the same record and memcpy would not allow them to
    // overlap.
    std::memmove(record + at, record + source->offset, kBytes);
}
void Byte(uint16_t to, uint8_t value) { SetOptionByte(Record(), to, value); }
void Int(uint16_t to, int32_t value) { SetOptionInt(Record(), to, value); }
void Real(uint16_t to, double value) { SetOptionReal(Record(), to, value); }
// The readers take the dialog's own numbering, which starts at 1, and read the record's dialog
// fields, not the family block being written.
uint8_t Flag(int32_t n) { return GetDialogFlag(F::Flag(n)); }
int32_t Option(int32_t n) { return GetDialogInt(F::Option(n)); }
int32_t Choice() { return GetDialogInt(F::Choice); }
double Value(int32_t n) { return GetDialogReal(F::Value(n)); }

// Name1, Name2 and the criterion into a block's first three name fields.
void StoreNames(uint16_t name1, uint16_t name2, uint16_t criterion)
{
    CopyName(name1, F::Name1);
    // A name2 tag of 0 stands for a family without a second name field.
    if (name2) CopyName(name2, F::Name(2));
    CopyName(criterion, F::Name9);
}

// Family A's equation code from the transformation pair: both logarithms
// make form 5, the first alone 3, the second alone 4; neither keeps the
// code, so a plain correlation does not undo a regression's choice.
void StoreEquationFromPair()
{
    const bool x = Flag(1) != 0;
    const bool y = Flag(2) != 0;
    if (x && y)
        SetOptionWord(Record(), B::AEquation, 5);
    else if (x)
        SetOptionWord(Record(), B::AEquation, 3);
    else if (y)
        SetOptionWord(Record(), B::AEquation, 4);
}

// Stores the three common names, then just the fields the kind has. What belongs to another kind
// of the family is not cleared, so the block gathers the last accepted settings of all of them.
void StoreFamilyA(int32_t kind)
{
    StoreNames(B::AName1, B::AName2, B::ACriterion);
    switch (kind) {
    case 1:
    case 3:
        Byte(B::ATransform1, Flag(1));
        Byte(B::ATransform2, Flag(2));
        StoreEquationFromPair();
        if (kind == 3) {
            // Kind 3 keeps its Flag 3 in the field where kind 6 keeps its Flag 5; whichever of the
            // two was accepted last decides the value.
            Byte(B::ABox7042, Flag(3));
            Byte(B::AScatterFlag4, Flag(4));
            Int(B::AScatterChoice, Choice());
            Int(B::AScatterOption1, Option(1));
            Int(B::AScatterOption2, Option(2));
        }
        break;
    case 2: SetOptionWord(Record(), B::ARankChoice, static_cast<uint16_t>(Choice())); break;
    case 5:
    case 6: {
        CopyName(B::AName3, F::Name(3));
        CopyName(B::AName11, F::Name11);
        const int32_t choice = Choice();
        SetOptionWord(Record(), B::AEquation, static_cast<uint16_t>(choice));
        // The reverse of StoreEquationFromPair: code 3 sets the first transformation, 4 the second
        // and 5 both. Choice 4, for instance, gives 0 and 1. The two mappings have to change
        // together, or the block's code and its pair would disagree after a regression.
        Byte(B::ATransform1, choice == 3 || choice == 5);
        Byte(B::ATransform2, choice == 4 || choice == 5);
        Byte(B::AIntercept, Flag(4));
        if (kind == 5) {
            Int(B::ARegressionOption2, Option(2));
        } else {
            Byte(B::ABox7042, Flag(5));
            Int(B::APlotOption1, Option(1));
        }
        break;
    }
    default: break;
    }
}

void StoreFamilyB(int32_t kind)
{
    if (kind != 38) StoreNames(B::BName1, B::BName2, B::BCriterion);
    else StoreNames(B::BName1, B::BName2, B::BCriterion);
    switch (kind) {
    case 4:
    case 39:
        Int(B::BChoice, Choice());
        Byte(B::BFlag1, Flag(1));
        // Flag n lives at BFlag1 + 10 * (n - 1), so Flag 2 is at + 10 and Flag 5 at + 40. Kinds 4
        // and 39 share flags 1, 2 and 5; flags 3 and 4 are written for kind 4 alone.
        Byte(B::BFlag1 + 10, Flag(2));
        Byte(B::BFlag1 + 40, Flag(5));
        Int(B::BOption1, Option(1));
        Real(B::BValue1, Value(1));
        if (kind == 4) {
            CopyName(B::BName11, F::Name11);
            Byte(B::BFlag1 + 20, Flag(3));
            Byte(B::BFlag1 + 30, Flag(4));
        } else {
            CopyName(B::BMultipleName3, F::Name(3));
            Byte(B::BMultipleFlag6, Flag(6));
        }
        break;
    case 18:
        CopyName(B::BName11, F::Name11);
        // The tags run from + 0 for Flag 1 to + 30 for Flag 4; the sum is an int, hence the cast
        // back to a tag.
        for (int32_t n = 1; n <= 4; ++n) Byte(static_cast<uint16_t>(B::BPassingFlag1 + 10 * (n - 1)), Flag(n));
        // Flag6 has no field of its own in the block (see the report): the
        // record's catalogue ends kind 18's copies at Flag4.
        break;
    case 25:
        CopyName(B::BMountainName3, F::Name(3));
        Int(B::BMountainFlag1, Flag(1));
        break;
    // This choice is kept in one byte, unlike the full integer of kinds 4 and 39, so it can hold
    // only 0 to 255.
    case 38: Byte(B::BDuplicatesChoice, static_cast<uint8_t>(Choice())); break;
    case 40:
        Byte(B::BResponsivenessFlag1, Flag(1));
        Byte(B::BResponsivenessFlag2, Flag(2));
        break;
    // Kind 36 ends here: it is of this family but remembers only its names.
    default: break;
    }
}

// Several fields serve more than one kind: CFlag1 and CAnovaOption2 both 7 and 8, CValue1 both 7
// and 9, CName3 both 8 and 26. Changing the meaning of one for a single kind changes what the
// other kind left there.
void StoreFamilyC(int32_t kind)
{
    StoreNames(B::CName1, B::CName2, B::CCriterion);
    switch (kind) {
    case 7:
        Byte(B::CFlag1, Flag(1));
        Real(B::CValue1, Value(1));
        Int(B::CAnovaOption2, Option(2));
        Int(B::CAnovaOption3, Option(3));
        break;
    case 8:
        CopyName(B::CName3, F::Name(3));
        Byte(B::CFlag1, Flag(1));
        Int(B::CAnovaOption2, Option(2));
        break;
    case 9:
        Byte(B::CKruskalFlag1, Flag(1));
        Int(B::CKruskalOption1, Option(1));
        Real(B::CValue1, Value(1));
        break;
    case 12:
    case 26:
        if (kind == 26) CopyName(B::CName3, F::Name(3));
        Byte(B::CFlag1, Flag(1));
        Byte(B::CFlag2, Flag(2));
        if (kind == 12) Byte(B::CGraphFlag4, Flag(4));
        Int(B::COption1, Option(1));
        Int(B::COption2, Option(2));
        Int(B::CChoice, Choice());
        break;
    default: break;
    }
}

void StoreFamilyD(int32_t kind)
{
    StoreNames(B::DName1, B::DName2, B::DCriterion);
    switch (kind) {
    case 20:
        Byte(B::DKappaFlag1, Flag(1));
        Int(B::DKappaChoice, Choice());
        break;
    case 21:
        Int(B::DChartChoice, Choice());
        // These three flags have consecutive tags, + 0 to + 2, not the step of 10 used for most
        // numbered fields.
        for (int32_t n = 1; n <= 3; ++n) Byte(static_cast<uint16_t>(B::DChartFlag1 + n - 1), Flag(n));
        break;
    case 49:
        Byte(B::DRiskFlag2, Flag(2));
        Byte(B::DRiskFlag3, Flag(3));
        Byte(B::DRiskFlag4, Flag(4));
        break;
    // Kinds 10, 23 and 24 store nothing beyond the common names.
    default: break;
    }
}

// StoreNames does not fit this family, whose second remembered name is the dialog's Name7 and not
// its Name2.
void StoreFamilyE(int32_t kind)
{
    CopyName(B::EName1, F::Name1);
    CopyName(B::EName7, F::Name(7));
    CopyName(B::ECriterion, F::Name9);
    // The tag where kind 17's loop puts Flag 8, since 10 * (8 - 1) = 70. Kinds 16 and 52 put their
    // Flag 2 there, so the three kinds share one setting under two dialog numbers.
    const uint16_t sharedFlag8 = B::ERocFlag1 + 70;
    switch (kind) {
    case 16:
    case 52:
        // Names 2 to 6 go to EName1 + 10 up to EName1 + 50. Kind 52 has the single Name11 in their
        // place.
        if (kind == 16)
            for (int32_t n = 2; n <= 6; ++n) CopyName(static_cast<uint16_t>(B::EName1 + 10 * (n - 1)), F::Name(n));
        else
            CopyName(B::EName11, F::Name11);
        Int(B::EOption1, Option(1));
        Int(B::EOption2, Option(2));
        Byte(B::ERocFlag1, Flag(1));
        Byte(sharedFlag8, Flag(2));
        break;
    case 17:
        for (int32_t n = 1; n <= 9; ++n) Byte(static_cast<uint16_t>(B::ERocFlag1 + 10 * (n - 1)), Flag(n));
        Int(B::EChoice, Choice());
        // Fills the first five of the value fields that kind 35 uses up to the eighth; the last
        // three keep what kind 35 stored.
        for (int32_t n = 1; n <= 5; ++n) SetOptionReal(Record(), static_cast<uint16_t>(B::EValue1 + 10 * (n - 1)), Value(n));
        Int(B::EOption1, Option(1));
        Int(B::EOption2, Option(2));
        Int(B::ERocOption3, Option(3));
        break;
    case 34:
        Int(B::EChoice, Choice());
        Byte(B::EDotFlag1, Flag(1));
        break;
    case 35:
        Int(B::EChoice, Choice());
        Int(B::ECriterionOption1, Option(1));
        Byte(B::EDotFlag1, Flag(1));
        Byte(B::ECriterionFlag2, Flag(2));
        Byte(B::ECriterionFlag3, Flag(3));
        for (int32_t n = 1; n <= 8; ++n) SetOptionReal(Record(), static_cast<uint16_t>(B::EValue1 + 10 * (n - 1)), Value(n));
        break;
    default: break;
    }
}

void StoreFamilyI(int32_t kind)
{
    CopyName(B::IName1, F::Name1);
    CopyName(B::ICriterion, F::Name9);
    // Kind 41 has fields of its own for its names and flags and returns early, so the option and
    // flags that the other kinds share stay as they were.
    if (kind == 41) {
        // The numbering starts at Name2 here: Name2 goes to + 0 and Name4 to + 20.
        for (int32_t n = 2; n <= 4; ++n) CopyName(static_cast<uint16_t>(B::IForestName2 + 10 * (n - 2)), F::Name(n));
        Byte(B::IForestFlag1, Flag(1));
        Byte(B::IForestFlag2, Flag(2));
        return;
    }
    // MetaNameSlot answers 0 for a name the kind does not keep. For kind 43 this copies Name2 and
    // Name3 and passes over 4 to 7.
    for (int32_t n = 2; n <= 7; ++n)
        if (const uint16_t slot = MetaNameSlot(kind, n)) CopyName(slot, F::Name(n));
    Int(B::IOption1, Option(1));
    Byte(B::IFlag1, Flag(1));
    Byte(B::IFlag2, Flag(2));
    Byte(B::IFlag3, Flag(3));
    Byte(B::IFlag5, Flag(5));
    Byte(B::IFlag6, Flag(6));
    // Flag 4 is stored for kind 50 alone; the other kinds leave the field untouched.
    if (kind == 50) Byte(B::IGenericFlag4, Flag(4));
}

void StoreTwoSampleSelection()
{
    TwoSampleSelection* shared = GetTwoSampleSelection();
    if (!shared) return;
    // The order of these tags is the layout of the shared names array. OfferFamilyNames reads the
    // array back with the same list, so both must change together.
    const uint16_t names[4] = {F::Name1, F::Name(2), F::Name9, F::Name10};
    for (int32_t i = 0; i < 4; ++i) GetDialogText(names[i], WideSpan(shared->names[i]));
    shared->numbers[0] = Choice();
    shared->numbers[1] = Option(1);
    shared->numbers[2] = Option(2);
    // Marks the selection as present; OfferFamilyNames offers nothing from it while this is 0.
    shared->stored = 1;
}

// Copies a caller's name into a record field, at most 263 units, reading
// the caller's buffer no further than its capacity.
void NameIn(uint16_t tag, WideSpan name)
{
    NameString copy;
    CopyString(copy, WideView(name));
    SetDialogText(tag, copy);
}

// Overwrites the dialog fields with the caller's values. The entries' arrays count from 0 and the
// record's fields from 1, hence the n - 1 throughout.
void CopyEntriesIn(const VariablesDialogEntries& entries, const uint8_t* properties)
{
    for (int32_t n = 1; n <= 11; ++n) NameIn(F::Name(n), entries.Names[n - 1]);
    SetDialogInt(F::Choice, entries.Choice);
    for (int32_t n = 1; n <= 9; ++n) SetDialogFlag(F::Flag(n), entries.Flags[n - 1]);
    for (int32_t n = 1; n <= 4; ++n) SetDialogInt(F::Option(n), entries.Options[n - 1]);
    for (int32_t n = 1; n <= 8; ++n) SetDialogReal(F::Value(n), entries.Values[n - 1]);
    uint32_t width = 0;
    // OptionBlock reports the block's size in width. The copy takes the smaller of that and
    // kStatusPropertiesBytes, so it neither overruns the block nor reads past the caller's bytes.
    // Without properties the block is zeroed, so an earlier dialog's do not linger.
    if (uint8_t* status = OptionBlock(Record(), F::StatusProperties, width)) {
        if (properties)
            std::memcpy(status, properties, width < kStatusPropertiesBytes ? width : kStatusPropertiesBytes);
        else
            std::memset(status, 0, width);
    }
}

void CopyEntriesOut(VariablesDialogEntries& entries)
{
    for (int32_t n = 1; n <= 11; ++n) {
        WideSpan name = entries.Names[n - 1];
        // A name without a buffer is one the caller does not want back; the check also keeps
        // capacity() - 1 below from being taken of zero.
        if (name.capacity() == 0) continue;
        NameString copy;
        GetDialogText(F::Name(n), copy);
        CopyString(name, copy);
        // Closes the last unit whatever the copy did: a buffer of 10 units holds at most 9 of text
        // and a terminator at index 9.
        name.terminate(name.capacity() - 1);
    }
    entries.Choice = GetDialogInt(F::Choice);
    for (int32_t n = 1; n <= 9; ++n) entries.Flags[n - 1] = GetDialogFlag(F::Flag(n));
    for (int32_t n = 1; n <= 4; ++n) entries.Options[n - 1] = GetDialogInt(F::Option(n));
    for (int32_t n = 1; n <= 8; ++n) entries.Values[n - 1] = GetDialogReal(F::Value(n));
}

// Gives null when the shell has not supplied its function, and the dialog then runs without an
// owner.
HWND MainWindowNow()
{
    const DialogShellServices& shell = GetDialogShellServices();
    return shell.MainWindow ? shell.MainWindow() : nullptr;
}

} // namespace

// A search by number, needed because of the gaps in the table. The pointer leads into the constant
// table and stays valid; it is null for a kind without a row.
const VariablesDialogKind* FindVariablesDialogKind(int32_t kind)
{
    for (const VariablesDialogKind& row : kKinds)
        if (row.kind == kind) return &row;
    return nullptr;
}
uint32_t VariablesDialogKindCount() { return sizeof(kKinds) / sizeof(kKinds[0]); }
// An index past the end gives the first row, so the reference is valid for any argument; loop up
// to VariablesDialogKindCount to see each row once.
const VariablesDialogKind& VariablesDialogKindAt(uint32_t index)
{
    return kKinds[index < VariablesDialogKindCount() ? index : 0];
}

// Maps a dialog name number to the block field that keeps it, with 0 for "not kept".
uint16_t MetaNameSlot(int32_t kind, int32_t n)
{
    // Slot k of the thirteen is tag IMetaNames + 10 k: four names of the
    // two-by-two kinds, which kind 30 shares for its Name2 and Name5, kind
    // 30's own four, one name shared by kinds 43 and 44 and one of each,
    // and the two names of kinds 46 and 50.
    auto slot = [](int32_t k) { return static_cast<uint16_t>(FamilyField::IMetaNames + 10 * k); };
    switch (kind) {
    case 29:
    case 42:
    case 45: return n >= 2 && n <= 5 ? slot(n - 2) : 0;
    case 30: {
        // Name5 takes kSlots[3] = 2, the slot in which kinds 29, 42 and 45 keep their Name4. Name2
        // shares slot 0 with them under the same number.
        constexpr int32_t kSlots[] = {0, 4, 5, 2, 6, 7}; // Name2..Name7
        return n >= 2 && n <= 7 ? slot(kSlots[n - 2]) : 0;
    }
    case 43: return n == 2 ? slot(8) : n == 3 ? slot(9) : 0;
    case 44: return n == 2 ? slot(8) : n == 3 ? slot(10) : 0;
    case 46:
    case 50: return n == 2 ? slot(11) : n == 3 ? slot(12) : 0;
    // Kind 41 also gets 0, as StoreFamilyI stores its names without asking here.
    default: return 0;
    }
}

void SetTwoSampleSelectionServices(const TwoSampleSelectionServices& services) { g_twoSampleRecord.Set(services); }
bool IsTwoSampleSelectionServicesFilled() { return g_twoSampleRecord.IsFilled(); }
// Null when no service was set or when the service has no selection to give; callers must check.
TwoSampleSelection* GetTwoSampleSelection()
{
    const TwoSampleSelectionServices& services = g_twoSampleRecord.Get();
    return services.SharedSelection ? services.SharedSelection() : nullptr;
}

// Copies the accepted dialog fields into the block of the kind's family and marks the block as
// filled. It reads the dialog fields of the record, so it has to run before another dialog loads
// them.
void StoreFamilySelection(int32_t kind)
{
    const VariablesDialogKind* row = FindVariablesDialogKind(kind);
    if (!row || !Record()) return;
    uint16_t stored = 0;
    switch (row->family) {
    case Fam::A: StoreFamilyA(kind); stored = B::AStored; break;
    case Fam::B: StoreFamilyB(kind); stored = B::BStored; break;
    case Fam::C: StoreFamilyC(kind); stored = B::CStored; break;
    case Fam::D: StoreFamilyD(kind); stored = B::DStored; break;
    case Fam::E: StoreFamilyE(kind); stored = B::EStored; break;
    case Fam::F:
        CopyName(B::FName1, F::Name1);
        CopyName(B::FName7, F::Name(7));
        CopyName(B::FCriterion, F::Name9);
        CopyName(B::FName10, F::Name10);
        for (int32_t n = 1; n <= 5; ++n) Byte(static_cast<uint16_t>(B::FFlag1 + 10 * (n - 1)), Flag(n));
        stored = B::FStored;
        break;
    case Fam::G:
        // Name2 lands at GName1 + 10, the tag that kFamilyNames reads back as this family's second
        // name.
        for (int32_t n = 1; n <= 4; ++n) CopyName(static_cast<uint16_t>(B::GName1 + 10 * (n - 1)), F::Name(n));
        CopyName(B::GCriterion, F::Name9);
        Int(B::GChoice, Choice());
        Int(B::GOption1, Option(1));
        Int(B::GOption2, Option(2));
        Int(B::GOption3, Option(3));
        Int(B::GOption4, Option(4));
        Byte(B::GFlag1, Flag(1));
        Real(B::GValue1, Value(1));
        stored = B::GStored;
        break;
    case Fam::H:
        StoreNames(B::HName1, B::HName2, B::HCriterion);
        CopyName(B::HName11, F::Name11);
        Int(B::HChoice, Choice());
        Int(B::HOption1, Option(1));
        Int(B::HOption2, Option(2));
        for (int32_t n = 1; n <= 3; ++n) Byte(static_cast<uint16_t>(B::HFlag1 + 10 * (n - 1)), Flag(n));
        stored = B::HStored;
        break;
    case Fam::I: StoreFamilyI(kind); stored = B::IStored; break;
    case Fam::J:
        StoreNames(B::JName1, B::JName2, B::JCriterion);
        Int(B::JOption1, Option(1));
        Int(B::JChoice, Choice());
        Byte(B::JFlag1, Flag(1));
        Byte(B::JFlag2, Flag(2));
        stored = B::JStored;
        break;
    case Fam::K:
        // This family keeps six names and no criterion, which is why its row in kFamilyNames has
        // an empty third place.
        for (int32_t n = 1; n <= 6; ++n) CopyName(static_cast<uint16_t>(B::KName1 + 10 * (n - 1)), F::Name(n));
        for (int32_t n = 1; n <= 4; ++n) Real(static_cast<uint16_t>(B::KValue1 + 10 * (n - 1)), Value(n));
        Byte(B::KFlag1, Flag(1));
        stored = B::KStored;
        break;
    case Fam::L:
        CopyName(B::LName1List, F::Name1);
        CopyName(B::LName2, F::Name(2));
        CopyName(B::LName3, F::Name(3));
        CopyName(B::LCriterion, F::Name9);
        Byte(B::LFlag1, Flag(1));
        Byte(B::LFlag2, Flag(2));
        Byte(B::LFlag3, Flag(3));
        Byte(B::LFlag4, Flag(4));
        stored = B::LStored;
        break;
    // Returns before the mark below, because this family sets the mark in the shared selection
    // itself. Fam::None returns too: it keeps nothing, and no tag was chosen for it.
    case Fam::M: StoreTwoSampleSelection(); return;
    case Fam::None: return;
    }
    // Written after the fields, and the very byte that OfferFamilyNames tests before it trusts the
    // block's names.
    Byte(stored, 1);
}

namespace {

// The names a family remembers and a new dialog of it offers: the record's
// dialog field, and the block field that holds the family's copy.
struct FamilyName {
    uint16_t field;
    uint16_t copy;
};
// Ties a family to its filled mark and to at most three names; a pair with field 0 is an unused
// place and is skipped.
struct FamilyNames {
    Fam family;
    uint16_t stored;
    FamilyName names[3];
};
constexpr FamilyNames kFamilyNames[] = {
    {Fam::A, B::AStored, {{F::Name1, B::AName1}, {F::Name(2), B::AName2}, {F::Name9, B::ACriterion}}},
    {Fam::B, B::BStored, {{F::Name1, B::BName1}, {F::Name(2), B::BName2}, {F::Name9, B::BCriterion}}},
    {Fam::C, B::CStored, {{F::Name1, B::CName1}, {F::Name(2), B::CName2}, {F::Name9, B::CCriterion}}},
    {Fam::D, B::DStored, {{F::Name1, B::DName1}, {F::Name(2), B::DName2}, {F::Name9, B::DCriterion}}},
    {Fam::E, B::EStored, {{F::Name1, B::EName1}, {F::Name(7), B::EName7}, {F::Name9, B::ECriterion}}},
    {Fam::F, B::FStored, {{F::Name1, B::FName1}, {F::Name(7), B::FName7}, {F::Name9, B::FCriterion}}},
    {Fam::G, B::GStored, {{F::Name1, B::GName1}, {F::Name(2), B::GName1 + 10}, {F::Name9, B::GCriterion}}},
    {Fam::H, B::HStored, {{F::Name1, B::HName1}, {F::Name(2), B::HName2}, {F::Name9, B::HCriterion}}},
    {Fam::I, B::IStored, {{F::Name1, B::IName1}, {0, 0}, {F::Name9, B::ICriterion}}},
    {Fam::J, B::JStored, {{F::Name1, B::JName1}, {F::Name(2), B::JName2}, {F::Name9, B::JCriterion}}},
    {Fam::K, B::KStored, {{F::Name1, B::KName1}, {F::Name(2), B::KName1 + 10}, {0, 0}}},
    {Fam::L, B::LStored, {{F::Name1, B::LName1List}, {F::Name(2), B::LName2}, {F::Name9, B::LCriterion}}},
};

bool FieldEmpty(uint16_t field)
{
    NameString text;
    GetDialogText(field, text);
    return text.length() == 0;
}

// A dialog opened afresh (its caller gave no variable and no criterion)
// shows the variables and the criterion last accepted in its family, as
// the record keeps them; a caller's own names (a saved analysis edited as
// new, a link's context) are left as they are.
void OfferFamilyNames(const VariablesDialogKind& row)
{
    if (row.family == Fam::M) {
        const TwoSampleSelection* shared = GetTwoSampleSelection();
        const uint16_t fields[4] = {F::Name1, F::Name(2), F::Name9, F::Name10};
        // The null test must come first, as it guards the read of the mark.
        if (!shared || !shared->stored) return;
        for (uint16_t field : fields)
            if (!FieldEmpty(field)) return;
        for (int32_t i = 0; i < 4; ++i) SetDialogText(fields[i], WideView(shared->names[i]));
        return;
    }
    for (const FamilyNames& family : kFamilyNames) {
        if (family.family != row.family) continue;
        // Nothing of this family has been accepted yet, so the block holds no names to offer.
        if (GetOptionByte(Record(), family.stored) == 0) return;
        // A complete pass of checks before any copy: one name given by the caller stops the whole
        // offer. With only a criterion given, the variables stay empty and are not mixed with
        // remembered ones.
        for (const FamilyName& name : family.names)
            if (name.field && !FieldEmpty(name.field)) return;
        for (const FamilyName& name : family.names)
            if (name.field) CopyName(name.field, name.copy);
        return;
    }
}

} // namespace

// True only when the dialog was accepted. Otherwise the caller's entries and the family block are
// unchanged, though the record's dialog fields may not be.
bool RunVariablesDialog(int32_t kind, VariablesDialogEntries& entries, const uint8_t* properties)
{
    // The template does not identify the kind, since kinds 29, 42 and 45 all use 3112; the kind is
    // therefore put into the record before the dialog starts.
    SetDialogInt(F::DialogKind, kind);
    const bool recalling = RecallingRecentCommand();
    // When a recent command is recalled, the record's fields are used as they stand; copying the
    // entries in would replace them.
    if (!recalling) CopyEntriesIn(entries, properties);
    const VariablesDialogKind* row = FindVariablesDialogKind(kind);
    if (!row) return false;
    // Must follow CopyEntriesIn, because it judges by the loaded fields whether the caller gave
    // any names.
    if (!recalling) OfferFamilyNames(*row);
    const VariableDialogServices& help = GetVariableDialogServices();
    if (help.SetCurrentHelpId) help.SetCurrentHelpId(row->helpId);
    const int32_t answer =
        RunDialog(MainWindowNow(), VariablesDialogProc, row->templateId, kProcedureDialogStatus, 0);
    // Done for every answer, cancel included, so that the next dialog loads its caller's entries
    // again.
    ClearRecallingRecentCommand();
    if (answer != 1) return false;
    SetProcedureDialogAccepted();
    // Reads the record, not the controls, so the dialog must have written its final values there
    // by the time it answers 1.
    CopyEntriesOut(entries);
    StoreFamilySelection(kind);
    return true;
}
