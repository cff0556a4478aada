// The single-variable dialog over the English templates, the formula
// machine and a real worksheet, driven through the dialog manager's test
// answers: the table of kinds and the kinds it refuses, the copies in and
// out, the family blocks an acceptance stores (held against byte fixtures
// written from the record's published offsets), the set-up of the kinds
// with templates and F7 from the blocks, with stored blocks from elsewhere.
#include "app/framework/variables_dialog.h"

#include <cfloat>
#include <cstring>
#include <vector>

#include "app/base/messages.h"
#include "app/framework/variables_dialog_setup.h"
#include "tests/app/framework/procedure_dialog_fixture.h"
#include "lang/framework_ids.h"
#include "lang/descriptive_ids.h"

namespace framework_test {
namespace {

namespace F = ProcedureField;
namespace B = FamilyField;

// Returns the record's text for a tag, up to the first zero unit. Reading the record and not the
// control shows what the dialog kept after it closed.
std::u16string RecordText(uint16_t tag)
{
    WCHAR text[kNameCapacity] = {};
    GetDialogText(tag, WideSpan(text));
    return text;
}

// Eleven caller buffers of 264 units, all empty.
struct Buffers {
    // The spans in entries point into the names of this same object. A copy of a Buffers would
    // still write to the original's arrays, so the tests keep each one where it was made.
    WCHAR names[11][kNameCapacity] = {};
    VariablesDialogEntries entries;
    Buffers()
    {
        for (int i = 0; i < 11; ++i) entries.Names[i] = WideSpan(names[i]);
    }
    // Counts names from 1, as the record's fields do, whereas the arrays in entries count from 0:
    // Flags[3] is Flag 4 and Options[0] is Option 1.
    void Put(int n, std::u16string_view text) { CopyString(WideSpan(names[n - 1]), WideView(text)); }
    std::u16string Name(int n) const { return names[n - 1]; }
};

// The cases go through RunVariablesDialog with answers queued beforehand, so each covers the copy
// in, the set-up, the OK or Cancel and the copy out. The record and the family blocks live on
// between the runs of one test, and many cases rely on that.
class VariablesDialog : public ProcedureDialogTest {
protected:
    // Queues one opening of the dialog: the calls run inside it in the order given, then OK or
    // Cancel ends it. It has to come before the RunVariablesDialog that it answers, since that
    // call does not return while the dialog is open.
    static void Answer(UINT templateId, std::vector<std::function<void(HWND)>> calls, bool ok = true)
    {
        QvAnswerDialog(templateId);
        for (auto& call : calls) Inside(std::move(call));
        if (ok)
            QvAnswerPress(IDOK);
        else
            QvAnswerCancel();
    }
    static void Type(HWND dialog, int id, std::u16string text)
    {
        text.push_back(0);
        SetDlgItemTextW(dialog, id, text.data());
    }
    // Sends the dialog's own message for the key instead of a key press. The restore has finished
    // when this returns, so the controls can be examined at once.
    static void F7(HWND dialog) { SendMessageW(dialog, kDialogF7Message, 0, 0); }
    // The state is set first and the click reported afterwards, so the handler sees the new state.
    // Other buttons of a group are not cleared by this; a case that needs them off clears them
    // itself.
    static void Click(HWND dialog, int id, bool on)
    {
        CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
};

// --- the table of kinds ---

TEST_F(VariablesDialog, TableHoldsTheFortySixKindsAndRefusesTheRest)
{
    // Six numbers between 1 and 52 are gaps: 14, 15, 22, 27, 31 and 33. That leaves 52 - 6 = 46
    // rows.
    EXPECT_EQ(VariablesDialogKindCount(), 46u);
    for (int32_t kind : {14, 15, 22, 27, 31, 33, 0, -1, 53, 1000}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(FindVariablesDialogKind(kind), nullptr);
    }
    // Starting from 0 and requiring each kind to be greater than the last proves that the kinds
    // are positive, sorted and free of duplicates.
    int32_t previous = 0;
    for (uint32_t i = 0; i < VariablesDialogKindCount(); ++i) {
        const VariablesDialogKind& row = VariablesDialogKindAt(i);
        EXPECT_GT(row.kind, previous);
        previous = row.kind;
        // The lookup must return the very row of the table, so the addresses are compared and not
        // the contents.
        EXPECT_EQ(FindVariablesDialogKind(row.kind), &row);
    }
    // Kinds that borrow another kind's template.
    const struct {
        int32_t kind, sameAs;
    } shared[] = {{23, 10}, {24, 10}, {36, 1}, {42, 29}, {45, 29}};
    for (auto s : shared)
        EXPECT_EQ(FindVariablesDialogKind(s.kind)->templateId, FindVariablesDialogKind(s.sameAs)->templateId)
            << s.kind;
    // Kind 32 belongs to no family and so has no block to store to or restore from. Kind 11's
    // family keeps its selection outside the record, as later cases show.
    EXPECT_EQ(FindVariablesDialogKind(32)->family, VariablesFamily::None);
    EXPECT_EQ(FindVariablesDialogKind(11)->family, VariablesFamily::M);
    EXPECT_EQ(FindVariablesDialogKind(51)->helpId, 825);
}

// No dialog answer is queued, because none may open. The entries are copied into the record before
// the kind is looked up, so they are there even after the refusal.
TEST_F(VariablesDialog, RefusedKindOpensNothingButKeepsWhatWasCopiedIn)
{
    for (int32_t kind : {33, 14}) {
        SCOPED_TRACE(kind);
        Buffers b;
        b.Put(1, u"Weight");
        b.entries.Choice = 4;
        // A known value, so that a help topic set by a refused kind would be noticed.
        g_helpId = 7;
        EXPECT_FALSE(RunVariablesDialog(kind, b.entries));
        EXPECT_EQ(GetDialogInt(F::DialogKind), kind);
        EXPECT_EQ(RecordText(F::Name1), u"Weight");
        EXPECT_EQ(GetDialogInt(F::Choice), 4);
        EXPECT_EQ(g_helpId, 7) << "no help topic was chosen";
        EXPECT_EQ(g_accepted, 0);
    }
}

// --- copies in and out ---

TEST_F(VariablesDialog, NamesOfTheFullLengthGoInAndComeBackUnchanged)
{
    Buffers b;
    // The longest name allowed: 263 units, which with the terminator fill a buffer of 264 exactly.
    const std::u16string longName(kNameLength, u'W');
    b.Put(1, longName);
    b.Put(2, u"Height");
    b.Put(9, std::u16string(kNameLength, u'1'));
    b.entries.Flags[0] = 1;
    // This value and the option below have no control in the correlation dialog. They must travel
    // through the record and come back as they were.
    b.entries.Values[7] = 2.5;
    b.entries.Options[3] = 9;
    Text(3, 0, std::u16string(longName).c_str());
    Text(4, 0, std::u16string(kNameLength, u'1').c_str());
    // The first run is cancelled and looks at the way in alone; the second, with the same buffers,
    // adds the way out.
    Answer(IDD_VARS_CORRELATION, {[&](HWND d) { EXPECT_EQ(ItemText(d, IDC_VARS_NAME_1), longName); }}, false);
    EXPECT_FALSE(RunVariablesDialog(1, b.entries));
    EXPECT_EQ(RecordText(F::Name1), longName);
    EXPECT_EQ(g_helpId, 164);

    // Accepted with the fields untouched: read back and returned whole.
    Answer(IDD_VARS_CORRELATION, {});
    EXPECT_TRUE(RunVariablesDialog(1, b.entries));
    EXPECT_EQ(b.Name(1), longName);
    EXPECT_EQ(b.Name(9), std::u16string(kNameLength, u'1'));
    EXPECT_EQ(b.entries.Values[7], 2.5);
    EXPECT_EQ(b.entries.Options[3], 9);
    EXPECT_EQ(g_accepted, 1);
}

TEST_F(VariablesDialog, ShortCallerBuffersGetTruncatedTerminatedCopies)
{
    Buffers b;
    WCHAR shortName[6] = {u'A', u'B', u'C', u'D', u'E', u'F'}; // no terminator
    // The span gives a capacity of six units and all six are letters, so the copy has to stop by
    // the capacity and not by a terminator.
    b.entries.Names[0] = WideSpan(shortName);
    b.Put(2, u"Height");
    QvAnswerDialog(IDD_VARS_CORRELATION);
    // Ends the dialog as accepted without pressing OK, which leaves out the read-back and the
    // checks. The case is about the copies before and after the dialog.
    Inside([](HWND d) { EndDialog(d, 1); });
    EXPECT_TRUE(RunVariablesDialog(1, b.entries));
    EXPECT_EQ(RecordText(F::Name1), u"ABCDEF") << "read no further than the buffer's capacity";
    SetDialogText(F::Name1, WideView(u"Weight and more"));
    QvAnswerDialog(IDD_VARS_CORRELATION);
    Inside([](HWND d) { EndDialog(d, 1); });
    // Without this the second run would first copy the caller's short text over the longer name
    // just put in the record.
    g_recalling = true;
    EXPECT_TRUE(RunVariablesDialog(1, b.entries));
    // Six units hold five letters and the terminator, so "Weight and more" comes back as "Weigh".
    EXPECT_EQ(std::u16string(shortName), u"Weigh");
}

TEST_F(VariablesDialog, RerunFromRecentCommandsShowsTheSnapshotAndReturnsIt)
{
    // The record itself is the snapshot. With g_recalling set, the caller's "Group" is not copied
    // over it.
    SetDialogText(F::Name1, WideView(u"Height"));
    SetDialogText(F::Name(2), WideView(u"Weight"));
    SetDialogFlag(F::Flag(2), 1);
    g_recalling = true;
    Buffers b;
    b.Put(1, u"Group");
    Answer(IDD_VARS_CORRELATION, {[](HWND d) {
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_1), u"Height");
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7041));
           }});
    EXPECT_TRUE(RunVariablesDialog(1, b.entries));
    EXPECT_FALSE(g_recalling) << "the repeat ends with the dialog";
    EXPECT_EQ(b.Name(1), u"Height");
    // Flag 2 of the snapshot comes back at index 1, although the caller had left it 0.
    EXPECT_EQ(b.entries.Flags[1], 1);
}

// The name is changed in the dialog before Cancel, so the case would fail if the controls were
// read back on the way out.
TEST_F(VariablesDialog, CancelLeavesTheCallersValuesAndStoresNothing)
{
    Buffers b;
    b.Put(1, u"Weight");
    b.Put(2, u"Height");
    Answer(IDD_VARS_CORRELATION, {[](HWND d) { Type(d, IDC_VARS_NAME_1, u"Group"); }}, false);
    EXPECT_FALSE(RunVariablesDialog(1, b.entries));
    EXPECT_EQ(b.Name(1), u"Weight");
    // The stored mark of family A is what F7 and the fresh dialog look at, so a cancelled dialog
    // must not set it.
    EXPECT_EQ(GetOptionByte(ProcedureOptions, B::AStored), 0);
    EXPECT_EQ(g_accepted, 0);
}

