// The two-list variable picker in both modes, driven by the notifications
// its dialog passes on: list boxes' selection changes, the buttons' clicks
// and the list view's item changes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/dialog_keyboard.h"
#include "app/base/variable_picker.h"
#include "english_strings.h"
#include "lang/base_ids.h"
#include "platform/dialog/dialog_fixture.h"
#include "platform/gdi_files.h"

namespace {

// The dialog procedure and the service lambda have no fixture to reach, so the mode and the names
// on offer pass through these globals. Open sets g_pairMode before it creates the dialog, and
// SetUp refills g_available for each test.
bool g_pairMode = false;
std::vector<std::u16string> g_available;

INT_PTR CALLBACK PickerDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND: HandleVariablePickerCommand(dialog, g_pairMode, wParam); return TRUE;
    case WM_NOTIFY: HandleVariablePickerNotify(dialog, g_pairMode, reinterpret_cast<NMHDR*>(lParam)); return TRUE;
    default: return FALSE;
    }
}

class VariablePicker : public qvtest::EnglishStrings {
protected:
    void SetUp() override
    {
        EnglishStrings::SetUp();
        // Registers the list view class. Pair mode's template names WC_LISTVIEWW, and the dialog
        // would not be created if that class were unknown.
        INITCOMMONCONTROLSEX init{sizeof init, ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&init);
        g_available = {u"Age", u"Height", u"Weight", u"Sex"};
        DialogShellServices services{};
        // The lambda captures nothing and reads g_available when it is called, so a test can
        // change the names before Open. The box has no sorting style, so the names keep the
        // vector's order and tests can address them by index.
        services.FillVariableListBox = [](HWND dialog, int32_t id) {
            for (const auto& name : g_available)
                SendDlgItemMessageW(dialog, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        };
        SetDialogShellServices(services);
    }
    void TearDown() override
    {
        // The dialog is destroyed while the services are still installed; only then are they
        // replaced by empty ones.
        if (dialog_) DestroyWindow(dialog_);
        SetDialogShellServices({});
        EnglishStrings::TearDown();
    }
    // Builds the dialog from a template in memory, then hands the chosen names to the picker. In
    // pair mode two consecutive entries of chosen form one pair. The fatal assertion leaves only
    // this helper, not the test that called it.
    void Open(bool pairMode, const std::vector<std::u16string>& chosen = {})
    {
        g_pairMode = pairMode;
        qvtest::TemplateWriter t(WS_POPUP | WS_VISIBLE, 0, 0, 300, 160, u"Picker");
        t.Item(u"ListBox", u"", IDC_PICKER_SOURCE, LBS_EXTENDEDSEL | LBS_NOTIFY | WS_VSCROLL, 5, 5, 100, 120);
        // The control with this id changes class with the mode: a list view with columns for
        // pairs, a list box for single names. The swap button exists in pair mode only.
        if (pairMode) t.Item(WC_LISTVIEWW, u"", IDC_PICKER_CHOSEN, LVS_REPORT | LVS_SHOWSELALWAYS, 150, 5, 140, 120);
        else t.Item(u"ListBox", u"", IDC_PICKER_CHOSEN, LBS_EXTENDEDSEL | LBS_NOTIFY | WS_VSCROLL, 150, 5, 100, 120);
        t.Item(u"Button", u"", IDC_PICKER_MOVE, BS_PUSHBUTTON, 115, 40, 25, 14);
        if (pairMode) t.Item(u"Button", u"", IDC_PICKER_SWAP, BS_PUSHBUTTON, 115, 60, 25, 14);
        dialog_ = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, PickerDialog, 0);
        ASSERT_NE(dialog_, nullptr);
        std::vector<PickerName> names(chosen.size());
        for (size_t i = 0; i < chosen.size(); ++i) {
            // Copies at most kPickerNameCapacity - 1 units and puts the closing zero at the
            // shorter of the two lengths, so a name of any length stays inside its fixed array.
            for (size_t k = 0; k < chosen[i].size() && k < kPickerNameCapacity - 1; ++k) names[i][k] = chosen[i][k];
            names[i][std::min(chosen[i].size(), size_t(kPickerNameCapacity - 1))] = 0;
        }
        InitVariablePicker(dialog_, pairMode, names.data(), static_cast<int32_t>(names.size()));
    }
    HWND Item(int id) const { return GetDlgItem(dialog_, id); }
    // Replaces the selection: index -1 with FALSE clears every item, then the given positions are
    // set. Positions refer to the list as it is now, so they shift once names have moved.
    // LB_SETSEL sends no LBN_SELCHANGE, hence the notification sent by hand at the end.
    void SelectSource(std::initializer_list<int> indices)
    {
        SendMessageW(Item(IDC_PICKER_SOURCE), LB_SETSEL, FALSE, -1);
        for (int i : indices) SendMessageW(Item(IDC_PICKER_SOURCE), LB_SETSEL, TRUE, i);
        SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(IDC_PICKER_SOURCE, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(Item(IDC_PICKER_SOURCE)));
    }
    // The command goes straight to the dialog, so it arrives even when the button is disabled.
    // Tests that care about that ask MoveEnabled first.
    void Click(int id) { SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id))); }
    // The mask limits the change to the selected bit. What follows is a bare NMHDR, not the larger
    // structure a list view sends with this code, so the handler can rely on nothing beyond the
    // header.
    void SelectRow(int row)
    {
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED;
        state.state = LVIS_SELECTED;
        SendMessageW(Item(IDC_PICKER_CHOSEN), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
        NMHDR header{Item(IDC_PICKER_CHOSEN), IDC_PICKER_CHOSEN, LVN_ITEMCHANGED};
        SendMessageW(dialog_, WM_NOTIFY, IDC_PICKER_CHOSEN, reinterpret_cast<LPARAM>(&header));
    }
    // The count is in names, not rows: in pair mode row r fills entries 2r and 2r + 1. The buffer
    // is sized from the count first, and that same count is the limit passed on.
    std::vector<std::u16string> Picked() const
    {
        const int32_t count = CountPickedVariables(dialog_, g_pairMode);
        std::vector<PickerName> names(static_cast<size_t>(count));
        GetPickedVariables(dialog_, g_pairMode, names.data(), count);
        std::vector<std::u16string> out;
        for (auto& n : names) out.emplace_back(n);
        return out;
    }
    std::vector<std::u16string> Source() const
    {
        std::vector<std::u16string> out;
        const auto count = SendMessageW(Item(IDC_PICKER_SOURCE), LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            // LB_GETTEXT takes no buffer size, so the array must hold the longest name the box can
            // contain.
            WCHAR text[kPickerNameCapacity] = {};
            SendMessageW(Item(IDC_PICKER_SOURCE), LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            out.emplace_back(text);
        }
        return out;
    }
    std::u16string Arrow() const
    {
        WCHAR text[4] = {};
        GetWindowTextW(Item(IDC_PICKER_MOVE), text, 4);
        return text;
    }
    bool MoveEnabled() const { return IsWindowEnabled(Item(IDC_PICKER_MOVE)) != FALSE; }
    // Rows and columns count from 0. Column 0 shows the row's number counted from 1, and columns 1
    // and 2 show the two names of the pair.
    std::u16string Cell(int row, int column) const
    {
        WCHAR text[kPickerNameCapacity] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = kPickerNameCapacity;
        SendMessageW(Item(IDC_PICKER_CHOSEN), LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return text;
    }

    // Enlarges the move button and forces it to repaint at once, so the picture has the current
    // arrow. The path is widened byte by byte, which is right for ASCII only.
    void SavePicture(const char* name) const
    {
        HWND move = Item(IDC_PICKER_MOVE);
        MoveWindow(move, 220, 60, 40, 30, TRUE);
        RedrawWindow(move, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        const std::string picture = testing::TempDir() + name;
        QvSaveWindowPicture(move, std::u16string(picture.begin(), picture.end()).c_str());
    }

    HWND dialog_ = nullptr;
};

// Private-use characters, written by code because they have no glyph of their own in ordinary
// text; each string is one unit long.
const std::u16string kToward(1, char16_t(0xF0E8));
const std::u16string kBack(1, char16_t(0xF0E7));

TEST_F(VariablePicker, ListModeMovesNamesAcrossAndBack)
{
    Open(false, {u"Sex"});
    EXPECT_EQ(Source(), (std::vector<std::u16string>{u"Age", u"Height", u"Weight"}));
    EXPECT_EQ(Arrow(), kToward);
    EXPECT_FALSE(MoveEnabled());
    // With Sex already chosen, the source holds Age, Height and Weight at 0 to 2, so this selects
    // Age and Weight.
    SelectSource({0, 2});
    SavePicture("picker_move_toward.png");
    EXPECT_TRUE(MoveEnabled());
    Click(IDC_PICKER_MOVE);
    EXPECT_EQ(Picked(), (std::vector<std::u16string>{u"Sex", u"Age", u"Weight"}));
    EXPECT_EQ(Source(), (std::vector<std::u16string>{u"Height"}));
    // The moved names arrive selected and the arrow turns round, so the second click takes them
    // back without a new selection.
    EXPECT_EQ(SendMessageW(Item(IDC_PICKER_CHOSEN), LB_GETSELCOUNT, 0, 0), 2);
    EXPECT_EQ(Arrow(), kBack);
    SavePicture("picker_move_back.png");
    Click(IDC_PICKER_MOVE);
    EXPECT_EQ(Picked(), (std::vector<std::u16string>{u"Sex"}));
    // Names that return are appended, not put back in their old places.
    EXPECT_EQ(Source(), (std::vector<std::u16string>{u"Height", u"Age", u"Weight"}));
    EXPECT_EQ(Arrow(), kToward);
    EXPECT_TRUE(ValidateVariablePicker(dialog_, false));
}

TEST_F(VariablePicker, PairModeAddsEveryCombinationOnce)
{
    Open(true, {u"height", u"AGE", u"Sex", u""});
    EXPECT_EQ(Source().size(), 4u) << "pair mode keeps the names available";
    EXPECT_EQ(CountPickedVariables(dialog_, true), 2) << "an incomplete pair is dropped";
    SelectSource({1});
    EXPECT_FALSE(MoveEnabled()) << "one name makes no pair";
    SelectSource({0, 1, 3});
    EXPECT_TRUE(MoveEnabled());
    Click(IDC_PICKER_MOVE);
    // (Age, Height), (Age, Sex), (Height, Sex) after the row there; (Height,
    // Age) is new, the stored (height, AGE) is the same pair.
    SelectSource({1, 0});
    // The selected names are taken in list order, not in the order given above, so this click
    // offers (Age, Height) again. That pair is already there, and the list stays at four rows.
    Click(IDC_PICKER_MOVE);
    EXPECT_EQ(Picked(), (std::vector<std::u16string>{u"height", u"AGE", u"Age", u"Height", u"Age", u"Sex", u"Height",
                                                     u"Sex"}));
    EXPECT_EQ(CountPickedVariables(dialog_, true), 8);
    EXPECT_EQ(Cell(3, 0), u"4");

    // Never more than count entries.
    PickerName three[3] = {};
    // The limit counts names and may split a pair: three entries are height, AGE and the first
    // half of (Age, Height).
    GetPickedVariables(dialog_, true, three, 3);
    EXPECT_EQ(std::u16string(three[2]), u"Age");

    SelectRow(1);
    EXPECT_EQ(Arrow(), kBack);
    EXPECT_TRUE(MoveEnabled());
    Click(IDC_PICKER_SWAP);
    EXPECT_EQ(Cell(1, 1), u"Height");
    EXPECT_EQ(Cell(1, 2), u"Age");
    // Row 1 is still selected after the swap, so this deletes it: eight names become six, and the
    // old fourth row is now numbered 3.
    Click(IDC_PICKER_MOVE);
    EXPECT_EQ(CountPickedVariables(dialog_, true), 6);
    EXPECT_EQ(Cell(2, 0), u"3") << "renumbered";
    // Deleting from the bottom up keeps the indices of the rows still to be visited.
    for (int row = 2; row >= 0; --row) {
        SelectRow(row);
        Click(IDC_PICKER_MOVE);
    }
    EXPECT_EQ(CountPickedVariables(dialog_, true), 0);
    EXPECT_EQ(Arrow(), kToward) << "the last pair gone";
    EXPECT_FALSE(ValidateVariablePicker(dialog_, true));
    // After deleting, a pair once present can be added again.
    SelectSource({0, 1});
    Click(IDC_PICKER_MOVE);
    EXPECT_EQ(CountPickedVariables(dialog_, true), 2);
}

TEST_F(VariablePicker, LongNamesAreCut)
{
    // With nothing on offer, the chosen name matches no source entry and must still be kept.
    g_available.clear();
    Open(false, {std::u16string(300, u'n')});
    const auto picked = Picked();
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].size(), kPickerNameCapacity - 1);
    // A null buffer with a positive count must simply return; the check is that the call survives.
    GetPickedVariables(dialog_, false, nullptr, 5);
}

} // namespace
