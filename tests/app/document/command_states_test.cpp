// The toolbar's command states: which buttons each kind of document window
// turns on, what the window answers about cut, copy, paste and undo, the
// Save button following the modified state, and a forced refresh after the
// toolbars were made again.
#include "app/document/document_windows.h"
#include "platform/user.h"
#include "tests/app/document/document_fixture.h"

#include <set>

namespace document_test {
namespace {

// What the one document window answers.
struct ChildAnswers
{
    // Copy alone starts as false among the answers, so a result taken from the wrong message shows
    // up in the tests.
    LRESULT kind = 0;
    bool cut = true, copy = false, paste = true, clear = true, undo = true;
    bool editable = true, textFormat = true, selectAll = true;
};
// Window procedures have no access to the fixture, so the answers are kept in globals. SetUp
// resets them, and a test changes a field before asking for an update.
ChildAnswers g_child;
HWND g_childWindow = nullptr;
bool g_hasRecentCommand = true;

LRESULT CALLBACK ChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kWindowKindMessage: return g_child.kind;
    case kCanCutMessage: return g_child.cut;
    case kCanCopyMessage: return g_child.copy;
    case kCanPasteMessage: return g_child.paste;
    case kCanClearMessage: return g_child.clear;
    case kCanUndoMessage: return g_child.undo;
    // An arbitrary number that the edit-state test recognises when it comes back as the operation.
    case kUndoOperationMessage: return 7;
    case kIsEditableMessage: return g_child.editable;
    case kHasTextFormatMessage: return g_child.textFormat;
    case kCanSelectAllMessage: return g_child.selectAll;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Stands for the MDI client: its one child is the active one.
LRESULT CALLBACK ClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MDIGETACTIVE) return reinterpret_cast<LRESULT>(g_childWindow);
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kHasRecentCommandMessage) return g_hasRecentCommand ? 1 : 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

// The result is not checked: SetUp registers the same classes for each test, and from the second
// test on the name exists already and the call changes nothing.
void Register(const char16_t* name, WNDPROC proc)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
}

class CommandStates : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        Register(u"QvTestDocFrame", FrameProc);
        Register(u"QvTestDocClient", ClientProc);
        Register(u"QvTestDocChild", ChildProc);
        // The windows are made from the outside in, since each needs its parent: frame, client,
        // then the one document window. The frame and client handles are stored before the
        // toolbars are built.
        frame_ = CreateWindowExW(0, u"QvTestDocFrame", u"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                 nullptr, nullptr, nullptr, nullptr);
        client_ = CreateWindowExW(0, u"QvTestDocClient", u"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300,
                                  frame_, nullptr, nullptr, nullptr);
        g_childWindow = CreateWindowExW(0, u"QvTestDocChild", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100,
                                        100, client_, nullptr, nullptr, nullptr);
        g_child = ChildAnswers{};
        g_hasRecentCommand = true;
        SetDocumentMdiClient(client_);
        WorksheetMainWindow = frame_;
        MakeToolbars();
    }
    void TearDown() override
    {
        // The stored handles are cleared first, so the command code is not left holding windows
        // that are about to be destroyed. Destroying the frame takes the client and the document
        // window with it, which is why those two have no call of their own.
        SetToolbarHandle(nullptr);
        SetToolbarControlHandles(nullptr, nullptr, nullptr);
        SetDocumentMdiClient(nullptr);
        WorksheetMainWindow = nullptr;
        DestroyWindow(frame_);
        g_childWindow = nullptr;
        DestroyWindow(toolbars_[0]);
        DestroyWindow(toolbars_[1]);
        DestroyWindow(fontName_);
        DestroyWindow(fontSize_);
        DocumentTest::TearDown();
    }
    // New toolbars with every control enabled, as the toolbar code makes
    // them.
    void MakeToolbars()
    {
        for (HWND& toolbar : toolbars_) {
            // The handles are null on the first call. Later calls drop the old toolbar together
            // with its buttons, which lets a test swap in fresh controls while the command table
            // stays as it was.
            if (toolbar) DestroyWindow(toolbar);
            toolbar = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 400, 30, nullptr, nullptr,
                                      nullptr, nullptr);
        }
        if (fontName_) DestroyWindow(fontName_);
        if (fontSize_) DestroyWindow(fontSize_);
        fontName_ = CreateWindowExW(0, u"STATIC", u"Arial", WS_POPUP, 0, 0, 80, 20, nullptr,
                                    nullptr, nullptr, nullptr);
        fontSize_ = CreateWindowExW(0, u"STATIC", u"10", WS_POPUP, 0, 0, 30, 20, nullptr, nullptr,
                                    nullptr, nullptr);
        // The table decides what is created: Toolbar counts from 1, so it is reduced by one to
        // index the array, and ControlId becomes the button's id.
        for (uint32_t s = 0; s < kCommandSlots; ++s) {
            const CommandState& state = CommandSlot(s);
            HWND toolbar = toolbars_[state.Toolbar - 1];
            // Slots that share an id on one toolbar share one button.
            if (GetDlgItem(toolbar, static_cast<int>(state.ControlId)) != nullptr) continue;
            // For a child window the menu parameter carries the control's id, which is what
            // GetDlgItem looks up later.
            CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, toolbar,
                            reinterpret_cast<HMENU>(static_cast<intptr_t>(state.ControlId)),
                            nullptr, nullptr);
        }
        SetToolbarHandle(toolbars_[0]);
        SetToolbarControlHandles(toolbars_[1], fontName_, fontSize_);
    }
    // Slots 23 and 24 are the font name and font size boxes, held as windows of their own; the
    // other slots are looked up by id on their toolbar.
    HWND ControlOf(uint32_t slot) const
    {
        if (slot == 23) return fontName_;
        if (slot == 24) return fontSize_;
        const CommandState& state = CommandSlot(slot);
        return GetDlgItem(toolbars_[state.Toolbar - 1], static_cast<int>(state.ControlId));
    }
    // The slots 4..29 whose controls are enabled.
    std::set<int> EnabledControls() const
    {
        std::set<int> on;
        for (uint32_t s = 4; s < kCommandSlots; ++s)
            if (IsWindowEnabled(ControlOf(s))) on.insert(static_cast<int>(s));
        return on;
    }
    // Reads the table, where EnabledControls reads the windows. Comparing the two sets shows
    // whether the table has been carried over to the controls.
    std::set<int> EnabledSlots() const
    {
        std::set<int> on;
        for (uint32_t s = 4; s < kCommandSlots; ++s)
            if (CommandSlot(s).Enabled) on.insert(static_cast<int>(s));
        return on;
    }

    HWND frame_ = nullptr;
    HWND client_ = nullptr;
    HWND toolbars_[2] = {};
    HWND fontName_ = nullptr;
    HWND fontSize_ = nullptr;
};

