/*
 * Runs the two lists of a picker dialog: it fills them, moves names or builds pairs between them,
 * and reads the choice back. InitVariablePicker resets the shared state and has to run first;
 * after that the command and notify handlers react to selections through UpdateButtons, which sets
 * the direction, and to the move button, which acts on that direction. The controls themselves
 * hold the chosen names. In pair mode g_pairs mirrors the rows of the list view, so whatever adds,
 * removes or swaps a row must change both.
 */
#include "app/base/variable_picker.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/base/bounded_strings.h"
#include "app/base/dialog_keyboard.h"
#include "app/base/environment.h"
#include "app/base/fonts.h"
#include "app/base/input_alerts.h"
#include "app/base/string_compare.h"
#include "app/base/ui_strings.h"
#include "lang/base_ids.h"
#include "support/dialog_helpers.h"

namespace {

// 263 units, which leaves the last one of an entry for the zero.
constexpr uint32_t kNameUnits = kPickerNameCapacity - 1;

// Toward the chosen list.
bool PickerMoveDirection = true;
// How many rows hold each pair, keyed by the two names case-folded and
// joined by a zero.
std::unordered_map<std::u16string, int32_t> g_pairs;

// Stops at the first zero, at the capacity or at 263 units, so the array need not be terminated.
std::u16string Cut(const WCHAR* name, uint32_t capacity)
{
    uint32_t n = 0;
    while (n < capacity && n < kNameUnits && name[n] != 0) ++n;
    return std::u16string(name, n);
}

// The zero keeps (ab, c) apart from (a, bc); names from Cut hold no zero themselves. The order of
// the names stays in the key, so a reversed pair has another key, while a difference in case alone
// gives the same one.
std::u16string PairKey(const std::u16string& first, const std::u16string& second)
{
    std::u16string key = first + u'\0' + second;
    for (char16_t& unit : key) unit = UpperChar(unit);
    return key;
}

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }

// The codes belong to the font that InitVariablePicker gives the button by the same Wine test;
// change the two together or the button shows other glyphs.
void ShowArrow(HWND dialog, bool toward)
{
    WCHAR arrow[2] = {};
    if (RunningUnderWine) arrow[0] = toward ? 0x00AE : 0x00AC;
    else arrow[0] = toward ? 0xF0E8 : 0xF0E7;
    SetDlgItemTextW(dialog, IDC_PICKER_MOVE, arrow);
}

// Starting from -1 makes the search begin at the first row, and each answer is the next selected
// row after the one passed in. The rows therefore come in ascending order, which
// RemoveSelectedPairs needs. With null rows they are only counted.
int32_t SelectedRows(HWND list, std::vector<int32_t>* rows)
{
    int32_t count = 0;
    int32_t row = -1;
    while ((row = static_cast<int32_t>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED))) >= 0) {
        ++count;
        if (rows) rows->push_back(row);
    }
    return count;
}

// The row travels in the message and the column in iSubItem, so the item needs no mask. The buffer
// starts as zeros, so a row that cannot be read gives an empty text.
std::u16string CellText(HWND list, int32_t row, int32_t column)
{
    WCHAR text[kPickerNameCapacity] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = static_cast<int>(kPickerNameCapacity);
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return Cut(text, kPickerNameCapacity);
}