TEST_F(VariablesDialog, OkTrimsTheNamesAndStoresTheFamily)
{
    Buffers b;
    // The caller gives nothing here; all entries are typed in the dialog, with blanks before and
    // after them.
    Answer(IDD_VARS_CORRELATION, {[](HWND d) {
               Type(d, IDC_VARS_NAME_1, u"  Weight  ");
               Type(d, IDC_VARS_NAME_2, u" Height");
               Type(d, IDC_VARS_CRITERION, u"Group=1   ");
               Click(d, IDC_VARS_BOX_7041, true);
           }});
    EXPECT_TRUE(RunVariablesDialog(1, b.entries));
    EXPECT_EQ(b.Name(1), u"Weight");
    EXPECT_EQ(b.Name(2), u"Height");
    EXPECT_EQ(b.Name(9), u"Group=1");
    EXPECT_EQ(b.entries.Flags[1], 1);
    // The mark says that the family has been confirmed. From now on its block can be offered to
    // the other kinds of the family.
    EXPECT_EQ(GetOptionByte(ProcedureOptions, B::AStored), 1);
    WCHAR stored[kNameCapacity] = {};
    GetOptionText(ProcedureOptions, B::AName1, WideSpan(stored));
    // The block gets the trimmed name and not the text as it was typed.
    EXPECT_EQ(std::u16string(stored), u"Weight");
}

// The second name is given, so the missing first one is the reason for the refusal. The balloon is
// looked at inside the dialog, before Cancel removes the control it stands on.
TEST_F(VariablesDialog, AnEmptyFirstVariableIsRefusedWithABalloon)
{
    Buffers b;
    SeenBalloon seen;
    QvAnswerDialog(IDD_VARS_CORRELATION);
    Inside([&](HWND d) {
        Type(d, IDC_VARS_NAME_2, u"Height");
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        seen = TakeBalloon(d, IDC_VARS_NAME_1, IDS_PROC_NO_VARIABLE);
    });
    QvAnswerCancel();
    EXPECT_FALSE(RunVariablesDialog(1, b.entries));
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.matches);
}