// One expected set serves for both the table and the windows.
struct KindRow
{
    LRESULT kind;
    bool subState;
    std::set<int> on;
};

// The window answers cut, paste and undo but not copy, that it is
// editable and has a text format; the frame has a recent command (26).
// Slots 5..8 follow the window only where the kind applies them.
const KindRow kKindRows[] = {
    {0, false, {26, 27, 28}},
    {2, false, {4, 5, 7, 8, 9, 10, 11, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 28, 29}},
    {3, false, {4, 5, 7, 8, 9, 10, 11, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 28, 29}},
    {4, false, {4, 5, 7, 8, 9, 10, 12, 13, 17, 18, 19, 23, 24, 25, 26, 27, 28, 29}},
    {4, true, {4, 5, 7, 8, 9, 10, 12, 13, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 28, 29}},
    {7, false, {4, 5, 7, 8, 9, 10, 12, 23, 24, 26, 27, 28, 29}},
    {9, false, {4, 5, 7, 8, 9, 10, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 28, 29}},
    {10, false, {4, 26, 27, 28}},
    {15, false, {5, 7, 8, 9, 10, 23, 24, 26, 27, 28}},
    {42, false, {26, 27, 28}},
};

TEST_F(CommandStates, EachWindowKindEnablesItsToolbarControls)
{
    // The rows run one after another without a reset, so each must also turn off what the row
    // before left on. Slot 6 is in no row because the window refuses copy. For kind 4 the
    // sub-state adds 20 to 22 and drops 25. The unknown kind 42 gets the same three slots as kind
    // 0.
    for (const KindRow& row : kKindRows) {
        g_child.kind = row.kind;
        SetCommandStatesForWindow(row.kind, row.subState, true);
        EXPECT_EQ(EnabledSlots(), row.on) << "kind " << row.kind << " sub-state " << row.subState;
        EXPECT_EQ(EnabledControls(), row.on)
            << "kind " << row.kind << " sub-state " << row.subState;
    }
    // An inactive window turns off all but the three that are always there.
    SetCommandStatesForWindow(3, false, false);
    EXPECT_EQ(EnabledControls(), (std::set<int>{26, 27, 28}));
    g_hasRecentCommand = false;
    // Passed in place of a window kind, this value makes the update ask the frame again about its
    // recent command, which now answers no.
    SetCommandStatesForWindow(kRepeatCommandRefresh, false, false);
    EXPECT_FALSE(IsWindowEnabled(ControlOf(26)));
}