void SetCellText(HWND list, int32_t row, int32_t column, const std::u16string& text)
{
    LVITEMW item{};
    item.iSubItem = column;
    // The cast is needed only because LVITEMW serves for reading too; setting a text does not
    // write through the pointer.
    item.pszText = const_cast<WCHAR*>(text.c_str());
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

int32_t RowCount(HWND list) { return static_cast<int32_t>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

// Rows count from 0 and the numbers shown from 1. Digits are ASCII, so widening them one by one
// gives valid UTF-16.
std::u16string RowNumber(int32_t row)
{
    const std::string digits = std::to_string(row + 1);
    return std::u16string(digits.begin(), digits.end());
}

void AddPair(HWND list, const std::u16string& first, const std::u16string& second)
{
    // Creates the entry with a count of 0 when the pair is new, so one lookup serves both the test
    // and the update.
    int32_t& held = g_pairs[PairKey(first, second)];
    // The pair is already in a row; nothing is added, whatever the case of its names.
    if (held > 0) return;
    ++held;
    const int32_t row = RowCount(list);
    const std::u16string number = RowNumber(row);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = const_cast<WCHAR*>(number.c_str());
    // Inserting sets only column 0, the number. The two names follow as separate cells, at the
    // index the list view reports.
    const auto at = static_cast<int32_t>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (at < 0) {
        // No row came into being, so the count goes back to 0, which a later AddPair reads as
        // absent.
        --held;
        return;
    }
    SetCellText(list, at, 1, first);
    SetCellText(list, at, 2, second);
}

// A count can exceed 1 after a swap: with rows (A, B) and (B, A), swapping the first leaves two
// rows of (B, A). Removing one of them must keep the key for the other, so the entry goes only
// when its count reaches 0.
void ForgetPair(const std::u16string& first, const std::u16string& second)
{
    auto found = g_pairs.find(PairKey(first, second));
    if (found != g_pairs.end() && --found->second <= 0) g_pairs.erase(found);
}

// The numbers are plain text in column 0 and do not follow a deletion: without this, removing the
// second of three rows would leave 1 and 3.
void RenumberRows(HWND list)
{
    const int32_t rows = RowCount(list);
    for (int32_t row = 0; row < rows; ++row) {
        SetCellText(list, row, 0, RowNumber(row));
    }
}

std::vector<int32_t> SelectedIndices(HWND list)
{
    const auto count = static_cast<int32_t>(SendMessageW(list, LB_GETSELCOUNT, 0, 0));
    std::vector<int32_t> indices;
    // Also covers the negative answer of a list box that does not allow multiple selection.
    if (count <= 0) return indices;
    indices.resize(static_cast<size_t>(count));
    const auto got = static_cast<int32_t>(
        SendMessageW(list, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(indices.data())));
    // Cut to the number actually delivered, so that no unfilled zero is taken for the first entry.
    indices.resize(static_cast<size_t>(got > 0 ? got : 0));
    return indices;
}

std::u16string ListText(HWND list, int32_t index)
{
    const auto length = static_cast<int32_t>(SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0));
    if (length <= 0) return {};
    // LB_GETTEXTLEN leaves out the terminator, which LB_GETTEXT writes as well, hence the extra
    // unit.
    std::vector<WCHAR> text(static_cast<size_t>(length) + 1, 0);
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    return Cut(text.data(), static_cast<uint32_t>(text.size()));
}

// The direction follows the list the user last selected in, and sourceId names that list in list
// mode. The move button is enabled only when a click would have something to act on.
void UpdateButtons(HWND dialog, bool pairMode, bool toward, int sourceId, int otherId)
{
    ShowArrow(dialog, toward);
    PickerMoveDirection = toward;
    HWND source = Item(dialog, sourceId);
    if (!pairMode) {
        // Index -1 addresses every item. Clearing the other list leaves one selection, so it is
        // plain which names the button moves.
        SendMessageW(Item(dialog, otherId), LB_SETSEL, FALSE, -1);
        EnableDialogItem(dialog, IDC_PICKER_MOVE, SendMessageW(source, LB_GETSELCOUNT, 0, 0) > 0);
        return;
    }
    HWND pairs = Item(dialog, IDC_PICKER_CHOSEN);
    const bool rowSelected = SelectedRows(pairs, nullptr) > 0;
    if (toward) {
        // A pair takes two names, so a single selected name is not enough.
        EnableDialogItem(dialog, IDC_PICKER_MOVE, SendMessageW(Item(dialog, IDC_PICKER_SOURCE), LB_GETSELCOUNT, 0, 0) >= 2);
    } else {
        SendMessageW(Item(dialog, IDC_PICKER_SOURCE), LB_SETSEL, FALSE, -1);
        EnableDialogItem(dialog, IDC_PICKER_MOVE, rowSelected);
    }
    // Swapping depends on the selected rows alone, whichever way the arrow points.
    if (Item(dialog, IDC_PICKER_SWAP)) EnableDialogItem(dialog, IDC_PICKER_SWAP, rowSelected);
}

// Moves the selected names of one list box to the other, selected there.
void MoveNames(HWND from, HWND to)
{
    const std::vector<int32_t> indices = SelectedIndices(from);
    if (indices.empty()) return;
    // Clears earlier selections, so that afterwards exactly the names that arrived are selected
    // and a second click can take them back.
    SendMessageW(to, LB_SETSEL, FALSE, -1);
    for (int32_t index : indices) {
        const std::u16string text = ListText(from, index);
        // The answer is the index where the name landed, which in a sorted list box need not be
        // the end.
        const auto added = SendMessageW(to, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (added >= 0) SendMessageW(to, LB_SETSEL, TRUE, added);
    }
    // Highest first, so the indices still to delete stay valid.
    for (auto i = indices.rbegin(); i != indices.rend(); ++i) SendMessageW(from, LB_DELETESTRING, static_cast<WPARAM>(*i), 0);
}

// Pairs each selected name with every later one: A, B and C give (A, B), (A, C) and (B, C), so n
// names make n(n - 1) / 2 pairs before AddPair skips those already there.
void AddSelectedPairs(HWND dialog)
{
    HWND source = Item(dialog, IDC_PICKER_SOURCE);
    const std::vector<int32_t> indices = SelectedIndices(source);
    if (indices.size() < 2) return;
    std::vector<std::u16string> names;
    names.reserve(indices.size());
    for (int32_t index : indices) names.push_back(ListText(source, index));
    HWND list = Item(dialog, IDC_PICKER_CHOSEN);
    // Drawing is held back while rows are added. Switching it on again does not repaint what was
    // missed, hence the InvalidateRect at the end.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = i + 1; j < names.size(); ++j) AddPair(list, names[i], names[j]);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void RemoveSelectedPairs(HWND dialog)
{
    HWND list = Item(dialog, IDC_PICKER_CHOSEN);
    std::vector<int32_t> rows;
    SelectedRows(list, &rows);
    // From the last row up, so the indices still to come stay valid. The cells are read for
    // ForgetPair before the row is gone.
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
        ForgetPair(CellText(list, *r, 1), CellText(list, *r, 2));
        SendMessageW(list, LVM_DELETEITEM, static_cast<WPARAM>(*r), 0);
    }
    RenumberRows(list);
    // With no pair left there is nothing to remove, so the button turns back to adding and needs
    // two selected names again.
    if (RowCount(list) == 0) {
        PickerMoveDirection = true;
        ShowArrow(dialog, true);
        EnableDialogItem(dialog, IDC_PICKER_MOVE, SendMessageW(Item(dialog, IDC_PICKER_SOURCE), LB_GETSELCOUNT, 0, 0) > 1);
    }
}

void SwapSelectedPairs(HWND dialog)
{
    HWND list = Item(dialog, IDC_PICKER_CHOSEN);
    std::vector<int32_t> rows;
    SelectedRows(list, &rows);
    for (int32_t row : rows) {
        const std::u16string first = CellText(list, row, 1);
        const std::u16string second = CellText(list, row, 2);
        ForgetPair(first, second);
        // No check for an equal row is made here, so the count may rise to 2; ForgetPair relies on
        // that count. The old key was released first, which also keeps a pair of two equal names
        // at the right count.
        ++g_pairs[PairKey(second, first)];
        SetCellText(list, row, 1, second);
        SetCellText(list, row, 2, first);
    }
}

void SetUpPairList(HWND dialog)
{
    HWND list = Item(dialog, IDC_PICKER_CHOSEN);
    // The first argument is a mask: only these two styles change and the others stay as they are.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT,
                 LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    // The order fixes the column numbers used throughout: 0 for the row number, 1 and 2 for the
    // names.
    constexpr uint32_t kHeadings[] = {IDS_PICKER_NUMBER_COLUMN, IDS_PICKER_FIRST_COLUMN, IDS_PICKER_SECOND_COLUMN};
    constexpr int kWidths[] = {40, 110, 110};
    for (int column = 0; column < 3; ++column) {
        WCHAR heading[64] = {};
        LoadUiString(kHeadings[column], WideSpan(heading));
        LVCOLUMNW c{};
        c.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        c.fmt = LVCFMT_LEFT;
        c.cx = kWidths[column];
        c.pszText = heading;
        c.iSubItem = column;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c));
    }
    if (HFONT font = GetMessageFont(0)) SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

} // namespace

