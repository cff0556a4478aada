// The descriptors of the procedures: the check that refuses a faulty
// option table before the program runs it, and the stored block that the
// table writes and reads field by field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/procedure_spec.h"

namespace {

// Checks a procedure's descriptor from two sides: CheckProcedureSpec has to name the fault in each
// bad option table, and the store and load routines have to carry a record through the byte block
// by the same table. The record here has a member of each kind the table handles, which are names,
// flags, an integer and a real. kGoodOptions ties those members to dialog slots, block offsets and
// script arguments, and kGood adds the steps. The faulty descriptors are copies of kGood with one
// or two settings replaced.
struct SpecRecord {
    WCHAR variable[kNameCapacity];
    WCHAR filter[kNameCapacity];
    uint8_t logTransform;
    bool paired;
    int32_t method;
    double level;
};

// A member of this record in a table for SpecRecord compiles, since the rows do not carry the
// record in their type. Only the check can refuse it.
struct OtherRecord {
    int32_t count;
};

bool Compute(SpecRecord&) { return true; }
void Write(SpecRecord&) {}
// The saved item takes its name from the variable, which the block test sees as Weight.
void Name(const SpecRecord& r, WideSpan name) { CopyString(name, WideView(r.variable)); }

using R = SpecRecord;

// No two stored fields may share a byte. The names take 528 bytes each, from 0 and from 528, and
// the two flags lie side by side at 33092 and 33093. The integer member has two rows, but the
// second only adds a dialog slot and stores nothing, so it does not collide with the first.
constexpr ProcedureOptionRow kGoodOptions[] = {
    Option<&R::variable>().Dialog(DialogSlot::Name1).Stored(0).Script(ScriptField::Variable1),
    Option<&R::filter>().Dialog(DialogSlot::Name9).Stored(528).Script(ScriptField::Filter1),
    Option<&R::logTransform>().Dialog(DialogSlot::Flag2).Stored(33092).Script(ScriptField::LogX),
    Option<&R::paired>().Dialog(DialogSlot::Flag1).Stored(33093),
    Option<&R::method>().Dialog(DialogSlot::Choice).Stored(33048).Remembered(ScriptSetting::CvDuplicatesMethod),
    Option<&R::method>().DialogIn(DialogSlot::Option1),
    Option<&R::level>().Dialog(DialogSlot::Value1).Stored(32976).Script(ScriptField::TestValue),
    DialogConstant(DialogSlot::Option2, -1),
    StoredConstant(BlockField::Int32, 33084, 2),
};

// Each builder call returns a changed copy, so the fault cases can start from this constant and
// replace a single part of it.
constexpr ProcedureSpec kGood = ProcedureSpecOf<SpecRecord>()
                                    .Type(999)
                                    .Dialog(ProcedureDialog::OneVariable, 1)
                                    .Report(1, 2, 3)
                                    .Options(kGoodOptions)
                                    .Computes<Compute>()
                                    .Writes<Write>()
                                    .Names<Name>();

// An empty result means no fault, and a search in the joined text finds the wanted words whichever
// fault holds them.
std::string Joined(const std::vector<std::string>& faults)
{
    std::string all;
    for (const std::string& fault : faults) all += fault + "\n";
    return all;
}

TEST(ProcedureSpec, AWellFormedTableHasNoFault)
{
    EXPECT_EQ(Joined(CheckProcedureSpec(kGood, "good")), "");
}

// One row of each fault, alone in a table of its own, and the words the
// fault's text holds.
constexpr ProcedureOptionRow kOutside[] = {Option<&R::method>().Stored(33110)};
// The start lies inside the block, but a name needs 528 bytes and would run to 33328.
constexpr ProcedureOptionRow kNameOutside[] = {Option<&R::variable>().Stored(32800)};
// The first name covers bytes 0 to 527, so a second one from 526 shares its last two bytes.
constexpr ProcedureOptionRow kOverlap[] = {Option<&R::variable>().Stored(0), Option<&R::filter>().Stored(526)};
// The integer covers 33048 to 33051 and the flag wants the first of these bytes.
constexpr ProcedureOptionRow kSameOffset[] = {Option<&R::method>().Stored(33048), Option<&R::paired>().Stored(33048)};
constexpr ProcedureOptionRow kNoSuchSlot[] = {Option<&R::variable>().Dialog(DialogSlot::Name3)};
// The slot kind suits an integer. The fault appears only with the variables dialog, which the case
// below sets.
constexpr ProcedureOptionRow kNoSuchOption[] = {Option<&R::method>().Dialog(DialogSlot::Option6)};
constexpr ProcedureOptionRow kWrongSlotKind[] = {Option<&R::variable>().Dialog(DialogSlot::Flag1)};
constexpr ProcedureOptionRow kWrongValueSlot[] = {Option<&R::method>().Dialog(DialogSlot::Value1)};
// One member may be read from two different slots, as in kGoodOptions, but one slot may not be
// claimed by two rows.
constexpr ProcedureOptionRow kSharedSlot[] = {Option<&R::method>().Dialog(DialogSlot::Choice),
                                              Option<&R::method>().Dialog(DialogSlot::Choice)};
constexpr ProcedureOptionRow kWrongScript[] = {Option<&R::variable>().Script(ScriptField::LogX)};
constexpr ProcedureOptionRow kTextIntoNumber[] = {Option<&R::level>().Script(ScriptField::Filter2)};
constexpr ProcedureOptionRow kRememberedName[] = {Option<&R::variable>().Remembered(ScriptSetting::TrimPercent)};
// StoredAs names the kind of block field explicitly, which is how a real can be declared as a name
// at all.
constexpr ProcedureOptionRow kWrongBlock[] = {Option<&R::level>().StoredAs(BlockField::Name, 0)};
constexpr ProcedureOptionRow kOtherRecord[] = {Option<&OtherRecord::count>().Stored(33048)};

TEST(ProcedureSpec, EachFaultOfATableIsRefused)
{
    // The words need only occur somewhere in the text, so a case may carry a further fault. The
    // own-dialog case does, as its table also has the integer past the end.
    const struct {
        const char* what;
        ProcedureSpec spec;
        const char* words;
    } cases[] = {
        {"an integer past the end", kGood.Options(kOutside), "outside the stored block"},
        {"a name past the end", kGood.Options(kNameOutside), "outside the stored block"},
        {"two names overlapping", kGood.Options(kOverlap), "share bytes of the stored block"},
        {"two fields on one offset", kGood.Options(kSameOffset), "share bytes of the stored block"},
        {"a name slot the one-variable dialog has not", kGood.Options(kNoSuchSlot), "does not have"},
        {"an option the variables dialog has not", kGood.Dialog(ProcedureDialog::Variables, 1).Options(kNoSuchOption),
         "does not have"},
        {"a slot when the procedure asks nothing", kGood.Dialog(ProcedureDialog::None), "does not have"},
        {"a dialog of its own without its step", kGood.Dialog(ProcedureDialog::Own, 1).Options(kOutside),
         "no ask step"},
        {"a name in a flag slot", kGood.Options(kWrongSlotKind), "another kind than its member"},
        {"an integer in a value slot", kGood.Options(kWrongValueSlot), "another kind than its member"},
        {"two rows reading one slot", kGood.Options(kSharedSlot), "share a dialog slot"},
        {"a name from a number argument", kGood.Options(kWrongScript), "script argument of another kind"},
        {"a number from a text argument", kGood.Options(kTextIntoNumber), "script argument of another kind"},
        {"a remembered name", kGood.Options(kRememberedName), "remembered setting"},
        {"a real stored as a name", kGood.Options(kWrongBlock), "another kind of field"},
        {"a member of another record", kGood.Options(kOtherRecord), "another record"},
        {"no type", kGood.Type(0), "no analysis type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string faults = Joined(CheckProcedureSpec(c.spec, "tried"));
        EXPECT_NE(faults.find(c.words), std::string::npos) << faults;
        // The name handed to the check has to appear in the text, so that a fault can be traced to
        // its descriptor.
        EXPECT_NE(faults.find("tried"), std::string::npos) << faults;
    }
    // The builder takes the steps as template arguments, so a missing one is made by clearing the
    // pointer in a copy.
    ProcedureSpec noSteps = kGood;
    noSteps.write = nullptr;
    EXPECT_NE(Joined(CheckProcedureSpec(noSteps, "tried")).find("step is missing"), std::string::npos);
}

TEST(ProcedureSpec, TheBlockHoldsEachFieldAtItsOffsetAndReadsItBack)
{
    SpecRecord r{};
    CopyString(WideSpan(r.variable), WideView(u"Weight"));
    CopyString(WideSpan(r.filter), WideView(u"Sex=1"));
    r.logTransform = 7; // any value but 0 is on, and is stored as 1
    r.paired = true;
    r.method = -3;
    r.level = 0.95;
    // The fill differs from every value written below, so bytes that were skipped can be told from
    // bytes set to zero.
    std::vector<uint8_t> block(kParameterAreaSize, 0xEE);
    WCHAR name[kSavedAnalysisNameCapacity] = {};
    StoreProcedureSettings(kGood, name, block.data(), kParameterAreaSize, &r);
    EXPECT_EQ(std::u16string(name), u"Weight");
    EXPECT_EQ(block[0], 'W');
    EXPECT_EQ(block[1], 0);
    // Weight has six letters and takes bytes 0 to 11, so the terminator begins at 12.
    EXPECT_EQ(block[12], 0); // the name's terminator
    EXPECT_EQ(block[527], 0); // the rest of the slot zero
    EXPECT_EQ(block[528], 'S');
    EXPECT_EQ(block[33092], 1);
    EXPECT_EQ(block[33093], 1);
    EXPECT_EQ(ReadBlobInt32(block.data(), kParameterAreaSize, 33048), -3);
    EXPECT_EQ(ReadBlobReal(block.data(), kParameterAreaSize, 32976), 0.95);
    // This value comes from the table's constant row and has no member in the record.
    EXPECT_EQ(ReadBlobInt32(block.data(), kParameterAreaSize, 33084), 2);
    // Bytes no row names are left as they were.
    EXPECT_EQ(block[33100], 0xEE);

    SavedAnalysis item{};
    // The item only borrows the vector's memory, so it must not be given to FreeSavedAnalysis.
    item.blob = block.data();
    item.blobSize = kParameterAreaSize;
    SpecRecord back{};
    LoadProcedureSettings(kGood, item, &back);
    EXPECT_EQ(std::u16string(back.variable), u"Weight");
    EXPECT_EQ(std::u16string(back.filter), u"Sex=1");
    // The 7 went into the block as 1, so a stored record reads back normalised and not bit for
    // bit.
    EXPECT_EQ(back.logTransform, 1);
    EXPECT_TRUE(back.paired);
    EXPECT_EQ(back.method, -3);
    EXPECT_EQ(back.level, 0.95);
}

TEST(ProcedureSpec, AShortBlockReadsItsMissingFieldsAsZeroAndTakesNoWriteBeyondItsEnd)
{
    SpecRecord r{};
    CopyString(WideSpan(r.variable), WideView(u"X"));
    r.method = 5;
    r.level = 2.5;
    // The names fit, the options lie beyond the end.
    std::vector<uint8_t> block(2000, 0);
    // The guard is added before data() is taken, because push_back may move the bytes. The calls
    // are told 2000, so the byte at index 2000 lies outside the block.
    block.push_back(0xAB); // a guard after the block
    WCHAR name[kSavedAnalysisNameCapacity] = {};
    StoreProcedureSettings(kGood, name, block.data(), 2000, &r);
    EXPECT_EQ(block[2000], 0xAB);
    SavedAnalysis item{};
    item.blob = block.data();
    item.blobSize = 2000;
    SpecRecord back{};
    // The members start with other values, so the zeros below show that loading overwrites a
    // missing field and does not skip it.
    back.method = 77;
    back.level = 3.0;
    LoadProcedureSettings(kGood, item, &back);
    // Both names end by byte 1056 and survive, while the lowest option offset, 32976, is far past
    // the 2000 bytes.
    EXPECT_EQ(std::u16string(back.variable), u"X");
    EXPECT_EQ(back.method, 0);
    EXPECT_EQ(back.level, 0.0);
}

} // namespace
