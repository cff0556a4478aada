/*
 * Fills, reads and keeps consistent the controls that procedure dialogs share. State lives in two
 * places: the procedure options record, reached by tag, and a table of list kinds keyed by combo
 * window. InitVariableCombo must tie a combo to its kind before RefreshVariableCombo has any
 * effect; both then fill the list through FillVariableCombo. For the option block, InitOptionBlock
 * sets the boxes from the record, lets HandleOptionBlockCommand settle exclusions, and has
 * FillOptionBlockCombo build the choice list. Choice combos translate between list position and
 * stored value through tables, because the two often differ.
 */
#include "app/framework/dialog_controls.h"

#include "app/base/enhanced_edit.h"
#include "app/base/environment.h"
#include "app/base/number_format.h"
#include "app/base/number_parse.h"
#include "app/base/string_compare.h"
#include "app/base/ui_strings.h"
#include "app/document/define_status.h"
#include "app/document/procedure_options.h"
#include "app/document/variables_list.h"
#include "lang/framework_ids.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "platform/user/control_state.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// The list kind of each variable combo, keyed by the combo's window. Window
// handles are never reused, so the records of combos that are gone are
// dropped whenever a combo is tied anew.
struct VariableComboState {
    // 0 means not tied, the same answer VariableComboListKind gives for a window without a record.
    int32_t listKind = 0;
};
qvplatform::ControlState<VariableComboState> ComboKinds;

HWND Item(HWND dialog, int32_t id) { return GetDlgItem(dialog, id); }

LRESULT SendItem(HWND dialog, int32_t id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return SendDlgItemMessageW(dialog, id, message, wParam, lParam);
}

// The text is copied into a zero-filled buffer because CB_ADDSTRING reads up to a terminating
// zero. The result is the index the combo gave the entry, which in a sorted combo need not be the
// last.
int32_t AddComboText(HWND dialog, int32_t id, WideView text)
{
    WCHAR entry[kNameCapacity] = {};
    CopyString(WideSpan(entry), text);
    return static_cast<int32_t>(SendItem(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry)));
}