TEST_F(CommandStates, TheEditButtonsFollowTheTopWindowAndAMinimisedOneOffersNone)
{
    bool a = false, b = false, c = false, d = false, e = false, f = false;
    int32_t n = 0;
    // The window says no to copy alone, so b must be the only false result.
    QueryChildEditStates(g_childWindow, a, b, c, d, e, f, n);
    EXPECT_TRUE(a && !b && c && d && e && f);
    EXPECT_EQ(n, 7);
    g_child.undo = false;
    QueryChildEditStates(g_childWindow, a, b, c, d, e, f, n);
    EXPECT_EQ(n, 0) << "the operation is asked only when there is one to undo";
    // With no window, every answer must be overwritten with false, not left from the call before.
    QueryChildEditStates(nullptr, a, b, c, d, e, f, n);
    EXPECT_FALSE(a || b || c || d || e || f);

    g_child.undo = true;
    ApplyCommandStates(false);
    EXPECT_TRUE(IsWindowEnabled(ControlOf(5)));
    EXPECT_FALSE(IsWindowEnabled(ControlOf(6)));
    EXPECT_TRUE(IsWindowEnabled(ControlOf(8)));
    ShowWindow(g_childWindow, SW_MINIMIZE);
    // The check on a minimised window runs only if the platform really reports this child as
    // minimised.
    if (IsIconic(g_childWindow)) {
        ApplyCommandStates(false);
        for (uint32_t s = 5; s <= 8; ++s)
            EXPECT_FALSE(IsWindowEnabled(ControlOf(s))) << s;
    }
}

TEST_F(CommandStates, AForcedRefreshBringsRebuiltToolbarsToTheTable)
{
    g_child.kind = 10;
    // For kind 10 only slot 4 and the three constant ones stay on, so most rebuilt controls will
    // disagree with the table.
    RefreshCommandStates(false);
    ASSERT_EQ(EnabledControls(), (std::set<int>{4, 26, 27, 28}));
    MakeToolbars(); // every control enabled again, the table unchanged
    // Changes are judged against the table, not against the windows. The table already matches
    // kind 10, so nothing is applied and the new controls stay enabled until the forced call.
    RefreshCommandStates(false);
    EXPECT_NE(EnabledControls(), EnabledSlots()) << "without force only changed slots are applied";
    RefreshCommandStates(true);
    EXPECT_EQ(EnabledControls(), EnabledSlots());
    EXPECT_FALSE(IsWindowEnabled(ControlOf(kSaveCommandSlot))) << "an unmodified document";
    // MakeToolbars gives this box the text Arial, so an empty one shows that the refresh cleared
    // it.
    EXPECT_EQ(GetWindowTextLengthW(fontName_), 0) << "a disabled font box is emptied";
}

TEST_F(CommandStates, AStoredCellTurnsTheSaveButtonOnAndASaveTurnsItOff)
{
    RefreshCommandStates(true);
    ASSERT_FALSE(IsWindowEnabled(ControlOf(kSaveCommandSlot)));
    // Storing a number is enough to turn the button on; no refresh is called in between.
    Number(1, 1, 5.0);
    EXPECT_TRUE(CommandSlot(kSaveCommandSlot).Enabled);
    EXPECT_TRUE(IsWindowEnabled(ControlOf(kSaveCommandSlot)));
    SetDocumentModified(false);
    EXPECT_FALSE(IsWindowEnabled(ControlOf(kSaveCommandSlot)));
    // The notes flag is separate from the document's, and here each change to it is followed by an
    // explicit update of the indicator.
    SetNotesModified(true);
    UpdateModifiedIndicator();
    EXPECT_TRUE(IsWindowEnabled(ControlOf(kSaveCommandSlot))) << "a modified note counts too";
    // Puts the flag back, so a modified note is not carried into the next test.
    SetNotesModified(false);
    UpdateModifiedIndicator();
}

// The module's start-up forgets the toolbars of before: an update then
// touches no control until new toolbars are stored.
TEST_F(CommandStates, TheModuleStartForgetsTheToolbarsAndRestoresTheTable)
{
    RefreshCommandStates(true);
    ASSERT_FALSE(IsWindowEnabled(ControlOf(kSaveCommandSlot)));
    // The windows still exist and the fixture still holds them; only the module's stored handles
    // and its table go back to their starting state.
    InitCommandStatesModule();
    EXPECT_FALSE(CommandSlot(kSaveCommandSlot).Enabled);
    EXPECT_TRUE(CommandSlot(0).Enabled);
    // Both controls are switched on by hand, so an update that still reached them would be seen
    // turning them off.
    EnableWindow(ControlOf(4), TRUE);
    EnableWindow(fontName_, TRUE);
    SetCommandStatesForWindow(0, false, false);
    EXPECT_TRUE(IsWindowEnabled(ControlOf(4))) << "no toolbar is known";
    EXPECT_TRUE(IsWindowEnabled(fontName_)) << "nor its font boxes";
    EXPECT_FALSE(CommandSlot(4).Enabled) << "the table itself follows";
}

} // namespace
} // namespace document_test