TEST_F(VariablesDialog, TheWeightsEntryIsTakenAsWrittenOnly)
{
    Buffers b;
    b.Put(1, u"Weight");
    b.Put(2, u"Height");
    // The first equation with Flag 4 on, which is what keeps that form available; with the flag
    // off the set-up would move the choice.
    b.entries.Choice = 1;
    b.entries.Flags[3] = 1;
    Answer(IDD_VARS_REGRESSION, {[](HWND d) { Type(d, IDC_VARS_NAME_3, kAutoWeightEntry); }});
    EXPECT_TRUE(RunVariablesDialog(5, b.entries));
    EXPECT_EQ(b.Name(3), kAutoWeightEntry);

    // In other case it is no entry of the list but an expression, and not
    // a sound one: the problem dialog opens and the dialog stays.
    QvAnswerDialog(IDD_VARS_REGRESSION);
    Inside([](HWND d) {
        Type(d, IDC_VARS_NAME_3, u"*** autoweight 1/sd^2 ***");
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    QvAnswerCancel();
    QvAnswerDialog(3079);
    QvAnswerCancel();
    // OK was pressed and not accepted, so the queued Cancel ends the dialog and the run reports
    // false.
    EXPECT_FALSE(RunVariablesDialog(5, b.entries));
}

// --- the family blocks against the published offsets ---

// The offsets the record's published layout gives for the family blocks,
// by the tag this dialog reads and writes them through.
TEST_F(VariablesDialog, FamilyFieldsStandAtThePublishedOffsets)
{
    // Names take 528 bytes, which is 264 units of two bytes, and the tags of a numbered series go
    // up by ten. So the sixth name of family E is tag EName1 + 50 and stands at 61368 + 5 * 528 =
    // 64008. Flags follow one byte apart and values eight: the eighth value is EValue1 + 70 at
    // 66136 + 7 * 8 = 66192. Documents hold these positions, so a moved field would be read from
    // the wrong place.
    const struct {
        uint16_t tag;
        uint32_t offset;
    } published[] = {
        {B::AStored, 37320}, {B::AName1, 34144}, {B::AName2, 34672}, {B::ACriterion, 35200}, {B::AName11, 35728},
        {B::AName3, 36256}, {B::AEquation, 37312}, {B::ARankChoice, 37314}, {B::ATransform1, 37316},
        {B::ATransform2, 37317}, {B::ABox7042, 37318}, {B::AIntercept, 37319}, {B::AScatterFlag4, 37321},
        {B::AScatterChoice, 37324}, {B::APlotOption1, 37328}, {B::AScatterOption1, 37332},
        {B::AScatterOption2, 37336}, {B::ARegressionOption2, 37352},
        {B::BStored, 37360}, {B::BName1, 37362}, {B::BName2, 37890}, {B::BCriterion, 38946},
        {B::BMountainName3, 38418}, {B::BName11, 39474}, {B::BMultipleName3, 40002}, {B::BValue1, 40536},
        {B::BChoice, 40544}, {B::BOption1, 40548}, {B::BFlag1, 40552}, {B::BFlag1 + 40, 40556},
        {B::BMultipleFlag6, 40557}, {B::BPassingFlag1, 40558}, {B::BPassingFlag1 + 30, 40561},
        {B::BMountainFlag1, 40564}, {B::BResponsivenessFlag1, 40568}, {B::BResponsivenessFlag2, 40569},
        {B::BDuplicatesChoice, 40570},
        {B::CStored, 40576}, {B::CName1, 40578}, {B::CName2, 41106}, {B::CName3, 41634}, {B::CCriterion, 42162},
        {B::CFlag1, 42690}, {B::CKruskalFlag1, 42693}, {B::CFlag2, 42691}, {B::CGraphFlag4, 42692},
        {B::COption1, 42696}, {B::COption2, 42700}, {B::CAnovaOption3, 42704}, {B::CKruskalOption1, 42708},
        {B::CChoice, 42712}, {B::CValue1, 42720}, {B::CAnovaOption2, 42728},
        {B::LStored, 42736}, {B::LName2, 42738}, {B::LName3, 43794}, {B::LName1List, 44322},
        {B::LCriterion, 58578}, {B::LFlag1, 59699}, {B::LFlag2, 59706}, {B::LFlag3, 59707}, {B::LFlag4, 59720},
        {B::DStored, 59736}, {B::DKappaFlag1, 59737}, {B::DName1, 59738}, {B::DName2, 60266},
        {B::DCriterion, 60794}, {B::DChartChoice, 61324}, {B::DKappaChoice, 61328}, {B::DRiskFlag2, 61332},
        {B::DRiskFlag4, 61334}, {B::DChartFlag1, 61335}, {B::DChartFlag1 + 2, 61337},
        {B::EStored, 61344}, {B::EDotFlag1, 61345}, {B::EChoice, 61348}, {B::ECriterionOption1, 61352},
        {B::EOption1, 61356}, {B::EOption2, 61360}, {B::ERocOption3, 61364}, {B::EName1, 61368},
        {B::EName1 + 10, 61896}, {B::EName1 + 50, 64008}, {B::EName7, 64536}, {B::ECriterion, 65064},
        {B::EName11, 65592}, {B::ERocFlag1, 66120}, {B::ERocFlag1 + 80, 66128}, {B::ECriterionFlag2, 66129},
        {B::ECriterionFlag3, 66130}, {B::EValue1, 66136}, {B::EValue1 + 70, 66192},
        {B::FStored, 66200}, {B::FName1, 66202}, {B::FName7, 66730}, {B::FCriterion, 67258}, {B::FName10, 67786},
        {B::FFlag1, 81008}, {B::FFlag1 + 40, 81012},
        {B::GStored, 81016}, {B::GValue1, 81024}, {B::GOption3, 81032}, {B::GName1, 81036},
        {B::GName1 + 10, 81564}, {B::GName1 + 20, 82092}, {B::GName1 + 30, 82620}, {B::GCriterion, 83148},
        {B::GChoice, 83676}, {B::GOption2, 83680}, {B::GOption1, 83684}, {B::GOption4, 83688}, {B::GFlag1, 83692},
        {B::HStored, 83696}, {B::HName1, 83698}, {B::HName2, 84226}, {B::HCriterion, 84754}, {B::HName11, 85282},
        {B::HChoice, 85812}, {B::HOption1, 85816}, {B::HOption2, 85820}, {B::HFlag1, 85824},
        {B::HFlag1 + 20, 85826},
        {B::IStored, 85828}, {B::IName1, 85830}, {B::IForestName2, 86358}, {B::IForestName2 + 10, 86886},
        {B::IForestName2 + 20, 87414}, {B::IMetaNames, 87942}, {B::IMetaNames + 120, 94278},
        {B::ICriterion, 94806}, {B::IOption1, 95336}, {B::IForestFlag1, 95340}, {B::IForestFlag2, 95341},
        {B::IGenericFlag4, 95342}, {B::IFlag1, 95343}, {B::IFlag3, 95345}, {B::IFlag6, 95346}, {B::IFlag5, 95347},
        {B::JStored, 95348}, {B::JName1, 95350}, {B::JName2, 95878}, {B::JCriterion, 96406}, {B::JOption1, 96936},
        {B::JChoice, 96940}, {B::JFlag1, 96944}, {B::JFlag2, 96945},
        {B::KStored, 96952}, {B::KName1, 96954}, {B::KName1 + 50, 99594}, {B::KValue1, 100128},
        {B::KValue1 + 30, 100152}, {B::KFlag1, 100160},
    };
    for (auto p : published) {
        const ProcedureOptionField* field = FindProcedureOption(p.tag);
        // Stops the test for a tag without a field, since the pointer is used on the next line.
        ASSERT_NE(field, nullptr) << p.tag;
        EXPECT_EQ(field->offset, p.offset) << "tag " << p.tag;
    }
    // The layout also names a fifth copied flag of kind 18 (its Flag6) at
    // 40562; the record's catalogue holds no field there, so the block
    // cannot keep it. This holds the gap in view until the record has it.
    for (uint32_t i = 0; i < ProcedureOptionFieldCount(); ++i)
        EXPECT_NE(ProcedureOptionFieldAt(i).offset, 40562u) << "the catalogue now has kind 18's Flag6";
}

// A fixture written by hand from the offsets: the record before the store,
// with the listed writes.
struct Fixture {
    // A copy of the whole record, so that a byte changed outside the listed writes is found as
    // well.
    std::vector<uint8_t> bytes;
    explicit Fixture(const uint8_t* record) : bytes(record, record + kProcedureOptionsSize) {}
    void Byte(uint32_t at, uint8_t v) { bytes[at] = v; }
    // Low byte first, the order in which the record holds its numbers, written out so that the
    // fixture does not use the code it checks.
    void U16(uint32_t at, uint16_t v)
    {
        bytes[at] = v & 0xFF;
        bytes[at + 1] = v >> 8;
    }
    void I32(uint32_t at, int32_t v)
    {
        // The value is made unsigned before it is shifted, so a negative number is split by its
        // bit pattern: -7 gives F9 FF FF FF.
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    }
    void F64(uint32_t at, double v)
    {
        uint64_t bits;
        // The bits are taken by memcpy, the defined way to look at a double as an integer.
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<uint8_t>(bits >> (8 * i));
    }
    void Name(uint32_t at, std::u16string_view text)
    {
        // Writes all 264 units, with zeros after the text. The comparison thus also demands that a
        // store clears what a longer earlier name left behind.
        for (uint32_t i = 0; i < kNameCapacity; ++i) {
            const char16_t c = i < text.size() ? text[i] : 0;
            bytes[at + 2 * i] = c & 0xFF;
            bytes[at + 2 * i + 1] = c >> 8;
        }
    }
};

// Distinct values in every dialog field: Name n is "N<n>", Flag n is 1 for
// odd n, Option n is 100 + n, Value n is n + 0.25, Choice 3.
void FillDialogFields()
{
    for (int32_t n = 1; n <= 11; ++n) {
        // One digit per name, with an x from 10 on: name 1 is "N1", name 10 is "N0x" and name 11
        // is "N1x", so no two names are alike.
        const std::u16string text = u"N" + std::u16string(1, static_cast<char16_t>(u'0' + n % 10)) +
                                    (n >= 10 ? u"x" : u"");
        SetDialogText(F::Name(n), WideView(text));
    }
    // Odd flags on and even ones off, so that two neighbouring flags stored in each other's place
    // would show.
    for (int32_t n = 1; n <= 9; ++n) SetDialogFlag(F::Flag(n), n % 2);
    for (int32_t n = 1; n <= 4; ++n) SetDialogInt(F::Option(n), 100 + n);
    for (int32_t n = 1; n <= 8; ++n) SetDialogReal(F::Value(n), n + 0.25);
    SetDialogInt(F::Choice, 3);
}
// Gives the text that FillDialogFields puts into name n. The two must build it in the same way, or
// the expectations of most F7 cases would fail.
std::u16string N(int n)
{
    return u"N" + std::u16string(1, static_cast<char16_t>(u'0' + n % 10)) + (n >= 10 ? u"x" : u"");
}

// Builds the expected record by hand, lets the kind store its selection and compares byte by byte.
// Blocks stored by earlier calls in the same test do no harm, as they are in both copies.
void ExpectStoreMatches(int32_t kind, const std::function<void(Fixture&)>& writes)
{
    SCOPED_TRACE(kind);
    FillDialogFields();
    // Taken after the dialog fields are filled, because those fields are in the record too and
    // would otherwise count as differences.
    Fixture expected(ProcedureOptions);
    writes(expected);
    StoreFamilySelection(kind);
    // The record's size stands for no difference. After a failure the value is the offset of the
    // first wrong byte, which can be looked up among the published offsets.
    uint32_t first = kProcedureOptionsSize;
    for (uint32_t i = 0; i < kProcedureOptionsSize; ++i)
        if (ProcedureOptions[i] != expected.bytes[i]) {
            first = i;
            break;
        }
    EXPECT_EQ(first, kProcedureOptionsSize) << "first differing byte";
}

TEST_F(VariablesDialog, EachFamilyStoresExactlyItsFieldsAtTheirOffsets)
{
    // Family A, correlation: names, the transformation pair, and the
    // equation code that Flag1 alone (Flag2 is even) makes 3.
    ExpectStoreMatches(1, [](Fixture& f) {
        // The transformation is kept twice, as the pair of bytes 1 and 0 and as the equation code
        // 3. The code is what lets the regression dialog take it over.
        f.Name(34144, N(1)); f.Name(34672, N(2)); f.Name(35200, N(9));
        f.Byte(37316, 1); f.Byte(37317, 0); f.U16(37312, 3); f.Byte(37320, 1);
    });
    // Regression: the equation code from Choice and the pair it implies.
    ExpectStoreMatches(5, [](Fixture& f) {
        // Choice 3 is stored as the equation code, and the bytes 1 and 0 are the same pair that
        // the correlation stored for code 3. Flag 4 is even and so 0 for the intercept; Option 2
        // is 102.
        f.Name(34144, N(1)); f.Name(34672, N(2)); f.Name(35200, N(9)); f.Name(36256, N(3)); f.Name(35728, N(11));
        f.U16(37312, 3); f.Byte(37316, 1); f.Byte(37317, 0); f.Byte(37319, 0); f.I32(37352, 102); f.Byte(37320, 1);
    });
    // Family B, Bland-Altman.
    ExpectStoreMatches(4, [](Fixture& f) {
        // The five flags are 1, 0, 1, 0, 1 at consecutive bytes, and the subgroup name 11 is
        // stored along with the names and the criterion.
        f.Name(37362, N(1)); f.Name(37890, N(2)); f.Name(38946, N(9)); f.Name(39474, N(11));
        f.I32(40544, 3); f.Byte(40552, 1); f.Byte(40553, 0); f.Byte(40554, 1); f.Byte(40555, 0); f.Byte(40556, 1);
        f.I32(40548, 101); f.F64(40536, 1.25); f.Byte(37360, 1);
    });
    ExpectStoreMatches(40, [](Fixture& f) {
        // Kind 40 shares the names of the block but has two flags of its own. It must leave the
        // Bland-Altman choice and flags untouched.
        f.Name(37362, N(1)); f.Name(37890, N(2)); f.Name(38946, N(9));
        f.Byte(40568, 1); f.Byte(40569, 0); f.Byte(37360, 1);
    });
    ExpectStoreMatches(25, [](Fixture& f) {
        // The flag of the mountain plot is four bytes wide, unlike the one-byte flags around it,
        // and can therefore hold -1 for a flag not yet confirmed.
        f.Name(37362, N(1)); f.Name(37890, N(2)); f.Name(38946, N(9)); f.Name(38418, N(3));
        f.I32(40564, 1); f.Byte(37360, 1);
    });
    // Family C, one-way analysis of variance.
    ExpectStoreMatches(7, [](Fixture& f) {
        // Options 2 and 3 go to fields of kind 7's own, so storing another kind of the family does
        // not replace them.
        f.Name(40578, N(1)); f.Name(41106, N(2)); f.Name(42162, N(9));
        f.Byte(42690, 1); f.F64(42720, 1.25); f.I32(42728, 102); f.I32(42704, 103); f.Byte(40576, 1);
    });
    // Family D, inter-rater agreement.
    ExpectStoreMatches(20, [](Fixture& f) {
        // The names are shared in the family; the flag and the weighting choice are kind 20's own.
        f.Name(59738, N(1)); f.Name(60266, N(2)); f.Name(60794, N(9));
        f.Byte(59737, 1); f.I32(61328, 3); f.Byte(59736, 1);
    });
    // Family E, ROC curve analysis.
    ExpectStoreMatches(17, [](Fixture& f) {
        f.Name(61368, N(1)); f.Name(64536, N(7)); f.Name(65064, N(9));
        // All nine flags are stored but just five of the eight values, 1.25 to 5.25. The plot of
        // criterion values relies on this difference in its F7 case.
        for (int n = 1; n <= 9; ++n) f.Byte(66120 + n - 1, n % 2);
        f.I32(61348, 3);
        for (int n = 1; n <= 5; ++n) f.F64(66136 + 8 * (n - 1), n + 0.25);
        f.I32(61356, 101); f.I32(61360, 102); f.I32(61364, 103); f.Byte(61344, 1);
    });
    // Family F, survival.
    ExpectStoreMatches(13, [](Fixture& f) {
        // Name 10 has a place of its own here, beside the names 1 and 7 and the criterion.
        f.Name(66202, N(1)); f.Name(66730, N(7)); f.Name(67258, N(9)); f.Name(67786, N(10));
        for (int n = 1; n <= 5; ++n) f.Byte(81008 + n - 1, n % 2);
        f.Byte(66200, 1);
    });
    // Family G, serial measurements.
    ExpectStoreMatches(19, [](Fixture& f) {
        // Four names in a row, 528 bytes apart. The options do not stand in the order of their
        // numbers, so each one is given its offset.
        for (int n = 1; n <= 4; ++n) f.Name(81036 + 528 * (n - 1), N(n));
        f.Name(83148, N(9)); f.I32(83676, 3); f.I32(83684, 101); f.I32(83680, 102); f.I32(81032, 103);
        f.I32(83688, 104); f.Byte(83692, 1); f.F64(81024, 1.25); f.Byte(81016, 1);
    });
    // Family H, Youden plot.
    ExpectStoreMatches(28, [](Fixture& f) {
        // The three flags are consecutive: 1, 0 and 1.
        f.Name(83698, N(1)); f.Name(84226, N(2)); f.Name(84754, N(9)); f.Name(85282, N(11));
        f.I32(85812, 3); f.I32(85816, 101); f.I32(85820, 102);
        f.Byte(85824, 1); f.Byte(85825, 0); f.Byte(85826, 1); f.Byte(83696, 1);
    });
    // Family I, meta-analysis of odds ratios: names 2 to 5 in the first four
    // of the thirteen further names.
    ExpectStoreMatches(29, [](Fixture& f) {
        // Name n stands at 87942 + 528 * (n - 2), so name 2 takes the first of the further names
        // and name 5 the fourth.
        f.Name(85830, N(1)); f.Name(94806, N(9));
        for (int n = 2; n <= 5; ++n) f.Name(87942 + 528 * (n - 2), N(n));
        f.I32(95336, 101); f.Byte(95343, 1); f.Byte(95344, 0); f.Byte(95345, 1); f.Byte(95347, 1);
        // Flag 6 stands before Flag 5 in the record. The byte at 95342 belongs to another kind's
        // Flag 4 and is not written.
        f.Byte(95346, 0); f.Byte(85828, 1);
    });
    ExpectStoreMatches(41, [](Fixture& f) {
        // The forest plot shares name 1 and the criterion with the family but has three further
        // names and two flags of its own.
        f.Name(85830, N(1)); f.Name(94806, N(9));
        for (int n = 2; n <= 4; ++n) f.Name(86358 + 528 * (n - 2), N(n));
        f.Byte(95340, 1); f.Byte(95341, 0); f.Byte(85828, 1);
    });
    // Family J, polar plot.
    ExpectStoreMatches(47, [](Fixture& f) {
        // Option and choice stand side by side, 101 and then 3, with the two flags after them.
        f.Name(95350, N(1)); f.Name(95878, N(2)); f.Name(96406, N(9));
        f.I32(96936, 101); f.I32(96940, 3); f.Byte(96944, 1); f.Byte(96945, 0); f.Byte(95348, 1);
    });
    // Family K, function plot.
    ExpectStoreMatches(48, [](Fixture& f) {
        // Six functions and four range values. No criterion is stored for this kind.
        for (int n = 1; n <= 6; ++n) f.Name(96954 + 528 * (n - 1), N(n));
        for (int n = 1; n <= 4; ++n) f.F64(100128 + 8 * (n - 1), n + 0.25);
        f.Byte(100160, 1); f.Byte(96952, 1);
    });
    // Family L, probit regression.
    ExpectStoreMatches(51, [](Fixture& f) {
        // The names and flags of family L do not stand in the order of their numbers: name 2 comes
        // first, and the four flags are scattered over 22 bytes.
        f.Name(44322, N(1)); f.Name(42738, N(2)); f.Name(43794, N(3)); f.Name(58578, N(9));
        f.Byte(59699, 1); f.Byte(59706, 0); f.Byte(59707, 1); f.Byte(59720, 0); f.Byte(42736, 1);
    });
}

TEST_F(VariablesDialog, DemingRegressionRemembersNothing)
{
    FillDialogFields();
    // Taken after the fields are filled, so the comparison covers what the store itself does to
    // the record.
    const std::vector<uint8_t> before(ProcedureOptions, ProcedureOptions + kProcedureOptionsSize);
    StoreFamilySelection(32);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), ProcedureOptions));
}