bool Checked(HWND dialog, int32_t id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void Check(HWND dialog, int32_t id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
// A control the dialog does not have is skipped, so callers can run through a whole set of ids.
void Enable(HWND dialog, int32_t id, bool on)
{
    if (HWND control = Item(dialog, id)) EnableWindow(control, on ? TRUE : FALSE);
}

// The significance levels in list order; the last two only for the post-hoc
// combos or with the ini switch.
constexpr double kAlphaLevels[] = {0.2, 0.1, 0.05, 0.025, 0.01, 0.005, 0.001, 0.0005, 0.0001};
constexpr int32_t kAlwaysShownLevels = 7;
constexpr int32_t kPostHocAlphaCombos[] = {8569, 8570};

// The five-choice list: the interface string and the value of each entry.
struct ChoiceEntry {
    uint32_t stringId;
    int32_t value;
};
// The entries are the normality tests' titles, and none.
constexpr ChoiceEntry kFiveChoices[] = {
    {IDS_NORMALITY_TITLE_SHAPIRO_WILK, 4},        {IDS_NORMALITY_TITLE_SHAPIRO_FRANCIA, 5},
    {IDS_NORMALITY_TITLE_DAGOSTINO_PEARSON, 3},   {IDS_NORMALITY_TITLE_KOLMOGOROV_SMIRNOV, 2},
    {IDS_NORMALITY_TITLE_CHI_SQUARED, 1},         {IDS_ERROR_BARS_NONE, 0}};
// The entry for none has to stay last: FillFiveChoiceCombo leaves it out simply by filling one
// entry fewer.
constexpr int32_t kFiveChoicePositions = static_cast<int32_t>(std::size(kFiveChoices));

// The option block's choice lists by method, in list order.
// Method 1 (the mean): the position is the value. Method 2 (the median):
// positions 5, 6 and 7 hold values 7, 5 and 6.
constexpr ChoiceEntry kMethod1Choices[] = {
    {IDS_ERROR_BARS_NONE, 0},     {IDS_ERROR_BARS_MEAN_CI, 1},  {IDS_ERROR_BARS_MEAN_1SD, 2},
    {IDS_ERROR_BARS_MEAN_2SD, 3}, {IDS_ERROR_BARS_MEAN_3SD, 4}, {IDS_ERROR_BARS_MEAN_SEM, 5},
    {IDS_ERROR_BARS_RANGE, 6}};
constexpr ChoiceEntry kMethod2Choices[] = {
    {IDS_ERROR_BARS_NONE, 0},       {IDS_ERROR_BARS_MEDIAN_CI, 1},   {IDS_ERROR_BARS_P25_P75, 2},
    {IDS_ERROR_BARS_P10_P90, 3},    {IDS_ERROR_BARS_P5_P95, 4},      {IDS_ERROR_BARS_P2_5_P97_5, 7},
    {IDS_ERROR_BARS_P1_P99, 5},     {IDS_ERROR_BARS_RANGE, 6}};

// Points into the constant tables above and owns nothing.
struct ChoiceList {
    const ChoiceEntry* entries;
    int32_t count;
};
// Every method other than 2 gets the list of method 1, including 0 for no method checked.
ChoiceList MethodChoices(int32_t method)
{
    if (method == 2) return {kMethod2Choices, static_cast<int32_t>(std::size(kMethod2Choices))};
    return {kMethod1Choices, static_cast<int32_t>(std::size(kMethod1Choices))};
}
// The value at a list position under the method; the position itself for
// method 1 and for no method, -1 for no selection.
int32_t ChoiceValueAt(int32_t method, int32_t position)
{
    if (position < 0) return -1;
    if (method != 2) return position;
    const ChoiceList list = MethodChoices(2);
    return position < list.count ? list.entries[position].value : position;
}
// The list position of a value under the method, -1 when it has none.
int32_t ChoicePositionOf(int32_t method, int32_t value)
{
    const ChoiceList list = MethodChoices(method);
    // The same value can sit at different places: 6, the range, is position 6 under method 1 but
    // position 7 under method 2.
    for (int32_t i = 0; i < list.count; ++i)
        if (list.entries[i].value == value) return i;
    return -1;
}

// The check boxes of the option block and their bits of Choice. Bit n is
// worth 2^n, so 7101 stands for 2 and 7108 for 256; bit 0 belongs to no
// box. The dialogs' read-back on OK sums the same values, so what OK
// stores checks the same boxes when the dialog opens again.
constexpr int32_t kBlockBoxes[] = {7101, 7102, 7103, 7104, 7105, 7106, 7108};
constexpr int32_t kBlockBoxBits[] = {1, 2, 3, 4, 5, 6, 8};
constexpr int32_t kAllSidesBox = 7107; // bit 7, kinds 15 and 27
constexpr int32_t kMethod1Button = 7049;
constexpr int32_t kMethod2Button = 7050;
constexpr int32_t kBlockFlag1Box = 7040;
constexpr int32_t kBlockFlag2Box = 7041;
constexpr int32_t kBlockFlag3Box = 7042;
constexpr int32_t kKind27ExtraBox = 8502;
constexpr int32_t kClusteredGraphKind = 26;
constexpr int32_t kClusteredVariablesKind = 27;
constexpr int32_t kVariablesGraphKind = 15;

constexpr uint32_t Bit(int32_t n) { return 1u << n; }

bool UsesAllSidesBox(int32_t kind) { return kind == kVariablesGraphKind || kind == kClusteredVariablesKind; }

} // namespace

// --- The record's shared fields ---------------------------------------------

int32_t GetDialogInt(uint16_t tag) { return GetOptionInt(ProcedureOptions, tag); }
void SetDialogInt(uint16_t tag, int32_t value) { SetOptionInt(ProcedureOptions, tag, value); }
uint8_t GetDialogFlag(uint16_t tag) { return GetOptionByte(ProcedureOptions, tag); }
void SetDialogFlag(uint16_t tag, uint8_t value) { SetOptionByte(ProcedureOptions, tag, value); }
double GetDialogReal(uint16_t tag, uint32_t index) { return GetOptionReal(ProcedureOptions, tag, index); }
void SetDialogReal(uint16_t tag, double value, uint32_t index) { SetOptionReal(ProcedureOptions, tag, value, index); }
void GetDialogText(uint16_t tag, WideSpan text, uint32_t index) { GetOptionText(ProcedureOptions, tag, text, index); }
void SetDialogText(uint16_t tag, WideView text, uint32_t index) { SetOptionText(ProcedureOptions, tag, text, index); }

// --- Variable combos -------------------------------------------------------

int32_t IsVariableComboControl(int32_t dialogKind, int32_t controlId)
{
    if (dialogKind == kNoComboDialogKind) return 0;
    switch (controlId) {
    case 7039:
    case 7091:
    case 7099: return kCriterionListKind;
    case 7038:
    case 7405:
    case 8596: return kVariableListKind;
    default: break;
    }
    // The ranges include both ends.
    if ((controlId >= 7092 && controlId <= 7098) || (controlId >= 7440 && controlId <= 7446) ||
        (controlId >= 7501 && controlId <= 7524))
        return kVariableListKind;
    return 0;
}

void DefineRememberedStatus(int32_t kind, HWND owner, WideView name)
{
    uint32_t width = 0;
    uint8_t* block = OptionBlock(ProcedureOptions, ProcedureField::StatusProperties, width);
    if (!block) return;
    VariableProperties properties{};
    // The record's block and the structure may differ in size. Copying the smaller of the two
    // keeps both copies within bounds, and whatever the block does not cover stays zero in the
    // structure.
    const uint32_t bytes = std::min<uint32_t>(width, static_cast<uint32_t>(sizeof(properties)));
    std::memcpy(&properties, block, bytes);
    // The dialog edits the local copy, so the record changes only when the dialog reports success.
    if (RunDefineStatusDialog(kind, owner, name, properties)) std::memcpy(block, &properties, bytes);
}

void InitVariableCombo(HWND dialog, int32_t listKind, int32_t controlId, WideView text)
{
    HWND combo = Item(dialog, controlId);
    if (combo == nullptr) return;
    ComboKinds.ForgetIf([](HWND window) { return IsWindow(window) == FALSE; });
    ComboKinds.Of(combo).listKind = listKind;
    SendMessageW(combo, CB_LIMITTEXT, kVariableComboTextLimit, 0);
    FillVariableCombo(dialog, listKind, controlId, false, false, false, WideView());
    WCHAR shown[kNameCapacity] = {};
    CopyString(WideSpan(shown), text);
    // The text is set after the fill, because CB_RESETCONTENT empties the edit field as well as
    // the list.
    SetWindowTextW(combo, shown);
}

int32_t VariableComboListKind(HWND dialog, int32_t controlId)
{
    HWND combo = Item(dialog, controlId);
    if (combo == nullptr) return 0;
    const VariableComboState* state = ComboKinds.Find(combo);
    return state ? state->listKind : 0;
}

void RefreshVariableCombo(HWND dialog, int32_t controlId)
{
    const int32_t listKind = VariableComboListKind(dialog, controlId);
    if (listKind == 0) return;
    HWND combo = Item(dialog, controlId);
    WCHAR text[kNameCapacity] = {};
    // The text must be read before the refill, which wipes the edit field; it is put back at the
    // end.
    GetWindowTextW(combo, text, static_cast<int>(kNameCapacity));
    uint32_t begin = 0;
    uint32_t end = StringLength(WideView(text));
    bool leading = false;
    bool trailing = false;
    // A lone "?" is too short to count as a wildcard, so it leaves the filter off and the whole
    // list is shown, as does text without a question mark at either end. For "ab?" end drops from
    // 3 to 2 and the pattern is "ab"; for "?ab?" begin is 1 and end is 3, again "ab".
    if (end >= 2) {
        if (text[end - 1] == u'?') {
            trailing = true;
            --end;
        }
        if (text[0] == u'?') {
            leading = true;
            begin = 1;
        }
    }
    // The pattern is what lies between the wildcards; "??" leaves none.
    const WideView pattern(text + begin, end > begin ? end - begin : 0);
    FillVariableCombo(dialog, listKind, controlId, leading || trailing, leading, trailing, pattern);
    SetWindowTextW(combo, text);
}

bool NameMatchesPattern(WideView name, bool filterOn, bool leadingWildcard, bool trailingWildcard, WideView pattern)
{
    if (!filterOn) return true;
    const int32_t found = FindTextNoCase(name, pattern);
    if (found < 0) return false;
    if (!leadingWildcard && found != 0) return false;
    const int64_t nameLength = StringLength(name);
    const int64_t patternLength = StringLength(pattern);
    // The match has to reach the end of the name. For the pattern "ab" with only a leading
    // wildcard, "crab" passes (found at 2, and 4 - 2 = 2), while "cabin" fails (found at 1, below
    // 5 - 2 = 3).
    if (!trailingWildcard && found < nameLength - patternLength) return false;
    return true;
}

void AddNameIfMatches(HWND dialog, int32_t controlId, WideView name, bool filterOn, bool leadingWildcard,
                      bool trailingWildcard, WideView pattern)
{
    if (NameMatchesPattern(name, filterOn, leadingWildcard, trailingWildcard, pattern))
        AddComboText(dialog, controlId, name);
}

void FillVariableCombo(HWND dialog, int32_t listKind, int32_t controlId, bool filterOn, bool leadingWildcard,
                       bool trailingWildcard, WideView pattern)
{
    HWND combo = Item(dialog, controlId);
    if (combo == nullptr) return;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    // The automatic entry goes through the filter like any name. The kind then becomes the
    // variable kind, so the walk below adds the ordinary variable names after it.
    if (listKind == kWeightListKind) {
        AddNameIfMatches(dialog, controlId, WideView(kAutoWeightEntry), filterOn, leadingWildcard, trailingWildcard,
                         pattern);
        listKind = kVariableListKind;
    }
    if (GetDialogInt(ProcedureField::DialogKind) == kSubgroupDialogKind &&
        GetDialogInt(ProcedureField::CallerDialogKind) == 31 && controlId == 7038) {
        // The 24 slots of NameList may have gaps, so empty ones are skipped rather than ending the
        // loop. The return below keeps the full variables list out of this combo.
        for (uint32_t slot = 0; slot < 24; ++slot) {
            WCHAR name[kNameCapacity] = {};
            GetDialogText(ProcedureField::NameList, WideSpan(name), slot);
            if (name[0] != 0)
                AddNameIfMatches(dialog, controlId, WideView(name), filterOn, leadingWildcard, trailingWildcard,
                                 pattern);
        }
        return;
    }
    // Must be true again for every walk, since it is what makes the first call start from the
    // beginning of the list.
    bool first = true;
    WCHAR name[kNameCapacity] = {};
    while (NextVariableOrFilterName(listKind, first, WideSpan(name)))
        AddNameIfMatches(dialog, controlId, WideView(name), filterOn, leadingWildcard, trailingWildcard, pattern);
}

void FillVariableListBox(HWND dialog, int32_t controlId)
{
    SendItem(dialog, controlId, LB_RESETCONTENT);
    bool first = true;
    WCHAR name[kNameCapacity] = {};
    while (NextVariableOrFilterName(kVariableListKind, first, WideSpan(name)))
        SendItem(dialog, controlId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
}

// --- Choice combos -----------------------------------------------------------

int32_t AddUiStringToCombo(HWND dialog, int32_t controlId, uint32_t stringId)
{
    WCHAR text[kNameCapacity] = {};
    LoadUiString(stringId, WideSpan(text));
    return AddComboText(dialog, controlId, WideView(text));
}

int32_t GetComboSelection(HWND dialog, int32_t controlId)
{
    const LRESULT selected = SendItem(dialog, controlId, CB_GETCURSEL);
    // CB_ERR is negative; any such answer is reduced to -1, which ChoiceValueAt passes on as no
    // selection.
    return selected < 0 ? -1 : static_cast<int32_t>(selected);
}

void FillAlphaLevelCombo(HWND dialog, int32_t controlId, int32_t textLimit, double value)
{
    // A negative limit would turn into a huge unsigned number, so it is raised to 0, which
    // CB_LIMITTEXT takes as the largest length it supports and not as a ban on typing.
    SendItem(dialog, controlId, CB_LIMITTEXT, static_cast<WPARAM>(std::max(textLimit, 0)));
    SendItem(dialog, controlId, CB_RESETCONTENT);
    const bool postHoc = PostHocUserAlpha || std::find(std::begin(kPostHocAlphaCombos), std::end(kPostHocAlphaCombos),
                                                       controlId) != std::end(kPostHocAlphaCombos);
    // Nine levels for the post-hoc case, otherwise the first seven.
    const int32_t count = postHoc ? static_cast<int32_t>(std::size(kAlphaLevels)) : kAlwaysShownLevels;
    WCHAR text[64] = {};
    for (int32_t i = 0; i < count; ++i) {
        FormatRealPadZero(kAlphaLevels[i], WideSpan(text));
        AddComboText(dialog, controlId, WideView(text));
    }
    // The value goes into the edit field as text instead of being selected, so a level missing
    // from the list, such as 0.03, is shown too. This has to follow the reset above, which clears
    // the edit field.
    FormatRealPadZero(value, WideSpan(text));
    SetDlgItemTextW(dialog, controlId, text);
    EnhanceExpressionCombo(dialog, controlId, 0, true);
}

void FillConfidenceLevelCombo(HWND dialog, int32_t controlId, int32_t level)
{
    // The indices come from the combo itself, so the selection is right even if the combo sorts
    // its entries. Nothing is cleared first: a second call on the same combo would add both
    // entries again.
    const int32_t at90 = AddComboText(dialog, controlId, WideView(u"90"));
    const int32_t at95 = AddComboText(dialog, controlId, WideView(u"95"));
    SendItem(dialog, controlId, CB_SETCURSEL, static_cast<WPARAM>(level == 90 ? at90 : at95));
}

int32_t GetConfidenceLevelCombo(HWND dialog, int32_t controlId)
{
    const int32_t selected = GetComboSelection(dialog, controlId);
    if (selected < 0) return 95;
    const LRESULT length = SendItem(dialog, controlId, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected));
    // CB_GETLBTEXT copies without knowing the buffer's size, so the length is checked beforehand.
    // The length leaves out the terminating zero, hence an entry exactly as long as the capacity
    // is refused too.
    if (length < 0 || length >= static_cast<LRESULT>(kNameCapacity)) return 95;
    WCHAR text[kNameCapacity] = {};
    SendItem(dialog, controlId, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text));
    bool ok = false;
    const int32_t level = TextToInteger(WideView(text), ok);
    return ok ? level : 95;
}

