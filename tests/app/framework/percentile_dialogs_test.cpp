// The percentiles and reference-interval graph dialogs, run from their
// English templates and driven through the dialog manager's test hook as a
// user would: what they show on opening, what they write when accepted,
// that Cancel writes nothing, and the graph dialog's refusal.
#include "common/balloons.h"
#include "dialog_controls_fixture.h"

#include "app/framework/percentile_dialogs.h"
#include "lang/framework_ids.h"

namespace dialog_controls_test {
namespace {

// Plays the current help id that the dialogs read and replace through the shell services installed
// in SetUp. It is at file level so that the capture-free lambdas there can reach it, and SetUp
// resets it because it outlives each test.
int32_t g_helpId = 0;
// Records each id that is set, in order, so a test can check both the id set on opening and the
// one put back on closing.
std::vector<int32_t> g_helpIds;

// What a test saw of the open dialog.
struct Seen {
    // Stays false unless a look function ran inside the dialog, which tells a dialog that never
    // opened from one that opened with nothing checked.
    bool open = false;
    uint32_t checked = 0; // bit i: box 7197 + i, or the graph boxes by bit
    std::vector<int> enabled;
    std::vector<int> disabled;
    std::u16string level;
    std::vector<std::u16string> ranksList;
    int32_t helpId = 0;
    bool balloon = false;
};

// Runs as a scripted step while the dialog is open and copies what it finds into the Seen passed
// as context. That Seen has to outlive the Run call which plays the script.
void LookAtPercentiles(HWND dialog, void* context)
{
    Seen& seen = *static_cast<Seen*>(context);
    seen.open = true;
    // Taken now because the dialog puts the earlier id back when it closes, so a look after the
    // run could not see it.
    seen.helpId = g_helpId;
    for (int i = 0; i < kPercentileBoxes; ++i)
        if (IsDlgButtonChecked(dialog, kFirstPercentileBox + i) == BST_CHECKED) seen.checked |= 1u << i;
    // The ids are visited in a fixed order and the tests compare whole vectors, so a change of
    // order here breaks their expected lists.
    for (int id : {IDC_PCT_TRIMMED_MEAN, IDC_PCT_GEOMETRIC_MEAN, IDC_PCT_HARMONIC_MEAN}) {
        (IsWindowEnabled(GetDlgItem(dialog, id)) ? seen.enabled : seen.disabled).push_back(id);
    }
    WCHAR text[kNameCapacity] = {};
    const LRESULT at = SendDlgItemMessageW(dialog, IDC_PCT_TRIM_PERCENTAGE, CB_GETCURSEL, 0, 0);
    if (at >= 0) SendDlgItemMessageW(dialog, IDC_PCT_TRIM_PERCENTAGE, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    seen.level = at >= 0 ? std::u16string(text) : u"<none>";
}

// Types a pattern, makes the combo refill as it would when a user opens it, and collects the items
// it then holds.
void DropDownRanks(HWND dialog, void* context)
{
    Seen& seen = *static_cast<Seen*>(context);
    SetDlgItemTextW(dialog, IDC_PCT_SUBGROUP, u"?ab");
    // A combo box tells its parent about a drop-down with CBN_DROPDOWN. Sending that notification
    // directly runs the dialog's handler at once, so the list can be read on the next line.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_PCT_SUBGROUP, CBN_DROPDOWN),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_PCT_SUBGROUP)));
    const LRESULT count = SendDlgItemMessageW(dialog, IDC_PCT_SUBGROUP, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // CB_GETLBTEXT takes no buffer length, so an item must fit in kNameCapacity characters
        // with its terminator. A fresh zeroed buffer per item keeps earlier text out.
        WCHAR text[kNameCapacity] = {};
        SendDlgItemMessageW(dialog, IDC_PCT_SUBGROUP, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        seen.ranksList.emplace_back(text);
    }
}

// The order carries meaning: the box at index i stands for bit i + 1 of Option(3), so the first is
// bit 1 (0x002) and the last is bit 8 (0x100).
constexpr int kGraphBoxIds[] = {IDC_REFGRAPH_SHOW,         IDC_REFGRAPH_PARAMETRIC, IDC_REFGRAPH_NONPARAMETRIC,
                                IDC_REFGRAPH_ROBUST,       IDC_REFGRAPH_POINTS,     IDC_REFGRAPH_CENTRAL_LINE,
                                IDC_REFGRAPH_AT_MEAN,      IDC_REFGRAPH_AT_MEDIAN};

// Works for a dialog that has just opened and for one that stayed open after refusing OK. The
// checked bits are built in the layout of Option(3), so tests can compare them with the stored
// value directly.
void LookAtGraph(HWND dialog, void* context)
{
    Seen& seen = *static_cast<Seen*>(context);
    seen.open = true;
    seen.helpId = g_helpId;
    for (int i = 0; i < 8; ++i) {
        if (IsDlgButtonChecked(dialog, kGraphBoxIds[i]) == BST_CHECKED) seen.checked |= 1u << (i + 1);
        (IsWindowEnabled(GetDlgItem(dialog, kGraphBoxIds[i])) ? seen.enabled : seen.disabled).push_back(kGraphBoxIds[i]);
    }
    HWND balloon = qvtest::FindBalloon();
    seen.balloon = balloon != nullptr;
    // The balloon is removed once noted, so that it cannot be found again by the look of a later
    // case.
    if (balloon) DestroyWindow(balloon);
}

// Gives the dialogs a percentile set and a help id that the tests can inspect. Scripted answers
// are queued first, and the Run call then plays them in that order.
class PercentileDialogs : public ProcedureDialogTest {
protected:
    void SetUp() override
    {
        ProcedureDialogTest::SetUp();
        percentileSet_ = kDefaultPercentileSet;
        // The module keeps this pointer to a fixture member, so accepted dialogs write into
        // percentileSet_. TearDown has to take it back before the fixture is destroyed.
        SetPercentileSetSource(&percentileSet_);
        g_helpId = 158;
        g_helpIds.clear();
        DialogShellServices shell{};
        shell.CurrentHelpId = [] { return g_helpId; };
        shell.SetCurrentHelpId = [](int32_t id) {
            g_helpId = id;
            g_helpIds.push_back(id);
        };
        SetDialogShellServices(shell);
        // With this value the level combo opens at "5%", as the first case of the opening test
        // shows.
        SetDialogInt(ProcedureField::Option(3), 2147483647);
    }
    void TearDown() override
    {
        SetPercentileSetSource(nullptr);
        SetDialogShellServices({});
        ProcedureDialogTest::TearDown();
    }
    int32_t percentileSet_ = 0;
};

TEST_F(PercentileDialogs, PercentilesOpenWithTheSetTheFlagsAndTheLevel)
{
    struct Case {
        uint8_t flag2;
        int32_t option3;
        const char16_t* level;
    };
    // The stored number is matched as the start of an item: 20 finds "20%", and 1 finds "10%". No
    // item starts with 7 or -5, so nothing is selected.
    const Case cases[] = {
        {0, 2147483647, u"5%"}, // the empty text's prefix search finds the first
        {1, 20, u"20%"},
        {1, 1, u"10%"},
        {0, 7, u"<none>"},
        {0, -5, u"<none>"},
    };
    for (const Case& c : cases) {
        SetDialogFlag(ProcedureField::Flag(2), c.flag2);
        SetDialogInt(ProcedureField::Option(3), c.option3);
        Seen seen;
        QvAnswerDialog(IDD_PERCENTILES);
        QvAnswerCall(LookAtPercentiles, &seen);
        QvAnswerCancel();
        RunPercentilesDialog(nullptr);
        ASSERT_TRUE(seen.open);
        // 59760 is 0xE970, bits 4, 5, 6, 8, 11, 13, 14 and 15, which are boxes 7201, 7202, 7203,
        // 7205, 7208, 7210, 7211 and 7212. The mask keeps the twenty bits of boxes 7197 to 7216.
        EXPECT_EQ(seen.checked & 0xFFFFF, 59760u);
        EXPECT_EQ(seen.level, c.level) << c.option3;
        const std::vector<int> both = {IDC_PCT_GEOMETRIC_MEAN, IDC_PCT_HARMONIC_MEAN};
        // Under the log transformation neither mean is computed.
        if (c.flag2) {
            EXPECT_EQ(seen.disabled, both);
        } else {
            EXPECT_EQ(seen.enabled, (std::vector<int>{IDC_PCT_TRIMMED_MEAN, IDC_PCT_GEOMETRIC_MEAN, IDC_PCT_HARMONIC_MEAN}));
        }
        EXPECT_EQ(seen.helpId, kPercentilesHelpId);
        EXPECT_EQ(GetDialogInt(ProcedureField::Option(3)), c.option3); // Cancel wrote nothing
    }
    // Each run, though cancelled, has put back the help id that SetUp installed.
    EXPECT_EQ(g_helpId, 158);
    EXPECT_EQ(percentileSet_, kDefaultPercentileSet);
}

TEST_F(PercentileDialogs, AcceptingWritesTheSetTheFlagsTheLevelAndTheName)
{
    // With this flag set the geometric and harmonic mean boxes are disabled, and the script below
    // checks one of them.
    SetDialogFlag(ProcedureField::Flag(2), 0);
    QvAnswerDialog(IDD_PERCENTILES);
    // Clear the eight defaults, check the first and the last.
    for (int id : {7201, 7202, 7203, 7205, 7208, 7210, 7211, 7212}) QvAnswerSetCheck(id, BST_UNCHECKED);
    QvAnswerSetCheck(7197, BST_CHECKED);
    QvAnswerSetCheck(7216, BST_CHECKED);
    QvAnswerSetCheck(IDC_PCT_TRIMMED_MEAN, BST_CHECKED);
    QvAnswerSetCheck(IDC_PCT_HARMONIC_MEAN, BST_CHECKED);
    QvAnswerChooseItem(IDC_PCT_TRIM_PERCENTAGE, 7); // "50%"
    QvAnswerSetText(IDC_PCT_SUBGROUP, u"LOG(Age) + ?");
    QvAnswerPress(IDOK);
    RunPercentilesDialog(nullptr);
    // Box 7197 is bit 0 and box 7216 is bit 19, so the stored set is 1 + 524288 = 524289.
    EXPECT_EQ(percentileSet_, (1 << 0) | (1 << 19));
    EXPECT_EQ(GetDialogFlag(ProcedureField::Flag(4)), 1);
    EXPECT_EQ(GetDialogFlag(ProcedureField::Flag(5)), 0);
    EXPECT_EQ(GetDialogFlag(ProcedureField::Flag(6)), 1);
    EXPECT_EQ(GetDialogInt(ProcedureField::Option(3)), 50);
    WCHAR name[kNameCapacity] = {};
    GetDialogText(ProcedureField::Name11, WideSpan(name));
    EXPECT_EQ(std::u16string(name), u"LOG(Age) + ?");
    EXPECT_EQ(g_helpIds, (std::vector<int32_t>{kPercentilesHelpId, 158}));
}

TEST_F(PercentileDialogs, AllBoxesClearedStoreAnEmptySet)
{
    QvAnswerDialog(IDD_PERCENTILES);
    for (int i = 0; i < kPercentileBoxes; ++i) QvAnswerSetCheck(kFirstPercentileBox + i, BST_UNCHECKED);
    QvAnswerPress(IDOK);
    RunPercentilesDialog(nullptr);
    EXPECT_EQ(percentileSet_, 0);
    // Reads through the source installed in SetUp and shows that zero counts as a real set and is
    // not replaced by the default.
    EXPECT_EQ(GetPercentileSet(), 0);
}

TEST_F(PercentileDialogs, ALevelThatIsNoNumberAndOneCharacterLeavesOption3)
{
    struct Case {
        const char16_t* typed;
        int32_t option3;
    };
    // The results fit dropping the last character, whatever it is, and reading the rest as a whole
    // number: "12x" gives 12, while "9" leaves nothing to read. A fraction, a NaN or a value too
    // large for int32_t also leaves the 41 stored beforehand.
    const Case cases[] = {
        {u"90%", 90}, {u"12x", 12}, {u"-4%", -4}, {u"abc", 41}, {u"9", 41},
        {u"", 41},    {u"1e400%", 41}, {u"nan%", 41}, {u"2.5%", 41}, {u"99999999999%", 41},
    };
    for (const Case& c : cases) {
        SetDialogInt(ProcedureField::Option(3), 41);
        QvAnswerDialog(IDD_PERCENTILES);
        QvAnswerSetText(IDC_PCT_TRIM_PERCENTAGE, c.typed);
        QvAnswerPress(IDOK);
        RunPercentilesDialog(nullptr);
        // The message gives the index of the failing case in the table.
        EXPECT_EQ(GetDialogInt(ProcedureField::Option(3)), c.option3) << (&c - cases);
    }
}

TEST_F(PercentileDialogs, TheVariableComboRefreshesUnderItsPatternWhenItDropsDown)
{
    Variables({u"Lab", u"Tab", u"Abc"});
    Seen seen;
    QvAnswerDialog(IDD_PERCENTILES);
    QvAnswerCall(DropDownRanks, &seen);
    QvAnswerCancel();
    RunPercentilesDialog(nullptr);
    // The question mark stands for one character, so "?ab" takes "Lab" and "Tab" but not "Abc".
    EXPECT_EQ(seen.ranksList, (std::vector<std::u16string>{u"Lab", u"Tab"}));
    WCHAR name[kNameCapacity] = {};
    GetDialogText(ProcedureField::Name11, WideSpan(name));
    EXPECT_EQ(name[0], 0); // cancelled
}

TEST_F(PercentileDialogs, WithoutASourceTheSetIsTheModulesOwn)
{
    SetPercentileSetSource(nullptr);
    // Holds as long as nothing has written the module's own set. The accepting tests here run with
    // a source installed, so their writes go to the fixture's copy.
    EXPECT_EQ(GetPercentileSet(), kDefaultPercentileSet);
}

// The record after an accepted dialog: the record before, with the
// dialog's fields written at their stored byte positions by hand.
class RecordBytes : public PercentileDialogs {
protected:
    void SetUp() override
    {
        PercentileDialogs::SetUp();
        SetDialogFlag(ProcedureField::Flag(2), 0);
        // Flag(5), Option(3) and the name start with values that differ from what the percentiles
        // test writes, so a field that was not written shows up as a difference.
        SetDialogFlag(ProcedureField::Flag(5), 1);
        SetDialogInt(ProcedureField::Option(3), 0x00000102);
        SetDialogText(ProcedureField::Name11, WideView(u"old name"));
        // The snapshot must come after the setters above, or their own changes would be reported
        // as the dialog's.
        before_.assign(ProcedureOptions, ProcedureOptions + kProcedureOptionsSize);
    }
    // Writes the low byte first, independently of the setters under test: 0x14A over four bytes
    // becomes 4A 01 00 00. The width may be at most 4, since a longer shift of a 32-bit value is
    // undefined.
    void Poke(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value, uint32_t width)
    {
        for (uint32_t i = 0; i < width; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    void PokeName(std::vector<uint8_t>& bytes, uint32_t at, const std::u16string& name)
    {
        // The name field is 264 UTF-16 units, 528 bytes. The part after the text is expected to be
        // zero, so "Age" written over "old name" must leave none of the old tail.
        for (uint32_t i = 0; i < 264; ++i) Poke(bytes, at + 2 * i, i < name.size() ? name[i] : 0, 2);
    }
    // Compares the whole record, so a stray write to an unrelated field fails too. It stops at the
    // first difference, which keeps one shifted field from flooding the log.
    void ExpectRecord(const std::vector<uint8_t>& expected)
    {
        const std::vector<uint8_t> now(ProcedureOptions, ProcedureOptions + kProcedureOptionsSize);
        for (uint32_t i = 0; i < kProcedureOptionsSize; ++i)
            if (now[i] != expected[i]) {
                ADD_FAILURE() << "byte " << i << " is " << int(now[i]) << ", not " << int(expected[i]);
                return;
            }
    }
    std::vector<uint8_t> before_;
};

TEST_F(RecordBytes, AnAcceptedPercentilesDialogWritesFlags4To6Option3AndName11)
{
    QvAnswerDialog(IDD_PERCENTILES);
    QvAnswerSetCheck(IDC_PCT_TRIMMED_MEAN, BST_CHECKED);
    QvAnswerSetCheck(IDC_PCT_GEOMETRIC_MEAN, BST_UNCHECKED);
    QvAnswerSetCheck(IDC_PCT_HARMONIC_MEAN, BST_CHECKED);
    QvAnswerChooseItem(IDC_PCT_TRIM_PERCENTAGE, 4); // "25%"
    QvAnswerSetText(IDC_PCT_SUBGROUP, u"Age");
    QvAnswerPress(IDOK);
    RunPercentilesDialog(nullptr);
    std::vector<uint8_t> expected = before_;
    Poke(expected, 19139, 1, 1);  // Flag4
    Poke(expected, 19140, 0, 1);  // Flag5
    Poke(expected, 19141, 1, 1);  // Flag6
    Poke(expected, 19156, 25, 4); // Option3
    PokeName(expected, 18604, u"Age");
    ExpectRecord(expected);
}

TEST_F(RecordBytes, AnAcceptedGraphDialogWritesOption3Only)
{
    QvAnswerDialog(IDD_REFERENCE_GRAPH);
    QvAnswerSetCheck(IDC_REFGRAPH_NONPARAMETRIC, BST_CHECKED);
    QvAnswerSetCheck(IDC_REFGRAPH_CENTRAL_LINE, BST_CHECKED);
    QvAnswerPress(IDOK);
    RunReferenceGraphDialog(nullptr);
    std::vector<uint8_t> expected = before_;
    // Bits 1 and 8 were set; 3 and 6 join them, and with the central line
    // on its mean and median boxes give bits 7 and 8 as shown.
    Poke(expected, 19156, 0x0002 | 0x0008 | 0x0040 | 0x0100, 4);
    ExpectRecord(expected);
}

TEST_F(RecordBytes, CancelLeavesEveryByte)
{
    QvAnswerDialog(IDD_PERCENTILES);
    QvAnswerSetCheck(IDC_PCT_TRIMMED_MEAN, BST_CHECKED);
    QvAnswerSetText(IDC_PCT_SUBGROUP, u"Age");
    QvAnswerSetCheck(7197, BST_CHECKED);
    QvAnswerCancel();
    RunPercentilesDialog(nullptr);
    QvAnswerDialog(IDD_REFERENCE_GRAPH);
    QvAnswerSetCheck(IDC_REFGRAPH_SHOW, BST_UNCHECKED);
    QvAnswerCancel();
    RunReferenceGraphDialog(nullptr);
    // One comparison covers both cancelled dialogs, since they ran in turn on the same record. The
    // percentile set lies outside the record and is checked separately.
    ExpectRecord(before_);
    EXPECT_EQ(percentileSet_, kDefaultPercentileSet);
}

// --- the reference-interval graph dialog ----------------------------------

TEST_F(PercentileDialogs, TheGraphBoxesShowTheirBitsAndFollowTheGraphBox)
{
    struct Case {
        uint32_t bits;
        uint8_t robustMethod;
        std::vector<int> disabled;
    };
    // Listed in the order of kGraphBoxIds, because the vectors are compared element by element.
    const std::vector<int> allButShow = {7041, 7042, 7043, 7157, 7381, 7049, 7050};
    const Case cases[] = {
        {0x1FE, 1, {}},
        {0x1FE, 0, {IDC_REFGRAPH_ROBUST}},
        {0x1FC, 1, allButShow},
        {0, 1, allButShow},
    };
    for (const Case& c : cases) {
        SetDialogInt(ProcedureField::Option(3), static_cast<int32_t>(c.bits));
        SetDialogFlag(ProcedureField::Flag(3), c.robustMethod);
        Seen seen;
        QvAnswerDialog(IDD_REFERENCE_GRAPH);
        QvAnswerCall(LookAtGraph, &seen);
        QvAnswerCancel();
        RunReferenceGraphDialog(nullptr);
        ASSERT_TRUE(seen.open);
        // Disabled boxes still show their stored bits: with 0x1FC the graph box is off and the
        // other seven are disabled but remain checked.
        EXPECT_EQ(seen.checked, c.bits);
        EXPECT_EQ(seen.disabled, c.disabled) << c.bits;
        EXPECT_EQ(seen.helpId, kReferenceGraphHelpId);
        EXPECT_EQ(GetDialogInt(ProcedureField::Option(3)), static_cast<int32_t>(c.bits));
    }
    // A click on the graph box enables the others at once.
    SetDialogInt(ProcedureField::Option(3), 0);
    // Flag(3) is still 1 from the last case above. With 0 the robust box would stay disabled and
    // the empty list expected below would not hold.
    Seen seen;
    QvAnswerDialog(IDD_REFERENCE_GRAPH);
    QvAnswerSetCheck(IDC_REFGRAPH_SHOW, BST_CHECKED);
    QvAnswerCall(LookAtGraph, &seen);
    QvAnswerCancel();
    RunReferenceGraphDialog(nullptr);
    EXPECT_EQ(seen.disabled, (std::vector<int>{}));
    EXPECT_EQ(g_helpId, 158);
}

TEST_F(PercentileDialogs, TheGraphDialogWritesItsBitsOrRefusesAGraphWithoutLimits)
{
    struct Set {
        int id;
        bool on;
    };
    struct Case {
        const char* what;
        uint32_t bits;
        uint8_t robustMethod;
        std::vector<Set> clicks;
        bool accepted;
        uint32_t result;
    };
    // In the two central line cases 0x086 is bits 1, 2 and 7, and the clicks move the choice from
    // mean to median. Without bit 6 the move is ignored and 0x086 stays; with it, bits 1, 2, 6 and
    // 8 give 0x146. Showing points does not count as having limits, and a refused dialog leaves
    // even that click unwritten.
    const Case cases[] = {
        {"no graph: only bit 1 cleared", 0x1FE, 0, {{IDC_REFGRAPH_SHOW, false}}, true, 0x1FC},
        {"no graph, whatever the others show", 0x002, 0,
         {{IDC_REFGRAPH_PARAMETRIC, true}, {IDC_REFGRAPH_SHOW, false}}, true, 0x000},
        {"robust limits alone without the robust method", 0x012, 0, {}, false, 0x012},
        {"robust limits alone with the robust method", 0x012, 1, {}, true, 0x012},
        {"no limits at all", 0x002, 1, {{IDC_REFGRAPH_POINTS, true}}, false, 0x002},
        {"parametric limits", 0x000, 0, {{IDC_REFGRAPH_SHOW, true}, {IDC_REFGRAPH_PARAMETRIC, true}}, true, 0x006},
        {"no central line keeps bits 7 and 8", 0x086, 0,
         {{IDC_REFGRAPH_AT_MEDIAN, true}, {IDC_REFGRAPH_AT_MEAN, false}}, true, 0x086},
        {"a central line takes its choice", 0x086, 0,
         {{IDC_REFGRAPH_CENTRAL_LINE, true}, {IDC_REFGRAPH_AT_MEDIAN, true}, {IDC_REFGRAPH_AT_MEAN, false}}, true,
         0x146},
        {"the high bits stay", static_cast<uint32_t>(0x7FFF0004), 0,
         {{IDC_REFGRAPH_SHOW, true}}, true, static_cast<uint32_t>(0x7FFF0006)},
    };
    for (const Case& c : cases) {
        SetDialogInt(ProcedureField::Option(3), static_cast<int32_t>(c.bits));
        SetDialogFlag(ProcedureField::Flag(3), c.robustMethod);
        Seen seen;
        QvAnswerDialog(IDD_REFERENCE_GRAPH);
        // The clicks are queued in table order, which matters because the other boxes are disabled
        // while the graph box is off. A case therefore turns the graph on before it checks limits,
        // and off after.
        for (const Set& s : c.clicks) QvAnswerSetCheck(s.id, s.on ? BST_CHECKED : BST_UNCHECKED);
        QvAnswerPress(IDOK);
        if (!c.accepted) {
            // A refused OK leaves the dialog open, so the script looks at it and its balloon and
            // then needs Cancel to end the run. Accepted cases queue no look, which is why
            // seen.open must stay false for them.
            QvAnswerCall(LookAtGraph, &seen);
            QvAnswerCancel();
        }
        RunReferenceGraphDialog(nullptr);
        EXPECT_EQ(seen.open, !c.accepted) << c.what;
        EXPECT_EQ(seen.balloon, !c.accepted) << c.what;
        EXPECT_EQ(static_cast<uint32_t>(GetDialogInt(ProcedureField::Option(3))), c.result) << c.what;
    }
}

} // namespace
} // namespace dialog_controls_test
