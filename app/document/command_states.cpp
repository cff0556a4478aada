/*
 * Keeps a table of which toolbar commands are enabled and carries changes over to the buttons and
 * the two font combos. A refresh asks the active MDI child for its kind, rebuilds the slots from 4
 * up out of a table per kind and the child's answers to messages, and touches only controls whose
 * state changed unless it is forced. Slots 5 to 8 come from the topmost child's edit abilities,
 * and the save slot follows the modified flags. The table is filled on first use, which also
 * clears the toolbar handles, so initialisation has to come before the handles are set.
 */
#include "app/document/command_states.h"

#include "app/document/document_windows.h"
#include "app/document/modified_flags.h"
#include "app/worksheet/document_hooks.h"
#include "platform/user.h"

namespace {

// The state every run starts from. The control ids are those of the
// toolbar buttons; slots 0, 2 and 3 stay as they are here.
constexpr CommandState kInitialCommandStates[kCommandSlots] = {
    {kMainToolbar, 1795, true},   {kMainToolbar, 1796, false},  {kMainToolbar, 1903, true},
    {kMainToolbar, 1814, true},   {kMainToolbar, 1801, true},   {kMainToolbar, 1804, true},
    {kMainToolbar, 1805, true},   {kMainToolbar, 1806, true},   {kMainToolbar, 1803, true},
    {kFormatToolbar, 1942, true}, {kFormatToolbar, 1943, true}, {kFormatToolbar, 1818, true},
    {kMainToolbar, 1904, true},   {kFormatToolbar, 1962, true}, {kFormatToolbar, 1959, true},
    {kFormatToolbar, 1953, true}, {kFormatToolbar, 1954, true}, {kFormatToolbar, 1950, true},
    {kFormatToolbar, 1951, true}, {kFormatToolbar, 1952, true}, {kFormatToolbar, 1955, true},
    {kFormatToolbar, 1956, true}, {kFormatToolbar, 1957, true}, {kFormatToolbar, 1960, true},
    {kFormatToolbar, 1961, true}, {kFormatToolbar, 1983, true}, {kMainToolbar, 1868, true},
    {kMainToolbar, 1861, true},   {kFormatToolbar, 1861, true}, {kMainToolbar, 2046, true},
};

constexpr uint32_t kFontNameSlot = 23;
constexpr uint32_t kFontSizeSlot = 24;
constexpr uint32_t kRepeatSlot = 26;
constexpr uint32_t kFirstWindowSlot = 4;
constexpr uint32_t kFirstEditSlot = 5;
constexpr uint32_t kLastEditSlot = 8;

CommandState g_states[kCommandSlots] = {};
bool g_tableReady = false;

HWND g_mainToolbar = nullptr;
HWND g_formatToolbar = nullptr;
HWND g_fontNameCombo = nullptr;
HWND g_fontSizeCombo = nullptr;
void (*g_fillFontNames)(HWND, bool) = nullptr;

// Access for the functions below that read or change slots. The first call may run
// InitCommandStatesModule, which sets the toolbar and combo handles to null.
CommandState* States()
{
    if (!g_tableReady) InitCommandStatesModule();
    return g_states;
}

// A null window counts as a no. SendMessageW waits for the answer, so the window's own code runs
// during this call.
bool Answers(HWND window, UINT message)
{
    return window != nullptr && SendMessageW(window, message, 0, 0) != 0;
}

HWND ActiveChild()
{
    // IsWindow guards against a handle that outlived its window.
    if (WorksheetMdiClient == nullptr || !IsWindow(WorksheetMdiClient)) return nullptr;
    return reinterpret_cast<HWND>(SendMessageW(WorksheetMdiClient, WM_MDIGETACTIVE, 0, 0));
}

bool RepeatAvailable()
{
    return WorksheetMainWindow != nullptr &&
           SendMessageW(WorksheetMainWindow, kHasRecentCommandMessage, 0, 0) == 1;
}

// The slots a window kind turns on (slots 26 to 28 and the sub-state
// dependent ones are set apart).
struct KindSlots
{
    int32_t Kind;
    // Whether slots 5 to 8 are then worked out by ApplyCommandStates; without it they stay off, as
    // for the calculator.
    bool Apply;
    uint8_t Slots[16]; // ended by 0, a slot no kind sets
};
constexpr KindSlots kKindSlots[] = {
    {kEntryBarKind, true, {4, 9, 10, 11, 17, 18, 19, 20, 21, 22, 23, 24, 29}},
    {kDataWindowKind, true, {4, 9, 10, 11, 17, 18, 19, 20, 21, 22, 23, 24, 29}},
    {kGraphWindowKind, true, {4, 6, 9, 10, 13, 17, 18, 19, 23, 24, 29}},
    {kResultsWindowKind, true, {4, 9, 10, 23, 24, 29}},
    {kRichTextWindowKind, true, {4, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 29}},
    {kCalculatorWindowKind, false, {4}},
    {kScriptWindowKind, true, {9, 10, 23, 24}},
};

void SetStatesForWindow(intptr_t kind, bool subState, bool active, bool force)
{
    CommandState* states = States();
    // This value is a request rather than a window kind: only the repeat slot is worked out again,
    // and the others keep their state.
    if (kind == kRepeatCommandRefresh) {
        states[kRepeatSlot].Enabled = RepeatAvailable();
        UpdateCommandButton(kRepeatSlot, kRepeatCommandRefresh);
        return;
    }
    bool before[kCommandSlots] = {};
    // The old states are saved before clearing, so the last loop can compare against what the
    // buttons showed before this call.
    for (uint32_t s = kFirstWindowSlot; s < kCommandSlots; ++s) {
        before[s] = states[s].Enabled;
        states[s].Enabled = false;
    }
    HWND child = ActiveChild();
    const bool editable = Answers(child, kIsEditableMessage);
    states[kRepeatSlot].Enabled = RepeatAvailable();
    states[27].Enabled = true;
    states[28].Enabled = true;
    bool apply = false;
    // When not active, the slots from 4 up stay off except 27, 28 and, if available, the repeat
    // slot.
    if (active) {
        for (const KindSlots& row : kKindSlots) {
            if (row.Kind != kind) continue;
            apply = row.Apply;
            for (uint8_t i = 0; i < 16 && row.Slots[i] != 0; ++i)
                states[row.Slots[i]].Enabled = true;
        }
        if (kind == kGraphWindowKind) {
            // These lines run after the row's slots are set, because they depend on subState or on
            // the child. A graph window has either slot 25 or slots 20 to 22 on, never both.
            states[12].Enabled = editable;
            states[25].Enabled = !subState;
            states[20].Enabled = states[21].Enabled = states[22].Enabled = subState;
        } else if (kind == kResultsWindowKind) {
            states[12].Enabled = editable;
        } else if (kind == kRichTextWindowKind) {
            states[9].Enabled = states[10].Enabled = Answers(child, kHasTextFormatMessage);
        }
    }
    // Runs after the row, so slots 5 to 8 end up as the topmost child answers, whatever the row
    // set.
    if (apply) ApplyCommandStates(force);
    // Still needed after ApplyCommandStates, which compares with the cleared states. If slot 5 was
    // on and the child now says no, it sees off and off and does nothing; this loop sees the
    // change and disables the button.
    for (uint32_t s = kFirstWindowSlot; s < kCommandSlots; ++s) {
        if (force || states[s].Enabled != before[s])
            UpdateCommandButton(s, static_cast<int32_t>(kind));
    }
    // UpdateModifiedIndicator skips an unchanged state, so a forced refresh redraws the save
    // button here.
    if (force) UpdateCommandButton(kSaveCommandSlot, 0);
    UpdateModifiedIndicator();
}

} // namespace