void FillFiveChoiceCombo(HWND dialog, int32_t controlId, int32_t value, bool required)
{
    SendItem(dialog, controlId, CB_RESETCONTENT);
    const int32_t entries = required ? kFiveChoicePositions - 1 : kFiveChoicePositions;
    for (int32_t i = 0; i < entries; ++i) AddUiStringToCombo(dialog, controlId, kFiveChoices[i].stringId);
    // A required choice has no entry for none, so a value below 1 falls back to 4, the first
    // entry. After the clamp every value has an entry in the filled part: an optional 9 becomes 5
    // and selects position 1.
    if (required && value < 1) value = 4;
    value = std::clamp(value, 0, 5);
    for (int32_t i = 0; i < entries; ++i)
        if (kFiveChoices[i].value == value) SendItem(dialog, controlId, CB_SETCURSEL, static_cast<WPARAM>(i));
}

int32_t GetFiveChoiceCombo(HWND dialog, int32_t controlId)
{
    // The clamp turns -1 for no selection into position 0 and keeps the table index in range.
    const int32_t position = std::clamp(GetComboSelection(dialog, controlId), 0, kFiveChoicePositions - 1);
    return kFiveChoices[position].value;
}

// --- The option block --------------------------------------------------------

void InitOptionBlock(HWND dialog, int32_t dialogKind, bool disabled)
{
    const bool enabled = !disabled;
    Enable(dialog, kMethod1Button, enabled);
    Enable(dialog, kMethod2Button, enabled);
    for (int32_t box : kBlockBoxes) Enable(dialog, box, enabled);

    Check(dialog, kBlockFlag1Box, GetDialogFlag(ProcedureField::Flag(1)) != 0);
    // A stored method outside 1 and 2 is brought into range and written back, so an unset 0
    // becomes method 1 in the record as well as on screen.
    const int32_t method = std::clamp(GetDialogInt(ProcedureField::Option1), 1, 2);
    SetDialogInt(ProcedureField::Option1, method);
    Check(dialog, kMethod1Button, method == 1);
    Check(dialog, kMethod2Button, method == 2);
    const uint32_t choice = static_cast<uint32_t>(GetDialogInt(ProcedureField::Choice));
    // A Choice of 20 is 4 + 16, bits 2 and 4, and so checks 7102 and 7104 and clears the other
    // boxes.
    for (size_t i = 0; i < std::size(kBlockBoxes); ++i)
        Check(dialog, kBlockBoxes[i], (choice & Bit(kBlockBoxBits[i])) != 0);

    // The kind is taken from the record here, while the exclusion rules in
    // HandleOptionBlockCommand go by the dialogKind argument.
    const int32_t kind = GetDialogInt(ProcedureField::DialogKind);
    if (UsesAllSidesBox(kind)) {
        Check(dialog, kBlockFlag2Box, GetDialogFlag(ProcedureField::Flag(2)) != 0);
        Check(dialog, kAllSidesBox, (choice & Bit(7)) != 0);
        Enable(dialog, kAllSidesBox, enabled);
    }
    // Id 0 matches no box, so nothing counts as just clicked: the call only settles conflicting
    // boxes from the record and sets the enabling of the method controls.
    HandleOptionBlockCommand(dialog, dialogKind, 0);
    FillOptionBlockCombo(dialog, method);
}