void InitVariablePicker(HWND dialog, bool pairMode, const PickerName* names, int32_t count)
{
    // Both outlive a dialog, so what an earlier picker left must go before the first AddPair;
    // otherwise its pairs would be refused as already present.
    PickerMoveDirection = true;
    g_pairs.clear();
    const auto& services = GetDialogShellServices();
    // The source list has to be filled before the given names are handled, because list mode takes
    // each of them out of it.
    if (services.FillVariableListBox) services.FillVariableListBox(dialog, IDC_PICKER_SOURCE);
    // The columns must exist before AddPair writes names into columns 1 and 2.
    if (pairMode) SetUpPairList(dialog);
    HWND source = Item(dialog, IDC_PICKER_SOURCE);
    HWND chosen = Item(dialog, IDC_PICKER_CHOSEN);
    if (names && count > 0) {
        if (!pairMode) {
            for (int32_t i = 0; i < count; ++i) {
                const std::u16string name = Cut(names[i], kPickerNameCapacity);
                if (name.empty()) continue;
                SendMessageW(chosen, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
                // Starting at -1 searches the whole list, ignoring case. A name that is not
                // available stays in the chosen list all the same.
                const auto at = SendMessageW(source, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(name.c_str()));
                if (at >= 0) SendMessageW(source, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
            }
        } else {
            // Runs only while both entries of a pair exist: a count of 5 gives pairs 0 and 1, and
            // entry 4 is ignored.
            for (int32_t k = 0; 2 * k + 1 < count; ++k) {
                const std::u16string first = Cut(names[2 * k], kPickerNameCapacity);
                const std::u16string second = Cut(names[2 * k + 1], kPickerNameCapacity);
                if (!first.empty() && !second.empty()) AddPair(chosen, first, second);
            }
        }
    }
    UpdateButtons(dialog, pairMode, true, IDC_PICKER_SOURCE, IDC_PICKER_CHOSEN);
    if (HWND swap = Item(dialog, IDC_PICKER_SWAP)) {
        SendMessageW(swap, WM_SETFONT, reinterpret_cast<WPARAM>(GetWingdingsFont()), TRUE);
        const WCHAR text[2] = {0xF0F3, 0};
        SetWindowTextW(swap, text);
    }
    // Has to match the choice of codes in ShowArrow.
    HFONT arrowFont = RunningUnderWine ? GetSymbolFont() : GetWingdingsFont();
    SendMessageW(Item(dialog, IDC_PICKER_MOVE), WM_SETFONT, reinterpret_cast<WPARAM>(arrowFont), TRUE);
    ShowArrow(dialog, PickerMoveDirection);
}

void HandleVariablePickerCommand(HWND dialog, bool pairMode, WPARAM command)
{
    const int id = LOWORD(command);
    const int code = HIWORD(command);
    switch (id) {
    case IDC_PICKER_SWAP:
        if (pairMode && code == BN_CLICKED) SwapSelectedPairs(dialog);
        break;
    case IDC_PICKER_MOVE:
        if (code != BN_CLICKED) break;
        if (!pairMode) {
            if (PickerMoveDirection) MoveNames(Item(dialog, IDC_PICKER_SOURCE), Item(dialog, IDC_PICKER_CHOSEN));
            else MoveNames(Item(dialog, IDC_PICKER_CHOSEN), Item(dialog, IDC_PICKER_SOURCE));
            // The moved names are now selected in the other list, so the arrow turns round and the
            // next click would bring them back.
            PickerMoveDirection = !PickerMoveDirection;
            ShowArrow(dialog, PickerMoveDirection);
        } else if (PickerMoveDirection) {
            AddSelectedPairs(dialog);
        } else {
            RemoveSelectedPairs(dialog);
        }
        break;
    case IDC_PICKER_SOURCE:
        if (code == LBN_SELCHANGE) UpdateButtons(dialog, pairMode, true, IDC_PICKER_SOURCE, IDC_PICKER_CHOSEN);
        break;
    case IDC_PICKER_CHOSEN:
        // In pair mode this item is a list view, whose changes arrive through
        // HandleVariablePickerNotify instead.
        if (!pairMode && code == LBN_SELCHANGE)
            UpdateButtons(dialog, pairMode, false, IDC_PICKER_CHOSEN, IDC_PICKER_SOURCE);
        break;
    default: break;
    }
}

void HandleVariablePickerNotify(HWND dialog, bool pairMode, const NMHDR* header)
{
    if (!pairMode || !header || header->idFrom != IDC_PICKER_CHOSEN) return;
    const UINT code = header->code;
    // The click is included because clicking a row that is already selected changes no item, yet
    // should still turn the arrow toward removing. NM_CLICK is negative, hence the cast to the
    // unsigned code.
    if (code == LVN_ITEMCHANGED || code == LVN_ODSTATECHANGED || code == static_cast<UINT>(NM_CLICK))
        UpdateButtons(dialog, pairMode, false, IDC_PICKER_CHOSEN, IDC_PICKER_SOURCE);
}

// Relies on CountPickedVariables, so a dialog without the chosen list fails as an empty one does.
bool ValidateVariablePicker(HWND dialog, bool pairMode)
{
    if (CountPickedVariables(dialog, pairMode) > 0) return true;
    AlertDialogItem(dialog, IDC_PICKER_CHOSEN, IDS_PICKER_EMPTY, IDC_PICKER_CHOSEN);
    return false;
}

// Counts entries as GetPickedVariables writes them, so three pairs give 6 and the result can size
// its array. A failing list box answers a negative number, which becomes 0.
int32_t CountPickedVariables(HWND dialog, bool pairMode)
{
    HWND chosen = Item(dialog, IDC_PICKER_CHOSEN);
    if (!chosen) return 0;
    if (pairMode) return 2 * RowCount(chosen);
    const auto count = static_cast<int32_t>(SendMessageW(chosen, LB_GETCOUNT, 0, 0));
    return count > 0 ? count : 0;
}

void GetPickedVariables(HWND dialog, bool pairMode, PickerName* names, int32_t count)
{
    if (!names || count <= 0) return;
    HWND chosen = Item(dialog, IDC_PICKER_CHOSEN);
    auto put = [&](int32_t entry, const std::u16string& name) {
        const size_t n = std::min<size_t>(name.size(), kNameUnits);
        // Fills the whole entry, so nothing of its former content remains behind the name.
        for (size_t i = 0; i < kPickerNameCapacity; ++i) names[entry][i] = i < n ? name[i] : 0;
    };
    if (pairMode) {
        const int32_t rows = RowCount(chosen);
        // An odd count ends in half a pair: with two rows and a count of 3, entry 2 takes the
        // first name of row 1 and its second name is left out.
        for (int32_t row = 0; row < rows && 2 * row < count; ++row) {
            put(2 * row, CellText(chosen, row, 1));
            if (2 * row + 1 < count) put(2 * row + 1, CellText(chosen, row, 2));
        }
        return;
    }
    const auto entries = static_cast<int32_t>(SendMessageW(chosen, LB_GETCOUNT, 0, 0));
    for (int32_t i = 0; i < entries && i < count; ++i) put(i, ListText(chosen, i));
}