// Puts the table back to its initial states; the font name filler set by SetFontNameComboFiller is
// kept.
void InitCommandStatesModule()
{
    // No toolbar exists yet: the handles of an earlier run's bars are gone.
    g_mainToolbar = nullptr;
    g_formatToolbar = nullptr;
    g_fontNameCombo = nullptr;
    g_fontSizeCombo = nullptr;
    for (uint32_t s = 0; s < kCommandSlots; ++s)
        g_states[s] = kInitialCommandStates[s];
    g_tableReady = true;
}

// A slot out of range yields slot 0. The reference points into the live table, so it shows later
// changes.
const CommandState& CommandSlot(uint32_t slot)
{
    return States()[slot < kCommandSlots ? slot : 0];
}

void SetToolbarHandle(HWND mainToolbar)
{
    g_mainToolbar = mainToolbar;
}

void SetToolbarControlHandles(HWND formatToolbar, HWND fontNameCombo, HWND fontSizeCombo)
{
    g_formatToolbar = formatToolbar;
    g_fontNameCombo = fontNameCombo;
    g_fontSizeCombo = fontSizeCombo;
}

void SetFontNameComboFiller(void (*fill)(HWND combo, bool scriptFonts))
{
    g_fillFontNames = fill;
}

// Copies one slot's state to its control; without a toolbar only the table holds it. kind matters
// for the font name slot alone, where it selects the script fonts.
void UpdateCommandButton(uint32_t slot, int32_t kind)
{
    if (slot >= kCommandSlots) return;
    const CommandState& state = States()[slot];
    HWND toolbar = state.Toolbar == kMainToolbar ? g_mainToolbar : g_formatToolbar;
    if (toolbar == nullptr) return;
    // The combos are reached by their own handles, not by control id. Turning one off also empties
    // its text, and turning on the name combo refills its list.
    if (slot == kFontNameSlot || slot == kFontSizeSlot) {
        HWND combo = slot == kFontNameSlot ? g_fontNameCombo : g_fontSizeCombo;
        if (combo == nullptr) return;
        if (state.Enabled) {
            EnableWindow(combo, TRUE);
            if (slot == kFontNameSlot && g_fillFontNames != nullptr)
                g_fillFontNames(combo, kind == kScriptWindowKind);
        } else {
            SetWindowTextW(combo, u"");
            EnableWindow(combo, FALSE);
        }
        return;
    }
    HWND control = GetDlgItem(toolbar, static_cast<int>(state.ControlId));
    if (control != nullptr) EnableWindow(control, state.Enabled ? TRUE : FALSE);
}