void HandleOptionBlockCommand(HWND dialog, int32_t dialogKind, int32_t controlId)
{
    if (dialogKind == kClusteredVariablesKind) {
        // Box 7107 excludes the other boxes of the block and 8502. When it has just been checked
        // it wins: the others are cleared, and flag 3 is set in the record and shown as a checked
        // box that cannot be changed.
        if (Checked(dialog, kAllSidesBox) && controlId == kAllSidesBox) {
            for (int32_t box : kBlockBoxes) Check(dialog, box, false);
            Check(dialog, kKind27ExtraBox, false);
            SetDialogFlag(ProcedureField::Flag(3), 1);
            Check(dialog, kBlockFlag3Box, true);
            Enable(dialog, kBlockFlag3Box, false);
        }
        // This count must follow the clearing above. Otherwise boxes left from before the click
        // would at once uncheck the 7107 the user has just chosen.
        bool anyOther = Checked(dialog, kKind27ExtraBox);
        for (int32_t box : kBlockBoxes) anyOther = anyOther || Checked(dialog, box);
        // Any other checked box makes 7107 give way and hands the flag 3 box back to the user; its
        // check mark stays as it is.
        if (anyOther) {
            Check(dialog, kAllSidesBox, false);
            Enable(dialog, kBlockFlag3Box, true);
        }
        uint32_t choice = static_cast<uint32_t>(GetDialogInt(ProcedureField::Choice));
        // With 7107 on, the low 16 bits are replaced by bit 7 alone and the high 16 are kept:
        // 0x10016 becomes 0x10080. With it off only bit 7 is dropped, so 0x96 becomes 0x16; the
        // bits of the other boxes are not updated here.
        if (Checked(dialog, kAllSidesBox)) choice = (choice & 0xFFFF0000u) | Bit(7);
        else choice &= ~Bit(7);
        SetDialogInt(ProcedureField::Choice, static_cast<int32_t>(choice));
    }
    if (dialogKind == kClusteredGraphKind || dialogKind == kClusteredVariablesKind) {
        // The block's boxes except 7104, which in these two kinds cannot be combined with them.
        // The clicked box wins: checking 7104 clears these, and checking one of these clears 7104.
        // Without a click, when a stored Choice holds both, 7104 is the one to go.
        constexpr int32_t kExcluded[] = {7101, 7102, 7103, 7105, 7106, 7108};
        if (Checked(dialog, 7104) && controlId == 7104)
            for (int32_t box : kExcluded) Check(dialog, box, false);
        bool anyOther = false;
        for (int32_t box : kExcluded) anyOther = anyOther || Checked(dialog, box);
        if (anyOther) Check(dialog, 7104, false);
    }
    // Only these four boxes make use of the method and its choice list, so without them the
    // controls are greyed. The test comes last because the exclusions above may have changed the
    // boxes.
    const bool methodUsed = Checked(dialog, 7103) || Checked(dialog, 7104) || Checked(dialog, 7105) ||
                            Checked(dialog, 7108);
    Enable(dialog, kMethod1Button, methodUsed);
    Enable(dialog, kMethod2Button, methodUsed);
    Enable(dialog, kOptionBlockCombo, methodUsed);
}

