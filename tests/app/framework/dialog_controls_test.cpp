// The procedure dialogs' shared controls: the variable combos with their
// wildcard filter and list kinds, the level and choice combos, and the
// option block's exclusive boxes and method lists, driven by messages on a
// dialog made in memory. The field tags are held against the record's byte
// positions that snapshots and documents store.
#include "dialog_controls_fixture.h"

#include "lang/framework_ids.h"

namespace dialog_controls_test {
namespace {

using Names = std::vector<std::u16string>;

// The names are out of order on purpose: unfiltered lists below come out as abab, Abc, Lab, Label,
// Tab, so the expectations also pin the order, which ignores case.
const Names kPatternNames = {u"Lab", u"Tab", u"Abc", u"Label", u"abab"};

class VariableCombo : public ProcedureDialogTest {
protected:
    // The combo tied to the kind, typed into and dropped down.
    Names DropDown(int32_t listKind, const std::u16string& typed, int id = 7038)
    {
        // Tying the combo to an empty text already fills the unfiltered list, so the refresh below
        // has to replace those entries, not add to them.
        InitVariableCombo(dialog_, listKind, id, WideView(u""));
        SetText(id, typed);
        RefreshVariableCombo(dialog_, id);
        return ComboList(id);
    }
};

// A leading question mark allows text before the pattern, a trailing one allows text after it. For
// "?b" the first b of Lab is at 2 and 2 + 1 = 3 is the name's length, so Lab is listed. The first
// b of abab is at 1 and ends at 2, not at 4, so abab is left out although it ends with b.
TEST_F(VariableCombo, ThePatternRuleListsByTheFirstOccurrenceAndKeepsTheTypedText)
{
    struct Case {
        const char16_t* typed;
        Names listed;
    };
    const Case cases[] = {
        // abab's first "ab" stands at 0, not at its end; Abc and Label do
        // not end with ab.
        {u"?ab", {u"Lab", u"Tab"}},
        {u"ab?", {u"abab", u"Abc"}},
        {u"?ab?", {u"abab", u"Abc", u"Lab", u"Label", u"Tab"}},
        {u"?b", {u"Lab", u"Tab"}},
        // One character, or no "?" at either end: unfiltered.
        {u"?", {u"abab", u"Abc", u"Lab", u"Label", u"Tab"}},
        {u"a?b", {u"abab", u"Abc", u"Lab", u"Label", u"Tab"}},
        {u"", {u"abab", u"Abc", u"Lab", u"Label", u"Tab"}},
        // Question marks alone leave an empty pattern, which is never found;
        // three leave a "?" that no name holds.
        {u"??", {}},
        {u"???", {}},
        {u"????", {}},
        // A pattern longer than every name.
        {u"?Labelled?", {}},
        {u"LABEL?", {u"Label"}},
        {u"?LAB", {u"Lab"}},
    };
    Variables(kPatternNames);
    OpenDialog();
    for (const Case& c : cases) {
        // The pointer difference is the index of the case in the table, so a failure names its
        // row.
        EXPECT_EQ(DropDown(kVariableListKind, c.typed), c.listed) << "case " << (&c - cases);
        // Refilling the list must not touch the edit text, even when nothing matches, or the user
        // could not go on typing the pattern.
        EXPECT_EQ(Text(7038), c.typed);
    }
}

TEST_F(VariableCombo, AWeightComboOffersAutoWeightFirstUnderTheSameFilter)
{
    Variables({u"Weight", u"x1"});
    OpenDialog();
    EXPECT_EQ(DropDown(kWeightListKind, u""), (Names{kAutoWeightEntry, u"Weight", u"x1"}));
    // The automatic entry passes through the filter like a name: it contains "Weight" and stays
    // here, but "x?" below drops it.
    EXPECT_EQ(DropDown(kWeightListKind, u"?Weight?"), (Names{kAutoWeightEntry, u"Weight"}));
    EXPECT_EQ(DropDown(kWeightListKind, u"x?"), (Names{u"x1"}));
    EXPECT_EQ(std::u16string(kAutoWeightEntry).size(), 25u);
}

TEST_F(VariableCombo, EachComboAnswersItsOwnListKindAndAnUntiedOneIsLeftAlone)
{
    Variables({u"Age", u"Height"});
    Filters({u"Age>40", u"Sex=1"});
    OpenDialog();
    // Age has no question mark, so it filters nothing, and the refreshed list below holds the
    // other names too.
    InitVariableCombo(dialog_, kVariableListKind, 7092, WideView(u"Age"));
    InitVariableCombo(dialog_, kCriterionListKind, 7091, WideView(u""));
    EXPECT_EQ(Text(7092), u"Age");
    // 7093 is never tied to a list kind. The entry put in by hand must outlive the refresh, which
    // shows that such a combo is not even emptied.
    SendDlgItemMessageW(dialog_, 7093, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"kept"));
    // Added after 7092 was tied, so the name can show up below only if a refresh reads the
    // variables anew.
    AddVariableOrFilter(kVariablesList, WideView(u"Weight"));
    RefreshVariableCombo(dialog_, 7092);
    RefreshVariableCombo(dialog_, 7091);
    RefreshVariableCombo(dialog_, 7093);
    EXPECT_EQ(ComboList(7092), (Names{u"Age", u"Height", u"Weight"}));
    EXPECT_EQ(ComboList(7091), (Names{u"Age>40", u"Sex=1"}));
    EXPECT_EQ(ComboList(7093), (Names{u"kept"}));
    EXPECT_EQ(VariableComboListKind(dialog_, 7091), kCriterionListKind);
    // Tied again, the combo takes the new kind.
    InitVariableCombo(dialog_, kCriterionListKind, 7092, WideView(u""));
    RefreshVariableCombo(dialog_, 7092);
    EXPECT_EQ(ComboList(7092), (Names{u"Age>40", u"Sex=1"}));
}

TEST_F(VariableCombo, TheSubgroupDialogOfKind31ListsTheChosenNamesOnlyIn7038)
{
    Variables({u"Other"});
    SetDialogInt(ProcedureField::DialogKind, kSubgroupDialogKind);
    SetDialogInt(ProcedureField::CallerDialogKind, 31);
    // The slots leave gaps. Empty slots add no entry, and the names come out in slot order, not
    // sorted: Group, Grade, Age.
    SetDialogText(ProcedureField::NameList, WideView(u"Group"), 0);
    SetDialogText(ProcedureField::NameList, WideView(u"Grade"), 5);
    SetDialogText(ProcedureField::NameList, WideView(u"Age"), 23);
    OpenDialog();
    EXPECT_EQ(DropDown(kVariableListKind, u""), (Names{u"Group", u"Grade", u"Age"}));
    EXPECT_EQ(DropDown(kVariableListKind, u"Gr?"), (Names{u"Group", u"Grade"}));
    // Another combo of the same dialog still lists the ordinary variables.
    EXPECT_EQ(DropDown(kVariableListKind, u"", 7092), (Names{u"Other"}));
    // The caller's kind changes while the dialog is open and the list follows, so the record is
    // looked at when the combo is filled, not once at opening.
    SetDialogInt(ProcedureField::CallerDialogKind, 30);
    EXPECT_EQ(DropDown(kVariableListKind, u""), (Names{u"Other"}));
}

TEST_F(VariableCombo, LongTextsAreKeptTo263UnitsWithNoOverrun)
{
    // Names in the record lie 528 bytes apart, which is 264 units of two bytes: 263 units and the
    // terminating zero are the most one can hold.
    const std::u16string name263(263, u'n');
    Variables({name263});
    OpenDialog();
    InitVariableCombo(dialog_, kVariableListKind, 7038, WideView(u""));
    EXPECT_EQ(ComboList(7038), (Names{name263}));
    // Typed or pasted past the limit: the refresh reads and puts back 263.
    for (size_t length : {263u, 264u, 300u, 1000u}) {
        // The question mark is the last unit. At length 263 it fits; at 264 the text is 263 times
        // n and a question mark, so the cut takes the question mark off and 263 units remain.
        SetText(7038, std::u16string(length - 1, u'n') + u"?");
        RefreshVariableCombo(dialog_, 7038);
        const std::u16string shown = Text(7038);
        EXPECT_EQ(shown.size(), std::min<size_t>(length, 263)) << length;
    }
    // "n...n?" of 263 units: a pattern of 262 found at 0 in the name.
    SetText(7038, std::u16string(262, u'n') + u"?");
    RefreshVariableCombo(dialog_, 7038);
    EXPECT_EQ(ComboList(7038), (Names{name263}));
    // The program may set a text longer than the 254 units one can type.
    InitVariableCombo(dialog_, kVariableListKind, 7038, WideView(name263.data(), 263));
    EXPECT_EQ(Text(7038), name263);
}

TEST_F(VariableCombo, NameMatchingStopsAtTheNameAndThePattern)
{
    struct Case {
        const char16_t* name;
        const char16_t* pattern;
        bool leading, trailing, matches;
    };
    // The lengths of the views bound the comparison: the name ab holds only two of the three units
    // of abc, so it must fail without reading on. An empty name cannot hold a pattern of one unit
    // either.
    const Case cases[] = {
        {u"ab", u"abc", true, true, false},    {u"ab", u"ab", false, false, true},
        {u"xab", u"ab", false, false, false},  {u"xab", u"ab", true, false, true},
        {u"abx", u"ab", false, true, true},    {u"ABX", u"ab", false, true, true},
        {u"", u"a", true, true, false},        {u"bab", u"ab", true, false, true},
        {u"abab", u"ab", true, false, false},  {u"abab", u"ba", true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameMatchesPattern(WideView(c.name, std::char_traits<char16_t>::length(c.name)), true, c.leading,
                                     c.trailing, WideView(c.pattern, std::char_traits<char16_t>::length(c.pattern))),
                  c.matches);
    }
    // With the second argument false the pattern is not consulted: zz stands nowhere in the name,
    // and the name still matches.
    EXPECT_TRUE(NameMatchesPattern(WideView(u"anything"), false, false, false, WideView(u"zz")));
}

TEST_F(VariableCombo, TheListBoxTakesEveryVariableInTheListsOrder)
{
    Variables({u"b", u"A", u"c"});
    OpenDialog();
    // An entry left from before, which the fill has to remove: the expected list has no room for
    // it.
    SendDlgItemMessageW(dialog_, 7300, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"stale"));
    FillVariableListBox(dialog_, 7300);
    Names listed;
    const LRESULT count = SendDlgItemMessageW(dialog_, 7300, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // LB_GETTEXT is given no buffer size, so the buffer itself must have room for the longest
        // entry and its terminating zero.
        WCHAR text[kNameCapacity] = {};
        SendDlgItemMessageW(dialog_, 7300, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        listed.emplace_back(text);
    }
    EXPECT_EQ(listed, (Names{u"A", u"b", u"c"}));
}

TEST(VariableComboControl, IdsGiveTheirKindAndKind48GivesNone)
{
    struct Case {
        int32_t kind, id, answer;
    };
    // Ids just outside the answering ones give 0, such as 7037 beside 7038, 7100 beside 7099, 7447
    // beside 7446 and 7525 beside 7524. Under kind 48 even 7091 and 7038 give 0, though they
    // answer 2 and 1 under kind 1.
    const Case cases[] = {
        {1, 7039, 2}, {1, 7091, 2}, {1, 7099, 2}, {1, 7038, 1}, {1, 7092, 1}, {1, 7098, 1}, {1, 7405, 1},
        {1, 7440, 1}, {1, 7446, 1}, {1, 7501, 1}, {1, 7524, 1}, {1, 8596, 1}, {1, 7037, 0}, {1, 7100, 0},
        {1, 7447, 0}, {1, 7525, 0}, {1, 7500, 0}, {1, 8595, 0}, {1, 0, 0},    {48, 7091, 0}, {48, 7038, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(IsVariableComboControl(c.kind, c.id), c.answer) << c.kind << " " << c.id;
}

// --- level and choice combos ------------------------------------------------

class ChoiceCombos : public ProcedureDialogTest {};

TEST_F(ChoiceCombos, AlphaLevelsShowSevenOrNineEntriesFormattedWithTwoDecimalsAtLeast)
{
    OpenDialog();
    // Levels are padded to two decimals but never cut: 0.1 shows as 0.10, while 0.025 and 0.0001
    // keep all their digits. The selected text must have the same form as the entry.
    const Names seven = {u"0.20", u"0.10", u"0.05", u"0.025", u"0.01", u"0.005", u"0.001"};
    Names nine = seven;
    nine.push_back(u"0.0005");
    nine.push_back(u"0.0001");
    FillAlphaLevelCombo(dialog_, 7091, 6, 0.1);
    EXPECT_EQ(ComboList(7091), seven);
    EXPECT_EQ(Text(7091), u"0.10");
    // Filled again, the list is emptied first.
    FillAlphaLevelCombo(dialog_, 7091, 6, 0.05);
    EXPECT_EQ(ComboList(7091), seven);
    EXPECT_EQ(Text(7091), u"0.05");
    // 8569 gets the two smallest levels before PostHocUserAlpha is set in this test; 7091 gets
    // them only afterwards.
    FillAlphaLevelCombo(dialog_, 8569, 6, 0.0001);
    EXPECT_EQ(ComboList(8569), nine);
    EXPECT_EQ(Text(8569), u"0.0001");
    PostHocUserAlpha = true;
    FillAlphaLevelCombo(dialog_, 7091, 6, 0.2);
    EXPECT_EQ(ComboList(7091), nine);
    EXPECT_EQ(Text(7091), u"0.20");
}

TEST_F(ChoiceCombos, ConfidenceLevelsAppendNinetyAndNinetyFive)
{
    OpenDialog();
    EXPECT_EQ(GetConfidenceLevelCombo(dialog_, 7146), 95); // nothing in it
    FillConfidenceLevelCombo(dialog_, 7146, 90);
    EXPECT_EQ(ComboList(7146), (Names{u"90", u"95"}));
    EXPECT_EQ(GetConfidenceLevelCombo(dialog_, 7146), 90);
    // Filling this combo does not empty it first, unlike the alpha combo, so the entry stays at
    // position 0. The 99 passed below is not among the levels, and 95 is selected in its place.
    SendDlgItemMessageW(dialog_, 7147, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"first"));
    FillConfidenceLevelCombo(dialog_, 7147, 99);
    EXPECT_EQ(ComboList(7147), (Names{u"first", u"90", u"95"}));
    EXPECT_EQ(GetConfidenceLevelCombo(dialog_, 7147), 95);
    Select(7147, 0); // not a number
    EXPECT_EQ(GetConfidenceLevelCombo(dialog_, 7147), 95);
    // No selection reads as 95, the same fallback as for an empty combo and for an entry that is
    // not a number.
    Select(7147, -1);
    EXPECT_EQ(GetConfidenceLevelCombo(dialog_, 7147), 95);
}

TEST_F(ChoiceCombos, TheFiveChoiceComboSelectsItsValueAndReadsItBack)
{
    struct Case {
        int32_t value;
        bool required;
        uint32_t selectedString;
        int32_t readBack;
    };
    // Values 1 to 5 select strings 600 to 604, and 99 is limited to 5. Values 0 and -3 become 4
    // (string 603) when a choice is required; otherwise they select the sixth entry, 587, which
    // reads back as 0.
    const Case cases[] = {
        {0, true, 603, 4},   {0, false, 587, 0}, {1, true, 600, 1},  {1, false, 600, 1},
        {2, false, 601, 2},  {3, false, 602, 3}, {4, false, 603, 4}, {5, true, 604, 5},
        {-3, true, 603, 4},  {-3, false, 587, 0}, {99, true, 604, 5}, {99, false, 604, 5},
    };
    OpenDialog();
    for (const Case& c : cases) {
        // One combo serves all the cases, so the sizes 5 and 6 also show that each fill empties it
        // first.
        FillFiveChoiceCombo(dialog_, 7146, c.value, c.required);
        EXPECT_EQ(ComboList(7146).size(), c.required ? 5u : 6u);
        EXPECT_EQ(SelectedText(7146), qvtest::UiText(c.selectedString)) << c.value << " " << c.required;
        EXPECT_EQ(GetFiveChoiceCombo(dialog_, 7146), c.readBack) << c.value << " " << c.required;
    }
    FillFiveChoiceCombo(dialog_, 7146, 0, false);
    // Position and value differ: entry 0 is string 603, which stands for value 4, and 587, which
    // stands for 0, comes last. Code that needs the value must use GetFiveChoiceCombo, not the
    // position.
    EXPECT_EQ(ComboList(7146)[0], qvtest::UiText(603));
    EXPECT_EQ(ComboList(7146)[5], qvtest::UiText(587));
    // With nothing selected the value reads as 4 even though this combo was filled as not
    // required. Only GetComboSelection shows, with -1, that there is no selection.
    Select(7146, -1);
    EXPECT_EQ(GetFiveChoiceCombo(dialog_, 7146), 4);
    EXPECT_EQ(GetComboSelection(dialog_, 7146), -1);
}

TEST_F(ChoiceCombos, AUiStringAddsItsTextOrAnEmptyEntryWhenMissing)
{
    OpenDialog();
    EXPECT_EQ(AddUiStringToCombo(dialog_, 7147, IDS_ERROR_BARS_RANGE), 0);
    // A missing string still takes its place in the list, here position 1, so entries added after
    // it are not shifted.
    EXPECT_EQ(AddUiStringToCombo(dialog_, 7147, 59999), 1);
    EXPECT_EQ(ComboList(7147), (Names{u"Range", u""}));
}

// --- the option block -------------------------------------------------------

class OptionBlock : public ProcedureDialogTest {
protected:
    // The fields are stored before the dialog is opened and the block set up, because
    // InitOptionBlock is passed only the kind and takes the method, value and boxes from the
    // record.
    void Open(int32_t kind, int32_t method, int32_t choiceValue, uint32_t choiceBits)
    {
        SetDialogInt(ProcedureField::DialogKind, kind);
        SetDialogInt(ProcedureField::Option1, method);
        SetDialogInt(ProcedureField::Option(2), choiceValue);
        // Bit n stands for box 7100 + n: 2 is 7101, 16 is 7104, 128 is 7107. The bits come in
        // unsigned because a value such as 0xABCD0000 does not fit an int32_t.
        SetDialogInt(ProcedureField::Choice, static_cast<int32_t>(choiceBits));
        // Here -1 means that no method's list is in the combo yet. A fill for the method already
        // on record changes nothing, so a value left by an earlier dialog could keep a new combo
        // empty.
        SetDialogInt(ProcedureField::OptionBlockMethod, -1);
        OpenDialog();
        InitOptionBlock(dialog_, kind, false);
    }
    void Click(int32_t kind, int id, bool on)
    {
        // The handler is passed only the id and has to find the new state in the control, so the
        // box is set before the call.
        Check(id, on);
        HandleOptionBlockCommand(dialog_, kind, id);
    }
    // False means that at least one of the three controls is disabled, not that all of them are.
    bool MethodEnabled() const { return Enabled(7049) && Enabled(7050) && Enabled(kOptionBlockCombo); }
};

TEST_F(OptionBlock, OpeningShowsTheStoredMethodChoiceAndBoxes)
{
    // Method 2 with value 7 stands at position 5; 8 and 256 check 7103
    // and 7108.
    Open(12, 2, 7, 8u | 256u);
    EXPECT_TRUE(Checked(7050));
    EXPECT_FALSE(Checked(7049));
    EXPECT_TRUE(Checked(7103));
    EXPECT_TRUE(Checked(7108));
    EXPECT_FALSE(Checked(7101));
    EXPECT_EQ(SelectedText(kOptionBlockCombo), qvtest::UiText(IDS_ERROR_BARS_P2_5_P97_5));
    EXPECT_EQ(ComboList(kOptionBlockCombo).size(), 8u);
    EXPECT_TRUE(MethodEnabled());
    int32_t method = 0;
    int32_t choice = 0;
    // The read gives back the stored value 7, not the position 5 of the selected entry.
    ReadOptionBlock(dialog_, method, choice);
    EXPECT_EQ(method, 2);
    EXPECT_EQ(choice, 7);
}

TEST_F(OptionBlock, StoredValuesOutOfRangeAreLimitedOrLeaveNoSelection)
{
    struct Case {
        int32_t method, value;
        int32_t shownMethod;
        std::u16string selected;
    };
    // The method is limited to 1 or 2, but the value is not limited. Under method 1 the value 6
    // still has an entry; 7 has one only under method 2 and so leaves nothing selected. The
    // largest int32_t would overflow if anything were added to it.
    const Case cases[] = {
        {0, 3, 1, qvtest::UiText(590)}, {9, 5, 2, qvtest::UiText(598)},
        {-1, 6, 1, qvtest::UiText(593)}, {1, 7, 1, u"<none>"},
        {1, 2147483647, 1, u"<none>"},  {2, -3, 2, u"<none>"},
    };
    for (const Case& c : cases) {
        Open(11, c.method, c.value, 8u);
        // The limited method is also written back to the record, not just shown by the buttons.
        EXPECT_EQ(GetDialogInt(ProcedureField::Option1), c.shownMethod);
        EXPECT_EQ(Checked(7049), c.shownMethod == 1);
        EXPECT_EQ(Checked(7050), c.shownMethod == 2);
        EXPECT_EQ(SelectedText(kOptionBlockCombo), c.selected) << c.method << " " << c.value;
        // Open makes a new dialog each round, so the old one goes first, and the null keeps the
        // fixture from holding a dead handle.
        DestroyWindow(dialog_);
        dialog_ = nullptr;
    }
}

TEST_F(OptionBlock, SwitchingTheMethodKeepsOnlyTheSharedChoices)
{
    Open(11, 1, 6, 8u);
    EXPECT_EQ(SelectedText(kOptionBlockCombo), qvtest::UiText(593));
    FillOptionBlockCombo(dialog_, 2);
    EXPECT_EQ(SelectedText(kOptionBlockCombo), qvtest::UiText(593)); // range, position 7
    EXPECT_EQ(GetComboSelection(dialog_, kOptionBlockCombo), 7);
    FillOptionBlockCombo(dialog_, 1);
    EXPECT_EQ(SelectedText(kOptionBlockCombo), qvtest::UiText(593));
    // 590 is value 3 under method 1. Method 2 has no counterpart for it, so the switch falls back
    // to 587.
    Select(kOptionBlockCombo, 3); // 590
    FillOptionBlockCombo(dialog_, 2);
    EXPECT_EQ(SelectedText(kOptionBlockCombo), qvtest::UiText(587));
    // The value carries over, not the text: value 1 is string 594 under method 2 but 588 under
    // method 1.
    Select(kOptionBlockCombo, 1); // 594: value 1 in both lists
    FillOptionBlockCombo(dialog_, 1);
    EXPECT_EQ(SelectedText(kOptionBlockCombo), qvtest::UiText(588));
    // The same method again changes nothing.
    Select(kOptionBlockCombo, 4);
    FillOptionBlockCombo(dialog_, 1);
    EXPECT_EQ(GetComboSelection(dialog_, kOptionBlockCombo), 4);
    // The record holds the method whose list is in the combo, which is how a repeated fill can be
    // told from a switch.
    EXPECT_EQ(GetDialogInt(ProcedureField::OptionBlockMethod), 1);
}

TEST_F(OptionBlock, TheMethodIsEnabledOnlyWithABoxThatUsesIt)
{
    Open(11, 1, 0, 2u); // 7101 only
    EXPECT_FALSE(MethodEnabled());
    // Each of these boxes is enough by itself. It is cleared again before the next is tried, so
    // only 7101, which does not use the method, stays checked throughout.
    for (int id : {7103, 7104, 7105, 7108}) {
        Click(11, id, true);
        EXPECT_TRUE(MethodEnabled()) << id;
        Click(11, id, false);
        EXPECT_FALSE(MethodEnabled()) << id;
    }
    // A disabled block greys its boxes, but the method still follows them.
    SetDialogInt(ProcedureField::OptionBlockMethod, -1);
    SetDialogInt(ProcedureField::Choice, 16); // 7104
    InitOptionBlock(dialog_, 11, true);
    EXPECT_FALSE(Enabled(7101));
    EXPECT_FALSE(Enabled(7108));
    EXPECT_TRUE(MethodEnabled());
}

TEST_F(OptionBlock, Kind26Box7104ExcludesTheOthers)
{
    Open(26, 1, 0, 2u | 8u); // 7101 and 7103
    Click(26, 7104, true);
    EXPECT_TRUE(Checked(7104));
    for (int id : {7101, 7102, 7103, 7105, 7106, 7108}) EXPECT_FALSE(Checked(id)) << id;
    EXPECT_TRUE(MethodEnabled());
    Click(26, 7104, false);
    // 7103 uses the method as well, but 7104 cleared it when it was checked. With 7104 gone no
    // such box is left.
    EXPECT_FALSE(MethodEnabled());
    Click(26, 7104, true);
    // The exclusion works both ways: any of the others, here 7102, takes 7104 off again.
    Click(26, 7102, true);
    EXPECT_FALSE(Checked(7104));
    EXPECT_TRUE(Checked(7102));
    // Kind 11 has no exclusive box.
    DestroyWindow(dialog_);
    Open(11, 1, 0, 2u);
    Click(11, 7104, true);
    EXPECT_TRUE(Checked(7101));
    EXPECT_TRUE(Checked(7104));
}

TEST_F(OptionBlock, Kind27Box7107StandsAloneAndKeepsBit7InStep)
{
    // The upper half is a pattern that belongs to none of the boxes checked here, put in to show
    // that it survives the changes to the low bits.
    Open(27, 1, 0, 0xABCD0000u | 2u | 256u);
    EXPECT_TRUE(Checked(7101));
    // 8502 lies outside the 7101 to 7108 row, yet 7107 must clear it too.
    Check(8502, true);
    Click(27, 7107, true);
    EXPECT_TRUE(Checked(7107));
    for (int id : {7101, 7102, 7103, 7104, 7105, 7106, 7108, 8502}) EXPECT_FALSE(Checked(id)) << id;
    EXPECT_TRUE(Checked(7042));
    EXPECT_FALSE(Enabled(7042));
    EXPECT_EQ(GetDialogFlag(ProcedureField::Flag(3)), 1);
    // Bits 1 and 8 are cleared, bit 7 is set and the upper half stays: 0xABCD0102 becomes
    // 0xABCD0080.
    EXPECT_EQ(static_cast<uint32_t>(GetDialogInt(ProcedureField::Choice)), 0xABCD0000u | 128u);
    Click(27, 7101, true);
    EXPECT_FALSE(Checked(7107));
    EXPECT_TRUE(Enabled(7042));
    // Only bit 7 is compared; this test does not settle whether the bit of 7101 is back in the
    // record by now.
    EXPECT_EQ(static_cast<uint32_t>(GetDialogInt(ProcedureField::Choice)) & 128u, 0u);
}

TEST_F(OptionBlock, KindsWithTheSeventhBoxShowFlag2AndBit7)
{
    // Open does not write the flags, so they serve both dialogs. Flag 1 shows in 7040 under either
    // kind, while flag 2 in 7041 and bit 7 in 7107 show under kind 15 but not under 12.
    SetDialogFlag(ProcedureField::Flag(1), 1);
    SetDialogFlag(ProcedureField::Flag(2), 1);
    Open(15, 1, 0, 128u);
    EXPECT_TRUE(Checked(7040));
    EXPECT_TRUE(Checked(7041));
    EXPECT_TRUE(Checked(7107));
    DestroyWindow(dialog_);
    Open(12, 1, 0, 128u);
    EXPECT_TRUE(Checked(7040));
    EXPECT_FALSE(Checked(7041));
    EXPECT_FALSE(Checked(7107));
}

TEST_F(OptionBlock, ReadingWithoutMethodOrSelection)
{
    // The dialog is opened without InitOptionBlock, so neither method button is checked and the
    // combo is empty. The 9s show that the read writes both results even then.
    OpenDialog();
    int32_t method = 9;
    int32_t choice = 9;
    ReadOptionBlock(dialog_, method, choice);
    EXPECT_EQ(method, 0);
    EXPECT_EQ(choice, -1);
}

// --- the record -------------------------------------------------------------

TEST(ProcedureFieldTags, NameTheFieldsAtTheirStoredBytePositions)
{
    struct Case {
        uint16_t tag;
        uint32_t offset;
        OptionType type;
    };
    using T = OptionType;
    // Texts are 528 bytes apart, so Name(8) is at 124 + 7 * 528 = 3820. NameList then takes 25 *
    // 528 bytes up to Name(9) at 17548. Alignment leaves gaps: the timer ends at 12 but the first
    // F64 is at 16, and Flag(9) ends at 19145 but Option(1) is at 19148. Inserting or resizing a
    // field moves all that follow.
    const Case cases[] = {
        {ProcedureField::DialogKind, 0, T::I32},         {ProcedureField::CallerDialogKind, 4, T::I32},
        {ProcedureField::DialogTimer, 8, T::I32},        {ProcedureField::Value(1), 16, T::F64},
        {ProcedureField::Value(8), 72, T::F64},          {ProcedureField::LimitValues, 80, T::F64Array},
        {ProcedureField::Choice, 120, T::I32},           {ProcedureField::Name(1), 124, T::Text},
        {ProcedureField::Name(2), 652, T::Text},         {ProcedureField::Name(8), 3820, T::Text},
        {ProcedureField::NameList, 4348, T::TextList},   {ProcedureField::Name(9), 17548, T::Text},
        {ProcedureField::Name(10), 18076, T::Text},      {ProcedureField::Name(11), 18604, T::Text},
        {ProcedureField::SubgroupOption, 19132, T::I32}, {ProcedureField::Flag(1), 19136, T::U8},
        {ProcedureField::Flag(9), 19144, T::U8},         {ProcedureField::Option(1), 19148, T::I32},
        {ProcedureField::Option(6), 19168, T::I32},      {ProcedureField::OptionBlockMethod, 19172, T::I32},
        {ProcedureField::RuleRunLength, 19176, T::I32},  {ProcedureField::ChartFlag, 19180, T::U8},
        {ProcedureField::RuleFlags, 19181, T::U8},       {ProcedureField::RuleFlags + 40, 19185, T::U8},
        {ProcedureField::StatusProperties, 19186, T::Block},
    };
    for (const Case& c : cases) {
        const ProcedureOptionField* field = FindProcedureOption(c.tag);
        // An assertion that ends the test, since the lines below read through the pointer.
        ASSERT_NE(field, nullptr) << c.tag;
        EXPECT_EQ(field->offset, c.offset) << c.tag;
        EXPECT_EQ(field->type, c.type) << c.tag;
    }
    // One below the first Value, and one above the last Name, Flag and Option: each gives 0
    // instead of running into the tag of a neighbouring field.
    EXPECT_EQ(ProcedureField::Value(0), 0);
    EXPECT_EQ(ProcedureField::Name(12), 0);
    EXPECT_EQ(ProcedureField::Flag(10), 0);
    EXPECT_EQ(ProcedureField::Option(7), 0);
}

} // namespace
} // namespace dialog_controls_test