void UpdateModifiedIndicator()
{
    CommandState* states = States();
    const bool modified = IsDataModified() || AreNotesModified();
    // Returns when nothing changed, so frequent calls do not touch the button.
    if (states[kSaveCommandSlot].Enabled == modified) return;
    states[kSaveCommandSlot].Enabled = modified;
    UpdateCommandButton(kSaveCommandSlot, 0);
}

void SetCommandStatesForWindow(intptr_t kind, bool subState, bool active)
{
    SetStatesForWindow(kind, subState, active, false);
}

void ApplyCommandStates(bool force)
{
    CommandState* states = States();
    bool before[kCommandSlots] = {};
    for (uint32_t s = kFirstEditSlot; s <= kLastEditSlot; ++s) {
        before[s] = states[s].Enabled;
        states[s].Enabled = false;
    }
    // GW_CHILD gives the child at the top of the Z order. If there is none or it is minimised, the
    // four slots stay off.
    HWND top = WorksheetMdiClient != nullptr && IsWindow(WorksheetMdiClient)
                   ? GetWindow(WorksheetMdiClient, GW_CHILD)
                   : nullptr;
    if (top != nullptr && !IsIconic(top)) {
        bool a = false, b = false, c = false, d = false, e = false, f = false;
        int32_t n = 0;
        QueryChildEditStates(top, a, b, c, d, e, f, n);
        states[5].Enabled = a;
        states[6].Enabled = b;
        states[7].Enabled = c;
        // Slot 8 takes e, the undo answer; d, f and n are not needed for the buttons.
        states[8].Enabled = e;
    }
    for (uint32_t s = kFirstEditSlot; s <= kLastEditSlot; ++s) {
        if (force || states[s].Enabled != before[s]) UpdateCommandButton(s, 0);
    }
    if (force) UpdateCommandButton(kSaveCommandSlot, 0);
    UpdateModifiedIndicator();
}

void QueryChildEditStates(HWND child, bool& a, bool& b, bool& c, bool& d, bool& e, bool& f,
                          int32_t& n)
{
    f = Answers(child, kCanSelectAllMessage);
    a = Answers(child, kCanCutMessage);
    b = Answers(child, kCanCopyMessage);
    c = Answers(child, kCanPasteMessage);
    d = Answers(child, kCanClearMessage);
    e = Answers(child, kCanUndoMessage);
    // The operation is asked for only when undo is possible; otherwise n is 0. A null child gives
    // false for all six flags.
    n = e && child != nullptr
            ? static_cast<int32_t>(SendMessageW(child, kUndoOperationMessage, 0, 0))
            : 0;
}

void RefreshCommandStates(bool force)
{
    HWND child = ActiveChild();
    const intptr_t kind = child != nullptr ? SendMessageW(child, kWindowKindMessage, 0, 0) : 0;
    // subState is passed as false, so a graph window gets slot 25 on and slots 20 to 22 off.
    SetStatesForWindow(kind, false, true, force);
}