TEST_F(VariablesDialog, SharedFieldsOfAFamilyTakeTheLaterConfirmation)
{
    // Kinds 8 and 26 share name 3; kinds 30 and 29 share two names.
    FillDialogFields();
    // Kind 26 puts "N3" into the shared field first, so that kind 8 has something to replace.
    StoreFamilySelection(26);
    SetDialogText(F::Name(3), WideView(u"Later"));
    StoreFamilySelection(8);
    WCHAR text[kNameCapacity] = {};
    GetOptionText(ProcedureOptions, B::CName3, WideSpan(text));
    EXPECT_EQ(std::u16string(text), u"Later");
    // The slots are compared by tag. Equal tags mean that confirming one kind also changes what F7
    // shows in the other; the number of the name may differ, as name 5 of kind 30 is name 4 of
    // kind 29.
    EXPECT_EQ(MetaNameSlot(30, 2), MetaNameSlot(29, 2));
    EXPECT_EQ(MetaNameSlot(30, 5), MetaNameSlot(29, 4));
    EXPECT_EQ(MetaNameSlot(43, 2), MetaNameSlot(44, 2));
    EXPECT_NE(MetaNameSlot(43, 3), MetaNameSlot(44, 3));
    EXPECT_EQ(MetaNameSlot(46, 3), MetaNameSlot(50, 3));
    // The thirteen slots are all used and none twice.
    std::vector<uint16_t> slots;
    // Asks for the names 2 to 7 of each kind; a result of 0 means that the kind has no such name
    // and is left out.
    for (int32_t kind : {29, 30, 43, 44, 46})
        for (int32_t n = 2; n <= 7; ++n)
            if (uint16_t s = MetaNameSlot(kind, n)) slots.push_back(s);
    // Sorted first, because std::unique removes only duplicates that stand next to each other.
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    EXPECT_EQ(slots.size(), 13u);
    EXPECT_EQ(slots.front(), B::IMetaNames);
    // Tags ten apart: the last of thirteen slots is 12 * 10 = 120 above the first.
    EXPECT_EQ(slots.back(), B::IMetaNames + 120);
}

// --- set-up and F7 ---

TEST_F(VariablesDialog, RegressionWithoutInterceptOffersTheFormsThroughTheOrigin)
{
    Buffers b;
    b.Put(1, u"Weight");
    b.Put(2, u"Height");
    b.entries.Choice = 1;
    // Flag 4 off means no intercept. The first equation is not available then, so the choice of 1
    // appears as the second form.
    b.entries.Flags[3] = 0;
    Answer(IDD_VARS_REGRESSION, {[](HWND d) {
               EXPECT_FALSE(IsChecked(d, IDC_VARS_RADIO_7101));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_RADIO_7102));
               EXPECT_FALSE(IsEnabled(d, IDC_VARS_RADIO_7101));
               // The captions follow the flag: without an intercept they lose their constant term,
               // and the click on 7043 below brings it back.
               EXPECT_EQ(ItemText(d, IDC_VARS_RADIO_7102), u" y = b x");
               EXPECT_EQ(ItemText(d, IDC_VARS_RADIO_7105), u" log(y) = b log(x)");
               Click(d, IDC_VARS_BOX_7043, true);
               EXPECT_TRUE(IsEnabled(d, IDC_VARS_RADIO_7101));
               EXPECT_EQ(ItemText(d, IDC_VARS_RADIO_7103), u" y = a + b log(x)");
           }});
    EXPECT_TRUE(RunVariablesDialog(5, b.entries));
    // The click makes the first form available again but does not move the choice back to it.
    EXPECT_EQ(b.entries.Choice, 2);
    EXPECT_EQ(b.entries.Flags[3], 1);
}

TEST_F(VariablesDialog, DuplicatesChoiceIsLimitedToItsList)
{
    Buffers b;
    b.Put(1, u"Weight");
    b.Put(2, u"Height");
    // A choice past the list. It is shown as 7050 and OK returns 2, so the number 7 does not
    // travel on to the caller.
    b.entries.Choice = 7;
    Answer(IDD_VARS_DUPLICATES_CV, {[](HWND d) {
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7050));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7049));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7051));
           }});
    EXPECT_TRUE(RunVariablesDialog(38, b.entries));
    EXPECT_EQ(b.entries.Choice, 2);
}

// F7 carries the transformation between correlation and regression in
// both directions through family A's equation code.
TEST_F(VariablesDialog, F7CarriesTheTransformationAcrossFamilyA)
{
    Buffers b;
    // Accepting this correlation is the preparation: it stores family A, from which the regression
    // below restores.
    b.Put(1, u"Weight");
    b.Put(2, u"Height");
    b.entries.Flags[1] = 1; // Flag2 only: log of X
    Answer(IDD_VARS_CORRELATION, {});
    ASSERT_TRUE(RunVariablesDialog(1, b.entries));

    Buffers r;
    r.Put(1, u"Age"); // the caller's own name: the family's are not offered
    // An equation with an intercept, so that all five forms can be checked when F7 arrives.
    r.entries.Choice = 1;
    r.entries.Flags[3] = 1;
    Answer(IDD_VARS_REGRESSION, {[](HWND d) {
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_1), u"Age");
               F7(d);
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_1), u"Weight");
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_2), u"Height");
               // Flag 2 alone gives the equation code 4, and the form with code n is the button
               // 7100 + n.
               EXPECT_TRUE(IsChecked(d, IDC_VARS_RADIO_7104));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_RADIO_7101));
               Click(d, IDC_VARS_RADIO_7105, true);
               // Click leaves the other buttons of the group as they were, so the one F7 checked
               // is cleared by hand. Two checked buttons would make the choice ambiguous.
               CheckDlgButton(d, IDC_VARS_RADIO_7104, BST_UNCHECKED);
           }});
    ASSERT_TRUE(RunVariablesDialog(5, r.entries));
    EXPECT_EQ(r.entries.Choice, 5);

    // Now the other way: code 5 stands for both transformations, so both boxes of the correlation
    // come up checked.
    Buffers c;
    Answer(IDD_VARS_CORRELATION, {[](HWND d) {
               F7(d);
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7040));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7041));
           }});
    ASSERT_TRUE(RunVariablesDialog(1, c.entries));
    EXPECT_EQ(c.entries.Flags[0], 1);
    EXPECT_EQ(c.entries.Flags[1], 1);
}

// Blocks from documents made elsewhere: codes past their lists and names
// without a terminator.
TEST_F(VariablesDialog, F7LimitsStoredValuesFromElsewhere)
{
    uint8_t* record = ProcedureOptions;
    // The mark is set by hand, so F7 takes the block as confirmed although no dialog of the family
    // was ever accepted here.
    SetOptionByte(record, B::AStored, 1);
    SetOptionWord(record, B::AEquation, 99);
    // Fits the field as an unsigned word; read as a signed one it would be -25536. The limit has
    // to hold for such a value too.
    SetOptionWord(record, B::ARankChoice, 40000);
    const ProcedureOptionField* name1 = FindProcedureOption(B::AName1);
    // All 264 units are filled with letters, leaving no terminator. The unit is written as two
    // bytes, low byte first.
    for (uint32_t i = 0; i < kNameCapacity; ++i) {
        record[name1->offset + 2 * i] = 'Z';
        record[name1->offset + 2 * i + 1] = 0;
    }
    Buffers r;
    // One name from the caller keeps the family's names from being offered on opening, so it is F7
    // that brings them.
    r.Put(2, u"Height");
    r.entries.Choice = 2;
    r.entries.Flags[3] = 1;
    Answer(IDD_VARS_REGRESSION, {[](HWND d) { F7(d); EXPECT_TRUE(IsChecked(d, IDC_VARS_RADIO_7102)); }}, false);
    EXPECT_FALSE(RunVariablesDialog(5, r.entries));
    EXPECT_EQ(GetDialogInt(F::Choice), 2) << "a code past the five forms is not taken";
    EXPECT_EQ(RecordText(F::Name1), std::u16string(kNameLength, u'Z')) << "terminated at 263 units";

    Buffers k;
    // Choice 1 is the first coefficient alone. The stored 40000 is past the list, so the choice
    // and its boxes stay as they are.
    k.entries.Choice = 1;
    Answer(IDD_VARS_RANK_CORRELATION, {[](HWND d) {
               F7(d);
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7040));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7041));
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(2, k.entries));
    EXPECT_EQ(GetDialogInt(F::Choice), 1);

    // A method position past the Bland-Altman list selects nothing.
    SetOptionByte(record, B::BStored, 1);
    // Past the end of the list box. Here the dialog's own position 2 is not kept: the list ends up
    // without a selection, which reads as -1.
    SetOptionInt(record, B::BOption1, 40000);
    Buffers m;
    m.entries.Options[0] = 2;
    Answer(IDD_VARS_BLAND_ALTMAN, {[](HWND d) {
               EXPECT_EQ(GetComboSelection(d, IDC_VARS_METHOD_LIST), 2);
               F7(d);
               EXPECT_EQ(GetComboSelection(d, IDC_VARS_METHOD_LIST), -1);
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(4, m.entries));
}

// Responsiveness waits for its family's first confirmation like every
// other kind: F7 before it leaves what the user typed.
TEST_F(VariablesDialog, ResponsivenessF7KeepsTypedEntriesUntilTheFamilyWasConfirmed)
{
    Buffers b;
    Answer(IDD_VARS_RESPONSIVENESS, {[](HWND d) {
               Type(d, IDC_VARS_NAME_1, u"Weight");
               Type(d, IDC_VARS_NAME_2, u"Height");
               Type(d, IDC_VARS_CRITERION, u"Group=1");
               Click(d, IDC_VARS_BOX_7049, true);
               Click(d, IDC_VARS_BOX_7040, true);
               CheckDlgButton(d, IDC_VARS_BOX_7041, BST_UNCHECKED);
               // Pressed while the family's mark is still 0. A restore that ignored the mark would
               // empty the typed fields, as the block holds nothing yet.
               F7(d);
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_1), u"Weight");
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_2), u"Height");
               EXPECT_EQ(ItemText(d, IDC_VARS_CRITERION), u"Group=1");
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7049));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7040));
           }});
    ASSERT_TRUE(RunVariablesDialog(40, b.entries));
    EXPECT_EQ(b.entries.Flags[0], 1);
    EXPECT_EQ(b.entries.Flags[1], 1);

    // Confirmed once, the block comes back over other entries.
    Buffers c;
    // A name of the caller's, so that the stored entries cannot already be showing when the dialog
    // opens.
    c.Put(1, u"Group");
    Answer(IDD_VARS_RESPONSIVENESS, {[](HWND d) {
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7049));
               F7(d);
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_1), u"Weight");
               EXPECT_EQ(ItemText(d, IDC_VARS_CRITERION), u"Group=1");
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7049));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7040));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7041));
           }});
    // Accepted with OK, which shows that the restored entries are read from the controls like
    // typed ones.
    ASSERT_TRUE(RunVariablesDialog(40, c.entries));
    EXPECT_EQ(c.Name(1), u"Weight") << "OK reads back what F7 showed";
}