void FillOptionBlockCombo(HWND dialog, int32_t method)
{
    // OptionBlockMethod records which method's list the combo now holds, with -1 for none filled
    // yet. It must be -1 when a dialog opens: if it already equals the method, the routine returns
    // and the new combo stays empty.
    const int32_t shownMethod = GetDialogInt(ProcedureField::OptionBlockMethod);
    if (shownMethod == method) return;
    int32_t value = 0;
    if (shownMethod == -1) {
        // The first fill takes the stored choice, which is a value and not a list position.
        value = GetDialogInt(ProcedureField::Option(2));
    } else {
        // The selection is read before the reset below and translated with the old method's table,
        // since the positions on screen still belong to that list.
        const int32_t selected = ChoiceValueAt(shownMethod, GetComboSelection(dialog, kOptionBlockCombo));
        // Only the confidence interval (1) and the range (6) have a counterpart in both lists;
        // other values would come to mean something else, so they fall back to 0, none. Going from
        // method 1 to 2, the range at position 6 gives value 6 and is selected again at position
        // 7.
        value = (selected == 1 || selected == 6) ? selected : 0;
    }
    SetDialogInt(ProcedureField::OptionBlockMethod, method);
    SendItem(dialog, kOptionBlockCombo, CB_RESETCONTENT);
    const ChoiceList list = MethodChoices(method);
    for (int32_t i = 0; i < list.count; ++i) AddUiStringToCombo(dialog, kOptionBlockCombo, list.entries[i].stringId);
    // A value without a place in this method's list leaves no selection.
    const int32_t position = ChoicePositionOf(method, value);
    // A position of -1 makes CB_SETCURSEL clear the selection, as happens for a stored value 7
    // under method 1.
    SendItem(dialog, kOptionBlockCombo, CB_SETCURSEL, static_cast<WPARAM>(position));
}

void ReadOptionBlock(HWND dialog, int32_t& method, int32_t& choice)
{
    method = Checked(dialog, kMethod1Button) ? 1 : Checked(dialog, kMethod2Button) ? 2 : 0;
    // The position is translated with the method checked now, so FillOptionBlockCombo must have
    // run after the last change of method. Position 5 means value 5 under method 1 but value 7
    // under method 2.
    choice = ChoiceValueAt(method, GetComboSelection(dialog, kOptionBlockCombo));
}