TEST_F(VariablesDialog, BlandAltmanLabelsFollowThePlottedQuantity)
{
    Buffers b;
    b.Put(1, u"Weight");
    b.Put(2, u"Height");
    b.entries.Choice = 1;
    Answer(IDD_VARS_BLAND_ALTMAN, {[](HWND d) {
               // One string object is loaded again for each expected caption, so every
               // LoadUiString has to stand directly before the comparison it serves.
               NameString text;
               LoadUiString(IDS_VARS_DIFFERENCES_PLOTTED, text);
               EXPECT_EQ(ItemText(d, IDC_VARS_BOX_7049), text.view());
               LoadUiString(IDS_VARS_UNIT_DIFFERENCE, text);
               EXPECT_EQ(ItemText(d, IDC_VARS_LABEL_32012), text.view());
               EXPECT_FALSE(IsEnabled(d, IDC_VARS_BOX_7307));
               // The old button of the pair is cleared by hand before the other is clicked,
               // because the click helper changes one control only.
               CheckDlgButton(d, IDC_VARS_BOX_7040, BST_UNCHECKED);
               Click(d, IDC_VARS_BOX_7042, true);
               LoadUiString(IDS_VARS_RATIOS_PLOTTED, text);
               EXPECT_EQ(ItemText(d, IDC_VARS_BOX_7049), text.view());
               LoadUiString(IDS_VARS_UNIT_RATIO, text);
               EXPECT_EQ(ItemText(d, IDC_VARS_LABEL_32012), text.view());
               // Box 7307 depends on 7051: greyed at the start and available once 7051 is checked.
               Click(d, IDC_VARS_BOX_7051, true);
               EXPECT_TRUE(IsEnabled(d, IDC_VARS_BOX_7307));
           }});
    ASSERT_TRUE(RunVariablesDialog(4, b.entries));
    // Button 7042 is read back as choice 3, and the third flag comes from box 7051.
    EXPECT_EQ(b.entries.Choice, 3);
    EXPECT_EQ(b.entries.Flags[2], 1);
}

// Kind 39 shares the Bland-Altman plot's choice and flags but not its
// subgroup name.
TEST_F(VariablesDialog, F7InTheMultipleMeasurementsPlotShowsTheBlandAltmanChoices)
{
    Buffers b;
    b.Put(1, u"Weight");
    b.Put(2, u"Height");
    b.Put(11, u"Group");
    // These choices are confirmed in kind 4 and looked for in kind 39 below: flags 1 and 5, a list
    // position and a subgroup name.
    b.entries.Choice = 2;
    b.entries.Flags[0] = 1;
    b.entries.Flags[4] = 1;
    b.entries.Options[0] = 3;
    Answer(IDD_VARS_BLAND_ALTMAN, {});
    ASSERT_TRUE(RunVariablesDialog(4, b.entries));

    Buffers m;
    // Starts with another choice and without flags, so each control that F7 changes can be told
    // from one that was already right.
    m.entries.Choice = 3;
    m.Put(3, u"Group");
    Answer(IDD_VARS_BLAND_ALTMAN_MULTIPLE, {[](HWND d) {
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7042));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7049));
               F7(d);
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_1), u"Weight");
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_3), u"") << "kind 39's own third name, never confirmed";
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7040));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7042));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7049));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7050));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7330));
               // Needed for the OK that follows, as kind 39 is refused without its third name and
               // F7 has just emptied it.
               Type(d, IDC_VARS_NAME_3, u"Group");
           }});
    ASSERT_TRUE(RunVariablesDialog(39, m.entries));
    EXPECT_EQ(m.Name(11), u"") << "kind 4's Name11 is not kind 39's";
    EXPECT_EQ(m.entries.Flags[0], 1);
    EXPECT_EQ(m.entries.Flags[4], 1);
    // The button 7040 that F7 checked is read back as 1.
    EXPECT_EQ(m.entries.Choice, 1);
}

TEST_F(VariablesDialog, PolarPlotChoicesRoundTripAndTheTitleComesFromTheKind)
{
    Buffers b;
    b.Put(1, u"Weight");
    b.Put(2, u"Height");
    b.entries.Options[0] = 2;
    b.entries.Flags[0] = 1;
    // The choice counts from 0 on these buttons: 3 is 7101 + 3 = 7104, and the 7102 checked below
    // is read back as 1.
    b.entries.Choice = 3;
    Answer(IDD_VARS_POLAR_PLOT, {[](HWND d) {
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7050));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7041));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7040));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_RADIO_7104));
               // The buttons are changed without clicks, so the old one is cleared explicitly. OK
               // reads the state it finds.
               CheckDlgButton(d, IDC_VARS_RADIO_7104, BST_UNCHECKED);
               CheckDlgButton(d, IDC_VARS_RADIO_7102, BST_CHECKED);
               CheckDlgButton(d, IDC_VARS_BOX_7042, BST_CHECKED);
           }});
    ASSERT_TRUE(RunVariablesDialog(47, b.entries));
    EXPECT_EQ(b.entries.Choice, 1);
    // The option was not touched in the dialog and must come back as the caller gave it.
    EXPECT_EQ(b.entries.Options[0], 2);
    EXPECT_EQ(b.entries.Flags[1], 1);

    // Kind 36 opens the correlation template under its own title.
    Answer(IDD_VARS_CORRELATION, {[](HWND d) {
               // The template is shared with kind 1, so the title must be set by the dialog from
               // the kind, and is compared with the loaded string.
               WCHAR title[kNameCapacity] = {};
               GetWindowTextW(d, title, kNameCapacity);
               NameString expected;
               LoadUiString(IDS_VARS_TITLE_CONCORDANCE, expected);
               EXPECT_EQ(std::u16string(title), expected.view());
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(36, b.entries));
    EXPECT_EQ(g_helpId, 828);
}

TEST_F(VariablesDialog, YoudenPlotTakesTheSecondChoiceAsTheFirstWithoutItsFlag)
{
    Buffers b;
    b.Put(1, u"Weight");
    b.Put(2, u"Height");
    // The second choice is turned into the first, and Flag 1 is dropped with it, although the
    // caller has set it.
    b.entries.Choice = 2;
    b.entries.Flags[0] = 1;
    // A sum of bits, one for each box from 7411 on: 1 checks 7411 and 4 checks 7413, while 7412
    // for the bit 2 stays off.
    b.entries.Options[0] = 5; // bits 1 and 4
    b.entries.Options[1] = 2;
    Answer(IDD_VARS_YOUDEN_PLOT, {[](HWND d) {
               EXPECT_TRUE(IsChecked(d, IDC_VARS_RADIO_7101));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7049));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BITS_7411));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BITS_7412));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BITS_7413));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BITS_7415));
               EXPECT_TRUE(IsEnabled(d, IDC_VARS_BITS_7411));
               EXPECT_FALSE(IsEnabled(d, IDC_VARS_BITS_7414));
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(28, b.entries));
    // The dialog was cancelled, so the changed choice and flag in the record come from the set-up
    // and not from OK.
    EXPECT_EQ(GetDialogInt(F::Choice), 1);
    EXPECT_EQ(GetDialogFlag(F::Flag(1)), 0);
}

TEST_F(VariablesDialog, DataComparisonGraphRemembersIntoTheTwoSampleSelection)
{
    FillDialogFields();
    // The record as it is after filling. It serves both comparisons, the one without the service
    // and the one with it.
    const std::vector<uint8_t> before(ProcedureOptions, ProcedureOptions + kProcedureOptionsSize);
    StoreFamilySelection(11);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), ProcedureOptions)) << "no block of this dialog";

    static TwoSampleSelection shared;
    // The object is static so that the lambda without captures can return its address. It is
    // cleared here because a static keeps its contents when the test is repeated.
    shared = TwoSampleSelection{};
    SetTwoSampleSelectionServices({[] { return &shared; }});
    StoreFamilySelection(11);
    // Taken away again before the checks, so that a failure leaves no service behind for the next
    // test.
    SetTwoSampleSelectionServices({});
    EXPECT_EQ(shared.stored, 1);
    EXPECT_EQ(std::u16string(shared.names[0]), N(1));
    EXPECT_EQ(std::u16string(shared.names[1]), N(2));
    // The four places are names 1, 2, 9 and 10, so the criterion is the third and not the last.
    EXPECT_EQ(std::u16string(shared.names[2]), N(9));
    EXPECT_EQ(std::u16string(shared.names[3]), N(10));
    // The numbers are the choice followed by options 1 and 2.
    EXPECT_EQ(shared.numbers[0], 3);
    EXPECT_EQ(shared.numbers[1], 101);
    EXPECT_EQ(shared.numbers[2], 102);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), ProcedureOptions));
}

// --- the other families' F7 ---

// The control's own visibility, whether or not the dialog is on screen.
bool Shown(HWND dialog, int id) { return (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0; }

// The option block's checked boxes as a mask of 7101 to 7108.
int BlockBoxes(HWND dialog)
{
    // Bit 0 of the mask is 7101 and bit 7 is 7108, so 7101 alone gives 1 and 7103 alone gives 4.
    // One number then tells both which boxes are checked and that no other is.
    int mask = 0;
    for (int id = 7101; id <= 7108; ++id)
        if (IsChecked(dialog, id)) mask |= 1 << (id - 7101);
    return mask;
}

// Confirms a kind of the family with the distinct values of
// FillDialogFields, as OK would.
void Confirm(int32_t kind)
{
    // The store reads the dialog fields, so they are filled first. They stay filled afterwards,
    // but the next RunVariablesDialog copies its caller's entries over them unless a recall is
    // under way.
    FillDialogFields();
    StoreFamilySelection(kind);
}

TEST_F(VariablesDialog, F7InPassingBablokAndTheMountainPlotTakesTheirOwnCopies)
{
    // Bland-Altman confirms family B: names only reach kind 18, whose own
    // flags were never stored.
    Confirm(4);
    // The caller sets flags 1, 2 and 6. F7 must clear those that the block keeps as 0 and leave
    // the one that it does not keep.
    Buffers passing;
    passing.entries.Flags[0] = 1;
    passing.entries.Flags[1] = 1;
    passing.entries.Flags[5] = 1;
    Answer(IDD_VARS_PASSING_BABLOK, {[](HWND d) {
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7040));
               EXPECT_TRUE(IsEnabled(d, IDC_VARS_BOX_7043));
               F7(d);
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_1), N(1));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7040));
               // Box 7043 was enabled because of Flag 2. The restored 0 greys it, so the dependent
               // controls are set again after the restore.
               EXPECT_FALSE(IsEnabled(d, IDC_VARS_BOX_7043));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7381)) << "the block keeps no Flag6";
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(18, passing.entries));
    EXPECT_EQ(RecordText(F::Name11), N(11)) << "the shared name 11 is copied";

    // The mountain plot's Flag1 is -1 until it was confirmed.
    SetOptionInt(ProcedureOptions, B::BMountainFlag1, -1);
    Buffers mountain;
    // Flag 1 is on in the dialog and -1 in the block. A box still checked after F7 shows that -1
    // means nothing to restore.
    mountain.entries.Flags[0] = 1;
    Answer(IDD_VARS_MOUNTAIN, {[](HWND d) {
               F7(d);
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7040));
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_2), N(2));
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(25, mountain.entries));
    // Confirming the mountain plot replaces the -1 by 1 and stores its own third name, which the
    // next opening gets back.
    Confirm(25);
    Answer(IDD_VARS_MOUNTAIN, {[](HWND d) {
               F7(d);
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_3), N(3));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7040));
           }},
           false);
    Buffers again;
    EXPECT_FALSE(RunVariablesDialog(25, again.entries));
}

TEST_F(VariablesDialog, F7InTheAnalysesOfVarianceTakesEachKindsOwnFields)
{
    // Kind 26 stores the names, the shared Flag1, the block's options and
    // a choice above 0; kind 8 shows the third name from it.
    Confirm(26);
    // No entries are given, so whatever the dialog shows has come from the block that kind 26
    // stored.
    Buffers eight;
    Answer(IDD_VARS_TWO_WAY_ANOVA, {[](HWND d) {
               F7(d);
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_1), N(1));
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_2), N(2));
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_3), N(3));
               EXPECT_EQ(ItemText(d, IDC_VARS_CRITERION), N(9));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7040));
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(8, eight.entries));

    // Kind 12 takes the option block back (Choice 3: 7101, bit 0 has no box)
    // but not kind 26's third name, which its template lacks, nor a Flag4
    // kind 26 never stored.
    Buffers twelve;
    // Flag 4 is on at the start, so that F7 has something to clear: the block holds 0 there.
    twelve.entries.Flags[3] = 1;
    Answer(IDD_VARS_MULTIPLE_COMPARISON, {[](HWND d) {
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7043));
               EXPECT_EQ(BlockBoxes(d), 0) << "Choice 0 checks none";
               F7(d);
               EXPECT_EQ(BlockBoxes(d), 1) << "the block is set up again from the stored choice";
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7043));
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(12, twelve.entries));
    // Cancelled, and yet in the record: F7 writes the restored option and choice there and not
    // just to the controls.
    EXPECT_EQ(GetDialogInt(F::Option(2)), 102);
    EXPECT_EQ(GetDialogInt(F::Choice), 3);

    // Kind 7 stores the shared significance level; kind 9 shows it but
    // keeps its own flag, never stored, and its own method.
    Confirm(7);
    // Flag, method and level all differ from the block, so each of the three checks below can fail
    // on its own.
    Buffers nine;
    nine.entries.Flags[0] = 1;
    nine.entries.Options[0] = 1;
    nine.entries.Values[0] = 0.05;
    Answer(IDD_VARS_KRUSKAL_WALLIS, {[](HWND d) {
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7040));
               EXPECT_EQ(GetComboSelection(d, IDC_VARS_CHOICE_LIST), 1);
               F7(d);
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7040)) << "kind 9's own flag";
               EXPECT_EQ(GetComboSelection(d, IDC_VARS_CHOICE_LIST), 0);
               // Restored as stored. F7 does not check the range of a level; the check belongs to
               // OK.
               EXPECT_EQ(ItemText(d, IDC_VARS_ALPHA), u"1.25");
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(9, nine.entries));
    EXPECT_EQ(GetDialogReal(F::Value(1)), 1.25);

    // Kind 7's post-hoc test of 103 from FillDialogFields is past its list:
    // the dialog keeps its own.
    Buffers seven;
    // A valid position of the caller's, which must still be selected after F7 has met the stored
    // 103.
    seven.entries.Options[2] = 2;
    Answer(IDD_VARS_ANOVA, {[](HWND d) {
               F7(d);
               EXPECT_EQ(GetComboSelection(d, IDC_VARS_CHOICE_LIST), 2);
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7040));
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(7, seven.entries));

    // A choice of -7 from elsewhere is no choice: the option block stays.
    SetOptionInt(ProcedureOptions, B::CChoice, -7);
    // A choice with a checked box, so the block is not empty before F7 and a cleared one would be
    // noticed.
    Buffers again;
    again.entries.Choice = 4;
    Answer(IDD_VARS_MULTIPLE_COMPARISON, {[](HWND d) {
               const int before = BlockBoxes(d);
               EXPECT_NE(before, 0);
               F7(d);
               EXPECT_EQ(BlockBoxes(d), before);
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(12, again.entries));
    EXPECT_EQ(GetDialogInt(F::Choice), 4);
}

TEST_F(VariablesDialog, AnOptionBlockBoxCheckedOnOkIsCheckedWhenTheDialogOpensAgain)
{
    // The multiple comparison graph: the box checked on OK, the value OK
    // stores in Choice for it, and the same box alone on opening again.
    const struct {
        int id;
        int32_t stored;
    } boxes[] = {{7101, 2}, {7102, 4}, {7103, 8}, {7104, 16}, {7105, 32}, {7106, 64}, {7108, 256}};
    // The stored value is 2 shifted left by the box's distance from 7101: 7101 gives 2, 7104 gives
    // 2 << 3 = 16 and 7108 gives 2 << 7 = 256. Bit 0 has no box, which is why the mask of the
    // boxes and the stored choice differ by one position.
    for (auto box : boxes) {
        SCOPED_TRACE(box.id);
        Buffers b;
        b.Put(1, u"Weight");
        b.Put(2, u"Height");
        const int alone = 1 << (box.id - 7101);
        Answer(IDD_VARS_MULTIPLE_COMPARISON, {[&](HWND d) {
                   EXPECT_EQ(BlockBoxes(d), 0);
                   // Nothing is checked before the click, so the click must check its own box and
                   // no other.
                   Click(d, box.id, true);
                   EXPECT_EQ(BlockBoxes(d), alone);
               }});
        ASSERT_TRUE(RunVariablesDialog(12, b.entries));
        EXPECT_EQ(b.entries.Choice, box.stored);

        // The same buffers are used again, so the dialog opens with the choice that the first OK
        // returned.
        Answer(IDD_VARS_MULTIPLE_COMPARISON, {[&](HWND d) { EXPECT_EQ(BlockBoxes(d), alone); }});
        ASSERT_TRUE(RunVariablesDialog(12, b.entries));
        EXPECT_EQ(b.entries.Choice, box.stored) << "a second OK stores the same";
    }
}

TEST_F(VariablesDialog, F7InTheFrequencyKindsShowsTheChartAndTheKappaChoices)
{
    Confirm(21); // Choice 3, Flag1 to Flag3 = 1, 0, 1
    Buffers chart;
    // The first chart with its flag on. F7 has to move both to the stored third chart.
    chart.entries.Choice = 1;
    chart.entries.Flags[0] = 1;
    Answer(IDD_VARS_FREQUENCY_CHARTS, {[](HWND d) {
               NameString text;
               LoadUiString(IDS_VARS_CODES_X, text);
               // The caption is the loaded string with a colon added by the dialog, so the
               // expected text is put together in the same way.
               EXPECT_EQ(ItemText(d, IDC_VARS_LABEL_8533), std::u16string(text.view()) + u":");
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7040));
               EXPECT_TRUE(IsEnabled(d, IDC_VARS_BOX_7049));
               F7(d);
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7042));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7040));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7049)) << "a third chart shows 7049 as Choice = 4";
               // The box is enabled with the first chart and greyed with the third, so the restore
               // must also renew the dependent controls.
               EXPECT_FALSE(IsEnabled(d, IDC_VARS_BOX_7049));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7050));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7051));
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(21, chart.entries));

    // Kind 10 shows only the names from kind 21's confirmation.
    Buffers table;
    // The same family but another kind: the names and the criterion are shared, the chart's choice
    // and flags are not.
    Answer(IDD_VARS_FREQUENCY_TABLE, {[](HWND d) {
               F7(d);
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_2), N(2));
               EXPECT_EQ(ItemText(d, IDC_VARS_CRITERION), N(9));
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(10, table.entries));

    // Kind 20: its flag, and a stored choice past the two weightings
    // keeps the dialog's.
    Confirm(20);
    Buffers kappa;
    // Choice 1 is the weighting of button 7051. The stored 3 is past the two weightings and must
    // not replace it.
    kappa.entries.Choice = 1;
    Answer(IDD_VARS_AGREEMENT, {[](HWND d) {
               EXPECT_FALSE(IsEnabled(d, IDC_VARS_BOX_7051));
               F7(d);
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7040));
               // The weighting buttons are greyed until box 7040 is checked, and F7 checks it from
               // the stored flag.
               EXPECT_TRUE(IsEnabled(d, IDC_VARS_BOX_7051));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7051));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7050));
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(20, kappa.entries));
    EXPECT_EQ(GetDialogInt(F::Choice), 1);

    // Kind 49: Flag2 to Flag4 = 0, 1, 0, with 7307 following Flag2.
    Confirm(49);
    Buffers risk;
    // Flags 2 and 4 start on, the opposite of what the block holds, so both have to change on F7.
    risk.entries.Flags[1] = 1;
    risk.entries.Flags[3] = 1;
    Answer(IDD_VARS_RELATIVE_RISK, {[](HWND d) {
               EXPECT_TRUE(IsEnabled(d, IDC_VARS_BOX_7307));
               F7(d);
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7050));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7051));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7307));
               EXPECT_FALSE(IsEnabled(d, IDC_VARS_BOX_7307));
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(49, risk.entries));
}

TEST_F(VariablesDialog, F7InTheRocKindsShowsTheSharedNamesAndEachKindsOptions)
{
    // ROC curve: odd flags on, Choice 3, Option3 103 (no cost choice).
    Confirm(17);
    Buffers roc;
    roc.Put(1, u"Own"); // the caller's own name: the family's are not offered
    // Option 3 selects the cost part, and 2 is button 8584. F7 replaces it by 103, which no button
    // stands for.
    roc.entries.Options[2] = 2;
    Answer(IDD_VARS_ROC_CURVE, {[](HWND d) {
               EXPECT_TRUE(IsChecked(d, IDC_VARS_RADIO_8584));
               EXPECT_FALSE(IsEnabled(d, IDC_VARS_STATUS_LINK));
               F7(d);
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_1), N(1));
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_7), N(7));
               // The link goes with the classification field: greyed while name 7 is empty and
               // enabled once F7 has filled it.
               EXPECT_TRUE(IsEnabled(d, IDC_VARS_STATUS_LINK));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7040));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7041));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7050));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7157));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_RADIO_7101));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_RADIO_8584)) << "a cost choice past the three checks none";
               EXPECT_FALSE(IsEnabled(d, IDC_VARS_NUMBER_7044));
               // The edits are filled even though they are greyed. They hold values 1 to 5 from
               // 7044 through 7130, so the last one shows 5.25.
               EXPECT_EQ(ItemText(d, IDC_VARS_NUMBER_7044), u"1.25");
               EXPECT_EQ(ItemText(d, IDC_VARS_NUMBER_7130), u"5.25");
               EXPECT_FALSE(IsEnabled(d, IDC_VARS_BOX_7049)) << "Flag2 off: no curve options";
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(17, roc.entries));
    // The restored flag is in the record as well, after a dialog that was cancelled.
    EXPECT_EQ(GetDialogFlag(F::Flag(2)), 0);

    // Comparison of ROC curves: names 2 to 6 were not confirmed by kind 17;
    // its own typed ones are replaced by the block's empty ones.
    Buffers comparison;
    // A typed name makes the difference between a field left alone and one emptied by F7 visible.
    comparison.Put(2, u"Height");
    comparison.entries.Options[0] = 1;
    Answer(IDD_VARS_ROC_COMPARISON, {[](HWND d) {
               EXPECT_TRUE(IsChecked(d, IDC_VARS_RADIO_7600));
               F7(d);
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_1), N(1));
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_2), u"");
               EXPECT_FALSE(IsChecked(d, IDC_VARS_RADIO_7600));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_RADIO_7601));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_8503));
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(16, comparison.entries));

    // Plot versus criterion values: the shared values 2 to 5, its own
    // quantity (0, never stored by kind 17) and dot flag.
    Buffers criterion;
    // Quantity 3 is button 7042 and the flag is box 7430. Both are kind 35's own fields, still 0
    // in the block, so F7 goes back to 7040 and clears the box.
    criterion.entries.Options[0] = 3;
    criterion.entries.Flags[0] = 1;
    Answer(IDD_VARS_CRITERION_PLOT, {[](HWND d) {
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7042));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7430));
               F7(d);
               // Shows value 2, because the values are shared with the ROC curve and keep their
               // places: 7045 has the second and 7128 the third.
               EXPECT_EQ(ItemText(d, IDC_VARS_NUMBER_7045), u"2.25");
               EXPECT_EQ(ItemText(d, IDC_VARS_NUMBER_7128), u"3.25");
               EXPECT_EQ(ItemText(d, IDC_VARS_NUMBER_7131), u"0") << "kind 17 stores five values; the sixth is the block's zero";
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7040));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7042));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7430));
               EXPECT_TRUE(IsEnabled(d, IDC_VARS_RADIO_7382));
               EXPECT_FALSE(IsEnabled(d, IDC_VARS_NUMBER_7044));
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(35, criterion.entries));
}

TEST_F(VariablesDialog, F7InTheSurvivalCurveShowsItsFourNamesAndFlags)
{
    Confirm(13);
    Buffers b;
    b.Put(1, u"Own"); // the caller's own name: the family's are not offered
    Answer(IDD_VARS_SURVIVAL, {[](HWND d) {
               // Greyed while name 10 is empty; further down it is enabled, because F7 has filled
               // that field.
               EXPECT_FALSE(IsEnabled(d, IDC_VARS_BOX_7040));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7049));
               F7(d);
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_1), N(1));
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_7), N(7));
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_10), N(10));
               EXPECT_EQ(ItemText(d, IDC_VARS_CRITERION), N(9));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7040));
               EXPECT_TRUE(IsEnabled(d, IDC_VARS_BOX_7040));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7041));
               // 7049 and 7050 change places: with all flags 0 the dialog opened with 7049, and
               // after F7 it is 7050 that is checked.
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7049));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7050));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7051));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7330));
               EXPECT_TRUE(IsEnabled(d, IDC_VARS_STATUS_LINK));
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(13, b.entries));
    EXPECT_EQ(RecordText(F::Name1), u"Own") << "the restore only shows the names";
}

TEST_F(VariablesDialog, F7InSerialMeasurementsChecksOneMeasureAndKeepsListsWithinThemselves)
{
    Confirm(19); // Choice 3; Option1 to Option4 = 101 to 104, past every list
    const struct {
        int32_t stored;
        // The choice counts along the button list in the call below: 3 is its third entry, 7042,
        // and 13 its last, 7388. Values outside 1 to 13 have no button.
        int checked; // 0: none
    } cases[] = {{3, IDC_VARS_BOX_7042}, {12, IDC_VARS_RADIO_7387}, {13, IDC_VARS_RADIO_7388}, {40000, 0}, {-7, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(c.stored);
        // Only the choice changes from row to row; the names, the value and the options are still
        // those that kind 19 confirmed above.
        SetOptionInt(ProcedureOptions, B::GChoice, c.stored);
        Buffers b;
        // A valid measure to begin with, so the last two rows also show that a choice without a
        // button clears the one that was checked.
        b.entries.Choice = 1;
        b.entries.Options[0] = 1;
        b.entries.Options[1] = 2;
        b.entries.Options[2] = 3;
        Answer(IDD_VARS_SERIAL, {[c](HWND d) {
                   EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7040));
                   EXPECT_FALSE(IsEnabled(d, IDC_VARS_FIVE_CHOICE));
                   F7(d);
                   const int radios[] = {7040, 7041, 7042, 7043, 7157, 7381, 7382,
                                         7383, 7384, 7385, 7386, 7387, 7388};
                   // Goes through all thirteen buttons, which proves that the expected one is
                   // checked and that the others are not.
                   for (int id : radios) EXPECT_EQ(IsChecked(d, id), id == c.checked) << id;
                   EXPECT_EQ(ItemText(d, IDC_VARS_NAME_4), N(4));
                   EXPECT_EQ(ItemText(d, IDC_VARS_NUMBER_7044), u"1.25");
                   EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7049));
                   // The three lists keep the caller's positions 1, 2 and 3, because the stored
                   // 101, 102 and 103 are past their ends.
                   EXPECT_EQ(GetComboSelection(d, IDC_VARS_SERIAL_LIST_A), 1);
                   EXPECT_EQ(GetComboSelection(d, IDC_VARS_SERIAL_LIST_B), 2);
                   EXPECT_EQ(GetComboSelection(d, IDC_VARS_SERIAL_LIST_C), 3);
                   EXPECT_FALSE(IsEnabled(d, IDC_VARS_FIVE_CHOICE));
               }},
               false);
        EXPECT_FALSE(RunVariablesDialog(19, b.entries));
        // The record keeps the caller's position too, so the stored 101 has not slipped past the
        // controls.
        EXPECT_EQ(GetDialogInt(F::Option(1)), 1);
    }

    // Positions within the lists are taken.
    SetOptionInt(ProcedureOptions, B::GOption1, 0);
    SetOptionInt(ProcedureOptions, B::GOption2, 1);
    Buffers b;
    // Differs from the stored position 0, so list A has to move. With it at 0 the further choice
    // is enabled, where it was greyed with 1.
    b.entries.Options[0] = 2;
    Answer(IDD_VARS_SERIAL, {[](HWND d) {
               F7(d);
               EXPECT_EQ(GetComboSelection(d, IDC_VARS_SERIAL_LIST_A), 0);
               EXPECT_EQ(GetComboSelection(d, IDC_VARS_SERIAL_LIST_B), 1);
               EXPECT_TRUE(IsEnabled(d, IDC_VARS_FIVE_CHOICE));
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(19, b.entries));
}

TEST_F(VariablesDialog, F7InTheMetaAnalysesShowsTheNamesOfEachKindsSlots)
{
    // Odds ratios: Flag1 on, Flag2 off, Flag3 and Flag5 on, Flag6 off,
    // and an Option1 of 101 past the model choices.
    Confirm(29);
    // Kind 42 shares the template and the name slots of kind 29, so all five names appear although
    // kind 42 itself was never confirmed.
    Buffers relative;
    relative.entries.Options[0] = 2;
    Answer(IDD_VARS_META_ANALYSIS, {[](HWND d) {
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7381));
               F7(d);
               // The ids of the name controls are consecutive, so name n is the first id plus n -
               // 1.
               for (int n = 1; n <= 5; ++n) EXPECT_EQ(ItemText(d, IDC_VARS_NAME_1 + n - 1), N(n)) << n;
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7040));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7041));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7042));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7157));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7381));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_RADIO_7382)) << "the dialog's own model choice";
               EXPECT_FALSE(IsEnabled(d, IDC_VARS_BOX_7049));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7049));
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(42, relative.entries));
    // The record still has the caller's model choice, as the stored 101 was not taken.
    EXPECT_EQ(GetDialogInt(F::Option(1)), 2);

    // Continuous measure: its Name2 and Name5 share the odds ratios' first
    // and third slots; its own four were never confirmed.
    Buffers continuous;
    Answer(IDD_VARS_META_CONTINUOUS, {[](HWND d) {
               F7(d);
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_2), N(2));
               // The field for name 5 shows "N4", the text that kind 29 stored from its own name 4
               // in the shared slot.
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_5), N(4));
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_3), u"");
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_7), u"");
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(30, continuous.entries));

    // Forest plot: its own three names and two flags.
    Confirm(41);
    // Opened after kind 41 itself was confirmed, so its own names and flags are now in the block.
    Buffers forest;
    Answer(IDD_VARS_FOREST_PLOT, {[](HWND d) {
               F7(d);
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_4), N(4));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7430));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7050));
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(41, forest.entries));
    // Generic: the forest plot's names are not its own.
    Buffers generic;
    // Replaced by the empty name of the block: the family is confirmed, but this kind's second
    // name never was.
    generic.Put(2, u"Height");
    Answer(IDD_VARS_META_GENERIC, {[](HWND d) {
               F7(d);
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_2), u"");
               // Name 1 is shared by the whole family and therefore does appear.
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_1), N(1));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7043));
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(50, generic.entries));
}

TEST_F(VariablesDialog, F7InTheFunctionPlotFillsTheFieldsAndTheHistory)
{
    // Static, so that the lambda without captures below can use it.
    static const char16_t* const kHistory[] = {u"sin(x)", u"x^2"};
    // The service hands over its entries one by one through the callback. The context has to be
    // passed on unchanged, as the dialog gave it.
    SetFunctionHistoryServices({[](FunctionHistoryCallback callback, void* context) {
        for (const char16_t* text : kHistory) callback(WideView(std::u16string_view(text)), 0, context);
    }});
    Confirm(48);
    Buffers b;
    // Shown on opening and replaced by F7, which proves that the functions are restored and not
    // merely offered.
    b.Put(1, u"cos(x)");
    Answer(IDD_VARS_FUNCTION_PLOT, {[](HWND d) {
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_1), u"cos(x)");
               EXPECT_EQ(SendDlgItemMessageW(d, IDC_VARS_NAME_3, CB_GETCOUNT, 0, 0), 2);
               EXPECT_TRUE(IsEnabled(d, IDC_VARS_NUMBER_7128));
               F7(d);
               for (int n = 1; n <= 6; ++n) EXPECT_EQ(ItemText(d, IDC_VARS_NAME_1 + n - 1), N(n)) << n;
               EXPECT_EQ(SendDlgItemMessageW(d, IDC_VARS_NAME_3, CB_GETCOUNT, 0, 0), 2) << "not listed twice";
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7049));
               // The second range was open at the start and is greyed once F7 has checked box
               // 7049.
               EXPECT_FALSE(IsEnabled(d, IDC_VARS_NUMBER_7128));
               EXPECT_EQ(ItemText(d, IDC_VARS_NUMBER_7045), u"2.25");
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(48, b.entries));
    SetFunctionHistoryServices({});
    EXPECT_EQ(RecordText(F::Name(6)), N(6)) << "the function plot's restore copies its names";
    // All four range values are copied into the record, up to the one whose edit has just been
    // greyed.
    EXPECT_EQ(GetDialogReal(F::Value(4)), 4.25);
}

TEST_F(VariablesDialog, F7InTheProbitRegressionSwitchesToTheStatusLayout)
{
    Confirm(51); // Flag1 on, Flag2 off, Flag3 on, Flag4 off
    Buffers b;
    // Kept to one name and Flag 2, so the dialog opens in the layout with the third name and
    // without the status link.
    b.Put(2, u"Height");
    b.entries.Flags[1] = 1;
    Answer(IDD_VARS_PROBIT, {[](HWND d) {
               EXPECT_TRUE(Shown(d, IDC_VARS_NAME_3));
               EXPECT_FALSE(Shown(d, IDC_VARS_STATUS_LINK));
               // The table gives 825 for this kind. The dialog itself changes it to 826 for this
               // layout and back to 825 when Flag 1 switches to the other.
               EXPECT_EQ(g_helpId, 826);
               EXPECT_TRUE(IsEnabled(d, IDC_VARS_BOX_7042));
               F7(d);
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_1), N(1));
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_2), N(2));
               // Filled although it is hidden by the restored layout, so the name is there if the
               // user switches back.
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_3), N(3));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7430));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7041));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7049));
               EXPECT_FALSE(IsChecked(d, IDC_VARS_BOX_7050));
               EXPECT_FALSE(IsEnabled(d, IDC_VARS_BOX_7042));
               EXPECT_FALSE(Shown(d, IDC_VARS_NAME_3));
               EXPECT_TRUE(Shown(d, IDC_VARS_STATUS_LINK));
               EXPECT_TRUE(IsEnabled(d, IDC_VARS_STATUS_LINK));
               EXPECT_EQ(g_helpId, 825);
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(51, b.entries));
    // F7 has put the flag into the record; Cancel does not undo it.
    EXPECT_EQ(GetDialogFlag(F::Flag(3)), 1);
}

TEST_F(VariablesDialog, F7InTheDataComparisonGraphShowsTheTwoSampleSelection)
{
    static TwoSampleSelection shared;
    // Cleared, and with it the stored mark, so the first F7 below finds nothing to restore.
    shared = TwoSampleSelection{};
    SetTwoSampleSelectionServices({[] { return &shared; }});
    Buffers b;
    b.Put(1, u"Weight");
    Answer(IDD_VARS_COMPARISON_GRAPH, {[](HWND d) {
               // Pressed twice in one opening: first with the mark at 0, then after the selection
               // has been filled behind the dialog's back. The dialog must therefore ask the
               // service on each F7 and not once on opening.
               F7(d);
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_1), u"Weight") << "nothing stored yet";
               shared.stored = 1;
               // A name from elsewhere without its terminator.
               for (uint32_t i = 0; i < kNameCapacity; ++i) shared.names[0][i] = u'Q';
               // The fourth name of the shared selection is shown as name 10.
               CopyString(WideSpan(shared.names[3]), WideView(std::u16string_view(u"Group=2")));
               shared.numbers[0] = 2;
               EXPECT_EQ(BlockBoxes(d), 0);
               // The block of boxes was empty until now, so the choice of 2 is what checks a box
               // in it.
               F7(d);
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_1), std::u16string(kNameLength, u'Q'));
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_10), u"Group=2");
               EXPECT_NE(BlockBoxes(d), 0);
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(11, b.entries));
    SetTwoSampleSelectionServices({});
    EXPECT_EQ(GetDialogInt(F::Choice), 2);
}

// --- the other kinds' set-up ---

TEST_F(VariablesDialog, EveryKindOpensItsTemplateWithItsNamesShown)
{
    // Takes the kinds from the table, so a row added to it is covered here without a change to the
    // test.
    for (uint32_t i = 0; i < VariablesDialogKindCount(); ++i) {
        const VariablesDialogKind& row = VariablesDialogKindAt(i);
        SCOPED_TRACE(row.kind);
        Buffers b;
        b.Put(1, u"Weight");
        b.Put(9, u"Group=1");
        // The row is captured by reference, which holds because the table outlives the dialog.
        // Every run ends by Cancel, since one name would not satisfy the checks of many kinds.
        Answer(static_cast<UINT>(row.templateId), {[&row](HWND d) {
                   EXPECT_NE(GetDlgItem(d, IDC_VARS_CRITERION), nullptr);
                   EXPECT_EQ(ItemText(d, IDC_VARS_CRITERION), u"Group=1");
                   if (row.kind != 48) { EXPECT_EQ(ItemText(d, IDC_VARS_NAME_1), u"Weight"); }
               }},
               false);
        EXPECT_FALSE(RunVariablesDialog(row.kind, b.entries));
    }
}

TEST_F(VariablesDialog, SetUpEnablesTheDependentControlsOfEachKind)
{
    // Scatter diagram without a line: its choices are greyed.
    Buffers scatter;
    // Choice 2 checks 8575, and option 2 is the number shown in 8576. Both are shown even while
    // they are greyed.
    scatter.entries.Choice = 2;
    scatter.entries.Options[1] = 80;
    Answer(IDD_VARS_SCATTER, {[](HWND d) {
               EXPECT_TRUE(IsChecked(d, IDC_VARS_RADIO_8575));
               EXPECT_EQ(ItemText(d, IDC_VARS_INTEGER_8576), u"80");
               EXPECT_FALSE(IsEnabled(d, IDC_VARS_RADIO_8556));
               EXPECT_FALSE(IsEnabled(d, IDC_VARS_INTEGER_8576));
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(3, scatter.entries));
    // Flag 4 is the line's switch. The same entries run again with it on, and the controls of the
    // chosen form open while 8557 stays greyed.
    scatter.entries.Flags[3] = 1;
    Answer(IDD_VARS_SCATTER, {[](HWND d) {
               EXPECT_TRUE(IsEnabled(d, IDC_VARS_RADIO_8556));
               EXPECT_TRUE(IsEnabled(d, IDC_VARS_INTEGER_8576));
               EXPECT_FALSE(IsEnabled(d, IDC_VARS_INTEGER_8557));
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(3, scatter.entries));

    // ROC curve: the cost part opens for a prevalence strictly between 0
    // and 100.
    const struct {
        // The limits 0 and 100 are outside the range. DBL_MAX, which the edits show as no entry,
        // leaves the part closed as well.
        double prevalence;
        bool open;
    } prevalences[] = {{50, true}, {0, false}, {100, false}, {DBL_MAX, false}};
    for (auto p : prevalences) {
        SCOPED_TRACE(p.prevalence);
        Buffers roc;
        // Option 3 at 3 is the choice that works with a prevalence, so its edit is enabled in
        // every row, whether or not the costs open.
        roc.entries.Options[2] = 3;
        roc.entries.Values[0] = p.prevalence;
        roc.entries.Flags[8] = 1;
        Answer(IDD_VARS_ROC_CURVE, {[p](HWND d) {
                   EXPECT_TRUE(IsEnabled(d, IDC_VARS_NUMBER_7044));
                   EXPECT_EQ(IsEnabled(d, IDC_VARS_BOX_7157), p.open);
                   EXPECT_EQ(IsEnabled(d, IDC_VARS_NUMBER_7128), p.open);
               }},
               false);
        EXPECT_FALSE(RunVariablesDialog(17, roc.entries));
    }

    // Plot versus criterion values with costs (1) and the cost ratio box
    // checked.
    Buffers criterion;
    criterion.entries.Options[0] = 1;
    // Flag 2 is the box of the cost ratio. It closes the choice of 7383 and the costs from 7129 on
    // the one side and leaves 7128 and 7133 open.
    criterion.entries.Flags[1] = 1;
    criterion.entries.Choice = 2;
    Answer(IDD_VARS_CRITERION_PLOT, {[](HWND d) {
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7041));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_RADIO_7383));
               EXPECT_FALSE(IsEnabled(d, IDC_VARS_RADIO_7383));
               EXPECT_TRUE(IsEnabled(d, IDC_VARS_NUMBER_7128));
               EXPECT_FALSE(IsEnabled(d, IDC_VARS_NUMBER_7129));
               EXPECT_TRUE(IsEnabled(d, IDC_VARS_NUMBER_7133));
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(35, criterion.entries));

    // Deming regression: a coefficient not given leaves its edit empty.
    Buffers deming;
    // The largest double marks a number that was not given. The second value beside it is a real
    // one and is shown.
    deming.entries.Values[0] = DBL_MAX;
    deming.entries.Values[1] = 4.5;
    Answer(IDD_VARS_DEMING, {[](HWND d) {
               EXPECT_EQ(ItemText(d, IDC_VARS_NUMBER_7007), u"");
               EXPECT_EQ(ItemText(d, IDC_VARS_NUMBER_7010), u"4.5");
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(32, deming.entries));

    // Meta-analysis: the weighting radios follow Flag2, 7042 the models.
    Buffers meta;
    meta.entries.Options[0] = -1;
    // Flag 2 opens the weighting buttons and Flag 6 is the one set among them. With an option of
    // -1, box 7042 stays greyed.
    meta.entries.Flags[1] = 1;
    meta.entries.Flags[5] = 1;
    Answer(IDD_VARS_META_PROPORTION, {[](HWND d) {
               EXPECT_TRUE(IsEnabled(d, IDC_VARS_BOX_7050));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7050));
               EXPECT_FALSE(IsEnabled(d, IDC_VARS_BOX_7042));
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(44, meta.entries));

    // Passing-Bablok: 7043 follows Flag2.
    Buffers passing;
    // Flag 4 is on but Flag 2 is not, so the box is shown checked and greyed.
    passing.entries.Flags[3] = 1;
    Answer(IDD_VARS_PASSING_BABLOK, {[](HWND d) {
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7043));
               EXPECT_FALSE(IsEnabled(d, IDC_VARS_BOX_7043));
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(18, passing.entries));

    // Predictive values: the subgroup name and the interval choices.
    Buffers predictive;
    // With a classification name given, the status link is enabled from the start, without a
    // notification.
    predictive.Put(7, u"Group");
    predictive.Put(11, u"Height");
    predictive.entries.Options[1] = 0;
    Answer(IDD_VARS_PREDICTIVE_VALUES, {[](HWND d) {
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_11), u"Height");
               EXPECT_TRUE(IsChecked(d, IDC_VARS_RADIO_7601));
               EXPECT_TRUE(IsChecked(d, IDC_VARS_BOX_7602));
               EXPECT_TRUE(IsEnabled(d, IDC_VARS_STATUS_LINK));
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(52, predictive.entries));
}

} // namespace
// A dialog opened afresh (its caller gives no variable and no criterion)
// shows the names and the criterion last accepted in its family, in its
// fields and in the record; a caller's own names stay, and a family never
// accepted offers nothing.
TEST_F(VariablesDialog, AFreshDialogShowsTheNamesLastAcceptedInItsFamily)
{
    // Family A has not been stored yet in this test, so empty fields here show that nothing is
    // offered without a confirmation.
    Buffers fresh;
    Answer(IDD_VARS_RANK_CORRELATION, {[](HWND d) {
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_1), u"");
               EXPECT_EQ(ItemText(d, IDC_VARS_CRITERION), u"");
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(2, fresh.entries));

    // The accepted correlation is what later openings draw from. Its criterion is an expression
    // and is offered like the names.
    Buffers b;
    b.Put(1, u"Weight");
    b.Put(2, u"Height");
    b.Put(9, u"Weight>20");
    Answer(IDD_VARS_CORRELATION, {});
    ASSERT_TRUE(RunVariablesDialog(1, b.entries));

    // Another kind of the same family, given nothing, so the names cross from the correlation to
    // the rank correlation without F7.
    Buffers next;
    Answer(IDD_VARS_RANK_CORRELATION, {[](HWND d) {
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_1), u"Weight");
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_2), u"Height");
               EXPECT_EQ(ItemText(d, IDC_VARS_CRITERION), u"Weight>20");
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(2, next.entries));
    // The names are in the record too, not only in the fields, although this dialog was cancelled.
    EXPECT_EQ(RecordText(F::Name1), u"Weight");
    EXPECT_EQ(RecordText(F::Name9), u"Weight>20");

    Buffers own;
    // One name of the caller's is enough to stop the offer. The first field stays empty instead of
    // being filled with "Weight", so entries of two selections are never mixed.
    own.Put(2, u"Length");
    Answer(IDD_VARS_CORRELATION, {[](HWND d) {
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_1), u"");
               EXPECT_EQ(ItemText(d, IDC_VARS_NAME_2), u"Length");
           }},
           false);
    EXPECT_FALSE(RunVariablesDialog(1, own.entries));
}

} // namespace framework_test
